/*
 * Backs the USER test fixture with a logging window procedure for both test classes, a dialog
 * trampoline, and helpers to create windows, pump the queue and read the log. LoggingProc and the
 * fixture share g_log and g_handler. SetUp and TearDown reset USER and clear both, so each test
 * starts with an empty log and no handler.
 */
#include "user_fixture.h"

#include <algorithm>

std::vector<LoggedMessage> g_log;
WindowHandler g_handler;

// Every message is logged before the handler sees it, so messages the handler answers still appear
// in g_log. DefWindowProcA runs only when there is no handler or it returns false.
LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_log.push_back(LoggedMessage{hwnd, msg, wParam, lParam});
    LRESULT r = 0;
    if (g_handler && g_handler(hwnd, msg, wParam, lParam, &r)) return r;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK DialogTrampoline(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The handler pointer arrives as the WM_INITDIALOG parameter and is kept in DWL_USER. While
    // that slot is still empty, messages get FALSE.
    if (msg == WM_INITDIALOG) SetWindowLongA(hwnd, DWL_USER, lParam);
    auto* h = reinterpret_cast<DialogHandler*>(GetWindowLongA(hwnd, DWL_USER));
    return h ? (*h)(hwnd, msg, wParam, lParam) : FALSE;
}

void UserTest::SetUp() {
    MachineTest::SetUp();
    PlatUserReset();
    g_log.clear();
    g_handler = nullptr;
    instance_ = GetModuleHandleA(nullptr);
    // The two classes differ only in CS_DBLCLKS; both route to LoggingProc.
    for (const char* name : {kLogClass, kLogClassDbl}) {
        WNDCLASSA wc{};
        wc.style = name == kLogClassDbl ? CS_DBLCLKS : 0;
        wc.lpfnWndProc = LoggingProc;
        wc.cbWndExtra = 8;
        wc.hInstance = instance_;
        wc.hCursor = LoadCursorA(0, IDC_ARROW);
        wc.lpszClassName = name;
        RegisterClassA(&wc); // already there from an earlier test: fine
    }
}

void UserTest::TearDown() {
    g_handler = nullptr;
    PlatUserReset();
    g_log.clear();
    MachineTest::TearDown();
}

HWND UserTest::Create(DWORD style, int x, int y, int w, int h, HWND parent, DWORD exStyle, int id, const char* title,
                      const char* cls) {
    // A child window's id travels in the menu argument, hence the cast through UINT to HMENU.
    HWND hwnd = CreateWindowExA(exStyle, cls, title, style, x, y, w, h, parent, (HMENU)(UINT)id, instance_, nullptr);
    EXPECT_NE(0u, hwnd);
    return hwnd;
}

void UserTest::Pump() {
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

std::vector<UINT> UserTest::MessagesOf(HWND hwnd, const std::vector<UINT>& only) const {
    std::vector<UINT> out;
    for (auto& m : g_log) {
        if (m.hwnd != hwnd) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), m.msg) == only.end()) continue;
        out.push_back(m.msg);
    }
    return out;
}

std::vector<LoggedMessage> UserTest::Logged(HWND hwnd, UINT msg) const {
    std::vector<LoggedMessage> out;
    for (auto& m : g_log)
        if (m.hwnd == hwnd && m.msg == msg) out.push_back(m);
    return out;
}

std::string UserTest::Text(HWND hwnd) {
    char buf[512];
    int n = GetWindowTextA(hwnd, buf, sizeof buf);
    // The string is built from the returned count, so it does not depend on a terminator. Text
    // longer than 511 characters comes back cut short.
    return std::string(buf, (size_t)n);
}
