// The texture cache's rules that both builds share: how many bytes a texture takes in
// board memory, and the current texture's way into the build's cache.

#include "icd/gl_enums.h"
#include "hw_state.h"
#include "hwmem.h"
#include "texlayout.h"

uint32_t TxCompress = 0;
const uint32_t SquareTexSizes[10] = {16, 48, 112, 368, 1392, 5488, 21872, 87408, 349552, 1398128};

namespace {

// Any minification filter other than NEAREST and LINEAR samples a mipmap chain, so the texture is
// sized as a chain.
bool Mipmapped(const HwTextureInfo& t) { return t.minFilter != GL_NEAREST && t.minFilter != GL_LINEAR; }

// The size rule of the texture allocation.
uint32_t RuleSize(const HwTextureInfo& t, uint32_t s) {
    uint32_t a = (uint32_t)t.width, b = (uint32_t)t.height;
    // One level is width × height texels of 1 << s bytes each. A one-row texture counts double,
    // and the result is at least 16; for example, 8×1 at s = 2 gives 32, doubled to 64.
    if (!Mipmapped(t)) {
        uint32_t size = (a * b) << s;
        if (b == 1) size *= 2;
        return size < 16 ? 16 : size;
    }
    // Square chains with maxLevel 0 to 9 take their size from the table.
    if (a == b && t.maxLevel >= 0 && t.maxLevel < 10) return SquareTexSizes[t.maxLevel];
    uint32_t r = a, size = 0;
    // A row stops halving once it is 16 bytes or fewer. For example, 8×2 at s = 0 adds 16, then 8,
    // 8 and 8, for a total of 40.
    if (a >= b) {
        while (a > 0) {
            size += (b * r) << s;
            if ((r << s) > 16) r >>= 1;
            a >>= 1;
            b = (b + 1) >> 1;
        }
    } else {
        while (b > 0) {
            size += (b * r) << s;
            if ((r << s) > 16) r >>= 1;
            b >>= 1;
        }
    }
    return size;
}

// The bytes the download writes (texlayout.h).
uint32_t LayoutSize(const HwTextureInfo& t, uint32_t s) {
    const uint32_t bytes = 1u << s;
    if (!Mipmapped(t)) return HwTexturePitch(t.width, bytes) * (uint32_t)HwSingleLevelRows(t.width, t.height);
    // Only the total the chain walk returns is needed, so the per-level callback does nothing.
    return HwForEachChainLevel(t.width, t.height, t.maxLevel + 1, bytes, [](int32_t, uint32_t, uint32_t, int32_t, int32_t) {});
}

} // namespace

// Returns log2 of the bytes per texel: 2 for RGB unless HwRgbTexels16 picks 5-6-5, and 2 for every
// other format not listed.
uint32_t HwTexelShift(uint32_t baseFormat, uint32_t hwOptions, uint32_t colorBits) {
    switch (baseFormat) {
    case GL_RGB:
        return HwRgbTexels16(hwOptions, colorBits) ? 1 : 2;
    case GL_LUMINANCE:
    case GL_INTENSITY:
    case GL_ALPHA:
        return 0;
    case GL_LUMINANCE_ALPHA:
        return 1;
    default:
        return 2;
    }
}

uint32_t HwTextureRequestSize(const HwTextureInfo& t, uint32_t texelShift) {
    const uint32_t rule = RuleSize(t, texelShift), layout = LayoutSize(t, texelShift);
    // Taking the larger of the two sizes makes the block fit both the allocation rule and the
    // bytes the download writes.
    return rule > layout ? rule : layout;
}

uint32_t HwIsTextureSupported(DDContext* dd) {
    HwTextureInfo t;
    return HwCurrentTextureInfo(dd, &t) && t.width <= 512 && t.height <= 512 ? 1u : 0u;
}

uint32_t HwCheckTextureCache(DDContext* dd, IcdDrawable* drawable) {
    HwTextureInfo t;
    if (!HwCurrentTextureInfo(dd, &t)) {
        // With no current texture, the drawable's block is cleared and the result is a miss.
        drawable->textureBlock.handle = 0;
        drawable->textureBlock.offset = 0;
        return 0;
    }
    return HwCheckTextureCacheFor(drawable, t);
}

uintptr_t HwGetTextureBuffer(DDContext* dd, IcdDrawable* drawable) {
    HwTextureInfo t;
    if (!HwCurrentTextureInfo(dd, &t)) return 0;
    const uint32_t s = HwTexelShift(t.baseFormat, drawable->HWOptions, dd->colorBits);
    return HwGetTextureBufferFor(drawable, t, HwTextureRequestSize(t, s));
}
