// The batch run of the NT build: the client's batch and context are probed and secured for
// the call, the batch is read once into the kernel's own copy, and the messages that name
// client arrays probe and secure what their entry will touch around the call. A fault in
// client memory ends the batch with 0; the restore runs whenever the set-up ran, and every
// lock is released on the way out.

#include <algorithm>
#include <cstring>
#include <optional>

#include "ddcontext.h"
#include "drv/vx4_ring.h"
#include "entries.h"
#include "backend.h"
#include "icd/gl_enums.h"
#include "message_access.h"
#include "nt_kernel.h"
#include "icd/icd_texture.h"
#include "soft/pixel.h"
#include "soft/texture.h"

namespace {

// The kernel's copy of the running batch: the decoders read every field from it, once.
alignas(8) uint8_t gBatch[kClientBatchBytes];

constexpr uint32_t kMaxResidencyNames = 1u << 30; // 4n stays below 2^32

using namespace icdmsg;

DDContext* CurrentDD() { return DDOf(__gl); }

// Probes `bytes` of client memory at `address` for the access the entry needs and holds
// it secured while this lives. Only an empty extent goes unprobed: a zero address with
// bytes to read or write fails the probe like any address outside the client's memory.
class ClientArray {
public:
    ClientArray(uintptr_t address, uint64_t bytes, bool write, uint32_t alignment) {
        if (!bytes) return;
        if (bytes > SIZE_MAX || bytes > UINT32_MAX) throw EngProbeFault{address, bytes};
        void* at = Ptr<void>(address);
        if (write) EngProbeForReadAndWrite(at, (SIZE_T)bytes, alignment);
        else EngProbeForRead(at, (SIZE_T)bytes, alignment);
        lock_.emplace(at, (uint32_t)bytes);
    }

private:
    std::optional<SecuredClientMemory> lock_;
};

// ---- the kernel's copies of texture levels and colour tables --------------------------------------------
// A texture keeps its levels and its colour table across batches, when none of the client's
// memory is probed: it keeps kernel copies, taken while the client's record was probed.

uint64_t TexelBytes(const TextureImage& image) {
    if (image.fullWidth <= 0 || image.fullHeight <= 0) return 0;
    const uint64_t texel = image.storageFormat == GL_LUMINANCE_ALPHA ? 8 : 4;
    return (uint64_t)image.fullWidth * (uint64_t)image.fullHeight * texel;
}

// A level as the kernel keeps it: the record, whose texels follow the header, and where the
// client's texels were, for the sub-images the client writes there later. The texture keeps
// the record's address, the block's own.
struct KernelLevel {
    TextureImage record;
    uintptr_t clientTexels;
};
constexpr size_t kLevelHeader = (sizeof(KernelLevel) + 15) & ~size_t{15};

// A colour table as the kernel keeps it: the client's address, then the entries, whose
// address the texture keeps.
constexpr size_t kPaletteHeader = 16;
uintptr_t& PaletteClient(const uint32_t* entries) {
    return *reinterpret_cast<uintptr_t*>(reinterpret_cast<uintptr_t>(entries) - kPaletteHeader);
}

// The internal formats whose texels are two words (luminance and alpha).
bool PairTexels(uint32_t internalFormat) {
    return internalFormat == 2 || internalFormat == GL_LUMINANCE_ALPHA ||
           (internalFormat >= 0x8043 && internalFormat <= 0x8048);
}

// Every texel the procedures reading or filling a level may address lies inside its
// fullWidth × fullHeight texels of the storage's size: a record whose sizes or formats say
// otherwise is not kept. A copy from the screen fills texels of its own internal format.
bool SizesDescribeTexels(const TextureImage& i, uint32_t copyFormat) {
    const bool pair = i.storageFormat == GL_LUMINANCE_ALPHA;
    return (i.border == 0 || i.border == 1) && i.width > 0 && i.height > 0 && i.width <= 0x10000 &&
           i.height <= 0x10000 && i.fullWidth == i.width + 2 * i.border && i.fullHeight == i.height + 2 * i.border &&
           i.widthLog2 >= 0 && i.widthLog2 < 17 && (1 << i.widthLog2) <= i.fullWidth &&
           PairTexels(i.requestedFormat) == pair && (!copyFormat || PairTexels(copyFormat) == pair);
}

// A level record of the client's and the texels it names, probed and held for the call;
// neither is written, the server writes its own copy. The record's sizes are read once,
// from the probed record; the kernel's copy is made from that reading and the probed texels.
// A message without a record undefines the level, and a record without texels defines one
// of no image: neither names client memory.
class ClientLevel {
public:
    explicit ClientLevel(uintptr_t record)
        : record_(record, record ? sizeof(TextureImage) : 0, false, 4), address_(record), image_(Read(record)),
          texels_(reinterpret_cast<uintptr_t>(image_.data), image_.data ? TexelBytes(image_) : 0, false, 4) {}

