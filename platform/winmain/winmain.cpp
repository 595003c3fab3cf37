// main() of every program: the steps of plat/program.h.
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

#include "plat/module.h"
#include "plat/process.h"
#include "plat/program.h"
#include "win32/kernel.h"

namespace {

// The command line after the program's name: past a quoted first word, or the first blank.
LPSTR AfterProgramName(LPSTR line) {
    char* p = line;
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
        }
        if (*p) ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

} // namespace

int main() {
    if (const char* prelude = getenv(PLAT_ENV_PRELUDE); prelude && *prelude) {
        if (!dlopen(prelude, RTLD_NOW | RTLD_GLOBAL)) {
            fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
    }
    PlatTakeProgramStart();
    PlatStartProcess();
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    int result = WinMain(GetModuleHandleA(nullptr), 0, AfterProgramName(GetCommandLineA()), startup.wShowWindow);
    ExitProcess((UINT)result);
}
