// pagehotkeys: the page that assigns the hot keys of the zoom, stop-box and place-windows
// features. Each assignment is stored under the feature's own key, in the form hookfilter
// reads at start-up, and registered at once through hookfilter's hot-key table. While the
// page is active every hot key is off, so that a key reaches the controls.
#include <cstdio>
#include <cstring>

#include "feature_contract.h"
#include "feature_hotkey.h"
#include "hookfilter.h"
#include "hotkey_display.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "skinlook.h"
#include "suite_helpers.h"
#include "win32/commctrl.h"

namespace {

struct Feature {
    int control;
    const char* name; // its value in the board's Features key, and its title
    HMODULE module;
    WORD lastKey; // the hot-key control's form: low byte the key, high byte HOTKEYF_* bits
};
// The page's fixed order, used for every pass.
Feature g_features[] = {{500, "Zoom", 0, 0}, {510, "Stop Box", 0, 0}, {520, "Place Windows", 0, 0}};

HWND g_parent = 0, g_page = 0, g_child = 0;

const HelpIdEntry kHelpIds[] = {{3329, (DWORD)-1}, {1026, (DWORD)-1}, {1027, (DWORD)-1}, {1025, (DWORD)-1},
                                {500, 404},        {510, 406},        {520, 408},        {0, 0}};

// The feature's key title: string 16 of its library, or, with no library loaded here, the
// feature's own name (which is the title the library carries).
void Title(const Feature& f, char* title, int size) {
    title[0] = 0;
    if (f.module) LoadStringA(f.module, PAGE_STRING_TITLE, title, size);
    if (!title[0]) lstrcpynA(title, f.name, size);
}

void FindFeatureModules() {
    char board[128];
    suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_READ, "Board Name", board, sizeof board);
    char key[256];
    snprintf(key, sizeof key, "%s\\%s\\Features", suite::kCorvaneKey, board);
    for (Feature& f : g_features) {
        char path[MAX_PATH];
        suite::ReadMachineString(key, KEY_READ, f.name, path, sizeof path);
        f.module = path[0] ? GetModuleHandleA(path) : 0;
    }
}

void WriteStoredForm(const Feature& f, WORD key) {
    char title[50], path[128];
    Title(f, title, sizeof title);
    snprintf(path, sizeof path, "%s\\%s", suite::kLumetraKey, title);
    HKEY k;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD values[3] = {LOBYTE(key) ? 1u : 0u, LOBYTE(key), suite::SwapCtrlAlt(HIBYTE(key))};
    const char* names[3] = {"Assigned to KeyBoard", "Key Function", "Key Context"};
    for (int i = 0; i < 3; ++i) RegSetValueExA(k, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), 4);
    RegCloseKey(k);
}

// A feature whose library is not loaded here has no module to run: it gets no hot key,
// but its assignment is still stored for the next start.
void Register(const Feature& f, WORD key) {
    if (f.module) AddKeyBoardProc(LOBYTE(key), (WORD)suite::SwapCtrlAlt(HIBYTE(key)), f.module, FEATURE_ORD_ACTIVATE);
    WriteStoredForm(f, key);
}

void ApplyFeatureHotKeys() {
    ResetFunctionKeys();
    for (Feature& f : g_features) {
        const WORD key = (WORD)SendDlgItemMessageA(g_child, f.control, HKM_GETHOTKEY, 0, 0);
        Register(f, key);
        f.lastKey = key;
    }
    SendMessageA(g_parent, PSM_UNCHANGED, (WPARAM)g_page, 0);
}

void RestoreFeatureHotKeys() {
    ResetFunctionKeys();
    for (const Feature& f : g_features) Register(f, f.lastKey);
}

LRESULT CALLBACK HotKeyEditProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && wParam == VK_F1) return 0;
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        HWND page = GetParent(GetParent(control));
        SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
    }
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongA(control, GWL_USERDATA));
    return CallWindowProcA(previous, control, msg, wParam, lParam);
}

void PrepareControls() {
    for (Feature& f : g_features) {
        HWND control = GetDlgItem(g_child, f.control);
        if (!control) continue;
        suite::SetHotKeyRules(control);
        SetWindowLongA(control, GWL_USERDATA, SetWindowLongA(control, GWL_WNDPROC, (LONG_PTR)HotKeyEditProc));
        DWORD context = 0, function = 0;
        char title[50];
        Title(f, title, sizeof title);
        if (suite::ReadFeatureHotKeyOf(title, &context, &function)) {
            f.lastKey = MAKEWORD(function & 0xFF, suite::SwapCtrlAlt(context));
            SendMessageA(control, HKM_SETHOTKEY, f.lastKey, 0);
        } else {
            f.lastKey = 0;
        }
    }
}

