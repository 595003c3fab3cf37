// Span stages: clipping, splitting, the polygon stipple, the colour store spans and the
// colour buffers' read and return spans.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "soft/span.h"
#include "soft_fixture.h"
#include "span_spy.h"

namespace {

using softtest::SoftContext;

class SpanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clip box is held as x0, y0, x1, y1, and the edge cases below show that x1 and y1 lie
        // outside it.
        dd_->clipBox[0] = 10;
        dd_->clipBox[1] = 5;
        dd_->clipBox[2] = 50;
        dd_->clipBox[3] = 40;
        spy_.Install(dd_, SPAN_ALPHA); // what the clip stage hands on
        // Zeroing both records leaves every shade flag off and every step at zero for tests that
        // never call Interpolated. It also gives the byte compare in Run fixed padding to compare.
        memset(&shade_, 0, sizeof shade_);
        memset(&span_, 0, sizeof span_);
    }
    // A span with every interpolated value and its steps.
    void Interpolated(int32_t x, int32_t y) {
        // The start values and steps differ per field, so a value advanced by the wrong step or by
        // the wrong pixel count gives a different number. color[4] has no step and must stay 99.
        span_.x = x;
        span_.y = y;
        span_.z = 1000;
        const float color[5] = {10, 20, 30, 40, 99};
        memcpy(span_.color, color, sizeof color);
        span_.s = 1;
        span_.t = 2;
        span_.q = 3;
        span_.fog = 5;
        shade_.smoothShaded = shade_.depthTested = shade_.textured = shade_.fogged = 1;
        const float dc[4] = {1, 2, 3, 4};
        memcpy(shade_.dcdx, dc, sizeof dc);
        shade_.dzdx = 7;
        shade_.dstqdx[0] = 0.5f;
        shade_.dstqdx[1] = 0.25f;
        shade_.dstqdx[2] = 0.125f;
        shade_.dfogdx = 2;
    }
    // The span is copied before the call and compared byte for byte after it, because the caller
    // reuses the span once stage 0 returns. Any clipping or splitting must therefore work on a
    // copy.
    void Run(DDSpanProc stage0, int32_t n) {
        const IcdSpan before = span_;
        stage0(dd_, dd_->drawBuffer, &span_, &shade_, n);
        EXPECT_EQ(memcmp(&before, &span_, sizeof span_), 0) << "stage 0 gives the span back unchanged";
    }

    // The width of 6000 lets the split test widen the clip box over a 5000-pixel span and still
    // record every store.
    SoftContext ctx_{6000, 64};
    DDContext* dd_ = ctx_.DD();
    IcdSpan span_;
    IcdShade shade_;
    spantest::StageSpy spy_;
};

// A 20-pixel span from x 4 loses its first six pixels to x0 10, so 14 remain and each value moves
// six steps: z 1000 + 6 × 7 = 1042, red 10 + 6 = 16, s 1 + 6 × 0.5 = 4, t 3.5, q 3.75 and fog 5 +
// 6 × 2 = 17.
TEST_F(SpanTest, ASpanStartingLeftOfTheClipBoxStartsAtX0WithItsValuesAdvanced) {
    for (DDSpanProc stage0 : {__glScissorSpan, __glPolygonStippleSpan}) {
        spy_.calls.clear();
        Interpolated(4, 7);
        Run(stage0, 20);
        ASSERT_EQ(spy_.calls.size(), 1u);
        const IcdSpan& s = spy_.calls[0].span;
        EXPECT_EQ(s.x, 10);
        EXPECT_EQ(spy_.calls[0].n, 14);
        EXPECT_EQ(s.z, 1042u);
        const float color[5] = {16, 32, 48, 64, 99};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s.color[i], color[i]) << i;
        EXPECT_EQ(s.s, 4.0f);
        EXPECT_EQ(s.t, 3.5f);
        EXPECT_EQ(s.q, 3.75f);
        EXPECT_EQ(s.fog, 17.0f);
    }
}

