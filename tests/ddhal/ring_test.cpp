// The command ring: reservation, buffer switch, kick; and the ring and registers shared with
// the OpenGL server on one board.
#include <cstring>

#include "blt.h"
#include "d3d_fixture.h"
#include "ring_protocol.h"
#include "icd/gl_enums.h"
#include "icdclient.h"
#include "plat/user.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace {

uint32_t WordAt(DdRig& rig, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, rig.board().Memory() + offset, 4);
    return v;
}

// ---- reservation and buffer switch -----------------------------------------------------------

// Room for the asked bytes plus the tail words' slack, or the next buffer.
TEST(CommandRing, AReserveSwitchesUnlessTheBytesAndTheSlackFit) {
    struct Case {
        uint32_t room;
        bool switches;
    } cases[] = {{64, true}, {80, true}, {95 + 1, false}, {200, false}};
    for (const Case& c : cases) {
        DdRig rig;
        DlpControl& r = rig.ring();
        r.writeOffset = r.limitOffset - c.room;
        const uint32_t before = r.currentBuffer;
        const uintptr_t at = CmdReserve(64);
        EXPECT_EQ(r.currentBuffer != before, c.switches) << "room " << c.room;
        EXPECT_EQ(at, r.writeOffset + rig.data().boardBase);
        EXPECT_EQ(gDD.cmdBytesLeft, r.limitOffset - r.writeOffset);
    }
}

TEST(CommandRing, BuffersZeroAndOneRunAsOneBufferOfTwiceTheSize) {
    DdRig rig;
    DlpControl& r = rig.ring();
    r.currentBuffer = 3;
    r.writeOffset = r.limitOffset = r.bufferStart[3] + r.bufferSize;
    CmdReserve(16);
    EXPECT_EQ(r.currentBuffer, 1u);
    EXPECT_EQ(r.writeOffset, r.bufferStart[0]);
    EXPECT_EQ(r.limitOffset, r.bufferStart[0] + 2 * r.bufferSize);
    EXPECT_EQ(r.pendingStart, r.bufferStart[0]);
    EXPECT_EQ(gDD.cmdBytesLeft, 2 * r.bufferSize);
    r.writeOffset = r.limitOffset;
    CmdReserve(16);
    EXPECT_EQ(r.currentBuffer, 2u);
    EXPECT_EQ(r.writeOffset, r.bufferStart[2]);
    EXPECT_EQ(r.limitOffset, r.bufferStart[2] + r.bufferSize);
}

// ---- kicks ------------------------------------------------------------------------------------------

TEST(CommandRing, AKickWithNothingWrittenIntoAFreshBufferTouchesNoRegister) {
    DdRig rig;
    DlpControl& r = rig.ring();
    r.writeOffset = r.limitOffset;
    CmdReserve(16);
    CmdKick();
    EXPECT_TRUE(rig.board().Writes().empty());
    EXPECT_EQ(r.pendingStart, r.writeOffset);
}

TEST(CommandRing, AKickIntoAFreshBufferGivesTheStartFirstAndTheTailWordsHoldIt) {
    DdRig rig;
    DlpControl& r = rig.ring();
    r.writeOffset = r.limitOffset;
    CmdReserve(16);
    const uint32_t start = r.pendingStart;
    CmdPut(DdHeader(REG_FG_COLOR), 0x1234);
    CmdKick();
    const auto writes = rig.Writes(sim::WriteSource::Direct);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (sim::RegisterWrite{REG_DLP_START, start, sim::WriteSource::Direct}));
    EXPECT_EQ(writes[1], (sim::RegisterWrite{REG_DLP_END, start + 16, sim::WriteSource::Direct}));
    EXPECT_EQ(r.pendingStart, 0u);
    EXPECT_EQ(r.writeOffset, start + 16);
    for (uint32_t at : {8u, 12u, 24u, 28u}) EXPECT_EQ(WordAt(rig, start + 16 + at), start) << at;
    EXPECT_EQ(rig.board().Peek(REG_FG_COLOR), 0x1234u);
}

