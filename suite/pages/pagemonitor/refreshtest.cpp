// The monitor page's refresh test: a warning, the full-screen test pattern at the new rate
// for five seconds, back to the rate in use, and the question whether the new one suits.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hookfilter.h"
#include "monitor.h"
#include "pageframework.h"
#include "skinlook.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace monitor {

namespace {

// The same id is used to set and kill the test dialog's timer.
constexpr UINT kTimer = 113;

// The strings first..last are joined, both ends included. A part that would overflow 1024 bytes is
// skipped, but later, shorter parts can still fit.
void Join(HWND dialog, int item, UINT first, UINT last) {
    char text[1024] = "", part[256];
    for (UINT id = first; id <= last; ++id) {
        PageString(id, part, sizeof part);
        if (strlen(text) + strlen(part) < sizeof text) strcat(text, part);
    }
    SetDlgItemTextA(dialog, item, text);
}

// Item 0 sets the dialog's title when no child control has id 0.
void ItemText(HWND dialog, int item, UINT id) {
    char text[256] = "";
    PageString(id, text, sizeof text);
    if (GetDlgItem(dialog, item)) SetDlgItemTextA(dialog, item, text);
    else if (item == 0) SetWindowTextA(dialog, text);
}

// Centred across the screen, a third of the free height from the top.
void PlaceAsk(HWND dialog) {
    // On a 1024×768 screen, a 400×300 dialog goes to (312, 156). Only the top is clamped at 0.
    RECT r;
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, 0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 3),
                 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK AskProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // lParam 0 is the warning and nonzero is the question. The two differ only in the texts on
        // buttons 1 and 2.
        const bool question = lParam != 0;
        PlaceAsk(dialog);
        ItemText(dialog, 0, PAGE_STRING_TITLE);
        Join(dialog, 50, 1360, 1366);
        Join(dialog, 51, 1376, 1383);
        Join(dialog, 52, 1392, 1397);
        ItemText(dialog, 1, question ? 275 : 280);
        ItemText(dialog, 2, question ? 276 : 273);
        ItemText(dialog, 53, 2304);
        return TRUE;
    }
    case WM_COMMAND:
        // Both buttons end the dialog with their own id. Callers go on only on IDOK.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// ---- the test pattern ------------------------------------------------------------------------

void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    // Each fill creates its own brush and deletes it after use.
    HBRUSH brush = CreateSolidBrush(c);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

