// The display-list ring and the waits on the chip. Every wait is an unbounded spin on a
// register bit, as the chip gives no other signal.

#include "hw/hw_ring.h"

#include <atomic>


namespace {

inline void StoreWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

// The display driver's end-of-list words, past the last packet: (byte from the write
// offset, word). The words between them are not written.
struct TailWord {
    uint32_t at, value;
};
constexpr TailWord kEndOfList[] = {{8, 1}, {12, 5}, {24, 7}, {28, 4}};

// Packet and tail stores must reach board memory before the register write that hands
// them over.
inline void OrderBeforeRegisters() { std::atomic_signal_fence(std::memory_order_seq_cst); }

inline uint32_t RingOffset(uint32_t registerValue) { return registerValue & ~(DLP_START_BUSY | DLP_END_REACHED); }

void SpinWhileStartPending(uintptr_t regs) {
    while (HwReadRegTop(regs, REG_DLP_START) & (DLP_START_BUSY >> 24)) {
    }
}

void SpinUntilEndReached(uintptr_t regs) {
    while (!(HwReadRegTop(regs, REG_DLP_END) & (DLP_END_REACHED >> 24))) {
    }
}

} // namespace

void HwDLPKick(IcdDrawable* d) {
    DlpControl* c = d->dlpControl;
    d->dlpPending = 0;
    // The display driver's end-of-list words, in the slack past the last packet; the
    // write offset stays where the next packet goes.
    uint8_t* tail = DlpCursor(d);
    for (const TailWord& w : kEndOfList) StoreWord(tail + w.at, w.value);
    OrderBeforeRegisters();
    const uintptr_t regs = HwRegBlock(d);
    if (c->pendingStart) {
        SpinWhileStartPending(regs);
        HwWriteReg(regs, REG_DLP_START, c->pendingStart);
        c->pendingStart = 0;
    }
    HwWriteReg(regs, REG_DLP_END, c->writeOffset);
}

void HwDLPNextBuffer(IcdDrawable* d) {
    DlpControl* c = d->dlpControl;
    const uintptr_t regs = HwRegBlock(d);
    const uint32_t next = (c->currentBuffer + 1) & 3;
    const uint32_t start = c->bufferStart[next];
    // The buffer about to be written again may still hold packets the chip has not run.
    // The chip runs the buffers in ring order and takes a start only when it moves into
    // that buffer, so once the last start given is taken, every buffer but that one is
    // done. Normally that is the buffer being left, and this is the wait the next kick
    // would make anyway; only when the chip's last start is the reused buffer itself (its
    // successors were never given) must the chip also reach the end of what it was given.
    SpinWhileStartPending(regs);
    if (RingOffset(HwReadReg(regs, REG_DLP_START)) == start) SpinUntilEndReached(regs);

    c->currentBuffer = next;
    c->writeOffset = start;
    c->limitOffset = start + c->bufferSize;
    c->pendingStart = start;
}

void HwDLPMakeRoom(IcdDrawable* d) {
    if (d->dlpPending) HwDLPKick(d);
    HwDLPNextBuffer(d);
}

void HwWaitEngineIdle(IcdDrawable* d) {
    if (d->dlpPending) HwDLPKick(d);
    const uintptr_t regs = HwRegBlock(d);
    SpinUntilEndReached(regs);
    while (HwReadReg(regs, REG_BUSY_COUNT)) {
    }
    while (HwReadReg(regs, REG_STATUS) & STATUS_BUSY_BITS) {
    }
}
