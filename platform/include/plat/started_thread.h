// The platform's own threads start through StartedThread, which returns only once the new
// thread runs its body. Until then the thread may still be in the runtime's start-up (the
// sanitizers' thread registry, for one), under locks that a process forked meanwhile (a
// test forks its own) would inherit held, with no thread in the child to let them go.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace plat {

template <class Body>
std::thread StartedThread(Body body) {
    struct Start {
        std::mutex mutex;
        std::condition_variable running;
        bool began = false;
    } start;
    std::thread thread([&start, body = std::move(body)]() mutable {
        {
            // Told under the lock: the starter may return, and `start` go, as soon as it is free.
            std::lock_guard<std::mutex> lock(start.mutex);
            start.began = true;
            start.running.notify_all();
        }
        body();
    });
    std::unique_lock<std::mutex> lock(start.mutex);
    start.running.wait(lock, [&start] { return start.began; });
    return thread;
}

} // namespace plat