// The hand-over as every writer of the ring makes it (tests/support/ring_protocol.h).
TEST(CommandRing, HandsOverAsEveryWriterOfTheRingDoes) {
    DdRig rig;
    DlpControl& r = rig.ring();
    r.writeOffset = r.limitOffset;
    CmdReserve(16);
    const uint32_t start = r.pendingStart;
    uint32_t n = 0;
    for (const ringtest::KickCase& k : ringtest::kKicks) {
        if (k.packets == 0) continue; // this driver hands the same end over again
        SCOPED_TRACE(k.what);
        rig.board().ClearLogs();
        CmdReserve(16 * k.packets);
        for (uint32_t i = 0; i < k.packets; ++i) CmdPut(DdHeader(REG_FG_COLOR), n++);
        CmdKick();
        EXPECT_EQ(ringtest::RingWrites(rig.board()), ringtest::HandOver(k, start, start + 16 * n));
    }
}

// Far behind, the chip would still be reading a buffer the ring comes round to: a driver that
// went round the ring without waiting for the chip (neither for the start it gave last nor
// for the buffer it comes back to) would write over packets the chip has not read. 400 fills
// on a small ring lose none. (The switch's own wait is the next test's.)
TEST(CommandRing, AnEngineFarBehindLosesNoPacket) {
    DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x200});
    sim::DdSurface* s = rig.Offscreen(64, 64);
    ringtest::RunFarBehind(rig.board());
    for (uint32_t n = 0; n < 400; ++n) ASSERT_TRUE(rig.Fill(s, Rect(0, 0, 8, 8), n).Ok()) << n;
    rig.board().RunPending();
    EXPECT_EQ(rig.board().OverwrittenUnreadWords(), 0u);
    EXPECT_EQ(rig.board().ReadPixel(BoardOffset(s->gbl.fpVidMem), s->gbl.lPitch, 7, 7), 399u);
    EXPECT_TRUE(rig.board().Faults().empty());
}

// As for every writer of the ring (the OpenGL server's ring test): the chip still in
// buffer A (2) with B's (3) start pending, the ring switched round through 0+1 to A without
// anything handed over. Far behind, the switch waits until the chip has left A; stopped
// there, the wait gives up, and once the chip runs again everything runs once.
TEST(CommandRing, ComingRoundToTheBufferTheChipIsInWaitsUntilItLeaves) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "far behind");
        DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x200});
        sim::Board& b = rig.board();
        DlpControl& r = rig.ring();
        ringtest::RunFarBehind(b);
        uint32_t n = 0;
        auto put = [&](uint32_t packets) {
            CmdReserve(16 * packets);
            for (uint32_t i = 0; i < packets; ++i) CmdPut(DdHeader(REG_FG_COLOR), n++);
            CmdKick();
        };
        auto nextBuffer = [&] {
            r.writeOffset = r.limitOffset; // the next reservation moves on
            CmdReserve(16);
        };
        nextBuffer();
        nextBuffer();
        ASSERT_EQ(r.currentBuffer, 2u);
        put(20);
        nextBuffer();
        put(1);
        ASSERT_TRUE(b.Ring().startPending);
        ASSERT_LT(b.Ring().readOffset - r.bufferStart[2], 20u * 16) << "the chip is in A";
        if (stopped) ringtest::Stop(b);
        try {
            nextBuffer();
            nextBuffer();
            ASSERT_EQ(r.currentBuffer, 2u);
            EXPECT_FALSE(stopped) << "a switch to a buffer the stopped chip may not have read returned";
        } catch (const ChipTimeout& e) {
            EXPECT_TRUE(stopped);
            EXPECT_EQ(e.reg, REG_DLP_END);
            CmdRingReset();
            b.SetMode(sim::EngineMode::Immediate);
        }
        put(3);
        WaitEngineIdle();
        b.RunPending();
        ringtest::ExpectRanInOrder(b, n);
    }
}

