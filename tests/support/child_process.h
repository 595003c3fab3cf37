// Cross-process tests: a helper that runs code in a forked process, and a pipe that lets two
// processes wait for each other's word.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

// Runs `child` in a forked process and returns its exit status (100 when it did not exit).
template <class F>
int InChild(F child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = -1;
    waitpid(pid, &status, 0);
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
        char c;
        bool ok = read(fd[0], &c, 1) == 1;
        if (got) *got = c;
        return ok;
    }
};
