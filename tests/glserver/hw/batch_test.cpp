// A batch on a hardware drawable, end to end through the ICD client model: it runs under
// the hardware lock from its first message to its last, and leaves the chip in the
// display driver's 2D state; a swap and a clear reach the board.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "backend.h"
#include "hw/hw_regs.h"
#include "hw/hw_ring.h"
#include "icd/gl_enums.h"
#include "plat/lock_order.h"
#include "plat/win16.h"
#include "ring_protocol.h"
#include "server_fixture.h"

namespace {

using servertest::ServerFixture;

std::vector<int> gLockDepths;

void ProbeRender(DDContext*, uint32_t, int32_t, void*) { gLockDepths.push_back(PlatWin16LockDepth()); }
void ProbeValidate(DDContext* dd) { dd->dirtyFlags = 0; }

sim::MachineConfig WithRing(uint32_t ringBufferSize) {
    sim::MachineConfig c = servertest::Config(2);
    c.board.ringBufferSize = ringBufferSize;
    return c;
}

class HardwareBatch : public ServerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    explicit HardwareBatch(uint32_t ringBufferSize = 0x10000, uint32_t options = 0)
        : ServerFixture(WithRing(ringBufferSize)), options_(options) {}

    void SetUp() override {
        ServerFixture::SetUp();
        SetOptions("HWAccel", 1);
        SetOptions("HWDlp", GetParam());
        SetOptions("HWOptions", options_);
        window_ = NewWindow(37, 20, 48, 32);
        gc_ = Ready(window_);
        sim::IcdBatch first;
        ASSERT_EQ(client_.attention(window_, first), 1);
        ASSERT_EQ(DrawableOf(window_)->HWAccel, 1u);
        ASSERT_EQ(DrawableOf(window_)->HWDlp, GetParam());
        gLockDepths.clear();
    }

    HWND window_ = 0;
    IcdContext* gc_ = nullptr;
    uint32_t options_;
};

TEST_P(HardwareBatch, HoldsTheLockFromTheFirstMessageToTheLastAndRestoresTheDriversState) {
    DDContext* dd = DDOf(gc_);
    dd->validateProc = ProbeValidate;
    dd->pickProcs[PICK_POINTS] = nullptr; // the set-up's picking leaves the probe in place
    dd->renderPoints = ProbeRender;
    sim::IcdBatch batch;
    batch.addPrimitive(MSG_Points, 1, nullptr, 0);
    batch.addWord(MSG_Enable, ENABLE_DEPTH_TEST);
    batch.addPrimitive(MSG_Points, 2, nullptr, 0);
    batch.addWord(MSG_Enable, 0);
    batch.addPrimitive(MSG_Points, 3, nullptr, 0);
    batch.end();
    machine_.board().ClearLogs();
    EXPECT_EQ(client_.attention(window_, batch), 1);
    EXPECT_EQ(gLockDepths, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(PlatWin16LockDepth(), 0);

    sim::Board& b = machine_.board();
    b.RunPending();
    const uint32_t pitch = b.ScreenPitch();
    const std::pair<uint32_t, uint32_t> want[] = {
        {REG_DEST_OFFSET, 0}, {REG_DEST_PITCH, pitch}, {REG_SRC_OFFSET, 0},         {REG_SRC_PITCH, pitch},
        {REG_BATCH_WORD, 0},  {REG_FRAGMENT_OPS, 0},   {REG_RENDER_MODE, 0},        {REG_PLANE_MASK, 0xFFFFFFFF},
        {REG_CMD_2D, 0x10A01}, {REG_2D_SIZE, 0x10001}, {REG_DEST_FORMAT, 0x3000000},
    };
    for (const auto& [reg, value] : want) EXPECT_EQ(b.Peek(reg), value) << std::hex << reg;
    // The batch word was all ones in between.
    bool raised = false;
    for (const sim::RegisterWrite& w : b.Writes()) raised |= w.reg == REG_BATCH_WORD && w.value == 0xFFFFFFFF;
    EXPECT_TRUE(raised);
    EXPECT_TRUE(b.Faults().empty());
}

// A batch and a swap take their locks in the platform's order: under the escape lock and
// the hardware lock nothing calls the loader (a thread freeing the library takes the escape
// lock under the loader's lock).
TEST_P(HardwareBatch, ABatchAndASwapTakeTheirLocksInThePlatformsOrder) {
    PlatLockOrderReset();
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
    batch.end();
    ASSERT_EQ(client_.attention(window_, batch), 1);
    ASSERT_EQ(client_.swapBuffers(window_), 1);
    char first[160];
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 0u) << first;
}

