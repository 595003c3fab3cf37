// pagelanguage.DLL: the language of the suite's texts. Choosing a language loads its
// resource library from the product directory at once, makes it the suite's (the settings
// block's LONG_LANGUAGE_MODULE) and writes its name to the registry; Apply keeps the choice,
// Cancel goes back to the language applied last.
#include <cstdio>
#include <cstring>
#include <vector>

#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "language_loader.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace {

#define IDC_EXPLAIN 161
#define IDC_ENGLISH 1002
#define STRING_OWN_NAME 165
#define PAGE_KIND_LANGUAGE 3

constexpr const char kOwnClass[] = "InternationalOptions";

const struct {
    int button;
    const char* name;
    bool farEast; // a language of the Far-East systems
} kLanguages[] = {
    {1000, "LM95DAN", false}, {1001, "LM95DEU", false}, {1002, "LM95ENU", false}, {1003, "LM95FRA", false},
    {1004, "LM95ITA", false}, {1005, "LM95JPN", true},  {1006, "LM95KOR", true},  {1007, "LM95SVE", false},
    {1008, "LM95THA", true},  {1009, "LM95CHT", true},  {1010, "LM95ESP", false},
};

struct LanguagePage {
    char selected[33];
    char applied[33];
    // The language in force before any choice, for Cancel: "Language" as it was stored (or
    // missing), and the library then in the settings block when no library of its name loads
    // (none: the built-in English texts; or another process's).
    std::vector<BYTE> appliedValue;
    DWORD appliedType;
    bool appliedStored;
    HMODULE appliedOutside;
    bool languageWritten; // a choice since then wrote "Language"
    HWND page, parent;
    bool ownOpen;
    // The language library this process loaded and put into the settings block: the only one
    // it may free (another process's module handle means nothing here).
    HMODULE own;
};
LanguagePage g_lang;

void WriteLanguage(const char* name) {
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, suite::kCurrentSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), (DWORD)strlen(name) + 1);
    RegCloseKey(key);
    g_lang.languageWritten = true;
}

// "Language" as it is stored now becomes the one Cancel puts back.
void KeepStoredLanguage() {
    g_lang.appliedStored = false;
    g_lang.languageWritten = false;
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, suite::kCurrentSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    DWORD size = 0;
    if (RegQueryValueExA(key, "Language", nullptr, &g_lang.appliedType, nullptr, &size) == ERROR_SUCCESS) {
        g_lang.appliedValue.assign(size, 0);
        g_lang.appliedStored = RegQueryValueExA(key, "Language", nullptr, &g_lang.appliedType,
                                                g_lang.appliedValue.data(), &size) == ERROR_SUCCESS &&
                               size == g_lang.appliedValue.size();
    }
    RegCloseKey(key);
}

