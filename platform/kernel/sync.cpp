// Critical sections and the Win16 lock: recursive locks in the platform's lock order
// (plat/lock_order.h), which they tell the checker of.
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/win16.h"
#include "win32/kernel.h"

namespace {

// The record keeps the address of our own lock in DebugInfo (pointer-sized on both builds),
// with the section's class in the lock order: the place that initialised it.
struct SectionLock {
    pthread_mutex_t mutex;
    unsigned lockClass;
};

inline SectionLock* LockOf(LPCRITICAL_SECTION cs) { return static_cast<SectionLock*>(cs->DebugInfo); }

__thread int t_win16Depth = 0;
// Critical-section entries the calling thread holds (recursive entries count each).
__thread int t_sectionsHeld = 0;

inline HANDLE CurrentThreadId() { return (HANDLE)GetCurrentThreadId(); }

} // namespace

WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) try {
    SectionLock* lock = new SectionLock;
    lock->lockClass = kern::SectionLockClass(__builtin_return_address(0));
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lock->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    cs->DebugInfo = lock;
    cs->LockCount = -1;
    cs->RecursionCount = 0;
    cs->OwningThread = 0;
    cs->LockSemaphore = 0;
    cs->SpinCount = 0;
} catch (...) {
    plat::CallFailed();
}

WINBASEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    SectionLock* lock = LockOf(cs);
    if (!lock) return;
    pthread_mutex_destroy(&lock->mutex);
    delete lock;
    cs->DebugInfo = nullptr;
}

// The record's words follow Windows: LockCount is -1 when free and counts every entry
// made or waited for beyond the first, RecursionCount the owner's entries, OwningThread
// the owner. So LockCount + 1 - RecursionCount threads are waiting.
WINBASEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    kern::SectionTaking(LockOf(cs)->lockClass, LockOf(cs));
    __atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_SEQ_CST);
    pthread_mutex_lock(&LockOf(cs)->mutex);
    cs->OwningThread = CurrentThreadId();
    ++cs->RecursionCount;
    ++t_sectionsHeld;
}

WINBASEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (--cs->RecursionCount == 0) cs->OwningThread = 0;
    --t_sectionsHeld;
    pthread_mutex_unlock(&LockOf(cs)->mutex);
    __atomic_sub_fetch(&cs->LockCount, 1, __ATOMIC_SEQ_CST);
    kern::SectionReleased(LockOf(cs)->lockClass, LockOf(cs));
}

extern "C" __attribute__((visibility("default"))) int PlatHeldCriticalSections(void) { return t_sectionsHeld; }

extern "C" __attribute__((visibility("default"))) int PlatCriticalSectionWaiters(LPCRITICAL_SECTION cs) {
    const LONG entries = __atomic_load_n(&cs->LockCount, __ATOMIC_SEQ_CST) + 1;
    const LONG owned = __atomic_load_n(&cs->RecursionCount, __ATOMIC_SEQ_CST);
    return entries > owned ? (int)(entries - owned) : 0;
}

// ---- the Win16 lock -------------------------------------------------------------------

namespace {

// The lock is handed over in turn: a thread draws a ticket and gets the lock when its ticket
// is served, and a thread that lets go of its outermost hold serves the next ticket. So a
// thread that lets go and takes the lock again at once (a software batch after a batch, held
// from its first screen access to its end) queues behind those already waiting, and a USER
// or GDI call on another thread waits for at most the hold in progress, where a plain mutex
// goes to whoever is first after the release, nearly always the thread that let go. The
// thread whose ticket is served holds the lock; its further holds only count.
struct Win16Lock {
    std::mutex mutex;
    std::condition_variable served;
    uint64_t nextTicket = 0; // under mutex
    uint64_t serving = 0;    // under mutex
};
Win16Lock g_win16Lock;

PlatLockClass g_win16Class{kLockRankWin16, "the Win16 lock", 0};

} // namespace

extern "C" __attribute__((visibility("default"))) void PlatEnterWin16Lock(void) {
    PlatLockTakingClass(&g_win16Class, &g_win16Lock);
    if (t_win16Depth++ > 0) return;
    std::unique_lock<std::mutex> lock(g_win16Lock.mutex);
    const uint64_t ticket = g_win16Lock.nextTicket++;
    g_win16Lock.served.wait(lock, [ticket] { return g_win16Lock.serving == ticket; });
}

extern "C" __attribute__((visibility("default"))) void PlatLeaveWin16Lock(void) {
    // Leaving a lock this thread does not hold would release someone else's.
    if (t_win16Depth == 0) return;
    if (--t_win16Depth == 0) {
        std::lock_guard<std::mutex> lock(g_win16Lock.mutex);
        ++g_win16Lock.serving;
        // Every waiter looks: only the one whose ticket is served goes on.
        if (g_win16Lock.nextTicket != g_win16Lock.serving) g_win16Lock.served.notify_all();
    }
    PlatLockReleasedClass(&g_win16Class, &g_win16Lock);
}

extern "C" __attribute__((visibility("default"))) int PlatWin16LockDepth(void) { return t_win16Depth; }

namespace kern {
void* Win16LockAddress() { return &g_win16Lock; }
} // namespace kern
