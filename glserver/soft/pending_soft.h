// Stand-ins for the software procedures of layers not built yet (points, lines,
// antialiased triangles, bitmaps) that the pickers install. Each does
// nothing or the simplest thing; the layer that is built replaces its stand-ins here and
// the picker installs the real procedure.
#pragma once

#include "icd/icd_context.h"

// Points: one fragment at the vertex's pixel, whatever the size or smoothing.
void PendingRenderAliasedPoint1(DDContext* dd, IcdVertex* v);
void PendingRenderAliasedPointN(DDContext* dd, IcdVertex* v);
void PendingRenderAntiAliasedRGBPoint(DDContext* dd, IcdVertex* v);
void PendingRenderAntiAliasedCIPoint(DDContext* dd, IcdVertex* v);

// Lines: nothing is drawn.
void PendingRenderAliasLine(DDContext* dd, IcdVertex* v0, IcdVertex* v1);
void PendingRenderAntiAliasLine(DDContext* dd, IcdVertex* v0, IcdVertex* v1);

// Antialiased triangles: filled without coverage, by the generic filler.
void PendingFillAntiAliasedTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade);

// Bitmaps: nothing is drawn.
void PendingRenderBitmap();
