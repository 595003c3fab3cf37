// Stand-ins for the hardware back end until it is built: nothing is done in hardware,
// so every caller takes its software road.

#include "backend.h"

#include <cstring>

#include "drawable.h"
#include "server.h"
#include "pending_procs.h"
#include "plat/mmio.h"
#include "surface.h"
#include "soft/prim.h"

// Reads through the screen surface, as the software road would.
uint32_t HwReadPixel(IcdDrawable* drawable, int32_t x, int32_t y) {
    const IcdSurface* s = drawable->screenSurface;
    const uint32_t bytes = PixelSizeFromBMF(s->iBitmapFormat);
    uint32_t v = 0;
    memcpy(&v, static_cast<const uint8_t*>(s->pvScan0) + (ptrdiff_t)y * s->lDelta + (ptrdiff_t)x * bytes, bytes);
    return v;
}

void EngineBusyFlush(IcdDrawable* drawable) {
    if (drawable && drawable->engineBusy) {
        HwFlushPipeline(drawable);
        drawable->engineBusy = 0;
    }
}

// Validation's calls: no texture is downloaded, so the texture stays with the software
// texturing.
uint32_t HwIsTextureSupported(DDContext*) { return 0; }
void HwLoadTexture(DDContext*, IcdDrawable*, uint32_t) {}

// The emitters draw through the software render procedures of their primitive kind;
// the pickers install the software one-primitive procedures beside every emitter.
#define HW_PENDING_EMITTER(name, software)                                             \
    void name(DDContext* dd, uint32_t groupCount, int32_t flags, void* firstGroup) { \
        software(dd, groupCount, flags, firstGroup);                                   \
    }
#define HW_PENDING_POINTS(name) HW_PENDING_EMITTER(name, __glDDRenderPoints)
#define HW_PENDING_LINES(name) HW_PENDING_EMITTER(name, __glDDRenderLines)
#define HW_PENDING_POLYLINE(name) HW_PENDING_EMITTER(name, __glDDRenderPolylines)
#define HW_PENDING_TRIANGLE_FAMILY(F)                                   \
    HW_PENDING_EMITTER(Hw##F##Triangles, __glDDRenderTriangles)         \
    HW_PENDING_EMITTER(Hw##F##Strip, __glDDRenderTriangleStrip)         \
    HW_PENDING_EMITTER(Hw##F##Fan, __glDDRenderTriangleFan)             \
    HW_PENDING_EMITTER(HwDLP##F##Triangles, __glDDRenderTriangles)      \
    HW_PENDING_EMITTER(HwDLP##F##Strip, __glDDRenderTriangleStrip)      \
    HW_PENDING_EMITTER(HwDLP##F##Fan, __glDDRenderTriangleFan)
HW_POINT_EMITTERS(HW_PENDING_POINTS)
HW_LINE_EMITTERS(HW_PENDING_LINES)
HW_POLYLINE_EMITTERS(HW_PENDING_POLYLINE)
// The flat and Gouraud families are the emitters of glserver/hw (dlptri, hwtri); the fogged
// and textured ones still draw in software.
HW_PENDING_TRIANGLE_FAMILY(FogTextured)
HW_PENDING_TRIANGLE_FAMILY(FogZTextured)
HW_PENDING_TRIANGLE_FAMILY(FillTextured)
HW_PENDING_TRIANGLE_FAMILY(FillZTextured)
HW_PENDING_TRIANGLE_FAMILY(FogGouraud)
HW_PENDING_TRIANGLE_FAMILY(FogZGouraud)
