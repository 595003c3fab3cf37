// Processes of their own, each a fresh image of a file (spawned, never forked: nothing of
// this process's memory, locks or threads goes with it, so a start waits for no other thread
// of this process, whatever those hold or wait for):
// - programs of the system that are real programs of this machine (ELF executables laid out
//   under the root, such as the installer);
// - handlers that stand in for a program in a process of its own (plat/process.h): an image
//   of this process's own program file, told in its environment which handler to run, by
//   the module that holds it and its offset there.
// Each is told in its environment the machine's root, the Windows command line and show
// command, the Windows environment and current directory it starts with, and the pipe that
// takes its exit code; its start takes them over (PlatTakeProgramStart, plat/program.h).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/process.h"
#include "plat/program.h"

namespace kern {

namespace {

#if defined(__x86_64__)
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

// Whether the variable `var` ("NAME=value") is the one `setting` sets.
bool SameVariable(const char* var, const std::string& setting) {
    return strncmp(var, setting.c_str(), setting.find('=') + 1) == 0;
}

// ---- the Windows state a started program begins with ------------------------------------------
// A Windows name or value holds any byte but NUL; in the Linux environment it is printable
// ASCII in which '%' (escape), ',' and '=' (the separators below) never stand for themselves,
// so no value can end another or forge a variable of its own.

std::string EncodeStartText(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c > ' ' && c < 0x7F && c != '%' && c != ',' && c != '=') {
            out += (char)c;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int HexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// False for a text that no encoding gives (a broken escape, a NUL).
bool DecodeStartText(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0 || (high | low) == 0) return false;
        out += (char)(high * 16 + low);
        i += 2;
    }
    return true;
}

// "NAME=value" for a variable set, "NAME" for one removed, joined by ','.
std::string EncodeEnvironment(const EnvironmentChanges& changes) {
    std::string out;
    for (const auto& [name, value] : changes) {
        if (!out.empty()) out += ',';
        out += EncodeStartText(name);
        if (value) out += '=' + EncodeStartText(*value);
    }
    return out;
}

bool DecodeEnvironment(const std::string& text, EnvironmentChanges& changes) {
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const size_t equals = item.find('=');
        std::string name, value;
        if (!DecodeStartText(item.substr(0, equals), name) || name.empty()) return false;
        if (equals == std::string::npos) {
            changes[name] = std::nullopt;
        } else {
            if (!DecodeStartText(item.substr(equals + 1), value)) return false;
            changes[name] = value;
        }
    }
    return true;
}

// LD_LIBRARY_PATH for a started image: the folder this library was loaded from, ahead of
// what the variable held. The files laid out on the machine's drives name no host folder
// (their library paths are relative to themselves), so a program started from a drive finds
// the platform's libraries only where its starter tells it.
std::string LibraryPathSetting() {
    const char* had = getenv("LD_LIBRARY_PATH");
    std::string value = had ? had : "";
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&LibraryPathSetting), &info) || !info.dli_fname) return "LD_LIBRARY_PATH=" + value;
    const std::string file = info.dli_fname;
    const std::string folder = file.substr(0, file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/'));
    // A starter that was started so has it first already: generations do not add it again.
    const bool first = value.compare(0, folder.size(), folder) == 0 && (value.size() == folder.size() || value[folder.size()] == ':');
    if (!folder.empty() && !first) value = value.empty() ? folder : folder + ":" + value;
    return "LD_LIBRARY_PATH=" + value;
}

// This process's environment with the program start's variables set, and `more`.
std::vector<std::string> ProgramEnvironment(const PlatProgramStart& start, const InheritedState& inherited,
                                            int exitFd, std::vector<std::string> more = {}) {
    std::vector<std::string> set = std::move(more);
    set.push_back(LibraryPathSetting());
    set.push_back(std::string(PLAT_ENV_COMMAND_LINE "=") + start.commandLine);
    set.push_back(std::string(PLAT_ENV_SHOW_COMMAND "=") + std::to_string(start.showCommand));
    set.push_back(std::string(PLAT_ENV_ENVIRONMENT "=") + EncodeEnvironment(inherited.environment));
    set.push_back(std::string(PLAT_ENV_DIRECTORY "=") + EncodeStartText(inherited.directory));
    set.push_back(std::string(PLAT_ENV_EXIT_PIPE "=") + std::to_string(exitFd));
    if (const char* root = PlatGetMachineRoot()) set.push_back(std::string(PLAT_ENV_ROOT "=") + root);
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
        if (std::none_of(set.begin(), set.end(), [e](const std::string& v) { return SameVariable(*e, v); }))
            vars.push_back(*e);
    vars.insert(vars.end(), set.begin(), set.end());
    return vars;
}

