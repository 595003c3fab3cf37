// A machine in a temporary root for one test, and a helper that runs code in a forked
// process (the second process of the cross-process tests).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "machine_root.h"
#include "plat/machine.h"
#include "win32/kernel.h"

class KernelMachine : public ::testing::Test {
protected:
    void SetUp() override { PlatSetMachineRoot(root_.path().c_str()); }
    void TearDown() override { PlatSetMachineRoot(nullptr); }

    // Linux path of a place under C:\ (given with '/').
    std::string C(const std::string& rel) const { return root_.c(rel); }
    void Write(const std::string& linuxPath, const std::string& text) {
        std::ofstream(linuxPath, std::ios::binary) << text;
    }
    static std::string Read(const std::string& linuxPath) {
        std::ifstream in(linuxPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempMachineRoot root_;
};

// Runs `child` in a forked process and returns its exit status (100 when it did not exit).
template <class F>
int InChild(F child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A forked process that can be told to go on and to end; the parent waits for its word.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe(fd) != 0) fd[0] = fd[1] = -1;
    }
    ~Pipe() {
        Close(0);
        Close(1);
    }
    void Close(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
    bool Send() { return write(fd[1], "x", 1) == 1; }
    bool Receive() {
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};
