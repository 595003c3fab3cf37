// State entry points: what each stores and which procedure choices it marks stale, and
// that the next validation then draws with the new state.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

#include "entries.h"
#include "server.h"
#include "soft/alpha_test.h"
#include "soft/pick.h"
#include "soft/state.h"
#include "soft_fixture.h"

namespace {

using softtest::SoftContext;

// Each test makes the test context current through __gl, because the entry points take no context,
// and restores the previous one afterwards. The pick procedures are set up on the context before
// any entry runs.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = __gl;
        __gl = ctx_.GC();
        __glDDInitPickProcs(dd_);
    }
    void TearDown() override { __gl = saved_; }
    uint32_t Bits(uint32_t word) { return std::bit_cast<uint32_t>(std::bit_cast<float>(word)); }
    // Clear values are held as raw 32-bit words and are read here as floats.
    float ClearValue(const IcdColorBuffer& cb, int i) { return std::bit_cast<float>(cb.clearValue[i]); }

    SoftContext ctx_;
    DDContext* dd_ = ctx_.DD();
    IcdContext* saved_ = nullptr;
};

// The blocks are static so the lambdas need no captures. Clear colour, clear index and raster
// position mark nothing. Both hint targets, Enable, and the depth and accumulation blocks mark
// every picker.
TEST_F(StateTest, EachEntryMarksThePickersItMakesStale) {
    const uint32_t prims = DIRTY_POINTS | DIRTY_LINES | DIRTY_TRIANGLES;
    static uint32_t rows[32], block[39];
    static DepthState depth{0x203, 0, 0.5, 1, 0};
    static AccumState accum{};
    static RasterState raster{};
    struct Case {
        const char* entry;
        std::function<void()> call;
        uint32_t dirty;
    } cases[] = {
        {"ProjectionType", [] { __glsrv_ProjectionType(2); }, DIRTY_TEXTURE_PARAMS},
        {"ShadingModel", [] { __glsrv_ShadingModel(0x1D00); }, prims | DIRTY_COLOR_WRITE},
        {"PointSize", [] { __glsrv_PointSize(2.0f, 2, 2.0f); }, DIRTY_POINTS},
        {"LineWidth", [] { __glsrv_LineWidth(2.0f, 2, 2.0f); }, DIRTY_LINES},
        {"LineStipple", [] { __glsrv_LineStipple(2, 0xF0F0); }, DIRTY_LINES},
        {"PolygonStipple", [] { __glsrv_PolygonStipple(rows); }, DIRTY_TRIANGLES},
        {"DepthState", [] { __glsrv_DepthState(&depth); }, DIRTY_ALL},
        {"AccumState", [] { __glsrv_AccumState(&accum); }, DIRTY_ALL},
        {"Enable", [] { __glsrv_Enable(0x40); }, DIRTY_ALL},
        {"Hint", [] { __glsrv_Hint(0x0C54, 0x1102); }, DIRTY_ALL},
        {"Hint (other target)", [] { __glsrv_Hint(0x0C55, 0x1102); }, DIRTY_ALL},
        {"AlphaFunc", [] { __glsrv_AlphaFunc(0x204, 0.5f); }, DIRTY_ALPHA_TEST | DIRTY_SPANS},
        {"BlendFunc", [] { __glsrv_BlendFunc(0x302, 0x303); }, DIRTY_BLEND},
        {"ColorMask", [] { __glsrv_ColorMask(1, 0, 1, 1); }, DIRTY_COLOR_WRITE},
        {"IndexMask", [] { __glsrv_IndexMask(0x0F); }, DIRTY_COLOR_WRITE},
        {"LogicOp", [] { __glsrv_LogicOp(0x1506); }, DIRTY_COLOR_WRITE},
        {"DrawBuffer", [] { __glsrv_DrawBuffer(0x405); },
         DIRTY_DRAW_BUFFER | DIRTY_BUFFERS | DIRTY_STORE | DIRTY_SPANS},
        {"ReadBuffer", [] { __glsrv_ReadBuffer(0x405); }, DIRTY_PIXEL | DIRTY_BUFFERS},
        {"RasterState", [] { __glsrv_RasterState(&raster); },
         DIRTY_DRAW_BUFFER | DIRTY_BUFFERS | DIRTY_STORE | DIRTY_SPANS | DIRTY_BLEND | DIRTY_ALPHA_TEST |
             DIRTY_COLOR_WRITE},
        {"ClearColor", [] { __glsrv_ClearColor(1, 1, 1, 1); }, 0},
        {"ClearIndex", [] { __glsrv_ClearIndex(3); }, 0},
        {"RasterPos", [] { __glsrv_RasterPos(block); }, 0},
    };
    for (const Case& c : cases) {
        // dirtyFlags is cleared before each entry and compared whole afterwards, so either a
        // missing bit or an extra bit fails the case.
        dd_->dirtyFlags = 0;
        c.call();
        EXPECT_EQ(dd_->dirtyFlags, c.dirty) << c.entry;
    }
}

