// Video memory of the NT build: back, depth and texture blocks from the display driver's
// allocate callback, the texture cache in the slot form that remembers each block's id, the
// empty hardware lock, and the walk that gives every block back.

#include <algorithm>

#include "drv/vx4_ring.h"
#include "hw/hw_ring.h"
#include "hw/hw_state.h"
#include "hw/hwmem.h"
#include "nt_services.h"

TextureCacheSlot Tx[TX_SLOTS + 1];
uint32_t CurrentTexture = TX_SLOTS + 1;
uint32_t CurrentTexId = 1;

namespace {

std::vector<IcdDrawable*> gDrawables;

// Usable for giving blocks back: enabled and showing a screen. Texture blocks also need
// the screen to be the drawable's own.
bool DeviceUsable(const NtDeviceRecord* device) { return device && device->enabled && device->screenSurface; }
bool TextureDeviceUsable(const IcdDrawable* d, const NtDeviceRecord* device) {
    return DeviceUsable(device) && d->screenSurface && device->screenSurface == (HSURF)d->screenSurface->hsurf;
}

uintptr_t BlockAddress(const NtMemoryBlock* block) { return DrvData.frameBuffer + block->offset; }

// Gives a block back through the free callback: the display driver keeps it until the chip
// is past the work handed over before the free, so no free waits for the chip (what the
// drawable has not handed over yet goes to the chip first: HwHandOverBeforeFree).
void GiveBack(NtDeviceRecord* device, NtMemoryBlock* block) { HwFreeMemory(device, block); }

uint8_t* TakeBlock(IcdDrawable* d, IcdOffscreenBlock* place, NtMemoryBlock** keep, uint32_t bytes) {
    NtMemoryBlock* block = HwAllocateMemory(DrawableDevice(d), bytes);
    if (!block || !block->offset) return nullptr;
    *keep = block;
    *place = IcdOffscreenBlock{bytes, 1, block->offset};
    return reinterpret_cast<uint8_t*>(BlockAddress(block));
}

void ClearTextureBlock(IcdDrawable* d) {
    d->flavour.textureBlock = nullptr;
    d->textureBlock = IcdOffscreenBlock{};
}

uint32_t NextSlot() { return CurrentTexture >= TX_SLOTS ? 1 : CurrentTexture + 1; }

// Gives a slot's block back when the driver has not handed it on since, and empties the slot.
void EmptySlot(TextureCacheSlot& slot, NtDeviceRecord* device, bool usable) {
    if (slot.block && slot.offset && usable && slot.block->id == slot.blockId)
        GiveBack(device, slot.block);
    slot = TextureCacheSlot{};
}

} // namespace

std::vector<IcdDrawable*>& NtDrawables() { return gDrawables; }
void NtAddDrawable(IcdDrawable* d) { gDrawables.push_back(d); }
void NtRemoveDrawable(IcdDrawable* d) { gDrawables.erase(std::remove(gDrawables.begin(), gDrawables.end(), d), gDrawables.end()); }

NtDeviceRecord* DrawableDevice(const IcdDrawable* d) {
    return d && d->screenSurface ? reinterpret_cast<NtDeviceRecord*>(d->screenSurface->dhpdev) : nullptr;
}

NtMemoryBlock* HwAllocateMemory(NtDeviceRecord* device, uint32_t bytes) {
    return DrvData.allocate ? DrvData.allocate(device, bytes) : nullptr;
}

void HwFreeMemory(NtDeviceRecord* device, NtMemoryBlock* block) {
    if (DrvData.free) DrvData.free(device, block);
}

uint8_t* HwGetBackBufferNt(IcdDrawable* d, uint32_t bytes, uint32_t) {
    return TakeBlock(d, &d->backBlock, &d->flavour.backBlock, bytes);
}

uint8_t* HwGetDepthBufferNt(IcdDrawable* d, uint32_t bytes, uint32_t layout) {
    if (layout == kNtLayoutDoubleDepth) bytes = bytes > UINT32_MAX / 2 ? UINT32_MAX : bytes * 2;
    return TakeBlock(d, &d->depthBlock, &d->flavour.depthBlock, bytes);
}

uint8_t* HwGetBackBuffer(IcdDrawable* d, uint32_t size) { return HwGetBackBufferNt(d, size, DrvData.layout); }
uint8_t* HwGetDepthBuffer(IcdDrawable* d, uint32_t size) { return HwGetDepthBufferNt(d, size, DrvData.layout); }

