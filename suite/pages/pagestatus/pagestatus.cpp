// pagestatus.DLL: the status page. A tree of what the board, its BIOS and its drivers report
// through the board-information library; while the page is active, Alt+I and Alt+P copy the
// same with the options' settings to the clipboard. Only the first process that loads the
// library offers the feature (the "Status Instance File" counts them).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "plat/module.h"
#include "plat/resources.h"
#include "status.h"
#include "suite_helpers.h"
#include "suite_text.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/kernel_files.h"
#include "win32/version.h"

namespace {

// The own window's class: registered through ownWindow and opened by ChangeSettings.
constexpr const char kOwnClass[] = "QXStatusInfo";

// `page` and `child` are set by CreatePageWindow and `child` is cleared by Destroy; `shown` keeps
// ChangeSettings from opening a second window; `instance` comes from OpenInstanceFile at process
// attach; `hook` is non-zero only while the page is active.
struct StatusPage {
    HWND page, child;
    bool shown;
    DWORD instance;
    HHOOK hook;
};
StatusPage g_status;

// The product directory joined with the file name; when the directory is empty the path begins
// with a backslash.
void InstanceFilePath(char* path, int size) {
    char folder[128] = "";
    suite::ProductDirectory(folder, sizeof folder);
    snprintf(path, (size_t)size, "%s\\Status Instance File", folder);
}

// This process's number: 0 for the first process, then one more for each later load. The
// number is read within the file's bytes (an empty file counts as 0) and the next one is
// written over it within its length.
DWORD OpenInstanceFile() {
    char path[160];
    InstanceFilePath(path, sizeof path);
    // CREATE_NEW succeeds only when the file is absent, which makes this process the first.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
    DWORD done = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, "0", 1, &done, nullptr);
        CloseHandle(file);
        return 0;
    }
    file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    // A file that exists but cannot be opened, for instance while another process holds it (share
    // mode 0), gives 1, so this process does not count as the first.
    if (file == INVALID_HANDLE_VALUE) return 1;
    char text[16] = "";
    DWORD length = 0;
    ReadFile(file, text, sizeof text - 1, &length, nullptr);
    DWORD n = 0;
    // Digits are read until the first other byte, at most 15 bytes; the bound stops n from growing
    // once it reaches 100000000.
    for (DWORD i = 0; i < length && text[i] >= '0' && text[i] <= '9' && n < 100000000; ++i)
        n = n * 10 + (DWORD)(text[i] - '0');
    char next[16];
    const int digits = snprintf(next, sizeof next, "%lu", (unsigned long)(n + 1));
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    WriteFile(file, next, (DWORD)digits < length ? (DWORD)digits : length, &done, nullptr);
    CloseHandle(file);
    return n + 1;
}

// The caption is the page module's title string; the box has no owner window.
void ErrorBox(const char* text) {
    char caption[40] = "";
    LoadStringA(PageModule(), PAGE_STRING_TITLE, caption, sizeof caption);
    MessageBoxA(0, text, caption, MB_OK);
}

// A text-only item; the result is the new item, or null when the tree refuses it.
HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text) {
    TVINSERTSTRUCTA in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in));
}

// Resolves the family's three exports by ordinal and does nothing when any is missing. Each item's
// label id is looked up in `instance`, then the page module, then the library; with TVI_FIRST for
// item 0 and TVI_LAST after, the items keep the library's order.
void FillFamily(HWND tree, HMODULE library, HMODULE instance, const InfoFamily& f, HTREEITEM heading) {
    auto total = Ordinal<InfoTotalProc>(library, f.total);
    auto label = Ordinal<InfoLabelProc>(library, f.label);
    auto value = Ordinal<InfoStringProc>(library, f.string);
    if (!total || !label || !value) return;
    const int n = total();
    for (int item = 0; item < n; ++item) {
        char name[50] = "", data[50] = "", line[128];
        const UINT id = label(item);
        if (LoadStringA(instance, id, name, sizeof name) <= 0 && LoadStringA(PageModule(), id, name, sizeof name) <= 0)
            LoadStringA(library, id, name, sizeof name);
        value(item, instance, data, sizeof data);
        // Forced in case the export filled all 50 bytes without a terminator.
        data[sizeof data - 1] = 0;
        snprintf(line, sizeof line, "%s:  %s", name, data);
        Insert(tree, heading, item == 0 ? TVI_FIRST : TVI_LAST, line);
    }
}

