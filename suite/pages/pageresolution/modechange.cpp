// The resolution page's apply: the explanation before a change of the monitor size, the
// change itself by the least disruptive means that works (the platform's dynamic change, the
// maker's mode-change library, else the display registry and a restart), and the keep dialog
// that puts the old mode back unless the user confirms within 15 seconds.
#include <cstdio>
#include <cstring>

#include "resolution.h"
#include "win32/gdi.h"

namespace {

// The keep dialog reverts after 15 seconds without an answer.
constexpr UINT kKeepMilliseconds = 15000;

typedef int(WINAPI* DYNAMICMODECHANGEPROC)(int depth, int width, int height, int refresh, int step);

// Explanation and keep dialogs: centred across, at a third of the room below them.
void PlaceSwitchDialog(HWND dialog) {
    RECT rc;
    GetWindowRect(dialog, &rc);
    // A 200 by 100 dialog on an 800 by 600 screen goes to x 300 and y 166.
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    SetWindowPos(dialog, 0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 3, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

// The texts of a language library replace the template's.
void TranslateSwitchDialog(HWND dialog, UINT text, UINT yes, UINT no) {
    // Without a language library, the template's own texts stay.
    HMODULE language = LoadPageLanguageLibrary();
    if (!language) return;
    const struct {
        int item;
        UINT id;
    } kItems[] = {{IDC_SWITCH_TEXT, text}, {1, yes}, {2, no}};
    for (const auto& i : kItems) {
        char buffer[300];
        if (LoadStringA(language, i.id, buffer, sizeof buffer) > 0) SetDlgItemTextA(dialog, i.item, buffer);
    }
    FreeLibrary(language);
}

INT_PTR SwitchDialogCommon(HWND dialog, UINT msg, WPARAM wParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == 1 || LOWORD(wParam) == 2) {
            // The timer is killed before the dialog ends, so it cannot fire afterwards.
            KillTimer(dialog, IDT_KEEP);
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
        // Escape and Home end the dialog with 2, the same as the refusing button, which makes the
        // keep dialog revert.
        if (wParam == VK_ESCAPE || wParam == VK_HOME) {
            KillTimer(dialog, IDT_KEEP);
            EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK ExplainProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        PlaceSwitchDialog(dialog);
        TranslateSwitchDialog(dialog, 523, 272, 273);
        return TRUE;
    }
    return SwitchDialogCommon(dialog, msg, wParam);
}

INT_PTR CALLBACK KeepProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        PlaceSwitchDialog(dialog);
        TranslateSwitchDialog(dialog, 522, 275, 276);
        // Without a timer nobody could be sure to get the old mode back: act as if it fired.
        if (!SetTimer(dialog, IDT_KEEP, kKeepMilliseconds, nullptr)) PostMessageA(dialog, WM_COMMAND, 2, 0);
        return TRUE;
    case WM_TIMER:
        if (wParam == IDT_KEEP) {
            KillTimer(dialog, IDT_KEEP);
            EndDialog(dialog, 2);
        }
        // Every timer message is treated as handled, and only IDT_KEEP ends the dialog.
        return TRUE;
    }
    return SwitchDialogCommon(dialog, msg, wParam);
}

INT_PTR SwitchDialog(HWND owner, const char* name, DLGPROC proc) {
    char full[40];
    // In a Far East locale the template name gains a suffix, so "KEEPSETTINGS" becomes
    // "KEEPSETTINGS_FAREAST".
    snprintf(full, sizeof full, "%s%s", name, IsFarEastLocale() ? "_FAREAST" : "");
    return DialogBoxParamA(PageModule(), full, owner, proc, 0);
}

void Caption(char* caption, int size) { LoadStringA(PageModule(), PAGE_STRING_TITLE, caption, size); }

void ShowLibraryError(HWND window, HMODULE library) {
    // The text starts empty, so without the library's export the box shows an empty message.
    char text[100] = "", caption[64];
    auto message = Bind<GETRESERRORMESSAGEPROC>(library, "GetResErrorMessage");
    if (message) message(text, sizeof text);
    Caption(caption, sizeof caption);
    MessageBoxA(window, text, caption, MB_OK);
}

int CallChangeDriver(HMODULE library, const ResolutionEntry& entry, const VirtualSize& size) {
    auto change = Bind<CHANGEDRIVER95PROC>(library, "ChangeDriver");
    // A library without the ChangeDriver export counts as a failed change.
    return change ? change(&entry, &size, 0) : MODELIST_FAILED;
}

// A 15-bit entry is sent as 16 bits; every other depth is sent unchanged.
int DepthForDriver(const ResolutionEntry& e) { return e.depth == 15 ? 16 : e.depth; }

BOOL ChangeModeBySettings(HMODULE library, const ResolutionEntry& entry, const VirtualSize& size, bool monitorOnly) {
    // Starting from the current settings keeps every field other than depth and size.
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    mode.dmBitsPerPel = (DWORD)DepthForDriver(entry);
    // Monitor only: the entry's own size is set first without touching the registry, and the
    // library is told again. Then the size below is written with CDS_UPDATEREGISTRY.
    if (monitorOnly) {
        mode.dmPelsWidth = (DWORD)entry.width;
        mode.dmPelsHeight = (DWORD)entry.height;
        ChangeDisplaySettingsA(&mode, 0);
        CallChangeDriver(library, entry, size);
    }
    // Each virtual part is used on its own when nonzero, unlike ModeSize, which needs both parts.
    mode.dmPelsWidth = (DWORD)(size.width ? size.width : entry.width);
    mode.dmPelsHeight = (DWORD)(size.height ? size.height : entry.height);
    return ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY) == DISP_CHANGE_SUCCESSFUL;
}

