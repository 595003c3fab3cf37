// pagemonitor: the feature page "Monitor Adjustment". It lists the refresh rates the display
// may use, takes a custom rate, and applies a new rate only after a full-screen test that
// the user confirms. The rates themselves are rates.cpp's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hookfilter.h"
#include "monitor.h"
#include "pageframework.h"
#include "plat/module.h"
#include "skinlook.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace monitor {

namespace {

// Class of the page's own popup window: the page definition registers it as ownWindow, and
// ChangeSettings creates the window with it.
constexpr const char kPageClass[] = "QX MonitorSyncClass";
// Class of the up and down buttons of the custom-rate dialog. MonitorEntry registers it with
// ButtonProc once the board probe succeeds, and unregisters it at detach.
constexpr const char kButtonClass[] = "Monitor Control Button";

// State shared by the page, its inner dialog and the custom dialog. `inner` is set by InnerProc
// and cleared when that dialog goes; `own` is the popup made by ChangeSettings; `changed` marks a
// chosen rate that has not been applied yet; `lastConfirmation` goes to CloseOwnWindow, 1 after OK
// and 0 after Cancel; `customRate` is the rate shown in the custom dialog.
struct PageState {
    HWND page = 0, parent = 0, inner = 0, own = 0;
    bool changed = false;
    int lastConfirmation = 0;
    double customRate = 0;
    HMODULE textInstance = 0;
} g_page;

const HelpIdEntry kHelpIds[] = {{210, 800}, {200, 801}, {161, (DWORD)-1}, {170, 802}, {124, 802}, {180, 802},
                                {126, 804}, {165, 804}, {121, 804},       {775, 805}, {776, 806}, {777, 807},
                                {784, 808}, {785, 809}, {1, 810},         {2, 811},   {304, 812}, {0, 0}};

void Text(UINT id, char* buffer, int size) { PageString(id, buffer, size); }

// The first '&' goes; right after '(' the text ends at that '(' instead.
void StripLabel(char* text) {
    char* amp = strchr(text, '&');
    if (amp && amp > text && amp[-1] == '(') amp[-1] = 0;
    else suite::StripAmpersand(text);
}

// Controls that are missing are skipped, so one PageTexts call serves both the inner dialog and
// the custom dialog. Loading at most size-4 bytes leaves room for a suffix such as "..." and its
// terminator: 252 bytes of text plus 3 plus 1 fit in 256.
void SetText(HWND dialog, int id, UINT text, bool strip = false, const char* suffix = "") {
    if (!GetDlgItem(dialog, id)) return;
    char buffer[256];
    Text(text, buffer, sizeof buffer - 4);
    if (strip) StripLabel(buffer);
    strcat(buffer, suffix);
    SetDlgItemTextA(dialog, id, buffer);
}

// This runs on every WM_PAINT, so the labels follow whichever string module PageString uses at
// that moment.
void PageTexts(HWND dialog) {
    SetText(dialog, 170, 1428);
    SetText(dialog, 803, 1299);
    SetText(dialog, 802, 1300);
    SetText(dialog, 122, 1317);
    SetText(dialog, 123, 1318);
    SetText(dialog, 124, 1429);
    SetText(dialog, 126, 1424, true, "...");
    SetText(dialog, 161, 1281);
    SetText(dialog, 1, 272);
    SetText(dialog, 2, 273);
    SetText(dialog, 304, 260);
}

// The message box has no owner, so it can be shown even when the page could not build its child.
void Warn(const char* text, UINT type) {
    char caption[64];
    Text(PAGE_STRING_TITLE, caption, sizeof caption);
    MessageBoxA(0, text, caption, type);
}

// A sheet is told only when the page sits in a property sheet; the page's own window has no sheet
// to tell.
void SendToSheet(UINT message) {
    if (PageInSheet()) SendMessageA(GetParent(g_page.page), message, (WPARAM)g_page.page, 0);
}

// ---- applying ----------------------------------------------------------------------------------

double SelectedRate(HWND list) {
    // LB_GETCURSEL gives -1 when nothing is selected; that case, and any index past itemValues,
    // falls back to the current rate. itemValues runs parallel to the list items that
    // FillRefreshList wrote.
    const int item = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    return item >= 0 && item < (int)g_rates.itemValues.size() ? g_rates.itemValues[(size_t)item] : g_rates.current;
}

// The list shows nominal rates, and ActualRate turns the selection into the actual rate for the
// desktop width. Rates are compared in truncated tenths, so 75.04 and 75.09 both give 750 and
// nothing is applied. When the refresh test does not keep the rate, `current` stays as it was.
void ApplySelection(HWND window) {
    HWND list = g_page.inner ? GetDlgItem(g_page.inner, ID_RATE_LIST) : 0;
    if (!list) return;
    const double rate = ActualRate(SelectedRate(list), DesktopWidth());
    if ((int64_t)(rate * 10) == (int64_t)(g_rates.current * 10)) return;
    if (ApplyRefreshRate(window, rate) != 1) return;
    if (!g_rates.preferReEnable) SaveModifiedValues(ConfigureNewRefresh(rate));
    g_rates.current = rate;
}

// Declared ahead because Command opens this dialog before its definition.
void RunCustomDialog(HWND owner);

// The inner dialog, the page window (PageCommand), Apply and Reset all come here. OK applies only
// a pending change. Cancel puts the starting rate back through ConfigureNewRefresh alone, without
// SaveModifiedValues.
void Command(HWND window, int id, int code) {
    switch (id) {
    case 1:
        if (g_page.changed) {
            g_page.lastConfirmation = 1;
            ApplySelection(window);
            g_page.changed = false;
        }
        if (!PageInSheet()) PostMessageA(g_page.page, WM_CLOSE, 0, 0);
        break;
    case 2: {
        g_page.lastConfirmation = 0;
        if (g_rates.current != g_rates.starting) {
            ConfigureNewRefresh(g_rates.starting);
            g_rates.current = g_rates.starting;
        }
        if (!PageInSheet()) PostMessageA(g_page.page, WM_CLOSE, 0, 0);
        break;
    }
    case 41:
    case 109: PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case 106:
    case 304:
    case 788: ShowPageHelp(window, WM_COMMAND, id, nullptr); break;
    case 110: ApplySelection(window); break;
    case 126: RunCustomDialog(window); break;
    case 128: ReadRefreshRange(); break;
    // `code` is the list's notification. A new selection only marks the page changed; a double
    // click posts 785, which applies the selection as long as `changed` is set. Selecting the
    // current rate again clears the pending change.
    case ID_RATE_LIST: {
        if (code != LBN_SELCHANGE && code != LBN_DBLCLK) break;
        const double rate = SelectedRate(GetDlgItem(g_page.inner, ID_RATE_LIST));
        if (rate != g_rates.current) {
            if (code == LBN_DBLCLK) PostMessageA(window, WM_COMMAND, 785, 0);
            else {
                SendToSheet(PSM_CHANGED);
                g_page.changed = true;
            }
        } else {
            SendToSheet(PSM_UNCHANGED);
            g_page.changed = false;
        }
        break;
    }
    case 785:
        if (g_page.changed) {
            ApplySelection(window);
            SendToSheet(PSM_UNCHANGED);
            g_page.changed = false;
        }
        break;
    }
}

// ---- the custom-rate dialog ------------------------------------------------------------------------

void ShowCustom(HWND dialog, double rate) {
    // Shows the vertical rate and the horizontal rate that CalcHorzRefreshRate derives from it.
    // While the library is unbound, the wrapper gives its fixed answer.
    char text[48];
    suite::FormatDecimal(rate, text, 10, 1);
    SetDlgItemTextA(dialog, ID_CUSTOM_VERTICAL, text);
    suite::FormatDecimal(CalcHorzRefreshRate(rate), text, 10, 1);
    SetDlgItemTextA(dialog, ID_CUSTOM_HORIZONTAL, text);
}

// The typed rate moved by `step`, within the board's range. Text that is no number ("nan")
// is refused: the rate chosen before stands.
double TypedRate(HWND dialog, double step = 0) {
    // Only 9 characters are read. atof gives 0 for text that is not a number, so "abc" clamps up
    // to the minimum (60 by default). With a step, 149.5 plus 1 is 150.5 and clamps down to the
    // maximum of 150.
    char text[10] = "";
    GetDlgItemTextA(dialog, ID_CUSTOM_VERTICAL, text, sizeof text);
    const double typed = atof(text);
    if (std::isnan(typed)) return g_page.customRate;
    return std::clamp(typed + step, g_rates.minimum, g_rates.maximum);
}

// Centres the dialog over its parent, or over the screen when it has none, and keeps it inside the
// work area. The std::max keeps clamp's upper bound from falling below its lower one: with a work
// area of 0..800 and a dialog 900 wide the bound is max(0, -100) = 0, so x is 0.
void CentreOver(HWND dialog) {
    RECT d, over, work;
    GetWindowRect(dialog, &d);
    HWND parent = GetParent(dialog);
    if (parent) GetWindowRect(parent, &over);
    else over = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int w = d.right - d.left, h = d.bottom - d.top;
    int x = std::clamp((int)(over.left + over.right - w) / 2, (int)work.left, std::max((int)work.left, (int)work.right - w));
    int y = std::clamp((int)(over.top + over.bottom - h) / 2, (int)work.top, std::max((int)work.top, (int)work.bottom - h));
    SetWindowPos(dialog, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK CustomProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // The dialog stays hidden while it is moved and filled, then is shown in its final place.
        ShowWindow(dialog, SW_HIDE);
        CentreOver(dialog);
        ShowCustom(dialog, g_page.customRate);
        PageTexts(dialog);
        char title[128];
        Text(1426, title, sizeof title);
        SetWindowTextA(dialog, title);
        // Adds the caption's help button; the WM_HELP it sends is handled below.
        SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        ShowWindow(dialog, SW_SHOW);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        RECT rc;
        GetClientRect(dialog, &rc);
        // The look library may not supply this drawing function, so the pointer is checked first.
        if (g_look.DrawSurfaceArea) g_look.DrawSurfaceArea(dc, &rc);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // OK stores the clamped typed rate. The result of 1 tells RunCustomDialog to use it.
            g_page.customRate = TypedRate(dialog);
            ShowCustom(dialog, g_page.customRate);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case 775:
        // 775 and 776 come from the up and down buttons. Each step starts from the text shown, so
        // repeated steps add up.
        case 776: ShowCustom(dialog, TypedRate(dialog, LOWORD(wParam) == 775 ? 1 : -1)); return TRUE;
        case 304: ShowPageHelp(dialog, WM_COMMAND, 304, nullptr); return TRUE;
        }
        break;
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowPageHelp(dialog, msg, wParam, reinterpret_cast<const HELPINFO*>(lParam));
    }
    return FALSE;
}