// Clear and swap through the client: the clear fills the back and depth blocks on the
// engine and the swap copies the back block to the window.
TEST_P(HardwareBatch, ClearAndSwapGoThroughTheEngine) {
    sim::Board& b = machine_.board();
    b.FillRect(b.ScreenOffset(), b.ScreenPitch(), 0, 0, 128, 80, 0x1234);
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 1.0f, 1.0f, 1.0f}};
    batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batch.end();
    b.ClearLogs();
    ASSERT_EQ(client_.attention(window_, batch), 1);
    EXPECT_EQ(client_.swapBuffers(window_), 1);
    b.RunPending();
    int fills = 0, copies = 0;
    for (const sim::RegisterWrite& w : b.Writes()) {
        fills += w.reg == REG_CMD_2D && w.value == 0x10C01;
        copies += w.reg == REG_CMD_2D && w.value == 0xC01;
    }
    EXPECT_EQ(fills, 2) << "colour and depth";
    EXPECT_EQ(copies, 1);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool in = x >= 37 && x < 85 && y >= 20 && y < 52;
            ASSERT_EQ(b.ScreenPixel(x, y), in ? 0x07FFu : 0x1234u) << x << ", " << y;
        }
}

// A chip that keeps working, however slowly, is never given up: no batch loses a triangle,
// and Finish (HWOptions 1: it drains the ring) waits for the chip (tests/support/ring_protocol.h).
// A small ring keeps the bound short.
class SlowChip : public HardwareBatch {
protected:
    SlowChip() : HardwareBatch(0x100, HWOPT_DLP_SYNC_FLUSH) {}
};

TEST_P(SlowChip, LosesNoTriangleAndFinishWaitsForIt) {
    ringtest::ExpectASlowChipDrawsEveryTriangle(
        machine_.board(), [&](sim::IcdBatch& batch) { return client_.attention(window_, batch); }, 48, 32);
}

// The server's part of a window's destroy (its WM_DESTROY: the drawable's free) waits for no
// other window's work on the chip (ring_protocol.h). What USER paints of the screen around a
// destroy waits for the chip, as all drawing there does, so the message comes alone here. The
// display list (the direct form's batch ends once the chip has run it).
class DestroyedWindow : public HardwareBatch {};

TEST_P(DestroyedWindow, ItsMemoryGoesBackWithoutWaitingForAnotherWindowsTriangles) {
    const HWND busy = NewWindow(37, 60, 48, 32);
    Ready(busy);
    ringtest::ExpectADestroyWaitsForNoOtherWindowsTriangles(
        machine_.board(), [&](sim::IcdBatch& batch) { return client_.attention(busy, batch); },
        [&] {
            SendMessageA(window_, WM_DESTROY, 0, 0);
            EXPECT_EQ(Record(window_), nullptr);
        },
        48, 32);
    machine_.display().ReclaimOffscreen();
    EXPECT_EQ(machine_.display().OffscreenWaitingBytes(), 0u) << "the destroyed window's memory stayed aside";
    EXPECT_TRUE(machine_.display().Errors().empty());
}

// GDI draws on the screen once the chip is past the work that may draw on the pixels the
// call reaches, and waits for no other. Behind a window's 1,000 triangles on its front
// buffer, queued on a chip that runs only when polled: a call that draws no pixel (the clip
// box, text measured) waits
// for nothing even with the chip stopped; a fill in a window beside it, and the repaint of
// that window's area once it is closed, run none of them; a fill over the window that drew
// them waits until every one is drawn.
class ScreenDrawing : public HardwareBatch {};

