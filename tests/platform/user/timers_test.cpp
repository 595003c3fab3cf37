// Timers on the virtual clock: GetMessage with nothing else to do moves the clock to the
// next due timer; PeekMessage never does.
#include <gmock/gmock.h>

#include "user_fixture.h"

using ::testing::ElementsAre;

namespace {

class TimersTest : public UserTest {};

TEST_F(TimersTest, GetMessageMovesTheClockToTheNextTimer) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    DWORD start = PlatGetClock();
    ASSERT_EQ(7u, SetTimer(w, 7, 100, nullptr));
    MSG m;
    // With the queue empty, GetMessageA moves the clock to the first due time, start+100. The
    // timer then rearms from that time, so the next call lands on start+200, and m.time carries
    // the clock at that moment.
    for (DWORD expected : {start + 100, start + 200}) {
        ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
        EXPECT_EQ((UINT)WM_TIMER, m.message);
        EXPECT_EQ(w, m.hwnd);
        EXPECT_EQ(7u, m.wParam);
        EXPECT_EQ(expected, PlatGetClock());
        EXPECT_EQ(expected, m.time);
    }
    EXPECT_TRUE(KillTimer(w, 7));
    // The second KillTimer fails because the first already removed the timer.
    EXPECT_FALSE(KillTimer(w, 7));
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(TimersTest, PeekSeesATimerOnlyOnceItIsDue) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 1, 50, nullptr);
    MSG m;
    // At 49 ms the 50 ms timer is not due yet, and PeekMessageA does not move the clock to it.
    PlatAdvanceClock(49);
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
    PlatAdvanceClock(1);
    // PM_NOREMOVE leaves the WM_TIMER in place, so the PM_REMOVE call that follows gets the same
    // one.
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ((UINT)WM_TIMER, m.message);
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ((UINT)WM_TIMER, m.message);
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE)); // the next one is 50 ms away
}

TEST_F(TimersTest, TimersComeInDueOrderAfterPostedMessages) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    struct Case {
        UINT_PTR id;
        UINT interval;
    };
    const Case timers[] = {{1, 350}, {2, 100}, {3, 250}};
    for (auto& t : timers) SetTimer(w, t.id, t.interval, nullptr);
    PostMessageA(w, WM_USER, 0, 0);
    std::vector<UINT_PTR> order;
    MSG m;
    // The posted WM_USER comes back first, ahead of every pending timer.
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    EXPECT_EQ((UINT)WM_USER, m.message);
    // The five calls step through due times by interval, not by the order SetTimer was called.
    // Timer 2 fires three times before timer 1 first comes due at 350.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
        order.push_back(m.wParam);
    }
    EXPECT_THAT(order, ElementsAre(2, 2, 3, 2, 1)); // at 100, 200, 250, 300, 350
}

// These record the last TimerCallback call. Tests set g_firedId to 0 beforehand so a callback that
// never ran shows up.
UINT_PTR g_firedId;
DWORD g_firedTime;
HWND g_firedWindow;
void CALLBACK TimerCallback(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
    g_firedWindow = hwnd;
    g_firedId = id;
    g_firedTime = time;
}

TEST_F(TimersTest, TimerProcsAreCalledByDispatchInsteadOfTheWindow) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    g_firedId = 0;
    // With no window, SetTimer ignores the id argument and returns a new nonzero id. The callback
    // then receives a null window.
    UINT_PTR threadTimer = SetTimer(0, 0, 40, TimerCallback);
    EXPECT_NE(0u, threadTimer);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    DispatchMessageA(&m);
    EXPECT_EQ(threadTimer, g_firedId);
    EXPECT_EQ(0u, g_firedWindow);
    // The time argument equals the clock at dispatch, because GetMessageA had moved the clock to
    // the due time.
    EXPECT_EQ(PlatGetClock(), g_firedTime);
    KillTimer(0, threadTimer);

    SetTimer(w, 9, 40, TimerCallback);
    g_log.clear();
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    DispatchMessageA(&m);
    EXPECT_EQ(9u, g_firedId);
    EXPECT_EQ(w, g_firedWindow);
    // When a timer has a callback, DispatchMessageA calls it instead of the window procedure, so
    // LoggingProc logs no WM_TIMER for w.
    EXPECT_TRUE(Logged(w, WM_TIMER).empty());
}

TEST_F(TimersTest, APostedTimerMessageCallsNoStrangeProcedure) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    g_firedId = 0;
    // A hand-posted WM_TIMER carrying a procedure address in lParam must not lead dispatch to call
    // that address; g_firedId has to stay 0.
    PostMessageA(w, WM_TIMER, 5, (LPARAM)TimerCallback);
    Pump();
    EXPECT_EQ(0u, g_firedId);
}

TEST_F(TimersTest, ResettingATimerRestartsIt) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    DWORD start = PlatGetClock();
    SetTimer(w, 4, 100, nullptr);
    PlatAdvanceClock(80);
    // Setting the timer again at 80 ms restarts its interval from then, so it fires at 180 rather
    // than 100.
    SetTimer(w, 4, 100, nullptr);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    EXPECT_EQ(start + 180, PlatGetClock());
}

TEST_F(TimersTest, MsgWaitTimesOutOnTheVirtualClock) {
    Create(WS_POPUP, 0, 0, 10, 10);
    DWORD start = PlatGetClock();
    // With nothing queued and no handles, the wait times out after moving the virtual clock by the
    // full 250 ms.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT));
    EXPECT_EQ(start + 250, PlatGetClock());
    PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
    // A queued thread message makes the wait return at once, leaving the clock where it was.
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT));
    EXPECT_EQ(start + 250, PlatGetClock());
}

TEST_F(TimersTest, DestroyingTheWindowKillsItsTimers) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);
    PlatAdvanceClock(100);
    MSG m;
    // Destroying the window removed its 10 ms timer, so nothing is due even after 100 ms.
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
}

} // namespace
