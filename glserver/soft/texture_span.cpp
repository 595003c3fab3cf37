// Textured store spans into the back buffer's memory for the common textures: 2D, REPEAT
// both ways, their levels RGB or RGBA words, magnified LINEAR and minified LINEAR or
// LINEAR_MIPMAP_LINEAR, under any environment (MODULATE, DECAL, BLEND, REPLACE), with no
// fog, alpha test, blend, logic operation or colour mask after them. The picker installs
// a member of the family below, made for the lanes the processor has, the pixel size,
// dithering, mipmapping, the texture's alpha and the environment, in place of the slow
// span. A member takes the span a chunk of pixels at a time: it steps the span's values
// over the chunk one pixel after another (the slow span's additions), then filters the
// chunk and combines, packs and stores it a group of pixels at a time, each pixel a lane
// (texture_lanes.h), so every pixel is the slow span's. Validation installs the members of
// the lane set in force (soft/lanes.h); with none the slow span stays.

#include <array>
#include <utility>

#include "icd/gl_enums.h"
#include "soft/color_rgb_impl.h"
#include "soft/span.h"
#include "soft/texture.h"
#include "soft/texture_lanes.h"
#include "soft/texture_rules.h"

using namespace rgb;

namespace {
namespace texspan {

using lanes::F;
using lanes::I;
using lanes::U;

enum Env { kModulate, kDecal, kBlend, kReplace, kEnvs };

// What a span's pixels share: the texture, the level of detail's inputs, the
// environment's constants and the store's packing.
struct Setup {
    const PerTextureMachine* texture;
    const TextureImage* base;
    const IcdShade* shade;
    int32_t last;
    float minMagSwitch;
    bool steadyQ, unitQ;
    float reciprocals[4]; // of the span's q, when q is the same along it (mipmapped)
    bool unitReciprocals[2]; // those of x, those of y all exactly 1
    float scale[4];       // the front buffer's scales
    float envColor[4];
    lanes::PackRules pack;
};

// The span's flags, read as the slow span reads them (its stippled form from the context).
struct SpanFlags {
    bool smooth, textured, fogged;
};
inline SpanFlags FlagsOf(const DDContext* dd, const IcdShade* shade, bool stippled) {
    if (stippled) return {dd->shadeModel == GL_SMOOTH, dd->texturing != 0, (dd->enableFlags & ENABLE_FOG) != 0};
    return {shade->smoothShaded != 0, shade->textured != 0, shade->fogged != 0};
}

// Whether the whole span lies where the store writes: inside the clip box, in memory.
inline bool SpanInside(const DDContext* dd, const IcdColorBuffer* cb, const IcdSpan* span, int32_t n) {
    return dd->drawable && cb->head.base && InClipBox(dd, span->x, span->y) &&
           (int64_t)span->x + n <= (int64_t)dd->clipBox[2];
}

lanes::PackRules PackRulesOf(const DDContext* dd, const IcdColorBuffer* cb) {
    lanes::PackRules p;
    const int32_t max[4] = {cb->redMax, cb->greenMax, cb->blueMax, cb->alphaMax};
    for (int k = 0; k < 4; ++k) {
        p.max[k] = max[k];
        p.top[k] = (float)max[k];
        p.ditherTop[k] = (p.top[k] + 1.0f) * 16.0f;
        p.shift[k] = (int32_t)dd->pixelShift[k];
    }
    p.alpha = dd->hasAlpha != 0;
    return p;
}

// The level of detail's share of the set-up: mipmapped spans alone measure it.
void SetupLevels(Setup* k, const IcdSpan* span, const IcdShade* shade) {
    k->last = __glDDLastTextureLevel(k->texture);
    k->minMagSwitch = k->texture->minMagSwitch;
    const texrule::RhoReciprocals r = texrule::ReciprocalsAt(shade, span->q);
    const float reciprocals[4] = {r.x0, r.x1, r.y0, r.y1};
    for (int e = 0; e < 4; ++e) k->reciprocals[e] = reciprocals[e];
    k->unitReciprocals[0] = r.x0 == 1.0f && r.x1 == 1.0f;
    k->unitReciprocals[1] = r.y0 == 1.0f && r.y1 == 1.0f;
}

Setup SetupOf(const DDContext* dd, const IcdColorBuffer* cb, const IcdSpan* span, const IcdShade* shade,
              bool mipmap) {
    Setup k;
    k.texture = dd->currentTexture;
    k.base = k.texture->images[0];
    k.shade = shade;
    // With q the same along the span its reciprocals are too, and a q of 1 divides nothing.
    k.steadyQ = shade->dstqdx[2] == 0.0f;
    k.unitQ = k.steadyQ && span->q == 1.0f;
    if (mipmap) SetupLevels(&k, span, shade);
    const IcdColorBuffer& front = dd->frontColorBuffer;
    const float scale[4] = {front.redScale, front.greenScale, front.blueScale, front.alphaScale};
    for (int e = 0; e < 4; ++e) {
        k.scale[e] = scale[e];
        k.envColor[e] = dd->textureEnv.envColor[e];
    }
    k.pack = PackRulesOf(dd, cb);
    return k;
}

// ---- a chunk of the span ---------------------------------------------------------------------------
constexpr int32_t kChunk = 64;

struct Chunk {
    alignas(32) float s[kChunk], t[kChunk], q[kChunk];
    alignas(32) float color[4][kChunk];
    alignas(32) float texel[4][kChunk];
};

// The span's running values: the texture coordinates and the colour at the next pixel.
struct Walk {
    float s, t, q;
    float color[4];
};

// Each pixel's values of the next `count` pixels, stepped as the slow span steps them.
void StepChunk(Chunk& c, Walk& w, const IcdShade* shade, bool smooth, int32_t count) {
    const float ds = shade->dstqdx[0], dt = shade->dstqdx[1], dq = shade->dstqdx[2];
    for (int32_t j = 0; j < count; ++j) {
        c.s[j] = w.s;
        c.t[j] = w.t;
        c.q[j] = w.q;
        w.s += ds;
        w.t += dt;
        w.q += dq;
        for (int k = 0; k < 4; ++k) c.color[k][j] = w.color[k];
        if (smooth)
            for (int k = 0; k < 4; ++k) w.color[k] += shade->dcdx[k];
    }
}

// The live pixels of the group at pixel i of n: set in the masks and inside the span.
template <int N>
[[gnu::always_inline]] inline uint32_t Live(const uint32_t* mask, int32_t i, int32_t n) {
    uint32_t bits = lanes::GroupBits<N>(mask, i);
    const int32_t inside = n - i;
    if (inside < N) bits &= ~((1u << (N - inside)) - 1);
    return bits;
}

// ---- the filter stage ------------------------------------------------------------------------------
// Lanes that read different levels (the group straddles a change of level) are set up one
// by one; a group reading one level takes it whole.
template <int N>
[[gnu::always_inline]] inline lanes::LevelLanes<N> LevelsOf(const Setup& k, const I<N>& level) {
    if (lanes::All<N>(level == level[0])) return lanes::OneLevel<N>(k.texture->images[level[0]]);
    lanes::LevelLanes<N> l;
    l.one = false;
    for (int j = 0; j < N; ++j) lanes::SetLane(l, j, k.texture->images[level[j]]);
    return l;
}

template <int N>
[[gnu::always_inline]] inline I<N> Held(const I<N>& level, const I<N>& last) {
    return level < 0 ? I<N>{} : (level > last ? last : level);
}

// __glDDMipMapFragment's choice for every lane: level 0 magnified, else LINEAR_MIPMAP_LINEAR
// at lambda (TwoLevels): the last level alone at or past it, else two levels mixed by
// lambda's fraction. The level numbers are held to the chain besides.
template <int N, bool Alpha>
[[gnu::always_inline]] inline lanes::Texels<N> MipmapTexel(const Setup& k, const F<N>& s, const F<N>& t, const F<N>& q,
                                                          const F<N>& ss, const F<N>& tt, lanes::LambdaMemo& memo) {
    F<N> r[4];
    bool unit[2] = {false, false};
    if (k.steadyQ) {
        for (int e = 0; e < 4; ++e) r[e] = lanes::Splat<N>(k.reciprocals[e]);
        unit[0] = k.unitReciprocals[0];
        unit[1] = k.unitReciprocals[1];
    } else {
        lanes::Reciprocals<N>(q, k.shade->dstqdx[2], &r[0], &r[1]);
        lanes::Reciprocals<N>(q, k.shade->dstqdy[2], &r[2], &r[3]);
    }
    const F<N> rho = lanes::PolygonRho<N>(k.base, k.shade, s, t, r, unit);
    const I<N> minified = rho > k.minMagSwitch;
    if (!lanes::Any<N>(minified)) return lanes::Linear<N, Alpha>(lanes::OneLevel<N>(k.base), ss, tt);
    const F<N> lambda = memo.Of<N>(rho);
    const I<N> whole = lanes::Trunc<N>(lambda), d = (I<N>)((U<N>)whole + 1u);
    const F<N> f = lambda - lanes::Floor<N>(lambda);
    if (lanes::All<N>(minified) && lanes::All<N>(d == d[0]) && d[0] >= 1 && d[0] <= k.last) {
        // The common case: every lane mixes the same two levels.
        const TextureImage* const* images = k.texture->images;
        lanes::Texels<N> texel = lanes::Linear<N, Alpha>(lanes::OneLevel<N>(images[d[0] - 1]), ss, tt);
        const lanes::Texels<N> upper = lanes::Linear<N, Alpha>(lanes::OneLevel<N>(images[d[0]]), ss, tt);
        for (int c = 0; c < (Alpha ? 4 : 3); ++c) texel.c[c] = (1.0f - f) * texel.c[c] + f * upper.c[c];
        return texel;
    }
    const I<N> last = lanes::SplatI<N>(k.last), beyond = whole >= last;
    const I<N> level0 = Held<N>(minified ? (beyond ? last : (I<N>)((U<N>)d - 1u)) : I<N>{}, last);
    lanes::Texels<N> texel = lanes::Linear<N, Alpha>(LevelsOf<N>(k, level0), ss, tt);
    const I<N> mixed = minified & ~beyond;
    if (!lanes::Any<N>(mixed)) return texel;
    const lanes::Texels<N> upper = lanes::Linear<N, Alpha>(LevelsOf<N>(k, Held<N>(d, last)), ss, tt);
    for (int c = 0; c < (Alpha ? 4 : 3); ++c)
        texel.c[c] = mixed ? (1.0f - f) * texel.c[c] + f * upper.c[c] : texel.c[c];
    return texel;
}

// Filters the live groups of a chunk whose first pixel is pixel `first` of n.
template <int N, bool Mipmap, bool Alpha>
[[gnu::always_inline]] inline void FilterChunk(const Setup& k, Chunk& c, const uint32_t* mask, int32_t first,
                                               int32_t count, int32_t n, lanes::LambdaMemo& memo) {
    const lanes::LevelLanes<N> base = lanes::OneLevel<N>(k.base);
    for (int32_t i = 0; i < count; i += N) {
        if (!Live<N>(mask, first + i, n)) continue;
        const F<N> s = lanes::Load<N>(c.s + i), t = lanes::Load<N>(c.t + i), q = lanes::Load<N>(c.q + i);
        F<N> ss = s, tt = t;
        if (!k.unitQ) {
            // q of either sign of zero textures at (0, 0).
            const I<N> zero = q == 0.0f;
            ss = zero ? F<N>{} : s / q;
            tt = zero ? F<N>{} : t / q;
        }
        const lanes::Texels<N> texel =
            Mipmap ? MipmapTexel<N, Alpha>(k, s, t, q, ss, tt, memo) : lanes::Linear<N, Alpha>(base, ss, tt);
        for (int ch = 0; ch < (Alpha ? 4 : 3); ++ch) lanes::Store<N>(c.texel[ch] + i, texel.c[ch]);
    }
}

typedef void (*FilterProc)(const Setup& k, Chunk& c, const uint32_t* mask, int32_t first, int32_t count, int32_t n,
                           lanes::LambdaMemo& memo);

template <bool Mipmap, bool Alpha>
[[gnu::noinline]] void FilterFour(const Setup& k, Chunk& c, const uint32_t* mask, int32_t first, int32_t count,
                                  int32_t n, lanes::LambdaMemo& memo) {
    FilterChunk<4, Mipmap, Alpha>(k, c, mask, first, count, n, memo);
}
template <bool Mipmap, bool Alpha>
[[gnu::noinline, gnu::target("avx2")]] void FilterEight(const Setup& k, Chunk& c, const uint32_t* mask, int32_t first,
                                                        int32_t count, int32_t n, lanes::LambdaMemo& memo) {
    FilterChunk<8, Mipmap, Alpha>(k, c, mask, first, count, n, memo);
}

// ---- the colour stage ------------------------------------------------------------------------------
// The environment of every lane (texture_filter.cpp's Environment for RGB and RGBA): C the
// fragment's colour, T the texel, S the front buffer's scales, Cc the environment colour.
template <int N, bool Alpha, Env E>
[[gnu::always_inline]] inline void Environment(const Setup& k, F<N> (&C)[4], const F<N> (&T)[4]) {
    const float* S = k.scale;
    const float* Cc = k.envColor;
    for (int c = 0; c < 3; ++c) {
        if constexpr (E == kModulate) C[c] = C[c] * T[c];
        if constexpr (E == kDecal) C[c] = Alpha ? C[c] * (1.0f - T[3]) + S[c] * T[c] * T[3] : S[c] * T[c];
        if constexpr (E == kBlend) C[c] = C[c] * (1.0f - T[c]) + Cc[c] * T[c];
        if constexpr (E == kReplace) C[c] = S[c] * T[c];
    }
    if constexpr (Alpha && (E == kModulate || E == kBlend)) C[3] = C[3] * T[3];
    if constexpr (Alpha && E == kReplace) C[3] = S[3] * T[3];
}

// Combines, packs and stores the live groups of a chunk.
template <int N, typename Px, bool Dithered, bool Alpha, Env E>
[[gnu::always_inline]] inline void ColorChunk(const Setup& k, const Chunk& c, Px* out, const uint32_t* mask,
                                              int32_t first, int32_t count, int32_t n, const I<N>& dither) {
    for (int32_t i = 0; i < count; i += N) {
        const uint32_t live = Live<N>(mask, first + i, n);
        if (!live) continue;
        F<N> C[4], T[4] = {};
        for (int ch = 0; ch < 4; ++ch) C[ch] = lanes::Load<N>(c.color[ch] + i);
        for (int ch = 0; ch < (Alpha ? 4 : 3); ++ch) T[ch] = lanes::Load<N>(c.texel[ch] + i);
        Environment<N, Alpha, E>(k, C, T);
        lanes::StorePixels<N>(out + first + i, lanes::Pack<N, Dithered>(k.pack, C, dither), live);
    }
}

// A rho's lambda depends on nothing else, so the values kept go on from span to span (a
// span of a few pixels would otherwise take a logarithm for each of its first values).
lanes::LambdaMemo& KeptLambdas() {
    thread_local lanes::LambdaMemo memo;
    return memo;
}

// The dither offsets of a group's lanes: a group starts a multiple of four pixels on.
template <int N>
[[gnu::always_inline]] inline I<N> DitherLanes(int32_t x, int32_t y) {
    I<N> d;
    for (int k = 0; k < N; ++k) d[k] = DitherEntry(x + k, y);
    return d;
}

template <int N, typename Px, bool Dithered, bool Mipmap, bool Alpha, Env E>
[[gnu::always_inline]] inline void LaneSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade,
                                            int32_t n, uint32_t* mask, FilterProc filter) {
    const SpanFlags flags = FlagsOf(dd, shade, mask != nullptr);
    if (!flags.textured || flags.fogged || n <= 0 || !SpanInside(dd, cb, span, n)) {
        if (mask) return __glStippleSlowSpan(dd, cb, span, shade, n, mask);
        return __glSlowSpan(dd, cb, span, shade, n);
    }
    const Setup k = SetupOf(dd, cb, span, shade, Mipmap);
    const int32_t x0 = span->x, y = span->y;
    WaitForEngineIfBusy(dd->drawable);
    Px* out = reinterpret_cast<Px*>(cb->head.base) + (ptrdiff_t)MemoryRow(dd, y) * cb->head.outerWidth +
              MemoryColumn(dd, x0);
    Walk w = {span->s, span->t, span->q, {span->color[0], span->color[1], span->color[2], span->color[3]}};
    const I<N> dither = Dithered ? DitherLanes<N>(x0, y) : I<N>{};
    lanes::LambdaMemo& memo = KeptLambdas();
    Chunk c;
    for (int32_t first = 0; first < n; first += kChunk) {
        const int32_t count = n - first < kChunk ? n - first : kChunk, lanesCount = (count + N - 1) / N * N;
        StepChunk(c, w, shade, flags.smooth, lanesCount);
        filter(k, c, mask, first, lanesCount, n, memo);
        ColorChunk<N, Px, Dithered, Alpha, E>(k, c, out, mask, first, lanesCount, n, dither);
    }
}

// The members: four lanes for SSE2, eight for AVX2, the stippled twin taking the masks.
template <typename Px, bool Dithered, bool Mipmap, bool Alpha, Env E>
void FourLanes(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
    LaneSpan<4, Px, Dithered, Mipmap, Alpha, E>(dd, cb, span, shade, n, mask, FilterFour<Mipmap, Alpha>);
}
template <typename Px, bool Dithered, bool Mipmap, bool Alpha, Env E>
[[gnu::target("avx2")]] void EightLanes(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade,
                                        int32_t n, uint32_t* mask) {
    LaneSpan<8, Px, Dithered, Mipmap, Alpha, E>(dd, cb, span, shade, n, mask, FilterEight<Mipmap, Alpha>);
}

struct TexturedMembers {
    CBSpanProc span;
    CBStippledSpanProc stippled;
};
// Index: environment + 4 × (alpha + 2 × (mipmapped + 2 × (dithered + 2 × 32-bit pixels))).
template <bool Eight, size_t K>
constexpr TexturedMembers Member() {
    using Px = std::conditional_t<(K & 32) != 0, uint32_t, uint16_t>;
    constexpr bool dithered = (K & 16) != 0, mipmap = (K & 8) != 0, alpha = (K & 4) != 0;
    constexpr Env env = (Env)(K & 3);
    constexpr CBStippledSpanProc stippled = Eight ? EightLanes<Px, dithered, mipmap, alpha, env>
                                                  : FourLanes<Px, dithered, mipmap, alpha, env>;
    return {[](DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
                stippled(dd, cb, span, shade, n, nullptr);
            },
            stippled};
}
template <bool Eight, size_t... K>
constexpr std::array<TexturedMembers, sizeof...(K)> MakeMembers(std::index_sequence<K...>) {
    return {{Member<Eight, K>()...}};
}
constexpr std::array<TexturedMembers, 64> kTexturedMembers[2] = {MakeMembers<false>(std::make_index_sequence<64>{}),
                                                                 MakeMembers<true>(std::make_index_sequence<64>{})};

// ---- picking ---------------------------------------------------------------------------------------
// Every level the filters can read holds words, in rows of its power-of-two width.
bool WordLevels(const PerTextureMachine* texture, bool mipmapped) {
    const int32_t last = mipmapped ? __glDDLastTextureLevel(texture) : 0;
    for (int32_t level = 0; level <= last; ++level) {
        const TextureImage* image = texture->images[level];
        if (!IsWordTexelImage(image) || image->width != 1 << (image->widthLog2 & 31) || image->height <= 0 ||
            (image->height & (image->height - 1)) != 0)
            return false;
    }
    return true;
}

int32_t EnvOf(uint32_t mode) {
    switch (mode) {
    case GL_MODULATE: return kModulate;
    case GL_DECAL: return kDecal;
    case GL_BLEND: return kBlend;
    case GL_REPLACE: return kReplace;
    default: return -1;
    }
}

// The texture's filters and environment, when the family draws it: the member index's
// environment, alpha and mipmapped bits, or -1.
int32_t TextureKind(const DDContext* dd) {
    const PerTextureMachine* texture = dd->currentTexture;
    if (!texture || texture->dimension != 2) return -1;
    const IcdTextureParams& p = texture->params;
    const uint32_t baseFormat = texture->images[0]->baseFormat;
    const bool mipmapped = p.minFilter == GL_LINEAR_MIPMAP_LINEAR;
    const int32_t env = EnvOf(dd->textureEnv.envMode);
    if (p.wrapS != GL_REPEAT || p.wrapT != GL_REPEAT || p.magFilter != GL_LINEAR ||
        (p.minFilter != GL_LINEAR && !mipmapped) || (baseFormat != GL_RGB && baseFormat != GL_RGBA) || env < 0 ||
        dd->textureFragmentProc != texture->fragmentProc || !WordLevels(texture, mipmapped))
        return -1;
    return env + (baseFormat == GL_RGBA ? 4 : 0) + (mipmapped ? 8 : 0);
}

} // namespace texspan
} // namespace

