// Program start and its record, process handles, named mutexes across processes, events.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "kprobe.h"
#include "machine_test.h"
#include "machine_wait.h"
#include "thread_wait.h"
#include "win32/kernel.h"
#include "plat/process.h"

namespace {

class Programs : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Write(C("WINDOWS/CFGBUILD.EXE"), "");
        mkdir(C("Program Files").c_str(), 0755);
        mkdir(C("Program Files/Corvane").c_str(), 0755);
        Write(C("Program Files/Corvane/Tool.exe"), "");
    }
    PlatStartedProgram Started(DWORD index) {
        PlatStartedProgram p;
        memset(&p, 0, sizeof p);
        EXPECT_TRUE(PlatGetStartedProgram(index, &p));
        return p;
    }
};

TEST_F(Programs, WinExecStartsAndRecordsProgramsAtTheirPaths) {
    EXPECT_GT(WinExec("C:\\WINDOWS\\CFGBUILD.EXE /rebuild", 5), 31u);
    EXPECT_GT(WinExec("cfgbuild", 1), 31u);                           // searched, ".EXE" added
    EXPECT_GT(WinExec("C:\\Program Files\\Corvane\\tool.exe -x", 3), 31u); // blanks in the folder
    EXPECT_EQ(WinExec("C:\\WINDOWS\\RESTART.EXE", 1), 2u);             // file not found
    EXPECT_EQ(WinExec("C:\\NOFOLDER\\RESTART.EXE", 1), 3u);            // path not found
    ASSERT_EQ(PlatStartedProgramCount(), 3u);

    struct Expected {
        const char* commandLine;
        const char* program;
        UINT show;
    } expected[] = {
        {"C:\\WINDOWS\\CFGBUILD.EXE /rebuild", "C:\\WINDOWS\\CFGBUILD.EXE", 5},
        {"cfgbuild", "C:\\WINDOWS\\cfgbuild.EXE", 1},
        {"C:\\Program Files\\Corvane\\tool.exe -x", "C:\\Program Files\\Corvane\\tool.exe", 3},
    };
    for (DWORD i = 0; i < 3; ++i) {
        PlatStartedProgram p = Started(i);
        EXPECT_STREQ(p.commandLine, expected[i].commandLine);
        EXPECT_STREQ(p.program, expected[i].program);
        EXPECT_EQ(p.showCommand, expected[i].show);
        EXPECT_EQ(p.startedBy, (DWORD)PLAT_STARTED_BY_WINEXEC);
    }
    PlatClearStartedPrograms();
    EXPECT_EQ(PlatStartedProgramCount(), 0u);
}

TEST_F(Programs, StartsFromAnyProcessAreSeenByAll) {
    ASSERT_EQ(InChild([] { return WinExec("C:\\WINDOWS\\CFGBUILD.EXE\ttab", 0) > 31 ? 0 : 1; }), 0);
    ASSERT_EQ(PlatStartedProgramCount(), 1u);
    EXPECT_STREQ(Started(0).commandLine, "C:\\WINDOWS\\CFGBUILD.EXE\ttab");
}

// A stand-in for the configuration builder: notes what it was given.
struct Seen {
    std::string commandLine, program;
    UINT show = 0;
    int runs = 0;
};

DWORD Builder(const PlatProgramStart* start, void* context) {
    Seen* seen = static_cast<Seen*>(context);
    seen->commandLine = start->commandLine;
    seen->program = start->program;
    seen->show = start->showCommand;
    ++seen->runs;
    return 0xC0DE;
}

