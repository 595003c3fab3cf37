// autoplay.exe of the demonstration CD: starts the product's SETUP.EXE beside it, as a CD's
// autoplay program would, and ends with its result.
#include <cstdio>
#include <cstring>

#include "plat/program.h"
#include "win32/kernel.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(instance, path, sizeof path);
    char* slash = n && n < sizeof path ? strrchr(path, '\\') : nullptr;
    if (!slash) return 1;
    slash[1] = 0;
    char command[MAX_PATH + 16];
    snprintf(command, sizeof command, "\"%sSETUP.EXE\"", path);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
}
