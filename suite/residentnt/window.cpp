// The resident window: the suite's registered messages first, then one handler per message;
// the tray icon, its popup menu, the sheet, the view query and the about box.
#include <cstdio>
#include <cstring>

#include "drv/suite_escapes.h"
#include "feature_contract.h"
#include "hookfilter.h"
#include "language_loader.h"
#include "modelist.h"
#include "resident.h"
#include "suite_helpers.h"
#include "suite_text.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/shell.h"

namespace resident {

// The one State shared by the window procedure, the about box and the helpers below; it is built
// on the first call and lives until the process ends.
State& S() {
    static State state;
    return state;
}

// Reads string id through the language library into a 256-byte buffer, then writes it to text (at
// most size bytes) with p1 put in for the first parameter; the other three parameters stay null.
void LoadText(UINT id, char* text, int size, const char* p1) {
    char raw[256] = "";
    HMODULE language = suite::LoadLanguageLibrary(KEY_QUERY_VALUE);
    suite::LoadSuiteString(language, S().instance, id, raw, sizeof raw);
    suite::FreeLibraryIfLoaded(language);
    suite::SubstituteParameters(raw, text, size, p1, nullptr, nullptr, nullptr);
}

namespace {

typedef BOOL(WINAPI* DISPLAYSHEETPROC)(HWND owner);

// The title comes from this module's own resources, not from the language library.
void Caption(char* caption, int size) { LoadStringA(S().instance, kStringTitle, caption, size); }

void Box(const char* text) {
    char caption[64] = "";
    Caption(caption, sizeof caption);
    MessageBoxA(0, text, caption, MB_OK);
}

// Calls an export without arguments of a module already loaded in this process.
void CallLoadedExport(const char* moduleName, const char* exportName) {
    // GetModuleHandleA only finds a module that is already loaded, so nothing is called when the
    // library or its export is absent.
    HMODULE module = GetModuleHandleA(moduleName);
    if (auto fn = module ? reinterpret_cast<FEATUREPROC>(GetProcAddress(module, exportName)) : nullptr) fn();
}

// An export of a feature library that hookfilter keeps in this process, and only one that a
// request without arguments may call.
void CallFeature(HMODULE module, WORD ordinal) {
    // The message carries the module handle in lParam and the ordinal in the low word of wParam;
    // the call goes ahead only when the handle is one of hookfilter's feature modules and the
    // ordinal passes IsActivationOrdinal.
    HMODULE features[FILTER_FEATURE_MODULES];
    const int count = GetFeatureHandles(features, FILTER_FEATURE_MODULES);
    bool known = false;
    for (int i = 0; i < count && !known; ++i) known = features[i] == module;
    if (!known || !suite::IsActivationOrdinal(ordinal)) return;
    if (auto fn = reinterpret_cast<FEATUREPROC>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)))) fn();
}

// Each feature module that exports the view-reset ordinal gets it called; the others are skipped.
void ResetEveryFeatureView() {
    HMODULE features[FILTER_FEATURE_MODULES];
    const int count = GetFeatureHandles(features, FILTER_FEATURE_MODULES);
    for (int i = 0; i < count; ++i)
        if (FARPROC fn = GetProcAddress(features[i], MAKEINTRESOURCEA(FEATURE_ORD_VIEWRESET)))
            reinterpret_cast<FEATUREPROC>(fn)();
}

void SendResidentExit() {
    HDC dc = GetDC(0);
    DWORD ignored = 0;
    // The escape goes out only when the display driver reports that it supports it; the returned
    // DWORD is not read.
    if (suite::EscapeSupported(dc, ESC_RESIDENT_EXIT))
        ExtEscape(dc, ESC_RESIDENT_EXIT, 0, nullptr, sizeof ignored, reinterpret_cast<LPSTR>(&ignored));
    ReleaseDC(0, dc);
}

// Add and delete both identify the icon by hWnd and uID, so the same data is built fresh for each
// call.
NOTIFYICONDATAA TrayIcon(HWND window) {
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = kTrayIcon;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = WM_RESIDENT_NOTIFY;
    icon.hIcon = LoadIconA(S().instance, MAKEINTRESOURCEA(kIcon));
    LoadStringA(S().instance, kStringTitle, icon.szTip, sizeof icon.szTip);
    return icon;
}

// ---- the sheet and the popup menu ---------------------------------------------------------------

