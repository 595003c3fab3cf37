// The restart of Windows from a page (restart.h).
#include "restart.h"

#include <cstdio>
#include <cstring>

#include "suite_helpers.h"
#include "win32/kernel_files.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace suite {

BOOL FileExists(const char* path) {
    OFSTRUCT of{};
    return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR ? 1 : 0;
}

void PumpMessagesWhileLoaded(UINT started, const char* path) {
    if (started < 32) return;
    int dispatched = 0;
    for (;;) {
        MSG msg;
        bool look = false;
        if (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            look = ++dispatched > 100;
        } else {
            // An empty queue is no reason to spin: wait a while, then look again.
            look = MsgWaitForMultipleObjects(0, nullptr, FALSE, kRestartIdleWait, QS_ALLINPUT) == WAIT_TIMEOUT;
        }
        if (!look) continue;
        if ((UINT)(UINT_PTR)GetModuleHandleA(path) != started) return;
        dispatched = 0;
    }
}

void RunAndAwaitProgram(const char* path, bool mustExist) {
    if (mustExist && !FileExists(path)) return;
    // The product directory may hold blanks: the path is quoted so that it stays one program.
    char command[MAX_PATH + 3];
    snprintf(command, sizeof command, "\"%s\"", path);
    const UINT started = WinExec(command, SW_SHOW);
    if (started >= 32) WaitForInputIdle((HANDLE)started, 5);
    PumpMessagesWhileLoaded(started, path);
}

void RestartWindowsNow(HMODULE module, UINT cursor) {
    HANDLE token = 0;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges{};
        LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    HCURSOR previous = SetCursor(LoadCursorA(module, MAKEINTRESOURCEA(cursor)));
    // No EWX_FORCE: programs with unsaved work are asked, as at every restart.
    ExitWindowsEx(EWX_REBOOT, 0);
    SetCursor(previous);
}

void RestartWithPrograms(const char* const* programs, int count, bool mustExist, HMODULE module, UINT cursor) {
    char folder[120];
    int n = ProductDirectory(folder, sizeof folder);
    if (n > 0 && folder[n - 1] != '\\' && n + 1 < (int)sizeof folder) strcat(folder, "\\");
    for (int i = 0; i < count; ++i) {
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s%s", folder, programs[i]);
        RunAndAwaitProgram(path, mustExist);
    }
    RestartWindowsNow(module, cursor);
}

} // namespace suite