// Width and height for the library and the registry: the virtual size when both parts are set.
void ModeSize(const ResolutionEntry& e, const VirtualSize& v, int* width, int* height) {
    // A virtual size of 1024 by 0 is not complete, so the entry's size is used.
    const bool both = v.width && v.height;
    *width = both ? v.width : e.width;
    *height = both ? v.height : e.height;
}

int ChangeModeByOsLibrary(const ResolutionEntry& entry, const VirtualSize& size) {
    char path[144];
    const UINT n = GetWindowsDirectoryA(path, sizeof path);
    // The path length plus the suffix and its terminator must fit in 144 bytes before strcat.
    if (n == 0 || n + sizeof "\\Corvane\\CorvaneOs32.DLL" > sizeof path) return 0;
    strcat(path, "\\Corvane\\CorvaneOs32.DLL");
    HMODULE library = LoadLibraryA(path);
    // A handle below 32 counts as a failed load.
    if ((UINT_PTR)library < 32) return 0;
    auto change = Bind<DYNAMICMODECHANGEPROC>(library, "DynamicModeChange");
    int done = 0, width, height;
    ModeSize(entry, size, &width, &height);
    // Step 2 runs only when step 1 returns nonzero, and step 2's result is the one returned.
    if (change && change(DepthForDriver(entry), width, height, -99, 1))
        done = change(DepthForDriver(entry), width, height, -99, 2);
    FreeLibrary(library);
    return done;
}

int WriteDisplaySettings(const ResolutionEntry& entry, const VirtualSize& size) {
    HKEY key = 0;
    // Returns 1 on every path, even when the key cannot be opened.
    if (RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 1;
    char depth[16], resolution[32];
    int width, height;
    ModeSize(entry, size, &width, &height);
    snprintf(depth, sizeof depth, "%d", DepthForDriver(entry));
    // Values are stored as decimal text, such as "16" and "1024,768".
    snprintf(resolution, sizeof resolution, "%d,%d", width, height);
    RegSetValueExA(key, "BitsPerPixel", 0, REG_SZ, reinterpret_cast<const BYTE*>(depth), (DWORD)strlen(depth) + 1);
    RegSetValueExA(key, "Resolution", 0, REG_SZ, reinterpret_cast<const BYTE*>(resolution),
                   (DWORD)strlen(resolution) + 1);
    RegCloseKey(key);
    return 1;
}

void AskForAnotherMode(HWND window) {
    char first[120] = "", second[120] = "", text[200], caption[64];
    PageString(528, first, sizeof first);
    PageString(529, second, sizeof second);
    snprintf(text, sizeof text, "%s\n%s", first, second);
    Caption(caption, sizeof caption);
    // Answering No closes the window when there is one.
    if (MessageBoxA(window, text, caption, MB_YESNO) == IDNO && window) PostMessageA(window, WM_CLOSE, 0, 0);
}

} // namespace

