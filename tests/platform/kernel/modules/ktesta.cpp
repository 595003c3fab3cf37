// KTESTA.DLL: exports by name and ordinal, an ordinal-only export, and a visible function
// that its table does not list.
#include "ktestlog.h"
#include "plat/module.h"

WINEXPORT int WINAPI KtAdd(int a, int b) { return a + b; }
WINEXPORT int WINAPI KtByName(void) { return 11; }
// Visible to dlsym, but no export of the module.
WINEXPORT int WINAPI KtHidden(void) { return 13; }

namespace {
int WINAPI KtTwice(int a) { return 2 * a; }

BOOL WINAPI Entry(HINSTANCE module, DWORD reason, LPVOID) {
    KtLog("KTESTA", reason, GetCurrentThreadId(), module);
    return TRUE;
}
} // namespace

DECLARE_MODULE("KTESTA.DLL", Entry,
               MODULE_EXPORT_FN(1, KtAdd),
               MODULE_EXPORT_ORD(2, KtTwice),
               MODULE_EXPORT_FN(0, KtByName))