// Puts back "Language" as KeepStoredLanguage found it, once a choice has written it.
void RestoreStoredLanguage() {
    HKEY key = 0;
    if (!g_lang.languageWritten ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, suite::kCurrentSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (g_lang.appliedStored)
        RegSetValueExA(key, "Language", 0, g_lang.appliedType, g_lang.appliedValue.data(),
                       (DWORD)g_lang.appliedValue.size());
    else
        RegDeleteValueA(key, "Language");
    RegCloseKey(key);
    g_lang.languageWritten = false;
}

// The name the suite's language library reports for itself, written as "Language".
void WriteCurrentLanguage() {
    HMODULE module = (HMODULE)(UINT_PTR)GetLumetraLong(LONG_LANGUAGE_MODULE);
    if (!module || module != g_lang.own) return;
    char name[145];
    if (LoadStringA(module, STRING_OWN_NAME, name, sizeof name) > 0) WriteLanguage(name);
}

HMODULE LoadNamedLanguage(const char* name) {
    if (!suite::IsBareLanguageName(name)) return 0;
    char folder[64], path[128];
    if (!suite::ProductDirectory(folder, sizeof folder)) return 0;
    snprintf(path, sizeof path, "%s\\%s.DLL", folder, name);
    return LoadLibraryA(path);
}

HMODULE CurrentModule() { return (HMODULE)(UINT_PTR)GetLumetraLong(LONG_LANGUAGE_MODULE); }

// Makes `module` the suite's language library (`own`: this process loaded it); the previous
// one goes when this process loaded it.
void MakeCurrent(HMODULE module, bool own = true) {
    HMODULE old = CurrentModule();
    SetLumetraLong(LONG_LANGUAGE_MODULE, (DWORD)(UINT_PTR)module);
    if (old && old == g_lang.own) FreeLibrary(old);
    g_lang.own = own ? module : 0;
}

// Cancel: the applied language's library again, or, when none of its name loads, the library
// that was in force (the built-in texts when there was none); "Language" as it was.
void ReturnToApplied() {
    if (HMODULE module = LoadNamedLanguage(g_lang.applied)) MakeCurrent(module);
    else MakeCurrent(g_lang.appliedOutside, false);
    RestoreStoredLanguage();
}

// Apply, and the page's opening: what is in force now is what Cancel returns to.
void KeepApplied() {
    snprintf(g_lang.applied, sizeof g_lang.applied, "%s", g_lang.selected);
    g_lang.appliedOutside = CurrentModule() == g_lang.own ? 0 : CurrentModule();
    KeepStoredLanguage();
}

void SetTexts(HWND dialog) {
    HMODULE module = (HMODULE)(UINT_PTR)GetLumetraLong(LONG_LANGUAGE_MODULE);
    char text[200] = "";
    if (module != g_lang.own || !module || LoadStringA(module, 1121, text, sizeof text) <= 0)
        LoadStringA(PageModule(), 1121, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_EXPLAIN, text);
}

const char* NameOf(int button) {
    for (const auto& l : kLanguages)
        if (l.button == button) return l.name;
    return "LM95ENU";
}

void ShowLanguageChoices(HWND dialog) {
    const bool farEast = FarEastWindows();
    for (const auto& l : kLanguages)
        EnableWindow(GetDlgItem(dialog, l.button), l.button == IDC_ENGLISH || l.farEast == farEast);
    suite::GetLanguageName(g_lang.selected, sizeof g_lang.selected, KEY_READ);
    int checked = IDC_ENGLISH;
    for (const auto& l : kLanguages)
        if (lstrcmpiA(l.name, g_lang.selected) == 0) checked = l.button;
    for (const auto& l : kLanguages) CheckDlgButton(dialog, l.button, l.button == checked ? 1 : 0);
    KeepApplied();
    ShowPageChild(dialog);
}

void SwitchLanguage(HWND dialog, int button) {
    const char* name = NameOf(button);
    HMODULE module = LoadNamedLanguage(name);
    if (!module) return;
    MakeCurrent(module);
    WriteLanguage(name);
    SetTexts(dialog);
    snprintf(g_lang.selected, sizeof g_lang.selected, "%s", name);
    SendMessageA(g_lang.parent, PSM_CHANGED, (WPARAM)g_lang.page, 0);
}

INT_PTR CALLBACK ChildProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: ShowLanguageChoices(dialog); return TRUE;
    case WM_COMMAND: SwitchLanguage(dialog, LOWORD(wParam)); return TRUE;
    case WM_PAINT: {
        SetTexts(dialog);
        PaintPageLook(dialog, PAGE_KIND_LANGUAGE);
        return TRUE;
    }
    }
    return PageInSheet() ? 0 : DefWindowProcA(dialog, msg, wParam, 0);
}

void CreatePageWindow(HWND page, LPARAM) {
    g_lang.page = page;
    OutputDebugStringA(PageInSheet() ? "Running as a Shell Extension\r\n" : "Running as a Control Panel Applet\r\n");
    g_lang.parent = GetParent(page);
    if (!LoadLookLibrary()) {
        ShowLookLibraryMissing();
        return;
    }
    CreatePageChild(page, 101, 102, ChildProc);
}

void PageCommand(HWND page, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
    switch (id) {
    case 2: ReturnToApplied(); [[fallthrough]];
    case 1:
        if (IsWindow(GetParent(page))) PostMessageA(GetParent(page), WM_PAGE_CLOSED, (WPARAM)PageModule(), id);
        break;
    case 9:
    case 304: OpenPageHelp(page, HELP_CONTEXT, 120); break;
    case 160: ShowResidentWindow(); break;
    }
}

void Apply(HWND page, BOOL) {
    KeepApplied();
    SendMessageA(GetParent(page), PSM_UNCHANGED, (WPARAM)page, 0);
}

void Reset(HWND page) { SendMessageA(page, WM_COMMAND, 2, 0); }

void Help(HWND page) { PostMessageA(page, WM_COMMAND, 304, 0); }

void SetActive(HWND page) {
    if (HWND child = GetWindow(page, GW_CHILD)) SetTexts(child);
}

void Destroy(HWND page) {
    QuitPageHelp(page);
    g_lang.ownOpen = false;
    WriteCurrentLanguage();
}

LRESULT Message(HWND page, UINT msg, WPARAM, LPARAM, bool* handled) {
    *handled = msg == WM_SETFOCUS;
    if (!*handled) return 0;
    SetFocus(GetDlgItem(page, 1));
    return TRUE;
}

BOOL WINAPI LanguageEntry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        WriteCurrentLanguage();
        FreeLookLibrary();
    }
    return TRUE;
}

// The description under the look's banner; the languages in two columns below the banner and
// the page's picture, left of the logo.
#define LANGUAGE_BUTTON(i, id, text)                                                                      \
    {"BUTTON", id, text, WS_VISIBLE | BS_AUTORADIOBUTTON, (short)((i) < 6 ? 16 : 92), (short)(86 + (i) % 6 * 12), \
     (short)((i) < 6 ? 70 : 98), 10, 0}
