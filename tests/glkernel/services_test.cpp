// The NT build's services beside the shared code: the pool heap, visibility on window
// records, off-screen blocks through the mode record's callbacks, and the ring on the
// display driver's device record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddcontext.h"
#include "hw/hw_regs.h"
#include "held_work.h"
#include "hw/hw_ring.h"
#include "hw/hwmem.h"
#include "nt_fixture.h"
#include "ring_protocol.h"
#include "soft/color_rgb.h"

namespace {

using nttest::kPoolTag;
using nttest::NtFixture;

TEST(NtHeap, BlocksComeFromThePoolUnderTheServersTag) {
    PlatNtReset();
    EXPECT_EQ(__glDDCalloc(nullptr, 0, 16), nullptr);
    EXPECT_EQ(__glDDCalloc(nullptr, 16, 0), nullptr);
    EXPECT_EQ(__glDDCalloc(nullptr, SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(__glDDMalloc(nullptr, 0), nullptr);
    EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), 0u) << "nothing asked of the engine";

    auto* a = static_cast<uint8_t*>(__glDDCalloc(nullptr, 4, 8));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 32), std::vector<uint8_t>(32, 0));
    EXPECT_EQ(PlatNtPoolBytes(kPoolTag), 32u);
    memset(a, 7, 32);
    EXPECT_EQ(__glDDRealloc(nullptr, a, 0, 64), nullptr) << "an old size of 0";
    EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), 1u) << "the block is kept";
    auto* b = static_cast<uint8_t*>(__glDDRealloc(nullptr, a, 32, 8));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), std::vector<uint8_t>(8, 7));
    PlatNtFailPoolAllocations(1);
    EXPECT_EQ(__glDDRealloc(nullptr, b, 8, 16), nullptr);
    EXPECT_EQ(b[0], 7) << "a failed growth keeps the old block";
    EXPECT_EQ(__glDDRealloc(nullptr, b, 8, 0), nullptr);
    EXPECT_EQ(PlatNtPoolBlocks(kPoolTag), 0u);
    EXPECT_EQ(PlatNtBadFrees(), 0u);
}

TEST(NtClip, ARectangleClipWithEmptyBoundsShowsNoPoint) {
    IcdWindow w{};
    w.clip.clipComplexity = DC_RECT;
    w.clip.bounds = {5, 5, 5, 10};
    for (int32_t x = 0; x < 12; ++x)
        for (int32_t y = 0; y < 12; ++y) EXPECT_FALSE(bPixelVisible(&w, x, y)) << x << "," << y;
    w.clip.bounds = {5, 5, 6, 10};
    EXPECT_TRUE(bPixelVisible(&w, 5, 9));
    EXPECT_FALSE(bPixelVisible(&w, 6, 9));
    w.clip.clipComplexity = 2; // no such complexity
    EXPECT_FALSE(bPixelVisible(&w, 5, 9));
}

TEST(NtClip, ARectangleIsVisibleWhereItOverlapsTheClip) {
    IcdWindow w{};
    w.clip.clipComplexity = DC_RECT;
    w.clip.bounds = {10, 10, 20, 20};
    const RECT left = {0, 12, 10, 14}, touching = {0, 12, 11, 14}, below = {12, 20, 14, 30};
    EXPECT_FALSE(bRectVisible(&w, &left));
    EXPECT_TRUE(bRectVisible(&w, &touching));
    EXPECT_FALSE(bRectVisible(&w, &below));
    // A complex clip: only its rectangles count, not the bounds around them.
    alignas(8) uint8_t list[sizeof(RGNDATAHEADER) + 2 * sizeof(RECT)] = {};
    auto* region = reinterpret_cast<RGNDATA*>(list);
    region->rdh.nCount = 2;
    const RECT rects[2] = {{10, 10, 12, 20}, {18, 10, 20, 20}};
    memcpy(region->Buffer, rects, sizeof rects);
    w.clip.clipComplexity = DC_COMPLEX;
    w.clipList = region;
    const RECT gap = {13, 12, 17, 14};
    EXPECT_FALSE(bRectVisible(&w, &gap));
    EXPECT_TRUE(bRectVisible(&w, &touching));
}

class NtVideoMemory : public NtFixture {
protected:
    NtVideoMemory() : NtFixture(2, Options()) {}
    static sim::NtDriverOptions Options() {
        sim::NtDriverOptions o;
        o.layout = kNtLayoutDoubleDepth;
        return o;
    }
};

