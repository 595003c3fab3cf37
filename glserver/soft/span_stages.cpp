// The first and last span stages: clipping to the clip box, the polygon stipple, the
// stage that ends a span, and drawing into both colour buffers.

#include <bit>

#include "soft/span.h"

namespace {

inline bool Rgba(const DDContext* dd) { return dd->rgbaMode != 0; }

// Clips a span to clipBox (steps shared by both stage-0 procedures). Gives false when
// nothing is left; otherwise `span` names the first visible pixel (a copy in `clipped`
// with its values advanced when the left end was cut) and `n` counts the visible pixels.
inline bool Clip(const DDContext* dd, IcdSpan*& span, const IcdShade* shade, int32_t& n, IcdSpan* clipped) {
    const int32_t x0 = dd->clipBox[0], y0 = dd->clipBox[1], x1 = dd->clipBox[2], y1 = dd->clipBox[3];
    const int64_t x = span->x;
    if (n <= 0 || span->y < y0 || span->y >= y1 || x + n <= x0 || x >= x1) return false;
    if (x < x0) {
        const int32_t d = (int32_t)(x0 - x);
        *clipped = *span;
        IcdSpanAdvance(clipped, shade, d, Rgba(dd));
        span = clipped;
        n -= d;
    }
    if ((int64_t)span->x + n - 1 >= x1) n = x1 - span->x;
    return true;
}

// A span inside the clip box, short enough for one set of pass masks: it goes on as it
// came.
inline bool Inside(const DDContext* dd, const IcdSpan* span, int32_t n) {
    const int64_t x = span->x;
    return n > 0 && n <= ICD_SPAN_MAX_PIXELS && span->y >= dd->clipBox[1] && span->y < dd->clipBox[3] &&
           x >= dd->clipBox[0] && x + n <= dd->clipBox[2];
}

[[gnu::noinline]] void ClipAndPass(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    IcdSpan clipped;
    if (!Clip(dd, span, shade, n, &clipped)) return;
    const DDSpanProc next = dd->spanStages[SPAN_ALPHA];
    ForEachSpanPiece(dd, span, shade, n, [&](IcdSpan* piece, int32_t run, int32_t) { next(dd, cb, piece, shade, run); });
}

} // namespace

void __glScissorSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    if (Inside(dd, span, n)) return dd->spanStages[SPAN_ALPHA](dd, cb, span, shade, n);
    ClipAndPass(dd, cb, span, shade, n);
}

void __glPolygonStippleSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    IcdSpan clipped;
    if (!Clip(dd, span, shade, n, &clipped)) return;
    // Bit 31 of the pattern word is column 0; rotated so that bit 31 is the span's first
    // pixel. The pattern repeats every 32 columns, so every mask word is the same, also
    // for the later pieces of a long span (which start 2048 columns on).
    const uint32_t word = std::rotl(dd->polygonStipple[span->y & 31], span->x & 31);
    uint32_t mask[ICD_SPAN_MASK_WORDS];
    const int32_t words = n < ICD_SPAN_MAX_PIXELS ? (n + 31) / 32 : ICD_SPAN_MASK_WORDS;
    for (int32_t i = 0; i < words; ++i) mask[i] = word;
    const DDStippledSpanProc next = StippledSpanStage(dd, SPAN_ALPHA);
    ForEachSpanPiece(dd, span, shade, n,
                     [&](IcdSpan* piece, int32_t run, int32_t) { next(dd, cb, piece, shade, run, mask); });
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