TEST_P(ScreenDrawing, WaitsOnlyForTheWorkUnderThePixelsItReaches) {
    constexpr uint32_t kTriangles = 1000;
    sim::Board& b = machine_.board();
    const uint32_t colour = ringtest::CallColour(5);
    const HWND elsewhere = NewWindow(120, 60, 48, 32); // before the busy one, which is then the active one
    const HWND busy = NewWindow(37, 60, 48, 32);
    Ready(busy);
    ringtest::RunSlowly(b, 1000);
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_DrawBuffer, GL_FRONT);
    ringtest::AddWideStrip(batch, kTriangles, 48, 32, colour);
    batch.end();
    ASSERT_EQ(client_.attention(busy, batch), 1);
    ASSERT_LT(ringtest::DrawsColoured(b, colour), kTriangles) << "the chip ran them all before GDI drew";
    const RECT all{0, 0, 48, 32};
    const auto spent = [&](HWND window, const std::function<void(HDC)>& call) {
        HDC dc = GetDC(window);
        const size_t packets = b.Packets().size();
        const DWORD since = GetTickCount();
        call(dc);
        const std::pair<DWORD, size_t> cost{GetTickCount() - since, b.Packets().size() - packets};
        ReleaseDC(window, dc);
        return cost;
    };

    ringtest::Stop(b);
    RECT box{};
    EXPECT_EQ(spent(busy, [&](HDC dc) { GetClipBox(dc, &box); }), std::make_pair(DWORD(0), size_t(0)))
        << "the clip box waited for the chip";
    EXPECT_EQ(box.right, 48);
    RECT measured = all;
    EXPECT_EQ(spent(busy, [&](HDC dc) { DrawTextA(dc, "Abc", 3, &measured, DT_CALCRECT | DT_SINGLELINE); }),
              std::make_pair(DWORD(0), size_t(0)))
        << "measuring text waited for the chip";
    EXPECT_GT(measured.right, 0);

    ringtest::RunSlowly(b, 1000);
    EXPECT_EQ(spent(elsewhere, [&](HDC dc) { FillRect(dc, &all, (HBRUSH)GetStockObject(GRAY_BRUSH)); }).second, 0u)
        << "packets the fill elsewhere waited for";
    const size_t beforeClose = b.Packets().size();
    DestroyWindow(elsewhere);
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_EQ(b.Packets().size() - beforeClose, 0u) << "packets the repaint of the closed window's area waited for";
    EXPECT_LT(ringtest::DrawsColoured(b, colour), kTriangles);
    spent(busy, [&](HDC dc) { FillRect(dc, &all, (HBRUSH)GetStockObject(GRAY_BRUSH)); });
    EXPECT_EQ(ringtest::DrawsColoured(b, colour), kTriangles) << "the fill over the window drew before its triangles";
    EXPECT_TRUE(b.Faults().empty());
}

// A drawable's processor access waits for its own work, not for another drawable's lists
// handed over after it in the same buffer (tests/support/ring_protocol.h).
class TwoDrawables : public HardwareBatch {};

TEST_P(TwoDrawables, AnAccessWaitsForItsOwnTrianglesNotForAnotherDrawablesAfterThem) {
    const HWND other = NewWindow(37, 60, 48, 32);
    IcdContext* otherContext = Ready(other);
    ringtest::ExpectAnAccessWaitsForItsOwnTrianglesOnly(
        machine_.board(),
        [&](sim::IcdBatch& batch) {
            EXPECT_EQ(client_.makeCurrent(0x77, gc_, window_), 1);
            return client_.attention(window_, batch);
        },
        [&](sim::IcdBatch& batch) {
            EXPECT_EQ(client_.makeCurrent(0x77, otherContext, other), 1);
            return client_.attention(other, batch);
        },
        [&] { gHwBackend.awaitDrawable(DrawableOf(window_)); }, 48, 32);
}

// Register-path work shows itself run only by the count reading 0, which lists any writer
// hands over after it hold off: a drawable's processor access that waits for its own
// register-path work waits under the hardware lock, under which every writer hands its work
// over, so that the wait ends once the work queued before it has run.
class DirectWork : public HardwareBatch {};

