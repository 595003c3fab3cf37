// Pixel operations on a context with real colour and stencil records: the pixel-store and
// transfer state, the pixel maps, images packed and unpacked by the store modes, one
// element read and written, and DrawPixels, ReadPixels, CopyPixels and Bitmap through the
// server's entries.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "color_fixture.h"
#include "entries.h"
#include "plat/machine.h"
#include "soft/bitmap.h"
#include "soft/pick.h"
#include "soft/pixel.h"

namespace {

using colortest::Buffers;

// The fragments a probe in the fragment store received.
std::vector<IcdFragment>& Fragments() {
    static std::vector<IcdFragment> fragments;
    return fragments;
}
// Matches the fragmentStore signature and keeps a copy of each fragment, so a test can look at
// what a draw produced without reading the buffers.
void CaptureFragment(DDContext*, IcdColorBuffer*, IcdFragment* frag) { Fragments().push_back(*frag); }

// Fixture over a Buffers object with real colour and stencil records, whose context becomes the
// server's current context for each test.
class PixelTest : public ::testing::Test {
protected:
    // The Buffers object is built before SetUp runs, so dd_ and the GC can be taken from it there.
    PixelTest() : b_(colortest::kARGB32, 24, 16) {}

    // The order matters: the pixel state is set up on the buffers' context before the fields it
    // owns are overridden, and the fragment list is cleared last.
    void SetUp() override {
        dd_ = b_.dd;
        __gl = b_.GC();
        __glDDInitPixelState(dd_);
        // Pixel state needs no procedure picked anew.
        dd_->validateProc = [](DDContext* dd) { dd->dirtyFlags = 0; };
        // Depth values scale by this maximum; a depth of 0.5 becomes 0.5 * 0xFFFE = 0x7FFF in the
        // depth-pixel test below.
        dd_->depthBuffer.maxValue = 0xFFFE;
        SetRaster(0.0f, 0.0f);
        // The list is a function-local static that lives across tests, so each test starts it
        // empty.
        Fragments().clear();
    }
    // Pairs with the init in SetUp and releases what it set up, including any map tables a test
    // allocated.
    void TearDown() override { __glDDFreePixelState(dd_); }

    // Sets the raster position one coordinate at a time; z defaults to 0 for tests that only move
    // in x and y.
    void SetRaster(float x, float y, float z = 0.0f) {
        SetRasterPosFloat(dd_, RASTER_X, x);
        SetRasterPosFloat(dd_, RASTER_Y, y);
        SetRasterPosFloat(dd_, RASTER_Z, z);
    }
    // Sends every fragment to CaptureFragment instead of the buffers; tests that check buffer
    // contents leave this unset.
    void Capture() { dd_->fragmentStore = CaptureFragment; }
    // Reads and clears the error code, so each check sees only what the calls since the last check
    // reported.
    uint32_t TakeError() {
        const uint32_t e = dd_->errorCode;
        dd_->errorCode = 0;
        return e;
    }
    // The back buffer's ARGB word at window pixel (x, y).
    uint32_t Pixel(int32_t x, int32_t y) const { return b_.Back(x, y); }