void OpenSheet(HWND window) {
    char path[MAX_PATH];
    // The 16 bytes held back leave room for the 11 bytes of "\panel.CPL" and its terminator. A
    // return of 0 is a failure, and a return at or above the size passed is the size that would be
    // needed, so both give up. For example, n = 19 for "C:\WINDOWS\system32" gives
    // "C:\WINDOWS\system32\panel.CPL".
    UINT n = GetSystemDirectoryA(path, sizeof path - 16);
    if (n == 0 || n >= sizeof path - 16) return;
    strcpy(path + n, "\\panel.CPL");
    HMODULE applet = LoadLibraryA(path);
    if (!applet) return;
    if (auto display = reinterpret_cast<DISPLAYSHEETPROC>(GetProcAddress(applet, "DisplaySheet"))) display(window);
    // The applet is freed as soon as DisplaySheet returns.
    FreeLibrary(applet);
}

// The texts are reloaded through LoadText each time the menu opens, so they follow the language
// library in use at that moment.
void SetMenuTexts(HMENU popup) {
    const struct {
        UINT id, text;
    } items[] = {{ID_OPEN_SHEET, kTextOpenSheet}, {ID_SHUT_DOWN, kTextShutDown}, {ID_ABOUT, kTextAbout}};
    for (const auto& item : items) {
        char text[64];
        LoadText(item.text, text, sizeof text);
        ModifyMenuA(popup, item.id, MF_BYCOMMAND | MF_STRING, item.id, text);
    }
}

void ShowPopupMenu(HWND window) {
    POINT at;
    GetCursorPos(&at);
    // EnableWindow returns nonzero when the window was disabled before, and the last two lines put
    // back whichever state the window had.
    const bool wasDisabled = EnableWindow(window, TRUE) != 0;
    if (!wasDisabled) ShowWindow(window, SW_SHOWMINIMIZED);
    // The window must be in the foreground while the menu is tracked, or the menu does not close
    // when the user clicks elsewhere; the posted WM_USER after tracking serves the same end.
    SetForegroundWindow(window);
    HMENU popup = GetSubMenu(S().menu, 0);
    SetMenuTexts(popup);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    PostMessageA(window, WM_USER, 0, 0);
    if (wasDisabled) EnableWindow(window, FALSE);
    else ShowWindow(window, SW_HIDE);
}

// The first visible, captioned, not minimised top-level window other than this one gets the
// foreground; the program manager when there is none.
void HandFocusOn() {
    for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char title[64] = "";
        GetWindowTextA(w, title, sizeof title);
        if (IsWindowVisible(w) && !IsIconic(w) && (GetWindowLongA(w, GWL_STYLE) & WS_CAPTION) == WS_CAPTION &&
            strcmp(title, kWindowTitle) != 0) {
            SetForegroundWindow(w);
            return;
        }
    }
    if (HWND shell = FindWindowA("Progman", nullptr)) SetForegroundWindow(shell);
}

// ---- the view query --------------------------------------------------------------------------------

HMODULE LoadModeList() {
    char board[36], library[MAX_PATH];
    char key[80];
    // A missing board name is left empty, so the key is the suite key followed by a backslash.
    if (!suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_QUERY_VALUE, "Board Name", board, sizeof board))
        board[0] = 0;
    snprintf(key, sizeof key, "%s\\%s", suite::kCorvaneKey, board);
    // Both failures show a box and return 0, and QueryView then falls back to the screen size.
    if (!suite::ReadMachineString(key, KEY_QUERY_VALUE, "Resolution Data File", library, sizeof library)) {
        Box("Unable to Locate Registry Setting for Resolution Data File");
        return 0;
    }
    HMODULE modes = LoadLibraryA(library);
    if (!modes) {
        char text[200];
        suite::BuildLoadErrorText(text, sizeof text, library, S().instance, 0);
        Box(text);
    }
    return modes;
}

// The view size is kept as two words that SetLumetraWord writes and CentreInView reads back.
void SetView(int width, int height) {
    SetLumetraWord(WORD_VIEW_WIDTH, width);
    SetLumetraWord(WORD_VIEW_HEIGHT, height);
}

