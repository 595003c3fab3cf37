// The batch run of the NT build: the client's batch and context are probed and secured for
// the call, the batch is read once into the kernel's own copy, and the messages that name
// client arrays probe and secure what their entry will touch around the call. A fault in
// client memory ends the batch with 0; the restore runs whenever the set-up ran, and every
// lock is released on the way out.

#include <cstring>
#include <optional>

#include "entries.h"
#include "hw/backend.h"
#include "icd/gl_enums.h"
#include "message_access.h"
#include "nt_kernel.h"
#include "icd/icd_texture.h"
#include "soft/pixel.h"

namespace {

// The kernel's copy of the running batch: the decoders read every field from it, once.
alignas(8) uint8_t gBatch[kClientBatchBytes];

constexpr uint32_t kMaxResidencyNames = 1u << 30; // 4n stays below 2^32

using namespace icdmsg;

DDContext* CurrentDD() { return DDOf(__gl); }

// Probes `bytes` of client memory at `address` for the access the entry needs and holds
// it secured while this lives. A zero address is passed on without a probe.
class ClientArray {
public:
    ClientArray(uintptr_t address, uint64_t bytes, bool write, uint32_t alignment) {
        if (!address || !bytes) return;
        if (bytes > SIZE_MAX || bytes > UINT32_MAX) throw EngProbeFault{address, bytes};
        void* at = Ptr<void>(address);
        if (write) EngProbeForReadAndWrite(at, (SIZE_T)bytes, alignment);
        else EngProbeForRead(at, (SIZE_T)bytes, alignment);
        lock_.emplace(at, (uint32_t)bytes);
    }

private:
    std::optional<SecuredClientMemory> lock_;
};

// A level record of the client's and the texels it names, probed and held for the call:
// the entry keeps the record and reads (or, copying from the screen, writes) its texels.
// The record's sizes are read once, from the probed record.
class ClientLevel {
public:
    ClientLevel(uintptr_t record, bool writeTexels)
        : record_(record, sizeof(TextureImage), true, 4), image_(Read(record)),
          texels_(reinterpret_cast<uintptr_t>(image_.data), TexelBytes(image_), writeTexels, 4) {}

private:
    static TextureImage Read(uintptr_t record) {
        TextureImage image{};
        if (record) memcpy(&image, Ptr<const void>(record), sizeof image);
        return image;
    }
    static uint64_t TexelBytes(const TextureImage& image) {
        if (image.fullWidth <= 0 || image.fullHeight <= 0) return 0;
        const uint64_t texel = image.storageFormat == GL_LUMINANCE_ALPHA ? 8 : 4;
        return (uint64_t)image.fullWidth * (uint64_t)image.fullHeight * texel;
    }
    ClientArray record_; // first: the record is probed before it is read
    const TextureImage image_;
    ClientArray texels_;
};

// The extent of an image the entry reads (unpack) or writes (pack) in client memory.
uint64_t Unpacked(int32_t w, int32_t h, uint32_t format, uint32_t type) {
    return __glClientImageExtent(CurrentDD()->pixelUnpack, w, h, format, type);
}
uint64_t Packed(int32_t w, int32_t h, uint32_t format, uint32_t type) {
    return __glClientImageExtent(CurrentDD()->pixelPack, w, h, format, type);
}

// A pixel map's whole message lies in the batch copy; its values are the client's.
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
    const uint64_t bytes = p->mapSize > 0 ? (uint64_t)p->mapSize * sizeof(T) : 0;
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
// The entries below write images whose size the message does not give; the client's own
// count is what is probed.
uint8_t* glsrvGetTexImage(uint8_t* m) {
    auto* p = As<MsgGetTexImage>(m);
    ClientArray out(p->pixels, p->size, true, 1);
    __glsrv_GetTexImage(p->target, (int32_t)p->level, p->format, p->type, Ptr<void>(p->pixels));
    return Next<MsgGetTexImage>(m);
}
uint8_t* glsrvGetColorTableEXT(uint8_t* m) {
    auto* p = As<MsgGetColorTableEXT>(m);
    ClientArray out(p->table, p->size, true, 1);
    __glsrv_GetColorTableEXT(p->target, p->format, p->type, Ptr<void>(p->table));
    return Next<MsgGetColorTableEXT>(m);
}
uint8_t* glsrvCopyTexImage1D(uint8_t* m) {
    auto* p = As<MsgCopyTexImage1D>(m);
    ClientArray storage(p->address, p->size, true, 1);
    ClientLevel level(p->levelRecord, true);
    __glsrv_CopyTexImage1D(p->target, (int32_t)p->level, p->internalFormat, p->x, p->y, p->width, p->border,
                           p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgCopyTexImage1D>(m);
}
uint8_t* glsrvCopyTexImage2D(uint8_t* m) {
    auto* p = As<MsgCopyTexImage2D>(m);
    ClientArray storage(p->address, p->size, true, 1);
    ClientLevel level(p->levelRecord, true);
    __glsrv_CopyTexImage2D(p->target, (int32_t)p->level, p->internalFormat, p->x, p->y, p->width, p->height,
                           p->border, p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgCopyTexImage2D>(m);
}

uint8_t* glsrvTexImage1D(uint8_t* m) {
    auto* p = As<MsgTexImage1D>(m);
    ClientLevel level(p->levelRecord, false);
    __glsrv_TexImage1D(p->target, (int32_t)p->level, (int32_t)p->components, p->width, p->border, p->format, p->type,
                       p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgTexImage1D>(m);
}
uint8_t* glsrvTexImage2D(uint8_t* m) {
    auto* p = As<MsgTexImage2D>(m);
    ClientLevel level(p->levelRecord, false);
    __glsrv_TexImage2D(p->target, (int32_t)p->level, (int32_t)p->components, p->width, p->height, p->border,
                       p->format, p->type, p->maxLevel, Ptr<void>(p->levelRecord));
    return Next<MsgTexImage2D>(m);
}
uint8_t* glsrvTexSubImage1D(uint8_t* m) {
    auto* p = As<MsgTexSubImage1D>(m);
    ClientArray in(p->pixels, Unpacked(p->width, 1, p->format, p->type), false, 1);
    __glsrv_TexSubImage1D(p->target, (int32_t)p->level, p->xoffset, p->width, p->format, p->type,
                          Ptr<const void>(p->pixels));
    return Next<MsgTexSubImage1D>(m);
}
uint8_t* glsrvTexSubImage2D(uint8_t* m) {
    auto* p = As<MsgTexSubImage2D>(m);
    ClientArray in(p->pixels, Unpacked(p->width, p->height, p->format, p->type), false, 1);
    __glsrv_TexSubImage2D(p->target, (int32_t)p->level, p->xoffset, p->yoffset, p->width, p->height, p->format,
                          p->type, Ptr<const void>(p->pixels));
    return Next<MsgTexSubImage2D>(m);
}
uint8_t* glsrvColorTableEXT(uint8_t* m) {
    auto* p = As<MsgColorTable>(m);
    ClientArray in(p->data, Unpacked((int32_t)p->b, 1, p->format, p->type), false, 1);
    __glsrv_ColorTableEXT(p->target, p->a, (int32_t)p->b, p->format, p->type, Ptr<const void>(p->data), 0);
    return Next<MsgColorTable>(m);
}
uint8_t* glsrvColorSubTableEXT(uint8_t* m) {
    auto* p = As<MsgColorTable>(m);
    ClientArray in(p->data, Unpacked((int32_t)p->b, 1, p->format, p->type), false, 1);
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

const GlsrvDecoder* glSrvSbProcTableNT() {
    static const NtDecoderTable table;
    return table.slots;
}

uint32_t glsrvsbAttention(SURFOBJ* surface, const IcdNtCommand* input) {
    gpvCurrentContext = reinterpret_cast<IcdContext*>(input->operand20);
    gpvBatchInfo = reinterpret_cast<IcdBatchHeader*>(input->operand16);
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
    }
    if (setUp) gHwBackend.endBatch(setUp);
    return result;
}
