// COMCTL32's tree view on the machine's screen: items shown collapsed with a + box, opened by
// a click, a double click or the keys, the lines and buttons each style asks for, the
// window's own scroll bars when the items shown do not fit, rows that follow any series of
// changes, and a branch nested deeper than any walk could recurse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine_root.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "screen_machine.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

namespace {

constexpr uint32_t kInk = 0x000000, kShadow = 0x808080, kPaper = 0xFFFFFF, kLit = 0x000080;

class TreeView : public ::testing::Test {
protected:
    void SetUp() override {
        PlatSetMachineRoot(root_.path().c_str());
        PlatUserReset();
        machine_ = ScreenMachine(root_.path());
        InitCommonControls();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
        wc.lpszClassName = "TreeParent";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "TreeParent", "", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        PlatUserReset();
        machine_.reset();
        PlatSetMachineRoot(nullptr);
    }

    // A bordered tree of three headings with four items each, as the status page makes it.
    HWND MakeTree(DWORD style, int width = 260, int height = 160) {
        HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, width,
                                    height, parent_, 0, 0, nullptr);
        EXPECT_NE(tree, 0u);
        for (const char* heading : {"Hardware Information", "BIOS Information", "Driver Information"}) {
            HTREEITEM h = Insert(tree, TVI_ROOT, heading);
            headings_.push_back(h);
            for (int i = 0; i < 4; ++i)
                items_.push_back(Insert(tree, h, (std::string(heading, 4) + " item " + std::to_string(i)).c_str()));
        }
        Pump();
        return tree;
    }
    static HTREEITEM Insert(HWND tree, HTREEITEM parent, const char* text) {
        TVINSERTSTRUCTA in{};
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<char*>(text);
        return (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in);
    }
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // An item's label (or its whole row) in the tree's client area; false while it is not shown.
    static bool ItemRect(HWND tree, HTREEITEM item, RECT* r, bool label = true) {
        memcpy(r, &item, sizeof item);
        return SendMessageA(tree, TVM_GETITEMRECT, label, (LPARAM)r) != 0;
    }
    static bool Expanded(HWND tree, HTREEITEM item) {
        TVITEMA it{TVIF_STATE, item};
        it.stateMask = TVIS_EXPANDED;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
        return (it.state & TVIS_EXPANDED) != 0;
    }
    uint32_t At(HWND tree, int x, int y) const {
        POINT p{x, y};
        ClientToScreen(tree, &p);
        return machine_->board().ScreenPixel((uint32_t)p.x, (uint32_t)p.y);
    }
    int Count(HWND tree, const RECT& r, uint32_t color) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(tree, x, y) == color;
        return n;
    }
    // What lies left of an item's label in its row: the button's mark (its black pixels),
    // whether a 9-pixel box in the shadow colour frames the mark, and the line pixels.
    struct Margin {
        int mark = 0, lines = 0;
        bool boxed = false;
        POINT centre{};
    };
    Margin MarginOf(HWND tree, HTREEITEM item) const {
        Margin m;
        RECT label;
        if (!ItemRect(tree, item, &label)) return m;
        RECT ink{label.left, label.bottom, 0, label.top};
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = 0; x < label.left; ++x) {
                const uint32_t c = At(tree, x, y);
                if (c != kInk) continue;
                ++m.mark;
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x),
                           std::max<LONG>(ink.bottom, y)};
            }
        m.centre = POINT{(ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2};
        m.boxed = m.mark > 0;
        for (int d = -4; d <= 4; ++d)
            for (const POINT p : {POINT{m.centre.x + d, m.centre.y - 4}, POINT{m.centre.x + d, m.centre.y + 4},
                                  POINT{m.centre.x - 4, m.centre.y + d}, POINT{m.centre.x + 4, m.centre.y + d}})
                m.boxed = m.boxed && At(tree, p.x, p.y) == kShadow;
        m.lines = Count(tree, RECT{0, label.top, label.left, label.bottom}, kShadow) - (m.boxed ? 32 : 0);
        return m;
    }
    void Click(HWND tree, POINT at) const {
        ClientToScreen(tree, &at);
        PlatUserClick(at.x, at.y, PLAT_MOUSE_LEFT);
        Pump();
    }

    TempMachineRoot root_;
    std::unique_ptr<sim::Machine> machine_;
    HWND parent_ = 0;
    std::vector<HTREEITEM> headings_, items_;
};

