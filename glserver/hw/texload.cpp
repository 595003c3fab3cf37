// Texture download: the current texture's levels converted into the chip's texel formats
// and laid out in the block the texture cache gave it (texlayout.h), and the chip's
// texture pitch and level-offset registers pointed at them. A new block is written once; a
// cache hit only loads the registers again. A one-row single level is written for every
// texel of its width: the texture mode codes a 1D texture as square.

#include <cmath>
#include <cstring>

#include "emitters.h"
#include "hw_ring.h"
#include "hw_state.h"
#include "hwmem.h"
#include "icd/gl_enums.h"
#include "color_convert.h"
#include "soft/texture.h"
#include "texlayout.h"
#include "texload.h"

namespace {

// ---- texel conversions: one row of `count` texels from the level's words --------------------------------
// Float components to bytes: a single LUMINANCE or LUMINANCE_ALPHA level rounds
// v × 255 + 0.5 to nearest and clamps; every other case rounds v × 255 and keeps the low
// byte.
inline uint8_t ClampedByte(float v) {
    return (uint8_t)ColorClamp(ColorTrunc(std::nearbyint((double)v * 255.0 + 0.5)), 255);
}
inline uint8_t LowByte(float v) { return (uint8_t)ColorTrunc(std::nearbyint((double)v * 255.0)); }

typedef void (*RowConverter)(uint8_t* dst, const uint32_t* src, int32_t count, bool clamped);

void RowRgb(uint8_t* dst, const uint32_t* src, int32_t count, bool) { memcpy(dst, src, (size_t)count * 4); }
void RowRgb565(uint8_t* dst, const uint32_t* src, int32_t count, bool) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t t = src[i];
        const uint16_t p = (uint16_t)(((t >> 8) & 0xF800) | ((t >> 5) & 0x07E0) | ((t >> 3) & 0x001F));
        memcpy(dst + 2 * i, &p, 2);
    }
}
// One float a texel (LUMINANCE, INTENSITY, ALPHA) or two (LUMINANCE_ALPHA: luminance,
// then alpha), one byte each.
template <int Components>
void RowBytes(uint8_t* dst, const uint32_t* src, int32_t count, bool clamped) {
    for (int32_t i = 0; i < count * Components; ++i) {
        float v;
        memcpy(&v, src + i, 4);
        dst[i] = clamped ? ClampedByte(v) : LowByte(v);
    }
}
// The luminance converters take one or two components by the level's storage.
inline RowConverter LumRow(const PerTextureMachine* t) {
    return t->images[0]->storageFormat == GL_LUMINANCE_ALPHA ? RowBytes<2> : RowBytes<1>;
}

// The level's first texel inside its border, and its row length in words.
struct Source {
    const uint32_t* first;
    int64_t rowWords;
};
Source SourceOf(const TextureImage* image) {
    const int32_t words = image->storageFormat == GL_LUMINANCE_ALPHA ? 2 : 1;
    const int64_t row = (int64_t)image->fullWidth * words;
    return {static_cast<const uint32_t*>(image->data) + (int64_t)image->border * row + image->border * words, row};
}

// One level; a one-row image repeated into a square of its width.
void ConvertSingle(uint8_t* block, const PerTextureMachine* t, uint32_t bytes, RowConverter row, bool clamped) {
    const TextureImage* image = t->images[0];
    const uint32_t pitch = HwTexturePitch(image->width, bytes);
    const Source src = SourceOf(image);
    const bool oneRow = image->height == 1;
    const int32_t rows = HwSingleLevelRows(image->width, image->height);
    // Whole rows without padding on either side: one copy.
    if (row == RowRgb && !oneRow && pitch == (uint32_t)image->width * 4 && src.rowWords == image->width)
        return RowRgb(block, src.first, image->width * rows, false);
    for (int32_t r = 0; r < rows; ++r)
        row(block + (size_t)r * pitch, oneRow ? src.first : src.first + r * src.rowWords, image->width, clamped);
}

// Walks the chain's levels with their layout: `level(k, offset, pitch, width, rows)`; no
// more levels than the texture holds (at most ten).
template <typename Level>
void ForEachChainLevel(const PerTextureMachine* t, uint32_t bytes, Level level) {
    HwForEachChainLevel(t->images[0]->width, t->images[0]->height, __glDDLastTextureLevel(t) + 1, bytes, level);
}

// Every level from its own record at the halved pitch and row count; one-row levels are
// not repeated.
void ConvertChain(uint8_t* block, const PerTextureMachine* t, uint32_t bytes, RowConverter row) {
    ForEachChainLevel(t, bytes, [&](int32_t k, uint32_t offset, uint32_t pitch, int32_t width, int32_t rows) {
        const Source src = SourceOf(t->images[k]);
        for (int32_t r = 0; r < rows; ++r) row(block + offset + (size_t)r * pitch, src.first + r * src.rowWords, width, false);
    });
}