TEST_F(Programs, InProcessHandlersRunBeforeTheStartReturns) {
    Seen seen;
    PlatSetProgramHandler("cfgbuild.exe", Builder, &seen, PLAT_PROGRAM_IN_PROCESS);
    char line[] = "C:\\WINDOWS\\CFGBUILD.EXE Board";
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.commandLine, "C:\\WINDOWS\\CFGBUILD.EXE Board");
    EXPECT_EQ(seen.show, 10u); // SW_SHOWDEFAULT without STARTF_USESHOWWINDOW
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), (DWORD)WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0xC0DEu);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1)); // it has ended
    EXPECT_EQ(Started(0).processId, pi.dwProcessId);
    EXPECT_EQ(Started(0).startedBy, (DWORD)PLAT_STARTED_BY_CREATEPROCESS);
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);

    // Without a handler the program ends at once with 0.
    PlatSetProgramHandler("CFGBUILD.EXE", nullptr, nullptr, 0);
    ASSERT_TRUE(CreateProcessA("C:\\WINDOWS\\CFGBUILD.EXE", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_STREQ(Started(1).commandLine, "C:\\WINDOWS\\CFGBUILD.EXE");
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    // A new machine drops the handlers.
    PlatSetProgramHandler("CFGBUILD.EXE", Builder, &seen, PLAT_PROGRAM_IN_PROCESS);
    PlatSetMachineRoot(root_.path().c_str());
    EXPECT_GT(WinExec("C:\\WINDOWS\\CFGBUILD.EXE", 1), 31u);
    EXPECT_EQ(seen.runs, 1);
}

// Set by the test before it starts a program: a program's process is no copy of this one.
int g_setBeforeTheStart = 0;

// Checks, in its own process, that it sees its command line and show command, and nothing
// of the starting process's memory.
DWORD OwnProcessBuilder(const PlatProgramStart* start, void* context) {
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    const bool fresh = g_setBeforeTheStart == 0 && context == nullptr;
    const bool told = strcmp(GetCommandLineA(), start->commandLine) == 0 &&
                      strcmp(start->program, "C:\\WINDOWS\\CFGBUILD.EXE") == 0 && si.wShowWindow == 0 &&
                      (si.dwFlags & STARTF_USESHOWWINDOW) && start->processId == GetCurrentProcessId();
    return !fresh ? 2 : told ? 0x12345678 : 1;
}

TEST_F(Programs, OwnProcessHandlersRunInAFreshProcess) {
    Seen seen;
    PlatSetProgramHandler("CFGBUILD.EXE", OwnProcessBuilder, &seen, PLAT_PROGRAM_OWN_PROCESS);
    g_setBeforeTheStart = 1;
    char line[] = "CFGBUILD /quiet";
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = 0;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    g_setBeforeTheStart = 0;
    EXPECT_NE(pi.dwProcessId, GetCurrentProcessId());
    EXPECT_TRUE(WaitForExit(pi.hProcess));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0x12345678u); // all 32 bits of it
    EXPECT_EQ(Started(0).processId, pi.dwProcessId);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

// Waits for a word on the pipe whose descriptor ends its command line (the test's pipes stay
// open in the programs it starts), which never comes.
DWORD Hangs(const PlatProgramStart* start, void*) {
    const char* fd = strrchr(start->commandLine, ' ');
    char c;
    return (DWORD)read(fd ? atoi(fd + 1) : -1, &c, 1);
}

// `program` followed by the descriptors `fds`.
std::string WithDescriptors(const std::string& program, std::initializer_list<int> fds) {
    std::string line = program;
    for (int fd : fds) line += " " + std::to_string(fd);
    return line;
}

PROCESS_INFORMATION StartProgram(std::string commandLine) {
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    memset(&pi, 0, sizeof pi);
    EXPECT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    return pi;
}

TEST_F(Programs, TerminateEndsARunningProgram) {
    Pipe never;
    PlatSetProgramHandler("CFGBUILD.EXE", Hangs, nullptr, PLAT_PROGRAM_OWN_PROCESS);
    const PROCESS_INFORMATION pi = StartProgram(WithDescriptors("C:\\WINDOWS\\CFGBUILD.EXE", {never.fd[0]}));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    // A time-out runs on the virtual clock: advance it until the waiter gives up.
    std::atomic<DWORD> result{0xFFFF};
    std::thread waiter([&] { result = WaitForSingleObject(pi.hProcess, 50); });
    while (result == 0xFFFF) {
        PlatAdvanceClock(10);
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_EQ(result.load(), (DWORD)WAIT_TIMEOUT);
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 77));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), (DWORD)WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 77u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