TEST_F(TreeView, ItemsShowCollapsedWithAPlusBoxAndAClickOnTheBoxOpensThem) {
    HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    RECT rows[3];
    for (int i = 0; i < 3; ++i) {
        const Margin m = MarginOf(tree, headings_[i]);
        EXPECT_EQ(m.mark, 9) << i << ": a plus";
        EXPECT_TRUE(m.boxed) << i;
        EXPECT_GT(m.lines, 0) << i << ": the line from the box to the label";
        ASSERT_TRUE(ItemRect(tree, headings_[i], &rows[i], false));
        EXPECT_FALSE(Expanded(tree, headings_[i]));
    }
    RECT client, item;
    GetClientRect(tree, &client);
    EXPECT_FALSE(ItemRect(tree, items_[0], &item)) << "the items under a closed heading are not shown";
    EXPECT_EQ(Count(tree, RECT{0, rows[2].bottom, client.right, client.bottom}, kPaper),
              client.right * (client.bottom - rows[2].bottom))
        << "nothing under the third heading";
    // The root items are joined by a dotted line from one box to the next.
    const POINT first = MarginOf(tree, headings_[0]).centre, second = MarginOf(tree, headings_[1]).centre;
    const RECT between{first.x, first.y + 5, first.x + 1, second.y - 4};
    EXPECT_EQ(Count(tree, between, kShadow) + Count(tree, between, kPaper), between.bottom - between.top);
    EXPECT_GE(Count(tree, between, kShadow), (between.bottom - between.top) / 2);

    Click(tree, first);
    EXPECT_TRUE(Expanded(tree, headings_[0]));
    EXPECT_EQ(MarginOf(tree, headings_[0]).mark, 5) << "a minus";
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ItemRect(tree, items_[i], &item)) << i;
        EXPECT_EQ(item.top, rows[0].bottom + i * (rows[0].bottom - rows[0].top)) << i;
        EXPECT_GT(Count(tree, item, kInk), 20) << i << ": its text";
        const Margin m = MarginOf(tree, items_[i]);
        EXPECT_EQ(m.mark, 0) << i << ": no button without children";
        EXPECT_GT(m.lines, 0) << i << ": its lines";
    }
    RECT moved;
    ASSERT_TRUE(ItemRect(tree, headings_[1], &moved, false));
    EXPECT_EQ(moved.top, rows[0].top + 5 * (rows[0].bottom - rows[0].top)) << "the next heading moved down";

    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)items_[2]);
    Click(tree, first);
    EXPECT_FALSE(Expanded(tree, headings_[0])) << "a second click closes it";
    EXPECT_EQ((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), headings_[0])
        << "the selection it hid moved to it";
    EXPECT_EQ(MarginOf(tree, headings_[0]).mark, 9);
    EXPECT_FALSE(ItemRect(tree, items_[0], &item));
}