// ---- the registers -----------------------------------------------------------------------------------
// What the registers take: the level-0 pitch and the board offsets of levels 0 to 9 (0 for
// levels beyond the chain).
struct TextureRegisters {
    uint32_t pitch;
    uint32_t level[10];
};

// A one-pixel 2D operation in the default state around the load, as the chip wants it.
// Its one-pixel 2D operations start the engine: register-path work, numbered as all of it.
void LoadDirect(IcdDrawable* d, const TextureRegisters& r, bool mipmap) {
    const HwDirectWork work(d);
    const uintptr_t regs = HwRegBlock(d);
    auto put = [regs](uint32_t reg, uint32_t value) { HwWriteReg(regs, reg, value); };
    put(REG_FG_COLOR, 0);
    put(REG_CMD_2D, CMD_2D_DEFAULT);
    put(REG_2D_PARAM0, 0);
    put(REG_2D_SIZE, Pack2D(1, 1));
    put(REG_2D_DST_XY, 0);
    put(REG_SRC_PITCH, r.pitch);
    put(REG_TEX_PITCH, r.pitch);
    put(REG_TEX_LEVEL0, r.level[0]);
    if (mipmap)
        for (uint32_t k = 1; k < 10; ++k) put(REG_TEX_LEVEL(k), r.level[k]);
    put(REG_CMD_2D, CMD_2D_DEFAULT);
    put(REG_2D_SIZE, Pack2D(1, 1));
    put(REG_2D_DST_XY, 0);
    put(REG_CMD_2D, CMD_2D_TEXTURE_LOADED);
    put(REG_2D_DST_XY, 0);
    put(REG_CMD_2D, CMD_2D_DEFAULT);
    put(REG_2D_SIZE, Pack2D(1, 1));
    put(REG_2D_DST_XY, 0);
}

void PutDefault2D(IcdDrawable* d) {
    DlpPut(d, DlpHeader(REG_FG_COLOR, REG_CMD_2D, REG_2D_PARAM0), 0, CMD_2D_DEFAULT, 0);
    DlpPut(d, DlpHeader(REG_2D_SIZE, REG_2D_DST_XY, REG_2D_DST_XY), Pack2D(1, 1), 0, 0);
}

void LoadDisplayList(IcdDrawable* d, const TextureRegisters& r, bool mipmap) {
    HwDLPReserve(d, mipmap ? 11 : 8);
    PutDefault2D(d);
    DlpPut(d, DlpHeader(REG_SRC_PITCH, REG_TEX_PITCH, REG_TEX_LEVEL0), r.pitch, r.pitch, r.level[0]);
    if (mipmap)
        for (uint32_t k = 1; k < 10; k += 3)
            DlpPut(d, DlpHeader(REG_TEX_LEVEL(k), REG_TEX_LEVEL(k + 1), REG_TEX_LEVEL(k + 2)), r.level[k], r.level[k + 1],
                   r.level[k + 2]);
    PutDefault2D(d);
    DlpPut(d, DlpHeader(REG_CMD_2D, REG_2D_DST_XY), CMD_2D_TEXTURE_LOADED, 0);
    PutDefault2D(d);
    HwDLPKick(d);
}

static_assert(DlpHeader(REG_FG_COLOR, REG_CMD_2D, REG_2D_PARAM0) == 0x00944868 &&
              DlpHeader(REG_2D_SIZE, REG_2D_DST_XY, REG_2D_DST_XY) == 0x008C8C90 &&
              DlpHeader(REG_SRC_PITCH, REG_TEX_PITCH, REG_TEX_LEVEL0) == 0x00D03840 &&
              DlpHeader(REG_CMD_2D, REG_2D_DST_XY) == 0x000C8C48);
static_assert(DlpHeader(REG_TEX_LEVEL(1), REG_TEX_LEVEL(2), REG_TEX_LEVEL(3)) == 0x00DCD8D4 &&
              DlpHeader(REG_TEX_LEVEL(7), REG_TEX_LEVEL(8), REG_TEX_LEVEL(9)) == 0x00F4F0EC);

// The converters of the texture's level-0 format.
struct Converters {
    HwTextureConverter single, chain;
};
Converters ConvertersOf(uint32_t baseFormat, bool rgb16) {
    switch (baseFormat) {
    case GL_RGB: return rgb16 ? Converters{HwLoadRgbTexture565, HwLoadRgbMipMap565} : Converters{HwLoadRgbTexture, HwLoadRgbMipMap};
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA: return {HwLoadLumTexture, HwLoadLumMipMap};
    case GL_INTENSITY:
    case GL_ALPHA: return {HwLoadIntTexture, HwLoadIntMipMap};
    default: return {HwLoadRgbTexture, HwLoadRgbMipMap};
    }
}

