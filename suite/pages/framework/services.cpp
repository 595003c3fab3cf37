// The page framework's services for the page: sheet or own window, help, the page's
// registry values, the dialog font, the two text routines and the own-window mode.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "feature_hotkey.h"
#include "pageframework.h"
#include "suite_helpers.h"
#include "win32/gdi.h"
#include "win32/prsht.h"

namespace {

HWND g_pageChild = 0; // the page's child dialog, where it has one
HFONT g_pageFont = 0;

// <product directory>\<help file name> into path[size], each part read into the buffer
// size of this library's build.
void HelpPath(char* path, size_t size) {
    std::vector<char> folder((size_t)g_pageDefinition.helpDirectoryBuffer, 0);
    std::vector<char> name((size_t)g_pageDefinition.helpNameBuffer, 0);
    int n = suite::ProductDirectory(folder.data(), (int)folder.size());
    HMODULE language = LoadPageLanguageLibrary();
    suite::LoadSuiteString(language, PageModule(), PAGE_STRING_HELP_FILE, name.data(), (int)name.size());
    suite::FreeLibraryIfLoaded(language);
    snprintf(path, size, "%s%s%s", folder.data(), n > 0 && folder[n - 1] == '\\' ? "" : "\\", name.data());
}

// The registry key of the page's values.
void ValueKey(HMODULE module, char* key, size_t size) {
    char title[50] = "";
    LoadStringA(module, PAGE_STRING_TITLE, title, sizeof title);
    snprintf(key, size, "%s\\%s", suite::kLumetraKey, title);
}

// The help a command asks for in this library: the command; false when it asks for none.
bool CommandHelpCall(WPARAM command, UINT* call, DWORD* topic) {
    const PageDefinition& d = g_pageDefinition;
    const UINT id = LOWORD(command);
    switch (d.commandHelp) {
    case CommandHelp::None:
        return false;
    case CommandHelp::Any:
        *call = HELP_CONTEXT;
        *topic = d.commandTopic;
        return true;
    case CommandHelp::Listed:
        const bool listed = id != 0 && (id == d.commandIds[0] || id == d.commandIds[1]);
        *call = listed ? HELP_CONTEXT : HELP_CONTENTS;
        *topic = listed ? d.commandTopic : 0;
        return true;
    }
    return false;
}

// A stored value the page's variable can take whole: the row's type, a number of the row's
// size, a text ending within the variable (then terminated in `value`, `size` its length).
// Anything else leaves the variable as it is, so a cut value is never used nor written back.
bool ReadWhole(const PageValue& row, LSTATUS status, DWORD type, std::vector<BYTE>& value, DWORD& size) {
    if (status != ERROR_SUCCESS || type != row.type) return false;
    if (row.type != REG_SZ) return size == row.size;
    char* text = reinterpret_cast<char*>(value.data());
    if (!suite::EndRegistryText(status, text, size, row.size)) return false;
    size = (DWORD)strlen(text);
    return true;
}

// The stored values that could not be read whole, with their variables as they stood then.
struct Unread {
    const char* name;
    std::vector<BYTE> variable;
};
std::vector<Unread> g_unread;

std::vector<BYTE> Bytes(const PageValue& v) {
    const BYTE* b = static_cast<const BYTE*>(v.data);
    return std::vector<BYTE>(b, b + v.size);
}

// The variable of a stored value that could not be read still holds what it held then: the
// stored value stays as it is rather than be replaced by a default the user never chose.
bool KeptUnread(const PageValue& v) {
    for (const Unread& u : g_unread)
        if (u.name == v.name) return u.variable == Bytes(v);
    return false;
}

} // namespace

BOOL IsSheetPage(LPARAM creationParameter) {
    if (!creationParameter) return 0;
    uint32_t first;
    memcpy(&first, reinterpret_cast<const void*>(creationParameter), sizeof first);
    return first == PROPSHEETPAGEA_V1_SIZE ? 1 : 0;
}

HMODULE LoadPageLanguageLibrary(void) { return suite::LoadLanguageLibrary(g_pageDefinition.languageAccess); }

