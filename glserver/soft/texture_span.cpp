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
// mode; blend factors; blend function, dither and merge of the store; logic operation),
// each table indexed by a key of those fields with one definition of its index, made only
// for keys a state reaches; the filters that measure rho read the levels through samplers
// of the storage, wraps and filters picked alike, so one of them serves every storage,
// wrap and filter pair of its choice of levels.
// The members chosen for a context and record are kept by the thread, with the constants
// of the state, until the next validation, so no state is looked at per pixel. Every operation is the slow span's, in its order, so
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
// The levels a texture fragment procedure reads: level 0 with the one filter of both (the
// fast one), level 0 minified or magnified by rho, the level nearest lambda, or the two
// around it.
enum LevelChoice { kLevelZero, kMinOrMag, kNearestLevel, kTwoLevels, kLevelChoices };
enum Base { bA, bRGB, bRGBA, bL, bLA, bI, kBases };
enum Env { kModulate, kDecal, kBlend, kReplace, kEnvs };
// The blends the store makes itself; every other one is a stage before it.
enum BlendKind { kNoBlend, kSaZero, kSaMsa, kBlendKinds };

// What the environment makes of a texel: alpha alone, a colour alone, a colour and an
// alpha, or an intensity (whose alpha BLEND mixes as it mixes the colour).
enum TexelKind { kAlphaTexel, kColorTexel, kColorAlphaTexel, kIntensityTexel };

// The GL names of the minification filters, base formats and environments, in the enums'
// order, with what a base format's levels hold: their storage, the border colour's fields
// in the order the base format's extract procedure gives them, and the texel's kind with
// the fields the environment reads as its colour's three (a grey one three times) and as
// its alpha (each read only where the kind has it).
constexpr uint32_t kMinFilters[] = {GL_NEAREST,               GL_LINEAR,
                                    GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                    GL_NEAREST_MIPMAP_LINEAR,  GL_LINEAR_MIPMAP_LINEAR};
struct BaseFormat {
    uint32_t name;
    Storage storage;
    int borderFields[4];
    TexelKind kind;
    int colorFields[3], alphaField;
};
constexpr BaseFormat kBaseFormats[] = {
    {GL_ALPHA, Storage::kFloat1, {3}, kAlphaTexel, {0, 0, 0}, 0},
    {GL_RGB, Storage::kWord3, {0, 1, 2}, kColorTexel, {0, 1, 2}, 0},
    {GL_RGBA, Storage::kWord4, {0, 1, 2, 3}, kColorAlphaTexel, {0, 1, 2}, 3},
    {GL_LUMINANCE, Storage::kFloat1, {0}, kColorTexel, {0, 0, 0}, 0},
    {GL_LUMINANCE_ALPHA, Storage::kFloat2, {0, 3}, kColorAlphaTexel, {0, 0, 0}, 1},
    {GL_INTENSITY, Storage::kFloat1, {0}, kIntensityTexel, {0, 0, 0}, 0},
};
constexpr uint32_t kEnvModes[] = {GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE};
static_assert(std::size(kMinFilters) == kMinKinds && std::size(kBaseFormats) == kBases && std::size(kEnvModes) == kEnvs);

constexpr Storage StorageOf(Base b) { return kBaseFormats[b].storage; }
// Levels of RGB and RGBA words: the plain levels, read by the members made for their
// storage and wraps. The float formats' levels are read as the shaped levels are
// (sample_shapes.h), through samplers made in two halves, and so are their chunks'
// environment and store, in two stages: the members made for one storage are for the
// colour formats' speed.
constexpr bool InWords(Storage s) { return s == Storage::kWord3 || s == Storage::kWord4; }

// DECAL of a base format without colour leaves the texture inconsistent (nothing is
// textured), so no member is made for it.
constexpr bool EnvDraws(Base base, Env env) { return env != kDecal || base == bRGB || base == bRGBA; }

// ---- the tables' indexes -------------------------------------------------------------------------
// Each table of members is indexed by a key: the fields of the state its members are made
// for. A key's index has one definition, its fields' counts (Digits, the first field the
// lowest digit), which the plan builds indexes by (IndexOf) and the tables take them apart
// by (KeyAt); a table's size is the product of the counts, and the compiler checks that the
// two ways agree at every index.
template <size_t... Counts>
struct Digits {
    static constexpr size_t kFields = sizeof...(Counts);
    static constexpr size_t kCounts[kFields] = {Counts...};
    static constexpr size_t kSize = (Counts * ... * size_t{1});
    using Values = std::array<size_t, kFields>;
};

template <typename Key>
constexpr size_t IndexOf(const Key& key) {
    using D = typename Key::Index;
    const typename D::Values v = key.Values();
    size_t index = 0;
    for (size_t f = D::kFields; f-- > 0;) index = index * D::kCounts[f] + v[f];
    return index;
}

template <typename Key>
constexpr Key KeyAt(size_t index) {
    using D = typename Key::Index;
    typename D::Values v{};
    for (size_t f = 0; f < D::kFields; ++f) {
        v[f] = index % D::kCounts[f];
        index /= D::kCounts[f];
    }
    return Key::Of(v);
}

template <typename Key>
constexpr bool IndexAgrees() {
    using D = typename Key::Index;
    for (size_t i = 0; i < D::kSize; ++i) {
        const typename D::Values v = KeyAt<Key>(i).Values();
        for (size_t f = 0; f < D::kFields; ++f)
            if (v[f] >= D::kCounts[f]) return false;
        if (IndexOf(KeyAt<Key>(i)) != i) return false;
    }
    return true;
}

// Where the fog factor comes from: the span's (the fast fog), or each pixel's eye distance
// under the fog mode (the slow fog; any mode but the exponential ones is LINEAR's).
enum FogKind { kFogGiven, kFogLinear, kFogExp, kFogExp2, kFogKinds };

// The logic operations, GL_CLEAR to GL_SET in order.
constexpr size_t kLogicOps = GL_SET - GL_CLEAR + 1;