void Label(HDC dc, int l, int t, int r, int b, const char* text) {
    RECT rc{l, t, r, b};
    SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// A 30-pixel mark ending at an edge with a 10-pixel arrow head pointing at it.
void EdgeMark(HDC dc, int x, int y, int dx, int dy) {
    Line(dc, x - 30 * dx, y - 30 * dy, x, y);
    Line(dc, x, y, x - 10 * dx - 10 * dy, y - 10 * dy - 10 * dx);
    Line(dc, x, y, x - 10 * dx + 10 * dy, y - 10 * dy + 10 * dx);
}

void PaintPattern(HWND dialog) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT rc;
    GetClientRect(dialog, &rc);
    // The client area is cut into eight bands of height b, at least 1, split at the half width hw.
    const int w = rc.right, h = rc.bottom, b = std::max(1, h / 8), hw = w / 2;
    const int depth = std::min(16, GetDeviceCaps(dc, BITSPIXEL));
    // The depth is capped at 16, so 8-bit and any depth of 15 or more get 32 steps. Fewer than 8
    // bits gives 1 step.
    const int steps = depth == 8 || depth == 15 || depth == 16 ? 32 : std::max(1, depth - 8);
    static const COLORREF kFull[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xBEBEBE};
    static const char* const kNames[4] = {" Red ", " Green ", " Blue ", " Gray "};
    static const char* const kGradients[4] = {" Red Gradient ", " Green Gradient ", " Blue Gradient ",
                                             " Gray Gradient "};
    Fill(dc, 0, 0, w, h, 0x000000);
    for (int row = 0; row < 4; ++row) {
        const int top = row * b;
        for (int s = 0, x = 320; s < steps && x < w; ++s) {
            // With 32 steps each level drops by 8: 255, 247, … down to 7 at step 31.
            const int level = std::max(0, 255 - s * (256 / steps));
            // Every fifth block is twice as wide.
            const int width = (w / 32) * (s % 5 == 4 ? 2 : 1);
            const COLORREF f = kFull[row];
            Fill(dc, x, top, x + width, top + b,
                 RGB(GetRValue(f) * level / 255, GetGValue(f) * level / 255, GetBValue(f) * level / 255));
            x += width;
        }
        // The full colour fills the left half after the gradient, so it covers any gradient blocks
        // there.
        Fill(dc, 0, top, hw, top + b, kFull[row]);
        Label(dc, 0, top, hw, top + b, kNames[row]);
        Label(dc, hw, top, w, top + b, kGradients[row]);
    }
    Fill(dc, 0, 4 * b, w, 5 * b, 0xFFFFFF);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int y = 4 * b; y < 5 * b; y += 2) Line(dc, 0, y, hw, y);
    for (int x = hw; x < w; x += 2) Line(dc, x, 4 * b, x, 5 * b);
    Label(dc, 0, 4 * b, hw, 5 * b, " Thin Horizonal Lines ");
    Label(dc, hw, 4 * b, w, 5 * b, " Thin Vertical Lines ");
    Fill(dc, 0, 5 * b, hw, 6 * b, 0xFF00FF);
    Fill(dc, hw, 5 * b, w, 6 * b, 0xFFFF00);
    Label(dc, 0, 5 * b, hw, 6 * b, " Magenta ");
    Label(dc, hw, 5 * b, w, 6 * b, " Cyan ");
    // 16 blocks of hw/8 and four of hw/2 each span twice hw, across the whole width.
    for (int i = 0; i < 16; ++i) Fill(dc, i * (hw / 8), 6 * b, (i + 1) * (hw / 8), 7 * b, kFull[i % 4]);
    for (int i = 0; i < 4; ++i) Fill(dc, i * (hw / 2), 7 * b, (i + 1) * (hw / 2), 8 * b, kFull[i]);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The label uses the screen's metrics, not the timing library's width.
    const int shown = ShownRate(g_rates.current, sw);
    char text[96];
    snprintf(text, sizeof text, " %d x %d at %d Hz %s", sw, sh, shown, IsVesaRate(shown, sw) ? "VESA " : "");
    Label(dc, 0, 7 * b, w, 8 * b, text);
    for (int band = 0; band < 8; ++band) {
        const int y = band * b + b / 2;
        EdgeMark(dc, 0, y, -1, 0);
        EdgeMark(dc, w - 1, y, 1, 0);
    }
    for (int x = w / 16; x < w; x += std::max(1, w / 8)) {
        EdgeMark(dc, x, 0, 0, -1);
        EdgeMark(dc, x, h - 1, 0, 1);
    }
    EndPaint(dialog, &ps);
}

INT_PTR CALLBACK TestProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    static int count = 0;
    switch (msg) {
    case WM_INITDIALOG:
        ItemText(dialog, 0, PAGE_STRING_TITLE);
        MoveWindow(dialog, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
        // count is static, so it must be reset for each test.
        count = 0;
        if (!SetTimer(dialog, kTimer, 1000, nullptr))
            for (int i = 0; i < 5; ++i) SendMessageA(dialog, WM_TIMER, kTimer, 0);
        return TRUE;
    case WM_TIMER:
        // Five one-second ticks end the test with IDOK after about five seconds. Escape, Home or
        // IDCANCEL end it early.
        if (++count == 5) {
            KillTimer(dialog, kTimer);
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    case WM_PAINT: PaintPattern(dialog); return TRUE;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE || wParam == VK_HOME) {
            KillTimer(dialog, kTimer);
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            KillTimer(dialog, kTimer);
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

} // namespace

// The order matters. Declining the warning returns 0 with no change. After the test, the previous
// rate is restored before the question is asked. Only acceptance applies the rate with final set
// and returns 1.
int RunRefreshTest(HWND window, double rate, double current) {
    HINSTANCE m = PageModule();
    const bool farEast = FarEastWindows();
    if (DialogBoxParamA(m, farEast ? "WarningRefreshBox_FarEast" : "WarningRefreshBox", window, AskProc, 0) != IDOK)
        return 0;
    SetRefreshNow(rate, false);
    // The test dialog's result is ignored. Cancelling it still leads to the question.
    DialogBoxParamA(m, "TestingRefreshBox", window, TestProc, 0);
    SetRefreshNow(current, false);
    if (DialogBoxParamA(m, farEast ? "SatisfiedRefreshBox_FarEast" : "SatisfiedRefreshBox", window, AskProc, 1) != IDOK)
        return 0;
    SetRefreshNow(rate, true);
    return 1;
}

} // namespace monitor
