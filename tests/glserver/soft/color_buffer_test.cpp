// RGBA colour buffers: masks, logic operations, dithering, clipped screen stores and
// clears, fetch, the packing of every channel by the rule, and the direct span stores
// against the per-pixel store.

#include <cmath>
#include <random>

#include "color_fixture.h"
#include "depth/depth.h"
#include "soft/pick.h"
#include "soft/span.h"

namespace {

using colortest::Buffers;
using colortest::Format;

// ---- masks -----------------------------------------------------------------------------------------

TEST(ColorMasks, WriteAndKeepMasksFollowTheFormatAndTheColorMask) {
    // What Validate must derive from the format and the four colour-mask flags: the pixel bits a
    // store writes, the old bits it keeps, and whether masking is on at all.
    struct Case {
        Format format;
        uint8_t mask[4];
        uint32_t write, keep;
        uint8_t masking;
    } cases[] = {
        {colortest::kRGB32, {1, 1, 1, 1}, 0x00FFFFFF, 0, 0},
        {colortest::kRGB32, {1, 1, 1, 0}, 0x00FFFFFF, 0xFF000000, 1}, // alpha alone, no alpha bits
        {colortest::kRGB32, {0, 1, 1, 1}, 0x0000FFFF, 0xFFFF0000, 1},
        {colortest::kARGB32, {1, 1, 1, 1}, 0xFFFFFFFF, 0, 0},
        {colortest::kARGB32, {1, 1, 1, 0}, 0x00FFFFFF, 0xFF000000, 1},
        {colortest::k565, {1, 1, 1, 0}, 0xFFFF, 0, 0}, // nothing outside 16 bits to keep
        {colortest::k565, {1, 0, 1, 1}, 0xF81F, 0x07E0, 1},
    };
    // A fresh buffer per case, so each mask is derived from the default state.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.name << " mask " << int(c.mask[0]) << int(c.mask[1])
                                        << int(c.mask[2]) << int(c.mask[3]));
        Buffers b(c.format);
        memcpy(b.dd->rasterState.colorMask, c.mask, 4);
        b.Validate();
        EXPECT_EQ(b.dd->colorWriteMask, c.write);
        EXPECT_EQ(b.dd->colorKeepMask, c.keep);
        EXPECT_EQ(b.dd->colorMasking, c.masking);
    }
}

// RGB32 has no alpha bits, yet masking alpha alone keeps the whole top byte of the old pixel. Both
// the fragment store and the clear keep it, in memory and on the screen alike: 0xAB stays above 01
// 02 03, and 0xCD stays above the clear colour.
TEST(ColorMasks, AlphaMaskedAloneWithoutAlphaBitsKeepsTheTopByteOnStoreAndClear) {
    Buffers b(colortest::kRGB32);
    b.dd->rasterState.colorMask[3] = 0;
    b.Validate();
    for (IcdColorBuffer* cb : {b.dd->backBuffer, b.dd->frontBuffer}) {
        const bool back = cb == b.dd->backBuffer;
        SCOPED_TRACE(back ? "back" : "front");
        back ? b.SetBack(2, 3, 0xAB998877) : b.SetScreen(2, 3, 0xAB998877);
        b.Store(cb, 2, 3, 1, 2, 3, 4);
        EXPECT_EQ(back ? b.Back(2, 3) : b.Screen(2, 3), 0xAB010203u);
        b.SetClearColor(0x10, 0x20, 0x30, 0);
        back ? b.SetBack(5, 1, 0xCD000000) : b.SetScreen(5, 1, 0xCD000000);
        cb->clear(b.dd, cb);
        EXPECT_EQ(back ? b.Back(5, 1) : b.Screen(5, 1), 0xCD102030u);
    }
}

// Counts the old-pixel reads of the memory path.
int gReads = 0;
// Wraps the 32-bit pixel read so the test can count how often a store reads the old pixel. It is
// installed as the drawable's read proc before Validate.
uint32_t CountingRead32(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row) {
    ++gReads;
    return __glDrvDIBReadPixel32(dd, cb, column, row);
}

// A full mask with no logic operation writes without reading the old pixel, and dithering alone
// does not change that. A partial mask or a logic operation reads the old pixel once per store.
TEST(ColorMasks, StoresReadTheOldPixelOnlyForAPartialMaskOrALogicOperation) {
    struct Case {
        uint8_t mask[4];
        uint32_t enables;
        int reads;
    } cases[] = {
        {{1, 1, 1, 1}, 0, 0},
        {{1, 1, 1, 1}, ENABLE_DITHER, 0},
        {{0, 1, 1, 1}, 0, 1},
        {{1, 1, 1, 1}, ENABLE_COLOR_LOGIC_OP, 1},
    };
    for (const Case& c : cases) {
        Buffers b(colortest::kARGB32);
        b.Drawable()->pixelProcs.read = CountingRead32;
        memcpy(b.dd->rasterState.colorMask, c.mask, 4);
        b.dd->enableFlags = c.enables;
        b.Validate();
        // The count is reset after Validate, so only the one store's reads are counted.
        gReads = 0;
        b.Store(b.dd->backBuffer, 1, 1, 10, 20, 30, 40);
        EXPECT_EQ(gReads, c.reads) << "enables 0x" << std::hex << c.enables;
    }
}

// ---- logic operations -------------------------------------------------------------------------------