// The blend factors of blend_procs.cpp's factor procedures (kFactorProcs below), and GL
// 1.1's source factors and destination factors, in the order the blend table takes them.
enum class Factor { kZero, kOne, kSC, kMSC, kSA, kMSA, kDA, kMDA, kDC, kMDC, kSAT };
constexpr Factor kSourceFactors[] = {Factor::kZero, Factor::kOne, Factor::kDC,  Factor::kMDC, Factor::kSA,
                                     Factor::kMSA,  Factor::kDA,  Factor::kMDA, Factor::kSAT};
constexpr Factor kDestinationFactors[] = {Factor::kZero, Factor::kOne, Factor::kSC, Factor::kMSC,
                                          Factor::kSA,   Factor::kMSA, Factor::kDA, Factor::kMDA};
constexpr size_t kSources = std::size(kSourceFactors), kDestinations = std::size(kDestinationFactors);

// The keys. Values and Of list a key's fields in the order of its Index's counts.

// A sampler of one image of the plain 2D levels (and one of two levels mixed), its texel's
// fields in the first of four.
struct SamplerKey {
    Storage storage;
    bool repeatS, repeatT, linear;
    using Index = Digits<lanes::kStorages, 2, 2, 2>;
    constexpr Index::Values Values() const { return {(size_t)storage, repeatS, repeatT, linear}; }
    static constexpr SamplerKey Of(const Index::Values& v) {
        return {(Storage)v[0], v[1] != 0, v[2] != 0, v[3] != 0};
    }
};

// A sampler of one image of the shaped levels (sample_shapes.h: one-row, bordered,
// colour-index) in its two halves: where it reads, by its filter, dimension and wraps; what
// it reads there, by the levels' storage, whether they hold colour indexes, its dimension
// and filter.
struct ShapedPlaceKey {
    bool repeatS, repeatT, oneRow, linear;
    using Index = Digits<2, 2, 2, 2>;
    constexpr Index::Values Values() const { return {repeatS, repeatT, oneRow, linear}; }
    static constexpr ShapedPlaceKey Of(const Index::Values& v) { return {v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0}; }
    // A one-row level has no t to wrap.
    constexpr bool Reached() const { return !(oneRow && repeatT); }
};
struct ShapedReadKey {
    Storage storage;
    bool indexed, oneRow, linear;
    using Index = Digits<lanes::kStorages, 2, 2, 2>;
    constexpr Index::Values Values() const { return {(size_t)storage, indexed, oneRow, linear}; }
    static constexpr ShapedReadKey Of(const Index::Values& v) {
        return {(Storage)v[0], v[1] != 0, v[2] != 0, v[3] != 0};
    }
    // A colour index gives no LUMINANCE_ALPHA.
    constexpr bool Reached() const { return !(indexed && storage == Storage::kFloat2); }
};

// The filter stage of the plain levels.
struct FilterKey {
    Storage storage;
    bool repeatS, repeatT, magLinear;
    MinKind min;
    using Index = Digits<lanes::kStorages, 2, 2, 2, kMinKinds>;
    constexpr Index::Values Values() const {
        return {(size_t)storage, repeatS, repeatT, magLinear, (size_t)min};
    }
    static constexpr FilterKey Of(const Index::Values& v) {
        return {(Storage)v[0], v[1] != 0, v[2] != 0, v[3] != 0, (MinKind)v[4]};
    }
    // Whether the texture fragment procedure measures rho: all but the fast one, which
    // samples level 0 with the one filter of both.
    constexpr bool Measures() const { return min >= kNMN || (min == kMinLinear) != magLinear; }
    constexpr bool MinLinear() const { return min == kMinLinear || min == kLMN || min == kLML; }
    constexpr LevelChoice Levels() const {
        return min >= kNML ? kTwoLevels : (min >= kNMN ? kNearestLevel : (Measures() ? kMinOrMag : kLevelZero));
    }
    // The first key of a choice of levels.
    static constexpr FilterKey First(LevelChoice levels) {
        for (size_t i = 0; i < Index::kSize; ++i)
            if (KeyAt<FilterKey>(i).Levels() == levels) return KeyAt<FilterKey>(i);
        return {};
    }
};

// The filter stage of the shaped levels: its choice of levels; the filters, the levels'
// layout and texels it reads through the plan's constants and samplers.
struct ShapedFilterKey {
    LevelChoice levels;
    using Index = Digits<kLevelChoices>;
    constexpr Index::Values Values() const { return {(size_t)levels}; }
    static constexpr ShapedFilterKey Of(const Index::Values& v) { return {(LevelChoice)v[0]}; }
    // The shaped levels' filter of a plain one's key.
    static constexpr ShapedFilterKey For(const FilterKey& f) { return {f.Levels()}; }
};

// The environment stage, with the alpha test after it or without.
struct EnvKey {
    Base base;
    Env env;
    bool test;
    using Index = Digits<kBases, kEnvs, 2>;
    constexpr Index::Values Values() const { return {(size_t)base, (size_t)env, test}; }
    static constexpr EnvKey Of(const Index::Values& v) { return {(Base)v[0], (Env)v[1], v[2] != 0}; }
};

struct FogKey {
    FogKind kind;
    using Index = Digits<kFogKinds>;
    constexpr Index::Values Values() const { return {(size_t)kind}; }
    static constexpr FogKey Of(const Index::Values& v) { return {(FogKind)v[0]}; }
};

// The store: its blend, its dither, its pixels' size, and whether the merge stage stores.
struct StoreKey {
    bool merge;
    BlendKind blend;
    bool dithered, wide;
    using Index = Digits<2, kBlendKinds, 2, 2>;
    constexpr Index::Values Values() const { return {merge, (size_t)blend, dithered, wide}; }
    static constexpr StoreKey Of(const Index::Values& v) { return {v[0] != 0, (BlendKind)v[1], v[2] != 0, v[3] != 0}; }
};

