// Stand-ins for the procedures the context layer installs before their layers exist.

#include "pending_procs.h"

#include "entries.h"
#include "pending.h"

namespace {

// The render slots until validation can choose real ones.
void PendingRender(DDContext* dd, uint32_t groupCount, int32_t flags, void* firstGroup) {
    RecordPending("render", {PendingArg(groupCount), PendingArg(flags), PendingArg(firstGroup)});
}

} // namespace

PENDING_PROC void __glReadSpan(DDContext*, IcdColorBuffer* cb, int32_t x, int32_t y, IcdColor*, int32_t count) {
    RecordPending("__glReadSpan", {PendingArg(cb), PendingArg(x), PendingArg(y), PendingArg(count)});
}
PENDING_PROC void __glReturnSpan(DDContext*, IcdColorBuffer* cb, int32_t x, int32_t y, const int16_t*, float scale,
                                 int32_t count) {
    RecordPending("__glReturnSpan", {PendingArg(cb), PendingArg(x), PendingArg(y), PendingArg(scale), PendingArg(count)});
}

#define PENDING_PIXEL_PROCS(N)                                                                              \
    PENDING_PROC uint32_t __glDrvDIBReadPixel##N(DDContext*, IcdColorBuffer*, int32_t column, int32_t row) {      \
        RecordPending("__glDrvDIBReadPixel" #N, {PendingArg(column), PendingArg(row)});                         \
        return 0;                                                                                               \
    }                                                                                                           \
    PENDING_PROC void __glDrvDIBWritePixel##N(DDContext*, IcdColorBuffer*, int32_t column, int32_t row,          \
                                              uint32_t value) {                                                 \
        RecordPending("__glDrvDIBWritePixel" #N, {PendingArg(column), PendingArg(row), PendingArg(value)});    \
    }
PENDING_PIXEL_PROCS(8)
PENDING_PIXEL_PROCS(16)
PENDING_PIXEL_PROCS(24)
PENDING_PIXEL_PROCS(32)

PENDING_PROC uint32_t __glDDFlush(DDContext*) {
    RecordPending("__glDDFlush", {});
    return 1;
}
PENDING_PROC uint32_t __glDDFinish(DDContext*) {
    RecordPending("__glDDFinish", {});
    return 1;
}

PENDING_PROC void __glDDDrawBitmap(DDContext*) { RecordPending("__glDDDrawBitmap", {}); }
PENDING_PROC void __glDDDoDrawPixels(DDContext*) { RecordPending("__glDDDoDrawPixels", {}); }
PENDING_PROC void __glDDDoReadPixels(DDContext*) { RecordPending("__glDDDoReadPixels", {}); }
PENDING_PROC void __glDDDoCopyPixels(DDContext*) { RecordPending("__glDDDoCopyPixels", {}); }

PENDING_PROC void __glDDInitPickProcs(DDContext* dd) {
    RecordPending("__glDDInitPickProcs", {});
    dd->validateProc = __glDDGenericPickAllProcs;
    dd->renderPoints = dd->renderLines = dd->renderPolylines = PendingRender;
    dd->renderTriangles = dd->renderStrip = dd->renderFan = PendingRender;
}

PENDING_PROC void __glDDGenericPickAllProcs(DDContext* dd) {
    RecordPending("validate", {PendingArg(dd->dirtyFlags)});
    dd->dirtyFlags = 0;
}

PENDING_PROC void HwDLPKick(IcdDrawable* drawable) { RecordPending("HwDLPKick", {PendingArg(drawable)}); }

PENDING_PROC void __glDDInitTextureState(DDContext*) { RecordPending("__glDDInitTextureState", {}); }
PENDING_PROC void __glDDFreeTextureState(DDContext*) { RecordPending("__glDDFreeTextureState", {}); }
PENDING_PROC void __glDDInitDefaultPixelMap(DDContext*, uint32_t map) {
    RecordPending("__glDDInitDefaultPixelMap", {PendingArg(map)});
}
PENDING_PROC void __glDDFreePixelState(DDContext*) { RecordPending("__glDDFreePixelState", {}); }

// The error query of the state entries.
PENDING_PROC uint32_t __glsrv_GetError() { return 0; }
