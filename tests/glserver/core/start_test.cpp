// Programs started while other threads of the starting process hold locks or wait for the
// starting thread, from inside DLL entries, two at once, and while other threads work inside
// GDI, the loader, the registry or OpenGL batches of the server library, in software or on
// the chip. A program is a process of its own, a fresh image with nothing of the starting
// process: the start returns whatever the other threads hold or wait for, and the program
// builds the machine described under the root, draws a window with GDI and with the server
// library it loads, reads the registry and ends.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "entry_action.h"
#include "fresh_screen.h"
#include "icd/gl_enums.h"
#include "icdclient.h"
#include "machine/machine.h"
#include "machine_root.h"
#include "machine_wait.h"
#include "plat/machine.h"
#include "plat/process.h"
#include "plat/user.h"
#include "plat/win16.h"
#include "ring_protocol.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace {

constexpr const char* kProgramClass = "StartedProgramWindow";
constexpr const char* kOptionsKey = "SOFTWARE\\Corvane\\ICD\\Cascade4\\Options";
constexpr int kTries = 4;

std::string LibraryPath() { return BuildLibDir() + "/glserver.so"; }

// The screen as the display driver describes it to the server (set by the test).
DCISURFACEINFO g_screen;

// An OpenGL batch that clears and draws triangles over a `width` x `height` window.
sim::IcdBatch TriangleBatch(float width, float height) {
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
    ringtest::AddWideStrip(batch, 32, width, height);
    batch.end();
    return batch;
}

