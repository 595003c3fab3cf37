#include "entry_action.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::function<void(DWORD)>* g_action = new std::function<void(DWORD)>;
} // namespace

ENTRY_ACTION_API void SetEntryAction(std::function<void(DWORD reason)> action) {
    std::lock_guard<std::mutex> lock(g_mutex);
    *g_action = std::move(action);
}

// The action runs outside the library's lock: it may itself wait for another thread's entry.
ENTRY_ACTION_API void RunEntryAction(DWORD reason) {
    std::function<void(DWORD)> action;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        action = *g_action;
    }
    if (action) action(reason);
}
