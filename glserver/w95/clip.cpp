// The swap's walk over a window's visible rectangles in the Windows 95 build: the clip list
// the DCI window watcher last gave the window record.

#include <cstring>

#include "glgenwin.h"
#include "hw/hw_state.h"

void HwEnumClippers(IcdDrawable* drawable, IcdWindow* window) {
    const RGNDATA* region = window->clipList;
    if (!region) return;
    // The rectangles follow the 32-byte header.
    const char* rects = region->Buffer;
    for (uint32_t i = 0; i < region->rdh.nCount; ++i) {
        RECT r;
        memcpy(&r, rects + i * sizeof r, sizeof r);
        HwBltSwapRegion(drawable, window, &r);
    }
}
