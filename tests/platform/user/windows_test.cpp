// Windows: creation and destruction order, window words, subclassing, geometry, z-order,
// relations, stale handles.
#include <gmock/gmock.h>

#include "user_fixture.h"

using ::testing::ElementsAre;

namespace {

// WindowsTest adds nothing to UserTest, so every test below runs with that fixture's setup and its
// logging window class.
class WindowsTest : public UserTest {};

// The handler returns false for every message, so each one still gets its normal handling; it only
// copies lpCreateParams out of the CREATESTRUCTA that arrives with WM_CREATE.
TEST_F(WindowsTest, CreationSendsTheCreateSequenceWithTheCreateStruct) {
    int cookie = 7;
    void* seen = nullptr;
    g_handler = [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
        if (msg == WM_CREATE) seen = reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams;
        return false;
    };
    HWND w = CreateWindowExA(0, kLogClass, "Title", WS_OVERLAPPED | WS_CAPTION, 10, 20, 200, 100, 0, 0, instance_,
                             &cookie);
    ASSERT_NE(0u, w);
    // The full sequence for one creation: min/max info comes before the nonclient create, and
    // WM_SIZE is sent before WM_MOVE.
    EXPECT_THAT(MessagesOf(w), ElementsAre(WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE));
    EXPECT_EQ(&cookie, seen);
    EXPECT_EQ("Title", Text(w));
    auto size = Logged(w, WM_SIZE);
    ASSERT_EQ(1u, size.size());
    // Worked numbers: the width is 200 less 3 of frame on each side, giving 194; the height is 100
    // less 6 of frame and 18 of caption, giving 76.
    EXPECT_EQ(MAKELPARAM(200 - 6, 100 - 6 - 18), size[0].lParam); // dialog frame 3, caption 18
}

// A window procedure can stop creation from either create message. Refusing WM_CREATE with -1
// still leads to WM_DESTROY and then WM_NCDESTROY. Refusing WM_NCCREATE with FALSE leads to
// WM_NCDESTROY alone.
TEST_F(WindowsTest, CreationFailsWhenCreateOrNcCreateRefuses) {
    struct Case {
        UINT refusing;
        LRESULT answer;
        std::vector<UINT> after; // what the window still sees after refusing
    };
    const Case cases[] = {
        {WM_CREATE, -1, {WM_DESTROY, WM_NCDESTROY}},
        {WM_NCCREATE, FALSE, {WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        // The log is cleared for each case, so MessagesOf(made) sees only this case's window.
        g_log.clear();
        HWND made = 0;
        // The handler runs for every message, so made holds the window's handle even though
        // CreateWindowExA returns 0 and the handle is stale afterwards.
        g_handler = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
            made = h;
            if (msg != c.refusing) return false;
            *r = c.answer;
            return true;
        };
        HWND w = CreateWindowExA(0, kLogClass, "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance_, nullptr);
        EXPECT_EQ(0u, w) << c.refusing;
        ASSERT_NE(0u, made);
        EXPECT_FALSE(IsWindow(made));
        // tail collects only the messages after the refusing one: past is set after the check, so
        // the refusing message itself never enters tail.
        std::vector<UINT> tail;
        bool past = false;
        for (UINT m : MessagesOf(made)) {
            if (past) tail.push_back(m);
            if (m == c.refusing) past = true;
        }
        EXPECT_EQ(c.after, tail) << c.refusing;
    }
}

// The tree is parent with children a and b, and a has a grandchild. WM_DESTROY goes top-down,
// depth first, in creation order (parent, a, grandchild, b). WM_NCDESTROY goes bottom-up, so each
// child gets it before its parent.
TEST_F(WindowsTest, DestroyWindowSendsDestroyTopDownAndNcDestroyBottomUp) {
    HWND parent = Create(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HWND a = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 0, 1);
    HWND b = Create(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, parent, 0, 2);
    HWND grandchild = Create(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, a, 0, 3);
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& m : g_log)
        if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY) order.emplace_back(m.hwnd, m.msg);
    std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY},   {a, WM_DESTROY},   {grandchild, WM_DESTROY}, {b, WM_DESTROY},
        {grandchild, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY},    {parent, WM_NCDESTROY}};
    EXPECT_EQ(expected, order);
    // Once the parent is destroyed, every handle in its tree is stale.
    for (HWND h : {parent, a, b, grandchild}) EXPECT_FALSE(IsWindow(h));
}

