// The simulated machine's side of the NT display engine: the calling process's memory map
// that probes check against, the window objects' client areas and clip rectangles, the
// screen surface of a display device, the end of a client process, and what tests read back
// (pool blocks by tag, secured ranges, live objects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32/winddi.h"

// Access the client has to a range of its memory.
enum class PlatNtAccess : uint8_t { Read = 1, ReadWrite = 3 };

// Ranges of the calling process's memory; probes accept only ranges that lie whole inside
// one of them with the access asked for.
WINBASEAPI void PlatNtAddClientRange(const void* base, size_t length, PlatNtAccess access);
WINBASEAPI void PlatNtRemoveClientRange(const void* base);
WINBASEAPI void PlatNtClearClientRanges();

// The next `count` calls of EngSecureMem fail (return 0).
WINBASEAPI void PlatNtFailSecure(uint32_t count);
// Ranges secured and not yet released.
WINBASEAPI size_t PlatNtSecuredRanges();
// Probes made since the last reset, and those that failed.
WINBASEAPI uint64_t PlatNtProbeCount();
WINBASEAPI uint64_t PlatNtFailedProbes();

// Pool blocks allocated under `tag` and not yet freed, and their bytes.
WINBASEAPI size_t PlatNtPoolBlocks(ULONG tag);
WINBASEAPI size_t PlatNtPoolBytes(ULONG tag);
// EngFreeMem of an address the pool never gave out (a fault of the caller).
WINBASEAPI size_t PlatNtBadFrees();
// The next `count` pool allocations fail.
WINBASEAPI void PlatNtFailPoolAllocations(uint32_t count);

// A device surface over memory the display driver owns (the screen): locked by
// EngLockSurface like any other surface, never freed by the engine.
WINBASEAPI HSURF PlatNtCreateDeviceSurface(DHPDEV device, LONG width, LONG height, ULONG format, void* bits,
                                           LONG stride);

// Window objects. The window object of a window of USER takes the window's client rectangle
// and visible region from the window manager, and follows it: each move, resize, cover or
// uncover is reported to the change procedure as WOC_RGN_CLIENT, its DestroyWindow as
// WOC_DELETE. A window the machine places itself (a handle USER does not know) is given
// its geometry here: a new client rectangle and visible rectangles (screen coordinates),
// reported as WOC_RGN_CLIENT; and its end, reported as WOC_DELETE, after which its window
// object is gone.
WINBASEAPI void PlatNtSetWindowClip(HWND window, const RECTL& client, const std::vector<RECTL>& visible);
WINBASEAPI void PlatNtNotifyWindow(HWND window, FLONG flags);
WINBASEAPI void PlatNtDestroyWindow(HWND window);
WINBASEAPI WNDOBJ* PlatNtWindowObject(HWND window);
WINBASEAPI size_t PlatNtWindowObjects();

// The client process ends: every driver object still registered gets its free procedure.
WINBASEAPI void PlatNtEndProcess();
WINBASEAPI size_t PlatNtDriverObjects();

// A colour translation from an indexed source palette that holds no table of its own: the
// engine builds the vector when XLATEOBJ_piVector asks.
WINBASEAPI XLATEOBJ* PlatNtCreateIndexedXlate(const std::vector<ULONG>& vector);
WINBASEAPI void PlatNtDeleteXlate(XLATEOBJ* xlate);

// Everything back to a fresh engine: ranges, pool, surfaces, windows, driver objects,
// counters.
WINBASEAPI void PlatNtReset();

// Surfaces alive, and those locked and not unlocked.
WINBASEAPI size_t PlatNtSurfaces();
WINBASEAPI size_t PlatNtLockedSurfaces();