BOOL ShowPageHelp(HWND window, UINT message, WPARAM argument, const HELPINFO* help) {
    char path[MAX_PATH + 128];
    HelpPath(path, sizeof path);
    const auto ids = reinterpret_cast<ULONG_PTR>(g_pageDefinition.helpIds);
    UINT call = 0;
    DWORD topic = 0;
    if (message == WM_HELP && help) WinHelpA((HWND)help->hItemHandle, path, HELP_WM_HELP, ids);
    else if (message == WM_CONTEXTMENU) WinHelpA((HWND)argument, path, HELP_CONTEXTMENU, ids);
    else if (message == WM_COMMAND && CommandHelpCall(argument, &call, &topic)) WinHelpA(window, path, call, topic);
    else if (message == (UINT)PSN_HELP) WinHelpA(window, path, HELP_CONTEXT, g_pageDefinition.psnHelpTopic);
    return 1;
}

void QuitPageHelp(HWND window) {
    char path[MAX_PATH + 128];
    HelpPath(path, sizeof path);
    WinHelpA(window, path, HELP_QUIT, 0);
}

void ReadPageValues(HMODULE module) {
    char path[128];
    ValueKey(module, path, sizeof path);
    HKEY key;
    if (!g_pageDefinition.values || RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    g_unread.clear();
    for (const PageValue* v = g_pageDefinition.values; v->name; ++v) {
        std::vector<BYTE> value(v->size);
        DWORD size = v->size, type = 0;
        const LSTATUS e = RegQueryValueExA(key, v->name, nullptr, &type, value.data(), &size);
        if (ReadWhole(*v, e, type, value, size))
            memcpy(v->data, value.data(), v->type == REG_SZ ? size + 1 : size);
        else if (e != ERROR_FILE_NOT_FOUND)
            g_unread.push_back({v->name, Bytes(*v)});
    }
    RegCloseKey(key);
}

void WritePageValues(HMODULE module) {
    if (!g_pageDefinition.values || !g_pageDefinition.valueWriterAccess) return;
    char title[50] = "";
    LoadStringA(module, PAGE_STRING_TITLE, title, sizeof title);
    char path[128];
    ValueKey(module, path, sizeof path);
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, title, 0, g_pageDefinition.valueWriterAccess, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    for (const PageValue* v = g_pageDefinition.values; v->name; ++v)
        if (!KeptUnread(*v)) RegSetValueExA(key, v->name, 0, v->type, static_cast<const BYTE*>(v->data), v->size);
    RegCloseKey(key);
}

void RegisterPageClass(HINSTANCE module, WNDPROC proc, const PageClass& kind, UINT style, int extraBytes) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extraBytes;
    wc.hInstance = module;
    if (kind.icon) wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(PAGE_ICON_WINDOW));
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    if (kind.background == PageBrush::Window) wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    if (kind.background == PageBrush::LightGrey) wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = kind.menu;
    wc.lpszClassName = kind.name;
    RegisterClassA(&wc);
}

bool FarEastWindows(void) { return g_look.FarEastWindowsDetected && g_look.FarEastWindowsDetected(); }

