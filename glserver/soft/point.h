// Points in software: one point from one vertex record, through the context's fragment
// store. The point picker installs one of the four in `pointProc`; the point batch
// procedure calls it once per point. Texturing and fog are applied once per point: every
// pixel carries the same colour, apart from an antialiased point's alpha or index.
#pragma once

#include "icd/icd_context.h"

// Size 1: the pixel that contains the point.
void __glRenderAliasedPoint1(DDContext* dd, IcdVertex* v);
// A square of `aliasedPointSize` pixels: an odd one centred on the pixel that contains the
// point, an even one on the pixel corner nearest to it.
void __glRenderAliasedPointN(DDContext* dd, IcdVertex* v);
// Smooth circular points of diameter `smoothPointSize`: coverage scales alpha (RGBA) or
// goes into the index's low four bits (colour index).
void __glRenderAntiAliasedRGBPoint(DDContext* dd, IcdVertex* v);
void __glRenderAntiAliasedCIPoint(DDContext* dd, IcdVertex* v);