// A chip that keeps working at the pace of its slowest packet, for longer than twice the
// bound of a wait, is never given up: every fill, every DrawPrimitives call and a
// DestroySurface that waits for the engine behind them answer DD_OK, and none of their work
// is lost. A small ring keeps the bound short.
TEST(CommandRing, ASlowChipLosesNoFillAndNoTriangle) {
    D3dRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x100});
    sim::Board& b = rig.board();
    sim::DdSurface* s = rig.Offscreen(64, 64);
    sim::DdSurface* spare = rig.Offscreen(16, 16);
    const ULONG_PTR h = rig.Context(rig.Target(64, 32));
    constexpr uint32_t kFills = 48, kTriangles = 12, kCalls = 2;
    std::vector<D3DTLVERTEX> v;
    for (uint32_t i = 0; i < 3 * kTriangles; ++i) v.push_back(Vertex(i % 3 == 1 ? 63.0f : 0.0f, (float)(i % 3 == 2 ? 31 : i % 29)));
    sim::DdPrimitiveStream stream;
    stream.Add(D3DPT_TRIANGLELIST, {State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}, v);
    stream.End();
    const uint32_t pollsPerPacket = kChipPacketMs * sim::Board::kReadsPerMillisecond;
    b.SetRasterise(false);
    ringtest::RunSlowly(b, pollsPerPacket);
    b.SetSpinLimit(2 * pollsPerPacket); // a packet's polls are no hang
    b.ClearLogs();
    const DWORD since = GetTickCount();
    for (uint32_t n = 0; n < kFills; ++n) ASSERT_TRUE(rig.Fill(s, Rect(n % 64, n / 64, 1, 1), n).Ok()) << "fill " << n;
    for (uint32_t n = 0; n < kCalls; ++n) ASSERT_TRUE(rig.rt->DrawPrimitives(h, stream).Ok()) << "call " << n;
    ASSERT_GT(b.Ring().queued, 0u) << "the chip is still behind";
    EXPECT_TRUE(rig.rt->DestroySurfaces({spare}).Ok());
    EXPECT_EQ(b.Ring().queued, 0u) << "the destroy waited for it";
    EXPECT_GT(ringtest::MsSince(since), 2 * ChipWaitBound()) << "the chip's work did not outlast the bound";
    b.RunPending();
    EXPECT_EQ(b.DrawEvents().size(), kCalls * kTriangles);
    for (uint32_t n = 0; n < kFills; ++n) ASSERT_EQ(rig.Pixel(s, n % 64, n / 64), n) << "fill " << n;
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// On a chip that has stopped, a callback's wait gives up within its bound, on the machine's
// clock: it answers DDERR_GENERIC and drops what the chip was never given. The next call
// still watches the chip, for the grace, and the driver draws again once the chip runs. A
// small ring keeps the bound short.
TEST(CommandRing, OnAStoppedChipACallbackAnswersAnErrorWithinTheBoundThenWithinTheGrace) {
    struct Case {
        const char* what;
        sim::DdCall (*call)(DdRig&, const std::vector<sim::DdSurface*>&);
    } cases[] = {
        {"colour fill", [](DdRig& rig, const std::vector<sim::DdSurface*>& c) { return rig.Fill(c[1], Rect(0, 0, 4, 4), 7); }},
        {"flip", [](DdRig& rig, const std::vector<sim::DdSurface*>& c) { return rig.rt->Flip(c); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x100});
        const std::vector<sim::DdSurface*> chain = rig.Primary(1);
        DlpControl& r = rig.ring();
        r.writeOffset = r.limitOffset; // the next operation starts a fresh buffer
        ringtest::Wedge(rig.board());
        for (const DWORD limit : {ChipWaitBound(), ChipGraceBound()}) {
            const DWORD since = GetTickCount();
            const sim::DdCall answer = k.call(rig, chain);
            EXPECT_EQ(answer.handled, (DWORD)DDHAL_DRIVER_HANDLED);
            EXPECT_EQ(answer.result, DDERR_GENERIC);
            EXPECT_GE(ringtest::MsSince(since), limit);
            EXPECT_LE(ringtest::MsSince(since), limit + 2);
            EXPECT_EQ(r.writeOffset, r.pendingStart) << "nothing the chip was not given is left";
            EXPECT_EQ(gDD.cmdWritePtr, r.writeOffset + rig.data().boardBase);
        }

        rig.board().SetMode(sim::EngineMode::Immediate);
        ASSERT_TRUE(rig.Fill(chain[1], Rect(0, 0, 4, 4), 0x1F).Ok());
        EXPECT_EQ(rig.board().ReadPixel(BoardOffset(chain[1]->gbl.fpVidMem), chain[1]->gbl.lPitch, 3, 3), 0x1Fu);
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

// A chip that stops, runs and stops again in a random rhythm: every fill that answers DD_OK
// is drawn whole, and a fill answers an error only as the chip's waits allow
// (tests/support/ring_protocol.h). Each fill has a square and a colour of its own.
TEST(CommandRing, ARhythmicChipLosesNoFillAndIsGivenUpOnlyAsTheWaitsAllow) {
    DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x100});
    sim::DdSurface* s = rig.Offscreen(128, 64);
    auto square = [](uint32_t n) { return Rect(n % 32 * 4, n / 32 * 4, 4, 4); };
    ringtest::ExpectARhythmicChipLosesNothing(
        rig.board(), 48, 480, [&](uint32_t n) { return rig.Fill(s, square(n), n + 1).Ok(); },
        [&](uint32_t n) {
            const RECT r = square(n);
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    if (rig.Pixel(s, x, y) != n + 1) return false;
            return true;
        });
}

