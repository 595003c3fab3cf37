// The texture unit: the texel formats the chip reads, the level layout of REG_TEX_LEVEL0
// and after, wrapping, nearest and linear filters and the level of detail.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vx4/raster_impl.h"
#include "vx4/raster_words.h"

namespace sim::raster {

using namespace chip;

namespace {

// A field of `bits` bits at `shift` as 0..255.
inline float Field(uint32_t v, uint32_t shift, uint32_t bits) {
    const uint32_t max = (1u << bits) - 1;
    return (float)((v >> shift) & max) * 255.0f / (float)max;
}

inline uint32_t Load(const TextureUnit& u, uint32_t offset, uint32_t bytes) {
    if ((uint64_t)offset + bytes > u.memorySize) {
        u.outside = true;
        return 0;
    }
    uint32_t v = 0;
    std::memcpy(&v, u.base + offset, bytes); // little endian: the low bytes of the word
    return v;
}

// The texel families, one per layout: R, G, B, A fields (bits 0: none, the channel is 255;
// a luminance or intensity byte fills several channels).
template <uint32_t Bytes, uint32_t RS, uint32_t RB, uint32_t GS, uint32_t GB, uint32_t BS, uint32_t BB, uint32_t AS,
          uint32_t AB>
uint32_t Rgba(const TextureUnit& u, uint32_t offset, float rgba[4]) {
    const uint32_t v = Load(u, offset, Bytes);
    rgba[0] = Field(v, RS, RB);
    rgba[1] = Field(v, GS, GB);
    rgba[2] = Field(v, BS, BB);
    rgba[3] = AB ? Field(v, AS, AB) : 255.0f;
    return v;
}

uint32_t Alpha8(const TextureUnit& u, uint32_t offset, float rgba[4]) {
    const uint32_t v = Load(u, offset, 1);
    rgba[0] = rgba[1] = rgba[2] = 255.0f;
    rgba[3] = (float)v;
    return v;
}

uint32_t Luminance8(const TextureUnit& u, uint32_t offset, float rgba[4]) {
    const uint32_t v = Load(u, offset, 1);
    rgba[0] = rgba[1] = rgba[2] = (float)v;
    rgba[3] = 255.0f;
    return v;
}

uint32_t Intensity8(const TextureUnit& u, uint32_t offset, float rgba[4]) {
    const uint32_t v = Load(u, offset, 1);
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = (float)v;
    return v;
}

// Luminance in the first byte, alpha in the second.
uint32_t LuminanceAlpha88(const TextureUnit& u, uint32_t offset, float rgba[4]) {
    const uint32_t v = Load(u, offset, 2);
    rgba[0] = rgba[1] = rgba[2] = (float)(v & 0xFF);
    rgba[3] = (float)(v >> 8);
    return v;
}

// An index into the palette taken by 2D command 11 (words 0xAARRGGBB).
uint32_t Paletted8(const TextureUnit& u, uint32_t offset, float rgba[4]) {
    const uint32_t v = Load(u, offset, 1);
    UnpackArgb(u.palette ? u.palette[v] : 0, rgba);
    return v;
}

struct FormatEntry {
    uint32_t code;
    TexelProc texel;
    uint32_t bytes;
    bool hasColor, hasAlpha;
};

constexpr FormatEntry kFormats[] = {
    {TEXFMT_RGB8_A1, &Rgba<1, 5, 2, 2, 3, 0, 2, 7, 1>, 1, true, true},
    {TEXFMT_RGB332, &Rgba<1, 5, 3, 2, 3, 0, 2, 0, 0>, 1, true, false},
    {TEXFMT_ARGB4444, &Rgba<2, 8, 4, 4, 4, 0, 4, 12, 4>, 2, true, true},
    {TEXFMT_ARGB1555, &Rgba<2, 10, 5, 5, 5, 0, 5, 15, 1>, 2, true, true},
    {TEXFMT_RGB565, &Rgba<2, 11, 5, 5, 6, 0, 5, 0, 0>, 2, true, false},
    {TEXFMT_ARGB8332, &Rgba<2, 5, 3, 2, 3, 0, 2, 8, 8>, 2, true, true},
    {TEXFMT_ARGB8888, &Rgba<4, 16, 8, 8, 8, 0, 8, 24, 8>, 4, true, true},
    {TEXFMT_PAL_RGB888, &Paletted8, 1, true, true},
    {TEXFMT_A8, &Alpha8, 1, false, true},
    {TEXFMT_L8, &Luminance8, 1, true, false},
    {TEXFMT_LA88, &LuminanceAlpha88, 2, true, true},
    {TEXFMT_I8, &Intensity8, 1, true, true},
    {TEXFMT_PAL_RGB444, &Paletted8, 1, true, true},
    {TEXFMT_PAL8, &Paletted8, 1, true, true},
};

const FormatEntry* FormatOf(uint32_t code) {
    for (const FormatEntry& f : kFormats)
        if (f.code == code) return &f;
    return nullptr;
}

// The column of texel coordinate u (in texels) on an axis of `size` texels; -1 for the
// border colour.
inline int32_t Wrap(int32_t i, int32_t size, bool clamp, bool border) {
    if (!clamp) return i & (size - 1); // sizes are powers of two
    if (i >= 0 && i < size) return i;
    if (border) return -1;
    return i < 0 ? 0 : size - 1;
}

// Float to int for texel indices: coordinates far outside any texture saturate.
inline int32_t FloorIndex(float v) {
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return (int32_t)std::floor(v);
}

uint32_t Fetch(const TextureUnit& u, const TexLevel& l, int32_t i, int32_t j, float rgba[4]) {
    i = Wrap(i, l.width, u.clampS, u.border);
    j = Wrap(j, l.height, u.clampT, u.border);
    if (i < 0 || j < 0) {
        std::memcpy(rgba, u.borderColor, 4 * sizeof(float));
        return 0;
    }
    return u.texel(u, l.offset + (uint32_t)j * l.pitch + (uint32_t)i * u.bytes, rgba);
}

void Filter(const TextureUnit& u, const TexLevel& l, bool nearest, float x, float y, float rgba[4], uint32_t* raw) {
    // x, y: the sample point in this level's texels, texel centres at whole numbers + 0.5.
    const int32_t ni = FloorIndex(x), nj = FloorIndex(y);
    if (nearest) {
        *raw = Fetch(u, l, ni, nj, rgba);
        return;
    }
    const int32_t i0 = FloorIndex(x - 0.5f), j0 = FloorIndex(y - 0.5f);
    const float a = (x - 0.5f) - (float)i0, b = (y - 0.5f) - (float)j0;
    float t[4][4];
    uint32_t r[4];
    r[0] = Fetch(u, l, i0, j0, t[0]);
    r[1] = Fetch(u, l, i0 + 1, j0, t[1]);
    r[2] = Fetch(u, l, i0, j0 + 1, t[2]);
    r[3] = Fetch(u, l, i0 + 1, j0 + 1, t[3]);
    const float w[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
    for (int k = 0; k < 4; ++k) rgba[k] = w[0] * t[0][k] + w[1] * t[1][k] + w[2] * t[2][k] + w[3] * t[3][k];
    // The raw value of the texel the sample point lies in.
    *raw = r[(ni != i0 ? 1 : 0) + (nj != j0 ? 2 : 0)];
}

// Whether the filter within a level is NEAREST when minifying, as each driver's word means
// it (TEX_MIN_NOT_LINEAR_FORM).
bool MinifiesNearest(uint32_t tm) {
    if (!(tm & TEX_MIN_NEAREST)) return false;
    const bool levels = (tm & (TEX_MIPMAP | TEX_MIP_BLEND)) != 0;
    return !(levels && (tm & TEX_MIN_NOT_LINEAR_FORM));
}

} // namespace

bool SetUpTexture(TextureUnit& u, const Memory& memory, const DrawJob& job) {
    const uint32_t tm = job.textureMode;
    const FormatEntry* f = FormatOf((tm & TEXMODE_FORMAT_MASK) >> TEXMODE_FORMAT_SHIFT);
    if (!f) return false;
    std::memset(&u, 0, sizeof u);
    u.base = memory.base;
    u.memorySize = memory.size;
    u.texel = f->texel;
    u.bytes = f->bytes;
    u.hasColor = f->hasColor;
    u.hasAlpha = f->hasAlpha;
    u.palette = job.palette ? job.palette->data() : nullptr;
    u.mipmap = (tm & TEX_MIPMAP) != 0;
    u.magNearest = (tm & TEX_MAG_NEAREST) != 0;
    u.minNearest = MinifiesNearest(tm);
    u.clampS = (tm & TEX_CLAMP_S) != 0;
    u.clampT = (tm & TEX_CLAMP_T) != 0;
    u.border = (tm & TEX_BORDER) != 0;
    u.mipBlend = (tm & TEX_MIP_BLEND) != 0;
    u.coarsePass = (tm & TEX_MIP_BLEND_COARSE) != 0;
    u.texelCoordinates = (tm & TEX_NORMALISED) == 0;
    UnpackArgb(job.borderColor, u.borderColor);
    // Levels follow the level registers; each halves the one before, its rows at least 16 bytes.
    const int32_t width = 1 << ((tm >> TEX_WIDTH_SHIFT) & 0xF), height = 1 << ((tm >> TEX_HEIGHT_SHIFT) & 0xF);
    const int32_t maxLevel = (u.mipmap || u.mipBlend) ? (int32_t)((tm >> TEX_MAX_LEVEL_SHIFT) & 0xF) : 0;
    u.lastLevel = maxLevel < (int32_t)TEX_LEVELS ? maxLevel : (int32_t)TEX_LEVELS - 1;
    for (int32_t k = 0; k <= u.lastLevel; ++k) {
        TexLevel& l = u.levels[k];
        l.offset = job.texLevel[k];
        l.pitch = k == 0 ? job.texPitch : std::max(16u, job.texPitch >> k);
        l.width = std::max(1, width >> k);
        l.height = std::max(1, height >> k);
    }
    return true;
}

void SampleTexture(const TextureUnit& u, float s, float t, float rho, float rgba[4], uint32_t* raw,
                   float* levelWeight) {
    // lambda = log2 of the texels per pixel; the level-0 image magnifies up to lambda 0.
    const bool minify = rho > 1.0f;
    // Beyond 2^15 texels a pixel every level is the last one.
    const float lambda = minify ? std::min(0.5f * std::log2(rho), 15.0f) : 0.0f;
    int32_t level = 0;
    if (u.mipBlend) {
        // Two passes, each one level weighted by the fog factor: the finer level with
        // 1 - frac(lambda), the coarser with frac(lambda).
        const float whole = std::floor(lambda), frac = lambda - whole;
        level = (int32_t)whole + (u.coarsePass ? 1 : 0);
        *levelWeight = u.coarsePass ? frac : 1.0f - frac;
    } else if (u.mipmap && minify && lambda > 0.5f) {
        level = (int32_t)(lambda + 0.49995f); // the nearest level
    }
    if (level > u.lastLevel) level = u.lastLevel;
    const TexLevel& l = u.levels[level];
    const TexLevel& l0 = u.levels[0];
    float x, y;
    if (u.texelCoordinates) {
        // Texel units of level 0, whole numbers at texel centres.
        x = (s + 0.5f) * (float)l.width / (float)l0.width;
        y = (t + 0.5f) * (float)l.height / (float)l0.height;
    } else {
        x = s * (float)l.width;
        y = t * (float)l.height;
    }
    Filter(u, l, minify ? u.minNearest : u.magNearest, x, y, rgba, raw);
}

} // namespace sim::raster
