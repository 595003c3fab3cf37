// STARTENTRY.DLL: its DLL entry runs the action the test set (entry_action.h), under the
// loader's lock as every entry runs.
#include "entry_action.h"
#include "plat/module.h"

namespace {
BOOL WINAPI Entry(HINSTANCE, DWORD reason, LPVOID) {
    RunEntryAction(reason);
    return TRUE;
}
} // namespace

DECLARE_MODULE("STARTENTRY.DLL", Entry)
