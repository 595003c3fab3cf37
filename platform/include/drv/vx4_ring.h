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

#include <cstdint>

#include "drv/icd_escapes.h"
#include "drv/vx4_regs.h"
#include "plat/mmio.h"

// ---- the bounded wait ------------------------------------------------------------------------
// Reads of a chip register one wait makes before it gives the chip up. A register read
// crosses the bus (about a microsecond on the board's bus), and the longest the engine
// legitimately keeps a writer waiting is one buffer of the largest primitives or a fill
// of the largest screen, a few tens of milliseconds. Half a million reads, about half a
// second, leaves that a wide margin and still hands the caller (holding the Win16 lock, or
// inside the NT display driver) back before a wedged chip hangs the machine.
inline constexpr uint32_t kChipWaitPolls = 500000;

// Thrown by a writer whose wait ran out; caught where its caller's defined result is given.
struct ChipTimeout {
    uint32_t reg; // the register the wait read last
};

// Calls `done` until it answers true, at most kChipWaitPolls times; false when it never did.
template <class Done>
bool WaitForChip(Done done) {
    for (uint32_t n = 0; n < kChipWaitPolls; ++n)
        if (done()) return true;
    return false;
}

// As WaitForChip, throwing ChipTimeout{reg} when the chip never got there.
template <class Done>
void AwaitChip(uint32_t reg, Done done) {
    if (!WaitForChip(done)) throw ChipTimeout{reg};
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

// ---- what the chip reports ----------------------------------------------------------------------
inline constexpr uint32_t DLP_OFFSET_MASK = ~(DLP_START_BUSY | DLP_END_REACHED);

// The chip has taken the last start written (the top byte is polled, as the chip latches it).
inline bool DlpStartTaken(uintptr_t block) { return !(RegRead8(block, REG_DLP_START + 3) & (DLP_START_BUSY >> 24)); }
// The processor has run everything up to the last end written.
inline bool DlpEndReached(uintptr_t block) { return (RegRead8(block, REG_DLP_END + 3) & (DLP_END_REACHED >> 24)) != 0; }

// ---- the hand-over ----------------------------------------------------------------------------------
// Gives the chip a list: the start of a fresh buffer (`start`, 0: none pending) once the
// chip has taken the last one, then the end. The packets and the end-of-list words must be
// in board memory before this is called. Throws ChipTimeout, having written nothing, when
// the chip never takes the last start.
inline void DlpHandOver(uintptr_t block, uint32_t start, uint32_t end) {
    if (start) {
        AwaitChip(REG_DLP_START, [&] { return DlpStartTaken(block); });
        RegWrite32(block, REG_DLP_START, start);
    }
    RegWrite32(block, REG_DLP_END, end);
}

// ---- reuse of a buffer ------------------------------------------------------------------------------
// Whether the buffer [start, start + bytes) holds nothing the chip has still to read. The
// processor reads the buffers in ring order, and REG_DLP_END reads back where it is (the
// offset of the next packet) and whether it has reached the last end given. When that
// last list began in this buffer (REG_DLP_START reads back the last start), its packets
// run last: the end must be reached. Otherwise the buffer's packets were given a lap ago,
// and only a processor still inside it has some left.
inline bool DlpBufferFree(uintptr_t block, uint32_t start, uint32_t bytes) {
    const uint32_t end = RegRead32(block, REG_DLP_END);
    if (end & DLP_END_REACHED) return true;
    auto inside = [&](uint32_t offset) { return offset - start < bytes; };
    if (inside(RegRead32(block, REG_DLP_START) & DLP_OFFSET_MASK)) return false;
    return !inside(end & DLP_OFFSET_MASK);
}

// Waits until the buffer may be written again; throws ChipTimeout when it never may.
inline void DlpAwaitBufferFree(uintptr_t block, uint32_t start, uint32_t bytes) {
    AwaitChip(REG_DLP_END, [&] { return DlpBufferFree(block, start, bytes); });
}

// Waits until the chip has run the whole ring and gone idle: the end reached, the busy
// count 0, no status busy bit. Throws ChipTimeout at the first wait that runs out.
inline void DlpAwaitIdle(uintptr_t block) {
    AwaitChip(REG_DLP_END, [&] { return DlpEndReached(block); });
    AwaitChip(REG_BUSY_COUNT, [&] { return RegRead32(block, REG_BUSY_COUNT) == 0; });
    AwaitChip(REG_STATUS, [&] { return !(RegRead32(block, REG_STATUS) & STATUS_BUSY_BITS); });
}

// Waits while any of `bits` of a register is set; throws ChipTimeout when they never clear.
inline void AwaitClear(uintptr_t block, uint32_t reg, uint32_t bits) {
    AwaitChip(reg, [&] { return !(RegRead32(block, reg) & bits); });
}

// ---- after a time-out ---------------------------------------------------------------------------------
// A writer of the display driver's control record whose wait ran out drops what it wrote
// into a buffer the chip was never given (its start is still pending), so that no later
// kick of any writer hands over half of an operation. A writer hands over right before
// every wait that can run out with its buffer's start given, so nothing else is unhanded.
inline void DlpDropUnhanded(DlpControl& c) {
    if (c.pendingStart) c.writeOffset = c.pendingStart;
}