    // The kernel's copy of the level (to be filled from the screen in `copyFormat`, when
    // nonzero); null for a record of no address, one whose sizes do not describe its texels,
    // or when the pool has no room.
    TextureImage* Keep(uint32_t copyFormat = 0) const {
        if (!address_) return nullptr;
        DDContext* dd = CurrentDD();
        if (!SizesDescribeTexels(image_, copyFormat)) {
            __glDDSetError(dd, GL_INVALID_VALUE);
            return nullptr;
        }
        const uint64_t bytes = image_.data ? TexelBytes(image_) : 0;
        auto* block = static_cast<uint8_t*>(__glDDMalloc(__gl, kLevelHeader + bytes));
        if (!block) {
            __glDDSetError(dd, GL_OUT_OF_MEMORY);
            return nullptr;
        }
        auto* level = reinterpret_cast<KernelLevel*>(block);
        level->record = image_;
        level->clientTexels = reinterpret_cast<uintptr_t>(image_.data);
        if (image_.data) {
            memcpy(block + kLevelHeader, image_.data, bytes);
            level->record.data = block + kLevelHeader;
        }
        return &level->record;
    }

private:
    static TextureImage Read(uintptr_t record) {
        TextureImage image{};
        if (record) memcpy(&image, Ptr<const void>(record), sizeof image);
        return image;
    }
    ClientArray record_; // first: the record is probed before it is read
    const uintptr_t address_;
    const TextureImage image_;
    ClientArray texels_;
};

// The texture a level message names and its level, when both exist.
TextureImage** LevelSlot(uint32_t target, uint32_t level) {
    PerTextureMachine* texture = __glDDLookUpTexture(CurrentDD(), target);
    return texture && level < ICD_TEXTURE_LEVELS ? &texture->images[level] : nullptr;
}

// A copy the entry refused to keep goes back to the pool.
void DropUnlessKept(uint32_t target, uint32_t level, TextureImage* copy) {
    TextureImage** slot = LevelSlot(target, level);
    if (!slot || *slot != copy) ReleaseTextureLevel(copy);
}

// The client has written a sub-image into its texels: the kernel's copy takes the
// rectangle from them, probed again.
void RefreshLevel(uint32_t target, uint32_t level, int32_t xoffset, int32_t yoffset, int32_t width, int32_t height) {
    TextureImage** slot = LevelSlot(target, level);
    if (!slot || !*slot || !(*slot)->data) return;
    auto* kept = reinterpret_cast<KernelLevel*>(*slot);
    const TextureImage& r = kept->record;
    if (!kept->clientTexels) return;
    ClientArray client(kept->clientTexels, TexelBytes(r), false, 4);
    const int64_t x0 = std::max<int64_t>(0, (int64_t)xoffset + r.border);
    const int64_t x1 = std::min<int64_t>(r.fullWidth, (int64_t)xoffset + r.border + std::max(width, 0));
    const int64_t y0 = std::max<int64_t>(0, (int64_t)yoffset + r.border);
    const int64_t y1 = std::min<int64_t>(r.fullHeight, (int64_t)yoffset + r.border + std::max(height, 0));
    if (x0 >= x1) return;
    const size_t texel = r.storageFormat == GL_LUMINANCE_ALPHA ? 8 : 4;
    auto* to = static_cast<uint8_t*>(const_cast<void*>(r.data));
    const auto* from = Ptr<const uint8_t>(kept->clientTexels);
    for (int64_t y = y0; y < y1; ++y) {
        const size_t at = (size_t)(y * r.fullWidth + x0) * texel;
        memcpy(to + at, from + at, (size_t)(x1 - x0) * texel);
    }
}

// The kernel's copy of `entries` colour-table words at a probed client address; null for
// no address or no room.
const uint32_t* KeepPalette(uintptr_t client, int32_t entries) {
    if (!client || entries <= 0) return nullptr;
    auto* block = static_cast<uint8_t*>(__glDDMalloc(__gl, kPaletteHeader + 4 * (size_t)entries));
    if (!block) {
        __glDDSetError(CurrentDD(), GL_OUT_OF_MEMORY);
        return nullptr;
    }
    auto* kept = reinterpret_cast<uint32_t*>(block + kPaletteHeader);
    PaletteClient(kept) = client;
    memcpy(kept, Ptr<const void>(client), 4 * (size_t)entries);
    return kept;
}

// The client has written entries [start, start + count) of its table: the kernel's copy
// takes them, probed again.
void RefreshPalette(uint32_t target, int32_t start, int32_t count) {
    TextureObject* object = __glDDLookUpTextureObject(CurrentDD(), target);
    if (!object || !object->machine.palette) return;
    const PerTextureMachine& m = object->machine;
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t end = std::min<int64_t>((int64_t)start + std::max(count, 0), m.paletteSize);
    if (first >= end) return;
    const uintptr_t client = PaletteClient(m.palette) + 4 * (uintptr_t)first;
    ClientArray table(client, 4 * (uint64_t)(end - first), false, 4);
    memcpy(const_cast<uint32_t*>(m.palette) + first, Ptr<const void>(client), 4 * (size_t)(end - first));
}

// The extent of an image the entry reads (unpack) or writes (pack) in client memory.
uint64_t Unpacked(int32_t w, int32_t h, uint32_t format, uint32_t type) {
    return __glClientImageExtent(CurrentDD()->pixelUnpack, w, h, format, type);
}
uint64_t Packed(int32_t w, int32_t h, uint32_t format, uint32_t type) {
    return __glClientImageExtent(CurrentDD()->pixelPack, w, h, format, type);
}

// A pixel map's whole message lies in the batch copy; its values are the client's, as many
// as the entry will read (none for a map or size it refuses).
uint8_t* PixelMapNext(uint8_t* m) {
    const int64_t step = IcdMessageStep(m);
    const uint8_t* end = gBatch + sizeof gBatch;
    return step > 0 && step <= end - m ? m + step : nullptr;
}
template <class T, void (*entry)(uint32_t, int32_t, const T*)>
uint8_t* glsrvPixelMap(uint8_t* m) {
    uint8_t* next = PixelMapNext(m);
    if (!next) return nullptr;
    auto* p = As<MsgPixelMap>(m);
    const uint64_t bytes = (uint64_t)__glPixelMapEntries(p->map, p->mapSize) * sizeof(T);
    ClientArray values(p->values, bytes, false, sizeof(T));
    entry(p->map, p->mapSize, Ptr<const T>(p->values));
    return next;
}

uint8_t* glsrvReadPixels(uint8_t* m) {
    auto* p = As<MsgReadPixels>(m);
    ClientArray out(p->pixels, Packed(p->width, p->height, p->format, p->type), true, 1);
    __glsrv_ReadPixels(p->x, p->y, p->width, p->height, p->format, p->type, Ptr<void>(p->pixels));
    return Next<MsgReadPixels>(m);
}
uint8_t* glsrvDrawPixels(uint8_t* m) {
    auto* p = As<MsgDrawPixels>(m);
    ClientArray in(p->pixels, Unpacked(p->width, p->height, p->format, p->type), false, 1);
    __glsrv_DrawPixels(p->width, p->height, p->format, p->type, Ptr<const void>(p->pixels));
    return Next<MsgDrawPixels>(m);
}
uint8_t* glsrvBitmap(uint8_t* m) {
    auto* p = As<MsgBitmap>(m);
    ClientArray in(p->bitmap, Unpacked(p->width, p->height, GL_COLOR_INDEX, GL_BITMAP), false, 1);
    __glsrv_Bitmap(p->color, p->width, p->height, p->xorig, p->yorig, p->xmove, p->ymove,
                   Ptr<const uint8_t>(p->bitmap));
    return Next<MsgBitmap>(m);
}
// The queries write an image whose size the server knows (a level, the colour table): that
// is what is probed, not the client's own count.
uint64_t LevelBytesPacked(const MsgGetTexImage* p) {
    TextureImage** slot = LevelSlot(p->target, p->level);
    const PerTextureMachine* texture = __glDDLookUpTexture(CurrentDD(), p->target);
    if (!slot || !*slot || !(*slot)->data) return 0;
    const TextureImage& image = **slot;
    const int32_t rows = texture->dimension == 1 ? image.fullHeight - 2 * image.border : image.fullHeight;
    return Packed(image.fullWidth, rows, p->format, p->type);
}
uint8_t* glsrvGetTexImage(uint8_t* m) {
    auto* p = As<MsgGetTexImage>(m);
    ClientArray out(p->pixels, LevelBytesPacked(p), true, 1);
    __glsrv_GetTexImage(p->target, (int32_t)p->level, p->format, p->type, Ptr<void>(p->pixels));
    return Next<MsgGetTexImage>(m);
}
uint8_t* glsrvGetColorTableEXT(uint8_t* m) {
    auto* p = As<MsgGetColorTableEXT>(m);
    const TextureObject* object = __glDDLookUpTextureObject(CurrentDD(), p->target);
    const int32_t entries = object ? object->machine.paletteSize : 0;
    ClientArray out(p->table, Packed(entries, 1, p->format, p->type), true, 1);
    __glsrv_GetColorTableEXT(p->target, p->format, p->type, Ptr<void>(p->table));
    return Next<MsgGetColorTableEXT>(m);
}

// The storage a copy into a level fills: its texels with the border, in the layout of the
// internal format (two words a texel for the luminance-alpha formats).
uint64_t CopyStorageBytes(uint32_t internalFormat, int32_t width, int32_t height, int32_t border) {
    if (width < 0 || height < 0 || border < 0 || border > 1) return 0;
    return (uint64_t)(width + 2 * border) * (uint64_t)(height + 2 * border) * (PairTexels(internalFormat) ? 8 : 4);
}
// The copies define a level as TexImage does and fill the kernel's copy from the screen.
template <class M, class Entry>
uint8_t* CopyTexImage(uint8_t* m, int32_t height, Entry entry) {
    auto* p = As<M>(m);
    ClientArray storage(p->address, CopyStorageBytes(p->internalFormat, p->width, height, p->border), true, 1);
    ClientLevel level(p->levelRecord);
    TextureImage* copy = level.Keep(p->internalFormat);
    entry(p, copy);
    DropUnlessKept(p->target, p->level, copy);
    return Next<M>(m);
}
uint8_t* glsrvCopyTexImage1D(uint8_t* m) {
    return CopyTexImage<MsgCopyTexImage1D>(m, 1, [](MsgCopyTexImage1D* p, TextureImage* copy) {
        __glsrv_CopyTexImage1D(p->target, (int32_t)p->level, p->internalFormat, p->x, p->y, p->width, p->border,
                               p->maxLevel, copy);
    });
}
uint8_t* glsrvCopyTexImage2D(uint8_t* m) {
    return CopyTexImage<MsgCopyTexImage2D>(m, As<MsgCopyTexImage2D>(m)->height,
                                           [](MsgCopyTexImage2D* p, TextureImage* copy) {
        __glsrv_CopyTexImage2D(p->target, (int32_t)p->level, p->internalFormat, p->x, p->y, p->width, p->height,
                               p->border, p->maxLevel, copy);
    });
}

uint8_t* glsrvTexImage1D(uint8_t* m) {
    auto* p = As<MsgTexImage1D>(m);
    ClientLevel level(p->levelRecord);
    TextureImage* copy = level.Keep();
    __glsrv_TexImage1D(p->target, (int32_t)p->level, (int32_t)p->components, p->width, p->border, p->format, p->type,
                       p->maxLevel, copy);
    DropUnlessKept(p->target, p->level, copy);
    return Next<MsgTexImage1D>(m);
}
uint8_t* glsrvTexImage2D(uint8_t* m) {
    auto* p = As<MsgTexImage2D>(m);
    ClientLevel level(p->levelRecord);
    TextureImage* copy = level.Keep();
    __glsrv_TexImage2D(p->target, (int32_t)p->level, (int32_t)p->components, p->width, p->height, p->border,
                       p->format, p->type, p->maxLevel, copy);
    DropUnlessKept(p->target, p->level, copy);
    return Next<MsgTexImage2D>(m);
}
uint8_t* glsrvTexSubImage1D(uint8_t* m) {
    auto* p = As<MsgTexSubImage1D>(m);
    ClientArray in(p->pixels, Unpacked(p->width, 1, p->format, p->type), false, 1);
    RefreshLevel(p->target, p->level, p->xoffset, 0, p->width, 1);
    __glsrv_TexSubImage1D(p->target, (int32_t)p->level, p->xoffset, p->width, p->format, p->type,
                          Ptr<const void>(p->pixels));
    return Next<MsgTexSubImage1D>(m);
}
uint8_t* glsrvTexSubImage2D(uint8_t* m) {
    auto* p = As<MsgTexSubImage2D>(m);
    ClientArray in(p->pixels, Unpacked(p->width, p->height, p->format, p->type), false, 1);
    RefreshLevel(p->target, p->level, p->xoffset, p->yoffset, p->width, p->height);
    __glsrv_TexSubImage2D(p->target, (int32_t)p->level, p->xoffset, p->yoffset, p->width, p->height, p->format,
                          p->type, Ptr<const void>(p->pixels));
    return Next<MsgTexSubImage2D>(m);
}
// The server reads a colour table as one word an entry, whatever the client's format: the
// probe covers both.
uint8_t* glsrvColorTableEXT(uint8_t* m) {
    auto* p = As<MsgColorTable>(m);
    const int32_t entries = (int32_t)p->b;
    const uint64_t words = entries > 0 ? 4ull * (uint32_t)entries : 0;
    ClientArray in(p->data, std::max(words, Unpacked(entries, 1, p->format, p->type)), false, 1);
    const uint32_t* copy = KeepPalette(p->data, entries);
    __glsrv_ColorTableEXT(p->target, p->a, entries, p->format, p->type, copy, 0);
    const TextureObject* object = __glDDLookUpTextureObject(CurrentDD(), p->target);
    if (!object || object->machine.palette != copy) ReleaseTexturePalette(copy);
    return Next<MsgColorTable>(m);
}
uint8_t* glsrvColorSubTableEXT(uint8_t* m) {
    auto* p = As<MsgColorTable>(m);
    ClientArray in(p->data, Unpacked((int32_t)p->b, 1, p->format, p->type), false, 1);
    RefreshPalette(p->target, (int32_t)p->a, (int32_t)p->b);
    __glsrv_ColorSubTableEXT(p->target, (int32_t)p->a, (int32_t)p->b, p->format, p->type, Ptr<const void>(p->data),
                             0);
    return Next<MsgColorTable>(m);
}

// Both arrays are held for the call, and released whichever way it ends. A count whose
// name array would pass 2^32 bytes is refused.
uint8_t* glsrvAreTexturesResident(uint8_t* m) {
    auto* p = As<MsgAreTexturesResident>(m);
    uint32_t resident = 0;
    if (p->n >= 0 && (uint32_t)p->n < kMaxResidencyNames) {
        ClientArray names(p->names, 4ull * (uint32_t)p->n, false, 4);
        ClientArray results(p->residences, (uint32_t)p->n, true, 1);
        resident = __glsrv_AreTexturesResident(p->n, Ptr<const uint32_t>(p->names), Ptr<uint8_t>(p->residences));
    }
    gpvBatchInfo->result = resident ? 1 : 0;
    return Next<MsgAreTexturesResident>(m);
}

struct Stub {
    uint32_t code;
    GlsrvDecoder decoder;
};
const Stub kStubs[] = {
    {0x10, glsrvAreTexturesResident},
    {0x18, glsrvBitmap},
    {0x3C, glsrvColorTableEXT},
    {0x40, glsrvColorSubTableEXT},
    {0x48, glsrvCopyTexImage1D},
    {0x4C, glsrvCopyTexImage2D},
    {0x6C, glsrvDrawPixels},
    {0x84, glsrvGetColorTableEXT},
    {0x94, glsrvGetTexImage},
    {0xC4, glsrvPixelMap<uint32_t, __glsrv_PixelMapuiv>},
    {0xC8, glsrvPixelMap<uint16_t, __glsrv_PixelMapusv>},
    {0xCC, glsrvPixelMap<float, __glsrv_PixelMapfv>},
    {0x100, glsrvReadPixels},
    {0x128, glsrvTexImage1D},
    {0x12C, glsrvTexImage2D},
    {0x13C, glsrvTexSubImage1D},
    {0x140, glsrvTexSubImage2D},
};

// The shared decoders with the probe-and-lock stubs in their places: the eleven that name
// client arrays, and those whose level records, images and colour tables are the client's.
struct NtDecoderTable {
    GlsrvDecoder slots[ICD_PROC_TABLE_SLOTS];
    NtDecoderTable() {
        memcpy(slots, glSrvSbProcTable, sizeof slots);
        for (const Stub& s : kStubs) slots[s.code / 4] = s.decoder;
    }
};

} // namespace

