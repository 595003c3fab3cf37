// Colour-index buffer records: logical indexes stored through the palette translation into
// the back buffer in memory and the window on the screen, read back through the inverse,
// cleared (dithered when the clear index is fractional), masked and combined by the index
// logic operation.

#include <gtest/gtest.h>

#include "color_fixture.h"
#include "soft/span.h"

namespace {

using colortest::Buffers;

// Device byte of logical index i: the palette translation of the tests, and its inverse.
uint8_t Device(uint32_t i) { return (uint8_t)(i + 16); }

class CIBufferTest : public ::testing::Test {
protected:
    CIBufferTest() : b_(colortest::kCI8) {
        for (int i = 0; i < 256; ++i) {
            b_.dd->translateVector[i] = Device((uint32_t)i);
            b_.dd->inverseTranslateVector[Device((uint32_t)i)] = (uint8_t)i;
        }
    }
    DDContext* DD() { return b_.dd; }
    IcdColorBuffer* Back() { return b_.dd->backBuffer; }
    IcdColorBuffer* Front() { return b_.dd->frontBuffer; }
    // The device byte at window pixel (x, y) of a record.
    uint32_t At(IcdColorBuffer* cb, int32_t x, int32_t y) { return cb == Back() ? b_.Back(x, y) : b_.Screen(x, y); }
    void SetAt(IcdColorBuffer* cb, int32_t x, int32_t y, uint32_t device) {
        if (cb == Back())
            b_.SetBack(x, y, device);
        else
            b_.SetScreen(x, y, device);
    }
    void StoreIndex(IcdColorBuffer* cb, int32_t x, int32_t y, float index) { b_.Store(cb, x, y, index, 0, 0, 0); }

    Buffers b_;
};

TEST_F(CIBufferTest, IndexesAreRoundedAndHeldToTheLargest) {
    struct Case {
        float index;
        uint32_t logical;
    } cases[] = {{2.4f, 2}, {2.5f, 3}, {254.6f, 255}, {-1.0f, 255}, {300.0f, 255}, {-0.4f, 0}};
    for (IcdColorBuffer* cb : {Back(), Front()})
        for (const Case& c : cases) {
            StoreIndex(cb, 3, 2, c.index);
            EXPECT_EQ(At(cb, 3, 2), Device(c.logical)) << c.index << (cb == Back() ? " memory" : " screen");
            float color[4] = {9, 9, 9, 9};
            cb->fetch(DD(), cb, 3, 2, color);
            EXPECT_EQ(color[0], (float)c.logical);
            EXPECT_EQ(color[1] + color[2] + color[3], 0.0f) << "green, blue and alpha are 0";
        }
}

TEST_F(CIBufferTest, DitheringSpreadsAFractionOverTheFourByFourPattern) {
    DD()->enableFlags = ENABLE_DITHER;
    b_.Validate();
    // (D + trunc(2.5 × 16 + 0.5)) >> 4 with D from the dither table at (x, y).
    const struct {
        int32_t x, y;
        uint32_t logical;
    } cases[] = {{0, 0, 2}, {1, 0, 3}, {2, 0, 2}, {0, 1, 3}, {5, 5, 2}};
    for (IcdColorBuffer* cb : {Back(), Front()})
        for (const auto& c : cases) {
            StoreIndex(cb, c.x, c.y, 2.5f);
            EXPECT_EQ(At(cb, c.x, c.y), Device(c.logical)) << c.x << "," << c.y;
        }
}

TEST_F(CIBufferTest, TheIndexMaskAndTheLogicOperationMergeWithTheOldIndex) {
    struct Case {
        uint32_t enables, op, mask, old;
        float index;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0x0F, 0xA5, 0x3C, 0xAC},
        {ENABLE_INDEX_LOGIC_OP, GL_XOR, 0xFF, 0x0F, 0xF3, 0xFC},
        {ENABLE_INDEX_LOGIC_OP, GL_XOR, 0xF0, 0x0F, 0xF3, 0xFF},
        {ENABLE_INDEX_LOGIC_OP, GL_INVERT, 0xFF, 0x0F, 0x00, 0xF0},
    };
    for (IcdColorBuffer* cb : {Back(), Front()})
        for (const Case& c : cases) {
            DD()->enableFlags = c.enables;
            DD()->rasterState.logicOp = c.op;
            DD()->rasterState.indexWriteMask = c.mask;
            b_.Validate();
            SetAt(cb, 1, 1, Device(c.old));
            StoreIndex(cb, 1, 1, c.index);
            EXPECT_EQ(At(cb, 1, 1), Device(c.expected)) << std::hex << c.op << " mask " << c.mask;
        }
}

TEST_F(CIBufferTest, ClearsDitherAFractionalIndexEvenWithoutDithering) {
    struct Case {
        float index;
        uint32_t mask, old;
        uint32_t expected[2][2]; // logical index at (x, y), by x then y
    } cases[] = {
        {2.5f, 0xFF, 0, {{2, 3}, {3, 2}}}, // D = 0 and 12 in column 0, 8 and 4 in column 1
        {2.0f, 0xFF, 0, {{2, 2}, {2, 2}}},
        {300.0f, 0xFF, 0, {{255, 255}, {255, 255}}},
        {58.0f, 0xF0, 0x05, {{0x35, 0x35}, {0x35, 0x35}}},
    };
    for (IcdColorBuffer* cb : {Back(), Front()})
        for (const Case& c : cases) {
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 2; ++x) SetAt(cb, x, y, Device(c.old));
            DD()->rasterState.indexWriteMask = c.mask;
            b_.Validate();
            b_.SetClearColor(c.index, 0, 0, 0);
            cb->clear(DD(), cb);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 2; ++x)
                    EXPECT_EQ(At(cb, x, y), Device(c.expected[x][y]))
                        << c.index << " at " << x << "," << y << (cb == Back() ? " memory" : " screen");
        }
}

// With the identity translation the two records hold the same bytes after the same drawing.
TEST(CIBuffers, MemoryAndScreenHoldTheSameBytes) {
    Buffers b(colortest::kCI8);
    b.dd->enableFlags = ENABLE_DITHER;
    b.Validate();
    b.SetClearColor(7.25f, 0, 0, 0);
    for (IcdColorBuffer* cb : {b.dd->backBuffer, b.dd->frontBuffer}) {
        cb->clear(b.dd, cb);
        for (int32_t x = 0; x < b.Width(); ++x) b.Store(cb, x, x % b.Height(), (float)x * 9.3f, 0, 0, 0);
    }
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x) ASSERT_EQ(b.Back(x, y), b.Screen(x, y)) << x << "," << y;
}

// The store spans the pick installs: one index for a flat span, a stepped index for a
// smooth one.
TEST_F(CIBufferTest, PickedSpansStoreTheIndexesOfTheShadeModel) {
    IcdSpan span{};
    span.x = 2;
    span.y = 4;
    span.color[0] = 3.0f;
    IcdShade shade{};
    shade.dcdx[0] = 1.0f;
    for (uint32_t model : {GL_FLAT, GL_SMOOTH}) {
        DD()->shadeModel = model;
        b_.Validate();
        Back()->storeSpan(DD(), Back(), &span, &shade, 4);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(At(Back(), 2 + i, 4), Device(model == GL_FLAT ? 3u : 3u + (uint32_t)i)) << model << " " << i;
    }
}

} // namespace
