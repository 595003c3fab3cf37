// Textured store spans into the back buffer's memory, for every state a texture of GL 1.1
// can be drawn in: NEAREST and LINEAR and the four mipmap filters, REPEAT and CLAMP
// along each axis, every environment, levels of every base format (RGB and RGBA words,
// LUMINANCE, ALPHA, INTENSITY and LUMINANCE_ALPHA floats, or colour indexes read through
// the texture's colour table), 2D or 1D, with a border or without, and after the texture the fog,
// alpha test, blending, logic operation and colour mask the slow span applies. A member of
// the family below, made for the lane set and the pixel size, replaces the slow span; it
// takes the span a chunk of pixels at a time: it steps the span's values over the chunk one
// pixel after another (the slow span's additions), then runs the chunk through stages, each
// a group of pixels at a time, each pixel a lane (texture_lanes.h, sample_lanes.h): filter,
// environment, fog, alpha test, blend, then pack and store, then the merge with the old
// pixel. The stages are members of constant tables made from one template each over the
// state (filter and wrap modes and the level's storage; base format and environment; fog
// mode; blend factors; blend function, dither and merge of the store; logic operation);
// the member chosen for a context and record is kept by the
// thread, with the constants of the state, until the next validation, so no state is looked
// at per pixel. Every operation is the slow span's, in its order, so
// every pixel is the slow span's. Validation installs the members of the lane set in force
// (soft/lanes.h); with none the slow span stays. With the alpha test and a stencil or depth
// test after it, a twin of the member tests the textured alpha first, in the chain's alpha
// slot, and keeps the chunks it filtered for the store.

#include <immintrin.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "depth/depth_internal.h"
#include "icd/gl_enums.h"
#include "soft/blend_procs.h"
#include "soft/color_rgb_impl.h"
#include "soft/fog.h"
#include "soft/pick.h"
#include "soft/sample_lanes.h"
#include "soft/sample_shapes.h"
#include "soft/span.h"
#include "soft/texture.h"
#include "soft/texture_lanes.h"
#include "soft/texture_rules.h"

using namespace rgb;

