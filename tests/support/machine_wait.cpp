/*
 * Waits on other processes without busy polling: WaitForMachine re-tests a predicate whenever
 * inotify reports a change under the root or the recheck interval passes, and WaitForExit waits on
 * a process from a helper thread so that a deadline can end it. The watch descriptor reaches the
 * nftw callback through a thread-local, set before the walk and reset after.
 */
#include "machine_wait.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <ftw.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kChanges = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO;

thread_local int t_watcher = -1;

// Every folder under the root is watched: the machine writes its state in several of them
// (folders made later are left to the recheck).
int WatchTree(const char* path, const struct stat*, int kind, FTW*) {
    if (kind == FTW_D) inotify_add_watch(t_watcher, path, kChanges | IN_ONLYDIR);
    return 0;
}

// Sleeps until a change is seen or `ms` pass; drains the events.
void AwaitChange(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    alignas(inotify_event) char events[4096];
    // Reads until the nonblocking descriptor is empty, so the next poll sleeps until a new change
    // instead of waking at once on old events.
    while (read(fd, events, sizeof events) > 0) {
    }
}

} // namespace

bool WaitForMachine(const std::string& root, const std::function<bool()>& done, std::chrono::milliseconds recheck,
                    std::chrono::seconds limit) {
    if (done()) return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    t_watcher = fd;
    // If inotify_init1 failed, poll ignores the negative descriptor and simply times out, so the
    // loop falls back to rechecking every `recheck`.
    if (fd >= 0) nftw(root.c_str(), WatchTree, 16, FTW_PHYS);
    bool met = false;
    while (!(met = done())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The sleep is capped by both values: with 30 ms left and a 50 ms recheck, it sleeps 30.
        AwaitChange(fd, (int)std::min(left, recheck).count());
    }
    if (fd >= 0) close(fd);
    t_watcher = -1;
    return met;
}

bool WaitForExit(HANDLE process, std::chrono::seconds limit) {
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    std::thread waiter([&] {
        WaitForSingleObject(process, INFINITE);
        std::lock_guard<std::mutex> lock(m);
        ended = true;
        cv.notify_all();
    });
    bool inTime;
    {
        std::unique_lock<std::mutex> lock(m);
        inTime = cv.wait_for(lock, limit, [&] { return ended; });
    }
    // Ending the process lets the waiter's infinite wait return, so the join below can finish.
    if (!inTime) TerminateProcess(process, 1);
    waiter.join();
    return inTime;
}
