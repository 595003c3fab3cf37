// The language choice dialog: one button per language (the caller's own language), and the
// choice written as the "Language" value of the Current Settings.
#include <cstring>

#include "intl_state.h"
#include "langsupport.h"
#include "suite_helpers.h"

using namespace ls;

namespace {

// The dialog font's text height: a vertical dialog base unit is that height, 8 units.
int DialogTextHeight(HWND dialog) {
    // A rectangle 8 dialog units high is mapped to pixels, so its bottom is the font's text height
    // in pixels.
    RECT r = {0, 0, 4, 8};
    MapDialogRect(dialog, &r);
    return r.bottom;
}

void InitialiseDialog(HWND dialog) {
    State& s = S();
    char text[128];
    if (s.chosen && LoadStringA(s.chosen, 296, text, sizeof text) > 0) SetWindowTextA(dialog, text);
    s.buttons[0] = s.fallback;
    s.buttonCount = 0;
    // When the fallback module lacks string 160, the dialog ends at once with the fallback as its
    // result and no buttons made.
    if (LoadStringA(s.fallback, 160, text, sizeof text) <= 0) {
        EndDialog(dialog, (INT_PTR)s.fallback);
        return;
    }
    RECT r;
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left;
    const int frame = GetSystemMetrics(SM_CYDLGFRAME);
    const int textHeight = DialogTextHeight(dialog);
    // This makes one button, buttons[0], which stands for the fallback module. It spans the
    // dialog's width minus both frames and is two text heights tall.
    CreateWindowExA(0, "button", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, width - 2 * frame, 2 * textHeight,
                    dialog, (HMENU)kFirstButton, s.own, nullptr);
    s.buttonCount = 1;
    // LanguageListProc answers kFillCommand with 1 and does nothing else.
    SendMessageA(dialog, WM_COMMAND, kFillCommand, 0);
    // The dialog moves to s.x, s.y and gets just enough height for its frames, its caption and the
    // one button row.
    MoveWindow(dialog, s.x, s.y, width + 2, 2 * frame + GetSystemMetrics(SM_CYCAPTION) + 2 * textHeight + 1, TRUE);
}

// Button `index` was pressed: its language becomes the module chosen and the registry's.
void Choose(HWND dialog, int index) {
    State& s = S();
    char path[MAX_PATH] = "";
    GetModuleFileNameA(s.buttons[index], path, sizeof path);
    const char* file = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') file = c + 1;
    char base[MAX_PATH];
    lstrcpynA(base, file, sizeof base);
    // The base name is cut at its first dot, so the value stored below has no extension.
    if (char* dot = strchr(base, '.')) *dot = 0;

    // Every button module except the fallback is freed here. The file name was taken from the
    // module above, before this step, because a freed module has no name to read.
    for (int i = 0; i < s.buttonCount; ++i)
        if (s.buttons[i] != s.fallback) FreeLibrary(s.buttons[i]);
    HMODULE chosen = s.fallback;
    // Picking the fallback, or failing to load the chosen file again, leaves an empty Language
    // value and the fallback as the choice.
    if (s.buttons[index] == s.fallback) {
        base[0] = 0;
    } else if (HMODULE again = LoadLibraryA(path)) {
        chosen = again;
    } else {
        base[0] = 0;
    }

    HKEY settings;
    // The value is written only if the key opens with full access. The dialog ends with the choice
    // either way.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, suite::kCurrentSettingsKey, 0, KEY_ALL_ACCESS, &settings) == ERROR_SUCCESS) {
        RegSetValueExA(settings, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(base), (DWORD)strlen(base) + 1);
        RegCloseKey(settings);
    }
    s.chosen = chosen;
    EndDialog(dialog, (INT_PTR)chosen);
}

} // namespace

INT_PTR CALLBACK LanguageListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitialiseDialog(dialog);
        return TRUE;
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        if (id == kFillCommand) return 1;
        // Only ids of buttons that were made are handled; any other id, IDOK among them, returns
        // FALSE.
        if (id >= kFirstButton && id < kFirstButton + (UINT)S().buttonCount) {
            Choose(dialog, (int)(id - kFirstButton));
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// x and y keep only their low 16 bits, taken as signed. If the work buffer cannot be locked,
// `current` is returned without showing the dialog. A dialog that ends without Choose leaves
// `current`, or the fallback when `current` is 0, as the result.
HMODULE WINAPI AskForLumetraLanguage(HWND owner, HMODULE fallback, HMODULE current, int x, int y) {
    State& s = S();
    s.x = (int16_t)LOWORD(x);
    s.y = (int16_t)LOWORD(y);
    s.owner = owner;
    s.fallback = fallback;
    s.chosen = current ? current : fallback;
    const UINT initText = RegisterWindowMessageA("QX_INIT_INTL_TEXT");
    if (!GlobalLock(s.work)) return current;
    DialogBoxParamA(s.own, MAKEINTRESOURCEA(kLanguageDialog), owner, LanguageListProc, 0);
    GlobalUnlock(s.work);
    // After the dialog closes, the registered message is posted to every top-level window,
    // whatever was chosen.
    PostMessageA(HWND_BROADCAST, initText, 0, 0);
    return s.chosen;
}