HWND CreatePageChild(HWND page, UINT templateId, UINT farEastTemplateId, DLGPROC proc) {
    const UINT id = FarEastWindows() ? farEastTemplateId : templateId;
    g_pageChild = CreateDialogParamA(PageModule(), MAKEINTRESOURCEA(id), page, proc, 0);
    // The sheet sizes every page to its largest one: a page as large as its dialog gets room
    // for all of it.
    RECT child, own;
    if (PageInSheet() && g_pageChild && GetWindowRect(g_pageChild, &child) && GetClientRect(page, &own) &&
        (child.right - child.left > own.right || child.bottom - child.top > own.bottom))
        SetWindowPos(page, 0, 0, 0, std::max(child.right - child.left, own.right),
                     std::max(child.bottom - child.top, own.bottom), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitPageChild(page);
    return g_pageChild;
}

// The dialog keeps its template's size unless told: the page around it would show its bare
// background where the dialog, and the surface it paints, end.
void FitPageChild(HWND page) {
    if (!g_pageChild || !IsWindow(g_pageChild) || GetParent(g_pageChild) != page) return;
    RECT rc;
    GetClientRect(page, &rc);
    SetWindowPos(g_pageChild, 0, 0, 0, rc.right, rc.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool LoadPageLook(HWND page) {
    if (LoadLookLibrary()) return true;
    ShowLookLibraryMissing();
    DestroyWindow(page);
    return false;
}

HFONT CreatePageFont(void) {
    const bool farEast = FarEastWindows();
    return CreateFontA(8, 0, 0, 0, 0, FALSE, FALSE, FALSE, farEast ? DEFAULT_CHARSET : ANSI_CHARSET, 0, 1,
                       PROOF_QUALITY, 0, farEast ? "System" : "MS Sans Serif");
}

HFONT PageFont(void) {
    if (!g_pageFont) g_pageFont = CreatePageFont();
    return g_pageFont;
}

void FreePageFont(void) {
    if (g_pageFont) DeleteObject(g_pageFont);
    g_pageFont = 0;
}

int PageString(UINT id, char* buffer, int size) {
    HMODULE language = LoadPageLanguageLibrary();
    const int n = suite::LoadSuiteString(language, PageModule(), id, buffer, size);
    suite::FreeLibraryIfLoaded(language);
    return n;
}

BOOL ShowPageChild(HWND child) {
    ShowWindow(child, SW_SHOWNORMAL);
    UpdateWindow(child);
    return TRUE;
}

void PaintPageLook(HWND window, UINT pageKind, void (*more)(HWND window, HDC dc)) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT rc;
    GetClientRect(window, &rc);
    if (g_look.DrawSurfaceArea) g_look.DrawSurfaceArea(dc, &rc);
    if (g_look.DrawTopBitmaps) g_look.DrawTopBitmaps(dc, &rc, pageKind, 1);
    if (more) more(window, dc);
    EndPaint(window, &ps);
}

void ShowLookLibraryMissing(void) {
    char text[80] = "", caption[64] = "";
    PageString(436, text, sizeof text);
    LoadStringA(PageModule(), PAGE_STRING_TITLE, caption, sizeof caption);
    MessageBoxA(0, text, caption, MB_OK);
}

void OpenPageHelp(HWND window, UINT command, DWORD topic) {
    char path[MAX_PATH + 128];
    HelpPath(path, sizeof path);
    WinHelpA(window, path, command, topic);
}

POINT PlaceInView(int width, int height) {
    const int viewW = GetLumetraWord(WORD_VIEW_WIDTH), viewH = GetLumetraWord(WORD_VIEW_HEIGHT);
    return POINT{GetLumetraWord(WORD_VIEW_X) + ((viewW - width) / 2 > 0 ? (viewW - width) / 2 : 0),
                 GetLumetraWord(WORD_VIEW_Y) + ((viewH - height) / 2 > 0 ? (viewH - height) / 2 : 0)};
}

HWND OpenPageWindow(LPCSTR className, DWORD style, HWND parent, int x, int y, int width, int height) {
    char title[35] = "";
    LoadStringA(PageModule(), PAGE_STRING_TITLE, title, sizeof title);
    HWND window = CreateWindowExA(0, className, title, style, x, y, width, height, parent, 0, PageModule(), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

HWND OpenInformationWindow(LPCSTR className, HWND parent) {
    const bool big = GetLumetraWord(WORD_VIEW_WIDTH) > 640 && GetLumetraWord(WORD_VIEW_HEIGHT) > 560;
    const int w = big ? 640 : 520, h = big ? 560 : 460;
    const POINT at = PlaceInView(w, h);
    return OpenPageWindow(className, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, parent, at.x,
                          at.y, w, h);
}

void ShowResidentWindow(void) {
    HWND resident = (HWND)(UINT_PTR)GetLumetraLong(LONG_RESIDENT_WINDOW);
    ShowWindow(resident, SW_RESTORE);
    SendMessageA(resident, WM_COMMAND, 256, 0);
    SetForegroundWindow(resident);
}

DWORD OpenOwnWindow(HWND* own, LPCSTR className, HWND owner, int x, int y, int width, int height) {
    if (*own && IsWindow(*own)) {
        SetActiveWindow(*own);
        return 1;
    }
    char title[64] = "";
    LoadStringA(PageModule(), PAGE_STRING_TITLE, title, sizeof title);
    *own = CreateWindowExA(0, className, title, WS_POPUPWINDOW | WS_DLGFRAME | WS_MINIMIZEBOX | WS_VISIBLE, x, y, width,
                           height, owner, 0, PageModule(), nullptr);
    if (*own) {
        ShowWindow(*own, SW_SHOW);
        UpdateWindow(*own);
    }
    return 1;
}

void CloseOwnWindow(HWND window, HWND* own, LPARAM value) {
    QuitPageHelp(window);
    HWND parent = GetParent(window);
    if (parent && IsWindow(parent)) PostMessageA(parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), value);
    if (own) *own = 0;
}