// ---- memory the chip may still use ------------------------------------------------------------

// On a stopped chip, work queued into a surface or a texture that then goes (destroyed by
// the application, or with its process) never reaches memory handed to a new surface: once
// the chip runs again, the new surface keeps what was written into it. Each destroy answers
// as it does on a running chip.
TEST(ChipMemory, WorkQueuedIntoMemoryThatGoesNeverReachesTheNextOwner) {
    struct Case {
        const char* what;
        DWORD caps;       // of the surface the work goes into
        bool draw;        // a Direct3D quad over it, else a colour fill
        bool processEnds; // else the application destroys it
    } cases[] = {
        {"fill into an off-screen surface", DDSCAPS_OFFSCREENPLAIN, false, false},
        {"fill into a texture", DDSCAPS_TEXTURE, false, false},
        {"fill into a surface of a process that ends", DDSCAPS_OFFSCREENPLAIN, false, true},
        {"draw into a render target", DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, true, false},
        {"draw into a render target of a process that ends", DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        D3dRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x400});
        sim::Board& b = rig.board();
        const DWORD first = rig.rt->CurrentProcess();
        const DWORD owner = k.processEnds ? rig.rt->StartProcess() : first;
        sim::DdSurface* s = rig.Offscreen(64, 64, k.caps);
        const ULONG_PTR h = k.draw ? rig.Context(s) : 0;
        const std::vector<D3DTLVERTEX> quad = {Vertex(0, 0, 0.5f, 0, 0, 0xFFFF0000), Vertex(64, 0, 0.5f, 0, 0, 0xFFFF0000),
                                               Vertex(0, 64, 0.5f, 0, 0, 0xFFFF0000), Vertex(64, 64, 0.5f, 0, 0, 0xFFFF0000)};
        auto work = [&] {
            return k.draw ? rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLESTRIP, quad.data(), 4)
                          : rig.Fill(s, Rect(0, 0, 64, 64), 0x1234);
        };
        rig.ring().writeOffset = rig.ring().limitOffset; // the next operation starts a fresh buffer,
        ASSERT_TRUE(work().Ok());                        // whose start the chip takes
        ringtest::Stop(b);
        ASSERT_TRUE(work().Ok()) << "queued on the stopped chip";
        if (k.processEnds) {
            rig.rt->SwitchProcess(first);
            rig.rt->EndProcess(owner);
        } else {
            if (k.draw) rig.rt->ContextDestroy(h); // the runtime holds a context's target until then
            EXPECT_TRUE(rig.rt->DestroySurfaces({s}).Ok());
        }

        sim::DdSurface* next = rig.Offscreen(64, 64);
        rig.Paint(next, 64, 64);
        rig.Resume();
        b.RunPending();
        uint32_t overwritten = 0;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) overwritten += rig.Pixel(next, x, y) != DdRig::Pattern(x, y);
        EXPECT_EQ(overwritten, 0u) << "pixels of the new surface the old work reached";
        EXPECT_TRUE(b.Faults().empty());
    }
}

TEST(CommandRing, WithoutAnEngineAKickWritesNeitherTailWordsNorRegisters) {
    DdRig rig;
    rig.board().SetNoEngine(true);
    DlpControl& r = rig.ring();
    const uint32_t at = r.writeOffset;
    std::memset(rig.board().Memory() + at, 0xAB, 64);
    CmdReserve(16);
    CmdPut(DdHeader(REG_FG_COLOR), 1);
    CmdKick();
    EXPECT_TRUE(rig.board().Writes().empty());
    EXPECT_EQ(WordAt(rig, at + 16 + 8), 0xABABABABu);
    EXPECT_EQ(r.writeOffset, at);
}

