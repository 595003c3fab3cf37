// KTESTLINKED.DLL: linked into the test program, so it registers at process start.
#include "ktestlog.h"
#include "plat/module.h"

WINEXPORT int WINAPI KtLinkedValue(void) { return 5; }

namespace {
BOOL WINAPI Entry(HINSTANCE module, DWORD reason, LPVOID) {
    KtLog("KTESTLINKED", reason, GetCurrentThreadId(), module);
    return TRUE;
}
} // namespace

DECLARE_MODULE("KTESTLINKED.DLL", Entry, MODULE_EXPORT_FN(1, KtLinkedValue))
