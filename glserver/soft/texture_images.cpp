// Texture images: the levels the client defines (the server keeps their records in the
// bound texture), the procedures that read one texel of a level, copies from the frame
// buffer into a level, the read-back of a level, and the texture colour table.

#include <array>
#include <cstring>

#include "ddcontext.h"
#include "entries.h"
#include "server.h"
#include "color_convert.h"
#include "soft/pixel.h"
#include "soft/texture.h"

namespace {

// ---- texel extraction ------------------------------------------------------------------------------
// The texel layouts, in the order of the extract table.
enum TexelKind { kL, kLA, kRGB, kRGBA, kA, kI, kPalette, kTexelKinds };

// A LUMINANCE_ALPHA texel takes two 32-bit words, luminance then alpha, both floats. Every other
// layout takes one word, either a float or a packed colour word. Unpack and Extract scale their
// addresses by this count.
template <TexelKind K>
constexpr int32_t kWordsPerTexel = K == kLA ? 2 : 1;

// Maps a byte of 0 to 255 onto 0 to 1. For example, 255 gives 1.0 and 128 gives about 0.502.
constexpr float kByteToUnit = 1.0f / 255.0f;

// Splits a packed 0xAARRGGBB word into unit fields. Alpha is written only when asked, so an RGB
// texel leaves the Texel's alpha as it was. Example: 0x80FF0000 gives red 1.0, green 0, blue 0 and
// alpha 128/255.
inline void UnpackWord(uint32_t w, Texel* out, bool alpha) {
    out->red = (float)((w >> 16) & 0xFF) * kByteToUnit;
    out->green = (float)((w >> 8) & 0xFF) * kByteToUnit;
    out->blue = (float)(w & 0xFF) * kByteToUnit;
    if (alpha) out->alpha = (float)(w >> 24) * kByteToUnit;
}

// The fields of a layout from the texel at `p`.
template <TexelKind K>
void Unpack(const PerTextureMachine* tex, const uint32_t* p, Texel* out) {
    // Two floats hold the widest layout, but only kWordsPerTexel<K> of them are copied. For a
    // one-word layout f[1] stays unset and no branch reads it. memcpy reinterprets the stored bits
    // as floats.
    float f[2];
    memcpy(f, p, sizeof(float) * kWordsPerTexel<K>);
    if constexpr (K == kL) out->luminance = f[0];
    if constexpr (K == kLA) {
        out->luminance = f[0];
        out->alpha = f[1];
    }
    if constexpr (K == kA) out->alpha = f[0];
    if constexpr (K == kI) out->intensity = f[0];
    // RGB and RGBA decode the word itself, not the float copy.
    if constexpr (K == kRGB || K == kRGBA) UnpackWord(*p, out, K == kRGBA);
    if constexpr (K == kPalette) {
        // A table of one entry by default; without a table every index reads zero.
        const int32_t entry = ColorTrunc(f[0]) & (tex->paletteSize - 1);
        UnpackWord(tex->palette ? tex->palette[entry] : 0u, out, true);
    }
}

// The fields of a layout from the texture's border colour.
template <TexelKind K>
void BorderTexel(const PerTextureMachine* tex, Texel* out) {
    // The border colour is RGBA. Luminance and intensity layouts take its first component.
    const float* c = tex->params.borderColor;
    if constexpr (K == kL || K == kLA) out->luminance = c[0];
    if constexpr (K == kI) out->intensity = c[0];
    if constexpr (K == kRGB || K == kRGBA || K == kPalette) {
        out->red = c[0];
        out->green = c[1];
        out->blue = c[2];
    }
    if constexpr (K == kLA || K == kRGBA || K == kA || K == kPalette) out->alpha = c[3];
}

// Texel (row, column): an unbordered image gives the border colour outside itself and
// keeps rows 2^widthLog2 texels apart (colour-index images fullWidth); a bordered image
// holds its border texels at row and column −1 and at the size.
template <TexelKind K, bool Bordered>
void Extract(const PerTextureMachine* tex, const TextureImage* image, int32_t row, int32_t column, Texel* out) {
    // A 64-bit index keeps the row × width product and its scaling by words per texel from
    // overflowing 32 bits.
    int64_t texel;
    if constexpr (Bordered) {
        // The data begins at the border corner, so both indexes shift by one. With fullWidth 10,
        // (−1, −1) is texel 0 and (0, 0) is texel 11. No bounds test is made, so callers must keep
        // indexes from −1 up to the size.
        texel = (int64_t)(row + 1) * image->fullWidth + column + 1;
    } else {
        // Indexes outside an unbordered image read the border colour instead of memory.
        if (row < 0 || column < 0 || row >= image->height || column >= image->width) return BorderTexel<K>(tex, out);
        // The row stride is fullWidth for colour-index images and 2^widthLog2 for the others. For
        // example, with widthLog2 3 the stride is 8, so texel (2, 5) is texel 21.
        const int64_t rowLength = K == kPalette ? image->fullWidth : (int64_t)1 << (image->widthLog2 & 31);
        texel = (int64_t)row * rowLength + column;
    }
    // The word offset is the texel index times the words per texel. For example, LUMINANCE_ALPHA
    // texel 21 starts at word 42.
    Unpack<K>(tex, static_cast<const uint32_t*>(image->data) + texel * kWordsPerTexel<K>, out);
}

// Builds, for each layout, the pair {unbordered, bordered} of Extract. The rows follow TexelKind's
// order, which KindOfRequested, IsPlainTexelImage and TexelLayoutOf index by.
template <size_t... K>
constexpr std::array<std::array<TextureExtractProc, 2>, sizeof...(K)> MakeExtracts(std::index_sequence<K...>) {
    return {{{Extract<(TexelKind)K, false>, Extract<(TexelKind)K, true>}...}};
}
// [layout][bordered]
constexpr auto kExtract = MakeExtracts(std::make_index_sequence<kTexelKinds>{});

// The texel layout of a requested internal format; kTexelKinds when it has no extract
// procedure (RGB2_EXT among them).
TexelKind KindOfRequested(uint32_t f) {
    // The first matching test decides. A format that matches none yields kTexelKinds, and then
    // PickTextureExtractProcs keeps the image's current procedure.
    if (f == 1 || f == GL_LUMINANCE || (f >= 0x803F && f <= 0x8042)) return kL;
    if (f == 2 || f == GL_LUMINANCE_ALPHA || (f >= 0x8043 && f <= 0x8048)) return kLA;
    if (f == 3 || f == GL_RGB || f == GL_R3_G3_B2 || (f >= 0x804F && f <= 0x8054)) return kRGB;
    if (f == 4 || f == GL_RGBA || (f >= 0x8055 && f <= 0x805B)) return kRGBA;
    if (f == GL_ALPHA || (f >= 0x803B && f <= 0x803E)) return kA;
    if (f >= 0x8049 && f <= 0x804D) return kI;
    if (f >= 0x80E2 && f <= 0x80E7) return kPalette;
    return kTexelKinds;
}

// Words per texel of the frame-buffer copies: two for the luminance-alpha formats.
inline int32_t CopyWordsPerTexel(uint32_t internalFormat) { return KindOfRequested(internalFormat) == kLA ? 2 : 1; }

// Scales a unit value to a byte and rounds half up; ColorClamp bounds the result with 255. For
// example, 0.5 gives 127.5 + 0.5 = 128.
inline uint32_t ToByte(float v) { return (uint32_t)ColorClamp(ColorTrunc(v * 255.0f + 0.5f), 255); }

// ---- the image entries ------------------------------------------------------------------------------
inline bool ValidLevel(int32_t level) { return level >= 0 && level < ICD_TEXTURE_LEVELS; }

// The texture of a target with a level in range; records the error GL names otherwise.
PerTextureMachine* TextureForLevel(DDContext* dd, uint32_t target, int32_t level) {
    // The target is checked before the level, so a bad target with a bad level reports only
    // INVALID_ENUM.
    PerTextureMachine* texture = __glDDLookUpTexture(dd, target);
    if (!texture) {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return nullptr;
    }
    if (!ValidLevel(level)) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return nullptr;
    }
    return texture;
}

