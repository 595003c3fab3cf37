// The Windows 95 ring's cursor and reservation: offsets in the display driver's control
// record, counted from the screen's first pixel.
#pragma once

#include "drawable.h"

void HwDLPMakeRoom(IcdDrawable* d);

struct FlavourRing {
    static void Reserve(IcdDrawable* d, uint32_t packets) {
        const DlpControl* c = d->dlpControl;
        if (c->limitOffset - c->writeOffset < 16u * packets) HwDLPMakeRoom(d);
    }
    static uint8_t* Cursor(const IcdDrawable* d) {
        return reinterpret_cast<uint8_t*>(d->screenBase + d->dlpControl->writeOffset);
    }
    // The end of the room the writer may fill: the current buffer's limit.
    static uint8_t* Limit(const IcdDrawable* d) {
        return reinterpret_cast<uint8_t*>(d->screenBase + d->dlpControl->limitOffset);
    }
    static void Advance(IcdDrawable* d, uint32_t packets) {
        d->dlpControl->writeOffset += 16u * packets;
        d->dlpPending = 1;
    }
    // The current buffer is fresh: its start goes to the chip with the next kick.
    static bool StartPending(const IcdDrawable* d) { return d->dlpControl->pendingStart != 0; }
    // The most packets one run reserves: a buffer.
    static uint32_t RunCap(const IcdDrawable* d) { return d->dlpControl->bufferSize / 16; }
};
