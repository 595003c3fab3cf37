// The Windows 95 build's records where the two builds differ: the ring is the display
// driver's control record, a texture-cache slot keeps the escape's block handle, and the
// drawable keeps nothing of its own beyond the shared fields.
#pragma once

#include <cstdint>

#include "drv/icd_escapes.h"
#include "win32/base.h"

struct IcdDrawable;
struct TextureImage;

// The build: where the shared code differs in a detail of its own, it asks this.
inline constexpr bool kFlavourNt = false;

using RingControl = DlpControl;

struct DrawableFlavour {};

// Texture levels and colour tables stay in the client's memory: the server keeps their
// addresses and has nothing of its own to give back when a texture lets them go.
inline void ReleaseTextureLevel(TextureImage*) {}
inline void ReleaseTexturePalette(const uint32_t*) {}

// One slot of the texture cache.
struct TextureCacheSlot {
    uint32_t size;         // bytes of the block, as requested
    int32_t handle;        // block handle, 0 when the slot is empty
    uint32_t offset;       // block offset in board memory
    IcdDrawable* owner;    // the drawable that last allocated or used the block
    uint32_t serial;       // download serial number of the texture held, 0 when empty
};
LAYOUT_ASSERT_I386(sizeof(TextureCacheSlot) == 20, "TextureCacheSlot is 20 bytes");
