// COMCTL32's property sheets driven from inside their modal loop, SHELL32's notification
// area icons, and OLE32's class-id text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "machine/machine.h"
#include "machine_root.h"
#include "plat/comctl.h"
#include "plat/handles.h"
#include "plat/machine.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "screen_machine.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/shell.h"

namespace {

// What the pages saw, as "<page> <event>".
std::vector<std::string> g_seen;
// Steps run one by one from inside the sheet's loop, each in a message of its own.
std::vector<std::function<void(HWND sheet)>> g_steps;
// A page's answers to notifications, by page and code.
std::function<LRESULT(int page, UINT code)> g_answer;

constexpr UINT kNextStep = WM_APP + 1;

UINT CALLBACK RefusePage(HWND, UINT message, PROPSHEETPAGEA*) { return message != PSPCB_CREATE; }
constexpr int kCheckBox = 100;

std::string CodeName(UINT code) {
    switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_HELP: return "help";
    case PSN_QUERYCANCEL: return "querycancel";
    }
    return "?";
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        uint32_t first;
        memcpy(&first, record, sizeof first);
        SetWindowLongA(page, DWL_USER, record->lParam);
        g_seen.push_back(std::to_string(record->lParam) + " init " + std::to_string(first) +
                         ((GetWindowLongA(page, GWL_STYLE) & WS_CHILD) ? " child" : " top-level"));
        if (record->lParam == 0) PostMessageA(page, kNextStep, 0, 0);
        return TRUE;
    }
    case kNextStep:
        if (!g_steps.empty()) {
            auto step = g_steps.front();
            g_steps.erase(g_steps.begin());
            step(GetParent(page));
            PostMessageA(page, kNextStep, 0, 0);
        }
        return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lParam);
        int index = (int)GetWindowLongA(page, DWL_USER);
        g_seen.push_back(std::to_string(index) + " " + CodeName(n->code));
        SetWindowLongA(page, DWL_MSGRESULT, g_answer ? g_answer(index, n->code) : 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kCheckBox) SendMessageA(GetParent(page), PSM_CHANGED, page, 0);
        return TRUE;
    }
    return FALSE;
}

// A 100 x 80 page with one check box, in memory.
std::vector<WORD> PageTemplate() {
    std::vector<WORD> t = {LOWORD(DS_CONTROL | WS_CHILD), HIWORD(DS_CONTROL | WS_CHILD), 0, 0, 1, 0, 0, 100, 80,
                           0, 0, 0};
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
    t.insert(t.end(), {LOWORD(style), HIWORD(style), 0, 0, 4, 4, 60, 10, kCheckBox, 0xFFFF, 0x0080, 'X', 0, 0});
    return t;
}

class PropertySheet : public ::testing::Test {
protected:
    void SetUp() override {
        PlatSetMachineRoot(root_.path().c_str());
        PlatUserReset();
        // The sheet's tab strip is a class of COMCTL32's, which a program's start registers
        // as it attaches the library; a test program attaches none, so the sheet would
        // otherwise find its class only after another test had registered it.
        InitCommonControls();
        g_seen.clear();
        g_steps.clear();
        g_answer = nullptr;
        tmpl_ = PageTemplate();
    }
    void TearDown() override {
        PlatUserReset();
        PlatSetMachineRoot(nullptr);
    }
    PROPSHEETPAGEA Record(int index, DWORD flags = PSP_DLGINDIRECT | PSP_USETITLE) {
        PROPSHEETPAGEA p{};
        p.dwSize = sizeof p;
        p.dwFlags = flags | PSP_USEREFPARENT;
        p.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(tmpl_.data());
        p.pszTitle = index == 0 ? "First" : "Second";
        p.pfnDlgProc = PageProc;
        p.lParam = index;
        p.pcRefParent = &refs_;
        return p;
    }
    INT_PTR Run(std::vector<HPROPSHEETPAGE> pages, const char* caption = "Sheet") {
        PROPSHEETHEADERA h{};
        h.dwSize = sizeof h;
        h.pszCaption = caption;
        h.nPages = (UINT)pages.size();
        h.phpage = pages.data();
        return PropertySheetA(&h);
    }
    static void Press(HWND sheet, WPARAM button) { SendMessageA(sheet, PSM_PRESSBUTTON, button, 0); }
    static bool Enabled(HWND sheet, int id) { return IsWindowEnabled(GetDlgItem(sheet, id)) != 0; }
    static void Click(HWND sheet) {
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(kCheckBox, BN_CLICKED), 0);
    }

    TempMachineRoot root_;
    std::vector<WORD> tmpl_;
    UINT refs_ = 0;
};

