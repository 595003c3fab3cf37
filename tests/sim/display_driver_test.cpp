// The simulated display driver, reached as the system reaches it: ExtEscape and
// GetDeviceCaps on the screen DC.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "drv/icd_escapes.h"
#include "drv/vx4_ring.h"
#include "plat/mmio.h"
#include "plat/win16.h"
#include "sim_fixture.h"
#include "thread_wait.h"
#include "win32/gdi.h"

namespace {

class DisplayTest : public MachineTest {
protected:
    int Esc(int code, int inSize, const void* in, int outSize, void* out) {
        HDC dc = GetDC(0);
        int r = ExtEscape(dc, code, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
        ReleaseDC(0, dc);
        return r;
    }
    IcdOffscreenBlock Alloc(uint32_t size) {
        IcdOffscreenBlock b{size, 0, 0};
        EXPECT_EQ(Esc(ESC_ICD_ALLOC_OFFSCREEN, sizeof b, &b, sizeof b, &b), 1);
        return b;
    }
    int Free(const IcdOffscreenBlock& b) { return Esc(ESC_ICD_FREE_OFFSCREEN, sizeof b, &b, 0, nullptr); }
    int QuerySupport(int code) { return Esc(QUERYESCSUPPORT, sizeof code, &code, 0, nullptr); }
    void BootHeap(uint32_t capacity) {
        sim::BoardConfig c;
        c.heapCapacity = capacity;
        Boot(c);
    }
    // Hands the chip a solid fill of a screen rectangle straight through the registers, and
    // numbers it as every writer does.
    void QueueScreenFill(RECT r, uint32_t value) {
        namespace reg = sim::reg;
        RegWrite32(regs(), reg::FG_COLOR, value);
        RegWrite32(regs(), reg::CMD_2D, 0x10C01);
        RegWrite32(regs(), reg::DEST_OFFSET, board().ScreenOffset());
        RegWrite32(regs(), reg::DEST_PITCH, board().ScreenPitch());
        RegWrite32(regs(), reg::PLANE_MASK, 0xFFFFFFFFu);
        RegWrite32(regs(), reg::SIZE_2D, uint32_t(r.right - r.left) << 16 | uint32_t(r.bottom - r.top));
        RegWrite32(regs(), reg::DST_XY_2D, uint32_t(r.left) << 16 | uint32_t(r.top));
        ChipDirectGiven(DlpProgressOf(*display().RingControl()));
    }
};

// The board's register window as one thread sees it: once that thread has read registers
// `after` times holding the Win16 lock (inside a wait for the chip, not in its first looks),
// it is held there, outside the board's lock and with the machine's clock standing, until
// let go.
class HoldingWindow {
public:
    HoldingWindow(const MmioWindow* board, unsigned after) : board_(board), after_(after) {
        window_ = *board;
        window_.read = &Read;
        window_.ctx = this;
        PlatSetMmioWindow(&window_);
    }
    ~HoldingWindow() {
        Release();
        PlatSetMmioWindow(board_);
    }
    void Hold(std::thread::id thread) { holder_ = thread; }
    bool AwaitHeld() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!held_ && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return held_;
    }
    void Release() { released_ = true; }

private:
    static uint32_t Read(void* ctx, uint32_t offset, uint32_t width) {
        auto* w = static_cast<HoldingWindow*>(ctx);
        if (w->holder_.load() == std::this_thread::get_id() && PlatWin16LockDepth() > 0 && ++w->reads_ > w->after_) {
            w->held_ = true;
            while (!w->released_) std::this_thread::yield();
        }
        return w->board_->read(w->board_->ctx, offset, width);
    }

