// The command ring: reservation, buffer switch, kick and the engine waits. The protocol
// with the chip (hand-over, reuse, bounded waits) is drv/vx4_ring.h; a wait that runs out
// throws ChipTimeout, which the callback's guard answers (ChipGuarded). Without an engine
// every wait returns at once.
//
// One ring, two drivers. The display driver's ring record is shared with the OpenGL server
// on the same board, and each advances it under the rules of its own product. They never
// interleave: the OpenGL server runs a whole batch under the Win16 lock and the DirectDraw
// runtime holds the same lock around every call into this driver, and each leaves the record
// consistent when it lets go (the write offset is what it last handed to REG_DLP_END, the
// pending start is 0 or a start the chip has not been given). Offsets: this driver counts
// them from board memory's base (DriverSharedData word 7), the OpenGL server from the
// screen's first pixel; they agree because the screen starts at board offset 0 on a board
// that runs both. The words past the last packet (this driver writes the pending start
// there, the OpenGL server the end-of-list words) lie beyond the end offset, so the chip never runs
// them, and the next writer's packets overwrite them: a packet that names fewer than three
// registers ignores whatever its unused data words still hold.
#include "cmdbuf.h"

#include "drv/vx4_ring.h"

#include <atomic>

namespace {

inline void StoreWord(uintptr_t at, uint32_t value) { std::memcpy(reinterpret_cast<void*>(at), &value, 4); }

// This driver's tail words: the pending start, where the OpenGL server puts its end-of-list
// words. The refill writes them too, so that nothing past an end is left as it was.
void StoreTailWords(uintptr_t at, uint32_t value) {
    for (const DlpTailWord& w : kDlpEndOfList) StoreWord(at + w.at, value);
}

// Packet and tail stores must reach board memory before the register write that hands
// them over.
inline void OrderBeforeRegisters() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// Buffers 0 and 1 are used as one buffer of twice the size: the ring runs 0+1, 2, 3, 0+1 …
void SwitchBuffer() {
    DlpControl& c = Ring();
    const uint32_t index = (c.currentBuffer + 1) & 3;
    const uint32_t extra = index == 0 ? c.bufferSize : 0;
    const uint32_t start = c.bufferStart[index];
    // The chip must have read what the buffer held a lap ago.
    if (!NoEngine()) DlpAwaitBufferFree(gDD.registers, start, c.bufferSize + extra);
    c.currentBuffer = index == 0 ? 1 : index;
    c.pendingStart = start;
    c.writeOffset = start;
    c.limitOffset = start + c.bufferSize + extra;
    gDD.cmdBytesLeft = c.bufferSize + extra;
}

// Flips from sequence number `from` on to `to`, counted modulo 128.
uint32_t SequenceDistance(uint32_t from, uint32_t to) { return (to - from + 128) & 0x7F; }
uint32_t SequenceOf(uint32_t start) { return start >> FLIP_SEQUENCE_SHIFT; }
// Queued flips the driver has not seen the chip reach.
uint32_t FlipsOutstanding() { return SequenceDistance(SequenceOf(gDD.seenStart), gDD.flipSequence); }

bool IsQueuedFlip(uint32_t value) {
    const uint32_t ahead = SequenceDistance(SequenceOf(gDD.seenStart), SequenceOf(value));
    return ahead >= 1 && ahead <= FlipsOutstanding() && gDD.queuedBySequence[SequenceOf(value)] == value;
}

void ShowQueuedStart(uint32_t value) {
    gDD.seenStart = value;
    WriteReg(REG_DISPLAY_START, value);
}

bool EngineDone() { return !EngineBusy() && DlpEndReached(gDD.registers); }

// One look at the flip queue: copies a flip the chip has reached into the display start;
// true once the caller need not be held, that is unless two or more queued flips have not
// been reached (the distance counts modulo 128).
//
// REG_FLIP_QUEUE is also the OpenGL server's second 2D parameter, which it writes 0: a value
// that is not one of this driver's queued starts is never shown. Once the chip has run
// everything it was given, every queued flip was reached and the last one's value may have
// been overwritten, so the queued start is shown directly instead of waiting for a value
// that will not come.
bool FlipWaitOver() {
    if (gDD.queuedStart == gDD.seenStart) return true;
    const uint32_t value = ReadReg(REG_FLIP_QUEUE);
    const bool fresh = value != gDD.seenStart;
    if (fresh && IsQueuedFlip(value)) {
        ShowQueuedStart(value);
        return value == gDD.queuedStart;
    }
    const bool behind = FlipsOutstanding() >= 2;
    if ((fresh || behind) && EngineDone()) {
        ShowQueuedStart(gDD.queuedStart);
        return true;
    }
    return !behind;
}

void FlipWait() { AwaitChip(gDD.registers, REG_FLIP_QUEUE, FlipWaitOver); }

// The pending start (once the start register takes one), then the end offset.
void GiveToChip(DlpControl& c, uint32_t w) {
    gDD.ownList = DlpHandOver(gDD.registers, gDD.shared->ringProgress, c.pendingStart, w);
    c.pendingStart = 0;
}

// Whether a list begun now would follow another writer's in the current buffer
// (DlpLastListIsAnothers): it then goes to a fresh buffer.
bool FollowsAnother(const DlpControl& c) {
    return c.pendingStart == 0 && DlpLastListIsAnothers(gDD.shared->ringProgress, gDD.ownList);
}

} // namespace

