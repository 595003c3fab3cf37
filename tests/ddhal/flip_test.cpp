// Flip, GetFlipStatus, Lock and Unlock, GetScanLine and WaitForVerticalBlank.
#include <set>

#include "dd_fixture.h"
#include "flip.h"

namespace {

uint32_t Lag() { return (gDD.flipSequence - (gDD.seenStart >> FLIP_SEQUENCE_SHIFT)) & 0x7F; }

TEST(Flip, WithoutHiddenBuffersTheDisplayStartMovesAtOnce) {
    for (uint16_t sync : {0, 1}) {
        DdRig rig({.runtime = {.flipSyncOption = sync}});
        auto chain = rig.Primary(1, DDSCAPS_3DDEVICE);
        const uint32_t target = rig.Offset(chain[1]);
        rig.board().ClearLogs();
        ASSERT_TRUE(rig.rt->Flip(chain).Ok());
        const auto direct = rig.Writes(sim::WriteSource::Direct);
        ASSERT_GE(direct.size(), 3u);
        EXPECT_EQ(direct[0], (sim::RegisterWrite{REG_DISPLAY_START, target, sim::WriteSource::Direct}));
        EXPECT_EQ(direct[1], (sim::RegisterWrite{REG_FLIP_QUEUE, target, sim::WriteSource::Direct}));
        EXPECT_EQ(rig.Headers(), (std::vector<uint32_t>{sync ? 0x84000088u : 0x04000088u}));
        EXPECT_EQ(gDD.flipSequence, 0u);
        EXPECT_EQ(gDD.shownSurface, rig.data().boardBase + target);
        EXPECT_EQ(gDD.flipCounter, 1u);
        // The runtime gave the front the target's memory.
        EXPECT_EQ(rig.Offset(chain[0]), target);
    }
}

// 130 flips with two hidden buffers behind the back buffer, each followed by a blit whose kick
// runs the flip wait: the sequence wraps from 127 to 0, nothing hangs, at most one flip is
// left outstanding, and the front, the back and the hidden buffers take turns on the screen.
TEST(Flip, ManyFlipsWithHiddenBuffersWrapTheSequence) {
    for (sim::EngineMode mode : {sim::EngineMode::Immediate, sim::EngineMode::Stepwise}) {
        DdRig rig(HiddenBuffers());
        auto chain = rig.Primary(1, DDSCAPS_3DDEVICE);
        const auto* set = reinterpret_cast<const FlipBufferSet*>(chain[1]->lcl.dwReserved1);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->count, 2u);
        std::set<uintptr_t> memories;
        rig.board().SetMode(mode);
        for (int i = 1; i <= 130; ++i) {
            ASSERT_TRUE(rig.rt->Flip(chain).Ok()) << i;
            EXPECT_EQ(gDD.flipSequence, uint32_t(i & 0x7F));
            ASSERT_TRUE(rig.Fill(chain[1], Rect(0, 0, 8, 8), (uint32_t)i).Ok()) << i;
            EXPECT_LE(Lag(), 1u) << "flip " << i;
            memories.insert(chain[0]->Address());
        }
        EXPECT_EQ(memories.size(), 4u) << "the front, the back and two hidden buffers take turns";
        rig.board().SetMode(sim::EngineMode::Immediate);
        ASSERT_TRUE(rig.Fill(chain[1], Rect(0, 0, 8, 8), 0).Ok());
        EXPECT_EQ(gDD.seenStart, gDD.queuedStart);
        EXPECT_EQ(rig.board().Display().pendingOffset, rig.Offset(chain[0])) << "the front is what is shown";
    }
}