void SetDescription(HWND child) {
    char text[257];
    PageString(3329, text, sizeof text);
    SetDlgItemTextA(child, 3329, text);
}

// A click on a picture gives the focus to the control under it.
void PictureClick(HWND child, LPARAM at) {
    static const int kPictures[3][2] = {{500, 1026}, {520, 1025}, {510, 1027}};
    const POINT p{(short)LOWORD(at), (short)HIWORD(at)};
    for (const auto& pair : kPictures) {
        HWND picture = GetDlgItem(child, pair[1]);
        if (!picture) continue;
        RECT r;
        GetClientRect(picture, &r);
        MapWindowPoints(picture, child, reinterpret_cast<POINT*>(&r), 2);
        if (PtInRect(&r, p)) {
            SetFocus(GetDlgItem(child, pair[0]));
            return;
        }
    }
}

void SetActive(HWND) {
    DisableFunctionKeys();
    if (g_child) SetDescription(g_child);
}

void KillActive(HWND) { EnableFunctionKeys(); }

void Apply(HWND, BOOL) { ApplyFeatureHotKeys(); }

void QueryCancel(HWND) { RestoreFeatureHotKeys(); }

INT_PTR CALLBACK ChildProc(HWND child, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        ShowWindow(child, SW_SHOW);
        UpdateWindow(child);
        return TRUE;
    case WM_PAINT:
        SetDescription(child);
        PaintPageLook(child, PAGE_KIND_HOTKEYS);
        return TRUE;
    case WM_LBUTTONDOWN: PictureClick(child, lParam); return TRUE;
    }
    return FALSE;
}

void Create(HWND window, LPARAM) {
    g_page = window;
    g_parent = GetParent(window);
    LoadLookLibrary();
    g_child = CreatePageChild(window, 101, 104, ChildProc);
    FindFeatureModules();
    PrepareControls();
}

void Destroy(HWND) {
    FreeLookLibrary();
    g_child = 0;
    g_page = 0;
}

const ResString kStrings[] = {{16, "Lumetra Keys"},
                              {161, "LUMETRA.HLP"},
                              {3328, "QX Lumetra Keys"},
                              {3329, "Assigns a Lumetra function to a hotkey."}};

// The description under the look's banner, the features' pictures and keys below the banner
// and the page's picture, left of the logo.
const ResDialogItem kItems[] = {
    {"STATIC", 3329, "", WS_VISIBLE | SS_SUNKEN, 8, 44, 140, 22, 0},
    {"STATIC", 1026, "#103", WS_VISIBLE | SS_BITMAP, 8, 72, 56, 40, 0},
    {"STATIC", 1027, "#102", WS_VISIBLE | SS_BITMAP, 70, 72, 56, 40, 0},
    {"STATIC", 1025, "#101", WS_VISIBLE | SS_BITMAP, 132, 72, 56, 40, 0},
    {"msctls_hotkey32", 500, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 8, 116, 56, 14, 0},
    {"msctls_hotkey32", 510, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 70, 116, 56, 14, 0},
    {"msctls_hotkey32", 520, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 132, 116, 56, 14, 0},
};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | DS_CONTROL;
const ResDialog kDialogs[] = {
    {101, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kItems), nullptr},
    {104, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8, RES_LIST(kItems),
     nullptr},
};
// The three pictures, one above each feature's key: place windows (101), stop box (102) and
// zoom (103), drawn when the library is built (suite/artwork/hotkeys.cpp).
#include "pagehotkeys_art.inc"

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
const ResIcon kIcons[] = {{210, nullptr, 32, 32, kArtworkIconKeycap, kArtworkIconKeycapSmall}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_LIST(kArtwork), RES_LIST(kIcons),   RES_NONE};

} // namespace

WINEXPORT DWORD WINAPI FeatureVersion(void) { return 1; }
WINEXPORT DWORD WINAPI Initialize(DWORD) { return GetLumetraWord(WORD_DRIVER_OK); }
WINEXPORT DWORD WINAPI ChangeSettings(HWND) { return 1; }
WINEXPORT void WINAPI ViewReset(void) {}
WINEXPORT DWORD WINAPI GetStringIds(void) { return MAKELONG(3329, 3328); }

const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(8), .location = "", .helpIds = kHelpIds,
    .create = Create, .apply = Apply, .setActive = SetActive, .killActive = KillActive, .queryCancel = QueryCancel,
    .destroy = Destroy,
    .commandHelp = CommandHelp::Listed, .commandIds = {304, 0}, .commandTopic = 30, .psnHelpTopic = 30,
};

DECLARE_MODULE_WITH_RESOURCES("pagehotkeys.DLL", PageDllMain, &kResources, PAGE_FRAMEWORK_EXPORTS(6),
                              PAGE_CONTRACT_EXPORTS)