// Keeps a level's record in the bound texture; level 0 also sets the dimension and the
// maximum level of the chain.
PerTextureMachine* DefineLevel(DDContext* dd, uint32_t target, int32_t level, int32_t dimension, int32_t border,
                               uint32_t maxLevel, void* record) {
    PerTextureMachine* texture = TextureForLevel(dd, target, level);
    if (!texture) return nullptr;
    auto* image = static_cast<TextureImage*>(record);
    // The old record is released only when a different record replaces it, so redefining a level
    // with the same record keeps that record.
    if (texture->images[level] != image) ReleaseTextureLevel(texture->images[level]);
    texture->images[level] = image;
    // Only level 0 sets the dimension and the chain's maximum level; the other levels leave both
    // as they were.
    if (level == 0) {
        texture->dimension = dimension;
        texture->maxLevel = (int32_t)maxLevel;
    }
    // A null record empties the level and picks no procedure.
    if (image) PickTextureExtractProcs(dd, image, border);
    // Marks the images dirty so the next validation picks the texture procedures again.
    dd->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
    return texture;
}

// A copy reads the buffers the current state names.
inline void Validate(DDContext* dd) {
    // Validation runs only when some state is dirty. Running it first makes the copy read the
    // buffers that the current state names.
    if (dd->dirtyFlags) dd->validateProc(dd);
}

