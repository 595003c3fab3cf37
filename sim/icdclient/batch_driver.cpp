/*
 * Runs one randomized session of an ICD server library on a simulated machine and records in the
 * caller's BatchDriverReport what went wrong. Session sets up a 256x192 screen, up to three
 * windows and two contexts, then runs a fixed number of random steps: batches, swaps, context
 * switches, deletes, palette changes, edits to the context record and window moves. Every call
 * into the server goes through Checked, which copies board memory, runs the call under the
 * Watchdog and then checks held locks, bytes changed outside the allowed spans and rectangles, and
 * the board's and display driver's logs. TearDown releases and deletes what is left and reports
 * any off-screen block still allocated.
 */
#include "batch_driver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "icd/icd_context.h"
#include "machine/machine.h"
#include "plat/user.h"
#include "plat/lock_order.h"
#include "plat/win16.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace sim {

namespace {

constexpr uint32_t kScreenWidth = 256, kScreenHeight = 192;

// Stops the process when one call runs past its bound: a batch's work is bounded by its
// 32 KB and the window's size, so a call that does not come back is a fault, not a slow
// machine.
class Watchdog {
public:
    // thread_ is declared last, so the watcher starts only after the mutex, condition variable and
    // flags are constructed.
    explicit Watchdog(uint32_t seconds) : limit_(seconds), thread_([this] { Watch(); }) {}
    // Sets stop_ under the lock and wakes the watcher, so join returns whether or not it is armed.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Each Arm restarts the full limit from now. The notify makes a watcher that is waiting
    // without a deadline pick up the new one.
    void Arm(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        what_ = what;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limit_);
        armed_ = true;
        wake_.notify_all();
    }
    // Does not wake the watcher. It sees armed_ false when its current wait ends and then waits
    // with no deadline.
    void Disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            // Checked under the lock after every wakeup, so a Disarm that lands after the deadline
            // but before this check prevents the abort.
            if (armed_ && std::chrono::steady_clock::now() >= deadline_) {
                fprintf(stderr, "watchdog: %s ran longer than %u s\n", what_.c_str(), limit_);
                // Ends the whole process, so no report comes back for this session.
                abort();
            }
            if (armed_)
                wake_.wait_until(lock, deadline_);
            else
                wake_.wait(lock);
        }
    }

    uint32_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false, stop_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::string what_;
    std::thread thread_;
};

LRESULT CALLBACK DriverWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A half-open range: begin is inside and end is not.
struct Span {
    uint32_t begin, end; // board offsets
};

class Session {
public:
    Session(const BatchDriverConfig& config, BatchDriverReport& report)
        : config_(config), report_(report), machine_(MachineOf(config)), board_(machine_.board()),
          writer_(config.seed, 120, 100), random_(writer_.random()), watchdog_(config.watchdogSeconds) {}

    void Run();

private:
    // The screen size and 1 MB of memory are fixed; only bytes per pixel comes from the config.
    static MachineConfig MachineOf(const BatchDriverConfig& c) {
        MachineConfig m;
        m.board.width = kScreenWidth;
        m.board.height = kScreenHeight;
        m.board.bytesPerPixel = c.bytesPerPixel;
        m.board.memorySize = 1u << 20;
        return m;
    }

    struct GlWindow {
        HWND hwnd = 0;
        HDC dc = 0;
        int32_t format = 0;
    };

    void SetUp();
    void TearDown();
    void Step(uint32_t index);
    IcdContext* NewContext(const GlWindow& w);
    void MakeCurrent(IcdContext* gc, GlWindow& w);
    // One escape call under the watchdog and every check.
    template <typename Call>
    int32_t Checked(const std::string& what, Call call);
    void Find(const std::string& what) { report_.findings.push_back(what); }
    bool Allowed(uint32_t offset, const std::vector<Span>& blocks, const std::vector<RECT>& before) const;
    std::vector<RECT> WindowRects() const;
    std::vector<Span> Blocks();
    RECT VisibleRect(HWND hwnd) const;

