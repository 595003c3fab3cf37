// Direct3D textures: TextureCreate, TextureDestroy, TextureSwap and TextureGetSurf, the
// texel format of a surface, the levels a texture reads, the colour-key range and the
// palette the chip takes. Mip generation is in d3d_mips.cpp, residency in d3d_residency.cpp.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "boardmem.h"
#include "d3d.h"
#include "surface.h"

namespace {

constexpr uint32_t kMaxLevels = 10;

struct TexelFormat {
    uint32_t code; // TEXFMT_*, 0: none the chip reads
    bool alpha;
    bool palettised;
};

TexelFormat Format16(const DDPIXELFORMAT& f) {
    switch (f.dwRGBAlphaBitMask) {
    case 0xFF00: return {TEXFMT_ARGB8332, true, false};
    case 0xF000: return {TEXFMT_ARGB4444, true, false};
    case 0x8000: return {TEXFMT_ARGB1555, true, false};
    default: break;
    }
    const bool alpha = f.dwRGBAlphaBitMask != 0;
    switch (f.dwGBitMask) {
    case 0x7E0: return {TEXFMT_RGB565, alpha, false};
    case 0x3E0: return {TEXFMT_ARGB1555, alpha, false};
    case 0xF0: return {TEXFMT_ARGB4444, alpha, false};
    case 0x1C: return {TEXFMT_ARGB8332, alpha, false};
    default: return {0, alpha, false};
    }
}

// The surface's own pixel format, or the screen's.
TexelFormat FormatOf(const DDRAWI_DDRAWSURFACE_LCL* s) {
    if (!HasOwnPixelFormat(s)) {
        switch (Shared().screenDestFormat & DEST_FORMAT_PIXEL_MASK) {
        case DEST_FORMAT_32BPP: return {TEXFMT_ARGB8888, true, false};
        case DEST_FORMAT_555: return {TEXFMT_ARGB1555, true, false};
        case DEST_FORMAT_565: return {TEXFMT_RGB565, false, false};
        default: return {0, false, false};
        }
    }
    const DDPIXELFORMAT& f = s->lpGbl->ddpfSurface;
    const bool alpha = f.dwRGBAlphaBitMask != 0;
    switch (f.dwRGBBitCount) {
    case 8:
        if (f.dwFlags & DDPF_PALETTEINDEXED8) return {TEXFMT_PAL8, alpha, true};
        return {f.dwRGBAlphaBitMask == 0x80 ? TEXFMT_RGB8_A1 : TEXFMT_RGB332, alpha, false};
    case 16: return Format16(f);
    case 32: return {TEXFMT_ARGB8888, alpha, false};
    default: return {0, alpha, false};
    }
}

uint32_t LevelSize(uint32_t pitch, uint32_t height) { return height * std::max(pitch, kMinRowBytes); }

// The levels of a mip chain: one surface per level along the attachment chain, at most
// the surface's mip-map count + 1 and ten.
void ChainLevels(HalTexture& t, const DDRAWI_DDRAWSURFACE_LCL* first) {
    const uint32_t limit = std::min<uint32_t>(first->lpSurfMore ? first->lpSurfMore->dwMipMapCount + 1 : 1, kMaxLevels);
    uint32_t pitch = t.pitch, height = t.height, total = 0, n = 0;
    for (const DDRAWI_DDRAWSURFACE_LCL* s = first; s && n < limit; ++n) {
        t.levelAddress[n] = s->lpGbl->fpVidMem;
        t.levelSize[n] = LevelSize(pitch, height);
        total += t.levelSize[n];
        pitch /= 2;
        height /= 2;
        s = NextMipLevel(s);
    }
    t.levelCount = std::max(n, 1u);
    t.copySize = t.uploadSize = total;
}

// One level, and the levels the driver generates itself behind it in the same block.
void SingleLevel(HalTexture& t, uintptr_t address, uint32_t autoMips) {
    t.levelCount = 1;
    t.levelAddress[0] = address;
    t.levelSize[0] = LevelSize(t.pitch, t.height);
    t.copySize = t.uploadSize = t.levelSize[0];
    t.autoMipCount = std::min(autoMips, kMaxLevels);
    if (t.autoMipCount == 0) return;
    uint32_t pitch = t.pitch, height = t.height;
    t.copySize = t.height * t.pitch;
    for (uint32_t i = 1; i < t.autoMipCount; ++i) {
        t.levelAddress[i] = t.levelAddress[i - 1] + t.levelSize[i - 1];
        pitch /= 2;
        height /= 2;
        t.levelSize[i] = LevelSize(pitch, height);
        t.copySize += t.levelSize[i];
    }
}

// The levels' linear addresses in the surface's memory: the mip chain's surfaces, or level 0
// and the `autoMips` levels the driver generates behind it.
void LayLevels(HalTexture& t, const DDRAWI_DDRAWSURFACE_LCL* s, uint32_t autoMips) {
    if (s->ddsCaps.dwCaps & DDSCAPS_MIPMAP)
        ChainLevels(t, s);
    else
        SingleLevel(t, s->lpGbl->fpVidMem, autoMips);
}

// A board texture's levels as the board offsets the chip reads.
void LevelsToBoardOffsets(HalTexture& t) {
    const uint32_t levels = std::max(t.levelCount, t.autoMipCount);
    for (uint32_t i = 0; i < levels; ++i) t.levelOffset[i] = BoardOffset(t.levelAddress[i]);
    std::fill(std::begin(t.levelAddress), std::end(t.levelAddress), 0);
}

// Where the levels lie: system memory, non-local memory (drawn from a copy in board memory,
// made at first use) or board memory (board offsets).
void PlaceLevels(HalTexture& t, DWORD caps) {
    if (caps & DDSCAPS_SYSTEMMEMORY) {
        t.kind = TEXKIND_SYSTEM;
        std::fill(std::begin(t.levelAddress), std::end(t.levelAddress), 0);
    } else if (caps & DDSCAPS_NONLOCALVIDMEM) {
        t.kind = TEXKIND_NONLOCAL;
        t.state = TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD;
    } else {
        t.kind = TEXKIND_BOARD;
        LevelsToBoardOffsets(t);
    }
    if (t.autoMipCount) t.state |= TEXSTATE_GENERATE_MIPS;
}

uint32_t ControlWord(const HalTexture& t, uint32_t format) {
    const uint32_t levels = t.autoMipCount ? t.autoMipCount : t.levelCount;
    return (format << TEXMODE_FORMAT_SHIFT) | gDD.d3d.tables.levelField[levels] | (Log2Size(t.width) << 16) |
           (Log2Size(t.height) << 20);
}

// False when a palettised texture cannot have its palette buffer: the chip would look its
// texels up in whatever palette it held last.
bool DescribeTexture(HalTexture& t, LPDDRAWI_DDRAWSURFACE_INT surface, const SurfaceRecord* record) {
    const DDRAWI_DDRAWSURFACE_LCL* s = surface->lpLcl;
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const TexelFormat f = FormatOf(s);
    t.hasAlpha = f.alpha;
    t.palettised = f.palettised;
    if (f.palettised) {
        t.paletteAddress = BoardMemAlloc(nullptr, kPaletteBytes, &t.paletteHandle);
        if (!t.paletteAddress) {
            t.paletteHandle = 0;
            return false;
        }
    }
    t.pitch = (uint32_t)g->lPitch;
    t.width = g->wWidth;
    t.height = g->wHeight;
    LayLevels(t, s, record ? record->autoMipCount : 0);
    PlaceLevels(t, s->ddsCaps.dwCaps);
    t.controlWord = ControlWord(t, f.code);
    return true;
}

// The surface record of the texture's surface, or null.
SurfaceRecord* SurfaceRecordOf(const HalTexture& t) { return t.surface ? RecordOf(Global(t.surface)) : nullptr; }

// Points the record of the texture's surface at `to` where it named `from`.
void Relink(const HalTexture& t, uint32_t from, uint32_t to) {
    SurfaceRecord* r = SurfaceRecordOf(t);
    if (r && r->textureHandle == from) {
        r->textureHandle = to;
        if (to == 0) r->contextHandle = 0;
    }
}

struct Match {
    uint32_t HalTexture::*field;
    uint32_t value;
};

// Contexts drawing with the texture draw with none.
int UnbindFrom(void* record, uint32_t, uintptr_t texture) {
    auto* c = static_cast<HalContext*>(record);
    if (c->texture == texture) UnbindTexture(*c);
    return kVisitContinue;
}
void DropBindings(uint32_t handle) { HandleEnumerate(gDD.contextPool, &UnbindFrom, handle); }

// A texture made from `surface` forgets it and what it knew of its memory.
int ForgetIfMadeFrom(void* record, uint32_t handle, uintptr_t surface) {
    auto* t = static_cast<HalTexture*>(record);
    if (!t->surface || reinterpret_cast<uintptr_t>(Local(t->surface)) != surface) return kVisitContinue;
    t->surface = nullptr;
    EvictTexture(*t);
    std::fill(std::begin(t->levelOffset), std::end(t->levelOffset), 0);
    std::fill(std::begin(t->levelAddress), std::end(t->levelAddress), 0);
    DropBindings(handle);
    return kVisitContinue;
}

int FreeMatching(void* record, uint32_t handle, uintptr_t user) {
    const Match* m = reinterpret_cast<const Match*>(user);
    if (static_cast<HalTexture*>(record)->*(m->field) == m->value) FreeTextureRecord(record, handle, 0);
    return kVisitContinue;
}

} // namespace

