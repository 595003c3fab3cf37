// Spans longer than the pass masks can describe (ICD_SPAN_MAX_PIXELS) are cut into
// pieces that a stage handles one after another; each piece starts with the values of
// its first pixel, as a span clipped on the left does.
#pragma once

#include "icd/icd_context.h"
#include "icd/icd_span.h"

template <typename Stage>
inline void SplitSpan(Stage stage, DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    IcdSpan part = *span;
    while (n > 0) {
        const int32_t run = n < ICD_SPAN_MAX_PIXELS ? n : ICD_SPAN_MAX_PIXELS;
        stage(dd, cb, &part, shade, run);
        n -= run;
        if (n > 0) IcdSpanAdvance(&part, shade, run, dd->rgbaMode != 0);
    }
}

template <typename Stage>
inline void SplitStippledSpan(Stage stage, DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade,
                              int32_t n, uint32_t* mask) {
    IcdSpan part = *span;
    while (n > 0) {
        const int32_t run = n < ICD_SPAN_MAX_PIXELS ? n : ICD_SPAN_MAX_PIXELS;
        stage(dd, cb, &part, shade, run, mask);
        n -= run;
        mask += ICD_SPAN_MASK_WORDS;
        if (n > 0) IcdSpanAdvance(&part, shade, run, dd->rgbaMode != 0);
    }
}