TEST_P(DirectWork, AnAccessWaitingForItsRegisterPathWorkHoldsTheHardwareLock) {
    sim::Board& b = machine_.board();
    ringtest::RunFarBehind(b);
    // The drawable's own register-path work: eight one-pixel fills, numbered as the direct
    // emitters number theirs.
    IcdDrawable* d = DrawableOf(window_);
    const uintptr_t regs = HwRegBlock(d);
    HwWriteReg(regs, REG_CMD_2D, CMD_2D_DEFAULT);
    HwWriteReg(regs, REG_2D_PARAM0, 0);
    HwWriteReg(regs, REG_2D_SIZE, Pack2D(1, 1));
    for (int32_t x = 0; x < 8; ++x) HwWriteReg(regs, REG_2D_DST_XY, Pack2D(0, x));
    HwDirectGiven(d);
    ASSERT_TRUE(d->engineBusy);
    ASSERT_FALSE(ChipDirectKnownRun(*HwChipRing(d).progress, d->chipWork)) << "the chip ran the work at once";
    int polls = 0, unlocked = 0;
    b.SetRhythm([&] {
        ++polls;
        unlocked += PlatWin16LockDepth() == 0;
        return true;
    });
    gHwBackend.awaitDrawable(d);
    b.SetRhythm(nullptr);
    EXPECT_GT(polls, 1);
    EXPECT_LE(unlocked, 1) << "polls of the chip made without the hardware lock, the one look before the wait aside";
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    EXPECT_TRUE(ChipKnownPast(*HwChipRing(d).progress, d->chipWork));
    EXPECT_TRUE(b.Faults().empty());
}

// A chip that has stopped is given up: the batch's wait runs out within its bound (on the
// machine's clock) and the batch ends with 0, the Win16 lock released and nothing the chip
// was never given left in the ring. A later batch still watches the chip, for the grace; the
// swap refuses the frame the give-ups cut short at once, and once the chip runs again,
// batches draw. A small ring keeps the bound short.
class StoppedChip : public HardwareBatch {
protected:
    StoppedChip() : HardwareBatch(0x100) {}
};

TEST_P(StoppedChip, IsGivenUpWithinTheBoundThenWithinTheGraceUntilItRunsAgain) {
    IcdDrawable* d = DrawableOf(window_);
    const DlpControl* c = d->dlpControl;
    HwDLPNextBuffer(d); // the next list starts a fresh buffer: its kick waits for the start register
    sim::Board& b = machine_.board();
    ringtest::Wedge(b);
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 1.0f, 1.0f, 1.0f}};
    batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batch.end();
    const DWORD bound = ChipWaitBound();
    DWORD since = GetTickCount();
    EXPECT_EQ(client_.attention(window_, batch), 0);
    EXPECT_GE(ringtest::MsSince(since), bound);
    EXPECT_LE(ringtest::MsSince(since), bound + 2);
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    EXPECT_EQ(c->writeOffset, c->pendingStart);
    EXPECT_EQ(d->dlpPending, 0u);

    since = GetTickCount();
    EXPECT_EQ(client_.attention(window_, batch), 0);
    EXPECT_GE(ringtest::MsSince(since), ChipGraceBound());
    EXPECT_LE(ringtest::MsSince(since), ChipGraceBound() + 2) << "a wedged chip costs the next batch the grace";
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    since = GetTickCount();
    EXPECT_EQ(client_.swapBuffers(window_), 0);
    EXPECT_LE(ringtest::MsSince(since), 2) << "a swap refuses the frame the give-ups cut short at once";
    EXPECT_EQ(PlatWin16LockDepth(), 0);

    b.SetMode(sim::EngineMode::Immediate);
    b.ClearLogs();
    EXPECT_EQ(client_.attention(window_, batch), 1);
    int fills = 0;
    for (const sim::RegisterWrite& w : b.Writes()) fills += w.reg == REG_CMD_2D && w.value == 0x10C01;
    EXPECT_EQ(fills, 2) << "colour and depth cleared";
    EXPECT_TRUE(b.Faults().empty());
}