// One queued flip the chip has not reached yet never holds a kick, also when the sequence has
// just wrapped from 127 to 0 (the distance counts modulo 128); two hold it until the chip
// has finished.
TEST(Flip, OneOutstandingFlipNeverHoldsAKickAcrossTheWrap) {
    for (uint32_t sequence : {2u, 0u}) {
        DdRig rig(HiddenBuffers());
        auto chain = rig.Primary(1, DDSCAPS_3DDEVICE);
        // The flip before: seen by the driver.
        const uint32_t previous = rig.Offset(chain[0]) | (((sequence - 1) & 0x7F) << FLIP_SEQUENCE_SHIFT);
        gDD.flipSequence = (sequence - 1) & 0x7F;
        gDD.queuedStart = gDD.seenStart = gDD.queuedBySequence[gDD.flipSequence] = previous;
        ASSERT_TRUE(rig.rt->Flip(chain).Ok());
        ASSERT_EQ(gDD.flipSequence, sequence);
        // The chip has not reached the new flip and is still busy.
        rig.board().Poke(REG_FLIP_QUEUE, previous);
        rig.board().SetBusyPolls(100000);
        ASSERT_TRUE(rig.Fill(chain[1], Rect(0, 0, 8, 8), 1).Ok());
        EXPECT_EQ(gDD.seenStart, previous) << "the kick did not wait for the chip (" << sequence << ")";
        EXPECT_EQ(Lag(), 1u);
        // A second outstanding flip holds the next kick until the chip is done.
        rig.board().SetBusyPolls(100);
        ASSERT_TRUE(rig.rt->Flip(chain).Ok());
        rig.board().Poke(REG_FLIP_QUEUE, previous);
        ASSERT_TRUE(rig.Fill(chain[1], Rect(0, 0, 8, 8), 1).Ok());
        EXPECT_EQ(gDD.seenStart, gDD.queuedStart);
        rig.board().SetBusyPolls(0);
    }
}

// Without an engine nothing is busy and no packet runs: flips set the display start directly.
TEST(Flip, WithoutAnEngineFlipsAndLocksDoNotWait) {
    for (bool hidden : {false, true}) {
        DdRig rig(hidden ? HiddenBuffers() : DdSetup{});
        auto chain = rig.Primary(1, DDSCAPS_3DDEVICE);
        rig.board().SetNoEngine(true);
        ASSERT_TRUE(rig.rt->Flip(chain).Ok());
        EXPECT_EQ(rig.board().Display().pendingOffset, rig.Offset(chain[0]));
        EXPECT_EQ(gDD.seenStart, gDD.queuedStart);
        void* address = nullptr;
        EXPECT_TRUE(rig.rt->Lock(chain[1], nullptr, &address).Ok());
        EXPECT_EQ((uintptr_t)address, chain[1]->Address());
    }
}