TEST_F(PropertySheet, PageRecordsCountTheirLivePagesInTheirParent) {
    PROPSHEETPAGEA p = Record(0);
    PROPSHEETPAGEA small = p;
    small.dwSize = sizeof p - 1;
    EXPECT_EQ(CreatePropertySheetPageA(&small), 0u);
    EXPECT_EQ(refs_, 0u);
    HPROPSHEETPAGE a = CreatePropertySheetPageA(&p), b = CreatePropertySheetPageA(&p);
    EXPECT_TRUE(plat::IsHandleOf(a, plat::HandleKind::PropertySheetPage));
    EXPECT_EQ(refs_, 2u);
    EXPECT_TRUE(DestroyPropertySheetPage(a));
    EXPECT_FALSE(DestroyPropertySheetPage(a));
    EXPECT_EQ(refs_, 1u);
    // A callback that refuses the page leaves nothing counted.
    p.dwFlags |= PSP_USECALLBACK;
    p.pfnCallback = RefusePage;
    EXPECT_EQ(CreatePropertySheetPageA(&p), 0u);
    EXPECT_EQ(refs_, 1u);
    EXPECT_TRUE(DestroyPropertySheetPage(b));
    EXPECT_EQ(refs_, 0u);
}

TEST_F(PropertySheet, PagesAreMadeWhenShownAndApplyReachesEveryPageMade) {
    HWND found = 0;
    bool applyAfterChange = false, applyAfterApply = true;
    g_steps = {
        [&](HWND sheet) {
            found = FindWindowA(nullptr, "Lumetra IV");
            EXPECT_TRUE(PlatIsPropertySheet(sheet));
            char title[16];
            EXPECT_TRUE(PlatPropertySheetPageTitle(sheet, 1, title, sizeof title));
            EXPECT_STREQ(title, "Second");
            EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSEL, 1, 0));
        },
        [&](HWND sheet) {
            Click(sheet);
            applyAfterChange = Enabled(sheet, ID_APPLY_NOW);
        },
        [&](HWND sheet) { Press(sheet, PSBTN_APPLYNOW); },
        [&](HWND sheet) {
            applyAfterApply = Enabled(sheet, ID_APPLY_NOW);
            Press(sheet, PSBTN_OK);
        },
    };
    PROPSHEETPAGEA first = Record(0), second = Record(1);
    INT_PTR result = Run({CreatePropertySheetPageA(&first), CreatePropertySheetPageA(&second)}, "Lumetra IV");
    EXPECT_EQ(result, 1);
    EXPECT_NE(found, 0u);
    EXPECT_TRUE(applyAfterChange);
    EXPECT_FALSE(applyAfterApply);
    const std::string size = std::to_string(sizeof(PROPSHEETPAGEA));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"0 init " + size + " child", "0 setactive", "0 killactive",
                                                "1 init " + size + " child", "1 setactive", "1 killactive", "0 apply",
                                                "1 apply", "1 killactive", "0 apply", "1 apply"}));
    EXPECT_EQ(refs_, 0u); // the sheet destroyed its pages
    EXPECT_EQ(FindWindowA(nullptr, "Lumetra IV"), 0u);
}

// Whether the screen shows `title` on the face of the (not raised) tab at `tab`, as GDI draws
// it there in the sheet's font: drawn again on a free part of the screen, every pixel inside
// the tab's edges (and clear of a raised neighbour's) is the same.
bool TitleShown(sim::Board& board, HWND sheet, const RECT& tab, const char* title) {
    const int w = tab.right - tab.left, h = tab.bottom - tab.top;
    RECT copy{0, 440, w, 440 + h};
    HDC dc = GetDC(0);
    HGDIOBJ font = SelectObject(dc, (HGDIOBJ)SendMessageA(sheet, WM_GETFONT, 0, 0));
    FillRect(dc, &copy, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, title, -1, &copy, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, font);
    ReleaseDC(0, dc);
    int ink = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 3; x < w - 3; ++x) {
            const uint32_t want = board.ScreenPixel(x, 440 + y);
            if (board.ScreenPixel(tab.left + x, tab.top + y) != want) return false;
            ink += want == 0;
        }
    return ink > 0;
}