// A popup created with an owner is destroyed with that owner, and it gets WM_DESTROY before the
// owner does.
TEST_F(WindowsTest, DestroyingAnOwnerDestroysWhatItOwnsFirst) {
    HWND owner = Create(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HWND owned = Create(WS_POPUP, 10, 10, 50, 50, owner);
    EXPECT_EQ(owner, GetWindow(owned, GW_OWNER));
    EXPECT_EQ(owner, GetParent(owned)); // a popup's parent is its owner
    g_log.clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
    std::vector<HWND> destroyed;
    for (auto& m : g_log)
        if (m.msg == WM_DESTROY) destroyed.push_back(m.hwnd);
    EXPECT_THAT(destroyed, ElementsAre(owned, owner));
}

// Three bad handles are tried: a destroyed window, a menu handle cast to HWND, and a value never
// handed out. Each call must fail and return its zero or FALSE.
TEST_F(WindowsTest, StaleAndForeignHandlesFailCleanly) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    DestroyWindow(w);
    HMENU menu = CreatePopupMenu();
    for (HWND bad : {w, (HWND)menu, (HWND)0x12345}) {
        // The last error is reset, so the ERROR_INVALID_WINDOW_HANDLE checked below can only come
        // from GetWindowLongA.
        SetLastError(0);
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_EQ(0, GetWindowLongA(bad, GWL_STYLE));
        EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
        EXPECT_FALSE(SetWindowTextA(bad, "x"));
        EXPECT_FALSE(PostMessageA(bad, WM_USER, 0, 0));
        EXPECT_EQ(0, SendMessageA(bad, WM_USER, 0, 0));
        RECT r;
        EXPECT_FALSE(GetWindowRect(bad, &r));
        EXPECT_FALSE(DestroyWindow(bad));
    }
}

// The OpenGL server's way: subclass with GWL_WNDPROC, pass everything on with
// CallWindowProcA, and see WM_DESTROY before the window goes.
WNDPROC g_oldProc;
// Records every message that reaches SubclassProc, in order, so the test can look for WM_DESTROY
// after the window is gone.
std::vector<UINT> g_subclassSaw;
// Answers WM_USER + 1 itself with 99 and passes everything else to g_oldProc. On WM_DESTROY it
// passes the message on first and then puts g_oldProc back, so WM_NCDESTROY goes straight to the
// original procedure.
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_subclassSaw.push_back(msg);
    if (msg == WM_DESTROY) {
        // WM_DESTROY is passed on before the procedure is restored, so the original procedure sees
        // it exactly once, through the subclass.
        LRESULT r = CallWindowProcA(g_oldProc, hwnd, msg, wParam, lParam);
        SetWindowLongA(hwnd, GWL_WNDPROC, (LONG_PTR)g_oldProc);
        return r;
    }
    if (msg == WM_USER + 1) return 99;
    return CallWindowProcA(g_oldProc, hwnd, msg, wParam, lParam);
}

TEST_F(WindowsTest, SubclassingSeesMessagesFirstAndWmDestroy) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    g_subclassSaw.clear();
    g_oldProc = (WNDPROC)SetWindowLongA(w, GWL_WNDPROC, (LONG_PTR)SubclassProc);
    // SetWindowLongA with GWL_WNDPROC answers the procedure it replaced, which here is the logging
    // class's procedure.
    EXPECT_EQ((WNDPROC)LoggingProc, g_oldProc);
    EXPECT_EQ((LONG_PTR)SubclassProc, GetWindowLongA(w, GWL_WNDPROC));
    EXPECT_EQ(99, SendMessageA(w, WM_USER + 1, 0, 0));
    // The log is cleared so that only the message passed through the subclass is counted below.
    g_log.clear();
    SendMessageA(w, WM_USER + 2, 0, 0);
    EXPECT_THAT(MessagesOf(w), ElementsAre(WM_USER + 2)); // passed on
    DestroyWindow(w);
    EXPECT_NE(std::find(g_subclassSaw.begin(), g_subclassSaw.end(), (UINT)WM_DESTROY), g_subclassSaw.end());
    EXPECT_EQ(1u, Logged(w, WM_DESTROY).size()); // the original procedure got it through the subclass
    EXPECT_EQ(1u, Logged(w, WM_NCDESTROY).size()); // after restoring, straight to the original
}

