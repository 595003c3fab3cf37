// pagezoom: the feature library of hardware zoom. Its hot key steps the display through the
// zoom levels the board offers, skipping those the user switched off; its page shows one
// check box per level above 1X and the assigned hot key. The board's zoom library does the
// zooming and keeps the level table and the saved flags.
#include <cstring>

#include "hookfilter.h"
#include "hotkey_display.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "skinlook.h"
#include "suite_helpers.h"
#include "zoomlib.h"

namespace {

// Window class of the standalone options window that ChangeSettings creates.
constexpr const char kOwnClass[] = "ZoomOptions";
// Four check boxes, ids 784..787; BoxLevel maps each one to a zoom level.
constexpr int kFirstBox = 784, kBoxes = 4;

// Entry points looked up by name in the board's zoom library. BindZoomLibrary keeps either all six
// or none.
struct ZoomBinding {
    HMODULE module = 0;
    ZOOMFACTORANDPOSITIONPROC ZoomFactorAndPosition = nullptr;
    CALCZOOMPOSSIBILITIESPROC CalcZoomPossibilities = nullptr;
    QUERYZOOMINFOPROC QueryZoomInfo = nullptr;
    REFRESHRATECHANGEPROC RefreshRateChange = nullptr;
    RETURNZOOMOPTIONSPROC ReturnZoomOptions = nullptr;
    ZOOMCLEANUPPROC CleanUp = nullptr;
} g_lib;

// The page keeps a record for every level a zoom library can report (ten), so the box
// mapping never reaches past its tables whatever the count.
struct ZoomState {
    // The number of levels reported, clamped to 1..10 while a library is bound.
    int count = 0;
    ZoomLevelInfo levels[ZOOM_MAX_LEVELS] = {};
    // Flags as they were last applied; CancelFlags restores them.
    int32_t saved[ZOOM_MAX_LEVELS] = {};
    // Index of the level now shown; 0 is the level that Step wraps to and that ZoomReset returns
    // to.
    int current = 0;
    // Set by Step, so the ViewReset caused by its own NotifyViewChange skips QueryLevels, which
    // would reset current to 0.
    bool ownChange = false;
    bool ownOpen = false;
    UINT changeMessage = 0;
    HWND own = 0, parent = 0, page = 0, child = 0;
} g_zoom;

const HelpIdEntry kHelpIds[] = {{769, (DWORD)-1}, {1009, 906}, {770, 906}, {784, 906}, {785, 906},
                                {786, 906},       {787, 906},  {788, 906}, {789, 906}, {1076, 906},
                                {645, 908},       {646, 908},  {647, (DWORD)-1}, {0, 0}};

void Unbind() {
    // CleanUp lives in the library, so it must run before FreeLibrary unloads it. Resetting the
    // binding afterwards leaves every pointer null.
    if (g_lib.CleanUp) g_lib.CleanUp();
    if (g_lib.module) FreeLibrary(g_lib.module);
    g_lib = ZoomBinding{};
}

template <class F>
bool Bind(const char* name, F* slot) {
    *slot = reinterpret_cast<F>(GetProcAddress(g_lib.module, name));
    return *slot != nullptr;
}

void BindZoomLibrary() {
    char board[36], path[MAX_PATH];
    // The library path is found under the board's own key, the vendor key plus "\" plus the board
    // name. If either string is missing, nothing is loaded.
    if (!suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_ALL_ACCESS, "Board Name", board, sizeof board)) return;
    char key[96];
    lstrcpynA(key, suite::kCorvaneKey, sizeof key);
    lstrcatA(key, "\\");
    lstrcatA(key, board);
    if (!suite::ReadMachineString(key, KEY_ALL_ACCESS, "Zoom Library", path, sizeof path)) return;
    g_lib.module = LoadLibraryA(path);
    if (!g_lib.module) return;
    // The && chain stops at the first missing entry, so later slots stay null.
    if (!(Bind("ZoomFactorAndPosition", &g_lib.ZoomFactorAndPosition) &&
          Bind("CalcZoomPossibilities", &g_lib.CalcZoomPossibilities) && Bind("QueryZoomInfo", &g_lib.QueryZoomInfo) &&
          Bind("RefreshRateChange", &g_lib.RefreshRateChange) && Bind("ReturnZoomOptions", &g_lib.ReturnZoomOptions) &&
          Bind("CleanUp", &g_lib.CleanUp))) {
        g_lib.CleanUp = nullptr; // never bound: nothing to clean
        Unbind();
    }
}