    const MmioWindow* board_;
    MmioWindow window_{};
    unsigned after_;
    unsigned reads_ = 0;
    std::atomic<std::thread::id> holder_{};
    std::atomic<bool> held_{false}, released_{false};
};

TEST_F(DisplayTest, BoardInfoGivesTheAddressesOfMemoryRegistersAndScreen) {
    IcdBoardInfo info;
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(Esc(ESC_ICD_GET_BOARD_INFO, sizeof info, &info, sizeof info, &info), 1);
    EXPECT_EQ(info.screenPitch, 1280u);
    EXPECT_EQ(info.bytesPerPixel, 2u);
    EXPECT_EQ(info.memoryBase, board().MemoryBase());
    EXPECT_EQ(info.registerBase, board().RegisterBase());
    EXPECT_EQ(info.screenBase, board().MemoryBase() + 0x20000); // not the memory base
    EXPECT_EQ(info.boardVariant, 5u);

    display().FailBoardInfo(true);
    EXPECT_EQ(Esc(ESC_ICD_GET_BOARD_INFO, sizeof info, &info, sizeof info, &info), 0);
}

TEST_F(DisplayTest, DlpControlDescribesFourBuffersWithRoomForTailWords) {
    uintptr_t address = 0;
    ASSERT_EQ(Esc(ESC_ICD_GET_DLP_CONTROL, sizeof address, &address, sizeof address, &address), 1);
    const DlpControl* ring = reinterpret_cast<const DlpControl*>(address);
    ASSERT_EQ(ring, display().RingControl());
    EXPECT_EQ(ring->bufferSize, board().RingBufferSize());
    EXPECT_EQ(ring->currentBuffer, 0u);
    EXPECT_EQ(ring->writeOffset, ring->bufferStart[0]);
    EXPECT_EQ(ring->limitOffset, ring->bufferStart[0] + ring->bufferSize);
    EXPECT_EQ(ring->pendingStart, 0u);
    const uint32_t heapEnd = board().HeapOffset() + board().HeapCapacity();
    for (int k = 0; k < 4; ++k) {
        // Offsets count from the screen's first pixel.
        EXPECT_EQ(board().ScreenBase() + ring->bufferStart[k], board().MemoryBase() + board().RingBufferOffset(k));
        EXPECT_GE(board().RingBufferOffset(k), heapEnd);
        uint32_t next = k < 3 ? ring->bufferStart[k + 1] : board().MemorySize() - board().ScreenOffset();
        EXPECT_GE(next - ring->bufferStart[k], ring->bufferSize + 32) << "buffer " << k;
    }
    // The chip has taken buffer 0: the first kick only moves the end.
    EXPECT_EQ(board().Ring().readOffset, ring->bufferStart[0]);
    EXPECT_TRUE(board().Ring().endReached);

    uint16_t small = 0;
    EXPECT_EQ(Esc(ESC_ICD_GET_DLP_CONTROL, 0, nullptr, sizeof small, &small), 0);
    display().FailDlpControl(true);
    EXPECT_EQ(Esc(ESC_ICD_GET_DLP_CONTROL, sizeof address, &address, sizeof address, &address), 0);
}

TEST_F(DisplayTest, QueryEscSupportAnswersFromTheConfiguredSet) {
    struct {
        int code;
        int answer;
    } cases[] = {{ESC_ICD_ALLOC_OFFSCREEN, 1}, {ESC_ICD_FREE_OFFSCREEN, 1}, {ESC_ICD_GET_BOARD_INFO, 1},
                 {ESC_ICD_GET_DLP_CONTROL, 1}, {ESC_ICD_ATTACH, 1},         {ESC_ICD_DETACH, 1},
                 {0x9004, 0},                  {199, 0},                    {QUERYESCSUPPORT, 1}};
    for (const auto& c : cases) EXPECT_EQ(QuerySupport(c.code), c.answer) << std::hex << c.code;
    // A 16-bit caller's WORD.
    uint16_t word = ESC_ICD_GET_BOARD_INFO;
    EXPECT_EQ(Esc(QUERYESCSUPPORT, sizeof word, &word, 0, nullptr), 1);

    display().SetSupported(ESC_ICD_GET_BOARD_INFO, false);
    EXPECT_EQ(QuerySupport(ESC_ICD_GET_BOARD_INFO), 0);
    IcdBoardInfo info{};
    EXPECT_EQ(Esc(ESC_ICD_GET_BOARD_INFO, sizeof info, &info, sizeof info, &info), 0);
    EXPECT_EQ(info.memoryBase, 0u);

    // An escape of the suite, added by its handler.
    display().SetEscapeHandler(199, [](const sim::EscapeCall& c) { return c.inSize + 1; });
    EXPECT_EQ(QuerySupport(199), 1);
    EXPECT_EQ(Esc(199, 6, "abcdef", 0, nullptr), 7);
}

TEST_F(DisplayTest, EveryEscapeIsLoggedWithItsInputAndAnswer) {
    IcdOffscreenBlock b = Alloc(100);
    EXPECT_EQ(Esc(ESC_ICD_ATTACH, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(Esc(0x7777, 3, "xyz", 0, nullptr), 0);
    HDC dc = GetDC(0);
    EXPECT_EQ(Escape(dc, ESC_ICD_DETACH, 0, nullptr, nullptr), 1);
    ReleaseDC(0, dc);

    auto log = display().EscapeLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].code, ESC_ICD_ALLOC_OFFSCREEN);
    IcdOffscreenBlock sent{100, 0, 0};
    ASSERT_EQ(log[0].input.size(), sizeof sent);
    EXPECT_EQ(std::memcmp(log[0].input.data(), &sent, sizeof sent), 0);
    EXPECT_EQ(log[0].outSize, 12);
    EXPECT_EQ(log[0].answer, 1);
    EXPECT_EQ(log[1].code, ESC_ICD_ATTACH);
    EXPECT_EQ(log[2].code, 0x7777);
    EXPECT_EQ(log[2].input, (std::vector<uint8_t>{'x', 'y', 'z'}));
    EXPECT_EQ(log[2].answer, 0);
    EXPECT_EQ(log[3].code, ESC_ICD_DETACH);
    EXPECT_EQ(log[3].outSize, -1);
    (void)b;
}

TEST_F(DisplayTest, OffScreenBlocksAreFirstFitAndReused) {
    BootHeap(0x1000);
    const uint32_t heap = board().HeapOffset();
    IcdOffscreenBlock a = Alloc(0x800), b = Alloc(0x7F1);
    EXPECT_EQ(a.offset, heap);
    EXPECT_EQ(b.offset, heap + 0x800);
    EXPECT_GT(a.handle, 0);
    EXPECT_NE(a.handle, b.handle);
    EXPECT_NE(uint32_t(a.handle), a.offset);

    IcdOffscreenBlock full = Alloc(16);
    EXPECT_EQ(full.handle, -1);

    EXPECT_EQ(Free(a), 1);
    IcdOffscreenBlock c = Alloc(0x400), d = Alloc(0x500), e = Alloc(1);
    EXPECT_EQ(c.offset, heap);
    EXPECT_EQ(d.handle, -1);           // the hole left is 0x400 bytes
    EXPECT_EQ(e.offset, heap + 0x400); // 16-byte steps
    IcdOffscreenBlock f = Alloc(0x3F0);
    EXPECT_EQ(f.offset, heap + 0x410);
    EXPECT_EQ(display().OffscreenFreeBytes(), 0u);
    EXPECT_TRUE(display().Errors().empty());
}

TEST_F(DisplayTest, InjectedAllocationFailure) {
    display().FailAllocation(2);
    EXPECT_NE(Alloc(64).handle, -1);
    IcdOffscreenBlock failed = Alloc(64);
    EXPECT_EQ(failed.handle, -1);
    EXPECT_NE(Alloc(64).handle, -1);
    EXPECT_EQ(display().OffscreenBlocks().size(), 2u);
}

TEST_F(DisplayTest, DoubleFreeAndUnknownHandleAreErrors) {
    IcdOffscreenBlock a = Alloc(64);
    EXPECT_EQ(Free(a), 1);
    EXPECT_EQ(Free(a), 0);
    IcdOffscreenBlock bogus{64, 12345, a.offset};
    EXPECT_EQ(Free(bogus), 0);
    auto errors = display().Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("double free"), std::string::npos);
    EXPECT_NE(errors[1].find("unknown handle"), std::string::npos);
    // The block freed once is free for real.
    EXPECT_EQ(Alloc(64).offset, a.offset);
}

