// COMCTL32: the progress bar, registered as a system class when the library loads, and the
// export table (property sheets are in propsheet.cpp).
#include <algorithm>

#include "plat/module.h"
#include "plat/user.h"
#include "sys_paint.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

void RegisterHotKeyClass();   // hotkey_control.cpp
void RegisterTreeViewClass(); // treeview.cpp
void RegisterSheetTabStripClass(); // propsheet.cpp

namespace {
namespace progress_bar {

// The bar's state lives in its window's extra bytes.
enum Slot { kLow = 0, kHigh = 4, kPos = 8, kStep = 12, kExtraBytes = 16 };

LONG Get(HWND bar, Slot slot) { return (LONG)GetWindowLongA(bar, slot); }
void Put(HWND bar, Slot slot, LONG value) { SetWindowLongA(bar, slot, value); }

// Moves the position, held inside the range, and redraws; returns the old position.
LRESULT MoveTo(HWND bar, LONG pos) {
    LONG old = Get(bar, kPos);
    LONG low = Get(bar, kLow), high = Get(bar, kHigh);
    Put(bar, kPos, std::clamp(pos, std::min(low, high), std::max(low, high)));
    if (Get(bar, kPos) != old) InvalidateRect(bar, nullptr, TRUE);
    return old;
}

LRESULT SetRange(HWND bar, LONG low, LONG high) {
    LRESULT old = MAKELONG(Get(bar, kLow), Get(bar, kHigh));
    Put(bar, kLow, low);
    Put(bar, kHigh, high);
    MoveTo(bar, Get(bar, kPos));
    InvalidateRect(bar, nullptr, TRUE);
    return old;
}

// The plain Windows 95 bar: a one-pixel sunken edge around the face, and the done share as
// blocks of the highlight colour, each two thirds as wide as the bar is high, two pixels apart.
void Paint(HWND bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    RECT client;
    GetClientRect(bar, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    shell::SunkenEdge(dc, client);
    const RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    LONG low = Get(bar, kLow), high = Get(bar, kHigh), pos = Get(bar, kPos);
    if (high > low && inner.right > inner.left) {
        const LONG end = inner.left + MulDiv(inner.right - inner.left, pos - low, high - low);
        const LONG block = std::max<LONG>(2, (inner.bottom - inner.top) * 2 / 3);
        for (LONG x = inner.left + 1; x < end; x += block + 2)
            shell::SysLine(dc, x, inner.top + 1, std::min(x + block, end), inner.bottom - 1, COLOR_HIGHLIGHT);
    }
    EndPaint(bar, &ps);
}

LRESULT CALLBACK ProgressProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        Put(bar, kHigh, 100);
        Put(bar, kStep, 10);
        return 0;
    case PBM_SETRANGE: return SetRange(bar, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return SetRange(bar, (LONG)wParam, (LONG)lParam);
    case PBM_GETRANGE: return wParam ? Get(bar, kLow) : Get(bar, kHigh);
    case PBM_SETPOS: return MoveTo(bar, (LONG)wParam);
    case PBM_DELTAPOS: return MoveTo(bar, Get(bar, kPos) + (LONG)wParam);
    case PBM_STEPIT: return MoveTo(bar, Get(bar, kPos) + Get(bar, kStep));
    case PBM_GETPOS: return Get(bar, kPos);
    case PBM_SETSTEP: {
        LONG old = Get(bar, kStep);
        Put(bar, kStep, (LONG)wParam);
        return old;
    }
    case WM_PAINT:
        Paint(bar);
        return 0;
    default: return DefWindowProcA(bar, msg, wParam, lParam);
    }
}

} // namespace progress_bar

void RegisterClasses() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = progress_bar::ProgressProc;
    wc.cbWndExtra = progress_bar::kExtraBytes;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = PROGRESS_CLASSA;
    registered = PlatUserRegisterSystemClass(&wc) != 0;
    RegisterHotKeyClass();
    RegisterTreeViewClass();
    RegisterSheetTabStripClass();
}

BOOL WINAPI ComCtlEntry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) RegisterClasses();
    return TRUE;
}

} // namespace

void WINAPI InitCommonControls(void) { RegisterClasses(); }

DECLARE_MODULE("COMCTL32.DLL", ComCtlEntry, MODULE_EXPORT_FN(0, InitCommonControls),
               MODULE_EXPORT_FN(0, CreatePropertySheetPageA), MODULE_EXPORT_FN(0, DestroyPropertySheetPage),
               MODULE_EXPORT_FN(0, PropertySheetA))
