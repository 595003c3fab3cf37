// pageoptions.DLL: the options page. Every visible on/off option of the two option roots is a
// check box; apply writes the changed settings back, sends each to the display driver and
// restarts Windows when an option asks for it. The OpenGL box switches the board's OpenGL
// driver on and off by renaming its entry in the OpenGLDrivers key.
#include <cstdio>
#include <cstring>

#include "optionmodel.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "restart.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace {

// The check box of slot s gets id 400 + s. That range ends at 400 + OPTION_SLOTS and has to stay
// below the OpenGL box's 501. IDC_RESTART_CURSOR names the hourglass cursor that the restart
// shows.
#define IDC_HEADING 164
#define IDC_OPTION_FIRST 400
#define IDC_OPENGL 501
#define IDC_RESTART_CURSOR 770
#define PAGE_KIND_OPTIONS 10

constexpr const char kOwnClass[] = "QXOptionsInfo";
constexpr const char* kOpenGLDrivers = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OpenGLDrivers";

// The page's state for the process. shown keeps ChangeSettings from opening a second window.
// openGL is the OpenGL box's state as last read or applied. initText stays 0 until the module is
// attached.
struct OptionsPage {
    HWND page;
    bool shown;
    int width, height; // the last layout's client size
    char openGLName[32]; // "VX4", "VX4_disabled" or "" (no box)
    BOOL openGL;
    UINT initText;
};
OptionsPage g_page;

// Builds the registry path of an option root. Root 0 is a fixed key; any other root puts the board
// name read from the current settings into the path. It fails when the buffer is under 100 (or
// 120) bytes, when the name can't be read, or when snprintf would truncate the path.
bool OptionsRoot(int root, char* path, int size) {
    if (root == 0) return size >= 100 && snprintf(path, (size_t)size, "SOFTWARE\\Corvane\\Lumetra\\Options") < size;
    char board[40];
    if (size < 120 || !suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_ALL_ACCESS, "Board Name", board,
                                                sizeof board))
        return false;
    return snprintf(path, (size_t)size, "SOFTWARE\\Corvane\\%s\\Options", board) < size;
}

// Only slots that have a box get text. The texts are fetched again on each call, so a language
// change reaches boxes that already exist.
void SetTexts(HWND page) {
    SetDlgItemTextA(page, IDC_HEADING, "Advanced Corvane Options");
    for (int slot = 0; slot < OPTION_SLOTS; ++slot) {
        char text[256];
        if (!GetDlgItem(page, IDC_OPTION_FIRST + slot)) continue;
        OptionDisplayText(OptionsRoot, slot, text, sizeof text);
        SetDlgItemTextA(page, IDC_OPTION_FIRST + slot, text);
    }
}

// The size is stored before the early return, so that UpdateStatusForZoom can replay the last
// layout.
void Layout(HWND page, int width, int height) {
    g_page.width = width;
    g_page.height = height;
    HFONT font = PageFont();
    HWND heading = GetDlgItem(page, IDC_HEADING);
    SendMessageA(heading, WM_SETFONT, (WPARAM)font, 0);
    MoveWindow(heading, 18, 76, width / 2, 32, TRUE);
    const int left = 32, top = 112, right = width - 32, bottom = height - 32;
    const int n = CountShownOptions(OptionsRoot);
    if (n == 0) return;
    const int column = (right - left + 15) / 2, area = bottom - top;
    HDC dc = GetDC(page);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(page, dc);
    // Each row is the larger of the font height and an equal share of the area after 12-unit gaps.
    // Example: height 400 gives area 368 - 112 = 256. With 8 options, (256 - 96 + 12) / 8 = 21,
    // which beats a 13-pixel font. The gap is then (256 - 168) / 8 = 11.
    const int rowHeight = tm.tmHeight > (area - 12 * n + 12) / n ? tm.tmHeight : (area - 12 * n + 12) / n;
    const int gap = (area - n * rowHeight) / n;
    int x = left - 15, y = top, placed = 0;
    for (int id = IDC_OPTION_FIRST; id < IDC_OPTION_FIRST + OPTION_SLOTS; ++id) {
        HWND box = GetDlgItem(page, id);
        if (!box) continue;
        // The tenth box starts the second column at the top, so the first column holds nine boxes.
        // Example: width 500 makes column (468 - 32 + 15) / 2 = 225, and the second column starts
        // at x 230.
        if (++placed == 10) {
            x = column + 5;
            y = top;
        }
        SendMessageA(box, WM_SETFONT, (WPARAM)font, 0);
        MoveWindow(box, x, y, column, rowHeight, TRUE);
        y += rowHeight + gap;
    }
    // The OpenGL box goes in the next row after the last option, in the same column.
    if (HWND box = GetDlgItem(page, IDC_OPENGL)) {
        SendMessageA(box, WM_SETFONT, (WPARAM)font, 0);
        MoveWindow(box, x, y, column, rowHeight, TRUE);
    }
}