// Only smooth shading is on and the context is in colour index mode, so just the index in color[0]
// moves six steps to 16. Green, z, s and fog keep their start values because their flags are off.
TEST_F(SpanTest, ClippingAdvancesOnlyWhatTheShadeInterpolates) {
    Interpolated(4, 7);
    shade_.depthTested = shade_.textured = shade_.fogged = 0;
    dd_->rgbaMode = 0; // colour index: the index alone
    Run(__glScissorSpan, 20);
    ASSERT_EQ(spy_.calls.size(), 1u);
    const IcdSpan& s = spy_.calls[0].span;
    EXPECT_EQ(s.color[0], 16.0f);
    EXPECT_EQ(s.color[1], 20.0f);
    EXPECT_EQ(s.z, 1000u);
    EXPECT_EQ(s.s, 1.0f);
    EXPECT_EQ(s.fog, 5.0f);
}

TEST_F(SpanTest, ClipBoxEdges) {
    struct Case {
        int32_t x, y, n;
        int32_t calledX, calledN; // calledN 0: no call
    } cases[] = {
        {45, 7, 5, 45, 5},   // last pixel is x1 − 1: kept whole
        {45, 7, 6, 45, 5},   // reaches x1: cut
        {0, 7, 100, 10, 40}, // both ends
        {0, 7, 10, 0, 0},    // ends at x0
        {50, 7, 3, 0, 0},    // starts at x1
        {12, 39, 3, 12, 3},  // row y1 − 1
        {12, 40, 3, 0, 0},   // row y1
        {12, 4, 3, 0, 0},    // above y0
        {12, 7, 0, 0, 0},    // empty
    };
    // Both stage 0 procedures must clip alike. With a zeroed shade only position and count matter,
    // as in the case from x 0 with 100 pixels, which keeps pixels 10 to 49.
    for (DDSpanProc stage0 : {__glScissorSpan, __glPolygonStippleSpan})
        for (const Case& c : cases) {
            spy_.calls.clear();
            span_.x = c.x;
            span_.y = c.y;
            Run(stage0, c.n);
            // A span with nothing left must give no call at all, not a call with zero pixels.
            if (c.calledN == 0) {
                EXPECT_TRUE(spy_.calls.empty()) << c.x << "," << c.y << " n " << c.n;
                continue;
            }
            ASSERT_EQ(spy_.calls.size(), 1u) << c.x << "," << c.y << " n " << c.n;
            EXPECT_EQ(spy_.calls[0].span.x, c.calledX);
            EXPECT_EQ(spy_.calls[0].n, c.calledN);
        }
}

// The pass masks hold 2048 pixels: longer spans go on in pieces, each with the values of
// its first pixel.
TEST_F(SpanTest, SpansLongerThanTheMasksAreSplit) {
    // The clip box now covers the whole image, so only the mask size cuts the span.
    dd_->clipBox[0] = 0;
    dd_->clipBox[2] = 6000;
    for (DDSpanProc stage0 : {__glScissorSpan, __glPolygonStippleSpan}) {
        spy_.calls.clear();
        Interpolated(3, 7);
        Run(stage0, 5000);
        ASSERT_EQ(spy_.calls.size(), 3u);
        // 5000 pixels split as 2048 + 2048 + 904, each piece starting where the previous one
        // ended.
        const int32_t xs[3] = {3, 3 + 2048, 3 + 4096}, ns[3] = {2048, 2048, 904};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(spy_.calls[i].span.x, xs[i]);
            EXPECT_EQ(spy_.calls[i].n, ns[i]);
            // Each piece starts 2048 pixels further on, so its values have moved 2048 steps: z by
            // 7 × 2048 per piece, red by 2048 and fog by 4096.
            EXPECT_EQ(spy_.calls[i].span.z, 1000u + 7u * 2048u * (uint32_t)i);
            EXPECT_EQ(spy_.calls[i].span.color[0], 10.0f + 2048.0f * i);
            EXPECT_EQ(spy_.calls[i].span.fog, 5.0f + 2.0f * 2048.0f * i);
            // A mask holds one bit per pixel in 32-bit words, so 2048 pixels need at most 64
            // words.
            if (stage0 == __glPolygonStippleSpan) {
                EXPECT_LE(spy_.calls[i].mask.size(), 64u);
            }
        }
    }
}

