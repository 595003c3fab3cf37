// Library entry: process-wide state, and the thread records made and freed at thread
// attach and detach (thread.cpp).

#include "plat/threadblock.h"
#include "server.h"
#include "win32/gdi.h"
#include "drv/icd_escapes.h"
#include "drv/vx4_ring.h"

DWORD dwTlsIndex = TLS_MINIMUM_AVAILABLE;
DWORD dwTlsOffset = 0;
IcdContext* __gl = nullptr;
CRITICAL_SECTION gEscapeLock;

void GLInitializeWindowList();
void GLUnInitializeWindowList();
void GLReleaseWindows();

namespace {

bool gAttached = false;

// Attach and detach are announced to the display driver on a screen DC; the answer
// is of no interest.
void NotifyDisplayDriver(int escape) {
    HDC dc = GetDC(0);
    if (!dc) return;
    ExtEscape(dc, escape, 0, nullptr, 0, nullptr);
    ReleaseDC(0, dc);
}

// The last detach gives back what outlives the calls: the server parts of the contexts
// not deleted, every window procedure it replaced (a window destroyed after the library
// is gone would otherwise call into unmapped code), and the window records with their
// drawables.
void ReleaseProcessState() {
    EnterCriticalSection(&gEscapeLock);
    gAttached = false;
    __glDrvDeleteAllContexts();
    GLReleaseWindows();
    LeaveCriticalSection(&gEscapeLock);
}

} // namespace

bool GLServerAttached() { return gAttached; }

BOOL GLInitializeProcess() {
    DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return FALSE;
    dwTlsIndex = index;
    dwTlsOffset = THREAD_BLOCK_TLS_OFFSET + 4 * dwTlsIndex;
    TlsSetValue(dwTlsIndex, nullptr);
    // A library loaded again starts with its data as built: nothing remembered of the chip.
    ModuleChipWatch() = ChipWatchRecord{};
    InitializeCriticalSection(&gEscapeLock);
    GLInitializeWindowList();
    ResolveHardwareLock();
    return TRUE;
}

void GLUnInitializeProcess() {
    if (dwTlsIndex < TLS_MINIMUM_AVAILABLE) {
        TlsFree(dwTlsIndex);
        dwTlsIndex = TLS_MINIMUM_AVAILABLE;
    }
    DeleteCriticalSection(&gEscapeLock);
    GLUnInitializeWindowList();
}

WINEXPORT BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        if (gAttached) return TRUE;
        NotifyDisplayDriver(ESC_ICD_ATTACH);
        if (!GLInitializeProcess()) return FALSE;
        if (!GLInitializeThread()) {
            GLUnInitializeProcess();
            return FALSE;
        }
        gAttached = true;
        return TRUE;
    case DLL_THREAD_ATTACH:
        return gAttached ? GLInitializeThread() : FALSE;
    case DLL_THREAD_DETACH:
        GLUnInitializeThread();
        return TRUE;
    case DLL_PROCESS_DETACH:
        if (!gAttached) return TRUE;
        ReleaseProcessState();
        NotifyDisplayDriver(ESC_ICD_DETACH);
        GLUnInitializeThread();
        GLUnInitializeProcess();
        return TRUE;
    default:
        return FALSE;
    }
}
