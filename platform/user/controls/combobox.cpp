// "COMBOBOX": a selection field and a list (the items as a list box keeps them, sorted with
// CBS_SORT, owner-drawn with CBS_OWNERDRAW*). The window is as high as its selection field
// (item height + 8); the height it was created with, less the field, is the dropped list.
// The simulated user drops the list with a click on the field (or F4, Alt+Down), picks an
// item with a click in the dropped list (CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP) and
// steps through the items with the arrow keys while it is closed (CBN_SELCHANGE). While
// the list is down the combo box holds the mouse capture, so clicks reach it wherever they
// fall. CBS_DROPDOWN and CBS_SIMPLE keep an editable text (typing sends CBN_EDITUPDATE and
// CBN_EDITCHANGE).
#include <algorithm>
#include <cstring>

#include "controls.h"

namespace user {

namespace {
namespace combobox_control {

struct Combo {
    ItemList list;
    int cur = -1;
    int top = 0;
    bool dropped = false;
    int fieldHeight = 21;
    int listHeight = 0;
    std::string text; // CBS_DROPDOWN / CBS_SIMPLE
};

UINT Kind(DWORD style) { return style & 3; }

void Notify(HWND hwnd, UINT code) { NotifyParent(hwnd, code); }

std::string ItemText(const Combo* c, int index) {
    if (!c->list.Valid(index) || !c->list.hasStrings) return "";
    return c->list.items[(size_t)index].text;
}

void Select(HWND hwnd, Combo* c, int index) {
    c->cur = c->list.Valid(index) ? index : -1;
    if (Kind(StyleOf(hwnd)) != CBS_DROPDOWNLIST) c->text = ItemText(c, c->cur);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Drop(HWND hwnd, bool down) {
    Combo* c = ControlState<Combo>(hwnd);
    if (!c || c->dropped == down || Kind(StyleOf(hwnd)) == CBS_SIMPLE) return;
    if (down) {
        Notify(hwnd, CBN_DROPDOWN);
        if (!(c = ControlState<Combo>(hwnd))) return;
        c->dropped = true;
        // The dropped list shows the selection.
        int rows = std::max(1, c->listHeight / (int)std::max<UINT>(1, c->list.itemHeight));
        if (c->cur >= 0 && c->cur < c->top) c->top = c->cur;
        if (c->cur >= c->top + rows) c->top = c->cur - rows + 1;
        c->top = std::max(0, std::min(c->top, c->list.Count() - rows));
        SetCapture(hwnd);
    } else {
        c->dropped = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        Notify(hwnd, CBN_CLOSEUP);
    }
}

// The simulated user picks an item (from the list or with the keys).
void UserPick(HWND hwnd, Combo* c, int index, bool fromList) {
    bool changed = c->cur != index;
    Select(hwnd, c, index);
    if (changed) Notify(hwnd, CBN_SELCHANGE);
    if (fromList && IsWindow(hwnd)) {
        Notify(hwnd, CBN_SELENDOK);
        if (IsWindow(hwnd)) Drop(hwnd, false);
    }
}

void Cancel(HWND hwnd) {
    Notify(hwnd, CBN_SELENDCANCEL);
    if (IsWindow(hwnd)) Drop(hwnd, false);
}

// ---- the messages ------------------------------------------------------------------------------------

using Call = ControlCall<Combo>;
using Items = ItemMessages<Combo, CB_ERR>;

// The scroll bar styles are the list's: the combo box's own window keeps none, which would take
// room from its field.
LRESULT OnNcCreate(Call& c) {
    DWORD s = c.style;
    c.state->list.Setup(c.hwnd, ODT_COMBOBOX, s & CBS_OWNERDRAWFIXED, s & CBS_OWNERDRAWVARIABLE, s & CBS_HASSTRINGS,
                        s & CBS_SORT);
    if (s & (WS_VSCROLL | WS_HSCROLL)) SetWindowLongA(c.hwnd, GWL_STYLE, (LONG)(s & ~(WS_VSCROLL | WS_HSCROLL)));
    return c.Default();
}

// The selection field's height: an owner-drawn combo box asks its parent for it (item -1)
// and, unless its items vary, for the items' height. False when the window went meanwhile.
bool MeasureField(Call& c) {
    ItemList& list = c.state->list;
    if (!list.ownerDraw) {
        c.state->fieldHeight = (int)list.itemHeight + 8;
        return true;
    }
    HWND parent = ParentOfControl(c.hwnd);
    MEASUREITEMSTRUCT field{ODT_COMBOBOX, (UINT)ControlId(c.hwnd), (UINT)-1, 0, list.itemHeight, 0};
    MEASUREITEMSTRUCT item{ODT_COMBOBOX, (UINT)ControlId(c.hwnd), 0, 0, list.itemHeight, 0};
    if (parent) SendMessageA(parent, WM_MEASUREITEM, (WPARAM)field.CtlID, (LPARAM)&field);
    if (parent && !list.variable) SendMessageA(parent, WM_MEASUREITEM, (WPARAM)item.CtlID, (LPARAM)&item);
    if (!c.Refresh()) return false;
    c.state->fieldHeight = (int)field.itemHeight + 8;
    if (item.itemHeight) c.state->list.itemHeight = item.itemHeight;
    return true;
}

// The height the window was made with, less the field, is the list's; a combo box whose list
// drops down shrinks to its field.
LRESULT OnCreate(Call& c) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(c.lParam);
    if (!MeasureField(c)) return -1;
    if (!cs) return 0;
    c.state->listHeight = std::max(0, cs->cy - c.state->fieldHeight);
    if (Kind(c.style) != CBS_SIMPLE)
        SetWindowPos(c.hwnd, 0, 0, 0, cs->cx, c.state->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && c.Refresh()) c.state->text = cs->lpszName;
    return 0;
}

LRESULT OnDestroy(Call& c) {
    c.state->list.Reset();
    return 0;
}

LRESULT OnAddString(Call& c) {
    ItemList& list = c.state->list;
    int index = c.msg == CB_ADDSTRING ? list.Add(c.lParam) : list.Insert((int)c.wParam, c.lParam);
    if (!c.Refresh() || index < 0) return CB_ERR;
    if (c.state->cur >= index) ++c.state->cur;
    return index;
}

LRESULT OnDeleteString(Call& c) {
    int index = (int)c.wParam;
    if (!c.state->list.Valid(index)) return CB_ERR;
    int left = c.state->list.Delete(index);
    if (!c.Refresh()) return left;
    if (c.state->cur == index) Select(c.hwnd, c.state, -1);
    else if (c.state->cur > index) --c.state->cur;
    return left;
}

LRESULT OnResetContent(Call& c) {
    c.state->list.Reset();
    if (c.Refresh()) {
        c.state->cur = -1;
        c.state->top = 0;
        if (Kind(c.style) != CBS_DROPDOWNLIST) c.state->text.clear();
    }
    InvalidateRect(c.hwnd, nullptr, TRUE);
    return CB_OKAY;
}

LRESULT OnGetCurSel(Call& c) { return c.state->list.Valid(c.state->cur) ? c.state->cur : CB_ERR; }

LRESULT OnSetCurSel(Call& c) {
    int index = (int)c.wParam;
    if (index != -1 && !c.state->list.Valid(index)) return CB_ERR;
    Select(c.hwnd, c.state, index);
    return index == -1 ? CB_ERR : index;
}

LRESULT OnSelectString(Call& c) {
    int i = c.state->list.Find((int)c.wParam, c.lParam, false);
    if (!c.Refresh() || i < 0) return CB_ERR;
    Select(c.hwnd, c.state, i);
    return i;
}

LRESULT OnShowDropDown(Call& c) {
    Drop(c.hwnd, c.wParam != 0);
    return TRUE;
}

LRESULT OnGetDroppedState(Call& c) { return c.state->dropped; }

LRESULT OnGetDroppedControlRect(Call& c) {
    if (!c.lParam) return CB_ERR;
    RECT r;
    GetWindowRect(c.hwnd, &r);
    r.bottom += c.state->listHeight;
    *reinterpret_cast<RECT*>(c.lParam) = r;
    return CB_OKAY;
}

// Item -1 is the selection field.
LRESULT OnSetItemHeight(Call& c) {
    if ((int)c.wParam == -1) c.state->fieldHeight = (int)LOWORD(c.lParam) + 8;
    else c.state->list.itemHeight = LOWORD(c.lParam);
    return CB_OKAY;
}

LRESULT OnGetItemHeight(Call& c) {
    return (int)c.wParam == -1 ? c.state->fieldHeight - 8 : (LRESULT)c.state->list.itemHeight;
}

LRESULT AnswerTrue(Call&) { return TRUE; }

LRESULT OnGetEditSel(Call& c) { return MAKELONG(0, std::min<size_t>(c.state->text.size(), 0xFFFF)); }

// A drop-down list's field shows an item: only an item's text can be set.
LRESULT OnSetText(Call& c) {
    const char* t = c.lParam ? reinterpret_cast<const char*>(c.lParam) : "";
    if (Kind(c.style) == CBS_DROPDOWNLIST) {
        int i = c.state->list.hasStrings ? c.state->list.Find(-1, (LPARAM)t, true) : -1;
        if (i < 0) return CB_ERR;
        Select(c.hwnd, c.state, i);
        return TRUE;
    }
    c.state->text = t;
    InvalidateRect(c.hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT OnGetText(Call& c) {
    std::string t = Kind(c.style) == CBS_DROPDOWNLIST ? ItemText(c.state, c.state->cur) : c.state->text;
    if (c.msg == WM_GETTEXTLENGTH) return (LRESULT)t.size();
    char* buf = reinterpret_cast<char*>(c.lParam);
    if (!buf || !c.wParam) return 0;
    size_t n = std::min(t.size(), (size_t)c.wParam - 1);
    memcpy(buf, t.data(), n);
    buf[n] = 0;
    return (LRESULT)n;
}

// A dropped list takes Enter and Escape from the dialog.
LRESULT OnGetDlgCode(Call& c) {
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    auto* m = reinterpret_cast<MSG*>(c.lParam);
    if (c.state->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
    return code;
}

// ---- the simulated user ---------------------------------------------------------------------------

// A click on the closed field drops the list; a click in the dropped list picks the item
// under it, anywhere else cancels.
LRESULT OnLButtonDown(Call& c) {
    Combo* cb = c.state;
    POINT pt{LoShort(c.lParam), HiShort(c.lParam)};
    RECT rc;
    GetClientRect(c.hwnd, &rc);
    if (!cb->dropped) {
        if (!Contains(rc, pt)) return 0;
        SetFocus(c.hwnd);
        Drop(c.hwnd, true);
        return 0;
    }
    RECT drop{0, cb->fieldHeight, rc.right, cb->fieldHeight + cb->listHeight};
    int index = Contains(drop, pt) ? cb->top + (pt.y - drop.top) / (int)std::max<UINT>(1, cb->list.itemHeight) : -1;
    if (cb->list.Valid(index)) UserPick(c.hwnd, cb, index, true);
    else Cancel(c.hwnd);
    return 0;
}

// F4 or Alt+arrow drops or closes the list; Enter takes and Escape cancels a dropped list;
// the arrows, Home and End step through the items.
LRESULT OnKeyDown(Call& c) {
    Combo* cb = c.state;
    bool alt = GetKeyState(VK_MENU) < 0;
    if (c.wParam == VK_F4 || (alt && (c.wParam == VK_DOWN || c.wParam == VK_UP))) {
        if (cb->dropped) Cancel(c.hwnd);
        else Drop(c.hwnd, true);
        return 0;
    }
    if (cb->dropped && c.wParam == VK_RETURN) {
        Notify(c.hwnd, CBN_SELENDOK);
        if (IsWindow(c.hwnd)) Drop(c.hwnd, false);
        return 0;
    }
    if (cb->dropped && c.wParam == VK_ESCAPE) {
        Cancel(c.hwnd);
        return 0;
    }
    int n = cb->list.Count(), to = cb->cur;
    if (!n) return 0;
    switch (c.wParam) {
    case VK_UP: to = to <= 0 ? 0 : to - 1; break;
    case VK_DOWN: to = to < 0 ? 0 : std::min(n - 1, to + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return 0;
    }
    UserPick(c.hwnd, cb, to, false);
    return 0;
}

// A drop-down list picks the next item that starts with the character; an editable field
// takes it (backspace removes the last one).
LRESULT OnChar(Call& c) {
    Combo* cb = c.state;
    if (c.wParam < 0x20 && c.wParam != 8) return 0;
    if (Kind(c.style) == CBS_DROPDOWNLIST) {
        if (!cb->list.hasStrings || c.wParam < 0x20) return 0;
        char prefix[2] = {(char)c.wParam, 0};
        int i = cb->list.Find(cb->cur, (LPARAM)prefix, false);
        if (i >= 0) UserPick(c.hwnd, cb, i, false);
        return 0;
    }
    if (c.wParam != 8) cb->text.push_back((char)c.wParam);
    else if (!cb->text.empty()) cb->text.pop_back();
    InvalidateRect(c.hwnd, nullptr, TRUE);
    Notify(c.hwnd, CBN_EDITUPDATE);
    if (IsWindow(c.hwnd)) Notify(c.hwnd, CBN_EDITCHANGE);
    return 0;
}

LRESULT OnSetFocus(Call& c) {
    InvalidateRect(c.hwnd, nullptr, FALSE);
    Notify(c.hwnd, CBN_SETFOCUS);
    return 0;
}

LRESULT OnKillFocus(Call& c) {
    if (c.state->dropped) Cancel(c.hwnd);
    if (IsWindow(c.hwnd)) Notify(c.hwnd, CBN_KILLFOCUS);
    return 0;
}

// Losing the capture closes the list.
LRESULT OnCaptureChanged(Call& c) {
    if (c.state->dropped && (HWND)c.lParam != c.hwnd) {
        c.state->dropped = false;
        Notify(c.hwnd, CBN_CLOSEUP);
    }
    return 0;
}

// The selection field with its edge and drop button; an owner-drawn combo box has its parent
// draw what the field shows.
LRESULT OnPaint(Call& c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(c.hwnd, &ps);
    const Combo* cb = c.state;
    RECT client;
    GetClientRect(c.hwnd, &client);
    const RECT field{0, 0, client.right, cb->fieldHeight};
    const bool focused = GetFocus() == c.hwnd, ownerDraw = cb->list.ownerDraw;
    const std::string text = Kind(c.style) == CBS_DROPDOWNLIST ? ItemText(cb, cb->cur) : cb->text;
    const int cur = cb->cur;
    const ULONG_PTR data = cb->list.Valid(cur) ? cb->list.items[(size_t)cur].data : 0;
    if (dc) PaintComboField(c.hwnd, dc, field, text, focused, ownerDraw);
    if (ownerDraw && IsWindow(c.hwnd)) {
        const RECT inside{field.left + 2, field.top + 2, field.right - 2 - kScrollBarSize, field.bottom - 2};
        UINT state = ODS_COMBOBOXEDIT | (focused ? ODS_FOCUS | ODS_SELECTED : 0);
        DrawItem(c.hwnd, ODT_COMBOBOX, (UINT)cur, ODA_DRAWENTIRE, state, inside, data);
    }
    EndPaint(c.hwnd, &ps);
    return 0;
}

const ControlHandler<Combo> kComboBoxMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {CB_ADDSTRING, OnAddString},
    {CB_INSERTSTRING, OnAddString},
    {CB_DELETESTRING, OnDeleteString},
    {CB_RESETCONTENT, OnResetContent},
    {CB_GETCOUNT, Items::Count},
    {CB_GETCURSEL, OnGetCurSel},
    {CB_SETCURSEL, OnSetCurSel},
    {CB_GETLBTEXT, Items::Text},
    {CB_GETLBTEXTLEN, Items::TextLength},
    {CB_GETITEMDATA, Items::Data},
    {CB_SETITEMDATA, Items::SetData},
    {CB_FINDSTRING, Items::Find},
    {CB_FINDSTRINGEXACT, Items::Find},
    {CB_SELECTSTRING, OnSelectString},
    {CB_SHOWDROPDOWN, OnShowDropDown},
    {CB_GETDROPPEDSTATE, OnGetDroppedState},
    {CB_GETDROPPEDCONTROLRECT, OnGetDroppedControlRect},
    {CB_SETITEMHEIGHT, OnSetItemHeight},
    {CB_GETITEMHEIGHT, OnGetItemHeight},
    {CB_LIMITTEXT, AnswerTrue},
    {CB_SETEDITSEL, AnswerTrue},
    {CB_GETEDITSEL, OnGetEditSel},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetText},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_PAINT, OnPaint},
    {WM_SETFONT, OnSetFont<Combo>},
    {WM_GETFONT, OnGetFont<Combo>},
};

} // namespace combobox_control
} // namespace

LRESULT CALLBACK ComboBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ControlProc(combobox_control::kComboBoxMessages, CB_ERRSPACE, hwnd, msg, wParam, lParam);
}

} // namespace user
