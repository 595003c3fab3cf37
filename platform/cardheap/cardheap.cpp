// The board-memory allocator: first fit over the range the simulated machine gives it,
// 16-bit handles (the lowest free one, from 1), offsets from the board-memory base.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "drv/cardheap.h"
#include "plat/cardheap.h"
#include "plat/first_fit.h"
#include "plat/lock_order.h"
#include "plat/module.h"
#include "plat/guarded.h"

namespace {

struct Block {
    DWORD offset, size, flags;
};

PlatLockClass g_cardHeapClass{kLockRankTable, "a board memory heap", 0};

struct CardHeap {
    plat::CheckedMutex mu{g_cardHeapClass};
    plat::FirstFitArena arena;
    plat::FailurePlan failures;
    std::map<WORD, Block> blocks; // by handle
    DWORD badFrees = 0;

    WORD FreeHandle() const {
        WORD h = 1;
        for (const auto& b : blocks) {
            if (b.first != h) break;
            ++h;
        }
        return h;
    }
};

CardHeap& Heap() {
    static CardHeap* heap = new CardHeap; // used by exit-time code
    return *heap;
}

} // namespace

extern "C" WORD WINAPI DMMAlloc(DWORD size, DWORD flags, DWORD) try {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    const WORD handle = h.FreeHandle();
    if (handle == DMM_NO_HANDLE || h.failures.Next()) return DMM_NO_HANDLE;
    // The handle's entry first, so that a block is never taken without one.
    Block& b = h.blocks[handle];
    uint64_t at = 0;
    bool placed = false;
    try {
        placed = h.arena.Alloc(size, &at);
    } catch (...) {
        h.blocks.erase(handle);
        throw;
    }
    if (!placed) {
        h.blocks.erase(handle);
        return DMM_NO_HANDLE;
    }
    b = Block{(DWORD)at, size, flags};
    return handle;
} catch (...) {
    return plat::CallFailed(DMM_NO_HANDLE);
}

extern "C" DWORD WINAPI DMMGetAddress(WORD handle) {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    auto it = h.blocks.find(handle);
    return it == h.blocks.end() ? 0 : it->second.offset;
}

extern "C" void WINAPI DMMFree(WORD handle) {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    auto it = h.blocks.find(handle);
    if (it == h.blocks.end()) {
        ++h.badFrees;
        return;
    }
    h.arena.Free(it->second.offset);
    h.blocks.erase(it);
}

extern "C" void PlatCardHeapReset(DWORD offset, DWORD size, DWORD alignment) {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    h.arena.Reset(offset, size, std::max<DWORD>(alignment, 16));
    h.blocks.clear();
    h.badFrees = 0;
    h.failures.Set(-1, 0);
}

extern "C" void PlatCardHeapFailAllocations(int successes, int failures) {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    h.failures.Set(successes, failures);
}

extern "C" size_t PlatCardHeapBlocks(PlatCardHeapBlock* out, size_t max) try {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    std::vector<PlatCardHeapBlock> all;
    for (const auto& [handle, b] : h.blocks) all.push_back({handle, b.offset, b.size, b.flags});
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    for (size_t i = 0; i < all.size() && i < max; ++i) out[i] = all[i];
    return all.size();
} catch (...) {
    return plat::CallFailed((size_t)0);
}

extern "C" DWORD PlatCardHeapFreeBytes(void) {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    return (DWORD)h.arena.FreeBytes();
}

extern "C" DWORD PlatCardHeapSize(void) {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    return (DWORD)h.arena.Size();
}

extern "C" DWORD PlatCardHeapBadFrees(void) {
    CardHeap& h = Heap();
    std::lock_guard lock(h.mu);
    return h.badFrees;
}

DECLARE_MODULE("CARDHEAP.DLL", nullptr, MODULE_EXPORT_FN(1, DMMAlloc), MODULE_EXPORT_FN(2, DMMGetAddress),
               MODULE_EXPORT_FN(3, DMMFree))
