// Private heaps (win32/kernel_heap.h): a heap object in the handle table owns a set of
// local-heap blocks, so HeapDestroy frees them all and the local heap's failure injection
// and sanitizer poisoning cover heap blocks too.
#include <mutex>
#include <set>

#include "kernel_internal.h"
#include "plat/lock_order.h"
#include "win32/kernel_heap.h"
#include "plat/guarded.h"

namespace {

PlatLockClass g_heapClass{kLockRankTable, "a heap", 0};

struct HeapObject : kern::KernelObject {
    plat::CheckedMutex mu{g_heapClass};
    HLOCAL anchor = nullptr; // the heap's own record: its first allocation
    SIZE_T maximum = 0;      // 0: no limit
    SIZE_T used = 0;
    std::set<LPVOID> blocks;

    ~HeapObject() override {
        for (LPVOID b : blocks) LocalFree(b);
        LocalFree(anchor);
    }
    bool Fits(SIZE_T bytes) const { return maximum == 0 || used + bytes <= maximum; }
};

std::shared_ptr<HeapObject> Find(HANDLE heap) {
    auto h = kern::FindObjectAs<HeapObject>(heap, kern::HandleKind::Heap);
    if (!h) SetLastError(ERROR_INVALID_HANDLE);
    return h;
}

} // namespace

WINBASEAPI HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize) try {
    auto heap = std::make_shared<HeapObject>();
    heap->maximum = maximumSize;
    heap->anchor = LocalAlloc(LMEM_FIXED, 16);
    HANDLE h = heap->anchor ? kern::AddObject(kern::HandleKind::Heap, heap) : 0;
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI HeapDestroy(HANDLE heap) {
    if (!kern::RemoveObject(heap, kern::HandleKind::Heap)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) try {
    auto h = Find(heap);
    if (!h) return nullptr;
    std::lock_guard lock(h->mu);
    LPVOID b = h->Fits(bytes) ? LocalAlloc((flags & HEAP_ZERO_MEMORY) ? LPTR : LMEM_FIXED, bytes) : nullptr;
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        h->blocks.insert(b);
    } catch (...) {
        LocalFree(b);
        throw;
    }
    h->used += bytes;
    return b;
} catch (...) {
    return plat::CallFailed(nullptr);
}

WINBASEAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID block) {
    auto h = Find(heap);
    if (!h) return FALSE;
    std::lock_guard lock(h->mu);
    if (!block) return TRUE;
    if (!h->blocks.erase(block)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    h->used -= LocalSize(block);
    LocalFree(block);
    return TRUE;
}
