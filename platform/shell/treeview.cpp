// COMCTL32's tree view ("SysTreeView32"): items with text under a parent, inserted first or
// last, deleted (one item with its subtree, or all), counted, walked and read back. An item
// shows its children only once it is expanded: by TVM_EXPAND, a click on its button, a
// double click on its label, or the keys (right and '+' open, left and '-' close, the arrows,
// Home, End and the page keys move the selection). TVS_HASLINES joins each item to its
// siblings and its parent with dotted lines, TVS_HASBUTTONS puts a box with + or - before
// every item with children, TVS_LINESATROOT gives the root items both. The window's own
// scroll bars come when the items shown are taller or wider than the client area.
//
// Items are linked to their parent and siblings, so that inserting, walking and deleting cost
// what they touch. The rows shown are an order of rows (row_order.h) that each change mends
// where it happens: an open item's branch lies in the rows after its own, and a closed item
// keeps its branch's rows in an order of its own, for when it opens. So every message costs
// the logarithm of the items, however many they are and however deep they nest; painting
// costs the rows it paints and the depth of the first of them (its ancestors' lines).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plat/user.h"
#include "row_order.h"
#include "sys_paint.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

namespace {
namespace treeview {

using shell::rows::RowNode;

constexpr int kIndent = 19;       // pixels from one level's lines to the next
constexpr int kLabelPadding = 2;  // pixels each side of the text inside its label
constexpr int kButtonHalf = 4;    // the +/- box is 9 pixels square round its line's centre
constexpr int kMarkHalf = 2;      // the + and - inside it are 5 pixels long
constexpr int kScrollColumn = 8;  // pixels a line of horizontal scrolling moves

// An item, and its row in the order that holds it: the rows shown, or the branch of the
// nearest closed item above it. The row's depth is the item's: 0 for the root's items, -1 for
// the root.
struct Item : RowNode {
    Item(uintptr_t id, uintptr_t parent, std::string text, LPARAM param, int level)
        : id(id), parent(parent), text(std::move(text)), param(param) {
        depth = level;
    }
    uintptr_t id;
    uintptr_t parent; // 0: the root
    std::string text;
    LPARAM param;
    bool expanded = false;
    int width = 0;    // the label's width in the tree's font
    // the children, first to last, and the siblings before and after; 0: none
    uintptr_t firstChild = 0, lastChild = 0, prev = 0, next = 0;
    // A closed item's branch: the rows it shows once opened, each open item below it showing
    // its own; the root's are the rows shown. Null for an open item, whose branch follows its
    // row.
    RowNode* branch = nullptr;
    uintptr_t holder = 0; // at the top of an order: the item whose branch it is
};

struct Tree {
    Tree() { Plant(); }
    // No items: the root alone.
    void Plant() {
        items.clear();
        items.emplace(0, Item{0, 0, "", 0, -1}).first->second.expanded = true;
        selected = 0;
    }
    std::unordered_map<uintptr_t, Item> items; // by id; id 0 is the root, always open
    uintptr_t next = 1;
    uintptr_t selected = 0;
    int top = 0;  // the first row shown
    int left = 0; // pixels scrolled to the right
    bool focused = false;
    HFONT font = 0;
    int rowHeight = 16;
};

Tree* TreeOf(HWND tree) { return reinterpret_cast<Tree*>(GetWindowLongA(tree, 0)); }

uintptr_t Id(HTREEITEM item) { return reinterpret_cast<uintptr_t>(item); }

bool IsRoot(HTREEITEM item) { return item == TVI_ROOT || item == nullptr; }

// An item (never the root); nullptr for an id that names none.
Item* Find(Tree& t, uintptr_t id) {
    if (!id) return nullptr;
    auto it = t.items.find(id);
    return it == t.items.end() ? nullptr : &it->second;
}

Item& RootOf(Tree& t) { return t.items.at(0); }

bool HasChildren(const Item& i) { return i.firstChild != 0; }

// ---- the rows shown ---------------------------------------------------------------------------

Item* AsItem(RowNode* n) { return static_cast<Item*>(n); }

// The rows shown: the root's branch.
RowNode* Shown(Tree& t) { return RootOf(t).branch; }
int ShownCount(Tree& t) { return shell::rows::Count(Shown(t)); }

// The order an item's row lies in belongs to this item.
Item& HolderOf(Tree& t, Item& item) { return t.items.at(AsItem(shell::rows::TopOf(&item))->holder); }

void Hold(Item& holder, RowNode* top) {
    holder.branch = top;
    if (top) AsItem(top)->holder = holder.id;
}

// An item's row; -1 while it is not shown.
int RowOf(Tree& t, uintptr_t id) {
    Item* item = Find(t, id);
    if (!item || shell::rows::TopOf(item) != Shown(t)) return -1;
    return shell::rows::PlaceOf(item);
}

Item* ItemAt(Tree& t, int row) { return AsItem(shell::rows::RowAt(Shown(t), row)); }

// The place in `order` (from `from` on) where the rows of the branch of an item at `depth`
// end.
int BranchEnd(RowNode* order, int from, int depth) {
    const int end = shell::rows::FirstNoDeeper(order, from, depth);
    return end < 0 ? shell::rows::Count(order) : end;
}

// Where an item's children's rows go: after its own row while it is open, else in its branch.
Item& ChildrenHolder(Tree& t, Item& parent, int* from) {
    if (parent.id && parent.expanded) {
        *from = shell::rows::PlaceOf(&parent) + 1;
        return HolderOf(t, parent);
    }
    *from = 0;
    return parent;
}

// A new item's row: the first of its parent's branch, or after the branch's last.
void PlaceRow(Tree& t, Item& item, bool first) {
    Item& parent = t.items.at(item.parent);
    int from;
    Item& holder = ChildrenHolder(t, parent, &from);
    const int at = first ? from : BranchEnd(holder.branch, from, parent.depth);
    Hold(holder, shell::rows::PutAt(holder.branch, at, &item));
}

// Takes an item's row out, with the rows of its branch.
void RemoveRows(Tree& t, Item& item) {
    Item& holder = HolderOf(t, item);
    const int at = shell::rows::PlaceOf(&item);
    RowNode* cut;
    Hold(holder, shell::rows::CutOut(holder.branch, at, BranchEnd(holder.branch, at + 1, item.depth), &cut));
}

// Closing moves the rows of an item's branch into its own order; opening moves them back.
void CloseRows(Tree& t, Item& item) {
    Item& holder = HolderOf(t, item);
    const int at = shell::rows::PlaceOf(&item) + 1;
    RowNode* branch;
    Hold(holder, shell::rows::CutOut(holder.branch, at, BranchEnd(holder.branch, at, item.depth), &branch));
    Hold(item, branch);
}

void OpenRows(Tree& t, Item& item) {
    Item& holder = HolderOf(t, item);
    RowNode* branch = item.branch;
    item.branch = nullptr;
    Hold(holder, shell::rows::PutAt(holder.branch, shell::rows::PlaceOf(&item) + 1, branch));
}

// Whether an item lies in the branch `closed` keeps: its row in that order, or in the branch
// of a closed item that does.
bool IsWithin(Tree& t, Item* item, const Item& closed) {
    for (;;) {
        Item* top = AsItem(shell::rows::TopOf(item));
        if (top == closed.branch) return true;
        if (!top->holder) return false;
        item = &t.items.at(top->holder);
    }
}

// ---- geometry (client coordinates) -----------------------------------------------------------

// The root's items get lines and buttons of their own only with TVS_LINESATROOT.
int RootLevel(DWORD style) {
    return (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)) ? 1 : 0;
}

// Where an item's label begins, and the column of its lines and button (left of the label).
int LabelLeft(const Tree& t, DWORD style, int depth) { return kIndent * (depth + RootLevel(style)) + 1 - t.left; }
int LineColumn(const Tree& t, DWORD style, int depth) { return LabelLeft(t, style, depth) - kIndent / 2 - 2; }
bool HasColumn(DWORD style, int depth) { return depth + RootLevel(style) > 0; }

RECT LabelRect(const Tree& t, DWORD style, const Item& item, int row) {
    const int x = LabelLeft(t, style, item.depth), y = (row - t.top) * t.rowHeight;
    return RECT{x, y, x + item.width + 2 * kLabelPadding, y + t.rowHeight};
}

// The label's end from the first level's column, without the root level or the scrolling.
int LabelEnd(const Item& item) { return kIndent * item.depth + 1 + item.width + 2 * kLabelPadding; }

// An item's row on its own, with its label's width in the tree's font.
void ResetRow(Item& item, int width) {
    item.width = width;
    shell::rows::Reset(&item, shell::rows::PriorityOf(item.id), item.depth, LabelEnd(item));
}

int ClientWidth(HWND tree) {
    RECT rc;
    GetClientRect(tree, &rc);
    return rc.right;
}

int ClientHeight(HWND tree) {
    RECT rc;
    GetClientRect(tree, &rc);
    return rc.bottom;
}

// Rows wholly within the client area (at least one).
int PageRows(HWND tree, const Tree& t) { return std::max(1, ClientHeight(tree) / t.rowHeight); }

// ---- measuring in the tree's font ----------------------------------------------------------------

class FontDC {
public:
    FontDC(HWND tree, const Tree& t) : tree_(tree), dc_(GetDC(tree)) {
        old_ = SelectObject(dc_, t.font ? (HGDIOBJ)t.font : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontDC() {
        SelectObject(dc_, old_);
        ReleaseDC(tree_, dc_);
    }
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    int Width(const std::string& text) const {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc_, text.c_str(), (int)text.size(), &size);
        return (int)size.cx;
    }
    // A row holds the text with a pixel above and two below; rows keep an even height so that
    // the dotted lines of one row continue those of the next.
    int RowHeight() const {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc_, &tm);
        return ((int)tm.tmHeight + 4) & ~1;
    }

private:
    HWND tree_;
    HDC dc_;
    HGDIOBJ old_;
};

// Every label measured again: the rows keep their places, and their sums are made again.
void Measure(HWND tree, Tree& t) {
    FontDC dc(tree, t);
    t.rowHeight = dc.RowHeight();
    for (auto& [id, i] : t.items) {
        i.width = dc.Width(i.text);
        i.end = LabelEnd(i);
    }
    for (auto& [id, i] : t.items) shell::rows::SumAll(i.branch);
}

// ---- scroll bars ----------------------------------------------------------------------------------

// Shows or hides one of the window's own bars when it is not as wanted.
void WantBar(HWND tree, int bar, bool want) {
    const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (((DWORD)GetWindowLongA(tree, GWL_STYLE) & bit) != (want ? bit : 0)) ShowScrollBar(tree, bar, want);
}

// A bar set (and drawn again) only when it changes: most changes to the items leave it be.
void SetBar(HWND tree, int bar, int count, int page, int pos) {
    SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS};
    if (GetScrollInfo(tree, bar, &now) && now.nMin == 0 && now.nMax == count - 1 && now.nPage == (UINT)page &&
        now.nPos == pos)
        return;
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, count - 1, (UINT)page, pos, 0};
    SetScrollInfo(tree, bar, &si, TRUE);
}