void EndProgram(const PROCESS_INFORMATION& pi) {
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 1));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), (DWORD)WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

// The threads that wait for programs stay for the next program instead of ending: a thread
// that ends while a test forks can leave the child with the allocator locked.
TEST_F(Programs, WaitsForProgramsReuseTheThreadsOfEndedOnes) {
    Pipe never;
    PlatSetProgramHandler("CFGBUILD.EXE", Hangs, nullptr, PLAT_PROGRAM_OWN_PROCESS);
    const std::string line = WithDescriptors("C:\\WINDOWS\\CFGBUILD.EXE", {never.fd[0]});
    const PROCESS_INFORMATION first = StartProgram(line);
    const PROCESS_INFORMATION second = StartProgram(line);
    EndProgram(first);
    EndProgram(second);
    // Each thread that waited is back to waiting for work once it sleeps.
    const std::set<pid_t> before = ThreadsOfThisProcess();
    for (pid_t tid : before) {
        if (tid != LinuxThreadId()) {
            ASSERT_TRUE(AwaitBlocked(tid)) << "thread " << tid;
        }
    }
    const PROCESS_INFORMATION third = StartProgram(line);
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "a thread of its own waits for the third program";
    EndProgram(third);
}

// Starts TOOL.EXE, which hangs on the pipe its command line names first, says the tool's
// process id on the pipe it names second and ends without handing back an exit code.
DWORD StartsToolAndExits(const PlatProgramStart* start, void*) {
    int blockFd = -1, toolIdFd = -1;
    if (sscanf(start->commandLine, "%*s %d %d", &blockFd, &toolIdFd) != 2) return 1;
    PlatSetProgramHandler("TOOL.EXE", Hangs, nullptr, PLAT_PROGRAM_OWN_PROCESS);
    const PROCESS_INFORMATION tool = StartProgram(WithDescriptors("C:\\Program Files\\Corvane\\Tool.exe", {blockFd}));
    if (write(toolIdFd, &tool.dwProcessId, sizeof tool.dwProcessId) != (ssize_t)sizeof tool.dwProcessId) return 1;
    ExitProcess(5);
    return 5;
}