// The dialog starts from the selected rate. Dialog 106 is used on Far-East systems and 30
// otherwise. Only OK with a rate other than the current one marks the page changed and refills the
// list around the custom rate; nothing is applied until OK or Apply.
void RunCustomDialog(HWND owner) {
    HWND list = GetDlgItem(g_page.inner, ID_RATE_LIST);
    g_page.customRate = SelectedRate(list);
    if (DialogBoxParamA(PageModule(), MAKEINTRESOURCEA(FarEastWindows() ? 106 : 30), owner, CustomProc, 0) != 1) return;
    if (g_page.customRate == g_rates.current) return;
    SendToSheet(PSM_CHANGED);
    g_page.changed = true;
    FillRefreshList(list, g_page.customRate);
}

// ---- the up and down buttons ----------------------------------------------------------------------

struct ButtonRecord {
    // Matched against GetDlgCtrlID of the button window.
    int id;
    HWND window;
    // The WM_COMMAND id sent to the button's parent on each step.
    int command;
    // Icon resource names, loaded at WM_CREATE and destroyed at WM_DESTROY.
    const char* selected;
    const char* unselected;
    HICON selectedIcon;
    HICON unselectedIcon;
};
ButtonRecord g_buttons[] = {{775, 0, 775, "UpIconSel", "UpIconUnSel"}, {776, 0, 776, "DownIconSel", "DownIconUnSel"}};
// The button being held; ReleaseButton clears it, so one button repeats at a time.
HWND g_held = 0;

