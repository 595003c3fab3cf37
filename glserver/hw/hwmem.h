// Off-screen board memory of a drawable: its back and depth blocks, and the process-wide
// cache of downloaded textures whose slots a drawable owns.
#pragma once

#include "drawable.h"

// One slot of the texture cache.
struct TextureCacheSlot {
    uint32_t size;         // bytes of the block, as requested
    int32_t handle;        // block handle, 0 when the slot is empty
    uint32_t offset;       // block offset in board memory
    IcdDrawable* owner;    // the drawable that last allocated or used the block
    uint32_t serial;       // download serial number of the texture held, 0 when empty
};
LAYOUT_ASSERT_I386(sizeof(TextureCacheSlot) == 20, "TextureCacheSlot is 20 bytes");

#define TX_SLOTS 512
// Slot 0 is never filled, so that a slot index of 0 names no texture.
extern TextureCacheSlot Tx[TX_SLOTS + 1];
extern uint32_t CurrentTexture; // the slot filled last
extern uint32_t CurrentTexId;   // the next download serial number

// The block's linear address, or 0 (the block is then empty).
uint8_t* HwGetBackBuffer(IcdDrawable* drawable, uint32_t size);
uint8_t* HwGetDepthBuffer(IcdDrawable* drawable, uint32_t size);
// Waits for the engine and gives the back and depth blocks back to the display driver.
void HwFreeBuffers(IcdDrawable* drawable);
// Waits for the engine and frees every cache slot the drawable owns; gives 0.
uint32_t HwFreeTextures(IcdDrawable* drawable);
