// The simulated machine's side of the board-memory allocator (drv/cardheap.h): the range of
// board memory it manages, failure injection and what tests inspect.
#pragma once

#include <cstddef>

#include "win32/base.h"

// Manages board offsets [offset, offset + size); every block starts on a multiple of
// `alignment` (at least 16) from `offset`, and the lowest place with room is taken (first
// fit). Forgets every block.
extern "C" __attribute__((visibility("default"))) void PlatCardHeapReset(DWORD offset, DWORD size, DWORD alignment);
// After `successes` more successful DMMAlloc calls, the next `failures` fail;
// PlatCardHeapFailAllocations(-1, 0) turns it off.
extern "C" __attribute__((visibility("default"))) void PlatCardHeapFailAllocations(int successes, int failures);

struct PlatCardHeapBlock {
    WORD handle;
    DWORD offset;      // from the board-memory base
    DWORD size;        // as asked
    DWORD flags;       // as asked
};
// Live blocks by offset; returns the count and copies what fits.
extern "C" __attribute__((visibility("default"))) size_t PlatCardHeapBlocks(PlatCardHeapBlock* out, size_t max);
extern "C" __attribute__((visibility("default"))) DWORD PlatCardHeapFreeBytes(void);
extern "C" __attribute__((visibility("default"))) DWORD PlatCardHeapSize(void);
// Frees of handles that named no block (double frees) since the last reset.
extern "C" __attribute__((visibility("default"))) DWORD PlatCardHeapBadFrees(void);
