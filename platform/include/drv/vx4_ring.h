// The display-list ring protocol that every writer of the VX4's ring speaks: the OpenGL
// server (both builds) and the DirectDraw driver. They share one ring of buffers and one
// processor, so they share the rules: how a list is handed over, when a buffer may be
// written again, how long anything waits for the chip, and the words that end a list.
// What differs between the writers (their cursors, their slack, the DirectDraw driver's own
// tail words) stays with each of them.
//
// Offsets are the writer's ring offsets, the units it writes to REG_DLP_START and
// REG_DLP_END and reads back from them. `block` is the chip's register block (REG_* are
// offsets from it).
#pragma once

#include <atomic>
#include <cstdint>

#include "drv/icd_escapes.h"
#include "drv/vx4_regs.h"
#include "plat/mmio.h"
#include "win32/kernel.h"

// ---- the bounded wait ------------------------------------------------------------------------
// A wait measures the chip on the machine's clock, not in reads: how long a read takes is
// the bus's business, and a slow chip is not a hung one. The chip shows no position inside a
// list; what a wait can see it do is take a pending start and reach the end, and each time
// it does, the wait's bound starts again. A chip that shows nothing for the whole bound is
// given up, and the process remembers it (the words of plat/mmio.h that every writer of the
// process sees): until the chip is seen to move again, a wait that would have to wait gives
// up at once, so that a hung chip costs one caller the bound and the others nothing.

// The engine's slowest packet. A packet draws at most one primitive (a flat strip's
// vertex packet loads X and Y and draws), and a triangle covers at most half of the
// largest screen the boards show (1600 × 1200): some 960,000 pixels in the engine's
// slowest mode (textured, blended and depth-tested, some 50 million pixels a second).
inline constexpr DWORD kChipPacketMs = 20;

// The longest list a writer hands over, from the display driver's buffer size: the
// DirectDraw driver runs buffers 0 and 1 as one.
inline constexpr uint32_t DlpLongestList(uint32_t bufferSize) { return 2 * bufferSize; }

// The bound of a wait on the engine, for lists of at most `listBytes`. Every wait on the
// engine watches both progress bits, so the longest it legitimately sees no change is the
// rest of the list the engine is in (a writer gives a start only once the chip has taken
// the one before, and taking it shows), each packet the slowest, and one operation more (a
// 2D operation started directly); half again as margin.
inline DWORD ChipWaitMs(uint32_t listBytes) {
    const uint64_t packets = uint64_t(listBytes) / 16 + 1;
    const uint64_t ms = packets * kChipPacketMs * 3 / 2;
    return ms < 0x7FFFFFFF ? DWORD(ms) : DWORD(0x7FFFFFFF);
}

// A wait on one of the chip's other units (the display controller, the YUV converter, the
// bus master): a frame, a conversion or a copy of the largest texture, well within this.
inline constexpr DWORD kChipUnitWaitMs = 250;

// Thrown by a writer whose wait ran out; caught where its caller's defined result is given.
struct ChipTimeout {
    uint32_t reg; // the register the wait read last
};

// What the waits of the process remember of the chip (g_platMmioWaitWords): whether one
// gave it up, how often they saw it move, whether the last look at each progress bit found
// the chip still short of it, and the longest list a writer of the process told them of.
enum ChipWatchWord { kWatchGivenUp, kWatchMoves, kWatchStartPending, kWatchEndPending, kWatchListBytes };
inline std::atomic<uint32_t>& ChipWatch(ChipWatchWord w) { return g_platMmioWaitWords[w]; }

// Each writer tells the waits how long a list it may have to wait behind once it knows the
// ring (the longest told counts).
inline void ChipWaitKnowList(uint32_t bytes) {
    std::atomic<uint32_t>& known = ChipWatch(kWatchListBytes);
    uint32_t was = known.load(std::memory_order_relaxed);
    while (bytes > was && !known.compare_exchange_weak(was, bytes, std::memory_order_relaxed)) {
    }
}