// The bars the rows need within the room the window has with no bar at all; the scroll
// positions held within what the bars can reach.
void UpdateScrollBars(HWND tree, Tree& t) {
    const DWORD style = (DWORD)GetWindowLongA(tree, GWL_STYLE);
    const int shown = ShownCount(t), widest = shell::rows::Widest(Shown(t));
    const int wide = widest ? widest + kIndent * RootLevel(style) : 0;
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int roomW = ClientWidth(tree) + ((style & WS_VSCROLL) ? bar : 0);
    const int roomH = ClientHeight(tree) + ((style & WS_HSCROLL) ? bar : 0);
    const int tall = shown * t.rowHeight;
    bool vertical = tall > roomH;
    const bool horizontal = wide > roomW - (vertical ? bar : 0);
    vertical = vertical || (horizontal && tall > roomH - bar);
    WantBar(tree, SB_VERT, vertical);
    WantBar(tree, SB_HORZ, horizontal);
    const int pageRows = PageRows(tree, t), pageWidth = ClientWidth(tree);
    t.top = std::clamp(t.top, 0, std::max(0, shown - pageRows));
    t.left = std::clamp(t.left, 0, std::max(0, wide - pageWidth));
    if (vertical) SetBar(tree, SB_VERT, shown, pageRows, t.top);
    if (horizontal) SetBar(tree, SB_HORZ, wide, pageWidth, t.left);
}

