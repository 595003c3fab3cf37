// KTESTREFUSE.DLL: its entry refuses to attach.
#include "ktestlog.h"
#include "plat/module.h"

WINEXPORT int WINAPI KtRefuseValue(void) { return 1; }

namespace {
BOOL WINAPI Entry(HINSTANCE module, DWORD reason, LPVOID) {
    KtLog("KTESTREFUSE", reason, GetCurrentThreadId(), module);
    // FALSE only for DLL_PROCESS_ATTACH, so loading is refused, while every other reason is
    // accepted and each call is still logged.
    return reason != DLL_PROCESS_ATTACH;
}
} // namespace

DECLARE_MODULE("KTESTREFUSE.DLL", Entry, MODULE_EXPORT_FN(1, KtRefuseValue))
