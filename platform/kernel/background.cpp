// The kernel's own background threads: they wait for programs to end and claim mutexes that
// other processes own.
//
// A test may fork this process while those threads run (a program start never does: it starts
// a fresh image). A thread that ends hands its allocator caches back under the allocator's
// locks, and one that allocates may take them too; a process forked meanwhile would start
// with such a lock held and no thread to let it go (not every allocator locks itself around
// fork). So these threads never end and never allocate or free: a thread that finished its
// task waits for the next one, and the finished task (with what it holds) is destroyed by the
// start that hands that thread its next task.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <pthread.h>

#include "kernel_internal.h"
#include "plat/started_thread.h"

namespace {

struct BackgroundThread {
    std::function<void()> task; // kept after it ran, until the next task replaces it
    bool due = false;
    std::condition_variable wake;
};

struct BackgroundThreads {
    std::mutex mutex;
    std::vector<BackgroundThread*> threads;
    std::vector<BackgroundThread*> idle; // room for every thread, made by the start that adds one
    BackgroundThreads* older = nullptr; // the next set a forked process left behind
};

// This process's set, made at its first task.
std::atomic<BackgroundThreads*> g_background{nullptr};
// The sets of the processes this one was forked from, kept reachable and never used.
BackgroundThreads* g_leftBehind = nullptr;

BackgroundThreads& OwnSet() {
    BackgroundThreads* all = g_background.load(std::memory_order_acquire);
    if (all) return *all;
    auto made = std::make_unique<BackgroundThreads>();
    if (g_background.compare_exchange_strong(all, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *all; // another thread made it first
}

void Serve(BackgroundThreads* all, BackgroundThread* self) {
    std::unique_lock<std::mutex> lock(all->mutex);
    for (;;) {
        self->wake.wait(lock, [self] { return self->due; });
        self->due = false;
        lock.unlock();
        self->task();
        lock.lock();
        all->idle.push_back(self);
    }
}

} // namespace

namespace kern {

// The parent's threads are not the child's; its set may even be locked by one of them. The
// child makes its own at its first task.
void ForgetParentsBackgroundThreads() {
    if (BackgroundThreads* parents = g_background.exchange(nullptr)) {
        parents->older = g_leftBehind;
        g_leftBehind = parents;
    }
}

void RunInBackground(std::function<void()> task) {
    BackgroundThreads* all = &OwnSet();
    std::function<void()> finished; // destroyed here, after the lock, not on the thread
    std::unique_lock<std::mutex> lock(all->mutex);
    if (!all->idle.empty()) {
        BackgroundThread* t = all->idle.back();
        all->idle.pop_back();
        finished = std::move(t->task);
        t->task = std::move(task);
        t->due = true;
        t->wake.notify_one();
        return;
    }
    all->threads.reserve(all->threads.size() + 1);
    all->idle.reserve(all->threads.size() + 1);
    auto t = std::make_unique<BackgroundThread>();
    t->task = std::move(task);
    t->due = true;
    BackgroundThread* self = t.get();
    plat::StartedThread([all, self] { Serve(all, self); }).detach();
    all->threads.push_back(t.release());
}

} // namespace kern
