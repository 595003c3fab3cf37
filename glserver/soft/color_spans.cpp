// The colour store spans of the RGBA back buffer at 16 and 32 bits per pixel without
// blending: written straight into the buffer by a member made for the state, with the
// colours, dither and masks the per-pixel store would give. Pick installs the member in
// the record's span slots (the span module's general forms serve every other state).
// Where the depth test alone comes before such a store, the span picker joins the two
// into one stage made for the depth function (PickDepthColorSpan).

#include "depth/depth_internal.h"
#include "soft/color_rgb_impl.h"
#include "soft/span.h"

using namespace rgb;

namespace {

enum SpanFlags : unsigned { fDither = 1, fLogic = 2, fMask = 4, kSpanFlagCount = 8 };

template <typename Px, unsigned F, bool Smooth, bool Stippled>
void MemorySpan(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, const IcdShade* shade, int32_t n,
                const uint32_t* mask) {
    // A failed resize leaves the record without memory until the next one succeeds.
    if (n <= 0 || !CanDraw<false>(dd, cb)) return;
    const int32_t x = span->x, y = span->y;
    if (y < dd->clipBox[1] || y >= dd->clipBox[3]) return;
    // The earlier stages clipped the span; the store's own clip test, once per span.
    const int64_t first = (int64_t)dd->clipBox[0] - x, end = (int64_t)dd->clipBox[2] - x;
    const int32_t i0 = first > 0 ? (int32_t)first : 0;
    const int32_t i1 = end < n ? (int32_t)end : n;
    if (i0 >= i1) return;
    WaitForEngineIfBusy(dd->drawable);

    // The colour steps pixel by pixel, as in the store road, also over clipped pixels:
    // four channels in one register, each lane adding as the scalar walk adds.
    __m128 c = LoadChannels(span->color);
    const __m128 dc = Smooth ? LoadChannels(shade->dcdx) : _mm_setzero_ps();
    if (Smooth)
        for (int32_t i = 0; i < i0; ++i) c = _mm_add_ps(c, dc);
    Px* p = reinterpret_cast<Px*>(cb->head.base) + (ptrdiff_t)MemoryRow(dd, y) * cb->head.outerWidth +
            MemoryColumn(dd, x + i0);
    PrefetchRowAbove(p, (ptrdiff_t)cb->head.outerWidth * (ptrdiff_t)sizeof(Px), (i1 - i0) * (int32_t)sizeof(Px));
    const uint32_t write = dd->colorWriteMask, keep = dd->colorKeepMask;
    const uint32_t channels = ChannelBits(dd, cb), op = dd->rasterState.logicOp;
    const Packer packer(dd, cb);
    uint32_t flat[4] = {};
    if (!Smooth) {
        if (F & fDither)
            for (int32_t k = 0; k < 4; ++k) flat[k] = PackColor<true>(packer, c, k, y);
        else
            flat[0] = PackColor<false>(packer, c, x, y);
    }
    for (int32_t i = i0; i < i1; ++i, ++p) {
        if (!Stippled || SpanMaskHas(mask, i)) {
            uint32_t pixel;
            if (Smooth)
                pixel = PackColor<(F & fDither) != 0>(packer, c, x + i, y);
            else
                pixel = (F & fDither) ? flat[(x + i) & 3] : flat[0];
            if (F & (fLogic | fMask)) {
                const uint32_t old = *p;
                if (F & fLogic) pixel = __glDoLogicOp(op, pixel, old) & channels;
                if (F & fMask) pixel = (pixel & write) | (old & keep);
            }
            *p = (Px)pixel;
        }
        if (Smooth) c = _mm_add_ps(c, dc);
    }
}

template <typename Px, unsigned F, bool Smooth>
void PlainSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    MemorySpan<Px, F, Smooth, false>(dd, cb, span, shade, n, nullptr);
}
template <typename Px, unsigned F, bool Smooth>
void StippledSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, uint32_t* mask) {
    MemorySpan<Px, F, Smooth, true>(dd, cb, span, shade, n, mask);
}

#define RGB_SPAN_ROW(Member, Px, S)                                                                              \
    {Member<Px, 0, S>, Member<Px, 1, S>, Member<Px, 2, S>, Member<Px, 3, S>,                                     \
     Member<Px, 4, S>, Member<Px, 5, S>, Member<Px, 6, S>, Member<Px, 7, S>}
#define RGB_SPAN_TABLE(Member)                                                                                   \
    {{RGB_SPAN_ROW(Member, uint16_t, false), RGB_SPAN_ROW(Member, uint16_t, true)},                             \
     {RGB_SPAN_ROW(Member, uint32_t, false), RGB_SPAN_ROW(Member, uint32_t, true)}}
// [32-bit pixels][smooth][flags]
const DDSpanProc kPlainSpans[2][2][kSpanFlagCount] = RGB_SPAN_TABLE(PlainSpan);
const DDStippledSpanProc kStippledSpans[2][2][kSpanFlagCount] = RGB_SPAN_TABLE(StippledSpan);
#undef RGB_SPAN_TABLE
#undef RGB_SPAN_ROW

