// The span chain: the stage slots of DDContext a filled primitive's rows run through, and
// the helpers every test stage uses to walk a span and build its pass masks. It sits in
// core because the stages come from two folders (the depth test from depth, the others
// from soft) and both build on it; the stage procedures themselves are in soft/span.h.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "icd/icd_context.h"
#include "icd/icd_span.h"

// ---- the chain ---------------------------------------------------------------------------------------
// The stage slots, named after the stages of a full chain. Each stage calls the slot named
// after the next one: the clip stage calls the alpha slot, the alpha test the stencil
// slot, the stencil test the depth slot, the depth test the store slot. A test that is
// off takes no slot; the stage after it sits in the slot its predecessor calls (with only
// the depth test on, the depth test sits in the alpha slot).
enum SpanStage { SPAN_CLIP, SPAN_ALPHA, SPAN_STENCIL, SPAN_DEPTH, SPAN_STORE };

// The stippled twin of the stage in `slot` (every slot but the clip slot has one).
inline DDStippledSpanProc& StippledSpanStage(DDContext* dd, SpanStage slot) {
    assert(slot != SPAN_CLIP);
    return dd->stippledSpanStages[slot - 1];
}

// Puts a stage and its stippled twin into a slot after the clip slot.
inline void SetSpanStage(DDContext* dd, SpanStage slot, DDSpanProc plain, DDStippledSpanProc stippled) {
    dd->spanStages[slot] = plain;
    StippledSpanStage(dd, slot) = stippled;
}

// Hands a span longer than the pass masks can describe (ICD_SPAN_MAX_PIXELS) to
// `piece(span, count, firstWord)` in pieces, one after another: each piece starts with the
// values of its first pixel, as a span clipped on the left does, and `firstWord` is the
// index of its first pass-mask word. A shorter span goes on whole. The caller's span record
// is left as it came.
template <typename Piece>
inline void ForEachSpanPiece(const DDContext* dd, IcdSpan* span, const IcdShade* shade, int32_t n, Piece piece) {
    if (n <= ICD_SPAN_MAX_PIXELS) return piece(span, n, 0);
    IcdSpan part = *span;
    for (int32_t word = 0;; word += ICD_SPAN_MASK_WORDS) {
        const int32_t run = n < ICD_SPAN_MAX_PIXELS ? n : ICD_SPAN_MAX_PIXELS;
        piece(&part, run, word);
        n -= run;
        if (n <= 0) return;
        IcdSpanAdvance(&part, shade, run, dd->rgbaMode != 0);
    }
}

// The pass masks of a test stage for n pixels: bit i is set when `passes(i, isLive)` holds,
// isLive telling whether pixel i is set in the incoming masks `live` (every pixel is
// without them). `passes` is asked about every pixel in order, live or not, so that a stage
// can step its values per pixel. Bits past the span stay clear.
template <typename Passes>
inline void BuildPassMasks(int32_t n, const uint32_t* live, uint32_t* out, Passes passes) {
    for (int32_t base = 0, w = 0; base < n; base += 32, ++w) {
        const int32_t run = n - base < 32 ? n - base : 32;
        const uint32_t in = live ? live[w] : ~0u;
        uint32_t word = 0;
        for (int32_t i = 0; i < run; ++i)
            if (passes(base + i, (in & SpanMaskBit(i)) != 0)) word |= SpanMaskBit(i);
        out[w] = word;
    }
}

// Filled primitives are walked up the window a row at a time, and the next span mostly
// covers the columns of this one a row higher, which is the row before in the top-down
// colour and depth buffers. A stage that reads and writes `bytes` bytes of its buffer from
// `first` asks for those of the row before now, so that their fetch overlaps its own work.
// The row before the buffer's first is an address only (a prefetch never faults).
inline void PrefetchRowAbove(const void* first, ptrdiff_t pitchBytes, int32_t bytes) {
    const uintptr_t above = reinterpret_cast<uintptr_t>(first) - (uintptr_t)pitchBytes;
    for (int32_t b = 0; b < bytes; b += 64) __builtin_prefetch(reinterpret_cast<const void*>(above + (uintptr_t)b), 1);
}

// The number of pixels set in the pass masks of n pixels.
inline int32_t CountPasses(const uint32_t* mask, int32_t n) {
    int32_t count = 0;
    for (int32_t w = 0; w < (n + 31) / 32; ++w) count += __builtin_popcount(mask[w]);
    return count;
}

// Hands on what a test stage passed to the stage in `slot`: the span whole when every pixel
// passed, the passing pixels with their masks when some did, nothing when none did.
inline void PassSpanOn(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                       uint32_t* masks, SpanStage slot) {
    const int32_t passes = CountPasses(masks, n);
    if (passes == n)
        dd->spanStages[slot](dd, cb, span, shade, n);
    else if (passes)
        StippledSpanStage(dd, slot)(dd, cb, span, shade, n, masks);
}
