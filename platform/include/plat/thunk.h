// Segments of the simulated 16-bit side: a block of flat memory made reachable by a 16:16
// address, as the 16-bit display driver's data segment is (MapSLFix, win32/kernel_thunk.h).
#pragma once

#include "win32/base.h"

// The 16:16 address of `base` (its selector in the high word, offset 0); 0 when no selector
// is left. The segment covers `size` bytes (at most 64 KB).
extern "C" __attribute__((visibility("default"))) DWORD PlatRegisterSegment(const void* base, DWORD size);
extern "C" __attribute__((visibility("default"))) void PlatUnregisterSegment(DWORD segmentedAddress);
