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
namespace edit_control {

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

// ---- the messages ------------------------------------------------------------------------------------

using Call = ControlCall<Edit>;

bool Multiline(const Call& c) { return (c.style & ES_MULTILINE) != 0; }

// The edit keeps its text itself, from the creation text on.
LRESULT OnNcCreate(Call& c) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(c.lParam);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) c.state->text = CaseOf(c.hwnd, cs->lpszName);
    return TRUE;
}

LRESULT OnSetText(Call& c) {
    Edit* e = c.state;
    e->text = CaseOf(c.hwnd, c.lParam ? reinterpret_cast<const char*>(c.lParam) : "");
    e->anchor = e->caret = 0;
    e->modified = false;
    Changed(c.hwnd);
    return TRUE;
}

LRESULT OnGetText(Call& c) {
    char* buf = reinterpret_cast<char*>(c.lParam);
    if (!buf || !c.wParam) return 0;
    size_t n = std::min(c.state->text.size(), (size_t)c.wParam - 1);
    memcpy(buf, c.state->text.data(), n);
    buf[n] = 0;
    return (LRESULT)n;
}

LRESULT OnGetTextLength(Call& c) { return (LRESULT)c.state->text.size(); }

LRESULT OnGetSel(Call& c) {
    UINT a = SelStart(c.state), b = SelEnd(c.state);
    if (c.wParam) *reinterpret_cast<DWORD*>(c.wParam) = a;
    if (c.lParam) *reinterpret_cast<DWORD*>(c.lParam) = b;
    return MAKELONG(std::min<UINT>(a, 0xFFFF), std::min<UINT>(b, 0xFFFF));
}

// A start of -1 drops the selection; a negative end selects to the end.
LRESULT OnSetSel(Call& c) {
    Edit* e = c.state;
    int a = (int)c.wParam, b = (int)c.lParam;
    UINT len = (UINT)e->text.size();
    if (a == -1) {
        e->anchor = e->caret;
        return 0;
    }
    e->anchor = a < 0 ? len : std::min<UINT>((UINT)a, len);
    e->caret = b < 0 ? len : std::min<UINT>((UINT)b, len);
    return 0;
}

LRESULT OnReplaceSel(Call& c) {
    ReplaceSelection(c.hwnd, c.state, c.lParam ? reinterpret_cast<const char*>(c.lParam) : "", true);
    return 0;
}

// 0 lifts the limit as far as the kind of edit goes.
LRESULT OnLimitText(Call& c) {
    c.state->limit = c.wParam ? (UINT)c.wParam : (Multiline(c) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
    return 0;
}

LRESULT OnGetLimitText(Call& c) { return c.state->limit; }

LRESULT OnSetReadOnly(Call& c) {
    Lock lock;
    if (Window* w = LiveWindow(c.hwnd)) w->style = c.wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
    return TRUE;
}

LRESULT OnGetModify(Call& c) { return c.state->modified; }

LRESULT OnSetModify(Call& c) {
    c.state->modified = c.wParam != 0;
    return 0;
}

LRESULT OnGetLineCount(Call& c) {
    const std::string& t = c.state->text;
    return Multiline(c) ? (LRESULT)std::count(t.begin(), t.end(), '\n') + 1 : 1;
}

// A multiline edit with ES_WANTRETURN takes Enter from the dialog.
LRESULT OnGetDlgCode(Call& c) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    auto* m = reinterpret_cast<MSG*>(c.lParam);
    if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && Multiline(c) && (c.style & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
    return code;
}

// ---- the simulated user ---------------------------------------------------------------------------

// Deletes the selection, or the character before (backspace) or after (Delete) the caret.
void DeleteAtCaret(HWND hwnd, Edit* e, bool before) {
    if (SelStart(e) == SelEnd(e)) {
        if (before ? e->caret == 0 : e->caret >= e->text.size()) return;
        e->anchor = before ? e->caret - 1 : e->caret + 1;
    }
    ReplaceSelection(hwnd, e, "", true);
}

// Typing: a read-only edit beeps, ES_NUMBER takes digits only, Enter breaks the line of a
// multiline edit.
LRESULT OnChar(Call& c) {
    char ch = (char)c.wParam;
    if (c.style & ES_READONLY) {
        if ((unsigned char)ch >= 0x20 || ch == 8) MessageBeep(0);
        return 0;
    }
    if (ch == 8) {
        DeleteAtCaret(c.hwnd, c.state, true);
        return 0;
    }
    if (ch == '\r') {
        if (Multiline(c)) ReplaceSelection(c.hwnd, c.state, "\r\n", true);
        return 0;
    }
    if ((unsigned char)ch < 0x20) return 0;
    if ((c.style & ES_NUMBER) && (ch < '0' || ch > '9')) {
        MessageBeep(0);
        return 0;
    }
    ReplaceSelection(c.hwnd, c.state, std::string(1, ch), true);
    return 0;
}

// The arrows, Home and End move the caret (Shift selects); Delete deletes.
LRESULT OnKeyDown(Call& c) {
    Edit* e = c.state;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (c.wParam) {
    case VK_LEFT: MoveCaret(e, e->caret ? e->caret - 1 : 0, shift); break;
    case VK_RIGHT: MoveCaret(e, e->caret + 1, shift); break;
    case VK_HOME: MoveCaret(e, 0, shift); break;
    case VK_END: MoveCaret(e, (UINT)e->text.size(), shift); break;
    case VK_DELETE:
        if (!(c.style & ES_READONLY)) DeleteAtCaret(c.hwnd, e, false);
        break;
    }
    return 0;
}

LRESULT OnLButtonDown(Call& c) {
    SetFocus(c.hwnd);
    if (c.Refresh()) MoveCaret(c.state, (UINT)c.state->text.size(), false);
    return 0;
}

LRESULT OnFocus(Call& c) {
    InvalidateRect(c.hwnd, nullptr, FALSE);
    NotifyParent(c.hwnd, c.msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}

// The text and, while the edit has the focus, its selection (the state is copied: the
// parent's WM_CTLCOLOREDIT may change it while the paint goes on).
LRESULT OnPaint(Call& c) {
    const std::string text = c.state->text;
    const EditFace face{text, SelStart(c.state), SelEnd(c.state), GetFocus() == c.hwnd};
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(c.hwnd, &ps)) PaintEdit(c.hwnd, dc, face);
    EndPaint(c.hwnd, &ps);
    return 0;
}

const ControlHandler<Edit> kEditMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {EM_GETSEL, OnGetSel},
    {EM_SETSEL, OnSetSel},
    {EM_REPLACESEL, OnReplaceSel},
    {EM_LIMITTEXT, OnLimitText},
    {EM_GETLIMITTEXT, OnGetLimitText},
    {EM_SETREADONLY, OnSetReadOnly},
    {EM_GETMODIFY, OnGetModify},
    {EM_SETMODIFY, OnSetModify},
    {EM_GETLINECOUNT, OnGetLineCount},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_CHAR, OnChar},
    {WM_KEYDOWN, OnKeyDown},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_PAINT, OnPaint},
    {WM_SETFONT, OnSetFont<Edit>},
    {WM_GETFONT, OnGetFont<Edit>},
};

} // namespace edit_control
} // namespace

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ControlProc(edit_control::kEditMessages, 0, hwnd, msg, wParam, lParam);
}

} // namespace user