// A click of the simulated user, with what it posts handled before the step goes on.
void ClickAndSettle(const RECT& r) {
    PlatUserClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, PLAT_MOUSE_LEFT);
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// On the machine's screen the tab row shows the pages' titles with the current tab raised
// (its top edge above the others'), and a click on a tab shows its page.
TEST_F(PropertySheet, TheTabRowShowsTheTitlesAndAClickShowsItsPage) {
    const auto machine = ScreenMachine(root_.path());
    bool secondShown = false, firstShown = false;
    RECT before[2]{}, after[2]{};
    HWND page = 0;
    uint32_t raisedEdge = 0;
    g_steps = {
        [&](HWND sheet) {
            UpdateWindow(sheet);
            for (UINT i = 0; i < 2; ++i) ASSERT_TRUE(PlatPropertySheetTabRect(sheet, i, &before[i]));
            secondShown = TitleShown(machine->board(), sheet, before[1], "Second");
            ClickAndSettle(before[1]);
            page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        },
        [&](HWND sheet) {
            UpdateWindow(sheet);
            for (UINT i = 0; i < 2; ++i) ASSERT_TRUE(PlatPropertySheetTabRect(sheet, i, &after[i]));
            firstShown = TitleShown(machine->board(), sheet, after[0], "First");
            raisedEdge = machine->board().ScreenPixel(after[1].left + 4, after[1].top);
            Press(sheet, PSBTN_CANCEL);
        },
    };
    PROPSHEETPAGEA first = Record(0), second = Record(1);
    Run({CreatePropertySheetPageA(&first), CreatePropertySheetPageA(&second)});
    EXPECT_TRUE(secondShown);
    EXPECT_TRUE(firstShown);
    EXPECT_LT(before[0].top, before[1].top);
    EXPECT_GT(after[0].top, after[1].top);
    EXPECT_EQ(raisedEdge, 0xFFFFFFu) << "the raised tab's light edge";
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), "1 setactive"), g_seen.end());
    EXPECT_NE(page, 0u);
}

// The page a sheet shows, by its place among the sheet's pages.
int CurrentIndex(HWND sheet) {
    return (int)GetWindowLongA((HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), DWL_USER);
}

// A key of the simulated user, through the sheet's dialog manager as its loop takes it.
void KeyAndSettle(HWND sheet, UINT vk) {
    PlatUserPressKey(vk, 0);
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(sheet, &m)) DispatchMessageA(&m);
}

// Pixels of the face that a focus rectangle's dots turned over within a rectangle.
int FocusDots(sim::Board& board, const RECT& r) {
    int dots = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) dots += board.ScreenPixel(x, y) == (0xC0C0C0u ^ 0xFFFFFFu);
    return dots;
}

