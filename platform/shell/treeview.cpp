// COMCTL32's tree view ("SysTreeView32"): items with text under a parent, inserted first or
// last, deleted (one item with its subtree, or all), counted, walked and read back; drawn as
// one text line per item, indented by depth, every item expanded.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/user.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

namespace {
namespace treeview {

struct Item {
    uintptr_t id;
    uintptr_t parent; // 0: the root
    std::string text;
    LPARAM param;
};

struct Tree {
    std::vector<Item> items; // in display order within each parent
    uintptr_t next = 1;
};

std::mutex g_mu;

Tree* TreeOf(HWND tree) { return reinterpret_cast<Tree*>(GetWindowLongA(tree, 0)); }

uintptr_t Id(HTREEITEM item) { return reinterpret_cast<uintptr_t>(item); }

bool IsRoot(HTREEITEM item) { return item == TVI_ROOT || item == nullptr; }

LRESULT Insert(Tree& t, const TVINSERTSTRUCTA* in) {
    if (!in) return 0;
    const uintptr_t parent = IsRoot(in->hParent) ? 0 : Id(in->hParent);
    Item item{t.next++, parent, (in->item.mask & TVIF_TEXT) && in->item.pszText ? in->item.pszText : "",
              (in->item.mask & TVIF_PARAM) ? in->item.lParam : 0};
    // Siblings keep their order; "first" goes before the first sibling, anything else after the last.
    auto at = t.items.end();
    if (in->hInsertAfter == TVI_FIRST) {
        for (auto it = t.items.begin(); it != t.items.end(); ++it)
            if (it->parent == parent) {
                at = it;
                break;
            }
    }
    t.items.insert(at, item);
    return (LRESULT)item.id;
}

void DeleteSubtree(Tree& t, uintptr_t id) {
    std::vector<uintptr_t> children;
    for (const Item& i : t.items)
        if (i.parent == id) children.push_back(i.id);
    for (uintptr_t c : children) DeleteSubtree(t, c);
    t.items.erase(std::remove_if(t.items.begin(), t.items.end(), [&](const Item& i) { return i.id == id; }),
                  t.items.end());
}

LRESULT Next(const Tree& t, UINT code, uintptr_t from) {
    uintptr_t parent = 0;
    bool after = false;
    switch (code) {
    case TVGN_ROOT: parent = 0; break;
    case TVGN_CHILD: parent = from; break;
    case TVGN_NEXT:
        for (const Item& i : t.items)
            if (i.id == from) parent = i.parent;
        after = true;
        break;
    default: return 0;
    }
    bool passed = !after;
    for (const Item& i : t.items) {
        if (i.parent != parent) continue;
        if (passed) return (LRESULT)i.id;
        passed = i.id == from;
    }
    return 0;
}

LRESULT GetItem(const Tree& t, TVITEMA* out) {
    if (!out) return FALSE;
    for (const Item& i : t.items) {
        if (i.id != Id(out->hItem)) continue;
        if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0)
            lstrcpynA(out->pszText, i.text.c_str(), out->cchTextMax);
        if (out->mask & TVIF_PARAM) out->lParam = i.param;
        return TRUE;
    }
    return FALSE;
}

int Depth(const Tree& t, uintptr_t parent) {
    int d = 0;
    while (parent) {
        ++d;
        uintptr_t up = 0;
        for (const Item& i : t.items)
            if (i.id == parent) up = i.parent;
        parent = up;
    }
    return d;
}

// Parents first, each followed by its subtree.
void PaintLevel(const Tree& t, HDC dc, uintptr_t parent, int* y) {
    for (const Item& i : t.items) {
        if (i.parent != parent) continue;
        TextOutA(dc, 4 + 16 * Depth(t, parent), *y, i.text.c_str(), (int)i.text.size());
        *y += 16;
        PaintLevel(t, dc, i.id, y);
    }
}

LRESULT CALLBACK TreeProc(HWND tree, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) SetWindowLongA(tree, 0, (LONG_PTR) new Tree);
    if (msg == WM_NCDESTROY) {
        delete TreeOf(tree);
        SetWindowLongA(tree, 0, 0);
    }
    Tree* t = TreeOf(tree);
    if (!t) return DefWindowProcA(tree, msg, wParam, lParam);
    std::unique_lock<std::mutex> lock(g_mu);
    switch (msg) {
    case TVM_INSERTITEMA: {
        const LRESULT r = Insert(*t, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
        lock.unlock();
        InvalidateRect(tree, nullptr, TRUE);
        return r;
    }
    case TVM_DELETEITEM:
        if (IsRoot(reinterpret_cast<HTREEITEM>(lParam))) t->items.clear();
        else DeleteSubtree(*t, (uintptr_t)lParam);
        lock.unlock();
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
    case TVM_GETCOUNT: return (LRESULT)t->items.size();
    case TVM_GETNEXTITEM: return Next(*t, (UINT)wParam, (uintptr_t)lParam);
    case TVM_GETITEMA: return GetItem(*t, reinterpret_cast<TVITEMA*>(lParam));
    case WM_PAINT: {
        const Tree copy = *t;
        lock.unlock();
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(tree, &ps);
        RECT rc;
        GetClientRect(tree, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        int y = 2;
        PaintLevel(copy, dc, 0, &y);
        EndPaint(tree, &ps);
        return 0;
    }
    }
    lock.unlock();
    return DefWindowProcA(tree, msg, wParam, lParam);
}

} // namespace treeview
} // namespace

void RegisterTreeViewClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = treeview::TreeProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = WC_TREEVIEWA;
    PlatUserRegisterSystemClass(&wc);
}