    const BatchDriverConfig& config_;
    BatchDriverReport& report_;
    Machine machine_;
    Board& board_;
    RandomBatchWriter writer_;
    Random& random_;
    Watchdog watchdog_;
    std::unique_ptr<IcdClient> client_;
    IcdBatch batch_;
    GlWindow windows_[2];
    HWND cover_ = 0;
    IcdContext* contexts_[2] = {};
    int currentWindow_ = 0;
    std::string step_;
    // Board memory as it was before the call being checked; kept from call to call, so a
    // call costs a copy, not a fresh megabyte of memory.
    std::vector<uint8_t> before_;
};

// Clips the window to the screen. A window wholly off the screen gives an empty or inverted
// rectangle, which Allowed's test never matches.
RECT Session::VisibleRect(HWND hwnd) const {
    RECT r{};
    GetWindowRect(hwnd, &r);
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, (LONG)kScreenWidth);
    r.bottom = std::min<LONG>(r.bottom, (LONG)kScreenHeight);
    return r;
}

// The display-list buffers (with the tail words past each) and the live off-screen blocks.
std::vector<Span> Session::Blocks() {
    // Each of the four ring buffers is extended by kRingSlack past its size, so words written just
    // after a buffer count as allowed.
    std::vector<Span> spans;
    for (int i = 0; i < 4; ++i)
        spans.push_back({board_.RingBufferOffset(i),
                         board_.RingBufferOffset(i) + board_.RingBufferSize() + Board::kRingSlack});
    for (const OffscreenAllocation& a : machine_.display().OffscreenBlocks())
        spans.push_back({a.offset, a.offset + a.size});
    return spans;
}

// The visible rectangles of the OpenGL windows.
std::vector<RECT> Session::WindowRects() const {
    std::vector<RECT> rects;
    for (const GlWindow& w : windows_)
        if (w.hwnd) rects.push_back(VisibleRect(w.hwnd));
    return rects;
}

