// Validation and the pickers: which pickers each dirty bit runs, the span chain the span
// picker assembles, and the software procedures each primitive picker chooses (the chip's
// choices are the back end's: tests/glserver/hw/pick_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawable.h"
#include "glgenwin.h"
#include "hw/hw_ring.h"
#include "soft/alpha_test.h"
#include "soft/fog.h"
#include "soft/line.h"
#include "soft/pick.h"
#include "soft/point.h"
#include "soft/prim.h"
#include "soft/tri.h"
#include "soft_fixture.h"

namespace {

using softtest::SoftContext;

// Names of the spy procedures in the order they ran. Validate clears it before each run, so each
// result holds the calls of one validation only.
std::vector<std::string> gRan;

// Defines a procedure of the DDContextProc shape that only appends its own name, made by
// stringizing, so a recorded call can be told from the others by its text.
#define SPY(name) \
    void name(DDContext*) { gRan.push_back(#name); }
// Ten spies, declared in the order the SetUp array places them into pickProcs.
SPY(texture)
SPY(fog)
SPY(points)
SPY(lines)
SPY(triangles)
SPY(bitmap)
SPY(blend)
SPY(buffers)
SPY(store)
SPY(spans)
#undef SPY
void FrontPick(DDContext* dd, IcdColorBuffer* cb) { gRan.push_back(cb == dd->frontBuffer ? "front" : "back"); }
// Stands in for the depth record's pick. It runs only while hasDepthBuffer is set, as the last
// case of the first test shows.
void DepthPick(DDContext*, IcdDepthBuffer*) { gRan.push_back("depth"); }
// Stands in for the stencil record's pick. Validate folds repeated "stencil" entries into one.
void StencilPick(DDContext*, IcdStencilBuffer*) { gRan.push_back("stencil"); }

// Replaces every pick procedure that validateProc reaches with a spy, so a test sees which pickers
// one set of dirty bits runs and in what order.
class ValidateTest : public ::testing::Test {
protected:
    // The pick procedures are initialised first, and the spies are written after, so they
    // overwrite what the init installed; validateProc itself stays the real one.
    void SetUp() override {
        __glDDInitPickProcs(dd_);
        const DDContextProc spies[10] = {texture, fog, points, lines, triangles, bitmap, blend, buffers, store, spans};
        // Slot i of pickProcs gets spies[i]. The expected names in the tests depend on this
        // mapping.
        for (int i = 0; i < 10; ++i) dd_->pickProcs[i] = spies[i];
        // Both colour records share one spy. It compares the record passed in with
        // dd->frontBuffer, so a single procedure can report "front" or "back".
        dd_->frontColorBuffer.pick = dd_->backColorBuffer.pick = FrontPick;
        // Both buffers are present so that the depth and stencil records' picks run. The first
        // test clears these later to show the picks are skipped.
        dd_->hasDepthBuffer = dd_->hasStencilBuffer = 1;
        dd_->depthBuffer.pick = DepthPick;
        dd_->stencilBuffer.pick = StencilPick;
    }
    // Sets exactly `dirty`, runs one validation, and returns the spy names in call order. Every
    // case also checks that validation left no dirty bit set.
    std::vector<std::string> Validate(uint32_t dirty) {
        gRan.clear();
        dd_->dirtyFlags = dirty;
        dd_->validateProc(dd_);
        EXPECT_EQ(dd_->dirtyFlags, 0u);
        // The stencil validation may run the record's (empty) pick once more.
        gRan.erase(std::unique(gRan.begin(), gRan.end(),
                               [](const std::string& a, const std::string& b) { return a == b && a == "stencil"; }),
                   gRan.end());
        return gRan;
    }
    // ctx_ is declared before dd_, so it is constructed first and dd_ can take its DDContext in
    // the member initialiser.
    SoftContext ctx_;
    DDContext* dd_ = ctx_.DD();
};

// Each row gives one dirty bit and the exact sequence of pickers it must run, including the
// primitive pickers that run on every validation.
TEST_F(ValidateTest, EachDirtyBitRunsItsPickersAndThePrimitivePickersAlwaysRun) {
    using V = std::vector<std::string>;
    const V prims = {"points", "lines", "triangles"};
    // Builds an expected list as first, then points, lines, triangles, then last. For example,
    // with({"fog"}) gives fog, points, lines, triangles, and with({}, {"bitmap"}) puts bitmap
    // after the primitives.
    auto with = [&](V first, V last = {}) {
        V v = first;
        v.insert(v.end(), prims.begin(), prims.end());
        v.insert(v.end(), last.begin(), last.end());
        return v;
    };
    struct Case {
        uint32_t dirty;
        V ran;
    } cases[] = {
        {DIRTY_ALPHA_TEST, with({})},
        {DIRTY_PIXEL, with({})},
        {DIRTY_TEXTURE_PARAMS, with({"texture"})},
        {DIRTY_TEXTURE_IMAGES, with({"texture"})},
        // The chain ends in the draw record's store span, which the record picks again.
        {DIRTY_DRAW_BUFFER, with({"front", "back", "spans"})},
        {DIRTY_COLOR_WRITE, with({"front", "back", "spans"})},
        {DIRTY_DEPTH, with({"depth"})},
        {DIRTY_STENCIL, with({"stencil"})},
        {DIRTY_BUFFERS, with({"buffers"})},
        {DIRTY_STORE, with({"store"})},
        {DIRTY_SPANS, with({"spans"})},
        {DIRTY_BLEND, with({"blend"})},
        {DIRTY_FOG, with({"fog"})},
        {DIRTY_BITMAP, with({}, {"bitmap"})},
        {DIRTY_ALL,
         with({"texture", "front", "back", "depth", "stencil", "buffers", "store", "spans", "blend", "fog"},
              {"bitmap"})},
    };
    // The dirty value is printed in hex on failure, to show which row broke.
    for (const Case& c : cases) EXPECT_EQ(Validate(c.dirty), c.ran) << std::hex << c.dirty;

    // Without the buffer the record's pick does not run; single-buffered, no back pick.
    dd_->hasDepthBuffer = dd_->hasStencilBuffer = 0;
    // With no depth or stencil buffer and a single buffer, the same three bits now give only
    // front, spans and the primitive pickers. No back, depth or stencil entry appears.
    dd_->doubleBuffered = 0;
    EXPECT_EQ(Validate(DIRTY_DEPTH | DIRTY_STENCIL | DIRTY_DRAW_BUFFER), with({"front", "spans"}));
}

// The clip box is rebuilt only when its own bit is dirty; validation for another bit leaves it
// alone.
TEST_F(ValidateTest, ClipBoxIsRecomputedForItsBit) {
    // A sentinel in element 2. It survives an unrelated validation and is replaced by the value
    // the fixture's context gives once DIRTY_CLIP_BOX is set.
    dd_->clipBox[2] = 7;
    Validate(DIRTY_ALPHA_TEST);
    EXPECT_EQ(dd_->clipBox[2], 7);
    Validate(DIRTY_CLIP_BOX);
    EXPECT_EQ(dd_->clipBox[2], 64);
}

// Flush and finish both go to HwDLPFlush only when HWAccel and HWDlp are non-zero and HWOptions is
// 1 or 0x11. Options 2, or a zero HWAccel or HWDlp, keeps the other procedures.
TEST_F(ValidateTest, FlushGoesToTheDisplayListOnlyInSyncModeOne) {
    // A zeroed local drawable, so every field other than the three set per case is 0.
    IcdDrawable drawable{};
    dd_->drawable = &drawable;
    struct Case {
        uint32_t accel, dlp, options;
        bool displayList;
    } cases[] = {{1, 1, 1, true}, {1, 1, 0x11, true}, {1, 1, 2, false}, {1, 0, 1, false}, {0, 1, 1, false}};
    for (const Case& c : cases) {
        drawable.HWAccel = c.accel;
        drawable.HWDlp = c.dlp;
        drawable.HWOptions = c.options;
        // An unrelated bit is enough: the flush and finish choice is made again on this validation
        // whatever the dirty bits name.
        Validate(DIRTY_ALPHA_TEST);
        EXPECT_EQ(dd_->flushProc == HwDLPFlush, c.displayList) << c.accel << c.dlp << c.options;
        EXPECT_EQ(dd_->finishProc == HwDLPFlush, c.displayList);
    }
    // Detached before the local drawable goes out of scope, so the context keeps no pointer to it.
    dd_->drawable = nullptr;
}

// ---- the span picker ------------------------------------------------------------------------------
void StencilSpan(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t) {}
// Empty stubs whose addresses are what the chain checks compare. The picker only stores them and
// nothing calls them.
void StencilStippled(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t, uint32_t*) {}
void DepthSpan(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t) {}
void DepthStippled(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t, uint32_t*) {}
void BackStore(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t) {}
void BackStippled(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t, uint32_t*) {}

// Gives the depth, stencil and back records the stub span procedures above, so the picker's
// choices can be matched by address.
class SpanPickTest : public ::testing::Test {
protected:
    void SetUp() override {
        dd_->hasDepthBuffer = dd_->hasStencilBuffer = 1;
        dd_->stencilBuffer.testSpan = StencilSpan;
        dd_->stencilBuffer.stippledTestSpan = StencilStippled;
        dd_->depthBuffer.testSpan = DepthSpan;
        dd_->depthBuffer.stippledTestSpan = DepthStippled;
        dd_->backColorBuffer.storeSpan = BackStore;
        dd_->backColorBuffer.storeStippledSpan = BackStippled;
        // With GREATER the alpha test can reject pixels, so it keeps its stage. With ALWAYS it
        // takes none, as a later test shows.
        dd_->rasterState.alphaFunc = 0x204; // GREATER
    }
    SoftContext ctx_;
    DDContext* dd_ = ctx_.DD();
};

// Slot 0 holds the scissor span, or the polygon stipple span when that is enabled. The enabled
// tests follow, and the colour store comes after them. With depth alone, depth sits in slot 1 and
// the store in slot 4, leaving slots 2 and 3 unchecked.
TEST_F(SpanPickTest, EachStageSitsInTheSlotItsPredecessorCalls) {
    const DDSpanProc front = __glShadeRGBSpan;
    const DDStippledSpanProc frontStippled = __glStippleShadeRGBSpan;
    struct Case {
        uint32_t enables;
        DDSpanProc stage[5]; // null: not checked
        // The stippled chain begins one stage later than the span chain, so stippled[0] pairs with
        // stage[1]. That is why the failure message prints i + 1.
        DDStippledSpanProc stippled[4];
    } cases[] = {
        {0, {__glScissorSpan, front}, {frontStippled}},
        {ENABLE_DEPTH_TEST, {__glScissorSpan, DepthSpan, 0, 0, front}, {DepthStippled, 0, 0, frontStippled}},
        {ENABLE_STENCIL_TEST, {__glScissorSpan, StencilSpan, 0, front}, {StencilStippled, 0, frontStippled}},
        {ENABLE_ALPHA_TEST, {__glScissorSpan, __glAlphaTestSpan, front}, {__glStippleAlphaTestSpan, frontStippled}},
        {ENABLE_ALPHA_TEST | ENABLE_DEPTH_TEST,
         {__glScissorSpan, __glAlphaTestSpan, DepthSpan, 0, front},
         {__glStippleAlphaTestSpan, DepthStippled, 0, frontStippled}},
        {ENABLE_ALPHA_TEST | ENABLE_STENCIL_TEST | ENABLE_DEPTH_TEST | ENABLE_POLYGON_STIPPLE,
         {__glPolygonStippleSpan, __glAlphaTestSpan, StencilSpan, DepthSpan, front},
         {__glStippleAlphaTestSpan, StencilStippled, DepthStippled, frontStippled}},
    };
    for (const Case& c : cases) {
        // Both chains are zeroed before each pick, so an entry left over from the previous row
        // cannot make a check pass.
        memset(dd_->spanStages, 0, sizeof dd_->spanStages);
        memset(dd_->stippledSpanStages, 0, sizeof dd_->stippledSpanStages);
        dd_->enableFlags = c.enables;
        __glDDGenericPickSpanProcs(dd_);
        for (int i = 0; i < 5; ++i) {
            if (c.stage[i]) {
                EXPECT_EQ(dd_->spanStages[i], c.stage[i]) << std::hex << c.enables << " slot " << i;
            }
        }
        for (int i = 0; i < 4; ++i) {
            if (c.stippled[i]) {
                EXPECT_EQ(dd_->stippledSpanStages[i], c.stippled[i]) << std::hex << c.enables << " stippled " << i + 1;
            }
        }
    }
}

// The alpha test with ALWAYS, and depth and stencil without their buffers, all take no stage, so
// slot 1 goes straight to the RGB store.
TEST_F(SpanPickTest, TestsWithoutTheirBufferOrStateTakeNoStage) {
    dd_->enableFlags = ENABLE_ALPHA_TEST | ENABLE_STENCIL_TEST | ENABLE_DEPTH_TEST;
    dd_->hasDepthBuffer = dd_->hasStencilBuffer = 0;
    dd_->rasterState.alphaFunc = 0x207; // ALWAYS
    __glDDGenericPickSpanProcs(dd_);
    EXPECT_EQ(dd_->spanStages[1], __glShadeRGBSpan);

    // Colour-index contexts have no alpha test; with texturing the store span tests alpha.
    dd_->rasterState.alphaFunc = 0x204;
    // Variant 0 is a colour-index context. Variant 1 is RGBA with texturing, where the store span
    // tests alpha itself. In both, GREATER still leaves slot 1 to the store.
    for (int variant = 0; variant < 2; ++variant) {
        dd_->rgbaMode = variant == 0 ? 0 : 1;
        dd_->texturing = variant == 1 ? 1 : 0;
        __glDDGenericPickSpanProcs(dd_);
        EXPECT_EQ(dd_->spanStages[1], __glShadeRGBSpan) << variant;
    }
}

// With texturing the store span tests alpha after the texture; a stencil or depth test
// after it takes the textured alpha test before it, so that rejected pixels change neither.
TEST_F(SpanPickTest, WithTexturingTheAlphaTestIsAStageOnlyBeforeStencilOrDepth) {
    const DDSpanProc front = __glShadeRGBSpan;
    struct Case {
        uint32_t enables;
        DDSpanProc stage[4]; // slots 1 to 4, null: not checked
    } cases[] = {
        {ENABLE_ALPHA_TEST, {front}},
        {ENABLE_ALPHA_TEST | ENABLE_DEPTH_TEST, {__glTextureAlphaTestSpan, DepthSpan, 0, front}},
        {ENABLE_ALPHA_TEST | ENABLE_STENCIL_TEST, {__glTextureAlphaTestSpan, StencilSpan, front}},
        {ENABLE_ALPHA_TEST | ENABLE_STENCIL_TEST | ENABLE_DEPTH_TEST,
         {__glTextureAlphaTestSpan, StencilSpan, DepthSpan, front}},
    };
    // Texturing stays on for every row. Only the enables change.
    dd_->texturing = 1;
    for (const Case& c : cases) {
        dd_->enableFlags = c.enables;
        __glDDGenericPickSpanProcs(dd_);
        for (int i = 0; i < 4; ++i) {
            if (c.stage[i]) {
                EXPECT_EQ(dd_->spanStages[i + 1], c.stage[i]) << std::hex << c.enables << " slot " << i + 1;
            }
        }
        // The stippled chain is checked only in rows where the textured alpha test is a stage of
        // its own.
        if (c.stage[0] == __glTextureAlphaTestSpan) {
            EXPECT_EQ(dd_->stippledSpanStages[0], __glStippleTextureAlphaTestSpan) << std::hex << c.enables;
        }
    }
}

// A function that passes nothing makes slot 0 a no-op span in both chains, so no span reaches the
// depth stage.
TEST_F(SpanPickTest, AlphaFunctionNeverEndsEverySpanAtStageZero) {
    dd_->enableFlags = ENABLE_ALPHA_TEST | ENABLE_DEPTH_TEST;
    dd_->rasterState.alphaFunc = 0x200;
    __glDDGenericPickSpanProcs(dd_);
    EXPECT_EQ(dd_->spanStages[0], __glNopSpan);
    EXPECT_EQ(dd_->stippledSpanStages[0], __glStippleNopSpan);
}

TEST_F(SpanPickTest, TheLastStageFollowsTheDrawBuffer) {
    struct Case {
        uint32_t mode;
        uint8_t doubleBuffered;
        DDSpanProc last;
        DDStippledSpanProc lastStippled;
    } cases[] = {
        {0x404, 1, __glShadeRGBSpan, __glStippleShadeRGBSpan},
        {0x405, 1, BackStore, BackStippled},
        {0x408, 1, __glFrontAndBackSpan, __glStippleFrontAndBackSpan},
        {0x408, 0, __glShadeRGBSpan, __glStippleShadeRGBSpan},
        {0x000, 1, __glNopSpan, __glStippleNopSpan},  // NONE: nothing drawn
        {0x401, 1, __glNopSpan, __glStippleNopSpan},  // FRONT_RIGHT: no such buffer
        {0x405, 0, __glNopSpan, __glStippleNopSpan},  // BACK without a back buffer
        {0x402, 1, BackStore, BackStippled},          // BACK_LEFT
    };
    for (const Case& c : cases) {
        dd_->enableFlags = ENABLE_DEPTH_TEST;
        dd_->doubleBuffered = c.doubleBuffered;
        dd_->rasterState.drawBufferMode = c.mode;
        // The buffer picker runs before the span picker, as validation orders them for
        // DIRTY_DRAW_BUFFER, because the last stage follows the draw buffer it chose.
        __glDDGenericPickBufferProcs(dd_);
        __glDDGenericPickSpanProcs(dd_);
        // The depth stage is kept even in the rows where the last stage draws nothing.
        EXPECT_EQ(dd_->spanStages[1], DepthSpan) << "tests still run";
        EXPECT_EQ(dd_->spanStages[4], c.last) << std::hex << c.mode << " " << (int)c.doubleBuffered;
        EXPECT_EQ(dd_->stippledSpanStages[3], c.lastStippled) << std::hex << c.mode;
    }
}

// In each row both choices end on the front or back record. A single-buffered context never picks
// the back record.
TEST_F(SpanPickTest, BufferPickerMapsModesToRecordsAndNeverLeavesNone) {
    struct Case {
        uint32_t draw, read;
        uint8_t doubleBuffered;
        bool drawBack, readBack;
    } cases[] = {
        {0x404, 0x404, 1, false, false}, {0x405, 0x405, 1, true, true},  {0x408, 0x404, 1, true, false},
        {0x408, 0x405, 0, false, false}, {0x402, 0x402, 1, true, true},  {0x400, 0x406, 1, false, false},
        {0x405, 0x405, 0, false, false},
    };
    for (const Case& c : cases) {
        // Both choices are cleared first, so each row shows the picker wrote a record instead of
        // keeping one.
        dd_->drawBuffer = dd_->readBuffer = nullptr;
        dd_->doubleBuffered = c.doubleBuffered;
        dd_->rasterState.drawBufferMode = c.draw;
        dd_->readBufferMode[0] = c.read;
        __glDDGenericPickBufferProcs(dd_);
        EXPECT_EQ(dd_->drawBuffer, c.drawBack ? dd_->backBuffer : dd_->frontBuffer) << std::hex << c.draw;
        EXPECT_EQ(dd_->readBuffer, c.readBack ? dd_->backBuffer : dd_->frontBuffer) << std::hex << c.read;
    }
    // A mode that names no buffer leaves the choice as it was.
    dd_->doubleBuffered = 1;
    dd_->drawBuffer = dd_->backBuffer;
    // This mode names no buffer, so the earlier choice of the back record must survive the pick.
    dd_->rasterState.drawBufferMode = 0x409; // AUX0
    __glDDGenericPickBufferProcs(dd_);
    EXPECT_EQ(dd_->drawBuffer, dd_->backBuffer);
}

// ---- alpha needs and the fast fillers ----------------------------------------------------------------------------
TEST(PickRules, AlphaNeedsAndTheFastFillers) {
    SoftContext ctx;
    DDContext* dd = ctx.DD();
    // A colour-index flag, an alpha-buffer flag, enables and blend factors, paired with the value
    // __glNeedAlpha must return.
    struct AlphaCase {
        uint8_t ci, hasAlpha;
        uint32_t enables, src, dst;
        uint32_t need;
    } alphas[] = {
        {0, 0, 0, 1, 0, 0},
        {1, 1, ENABLE_ALPHA_TEST, 0x302, 0, 0},
        {0, 0, ENABLE_ALPHA_TEST, 1, 0, 1},
        {0, 1, 0, 1, 0, 1},
        {0, 0, ENABLE_BLEND, 0x302, 0x303, 1},
        {0, 0, ENABLE_BLEND, 0x308, 1, 1},
        {0, 0, ENABLE_BLEND, 1, 0x303, 1},
        {0, 0, ENABLE_BLEND, 0x306, 0x304, 0}, // DST_COLOR, DST_ALPHA: not source alpha
        {0, 0, 0, 0x302, 0x303, 0},            // blend off
    };
    for (const AlphaCase& c : alphas) {
        dd->colorIndexMode = c.ci;
        // rgbaMode is always the inverse of colorIndexMode, so each row is purely one mode or the
        // other.
        dd->rgbaMode = !c.ci;
        dd->hasAlpha = c.hasAlpha;
        dd->enableFlags = c.enables;
        dd->rasterState.blendSrc = c.src;
        dd->rasterState.blendDst = c.dst;
        EXPECT_EQ(__glNeedAlpha(dd), c.need) << std::hex << c.enables << " " << c.src << " " << c.dst;
    }

    dd->texturing = 0;
    // Sets each of the 16 low enable bits alone. __glFastRGBA must return 0 exactly for the bits
    // in 0x26A0 and 1 for every other bit.
    for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
        dd->enableFlags = bit;
        EXPECT_EQ(__glFastRGBA(dd), (bit & 0x26A0) ? 0u : 1u) << std::hex << bit;
    }
    dd->enableFlags = 0;
    // With no enables at all, texturing by itself rules out the fast path.
    dd->texturing = 1;
    EXPECT_EQ(__glFastRGBA(dd), 0u);
}

// ---- primitive pickers -------------------------------------------------------------------------------
class PrimitivePickTest : public ::testing::Test {
protected:
    // Links the zeroed drawable and window, and sets line width and aliased point size to 1. It
    // also sets blend source 1 and the alpha function value the file elsewhere calls ALWAYS.
    void SetUp() override {
        dd_->drawable = &drawable_;
        drawable_.window = &window_;
        dd_->lineWidth = 1.0f;
        dd_->aliasedPointSize = 1;
        dd_->rasterState.blendSrc = 1;
        dd_->rasterState.alphaFunc = 0x207;
    }
    // Runs the point, line and triangle pickers in the same order validation runs them.
    void Pick() {
        __glDDGenericPickPointProcs(dd_);
        __glDDGenericPickLineProcs(dd_);
        __glDDGenericPickTriangleProcs(dd_);
    }
    SoftContext ctx_;
    DDContext* dd_ = ctx_.DD();
    IcdDrawable drawable_{};
    IcdWindow window_{};
};

// Rows in order: depth testing picks the RGBZ filler. Dither and scissor leave that choice as it
// is. A destination alpha buffer, blending, fog, stencil or colour index forces the general
// filler. Polygon smoothing picks the anti-aliased filler in either colour mode.
TEST_F(PrimitivePickTest, SoftwareFillerFollowsTheState) {
    struct Case {
        uint8_t rgba;
        uint32_t enables, src, dst;
        uint8_t hasAlpha;
        DDTriangleProc expected;
    } cases[] = {
        {1, 0, 1, 0, 0, __glFillRGBTriangle},
        {1, ENABLE_DEPTH_TEST, 1, 0, 0, __glFillRGBZTriangle},
        {1, ENABLE_DEPTH_TEST | ENABLE_DITHER | ENABLE_SCISSOR_TEST, 1, 0, 0, __glFillRGBZTriangle},
        {1, 0, 1, 0, 1, __glFillTriangle},                    // destination alpha
        {1, ENABLE_BLEND, 1, 1, 0, __glFillTriangle},          // any blending
        {1, ENABLE_FOG, 1, 0, 0, __glFillTriangle},
        {1, ENABLE_STENCIL_TEST, 1, 0, 0, __glFillTriangle},
        {0, ENABLE_DEPTH_TEST, 1, 0, 0, __glFillTriangle},     // colour index
        {1, ENABLE_POLYGON_SMOOTH, 1, 0, 0, __glFillAntiAliasedTriangle},
        {0, ENABLE_POLYGON_SMOOTH, 1, 0, 0, __glFillAntiAliasedTriangle},
    };
    for (const Case& c : cases) {
        dd_->rgbaMode = c.rgba;
        dd_->colorIndexMode = !c.rgba;
        dd_->enableFlags = c.enables;
        dd_->rasterState.blendSrc = c.src;
        dd_->rasterState.blendDst = c.dst;
        dd_->hasAlpha = c.hasAlpha;
        __glDDGenericPickTriangleProcs(dd_);
        EXPECT_EQ(dd_->triangleProc, c.expected) << std::hex << c.enables;
        // The strip renderer stays the same whichever filler is chosen.
        EXPECT_EQ(dd_->renderStrip, __glDDRenderTriangleStrip);
    }
}

// Only size 1 takes the one-pixel point; sizes 3 and 0 both take the size-N procedure. Smoothing
// picks the RGB or colour-index anti-aliased point by mode, and the line follows line smoothing
// alone.
TEST_F(PrimitivePickTest, PointAndLineProceduresFollowSmoothingAndSize) {
    struct Case {
        uint8_t ci;
        uint32_t enables;
        int32_t size;
        DDPointProc point;
        DDLineProc line;
    } cases[] = {
        {0, 0, 1, __glRenderAliasedPoint1, __glRenderAliasLine},
        {0, 0, 3, __glRenderAliasedPointN, __glRenderAliasLine},
        {0, 0, 0, __glRenderAliasedPointN, __glRenderAliasLine},
        {0, ENABLE_POINT_SMOOTH | ENABLE_LINE_SMOOTH, 1, __glRenderAntiAliasedRGBPoint, __glRenderAntiAliasLine},
        {1, ENABLE_POINT_SMOOTH, 1, __glRenderAntiAliasedCIPoint, __glRenderAliasLine},
    };
    for (const Case& c : cases) {
        dd_->colorIndexMode = c.ci;
        dd_->enableFlags = c.enables;
        dd_->aliasedPointSize = c.size;
        Pick();
        EXPECT_EQ(dd_->pointProc, c.point) << std::hex << c.enables;
        EXPECT_EQ(dd_->lineProc, c.line) << std::hex << c.enables;
        EXPECT_EQ(dd_->renderPoints, __glDDRenderPoints);
        EXPECT_EQ(dd_->renderLines, __glDDRenderLines);
        EXPECT_EQ(dd_->renderPolylines, __glDDRenderPolylines);
    }
}

// With fog off there is no fragment procedure. With fog on and the default hint, there are a
// vertex procedure and the fast fragment. NICEST drops the vertex procedure and makes the slow
// fragment the main one.
TEST_F(PrimitivePickTest, FogPickerFollowsTheHint) {
    __glDDGenericPickFogProcs(dd_);
    EXPECT_EQ(dd_->fogFragmentProc, nullptr);
    dd_->enableFlags = ENABLE_FOG;
    __glDDGenericPickFogProcs(dd_);
    EXPECT_EQ(dd_->fogVertexProc, __glDDFogVertex);
    EXPECT_EQ(dd_->fogFragmentProc, __glDDFogFragmentFast);
    EXPECT_EQ(dd_->slowFogFragmentProc, __glDDFogFragmentSlow);
    dd_->hints.fogHint = 0x1102; // NICEST
    __glDDGenericPickFogProcs(dd_);
    EXPECT_EQ(dd_->fogVertexProc, nullptr);
    EXPECT_EQ(dd_->fogFragmentProc, __glDDFogFragmentSlow);
}

TEST_F(PrimitivePickTest, TexturePickerWritesTheEnableBytesAndFindsNoTextureWithoutTextureState) {
    dd_->enableFlags = ENABLE_TEXTURE_2D;
    // A non-null marker is stored in the slot, so the null seen after the pick proves the picker
    // cleared it. The marker is never called.
    dd_->textureFragmentProc = reinterpret_cast<DDTextureFragmentProc>(1);
    __glDDGenericPickTextureProcs(dd_);
    EXPECT_EQ(dd_->enableBytes.texture1D, 0);
    EXPECT_EQ(dd_->enableBytes.texture2D, 1);
    EXPECT_EQ(dd_->currentTexture, nullptr);
    EXPECT_EQ(dd_->textureFragmentProc, nullptr);
}

} // namespace
