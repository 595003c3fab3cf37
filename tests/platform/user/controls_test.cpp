// The standard controls as a page uses them: their state, their notifications, and what
// the simulated user's mouse and keys do to them.
#include <gmock/gmock.h>

#include <cstring>

#include "plat/bitmap.h"
#include "user_fixture.h"

using ::testing::ElementsAre;

namespace {

class ControlsTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        parent_ = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
    }
    HWND Control(const char* cls, DWORD style, int x, int y, int w, int h, int id, const char* text = "") {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_, (HMENU)(UINT)id,
                                 instance_, nullptr);
        EXPECT_NE(0u, c);
        return c;
    }
    // Notification codes the parent got from control `id`.
    std::vector<UINT> Notes(int id) const {
        std::vector<UINT> out;
        for (auto& m : Logged(parent_, WM_COMMAND))
            if (LOWORD(m.wParam) == id) out.push_back(HIWORD(m.wParam));
        return out;
    }
    // A click at a point of a control's client area.
    void ClickAt(HWND c, int x, int y) {
        POINT p{x, y};
        ClientToScreen(c, &p);
        PlatAdvanceClock(1000); // never a double click
        PlatUserClick(p.x, p.y, PLAT_MOUSE_LEFT);
        Pump();
    }
    HWND parent_ = 0;
};

TEST_F(ControlsTest, EditKeepsItsLimitSelectionAndNotifies) {
    HWND e = Control("EDIT", WS_BORDER, 10, 10, 100, 20, 5, "ab");
    SetFocus(e);
    SendMessageA(e, EM_LIMITTEXT, 4, 0);
    EXPECT_EQ(4, SendMessageA(e, EM_GETLIMITTEXT, 0, 0));
    SendMessageA(e, EM_SETSEL, 2, 2);
    g_log.clear();
    PlatUserTypeText("xyz");
    Pump();
    EXPECT_EQ("abxy", Text(e));
    EXPECT_THAT(Notes(5), ElementsAre(EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT));
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(4u, a);
    EXPECT_EQ(4u, b);
    // Select "bx" and type over it; Backspace and Delete.
    SendMessageA(e, EM_SETSEL, 1, 3);
    PlatUserTypeText("Q");
    PlatUserPressKey(VK_HOME, 0);
    PlatUserPressKey(VK_DELETE, 0);
    PlatUserPressKey(VK_END, 0);
    PlatUserPressKey(VK_BACK, 0);
    Pump();
    EXPECT_EQ("Q", Text(e));
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    // WM_SETTEXT also announces the change, and resets the modified flag.
    g_log.clear();
    SetWindowTextA(e, "0123456789");
    EXPECT_EQ("0123456789", Text(e)); // the limit is for typing only
    EXPECT_THAT(Notes(5), ElementsAre(EN_UPDATE, EN_CHANGE));
    EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    SendMessageA(e, EM_SETSEL, 0, -1);
    SendMessageA(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(0u, a);
    EXPECT_EQ(10u, b);
    SendMessageA(e, EM_REPLACESEL, FALSE, (LPARAM)"Z");
    EXPECT_EQ("Z", Text(e));
}

TEST_F(ControlsTest, EditStylesRefuseWhatTheyDoNotTake) {
    struct Case {
        DWORD style;
        const char* typed;
        const char* result;
        bool beeps;
    };
    const Case cases[] = {
        {ES_NUMBER, "1a2", "12", true},
        {ES_READONLY, "abc", "", true},
        {ES_UPPERCASE, "aB", "AB", false},
        {ES_LOWERCASE, "aB", "ab", false},
    };
    for (const Case& c : cases) {
        HWND e = Control("EDIT", c.style, 10, 10, 100, 20, 6);
        SetFocus(e);
        UINT beeps = PlatUserBeepCount();
        PlatUserTypeText(c.typed);
        Pump();
        EXPECT_EQ(c.result, Text(e)) << std::hex << c.style;
        EXPECT_EQ(c.beeps, PlatUserBeepCount() > beeps) << std::hex << c.style;
        DestroyWindow(e);
    }
}

TEST_F(ControlsTest, SortedListBoxFindsAndSelects) {
    HWND lb = Control("LISTBOX", LBS_NOTIFY | LBS_SORT | WS_VSCROLL, 10, 10, 100, 65, 7);
    for (const char* s : {"Zoom", "color", "Apply", "monitor", "Colour"}) SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
    std::vector<std::string> items;
    char buf[32];
    for (int i = 0; i < SendMessageA(lb, LB_GETCOUNT, 0, 0); ++i) {
        EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, i, 0), SendMessageA(lb, LB_GETTEXT, i, (LPARAM)buf));
        items.push_back(buf);
    }
    EXPECT_THAT(items, ElementsAre("Apply", "color", "Colour", "monitor", "Zoom"));
    EXPECT_EQ(1, SendMessageA(lb, LB_FINDSTRING, -1, (LPARAM)"COL"));
    EXPECT_EQ(2, SendMessageA(lb, LB_FINDSTRING, 1, (LPARAM)"col"));
    EXPECT_EQ(2, SendMessageA(lb, LB_FINDSTRINGEXACT, -1, (LPARAM)"colour"));
    EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_FINDSTRINGEXACT, -1, (LPARAM)"colo"));
    EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(3, SendMessageA(lb, LB_SELECTSTRING, -1, (LPARAM)"mon"));
    EXPECT_EQ(3, SendMessageA(lb, LB_GETCURSEL, 0, 0));
    SendMessageA(lb, LB_SETITEMDATA, 3, 0x1234);
    EXPECT_EQ(0x1234, SendMessageA(lb, LB_GETITEMDATA, 3, 0));
    // Deleting an item in front of the selection moves it; deleting it clears it.
    EXPECT_EQ(4, SendMessageA(lb, LB_DELETESTRING, 0, 0));
    EXPECT_EQ(2, SendMessageA(lb, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(1, SendMessageA(lb, LB_INSERTSTRING, 1, (LPARAM)"unsorted"));
    EXPECT_EQ(3, SendMessageA(lb, LB_GETCURSEL, 0, 0));
    SendMessageA(lb, LB_DELETESTRING, 3, 0);
    EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_SETCURSEL, 9, 0));
    EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_GETTEXTLEN, 9, 0));
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(0, SendMessageA(lb, LB_GETCOUNT, 0, 0));
}

