// Handle pools on the shared heap.
#include "pools.h"

#include "boardmem.h"
#include "d3d.h"

#include <cstring>

namespace {

PoolDescriptor* Descriptor(uint32_t poolId) {
    if (poolId == 0 || poolId > gDD.poolCount || !gDD.pools) return nullptr;
    PoolDescriptor* p = &gDD.pools[poolId - 1];
    return p->live ? p : nullptr;
}

bool GrowDirectory() {
    const uint32_t count = gDD.poolCount + kPoolDirectoryStep;
    auto* grown = static_cast<PoolDescriptor*>(SharedAlloc(count * sizeof(PoolDescriptor)));
    if (!grown) return false;
    if (gDD.pools) std::memcpy(grown, gDD.pools, gDD.poolCount * sizeof(PoolDescriptor));
    SharedFree(gDD.pools);
    gDD.pools = grown;
    gDD.poolCount = count;
    return true;
}

// Storage for `capacity` records and their flags, the first `keep` copied from `p`.
bool Reallocate(PoolDescriptor& p, uint32_t capacity, uint32_t keep) {
    auto* records = static_cast<uint8_t*>(SharedAlloc(size_t(p.stride) * capacity));
    auto* flags = static_cast<uint32_t*>(SharedAlloc(size_t(capacity) * sizeof(uint32_t)));
    if (!records || !flags) {
        SharedFree(records);
        SharedFree(flags);
        return false;
    }
    if (keep) {
        std::memcpy(records, p.records, size_t(p.stride) * keep);
        std::memcpy(flags, p.inUse, size_t(keep) * sizeof(uint32_t));
    }
    SharedFree(p.records);
    SharedFree(p.inUse);
    p.records = records;
    p.inUse = flags;
    p.capacity = capacity;
    return true;
}

} // namespace

void* SharedAlloc(size_t bytes) { return gDD.heap ? HeapAlloc(gDD.heap, HEAP_ZERO_MEMORY, bytes) : nullptr; }

void SharedFree(void* block) {
    if (block && gDD.heap) HeapFree(gDD.heap, 0, block);
}

BOOL CreateSharedHeap() {
    if (!gDD.heap) gDD.heap = HeapCreate(kSharedHeapFlags, kSharedHeapInitialSize, 0);
    if (!gDD.heap) return FALSE;
    return gDD.pools || GrowDirectory();
}

BOOL DestroySharedHeap() {
    if (!gDD.heap) return TRUE;
    const BOOL ok = HeapDestroy(gDD.heap);
    gDD.heap = 0;
    gDD.pools = nullptr;
    gDD.poolCount = 0;
    gDD.contextPool = gDD.texturePool = gDD.surfacePool = 0;
    return ok;
}

BOOL PoolCreate(uint32_t capacity, uint32_t recordSize, uint32_t growStep, uint32_t* poolId) {
    uint32_t index = 0;
    while (index < gDD.poolCount && gDD.pools[index].live) ++index;
    if (index == gDD.poolCount && !GrowDirectory()) return FALSE;
    PoolDescriptor fresh{};
    fresh.stride = (recordSize + 7) & ~7u;
    if (!Reallocate(fresh, capacity, 0)) return FALSE;
    fresh.growStep = growStep;
    fresh.live = 1;
    gDD.pools[index] = fresh;
    *poolId = index + 1;
    return TRUE;
}

BOOL PoolDestroy(uint32_t poolId) {
    PoolDescriptor* p = Descriptor(poolId);
    if (!p) return FALSE;
    SharedFree(p->inUse);
    SharedFree(p->records);
    *p = PoolDescriptor{};
    return TRUE;
}

BOOL HandleAlloc(uint32_t poolId, uint32_t* handle) {
    PoolDescriptor* p = Descriptor(poolId);
    if (!p) return FALSE;
    uint32_t index = 0;
    while (index < p->capacity && p->inUse[index]) ++index;
    if (index == p->capacity) {
        // A failed growth leaves the pool full but intact.
        if (p->growStep == 0 || !Reallocate(*p, p->capacity + p->growStep, p->capacity)) return FALSE;
    }
    p->inUse[index] = 1;
    *handle = index + 1;
    return TRUE;
}

void* HandleLookup(uint32_t poolId, uint32_t handle) {
    PoolDescriptor* p = Descriptor(poolId);
    if (!p || handle == 0 || handle > p->capacity || !p->inUse[handle - 1]) return nullptr;
    return p->records + size_t(handle - 1) * p->stride;
}

BOOL HandleFree(uint32_t poolId, uint32_t handle) {
    if (!HandleLookup(poolId, handle)) return FALSE;
    Descriptor(poolId)->inUse[handle - 1] = 0;
    return TRUE;
}