// The steps every loader shares: convert into a new block, the context's words, the level
// offsets, the registers in the drawable's form.
void Load(DDContext* dd, IcdDrawable* d, uint32_t convert, bool mipmap, bool displayList) {
    const PerTextureMachine* t = dd->currentTexture;
    if (!t || !t->images[0]) return;
    const uint32_t base = t->images[0]->baseFormat;
    const Converters c = ConvertersOf(base, HwRgbTexels16(d->HWOptions, dd->colorBits));
    const uint32_t bytes = 1u << HwTexelShift(base, d->HWOptions, dd->colorBits);
    const uint32_t offset = d->textureBlock.offset;
    if (convert == 1) (mipmap ? c.chain : c.single)(reinterpret_cast<uint8_t*>(d->memoryBase + offset), t);

    TextureRegisters r{};
    r.pitch = HwTexturePitch(t->images[0]->width, bytes);
    r.level[0] = offset;
    if (mipmap)
        ForEachChainLevel(t, bytes, [&](int32_t k, uint32_t at, uint32_t, int32_t, int32_t) {
            r.level[k] = offset + at;
        });
    dd->hw.texOffsetWord = offset;
    dd->hw.texPitchWord = r.pitch;
    if (displayList)
        LoadDisplayList(d, r, mipmap);
    else
        LoadDirect(d, r, mipmap);
}

} // namespace

// ---- converters -----------------------------------------------------------------------------------------

void HwLoadRgbTexture(uint8_t* dst, const PerTextureMachine* t) { ConvertSingle(dst, t, 4, RowRgb, false); }
void HwLoadRgbTexture565(uint8_t* dst, const PerTextureMachine* t) { ConvertSingle(dst, t, 2, RowRgb565, false); }
void HwLoadLumTexture(uint8_t* dst, const PerTextureMachine* t) {
    const bool pair = t->images[0]->storageFormat == GL_LUMINANCE_ALPHA;
    ConvertSingle(dst, t, pair ? 2 : 1, LumRow(t), true);
}
void HwLoadIntTexture(uint8_t* dst, const PerTextureMachine* t) { ConvertSingle(dst, t, 1, RowBytes<1>, false); }

void HwLoadRgbMipMap(uint8_t* dst, const PerTextureMachine* t) { ConvertChain(dst, t, 4, RowRgb); }
void HwLoadRgbMipMap565(uint8_t* dst, const PerTextureMachine* t) { ConvertChain(dst, t, 2, RowRgb565); }
void HwLoadLumMipMap(uint8_t* dst, const PerTextureMachine* t) {
    const bool pair = t->images[0]->storageFormat == GL_LUMINANCE_ALPHA;
    ConvertChain(dst, t, pair ? 2 : 1, LumRow(t));
}
void HwLoadIntMipMap(uint8_t* dst, const PerTextureMachine* t) { ConvertChain(dst, t, 1, RowBytes<1>); }

// ---- loaders ----------------------------------------------------------------------------------------------

void HwLoadSingleTexture(DDContext* dd, IcdDrawable* d, uint32_t convert) { Load(dd, d, convert, false, false); }
void HwLoadMipmapTexture(DDContext* dd, IcdDrawable* d, uint32_t convert) { Load(dd, d, convert, true, false); }
void HwDLPLoadSingleTexture(DDContext* dd, IcdDrawable* d, uint32_t convert) { Load(dd, d, convert, false, true); }
void HwDLPLoadMipmapTexture(DDContext* dd, IcdDrawable* d, uint32_t convert) { Load(dd, d, convert, true, true); }

void HwLoadTexture(DDContext* dd, IcdDrawable* drawable, uint32_t convert) {
    const PerTextureMachine* t = dd->currentTexture;
    if (!t) return;
    const uint32_t min = t->params.minFilter;
    const bool single = min == GL_NEAREST || min == GL_LINEAR;
    if (drawable->HWDlp)
        (single ? HwDLPLoadSingleTexture : HwDLPLoadMipmapTexture)(dd, drawable, convert);
    else
        (single ? HwLoadSingleTexture : HwLoadMipmapTexture)(dd, drawable, convert);
}

bool HwCurrentTextureInfo(DDContext* dd, HwTextureInfo* info) {
    PerTextureMachine* t = dd->currentTexture;
    if (!t || !t->images[0]) return false;
    TextureImage* image = t->images[0];
    *info = HwTextureInfo{};
    info->levelWidth = image->widthF;
    info->levelHeight = image->heightF;
    info->width = ColorTrunc(image->widthF);
    info->height = ColorTrunc(image->heightF);
    info->baseFormat = image->baseFormat;
    info->minFilter = t->params.minFilter;
    info->magFilter = t->params.magFilter;
    info->wrapS = t->params.wrapS;
    info->wrapT = t->params.wrapT;
    info->maxLevel = t->maxLevel;
    info->dimension = t->dimension;
    info->border = image->border;
    info->borderWord = t->params.packedBorderColor;
    info->cacheSlot = &image->cacheSlot;
    info->downloadSerial = &image->downloadSerial;
    return true;
}