TEST_F(NtVideoMemory, LayoutCode8DoublesTheDepthRequest) {
    const HWND hwnd = Window(0, 0, 16, 16);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    IcdDrawable* d = DrawableOf(hwnd);
    uint8_t* back = HwGetBackBufferNt(d, 1000, 8);
    uint8_t* depth = HwGetDepthBufferNt(d, 1000, 8);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(driver_.requests(), (std::vector<uint32_t>{1000, 2000}));
    EXPECT_EQ(depth, reinterpret_cast<uint8_t*>(DrvData.frameBuffer + d->depthBlock.offset));
    EXPECT_EQ(driver_.liveBlocks(), 2u);
    HwFreeBuffers(d);
    EXPECT_EQ(driver_.liveBlocks(), 0u);
    driver_.failAllocations(1);
    EXPECT_EQ(HwGetBackBufferNt(d, 64, 0), nullptr);
    EXPECT_EQ(d->flavour.backBlock, nullptr) << "a failed allocation leaves the drawable as it was";
}

// Back and depth blocks of a drawable that never loaded a texture come back too.
TEST_F(NtVideoMemory, FreeAllGivesBackTheBlocksOfEveryDrawable) {
    const HWND hwnd = Window(0, 0, 16, 16);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    IcdDrawable* d = DrawableOf(hwnd);
    ASSERT_NE(HwGetBackBufferNt(d, 256, 0), nullptr);
    ASSERT_NE(HwGetDepthBufferNt(d, 256, 0), nullptr);
    EXPECT_EQ(driver_.freeAllBuffers(), 0u);
    EXPECT_EQ(driver_.liveBlocks(), 0u);
    EXPECT_EQ(d->flavour.backBlock, nullptr);
    EXPECT_EQ(d->depthBlock.handle, 0);
}

TEST_F(NtVideoMemory, WithoutCallbacksNothingIsAllocated) {
    sim::NtDriverOptions o;
    o.callbacks = false;
    driver_.setMode(o);
    EXPECT_EQ(HwAllocateMemory(&driver_.device(), 64), nullptr);
    HwFreeMemory(&driver_.device(), nullptr); // nothing to call: no crash
}

// ---- the ring -------------------------------------------------------------------------------------------

class NtRing : public NtFixture {
protected:
    NtRing() { NtRingTellWaits(&Device()); } // as a drawable's creation tells them
    NtDeviceRecord& Device() { return driver_.device(); }
    NtRingDescriptor& Current() { return *Device().currentRing; }
    uintptr_t Registers() { return machine_.board().RegisterBase(); }
    std::vector<sim::RegisterWrite> RingWrites() {
        std::vector<sim::RegisterWrite> out;
        for (const auto& w : machine_.board().Writes())
            if (w.reg == REG_DLP_START || w.reg == REG_DLP_END) out.push_back(w);
        return out;
    }
    void Write(uint32_t packets) {
        NtRingDescriptor& r = Current();
        for (uint32_t i = 0; i < packets; ++i) {
            const uint32_t words[4] = {0x000C0C0C, 0, 0, 0};
            memcpy(r.write, words, sizeof words);
            r.write += 16;
            ++r.written;
        }
    }
    // Reserves and writes `packets` packets REG_FG_COLOR = n, n + 1, … (n counts on).
    void WriteNumbered(uint32_t& n, uint32_t packets) {
        NtRingReserve(&Device(), Registers(), packets);
        for (uint32_t i = 0; i < packets; ++i, ++n) {
            const uint32_t words[4] = {DlpHeader(REG_FG_COLOR), n, 0, 0};
            memcpy(Current().write, words, sizeof words);
            Current().write += 16;
            ++Current().written;
        }
    }
};

