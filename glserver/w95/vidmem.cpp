// Off-screen memory through the display driver's private escapes, on a screen DC taken
// for the call and released after it; the texture cache's slots; the hardware lock.

#include "icd/gl_enums.h"
#include "hw/hwmem.h"

#include <mutex>
#include <vector>

#include "drv/vx4_ring.h"
#include "hw/hw_ring.h"
#include "hw/hw_state.h"
#include "plat/lock_order.h"
#include "server.h"

TextureCacheSlot Tx[TX_SLOTS + 1];
uint32_t CurrentTexture = TX_SLOTS + 1;
uint32_t CurrentTexId = 1;

namespace {

// Recursive: an allocation that fails frees the drawable's textures under the same lock.
// Validation takes it under the hardware lock, so it comes after the Win16 lock in the
// platform's order, and tells the checker when it is taken.
std::recursive_mutex& CacheMutex() {
    static std::recursive_mutex m;
    return m;
}

struct CacheGuard {
    CacheGuard() { TextureCacheLock(); }
    ~CacheGuard() { TextureCacheUnlock(); }
    CacheGuard(const CacheGuard&) = delete;
    CacheGuard& operator=(const CacheGuard&) = delete;
};

// A free waits for nothing: the display driver keeps every block freed until the chip is past
// the work handed over before the free, so neither the next owner nor the processor reaches
// memory the chip may still use. What the drawable wrote into the ring and has not handed over
// yet goes to the chip first, so that the free's fence covers it. The drawable's resize and
// free come outside batches, and the DirectDraw driver hands its lists over through the same
// ring record under the hardware lock: the kick runs under that lock.
void HandOverPending(IcdDrawable* d) {
    if (!d->registerBase || !d->dlpPending) return;
    HardwareLockHold lock(d);
    HwHandOverBeforeFree(d);
}

void FreeBlock(HDC dc, const IcdOffscreenBlock& block) {
    ExtEscape(dc, ESC_ICD_FREE_OFFSCREEN, sizeof block, reinterpret_cast<LPCSTR>(&block), 0, nullptr);
}

// Asks the display driver for `size` bytes of off-screen memory; handle -1: none.
void AllocBlock(HDC dc, IcdOffscreenBlock* block, uint32_t size) {
    block->size = size;
    ExtEscape(dc, ESC_ICD_ALLOC_OFFSCREEN, sizeof *block, reinterpret_cast<LPCSTR>(block), sizeof *block,
              reinterpret_cast<LPSTR>(block));
}

uint8_t* GetBlock(IcdDrawable* d, IcdOffscreenBlock* block, uint32_t size) {
    if (HDC dc = GetDC(0)) {
        AllocBlock(dc, block, size);
        ReleaseDC(0, dc);
        if (block->handle != -1) return reinterpret_cast<uint8_t*>(d->memoryBase + block->offset);
    }
    block->handle = 0;
    block->offset = 0;
    return nullptr;
}

uint32_t NextSlot() { return CurrentTexture >= TX_SLOTS ? 1 : CurrentTexture + 1; }

} // namespace

void TextureCacheLock() {
    PlatLockTaking(kLockRankUnderWin16, &CacheMutex());
    CacheMutex().lock();
}

void TextureCacheUnlock() {
    CacheMutex().unlock();
    PlatLockReleased(kLockRankUnderWin16, &CacheMutex());
}

uint8_t* HwGetBackBuffer(IcdDrawable* drawable, uint32_t size) { return GetBlock(drawable, &drawable->backBlock, size); }

uint8_t* HwGetDepthBuffer(IcdDrawable* drawable, uint32_t size) {
    return GetBlock(drawable, &drawable->depthBlock, size);
}

void HwFreeBuffers(IcdDrawable* drawable) {
    HandOverPending(drawable);
    HDC dc = GetDC(0);
    if (dc) {
        if (drawable->backBlock.handle) FreeBlock(dc, drawable->backBlock);
        if (drawable->depthBlock.handle) FreeBlock(dc, drawable->depthBlock);
        ReleaseDC(0, dc);
    }
    drawable->backBlock.handle = 0;
    drawable->depthBlock.handle = 0;
}

uint32_t HwFreeTextures(IcdDrawable* drawable) {
    HandOverPending(drawable);
    HDC dc = GetDC(0);
    // The slots are emptied under the cache lock; the blocks go back to the display
    // driver after it, so that no escape runs while this thread holds the lock that
    // validation takes under the hardware lock.
    std::vector<IcdOffscreenBlock> blocks;
    {
        CacheGuard guard;
        for (uint32_t i = 1; i <= TX_SLOTS; ++i) {
            TextureCacheSlot& slot = Tx[i];
            if (slot.owner != drawable) continue;
            if (slot.handle) blocks.push_back(IcdOffscreenBlock{slot.size, slot.handle, slot.offset});
            slot = TextureCacheSlot{};
        }
        drawable->textureBlock.handle = 0;
        drawable->textureBlock.offset = 0;
    }
    if (dc) {
        for (const IcdOffscreenBlock& block : blocks) FreeBlock(dc, block);
        ReleaseDC(0, dc);
    }
    return 0;
}

