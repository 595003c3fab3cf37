// Texture download (HwLoadTexture in hwmem.h chooses among the loaders): the loaders of a
// single level and of a mipmap chain in both forms, and the converters that write one
// texture's texels into its block in the chip's formats.
#pragma once

#include <cstdint>

#include "drawable.h"
#include "soft/texture.h"

// (context, drawable, convert): convert = 1 writes the texels into the drawable's new
// texture block first; 0 (a cache hit) loads the registers only.
void HwLoadSingleTexture(DDContext* dd, IcdDrawable* drawable, uint32_t convert);
void HwLoadMipmapTexture(DDContext* dd, IcdDrawable* drawable, uint32_t convert);
void HwDLPLoadSingleTexture(DDContext* dd, IcdDrawable* drawable, uint32_t convert);
void HwDLPLoadMipmapTexture(DDContext* dd, IcdDrawable* drawable, uint32_t convert);

// A texture's texels at a block's linear address: level 0 alone, or every level of its
// chain. RGB and RGBA as 32-bit words or 5-6-5, LUMINANCE and LUMINANCE_ALPHA as one or
// two bytes, INTENSITY and ALPHA as one byte.
typedef void (*HwTextureConverter)(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadRgbTexture(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadRgbTexture565(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadLumTexture(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadIntTexture(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadRgbMipMap(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadRgbMipMap565(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadLumMipMap(uint8_t* destination, const PerTextureMachine* texture);
void HwLoadIntMipMap(uint8_t* destination, const PerTextureMachine* texture);
