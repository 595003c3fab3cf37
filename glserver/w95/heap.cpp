// The server heap of the Windows 95 build: the process's local heap.

#include "ddcontext.h"
#include "win32/kernel.h"

void* __glDDMalloc(IcdContext*, size_t size) { return size ? LocalAlloc(LMEM_FIXED, size) : nullptr; }

void* __glDDCalloc(IcdContext*, size_t count, size_t size) {
    if (!count || !size) return nullptr;
    if (count > SIZE_MAX / size) return nullptr;
    return LocalAlloc(LPTR, count * size);
}

void __glDDFree(IcdContext*, void* block) {
    if (block) LocalFree(block);
}

void* __glDDRealloc(IcdContext*, void* block, size_t oldSize, size_t newSize) {
    if (!newSize) {
        __glDDFree(nullptr, block);
        return nullptr;
    }
    if (!block) return LocalAlloc(LMEM_FIXED, newSize);
    return LocalReAlloc(block, newSize, LMEM_MOVEABLE | LMEM_ZEROINIT);
}