// ---- the depth test and the colour store in one pass ---------------------------------------------
// The chain's common case on small primitives: the depth test alone (writing) before the
// smooth memory store, on spans of a few pixels, where the two stages' work per span (the
// engine wait, addressing, the compare's mask, the packer) outweighs their work per
// pixel. Each pixel is tested, its element written and its colour stored in one loop:
// the same elements and pixels the two stages write, since the buffers are apart and the
// colour steps over every pixel, passing or not, as the store's does. Spans come from the
// clip stage, inside the clip box, so the store's own clip has nothing to cut.
template <typename T, depth::Fn F, unsigned Flags>
void DepthColorSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    IcdDepthBuffer* db = &dd->depthBuffer;
    // The state the member was picked for, asked again for what can change without a new
    // pick; a span of more than one mask word goes through the chain's register-wide test.
    const bool picked = dd->depthState.depthFunc == GL_NEVER + (uint32_t)F && depth::WritesOn(dd) &&
                        !((dd->enableFlags & ENABLE_STENCIL_TEST) && dd->hasStencilBuffer);
    if ((uint32_t)(n - 1) >= 32u || !picked || !db->base || !CanDraw<false>(dd, cb))
        return (sizeof(T) == 4 ? DepthTestSpan32 : DepthTestSpan16)(dd, cb, span, shade, n);

    WaitForEngineIfBusy(dd->drawable);
    const int32_t x = span->x, y = span->y;
    T* const element = DepthElement<T>(dd, db, x, y);
    T* const pixel = reinterpret_cast<T*>(cb->head.base) + (ptrdiff_t)MemoryRow(dd, y) * cb->head.outerWidth +
                     MemoryColumn(dd, x);
    PrefetchRowAbove(element, (ptrdiff_t)db->outerWidth * (ptrdiff_t)sizeof(T), n * (int32_t)sizeof(T));
    PrefetchRowAbove(pixel, (ptrdiff_t)cb->head.outerWidth * (ptrdiff_t)sizeof(T), n * (int32_t)sizeof(T));
    const Packer packer(dd, cb);
    __m128 c = LoadChannels(span->color);
    const __m128 dc = LoadChannels(shade->dcdx);
    const T dz = (T)shade->dzdx;
    T z = (T)span->z;
    for (int32_t i = 0; i < n; ++i, z = (T)(z + dz), c = _mm_add_ps(c, dc)) {
        if (!depth::Passes<F, T>(z, element[i])) continue;
        element[i] = z;
        pixel[i] = (T)PackColor<(Flags & fDither) != 0>(packer, c, x + i, y);
    }
}

#define DEPTH_COLOR_ROW(T, F) {DepthColorSpan<T, depth::Fn::F, 0>, DepthColorSpan<T, depth::Fn::F, fDither>}
#define DEPTH_COLOR_TABLE(T)                                                                               \
    {DEPTH_COLOR_ROW(T, NEVER),   DEPTH_COLOR_ROW(T, LESS),     DEPTH_COLOR_ROW(T, EQUAL),                  \
     DEPTH_COLOR_ROW(T, LEQUAL),  DEPTH_COLOR_ROW(T, GREATER),  DEPTH_COLOR_ROW(T, NOTEQUAL),               \
     DEPTH_COLOR_ROW(T, GEQUAL),  DEPTH_COLOR_ROW(T, ALWAYS)}
// [32-bit elements and pixels][depth function][dithered]
const DDSpanProc kDepthColorSpans[2][8][2] = {DEPTH_COLOR_TABLE(uint16_t), DEPTH_COLOR_TABLE(uint32_t)};
#undef DEPTH_COLOR_TABLE
#undef DEPTH_COLOR_ROW

} // namespace

void rgb::PickMemorySpans(DDContext* dd, IcdColorBuffer* cb, bool smooth) {
    if (dd->enableFlags & ENABLE_BLEND) return;
    const uint32_t bytes = PixelBytes(dd);
    if (bytes != 2 && bytes != 4) return;
    unsigned f = 0;
    if (dd->enableFlags & ENABLE_DITHER) f |= fDither;
    if (dd->enableFlags & ENABLE_COLOR_LOGIC_OP) f |= fLogic;
    if (dd->colorMasking) f |= fMask;
    cb->storeSpan = kPlainSpans[bytes == 4][smooth][f];
    cb->storeStippledSpan = kStippledSpans[bytes == 4][smooth][f];
}

DDSpanProc PickDepthColorSpan(DDContext* dd, DDSpanProc depthTest, DDSpanProc store) {
    const uint32_t bytes = PixelBytes(dd);
    if (bytes != 2 && bytes != 4) return nullptr;
    // Elements as wide as the pixels: 16-bit depth beside 16-bit colour, 24 and 32 beside 32.
    const bool wide = bytes == 4;
    if (depthTest != (wide ? DepthTestSpan32 : DepthTestSpan16) || !depth::WritesOn(dd)) return nullptr;
    const auto& plain = kPlainSpans[wide][1];
    if (store != plain[0] && store != plain[fDither]) return nullptr;
    const IcdDepthBuffer* db = &dd->depthBuffer;
    return kDepthColorSpans[wide][depth::FunctionIndex(dd, db)][store == plain[fDither]];
}
