// Triangle fillers: one triangle, its vertices sorted by window y (a least, c greatest),
// turned into horizontal spans for span stage 0. The batch procedures have set `area`,
// `dxAC`, `dxBC`, `dyAC`, `dyBC` and `longEdgeLeft` of the shade record; the filler
// fills the rest. Edges are walked in 16.16 fixed point; a pixel is covered when its
// centre lies at or right of the left edge and left of the right edge, at or below the
// part's top and above its end.
#pragma once

#include "icd/icd_context.h"
#include "icd/icd_span.h"

// Smooth or flat colour (RGBA or index), depth, texture coordinates, fog, polygon offset.
void __glFillTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade);
// RGBA without depth: smooth red, green and blue, alpha the draw buffer's alphaScale.
void __glFillRGBTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade);
// The same with depth values.
void __glFillRGBZTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade);

// The polygon offset in depth-buffer units plus `extra` (an unsigned depth value);
// the shade's dzdx and dzdy must be set.
float __glDDPgonOffsetZ(DDContext* dd, IcdShade* shade, uint32_t extra);

// Polygon smooth: coverage of every pixel of the bounding box on a 4 × 4 grid of samples
// (8 × 8 with the NICEST hint), values from planes at the centre of the covered samples,
// alpha (or the index's low four bits) scaled by the coverage.
void __glFillAntiAliasedTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade);