// The pane under the tabs has a raised edge, two pixels each side (white then light grey on
// the top and left, black then dark grey on the bottom and right), and the page lies inside
// it. A click on a tab leaves the focus on the tabs, with the focus rectangle on the current
// tab, and the arrow keys go from tab to tab.
TEST_F(PropertySheet, ThePaneIsRaisedAndAClickedTabKeepsTheFocus) {
    const auto machine = ScreenMachine(root_.path());
    sim::Board& board = machine->board();
    std::vector<uint32_t> edges;
    HWND clickedFocus = 0, tabsWindow = 0;
    int dotsOnClicked = 0, dotsOnOther = 0;
    std::vector<int> shown;
    bool focusKept = false;
    g_steps = {
        [&](HWND sheet) {
            UpdateWindow(sheet);
            RECT page, tab;
            GetWindowRect((HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), &page);
            ASSERT_TRUE(PlatPropertySheetTabRect(sheet, 1, &tab));
            const int midX = (page.left + page.right) / 2, midY = (page.top + page.bottom) / 2, underTab = (tab.left + tab.right) / 2;
            edges = {board.ScreenPixel(page.left - 2, midY),  board.ScreenPixel(page.left - 1, midY),
                     board.ScreenPixel(underTab, page.top - 2), board.ScreenPixel(underTab, page.top - 1),
                     board.ScreenPixel(page.right + 1, midY), board.ScreenPixel(page.right, midY),
                     board.ScreenPixel(midX, page.bottom + 1),  board.ScreenPixel(midX, page.bottom)};
            ClickAndSettle(tab);
        },
        [&](HWND sheet) {
            UpdateWindow(sheet);
            RECT tab0, tab1;
            PlatPropertySheetTabRect(sheet, 0, &tab0);
            PlatPropertySheetTabRect(sheet, 1, &tab1);
            clickedFocus = GetFocus();
            tabsWindow = WindowFromPoint(POINT{(tab1.left + tab1.right) / 2, (tab1.top + tab1.bottom) / 2});
            dotsOnClicked = FocusDots(board, tab1);
            dotsOnOther = FocusDots(board, tab0);
            shown.push_back(CurrentIndex(sheet));
            KeyAndSettle(sheet, VK_LEFT);
            shown.push_back(CurrentIndex(sheet));
            KeyAndSettle(sheet, VK_LEFT); // no tab before the first
            shown.push_back(CurrentIndex(sheet));
            KeyAndSettle(sheet, VK_RIGHT);
            shown.push_back(CurrentIndex(sheet));
            focusKept = GetFocus() == clickedFocus;
            Press(sheet, PSBTN_CANCEL);
        },
    };
    PROPSHEETPAGEA first = Record(0), second = Record(1);
    Run({CreatePropertySheetPageA(&first), CreatePropertySheetPageA(&second)});
    EXPECT_EQ(edges, (std::vector<uint32_t>{0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0x000000, 0x808080, 0x000000,
                                            0x808080}))
        << "left, top, right and bottom: outer then inner";
    EXPECT_NE(clickedFocus, 0u);
    EXPECT_EQ(clickedFocus, tabsWindow) << "the focus is on the tabs";
    EXPECT_GT(dotsOnClicked, 20) << "the focus rectangle on the clicked tab";
    EXPECT_EQ(dotsOnOther, 0);
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_TRUE(focusKept);
}

// A sheet's tabs as the screen shows them: each tab's row counted up from the page (0: next
// to it), found from the tabs' middles, where the current page and the sheet's client area
// lie, and the screen along the pane's outer top edge under each tab.
struct TabRows {
    std::vector<RECT> tabs;
    std::vector<int> fromPage;
    std::vector<uint32_t> edgeUnder;
    int rows = 0;
    RECT page{}, client{};
};

TabRows ReadTabRows(sim::Board& board, HWND sheet) {
    TabRows t;
    GetWindowRect((HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), &t.page);
    GetClientRect(sheet, &t.client);
    MapWindowPoints(sheet, 0, reinterpret_cast<POINT*>(&t.client), 2);
    std::vector<int> middles;
    for (UINT i = 0; i < PlatPropertySheetPageCount(sheet); ++i) {
        RECT r{};
        EXPECT_TRUE(PlatPropertySheetTabRect(sheet, i, &r));
        t.tabs.push_back(r);
        t.edgeUnder.push_back(board.ScreenPixel((r.left + r.right) / 2, t.page.top - 2));
        const int middle = (r.top + r.bottom) / 2;
        if (std::none_of(middles.begin(), middles.end(), [&](int m) { return std::abs(m - middle) <= 4; }))
            middles.push_back(middle);
    }
    t.rows = (int)middles.size();
    for (const RECT& r : t.tabs)
        t.fromPage.push_back((int)std::count_if(middles.begin(), middles.end(),
                                                [&](int m) { return m > (r.top + r.bottom) / 2 + 4; }));
    return t;
}