// The store with the environment stage in it.
struct FusedKey {
    Base base;
    Env env;
    bool dithered, wide;
    using Index = Digits<kBases, kEnvs, 2, 2>;
    constexpr Index::Values Values() const { return {(size_t)base, (size_t)env, dithered, wide}; }
    static constexpr FusedKey Of(const Index::Values& v) { return {(Base)v[0], (Env)v[1], v[2] != 0, v[3] != 0}; }
};

// The blend stages: factor is an index of kDestinationFactors (kSourceFactors).
struct BlendDestinationKey {
    size_t factor;
    bool wide;
    using Index = Digits<kDestinations, 2>;
    constexpr Index::Values Values() const { return {factor, wide}; }
    static constexpr BlendDestinationKey Of(const Index::Values& v) { return {v[0], v[1] != 0}; }
};
struct BlendSourceKey {
    size_t factor;
    using Index = Digits<kSources>;
    constexpr Index::Values Values() const { return {factor}; }
    static constexpr BlendSourceKey Of(const Index::Values& v) { return {v[0]}; }
};

// The merge stage: op is the logic operation's enum − GL_CLEAR, or kLogicOps for none.
struct MergeKey {
    size_t op;
    bool wide;
    using Index = Digits<kLogicOps + 1, 2>;
    constexpr Index::Values Values() const { return {op, wide}; }
    static constexpr MergeKey Of(const Index::Values& v) { return {v[0], v[1] != 0}; }
};

// ---- the families of members -------------------------------------------------------------------
// A family's members sit in a table for each lane set, one for each key: Run<N, K> is the
// work of the member for N lanes, inlined into it so that it takes the member's instruction
// set (Proc<N> its type). A key no state reaches has no member (Reaches), and keys whose
// work is the same share one (Shared gives the key whose member serves a key).
template <typename K>
struct EveryKey {
    using Key = K;
    static constexpr bool Reaches(const Key&) { return true; }
    static constexpr Key Shared(const Key& key) { return key; }
};

template <typename Family, typename Family::Key K, typename... Args>
[[gnu::noinline]] void MemberFour(Args... args) {
    Family::template Run<4, K>(args...);
}
template <typename Family, typename Family::Key K, typename... Args>
[[gnu::noinline, gnu::target("avx2")]] void MemberEight(Args... args) {
    Family::template Run<8, K>(args...);
}

template <typename Family, int N, size_t I>
constexpr typename Family::template Proc<N> MemberAt() {
    constexpr typename Family::Key key = KeyAt<typename Family::Key>(I);
    if constexpr (!Family::Reaches(key))
        return nullptr;
    else if constexpr (N == 4)
        return MemberFour<Family, Family::Shared(key)>;
    else
        return MemberEight<Family, Family::Shared(key)>;
}
template <typename Family, int N, size_t... I>
constexpr std::array<typename Family::template Proc<N>, sizeof...(I)> MakeMembers(std::index_sequence<I...>) {
    return {MemberAt<Family, N, I>()...};
}
template <typename Family, int N>
constexpr auto kMembers = MakeMembers<Family, N>(std::make_index_sequence<Family::Key::Index::kSize>{});

