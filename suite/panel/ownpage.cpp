// The applet's own page: the suite's identity texts and pictures, help, and the picture that
// links to the maker's web site.
#include <cstdio>
#include <cstring>

#include "language_loader.h"
#include "lookbind.h"
#include "panel.h"
#include "suite_helpers.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace {

// The template for the script and the screen's resolution.
LPCSTR OwnTemplate() {
    // A missing FarEastWindowsDetected hook counts as not Far East. The screen's horizontal
    // logical resolution picks the size: 96 selects a SMALL template, and any other value, such as
    // 120, selects a LARGE one.
    const bool farEast = g_look.FarEastWindowsDetected && g_look.FarEastWindowsDetected();
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    const bool dpi96 = GetDeviceCaps(dc, LOGPIXELSX) == 96;
    ReleaseDC(desktop, dc);
    if (farEast) return MAKEINTRESOURCEA(dpi96 ? PANEL_DIALOG_FAREAST_SMALL : PANEL_DIALOG_FAREAST_LARGE);
    return MAKEINTRESOURCEA(dpi96 ? PANEL_DIALOG_SMALL : PANEL_DIALOG_LARGE);
}

// Both points are in screen coordinates. The answer is false when the link picture is absent or
// its rectangle cannot be read.
bool OverLink(HWND page, POINT screen) {
    RECT r;
    HWND link = GetDlgItem(page, PANEL_PICTURE_LINK);
    return link && GetWindowRect(link, &r) && PtInRect(&r, screen);
}

// The browser of the machine opens the maker's site: the program of the default value of
// HKEY_CLASSES_ROOT\HTTP\shell\open\command (the quoted path, or the text before its
// options), a blank and the address.
void OpenWebSite() {
    char command[256];
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    // One byte is held back so that the terminator written at command[size] stays inside the
    // buffer, even when the stored value fills it without one.
    DWORD size = sizeof command - 1, type = 0;
    LSTATUS e = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(key);
    if (e != ERROR_SUCCESS || type != REG_SZ) return;
    command[size] = 0;
    const char* start = command;
    char* end;
    // A quoted path is cut at its closing quote, and an unquoted command at its first '-'. For
    // example, browser.exe -nohome becomes "browser.exe ", then a blank and the address. With
    // neither mark, the whole value is used.
    if (*start == '"') {
        ++start;
        end = strchr(const_cast<char*>(start), '"');
    } else {
        end = strchr(command, '-');
    }
    if (end) *end = 0;
    // If the string is missing, the address stays empty and the program starts without one.
    char address[128] = "";
    LoadStringA(panel::Module(), PANEL_STRING_WEB_SITE, address, sizeof address);
    char line[400];
    snprintf(line, sizeof line, "%s %s", start, address);
    WinExec(line, SW_SHOWNORMAL);
}

void OpenHelp(HWND page) {
    char folder[120];
    // The backslash is added only when the folder does not already end in one, or when n is not
    // positive. For example, C:\Suite plus the name gives C:\Suite\name.
    int n = suite::ProductDirectory(folder, sizeof folder);
    char name[40] = "";
    HMODULE language = suite::LoadLanguageLibrary(KEY_QUERY_VALUE);
    suite::LoadSuiteString(language, panel::Module(), PANEL_STRING_HELP_FILE, name, sizeof name);
    suite::FreeLibraryIfLoaded(language);
    char path[180];
    snprintf(path, sizeof path, "%s%s%s", folder, n > 0 && folder[n - 1] == '\\' ? "" : "\\", name);
    WinHelpA(page, path, HELP_FINDER, 0);
}

INT_PTR OnPaint(HWND page) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(page, &ps);
    RECT client;
    GetClientRect(page, &client);
    // Without the DrawSurfaceArea hook, the paint only validates the region.
    if (g_look.DrawSurfaceArea) g_look.DrawSurfaceArea(dc, &client);
    EndPaint(page, &ps);
    return 1;
}

INT_PTR OnSetCursor(HWND page) {
    POINT at;
    GetCursorPos(&at);
    // Returning 1 keeps the dialog's default cursor handling from replacing the hand.
    SetCursor(OverLink(page, at) ? LoadCursorA(panel::Module(), MAKEINTRESOURCEA(PANEL_CURSOR_HAND))
                                 : LoadCursorA(0, IDC_ARROW));
    return 1;
}

INT_PTR OnLeftButtonDown(HWND page, LPARAM lParam) {
    // lParam carries client coordinates as signed 16-bit halves, so the casts keep positions left
    // or above the page negative. They are then moved to screen coordinates for OverLink.
    POINT at{(int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam)};
    ClientToScreen(page, &at);
    if (OverLink(page, at)) OpenWebSite();
    return 1;
}

INT_PTR OnNotify(HWND page, const NMHDR* n) {
    // PSN_HELP comes from the sheet's Help button, which PSP_HASHELP shows.
    if (n->code == (UINT)PSN_HELP) {
        OpenHelp(page);
        return 1;
    }
    return n->code == (UINT)PSN_SETACTIVE ? 1 : 0;
}

INT_PTR CALLBACK OwnPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return 1;
    case WM_PAINT: return OnPaint(page);
    case WM_SETCURSOR: return OnSetCursor(page);
    case WM_LBUTTONDOWN: return OnLeftButtonDown(page, lParam);
    // F1 and a right click open the same help as the Help button.
    case WM_HELP:
    case WM_CONTEXTMENU:
        OpenHelp(page);
        return 1;
    case WM_NOTIFY: return OnNotify(page, reinterpret_cast<const NMHDR*>(lParam));
    }
    return 0;
}

} // namespace

HPROPSHEETPAGE panel::CreateOwnPage() {
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    // With PSP_USEREFPARENT, the sheet raises g_instanceCount while the page exists and lowers it
    // when the page is destroyed.
    page.dwFlags = PSP_HASHELP | PSP_USEREFPARENT;
    page.hInstance = Module();
    page.pszTemplate = OwnTemplate();
    page.pfnDlgProc = OwnPageProc;
    page.pcRefParent = &g_instanceCount;
    return CreatePropertySheetPageA(&page);
}