TEST(ColorLogicOp, SetStoresEveryChannelBitAndNothingOutsideTheChannels) {
    // GL_SET writes ones into the channel bits only. RGB32 gets 0x00FFFFFF because its top byte is
    // no channel, and 5-6-5 gets 0xFFFF.
    struct Case {
        Format format;
        uint32_t expected;
    } cases[] = {{colortest::kRGB32, 0x00FFFFFF}, {colortest::kARGB32, 0xFFFFFFFF}, {colortest::k565, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        Buffers b(c.format);
        b.dd->enableFlags = ENABLE_COLOR_LOGIC_OP;
        b.dd->rasterState.logicOp = GL_SET;
        b.Validate();
        b.Store(b.dd->backBuffer, 0, 0, 0, 0, 0, 0);
        // Both the memory back buffer and the screen front buffer must give the same result.
        b.Store(b.dd->frontBuffer, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(b.Back(0, 0), c.expected);
        EXPECT_EQ(b.Screen(0, 0), c.expected);
    }
}

// The results keep only the 24 channel bits of the old pixel 0xFF00FF00, so even NOOP leaves
// 0x00FF00. XOR gives 0x123456 ^ 0x00FF00 = 0x12CB56. INVERT gives ~0x00FF00 within 24 bits =
// 0xFF00FF. An unknown operation stores the source as COPY would.
TEST(ColorLogicOp, OperationsCombineWithTheOldPixelInsideTheChannels) {
    // Source 0x123456 over an old pixel 0xFF00FF00 on a format without alpha.
    struct Case {
        uint32_t op, expected;
    } cases[] = {
        {GL_CLEAR, 0x000000}, {GL_AND, 0x003400},  {GL_COPY, 0x123456}, {GL_NOOP, 0x00FF00}, {GL_XOR, 0x12CB56},
        {GL_OR, 0x12FF56},    {GL_INVERT, 0xFF00FF}, {GL_COPY_INVERTED, 0xEDCBA9}, {0x1234, 0x123456},
    };
    for (const Case& c : cases) {
        Buffers b(colortest::kRGB32);
        b.dd->enableFlags = ENABLE_COLOR_LOGIC_OP;
        b.dd->rasterState.logicOp = c.op;
        b.Validate();
        b.SetBack(3, 2, 0xFF00FF00);
        b.Store(b.dd->backBuffer, 3, 2, 0x12, 0x34, 0x56, 0);
        EXPECT_EQ(b.Back(3, 2), c.expected) << "op 0x" << std::hex << c.op;
    }
}

// ---- dithering ---------------------------------------------------------------------------------------

int32_t DitherAt(int32_t x, int32_t y) { return __glDitherTable[(y & 3) * 4 + (x & 3)]; }

// A clear dithers only when red, green or blue has a fraction. A fractional alpha alone gives a
// uniform clear, and its channels are then truncated: 100.5 stores as 100.
TEST(ColorDither, ClearsDitherOnlyWhenRedGreenOrBlueIsNotWhole) {
    struct Case {
        Format format;
        float color[4];
        bool dithered;
    } cases[] = {
        {colortest::k565, {10, 20, 30, 0}, false},
        {colortest::kARGB32, {10, 20, 30, 100.5f}, false}, // alpha alone does not dither
        {colortest::k565, {10.5f, 20, 30, 0}, true},
        {colortest::kRGB32, {10, 20, 30.25f, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.name << " " << c.color[0] << " " << c.color[2] << " "
                                        << c.color[3]);
        Buffers b(c.format);
        b.dd->enableFlags = ENABLE_DITHER;
        b.Validate();
        b.SetClearColor(c.color[0], c.color[1], c.color[2], c.color[3]);
        for (IcdColorBuffer* cb : {b.dd->backBuffer, b.dd->frontBuffer}) cb->clear(b.dd, cb);
        bool varies = false;
        for (int32_t y = 0; y < b.Height(); ++y)
            for (int32_t x = 0; x < b.Width(); ++x) {
                const int32_t d = DitherAt(x, y);
                auto ch = [&](float v) {
                    // The dithered channel is (trunc(v × 16 + 0.5) + D) >> 4. For 10.5 that is
                    // (168 + D) >> 4: 10 while D < 8 and 11 from 8 on. A whole colour is simply
                    // truncated.
                    return c.dithered ? (int32_t)((int32_t)(v * 16 + 0.5f) + d) >> 4 : (int32_t)v;
                };
                const uint32_t expected =
                    colorToPixel(b.dd, b.dd->backBuffer, ch(c.color[0]), ch(c.color[1]), ch(c.color[2]), ch(c.color[3]));
                ASSERT_EQ(b.Back(x, y), expected) << x << "," << y;
                ASSERT_EQ(b.Screen(x, y), expected) << x << "," << y;
                // Records whether any pixel differs from the first one. A dithered clear must vary
                // across the window, and a whole colour must not.
                varies |= b.Back(x, y) != b.Back(0, 0);
            }
        EXPECT_EQ(varies, c.dithered);
    }
}

// The same buffers serve both passes, and Validate re-picks the store for each. Without dithering,
// 10.5 rounds to trunc(11.0) = 11. With dithering it becomes 11 exactly where the table entry is
// at least 8.
TEST(ColorDither, StoresDitherByWindowPositionAndRoundOtherwise) {
    Buffers b(colortest::k565);
    for (bool dither : {false, true}) {
        b.dd->enableFlags = dither ? ENABLE_DITHER : 0;
        b.Validate();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                b.Store(b.dd->backBuffer, x, y, 10.5f, 0, 0, 0);
                // Red is the top five bits of a 5-6-5 pixel.
                const uint32_t red = b.Back(x, y) >> 11;
                EXPECT_EQ(red, dither ? (DitherAt(x, y) >= 8 ? 11u : 10u) : 11u) << x << "," << y << " " << dither;
            }
    }
}

// Checks the values that stress the conversion in the 5-bit red channel: huge magnitudes,
// infinity, NaN, negatives near zero, and the round-up points around 30.5 and 31.5. Every position
// of the four-by-four pattern is covered, with dithering on and off.
TEST(ColorDither, ChannelConversionMatchesTheIntegerRuleAtTheEdges) {
    // Reference: trunc toward zero, then held inside [0, 31] (5-bit red).
    auto hold = [](double v) { return v < 0 ? 0 : (v > 31 ? 31 : (int64_t)v); };
    auto reference = [&](float c, bool dither, int32_t d) -> int64_t {
        if (std::isnan(c)) return 0; // NaN converts as 0, and 0 plus any entry stays below 16
        if (!dither) return hold(std::trunc((double)c + 0.5));
        const double t = std::trunc((double)c * 16 + 0.5);
        // The floor matches an arithmetic right shift for negative sums. For −1.0, trunc(−15.5) =
        // −15, and −15 plus any table entry below 15 floors to −1, which is held at 0.
        return hold(std::floor((t + d) / 16)); // the shift rounds down
    };
    const float values[] = {-1e30f, -100.0f, -16.5f, -1.0f, -0.6f, -0.4f, 0.0f, 0.49f, 0.5f, 10.46f,
                            30.4f,  30.5f,   30.99f, 31.0f, 31.49f, 31.5f, 32.0f, 1e9f,  INFINITY, NAN};
    Buffers b(colortest::k565);
    for (bool dither : {false, true}) {
        b.dd->enableFlags = dither ? ENABLE_DITHER : 0;
        b.Validate();
        for (float c : values)
            for (int32_t x = 0; x < 4; ++x)
                for (int32_t y = 0; y < 4; ++y) {
                    b.Store(b.dd->backBuffer, x, y, c, 0, 0, 0);
                    ASSERT_EQ(b.Back(x, y) >> 11, reference(c, dither, DitherAt(x, y)))
                        << c << " dither " << dither << " at " << x << "," << y;
                }
    }
}

// ---- clipped screen stores --------------------------------------------------------------------------

// Which window pixels (y upwards) a window clip leaves visible; rectangles are given in
// window pixels with rows top-down, as on the screen.
bool Inside(const std::vector<RECT>& rects, int32_t x, int32_t y, int32_t height) {
    // Rectangles count rows from the top, while window y counts upwards, so y is flipped first. In
    // a window 8 high, y = 0 is row 7.
    const int32_t row = height - 1 - y;
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && row >= r.top && row < r.bottom) return true;
    return false;
}

// Every clear and store path is run under four clip shapes. Nothing may reach screen pixels
// outside the visible rectangles or outside the window.
TEST(ColorScreen, StoresAndClearsReachOnlyTheVisibleRectanglesOfTheWindow) {
    const std::vector<RECT> three = {{0, 0, 4, 8}, {6, 2, 10, 5}, {12, 0, 16, 3}};
    // The complexity and rectangles given to the clip, and the rectangles that should then show. A
    // trivial clip sets no clip at all and shows the whole window.
    struct Clip {
        const char* name;
        uint8_t complexity;
        std::vector<RECT> rects;
        std::vector<RECT> visible;
    } clips[] = {
        {"whole window", DC_TRIVIAL, {}, {{0, 0, 16, 8}}},
        {"one rectangle", DC_RECT, {{3, 1, 11, 6}}, {{3, 1, 11, 6}}},
        {"empty rectangle", DC_RECT, {{5, 5, 5, 7}}, {}},
        {"three rectangles", DC_COMPLEX, three, three},
    };
    enum Op { kFragments, kFill, kMaskedClear, kDitheredClear, kWhiteClear };
    for (const Clip& clip : clips)
        for (Op op : {kFragments, kFill, kMaskedClear, kDitheredClear, kWhiteClear}) {
            SCOPED_TRACE(testing::Message() << clip.name << " op " << op);
            Buffers b(colortest::kARGB32);
            if (clip.complexity != DC_TRIVIAL) b.SetClip(clip.complexity, clip.rects);
            b.FillScreen(0x11111111);
            IcdColorBuffer* front = b.dd->frontBuffer;
            uint32_t expected = 0;
            switch (op) {
            case kFragments:
                for (int32_t y = 0; y < b.Height(); ++y)
                    for (int32_t x = 0; x < b.Width(); ++x) b.Store(front, x, y, 0x40, 0x50, 0x60, 0x70);
                expected = 0x70405060;
                break;
            case kFill:
                b.SetClearColor(0x40, 0x50, 0x60, 0x70);
                front->clear(b.dd, front);
                expected = 0x70405060;
                break;
            case kMaskedClear: // the partial mask takes the pixel-by-pixel road
                b.dd->rasterState.colorMask[0] = 0;
                b.Validate();
                b.SetClearColor(0x40, 0x50, 0x60, 0x70);
                front->clear(b.dd, front);
                // Red is masked, so the old red 0x11 from the fill stays.
                expected = 0x70115060;
                break;
            case kDitheredClear: // whole pattern values, so every pixel gets the same one
                b.dd->enableFlags = ENABLE_DITHER;
                b.Validate();
                // 1/64 adds only 0.25 to 0x40 × 16 + 0.5. The truncation drops it, giving 1024,
                // and (1024 + D) >> 4 is 0x40 for every table entry.
                b.SetClearColor(0x40 + 1.0f / 64, 0x50, 0x60, 0x70);
                front->clear(b.dd, front);
                expected = 0x70405060;
                break;
            case kWhiteClear: // packs to all ones: written pixel by pixel
                b.SetClearColor(255, 255, 255, 255);
                front->clear(b.dd, front);
                expected = 0xFFFFFFFF;
                break;
            }
            // Sweeps the whole screen, not just the window. Each screen pixel is turned into
            // window coordinates with y flipped, and any pixel that is outside the window or
            // hidden must still hold the 0x11111111 fill.
            for (int32_t sy = 0; sy < Buffers::kScreenHeight; ++sy)
                for (int32_t sx = 0; sx < Buffers::kScreenWidth; ++sx) {
                    const int32_t x = sx - Buffers::kLeft, y = b.Height() - 1 - (sy - Buffers::kTop);
                    const bool inWindow = x >= 0 && x < b.Width() && y >= 0 && y < b.Height();
                    const bool visible = inWindow && Inside(clip.visible, x, y, b.Height());
                    ASSERT_EQ(b.ScreenAt(sx, sy), visible ? expected : 0x11111111u) << sx << "," << sy;
                }
        }
}

// Only x 0 to 3 are visible. Fetching the hidden pixel (9, 1) returns the channels of the previous
// fetch, 0x80102030, and not the 0x01020304 written to the screen there.
TEST(ColorScreen, FetchOfAHiddenPixelGivesTheValueLastTransferred) {
    Buffers b(colortest::kARGB32);
    b.SetClip(DC_COMPLEX, {{0, 0, 4, 8}});
    b.SetScreen(1, 1, 0x80102030);
    b.SetScreen(9, 1, 0x01020304);
    float rgba[4];
    IcdColorBuffer* front = b.dd->frontBuffer;
    front->fetch(b.dd, front, 1, 1, rgba);
    EXPECT_EQ(rgba[0], 0x10);
    front->fetch(b.dd, front, 9, 1, rgba);
    EXPECT_EQ(rgba[0], 0x10);
    EXPECT_EQ(rgba[1], 0x20);
    EXPECT_EQ(rgba[2], 0x30);
    EXPECT_EQ(rgba[3], 0x80);
}

// ---- fetch, pixels, clears ---------------------------------------------------------------------------

TEST(ColorFetch, ChannelsComeBackInBufferUnitsAndAlphaIsTheScaleWithoutAlphaBits) {
    // readColor returns each channel in its own units, so a full 5-6-5 red reads 31. A format
    // without alpha bits reads alpha as 255.
    struct Case {
        Format format;
        uint32_t pixel;
        float expected[4];
    } cases[] = {
        {colortest::kARGB32, 0x80C0A020, {0xC0, 0xA0, 0x20, 0x80}},
        {colortest::kRGB32, 0x80C0A020, {0xC0, 0xA0, 0x20, 255}},
        {colortest::k565, 0xF81F, {31, 0, 31, 255}},
        {colortest::kRGB24, 0x123456, {0x12, 0x34, 0x56, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        Buffers b(c.format);
        b.SetBack(4, 5, c.pixel);
        b.SetScreen(4, 5, c.pixel);
        for (IcdColorBuffer* cb : {b.dd->backBuffer, b.dd->frontBuffer}) {
            // Every channel starts at −1, so a channel readColor fails to write would show.
            float rgba[4] = {-1, -1, -1, -1};
            cb->readColor(b.dd, cb, 4, 5, rgba);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(rgba[i], c.expected[i]) << i;
        }
    }
}

// Window row 0 lives in the last memory row, since memory rows run top-down. Each pixel takes
// three bytes, blue first.
TEST(ColorPixels, A24BitPixelIsStoredLowestByteFirst) {
    Buffers b(colortest::kRGB24);
    b.FillBack(0xEEEEEEEE);
    b.Store(b.dd->backBuffer, 2, 0, 0x12, 0x34, 0x56, 0);
    const uint8_t* p = b.dd->backColorBuffer.head.base + ((b.Height() - 1) * b.dd->backColorBuffer.head.outerWidth + 2) * 3;
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x12);
    EXPECT_EQ(p[3], 0xEE); // the next pixel is untouched
}

// Channels are clamped to the range: −20 becomes 0, 300 and 1e30 become 255, and a NaN alpha
// becomes 0.
TEST(ColorStore, ChannelsOutsideTheirRangeAreClampedAndFragmentsOutsideTheClipBoxDropped) {
    Buffers b(colortest::kARGB32);
    b.FillBack(0x01010101);
    b.Store(b.dd->backBuffer, 0, 0, -20, 300, 1e30f, std::nanf(""));
    EXPECT_EQ(b.Back(0, 0), 0x0000FFFFu); // red 0, green 255, blue 255, alpha 0
    // Moving the left edge of the clip box to 2 drops the store at x = 1, so that pixel keeps the
    // fill. The store at x = 16 lies at the window's right edge, and only (1, 0) is checked
    // afterwards.
    b.dd->clipBox[0] = 2;
    b.Store(b.dd->backBuffer, 1, 0, 9, 9, 9, 9);
    b.Store(b.dd->backBuffer, 16, 0, 9, 9, 9, 9);
    EXPECT_EQ(b.Back(1, 0), 0x01010101u);
}

// A clip box of zero width clears nothing. A box of {2, 1, 5, 3} then clears x 2 to 4 and y 1 to
// 2, the right and top ends excluded. The 5-6-5 clear colour (31, 63, 31) packs to 0xFFFF.
TEST(ColorClear, AnEmptyClipBoxClearsNothingAndTheBoxBoundsTheClear) {
    for (bool back : {true, false}) {
        Buffers b(colortest::k565);
        b.FillBack(0x1234);
        b.FillScreen(0x1234);
        b.SetClearColor(31, 63, 31, 0);
        IcdColorBuffer* cb = back ? b.dd->backBuffer : b.dd->frontBuffer;
        b.dd->clipBox[2] = b.dd->clipBox[0]; // zero width
        cb->clear(b.dd, cb);
        EXPECT_EQ(back ? b.Back(0, 0) : b.Screen(0, 0), 0x1234u);
        const int32_t box[4] = {2, 1, 5, 3};
        memcpy(b.dd->clipBox, box, sizeof box);
        cb->clear(b.dd, cb);
        for (int32_t y = 0; y < b.Height(); ++y)
            for (int32_t x = 0; x < b.Width(); ++x) {
                const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
                ASSERT_EQ(back ? b.Back(x, y) : b.Screen(x, y), in ? 0xFFFFu : 0x1234u) << x << "," << y;
            }
    }
}

// The palette translation maps logical i to device 255 − i. The 3-3-2 logical pixel holds red in
// the low three bits, green in the next three and blue in the top two. The clear colour (2, 3, 1)
// packs to 2 | 24 | 64 = 0x5A.
TEST(ColorPalette, EightBitPixelsGoThroughTheTranslationVectors) {
    Buffers b(colortest::k332);
    for (int i = 0; i < 256; ++i) {
        b.dd->translateVector[i] = (uint8_t)(255 - i);
        b.dd->inverseTranslateVector[255 - i] = (uint8_t)i;
    }
    for (IcdColorBuffer* cb : {b.dd->backBuffer, b.dd->frontBuffer}) {
        const bool back = cb == b.dd->backBuffer;
        SCOPED_TRACE(back ? "back" : "front");
        auto pixel = [&](int32_t x, int32_t y) { return back ? b.Back(x, y) : b.Screen(x, y); };
        b.dd->rasterState.colorMask[0] = 1;
        b.Validate();
        // Fetch goes back through the inverse translation and returns the logical channels, with
        // alpha at 255 because the format has no alpha bits.
        b.Store(cb, 1, 1, 5, 2, 1, 0); // logical 5 | 2 << 3 | 1 << 6 = 0x55
        EXPECT_EQ(pixel(1, 1), 0xAAu);
        float rgba[4];
        cb->fetch(b.dd, cb, 1, 1, rgba);
        EXPECT_EQ(rgba[0], 5);
        EXPECT_EQ(rgba[1], 2);
        EXPECT_EQ(rgba[2], 1);
        EXPECT_EQ(rgba[3], 255);
        // Red masked: the old logical red (5) stays, green and blue are written.
        b.dd->rasterState.colorMask[0] = 0;
        b.Validate();
        b.Store(cb, 1, 1, 1, 7, 3, 0);
        EXPECT_EQ(pixel(1, 1), (uint32_t)(255 - (5 | 7 << 3 | 3 << 6)));
        b.dd->rasterState.colorMask[0] = 1;
        b.Validate();
        b.SetClearColor(2, 3, 1, 0);
        cb->clear(b.dd, cb);
        EXPECT_EQ(pixel(0, 0), (uint32_t)(255 - 0x5A));
        EXPECT_EQ(pixel(15, 7), (uint32_t)(255 - 0x5A));
    }
}

// ---- every channel packed by the rule ----------------------------------------------------------------

// A channel in buffer units to its field: rounded, trunc(c + 0.5), or dithered,
// (trunc(c × 16 + 0.5) + D) >> 4, then held in [0, max] (NaN counts as 0).
int64_t ChannelRule(float c, int32_t max, bool dither, int32_t d) {
    // NaN yields 0 before anything else, so it can never reach the truncation.
    if (std::isnan(c)) return 0;
    // c × 16 + 0.5 and c + 0.5 are computed in float before the double truncation, as a float
    // channel would be. The floor of a division by 16 matches the right shift for negative sums.
    const double t = dither ? std::floor((std::trunc((double)(c * 16.0f + 0.5f)) + d) / 16)
                            : std::trunc((double)(c + 0.5f));
    return t < 0 ? 0 : (t > max ? max : (int64_t)t);
}

// All channel field bits of a format. 5-6-5 gives 0xFFFF. A width of 0 gives an empty field, so
// RGB32 gives 0x00FFFFFF.
uint32_t ChannelBitsOf(const Format& f) {
    uint32_t bits = 0;
    const uint8_t width[4] = {f.red, f.green, f.blue, f.alpha};
    const uint8_t shift[4] = {f.redShift, f.greenShift, f.blueShift, f.alphaShift};
    for (int k = 0; k < 4; ++k) bits |= ((1u << width[k]) - 1u) << shift[k];
    return bits;
}

// Only channels that have bits are packed, so a format without alpha never shifts a field into
// place for it.
uint32_t PixelRule(const Format& f, const float* c, bool dither, int32_t d) {
    const uint8_t bits[4] = {f.red, f.green, f.blue, f.alpha};
    const uint8_t shift[4] = {f.redShift, f.greenShift, f.blueShift, f.alphaShift};
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k)
        if (bits[k]) pixel |= (uint32_t)ChannelRule(c[k], (1 << bits[k]) - 1, dither, d) << shift[k];
    return pixel;
}

// Smooth spans (the back buffer's direct members at 16 and 32 bits, the general span
// elsewhere) and single fragments, in every format and state the store serves: each
// channel sweeps from below zero past its maximum along the span, stepped pixel by pixel.
TEST(ColorStore, EveryChannelIsPackedByTheRuleInEveryFormatAndState) {
    // Blending with ONE/ZERO must store exactly as plain does. kAll joins dithering, XOR and the
    // green mask.
    enum Variant { kPlain, kDither, kLogic, kMask, kBlend, kAll };
    const char* names[] = {"plain", "dither", "logic", "mask", "blend", "dither+logic+mask"};
    // A span of 37 from x = 2 ends at x = 38, so pixels 0, 1 and 39 must keep their old values.
    constexpr int32_t kWidth = 40, kSpan = 37;
    const float nan = std::nanf("");
    for (const Format& f : {colortest::k565, colortest::kRGB32, colortest::kARGB32, colortest::kRGB24, colortest::k332})
        for (int v = kPlain; v <= kAll; ++v)
            for (bool fragments : {false, true}) {
                SCOPED_TRACE(testing::Message() << f.name << " " << names[v] << (fragments ? " fragments" : " span"));
                Buffers b(f, kWidth, 2);
                const bool dither = v == kDither || v == kAll, logic = v == kLogic || v == kAll,
                           masked = v == kMask || v == kAll;
                b.dd->enableFlags = (dither ? ENABLE_DITHER : 0u) | (logic ? ENABLE_COLOR_LOGIC_OP : 0u) |
                                    (v == kBlend ? ENABLE_BLEND : 0u);
                b.dd->rasterState.logicOp = GL_XOR;
                b.dd->rasterState.blendSrc = GL_ONE;
                b.dd->rasterState.blendDst = GL_ZERO;
                // The masked variants turn green off.
                b.dd->rasterState.colorMask[1] = !masked;
                b.Validate();
                IcdColorBuffer* cb = b.dd->backBuffer;
                // All pixel bits of the format. For 32 bits, 0 − 1 gives all ones, which avoids
                // shifting a 32-bit value by 32.
                const uint32_t all = (f.colorBits == 32 ? 0u : 1u << f.colorBits) - 1u;
                for (int32_t y = 0; y < 2; ++y)
                    for (int32_t x = 0; x < kWidth; ++x) b.SetBack(x, y, (0x9E3779B9u * (uint32_t)(x + 40 * y)) & all);

                // Row 0 sweeps every channel; row 1 holds a NaN in green and alpha.
                for (int32_t y = 0; y < 2; ++y) {
                    const int32_t maxima[4] = {cb->redMax, cb->greenMax, cb->blueMax, cb->alphaMax};
                    IcdSpan span{};
                    span.x = 2;
                    span.y = y;
                    IcdShade shade{};
                    shade.smoothShaded = 1;
                    for (int k = 0; k < 4; ++k) {
                        // Red, green and blue start 15, 18 and 21 percent below zero and climb 1.3
                        // to 1.6 times their range over the span. Alpha starts 10 percent above
                        // its maximum and falls 1.3 ranges. For 5-6-5 red the range is 32: the
                        // span starts at −4.8 and steps by about 1.124, so every channel crosses
                        // both ends of its field.
                        const float range = (float)maxima[k] + 1.0f;
                        const float start = (k == 3 ? 1.1f : -0.15f - 0.03f * (float)k) * range;
                        span.color[k] = y == 1 && (k == 1 || k == 3) ? nan : start;
                        shade.dcdx[k] = (k == 3 ? -1.3f : 1.3f + 0.1f * (float)k) * range / kSpan;
                    }
                    // The expected row is built by stepping c exactly as the span steps, one dcdx
                    // addition per pixel. Each pixel's expected value depends on the old value at
                    // the same x.
                    float c[4];
                    memcpy(c, span.color, sizeof c);
                    std::vector<uint32_t> want((size_t)kWidth);
                    for (int32_t x = 0; x < kWidth; ++x) want[x] = b.Back(x, y);
                    for (int32_t i = 0; i < kSpan; ++i) {
                        const int32_t x = span.x + i;
                        const uint32_t old = want[x];
                        uint32_t pixel = PixelRule(f, c, dither, DitherAt(x, y));
                        // XOR with the old pixel, kept to the channel bits. This follows the
                        // logic-operation results above, where bits outside the channels come out
                        // 0.
                        if (logic) pixel = (pixel ^ old) & ChannelBitsOf(f);
                        // The masks are the ones Validate derived, so this merges the new
                        // green-less bits with the kept old ones.
                        if (masked) pixel = (pixel & b.dd->colorWriteMask) | (old & b.dd->colorKeepMask);
                        want[x] = pixel & all;
                        // In fragment mode the same stepped colours are stored one at a time, at
                        // the same positions the span would cover.
                        if (fragments) b.Store(cb, x, y, c[0], c[1], c[2], c[3]);
                        for (int k = 0; k < 4; ++k) c[k] += shade.dcdx[k];
                    }
                    if (!fragments) cb->storeSpan(b.dd, cb, &span, &shade, kSpan);
                    // The whole row is compared, including the pixels outside the span.
                    for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(b.Back(x, y), want[x]) << x << "," << y;
                }
            }
}

// ---- the direct span stores of the back buffer ---------------------------------------------------------

// The general form: one store per live pixel through the record.
void ReferenceSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask,
                   bool smooth) {
    // The general span procs, chosen by stipple and shading. They store each live pixel through
    // the record one by one.
    if (mask)
        smooth ? __glStippleShadeRGBSpan(dd, cb, span, shade, n, mask) : __glStippleFlatRGBSpan(dd, cb, span, shade, n, mask);
    else
        smooth ? __glShadeRGBSpan(dd, cb, span, shade, n) : __glFlatRGBSpan(dd, cb, span, shade, n);
}

