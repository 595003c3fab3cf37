// The Windows 95 ring: the display driver's control record, offsets from the screen's first
// pixel. The protocol with the chip (hand-over, reuse, bounded waits) is drv/vx4_ring.h.

#include "hw/hw_ring.h"

#include <atomic>

#include "drv/vx4_ring.h"

namespace {

inline void StoreWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

// Packet and tail stores must reach board memory before the register write that hands
// them over.
inline void OrderBeforeRegisters() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// What this library's waits remember of the chip: the process's own, as all of the library's data.
ChipWatchRecord gChipWatch;

} // namespace

ChipWatchRecord& ModuleChipWatch() { return gChipWatch; }

ChipRing HwChipRing(const IcdDrawable* d) {
    static DlpProgress noRing; // a drawable without a ring hands nothing over
    return ChipRing{d->registerBase, d->dlpControl ? &DlpProgressOf(*d->dlpControl) : &noRing};
}

void HwDLPKick(IcdDrawable* d) {
    DlpControl* c = d->dlpControl;
    d->dlpPending = 0;
    // The end-of-list words, in the slack past the last packet; the write offset stays
    // where the next packet goes.
    uint8_t* tail = DlpCursor(d);
    for (const DlpTailWord& w : kDlpEndOfList) StoreWord(tail + w.at, w.value);
    OrderBeforeRegisters();
    DlpHandOver(d->registerBase, DlpProgressOf(*c), c->pendingStart, c->writeOffset);
    c->pendingStart = 0;
    HwListsHandedOver(d);
}

void HwDLPNextBuffer(IcdDrawable* d) {
    DlpControl* c = d->dlpControl;
    const uint32_t next = (c->currentBuffer + 1) & 3;
    const uint32_t start = c->bufferStart[next];
    DlpAwaitBufferFree(d->registerBase, start, c->bufferSize);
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
    DlpAwaitIdle(d->registerBase);
}

void HwRingReset(IcdDrawable* d) {
    d->dlpPending = 0;
    HwFrameCut(d);
    // What the chip was handed stays with it.
    HwListsHandedOver(d);
    if (d->dlpControl) DlpDropUnhanded(*d->dlpControl);
}
