// Message queues: sending (direct on the same thread; to another thread through its queue,
// the sender waiting and meanwhile answering what is sent to it), posting, retrieval in
// Windows' order (sent, posted, quit, input, paint, timer), dispatching, and waiting.
//
// Waiting on the virtual clock. A thread with nothing to do whose timers are not yet due
// moves the clock (PlatAdvanceClock) to the earliest due timer of the process, at once when
// every other thread that has a queue is itself waiting inside USER (so nothing else could
// post first), otherwise after a grace of 50 ms of real time with nothing arriving. A
// thread with no timer at all blocks on its condition variable until another thread posts,
// sends or sets a timer for it.
#include <chrono>

#include "plat/guarded.h"
#include "plat/machine.h"
#include "user_internal.h"

namespace user {

namespace {

constexpr auto kGrace = std::chrono::milliseconds(50);
constexpr auto kPollSlice = std::chrono::milliseconds(2);

bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    if (first > last) return msg >= first || msg <= last;
    return msg >= first && msg <= last;
}

bool WindowMatches(HWND msgHwnd, HWND filter) {
    if (filter == 0) return true;
    if (filter == (HWND)-1) return msgHwnd == 0;
    if (msgHwnd == filter) return true;
    Window* w = LiveWindow(msgHwnd);
    Window* f = LiveWindow(filter);
    for (; w && f && (w->style & WS_CHILD); w = w->parent)
        if (w->parent == f) return true;
    return false;
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// Whether an input event can become a message in [first, last] (a mouse event may turn
// into its non-client twin).
bool InputInRange(const MSG& m, UINT first, UINT last) {
    if (InRange(m.message, first, last)) return true;
    if (IsMouseMessage(m.message)) return InRange(m.message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, first, last);
    return false;
}

bool OthersIdleLocked(const Queue* me) {
    for (auto& [tid, q] : UserState().queues)
        if (q.get() != me && q->alive && !q->idle) return false;
    return true;
}

// Moves the virtual clock to `due` and wakes every thread with a timer now due.
void AdvanceClockLocked(DWORD due) {
    DWORD now = PlatGetClock();
    if ((int32_t)(due - now) > 0) PlatAdvanceClock(due - now);
    for (auto& [tid, q] : UserState().queues) {
        DWORD d;
        if (q->alive && NextTimerDueLocked(tid, &d) && (int32_t)(d - PlatGetClock()) <= 0) WakeLocked(q.get(), QS_TIMER);
    }
}

// Waits until something may have arrived for this thread, moving the virtual clock when
// only timers (or `deadline`) can end the wait.
void WaitForWork(Lock& lock, Queue* me, const DWORD* deadline) {
    uint64_t serial = me->wakeSerial;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Timers already due that the caller's filter left alone cannot end this wait.
        DWORD due;
        bool timer = NextTimerDueLocked(me->tid, &due, true);
        if (deadline && (!timer || (int32_t)(*deadline - due) < 0)) {
            due = *deadline;
            timer = true;
        }
        if (!timer) {
            GoIdleLocked(me);
            me->cv.wait(lock.lk, [&] { return me->wakeSerial != serial; });
            me->idle = false;
            return;
        }
        if ((int32_t)(due - PlatGetClock()) <= 0) return;
        GoIdleLocked(me);
        if (OthersIdleLocked(me) || std::chrono::steady_clock::now() - start >= kGrace) {
            // The earliest timer of any idle thread comes first.
            DWORD first = due;
            if (OthersIdleLocked(me)) {
                DWORD d;
                if (NextTimerDueLocked(0, &d, true) && (int32_t)(d - first) < 0) first = d;
            }
            AdvanceClockLocked(first);
            me->idle = false;
            return;
        }
        // Another thread may still post, send or set a timer: wait for it, for its going
        // idle or for the end of the grace period.
        me->cv.wait_until(lock.lk, start + kGrace,
                          [&] { return me->wakeSerial != serial || OthersIdleLocked(me); });
        me->idle = false;
        if (me->wakeSerial != serial) return;
    }
}

bool HasWorkLocked(Queue* me, UINT mask) {
    if ((mask & QS_SENDMESSAGE) && !me->sent.empty()) return true;
    if ((mask & (QS_POSTMESSAGE | QS_HOTKEY)) && (!me->posted.empty() || me->quit)) return true;
    if ((mask & QS_INPUT) && !me->input.empty()) return true;
    if ((mask & QS_PAINT) && FindPaintWindowLocked(me->tid, 0)) return true;
    DWORD due;
    if ((mask & QS_TIMER) && NextTimerDueLocked(me->tid, &due) && (int32_t)(due - PlatGetClock()) <= 0) return true;
    return false;
}

// The next message of the queue that matches the filter, in the order Windows takes them:
// posted messages, WM_QUIT, input, WM_PAINT, WM_TIMER. `input` tells a message from the input
// queue (the mouse's still needs cooking).
bool TakeQueuedLocked(Queue* me, HWND filter, UINT first, UINT last, bool remove, MSG* m, bool* input) {
    for (auto it = me->posted.begin(); it != me->posted.end(); ++it) {
        if (!WindowMatches(it->hwnd, filter) || !InRange(it->message, first, last)) continue;
        *m = *it;
        if (remove) me->posted.erase(it);
        return true;
    }
    if (me->quit && InRange(WM_QUIT, first, last)) {
        *m = MakeMsg(0, WM_QUIT, (WPARAM)me->quitCode, 0);
        if (remove) me->quit = false;
        return true;
    }
    for (auto it = me->input.begin(); it != me->input.end(); ++it) {
        if (!WindowMatches(it->hwnd, filter) || !InputInRange(*it, first, last)) continue;
        *m = *it;
        if (remove) {
            me->input.erase(it);
            TakeInputKeyState(me, *m);
        }
        *input = true;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        if (HWND p = FindPaintWindowLocked(me->tid, filter)) {
            *m = MakeMsg(p, WM_PAINT, 0, 0);
            return true;
        }
    }
    return InRange(WM_TIMER, first, last) && TakeTimerLocked(me->tid, filter, remove, m);
}

// Finds the next message for the calling thread. With `wait`, does not return until one
// is found.
bool Fetch(MSG* out, HWND filter, UINT first, UINT last, UINT flags, bool wait) {
    bool remove = (flags & PM_REMOVE) != 0;
    auto me = CurrentQueue();
    for (;;) {
        ProcessIncomingSent();
        PaintPendingFrames();
        MSG m{};
        bool input = false;
        {
            Lock lock;
            if (!me->sent.empty()) continue;
            if (!TakeQueuedLocked(me.get(), filter, first, last, remove, &m, &input)) {
                if (!wait) return false;
                WaitForWork(lock, me.get(), nullptr);
                continue;
            }
        }
        if (input && IsMouseMessage(m.message)) {
            if (!CookMouseMessage(&m, remove)) continue;
            if (!InRange(m.message, first, last)) {
                if (!wait) return false;
                continue;
            }
        }
        if (remove) {
            me->lastTime = m.time;
            me->lastPos = m.pt;
        }
        if (HaveHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, (LPARAM)&m);
        *out = m;
        return true;
    }
}

LRESULT SendToOtherThread(Lock& lock, const std::shared_ptr<Queue>& target, HWND hwnd, UINT msg, WPARAM w,
                          LPARAM l) {
    auto me = CurrentQueue();
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = w;
    sm->lParam = l;
    sm->sender = me;
    target->sent.push_back(sm);
    WakeLocked(target.get(), QS_SENDMESSAGE);
    while (!sm->done && target->alive) {
        if (!me->sent.empty()) {
            lock.unlock();
            ProcessIncomingSent();
            lock.lock();
            continue;
        }
        GoIdleLocked(me.get());
        me->cv.wait(lock.lk);
        me->idle = false;
    }
    return sm->result;
}

void BroadcastLocal(UINT msg, WPARAM w, LPARAM l, bool send) {
    std::vector<HWND> tops;
    {
        Lock lock;
        for (Window* c : UserState().desktop->children)
            if (!c->destroying) tops.push_back(c->hwnd);
    }
    for (HWND h : tops) {
        if (send) SendMessageA(h, msg, w, l);
        else PostMessageA(h, msg, w, l);
    }
}

} // namespace

