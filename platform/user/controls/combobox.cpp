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

} // namespace

LRESULT CALLBACK ComboBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        Combo* c = NewControlState<Combo>(hwnd);
        if (c) {
            DWORD style = StyleOf(hwnd);
            c->list.control = hwnd;
            c->list.ctlType = ODT_COMBOBOX;
            c->list.ownerDraw = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
            c->list.variable = (style & CBS_OWNERDRAWVARIABLE) != 0;
            c->list.hasStrings = !c->list.ownerDraw || (style & CBS_HASSTRINGS);
            c->list.sorted = (style & CBS_SORT) != 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Combo* c = ControlState<Combo>(hwnd);
    if (!c) return DefWindowProcA(hwnd, msg, wParam, lParam);
    ItemList& list = c->list;
    DWORD style = StyleOf(hwnd);
    UINT kind = Kind(style);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (list.ownerDraw) {
            HWND parent = ParentOfControl(hwnd);
            MEASUREITEMSTRUCT field{ODT_COMBOBOX, (UINT)ControlId(hwnd), (UINT)-1, 0, list.itemHeight, 0};
            MEASUREITEMSTRUCT item{ODT_COMBOBOX, (UINT)ControlId(hwnd), 0, 0, list.itemHeight, 0};
            if (parent) SendMessageA(parent, WM_MEASUREITEM, (WPARAM)field.CtlID, (LPARAM)&field);
            if (parent && !list.variable) SendMessageA(parent, WM_MEASUREITEM, (WPARAM)item.CtlID, (LPARAM)&item);
            if (!(c = ControlState<Combo>(hwnd))) return -1;
            c->fieldHeight = (int)field.itemHeight + 8;
            if (item.itemHeight) c->list.itemHeight = item.itemHeight;
        } else {
            c->fieldHeight = (int)list.itemHeight + 8;
        }
        if (kind != CBS_SIMPLE && cs) {
            c->listHeight = std::max(0, cs->cy - c->fieldHeight);
            SetWindowPos(hwnd, 0, 0, 0, cs->cx, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (cs) {
            c->listHeight = std::max(0, cs->cy - c->fieldHeight);
        }
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && (c = ControlState<Combo>(hwnd)))
            c->text = cs->lpszName;
        return 0;
    }
    case WM_DESTROY:
        list.Reset();
        return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        int index = msg == CB_ADDSTRING ? list.Add(lParam) : list.Insert((int)wParam, lParam);
        if (!(c = ControlState<Combo>(hwnd)) || index < 0) return CB_ERR;
        if (c->cur >= index) ++c->cur;
        return index;
    }
    case CB_DELETESTRING: {
        int index = (int)wParam;
        if (!list.Valid(index)) return CB_ERR;
        int left = list.Delete(index);
        if (!(c = ControlState<Combo>(hwnd))) return left;
        if (c->cur == index) Select(hwnd, c, -1);
        else if (c->cur > index) --c->cur;
        return left;
    }
    case CB_RESETCONTENT:
        list.Reset();
        if ((c = ControlState<Combo>(hwnd))) {
            c->cur = -1;
            c->top = 0;
            if (kind != CBS_DROPDOWNLIST) c->text.clear();
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return list.Count();
    case CB_GETCURSEL:
        return list.Valid(c->cur) ? c->cur : CB_ERR;
    case CB_SETCURSEL: {
        int index = (int)wParam;
        if (index != -1 && !list.Valid(index)) return CB_ERR;
        Select(hwnd, c, index);
        return index == -1 ? CB_ERR : index;
    }
    case CB_GETLBTEXT:
        return list.Valid((int)wParam) ? list.GetText((int)wParam, reinterpret_cast<char*>(lParam)) : CB_ERR;
    case CB_GETLBTEXTLEN:
        return list.Valid((int)wParam) ? list.TextLength((int)wParam) : CB_ERR;
    case CB_GETITEMDATA:
        return list.Valid((int)wParam) ? (LRESULT)list.items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!list.Valid((int)wParam)) return CB_ERR;
        list.items[wParam].data = (ULONG_PTR)lParam;
        return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
        int i = list.Find((int)wParam, lParam, msg == CB_FINDSTRINGEXACT);
        return i < 0 ? CB_ERR : i;
    }
    case CB_SELECTSTRING: {
        int i = list.Find((int)wParam, lParam, false);
        if (!(c = ControlState<Combo>(hwnd)) || i < 0) return CB_ERR;
        Select(hwnd, c, i);
        return i;
    }
    case CB_SHOWDROPDOWN:
        Drop(hwnd, wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam) return CB_ERR;
        RECT r;
        GetWindowRect(hwnd, &r);
        r.bottom += c->listHeight;
        *reinterpret_cast<RECT*>(lParam) = r;
        return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
        if ((int)wParam == -1) c->fieldHeight = (int)LOWORD(lParam) + 8;
        else list.itemHeight = LOWORD(lParam);
        return CB_OKAY;
    case CB_GETITEMHEIGHT:
        return (int)wParam == -1 ? c->fieldHeight - 8 : (LRESULT)list.itemHeight;
    case CB_LIMITTEXT:
    case CB_SETEDITSEL:
        return TRUE;
    case CB_GETEDITSEL:
        return MAKELONG(0, std::min<size_t>(c->text.size(), 0xFFFF));
    case WM_SETTEXT: {
        const char* t = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (kind == CBS_DROPDOWNLIST) {
            // The field shows an item: only an item's text can be set.
            int i = list.hasStrings ? list.Find(-1, (LPARAM)t, true) : -1;
            if (i < 0) return CB_ERR;
            Select(hwnd, c, i);
            return TRUE;
        }
        c->text = t;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        std::string t = kind == CBS_DROPDOWNLIST ? ItemText(c, c->cur) : c->text;
        if (msg == WM_GETTEXTLENGTH) return (LRESULT)t.size();
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || !wParam) return 0;
        size_t n = std::min(t.size(), (size_t)wParam - 1);
        memcpy(buf, t.data(), n);
        buf[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        auto* m = reinterpret_cast<MSG*>(lParam);
        if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT pt{LoShort(lParam), HiShort(lParam)};
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (!c->dropped) {
            if (!Contains(rc, pt)) return 0;
            SetFocus(hwnd);
            Drop(hwnd, true);
            return 0;
        }
        RECT drop{0, c->fieldHeight, rc.right, c->fieldHeight + c->listHeight};
        if (kind == CBS_SIMPLE) drop.top = c->fieldHeight;
        if (Contains(drop, pt)) {
            int index = c->top + (pt.y - drop.top) / (int)std::max<UINT>(1, list.itemHeight);
            if (list.Valid(index)) UserPick(hwnd, c, index, true);
            else Cancel(hwnd);
        } else {
            Cancel(hwnd);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        bool alt = GetKeyState(VK_MENU) < 0;
        if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
            if (c->dropped) Cancel(hwnd);
            else Drop(hwnd, true);
            return 0;
        }
        if (c->dropped && wParam == VK_RETURN) {
            Notify(hwnd, CBN_SELENDOK);
            if (IsWindow(hwnd)) Drop(hwnd, false);
            return 0;
        }
        if (c->dropped && wParam == VK_ESCAPE) {
            Cancel(hwnd);
            return 0;
        }
        int n = list.Count();
        if (!n) return 0;
        int to = c->cur;
        switch (wParam) {
        case VK_UP: to = to <= 0 ? 0 : to - 1; break;
        case VK_DOWN: to = to < 0 ? 0 : std::min(n - 1, to + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        default: return 0;
        }
        UserPick(hwnd, c, to, false);
        return 0;
    }
    case WM_CHAR: {
        if (wParam < 0x20 && wParam != 8) return 0;
        if (kind == CBS_DROPDOWNLIST) {
            if (!list.hasStrings || wParam < 0x20) return 0;
            char prefix[2] = {(char)wParam, 0};
            int i = list.Find(c->cur, (LPARAM)prefix, false);
            if (i >= 0) UserPick(hwnd, c, i, false);
            return 0;
        }
        if (wParam == 8) {
            if (!c->text.empty()) c->text.pop_back();
        } else {
            c->text.push_back((char)wParam);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_EDITUPDATE);
        if (IsWindow(hwnd)) Notify(hwnd, CBN_EDITCHANGE);
        return 0;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (c->dropped) Cancel(hwnd);
        if (IsWindow(hwnd)) Notify(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_CAPTURECHANGED:
        if (c->dropped && (HWND)lParam != hwnd) {
            c->dropped = false;
            Notify(hwnd, CBN_CLOSEUP);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (list.ownerDraw) {
            RECT rc{0, 0, 0, c->fieldHeight};
            RECT client;
            GetClientRect(hwnd, &client);
            rc.right = client.right;
            ULONG_PTR data = list.Valid(c->cur) ? list.items[(size_t)c->cur].data : 0;
            UINT state = ODS_COMBOBOXEDIT | (GetFocus() == hwnd ? ODS_FOCUS | ODS_SELECTED : 0);
            DrawItem(hwnd, ODT_COMBOBOX, (UINT)c->cur, ODA_DRAWENTIRE, state, rc, data);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace user