// The rows changed: the bars follow and everything is drawn again.
void Relayout(HWND tree, Tree& t) {
    UpdateScrollBars(tree, t);
    InvalidateRect(tree, nullptr, TRUE);
}

// ---- what the user and the messages change --------------------------------------------------------------

void ShowRow(HWND tree, Tree& t, int row) {
    if (row < 0) return;
    const int page = PageRows(tree, t);
    if (row < t.top) t.top = row;
    else if (row >= t.top + page) t.top = row - page + 1;
}

void Select(HWND tree, Tree& t, uintptr_t id) {
    t.selected = id;
    ShowRow(tree, t, RowOf(t, id));
    Relayout(tree, t);
}

// Opens or closes an item with children; a selection hidden by the closing moves to it.
bool Expand(HWND tree, Tree& t, uintptr_t id, UINT action) {
    Item* item = Find(t, id);
    if (!item || !HasChildren(*item) || action < TVE_COLLAPSE || action > TVE_TOGGLE) return false;
    const bool open = action == TVE_TOGGLE ? !item->expanded : action == TVE_EXPAND;
    if (open == item->expanded) return true;
    item->expanded = open;
    if (open) {
        OpenRows(t, *item);
    } else {
        CloseRows(t, *item);
        if (t.selected && IsWithin(t, Find(t, t.selected), *item)) t.selected = id;
    }
    Relayout(tree, t);
    return true;
}