void HwFreeBuffers(IcdDrawable* d) {
    NtDeviceRecord* device = DrawableDevice(d);
    if (DeviceUsable(device)) {
        HwHandOverBeforeFree(d);
        if (NtMemoryBlock* b = d->flavour.backBlock) GiveBack(device, b);
        if (NtMemoryBlock* b = d->flavour.depthBlock) GiveBack(device, b);
    }
    d->flavour.backBlock = nullptr;
    d->flavour.depthBlock = nullptr;
    d->backBlock.handle = 0;
    d->depthBlock.handle = 0;
}

uint32_t HwFreeTextures(IcdDrawable* d) {
    NtDeviceRecord* device = DrawableDevice(d);
    const bool usable = TextureDeviceUsable(d, device);
    HwHandOverBeforeFree(d);
    for (uint32_t i = 1; i <= TX_SLOTS; ++i)
        if (Tx[i].owner == d) EmptySlot(Tx[i], device, usable);
    ClearTextureBlock(d);
    return 0;
}

uint32_t HwFreeAllIcdBuffers(NtDeviceRecord* device) {
    // Every drawable, not only those that own a cache slot: back and depth blocks are held
    // by drawables that never loaded a texture.
    NtForEachDrawable([&](IcdDrawable* d) {
        if (DrawableDevice(d) == device && DeviceUsable(device)) HwFreeBuffers(d);
        d->flavour.backBlock = d->flavour.depthBlock = nullptr;
        d->backBlock = d->depthBlock = IcdOffscreenBlock{};
        ClearTextureBlock(d);
    });
    for (uint32_t i = 1; i <= TX_SLOTS; ++i) {
        TextureCacheSlot& slot = Tx[i];
        if (!slot.owner) continue;
        const bool mine = DrawableDevice(slot.owner) == device && DeviceUsable(device);
        EmptySlot(slot, device, mine);
    }
    return 0;
}

// ---- the texture cache, slot form of this build ---------------------------------------------------

void TextureCacheLock() {}
void TextureCacheUnlock() {}

uint32_t HwCheckTextureCacheFor(IcdDrawable* d, const HwTextureInfo& t) {
    const int32_t index = *t.cacheSlot;
    if (index >= 1 && index <= TX_SLOTS) {
        TextureCacheSlot& slot = Tx[index];
        if (slot.serial && slot.serial == *t.downloadSerial && slot.block) {
            slot.owner = d;
            d->flavour.textureBlock = slot.block;
            d->textureBlock = IcdOffscreenBlock{0, 1, slot.block->offset};
            return 1;
        }
    }
    ClearTextureBlock(d);
    *t.cacheSlot = 0;
    *t.downloadSerial = 0;
    return 0;
}

uintptr_t HwGetTextureBufferFor(IcdDrawable* d, const HwTextureInfo& t, uint32_t size) {
    NtDeviceRecord* device = DrawableDevice(d);
    uint32_t index = NextSlot();
    TextureCacheSlot& victim = Tx[index];
    if (victim.block && victim.owner && victim.serial) {
        HwHandOverBeforeFree(d);
        ClearTextureBlock(victim.owner);
        EmptySlot(victim, device, true);
    }
    NtMemoryBlock* block = HwAllocateMemory(device, size);
    if (!block || !block->offset) {
        HwFreeTextures(d);
        index = NextSlot();
        block = HwAllocateMemory(device, size);
        if (!block || !block->offset) {
            ClearTextureBlock(d);
            return 0;
        }
    }
    *t.cacheSlot = (int32_t)index;
    if (CurrentTexId == 0xFFFFFFFFu) CurrentTexId = 1;
    const uint32_t serial = CurrentTexId++;
    *t.downloadSerial = serial;
    CurrentTexture = index;
    d->flavour.textureBlock = block;
    d->textureBlock = IcdOffscreenBlock{size, 1, block->offset};
    Tx[index] = TextureCacheSlot{block->id, block, block->offset, d, serial};
    return BlockAddress(block);
}

// ---- the hardware lock: the display driver serialises every call ---------------------------------

void EnterHardwareCriticalSection(IcdDrawable*) {}
void LeaveHardwareCriticalSection(IcdDrawable*) {}