const ResDialogItem kItems[] = {
    {"STATIC", IDC_EXPLAIN, "", WS_VISIBLE | SS_LEFT, 8, 44, 138, 20, 0},
    {"BUTTON", 1011, "Language", WS_VISIBLE | BS_GROUPBOX, 8, 72, 186, 88, 0},
    LANGUAGE_BUTTON(0, 1000, "Danish"), LANGUAGE_BUTTON(1, 1001, "German"), LANGUAGE_BUTTON(2, 1002, "English"),
    LANGUAGE_BUTTON(3, 1003, "French"), LANGUAGE_BUTTON(4, 1004, "Italian"), LANGUAGE_BUTTON(5, 1005, "Japanese"),
    LANGUAGE_BUTTON(6, 1006, "Korean"), LANGUAGE_BUTTON(7, 1007, "Swedish"), LANGUAGE_BUTTON(8, 1008, "Thai"),
    LANGUAGE_BUTTON(9, 1009, "Traditional Chinese"), LANGUAGE_BUTTON(10, 1010, "Spanish"),
};
#undef LANGUAGE_BUTTON
const ResDialog kDialogs[] = {
    {101, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kItems), nullptr},
    {102, nullptr, DS_CONTROL | WS_CHILD, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8,
     RES_LIST(kItems), nullptr},
};
const ResString kStrings[] = {
    {PAGE_STRING_TITLE, "Linguashift"},
    {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"},
    {436, "Unable to load Lumetra Motif."},
    {1120, "Linguashift"},
    {1121, "Select language for QX Lumetra applications and on-line help"},
};
const ResMenuItem kMenuItems[] = {{MF_STRING, 1, "&OK", nullptr, 0}, {MF_STRING, 2, "&Cancel", nullptr, 0}};
const ResMenu kMenus[] = {{0, "OPTIONS_MENU", RES_LIST(kMenuItems)}};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "pagelanguage_art.inc"

const ResIcon kIcons[] = {{PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconGlobe, kArtworkIconGlobeSmall}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_LIST(kMenus), RES_NONE,
                                    RES_LIST(kIcons),   RES_NONE};

const HelpIdEntry kHelpIds[] = {
    {210, 1000},  {200, 1002},  {161, (DWORD)-1}, {768, (DWORD)-1}, {769, (DWORD)-1}, {770, (DWORD)-1},
    {771, (DWORD)-1}, {772, (DWORD)-1}, {773, (DWORD)-1}, {774, (DWORD)-1}, {775, (DWORD)-1}, {1000, 1004},
    {1001, 1004}, {1002, 1004}, {1003, 1004}, {1004, 1004}, {1005, 1004}, {1006, 1004}, {1007, 1004},
    {1008, 1004}, {1009, 1004}, {1010, 1004}, {1011, 1004}, {1012, 1004}, {1013, 1004}, {1014, 1004},
    {1015, 1004}, {165, 1004},  {0, 0}};

} // namespace

// The applet never keeps this library: the page is reached through the shell or its own window.
WINEXPORT DWORD WINAPI Initialize(DWORD) { return 0; }
WINEXPORT void WINAPI ViewReset() {}
WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(1121, 1120); }
WINEXPORT DWORD WINAPI ChangeLanguage() { return 1; }

WINEXPORT DWORD WINAPI ChangeSettings(HWND parent) {
    if (g_lang.ownOpen) return 1;
    const bool big = GetLumetraWord(WORD_VIEW_WIDTH) > 600 && GetLumetraWord(WORD_VIEW_HEIGHT) > 460;
    const int w = big ? 600 : 372, h = big ? 460 : 440;
    const POINT at = PlaceInView(600, 460); // the larger size's place, whichever size
    g_lang.ownOpen = OpenPageWindow(kOwnClass, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                    parent, at.x, at.y, w, h) != 0;
    return 1;
}

const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(4), .location = "", .helpIds = kHelpIds, .entry = LanguageEntry,
    .ownWindow = {kOwnClass, PageBrush::LightGrey, "OPTIONS_MENU"},
    .create = CreatePageWindow, .command = PageCommand, .apply = Apply, .reset = Reset, .help = Help,
    .setActive = SetActive, .destroy = Destroy, .message = Message,
    .psnHelpTopic = 120, .helpDirectoryBuffer = 80, .helpNameBuffer = 80,
};

DECLARE_MODULE_WITH_RESOURCES("pagelanguage.DLL", PageDllMain, &kResources, PAGE_FRAMEWORK_EXPORTS(8),
                              PAGE_MESSAGE_PROC_EXPORT(7, PageMessageProc),
                              MODULE_EXPORT_FN(FEATURE_ORD_INITIALIZE, Initialize),
                              MODULE_EXPORT_FN(FEATURE_ORD_CHANGESETTINGS, ChangeSettings),
                              MODULE_EXPORT_FN(FEATURE_ORD_VIEWRESET, ViewReset),
                              MODULE_EXPORT_FN(FEATURE_ORD_GETSTRINGIDS, GetStringIds),
                              MODULE_EXPORT_FN(FEATURE_ORD_ACTIVATE, ChangeLanguage))