TEST_F(NtRing, AKickTakesBackUnwrittenReservationsAndEndsTheListWithTheTail) {
    NtRingDescriptor& r = Current();
    const uint32_t end0 = r.endOffset;
    NtRingReserve(&Device(), Registers(), 5);
    EXPECT_EQ(r.endOffset, end0 + 80);
    Write(3);
    NtRingKick(&Device(), Registers());
    EXPECT_EQ(r.endOffset, end0 + 48) << "two packets not written: 32 bytes back";
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_EQ(r.written, 0u);
    uint32_t tail[8];
    memcpy(tail, r.write, sizeof tail);
    EXPECT_EQ(tail[2], 1u);
    EXPECT_EQ(tail[3], 5u);
    EXPECT_EQ(tail[6], 7u);
    EXPECT_EQ(tail[7], 4u);
    EXPECT_EQ(RingWrites(), (std::vector<sim::RegisterWrite>{
                                {REG_DLP_START, r.startOffset, sim::WriteSource::Direct},
                                {REG_DLP_END, end0 + 48, sim::WriteSource::Direct}}));
    EXPECT_EQ(Device().startPending, 0u);
}

TEST_F(NtRing, AKickWithNothingWrittenTouchesNothing) {
    NtRingDescriptor& r = Current();
    NtRingReserve(&Device(), Registers(), 4);
    const std::vector<uint8_t> before(r.write, r.write + 32);
    const uint32_t end = r.endOffset;
    NtRingKick(&Device(), Registers());
    EXPECT_EQ(std::vector<uint8_t>(r.write, r.write + 32), before);
    EXPECT_EQ(r.endOffset, end);
    EXPECT_EQ(r.reserved, 4u);
    EXPECT_TRUE(RingWrites().empty());
}

TEST_F(NtRing, AReservationStillHeldWritesNothing) {
    NtRingReserve(&Device(), Registers(), 6);
    Write(2);
    const NtRingDescriptor before = Current();
    NtRingReserve(&Device(), Registers(), 4);
    EXPECT_EQ(memcmp(&before, &Current(), sizeof before), 0);
}

TEST_F(NtRing, AFullBufferMovesToTheNextWithFreshCounts) {
    NtRingDescriptor& first = Current();
    const uint32_t capacity = (uint32_t)((first.limit - first.base) / 16);
    // Counts left in the next descriptor from an earlier use.
    Device().rings[1].reserved = 9;
    Device().rings[1].written = 2;
    NtRingReserve(&Device(), Registers(), capacity - 4);
    Write(capacity - 4);
    NtRingReserve(&Device(), Registers(), 8);
    EXPECT_EQ(Device().ringIndex, 1u);
    EXPECT_EQ(Device().currentRing, &Device().rings[1]);
    EXPECT_EQ(Current().reserved, 8u);
    EXPECT_EQ(Current().written, 0u);
    EXPECT_EQ(Current().endOffset, Current().startOffset + 128);
    EXPECT_EQ(Device().startPending, 1u);
    EXPECT_EQ(NtRingRunCap(&Device()), std::min<uint32_t>(0x3000, capacity - 2));
}

TEST_F(NtRing, FourSwitchesComeBackToTheFirstBufferEmpty) {
    for (int i = 0; i < 4; ++i) NtRingSwitch(&Device(), Registers());
    EXPECT_EQ(Device().ringIndex, 0u);
    EXPECT_EQ(Device().currentRing, &Device().rings[0]);
    EXPECT_EQ(Current().endOffset, Current().startOffset);
    EXPECT_EQ(Current().write, Current().base);
}

// The hand-over as every writer of the ring makes it (tests/support/ring_protocol.h).
TEST_F(NtRing, HandsOverAsEveryWriterOfTheRingDoes) {
    NtRingSwitch(&Device(), Registers());
    const uint32_t start = Current().startOffset;
    uint32_t n = 0;
    for (const ringtest::KickCase& k : ringtest::kKicks) {
        SCOPED_TRACE(k.what);
        machine_.board().ClearLogs();
        NtRingReserve(&Device(), Registers(), 1);
        Write(k.packets);
        n += k.packets;
        NtRingKick(&Device(), Registers());
        EXPECT_EQ(ringtest::RingWrites(machine_.board()), ringtest::HandOver(k, start, start + 16 * n));
    }
}

// Far behind, the chip would still be reading a buffer the ring comes round to: a writer
// that went round the ring without waiting for the chip (neither for the start it gave last
// nor for the buffer it comes back to) would write over packets before they ran. None is.
// (The switch's own wait: NtRingReuse.)
TEST_F(NtRing, AnEngineFarBehindLosesNoPacket) {
    sim::Board& b = machine_.board();
    ringtest::RunFarBehind(b);
    const uint32_t perBuffer = (uint32_t)((Current().limit - Current().base) / 16);
    // Runs of a third of a buffer, round the four buffers more than twice.
    const uint32_t run = perBuffer / 3, total = 28 * run;
    uint32_t n = 0;
    while (n < total) {
        WriteNumbered(n, run);
        NtRingKick(&Device(), Registers());
    }
    NtRingDrain(&Device(), Registers());
    ringtest::ExpectRanInOrder(b, total);
}

