// Work a stopped chip holds for later, handed over as display-list packets on an OpenGL
// drawable's ring (either build of the server), and what both builds must do about it:
// neither memory it writes nor the processor's access to board memory may go ahead of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "backend.h"
#include "hw/hw_ring.h"
#include "ring_protocol.h"
#include "vx4/board.h"

namespace ringtest {

// Fills `width` × `height` pixels at board offset `offset` (rows `pitch` bytes apart) with
// `colour`, every plane written; the packets are kicked.
inline void QueueFill(IcdDrawable* d, uint32_t offset, uint32_t pitch, uint32_t width, uint32_t height,
                      uint32_t colour) {
    HwDLPReserve(d, 3);
    DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_FG_COLOR), offset, pitch, colour);
    DlpPut(d, DlpHeader(REG_PLANE_MASK, REG_CMD_2D, REG_2D_SIZE), 0xFFFFFFFFu, CMD_2D_FILL, Pack2D(width, height));
    DlpPut(d, DlpHeader(REG_2D_DST_XY), 0);
    HwDLPKick(d);
    d->dlpUsed = 1;
}

// The same fill as register-path work: the drawable's register writer in the direct form,
// which numbers it once its writes are made.
inline void DirectFill(IcdDrawable* d, uint32_t offset, uint32_t pitch, uint32_t width, uint32_t height,
                       uint32_t colour) {
    const uint32_t form = d->HWDlp;
    d->HWDlp = 0;
    {
        HwRegisterWriter w(d);
        w.Put(REG_DEST_OFFSET, offset);
        w.Put(REG_DEST_PITCH, pitch);
        w.Put(REG_FG_COLOR, colour);
        w.Put(REG_PLANE_MASK, 0xFFFFFFFFu);
        w.Put(REG_CMD_2D, CMD_2D_FILL);
        w.Put(REG_2D_SIZE, Pack2D(width, height));
        w.Put(REG_2D_DST_XY, 0);
    }
    d->HWDlp = form;
}

// What gives a block back while the stopped chip still holds a fill into it, in either build.
enum class BlockFree { Buffers, Textures, Eviction };
struct BlockFreeCase {
    const char* what;
    BlockFree free;
};
inline constexpr BlockFreeCase kBlockFrees[] = {
    {"the back block, by the drawable's free", BlockFree::Buffers},
    {"a texture block, by the drawable's texture free", BlockFree::Textures},
    {"a texture block evicted by the next download", BlockFree::Eviction},
};

// The ring's numbers as they stand once another writer has handed over, and the chip has
// run, three quarters of a turn of one kind of numbered work while nobody asked about the
// memory or drawable a test holds: a state every long-lived machine passes through.
struct NumbersOnCase {
    const char* what;
    uint32_t DlpProgress::*given;
    uint32_t DlpProgress::*past;
};
inline constexpr NumbersOnCase kNumbersOn[] = {
    {"lists", &DlpProgress::lists, &DlpProgress::listsPast},
    {"register-path work", &DlpProgress::direct, &DlpProgress::directPast},
};
inline void MoveNumbersOn(DlpProgress& p, const NumbersOnCase& k) {
    constexpr uint32_t kThreeQuartersOfATurn = 0xC0000000u;
    p.*k.given += kThreeQuartersOfATurn;
    p.*k.past += kThreeQuartersOfATurn;
    if (k.given == &DlpProgress::lists) p.startList += kThreeQuartersOfATurn; // the last list gave a start
}

// What the owner of a block handed on writes there (64 rows of 64 pixels, 128 bytes apart),
// and how many of those pixels hold something else later.
inline void PaintOwnersBlock(sim::Board& b, uint32_t offset) {
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) b.WritePixel(offset, 128, x, y, x + y);
}
inline uint32_t PixelsOffOwnersPaint(const sim::Board& b, uint32_t offset) {
    uint32_t off = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) off += b.ReadPixel(offset, 128, x, y) != x + y;
    return off;
}