void ReleaseTextureLevel(TextureImage* level) { __glDDFree(nullptr, level); }
void ReleaseTexturePalette(const uint32_t* palette) {
    if (palette) __glDDFree(nullptr, &PaletteClient(palette));
}

const GlsrvDecoder* glSrvSbProcTableNT() {
    static const NtDecoderTable table;
    return table.slots;
}

uint32_t glsrvsbAttention(SURFOBJ* surface, const IcdNtCommand* input) {
    gpvCurrentContext = reinterpret_cast<IcdContext*>(input->context);
    gpvBatchInfo = reinterpret_cast<IcdBatchHeader*>(input->target);
    uint32_t result = 1;
    DDContext* setUp = nullptr;
    std::optional<SecuredClientMemory> batchLock, contextLock;
    try {
        EngProbeForReadAndWrite(gpvBatchInfo, kClientBatchBytes, 8);
        batchLock.emplace(gpvBatchInfo, kClientBatchBytes);
        EngProbeForReadAndWrite(gpvCurrentContext, sizeof(IcdContext), 4);
        contextLock.emplace(gpvCurrentContext, sizeof(IcdContext));
        if (!NtFindContext(gpvCurrentContext)) return 0;
        if (__glDrvAttention(surface, input->head.pwo, input->head.pxo)) {
            DDContext* dd = DDOf(__gl);
            memcpy(gBatch, gpvBatchInfo, sizeof gBatch);
            GetThreadRecord()->currentBatch = gpvBatchInfo;
            if (DrawableHWAccel(dd->drawable)) {
                gHwBackend.beginBatch(dd);
                setUp = dd;
            }
            __glDDUpdateDrawableInfo(dd, gpvBatchInfo);
            // A first message outside the batch, or off its boundary, is one the client
            // cannot have written.
            const uint32_t first = reinterpret_cast<const IcdBatchHeader*>(gBatch)->firstMessage;
            if (first > sizeof gBatch || (first & 7)) {
                result = 0;
            } else {
                bool cut;
                glsrvRunMessages(glSrvSbProcTableNT(), gBatch + first, gBatch + sizeof gBatch, &cut);
                if (cut) result = 0;
            }
        }
    } catch (const EngProbeFault&) {
        result = 0;
    } catch (const ChipTimeout&) {
        // The ring keeps only what the chip was given; the restore would only wait again.
        if (setUp) gHwBackend.abortBatch(setUp);
        return 0;
    }
    if (!setUp) return result;
    try {
        gHwBackend.endBatch(setUp);
    } catch (const ChipTimeout&) {
        gHwBackend.abortBatch(setUp);
        return 0;
    }
    return result;
}
