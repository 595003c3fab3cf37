// "LISTBOX": strings and item data, LBS_SORT (by text, or through WM_COMPAREITEM for an
// owner-drawn list without LBS_HASSTRINGS), owner drawing (WM_MEASUREITEM once at creation
// for LBS_OWNERDRAWFIXED, per item for LBS_OWNERDRAWVARIABLE; WM_DRAWITEM for the visible
// items at WM_PAINT; WM_DELETEITEM), one selection or several (LBS_MULTIPLESEL,
// LBS_EXTENDEDSEL), and the simulated user's clicks and keys with LBN_SELCHANGE and
// LBN_DBLCLK under LBS_NOTIFY. Items are 13 pixels high unless measured.
#include <algorithm>

#include "controls.h"

namespace user {

namespace {

struct ListBox {
    ItemList list;
    int cur = -1;   // the selection (single) or the caret item (multiple)
    int top = 0;
    int anchor = -1;
    bool focused = false;
};

bool Multi(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int ClientHeight(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return rc.bottom;
}

int VisibleCount(HWND hwnd, const ListBox* lb) {
    int h = ClientHeight(hwnd);
    int n = 0, y = 0;
    for (int i = lb->top; i < lb->list.Count(); ++i) {
        y += (int)lb->list.items[(size_t)i].height;
        if (y > h && n > 0) break;
        ++n;
    }
    return std::max(1, n ? n : (int)(h / std::max<UINT>(1, lb->list.itemHeight)));
}

void UpdateScroll(HWND hwnd, ListBox* lb) {
    if (!(StyleOf(hwnd) & WS_VSCROLL)) return;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, lb->list.Count() - 1),
                  (UINT)VisibleCount(hwnd, lb), lb->top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void EnsureVisible(HWND hwnd, ListBox* lb, int index) {
    if (index < 0) return;
    if (index < lb->top) lb->top = index;
    int visible = VisibleCount(hwnd, lb);
    if (index >= lb->top + visible) lb->top = index - visible + 1;
    UpdateScroll(hwnd, lb);
}

RECT ItemRect(HWND hwnd, const ListBox* lb, int index) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int y = 0;
    if (index >= lb->top)
        for (int i = lb->top; i < index; ++i) y += (int)lb->list.items[(size_t)i].height;
    else
        for (int i = index; i < lb->top; ++i) y -= (int)lb->list.items[(size_t)i].height;
    int h = lb->list.Valid(index) ? (int)lb->list.items[(size_t)index].height : (int)lb->list.itemHeight;
    return RECT{0, y, rc.right, y + h};
}

int ItemAt(HWND hwnd, const ListBox* lb, int y) {
    int top = 0;
    for (int i = lb->top; i < lb->list.Count(); ++i) {
        int h = (int)lb->list.items[(size_t)i].height;
        if (y >= top && y < top + h) return i;
        top += h;
    }
    return -1;
}

bool Selected(const ListBox* lb, DWORD style, int i) {
    if (!lb->list.Valid(i)) return false;
    return Multi(style) ? lb->list.items[(size_t)i].selected : i == lb->cur;
}

void Repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void Notify(HWND hwnd, UINT code) {
    if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

// The simulated user moves the selection to `index`.
void UserSelect(HWND hwnd, ListBox* lb, int index, bool toggle) {
    DWORD style = StyleOf(hwnd);
    if (!lb->list.Valid(index)) return;
    bool changed;
    if (Multi(style)) {
        auto& items = lb->list.items;
        if (toggle || (style & LBS_MULTIPLESEL)) {
            items[(size_t)index].selected = !items[(size_t)index].selected;
            changed = true;
        } else {
            changed = false;
            for (size_t i = 0; i < items.size(); ++i) {
                bool want = (int)i == index;
                changed = changed || items[i].selected != want;
                items[i].selected = want;
            }
        }
        lb->cur = index;
    } else {
        changed = lb->cur != index;
        lb->cur = index;
    }
    EnsureVisible(hwnd, lb, index);
    Repaint(hwnd);
    if (changed) Notify(hwnd, LBN_SELCHANGE);
}

void AdjustAfterInsert(ListBox* lb, int index) {
    if (lb->cur >= index) ++lb->cur;
}

void AdjustAfterDelete(ListBox* lb, int index) {
    if (lb->cur == index) lb->cur = -1;
    else if (lb->cur > index) --lb->cur;
    if (lb->top > 0 && lb->top >= lb->list.Count()) lb->top = std::max(0, lb->list.Count() - 1);
}

} // namespace

LRESULT CALLBACK ListBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        ListBox* lb = NewControlState<ListBox>(hwnd);
        if (lb) {
            DWORD style = StyleOf(hwnd);
            lb->list.control = hwnd;
            lb->list.ctlType = ODT_LISTBOX;
            lb->list.ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
            lb->list.variable = (style & LBS_OWNERDRAWVARIABLE) != 0;
            lb->list.hasStrings = !lb->list.ownerDraw || (style & LBS_HASSTRINGS);
            lb->list.sorted = (style & LBS_SORT) != 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    ListBox* lb = ControlState<ListBox>(hwnd);
    if (!lb) return DefWindowProcA(hwnd, msg, wParam, lParam);
    ItemList& list = lb->list;
    DWORD style = StyleOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        if (style & LBS_OWNERDRAWFIXED) {
            HWND parent = ParentOfControl(hwnd);
            MEASUREITEMSTRUCT mis{ODT_LISTBOX, (UINT)ControlId(hwnd), 0, 0, list.itemHeight, 0};
            if (parent) SendMessageA(parent, WM_MEASUREITEM, (WPARAM)mis.CtlID, (LPARAM)&mis);
            if ((lb = ControlState<ListBox>(hwnd)) && mis.itemHeight) lb->list.itemHeight = mis.itemHeight;
        }
        return 0;
    case WM_DESTROY:
        list.Reset();
        return 0;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        int index = msg == LB_ADDSTRING ? list.Add(lParam) : list.Insert((int)wParam, lParam);
        if (!(lb = ControlState<ListBox>(hwnd))) return LB_ERR;
        if (index < 0) return LB_ERR;
        AdjustAfterInsert(lb, index);
        UpdateScroll(hwnd, lb);
        Repaint(hwnd);
        return index;
    }
    case LB_DELETESTRING: {
        int index = (int)wParam;
        if (!list.Valid(index)) return LB_ERR;
        int left = list.Delete(index);
        if (!(lb = ControlState<ListBox>(hwnd))) return left;
        AdjustAfterDelete(lb, index);
        UpdateScroll(hwnd, lb);
        Repaint(hwnd);
        return left;
    }
    case LB_RESETCONTENT:
        list.Reset();
        if ((lb = ControlState<ListBox>(hwnd))) {
            lb->cur = -1;
            lb->top = 0;
            UpdateScroll(hwnd, lb);
        }
        Repaint(hwnd);
        return 0;
    case LB_GETCOUNT:
        return list.Count();
    case LB_GETCURSEL:
        return Multi(style) ? lb->cur : (list.Valid(lb->cur) ? lb->cur : LB_ERR);
    case LB_SETCURSEL: {
        int index = (int)wParam;
        if (Multi(style)) return LB_ERR;
        if (index == -1) {
            lb->cur = -1;
            Repaint(hwnd);
            return LB_ERR;
        }
        if (!list.Valid(index)) return LB_ERR;
        lb->cur = index;
        EnsureVisible(hwnd, lb, index);
        Repaint(hwnd);
        return index;
    }
    case LB_GETSEL:
        if (!list.Valid((int)wParam)) return LB_ERR;
        return Selected(lb, style, (int)wParam) ? 1 : 0;
    case LB_SETSEL: {
        if (!Multi(style)) return LB_ERR;
        int index = (int)lParam;
        if (index == -1) {
            for (auto& it : list.items) it.selected = wParam != 0;
        } else {
            if (!list.Valid(index)) return LB_ERR;
            list.items[(size_t)index].selected = wParam != 0;
            lb->cur = index;
        }
        Repaint(hwnd);
        return 0;
    }
    case LB_GETSELCOUNT:
        if (!Multi(style)) return LB_ERR;
        return std::count_if(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
        if (!Multi(style)) return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        for (int i = 0; i < list.Count() && n < (int)wParam; ++i)
            if (list.items[(size_t)i].selected) out[n++] = i;
        return n;
    }
    case LB_GETTEXT:
        return list.Valid((int)wParam) ? list.GetText((int)wParam, reinterpret_cast<char*>(lParam)) : LB_ERR;
    case LB_GETTEXTLEN:
        return list.Valid((int)wParam) ? list.TextLength((int)wParam) : LB_ERR;
    case LB_GETITEMDATA:
        return list.Valid((int)wParam) ? (LRESULT)list.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!list.Valid((int)wParam)) return LB_ERR;
        list.items[wParam].data = (ULONG_PTR)lParam;
        return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        int i = list.Find((int)wParam, lParam, msg == LB_FINDSTRINGEXACT);
        return i < 0 ? LB_ERR : i;
    }
    case LB_SELECTSTRING: {
        int i = list.Find((int)wParam, lParam, false);
        if (!(lb = ControlState<ListBox>(hwnd)) || i < 0) return LB_ERR;
        if (Multi(style)) return LB_ERR;
        lb->cur = i;
        EnsureVisible(hwnd, lb, i);
        Repaint(hwnd);
        return i;
    }
    case LB_GETTOPINDEX:
        return lb->top;
    case LB_SETTOPINDEX:
        if (!list.Valid((int)wParam) && !(wParam == 0 && list.Count() == 0)) return LB_ERR;
        lb->top = (int)wParam;
        UpdateScroll(hwnd, lb);
        Repaint(hwnd);
        return 0;
    case LB_GETITEMRECT:
        if (!list.Valid((int)wParam) || !lParam) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, lb, (int)wParam);
        return 1;
    case LB_SETITEMHEIGHT:
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
        if (list.variable) {
            if (!list.Valid((int)wParam)) return LB_ERR;
            list.items[wParam].height = LOWORD(lParam);
        } else {
            list.itemHeight = LOWORD(lParam);
            for (auto& it : list.items) it.height = list.itemHeight;
        }
        Repaint(hwnd);
        return 0;
    case LB_GETITEMHEIGHT:
        if (list.variable && list.Valid((int)wParam)) return list.items[wParam].height;
        return list.itemHeight;
    case LB_GETCARETINDEX:
        return lb->cur;
    case LB_SETCARETINDEX:
        if (!list.Valid((int)wParam)) return LB_ERR;
        if (Multi(style)) lb->cur = (int)wParam;
        EnsureVisible(hwnd, lb, (int)wParam);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        if (!(lb = ControlState<ListBox>(hwnd))) return 0;
        int index = ItemAt(hwnd, lb, HiShort(lParam));
        if (index < 0) return 0;
        UserSelect(hwnd, lb, index, (wParam & MK_CONTROL) != 0);
        if (msg == WM_LBUTTONDBLCLK && IsWindow(hwnd)) Notify(hwnd, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN: {
        if (style & LBS_WANTKEYBOARDINPUT) {
            HWND parent = ParentOfControl(hwnd);
            LRESULT r = parent ? SendMessageA(parent, WM_VKEYTOITEM, MAKEWPARAM(wParam, lb->cur), (LPARAM)hwnd) : -1;
            if (!(lb = ControlState<ListBox>(hwnd))) return 0;
            if (r == -2) return 0;
            if (r >= 0) {
                UserSelect(hwnd, lb, (int)r, false);
                return 0;
            }
        }
        int n = list.Count();
        if (!n) return 0;
        int page = VisibleCount(hwnd, lb);
        int to = lb->cur;
        switch (wParam) {
        case VK_UP: to = to <= 0 ? 0 : to - 1; break;
        case VK_DOWN: to = to < 0 ? 0 : std::min(n - 1, to + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_PRIOR: to = std::max(0, (to < 0 ? 0 : to) - page + 1); break;
        case VK_NEXT: to = std::min(n - 1, (to < 0 ? 0 : to) + page - 1); break;
        case VK_SPACE:
            if (Multi(style) && list.Valid(lb->cur)) UserSelect(hwnd, lb, lb->cur, true);
            return 0;
        default: return 0;
        }
        UserSelect(hwnd, lb, to, false);
        return 0;
    }
    case WM_CHAR: {
        if (!list.hasStrings || wParam < 0x20) return 0;
        char prefix[2] = {(char)wParam, 0};
        int i = list.Find(lb->cur, (LPARAM)prefix, false);
        if (i >= 0) UserSelect(hwnd, lb, i, false);
        return 0;
    }
    case WM_VSCROLL: {
        int n = list.Count();
        int page = VisibleCount(hwnd, lb);
        int top = lb->top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = n; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        default: return 0;
        }
        lb->top = std::clamp(top, 0, std::max(0, n - page));
        UpdateScroll(hwnd, lb);
        Repaint(hwnd);
        return 0;
    }
    case WM_SIZE:
        UpdateScroll(hwnd, lb);
        return 0;
    case WM_SETFOCUS:
        lb->focused = true;
        Repaint(hwnd);
        Notify(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        lb->focused = false;
        Repaint(hwnd);
        Notify(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (list.ownerDraw) {
            int h = ClientHeight(hwnd);
            // Snapshot first: the parent's drawing may change the list.
            struct Entry {
                int index;
                RECT rc;
                ULONG_PTR data;
                UINT state;
            };
            std::vector<Entry> entries;
            bool enabled = IsWindowEnabled(hwnd);
            for (int i = lb->top; i < list.Count(); ++i) {
                RECT rc = ItemRect(hwnd, lb, i);
                if (rc.top >= h) break;
                UINT state = (Selected(lb, style, i) ? ODS_SELECTED : 0) | (lb->focused && i == lb->cur ? ODS_FOCUS : 0) |
                             (enabled ? 0 : ODS_DISABLED);
                entries.push_back(Entry{i, rc, list.items[(size_t)i].data, state});
            }
            for (auto& e : entries) {
                if (!IsWindow(hwnd)) break;
                DrawItem(hwnd, ODT_LISTBOX, (UINT)e.index, ODA_DRAWENTIRE, e.state, e.rc, e.data);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace user
