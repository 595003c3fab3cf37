// Library entry: process-wide and per-thread state.

#include "plat/threadblock.h"
#include "server.h"
#include "win32/gdi.h"
#include "drv/icd_escapes.h"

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

IcdThreadRecord* NewThreadRecord() {
    auto* record = static_cast<IcdThreadRecord*>(LocalAlloc(LMEM_FIXED, sizeof(IcdThreadRecord)));
    if (!record) return nullptr;
    record->currentBatch = nullptr;
    record->procTable = nullptr;
    record->reserved[0] = 0;
    record->reserved[1] = 0;
    record->currentContext = nullptr;
    record->unused = 0;
    return record;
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
    InitializeCriticalSection(&gEscapeLock);
    GLInitializeWindowList();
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

BOOL GLInitializeThread() {
    IcdThreadRecord* record = NewThreadRecord();
    if (!record) return FALSE;
    return TlsSetValue(dwTlsIndex, record);
}

void GLUnInitializeThread() {
    if (dwTlsIndex >= TLS_MINIMUM_AVAILABLE) return;
    if (auto* record = static_cast<IcdThreadRecord*>(TlsGetValue(dwTlsIndex))) LocalFree(record);
    TlsSetValue(dwTlsIndex, nullptr);
}

IcdThreadRecord* GetThreadRecord() {
    if (dwTlsIndex >= TLS_MINIMUM_AVAILABLE) return nullptr;
    auto* record = static_cast<IcdThreadRecord*>(ReadThreadBlockSlot(dwTlsOffset));
    if (record) return record;
    record = NewThreadRecord();
    if (record && !TlsSetValue(dwTlsIndex, record)) {
        LocalFree(record);
        record = nullptr;
    }
    return record;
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
