// The 2D engine (fills and copies with a raster operation, write mask and direction) and
// the record of 3D draws.
#include "vx4/board_impl.h"

#include <cstring>

namespace sim {

namespace {

uint32_t Load(const uint8_t* p, uint32_t bpp) {
    uint32_t v = 0;
    std::memcpy(&v, p, bpp); // little endian: the low bytes of the word
    return v;
}

void Store(uint8_t* p, uint32_t bpp, uint32_t v) { std::memcpy(p, &v, bpp); }

// Bits 8-11 of the command: the result for each (source, destination) bit pair, indexed
// by source × 2 + destination (0xC copies the source, 0xA keeps the destination).
uint32_t Rop(uint32_t rop, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    if (rop & 1) r |= ~s & ~d;
    if (rop & 2) r |= ~s & d;
    if (rop & 4) r |= s & ~d;
    if (rop & 8) r |= s & d;
    return r;
}

} // namespace

void Board::Impl::Execute2D(const Blit2D& b) {
    uint32_t w = b.size >> 16, h = b.size & 0xFFFF;
    if (w == 0 || h == 0) return;
    const uint32_t bpp = cfg.bytesPerPixel;
    const uint32_t pixMask = bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
    const bool solid = (b.cmd & 0x10000) != 0;
    const uint32_t rop = (b.cmd >> 8) & 0xF;
    const uint32_t mask = b.planeMask & pixMask;
    const uint32_t fg = b.fgColor & pixMask;
    const bool rightToLeft = (b.direction & 2) != 0; // X is the right edge
    const bool bottomToTop = (b.direction & 1) != 0; // Y is the bottom edge
    const int64_t dx = b.dstXY >> 16, dy = b.dstXY & 0xFFFF;
    const int64_t sx = b.srcXY >> 16, sy = b.srcXY & 0xFFFF;
    const uint32_t keyMode = b.destFormat & KEY_MODE_MASK;
    const uint32_t key = b.colorKey & pixMask;

    bool outside = false;
    for (uint32_t r = 0; r < h; ++r) {
        int64_t drow = bottomToTop ? dy - r : dy + r;
        int64_t srow = bottomToTop ? sy - r : sy + r;
        for (uint32_t c = 0; c < w; ++c) {
            int64_t dcol = rightToLeft ? dx - c : dx + c;
            int64_t scol = rightToLeft ? sx - c : sx + c;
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
            if ((keyMode == KEY_MODE_SOURCE && s == key) || (keyMode == KEY_MODE_DEST && d != key)) continue;
            uint32_t result = Rop(rop, s, d);
            Store(mem + da, bpp, (d & ~mask) | (result & mask));
        }
    }
    if (outside)
        Fault("2D operation 0x%X of %ux%u to (%u, %u) at offset 0x%X reaches outside board memory", b.cmd, w, h,
              unsigned(dx), unsigned(dy), b.destOffset);
}

void Board::Impl::RecordDraw(WriteSource source) {
    DrawEvent e{};
    auto r = [&](uint32_t reg) { return regs[reg / 4]; };
    e.primCmd = r(reg::PRIM_CMD);
    e.fragmentOps = r(reg::FRAGMENT_OPS);
    e.renderMode = r(reg::RENDER_MODE);
    e.textureMode = r(reg::TEXTURE_MODE);
    e.fgColor = r(reg::FG_COLOR);
    e.alphaRef = r(reg::ALPHA_REF);
    e.destOffset = r(reg::DEST_OFFSET);
    e.destPitch = r(reg::DEST_PITCH);
    e.depthOffset = r(reg::DEPTH_OFFSET);
    e.depthPitch = r(reg::DEPTH_PITCH);
    e.clipMin = r(reg::CLIP_MIN);
    e.clipMax = r(reg::CLIP_MAX);
    e.planeMask = r(reg::PLANE_MASK);
    e.texEnvColor = r(reg::TEX_ENV_COLOR);
    e.destFormat = r(reg::DEST_FORMAT);
    e.colorKey = r(reg::COLOR_KEY);
    e.texLevel0 = r(reg::TEX_LEVEL0);
    e.texPitch = r(reg::TEX_PITCH);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 8; ++i) e.vertex[k][i] = r(reg::VERTEX0 + 0x20 * k + 4 * i);
    e.source = source;
    draws.push_back(e);
}

} // namespace sim
