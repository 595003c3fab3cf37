// Programs of the system that are real programs of this machine (ELF executables laid out
// under the root, such as the installer) start as processes of their own: the platform
// forks, and the child executes the file with the machine's root, the Windows command line
// and the show command in its environment (read back by the program start, plat/program.h).
#include <cstdio>
#include <cstring>
#include <fstream>

#include <elf.h>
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

// Runs in the forked child: only returns when the file cannot be executed.
DWORD RunNativeProgram(const PlatProgramStart* start, void*) {
    const char* root = PlatGetMachineRoot();
    char show[16];
    snprintf(show, sizeof show, "%u", start->showCommand);
    if (root) setenv(PLAT_ENV_ROOT, root, 1);
    setenv(PLAT_ENV_COMMAND_LINE, start->commandLine, 1);
    setenv(PLAT_ENV_SHOW_COMMAND, show, 1);
    // A program file runs by its name alone, as on Windows: one that an installer expanded or
    // copied carries no execute permission of its own.
    struct stat st;
    if (access(start->linuxPath, X_OK) != 0 && stat(start->linuxPath, &st) == 0)
        chmod(start->linuxPath, st.st_mode | S_IXUSR);
    char* argv[] = {const_cast<char*>(start->linuxPath), nullptr};
    execv(start->linuxPath, argv);
    perror(start->linuxPath);
    return 0xC0000142u; // the program could not be initialised
}

} // namespace kern
