// The first and last span stages: clipping to the clip box, the polygon stipple, the
// stage that ends a span, and drawing into both colour buffers.

#include <bit>

#include "soft/span.h"

namespace {

inline bool Rgba(const DDContext* dd) { return dd->rgbaMode != 0; }

// Clips a span to clipBox (steps shared by both stage-0 procedures). Gives false when
// nothing is left; otherwise the span starts at the first visible pixel, with its values
// advanced (the record saved in `saved` first, and `moved` set), and `n` counts the
// visible pixels.
inline bool Clip(const DDContext* dd, IcdSpan* span, const IcdShade* shade, int32_t& n, IcdSpan* saved,
                 bool* moved) {
    const int32_t x0 = dd->clipBox[0], y0 = dd->clipBox[1], x1 = dd->clipBox[2], y1 = dd->clipBox[3];
    const int64_t x = span->x;
    if (n <= 0 || span->y < y0 || span->y >= y1 || x + n <= x0 || x >= x1) return false;
    if (x < x0) {
        const int32_t d = (int32_t)(x0 - x);
        *saved = *span;
        *moved = true;
        IcdSpanAdvance(span, shade, d, Rgba(dd));
        n -= d;
    }
    if ((int64_t)span->x + n - 1 >= x1) n = x1 - span->x;
    return true;
}

// Hands the clipped span on to `next` in pieces the pass masks can hold (the later
// stages keep ICD_SPAN_MASK_WORDS mask words), each starting with the values of its
// first pixel; then puts the span record back as it came.
template <typename Next, typename... Mask>
inline void Pass(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n, IcdSpan& saved,
                 bool moved, Next next, Mask... mask) {
    if (n > ICD_SPAN_MAX_PIXELS && !moved) {
        saved = *span;
        moved = true;
    }
    while (n > ICD_SPAN_MAX_PIXELS) {
        next(dd, cb, span, shade, ICD_SPAN_MAX_PIXELS, mask...);
        IcdSpanAdvance(span, shade, ICD_SPAN_MAX_PIXELS, Rgba(dd));
        n -= ICD_SPAN_MAX_PIXELS;
    }
    next(dd, cb, span, shade, n, mask...);
    if (moved) *span = saved;
}

} // namespace

void __glScissorSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    IcdSpan saved;
    bool moved = false;
    if (!Clip(dd, span, shade, n, &saved, &moved)) return;
    Pass(dd, cb, span, shade, n, saved, moved, dd->spanStages[1]);
}

void __glPolygonStippleSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    IcdSpan saved;
    bool moved = false;
    if (!Clip(dd, span, shade, n, &saved, &moved)) return;
    // Bit 31 of the pattern word is column 0; rotated so that bit 31 is the span's first
    // pixel. The pattern repeats every 32 columns, so every mask word is the same, also
    // for the later pieces of a long span (which start 2048 columns on).
    const uint32_t word = std::rotl(dd->polygonStipple[span->y & 31], span->x & 31);
    uint32_t mask[ICD_SPAN_MASK_WORDS];
    const int32_t words = n < ICD_SPAN_MAX_PIXELS ? (n + 31) / 32 : ICD_SPAN_MASK_WORDS;
    for (int32_t i = 0; i < words; ++i) mask[i] = word;
    Pass(dd, cb, span, shade, n, saved, moved, dd->stippledSpanStages[0], mask);
}

void __glNopSpan(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t) {}
void __glStippleNopSpan(DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t, uint32_t*) {}

void __glFrontAndBackSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade* shade, int32_t n) {
    IcdColorBuffer* front = dd->frontBuffer;
    IcdColorBuffer* back = dd->backBuffer;
    front->storeSpan(dd, front, span, shade, n);
    back->storeSpan(dd, back, span, shade, n);
}

void __glStippleFrontAndBackSpan(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade* shade, int32_t n,
                                 uint32_t* mask) {
    IcdColorBuffer* front = dd->frontBuffer;
    IcdColorBuffer* back = dd->backBuffer;
    front->storeStippledSpan(dd, front, span, shade, n, mask);
    back->storeStippledSpan(dd, back, span, shade, n, mask);
}
