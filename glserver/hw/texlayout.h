// The layout of a texture in its block of board memory, which both the download writes
// and the texture cache's size request covers: each row padded to 16 bytes; a single level
// one texel high written as a square of its width; the levels of a chain one after another
// from level 0, the pitch halving from one level to the next while it is at least 32 bytes
// and the row count while it is above 1, at most ten levels.
#pragma once

#include <cstdint>

inline uint32_t HwTexturePitch(int32_t width, uint32_t bytesPerTexel) {
    return ((uint32_t)width * bytesPerTexel + 15) & ~15u;
}

// Rows a single level is written with.
inline int32_t HwSingleLevelRows(int32_t width, int32_t height) { return height == 1 ? width : height; }

// Calls level(k, offset, pitch, width, rows) for levels 0 to `levels` − 1 (at most 10) of a
// chain whose level 0 is width × height; gives the bytes of the chain.
template <typename Level>
uint32_t HwForEachChainLevel(int32_t width, int32_t height, int32_t levels, uint32_t bytesPerTexel, Level level) {
    if (levels > 10) levels = 10;
    uint32_t pitch = HwTexturePitch(width, bytesPerTexel), offset = 0;
    int32_t rows = height;
    for (int32_t k = 0; k < levels; ++k) {
        level(k, offset, pitch, width, rows);
        offset += pitch * (uint32_t)rows;
        width = width > 1 ? width >> 1 : 1;
        if (pitch >= 32) pitch >>= 1;
        if (rows > 1) rows >>= 1;
    }
    return offset;
}
