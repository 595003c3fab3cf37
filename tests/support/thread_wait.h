// Waiting until another thread of this process blocks (on a lock, a condition, a message
// queue), so that a test can check that it did not get past the point where it must wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The calling thread's Linux id.
inline pid_t LinuxThreadId() { return (pid_t)syscall(SYS_gettid); }

// The Linux ids of this process's threads, as the kernel lists them.
inline std::set<pid_t> ThreadsOfThisProcess() {
    std::set<pid_t> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ids.insert((pid_t)std::atoi(e->d_name));
        closedir(d);
    }
    return ids;
}

// Waits (up to a minute) until thread `tid` sleeps in the kernel; false when it never did,
// or as soon as `over` answers true (the thread got past where it had to wait).
template <class Over>
inline bool AwaitBlocked(pid_t tid, Over over) {
    const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline && !over()) {
        // Read with the system's calls: a stream throws when the thread ends between the open
        // and the read (the read then fails), and a thread that ended is not blocked.
        std::string text;
        if (const int fd = open(stat.c_str(), O_RDONLY); fd >= 0) {
            char buffer[512];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) text.assign(buffer, size_t(got));
            close(fd);
        }
        const size_t name = text.rfind(')'); // the state follows the command name
        if (name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S') return true;
        std::this_thread::yield(); // nothing tells us when it blocks: look again, leaving the CPU to it
    }
    return false;
}
inline bool AwaitBlocked(pid_t tid) {
    return AwaitBlocked(tid, [] { return false; });
}

// A thread that a test watches block.
class WatchedThread {
public:
    template <class F>
    explicit WatchedThread(F body) : thread_([this, body] {
          tid_ = LinuxThreadId();
          body();
      }) {}
    // Waits until the thread runs and then sleeps in the kernel.
    bool AwaitBlocked() {
        return AwaitBlocked([] { return false; });
    }
    // The same, giving up at once when `over` answers true (the thread did what it had to
    // wait for, so it will not block).
    template <class Over>
    bool AwaitBlocked(Over over) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!tid_ && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return tid_ && ::AwaitBlocked(tid_, over);
    }
    void join() { thread_.join(); }

private:
    std::atomic<pid_t> tid_{0};
    std::thread thread_;
};
