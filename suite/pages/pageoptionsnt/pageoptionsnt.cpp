// pageoptionsnt.DLL: how the board's OpenGL driver works on NT. The settings live in the
// Device0 key of the board's display service and go to the running display driver by private
// escapes; the page asks the driver for the values in effect when it opens.
#include <cstdio>

#include "drv/suite_escapes.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace {

// The three GL-type radio buttons have consecutive ids, and a type's value is its button's offset
// from IDC_GL_ICD: 0 ICD, 1 MCD (1042), 2 Software (1043).
#define IDC_HW_ACCEL 1039
#define IDC_DLP_SYNC 1040
#define IDC_GL_ICD 1041
#define IDC_GL_SOFTWARE 1043
#define PAGE_KIND_OPTIONS 10

// Indexes into value[] and kValueNames, in the same order; kValues is their count.
enum { kGLType, kHwAccel, kBitsA, kValues };
const char* const kValueNames[kValues] = {"IcdGLType", "IcdHwAccel", "IcdBitsA"};

// key is opened for query and set, and is 0 when it couldn't be opened. dlpSync is bit 0 of
// IcdBitsA, kept apart until apply merges it back.
struct NtOptions {
    HKEY key;
    DWORD value[kValues]; // IcdGLType, IcdHwAccel, IcdBitsA
    DWORD dlpSync;
    // Which values the page knows (read from the key or set by the user): apply writes only
    // those, never zeros over a value it did not read.
    bool known[kValues];
};

NtOptions g_state;
DWORD g_boardKind;
HWND g_page, g_child;

// Opens a display DC for each call and returns ExtEscape's answer, or 0 when no DC was made. The
// input is always one DWORD.
int SendNtOptionEscape(int escape, DWORD input, int outSize, DWORD* output) {
    HDC dc = CreateDCA("display", nullptr, nullptr, nullptr);
    if (!dc) return 0;
    const int answer = ExtEscape(dc, escape, sizeof input, reinterpret_cast<LPCSTR>(&input), outSize,
                                 reinterpret_cast<LPSTR>(output));
    DeleteDC(dc);
    return answer;
}

// Board kinds 2, 3 and 4 have a Device0 key; any other kind gets nullptr.
const char* DeviceKey(DWORD kind) {
    switch (kind) {
    case 2: return "SYSTEM\\CurrentControlSet\\Services\\qxorrv2\\Device0";
    case 3: return "SYSTEM\\CurrentControlSet\\Services\\Cascade3D\\Device0";
    case 4: return "SYSTEM\\CurrentControlSet\\Services\\Cascade4\\Device0";
    }
    return nullptr;
}

bool KnownBoard(DWORD kind) { return kind == 2 || kind == 3 || kind == 4; }

// If the key can't be opened, an error box is shown. Values are read only for kinds 3 and 4. The
// registry comes first; a driver answer that succeeds and differs then wins and is marked known,
// so that apply writes the value in effect back to the key.
void ReadNtOptions(NtOptions* s) {
    const char* path = DeviceKey(g_boardKind);
    if (!path ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &s->key) != ERROR_SUCCESS) {
        s->key = 0;
        MessageBoxA(0, "Could not open QX 1 Registry Key", "ERROR", MB_ICONERROR);
    }
    if (g_boardKind != 3 && g_boardKind != 4) return;
    if (s->key) {
        for (int i = 0; i < kValues; ++i) {
            s->value[i] = 0;
            suite::ReadDword(s->key, kValueNames[i], &s->value[i]);
            s->known[i] = true;
        }
        s->dlpSync = s->value[kBitsA] & 1;
    }
    DWORD out = 0;
    if (SendNtOptionEscape(ESC_GET_ICD_HW_ACCEL, ICD_OPTION_QUERY, 4, &out) && out != s->value[kHwAccel]) {
        s->value[kHwAccel] = out;
        s->known[kHwAccel] = true;
    }
    out = 0;
    if (SendNtOptionEscape(ESC_GET_ICD_GL_TYPE, ICD_OPTION_QUERY, 4, &out) && out != s->value[kGLType]) {
        s->value[kGLType] = out;
        s->known[kGLType] = true;
    }
    out = 0;
    // The driver's bits only set dlpSync. value[kBitsA] keeps the registry's other bits.
    if (SendNtOptionEscape(ESC_GET_ICD_BITS, ICD_OPTION_QUERY, 4, &out)) s->dlpSync = out & 1;
}

// Types 1 (MCD) and 2 (Software) disable the ICD-only boxes; any other type enables them.
void EnableBoxes(HWND dialog, DWORD type) {
    const BOOL on = type != 1 && type != 2;
    EnableWindow(GetDlgItem(dialog, IDC_HW_ACCEL), on);
    EnableWindow(GetDlgItem(dialog, IDC_DLP_SYNC), on);
}