// The back end's functions in a batch's order: packets handed to a lazy engine, which then
// stops; the drain gives the chip up and the ring is reset. While the chip stays stopped the
// processor's way into board memory (the engine-busy rule) is refused within the grace;
// once the chip runs again it is let in only after the chip has run every packet it was
// handed. The drawable's ring must have room for four packets without a fresh buffer.
inline void ExpectTheProcessorWaitsForWhatTheChipWasHandedAfterAReset(sim::Board& b, IcdDrawable* d) {
    b.SetMode(sim::EngineMode::Lazy);
    b.ClearLogs();
    d->dlpUsed = 1;
    HwDLPReserve(d, 4);
    for (uint32_t i = 0; i < 4; ++i) DlpPut(d, DlpHeader(REG_FG_COLOR), i);
    HwDLPKick(d);
    Stop(b);
    EXPECT_THROW(HwWaitEngineIdle(d), ChipTimeout);
    HwRingReset(d);

    const DWORD since = GetTickCount();
    EXPECT_THROW(WaitForEngineIfBusy(d), ChipTimeout) << "let in while the stopped chip holds the packets";
    EXPECT_GE(MsSince(since), ChipGraceBound());
    EXPECT_LE(MsSince(since), ChipGraceBound() + 2);

    b.SetMode(sim::EngineMode::Lazy);
    EXPECT_NO_THROW(WaitForEngineIfBusy(d));
    EXPECT_EQ(b.Ring().queued, 0u) << "let in before the chip ran what it was handed";
    EXPECT_EQ(b.Packets().size(), 4u);
    EXPECT_EQ(d->engineBusy, 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// Memory given back to the display driver's allocator (either build's) while the stopped chip
// holds a fill queued before: `count` blocks of `bytes`, each allocated and given back at
// once, all wait (none is handed on, however many) until the chip runs; then the next
// allocation finds every one of them back. `alloc` answers a block's board offset (0: none)
// and its handle, `free` gives the handle back, `waiting` counts what waits for the chip.
template <class Alloc, class Free, class Waiting>
void ExpectEveryBlockFreedOnAStoppedChipBackOnceItRuns(sim::Board& b, IcdDrawable* d, uint32_t fillOffset,
                                                       uint32_t count, uint32_t bytes, Alloc alloc, Free free,
                                                       Waiting waiting) {
    Stop(b);
    QueueFill(d, fillOffset, 128, 64, 8, 0x1234);
    std::vector<uint32_t> held;
    for (uint32_t i = 0; i < count; ++i) {
        auto [offset, handle] = alloc(bytes);
        ASSERT_NE(offset, 0u) << "block " << i;
        for (uint32_t h : held) ASSERT_NE(offset, h) << "handed on while the stopped chip may use it";
        held.push_back(offset);
        free(handle);
    }
    EXPECT_EQ(waiting(), count);
    b.SetMode(sim::EngineMode::Immediate);
    b.RunPending();
    auto [offset, handle] = alloc(bytes);
    EXPECT_NE(offset, 0u);
    EXPECT_EQ(waiting(), 0u) << "blocks lost for good once the chip ran";
    free(handle);
    EXPECT_TRUE(b.Faults().empty());
}

// Blocks allocated from the display driver (either build's) and painted by their owners, and
// freed with a fill still queued into them, round after round, while the chip stops, runs
// slowly and runs again in a random rhythm drawn from `seed` (Rhythm): no pixel of a block
// that is live is ever written by a fill queued for memory freed before, and once the chip
// is idle nothing waits for it after the next allocation. `alloc`, `free` and `waiting` as
// for ExpectEveryBlockFreedOnAStoppedChipBackOnceItRuns.
template <class Alloc, class Free, class Waiting>
void ExpectNoOwnerWrittenByWorkForFreedMemory(sim::Board& b, IcdDrawable* d, uint32_t seed, uint32_t rounds,
                                              Alloc alloc, Free free, Waiting waiting) {
    constexpr uint32_t kBytes = 64 * 128, kLive = 6;
    RunFarBehind(b);
    b.SetPollsPerStep(1);
    Rhythm rhythm(seed, ChipGraceBound(), ChipWaitBound());
    b.SetRhythm(std::ref(rhythm));
    std::mt19937 random(seed);
    using Handle = decltype(alloc(kBytes).second);
    std::vector<std::pair<uint32_t, Handle>> live;
    uint32_t got = 0;
    for (uint32_t round = 0; round < rounds; ++round) {
        const auto [offset, handle] = alloc(kBytes);
        if (offset) {
            PaintOwnersBlock(b, offset);
            live.push_back({offset, handle});
            ++got;
        }
        if (live.size() > kLive || (!offset && !live.empty())) {
            const size_t i = random() % live.size();
            try {
                QueueFill(d, live[i].first, 128, 64, 64, 0xDEAD);
            } catch (const ChipTimeout&) {
                HwRingReset(d);
            }
            free(live[i].second);
            live.erase(live.begin() + (ptrdiff_t)i);
        }
    }
    b.SetRhythm(nullptr);
    b.SetMode(sim::EngineMode::Immediate);
    b.RunPending();
    for (const auto& [offset, handle] : live)
        EXPECT_EQ(PixelsOffOwnersPaint(b, offset), 0u) << "a fill queued for freed memory reached a live block";
    for (const auto& [offset, handle] : live) free(handle);
    const auto [offset, handle] = alloc(kBytes);
    EXPECT_NE(offset, 0u);
    free(handle);
    EXPECT_EQ(waiting(), 0u) << "memory kept once the chip is idle";
    EXPECT_GT(got, rounds / 2) << "the chip hardly ran";
    EXPECT_TRUE(b.Faults().empty());
}

// An allocation that needs a block given back behind register-path work the chip has not
// been seen to run. The block's own list fill ran at once; then the chip runs slowly (a piece
// of work every 200 polls), a fill of the block goes out in the direct form (register-path
// work, still to run), the block is given back, and the writer hands 8 fills of the screen
// over after it, none waiting for that work. The count shows the register-path work run
// only once those fills have run too; the display driver's memory (either build's) has
// no other room, so the allocation waits until it does, and the block is handed on with the
// register-path fill in it, never before. `alloc`, `free` as for
// ExpectEveryBlockFreedOnAStoppedChipBackOnceItRuns.
template <class Alloc, class Free>
void ExpectABlockGivenBackBehindRegisterPathWorkHandedOnOnceItRan(sim::Board& b, IcdDrawable* d, Alloc alloc,
                                                                 Free free) {
    constexpr uint32_t kBytes = 64 * 128, kLater = 8, kDirectFill = 0xF0F0;
    b.SetMode(sim::EngineMode::Immediate);
    const auto [kept, handle] = alloc(kBytes);
    ASSERT_NE(kept, 0u);
    QueueFill(d, kept, 128, 64, 64, 0x1234);
    std::vector<std::remove_const_t<decltype(handle)>> rest;
    for (uint32_t size = 1u << 30; size >= 16;) { // the rest of the memory, in halving blocks
        const auto [offset, h] = alloc(size);
        if (offset)
            rest.push_back(h);
        else
            size /= 2;
    }
    RunSlowly(b, 200);
    DirectFill(d, kept, 128, 64, 64, kDirectFill);
    ASSERT_GT(b.Ring().queued, 0u) << "the register-path work ran at once";
    free(handle);
    for (uint32_t i = 0; i < kLater; ++i) QueueFill(d, b.ScreenOffset(), b.ScreenPitch(), 8, 8, 0x0F0F);
    ASSERT_NE(b.ReadPixel(kept, 128, 63, 63), kDirectFill) << "the register-path work ran before the allocation";

    const auto [fresh, freshHandle] = alloc(kBytes);
    EXPECT_EQ(fresh, kept) << "refused while the freed block waited for a chip that runs";
    EXPECT_EQ(b.ReadPixel(kept, 128, 63, 63), kDirectFill) << "handed on before the chip ran the register-path fill";
    EXPECT_FALSE(ChipGivenUp());
    b.SetMode(sim::EngineMode::Immediate);
    b.RunPending();
    if (fresh) free(freshHandle);
    for (const auto& h : rest) free(h);
    EXPECT_TRUE(b.Faults().empty());
}

} // namespace ringtest
