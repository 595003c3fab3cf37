// Textured store spans into the back buffer's memory for the common texture: 2D, REPEAT
// both ways, its levels RGB or RGBA words, magnified LINEAR and minified LINEAR or
// LINEAR_MIPMAP_LINEAR, combined by MODULATE, with no fog, alpha test, blend, logic
// operation or colour mask after it. The picker installs a member of the family below,
// made for the pixel size, dithering, mipmapping and the texture's alpha, in place of the
// slow span; each pixel then takes the steps of the slow span, the fragment procedure, the
// filters, the environment and the store, in their order and with their arithmetic, the
// four channels of a texel or a colour side by side in one register.

#include <array>
#include <utility>

#include "icd/gl_enums.h"
#include "soft/color_rgb_impl.h"
#include "soft/span.h"
#include "soft/texture.h"
#include "soft/texture_rules.h"

using namespace rgb;

namespace {

using texrule::LinearIndexes;
using texrule::LinearPair;

// A texel word's red, green, blue and alpha as 0 to 1, as the extract procedure unpacks it.
inline __m128 Unpack(uint32_t word) {
    const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)word), _mm_setzero_si128());
    const __m128i bgra = _mm_unpacklo_epi16(bytes, _mm_setzero_si128());
    const __m128i rgba = _mm_shuffle_epi32(bgra, _MM_SHUFFLE(3, 0, 1, 2));
    return _mm_mul_ps(_mm_cvtepi32_ps(rgba), _mm_set1_ps(1.0f / 255.0f));
}

// w[0] × t[0] + w[1] × t[1] + …, summed in that order, each channel alone.
template <size_t N>
inline __m128 Weighted(const __m128 (&t)[N], const float (&w)[N]) {
    __m128 sum = _mm_mul_ps(_mm_set1_ps(w[0]), t[0]);
    for (size_t k = 1; k < N; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), t[k]));
    return sum;
}

// The linear filter of one level at (s, t), REPEAT both ways.
inline __m128 Linear(const TextureImage* image, float s, float t) {
    const LinearPair x = LinearIndexes<true>(s, image->widthF, image->width);
    const LinearPair y = LinearIndexes<true>(t, image->heightF, image->height);
    const float a = x.weight, b = y.weight;
    const auto* words = static_cast<const uint32_t*>(image->data);
    const int32_t shift = image->widthLog2 & 31;
    const uint32_t* row0 = words + ((int64_t)y.i0 << shift);
    const uint32_t* row1 = words + ((int64_t)y.i1 << shift);
    const __m128 texels[4] = {Unpack(row0[x.i0]), Unpack(row0[x.i1]), Unpack(row1[x.i0]), Unpack(row1[x.i1])};
    return Weighted(texels, {(1.0f - a) * (1.0f - b), a * (1.0f - b), (1.0f - a) * b, a * b});
}

// LINEAR_MIPMAP_LINEAR at a lambda: the two levels around it mixed by its fraction.
inline __m128 TwoLevels(const PerTextureMachine* texture, int32_t last, float lambda, float s, float t) {
    const int32_t d = ColorTrunc(lambda) + 1;
    if (d > last) return Linear(texture->images[last], s, t);
    const __m128 texels[2] = {Linear(texture->images[d - 1], s, t), Linear(texture->images[d], s, t)};
    const float f = lambda - std::floor(lambda);
    return Weighted(texels, {1.0f - f, f});
}

// The span's flags, read as the slow span reads them.
struct SpanFlags {
    bool smooth, textured, fogged;
};
template <bool Stippled>
inline SpanFlags FlagsOf(const DDContext* dd, const IcdShade* shade) {
    if (Stippled) return {dd->shadeModel == GL_SMOOTH, dd->texturing != 0, (dd->enableFlags & ENABLE_FOG) != 0};
    return {shade->smoothShaded != 0, shade->textured != 0, shade->fogged != 0};
}

// Whether the whole span lies where the store writes: inside the clip box, in memory.
inline bool SpanInside(const DDContext* dd, const IcdColorBuffer* cb, const IcdSpan* span, int32_t n) {
    return dd->drawable && cb->head.base && InClipBox(dd, span->x, span->y) &&
           (int64_t)span->x + n <= (int64_t)dd->clipBox[2];
}

