// The Windows 95 thread information block, as far as the system reads it: the 64
// thread-local storage slots from byte offset 0x88, one 4-byte slot per index on the
// original. Here each slot holds an address; the offset names the slot.
#pragma once

#include "win32/base.h"

#define THREAD_BLOCK_TLS_OFFSET 0x88

extern "C" __attribute__((visibility("default"))) void** PlatThreadTlsSlots(void);

// Reads the slot at byte offset `offset` of the calling thread's information block
// (0x88 + 4 × index), without going through TlsGetValue.
inline void* ReadThreadBlockSlot(DWORD offset) {
    return PlatThreadTlsSlots()[(offset - THREAD_BLOCK_TLS_OFFSET) / 4];
}
