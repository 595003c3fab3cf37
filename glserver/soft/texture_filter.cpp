// Software texturing of one fragment: the level of detail (rho, the squared number of
// texels a pixel covers), the texture fragment procedure that chooses magnification or
// minification, the filters that build one texel from the images, and the environment
// procedures that combine it with the fragment's colour. The filters and environment
// procedures are families made from one template each, by what varies (dimension, wrap
// modes, the fields of the base format, the environment mode), and sit in constant tables
// the texture picker reads; the fragment path tests no mode.

#include <array>
#include <cmath>

#include "icd/gl_enums.h"
#include "color_convert.h"
#include "soft/line_options.h"
#include "soft/texture.h"
#include "soft/texture_rules.h"

namespace {

// ---- the fields of a base format ---------------------------------------------------------------------
// In the order of the picker's environment table.
enum BaseFormat { fA, fRGB, fRGBA, fL, fLA, fI, kBaseFormats };

BaseFormat BaseFormatOf(uint32_t base) {
    switch (base) {
    case GL_ALPHA: return fA;
    case GL_RGB: return fRGB;
    case GL_LUMINANCE: return fL;
    case GL_LUMINANCE_ALPHA: return fLA;
    case GL_INTENSITY: return fI;
    default: return fRGBA;
    }
}

typedef float Texel::*TexelField;
template <BaseFormat F>
struct Fields;
template <>
struct Fields<fA> {
    static constexpr TexelField list[] = {&Texel::alpha};
};
template <>
struct Fields<fRGB> {
    static constexpr TexelField list[] = {&Texel::red, &Texel::green, &Texel::blue};
};
template <>
struct Fields<fRGBA> {
    static constexpr TexelField list[] = {&Texel::red, &Texel::green, &Texel::blue, &Texel::alpha};
};
template <>
struct Fields<fL> {
    static constexpr TexelField list[] = {&Texel::luminance};
};
template <>
struct Fields<fLA> {
    static constexpr TexelField list[] = {&Texel::luminance, &Texel::alpha};
};
template <>
struct Fields<fI> {
    static constexpr TexelField list[] = {&Texel::intensity};
};

// out = w[0] × t[0] + w[1] × t[1] + …, summed in that order, for the fields of F.
template <BaseFormat F, size_t N>
inline void Weighted(Texel* out, const Texel (&t)[N], const float (&w)[N]) {
    for (TexelField f : Fields<F>::list) {
        float sum = w[0] * (t[0].*f);
        for (size_t k = 1; k < N; ++k) sum += w[k] * (t[k].*f);
        out->*f = sum;
    }
}

// ---- one image --------------------------------------------------------------------------------------
// The texel column (or row) of a coordinate. REPEAT wraps into the image, so no value of s
// (−1e−8, a NaN) can address past it; CLAMP holds the index at the edges.
template <bool Repeat>
inline int32_t NearestIndex(float s, float sizeF, int32_t size) {
    if constexpr (Repeat) return ColorTrunc((s - std::floor(s)) * sizeF) & (size - 1);
    const int32_t i = ColorTrunc(s * sizeF);
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

template <int Dim, bool RepeatS, bool RepeatT>
void NearestImage(DDContext*, const PerTextureMachine* texture, const TextureImage* image, IcdFragment*, float s,
                  float t, Texel* out) {
    const int32_t i = NearestIndex<RepeatS>(s, image->widthF, image->width);
    const int32_t j = Dim == 2 ? NearestIndex<RepeatT>(t, image->heightF, image->height) : 0;
    image->extract(texture, image, j, i, out);
}

using texrule::LinearIndexes;
using texrule::LinearPair;

template <int Dim, BaseFormat F, bool RepeatS, bool RepeatT>
void LinearImage(DDContext*, const PerTextureMachine* texture, const TextureImage* image, IcdFragment*, float s,
                 float t, Texel* out) {
    const LinearPair x = LinearIndexes<RepeatS>(s, image->widthF, image->width);
    const TextureExtractProc extract = image->extract;
    const float a = x.weight;
    if constexpr (Dim == 1) {
        Texel texels[2];
        extract(texture, image, 0, x.i0, &texels[0]);
        extract(texture, image, 0, x.i1, &texels[1]);
        Weighted<F>(out, texels, {1.0f - a, a});
    } else {
        const LinearPair y = LinearIndexes<RepeatT>(t, image->heightF, image->height);
        const float b = y.weight;
        Texel texels[4];
        extract(texture, image, y.i0, x.i0, &texels[0]);
        extract(texture, image, y.i0, x.i1, &texels[1]);
        extract(texture, image, y.i1, x.i0, &texels[2]);
        extract(texture, image, y.i1, x.i1, &texels[3]);
        Weighted<F>(out, texels, {(1.0f - a) * (1.0f - b), a * (1.0f - b), (1.0f - a) * b, a * b});
    }
}

// ---- mipmaps ----------------------------------------------------------------------------------------------
// The level nearest a lambda: 0 up to 0.5, then rounded (texrule::kNearestLevelRounding),
// held to the last level the texture has.
inline int32_t NearestLevel(const PerTextureMachine* texture, float lambda) {
    if (lambda <= 0.5f) return 0;
    const int32_t d = ColorTrunc(lambda + texrule::kNearestLevelRounding), last = __glDDLastTextureLevel(texture);
    return d > last ? last : d;
}

// Two levels around lambda, mixed by its fraction, for the fields of F.
template <bool Linear, BaseFormat F>
void TwoLevels(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment, float s, float t,
               Texel* out) {
    const TextureImageFilterProc filter = Linear ? texture->linearFilterProc : texture->nearestFilterProc;
    // A lambda at or past the last level (an infinite rho's among them) reads it alone.
    const int32_t whole = ColorTrunc(lambda), last = __glDDLastTextureLevel(texture);
    if (whole >= last) return filter(dd, texture, texture->images[last], fragment, s, t, out);
    const int32_t d = whole + 1;
    Texel texels[2];
    filter(dd, texture, texture->images[d - 1], fragment, s, t, &texels[0]);
    filter(dd, texture, texture->images[d], fragment, s, t, &texels[1]);
    const float f = lambda - std::floor(lambda);
    Weighted<F>(out, texels, {1.0f - f, f});
}

// ---- environment ----------------------------------------------------------------------------------------
enum EnvMode { eModulate, eDecal, eBlend, eReplace, kEnvModes };

// Cf, Af: the fragment's colour and alpha; S, Sa: the front buffer's scales; Ct, At, Lt,
// It: the texel; Cc, Ac: the environment colour as the client stored it.
template <EnvMode E, BaseFormat F>
void Environment(DDContext* dd, IcdFragment* fragment, const Texel* texel) {
    float* C = fragment->color;
    const IcdColorBuffer& front = dd->frontColorBuffer;
    const float S[3] = {front.redScale, front.greenScale, front.blueScale}, Sa = front.alphaScale;
    const float* Cc = dd->textureEnv.envColor;
    const float Ct[3] = {texel->red, texel->green, texel->blue};
    // The colour a luminance or intensity texel stands for, and its alpha.
    float T[3];
    for (int k = 0; k < 3; ++k)
        T[k] = F == fL || F == fLA ? texel->luminance : (F == fI ? texel->intensity : Ct[k]);
    const float At = F == fI ? texel->intensity : texel->alpha;
    constexpr bool hasColor = F != fA, hasAlpha = F == fRGBA || F == fLA || F == fA || F == fI;

    if constexpr (E == eModulate) {
        if (hasColor)
            for (int k = 0; k < 3; ++k) C[k] = C[k] * T[k];
        if (hasAlpha) C[3] = C[3] * At;
    } else if constexpr (E == eDecal) {
        for (int k = 0; k < 3; ++k) C[k] = F == fRGB ? S[k] * Ct[k] : C[k] * (1.0f - At) + S[k] * Ct[k] * At;
    } else if constexpr (E == eBlend) {
        if (hasColor)
            for (int k = 0; k < 3; ++k) C[k] = C[k] * (1.0f - T[k]) + Cc[k] * T[k];
        if (F == fI)
            C[3] = C[3] * (1.0f - At) + Cc[3] * At;
        else if (hasAlpha)
            C[3] = C[3] * At;
    } else {
        if (hasColor)
            for (int k = 0; k < 3; ++k) C[k] = S[k] * T[k];
        if (hasAlpha) C[3] = Sa * At;
    }
}

// ---- the tables -----------------------------------------------------------------------------------------
template <int Dim, size_t... K>
constexpr std::array<TextureImageFilterProc, 4> NearestRow(std::index_sequence<K...>) {
    return {NearestImage<Dim, (K & 1) != 0, (K & 2) != 0>...};
}
// [dimension − 1][REPEAT s + 2 × REPEAT t]
constexpr std::array<std::array<TextureImageFilterProc, 4>, 2> kNearest = {
    NearestRow<1>(std::make_index_sequence<4>{}), NearestRow<2>(std::make_index_sequence<4>{})};

template <int Dim, size_t... K>
constexpr std::array<TextureImageFilterProc, 4 * kBaseFormats> LinearRow(std::index_sequence<K...>) {
    return {LinearImage<Dim, (BaseFormat)(K / 4), (K & 1) != 0, (K & 2) != 0>...};
}
// [dimension − 1][base format × 4 + REPEAT s + 2 × REPEAT t]
constexpr std::array<std::array<TextureImageFilterProc, 4 * kBaseFormats>, 2> kLinear = {
    LinearRow<1>(std::make_index_sequence<4 * kBaseFormats>{}), LinearRow<2>(std::make_index_sequence<4 * kBaseFormats>{})};

template <bool Linear, size_t... F>
constexpr std::array<TextureFilterProc, kBaseFormats> TwoLevelRow(std::index_sequence<F...>) {
    return {TwoLevels<Linear, (BaseFormat)F>...};
}
// NEAREST_MIPMAP_LINEAR and LINEAR_MIPMAP_LINEAR, by base format.
constexpr auto kNML = TwoLevelRow<false>(std::make_index_sequence<kBaseFormats>{});
constexpr auto kLML = TwoLevelRow<true>(std::make_index_sequence<kBaseFormats>{});

// The cells where a mode does nothing hold the procedure that changes nothing.
template <EnvMode E, size_t... F>
constexpr std::array<TextureEnvProc, kBaseFormats> EnvRow(std::index_sequence<F...>) {
    return {(E == eDecal && F != fRGB && F != fRGBA) ? __glDDTextureNop : Environment<E, (BaseFormat)F>...};
}
// [mode][base format]
constexpr std::array<std::array<TextureEnvProc, kBaseFormats>, kEnvModes> kEnvironment = {
    EnvRow<eModulate>(std::make_index_sequence<kBaseFormats>{}), EnvRow<eDecal>(std::make_index_sequence<kBaseFormats>{}),
    EnvRow<eBlend>(std::make_index_sequence<kBaseFormats>{}), EnvRow<eReplace>(std::make_index_sequence<kBaseFormats>{})};

inline int WrapIndex(uint32_t wrapS, uint32_t wrapT) { return (wrapS == GL_REPEAT ? 1 : 0) | (wrapT == GL_REPEAT ? 2 : 0); }
inline int DimIndex(int32_t dimension) { return dimension == 1 ? 0 : 1; }

inline PerTextureMachine* CurrentTexture(DDContext* dd) { return dd->currentTexture; }

} // namespace

// ---- picking ------------------------------------------------------------------------------------------------

TextureImageFilterProc __glDDNearestFilterFor(int32_t dimension, uint32_t wrapS, uint32_t wrapT) {
    return kNearest[DimIndex(dimension)][WrapIndex(wrapS, wrapT)];
}

TextureImageFilterProc __glDDLinearFilterFor(int32_t dimension, uint32_t baseFormat, uint32_t wrapS, uint32_t wrapT) {
    return kLinear[DimIndex(dimension)][BaseFormatOf(baseFormat) * 4 + WrapIndex(wrapS, wrapT)];
}

TextureFilterProc __glDDMinFilterFor(uint32_t minFilter, uint32_t baseFormat) {
    switch (minFilter) {
    case GL_NEAREST: return __glDDNearestFilter;
    case GL_LINEAR: return __glDDLinearFilter;
    case GL_NEAREST_MIPMAP_NEAREST: return __glDDNMNFilter;
    case GL_LINEAR_MIPMAP_NEAREST: return __glDDLMNFilter;
    case GL_NEAREST_MIPMAP_LINEAR: return kNML[BaseFormatOf(baseFormat)];
    case GL_LINEAR_MIPMAP_LINEAR: return kLML[BaseFormatOf(baseFormat)];
    default: return nullptr;
    }
}

TextureEnvProc __glDDTextureEnvFor(uint32_t envMode, uint32_t baseFormat) {
    EnvMode mode;
    switch (envMode) {
    case GL_MODULATE: mode = eModulate; break;
    case GL_DECAL: mode = eDecal; break;
    case GL_BLEND: mode = eBlend; break;
    case GL_REPLACE: mode = eReplace; break;
    default: return __glDDTextureNop;
    }
    return kEnvironment[mode][BaseFormatOf(baseFormat)];
}

void __glDDTextureNop(DDContext*, IcdFragment*, const Texel*) {}

// ---- whole-texture filters ----------------------------------------------------------------------------------

void __glDDNearestFilter(DDContext* dd, const PerTextureMachine* texture, float, IcdFragment* fragment, float s,
                         float t, Texel* out) {
    texture->nearestFilterProc(dd, texture, texture->images[0], fragment, s, t, out);
}

void __glDDLinearFilter(DDContext* dd, const PerTextureMachine* texture, float, IcdFragment* fragment, float s,
                        float t, Texel* out) {
    texture->linearFilterProc(dd, texture, texture->images[0], fragment, s, t, out);
}

void __glDDNMNFilter(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment, float s,
                     float t, Texel* out) {
    texture->nearestFilterProc(dd, texture, texture->images[NearestLevel(texture, lambda)], fragment, s, t, out);
}

void __glDDLMNFilter(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment, float s,
                     float t, Texel* out) {
    texture->linearFilterProc(dd, texture, texture->images[NearestLevel(texture, lambda)], fragment, s, t, out);
}

// ---- texture fragments -------------------------------------------------------------------------------------

void __glDDFastTextureFragment(DDContext* dd, IcdFragment* fragment, float s, float t, float) {
    const PerTextureMachine* texture = CurrentTexture(dd);
    Texel texel;
    texture->magFilterProc(dd, texture, 0.0f, fragment, s, t, &texel);
    texture->envProc(dd, fragment, &texel);
}

void __glDDTextureFragment(DDContext* dd, IcdFragment* fragment, float s, float t, float rho) {
    const PerTextureMachine* texture = CurrentTexture(dd);
    Texel texel;
    const TextureFilterProc filter = rho > texture->minMagSwitch ? texture->minFilterProc : texture->magFilterProc;
    filter(dd, texture, 0.0f, fragment, s, t, &texel);
    texture->envProc(dd, fragment, &texel);
}

void __glDDMipMapFragment(DDContext* dd, IcdFragment* fragment, float s, float t, float rho) {
    const PerTextureMachine* texture = CurrentTexture(dd);
    Texel texel;
    if (rho > texture->minMagSwitch) {
        texture->minFilterProc(dd, texture, texrule::LambdaOf(rho), fragment, s, t, &texel);
    } else {
        texture->magFilterProc(dd, texture, 0.0f, fragment, s, t, &texel);
    }
    texture->envProc(dd, fragment, &texel);
}

// ---- level of detail ----------------------------------------------------------------------------------------

float __glDDComputePolygonRho(DDContext* dd, IcdShade* shade, float s, float t, float q) {
    return texrule::PolygonRho(CurrentTexture(dd)->images[0], shade, s, t, texrule::ReciprocalsAt(shade, q));
}

float __glDDNopPolygonRho(DDContext*, IcdShade*, float, float, float) { return 0.0f; }

// The squared change of the texture coordinates over the line, in texels, divided by the
// squared length: texels per pixel squared, as the polygons measure it.
float __glDDComputeLineRho(DDContext* dd, LineOptions* line, float s, float t, float q) {
    const IcdVertex *v0 = line->v0, *v1 = line->v1;
    const float dx = v1->x - v0->x, dy = v1->y - v0->y, length2 = dx * dx + dy * dy;
    if (length2 == 0.0f || q == 0.0f) return 0.0f;
    const TextureImage* image = CurrentTexture(dd)->images[0];
    const float dw = v1->w - v0->w;
    const float A = ((v1->s * v1->w - v0->s * v0->w) - dw * s) / q;
    const float B = ((v1->t * v1->w - v0->t * v0->w) - dw * t) / q;
    const float u = image->widthF * A, v = image->heightF * B;
    return (u * u + v * v) / length2;
}

float __glDDNopLineRho(DDContext*, LineOptions*, float, float, float) { return 0.0f; }