inline DWORD ChipWaitBound() { return ChipWaitMs(ChipWatch(kWatchListBytes).load(std::memory_order_relaxed)); }

// One look at a progress bit (`done`: the start taken, the end reached). Done after a look
// that found it not done is the chip moving: it counts, and the chip is no longer given up.
inline void ChipSeen(ChipWatchWord bit, bool done) {
    const bool waited = ChipWatch(bit).exchange(done ? 0 : 1, std::memory_order_relaxed) != 0;
    if (waited && done) {
        ChipWatch(kWatchMoves).fetch_add(1, std::memory_order_relaxed);
        ChipWatch(kWatchGivenUp).store(0, std::memory_order_relaxed);
    }
}

// The chip's progress bits (the top byte of each register is polled, as the chip latches it).
// The chip has taken the last start written.
inline bool DlpStartTaken(uintptr_t block) {
    const bool taken = !(RegRead8(block, REG_DLP_START + 3) & (DLP_START_BUSY >> 24));
    ChipSeen(kWatchStartPending, taken);
    return taken;
}
// The processor has run everything up to the last end written.
inline bool DlpEndReached(uintptr_t block) {
    const bool reached = (RegRead8(block, REG_DLP_END + 3) & (DLP_END_REACHED >> 24)) != 0;
    ChipSeen(kWatchEndPending, reached);
    return reached;
}

// Calls `done` until it answers true; false when the chip showed no progress for the bound,
// or was given up before and shows none now.
template <class Done>
bool WaitForChip(uintptr_t block, Done done) {
    if (done()) return true;
    uint32_t moves = ChipWatch(kWatchMoves).load(std::memory_order_relaxed);
    if (ChipWatch(kWatchGivenUp).load(std::memory_order_relaxed)) {
        DlpStartTaken(block);
        DlpEndReached(block);
        if (ChipWatch(kWatchMoves).load(std::memory_order_relaxed) == moves) return false;
        moves = ChipWatch(kWatchMoves).load(std::memory_order_relaxed);
    }
    const DWORD bound = ChipWaitBound();
    DWORD since = GetTickCount();
    while (!done()) {
        const uint32_t now = ChipWatch(kWatchMoves).load(std::memory_order_relaxed);
        if (now != moves) {
            moves = now;
            since = GetTickCount();
        } else if (GetTickCount() - since >= bound) {
            ChipWatch(kWatchGivenUp).store(1, std::memory_order_relaxed);
            return false;
        }
    }
    return true;
}

// As WaitForChip, throwing ChipTimeout{reg} when the chip never got there.
template <class Done>
void AwaitChip(uintptr_t block, uint32_t reg, Done done) {
    if (!WaitForChip(block, done)) throw ChipTimeout{reg};
}

// A wait on another unit of the chip: bounded by kChipUnitWaitMs alone, since what the
// engine does says nothing of it. Throws ChipTimeout{reg} when it runs out.
template <class Done>
void AwaitUnit(uint32_t reg, Done done) {
    const DWORD since = GetTickCount();
    while (!done())
        if (GetTickCount() - since >= kChipUnitWaitMs) throw ChipTimeout{reg};
}

// ---- the end of a list ------------------------------------------------------------------------
// The words a writer stores past the last packet it hands over: (bytes from the write
// offset, word). They lie beyond the end offset, so the chip never runs them; the 32
// bytes of slack after every buffer hold them. The DirectDraw driver stores its pending
// start at the same places.
struct DlpTailWord {
    uint32_t at, value;
};
inline constexpr DlpTailWord kDlpEndOfList[] = {{8, 1}, {12, 5}, {24, 7}, {28, 4}};
inline constexpr uint32_t kDlpTailBytes = 32;