TEST_F(SpanTest, PolygonStippleMasksFollowThePatternColumnOfEveryPixel) {
    // The fixed seed makes the random pattern repeatable. The first case runs past x1 and is cut
    // to 13 pixels, the 32- and 33-pixel cases meet a word boundary, and row 31 is the last
    // pattern row.
    std::mt19937 rng(99);
    for (uint32_t& row : dd_->polygonStipple) row = rng();
    struct Case {
        int32_t x, y, n;
    } cases[] = {{37, 9, 20}, {10, 5, 32}, {10, 5, 33}, {13, 31, 37}, {44, 6, 1}};
    for (const Case& c : cases) {
        spy_.calls.clear();
        span_.x = c.x;
        span_.y = c.y;
        Run(__glPolygonStippleSpan, c.n);
        ASSERT_EQ(spy_.calls.size(), 1u);
        // The count comes from the spy because clipping may have shortened the span.
        const int32_t n = spy_.calls[0].n;
        EXPECT_EQ(spy_.calls[0].mask.size(), (size_t)(n + 31) / 32) << c.x;
        // The pattern row is the span's row modulo 32, and each pixel's bit sits at its window
        // column modulo 32, counted from the top bit. The mask is therefore not simply aligned to
        // the span's start.
        const uint32_t pattern = dd_->polygonStipple[c.y % 32];
        for (int32_t i = 0; i < n; ++i) {
            const int32_t column = (spy_.calls[0].span.x + i) % 32;
            const uint32_t expected = (pattern >> (31 - column)) & 1u;
            EXPECT_EQ((spy_.calls[0].mask[i / 32] >> (31 - i % 32)) & 1u, expected) << c.x << " pixel " << i;
        }
    }
    // A row of zeros still reaches stippled stage 1 (which stores nothing).
    spy_.calls.clear();
    dd_->polygonStipple[9] = 0;
    span_.x = 20;
    span_.y = 9;
    Run(__glPolygonStippleSpan, 8);
    ASSERT_EQ(spy_.calls.size(), 1u);
    EXPECT_EQ(spy_.calls[0].mask, std::vector<uint32_t>{0});
}

// The image is reset before each procedure because Total sums every store since the last reset,
// and five stores in all means no pixel was stored twice or outside the span. Flat pixels all take
// the span colour, while smooth ones add i steps, e.g. pixel 3 red 10 + 3 × 1 = 13.
TEST_F(SpanTest, StoreSpansStoreEveryPixelInItsColour) {
    Interpolated(12, 9);
    for (DDSpanProc proc : {__glFlatRGBSpan, __glShadeRGBSpan}) {
        ctx_.Front().Reset(6000, 64);
        proc(dd_, dd_->frontBuffer, &span_, &shade_, 5);
        EXPECT_EQ(ctx_.Front().Total(), 5);
        const bool smooth = proc == __glShadeRGBSpan;
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(ctx_.Front().At(12 + i, 9), 1);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(ctx_.Front().ColorAt(12 + i, 9)[c], span_.color[c] + (smooth ? shade_.dcdx[c] * i : 0.0f));
        }
    }
    // A count of zero must store nothing.
    ctx_.Front().Reset(6000, 64);
    __glShadeRGBSpan(dd_, dd_->frontBuffer, &span_, &shade_, 0);
    EXPECT_EQ(ctx_.Front().Total(), 0);
}