// Reads the OpenGLDrivers value `name`; its text terminated within `size`.
bool ReadDriverValue(HKEY key, const char* name, char* text, DWORD size) {
    // Asking for size - 1 bytes leaves room for a terminator even when the stored string has none.
    // A stored terminator is counted in got, so the extra 0 at text[got] changes nothing.
    DWORD type = 0, got = size - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &got) != ERROR_SUCCESS) return false;
    text[got < size ? got : size - 1] = 0;
    return true;
}

// The boxes are BS_CHECKBOX, not auto boxes, so OptionsCommand does the toggling. Their zero size
// is replaced by Layout.
void CreateControls(HWND page) {
    CreateWindowExA(WS_EX_TRANSPARENT, "Static", "", WS_CHILD | WS_VISIBLE | SS_SUNKEN, 0, 0, 0, 0, page,
                    (HMENU)IDC_HEADING, PageModule(), nullptr);
    for (int slot = 0; slot < OPTION_SLOTS; ++slot) {
        char text[256];
        if (!OptionDisplayText(OptionsRoot, slot, text, sizeof text)) continue;
        CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 0, 0, 0, 0, page,
                        (HMENU)(UINT_PTR)(IDC_OPTION_FIRST + slot), PageModule(), nullptr);
        OptionRecord r{};
        ReadOptionBySlot(OptionsRoot, slot, &r);
        CheckDlgButton(page, IDC_OPTION_FIRST + slot, OptionNumber(r.currentSetting));
    }
    // The enabled name is tried first, then the disabled one. With neither present, openGLName
    // stays empty, and the rest of the page treats that as "no OpenGL box".
    g_page.openGLName[0] = 0;
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOpenGLDrivers, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        char value[33];
        if (ReadDriverValue(key, "VX4", value, sizeof value)) strcpy(g_page.openGLName, "VX4");
        else if (ReadDriverValue(key, "VX4_disabled", value, sizeof value)) strcpy(g_page.openGLName, "VX4_disabled");
        RegCloseKey(key);
    }
    if (g_page.openGLName[0]) {
        g_page.openGL = strcmp(g_page.openGLName, "VX4") == 0;
        CreateWindowExA(0, "Button", "Enable OpenGL Acceleration", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 0, 0, 0, 0,
                        page, (HMENU)IDC_OPENGL, PageModule(), nullptr);
        CheckDlgButton(page, IDC_OPENGL, g_page.openGL);
    }
}

// shown is set before the look loads. Even if loading fails, ChangeSettings won't open a second
// window.
void CreatePageWindow(HWND page, LPARAM) {
    g_page.page = page;
    g_page.shown = true;
    if (!LoadPageLook(page)) return;
    CreateControls(page);
    SetTexts(page);
}

// The OpenGL driver's entry moves to its other name: written under the new name first, so
// that a failure never loses it, and only then removed under the old one.
void MoveDriverValue(HKEY key, const char* from, const char* to) {
    char text[33];
    if (!ReadDriverValue(key, from, text, sizeof text)) return;
    if (RegSetValueExA(key, to, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text)) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, from);
}

// The VX4 and Cascade3D entries move together, in the same direction. Any other name leaves the
// key as it is, and a missing source entry is skipped by MoveDriverValue.
void RenameOpenGL(const char* newName) {
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOpenGLDrivers, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    if (strcmp(newName, "VX4") == 0) {
        MoveDriverValue(key, "VX4_disabled", "VX4");
        MoveDriverValue(key, "Cascade3D_disabled", "Cascade3D");
    } else if (strcmp(newName, "VX4_disabled") == 0) {
        MoveDriverValue(key, "VX4", "VX4_disabled");
        MoveDriverValue(key, "Cascade3D", "Cascade3D_disabled");
    }
    RegCloseKey(key);
}

// One changed option: its slot and its new value, 0 or 1.
struct Change {
    int slot;
    uint32_t value;
};

// True if any changed option's record asks for a Windows restart; false for n = 0.
bool AskRestart(const Change* changes, int n) {
    bool restart = false;
    for (int i = 0; i < n; ++i) {
        OptionRecord r{};
        ReadOptionBySlot(OptionsRoot, changes[i].slot, &r);
        restart |= r.restartWindows != 0;
    }
    return restart;
}

// An option's escape goes out only if its number is non-zero and the driver answers
// QUERYESCSUPPORT for it. The request carries the record's subfunction and the new value.
void SendOptionEscapes(HWND page, const Change* changes, int n) {
    for (int i = 0; i < n; ++i) {
        OptionRecord r{};
        ReadOptionBySlot(OptionsRoot, changes[i].slot, &r);
        HDC dc = GetDC(page);
        const DWORD escape = r.driverEscape;
        if (escape && ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr)) {
            const OptionEscapeRequest request{r.escapeSubfunction, changes[i].value};
            ExtEscape(dc, (int)escape, sizeof request, reinterpret_cast<LPCSTR>(&request), 0, nullptr);
        }
        ReleaseDC(page, dc);
    }
}