BOOL HandleNext(uint32_t poolId, uint32_t handle, uint32_t* next) {
    PoolDescriptor* p = Descriptor(poolId);
    if (!p) return FALSE;
    for (uint32_t index = handle; index < p->capacity; ++index) {
        if (!p->inUse[index]) continue;
        if (next) *next = index + 1;
        return TRUE;
    }
    return FALSE;
}

BOOL HandleFirst(uint32_t poolId, uint32_t* handle) { return HandleNext(poolId, 0, handle); }

BOOL HandleEnumerate(uint32_t poolId, PoolVisitor visitor, uintptr_t userValue) {
    if (!Descriptor(poolId) || !visitor) return FALSE;
    uint32_t handle = 0;
    // A visitor may free its own record (or grow the pool): look the next one up afresh.
    while (HandleNext(poolId, handle, &handle)) {
        switch (visitor(HandleLookup(poolId, handle), handle, userValue)) {
        case kVisitStop:
            return TRUE;
        case kVisitContinue:
        case kVisitContinueToo:
            break;
        default:
            return FALSE;
        }
    }
    return TRUE;
}

// ---- the three pools --------------------------------------------------------------------------

BOOL CreateContextPool() { return PoolCreate(128, sizeof(HalContext), 128, &gDD.contextPool); }
BOOL CreateTexturePool() { return PoolCreate(256, sizeof(HalTexture), 256, &gDD.texturePool); }
BOOL CreateSurfacePool() { return PoolCreate(32, sizeof(SurfaceRecord), 32, &gDD.surfacePool); }

namespace {
void DestroyPool(uint32_t& poolId, PoolVisitor freeVisitor) {
    HandleEnumerate(poolId, freeVisitor, 0);
    PoolDestroy(poolId);
    poolId = 0;
}
} // namespace

void DestroyContextPool() { DestroyPool(gDD.contextPool, &FreeContextRecord); }
void DestroyTexturePool() { DestroyPool(gDD.texturePool, &FreeTextureRecord); }
void DestroySurfacePool() { DestroyPool(gDD.surfacePool, &FreeSurfaceRecord); }

// ---- process attach and detach ------------------------------------------------------------------
// Every process that loads the library attaches, while the heap and the pools are the
// system's: they are made at the first attach and destroyed at the last detach, so no
// process is left with pools that another process's detach has freed.

namespace {
typedef void(WINAPI* GetWin16LockProc)(void** lock);
typedef void(WINAPI* SysLevelProc)(void* lock);

// The Win16 lock and KERNEL32's entries that take and give it back (by ordinal only). The
// callbacks run under it (the runtime takes it); the last detach, which the loader runs
// without it, takes it to give board memory back into the display driver's list, which the
// display driver may be looking at from another process meanwhile.
struct Win16LockEntries {
    void* lock = nullptr;
    SysLevelProc enter = nullptr, leave = nullptr;
};
Win16LockEntries gWin16Lock;

class Win16Hold {
public:
    Win16Hold() {
        if (gWin16Lock.enter) gWin16Lock.enter(gWin16Lock.lock);
    }
    ~Win16Hold() {
        if (gWin16Lock.leave) gWin16Lock.leave(gWin16Lock.lock);
    }
    Win16Hold(const Win16Hold&) = delete;
    Win16Hold& operator=(const Win16Hold&) = delete;
};
} // namespace

void ResolveWin16Lock() {
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    const auto entry = [kernel](int ordinal) { return GetProcAddress(kernel, MAKEINTRESOURCE(ordinal)); };
    Win16LockEntries e;
    if (auto get = reinterpret_cast<GetWin16LockProc>(entry(KERNEL32_ORD_GETPWIN16LOCK))) get(&e.lock);
    e.enter = reinterpret_cast<SysLevelProc>(entry(KERNEL32_ORD_ENTERSYSLEVEL));
    e.leave = reinterpret_cast<SysLevelProc>(entry(KERNEL32_ORD_LEAVESYSLEVEL));
    gWin16Lock = e;
}

BOOL ProcessAttach() {
    if (gDD.attachCount > 0) {
        ++gDD.attachCount;
        return TRUE;
    }
    // After any failure the heap goes, and with it every pool made so far.
    if (!CreateSharedHeap() || !CreateContextPool() || !CreateTexturePool() || !CreateSurfacePool()) {
        DestroySharedHeap();
        return FALSE;
    }
    gDD.attachCount = 1;
    return TRUE;
}

BOOL ProcessDetach() {
    if (gDD.attachCount == 0 || --gDD.attachCount > 0) return TRUE;
    const Win16Hold hold;
    DestroyTexturePool();
    DestroyContextPool();
    // The locks end with the processes; the blocks they kept go back with the surfaces'.
    BoardMemAllLocksEnded();
    // Board memory still waiting for the chip waits in the list the display driver keeps,
    // which outlives the processes and the driver: this driver's next allocation or free,
    // in whichever process loads it next, gives back what the chip is past by then.
    DestroySurfacePool();
    DestroySharedHeap();
    return TRUE;
}