// The board's OpenGL driver (the "VX4" entry of the OpenGL drivers) and its file version:
// "v1.2.3.4", or "v1.3.4" when the second part is 0.
BOOL GetIcdVersion(char* name, int nameSize, char* version, int versionSize) {
    OSVERSIONINFOA os{};
    os.dwOSVersionInfoSize = sizeof os;
    GetVersionExA(&os);
    // The Windows 9x platform keeps the OpenGL drivers under the Windows key, every other platform
    // under the Windows NT key.
    const char* key = os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS
                          ? "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OpenGLDrivers"
                          : "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\OpenGLDrivers";
    // `name` receives the driver's file name, which is then handed to the version functions.
    if (!suite::ReadMachineString(key, KEY_ALL_ACCESS, "VX4", name, (DWORD)nameSize)) return 0;
    DWORD handle = 0;
    char block[2048];
    void* root = nullptr;
    UINT length = 0;
    // The length test makes sure the root block holds a whole VS_FIXEDFILEINFO before it is read.
    if (!GetFileVersionInfoSizeA(name, &handle) || !GetFileVersionInfoA(name, handle, sizeof block, block) ||
        !VerQueryValueA(block, "\\", &root, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(root);
    const DWORD ms = info->dwFileVersionMS, ls = info->dwFileVersionLS;
    // The low word of the most significant part is the second number; when it is 0 that number is
    // left out.
    if (LOWORD(ms))
        snprintf(version, (size_t)versionSize, "v%d.%d.%d.%d", HIWORD(ms), LOWORD(ms), HIWORD(ls), LOWORD(ls));
    else
        snprintf(version, (size_t)versionSize, "v%d.%d.%d", HIWORD(ms), HIWORD(ls), LOWORD(ls));
    return 1;
}

// Clears the tree and inserts the three headings even when the library fails to load, in which
// case they stay empty. Only the third heading gets the OpenGL driver line; the library loaded
// here is freed at the end.
void FillStatusTree(HWND dialog, HMODULE instance) {
    HWND tree = GetDlgItem(dialog, IDC_TREE);
    SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
    char heading[128];
    char error[300];
    HMODULE library =
        LoadBoardInfoLibrary((HMODULE)GetWindowLongA(dialog, GWL_HINSTANCE), instance, error, sizeof error);
    for (int i = 0; i < 3; ++i) {
        LoadStatusString(instance, kInfoFamilies[i].heading, heading, sizeof heading);
        HTREEITEM h = Insert(tree, TVI_ROOT, i == 0 ? TVI_FIRST : TVI_LAST, heading);
        if (h && library) FillFamily(tree, library, instance, kInfoFamilies[i], h);
        char name[260], version[64], line[400];
        if (h && library && i == 2 && GetIcdVersion(name, sizeof name, version, sizeof version)) {
            snprintf(line, sizeof line, "ICD DLL (%s):  %s", name, version);
            Insert(tree, h, TVI_LAST, line);
        }
    }
    if (library) FreeLibrary(library);
}

LRESULT CALLBACK ClipboardKeyProc(int code, WPARAM key, LPARAM info) {
    if (code == HC_ACTION && (GetKeyState(VK_MENU) & 0x8000)) {
        const char c = (char)(key & 0xFF);
        if (c == 'I' || c == 'i' || c == 'P' || c == 'p') {
            HMODULE language = (c == 'I' || c == 'i') ? LoadPageLanguageLibrary() : 0;
            CopyStatusToClipboard(language ? language : PageModule());
            // Freed once the copy is done; the clipboard holds its own block of the text.
            suite::FreeLibraryIfLoaded(language);
            MessageBeep(MB_ICONEXCLAMATION);
            return 1;
        }
    }
    return CallNextHookEx(g_status.hook, code, key, info);
}

// Repeated calls with the same `on` do nothing; the hook watches only the calling thread.
void SetClipboardKeyHook(bool on) {
    if (on && !g_status.hook) g_status.hook = SetWindowsHookExA(WH_KEYBOARD, ClipboardKeyProc, 0, GetCurrentThreadId());
    if (!on && g_status.hook) {
        UnhookWindowsHookEx(g_status.hook);
        g_status.hook = 0;
    }
}

// Texts and tree come from the language library when it loads, else from the page module; nothing
// is set before the child exists.
void SetPageTexts(HWND page) {
    HMODULE language = LoadPageLanguageLibrary();
    HMODULE instance = language ? language : PageModule();
    char text[100];
    if (g_status.child) {
        LoadStatusString(instance, 2817, text, sizeof text);
        SetDlgItemTextA(g_status.child, IDC_HEADING, text);
        LoadStatusString(instance, 2820, text, sizeof text);
        SetDlgItemTextA(g_status.child, IDC_GROUP, text);
        FillStatusTree(g_status.child, instance);
    }
    suite::FreeLibraryIfLoaded(language);
    (void)page;
}

// ChildProc answers command 304 by opening help context 90.
void Help(HWND) { PostMessageA(g_status.child, WM_COMMAND, 304, 0); }

// Stops the key hook; an own window is closed, and the parent is told with 2 that the page closed.
void Reset(HWND page) {
    SetClipboardKeyHook(false);
    if (!PageInSheet()) PostMessageA(page, WM_CLOSE, 0, 0);
    if (IsWindow(GetParent(page))) PostMessageA(GetParent(page), WM_PAGE_CLOSED, (WPARAM)PageModule(), 2);
}

// The page has nothing to apply: Apply, and leaving the page, only mark the sheet unchanged.
void Apply(HWND page, BOOL) { SendMessageA(GetParent(page), PSM_UNCHANGED, (WPARAM)page, 0); }

// Leaving the page stops the key copy before the sheet is marked unchanged.
void KillActive(HWND page) {
    SetClipboardKeyHook(false);
    Apply(page, FALSE);
}

void SetActive(HWND page) {
    SetPageTexts(page);
    SetClipboardKeyHook(true);
}

// Within a sheet unhandled messages return 0, as a dialog procedure does; an own window passes
// them to DefWindowProcA.
INT_PTR CALLBACK ChildProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return ShowPageChild(dialog);
    case WM_PAINT: PaintPageLook(dialog, PAGE_KIND_STATUS); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == 304) {
            OpenPageHelp(dialog, HELP_CONTEXT, 90);
            return TRUE;
        }
        break;
    }
    return PageInSheet() ? 0 : DefWindowProcA(dialog, msg, wParam, lParam);
}

