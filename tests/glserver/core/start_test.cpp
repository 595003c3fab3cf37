// Programs started while other threads of the starting process work inside GDI, the loader,
// the registry or OpenGL batches of the server library, in software or on the chip. A
// program is a process of its own, a fresh image with nothing of the starting process: it
// builds the machine described under the root, draws a window with GDI and with the server
// library it loads, reads the registry and ends.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "fresh_screen.h"
#include "icd/gl_enums.h"
#include "icdclient.h"
#include "machine/machine.h"
#include "machine_root.h"
#include "machine_wait.h"
#include "plat/machine.h"
#include "plat/process.h"
#include "plat/user.h"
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
