// pageplacement.DLL: window placement on a panned desktop. Its hot key fits the foreground
// window into the visible view; while its setting is "Monitor Area" and the view is smaller
// than the screen it keeps hookfilter's placement hook on, which centres new dialogs in the
// view in every program.
#include <cstring>

#include "hotkey_display.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "plat/shared.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace {

// The button ids are also the stored values: the registry holds the id of the chosen button.
#define IDC_MONITOR_AREA 1281
#define IDC_VIRTUAL_AREA 1282
#define PAGE_KIND_PLACEMENT 8

// Names both the shared block and its lock.
constexpr const char* kSectionName = "pageplacement";
constexpr const char* kValueKey = "SOFTWARE\\Corvane\\Lumetra\\Place Windows";

// One block for the whole system, shared by every process that loads the library.
struct PlacementBlock {
    // start and end hold marker texts written by FreshBlock. filterOn records whether the hook is
    // on. attachCount counts the processes attached. pageOpen is 1 while a page's child dialog
    // exists.
    char start[16];
    int32_t filterOn;
    uint32_t firstModule;
    int32_t attachCount;
    int32_t pageOpen;
    char end[16];
};

// g_block is null when mapping fails; this process then never changes the hook.
PlacementBlock* g_block;
DWORD g_applied = IDC_MONITOR_AREA; // this process's
// The radio button checked on the page, which may not be applied yet.
WORD g_pending = IDC_MONITOR_AREA;
HWND g_parent;

// The initializer given to PlatMapSharedSection; it writes only the markers.
void FreshBlock(void* block, void*) {
    auto* b = static_cast<PlacementBlock*>(block);
    strcpy(b->start, "PlaceStart");
    strcpy(b->end, "PlaceEnd");
}

// Locks the shared block for one scope, and unlocks only if the lock was taken.
struct BlockLock {
    BlockLock() : held(PlatSharedLock(kSectionName)) {}
    ~BlockLock() {
        if (held) PlatSharedUnlock(kSectionName);
    }
    BOOL held;
};

// The stored selection; one that is missing, not a whole REG_DWORD or outside the two choices
// (a damaged or foreign registry) counts as the default, so one button is always checked.
DWORD ReadSelection() {
    DWORD value = IDC_MONITOR_AREA;
    // A failed read leaves the default in value.
    suite::ReadMachineDword(kValueKey, KEY_READ, "Location Selection", &value);
    return value == IDC_VIRTUAL_AREA ? IDC_VIRTUAL_AREA : IDC_MONITOR_AREA;
}

// Creates the key when it is missing. A failure writes nothing.
void WriteSelection(DWORD value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kValueKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, "Location Selection", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// The hook is wanted only for Monitor Area when the view differs from the screen in width or
// height. Example: a 1280×1024 screen with an 800×600 view wants it; an equal view does not.
bool HookWanted(DWORD selection) {
    return selection == IDC_MONITOR_AREA &&
           ((WORD)GetSystemMetrics(SM_CXSCREEN) != GetLumetraWord(WORD_VIEW_WIDTH) ||
            (WORD)GetSystemMetrics(SM_CYSCREEN) != GetLumetraWord(WORD_VIEW_HEIGHT));
}

// The hook is switched only when the shared state differs, so repeated calls don't set it again.
// The return value is whether it is wanted, even with no block.
BOOL DecideHook(DWORD selection) {
    const bool wanted = HookWanted(selection);
    if (g_block && (g_block->filterOn != 0) != wanted) {
        SetPlaceWindowsFilter(wanted);
        g_block->filterOn = wanted;
    }
    return wanted;
}

void DrawAreaPicture(HWND dialog, HDC dc) {
    // Bitmap 105 is shown for Monitor Area, 104 for Virtual Area.
    HBITMAP bitmap = LoadBitmapA(PageModule(), MAKEINTRESOURCEA(g_pending == IDC_MONITOR_AREA ? 105 : 104));
    if (!bitmap) return;
    HDC desktop = GetDC(GetDesktopWindow());
    const bool normal = GetDeviceCaps(desktop, LOGPIXELSX) == 96;
    ReleaseDC(GetDesktopWindow(), desktop);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    // At 96 DPI the picture goes at (10, 210), and at any other DPI at (40, 270). MERGECOPY
    // combines it with the brush selected in dc.
    BitBlt(dc, normal ? 10 : 40, normal ? 210 : 270, info.bmWidth, info.bmHeight, memory, 0, 0, MERGECOPY);
    // The old bitmap is selected back before the DC and the bitmap are deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    (void)dialog;
}

// Pairs each item with a string id. The language library is loaded for each call and freed at the
// end.
void SetTexts(HWND dialog) {
    static const struct {
        int item;
        UINT text;
    } kTexts[] = {{1283, 1041}, {648, 1042}, {1280, 338}, {IDC_MONITOR_AREA, 339}, {IDC_VIRTUAL_AREA, 340}};
    HMODULE language = LoadPageLanguageLibrary();
    for (const auto& t : kTexts) {
        char text[256];
        suite::LoadSuiteString(language, PageModule(), t.text, text, sizeof text);
        SetDlgItemTextA(dialog, t.item, text);
    }
    suite::FreeLibraryIfLoaded(language);
}

// Choosing the current button again does nothing. In a sheet, a new choice marks the page changed
// and redraws the picture at once. Command 1 commits the choice and falls into 2, so both decide
// the hook and write g_applied. Outside a sheet, the window closes and the parent gets the command
// id. The result is 0 for unhandled ids.
BOOL PageCommand(HWND window, int id) {
    switch (id) {
    case IDC_MONITOR_AREA:
    case IDC_VIRTUAL_AREA:
        if (id == g_pending) return 1;
        CheckRadioButton(window, IDC_MONITOR_AREA, IDC_VIRTUAL_AREA, id);
        g_pending = (WORD)id;
        if (PageInSheet()) {
            // The page is the child dialog's parent, so it is the page that is marked changed.
            SendMessageA(g_parent, PSM_CHANGED, (WPARAM)GetParent(window), 0);
            HDC dc = GetDC(window);
            DrawAreaPicture(window, dc);
            ReleaseDC(window, dc);
        }
        return 1;
    case 1: g_applied = g_pending; [[fallthrough]];
    case 2:
        DecideHook(g_applied);
        WriteSelection(g_applied);
        if (!PageInSheet()) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            if (IsWindow(g_parent)) PostMessageA(g_parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), id);
        }
        return 1;
    }
    return 0;
}

