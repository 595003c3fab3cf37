// A feature library that stands in for the suite's feature pages, built under several names
// (STUB_FILE) and titles (STUB_TITLE, its string 16 and the name of its key under
// SOFTWARE\Corvane\Lumetra). Its ordinal 20 is exported under STUB_ACTION_NAME. Initialize
// answers the DWORD "Stub Initialize" of its key (1 when missing). Every call of an export
// appends a line "<title> <export> <process id>" to C:\STUBCALLS.LOG, so a test sees the
// calls of every process of the machine.
#include <cstdio>
#include <cstring>

#include "plat/module.h"
#include "plat/resources.h"
#include "win32/kernel_files.h"
#include "win32/registry.h"

namespace {

void LogCall(const char* what) {
    HANDLE file = CreateFileA("C:\\STUBCALLS.LOG", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) return;
    char line[128];
    int n = snprintf(line, sizeof line, "%s %s %lu\n", STUB_TITLE, what, (unsigned long)GetCurrentProcessId());
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line, (DWORD)n, &written, nullptr);
    CloseHandle(file);
}

DWORD Setting(const char* name, DWORD fallback) {
    DWORD value = fallback, size = sizeof value;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Lumetra\\" STUB_TITLE, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return fallback;
    RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    return value;
}

DWORD WINAPI Initialize(DWORD) {
    LogCall("Initialize");
    return Setting("Stub Initialize", 1);
}
void WINAPI ViewReset() { LogCall("ViewReset"); }
DWORD WINAPI Action() {
    LogCall(STUB_ACTION_NAME);
    return 1;
}

const ResString kStrings[] = {{16, STUB_TITLE}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};

} // namespace

DECLARE_MODULE_WITH_RESOURCES(STUB_FILE, nullptr, &kResources, MODULE_EXPORT_FN(11, Initialize),
                              MODULE_EXPORT_FN(15, ViewReset),
                              ModuleExport{20, STUB_ACTION_NAME, reinterpret_cast<void*>(&Action)})