// The Windows error for a start the system refused with `err`: an image it never ran.
DWORD StartError(int err, const std::string& file) {
    switch (err) {
    case E2BIG: // the environment and command line do not fit what a start may carry
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    default: return ErrorFromErrno(err, file);
    }
}

// Whether the system takes `argv` and `envp` (each ended by a null) for a new image: each
// string within its limit for one (32 pages, its NUL counted), all of them and their
// pointers within its limit for the whole. The system refuses a start past them (E2BIG);
// this says so first because the emulator that runs the i386 build's programs starts an
// image from a copy of itself and cannot tell the starter that the system refused it.
bool FitsAStart(const std::vector<char*>& argv, const std::vector<char*>& envp) {
    const size_t pageSize = (size_t)sysconf(_SC_PAGESIZE);
    const long wholeLimit = sysconf(_SC_ARG_MAX);
    size_t whole = 0;
    for (const std::vector<char*>* strings : {&argv, &envp}) {
        for (const char* text : *strings) {
            if (!text) continue;
            const size_t size = strlen(text) + 1;
            if (size > 32 * pageSize) return false;
            whole += size + sizeof(char*);
        }
    }
    return wholeLimit <= 0 || whole <= (size_t)wholeLimit;
}

// Starts `file` as a fresh image with the environment `vars`, through the emulator that runs
// this build's programs when the environment names one; `keepFd` (or -1) stays open in it.
// The process id, or 0 with the Windows error in `error` when the system refused the start.
pid_t SpawnImage(const std::string& file, std::vector<std::string>& vars, int keepFd, DWORD& error) {
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    const char* emulator = getenv(PLAT_ENV_EMULATOR);
    if (emulator && *emulator) argv.push_back(const_cast<char*>(emulator));
    argv.push_back(const_cast<char*>(file.c_str()));
    argv.push_back(nullptr);
    if (!FitsAStart(argv, envp)) {
        error = StartError(E2BIG, file);
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The same descriptor: it stays open across the image's start, the others made close-on-exec do not.
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
    pid_t pid = 0;
    const int refused = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (refused == 0) return pid;
    error = StartError(refused, argv[0]);
    return 0;
}

// ---- handlers in a process of their own ------------------------------------------------------

// The module that holds `code` (the program's own is named "") and the offset of `code`
// from the module's load address: the same in every image of the module.
bool LocateCode(const void* code, std::string& module, uintptr_t& offset) {
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(code, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return false;
    module = map->l_name ? map->l_name : "";
    offset = (uintptr_t)code - (uintptr_t)map->l_addr;
    return true;
}

// The code at `offset` in the module `module` of this process; nullptr when it has none of
// that name.
const void* CodeAt(const std::string& module, uintptr_t offset) {
    for (const link_map* map = _r_debug.r_map; map; map = map->l_next)
        if (module == (map->l_name ? map->l_name : "")) return reinterpret_cast<const void*>(map->l_addr + offset);
    return nullptr;
}

// What the starting process tells a handler's process, one field a line: the handler's
// offset (hexadecimal) and module, the program and its Linux path.
struct HandlerOrder {
    uintptr_t offset = 0;
    std::string module, program, linuxPath;
};

std::string WriteOrder(const HandlerOrder& o) {
    std::ostringstream text;
    text << std::hex << o.offset << '\n' << o.module << '\n' << o.program << '\n' << o.linuxPath;
    return text.str();
}

bool ReadOrder(const std::string& text, HandlerOrder& o) {
    std::istringstream in(text);
    std::string offset;
    if (!std::getline(in, offset) || !std::getline(in, o.module) || !std::getline(in, o.program) ||
        !std::getline(in, o.linuxPath))
        return false;
    o.offset = (uintptr_t)strtoull(offset.c_str(), nullptr, 16);
    return true;
}

// A variable of the program start, taken out of the environment (programs this one starts
// get their own); nullopt when it was not there.
std::optional<std::string> TakeStartVariable(const char* name) {
    const char* value = getenv(name);
    if (!value) return std::nullopt;
    std::string taken = value;
    unsetenv(name);
    return taken;
}

// The pipe that takes this process's exit code, when a program start gave it one.
std::atomic<int> g_exitFd{-1};

} // namespace

void HandOverExitCode(DWORD code) {
    const int fd = g_exitFd.exchange(-1);
    if (fd < 0) return;
    // A program outlives the one that started it: with nobody left to read the code, the
    // write fails and must not end this process by SIGPIPE before its own end (its modules'
    // detaching) runs.
    signal(SIGPIPE, SIG_IGN);
    ssize_t ignored = write(fd, &code, sizeof code);
    (void)ignored;
    close(fd);
}

// An executable of this machine's word size: a fixed-address one, or a position-independent
// one (which, unlike a shared library, names a program interpreter).
bool IsNativeProgram(const std::string& linuxPath) {
    std::ifstream in(linuxPath, std::ios::binary);
    Ehdr eh{};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return false;
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != kClass) return false;
    if (eh.e_type == ET_EXEC) return true;
    if (eh.e_type != ET_DYN || eh.e_phentsize != sizeof(Phdr)) return false;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Phdr ph{};
        in.seekg((std::streamoff)(eh.e_phoff + i * sizeof ph));
        if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph)) return false;
        if (ph.p_type == PT_INTERP) return true;
    }
    return false;
}