// A double click on a label opens the item, and another closes it.
TEST_F(TreeView, ADoubleClickOnALabelOpensAndClosesTheItem) {
    HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    RECT label;
    ASSERT_TRUE(ItemRect(tree, headings_[1], &label));
    const POINT on{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    Click(tree, on);
    EXPECT_FALSE(Expanded(tree, headings_[1])) << "one click only selects";
    EXPECT_EQ((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), headings_[1]);
    Click(tree, on);
    EXPECT_TRUE(Expanded(tree, headings_[1]));
    Click(tree, POINT{on.x, on.y + 1});
    Click(tree, on);
    EXPECT_FALSE(Expanded(tree, headings_[1]));
}

// Each style draws what it names: buttons before items with children, lines to siblings and
// parents, and both for the root's items with TVS_LINESATROOT only.
TEST_F(TreeView, EachStyleDrawsItsButtonsAndLines) {
    struct Case {
        DWORD style;
        int headingMark; // the open heading's minus, or nothing
        bool headingLines, itemLines;
    } cases[] = {
        {TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 5, true, true},
        {TVS_HASLINES | TVS_HASBUTTONS, 0, false, true},
        {TVS_HASBUTTONS | TVS_LINESATROOT, 5, false, false},
        {TVS_HASLINES | TVS_LINESATROOT, 0, true, true},
        {0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        headings_.clear();
        items_.clear();
        HWND tree = MakeTree(c.style);
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)headings_[0]);
        Pump();
        const Margin heading = MarginOf(tree, headings_[0]), item = MarginOf(tree, items_[0]);
        EXPECT_EQ(heading.mark, c.headingMark);
        EXPECT_EQ(heading.lines > 0, c.headingLines);
        EXPECT_EQ(item.mark, 0);
        EXPECT_EQ(item.lines > 0, c.itemLines);
        RECT h, i;
        ASSERT_TRUE(ItemRect(tree, headings_[0], &h));
        ASSERT_TRUE(ItemRect(tree, items_[0], &i));
        EXPECT_GT(i.left, h.left) << "an item lies indented under its parent";
        DestroyWindow(tree);
    }
}

// The keys move the selection (shown lit while the tree has the focus) and open and close
// items: right opens, then goes to the first child; left closes, or goes to the parent.
TEST_F(TreeView, TheKeysMoveTheSelectionAndOpenAndCloseItems) {
    HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    RECT label;
    ASSERT_TRUE(ItemRect(tree, headings_[1], &label));
    Click(tree, POINT{label.left + 2, label.top + 2});
    struct Step {
        UINT vk;
        int selected; // a heading 0-2, or 10 + the index of an item
        bool secondOpen;
    } steps[] = {
        {VK_RIGHT, 1, true},   {VK_RIGHT, 14, true},   {VK_DOWN, 15, true}, {VK_LEFT, 1, true},
        {VK_LEFT, 1, false},   {VK_ADD, 1, true},      {VK_SUBTRACT, 1, false}, {VK_END, 2, false},
        {VK_HOME, 0, false},   {VK_SUBTRACT, 0, false}, {VK_DOWN, 1, false},
    };
    RECT client;
    GetClientRect(tree, &client);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.vk);
        PlatUserPressKey(s.vk, 0);
        Pump();
        const HTREEITEM want = s.selected >= 10 ? items_[s.selected - 10] : headings_[s.selected];
        EXPECT_EQ((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), want);
        EXPECT_EQ(Expanded(tree, headings_[1]), s.secondOpen);
        ASSERT_TRUE(ItemRect(tree, want, &label));
        EXPECT_GT(Count(tree, label, kLit), 20) << "the selection is lit";
        EXPECT_EQ(Count(tree, client, kLit), Count(tree, label, kLit)) << "and nothing else";
    }
    SetFocus(parent_);
    Pump();
    EXPECT_EQ(Count(tree, client, kLit), 0) << "without the focus the selection is not lit";
}

