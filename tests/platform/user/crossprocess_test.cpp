// What USER shares between processes under one machine root: registered message numbers,
// taken hot keys, and the directory of top-level windows with posting to them. The second
// process is a fork that reports through a pipe and ends with _exit.
#include <gmock/gmock.h>

#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "thread_wait.h"
#include "user_fixture.h"

namespace {

class CrossProcessTest : public UserTest {
protected:
    // Runs `child` in a forked process; what it writes to the pipe comes back.
    struct Child {
        pid_t pid = -1;
        int toParent = -1, toChild = -1;
    };
    template <typename F>
    Child Start(F child) {
        int up[2], down[2];
        EXPECT_EQ(0, pipe(up));
        EXPECT_EQ(0, pipe(down));
        pid_t pid = ForkProcess();
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            child(up[1], down[0]);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        return Child{pid, up[0], down[1]};
    }
    static void Send(int fd, uint32_t v) { ASSERT_EQ((ssize_t)sizeof v, write(fd, &v, sizeof v)); }
    static uint32_t Receive(int fd) {
        uint32_t v = 0;
        EXPECT_TRUE(ReadWithin(fd, &v, sizeof v));
        return v;
    }
    static int Finish(Child& c) {
        close(c.toChild);
        const int status = AwaitChild(c.pid);
        close(c.toParent);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(CrossProcessTest, RegisteredMessagesHaveOneNumberOnTheMachine) {
    UINT mine = RegisterWindowMessageA("Corvane Activate Message");
    Child c = Start([](int up, int) {
        uint32_t fresh = RegisterWindowMessageA("Corvane View Reset Message");
        uint32_t old = RegisterWindowMessageA("CORVANE ACTIVATE MESSAGE");
        (void)!write(up, &fresh, sizeof fresh);
        (void)!write(up, &old, sizeof old);
    });
    UINT theirsFresh = Receive(c.toParent);
    UINT theirsOld = Receive(c.toParent);
    EXPECT_EQ(0, Finish(c));
    EXPECT_EQ(mine, theirsOld);
    EXPECT_EQ(theirsFresh, RegisterWindowMessageA("corvane view reset message"));
    EXPECT_NE(mine, theirsFresh);
}

TEST_F(CrossProcessTest, AHotKeyTakenByAnotherProcessIsRefusedUntilItGoes) {
    Child c = Start([](int up, int down) {
        uint32_t ok = RegisterHotKey(0, 1, MOD_CONTROL | MOD_ALT, 'L');
        (void)!write(up, &ok, sizeof ok);
        uint32_t go;
        (void)!read(down, &go, sizeof go); // hold it until told
    });
    ASSERT_EQ(1u, Receive(c.toParent));
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(w, 1, MOD_ALT | MOD_CONTROL, 'L'));
    EXPECT_EQ((DWORD)ERROR_HOTKEY_ALREADY_REGISTERED, GetLastError());
    EXPECT_TRUE(RegisterHotKey(w, 2, MOD_ALT, 'L'));
    Send(c.toChild, 1);
    EXPECT_EQ(0, Finish(c));
    EXPECT_TRUE(RegisterHotKey(w, 1, MOD_ALT | MOD_CONTROL, 'L')); // its process is gone
}

TEST_F(CrossProcessTest, AnotherProcessFindsAndPostsToTopLevelWindows) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.hInstance = instance_;
    wc.lpszClassName = "LumetraClass";
    RegisterClassA(&wc);
    HWND resident = Create(WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0, "Lumetra  NT", "LumetraClass");
    ASSERT_TRUE(RegisterHotKey(resident, 5, MOD_SHIFT, VK_F9));
    Child c = Start([](int up, int) {
        uint32_t found = FindWindowA("lumetraclass", nullptr);
        uint32_t byTitle = FindWindowA(nullptr, "LUMETRA  NT");
        uint32_t posted = found && PostMessageA(found, 1995, 0, WM_LBUTTONDBLCLK);
        PlatUserPressKey(VK_F9, MOD_SHIFT); // a hot key of the other process
        uint32_t missing = FindWindowA("NoSuchClass", nullptr);
        (void)!write(up, &found, sizeof found);
        (void)!write(up, &byTitle, sizeof byTitle);
        (void)!write(up, &posted, sizeof posted);
        (void)!write(up, &missing, sizeof missing);
    });
    EXPECT_EQ(resident, Receive(c.toParent));
    EXPECT_EQ(resident, Receive(c.toParent));
    EXPECT_EQ(1u, Receive(c.toParent));
    EXPECT_EQ(0u, Receive(c.toParent));
    EXPECT_EQ(0, Finish(c));
    MSG m;
    std::vector<UINT> got;
    while (got.size() < 2 && GetMessageA(&m, 0, 0, 0)) {
        got.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_THAT(got, ::testing::UnorderedElementsAre(1995u, (UINT)WM_HOTKEY));
    auto notify = Logged(resident, 1995);
    ASSERT_EQ(1u, notify.size());
    EXPECT_EQ(WM_LBUTTONDBLCLK, notify[0].lParam);
    auto hot = Logged(resident, WM_HOTKEY);
    ASSERT_EQ(1u, hot.size());
    EXPECT_EQ(5u, hot[0].wParam);
    DestroyWindow(resident);
    UnregisterClassA("LumetraClass", instance_);
}

// A mailbox that moves to another machine root has ended its old listener when the move
// returns: a thread still ending while this process forks could leave the child a lock held.
TEST_F(CrossProcessTest, AMailboxThatMovesLeavesNoListenerBehind) {
    ASSERT_NE(0u, Create(WS_OVERLAPPED, 0, 0, 10, 10));
    const size_t listening = ThreadsOfThisProcess().size();
    TempMachineRoot other;
    PlatSetMachineRoot(other.path().c_str());
    ASSERT_NE(0u, Create(WS_OVERLAPPED, 0, 0, 10, 10));
    EXPECT_EQ(listening, ThreadsOfThisProcess().size());
    PlatSetMachineRoot(root_.path().c_str());
}

} // namespace
