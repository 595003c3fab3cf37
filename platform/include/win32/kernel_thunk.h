// Windows 95 KERNEL32 services of the 16-bit side: 16:16 (selector:offset) addresses that
// the 16-bit display driver hands to 32-bit code.
#pragma once

#include "win32/base.h"

// The flat address of a 16:16 address, fixed in memory for the caller; nullptr when the
// selector names no segment or the offset lies beyond it. The segments here are those the
// simulated machine registers (plat/thunk.h).
WINBASEAPI LPVOID WINAPI MapSLFix(DWORD segmentedAddress);