// w carries an extended style and child carries id 42, so each window word read below has a known,
// nonzero answer where one is expected.
TEST_F(WindowsTest, WindowWordsAndExtraWords) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10, 0, WS_EX_TOOLWINDOW);
    HWND child = Create(WS_CHILD, 0, 0, 5, 5, w, 0, 42);
    struct Case {
        HWND hwnd;
        int index;
        LONG_PTR expected;
    };
    // Index 0 is the first extra word and starts at 0. GWL_HWNDPARENT on a child answers its
    // parent. GWL_USERDATA starts at 0.
    const Case reads[] = {
        {w, GWL_STYLE, (LONG_PTR)(LONG)WS_POPUP},
        {w, GWL_EXSTYLE, WS_EX_TOOLWINDOW},
        {child, GWL_ID, 42},
        {child, GWL_HWNDPARENT, (LONG_PTR)w},
        {w, GWL_HINSTANCE, (LONG_PTR)instance_},
        {w, GWL_USERDATA, 0},
        {w, 0, 0},
    };
    for (auto& c : reads) EXPECT_EQ(c.expected, GetWindowLongA(c.hwnd, c.index)) << c.index;
    // Each 4 bytes of cbWndExtra hold a word that keeps a whole address.
    LONG_PTR address = (LONG_PTR)&g_log;
    // Setting a word answers its previous value, 0 on a new window; the read-back shows the whole
    // address survived.
    EXPECT_EQ(0, SetWindowLongA(w, 4, address));
    EXPECT_EQ(address, GetWindowLongA(w, 4));
    EXPECT_EQ(0, SetWindowLongA(w, GWL_USERDATA, 5));
    // The second set answers the 5 written by the first.
    EXPECT_EQ(5, SetWindowLongA(w, GWL_USERDATA, 6));
    // Offsets 0 and 4 are valid and 8 is refused, so the extra bytes end at 8. Offset 2 is refused
    // because it is not on a 4-byte word, and -99 names no window word.
    for (int bad : {8, 2, -99}) {
        SetLastError(0);
        EXPECT_EQ(0, GetWindowLongA(w, bad)) << bad;
        EXPECT_EQ((DWORD)ERROR_INVALID_INDEX, GetLastError()) << bad;
    }
}

// Changing GWL_STYLE answers the old style and is announced by WM_STYLECHANGING and then
// WM_STYLECHANGED, in that order.
TEST_F(WindowsTest, StyleChangesAreAnnounced) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    g_log.clear();
    EXPECT_EQ((LONG_PTR)(LONG)WS_POPUP, SetWindowLongA(w, GWL_STYLE, (LONG)(WS_POPUP | WS_BORDER)));
    EXPECT_THAT(MessagesOf(w), ElementsAre(WM_STYLECHANGING, WM_STYLECHANGED));
    EXPECT_EQ((LONG)(WS_POPUP | WS_BORDER), (LONG)GetWindowLongA(w, GWL_STYLE));
}

// The title has 10 characters. A 5-byte buffer takes 4 of them plus the terminator, so the count
// is 4 and buf reads "Lume". A zero-size buffer gets a count of 0.
TEST_F(WindowsTest, TextIsCutToTheBuffer) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(SetWindowTextA(w, "Lumetra NT"));
    EXPECT_EQ(10, GetWindowTextLengthA(w));
    char buf[5] = "xxxx";
    EXPECT_EQ(4, GetWindowTextA(w, buf, sizeof buf));
    EXPECT_STREQ("Lume", buf);
    EXPECT_EQ(0, GetWindowTextA(w, buf, 0));
}

