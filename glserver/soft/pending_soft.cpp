// Stand-ins for the software procedures of layers not built yet.

#include "soft/pending_soft.h"

#include <cstring>

#include "icd/icd_span.h"
#include "soft/color_convert.h"
#include "soft/tri.h"

namespace {

void StoreVertexPixel(DDContext* dd, const IcdVertex* v) {
    if (!dd->fragmentStore) return;
    IcdFragment frag;
    frag.x = ColorTrunc(v->x);
    frag.y = ColorTrunc(v->y);
    frag.z = v->z;
    memcpy(frag.color, v->color, sizeof v->color);
    frag.color[4] = 0.0f;
    dd->fragmentStore(dd, dd->drawBuffer, &frag);
}

} // namespace

void PendingRenderAliasedPoint1(DDContext* dd, IcdVertex* v) { StoreVertexPixel(dd, v); }
void PendingRenderAliasedPointN(DDContext* dd, IcdVertex* v) { StoreVertexPixel(dd, v); }
void PendingRenderAntiAliasedRGBPoint(DDContext* dd, IcdVertex* v) { StoreVertexPixel(dd, v); }
void PendingRenderAntiAliasedCIPoint(DDContext* dd, IcdVertex* v) { StoreVertexPixel(dd, v); }

void PendingRenderAliasLine(DDContext*, IcdVertex*, IcdVertex*) {}
void PendingRenderAntiAliasLine(DDContext*, IcdVertex*, IcdVertex*) {}

void PendingFillAntiAliasedTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade) {
    __glFillTriangle(dd, a, b, c, shade);
}

void PendingRenderBitmap() {}