ChipWatchRecord& ModuleChipWatch() { return gDD.chipWatch; }

bool NoEngine() { return ReadReg(REG_BUSY_COUNT) == BUSY_COUNT_NO_ENGINE; }

bool EngineBusy() {
    const uint32_t count = ReadReg(REG_BUSY_COUNT);
    if (count == BUSY_COUNT_NO_ENGINE) return false;
    return (count & BUSY_COUNT_BUSY) || (ReadReg(REG_STATUS) & STATUS_BUSY_BITS);
}

void AwaitDrawsHandedOver() {
    AwaitChipPast(DriverChipRing(), ChipHanded(gDD.shared->ringProgress));
}

void WaitEngineIdle() {
    if (NoEngine()) return;
    AwaitClear(gDD.registers, REG_BUSY_COUNT, BUSY_COUNT_BUSY);
    AwaitClear(gDD.registers, REG_STATUS, STATUS_BUSY_BITS);
}

uintptr_t CmdReserve(uint32_t bytes) {
    DlpControl& c = Ring();
    const uint32_t room = c.limitOffset > c.writeOffset ? c.limitOffset - c.writeOffset : 0;
    gDD.cmdBytesLeft = room;
    if (room < bytes + kRingSlack || FollowsAnother(c)) SwitchBuffer();
    gDD.cmdWritePtr = c.writeOffset + gDD.shared->boardBase;
    return gDD.cmdWritePtr;
}

void CmdContinue(uint32_t bytes) {
    if (gDD.cmdBytesLeft >= bytes + kRingSlack) return;
    CmdKick();
    CmdReserve(bytes);
}

void CmdHandOver(bool flipWait) {
    DlpControl& c = Ring();
    const uint32_t w = BoardOffset(gDD.cmdWritePtr);
    if (w == c.pendingStart) { // nothing written into a fresh buffer
        c.writeOffset = w;
        return;
    }
    StoreTailWords(gDD.cmdWritePtr, c.pendingStart);
    OrderBeforeRegisters();
    if (flipWait) FlipWait();
    GiveToChip(c, w);
    // Only what the chip was given moves the record on (a wait that runs out drops the rest).
    c.writeOffset = w;
}

// The ring record keeps the new buffer's limit, so that the next reservation measures its
// room in the buffer being written. The write offset follows what the chip was given, so
// that a switch whose wait runs out leaves the record as the chip was last given it.
void CmdRefill() {
    DlpControl& c = Ring();
    const uint32_t w = BoardOffset(gDD.cmdWritePtr);
    if (!NoEngine()) {
        StoreTailWords(gDD.cmdWritePtr, c.pendingStart);
        OrderBeforeRegisters();
        GiveToChip(c, w);
        c.writeOffset = w;
    }
    SwitchBuffer();
    gDD.cmdWritePtr = c.writeOffset + gDD.shared->boardBase;
}

void CmdKick() {
    if (NoEngine()) return;
    CmdHandOver(true);
}

void CmdRingReset() {
    DlpControl& c = Ring();
    DlpDropUnhanded(c);
    gDD.cmdWritePtr = c.writeOffset + gDD.shared->boardBase;
    gDD.cmdBytesLeft = c.limitOffset > c.writeOffset ? c.limitOffset - c.writeOffset : 0;
}