// WM_SETICON keeps the window's own icon of each kind and answers the one it replaced;
// WM_GETICON gives it back, never the class's, and knows no other kind.
TEST_F(WindowsTest, AWindowKeepsTheIconsItIsGivenApartFromItsClasss) {
    // The class gets its own icon, so the WM_GETICON steps can show that a window never falls back
    // to it.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp));
    wc.lpszClassName = "WindowsTestIcon";
    UnregisterClassA(wc.lpszClassName, instance_); // an earlier run's, its icon since destroyed
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance_, nullptr);
    const auto icon = [](UINT id) { return (LPARAM)LoadIconA(0, MAKEINTRESOURCEA(id)); };
    // Three different shared icons, so each answer below can be matched to the SetIcon that stored
    // it.
    const LPARAM a = icon(32512), b = icon(32513), c = icon(32514);
    struct Step {
        UINT msg;
        WPARAM type;
        LPARAM icon;
        LRESULT answer;
    };
    // Trace: setting small a replaces nothing and answers 0; setting small c answers the a it
    // replaced. Kind 7 is unknown, so both its set and its get answer 0. Setting small to 0
    // answers c and clears it, while big b stays.
    const Step steps[] = {
        {WM_GETICON, ICON_SMALL, 0, 0}, {WM_GETICON, ICON_BIG, 0, 0}, // the class's icon is not the window's
        {WM_SETICON, ICON_SMALL, a, 0}, {WM_GETICON, ICON_SMALL, 0, a}, {WM_GETICON, ICON_BIG, 0, 0},
        {WM_SETICON, ICON_BIG, b, 0},   {WM_GETICON, ICON_BIG, 0, b},   {WM_SETICON, ICON_SMALL, c, a},
        {WM_GETICON, ICON_SMALL, 0, c}, {WM_SETICON, 7, a, 0},          {WM_GETICON, 7, 0, 0},
        {WM_SETICON, ICON_SMALL, 0, c}, {WM_GETICON, ICON_SMALL, 0, 0}, {WM_GETICON, ICON_BIG, 0, b},
    };
    // The index is printed with a failure, so a wrong answer names its step.
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(SendMessageA(w, s.msg, s.type, s.icon), s.answer) << "step " << i;
    }
    DestroyWindow(w);
}

// Worked cases: a caption with a dialog frame gives 3 on each side plus 18 on top, so the client
// starts at (3, 21) and is 194 x 76. An overlapped window has 4 of sizing frame and 22 on top. The
// two scroll bars take 16 each, leaving 184 x 84.
TEST_F(WindowsTest, FrameAndClientRectanglesFollowTheStyle) {
    struct Case {
        DWORD style, exStyle;
        RECT client; // relative to the window's top-left corner
    };
    const Case cases[] = {
        {WS_POPUP, 0, {0, 0, 200, 100}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
        {WS_POPUP | WS_CAPTION, 0, {3, 21, 197, 97}},
        {WS_OVERLAPPEDWINDOW, 0, {4, 22, 196, 96}},
        {WS_POPUP | WS_DLGFRAME, WS_EX_CLIENTEDGE, {5, 5, 195, 95}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 184, 84}},
        {WS_POPUP | WS_BORDER, WS_EX_DLGMODALFRAME, {3, 3, 197, 97}},
    };
    for (const Case& c : cases) {
        HWND w = Create(c.style, 30, 40, 200, 100, 0, c.exStyle);
        RECT wr, cr;
        GetWindowRect(w, &wr);
        GetClientRect(w, &cr);
        // The window rectangle is always the requested 30, 40, 200 x 100, whatever the frame, so
        // its bottom is 40 + 100 = 140.
        EXPECT_EQ(30, wr.left);
        EXPECT_EQ(140, wr.bottom);
        EXPECT_EQ(c.client.right - c.client.left, cr.right) << std::hex << c.style;
        EXPECT_EQ(c.client.bottom - c.client.top, cr.bottom) << std::hex << c.style;
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        EXPECT_EQ(30 + c.client.left, origin.x) << std::hex << c.style;
        EXPECT_EQ(40 + c.client.top, origin.y) << std::hex << c.style;
        // AdjustWindowRectEx counts no scroll bars, so only the frame-only cases go back to
        // exactly 200 x 100.
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
            RECT adjusted{0, 0, cr.right, cr.bottom};
            AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle);
            EXPECT_EQ(200, adjusted.right - adjusted.left) << std::hex << c.style;
            EXPECT_EQ(100, adjusted.bottom - adjusted.top) << std::hex << c.style;
        }
        DestroyWindow(w);
    }
}