TEST_F(StateTest, EntriesStoreTheirValues) {
    // Each entry's arguments land in the matching context fields. The draw and read buffer modes
    // fill both of their copies.
    __glsrv_PointSize(2.5f, 3, 1.5f);
    EXPECT_EQ(dd_->pointSize, 2.5f);
    EXPECT_EQ(dd_->aliasedPointSize, 3);
    EXPECT_EQ(dd_->smoothPointSize, 1.5f);
    __glsrv_LineStipple(4, 0xABCD);
    EXPECT_EQ(dd_->lineStippleRepeat, 4);
    EXPECT_EQ(dd_->lineStipplePattern, 0xABCDu);
    __glsrv_DrawBuffer(0x408);
    EXPECT_EQ(dd_->rasterState.drawBufferMode, 0x408u);
    EXPECT_EQ(dd_->rasterState.drawBufferMode2, 0x408u);
    __glsrv_ReadBuffer(0x405);
    EXPECT_EQ(dd_->readBufferMode[0], 0x405u);
    EXPECT_EQ(dd_->readBufferMode[1], 0x405u);
    __glsrv_Hint(0x0C51, 0x1101);
    EXPECT_EQ(dd_->hints.pointSmoothHint, 0x1101u);
    __glsrv_Hint(0x0C54, 0x1102);
    EXPECT_EQ(dd_->hints.fogHint, 0x1102u);
    // The snapshot shows that hints for targets 0x0C4F and 0x0C55 change no hint field.
    const DDHints before = dd_->hints;
    __glsrv_Hint(0x0C4F, 7);
    __glsrv_Hint(0x0C55, 7);
    EXPECT_EQ(memcmp(&before, &dd_->hints, sizeof before), 0);
    uint32_t rows[32];
    // Every row differs, so a shifted or reordered copy fails the compare.
    for (int i = 0; i < 32; ++i) rows[i] = 0x01010101u * (uint32_t)i;
    __glsrv_PolygonStipple(rows);
    EXPECT_EQ(memcmp(rows, dd_->polygonStipple, sizeof rows), 0);
}

TEST_F(StateTest, DepthStateKeepsThePreviousFunctionForAnythingButACompareFunction) {
    // 0x208 is not taken as a compare function, so the function stays 0x203 while the clear value
    // and write enable still take the block's values. 0x206 is then taken.
    dd_->depthState.depthFunc = 0x203;
    DepthState block{0x208, 0, 0.25, 0, 0};
    __glsrv_DepthState(&block);
    EXPECT_EQ(dd_->depthState.depthFunc, 0x203u);
    EXPECT_EQ(dd_->depthState.depthClear, 0.25);
    EXPECT_EQ(dd_->depthState.depthWriteEnable, 0u);
    block.depthFunc = 0x206;
    __glsrv_DepthState(&block);
    EXPECT_EQ(dd_->depthState.depthFunc, 0x206u);
}

