// The row-by-row members of DrawPixels and ReadPixels against the general members: over a
// table of states, the picker installs them exactly where the state allows, and where it
// does they leave the buffer (or the image) byte for byte as the general members do, in
// every buffer format and image format they take.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "color_fixture.h"
#include "ddcontext.h"
#include "entries.h"
#include "icd/gl_enums.h"
#include "soft/lanes.h"
#include "soft/pixel.h"

namespace {

using colortest::Buffers;
using colortest::Format;

// Large enough that the dithered tables pay: 80 × 60 pixels.
constexpr int32_t kWidth = 80, kHeight = 60;

constexpr Format k555 = {16, 5, 5, 5, 0, 10, 5, 0, 0, "555"};

struct StateCase {
    const char* name;
    std::function<void(DDContext*)> set;
    bool direct;
};

void SetRaster(DDContext* dd, float x, float y) {
    SetRasterPosFloat(dd, RASTER_X, x);
    SetRasterPosFloat(dd, RASTER_Y, y);
    SetRasterPosFloat(dd, RASTER_Z, 0.0f);
}

class PixelDirectTest : public ::testing::TestWithParam<Format> {
protected:
    explicit PixelDirectTest(int32_t width = kWidth, int32_t height = kHeight)
        : b_(GetParam(), width, height), width_(width), height_(height) {}

    void SetUp() override {
        Use(b_);
        Start();
    }
    void TearDown() override { __glDDFreePixelState(dd_); }

    // The context of `b` current, and the one the helpers below draw and read with.
    void Use(Buffers& b) {
        on_ = &b;
        dd_ = b.dd;
        __gl = b.GC();
    }
    // The context's pixel state set up, and the state the cases start from.
    void Start() {
        __glDDInitPixelState(dd_);
        dd_->validateProc = [](DDContext* dd) { dd->dirtyFlags = 0; };
        Reset();
    }

    // The state the cases start from: nothing enabled, default pixel state, the back buffer.
    void Reset() {
        __glDDFreePixelState(dd_);
        __glDDInitPixelState(dd_);
        // The pixel state's start puts the scales back; the biases start at 0 with the context.
        for (float& bias : dd_->pixelTransfer.bias) bias = 0.0f;
        dd_->enableFlags = 0;
        dd_->texturing = 0;
        memset(dd_->rasterState.colorMask, 1, sizeof dd_->rasterState.colorMask);
        dd_->rasterState.drawBufferMode = GL_BACK;
        dd_->drawBuffer = dd_->readBuffer = dd_->backBuffer;
        dd_->readBufferMode[0] = dd_->readBufferMode[1] = GL_BACK;
        SetRaster(dd_, 0.0f, 0.0f);
        __glDDComputeClipBox(dd_);
    }

    // The state's enables and records picked again, then the pixel slots.
    void Validate() {
        on_->Validate();
        __glDDPickPixelProcs(dd_);
    }
    bool DrawDirect() const { return dd_->drawPixelsProc == reinterpret_cast<DDGenericProc>(&__glDDDirectDrawPixels); }
    bool ReadDirect() const { return dd_->readPixelsProc == reinterpret_cast<DDGenericProc>(&__glDDDirectReadPixels); }

    // The back buffer's bytes after a draw through the general member, and after the same
    // draw through the slot as picked (in each lane set the processor has, with
    // `everyLaneSet`), each onto the same background.
    // The image starts `misaligned` bytes into its memory. The entry's validation runs first,
    // so that the slot compared is the one it would call.
    void ExpectDrawnAlike(int32_t w, int32_t h, uint32_t format, const char* what, bool everyLaneSet = false,
                          size_t misaligned = 0) {
        std::vector<uint8_t> memory((size_t)w * h * 4 + misaligned);
        uint8_t* image = memory.data() + misaligned;
        for (size_t i = 0; i < (size_t)w * h * 4; ++i) image[i] = (uint8_t)(i * 2654435761u >> 13);
        auto draw = [&] {
            PaintBack();
            __glsrv_DrawPixels(w, h, format, GL_UNSIGNED_BYTE, image);
            return BackBytes();
        };
        if (dd_->dirtyFlags) dd_->validateProc(dd_);
        const DDGenericProc slot = dd_->drawPixelsProc;
        dd_->drawPixelsProc = reinterpret_cast<DDGenericProc>(&__glDDDoDrawPixels);
        const std::vector<uint8_t> general = draw();
        dd_->drawPixelsProc = slot;
        ExpectInLaneSets(everyLaneSet, general, draw, what, format);
    }