// A stretch longer than a buffer goes out in several kicks and never writes past a buffer
// (packets and tail words).
TEST(CommandRing, AnOperationLongerThanABufferIsSplitAcrossKicks) {
    DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x200});
    auto screen = rig.Primary(0);
    sim::DdSurface* src = rig.Offscreen(640, 480);
    const DlpControl& r = rig.ring();
    std::vector<uint32_t> tailEnds;
    ASSERT_TRUE(rig.Rop(screen[0], Rect(0, 0, 320, 240), src, Rect(0, 0, 640, 480)).Ok());
    // 6 tiles: 576 bytes of tiles alone, more than one buffer of 512.
    EXPECT_EQ(rig.board().DrawEvents().size(), 6u);
    EXPECT_TRUE(rig.board().Faults().empty());
    for (const sim::PacketRecord& p : rig.board().Packets()) {
        bool inside = false;
        for (int k = 0; k < 4; ++k) {
            const uint32_t begin = r.bufferStart[k], end = begin + r.bufferSize * (k == 0 ? 2 : 1);
            inside |= p.ringOffset >= begin && p.ringOffset + 16 + kRingSlack <= end;
        }
        EXPECT_TRUE(inside) << std::hex << p.ringOffset;
    }
}

TEST(CommandRing, TheDriverRefusesABoardWhoseScreenDoesNotStartAtOffsetZero) {
    sim::Machine machine; // the screen at a nonzero offset, as the OpenGL server's tests have it
    EXPECT_THROW(sim::DdRuntime(machine, {.entry = &DdhalDllEntry, .driverInit = &DriverInit}), std::logic_error);
}

// ---- one board, two drivers ------------------------------------------------------------------------

// An OpenGL window on the same board, drawn through the display list.
class GlWindow {
public:
    explicit GlWindow(sim::Machine& machine) : client_((BuildLibDir() + "/glserver.so").c_str()) {
        SetOption("HWAccel", 1);
        SetOption("HWDlp", 1);
        PlatUserReset();
        PlatUserSetScreenSize((int)machine.board().Width(), (int)machine.board().Height());
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "DdGlWindow";
        RegisterClassA(&cls);
        hwnd_ = CreateWindowExA(0, "DdGlWindow", "", WS_POPUP | WS_VISIBLE, 40, 30, 64, 48, 0, 0, 0, nullptr);
        const DCISURFACEINFO surface = machine.display().PrimarySurface();
        EXPECT_EQ(client_.setPixelFormat(hwnd_, 2, &surface), 1);
        gc_ = client_.createContext(2);
        EXPECT_EQ(client_.makeCurrent(0x77, gc_, hwnd_), 1);
    }
    ~GlWindow() {
        client_.releaseContext(gc_);
        client_.deleteContext(gc_);
        DestroyWindow(hwnd_);
        client_.unload();
        PlatUserReset();
    }
    // A batch that clears the window to green; the server's answer.
    int32_t Clear() {
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 1.0f, 0.0f, 1.0f}};
        batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
        batch.end();
        return client_.attention(hwnd_, batch);
    }
    void ClearAndSwap() {
        EXPECT_EQ(Clear(), 1);
        EXPECT_EQ(client_.swapBuffers(hwnd_), 1);
    }

private:
    static void SetOption(const char* name, DWORD value) {
        HKEY key = 0;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\ICD\\Cascade4\\Options", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    sim::IcdClient client_;
    HWND hwnd_ = 0;
    IcdContext* gc_ = nullptr;
};

// The OpenGL server writes 0 into the flip queue register with every 2D set-up and swap. A
// flip this driver queued and the chip reached is then read back as 0: the driver shows its
// queued start (not board offset 0) and does not wait for a value that cannot come.
TEST(SharedBoard, AFlipQueuedBeforeAnOpenGlSwapIsShownAfterIt) {
    DdRig rig(HiddenBuffers());
    auto chain = rig.Primary(1, DDSCAPS_3DDEVICE);
    ASSERT_NE(chain[1]->lcl.dwReserved1, 0u) << "the back buffer has hidden buffers";
    const uint32_t firstTarget = rig.Offset(chain[1]);
    ASSERT_TRUE(rig.rt->Flip(chain).Ok());
    const uint32_t secondTarget = rig.Offset(chain[1]);
    ASSERT_TRUE(rig.rt->Flip(chain).Ok());
    ASSERT_NE(firstTarget, secondTarget);
    ASSERT_EQ(rig.board().Peek(REG_FLIP_QUEUE) & FLIP_OFFSET_MASK, secondTarget) << "the chip reached both flips";
    {
        GlWindow gl(rig.machine);
        gl.ClearAndSwap();
    }
    ASSERT_EQ(rig.board().Peek(REG_FLIP_QUEUE), 0u);
    ASSERT_TRUE(rig.Fill(chain[1], Rect(0, 0, 8, 8), 0x1F).Ok()); // its kick runs the flip wait
    EXPECT_EQ(rig.board().Display().pendingOffset, secondTarget);
    EXPECT_EQ(gDD.seenStart, gDD.queuedStart);
}

