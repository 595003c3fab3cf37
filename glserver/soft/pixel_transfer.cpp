// The pixel state and the transfer stage of pixels drawn, copied and read: the store modes,
// the transfer words (scale and bias of each component, shift and offset of an index, the
// map switches), the zoom, the ten pixel maps, and the stage itself in both directions.
// A map without a table (its allocation failed) leaves the value it would have replaced as
// it is.

#include <cmath>
#include <cstring>

#include "icd/gl_enums.h"
#include "ddcontext.h"
#include "entries.h"
#include "server.h"
#include "color_convert.h"
#include "soft/pixel.h"

namespace {

enum PixelMap { I_TO_I, S_TO_S, I_TO_R, I_TO_G, I_TO_B, I_TO_A, R_TO_R, G_TO_G, B_TO_B, A_TO_A, kMapCount };
static_assert(GL_PIXEL_MAP_A_TO_A - GL_PIXEL_MAP_I_TO_I + 1 == kMapCount);

inline bool IsMap(uint32_t map) { return map - GL_PIXEL_MAP_I_TO_I < (uint32_t)kMapCount; }
// The two index maps hold integers, the others floats; both kinds are 4 bytes an entry.
inline bool IsIndexMap(uint32_t slot) { return slot == I_TO_I || slot == S_TO_S; }

inline const PixelMapRef& Map(const DDContext* dd, PixelMap map) { return dd->pixelMaps[map]; }
inline bool HasTable(const PixelMapRef& m) { return m.table && m.size > 0; }

// ---- map lookups --------------------------------------------------------------------------------
// An index with bit 15 of its fraction set moves one away from zero; index maps wrap (their
// sizes are powers of two, and the AND keeps any size inside its table).
inline uint32_t MapSlot(const PixelMapRef& m, int32_t index, int32_t fraction) {
    uint32_t i = (uint32_t)index;
    if (fraction & 0x8000) i = index >= 0 ? i + 1 : i - 1;
    return i & (uint32_t)(m.size - 1);
}

void IndexToComp(const PixelMapRef& m, int32_t index, int32_t fraction, float* component) {
    if (HasTable(m)) *component = static_cast<const float*>(m.table)[MapSlot(m, index, fraction)];
}

void IndexToIndex(const PixelMapRef& m, int32_t index, int32_t fraction, int32_t* out) {
    if (HasTable(m)) *out = static_cast<const int32_t*>(m.table)[MapSlot(m, index, fraction)];
}

void MapComponent(const PixelMapRef& m, float* value) {
    if (!HasTable(m)) return;
    const int32_t i = ColorClamp(ColorTrunc((float)(m.size - 1) * *value + 0.5f), m.size - 1);
    *value = static_cast<const float*>(m.table)[i];
}

// ---- the stage's pieces ----------------------------------------------------------------------------
// index + fraction / 65536 shifted as a signed 16.16 number, then the offset added. The
// shift works on 64 bits, so shifts of 32 and more move every bit out as they would in a
// wider register instead of being undefined.
void IndexTransfer(const PixelTransferState& t, int32_t* index, int32_t* fraction) {
    const int64_t fixed = (int64_t)*index * 65536 + (*fraction & 0xFFFF);
    const int32_t shift = t.indexShift;
    uint64_t moved;
    if (shift >= 0)
        moved = shift > 63 ? 0 : (uint64_t)fixed << shift;
    else
        moved = (uint64_t)(fixed >> (shift < -63 ? 63 : -shift));
    *index = (int32_t)((uint32_t)(moved >> 16) + (uint32_t)t.indexOffset);
    *fraction = (int32_t)(moved & 0xFFFF);
}

// The index kinds' maps of the draw direction (`toComponents`: an RGBA context turns a
// colour index into a colour) and of the read direction (into a non-index format).
void MapIndex(const DDContext* dd, IcdPixel* p, bool toComponents, bool mapOwnIndexKind) {
    const PixelTransferState& t = dd->pixelTransfer;
    const int32_t index = p->index, fraction = p->indexFraction;
    if (toComponents && p->kind == GL_COLOR_INDEX) {
        IndexToComp(Map(dd, I_TO_R), index, fraction, &p->red);
        IndexToComp(Map(dd, I_TO_G), index, fraction, &p->green);
        IndexToComp(Map(dd, I_TO_B), index, fraction, &p->blue);
        IndexToComp(Map(dd, I_TO_A), index, fraction, &p->alpha);
    } else if (t.mapColor && (p->kind == GL_COLOR_INDEX || (mapOwnIndexKind && p->kind == ICD_PIXEL_INDEX_KIND))) {
        IndexToIndex(Map(dd, I_TO_I), index, fraction, &p->index);
    } else if (t.mapStencil && p->kind == GL_STENCIL_INDEX) {
        IndexToIndex(Map(dd, S_TO_S), index, fraction, &p->index);
    }
}

// Scale and bias of the depth (limited to 0 .. 1), or of the four colour components (and
// the colour maps).
void ComponentTransfer(const DDContext* dd, IcdPixel* p) {
    const PixelTransferState& t = dd->pixelTransfer;
    if (p->kind == GL_DEPTH_COMPONENT) {
        const float depth = p->depth * t.scale[4] + t.bias[4];
        p->depth = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
        return;
    }
    float* c[4] = {&p->red, &p->green, &p->blue, &p->alpha};
    for (int i = 0; i < 4; ++i) {
        *c[i] = *c[i] * t.scale[i] + t.bias[i];
        if (t.mapColor) MapComponent(Map(dd, (PixelMap)(R_TO_R + i)), c[i]);
    }
}

inline float Clamp01(float v) {
    // Negative values give 0 (−0.0 stays); NaN is kept out of the buffers as 0 too.
    if (!(v >= 0.0f)) return v == 0.0f ? v : 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void ClampColor(IcdPixel* p) {
    p->red = Clamp01(p->red);
    p->green = Clamp01(p->green);
    p->blue = Clamp01(p->blue);
    p->alpha = Clamp01(p->alpha);
    p->kind = GL_RGBA;
}

// ---- state entries -------------------------------------------------------------------------------
// Rounds to the nearest integer, halves away from zero.
inline int32_t RoundAway(float v) { return ColorTrunc(std::round(v)); }
// A boolean parameter given as a float: false only for either zero.
inline uint8_t FlagOf(float v) { return v != 0.0f ? 1 : 0; }

// The store-mode word a parameter names, in the pack or the unpack block; null for others.
enum class StoreWord { kNone, kSwap, kLsb, kRowLength, kSkipRows, kSkipPixels, kAlignment };
StoreWord StoreWordOf(uint32_t pname, PixelStoreState** block, DDContext* dd) {
    uint32_t offset;
    if (pname - GL_UNPACK_SWAP_BYTES <= 5u) {
        *block = &dd->pixelUnpack;
        offset = pname - GL_UNPACK_SWAP_BYTES;
    } else if (pname - GL_PACK_SWAP_BYTES <= 5u) {
        *block = &dd->pixelPack;
        offset = pname - GL_PACK_SWAP_BYTES;
    } else {
        return StoreWord::kNone;
    }
    return (StoreWord)(offset + 1);
}

// `flag` for the two booleans, `value` for the others.
void SetStoreMode(uint32_t pname, uint8_t flag, int32_t value) {
    DDContext* dd = Current();
    dd->dirtyFlags |= DIRTY_PIXEL;
    PixelStoreState* m = nullptr;
    switch (StoreWordOf(pname, &m, dd)) {
    case StoreWord::kSwap: m->swapBytes = flag; break;
    case StoreWord::kLsb: m->lsbFirst = flag; break;
    case StoreWord::kRowLength: m->rowLength = value; break;
    case StoreWord::kSkipRows: m->skipRows = value; break;
    case StoreWord::kSkipPixels: m->skipPixels = value; break;
    case StoreWord::kAlignment:
        if (value == 1 || value == 2 || value == 4 || value == 8) m->alignment = value;
        break;
    case StoreWord::kNone: break;
    }
}

// The scale or bias word a transfer parameter names; null for the others.
float* TransferFloat(PixelTransferState& t, uint32_t pname) {
    switch (pname) {
    case GL_RED_SCALE: return &t.scale[0];
    case GL_GREEN_SCALE: return &t.scale[1];
    case GL_BLUE_SCALE: return &t.scale[2];
    case GL_ALPHA_SCALE: return &t.scale[3];
    case GL_DEPTH_SCALE: return &t.scale[4];
    case GL_RED_BIAS: return &t.bias[0];
    case GL_GREEN_BIAS: return &t.bias[1];
    case GL_BLUE_BIAS: return &t.bias[2];
    case GL_ALPHA_BIAS: return &t.bias[3];
    case GL_DEPTH_BIAS: return &t.bias[4];
    default: return nullptr;
    }
}

// `flag` for the map switches, `integer` for the shift and offset, `value` for the rest.
void SetTransfer(uint32_t pname, uint8_t flag, int32_t integer, float value) {
    DDContext* dd = Current();
    dd->dirtyFlags |= DIRTY_PIXEL;
    PixelTransferState& t = dd->pixelTransfer;
    switch (pname) {
    case GL_MAP_COLOR: t.mapColor = flag; break;
    case GL_MAP_STENCIL: t.mapStencil = flag; break;
    case GL_INDEX_SHIFT: t.indexShift = integer; break;
    case GL_INDEX_OFFSET: t.indexOffset = integer; break;
    default:
        if (float* word = TransferFloat(t, pname)) *word = value;
        break;
    }
}

// Replaces a map's table with `size` entries converted by `convert(i)` into the map's kind
// of entry (an int32 or a float, as 4 bytes). A size the map does not take, or no values,
// is refused before anything is freed or read.
template <typename Convert>
void ReplaceMap(uint32_t map, int32_t size, const void* values, Convert convert) {
    DDContext* dd = Current();
    if (!IsMap(map)) {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return;
    }
    if (!__glPixelMapEntries(map, size) || !values) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return;
    }
    // What the rectangles' procedures keep of the transfer stage lasts until the next pick.
    dd->dirtyFlags |= DIRTY_PIXEL;
    const uint32_t slot = map - GL_PIXEL_MAP_I_TO_I;
    PixelMapRef& m = dd->pixelMaps[slot];
    __glDDFree(dd->ownerContext, m.table);
    m.table = nullptr;
    const uint64_t bytes = (uint64_t)size * 4u;
    void* table = bytes <= SIZE_MAX ? __glDDMalloc(dd->ownerContext, (size_t)bytes) : nullptr;
    if (!table) return;
    m.table = table;
    m.size = size;
    const bool index = IsIndexMap(slot);
    for (int32_t i = 0; i < size; ++i) {
        int32_t integer;
        float real;
        convert(i, index, &integer, &real);
        if (index)
            memcpy(static_cast<uint8_t*>(table) + 4 * (size_t)i, &integer, 4);
        else
            memcpy(static_cast<uint8_t*>(table) + 4 * (size_t)i, &real, 4);
    }
}

} // namespace