    // The image a read through the general member gives, and a read through the slot as
    // picked (in each lane set, with `everyLaneSet`), into memory `misaligned` bytes in.
    void ExpectReadAlike(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t format, const char* what,
                         bool everyLaneSet = false, size_t misaligned = 0) {
        PaintBack();
        auto read = [&] {
            std::vector<uint8_t> memory((size_t)w * h * 4 + misaligned, 0xCC);
            __glsrv_ReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, memory.data() + misaligned);
            return std::vector<uint8_t>(memory.begin() + (ptrdiff_t)misaligned, memory.end());
        };
        if (dd_->dirtyFlags) dd_->validateProc(dd_);
        const DDGenericProc slot = dd_->readPixelsProc;
        dd_->readPixelsProc = reinterpret_cast<DDGenericProc>(&__glDDDoReadPixels);
        const std::vector<uint8_t> general = read();
        dd_->readPixelsProc = slot;
        ExpectInLaneSets(everyLaneSet, general, read, what, format);
    }

    // `picked()` equal to `general`: with the lane set in force, or in each one the
    // processor has (the widest put back after).
    template <typename Picked>
    static void ExpectInLaneSets(bool every, const std::vector<uint8_t>& general, Picked picked, const char* what,
                                 uint32_t format) {
        if (!every) {
            EXPECT_EQ(picked(), general) << what << " format 0x" << std::hex << format;
            return;
        }
        for (SoftLanes lanes : {SoftLanes::kNone, SoftLanes::kFour, SoftLanes::kEight}) {
            SetSoftLanes(lanes);
            if (SoftLanesInForce() != lanes) continue; // the processor lacks them
            EXPECT_EQ(picked(), general) << what << " format 0x" << std::hex << format << ", lane set "
                                         << (int)lanes;
        }
        SetSoftLanes(SoftLanes::kEight);
    }

    void PaintBack() {
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                on_->SetBack(x, y, (uint32_t)x * 0x01030507u + (uint32_t)y * 0x0B0D1113u);
    }

    std::vector<uint8_t> BackBytes() const {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) {
                const uint32_t v = on_->Back(x, y);
                bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v),
                             reinterpret_cast<const uint8_t*>(&v) + on_->Bytes());
            }
        return bytes;
    }

    Buffers b_;
    const int32_t width_, height_;
    Buffers* on_ = nullptr;
    DDContext* dd_ = nullptr;
};

constexpr uint32_t kImageFormats[] = {GL_RGBA, GL_BGRA_EXT, GL_RGB};

const StateCase kDrawStates[] = {
    {"identity", [](DDContext*) {}, true},
    {"dithered", [](DDContext* dd) { dd->enableFlags |= ENABLE_DITHER; }, true},
    {"scale and bias",
     [](DDContext* dd) {
         dd->pixelTransfer.scale[0] = 0.7f;
         dd->pixelTransfer.bias[2] = 0.2f;
         dd->pixelTransfer.scale[3] = 0.5f;
     },
     true},
    {"raster between pixels, scissored",
     [](DDContext* dd) {
         SetRaster(dd, 5.5f, 3.25f);
         dd->enableFlags |= ENABLE_SCISSOR_TEST | ENABLE_DITHER;
         const int32_t box[4] = {9, 4, 50, 30};
         memcpy(dd->scissorBox, box, sizeof box);
         __glDDComputeClipBox(dd);
     },
     true},
    {"raster past the window's corner", [](DDContext* dd) { SetRaster(dd, -20.0f, -9.0f); }, true},
    // Dithering that changes one channel alone: the other channels' tables are the same at
    // every position.
    {"dithered, alpha alone scaled",
     [](DDContext* dd) {
         dd->enableFlags |= ENABLE_DITHER;
         dd->pixelTransfer.scale[3] = 0.6f;
     },
     true},
    {"zoom 2", [](DDContext* dd) { dd->pixelTransfer.zoomX = 2.0f; }, false},
    {"mirrored", [](DDContext* dd) { dd->pixelTransfer.zoomY = -1.0f; }, false},
    {"blend", [](DDContext* dd) { dd->enableFlags |= ENABLE_BLEND; }, false},
    {"logic op", [](DDContext* dd) { dd->enableFlags |= ENABLE_COLOR_LOGIC_OP; }, false},
    {"colour mask", [](DDContext* dd) { dd->rasterState.colorMask[1] = 0; }, false},
    {"alpha test", [](DDContext* dd) { dd->enableFlags |= ENABLE_ALPHA_TEST; }, false},
    {"stencil test", [](DDContext* dd) { dd->enableFlags |= ENABLE_STENCIL_TEST; }, false},
    {"fog", [](DDContext* dd) { dd->enableFlags |= ENABLE_FOG; }, false},
    {"texturing", [](DDContext* dd) { dd->texturing = 1; }, false},
    {"front buffer",
     [](DDContext* dd) {
         dd->rasterState.drawBufferMode = GL_FRONT;
         dd->drawBuffer = dd->frontBuffer;
     },
     false},
};

