// The simulated user's keyboard and mouse: hot keys, focus routing, key state, the cursor
// and its clipping, hit testing, double clicks and capture.
#include <gmock/gmock.h>

#include "user_fixture.h"

using ::testing::ElementsAre;

namespace {

class InputTest : public UserTest {};

TEST_F(InputTest, AHotKeyBecomesWmHotKeyInsteadOfAKey) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    // Registers Ctrl+Shift+F5 with id 3.
    ASSERT_TRUE(RegisterHotKey(w, 3, MOD_CONTROL | MOD_SHIFT, VK_F5));
    SetLastError(0);
    // The same key with the same modifiers listed in a different order, under another id, is
    // refused: the modifier flags form a set, so the order is irrelevant.
    EXPECT_FALSE(RegisterHotKey(w, 4, MOD_SHIFT | MOD_CONTROL, VK_F5));
    EXPECT_EQ((DWORD)ERROR_HOTKEY_ALREADY_REGISTERED, GetLastError());
    // Pumping and then clearing keeps earlier messages out of the checks below.
    Pump();
    g_log.clear();
    PlatUserPressKey(VK_F5, MOD_CONTROL | MOD_SHIFT);
    Pump();
    auto hot = Logged(w, WM_HOTKEY);
    ASSERT_EQ(1u, hot.size());
    EXPECT_EQ(3u, hot[0].wParam);
    // lParam packs the modifiers into the low word and the virtual key into the high word.
    EXPECT_EQ(MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F5), hot[0].lParam);
    // F5 arrives only as WM_HOTKEY and never as WM_KEYDOWN.
    for (auto& k : Logged(w, WM_KEYDOWN)) EXPECT_NE((WPARAM)VK_F5, k.wParam);
}

TEST_F(InputTest, HotKeysNeedExactlyTheirModifiers) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_TRUE(RegisterHotKey(w, 1, MOD_CONTROL, 'Z'));
    struct Case {
        UINT mods;
        bool hot;
    };
    // Only exactly Ctrl fires. Ctrl+Shift adds a modifier and fails, and so do no modifiers and
    // Alt alone.
    const Case cases[] = {{MOD_CONTROL, true}, {0, false}, {MOD_CONTROL | MOD_SHIFT, false}, {MOD_ALT, false}};
    for (const Case& c : cases) {
        Pump();
        g_log.clear();
        PlatUserPressKey('Z', c.mods);
        Pump();
        // Streams the modifiers so that a failing case can be identified.
        EXPECT_EQ(c.hot ? 1u : 0u, Logged(w, WM_HOTKEY).size()) << c.mods;
    }
    EXPECT_TRUE(UnregisterHotKey(w, 1));
    // A second unregistration fails with ERROR_HOTKEY_NOT_REGISTERED. After it, Ctrl+Z produces no
    // WM_HOTKEY.
    EXPECT_FALSE(UnregisterHotKey(w, 1));
    EXPECT_EQ((DWORD)ERROR_HOTKEY_NOT_REGISTERED, GetLastError());
    g_log.clear();
    PlatUserPressKey('Z', MOD_CONTROL);
    Pump();
    EXPECT_TRUE(Logged(w, WM_HOTKEY).empty());
}

TEST_F(InputTest, AHotKeyGoesAwayWithItsWindow) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(RegisterHotKey(w, 1, MOD_ALT, 'H'));
    // Destroying the window frees its registration, so the same id and key can be registered again
    // on another window.
    DestroyWindow(w);
    HWND other = Create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_TRUE(RegisterHotKey(other, 1, MOD_ALT, 'H'));
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndAltMakesSystemKeys) {
    HWND top = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    HWND edit = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 0, 5);
    SetFocus(edit);
    Pump();
    g_log.clear();
    PlatUserPressKey('X', 0);
    PlatUserPressKey('Y', MOD_ALT);
    Pump();
    // 'X' gives WM_KEYDOWN then WM_CHAR. Alt+Y gives two WM_SYSKEYDOWN messages, for Alt and for
    // Y, followed by WM_SYSCHAR. All of them go to the focused child.
    EXPECT_THAT(MessagesOf(edit, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR}),
                ElementsAre(WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR));
    // The top-level parent receives none of these keys.
    EXPECT_TRUE(MessagesOf(top, {WM_KEYDOWN, WM_SYSKEYDOWN}).empty());
}

TEST_F(InputTest, KeyStateFollowsTheKeysAThreadHasRetrieved) {
    Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    PlatUserKeyDown(VK_SHIFT);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000); // the keyboard itself: at once
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);              // the thread: once it took the key
    Pump();
    // Once pumped, the thread has taken the key, so the sign bit is set and the SHORT is negative.
    // The generic Shift also shows up on the left-hand key.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    PlatUserKeyUp(VK_SHIFT);
    Pump();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    // Bit 0 is the toggle state. Pressing Caps Lock flips it whatever its starting value was.
    SHORT before = GetKeyState(VK_CAPITAL) & 1;
    PlatUserPressKey(VK_CAPITAL, 0);
    Pump();
    EXPECT_NE(before, GetKeyState(VK_CAPITAL) & 1); // toggled
}