// A trial load of the board-information library decides whether the page can exist at all: on
// failure the error is shown and the window destroyed. The library is freed at once;
// FillStatusTree loads it again.
void CreatePageWindow(HWND page, LPARAM) {
    g_status.page = page;
    HMODULE language = LoadPageLanguageLibrary();
    char error[300];
    HMODULE library = LoadBoardInfoLibrary(PageModule(), language ? language : PageModule(), error, sizeof error);
    suite::FreeLibraryIfLoaded(language);
    if (!library) {
        ErrorBox(error);
        DestroyWindow(page);
        return;
    }
    FreeLibrary(library);
    g_status.shown = true;
    // `shown` is already set, so a failing look leaves it set with no child dialog.
    if (!LoadPageLook(page)) return;
    g_status.child = CreatePageChild(page, 101, 102, ChildProc);
    // The own window gets no PSN_SETACTIVE: it shows its tree at once.
    if (!PageInSheet()) SetPageTexts(page);
}

// The parent is told with 0, unlike Reset's 2, and the help file's window is closed.
void Destroy(HWND page) {
    g_status.shown = false;
    g_status.child = 0;
    SetClipboardKeyHook(false);
    if (IsWindow(GetParent(page))) PostMessageA(GetParent(page), WM_PAGE_CLOSED, (WPARAM)PageModule(), 0);
    WinHelpA(page, "LUMETRA.HLP", HELP_QUIT, 0);
}

// At attach the process takes its number; at detach only the first process deletes the file, so
// that the next first load creates it anew.
BOOL WINAPI StatusEntry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_status.instance = OpenInstanceFile();
        // The returned message number is not kept.
        RegisterWindowMessageA("QX_CHANGE_ZOOM");
    } else if (reason == DLL_PROCESS_DETACH) {
        if (g_status.instance == 0) {
            char path[160];
            InstanceFilePath(path, sizeof path);
            DeleteFileA(path);
        }
        FreeLookLibrary();
    }
    return TRUE;
}