// The member of a key that a state reaches.
template <typename Family, int N>
typename Family::template Proc<N> MemberOf(const typename Family::Key& key) {
    static_assert(IndexAgrees<typename Family::Key>());
    return kMembers<Family, N>[IndexOf(key)];
}
// Of the lane set, for a family whose members of both sets are of one type.
template <typename Family>
typename Family::template Proc<4> MemberOf(bool eight, const typename Family::Key& key) {
    return eight ? MemberOf<Family, 8>(key) : MemberOf<Family, 4>(key);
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
    // The samplers of the filters that measure rho (NEAREST's; LINEAR's differs in `linear`):
    // of the plain levels, or of the shaped levels (sample_shapes.h) with their rules.
    SamplerKey sampler{};
    bool minLinear = false, magLinear = false; // the filters they sample with
    ShapedPlaceKey shapedPlace{};
    ShapedReadKey shapedRead{};
    // Every texel of the plain levels is finite: bytes of words, never the border colour
    // (which may be any float).
    bool finiteTexels = false;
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
    for (int e = 0; e < 4; ++e) k->border[e] = c[kBaseFormats[base].borderFields[e]];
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

// A texel of any storage, its fields in the first of four: what the samplers of the filters
// that measure rho give, so that those filters are made once for every storage (the
// stages after the filter read only the storage's fields).
constexpr Storage kAnyStorage = Storage::kWord4;
template <int N>
using AnyTexel = lanes::Texel<N, kAnyStorage>;
// The storage whose samplers serve a storage's: RGB words are sampled as RGBA words, their
// fourth field weighed and never read (each field's products and sums are its own).
constexpr Storage SampledAs(Storage s) { return s == Storage::kWord3 ? Storage::kWord4 : s; }
template <typename Key>
constexpr Key SampledKey(Key key) {
    key.storage = SampledAs(key.storage);
    return key;
}
template <int N, Storage S>
STAGE_INLINE void Widen(const lanes::Texel<N, S>& t, AnyTexel<N>* out) {
    for (int f = 0; f < lanes::kFields<kAnyStorage>; ++f) out->f[f] = f < lanes::kFields<S> ? t.f[f] : F<N>{};
}

// The samplers, one image at a time, out of line and picked by the plan: the filters that
// measure rho sample up to three images a group, and each sampler serves all of them.
template <int N>
using Sampler = void (*)(const lanes::Levels<N>& l, const F<N>& s, const F<N>& t, const float* border,
                         AnyTexel<N>* out);
struct Samplers : EveryKey<SamplerKey> {
    template <int N>
    using Proc = Sampler<N>;
    static constexpr bool Reaches(const SamplerKey& key) { return InWords(key.storage); }
    static constexpr SamplerKey Shared(const SamplerKey& key) { return SampledKey(key); }
    template <int N, SamplerKey K>
    STAGE_INLINE static void Run(const lanes::Levels<N>& l, const F<N>& s, const F<N>& t, const float* border,
                                 AnyTexel<N>* out) {
        Widen<N, K.storage>(lanes::Sample<N, K.storage, K.repeatS, K.repeatT, K.linear>(l, s, t, border), out);
    }
};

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
template <int N>
using MixedSampler = void (*)(const TextureImage* const* two, const F<N>& s, const F<N>& t, const F<N>& f,
                              const float* border, AnyTexel<N>* out);
struct MixedSamplers : EveryKey<SamplerKey> {
    template <int N>
    using Proc = MixedSampler<N>;
    static constexpr bool Reaches(const SamplerKey& key) { return InWords(key.storage); }
    static constexpr SamplerKey Shared(const SamplerKey& key) { return SampledKey(key); }
    template <int N, SamplerKey K>
    STAGE_INLINE static void Run(const TextureImage* const* two, const F<N>& s, const F<N>& t, const F<N>& f,
                                 const float* border, AnyTexel<N>* out) {
        lanes::Texel<N, K.storage> mixed;
        SampleMixed<N, K.storage, K.repeatS, K.repeatT, K.linear>(two, s, t, f, border, &mixed);
        Widen<N, K.storage>(mixed, out);
    }
};

// How a filter group reads the levels: Sample samples levels with the filter (LINEAR's, or
// NEAREST's), At gives each lane's level, and Mixed samples two levels every lane reads and
// mixes them by f in one call where the source has such a call (false: it has none);
// Finite: whether every texel it gives is finite. The fast filter samples the plain 2D
// levels of its storage and wraps in the member, with the one filter it is made for:
template <int N, Storage S, bool RepeatS, bool RepeatT, bool Linear>
struct InlineSource {
    using Levels = lanes::Levels<N>;
    const float* border;
    STAGE_INLINE lanes::Texel<N, S> Sample(const Levels& l, const F<N>& s, const F<N>& t, bool) const {
        return lanes::Sample<N, S, RepeatS, RepeatT, Linear>(l, s, t, border);
    }
};

// The filters that measure rho read the plain 2D levels through the plan's samplers.
template <int N>
struct PlainSource {
    using Levels = lanes::Levels<N>;
    const Setup& k;
    STAGE_INLINE AnyTexel<N> Sample(const Levels& l, const F<N>& s, const F<N>& t, bool linear) const {
        SamplerKey key = k.sampler;
        key.linear = linear;
        AnyTexel<N> out;
        MemberOf<Samplers, N>(key)(l, s, t, k.border, &out);
        return lanes::TakeTexel<N, kAnyStorage>(out);
    }
    STAGE_INLINE bool Finite() const { return k.finiteTexels; }
    STAGE_INLINE Levels At(const TextureImage* const* images, const I<N>& level) const {
        return lanes::LaneImages<N>(images, level);
    }
    STAGE_INLINE bool Mixed(const TextureImage* const* two, const F<N>& s, const F<N>& t, const F<N>& f, bool linear,
                            AnyTexel<N>* out) const {
        SamplerKey key = k.sampler;
        key.linear = linear;
        MemberOf<MixedSamplers, N>(key)(two, s, t, f, k.border, out);
        return true;
    }
};

// The texture fragment procedure's choice for every lane: the fast one samples level 0
// with the magnification filter; the others measure rho, magnify at or below the switch
// and minify above it, the mipmap filters at lambda: NEAREST_MIPMAP_* the level nearest
// it, *_MIPMAP_LINEAR the two levels around it mixed by its fraction (the last alone at or
// past it). A group whose lanes share their levels reads them whole; one that straddles a
// change of level reads each lane's own. The member is made for the choice of levels (L);
// the filters it samples them with are the plan's.
template <int N, Storage S, LevelChoice L, typename Source>
STAGE_INLINE lanes::Texel<N, S> FilterGroup(const Setup& k, const Source& src, const typename Source::Levels& base,
                                            const F<N>& s, const F<N>& t, const F<N>& q, const F<N>& ss,
                                            const F<N>& tt, lanes::LambdaMemo& memo) {
    const bool minLinear = k.minLinear, magLinear = k.magLinear;
    if constexpr (L == kLevelZero) {
        return src.Sample(base, ss, tt, magLinear);
    } else {
        const F<N> rho = RhoOf<N>(k, s, t, q);
        const I<N> minified = rho > k.minMagSwitch;
        if (!lanes::Any<N>(minified)) return src.Sample(base, ss, tt, magLinear);
        const bool all = lanes::All<N>(minified);
        if constexpr (L == kMinOrMag) {
            const lanes::Texel<N, S> texel = src.Sample(base, ss, tt, minLinear);
            if (all) return texel;
            return lanes::Select<N, S>(minified, texel, src.Sample(base, ss, tt, magLinear));
        } else {
            const F<N> lambda = memo.Of<N>(rho);
            const TextureImage* const* images = k.texture->images;
            const I<N> last = lanes::SplatI<N>(k.last);
            if constexpr (L == kNearestLevel) {
                I<N> level = lambda <= 0.5f ? I<N>{} : lanes::Trunc<N>(lambda + texrule::kNearestLevelRounding);
                level = Held<N>(minified ? level : I<N>{}, last);
                const lanes::Texel<N, S> texel = src.Sample(src.At(images, level), ss, tt, minLinear);
                if (minLinear == magLinear || all) return texel;
                return lanes::Select<N, S>(minified, texel, src.Sample(base, ss, tt, magLinear));
            } else {
                const I<N> whole = lanes::Trunc<N>(lambda), d = (I<N>)((U<N>)whole + 1u);
                const F<N> f = lambda - lanes::Floor<N>(lambda);
                // The common case: every lane mixes the same two levels.
                if (all && lanes::All<N>(d == d[0]) && d[0] >= 1 && d[0] <= k.last) {
                    // At a whole lambda the upper level weighs 0: (1 − 0) × a + 0 × b is a
                    // itself wherever b is finite, so the lower level alone serves.
                    if (src.Finite() && !lanes::Any<N>(f != 0.0f))
                        return src.Sample(src.At(images, (I<N>)((U<N>)d - 1u)), ss, tt, minLinear);
                    lanes::Texel<N, S> two;
                    if (src.Mixed(images + d[0] - 1, ss, tt, f, minLinear, &two)) return lanes::TakeTexel<N, S>(two);
                }
                const I<N> beyond = whole >= last;
                const I<N> level0 = Held<N>(minified ? (beyond ? last : (I<N>)((U<N>)d - 1u)) : I<N>{}, last);
                lanes::Texel<N, S> texel = src.Sample(src.At(images, level0), ss, tt, minLinear);
                if (minLinear != magLinear && !all)
                    texel = lanes::Select<N, S>(minified, texel, src.Sample(base, ss, tt, magLinear));
                const I<N> mixed = minified & ~beyond;
                if (!lanes::Any<N>(mixed)) return texel;
                const lanes::Texel<N, S> upper = src.Sample(src.At(images, Held<N>(d, last)), ss, tt, minLinear);
                return lanes::Mix<N, S>(mixed, f, texel, upper);
            }
        }
    }
}

// Filters the live groups of a chunk, through `src` from the base level `base`.
template <int N, Storage S, LevelChoice L, typename Source>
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
        const lanes::Texel<N, S> texel = FilterGroup<N, S, L>(k, src, base, s, t, q, ss, tt, memo);
        for (int f = 0; f < lanes::kFields<S>; ++f) lanes::Store<N>(c.texel[f] + i, texel.f[f]);
    }
}