// The controls are set only when the key was opened. A stored type of 1 checks IDC_GL_ICD + 1, the
// MCD button. A type above 2 shows an error box and leaves the radio buttons unset.
void ShowNtOptions(const NtOptions* s, HWND dialog) {
    if (s->key) {
        if (s->value[kGLType] <= 2)
            CheckRadioButton(dialog, IDC_GL_ICD, IDC_GL_SOFTWARE, IDC_GL_ICD + (int)s->value[kGLType]);
        else
            MessageBoxA(0, "ulIcdGlType out of range", "ERROR", MB_ICONERROR);
        CheckDlgButton(dialog, IDC_HW_ACCEL, s->value[kHwAccel] ? 1 : 0);
        CheckDlgButton(dialog, IDC_DLP_SYNC, s->dlpSync);
    }
    EnableBoxes(dialog, s->value[kGLType]);
}

void ApplyNtOptions(NtOptions* s) {
    // Puts dlpSync into bit 0 and keeps the other bits. Example: 0x6 with dlpSync 1 becomes 0x7.
    s->value[kBitsA] = (s->value[kBitsA] & ~1u) | s->dlpSync;
    // The set escapes go only to a driver of a known board.
    if (KnownBoard(g_boardKind)) {
        DWORD ignored = 0;
        SendNtOptionEscape(ESC_SET_ICD_HW_ACCEL, s->value[kHwAccel], 0, &ignored);
        SendNtOptionEscape(ESC_SET_ICD_GL_TYPE, s->value[kGLType], 0, &ignored);
        SendNtOptionEscape(ESC_SET_ICD_BITS, s->value[kBitsA], 0, &ignored);
    }
    // Only values the page knows are written.
    if (!s->key) return;
    for (int i = 0; i < kValues; ++i)
        if (s->known[i])
            RegSetValueExA(s->key, kValueNames[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&s->value[i]), 4);
}

void HelpTopic(HWND window) { OpenPageHelp(window, HELP_CONTEXT, 70); }

// Each control change updates the state, marks its value known and tells the sheet. Help and
// command 1 return before that notification.
void ChildCommand(HWND dialog, int id) {
    switch (id) {
    case IDC_HW_ACCEL:
        g_state.value[kHwAccel] = IsDlgButtonChecked(dialog, id);
        g_state.known[kHwAccel] = true;
        break;
    case IDC_DLP_SYNC:
        g_state.dlpSync = IsDlgButtonChecked(dialog, id);
        g_state.known[kBitsA] = true;
        break;
    case IDC_GL_ICD:
    case IDC_GL_ICD + 1:
    case IDC_GL_SOFTWARE:
        // The type is the button's offset: 1042 gives 1.
        g_state.value[kGLType] = (DWORD)(id - IDC_GL_ICD);
        g_state.known[kGLType] = true;
        EnableBoxes(dialog, g_state.value[kGLType]);
        break;
    case 304: HelpTopic(dialog); return;
    case 1: ApplyNtOptions(&g_state); return;
    default: return;
    }
    SendMessageA(GetParent(g_page), PSM_CHANGED, (WPARAM)g_page, 0);
}

INT_PTR CALLBACK ChildProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: return ShowPageChild(dialog);
    case WM_PAINT: PaintPageLook(dialog, PAGE_KIND_OPTIONS); return TRUE;
    case WM_COMMAND: ChildCommand(dialog, LOWORD(wParam)); return TRUE;
    }
    return PageInSheet() ? 0 : DefWindowProcA(dialog, msg, wParam, 0);
}

// The board kind has to be known before ReadNtOptions picks its key. A failed escape leaves kind
// 0, which has no key. The state is reset before reading, so nothing from an earlier open remains.
void CreatePageWindow(HWND page, LPARAM) {
    g_page = page;
    DWORD kind = 0;
    g_boardKind = SendNtOptionEscape(ESC_GET_BOARD_KIND, 0, 4, &kind) ? kind : 0;
    LoadLookLibrary();
    g_child = CreatePageChild(page, 101, 140, ChildProc);
    g_state = NtOptions{};
    ReadNtOptions(&g_state);
    ShowNtOptions(&g_state, g_child);
}

void Apply(HWND page, BOOL) {
    ApplyNtOptions(&g_state);
    SendMessageA(GetParent(page), PSM_UNCHANGED, (WPARAM)page, 0);
}

void Close(HWND page) { CloseOwnWindow(page, nullptr, 0); }