// ---- the hand-over ----------------------------------------------------------------------------------
// Gives the chip a list: the start of a fresh buffer (`start`, 0: none pending) once the
// chip has taken the last one, then the end. The packets and the end-of-list words must be
// in board memory before this is called. Throws ChipTimeout, having written nothing, when
// the chip never takes the last start.
inline void DlpHandOver(uintptr_t block, uint32_t start, uint32_t end) {
    if (start) {
        AwaitChip(block, REG_DLP_START, [&] { return DlpStartTaken(block); });
        RegWrite32(block, REG_DLP_START, start);
    }
    RegWrite32(block, REG_DLP_END, end);
}

// ---- reuse of a buffer ------------------------------------------------------------------------------
// The offset in what REG_DLP_START and REG_DLP_END read back.
inline constexpr uint32_t DLP_OFFSET_MASK = ~(DLP_START_BUSY | DLP_END_REACHED);

// Whether the list from `listStart` to `listEnd` has packets in [start, start + bytes).
inline bool DlpListMeets(uint32_t listStart, uint32_t listEnd, uint32_t start, uint32_t bytes) {
    const uint64_t from = listStart, to = listEnd > listStart ? listEnd : from + 1;
    return from < uint64_t(start) + bytes && start < to;
}

// Whether the buffer [start, start + bytes) holds nothing the chip has still to read. The
// chip shows no read position: REG_DLP_START reads back the last start written (bit 30 while
// it is not taken) and REG_DLP_END the last end written (bit 31 once it is reached). The
// chip takes a start only when it has run every list given before it, and every list but
// the last was given before the last start. So once that start is taken only the last list
// may still be running, and a buffer it does not reach is free; once its end is reached,
// every buffer is.
inline bool DlpBufferFree(uintptr_t block, uint32_t start, uint32_t bytes) {
    const uint32_t end = RegRead32(block, REG_DLP_END);
    ChipSeen(kWatchEndPending, (end & DLP_END_REACHED) != 0);
    if (end & DLP_END_REACHED) return true;
    const uint32_t last = RegRead32(block, REG_DLP_START);
    ChipSeen(kWatchStartPending, !(last & DLP_START_BUSY));
    if (last & DLP_START_BUSY) return false;
    return !DlpListMeets(last & DLP_OFFSET_MASK, end & DLP_OFFSET_MASK, start, bytes);
}

// Waits until the buffer may be written again; throws ChipTimeout when it never may.
inline void DlpAwaitBufferFree(uintptr_t block, uint32_t start, uint32_t bytes) {
    AwaitChip(block, REG_DLP_END, [&] { return DlpBufferFree(block, start, bytes); });
}

// Waits until the chip has run the whole ring and gone idle: the end reached, the busy
// count 0, no status busy bit. Throws ChipTimeout at the first wait that runs out.
inline void DlpAwaitIdle(uintptr_t block) {
    // The start of the last list may still be pending: its being taken is progress too.
    AwaitChip(block, REG_DLP_END, [&] {
        DlpStartTaken(block);
        return DlpEndReached(block);
    });
    AwaitChip(block, REG_BUSY_COUNT, [&] { return RegRead32(block, REG_BUSY_COUNT) == 0; });
    AwaitChip(block, REG_STATUS, [&] { return !(RegRead32(block, REG_STATUS) & STATUS_BUSY_BITS); });
}

// Waits while any of `bits` of a register is set; throws ChipTimeout when they never clear.
inline void AwaitClear(uintptr_t block, uint32_t reg, uint32_t bits) {
    AwaitChip(block, reg, [&] { return !(RegRead32(block, reg) & bits); });
}

// ---- after a time-out ---------------------------------------------------------------------------------
// A writer of the display driver's control record whose wait ran out drops what it wrote
// into a buffer the chip was never given (its start is still pending), so that no later
// kick of any writer hands over half of an operation. A writer hands over right before
// every wait that can run out with its buffer's start given, so nothing else is unhanded.
inline void DlpDropUnhanded(DlpControl& c) {
    if (c.pendingStart) c.writeOffset = c.pendingStart;
}
