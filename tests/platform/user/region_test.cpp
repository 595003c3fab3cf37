// What the DCI window watcher builds on: visible regions of overlapping windows, change
// counts and change listeners, and painting of what a window uncovers.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>

#include "plat/win16.h"
#include "thread_wait.h"
#include "user_fixture.h"

using ::testing::ElementsAre;

static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }
static std::ostream& operator<<(std::ostream& o, const RECT& r) {
    return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

class RegionTest : public UserTest {
protected:
    std::vector<RECT> Region(HWND w) {
        UINT n = PlatUserGetVisibleRegion(w, nullptr, 0);
        std::vector<RECT> r(n);
        EXPECT_EQ(n, PlatUserGetVisibleRegion(w, r.data(), n));
        return r;
    }
    HWND Popup(int x, int y, int w, int h) { return Create(WS_POPUP | WS_VISIBLE, x, y, w, h); }
};

TEST_F(RegionTest, RegionsAreTheClientAreaMinusWhatLiesAbove) {
    struct Case {
        const char* name;
        RECT above; // a popup over the window at (100, 100) - (300, 300)
        std::vector<RECT> region;
    };
    const Case cases[] = {
        {"apart", {400, 400, 450, 450}, {{100, 100, 300, 300}}},
        {"corner", {200, 200, 400, 400}, {{100, 100, 300, 200}, {100, 200, 200, 300}}},
        {"hole",
         {150, 150, 250, 250},
         {{100, 100, 300, 150}, {100, 150, 150, 250}, {250, 150, 300, 250}, {100, 250, 300, 300}}},
        {"band", {50, 150, 350, 200}, {{100, 100, 300, 150}, {100, 200, 300, 300}}},
        {"all", {0, 0, 500, 500}, {}},
    };
    for (const Case& c : cases) {
        HWND w = Popup(100, 100, 200, 200);
        HWND a = Popup(c.above.left, c.above.top, c.above.right - c.above.left, c.above.bottom - c.above.top);
        EXPECT_EQ(c.region, Region(w)) << c.name;
        // The window on top is whole.
        auto top = Region(a);
        ASSERT_EQ(1u, top.size()) << c.name;
        EXPECT_EQ(c.above, top[0]) << c.name;
        DestroyWindow(a);
        DestroyWindow(w);
    }
}

TEST_F(RegionTest, RegionsFollowTheClientAreaTheScreenAndTheParent) {
    HWND framed = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
    EXPECT_THAT(Region(framed), ElementsAre(RECT{14, 32, 206, 106}));
    HWND offscreen = Popup(1000, 700, 100, 100); // the screen is 1024 x 768
    EXPECT_THAT(Region(offscreen), ElementsAre(RECT{1000, 700, 1024, 768}));
    HWND child = Create(WS_CHILD | WS_VISIBLE, 150, 50, 100, 100, framed);
    EXPECT_THAT(Region(child), ElementsAre(RECT{164, 82, 206, 106}));
    ShowWindow(framed, SW_HIDE);
    EXPECT_TRUE(Region(child).empty());
    EXPECT_EQ((UINT)-1, PlatUserGetVisibleRegion((HWND)0x40000001, nullptr, 0));
}

struct Changes {
    std::vector<HWND> seen;
    static void Note(void* ctx, HWND w) { static_cast<Changes*>(ctx)->seen.push_back(w); }
};

TEST_F(RegionTest, ChangeCountsGrowWhenTheVisibleRegionChanges) {
    HWND w = Popup(100, 100, 200, 200);
    HWND other = Popup(600, 100, 100, 100);
    HWND away = Popup(900, 600, 50, 50);
    Changes changes;
    PlatUserAddChangeListener(Changes::Note, &changes);
    auto counts = [&] {
        return std::vector<DWORD>{PlatUserGetChangeCount(w), PlatUserGetChangeCount(other),
                                  PlatUserGetChangeCount(away)};
    };
    auto before = counts();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> grew; // which of w, other, away
    };
    const Step steps[] = {
        {"other slides over w", [&] { MoveWindow(other, 250, 100, 100, 100, TRUE); }, {1, 1, 0}},
        {"other moves within w's cover", [&] { MoveWindow(other, 250, 150, 100, 100, TRUE); }, {1, 1, 0}},
        {"w goes on top", [&] { SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, {1, 1, 0}},
        {"other is hidden", [&] { ShowWindow(other, SW_HIDE); }, {0, 1, 0}},
        {"w is resized", [&] { MoveWindow(w, 100, 100, 150, 150, TRUE); }, {1, 0, 0}},
        {"nothing moves", [&] { MoveWindow(w, 100, 100, 150, 150, TRUE); }, {0, 0, 0}},
    };
    for (const Step& s : steps) {
        changes.seen.clear();
        s.act();
        auto after = counts();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ((DWORD)s.grew[i], after[i] - before[i]) << s.what << " window " << i;
        size_t grown = std::count(s.grew.begin(), s.grew.end(), 1);
        EXPECT_EQ(grown, changes.seen.size()) << s.what;
        before = after;
    }
    PlatUserRemoveChangeListener(Changes::Note, &changes);
    changes.seen.clear();
    MoveWindow(w, 0, 0, 10, 10, TRUE);
    EXPECT_TRUE(changes.seen.empty());
    DestroyWindow(w);
    EXPECT_EQ(0u, PlatUserGetChangeCount(w));
}

// Every change of the layout waits while another thread holds the Win16 lock: an OpenGL
// batch drawing through the clip list it read, or a DirectDraw call, never sees a window
// move, go or lose part of the screen under it.
TEST_F(RegionTest, ChangesOfTheLayoutWaitWhileAnotherThreadHoldsTheWin16Lock) {
    const struct {
        const char* what;
        void (*change)(HWND);
    } kChanges[] = {
        {"move", [](HWND w) { SetWindowPos(w, 0, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
        {"hide", [](HWND w) { ShowWindow(w, SW_HIDE); }},
        {"raise another over it", [](HWND w) {
             SetWindowPos(GetWindow(w, GW_HWNDNEXT), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
         }},
        {"destroy", [](HWND w) { DestroyWindow(w); }},
        {"a smaller screen", [](HWND) { PlatUserSetScreenSize(120, 120); }},
        {"a taskbar over it", [](HWND) { PlatUserSetTaskbarHeight(700); }},
    };
    for (const auto& c : kChanges) {
        std::atomic<HWND> window{0};
        std::atomic<bool> go{false}, changed{false}, seen{false};
        WatchedThread changer([&] {
            HWND under = Popup(110, 80, 100, 100); // raised by one change
            window = Popup(100, 100, 50, 50);
            while (!go) std::this_thread::yield();
            c.change(window);
            changed = true;
            while (!seen) std::this_thread::yield();
            DestroyWindow(window);
            DestroyWindow(under);
        });
        while (!window) std::this_thread::yield();
        const DWORD before = PlatUserGetChangeCount(window);
        PlatEnterWin16Lock();
        go = true;
        if (changer.AwaitBlocked([&] { return changed.load(); })) {
            EXPECT_EQ(PlatUserGetChangeCount(window), before) << c.what;
            EXPECT_THAT(Region(window), ElementsAre(RECT{100, 100, 150, 150})) << c.what;
        } else {
            ADD_FAILURE() << c.what << ": the layout changed under the lock";
        }
        PlatLeaveWin16Lock();
        while (!changed) std::this_thread::yield();
        EXPECT_NE(PlatUserGetChangeCount(window), before) << c.what;
        seen = true;
        changer.join();
        PlatUserReset(); // the screen's size and the taskbar as they were
    }
}

TEST_F(RegionTest, ZOrderListsTheVisibleTopLevelWindows) {
    HWND a = Popup(0, 0, 10, 10);
    HWND b = Popup(0, 0, 10, 10);
    Create(WS_POPUP, 0, 0, 10, 10); // hidden
    HWND list[4];
    ASSERT_EQ(2u, PlatUserGetZOrder(list, 4));
    EXPECT_EQ(b, list[0]);
    EXPECT_EQ(a, list[1]);
}

TEST_F(RegionTest, WhatAWindowUncoversIsPaintedAfterTheQueueEmpties) {
    HWND under = Popup(100, 100, 200, 200);
    HWND over = Popup(150, 150, 50, 50);
    Pump();
    g_log.clear();
    PostMessageA(under, WM_USER, 0, 0);
    DestroyWindow(over);
    RECT upd;
    ASSERT_TRUE(GetUpdateRect(under, &upd, FALSE));
    EXPECT_EQ((RECT{50, 50, 100, 100}), upd);
    Pump();
    EXPECT_THAT(MessagesOf(under, {WM_USER, WM_PAINT, WM_ERASEBKGND}), ElementsAre(WM_USER, WM_PAINT, WM_ERASEBKGND));
    EXPECT_FALSE(GetUpdateRect(under, &upd, FALSE));
    // A procedure that never paints is not asked again.
    g_handler = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_PAINT) return false;
        *r = 0;
        return true;
    };
    InvalidateRect(under, nullptr, TRUE);
    g_log.clear();
    Pump();
    EXPECT_EQ(1u, Logged(under, WM_PAINT).size());
    ValidateRect(under, nullptr);
    InvalidateRect(under, nullptr, FALSE);
    EXPECT_TRUE(UpdateWindow(under));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

} // namespace