TEST_P(PixelDirectTest, DrawsRowByRowExactlyWhereTheStateAllowsAndAsTheGeneralPathDoes) {
    for (const StateCase& c : kDrawStates) {
        SCOPED_TRACE(c.name);
        Reset();
        c.set(dd_);
        Validate();
        EXPECT_EQ(DrawDirect(), c.direct);
        if (!c.direct) continue;
        // 77 × 59 pixels: enough that the dithered states take the tables too.
        for (uint32_t format : kImageFormats) ExpectDrawnAlike(77, 59, format, c.name);
    }
}

// What each call still hands to the general member: a format or type of another kind, a
// rectangle too small for the tables, a raster position so far out that its cells are
// not single pixels.
TEST_P(PixelDirectTest, DrawHandsTheCasesItDoesNotTakeToTheGeneralPath) {
    Validate();
    ASSERT_TRUE(DrawDirect());
    ExpectDrawnAlike(37, 29, GL_LUMINANCE, "luminance");
    ExpectDrawnAlike(37, 29, GL_BGR_EXT, "BGR");
    ExpectDrawnAlike(3, 2, GL_RGBA, "small");
    SetRaster(dd_, 16777210.5f, 2.0f);
    ExpectDrawnAlike(37, 29, GL_RGBA, "far raster position");
}

// A colour map replaced between two draws (or reads) of one state changes what the later one
// makes of every element: what the thread keeps must follow it. Validation here picks the
// pixel procedures alone, as the entries' validation would.
TEST_P(PixelDirectTest, DrawsAndReadsThroughTheColourMapsInForceAfterOneIsReplaced) {
    dd_->validateProc = [](DDContext* dd) {
        __glDDPickPixelProcs(dd);
        dd->dirtyFlags = 0;
    };
    Validate();
    __glsrv_PixelTransferi(GL_MAP_COLOR, 1);
    const float rising[2] = {0.0f, 1.0f}, falling[2] = {1.0f, 0.0f};
    for (const float* map : {rising, falling, rising}) {
        const char* what = map == rising ? "rising map" : "falling map";
        __glsrv_PixelMapfv(GL_PIXEL_MAP_G_TO_G, 2, map);
        ASSERT_TRUE(DrawDirect() && ReadDirect());
        ExpectDrawnAlike(37, 29, GL_RGBA, what);
        __glsrv_PixelMapfv(GL_PIXEL_MAP_B_TO_B, 2, map);
        ExpectReadAlike(0, 0, kWidth, kHeight, GL_RGBA, what);
    }
}

