// Stand-ins for the hardware back end until it is built: nothing is done in hardware,
// so every caller takes its software road.

#include "backend.h"
#include "drawable.h"

void HwFlushPipeline(IcdDrawable*) {}

void EngineBusyFlush(IcdDrawable* drawable) {
    if (drawable && drawable->engineBusy) {
        HwFlushPipeline(drawable);
        drawable->engineBusy = 0;
    }
}

uint32_t HwSwapBuffers(IcdWindow*, IcdDrawable*) { return 0; }
uint32_t HwClearFrontBuffer(DDContext*, IcdDrawable*, int32_t, int32_t, const float*) { return 0; }
uint32_t HwClearBackBuffer(DDContext*, IcdDrawable*, int32_t, int32_t, const float*) { return 0; }
uint32_t HwClearDepthBuffer(DDContext*, IcdDrawable*, int32_t, int32_t, uint32_t) { return 0; }
