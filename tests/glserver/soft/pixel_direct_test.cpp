// The row-by-row members of DrawPixels and ReadPixels against the general members: over a
// table of states, the picker installs them exactly where the state allows, and where it
// does they leave the buffer (or the image) byte for byte as the general members do, in
// every buffer format and image format they take.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
    void ExpectDrawnAlike(int32_t w, int32_t h, uint32_t format, const char* what, bool everyLaneSet = false) {
        std::vector<uint8_t> image((size_t)w * h * 4);
        for (size_t i = 0; i < image.size(); ++i) image[i] = (uint8_t)(i * 2654435761u >> 13);
        auto draw = [&] {
            PaintBack();
            __glsrv_DrawPixels(w, h, format, GL_UNSIGNED_BYTE, image.data());
            return BackBytes();
        };
        const DDGenericProc slot = dd_->drawPixelsProc;
        dd_->drawPixelsProc = reinterpret_cast<DDGenericProc>(&__glDDDoDrawPixels);
        const std::vector<uint8_t> general = draw();
        dd_->drawPixelsProc = slot;
        ExpectInLaneSets(everyLaneSet, general, draw, what, format);
    }

    // The image a read through the general member gives, and a read through the slot as
    // picked (in each lane set, with `everyLaneSet`).
    void ExpectReadAlike(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t format, const char* what,
                         bool everyLaneSet = false) {
        PaintBack();
        auto read = [&] {
            std::vector<uint8_t> image((size_t)w * h * 4, 0xCC);
            __glsrv_ReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, image.data());
            return image;
        };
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
        for (uint32_t format : kImageFormats) ExpectDrawnAlike(37, 29, format, c.name);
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
