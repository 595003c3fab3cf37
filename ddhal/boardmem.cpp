// The memory service: board memory and the blocks that wait for the chip, non-local memory.
#include "boardmem.h"
#include "cmdbuf.h"

namespace {

constexpr DWORD kDmmFlags = 0x112;

void GiveToAllocator(uint32_t handle) { DMMFree((WORD)handle); }

// The display driver's list of the allocator's blocks that wait for the chip: it outlives
// this driver's processes and the driver itself. Null before DriverInit and from a display
// driver that keeps none, which lends no memory to take either.
DdBoardMemWaiting* Waiting() {
    return gDD.shared ? reinterpret_cast<DdBoardMemWaiting*>(gDD.shared->boardMemWaiting) : nullptr;
}

} // namespace

uintptr_t BoardMemAlloc(LPDDRAWI_DIRECTDRAW_GBL, uint32_t size, uint32_t* handle) {
    WORD h = DMM_NO_HANDLE;
    if (DdBoardMemWaiting* waiting = Waiting())
        ChipAllocate(DriverChipRing(), *waiting, [&] { return (h = DMMAlloc(size, kDmmFlags, 0)) != DMM_NO_HANDLE; },
                     &GiveToAllocator);
    *handle = h;
    return h == DMM_NO_HANDLE ? 0 : DMMGetAddress(h) + Shared().boardBase;
}

// Every block of board memory goes back through here, whoever drew with it (surfaces, Z
// buffers, textures and their copies and palettes, the 2x scene buffers, the blit staging
// buffer, hidden flip buffers). All this driver's work is display-list packets, handed over
// whole before anything is given back, so what was handed over by now covers every use.
void BoardMemFree(LPDDRAWI_DIRECTDRAW_GBL, uint32_t handle) {
    if (DdBoardMemWaiting* waiting = Waiting())
        ChipGiveBackWhenPast(DriverChipRing(), *waiting, handle, &GiveToAllocator);
}

void BoardMemGiveBackPast() {
    DdBoardMemWaiting* waiting = Waiting();
    if (waiting && !waiting->Empty()) ChipGiveBackPast(DriverChipRing(), *waiting, &GiveToAllocator);
}

void BoardMemFreeAfterUnlock(uint32_t handle, uint32_t surface) {
    BoardMemHeld& held = gDD.boardMemHeld;
    held.entries[(uint16_t)handle] = BoardMemHeld::Entry{held.first, surface};
    held.first = (uint16_t)handle;
    ++held.count;
}

// Few blocks are ever held (a mode change while a lock was not ended): a walk is cheap.
void BoardMemLocksEnded(uint32_t surface) {
    BoardMemHeld& held = gDD.boardMemHeld;
    uint16_t* link = &held.first;
    for (uint32_t n = held.count; n > 0; --n) {
        const uint16_t h = *link;
        BoardMemHeld::Entry& e = held.entries[h];
        if (e.surface != surface) {
            link = &e.next;
            continue;
        }
        *link = e.next;
        --held.count;
        BoardMemFree(nullptr, h);
    }
}

bool HoldsBoardMemory(const SurfaceRecord* r) {
    return r->memory && DMMGetAddress((WORD)r->memoryHandle) + Shared().boardBase == r->memory;
}

uintptr_t NonLocalMemAlloc(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t size, SurfaceRecord* record) {
    record->memoryHandle = kNonLocalHeap;
    return DDHAL32_VidMemAlloc(dd, kNonLocalHeap, size, 1);
}

void NonLocalMemFree(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t heap, uintptr_t address) {
    DDHAL32_VidMemFree(dd, (int)heap, address);
}
