// Threads on one machine at once, as the system runs them: one thread moves, shows, hides,
// raises and destroys windows (OpenGL windows among them, made anew after each destruction)
// and paints what that uncovers, two threads draw OpenGL batches and swaps through the server
// library, one draws DirectDraw fills and blits through the DirectDraw driver on the same
// board, and one stops, slows and restarts the chip now and then (once for longer than a
// wait's bound, so that the chip is given up and found again). The OpenGL threads draw on
// the chip, or (the hardware switched off) in software: into the back buffer or straight
// onto the screen, reading pixels back, and swapping by software blit. A third run switches
// the display between two modes while four threads fill their windows and ask the device's
// capabilities.
//
// Whatever the interleaving: no call deadlocks (a watchdog stops the process), no thread
// takes a lock out of the platform's order (plat/lock_order.h) or keeps one past a call, the
// board sees no impossible work and no ring word is overwritten unread, and every thread
// gets work done. Built with ThreadSanitizer (scripts/thread-stress), every access to shared
// memory is checked on top; CASCADE_STRESS_ROUNDS sets the window thread's rounds (default
// 120, which keeps the run a few seconds).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ddruntime.h"
#include "icd/gl_enums.h"
#include "icdclient.h"
#include "machine/machine.h"
#include "machine_root.h"
#include "plat/lock_order.h"
#include "plat/user.h"
#include "plat/win16.h"
#include "ring_protocol.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kGlThreads = 2;

uint32_t Rounds() {
    const char* s = std::getenv("CASCADE_STRESS_ROUNDS");
    const long n = s ? std::strtol(s, nullptr, 10) : 0;
    return n > 0 ? (uint32_t)n : 120;
}

// What the threads found; each thread adds its own.
class Findings {
public:
    void Add(const std::string& what) {
        std::lock_guard<std::mutex> lock(mu_);
        if (list_.size() < 20) list_.push_back(what);
    }
    std::vector<std::string> List() {
        std::lock_guard<std::mutex> lock(mu_);
        return list_;
    }

private:
    std::mutex mu_;
    std::vector<std::string> list_;
};

// After every call: the calling thread holds no lock of the platform's.
void CheckNothingHeld(Findings& f, const char* who) {
    if (PlatWin16LockDepth() != 0) f.Add(std::string(who) + ": the Win16 lock is still held");
    if (PlatHeldCriticalSections() != 0) f.Add(std::string(who) + ": a critical section is still held");
}

// Stops the process when the stress has not ended within a generous deadline: a deadlock.
class Watchdog {
public:
    explicit Watchdog(std::chrono::minutes limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mu_);
              if (!cv_.wait_for(lock, limit, [this] { return over_; })) {
                  std::fprintf(stderr, "thread stress: no end after %d minutes: a deadlock\n", (int)limit.count());
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            over_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool over_ = false;
    std::thread thread_;
};

// The OpenGL window each drawing thread draws into, as the window thread makes them.
class WindowSlots {
public:
    void Publish(int slot, HWND hwnd) { slots_[slot].store(hwnd); }
    HWND Current(int slot) const { return slots_[slot].load(); }

private:
    std::atomic<HWND> slots_[kGlThreads]{};
};

struct Shared {
    sim::Machine* machine;
    std::string server;
    DCISURFACEINFO surface;
    bool hardware; // the OpenGL threads draw on the chip, else in software
    WindowSlots windows;
    std::atomic<bool> done{false};
    Findings findings;
    // Calls each drawing thread made (the window thread keeps pace with them), and the work
    // that got done.
    std::atomic<uint32_t> attempts[kGlThreads + 1]{};
    std::atomic<uint32_t> glFrames{0}, ddCalls{0}, rounds{0};
};

// Waits until every drawing thread made another call, or the stress is over: the windows
// change while the others draw, round by round.
void AwaitDrawers(const Shared& s) {
    uint32_t since[kGlThreads + 1];
    for (int i = 0; i <= kGlThreads; ++i) since[i] = s.attempts[i];
    for (int i = 0; i <= kGlThreads; ++i)
        while (!s.done && s.attempts[i] == since[i]) std::this_thread::yield();
}

// ---- the window thread ----------------------------------------------------------------------

constexpr const char* kClass = "StressWindow";
constexpr const char* kCoverClass = "StressCover";

// A cover window paints itself, as an application does.
LRESULT CALLBACK CoverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, (HBRUSH)(COLOR_HIGHLIGHT + 1));
    EndPaint(hwnd, &ps);
    return 0;
}