bool __glIsIndex(uint32_t kind) {
    return kind == GL_COLOR_INDEX || kind == GL_STENCIL_INDEX || kind == ICD_PIXEL_INDEX_KIND;
}

// ---- the context's pixel state ---------------------------------------------------------------------

void __glDDInitPixelState(DDContext* dd) {
    // A second InitDDContext starts from fresh maps instead of leaking the first.
    __glDDFreePixelState(dd);
    for (float& s : dd->pixelTransfer.scale) s = 1.0f;
    dd->pixelTransfer.zoomX = 1.0f;
    dd->pixelTransfer.zoomY = 1.0f;
    for (uint32_t map = GL_PIXEL_MAP_I_TO_I; map <= GL_PIXEL_MAP_A_TO_A; ++map) __glDDInitDefaultPixelMap(dd, map);
    dd->pixelPack.alignment = 4;
    dd->pixelUnpack.alignment = 4;
    dd->readBufferMode[0] = dd->readBufferMode[1] = DefaultBufferMode(dd);
}

void __glDDInitDefaultPixelMap(DDContext* dd, uint32_t map) {
    if (!IsMap(map)) {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return;
    }
    PixelMapRef& m = dd->pixelMaps[map - GL_PIXEL_MAP_I_TO_I];
    // Either kind of zero entry is four zero bytes.
    m.table = __glDDCalloc(dd->ownerContext, 1, 4);
    if (m.table) m.size = 1;
}