// A chip that comes back after a give-up, with the work it was given still to run or
// already run, is waited for again: no later batch is refused, none loses a triangle
// (tests/support/ring_protocol.h). Buffers of 1 KB keep the bound short.
class ResumingChip : public HardwareBatch {
protected:
    ResumingChip() : HardwareBatch(0x400, HWOPT_DLP_SYNC_FLUSH) {}
    int32_t Send(sim::IcdBatch& batch) { return client_.attention(window_, batch); }
};

TEST_P(ResumingChip, AtFullPaceWithItsBacklogDrawsEveryLaterBatch) {
    // The display list stops inside a list; the direct form has no list to stop in.
    ringtest::ExpectAChipBackAtFullPaceDrawsEveryLaterBatch(
        machine_.board(), [&](sim::IcdBatch& batch) { return Send(batch); }, 48, 32, GetParam() ? 20 : 0);
}

TEST_P(ResumingChip, MerelySlowAfterItsBacklogDrawsTheNextBatchWhole) {
    ringtest::ExpectAChipThatRanItsBacklogDrawsTheNextBatchWhole(
        machine_.board(), [&](sim::IcdBatch& batch) { return Send(batch); }, 48, 32);
}

// A chip given up on the direct register path that then runs slowly through the triangles
// queued in it is seen working by the count it runs down: no later batch is refused
// (tests/support/ring_protocol.h). A small ring keeps the bound short.
class SlowChipBackFromAGiveUp : public HardwareBatch {
protected:
    SlowChipBackFromAGiveUp() : HardwareBatch(0x100) {}
};

TEST_P(SlowChipBackFromAGiveUp, DrawsEveryDirectBatchWhole) {
    ringtest::ExpectASlowChipBackFromAGiveUpDrawsEveryDirectBatch(
        machine_.board(), [&](sim::IcdBatch& batch) { return client_.attention(window_, batch); }, 48, 32);
}

// A chip that stops, runs and stops again in a random rhythm: no batch that answers 1 loses a
// triangle, and a batch answers 0 only as the chip's waits allow (tests/support/ring_protocol.h).
// Every other batch ends with Finish.
class RhythmicChip : public HardwareBatch {
protected:
    RhythmicChip() : HardwareBatch(0x100, HWOPT_DLP_SYNC_FLUSH) {}
};

TEST_P(RhythmicChip, LosesNothingAndIsGivenUpOnlyAsTheWaitsAllow) {
    constexpr uint32_t kTriangles = 60;
    sim::Board& b = machine_.board();
    ringtest::ExpectARhythmicChipLosesNothing(
        b, 46, 40,
        [&](uint32_t n) {
            sim::IcdBatch batch = ringtest::StripBatch(kTriangles, 48, 32, ringtest::CallColour(n), n % 2);
            return client_.attention(window_, batch) == 1;
        },
        [&](uint32_t n) { return ringtest::DrawsColoured(b, ringtest::CallColour(n)) == kTriangles; });
}

// A swap whose copy by the chip gave up (the chip stopped behind the frame's clear) leaves
// the frame to the chip: the processor does not copy a back buffer the chip may still draw,
// which would show the frame torn once the chip runs again (the DirectDraw driver runs it
// between two calls of this server), and the swap answers 0 for a frame it could not finish.
// Once the chip runs, the next swap shows the frame whole. The clear's packets fit the
// buffer the chip was given, so only the swap waits.
class StoppedBehindAFrame : public HardwareBatch {
protected:
    StoppedBehindAFrame() : HardwareBatch(0x400) {}
};