// Only size and depth are compared; identifiers are not.
BOOL SameMonitorMode(const ResolutionEntry& a, const ResolutionEntry& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

// True only for a switch between 15 and 16 bits, in either direction.
BOOL IsDepthSwitch(const ResolutionEntry& a, const ResolutionEntry& b) {
    return (a.depth == 15 && b.depth == 16) || (a.depth == 16 && b.depth == 15);
}

void ApplyResolution(HMODULE pageModule, HWND window, const ResolutionEntry& entry, const VirtualSize& size) {
    // An entry whose identifier is 0xFFFF changes nothing; the user is asked to choose another
    // mode.
    if (entry.identifier == 0xFFFF) {
        AskForAnotherMode(window);
        return;
    }
    HMODULE library = LoadModeListLibrary(pageModule);
    if (!library) return;
    ResolutionEntry current{};
    VirtualSize currentVirtual{};
    auto getMonitor = Bind<GETCURRENTMONITORRESOLUTIONPROC>(library, "GetCurrentMonitorResolution");
    auto getVirtual = Bind<GETCURRENTVIRTUALRESOLUTIONPROC>(library, "GetCurrentVirtualResolution");
    if (getMonitor) getMonitor(&current);
    if (getVirtual) getVirtual(&currentVirtual);
    const bool sameMonitor = SameMonitorMode(current, entry), sameVirtual = SameVirtualSize(currentVirtual, size);
    // Nothing is done only if both sizes match and the low word of the driver word is nonzero.
    if (sameMonitor && sameVirtual && LOWORD(GetLumetraWord(WORD_DRIVER_OK))) {
        FreeLibrary(library);
        return;
    }
    const bool monitorOnly = !sameMonitor && sameVirtual;
    // The mode-change library is always told first; if it fails, its own message is shown and no
    // mode change is tried.
    if (CallChangeDriver(library, entry, size) == MODELIST_FAILED) {
        ShowLibraryError(window, library);
        FreeLibrary(library);
        return;
    }
    bool fontsChanged = false;
    // A 640-wide mode forces fonts to 96 DPI. Both live routes are then skipped, so the change
    // goes to the registry and a restart.
    if (entry.width == 640 && GetScreenDpi() != 96) {
        SetFontDpi(96);
        fontsChanged = true;
    }
    BOOL done = FALSE;
    // A switch between 15 and 16 bits skips the settings route but still tries the OS library.
    if (!IsDepthSwitch(current, entry) && !fontsChanged) done = ChangeModeBySettings(library, entry, size, monitorOnly);
    if (!done && !fontsChanged) done = ChangeModeByOsLibrary(entry, size);
    if (!done) {
        WriteDisplaySettings(entry, size);
        AskRestartWindows(window);
    }
    FreeLibrary(library);
}

void ApplyPageChoice(HWND dialog) {
    if (!g_res.changed) return;
    g_res.applying = true;
    const ResolutionEntry chosen = g_res.modes[g_res.selectedMode];
    // The slot index is kept to 0 to 3.
    const VirtualSize chosenSize = g_slots[g_res.selectedSlot & 3];
    bool keep = false;
    // A change that keeps the width and height needs no explanation or keep dialog and is kept at
    // once.
    if (chosen.width == g_res.currentWidth && chosen.height == g_res.currentHeight) {
        ApplyResolution(PageModule(), dialog, chosen, chosenSize);
        keep = true;
    } else if (SwitchDialog(dialog, "EXPLAINSWITCH", ExplainProc) == 1) {
        ApplyResolution(PageModule(), dialog, chosen, chosenSize);
        g_res.currentWidth = chosen.width;
        g_res.currentHeight = chosen.height;
        // Refusing the keep dialog, or letting it time out, puts the applied mode and slot back.
        keep = SwitchDialog(dialog, "KEEPSETTINGS", KeepProc) == 1;
        if (!keep) {
            // Back to the mode that was in force.
            const ResolutionEntry& applied = g_res.modes[g_res.appliedMode];
            FillVirtualList(dialog, applied);
            ApplyResolution(PageModule(), dialog, applied, g_slots[g_res.appliedSlot & 3]);
        }
    }
    if (keep) {
        g_res.appliedMode = g_res.selectedMode;
        g_res.appliedSlot = g_res.selectedSlot;
    } else {
        // This also runs when the explanation dialog is refused, so the page shows the applied
        // choice again.
        RestoreAppliedSelection(dialog, g_res.appliedMode, g_res.appliedSlot);
        g_res.currentWidth = g_res.modes[g_res.appliedMode].width;
        g_res.currentHeight = g_res.modes[g_res.appliedMode].height;
    }
    SendMessageA(g_res.sheet, PSM_UNCHANGED, (WPARAM)g_res.page, 0);
    g_res.changed = false;
    g_res.applying = false;
}
