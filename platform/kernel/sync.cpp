// Critical sections and the Win16 lock: recursive locks in the platform's lock order
// (plat/lock_order.h), which they tell the checker of.
#include <pthread.h>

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

pthread_mutex_t g_win16Lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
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
    kern::SectionTaking(LockOf(cs)->lockClass);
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
    kern::SectionReleased(LockOf(cs)->lockClass);
}

extern "C" __attribute__((visibility("default"))) int PlatHeldCriticalSections(void) { return t_sectionsHeld; }

extern "C" __attribute__((visibility("default"))) int PlatCriticalSectionWaiters(LPCRITICAL_SECTION cs) {
    const LONG entries = __atomic_load_n(&cs->LockCount, __ATOMIC_SEQ_CST) + 1;
    const LONG owned = __atomic_load_n(&cs->RecursionCount, __ATOMIC_SEQ_CST);
    return entries > owned ? (int)(entries - owned) : 0;
}

// ---- the Win16 lock -------------------------------------------------------------------

namespace {

PlatLockClass g_win16Class{kLockRankWin16, "the Win16 lock", 0};

} // namespace

extern "C" __attribute__((visibility("default"))) void PlatEnterWin16Lock(void) {
    PlatLockTakingClass(&g_win16Class);
    pthread_mutex_lock(&g_win16Lock);
    ++t_win16Depth;
}

extern "C" __attribute__((visibility("default"))) void PlatLeaveWin16Lock(void) {
    // Leaving a lock this thread does not hold would release someone else's.
    if (t_win16Depth == 0) return;
    --t_win16Depth;
    pthread_mutex_unlock(&g_win16Lock);
    PlatLockReleasedClass(&g_win16Class);
}

extern "C" __attribute__((visibility("default"))) int PlatWin16LockDepth(void) { return t_win16Depth; }

namespace kern {
void* Win16LockAddress() { return &g_win16Lock; }
} // namespace kern