void FreeTexturePalette(HalTexture& t) {
    if (t.paletteAddress) BoardMemFree(nullptr, t.paletteHandle);
    t.paletteHandle = 0;
    t.paletteAddress = 0;
}

int FreeTextureRecord(void* record, uint32_t handle, uintptr_t) {
    auto* t = static_cast<HalTexture*>(record);
    t->processId = 0;
    t->contextHandle = 0;
    EvictTexture(*t);
    FreeTexturePalette(*t);
    Relink(*t, handle, 0);
    t->surface = nullptr;
    // A context must neither draw from its levels nor take a texture made later under its
    // handle for it.
    DropBindings(handle);
    HandleFree(gDD.texturePool, handle);
    return kVisitContinue;
}

void ForgetTextureSurface(const DDRAWI_DDRAWSURFACE_LCL* surface) {
    HandleEnumerate(gDD.texturePool, &ForgetIfMadeFrom, reinterpret_cast<uintptr_t>(surface));
}

bool FollowSurfaceMemory(HalTexture& t) {
    const DDRAWI_DDRAWSURFACE_LCL* s = Local(t.surface);
    if (t.kind != TEXKIND_BOARD || !s) return false;
    const uint32_t before = t.levelOffset[0];
    if (IsLost(s)) {
        std::fill(std::begin(t.levelOffset), std::end(t.levelOffset), 0);
    } else {
        LayLevels(t, s, t.autoMipCount);
        LevelsToBoardOffsets(t);
    }
    if (t.levelOffset[0] == before) return false;
    if (t.autoMipCount) t.state |= TEXSTATE_GENERATE_MIPS;
    return true;
}