// The seed is fixed, so every failure repeats. The colours run past both ends of the channel range
// and the steps run both ways.
TEST(ColorSpans, DirectBackBufferSpansStoreWhatThePerPixelStoreWould) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> color(-10.0f, 270.0f), step(-3.0f, 3.0f);
    struct State {
        uint32_t enables;
        bool redOff;
    } states[] = {{0, false}, {ENABLE_DITHER, false}, {0, true}, {ENABLE_COLOR_LOGIC_OP, false},
                  {ENABLE_DITHER | ENABLE_COLOR_LOGIC_OP, true}};
    for (const Format& f : {colortest::k565, colortest::kARGB32, colortest::kRGB32})
        for (const State& s : states)
            for (int smooth = 0; smooth < 2; ++smooth)
                for (int stippled = 0; stippled < 2; ++stippled) {
                    SCOPED_TRACE(testing::Message() << f.name << " enables " << s.enables << " red off " << s.redOff
                                                    << " smooth " << smooth << " stippled " << stippled);
                    // Both buffer sets get the same state and the same old pixels. Only the back
                    // buffer's picked span proc differs between them.
                    Buffers direct(f, 70, 4), reference(f, 70, 4);
                    for (Buffers* b : {&direct, &reference}) {
                        b->dd->enableFlags = s.enables;
                        b->dd->rasterState.logicOp = GL_XOR;
                        b->dd->rasterState.colorMask[0] = !s.redOff;
                        // 0x1D01 and 0x1D00 are GL_SMOOTH and GL_FLAT.
                        b->dd->shadeModel = smooth ? 0x1D01 : 0x1D00;
                        b->Validate();
                    }
                    IcdColorBuffer* cb = direct.dd->backBuffer;
                    // The direct back buffer must have picked something other than the general
                    // span, or the comparison would prove nothing.
                    ASSERT_NE(cb->storeSpan, smooth ? __glShadeRGBSpan : __glFlatRGBSpan);
                    for (int32_t y = 0; y < 4; ++y)
                        for (int32_t x = 0; x < 70; ++x) {
                            const uint32_t old = rng();
                            direct.SetBack(x, y, old);
                            reference.SetBack(x, y, old);
                        }
                    // Six overlapping spans, each drawn over what the earlier ones left. x + n
                    // stays below 70, and the two mask words cover up to 64 pixels.
                    for (int trial = 0; trial < 6; ++trial) {
                        IcdSpan span{};
                        span.x = (int32_t)(rng() % 8);
                        span.y = (int32_t)(rng() % 4);
                        for (int i = 0; i < 4; ++i) span.color[i] = color(rng);
                        IcdShade shade{};
                        shade.smoothShaded = (uint8_t)smooth;
                        for (int i = 0; i < 4; ++i) shade.dcdx[i] = step(rng);
                        const int32_t n = 1 + (int32_t)(rng() % 62);
                        uint32_t mask[2] = {(uint32_t)rng(), (uint32_t)rng()};
                        if (stippled)
                            cb->storeStippledSpan(direct.dd, cb, &span, &shade, n, mask);
                        else
                            cb->storeSpan(direct.dd, cb, &span, &shade, n);
                        ReferenceSpan(reference.dd, reference.dd->backBuffer, &span, &shade, n, stippled ? mask : nullptr,
                                      smooth);
                    }
                    for (int32_t y = 0; y < 4; ++y)
                        for (int32_t x = 0; x < 70; ++x) ASSERT_EQ(direct.Back(x, y), reference.Back(x, y)) << x << "," << y;
                }
}