TEST_F(DisplayTest, DeviceCapsDescribeTheMode) {
    struct {
        uint32_t bpp;
        int index, value;
    } cases[] = {{2, HORZRES, 640}, {2, VERTRES, 480}, {2, BITSPIXEL, 16}, {2, PLANES, 1},
                 {2, RASTERCAPS, 0}, {2, SIZEPALETTE, 0}, {2, LOGPIXELSX, 96}, {2, LOGPIXELSY, 96},
                 {2, VREFRESH, 60},  {1, BITSPIXEL, 8},   {1, RASTERCAPS, RC_PALETTE}, {1, SIZEPALETTE, 256},
                 {1, NUMRESERVED, 20}, {4, BITSPIXEL, 32}};
    for (uint32_t bpp : {1u, 2u, 4u}) {
        sim::BoardConfig c;
        c.bytesPerPixel = bpp;
        Boot(c);
        HDC dc = GetDC(0);
        for (const auto& k : cases) {
            if (k.bpp == bpp) {
                EXPECT_EQ(GetDeviceCaps(dc, k.index), k.value) << bpp << " bytes, index " << k.index;
            }
        }
        ReleaseDC(0, dc);
    }
}

// GDI draws into the screen where the board keeps it: at the screen's offset, with its
// pitch and depth (a pitch wider than the screen included).
TEST_F(DisplayTest, TheSurfaceGdiDrawsIntoIsTheBoardsScreen) {
    sim::BoardConfig c;
    c.bytesPerPixel = 2;
    c.pitch = 2048;
    Boot(c);
    const DisplayDriverHooks* hooks = display().Hooks();
    ASSERT_NE(hooks->surface, nullptr);
    DisplaySurface s{};
    ASSERT_TRUE(hooks->surface(hooks->ctx, &s));
    EXPECT_EQ(s.bits, board().Memory() + board().ScreenOffset());
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.bitsPerPixel, 16);
    EXPECT_EQ(s.pitch, 2048);
    HDC dc = GetDC(0);
    EXPECT_EQ(SetPixel(dc, 3, 2, RGB(0, 0, 255)), RGB(0, 0, 255));
    EXPECT_EQ(board().ScreenPixel(3, 2), 0x001Fu);
    ReleaseDC(0, dc);
}

