// The NT build's records where the two builds differ: the ring lives in the display
// driver's device record, a texture-cache slot keeps the driver's block and its id, and the
// drawable keeps the blocks behind its back, depth and texture memory.
#pragma once

#include <cstdint>

#include "drv/nt_icd.h"

struct IcdDrawable;
struct TextureImage;

// The build: where the shared code differs in a detail of its own, it asks this.
inline constexpr bool kFlavourNt = true;

using RingControl = NtDeviceRecord;

struct DrawableFlavour {
    NtMemoryBlock* backBlock;
    NtMemoryBlock* depthBlock;
    NtMemoryBlock* textureBlock;
};

// Texture levels and colour tables are the kernel's own copies, made while the client's
// memory was probed (batch.cpp); a texture gives each back when it lets it go.
void ReleaseTextureLevel(TextureImage* level);
void ReleaseTexturePalette(const uint32_t* palette);

struct TextureCacheSlot {
    uint32_t blockId;       // the block's id when it was allocated
    NtMemoryBlock* block;
    uint32_t offset;        // the block's offset in board memory
    IcdDrawable* owner;
    uint32_t serial;        // download serial of the texture held, 0 when empty
};
LAYOUT_ASSERT_I386(sizeof(TextureCacheSlot) == 20, "TextureCacheSlot is 20 bytes");