// A random pixel state: scales and biases of every colour component (some past 0..1), colour
// maps of any size whose entries pass 0..1 too, dithering, a raster position anywhere within
// `reach` pixels of the window's corner (whole, half or any fraction), a scissor box.
void RandomState(DDContext* dd, std::mt19937& rng, float reach) {
    auto unit = [&rng] { return (float)(rng() % 4097) / 4096.0f; };
    PixelTransferState& t = dd->pixelTransfer;
    for (int32_t i = 0; i < 4; ++i) {
        if (rng() % 2) t.scale[i] = unit() * 2.5f - 0.5f;
        if (rng() % 2) t.bias[i] = unit() - 0.5f;
    }
    if (rng() % 3 == 0) {
        t.mapColor = 1;
        for (uint32_t map = GL_PIXEL_MAP_R_TO_R; map <= GL_PIXEL_MAP_A_TO_A; ++map) {
            std::vector<float> values(1 + rng() % 300);
            for (float& v : values) v = unit() * 1.4f - 0.2f;
            __glsrv_PixelMapfv(map, (int32_t)values.size(), values.data());
        }
    }
    if (rng() % 2) dd->enableFlags |= ENABLE_DITHER;
    auto place = [&] {
        const float whole = (float)(int32_t)(rng() % (uint32_t)(2 * reach + 1)) - reach;
        const float fractions[] = {0.0f, 0.5f, 0.25f, unit()};
        return whole + fractions[rng() % 4];
    };
    const float x = place(), y = place();
    SetRaster(dd, x, y);
    if (rng() % 3 == 0) {
        dd->enableFlags |= ENABLE_SCISSOR_TEST;
        const int32_t box[4] = {(int32_t)(rng() % 40) - 5, (int32_t)(rng() % 30) - 5, (int32_t)(rng() % 90),
                                (int32_t)(rng() % 70)};
        memcpy(dd->scissorBox, box, sizeof box);
    }
    __glDDComputeClipBox(dd);
}

// Random states, sizes (odd widths, rectangles too small for the tables, rectangles past every
// edge), image formats and image addresses off a word's boundary: the picked slot draws and
// reads as the general member does in each.
TEST_P(PixelDirectTest, DrawsAndReadsAsTheGeneralPathDoesInRandomStates) {
    std::mt19937 rng(20261216);
    for (int32_t round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Reset();
        RandomState(dd_, rng, 40.0f);
        Validate();
        ASSERT_TRUE(DrawDirect() && ReadDirect());
        const uint32_t format = kImageFormats[rng() % 3];
        // Most of them large enough for the tables of a dithered draw.
        const int32_t w = 1 + (int32_t)(rng() % 110), h = 30 + (int32_t)(rng() % 60);
        ExpectDrawnAlike(w, h, format, "draw", false, rng() % 4);
        const int32_t x = (int32_t)(rng() % 100) - 10, y = (int32_t)(rng() % 80) - 10;
        ExpectReadAlike(x, y, 1 + (int32_t)(rng() % 90), 1 + (int32_t)(rng() % 70), format, "read", false, rng() % 4);
    }
}

const StateCase kReadStates[] = {
    {"identity", [](DDContext*) {}, true},
    {"scale and bias",
     [](DDContext* dd) {
         dd->pixelTransfer.scale[1] = 1.7f;
         dd->pixelTransfer.bias[0] = -0.1f;
     },
     true},
    {"front buffer",
     [](DDContext* dd) {
         dd->readBufferMode[0] = dd->readBufferMode[1] = GL_FRONT;
         dd->readBuffer = dd->frontBuffer;
     },
     false},
};

TEST_P(PixelDirectTest, ReadsRowByRowExactlyWhereTheStateAllowsAndAsTheGeneralPathDoes) {
    for (const StateCase& c : kReadStates) {
        SCOPED_TRACE(c.name);
        Reset();
        c.set(dd_);
        Validate();
        EXPECT_EQ(ReadDirect(), c.direct);
        if (!c.direct) continue;
        for (uint32_t format : kImageFormats) {
            ExpectReadAlike(0, 0, kWidth, kHeight, format, "whole window");
            ExpectReadAlike(11, 7, 41, 23, format, "inside");
            ExpectReadAlike(60, 50, 30, 20, format, "partly outside");
        }
    }
}

// Reads of 65,536 pixels and more from a 16-bit buffer go through rules that each channel's
// table follows, a group of pixels at a time in each lane set the processor has (or with
// none, through one word for every 5-6-5 pixel value), and undithered draws into it
// through such rules (or one word for every pair of element values); rows of 263 pixels
// end in pixels short of a group, taken one at a time. The thread keeps what it made while
// the state stays: a state that changes the channels' bytes between calls (and back) must
// read and draw as the general path does each time, in every lane set.
class PixelDirectLargeTest : public PixelDirectTest {
protected:
    PixelDirectLargeTest() : PixelDirectTest(263, 250) {}
};