// The current tab's row lies next to the page, the current tab breaks the page frame's top
// edge (which shows under the tabs beside it), and every row reaches across the sheet from
// one margin to the same margin at the right.
void ExpectCurrentRowAtThePage(const TabRows& t, int current) {
    SCOPED_TRACE(current);
    ASSERT_EQ(t.rows, 3);
    EXPECT_EQ(t.fromPage[current], 0);
    EXPECT_EQ(t.edgeUnder[current], 0xC0C0C0u) << "the raised tab's face";
    for (int row = 0; row < 3; ++row) {
        LONG left = 1 << 20, right = 0;
        for (size_t i = 0; i < t.tabs.size(); ++i) {
            if (t.fromPage[i] != row) continue;
            left = std::min(left, t.tabs[i].left);
            right = std::max(right, t.tabs[i].right);
            if (row == 0 && (int)i != current) {
                EXPECT_EQ(t.edgeUnder[i], 0xFFFFFFu) << i << ": the page frame's edge";
            }
        }
        EXPECT_LE(std::abs((left - t.client.left) - (t.client.right - right)), 4) << row;
    }
}

// Nine tabs in three rows: the row of the current tab moves next to the page, the rows after it
// going up from there, and each row is stretched to the full width.
TEST_F(PropertySheet, TheCurrentTabsRowLiesNextToThePage) {
    const auto machine = ScreenMachine(root_.path());
    TabRows first, second;
    g_steps = {
        [&](HWND sheet) {
            UpdateWindow(sheet);
            first = ReadTabRows(machine->board(), sheet);
            ClickAndSettle(first.tabs[7]);
        },
        [&](HWND sheet) {
            UpdateWindow(sheet);
            second = ReadTabRows(machine->board(), sheet);
            Press(sheet, PSBTN_CANCEL);
        },
    };
    // Titles of different lengths, so that rows left as laid out would end apart.
    std::vector<std::string> titles;
    for (int i = 0; i < 9; ++i) titles.push_back("Settings." + std::string((size_t)(i % 4), '+') + std::to_string(i));
    std::vector<HPROPSHEETPAGE> pages;
    for (int i = 0; i < 9; ++i) {
        PROPSHEETPAGEA r = Record(i);
        r.pszTitle = titles[i].c_str();
        pages.push_back(CreatePropertySheetPageA(&r));
    }
    Run(pages);
    ExpectCurrentRowAtThePage(first, 0);
    ExpectCurrentRowAtThePage(second, 7);
    ASSERT_EQ(second.fromPage.size(), 9u);
    EXPECT_EQ(first.fromPage[7], 2) << "the third row lay farthest from the page";
    EXPECT_EQ(second.fromPage[0], 1) << "the first row now lies above the third";
    EXPECT_EQ(second.fromPage[4], 2);
}

TEST_F(PropertySheet, CancelAsksTheCurrentPageThenResetsThePagesMade) {
    bool stillUp = false;
    g_answer = [](int, UINT code) -> LRESULT { return code == PSN_QUERYCANCEL && g_seen.size() < 4; };
    g_steps = {
        [](HWND sheet) { Press(sheet, PSBTN_CANCEL); }, // refused the first time
        [&](HWND sheet) {
            stillUp = IsWindow(sheet);
            Press(sheet, PSBTN_CANCEL);
        },
    };
    PROPSHEETPAGEA first = Record(0), second = Record(1);
    EXPECT_EQ(Run({CreatePropertySheetPageA(&first), CreatePropertySheetPageA(&second)}), 0);
    EXPECT_TRUE(stillUp);
    // The second page was never shown: never made, never told.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"0 init " + std::to_string(sizeof(PROPSHEETPAGEA)) + " child",
                                                "0 setactive", "0 querycancel", "0 querycancel", "0 reset"}));
}

TEST_F(PropertySheet, PagesCanHoldTheSheetOnInvalidValuesAndRefuseToBeLeft) {
    bool stayed = false;
    HWND firstPage = 0;
    g_answer = [](int page, UINT code) -> LRESULT {
        if (code == PSN_KILLACTIVE) return page == 0 && g_seen.size() < 4; // the first leaving is refused
        if (code == PSN_APPLY && page == 0)
            return g_seen.back() == "0 apply" && g_seen.size() < 12 ? PSNRET_INVALID : 0;
        return 0;
    };
    g_steps = {
        [&](HWND sheet) {
            firstPage = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            EXPECT_FALSE(SendMessageA(sheet, PSM_SETCURSEL, 1, 0)); // refused
        },
        [](HWND sheet) { EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSEL, 1, 0)); },
        [](HWND sheet) { Press(sheet, PSBTN_OK); }, // page 0 is invalid: the sheet shows it
        [&](HWND sheet) {
            stayed = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) == firstPage;
            Press(sheet, PSBTN_OK);
        },
    };
    PROPSHEETPAGEA first = Record(0), second = Record(1);
    EXPECT_EQ(Run({CreatePropertySheetPageA(&first), CreatePropertySheetPageA(&second)}), 1);
    EXPECT_TRUE(stayed);
}

