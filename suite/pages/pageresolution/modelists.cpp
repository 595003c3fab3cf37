// The resolution page's mode lists: the mode-list library, the monitor's maximum and the
// capping, the depth buttons and the monitor list, and the page's procedures.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resolution.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

ResolutionPage g_res;
const char kResolutionClass[] = "ResolutionSelection";

namespace {

const int kDepths[] = {1, 4, 8, 15, 16, 32};
const UINT kDepthNames[] = {314, 315, 316, 319, 317, 318};

int DepthButton(int depth) {
    for (int i = 0; i < 6; ++i)
        if (kDepths[i] == depth) return IDC_DEPTH_FIRST + i;
    return 0;
}

void ShowError(HWND owner, HINSTANCE captionModule, const char* text) {
    char caption[64] = "";
    LoadStringA(captionModule, PAGE_STRING_TITLE, caption, sizeof caption);
    MessageBoxA(owner, text, caption, MB_OK);
}

// Marks the depth's button and names it in group box 789.
void MarkDepth(HWND dialog, int depth) {
    const int button = DepthButton(depth);
    if (!button) return;
    g_res.depthButton = (WORD)button;
    CheckRadioButton(dialog, IDC_DEPTH_FIRST, IDC_DEPTH_LAST, button);
    char name[40];
    PageString(kDepthNames[button - IDC_DEPTH_FIRST], name, sizeof name);
    SetDlgItemTextA(dialog, IDC_GROUP_DEPTH, name);
}

// Destroys the buttons of the depths that no offered mode has.
void ShowDepthButtons(HWND dialog) {
    bool offered[6] = {};
    for (int i = 0; i < g_res.modeCount; ++i) {
        if (g_res.modes[i].identifier == 0xFFFF) continue;
        const int button = DepthButton(DepthKey(g_res.modes[i].depth));
        if (button) offered[button - IDC_DEPTH_FIRST] = true;
    }
    for (int i = 0; i < 6; ++i)
        if (!offered[i]) DestroyWindow(GetDlgItem(dialog, IDC_DEPTH_FIRST + i));
}

// "<width> x <height>".
void ModeText(const ResolutionEntry& e, char* text, size_t size) { snprintf(text, size, "%d x %d", e.width, e.height); }

// Larger depth, then width, then height first.
int CompareModeEntries(const ResolutionEntry& a, const ResolutionEntry& b) {
    if (DepthKey(a.depth) != DepthKey(b.depth)) return DepthKey(a.depth) > DepthKey(b.depth) ? -1 : 1;
    if (a.width != b.width) return a.width > b.width ? -1 : 1;
    if (a.height != b.height) return a.height > b.height ? -1 : 1;
    return 0;
}

// The selected item white on black, the others in the window text's colour (system colour 8)
// on the page brush.
void DrawListItem(const DRAWITEMSTRUCT* d) {
    if (d->itemID == (UINT)-1) return;
    char text[80] = "";
    if (d->CtlID == IDC_MONITOR_LIST) {
        if (d->itemData < RES_MODE_CAPACITY) ModeText(g_res.modes[d->itemData], text, sizeof text);
    } else {
        VirtualShapeName(g_res.modes[g_res.selectedMode], (int)d->itemData, text, sizeof text, d->hwndItem);
    }
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    FillRect(d->hDC, &d->rcItem, selected ? (HBRUSH)GetStockObject(BLACK_BRUSH) : g_res.brush);
    SetBkMode(d->hDC, TRANSPARENT);
    SetTextColor(d->hDC, selected ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOWTEXT));
    TextOutA(d->hDC, d->rcItem.left, d->rcItem.top, text, (int)strlen(text));
}

void PaintChild(HWND dialog) {
    PaintPageLook(dialog, PAGE_KIND_RESOLUTION);
    static const struct {
        int item;
        UINT text;
    } kTexts[] = {{IDC_LABEL_MONITOR, 336}, {IDC_LABEL_DESKTOP, 337}, {IDC_LABEL_COLORS, 304}, {IDC_GROUP_PAGE, 513}};
    char text[120];
    for (const auto& t : kTexts) {
        PageString(t.text, text, sizeof text);
        SetDlgItemTextA(dialog, t.item, text);
    }
    if (g_res.depthButton) {
        PageString(kDepthNames[g_res.depthButton - IDC_DEPTH_FIRST], text, 40);
        SetDlgItemTextA(dialog, IDC_GROUP_DEPTH, text);
    }
}

