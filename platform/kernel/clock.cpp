// The virtual clock: GetTickCount reads it, Sleep advances it and only yields, so that
// time-outs in tests are exact and cost no real time.
#include <atomic>

#include <pthread.h>
#include <sched.h>

#include "kernel_internal.h"
#include "plat/machine.h"

namespace {
std::atomic<DWORD> g_clock{0};
} // namespace

namespace kern {
std::mutex& WaitMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
} // namespace kern

namespace {
// A process forked while another thread holds the wait lock (moving the clock, ending a
// program's wait) would start with it held and no thread to let it go: the fork takes it
// first. Registered when the library loads, before USER's handler, so that a fork takes
// USER's lock and then this one, the order in which USER moves the clock.
void LockForFork() { kern::WaitMutex().lock(); }
void UnlockAfterFork() { kern::WaitMutex().unlock(); }
const int g_waitLockForFork = pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork);
} // namespace

namespace kern {
std::condition_variable& WaitCondition() {
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}
} // namespace kern

PLATAPI void PlatAdvanceClock(DWORD ms) {
    {
        std::lock_guard<std::mutex> lock(kern::WaitMutex());
        g_clock.fetch_add(ms, std::memory_order_relaxed);
    }
    kern::WaitCondition().notify_all();
}

PLATAPI DWORD PlatGetClock(void) { return g_clock.load(std::memory_order_relaxed); }

WINBASEAPI DWORD WINAPI GetTickCount(void) { return PlatGetClock(); }

WINBASEAPI void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds) PlatAdvanceClock(milliseconds);
    sched_yield();
}