INT_PTR CALLBACK ChildProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        // Both values start from the stored selection, so nothing is pending when the page opens.
        g_applied = ReadSelection();
        g_pending = (WORD)g_applied;
        CheckRadioButton(dialog, IDC_MONITOR_AREA, IDC_VIRTUAL_AREA, g_pending);
        suite::PrepareHotKeyDisplay(dialog);
        if (g_block) g_block->pageOpen = 1;
        return ShowPageChild(dialog);
    case WM_PAINT: {
        // The texts and the hot key are refreshed on every paint.
        SetTexts(dialog);
        suite::ShowAssignedHotKey(dialog, PageModule());
        PaintPageLook(dialog, PAGE_KIND_PLACEMENT, DrawAreaPicture);
        return TRUE;
    }
    case WM_COMMAND: return PageCommand(dialog, LOWORD(wParam));
    }
    return PageInSheet() ? 0 : DefWindowProcA(dialog, msg, wParam, 0);
}

void CreatePageWindow(HWND page, LPARAM) {
    g_parent = GetParent(page);
    // The child dialog is created only when the look has loaded.
    if (LoadPageLook(page)) CreatePageChild(page, 102, 106, ChildProc);
}

// The page's commands are its child dialog's.
HWND Child(HWND page) { return GetWindow(page, GW_CHILD); }

// Applies through command 1, then clears the sheet's changed mark.
void Apply(HWND page, BOOL) {
    PageCommand(Child(page), 1);
    SendMessageA(g_parent, PSM_UNCHANGED, (WPARAM)page, 0);
}

// Reset takes the cancel path, which writes the applied choice again.
void Reset(HWND page) { PageCommand(Child(page), 2); }

void SetActive(HWND page) {
    suite::ShowAssignedHotKey(Child(page), PageModule());
    SetTexts(Child(page));
}

void Destroy(HWND page) {
    QuitPageHelp(page);
    if (g_block) g_block->pageOpen = 0;
}

const ResString kStrings[] = {
    {PAGE_STRING_TITLE, "Place Windows"},
    {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"},
    {338, "Center messages in:"},
    {339, "Monitor Area"},
    {340, "Virtual Area"},
    {436, "Unable to load Lumetra Motif."},
    {1040, "QX Place Windows"},
    {1041, "Maximizes applications to monitor area and centers message boxes."},
    {1042, "Pressing the assigned Place Windows Lumetra Key automatically centers and maximizes the current "
           "application window to your screen area."},
};
// The description under the look's banner, the key's explanation below the banner and the
// page's picture, and the key and the choice of area beside the area picture.
const ResDialogItem kItems[] = {
    {"STATIC", 1283, "", WS_VISIBLE | SS_LEFT, 8, 44, 144, 30, 0},
    {"STATIC", 648, "", WS_VISIBLE | SS_LEFT, 8, 78, 234, 30, 0},
    {"BUTTON", 1284, "Lumetra Key", WS_VISIBLE | BS_GROUPBOX, 78, 112, 164, 30, 0},
    {"msctls_hotkey32", HOTKEY_DISPLAY_ITEM, "", WS_VISIBLE | WS_BORDER, 86, 123, 90, 14, 0},
    {"BUTTON", 1280, "", WS_VISIBLE | BS_GROUPBOX, 78, 146, 164, 40, 0},
    {"BUTTON", IDC_MONITOR_AREA, "", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 86, 158, 120, 10, 0},
    {"BUTTON", IDC_VIRTUAL_AREA, "", WS_VISIBLE | BS_AUTORADIOBUTTON, 86, 170, 120, 10, 0},
};
// The two variants share kItems and differ only in font.
const ResDialog kDialogs[] = {
    {102, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kItems), nullptr},
    {106, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8,
     RES_LIST(kItems), nullptr},
};
// Where message boxes are centred: in the whole virtual desktop (104) or in the monitor's part
// of it (105), drawn when the library is built (suite/artwork/pages.cpp).
#include "pageplacement_art.inc"

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
const ResIcon kIcons[] = {{PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconPlacement, kArtworkIconPlacementSmall}};
// kArtwork, from the include, fills the bitmap slot with pictures 104 and 105.
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE, RES_LIST(kArtwork),
                                    RES_LIST(kIcons),   RES_NONE};

