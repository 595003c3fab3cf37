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
namespace listbox_control {

struct ListBox {
    ItemList list;
    int cur = -1;   // the selection (single) or the caret item (multiple)
    int top = 0;
    int anchor = -1;
    bool focused = false;
    bool scrolls = false; // made with WS_VSCROLL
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

// A list box made with WS_VSCROLL shows its bar while its items are taller than it (always,
// with LBS_DISABLENOSCROLL).
void UpdateScroll(HWND hwnd, ListBox* lb) {
    if (!lb->scrolls) return;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, lb->list.Count() - 1),
                  (UINT)VisibleCount(hwnd, lb), lb->top, 0};
    int tall = 0;
    for (const ListItem& item : lb->list.items) tall += (int)item.height;
    const DWORD style = StyleOf(hwnd);
    const bool shown = (style & LBS_DISABLENOSCROLL) || tall > ClientHeight(hwnd);
    if (shown != ((style & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, shown);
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

// ---- the messages ------------------------------------------------------------------------------------

using Call = ControlCall<ListBox>;
using Items = ItemMessages<ListBox, LB_ERR>;

LRESULT OnNcCreate(Call& c) {
    DWORD s = c.style;
    c.state->list.Setup(c.hwnd, ODT_LISTBOX, s & LBS_OWNERDRAWFIXED, s & LBS_OWNERDRAWVARIABLE, s & LBS_HASSTRINGS,
                        s & LBS_SORT);
    c.state->scrolls = (s & WS_VSCROLL) != 0;
    return c.Default();
}

// A fixed owner-drawn list asks its parent for the height of its items once.
LRESULT OnCreate(Call& c) {
    if (!(c.style & LBS_OWNERDRAWFIXED)) return 0;
    HWND parent = ParentOfControl(c.hwnd);
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, (UINT)ControlId(c.hwnd), 0, 0, c.state->list.itemHeight, 0};
    if (parent) SendMessageA(parent, WM_MEASUREITEM, (WPARAM)mis.CtlID, (LPARAM)&mis);
    if (c.Refresh() && mis.itemHeight) c.state->list.itemHeight = mis.itemHeight;
    return 0;
}

LRESULT OnDestroy(Call& c) {
    c.state->list.Reset();
    return 0;
}

LRESULT OnAddString(Call& c) {
    ItemList& list = c.state->list;
    int index = c.msg == LB_ADDSTRING ? list.Add(c.lParam) : list.Insert((int)c.wParam, c.lParam);
    if (!c.Refresh() || index < 0) return LB_ERR;
    AdjustAfterInsert(c.state, index);
    UpdateScroll(c.hwnd, c.state);
    Repaint(c.hwnd);
    return index;
}

LRESULT OnDeleteString(Call& c) {
    int index = (int)c.wParam;
    if (!c.state->list.Valid(index)) return LB_ERR;
    int left = c.state->list.Delete(index);
    if (!c.Refresh()) return left;
    AdjustAfterDelete(c.state, index);
    UpdateScroll(c.hwnd, c.state);
    Repaint(c.hwnd);
    return left;
}

LRESULT OnResetContent(Call& c) {
    c.state->list.Reset();
    if (c.Refresh()) {
        c.state->cur = -1;
        c.state->top = 0;
        UpdateScroll(c.hwnd, c.state);
    }
    Repaint(c.hwnd);
    return 0;
}

LRESULT OnGetCurSel(Call& c) {
    ListBox* lb = c.state;
    return Multi(c.style) ? lb->cur : (lb->list.Valid(lb->cur) ? lb->cur : LB_ERR);
}

// Only a single-selection list takes it; -1 clears the selection.
LRESULT OnSetCurSel(Call& c) {
    ListBox* lb = c.state;
    int index = (int)c.wParam;
    if (Multi(c.style)) return LB_ERR;
    if (index == -1) {
        lb->cur = -1;
        Repaint(c.hwnd);
        return LB_ERR;
    }
    if (!lb->list.Valid(index)) return LB_ERR;
    lb->cur = index;
    EnsureVisible(c.hwnd, lb, index);
    Repaint(c.hwnd);
    return index;
}

LRESULT OnGetSel(Call& c) {
    if (!c.state->list.Valid((int)c.wParam)) return LB_ERR;
    return Selected(c.state, c.style, (int)c.wParam) ? 1 : 0;
}

// Index -1 selects or clears every item.
LRESULT OnSetSel(Call& c) {
    if (!Multi(c.style)) return LB_ERR;
    ItemList& list = c.state->list;
    int index = (int)c.lParam;
    if (index == -1) {
        for (auto& it : list.items) it.selected = c.wParam != 0;
    } else {
        if (!list.Valid(index)) return LB_ERR;
        list.items[(size_t)index].selected = c.wParam != 0;
        c.state->cur = index;
    }
    Repaint(c.hwnd);
    return 0;
}

LRESULT OnGetSelCount(Call& c) {
    if (!Multi(c.style)) return LB_ERR;
    const auto& items = c.state->list.items;
    return std::count_if(items.begin(), items.end(), [](const ListItem& i) { return i.selected; });
}

LRESULT OnGetSelItems(Call& c) {
    if (!Multi(c.style)) return LB_ERR;
    const ItemList& list = c.state->list;
    int* out = reinterpret_cast<int*>(c.lParam);
    int n = 0;
    for (int i = 0; i < list.Count() && n < (int)c.wParam; ++i)
        if (list.items[(size_t)i].selected) out[n++] = i;
    return n;
}

LRESULT OnSelectString(Call& c) {
    int i = c.state->list.Find((int)c.wParam, c.lParam, false);
    if (!c.Refresh() || i < 0 || Multi(c.style)) return LB_ERR;
    c.state->cur = i;
    EnsureVisible(c.hwnd, c.state, i);
    Repaint(c.hwnd);
    return i;
}

LRESULT OnGetTopIndex(Call& c) { return c.state->top; }

LRESULT OnSetTopIndex(Call& c) {
    const ItemList& list = c.state->list;
    if (!list.Valid((int)c.wParam) && !(c.wParam == 0 && list.Count() == 0)) return LB_ERR;
    c.state->top = (int)c.wParam;
    UpdateScroll(c.hwnd, c.state);
    Repaint(c.hwnd);
    return 0;
}

LRESULT OnGetItemRect(Call& c) {
    if (!c.state->list.Valid((int)c.wParam) || !c.lParam) return LB_ERR;
    *reinterpret_cast<RECT*>(c.lParam) = ItemRect(c.hwnd, c.state, (int)c.wParam);
    return 1;
}

// A variable owner-drawn list sets one item's height, the others every item's.
LRESULT OnSetItemHeight(Call& c) {
    ItemList& list = c.state->list;
    UINT height = LOWORD(c.lParam);
    if (height == 0 || height > 255) return LB_ERR;
    if (list.variable) {
        if (!list.Valid((int)c.wParam)) return LB_ERR;
        list.items[c.wParam].height = height;
    } else {
        list.itemHeight = height;
        for (auto& it : list.items) it.height = height;
    }
    Repaint(c.hwnd);
    return 0;
}

LRESULT OnGetItemHeight(Call& c) {
    const ItemList& list = c.state->list;
    if (list.variable && list.Valid((int)c.wParam)) return list.items[c.wParam].height;
    return list.itemHeight;
}

LRESULT OnGetCaretIndex(Call& c) { return c.state->cur; }

LRESULT OnSetCaretIndex(Call& c) {
    if (!c.state->list.Valid((int)c.wParam)) return LB_ERR;
    if (Multi(c.style)) c.state->cur = (int)c.wParam;
    EnsureVisible(c.hwnd, c.state, (int)c.wParam);
    return 0;
}

LRESULT OnGetDlgCode(Call&) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

// ---- the simulated user ---------------------------------------------------------------------------

LRESULT OnLButtonDown(Call& c) {
    SetFocus(c.hwnd);
    if (!c.Refresh()) return 0;
    int index = ItemAt(c.hwnd, c.state, HiShort(c.lParam));
    if (index < 0) return 0;
    UserSelect(c.hwnd, c.state, index, (c.wParam & MK_CONTROL) != 0);
    if (c.msg == WM_LBUTTONDBLCLK && IsWindow(c.hwnd)) Notify(c.hwnd, LBN_DBLCLK);
    return 0;
}

// With LBS_WANTKEYBOARDINPUT the parent may take the key (-2), choose the item (>= 0) or
// leave it to the list (-1). False when the key is dealt with.
bool OfferKeyToParent(Call& c) {
    HWND parent = ParentOfControl(c.hwnd);
    LRESULT r = parent ? SendMessageA(parent, WM_VKEYTOITEM, MAKEWPARAM(c.wParam, c.state->cur), (LPARAM)c.hwnd) : -1;
    if (!c.Refresh() || r == -2) return false;
    if (r < 0) return true;
    UserSelect(c.hwnd, c.state, (int)r, false);
    return false;
}

// The item a navigation key moves to; -1 for other keys.
int KeyTarget(HWND hwnd, const ListBox* lb, WPARAM key) {
    int n = lb->list.Count(), page = VisibleCount(hwnd, lb), to = lb->cur;
    switch (key) {
    case VK_UP: return to <= 0 ? 0 : to - 1;
    case VK_DOWN: return to < 0 ? 0 : std::min(n - 1, to + 1);
    case VK_HOME: return 0;
    case VK_END: return n - 1;
    case VK_PRIOR: return std::max(0, std::max(to, 0) - page + 1);
    case VK_NEXT: return std::min(n - 1, std::max(to, 0) + page - 1);
    }
    return -1;
}

LRESULT OnKeyDown(Call& c) {
    if ((c.style & LBS_WANTKEYBOARDINPUT) && !OfferKeyToParent(c)) return 0;
    ListBox* lb = c.state;
    if (!lb->list.Count()) return 0;
    if (c.wParam == VK_SPACE) {
        if (Multi(c.style) && lb->list.Valid(lb->cur)) UserSelect(c.hwnd, lb, lb->cur, true);
        return 0;
    }
    int to = KeyTarget(c.hwnd, lb, c.wParam);
    if (to >= 0) UserSelect(c.hwnd, lb, to, false);
    return 0;
}

// A character selects the next item that starts with it.
LRESULT OnChar(Call& c) {
    if (!c.state->list.hasStrings || c.wParam < 0x20) return 0;
    char prefix[2] = {(char)c.wParam, 0};
    int i = c.state->list.Find(c.state->cur, (LPARAM)prefix, false);
    if (i >= 0) UserSelect(c.hwnd, c.state, i, false);
    return 0;
}

LRESULT OnVScroll(Call& c) {
    ListBox* lb = c.state;
    int n = lb->list.Count(), page = VisibleCount(c.hwnd, lb), top = lb->top;
    switch (LOWORD(c.wParam)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = n; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = HIWORD(c.wParam); break;
    default: return 0;
    }
    lb->top = std::clamp(top, 0, std::max(0, n - page));
    UpdateScroll(c.hwnd, lb);
    Repaint(c.hwnd);
    return 0;
}

LRESULT OnSize(Call& c) {
    UpdateScroll(c.hwnd, c.state);
    return 0;
}

LRESULT OnFocus(Call& c) {
    c.state->focused = c.msg == WM_SETFOCUS;
    Repaint(c.hwnd);
    Notify(c.hwnd, c.msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
}

// An owner-drawn list has its parent draw the visible items. The items are taken first: the
// parent's drawing may change the list.
// The visible items, by their owner's WM_DRAWITEM or as plain text lines, on the list's
// background.
void DrawVisibleItems(Call& c, HDC dc) {
    struct Entry {
        int index;
        RECT rc;
        ULONG_PTR data;
        UINT state;
        std::string text;
    };
    std::vector<Entry> entries;
    const ListBox* lb = c.state;
    int h = ClientHeight(c.hwnd);
    UINT disabled = IsWindowEnabled(c.hwnd) ? 0 : ODS_DISABLED;
    for (int i = lb->top; i < lb->list.Count(); ++i) {
        RECT rc = ItemRect(c.hwnd, lb, i);
        if (rc.top >= h) break;
        UINT state = (Selected(lb, c.style, i) ? ODS_SELECTED : 0) | (lb->focused && i == lb->cur ? ODS_FOCUS : 0);
        entries.push_back(Entry{i, rc, lb->list.items[(size_t)i].data, state | disabled, lb->list.items[(size_t)i].text});
    }
    const bool ownerDraw = lb->list.ownerDraw;
    RECT client;
    GetClientRect(c.hwnd, &client);
    HBRUSH brush = ControlColors(c.hwnd, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &client, brush);
    for (auto& e : entries) {
        if (!IsWindow(c.hwnd)) break;
        if (ownerDraw) DrawItem(c.hwnd, ODT_LISTBOX, (UINT)e.index, ODA_DRAWENTIRE, e.state, e.rc, e.data);
        else PaintListItem(c.hwnd, dc, e.rc, e.text, e.state);
    }
}

LRESULT OnPaint(Call& c) {
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(c.hwnd, &ps)) DrawVisibleItems(c, dc);
    EndPaint(c.hwnd, &ps);
    return 0;
}

const ControlHandler<ListBox> kListBoxMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {LB_ADDSTRING, OnAddString},
    {LB_INSERTSTRING, OnAddString},
    {LB_DELETESTRING, OnDeleteString},
    {LB_RESETCONTENT, OnResetContent},
    {LB_GETCOUNT, Items::Count},
    {LB_GETCURSEL, OnGetCurSel},
    {LB_SETCURSEL, OnSetCurSel},
    {LB_GETSEL, OnGetSel},
    {LB_SETSEL, OnSetSel},
    {LB_GETSELCOUNT, OnGetSelCount},
    {LB_GETSELITEMS, OnGetSelItems},
    {LB_GETTEXT, Items::Text},
    {LB_GETTEXTLEN, Items::TextLength},
    {LB_GETITEMDATA, Items::Data},
    {LB_SETITEMDATA, Items::SetData},
    {LB_FINDSTRING, Items::Find},
    {LB_FINDSTRINGEXACT, Items::Find},
    {LB_SELECTSTRING, OnSelectString},
    {LB_GETTOPINDEX, OnGetTopIndex},
    {LB_SETTOPINDEX, OnSetTopIndex},
    {LB_GETITEMRECT, OnGetItemRect},
    {LB_SETITEMHEIGHT, OnSetItemHeight},
    {LB_GETITEMHEIGHT, OnGetItemHeight},
    {LB_GETCARETINDEX, OnGetCaretIndex},
    {LB_SETCARETINDEX, OnSetCaretIndex},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_VSCROLL, OnVScroll},
    {WM_SIZE, OnSize},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_PAINT, OnPaint},
    {WM_SETFONT, OnSetFont<ListBox>},
    {WM_GETFONT, OnGetFont<ListBox>},
};

} // namespace listbox_control
} // namespace

LRESULT CALLBACK ListBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ControlProc(listbox_control::kListBoxMessages, LB_ERRSPACE, hwnd, msg, wParam, lParam);
}

} // namespace user
