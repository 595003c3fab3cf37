// Stand-ins for the software procedures of layers not built yet (antialiased triangles,
// bitmaps) that the pickers install. Each does
// nothing or the simplest thing; the layer that is built replaces its stand-ins here and
// the picker installs the real procedure.
#pragma once

#include "icd/icd_context.h"

// Antialiased triangles: filled without coverage, by the generic filler.
void PendingFillAntiAliasedTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade);

// Bitmaps: nothing is drawn.
void PendingRenderBitmap();
