// Stand-ins for the back-end procedures that are not written yet: the point, line and
// polyline emitters and the screen read. Each does what the software does in its place:
// an emitter draws through the software render procedure of its kind, so the picker's
// choice of the chip already stands; the screen read goes through the screen surface.
// Whoever writes one of them deletes its stand-in here.

#include <cstring>

#include "emitters.h"
#include "drawable.h"
#include "soft/prim.h"
#include "surface.h"

#define HW_STAND_IN(name, software)                                                    \
    void name(DDContext* dd, uint32_t groupCount, int32_t flags, void* firstGroup) { \
        software(dd, groupCount, flags, firstGroup);                                   \
    }
#define HW_STAND_IN_POINTS(name) HW_STAND_IN(name, __glDDRenderPoints)
#define HW_STAND_IN_LINES(name) HW_STAND_IN(name, __glDDRenderLines)
#define HW_STAND_IN_POLYLINE(name) HW_STAND_IN(name, __glDDRenderPolylines)

HW_POINT_EMITTERS(HW_STAND_IN_POINTS)
HW_LINE_EMITTERS(HW_STAND_IN_LINES)
HW_POLYLINE_EMITTERS(HW_STAND_IN_POLYLINE)

uint32_t HwReadPixel(IcdDrawable* drawable, int32_t x, int32_t y) {
    const IcdSurface* s = drawable->screenSurface;
    const uint32_t bytes = PixelSizeFromBMF(s->iBitmapFormat);
    uint32_t v = 0;
    memcpy(&v, static_cast<const uint8_t*>(s->pvScan0) + (ptrdiff_t)y * s->lDelta + (ptrdiff_t)x * bytes, bytes);
    return v;
}
