// Queues: send versus post, retrieval order and filters, other threads, quitting,
// translation of keys, registered messages.
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "thread_wait.h"
#include "user_fixture.h"

using ::testing::ElementsAre;

namespace {

class MessagesTest : public UserTest {};

TEST_F(MessagesTest, SentMessagesRunAtOncePostedOnesWaitForTheLoop) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    // Inside WM_USER the handler posts WM_USER+1 and then sends WM_USER+2. The send runs nested at
    // once and returns 5, which becomes WM_USER's own result.
    g_handler = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_USER) {
            PostMessageA(h, WM_USER + 1, 0, 0);
            *r = SendMessageA(h, WM_USER + 2, 0, 0);
            return true;
        }
        if (msg == WM_USER + 2) {
            *r = 5;
            return true;
        }
        return false;
    };
    g_log.clear();
    EXPECT_EQ(5, SendMessageA(w, WM_USER, 0, 0));
    // The posted message is not delivered until the loop pumps.
    EXPECT_THAT(MessagesOf(w), ElementsAre(WM_USER, WM_USER + 2));
    Pump();
    EXPECT_THAT(MessagesOf(w), ElementsAre(WM_USER, WM_USER + 2, WM_USER + 1));
}

TEST_F(MessagesTest, PeekHonoursRemovalAndFilters) {
    HWND a = Create(WS_POPUP, 0, 0, 10, 10);
    HWND b = Create(WS_POPUP, 0, 0, 10, 10);
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 3, 0);
    MSG m;
    // Peeking without removal returns the earliest message, a's, and leaves it queued.
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ((UINT)WM_USER + 1, m.message);
    // Filtering on b skips a's earlier message.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ((UINT)WM_USER + 2, m.message);
    ASSERT_TRUE(PeekMessageA(&m, (HWND)-1, 0, 0, PM_REMOVE)); // thread messages only
    EXPECT_EQ((UINT)WM_USER + 3, m.message);
    // A thread message has no window.
    EXPECT_EQ(0u, m.hwnd);
    // The range WM_USER+2 to WM_USER+9 excludes a's remaining WM_USER+1, so nothing matches.
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&m, 0, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(a, m.hwnd);
    // All three messages are gone now.
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, QuitComesAfterWhatWasPostedBeforeIt) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    // The quit is posted first, yet WM_USER is retrieved first. GetMessageA then returns FALSE
    // with the exit code 3 in wParam.
    PostQuitMessage(3);
    PostMessageA(w, WM_USER, 0, 0);
    MSG m;
    EXPECT_TRUE(GetMessageA(&m, 0, 0, 0));
    EXPECT_EQ((UINT)WM_USER, m.message);
    EXPECT_FALSE(GetMessageA(&m, 0, 0, 0));
    EXPECT_EQ((UINT)WM_QUIT, m.message);
    EXPECT_EQ(3u, m.wParam);
    // An invalid window filter makes GetMessageA return -1.
    EXPECT_EQ(-1, GetMessageA(&m, (HWND)0x40001234, 0, 0));
}

TEST_F(MessagesTest, PostedMessagesCarryTheClockAndCursor) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    SetCursorPos(33, 44);
    // The clock is virtual and moves only when advanced. A posted message is stamped with the
    // clock value and cursor position at the time it is posted.
    PlatAdvanceClock(1234);
    DWORD now = PlatGetClock();
    PostMessageA(w, WM_USER, 0, 0);
    MSG m;
    GetMessageA(&m, 0, 0, 0);
    EXPECT_EQ(now, m.time);
    EXPECT_EQ((LONG)now, GetMessageTime());
    // The position packs x into the low word and y into the high word.
    EXPECT_EQ(MAKELONG(33, 44), (LONG)GetMessagePos());
}

// A window on a second thread, which sends to the main thread's window and is itself
// asked something while it waits for the answer.
struct Worker {
    // Created on the worker thread. ready is set only afterwards, so the main thread can wait for
    // it before the handler uses it.
    HWND window = 0;
    std::atomic<bool> ready{false};
    // Stays 0 until the worker's send returns. The main loop treats 0 as "not yet", which works
    // because the expected answer is 55.
    std::atomic<LRESULT> answer{0};
    // Written by the main thread's handler and read after the join.
    std::atomic<bool> sawInSend{false};
    HWND target = 0;
};

