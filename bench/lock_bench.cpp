// What the lock-order check adds to a lock (plat/lock_order.h), once the pairs of classes are
// known: a critical section entered and left while the thread holds two others, in turns with
// a recursive mutex locked and unlocked under two others; and a table's lock of the platform,
// the first lock the thread takes, in turns with a plain mutex. The program ends with the table of ratios (bench/ratios.h).

#include <benchmark/benchmark.h>

#include <mutex>

#include <pthread.h>

#include "plat/lock_order.h"
#include "ratios.h"
#include "win32/kernel.h"

namespace {

constexpr int kCalls = 10000;

class RecursiveMutex {
public:
    RecursiveMutex() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mutex_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~RecursiveMutex() { pthread_mutex_destroy(&mutex_); }
    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

void BM_SectionUnderTwo(benchmark::State& state) {
    CRITICAL_SECTION outer, middle, inner;
    InitializeCriticalSection(&outer);
    InitializeCriticalSection(&middle);
    InitializeCriticalSection(&inner);
    RecursiveMutex plain[3];
    EnterCriticalSection(&outer);
    EnterCriticalSection(&middle);
    plain[0].lock();
    plain[1].lock();
    bench::Pair(
        state, kCalls,
        [&] {
            EnterCriticalSection(&inner);
            LeaveCriticalSection(&inner);
        },
        [&] {
            plain[2].lock();
            plain[2].unlock();
        });
    plain[1].unlock();
    plain[0].unlock();
    LeaveCriticalSection(&middle);
    LeaveCriticalSection(&outer);
    for (CRITICAL_SECTION* cs : {&outer, &middle, &inner}) DeleteCriticalSection(cs);
}
BENCHMARK(BM_SectionUnderTwo);

PlatLockClass g_benchTable{kLockRankTable, "the benchmark's table", 0};

void BM_FirstTableLock(benchmark::State& state) {
    plat::CheckedMutex checked{g_benchTable};
    std::mutex plain;
    bench::Pair(
        state, kCalls,
        [&] {
            checked.lock();
            checked.unlock();
        },
        [&] {
            plain.lock();
            plain.unlock();
        });
}
BENCHMARK(BM_FirstTableLock);

const std::vector<bench::Ratio> kRatios = {
    {"critical section under two others / recursive mutex", {"BM_SectionUnderTwo", "a/b"}},
    {"a table's first lock, checked / plain mutex", {"BM_FirstTableLock", "a/b"}},
};

} // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, kRatios); }