void FreeTexturesOfProcess(uint32_t processId) {
    Match m{&HalTexture::processId, processId};
    HandleEnumerate(gDD.texturePool, &FreeMatching, reinterpret_cast<uintptr_t>(&m));
}

void FreeTexturesOfContext(uint32_t contextHandle) {
    Match m{&HalTexture::contextHandle, contextHandle};
    HandleEnumerate(gDD.texturePool, &FreeMatching, reinterpret_cast<uintptr_t>(&m));
}

DWORD WINAPI D3dTextureCreate(D3DHAL_TEXTURECREATEDATA* d) {
    const HalContext* c = LookupContext(d->dwhContext);
    if (!c) return Handled(&d->ddrval, D3DHAL_CONTEXT_BAD);
    if (BeyondEngine(d->lpDDS)) return Handled(&d->ddrval, DDERR_CURRENTLYNOTAVAIL);
    uint32_t handle = 0;
    if (!HandleAlloc(gDD.texturePool, &handle)) return Handled(&d->ddrval, E_OUTOFMEMORY);
    HalTexture* t = LookupTexture(handle);
    if (!t) {
        HandleFree(gDD.texturePool, handle);
        return Handled(&d->ddrval, D3DERR_TEXTURE_CREATE_FAILED);
    }
    *t = HalTexture{};
    SurfaceRecord* r = RecordOf(Global(d->lpDDS));
    t->contextHandle = (uint32_t)d->dwhContext;
    t->surface = d->lpDDS;
    // The textures of a process go with its contexts (ContextDestroyAll).
    t->processId = c->processId;
    if (!DescribeTexture(*t, d->lpDDS, r)) {
        FreeTextureRecord(t, handle, 0);
        return Handled(&d->ddrval, E_OUTOFMEMORY);
    }
    if (r) {
        r->textureHandle = handle;
        r->contextHandle = (uint32_t)d->dwhContext;
    }
    d->dwHandle = handle;
    return Handled(&d->ddrval, DD_OK);
}

