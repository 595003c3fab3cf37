// Every fork of the process, a program started as a forked process or a test's own: no lock
// may be held by another thread while the process is copied, for the child has only the
// forking thread. Before the copy the fork goes through the lock order (plat/lock_order.h)
// rank by rank: it takes the locks registered for a rank (PlatTakeAroundFork), or waits until
// no thread holds or waits for a lock of the rank and keeps further ones out. After it the
// parent gives the taken locks back and lets the others in; the child makes the taken locks
// anew, as its thread held them before.
//
// Registered when KERNEL32 loads, before any other library's handlers: those that run
// before the copy run before these, and none of them takes a lock of the order.
#include <pthread.h>

#include <mutex>
#include <new>

#include "kernel_internal.h"
#include "plat/lock_order.h"

namespace {

struct TakenAtFork {
    int rank;
    void (*take)(void);
    void (*give)(void);
    void (*remake)(void);
};

constexpr int kMaxTaken = 16;
TakenAtFork g_taken[kMaxTaken];
int g_takenCount = 0;
std::mutex g_takenMutex; // the registrations; held by a fork from its start to its end

void BeforeFork() {
    g_takenMutex.lock();
    kern::SetForking(true);
    for (int rank = 1; rank < kLockRanks; ++rank) {
        if (!(kLockRanksTakenAtFork & (1u << rank))) kern::DrainLockRank(rank);
        for (int i = 0; i < g_takenCount; ++i)
            if (g_taken[i].rank == rank) g_taken[i].take();
    }
    kern::HoldCheckerForFork();
}

void AfterForkInParent() {
    kern::ReleaseCheckerAfterFork();
    for (int i = g_takenCount - 1; i >= 0; --i) g_taken[i].give();
    kern::OpenLockGates();
    kern::SetForking(false);
    g_takenMutex.unlock();
}

void AfterForkInChild() {
    kern::RemakeCheckerInChild();
    for (int i = g_takenCount - 1; i >= 0; --i) g_taken[i].remake();
    kern::SetForking(false);
    new (&g_takenMutex) std::mutex;
}

const int g_forkHandlers = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);

} // namespace

extern "C" __attribute__((visibility("default"))) void PlatTakeAroundFork(int rank, void (*take)(void),
                                                                         void (*give)(void),
                                                                         void (*remake)(void)) {
    (void)g_forkHandlers;
    if (rank <= 0 || rank >= kLockRanks || !(kLockRanksTakenAtFork & (1u << rank)) || !take || !give || !remake)
        return;
    std::lock_guard<std::mutex> g(g_takenMutex);
    if (g_takenCount < kMaxTaken) g_taken[g_takenCount++] = TakenAtFork{rank, take, give, remake};
}