LRESULT CALLBACK WorkerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Answers 70 inside a sent message and 7 otherwise, so the test can tell that the worker
    // replied while it was waiting.
    if (msg == WM_USER + 7) return InSendMessage() ? 70 : 7;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(MessagesTest, SendingToAnotherThreadWaitsAndAnswersMeanwhile) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WorkerProc;
    wc.lpszClassName = "UserTestWorker";
    RegisterClassA(&wc);
    HWND mine = Create(WS_POPUP, 0, 0, 10, 10);
    Worker worker;
    worker.target = mine;
    LRESULT fromWorker = 0;
    g_handler = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_USER + 5) return false;
        // The handler runs on the main thread while the worker is blocked in its send.
        // InSendMessage reports that the message came from another thread.
        worker.sawInSend = InSendMessage() != 0;
        // Asked by the worker, we ask it back: it answers while waiting for us.
        fromWorker = SendMessageA(worker.window, WM_USER + 7, 0, 0);
        *r = 55;
        return true;
    };
    std::thread t([&] {
        worker.window = CreateWindowExA(0, "UserTestWorker", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
        worker.ready = true;
        worker.answer = SendMessageA(worker.target, WM_USER + 5, 0, 0);
        DestroyWindow(worker.window);
    });
    while (!worker.ready) std::this_thread::yield();
    MSG m;
    // The main thread has to pump so that the worker's send gets handled. The loop ends once the
    // answer is nonzero.
    while (worker.answer == 0) {
        if (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        else std::this_thread::yield();
    }
    t.join();
    EXPECT_EQ(55, worker.answer);
    EXPECT_EQ(70, fromWorker);
    EXPECT_TRUE(worker.sawInSend);
    EXPECT_FALSE(InSendMessage());
    // The worker destroyed its window before it exited.
    EXPECT_FALSE(IsWindow(worker.window));
}

TEST_F(MessagesTest, GetMessageWaitsForAPostFromAnotherThread) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    DWORD start = PlatGetClock();
    // The helper thread posts only once this thread is blocked, so GetMessageA really has to wait.
    const pid_t waiter = LinuxThreadId();
    std::thread t([&] {
        AwaitBlocked(waiter); // in GetMessage
        PostMessageA(w, WM_USER + 9, 9, 0);
    });
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    t.join();
    EXPECT_EQ((UINT)WM_USER + 9, m.message);
    EXPECT_EQ(start, PlatGetClock()); // nothing to wait for on the clock: it stood still
}

TEST_F(MessagesTest, ThreadMessagesNeedAThreadWithAQueue) {
    SetLastError(0);
    // An unknown thread id fails with ERROR_INVALID_THREAD_ID.
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_THREAD_ID, GetLastError());
    std::atomic<DWORD> tid{0};
    std::atomic<UINT> got{0};
    std::thread t([&] {
        MSG m;
        PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE); // makes the queue
        tid = GetCurrentThreadId();
        if (GetMessageA(&m, 0, 0, 0)) got = m.message;
    });
    while (!tid) std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessageA(tid, WM_USER + 4, 0, 0));
    t.join();
    EXPECT_EQ((UINT)WM_USER + 4, got);
}

TEST_F(MessagesTest, BroadcastReachesEveryTopLevelWindow) {
    HWND a = Create(WS_POPUP, 0, 0, 10, 10);
    HWND b = Create(WS_OVERLAPPED, 0, 0, 10, 10);
    HWND child = Create(WS_CHILD, 0, 0, 1, 1, a);
    // Both top-level windows receive the broadcast; the child does not.
    EXPECT_TRUE(PostMessageA(HWND_BROADCAST, WM_USER + 3, 0, 0));
    Pump();
    EXPECT_EQ(1u, Logged(a, WM_USER + 3).size());
    EXPECT_EQ(1u, Logged(b, WM_USER + 3).size());
    EXPECT_EQ(0u, Logged(child, WM_USER + 3).size());
}

TEST_F(MessagesTest, TranslateMessageMakesCharactersOfPrintableKeys) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    SetFocus(w);
    struct Case {
        UINT vk;
        UINT mods;
        std::vector<WPARAM> chars;
    };
    // Shift changes letters, digits and punctuation. Ctrl+C gives the control character 3. F1 and
    // the arrow key give no character.
    const Case cases[] = {
        {'A', 0, {'a'}},          {'A', MOD_SHIFT, {'A'}},     {'1', MOD_SHIFT, {'!'}},
        {VK_SPACE, 0, {' '}},     {VK_RETURN, 0, {'\r'}},      {VK_OEM_MINUS, MOD_SHIFT, {'_'}},
        {'C', MOD_CONTROL, {3}},  {VK_F1, 0, {}},              {VK_LEFT, 0, {}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        PlatUserPressKey(c.vk, c.mods);
        Pump();
        std::vector<WPARAM> chars;
        for (auto& m : Logged(w, WM_CHAR)) chars.push_back(m.wParam);
        EXPECT_EQ(c.chars, chars) << c.vk << "/" << c.mods;
        auto down = Logged(w, WM_KEYDOWN);
        ASSERT_FALSE(down.empty());
        // The last WM_KEYDOWN belongs to the key itself, because the modifier keys go down before
        // it.
        EXPECT_EQ(c.vk, down.back().wParam);
    }
}

TEST_F(MessagesTest, RegisteredMessagesAreSharedNumbersIgnoringCase) {
    UINT a = RegisterWindowMessageA("QX_INIT_INTL_TEXT");
    UINT b = RegisterWindowMessageA("QX_CHANGE_ZOOM");
    // Registered numbers lie between 0xC000 and 0xFFFF. Names match regardless of case, and an
    // empty or null name gives 0.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, RegisterWindowMessageA("qx_init_intl_text"));
    EXPECT_EQ(0u, RegisterWindowMessageA(""));
    EXPECT_EQ(0u, RegisterWindowMessageA(nullptr));
}

} // namespace