// A mode set clears the new mode's visible screen, whatever the memory held, and leaves the
// memory past it alone.
TEST_F(DisplayTest, AModeSetClearsTheVisibleScreen) {
    sim::BoardConfig c;
    c.bytesPerPixel = 2;
    c.screenReserve = 640 * 480 * 4;
    Boot(c);
    std::memset(board().Memory() + board().ScreenOffset(), 0xA5, c.screenReserve);
    ASSERT_TRUE(display().SetMode(PlatDisplayMode{320, 240, 32, 60, 0}));
    EXPECT_EQ(board().BytesPerPixel(), 4u);
    const std::vector<uint32_t> screen = board().ReadRect(board().ScreenOffset(), board().ScreenPitch(), 0, 0, 320, 240);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0u), 320 * 240);
    EXPECT_EQ(board().Memory()[board().ScreenOffset() + 320 * 240 * 4], 0xA5);
}

// A mode set draws on the screen as the display driver's other drawing does: work handed to
// the chip before it (a fill over the old screen, on an engine that runs only when polled)
// is run first, and never lands on the new mode's screen after it was cleared.
TEST_F(DisplayTest, AModeSetClearsTheScreenOnlyOnceTheChipIsPastItsWork) {
    namespace reg = sim::reg;
    sim::BoardConfig c;
    c.bytesPerPixel = 2;
    c.screenReserve = 640 * 480 * 4;
    Boot(c);
    board().SetMode(sim::EngineMode::Lazy);
    RegWrite32(regs(), reg::FG_COLOR, 0xA5A5A5A5u);
    RegWrite32(regs(), reg::CMD_2D, 0x10C01); // a solid fill
    RegWrite32(regs(), reg::DEST_OFFSET, board().ScreenOffset());
    RegWrite32(regs(), reg::DEST_PITCH, board().ScreenPitch());
    RegWrite32(regs(), reg::PLANE_MASK, 0xFFFFFFFFu);
    RegWrite32(regs(), reg::SIZE_2D, (640u << 16) | 480u);
    RegWrite32(regs(), reg::DST_XY_2D, 0);
    ChipDirectGiven(DlpProgressOf(*display().RingControl())); // as every writer numbers it

    ASSERT_TRUE(display().SetMode(PlatDisplayMode{320, 240, 32, 60, 0}));
    board().RunPending();
    const std::vector<uint32_t> screen = board().ReadRect(board().ScreenOffset(), board().ScreenPitch(), 0, 0, 320, 240);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0u), 320 * 240) << "the old fill landed on the new screen";
    EXPECT_TRUE(board().Faults().empty());
}

