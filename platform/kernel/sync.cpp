// Critical sections and the Win16 lock: recursive locks; and the check of the platform's
// lock order (plat/lock_order.h).
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/win16.h"
#include "win32/kernel.h"

namespace {

// The record keeps the address of our own lock in DebugInfo (pointer-sized on both builds).
struct SectionLock {
    pthread_mutex_t mutex;
};

inline SectionLock* LockOf(LPCRITICAL_SECTION cs) { return static_cast<SectionLock*>(cs->DebugInfo); }

pthread_mutex_t g_win16Lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
__thread int t_win16Depth = 0;
// Critical-section entries the calling thread holds (recursive entries count each).
__thread int t_sectionsHeld = 0;

inline HANDLE CurrentThreadId() { return (HANDLE)GetCurrentThreadId(); }

// ---- the lock order ---------------------------------------------------------------------------
constexpr int kRanks = kLockRankGdi + 1;
// Locks of each rank the calling thread holds (recursive entries count each).
__thread int t_ranksHeld[kRanks];

const char* const kRankNames[kRanks] = {"",
                                        "the loader lock",
                                        "a critical section",
                                        "the Win16 lock",
                                        "a lock under the Win16 lock",
                                        "USER's lock",
                                        "GDI's lock"};

std::atomic<unsigned> g_orderFaults{0};
std::mutex g_firstFaultMutex;
char g_firstFault[160];

void NoteOrderFault(int taken, int held) {
    if (g_orderFaults.fetch_add(1) != 0) return;
    std::lock_guard<std::mutex> lock(g_firstFaultMutex);
    std::snprintf(g_firstFault, sizeof g_firstFault, "%s taken holding %s", kRankNames[taken], kRankNames[held]);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void PlatLockTaking(int rank) {
    if (rank <= 0 || rank >= kRanks) return;
    if (t_ranksHeld[rank] == 0)
        for (int later = kRanks - 1; later > rank; --later)
            if (t_ranksHeld[later] > 0) {
                NoteOrderFault(rank, later);
                break;
            }
    ++t_ranksHeld[rank];
}

extern "C" __attribute__((visibility("default"))) void PlatLockReleased(int rank) {
    if (rank > 0 && rank < kRanks && t_ranksHeld[rank] > 0) --t_ranksHeld[rank];
}

extern "C" __attribute__((visibility("default"))) unsigned PlatLockOrderFaults(char* first, unsigned size) {
    const unsigned faults = g_orderFaults.load();
    if (first && size) {
        std::lock_guard<std::mutex> lock(g_firstFaultMutex);
        std::snprintf(first, size, "%s", faults ? g_firstFault : "");
    }
    return faults;
}

extern "C" __attribute__((visibility("default"))) void PlatLockOrderReset(void) {
    std::lock_guard<std::mutex> lock(g_firstFaultMutex);
    g_orderFaults.store(0);
    g_firstFault[0] = 0;
}

WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) try {
    SectionLock* lock = new SectionLock;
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
    PlatLockTaking(kLockRankSection);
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
    PlatLockReleased(kLockRankSection);
}

extern "C" __attribute__((visibility("default"))) int PlatHeldCriticalSections(void) { return t_sectionsHeld; }

extern "C" __attribute__((visibility("default"))) int PlatCriticalSectionWaiters(LPCRITICAL_SECTION cs) {
    const LONG entries = __atomic_load_n(&cs->LockCount, __ATOMIC_SEQ_CST) + 1;
    const LONG owned = __atomic_load_n(&cs->RecursionCount, __ATOMIC_SEQ_CST);
    return entries > owned ? (int)(entries - owned) : 0;
}

// ---- the Win16 lock -------------------------------------------------------------------

namespace {

// A fork takes the Win16 lock first, so that no other thread holds it while the process is
// copied. The child's copy of the lock still names the parent's thread as its owner, which
// the child's forking thread is not: the child makes the lock anew and takes it again as
// often as its thread held it, then gives back the fork's own hold.
void Win16BeforeFork();
void Win16AfterForkInParent() { PlatLeaveWin16Lock(); }
void Win16AfterForkInChild() {
    pthread_mutex_t fresh = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    g_win16Lock = fresh;
    for (int i = 0; i < t_win16Depth; ++i) pthread_mutex_lock(&g_win16Lock);
    PlatLeaveWin16Lock();
}

} // namespace

// Registered at the first use of the lock, after the kernel's other fork handlers: a fork
// takes the Win16 lock before any of theirs.
extern "C" __attribute__((visibility("default"))) void PlatEnterWin16Lock(void) {
    static const int forkHandlers = pthread_atfork(Win16BeforeFork, Win16AfterForkInParent, Win16AfterForkInChild);
    (void)forkHandlers;
    PlatLockTaking(kLockRankWin16);
    pthread_mutex_lock(&g_win16Lock);
    ++t_win16Depth;
}

extern "C" __attribute__((visibility("default"))) void PlatLeaveWin16Lock(void) {
    // Leaving a lock this thread does not hold would release someone else's.
    if (t_win16Depth == 0) return;
    --t_win16Depth;
    pthread_mutex_unlock(&g_win16Lock);
    PlatLockReleased(kLockRankWin16);
}

extern "C" __attribute__((visibility("default"))) int PlatWin16LockDepth(void) { return t_win16Depth; }

namespace {
void Win16BeforeFork() { PlatEnterWin16Lock(); }
} // namespace

namespace kern {
void* Win16LockAddress() { return &g_win16Lock; }
} // namespace kern