// The depth test and the smooth back-buffer store joined in one stage, against the two
// stages apart, both entered at the clip stage as the fillers enter: every depth function,
// plain and dithered, 16-bit depth under 5-6-5 and 24- and 32-bit depth under 32-bit
// pixels; spans cut by the clip box and spans past one mask word (which go back to the
// chain), over stored depths near the span's so that passes and fails mix; and state
// changed between spans without a new pick (the joined stage hands those to the chain).
TEST(ColorSpans, JoinedDepthAndColourStageWritesWhatTheStagesApartWrite) {
    // Each colour format is paired with the depth buffer set up for it.
    struct Case {
        Format format;
        void (*initDepth)(DDContext*, IcdDepthBuffer*, uint32_t*);
    } cases[] = {{colortest::k565, __glDDInitDepth16},
                 {colortest::kRGB32, __glDDInitDepth24},
                 {colortest::kARGB32, __glDDInitDepth32}};
    constexpr int32_t kWidth = 48, kHeight = 6;
    std::uniform_real_distribution<float> color(-10.0f, 270.0f), step(-3.0f, 3.0f);
    for (const Case& c : cases)
        for (uint32_t func = GL_NEVER; func <= GL_ALWAYS; ++func)
            for (bool dither : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.format.name << " function " << std::hex << func << " dither "
                                                << dither);
                // The seed depends on the function and the dither flag, so each combination gets
                // its own, repeatable, random data.
                std::mt19937 rng(func * 2 + dither);
                Buffers joined(c.format, kWidth, kHeight), apart(c.format, kWidth, kHeight);
                // The test owns the depth memory, one 32-bit word per pixel. It becomes the depth
                // buffer's base, and the 16-bit case reads the same words as half-words.
                std::vector<uint32_t> depthMemory[2];
                Buffers* both[2] = {&joined, &apart};
                for (int k = 0; k < 2; ++k) {
                    DDContext* dd = both[k]->dd;
                    c.initDepth(dd, &dd->depthBuffer, both[k]->GC()->depthDescription);
                    depthMemory[k].assign((size_t)kWidth * kHeight, 0);
                    IcdDepthBuffer& db = dd->depthBuffer;
                    db.base = reinterpret_cast<uint8_t*>(depthMemory[k].data());
                    db.width = db.outerWidth = kWidth;
                    db.height = kHeight;
                    dd->hasDepthBuffer = 1;
                    dd->enableFlags = ENABLE_DEPTH_TEST | (dither ? ENABLE_DITHER : 0u);
                    dd->depthState.depthFunc = func;
                    dd->depthState.depthWriteEnable = 1;
                    both[k]->Validate();
                    // The span stages are picked after Validate has installed the stores they
                    // call.
                    __glDDGenericPickSpanProcs(dd);
                }
                ASSERT_NE(joined.dd->spanStages[SPAN_ALPHA], joined.dd->depthBuffer.testSpan) << "joined stage picked";
                // The comparison set is forced back to the separate depth test at the stage where
                // the joined one sits.
                apart.dd->spanStages[SPAN_ALPHA] = apart.dd->depthBuffer.testSpan;
                const bool wide = c.initDepth != __glDDInitDepth16;
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x) {
                        const uint32_t old = rng();
                        joined.SetBack(x, y, old);
                        apart.SetBack(x, y, old);
                    }
                for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {
                    // Stored depths of 1000 to 1007, against span depths in the same range and a
                    // dzdx of −1, 0 or 1, make passes and fails mix along a span.
                    const uint32_t v = 1000u + rng() % 8u;
                    if (wide)
                        depthMemory[0][i] = v;
                    else
                        reinterpret_cast<uint16_t*>(depthMemory[0].data())[i] = (uint16_t)v;
                }
                depthMemory[1] = depthMemory[0];

                for (int trial = 0; trial < 60; ++trial) {
                    for (Buffers* b : both) {
                        // The function and the write flag change without a new pick. GL_NEVER +
                        // (func + 3) % 8 stays among the eight functions.
                        if (trial == 30) b->dd->depthState.depthFunc = GL_NEVER + (func + 3) % 8;
                        if (trial == 40) b->dd->depthState.depthWriteEnable = 0;
                        if (trial == 50) b->dd->depthState.depthWriteEnable = 1;
                    }
                    IcdSpan span{};
                    // x runs from −6 to kWidth + 1, so spans start left of the window or near its
                    // right edge and are cut by the clip box. n up to 40 goes past one mask word.
                    span.x = (int32_t)(rng() % (kWidth + 8)) - 6;
                    span.y = (int32_t)(rng() % kHeight);
                    span.z = 1000u + rng() % 8u;
                    for (int i = 0; i < 4; ++i) span.color[i] = color(rng);
                    IcdShade shade{};
                    shade.smoothShaded = shade.depthTested = 1;
                    shade.dzdx = (int32_t)(rng() % 3) - 1;
                    for (int i = 0; i < 4; ++i) shade.dcdx[i] = step(rng);
                    const int32_t n = 1 + (int32_t)(rng() % 40);
                    for (Buffers* b : both) {
                        // Each set gets a fresh copy, so whatever the clip stage does to the span
                        // cannot change the input of the other.
                        IcdSpan copy = span;
                        b->dd->spanStages[SPAN_CLIP](b->dd, b->dd->drawBuffer, &copy, &shade, n);
                    }
                }
                // The depths are compared first, and then every colour pixel.
                ASSERT_EQ(depthMemory[0], depthMemory[1]);
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(joined.Back(x, y), apart.Back(x, y)) << x << "," << y;
            }
}

