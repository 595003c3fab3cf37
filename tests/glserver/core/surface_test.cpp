// The surface services: copies and fills clipped to a window record's clip head.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "glgenwin.h"
#include "surface.h"

namespace {

// A surface over pixel memory of its own (rows padded past the width, so that a copy
// that used the width as the stride would show).
struct Bitmap {
    // The stride is 8 bytes wider than a packed row: for 20 pixels at 4 bytes it is 88, not 80.
    // The pixel bytes start at zero.
    Bitmap(int32_t w, int32_t h, uint32_t format, uint32_t bytesPerPixel)
        : stride(w * (int32_t)bytesPerPixel + 8), bits((size_t)stride * h, 0) {
        // The tests check results by reading `bits`, so the surface must draw into this buffer.
        // `bits` must not be resized while the surface exists, because a reallocation would move
        // `data()`.
        surface = EngCreateBitmap(w, h, stride, format, BMF_TOPDOWN, bits.data());
    }
    ~Bitmap() { EngDeleteSurface(surface); }
    // Reads 4 bytes at y * stride + x * 4, so it fits 32-bit formats only. With a stride of 88,
    // pixel (3, 2) is at byte 188. `memcpy` avoids an unaligned load.
    uint32_t Pixel32(int32_t x, int32_t y) const {
        uint32_t v;
        memcpy(&v, bits.data() + (size_t)y * stride + (size_t)x * 4, 4);
        return v;
    }
    void SetPixel32(int32_t x, int32_t y, uint32_t v) { memcpy(bits.data() + (size_t)y * stride + (size_t)x * 4, &v, 4); }
    int32_t stride;
    std::vector<uint8_t> bits;
    IcdSurface* surface = nullptr;
};

// A window record whose clip is the given rectangles.
struct Clip {
    // The RGNDATA header and its rectangles sit together in `data`, and `window.clipList` points
    // into that buffer. A copied Clip would still point at the original's bytes.
    explicit Clip(const std::vector<RECT>& rects) : data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT)) {
        memset(&window, 0, sizeof window);
        auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
        rgn->rdh.dwSize = sizeof(RGNDATAHEADER);
        rgn->rdh.nCount = (DWORD)rects.size();
        memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
        window.clipList = rgn;
        // `bounds` is set to the first rectangle only, not to the union of all of them. With no
        // rectangles, `bounds` stays all zero.
        window.clip.clipComplexity = rects.size() > 1 ? DC_COMPLEX : DC_RECT;
        if (!rects.empty()) window.clip.bounds = rects[0];
    }
    std::vector<uint8_t> data;
    IcdWindow window;
};

// Rectangles are half-open: `right` and `bottom` lie outside.
bool Inside(const std::vector<RECT>& rects, int32_t x, int32_t y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

TEST(Surface, ACopyThroughThreeRectanglesTouchesOnlyTheirInside) {
    Bitmap src(20, 10, BMF_32BPP, 4), dst(20, 10, BMF_32BPP, 4);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) src.SetPixel32(x, y, 0x1000u * (uint32_t)y + (uint32_t)x + 1);
    const std::vector<RECT> rects = {{0, 0, 6, 3}, {8, 0, 20, 3}, {3, 5, 12, 10}};
    Clip clip(rects);
    const RECT dest{2, 1, 14, 8};
    const POINT from{5, 2};
    EXPECT_TRUE(EngCopyBits(dst.surface, src.surface, &clip.window, nullptr, &dest, &from));
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            // Pixel (4, 2) is in `dest` and in {0, 0, 6, 3}, so it takes source (4 - 2 + 5, 2 - 1
            // + 2) = (7, 3). Pixel (7, 2) is in `dest` but falls in the gap between the first two
            // rectangles, so it stays 0.
            const bool copied = x >= dest.left && x < dest.right && y >= dest.top && y < dest.bottom && Inside(rects, x, y);
            const uint32_t expected = copied ? src.Pixel32(x - dest.left + from.x, y - dest.top + from.y) : 0;
            ASSERT_EQ(dst.Pixel32(x, y), expected) << "pixel " << x << ", " << y;
        }
    }
}

