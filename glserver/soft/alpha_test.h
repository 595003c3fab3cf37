// The alpha test: one byte per integer alpha (pass or fail under the current alpha
// function and reference), built at validation into the front colour record's
// alphaTestTable, so that every alpha test is a single lookup.
#pragma once

#include "icd/icd_context.h"
#include "icd/icd_span.h"
#include "color_convert.h"

// Validation: rebuilds the table from alphaFunc and alphaRef (dirty bit 0x1000).
void __glDDValidateAlphaTest(DDContext* dd);

// The alpha-test span stage and its stippled twin; both go on to stage 2.
void __glAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                              uint32_t* mask);

// The table index of an alpha in colour-buffer units: truncated and held inside the
// table, so an alpha past either end tests as the end it passed.
inline int32_t AlphaTestIndex(const DDContext* dd, float alpha) {
    return ColorClamp(ColorTrunc(alpha), dd->frontColorBuffer.alphaMax);
}
