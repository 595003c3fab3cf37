// Lines in software: one segment between two vertex records, pixel by pixel through the
// context's fragment store. The line picker installs one of the two procedures in
// `lineProc`; the line batch procedures call it once per segment.
#pragma once

#include "icd/icd_context.h"
#include "soft/line_options.h"

// Aliased lines of any integer width, with line stipple. A pixel whose diamond contains
// v0 is drawn, one whose diamond contains v1 is not.
void __glRenderAliasLine(DDContext* dd, IcdVertex* v0, IcdVertex* v1);
// Antialiased lines of any width: every pixel the line's rectangle touches gets the share
// of its 8 × 8 samples that fall inside, which scales its alpha (or, in colour-index mode,
// goes into the index's low four bits).
void __glRenderAntiAliasLine(DDContext* dd, IcdVertex* v0, IcdVertex* v1);

// The antialiased colour index: the index with its low four bits replaced by the coverage
// in sixteenths (rounded). The context and the pixel position are not used.
float __glBuildAntiAliasIndex(DDContext* dd, int32_t x, float index, float coverage, int32_t y);