// "#P1" and "#P2" mark parameters; for 422 to 424 LoadBoardInfoLibrary fills them with the page
// title and the board name.
const ResString kStrings[] = {
    {PAGE_STRING_TITLE, "Status"},
    {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"},
    {291, "Not Available"}, {292, "Not Found"}, {293, "Not Used"},
    {344, "Maximum Monitor Resolution"}, {345, "Current Monitor Resolution"}, {346, "Virtual Resolution"},
    {422, "#P1 could not find a supported board."}, {423, " The board "}, {424, "#P2 is not present."},
    {436, "Unable to load Lumetra Motif."},
    {784, "Memory Configuration"}, {785, "Processor Type"}, {786, "Memory Characteristic"}, {787, "RAMDAC"},
    {788, "Clock Generator"}, {789, "Prom Type"}, {790, "Bus Type"}, {791, "BIOS Revision"}, {792, "BIOS Date"},
    {793, "BIOS Message"}, {803, "Turbo Mode"}, {804, "Configuration File"}, {805, "Driver Description"},
    {806, "Driver Date"}, {807, "Windows Driver Version"}, {810, "Data Bus Size"}, {811, "#P1 Bits"},
    {812, "#P1, Rev. #P2"}, {850, "Display Memory Size"}, {851, "Remapped BIOS"}, {852, "Windows Disk Version"},
    {896, "Disabled"}, {897, "Enabled"}, {912, "ISA"}, {913, "EISA"}, {914, "VL (VESA Local Bus)"},
    {915, "PCI Local Bus"}, {916, "PAWS"}, {917, "MCA"}, {918, "AGP"}, {960, "With Mask Buffer"},
    {961, "Not Populated"}, {962, "Partially Populated"}, {963, "Fully Populated"}, {964, "On board VGA"},
    {1408, "&Options"},
    {2816, "Status"}, {2817, "Provides version and configuration status for your graphics accelerator."},
    {2818, "Corvane Product Name"}, {2819, "#P1 Megabytes #P2"}, {2820, "Status Information"},
    {2821, "Hardware Information"}, {2822, "BIOS Information"}, {2823, "Driver Information"},
    {2825, "Current Monitor"}, {2826, "Disk Version"}, {2827, "Driver ID"}, {2828, "Driver Version"},
    {2829, "Monitor Resolution"},
};
// The description under the look's banner; the tree below the banner and the page's
// picture, left of the logo.
const ResDialogItem kItems[] = {
    {"STATIC", IDC_HEADING, "", WS_VISIBLE | SS_LEFT, 8, 44, 140, 30, 0},
    {"BUTTON", IDC_GROUP, "", WS_VISIBLE | BS_GROUPBOX, 4, 78, 196, 128, 0},
    {WC_TREEVIEWA, IDC_TREE, "", WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | WS_BORDER, 10, 90, 184,
     110, 0},
};
// Dialogs 101 and 102 share the same items and differ only in font; both ids go to
// CreatePageChild.
const ResDialog kDialogs[] = {
    {101, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kItems), nullptr},
    {102, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8,
     RES_LIST(kItems), nullptr},
};
// Command 2 of the own window's "OPTIONS_MENU", named in ownWindow.
const ResMenuItem kMenuItems[] = {{MF_STRING, 2, "&Close", nullptr, 0}};
const ResMenu kMenus[] = {{0, "OPTIONS_MENU", RES_LIST(kMenuItems)}};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "pagestatus_art.inc"

// The same artwork serves resource 200 and the shell icon.
const ResIcon kIcons[] = {{200, nullptr, 32, 32, kArtworkIconClipboard, kArtworkIconClipboardSmall},
                          {PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconClipboard, kArtworkIconClipboardSmall}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_LIST(kMenus), RES_NONE,
                                    RES_LIST(kIcons),   RES_NONE};

// Control id and help id pairs, ended by {0, 0}; IDC_HEADING (164) maps to (DWORD)-1.
const HelpIdEntry kHelpIds[] = {{210, 1200}, {200, 1202}, {164, (DWORD)-1}, {100, 1204}, {150, 1204}, {101, 1206},
                                {151, 1206}, {102, 1208}, {152, 1208},       {0, 0}};

} // namespace

