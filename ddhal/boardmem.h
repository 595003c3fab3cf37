// The driver's memory service: board memory through the board-memory allocator (cardheap),
// every block of which goes back through here and only once the chip is past the work handed
// over before it was given back; and non-local memory through the runtime's heap 1.
#pragma once

#include "ddhal.h"

// Board memory: the linear address, or 0 (the handle is then DMM_NO_HANDLE). What the chip
// is past goes back to the allocator first; with no room while blocks wait for the chip, the
// oldest waiting block is waited for, and nothing handed over after it, and the allocator
// asked again.
uintptr_t BoardMemAlloc(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t size, uint32_t* handle);
// Gives a block back: to the allocator once the chip is past the work handed over by now.
void BoardMemFree(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t handle);
// Gives back what the chip is past of the blocks waiting for it (a look, no wait).
void BoardMemGiveBackPast();
// Gives a block back that a lock handed to the application still reaches (the surface's
// record handle): it waits for the surface's last Unlock (BoardMemLocksEnded), then for
// the chip as BoardMemFree's blocks do.
void BoardMemFreeAfterUnlock(uint32_t handle, uint32_t surface);
// The surface's locks have all ended, or it goes: what waited for them is given back.
void BoardMemLocksEnded(uint32_t surface);
// Whether the record's memory is a block of board memory: the allocator's block whose address
// the record keeps (a non-local record's handle is the runtime's heap number, which the
// allocator may use as a handle too).
bool HoldsBoardMemory(const SurfaceRecord* r);

// Non-local memory from the runtime's heap 1; sets the record's memory handle to it.
uintptr_t NonLocalMemAlloc(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t size, SurfaceRecord* record);
void NonLocalMemFree(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t heap, uintptr_t address);