// One format at a time, so that consecutive calls differ in their state alone.
TEST_P(PixelDirectLargeTest, ReadsAsTheGeneralPathDoesWhenTheStateChangesBetweenReads) {
    for (uint32_t format : {GL_RGBA, GL_BGRA_EXT})
        for (const StateCase* c : {&kReadStates[0], &kReadStates[1], &kReadStates[0]}) {
            SCOPED_TRACE(c->name);
            Reset();
            c->set(dd_);
            Validate();
            ASSERT_TRUE(ReadDirect());
            ExpectReadAlike(0, 0, width_, height_, format, "whole", true);
        }
}

TEST_P(PixelDirectLargeTest, DrawsAsTheGeneralPathDoesWhenTheStateChangesBetweenDraws) {
    // Groups of three bytes take no lanes.
    for (const uint32_t format : {GL_RGBA, GL_RGB})
        for (const StateCase* c : {&kDrawStates[0], &kDrawStates[2], &kDrawStates[0]}) {
            SCOPED_TRACE(c->name);
            Reset();
            c->set(dd_);
            Validate();
            ASSERT_TRUE(DrawDirect());
            ExpectDrawnAlike(width_, height_, format, c->name, format == GL_RGBA);
        }
}

// Large rectangles in random states: images past the window on every side, scissored to rows of
// 230 pixels and more that start and end anywhere in a lane group (groups of three or four
// bytes, through the kept tables or the rules); the whole window read; in every lane set.
TEST_P(PixelDirectLargeTest, DrawsAndReadsAsTheGeneralPathDoesInRandomStates) {
    std::mt19937 rng(1216);
    for (int32_t round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Reset();
        RandomState(dd_, rng, 0.0f);
        const float left = (float)(rng() % 30), down = (float)(rng() % 41) - 40.0f;
        SetRaster(dd_, RasterPosFloat(dd_, RASTER_X) - left, RasterPosFloat(dd_, RASTER_Y) + down);
        dd_->enableFlags |= ENABLE_SCISSOR_TEST;
        const int32_t box[4] = {(int32_t)(rng() % 30), (int32_t)(rng() % 20), 230 + (int32_t)(rng() % 34), height_};
        memcpy(dd_->scissorBox, box, sizeof box);
        __glDDComputeClipBox(dd_);
        Validate();
        ASSERT_TRUE(DrawDirect() && ReadDirect());
        const uint32_t format = kImageFormats[rng() % 3];
        // 290 rows: rows of 230 pixels still make a large rectangle.
        ExpectDrawnAlike(width_ + 30, 290, format, "draw", true, rng() % 4);
        ExpectReadAlike(0, 0, width_, height_, format, "read", true, rng() % 4);
    }
}

// What the thread keeps is the last context's: a second context, of the other 16-bit layout,
// drawing and reading in turns with the first and no state changing between, must draw and
// read as the general path does each time.
TEST_P(PixelDirectLargeTest, DrawsAndReadsAsTheGeneralPathDoesForTwoContextsInTurns) {
    Buffers other(GetParam().green == 6 ? k555 : colortest::k565, width_, height_);
    Use(other);
    Start();
    Validate();
    Use(b_);
    Validate();
    for (int32_t turn = 0; turn < 2; ++turn)
        for (Buffers* b : {&b_, &other}) {
            Use(*b);
            SCOPED_TRACE(b == &b_ ? "first context" : "second context");
            ExpectDrawnAlike(width_, height_, GL_RGBA, "draw");
            ExpectReadAlike(0, 0, width_, height_, GL_RGBA, "read");
        }
    Use(other);
    __glDDFreePixelState(dd_);
    Use(b_);
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelDirectLargeTest, ::testing::Values(colortest::k565, k555),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Formats, PixelDirectTest,
                         ::testing::Values(colortest::k565, colortest::kRGB32, colortest::kARGB32),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

} // namespace
