// The assigned-hot-key display.
#include "hotkey_display.h"

#include "feature_hotkey.h"
#include "win32/commctrl.h"

namespace suite {

namespace {

// A click would give the display the focus and let the user edit it: it only shows.
LRESULT CALLBACK HotKeyDisplayProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Left clicks are swallowed before the control sees them, so a click never gives it the focus.
    if (msg == WM_LBUTTONDOWN) return 0;
    // This is the procedure that PrepareHotKeyDisplay stored in the user data. Until it is stored
    // the value is 0, and messages go to the default procedure.
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongA(control, GWL_USERDATA));
    return previous ? CallWindowProcA(previous, control, msg, wParam, lParam)
                    : DefWindowProcA(control, msg, wParam, lParam);
}

} // namespace

void SetHotKeyRules(HWND control) {
    SendMessageA(control, HKM_SETRULES, kHotKeyInvalidCombinations, MAKELPARAM(HOTKEYF_CONTROL, 0));
}

void PrepareHotKeyDisplay(HWND dialog) {
    HWND control = GetDlgItem(dialog, HOTKEY_DISPLAY_ITEM);
    if (!control) return;
    SetHotKeyRules(control);
    // A second subclass would store HotKeyDisplayProc itself as the previous procedure and call
    // itself without end.
    if (GetWindowLongA(control, GWL_USERDATA)) return; // already subclassed
    LONG_PTR previous = SetWindowLongA(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(HotKeyDisplayProc));
    SetWindowLongA(control, GWL_USERDATA, previous);
}

void ShowAssignedHotKey(HWND dialog, HMODULE module) {
    DWORD context = 0, function = 0;
    if (!ReadFeatureHotKey(module, &context, &function)) return;
    // The control takes the key in the low byte and Shift 1, Ctrl 2, Alt 4 in the high byte. The
    // stored Key Context has Ctrl and Alt the other way round.
    SendDlgItemMessageA(dialog, HOTKEY_DISPLAY_ITEM, HKM_SETHOTKEY, MAKEWORD(function & 0xFF, SwapCtrlAlt(context)), 0);
}

} // namespace suite
