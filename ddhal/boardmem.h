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
// Gives a block back: once no lock the application holds reaches into it, to the allocator
// once the chip is past the work handed over by then.
void BoardMemFree(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t handle);
// Gives back what the chip is past of the blocks waiting for it (a look, no wait).
void BoardMemGiveBackPast();
// The block's linear address.
uintptr_t BoardMemAddress(uint32_t handle);

// Locks: the application writes through a lock's pointer until its Unlock, wherever flips or
// mode changes have moved the surface meanwhile, so each lock is noted with the block its
// bytes lie in, and a block given back while a lock reaches into it waits for the last such
// lock to end. A lock is ended through the surface it was handed out on.
//
// Notes a lock handed out on `surface` whose bytes lie in the block `handle` (DMM_NO_HANDLE:
// in none of the allocator's, as the screen's and non-local memory's); false when there is no
// room to note it (the lock is not to be handed out).
bool BoardMemLockHandedOut(const DDRAWI_DDRAWSURFACE_LCL* surface, uint32_t handle);
// The latest lock handed out on the surface ends.
void BoardMemLockEnded(const DDRAWI_DDRAWSURFACE_LCL* surface);
// Every lock handed out on the surface ends: the runtime ends them as the surface goes.
void BoardMemLocksEnded(const DDRAWI_DDRAWSURFACE_LCL* surface);
// Every lock ends: the last process goes.
void BoardMemAllLocksEnded();
// Whether the record's memory is a block of board memory: the allocator's block whose address
// the record keeps (a non-local record's handle is the runtime's heap number, which the
// allocator may use as a handle too).
bool HoldsBoardMemory(const SurfaceRecord* r);

// Non-local memory from the runtime's heap 1; sets the record's memory handle to it.
uintptr_t NonLocalMemAlloc(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t size, SurfaceRecord* record);
void NonLocalMemFree(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t heap, uintptr_t address);