TEST_P(StoppedBehindAFrame, ASwapTheChipCouldNotFinishAnswers0AndShowsNoTornFrame) {
    sim::Board& b = machine_.board();
    IcdDrawable* d = DrawableOf(window_);
    const RECT client{37, 20, 37 + 48, 20 + 32};
    b.FillRect(b.ScreenOffset(), b.ScreenPitch(), 0, 0, 128, 80, 0x1234);
    ringtest::Stop(b);
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 1.0f, 0.0f, 1.0f}};
    batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
    batch.end();
    ASSERT_EQ(client_.attention(window_, batch), 1);
    ASSERT_NE(b.ReadPixel(d->backBlock.offset, d->backWidth * 2, 5, 5), 0x07E0u) << "the chip cleared already";
    HwDLPNextBuffer(d); // the swap's list starts a fresh buffer: its kick waits for the start register,
    ringtest::Wedge(b); // which the chip never frees

    EXPECT_EQ(client_.swapBuffers(window_), 0) << "a success for a frame the chip never finished";
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    b.SetMode(sim::EngineMode::Immediate); // the chip runs again and finishes the clear
    b.RunPending();
    for (LONG y = client.top; y < client.bottom; ++y)
        for (LONG x = client.left; x < client.right; ++x)
            ASSERT_EQ(b.ScreenPixel(x, y), 0x1234u) << "a copy of an unfinished frame at " << x << ", " << y;

    EXPECT_EQ(client_.swapBuffers(window_), 1);
    b.RunPending();
    for (LONG y = client.top; y < client.bottom; ++y)
        for (LONG x = client.left; x < client.right; ++x) ASSERT_EQ(b.ScreenPixel(x, y), 0x07E0u) << x << ", " << y;
    EXPECT_TRUE(b.Faults().empty());
}

// A frame the chip could not finish on a chip stopped and given up (its Finish answered 0,
// and the ring reset dropped what was never handed over) is never copied: the swap answers
// 0 within the grace, whether the chip's copy would have needed a fresh buffer or fitted
// the list already handed over, and once the chip runs the window shows none of the frame.
class StoppedInAFrame : public HardwareBatch {
protected:
    StoppedInAFrame() : HardwareBatch(0x400, HWOPT_DLP_SYNC_FLUSH) {}
};

TEST_P(StoppedInAFrame, TheSwapAnswers0WithinTheGraceForEveryFrameLength) {
    sim::Board& b = machine_.board();
    const RECT client{37, 20, 37 + 48, 20 + 32};
    for (uint32_t triangles : {45u, 60u, 75u, 90u, 120u}) {
        SCOPED_TRACE(triangles);
        b.SetMode(sim::EngineMode::Immediate);
        b.FillRect(b.ScreenOffset(), b.ScreenPitch(), 0, 0, 128, 80, 0x1234);
        ringtest::Stop(b);
        sim::IcdBatch frame;
        frame.addWord(MSG_InitDDContext, 0);
        frame.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 1.0f, 0.0f, 1.0f}};
        frame.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
        ringtest::AddWideStrip(frame, triangles, 48, 32, 0xFFFF0000u);
        frame.addWord(MSG_Finish, 0);
        frame.end();
        ASSERT_EQ(client_.attention(window_, frame), 0) << "the Finish of a frame on a stopped chip";
        ASSERT_TRUE(ChipGivenUp());
        const DWORD since = GetTickCount();
        EXPECT_EQ(client_.swapBuffers(window_), 0) << "a success for a frame the chip never finished";
        EXPECT_LE(ringtest::MsSince(since), ChipGraceBound() + 2);
        EXPECT_EQ(PlatWin16LockDepth(), 0);
        b.SetMode(sim::EngineMode::Immediate);
        b.RunPending();
        for (LONG y = client.top; y < client.bottom; ++y)
            for (LONG x = client.left; x < client.right; ++x)
                ASSERT_EQ(b.ScreenPixel(x, y), 0x1234u) << "a copy of an unfinished frame at " << x << ", " << y;
    }
    EXPECT_TRUE(b.Faults().empty());
}

// A frame given up on a stopped chip, cut short by the ring reset, is refused however the
// chip goes on: the swap answers 1 only with the whole frame, on either path
// (tests/support/ring_protocol.h); the board's free memory ends as it began.
class ResumingInAFrame : public HardwareBatch {
protected:
    ResumingInAFrame() : HardwareBatch(0x400, HWOPT_DLP_SYNC_FLUSH) {}
    uint32_t FreeBoardMemory() {
        machine_.board().RunPending();
        machine_.display().ReclaimOffscreen();
        return machine_.display().OffscreenFreeBytes();
    }
};