// A copy into part of a level: the texture must be downloaded again.
void CopyIntoLevel(DDContext* dd, uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x,
                   int32_t y, int32_t width, int32_t height) {
    // Unlike TextureForLevel, an unknown target returns here without recording an error.
    PerTextureMachine* texture = __glDDLookUpTexture(dd, target);
    if (!texture) return;
    if (!ValidLevel(level)) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return;
    }
    Validate(dd);
    if (TextureImage* base = texture->images[0]) {
        // Clearing the base level's cache slot and serial forces a new download of the texture,
        // whichever level is being copied.
        base->cacheSlot = 0;
        base->downloadSerial = 0;
    }
    if (const TextureImage* image = texture->images[level]) {
        // The offsets are shifted by the border, so offset (0, 0) is the first texel inside it.
        // For example, with border 1, xoffset 2 writes column 3.
        const int32_t b = image->border;
        __glDDCopyScreenToTexture(dd, texture, level, x, y, xoffset + b, yoffset + b, width, height, b,
                                  image->requestedFormat);
    }
    dd->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}

} // namespace

void PickTextureExtractProcs(DDContext*, TextureImage* image, int32_t border) {
    const TexelKind kind = KindOfRequested(image->requestedFormat);
    // A nonzero border selects the bordered procedure.
    if (kind != kTexelKinds) image->extract = kExtract[kind][border ? 1 : 0];
}

bool IsPlainTexelImage(const TextureImage* image, uint32_t baseFormat) {
    // An image without texel data is never plain.
    if (!image || !image->data) return false;
    const TextureExtractProc e = image->extract;
    switch (baseFormat) {
    // RGB also accepts the RGBA word procedure, since both pack the colour bytes the same way; the
    // alpha byte simply goes unused.
    case GL_RGB: return e == kExtract[kRGB][0] || e == kExtract[kRGBA][0];
    case GL_RGBA: return e == kExtract[kRGBA][0];
    case GL_LUMINANCE: return e == kExtract[kL][0];
    case GL_LUMINANCE_ALPHA: return e == kExtract[kLA][0];
    case GL_ALPHA: return e == kExtract[kA][0];
    case GL_INTENSITY: return e == kExtract[kI][0];
    default: return false;
    }
}

bool TexelLayoutOf(const TextureImage* image, TexelLayout* out) {
    if (!image || !image->data) return false;
    // Indexed by TexelKind, so the entries must stay in the extract table's order.
    const uint32_t fields[kTexelKinds] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB,      GL_RGBA,
                                          GL_ALPHA,     GL_INTENSITY,       ICD_STORAGE_INDEX};
    // The layout is found by comparing the pointer against every cell of kExtract. A procedure
    // found in none of them gives false.
    for (int32_t kind = 0; kind < kTexelKinds; ++kind)
        for (int32_t bordered = 0; bordered < 2; ++bordered)
            if (image->extract == kExtract[kind][bordered]) {
                *out = {fields[kind], bordered != 0};
                return true;
            }
    return false;
}