TEST_F(ControlsTest, TheUserSelectsInAListBoxWithMouseAndKeys) {
    HWND lb = Control("LISTBOX", LBS_NOTIFY, 10, 10, 100, 65, 7); // five 13-pixel rows
    for (const char* s : {"a", "b", "c", "d", "e", "f", "g"}) SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
    g_log.clear();
    ClickAt(lb, 5, 13 * 2 + 3);
    EXPECT_EQ(2, SendMessageA(lb, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(lb, GetFocus());
    ClickAt(lb, 5, 13 * 2 + 3); // the same item: no change
    PlatUserPressKey(VK_DOWN, 0);
    PlatUserPressKey(VK_END, 0);
    Pump();
    EXPECT_EQ(6, SendMessageA(lb, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(2, SendMessageA(lb, LB_GETTOPINDEX, 0, 0)); // scrolled to show it
    std::vector<UINT> sel;
    for (UINT n : Notes(7))
        if (n == LBN_SELCHANGE) sel.push_back(n);
    EXPECT_EQ(3u, sel.size());
}

// The parent of an owner-drawn list box: measures, compares by item data, draws, deletes.
struct OwnerDrawParent {
    std::vector<ULONG_PTR> deleted;
    std::vector<UINT> drawn;
    int compares = 0;
    UINT measuredFor = 0;
};

TEST_F(ControlsTest, SortedOwnerDrawnListBoxesAskTheParent) {
    OwnerDrawParent p;
    g_handler = [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT* r) {
        switch (msg) {
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            p.measuredFor = mis->CtlID;
            mis->itemHeight = 20;
            *r = TRUE;
            return true;
        }
        case WM_COMPAREITEM: {
            auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
            EXPECT_EQ((UINT)ODT_LISTBOX, cis->CtlType);
            ++p.compares;
            // Descending by data.
            *r = cis->itemData1 > cis->itemData2 ? -1 : cis->itemData1 < cis->itemData2 ? 1 : 0;
            return true;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            p.drawn.push_back((UINT)dis->itemData);
            EXPECT_EQ(dis->itemID * 20u, (UINT)dis->rcItem.top);
            EXPECT_NE(0u, dis->hDC);
            *r = TRUE;
            return true;
        }
        case WM_DELETEITEM:
            p.deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(l)->itemData);
            *r = TRUE;
            return true;
        }
        return false;
    };
    HWND lb = Control("LISTBOX", LBS_OWNERDRAWFIXED | LBS_SORT, 10, 10, 100, 50, 8);
    EXPECT_EQ(8u, p.measuredFor);
    EXPECT_EQ(20, SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0));
    for (ULONG_PTR d : {5, 9, 1, 7}) SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)d);
    EXPECT_GT(p.compares, 0);
    std::vector<LRESULT> order;
    for (int i = 0; i < 4; ++i) order.push_back(SendMessageA(lb, LB_GETITEMDATA, i, 0));
    EXPECT_THAT(order, ElementsAre(9, 7, 5, 1));
    ULONG_PTR text = 0;
    EXPECT_EQ((LRESULT)sizeof text, SendMessageA(lb, LB_GETTEXT, 1, (LPARAM)&text));
    EXPECT_EQ(7u, text);
    EXPECT_EQ(2, SendMessageA(lb, LB_FINDSTRING, -1, 5));
    // Painting draws the rows that show (50 pixels: three of them).
    UpdateWindow(lb);
    EXPECT_THAT(p.drawn, ElementsAre(9, 7, 5));
    SendMessageA(lb, LB_DELETESTRING, 0, 0);
    DestroyWindow(lb); // the rest go from the last one up
    EXPECT_THAT(p.deleted, ElementsAre(9, 1, 5, 7));
}