// As for every writer of the ring (the OpenGL server's ring test): the chip still in
// buffer A with B's start pending, the ring switched round to A without anything handed
// over. Far behind, the switch waits until the chip has left A; stopped there, the wait
// gives up, and once the chip runs again everything runs once.
class NtRingReuse : public NtRing, public ::testing::WithParamInterface<bool> {};

TEST_P(NtRingReuse, ComingRoundToTheBufferTheChipIsInWaitsUntilItLeaves) {
    const bool stopped = GetParam();
    sim::Board& b = machine_.board();
    ringtest::RunFarBehind(b);
    uint32_t n = 0;
    WriteNumbered(n, 20); // A: its start is the first the chip is given
    NtRingKick(&Device(), Registers());
    NtRingSwitch(&Device(), Registers());
    WriteNumbered(n, 1);
    NtRingKick(&Device(), Registers());
    ASSERT_TRUE(b.Ring().startPending);
    ASSERT_LT(b.Ring().readOffset - Device().rings[0].startOffset, 20u * 16) << "the chip is in A";
    if (stopped) ringtest::Stop(b);
    try {
        for (int k = 0; k < 3; ++k) NtRingSwitch(&Device(), Registers());
        ASSERT_EQ(Device().ringIndex, 0u);
        EXPECT_FALSE(stopped) << "a switch to a buffer the stopped chip may not have read returned";
    } catch (const ChipTimeout& e) {
        EXPECT_TRUE(stopped);
        EXPECT_EQ(e.reg, REG_DLP_END);
        IcdDrawable d{};
        d.dlpControl = &Device();
        HwRingReset(&d);
        b.SetMode(sim::EngineMode::Immediate);
    }
    WriteNumbered(n, 3);
    NtRingDrain(&Device(), Registers());
    ringtest::ExpectRanInOrder(b, n);
}

INSTANTIATE_TEST_SUITE_P(Engine, NtRingReuse, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Stopped" : "FarBehind"; });

// On a chip that has hung every wait of the ring gives up within its bound; what the
// chip was never given is dropped.
TEST_F(NtRing, OnAHungChipEveryWaitEndsWithinItsBound) {
    struct Case {
        const char* what;
        uint32_t packets; // written after a switch, before the wait
        void (*act)(NtDeviceRecord*, uintptr_t);
        uint32_t reg;
    } cases[] = {
        {"drain", 0, NtRingDrain, REG_BUSY_COUNT},
        {"kick into a fresh buffer", 2, NtRingKick, REG_DLP_START},
        {"drain: its kick", 2, NtRingDrain, REG_DLP_START},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        NtRingSwitch(&Device(), Registers());
        ringtest::Wedge(machine_.board());
        NtRingReserve(&Device(), Registers(), 2);
        Write(k.packets);
        try {
            k.act(&Device(), Registers());
            ADD_FAILURE() << "returned";
        } catch (const ChipTimeout& e) {
            EXPECT_EQ(e.reg, k.reg);
        }
        IcdDrawable d{};
        d.dlpControl = &Device();
        HwRingReset(&d);
        EXPECT_EQ(Current().write, Current().base) << "nothing the chip was not given is left";
        EXPECT_EQ(Current().endOffset, Current().startOffset);
        machine_.board().SetMode(sim::EngineMode::Immediate);
    }
}

// A ring of small buffers keeps the bound of the waits short.
class NtSmallRing : public NtFixture {
protected:
    NtSmallRing() : NtFixture(2, {}, 0x200) { NtRingTellWaits(&driver_.device()); }

    // A drawable on a window with its back block, and the display driver's memory as the
    // held-work checks take it: a block's board offset (0: none) and the block, its free, and
    // how many wait for the chip.
    IcdDrawable* DrawableWithBackBlock() {
        const HWND hwnd = Window(0, 0, 16, 16);
        if (!driver_.setPixelFormat(hwnd, Format(true))) return nullptr;
        IcdDrawable* d = DrawableOf(hwnd);
        if (d) HwGetBackBufferNt(d, 64 * 64 * 2, 0);
        return d;
    }
    std::pair<uint32_t, NtMemoryBlock*> Alloc(uint32_t bytes) {
        NtMemoryBlock* block = HwAllocateMemory(&driver_.device(), bytes);
        return {block ? block->offset : 0u, block};
    }
    void Free(NtMemoryBlock* block) { HwFreeMemory(&driver_.device(), block); }
    uint32_t Waiting() const { return (uint32_t)driver_.waitingBlocks(); }
};

// As in the Windows 95 build: after a give-up and a ring reset the drawable is not taken for
// idle, and the processor waits for what the chip was handed (tests/support/held_work.h).
TEST_F(NtSmallRing, AfterAResetTheProcessorWaitsForWhatTheChipWasHanded) {
    IcdDrawable d{};
    d.dlpControl = &driver_.device();
    d.registerBase = machine_.board().RegisterBase();
    d.HWDlp = 1;
    ringtest::ExpectTheProcessorWaitsForWhatTheChipWasHandedAfterAReset(machine_.board(), &d);
}

TEST_F(NtRing, ADrainClearsTheDrainWordAndWaitsForTheChip) {
    Device().drainWord = 5;
    Device().heapRelease = 1;
    NtRingReserve(&Device(), Registers(), 1);
    Write(1);
    NtRingDrain(&Device(), Registers());
    EXPECT_EQ(Device().drainWord, 0u);
    EXPECT_EQ(RingWrites().size(), 2u) << "the kick before the wait";
    Device().drainWord = 5;
    NtRingDrain(&Device(), 0); // no register block: nothing to wait on
    EXPECT_EQ(Device().drainWord, 0u);
}

} // namespace