// Register-path work leaves no trace in the ring: GDI's fill over such work that the chip is
// not yet known to have run waits until it has, so that the chip's fill lands under GDI's.
TEST_F(DisplayTest, AFillOverRegisterPathWorkWaitsForIt) {
    board().SetPacketsBehind(1u << 20);
    board().SetMode(sim::EngineMode::Behind);
    board().SetPollsPerStep(50);
    QueueScreenFill(RECT{0, 0, 64, 64}, 0xFFFFu);
    const RECT square{0, 0, 8, 8};
    HDC dc = GetDC(0);
    FillRect(dc, &square, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(0, dc);
    board().RunPending();
    EXPECT_EQ(board().ScreenPixel(7, 7), 0u) << "the chip's fill landed over GDI's";
    EXPECT_EQ(board().ScreenPixel(8, 8), 0xFFFFu);
}

// GDI waits for the chip only where the chip may draw. A fill on the screen's DC waits in the
// display driver until the chip is past the work handed over, and the chip is stuck: held in
// the first look of that wait, with the machine's clock standing still. A fill on a memory DC
// meanwhile waits neither for the chip nor behind the screen's call: it is done while that
// call still waits, and no time of the machine's clock passed.
TEST_F(DisplayTest, AMemoryDcFillIsDoneAtOnceWhileTheScreensWaitsForAStuckChip) {
    board().SetPacketsBehind(1u << 20);
    board().SetMode(sim::EngineMode::Behind);
    std::atomic<bool> looked{false}, stuck{true};
    board().SetRhythm([&] {
        looked = true;
        while (stuck.load()) std::this_thread::yield();
        return true;
    });
    QueueScreenFill(RECT{0, 0, 64, 64}, 0);
    HDC memory = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT square{0, 0, 8, 8};
    std::thread screen([&] {
        HDC dc = GetDC(0);
        FillRect(dc, &square, (HBRUSH)GetStockObject(BLACK_BRUSH));
        ReleaseDC(0, dc);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!looked.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(looked.load()) << "the screen's fill never looked at the chip";

    std::atomic<bool> filled{false};
    const DWORD clock = GetTickCount();
    DWORD spent = 0;
    WatchedThread filling([&] {
        FillRect(memory, &square, (HBRUSH)GetStockObject(WHITE_BRUSH));
        spent = GetTickCount() - clock;
        filled = true;
    });
    const bool blocked = filling.AwaitBlocked([&] { return filled.load(); });
    const bool filledWhileStuck = filled.load();
    stuck = false; // the chip runs its fill; the screen's wait ends
    filling.join();
    screen.join();
    board().SetRhythm(nullptr);
    EXPECT_FALSE(blocked) << "the memory DC's fill waited";
    EXPECT_TRUE(filledWhileStuck) << "the memory DC's fill was done only once the chip ran";
    EXPECT_EQ(spent, 0u) << "ms of the machine's clock";
    EXPECT_EQ(GetPixel(memory, 7, 7), RGB(255, 255, 255));
    EXPECT_EQ(board().ScreenPixel(7, 7), 0u);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// An allocation that waits for the chip holds no lock of the display driver's but the Win16
// lock: while it is held in its wait for a freed block on a stopped chip, another thread's
// escapes (a question, the board's description, another program's free) answer at once, on
// the machine's clock, and the allocation gets its block once the chip has run.
TEST_F(DisplayTest, EscapesAnswerAtOnceWhileAnAllocationWaitsForTheChip) {
    BootHeap(0x2000);
    const IcdOffscreenBlock kept = Alloc(0x1000), other = Alloc(0x1000);
    board().SetMode(sim::EngineMode::Stopped);
    QueueScreenFill(RECT{0, 0, 64, 64}, 0);
    ASSERT_EQ(Free(kept), 1); // waits for the fill
    IcdOffscreenBlock got{};
    {
        HoldingWindow window(board().Window(), 100);
        std::thread allocating([&] {
            window.Hold(std::this_thread::get_id());
            got = Alloc(0x1000);
        });
        ASSERT_TRUE(window.AwaitHeld()) << "the allocation never waited for the chip";
        std::atomic<bool> answered{false};
        DWORD spent = ~0u;
        WatchedThread asking([&] {
            const DWORD clock = GetTickCount();
            IcdBoardInfo info{};
            EXPECT_EQ(QuerySupport(ESC_ICD_FREE_OFFSCREEN), 1);
            EXPECT_EQ(Esc(ESC_ICD_GET_BOARD_INFO, sizeof info, &info, sizeof info, &info), 1);
            EXPECT_EQ(Free(other), 1);
            spent = GetTickCount() - clock;
            answered = true;
        });
        const bool blocked = asking.AwaitBlocked([&] { return answered.load(); });
        const bool answeredWhileHeld = answered.load();
        window.Release();
        board().RunPending();
        board().SetMode(sim::EngineMode::Immediate);
        asking.join();
        allocating.join();
        EXPECT_FALSE(blocked) << "an escape waited behind the allocation";
        EXPECT_TRUE(answeredWhileHeld);
        EXPECT_LE(spent, 10u) << "ms of the machine's clock";
    }
    EXPECT_NE(got.handle, -1);
    EXPECT_EQ(got.offset, kept.offset);
    EXPECT_TRUE(display().Errors().empty());
}

} // namespace
