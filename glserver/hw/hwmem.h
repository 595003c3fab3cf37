// Off-screen board memory of a drawable: its back and depth blocks, and the process-wide
// cache of downloaded textures whose slots a drawable owns; the hardware lock; the walk
// over a window's clip rectangles.
#pragma once

#include "drawable.h"
#include "flavour.h"

struct IcdWindow;

#define TX_SLOTS 512
// Slot 0 is never filled, so that a slot index of 0 names no texture. The cache and the
// words below change inside batches and during resizes and frees outside them: they are
// read and written only under the cache lock (TextureCacheLock).
extern TextureCacheSlot Tx[TX_SLOTS + 1];
extern uint32_t CurrentTexture; // the slot filled last
extern uint32_t CurrentTexId;   // the next download serial number
extern uint32_t TxCompress;     // nonzero: texture sizes above 64 are coded as 64

// Bytes of a square mipmapped texture at 4 bytes per texel, by its maximum level.
extern const uint32_t SquareTexSizes[10];



// ---- the texture cache ------------------------------------------------------------------------
// What the back end reads of a texture and of its level-0 image record.
struct HwTextureInfo {
    float levelWidth, levelHeight; // level 0's size as its image record keeps it
    int32_t width, height;   // the same, truncated
    uint32_t baseFormat;     // GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY
    uint32_t minFilter, magFilter;
    uint32_t wrapS, wrapT;
    int32_t maxLevel;
    int32_t dimension;       // 1 or 2
    int32_t border;          // level 0 has a border
    uint32_t borderWord;     // the texture's packed border word
    int32_t* cacheSlot;      // level-0 record (client memory): slot of the last download
    uint32_t* downloadSerial; // and its serial number
};
// The context's current texture; false when there is none.
bool HwCurrentTextureInfo(DDContext* dd, HwTextureInfo* info);
// The current texture's level-0 image fits the chip (at most 512 × 512): 1, else 0.
uint32_t HwIsTextureSupported(DDContext* dd);
// 1 when the texture cache holds the current texture (textureBlock then points at it).
uint32_t HwCheckTextureCache(DDContext* dd, IcdDrawable* drawable);
// Board memory for the current texture: its linear address, or 0.
uintptr_t HwGetTextureBuffer(DDContext* dd, IcdDrawable* drawable);
// Lays the texture out in its block (convert = 1 for a new block) and loads its registers.
void HwLoadTexture(DDContext* dd, IcdDrawable* drawable, uint32_t convert);

// log2 of the bytes per texel the texture takes in board memory.
uint32_t HwTexelShift(uint32_t baseFormat, uint32_t hwOptions, uint32_t colorBits);
// Bytes to ask for: never fewer than the download lays out.
uint32_t HwTextureRequestSize(const HwTextureInfo& t, uint32_t texelShift);