// A library reporting more levels than the table holds offers the first ten.
void QueryLevels() {
    if (g_lib.CalcZoomPossibilities) {
        g_zoom.count = g_lib.CalcZoomPossibilities();
        if (g_zoom.count > ZOOM_MAX_LEVELS) g_zoom.count = ZOOM_MAX_LEVELS;
        // At least one level is kept, so the page and Step always have level 0.
        if (g_zoom.count < 1) g_zoom.count = 1;
        for (int i = 0; i < g_zoom.count && g_lib.QueryZoomInfo; ++i) {
            g_lib.QueryZoomInfo(i, sizeof(ZoomLevelInfo), &g_zoom.levels[i]);
            // The saved flags start as the library's own enabled flags, so Cancel first returns to
            // those.
            g_zoom.saved[i] = g_zoom.levels[i].enabled;
        }
    } else {
        g_zoom.count = 1;
    }
    // Every new query puts the level record back at 0.
    g_zoom.current = 0;
}

void Step() {
    int target = 0;
    // Looks for the next enabled level above the current one, and falls back to 0 when there is
    // none. Example: with 4 levels, level 2 off and level 3 on, Step goes from 1 to 3, then from 3
    // to 0.
    for (int i = g_zoom.current + 1; i < g_zoom.count; ++i)
        if (g_zoom.levels[i].enabled) {
            target = i;
            break;
        }
    // Stepping from 0 when no higher level is enabled does nothing.
    if (target == g_zoom.current) return;
    // The cursor is hidden while the library changes the zoom.
    ShowCursor(FALSE);
    if (g_lib.ZoomFactorAndPosition) g_lib.ZoomFactorAndPosition(target);
    g_zoom.current = target;
    // Other windows learn the new level through the registered message, which is posted to the
    // resident window.
    PostMessageA((HWND)(ULONG_PTR)GetLumetraLong(LONG_RESIDENT_WINDOW), g_zoom.changeMessage, 0, 0);
    ShowCursor(TRUE);
    g_zoom.ownChange = true;
    NotifyViewChange();
}

// ---- the page --------------------------------------------------------------------------------

int BoxLevel(int box) { return g_zoom.count - 1 - (box - kFirstBox); }

void Text(UINT id, char* buffer, int size) { PageString(id, buffer, size); }

void TextsAndBoxes(HWND child) {
    char text[101];
    Text(1076, text, sizeof text);
    SetDlgItemTextA(child, 770, text);
    Text(1073, text, sizeof text);
    SetDlgItemTextA(child, 769, text);
    Text(1077, text, sizeof text);
    SetDlgItemTextA(child, 647, text);
    // A box is labelled and checked only for a level of 1 or more; all other boxes are hidden.
    for (int box = kFirstBox; box < kFirstBox + kBoxes; ++box) {
        HWND b = GetDlgItem(child, box);
        const int level = BoxLevel(box);
        if (level >= 1) {
            SetWindowTextA(b, g_zoom.levels[level].text);
            CheckDlgButton(child, box, g_zoom.levels[level].enabled ? BST_CHECKED : BST_UNCHECKED);
        }
        ShowWindow(b, level >= 1 ? SW_SHOW : SW_HIDE);
    }
    // With a single level there is nothing to choose, so the group is hidden too.
    ShowWindow(GetDlgItem(child, 770), g_zoom.count > 1 ? SW_SHOW : SW_HIDE);
}

void ApplyFlags() {
    if (g_lib.ReturnZoomOptions)
        for (int level = g_zoom.count - 1; level >= 0; --level) g_lib.ReturnZoomOptions(level, g_zoom.levels[level].enabled);
    // The applied flags become the new baseline for Cancel.
    for (int i = 0; i < ZOOM_MAX_LEVELS; ++i) g_zoom.saved[i] = g_zoom.levels[i].enabled;
}