// A byte the call may change: inside a block of the server's, or a screen pixel in the
// visible part of an OpenGL window (its rectangle less the window above it), where the
// window is or was before the call (the window manager paints the desktop where a
// destroyed window was).
bool Session::Allowed(uint32_t offset, const std::vector<Span>& blocks, const std::vector<RECT>& before) const {
    for (const Span& s : blocks)
        if (offset >= s.begin && offset < s.end) return true;
    const uint32_t screen = board_.ScreenOffset(), pitch = board_.ScreenPitch();
    // A byte outside every block and outside the screen rows is never allowed.
    if (offset < screen || offset >= screen + pitch * kScreenHeight) return false;
    const int32_t y = (int32_t)((offset - screen) / pitch);
    // Bytes in row padding past the 256th pixel get an x that no clipped rectangle holds, so
    // changes there are findings unless a block covers them.
    const int32_t x = (int32_t)((offset - screen) % pitch / config_.bytesPerPixel);
    auto in = [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    // The cover window is tested first against its current rectangle, so a pixel under it is
    // refused even if a GL window or an earlier rectangle contains it.
    if (cover_ && in(VisibleRect(cover_))) return false;
    for (const GlWindow& w : windows_)
        if (w.hwnd && in(VisibleRect(w.hwnd))) return true;
    // Falls back to the rectangles from before the call, so pixels a window left behind by moving
    // or being destroyed may change.
    return std::any_of(before.begin(), before.end(), in);
}

template <typename Call>
int32_t Session::Checked(const std::string& what, Call call) {
    const uint8_t* memory = board_.Memory();
    const uint32_t size = board_.MemorySize();
    // Reuses before_'s storage, so each call costs only the copy of the whole board memory.
    before_.assign(memory, memory + size);
    const std::vector<uint8_t>& before = before_;
    // The blocks taken before the call get the blocks after it appended, so memory allocated or
    // freed during the call counts as allowed either way.
    std::vector<Span> blocks = Blocks();
    const std::vector<RECT> rects = WindowRects();
    step_ = what;
    watchdog_.Arm("seed " + std::to_string(config_.seed) + ": " + what);
    const int32_t result = call();
    watchdog_.Disarm();
    ++report_.calls;
    // Runs after Disarm: pending board work is outside the watchdog's limit, but it runs before
    // the comparison, so its writes are checked as part of this call.
    board_.RunPending();
    if (config_.trace) {
        RECT r{};
        GetWindowRect(windows_[currentWindow_].hwnd, &r);
        printf("%s -> %d (window %d: %d,%d-%d,%d)\n", what.c_str(), result, currentWindow_, (int)r.left, (int)r.top,
               (int)r.right, (int)r.bottom);
    }

    // These checks run after every call, so a lock left held is blamed on the call that left it.
    if (PlatWin16LockDepth() != 0) Find(what + ": the Win16 lock is still held");
    if (PlatHeldCriticalSections() != 0) Find(what + ": a critical section is still held");
    char order[160];
    if (PlatLockOrderFaults(order, sizeof order) != 0) {
        Find(what + ": a lock out of the platform's order: " + order);
        // Reset so the same fault is not reported again after the next call.
        PlatLockOrderReset();
    }
    for (const Span& s : Blocks()) blocks.push_back(s);
    // Compared a page at a time; only a page that changed is looked at byte by byte.
    bool found = false;
    // Stops at the first forbidden byte, so only one such byte per call is reported, and
    // bytesDrawn counts only the allowed bytes seen before it.
    for (uint32_t page = 0; page < size && !found; page += 4096) {
        const uint32_t n = std::min<uint32_t>(4096, size - page);
        if (!memcmp(memory + page, before.data() + page, n)) continue;
        for (uint32_t i = page; i < page + n && !found; ++i) {
            if (memory[i] == before[i]) continue;
            if (Allowed(i, blocks, rects)) {
                ++report_.bytesDrawn;
                continue;
            }
            char text[96];
            snprintf(text, sizeof text, ": board byte 0x%X changed outside the window", i);
            Find(what + text);
            found = true;
        }
    }
    // The logs are cleared after each call, so what the next call finds is its own.
    report_.drawEvents += board_.DrawEvents().size();
    for (const std::string& f : board_.Faults()) Find(what + ": board: " + f);
    for (const std::string& e : machine_.display().Errors()) Find(what + ": display driver: " + e);
    board_.ClearLogs();
    machine_.display().ClearErrors();
    machine_.display().ClearEscapeLog();
    return result;
}

// Returns null when creation fails; every later use checks contexts_ first.
IcdContext* Session::NewContext(const GlWindow& w) {
    IcdContext* gc = nullptr;
    Checked("create", [&] {
        gc = client_->createContext(w.format);
        return gc ? 1 : 0;
    });
    return gc;
}

void Session::MakeCurrent(IcdContext* gc, GlWindow& w) {
    Checked("make current", [&] { return client_->makeCurrent(w.dc, gc, w.hwnd); });
}

void Session::SetUp() {
    // The server options are set before the library is loaded, so the new client sees them.
    SetServerOption("HWAccel", config_.hardware ? 1 : 0);
    SetServerOption("HWDlp", config_.displayList ? 1 : 0);
    PlatUserReset();
    PlatUserSetScreenSize((int)kScreenWidth, (int)kScreenHeight);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DriverWndProc;
    cls.lpszClassName = "RandomBatchWindow";
    RegisterClassA(&cls);

    // Board memory holds a pattern no drawing of the server writes by chance.
    uint8_t* memory = board_.Memory();
    // Fills memory with a fixed function of each offset before any window or server call, so
    // accidental writes differ from what was there.
    for (uint32_t i = 0; i < board_.MemorySize(); ++i) memory[i] = (uint8_t)(i * 0x9E37u >> 7 ^ 0xA5);

    auto window = [&](int x, int y, int w, int h) {
        return CreateWindowExA(0, "RandomBatchWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
    };
    // The first window is placed at x 8 to 39 and y 8 to 31, with width 48 to 119 and height 40 to
    // 99.
    windows_[0].hwnd = window(8 + (int)random_.Below(32), 8 + (int)random_.Below(24), 48 + (int)random_.Below(72),
                              40 + (int)random_.Below(60));
    if (random_.Chance(40))
        windows_[1].hwnd = window(140, 90, 40 + (int)random_.Below(60), 30 + (int)random_.Below(60));
    // A window above part of the first: drawing must stay out of what it covers.
    if (random_.Chance(50)) cover_ = window(30 + (int)random_.Below(60), 30 + (int)random_.Below(50), 40, 30);

    client_ = std::make_unique<IcdClient>(config_.serverPath.c_str());
    // A library that does not load is a finding. Run then takes no steps, and TearDown only
    // destroys the windows.
    if (!client_->loaded()) {
        Find("the server library could not be loaded from " + config_.serverPath);
        return;
    }
    const DCISURFACEINFO surface = machine_.display().PrimarySurface();
    const int32_t formats = client_->describePixelFormat(1, 0, nullptr);
    for (GlWindow& w : windows_) {
        if (!w.hwnd) continue;
        // Picks a format from 1 up to the server's count. A count of 0 or less still gives format
        // 1.
        w.format = 1 + (int32_t)random_.Below((uint32_t)std::max(formats, 1));
        w.dc = GetDC(w.hwnd);
        Checked("set pixel format", [&] { return client_->setPixelFormat(w.hwnd, w.format, &surface); });
    }
    contexts_[0] = NewContext(windows_[0]);
    // The second context goes to the second window if there is one, else both contexts use the
    // first window.
    contexts_[1] = NewContext(windows_[windows_[1].hwnd ? 1 : 0]);
    MakeCurrent(contexts_[0], windows_[0]);
}

void Session::Step(uint32_t index) {
    GlWindow& w = windows_[currentWindow_];
    const std::string at = "call " + std::to_string(index) + ": ";
    const uint32_t pick = random_.Below(100);
    // Shares of the 100 picks: 78 batches, 5 swaps, 5 make-currents, 2 releases, 2
    // delete-and-recreates, 2 palette changes, 2 record edits and 4 window moves.
    if (pick < 78) {
        writer_.Fill(batch_);
        ++report_.batches;
        // The batch as written, without the client model's end code.
        Checked(at + "batch", [&] {
            return client_->command(ICDCMD_ATTENTION, reinterpret_cast<uintptr_t>(batch_.header()), w.hwnd);
        });
    } else if (pick < 83) {
        Checked(at + "swap", [&] { return client_->swapBuffers(w.hwnd); });
    } else if (pick < 88) {
        // Another context, or the same on the other window.
        const int c = (int)random_.Below(2);
        // The window changes only when there is a second one. The chosen context is then made
        // current on whichever window is now current.
        if (windows_[1].hwnd && random_.Chance(50)) currentWindow_ ^= 1;
        if (contexts_[c]) MakeCurrent(contexts_[c], windows_[currentWindow_]);
    } else if (pick < 90) {
        const int c = (int)random_.Below(2);
        if (contexts_[c]) Checked(at + "release", [&] { return client_->releaseContext(contexts_[c]); });
    } else if (pick < 92) {
        const int c = (int)random_.Below(2);
        if (contexts_[c]) Checked(at + "delete", [&] { return client_->deleteContext(contexts_[c]); });
        // A new context is created on the current window even when the slot was empty and nothing
        // was deleted.
        contexts_[c] = NewContext(w);
        if (contexts_[c] && random_.Chance(70)) MakeCurrent(contexts_[c], w);
    } else if (pick < 94) {
        Checked(at + "palette change", [&] { return (int32_t)SendMessageA(w.hwnd, WM_PALETTECHANGED, 0, 0); });
    } else if (pick < 96) {
        // The polygon words the client writes into the context record itself.
        if (IcdContext* gc = contexts_[random_.Below(2)]) {
            DDContext& dd = gc->dd;
            // Each word is drawn from fixed values plus one random word, so the server meets both
            // listed and arbitrary values.
            const uint32_t modes[] = {0x1B00, 0x1B01, 0x1B02, 0x404, 0x405, 0x408, 0x900, 0x901, random_.Word()};
            dd.frontPolygonMode = modes[random_.Below(std::size(modes))];
            dd.backPolygonMode = modes[random_.Below(std::size(modes))];
            dd.cullFaceMode = modes[random_.Below(std::size(modes))];
            dd.frontFace = modes[random_.Below(std::size(modes))];
            dd.polygonMode = random_.Chance(50) ? random_.Below(4) : random_.Word();
            dd.polygonOffsetFactor = (float)random_.Below(9) - 4.0f;
            // 80% of the time the units are 0 to 8; otherwise they are 1e30.
            dd.polygonOffsetUnits = random_.Chance(80) ? (float)random_.Below(9) : 1e30f;
        }
    } else {
        // The window moves or changes size; now and then partly off the screen.
        const int x = random_.Chance(85) ? 4 + (int)random_.Below(100) : -(int)random_.Below(40);
        const int y = random_.Chance(85) ? 4 + (int)random_.Below(60) : 150 + (int)random_.Below(60);
        // Not run through Checked, so memory the move changes is already in the next call's
        // snapshot and is never compared.
        SetWindowPos(w.hwnd, 0, x, y, 16 + (int)random_.Below(120), 16 + (int)random_.Below(90),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Session::TearDown() {
    if (client_ && client_->loaded()) {
        // Each remaining context is released and then deleted, both as checked calls, and its slot
        // is cleared.
        for (IcdContext*& gc : contexts_) {
            if (!gc) continue;
            Checked("release at the end", [&] { return client_->releaseContext(gc); });
            Checked("delete at the end", [&] { return client_->deleteContext(gc); });
            gc = nullptr;
        }
    }
    for (GlWindow& w : windows_)
        if (w.hwnd) {
            ReleaseDC(w.hwnd, w.dc);
            // Checked so that the repaint where the window was must stay within its earlier
            // rectangle, which Allowed takes from the rectangles before the call.
            Checked("destroy window", [&] { return (int32_t)DestroyWindow(w.hwnd); });
        }
    // The cover window is destroyed without checks.
    if (cover_) DestroyWindow(cover_);
    if (client_) client_->unload();
    // Runs after unload, so any off-screen block still allocated by then is a finding.
    if (!machine_.display().OffscreenBlocks().empty()) Find("off-screen blocks left after the session");
    PlatUserReset();
}

void Session::Run() {
    SetUp();
    if (client_ && client_->loaded())
        for (uint32_t i = 0; i < config_.calls; ++i) Step(i);
    TearDown();
    report_.written = writer_.stats();
}

} // namespace

BatchDriverConfig SessionOn(size_t drawable, uint64_t seed, uint32_t calls, const std::string& serverPath) {
    // The drawable index wraps around the table, so any size_t picks an entry.
    const BatchDrawable& d = kBatchDrawables[drawable % std::size(kBatchDrawables)];
    BatchDriverConfig config;
    config.seed = seed;
    config.calls = calls;
    config.bytesPerPixel = d.bytesPerPixel;
    config.hardware = d.hardware;
    config.displayList = d.displayList;
    config.serverPath = serverPath;
    return config;
}

BatchDriverReport RunBatchSession(const BatchDriverConfig& config) {
    BatchDriverReport report;
    // Session keeps references to config and report; both outlive it here.
    Session session(config, report);
    session.Run();
    return report;
}

} // namespace sim