TEST(Flip, NonLocalOrInvisibleSurfacesAreLeftToTheRuntime) {
    DdRig rig;
    auto chain = rig.Primary(1);
    chain[0]->lcl.ddsCaps.dwCaps &= ~DDSCAPS_VISIBLE;
    EXPECT_EQ(rig.rt->Flip(chain).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
    chain[0]->lcl.ddsCaps.dwCaps |= DDSCAPS_VISIBLE;
    chain[1]->lcl.ddsCaps.dwCaps |= DDSCAPS_NONLOCALVIDMEM;
    EXPECT_EQ(rig.rt->Flip(chain).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
}

TEST(Flip, APendingDisplayStartHoldsDrawingIntoTheShownSurface) {
    DdRig rig;
    auto chain = rig.Primary(1);
    ASSERT_TRUE(rig.rt->Flip(chain).Ok());
    const uintptr_t shown = chain[0]->Address();
    rig.board().SetRasterLine(0);
    EXPECT_EQ(CheckFlipPending(shown), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(CheckFlipPending(0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(CheckFlipPending(chain[1]->Address()), DD_OK);
    ASSERT_TRUE(rig.rt->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr).Ok());
    EXPECT_EQ(CheckFlipPending(shown), DD_OK);
    EXPECT_EQ(rig.board().Display().shownOffset, rig.Offset(chain[0]));
}

TEST(GetFlipStatus, ReportsABusyEngineOnlyWithTheSynchronisingOption) {
    for (uint16_t sync : {0, 1}) {
        DdRig rig({.runtime = {.flipSyncOption = sync}});
        auto chain = rig.Primary(1);
        rig.board().SetBusyPolls(100);
        ASSERT_TRUE(rig.Fill(chain[1], Rect(0, 0, 4, 4), 1).Ok());
        EXPECT_EQ(rig.rt->GetFlipStatus(chain[1], DDGFS_CANFLIP).result, sync ? DDERR_WASSTILLDRAWING : DD_OK);
        EXPECT_EQ(rig.rt->GetFlipStatus(chain[1], DDGFS_ISFLIPDONE).result, DD_OK);
    }
}

// ---- locks --------------------------------------------------------------------------------------------

TEST(Lock, GivesTheRectanglesAddressAndRefusesWhileTheEngineIsBusy) {
    DdRig rig({.runtime = {.heapOptions = DDHEAPOPT_TEXTURES_NONLOCAL, .nonLocalBytes = 1u << 20}});
    sim::DdSurface* s = rig.Offscreen(64, 32);
    sim::DdSurface* agp = rig.Offscreen(32, 32, DDSCAPS_TEXTURE);
    ASSERT_TRUE(agp->lcl.ddsCaps.dwCaps & DDSCAPS_NONLOCALVIDMEM);
    const RECT r = Rect(10, 5, 4, 4);
    void* address = nullptr;
    ASSERT_TRUE(rig.rt->Lock(s, &r, &address).Ok());
    EXPECT_EQ((uintptr_t)address, s->Address() + 5 * s->Pitch() + 10 * 2);

    rig.board().SetBusyPolls(100);
    ASSERT_TRUE(rig.Fill(s, Rect(0, 0, 4, 4), 1).Ok());
    EXPECT_EQ(rig.rt->Lock(s, &r, &address).result, DDERR_WASSTILLDRAWING);
    EXPECT_TRUE(rig.rt->Lock(agp, nullptr, &address).Ok()) << "non-local memory is never the engine's";
    EXPECT_EQ((uintptr_t)address, agp->Address());
}

// A lock hands out memory of the surface only. The runtime refuses a rectangle that is not
// inside the surface before it calls the driver, and the driver's own Lock refuses one that
// does not cover a pixel wholly inside it, so that no caller gets an address outside it.
TEST(Lock, ARectangleOutsideTheSurfaceIsRefused) {
    DdRig rig;
    sim::DdSurface* s = rig.Offscreen(16, 34);
    struct Case {
        RECT r;
        HRESULT expected;
    } cases[] = {
        {{0, 40, 8, 48}, DDERR_INVALIDRECT},      {{-4, -4, 4, 4}, DDERR_INVALIDRECT},
        {{9, 285, -237, -129}, DDERR_INVALIDRECT}, {{0, 0, 17, 34}, DDERR_INVALIDRECT},
        {{16, 34, 16, 34}, DDERR_INVALIDRECT},    {{4, 4, 4, 8}, DDERR_INVALIDRECT},
        {{0, 0, 16, 34}, DD_OK},                  {{15, 33, 16, 34}, DD_OK},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r.left << ", " << k.r.top << ", " << k.r.right << ", " << k.r.bottom);
        const uintptr_t at = s->Address() + k.r.top * s->Pitch() + k.r.left * 2;
        void* address = nullptr;
        EXPECT_EQ(rig.rt->Lock(s, &k.r, &address).result, k.expected);
        if (k.expected == DD_OK) {
            EXPECT_EQ((uintptr_t)address, at);
        }
        DDHAL_LOCKDATA d{};
        d.lpDD = rig.rt->Object();
        d.lpDDSurface = &s->lcl;
        d.bHasRect = 1;
        d.rArea = RECTL{k.r.left, k.r.top, k.r.right, k.r.bottom};
        EXPECT_EQ(Lock(&d), (DWORD)DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, k.expected);
        if (k.expected == DD_OK) {
            EXPECT_EQ((uintptr_t)d.lpSurfData, at);
        } else {
            EXPECT_EQ(d.lpSurfData, nullptr);
        }
    }
}

TEST(Lock, OneYuvSurfaceAtATimeFromAnEvenColumn) {
    DdRig rig({.runtime = {.yuvControlRestore = 0x123, .yuvExtraRestore = 0x456}});
    sim::DdSurface* a = rig.Create(DdRig::Yuv(FOURCC_YUY2, 64, 16)).at(0);
    sim::DdSurface* b = rig.Create(DdRig::Yuv(FOURCC_UYVY, 64, 16)).at(0);
    void* address = nullptr;
    RECT odd = Rect(3, 0, 4, 4), even = Rect(2, 1, 4, 4);
    EXPECT_EQ(rig.rt->Lock(a, &odd, &address).result, DDERR_INVALIDRECT);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->Lock(a, &even, &address).Ok());
    EXPECT_EQ((uintptr_t)address, a->Address() + a->Pitch() + 2 * 2);
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct),
              (std::vector<sim::RegisterWrite>{{REG_YUV_CONTROL, YUV_CONTROL_YUY2, sim::WriteSource::Direct},
                                               {REG_YUV_EXTRA, 0xFFFFFFFF, sim::WriteSource::Direct}}));
    EXPECT_EQ(rig.rt->Lock(b, nullptr, &address).result, DDERR_SURFACEBUSY);
    rig.board().ClearLogs();
    EXPECT_EQ(rig.rt->Unlock(a).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct),
              (std::vector<sim::RegisterWrite>{{REG_YUV_CONTROL, 0x123, sim::WriteSource::Direct},
                                               {REG_YUV_EXTRA, 0x456, sim::WriteSource::Direct}}));
    EXPECT_TRUE(rig.rt->Lock(b, nullptr, &address).Ok());
    EXPECT_EQ(rig.board().Peek(REG_YUV_CONTROL) & ~YUV_CONTROL_READY, YUV_CONTROL_UYVY);
}

