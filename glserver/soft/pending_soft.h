// Stand-ins for the software procedures of layers not built yet (points, lines,
// antialiased triangles, bitmaps, fog, texturing) that the pickers install. Each does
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

// Fog: the vertex factor is the vertex's fog value; fragments keep their colour.
float PendingFogVertex(DDContext* dd, IcdVertex* v);
void PendingFogFragmentFast(DDContext* dd, IcdFragment* frag, float factor);
void PendingFogFragmentSlow(DDContext* dd, IcdFragment* frag, float distance);

// Texture objects: no texture is ever bound, so none is current and texturing stays off.
void* PendingLookUpTexture(DDContext* dd, uint32_t target);
uint32_t PendingIsTextureConsistent(DDContext* dd, uint32_t target);
// The texture picker's choices for a current texture (level of detail, fragment,
// environment and filter procedures).
void PendingPickTextureFragment(DDContext* dd, void* texture);
// Reads a texture level back into client memory.
void PendingCopyFromTexture(DDContext* dd, void* texture, int32_t level, uint32_t format, uint32_t type,
                            void* pixels);
