// A simulated machine for the suite's tests: the board and display driver with the suite's
// escapes (by default a 1024 x 768 screen at 16 bits per pixel), USER reset, the install image's
// product directory (C:\WINDOWS\CORVANE) and the outside test modules laid out in the root,
// and registry helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "display/suite_escapes.h"
#include "machine/machine.h"
#include "win32/kernel.h"

class SuiteMachine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sim::Machine& machine() { return *machine_; }
    sim::DisplayDriver& display() { return machine_->display(); }
    sim::SuiteEscapes& escapes() { return *escapes_; }
    sim::SuiteBoardDescription& board() { return escapes_->board(); }

    // Linux path of a place under C:\ (given with '/').
    std::string C(const std::string& rel) const { return machine_->root() + "/c/" + rel; }
    void WriteFile(const std::string& rel, const std::string& text);

    // Puts an outside test module ("LM95DEU.DLL" …) into C:\WINDOWS\CORVANE, under its own
    // name or another.
    void InstallTestModule(const std::string& module, const std::string& as = "");

    // HKEY_LOCAL_MACHINE values; the key is created when missing.
    void SetString(const std::string& key, const char* name, const std::string& value);
    void SetDword(const std::string& key, const char* name, DWORD value);
    void DeleteValue(const std::string& key, const char* name);
    // The REG_SZ value, or "<missing>".
    std::string GetString(const std::string& key, const char* name);

    // The installed suite: "Board Name" of the Current Settings is `board`, whose key names
    // the board-information library of the install image.
    void InstallSuiteRegistry(const std::string& board = "Cascade");

    // Loads a library of the product directory by its Windows path.
    HMODULE LoadProduct(const std::string& file);

    // The board of the next SetUp.
    sim::BoardConfig boardConfig_ = DefaultBoard();
    static sim::BoardConfig DefaultBoard();

    std::unique_ptr<sim::Machine> machine_;
    std::unique_ptr<sim::SuiteEscapes> escapes_;
};

constexpr const char* kCurrentSettings = "SOFTWARE\\Corvane\\Current Settings";
constexpr const char* kProductDir = "C:\\WINDOWS\\CORVANE";

// Runs `child` in a forked process and returns its exit status (100 when it did not exit).
template <class F>
int InChild(F child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// One byte at a time between two processes.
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
    bool Send(char c = 'x') { return write(fd[1], &c, 1) == 1; }
    bool Receive(char* got = nullptr) {
        char c;
        bool ok = read(fd[0], &c, 1) == 1;
        if (got) *got = c;
        return ok;
    }
};