// Trace: top's client starts at (104, 72), so child's window starts at (114, 92) and its border
// puts its client at (115, 93). The point (5, 6) maps to (120, 99) on the screen and to (16, 27)
// in top's client. MapWindowPoints maps child's (0, 0) to 115 - 104 = 11 and 93 - 72 = 21.
TEST_F(WindowsTest, PointsMapThroughNestedClientAreas) {
    HWND top = Create(WS_OVERLAPPEDWINDOW, 100, 50, 300, 200);   // client origin (104, 72)
    HWND child = Create(WS_CHILD | WS_BORDER, 10, 20, 100, 100, top); // client origin (115, 93)
    POINT p{5, 6};
    ClientToScreen(child, &p);
    EXPECT_EQ(120, p.x);
    EXPECT_EQ(99, p.y);
    ScreenToClient(top, &p);
    EXPECT_EQ(16, p.x);
    EXPECT_EQ(27, p.y);
    POINT pts[2] = {{0, 0}, {1, 1}};
    MapWindowPoints(child, top, pts, 2);
    EXPECT_EQ(11, pts[0].x);
    EXPECT_EQ(21, pts[0].y);
    EXPECT_EQ(12, pts[1].x);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(114, r.left);
    EXPECT_EQ(92, r.top);
}

// EnumWindows callback: appends each handle to the vector whose address came in lParam and returns
// TRUE to keep enumerating.
BOOL CALLBACK CollectWindow(HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
}

// Top-level windows enumerate newest first (c, b, a). HWND_TOPMOST lifts a above the rest and sets
// WS_EX_TOPMOST. HWND_TOP puts b first among the windows that are not topmost, still below a.
// HWND_BOTTOM sends b last. Placing b after c changes nothing. HWND_NOTOPMOST clears a's flag but
// keeps it first.
TEST_F(WindowsTest, ZOrderFollowsSetWindowPosAndTopmostStaysAbove) {
    HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, "A");
    HWND b = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, "B");
    HWND c = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, "C");
    auto order = [] {
        std::vector<HWND> v;
        EnumWindows(CollectWindow, (LPARAM)&v);
        return v;
    };
    EXPECT_THAT(order(), ElementsAre(c, b, a));
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_THAT(order(), ElementsAre(a, b, c));
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_THAT(order(), ElementsAre(a, c, b));
    SetWindowPos(b, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_THAT(order(), ElementsAre(a, c, b));
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_THAT(order(), ElementsAre(a, c, b));
    EXPECT_FALSE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(c, GetWindow(a, GW_HWNDNEXT));
    EXPECT_EQ(a, GetWindow(c, GW_HWNDPREV));
    EXPECT_EQ(a, GetTopWindow(0));
}

// Unlike top-level windows, children enumerate in creation order: GW_CHILD gives the first child
// created, and GW_HWNDNEXT gives the next one.
TEST_F(WindowsTest, ChildrenKeepTheirCreationOrder) {
    HWND parent = Create(WS_POPUP, 0, 0, 100, 100);
    HWND first = Create(WS_CHILD, 0, 0, 5, 5, parent, 0, 1);
    HWND second = Create(WS_CHILD, 0, 0, 5, 5, parent, 0, 2);
    EXPECT_EQ(first, GetWindow(parent, GW_CHILD));
    EXPECT_EQ(second, GetWindow(first, GW_HWNDNEXT));
    EXPECT_TRUE(IsChild(parent, second));
    EXPECT_FALSE(IsChild(second, parent));
    EXPECT_EQ(parent, GetParent(first));
}