// The order is: collect the boxes that differ from the stored setting, ask about a restart, write,
// restart, send the escapes, then move the OpenGL entry. Declining the restart returns before any
// of this is written or sent. changes holds one entry per slot at most, so OPTION_SLOTS entries
// are enough.
void ApplyOptions(HWND page) {
    Change changes[OPTION_SLOTS];
    int n = 0;
    for (int slot = 0; slot < OPTION_SLOTS; ++slot) {
        if (!GetDlgItem(page, IDC_OPTION_FIRST + slot)) continue;
        OptionRecord r{};
        ReadOptionBySlot(OptionsRoot, slot, &r);
        const uint32_t now = IsDlgButtonChecked(page, IDC_OPTION_FIRST + slot) ? 1 : 0;
        if (now != OptionNumber(r.currentSetting)) changes[n++] = Change{slot, now};
    }
    const bool restart = AskRestart(changes, n);
    if (restart) {
        char text[256] = "", caption[40] = "";
        PageString(3344, text, sizeof text);
        LoadStringA(PageModule(), PAGE_STRING_TITLE, caption, sizeof caption);
        if (MessageBoxA(page, text, caption, MB_ICONQUESTION | MB_YESNO) == IDNO) return;
    }
    for (int i = 0; i < n; ++i) {
        OptionRecord r{};
        ReadOptionBySlot(OptionsRoot, changes[i].slot, &r);
        // The new value goes into the first four bytes of currentSetting, where OptionNumber reads
        // it back.
        memcpy(r.currentSetting, &changes[i].value, sizeof changes[i].value);
        WriteOptionBySlot(OptionsRoot, changes[i].slot, &r);
    }
    if (restart) {
        static const char* const kProgram[] = {"MODEBOOT95.EXE"};
        suite::RestartWithPrograms(kProgram, 1, false, PageModule(), IDC_RESTART_CURSOR);
    }
    SendOptionEscapes(page, changes, n);
    // The driver entry moves only when the box differs from the state last read or applied. openGL
    // then records the box.
    if (g_page.openGLName[0] && (IsDlgButtonChecked(page, IDC_OPENGL) != 0) != (g_page.openGL != 0)) {
        RenameOpenGL(strcmp(g_page.openGLName, "VX4") != 0 ? "VX4" : "VX4_disabled");
        g_page.openGL = IsDlgButtonChecked(page, IDC_OPENGL) != 0;
    }
}

// Clicks on option boxes toggle the box and tell the sheet the page changed. Command 1 applies and
// then closes like command 2. Outside a sheet, the page's own window closes. The parent hears 1
// for apply or 2 for cancel.
void OptionsCommand(HWND page, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    if (id == IDC_OPENGL || (id >= IDC_OPTION_FIRST && id < IDC_OPTION_FIRST + OPTION_SLOTS)) {
        CheckDlgButton(page, id, IsDlgButtonChecked(page, id) ? 0 : 1);
        SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
        return;
    }
    if (id == 1) ApplyOptions(page);
    if (id == 1 || id == 2) {
        if (!PageInSheet()) PostMessageA(page, WM_CLOSE, 0, 0);
        HWND parent = GetParent(page);
        if (IsWindow(parent)) PostMessageA(parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), id == 1 ? 1 : 2);
    }
}

void Help(HWND) { MessageBoxA(0, "Advanced Corvane Options", "Lumetra IV", MB_OK); }

// Reset takes the cancel path.
void Reset(HWND page) { OptionsCommand(page, 2, 0); }

// Applies through command 1, then clears the sheet's changed mark.
void Apply(HWND page, BOOL) {
    OptionsCommand(page, 1, 0);
    SendMessageA(GetParent(page), PSM_UNCHANGED, (WPARAM)page, 0);
}

void SetActive(HWND page) {
    SetTexts(page);
    RECT rc;
    GetClientRect(page, &rc);
    Layout(page, rc.right, rc.bottom);
}

// Clearing shown lets ChangeSettings open the window again. The parent is told with 0, which is
// neither apply nor cancel.
void Destroy(HWND page) {
    g_page.shown = false;
    HWND parent = GetParent(page);
    if (IsWindow(parent)) PostMessageA(parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), 0);
    WinHelpA(page, "LUMETRA.HLP", HELP_QUIT, 0);
}