// The chip shows how far it is only at the last end written and at a later buffer's start:
// this driver's list after an OpenGL list begins in a fresh buffer, so that the chip's taking
// its start shows the OpenGL window's work done, however long this driver's list runs.
TEST(SharedBoard, AListAfterAnOpenGlListBeginsInAFreshBuffer) {
    DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20});
    const std::vector<sim::DdSurface*> primary = rig.Primary(0);
    GlWindow gl(rig.machine);
    ringtest::RunFarBehind(rig.board());
    ASSERT_EQ(gl.Clear(), 1);
    const uint32_t glStart = rig.board().Peek(REG_DLP_START) & ~DLP_START_BUSY;
    ASSERT_TRUE(rig.Fill(primary[0], Rect(0, 0, 16, 16), 0x1234).Ok());
    const uint32_t ddStart = rig.board().Peek(REG_DLP_START) & ~DLP_START_BUSY;
    EXPECT_NE(ddStart, glStart) << "this driver's list went on in the OpenGL list's buffer";
    const DlpControl& c = Ring();
    EXPECT_NE(std::find(std::begin(c.bufferStart), std::end(c.bufferStart), ddStart), std::end(c.bufferStart));
    rig.board().RunPending();
    EXPECT_EQ(rig.Pixel(primary[0], 3, 3), 0x1234u);
    EXPECT_EQ(rig.board().OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(rig.board().Faults().empty());
}

// GDI draws on the screen only once the chip is past this driver's work, which may draw
// anywhere on it (the primary surface, its flips): a fill on the screen's DC behind a colour
// fill of the primary queued on a chip that runs only when polled runs that fill first, and
// lands over it.
TEST(SharedBoard, GdiDrawsOnTheScreenOnlyOnceTheChipIsPastThisDriversWork) {
    DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20});
    const std::vector<sim::DdSurface*> primary = rig.Primary(0);
    ringtest::RunFarBehind(rig.board());
    ASSERT_TRUE(rig.Fill(primary[0], Rect(0, 0, 16, 16), 0x1234).Ok());
    ASSERT_NE(rig.Pixel(primary[0], 3, 3), 0x1234u) << "the chip ran the fill before GDI drew";
    HDC dc = GetDC(0);
    const RECT corner{0, 0, 8, 8};
    FillRect(dc, &corner, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(0, dc);
    rig.board().RunPending();
    EXPECT_EQ(rig.Pixel(primary[0], 3, 3), 0u) << "the queued fill landed over GDI's";
    EXPECT_EQ(rig.Pixel(primary[0], 12, 12), 0x1234u);
    EXPECT_TRUE(rig.board().Faults().empty());
}