// Items taller than the client area bring the vertical bar; the keys keep the selection in
// view (the thumb follows) and the bar's arrows move the rows. Labels wider than it bring the horizontal bar.
TEST_F(TreeView, ScrollBarsComeWhenTheItemsShownDoNotFit) {
    HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 200, 100);
    const auto style = [&] { return (DWORD)GetWindowLongA(tree, GWL_STYLE); };
    EXPECT_FALSE(style() & WS_VSCROLL);
    for (HTREEITEM h : headings_) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)h);
    Pump();
    ASSERT_TRUE(style() & WS_VSCROLL);
    RECT client;
    GetClientRect(tree, &client);
    const uint32_t downArrow = At(tree, client.right + 8, client.bottom - 8);
    EXPECT_NE(downArrow, kPaper) << "the bar is drawn";

    const auto track = [&] {
        std::vector<uint32_t> column;
        for (int y = 16; y < client.bottom - 16; ++y) column.push_back(At(tree, client.right + 8, y));
        return column;
    };
    const std::vector<uint32_t> trackAtTop = track();
    RECT label;
    ASSERT_TRUE(ItemRect(tree, headings_[0], &label));
    Click(tree, POINT{label.left + 2, label.top + 2});
    PlatUserPressKey(VK_END, 0);
    Pump();
    EXPECT_NE(track(), trackAtTop) << "the thumb moved down";
    ASSERT_TRUE(ItemRect(tree, headings_[2], &label));
    ASSERT_TRUE(ItemRect(tree, items_[11], &label));
    EXPECT_LE(label.bottom, client.bottom) << "the last item scrolled into view";
    EXPECT_GE(label.top, 0);
    const HTREEITEM top = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0);
    EXPECT_NE(top, headings_[0]);
    Click(tree, POINT{client.right + 8, 8}); // the up arrow
    const HTREEITEM above = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0);
    EXPECT_EQ((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)above), top);

    for (HTREEITEM h : headings_) SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)h);
    Pump();
    EXPECT_FALSE(style() & WS_VSCROLL) << "the headings fit again";
    EXPECT_EQ((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), headings_[0]);

    const std::string wide = "BIOS Message:  Cascade VX4 BIOS for the VX4 3D engine, all rights kept";
    HTREEITEM last = Insert(tree, TVI_ROOT, wide.c_str());
    Pump();
    ASSERT_TRUE(style() & WS_HSCROLL);
    ASSERT_TRUE(ItemRect(tree, last, &label));
    GetClientRect(tree, &client);
    EXPECT_GT(label.right, client.right);
    SendMessageA(tree, WM_HSCROLL, SB_BOTTOM, 0);
    Pump();
    ASSERT_TRUE(ItemRect(tree, last, &label));
    EXPECT_EQ(label.right, client.right) << "scrolled to the label's end";
}

// The texts of the items a walk meets: from `start`, each next item by `code`.
std::vector<std::string> Walk(HWND tree, HTREEITEM start, UINT code) {
    std::vector<std::string> texts;
    for (HTREEITEM i = start; i; i = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, code, (LPARAM)i)) {
        char text[64] = "";
        TVITEMA it{TVIF_TEXT, i};
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
        texts.push_back(text);
    }
    return texts;
}

// Siblings keep the order they were inserted in (TVI_FIRST before the others); the walks
// follow parents, children, siblings and the rows shown; a deleted item goes with its
// subtree and the selection in it, and the rows close up.
TEST_F(TreeView, ItemsAreWalkedInOrderAndDeletedWithTheirSubtrees) {
    HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 260, 400);
    TVINSERTSTRUCTA in{};
    in.hParent = headings_[0];
    in.hInsertAfter = TVI_FIRST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char*>("Hard first");
    const HTREEITEM first = (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in);
    const auto next = [&](UINT code, HTREEITEM from) { return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, code, (LPARAM)from); };
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 16);
    EXPECT_EQ(Walk(tree, next(TVGN_ROOT, 0), TVGN_NEXT),
              (std::vector<std::string>{"Hardware Information", "BIOS Information", "Driver Information"}));
    EXPECT_EQ(Walk(tree, next(TVGN_CHILD, headings_[0]), TVGN_NEXT),
              (std::vector<std::string>{"Hard first", "Hard item 0", "Hard item 1", "Hard item 2", "Hard item 3"}));
    EXPECT_EQ(next(TVGN_PARENT, first), headings_[0]);
    EXPECT_EQ(next(TVGN_CHILD, items_[0]), nullptr);

    for (HTREEITEM h : headings_) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)h);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)items_[5]);
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)headings_[1]));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 11);
    EXPECT_EQ(next(TVGN_CARET, 0), nullptr) << "the selection went with it";
    EXPECT_EQ(Walk(tree, next(TVGN_FIRSTVISIBLE, 0), TVGN_NEXTVISIBLE),
              (std::vector<std::string>{"Hardware Information", "Hard first", "Hard item 0", "Hard item 1",
                                        "Hard item 2", "Hard item 3", "Driver Information", "Driv item 0",
                                        "Driv item 1", "Driv item 2", "Driv item 3"}));
    TVITEMA gone{TVIF_PARAM, items_[6]};
    EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&gone)) << "its items are gone too";
    RECT row;
    ASSERT_TRUE(ItemRect(tree, headings_[2], &row, false));
    EXPECT_EQ(row.top, 6 * (row.bottom - row.top)) << "the rows closed up";

    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)first));
    EXPECT_EQ(Walk(tree, next(TVGN_CHILD, headings_[0]), TVGN_NEXT).front(), "Hard item 0");
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(next(TVGN_ROOT, 0), nullptr);
}

