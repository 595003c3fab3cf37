// COMCTL32's hot-key control: shows one key with its modifiers, in the font it was given
// (WM_SETFONT), and takes a new one when a key is pressed while it has the focus. Rules name
// modifier combinations that are not allowed; such a combination takes the replacement
// modifiers instead. Backspace clears it.
#include <cstdio>
#include <cstring>

#include "plat/user.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

namespace {
namespace hotkey_control {

enum Slot { kKey = 0, kInvalid = 4, kReplacement = 8, kFont = 12, kExtraBytes = 16 };

LONG Get(HWND w, Slot s) { return (LONG)GetWindowLongA(w, s); }
void Put(HWND w, Slot s, LONG v) { SetWindowLongA(w, s, v); }
// The font WM_SETFONT gave (0: the system font); a word holds a whole handle.
HFONT FontOf(HWND w) { return (HFONT)GetWindowLongA(w, kFont); }

// The rule bit of a modifier set (HOTKEYF_SHIFT 1, CONTROL 2, ALT 4).
WORD CombinationBit(BYTE modifiers) {
    static const WORD kBits[8] = {HKCOMB_NONE, HKCOMB_S, HKCOMB_C, HKCOMB_SC, HKCOMB_A, HKCOMB_SA, HKCOMB_CA, HKCOMB_SCA};
    return kBits[modifiers & 7];
}

BYTE HeldModifiers() {
    BYTE m = 0;
    if (GetKeyState(VK_SHIFT) < 0) m |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) m |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0) m |= HOTKEYF_ALT;
    return m;
}

void Changed(HWND w) {
    InvalidateRect(w, nullptr, TRUE);
    HWND parent = GetParent(w);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), EN_CHANGE), (LPARAM)w);
}

void TakeKey(HWND w, UINT vk) {
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return;
    if (vk == VK_BACK) {
        Put(w, kKey, 0);
        Changed(w);
        return;
    }
    BYTE m = HeldModifiers();
    if (Get(w, kInvalid) & CombinationBit(m)) m = (BYTE)Get(w, kReplacement);
    Put(w, kKey, MAKEWORD(vk & 0xFF, m));
    Changed(w);
}

// "Ctrl + Alt + Z", or "None".
void KeyText(WORD key, char* text, size_t size) {
    const BYTE vk = LOBYTE(key), m = HIBYTE(key);
    if (!vk) {
        snprintf(text, size, "None");
        return;
    }
    char name[16];
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) snprintf(name, sizeof name, "%c", vk);
    else if (vk >= VK_F1 && vk < VK_F1 + 24) snprintf(name, sizeof name, "F%d", vk - VK_F1 + 1);
    else snprintf(name, sizeof name, "#%u", vk);
    snprintf(text, size, "%s%s%s%s", m & HOTKEYF_CONTROL ? "Ctrl + " : "", m & HOTKEYF_SHIFT ? "Shift + " : "",
             m & HOTKEYF_ALT ? "Alt + " : "", name);
}

void Paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    char text[48];
    KeyText((WORD)Get(w, kKey), text, sizeof text);
    const HFONT font = FontOf(w);
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    r.left += 2;
    DrawTextA(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    EndPaint(w, &ps);
}

LRESULT CALLBACK HotKeyProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case HKM_SETHOTKEY:
        Put(w, kKey, (LONG)(wParam & 0xFFFF));
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case HKM_GETHOTKEY: return Get(w, kKey);
    case HKM_SETRULES:
        Put(w, kInvalid, (LONG)(wParam & 0xFFFF));
        Put(w, kReplacement, (LONG)(lParam & 0xFFFF));
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        TakeKey(w, (UINT)wParam);
        return 0;
    case WM_SETFONT:
        SetWindowLongA(w, kFont, (LONG_PTR)wParam);
        if (LOWORD(lParam)) InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)FontOf(w);
    case WM_LBUTTONDOWN: SetFocus(w); return 0;
    case WM_PAINT: Paint(w); return 0;
    default: return DefWindowProcA(w, msg, wParam, lParam);
    }
}

} // namespace hotkey_control
} // namespace

void RegisterHotKeyClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = hotkey_control::HotKeyProc;
    wc.cbWndExtra = hotkey_control::kExtraBytes;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = HOTKEY_CLASSA;
    PlatUserRegisterSystemClass(&wc);
}
