// The colour store spans of the RGBA back buffer. The span module's flat and smooth
// spans build one fragment per pixel and call the record's store; a span into memory at
// 16 or 32 bits without blending is written straight into the buffer instead, by a
// member made for the state, with the colours, dither and masks the store would give.

#include "soft/color_rgb_impl.h"
#include "soft/span.h"

using namespace rgb;

namespace {

enum SpanFlags : unsigned { fDither = 1, fLogic = 2, fMask = 4, kSpanFlagCount = 8 };

template <bool Smooth>
inline void Step(float* c, const float* dc) {
    if (Smooth)
        for (int k = 0; k < 4; ++k) c[k] += dc[k];
}

template <typename Px, unsigned F, bool Smooth, bool Stippled>
void MemorySpan(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, const IcdShade* shade, int32_t n,
                const uint32_t* mask) {
    const int32_t x = span->x, y = span->y;
    if (y < dd->clipBox[1] || y >= dd->clipBox[3]) return;
    // The earlier stages clipped the span; the store's own clip test, once per span.
    const int64_t first = (int64_t)dd->clipBox[0] - x, end = (int64_t)dd->clipBox[2] - x;
    const int32_t i0 = first > 0 ? (int32_t)first : 0;
    const int32_t i1 = end < n ? (int32_t)end : n;
    if (i0 >= i1) return;
    WaitForEngineIfBusy(dd->drawable);

    // The colour steps pixel by pixel, as in the store road, also over clipped pixels.
    float c[4] = {span->color[0], span->color[1], span->color[2], span->color[3]};
    const float dc[4] = {shade->dcdx[0], shade->dcdx[1], shade->dcdx[2], shade->dcdx[3]};
    for (int32_t i = 0; i < i0; ++i) Step<Smooth>(c, dc);
    Px* p = reinterpret_cast<Px*>(cb->head.base) + (ptrdiff_t)MemoryRow(dd, y) * cb->head.outerWidth +
            MemoryColumn(dd, x + i0);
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
        Step<Smooth>(c, dc);
    }
}

typedef void (*MemorySpanProc)(DDContext* dd, IcdColorBuffer* cb, const IcdSpan* span, const IcdShade* shade,
                               int32_t n, const uint32_t* mask);

#define RGB_SPAN_ROW(Px, S, T)                                                                                   \
    {MemorySpan<Px, 0, S, T>, MemorySpan<Px, 1, S, T>, MemorySpan<Px, 2, S, T>, MemorySpan<Px, 3, S, T>,         \
     MemorySpan<Px, 4, S, T>, MemorySpan<Px, 5, S, T>, MemorySpan<Px, 6, S, T>, MemorySpan<Px, 7, S, T>}
// [32-bit pixels][smooth][stippled][flags]
const MemorySpanProc kMemorySpans[2][2][2][kSpanFlagCount] = {
    {{RGB_SPAN_ROW(uint16_t, false, false), RGB_SPAN_ROW(uint16_t, false, true)},
     {RGB_SPAN_ROW(uint16_t, true, false), RGB_SPAN_ROW(uint16_t, true, true)}},
    {{RGB_SPAN_ROW(uint32_t, false, false), RGB_SPAN_ROW(uint32_t, false, true)},
     {RGB_SPAN_ROW(uint32_t, true, false), RGB_SPAN_ROW(uint32_t, true, true)}},
};
#undef RGB_SPAN_ROW

// The direct member for this span, or null when the general form must run (8- and 24-bit
// formats, blending). Decided per span: the colour mask and the draw buffer's record
// change without the span picker running again.
template <bool Smooth, bool Stippled>
inline MemorySpanProc MemoryMember(const DDContext* dd, const IcdColorBuffer* cb) {
    if (cb != dd->backBuffer || !CanDraw<false>(dd, cb) || (dd->enableFlags & ENABLE_BLEND)) return nullptr;
    const uint32_t bytes = PixelBytes(dd);
    if (bytes != 2 && bytes != 4) return nullptr;
    unsigned f = 0;
    if (dd->enableFlags & ENABLE_DITHER) f |= fDither;
    if (dd->enableFlags & ENABLE_COLOR_LOGIC_OP) f |= fLogic;
    if (dd->colorMasking) f |= fMask;
    return kMemorySpans[bytes == 4][Smooth][Stippled][f];
}

} // namespace

void __glFlatRGBSpanDIB(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    if (n <= 0) return;
    if (MemorySpanProc direct = MemoryMember<false, false>(dd, cb)) return direct(dd, cb, span, shade, n, nullptr);
    __glFlatRGBSpan(dd, cb, span, shade, n);
}

void __glStippleFlatRGBSpanDIB(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                               uint32_t* mask) {
    if (n <= 0) return;
    if (MemorySpanProc direct = MemoryMember<false, true>(dd, cb)) return direct(dd, cb, span, shade, n, mask);
    __glStippleFlatRGBSpan(dd, cb, span, shade, n, mask);
}

void __glShadeRGBSpanDIB(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    if (n <= 0) return;
    if (MemorySpanProc direct = MemoryMember<true, false>(dd, cb)) return direct(dd, cb, span, shade, n, nullptr);
    __glShadeRGBSpan(dd, cb, span, shade, n);
}

void __glStippleShadeRGBSpanDIB(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                                uint32_t* mask) {
    if (n <= 0) return;
    if (MemorySpanProc direct = MemoryMember<true, true>(dd, cb)) return direct(dd, cb, span, shade, n, mask);
    __glStippleShadeRGBSpan(dd, cb, span, shade, n, mask);
}