TEST(Surface, ARectangleOutsideAOneRectangleClipDrawsNothing) {
    Bitmap src(8, 8, BMF_32BPP, 4), dst(8, 8, BMF_32BPP, 4);
    std::fill(src.bits.begin(), src.bits.end(), 0xAB);
    Clip clip({{0, 0, 3, 3}});
    const RECT dest{4, 4, 8, 8};
    const POINT from{0, 0};
    // `dest` starts at 4, past the clip's right and bottom of 3. The call still succeeds, but
    // every destination byte stays 0.
    EXPECT_TRUE(EngBitBlt(dst.surface, src.surface, nullptr, &clip.window, nullptr, &dest, &from, nullptr, nullptr,
                          nullptr, ROP4_SRCCOPY));
    for (uint8_t b : dst.bits) ASSERT_EQ(b, 0);
}

// A fill writes the brush colour's low bytes at each pixel size, only inside the
// rectangle; below 8 bits per pixel it writes nothing and still succeeds.
TEST(Surface, FillsWriteTheColourBytesOfEachPixelSize) {
    struct Case {
        uint32_t format, bytesPerPixel;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {BMF_8BPP, 1, {0x44}},
        {BMF_16BPP, 2, {0x44, 0x33}},
        {BMF_24BPP, 3, {0x44, 0x33, 0x22}},
        {BMF_32BPP, 4, {0x44, 0x33, 0x22, 0x11}},
        {BMF_1BPP, 0, {}},
        {BMF_4BPP, 0, {}},
    };
    for (const Case& c : cases) {
        // Sub-byte formats get a one-byte-per-pixel buffer, so the check below can read one byte
        // per pixel at every size.
        Bitmap dst(9, 4, c.format, c.bytesPerPixel ? c.bytesPerPixel : 1);
        // In memory the colour's bytes are 44 33 22 11, so a 16-bit pixel expects 44 33.
        const IcdBrush brush{0x11223344};
        const RECT dest{1, 1, 8, 3}; // 7 pixels: whole words and a tail at every size
        EXPECT_TRUE(EngBitBlt(dst.surface, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &brush,
                              nullptr, ROP4_PATCOPY))
            << c.format;
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 9; ++x) {
                const bool filled = !c.pixel.empty() && x >= 1 && x < 8 && y >= 1 && y < 3;
                for (uint32_t b = 0; b < std::max<uint32_t>(c.bytesPerPixel, 1); ++b) {
                    const uint8_t got = dst.bits[(size_t)y * dst.stride + (size_t)x * std::max<uint32_t>(c.bytesPerPixel, 1) + b];
                    ASSERT_EQ(got, filled ? c.pixel[b] : 0) << "format " << c.format << " pixel " << x << ", " << y;
                }
            }
        }
    }
}

TEST(Surface, OnlyTheSourceCopyAndThePatternFillExist) {
    Bitmap src(4, 4, BMF_32BPP, 4), dst(4, 4, BMF_32BPP, 4);
    std::fill(src.bits.begin(), src.bits.end(), 0x5A);
    const IcdBrush brush{0xFFFFFFFF};
    const RECT dest{0, 0, 4, 4};
    const POINT from{0, 0};
    // None of these codes is ROP4_SRCCOPY or ROP4_PATCOPY. Each call must fail and leave the
    // destination untouched.
    for (uint32_t rop : {0x0000u, 0xFFFFu, 0x5555u, 0x6666u, 0x8888u, 0xCCCDu, 0xF0F1u}) {
        EXPECT_FALSE(EngBitBlt(dst.surface, src.surface, nullptr, nullptr, nullptr, &dest, &from, nullptr, &brush,
                               nullptr, rop))
            << std::hex << rop;
    }
    for (uint8_t b : dst.bits) ASSERT_EQ(b, 0);
}

} // namespace
