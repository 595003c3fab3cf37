// Flip, lock, scan line and vertical blank. Flips are queued into the command ring, so the
// display start changes only once the chip has finished what was queued before; at most
// one flip is kept outstanding, and one or two hidden buffers may rotate behind the
// application's back buffer so that drawing the next frame need not wait for the flip.
#pragma once

#include "ddhal.h"

DWORD WINAPI Flip(DDHAL_FLIPDATA* d);
DWORD WINAPI GetFlipStatus(DDHAL_GETFLIPSTATUSDATA* d);
DWORD WINAPI Lock(DDHAL_LOCKDATA* d);
DWORD WINAPI Unlock(DDHAL_UNLOCKDATA* d);
DWORD WINAPI GetScanLine(DDHAL_GETSCANLINEDATA* d);
DWORD WINAPI WaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA* d);

// DDERR_WASSTILLDRAWING while a display-start change is pending and `address` (0: any) is
// the surface last flipped to; else DD_OK.
HRESULT CheckFlipPending(uintptr_t address);
void SetDisplayStartNow(uintptr_t address);
// Waits for the engine, then shows the primary surface (also when the wait runs out).
void ResetDisplayStart();
// No flip queued and none seen (a new primary chain).
void ResetFlipState();
bool DisplayStartPending();
bool InVerticalBlank();
uint32_t CurrentScanLine();
uintptr_t SurfaceAddress(uintptr_t address, LONG pitch, uint32_t bits, LONG left, LONG top);