void ScreenView() {
    HDC dc = GetDC(0);
    SetView(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    ReleaseDC(0, dc);
}

// ---- the about box --------------------------------------------------------------------------------

void SetAboutTexts(HWND box) {
    char title[64] = "", version[16] = "", text[100];
    LoadStringA(S().instance, kStringTitle, title, sizeof title);
    LoadStringA(S().instance, kStringVersion, version, sizeof version);
    LoadText(kTextOk, text, sizeof text);
    SetDlgItemTextA(box, IDOK, text);
    LoadText(kTextAboutCaption, text, sizeof text, title);
    SetWindowTextA(box, text);
    LoadText(kTextVersion, text, sizeof text, version);
    SetDlgItemTextA(box, kAboutVersion, text);
    SetDlgItemTextA(box, kAboutProduct, title);
    LoadText(kTextMaker, text, sizeof text);
    SetDlgItemTextA(box, kAboutMaker, text);
}

// Centred in the visible view.
void CentreInView(HWND box) {
    RECT r;
    GetWindowRect(box, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The words are read as signed 16-bit values. When the box is larger than the view, dx or dy
    // is not positive and the box stays at the view's top-left corner. For example, a view at x =
    // 100 that is 800 wide and a box 300 wide give dx = 250 and x = 350.
    int x = (int16_t)GetLumetraWord(WORD_VIEW_X), y = (int16_t)GetLumetraWord(WORD_VIEW_Y);
    const int dx = ((int16_t)GetLumetraWord(WORD_VIEW_WIDTH) - width) / 2;
    const int dy = ((int16_t)GetLumetraWord(WORD_VIEW_HEIGHT) - height) / 2;
    if (dx > 0) x += dx;
    if (dy > 0) y += dy;
    SetWindowPos(box, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// ---- the window's handlers ------------------------------------------------------------------------

LRESULT OnCreate(HWND window, WPARAM, LPARAM) {
    // The icon is added, the menu is loaded and the view is queried, in that order, before the
    // window is shown.
    NOTIFYICONDATAA icon = TrayIcon(window);
    Shell_NotifyIconA(NIM_ADD, &icon);
    S().menu = LoadMenuA(S().instance, MAKEINTRESOURCEA(kMenu));
    SetMenuDefaultItem(GetSubMenu(S().menu, 0), ID_OPEN_SHEET, FALSE);
    QueryView();
    return 0;
}

LRESULT OnDestroy(HWND window, WPARAM, LPARAM) {
    // The driver is told first; the icon is removed with the same identity it was added with.
    SendResidentExit();
    NOTIFYICONDATAA icon = TrayIcon(window);
    Shell_NotifyIconA(NIM_DELETE, &icon);
    if (S().menu) DestroyMenu(S().menu);
    // Clearing the handle makes a second WM_DESTROY skip DestroyMenu.
    S().menu = 0;
    PostQuitMessage(0);
    return 0;
}

LRESULT OnSetFocus(HWND, WPARAM, LPARAM) {
    HandFocusOn();
    return 0;
}

// Only the end of the session lets the features go; a session that goes on keeps them.
LRESULT OnEndSession(HWND, WPARAM ending, LPARAM) {
    // wParam is nonzero only when the session is really ending.
    if (ending) {
        SendResidentExit();
        DeinstallFeatures();
    }
    return 0;
}

LRESULT OnDisplayChange(HWND, WPARAM, LPARAM) {
    QueryView();
    return 0;
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case ID_ABOUT:
        // aboutOpen keeps a second about box from opening; AboutProc clears it when the box is
        // destroyed, and DialogBoxParamA returns only after that.
        if (!S().aboutOpen) {
            S().aboutOpen = true;
            DialogBoxParamA(S().instance, kAboutBox, window, AboutProc, 0);
        }
        return DefWindowProcA(window, WM_COMMAND, wParam, lParam);
    case ID_OPEN_SHEET:
        OpenSheet(window);
        return 0;
    case ID_SHUT_DOWN:
        PostMessageA(window, WM_DESTROY, 0, 0);
        return 0;
    }
    return DefWindowProcA(window, WM_COMMAND, wParam, lParam);
}

LRESULT OnHotKey(HWND, WPARAM id, LPARAM) {
    // The module handle and the export ordinal are looked up from the hot-key id; nothing is
    // called when either lookup finds nothing.
    HMODULE module = GetKeyModule((int)id);
    auto fn = module ? reinterpret_cast<FEATUREPROC>(GetProcAddress(module, MAKEINTRESOURCEA(GetKeyExport((int)id))))
                     : nullptr;
    if (fn) fn();
    return 0;
}

LRESULT OnNotify(HWND window, WPARAM wParam, LPARAM lParam) {
    // For the tray icon's callback, lParam carries the mouse message that happened over the icon.
    if (lParam == WM_LBUTTONDBLCLK) PostMessageA(window, WM_COMMAND, ID_OPEN_SHEET, 0);
    else if (lParam == WM_RBUTTONUP) ShowPopupMenu(window);
    else return DefWindowProcA(window, WM_RESIDENT_NOTIFY, wParam, lParam);
    return 0;
}

struct Handler {
    UINT message;
    LRESULT (*handle)(HWND window, WPARAM wParam, LPARAM lParam);
};
// MainWndProc searches this table in order and calls the first entry whose message matches.
const Handler kHandlers[] = {
    {WM_CREATE, OnCreate},         {WM_DESTROY, OnDestroy},           {WM_SETFOCUS, OnSetFocus},
    {WM_ENDSESSION, OnEndSession}, {WM_DISPLAYCHANGE, OnDisplayChange}, {WM_COMMAND, OnCommand},
    {WM_HOTKEY, OnHotKey},         {WM_RESIDENT_NOTIFY, OnNotify},
};

// The suite's registered messages, answered before the fixed ones; each goes on to the
// default processing. False when the message is none of them.
bool OnSuiteMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const State& s = S();
    // A registered id is 0 when its registration failed; rejecting message 0 first keeps WM_NULL
    // from matching such an id.
    if (!message) return false;
    if (message == s.msgViewReset) ResetEveryFeatureView();
    else if (message == s.msgChangeZoom) {
        CallLoadedExport("pagemonitornt.DLL", "UpdateMsyncForZoom");
        CallLoadedExport("pagestatus.DLL", "UpdateStatusForZoom");
    } else if (message == s.msgActivate) CallFeature((HMODULE)lParam, LOWORD(wParam));
    else if (message == s.msgZoomReinit) CallLoadedExport("pagezoom95.DLL", "ReInitZoomData");
    else if (message == s.msgZoomReset) CallLoadedExport("pagezoom95.DLL", "ZoomReset");
    else return false;
    return true;
}

} // namespace

void QueryView() {
    // There are three outcomes. A library without GetCurrentMonitorResolution gives the screen
    // size. A failing query shows the library's error text and leaves the view as it was. A
    // successful query gives the monitor entry's size. In every branch the library is freed before
    // the box is shown or the view is set.
    if (HMODULE modes = LoadModeList()) {
        auto monitor =
            reinterpret_cast<GETCURRENTMONITORRESOLUTIONPROC>(GetProcAddress(modes, "GetCurrentMonitorResolution"));
        auto virt =
            reinterpret_cast<GETCURRENTVIRTUALRESOLUTIONPROC>(GetProcAddress(modes, "GetCurrentVirtualResolution"));
        ResolutionEntry entry{};
        VirtualSize size{};
        if (!monitor) {
            FreeLibrary(modes);
            ScreenView(); // a library that cannot tell the view counts as none
        } else if (monitor(&entry) == MODELIST_FAILED || (virt && virt(&size) == MODELIST_FAILED)) {
            char text[100] = "";
            if (auto error = reinterpret_cast<GETRESERRORMESSAGEPROC>(GetProcAddress(modes, "GetResErrorMessage")))
                error(text, sizeof text);
            FreeLibrary(modes);
            Box(text);
        } else {
            FreeLibrary(modes);
            SetView(entry.width, entry.height);
        }
    } else {
        ScreenView();
    }
    // Listeners are notified on every path, including after the error box.
    NotifyViewChange();
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The suite's messages are handled here and then still passed on to DefWindowProcA.
    if (OnSuiteMessage(message, wParam, lParam)) return DefWindowProcA(window, message, wParam, lParam);
    for (const Handler& h : kHandlers)
        if (h.message == message) return h.handle(window, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetAboutTexts(box);
        CentreInView(box);
        return TRUE;
    }
    // The same zero check as in OnSuiteMessage applies; this message rewrites the texts without
    // moving the box.
    if (message != 0 && message == S().msgInitIntlText) {
        SetAboutTexts(box);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(box, IDOK);
        return TRUE;
    }
    if (message == WM_DESTROY) S().aboutOpen = false;
    // FALSE leaves every other message to the dialog manager.
    return FALSE;
}

} // namespace resident
