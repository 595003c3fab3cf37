// Off-screen memory through the display driver's private escapes, on a screen DC taken
// for the call and released after it.

#include "hwmem.h"

#include "hwregs.h"
#include "pending_procs.h"
#include "plat/mmio.h"

TextureCacheSlot Tx[TX_SLOTS + 1];
// One past the array's last index, so before any download the last-filled slot names no slot of
// Tx.
uint32_t CurrentTexture = TX_SLOTS + 1;
uint32_t CurrentTexId = 1;

namespace {

// Before board memory changes hands the engine must be done with it. A drawable that
// never got a board description has no engine to wait for.
void WaitForEngine(IcdDrawable* d) {
    const uintptr_t regs = d->registerBase;
    if (!regs) return;
    if (d->HWDlp) {
        // Pending display-list packets are handed over first, so the end that the next loop waits
        // for includes them.
        if (d->dlpPending) HwDLPKick(d);
        while (!(RegRead32(regs, REG_DLP_END) & DLP_END_REACHED)) {
        }
    }
    // The waits run in order: end of the display list, no outstanding work, then clear busy bits.
    // None of them has a time limit.
    while (RegRead32(regs, REG_BUSY_COUNT)) {
    }
    while (RegRead32(regs, REG_STATUS) & STATUS_BUSY_BITS) {
    }
}

uint8_t* GetBlock(IcdDrawable* d, IcdOffscreenBlock* block, uint32_t size) {
    if (HDC dc = GetDC(0)) {
        block->size = size;
        // The escape reads and writes the same block. A handle of -1 means the driver gave no
        // memory.
        ExtEscape(dc, ESC_ICD_ALLOC_OFFSCREEN, sizeof *block, reinterpret_cast<LPCSTR>(block), sizeof *block,
                  reinterpret_cast<LPSTR>(block));
        ReleaseDC(0, dc);
        if (block->handle != -1) return reinterpret_cast<uint8_t*>(d->memoryBase + block->offset);
    }
    // On failure a handle of 0 is left, which the free paths treat as no block to release.
    block->handle = 0;
    block->offset = 0;
    return nullptr;
}

void FreeBlock(HDC dc, IcdOffscreenBlock* block) {
    ExtEscape(dc, ESC_ICD_FREE_OFFSCREEN, sizeof *block, reinterpret_cast<LPCSTR>(block), 0, nullptr);
}

} // namespace

uint8_t* HwGetBackBuffer(IcdDrawable* drawable, uint32_t size) { return GetBlock(drawable, &drawable->backBlock, size); }

uint8_t* HwGetDepthBuffer(IcdDrawable* drawable, uint32_t size) {
    return GetBlock(drawable, &drawable->depthBlock, size);
}

void HwFreeBuffers(IcdDrawable* drawable) {
    HDC dc = GetDC(0);
    // If no DC was obtained, nothing is freed, but the handles below are still cleared.
    WaitForEngine(drawable);
    if (dc) {
        if (drawable->backBlock.handle) FreeBlock(dc, &drawable->backBlock);
        if (drawable->depthBlock.handle) FreeBlock(dc, &drawable->depthBlock);
        ReleaseDC(0, dc);
    }
    drawable->backBlock.handle = 0;
    drawable->depthBlock.handle = 0;
}

uint32_t HwFreeTextures(IcdDrawable* drawable) {
    HDC dc = GetDC(0);
    WaitForEngine(drawable);
    // Slot 0 is skipped. Only slots this drawable owns are freed and reset to empty.
    for (uint32_t i = 1; i <= TX_SLOTS; ++i) {
        TextureCacheSlot& slot = Tx[i];
        if (slot.owner != drawable) continue;
        if (slot.handle && dc) {
            IcdOffscreenBlock block{slot.size, slot.handle, slot.offset};
            FreeBlock(dc, &block);
        }
        slot = TextureCacheSlot{};
    }
    // With the handle cleared, HwPickTimeSetup no longer loads texture state for this drawable.
    drawable->textureBlock.handle = 0;
    drawable->textureBlock.offset = 0;
    if (dc) ReleaseDC(0, dc);
    return 0;
}