// Siblings keep their order; "first" goes before the first sibling, anything else after the
// last.
void Link(Tree& t, Item& item, bool first) {
    Item& parent = t.items.at(item.parent);
    if (!parent.firstChild) {
        parent.firstChild = parent.lastChild = item.id;
    } else if (first) {
        item.next = parent.firstChild;
        t.items.at(parent.firstChild).prev = item.id;
        parent.firstChild = item.id;
    } else {
        item.prev = parent.lastChild;
        t.items.at(parent.lastChild).next = item.id;
        parent.lastChild = item.id;
    }
}

void Unlink(Tree& t, const Item& item) {
    Item& parent = t.items.at(item.parent);
    (item.prev ? t.items.at(item.prev).next : parent.firstChild) = item.next;
    (item.next ? t.items.at(item.next).prev : parent.lastChild) = item.prev;
}

LRESULT Insert(HWND tree, Tree& t, const TVINSERTSTRUCTA* in) {
    if (!in) return 0;
    const uintptr_t parent = IsRoot(in->hParent) ? 0 : Id(in->hParent);
    if (parent && !Find(t, parent)) return 0;
    const uintptr_t id = t.next++;
    Item& item = t.items.emplace(id, Item{id, parent, (in->item.mask & TVIF_TEXT) && in->item.pszText ? in->item.pszText : "",
                                          (in->item.mask & TVIF_PARAM) ? in->item.lParam : 0, t.items.at(parent).depth + 1})
                     .first->second;
    ResetRow(item, FontDC(tree, t).Width(item.text));
    const bool first = in->hInsertAfter == TVI_FIRST;
    Link(t, item, first);
    PlaceRow(t, item, first);
    UpdateScrollBars(tree, t);
    InvalidateRect(tree, nullptr, TRUE);
    return (LRESULT)id;
}

// An item and everything under it forgotten, from a list of those still to go rather than by
// a recursion, however deep the branch.
void Forget(Tree& t, uintptr_t id) {
    std::vector<uintptr_t> pending{id};
    while (!pending.empty()) {
        const uintptr_t i = pending.back();
        pending.pop_back();
        for (uintptr_t c = t.items.at(i).firstChild; c; c = t.items.at(c).next) pending.push_back(c);
        if (t.selected == i) t.selected = 0;
        t.items.erase(i);
    }
}

