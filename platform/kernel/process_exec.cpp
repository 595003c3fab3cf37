// Programs of the system that are real programs of this machine (ELF executables laid out
// under the root, such as the installer) start as processes of their own, each a fresh image
// of its file (spawned, not forked: nothing of this process's memory goes with it, so no lock
// another thread holds here can hold the program up), with the machine's root, the Windows
// command line and the show command in its environment (read back by the program start,
// plat/program.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <elf.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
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

} // namespace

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

// Whether the variable `var` ("NAME=value") is the one `setting` sets.
bool SameVariable(const char* var, const std::string& setting) {
    return strncmp(var, setting.c_str(), setting.find('=') + 1) == 0;
}

// This process's environment with the program start's variables set.
std::vector<std::string> ProgramEnvironment(const PlatProgramStart& start) {
    std::vector<std::string> set = {std::string(PLAT_ENV_COMMAND_LINE "=") + start.commandLine,
                                    std::string(PLAT_ENV_SHOW_COMMAND "=") + std::to_string(start.showCommand)};
    if (const char* root = PlatGetMachineRoot()) set.push_back(std::string(PLAT_ENV_ROOT "=") + root);
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
        if (std::none_of(set.begin(), set.end(), [e](const std::string& v) { return SameVariable(*e, v); }))
            vars.push_back(*e);
    vars.insert(vars.end(), set.begin(), set.end());
    return vars;
}

pid_t SpawnNativeProgram(const PlatProgramStart& start) {
    // A program file runs by its name alone, as on Windows: one that an installer expanded or
    // copied carries no execute permission of its own.
    struct stat st;
    if (access(start.linuxPath, X_OK) != 0 && stat(start.linuxPath, &st) == 0)
        chmod(start.linuxPath, st.st_mode | S_IXUSR);
    std::vector<std::string> vars = ProgramEnvironment(start);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(start.linuxPath), nullptr};
    fflush(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, start.linuxPath, nullptr, nullptr, argv, envp.data());
    if (error == 0) return pid;
    fprintf(stderr, "%s: %s\n", start.linuxPath, strerror(error));
    return 0;
}

} // namespace kern