// The filter stage of the plain 2D levels.
struct Filters : EveryKey<FilterKey> {
    template <int>
    using Proc = FilterProc;
    // Levels of floats are read as the shaped levels are.
    static constexpr bool Reaches(const FilterKey& key) { return InWords(key.storage); }
    // The filters that measure rho sample through the plan's samplers: one member serves
    // every storage, wrap and pair of filters of its choice of levels, made at its first key;
    // the fast filter of RGB words is RGBA's.
    static constexpr FilterKey Shared(FilterKey key) {
        if (key.Measures()) return FilterKey::First(key.Levels());
        return SampledKey(key);
    }
    template <int N, FilterKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo) {
        const lanes::Levels<N> base = lanes::OneImage<N>(k.base);
        if constexpr (K.Measures())
            FilterGroups<N, kAnyStorage, K.Levels()>(k, c, count, memo, PlainSource<N>{k}, base);
        else
            FilterGroups<N, K.storage, kLevelZero>(
                k, c, count, memo, InlineSource<N, K.storage, K.repeatS, K.repeatT, K.magLinear>{k.border}, base);
    }
};

// ---- the filter stage of the shaped levels ------------------------------------------------------------
// One-row (1D) textures, levels with a border, colour-index levels and levels of floats:
// FilterGroup's choice of images for every lane, each image sampled by the two halves of
// the sampler of sample_shapes.h that validation chose for the dimension, wraps and layout
// of the levels.
template <int N>
using ShapedPlacer = void (*)(const lanes::ShapedLevels<N>& l, const F<N>& s, const F<N>& t, const lanes::ShapeRules& r,
                              lanes::ShapedSpots<N>* out);
struct ShapedPlaces : EveryKey<ShapedPlaceKey> {
    template <int N>
    using Proc = ShapedPlacer<N>;
    static constexpr bool Reaches(const ShapedPlaceKey& key) { return key.Reached(); }
    template <int N, ShapedPlaceKey K>
    STAGE_INLINE static void Run(const lanes::ShapedLevels<N>& l, const F<N>& s, const F<N>& t, const lanes::ShapeRules& r,
                                 lanes::ShapedSpots<N>* out) {
        lanes::ShapedPlaces<N, K.oneRow ? 1 : 2, K.repeatS, K.repeatT, K.linear>(l, s, t, r, out);
    }
};
template <int N>
using ShapedReader = void (*)(const lanes::ShapedLevels<N>& l, const lanes::ShapedSpots<N>& spots,
                              const lanes::ShapeRules& r, AnyTexel<N>* out);
struct ShapedReads : EveryKey<ShapedReadKey> {
    template <int N>
    using Proc = ShapedReader<N>;
    static constexpr bool Reaches(const ShapedReadKey& key) { return key.Reached(); }
    static constexpr ShapedReadKey Shared(const ShapedReadKey& key) { return SampledKey(key); }
    template <int N, ShapedReadKey K>
    STAGE_INLINE static void Run(const lanes::ShapedLevels<N>& l, const lanes::ShapedSpots<N>& spots,
                                 const lanes::ShapeRules& r, AnyTexel<N>* out) {
        Widen<N, K.storage>(lanes::ShapedReads<N, K.storage, K.indexed, K.oneRow ? 1 : 2, K.linear>(l, spots, r), out);
    }
};

// The shaped levels, for FilterGroup: through the plan's shaped samplers, without a
// call that mixes two levels.
template <int N>
struct ShapedSource {
    using Levels = lanes::ShapedLevels<N>;
    const Setup& k;
    const lanes::ShapeRules& r;
    STAGE_INLINE AnyTexel<N> Sample(const Levels& l, const F<N>& s, const F<N>& t, bool linear) const {
        ShapedPlaceKey where = k.shapedPlace;
        ShapedReadKey what = k.shapedRead;
        where.linear = what.linear = linear;
        lanes::ShapedSpots<N> spots;
        MemberOf<ShapedPlaces, N>(where)(l, s, t, r, &spots);
        AnyTexel<N> out;
        MemberOf<ShapedReads, N>(what)(l, spots, r, &out);
        return lanes::TakeTexel<N, kAnyStorage>(out);
    }
    STAGE_INLINE bool Finite() const { return false; }
    STAGE_INLINE Levels At(const TextureImage* const* images, const I<N>& level) const {
        return lanes::ShapedImages<N>(images, level, r);
    }
    STAGE_INLINE bool Mixed(const TextureImage* const*, const F<N>&, const F<N>&, const F<N>&, bool,
                            AnyTexel<N>*) const {
        return false;
    }
};