// -1 gives the description no topic; {0, 0} ends the table.
const HelpIdEntry kHelpIds[] = {{210, 600},  {1283, (DWORD)-1}, {200, 602},  {1006, 604}, {769, 604},
                                {1001, 606}, {817, 606},        {1005, 608}, {1281, 608}, {1282, 608},
                                {1280, 608}, {645, 610},        {646, 610},  {0, 0}};

} // namespace

// Each process maps the block and reads the selection first, so g_applied is set even without a
// block. Under the lock, the first process to attach records its module and turns the hook on when
// wanted. The last to detach turns it off if it is on.
WINEXPORT BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_block = static_cast<PlacementBlock*>(PlatMapSharedSection(kSectionName, sizeof(PlacementBlock), FreshBlock,
                                                                    nullptr));
        g_applied = ReadSelection();
        if (!g_block) return TRUE;
        BlockLock lock;
        if (g_block->attachCount++ == 0) {
            g_block->firstModule = (uint32_t)(UINT_PTR)module;
            if (HookWanted(g_applied)) {
                SetPlaceWindowsFilter(TRUE);
                g_block->filterOn = 1;
            }
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        if (g_block) {
            BlockLock lock;
            if (--g_block->attachCount == 0 && g_block->filterOn) {
                SetPlaceWindowsFilter(FALSE);
                g_block->filterOn = 0;
            }
        }
        FreeLookLibrary();
    }
    return TRUE;
}

WINEXPORT DWORD WINAPI Initialize(DWORD) { return GetLumetraWord(WORD_DRIVER_OK); }
// After a view change, the applied selection decides the hook again. The return value is whether
// it is wanted.
WINEXPORT BOOL WINAPI ViewReset() { return DecideHook(g_applied); }
WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(1041, 1040); }

// The hot key: the foreground window fits the visible view.
WINEXPORT DWORD WINAPI Activate() {
    HWND window = GetForegroundWindow();
    // No foreground window, a minimized one or one of class ColorWnd is left where it is.
    if (!window || IsIconic(window)) return 1;
    char name[81] = "";
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "ColorWnd") == 0) return 1;
    const int x = GetLumetraWord(WORD_VIEW_X), y = GetLumetraWord(WORD_VIEW_Y);
    const int w = GetLumetraWord(WORD_VIEW_WIDTH), h = GetLumetraWord(WORD_VIEW_HEIGHT);
    // A sizable window fills the view, inset 6 pixels. Example: a view at (100, 50) of 800×600
    // gives (106, 56), 788×588. Any other window keeps its size and is centred: 400×300 goes to
    // (300, 200).
    if (GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) {
        MoveWindow(window, x + 6, y + 6, w - 12, h - 12, TRUE);
    } else {
        RECT r;
        GetWindowRect(window, &r);
        const int ww = r.right - r.left, wh = r.bottom - r.top;
        MoveWindow(window, (w - ww) / 2 + x, (h - wh) / 2 + y, ww, wh, TRUE);
    }
    // A maximized window is then restored.
    if (IsZoomed(window)) ShowWindow(window, SW_RESTORE);
    return 1;
}

// The framework's entry runs the same attach and detach logic as the exported LibMain.
BOOL WINAPI PlacementEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    return LibMain(module, reason, reserved);
}

const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(0xA), .location = "", .helpIds = kHelpIds, .entry = PlacementEntry,
    .create = CreatePageWindow, .apply = Apply, .reset = Reset, .setActive = SetActive, .destroy = Destroy,
    .languageAccess = KEY_ALL_ACCESS, .psnHelpTopic = 50, .helpDirectoryBuffer = 80, .helpNameBuffer = 80,
};

// LibMain is exported at ordinal 7, and the message procedure at ordinal 102.
DECLARE_MODULE_WITH_RESOURCES("pageplacement.DLL", PageDllMain, &kResources,
                              PAGE_FRAMEWORK_EXPORTS(FEATURE_ORD_GETCLSIDLOCATIONSTRING),
                              MODULE_EXPORT_FN(7, LibMain),
                              MODULE_EXPORT_FN(FEATURE_ORD_INITIALIZE, Initialize),
                              MODULE_EXPORT_FN(FEATURE_ORD_VIEWRESET, ViewReset),
                              MODULE_EXPORT_FN(FEATURE_ORD_GETSTRINGIDS, GetStringIds),
                              MODULE_EXPORT_FN(FEATURE_ORD_ACTIVATE, Activate),
                              PAGE_MESSAGE_PROC_EXPORT(102, PageMessageProc))
