// The depth state entries of the current context. The clear value is stored as the
// client sends it (the clear clamps it when it forms the element value).

#include "depth.h"
#include "entries.h"
#include "server.h"

void __glsrv_ClearDepth(double depth) { DDOf(__gl)->depthState.depthClear = depth; }

void __glsrv_DepthFunc(uint32_t func) {
    // Anything but the eight compare functions would index past the depth tables: the
    // function in force stays.
    if (!IsDepthFunc(func)) return;
    DDContext* dd = DDOf(__gl);
    dd->depthState.depthFunc = func;
    dd->dirtyFlags = DIRTY_ALL;
}

void __glsrv_DepthMask(uint8_t flag) {
    DDContext* dd = DDOf(__gl);
    dd->depthState.depthWriteEnable = flag;
    dd->dirtyFlags = DIRTY_ALL;
}