struct ShapedFilters : EveryKey<ShapedFilterKey> {
    template <int>
    using Proc = FilterProc;
    template <int N, ShapedFilterKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, int32_t count, lanes::LambdaMemo& memo) {
        const lanes::ShapeRules r = {k.border,  k.shapeKeep,   k.bordered,
                                     k.fullRows, k.palette, k.paletteMask, lanes::WordsPerTexel(k.shapedRead.storage)};
        const lanes::ShapedLevels<N> base = lanes::OneShapedImage<N>(k.base, r);
        FilterGroups<N, kAnyStorage, K.levels>(k, c, count, memo, ShapedSource<N>{k, r}, base);
    }
};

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

// ---- the environment stage ---------------------------------------------------------------------------
// texture_filter.cpp's Environment for every lane of the group at pixel i of the chunk,
// for a texel of base format B: C the fragment's colour, T and At the texel's colour and
// alpha as the base format's row names its fields, S the front buffer's scales, Cc the
// environment colour.
template <int N, Base B, Env E>
STAGE_INLINE void Environment(const Setup& k, F<N> (&C)[4], const Chunk& chunk, int32_t i) {
    const float* S = k.scale;
    const float* Cc = k.envColor;
    constexpr BaseFormat b = kBaseFormats[B];
    constexpr TexelKind K = b.kind;
    constexpr bool hasColor = K != kAlphaTexel, hasAlpha = K != kColorTexel;
    F<N> T[3] = {}, At{};
    if constexpr (hasColor)
        for (int e = 0; e < 3; ++e) T[e] = lanes::Load<N>(chunk.texel[b.colorFields[e]] + i);
    if constexpr (hasAlpha) At = lanes::Load<N>(chunk.texel[b.alphaField] + i);
    if constexpr (E == kModulate) {
        if constexpr (hasColor)
            for (int c = 0; c < 3; ++c) C[c] = C[c] * T[c];
        if constexpr (hasAlpha) C[3] = C[3] * At;
    } else if constexpr (E == kDecal) {
        for (int c = 0; c < 3; ++c) C[c] = !hasAlpha ? S[c] * T[c] : C[c] * (1.0f - At) + S[c] * T[c] * At;
    } else if constexpr (E == kBlend) {
        if constexpr (hasColor)
            for (int c = 0; c < 3; ++c) C[c] = C[c] * (1.0f - T[c]) + Cc[c] * T[c];
        if constexpr (K == kIntensityTexel)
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
    for (int32_t i = 0; i < count; i += N) {
        if (!GroupLive<N>(c.live, i)) continue;
        F<N> C[4];
        for (int ch = 0; ch < 4; ++ch) C[ch] = lanes::Load<N>(c.color[ch] + i);
        Environment<N, B, E>(k, C, c, i);
        if constexpr (Test) c.live &= ~AlphaFails<N>(k, C[3], i);
        for (int ch = 0; ch < 4; ++ch) lanes::Store<N>(c.color[ch] + i, C[ch]);
    }
}
struct Envs : EveryKey<EnvKey> {
    template <int>
    using Proc = ChunkProc;
    static constexpr bool Reaches(const EnvKey& key) { return EnvDraws(key.base, key.env); }
    template <int N, EnvKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, int32_t count) {
        EnvChunk<N, K.base, K.env, K.test>(k, c, count);
    }
};

// ---- fog ---------------------------------------------------------------------------------------------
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
struct Fogs : EveryKey<FogKey> {
    template <int>
    using Proc = ChunkProc;
    template <int N, FogKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, int32_t count) {
        FogChunk<N, K.kind>(k, c, count);
    }
};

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

// The blend procedures of blend_procs.cpp the store makes for every lane: the destination
// unpacked as the record's fetch does. Other factor pairs are the blend stages below, any
// other function a stage that calls the context's procedure one live pixel at a time.
template <int N, typename Px, BlendKind B>
STAGE_INLINE void BlendGroup(const Setup& k, F<N> (&C)[4], const Px* p, uint32_t read) {
    F<N> D[4];
    if constexpr (B != kSaZero) Destination<N, Px>(k, p, read, D);
    const F<N> as = C[3] * k.oneOverAlphaMax, mas = 1.0f - as;
    for (int ch = 0; ch < 4; ++ch) {
        if constexpr (B == kSaZero) {
            C[ch] = C[ch] * as; // left as it is, not held to the scales
        } else {
            C[ch] = C[ch] * as + D[ch] * mas;
            C[ch] = C[ch] > k.blendScale[ch] ? lanes::Splat<N>(k.blendScale[ch]) : C[ch];
        }
    }
}

// With `Fused`, the environment stage's work of key E, done here where nothing comes between
// it and the store. With a merge to follow, the packed
// pixels wait in the chunk for the merge stage, which stores them.
template <int N, typename Px, bool Dithered, BlendKind B, bool Merge, bool Fused = false, EnvKey E = EnvKey{}>
STAGE_INLINE void StoreChunk(const Setup& k, Chunk& c, void* to, int32_t first, int32_t count) {
    Px* out = static_cast<Px*>(to);
    I<N> dither{};
    if constexpr (Dithered) memcpy(&dither, k.dither, sizeof dither);
    for (int32_t i = 0; i < count; i += N) {
        const uint32_t live = GroupLive<N>(c.live, i);
        if (!live) continue;
        F<N> C[4];
        for (int ch = 0; ch < 4; ++ch) C[ch] = lanes::Load<N>(c.color[ch] + i);
        if constexpr (Fused) Environment<N, E.base, E.env>(k, C, c, i);
        if constexpr (B != kNoBlend)
            BlendGroup<N, Px, B>(k, C, out + i, ReadLanes<N>(c, live, i));
        U<N> pixel = lanes::Pack<N, Dithered>(k.pack, C, dither);
        if constexpr (Merge)
            memcpy(c.pixel + i, &pixel, sizeof pixel);
        else
            lanes::StorePixels<N>(out + i, pixel, live, GroupWhole<N>(c, i));
    }
}