void Changed() {
    SendMessageA(g_res.sheet, PSM_CHANGED, (WPARAM)g_res.page, 0);
    g_res.changed = true;
}

void RepaintPreview(HWND dialog) { InvalidateRect(GetDlgItem(dialog, IDC_PREVIEW), nullptr, TRUE); }

void ChooseDepth(HWND dialog, int button) {
    if (button == g_res.depthButton) {
        g_res.changed = true;
        PostMessageA(dialog, WM_COMMAND, 1, 0);
        return;
    }
    Changed();
    const ResolutionEntry& now = g_res.modes[g_res.selectedMode];
    const int mode = FillMonitorList(dialog, kDepths[button - IDC_DEPTH_FIRST], g_res.modes, g_res.modeCount,
                                     now.width, now.height);
    if (mode >= 0) g_res.selectedMode = (WORD)mode;
    g_res.selectedSlot = (WORD)FillVirtualList(dialog, g_res.modes[g_res.selectedMode]);
    RepaintPreview(dialog);
    MarkDepth(dialog, kDepths[button - IDC_DEPTH_FIRST]);
}

void ListCommand(HWND dialog, int list, int code) {
    if (code == LBN_DBLCLK) {
        g_res.changed = true;
        PostMessageA(dialog, WM_COMMAND, 1, 0);
        return;
    }
    if (code != LBN_SELCHANGE) return;
    const LRESULT sel = SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    const WORD data = (WORD)SendDlgItemMessageA(dialog, list, LB_GETITEMDATA, (WPARAM)sel, 0);
    if (list == IDC_MONITOR_LIST) {
        if (data == g_res.selectedMode || data >= g_res.modeCount) return;
        g_res.selectedMode = data;
        g_res.selectedSlot = (WORD)FillVirtualList(dialog, g_res.modes[data]);
        Changed();
        RepaintPreview(dialog);
    } else {
        if (data == g_res.selectedSlot || data > 3) return;
        g_res.selectedSlot = data;
        Changed();
        RepaintPreview(dialog);
        InvalidateRect(GetDlgItem(dialog, list), nullptr, TRUE);
    }
}

void PageCommand(HWND window, int command, int code) {
    if (command >= IDC_DEPTH_FIRST && command <= IDC_DEPTH_LAST) {
        ChooseDepth(window, command);
    } else if (command == IDC_MONITOR_LIST || command == IDC_DESKTOP_LIST) {
        ListCommand(window, command, code);
    } else if (command == 304) {
        OpenPageHelp(window, HELP_CONTEXT, 40);
    } else if (command == 2) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        HWND parent = GetParent(window);
        if (IsWindow(parent)) PostMessageA(parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), 2);
    } else if (command == 1) {
        ApplyPageChoice(window);
    }
}

INT_PTR CALLBACK ChildProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 250, 185, dialog, (HMENU)IDC_PREVIEW,
                        PageModule(), nullptr);
        g_res.child = dialog;
        RefreshModeLists(dialog, 1);
        g_res.dialogShown = true;
        return ShowPageChild(dialog);
    case WM_PAINT: PaintChild(dialog); return TRUE;
    case WM_DRAWITEM: DrawListItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMPAREITEM: {
        const auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        if (c->itemData1 >= RES_MODE_CAPACITY || c->itemData2 >= RES_MODE_CAPACITY) return 0;
        SetWindowLongA(dialog, DWL_MSGRESULT, CompareModeEntries(g_res.modes[c->itemData1], g_res.modes[c->itemData2]));
        return CompareModeEntries(g_res.modes[c->itemData1], g_res.modes[c->itemData2]);
    }
    case WM_CTLCOLORLISTBOX:
        if (g_look.GetVeneerMode) SetBkMode((HDC)wParam, g_look.GetVeneerMode(1));
        if (g_look.GetVeneerRGB) SetTextColor((HDC)wParam, g_look.GetVeneerRGB(1));
        return (INT_PTR)g_res.brush;
    case WM_COMMAND: PageCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    }
    return PageInSheet() ? 0 : DefWindowProcA(dialog, msg, wParam, lParam);
}

} // namespace

