// KERNEL32 private heaps: HeapCreate and the calls on a heap's blocks.
#pragma once

#include "win32/base.h"

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
// Windows 95: the heap lies in the shared arena, at one address for every process.
#define HEAP_SHARED 0x04000000

// A heap of blocks that HeapDestroy frees all at once. `maximumSize` 0 lets it grow
// without limit; otherwise its blocks together never exceed it. Here every heap is visible
// to all the simulated processes of the machine (they run inside one Linux process), so
// HEAP_SHARED is taken and changes nothing. Blocks come from the local heap, so the local
// heap's allocation-failure injection (plat/machine.h) reaches HeapCreate and HeapAlloc.
// Returns 0 on failure.
WINBASEAPI HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
WINBASEAPI BOOL WINAPI HeapDestroy(HANDLE heap);
WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
WINBASEAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block);
