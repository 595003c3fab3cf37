// COMDLG32: the open and save file dialogs, as one small modal dialog with the dialog's
// title, the file name edit (FILE_DIALOG_NAME_EDIT), OK and Cancel. The name the user
// confirms goes back in the caller's buffer; the overwrite and create prompts ask first.
#include <cstring>

#include "plat/module.h"
#include "plat/resources.h"
#include "win32/comdlg.h"
#include "win32/kernel_files.h"

namespace {

constexpr UINT kFileDialog = 1536;

struct Request {
    LPOPENFILENAMEA ofn;
    bool save;
};

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Whether the name may be taken, after the prompts the caller asked for.
bool Confirm(HWND dialog, const Request& r, const char* name) {
    if (!name[0]) return false;
    const char* title = r.ofn->lpstrTitle ? r.ofn->lpstrTitle : (r.save ? "Save As" : "Open");
    char text[MAX_PATH + 96];
    if (r.save && (r.ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(name)) {
        lstrcpynA(text, name, MAX_PATH);
        strcat(text, " already exists.\nDo you want to replace it?");
        return MessageBoxA(dialog, text, title, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    }
    if (!r.save && (r.ofn->Flags & OFN_CREATEPROMPT) && !Exists(name)) {
        lstrcpynA(text, name, MAX_PATH);
        strcat(text, "\nThis file does not exist.\nDo you want to create it?");
        return MessageBoxA(dialog, text, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    if (!r.save && (r.ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(name)) return false;
    return true;
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto* r = reinterpret_cast<Request*>(lParam);
        SetWindowLongA(dialog, DWL_USER, lParam);
        SetWindowTextA(dialog, r->ofn->lpstrTitle ? r->ofn->lpstrTitle : (r->save ? "Save As" : "Open"));
        SetDlgItemTextA(dialog, FILE_DIALOG_NAME_EDIT, r->ofn->lpstrFile ? r->ofn->lpstrFile : "");
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDCANCEL) EndDialog(dialog, 0);
        if (id != IDOK) return TRUE;
        const auto* r = reinterpret_cast<const Request*>(GetWindowLongA(dialog, DWL_USER));
        char name[MAX_PATH] = "";
        GetDlgItemTextA(dialog, FILE_DIALOG_NAME_EDIT, name, sizeof name);
        if (strlen(name) >= r->ofn->nMaxFile || !Confirm(dialog, *r, name)) return TRUE;
        strcpy(r->ofn->lpstrFile, name);
        EndDialog(dialog, 1);
        return TRUE;
    }
    }
    return FALSE;
}

BOOL Run(LPOPENFILENAMEA ofn, bool save) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    Request r{ofn, save};
    return DialogBoxParamA(GetModuleHandleA("COMDLG32.DLL"), MAKEINTRESOURCEA(kFileDialog), ofn->hwndOwner,
                           FileDialogProc, (LPARAM)&r) == 1;
}

const ResDialogItem kItems[] = {
    {"STATIC", 1090, "File &name:", WS_VISIBLE, 6, 8, 50, 10, 0},
    {"EDIT", FILE_DIALOG_NAME_EDIT, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 20, 200, 12, 0},
    {"BUTTON", IDOK, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 40, 50, 14, 0},
    {"BUTTON", IDCANCEL, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 156, 40, 50, 14, 0},
};
const ResDialog kDialogs[] = {{kFileDialog, nullptr, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 30, 30,
                               212, 60, "Open", "MS Sans Serif", 8, RES_LIST(kItems), nullptr}};
const ModuleResources kResources = {RES_NONE, RES_LIST(kDialogs), RES_NONE, RES_NONE, RES_NONE, RES_NONE};

} // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, true); }

DECLARE_MODULE_WITH_RESOURCES("COMDLG32.DLL", nullptr, &kResources, MODULE_EXPORT_FN(0, GetOpenFileNameA),
                              MODULE_EXPORT_FN(0, GetSaveFileNameA))