void CancelFlags() {
    for (int i = 0; i < ZOOM_MAX_LEVELS; ++i) g_zoom.levels[i].enabled = g_zoom.saved[i];
}

BOOL Command(HWND window, int id) {
    if (id >= kFirstBox && id < kFirstBox + kBoxes) {
        SendMessageA(g_zoom.parent, PSM_CHANGED, (WPARAM)g_zoom.page, 0);
        const int level = BoxLevel(id);
        if (level >= 1) {
            // BS_CHECKBOX boxes do not toggle themselves, so the flag is flipped and the check
            // mark is set by hand.
            g_zoom.levels[level].enabled = g_zoom.levels[level].enabled ? 0 : 1;
            CheckDlgButton(window, id, g_zoom.levels[level].enabled ? BST_CHECKED : BST_UNCHECKED);
        }
        // Returning 1 tells the dialog the command was handled; ids it does not know return 0.
        return 1;
    }
    if (id == 1) {
        ApplyFlags();
        return 1;
    }
    if (id == 2) {
        CancelFlags();
        return 1;
    }
    return 0;
}

void Paint(HWND child) {
    TextsAndBoxes(child);
    suite::ShowAssignedHotKey(child, PageModule());
    PaintPageLook(child, PAGE_KIND_ZOOM);
}

INT_PTR CALLBACK ChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        g_zoom.child = child;
        suite::PrepareHotKeyDisplay(child);
        TextsAndBoxes(child);
        ShowWindow(child, SW_SHOW);
        UpdateWindow(child);
        return TRUE;
    case WM_PAINT: Paint(child); return TRUE;
    case WM_COMMAND: return Command(child, LOWORD(wParam));
    case WM_DESTROY:
        if (g_zoom.child == child) g_zoom.child = 0;
        return FALSE;
    }
    return FALSE;
}

void Create(HWND window, LPARAM) {
    g_zoom.page = window;
    g_zoom.parent = GetParent(window);
    // Without the look the page cannot be drawn: the user is told so, and the page window is
    // destroyed.
    if (!LoadLookLibrary()) {
        char caption[64], text[128];
        Text(PAGE_STRING_TITLE, caption, sizeof caption);
        Text(436, text, sizeof text);
        MessageBoxA(0, text, caption, MB_OK);
        DestroyWindow(window);
        return;
    }
    CreatePageChild(window, 101, 102, ChildProc);
}

// OK and Cancel close the own window.
void PageCommand(HWND window, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    Command(window, id);
    if (!PageInSheet() && (id == 1 || id == 2)) PostMessageA(window, WM_CLOSE, 0, 0);
}

void SetActive(HWND) {
    if (g_zoom.child) {
        suite::ShowAssignedHotKey(g_zoom.child, PageModule());
        TextsAndBoxes(g_zoom.child);
    }
}

void Apply(HWND window, BOOL) {
    // Applying from the sheet keeps the page open and marks it unchanged.
    ApplyFlags();
    SendMessageA(g_zoom.parent, PSM_UNCHANGED, (WPARAM)window, 0);
}

void Reset(HWND) { CancelFlags(); }

void Destroy(HWND window) {
    g_zoom.ownOpen = false;
    HWND parent = GetParent(window);
    // Only a standalone window tells its parent it closed; inside a sheet, the sheet tracks that.
    if (!PageInSheet() && parent && IsWindow(parent)) PostMessageA(parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), 0);
    QuitPageHelp(window);
    FreeLookLibrary();
    if (g_zoom.own == window) g_zoom.own = 0;
    if (g_zoom.page == window) g_zoom.page = 0;
}