pid_t SpawnNativeProgram(const PlatProgramStart& start, const InheritedState& inherited, int exitFd,
                         DWORD& error) {
    // A program file runs by its name alone, as on Windows: one that an installer expanded or
    // copied carries no execute permission of its own.
    struct stat st;
    if (access(start.linuxPath, X_OK) != 0 && stat(start.linuxPath, &st) == 0)
        chmod(start.linuxPath, st.st_mode | S_IXUSR);
    std::vector<std::string> vars = ProgramEnvironment(start, inherited, exitFd);
    return SpawnImage(start.linuxPath, vars, exitFd, error);
}

pid_t SpawnHandlerProcess(const PlatProgramStart& start, const InheritedState& inherited, const void* handler,
                          int exitFd, DWORD& error) {
    HandlerOrder order{0, "", start.program, start.linuxPath};
    if (!LocateCode(handler, order.module, order.offset)) {
        error = ERROR_NOT_ENOUGH_MEMORY; // no module of this program holds it
        return 0;
    }
    std::vector<std::string> vars =
        ProgramEnvironment(start, inherited, exitFd, {std::string(PLAT_ENV_HANDLER "=") + WriteOrder(order)});
    return SpawnImage(ProgramFile(), vars, exitFd, error);
}

} // namespace kern

PLATAPI void PlatTakeProgramStart(void) try {
    if (const auto fd = kern::TakeStartVariable(PLAT_ENV_EXIT_PIPE)) {
        const int exitFd = atoi(fd->c_str());
        if (exitFd >= 0) {
            fcntl(exitFd, F_SETFD, FD_CLOEXEC); // the programs this one starts do not hold it
            kern::g_exitFd = exitFd;
        }
    }
    if (const auto line = kern::TakeStartVariable(PLAT_ENV_COMMAND_LINE)) {
        const auto show = kern::TakeStartVariable(PLAT_ENV_SHOW_COMMAND);
        const UINT showCommand = show ? (UINT)strtoul(show->c_str(), nullptr, 10) : 1 /* SW_SHOWNORMAL */;
        PlatSetProcessCommandLine(line->c_str(), showCommand);
    }
    const auto environment = kern::TakeStartVariable(PLAT_ENV_ENVIRONMENT);
    kern::EnvironmentChanges changes;
    if (environment && kern::DecodeEnvironment(*environment, changes)) kern::AdoptEnvironment(std::move(changes));
    const auto directory = kern::TakeStartVariable(PLAT_ENV_DIRECTORY);
    std::string current;
    if (directory && kern::DecodeStartText(*directory, current)) SetCurrentDirectoryA(current.c_str());
} catch (...) {
    plat::CallFailed();
}

extern "C" __attribute__((visibility("default"))) void PlatRunProgramHandler(void) try {
    const auto text = kern::TakeStartVariable(PLAT_ENV_HANDLER);
    if (!text) return;
    PlatTakeProgramStart();
    kern::HandlerOrder order;
    if (!kern::ReadOrder(*text, order)) {
        fprintf(stderr, "%s: not a handler's order\n", PLAT_ENV_HANDLER);
        ExitProcess(kern::kProgramNotInitialised);
    }
    const auto proc = reinterpret_cast<PlatProgramProc>(const_cast<void*>(kern::CodeAt(order.module, order.offset)));
    if (!proc) ExitProcess(kern::kProgramNotInitialised);
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    const std::string commandLine = GetCommandLineA();
    const PlatProgramStart start{commandLine.c_str(), order.program.c_str(), order.linuxPath.c_str(),
                                 startup.wShowWindow, GetCurrentProcessId()};
    ExitProcess(proc(&start, nullptr)); // its whole result goes to the starter
} catch (...) {
    plat::CallFailed();
    ExitProcess(kern::kProgramNotInitialised);
}
