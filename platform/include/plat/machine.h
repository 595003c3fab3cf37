// The simulated machine's root folder, Windows path mapping and test controls of the
// platform core.
#pragma once

#include "win32/base.h"

#define PLATAPI extern "C" __attribute__((visibility("default")))

// The machine root holds the drives: C:\ is <root>/c. Set by a test or tool; otherwise
// taken from the environment variable CASCADE_ROOT at first use.
PLATAPI void PlatSetMachineRoot(const char* linuxDir);
PLATAPI const char* PlatGetMachineRoot(void);

// Maps a Windows path ("C:\\WINDOWS\\SYSTEM\\x.dll", or relative to the current
// directory C:\) to the Linux path under the root, resolving every existing component
// case-insensitively. A missing last component keeps the given spelling (for creation).
// An absolute Linux path (starting with '/') is returned as it stands. Returns FALSE
// when the result does not fit or the path names no drive the machine has.
PLATAPI BOOL PlatMapPath(const char* winPath, char* out, size_t outSize);

// Allocation-failure injection for LocalAlloc/LocalReAlloc: after `successes` more
// successful allocations, the next `failures` fail. PlatFailAllocations(-1, 0) turns it off.
PLATAPI void PlatFailAllocations(int successes, int failures);
// Blocks currently allocated through the local heap.
PLATAPI size_t PlatLocalBlockCount(void);

// The virtual clock behind GetTickCount and Sleep, in milliseconds. Sleep(ms) advances it
// by ms and never really waits; timers and waits with a time-out read it.
PLATAPI void PlatAdvanceClock(DWORD ms);
PLATAPI DWORD PlatGetClock(void);