TEST_F(InputTest, CursorStaysInsideTheClipRectangle) {
    RECT clip{100, 50, 300, 150};
    ASSERT_TRUE(ClipCursor(&clip));
    RECT got;
    GetClipCursor(&got);
    EXPECT_TRUE(EqualRect(&clip, &got));
    struct Case {
        int x, y, wantX, wantY;
    };
    // Worked cases: (0,0) clamps to the top-left corner (100,50). (500,500) clamps to (299,149),
    // because right and bottom are exclusive. (200,100) is inside and stays. (-5,120) clamps only
    // x.
    const Case cases[] = {{0, 0, 100, 50}, {500, 500, 299, 149}, {200, 100, 200, 100}, {-5, 120, 100, 120}};
    for (const Case& c : cases) {
        POINT p;
        SetCursorPos(c.x, c.y);
        GetCursorPos(&p);
        EXPECT_EQ(c.wantX, p.x);
        EXPECT_EQ(c.wantY, p.y);
        // Simulated mouse movement is clamped the same way as SetCursorPos.
        PlatUserMouseMove(c.x, c.y);
        GetCursorPos(&p);
        EXPECT_EQ(c.wantX, p.x);
        EXPECT_EQ(c.wantY, p.y);
    }
    // With the clip removed, (0,0) is reachable again and GetClipCursor reports the whole screen.
    ClipCursor(nullptr);
    SetCursorPos(0, 0);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(0, p.x);
    GetClipCursor(&got);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), got.right);
}

TEST_F(InputTest, AClickHitTestsSetsTheCursorAndArrivesInClientCoordinates) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150); // client from (104, 122)
    HWND other = Create(WS_POPUP | WS_VISIBLE, 500, 500, 50, 50);        // now active
    Pump();
    g_log.clear();
    // Screen point (114,132) minus the client origin (104,122) is client point (10,10).
    PlatUserClick(114, 132, PLAT_MOUSE_LEFT);
    Pump();
    // The move before the press is hit-tested and sets the cursor. The press adds WM_MOUSEACTIVATE
    // because w is inactive. The release is hit-tested again.
    EXPECT_THAT(MessagesOf(w, {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
                ElementsAre(WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR,
                            WM_LBUTTONDOWN, WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONUP));
    auto down = Logged(w, WM_LBUTTONDOWN);
    ASSERT_EQ(1u, down.size());
    EXPECT_EQ(MAKELPARAM(10, 10), down[0].lParam);
    EXPECT_EQ((WPARAM)MK_LBUTTON, down[0].wParam);
    EXPECT_EQ(w, GetActiveWindow()); // the click activated it
    EXPECT_NE(other, GetActiveWindow());
    EXPECT_EQ(LoadCursorA(0, IDC_ARROW), GetCursor());
    // A click on the caption is a non-client one.
    g_log.clear();
    // y = 110 lies above the client top of 122, on the caption. Non-client messages keep screen
    // coordinates and carry HTCAPTION.
    PlatUserClick(150, 110, PLAT_MOUSE_LEFT);
    Pump();
    auto nc = Logged(w, WM_NCLBUTTONDOWN);
    ASSERT_EQ(1u, nc.size());
    EXPECT_EQ((WPARAM)HTCAPTION, nc[0].wParam);
    EXPECT_EQ(MAKELPARAM(150, 110), nc[0].lParam);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleAndTheVirtualClock) {
    struct Case {
        const char* cls;
        DWORD wait;
        bool dbl;
    };
    // Clicks 100 ms apart on kLogClassDbl form a double click. At 600 ms they do not. kLogClass
    // never produces one.
    const Case cases[] = {{kLogClassDbl, 100, true}, {kLogClassDbl, 600, false}, {kLogClass, 100, false}};
    for (const Case& c : cases) {
        HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, "", c.cls);
        Pump();
        g_log.clear();
        PlatUserClick(10, 10, PLAT_MOUSE_LEFT);
        // Only the virtual clock separates the two clicks; real time does not count.
        PlatAdvanceClock(c.wait);
        PlatUserClick(10, 10, PLAT_MOUSE_LEFT);
        Pump();
        // A double click replaces the second WM_LBUTTONDOWN, so the counts are 1 down and 1 double
        // click rather than 2 downs and none.
        EXPECT_EQ(c.dbl ? 1u : 2u, Logged(w, WM_LBUTTONDOWN).size()) << c.cls << c.wait;
        EXPECT_EQ(c.dbl ? 1u : 0u, Logged(w, WM_LBUTTONDBLCLK).size()) << c.cls << c.wait;
        // Each window is destroyed so that the next case's window is the one under the click.
        DestroyWindow(w);
    }
}

TEST_F(InputTest, TheCaptureWindowGetsTheMouseEverywhere) {
    HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Create(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    SetCapture(a);
    EXPECT_EQ(a, GetCapture());
    Pump();
    g_log.clear();
    // The point is over b, yet capture routes the move to a. The position is relative to a's
    // client area, which starts at (0,0).
    PlatUserMouseMove(250, 50);
    Pump();
    auto moves = Logged(a, WM_MOUSEMOVE);
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(MAKELPARAM(250, 50), moves[0].lParam);
    EXPECT_TRUE(Logged(b, WM_MOUSEMOVE).empty());
    ReleaseCapture();
    // Releasing capture notifies a with WM_CAPTURECHANGED. After that, moves reach b again.
    EXPECT_EQ(1u, Logged(a, WM_CAPTURECHANGED).size());
    g_log.clear();
    PlatUserMouseMove(251, 50);
    Pump();
    EXPECT_EQ(1u, Logged(b, WM_MOUSEMOVE).size());
}

TEST_F(InputTest, AClickOnAWindowDisabledBehindADialogOnlyBeeps) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    EnableWindow(w, FALSE);
    Pump();
    g_log.clear();
    UINT beeps = PlatUserBeepCount();
    PlatUserClick(10, 10, PLAT_MOUSE_LEFT);
    Pump();
    EXPECT_TRUE(Logged(w, WM_LBUTTONDOWN).empty());
    // The disabled window gets no button message, and the beep count rises by exactly one.
    EXPECT_EQ(beeps + 1, PlatUserBeepCount());
}

} // namespace
