// USER's process-wide state: the lock, the tables, the per-thread queues and what happens
// when a thread ends or a test forks the process.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "plat/lock_order.h"
#include "plat/win16.h"
#include "user_internal.h"

namespace user {

thread_local int t_lockDepth = 0;

namespace {
PlatLockClass g_userClass{kLockRankUser, "USER's lock", 0};
} // namespace

std::mutex& Mutex() {
    static std::mutex* m = new std::mutex; // never destroyed: threads use it late
    return *m;
}

Lock::Lock() : lk(Mutex(), std::defer_lock) { lock(); }
Lock::~Lock() {
    if (lk.owns_lock()) unlock();
}
void Lock::lock() {
    if (t_lockDepth != 0) {
        fprintf(stderr, "USER32: lock taken twice on one thread\n");
        abort();
    }
    PlatLockTakingClass(&g_userClass, &Mutex());
    lk.lock();
    t_lockDepth = 1;
}
void Lock::unlock() {
    t_lockDepth = 0;
    lk.unlock();
    PlatLockReleasedClass(&g_userClass, &Mutex());
}

Win16Hold::Win16Hold() { PlatEnterWin16Lock(); }
Win16Hold::~Win16Hold() { PlatLeaveWin16Lock(); }

void AssertWin16Held(const char* where) {
    if (PlatWin16LockDepth() == 0) {
        fprintf(stderr, "USER32: %s without the Win16 lock\n", where);
        abort();
    }
}

void AssertUnlocked(const char* where) {
    if (t_lockDepth != 0) {
        fprintf(stderr, "USER32: call-out under the lock in %s\n", where);
        abort();
    }
}

namespace {

State* MakeState() {
    State* s = new State;
    Window* d = new Window;
    d->hwnd = plat::FixedHandle(HandleKind::Window, 0); // one fixed value per process
    d->style = WS_VISIBLE | WS_CLIPCHILDREN;
    d->rect = d->client = RECT{0, 0, s->screenW, s->screenH};
    s->desktop = d;
    s->windows.Put(d->hwnd, d);
    RegisterBuiltinClasses(*s);
    for (auto& c : s->classes)
        if (c->name == "#32769") {
            d->cls = c.get();
            d->proc = c->proc;
        }
    return s;
}

} // namespace

State& UserState() {
    static State* s = MakeState();
    return *s;
}

namespace {

thread_local DWORD t_tid = 0;

struct ThreadQueueHolder {
    std::shared_ptr<Queue> q;
    ~ThreadQueueHolder();
};
thread_local ThreadQueueHolder t_holder;

// A thread that ends takes its windows, hooks and timers with it; whoever waits on a
// message sent to it gets 0. The process's first thread keeps its windows: at exit the
// modules behind their procedures may already be gone.
ThreadQueueHolder::~ThreadQueueHolder() {
    if (!q) return;
    DWORD tid = q->tid;
    if ((pid_t)tid != getpid()) DestroyThreadWindows(tid);
    Lock lock;
    RemoveThreadHooksLocked(tid);
    KillThreadTimersLocked(tid);
    State& s = UserState();
    for (auto& sm : q->sent) {
        sm->done = true;
        if (sm->sender) sm->sender->cv.notify_all();
    }
    q->sent.clear();
    q->alive = false;
    for (auto it = s.hotKeys.begin(); it != s.hotKeys.end();) {
        if (it->hwnd == 0 && it->tid == tid) {
            ForgetHotKey(0, it->id);
            it = s.hotKeys.erase(it);
        } else {
            ++it;
        }
    }
    auto it = s.queues.find(tid);
    if (it != s.queues.end() && it->second == q) s.queues.erase(it);
    WakeIdleOthersLocked(q.get());
    q.reset();
}

} // namespace

// The child has only the forking thread: the queues of the parent's threads have no thread
// behind them any more, so nothing may wait on them.
PLATUSERAPI void PlatUserBecomeForkedProcess(void) try {
    t_lockDepth = 0;
    State& s = UserState();
    for (auto& [tid, q] : s.queues) q->alive = false;
    s.queues.clear();
    // The child starts as a process of its own: the parent's windows, hooks, timers, hot
    // keys, mailbox and block of window handles stay the parent's.
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        Window* w = it->second;
        if (w == s.desktop) {
            ++it;
            continue;
        }
        if (w->cls) --w->cls->windows;
        if (w->ctl && w->ctlFree) w->ctlFree(w->ctl);
        delete w->dlg;
        delete w;
        it = s.windows.Erase(it);
    }
    s.desktop->children.clear();
    s.focus = s.active = s.foreground = s.capture = 0;
    s.timers.clear();
    s.hooks.clear();
    s.hotKeys.clear();
    s.windowSerialEnd = s.windowSerial;
    ForgetMailboxAfterFork();
    t_holder.q.reset();
    t_tid = 0;
} catch (...) {
    plat::CallFailed();
}

DWORD CurrentTid() {
    if (!t_tid) t_tid = GetCurrentThreadId();
    return t_tid;
}

std::shared_ptr<Queue> CurrentQueue() {
    if (t_holder.q && t_holder.q->alive) return t_holder.q;
    // Called with or without the lock held.
    bool locked = t_lockDepth != 0;
    std::unique_ptr<Lock> lock;
    if (!locked) lock = std::make_unique<Lock>();
    auto q = std::make_shared<Queue>();
    q->tid = CurrentTid();
    UserState().queues[q->tid] = q;
    t_holder.q = q;
    return q;
}

std::shared_ptr<Queue> QueueOf(DWORD tid) {
    State& s = UserState();
    auto it = s.queues.find(tid);
    return it == s.queues.end() ? nullptr : it->second;
}

Window* LiveWindow(HWND hwnd) {
    Window** w = UserState().windows.Find(hwnd, HandleKind::Window);
    return w ? *w : nullptr;
}

Window* CheckedWindow(HWND hwnd) {
    Window* w = LiveWindow(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

HWND NewWindowHandle() {
    State& s = UserState();
    if (s.windowSerial >= s.windowSerialEnd) {
        uint32_t first = 0, count = 0;
        if (ReserveWindowSerials(s.windowSerial + 1, &first, &count)) {
            s.windowSerial = first - 1;
            s.windowSerialEnd = first - 1 + count;
        } else {
            // No machine root: serials of this process alone.
            s.windowSerialEnd = s.windowSerial + 64;
        }
    }
    // Serials below the fixed ones, wrapping round on a machine that made that many windows.
    uint32_t serial = ++s.windowSerial;
    return plat::MakeHandle(HandleKind::Window, 1 + (serial - 1) % (plat::kFixedHandleSerials - 1));
}

int MulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    int64_t p = (int64_t)a * b;
    int64_t q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
    return (int)q;
}

} // namespace user