namespace {

// A device that cannot take memory back leaves the blocks with the driver; the drawables
// and the cache forget them all the same.
TEST_F(NtVideoMemory, FreeAllOnADisabledDeviceCallsNoFree) {
    const HWND hwnd = Window(0, 0, 16, 16);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    IcdDrawable* d = DrawableOf(hwnd);
    ASSERT_NE(HwGetBackBufferNt(d, 256, 0), nullptr);
    driver_.device().enabled = 0;
    EXPECT_EQ(driver_.freeAllBuffers(), 0u);
    EXPECT_EQ(driver_.liveBlocks(), 1u);
    EXPECT_EQ(d->flavour.backBlock, nullptr);
    EXPECT_EQ(d->backBlock.handle, 0);
    driver_.device().enabled = 1;
}

// As in the Windows 95 build: a block freed while the stopped chip still holds a fill into
// it (the free's wait gives the chip up) is not handed on. The block the driver gives out
// next lies apart from it and keeps what its owner writes there once the chip runs again,
// while the fill lands in the freed block, which goes back at the next allocation after.
// However many blocks are freed on a stopped chip, none is handed on and none is lost: the
// NT display driver keeps each until the chip is past the work handed over before it.
TEST_F(NtSmallRing, EveryBlockFreedOnAStoppedChipComesBackOnceItRuns) {
    IcdDrawable* d = DrawableWithBackBlock();
    ASSERT_TRUE(d && d->flavour.backBlock);
    const auto alloc = [this](uint32_t bytes) { return Alloc(bytes); };
    const auto free = [this](NtMemoryBlock* block) { Free(block); };
    const auto waiting = [this] { return Waiting(); };
    ringtest::ExpectEveryBlockFreedOnAStoppedChipBackOnceItRuns(machine_.board(), d, d->backBlock.offset, 2000, 512,
                                                                alloc, free, waiting);
    HwFreeBuffers(d);
}

// Blocks given out, painted by their owners and freed with fills still queued into them,
// while the chip stops, slows and runs again at random: no owner's pixel is written by work
// for memory freed before, and nothing is kept once the chip is idle.
TEST_F(NtSmallRing, NoOwnerIsWrittenByWorkForFreedMemoryUnderARandomRhythm) {
    IcdDrawable* d = DrawableWithBackBlock();
    ASSERT_TRUE(d && d->flavour.backBlock);
    const auto alloc = [this](uint32_t bytes) { return Alloc(bytes); };
    const auto free = [this](NtMemoryBlock* block) { Free(block); };
    const auto waiting = [this] { return Waiting(); };
    ringtest::ExpectNoOwnerWrittenByWorkForFreedMemory(machine_.board(), d, 57, 400, alloc, free, waiting);
    HwFreeBuffers(d);
}

// A process that ends while the chip holds work into its window's back buffer, stopped or
// slow, loses no board memory: the display driver keeps the window's blocks until the chip is
// past that work, and a window made once the chip ran gets them.
TEST_F(NtSmallRing, AProcessEndingWithWorkOnTheChipLosesNoBoardMemory) {
    sim::Board& b = machine_.board();
    for (bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "slow");
        b.SetMode(sim::EngineMode::Immediate);
        const HWND hwnd = Window(0, 0, 16, 16);
        ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
        IcdDrawable* d = DrawableOf(hwnd);
        ASSERT_NE(HwGetBackBufferNt(d, 64 * 64 * 2, 0), nullptr);
        const size_t live = driver_.liveBlocks();
        stopped ? ringtest::Stop(b) : ringtest::RunSlowly(b, 40);
        ringtest::QueueFill(d, d->backBlock.offset, 128, 64, 64, 0x1234);
        PlatNtEndProcess();
        HwFreeBuffers(d); // as the drawable's free gives its blocks back
        driver_.destroyWindow(hwnd);
        EXPECT_LT(driver_.liveBlocks(), live);
        b.SetMode(sim::EngineMode::Immediate);
        b.RunPending();
        driver_.reclaim();
        EXPECT_EQ(driver_.waitingBlocks(), 0u) << "memory of the ended process lost for good";
        EXPECT_TRUE(b.Faults().empty());
    }
}