template <bool Wide>
using PixelOf = std::conditional_t<Wide, uint32_t, uint16_t>;

struct Stores : EveryKey<StoreKey> {
    template <int>
    using Proc = StoreProc;
    template <int N, StoreKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, void* out, int32_t first, int32_t count) {
        StoreChunk<N, PixelOf<K.wide>, K.dithered, K.blend, K.merge>(k, c, out, first, count);
    }
};

// The store with the environment in it, where no alpha test, fog, blend or merge comes
// after the texture: made for levels of words. The alpha test is the environment stage's,
// before the store (in the chain's alpha slot with a depth or stencil test after it).
struct FusedStores : EveryKey<FusedKey> {
    template <int>
    using Proc = StoreProc;
    static constexpr bool Reaches(const FusedKey& key) {
        return EnvDraws(key.base, key.env) && InWords(StorageOf(key.base));
    }
    template <int N, FusedKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, void* out, int32_t first, int32_t count) {
        StoreChunk<N, PixelOf<K.wide>, K.dithered, kNoBlend, false, true, EnvKey{K.base, K.env, false}>(k, c, out,
                                                                                                        first, count);
    }
};

// ---- the blend stages -------------------------------------------------------------------------------
// Blend (blend_procs.cpp) of every lane for each factor pair of GL 1.1 the SRC_ALPHA members
// above leave: the source and destination factors as their procedures make them, the
// source times its factor plus the destination times its factor, held to the scales. Two
// stages, one over the destination factors and one over the source factors, run over the
// chunk before a store without blending: each product is rounded alike wherever it is made.
// The factor procedures of blend_procs.cpp, in Factor's order.
constexpr DDBlendFactorProc kFactorProcs[] = {BlendZERO, BlendONE, BlendSC, BlendMSC, BlendSA, BlendMSA,
                                              BlendDA,   BlendMDA, BlendDC, BlendMDC, BlendSAT};
static_assert(std::size(kFactorProcs) == (size_t)Factor::kSAT + 1);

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

// Any other blend: the context's procedure, one live pixel at a time, in order.
void BlendEachPixel(const Setup& k, Chunk& c, void*, int32_t first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (!((c.live << i) >> 63)) continue;
        IcdFragment src, out;
        src.x = out.x = k.x0 + first + i;
        src.y = out.y = k.y;
        src.z = out.z = 0;
        for (int ch = 0; ch < 4; ++ch) src.color[ch] = c.color[ch][i];
        src.color[4] = 0.0f;
        const IcdFragment* blended = k.dd->blendProc(k.dd, k.cb, &src, &out);
        for (int ch = 0; ch < 4; ++ch) c.color[ch][i] = blended->color[ch];
    }
}

struct BlendDestinations : EveryKey<BlendDestinationKey> {
    template <int>
    using Proc = StoreProc;
    template <int N, BlendDestinationKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, void* out, int32_t, int32_t count) {
        BlendDestinationChunk<N, PixelOf<K.wide>, kDestinationFactors[K.factor]>(k, c, out, count);
    }
};
struct BlendSources : EveryKey<BlendSourceKey> {
    template <int>
    using Proc = ChunkProc;
    template <int N, BlendSourceKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, int32_t count) {
        BlendSourceChunk<N, kSourceFactors[K.factor]>(k, c, count);
    }
};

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

struct Merges : EveryKey<MergeKey> {
    template <int>
    using Proc = StoreProc;
    template <int N, MergeKey K>
    STAGE_INLINE static void Run(const Setup& k, Chunk& c, void* out, int32_t, int32_t count) {
        MergeChunk<N, PixelOf<K.wide>, K.op>(k, c, out, count);
    }
};

// ---- the texture's state, as the tables index it ----------------------------------------------------------
struct TextureChoice {
    Base base;
    Env env;
    bool shaped; // the levels are shaped ones (sample_shapes.h): one-row, bordered, colour-index
    FilterKey filter;             // of the plain levels, or the filters and storage of the shaped ones
    bool oneRow, bordered, indexed;
};

// The entry of `name` in a table of GL names, or -1.
template <size_t Count>
int32_t EntryOf(const uint32_t (&names)[Count], uint32_t name) {
    for (size_t e = 0; e < Count; ++e)
        if (names[e] == name) return (int32_t)e;
    return -1;
}