TEST(ColorSpans, BlendingAndTheScreenTakeThePerPixelStore) {
    Buffers b(colortest::kARGB32);
    // Flat shading, so the one span colour applies to every pixel.
    b.dd->shadeModel = 0x1D00;
    b.Validate();
    // The screen front buffer keeps the general per-pixel spans.
    EXPECT_EQ(b.dd->frontBuffer->storeSpan, __glFlatRGBSpan);
    EXPECT_EQ(b.dd->frontBuffer->storeStippledSpan, __glStippleFlatRGBSpan);
    // Blending one half over the old pixel: the direct span must not bypass the blend.
    b.dd->enableFlags = ENABLE_BLEND;
    b.dd->rasterState.blendSrc = GL_SRC_ALPHA;
    b.dd->rasterState.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    b.Validate();
    b.FillBack(0x00000000);
    IcdSpan span{};
    span.color[0] = 200;
    span.color[3] = 127.5f;
    IcdShade shade{};
    b.dd->backBuffer->storeSpan(b.dd, b.dd->backBuffer, &span, &shade, 3);
    // SRC_ALPHA/ONE_MINUS_SRC_ALPHA with alpha 127.5 over black gives red 200 × 0.5 = 100. An
    // unblended direct store would have given 200.
    EXPECT_EQ(b.Back(0, 0) >> 16 & 0xFF, 100u);
}

} // namespace