BOOL WINAPI ZoomEntry(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Loading is refused when the driver is not ready.
        if (GetLumetraWord(WORD_DRIVER_OK) == 0) return 0;
        BindZoomLibrary();
        if (g_lib.module) QueryLevels();
        // The count stays 0 only when no library was bound, since QueryLevels always leaves at
        // least 1; loading is then refused.
        if (g_zoom.count == 0) return 0;
        g_zoom.changeMessage = RegisterWindowMessageA("QX_CHANGE_ZOOM");
        return GetLumetraWord(WORD_DRIVER_OK);
    }
    if (reason == DLL_PROCESS_DETACH) {
        // On detach a zoomed display is put back to level 0 before the library is unloaded.
        if (g_zoom.current != 0) {
            ShowCursor(FALSE);
            g_zoom.current = 0;
            if (g_lib.ZoomFactorAndPosition) g_lib.ZoomFactorAndPosition(0);
            ShowCursor(TRUE);
        }
        Unbind();
    }
    return 1;
}

} // namespace

WINEXPORT DWORD WINAPI FeatureVersion(void) { return 1; }
WINEXPORT DWORD WINAPI GetStringIds(void) { return MAKELONG(1073, 1072); }

WINEXPORT DWORD WINAPI Initialize(DWORD) {
    if (GetLumetraWord(WORD_DRIVER_OK) == 0) return 0;
    // The module handle is published as a long value for other parts of the suite.
    SetLumetraLong(LONG_ZOOM_PAGE, (DWORD)(ULONG_PTR)PageModule());
    return GetLumetraWord(WORD_DRIVER_OK);
}

// The feature call and the hot key both step to the next enabled level.
WINEXPORT DWORD WINAPI Activate(void) {
    Step();
    return 1;
}
WINEXPORT DWORD WINAPI HotKeyFunction(void) {
    Step();
    return 1;
}

WINEXPORT void WINAPI ViewReset(void) {
    // A view change from elsewhere can change the available levels, so they are queried again. A
    // change made by Step is skipped, and the flag is cleared for the next time.
    if (!g_zoom.ownChange) QueryLevels();
    g_zoom.ownChange = false;
}

WINEXPORT DWORD WINAPI ReInitZoomData(void) {
    // Levels are queried again only when the library reports that the refresh rate change altered
    // them.
    if (g_lib.RefreshRateChange && g_lib.RefreshRateChange()) QueryLevels();
    return 1;
}

WINEXPORT DWORD WINAPI ZoomReset(void) {
    if (g_zoom.current != 0) {
        ShowCursor(FALSE);
        g_zoom.current = 0;
        if (g_lib.ZoomFactorAndPosition) g_lib.ZoomFactorAndPosition(0);
        ShowCursor(TRUE);
    }
    return 1;
}

WINEXPORT DWORD WINAPI ChangeSettings(HWND parent) {
    char caption[64], text[128];
    // With no levels the configuration message is shown instead of a window.
    if (g_zoom.count == 0) {
        LoadStringA(PageModule(), PAGE_STRING_TITLE, caption, sizeof caption);
        LoadStringA(PageModule(), 392, text, sizeof text);
        MessageBoxA(parent, text, caption, MB_OK);
        return 1;
    }
    if (g_zoom.ownOpen) return 1;
    // A 384x384 client area plus the borders, and for the height the menu bar as well, centred in
    // the view or at its corner if the window is larger than the view.
    const int width = 2 * GetSystemMetrics(SM_CXBORDER) + 384;
    const int height = 2 * (GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER)) + 384;
    const int vx = GetLumetraWord(WORD_VIEW_X), vy = GetLumetraWord(WORD_VIEW_Y);
    const int hx = (GetLumetraWord(WORD_VIEW_WIDTH) - width) / 2, hy = (GetLumetraWord(WORD_VIEW_HEIGHT) - height) / 2;
    char title[33] = "";
    LoadStringA(PageModule(), PAGE_STRING_TITLE, title, sizeof title);
    g_zoom.own = CreateWindowExA(0, kOwnClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                 hx > 0 ? vx + hx : vx, hy > 0 ? vy + hy : vy, width, height, parent, 0, PageModule(),
                                 nullptr);
    if (!g_zoom.own) return 1;
    ShowWindow(g_zoom.own, SW_SHOW);
    UpdateWindow(g_zoom.own);
    // The window counts as open only if it was created, so a failed create can be tried again.
    g_zoom.ownOpen = true;
    return 1;
}