DWORD WINAPI D3dTextureDestroy(D3DHAL_TEXTUREDESTROYDATA* d) {
    if (!LookupContext(d->dwhContext)) return Handled(&d->ddrval, D3DHAL_CONTEXT_BAD);
    HalTexture* t = LookupTexture(d->dwHandle);
    if (!t) return Handled(&d->ddrval, DDERR_INVALIDPARAMS);
    t->cleared = 0;
    FreeTextureRecord(t, d->dwHandle, 0);
    return Handled(&d->ddrval, DD_OK);
}

DWORD WINAPI D3dTextureSwap(D3DHAL_TEXTURESWAPDATA* d) {
    HalContext* c = LookupContext(d->dwhContext);
    if (!c) return Handled(&d->ddrval, D3DHAL_CONTEXT_BAD);
    HalTexture* a = LookupTexture(d->dwHandle1);
    HalTexture* b = LookupTexture(d->dwHandle2);
    if (!a || !b) return Handled(&d->ddrval, DDERR_INVALIDPARAMS);
    std::swap(*a, *b);
    // Each surface follows its texture record to the other handle.
    if (a != b) {
        Relink(*a, d->dwHandle2, d->dwHandle1);
        Relink(*b, d->dwHandle1, d->dwHandle2);
    }
    c->flags |= CTX_SEND_TEXTURE;
    return Handled(&d->ddrval, DD_OK);
}

DWORD WINAPI D3dTextureGetSurf(D3DHAL_TEXTUREGETSURFDATA* d) {
    if (!LookupContext(d->dwhContext)) return Handled(&d->ddrval, D3DHAL_CONTEXT_BAD);
    const HalTexture* t = LookupTexture(d->dwHandle);
    if (!t) return Handled(&d->ddrval, DDERR_INVALIDPARAMS);
    d->lpDDS = t->surface;
    return Handled(&d->ddrval, DD_OK);
}

// ---- colour keys and palettes ---------------------------------------------------------------------

namespace {

// A key component of `bits` bits at `shift`, moved to the top of an 8-bit field.
struct KeyField {
    uint32_t shift, bits;
};
struct KeyLayout {
    uint32_t format;
    KeyField blue, green, red;
};
constexpr KeyLayout kKeyLayouts[] = {
    {TEXFMT_RGB332, {0, 2}, {2, 3}, {5, 3}},
    {TEXFMT_ARGB8332, {0, 2}, {2, 3}, {5, 3}},
    {TEXFMT_ARGB4444, {0, 4}, {4, 4}, {8, 4}},
    {TEXFMT_ARGB1555, {0, 5}, {5, 5}, {10, 5}},
    {TEXFMT_RGB565, {0, 5}, {5, 6}, {11, 5}},
};

KeyRange Expand(const KeyLayout& l, uint32_t key) {
    KeyRange r{0, 0};
    const KeyField fields[3] = {l.blue, l.green, l.red};
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t fill = (1u << (8 - fields[k].bits)) - 1;
        const uint32_t top = ((key >> fields[k].shift) & ((1u << fields[k].bits) - 1)) << (8 - fields[k].bits);
        r.low |= top << (8 * k);
        r.high |= (top | fill) << (8 * k);
    }
    return r;
}