TEST_F(ControlsTest, OwnerDrawnListBoxesWithStringsSortByText) {
    int compares = 0;
    g_handler = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg == WM_COMPAREITEM) ++compares;
        return false;
    };
    HWND lb = Control("LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_SORT, 10, 10, 100, 50, 8);
    for (const char* s : {"b", "c", "a"}) SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
    char buf[8];
    SendMessageA(lb, LB_GETTEXT, 0, (LPARAM)buf);
    EXPECT_STREQ("a", buf);
    EXPECT_EQ(0, compares);
}

// A list box made with WS_VSCROLL takes its bar only while its items are taller than it
// (always with LBS_DISABLENOSCROLL); a combo box's scroll bar styles are its list's, and its
// own window takes no bar from its field.
TEST_F(ControlsTest, ScrollBarsTakeRoomOnlyWhereThereIsSomethingToScroll) {
    const auto clientWidth = [](HWND c) {
        RECT rc;
        GetClientRect(c, &rc);
        return rc.right;
    };
    HWND lb = Control("LISTBOX", WS_VSCROLL, 10, 10, 100, 13 * 4, 8);
    const struct {
        int items;
        LONG clientWidth;
    } steps[] = {{0, 100}, {4, 100}, {5, 84}, {2, 100}};
    for (const auto& s : steps) {
        while (SendMessageA(lb, LB_GETCOUNT, 0, 0) < s.items) SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)"item");
        while (SendMessageA(lb, LB_GETCOUNT, 0, 0) > s.items) SendMessageA(lb, LB_DELETESTRING, 0, 0);
        EXPECT_EQ(clientWidth(lb), s.clientWidth) << s.items << " items";
    }
    EXPECT_EQ(clientWidth(Control("LISTBOX", WS_VSCROLL | LBS_DISABLENOSCROLL, 10, 70, 100, 13 * 4, 10)), 84);
    EXPECT_EQ(clientWidth(Control("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 120, 10, 120, 21 + 13 * 4, 9)), 120);
}

TEST_F(ControlsTest, DropDownListComboBox) {
    HWND cb = Control("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT, 10, 10, 120, 21 + 13 * 4, 9);
    RECT rc;
    GetClientRect(cb, &rc);
    EXPECT_EQ(21, rc.bottom); // the field; the rest is the dropped list
    for (const char* s : {"800x600", "1024x768", "640x480"}) SendMessageA(cb, CB_ADDSTRING, 0, (LPARAM)s);
    EXPECT_EQ(3, SendMessageA(cb, CB_GETCOUNT, 0, 0));
    char buf[32];
    SendMessageA(cb, CB_GETLBTEXT, 0, (LPARAM)buf);
    EXPECT_STREQ("1024x768", buf);
    EXPECT_EQ(CB_ERR, SendMessageA(cb, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(2, SendMessageA(cb, CB_SELECTSTRING, -1, (LPARAM)"800"));
    EXPECT_EQ("800x600", Text(cb));
    EXPECT_EQ(1, SendMessageA(cb, CB_FINDSTRINGEXACT, -1, (LPARAM)"640X480"));
    SendMessageA(cb, CB_SETITEMDATA, 1, 640);
    EXPECT_EQ(640, SendMessageA(cb, CB_GETITEMDATA, 1, 0));
    // The user drops the list and picks the first row.
    g_log.clear();
    ClickAt(cb, 50, 10);
    EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    ClickAt(cb, 50, 21 + 3);
    EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(0, SendMessageA(cb, CB_GETCURSEL, 0, 0));
    EXPECT_THAT(Notes(9), ElementsAre(CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP));
    // A click outside the dropped list cancels.
    g_log.clear();
    ClickAt(cb, 50, 10);
    ClickAt(cb, 300, 200);
    EXPECT_THAT(Notes(9), ElementsAre(CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP));
    EXPECT_EQ(0, SendMessageA(cb, CB_GETCURSEL, 0, 0));
    // The arrow keys step through the items while it is closed.
    g_log.clear();
    PlatUserPressKey(VK_DOWN, 0);
    Pump();
    EXPECT_EQ(1, SendMessageA(cb, CB_GETCURSEL, 0, 0));
    EXPECT_THAT(Notes(9), ElementsAre(CBN_SELCHANGE));
    EXPECT_EQ(2, SendMessageA(cb, CB_DELETESTRING, 1, 0));
    EXPECT_EQ(CB_ERR, SendMessageA(cb, CB_GETCURSEL, 0, 0));
    SendMessageA(cb, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(0, SendMessageA(cb, CB_GETCOUNT, 0, 0));
}

TEST_F(ControlsTest, ScrollInfoIsKeptInsideRangeAndPage) {
    HWND sb = Control("SCROLLBAR", SBS_HORZ, 0, 0, 200, 16, 10);
    struct Case {
        UINT mask;
        int min, max;
        UINT page;
        int pos;
        int wantPos;
        UINT wantPage;
    };
    const Case cases[] = {
        {SIF_RANGE | SIF_POS, 0, 100, 0, 50, 50, 0},
        {SIF_POS, 0, 0, 0, 150, 100, 0},
        {SIF_PAGE, 0, 0, 10, 0, 91, 10}, // the last page starts at 91
        {SIF_POS, 0, 0, 0, -5, 0, 10},
        {SIF_RANGE, 20, 30, 0, 0, 20, 10},
        {SIF_PAGE, 0, 0, 50, 0, 20, 11}, // a page no bigger than the range
    };
    for (const Case& c : cases) {
        SCROLLINFO si{sizeof si, c.mask, c.min, c.max, c.page, c.pos, 0};
        EXPECT_EQ(c.wantPos, SetScrollInfo(sb, SB_CTL, &si, TRUE));
        SCROLLINFO got{sizeof got, SIF_ALL};
        ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &got));
        EXPECT_EQ(c.wantPos, got.nPos);
        EXPECT_EQ(c.wantPage, got.nPage);
    }
    SetScrollRange(sb, SB_CTL, 0, 10, TRUE);
    EXPECT_EQ(0, SetScrollPos(sb, SB_CTL, 4, TRUE)); // was clamped to 0 by the page of 11
    // A window's own bars.
    HWND w = Create(WS_POPUP | WS_VSCROLL, 0, 0, 100, 100);
    EXPECT_EQ(0, SetScrollPos(w, SB_VERT, 30, TRUE));
    EXPECT_EQ(30, GetScrollPos(w, SB_VERT));
    int lo, hi;
    EXPECT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
    EXPECT_EQ(100, hi);
    SCROLLINFO none{sizeof none, SIF_POS};
    EXPECT_FALSE(GetScrollInfo(w, SB_HORZ, &none));
}

TEST_F(ControlsTest, TheUserScrollsAScrollBar) {
    // 200 x 16: arrows of 16, a track of 168; range 0..100 with a page of 21 gives a thumb of
    // 168 * 21 / 101 = 34 pixels and positions 0..80.
    HWND sb = Control("SCROLLBAR", SBS_HORZ, 20, 20, 200, 16, 11);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 21, 0, 0};
    SetScrollInfo(sb, SB_CTL, &si, TRUE);
    auto scrolls = [&] {
        std::vector<std::pair<int, int>> v;
        for (auto& m : Logged(parent_, WM_HSCROLL)) {
            EXPECT_EQ((LPARAM)sb, m.lParam);
            v.emplace_back(LOWORD(m.wParam), (short)HIWORD(m.wParam));
        }
        return v;
    };
    struct Case {
        int x;
        int code;
    };
    const Case clicks[] = {{5, SB_LINELEFT}, {195, SB_LINERIGHT}, {120, SB_PAGERIGHT}};
    for (const Case& c : clicks) {
        g_log.clear();
        ClickAt(sb, c.x, 8);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{c.code, 0}, {SB_ENDSCROLL, 0}}), scrolls()) << c.x;
    }
    SetScrollPos(sb, SB_CTL, 40, TRUE); // thumb from 16 + 134 * 40 / 80 = 83 to 117
    g_log.clear();
    ClickAt(sb, 60, 8);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{SB_PAGELEFT, 0}, {SB_ENDSCROLL, 0}}), scrolls());
    // Drag the thumb 67 pixels right: half the track, so 40 further.
    g_log.clear();
    POINT p{90, 8};
    ClientToScreen(sb, &p);
    PlatUserMouseMove(p.x, p.y);
    PlatUserMouseButton(PLAT_MOUSE_LEFT, TRUE);
    Pump();
    PlatUserMouseMove(p.x + 67, p.y);
    Pump();
    PlatUserMouseMove(p.x + 500, p.y + 100); // the capture keeps it going past the end
    Pump();
    PlatUserMouseButton(PLAT_MOUSE_LEFT, FALSE);
    Pump();
    EXPECT_EQ((std::vector<std::pair<int, int>>{
                  {SB_THUMBTRACK, 80}, {SB_THUMBPOSITION, 80}, {SB_ENDSCROLL, 0}}),
              scrolls());
    EXPECT_EQ(40, GetScrollPos(sb, SB_CTL)); // the owner moves it, not the bar
}