void Delete(Tree& t, uintptr_t id) {
    Item* item = Find(t, id);
    if (!item) return;
    RemoveRows(t, *item);
    Unlink(t, *item);
    Forget(t, id);
}

LRESULT Next(Tree& t, UINT code, uintptr_t from) {
    const Item* item = Find(t, from);
    switch (code) {
    case TVGN_ROOT: return (LRESULT)RootOf(t).firstChild;
    case TVGN_CHILD: return item ? (LRESULT)item->firstChild : 0;
    case TVGN_NEXT: return item ? (LRESULT)item->next : 0;
    case TVGN_PARENT: return item ? (LRESULT)item->parent : 0;
    case TVGN_FIRSTVISIBLE: {
        const Item* top = ItemAt(t, t.top);
        return top ? (LRESULT)top->id : 0;
    }
    case TVGN_NEXTVISIBLE: {
        const Item* next = RowOf(t, from) >= 0 ? AsItem(shell::rows::After(Find(t, from))) : nullptr;
        return next ? (LRESULT)next->id : 0;
    }
    case TVGN_CARET: return (LRESULT)t.selected;
    }
    return 0;
}

LRESULT GetItem(Tree& t, TVITEMA* out) {
    const Item* i = out ? Find(t, Id(out->hItem)) : nullptr;
    if (!i) return FALSE;
    if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0)
        lstrcpynA(out->pszText, i->text.c_str(), out->cchTextMax);
    if (out->mask & TVIF_PARAM) out->lParam = i->param;
    if (out->mask & TVIF_STATE)
        out->state = ((i->expanded ? TVIS_EXPANDED : 0) | (i->id == t.selected ? TVIS_SELECTED : 0)) & out->stateMask;
    if (out->mask & TVIF_CHILDREN) out->cChildren = HasChildren(*i) ? 1 : 0;
    return TRUE;
}

// ---- hit testing ----------------------------------------------------------------------------------------

enum class Part { Nowhere, Button, Label };
struct Hit {
    uintptr_t id = 0;
    Part part = Part::Nowhere;
};

Hit HitTest(HWND tree, Tree& t, LPARAM where) {
    const POINT at{(SHORT)LOWORD(where), (SHORT)HIWORD(where)};
    Hit hit;
    const int r = at.y < 0 ? -1 : t.top + at.y / t.rowHeight;
    const Item* item = r >= 0 ? ItemAt(t, r) : nullptr;
    if (!item) return hit;
    const DWORD style = (DWORD)GetWindowLongA(tree, GWL_STYLE);
    const RECT label = LabelRect(t, style, *item, r);
    const int column = LineColumn(t, style, item->depth);
    hit.id = item->id;
    if (at.x >= label.left && at.x < label.right) hit.part = Part::Label;
    else if ((style & TVS_HASBUTTONS) && HasChildren(*item) && HasColumn(style, item->depth) &&
             at.x >= column - kIndent / 2 && at.x <= column + kIndent / 2)
        hit.part = Part::Button;
    return hit;
}

// ---- painting ---------------------------------------------------------------------------------------------

// A dotted line, every other pixel, along a row or a column (end left out).
void Dots(HDC dc, int x0, int y0, int x1, int y1) {
    const COLORREF color = GetSysColor(COLOR_BTNSHADOW);
    for (int x = x0, y = y0; x < x1 || y < y1; x += x0 < x1, y += y0 < y1)
        if (((x + y) & 1) == 0) SetPixel(dc, x, y, color);
}

// Per level above a row: whether a later sibling of its ancestor at that level follows. Made
// once for the first row painted (a walk up its ancestors), then carried from row to row.
class Ancestry {
public:
    Ancestry(Tree& t, const Item& first) : goesOn_(first.depth) {
        for (const Item* a = &t.items.at(first.parent); a->id; a = &t.items.at(a->parent))
            goesOn_[a->depth] = a->next != 0;
    }
    // The row after `item` (its first child's, or one no deeper).
    void Step(const Item& item, const Item& next) {
        if (next.depth > item.depth) goesOn_.push_back(item.next != 0);
        else goesOn_.resize(next.depth);
    }
    bool GoesOn(int level) const { return goesOn_[level]; }

private:
    std::vector<bool> goesOn_;
};