// Gives null for a button of this class whose id matches neither record; callers then skip their
// work.
ButtonRecord* FindButton(HWND button) {
    for (ButtonRecord& b : g_buttons)
        if (b.id == GetDlgCtrlID(button)) return &b;
    return nullptr;
}

// Stops both timers and drops capture, then repaints so the unselected icon returns.
void ReleaseButton(HWND button) {
    KillTimer(button, 113);
    KillTimer(button, 114);
    if (GetCapture() == button) ReleaseCapture();
    g_held = 0;
    InvalidateRect(button, nullptr, TRUE);
}

// The held button shows its selected icon, the others their unselected one.
void PaintButton(HWND button) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(button, &ps);
    if (const ButtonRecord* b = FindButton(button))
        DrawIcon(dc, 0, 0, g_held == button ? b->selectedIcon : b->unselectedIcon);
    EndPaint(button, &ps);
}

// A press steps once at once. After 500 ms (timer 113) the button takes capture and then steps
// every 75 ms (timer 114) until it is released or the pointer leaves it. A quick click therefore
// never takes capture.
LRESULT CALLBACK ButtonProc(HWND button, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonRecord* b = FindButton(button);
    switch (msg) {
    case WM_CREATE:
        if (!b) return 0;
        b->window = button;
        b->selectedIcon = LoadIconA(PageModule(), b->selected);
        b->unselectedIcon = LoadIconA(PageModule(), b->unselected);
        return 0;
    case WM_PAINT: PaintButton(button); return 0;
    case WM_LBUTTONDOWN:
        if (!b) return 0;
        g_held = button;
        PostMessageA(GetParent(button), WM_COMMAND, b->command, 0x10000);
        SetTimer(button, 113, 500, nullptr);
        InvalidateRect(button, nullptr, TRUE);
        return 0;
    case WM_TIMER:
        if (wParam == 113) {
            KillTimer(button, 113);
            SetCapture(button);
            SetTimer(button, 114, 75, nullptr);
        } else if (wParam == 114 && g_held == button && b) {
            SendMessageA(GetParent(button), WM_COMMAND, b->command, 0);
        }
        return 0;
    case WM_MOUSEMOVE: {
        RECT rc;
        GetClientRect(button, &rc);
        POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if (g_held == button && !PtInRect(&rc, p)) ReleaseButton(button);
        return 0;
    }
    case WM_LBUTTONUP: ReleaseButton(button); return 0;
    case WM_LBUTTONDBLCLK:
        // A double click steps once more, so two quick clicks give two steps.
        ReleaseButton(button);
        if (b) SendMessageA(GetParent(button), WM_COMMAND, b->command, 0);
        return 0;
    case WM_DESTROY:
        if (!b) return 0;
        b->window = 0;
        DestroyIcon(b->selectedIcon);
        DestroyIcon(b->unselectedIcon);
        b->selectedIcon = b->unselectedIcon = 0;
        return 0;
    }
    return DefWindowProcA(button, msg, wParam, lParam);
}

