// Handle pools on the shared heap: fixed-size records addressed by small 1-based handles,
// in one heap shared by every process, so that a record outlives the process that made it.
// A pool that grows moves its records: keep handles, never record addresses, across a
// HandleAlloc on the same pool.
#pragma once

#include "ddhal.h"

struct PoolDescriptor {
    uint8_t* records;
    uint32_t* inUse;   // one flag per record, nonzero = in use
    uint32_t stride;   // record size rounded up to a multiple of 8
    uint32_t growStep; // records added when full; 0 = fixed
    uint32_t capacity;
    uint32_t live;     // nonzero: the descriptor is in use
};
LAYOUT_ASSERT_I386(sizeof(PoolDescriptor) == 24, "PoolDescriptor is 24 bytes");

inline constexpr uint32_t kPoolDirectoryStep = 8;
inline constexpr DWORD kSharedHeapFlags = HEAP_SHARED;
inline constexpr SIZE_T kSharedHeapInitialSize = 8192;

// A visitor's answer: stop (the walk ends with 1), go on, or fail (the walk ends with 0).
inline constexpr int kVisitStop = 0, kVisitContinue = 1, kVisitContinueToo = 2;
typedef int (*PoolVisitor)(void* record, uint32_t handle, uintptr_t userValue);

BOOL CreateSharedHeap();
BOOL DestroySharedHeap();
BOOL PoolCreate(uint32_t capacity, uint32_t recordSize, uint32_t growStep, uint32_t* poolId);
BOOL PoolDestroy(uint32_t poolId);
BOOL HandleAlloc(uint32_t poolId, uint32_t* handle);
void* HandleLookup(uint32_t poolId, uint32_t handle);
BOOL HandleFree(uint32_t poolId, uint32_t handle);
BOOL HandleFirst(uint32_t poolId, uint32_t* handle);
BOOL HandleNext(uint32_t poolId, uint32_t handle, uint32_t* next);
BOOL HandleEnumerate(uint32_t poolId, PoolVisitor visitor, uintptr_t userValue);

template <typename Record>
Record* LookupAs(uint32_t poolId, uint32_t handle) {
    return static_cast<Record*>(HandleLookup(poolId, handle));
}

BOOL CreateContextPool();
BOOL CreateTexturePool();
BOOL CreateSurfacePool();
void DestroyContextPool();
void DestroyTexturePool();
void DestroySurfacePool();
int FreeContextRecord(void* record, uint32_t handle, uintptr_t userValue);
int FreeTextureRecord(void* record, uint32_t handle, uintptr_t userValue);
int FreeSurfaceRecord(void* record, uint32_t handle, uintptr_t userValue);

// The library entry's process attach and detach: the heap and the pools are made at the
// first attach in the system and destroyed at the last detach.
BOOL ProcessAttach();
// Finds the Win16 lock the last detach takes (at each attach, before any lock of the driver's).
void ResolveWin16Lock();
BOOL ProcessDetach();

// A zero-filled block of the shared heap, and its release.
void* SharedAlloc(size_t bytes);
void SharedFree(void* block);