// The board name from the current settings leads to the library's path under the board's key.
// Three checks run in order: environment, hardware, then driver. A check fails only when its
// export exists and returns 0; any failure frees the library and fills `error`. The caller must
// free a returned library.
HMODULE LoadBoardInfoLibrary(HMODULE pageModule, HMODULE textInstance, char* error, int size) {
    char board[36] = "", key[80], file[MAX_PATH] = "";
    // When the read fails, `board` stays empty and the key ends in a backslash, so the next read
    // fails with the registry text.
    suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_ALL_ACCESS, "Board Name", board, sizeof board);
    snprintf(key, sizeof key, "%s\\%s", suite::kCorvaneKey, board);
    if (!suite::ReadMachineString(key, KEY_ALL_ACCESS, "Hardware Information", file, sizeof file)) {
        snprintf(error, (size_t)size, "Unable to Locate Registry Setting for Hardware Library");
        return 0;
    }
    HMODULE library = LoadLibraryA(file);
    // A handle below 32 counts as a failed load; the error text is built from GetLastError.
    if ((UINT_PTR)library < 32) {
        suite::BuildLoadErrorText(error, size, file, textInstance, GetLastError(), KEY_ALL_ACCESS);
        return 0;
    }
    auto environment = reinterpret_cast<DWORD(WINAPI*)(void)>(
        GetProcAddress(library, MAKEINTRESOURCEA(BOARDINFO_ORD_CHECKENVIRONMENT)));
    if (environment && environment() == 0) {
        auto text = reinterpret_cast<int(WINAPI*)(LPSTR, int)>(
            GetProcAddress(library, MAKEINTRESOURCEA(BOARDINFO_ORD_GETENVIRONMENTERROR)));
        if (text) text(error, size);
        FreeLibrary(library);
        return 0;
    }
    auto hardware = reinterpret_cast<DWORD(WINAPI*)(void)>(
        GetProcAddress(library, MAKEINTRESOURCEA(BOARDINFO_ORD_CHECKHARDWARE)));
    if (hardware && hardware() == 0) {
        char joined[200] = "", part[100], title[40] = "";
        // Strings 422, 423 and 424 are joined, then #P1 becomes the page title and #P2 the board
        // name.
        for (UINT id : {422u, 423u, 424u}) {
            part[0] = 0;
            LoadStatusString(textInstance, id, part, sizeof part);
            strncat(joined, part, sizeof joined - strlen(joined) - 1);
        }
        LoadStringA(pageModule, PAGE_STRING_TITLE, title, sizeof title);
        suite::SubstituteParameters(joined, error, size, title, board, nullptr, nullptr);
        FreeLibrary(library);
        return 0;
    }
    auto driver = reinterpret_cast<DWORD(WINAPI*)(void)>(
        GetProcAddress(library, MAKEINTRESOURCEA(BOARDINFO_ORD_CHECKDRIVER)));
    // The driver check runs but its result does not stop the load.
    if (driver) driver();
    return library;
}

// The options under the suite's root, and under the board's: the board name of the adapter's
// own settings when they exist, else the suite's.
bool StatusRoot(int root, char* path, int size) {
    if (root == 0) return size >= 100 && snprintf(path, (size_t)size, "SOFTWARE\\Corvane\\Lumetra\\Options") < size;
    char board[40];
    if (size < 120 || (!suite::ReadMachineString("Corvane Adapter\\Current Settings", KEY_ALL_ACCESS, "Board Name",
                                                 board, sizeof board) &&
                       !suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_ALL_ACCESS, "Board Name", board,
                                                 sizeof board)))
        return false;
    return snprintf(path, (size_t)size, "SOFTWARE\\Corvane\\Lumetra\\%s\\Options", board) < size;
}

WINEXPORT WORD WINAPI FeatureVersion() { return 1; }
// Only the process numbered 0 offers the feature.
WINEXPORT DWORD WINAPI Initialize(DWORD) { return g_status.instance == 0 ? 1 : 0; }
WINEXPORT void WINAPI ViewReset() {}
// Low word the description string, high word the title.
WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(2817, 2816); }
WINEXPORT DWORD WINAPI UpdateStatusForZoom() { return 1; }

// With the page already shown no second window opens; the result is 1 either way.
WINEXPORT DWORD WINAPI ChangeSettings(HWND parent) {
    if (g_status.shown) return 1;
    OpenInformationWindow(kOwnClass, parent);
    return 1;
}

const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(6), .location = "", .helpIds = kHelpIds, .entry = StatusEntry,
    .ownWindow = {kOwnClass, PageBrush::Window, "OPTIONS_MENU", true},
    .create = CreatePageWindow, .apply = Apply, .reset = Reset, .help = Help, .setActive = SetActive,
    .killActive = KillActive, .destroy = Destroy,
    .languageAccess = KEY_ALL_ACCESS, .psnHelpTopic = 30, .helpDirectoryBuffer = 80, .helpNameBuffer = 80,
};

DECLARE_MODULE_WITH_RESOURCES("pagestatus.DLL", PageDllMain, &kResources,
                              PAGE_FRAMEWORK_EXPORTS(FEATURE_ORD_GETCLSIDLOCATIONSTRING),
                              PAGE_CONTRACT_EXPORTS,
                              MODULE_EXPORT_FN(FEATURE_ORD_UPDATESTATUSFORZOOM, UpdateStatusForZoom))