int32_t BaseOf(uint32_t baseFormat) {
    for (int32_t b = 0; b < kBases; ++b)
        if (kBaseFormats[b].name == baseFormat) return b;
    return -1;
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
bool ShapedLayout(const PerTextureMachine* texture, bool mipmapped, uint32_t baseFormat, bool* bordered,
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
    const int32_t base = BaseOf(baseFormat), env = EntryOf(kEnvModes, dd->textureEnv.envMode),
                  min = EntryOf(kMinFilters, p.minFilter);
    if (base < 0 || env < 0 || min < 0 || (p.magFilter != GL_NEAREST && p.magFilter != GL_LINEAR) ||
        !EnvDraws((Base)base, (Env)env))
        return false;
    const bool oneRow = texture->dimension == 1, magLinear = p.magFilter == GL_LINEAR, mipmapped = min >= kNMN;
    // A one-row level reads row 0 whatever t is: its wrap is never looked at.
    const bool repeatS = p.wrapS == GL_REPEAT, repeatT = p.wrapT == GL_REPEAT && !oneRow;
    const Storage storage = StorageOf((Base)base);
    out->filter = {storage, repeatS, repeatT, magLinear, (MinKind)min};
    const bool fast = !out->filter.Measures();
    // The fragment and rho procedures the picker chose for these filters.
    const DDTextureFragmentProc fragment =
        mipmapped ? __glDDMipMapFragment : (fast ? __glDDFastTextureFragment : __glDDTextureFragment);
    if (texture->fragmentProc != fragment || dd->textureFragmentProc != fragment ||
        dd->polygonRhoProc != (fast ? __glDDNopPolygonRho : __glDDComputePolygonRho))
        return false;
    out->bordered = out->indexed = false;
    out->shaped = oneRow || !InWords(storage) || !PlainLevels(texture, mipmapped, baseFormat);
    if (out->shaped && !ShapedLayout(texture, mipmapped, baseFormat, &out->bordered, &out->indexed)) return false;
    out->base = (Base)base;
    out->env = (Env)env;
    out->oneRow = oneRow;
    return true;
}

// The samplers of the filters that measure rho, and the shaped levels' rules.
void ConstantsOfSamplers(Constants* k, const TextureChoice& t) {
    const FilterKey& f = t.filter;
    k->sampler = {f.storage, f.repeatS, f.repeatT, false};
    k->minLinear = f.MinLinear();
    k->magLinear = f.magLinear;
    k->shapedPlace = {f.repeatS, f.repeatT, t.oneRow, false};
    k->shapedRead = {f.storage, t.indexed, t.oneRow, false};
    k->finiteTexels = !t.shaped && InWords(f.storage) && f.repeatS && f.repeatT;
    if (!t.shaped) return;
    k->bordered = t.bordered;
    k->shapeKeep = t.bordered ? 0 : -1;
    k->fullRows = t.bordered || t.indexed;
    k->palette = t.indexed ? k->texture->palette : nullptr;
    k->paletteMask = k->texture->paletteSize - 1;
}

FogKind FogKindOf(uint32_t mode) {
    return mode == GL_EXP ? kFogExp : (mode == GL_EXP2 ? kFogExp2 : kFogLinear);
}

bool Blending(const DDContext* dd) { return (dd->enableFlags & ENABLE_BLEND) && dd->blendProc != Nop; }

// The store's own blend, where it makes the context's procedure (else kNoBlend).
BlendKind BlendKindOf(const DDContext* dd) {
    if (!Blending(dd)) return kNoBlend;
    if (dd->blendProc == Blend_SA_ZERO) return kSaZero;
    if (dd->blendProc == Blend_SA_MSA) return kSaMsa;
    return kNoBlend;
}

// The SRC_ALPHA procedures the store does not make, as the factor pairs that compute them
// alike (the source times its factor plus the destination times its, held to the scales).
struct FactorPair {
    DDBlendProc proc;
    Factor src, dst;
};
constexpr FactorPair kFactorPairs[] = {{Blend_SA_ONE, Factor::kSA, Factor::kOne},
                                       {Blend_MSA_SA, Factor::kMSA, Factor::kSA}};

template <size_t Count>
size_t IndexIn(const Factor (&factors)[Count], Factor f) {
    for (size_t e = 0; e < Count; ++e)
        if (factors[e] == f) return e;
    return Count;
}

// The blend's factors as indices of kSourceFactors and kDestinationFactors; false for another
// function, or a factor GL 1.1 lacks on its side.
bool BlendFactorsOf(const DDContext* dd, size_t* src, size_t* dst) {
    *src = kSources;
    *dst = kDestinations;
    for (const FactorPair& p : kFactorPairs)
        if (dd->blendProc == p.proc) {
            *src = IndexIn(kSourceFactors, p.src);
            *dst = IndexIn(kDestinationFactors, p.dst);
        }
    if (dd->blendProc == Blend) {
        for (size_t f = 0; f < kSources; ++f)
            if (dd->srcBlendFactorProc == kFactorProcs[(size_t)kSourceFactors[f]]) *src = f;
        for (size_t f = 0; f < kDestinations; ++f)
            if (dd->dstBlendFactorProc == kFactorProcs[(size_t)kDestinationFactors[f]]) *dst = f;
    }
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
    // blend: the destination's half of the factor pairs (blendSource the source's), or the
    // context's procedure pixel by pixel
    StoreProc blend = nullptr, store = nullptr, merge = nullptr;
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
    const FilterKey& f = t.filter;
    plan.measures = f.Measures();
    plan.filter = t.shaped ? MemberOf<ShapedFilters>(eight, ShapedFilterKey::For(f))
                           : MemberOf<Filters>(eight, f);
    plan.env = MemberOf<Envs>(eight, {t.base, t.env, plan.alphaTest});
    if (dd->fogFragmentProc == __glDDFogFragmentFast) plan.fog = MemberOf<Fogs>(eight, {kFogGiven});
    if (dd->fogFragmentProc == __glDDFogFragmentSlow)
        plan.fog = MemberOf<Fogs>(eight, {FogKindOf(dd->fogState.mode)});
    const bool dithered = (dd->enableFlags & ENABLE_DITHER) != 0;
    const bool merge = (dd->enableFlags & ENABLE_COLOR_LOGIC_OP) || dd->colorMasking;
    const BlendKind blend = BlendKindOf(dd);
    size_t src, dst;
    if (Blending(dd) && blend == kNoBlend) {
        if (BlendFactorsOf(dd, &src, &dst)) {
            plan.blend = MemberOf<BlendDestinations>(eight, {dst, wide});
            plan.blendSource = MemberOf<BlendSources>(eight, {src});
        } else {
            plan.blend = BlendEachPixel;
        }
    }
    if (merge) plan.merge = MemberOf<Merges>(eight, {LogicIndexOf(dd), wide});
    plan.store = MemberOf<Stores>(eight, {merge, blend, dithered, wide});
    const FusedKey fused = {t.base, t.env, dithered, wide};
    if (!plan.alphaTest && !plan.fog && !merge && !Blending(dd) && FusedStores::Reaches(fused))
        plan.fused = MemberOf<FusedStores>(eight, fused);
    plan.constants = ConstantsOf(dd, cb, plan.measures, t.base);
    ConstantsOfSamplers(&plan.constants, t);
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
            if (plan.blendSource) plan.blendSource(k, c, lanesCount);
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
