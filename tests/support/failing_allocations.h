// Allocation failure on demand, for tests of calls that must fail cleanly when memory runs
// out. A program that links failing_allocations.cpp replaces operator new for itself and every
// library it loads; once armed, the chosen allocation of the arming thread throws
// std::bad_alloc, and every other allocation goes through.
#pragma once

#include <cstddef>

// The allocation after `successes` more of this thread's fails (once); -1 disarms.
void FailAllocationAfter(long successes);
// Whether the armed failure happened (and disarms).
bool AllocationFailed();

// Runs `attempt` failing its first allocation, then its second and so on, until it runs
// through without meeting the failure; after each run (with nothing armed any more)
// `after(result, failed)` sees what it gave. Returns how many times the failure was met (0:
// the call does not allocate), or -1 when the call kept meeting it past `limit` runs.
template <class Attempt, class After>
int SweepAllocationFailures(Attempt attempt, After after, long limit = 5000) {
    for (long n = 0; n < limit; ++n) {
        FailAllocationAfter(n);
        auto result = attempt();
        bool failed = AllocationFailed();
        after(result, failed);
        if (!failed) return (int)n;
    }
    return -1;
}