void ModifyAndStoreColor(DDContext* dd, uint32_t storageFormat, void* destination, IcdPixel* pixel) {
    // The pixel transfer runs before the value is converted for storage.
    __glDDModifyPixel(dd, pixel);
    float* f = static_cast<float*>(destination);
    uint32_t* word = static_cast<uint32_t*>(destination);
    switch (storageFormat) {
    // A colour index is stored as a float, which Unpack and the read-back truncate again.
    case ICD_STORAGE_INDEX: *f = (float)pixel->index; break;
    case GL_ALPHA: *f = pixel->alpha; break;
    case GL_LUMINANCE:
    // Luminance and intensity both take the red component.
    case GL_INTENSITY: *f = pixel->red; break;
    case GL_LUMINANCE_ALPHA:
        f[0] = pixel->red;
        f[1] = pixel->alpha;
        break;
    case GL_RGB:
    case GL_RGBA: {
        // RGB stores an opaque alpha byte. For example, red 1.0, green 0.5 and blue 0 become
        // 0xFFFF8000.
        const uint32_t alpha = storageFormat == GL_RGBA ? ToByte(pixel->alpha) : 0xFFu;
        *word = alpha << 24 | ToByte(pixel->red) << 16 | ToByte(pixel->green) << 8 | ToByte(pixel->blue);
        break;
    }
    // Any other storage format writes nothing.
    default: break;
    }
}

void __glDDCopyScreenToTexture(DDContext* dd, PerTextureMachine* texture, int32_t level, int32_t x, int32_t y,
                               int32_t xoffset, int32_t yoffset, int32_t width, int32_t height, int32_t,
                               uint32_t internalFormat) {
    TextureImage* image = texture->images[level];
    if (!image || !image->data) return;
    // The words per texel come from the requested format, while the stored form comes from the
    // image's storageFormat.
    const int32_t w = CopyWordsPerTexel(internalFormat);
    auto* data = static_cast<uint32_t*>(const_cast<void*>(image->data));
    IcdPixel pixel{};
    for (int32_t r = 0; r < height; ++r) {
        // Texels outside the image are not written: the client's memory ends with it.
        const int32_t row = yoffset + r;
        // Rows and columns are checked against the full size, border included, so negative offsets
        // and overhanging rectangles drop texels rather than wrap.
        if (row < 0 || row >= image->fullHeight) continue;
        for (int32_t c = 0; c < width; ++c) {
            const int32_t column = xoffset + c;
            if (column < 0 || column >= image->fullWidth) continue;
            // Texel (row, column) takes read-buffer pixel (x + c, y + r).
            __glDDGetPixel(dd, &pixel, x + c, y + r, GL_COLOR);
            // For example, with fullWidth 10 and one word per texel, row 2 and column 3 lands at
            // word 23.
            ModifyAndStoreColor(dd, image->storageFormat, data + ((int64_t)row * image->fullWidth + column) * w, &pixel);
        }
    }
}

void __glDDCopyFromTexture(DDContext* dd, PerTextureMachine* texture, int32_t level, uint32_t format, uint32_t type,
                           void* destination) {
    // Only the level is checked here; the caller supplies the texture.
    if (!ValidLevel(level)) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return;
    }
    const TextureImage* image = texture->images[level];
    if (!image || !image->data) return;
    const uint32_t storage = image->storageFormat;
    const int32_t words = storage == GL_LUMINANCE_ALPHA ? 2 : 1;
    // A 1D image skips its border rows but keeps its border columns. For example, fullHeight 3
    // with border 1 reads one row, starting at row 1. A 2D image returns every row and column,
    // border included.
    const int32_t first = texture->dimension == 1 ? image->border : 0;
    const int32_t rows = texture->dimension == 1 ? image->fullHeight - 2 * image->border : image->fullHeight;
    const auto* data = static_cast<const uint32_t*>(image->data);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < image->fullWidth; ++c) {
            const uint32_t* t = data + ((int64_t)(first + r) * image->fullWidth + c) * words;
            float f[2];
            memcpy(f, t, sizeof(float) * words);
            // A fresh pixel for each texel keeps fields from the previous texel out of this one.
            IcdPixel p{};
            p.kind = storage;
            switch (storage) {
            case ICD_STORAGE_INDEX: p.index = ColorTrunc(f[0]); break;
            case GL_ALPHA: p.alpha = f[0]; break;
            case GL_RGB:
            case GL_RGBA:
                // Decodes the word the same way as UnpackWord.
                p.red = (float)((*t >> 16) & 0xFF) * (1.0f / 255.0f);
                p.green = (float)((*t >> 8) & 0xFF) * (1.0f / 255.0f);
                p.blue = (float)(*t & 0xFF) * (1.0f / 255.0f);
                if (storage == GL_RGBA) p.alpha = (float)(*t >> 24) * (1.0f / 255.0f);
                break;
            case GL_LUMINANCE:
            case GL_INTENSITY: p.red = f[0]; break;
            case GL_LUMINANCE_ALPHA:
                p.red = f[0];
                p.alpha = f[1];
                break;
            default: break;
            }
            __glDDModifyPixel(dd, &p);
            // Places the texel at (c, r) of a fullWidth × rows image in the client's format and
            // type.
            __glDDInsertPixel(dd, &p, c, r, type, format, image->fullWidth, rows, destination);
        }
}