HWND NewGlWindow(Shared& s, sim::IcdClient& client, std::mt19937& rng, int slot) {
    const DWORD style = slot == 0 ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    HWND hwnd = CreateWindowExA(0, kClass, "gl", style, 20 + (int)(rng() % 300), 20 + (int)(rng() % 200), 160, 120,
                                0, 0, 0, nullptr);
    if (!hwnd || client.setPixelFormat(hwnd, 2, &s.surface) != 1) s.findings.Add("an OpenGL window got no format");
    return hwnd;
}

// One change of the layout on a window: a move (with a new size or without), a hide and
// show, or a raise.
void ChangeLayout(HWND hwnd, std::mt19937& rng) {
    switch (rng() % 4) {
    case 0:
        SetWindowPos(hwnd, 0, (int)(rng() % 500), (int)(rng() % 380), 60 + (int)(rng() % 200), 40 + (int)(rng() % 150),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case 1:
        ShowWindow(hwnd, SW_HIDE);
        ShowWindow(hwnd, SW_SHOWNA);
        break;
    case 2:
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    default:
        MoveWindow(hwnd, (int)(rng() % 500), (int)(rng() % 380), 160, 120, TRUE);
        break;
    }
}

void WindowThread(Shared& s) {
    sim::IcdClient client(s.server.c_str());
    std::mt19937 rng(7);
    HWND gl[kGlThreads] = {};
    std::vector<HWND> covers;
    for (int i = 0; i < 3; ++i)
        covers.push_back(CreateWindowExA(0, kCoverClass, "cover", (i ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_VISIBLE,
                                         40 * i, 30 * i, 200, 150, 0, 0, 0, nullptr));
    const uint32_t rounds = Rounds();
    for (uint32_t r = 0; r < rounds; ++r) {
        const int slot = (int)(r % kGlThreads);
        // Now and then an OpenGL window goes (its drawable with it) and another takes its place.
        if (!gl[slot] || r % 16 == (uint32_t)slot) {
            if (gl[slot]) DestroyWindow(gl[slot]);
            gl[slot] = NewGlWindow(s, client, rng, slot);
            s.windows.Publish(slot, gl[slot]);
        }
        ChangeLayout(rng() % 2 ? gl[slot] : covers[rng() % covers.size()], rng);
        // What the change uncovered is painted (backgrounds, frames) as the thread's
        // messages run.
        MSG m;
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        CheckNothingHeld(s.findings, "window thread");
        ++s.rounds;
        AwaitDrawers(s);
    }
    for (HWND h : gl) DestroyWindow(h);
    for (HWND h : covers) DestroyWindow(h);
    CheckNothingHeld(s.findings, "window thread");
}

// ---- the OpenGL threads -------------------------------------------------------------------------

// A frame's batch: a clear and a strip of wide triangles; in software, into the back buffer
// or onto the screen, whose pixels it then reads back.
void FillBatch(sim::IcdBatch& batch, bool hardware, std::mt19937& rng, uint32_t (&pixels)[16]) {
    batch.addWord(MSG_InitDDContext, 0);
    const uint32_t buffer = rng() % 2 ? GL_FRONT : GL_BACK;
    if (!hardware) {
        batch.addWord(MSG_DrawBuffer, buffer);
        batch.addWord(MSG_ReadBuffer, buffer);
    }
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {(float)(rng() % 2), 0.5f, 1.0f, 1.0f}};
    batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ringtest::AddWideStrip(batch, 6, 150, 110);
    if (!hardware)
        batch.add<MsgReadPixels>(MSG_ReadPixels) = {MSG_ReadPixels, (int32_t)(rng() % 100), (int32_t)(rng() % 80), 4, 4,
                                                    GL_RGBA, GL_UNSIGNED_BYTE, sizeof pixels,
                                                    reinterpret_cast<uintptr_t>(pixels)};
    batch.end();
}

void GlThread(Shared& s, int slot) {
    sim::IcdClient client(s.server.c_str());
    std::mt19937 rng(100 + slot);
    uint32_t pixels[16];
    HWND current = 0;
    IcdContext* gc = nullptr;
    for (; !s.done; ++s.attempts[slot]) {
        const HWND hwnd = s.windows.Current(slot);
        if (hwnd != current) {
            if (gc) {
                client.releaseContext(gc);
                client.deleteContext(gc);
            }
            current = hwnd;
            gc = client.createContext(2);
            if (gc) client.makeCurrent(0x77, gc, hwnd); // 0 when the window went already
            CheckNothingHeld(s.findings, "OpenGL thread");
            continue;
        }
        sim::IcdBatch batch;
        FillBatch(batch, s.hardware, rng, pixels);
        const int32_t drawn = client.attention(hwnd, batch);
        CheckNothingHeld(s.findings, "OpenGL thread");
        if (drawn && client.swapBuffers(hwnd)) ++s.glFrames;
        CheckNothingHeld(s.findings, "OpenGL thread");
    }
    if (gc) {
        client.releaseContext(gc);
        client.deleteContext(gc);
    }
}

// ---- the DirectDraw thread ------------------------------------------------------------------------

void DdThread(Shared& s, sim::DdRuntime& rt, sim::DdSurface* primary, sim::DdSurface* offscreen) {
    std::mt19937 rng(3);
    for (; !s.done; ++s.attempts[kGlThreads]) {
        const LONG x = (LONG)(rng() % (kWidth - 64)), y = (LONG)(rng() % (kHeight - 64));
        const RECT where{x, y, x + 16 + (LONG)(rng() % 48), y + 16 + (LONG)(rng() % 48)};
        DDBLTFX fx{};
        fx.dwFillColor = rng() & 0xFFFF;
        sim::DdCall call{};
        switch (rng() % 3) {
        case 0: call = rt.Blt(primary, where, nullptr, nullptr, DDBLT_COLORFILL, fx); break;
        case 1: {
            const RECT from{0, 0, where.right - where.left, where.bottom - where.top};
            fx.dwROP = SRCCOPY;
            call = rt.Blt(primary, where, offscreen, &from, DDBLT_ROP, fx);
            break;
        }
        default: {
            const RECT part{0, 0, 64, 64};
            call = rt.Blt(offscreen, part, nullptr, nullptr, DDBLT_COLORFILL, fx);
            break;
        }
        }
        if (call.Ok()) ++s.ddCalls;
        CheckNothingHeld(s.findings, "DirectDraw thread");
    }
}

// ---- the chip's rhythm ------------------------------------------------------------------------------

// Waits until the machine's clock (moved on by every register read) has moved `ms`, or the
// stress is over.
void AwaitClock(const Shared& s, DWORD ms) {
    const DWORD since = GetTickCount();
    while (!s.done && GetTickCount() - since < ms) std::this_thread::yield();
}

// Waits until the window thread got `rounds` more rounds done, or the stress is over.
void AwaitRounds(const Shared& s, uint32_t rounds) {
    const uint32_t since = s.rounds;
    while (!s.done && s.rounds - since < rounds) std::this_thread::yield();
}

// The bound of the drivers' waits on this machine's ring: both tell their waits the longest
// list it holds (each module keeps its own, out of this program's reach).
constexpr uint32_t kStressRingBuffer = 0x100;
const DWORD kStressWaitBound = ChipWaitMs(DlpLongestList(kStressRingBuffer));

void ChipThread(Shared& s) {
    sim::Board& b = s.machine->board();
    for (uint32_t phase = 0; !s.done; ++phase) {
        switch (phase % 3) {
        case 0: // runs at once
            b.SetMode(sim::EngineMode::Immediate);
            AwaitRounds(s, 8);
            break;
        case 1: // runs slowly, behind its writers
            ringtest::RunSlowly(b, 3);
            AwaitRounds(s, 4);
            break;
        default:
            // Stops: the first time for longer than a wait's bound (the chip is given up,
            // and found again once it runs), else for less.
            b.SetMode(sim::EngineMode::Stopped);
            AwaitClock(s, phase == 2 ? kStressWaitBound * 3 / 2 : kStressWaitBound / 4);
            break;
        }
    }
    b.SetMode(sim::EngineMode::Immediate);
}

DWORD WINAPI RunBody(LPVOID body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

// A thread of the platform's running `body`, which must outlive it.
HANDLE StartThread(std::function<void()>& body) { return CreateThread(nullptr, 0, RunBody, &body, 0, nullptr); }

sim::MachineConfig StressMachine() {
    sim::MachineConfig m;
    m.board.width = kWidth;
    m.board.height = kHeight;
    m.board.bytesPerPixel = 2;
    m.board.memorySize = 8u << 20;
    m.board.screenOffset = 0; // the DirectDraw driver counts ring offsets from board offset 0
    m.board.ringBufferSize = kStressRingBuffer; // buffers switch often, and a wait's bound stays short
    return m;
}

void RunStress(bool hardware) {
    sim::Machine machine(StressMachine());
    sim::Board& board = machine.board();
    // A wait polls at most for its bound before it gives the chip up.
    board.SetSpinLimit(4 * 2000 * sim::Board::kReadsPerMillisecond);
    Findings spins;
    board.SetSpinFailureHandler([&](const std::string& m) { spins.Add("a wait that would never end: " + m); });
    PlatUserReset();
    PlatUserSetScreenSize(kWidth, kHeight);
    PlatLockOrderReset();
    sim::SetServerOption("HWAccel", hardware ? 1 : 0);
    sim::SetServerOption("HWDlp", 1);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    cls.lpszClassName = kClass;
    RegisterClassA(&cls);
    cls.lpfnWndProc = CoverProc;
    cls.lpszClassName = kCoverClass;
    RegisterClassA(&cls);

    // The DirectDraw driver from the install image, in the machine's system directory.
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(BuildLibDir()).parent_path() / "dist" / "WINDOWS" / "SYSTEM" / "DDHAL.DLL",
                  fs::path(machine.root()) / "c" / "WINDOWS" / "SYSTEM" / "DDHAL.DLL");
    sim::DdRuntime rt(machine);
    ASSERT_TRUE(rt.Loaded());
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    std::vector<sim::DdSurface*> primary, offscreen;
    ASSERT_TRUE(rt.CreateSurfaces(desc, &primary).Ok());
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 64;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ASSERT_TRUE(rt.CreateSurfaces(desc, &offscreen).Ok());

    Shared s{&machine, BuildLibDir() + "/glserver.so", machine.display().PrimarySurface(), hardware};
    {
        sim::IcdClient loaded(s.server.c_str()); // attached once here, before the threads
        ASSERT_TRUE(loaded.loaded());
        Watchdog watchdog(std::chrono::minutes(10));
        // Threads of the platform's, as a program starts them: the server hears of each
        // (its thread records are made and freed at thread attach and detach).
        std::vector<std::function<void()>> bodies;
        for (int slot = 0; slot < kGlThreads; ++slot) bodies.push_back([&s, slot] { GlThread(s, slot); });
        bodies.push_back([&] { DdThread(s, rt, primary[0], offscreen[0]); });
        bodies.push_back([&] { ChipThread(s); });
        std::function<void()> windowBody = [&] { WindowThread(s); };
        std::vector<HANDLE> drawers;
        for (std::function<void()>& body : bodies) drawers.push_back(StartThread(body));
        HANDLE windows = StartThread(windowBody);
        WaitForSingleObject(windows, INFINITE);
        CloseHandle(windows);
        s.done = true;
        for (HANDLE h : drawers) {
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
    }

    for (const std::string& f : s.findings.List()) ADD_FAILURE() << f;
    for (const std::string& f : spins.List()) ADD_FAILURE() << f;
    char order[160];
    EXPECT_EQ(PlatLockOrderFaults(order, sizeof order), 0u) << order;
    EXPECT_EQ(board.OverwrittenUnreadWords(), 0u);
    for (const std::string& f : board.Faults()) ADD_FAILURE() << "the board: " << f;
    for (const std::string& e : machine.display().Errors()) ADD_FAILURE() << "the display driver: " << e;
    EXPECT_EQ(s.rounds.load(), Rounds());
    EXPECT_GT(s.glFrames.load(), 0u) << "no OpenGL frame was drawn and swapped";
    EXPECT_GT(s.ddCalls.load(), 0u) << "no DirectDraw call was carried out";
    PlatUserReset();
}

TEST(ThreadStress, WindowsMoveAndGoWhileOpenGlAndDirectDrawDrawOnOneChip) { RunStress(true); }

// ---- display mode changes under GDI's drawing -------------------------------------------------------

// A window's DC filled and the screen's depth and size asked, as an application paints.
void FillAndAsk(HWND hwnd, HBRUSH brush) {
    HDC dc = GetDC(hwnd);
    const RECT all{0, 0, 120, 90};
    FillRect(dc, &all, brush);
    GetDeviceCaps(dc, BITSPIXEL);
    GetDeviceCaps(dc, HORZRES);
    ReleaseDC(hwnd, dc);
}

// One thread switches the display between two modes (size and depth) while four others fill
// their windows' DCs and ask the device's capabilities: the switch of the board's screen and
// its clear to black take their turn with GDI's drawing on the screen, and every GDI call sees
// one mode whole.
TEST(ThreadStress, DisplayModeChangesWhileGdiDrawsOnWindows) {
    constexpr int kFillers = 4;
    sim::MachineConfig config = StressMachine();
    config.board.screenReserve = 800 * 600 * 4;
    sim::Machine machine(config);
    machine.display().SetModes({{640, 480, 16, 60, 0}, {800, 600, 32, 60, 0}});
    PlatUserReset();
    PlatUserSetScreenSize(kWidth, kHeight);
    PlatLockOrderReset();
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = kClass;
    RegisterClassA(&cls);
    HWND windows[kFillers];
    for (int i = 0; i < kFillers; ++i)
        windows[i] = CreateWindowExA(0, kClass, "fill", WS_POPUP | WS_VISIBLE, 30 + 140 * i, 40 + 60 * i, 120, 90, 0, 0,
                                     0, nullptr);

    Findings findings;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> calls[kFillers]{};
    std::vector<std::function<void()>> bodies;
    for (int i = 0; i < kFillers; ++i)
        bodies.push_back([&, i] {
            HBRUSH brush = CreateSolidBrush(RGB(40 * i, 200, 255 - 40 * i));
            for (; !done; ++calls[i]) {
                FillAndAsk(windows[i], brush);
                CheckNothingHeld(findings, "GDI thread");
            }
            DeleteObject(brush);
        });
    const uint32_t changes = Rounds() / 4;
    std::function<void()> modeBody = [&] {
        for (uint32_t n = 0; n < changes; ++n) {
            DEVMODEA m{};
            m.dmSize = sizeof m;
            m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
            m.dmPelsWidth = n % 2 ? 640 : 800;
            m.dmPelsHeight = n % 2 ? 480 : 600;
            m.dmBitsPerPel = n % 2 ? 16 : 32;
            if (ChangeDisplaySettingsA(&m, 0) != DISP_CHANGE_SUCCESSFUL) findings.Add("a listed mode was refused");
            CheckNothingHeld(findings, "mode thread");
            // Each filler draws at least once in every mode.
            for (int i = 0; i < kFillers; ++i)
                for (const uint32_t since = calls[i]; calls[i] == since;) std::this_thread::yield();
        }
    };
    {
        Watchdog watchdog(std::chrono::minutes(10));
        std::vector<HANDLE> threads;
        for (std::function<void()>& body : bodies) threads.push_back(StartThread(body));
        HANDLE modes = StartThread(modeBody);
        WaitForSingleObject(modes, INFINITE);
        CloseHandle(modes);
        done = true;
        for (HANDLE h : threads) {
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
    }
    for (const std::string& f : findings.List()) ADD_FAILURE() << f;
    char order[160];
    EXPECT_EQ(PlatLockOrderFaults(order, sizeof order), 0u) << order;
    EXPECT_EQ(machine.board().Width(), changes % 2 ? 800u : 640u);
    for (HWND h : windows) DestroyWindow(h);
    PlatUserReset();
}

// The processor reads and writes the screen the window manager repaints.
TEST(ThreadStress, WindowsMoveAndGoWhileSoftwareBatchesDrawOnTheScreen) { RunStress(false); }

} // namespace
