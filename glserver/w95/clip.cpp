// The window's visible rectangles in the Windows 95 build: the swap's walk over the clip
// list the DCI window watcher last gave the window record, the list read again under the
// Win16 lock, and the screen held against changes of the layout while a software batch
// reads and writes it.

#include <cstring>

#include "drawable.h"
#include "glgenwin.h"
#include "hw/hw_state.h"
#include "server.h"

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

// ---- the screen under a batch ------------------------------------------------------------------

namespace {

// The batch this thread runs: whether one runs, and whether it holds the screen.
struct BatchScreen {
    bool open = false;
    bool held = false;
};
thread_local BatchScreen tBatchScreen;

} // namespace

BatchScreenScope::BatchScreenScope() : outerOpen_(tBatchScreen.open), outerHeld_(tBatchScreen.held) {
    tBatchScreen = BatchScreen{true, false};
}

BatchScreenScope::~BatchScreenScope() {
    if (tBatchScreen.held) LeaveHardwareCriticalSection(nullptr);
    tBatchScreen = BatchScreen{outerOpen_, outerHeld_};
}

// A window moved since the escape entry read its clip list, its desktop refilled, would
// otherwise take pixels drawn where the window was.
void RefreshClipUnderLock(IcdDrawable* drawable) {
    IcdWindow* window = drawable ? drawable->window : nullptr;
    if (!window) return;
    WindowRefreshClip(window);
    // A trivial clip lets drawing cover the whole client area at the drawable's size: only
    // while the two agree.
    const RECT& client = window->clientRect;
    const bool fits = client.right - client.left == drawable->bufferWidth &&
                      client.bottom - client.top == drawable->bufferHeight;
    if (window->clip.clipComplexity == DC_TRIVIAL && !fits) window->clip.clipComplexity = DC_RECT;
}

void HoldScreen(IcdDrawable* drawable) {
    if (!tBatchScreen.open || tBatchScreen.held) return;
    EnterHardwareCriticalSection(drawable);
    tBatchScreen.held = true;
    RefreshClipUnderLock(drawable);
}