// ---- entries ---------------------------------------------------------------------------------------------

void __glsrv_TexImage1D(uint32_t target, int32_t level, int32_t, int32_t, int32_t border, uint32_t, uint32_t,
                        uint32_t maxLevel, void* record) {
    // The sizes and formats are not read here; the client's record already holds them.
    DefineLevel(Current(), target, level, 1, border, maxLevel, record);
}

void __glsrv_TexImage2D(uint32_t target, int32_t level, int32_t, int32_t, int32_t, int32_t border, uint32_t, uint32_t,
                        uint32_t maxLevel, void* record) {
    DefineLevel(Current(), target, level, 2, border, maxLevel, record);
}

void __glsrv_CopyTexImage1D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t x, int32_t y,
                            int32_t width, int32_t border, uint32_t maxLevel, void* record) {
    DDContext* dd = Current();
    // Validation comes first, so the copy that follows reads the current read buffer.
    Validate(dd);
    // The 1D copy fills a single row at the border's row offset, starting from column 0, the
    // border column.
    if (PerTextureMachine* texture = DefineLevel(dd, target, level, 1, border, maxLevel, record))
        __glDDCopyScreenToTexture(dd, texture, level, x, y, 0, border, width, 1, border, internalFormat);
}

void __glsrv_CopyTexImage2D(uint32_t target, int32_t level, uint32_t internalFormat, int32_t x, int32_t y,
                            int32_t width, int32_t height, int32_t border, uint32_t maxLevel, void* record) {
    DDContext* dd = Current();
    Validate(dd);
    // The 2D copy starts at texel (0, 0), the corner of any border.
    if (PerTextureMachine* texture = DefineLevel(dd, target, level, 2, border, maxLevel, record))
        __glDDCopyScreenToTexture(dd, texture, level, x, y, 0, 0, width, height, border, internalFormat);
}

void __glsrv_CopyTexSubImage1D(uint32_t target, int32_t level, int32_t xoffset, int32_t x, int32_t y, int32_t width) {
    // A 1D sub-copy is a one-row copy at row offset 0 before the border shift.
    CopyIntoLevel(Current(), target, level, xoffset, 0, x, y, width, 1);
}

void __glsrv_CopyTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x, int32_t y,
                               int32_t width, int32_t height) {
    CopyIntoLevel(Current(), target, level, xoffset, yoffset, x, y, width, height);
}

// The client has written the texels into the level's record.
void __glsrv_TexSubImage1D(uint32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*) {
    // Only marks the images dirty, so the texture is picked and downloaded again.
    Current()->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}
void __glsrv_TexSubImage2D(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*) {
    Current()->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}

void __glsrv_ColorTableEXT(uint32_t target, uint32_t internalFormat, int32_t width, uint32_t, uint32_t,
                           const void* table, uint32_t) {
    DDContext* dd = Current();
    // The object is looked up by target, so a colour table belongs to the bound object.
    TextureObject* object = __glDDLookUpTextureObject(dd, target);
    if (!object) {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return;
    }
    // The extract procedures mask indexes with the size: a table needs an entry.
    if (width <= 0) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return;
    }
    // A null table still marks the images dirty, but keeps the previous table, format and size.
    if (table) {
        PerTextureMachine& m = object->machine;
        m.paletteFormat = internalFormat;
        m.paletteSize = width;
        // The old table is released only when a different one replaces it.
        if (m.palette != table) ReleaseTexturePalette(m.palette);
        m.palette = static_cast<const uint32_t*>(table);
    }
    dd->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}

void __glsrv_ColorSubTableEXT(uint32_t, int32_t, int32_t, uint32_t, uint32_t, const void*, uint32_t) {
    // The new entries are already in the client's table; this only marks the images dirty.
    Current()->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}

// The client answers the colour-table queries.
void __glsrv_GetColorTableEXT(uint32_t, uint32_t, uint32_t, void*) {}
// Left empty; the client fills these results.
void __glsrv_GetColorTableParameterfvEXT(uint32_t, uint32_t, float*) {}
void __glsrv_GetColorTableParameterivEXT(uint32_t, uint32_t, int32_t*) {}