// The lines of one row: through it for every ancestor whose siblings go on below, and its own
// from the one above (or from its centre for the very first item) to its label, on down to
// the next sibling. Only the levels whose columns lie in the client area are looked at.
void PaintLines(HDC dc, const Tree& t, DWORD style, const Item& item, const Ancestry& above, int width, int y) {
    const int mid = y + t.rowHeight / 2;
    const int firstLevel = std::max(0, t.left / kIndent - RootLevel(style) - 1);
    const int lastLevel = std::min(item.depth, firstLevel + width / kIndent + 3);
    for (int level = firstLevel; level < lastLevel; ++level)
        if (above.GoesOn(level) && HasColumn(style, level)) {
            const int x = LineColumn(t, style, level);
            Dots(dc, x, y, x, y + t.rowHeight);
        }
    if (!HasColumn(style, item.depth)) return;
    const int x = LineColumn(t, style, item.depth);
    Dots(dc, x, !item.prev && item.depth == 0 ? mid : y, x, !item.next ? mid + 1 : y + t.rowHeight);
    Dots(dc, x, mid, LabelLeft(t, style, item.depth), mid);
}

// A 9-pixel box in the shadow colour, the window's colour inside, a minus, and for a closed
// item the plus's upright.
void PaintButton(HDC dc, int x, int y, bool open) {
    const RECT box{x - kButtonHalf, y - kButtonHalf, x + kButtonHalf + 1, y + kButtonHalf + 1};
    shell::SysLine(dc, box.left, box.top, box.right, box.bottom, COLOR_BTNSHADOW);
    shell::SysLine(dc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, COLOR_WINDOW);
    shell::SysLine(dc, x - kMarkHalf, y, x + kMarkHalf + 1, y + 1, COLOR_WINDOWTEXT);
    if (!open) shell::SysLine(dc, x, y - kMarkHalf, x + 1, y + kMarkHalf + 1, COLOR_WINDOWTEXT);
}