TEST_F(PropertySheet, HelpIsOfferedByPagesThatHaveIt) {
    std::vector<bool> enabled;
    g_steps = {
        [&](HWND sheet) {
            enabled.push_back(Enabled(sheet, IDHELP));
            Press(sheet, PSBTN_HELP);
            SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
        },
        [&](HWND sheet) {
            enabled.push_back(Enabled(sheet, IDHELP));
            Press(sheet, PSBTN_HELP);
        },
        [](HWND sheet) { Press(sheet, PSBTN_CANCEL); },
    };
    PROPSHEETPAGEA first = Record(0), second = Record(1, PSP_DLGINDIRECT | PSP_HASHELP);
    Run({CreatePropertySheetPageA(&first), CreatePropertySheetPageA(&second)});
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), "1 help"), 1);
    EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), "0 help"), 0);
}

TEST_F(PropertySheet, ASheetWithoutPagesFails) {
    EXPECT_EQ(Run({}), -1);
    EXPECT_EQ(Run({(HPROPSHEETPAGE)0x51000001u}), -1);
}

// ---- the notification area ----------------------------------------------------------------------

TEST_F(PropertySheet, TrayIconsAreTheMachinesAndClicksReachTheirWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TrayOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "TrayOwner", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    NOTIFYICONDATAA data{sizeof data, owner, 7, NIF_MESSAGE | NIF_TIP, 1995, 0, "Tip"};
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    strcpy(data.szTip, "Other tip");
    data.uFlags = NIF_TIP;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    ASSERT_EQ(PlatTrayIconCount(), 1u);
    PlatTrayIcon icon;
    ASSERT_TRUE(PlatGetTrayIcon(0, &icon));
    EXPECT_STREQ(icon.tip, "Other tip");
    EXPECT_EQ(icon.callbackMessage, 1995u);

    ASSERT_TRUE(PlatClickTrayIcon(0, PLAT_MOUSE_LEFT, TRUE));
    ASSERT_TRUE(PlatClickTrayIcon(0, PLAT_MOUSE_RIGHT, FALSE));
    std::vector<LPARAM> got;
    MSG m;
    while (PeekMessageA(&m, owner, 1995, 1995, PM_REMOVE)) {
        EXPECT_EQ(m.wParam, 7u);
        got.push_back(m.lParam);
    }
    EXPECT_EQ(got, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                        WM_RBUTTONUP}));
    // Another process sees the icon; the icons of a process that ended are gone.
    EXPECT_EQ(InChild([] {
                  PlatTrayIcon seen;
                  NOTIFYICONDATAA own{sizeof own, 0, 1, NIF_TIP, 0, 0, "Child"};
                  WNDCLASSA c{};
                  c.lpfnWndProc = DefWindowProcA;
                  c.lpszClassName = "ChildTray";
                  RegisterClassA(&c);
                  own.hWnd = CreateWindowExA(0, "ChildTray", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
                  if (!Shell_NotifyIconA(NIM_ADD, &own)) return 2;
                  const bool both = PlatTrayIconCount() == 2 && PlatGetTrayIcon(0, &seen);
                  return both && strcmp(seen.tip, "Other tip") == 0 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(PlatTrayIconCount(), 1u);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_EQ(PlatTrayIconCount(), 0u);
    DestroyWindow(owner);
}

TEST(ClassIdText, IsTheRegistryFormInTheTaskAllocator) {
    const CLSID id = {0x12A4B6C8, 0x0D0E, 0xF001, {0x80, 0x9A, 0xAB, 0x01, 0x23, 0x45, 0x67, 0x89}};
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(id, &text), S_OK);
    char narrow[64];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr), 39);
    EXPECT_STREQ(narrow, "{12A4B6C8-0D0E-F001-809A-AB0123456789}");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, 10, nullptr, nullptr), 0); // does not fit
    CoTaskMemFree(text);
    EXPECT_EQ(StringFromCLSID(id, nullptr), E_INVALIDARG);
}

} // namespace
