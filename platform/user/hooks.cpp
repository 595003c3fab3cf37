// Hooks: WH_KEYBOARD, WH_GETMESSAGE, WH_CALLWNDPROC, WH_CALLWNDPROCRET, WH_CBT and WH_SHELL. A chain is
// the calling thread's own hooks, newest first, then the hooks for every thread (thread id
// 0), newest first. Hooks for every thread reach the threads of this process only: each
// process of the suite installs its own.
//
// A hook procedure may change the record it is handed (MSG, CWPSTRUCT); USER goes on with
// the changed record.
#include <algorithm>

#include "plat/guarded.h"
#include "user_internal.h"

namespace user {

namespace {

struct Chain {
    int type;
    std::vector<HHOOK> hooks;
};

thread_local std::vector<const Chain*> t_chains; // chains being called on this thread
constexpr size_t kMaxDepth = 25;

bool Supported(int type) {
    switch (type) {
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CALLWNDPROCRET:
    case WH_CBT:
    case WH_SHELL:
        return true;
    }
    return false;
}

Chain BuildChainLocked(int type, DWORD tid) {
    Chain c{type, {}};
    auto& v = UserState().hooks;
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (!it->dead && it->type == type && it->tid == tid && tid) c.hooks.push_back(it->handle);
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (!it->dead && it->type == type && it->tid == 0) c.hooks.push_back(it->handle);
    return c;
}

HOOKPROC ProcOfLocked(HHOOK h) {
    for (const Hook& k : UserState().hooks)
        if (k.handle == h && !k.dead) return k.proc;
    return nullptr;
}

// Calls the chain from position `from` on: the first live hook there.
LRESULT CallFrom(const Chain& chain, size_t from, int code, WPARAM wParam, LPARAM lParam) {
    for (size_t i = from; i < chain.hooks.size(); ++i) {
        HOOKPROC proc;
        {
            Lock lock;
            proc = ProcOfLocked(chain.hooks[i]);
        }
        if (!proc) continue;
        return proc(code, wParam, lParam);
    }
    return 0;
}

} // namespace

bool HaveHooks(int type) {
    Lock lock;
    for (const Hook& k : UserState().hooks)
        if (k.type == type && !k.dead) return true;
    return false;
}

LRESULT CallHooksForThread(int type, DWORD tid, int code, WPARAM wParam, LPARAM lParam) {
    AssertUnlocked("CallHooks");
    if (t_chains.size() >= kMaxDepth) return 0;
    Chain chain;
    {
        Lock lock;
        chain = BuildChainLocked(type, tid);
    }
    if (chain.hooks.empty()) return 0;
    t_chains.push_back(&chain);
    struct Leave {
        ~Leave() { t_chains.pop_back(); }
    } leave; // also when something thrown passes through
    return CallFrom(chain, 0, code, wParam, lParam);
}

LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam) {
    return CallHooksForThread(type, CurrentTid(), code, wParam, lParam);
}

void TellShell(int code, HWND hwnd) {
    if (HaveHooks(WH_SHELL)) CallHooks(WH_SHELL, code, (WPARAM)hwnd, 0);
}

void RemoveThreadHooksLocked(DWORD tid) {
    auto& v = UserState().hooks;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Hook& k) { return k.tid == tid; }), v.end());
}

} // namespace user

using namespace user;

WINBASEAPI HHOOK WINAPI SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD tid) try {
    if (!Supported(type)) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return 0;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock;
    State& s = UserState();
    // The chain keeps the order of installing, so hooks stay in a list; their serials wrap
    // round below the fixed ones.
    s.hookSerial = s.hookSerial + 1 < plat::kFixedHandleSerials ? s.hookSerial + 1 : 1;
    HHOOK h = plat::MakeHandle(HandleKind::Hook, s.hookSerial);
    s.hooks.push_back(Hook{h, type, proc, module, tid});
    return h;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
    Lock lock;
    auto& v = UserState().hooks;
    for (auto it = v.begin(); plat::IsHandleOf(hook, HandleKind::Hook) && it != v.end(); ++it) {
        if (it->handle != hook) continue;
        v.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

WINBASEAPI LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) try {
    // The innermost chain running on this thread that holds the hook goes on after it.
    for (auto it = t_chains.rbegin(); it != t_chains.rend(); ++it) {
        const Chain* c = *it;
        auto pos = std::find(c->hooks.begin(), c->hooks.end(), hook);
        if (pos == c->hooks.end()) continue;
        return CallFrom(*c, (size_t)(pos - c->hooks.begin()) + 1, code, wParam, lParam);
    }
    return 0;
} catch (...) {
    return plat::CallFailed(0);
}