MSG MakeMsg(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    m.time = PlatGetClock();
    m.pt = UserState().cursor;
    return m;
}

void WakeIdleOthersLocked(const Queue* me) {
    for (auto& [tid, q] : UserState().queues)
        if (q.get() != me && q->idle) q->cv.notify_all();
}

void GoIdleLocked(Queue* me) {
    me->idle = true;
    WakeIdleOthersLocked(me);
}

void WakeLocked(Queue* q, UINT bits) {
    q->wakeBits |= bits;
    ++q->wakeSerial;
    q->idle = false;
    q->cv.notify_all();
}

void PostLocked(Queue* q, const MSG& m, bool input) {
    if (input) q->input.push_back(m);
    else q->posted.push_back(m);
    UINT bits = QS_POSTMESSAGE;
    if (input) bits = IsMouseMessage(m.message) ? (m.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON) : QS_KEY;
    else if (m.message == WM_HOTKEY) bits = QS_HOTKEY | QS_POSTMESSAGE;
    WakeLocked(q, bits);
}

void PurgeWindowMessagesLocked(HWND hwnd) {
    for (auto& [tid, q] : UserState().queues) {
        for (auto* d : {&q->posted, &q->input})
            for (auto it = d->begin(); it != d->end();) {
                if (it->hwnd == hwnd) it = d->erase(it);
                else ++it;
            }
    }
}

