// A feature page library that stands in for the suite's pages: built on the page framework
// under several names (STUB_FILE), titles (STUB_TITLE: its string 16 and the name of its key
// under SOFTWARE\Corvane\Lumetra) and class-id digits (STUB_CLASS_DIGIT); its ordinal 20 is
// exported under STUB_ACTION_NAME, and STUB_WITHOUT_CLSID_TEXT leaves GetCLSIDTextString out.
//
// Initialize answers the page value "Stub Initialize" (1 when missing), and the page can be
// used while "Stub Usable" is not 0 (1 when missing). The page has one check box
// (STUB_CHECK_BOX) whose click marks the page changed; it hooks the sheet's activation,
// apply and reset, and leaves the other notifications (help among them) to the framework.
// Every load, call of an export and hooked notification is written down in STUB_CALL_LOG
// (stub_feature.h), so a test sees the calls of every process of the machine. The page's count of applies, "Stub
// Applied", is read at process attach and written back at process detach.
#include <cstdio>
#include <cstring>

#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "stub_feature.h"
#include "win32/kernel_files.h"

namespace {

DWORD g_initialize = 1;
DWORD g_usable = 1;
DWORD g_applied = 0;
HWND g_ownWindow = 0;

const PageValue kValues[] = {
    {&g_initialize, REG_DWORD, sizeof g_initialize, "Stub Initialize"},
    {&g_usable, REG_DWORD, sizeof g_usable, "Stub Usable"},
    {&g_applied, REG_DWORD, sizeof g_applied, "Stub Applied"},
    {nullptr, 0, 0, nullptr},
};
const HelpIdEntry kHelpIds[] = {{STUB_CHECK_BOX, 501}, {0, 0}};

void LogCall(const char* what) {
    HANDLE file = CreateFileA(STUB_CALL_LOG, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) return;
    char line[128];
    int n = snprintf(line, sizeof line, "%s %s %lu\n", STUB_TITLE, what, (unsigned long)GetCurrentProcessId());
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line, (DWORD)n, &written, nullptr);
    CloseHandle(file);
}

// The page's window, in a sheet and as its own window.
void Create(HWND page, LPARAM param) {
    char what[32] = "InitWindow";
    if (IsSheetPage(param))
        snprintf(what, sizeof what, "InitPage %#lx",
                 (unsigned long)reinterpret_cast<const PROPSHEETPAGEA*>(param)->dwFlags);
    LogCall(what);
    CreateWindowExA(0, "BUTTON", "Stub", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 8, 8, 80, 16, page,
                    (HMENU)STUB_CHECK_BOX, PageModule(), nullptr);
}

void Command(HWND page, WPARAM wParam, LPARAM) {
    if (LOWORD(wParam) == STUB_CHECK_BOX) SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
}

void SetActive(HWND) { LogCall("SetActive"); }

void Apply(HWND, BOOL) {
    LogCall("Apply");
    ++g_applied;
}

void Reset(HWND) { LogCall("Reset"); }

void Close(HWND window) { CloseOwnWindow(window, &g_ownWindow, 0); }

const char kWindowClass[] = "StubPage " STUB_TITLE;

BOOL WINAPI StubEntry(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        char attach[32];
        snprintf(attach, sizeof attach, "Attach %lx", (unsigned long)module);
        LogCall(attach);
        ReadPageValues(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        WritePageValues(module);
    }
    return reason != DLL_PROCESS_ATTACH || g_usable;
}

const ResString kStrings[] = {{PAGE_STRING_TITLE, STUB_TITLE}, {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};

} // namespace

WINEXPORT DWORD WINAPI Initialize(DWORD) {
    LogCall("Initialize");
    return g_initialize;
}
WINEXPORT void WINAPI ViewReset() { LogCall("ViewReset"); }
WINEXPORT DWORD WINAPI ChangeSettings(HWND owner) {
    LogCall("ChangeSettings");
    return OpenOwnWindow(&g_ownWindow, kWindowClass, owner, 0, 0, 320, 240);
}
static DWORD WINAPI StubAction() {
    LogCall(STUB_ACTION_NAME);
    return 1;
}
WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(STUB_CLASS_DIGIT * 2 + 1, STUB_CLASS_DIGIT * 2); }

const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(STUB_CLASS_DIGIT), .location = "Display", .helpIds = kHelpIds, .values = kValues,
    .entry = StubEntry,
    .ownWindow = {kWindowClass},
    .create = Create, .command = Command, .apply = Apply, .reset = Reset, .setActive = SetActive, .close = Close,
    .commandHelp = CommandHelp::Listed, .commandIds = {304, 0}, .commandTopic = 70, .psnHelpTopic = 30,
    .valueWriterAccess = KEY_ALL_ACCESS,
};

#ifdef STUB_WITHOUT_CLSID_TEXT
#define STUB_FRAMEWORK_EXPORTS                                                                                    \
    MODULE_EXPORT_FN(FEATURE_ORD_DLLCANUNLOADNOW, DllCanUnloadNow),                                               \
        MODULE_EXPORT_FN(FEATURE_ORD_DLLGETCLASSOBJECT, DllGetClassObject),                                       \
        MODULE_EXPORT_FN(FEATURE_ORD_CREATEPAGE, CreatePage)
#else
#define STUB_FRAMEWORK_EXPORTS PAGE_FRAMEWORK_EXPORTS(FEATURE_ORD_GETCLSIDLOCATIONSTRING)
#endif

DECLARE_MODULE_WITH_RESOURCES(STUB_FILE, PageDllMain, &kResources, STUB_FRAMEWORK_EXPORTS,
                              MODULE_EXPORT_FN(FEATURE_ORD_INITIALIZE, Initialize),
                              MODULE_EXPORT_FN(FEATURE_ORD_CHANGESETTINGS, ChangeSettings),
                              MODULE_EXPORT_FN(FEATURE_ORD_VIEWRESET, ViewReset),
                              MODULE_EXPORT_FN(FEATURE_ORD_GETSTRINGIDS, GetStringIds),
                              ModuleExport{FEATURE_ORD_ACTIVATE, STUB_ACTION_NAME,
                                           reinterpret_cast<void*>(&StubAction)})
