// The NT ring's cursor and reservation, on the current descriptor of the display driver's
// device record: packets are reserved in runs and counted as written.
#pragma once

#include "drawable.h"

// Reserves `packets` on the device's ring, handing over and switching buffers when the
// current one has no room.
void NtRingReserve(NtDeviceRecord* device, uintptr_t registers, uint32_t packets);
// The most packets one run reserves.
uint32_t NtRingRunCap(const NtDeviceRecord* device);

struct FlavourRing {
    static void Reserve(IcdDrawable* d, uint32_t packets) {
        const NtRingDescriptor* r = d->dlpControl->currentRing;
        if (r->reserved > r->written && r->reserved - r->written >= packets) return;
        NtRingReserve(d->dlpControl, d->registerBase, packets);
    }
    static uint8_t* Cursor(const IcdDrawable* d) { return d->dlpControl->currentRing->write; }
    // The end of the room the writer may fill: the packets reserved and not yet written.
    static uint8_t* Limit(const IcdDrawable* d) {
        const NtRingDescriptor* r = d->dlpControl->currentRing;
        return r->write + (r->reserved > r->written ? 16u * (r->reserved - r->written) : 0u);
    }
    static void Advance(IcdDrawable* d, uint32_t packets) {
        NtRingDescriptor* r = d->dlpControl->currentRing;
        r->write += 16u * packets;
        r->written += packets;
        d->dlpPending = 1;
    }
    // The current buffer is fresh: its start goes to the chip with the next kick.
    static bool StartPending(const IcdDrawable* d) { return d->dlpControl->startPending != 0; }
    static uint32_t RunCap(const IcdDrawable* d) { return NtRingRunCap(d->dlpControl); }
};
