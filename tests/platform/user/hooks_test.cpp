// Hooks: changed records take effect, chains run newest first, keyboard hooks swallow keys,
// CBT hooks can refuse a window, hooks for every thread reach other threads.
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "user_fixture.h"

using ::testing::ElementsAre;

namespace {

class HooksTest : public UserTest {};

// Every hook procedure in this file passes one of these two handles to CallNextHookEx, so each
// test must assign them before its hook can fire.
HHOOK g_hookA, g_hookB;
// Records, in call order, which chain procedure ran, so the tests can check the order.
std::vector<std::string> g_calls;
// Holds the wParam that the last WH_GETMESSAGE call passed: PM_NOREMOVE for a peek that leaves the
// message queued, PM_REMOVE for a retrieval.
WPARAM g_removeFlag;

LRESULT CALLBACK RewriteWParam(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<MSG*>(lParam);
    g_removeFlag = wParam;
    // Negative codes are passed on untouched. Rewriting the MSG in place changes what the caller
    // receives, so both the retrieved MSG and the dispatched one carry 42 instead of the posted 1.
    if (code >= 0 && m->message == WM_USER) m->wParam = 42;
    return CallNextHookEx(g_hookA, code, wParam, lParam);
}

TEST_F(HooksTest, AGetMessageHookRewritesThePostedMessage) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    g_hookA = SetWindowsHookExA(WH_GETMESSAGE, RewriteWParam, 0, GetCurrentThreadId());
    ASSERT_NE(0u, g_hookA);
    PostMessageA(w, WM_USER, 1, 0);
    MSG m;
    // A peek without removal still runs the hook. The GetMessageA that follows runs it a second
    // time with the other flag.
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ((WPARAM)PM_NOREMOVE, g_removeFlag);
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    EXPECT_EQ((WPARAM)PM_REMOVE, g_removeFlag);
    EXPECT_EQ(42u, m.wParam);
    DispatchMessageA(&m);
    ASSERT_EQ(1u, Logged(w, WM_USER).size());
    EXPECT_EQ(42u, Logged(w, WM_USER)[0].wParam);
    EXPECT_TRUE(UnhookWindowsHookEx(g_hookA));
    // A second unhook of the same handle fails with ERROR_INVALID_HOOK_HANDLE, which shows that
    // the first call really freed it.
    EXPECT_FALSE(UnhookWindowsHookEx(g_hookA));
    EXPECT_EQ((DWORD)ERROR_INVALID_HOOK_HANDLE, GetLastError());
}

LRESULT CALLBACK RenameSent(int code, WPARAM wParam, LPARAM lParam) {
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    // Editing the CWPSTRUCT changes what the window procedure receives: WM_USER+5 with wParam 1
    // arrives as WM_USER+9 with wParam 77.
    if (cwp->message == WM_USER + 5) {
        cwp->message = WM_USER + 9;
        cwp->wParam = 77;
    }
    return CallNextHookEx(g_hookA, code, wParam, lParam);
}

LRESULT g_seenResult;
UINT g_seenMessage;
LRESULT CALLBACK WatchReturn(int code, WPARAM wParam, LPARAM lParam) {
    auto* r = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    // The CWPRETSTRUCT reports the procedure's result and the message as the procedure actually
    // saw it, that is, after RenameSent renamed it.
    g_seenResult = r->lResult;
    g_seenMessage = r->message;
    return CallNextHookEx(g_hookB, code, wParam, lParam);
}

TEST_F(HooksTest, ACallWndProcHookChangesTheSentMessage) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    // Answers wParam+1. The rewritten wParam 77 therefore yields 78; had the hook not run, the
    // handler would not even match WM_USER+5.
    g_handler = [](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* r) {
        if (msg != WM_USER + 9) return false;
        *r = (LRESULT)wParam + 1;
        return true;
    };
    g_hookA = SetWindowsHookExA(WH_CALLWNDPROC, RenameSent, 0, GetCurrentThreadId());
    g_hookB = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchReturn, 0, GetCurrentThreadId());
    g_log.clear();
    EXPECT_EQ(78, SendMessageA(w, WM_USER + 5, 1, 0));
    // Only the renamed message reaches the log; WM_USER+5 itself is never delivered.
    EXPECT_THAT(MessagesOf(w), ElementsAre(WM_USER + 9));
    EXPECT_EQ(78, g_seenResult);
    EXPECT_EQ((UINT)WM_USER + 9, g_seenMessage);
}

LRESULT CALLBACK ChainA(int code, WPARAM wParam, LPARAM lParam) {
    g_calls.push_back("A");
    return CallNextHookEx(g_hookA, code, wParam, lParam);
}
LRESULT CALLBACK ChainB(int code, WPARAM wParam, LPARAM lParam) {
    g_calls.push_back("B");
    return CallNextHookEx(g_hookB, code, wParam, lParam);
}
LRESULT CALLBACK Swallow(int code, WPARAM wParam, LPARAM lParam) {
    // For F5 the procedure returns 1 without calling the next hook, so ChainA never sees F5 and
    // the key never reaches the window. Other keys continue down the chain to ChainA.
    g_calls.push_back(wParam == VK_F5 ? "swallow" : "pass");
    if (wParam == VK_F5) return 1;
    return CallNextHookEx(g_hookB, code, wParam, lParam);
}