TEST_F(StateTest, RasterPositionIsMappedOnceOnReceipt) {
    // x maps as x × mapping[0] + mapping[1] and y as y × mapping[2] + mapping[3], giving 3 × 2 + 5
    // = 11 and 4 × -1 + 100 = 96. The words at byte offsets 0x50 and 0x54 hold the position, and
    // the other 37 words are copied unchanged.
    dd_->windowMapping[0] = 2.0f;
    dd_->windowMapping[1] = 5.0f;
    dd_->windowMapping[2] = -1.0f;
    dd_->windowMapping[3] = 100.0f;
    uint32_t block[39];
    for (int i = 0; i < 39; ++i) block[i] = 0x1000u + (uint32_t)i;
    block[0x50 / 4] = std::bit_cast<uint32_t>(3.0f);
    block[0x54 / 4] = std::bit_cast<uint32_t>(4.0f);
    __glsrv_RasterPos(block);
    EXPECT_EQ(std::bit_cast<float>(dd_->rasterPos[0x50 / 4]), 11.0f);
    EXPECT_EQ(std::bit_cast<float>(dd_->rasterPos[0x54 / 4]), 96.0f);
    for (int i = 0; i < 39; ++i)
        if (i != 0x50 / 4 && i != 0x54 / 4) {
            EXPECT_EQ(dd_->rasterPos[i], block[i]) << i;
        }
    // Changing the mapping afterwards leaves the stored 11, so the position is mapped on receipt,
    // not on use.
    dd_->windowMapping[1] = 50.0f;
    EXPECT_EQ(std::bit_cast<float>(dd_->rasterPos[0x50 / 4]), 11.0f);
}

TEST_F(StateTest, ClearValuesGoToBothColourRecordsInBufferUnits) {
    // Only the front record's scales change, yet both records get 31, 0.5 × 63 = 31.5, 0.25 × 31 =
    // 7.75 and 255. The back record, whose own scales stay 255, is therefore converted with the
    // front record's scales.
    dd_->doubleBuffered = 0; // the back record is converted all the same
    dd_->frontColorBuffer.redScale = 31;
    dd_->frontColorBuffer.greenScale = 63;
    dd_->frontColorBuffer.blueScale = 31;
    __glsrv_ClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    for (const IcdColorBuffer* cb : {&dd_->frontColorBuffer, &dd_->backColorBuffer}) {
        EXPECT_EQ(ClearValue(*cb, 0), 31.0f);
        EXPECT_EQ(ClearValue(*cb, 1), 31.5f);
        EXPECT_EQ(ClearValue(*cb, 2), 7.75f);
        EXPECT_EQ(ClearValue(*cb, 3), 255.0f);
    }
    // In RGBA mode the index goes only into the raster state, and the records keep 31.
    __glsrv_ClearIndex(9.0f); // RGBA: stored, not converted
    EXPECT_EQ(dd_->rasterState.clearIndex, 9.0f);
    EXPECT_EQ(ClearValue(dd_->frontColorBuffer, 0), 31.0f);

    // In colour index mode the clear colour leaves the records alone. A clear index, from
    // ClearIndex or from a raster state message, is written into the records' first word.
    dd_->rgbaMode = 0;
    dd_->colorIndexMode = 1;
    __glsrv_ClearColor(0.0f, 0.0f, 0.0f, 0.0f); // colour index: stored, not converted
    EXPECT_EQ(ClearValue(dd_->backColorBuffer, 0), 31.0f);
    __glsrv_ClearIndex(12.5f);
    EXPECT_EQ(ClearValue(dd_->frontColorBuffer, 0), 12.5f);
    EXPECT_EQ(ClearValue(dd_->backColorBuffer, 0), 12.5f);
    RasterState raster = dd_->rasterState;
    raster.clearIndex = 4.0f;
    __glsrv_RasterState(&raster);
    EXPECT_EQ(ClearValue(dd_->backColorBuffer, 0), 4.0f);
}

uint32_t gClearMask, gFlushes;
void RecordClear(DDContext*, uint32_t mask) { gClearMask = mask; }
uint32_t RecordFlush(DDContext*) { return ++gFlushes; }

TEST_F(StateTest, ClearFlushAndFinishCallTheirSlots) {
    gClearMask = 0;
    gFlushes = 0;
    dd_->clearProc = reinterpret_cast<DDGenericProc>(RecordClear);
    dd_->flushProc = dd_->finishProc = RecordFlush;
    __glsrv_Clear(0x4100);
    EXPECT_EQ(gClearMask, 0x4100u);
    __glsrv_Flush();
    __glsrv_Finish();
    EXPECT_EQ(gFlushes, 2u);
}

