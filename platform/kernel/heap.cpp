// The local heap: fixed blocks whose handle is their address.
//
// Each block carries a 16-byte header with its size and the capacity it was allocated with,
// so LocalSize answers and LocalReAlloc can grow in place within the capacity. Addresses
// stay 16-byte aligned, as the system's rounding expects.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "plat/first_fit.h"
#include "plat/lock_order.h"
#include "plat/machine.h"
#include "win32/kernel.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HEAP_POISON(p, n) ((void)(p), (void)(n))
#define HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

struct alignas(16) BlockHeader {
    size_t size;
    size_t capacity;
};
static_assert(sizeof(BlockHeader) == 16, "block header keeps user data 16-byte aligned");

constexpr size_t kGranule = 16;
constexpr size_t kMaxBlock = SIZE_MAX / 2;

std::atomic<size_t> g_blockCount{0};

// Failure injection (see PlatFailAllocations).
PlatLockClass g_injectClass{kLockRankTable, "the local heap's failure plan", 0};
plat::CheckedMutex g_injectMutex{g_injectClass};
plat::FailurePlan g_inject;

bool InjectedFailure() {
    std::lock_guard lock(g_injectMutex);
    return g_inject.Next();
}

inline BlockHeader* HeaderOf(HLOCAL mem) { return static_cast<BlockHeader*>(mem) - 1; }
inline BYTE* DataOf(BlockHeader* h) { return reinterpret_cast<BYTE*>(h + 1); }

// Only [0, size) of a block is addressable in the sanitized build; the rest of the
// capacity is poisoned so that overruns are still caught.
void SetUsable(BlockHeader* h, size_t size) {
    HEAP_UNPOISON(DataOf(h), size);
    HEAP_POISON(DataOf(h) + size, h->capacity - size);
    h->size = size;
}

BlockHeader* NewBlock(size_t bytes) {
    if (bytes > kMaxBlock) return nullptr;
    size_t capacity = (bytes + kGranule - 1) / kGranule * kGranule;
    if (capacity == 0) capacity = kGranule;
    void* p = nullptr;
    if (posix_memalign(&p, kGranule, sizeof(BlockHeader) + capacity) != 0) return nullptr;
    BlockHeader* h = static_cast<BlockHeader*>(p);
    h->capacity = capacity;
    SetUsable(h, bytes);
    return h;
}

void DeleteBlock(BlockHeader* h) {
    HEAP_UNPOISON(DataOf(h), h->capacity);
    free(h);
}

#undef HEAP_POISON
#undef HEAP_UNPOISON

} // namespace

WINBASEAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    BlockHeader* h = InjectedFailure() ? nullptr : NewBlock(bytes);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & LMEM_ZEROINIT) memset(DataOf(h), 0, bytes);
    g_blockCount.fetch_add(1, std::memory_order_relaxed);
    return DataOf(h);
}

WINBASEAPI HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) {
    if (!mem) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (InjectedFailure() || bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockHeader* h = HeaderOf(mem);
    size_t old = h->size;
    if (bytes <= h->capacity) {
        SetUsable(h, bytes);
        if ((flags & LMEM_ZEROINIT) && bytes > old) memset(DataOf(h) + old, 0, bytes - old);
        return mem;
    }
    if (!(flags & LMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockHeader* n = NewBlock(bytes);
    if (!n) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    memcpy(DataOf(n), DataOf(h), old);
    if (flags & LMEM_ZEROINIT) memset(DataOf(n) + old, 0, bytes - old);
    DeleteBlock(h);
    return DataOf(n);
}

WINBASEAPI HLOCAL WINAPI LocalFree(HLOCAL mem) {
    if (!mem) return nullptr;
    DeleteBlock(HeaderOf(mem));
    g_blockCount.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
}

WINBASEAPI SIZE_T WINAPI LocalSize(HLOCAL mem) { return mem ? HeaderOf(mem)->size : 0; }

PLATAPI void PlatFailAllocations(int successes, int failures) {
    std::lock_guard lock(g_injectMutex);
    g_inject.Set(successes, failures < 0 ? 0 : failures);
}

PLATAPI size_t PlatLocalBlockCount(void) { return g_blockCount.load(std::memory_order_relaxed); }