// ---- the lane set in force (soft/lanes.h) --------------------------------------------------------------
namespace {
namespace lanesets {

SoftLanes BestLanes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? SoftLanes::kEight : SoftLanes::kFour;
}

SoftLanes& InForce() {
    static SoftLanes lanes = BestLanes();
    return lanes;
}

} // namespace lanesets
} // namespace

SoftLanes SoftLanesInForce() { return lanesets::InForce(); }

void SetSoftLanes(SoftLanes lanes) {
    lanesets::InForce() = lanes < lanesets::BestLanes() ? lanes : lanesets::BestLanes();
}

void rgb::PickTexturedSpans(DDContext* dd, IcdColorBuffer* cb) {
    const uint32_t bytes = PixelBytes(dd);
    const SoftLanes lanes = SoftLanesInForce();
    if (lanes == SoftLanes::kNone || !dd->texturing ||
        (dd->enableFlags & (ENABLE_FOG | ENABLE_ALPHA_TEST | ENABLE_BLEND | ENABLE_COLOR_LOGIC_OP)) ||
        dd->colorMasking || (bytes != 2 && bytes != 4) || cb->fetch != FetchRGBDIB)
        return;
    const int32_t kind = texspan::TextureKind(dd);
    if (kind < 0) return;
    const bool dithered = (dd->enableFlags & ENABLE_DITHER) != 0;
    const auto& members = texspan::kTexturedMembers[lanes == SoftLanes::kEight];
    const texspan::TexturedMembers& m = members[(size_t)((bytes == 4 ? 32 : 0) + (dithered ? 16 : 0) + kind)];
    cb->storeSpan = m.span;
    cb->storeStippledSpan = m.stippled;
}