// ---- the texture cache ------------------------------------------------------------------------

uint32_t HwCheckTextureCacheFor(IcdDrawable* drawable, const HwTextureInfo& t) {
    CacheGuard guard;
    // The slot number comes from the client's image record: anything outside the
    // cache is a miss, not an index.
    const int32_t index = *t.cacheSlot;
    if (index >= 1 && index <= TX_SLOTS) {
        TextureCacheSlot& slot = Tx[index];
        if (slot.serial && slot.serial == *t.downloadSerial && slot.handle) {
            drawable->textureBlock = IcdOffscreenBlock{slot.size, slot.handle, slot.offset};
            slot.owner = drawable;
            return 1;
        }
    }
    drawable->textureBlock.handle = 0;
    drawable->textureBlock.offset = 0;
    *t.cacheSlot = 0;
    *t.downloadSerial = 0;
    return 0;
}

uintptr_t HwGetTextureBufferFor(IcdDrawable* drawable, const HwTextureInfo& t, uint32_t size) {
    // The eviction's hand-over, the frees after a failed allocation and an allocation that
    // waits for the chip run under the hardware lock: it is taken before the cache's
    // (validation inside a batch holds it).
    HardwareLockHold lock(drawable);
    CacheGuard guard;
    IcdOffscreenBlock& block = drawable->textureBlock;
    uint32_t index = NextSlot();
    HDC dc = GetDC(0);
    if (!dc) {
        block.handle = 0;
        block.offset = 0;
        return 0;
    }
    TextureCacheSlot& victim = Tx[index];
    if (victim.handle && victim.owner && victim.serial) {
        victim.owner->textureBlock.handle = 0;
        victim.owner->textureBlock.offset = 0;
        HwHandOverBeforeFree(drawable);
        FreeBlock(dc, IcdOffscreenBlock{victim.size, victim.handle, victim.offset});
        victim = TextureCacheSlot{};
    }
    AllocBlock(dc, &block, size);
    if (block.handle == -1) {
        HwFreeTextures(drawable);
        index = NextSlot();
        AllocBlock(dc, &block, size);
    }
    ReleaseDC(0, dc);
    if (block.handle == -1) {
        block.handle = 0;
        block.offset = 0;
        return 0;
    }

    TextureCacheSlot& slot = Tx[index];
    *t.cacheSlot = (int32_t)index;
    if (CurrentTexId == 0xFFFFFFFFu) CurrentTexId = 1;
    *t.downloadSerial = CurrentTexId++;
    slot.serial = *t.downloadSerial;
    CurrentTexture = index;
    slot.size = block.size;
    slot.handle = block.handle;
    slot.offset = block.offset;
    slot.owner = drawable;
    return drawable->memoryBase + block.offset;
}


// ---- the hardware lock ------------------------------------------------------------------------

namespace {
typedef void(WINAPI* GetLockProc)(void** lock);
typedef void(WINAPI* SysLevelProc)(void* lock);

// The Win16 lock and KERNEL32's entries that take and give it back, found when the library
// attaches. The loader's lock comes before the escape lock and the Win16 lock
// (plat/lock_order.h): a batch that asked the loader for them under those locks would
// deadlock against a thread that frees the library, whose detach takes the escape lock
// under the loader's.
struct HardwareLockEntries {
    void* lock = nullptr;
    SysLevelProc enter = nullptr, leave = nullptr;
};
HardwareLockEntries gHardwareLock;
} // namespace

void ResolveHardwareLock() {
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    HardwareLockEntries e;
    if (auto get = reinterpret_cast<GetLockProc>(GetProcAddress(kernel, MAKEINTRESOURCE(93)))) get(&e.lock);
    e.enter = reinterpret_cast<SysLevelProc>(GetProcAddress(kernel, MAKEINTRESOURCE(97)));
    e.leave = reinterpret_cast<SysLevelProc>(GetProcAddress(kernel, MAKEINTRESOURCE(98)));
    gHardwareLock = e;
}

void EnterHardwareCriticalSection(IcdDrawable*) {
    if (gHardwareLock.enter) gHardwareLock.enter(gHardwareLock.lock);
}

void LeaveHardwareCriticalSection(IcdDrawable*) {
    if (gHardwareLock.leave) gHardwareLock.leave(gHardwareLock.lock);
}