// A program that ends through ExitProcess is seen to end even though a program it started
// still runs.
TEST_F(Programs, AProgramEndsWhileAProgramItStartedRuns) {
    Pipe never, toolId;
    PlatSetProgramHandler("CFGBUILD.EXE", StartsToolAndExits, nullptr, PLAT_PROGRAM_OWN_PROCESS);
    const PROCESS_INFORMATION pi =
        StartProgram(WithDescriptors("C:\\WINDOWS\\CFGBUILD.EXE", {never.fd[0], toolId.fd[1]}));
    DWORD tool = 0;
    ASSERT_TRUE(ReadWithin(toolId.fd[0], &tool, sizeof tool));
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    std::thread waiter([&] {
        WaitForSingleObject(pi.hProcess, INFINITE);
        std::lock_guard<std::mutex> lock(m);
        ended = true;
        cv.notify_all();
    });
    bool endedFirst;
    {
        std::unique_lock<std::mutex> lock(m);
        endedFirst = cv.wait_for(lock, std::chrono::milliseconds(kChildWaitMs), [&] { return ended; });
    }
    kill((pid_t)tool, SIGKILL);
    waiter.join();
    EXPECT_TRUE(endedFirst) << "the end was seen only when the program it started ended";
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 5u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

// The pipe on which a program says that its end runs.
int g_endFd = -1;

// Waits for a word on the pipe its command line names first, and says at its end (when the
// process's exit handlers run) on the one it names second.
DWORD EndsWhenTold(const PlatProgramStart* start, void*) {
    int goFd = -1;
    char c;
    if (sscanf(start->commandLine, "%*s %d %d", &goFd, &g_endFd) != 2) return 1;
    atexit([] { (void)!write(g_endFd, "e", 1); });
    return read(goFd, &c, 1) == 1 ? 0 : 1;
}

// A program outlives the program that started it, and ends as any program does: that its
// starter no longer takes its exit code is no reason to end it by a signal before its end
// (its modules' detaching) runs.
TEST_F(Programs, AProgramEndsAsAnyAfterItsStarterEnded) {
    Pipe go, ended;
    PlatSetProgramHandler("CFGBUILD.EXE", EndsWhenTold, nullptr, PLAT_PROGRAM_OWN_PROCESS);
    const std::string line = WithDescriptors("C:\\WINDOWS\\CFGBUILD.EXE", {go.fd[0], ended.fd[1]});
    const int starter = InChild([&] { return StartProgram(line).dwProcessId ? 0 : 1; });
    ended.Close(1); // the program holds the only writing end left
    ASSERT_TRUE(go.Send()); // whatever the start did: a program started must not wait for ever
    ASSERT_EQ(starter, 0);
    EXPECT_TRUE(ended.Receive()) << "the program was ended before its end ran";
}

// ---- what a started program begins with, and its whole exit code -------------------------------

DWORD ProbeHandler(const PlatProgramStart* start, void*) {
    const char* arguments = strchr(start->commandLine, ' ');
    return RunProbe(arguments ? arguments : "");
}

// The kinds of program that become a process of their own: a handler's process (an image of
// this program) and a program file of the machine, linked to the built one or copied onto
// the drive, where it finds the platform's libraries only as its starter tells it.
struct ProbeKind {
    const char* what;
    const char* program;
};
constexpr ProbeKind kProbeKinds[] = {{"handler", "C:\\WINDOWS\\HPROBE.EXE"},
                                     {"program file", "C:\\WINDOWS\\FPROBE.EXE"},
                                     {"program file copied onto the drive", "C:\\WINDOWS\\CPROBE.EXE"}};

// What a probe saw: its current directory and the variables of kProbeVariables.
struct ProbeReport {
    std::string directory;
    std::map<std::string, std::optional<std::string>> variables;
};

class StartedPrograms : public Programs {
protected:
    void SetUp() override {
        Programs::SetUp();
        Write(C("WINDOWS/HPROBE.EXE"), "");
        PlatSetProgramHandler("HPROBE.EXE", ProbeHandler, nullptr, PLAT_PROGRAM_OWN_PROCESS);
        ASSERT_EQ(symlink(KTESTPROGRAM_FILE, C("WINDOWS/FPROBE.EXE").c_str()), 0);
        ASSERT_TRUE(std::filesystem::copy_file(KTESTPROGRAM_FILE, C("WINDOWS/CPROBE.EXE")));
        for (const char* name : kProbeVariables) saved_[name] = Variable(name);
    }
    void TearDown() override {
        RestoreVariables();
        Programs::TearDown();
    }
    // The environment is the test program's, whatever the machine: it goes back as it was.
    void RestoreVariables() {
        for (const auto& [name, value] : saved_)
            SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
    }
    static std::optional<std::string> Variable(const char* name) {
        char value[4096];
        const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
        return n == 0 ? std::nullopt : std::optional<std::string>(std::string(value, n));
    }
    // Starts `program` with CreateProcessA (or WinExec), telling it to write its report to
    // the pipe and to end with `code` through ExitProcess ("exit") or its return ("return");
    // false when the start failed.
    static bool StartProbe(const char* program, int reportFd, DWORD code, const char* how, bool winExec,
                           const char* directory, const char* environment, PROCESS_INFORMATION& pi) {
        char line[512];
        snprintf(line, sizeof line, "%s %d %x %s", program, reportFd, (unsigned)code, how);
        memset(&pi, 0, sizeof pi);
        if (winExec) return WinExec(line, 1 /* SW_SHOWNORMAL */) > 31;
        STARTUPINFOA si;
        memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        return CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, const_cast<char*>(environment), directory,
                              &si, &pi);
    }
    static bool ReadReport(int fd, ProbeReport& report) {
        uint32_t size = 0;
        if (!ReadWithin(fd, &size, sizeof size) || size > 65536) return false;
        std::string text(size, '\0');
        if (!ReadWithin(fd, text.data(), size)) return false;
        std::vector<std::string> fields;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\0', at);
            if (end == std::string::npos) return false;
            fields.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        if (fields.size() != 1 + std::size(kProbeVariables)) return false;
        report.directory = fields[0];
        for (size_t i = 0; i < std::size(kProbeVariables); ++i)
            report.variables[kProbeVariables[i]] =
                fields[i + 1][0] == '+' ? std::optional<std::string>(fields[i + 1].substr(1)) : std::nullopt;
        return true;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// A program started without an environment or directory of its own begins with its
// starter's as they stand; CreateProcessA's block and directory replace them.
TEST_F(StartedPrograms, BeginWithTheStartersEnvironmentAndDirectory) {
    using Vars = std::map<std::string, std::optional<std::string>>;
    const std::string odd = "a=b;c\nd\xE9\xFF%41,TEMP,KPROBE_SET=forged\r\t \"q\"";
    static const char kBlock[] = "KPROBE_SET=from the block\0PATH=C:\\B\0";
    struct Case {
        const char* what;
        std::function<void()> before; // in the starter
        bool winExec;
        const char* directoryGiven;
        const char* environmentGiven;
        const char* directory; // what the program sees
        Vars seen;             // of kProbeVariables, the ones the case is about
    } cases[] = {
        {"a variable set", [] { SetEnvironmentVariableA("KPROBE_SET", "board 7"); }, true, nullptr, nullptr, "C:\\",
         {{"KPROBE_SET", "board 7"}, {"TEMP", "C:\\WINDOWS\\TEMP"}}},
        {"one changed", [] { SetEnvironmentVariableA("PATH", "C:\\CORVANE;C:\\WINDOWS"); }, false, nullptr, nullptr,
         "C:\\", {{"PATH", "C:\\CORVANE;C:\\WINDOWS"}}},
        {"one removed", [] { SetEnvironmentVariableA("TEMP", nullptr); }, false, nullptr, nullptr, "C:\\",
         {{"TEMP", std::nullopt}}},
        {"the directory made current", [] { SetCurrentDirectoryA("C:\\Program Files\\Corvane"); }, true, nullptr,
         nullptr, "C:\\Program Files\\Corvane", {}},
        {"a directory given, relative", [] { SetCurrentDirectoryA("C:\\Program Files\\Corvane"); }, false,
         "..\\..\\WINDOWS\\", nullptr, "C:\\WINDOWS", {}},
        {"a value of any bytes", [&] { SetEnvironmentVariableA("KPROBE_ODD", odd.c_str()); }, false, nullptr, nullptr,
         "C:\\", {{"KPROBE_ODD", odd}, {"KPROBE_SET", std::nullopt}, {"TEMP", "C:\\WINDOWS\\TEMP"}}},
        {"an environment block given", [] { SetEnvironmentVariableA("KPROBE_ODD", "mine"); }, false, nullptr, kBlock,
         "C:\\",
         {{"KPROBE_SET", "from the block"}, {"PATH", "C:\\B"}, {"TEMP", std::nullopt}, {"KPROBE_ODD", std::nullopt}}},
    };
    for (const ProbeKind& kind : kProbeKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            RestoreVariables();
            ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
            c.before();
            Pipe report;
            PROCESS_INFORMATION pi;
            ASSERT_TRUE(StartProbe(kind.program, report.fd[1], 0, "return", c.winExec, c.directoryGiven,
                                   c.environmentGiven, pi));
            ProbeReport seen;
            ASSERT_TRUE(ReadReport(report.fd[0], seen));
            EXPECT_EQ(seen.directory, c.directory);
            for (const auto& [name, value] : c.seen) EXPECT_EQ(seen.variables[name], value) << name;
            if (!c.winExec) {
                EXPECT_TRUE(WaitForExit(pi.hProcess));
                CloseHandle(pi.hProcess);
                CloseHandle(pi.hThread);
            }
        }
    }
}

TEST_F(StartedPrograms, ADirectoryGivenMustExist) {
    Write(C("WINDOWS/here.txt"), "");
    for (const char* directory : {"C:\\NOWHERE", "C:\\WINDOWS\\here.txt", "Q:\\"}) {
        SCOPED_TRACE(directory);
        PROCESS_INFORMATION pi;
        EXPECT_FALSE(StartProbe(kProbeKinds[0].program, -1, 0, "return", false, directory, nullptr, pi));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
    }
    EXPECT_EQ(PlatStartedProgramCount(), 0u);
}

// GetExitCodeProcess gives the whole 32 bits of the code a program ends with, through
// ExitProcess or through its return.
TEST_F(StartedPrograms, EndWithTheirWholeExitCode) {
    const struct {
        DWORD code;
        const char* how;
    } cases[] = {{0, "exit"}, {0, "return"}, {0x1234, "exit"}, {0x1234, "return"}, {0xC0000005, "exit"},
                 {0xC0000005, "return"}, {0x100, "exit"}};
    for (const ProbeKind& kind : kProbeKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.how + " " + std::to_string(c.code));
            PROCESS_INFORMATION pi;
            ASSERT_TRUE(StartProbe(kind.program, -1, c.code, c.how, false, nullptr, nullptr, pi));
            EXPECT_TRUE(WaitForExit(pi.hProcess));
            DWORD code = STILL_ACTIVE;
            EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
            EXPECT_EQ(code, c.code);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
}

// A start the system refuses (the environment does not fit what a new image may carry: a
// byte above 0x7F takes three in it) answers failure with the error at every form, as
// CreateProcessA's error where WinExec has it among its own, and leaves no process, handle or
// record behind; once the environment fits again the same start runs.
TEST_F(StartedPrograms, StartsTheSystemRefusesFailAndLeaveNoProcess) {
    const std::string wide(32767, '\xE9');
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        snprintf(name, sizeof name, "KMANY%04d", i);
        many.emplace_back(name, "a value of forty characters, give or take");
    }
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> variables;
    } cases[] = {{"two values of 32,767 bytes above 0x7F", {{"KWIDE1", wide}, {"KWIDE2", wide}}},
                 {"3,000 variables", many}};
    for (const auto& c : cases) {
        for (const auto& [name, value] : c.variables) ASSERT_TRUE(SetEnvironmentVariableA(name.c_str(), value.c_str()));
        for (const ProbeKind& kind : kProbeKinds) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            PROCESS_INFORMATION pi;
            SetLastError(0);
            EXPECT_FALSE(StartProbe(kind.program, -1, 0, "return", false, nullptr, nullptr, pi));
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
            EXPECT_EQ(pi.hProcess, 0u);
            EXPECT_EQ(pi.hThread, 0u);
            char line[64];
            snprintf(line, sizeof line, "%s -1 0 return", kind.program);
            EXPECT_EQ(WinExec(line, 1), (UINT)ERROR_NOT_ENOUGH_MEMORY);
        }
        EXPECT_EQ(PlatStartedProgramCount(), 0u) << c.what;
        for (const auto& [name, value] : c.variables) SetEnvironmentVariableA(name.c_str(), nullptr);
    }
    for (const ProbeKind& kind : kProbeKinds) {
        SCOPED_TRACE(kind.what);
        PROCESS_INFORMATION pi;
        ASSERT_TRUE(StartProbe(kind.program, -1, 0x51, "return", false, nullptr, nullptr, pi));
        EXPECT_TRUE(WaitForExit(pi.hProcess));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, 0x51u);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}

