// Timers on the virtual clock. A timer is due when PlatGetClock() has reached its time;
// GetMessage/PeekMessage then make a WM_TIMER of it (one at a time per timer, the next one
// an interval after the retrieval, as on Windows).
#include <algorithm>

#include "plat/guarded.h"
#include "plat/machine.h"
#include "user_internal.h"

namespace user {

namespace {

// SetTimer raises any shorter interval to this, so an elapse of 0 fires every 10 clock units.
constexpr UINT kMinimumInterval = 10;

// The signed difference keeps the comparison right across the clock's wrap: with due 5 and now
// 0xFFFFFFF0 it gives 21, so the timer is not yet due.
bool Due(const Timer& t, DWORD now) { return (int32_t)(t.due - now) <= 0; }

} // namespace

void KillWindowTimersLocked(HWND hwnd) {
    auto& v = UserState().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), v.end());
}

void KillThreadTimersLocked(DWORD tid) {
    auto& v = UserState().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.tid == tid; }), v.end());
}

bool TakeTimerLocked(DWORD tid, HWND filter, bool remove, MSG* out) {
    DWORD now = PlatGetClock();
    Timer* best = nullptr;
    for (Timer& t : UserState().timers) {
        if (t.tid != tid || !Due(t, now)) continue;
        // A filter of -1 takes only thread timers (hwnd 0), a null filter takes any, and another
        // handle takes only its own timers.
        if (filter == (HWND)-1 ? t.hwnd != 0 : (filter && t.hwnd != filter)) continue;
        if (!best || (int32_t)(t.due - best->due) < 0) best = &t;
    }
    if (!best) return false;
    *out = MakeMsg(best->hwnd, WM_TIMER, best->id, (LPARAM)best->proc);
    // Rescheduling counts from the retrieval rather than the old due time, so intervals missed
    // while nobody looked yield one WM_TIMER, not a backlog.
    if (remove) best->due = now + best->interval;
    return true;
}

bool NextTimerDueLocked(DWORD tid, DWORD* due, bool futureOnly) {
    DWORD now = PlatGetClock();
    bool any = false;
    int32_t best = 0;
    for (const Timer& t : UserState().timers) {
        if (tid && t.tid != tid) continue;
        if (futureOnly && Due(t, now)) continue;
        if (!QueueOf(t.tid)) continue;
        // Measuring from now keeps the pick right across the wrap; already-due timers give
        // negative values and so win.
        int32_t rel = (int32_t)(t.due - now);
        if (!any || rel < best) {
            best = rel;
            *due = t.due;
        }
        any = true;
    }
    return any;
}

bool IsTimerProcLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    for (const Timer& t : UserState().timers)
        if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
    return false;
}

} // namespace user

using namespace user;

WINBASEAPI UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) try {
    auto me = CurrentQueue();
    Lock lock;
    State& s = UserState();
    elapse = std::clamp<UINT>(elapse, kMinimumInterval, 0x7FFFFFFF);
    DWORD tid = me->tid;
    if (hwnd) {
        Window* w = CheckedWindow(hwnd);
        if (!w) return 0;
        tid = w->tid;
    }
    DWORD due = PlatGetClock() + elapse;
    Timer* existing = nullptr;
    // A window timer matches by window and id; a thread timer also needs the same thread and a
    // nonzero id.
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id && (hwnd || t.tid == tid) && (hwnd || id)) existing = &t;
    UINT_PTR result;
    if (existing) {
        existing->interval = elapse;
        existing->due = due;
        existing->proc = proc;
        result = id;
    } else {
        // A new thread timer ignores the given id and takes the next serial; the first is 0x7001.
        if (!hwnd) id = ++s.nextThreadTimer;
        s.timers.push_back(Timer{hwnd, id, tid, elapse, due, proc});
        result = id;
    }
    // The wake lets a thread already waiting in GetMessage recompute its wait with the new due
    // time.
    if (auto q = QueueOf(tid)) WakeLocked(q.get(), 0);
    // Only a window timer with id 0 gives 0 here; it answers 1 so the caller still sees success.
    return result ? result : 1;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    Lock lock;
    auto& v = UserState().timers;
    DWORD tid = CurrentTid();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->hwnd != hwnd || it->id != id) continue;
        // A thread timer can be killed only from the thread that owns it.
        if (!hwnd && it->tid != tid) continue;
        v.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