int DepthKey(int depth) { return depth == 24 ? 32 : depth; }

HMODULE LoadModeListLibrary(HMODULE pageModule) {
    char board[36] = "", key[80], file[MAX_PATH] = "";
    suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_READ, "Board Name", board, sizeof board);
    snprintf(key, sizeof key, "%s\\%s", suite::kCorvaneKey, board);
    // Setup writes the full path; an older installation wrote the bare file name.
    if (!suite::ReadMachineString(key, KEY_READ, "Resolution Data File", file, sizeof file)) {
        ShowError(0, pageModule, "Unable to Locate Registry Setting for Resolution Data File");
        return 0;
    }
    char path[MAX_PATH + 256];
    if (strchr(file, '\\') || strchr(file, ':')) {
        snprintf(path, sizeof path, "%s", file);
    } else {
        char folder[256];
        const int n = suite::ProductDirectory(folder, sizeof folder);
        snprintf(path, sizeof path, "%s%s%s", folder, n > 0 && folder[n - 1] == '\\' ? "" : "\\", file);
    }
    HMODULE library = LoadLibraryA(path);
    if ((UINT_PTR)library >= 32) return library;
    const DWORD error = GetLastError();
    char text[200];
    suite::BuildLoadErrorText(text, sizeof text, path, pageModule, error, KEY_READ);
    ShowError(0, pageModule, text);
    return 0;
}

LONG ReadMonitorMaxResolution(char* buffer, int size) {
    char key[400] = "";
    HDC dc = GetDC(0);
    const bool byDriver = suite::EscapeSupported(dc, 203);
    ReleaseDC(0, dc);
    if (byDriver) {
        char reply[256] = "";
        suite::GetDriverRegistryKey(reply, sizeof reply);
        const char* comma = strchr(reply, ',');
        snprintf(key, sizeof key, "%s", comma ? comma + 1 : "");
    } else {
        char driver[256];
        if (!suite::ReadMachineString("Enum\\Monitor\\Default_Monitor\\0001", KEY_READ, "Driver", driver,
                                      sizeof driver))
            return -1;
        snprintf(key, sizeof key, "System\\CurrentControlSet\\Services\\Class\\%s", driver);
    }
    char maximum[20];
    if (!suite::ReadMachineString(key, KEY_READ, "DriverDesc", buffer, (DWORD)size) ||
        !suite::ReadMachineString(key, KEY_READ, "MaxResolution", maximum, sizeof maximum))
        return -1;
    const char* comma = strchr(maximum, ',');
    if (!comma) return -1;
    const long width = strtol(maximum, nullptr, 10), height = strtol(comma + 1, nullptr, 10);
    return (LONG)(((DWORD)height << 16) | ((DWORD)width & 0xFFFF));
}

BOOL IsNonStandardShape(int width, int height) {
    static const int kShapes[][2] = {{640, 480}, {800, 600}, {1152, 864}, {1200, 1024}, {1600, 1200}};
    for (const auto& s : kShapes)
        if (s[0] == width) return s[1] != height;
    return 0;
}

void CapModeList(ResolutionEntry* table, LONG maximum, LONG screen) {
    char capping[50];
    if (!suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_READ, "Resolution Capping", capping,
                                  sizeof capping) ||
        lstrcmpiA(capping, "ON") != 0)
        return;
    if (maximum == 0 || screen == 0) return;
    const int cap = (int)((DWORD)maximum & 0xFFFF);
    const int width = (int)((DWORD)screen & 0xFFFF), height = (int)((DWORD)screen >> 16);
    const int limit = width <= cap || IsNonStandardShape(width, height) ? cap : width;
    for (int i = 0; i < RES_MODE_CAPACITY; ++i) {
        const int w = table[i].width;
        if (w > limit || (w > cap && w < width)) table[i].identifier = 0xFFFF;
    }
}

