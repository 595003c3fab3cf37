// Lines in software: one segment between two vertex records, pixel by pixel through the
// context's fragment store. The line picker installs one of the two procedures in
// `lineProc`; the line batch procedures call it once per segment.
#pragma once

#include "icd/icd_context.h"

// The values a line carries from pixel to pixel. One major step is one pixel along the
// major axis (x when |dx| ≥ |dy|, else y). The line level-of-detail procedure of the
// texture layer reads v0 and v1 from it.
struct LineOptions {
    float dColor[4]; // colour change per major step: red (or index), green, blue, alpha
    float dz;        // depth change per major step
    float dFog;      // fog change per major step
    float dstq[3];   // change of s·w, t·w, q·w per major step
    float color[4];  // current colour
    float z;         // current depth, depth-buffer units
    float fog;       // current fog value
    float stq[3];    // current s·w, t·w, q·w
    float coverage;  // coverage of the current pixel, 1.0 on aliased lines
    float fogStart;  // fog value at v0
    IcdVertex* v0;
    IcdVertex* v1;
};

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
