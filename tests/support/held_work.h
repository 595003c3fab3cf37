// Work a stopped chip holds for later, handed over as display-list packets on an OpenGL
// drawable's ring (either build of the server), and what both builds must do about it:
// neither memory it writes nor the processor's access to board memory may go ahead of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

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
    d->engineBusy = 1; // as every emitter sets it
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

} // namespace ringtest