// The class name matches whatever its case, and so does the title. The title is still compared
// whole, so one space where the window has two finds nothing.
TEST_F(WindowsTest, FindWindowMatchesClassAndTitleIgnoringCase) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10, 0, 0, 0, "Lumetra  NT");
    EXPECT_EQ(w, FindWindowA("usertestlog", nullptr));
    EXPECT_EQ(w, FindWindowA(nullptr, "LUMETRA  NT"));
    EXPECT_EQ(w, FindWindowA(kLogClass, "Lumetra  NT"));
    EXPECT_EQ(0u, FindWindowA(kLogClass, "Lumetra NT"));
    EXPECT_EQ(0u, FindWindowA("LumetraClass", nullptr));
}

TEST_F(WindowsTest, MoveAndShowSendTheirNotifications) {
    HWND w = Create(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    g_log.clear();
    // ShowWindow answers the previous visibility, so FALSE here and TRUE for the SW_HIDE at the
    // end. Showing also activates the window.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW)); // was hidden
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(1u, Logged(w, WM_SHOWWINDOW).size());
    EXPECT_EQ(w, GetActiveWindow());
    g_log.clear();
    // A change of both position and size sends the position pair first and then both WM_MOVE and
    // WM_SIZE.
    MoveWindow(w, 10, 20, 120, 100, TRUE);
    EXPECT_THAT(MessagesOf(w, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
                ElementsAre(WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE));
    g_log.clear();
    MoveWindow(w, 30, 20, 120, 100, TRUE); // moved only
    EXPECT_THAT(MessagesOf(w, {WM_MOVE, WM_SIZE}), ElementsAre(WM_MOVE));
    g_log.clear();
    // Minimizing sends one WM_SIZE with SIZE_MINIMIZED. Restoring brings back the last placement,
    // so the left edge is 30 and the right edge is 30 + 120 = 150.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    auto size = Logged(w, WM_SIZE);
    ASSERT_EQ(1u, size.size());
    EXPECT_EQ((WPARAM)SIZE_MINIMIZED, size[0].wParam);
    ShowWindow(w, SW_RESTORE);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(30, r.left);
    EXPECT_EQ(150, r.right);
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(WindowsTest, FocusMovesWithKillAndSetFocus) {
    HWND top = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    HWND a = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 0, 1);
    HWND b = Create(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, top, 0, 2);
    SetFocus(a);
    g_log.clear();
    // SetFocus answers the window that had the focus. The wParam of WM_KILLFOCUS names the window
    // gaining it, and the wParam of WM_SETFOCUS names the one losing it.
    EXPECT_EQ(a, SetFocus(b));
    EXPECT_EQ(b, GetFocus());
    auto kill = Logged(a, WM_KILLFOCUS);
    auto set = Logged(b, WM_SETFOCUS);
    ASSERT_EQ(1u, kill.size());
    ASSERT_EQ(1u, set.size());
    EXPECT_EQ((WPARAM)b, kill[0].wParam);
    EXPECT_EQ((WPARAM)a, set[0].wParam);
    // Disabling the focus window takes the focus away.
    EXPECT_FALSE(EnableWindow(b, FALSE));
    EXPECT_EQ(0u, GetFocus());
    EXPECT_TRUE(EnableWindow(b, TRUE)); // it was disabled
}

// Walks a class through its whole life. A second registration fails with
// ERROR_CLASS_ALREADY_EXISTS. Lookups by name ignore case. Class word 4 is inside the 8 class
// bytes. Unregistering is refused while a window exists and allowed after it is gone, after which
// creating a window of that class fails.
TEST_F(WindowsTest, ClassesRegisterOnceAndStayWhileTheyHaveWindows) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.cbClsExtra = 8;
    wc.cbWndExtra = 12;
    wc.hInstance = instance_;
    wc.lpszClassName = "LumetraClass";
    ATOM atom = RegisterClassA(&wc);
    ASSERT_GE(atom, 0xC000);
    SetLastError(0);
    EXPECT_EQ(0, RegisterClassA(&wc));
    EXPECT_EQ((DWORD)ERROR_CLASS_ALREADY_EXISTS, GetLastError());
    HWND w = Create(WS_POPUP, 0, 0, 1, 1, 0, 0, 0, "", "LUMETRACLASS");
    EXPECT_EQ(12, GetClassLongA(w, GCL_CBWNDEXTRA));
    EXPECT_EQ(atom, GetClassLongA(w, GCW_ATOM));
    EXPECT_EQ(0, SetClassLongA(w, 4, 77));
    EXPECT_EQ(77, GetClassLongA(w, 4));
    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(instance_, "lumetraclass", &info));
    EXPECT_EQ((WNDPROC)LoggingProc, info.lpfnWndProc);
    EXPECT_FALSE(UnregisterClassA("LumetraClass", instance_));
    EXPECT_EQ((DWORD)ERROR_CLASS_HAS_WINDOWS, GetLastError());
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("LumetraClass", instance_));
    EXPECT_EQ(0u, CreateWindowExA(0, "LumetraClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, instance_, nullptr));
    EXPECT_EQ((DWORD)ERROR_CANNOT_FIND_WND_CLASS, GetLastError());
}

// WS_CHILD with no parent is refused before any window is made, and the last error says why.
TEST_F(WindowsTest, ChildWithoutParentIsRefused) {
    SetLastError(0);
    EXPECT_EQ(0u, CreateWindowExA(0, kLogClass, "", WS_CHILD, 0, 0, 1, 1, 0, 0, instance_, nullptr));
    EXPECT_EQ((DWORD)ERROR_TLW_WITH_WSCHILD, GetLastError());
}

} // namespace