// The rows a tree shows, as a user of its messages finds them: the root's items, and under
// each open item its children, in order (walked with a list of items still to go).
std::vector<HTREEITEM> RowsByWalk(HWND tree) {
    const auto next = [&](UINT code, HTREEITEM from) { return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, code, (LPARAM)from); };
    std::vector<HTREEITEM> rows, pending;
    for (HTREEITEM i = next(TVGN_ROOT, 0); i; i = next(TVGN_NEXT, i)) pending.insert(pending.begin(), i);
    while (!pending.empty()) {
        const HTREEITEM item = pending.back();
        pending.pop_back();
        rows.push_back(item);
        TVITEMA it{TVIF_STATE, item};
        it.stateMask = TVIS_EXPANDED;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
        if (!(it.state & TVIS_EXPANDED)) continue;
        std::vector<HTREEITEM> children;
        for (HTREEITEM c = next(TVGN_CHILD, item); c; c = next(TVGN_NEXT, c)) children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return rows;
}

bool IsBelow(HWND tree, HTREEITEM item, HTREEITEM ancestor) {
    for (HTREEITEM p = item; (p = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)p));)
        if (p == ancestor) return true;
    return false;
}

// A seeded series of inserts (first and last, at every level), deletes of branches, opening,
// closing and selecting: after every change the rows shown, walked row by row, are those the
// items' own links and states give, each item's rectangle lies at its row (no rectangle for
// an item not shown), the bars' ranges are the rows' count and the widest label's end, and a
// selection a closing or a delete hid went where it should.
TEST_F(TreeView, TheRowsShownFollowAnySeriesOfChanges) {
    HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 160, 120);
    std::vector<HTREEITEM> items = headings_;
    items.insert(items.end(), items_.begin(), items_.end());
    std::mt19937 random(53);
    const auto pick = [&] { return items[random() % items.size()]; };
    HTREEITEM caret = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const unsigned op = items.empty() ? 0 : random() % 10;
        if (op < 4) {
            TVINSERTSTRUCTA in{};
            in.hParent = items.empty() || op == 0 ? TVI_ROOT : pick();
            in.hInsertAfter = random() % 3 ? TVI_LAST : TVI_FIRST;
            in.item.mask = TVIF_TEXT;
            const std::string text = "Item " + std::string(random() % 20, 'w') + std::to_string(step);
            in.item.pszText = const_cast<char*>(text.c_str());
            items.push_back((HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in));
        } else if (op == 4) {
            const HTREEITEM gone = pick();
            if (caret == gone || IsBelow(tree, caret, gone)) caret = 0;
            std::erase_if(items, [&](HTREEITEM i) { return i == gone || IsBelow(tree, i, gone); });
            ASSERT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)gone));
        } else if (op < 8) { // a parent: an item that can open and close
            const HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)pick());
            const bool closing = op == 7 && Expanded(tree, item);
            if (SendMessageA(tree, TVM_EXPAND, closing ? TVE_COLLAPSE : TVE_EXPAND, (LPARAM)item) && closing &&
                IsBelow(tree, caret, item))
                caret = item;
        } else {
            caret = pick();
            SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)caret);
        }
        EXPECT_EQ((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), caret);

        const std::vector<HTREEITEM> want = RowsByWalk(tree);
        SendMessageA(tree, WM_VSCROLL, SB_TOP, 0);
        SendMessageA(tree, WM_HSCROLL, SB_TOP, 0);
        std::vector<HTREEITEM> shown;
        for (HTREEITEM i = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0); i;
             i = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)i))
            shown.push_back(i);
        ASSERT_EQ(shown, want);
        int row = 0, widest = 0;
        for (HTREEITEM i : items) {
            RECT r;
            const auto at = std::find(want.begin(), want.end(), i);
            ASSERT_EQ(ItemRect(tree, i, &r), at != want.end());
            if (at == want.end()) continue;
            EXPECT_EQ(r.top, (at - want.begin()) * (r.bottom - r.top));
            widest = std::max<int>(widest, r.right);
            ++row;
        }
        const DWORD style = (DWORD)GetWindowLongA(tree, GWL_STYLE);
        SCROLLINFO vertical{sizeof vertical, SIF_RANGE}, horizontal = vertical;
        if (style & WS_VSCROLL) {
            ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &vertical));
            EXPECT_EQ(vertical.nMax + 1, row);
        }
        if (style & WS_HSCROLL) {
            ASSERT_TRUE(GetScrollInfo(tree, SB_HORZ, &horizontal));
            EXPECT_EQ(horizontal.nMax + 1, widest);
        }
    }
}