// Minimizing or closing the own window cancels it.
LRESULT Message(HWND page, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    // A registered message's id is known only at run time, so it can't be a case of the switch.
    // The 0 test keeps it from matching before attach.
    if (g_page.initText && msg == g_page.initText) {
        SetTexts(page);
        return 0;
    }
    switch (msg) {
    case WM_SIZE: Layout(page, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_PAINT: PaintPageLook(page, PAGE_KIND_OPTIONS); return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam, so the command is masked with 0xFFF0 before
        // comparing. Posting command 2 sends both cases through the cancel path.
        if ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_CLOSE) {
            PostMessageA(page, WM_COMMAND, 2, 0);
            return 0;
        }
        break;
    }
    *handled = false;
    return 0;
}

// Attaching fails, and the library doesn't load, when no option is shown. The zoom message is
// registered, but its id is not kept.
BOOL WINAPI OptionsEntry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        FreeLookLibrary();
        return TRUE;
    }
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    if (CountShownOptions(OptionsRoot) == 0) return FALSE;
    g_page.initText = RegisterWindowMessageA("QX_INIT_INTL_TEXT");
    RegisterWindowMessageA("QX_CHANGE_ZOOM");
    return TRUE;
}

// 3344 is the restart question asked by ApplyOptions. 1408 and 2944 are the ids GetStringIds
// returns.
const ResString kStrings[] = {
    {PAGE_STRING_TITLE, "Options"},
    {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"},
    {436, "Unable to load Lumetra Motif."},
    {1408, "&Options"},
    {2944, "Options"},
    {3344, "You must restart your computer before the new settings will take place.\n\nDo you want to restart "
           "your computer now?"},
};
// The own window's menu: the page's two commands.
const ResMenuItem kMenuItems[] = {{MF_STRING, 1, "&Apply", nullptr, 0}, {MF_STRING, 2, "&Close", nullptr, 0}};
// OPTIONS_MENU is the own window's menu. Its items send commands 1 and 2, which OptionsCommand
// treats as apply and close.
const ResMenu kMenus[] = {{0, "OPTIONS_MENU", RES_LIST(kMenuItems)}};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "pageoptions_art.inc"

const ResIcon kIcons[] = {{200, nullptr, 32, 32, kArtworkIconChecklist, kArtworkIconChecklistSmall},
                          {PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconChecklist, kArtworkIconChecklistSmall}};

// The hourglass that RestartWithPrograms is given by id, with its hot spot at (15, 15).
const ResIcon kCursors[] = {{IDC_RESTART_CURSOR, nullptr, 32, 32, kArtworkIconHourglass, nullptr, 15, 15}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_LIST(kMenus), RES_NONE, RES_LIST(kIcons),
                                    RES_LIST(kCursors)};

// Pairs a control id with a help topic. -1 gives the heading no topic, and {0, 0} ends the table.
const HelpIdEntry kHelpIds[] = {{210, 1200}, {200, 1202}, {164, (DWORD)-1}, {0, 0}};

} // namespace

WINEXPORT WORD WINAPI FeatureVersion() { return 1; }
// The number of shown options; 0 here matches the attach refusal.
WINEXPORT DWORD WINAPI Initialize(DWORD) { return (DWORD)CountShownOptions(OptionsRoot); }
WINEXPORT void WINAPI ViewReset() {}
// 1408 in the low word, 2944 in the high word.
WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(1408, 2944); }

// page is never cleared, so IsWindow guards against a destroyed window. The stored width and
// height repeat the last layout.
WINEXPORT DWORD WINAPI UpdateStatusForZoom() {
    if (g_page.page && IsWindow(g_page.page)) {
        SetTexts(g_page.page);
        Layout(g_page.page, g_page.width, g_page.height);
    }
    return 1;
}

// While the page is shown, it returns 1 without opening anything.
WINEXPORT DWORD WINAPI ChangeSettings(HWND parent) {
    if (g_page.shown) return 1;
    OpenInformationWindow(kOwnClass, parent);
    return 1;
}

const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(6), .location = "", .helpIds = kHelpIds, .entry = OptionsEntry,
    .ownWindow = {kOwnClass, PageBrush::Window, "OPTIONS_MENU", true},
    .create = CreatePageWindow, .command = OptionsCommand, .apply = Apply, .reset = Reset, .help = Help,
    .setActive = SetActive, .destroy = Destroy, .message = Message, .focusFirstTabStop = false,
    .languageAccess = KEY_ALL_ACCESS, .psnHelpTopic = 30, .helpDirectoryBuffer = 80, .helpNameBuffer = 80,
};

DECLARE_MODULE_WITH_RESOURCES("pageoptions.DLL", PageDllMain, &kResources,
                              PAGE_FRAMEWORK_EXPORTS(FEATURE_ORD_GETCLSIDLOCATIONSTRING),
                              PAGE_CONTRACT_EXPORTS,
                              MODULE_EXPORT_FN(FEATURE_ORD_UPDATESTATUSFORZOOM, UpdateStatusForZoom))
