// The installer's dialogs: welcome, about, summary, Windows version, status and insert disk,
// and the library-load error box. Every procedure takes command 40 as the order to (re)load
// its texts, and reloads them when the language changes ("QX_INIT_INTL_TEXT").
#include <cstdio>
#include <cstring>

#include "langsupport.h"
#include "setup.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

namespace setup {

namespace {

// Resource id of the bitmap that RunWelcomeDialog loads from the board library, not from this
// program's own resources.
constexpr UINT kBoardPicture = 501;
// Holds the welcome picture only while the welcome dialog runs: RunWelcomeDialog sets it before
// the dialog box and deletes and zeroes it afterwards, and PaintWelcomePicture draws nothing while
// it is 0.
HBITMAP g_welcomePicture = 0;

// Loads text id into a stack buffer of kTextBuffer bytes and puts it on one control.
void SetText(HWND dialog, int control, UINT id) {
    char text[kTextBuffer];
    LoadText(id, text, sizeof text);
    SetDlgItemTextA(dialog, control, text);
}

// Same as SetText, but the text is assembled by BuildText from up to two ids with p1 as its
// parameter.
void SetBuiltText(HWND dialog, int control, UINT id1, UINT id2, const char* p1) {
    char text[kTextBuffer];
    BuildText(text, id1, id2, 0, p1);
    SetDlgItemTextA(dialog, control, text);
}

// Centred across; a third of the free height down (thirdDown) or centred down as well.
void Place(HWND dialog, bool thirdDown) {
    RECT r;
    GetWindowRect(dialog, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // With a 640x480 screen and a 400x300 dialog, x is 120 and y is 60 for thirdDown or 90 when
    // centred; the size and Z order stay as they are.
    SetWindowPos(dialog, 0, (sw - w) / 2, (sh - h) / (thirdDown ? 3 : 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The language changed: the dialog takes its texts again, out of sight.
bool ReloadOnLanguageChange(HWND dialog, UINT message) {
    // A zero intlTextMessage would otherwise match message 0, so that case is refused.
    if (message != S().intlTextMessage || message == 0) return false;
    ShowWindow(dialog, SW_HIDE);
    // Reuses the dialog's own command 40 handler, so each dialog reloads its texts exactly as it
    // did at WM_INITDIALOG.
    SendMessageA(dialog, WM_COMMAND, kCmdReloadTexts, 0);
    InvalidateRect(dialog, nullptr, TRUE);
    ShowWindow(dialog, SW_SHOW);
    return true;
}

// The board library's picture, stretched below the welcome text and combined with SRCAND.
void PaintWelcomePicture(HWND dialog) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    BITMAP bm{};
    // bmWidth > 0 keeps the MulDiv below from dividing by zero.
    if (g_welcomePicture && GetObjectA(g_welcomePicture, sizeof bm, &bm) && bm.bmWidth > 0) {
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        int x = 2 * tm.tmAveCharWidth + 64;
        int y = 3 * tm.tmHeight;
        // 156 / 4 is integer arithmetic, giving 39; with tmAveCharWidth 8 the width is 312 - 16 -
        // 64 = 232 and x is 80.
        int width = 156 / 4 * tm.tmAveCharWidth - 2 * tm.tmAveCharWidth - 64;
        // Keeps the bitmap's aspect ratio: a 200x100 bitmap drawn 232 wide gets height 116.
        int height = MulDiv(width, bm.bmHeight, bm.bmWidth);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_welcomePicture);
        // SRCAND leaves the dialog background where the bitmap is white and darkens it where the
        // bitmap is dark.
        StretchBlt(dc, x, y, width, height, memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCAND);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(dialog, &ps);
}

void VersionInformation(HWND dialog) {
    State& s = S();
    // s.text[1] is a shared buffer that ShowLibraryLoadError also writes, so its contents last
    // only until the next such call.
    char* text = s.text[1];
    BuildText(text, kTxtSupports, 0, 0, s.title, s.config.windowsVersion);
    DWORD version = GetVersion();
    char running[16], current[kTextBuffer];
    // GetVersion keeps the major number in the low byte and the minor number in the next byte, so
    // this prints for example "4.0".
    snprintf(running, sizeof running, "%u.%u", (unsigned)LOBYTE(version), (unsigned)HIBYTE(LOWORD(version)));
    BuildText(current, kTxtCurrent, 0, 0, running);
    // Both appends are cut to kTextBuffer, so a long supported-version text may lose the
    // current-version line.
    AppendCut(text, kTextBuffer, "\n\n");
    AppendCut(text, kTextBuffer, current);
    MessageBoxA(dialog, text, s.title, MB_OK);
}

bool AskCancel(HWND dialog) {
    return MessageBoxA(dialog, MessageText(kMsgConfirmCancel), S().title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

INT_PTR RunWelcomeDialog() {
    State& s = S();
    const char* library = s.config.hardwareInformation;
    // Stops the system's own error box for a missing library, so that only ShowLibraryLoadError
    // reports it; the old mode is restored on both paths.
    UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE board = LoadLibraryA(library);
    if (!board) {
        // The error code is read before SetErrorMode runs, so the report gets the code from
        // LoadLibraryA.
        DWORD code = GetLastError();
        SetErrorMode(oldMode);
        ShowLibraryLoadError(library, code);
        return 0;
    }
    g_welcomePicture = LoadBitmapA(board, MAKEINTRESOURCEA(kBoardPicture));
    INT_PTR result = DialogBoxParamA(s.instance, MAKEINTRESOURCEA(kDlgWelcome), s.background, WelcomeProc, 0);
    // The bitmap is deleted before FreeLibrary unloads the module it came from.
    if (g_welcomePicture) DeleteObject(g_welcomePicture);
    g_welcomePicture = 0;
    FreeLibrary(board);
    SetErrorMode(oldMode);
    // The welcome dialog ends with 1 for Continue and 0 for Exit; any other result, such as a
    // failed dialog box, also counts as 0.
    return result == 1 ? 1 : 0;
}

void RunVersionDialog() {
    // The dialog's result is not used; the caller only waits for it to close.
    DialogBoxParamA(S().instance, MAKEINTRESOURCEA(kDlgVersion), S().background, ErrorInVersionProc, 0);
}

INT_PTR RunSummaryDialog() {
    return DialogBoxParamA(S().instance, MAKEINTRESOURCEA(kDlgSummary), S().background, PostingProc, 0);
}

HWND CreateStatusDialog() {
    return CreateDialogParamA(S().instance, MAKEINTRESOURCEA(kDlgStatus), S().background, StatusDlgProc, 0);
}

// These three helpers act on whatever window S().status holds, and they do nothing visible when it
// is no status dialog.
void ShowStatusFile(const char* description) { SetDlgItemTextA(S().status, kCtlFileText, description); }

void SetStatusText(int entry) { SetDlgItemTextA(S().status, kCtlStatusText, MessageText(entry)); }

// Moves the progress bar forward by one step of its range.
void AdvanceProgress() { SendDlgItemMessageA(S().status, kCtlProgress, PBM_DELTAPOS, 1, 0); }

// diskText reaches InsertDiskStart as the init parameter; the result is 1 for OK and 2 for Cancel.
INT_PTR RunInsertDiskDialog(const char* diskText) {
    return DialogBoxParamA(S().instance, MAKEINTRESOURCEA(kDlgInsertDisk), S().background, InsertDiskDlgProc,
                           (LPARAM)diskText);
}

void ShowLibraryLoadError(const char* library, DWORD code) {
    State& s = S();
    char* text = s.text[1];
    char number[16];
    snprintf(number, sizeof number, "%u", (unsigned)code);
    // Known codes get a specific text and any other code falls to the generic text, which shows
    // the code as a decimal number.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND: // how this platform, like NT, reports a library file that is not there
        BuildText(text, kTxtCannotFind, 0, 0, s.title, library);
        break;
    case ERROR_BAD_FORMAT:
    case 20: BuildText(text, kTxtCorrupt, 0, 0, library); break;
    case 31: BuildText(text, kTxt16Bit, 0, 0, library); break;
    // This text is built from three consecutive ids and names the setup program rather than the
    // library.
    case 1157: BuildText(text, kTxtBoardOnly, kTxtBoardOnly + 1, kTxtBoardOnly + 2, s.title, s.config.setupName); break;
    default: BuildText(text, kTxtCannotLoad, 0, 0, library, number); break;
    }
    MessageBoxA(s.background, text, s.title, MB_OK | MB_ICONEXCLAMATION);
}

namespace {

// ---- the dialog procedures --------------------------------------------------------------------
// Every dialog takes its place and its texts (command 40) when it starts, and again its texts
// when the language changes; the rest is a command handler per dialog.

enum class Placement { ThirdDown, Centred, Owner };

// One table entry per dialog drives the shared DialogProcedure, so every dialog places itself and
// loads its texts the same way.
struct DialogKind {
    Placement placement;
    void (*start)(HWND dialog, LPARAM parameter); // before the texts; may be nullptr
    void (*texts)(HWND dialog);
    // Commands other than 40; nullptr: buttons 1 and 2 end the dialog with their id.
    void (*command)(HWND dialog, WORD id, WORD code);
};

// The language check comes before the switch because that message id is registered at run time and
// cannot be a case label.
INT_PTR DialogProcedure(const DialogKind& kind, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ReloadOnLanguageChange(dialog, message)) return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        // Owner placement keeps the position from the template, relative to the owning dialog.
        if (kind.placement != Placement::Owner) Place(dialog, kind.placement == Placement::ThirdDown);
        if (kind.start) kind.start(dialog, lParam);
        // Texts load after start, so a start step such as InsertDiskStart can fill its own
        // controls first.
        SendMessageA(dialog, WM_COMMAND, kCmdReloadTexts, 0);
        return TRUE;
    case WM_COMMAND:
        // Command 40 is handled here and never reaches kind.command.
        if (LOWORD(wParam) == kCmdReloadTexts) kind.texts(dialog);
        else if (kind.command) kind.command(dialog, LOWORD(wParam), HIWORD(wParam));
        else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void WelcomeTexts(HWND dialog) {
    SetWindowTextA(dialog, S().title);
    SetText(dialog, IDCANCEL, kTxtExit);
    SetText(dialog, IDOK, kTxtContinue);
    SetText(dialog, kCtlAboutButton, kTxtAbout);
}

void WelcomeCommand(HWND dialog, WORD id, WORD) {
    // OK and Cancel end the dialog with 1 and 0 here, not with their ids.
    if (id == IDOK) EndDialog(dialog, 1);
    else if (id == IDCANCEL) EndDialog(dialog, 0);
    else if (id == kCtlAboutButton) DialogBoxParamA(S().instance, MAKEINTRESOURCEA(kDlgAbout), dialog, AboutProc, 0);
}

void AboutTexts(HWND dialog) {
    char caption[kTextBuffer];
    BuildText(caption, kTxtAboutCaption, 0, 0, S().title);
    SetWindowTextA(dialog, caption);
    SetDlgItemTextA(dialog, kCtlAboutTitle, S().title);
    SetDlgItemTextA(dialog, kCtlDiskVersion, S().diskVersion);
    SetText(dialog, IDOK, kTxtOk);
}

void SummaryTexts(HWND dialog) {
    const char* board = S().config.boardName;
    SetWindowTextA(dialog, S().title);
    SetBuiltText(dialog, kCtlSummaryFirst, kTxtSummary, 0, board);
    // kCtlSummaryFirst + 1 is not set and keeps its template text.
    SetText(dialog, kCtlSummaryFirst + 2, kTxtSummary + 1);
    SetBuiltText(dialog, kCtlSummaryFirst + 3, kTxtSummary + 7, kTxtSummary + 8, board);
    SetText(dialog, kCtlSummaryFirst + 4, kTxtSummary + 9);
    SetText(dialog, IDOK, kTxtOk);
    SetText(dialog, IDCANCEL, kTxtCancel);
}

void VersionTexts(HWND dialog) {
    SetBuiltText(dialog, kCtlVersionFirst, kTxtOldVersion, 0, S().title);
    SetText(dialog, kCtlVersionFirst + 1, kTxtOldVersion + 1);
    SetText(dialog, kCtlVersionFirst + 2, kTxtOldVersion + 4);
    SetText(dialog, kCtlVersionFirst + 3, kTxtOldVersion + 5);
    SetText(dialog, IDOK, kTxtContinue);
    // This caption is a fixed literal, so it stays the same when the language changes.
    SetDlgItemTextA(dialog, kCtlInformation, "Information");
}

void VersionCommand(HWND dialog, WORD id, WORD) {
    if (id == kCtlInformation) VersionInformation(dialog);
    else if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
}

void StatusTexts(HWND dialog) {
    SetWindowTextA(dialog, S().title);
    SetDlgItemTextA(dialog, kCtlStatusText, MessageText(kMsgCopying));
    SetDlgItemTextA(dialog, IDCANCEL, MessageText(kMsgCancel));
}

void StatusCommand(HWND dialog, WORD id, WORD) {
    // Cancel only sets the shared cancel flag after the user confirms; the status dialog stays
    // open.
    if (id == IDCANCEL && AskCancel(dialog)) S().cancel = true;
}

void InsertDiskStart(HWND dialog, LPARAM diskText) {
    SetDlgItemTextA(dialog, kCtlDiskText, reinterpret_cast<const char*>(diskText));
    // The edit box takes at most 144 characters, which fits the 145-byte read in InsertDiskCommand
    // including its terminator.
    SendDlgItemMessageA(dialog, kCtlSourceFolder, EM_LIMITTEXT, 144, 0);
    SetDlgItemTextA(dialog, kCtlSourceFolder, S().sourceFolder);
    SetForegroundWindow(dialog);
    MessageBeep(0);
}

void InsertDiskTexts(HWND dialog) {
    SetDlgItemTextA(dialog, kCtlDiskHeading, MessageText(kMsgNeedDisk));
    SetDlgItemTextA(dialog, IDOK, MessageText(kMsgOk));
    SetDlgItemTextA(dialog, IDCANCEL, MessageText(kMsgCancel));
}

void InsertDiskCommand(HWND dialog, WORD id, WORD code) {
    if (id == kCtlSourceFolder && code == EN_CHANGE) {
        // OK is enabled only while the edit box holds text.
        EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, kCtlSourceFolder)) > 0);
    } else if (id == IDOK) {
        char folder[MAX_PATH];
        GetDlgItemTextA(dialog, kCtlSourceFolder, folder, 145);
        size_t n = strlen(folder);
        // A trailing backslash is added only when one is missing, so "A:" becomes "A:\" and "A:\"
        // stays as it is.
        JoinPath(S().sourceFolder, sizeof S().sourceFolder, folder, n && folder[n - 1] != '\\' ? "\\" : "");
        EndDialog(dialog, 1);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, 2);
    }
}

const DialogKind kWelcome{Placement::ThirdDown, nullptr, WelcomeTexts, WelcomeCommand};
const DialogKind kAbout{Placement::Owner, nullptr, AboutTexts, nullptr};
const DialogKind kSummary{Placement::ThirdDown, nullptr, SummaryTexts, nullptr};
const DialogKind kVersion{Placement::ThirdDown, nullptr, VersionTexts, VersionCommand};
const DialogKind kStatus{Placement::Centred, nullptr, StatusTexts, StatusCommand};
const DialogKind kInsertDisk{Placement::Centred, InsertDiskStart, InsertDiskTexts, InsertDiskCommand};

} // namespace

} // namespace setup

using namespace setup;

// WM_PAINT is taken here, before the shared procedure, so the picture is drawn over the dialog's
// client area.
INT_PTR CALLBACK WelcomeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintWelcomePicture(dialog);
        return TRUE;
    }
    return DialogProcedure(kWelcome, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return DialogProcedure(kAbout, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK PostingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return DialogProcedure(kSummary, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK ErrorInVersionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return DialogProcedure(kVersion, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SHOWWINDOW:
        // Clears the file line each time the window is shown; returning FALSE lets default
        // handling go on.
        if (wParam) SetDlgItemTextA(dialog, kCtlFileText, "");
        return FALSE;
    case WM_CLOSE:
        // Closing the window asks the same question as Cancel, and returning TRUE keeps the dialog
        // from closing.
        StatusCommand(dialog, IDCANCEL, 0);
        return TRUE;
    }
    return DialogProcedure(kStatus, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK InsertDiskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return DialogProcedure(kInsertDisk, dialog, message, wParam, lParam);
}