TEST_F(SpanTest, StippledStoreSpansStoreTheLivePixelsAndStepOverTheOthers) {
    Interpolated(12, 9);
    const uint32_t mask[2] = {0xA0000001u, 0x80000000u}; // pixels 0, 2, 31, 32
    // A smooth span keeps stepping over dead pixels, so pixel 31 gets green 20 + 31 × 2 = 82
    // rather than the fourth live pixel's value. The second mask word covers pixels 32 to 39 of
    // the 40.
    for (DDStippledSpanProc proc : {__glStippleFlatRGBSpan, __glStippleShadeRGBSpan}) {
        ctx_.Front().Reset(6000, 64);
        proc(dd_, dd_->frontBuffer, &span_, &shade_, 40, const_cast<uint32_t*>(mask));
        EXPECT_EQ(ctx_.Front().Total(), 4);
        const bool smooth = proc == __glStippleShadeRGBSpan;
        for (int i : {0, 2, 31, 32}) {
            ASSERT_EQ(ctx_.Front().At(12 + i, 9), 1) << i;
            EXPECT_EQ(ctx_.Front().ColorAt(12 + i, 9)[1], 20.0f + (smooth ? 2.0f * i : 0.0f)) << i;
        }
    }
}

// The index sits in color[0] and steps by dcdx[0], 1 per pixel when smooth. Green and alpha must
// come out 0 although the span holds 20 and 40 there.
TEST_F(SpanTest, ColourIndexSpansCarryTheIndexAlone) {
    Interpolated(12, 9);
    const uint32_t all[1] = {0xFFFFFFFFu};
    for (int stippled = 0; stippled < 2; ++stippled)
        for (bool smooth : {false, true}) {
            ctx_.Front().Reset(6000, 64);
            if (stippled)
                (smooth ? __glStippleShadeCISpan : __glStippleFlatCISpan)(dd_, dd_->frontBuffer, &span_, &shade_, 3,
                                                                          const_cast<uint32_t*>(all));
            else
                (smooth ? __glShadeCISpan : __glFlatCISpan)(dd_, dd_->frontBuffer, &span_, &shade_, 3);
            for (int i = 0; i < 3; ++i) {
                const auto& c = ctx_.Front().ColorAt(12 + i, 9);
                EXPECT_EQ(c[0], 10.0f + (smooth ? (float)i : 0.0f));
                EXPECT_EQ(c[1], 0.0f);
                EXPECT_EQ(c[3], 0.0f);
            }
        }
}

// The plain span stores pixels 12 to 15 on row 9, and the stippled one only pixels 1 and 3 of mask
// 0x50000000 on row 10. That gives six stores in each image and identical images.
TEST_F(SpanTest, FrontAndBackSpansStoreTheSamePixelsInBothBuffers) {
    Interpolated(12, 9);
    __glFrontAndBackSpan(dd_, dd_->drawBuffer, &span_, &shade_, 4);
    const uint32_t mask[1] = {0x50000000u};
    span_.y = 10;
    __glStippleFrontAndBackSpan(dd_, dd_->drawBuffer, &span_, &shade_, 4, const_cast<uint32_t*>(mask));
    EXPECT_EQ(ctx_.Front().count, ctx_.Back().count);
    EXPECT_EQ(ctx_.Front().color, ctx_.Back().color);
    EXPECT_EQ(ctx_.Front().Total(), 6);
}

