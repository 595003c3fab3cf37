// KTESTPARENT.DLL: links KTESTDEP.DLL and calls it.
#include "ktestlog.h"
#include "plat/module.h"

// Resolved from KTESTDEP.DLL, which this library links; KtParentValue returns its 40 plus 2,
// giving 42 only when that module's code is reached.
extern "C" int WINAPI KtDepValue(void);

WINEXPORT int WINAPI KtParentValue(void) { return KtDepValue() + 2; }

namespace {
BOOL WINAPI Entry(HINSTANCE module, DWORD reason, LPVOID) {
    KtLog("KTESTPARENT", reason, GetCurrentThreadId(), module);
    return TRUE;
}
} // namespace

DECLARE_MODULE("KTESTPARENT.DLL", Entry, MODULE_EXPORT_FN(1, KtParentValue))
