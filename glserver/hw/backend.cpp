// The VX4 back end's operations record: what the rest of the server calls of the chip.

#include "backend.h"

#include "emitters.h"
#include "hw_ring.h"
#include "hw_state.h"
#include "hwmem.h"
#include "pick.h"

// One constant table through which the server reaches the chip's operations. The depth clear, for
// one, calls clearDepthBuffer only for a hardware-accelerated drawable and fills the rows in
// software when it returns false. In C++, these designators must follow HwBackendOps's member
// order.
const HwBackendOps gHwBackend = {
    .pickPoints = HwPickPoints,
    .pickLines = HwPickLines,
    .pickTriangles = HwPickTriangles,
    .downloadTexture = HwDownloadTexture,
    .loadState = HwLoadState,
    .beginBatch = HwSetupBeforeBuffer,
    .endBatch = HwRestoreAfterBuffer,
    .abortBatch = HwAbortBatch,
    .awaitDrawable = HwAwaitDrawable,
    .readPixel = HwReadPixel,
    .swapBuffers = HwSwapBuffers,
    .clearFrontBuffer = HwClearFrontBuffer,
    .clearBackBuffer = HwClearBackBuffer,
    .clearDepthBuffer = HwClearDepthBuffer,
    .getBackBuffer = HwGetBackBuffer,
    .getDepthBuffer = HwGetDepthBuffer,
    .freeBuffers = HwFreeBuffers,
    .freeTextures = HwFreeTextures,
};