TEST_F(HooksTest, ChainsRunThreadHooksNewestFirstThenHooksForEveryThread) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10);
    g_calls.clear();
    // The hook for every thread is installed first. The thread hook installed after it still runs
    // before it, giving "B" then "A".
    g_hookA = SetWindowsHookExA(WH_KEYBOARD, ChainA, instance_, 0); // every thread
    g_hookB = SetWindowsHookExA(WH_KEYBOARD, ChainB, 0, GetCurrentThreadId());
    PlatUserKeyDown('Q');
    EXPECT_THAT(g_calls, ElementsAre("B", "A"));
    UnhookWindowsHookEx(g_hookB);
    g_calls.clear();
    g_hookB = SetWindowsHookExA(WH_KEYBOARD, Swallow, 0, GetCurrentThreadId());
    // Drains the messages from the earlier 'Q' so that they cannot show up in the key log below.
    Pump();
    g_log.clear();
    PlatUserKeyDown(VK_F5);
    PlatUserKeyDown('R');
    // F5 produces only "swallow", with no "A" after it. 'R' produces "pass" followed by "A".
    EXPECT_THAT(g_calls, ElementsAre("swallow", "pass", "A"));
    Pump();
    std::vector<WPARAM> keys;
    for (auto& m : Logged(w, WM_KEYDOWN)) keys.push_back(m.wParam);
    EXPECT_THAT(keys, ElementsAre('R'));
}

// The array is indexed by bit 31 of lParam, the transition bit: slot 0 holds the key-down flags
// and slot 1 the key-up flags.
LPARAM g_keyFlags[2];
LRESULT CALLBACK KeyFlags(int code, WPARAM wParam, LPARAM lParam) {
    // Only 'K' is recorded, so the Alt key's own transitions cannot overwrite the slots.
    if (wParam == 'K') g_keyFlags[(lParam >> 31) & 1] = lParam;
    return CallNextHookEx(g_hookA, code, wParam, lParam);
}

TEST_F(HooksTest, KeyboardHooksSeeTheKeystrokeFlags) {
    Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10);
    g_hookA = SetWindowsHookExA(WH_KEYBOARD, KeyFlags, 0, GetCurrentThreadId());
    PlatUserPressKey('K', MOD_ALT);
    EXPECT_EQ(1, g_keyFlags[0] & 0xFFFF);              // repeat count
    EXPECT_EQ(0x25, (g_keyFlags[0] >> 16) & 0xFF);    // scan code
    EXPECT_TRUE(g_keyFlags[0] & (1 << 29));           // Alt down
    EXPECT_FALSE(g_keyFlags[0] & (1 << 30));          // was up
    // On the key-up, bit 30 (the previous key state) is set, because the key was down.
    EXPECT_TRUE(g_keyFlags[1] & (1 << 30));
    EXPECT_TRUE((DWORD)g_keyFlags[1] & 0x80000000u); // released
}

std::vector<int> g_cbtCodes;
LRESULT CALLBACK CbtRecorder(int code, WPARAM wParam, LPARAM lParam) {
    g_cbtCodes.push_back(code);
    if (code == HCBT_CREATEWND) {
        auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
        // lpszName is checked for null before a std::string is built from it. Only the window
        // named "refused" is refused; every other code and window passes on.
        if (cbt->lpcs->lpszName && std::string(cbt->lpcs->lpszName) == "refused") return 1;
    }
    return CallNextHookEx(g_hookA, code, wParam, lParam);
}

TEST_F(HooksTest, ACbtHookCanRefuseAWindow) {
    g_cbtCodes.clear();
    g_hookA = SetWindowsHookExA(WH_CBT, CbtRecorder, 0, GetCurrentThreadId());
    g_log.clear();
    // A refused creation makes CreateWindowExA return 0.
    EXPECT_EQ(0u, CreateWindowExA(0, kLogClass, "refused", WS_POPUP, 0, 0, 1, 1, 0, 0, instance_, nullptr));
    EXPECT_TRUE(g_log.empty()); // refused before WM_NCCREATE
    HWND w = Create(WS_POPUP, 0, 0, 1, 1, 0, 0, 0, "fine");
    DestroyWindow(w);
    // The refused attempt still records HCBT_CREATEWND. The "fine" window then adds one creation
    // code and one destruction code.
    EXPECT_THAT(g_cbtCodes, ElementsAre(HCBT_CREATEWND, HCBT_CREATEWND, HCBT_DESTROYWND));
}

std::atomic<int> g_otherThreadHooked{0};
LRESULT CALLBACK CountOtherThread(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<MSG*>(lParam);
    // The counter is atomic because the worker thread increments it and the main thread reads it.
    // Only WM_USER+1 is counted, so other messages passing through the hook do not change it.
    if (m->message == WM_USER + 1) ++g_otherThreadHooked;
    return CallNextHookEx(g_hookA, code, wParam, lParam);
}

TEST_F(HooksTest, AHookForEveryThreadReachesOtherThreads) {
    g_otherThreadHooked = 0;
    g_hookA = SetWindowsHookExA(WH_GETMESSAGE, CountOtherThread, instance_, 0);
    std::thread t([] {
        // The worker posts to its own thread and retrieves the message there, so the hook
        // installed by the main thread runs on the worker.
        PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);
        MSG m;
        GetMessageA(&m, 0, 0, 0);
    });
    // Joining before the check guarantees that the retrieval, and with it the increment, has
    // already happened.
    t.join();
    EXPECT_EQ(1, g_otherThreadHooked);
    SetLastError(0);
    // A journal-record hook is refused with ERROR_INVALID_HOOK_FILTER. Clearing the error first
    // means the code can only come from this call.
    EXPECT_EQ(0u, SetWindowsHookExA(WH_JOURNALRECORD, CountOtherThread, instance_, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_HOOK_FILTER, GetLastError());
}

} // namespace