int FindModeEntry(const ResolutionEntry* table, int count, const ResolutionEntry& key) {
    for (int i = 0; i < count; ++i)
        if (DepthKey(table[i].depth) == DepthKey(key.depth) && table[i].height == key.height &&
            table[i].width == key.width)
            return i;
    return -1;
}

void RepaintList(HWND list, int oldTop) {
    if (SendMessageA(list, LB_GETTOPINDEX, 0, 0) == oldTop) return;
    int low = 0, high = 0;
    GetScrollRange(list, SB_VERT, &low, &high);
    SetScrollRange(list, SB_VERT, 0, 0, FALSE);
    InvalidateRect(list, nullptr, TRUE);
    SetScrollRange(list, SB_VERT, low, high, FALSE);
}

int FillMonitorList(HWND dialog, int depth, const ResolutionEntry* table, int count, int width, int height) {
    HWND list = GetDlgItem(dialog, IDC_MONITOR_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        if (table[i].identifier != 0xFFFF && DepthKey(table[i].depth) == depth)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)i);
    const ResolutionEntry key{0, (int16_t)width, (int16_t)height, (int16_t)depth, 0};
    const int found = FindModeEntry(table, count, key);
    if (found >= 0 && table[found].identifier != 0xFFFF) {
        const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        SendMessageA(list, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)found);
        RepaintList(list, (int)top);
        return found;
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    return (int)SendMessageA(list, LB_GETITEMDATA, 0, 0);
}

int RefreshModeLists(HWND dialog, BOOL force) {
    HDC dc = GetDC(0);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(0, dc);
    char description[256];
    const LONG maximum = ReadMonitorMaxResolution(description, sizeof description);
    const int seen[4] = {width, height, bits, (int)maximum};
    if (!force && memcmp(seen, g_res.screenMemory, sizeof seen) == 0) return 0;
    memcpy(g_res.screenMemory, seen, sizeof seen);

    HMODULE library = LoadModeListLibrary(PageModule());
    if (!library) return 0;
    auto getResolutions = Bind<GETRESOLUTIONSPROC>(library, "GetResolutions");
    auto getMonitor = Bind<GETCURRENTMONITORRESOLUTIONPROC>(library, "GetCurrentMonitorResolution");
    auto getVirtual = Bind<GETCURRENTVIRTUALRESOLUTIONPROC>(library, "GetCurrentVirtualResolution");
    ResolutionEntry current{};
    VirtualSize currentVirtual{};
    const DWORD listed = getResolutions ? getResolutions(g_res.modes, RES_MODE_CAPACITY, g_res.spare, RES_MODE_CAPACITY)
                                        : (DWORD)MODELIST_FAILED;
    const int monitor = getMonitor ? getMonitor(&current) : MODELIST_FAILED;
    const int virt = getVirtual ? getVirtual(&currentVirtual) : MODELIST_FAILED;
    CapModeList(g_res.modes, maximum, (LONG)(((DWORD)height << 16) | (DWORD)width));
    if (listed == (DWORD)MODELIST_FAILED || monitor == MODELIST_FAILED || virt == MODELIST_FAILED) {
        char text[100] = "";
        auto message = Bind<GETRESERRORMESSAGEPROC>(library, "GetResErrorMessage");
        if (message) message(text, sizeof text);
        ShowError(dialog, (HINSTANCE)GetWindowLongA(dialog, GWL_HINSTANCE), text);
        FreeLibrary(library);
        return 0;
    }
    FreeLibrary(library);
    g_res.modeCount = (WORD)(listed >> 16);
    if (g_res.modeCount > RES_MODE_CAPACITY) g_res.modeCount = RES_MODE_CAPACITY;
    ShowDepthButtons(dialog);

    // The mode in force may be missing from the table (a mode the library does not list):
    // the lists then start at their first item instead of indexing the table with -1.
    const int found = FindModeEntry(g_res.modes, g_res.modeCount, current);
    const ResolutionEntry& shown = found >= 0 ? g_res.modes[found] : current;
    const int depth = DepthKey(shown.depth);
    g_res.currentWidth = shown.width;
    g_res.currentHeight = shown.height;
    const int selected = FillMonitorList(dialog, depth, g_res.modes, g_res.modeCount, shown.width, shown.height);
    g_res.selectedMode = (WORD)(selected >= 0 && selected < g_res.modeCount ? selected : 0);
    g_res.selectedSlot = (WORD)FillVirtualList(dialog, g_res.modes[g_res.selectedMode]);
    g_res.appliedSlot = g_res.selectedSlot;
    g_res.appliedMode = g_res.selectedMode;
    g_res.depthButton = 0;
    MarkDepth(dialog, depth);
    return 1;
}