// An environment block is read no further than the characters Windows allows one (32,767,
// its final NUL among them), for the caller gives no size: a block that has not ended there
// is refused, one that ends on the last character starts the program with it. Each block
// lies against a page that cannot be read.
TEST_F(StartedPrograms, AnEnvironmentBlockIsReadNoFurtherThanItsRoom) {
    constexpr size_t kRoom = 32767;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pages = (kRoom + page - 1) / page;
    char* area = static_cast<char*>(mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + pages * page, page, PROT_NONE), 0);
    char* const end = area + pages * page;
    // "KPROBE_SET=edge", then one variable that fills the room up to `length` characters.
    const auto blockOf = [&](size_t length, bool ended) {
        std::string text = std::string("KPROBE_SET=edge") + '\0' + "KPAD=";
        text += std::string(length - text.size() - (ended ? 2 : 1), 'x') + '\0';
        if (ended) text += '\0';
        memcpy(end - text.size(), text.data(), text.size());
        return static_cast<const char*>(end - text.size());
    };
    const struct {
        const char* what;
        size_t length;
        bool ended;
        bool starts;
    } cases[] = {{"its final NUL past the room", kRoom, false, false},
                 {"ended on the room's last character", kRoom, true, true},
                 {"ended a character past the room", kRoom + 1, true, false}};
    for (const auto& c : cases) {
        for (const ProbeKind& kind : kProbeKinds) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            const char* block = blockOf(c.length, c.ended);
            Pipe report;
            PROCESS_INFORMATION pi;
            SetLastError(0);
            ASSERT_EQ(StartProbe(kind.program, report.fd[1], 0, "return", false, nullptr, block, pi), c.starts);
            if (!c.starts) {
                EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
                continue;
            }
            ProbeReport seen;
            ASSERT_TRUE(ReadReport(report.fd[0], seen));
            EXPECT_EQ(seen.variables["KPROBE_SET"], std::optional<std::string>("edge"));
            EXPECT_TRUE(WaitForExit(pi.hProcess));
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    EXPECT_EQ(PlatStartedProgramCount(), DWORD(std::size(kProbeKinds)));  // the one start of each kind that fits
    munmap(area, (pages + 1) * page);
}

