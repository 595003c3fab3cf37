// The 2D engine: fills and copies with a raster operation, write mask and direction; its
// lines and the palette command go to the drawing engine (engine3d.cpp).
#include "vx4/board_impl.h"
#include "vx4/raster_impl.h"
#include "vx4/raster_words.h"

#include <cstring>

namespace sim {

namespace {

// Pixels are 1, 2 or 4 bytes, so a narrower pixel leaves the upper bytes of the word zero: the two
// bytes 0x34 0x12 load as 0x1234.
uint32_t Load(const uint8_t* p, uint32_t bpp) {
    uint32_t v = 0;
    std::memcpy(&v, p, bpp); // little endian: the low bytes of the word
    return v;
}

// Only the low bpp bytes of v are written, so any bits above the pixel's width are dropped.
void Store(uint8_t* p, uint32_t bpp, uint32_t v) { std::memcpy(p, &v, bpp); }

} // namespace

// The command code picks the operation, and a code that matches no case does nothing and records
// no fault.
void Board::Impl::Execute2D(const Blit2D& b) {
    switch (b.cmd & chip::CMD_CODE_MASK) {
    case chip::CMD_2D_BLIT:
        FillOrCopy(b);
        break;
    case chip::CMD_2D_LINE:
    case chip::CMD_2D_POLYLINE:
        ExecuteLine2D(b);
        break;
    case chip::CMD_2D_PALETTE:
        TakePalette(b.paletteOffset);
        break;
    default:
        break;
    }
}

// The size packs the width in its high half and the height in its low half, so 0x00200010 is 32
// wide and 16 high. A zero width or height does nothing.
void Board::Impl::FillOrCopy(const Blit2D& b) {
    uint32_t w = b.size >> 16, h = b.size & 0xFFFF;
    if (w == 0 || h == 0) return;
    const uint32_t bpp = cfg.bytesPerPixel;
    // A 4-byte pixel is handled on its own because shifting 1u by 32 is undefined; 2 bytes give
    // 0xFFFF.
    const uint32_t pixMask = bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
    // With bit 16 set the operation fills with the foreground colour and never reads the source.
    const bool solid = (b.cmd & 0x10000) != 0;
    const uint32_t rop = (b.cmd >> 8) & 0xF;
    const uint32_t mask = b.planeMask & pixMask;
    const uint32_t fg = b.fgColor & pixMask;
    const bool rightToLeft = (b.direction & 2) != 0; // X is the right edge
    const bool bottomToTop = (b.direction & 1) != 0; // Y is the bottom edge
    // The coordinates are signed 64-bit so that stepping left or up past 0 goes negative and is
    // caught below instead of wrapping.
    const int64_t dx = b.dstXY >> 16, dy = b.dstXY & 0xFFFF;
    const int64_t sx = b.srcXY >> 16, sy = b.srcXY & 0xFFFF;
    const uint32_t keyMode = b.destFormat & DEST_FORMAT_KEY_MASK;
    const uint32_t key = b.colorKey & pixMask;

    bool outside = false;
    // A pixel outside board memory is skipped on its own, the rest of the rectangle is still
    // drawn, and a single fault follows.
    for (uint32_t r = 0; r < h; ++r) {
        int64_t drow = bottomToTop ? dy - r : dy + r;
        int64_t srow = bottomToTop ? sy - r : sy + r;
        for (uint32_t c = 0; c < w; ++c) {
            int64_t dcol = rightToLeft ? dx - c : dx + c;
            int64_t scol = rightToLeft ? sx - c : sx + c;
            // With destOffset 0x20000, pitch 1280 and 2-byte pixels, (10, 2) lands at 0x20000 +
            // 2560 + 20 = 0x20A14.
            int64_t da = int64_t(b.destOffset) + drow * b.destPitch + dcol * bpp;
            if (drow < 0 || dcol < 0 || !InMemory(uint64_t(da), bpp)) {
                outside = true;
                continue;
            }
            uint32_t s = fg;
            if (!solid) {
                int64_t sa = int64_t(b.srcOffset) + srow * b.srcPitch + scol * bpp;
                if (srow < 0 || scol < 0 || !InMemory(uint64_t(sa), bpp)) {
                    outside = true;
                    continue;
                }
                s = Load(mem + sa, bpp);
            }
            uint32_t d = Load(mem + da, bpp);
            // A source key skips pixels whose source equals the key, and a destination key writes
            // only where the destination already equals it.
            if ((keyMode == DEST_FORMAT_KEY_SOURCE && s == key) ||
                (keyMode == DEST_FORMAT_KEY_DEST && d != key))
                continue;
            uint32_t result = raster::ApplyRop(rop, s, d); // bits 8-11 of the command
            // Bits set in the plane mask take the result, and the rest keep the destination's
            // bits.
            Store(mem + da, bpp, (d & ~mask) | (result & mask));
        }
    }
    if (outside)
        Fault("2D operation 0x%X of %ux%u to (%u, %u) at offset 0x%X reaches outside board memory", b.cmd, w, h,
              unsigned(dx), unsigned(dy), b.destOffset);
}

} // namespace sim