TEST_F(SpanTest, ClampTurnsZerosAndNegativesIntoZeroAndCapsAtTheScales) {
    dd_->frontColorBuffer.redScale = 31;
    dd_->frontColorBuffer.greenScale = 63;
    // Red is -0.0 and must become +0.0, green 100 is capped at its scale 63, blue 31 is below the
    // unchanged scale of 255, and alpha -5 becomes 0.
    IcdColor c{{-0.0f, 100.0f, 31.0f, -5.0f, 7.0f}};
    __glDDClampRGBColor(dd_, &c, &c);
    EXPECT_EQ(c.color[0], 0.0f);
    EXPECT_FALSE(std::signbit(c.color[0]));
    EXPECT_EQ(c.color[1], 63.0f);
    EXPECT_EQ(c.color[2], 31.0f);
    EXPECT_EQ(c.color[3], 0.0f);
    // The second call writes into a separate record. Values at or below their scale pass
    // unchanged, and alpha 300 stops at 255.
    IcdColor in{{12.5f, 63.0f, 0.5f, 300.0f, 0}}, out;
    __glDDClampRGBColor(dd_, &out, &in);
    EXPECT_EQ(out.color[0], 12.5f);
    EXPECT_EQ(out.color[1], 63.0f);
    EXPECT_EQ(out.color[2], 0.5f);
    EXPECT_EQ(out.color[3], 255.0f);
}

// Texturing and fog per pixel, with stand-ins that record what they receive.
struct SlowLog {
    std::vector<std::array<float, 3>> texture; // s/q, t/q, rho
    std::vector<float> fog;
};
SlowLog gSlow;
// Rho is ten times the s it is given, so the log shows whether the running s or s/q was passed.
float SlowRho(DDContext*, IcdShade*, float s, float, float) { return s * 10.0f; }
// Overwriting alpha with a value from s lets the alpha test later see alphas above 255.
void SlowTexture(DDContext*, IcdFragment* frag, float s, float t, float rho) {
    gSlow.texture.push_back({s, t, rho});
    frag->color[3] = 200.0f + s; // the texture's alpha
}
void SlowFog(DDContext*, IcdFragment* frag, float fog) {
    gSlow.fog.push_back(fog);
    // Writing the fog value into red makes it visible in the stored pixel.
    frag->color[0] = fog;
}

