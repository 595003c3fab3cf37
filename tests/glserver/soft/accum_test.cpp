// The accumulation buffer through its entries: load, accumulate, return, multiply and add
// over the clip box, with 16-bit wrap-around, the clear, and the colour buffers reached
// through the read and return spans.

#include <gtest/gtest.h>

#include "color_fixture.h"
#include "entries.h"
#include "plat/machine.h"

namespace {

using colortest::Buffers;

class AccumTest : public ::testing::Test {
protected:
    explicit AccumTest(const colortest::Format& f = colortest::kARGB32, int32_t width = 40) : b_(f, width, 6) {
        b_.EnableAccum();
        __gl = b_.GC();
    }
    DDContext* DD() { return b_.dd; }
    // Every component of the accumulation buffer over the window equals `v`.
    void ExpectEverywhere(int16_t v) {
        for (int32_t y = 0; y < b_.Height(); ++y)
            for (int32_t x = 0; x < b_.Width(); ++x)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(b_.Accum(x, y)[c], v) << x << "," << y << " channel " << c;
    }

    Buffers b_;
};

TEST_F(AccumTest, LoadAndReturnOfAFullEightBitChannel) {
    b_.FillBack(0xFFFFFFFFu);
    __glsrv_Accum(GL_LOAD, 1.0f);
    // trunc(255 × 128.498...), the scale held as a float.
    ExpectEverywhere(32766);
    b_.FillBack(0);
    __glsrv_Accum(GL_RETURN, 1.0f);
    EXPECT_EQ(b_.Back(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b_.Back(b_.Width() - 1, b_.Height() - 1), 0xFFFFFFFFu);
}

TEST_F(AccumTest, SumsWrapAroundAtSixteenBits) {
    b_.FillBack(0xFFFFFFFFu);
    __glsrv_Accum(GL_MULT, 0.0f);
    __glsrv_Accum(GL_ACCUM, 1.0f);
    __glsrv_Accum(GL_ACCUM, 1.0f);
    ExpectEverywhere((int16_t)(2 * 32766 - 65536));
    // 0.5 is added before the truncation toward zero, also below zero.
    __glsrv_Accum(GL_MULT, 0.0f);
    __glsrv_Accum(GL_ADD, -0.25f);
    ExpectEverywhere(-8191);
    __glsrv_Accum(GL_MULT, 0.5f);
    ExpectEverywhere(-4095);
    __glsrv_Accum(GL_MULT, -0.0f);
    ExpectEverywhere(0);
}

TEST_F(AccumTest, OnlyTheClipBoxChanges) {
    b_.FillBack(0xFF808080u);
    __glsrv_Accum(GL_LOAD, 1.0f);
    DD()->clipBox[0] = 3;
    DD()->clipBox[1] = 1;
    DD()->clipBox[2] = 30;
    DD()->clipBox[3] = 4;
    __glsrv_Accum(GL_ADD, 0.25f);
    b_.FillBack(0);
    __glsrv_Accum(GL_RETURN, 1.0f);
    for (int32_t y = 0; y < b_.Height(); ++y)
        for (int32_t x = 0; x < b_.Width(); ++x) {
            const bool inside = x >= 3 && x < 30 && y >= 1 && y < 4;
            // 128 loads as 16447; the alpha of 32766 + 8192 wraps below zero and returns as 0.
            ASSERT_EQ(b_.Accum(x, y)[0], inside ? 16447 + 8192 : 16447) << x << "," << y;
            ASSERT_EQ(b_.Back(x, y), inside ? 0x00C0C0C0u : 0u) << x << "," << y;
        }
}

TEST_F(AccumTest, ReturnIntoBothBuffersWritesTheSameValues) {
    b_.FillBack(0xFF204060u);
    __glsrv_Accum(GL_LOAD, 1.0f);
    b_.FillBack(0);
    DD()->rasterState.drawBufferMode = GL_FRONT_AND_BACK;
    __glsrv_Accum(GL_RETURN, 0.5f);
    for (int32_t x = 0; x < b_.Width(); ++x) {
        EXPECT_EQ(b_.Back(x, 2), 0x7F102030u) << x;
        EXPECT_EQ(b_.Screen(x, 2), 0x7F102030u) << x;
    }
}

TEST_F(AccumTest, ClearSetsTheClearColourInAccumulationUnits) {
    __glsrv_ClearAccum(1.0f, 0.5f, 0.0f, -1.0f);
    __glsrv_Clear(GL_ACCUM_BUFFER_BIT);
    const int16_t* e = b_.Accum(7, 3);
    EXPECT_EQ(e[0], 32766);
    EXPECT_EQ(e[1], 16383);
    EXPECT_EQ(e[2], 0);
    EXPECT_EQ(e[3], -32766);
}

TEST_F(AccumTest, WithoutABufferOrMemoryNothingHappens) {
    __glsrv_Accum(0x105, 1.0f);
    EXPECT_EQ(DD()->errorCode, GL_INVALID_ENUM) << "not one of the five operations";
    DD()->errorCode = 0;

    // The span buffer of a wide clip box cannot be had: nothing changes.
    __glsrv_Accum(GL_MULT, 0.0f);
    b_.FillBack(0xFFFFFFFFu);
    PlatFailAllocations(0, 1);
    __glsrv_Accum(GL_LOAD, 1.0f);
    PlatFailAllocations(-1, 0);
    EXPECT_EQ(DD()->errorCode, GL_OUT_OF_MEMORY);
    ExpectEverywhere(0);

    DD()->hasAccumBuffer = 0;
    b_.FillBack(0);
    __glsrv_Accum(GL_RETURN, 1.0f);
    EXPECT_EQ(b_.Back(0, 0), 0u);
}

class FiveBitAccum : public AccumTest {
protected:
    FiveBitAccum() : AccumTest(colortest::k565, 8) {}
};

TEST_F(FiveBitAccum, LoadAndReturnOfAFullFiveBitChannel) {
    b_.FillBack(0xF81Fu); // red and blue 31
    __glsrv_Accum(GL_LOAD, 1.0f);
    EXPECT_EQ(b_.Accum(0, 0)[0], 32767);
    EXPECT_EQ(b_.Accum(0, 0)[2], 32767);
    b_.FillBack(0);
    __glsrv_Accum(GL_RETURN, 1.0f);
    EXPECT_EQ(b_.Back(5, 5), 0xF81Fu);
}

} // namespace