// The words past the last packet: the OpenGL server leaves 1, 5, 7, 4 there, this driver
// the pending start. The chip never runs them, and the next writer's packets that name
// fewer than three registers carry them along unread.
TEST(SharedBoard, TheOtherDriversTailWordsNeverReachARegister) {
    DdRig rig;
    auto screen = rig.Primary(0);
    sim::DdSurface* src = rig.Offscreen(32, 32);
    {
        GlWindow gl(rig.machine);
        gl.ClearAndSwap();
        const uint32_t glTail = rig.ring().writeOffset;
        ASSERT_EQ(WordAt(rig, glTail + 28), 4u);
        rig.board().ClearLogs();
        ASSERT_TRUE(rig.Rop(screen[0], Rect(0, 0, 32, 32), src, Rect(0, 0, 32, 32)).Ok());
        // This driver's list began in a fresh buffer: the OpenGL tail words stay, past every
        // end the chip was given.
        EXPECT_EQ(WordAt(rig, glTail + 24), 7u);
        EXPECT_EQ(WordAt(rig, glTail + 28), 4u);
        const auto packetWrites = rig.Writes(sim::WriteSource::Packet);
        ASSERT_EQ(packetWrites.size(), 17u);
        EXPECT_EQ(packetWrites[3].reg, REG_SRC_OFFSET);
        EXPECT_EQ(packetWrites[4].reg, REG_SRC_PITCH);
        EXPECT_EQ(packetWrites[5].reg, REG_DEST_OFFSET);

        // Now this driver's tail (a fresh buffer's start) under the OpenGL server's next packets.
        DlpControl& r = rig.ring();
        r.writeOffset = r.limitOffset - 64;
        const uint32_t fresh = r.bufferStart[(r.currentBuffer + 1) & 3];
        ASSERT_TRUE(rig.Fill(screen[0], Rect(0, 0, 4, 4), 0).Ok());
        const uint32_t ddTail = r.writeOffset, ddStart = WordAt(rig, ddTail + 8);
        ASSERT_EQ(ddStart, fresh);
        rig.board().ClearLogs();
        gl.ClearAndSwap();
        for (const sim::RegisterWrite& w : rig.Writes(sim::WriteSource::Packet))
            EXPECT_NE(w.value, ddStart) << std::hex << w.reg;
        EXPECT_TRUE(rig.board().Faults().empty());
    }
    // This driver goes on where the OpenGL server left the ring.
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.Fill(screen[0], Rect(0, 0, 4, 4), 0x3F).Ok());
    EXPECT_EQ(rig.Pixel(screen[0], 3, 3), 0x3Fu);
}

// A chip stopped is given up once for the board: the OpenGL server's wait pays the whole
// bound, and the first waits after it, this driver's and then a second program's (the
// server's library loaded afresh), watch the chip for the grace only. Once the chip runs,
// this driver's wait sees it work, which ends the give-up for every module: both draw, and a
// chip that stops again costs the OpenGL server the whole bound.
TEST(SharedBoard, AStoppedChipIsGivenUpOnceForTheBoardAndBothDriversDrawOnceItRuns) {
    DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x100});
    const std::vector<sim::DdSurface*> screen = rig.Primary(0);
    DlpControl& r = rig.ring();
    const DWORD bound = ChipWaitBound(), grace = ChipGraceBound();
    ASSERT_LT(grace, bound / 4);
    const auto msOf = [](auto&& call) {
        const DWORD since = GetTickCount();
        call();
        return ringtest::MsSince(since);
    };
    {
        GlWindow gl(rig.machine);
        r.writeOffset = r.limitOffset; // either writer's next list starts a fresh buffer
        ringtest::Wedge(rig.board());
        EXPECT_GE(msOf([&] { EXPECT_EQ(gl.Clear(), 0); }), bound) << "the first wait on the stopped chip";
        const DWORD fill = msOf([&] { EXPECT_EQ(rig.Fill(screen[0], Rect(0, 0, 4, 4), 0x3F).result, DDERR_GENERIC); });
        EXPECT_GE(fill, grace);
        EXPECT_LE(fill, grace + 2) << "this driver paid a bound of its own on a chip the board gave up";
    }
    GlWindow second(rig.machine); // another program
    const DWORD clear = msOf([&] { EXPECT_EQ(second.Clear(), 0); });
    EXPECT_GE(clear, grace);
    EXPECT_LE(clear, grace + 2) << "a second program paid a bound of its own on a chip the board gave up";

    rig.board().SetMode(sim::EngineMode::Immediate);
    ASSERT_TRUE(rig.Fill(screen[0], Rect(0, 0, 4, 4), 0x3F).Ok());
    EXPECT_EQ(rig.Pixel(screen[0], 3, 3), 0x3Fu);
    EXPECT_FALSE(ChipGivenUp());
    r.writeOffset = r.limitOffset;
    ringtest::Wedge(rig.board());
    EXPECT_GE(msOf([&] { EXPECT_EQ(second.Clear(), 0); }), bound) << "the chip seen working is given its whole bound";
    rig.board().SetMode(sim::EngineMode::Immediate);
    EXPECT_EQ(second.Clear(), 1);
    EXPECT_TRUE(rig.board().Faults().empty());
}

} // namespace