TEST_F(NtSmallRing, AFreedBlockIsHandedOnOnlyOnceTheChipRanWhatWasQueuedIntoIt) {
    constexpr uint32_t kBytes = 64 * 64 * 2, kFill = 0x1234;
    using ringtest::BlockFree;
    sim::Board& b = machine_.board();
    for (const ringtest::BlockFreeCase& k : ringtest::kBlockFrees) {
        SCOPED_TRACE(k.what);
        const HWND hwnd = Window(0, 0, 16, 16);
        ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
        IcdDrawable* d = DrawableOf(hwnd);
        ASSERT_NE(HwGetBackBufferNt(d, kBytes, 0), nullptr);
        int32_t slot[2] = {0, 0};
        uint32_t serial[2] = {0, 0};
        HwTextureInfo t{};
        t.cacheSlot = &slot[0];
        t.downloadSerial = &serial[0];
        ASSERT_NE(HwGetTextureBufferFor(d, t, kBytes), 0u);
        NtMemoryBlock* old = k.free == BlockFree::Buffers ? d->flavour.backBlock : d->flavour.textureBlock;
        const uint32_t oldOffset = old->offset;
        ringtest::Stop(b);
        ringtest::QueueFill(d, oldOffset, 128, 64, 64, kFill);

        NtMemoryBlock* fresh = nullptr;
        if (k.free == BlockFree::Eviction) {
            CurrentTexture = (uint32_t)slot[0] - 1; // the next download lands on its slot
            t.cacheSlot = &slot[1];
            t.downloadSerial = &serial[1];
            ASSERT_NE(HwGetTextureBufferFor(d, t, kBytes), 0u);
            fresh = d->flavour.textureBlock;
        } else {
            if (k.free == BlockFree::Buffers)
                HwFreeBuffers(d);
            else
                HwFreeTextures(d);
            fresh = HwAllocateMemory(&driver_.device(), kBytes);
        }
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(fresh->offset >= oldOffset + kBytes || oldOffset >= fresh->offset + kBytes)
            << "handed on while the chip may write it";
        ringtest::PaintOwnersBlock(b, fresh->offset);

        b.SetMode(sim::EngineMode::Immediate);
        b.RunPending();
        EXPECT_EQ(ringtest::PixelsOffOwnersPaint(b, fresh->offset), 0u) << "the old fill reached the new owner";
        EXPECT_EQ(b.ReadPixel(oldOffset, 128, 63, 63), kFill);
        ASSERT_NE(HwGetDepthBufferNt(d, kBytes, 0), nullptr);
        EXPECT_EQ(driver_.waitingBlocks(), 0u) << "the freed block went back once the chip ran";
        EXPECT_TRUE(b.Faults().empty());
        HwFreeBuffers(d);
        HwFreeTextures(d);
        if (k.free != BlockFree::Eviction) HwFreeMemory(&driver_.device(), fresh);
    }
}