    Buffers b_;
    DDContext* dd_ = nullptr;
};

// ---- state ------------------------------------------------------------------------------------------

TEST_F(PixelTest, StoreModesRoundHalvesAwayFromZeroAndKeepAnUnknownAlignment) {
    // 2.5 becomes 3 and -2.5 becomes -3: halves round away from zero in both directions.
    __glsrv_PixelStoref(GL_UNPACK_ROW_LENGTH, 2.5f);
    EXPECT_EQ(dd_->pixelUnpack.rowLength, 3);
    __glsrv_PixelStoref(GL_PACK_SKIP_ROWS, -2.5f);
    EXPECT_EQ(dd_->pixelPack.skipRows, -3);
    // Any nonzero value is stored as 1.
    __glsrv_PixelStorei(GL_UNPACK_LSB_FIRST, 7);
    EXPECT_EQ(dd_->pixelUnpack.lsbFirst, 1);
    __glsrv_PixelStoref(GL_UNPACK_LSB_FIRST, -0.0f);
    EXPECT_EQ(dd_->pixelUnpack.lsbFirst, 0) << "either zero is false";
    // An alignment of 3 is not taken, and the 8 set just before stays.
    __glsrv_PixelStorei(GL_PACK_ALIGNMENT, 8);
    __glsrv_PixelStorei(GL_PACK_ALIGNMENT, 3);
    EXPECT_EQ(dd_->pixelPack.alignment, 8);
    // Cleared first so the flag seen afterwards can only come from the call with the unknown
    // parameter.
    dd_->dirtyFlags = 0;
    __glsrv_PixelStorei(0x1234, 1);
    EXPECT_EQ(dd_->dirtyFlags, DIRTY_PIXEL) << "an unknown parameter still marks the pixel state";

    __glsrv_PixelTransferf(GL_INDEX_SHIFT, -2.5f);
    EXPECT_EQ(dd_->pixelTransfer.indexShift, -3);
    // Slot 4 of the bias and scale arrays holds depth; the depth test below uses the same slot.
    __glsrv_PixelTransferi(GL_DEPTH_BIAS, 2);
    EXPECT_EQ(dd_->pixelTransfer.bias[4], 2.0f);
    __glsrv_PixelTransferf(GL_ZOOM_X, 4.0f);
    EXPECT_EQ(dd_->pixelTransfer.zoomX, 1.0f) << "zoom is PixelZoom's";
}

TEST_F(PixelTest, MapEntriesConvertBySourceAndMapKind) {
    const float f[2] = {2.5f, -2.5f};
    __glsrv_PixelMapfv(GL_PIXEL_MAP_I_TO_I, 2, f);
    // Index 0 of pixelMaps is I_TO_I and holds integers; with 0.5 added before truncation, 2.5
    // gives 3.0 and -2.5 gives -2.0.
    const auto* ii = static_cast<const int32_t*>(dd_->pixelMaps[0].table);
    EXPECT_EQ(ii[0], 3);
    EXPECT_EQ(ii[1], -2) << "0.5 added, then truncation toward zero";
    // A full-range unsigned short becomes 1.0 in the R_TO_R map, which is index 6 and holds
    // floats.
    const uint16_t us[1] = {65535};
    __glsrv_PixelMapusv(GL_PIXEL_MAP_R_TO_R, 1, us);
    EXPECT_EQ(static_cast<const float*>(dd_->pixelMaps[6].table)[0], 1.0f);
    const uint32_t ui[2] = {0xFFFFF708u, 0xFFFFFFFFu};
    __glsrv_PixelMapuiv(GL_PIXEL_MAP_I_TO_A, 2, ui);
    const auto* ia = static_cast<const float*>(dd_->pixelMaps[5].table);
    EXPECT_EQ(ia[0], 1.0f);
    EXPECT_GT(ia[1], 1.0f);

    // One past the last map name is refused as an enum, not as a value.
    __glsrv_PixelMapfv(GL_PIXEL_MAP_A_TO_A + 1, 1, f);
    EXPECT_EQ(TakeError(), GL_INVALID_ENUM);
    // Refused before anything is read: sizes beyond the largest table would read the
    // client's array that far, and the index maps take only powers of two.
    struct Refused {
        uint32_t map;
        int32_t size;
        const float* values;
    };
    // Each case is refused: a zero, negative or huge size, 65537 for a component map, sizes 3 and
    // 6 for index maps, or a null array.
    for (const Refused& r : {Refused{GL_PIXEL_MAP_I_TO_I, 0, f}, Refused{GL_PIXEL_MAP_I_TO_I, -4, f},
                             Refused{GL_PIXEL_MAP_I_TO_I, 0x7FFFFFFF, f}, Refused{GL_PIXEL_MAP_R_TO_R, 65537, f},
                             Refused{GL_PIXEL_MAP_I_TO_I, 3, f}, Refused{GL_PIXEL_MAP_I_TO_R, 6, f},
                             Refused{GL_PIXEL_MAP_I_TO_I, 2, nullptr}}) {
        __glsrv_PixelMapfv(r.map, r.size, r.values);
        EXPECT_EQ(TakeError(), GL_INVALID_VALUE) << std::hex << r.map << " " << std::dec << r.size;
        // After every refused call the sizes are the ones left by the earlier calls or by setup,
        // so a refused call changes no map.
        EXPECT_EQ(dd_->pixelMaps[0].size, 2) << "the map stays";
        EXPECT_EQ(dd_->pixelMaps[2].size, 1) << "the map stays";
        EXPECT_EQ(dd_->pixelMaps[6].size, 1) << "the map stays";
    }
    // A component map takes any size up to the largest table.
    const float three[3] = {0.25f, 0.5f, 1.0f};
    // Three entries, which is not a power of two, are accepted because R_TO_R is a component map.
    __glsrv_PixelMapfv(GL_PIXEL_MAP_R_TO_R, 3, three);
    EXPECT_EQ(TakeError(), 0u);
    EXPECT_EQ(dd_->pixelMaps[6].size, 3);
}

// Lookups by the transfer stage: indexes round by bit 15 of their fraction and wrap,
// components scale to the map's last entry, and a map without a table changes nothing.
TEST_F(PixelTest, TransferLooksUpTheMaps) {
    uint32_t entries[8];
    for (uint32_t i = 0; i < 8; ++i) entries[i] = 100 + i;
    // Eight entries, 100 to 107, so an index picks entry index & 7.
    __glsrv_PixelMapuiv(GL_PIXEL_MAP_I_TO_I, 8, entries);
    // MAP_COLOR enables the lookups, and colour-index mode makes a GL_COLOR_INDEX pixel take the
    // index path.
    __glsrv_PixelTransferi(GL_MAP_COLOR, 1);
    dd_->colorIndexMode = 1;
    struct Case {
        int32_t index, fraction, expected;
    } cases[] = {{5, 0x8000, 106}, {-5, 0x8000, 102}, {5, 0x7FFF, 105}, {13, 0, 105}};
    for (const Case& c : cases) {
        IcdPixel p{GL_COLOR_INDEX, 0, 0, 0, 0, 0, c.index, c.fraction};
        __glDDModifyPixel(dd_, &p);
        EXPECT_EQ(p.index, c.expected) << c.index << " " << c.fraction;
    }
    // Switched back so the RGBA pixels below go through the component maps.
    dd_->colorIndexMode = 0;

    float ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = (float)i / 1000.0f;
    // Entry i holds i/1000, so red 1.0 scales to the last entry, 255, and gives 0.255, while red
    // -0.2 ends at entry 0, which is 0.
    __glsrv_PixelMapfv(GL_PIXEL_MAP_R_TO_R, 256, ramp);
    IcdPixel full{GL_RGBA, 1.0f, 0, 0, 0, 0, 0, 0};
    __glDDModifyPixel(dd_, &full);
    EXPECT_FLOAT_EQ(full.red, 0.255f);
    IcdPixel below{GL_RGBA, -0.2f, 0, 0, 0, 0, 0, 0};
    __glDDModifyPixel(dd_, &below);
    EXPECT_EQ(below.red, 0.0f);

    // No table: the allocation failed.
    PlatFailAllocations(0, 1);
    __glsrv_PixelMapfv(GL_PIXEL_MAP_R_TO_R, 4, ramp);
    PlatFailAllocations(-1, 0);
    ASSERT_EQ(dd_->pixelMaps[6].table, nullptr);
    IcdPixel kept{GL_RGBA, 0.75f, 0, 0, 0, 0, 0, 0};
    __glDDModifyPixel(dd_, &kept);
    // With no table, the red value passes through unchanged.
    EXPECT_EQ(kept.red, 0.75f);
}

// Index and fraction form a fixed-point value with 16 fraction bits; the shift moves the whole
// value, and the offset is then added to the integer part.
TEST_F(PixelTest, IndexShiftAndOffsetActOnTheFixedPointIndex) {
    struct Case {
        int32_t shift, offset, index, fraction, expectedIndex, expectedFraction;
    } cases[] = {
        {3, 0, 1, 0x4000, 10, 0},           // 1.25 << 3
        {-2, 0, 5, 0x8000, 1, 0x6000},      // 5.5 >> 2 = 1.375
        {-1, 0, -3, 0, -2, 0x8000},         // -3 >> 1 = -1.5: index -2, fraction one half
        {1, 7, 2, 0, 11, 0},                // then the offset
        {40, 0, 1, 0, 0, 0},                // every bit moved out
    };
    for (const Case& c : cases) {
        dd_->pixelTransfer.indexShift = c.shift;
        dd_->pixelTransfer.indexOffset = c.offset;
        IcdPixel p{GL_STENCIL_INDEX, 0, 0, 0, 0, 0, c.index, c.fraction};
        __glDDModifyPixel(dd_, &p);
        EXPECT_EQ(p.index, c.expectedIndex) << c.shift << " " << c.index;
        EXPECT_EQ(p.indexFraction, c.expectedFraction) << c.shift << " " << c.index;
    }
}

TEST_F(PixelTest, DepthIsScaledAndHeldToOneInEitherKindOfContext) {
    dd_->pixelTransfer.scale[4] = 2.0f;
    dd_->pixelTransfer.bias[4] = -0.25f;
    // Depth pixels take the same scale and bias in RGBA and colour-index contexts: 0.5 * 2 - 0.25
    // = 0.75, and 0.9 * 2 - 0.25 = 1.55, which is held to 1.
    for (uint8_t ci : {0, 1}) {
        dd_->colorIndexMode = ci;
        IcdPixel p{GL_DEPTH_COMPONENT, 0, 0, 0, 0, 0.5f, 0, 0};
        __glDDModifyPixel(dd_, &p);
        EXPECT_EQ(p.depth, 0.75f);
        p.depth = 0.9f;
        __glDDModifyPixel(dd_, &p);
        EXPECT_EQ(p.depth, 1.0f);
    }
}

// ---- images -------------------------------------------------------------------------------------------

TEST(PixelImages, SizesOfTightlyPackedImages) {
    // A bitmap row of 10 bits takes 2 bytes, so 3 rows take 6; RGBA floats take 10 * 3 * 16 = 480
    // bytes.
    EXPECT_EQ(__glImageSize(10, 3, GL_COLOR_INDEX, GL_BITMAP), 6);
    EXPECT_EQ(__glImageSize(10, 3, GL_RGBA, GL_FLOAT), 480);
    EXPECT_EQ(__glImageSize(3, 2, GL_RGB, GL_UNSIGNED_BYTE), 18);
    // 2^20 * 2^20 pixels of 16 bytes is 2^44, so the size is reckoned in 64 bits.
    EXPECT_EQ(__glImageSize(1 << 20, 1 << 20, GL_RGBA, GL_FLOAT), (int64_t)1 << 44) << "no 32-bit overflow";
    // INT32_MAX squared times 16 exceeds INT64_MAX, so the result is held at that value.
    EXPECT_EQ(__glImageSize(INT32_MAX, INT32_MAX, GL_RGBA, GL_FLOAT), INT64_MAX) << "held at the largest";
}

// Unpacking and packing by the store modes, client bytes against image bytes.
TEST_F(PixelTest, StoreModesLayOutClientMemory) {
    struct Case {
        const char* what;
        int32_t width, height;
        uint32_t format, type;
        // Fields in order: byte swap, LSB first, an unset field, row length, skip rows, skip
        // pixels and alignment, as the cases use them.
        PixelStoreState modes;
        std::vector<uint8_t> client; // 0xEE: bytes outside the rectangle
        std::vector<uint8_t> image;
    } cases[] = {
        {"RGB rows padded to 4", 3, 2, GL_RGB, GL_UNSIGNED_BYTE, {0, 0, {}, 0, 0, 0, 4},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"row length 5", 3, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, {0, 0, {}, 5, 0, 0, 1},
         {1, 2, 3, 0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE},
         {1, 2, 3, 4, 5, 6}},
        {"skips", 2, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, {0, 0, {}, 3, 1, 1, 1},
         {0xEE, 0xEE, 0xEE, 0xEE, 7, 8},
         {7, 8}},
        {"swapped shorts", 2, 1, GL_LUMINANCE, GL_UNSIGNED_SHORT, {1, 0, {}, 0, 0, 0, 1},
         {0x12, 0x34, 0x56, 0x78}, {0x34, 0x12, 0x78, 0x56}},
        {"swap ignored for bytes", 2, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, {1, 0, {}, 0, 0, 0, 1},
         {0x12, 0x34}, {0x12, 0x34}},
        {"bitmap of width 10", 10, 1, GL_COLOR_INDEX, GL_BITMAP, {0, 0, {}, 0, 0, 0, 1},
         {0xAB, 0xC0}, {0xAB, 0xC0}},
        {"bitmap LSB first", 8, 1, GL_COLOR_INDEX, GL_BITMAP, {0, 1, {}, 0, 0, 0, 1}, {0x01}, {0x80}},
        {"bitmap skipping 3 pixels", 8, 1, GL_COLOR_INDEX, GL_BITMAP, {0, 0, {}, 0, 0, 3, 1},
         {0xF5, 0xA0}, {0xAD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dd_->pixelUnpack = c.modes;
        // Filled with 0x55 so that any image byte the unpacking does not write shows up as a
        // mismatch.
        std::vector<uint8_t> image(c.image.size(), 0x55);
        __glDDFillImage(dd_, c.width, c.height, c.format, c.type, c.client.data(), image.data());
        EXPECT_EQ(image, c.image);
        // Packing back writes the rectangle's bytes and bits only.
        dd_->pixelPack = c.modes;
        // Filled with the same 0xEE that marks the padding in the cases, so a match also proves
        // the padding was left alone.
        std::vector<uint8_t> client(c.client.size(), 0xEE);
        __glDDEmptyImage(dd_, c.width, c.height, c.format, c.type, c.image.data(), client.data());
        // Packing a bitmap keeps the client's own bits outside the rectangle, here 0xEE rather
        // than the case's bytes, so bitmaps are checked in the next test.
        if (c.type != GL_BITMAP) {
            EXPECT_EQ(client, c.client);
        }
    }
}

// The expected bytes are packed over a zeroed client; the image bits inside the rectangle are all
// set, so the expected bytes also mark exactly which client bits the rectangle covers.
TEST_F(PixelTest, PackingABitmapChangesOnlyItsBits) {
    struct Case {
        int32_t width, skip;
        uint8_t image;
        std::vector<uint8_t> expected; // over client bytes of 0x00
        bool lsbFirst = false;
    } cases[] = {
        {10, 0, 0xFF, {0xFF, 0xC0, 0x00}},        // a whole byte and the top 2 bits of the next
        {5, 6, 0xF8, {0x03, 0xE0, 0x00}},         // the low 2 bits, then the top 3
        {3, 2, 0xE0, {0x38, 0x00, 0x00}},         // inside one byte
        {4, 0, 0xF0, {0x0F, 0x00, 0x00}, true},   // bit 0 first
    };
    for (const Case& c : cases) {
        // Alignment 1 with a single row, so only skip pixels and LSB first place the bits.
        dd_->pixelPack = PixelStoreState{0, c.lsbFirst ? (uint8_t)1 : (uint8_t)0, {}, 0, 0, c.skip, 1};
        // The second image byte holds the last two bits of the 10-bit row and is only needed for
        // width 10.
        uint8_t image[2] = {c.image, c.width > 8 ? (uint8_t)0xC0 : (uint8_t)0};
        std::vector<uint8_t> zeros(3, 0x00), ones(3, 0xFF);
        __glDDEmptyImage(dd_, c.width, 1, GL_COLOR_INDEX, GL_BITMAP, image, zeros.data());
        EXPECT_EQ(zeros, c.expected) << c.width << " skip " << c.skip;
        // Over set bits the rectangle's zero bits are the only ones that change.
        uint8_t clear[2] = {0, 0};
        // Packing all-zero bits over 0xFF bytes clears just the rectangle's bits, so the inverted
        // bytes must equal the same mask.
        __glDDEmptyImage(dd_, c.width, 1, GL_COLOR_INDEX, GL_BITMAP, clear, ones.data());
        for (int i = 0; i < 3; ++i) EXPECT_EQ((uint8_t)~ones[i], c.expected[i]) << c.width << " byte " << i;
    }
}

// Elements read by type; index formats take the index, and a float index its fraction.
TEST(PixelImages, ElementsAreReadByType) {
    struct Case {
        uint32_t type, format;
        std::vector<uint8_t> bytes;
        float component;
        int32_t index, fraction;
    } cases[] = {
        {GL_UNSIGNED_BYTE, GL_RED, {255}, 1.0f, 0, 0},
        {GL_BYTE, GL_RED, {127}, 1.0f, 0, 0},
        {GL_UNSIGNED_SHORT, GL_RED, {0xFF, 0xFF}, 1.0f, 0, 0},
        {GL_UNSIGNED_INT, GL_RED, {0x08, 0xF7, 0xFF, 0xFF}, 1.0f, 0, 0},
        {GL_BYTE, GL_COLOR_INDEX, {0xFE}, 0, -2, 0},
        {GL_FLOAT, GL_COLOR_INDEX, {0x00, 0x00, 0x30, 0x40}, 0, 2, 0xC000},   // 2.75
        {GL_FLOAT, GL_COLOR_INDEX, {0x00, 0x00, 0xA0, 0xBF}, 0, -2, 0xC000},  // -1.25
        {0x1234, GL_RED, {9, 9, 9, 9}, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        IcdPixel p{};
        // No context is passed, so the extraction depends only on its arguments.
        __glDDExtractPixel(nullptr, &p, 0, 0, c.type, c.format, 1, 1, c.bytes.data());
        if (__glIsIndex(c.format)) {
            EXPECT_EQ(p.kind, GL_COLOR_INDEX);
            EXPECT_EQ(p.index, c.index) << std::hex << c.type;
            EXPECT_EQ(p.indexFraction, c.fraction) << std::hex << c.type;
        } else {
            EXPECT_EQ(p.kind, GL_RGBA);
            EXPECT_FLOAT_EQ(p.red, c.component) << std::hex << c.type;
            EXPECT_EQ(p.alpha, 1.0f) << "RED reads alpha 1";
        }
    }
    // A bitmap element at position 9 is bit 6 of the second byte; bitmaps hold indexes only.
    const uint8_t bits[2] = {0x00, 0x40};
    IcdPixel p{};
    __glDDExtractPixel(nullptr, &p, 9, 0, GL_BITMAP, GL_COLOR_INDEX, 16, 1, bits);
    EXPECT_EQ(p.index, 1);
    IcdPixel untouched{GL_RGBA, 0.25f, 0, 0, 0, 0, 0, 0};
    // Asked for a bitmap with a component format, the extraction leaves the pixel as it was.
    __glDDExtractPixel(nullptr, &untouched, 9, 0, GL_BITMAP, GL_RED, 16, 1, bits);
    EXPECT_EQ(untouched.red, 0.25f);
    // Luminance reads into red, green and blue and writes their sum, held to 1.
    const uint8_t lum[2] = {51, 7};
    IcdPixel la{};
    __glDDExtractPixel(nullptr, &la, 0, 0, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA, 1, 1, lum);
    EXPECT_EQ(la.green, la.red);
    EXPECT_FLOAT_EQ(la.alpha, 7.0f / 255.0f);
    // The luminance of 0.5 + 0.5 + 0.5 is 1.5, held to 1, which stores 255.
    IcdPixel grey{GL_RGBA, 0.5f, 0.5f, 0.5f, 1.0f, 0, 0, 0};
    uint8_t out = 0;
    __glDDInsertPixel(nullptr, &grey, 0, 0, GL_UNSIGNED_BYTE, GL_LUMINANCE, 1, 1, &out);
    EXPECT_EQ(out, 255);
}

// ---- rectangles -----------------------------------------------------------------------------------------

// An image of distinct RGBA bytes.
std::vector<uint8_t> Pattern(int32_t width, int32_t height) {
    // Multiplying by 7, which is odd, keeps the first 256 bytes distinct, and this test's images
    // are far smaller.
    std::vector<uint8_t> v((size_t)width * height * 4);
    for (size_t i = 0; i < v.size(); ++i) v[i] = (uint8_t)(i * 7 + 3);
    return v;
}

TEST_F(PixelTest, DrawnPixelsReadBackAtZoomOneTwoAndMirrored) {
    const int32_t w = 5, h = 3;
    const std::vector<uint8_t> image = Pattern(w, h);
    struct Case {
        float zoomX, zoomY;
        int32_t rx, ry;
        int32_t readX, readY, readW, readH;
    } cases[] = {{1, 1, 3, 4, 3, 4, w, h}, {2, 2, 3, 4, 3, 4, 2 * w, 2 * h}, {-1, 1, 12, 4, 12 - w, 4, w, h}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomX);
        b_.FillBack(0);
        __glsrv_PixelZoom(c.zoomX, c.zoomY);
        SetRaster((float)c.rx, (float)c.ry);
        __glsrv_DrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        // Filled with 0xCC so that any byte the read does not write fails the comparison.
        std::vector<uint8_t> back((size_t)c.readW * c.readH * 4, 0xCC);
        __glsrv_ReadPixels(c.readX, c.readY, c.readW, c.readH, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        for (int32_t r = 0; r < c.readH; ++r)
            for (int32_t col = 0; col < c.readW; ++col) {
                // Maps each read pixel back to its source pixel: mirrored columns run from the
                // right, and zoomed ones cover zoom pixels per source pixel.
                const int32_t sc = c.zoomX < 0 ? w - 1 - col : col / (int32_t)c.zoomX, sr = r / (int32_t)c.zoomY;
                ASSERT_EQ(memcmp(&back[((size_t)r * c.readW + col) * 4], &image[((size_t)sr * w + sc) * 4], 4), 0)
                    << "read pixel " << col << "," << r;
            }
        EXPECT_EQ(TakeError(), 0u);
    }
}

TEST_F(PixelTest, CopyMovesARectangleExactlyOverlappingOrNot) {
    // Each pixel holds its own x in bits 8 to 15 and its y in the low byte, so after the copy
    // every pixel names the pixel it came from.
    auto fill = [&] {
        for (int32_t y = 0; y < b_.Height(); ++y)
            for (int32_t x = 0; x < b_.Width(); ++x) b_.SetBack(x, y, 0xFF000000u | (uint32_t)x << 8 | (uint32_t)y);
    };
    struct Case {
        int32_t dx, dy;
    } cases[] = {{2, 1}, {-2, -1}, {1, -2}, {10, 8}};
    for (const Case& c : cases) {
        fill();
        const int32_t x = 6, y = 5, w = 7, h = 4;
        SetRaster((float)(x + c.dx), (float)(y + c.dy));
        __glsrv_CopyPixels(x, y, w, h, GL_COLOR);
        for (int32_t py = 0; py < b_.Height(); ++py)
            for (int32_t px = 0; px < b_.Width(); ++px) {
                // Pixels outside the destination rectangle must still hold their own coordinates.
                const bool inDest = px >= x + c.dx && px < x + c.dx + w && py >= y + c.dy && py < y + c.dy + h;
                const int32_t sx = inDest ? px - c.dx : px, sy = inDest ? py - c.dy : py;
                ASSERT_EQ(Pixel(px, py), 0xFF000000u | (uint32_t)sx << 8 | (uint32_t)sy)
                    << "move " << c.dx << "," << c.dy << " pixel " << px << "," << py;
            }
    }
}

// Pixels outside the buffers are never read: a read leaves the image's zeros (the bias of
// the transfer is not applied to them), a copy draws nothing for them.
TEST_F(PixelTest, PixelsOutsideTheBuffersAreSkipped) {
    b_.FillBack(0xFF808080u);
    __glsrv_PixelTransferf(GL_RED_BIAS, 0.25f);
    uint8_t read[4 * 4];
    memset(read, 0xCC, sizeof read);
    // The first two pixels, at x = -2 and -1, lie outside the buffer and are left as zeros, giving
    // 8 zero bytes.
    __glsrv_ReadPixels(-2, 3, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, read);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(read[i], 0) << "byte " << i;
    // 0x80 is about 0.502, and with the bias of 0.25 it becomes about 0.752, which stores 0xC0.
    EXPECT_EQ(read[8], 0xC0) << "inside: 0x80 with the bias";

    __glsrv_PixelTransferf(GL_RED_BIAS, 0.0f);
    b_.SetBack(0, 0, 0xFF010203u);
    b_.SetBack(5, 5, 0xFF0A0B0Cu);
    SetRaster(5.0f, 5.0f);
    // Copies (-1,0) and (0,0) to (5,5) and (6,5); the first source is outside, so (5,5) keeps its
    // own value.
    __glsrv_CopyPixels(-1, 0, 2, 1, GL_COLOR);
    EXPECT_EQ(Pixel(5, 5), 0xFF0A0B0Cu) << "its source lies outside";
    EXPECT_EQ(Pixel(6, 5), 0xFF010203u);

    // Depth and stencil reads outside their buffers.
    IcdPixel p{};
    // Set to 99 so that a read that writes zero can be told from one that writes nothing.
    p.index = 99;
    __glDDGetPixel(dd_, &p, 30, 0, GL_STENCIL);
    EXPECT_EQ(p.index, 0);
}

TEST_F(PixelTest, ZoomedPixelsBecomeTheFragmentsWhoseCentresTheyCover) {
    Capture();
    const uint8_t four[4] = {10, 20, 30, 40};
    struct Case {
        float zoom, rx;
        std::vector<int32_t> xs; // fragment columns, in order
    } cases[] = {
        {1.0f, 10.0f, {10, 11, 12, 13}},
        {1.0f, 10.5f, {10, 11, 12, 13}},
        {0.5f, 10.0f, {10, 11}},
        {-1.0f, 10.0f, {9, 8, 7, 6}},
        {2.0f, 10.0f, {10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const Case& c : cases) {
        Fragments().clear();
        // Set directly on the transfer state so that only x is zoomed; zoomY stays at 1.
        dd_->pixelTransfer.zoomX = c.zoom;
        // y = 10.5 puts every fragment in row 10.
        SetRaster(c.rx, 10.5f);
        __glsrv_DrawPixels(4, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, four);
        std::vector<int32_t> xs;
        for (const IcdFragment& f : Fragments()) {
            xs.push_back(f.x);
            EXPECT_EQ(f.y, 10);
        }
        EXPECT_EQ(xs, c.xs) << "zoom " << c.zoom << " at " << c.rx;
    }
    // The last case's first fragment carries the luminance byte 10 as 10, not scaled to 0 to 1.
    EXPECT_FLOAT_EQ(Fragments()[0].color[0], 10.0f) << "buffer units";
}

TEST_F(PixelTest, ADepthPixelZoomedGivesFragmentsOfOneDepthInTheRasterColour) {
    Capture();
    dd_->pixelTransfer.zoomX = dd_->pixelTransfer.zoomY = 2.0f;
    const float raster[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // Writes four floats into the raster position's colour slots, which the depth fragments must
    // carry unchanged.
    memcpy(&dd_->rasterPos[RASTER_COLOR / 4], raster, sizeof raster);
    SetRaster(3.0f, 3.0f, 77.0f);
    const float depth = 0.5f;
    __glsrv_DrawPixels(1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    ASSERT_EQ(Fragments().size(), 4u);
    for (const IcdFragment& f : Fragments()) {
        // A depth of 0.5 times the maximum 0xFFFE set in SetUp gives 0x7FFF, and each of the 2 * 2
        // zoomed fragments carries it.
        EXPECT_EQ(f.z, 0x7FFFu);
        EXPECT_EQ(memcmp(f.color, raster, sizeof raster), 0);
    }
    // Any other pixel takes the raster depth.
    Fragments().clear();
    const uint8_t grey = 9;
    __glsrv_DrawPixels(1, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, &grey);
    // The raster z of 77 reaches the fragment as 77.
    EXPECT_EQ(Fragments()[0].z, 77u);
}

TEST_F(PixelTest, StencilPixelsWriteTheStencilBufferInsideTheClipBox) {
    const uint8_t values[3] = {5, 6, 7};
    // The third value would land at x = Width, outside the buffer, so only the first two are
    // checked.
    SetRaster((float)b_.Width() - 2.0f, 2.0f);
    __glsrv_DrawPixels(3, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values);
    EXPECT_EQ(b_.Stencil(b_.Width() - 2, 2), 5);
    EXPECT_EQ(b_.Stencil(b_.Width() - 1, 2), 6);
    // A stencil draw leaves the colour buffer as it was, still zero.
    EXPECT_EQ(Pixel(b_.Width() - 2, 2), 0u) << "no colour";
    uint8_t read[2] = {};
    __glsrv_ReadPixels(b_.Width() - 2, 2, 2, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(read[0], 5);
    EXPECT_EQ(read[1], 6);
}

TEST_F(PixelTest, SizesThatAreNegativeOrTooLargeAreRefused) {
    Capture();
    const uint8_t byte = 0;
    // A negative width is refused as a value.
    __glsrv_DrawPixels(-1, 2, GL_RGBA, GL_UNSIGNED_BYTE, &byte);
    EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
    __glsrv_DrawPixels(INT32_MAX, INT32_MAX, GL_RGBA, GL_FLOAT, &byte);
    EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
    // 2^16 * 2^15 RGBA bytes is 2^33; the size is refused before the null client pointer is used.
    __glsrv_ReadPixels(0, 0, 1 << 16, 1 << 15, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY) << "2^33 bytes";
    __glsrv_CopyPixels(0, 0, 3, -1, GL_COLOR);
    EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
    __glsrv_CopyPixels(0, 0, 70000, 70000, GL_COLOR);
    EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
    __glsrv_Bitmap(reinterpret_cast<const uint32_t*>(&byte), -8, 1, 0, 0, 0, 0, &byte);
    EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
    // No refused call produced any fragment.
    EXPECT_TRUE(Fragments().empty());
}

// ---- bitmaps ------------------------------------------------------------------------------------------------

class BitmapTest : public PixelTest {
protected:
    // The base SetUp runs first, so the bitmap procedures are picked for the context it prepared.
    void SetUp() override {
        PixelTest::SetUp();
        __glsrv_PixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows of the bitmaps below follow one another
        __glDDGenericPickRenderBitmapProcs(dd_);
    }
    // Draws a bitmap and gives the positions of its fragments.
    std::vector<std::pair<int32_t, int32_t>> Draw(const std::vector<uint8_t>& bits, int32_t width, int32_t height,
                                                  float xo, float yo, float xm = 0, float ym = 0) {
        Fragments().clear();
        __glsrv_Bitmap(kColor, width, height, xo, yo, xm, ym, bits.data());
        std::vector<std::pair<int32_t, int32_t>> at;
        for (const IcdFragment& f : Fragments()) at.push_back({f.x, f.y});
        return at;
    }
    // Passed as the bitmap's colour; the tests compare fragments against these words byte for
    // byte.
    static constexpr uint32_t kColor[5] = {0x3F800000u, 0, 0x40000000u, 0x3F000000u, 7};
};

TEST_F(BitmapTest, SetBitsBecomeFragmentsFromTheOrigin) {
    Capture();
    // The fragment z must come out as this 5.
    SetRaster(10.0f, 20.0f, 5.0f);
    // Row 0 (bottom): bits 0 and 9 of a 10-wide row; the low 6 bits of its second byte
    // are not looked at. Row 1: bit 1.
    const auto at = Draw({0x80, 0x7F, 0x40, 0x00}, 10, 2, 2.0f, 3.0f);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{8, 17}, {17, 17}, {9, 18}};
    EXPECT_EQ(at, expected);
    EXPECT_EQ(memcmp(Fragments()[0].color, kColor, sizeof kColor), 0) << "the message's colour as it came";
    EXPECT_EQ(Fragments()[0].z, 5u);

    SetRaster(10.7f, 20.0f);
    // x = 10.7 truncates to column 10.
    EXPECT_EQ(Draw({0x80}, 1, 1, 0, 0).at(0).first, 10) << "truncated";
    SetRaster(-0.5f, 0.0f);
    // x = -0.5 truncates toward zero, to column 0 rather than -1.
    EXPECT_EQ(Draw({0x80}, 1, 1, 0, 0).at(0).first, 0) << "toward zero";
    __glsrv_PixelStorei(GL_UNPACK_LSB_FIRST, 1);
    SetRaster(0.0f, 0.0f);
    // With LSB first, 0x01 sets only pixel 0.
    EXPECT_EQ(Draw({0x01}, 8, 1, 0, 0), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST_F(BitmapTest, TheRasterPositionMovesWhateverTheSize) {
    Capture();
    SetRaster(4.0f, 6.0f);
    // A bitmap of width 0 draws nothing but still moves x by 7, from 4 to 11.
    EXPECT_TRUE(Draw({}, 0, 5, 0, 0, 7.0f, 0.0f).empty());
    EXPECT_EQ(RasterPosFloat(dd_, RASTER_X), 11.0f);
    // The move of (0.5, -2) takes x to 11.5 and y from 6 to 4.
    Draw({0xFF}, 8, 1, 0, 0, 0.5f, -2.0f);
    EXPECT_EQ(RasterPosFloat(dd_, RASTER_X), 11.5f);
    EXPECT_EQ(RasterPosFloat(dd_, RASTER_Y), 4.0f);
}

TEST_F(BitmapTest, BitsOutsideTheClipBoxAreDropped) {
    SetRaster(-3.0f, 0.0f);
    // No capture here, so the fragments reach the buffers; from raster x = -3 the 8 set bits cover
    // columns -3 to 4.
    __glsrv_Bitmap(kColor, 8, 1, 0, 0, 0, 0, std::vector<uint8_t>{0xFF}.data());
    for (int32_t x = 0; x < 5; ++x) EXPECT_NE(Pixel(x, 0), 0u) << x;
    // Column 5 lies past the bitmap and stays zero.
    EXPECT_EQ(Pixel(5, 0), 0u);
}

} // namespace