// A map has at least one entry (an empty one would be indexed all the same); the index
// maps are indexed by the low bits of an index, so their sizes are powers of two.
uint32_t __glPixelMapEntries(uint32_t map, int32_t mapSize) {
    if (!IsMap(map) || mapSize < 1 || mapSize > kMaxPixelMapTable) return 0;
    const bool fromIndex = map - GL_PIXEL_MAP_I_TO_I <= I_TO_A;
    if (fromIndex && (mapSize & (mapSize - 1))) return 0;
    return (uint32_t)mapSize;
}

void __glDDFreePixelState(DDContext* dd) {
    for (PixelMapRef& m : dd->pixelMaps) {
        __glDDFree(dd->ownerContext, m.table);
        m.table = nullptr;
    }
}

// ---- the transfer stage -----------------------------------------------------------------------------

void __glDDModifyPixel(DDContext* dd, IcdPixel* pixel) {
    if (__glIsIndex(pixel->kind)) {
        IndexTransfer(dd->pixelTransfer, &pixel->index, &pixel->indexFraction);
        MapIndex(dd, pixel, !dd->colorIndexMode, true);
        // A colour index drawn in an RGBA context has become a colour.
        if (!dd->colorIndexMode && pixel->kind == GL_COLOR_INDEX) ClampColor(pixel);
        return;
    }
    ComponentTransfer(dd, pixel);
    // Depth is drawn alike in both kinds of context; in a colour-index context a colour
    // keeps the index it carries.
    if (pixel->kind != GL_DEPTH_COMPONENT && !dd->colorIndexMode) ClampColor(pixel);
}