namespace {

// Answers WM_USER + 1 with 321 so the test can tell this class's windows apart, and leaves all
// else to DefWindowProcA.
LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) return 321; // a message of its own
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(WindowsTest, AnotherLibraryAddsBuiltInControlClasses) {
    // atom is static, so repeated runs of this test in one process register only once; a second
    // PlatUserRegisterSystemClass call answers 0.
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSEXA wc{sizeof wc};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TrackbarProc;
        wc.cbWndExtra = 8;
        wc.hInstance = 0x10ABCDE0; // the adding library's own module
        wc.lpszClassName = "msctls_trackbar32";
        atom = PlatUserRegisterSystemClass(&wc);
        ASSERT_NE(0, atom);
        EXPECT_EQ(0, PlatUserRegisterSystemClass(&wc)); // once only
    }
    // Found from any module, by name or atom, like "BUTTON".
    HWND parent = Create(WS_POPUP, 0, 0, 100, 100);
    // The name is given in upper case and the instance is the test's own, not the one the class
    // was registered with, yet the class is still found.
    HWND bar = CreateWindowExA(0, "MSCTLS_TRACKBAR32", "", WS_CHILD, 0, 0, 50, 20, parent, (HMENU)4, instance_, nullptr);
    ASSERT_NE(0u, bar);
    EXPECT_EQ(321, SendMessageA(bar, WM_USER + 1, 0, 0));
    // By atom, and with no instance at all.
    HWND byAtom = CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", WS_CHILD, 0, 0, 5, 5, parent, 0, 0, nullptr);
    EXPECT_NE(0u, byAtom);
    // Even the instance it was registered with cannot unregister this class.
    EXPECT_FALSE(UnregisterClassA("msctls_trackbar32", 0x10ABCDE0));
}

// GetProcAddress on the USER32.DLL handle answers the same addresses the test links against
// directly, and nullptr for a name it does not export.
TEST_F(WindowsTest, User32IsAModuleWithItsExportsByName) {
    HMODULE user = GetModuleHandleA("USER32.DLL");
    ASSERT_NE(0u, user);
    EXPECT_EQ(reinterpret_cast<FARPROC>(&SendMessageA), GetProcAddress(user, "SendMessageA"));
    EXPECT_EQ(reinterpret_cast<FARPROC>(&wsprintfA), GetProcAddress(user, "wsprintfA"));
    EXPECT_EQ(nullptr, GetProcAddress(user, "NoSuchExport"));
}

} // namespace