void ProcessIncomingSent() {
    auto me = CurrentQueue();
    Lock lock;
    while (!me->sent.empty()) {
        auto sm = me->sent.front();
        me->sent.pop_front();
        me->receiving.push_back(sm.get());
        lock.unlock();
        LRESULT r = DeliverSent(sm->hwnd, sm->msg, sm->wParam, sm->lParam, false);
        lock.lock();
        me->receiving.pop_back();
        if (!sm->replied) sm->result = r;
        sm->done = true;
        if (sm->sender) WakeLocked(sm->sender.get(), 0);
    }
}

LRESULT DeliverSent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromThisThread) {
    AssertUnlocked("DeliverSent");
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    if (HaveHooks(WH_CALLWNDPROC)) CallHooks(WH_CALLWNDPROC, HC_ACTION, fromThisThread ? 1 : 0, (LPARAM)&cwp);
    WNDPROC proc;
    {
        Lock lock;
        Window* w = CheckedWindow(cwp.hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    LRESULT r = proc ? proc(cwp.hwnd, cwp.message, cwp.wParam, cwp.lParam) : 0;
    if (HaveHooks(WH_CALLWNDPROCRET)) {
        CWPRETSTRUCT cr{r, cwp.lParam, cwp.wParam, cwp.message, cwp.hwnd};
        CallHooks(WH_CALLWNDPROCRET, HC_ACTION, fromThisThread ? 1 : 0, (LPARAM)&cr);
    }
    return r;
}

} // namespace user

using namespace user;

WINBASEAPI LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) try {
    AssertUnlocked("CallWindowProcA");
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) try {
    if (hwnd == HWND_BROADCAST) {
        BroadcastLocal(msg, wParam, lParam, true);
        return 1;
    }
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    if (w->tid == CurrentTid()) {
        lock.unlock();
        return DeliverSent(hwnd, msg, wParam, lParam, true);
    }
    std::shared_ptr<Queue> target = w->queue;
    if (!target || !target->alive) return 0;
    return SendToOtherThread(lock, target, hwnd, msg, wParam, lParam);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) try {
    if (hwnd == 0) return PostThreadMessageA(CurrentTid(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        BroadcastLocal(msg, wParam, lParam, false);
        DirectoryBroadcast(msg, wParam, lParam);
        return TRUE;
    }
    {
        Lock lock;
        if (Window* w = LiveWindow(hwnd)) {
            if (!w->queue || !w->queue->alive) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            PostLocked(w->queue.get(), MakeMsg(hwnd, msg, wParam, lParam), false);
            return TRUE;
        }
    }
    // A top-level window of another process on this machine.
    bool known = false;
    if (DirectoryPost(hwnd, msg, wParam, lParam, &known)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI PostThreadMessageA(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam) try {
    if (tid == CurrentTid()) CurrentQueue();
    Lock lock;
    auto q = QueueOf(tid);
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    PostLocked(q.get(), MakeMsg(0, msg, wParam, lParam), false);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI void WINAPI PostQuitMessage(int exitCode) try {
    auto q = CurrentQueue();
    Lock lock;
    q->quit = true;
    q->quitCode = exitCode;
    WakeLocked(q.get(), QS_POSTMESSAGE);
} catch (...) {
    plat::CallFailed();
}

WINBASEAPI BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) try {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != (HWND)-1) {
        Lock lock;
        if (!CheckedWindow(hwnd)) return -1;
    }
    Fetch(msg, hwnd, first, last, PM_REMOVE, true);
    return msg->message != WM_QUIT;
} catch (...) {
    return plat::CallFailed(-1);
}

WINBASEAPI BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) try {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Fetch(msg, hwnd, first, last, remove, false);
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* msg) try {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        TIMERPROC proc = (TIMERPROC)msg->lParam;
        {
            // Only a procedure of a live timer is called: a posted WM_TIMER carries any lParam.
            Lock lock;
            if (!IsTimerProcLocked(msg->hwnd, msg->wParam, proc)) return 0;
        }
        proc(msg->hwnd, WM_TIMER, msg->wParam, PlatGetClock());
        return 0;
    }
    if (!msg->hwnd) return 0;
    WNDPROC proc;
    {
        Lock lock;
        Window* w = CheckedWindow(msg->hwnd);
        if (!w) return 0;
        if (w->tid != CurrentTid()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
        proc = w->proc;
        if (msg->message == WM_PAINT) w->inDispatchPaint = true;
    }
    LRESULT r = proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
    if (msg->message == WM_PAINT) {
        // A procedure that never called BeginPaint would be asked again forever.
        Lock lock;
        if (Window* w = LiveWindow(msg->hwnd)) {
            if (w->inDispatchPaint) w->invalid = w->erase = false;
            w->inDispatchPaint = false;
        }
    }
    return r;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI WaitMessage(void) try {
    auto me = CurrentQueue();
    ProcessIncomingSent();
    Lock lock;
    if (HasWorkLocked(me.get(), QS_ALLINPUT)) return TRUE;
    WaitForWork(lock, me.get(), nullptr);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                                  DWORD wakeMask) try {
    auto me = CurrentQueue();
    DWORD deadline = PlatGetClock() + ms;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (count) {
            DWORD signaled = 0;
            for (DWORD i = 0; i < count; ++i) {
                if (WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) {
                    if (!waitAll) return WAIT_OBJECT_0 + i;
                    ++signaled;
                }
            }
            if (waitAll && signaled == count) return WAIT_OBJECT_0;
        }
        Lock lock;
        if (HasWorkLocked(me.get(), wakeMask)) return WAIT_OBJECT_0 + count;
        if (ms == 0) return WAIT_TIMEOUT;
        if (ms != INFINITE && (int32_t)(deadline - PlatGetClock()) <= 0) return WAIT_TIMEOUT;
        if (count) {
            // Kernel objects do not wake us: look again shortly; once nothing has happened
            // for the grace period, let the time-out's clock run.
            GoIdleLocked(me.get());
            me->cv.wait_for(lock.lk, kPollSlice);
            me->idle = false;
            if (ms != INFINITE && std::chrono::steady_clock::now() - start >= kGrace) {
                AdvanceClockLocked(deadline);
                start = std::chrono::steady_clock::now();
            }
            continue;
        }
        WaitForWork(lock, me.get(), ms == INFINITE ? nullptr : &deadline);
    }
} catch (...) {
    return plat::CallFailed(WAIT_FAILED);
}

WINBASEAPI DWORD WINAPI GetQueueStatus(UINT flags) try {
    auto me = CurrentQueue();
    Lock lock;
    UINT now = 0;
    if (!me->posted.empty() || me->quit) now |= QS_POSTMESSAGE;
    for (auto& m : me->input) now |= IsMouseMessage(m.message) ? (m.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON) : QS_KEY;
    if (!me->sent.empty()) now |= QS_SENDMESSAGE;
    if (FindPaintWindowLocked(me->tid, 0)) now |= QS_PAINT;
    DWORD due;
    if (NextTimerDueLocked(me->tid, &due) && (int32_t)(due - PlatGetClock()) <= 0) now |= QS_TIMER;
    UINT fresh = me->wakeBits & flags;
    me->wakeBits &= ~flags;
    return MAKELONG(fresh, now & flags);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI InSendMessage(void) try {
    auto me = CurrentQueue();
    Lock lock;
    return !me->receiving.empty();
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI ReplyMessage(LRESULT result) try {
    auto me = CurrentQueue();
    Lock lock;
    if (me->receiving.empty()) return FALSE;
    SentMessage* sm = me->receiving.back();
    if (sm->replied) return FALSE;
    sm->replied = true;
    sm->result = result;
    sm->done = true;
    if (sm->sender) WakeLocked(sm->sender.get(), 0);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI DWORD WINAPI GetMessagePos(void) try {
    auto me = CurrentQueue();
    return (DWORD)MakeLParam(me->lastPos.x, me->lastPos.y);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI LONG WINAPI GetMessageTime(void) try {
    auto me = CurrentQueue();
    return (LONG)me->lastTime;
} catch (...) {
    return plat::CallFailed(0);
}