TEST_F(SpanTest, SlowSpansTextureAndFogEveryPixel) {
    gSlow = {};
    dd_->polygonRhoProc = SlowRho;
    dd_->textureFragmentProc = SlowTexture;
    dd_->fogFragmentProc = SlowFog;
    Interpolated(12, 9);
    span_.s = 2.0f;
    span_.t = 1.0f;
    span_.q = -0.25f; // reaches -0.0... and 0 at pixel 2
    shade_.dstqdx[2] = 0.125f;
    // The steps give q -0.25, -0.125, 0 and 0.125 over the four pixels, and s 2, 2.5, 3 and 3.5.
    // Pixel 0 gets 2 / -0.25 = -8, pixel 3 gets 3.5 / 0.125 = 28, pixel 1 gets rho 25 from s 2.5,
    // and fog runs 5, 7, 9, 11.
    __glSlowSpan(dd_, dd_->frontBuffer, &span_, &shade_, 4);
    ASSERT_EQ(gSlow.texture.size(), 4u);
    EXPECT_EQ(gSlow.texture[0][0], 2.0f / -0.25f);
    EXPECT_EQ(gSlow.texture[2][0], 0.0f); // q = 0: coordinates (0, 0)
    EXPECT_EQ(gSlow.texture[2][1], 0.0f);
    EXPECT_EQ(gSlow.texture[3][0], 3.5f / 0.125f);
    EXPECT_EQ(gSlow.texture[1][2], 25.0f); // rho from the running s
    EXPECT_EQ(gSlow.fog, (std::vector<float>{5, 7, 9, 11}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx_.Front().ColorAt(12 + i, 9)[0], 5.0f + 2.0f * i);

    // The stippled twin decides from the context state: no texturing, no fog here.
    gSlow = {};
    dd_->shadeModel = 0x1D01;
    // Mask 0x40000000 keeps only pixel 1, whose green under smooth shading is 20 + 2 = 22.
    const uint32_t mask[1] = {0x40000000u};
    __glStippleSlowSpan(dd_, dd_->frontBuffer, &span_, &shade_, 4, const_cast<uint32_t*>(mask));
    EXPECT_TRUE(gSlow.texture.empty());
    EXPECT_EQ(ctx_.Front().ColorAt(13, 9)[1], 22.0f);
}

// The alpha of a textured pixel is tested after texturing; an alpha past the table's
// end tests as the end, not as a wrapped small value.
TEST_F(SpanTest, TextureAlphaSpansStoreOnlyPixelsWhoseAlphaPasses) {
    // The table fails alphas 0 to 127 and passes 128 to 255.
    std::vector<uint8_t> table(256, 0);
    for (int i = 128; i < 256; ++i) table[i] = 1;
    dd_->frontColorBuffer.alphaTestTable = table.data();
    dd_->polygonRhoProc = SlowRho;
    dd_->textureFragmentProc = SlowTexture;
    dd_->texturing = 1;
    Interpolated(12, 9);
    shade_.fogged = 0;
    span_.s = 0;
    span_.q = 1;
    shade_.dstqdx[0] = 40.0f; // alpha 200, 240, 280, 320
    shade_.dstqdx[2] = 0;
    // All four pixels pass only if alphas 280 and 320 test as entry 255. Read modulo 256, they
    // would land on the failing entries 24 and 64.
    __glSlowTextureAlphaSpan(dd_, dd_->frontBuffer, &span_, &shade_, 4);
    EXPECT_EQ(ctx_.Front().Total(), 4);

    ctx_.Front().Reset(6000, 64);
    shade_.textured = 0;
    // Alpha 127.9 failing shows that the alpha is truncated to a table index, not rounded.
    span_.color[3] = 127.9f; // untextured: the span's alpha
    shade_.dcdx[3] = 0.2f;   // 127.9 fails, 128.1 passes
    __glSlowTextureAlphaSpan(dd_, dd_->frontBuffer, &span_, &shade_, 2);
    EXPECT_EQ(ctx_.Front().At(12, 9), 0);
    EXPECT_EQ(ctx_.Front().At(13, 9), 1);
    // The table belongs to the vector, and the fixture's destructor frees whatever alphaTestTable
    // holds, so the pointer is cleared first.
    dd_->frontColorBuffer.alphaTestTable = nullptr;
}

// Each read returns the pixel's own position, which shows which pixel each entry of the result
// came from.
void ReadColor(DDContext*, IcdColorBuffer*, int32_t x, int32_t y, float* rgba) {
    rgba[0] = (float)x;
    rgba[1] = (float)y;
}

TEST_F(SpanTest, ReadAndReturnSpans) {
    dd_->frontColorBuffer.readColor = ReadColor;
    IcdColor colors[3] = {};
    // Three pixels from (7, 4) must come back as (7, 4), (8, 4) and (9, 4) in red and green.
    __glReadSpan(dd_, dd_->frontBuffer, 7, 4, colors, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(colors[i].color[0], 7.0f + i);
        EXPECT_EQ(colors[i].color[1], 4.0f);
    }

    // This scale maps the full accumulation value 32767 to 255.
    for (int c = 0; c < 4; ++c) dd_->accumBuffer.oneOverAccumScale[c] = 255.0f / 32767.0f;
    const int16_t accum[8] = {32767, 16384, 0, -100, 32767, 32767, 32767, 32767};
    // Each value is multiplied by 2 and by the scale. Red 32767 gives 510, clamped to 255; green
    // 16384 gives about 255.0; and alpha -100 gives a negative value, clamped to 0. The second
    // pixel lands at (21, 6).
    __glReturnSpan(dd_, dd_->frontBuffer, 20, 6, accum, 2.0f, 2);
    const auto& first = ctx_.Front().ColorAt(20, 6);
    EXPECT_EQ(first[0], 255.0f); // 2 × full scale, clamped
    EXPECT_NEAR(first[1], 255.0f, 0.01f);
    EXPECT_EQ(first[2], 0.0f);
    EXPECT_EQ(first[3], 0.0f); // negative
    EXPECT_EQ(ctx_.Front().At(21, 6), 1);
}

} // namespace