// The label: the text, on the highlight while the selected item's tree has the focus.
void PaintLabel(HDC dc, const Tree& t, const Item& item, const RECT& label) {
    const bool lit = item.id == t.selected && t.focused;
    if (lit) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{label.left + kLabelPadding, label.top, label.right, label.bottom};
    DrawTextA(dc, item.text.c_str(), (int)item.text.size(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintRows(HWND tree, HDC dc, Tree& t) {
    const DWORD style = (DWORD)GetWindowLongA(tree, GWL_STYLE);
    Item* item = ItemAt(t, t.top);
    if (!item) return;
    const int last = std::min(ShownCount(t), t.top + PageRows(tree, t) + 1), width = ClientWidth(tree);
    Ancestry above(t, *item);
    for (int r = t.top;;) {
        const int y = (r - t.top) * t.rowHeight;
        if (style & TVS_HASLINES) PaintLines(dc, t, style, *item, above, width, y);
        if ((style & TVS_HASBUTTONS) && HasChildren(*item) && HasColumn(style, item->depth))
            PaintButton(dc, LineColumn(t, style, item->depth), y + t.rowHeight / 2, item->expanded);
        PaintLabel(dc, t, *item, LabelRect(t, style, *item, r));
        if (++r == last) break;
        Item* next = AsItem(shell::rows::After(item));
        above.Step(*item, *next);
        item = next;
    }
}

// ---- the window procedure, one handler per message ---------------------------------------------------

struct Call {
    HWND tree;
    Tree& t;
    WPARAM wParam;
    LPARAM lParam;
};

LRESULT OnInsert(Call& c) { return Insert(c.tree, c.t, reinterpret_cast<const TVINSERTSTRUCTA*>(c.lParam)); }

LRESULT OnDelete(Call& c) {
    if (IsRoot(reinterpret_cast<HTREEITEM>(c.lParam))) c.t.Plant();
    else Delete(c.t, (uintptr_t)c.lParam);
    Relayout(c.tree, c.t);
    return TRUE;
}

LRESULT OnExpand(Call& c) { return Expand(c.tree, c.t, (uintptr_t)c.lParam, (UINT)c.wParam); }

LRESULT OnGetItemRect(Call& c) {
    auto* rect = reinterpret_cast<RECT*>(c.lParam);
    if (!rect) return FALSE;
    HTREEITEM item;
    memcpy(&item, rect, sizeof item);
    const int r = RowOf(c.t, Id(item));
    if (r < 0) return FALSE;
    *rect = LabelRect(c.t, (DWORD)GetWindowLongA(c.tree, GWL_STYLE), *ItemAt(c.t, r), r);
    if (!c.wParam) *rect = RECT{0, rect->top, ClientWidth(c.tree), rect->bottom};
    return TRUE;
}

LRESULT OnGetCount(Call& c) { return (LRESULT)c.t.items.size() - 1; } // the root is no item
LRESULT OnGetNext(Call& c) { return Next(c.t, (UINT)c.wParam, (uintptr_t)c.lParam); }
LRESULT OnGetItem(Call& c) { return GetItem(c.t, reinterpret_cast<TVITEMA*>(c.lParam)); }

LRESULT OnSelectItem(Call& c) {
    if (c.wParam != TVGN_CARET || (c.lParam && !Find(c.t, (uintptr_t)c.lParam))) return FALSE;
    Select(c.tree, c.t, (uintptr_t)c.lParam);
    return TRUE;
}

LRESULT OnPaint(Call& c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(c.tree, &ps);
    RECT rc;
    GetClientRect(c.tree, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, c.t.font ? (HGDIOBJ)c.t.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    PaintRows(c.tree, dc, c.t);
    SelectObject(dc, old);
    EndPaint(c.tree, &ps);
    return 0;
}

LRESULT OnSetFont(Call& c) {
    c.t.font = (HFONT)c.wParam;
    Measure(c.tree, c.t);
    UpdateScrollBars(c.tree, c.t);
    if (LOWORD(c.lParam)) InvalidateRect(c.tree, nullptr, TRUE);
    return 0;
}

LRESULT OnGetFont(Call& c) { return (LRESULT)c.t.font; }

LRESULT OnSize(Call& c) {
    Relayout(c.tree, c.t);
    return 0;
}

// The selection is lit only while the tree has the focus.
LRESULT Focus(Call& c, bool focused) {
    c.t.focused = focused;
    InvalidateRect(c.tree, nullptr, TRUE);
    return 0;
}
LRESULT OnSetFocus(Call& c) { return Focus(c, true); }
LRESULT OnKillFocus(Call& c) { return Focus(c, false); }

LRESULT OnButtonDown(Call& c) {
    SetFocus(c.tree);
    const Hit hit = HitTest(c.tree, c.t, c.lParam);
    if (hit.part == Part::Button) Expand(c.tree, c.t, hit.id, TVE_TOGGLE);
    else if (hit.part == Part::Label) Select(c.tree, c.t, hit.id);
    return 0;
}

// A double click opens or closes the item under it, on its label as on its button.
LRESULT OnDoubleClick(Call& c) {
    const Hit hit = HitTest(c.tree, c.t, c.lParam);
    if (hit.part != Part::Nowhere) Expand(c.tree, c.t, hit.id, TVE_TOGGLE);
    return 0;
}

bool IsTreeKey(WPARAM vk) {
    static const WPARAM kKeys[] = {VK_UP,   VK_DOWN,  VK_PRIOR, VK_NEXT, VK_HOME,
                                   VK_END,  VK_LEFT,  VK_RIGHT, VK_ADD,  VK_SUBTRACT};
    return std::find(std::begin(kKeys), std::end(kKeys), vk) != std::end(kKeys);
}

// The keys act on the selection; with none, a key of the tree's selects the first item.
LRESULT OnKeyDown(Call& c) {
    if (!ShownCount(c.t) || !IsTreeKey(c.wParam)) return 0;
    const int r = RowOf(c.t, c.t.selected), page = PageRows(c.tree, c.t), lastRow = ShownCount(c.t) - 1;
    if (r < 0) {
        Select(c.tree, c.t, ItemAt(c.t, 0)->id);
        return 0;
    }
    const Item& item = *ItemAt(c.t, r);
    const bool closable = HasChildren(item) && item.expanded, openable = HasChildren(item) && !item.expanded;
    int to = r;
    switch (c.wParam) {
    case VK_UP: to = std::max(r - 1, 0); break;
    case VK_DOWN: to = std::min(r + 1, lastRow); break;
    case VK_PRIOR: to = std::max(r - page + 1, 0); break;
    case VK_NEXT: to = std::min(r + page - 1, lastRow); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = lastRow; break;
    case VK_ADD: Expand(c.tree, c.t, item.id, TVE_EXPAND); return 0;
    case VK_SUBTRACT: Expand(c.tree, c.t, item.id, TVE_COLLAPSE); return 0;
    case VK_RIGHT:
        if (openable) return Expand(c.tree, c.t, item.id, TVE_EXPAND), 0;
        if (closable) to = r + 1;
        break;
    case VK_LEFT:
        if (closable) return Expand(c.tree, c.t, item.id, TVE_COLLAPSE), 0;
        if (item.parent) to = RowOf(c.t, item.parent);
        break;
    }
    Select(c.tree, c.t, ItemAt(c.t, to)->id);
    return 0;
}

LRESULT OnGetDlgCode(Call&) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

// The scroll bars move the rows a row or a page at a time, or to where the thumb was let go.
int Scrolled(int pos, WPARAM code, int line, int page) {
    switch (LOWORD(code)) {
    case SB_LINEUP: return pos - line;
    case SB_LINEDOWN: return pos + line;
    case SB_PAGEUP: return pos - page;
    case SB_PAGEDOWN: return pos + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return 1 << 24;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return (SHORT)HIWORD(code);
    }
    return pos;
}

LRESULT OnVScroll(Call& c) {
    c.t.top = Scrolled(c.t.top, c.wParam, 1, PageRows(c.tree, c.t));
    Relayout(c.tree, c.t);
    return 0;
}

LRESULT OnHScroll(Call& c) {
    c.t.left = Scrolled(c.t.left, c.wParam, kScrollColumn, ClientWidth(c.tree));
    Relayout(c.tree, c.t);
    return 0;
}

struct Handler {
    UINT msg;
    LRESULT (*handle)(Call& c);
};
const Handler kHandlers[] = {
    {TVM_INSERTITEMA, OnInsert},    {TVM_DELETEITEM, OnDelete},     {TVM_EXPAND, OnExpand},
    {TVM_GETITEMRECT, OnGetItemRect}, {TVM_GETCOUNT, OnGetCount},   {TVM_GETNEXTITEM, OnGetNext},
    {TVM_SELECTITEM, OnSelectItem}, {TVM_GETITEMA, OnGetItem},      {WM_PAINT, OnPaint},
    {WM_SETFONT, OnSetFont},        {WM_GETFONT, OnGetFont},        {WM_SIZE, OnSize},
    {WM_SETFOCUS, OnSetFocus},      {WM_KILLFOCUS, OnKillFocus},        {WM_LBUTTONDOWN, OnButtonDown},
    {WM_LBUTTONDBLCLK, OnDoubleClick}, {WM_KEYDOWN, OnKeyDown},     {WM_GETDLGCODE, OnGetDlgCode},
    {WM_VSCROLL, OnVScroll},        {WM_HSCROLL, OnHScroll},
};

LRESULT CALLBACK TreeProc(HWND tree, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto t = std::make_unique<Tree>();
        Measure(tree, *t);
        SetWindowLongA(tree, 0, (LONG_PTR)t.release());
    }
    if (msg == WM_NCDESTROY) {
        delete TreeOf(tree);
        SetWindowLongA(tree, 0, 0);
    }
    Tree* t = TreeOf(tree);
    if (t)
        for (const Handler& h : kHandlers)
            if (h.msg == msg) {
                Call call{tree, *t, wParam, lParam};
                return h.handle(call);
            }
    return DefWindowProcA(tree, msg, wParam, lParam);
}

} // namespace treeview
} // namespace

void RegisterTreeViewClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = treeview::TreeProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = WC_TREEVIEWA;
    PlatUserRegisterSystemClass(&wc);
}