// The started program, in its own process: 0 when it drew its window with GDI and with the
// server library it loads, and read the server's options; else the step that failed.
DWORD DrawLoadAndRead(const PlatProgramStart*, void*) {
    sim::MachineConfig config;
    const char* root = PlatGetMachineRoot();
    if (!root || !sim::Machine::LoadDescription(root, config)) return 6;
    sim::Machine machine(config);
    FreshScreen(kProgramClass);
    DCISURFACEINFO screen = machine.display().PrimarySurface();
    HWND hwnd = CreateWindowExA(0, kProgramClass, "", WS_POPUP | WS_VISIBLE, 300, 200, 60, 40, 0, 0, 0, nullptr);
    HDC dc = hwnd ? GetDC(hwnd) : 0;
    const RECT r{0, 0, 60, 40};
    if (!dc || !FillRect(dc, &r, (HBRUSH)GetStockObject(GRAY_BRUSH))) return 1;
    sim::IcdClient client(LibraryPath().c_str());
    IcdContext* gc = client.loaded() && client.setPixelFormat(hwnd, 2, &screen) ? client.createContext(2) : nullptr;
    if (!gc || !client.makeCurrent(dc, gc, hwnd)) return 2;
    sim::IcdBatch batch = TriangleBatch(60, 40);
    const bool drawn = client.attention(hwnd, batch) == 1;
    client.releaseContext(gc);
    client.deleteContext(gc);
    ReleaseDC(hwnd, dc);
    if (!drawn || !DestroyWindow(hwnd)) return 3;
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 4;
    DWORD value = 0, size = sizeof value;
    const LONG read = RegQueryValueExA(key, "HWAccel", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? 0 : 5;
}

// Starts the program by its name alone, found on the search path as one program names
// another; its process, or 0.
HANDLE StartProgram() {
    char line[] = "STARTED";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Waits for the program's end, ending it when it does not end in time: its exit code, -1
// when it had to be ended, -2 when it never started.
int64_t ExitCodeOf(HANDLE process) {
    if (!process) return -2;
    const bool inTime = WaitForExit(process);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return inTime ? (int64_t)code : -1;
}

int64_t RunProgram() { return ExitCodeOf(StartProgram()); }

// A thread of the platform's (the server hears of it) that makes its work with `prepare`
// and then does it over and over until the object goes.
class BusyThread {
public:
    using Step = std::function<void()>;
    explicit BusyThread(std::function<Step()> prepare) : prepare_(std::move(prepare)) {
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~BusyThread() {
        stop_ = true;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    // Waits until the thread did `steps` more steps; false when it never did.
    bool AwaitSteps(uint64_t steps) {
        const uint64_t until = steps_ + steps;
        const auto deadline = std::chrono::steady_clock::now() + kMachineWaitLimit;
        while (steps_ < until && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return steps_ >= until;
    }

private:
    static DWORD WINAPI Run(LPVOID self) {
        auto* t = static_cast<BusyThread*>(self);
        const Step step = t->prepare_();
        for (; !t->stop_; ++t->steps_) step();
        return 0;
    }
    std::function<Step()> prepare_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> steps_{0};
    HANDLE thread_ = 0;
};

BusyThread::Step DrawOnAMemoryDc() {
    return [] {
        HDC dc = CreateCompatibleDC(0);
        HBITMAP bitmap = CreateBitmap(256, 256, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT r{0, 0, 256, 256};
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        StretchBlt(dc, 0, 0, 256, 256, dc, 0, 0, 128, 128, SRCCOPY);
        TextOutA(dc, 4, 4, "busy", 4);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    };
}

BusyThread::Step LoadAndFreeALibrary() {
    return [] {
        GetModuleHandleA("USER32.DLL");
        if (HMODULE library = LoadLibraryA(LibraryPath().c_str())) {
            GetProcAddress(library, "ClientGLDrvEscape");
            FreeLibrary(library);
        }
    };
}

BusyThread::Step WriteAndReadTheRegistry() {
    return [] {
        HKEY key = 0;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Busy", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        DWORD value = 7, size = sizeof value;
        RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegQueryValueExA(key, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
    };
}

// A client of the thread's own with a context current on `window`, given back when it goes.
struct GlSession {
    explicit GlSession(HWND window)
        : window(window), gc(client.createContext(2)), batch(TriangleBatch(200, 150)) {
        client.makeCurrent(GetDC(window), gc, window);
    }
    ~GlSession() {
        client.releaseContext(gc);
        client.deleteContext(gc);
    }
    HWND window;
    sim::IcdClient client{LibraryPath().c_str()};
    IcdContext* gc;
    sim::IcdBatch batch;
};

// Batches on `window`, cleared and drawn with triangles.
std::function<BusyThread::Step()> DrawBatches(HWND window) {
    return [window] {
        auto session = std::make_shared<GlSession>(window);
        return [session] { session->client.attention(session->window, session->batch); };
    };
}

// Ends the test program when what it guards has not come back by the deadline: a start that
// waited for another thread, which lets go only after the start returned, never returns.
class Deadline {
public:
    explicit Deadline(std::string what) : what_(std::move(what)), watch_([this] { Watch(); }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        watch_.join();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, kMachineWaitLimit, [this] { return over_; })) return;
        fprintf(stderr, "a start never returned: %s\n", what_.c_str());
        abort();
    }
    std::string what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::thread watch_;
};

// The starting thread and another thread of the process. The other thread takes hold of
// something, says so (`holding`) and lets go only once the starting thread's start has
// returned (`started`), each case in its own way; the starting thread starts the program
// once the other holds (`entered` tells the other that the starting thread is where it
// starts from).
struct Scene {
    Scene() {
        InitializeCriticalSection(&section);
        InitializeCriticalSection(&workerSection);
        window = CreateWindowExA(0, kProgramClass, "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    }
    ~Scene() {
        DestroyWindow(window);
        DeleteCriticalSection(&section);
        DeleteCriticalSection(&workerSection);
        for (HANDLE e : {running, entered, holding, started}) CloseHandle(e);
    }
    static HANDLE Event() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    HANDLE running = Event(), entered = Event(), holding = Event(), started = Event();
    CRITICAL_SECTION section, workerSection;
    HWND window = 0;                   // the starting thread's
    HANDLE mine = 0, others = 0;       // the programs the two threads started
};

void Await(HANDLE event) { WaitForSingleObject(event, INFINITE); }

// ---- the other thread ----

void WaitForTheStartInASection(Scene& s) {
    EnterCriticalSection(&s.section);
    SetEvent(s.holding);
    Await(s.started);
    LeaveCriticalSection(&s.section);
}

void HoldTheWin16Lock(Scene& s) {
    PlatEnterWin16Lock();
    SetEvent(s.holding);
    Await(s.started);
    PlatLeaveWin16Lock();
}

DWORD WINAPI HeldWorker(LPVOID scene) {
    Scene& s = *static_cast<Scene*>(scene);
    Await(s.started);
    EnterCriticalSection(&s.workerSection);
    LeaveCriticalSection(&s.workerSection);
    return 0;
}

void AwaitAHeldWorkerInASection(Scene& s) {
    EnterCriticalSection(&s.section);
    HANDLE worker = CreateThread(nullptr, 0, HeldWorker, &s, 0, nullptr);
    SetEvent(s.holding);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    LeaveCriticalSection(&s.section);
}

// Answered once the starting thread reads its messages again, after its start.
void SendToTheStarterInASection(Scene& s) {
    EnterCriticalSection(&s.section);
    SetEvent(s.holding);
    SendMessageA(s.window, WM_USER, 0, 0);
    LeaveCriticalSection(&s.section);
}

void AwaitTheWin16LockInASection(Scene& s) {
    EnterCriticalSection(&s.section);
    SetEvent(s.holding);
    PlatEnterWin16Lock();
    PlatLeaveWin16Lock();
    LeaveCriticalSection(&s.section);
}

void AwaitTheStartersSection(Scene& s) {
    SetEvent(s.holding);
    EnterCriticalSection(&s.section);
    LeaveCriticalSection(&s.section);
}

// Starts a program while the starting thread is where it starts from.
void StartToo(Scene& s) {
    Await(s.entered);
    s.others = StartProgram();
    SetEvent(s.holding);
}

// ---- the starting thread ----

void StartWhenHeld(Scene& s) {
    SetEvent(s.entered);
    Await(s.holding);
    s.mine = StartProgram();
    SetEvent(s.started);
}

void StartInProcessAttach(Scene& s) {
    SetEntryAction([&s](DWORD reason) {
        if (reason == DLL_PROCESS_ATTACH) StartWhenHeld(s);
    });
    HMODULE module = LoadLibraryA(STARTENTRY_FILE);
    SetEntryAction(nullptr);
    FreeLibrary(module);
}

DWORD WINAPI NothingOfItsOwn(LPVOID) { return 0; }

void StartInThreadAttach(Scene& s) {
    HMODULE module = LoadLibraryA(STARTENTRY_FILE);
    std::atomic<bool> once{false};
    SetEntryAction([&s, &once](DWORD reason) {
        if (reason == DLL_THREAD_ATTACH && !once.exchange(true)) StartWhenHeld(s);
    });
    HANDLE thread = CreateThread(nullptr, 0, NothingOfItsOwn, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    SetEntryAction(nullptr);
    FreeLibrary(module);
}

void EnterTheWin16Lock(Scene&) { PlatEnterWin16Lock(); }
void LeaveTheWin16Lock(Scene&) { PlatLeaveWin16Lock(); }
void EnterTheSection(Scene& s) { EnterCriticalSection(&s.section); }
void LeaveTheSection(Scene& s) { LeaveCriticalSection(&s.section); }

struct StartCase {
    const char* what;
    void (*before)(Scene&); // the starting thread, before the other thread runs (or nullptr)
    void (*other)(Scene&);
    void (*start)(Scene&);
    void (*after)(Scene&); // the starting thread, after its start (or nullptr)
};

const StartCase kStartCases[] = {
    {"another thread waits inside a critical section for an event set after the start", nullptr,
     WaitForTheStartInASection, StartWhenHeld, nullptr},
    {"another thread holds the Win16 lock", nullptr, HoldTheWin16Lock, StartWhenHeld, nullptr},
    {"another thread waits inside a section for a worker held until after the start", nullptr,
     AwaitAHeldWorkerInASection, StartWhenHeld, nullptr},
    {"another thread, inside a section, sends a message to the starting thread's window", nullptr,
     SendToTheStarterInASection, StartWhenHeld, nullptr},
    {"the starting thread holds the Win16 lock, which another thread waits for inside a section",
     EnterTheWin16Lock, AwaitTheWin16LockInASection, StartWhenHeld, LeaveTheWin16Lock},
    {"the starting thread holds a critical section, which another thread waits for", EnterTheSection,
     AwaitTheStartersSection, StartWhenHeld, LeaveTheSection},
    {"inside DLL_PROCESS_ATTACH while another thread waits inside a section", nullptr, WaitForTheStartInASection,
     StartInProcessAttach, nullptr},
    {"inside DLL_THREAD_ATTACH while another thread waits inside a section", nullptr, WaitForTheStartInASection,
     StartInThreadAttach, nullptr},
    {"inside DLL_PROCESS_ATTACH while another thread starts a program", nullptr, StartToo, StartInProcessAttach,
     nullptr},
    {"inside DLL_THREAD_ATTACH while another thread starts a program", nullptr, StartToo, StartInThreadAttach,
     nullptr},
};

struct OtherThread {
    void (*part)(Scene&);
    Scene* scene;
    // Runs once its thread's DLL_THREAD_ATTACH calls are made: they wait for the loader's
    // lock, which the starting thread may hold from then on.
    static DWORD WINAPI Run(LPVOID self) {
        auto* t = static_cast<OtherThread*>(self);
        SetEvent(t->scene->running);
        t->part(*t->scene);
        return 0;
    }
};

// Waits for `thread` to end, reading the messages sent to this thread meanwhile.
void JoinReadingMessages(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG m;
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    CloseHandle(thread);
}

// Plays a case; the programs started in it.
void Play(const StartCase& c, Scene& s) {
    Deadline deadline(c.what);
    if (c.before) c.before(s);
    OtherThread other{c.other, &s};
    HANDLE thread = CreateThread(nullptr, 0, OtherThread::Run, &other, 0, nullptr);
    Await(s.running);
    c.start(s);
    if (c.after) c.after(s);
    JoinReadingMessages(thread);
}

class StartedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        FreshScreen(kProgramClass);
        std::ofstream(machine_.root() + "/c/WINDOWS/STARTED.EXE").put('\0');
        ASSERT_TRUE(machine_.SaveDescription());
        g_screen = machine_.display().PrimarySurface();
        PlatSetProgramHandler("STARTED.EXE", DrawLoadAndRead, nullptr, PLAT_PROGRAM_OWN_PROCESS);
    }
    void TearDown() override {
        PlatSetProgramHandler("STARTED.EXE", nullptr, nullptr, 0);
        PlatUserReset();
    }

    // Starts the program `kTries` times while `busy` works; every start ends with 0.
    void StartWhileBusy(const char* inside, std::function<BusyThread::Step()> busy) {
        BusyThread thread(std::move(busy));
        ASSERT_TRUE(thread.AwaitSteps(2)) << inside << ": the busy thread did no work";
        for (int i = 0; i < kTries; ++i) {
            ASSERT_EQ(RunProgram(), 0) << "started while another thread was " << inside << ", try " << i;
            ASSERT_TRUE(thread.AwaitSteps(1)) << inside;
        }
    }

    sim::Machine machine_;
};

// The other thread lets go only after the start returned: a start that waited for it would
// never return (the deadline ends the test program then).
TEST_F(StartedProgram, StartsWhateverTheOtherThreadsHoldOrWaitFor) {
    sim::SetServerOption("HWAccel", 0);
    for (const StartCase& c : kStartCases) {
        Scene s;
        Play(c, s);
        EXPECT_EQ(ExitCodeOf(s.mine), 0) << c.what;
        if (c.other == StartToo) {
            EXPECT_EQ(ExitCodeOf(s.others), 0) << c.what << ": the other thread's program";
        }
    }
}

TEST_F(StartedProgram, RunsWhileAnotherThreadIsInGdiTheLoaderOrTheRegistry) {
    sim::SetServerOption("HWAccel", 0);
    const struct {
        const char* inside;
        std::function<BusyThread::Step()> busy;
    } kCases[] = {
        {"inside GDI", DrawOnAMemoryDc},
        {"inside the loader", LoadAndFreeALibrary},
        {"inside the registry", WriteAndReadTheRegistry},
    };
    for (const auto& c : kCases) StartWhileBusy(c.inside, c.busy);
}

TEST_F(StartedProgram, RunsWhileAnotherThreadDrawsOpenGlBatches) {
    sim::IcdClient client(LibraryPath().c_str());
    ASSERT_TRUE(client.loaded());
    for (const uint32_t hwAccel : {0u, 1u}) {
        sim::SetServerOption("HWAccel", hwAccel);
        HWND window = CreateWindowExA(0, kProgramClass, "", WS_POPUP | WS_VISIBLE, 20, 20, 200, 150, 0, 0, 0, nullptr);
        ASSERT_EQ(client.setPixelFormat(window, 2, &g_screen), 1);
        StartWhileBusy(hwAccel ? "inside a batch on the chip" : "inside a software batch", DrawBatches(window));
        DestroyWindow(window);
    }
}

} // namespace