// Zeroing key after closing keeps a later call from closing it twice.
void Destroy(HWND page) {
    if (g_state.key) RegCloseKey(g_state.key);
    g_state.key = 0;
    QuitPageHelp(page);
}

// Activated as a window of its own, the page leaves the focus where it is.
LRESULT Message(HWND, UINT msg, WPARAM, LPARAM, bool* handled) {
    *handled = msg == WM_ACTIVATE;
    return 0;
}

BOOL WINAPI NtOptionsEntry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) FreeLookLibrary();
    return TRUE;
}

// GetStringIds returns 1057 in the low word and 1056 in the high word.
const ResString kStrings[] = {
    {PAGE_STRING_TITLE, "Driver Option"},
    {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"},
    {1056, "Driver Option"},
    {1057, "Sets options for the driver."},
};

// The description under the look's banner, the options below the banner and the page's
// picture; the check boxes are as wide as their labels need.
#define NT_ITEMS(dlpText)                                                                                  \
    {"STATIC", 1011, "Sets options for the driver.", WS_VISIBLE | SS_LEFT, 8, 44, 140, 20, 0},                 \
        {"BUTTON", 1026, "Options", WS_VISIBLE | BS_GROUPBOX, 4, 72, 240, 72, 0},                              \
        {"BUTTON", 1027, "GL Type", WS_VISIBLE | BS_GROUPBOX, 10, 84, 80, 52, 0},                              \
        {"BUTTON", IDC_GL_ICD, "ICD", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 96, 60, 10, \
         0},                                                                                                   \
        {"BUTTON", IDC_GL_ICD + 1, "MCD", WS_VISIBLE | BS_AUTORADIOBUTTON, 16, 108, 60, 10, 0},                \
        {"BUTTON", IDC_GL_SOFTWARE, "Software", WS_VISIBLE | BS_AUTORADIOBUTTON, 16, 120, 60, 10, 0},          \
        {"BUTTON", IDC_HW_ACCEL, "ICD &Hardware Acceleration",                                                 \
         WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 100, 96, 130, 10, 0},                           \
    {                                                                                                          \
        "BUTTON", IDC_DLP_SYNC, dlpText, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 100, 110, 130, 10, 0       \
    }
// The two item lists differ only in the DLP box's label.
const ResDialogItem kItems[] = {NT_ITEMS("ICD &DLP Sync")};
const ResDialogItem kFarEastItems[] = {NT_ITEMS("ICD uses &DLP")};
#undef NT_ITEMS
// CreatePageWindow passes both ids, 101 and 140, to CreatePageChild.
const ResDialog kDialogs[] = {
    {101, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kItems), nullptr},
    {140, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8,
     RES_LIST(kFarEastItems), nullptr},
};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "pageoptionsnt_art.inc"

const ResIcon kIcons[] = {{PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconCube, kArtworkIconCubeSmall}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE, RES_NONE, RES_LIST(kIcons),
                                    RES_NONE};

const HelpIdEntry kHelpIds[] = {{210, 300}, {200, 302}, {0, 0}};

} // namespace

WINEXPORT WORD WINAPI NtOptionDialogVersion() { return 144; }
// The page is usable only when the driver-ok word is non-zero.
WINEXPORT DWORD WINAPI Initialize(DWORD) { return GetLumetraWord(WORD_DRIVER_OK); }
WINEXPORT void WINAPI ViewReset() {}
WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(1057, 1056); }

// Command 304 opens help topic 70, the same topic HelpTopic opens.
const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(3), .location = "Keyboard", .helpIds = kHelpIds, .entry = NtOptionsEntry,
    .create = CreatePageWindow, .apply = Apply, .help = HelpTopic, .close = Close, .destroy = Destroy,
    .message = Message, .focusFirstTabStop = false,
    .commandHelp = CommandHelp::Listed, .commandIds = {304, 0}, .commandTopic = 70, .psnHelpTopic = 30,
};

DECLARE_MODULE_WITH_RESOURCES("pageoptionsnt.DLL", PageDllMain, &kResources,
                              PAGE_FRAMEWORK_EXPORTS(FEATURE_ORD_GETCLSIDLOCATIONSTRING),
                              PAGE_MESSAGE_PROC_EXPORT(7, PageMessageProc),
                              MODULE_EXPORT_FN(FEATURE_ORD_VERSION, NtOptionDialogVersion),
                              MODULE_EXPORT_FN(FEATURE_ORD_INITIALIZE, Initialize),
                              MODULE_EXPORT_FN(FEATURE_ORD_VIEWRESET, ViewReset),
                              MODULE_EXPORT_FN(FEATURE_ORD_GETSTRINGIDS, GetStringIds))
