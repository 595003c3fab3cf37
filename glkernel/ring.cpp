// The NT display-list ring: runs of packets reserved on the current descriptor of the
// display driver's device record, handed to the chip by a kick, four buffers used in turn,
// and the drain every wait for an empty ring goes through. The protocol with the chip
// (hand-over, reuse, bounded waits) is drv/vx4_ring.h.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "hw/hw_ring.h"
#include "drv/vx4_ring.h"
#include "nt_services.h"

namespace {

inline void StoreWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

// The run cap of this build; a buffer smaller than that caps it at what one buffer holds
// with the two packets of slack the reservation keeps.
constexpr uint32_t kNtRunCap = 0x3000;

inline void OrderBeforeRegisters() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// What this library's waits remember of the chip, for as long as the display driver keeps it loaded.
ChipWatchRecord gChipWatch;

} // namespace

ChipWatchRecord& ModuleChipWatch() { return gChipWatch; }

ChipRing HwChipRing(const IcdDrawable* d) {
    static DlpProgress noRing; // a drawable without a device hands nothing over
    return ChipRing{d->registerBase, d->dlpControl ? &d->dlpControl->progress : &noRing};
}

void NtRingKick(NtDeviceRecord* device, uintptr_t registers) {
    NtRingDescriptor* r = device->currentRing;
    if (!r->reserved || !r->written) return;
    // Reservations not written are taken back before the end goes to the chip.
    if (r->reserved != r->written) r->endOffset += (r->written - r->reserved) * 16u;
    r->reserved = 0;
    r->written = 0;
    for (const DlpTailWord& w : kDlpEndOfList) StoreWord(r->write + w.at, w.value);
    OrderBeforeRegisters();
    // With no register block there is no chip.
    if (!registers) return;
    DlpHandOver(registers, device->progress, device->startPending ? r->startOffset : 0, r->endOffset);
    device->startPending = 0;
}

void NtRingSwitch(NtDeviceRecord* device, uintptr_t registers) {
    const uint32_t index = (device->ringIndex + 1) & 3;
    NtRingDescriptor* r = &device->rings[index];
    if (registers) DlpAwaitBufferFree(registers, r->startOffset, (uint32_t)(r->limit - r->base));
    device->ringIndex = index;
    device->currentRing = r;
    r->endOffset = r->startOffset;
    r->write = r->base;
    // Counts left from an earlier use of the buffer would make the next kick move the end.
    r->reserved = 0;
    r->written = 0;
    device->startPending = 1;
}

void NtRingReserve(NtDeviceRecord* device, uintptr_t registers, uint32_t packets) {
    NtRingDescriptor* r = device->currentRing;
    if (r->reserved > r->written && r->reserved - r->written >= packets) return;
    const uint64_t need = ((uint64_t)(r->reserved - r->written) + packets + 2) * 16;
    if ((uint64_t)(r->limit - r->write) < need) {
        NtRingKick(device, registers);
        NtRingSwitch(device, registers);
        r = device->currentRing;
    }
    r->reserved += packets;
    r->endOffset += 16u * packets;
}

uint32_t NtRingRunCap(const NtDeviceRecord* device) {
    const NtRingDescriptor* r = device->currentRing;
    const uint32_t bufferPackets = (uint32_t)((r->limit - r->base) / 16);
    return std::min<uint32_t>(kNtRunCap, bufferPackets > 2 ? bufferPackets - 2 : 1);
}

void NtRingTellWaits(NtDeviceRecord* device) {
    if (!device) return;
    uint32_t longest = 0;
    for (const NtRingDescriptor& r : device->rings)
        if (r.limit > r.base) longest = std::max(longest, (uint32_t)(r.limit - r.base));
    ChipWaitKnowRing(longest, device->watch);
}

void NtRingDrain(NtDeviceRecord* device, uintptr_t registers) {
    NtRingKick(device, registers);
    if (device->heapRelease) bFreeAllCHeap(device);
    device->drainWord = 0;
    if (registers) DlpAwaitIdle(registers);
}

BOOL bFreeAllCHeap(NtDeviceRecord*) { return TRUE; }

// ---- the shared code's ring operations ---------------------------------------------------------

void HwDLPKick(IcdDrawable* d) {
    d->dlpPending = 0;
    NtRingKick(d->dlpControl, d->registerBase);
    // The reservations of the drawable's runs may have kicked too: the last number covers them.
    HwListsHandedOver(d);
}

void HwDLPNextBuffer(IcdDrawable* d) { NtRingSwitch(d->dlpControl, d->registerBase); }

void HwDLPMakeRoom(IcdDrawable* d) {
    HwDLPKick(d);
    NtRingSwitch(d->dlpControl, d->registerBase);
}

void HwWaitEngineIdle(IcdDrawable* d) {
    d->dlpPending = 0;
    if (!d->dlpControl) return;
    NtRingKick(d->dlpControl, d->registerBase);
    HwListsHandedOver(d);
    NtRingDrain(d->dlpControl, d->registerBase);
}

// A wait gave the chip up: the packets of the current buffer that were never handed over
// are dropped (all of them while its start is still pending), so that no later kick
// hands over half of this batch.
void HwRingReset(IcdDrawable* d) {
    d->dlpPending = 0;
    HwFrameCut(d);
    // What the chip was handed stays with it, a run's own kicks included.
    HwListsHandedOver(d);
    NtDeviceRecord* device = d->dlpControl;
    if (!device || !device->currentRing) return;
    NtRingDescriptor* r = device->currentRing;
    if (device->startPending) {
        r->write = r->base;
        r->endOffset = r->startOffset;
    } else {
        r->write -= 16u * r->written;
        r->endOffset -= 16u * r->reserved;
    }
    r->reserved = 0;
    r->written = 0;
}
