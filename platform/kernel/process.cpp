// Program start (WinExec, CreateProcessA) on the simulated machine, process handles, and
// this process's command line (plat/process.h).
//
// A start finds the program file as Windows would, records it under the root, and runs the
// handler registered for the program's file name, on the starting thread or in a process of
// its own; a program file of this machine without a handler runs as a process of its own;
// any other program ends at once with exit code 0. A process of its own that the system
// refuses to start was never started: the start answers its error and leaves no handle or
// record. A process of its own is a fresh image (process_exec.cpp), never a copy of this
// one: the start waits for no other thread of this process, whatever they hold or wait for,
// and the new process has nothing of this one's memory, locks or threads.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/process.h"

namespace {

constexpr UINT kShowNormal = 1;  // SW_SHOWNORMAL
constexpr UINT kShowDefault = 10; // SW_SHOWDEFAULT

std::string Upper(std::string s) {
    for (char& c : s) c = (char)toupper((unsigned char)c);
    return s;
}

// ---- handlers -----------------------------------------------------------------------------------

struct Handler {
    PlatProgramProc proc = nullptr;
    void* context = nullptr;
    DWORD flags = 0;
};

PlatLockClass g_handlersClass{kLockRankTable, "the program handlers", 0};
plat::CheckedMutex g_handlersMutex{g_handlersClass};

std::map<std::string, Handler>& Handlers() {
    static auto* m = new std::map<std::string, Handler>;
    return *m;
}

Handler HandlerFor(const std::string& fileName) {
    std::lock_guard g(g_handlersMutex);
    auto it = Handlers().find(Upper(fileName));
    return it == Handlers().end() ? Handler() : it->second;
}

// ---- the record of starts ----------------------------------------------------------------------

std::string StartedFile() {
    std::string dir = kern::KernelDir();
    return dir.empty() ? dir : dir + "/started";
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

// One line a start: process id, show command, how, program, command line.
void Record(const PlatProgramStart& s, DWORD startedBy) {
    std::string file = StartedFile();
    if (file.empty()) return;
    std::ostringstream line;
    line << s.processId << '\t' << s.showCommand << '\t' << startedBy << '\t' << Escape(s.program) << '\t'
         << Escape(s.commandLine) << '\n';
    std::string text = line.str();
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    flock(fd, LOCK_EX);
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
    close(fd);
}

std::vector<std::string> RecordLines() {
    std::vector<std::string> lines;
    std::string file = StartedFile();
    if (file.empty()) return lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// ---- finding the program -------------------------------------------------------------------------

bool IsFile(const std::string& winPath, std::string& full, std::string& linuxPath, DWORD& error) {
    if (!kern::FullPath(winPath, full)) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (!kern::MapPath(full, linuxPath, error)) return false;
    struct stat st;
    if (stat(linuxPath.c_str(), &st) != 0) {
        error = kern::MissingError(linuxPath);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    error = ERROR_ACCESS_DENIED;
    return false;
}

// A program name: ".EXE" when it has no extension; without a folder, searched in the
// program's folder, the current directory, the system and Windows directories and PATH.
bool ResolveProgram(const std::string& name, bool addExtension, std::string& full, std::string& linuxPath,
                    DWORD& error) {
    std::string file = name;
    if (addExtension && kern::LastComponent(file).find('.') == std::string::npos) file += ".EXE";
    if (file.find_first_of("\\/:") != std::string::npos) return IsFile(file, full, linuxPath, error);
    std::vector<std::string> dirs;
    // The program's own folder, found without the loader's lock, which another thread may
    // hold for as long as it likes (a DLL entry that waits for this start, say).
    std::string own;
    if (kern::LinuxToWindowsPath(kern::ProgramFile(), own)) dirs.push_back(own.substr(0, own.find_last_of('\\')));
    dirs.push_back(".");
    dirs.push_back("C:\\WINDOWS\\SYSTEM");
    dirs.push_back("C:\\WINDOWS");
    char path[1024];
    const DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
    if (n > 0 && n < sizeof path) {
        std::istringstream in(path);
        for (std::string dir; std::getline(in, dir, ';');)
            if (!dir.empty()) dirs.push_back(dir);
    }
    for (const std::string& dir : dirs) {
        DWORD ignored;
        if (IsFile(dir + "\\" + file, full, linuxPath, ignored)) return true;
    }
    error = ERROR_FILE_NOT_FOUND;
    return false;
}

// The program of a command line: the quoted first word, or else (as Windows tries them) the
// shortest text up to a blank, or the whole line, that names a program file.
bool FindProgram(const std::string& commandLine, std::string& full, std::string& linuxPath, DWORD& error) {
    size_t b = commandLine.find_first_not_of(" \t");
    if (b == std::string::npos) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::string line = commandLine.substr(b);
    if (line[0] == '"') {
        size_t close = line.find('"', 1);
        return ResolveProgram(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), true, full,
                              linuxPath, error);
    }
    bool first = true;
    for (size_t end = 0; end != std::string::npos;) {
        end = line.find_first_of(" \t", end + (first ? 0 : 1));
        DWORD e;
        if (ResolveProgram(line.substr(0, end), true, full, linuxPath, e)) return true;
        if (first) error = e;
        first = false;
    }
    return false;
}

// ---- processes ----------------------------------------------------------------------------------

struct ProcessState {
    // Guarded by kern::WaitMutex().
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
    pid_t child = 0; // the program's process, when it has one
    bool terminated = false;
    DWORD terminateCode = 0;
};

struct ProcessObject : kern::KernelObject {
    std::shared_ptr<ProcessState> state;
    DWORD Wait(DWORD ms) override {
        std::unique_lock lock(kern::WaitMutex());
        return kern::WaitUntil(lock, ms, [&] { return state->done; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
};

std::atomic<DWORD> g_processSerial{0};

void Finish(ProcessState& s, DWORD code) {
    {
        std::lock_guard lock(kern::WaitMutex());
        s.done = true;
        s.exitCode = s.terminated ? s.terminateCode : code;
    }
    kern::WaitCondition().notify_all();
}

// Waits on a background thread for the program's process to end; `fd` is the pipe through
// which its ExitProcess hands the whole exit code back. A process that ends without a word
// (killed, crashed) ends with what its Linux status says.
void AwaitEnd(const std::shared_ptr<ProcessState>& state, pid_t pid, int fd) {
    kern::RunInBackground([state, pid, fd] {
        DWORD code = 0;
        bool told = read(fd, &code, sizeof code) == (ssize_t)sizeof code;
        close(fd);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!told) code = WIFEXITED(status) ? (DWORD)WEXITSTATUS(status) : 1;
        Finish(*state, code);
    });
}

// Ids of programs that never become processes lie above every Linux process id.
DWORD NoProcessId() { return 0x00F00000u + g_processSerial.fetch_add(1); }

// A program in a process of its own, a fresh image: the handler's (an image of this
// program) or, without a handler, the program file's. The pipe that takes its exit code is
// close-on-exec here, so that no other program started meanwhile holds it: a program that
// ends without a word (killed) is seen to end as soon as its own process does.
// False with the error when the system refused the start: no process was made.
bool StartOwnProcess(const Handler& h, PlatProgramStart& s, const kern::InheritedState& inherited,
                     const std::shared_ptr<ProcessState>& state, DWORD& error) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    const pid_t pid = h.proc ? kern::SpawnHandlerProcess(s, inherited, reinterpret_cast<const void*>(h.proc),
                                                         pipeFds[1], error)
                             : kern::SpawnNativeProgram(s, inherited, pipeFds[1], error);
    close(pipeFds[1]);
    if (pid <= 0) {
        close(pipeFds[0]);
        return false;
    }
    state->child = pid;
    s.processId = (DWORD)pid;
    AwaitEnd(state, pid, pipeFds[0]);
    return true;
}

// Starts a found program; false with the error in `error` when it never started (the
// system refused to start its image), which leaves no process and no record behind.
bool Start(const std::string& commandLine, const std::string& program, const std::string& linuxPath, UINT show,
           DWORD startedBy, const kern::InheritedState& inherited, std::shared_ptr<ProcessState>& state,
           DWORD& processId, DWORD& error) {
    const Handler h = HandlerFor(kern::LastComponent(program));
    state = std::make_shared<ProcessState>();
    PlatProgramStart s{commandLine.c_str(), program.c_str(), linuxPath.c_str(), show, 0};
    if ((h.proc && (h.flags & PLAT_PROGRAM_OWN_PROCESS)) || (!h.proc && kern::IsNativeProgram(linuxPath))) {
        if (!StartOwnProcess(h, s, inherited, state, error)) return false;
        Record(s, startedBy);
    } else {
        s.processId = NoProcessId();
        Record(s, startedBy); // before the handler runs, which may start programs of its own
        Finish(*state, h.proc ? h.proc(&s, h.context) : 0);
    }
    processId = s.processId;
    return true;
}

// ---- this process --------------------------------------------------------------------------------

PlatLockClass g_commandClass{kLockRankTable, "the command line", 0};
plat::CheckedMutex g_commandMutex{g_commandClass};
bool g_commandKnown = false;
UINT g_show = kShowNormal;

std::string& CommandStorage() {
    static auto* s = new std::string;
    return *s;
}

std::string Quoted(const std::string& arg) {
    return arg.find_first_of(" \t") == std::string::npos || arg.empty() ? arg : "\"" + arg + "\"";
}

// The Linux command line, with the program's Windows path first.
std::string DefaultCommandLine() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    char own[MAX_PATH];
    DWORD n = GetModuleFileNameA(0, own, sizeof own);
    std::string line = Quoted(n > 0 && n < sizeof own ? std::string(own) : args.empty() ? "" : args[0]);
    for (size_t i = 1; i < args.size(); ++i) line += " " + Quoted(args[i]);
    return line;
}

} // namespace

namespace kern {

void ResetProgramHandlers() {
    std::lock_guard g(g_handlersMutex);
    Handlers().clear();
}

} // namespace kern

// ---- plat/process.h -------------------------------------------------------------------------------

extern "C" __attribute__((visibility("default"))) void PlatSetProgramHandler(const char* programName,
                                                                              PlatProgramProc proc, void* context,
                                                                              DWORD flags) try {
    if (!programName) return;
    std::lock_guard g(g_handlersMutex);
    if (proc) Handlers()[Upper(programName)] = Handler{proc, context, flags};
    else Handlers().erase(Upper(programName));
} catch (...) {
    plat::CallFailed();
}

extern "C" __attribute__((visibility("default"))) void PlatBecomeForkedProcess(void) try {
    kern::ForgetThreadIdAfterFork();
    kern::ForgetParentsBackgroundThreads();
    kern::ForgetParentsObjects();
} catch (...) {
    plat::CallFailed();
}

extern "C" __attribute__((visibility("default"))) DWORD PlatStartedProgramCount(void) try {
    return (DWORD)RecordLines().size();
} catch (...) {
    return plat::CallFailed(0);
}

extern "C" __attribute__((visibility("default"))) BOOL PlatGetStartedProgram(DWORD index, PlatStartedProgram* out) try {
    std::vector<std::string> lines = RecordLines();
    if (!out || index >= lines.size()) return FALSE;
    std::vector<std::string> fields;
    std::istringstream in(lines[index]);
    for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
    if (fields.size() < 4) return FALSE;
    fields.resize(5);
    memset(out, 0, sizeof *out);
    out->processId = (DWORD)strtoul(fields[0].c_str(), nullptr, 10);
    out->showCommand = (UINT)strtoul(fields[1].c_str(), nullptr, 10);
    out->startedBy = (DWORD)strtoul(fields[2].c_str(), nullptr, 10);
    strncpy(out->program, Unescape(fields[3]).c_str(), sizeof(out->program) - 1);
    strncpy(out->commandLine, Unescape(fields[4]).c_str(), sizeof(out->commandLine) - 1);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

extern "C" __attribute__((visibility("default"))) void PlatClearStartedPrograms(void) try {
    std::string file = StartedFile();
    if (!file.empty()) truncate(file.c_str(), 0);
} catch (...) {
    plat::CallFailed();
}

extern "C" __attribute__((visibility("default"))) void PlatSetProcessCommandLine(const char* commandLine,
                                                                                  UINT showCommand) try {
    std::lock_guard g(g_commandMutex);
    CommandStorage() = commandLine ? commandLine : "";
    g_commandKnown = true;
    g_show = showCommand;
} catch (...) {
    plat::CallFailed();
}

// ---- KERNEL32 ---------------------------------------------------------------------------------------

WINBASEAPI UINT WINAPI WinExec(LPCSTR commandLine, UINT showCommand) try {
    if (!commandLine) return 0;
    std::string program, linuxPath;
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (!FindProgram(commandLine, program, linuxPath, error)) return error;
    // The program starts with this process's environment and current directory.
    const kern::InheritedState inherited{kern::CurrentEnvironmentChanges(), kern::CurrentDirectory()};
    std::shared_ptr<ProcessState> state;
    DWORD pid;
    // As CreateProcessA's error, which WinExec answers when it is one of its own (below 32).
    if (!Start(commandLine, program, linuxPath, showCommand, PLAT_STARTED_BY_WINEXEC, inherited, state, pid, error))
        return error < 32 ? error : ERROR_BAD_FORMAT;
    return 33; // any value above 31 means started
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                                      LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment,
                                      LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                                      LPPROCESS_INFORMATION info) try {
    std::string line = commandLine ? commandLine : applicationName ? applicationName : "";
    if (!startupInfo || !info || line.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string program, linuxPath;
    DWORD error = ERROR_FILE_NOT_FOUND;
    // An application name is taken as it stands, relative to the current directory.
    bool found = applicationName ? IsFile(applicationName, program, linuxPath, error)
                                 : FindProgram(line, program, linuxPath, error);
    if (!found) {
        SetLastError(error);
        return FALSE;
    }
    // The program starts with the environment block and the directory given, or else with
    // this process's.
    kern::InheritedState inherited;
    if (!environment) inherited.environment = kern::CurrentEnvironmentChanges();
    else if (!kern::EnvironmentOfBlock(static_cast<const char*>(environment), inherited.environment)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    inherited.directory = kern::CurrentDirectory();
    if (currentDirectory && !kern::DirectoryToMakeCurrent(currentDirectory, inherited.directory, error)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    UINT show = (startupInfo->dwFlags & STARTF_USESHOWWINDOW) ? startupInfo->wShowWindow : kShowDefault;
    std::shared_ptr<ProcessState> state;
    DWORD pid;
    if (!Start(line, program, linuxPath, show, PLAT_STARTED_BY_CREATEPROCESS, inherited, state, pid, error)) {
        SetLastError(error);
        return FALSE;
    }
    auto process = std::make_shared<ProcessObject>();
    process->state = state;
    auto thread = std::make_shared<ProcessObject>();
    thread->state = state;
    info->hProcess = kern::AddObject(plat::HandleKind::Process, process);
    info->hThread = kern::AddObject(plat::HandleKind::Process, thread);
    info->dwProcessId = pid;
    info->dwThreadId = pid;
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD code) {
    if (!code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == kern::kCurrentProcessHandle) {
        *code = STILL_ACTIVE;
        return TRUE;
    }
    auto p = kern::FindObjectAs<ProcessObject>(process, plat::HandleKind::Process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(kern::WaitMutex());
    *code = p->state->done ? p->state->exitCode : STILL_ACTIVE;
    return TRUE;
}

WINBASEAPI BOOL WINAPI TerminateProcess(HANDLE process, UINT code) {
    if (process == kern::kCurrentProcessHandle) ExitProcess(code);
    auto p = kern::FindObjectAs<ProcessObject>(process, plat::HandleKind::Process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(kern::WaitMutex());
    ProcessState& s = *p->state;
    if (s.done || s.child <= 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.terminated = true;
    s.terminateCode = code;
    kill(s.child, SIGKILL);
    return TRUE;
}

WINBASEAPI void WINAPI ExitProcess(UINT code) {
    kern::HandOverExitCode(code);
    fflush(nullptr);
    exit((int)code); // the loader's exit handler detaches every module first
}

WINBASEAPI HANDLE WINAPI GetCurrentProcess(void) { return kern::kCurrentProcessHandle; }

WINBASEAPI LPSTR WINAPI GetCommandLineA(void) {
    std::lock_guard g(g_commandMutex);
    if (!g_commandKnown) {
        CommandStorage() = DefaultCommandLine();
        g_commandKnown = true;
    }
    return CommandStorage().data();
}

WINBASEAPI void WINAPI GetStartupInfoA(LPSTARTUPINFOA info) {
    if (!info) return;
    memset(info, 0, sizeof *info);
    info->cb = sizeof *info;
    info->dwFlags = STARTF_USESHOWWINDOW;
    std::lock_guard g(g_commandMutex);
    info->wShowWindow = (WORD)g_show;
}
