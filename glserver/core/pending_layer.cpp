// Stand-ins for the context, window, pixel-format and hardware layers until they are
// built: they record their calls and keep just enough state (which windows have a
// pixel format, which context is current) for batches to run.

#include <algorithm>
#include <mutex>

#include "entries.h"
#include "pending.h"
#include "server.h"

namespace {
std::mutex gPendingMutex;
std::vector<PendingCall> gPendingCalls;
// Windows given a pixel format by DrvSetPixelFormat, in order of the calls; entries are never
// removed, and a window set twice appears twice.
std::vector<HWND> gFormattedWindows;

void PendingRender(DDContext* dd, uint32_t groupCount, int32_t flags, void* firstGroup) {
    RecordPending("render", {PendingArg(groupCount), PendingArg(flags), PendingArg(firstGroup)});
}
void PendingValidate(DDContext* dd) {
    // The dirty bits are recorded before they are cleared, so each validate records only what
    // changed since the previous one.
    RecordPending("validate", {PendingArg(dd->dirtyFlags)});
    dd->dirtyFlags = 0;
}
} // namespace

struct IcdWindow {
    HWND hwnd;
};

void RecordPending(const char* name, std::initializer_list<uint64_t> args) {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    gPendingCalls.push_back(PendingCall{name, std::vector<uint64_t>(args)});
}

std::vector<PendingCall>& PendingCalls() { return gPendingCalls; }

uint32_t __glsrv_GetError() { return 0; }

void GLInitializeWindowList() {}

// A linear search of the formatted windows; a handle without a format gives null. Every call
// shares the one static record, so a pointer from an earlier call ends up naming the window looked
// up last.
IcdWindow* pwndGetFromHWND(HWND window) {
    static IcdWindow record;
    if (std::find(gFormattedWindows.begin(), gFormattedWindows.end(), window) == gFormattedWindows.end())
        return nullptr;
    record.hwnd = window;
    return &record;
}
IcdSurface* WindowScreenSurface(IcdWindow*) { return nullptr; }
void* WindowTranslation(IcdWindow*) { return nullptr; }
BOOL WindowWatchChanged(IcdWindow*) { return FALSE; }
void WindowRefreshClip(IcdWindow*) {}

// window must be non-null, since its handle is read for the record. On success the call sets both
// the thread's current context and the process word __gl; with no thread record it fails and
// leaves both unchanged.
BOOL __glDrvSetContext(IcdContext* gc, IcdSurface*, IcdWindow* window, void*, HDC dc) {
    RecordPending("__glDrvSetContext", {PendingArg(gc), PendingArg(window->hwnd), PendingArg(dc)});
    IcdThreadRecord* thread = GetThreadRecord();
    if (!thread) return FALSE;
    thread->currentContext = gc;
    __gl = gc;
    return TRUE;
}

void __glDrvAttention(IcdSurface*, IcdWindow* window, void*) {
    RecordPending("__glDrvAttention", {PendingArg(window->hwnd)});
    IcdThreadRecord* thread = GetThreadRecord();
    // Reloads __gl from the calling thread's record, so a context made current on another thread
    // is replaced; __gl becomes null when the thread has no record.
    __gl = thread ? thread->currentContext : nullptr;
}

IcdContext* __glDrvCreateContext(IcdContext* gc, void*, int32_t pixelFormat) {
    RecordPending("__glDrvCreateContext", {PendingArg(gc), PendingArg(pixelFormat)});
    // A null gc gives null. Otherwise the DDContext is pointed back at gc, its dirty bits are
    // cleared, validate is set to PendingValidate and all six render slots are set to
    // PendingRender.
    if (!gc) return nullptr;
    DDContext* dd = DDOf(gc);
    dd->ownerContext = gc;
    dd->dirtyFlags = 0;
    dd->validateProc = PendingValidate;
    dd->renderPoints = dd->renderLines = dd->renderPolylines = PendingRender;
    dd->renderTriangles = dd->renderStrip = dd->renderFan = PendingRender;
    return gc;
}

void __glDrvDeleteContext(IcdContext* gc) {
    RecordPending("__glDrvDeleteContext", {PendingArg(gc)});
    IcdThreadRecord* thread = GetThreadRecord();
    // Unlike release, delete also clears __gl when it names this context.
    if (thread && thread->currentContext == gc) thread->currentContext = nullptr;
    if (__gl == gc) __gl = nullptr;
}

void __glDrvReleaseContext(IcdContext* gc) {
    RecordPending("__glDrvReleaseContext", {PendingArg(gc)});
    IcdThreadRecord* thread = GetThreadRecord();
    if (thread && thread->currentContext == gc) thread->currentContext = nullptr;
}

int32_t DrvDescribePixelFormat(int32_t index, uint32_t size, void* descriptor) {
    RecordPending("DrvDescribePixelFormat", {PendingArg(index), PendingArg(size), PendingArg(descriptor)});
    // Answers 0 formats and leaves descriptor untouched.
    return 0;
}

BOOL DrvSetPixelFormat(const void* surfaceInfo, int32_t index, HWND window) {
    RecordPending("DrvSetPixelFormat", {PendingArg(surfaceInfo), PendingArg(index), PendingArg(window)});
    if (!window) return FALSE;
    gFormattedWindows.push_back(window);
    return TRUE;
}

BOOL DrvSwapBuffers(IcdSurface*, IcdWindow* window) {
    RecordPending("DrvSwapBuffers", {PendingArg(window->hwnd)});
    return TRUE;
}

// Gives 0 for every drawable, so no batch is treated as running on the chip.
uint32_t DrawableHWAccel(const IcdDrawable*) { return 0; }
void HwSetupBeforeBuffer(DDContext*) { RecordPending("HwSetupBeforeBuffer", {}); }
void HwRestoreAfterBuffer(DDContext*) { RecordPending("HwRestoreAfterBuffer", {}); }
void __glDDUpdateDrawableInfo(DDContext*, IcdBatchHeader* header) {
    RecordPending("__glDDUpdateDrawableInfo", {PendingArg(header)});
}
