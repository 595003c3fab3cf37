// KTESTDEP.DLL: linked by KTESTPARENT.DLL.
#include "ktestlog.h"
#include "plat/module.h"

// KTESTPARENT.DLL adds 2 to this 40, so a 42 there shows the call reached this module.
WINEXPORT int WINAPI KtDepValue(void) { return 40; }

namespace {
BOOL WINAPI Entry(HINSTANCE module, DWORD reason, LPVOID) {
    KtLog("KTESTDEP", reason, GetCurrentThreadId(), module);
    return TRUE;
}
} // namespace

DECLARE_MODULE("KTESTDEP.DLL", Entry, MODULE_EXPORT_FN(1, KtDepValue))