// Without an engine the conversion unit never reports ready: neither YUV form waits for it.
TEST(Lock, YuvLocksDoNotWaitWithoutAnEngine) {
    for (DWORD fourcc : {FOURCC_UYVY, FOURCC_YUY2}) {
        DdRig rig;
        sim::DdSurface* s = rig.Create(DdRig::Yuv(fourcc, 64, 16)).at(0);
        rig.board().SetNoEngine(true);
        void* address = nullptr;
        EXPECT_TRUE(rig.rt->Lock(s, nullptr, &address).Ok());
        EXPECT_EQ(rig.rt->Unlock(s).result, DD_OK);
    }
}

TEST(Lock, AnUnknownFourCCIsRefusedAndPlainSurfacesUnlockInTheRuntime) {
    DdRig rig;
    sim::DdSurface* plain = rig.Offscreen(8, 8);
    sim::DdSurface* yuv = rig.Create(DdRig::Yuv(FOURCC_UYVY, 64, 16)).at(0);
    yuv->Gbl()->ddpfSurface.dwFourCC = MAKEFOURCC('I', 'V', '3', '2');
    void* address = nullptr;
    EXPECT_EQ(rig.rt->Lock(yuv, nullptr, &address).result, DDERR_INVALIDPIXELFORMAT);
    const sim::DdCall u = rig.rt->Unlock(yuv);
    EXPECT_EQ(u.handled, (DWORD)DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(u.result, DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(rig.rt->Unlock(plain).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
}

// ---- scan line and vertical blank ----------------------------------------------------------------------

TEST(VerticalBlank, TheWaitsEndAtTheEdgesOfTheBlank) {
    DdRig rig;
    sim::Board& b = rig.board();
    b.SetRasterLine(100);
    ASSERT_TRUE(rig.rt->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr).Ok());
    EXPECT_EQ(b.Display().rasterLine, 480u) << "the first line of the blank";
    ASSERT_TRUE(rig.rt->WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr).Ok());
    EXPECT_EQ(b.Display().rasterLine, 0u) << "the first visible line";
    DWORD inBlank = 7;
    ASSERT_TRUE(rig.rt->WaitForVerticalBlank(DDWAITVB_I_TESTVB, &inBlank).Ok());
    EXPECT_EQ(inBlank, 0u);
    b.SetRasterLine(500);
    ASSERT_TRUE(rig.rt->WaitForVerticalBlank(DDWAITVB_I_TESTVB, &inBlank).Ok());
    EXPECT_EQ(inBlank, 1u);
    EXPECT_EQ(rig.rt->WaitForVerticalBlank(DDWAITVB_BLOCKBEGINEVENT, nullptr).handled,
              (DWORD)DDHAL_DRIVER_NOTHANDLED);
    b.SetNoEngine(true);
    b.SetRasterLine(100);
    ASSERT_TRUE(rig.rt->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr).Ok());
    EXPECT_EQ(b.Display().rasterLine, 100u) << "no wait without an engine";
}

TEST(GetScanLine, CountsFromTheScanBaseOutsideTheBlank) {
    DdRig rig;
    sim::Board& b = rig.board();
    b.SetRasterStep(0);
    b.Poke(REG_SCAN_BASE, 0x40);
    b.SetRasterLine(123);
    DWORD line = 0;
    ASSERT_TRUE(rig.rt->GetScanLine(&line).Ok());
    EXPECT_EQ(line, 123u);
    b.SetRasterLine(490);
    EXPECT_EQ(rig.rt->GetScanLine(&line).result, DDERR_VERTICALBLANKINPROGRESS);
}

} // namespace
