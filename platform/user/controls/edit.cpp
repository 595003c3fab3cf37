// "EDIT": the text, a selection (anchor and caret), a length limit (EM_LIMITTEXT; 32767
// until set), read-only, ES_NUMBER (digits only), ES_UPPERCASE/ES_LOWERCASE. Typing goes
// through WM_CHAR; Delete and the arrows, Home and End (with Shift to select) through
// WM_KEYDOWN. Every change of the text, WM_SETTEXT included, sends EN_UPDATE then EN_CHANGE.
// A click gives the focus and puts the caret at the end (there are no character widths here).
#include <algorithm>
#include <cstring>

#include "controls.h"

namespace user {

namespace {

constexpr UINT kDefaultLimit = 32767;

struct Edit {
    std::string text;
    UINT anchor = 0, caret = 0;
    UINT limit = kDefaultLimit;
    bool modified = false;
};

UINT SelStart(const Edit* e) { return std::min(e->anchor, e->caret); }
UINT SelEnd(const Edit* e) { return std::max(e->anchor, e->caret); }

void Changed(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

std::string CaseOf(HWND hwnd, std::string s) {
    DWORD style = StyleOf(hwnd);
    if (style & ES_UPPERCASE)
        for (char& c : s) c = ToUpper1252(c);
    else if (style & ES_LOWERCASE)
        for (char& c : s) c = ToLower1252(c);
    return s;
}

// Replaces the selection; false (and EN_MAXTEXT) when the limit leaves no room for all of it.
bool ReplaceSelection(HWND hwnd, Edit* e, const std::string& with, bool notify) {
    UINT a = SelStart(e), b = SelEnd(e);
    size_t room = e->limit - std::min<size_t>(e->limit, e->text.size() - (b - a));
    std::string ins = CaseOf(hwnd, with);
    bool cut = ins.size() > room;
    if (cut) ins.resize(room);
    if (ins.empty() && a == b) {
        if (cut) NotifyParent(hwnd, EN_MAXTEXT);
        return !cut;
    }
    e->text.replace(a, b - a, ins);
    e->anchor = e->caret = a + (UINT)ins.size();
    e->modified = true;
    if (notify) Changed(hwnd);
    if (cut && IsWindow(hwnd)) NotifyParent(hwnd, EN_MAXTEXT);
    return !cut;
}

void MoveCaret(Edit* e, UINT to, bool extend) {
    e->caret = std::min<UINT>(to, (UINT)e->text.size());
    if (!extend) e->anchor = e->caret;
}

} // namespace

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        Edit* e = NewControlState<Edit>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (e && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = CaseOf(hwnd, cs->lpszName);
        return TRUE;
    }
    Edit* e = ControlState<Edit>(hwnd);
    if (!e) return DefWindowProcA(hwnd, msg, wParam, lParam);
    DWORD style = StyleOf(hwnd);
    bool multiline = (style & ES_MULTILINE) != 0;
    switch (msg) {
    case WM_SETTEXT:
        e->text = CaseOf(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        e->anchor = e->caret = 0;
        e->modified = false;
        Changed(hwnd);
        return TRUE;
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || !wParam) return 0;
        size_t n = std::min(e->text.size(), (size_t)wParam - 1);
        memcpy(buf, e->text.data(), n);
        buf[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)e->text.size();
    case EM_GETSEL: {
        UINT a = SelStart(e), b = SelEnd(e);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
        return MAKELONG(std::min<UINT>(a, 0xFFFF), std::min<UINT>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        int a = (int)wParam, b = (int)lParam;
        UINT len = (UINT)e->text.size();
        if (a == -1) {
            e->anchor = e->caret;
            return 0;
        }
        e->anchor = a < 0 ? len : std::min<UINT>((UINT)a, len);
        e->caret = b < 0 ? len : std::min<UINT>((UINT)b, len);
        return 0;
    }
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, e, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
        return 0;
    case EM_LIMITTEXT:
        e->limit = wParam ? (UINT)wParam : (multiline ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT:
        return e->limit;
    case EM_SETREADONLY: {
        Lock lock;
        if (Window* w = LiveWindow(hwnd)) w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        return TRUE;
    }
    case EM_GETMODIFY:
        return e->modified;
    case EM_SETMODIFY:
        e->modified = wParam != 0;
        return 0;
    case EM_GETLINECOUNT:
        return multiline ? (LRESULT)std::count(e->text.begin(), e->text.end(), '\n') + 1 : 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        auto* m = reinterpret_cast<MSG*>(lParam);
        if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && multiline && (style & ES_WANTRETURN))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_CHAR: {
        char c = (char)wParam;
        if (style & ES_READONLY) {
            if ((unsigned char)c >= 0x20 || c == 8) MessageBeep(0);
            return 0;
        }
        if (c == 8) {
            if (SelStart(e) == SelEnd(e)) {
                if (e->caret == 0) return 0;
                e->anchor = e->caret - 1;
            }
            ReplaceSelection(hwnd, e, "", true);
            return 0;
        }
        std::string ins;
        if (c == '\r') {
            if (!multiline) return 0;
            ins = "\r\n";
        } else if ((unsigned char)c < 0x20) {
            return 0;
        } else {
            if ((style & ES_NUMBER) && (c < '0' || c > '9')) {
                MessageBeep(0);
                return 0;
            }
            ins.assign(1, c);
        }
        ReplaceSelection(hwnd, e, ins, true);
        return 0;
    }
    case WM_KEYDOWN: {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (wParam) {
        case VK_LEFT: MoveCaret(e, e->caret ? e->caret - 1 : 0, shift); break;
        case VK_RIGHT: MoveCaret(e, e->caret + 1, shift); break;
        case VK_HOME: MoveCaret(e, 0, shift); break;
        case VK_END: MoveCaret(e, (UINT)e->text.size(), shift); break;
        case VK_DELETE:
            if (style & ES_READONLY) break;
            if (SelStart(e) == SelEnd(e)) {
                if (e->caret >= e->text.size()) break;
                e->anchor = e->caret + 1;
            }
            ReplaceSelection(hwnd, e, "", true);
            break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        if ((e = ControlState<Edit>(hwnd))) MoveCaret(e, (UINT)e->text.size(), false);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace user
