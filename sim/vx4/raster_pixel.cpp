// The fragment stages: the shade procedures (texture, specular, fog) and the store
// procedures (alpha test, depth test, blending, dither, colour keys, raster operation,
// plane mask), each family made from one template and picked per draw from a constant
// table, so that a pixel runs only the stages its draw's words turned on.
#include <array>
#include <cstring>
#include <utility>

#include "vx4/raster_impl.h"
#include "vx4/raster_words.h"

namespace sim::raster {

using namespace chip;

namespace {

inline float Clamp255(float v) { return v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f; }

inline bool Compare(uint32_t code, double a, double b) {
    switch (code) {
    case NEVER: return false;
    case ALWAYS: return true;
    case LESS: return a < b;
    case LEQUAL: return a <= b;
    case EQUAL: return a == b;
    case GEQUAL: return a >= b;
    case GREATER: return a > b;
    default: return a != b; // NOTEQUAL
    }
}

// ---- texture application ---------------------------------------------------------------------------
// The texel's colour (t) on the fragment's (c), by the environment bits. Channels a format
// does not hold leave the fragment's as they are.
void ApplyTexture(const Setup& s, float c[4], const float t[4]) {
    const TextureUnit& u = s.texture;
    const float at = t[3] * (1.0f / 255.0f);
    const float af = c[3];
    if (u.hasColor) {
        for (int k = 0; k < 3; ++k) {
            const float ct = t[k] * (1.0f / 255.0f);
            if (s.envBlend)
                c[k] = c[k] * (1.0f - ct) + s.envColor[k] * ct;
            else if (s.modulate)
                c[k] = c[k] * ct;
            else if (s.decalAlpha)
                c[k] = c[k] * (1.0f - at) + t[k] * at;
            else
                c[k] = t[k];
        }
    }
    if (s.intensityBlend)
        c[3] = af * (1.0f - at) + s.envColor[3] * at;
    else if (s.texColor || s.decalAlpha || !u.hasAlpha)
        c[3] = af;
    else if (s.texColorAlpha || s.envBlend)
        c[3] = af * at;
    else
        c[3] = t[3]; // replace, and modulate without an alpha bit
}

inline bool InKeyRange(const Setup& s, const float t[4]) {
    for (int k = 0; k < 3; ++k)
        if (t[k] + 0.5f < s.keyLow[k] || t[k] - 0.5f > s.keyHigh[k]) return false;
    return true;
}

// How a fragment is fogged: not, by the vertices' factor, or by the fog table at its depth.
enum FogKind { FOG_NONE, FOG_VERTEX, FOG_TABLE, kFogKinds };

// The fog table's factor at depth z, linear between entries.
inline float TableFog(const Setup& s, double z) {
    constexpr double kLast = kFogTableEntries - 1;
    double at = z * s.fogStepsPerZ;
    at = at > 0.0 ? (at < kLast ? at : kLast) : 0.0; // NaN gives 0
    const int i = (int)at;
    const int next = i < (int)kLast ? i + 1 : i;
    const double w = at - i;
    return (float)((s.fogTable[i] * (1.0 - w) + s.fogTable[next] * w) * (1.0 / 255.0));
}

template <bool Tex, bool Specular, FogKind Fog>
bool Shade(const Setup& s, Fragment& f) {
    if constexpr (Tex) {
        float t[4];
        SampleTexture(s.texture, f.s, f.t, f.rho, t, &f.source, &f.fog);
        if (s.texKey && InKeyRange(s, t)) return false;
        ApplyTexture(s, f.color, t);
    }
    if constexpr (Specular)
        for (int k = 0; k < 3; ++k) f.color[k] = Clamp255(f.color[k] + f.specular[k]);
    if constexpr (Fog != FOG_NONE) {
        const float factor = Fog == FOG_TABLE ? TableFog(s, f.z) : f.fog;
        const float w = factor > 0.0f ? (factor < 1.0f ? factor : 1.0f) : 0.0f;
        for (int k = 0; k < 3; ++k) f.color[k] = w * f.color[k] + (1.0f - w) * s.fogColor[k];
    }
    return true;
}

template <size_t... K>
constexpr std::array<ShadeProc, sizeof...(K)> MakeShades(std::index_sequence<K...>) {
    return {&Shade<(K / kFogKinds & 2) != 0, (K / kFogKinds & 1) != 0, (FogKind)(K % kFogKinds)>...};
}
constexpr auto kShades = MakeShades(std::make_index_sequence<4 * kFogKinds>{});

// ---- blending ------------------------------------------------------------------------------------
// A factor (0..1) for channel k; `other` is the colour the factor code's COLOR names
// (the destination for a source factor, the source for a destination factor).
inline float Factor(uint32_t code, int k, const float src[4], const float dst[4], const float other[4]) {
    switch (code) {
    case F_ZERO: return 0.0f;
    case F_ONE: return 1.0f;
    case F_COLOR: return other[k] * (1.0f / 255.0f);
    case F_ONE_MINUS_COLOR: return 1.0f - other[k] * (1.0f / 255.0f);
    case F_SRC_ALPHA: return src[3] * (1.0f / 255.0f);
    case F_ONE_MINUS_SRC_ALPHA: return 1.0f - src[3] * (1.0f / 255.0f);
    case F_DST_ALPHA: return dst[3] * (1.0f / 255.0f);
    case F_ONE_MINUS_DST_ALPHA: return 1.0f - dst[3] * (1.0f / 255.0f);
    case F_SRC_ALPHA_SATURATE: {
        if (k == 3) return 1.0f;
        const float as = src[3] * (1.0f / 255.0f), ad = 1.0f - dst[3] * (1.0f / 255.0f);
        return as < ad ? as : ad;
    }
    default: return 0.0f;
    }
}

void Blend(const Setup& s, float c[4], const float d[4]) {
    float out[4];
    for (int k = 0; k < 4; ++k)
        out[k] = Clamp255(c[k] * Factor(s.srcFactor, k, c, d, d) + d[k] * Factor(s.dstFactor, k, c, d, c));
    std::memcpy(c, out, sizeof out);
}

// The 4 × 4 ordered dither, in sixteenths of the last bit kept.
constexpr int32_t kDither[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

uint32_t PackDithered(PixelKind kind, const float c[4], int32_t x, int32_t y) {
    // Each channel: (trunc(v × 16 + 0.5) + D) >> 4 of its value in the field's units.
    const PixelLayout& l = kPixelLayouts[kind];
    const int32_t d = kDither[((y & 3) << 2) | (x & 3)];
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
        if (!l.bits[k]) continue;
        const int32_t max = (1 << l.bits[k]) - 1;
        float v = c[k] * (float)max / 255.0f * 16.0f + 0.5f;
        v = v > 0.0f ? (v < (float)(max + 1) * 16.0f ? v : (float)(max + 1) * 16.0f) : 0.0f;
        int32_t q = ((int32_t)v + d) >> 4;
        q = q > max ? max : q;
        pixel |= (uint32_t)q << l.shift[k];
    }
    return pixel;
}

// ---- the store ------------------------------------------------------------------------------------
inline bool Reach(const Setup& s, uint64_t address, uint32_t bytes) {
    if (address + bytes <= s.memory.size) return true;
    s.outside = true;
    return false;
}

inline uint32_t LoadWord(const uint8_t* p, uint32_t bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

// The depth test and write; false when the fragment fails.
bool DepthStage(const Setup& s, int32_t x, int32_t y, const Fragment& f) {
    const uint64_t a = (uint64_t)s.depthOffset + (uint64_t)y * s.depthPitch + (uint64_t)x * s.depthBytes;
    if (!Reach(s, a, s.depthBytes)) return false;
    uint8_t* p = s.memory.base + a;
    double z = f.z;
    z = z > 0.0 ? (z < s.depthMax ? z : s.depthMax) : 0.0; // NaN gives 0
    const uint32_t fragmentZ = (uint32_t)z;
    if (!Compare(s.depthFunc, fragmentZ, LoadWord(p, s.depthBytes))) return false;
    if (s.depthWrite) std::memcpy(p, &fragmentZ, s.depthBytes);
    return true;
}

template <PixelKind P, bool Depth, bool Ops>
void Store(const Setup& s, int32_t x, int32_t y, Fragment& f) {
    float* c = f.color;
    if constexpr (Ops) {
        if (s.primitiveAlpha) c[3] = s.primAlpha;
        if (s.alphaTest && !Compare(s.alphaFunc, (uint32_t)(Clamp255(c[3]) + 0.5f), s.alphaRef)) return;
    }
    if constexpr (Depth)
        if (!DepthStage(s, x, y, f)) return;
    constexpr uint32_t bytes = PixelBytes(P);
    const uint64_t a = (uint64_t)s.destOffset + (uint64_t)y * s.destPitch + (uint64_t)x * bytes;
    if (!Reach(s, a, bytes)) return;
    uint8_t* p = s.memory.base + a;
    uint32_t pixel;
    if constexpr (Ops) {
        const uint32_t old = LoadWord(p, bytes);
        if (s.blend) {
            float d[4];
            UnpackPixel(P, old, d);
            Blend(s, c, d);
        }
        pixel = s.dither ? PackDithered(P, c, x, y) : PackPixel(P, c);
        const uint32_t source = s.textured ? f.source : pixel;
        if ((s.keyMode == DEST_FORMAT_KEY_SOURCE && source == s.key) ||
            (s.keyMode == DEST_FORMAT_KEY_DEST && old != s.key))
            return;
        pixel = ApplyRop(s.rop, pixel, old);
        pixel = (old & ~s.planeMask) | (pixel & s.planeMask);
    } else {
        pixel = PackPixel(P, c);
    }
    std::memcpy(p, &pixel, bytes);
}

template <size_t... K>
constexpr std::array<StoreProc, sizeof...(K)> MakeStores(std::index_sequence<K...>) {
    return {&Store<(PixelKind)(K >> 2), (K & 2) != 0, (K & 1) != 0>...};
}
constexpr auto kStores = MakeStores(std::make_index_sequence<4 * kPixelKinds>{});

} // namespace

void PickStages(Setup& s) {
    const FogKind fog = s.tableFog ? FOG_TABLE : s.fog ? FOG_VERTEX : FOG_NONE;
    s.shade = kShades[((s.textured ? 2 : 0) | (s.specular ? 1 : 0)) * kFogKinds + fog];
    const uint32_t fullMask = PixelMask(s.pixel);
    const bool ops = s.primitiveAlpha || s.alphaTest || s.blend || s.dither || s.rop != CMD_ROP_COPY ||
                     s.keyMode == DEST_FORMAT_KEY_SOURCE || s.keyMode == DEST_FORMAT_KEY_DEST ||
                     s.planeMask != fullMask;
    s.store = kStores[((uint32_t)s.pixel << 2) | (s.depthTest ? 2 : 0) | (ops ? 1 : 0)];
}

} // namespace sim::raster
