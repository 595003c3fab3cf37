// What the DLL entry of STARTENTRY.DLL does: the test hands it here before it loads the
// module or starts a thread. This library is no module, so one copy serves the test and
// every load of the module.
#pragma once

#include <functional>

#include "win32/base.h"

#define ENTRY_ACTION_API __attribute__((visibility("default")))

// Called with the entry's reason (DLL_PROCESS_ATTACH …); an empty action does nothing.
ENTRY_ACTION_API void SetEntryAction(std::function<void(DWORD reason)> action);
ENTRY_ACTION_API void RunEntryAction(DWORD reason);
