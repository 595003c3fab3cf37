// Cross-process tests: a helper that runs code in a forked process, and a pipe that lets two
// processes wait for each other's word.
//
// A fork copies only the calling thread, with every lock as the process's threads hold it
// then: a test forks only while no other thread of its own runs (the platform's own threads
// then wait for a program's end or for mail, holding nothing), and only through ForkProcess,
// whose child first tells the platform that it is a process of its own: nothing of the
// platform forks or watches for a fork (a program that a test starts with WinExec or
// CreateProcessA is never a copy: it is a fresh image, plat/process.h).
//
// Every wait here has a limit, generous on a loaded machine: a process that never speaks or
// never ends (a deadlock in the child, a lost word) fails the test instead of hanging it.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>

#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plat/process.h"

constexpr int kChildWaitMs = 60'000;

// Reads `size` bytes from `fd`, waiting up to the limit for them; false when they did not
// all come (the writer ended or the limit passed).
inline bool ReadWithin(int fd, void* buffer, size_t size, int limitMs = kChildWaitMs) {
    char* at = static_cast<char*>(buffer);
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, limitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= (size_t)n;
    }
    return true;
}

// Waits for child `pid` to end and returns its wait status. A child still running at the
// limit is killed: its status then says so.
inline int AwaitChild(pid_t pid, int limitMs = kChildWaitMs) {
    const int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, limitMs)) < 0 && errno == EINTR) {
        }
        if (ready == 0) kill(pid, SIGKILL);
        close(pidfd);
    }
    int status = -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// fork(), whose child (0 returned there) is a process of the machine of its own: none of the
// parent's kernel handles, background threads, thread ids or, when this process has USER32,
// windows, queues and mailbox.
inline pid_t ForkProcess() {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    PlatBecomeForkedProcess();
    if (void* user = dlopen("libuser32.so", RTLD_LAZY | RTLD_NOLOAD)) {
        if (void* become = dlsym(user, "PlatUserBecomeForkedProcess")) reinterpret_cast<void (*)()>(become)();
        dlclose(user);
    }
    return 0;
}

// Runs `child` in a forked process and returns its exit status (100 when it did not exit).
template <class F>
int InChild(F child) {
    pid_t pid = ForkProcess();
    if (pid == 0) _exit(child());
    const int status = AwaitChild(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// One byte at a time between two processes: a forked process can be told to go on and to
// end, and the parent waits for its word.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe(fd) != 0) fd[0] = fd[1] = -1;
    }
    ~Pipe() {
        Close(0);
        Close(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void Close(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
    bool Send(char c = 'x') { return write(fd[1], &c, 1) == 1; }
    bool Receive(char* got = nullptr) {
        char c = 0;
        bool ok = ReadWithin(fd[0], &c, 1);
        if (got) *got = c;
        return ok;
    }
};