template <typename Px, bool Dithered, bool Mipmap, bool Alpha, bool Stippled>
void TexturedSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
    const SpanFlags flags = FlagsOf<Stippled>(dd, shade);
    if (!flags.textured || flags.fogged || n <= 0 || !SpanInside(dd, cb, span, n)) {
        if (Stippled) return __glStippleSlowSpan(dd, cb, span, shade, n, mask);
        return __glSlowSpan(dd, cb, span, shade, n);
    }
    const PerTextureMachine* texture = dd->currentTexture;
    const TextureImage* base = texture->images[0];
    const int32_t last = __glDDLastTextureLevel(texture);
    const float minMagSwitch = texture->minMagSwitch;
    const Packer packer(dd, cb);
    __m128 color = LoadChannels(span->color);
    const __m128 dc = flags.smooth ? LoadChannels(shade->dcdx) : _mm_setzero_ps();
    // MODULATE of a texture without alpha leaves the fragment's alpha.
    const __m128 keep = Alpha ? _mm_setzero_ps() : _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    float s = span->s, t = span->t, q = span->q;
    // With q the same along the span its reciprocals are too, and a q of 1 divides nothing.
    const bool steadyQ = shade->dstqdx[2] == 0.0f, unitQ = steadyQ && q == 1.0f;
    texrule::RhoReciprocals reciprocals = texrule::ReciprocalsAt(shade, q);
    float lastRho = -1.0f, lambda = 0.0f;
    const int32_t x0 = span->x, y = span->y;
    WaitForEngineIfBusy(dd->drawable);
    Px* out = reinterpret_cast<Px*>(cb->head.base) + (ptrdiff_t)MemoryRow(dd, y) * cb->head.outerWidth +
              MemoryColumn(dd, x0);
    for (int32_t i = 0; i < n; ++i) {
        if (!Stippled || SpanMaskHas(mask, i)) {
            // q of either sign of zero textures at (0, 0).
            float ss = s, tt = t;
            if (!unitQ) {
                ss = q == 0.0f ? 0.0f : s / q;
                tt = q == 0.0f ? 0.0f : t / q;
            }
            __m128 texel;
            if (Mipmap) {
                if (!steadyQ) reciprocals = texrule::ReciprocalsAt(shade, q);
                const float rho = texrule::PolygonRho(base, shade, s, t, reciprocals);
                // Neighbours mostly measure alike: the logarithm is taken once a value.
                if (rho != lastRho) {
                    lastRho = rho;
                    lambda = texrule::LambdaOf(rho);
                }
                texel = rho > minMagSwitch ? TwoLevels(texture, last, lambda, ss, tt) : Linear(base, ss, tt);
            } else {
                texel = Linear(base, ss, tt);
            }
            const __m128 product = _mm_mul_ps(color, texel);
            const __m128 c = _mm_or_ps(_mm_andnot_ps(keep, product), _mm_and_ps(keep, color));
            out[i] = (Px)PackColor<Dithered>(packer, c, x0 + i, y);
        }
        s += shade->dstqdx[0];
        t += shade->dstqdx[1];
        q += shade->dstqdx[2];
        color = _mm_add_ps(color, dc);
    }
}

// [16 bits, 32 bits][dithered][mipmapped][alpha]: the span and its stippled twin.
struct TexturedMembers {
    CBSpanProc span;
    CBStippledSpanProc stippled;
};
template <size_t... K>
constexpr std::array<TexturedMembers, sizeof...(K)> MakeMembers(std::index_sequence<K...>) {
    return {{{[](DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
                  using Px = std::conditional_t<(K & 8) != 0, uint32_t, uint16_t>;
                  TexturedSpan<Px, (K & 4) != 0, (K & 2) != 0, (K & 1) != 0, false>(dd, cb, span, shade, n, nullptr);
              },
              [](DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
                  using Px = std::conditional_t<(K & 8) != 0, uint32_t, uint16_t>;
                  TexturedSpan<Px, (K & 4) != 0, (K & 2) != 0, (K & 1) != 0, true>(dd, cb, span, shade, n, mask);
              }}...}};
}
constexpr auto kTexturedMembers = MakeMembers(std::make_index_sequence<16>{});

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

// The texture's filters and environment, when the family draws it: 0 none, else 1 +
// mipmapped × 2 + alpha.
int32_t TextureKind(const DDContext* dd) {
    const PerTextureMachine* texture = dd->currentTexture;
    if (!texture || texture->dimension != 2) return 0;
    const IcdTextureParams& p = texture->params;
    const uint32_t baseFormat = texture->images[0]->baseFormat;
    const bool mipmapped = p.minFilter == GL_LINEAR_MIPMAP_LINEAR;
    if (p.wrapS != GL_REPEAT || p.wrapT != GL_REPEAT || p.magFilter != GL_LINEAR ||
        (p.minFilter != GL_LINEAR && !mipmapped) || (baseFormat != GL_RGB && baseFormat != GL_RGBA) ||
        dd->textureEnv.envMode != GL_MODULATE || dd->textureFragmentProc != texture->fragmentProc ||
        !WordLevels(texture, mipmapped))
        return 0;
    return 1 + (mipmapped ? 2 : 0) + (baseFormat == GL_RGBA ? 1 : 0);
}

} // namespace

void rgb::PickTexturedSpans(DDContext* dd, IcdColorBuffer* cb) {
    const uint32_t bytes = PixelBytes(dd);
    if (!dd->texturing || (dd->enableFlags & (ENABLE_FOG | ENABLE_ALPHA_TEST | ENABLE_BLEND | ENABLE_COLOR_LOGIC_OP)) ||
        dd->colorMasking || (bytes != 2 && bytes != 4) || cb->fetch != FetchRGBDIB)
        return;
    const int32_t kind = TextureKind(dd);
    if (!kind) return;
    const bool dithered = (dd->enableFlags & ENABLE_DITHER) != 0;
    const TexturedMembers& m = kTexturedMembers[(bytes == 4 ? 8 : 0) + (dithered ? 4 : 0) + (size_t)(kind - 1)];
    cb->storeSpan = m.span;
    cb->storeStippledSpan = m.stippled;
}