TEST_F(Programs, ExitProcessEndsWithItsCode) {
    EXPECT_EQ(InChild([] {
                  ExitProcess(42);
                  return 0;
              }),
              42);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
}

TEST(CommandLine, SetForTheProcess) {
    PlatSetProcessCommandLine("C:\\WINDOWS\\CORVANE\\residentnt.EXE /s", 7);
    EXPECT_STREQ(GetCommandLineA(), "C:\\WINDOWS\\CORVANE\\residentnt.EXE /s");
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    EXPECT_EQ(si.cb, sizeof si);
    EXPECT_EQ(si.wShowWindow, 7);
}

// ---- named mutexes ---------------------------------------------------------------------------

using Mutexes = MachineTest;

TEST_F(Mutexes, AnotherProcessFindsTheMutexAndWaitsForItsOwner) {
    HANDLE m = CreateMutexA(nullptr, TRUE, "LumetraInstance");
    ASSERT_NE(m, 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    Pipe asked, released;
    pid_t pid = ForkProcess();
    if (pid == 0) {
        HANDLE h = CreateMutexA(nullptr, TRUE, "LumetraInstance");
        if (!h || GetLastError() != ERROR_ALREADY_EXISTS) _exit(1);
        if (WaitForSingleObject(h, 0) != WAIT_TIMEOUT) _exit(2); // the parent owns it
        asked.Send();
        released.Receive();
        if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) _exit(3);
        if (!ReleaseMutex(h)) _exit(4);
        _exit(0);
    }
    asked.Close(1); // a child that ends early is seen as the end of the pipe
    ASSERT_TRUE(asked.Receive());
    EXPECT_TRUE(ReleaseMutex(m));
    ASSERT_TRUE(released.Send());
    const int status = AwaitChild(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
}

// A wait for a mutex that another process owns blocks: it ends at its time-out on this
// process's virtual clock, and a later wait gets the mutex as soon as the owner lets go.
TEST_F(Mutexes, AWaitForAnotherProcessEndsAtItsTimeOutOrAtTheRelease) {
    HANDLE m = CreateMutexA(nullptr, TRUE, "LumetraInstance");
    ASSERT_NE(m, 0u);
    Pipe timedOut;
    pid_t pid = ForkProcess();
    if (pid == 0) {
        HANDLE h = CreateMutexA(nullptr, FALSE, "LumetraInstance");
        std::atomic<bool> waited{false};
        std::thread ticker([&] { // somebody else's time passes while this thread waits
            while (!waited) Sleep(10);
        });
        const DWORD t0 = GetTickCount();
        const DWORD first = WaitForSingleObject(h, 500);
        waited = true;
        ticker.join();
        if (first != WAIT_TIMEOUT || GetTickCount() - t0 < 500) _exit(1);
        timedOut.Send();
        if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) _exit(2);
        if (!ReleaseMutex(h)) _exit(3);
        _exit(0);
    }
    timedOut.Close(1);
    ASSERT_TRUE(timedOut.Receive()) << "the wait did not end at its time-out";
    EXPECT_TRUE(ReleaseMutex(m));
    const int status = AwaitChild(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0) << "the other process let go";
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(Mutexes, ExistsWhileAnyProcessHoldsAHandle) {
    auto openable = [] {
        return InChild([] {
            HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, "LumetraInstance");
            if (h) return 1;
            return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 2;
        });
    };
    EXPECT_EQ(openable(), 0);
    HANDLE a = CreateMutexA(nullptr, FALSE, "LumetraInstance");
    HANDLE b = CreateMutexA(nullptr, FALSE, "LumetraInstance"); // the same mutex
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_NE(a, b);
    EXPECT_EQ(openable(), 1);
    CloseHandle(a);
    EXPECT_EQ(openable(), 1);
    CloseHandle(b);
    EXPECT_EQ(openable(), 0);
    // A process that ended held nothing.
    ASSERT_EQ(InChild([] { return CreateMutexA(nullptr, TRUE, "LumetraInstance") ? 0 : 1; }), 0);
    HANDLE c = CreateMutexA(nullptr, FALSE, "LumetraInstance");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(c, 0), (DWORD)WAIT_OBJECT_0);
    ReleaseMutex(c);
    CloseHandle(c);
}

