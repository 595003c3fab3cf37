// The exports as the NT display driver calls them: the escape entry's size checks and
// answers, pixel formats, window objects and swaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nt_fixture.h"
#include "pixelfmt.h"

namespace {

using nttest::NtFixture;

struct EscapeCase {
    const char* what;
    uint32_t escape;
    std::vector<uint32_t> in;
    // Can be less than the bytes in `in`: the 3-byte case passes part of its word.
    uint32_t inSize; // bytes of `in` passed
    uint32_t outSize;
    uint32_t expected;
};

class Escapes : public NtFixture {};

TEST_F(Escapes, EachEscapeChecksItsSizesAndAnswers) {
    // Escape 8 asks whether an escape is known: 1 for 0x1100 and 0x1101, 0 for others, 0 with less
    // than a 4-byte word. GETINFO needs 532 output bytes and a zero word; OPENGL_CMD needs its
    // full 28 bytes.
    const EscapeCase cases[] = {
        {"query with 3 bytes", 8, {0x1100}, 3, 0, 0},
        {"query OPENGL_CMD", 8, {0x1100}, 4, 0, 1},
        {"query OPENGL_GETINFO", 8, {0x1101}, 4, 0, 1},
        {"query another escape", 8, {0x9003}, 4, 0, 0},
        {"GETINFO into 531 bytes", 0x1101, {0}, 4, 531, 0},
        {"GETINFO with a nonzero word", 0x1101, {1}, 4, 532, 0},
        {"subcommand 0", 0x1100, {0, 0, 0, 0, 0, 0, 0}, 28, 8, 0},
        {"subcommand 6", 0x1100, {6, 0, 0, 0, 0, 0, 0}, 28, 8, 0},
        {"OPENGL_CMD of 15 bytes", 0x1100, {1, 0, 0, 0}, 15, 8, 0},
        {"create into a 3-byte output", 0x1100, {3, 0, 0, 0, 0, 0, 2}, 28, 3, 0},
        {"another escape", 0x9003, {0}, 4, 64, 0},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Eight bytes past outSize, all 0xEE, so any write, inside or beyond the output, shows.
        std::vector<uint8_t> out(c.outSize + 8, 0xEE);
        EXPECT_EQ(driver_.escape(c.escape, c.inSize, c.in.data(), c.outSize, out.data()), c.expected);
        EXPECT_EQ(out, std::vector<uint8_t>(c.outSize + 8, 0xEE)) << "nothing written";
    }
    // None of these calls leaves a pool block or a driver object behind.
    EXPECT_EQ(PlatNtPoolBlocks(nttest::kPoolTag), 0u) << "no context was created";
    EXPECT_EQ(PlatNtDriverObjects(), 0u);
}

TEST_F(Escapes, GetInfoWritesTheVersionsAndTheDriverName) {
    uint32_t zero = 0;
    std::vector<uint8_t> out(540, 0xEE);
    ASSERT_EQ(driver_.escape(0x1101, 4, &zero, 532, out.data()), 1u);
    uint32_t words[2];
    memcpy(words, out.data(), sizeof words);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], 2u);
    // The UTF-16 driver name starts after the two version words, at byte 8.
    std::u16string name(reinterpret_cast<const char16_t*>(out.data() + 8));
    EXPECT_EQ(name, u"VX4DISP");
    // Nothing is written past the 532 bytes asked for.
    EXPECT_EQ(out[532], 0xEE);
}