// A chain of 20,000 items, each the only child of the one before, is built, opened from the
// bottom up (each opening while it is hidden, the last one showing everything), painted with
// the last item selected and scrolled to, and then destroyed with its window or deleted from
// its top.
TEST_F(TreeView, AChainDeeperThanAnyRecursionIsBuiltShownAndDestroyed) {
    constexpr int kDepth = 20000;
    for (const bool deleteTop : {false, true}) {
        SCOPED_TRACE(deleteTop);
        HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS,
                                    10, 10, 260, 160, parent_, 0, 0, nullptr);
        std::vector<HTREEITEM> chain;
        for (int i = 0; i < kDepth; ++i)
            chain.push_back(Insert(tree, chain.empty() ? TVI_ROOT : chain.back(), ("Level " + std::to_string(i)).c_str()));
        for (auto item = chain.rbegin(); item != chain.rend(); ++item)
            SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)*item);
        EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), kDepth);
        SetFocus(tree);
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)chain.back());
        SendMessageA(tree, WM_HSCROLL, SB_BOTTOM, 0);
        Pump();
        RECT label, client;
        GetClientRect(tree, &client);
        ASSERT_TRUE(ItemRect(tree, chain.back(), &label));
        EXPECT_EQ(label.right, client.right) << "scrolled to the deepest label's end";
        EXPECT_EQ(label.bottom, client.bottom - client.bottom % (label.bottom - label.top)) << "the last row in view";
        EXPECT_GT(Count(tree, label, kLit), 20) << "the deepest label painted, lit";
        EXPECT_GT(Count(tree, RECT{0, label.top, label.left, label.bottom}, kShadow), 0) << "its line from its parent";
        EXPECT_EQ((HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)chain[kDepth - 2]), chain.back());
        if (deleteTop) {
            EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)chain.front()));
            EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
            EXPECT_FALSE(ItemRect(tree, chain.back(), &label));
        }
        EXPECT_TRUE(DestroyWindow(tree));
    }
}

} // namespace
