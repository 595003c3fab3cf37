// The memory service: board memory and the blocks that wait for the chip, non-local memory.
#include "boardmem.h"
#include "cmdbuf.h"
#include "pools.h"

namespace {

constexpr DWORD kDmmFlags = 0x112;

void GiveToAllocator(uint32_t handle) { DMMFree((WORD)handle); }

// The display driver's list of the allocator's blocks that wait for the chip: it outlives
// this driver's processes and the driver itself. Null before DriverInit and from a display
// driver that keeps none, which lends no memory to take either.
DdBoardMemWaiting* Waiting() {
    return gDD.shared ? reinterpret_cast<DdBoardMemWaiting*>(gDD.shared->boardMemWaiting) : nullptr;
}

// All this driver's work is display-list packets, handed over whole before anything is given
// back, so what was handed over by now covers every use of the block.
void GiveBackWhenPast(uint32_t handle) {
    if (DdBoardMemWaiting* waiting = Waiting())
        ChipGiveBackWhenPast(DriverChipRing(), *waiting, handle, &GiveToAllocator);
}

// A lock that reaches into the block, or null.
BoardMemLock* LockInto(uint32_t handle) {
    for (BoardMemLock* l = gDD.boardMemLocks; l; l = l->next)
        if (l->block == handle) return l;
    return nullptr;
}

// Unlinks a lock; the block it kept goes back once it was given back and no other lock reaches
// into it.
void EndLock(BoardMemLock** link) {
    BoardMemLock* l = *link;
    *link = l->next;
    if (l->parked && !LockInto(l->block)) GiveBackWhenPast(l->block);
    SharedFree(l);
}

} // namespace

uintptr_t BoardMemAlloc(LPDDRAWI_DIRECTDRAW_GBL, uint32_t size, uint32_t* handle) {
    WORD h = DMM_NO_HANDLE;
    if (DdBoardMemWaiting* waiting = Waiting())
        ChipAllocate(DriverChipRing(), *waiting, [&] { return (h = DMMAlloc(size, kDmmFlags, 0)) != DMM_NO_HANDLE; },
                     &GiveToAllocator);
    *handle = h;
    return h == DMM_NO_HANDLE ? 0 : BoardMemAddress(h);
}

uintptr_t BoardMemAddress(uint32_t handle) { return DMMGetAddress((WORD)handle) + Shared().boardBase; }

// Every block of board memory goes back through here, whoever drew with it (surfaces, Z
// buffers, textures and their copies and palettes, the 2x scene buffers, the blit staging
// buffer, hidden flip buffers). A block a lock still reaches into is parked on its locks.
void BoardMemFree(LPDDRAWI_DIRECTDRAW_GBL, uint32_t handle) {
    bool locked = false;
    for (BoardMemLock* l = gDD.boardMemLocks; l; l = l->next) {
        if (l->block != handle) continue;
        l->parked = 1;
        locked = true;
    }
    if (!locked) GiveBackWhenPast(handle);
}

void BoardMemGiveBackPast() {
    DdBoardMemWaiting* waiting = Waiting();
    if (waiting && !waiting->Empty()) ChipGiveBackPast(DriverChipRing(), *waiting, &GiveToAllocator);
}

// Few locks are open at once: the list is walked, newest first.
bool BoardMemLockHandedOut(const DDRAWI_DDRAWSURFACE_LCL* surface, uint32_t handle) {
    auto* l = static_cast<BoardMemLock*>(SharedAlloc(sizeof(BoardMemLock)));
    if (!l) return false;
    const BoardMemLock* other = handle == DMM_NO_HANDLE ? nullptr : LockInto(handle);
    *l = BoardMemLock{gDD.boardMemLocks, surface, handle, other ? other->parked : 0u};
    gDD.boardMemLocks = l;
    return true;
}

void BoardMemLockEnded(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    for (BoardMemLock** link = &gDD.boardMemLocks; *link; link = &(*link)->next)
        if ((*link)->surface == surface) return EndLock(link);
}

void BoardMemLocksEnded(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    for (BoardMemLock** link = &gDD.boardMemLocks; *link;)
        if ((*link)->surface == surface)
            EndLock(link);
        else
            link = &(*link)->next;
}

void BoardMemAllLocksEnded() {
    while (gDD.boardMemLocks) EndLock(&gDD.boardMemLocks);
}

bool HoldsBoardMemory(const SurfaceRecord* r) {
    return r->memory && BoardMemAddress(r->memoryHandle) == r->memory;
}

uintptr_t NonLocalMemAlloc(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t size, SurfaceRecord* record) {
    record->memoryHandle = kNonLocalHeap;
    return DDHAL32_VidMemAlloc(dd, kNonLocalHeap, size, 1);
}

void NonLocalMemFree(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t heap, uintptr_t address) {
    DDHAL32_VidMemFree(dd, (int)heap, address);
}
