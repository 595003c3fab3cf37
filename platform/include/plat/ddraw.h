// The simulated DirectDraw runtime's side of its services (ddraw/ddrawi.h): making the
// allocator of a video-memory heap, failure injection and what tests inspect.
#pragma once

#include "ddraw/ddrawi.h"

// Gives `heap` (its range fpStart..fpEnd set) an allocator: first fit, blocks aligned to 16
// bytes from fpStart. PlatDdFreeHeap drops it and every block in it.
extern "C" __attribute__((visibility("default"))) BOOL PlatDdInitHeap(VIDMEM* heap);
extern "C" __attribute__((visibility("default"))) void PlatDdFreeHeap(VIDMEM* heap);
// After `successes` more successful DDHAL32_VidMemAlloc calls, the next `failures` fail;
// (-1, 0) turns it off.
extern "C" __attribute__((visibility("default"))) void PlatDdFailVidMemAllocations(int successes, int failures);
extern "C" __attribute__((visibility("default"))) DWORD PlatDdHeapBlockCount(const VIDMEM* heap);
extern "C" __attribute__((visibility("default"))) FLATPTR PlatDdHeapFreeBytes(const VIDMEM* heap);
