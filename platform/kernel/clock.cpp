// The virtual clock: GetTickCount reads it, Sleep advances it and only yields, so that
// time-outs in tests are exact and cost no real time.
#include <atomic>

#include <sched.h>

#include "kernel_internal.h"
#include "plat/machine.h"

namespace {
std::atomic<DWORD> g_clock{0};
} // namespace

namespace {
PlatLockClass g_waitClass{kLockRankWait, "the kernel's wait lock", 0};
} // namespace

namespace kern {
WaitLock& WaitMutex() {
    static WaitLock* m = new WaitLock(g_waitClass);
    return *m;
}
std::condition_variable& WaitCondition() {
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}
} // namespace kern

PLATAPI void PlatAdvanceClock(DWORD ms) {
    {
        std::lock_guard lock(kern::WaitMutex());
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