// As in the Windows 95 build: a block given back behind register-path work the chip has not
// been seen to run is handed on only once the chip shows that work run.
TEST_F(NtSmallRing, ABlockGivenBackBehindRegisterPathWorkIsHandedOnOnceItRan) {
    IcdDrawable* d = DrawableWithBackBlock();
    ASSERT_TRUE(d && d->flavour.backBlock);
    const size_t live = driver_.liveBlocks();
    ringtest::ExpectABlockGivenBackBehindRegisterPathWorkHandedOnOnceItRan(
        machine_.board(), d, [this](uint32_t bytes) { return Alloc(bytes); },
        [this](NtMemoryBlock* block) { Free(block); });
    driver_.reclaim();
    EXPECT_EQ(driver_.waitingBlocks(), 0u);
    EXPECT_EQ(driver_.liveBlocks(), live) << "board memory lost on the idle chip";
    HwFreeBuffers(d);
}

// As in the Windows 95 build: with the driver out of room, an allocation waits for the chip,
// which runs again slowly, and gets the block kept aside once the fill queued into it ran.
TEST_F(NtSmallRing, AnAllocationWithNoRoomWaitsForTheChipToGiveBackWhatIsKeptAside) {
    constexpr uint32_t kBytes = 64 * 64 * 2;
    sim::Board& b = machine_.board();
    const HWND hwnd = Window(0, 0, 16, 16);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    IcdDrawable* d = DrawableOf(hwnd);
    ASSERT_NE(HwGetBackBufferNt(d, kBytes, 0), nullptr);
    const uint32_t oldOffset = d->flavour.backBlock->offset;
    ringtest::Stop(b);
    ringtest::QueueFill(d, oldOffset, 128, 64, 64, 0x1234);
    HwFreeBuffers(d);
    std::vector<NtMemoryBlock*> fillers;
    for (uint32_t size = 1u << 30; size >= kBytes;) { // the rest of off-screen memory, in halving blocks
        if (NtMemoryBlock* m = HwAllocateMemory(&driver_.device(), size))
            fillers.push_back(m);
        else
            size /= 2;
    }

    ringtest::RunSlowly(b, 20);
    ASSERT_NE(HwGetBackBufferNt(d, kBytes, 0), nullptr) << "refused while the block kept aside waited for a chip that runs";
    EXPECT_EQ(b.Ring().queued, 0u) << "handed on before the chip ran the fill";
    EXPECT_TRUE(b.Faults().empty());
    HwFreeBuffers(d);
    for (NtMemoryBlock* m : fillers) HwFreeMemory(&driver_.device(), m);
}

// The cache's slots remember each block's id: a block the driver has handed to somebody
// else since is not given back a second time.
TEST_F(NtVideoMemory, TextureSlotsGiveBackOnlyBlocksStillTheirs) {
    const HWND hwnd = Window(0, 0, 16, 16);
    ASSERT_TRUE(driver_.setPixelFormat(hwnd, Format(true)));
    IcdDrawable* d = DrawableOf(hwnd);
    int32_t slot[2] = {0, 0};
    uint32_t serial[2] = {0, 0};
    HwTextureInfo t{};
    t.cacheSlot = &slot[0];
    t.downloadSerial = &serial[0];
    ASSERT_NE(HwGetTextureBufferFor(d, t, 512), 0u);
    EXPECT_EQ(HwCheckTextureCacheFor(d, t), 1u) << "a hit";
    NtMemoryBlock* first = d->flavour.textureBlock;
    t.cacheSlot = &slot[1];
    t.downloadSerial = &serial[1];
    ASSERT_NE(HwGetTextureBufferFor(d, t, 512), 0u);
    EXPECT_NE(slot[0], slot[1]);
    driver_.reassign(first);
    HwFreeTextures(d);
    EXPECT_EQ(driver_.liveBlocks(), 1u) << "the reassigned block stays with its new owner";
    EXPECT_EQ(d->flavour.textureBlock, nullptr);
    t.cacheSlot = &slot[0];
    t.downloadSerial = &serial[0];
    EXPECT_EQ(HwCheckTextureCacheFor(d, t), 0u);
    EXPECT_EQ(slot[0], 0);
}

} // namespace