namespace {

// Ids 1072 and 1073 are the name and description that GetStringIds reports; 1076 and 1077 label
// the group and the hot key text.
const ResString kStrings[] = {
    {16, "Zoom"},
    {161, "LUMETRA.HLP"},
    {392, "Configuration file is missing or corrupted."},
    {436, "Unable to load Lumetra Motif."},
    {1072, "QX Zoom"},
    {1073, "Zooms your monitor area instantaneously."},
    {1076, "Zoom Factors:"},
    {1077, "Assigned Zoom Lumetra Key.  Program Zoom Lumetra Key from the Lumetra Key Panel."},
};

// The description under the look's banner; the zoom factors and the key in a column right of
// the page's second picture (the zoomed screen, on the left under the banner) and below its
// first; the key's explanation under the second picture.
#define ZOOM_ITEMS                                                                                         \
    {"STATIC", 769, "", WS_VISIBLE | SS_SUNKEN, 8, 44, 144, 22, 0},                                        \
        {"BUTTON", 770, "Zoom Factors:", WS_VISIBLE | BS_GROUPBOX, 146, 72, 96, 62, 0},                    \
        {"BUTTON", 784, "", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, 154, 84, 80, 11, 0},                    \
        {"BUTTON", 785, "", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, 154, 96, 80, 11, 0},                    \
        {"BUTTON", 786, "", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, 154, 108, 80, 11, 0},                   \
        {"BUTTON", 787, "", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, 154, 120, 80, 11, 0},                   \
        {"msctls_hotkey32", 645, "", WS_VISIBLE | WS_BORDER, 154, 150, 80, 14, 0},                          \
        {"STATIC", 647, "", WS_VISIBLE, 8, 174, 234, 24, 0}

// The page dialog adds a "Lumetra Key" group around the hot key control; dialog 102 has the same
// controls without it, in a System font.
const ResDialogItem kItems101[] = {ZOOM_ITEMS,
                                   {"BUTTON", 646, "Lumetra Key", WS_VISIBLE | BS_GROUPBOX, 146, 138, 96, 30, 0}};
const ResDialogItem kItems102[] = {ZOOM_ITEMS};
#undef ZOOM_ITEMS
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | DS_CONTROL;
const ResDialog kDialogs[] = {
    {101, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kItems101), nullptr},
    {102, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8, RES_LIST(kItems102),
     nullptr},
};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "pagezoom_art.inc"

const ResIcon kIcons[] = {{200, nullptr, 32, 32, kArtworkIconMagnifier, kArtworkIconMagnifierSmall},
                          {210, nullptr, 32, 32, kArtworkIconMagnifier, kArtworkIconMagnifierSmall}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE, RES_NONE, RES_LIST(kIcons),
                                    RES_NONE};

} // namespace

// No stored values are listed, because the zoom library keeps the flags; the page's help command
// is id 304, with topic 110.
const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(9), .location = "", .helpIds = kHelpIds, .entry = ZoomEntry,
    .ownWindow = {kOwnClass, PageBrush::Window, "OPTIONS_MENU", true},
    .create = Create, .command = PageCommand, .apply = Apply, .reset = Reset, .setActive = SetActive,
    .destroy = Destroy,
    .commandHelp = CommandHelp::Listed, .commandIds = {304, 0}, .commandTopic = 110, .psnHelpTopic = 110,
};

// Besides the framework exports, the ordinals are: 20 Activate, 21 HotKeyFunction, 24
// ReInitZoomData, 102 the dialog procedure, and 104 ZoomReset.
DECLARE_MODULE_WITH_RESOURCES("pagezoom.DLL", PageDllMain, &kResources, PAGE_FRAMEWORK_EXPORTS(6),
                              PAGE_CONTRACT_EXPORTS, MODULE_EXPORT_FN(20, Activate),
                              MODULE_EXPORT_FN(21, HotKeyFunction), MODULE_EXPORT_FN(24, ReInitZoomData),
                              PAGE_MESSAGE_PROC_EXPORT(102, PageDialogProc), MODULE_EXPORT_FN(104, ZoomReset))