// The 16-bit screen's formats through the driver, the 8-bit and unknown depths by the
// device's bitmap format.
TEST_F(Escapes, DescribeAnswersTheCountByBitmapFormatAndCopiesOnlyAValidIndex) {
    NtDeviceRecord& device = driver_.device();
    struct Case {
        uint32_t format;
        int32_t index;
        uint32_t size;
        int32_t count;
        uint32_t copied;
    };
    // 24 bits has no formats, 8 bits four, 16 and 32 bits two; index 0 or one above the count
    // copies nothing, and the copy is the smaller of the size given and the 40-byte descriptor.
    const Case cases[] = {
        {BMF_24BPP, 1, 40, 0, 0}, {BMF_8BPP, 0, 40, 4, 0}, {BMF_8BPP, 5, 40, 4, 0},
        {BMF_8BPP, 1, 20, 4, 20}, {BMF_16BPP, 2, 40, 2, 40}, {BMF_32BPP, 1, 64, 2, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " index " << c.index);
        device.bitmapFormat = c.format;
        std::vector<uint8_t> out(64, 0xEE);
        EXPECT_EQ(IcdDescribePixelFormat(&device, c.index, c.size, reinterpret_cast<PIXELFORMATDESCRIPTOR*>(out.data())),
                  c.count);
        std::vector<uint8_t> expected(64, 0xEE);
        if (c.copied) {
            const PIXELFORMATDESCRIPTOR* table = c.format == BMF_8BPP ? __glPFD8 : c.format == BMF_16BPP ? __glPFD16 : __glPFD32;
            // Indexes count from 1, so index i is entry i - 1 of the table.
            memcpy(expected.data(), &table[c.index - 1], c.copied);
        }
        EXPECT_EQ(out, expected);
    }
    device.bitmapFormat = BMF_24BPP;
    const HWND hwnd = Window(10, 10, 40, 30);
    // A depth with no formats leaves the window without a drawable.
    EXPECT_FALSE(driver_.setPixelFormat(hwnd, 1)) << "no drawable at a depth without formats";
    EXPECT_EQ(DrawableOf(hwnd), nullptr);
}

TEST_F(Escapes, TheRefuseWordTurnsEveryPixelFormatAndSwapExportAway) {
    const HWND hwnd = Window(10, 10, 40, 30);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    // While the word is nonzero, describe answers 0 and set and swap fail, even on a window
    // already formatted; it is cleared before the test ends.
    driver_.device().refuse = 1;
    EXPECT_EQ(driver_.describePixelFormat(1, 0, nullptr), 0);
    EXPECT_FALSE(driver_.setPixelFormat(Window(60, 10, 40, 30), 1));
    EXPECT_FALSE(driver_.swapBuffers(hwnd));
    driver_.device().refuse = 0;
}

TEST_F(Escapes, ASecondPixelFormatOnAWindowIsRefused) {
    const HWND hwnd = Window(10, 10, 40, 30);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    EXPECT_FALSE(driver_.setPixelFormat(hwnd, Format(true)));
}

TEST_F(Escapes, OnlyAClientRegionChangeRecordsTheNewSizeForTheNextAttention) {
    const HWND hwnd = Window(10, 10, 40, 30);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    IcdDrawable* d = DrawableOf(hwnd);
    ASSERT_NE(d, nullptr);
    WNDOBJ* wo = PlatNtWindowObject(hwnd);
    const int32_t width = d->windowWidth, height = d->windowHeight;
    wo->rclClient = {10, 10, 90, 70};
    // Together with WOC_CHANGED the client change records nothing.
    PlatNtNotifyWindow(hwnd, WOC_CHANGED | WOC_RGN_CLIENT);
    EXPECT_EQ(d->windowWidth, width);
    EXPECT_EQ(d->windowHeight, height);
    PlatNtNotifyWindow(hwnd, WOC_RGN_CLIENT);
    // Client rectangle {10, 10, 90, 70}: 80 wide, 60 high.
    EXPECT_EQ(d->windowWidth, 80);
    EXPECT_EQ(d->windowHeight, 60);
    EXPECT_EQ(d->bufferWidth, 0) << "the buffers wait for the next attention";
}

TEST_F(Escapes, ASingleBufferedWindowHasNoSwap) {
    const HWND hwnd = Window(10, 10, 40, 30);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(false)));
    // A window without a double buffer has no swap, nor one with no drawable at all.
    EXPECT_FALSE(driver_.swapBuffers(hwnd));
    EXPECT_FALSE(driver_.swapBuffers(Window(60, 10, 40, 30))) << "no drawable";
}

} // namespace