void __glDDModifyReadPixel(DDContext* dd, IcdPixel* pixel, uint32_t format) {
    const bool indexFormat = __glIsIndex(format);
    if (__glIsIndex(pixel->kind)) {
        IndexTransfer(dd->pixelTransfer, &pixel->index, &pixel->indexFraction);
        MapIndex(dd, pixel, !indexFormat, false);
    } else {
        ComponentTransfer(dd, pixel);
    }
    if (!indexFormat && pixel->kind != GL_DEPTH_COMPONENT) ClampColor(pixel);
}

// ---- entries ---------------------------------------------------------------------------------------------

void __glsrv_PixelStorei(uint32_t pname, int32_t value) { SetStoreMode(pname, value != 0, value); }

void __glsrv_PixelStoref(uint32_t pname, float value) { SetStoreMode(pname, FlagOf(value), RoundAway(value)); }

void __glsrv_PixelStoreMode(const PixelStoreState* pack, const PixelStoreState* unpack) {
    DDContext* dd = Current();
    memcpy(&dd->pixelPack, pack, sizeof dd->pixelPack);
    memcpy(&dd->pixelUnpack, unpack, sizeof dd->pixelUnpack);
    dd->dirtyFlags |= DIRTY_PIXEL;
}

void __glsrv_PixelZoom(float xfactor, float yfactor) {
    DDContext* dd = Current();
    dd->pixelTransfer.zoomX = xfactor;
    dd->pixelTransfer.zoomY = yfactor;
    dd->dirtyFlags |= DIRTY_PIXEL;
}

void __glsrv_PixelTransferMode(const PixelTransferState* block) {
    DDContext* dd = Current();
    memcpy(&dd->pixelTransfer, block, sizeof dd->pixelTransfer);
    dd->dirtyFlags |= DIRTY_PIXEL;
}

void __glsrv_PixelTransferf(uint32_t pname, float value) {
    SetTransfer(pname, FlagOf(value), RoundAway(value), value);
}

void __glsrv_PixelTransferi(uint32_t pname, int32_t value) { SetTransfer(pname, value != 0, value, (float)value); }

void __glsrv_PixelMapfv(uint32_t map, int32_t mapSize, const float* values) {
    ReplaceMap(map, mapSize, values, [values](int32_t i, bool, int32_t* integer, float* real) {
        *integer = ColorTrunc(values[i] + 0.5f);
        *real = values[i];
    });
}

void __glsrv_PixelMapuiv(uint32_t map, int32_t mapSize, const uint32_t* values) {
    ReplaceMap(map, mapSize, values, [values](int32_t i, bool, int32_t* integer, float* real) {
        *integer = (int32_t)values[i];
        *real = (float)((double)values[i] * (1.0 / 4294965000.0));
    });
}

void __glsrv_PixelMapusv(uint32_t map, int32_t mapSize, const uint16_t* values) {
    ReplaceMap(map, mapSize, values, [values](int32_t i, bool, int32_t* integer, float* real) {
        *integer = values[i];
        *real = (float)((double)values[i] * (1.0 / 65535.0));
    });
}
