// The Direct3D side is not built yet. Until it is, DDHALINFO carries no Direct3D data (the
// runtime then offers no Direct3D device), the drawing callbacks of the second table leave
// the work to the runtime, and no context or texture record is ever made.
#include "d3d.h"
#include "pools.h"

void FillD3dDriverData(DDHALINFO& info) {
    info.lpD3DGlobalDriverData = 0;
    info.lpD3DHALCallbacks = 0;
}

DWORD WINAPI D3dSetRenderTarget(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI D3dDrawOnePrimitive(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI D3dDrawOneIndexedPrimitive(void*) { return DDHAL_DRIVER_NOTHANDLED; }
DWORD WINAPI D3dDrawPrimitives(void*) { return DDHAL_DRIVER_NOTHANDLED; }

int FreeContextRecord(void*, uint32_t handle, uintptr_t) {
    HandleFree(gDD.contextPool, handle);
    return kVisitContinue;
}

int FreeTextureRecord(void*, uint32_t handle, uintptr_t) {
    HandleFree(gDD.texturePool, handle);
    return kVisitContinue;
}