TEST_F(Mutexes, OwnershipIsPerThreadAndRecursive) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    DWORD releaseError = 0;
    std::thread([&] {
        otherWait = WaitForSingleObject(m, 0);
        otherRelease = ReleaseMutex(m);
        releaseError = GetLastError();
    }).join();
    EXPECT_EQ(otherWait, (DWORD)WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(releaseError, (DWORD)ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { otherWait = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(otherWait, (DWORD)WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    // A waiting thread gets it when it is released.
    ASSERT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        if (WaitForSingleObject(m, INFINITE) == WAIT_OBJECT_0) got = true;
        ReleaseMutex(m);
    });
    EXPECT_FALSE(got.load());
    EXPECT_TRUE(ReleaseMutex(m));
    waiter.join();
    EXPECT_TRUE(got.load());
    CloseHandle(m);
}

// ---- events ---------------------------------------------------------------------------------------

TEST(Events, AutoAndManualReset) {
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, "LumetraReady");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), (DWORD)WAIT_TIMEOUT); // taken by the first wait
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
    HANDLE same = CreateEventA(nullptr, FALSE, FALSE, "LumetraReady");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(SetEvent(same));
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0); // stays set
    ASSERT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(same, 0), (DWORD)WAIT_TIMEOUT);

    // A wait ends when another thread sets the event, or when the virtual clock runs out.
    std::atomic<DWORD> result{0};
    std::thread waiter([&] { result = WaitForSingleObject(autoEvent, INFINITE); });
    ASSERT_TRUE(SetEvent(autoEvent));
    waiter.join();
    EXPECT_EQ(result.load(), (DWORD)WAIT_OBJECT_0);
    result = 0xFFFF;
    std::thread timed([&] { result = WaitForSingleObject(autoEvent, 100); });
    while (result == 0xFFFF) { // advance the clock until the waiter gives up
        PlatAdvanceClock(100);
        std::this_thread::yield();
    }
    timed.join();
    EXPECT_EQ(result.load(), (DWORD)WAIT_TIMEOUT);
    EXPECT_FALSE(SetEvent(0x12345678));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    for (HANDLE h : {autoEvent, manual, same}) EXPECT_TRUE(CloseHandle(h));
}

} // namespace
