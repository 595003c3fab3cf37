// Stand-ins for the software procedures of layers not built yet.

#include "soft/pending_soft.h"


#include "icd/icd_span.h"
#include "soft/tri.h"

void PendingFillAntiAliasedTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade) {
    __glFillTriangle(dd, a, b, c, shade);
}

void PendingRenderBitmap() {}