TEST_P(ResumingInAFrame, TheSwapAnswers1OnlyWithTheWholeFrame) {
    const uint32_t free = FreeBoardMemory();
    ringtest::ExpectAFrameCutShortIsNeverShownTorn(
        machine_.board(), RECT{37, 20, 37 + 48, 20 + 32},
        [&](sim::IcdBatch& batch) { return client_.attention(window_, batch); },
        [&] { return client_.swapBuffers(window_) == 1; });
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    EXPECT_EQ(FreeBoardMemory(), free) << "board memory lost on the idle chip";
}

// A process whose library detaches while the chip still holds work into its window's back
// buffer, stopped or slow, loses no board memory: the display driver keeps the blocks until
// the chip is past that work, whichever process asks next. With room for one such window
// only, a process that loads the library once the chip ran gets its window on the chip.
class EndingProcess : public HardwareBatch {
protected:
    EndingProcess() : HardwareBatch(0x100) {}

    // Takes the rest of the display driver's memory, in halving blocks.
    std::vector<int32_t> FillTheHeap() {
        std::vector<int32_t> handles;
        for (uint32_t size = 1u << 30; size >= 16;) {
            IcdOffscreenBlock filler{size, 0, 0};
            machine_.display().Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof filler, &filler, sizeof filler, &filler);
            if (filler.handle == -1)
                size /= 2;
            else
                handles.push_back(filler.handle);
        }
        return handles;
    }
    void Free(const std::vector<int32_t>& handles) {
        for (int32_t h : handles) {
            IcdOffscreenBlock block{0, h, 0};
            machine_.display().Escape(ESC_ICD_FREE_OFFSCREEN, sizeof block, &block, 0, nullptr);
        }
    }
};

TEST_P(EndingProcess, LosesNoBoardMemoryOnAStoppedOrSlowChip) {
    sim::Board& b = machine_.board();
    sim::DisplayDriver& display = machine_.display();
    for (bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "slow");
        IcdDrawable* d = DrawableOf(window_);
        ASSERT_NE(d, nullptr);
        ASSERT_GT(d->backBlock.handle, 0);
        const std::vector<int32_t> fillers = FillTheHeap();
        stopped ? ringtest::Stop(b) : ringtest::RunSlowly(b, 40);
        ringtest::QueueFill(d, d->backBlock.offset, (uint32_t)d->backWidth * 2, 48, 32, 0x1234);
        ASSERT_TRUE(DllInitialize(0, DLL_PROCESS_DETACH, nullptr)); // the process ends
        b.SetMode(sim::EngineMode::Immediate);
        b.RunPending();

        ASSERT_TRUE(DllInitialize(0, DLL_PROCESS_ATTACH, nullptr)); // another process
        window_ = NewWindow(37, 20, 48, 32);
        gc_ = Ready(window_);
        sim::IcdBatch first;
        ASSERT_EQ(client_.attention(window_, first), 1);
        EXPECT_EQ(DrawableOf(window_)->HWAccel, 1u);
        EXPECT_GT(DrawableOf(window_)->backBlock.handle, 0) << "the ended process's memory never came back";
        EXPECT_EQ(display.OffscreenWaitingBytes(), 0u);
        Free(fillers);
        EXPECT_TRUE(b.Faults().empty());
    }
    EXPECT_TRUE(display.Errors().empty());
}

std::string FormName(const ::testing::TestParamInfo<uint32_t>& i) { return i.param ? "List" : "Direct"; }
INSTANTIATE_TEST_SUITE_P(Forms, HardwareBatch, ::testing::Values(0u, 1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, DestroyedWindow, ::testing::Values(1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, ScreenDrawing, ::testing::Values(1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, TwoDrawables, ::testing::Values(1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, DirectWork, ::testing::Values(0u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, SlowChip, ::testing::Values(1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, StoppedChip, ::testing::Values(0u, 1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, ResumingChip, ::testing::Values(0u, 1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, SlowChipBackFromAGiveUp, ::testing::Values(0u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, RhythmicChip, ::testing::Values(1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, StoppedBehindAFrame, ::testing::Values(1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, StoppedInAFrame, ::testing::Values(1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, ResumingInAFrame, ::testing::Values(0u, 1u), FormName);
INSTANTIATE_TEST_SUITE_P(Forms, EndingProcess, ::testing::Values(0u, 1u), FormName);

} // namespace