// The 24-bit colour of palette entry `index`; keys are compared with 8-bit texels, so only
// the key's low byte can name an entry.
uint32_t PaletteColour(const HalTexture& t, uint32_t index) {
    uint32_t entry;
    std::memcpy(&entry, reinterpret_cast<const void*>(t.paletteAddress + 4 * (index & 0xFF)), 4);
    return entry & 0xFFFFFF;
}

constexpr uint32_t kPal8LowBits = 0x070307;    // red and blue: 3 bits, green: 2
constexpr uint32_t kPal444LowBits = 0x0F0F0F;

} // namespace

KeyRange ColorKeyToTexelRange(const HalTexture& t, uint32_t key) {
    const uint32_t format = (t.controlWord & TEXMODE_FORMAT_MASK) >> TEXMODE_FORMAT_SHIFT;
    for (const KeyLayout& l : kKeyLayouts)
        if (l.format == format) return Expand(l, key);
    switch (format) {
    case TEXFMT_ARGB8888: return {key, key};
    case TEXFMT_PAL_RGB888:
    case TEXFMT_PAL_RGB444:
    case TEXFMT_PAL8: {
        if (!t.paletteAddress) return {key, key};
        const uint32_t e = PaletteColour(t, key);
        if (format == TEXFMT_PAL_RGB888) return {e, e};
        const uint32_t low = format == TEXFMT_PAL8 ? kPal8LowBits : kPal444LowBits;
        return {e & ~low, e | low};
    }
    default: return {0, 0};
    }
}

bool GetSurfaceColorKey(LPDDRAWI_DDRAWSURFACE_INT surface, uint32_t* key) {
    const DDRAWI_DDRAWSURFACE_LCL* s = Local(surface);
    if (!s || !(s->dwFlags & DDRAWISURF_HASCKEYSRCBLT)) return false;
    *key = s->ddckCKSrcBlt.dwColorSpaceLowValue;
    return true;
}

void ApplyTextureColorKey(HalContext& c, const HalTexture& t) {
    uint32_t key = 0;
    c.textureHasColorKey = GetSurfaceColorKey(t.surface, &key);
    if (!c.textureHasColorKey) return;
    const KeyRange r = ColorKeyToTexelRange(t, key);
    c.colorKeyLow = r.low;
    c.colorKeyHigh = r.high;
}

void UploadTexturePalette(HalContext& c, HalTexture& t) {
    const DDRAWI_DDRAWSURFACE_LCL* s = Local(t.surface);
    const DDRAWI_DDRAWPALETTE_INT* pal = s ? s->lpDDPalette : nullptr;
    if (!t.palettised || !t.paletteAddress || !pal || !pal->lpLcl || !pal->lpLcl->lpGbl) {
        c.flags &= ~CTX_LOAD_PALETTE;
        return;
    }
    const DDRAWI_DDRAWPALETTE_GBL* g = pal->lpLcl->lpGbl;
    if (g->dwContentsStamp > t.paletteStamp && g->lpColorTable) {
        t.paletteStamp = g->dwContentsStamp;
        const uint32_t entries = (g->dwFlags & DDRAWIPAL_16) ? 16 : 256;
        auto* out = reinterpret_cast<uint8_t*>(t.paletteAddress);
        for (uint32_t i = 0; i < entries; ++i, out += 4) {
            const PALETTEENTRY& e = g->lpColorTable[i];
            out[0] = e.peBlue;
            out[1] = e.peGreen;
            out[2] = e.peRed;
            out[3] = 255;
        }
    }
    c.flags |= CTX_LOAD_PALETTE;
    c.paletteOffset = BoardOffset(t.paletteAddress);
}