void RestoreAppliedSelection(HWND dialog, WORD appliedMode, WORD appliedSlot) {
    const ResolutionEntry& applied = g_res.modes[appliedMode];
    FillMonitorList(dialog, DepthKey(applied.depth), g_res.modes, g_res.modeCount, applied.width, applied.height);
    g_res.selectedMode = appliedMode;
    FillVirtualList(dialog, applied);
    g_res.selectedSlot = appliedSlot;
    SelectSlotItem(GetDlgItem(dialog, IDC_DESKTOP_LIST), appliedSlot);
    RepaintPreview(dialog);
    SendMessageA(g_res.sheet, PSM_UNCHANGED, (WPARAM)g_res.page, 0);
    g_res.changed = false;
    MarkDepth(dialog, DepthKey(applied.depth));
}

// ---- the page's hooks and the library's exports ------------------------------------------------------

void ResolutionCreate(HWND page, LPARAM) {
    g_res.page = page;
    g_res.brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    g_res.sheet = GetParent(page);
    if (LoadPageLook(page)) CreatePageChild(page, 116, 117, ChildProc);
}

void ResolutionSetActive(HWND) {
    if (g_res.child) {
        RefreshModeLists(g_res.child, 0);
        InvalidateRect(g_res.child, nullptr, TRUE);
    }
}

void ResolutionApply(HWND page, BOOL) {
    HWND settings = FindWindowExA(GetParent(page), 0, kResolutionClass, "Settings");
    if (!(settings && IsWindowVisible(settings)) && g_res.child) PageCommand(g_res.child, 1, 0);
}

void ResolutionReset(HWND page) { PageCommand(page, 2, 0); }

void ResolutionDestroy(HWND page) {
    if (g_res.brush) DeleteObject(g_res.brush);
    g_res.brush = 0;
    QuitPageHelp(page);
    g_res.dialogShown = false;
    g_res.page = 0;
    g_res.child = 0;
}

BOOL WINAPI ResolutionEntryProc(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        FreeLookLibrary();
        UnregisterClassA(kPreviewClass, module);
        return TRUE;
    }
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    if (LOWORD(GetLumetraWord(WORD_DRIVER_OK)) == 0) return FALSE;
    RegisterPageClass(module, PreviewProc, {kPreviewClass, PageBrush::Window});
    HMODULE library = LoadModeListLibrary(module);
    if (!library) return FALSE;
    FreeLibrary(library);
    return TRUE;
}

WINEXPORT DWORD WINAPI Initialize(DWORD) { return LOWORD(GetLumetraWord(WORD_DRIVER_OK)); }

WINEXPORT DWORD WINAPI ChangeSettings(HWND parent) {
    if (g_res.dialogShown) return 1;
    HMODULE library = LoadModeListLibrary(PageModule());
    if (!library) return 0;
    FreeLibrary(library);
    const int size = GetLumetraWord(WORD_VIEW_WIDTH) > 560 && GetLumetraWord(WORD_VIEW_HEIGHT) > 560 ? 560 : 440;
    const POINT at = PlaceInView(size, size);
    OpenPageWindow(kResolutionClass, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                   parent, at.x, at.y, size, size);
    return 1;
}

WINEXPORT void WINAPI ViewReset() {
    HWND window = g_res.page ? g_res.page : FindWindowExA(0, 0, kResolutionClass, nullptr);
    if (window && !g_res.applying && g_res.child) RefreshModeLists(g_res.child, 1);
}

WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(513, 512); }

WINEXPORT DWORD WINAPI Activate() {
    ChangeSettings(0);
    return 1;
}
