// The DirectDraw runtime's services for drivers: video memory from the heaps of a
// DirectDraw object (first fit inside each heap's range).
#include <mutex>

#include "plat/ddraw.h"
#include "plat/first_fit.h"
#include "plat/lock_order.h"
#include "plat/module.h"
#include "plat/guarded.h"

struct VMEMHEAP {
    plat::FirstFitArena arena;
};

namespace {

constexpr uint64_t kHeapAlignment = 16;

PlatLockClass g_ddrawClass{kLockRankTable, "the DirectDraw services' tables", 0};
plat::CheckedMutex g_mu{g_ddrawClass};
plat::FailurePlan g_failures;

VIDMEM* HeapOf(LPDDRAWI_DIRECTDRAW_GBL dd, int heap) {
    if (!dd || heap < 1 || (DWORD)heap > dd->vmiData.dwNumHeaps || !dd->vmiData.pvmList) return nullptr;
    VIDMEM* vm = &dd->vmiData.pvmList[heap - 1];
    return vm->lpHeap ? vm : nullptr;
}

} // namespace

extern "C" FLATPTR WINAPI DDHAL32_VidMemAlloc(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, DWORD dwXDim, DWORD dwYDim) try {
    std::lock_guard lock(g_mu);
    VIDMEM* vm = HeapOf(lpDD, heap);
    uint64_t at = 0;
    if (!vm || g_failures.Next() || !vm->lpHeap->arena.Alloc(uint64_t(dwXDim) * dwYDim, &at)) return 0;
    return (FLATPTR)at;
} catch (...) {
    return plat::CallFailed((FLATPTR)0);
}

extern "C" void WINAPI DDHAL32_VidMemFree(LPDDRAWI_DIRECTDRAW_GBL lpDD, int heap, FLATPTR ptr) {
    std::lock_guard lock(g_mu);
    if (VIDMEM* vm = HeapOf(lpDD, heap)) vm->lpHeap->arena.Free(ptr);
}

extern "C" BOOL PlatDdInitHeap(VIDMEM* heap) try {
    if (!heap || heap->fpEnd < heap->fpStart) return FALSE;
    std::lock_guard lock(g_mu);
    if (!heap->lpHeap) heap->lpHeap = new VMEMHEAP;
    heap->lpHeap->arena.Reset(heap->fpStart, uint64_t(heap->fpEnd) - heap->fpStart + 1, kHeapAlignment);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

extern "C" void PlatDdFreeHeap(VIDMEM* heap) {
    if (!heap) return;
    std::lock_guard lock(g_mu);
    delete heap->lpHeap;
    heap->lpHeap = nullptr;
}

extern "C" void PlatDdFailVidMemAllocations(int successes, int failures) {
    std::lock_guard lock(g_mu);
    g_failures.Set(successes, failures);
}

extern "C" DWORD PlatDdHeapBlockCount(const VIDMEM* heap) {
    std::lock_guard lock(g_mu);
    return heap && heap->lpHeap ? (DWORD)heap->lpHeap->arena.Blocks().size() : 0;
}

extern "C" FLATPTR PlatDdHeapFreeBytes(const VIDMEM* heap) {
    std::lock_guard lock(g_mu);
    return heap && heap->lpHeap ? (FLATPTR)heap->lpHeap->arena.FreeBytes() : 0;
}

DECLARE_MODULE("DDRAW.DLL", nullptr, MODULE_EXPORT_FN(0, DDHAL32_VidMemAlloc),
               MODULE_EXPORT_FN(0, DDHAL32_VidMemFree))
