// The program's entry: the checks that decide whether the suite may run, the window, the
// feature libraries and the message loop.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hookfilter.h"
#include "plat/program.h"
#include "resident.h"
#include "suite_helpers.h"
#include "win32/registry.h"

namespace resident {

namespace {

// An option of the program: SOFTWARE\Corvane\Lumetra\Options\<name>, "Current Setting" else
// "Default Setting" in 4 bytes. A number (REG_DWORD, REG_BINARY) is itself; a text is 1
// unless it starts with "0"; a text of more than 3 characters does not fit and is missing.
DWORD ReadOption(const char* name, DWORD fallback) {
    char path[128];
    snprintf(path, sizeof path, "SOFTWARE\\Corvane\\Lumetra\\Options\\%s", name);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
    DWORD result = fallback;
    for (const char* value : {"Current Setting", "Default Setting"}) {
        BYTE data[4] = {0};
        DWORD size = sizeof data, type = 0;
        if (RegQueryValueExA(key, value, nullptr, &type, data, &size) != ERROR_SUCCESS) continue;
        if (type == REG_DWORD || type == REG_BINARY) memcpy(&result, data, sizeof result);
        else result = data[0] != '0';
        break;
    }
    RegCloseKey(key);
    return result;
}

bool Minimised(int show) {
    return show == SW_HIDE || show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE;
}

HWND CreateResidentWindow(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIcon));
    wc.lpszClassName = RESIDENT_CLASS;
    if (!RegisterClassA(&wc)) return 0;
    return CreateWindowExA(0, RESIDENT_CLASS, kWindowTitle, 0, 0, 0, 0, 0, 0, 0, instance, nullptr);
}

void CopyMessageNumbers() {
    State& s = S();
    s.msgInitIntlText = (WORD)RegisterWindowMessageA("QX_INIT_INTL_TEXT");
    s.msgChangeZoom = (WORD)RegisterWindowMessageA("QX_CHANGE_ZOOM");
    s.msgViewReset = GetLumetraLong(LONG_MSG_VIEW_RESET);
    s.msgActivate = GetLumetraLong(LONG_MSG_ACTIVATE);
    s.msgZoomReset = GetLumetraLong(LONG_MSG_ZOOM_RESET);
    s.msgZoomReinit = GetLumetraLong(LONG_MSG_ZOOM_REINIT);
}

void DeleteStatusInstanceFile() {
    char path[MAX_PATH];
    int n = GetLumetraDirectory(path, sizeof path - 24);
    if (n <= 0) return;
    strcpy(path + n, "\\Status Instance File");
    DeleteFileA(path);
}

// No feature library: hookfilter's error text, and the window goes again.
void ReportNoFeatures(HWND window) {
    char text[301] = "";
    GetFilterErrorMessage(text, 300);
    char caption[36] = "";
    LoadStringA(S().instance, kStringTitle, caption, sizeof caption);
    MessageBoxA(0, text, caption, MB_OK);
    SetLumetraLong(LONG_RESIDENT_WINDOW, 0);
    DestroyWindow(window);
}

} // namespace

} // namespace resident

using namespace resident;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    State& s = S();
    s.instance = instance;
    const DWORD optionDefault = Minimised(show) ? 0 : 1;
    if (GetLumetraWord(WORD_DRIVER_OK) == 0 && ReadOption("Safe Mode Support", optionDefault) == 0) return 0;
    if (!IsHardwareOk() && ReadOption("Report Missing Board", optionDefault) == 0) return 0;
    if (HWND running = FindWindowA(RESIDENT_CLASS, nullptr)) {
        PostMessageA(running, WM_COMMAND, ID_OPEN_SHEET, 0);
        return 0;
    }
    HWND window = CreateResidentWindow(instance);
    if (!window) return 0;
    s.window = window;
    SetLumetraLong(LONG_RESIDENT_WINDOW, window);
    if (show == SW_SHOWNORMAL) PostMessageA(window, WM_COMMAND, ID_OPEN_SHEET, 0);
    CopyMessageNumbers();
    DeleteStatusInstanceFile();
    if (InstallFeatures(ReadOption("Safe Mode Support", 0)) == 0) {
        ReportNoFeatures(window);
        return 0;
    }
    MSG msg{};
    while (GetMessageA(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DeinstallFeatures();
    SetLumetraLong(LONG_RESIDENT_WINDOW, 0);
    return (int)msg.wParam;
}