// ---- the inner dialog ------------------------------------------------------------------------------

INT_PTR CALLBACK InnerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // The rates and the range are read again each time the dialog is built, so the list matches
    // the board.
    case WM_INITDIALOG:
        g_page.inner = dialog;
        g_rates.current = ReadCurrentRefresh();
        ReadRefreshRange();
        UpdateTableFlags();
        FillRefreshList(GetDlgItem(dialog, ID_RATE_LIST), g_rates.current);
        PageTexts(dialog);
        return ShowPageChild(dialog);
    case WM_PAINT:
        PageTexts(dialog);
        PaintPageLook(dialog, PAGE_KIND_MONITOR);
        return TRUE;
    case WM_COMMAND: Command(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowPageHelp(dialog, msg, wParam, reinterpret_cast<const HELPINFO*>(lParam));
    case WM_DESTROY:
        // Cleared only for the dialog that is recorded, so a later dialog's handle survives an
        // older one's destruction.
        if (g_page.inner == dialog) g_page.inner = 0;
        return FALSE;
    }
    return FALSE;
}

// ---- the page ----------------------------------------------------------------------------------------

void Create(HWND page, LPARAM) {
    // The look library, then the timing library, then the board. Any failure warns and returns
    // without a child, so `inner` stays 0 and ApplySelection does nothing. Board statuses -1, 0
    // and 1 go on; 2 stops.
    OutputDebugStringA(PageInSheet() ? "Running as a Shell Extension\r\n" : "Running as a Control Panel Applet\r\n");
    g_page.parent = GetParent(page);
    if (!LoadLookLibrary()) {
        char text[128];
        Text(436, text, sizeof text);
        Warn(text, MB_OK);
        return;
    }
    if (!BindTimingLibrary()) {
        Warn("Unable to load Sync Library", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const short status = InitBoardValues();
    if (status < -1 || status > 1) {
        char text[256] = "";
        BuildMultipleLineString(PageModule(), text, sizeof text, 371, 372, 0, 0, nullptr, nullptr, nullptr, nullptr);
        Warn(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // `starting` is set only here, so Cancel goes back to the rate the page opened with.
    g_rates.current = g_rates.starting = ReadCurrentRefresh();
    UpdateTableFlags();
    CreatePageChild(page, 104, 105, InnerProc);
}

void PageCommand(HWND page, WPARAM wParam, LPARAM) { Command(page, LOWORD(wParam), HIWORD(wParam)); }

// Closing takes the OK path (1); otherwise 785 applies the pending rate and keeps the page open.
void Apply(HWND page, BOOL closing) { Command(page, closing ? 1 : 785, 0); }

void Reset(HWND page) { Command(page, 2, 0); }

// The rates as the board has them now, into the list.
void RefreshRates() {
    g_rates.current = ReadCurrentRefresh();
    ReadRefreshRange();
    UpdateTableFlags();
    if (g_page.inner) {
        FillRefreshList(GetDlgItem(g_page.inner, ID_RATE_LIST), g_rates.current);
        PageTexts(g_page.inner);
    }
}

void SetActive(HWND) { RefreshRates(); }

// The board is cleaned up before the own window closes with the last OK/Cancel answer.
void Close(HWND page) {
    CleanUpBoard();
    CloseOwnWindow(page, &g_page.own, g_page.lastConfirmation);
}

void Destroy(HWND page) {
    QuitPageHelp(page);
    UnbindTimingLibrary();
    FreeLookLibrary();
    if (g_page.own == page) g_page.own = 0;
    g_page.page = 0;
}

// Whichever window of the page had a message last is the page.
LRESULT Message(HWND window, UINT, WPARAM, LPARAM, bool* handled) {
    g_page.page = window;
    *handled = false;
    return 0;
}

// The attach only probes the board: the page binds the library again when it opens.
BOOL WINAPI MonitorEntry(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (LOWORD(GetLumetraWord(WORD_DRIVER_OK)) == 0 || !BindTimingLibrary()) return 0;
        if (LOWORD(InitBoardValues()) != 0) {
            UnbindTimingLibrary();
            return 0;
        }
        CleanUpBoard();
        UnbindTimingLibrary();
        RegisterPageClass(module, ButtonProc, {kButtonClass, PageBrush::LightGrey});
        RegisterWindowMessageA("QX_CHANGE_ZOOM");
        // Falls back to this module when the suite has no language module.
        g_page.textInstance = (HMODULE)(ULONG_PTR)GetLumetraLong(LONG_LANGUAGE_MODULE);
        if (!g_page.textInstance) g_page.textInstance = module;
        return 1;
    }
    if (reason == DLL_PROCESS_DETACH) {
        UnbindTimingLibrary();
        UnregisterClassA(kButtonClass, module);
    }
    return 1;
}

} // namespace

} // namespace monitor

using namespace monitor;

WINEXPORT DWORD WINAPI FeatureVersion(void) { return 1; }
WINEXPORT DWORD WINAPI Initialize(DWORD) { return GetLumetraWord(WORD_DRIVER_OK); }
WINEXPORT DWORD WINAPI GetStringIds(void) { return MAKELONG(1281, 1280); }

// One own window at a time: an existing one is brought forward instead of a second being made.
WINEXPORT DWORD WINAPI ChangeSettings(HWND owner) {
    if (g_page.own && IsWindow(g_page.own)) {
        SetActiveWindow(g_page.own);
        return 1;
    }
    char title[64] = "";
    LoadStringA(PageModule(), PAGE_STRING_TITLE, title, sizeof title);
    g_page.own = CreateWindowExA(WS_EX_CONTEXTHELP, kPageClass, title,
                                 WS_POPUPWINDOW | WS_CAPTION | WS_MINIMIZEBOX | WS_VISIBLE, 0, 0, 520, 460, owner, 0,
                                 PageModule(), nullptr);
    if (g_page.own) {
        ShowWindow(g_page.own, SW_SHOW);
        UpdateWindow(g_page.own);
    }
    return 1;
}

// Opens the page's window with no owner.
WINEXPORT DWORD WINAPI Activate(void) { return ChangeSettings(0); }

WINEXPORT DWORD WINAPI UpdateMsyncForZoom(void) {
    RefreshRates();
    return 1;
}

// At widths 320, 400 and 512, and at 640x400, this returns 1 without touching the rates; 640x480,
// for example, refreshes them.
WINEXPORT DWORD WINAPI ViewReset(void) {
    HDC dc = GetDC(0);
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(0, dc);
    if (w == 320 || w == 400 || w == 512 || (w == 640 && h == 400)) return 1;
    return UpdateMsyncForZoom();
}

// `needsDriverOk` ties the page to the driver check, as Initialize and MonitorEntry do.
const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(2), .location = "Display", .helpIds = kHelpIds, .entry = MonitorEntry,
    .ownWindow = {kPageClass, PageBrush::LightGrey},
    .create = Create, .command = PageCommand, .apply = Apply, .reset = Reset, .setActive = SetActive, .close = Close,
    .destroy = Destroy, .message = Message,
    .needsDriverOk = true, .commandHelp = CommandHelp::Any, .commandTopic = 80, .psnHelpTopic = 80,
};
