// The server heap of the NT build: the display engine's pool under the server's tag.

#include <algorithm>
#include <cstring>

#include "ddcontext.h"
#include "nt_records.h"

// Pool sizes are 32-bit: a request that does not fit one is refused, not truncated.
namespace {
void* Pool(size_t size, FLONG flags) {
    if (!size || size > UINT32_MAX) return nullptr;
    return EngAllocMem(flags, (ULONG)size, kServerPoolTag);
}
} // namespace

void* __glDDMalloc(IcdContext*, size_t size) { return Pool(size, 0); }

void* __glDDCalloc(IcdContext*, size_t count, size_t size) {
    if (!count || !size || count > SIZE_MAX / size) return nullptr;
    return Pool(count * size, FL_ZERO_MEMORY);
}

void __glDDFree(IcdContext*, void* block) {
    if (block) EngFreeMem(block);
}

// Always a new block: nothing grows in place. A failed allocation leaves the old block.
void* __glDDRealloc(IcdContext*, void* block, size_t oldSize, size_t newSize) {
    if (block && !oldSize) return nullptr;
    if (!newSize) {
        __glDDFree(nullptr, block);
        return nullptr;
    }
    void* fresh = Pool(newSize, 0);
    if (!block || !fresh) return fresh;
    memcpy(fresh, block, std::min(oldSize, newSize));
    __glDDFree(nullptr, block);
    return fresh;
}
