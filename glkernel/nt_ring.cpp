// The NT display-list ring: runs of packets reserved on the current descriptor of the
// display driver's device record, handed to the chip by a kick, four buffers used in turn,
// and the drain every wait for an empty ring goes through.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "hw/hw_ring.h"
#include "nt_services.h"

namespace {

inline void StoreWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

struct TailWord {
    uint32_t at, value;
};
constexpr TailWord kEndOfList[] = {{8, 1}, {12, 5}, {24, 7}, {28, 4}};

// The run cap of this build; a buffer smaller than that caps it at what one buffer holds
// with the two packets of slack the reservation keeps.
constexpr uint32_t kNtRunCap = 0x3000;

inline void OrderBeforeRegisters() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// With no register block there is no chip: nothing to wait for.
void SpinWhile(uintptr_t regs, uint32_t reg, uint32_t mask, bool set) {
    if (!regs) return;
    while (((HwReadReg(regs + REG_BASE, reg) & mask) != 0) == set) {
    }
}

} // namespace

void NtRingKick(NtDeviceRecord* device, uintptr_t registers) {
    NtRingDescriptor* r = device->currentRing;
    if (!r->reserved || !r->written) return;
    // Reservations not written are taken back before the end goes to the chip.
    if (r->reserved != r->written) r->endOffset += (r->written - r->reserved) * 16u;
    r->reserved = 0;
    r->written = 0;
    for (const TailWord& w : kEndOfList) StoreWord(r->write + w.at, w.value);
    OrderBeforeRegisters();
    if (!registers) return;
    const uintptr_t regs = registers + REG_BASE;
    if (device->startPending) {
        device->startPending = 0;
        SpinWhile(registers, REG_DLP_START, DLP_START_BUSY, true);
        HwWriteReg(regs, REG_DLP_START, r->startOffset);
    }
    HwWriteReg(regs, REG_DLP_END, r->endOffset);
}

void NtRingSwitch(NtDeviceRecord* device) {
    device->ringIndex = (device->ringIndex + 1) & 3;
    NtRingDescriptor* r = &device->rings[device->ringIndex];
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
        NtRingSwitch(device);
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

void NtRingDrain(NtDeviceRecord* device, uintptr_t registers) {
    NtRingKick(device, registers);
    if (device->heapRelease) bFreeAllCHeap(device);
    device->drainWord = 0;
    SpinWhile(registers, REG_DLP_END, DLP_END_REACHED, false);
    if (registers) {
        while (HwReadReg(registers + REG_BASE, REG_BUSY_COUNT)) {
        }
    }
    SpinWhile(registers, REG_STATUS, STATUS_BUSY_BITS, true);
}

BOOL bFreeAllCHeap(NtDeviceRecord*) { return TRUE; }

// ---- the shared code's ring operations ---------------------------------------------------------

void HwDLPKick(IcdDrawable* d) {
    d->dlpPending = 0;
    NtRingKick(d->dlpControl, d->registerBase);
}

void HwDLPNextBuffer(IcdDrawable* d) { NtRingSwitch(d->dlpControl); }

void HwDLPMakeRoom(IcdDrawable* d) {
    HwDLPKick(d);
    NtRingSwitch(d->dlpControl);
}

void HwWaitEngineIdle(IcdDrawable* d) {
    d->dlpPending = 0;
    if (d->dlpControl) NtRingDrain(d->dlpControl, d->registerBase);
}