namespace {
namespace texspan {

using lanes::F;
using lanes::I;
using lanes::Storage;
using lanes::U;

#define STAGE_INLINE [[gnu::always_inline]] inline

// The state the tables are indexed by.
enum MinKind { kMinNearest, kMinLinear, kNMN, kLMN, kNML, kLML, kMinKinds };
enum Base { bA, bRGB, bRGBA, bL, bLA, bI, kBases };
enum Env { kModulate, kDecal, kBlend, kReplace, kEnvs };
enum BlendKind { kNoBlend, kSaZero, kSaOne, kSaMsa, kMsaSa, kAnyBlend, kBlendKinds };

constexpr Storage StorageOf(Base b) {
    return b == bRGB ? Storage::kWord3 : b == bRGBA ? Storage::kWord4 : b == bLA ? Storage::kFloat2 : Storage::kFloat1;
}

// What the spans share until the next validation: the texture, the constants of the
// environment, fog, blend and merge, and the store's packing.
struct Constants {
    DDContext* dd;
    IcdColorBuffer* cb;
    const PerTextureMachine* texture;
    const TextureImage* base;
    int32_t last;
    float minMagSwitch;
    float border[4];         // the border colour's fields, in the level's order
    float scale[4];          // the front buffer's scales
    float envColor[4];
    float fogColor[3];       // in the buffer's units
    float fogDensity, fogStart, fogEnd;
    const uint8_t* alphaTable;
    int32_t alphaMax;
    // The table's passing entries, which every compare function makes one run of: entries
    // alphaLow to alphaHigh pass, or with alphaOutside every entry but those; a table of
    // another shape is read entry by entry (alphaByTable).
    int32_t alphaLow, alphaHigh;
    bool alphaOutside, alphaByTable;
    float blendScale[4], oneOverAlphaMax, alphaScale; // blending's clamps and factors
    float oneOverMax[4];     // the front buffer's reciprocals of its channels' largest values
    uint32_t logicOp, channels, write, keep;
    bool logic, masking;
    lanes::PackRules pack;
    // The other levels' samplers (sample_shapes.h), NEAREST and LINEAR, and their rules.
    void (*rowSamplers[2])() = {};
    int32_t shapeKeep = -1, paletteMask = 0;
    bool bordered = false, fullRows = false;
    const uint32_t* palette = nullptr;
};

// What a span's pixels share besides: the level of detail's inputs and the dither of its row.
struct Setup : Constants {
    const IcdShade* shade;
    bool steadyQ, unitQ;
    float reciprocals[4];    // of the span's q, when q is the same along it (level of detail)
    bool unitReciprocals[2]; // those of x, those of y all exactly 1
    int32_t x0, y;
    alignas(32) int32_t dither[8]; // of a group's lanes: a group starts a multiple of four pixels on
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

// The level of detail's share of a span's set-up: only spans that measure it.
void SetupLevels(Setup* k, const IcdSpan* span, const IcdShade* shade) {
    const texrule::RhoReciprocals r = texrule::ReciprocalsAt(shade, span->q);
    const float reciprocals[4] = {r.x0, r.x1, r.y0, r.y1};
    for (int e = 0; e < 4; ++e) k->reciprocals[e] = reciprocals[e];
    k->unitReciprocals[0] = r.x0 == 1.0f && r.x1 == 1.0f;
    k->unitReciprocals[1] = r.y0 == 1.0f && r.y1 == 1.0f;
}

// The border colour's fields as the base format's extract procedure gives them.
void ConstantsOfBorder(Constants* k, Base base) {
    const float* c = k->texture->params.borderColor;
    const int fields[kBases][4] = {{3}, {0, 1, 2}, {0, 1, 2, 3}, {0}, {0, 3}, {0}};
    for (int e = 0; e < 4; ++e) k->border[e] = c[fields[base][e]];
}

// The alpha-test table as a run of passing entries (or of failing ones).
void AlphaRunOf(Constants* k) {
    const uint8_t* t = k->alphaTable;
    k->alphaLow = 1;
    k->alphaHigh = 0;
    k->alphaOutside = false;
    k->alphaByTable = false;
    if (!t) return;
    // The first and last entries of the kind the ends are not, and whether all between are.
    const bool pass = t[0] != 0 && t[k->alphaMax] != 0;
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i <= k->alphaMax; ++i)
        if ((t[i] != 0) != pass) {
            if (first < 0) first = i;
            last = i;
        }
    for (int32_t i = first; first >= 0 && i <= last; ++i)
        if ((t[i] != 0) == pass) k->alphaByTable = true;
    if (first < 0) {
        // One kind throughout.
        k->alphaOutside = pass;
        return;
    }
    k->alphaLow = first;
    k->alphaHigh = last;
    k->alphaOutside = pass;
}

// After the texture: fog, alpha test, blend and the merge with the old pixel.
void ConstantsOfFragment(Constants* k, const DDContext* dd, const IcdColorBuffer* cb) {
    for (int e = 0; e < 3; ++e) k->fogColor[e] = dd->fogState.color[e] * dd->vertexColorScale[e];
    k->fogDensity = dd->fogState.density;
    k->fogStart = dd->fogState.start;
    k->fogEnd = dd->fogState.end;
    const IcdColorBuffer& front = dd->frontColorBuffer;
    k->alphaTable = front.alphaTestTable;
    k->alphaMax = front.alphaMax;
    AlphaRunOf(k);
    // Blending reads the record the context names as its front buffer.
    const IcdColorBuffer* blend = dd->frontBuffer;
    const float blendScale[4] = {blend->redScale, blend->greenScale, blend->blueScale, blend->alphaScale};
    for (int e = 0; e < 4; ++e) {
        k->blendScale[e] = blendScale[e];
        k->oneOverMax[e] = blend->oneOverColorMax[e];
    }
    k->oneOverAlphaMax = blend->oneOverColorMax[3];
    k->alphaScale = cb->alphaScale;
    k->logicOp = dd->rasterState.logicOp;
    k->channels = ChannelBits(dd, cb);
    k->write = dd->colorWriteMask;
    k->keep = dd->colorKeepMask;
    k->logic = (dd->enableFlags & ENABLE_COLOR_LOGIC_OP) != 0;
    k->masking = dd->colorMasking != 0;
}

Constants ConstantsOf(DDContext* dd, IcdColorBuffer* cb, bool measures, Base base) {
    Constants k;
    k.dd = dd;
    k.cb = cb;
    k.texture = dd->currentTexture;
    k.base = k.texture->images[0];
    k.last = measures ? __glDDLastTextureLevel(k.texture) : 0;
    k.minMagSwitch = k.texture->minMagSwitch;
    ConstantsOfBorder(&k, base);
    const IcdColorBuffer& front = dd->frontColorBuffer;
    const float scale[4] = {front.redScale, front.greenScale, front.blueScale, front.alphaScale};
    for (int e = 0; e < 4; ++e) {
        k.scale[e] = scale[e];
        k.envColor[e] = dd->textureEnv.envColor[e];
    }
    ConstantsOfFragment(&k, dd, cb);
    k.pack = PackRulesOf(dd, cb);
    return k;
}

// The span's share of the set-up: its level of detail's inputs, place and dither.
void SetupSpan(Setup* k, const IcdSpan* span, const IcdShade* shade, bool measures) {
    k->shade = shade;
    // With q the same along the span its reciprocals are too, and a q of 1 divides nothing.
    k->steadyQ = shade->dstqdx[2] == 0.0f;
    k->unitQ = k->steadyQ && span->q == 1.0f;
    if (measures) SetupLevels(k, span, shade);
    k->x0 = span->x;
    k->y = span->y;
    for (int e = 0; e < 8; ++e) k->dither[e] = DitherEntry(k->x0 + e, k->y);
}

// ---- a chunk of the span ---------------------------------------------------------------------------
constexpr int32_t kChunk = 64;

struct Chunk {
    alignas(32) float s[kChunk], t[kChunk], q[kChunk], fog[kChunk];
    alignas(32) float color[4][kChunk];
    alignas(32) float texel[4][kChunk];
    alignas(32) float old[4][kChunk], term[4][kChunk]; // the blend's old colours, and them times their factor
    alignas(32) uint32_t pixel[kChunk]; // packed, for the merge with the old pixels
    uint64_t live; // pixel j of the chunk at bit 63 − j: in the masks, inside the span, passing
    int32_t count; // of its pixels inside the span
};

// The span's running values: the texture coordinates, fog and colour at the next pixel.
struct Walk {
    float s, t, q, fog;
    float color[4];
};

// Each pixel's values of the next `count` pixels (a multiple of four), stepped as the slow
// span steps them: each value by its own additions, one pixel after another, four values
// in the lanes of one register (s, t, q and fog; the colour), four pixels turned into the
// chunk's rows at a time. Without fog its value steps by nothing (it is never read).
void StepChunk(Chunk& c, Walk& w, const IcdShade* shade, const SpanFlags& flags, int32_t count) {
    __m128 stqf = _mm_setr_ps(w.s, w.t, w.q, w.fog);
    const __m128 dstqf =
        _mm_setr_ps(shade->dstqdx[0], shade->dstqdx[1], shade->dstqdx[2], flags.fogged ? shade->dfogdx : 0.0f);
    __m128 color = _mm_loadu_ps(w.color);
    const __m128 dc = _mm_loadu_ps(shade->dcdx);
    for (int32_t j = 0; j < count; j += 4) {
        __m128 v[4], rgba[4];
        for (int p = 0; p < 4; ++p) {
            v[p] = stqf;
            stqf = _mm_add_ps(stqf, dstqf);
            rgba[p] = color;
            if (flags.smooth) color = _mm_add_ps(color, dc);
        }
        _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
        _MM_TRANSPOSE4_PS(rgba[0], rgba[1], rgba[2], rgba[3]);
        float* const rows[4] = {c.s, c.t, c.q, c.fog};
        for (int k = 0; k < 4; ++k) {
            _mm_store_ps(rows[k] + j, v[k]);
            _mm_store_ps(c.color[k] + j, rgba[k]);
        }
    }
    float values[4];
    _mm_storeu_ps(values, stqf);
    w.s = values[0];
    w.t = values[1];
    w.q = values[2];
    w.fog = values[3];
    _mm_storeu_ps(w.color, color);
}

// The chunk's pixels from pixel `first` of n: how many lie inside the span, and which are
// live: set in the masks (if any), inside.
void TakeLive(Chunk& c, const uint32_t* mask, int32_t first, int32_t n) {
    uint64_t bits = ~0ull;
    if (mask) {
        const uint32_t low = first + 32 < n ? mask[(first >> 5) + 1] : 0u;
        bits = (uint64_t)mask[first >> 5] << 32 | low;
    }
    const int32_t inside = n - first;
    if (inside < kChunk) bits &= ~(~0ull >> inside);
    c.live = bits;
    c.count = inside < kChunk ? inside : kChunk;
}

// Whether the group at pixel i of the chunk lies wholly inside the span.
template <int N>
STAGE_INLINE bool GroupWhole(const Chunk& c, int32_t i) {
    return i + N <= c.count;
}

// The lanes of the group at pixel i whose old pixels a stage reads: all of a group wholly
// inside the span, whose dead lanes are read without a branch and their values left
// unused; else the live ones.
template <int N>
STAGE_INLINE uint32_t ReadLanes(const Chunk& c, uint32_t live, int32_t i) {
    return GroupWhole<N>(c, i) ? (1u << N) - 1 : live;
}

// The live lanes of the group at pixel i of the chunk, lane 0 in the top bit of the N.
template <int N>
STAGE_INLINE uint32_t GroupLive(uint64_t live, int32_t i) {
    return (uint32_t)((live << i) >> (64 - N));
}

typedef void (*FilterProc)(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo);
typedef void (*ChunkProc)(const Setup& k, Chunk& c, int32_t count);
typedef void (*StoreProc)(const Setup& k, Chunk& c, void* out, int32_t first, int32_t count);

// ---- the filter stage ------------------------------------------------------------------------------
// rho of every lane (texrule::PolygonRho at the lanes' s, t and q).
template <int N>
STAGE_INLINE F<N> RhoOf(const Setup& k, const F<N>& s, const F<N>& t, const F<N>& q) {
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
    return lanes::PolygonRho<N>(k.base, k.shade, s, t, r, unit);
}

template <int N>
STAGE_INLINE I<N> Held(const I<N>& level, const I<N>& last) {
    return level < 0 ? I<N>{} : (level > last ? last : level);
}

// One image sampled for a group, out of line: the filters that measure rho sample up to
// three images a group, and each sampler is shared by all of them.
template <int N, Storage S, bool RepeatS, bool RepeatT, bool IsLinear>
[[gnu::noinline]] void SampleFour(const lanes::Levels<N>& l, const F<N>& s, const F<N>& t, const float* border,
                                  lanes::Texel<N, S>* out) {
    lanes::PutTexel<N, S>(out, lanes::Sample<N, S, RepeatS, RepeatT, IsLinear>(l, s, t, border));
}
template <int N, Storage S, bool RepeatS, bool RepeatT, bool IsLinear>
[[gnu::noinline, gnu::target("avx2")]] void SampleEight(const lanes::Levels<N>& l, const F<N>& s, const F<N>& t,
                                                        const float* border, lanes::Texel<N, S>* out) {
    lanes::PutTexel<N, S>(out, lanes::Sample<N, S, RepeatS, RepeatT, IsLinear>(l, s, t, border));
}
template <int N, Storage S, bool RepeatS, bool RepeatT, bool IsLinear>
STAGE_INLINE lanes::Texel<N, S> SampleApart(const lanes::Levels<N>& l, const F<N>& s, const F<N>& t, const float* border) {
    lanes::Texel<N, S> out;
    if constexpr (N == 8)
        SampleEight<N, S, RepeatS, RepeatT, IsLinear>(l, s, t, border, &out);
    else
        SampleFour<N, S, RepeatS, RepeatT, IsLinear>(l, s, t, border, &out);
    return lanes::TakeTexel<N, S>(out);
}

// Two levels every lane reads, sampled and mixed by lambda's fraction f in one call: the
// common case of the *_MIPMAP_LINEAR filters, its two samplers inlined side by side so
// neither level's texels go through memory and the two levels' work can overlap.
template <int N, Storage S, bool RepeatS, bool RepeatT, bool IsLinear>
STAGE_INLINE void SampleMixed(const TextureImage* const* two, const F<N>& s, const F<N>& t, const F<N>& f,
                              const float* border, lanes::Texel<N, S>* out) {
    using lanes::OneImage;
    const lanes::Texel<N, S> lower = lanes::Sample<N, S, RepeatS, RepeatT, IsLinear>(OneImage<N>(two[0]), s, t, border);
    const lanes::Texel<N, S> upper = lanes::Sample<N, S, RepeatS, RepeatT, IsLinear>(OneImage<N>(two[1]), s, t, border);
    lanes::PutTexel<N, S>(out, lanes::Mix<N, S>(lanes::SplatI<N>(-1), f, lower, upper));
}
template <int N, Storage S, bool RepeatS, bool RepeatT, bool IsLinear>
[[gnu::noinline]] void SampleMixedFour(const TextureImage* const* two, const F<N>& s, const F<N>& t, const F<N>& f,
                                       const float* border, lanes::Texel<N, S>* out) {
    SampleMixed<N, S, RepeatS, RepeatT, IsLinear>(two, s, t, f, border, out);
}
template <int N, Storage S, bool RepeatS, bool RepeatT, bool IsLinear>
[[gnu::noinline, gnu::target("avx2")]] void SampleMixedEight(const TextureImage* const* two, const F<N>& s,
                                                             const F<N>& t, const F<N>& f, const float* border,
                                                             lanes::Texel<N, S>* out) {
    SampleMixed<N, S, RepeatS, RepeatT, IsLinear>(two, s, t, f, border, out);
}

// How a filter group reads the levels: the plain 2D levels of the base format here, the
// other shapes through the samplers validation chose (ShapedSource below). Sample<Linear>
// samples levels with the filter (Inline: in the caller, for the group that only samples),
// At gives each lane's level, and Mixed samples two levels every lane reads and mixes them
// by f in one call where the source has such a call (false: it has none). kFinite: every
// texel is finite (bytes of words, never the border colour, which may be any float).
template <int N, Storage S, bool RepeatS, bool RepeatT>
struct PlainSource {
    using Levels = lanes::Levels<N>;
    static constexpr bool kFinite = (S == Storage::kWord3 || S == Storage::kWord4) && RepeatS && RepeatT;
    const float* border;
    template <bool Linear, bool Inline = false>
    STAGE_INLINE lanes::Texel<N, S> Sample(const Levels& l, const F<N>& s, const F<N>& t) const {
        if constexpr (Inline) return lanes::Sample<N, S, RepeatS, RepeatT, Linear>(l, s, t, border);
        return SampleApart<N, S, RepeatS, RepeatT, Linear>(l, s, t, border);
    }
    STAGE_INLINE Levels At(const TextureImage* const* images, const I<N>& level) const {
        return lanes::LaneImages<N>(images, level);
    }
    template <bool Linear>
    STAGE_INLINE bool Mixed(const TextureImage* const* two, const F<N>& s, const F<N>& t, const F<N>& f,
                            lanes::Texel<N, S>* out) const {
        if constexpr (N == 8)
            SampleMixedEight<N, S, RepeatS, RepeatT, Linear>(two, s, t, f, border, out);
        else
            SampleMixedFour<N, S, RepeatS, RepeatT, Linear>(two, s, t, f, border, out);
        return true;
    }
};

// The texture fragment procedure's choice for every lane: the fast one samples level 0
// with the magnification filter; the others measure rho, magnify at or below the switch
// and minify above it, the mipmap filters at lambda: NEAREST_MIPMAP_* the level nearest
// it, *_MIPMAP_LINEAR the two levels around it mixed by its fraction (the last alone at or
// past it). A group whose lanes share their levels reads them whole; one that straddles a
// change of level reads each lane's own.
template <int N, Storage S, bool MagLinear, MinKind M, typename Source>
STAGE_INLINE lanes::Texel<N, S> FilterGroup(const Setup& k, const Source& src, const typename Source::Levels& base,
                                            const F<N>& s, const F<N>& t, const F<N>& q, const F<N>& ss,
                                            const F<N>& tt, lanes::LambdaMemo& memo) {
    constexpr bool minLinear = M == kMinLinear || M == kLMN || M == kLML, mipmap = M >= kNMN;
    if constexpr (!mipmap && minLinear == MagLinear) {
        return src.template Sample<MagLinear, true>(base, ss, tt);
    } else {
        const F<N> rho = RhoOf<N>(k, s, t, q);
        const I<N> minified = rho > k.minMagSwitch;
        if (!lanes::Any<N>(minified)) return src.template Sample<MagLinear>(base, ss, tt);
        const bool all = lanes::All<N>(minified);
        if constexpr (!mipmap) {
            const lanes::Texel<N, S> texel = src.template Sample<minLinear>(base, ss, tt);
            if (all) return texel;
            return lanes::Select<N, S>(minified, texel, src.template Sample<MagLinear>(base, ss, tt));
        } else {
            const F<N> lambda = memo.Of<N>(rho);
            const TextureImage* const* images = k.texture->images;
            const I<N> last = lanes::SplatI<N>(k.last);
            if constexpr (M == kNMN || M == kLMN) {
                I<N> level = lambda <= 0.5f ? I<N>{} : lanes::Trunc<N>(lambda + texrule::kNearestLevelRounding);
                level = Held<N>(minified ? level : I<N>{}, last);
                const lanes::Texel<N, S> texel = src.template Sample<minLinear>(src.At(images, level), ss, tt);
                if (minLinear == MagLinear || all) return texel;
                return lanes::Select<N, S>(minified, texel, src.template Sample<MagLinear>(base, ss, tt));
            } else {
                const I<N> whole = lanes::Trunc<N>(lambda), d = (I<N>)((U<N>)whole + 1u);
                const F<N> f = lambda - lanes::Floor<N>(lambda);
                // The common case: every lane mixes the same two levels.
                if (all && lanes::All<N>(d == d[0]) && d[0] >= 1 && d[0] <= k.last) {
                    // At a whole lambda the upper level weighs 0: (1 − 0) × a + 0 × b is a
                    // itself wherever b is finite, so the lower level alone serves.
                    if (Source::kFinite && !lanes::Any<N>(f != 0.0f))
                        return src.template Sample<minLinear>(src.At(images, (I<N>)((U<N>)d - 1u)), ss, tt);
                    lanes::Texel<N, S> two;
                    if (src.template Mixed<minLinear>(images + d[0] - 1, ss, tt, f, &two))
                        return lanes::TakeTexel<N, S>(two);
                }
                const I<N> beyond = whole >= last;
                const I<N> level0 = Held<N>(minified ? (beyond ? last : (I<N>)((U<N>)d - 1u)) : I<N>{}, last);
                lanes::Texel<N, S> texel = src.template Sample<minLinear>(src.At(images, level0), ss, tt);
                if (minLinear != MagLinear && !all)
                    texel = lanes::Select<N, S>(minified, texel, src.template Sample<MagLinear>(base, ss, tt));
                const I<N> mixed = minified & ~beyond;
                if (!lanes::Any<N>(mixed)) return texel;
                const lanes::Texel<N, S> upper = src.template Sample<minLinear>(src.At(images, Held<N>(d, last)), ss, tt);
                return lanes::Mix<N, S>(mixed, f, texel, upper);
            }
        }
    }
}

// Filters the live groups of a chunk, through `src` from the base level `base`.
template <int N, Storage S, bool MagLinear, MinKind M, typename Source>
STAGE_INLINE void FilterGroups(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo, const Source& src,
                               const typename Source::Levels& base) {
    for (int32_t i = 0; i < count; i += N) {
        if (!GroupLive<N>(c.live, i)) continue;
        const F<N> s = lanes::Load<N>(c.s + i), t = lanes::Load<N>(c.t + i), q = lanes::Load<N>(c.q + i);
        F<N> ss = s, tt = t;
        if (!k.unitQ) {
            // q of either sign of zero textures at (0, 0).
            const I<N> zero = q == 0.0f;
            ss = zero ? F<N>{} : s / q;
            tt = zero ? F<N>{} : t / q;
        }
        const lanes::Texel<N, S> texel = FilterGroup<N, S, MagLinear, M>(k, src, base, s, t, q, ss, tt, memo);
        for (int f = 0; f < lanes::kFields<S>; ++f) lanes::Store<N>(c.texel[f] + i, texel.f[f]);
    }
}

template <int N, Storage S, bool RepeatS, bool RepeatT, bool MagLinear, MinKind M>
STAGE_INLINE void FilterChunk(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo) {
    FilterGroups<N, S, MagLinear, M>(k, c, count, memo, PlainSource<N, S, RepeatS, RepeatT>{k.border},
                                     lanes::OneImage<N>(k.base));
}

// Index: min filter + 6 × (LINEAR magnification + 2 × (REPEAT s + 2 × REPEAT t + 4 × storage)).
constexpr size_t kFilterKinds = 4 * 4 * 2 * kMinKinds;
template <int N, size_t K>
STAGE_INLINE void FilterMember(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo) {
    constexpr size_t wrap = K / (2 * kMinKinds) % 4;
    FilterChunk<N, (Storage)(K / (8 * kMinKinds)), (wrap & 1) != 0, (wrap & 2) != 0, (K / kMinKinds) % 2 != 0,
                (MinKind)(K % kMinKinds)>(k, c, count, memo);
}
template <size_t K>
[[gnu::noinline]] void FilterFour(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo) {
    FilterMember<4, K>(k, c, count, memo);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void FilterEight(const Setup& k, Chunk& c, int32_t count,
                                                        lanes::LambdaMemo& memo) {
    FilterMember<8, K>(k, c, count, memo);
}
template <size_t... K>
constexpr std::array<std::array<FilterProc, sizeof...(K)>, 2> MakeFilters(std::index_sequence<K...>) {
    return {{{FilterFour<K>...}, {FilterEight<K>...}}};
}
// [eight lanes][index]
constexpr auto kFilters = MakeFilters(std::make_index_sequence<kFilterKinds>{});

// ---- the filter stage of the other levels ------------------------------------------------------------
// One-row (1D) textures, levels with a border and colour-index levels: FilterGroup's
// choice of images for every lane, each image sampled by the sampler of sample_shapes.h
// that validation chose for the dimension, wraps and layout of the levels, called through
// the constants; a member is made for the level's fields and the filters only.
template <int N, Storage S>
using RowSampler = void (*)(const lanes::RowLevels<N>& l, const F<N>& s, const F<N>& t, const lanes::ShapeRules& r,
                            lanes::Texel<N, S>* out);

template <int N, Storage S>
STAGE_INLINE lanes::Texel<N, S> SampleRows(const Setup& k, bool linear, const lanes::RowLevels<N>& l, const F<N>& s,
                                           const F<N>& t, const lanes::ShapeRules& r) {
    lanes::Texel<N, S> out;
    reinterpret_cast<RowSampler<N, S>>(k.rowSamplers[linear ? 1 : 0])(l, s, t, r, &out);
    return lanes::TakeTexel<N, S>(out);
}

// The other shapes' levels, for FilterGroup: through the row samplers, without a call that
// mixes two levels.
template <int N, Storage S>
struct ShapedSource {
    using Levels = lanes::RowLevels<N>;
    static constexpr bool kFinite = false;
    const Setup& k;
    const lanes::ShapeRules& r;
    template <bool Linear, bool Inline = false>
    STAGE_INLINE lanes::Texel<N, S> Sample(const Levels& l, const F<N>& s, const F<N>& t) const {
        return SampleRows<N, S>(k, Linear, l, s, t, r);
    }
    STAGE_INLINE Levels At(const TextureImage* const* images, const I<N>& level) const {
        return lanes::RowImages<N, lanes::kWordsPerTexel<S>>(images, level, r);
    }
    template <bool Linear>
    STAGE_INLINE bool Mixed(const TextureImage* const*, const F<N>&, const F<N>&, const F<N>&,
                            lanes::Texel<N, S>*) const {
        return false;
    }
};

template <int N, Storage S, bool MagLinear, MinKind M>
STAGE_INLINE void ShapedFilterChunk(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo) {
    const lanes::ShapeRules r = {k.border, k.shapeKeep, k.bordered, k.fullRows, k.palette, k.paletteMask};
    const lanes::RowLevels<N> base = lanes::OneRowImage<N, lanes::kWordsPerTexel<S>>(k.base, r);
    FilterGroups<N, S, MagLinear, M>(k, c, count, memo, ShapedSource<N, S>{k, r}, base);
}

// Index: min filter + 6 × (LINEAR magnification + 2 × storage).
constexpr size_t kShapedFilterKinds = 4 * 2 * kMinKinds;
template <size_t K>
[[gnu::noinline]] void ShapedFilterFour(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo) {
    ShapedFilterChunk<4, (Storage)(K / (2 * kMinKinds)), (K / kMinKinds) % 2 != 0, (MinKind)(K % kMinKinds)>(k, c, count,
                                                                                                        memo);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void ShapedFilterEight(const Setup& k, Chunk& c, int32_t count,
                                                              lanes::LambdaMemo& memo) {
    ShapedFilterChunk<8, (Storage)(K / (2 * kMinKinds)), (K / kMinKinds) % 2 != 0, (MinKind)(K % kMinKinds)>(k, c, count,
                                                                                                        memo);
}
template <size_t... K>
constexpr std::array<std::array<FilterProc, sizeof...(K)>, 2> MakeShapedFilters(std::index_sequence<K...>) {
    return {{{ShapedFilterFour<K>...}, {ShapedFilterEight<K>...}}};
}
// [eight lanes][index]
constexpr auto kShapedFilters = MakeShapedFilters(std::make_index_sequence<kShapedFilterKinds>{});

// The samplers, one image at a time, out of line. Index: LINEAR + 2 × (REPEAT s + 2 ×
// REPEAT t + 4 × (one row + 2 × colour index)); a one-row level has no t to wrap, and a
// colour index gives no LUMINANCE_ALPHA.
template <Storage S, bool Indexed, int Dim, bool RepeatS, bool RepeatT, bool IsLinear>
[[gnu::noinline]] void RowSampleFour(const lanes::RowLevels<4>& l, const F<4>& s, const F<4>& t,
                                     const lanes::ShapeRules& r, lanes::Texel<4, S>* out) {
    lanes::PutTexel<4, S>(out, lanes::RowSample<4, S, Indexed, Dim, RepeatS, RepeatT, IsLinear>(l, s, t, r));
}
template <Storage S, bool Indexed, int Dim, bool RepeatS, bool RepeatT, bool IsLinear>
[[gnu::noinline, gnu::target("avx2")]] void RowSampleEight(const lanes::RowLevels<8>& l, const F<8>& s, const F<8>& t,
                                                           const lanes::ShapeRules& r, lanes::Texel<8, S>* out) {
    lanes::PutTexel<8, S>(out, lanes::RowSample<8, S, Indexed, Dim, RepeatS, RepeatT, IsLinear>(l, s, t, r));
}
constexpr size_t kRowSamplerKinds = 2 * 4 * 2 * 2;
template <int N, Storage S, size_t K>
constexpr RowSampler<N, S> RowSamplerOf() {
    constexpr bool indexed = K / 16 != 0, oneRow = (K / 8) % 2 != 0, repeatS = (K / 2) % 2 != 0,
                   repeatT = (K / 4) % 2 != 0, linear = K % 2 != 0;
    if constexpr ((oneRow && repeatT) || (indexed && S == Storage::kFloat2))
        return nullptr;
    else if constexpr (N == 4)
        return RowSampleFour<S, indexed, oneRow ? 1 : 2, repeatS, repeatT, linear>;
    else
        return RowSampleEight<S, indexed, oneRow ? 1 : 2, repeatS, repeatT, linear>;
}
template <int N, Storage S, size_t... K>
constexpr std::array<RowSampler<N, S>, sizeof...(K)> MakeRowSamplers(std::index_sequence<K...>) {
    return {RowSamplerOf<N, S, K>()...};
}
template <int N, Storage S>
constexpr auto kRowSamplers = MakeRowSamplers<N, S>(std::make_index_sequence<kRowSamplerKinds>{});

// Sampler `index` of a storage, in the constants' untyped slot.
template <int N>
void (*RowSamplerAt(Storage storage, size_t index))() {
    switch (storage) {
    case Storage::kWord3: return reinterpret_cast<void (*)()>(kRowSamplers<N, Storage::kWord3>[index]);
    case Storage::kWord4: return reinterpret_cast<void (*)()>(kRowSamplers<N, Storage::kWord4>[index]);
    case Storage::kFloat1: return reinterpret_cast<void (*)()>(kRowSamplers<N, Storage::kFloat1>[index]);
    default: return reinterpret_cast<void (*)()>(kRowSamplers<N, Storage::kFloat2>[index]);
    }
}

// ---- the alpha test ------------------------------------------------------------------------------
// The bits of a byte in the opposite order: lane k of a group at bit 7 − k, as pixels lie in
// the live set.
constexpr std::array<uint8_t, 256> kReversedLanes = [] {
    std::array<uint8_t, 256> r{};
    for (uint32_t b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i) r[b] |= (uint8_t)(((b >> i) & 1u) << (7 - i));
    return r;
}();

// The slow span's alpha test of a group's lanes, at pixel i of the chunk: the table entry
// of the alpha in 16.16, rounded down and held inside the table. Gives the failing pixels'
// bits of the live set.
template <int N>
STAGE_INLINE uint64_t AlphaFails(const Setup& k, const F<N>& alpha, int32_t i) {
    I<N> index = lanes::Trunc<N>(alpha * 65536.0f + 0.5f) >> 16;
    const I<N> top = lanes::SplatI<N>(k.alphaMax);
    index = index < 0 ? I<N>{} : (index > top ? top : index);
    if (k.alphaByTable) {
        uint64_t fail = 0;
        for (int l = 0; l < N; ++l) fail |= (uint64_t)(k.alphaTable[index[l]] == 0) << (63 - (i + l));
        return fail;
    }
    // The run's test in the lanes, without a branch: passes and fails alternate
    // unpredictably.
    const I<N> inside = (index >= k.alphaLow) & (index <= k.alphaHigh);
    const uint32_t passes = (uint32_t)lanes::Isa<N>::Bits(k.alphaOutside ? ~inside : inside);
    return (uint64_t)kReversedLanes[~passes & 0xFFu] >> (8 - N) << (64 - N - i);
}

// The test of every live lane of the chunk; a failing pixel leaves the live set.
template <int N>
STAGE_INLINE void AlphaChunk(const Setup& k, Chunk& c, int32_t count) {
    for (int32_t i = 0; i < count; i += N)
        if (GroupLive<N>(c.live, i)) c.live &= ~AlphaFails<N>(k, lanes::Load<N>(c.color[3] + i), i);
}
[[gnu::noinline]] void AlphaFour(const Setup& k, Chunk& c, int32_t count) { AlphaChunk<4>(k, c, count); }
[[gnu::noinline, gnu::target("avx2")]] void AlphaEight(const Setup& k, Chunk& c, int32_t count) {
    AlphaChunk<8>(k, c, count);
}

// ---- the environment stage ---------------------------------------------------------------------------
// texture_filter.cpp's Environment for every lane: C the fragment's colour, f the texel's
// fields in the level's order, S the front buffer's scales, Cc the environment colour.
template <int N, Base B, Env E>
STAGE_INLINE void Environment(const Setup& k, F<N> (&C)[4], const F<N> (&f)[4]) {
    const float* S = k.scale;
    const float* Cc = k.envColor;
    constexpr bool hasColor = B != bA, hasAlpha = B == bRGBA || B == bLA || B == bA || B == bI;
    constexpr bool grey = B == bL || B == bLA || B == bI;
    F<N> T[3];
    for (int c = 0; c < 3; ++c) T[c] = grey ? f[0] : (hasColor ? f[c] : F<N>{});
    const F<N> At = B == bRGBA ? f[3] : (B == bLA ? f[1] : f[0]);
    if constexpr (E == kModulate) {
        if constexpr (hasColor)
            for (int c = 0; c < 3; ++c) C[c] = C[c] * T[c];
        if constexpr (hasAlpha) C[3] = C[3] * At;
    } else if constexpr (E == kDecal) {
        for (int c = 0; c < 3; ++c) C[c] = B == bRGB ? S[c] * T[c] : C[c] * (1.0f - At) + S[c] * T[c] * At;
    } else if constexpr (E == kBlend) {
        if constexpr (hasColor)
            for (int c = 0; c < 3; ++c) C[c] = C[c] * (1.0f - T[c]) + Cc[c] * T[c];
        if constexpr (B == bI)
            C[3] = C[3] * (1.0f - At) + Cc[3] * At;
        else if constexpr (hasAlpha)
            C[3] = C[3] * At;
    } else {
        if constexpr (hasColor)
            for (int c = 0; c < 3; ++c) C[c] = S[c] * T[c];
        if constexpr (hasAlpha) C[3] = S[3] * At;
    }
}

// The environment of every live lane, and with `Test` the alpha test of its result (fog,
// which comes between them, leaves alpha alone).
template <int N, Base B, Env E, bool Test>
STAGE_INLINE void EnvChunk(const Setup& k, Chunk& c, int32_t count) {
    constexpr int fields = lanes::kFields<StorageOf(B)>;
    for (int32_t i = 0; i < count; i += N) {
        if (!GroupLive<N>(c.live, i)) continue;
        F<N> C[4], f[4] = {};
        for (int ch = 0; ch < 4; ++ch) C[ch] = lanes::Load<N>(c.color[ch] + i);
        for (int e = 0; e < fields; ++e) f[e] = lanes::Load<N>(c.texel[e] + i);
        Environment<N, B, E>(k, C, f);
        if constexpr (Test) c.live &= ~AlphaFails<N>(k, C[3], i);
        for (int ch = 0; ch < 4; ++ch) lanes::Store<N>(c.color[ch] + i, C[ch]);
    }
}
// K: (base format × 4 + environment) × 2 + alpha test.
template <size_t K>
[[gnu::noinline]] void EnvFour(const Setup& k, Chunk& c, int32_t count) {
    EnvChunk<4, (Base)(K / 2 / kEnvs), (Env)(K / 2 % kEnvs), K % 2 != 0>(k, c, count);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void EnvEight(const Setup& k, Chunk& c, int32_t count) {
    EnvChunk<8, (Base)(K / 2 / kEnvs), (Env)(K / 2 % kEnvs), K % 2 != 0>(k, c, count);
}
// DECAL leaves a texture without colour out (its procedure changes nothing): the alpha
// test then stands alone.
template <size_t... K>
constexpr std::array<std::array<ChunkProc, sizeof...(K)>, 2> MakeEnvs(std::index_sequence<K...>) {
    constexpr auto nop = [](size_t e) {
        return e % kEnvs == kDecal && e / kEnvs != bRGB && e / kEnvs != bRGBA;
    };
    return {{{(nop(K / 2) ? (K % 2 ? AlphaFour : nullptr) : EnvFour<K>)...},
             {(nop(K / 2) ? (K % 2 ? AlphaEight : nullptr) : EnvEight<K>)...}}};
}
// [eight lanes][(base format × 4 + environment) × 2 + alpha test]
constexpr auto kEnvironments = MakeEnvs(std::make_index_sequence<(size_t)kBases * kEnvs * 2>{});

// ---- fog and the alpha test ------------------------------------------------------------------------
// Where the factor comes from: the span's (the fast fog), or each pixel's eye distance
// under the fog mode (the slow fog; any mode but the exponential ones is LINEAR's).
enum FogKind { kFogGiven, kFogLinear, kFogExp, kFogExp2, kFogKinds };

// __glDDFogFactor of every lane. The exponential modes take their power one lane at a time:
// the scalar's is a double-precision power, which no vector form rounds alike.
template <int N, FogKind Kind>
STAGE_INLINE F<N> FogFactors(const Setup& k, const F<N>& distance) {
    const F<N> z = (F<N>)((U<N>)distance & 0x7FFFFFFFu);
    if constexpr (Kind == kFogGiven) {
        return distance;
    } else if constexpr (Kind == kFogLinear) {
        if (k.fogEnd == k.fogStart) return F<N>{};
        return (k.fogEnd - z) / (k.fogEnd - k.fogStart);
    } else {
        F<N> x = k.fogDensity * z, f{};
        if constexpr (Kind == kFogExp2) x = x * x;
        for (int l = 0; l < N; ++l) f[l] = __glDDFogPower(x[l]);
        return f;
    }
}

// __glDDFogFragmentFast of every lane: the factor held to [0, 1] mixes the colour with the
// fog's.
template <int N, FogKind Kind>
STAGE_INLINE void FogChunk(const Setup& k, Chunk& c, int32_t count) {
    for (int32_t i = 0; i < count; i += N) {
        if (!GroupLive<N>(c.live, i)) continue;
        F<N> f = FogFactors<N, Kind>(k, lanes::Load<N>(c.fog + i));
        f = f < 0.0f ? F<N>{} : f;
        f = f > 1.0f ? lanes::Splat<N>(1.0f) : f;
        const F<N> keep = 1.0f - f;
        for (int ch = 0; ch < 3; ++ch)
            lanes::Store<N>(c.color[ch] + i, lanes::Load<N>(c.color[ch] + i) * f + k.fogColor[ch] * keep);
    }
}
template <FogKind Kind>
[[gnu::noinline]] void FogFour(const Setup& k, Chunk& c, int32_t count) {
    FogChunk<4, Kind>(k, c, count);
}
template <FogKind Kind>
[[gnu::noinline, gnu::target("avx2")]] void FogEight(const Setup& k, Chunk& c, int32_t count) {
    FogChunk<8, Kind>(k, c, count);
}
// [eight lanes][FogKind]
constexpr ChunkProc kFogs[2][kFogKinds] = {
    {FogFour<kFogGiven>, FogFour<kFogLinear>, FogFour<kFogExp>, FogFour<kFogExp2>},
    {FogEight<kFogGiven>, FogEight<kFogLinear>, FogEight<kFogExp>, FogEight<kFogExp2>}};

// ---- blend, pack and store ---------------------------------------------------------------------------
// The old pixels of a group's lanes in `read` (0 elsewhere: the group may end past the row).
template <int N, typename Px>
STAGE_INLINE U<N> OldPixels(const Px* p, uint32_t read) {
    if (read == (1u << N) - 1) {
        typedef Px Narrow __attribute__((vector_size(sizeof(Px) * N)));
        Narrow narrow;
        memcpy(&narrow, p, sizeof narrow);
        return __builtin_convertvector(narrow, U<N>);
    }
    // Lanes outside read a zero instead, without a branch.
    const Px zero = 0;
    U<N> old;
    for (int l = 0; l < N; ++l) old[l] = *((read >> (N - 1 - l)) & 1u ? p + l : &zero);
    return old;
}

// The old pixels of a group unpacked as the record's fetch does.
template <int N, typename Px>
STAGE_INLINE void Destination(const Setup& k, const Px* p, uint32_t read, F<N> (&D)[4]) {
    const U<N> old = OldPixels<N, Px>(p, read);
    for (int ch = 0; ch < 4; ++ch)
        D[ch] = __builtin_convertvector((I<N>)((old >> k.pack.shift[ch]) & (uint32_t)k.pack.max[ch]), F<N>);
    if (!k.pack.alpha) D[3] = lanes::Splat<N>(k.alphaScale);
}

// The blend procedures of blend_procs.cpp for every lane: the destination unpacked as the
// record's fetch does, the factor pairs the picker has members for computed here, other
// factor pairs in the blend stage below, any other function through the context's
// procedure one live lane at a time.
template <int N, typename Px, BlendKind B>
STAGE_INLINE void BlendGroup(const Setup& k, F<N> (&C)[4], const Px* p, uint32_t live, uint32_t read, int32_t x) {
    if constexpr (B == kAnyBlend) {
        for (int l = 0; l < N; ++l) {
            if (!(live & (1u << (N - 1 - l)))) continue;
            IcdFragment src, out;
            src.x = out.x = x + l;
            src.y = out.y = k.y;
            src.z = out.z = 0;
            for (int ch = 0; ch < 4; ++ch) src.color[ch] = C[ch][l];
            src.color[4] = 0.0f;
            const IcdFragment* blended = k.dd->blendProc(k.dd, k.cb, &src, &out);
            for (int ch = 0; ch < 4; ++ch) C[ch][l] = blended->color[ch];
        }
    } else {
        F<N> D[4];
        Destination<N, Px>(k, p, read, D);
        const F<N> as = C[3] * k.oneOverAlphaMax, mas = 1.0f - as;
        for (int ch = 0; ch < 4; ++ch) {
            if constexpr (B == kSaZero) C[ch] = C[ch] * as;
            if constexpr (B == kSaOne) C[ch] = C[ch] * as + D[ch];
            if constexpr (B == kSaMsa) C[ch] = C[ch] * as + D[ch] * mas;
            if constexpr (B == kMsaSa) C[ch] = C[ch] * mas + D[ch] * as;
            // Held to the scales, except where the procedure leaves the sum as it is.
            if constexpr (B != kSaZero) C[ch] = C[ch] > k.blendScale[ch] ? lanes::Splat<N>(k.blendScale[ch]) : C[ch];
        }
    }
}

// `Fused` (base format × 4 + environment, or -1): the environment stage's work, done here
// where nothing comes between it and the store, with `Test` its alpha test. With a merge to
// follow, the packed pixels wait in the chunk for the merge stage, which stores them.
template <int N, typename Px, bool Dithered, BlendKind B, bool Merge, int Fused = -1, bool Test = false>
STAGE_INLINE void StoreChunk(const Setup& k, Chunk& c, void* to, int32_t first, int32_t count) {
    Px* out = static_cast<Px*>(to);
    I<N> dither{};
    if constexpr (Dithered) memcpy(&dither, k.dither, sizeof dither);
    for (int32_t i = 0; i < count; i += N) {
        uint32_t live = GroupLive<N>(c.live, i);
        if (!live) continue;
        F<N> C[4];
        for (int ch = 0; ch < 4; ++ch) C[ch] = lanes::Load<N>(c.color[ch] + i);
        if constexpr (Fused >= 0) {
            constexpr Base base = (Base)(Fused / kEnvs);
            F<N> f[4] = {};
            for (int e = 0; e < lanes::kFields<StorageOf(base)>; ++e) f[e] = lanes::Load<N>(c.texel[e] + i);
            Environment<N, base, (Env)(Fused % kEnvs)>(k, C, f);
            if constexpr (Test) {
                c.live &= ~AlphaFails<N>(k, C[3], i);
                live = GroupLive<N>(c.live, i);
                if (!live) continue;
            }
        }
        if constexpr (B != kNoBlend)
            BlendGroup<N, Px, B>(k, C, out + i, live, ReadLanes<N>(c, live, i), k.x0 + first + i);
        U<N> pixel = lanes::Pack<N, Dithered>(k.pack, C, dither);
        if constexpr (Merge)
            memcpy(c.pixel + i, &pixel, sizeof pixel);
        else
            lanes::StorePixels<N>(out + i, pixel, live, GroupWhole<N>(c, i));
    }
}

// Index: merge + 2 × (blend + 6 × (dithered + 2 × 32-bit pixels)).
constexpr size_t kStoreKinds = 2 * 2 * kBlendKinds * 2;
template <int N, size_t K>
STAGE_INLINE void StoreMember(const Setup& k, Chunk& c, void* out, int32_t first, int32_t count) {
    using Px = std::conditional_t<(K / (2 * kBlendKinds * 2)) != 0, uint32_t, uint16_t>;
    StoreChunk<N, Px, (K / (2 * kBlendKinds)) % 2 != 0, (BlendKind)(K / 2 % kBlendKinds), K % 2 != 0>(k, c, out, first,
                                                                                                  count);
}
template <size_t K>
[[gnu::noinline]] void StoreFour(const Setup& k, Chunk& c, void* out, int32_t first, int32_t count) {
    StoreMember<4, K>(k, c, out, first, count);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void StoreEight(const Setup& k, Chunk& c, void* out, int32_t first,
                                                       int32_t count) {
    StoreMember<8, K>(k, c, out, first, count);
}
template <size_t... K>
constexpr std::array<std::array<StoreProc, sizeof...(K)>, 2> MakeStores(std::index_sequence<K...>) {
    return {{{StoreFour<K>...}, {StoreEight<K>...}}};
}
// [eight lanes][index]
constexpr auto kStores = MakeStores(std::make_index_sequence<kStoreKinds>{});

// The store with the environment (and the alpha test, when on) in it, where no fog, blend
// or merge comes after the texture. Index: base format × 4 + environment + 24 × (dithered +
// 2 × (32-bit pixels + 2 × alpha test)).
constexpr size_t kFusedKinds = (size_t)kBases * kEnvs * 8;
template <int N, size_t K>
STAGE_INLINE void FusedMember(const Setup& k, Chunk& c, void* out, int32_t first, int32_t count) {
    constexpr size_t envs = (size_t)kBases * kEnvs;
    using Px = std::conditional_t<(K / envs / 2) % 2 != 0, uint32_t, uint16_t>;
    StoreChunk<N, Px, (K / envs) % 2 != 0, kNoBlend, false, (int)(K % envs), (K / envs / 4) != 0>(k, c, out, first,
                                                                                                count);
}
template <size_t K>
[[gnu::noinline]] void FusedFour(const Setup& k, Chunk& c, void* out, int32_t first, int32_t count) {
    FusedMember<4, K>(k, c, out, first, count);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void FusedEight(const Setup& k, Chunk& c, void* out, int32_t first,
                                                       int32_t count) {
    FusedMember<8, K>(k, c, out, first, count);
}
template <size_t... K>
constexpr std::array<std::array<StoreProc, sizeof...(K)>, 2> MakeFused(std::index_sequence<K...>) {
    return {{{FusedFour<K>...}, {FusedEight<K>...}}};
}
// [eight lanes][index]
constexpr auto kFusedStores = MakeFused(std::make_index_sequence<kFusedKinds>{});

// ---- the blend stages -------------------------------------------------------------------------------
// Blend (blend_procs.cpp) of every lane for each factor pair of GL 1.1 the SRC_ALPHA members
// above leave: the source and destination factors as their procedures make them, the
// source times its factor plus the destination times its factor, held to the scales. Two
// stages, one over the destination factors and one over the source factors, run over the
// chunk before a store without blending: each product is rounded alike wherever it is made.
enum class Factor { kZero, kOne, kSC, kMSC, kSA, kMSA, kDA, kMDA, kDC, kMDC, kSAT };
// The factor procedures of blend_procs.cpp, in Factor's order.
constexpr DDBlendFactorProc kFactorProcs[] = {BlendZERO, BlendONE, BlendSC, BlendMSC, BlendSA, BlendMSA,
                                              BlendDA,   BlendMDA, BlendDC, BlendMDC, BlendSAT};
// GL 1.1's source factors and destination factors, in the order the blend table takes them.
constexpr Factor kSourceFactors[] = {Factor::kZero, Factor::kOne, Factor::kDC,  Factor::kMDC, Factor::kSA,
                                     Factor::kMSA,  Factor::kDA,  Factor::kMDA, Factor::kSAT};
constexpr Factor kDestinationFactors[] = {Factor::kZero, Factor::kOne, Factor::kSC, Factor::kMSC,
                                          Factor::kSA,   Factor::kMSA, Factor::kDA, Factor::kMDA};
constexpr size_t kSources = std::size(kSourceFactors), kDestinations = std::size(kDestinationFactors);

// A factor procedure of every lane: C the source colour, D the destination's, inv the
// front buffer's reciprocals.
template <int N, Factor A>
STAGE_INLINE void FactorOf(const Setup& k, const F<N> (&C)[4], const F<N> (&D)[4], F<N> (&f)[4]) {
    const float* inv = k.oneOverMax;
    for (int ch = 0; ch < 4; ++ch) {
        if constexpr (A == Factor::kZero) f[ch] = F<N>{};
        if constexpr (A == Factor::kOne) f[ch] = lanes::Splat<N>(1.0f);
        if constexpr (A == Factor::kSC) f[ch] = C[ch] * inv[ch];
        if constexpr (A == Factor::kMSC) f[ch] = 1.0f - C[ch] * inv[ch];
        if constexpr (A == Factor::kSA) f[ch] = C[3] * inv[3];
        if constexpr (A == Factor::kMSA) f[ch] = 1.0f - C[3] * inv[3];
        if constexpr (A == Factor::kDA) f[ch] = D[3] * inv[3];
        if constexpr (A == Factor::kMDA) f[ch] = 1.0f - D[3] * inv[3];
        if constexpr (A == Factor::kDC) f[ch] = D[ch] * inv[ch];
        if constexpr (A == Factor::kMDC) f[ch] = 1.0f - D[ch] * inv[ch];
    }
    if constexpr (A == Factor::kSAT) {
        // The smaller of the source alpha and one minus the destination's (std::min's choice).
        const F<N> as = C[3] * inv[3], mad = 1.0f - D[3] * inv[3];
        f[0] = f[1] = f[2] = mad < as ? mad : as;
        f[3] = lanes::Splat<N>(1.0f);
    }
}

// The destination's half: the old pixels unpacked and their term, times the destination
// factor (of them and the source colour), both left in the chunk for the source's half.
template <int N, typename Px, Factor Dst>
STAGE_INLINE void BlendDestinationChunk(const Setup& k, Chunk& c, const void* to, int32_t count) {
    const Px* p = static_cast<const Px*>(to);
    for (int32_t i = 0; i < count; i += N) {
        const uint32_t live = GroupLive<N>(c.live, i);
        if (!live) continue;
        F<N> C[4], D[4], fd[4];
        for (int ch = 0; ch < 4; ++ch) C[ch] = lanes::Load<N>(c.color[ch] + i);
        Destination<N, Px>(k, p + i, ReadLanes<N>(c, live, i), D);
        FactorOf<N, Dst>(k, C, D, fd);
        for (int ch = 0; ch < 4; ++ch) {
            lanes::Store<N>(c.old[ch] + i, D[ch]);
            lanes::Store<N>(c.term[ch] + i, D[ch] * fd[ch]);
        }
    }
}

// The source's half: the source times its factor (of it and the old pixel) plus the
// destination's term, held to the scales.
template <int N, Factor Src>
STAGE_INLINE void BlendSourceChunk(const Setup& k, Chunk& c, int32_t count) {
    for (int32_t i = 0; i < count; i += N) {
        if (!GroupLive<N>(c.live, i)) continue;
        F<N> C[4], D[4], fs[4];
        for (int ch = 0; ch < 4; ++ch) {
            C[ch] = lanes::Load<N>(c.color[ch] + i);
            D[ch] = lanes::Load<N>(c.old[ch] + i);
        }
        FactorOf<N, Src>(k, C, D, fs);
        for (int ch = 0; ch < 4; ++ch) {
            F<N> v = C[ch] * fs[ch] + lanes::Load<N>(c.term[ch] + i);
            v = v > k.blendScale[ch] ? lanes::Splat<N>(k.blendScale[ch]) : v;
            lanes::Store<N>(c.color[ch] + i, v);
        }
    }
}

// Index: destination factor + 8 × 32-bit pixels.
template <int N, size_t K>
STAGE_INLINE void BlendDestinationMember(const Setup& k, Chunk& c, void* out, int32_t count) {
    using Px = std::conditional_t<(K / kDestinations) != 0, uint32_t, uint16_t>;
    BlendDestinationChunk<N, Px, kDestinationFactors[K % kDestinations]>(k, c, out, count);
}
template <size_t K>
[[gnu::noinline]] void BlendDestinationFour(const Setup& k, Chunk& c, void* out, int32_t, int32_t count) {
    BlendDestinationMember<4, K>(k, c, out, count);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void BlendDestinationEight(const Setup& k, Chunk& c, void* out, int32_t,
                                                                  int32_t count) {
    BlendDestinationMember<8, K>(k, c, out, count);
}
template <size_t... K>
constexpr std::array<std::array<StoreProc, sizeof...(K)>, 2> MakeBlendDestinations(std::index_sequence<K...>) {
    return {{{BlendDestinationFour<K>...}, {BlendDestinationEight<K>...}}};
}
// [eight lanes][index]
constexpr auto kBlendDestinations = MakeBlendDestinations(std::make_index_sequence<2 * kDestinations>{});

template <size_t K>
[[gnu::noinline]] void BlendSourceFour(const Setup& k, Chunk& c, int32_t count) {
    BlendSourceChunk<4, kSourceFactors[K]>(k, c, count);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void BlendSourceEight(const Setup& k, Chunk& c, int32_t count) {
    BlendSourceChunk<8, kSourceFactors[K]>(k, c, count);
}
template <size_t... K>
constexpr std::array<std::array<ChunkProc, sizeof...(K)>, 2> MakeBlendSources(std::index_sequence<K...>) {
    return {{{BlendSourceFour<K>...}, {BlendSourceEight<K>...}}};
}
// [eight lanes][index of kSourceFactors]
constexpr auto kBlendSources = MakeBlendSources(std::make_index_sequence<kSources>{});

// ---- the merge stage ---------------------------------------------------------------------------------
// __glDoLogicOp of every lane, for the operation Op (an operation's enum; any other COPY's).
template <int N, uint32_t Op>
STAGE_INLINE U<N> LogicOf(const U<N>& s, const U<N>& d) {
    if constexpr (Op == GL_CLEAR) return U<N>{};
    else if constexpr (Op == GL_AND) return s & d;
    else if constexpr (Op == GL_AND_REVERSE) return s & ~d;
    else if constexpr (Op == GL_AND_INVERTED) return ~s & d;
    else if constexpr (Op == GL_NOOP) return d;
    else if constexpr (Op == GL_XOR) return s ^ d;
    else if constexpr (Op == GL_OR) return s | d;
    else if constexpr (Op == GL_NOR) return ~(s | d);
    else if constexpr (Op == GL_EQUIV) return ~(s ^ d);
    else if constexpr (Op == GL_INVERT) return ~d;
    else if constexpr (Op == GL_OR_REVERSE) return s | ~d;
    else if constexpr (Op == GL_COPY_INVERTED) return ~s;
    else if constexpr (Op == GL_OR_INVERTED) return ~s | d;
    else if constexpr (Op == GL_NAND) return ~(s & d);
    else if constexpr (Op == GL_SET) return ~U<N>{};
    else return s;
}

// The logic operation (operation Op − GL_CLEAR; kLogicOps for none) and the colour mask
// with the old pixel, of the pixels the store packed into the chunk, stored.
constexpr size_t kLogicOps = 16;
template <int N, typename Px, size_t Op>
STAGE_INLINE void MergeChunk(const Setup& k, Chunk& c, void* to, int32_t count) {
    Px* out = static_cast<Px*>(to);
    for (int32_t i = 0; i < count; i += N) {
        const uint32_t live = GroupLive<N>(c.live, i);
        if (!live) continue;
        U<N> pixel;
        memcpy(&pixel, c.pixel + i, sizeof pixel);
        const U<N> old = OldPixels<N, Px>(out + i, ReadLanes<N>(c, live, i));
        if constexpr (Op < kLogicOps) pixel = LogicOf<N, GL_CLEAR + (uint32_t)Op>(pixel, old) & k.channels;
        if (k.masking) pixel = (pixel & k.write) | (old & k.keep);
        lanes::StorePixels<N>(out + i, pixel, live, GroupWhole<N>(c, i));
    }
}

// Index: operation (kLogicOps for none) + 17 × 32-bit pixels.
template <size_t K>
[[gnu::noinline]] void MergeFour(const Setup& k, Chunk& c, void* out, int32_t, int32_t count) {
    MergeChunk<4, std::conditional_t<(K / (kLogicOps + 1)) != 0, uint32_t, uint16_t>, K % (kLogicOps + 1)>(k, c, out,
                                                                                                        count);
}
template <size_t K>
[[gnu::noinline, gnu::target("avx2")]] void MergeEight(const Setup& k, Chunk& c, void* out, int32_t, int32_t count) {
    MergeChunk<8, std::conditional_t<(K / (kLogicOps + 1)) != 0, uint32_t, uint16_t>, K % (kLogicOps + 1)>(k, c, out,
                                                                                                        count);
}
template <size_t... K>
constexpr std::array<std::array<StoreProc, sizeof...(K)>, 2> MakeMerges(std::index_sequence<K...>) {
    return {{{MergeFour<K>...}, {MergeEight<K>...}}};
}
// [eight lanes][index]
constexpr auto kMerges = MakeMerges(std::make_index_sequence<2 * (kLogicOps + 1)>{});

// ---- the texture's state, as the tables index it ----------------------------------------------------------
struct TextureChoice {
    Base base;
    Env env;
    size_t filter; // index of kFilters, or of kShapedFilters for the other levels
    bool measures; // the fragment procedure measures rho
    bool shaped;   // the levels are the other ones (sample_shapes.h): one-row, bordered, colour-index
    size_t sampler; // index of kRowSamplers of the NEAREST sampler (LINEAR's follows it)
    bool bordered, indexed;
};

int32_t BaseOf(uint32_t baseFormat) {
    switch (baseFormat) {
    case GL_ALPHA: return bA;
    case GL_RGB: return bRGB;
    case GL_RGBA: return bRGBA;
    case GL_LUMINANCE: return bL;
    case GL_LUMINANCE_ALPHA: return bLA;
    case GL_INTENSITY: return bI;
    default: return -1;
    }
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

int32_t MinKindOf(uint32_t minFilter) {
    switch (minFilter) {
    case GL_NEAREST: return kMinNearest;
    case GL_LINEAR: return kMinLinear;
    case GL_NEAREST_MIPMAP_NEAREST: return kNMN;
    case GL_LINEAR_MIPMAP_NEAREST: return kLMN;
    case GL_NEAREST_MIPMAP_LINEAR: return kNML;
    case GL_LINEAR_MIPMAP_LINEAR: return kLML;
    default: return -1;
    }
}

// Every level the filters can read holds the base format's fields unbordered, in rows of
// its power-of-two width.
bool PlainLevels(const PerTextureMachine* texture, bool mipmapped, uint32_t baseFormat) {
    const int32_t last = mipmapped ? __glDDLastTextureLevel(texture) : 0;
    for (int32_t level = 0; level <= last; ++level) {
        const TextureImage* image = texture->images[level];
        if (!IsPlainTexelImage(image, baseFormat) || image->width != 1 << (image->widthLog2 & 31) ||
            image->height <= 0 || (image->height & (image->height - 1)) != 0)
            return false;
    }
    return true;
}

// Every level the filters can read holds the base format's fields (or colour indexes of
// a table whose entries give them) in one layout the samplers of sample_shapes.h read, all
// bordered or none, in rows of a power-of-two width: `bordered` and `indexed` say which.
// A colour index gives red, green, blue and alpha: LUMINANCE and INTENSITY levels of it
// would read fields no extract procedure writes.
bool ShapedLevels(const PerTextureMachine* texture, bool mipmapped, uint32_t baseFormat, bool* bordered,
                  bool* indexed) {
    const int32_t last = mipmapped ? __glDDLastTextureLevel(texture) : 0;
    for (int32_t level = 0; level <= last; ++level) {
        const TextureImage* image = texture->images[level];
        TexelLayout layout;
        if (!TexelLayoutOf(image, &layout) || image->width != 1 << (image->widthLog2 & 31) || image->height <= 0 ||
            (image->height & (image->height - 1)) != 0)
            return false;
        const bool isIndex = layout.fields == ICD_STORAGE_INDEX;
        if (isIndex ? baseFormat != GL_RGB && baseFormat != GL_RGBA && baseFormat != GL_ALPHA
                    : layout.fields != baseFormat && !(baseFormat == GL_RGB && layout.fields == GL_RGBA))
            return false;
        if (level == 0) {
            *bordered = layout.bordered;
            *indexed = isIndex;
        } else if (*bordered != layout.bordered || *indexed != isIndex) {
            return false;
        }
    }
    return true;
}

// The texture's filters, wraps, base format and environment, when the family draws them.
bool TextureChoiceOf(const DDContext* dd, TextureChoice* out) {
    const PerTextureMachine* texture = dd->currentTexture;
    if (!texture || (texture->dimension != 1 && texture->dimension != 2) || !texture->images[0]) return false;
    const IcdTextureParams& p = texture->params;
    const uint32_t baseFormat = texture->images[0]->baseFormat;
    const int32_t base = BaseOf(baseFormat), env = EnvOf(dd->textureEnv.envMode), min = MinKindOf(p.minFilter);
    if (base < 0 || env < 0 || min < 0 || (p.magFilter != GL_NEAREST && p.magFilter != GL_LINEAR)) return false;
    const bool magLinear = p.magFilter == GL_LINEAR, mipmapped = min >= kNMN;
    const bool fast = !mipmapped && (min == kMinLinear) == magLinear;
    // The fragment and rho procedures the picker chose for these filters.
    const DDTextureFragmentProc fragment =
        mipmapped ? __glDDMipMapFragment : (fast ? __glDDFastTextureFragment : __glDDTextureFragment);
    if (texture->fragmentProc != fragment || dd->textureFragmentProc != fragment ||
        dd->polygonRhoProc != (fast ? __glDDNopPolygonRho : __glDDComputePolygonRho))
        return false;
    const bool oneRow = texture->dimension == 1;
    out->bordered = out->indexed = false;
    out->shaped = oneRow || !PlainLevels(texture, mipmapped, baseFormat);
    if (out->shaped && !ShapedLevels(texture, mipmapped, baseFormat, &out->bordered, &out->indexed)) return false;
    // A one-row level reads row 0 whatever t is: its wrap is never looked at.
    const size_t wrap = (p.wrapS == GL_REPEAT ? 1 : 0) + (p.wrapT == GL_REPEAT && !oneRow ? 2 : 0);
    const size_t storage = (size_t)StorageOf((Base)base);
    out->base = (Base)base;
    out->env = (Env)env;
    out->filter = out->shaped ? (size_t)min + kMinKinds * ((magLinear ? 1 : 0) + 2 * storage)
                              : (size_t)min + kMinKinds * ((magLinear ? 1 : 0) + 2 * (wrap + 4 * storage));
    out->sampler = 2 * (wrap + 4 * ((oneRow ? 1 : 0) + 2 * (out->indexed ? 1 : 0)));
    out->measures = !fast;
    return true;
}

// The other levels' samplers and rules.
void ConstantsOfShape(Constants* k, const TextureChoice& t, bool eight) {
    const Storage storage = StorageOf(t.base);
    for (int linear = 0; linear < 2; ++linear)
        k->rowSamplers[linear] = eight ? RowSamplerAt<8>(storage, t.sampler + linear)
                                       : RowSamplerAt<4>(storage, t.sampler + linear);
    k->bordered = t.bordered;
    k->shapeKeep = t.bordered ? 0 : -1;
    k->fullRows = t.bordered || t.indexed;
    k->palette = t.indexed ? k->texture->palette : nullptr;
    k->paletteMask = k->texture->paletteSize - 1;
}

FogKind FogKindOf(uint32_t mode) {
    return mode == GL_EXP ? kFogExp : (mode == GL_EXP2 ? kFogExp2 : kFogLinear);
}

BlendKind BlendKindOf(const DDContext* dd) {
    if (!(dd->enableFlags & ENABLE_BLEND)) return kNoBlend;
    const DDBlendProc blend = dd->blendProc;
    if (blend == Nop) return kNoBlend;
    if (blend == Blend_SA_ZERO) return kSaZero;
    if (blend == Blend_SA_ONE) return kSaOne;
    if (blend == Blend_SA_MSA) return kSaMsa;
    if (blend == Blend_MSA_SA) return kMsaSa;
    return kAnyBlend;
}

// Blend's factors as indices of kSourceFactors and kDestinationFactors; false for another
// function, or a factor GL 1.1 lacks on its side.
bool BlendFactorsOf(const DDContext* dd, size_t* src, size_t* dst) {
    if (dd->blendProc != Blend) return false;
    *src = kSources;
    *dst = kDestinations;
    for (size_t f = 0; f < kSources; ++f)
        if (dd->srcBlendFactorProc == kFactorProcs[(size_t)kSourceFactors[f]]) *src = f;
    for (size_t f = 0; f < kDestinations; ++f)
        if (dd->dstBlendFactorProc == kFactorProcs[(size_t)kDestinationFactors[f]]) *dst = f;
    return *src < kSources && *dst < kDestinations;
}

// The merge stage's operation index: the logic operation's (an unknown one copies, as
// __glDoLogicOp does), or none.
size_t LogicIndexOf(const DDContext* dd) {
    if (!(dd->enableFlags & ENABLE_COLOR_LOGIC_OP)) return kLogicOps;
    const uint32_t op = dd->rasterState.logicOp - GL_CLEAR;
    return op < kLogicOps ? op : GL_COPY - GL_CLEAR;
}

// ---- the plan of a context and record ----------------------------------------------------------------------
// The stages of every chunk, and the slow span for spans the stages do not take.
struct Plan {
    bool ok = false, measures = false, alphaTest = false;
    FilterProc filter = nullptr;
    ChunkProc env = nullptr, fog = nullptr; // env: the alpha test's too, when it is on
    StoreProc blend = nullptr, store = nullptr, merge = nullptr; // blend: the destination's half
    StoreProc fused = nullptr; // env and store in one, for chunks textured here
    ChunkProc blendSource = nullptr;
    CBSpanProc slow = nullptr;
    CBStippledSpanProc slowStippled = nullptr;
    Constants constants{};
};

Plan MakePlan(DDContext* dd, IcdColorBuffer* cb, bool eight, bool wide) {
    Plan plan;
    plan.alphaTest = (dd->enableFlags & ENABLE_ALPHA_TEST) != 0;
    plan.slow = plan.alphaTest ? __glSlowTextureAlphaSpan : __glSlowSpan;
    plan.slowStippled = plan.alphaTest ? __glStippleSlowTextureAlphaSpan : __glStippleSlowSpan;
    TextureChoice t;
    if (!TextureChoiceOf(dd, &t)) return plan;
    plan.measures = t.measures;
    plan.filter = t.shaped ? kShapedFilters[eight][t.filter] : kFilters[eight][t.filter];
    plan.env = kEnvironments[eight][((size_t)t.base * kEnvs + t.env) * 2 + (plan.alphaTest ? 1 : 0)];
    if (dd->fogFragmentProc == __glDDFogFragmentFast) plan.fog = kFogs[eight][kFogGiven];
    if (dd->fogFragmentProc == __glDDFogFragmentSlow) plan.fog = kFogs[eight][FogKindOf(dd->fogState.mode)];
    const bool dithered = (dd->enableFlags & ENABLE_DITHER) != 0;
    const bool merge = (dd->enableFlags & ENABLE_COLOR_LOGIC_OP) || dd->colorMasking;
    BlendKind blend = BlendKindOf(dd);
    size_t src, dst;
    if (blend == kAnyBlend && BlendFactorsOf(dd, &src, &dst)) {
        plan.blend = kBlendDestinations[eight][dst + kDestinations * wide];
        plan.blendSource = kBlendSources[eight][src];
        blend = kNoBlend;
    }
    if (merge) plan.merge = kMerges[eight][LogicIndexOf(dd) + (kLogicOps + 1) * wide];
    plan.store = kStores[eight][(merge ? 1 : 0) + 2 * (blend + kBlendKinds * ((dithered ? 1 : 0) + 2 * wide))];
    const size_t env = (size_t)t.base * kEnvs + t.env;
    if (plan.env && !plan.fog && !merge && BlendKindOf(dd) == kNoBlend)
        plan.fused = kFusedStores[eight][env + (size_t)kBases * kEnvs *
                                                   ((dithered ? 1 : 0) + 2 * (wide + 2 * (plan.alphaTest ? 1 : 0)))];
    plan.constants = ConstantsOf(dd, cb, t.measures, t.base);
    if (t.shaped) ConstantsOfShape(&plan.constants, t, eight);
    plan.ok = true;
    return plan;
}

// Validations, on any thread: a plan kept from before the last one may be stale.
std::atomic<uint64_t> gValidations{0};

// The plan of the thread's last context and record, made again after a validation.
struct KeptPlan {
    const DDContext* dd = nullptr;
    const IcdColorBuffer* cb = nullptr;
    uint64_t validations = 0;
    Plan plan;
    Setup setup; // the plan's constants, and the share of the span last set up
};
template <int N, typename Px>
KeptPlan& PlanKept(DDContext* dd, IcdColorBuffer* cb) {
    thread_local KeptPlan kept;
    const uint64_t validations = gValidations.load(std::memory_order_relaxed);
    if (kept.dd != dd || kept.cb != cb || kept.validations != validations) {
        kept.dd = dd;
        kept.cb = cb;
        kept.validations = validations;
        kept.plan = MakePlan(dd, cb, N == 8, sizeof(Px) == 4);
        static_cast<Constants&>(kept.setup) = kept.plan.constants;
    }
    return kept;
}
// The set-up of a span: the constants stay with the plan, only the span's share is made.
inline const Setup& SetupFor(KeptPlan& kept, const IcdSpan* span, const IcdShade* shade) {
    SetupSpan(&kept.setup, span, shade, kept.plan.measures);
    return kept.setup;
}

// A rho's lambda depends on nothing else, so the values kept go on from span to span (a
// span of a few pixels would otherwise take a logarithm for each of its first values).
lanes::LambdaMemo& KeptLambdas() {
    thread_local lanes::LambdaMemo memo;
    return memo;
}

// ---- the alpha test before the stencil and depth tests --------------------------------------------------
// With a stencil or depth test in the chain the alpha test runs first, on each pixel's
// alpha after the texture: that stage steps and filters the span's chunks and keeps them,
// their colours after the environment, for the store span that ends the same chain, which
// then only fogs and stores the pixels that reach it. Every span of the chain passes the
// stage before its store, so what is kept is the span's own when its values, count,
// context and validation match; the store takes it once.
struct KeptChunks {
    const DDContext* dd = nullptr;
    uint64_t validations = 0;
    const IcdShade* shade = nullptr;
    int32_t n = 0;
    float start[9]; // x, y, colour, s, t, q of the span's first pixel
    Chunk chunks[ICD_SPAN_MAX_PIXELS / kChunk];
};

inline void StartOf(const IcdSpan* span, float (&out)[9]) {
    const float start[9] = {(float)span->x,  (float)span->y,  span->color[0], span->color[1], span->color[2],
                            span->color[3], span->s, span->t, span->q};
    memcpy(out, start, sizeof out);
}

KeptChunks& ChunksKept() {
    thread_local std::unique_ptr<KeptChunks> kept(new KeptChunks);
    return *kept;
}

// The kept chunks of this span, or null; either way nothing is kept after.
KeptChunks* TakeChunks(const DDContext* dd, const IcdSpan* span, const IcdShade* shade, int32_t n) {
    KeptChunks& kept = ChunksKept();
    if (!kept.dd) return nullptr;
    float start[9];
    StartOf(span, start);
    const bool same = kept.dd == dd && kept.shade == shade && kept.n == n &&
                      kept.validations == gValidations.load(std::memory_order_relaxed) &&
                      memcmp(kept.start, start, sizeof start) == 0;
    kept.dd = nullptr;
    return same ? &kept : nullptr;
}

// The pass masks of a chunk's live pixels (pixel j at bit 63 − j of `live`).
inline void MasksOfChunk(uint32_t* masks, uint64_t live, int32_t first, int32_t n) {
    masks[first >> 5] = (uint32_t)(live >> 32);
    if (first + 32 < n) masks[(first >> 5) + 1] = (uint32_t)live;
}

// Without a stencil test a pixel the depth test fails changes nothing, whatever its alpha,
// and the depth stage is the chain's next: the stage asks the depth test first, without
// writing, textures only the pixels it passes, and after the alpha test does the depth
// stage's work itself, testing again and writing the pixels left, then hands them to the
// store. `DepthFirst` answers whether it does, the first pass masks in `masks` (the
// incoming masks' pixels only).
template <typename T, typename Compare>
void DepthPasses(DDContext* dd, const IcdSpan* span, const IcdShade* shade, int32_t n, Compare compare,
                 uint32_t* masks) {
    IcdDepthBuffer* db = &dd->depthBuffer;
    T* element = DepthElement<T>(dd, db, span->x, span->y);
    PrefetchRowAbove(element, (ptrdiff_t)db->outerWidth * (ptrdiff_t)sizeof(T), n * (int32_t)sizeof(T));
    T z = (T)span->z;
    uint32_t passed = 0;
    for (int32_t base = 0; base < n; base += 32)
        masks[base >> 5] = compare(element + base, &z, shade->zOffset, db->maxValue, shade->dzdx, &passed,
                                   n - base < 32 ? n - base : 32);
}

bool DepthFirst(DDContext* dd, const IcdSpan* span, const IcdShade* shade, int32_t n, const uint32_t* mask,
                uint32_t* masks) {
    const IcdDepthBuffer* db = &dd->depthBuffer;
    if (!(dd->enableFlags & ENABLE_DEPTH_TEST) || !dd->hasDepthBuffer || !db->base ||
        ((dd->enableFlags & ENABLE_STENCIL_TEST) && dd->hasStencilBuffer))
        return false;
    WaitForEngineIfBusy(dd->drawable);
    // The members that test without writing come first in the tables.
    const uint32_t slot = depth::FunctionIndex(dd, db);
    if (db->elementSize == 2)
        DepthPasses<uint16_t>(dd, span, shade, n, compare16Procs[slot], masks);
    else
        DepthPasses<uint32_t>(dd, span, shade, n, compare32Procs[slot], masks);
    if (mask)
        for (int32_t w = 0; w < (n + 31) / 32; ++w) masks[w] &= mask[w];
    return true;
}

// The depth stage's write of a span's pixels that the alpha test keeps, all of which its
// test passes (they passed it before, and a span covers no pixel twice): each takes the z
// the stage's walk gives it, formed in the element's own wrapping arithmetic. A span's
// share is made once; its chunks write their live pixels.
struct SpanDepth {
    void* element = nullptr; // the span's first; null when depth writes are off
    bool wide = false;       // 32-bit elements, else 16-bit
    uint32_t z = 0, dz = 0;
};

SpanDepth SpanDepthOf(DDContext* dd, const IcdSpan* span, const IcdShade* shade) {
    SpanDepth d;
    if (!depth::WritesOn(dd)) return d;
    d.wide = dd->depthBuffer.elementSize != 2;
    if (d.wide)
        d.element = DepthElement<uint32_t>(dd, &dd->depthBuffer, span->x, span->y);
    else
        d.element = DepthElement<uint16_t>(dd, &dd->depthBuffer, span->x, span->y);
    d.z = span->z;
    d.dz = (uint32_t)shade->dzdx;
    return d;
}

// The alpha test leaves passes and fails in no pattern, so every element up to the last
// live pixel is written without a branch, those of failing pixels with the value they
// hold. `live` is not 0.
template <typename T>
void WriteLive(T* element, uint32_t z, uint32_t dz, uint64_t live) {
    const int32_t end = 64 - __builtin_ctzll(live);
    uint32_t v = z;
    for (int32_t i = 0; i < end; ++i, v += dz) {
        const T on = (T)((int64_t)(live << i) >> 63); // all ones where the pixel is live
        element[i] = (T)((element[i] & (T)~on) | ((T)v & on));
    }
}

// The chunk at pixel `first`, `live` as in Chunk.
inline void WriteChunkDepth(const SpanDepth& d, int32_t first, uint64_t live) {
    if (!d.element || !live) return;
    const uint32_t z = d.z + (uint32_t)first * d.dz;
    if (d.wide)
        WriteLive(static_cast<uint32_t*>(d.element) + first, z, d.dz, live);
    else
        WriteLive(static_cast<uint16_t*>(d.element) + first, z, d.dz, live);
}

inline bool AnyPass(const uint32_t* masks, int32_t n) {
    uint32_t any = 0;
    for (int32_t w = 0; w < (n + 31) / 32; ++w) any |= masks[w];
    return any != 0;
}

// The chunks of a span, through the plan's stages: from the chunks the alpha-test stage
// kept (textured and tested) or stepped and textured here. With `depth`, the depth of the
// pixels the alpha test keeps is written before they are stored.
template <int N, typename Px>
void StoreChunks(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, const IcdShade* shade, int32_t n,
                 const uint32_t* mask, const Plan& plan, const SpanFlags& flags, const Setup& k, KeptChunks* kept,
                 const SpanDepth* depth = nullptr) {
    WaitForEngineIfBusy(dd->drawable);
    Px* out = reinterpret_cast<Px*>(cb->head.base) + (ptrdiff_t)MemoryRow(dd, k.y) * cb->head.outerWidth +
              MemoryColumn(dd, k.x0);
    // The store reads the old pixels of groups the tests or the blend leave partly live.
    PrefetchRowAbove(out, (ptrdiff_t)cb->head.outerWidth * (ptrdiff_t)sizeof(Px), n * (int32_t)sizeof(Px));
    Walk w = {span->s, span->t, span->q, span->fog, {span->color[0], span->color[1], span->color[2], span->color[3]}};
    lanes::LambdaMemo* memo = kept ? nullptr : &KeptLambdas();
    Chunk own;
    for (int32_t first = 0; first < n; first += kChunk) {
        const int32_t count = n - first < kChunk ? n - first : kChunk, lanesCount = (count + N - 1) / N * N;
        Chunk& c = kept ? kept->chunks[first / kChunk] : own;
        TakeLive(c, mask, first, n);
        if (!kept) {
            StepChunk(c, w, shade, flags, lanesCount);
            plan.filter(k, c, lanesCount, *memo);
            if (plan.env && !plan.fused) plan.env(k, c, lanesCount);
        }
        if (flags.fogged) plan.fog(k, c, lanesCount);
        if (plan.blend) {
            plan.blend(k, c, out + first, first, lanesCount);
            plan.blendSource(k, c, lanesCount);
        }
        (plan.fused && !kept ? plan.fused : plan.store)(k, c, out + first, first, lanesCount);
        // After the store, whose alpha test may leave fewer pixels live.
        if (depth) WriteChunkDepth(*depth, first, c.live);
        if (plan.merge) plan.merge(k, c, out + first, first, lanesCount);
    }
}

template <int N, typename Px>
void LaneSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
    KeptPlan& kept = PlanKept<N, Px>(dd, cb);
    const Plan& plan = kept.plan;
    const SpanFlags flags = FlagsOf(dd, shade, mask != nullptr);
    if (!plan.ok || !flags.textured || (flags.fogged && !plan.fog) ||
        (plan.alphaTest && !dd->frontColorBuffer.alphaTestTable) || n <= 0 || !SpanInside(dd, cb, span, n)) {
        if (mask) return plan.slowStippled(dd, cb, span, shade, n, mask);
        return plan.slow(dd, cb, span, shade, n);
    }
    KeptChunks* chunks = plan.alphaTest ? TakeChunks(dd, span, shade, n) : nullptr;
    StoreChunks<N, Px>(dd, cb, span, shade, n, mask, plan, flags, SetupFor(kept, span, shade), chunks);
}

// Whether the chain's store is this family's member for the record, and takes the span as
// the stage would give it on (the picker pairs this stage with the draw record's member).
inline bool StoreIsOurs(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, int32_t n, const Plan& plan,
                        const SpanFlags& flags) {
    return cb == dd->drawBuffer && dd->spanStages[SPAN_STORE] == cb->storeSpan && flags.textured &&
           (!flags.fogged || plan.fog) && SpanInside(dd, cb, span, n);
}

template <int N, typename Px>
void LaneAlphaTest(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
    KeptPlan& kp = PlanKept<N, Px>(dd, cb);
    const Plan& plan = kp.plan;
    const SpanFlags flags = FlagsOf(dd, shade, mask != nullptr);
    KeptChunks& kept = ChunksKept();
    kept.dd = nullptr;
    if (!plan.ok || !plan.alphaTest || !flags.textured || !dd->frontColorBuffer.alphaTestTable || n <= 0) {
        if (mask) return __glStippleTextureAlphaTestSpan(dd, cb, span, shade, n, mask);
        return __glTextureAlphaTestSpan(dd, cb, span, shade, n);
    }
    uint32_t depthMasks[ICD_SPAN_MASK_WORDS];
    const bool depthHere = DepthFirst(dd, span, shade, n, mask, depthMasks);
    if (depthHere) {
        if (!AnyPass(depthMasks, n)) return;
        mask = depthMasks;
    }
    const Setup& k = SetupFor(kp, span, shade);
    // The store reads the flags as a stippled span when some pixels fail: what is kept
    // serves it only when both readings agree.
    const SpanFlags plain = FlagsOf(dd, shade, false), stippled = FlagsOf(dd, shade, true);
    const bool agree =
        plain.smooth == stippled.smooth && plain.textured == stippled.textured && plain.fogged == stippled.fogged;
    if (depthHere && agree && StoreIsOurs(dd, cb, span, n, plan, plain)) {
        // The depth stage's work and the store's in one pass over the chunks: each is
        // textured and tested, the depth of the pixels left written, and they are stored.
        const SpanDepth depth = SpanDepthOf(dd, span, shade);
        return StoreChunks<N, Px>(dd, cb, span, shade, n, mask, plan, plain, k, nullptr, &depth);
    }
    Walk w = {span->s, span->t, span->q, span->fog, {span->color[0], span->color[1], span->color[2], span->color[3]}};
    lanes::LambdaMemo& memo = KeptLambdas();
    uint32_t masks[ICD_SPAN_MASK_WORDS];
    for (int32_t first = 0; first < n; first += kChunk) {
        const int32_t count = n - first < kChunk ? n - first : kChunk, lanesCount = (count + N - 1) / N * N;
        Chunk& c = kept.chunks[first / kChunk];
        StepChunk(c, w, shade, flags, lanesCount);
        TakeLive(c, mask, first, n);
        plan.filter(k, c, lanesCount, memo);
        plan.env(k, c, lanesCount); // with the alpha test
        MasksOfChunk(masks, c.live, first, n);
    }
    kept.dd = agree ? dd : nullptr;
    kept.validations = gValidations.load(std::memory_order_relaxed);
    kept.shade = shade;
    kept.n = n;
    StartOf(span, kept.start);
    if (!depthHere) return PassSpanOn(dd, cb, span, shade, n, masks, SPAN_STENCIL);
    // The depth stage's work, then the store's in whichever stage holds the slot.
    const SpanDepth depth = SpanDepthOf(dd, span, shade);
    for (int32_t first = 0; first < n; first += kChunk) WriteChunkDepth(depth, first, kept.chunks[first / kChunk].live);
    if (!AnyPass(masks, n)) {
        kept.dd = nullptr;
        return;
    }
    PassSpanOn(dd, cb, span, shade, n, masks, SPAN_STORE);
}

template <int N, typename Px>
void LaneAlphaStage(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
    if (n <= ICD_SPAN_MAX_PIXELS) return LaneAlphaTest<N, Px>(dd, cb, span, shade, n, mask);
    ForEachSpanPiece(dd, span, shade, n, [&](IcdSpan* piece, int32_t run, int32_t word) {
        LaneAlphaTest<N, Px>(dd, cb, piece, shade, run, mask ? mask + word : nullptr);
    });
}

// The members: four lanes or eight, 16- or 32-bit pixels, the stippled twin taking the masks.
struct TexturedMembers {
    CBSpanProc span;
    CBStippledSpanProc stippled;
    DDSpanProc alphaTest;
    DDStippledSpanProc stippledAlphaTest;
};
template <int N, typename Px>
constexpr TexturedMembers Member() {
    return {[](DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
                LaneSpan<N, Px>(dd, cb, span, shade, n, nullptr);
            },
            [](DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
                LaneSpan<N, Px>(dd, cb, span, shade, n, mask);
            },
            [](DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
                LaneAlphaStage<N, Px>(dd, cb, span, shade, n, nullptr);
            },
            [](DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
                LaneAlphaStage<N, Px>(dd, cb, span, shade, n, mask);
            }};
}
// [eight lanes][32-bit pixels]
constexpr TexturedMembers kTexturedMembers[2][2] = {{Member<4, uint16_t>(), Member<4, uint32_t>()},
                                                    {Member<8, uint16_t>(), Member<8, uint32_t>()}};

#undef STAGE_INLINE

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

void __glDDTexturedSpansStale() { texspan::gValidations.fetch_add(1, std::memory_order_relaxed); }

void rgb::PickTexturedSpans(DDContext* dd, IcdColorBuffer* cb) {
    const uint32_t bytes = PixelBytes(dd);
    const SoftLanes lanes = SoftLanesInForce();
    texspan::TextureChoice choice;
    if (lanes == SoftLanes::kNone || !dd->texturing || (bytes != 2 && bytes != 4) || cb->fetch != FetchRGBDIB ||
        !texspan::TextureChoiceOf(dd, &choice))
        return;
    const texspan::TexturedMembers& m = texspan::kTexturedMembers[lanes == SoftLanes::kEight][bytes == 4];
    cb->storeSpan = m.span;
    cb->storeStippledSpan = m.stippled;
}

void PickTextureAlphaTestStage(DDContext* dd, DDSpanProc* plain, DDStippledSpanProc* stippled) {
    const IcdColorBuffer* cb = dd->drawBuffer;
    if (!cb) return;
    for (const auto& set : texspan::kTexturedMembers)
        for (const texspan::TexturedMembers& m : set)
            if (cb->storeSpan == m.span) {
                *plain = m.alphaTest;
                *stippled = m.stippledAlphaTest;
            }
}
