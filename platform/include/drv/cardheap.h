// The board-memory allocator library (CARDHEAP.DLL) that the DirectDraw driver places its
// surfaces with: 16-bit block handles, addresses as offsets from the board-memory base.
#pragma once

#include "win32/base.h"

#define DMM_NO_HANDLE ((WORD)0xFFFF)

// A block of `size` bytes; DMM_NO_HANDLE when there is no room. The flags are the
// allocator's (the driver asks with 0x112); `reserved` is 0.
extern "C" __attribute__((visibility("default"))) WORD WINAPI DMMAlloc(DWORD size, DWORD flags, DWORD reserved);
// The block's offset from the board-memory base; 0 for a handle that names no block.
extern "C" __attribute__((visibility("default"))) DWORD WINAPI DMMGetAddress(WORD handle);
extern "C" __attribute__((visibility("default"))) void WINAPI DMMFree(WORD handle);