TEST_F(ControlsTest, StaticsShowImagesAndPassClicksThroughUnlessTheyNotify) {
    HWND pic = Control("STATIC", SS_BITMAP, 10, 10, 100, 100, 12);
    HBITMAP bmp = LoadBitmapA(instance_, MAKEINTRESOURCEA(res::kBitmapSmall));
    ASSERT_NE(0u, bmp);
    EXPECT_EQ(0, SendMessageA(pic, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bmp));
    RECT r;
    GetWindowRect(pic, &r);
    EXPECT_EQ(4, r.right - r.left);
    EXPECT_EQ(3, r.bottom - r.top);
    EXPECT_EQ((LRESULT)bmp, SendMessageA(pic, STM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ(0, SendMessageA(pic, STM_GETIMAGE, IMAGE_ICON, 0));

    HWND label = Control("STATIC", SS_LEFT, 10, 150, 100, 20, 13, "Label");
    HWND link = Control("STATIC", SS_NOTIFY, 10, 200, 100, 20, 14, "Link");
    g_log.clear();
    ClickAt(label, 5, 5);
    ClickAt(link, 5, 5);
    EXPECT_EQ(1u, Logged(parent_, WM_LBUTTONDOWN).size()); // the plain label let it through
    EXPECT_TRUE(Logged(label, WM_LBUTTONDOWN).empty());
    EXPECT_THAT(Notes(14), ElementsAre(STN_CLICKED));
}

TEST_F(ControlsTest, OwnerDrawnButtonsAskTheParentToDraw) {
    std::vector<UINT> states;
    g_handler = [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT* r) {
        if (msg != WM_DRAWITEM) return false;
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        EXPECT_EQ((UINT)ODT_BUTTON, dis->CtlType);
        states.push_back(dis->itemState);
        *r = TRUE;
        return true;
    };
    HWND b = Control("BUTTON", BS_OWNERDRAW, 10, 10, 50, 20, 15, "Draw");
    UpdateWindow(b);
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    UpdateWindow(b);
    ASSERT_EQ(2u, states.size());
    EXPECT_EQ(0u, states[0] & ODS_SELECTED);
    EXPECT_NE(0u, states[1] & ODS_SELECTED);
}

} // namespace