TEST_F(StateTest, TextureReadBackOfAnUnboundTargetIsAnEnumError) {
    // The test context has no texture set up, so a read back of this target must set error code
    // 0x500.
    dd_->errorCode = 0;
    uint8_t pixels[16];
    __glsrv_GetTexImage(0x0DE1, 0, 0x1908, 0x1401, pixels);
    EXPECT_EQ(dd_->errorCode, 0x500u);
}

// The state entries' bits are enough for the next validation to draw with the new state.
TEST_F(StateTest, DrawingNeverUsesStaleProcedures) {
    // The back record gets the flat store span so that the chain's last stage shows which record
    // draws. The full validation then makes the front record the starting draw buffer.
    dd_->backColorBuffer.storeSpan = __glFlatRGBSpan;
    dd_->dirtyFlags = DIRTY_ALL;
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->drawBuffer, dd_->frontBuffer);

    // A raster state message that moves drawing to the back buffer.
    RasterState raster = dd_->rasterState;
    raster.drawBufferMode = raster.drawBufferMode2 = 0x405;
    // Only the bits this message marks lead the next validation to the back record and its flat
    // span.
    __glsrv_RasterState(&raster);
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->drawBuffer, dd_->backBuffer);
    EXPECT_EQ(dd_->spanStages[1], __glFlatRGBSpan);

    // DrawBuffer back to the front.
    __glsrv_DrawBuffer(0x404);
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->drawBuffer, dd_->frontBuffer);
    EXPECT_EQ(dd_->spanStages[1], __glShadeRGBSpan);

    // ReadBuffer.
    __glsrv_ReadBuffer(0x405);
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->readBuffer, dd_->backBuffer);

    // An alpha function that turns the alpha test into a stage.
    __glsrv_Enable(ENABLE_ALPHA_TEST);
    // The first alpha function must not add an alpha test stage and the second must. AlphaFunc's
    // own bits alone tell validation to rebuild the chain.
    __glsrv_AlphaFunc(0x207, 0.0f);
    dd_->validateProc(dd_);
    EXPECT_NE(dd_->spanStages[1], __glAlphaTestSpan);
    __glsrv_AlphaFunc(0x204, 0.5f);
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->spanStages[1], __glAlphaTestSpan);
}

int gPicks;
// Counts calls to the front record's pick procedure.
void CountPick(DDContext*, IcdColorBuffer*) { ++gPicks; }

TEST_F(StateTest, ShadeModelChangesRepickTheColourStoreSpans) {
    dd_->frontColorBuffer.pick = CountPick;
    gPicks = 0;
    // A shade model message alone must make the next validation call the front record's pick
    // exactly once.
    __glsrv_ShadingModel(0x1D00);
    dd_->validateProc(dd_);
    EXPECT_EQ(gPicks, 1);
}

// A record whose store span follows the shade model and the colour mask, as the memory
// records' members do.
void PickByShadeAndMask(DDContext* dd, IcdColorBuffer* cb) {
    // Flat shading picks the flat span. Smooth shading picks the shaded span while green writes
    // are on and the nop span once they are off.
    if (dd->shadeModel == 0x1D00)
        cb->storeSpan = __glFlatRGBSpan;
    else
        cb->storeSpan = dd->rasterState.colorMask[1] ? __glShadeRGBSpan : __glNopSpan;
}

// The chain's last stage is the draw record's store span: a shade model or colour mask
// message alone must bring the record's new choice into the chain.
TEST_F(StateTest, ShadeModelAndColourMaskReachTheSpanChain) {
    dd_->frontColorBuffer.pick = PickByShadeAndMask;
    // Validating everything first puts the record's choice for smooth shading with green on at
    // stage 1.
    dd_->dirtyFlags = DIRTY_ALL;
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->spanStages[1], __glShadeRGBSpan);
    __glsrv_ShadingModel(0x1D00);
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->spanStages[1], __glFlatRGBSpan);
    // Returning to smooth and validating restores the shaded span, so the colour mask message is
    // the only change the last validation sees.
    __glsrv_ShadingModel(0x1D01);
    dd_->validateProc(dd_);
    __glsrv_ColorMask(1, 0, 1, 1);
    dd_->validateProc(dd_);
    EXPECT_EQ(dd_->spanStages[1], __glNopSpan);
}

} // namespace
