#include "random_batch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "icd/gl_enums.h"
#include "icd/icd_vertex.h"

namespace sim {

namespace {

constexpr uint32_t kArenaBytes = 64 * 1024;
// Room every address-bearing message may use: rectangles up to 32 × 32 of 16-byte
// pixels with up to 8 skipped rows and pixels, maps and tables of up to 256 entries.
constexpr uint32_t kPixelBytes = 48 * 48 * 16;
constexpr uint32_t kTableBytes = 256 * 16;

// OpenGL enumeration bases the operands are drawn near.
constexpr uint32_t kEnumBases[] = {0x0200, 0x0300, 0x0400, 0x0B00, 0x0B70, 0x0B90, 0x0BC0, 0x0C50, 0x0CF0,
                                   0x0D00, 0x1400, 0x1500, 0x1700, 0x1900, 0x1D00, 0x1E00, 0x2100, 0x2300,
                                   0x2600, 0x2700, 0x2800, 0x2900, 0x0C70, 0x8000, 0x8070, 0x80E0};
constexpr uint32_t kEdgeWords[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0xFFFFu, 0x10000u, 0xFFFFFFF0u, 0x7FFFu};
// Enables a plausible state turns on: depth, stencil, alpha, blend, dither, scissor,
// polygon stipple, fog, logic op, line stipple, smooth points, lines and polygons.
constexpr uint32_t kEnableBits[] = {0x40, 0x80, 0x200, 0x400, 0x1000, 0x100, 0x10, 0x20, 0x800, 0x4, 0x1, 0x2, 0x8};
// Vertex layouts: the emitters' (0x100, 0x108), RGBA, index, texture and fog fields.
constexpr uint16_t kLayouts[] = {0x100, 0x108, 0x100, 0x108, 0x104, 0x10C, 0x002, 0x00A, 0x118,
                                 0x128, 0x148, 0x1FE, 0x000, 0x008, 0x00C, 0x14C};

// Messages whose operands name client memory the server reads or writes, and those that
// set the pixel-store modes scaling every rectangle's extent in it.
constexpr uint32_t kClientMemoryCodes[] = {
    MSG_AreTexturesResident, MSG_Bitmap,       MSG_ColorTableEXT,  MSG_ColorSubTableEXT, MSG_CopyTexImage1D,
    MSG_CopyTexImage2D,      MSG_DrawPixels,   MSG_GetColorTableEXT, MSG_GetTexImage,    MSG_ReadPixels,
    MSG_TexImage1D,          MSG_TexImage2D,   MSG_TexSubImage1D,  MSG_TexSubImage2D,    MSG_PixelMapfv,
    MSG_PixelMapuiv,         MSG_PixelMapusv,  MSG_PixelStorei,    MSG_PixelStoref,      MSG_PixelStoreMode};

inline bool IsPrimitive(uint32_t code) {
    return code == MSG_Points || code == MSG_Lines || code == MSG_PolyLine || code == MSG_Triangles ||
           code == MSG_TriangleStrip || code == MSG_TriangleFan;
}

inline IcdPrimitiveKind KindOf(uint32_t code) {
    switch (code) {
    case MSG_Points: return ICD_PRIM_POINTS;
    case MSG_Lines: return ICD_PRIM_LINES;
    case MSG_PolyLine: return ICD_PRIM_POLYLINES;
    case MSG_Triangles: return ICD_PRIM_TRIANGLES;
    case MSG_TriangleStrip: return ICD_PRIM_STRIP;
    default: return ICD_PRIM_FAN;
    }
}

template <typename T>
inline void Put(uint8_t* m, size_t offset, T value) {
    memcpy(m + offset, &value, sizeof value);
}

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

} // namespace

uint64_t Random::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

RandomBatchWriter::RandomBatchWriter(uint64_t seed, int32_t width, int32_t height)
    : random_(seed), width_(width), height_(height), arena_(kArenaBytes), levels_(32),
      written_(ICD_BATCH_BYTES / 8) {
    for (uint8_t& b : arena_) b = (uint8_t)random_.Word();
    // Formats of the texels (1: a colour index as a float) and their words a texel.
    static const uint32_t kStorage[] = {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY, 1};
    for (TextureImage& i : levels_) {
        i = TextureImage{};
        i.width = random_.Chance(80) ? 1 << random_.Below(6) : 1 + (int32_t)random_.Below(32);
        i.height = random_.Chance(20) ? 1 : random_.Chance(80) ? 1 << random_.Below(6) : 1 + (int32_t)random_.Below(32);
        i.border = random_.Chance(15) ? 1 : 0;
        i.fullWidth = i.width + 2 * i.border;
        i.fullHeight = i.height + 2 * i.border;
        i.widthF = (float)i.width;
        i.heightF = (float)i.height;
        for (int32_t w = i.width; w > 1; w >>= 1) ++i.widthLog2;
        i.storageFormat = kStorage[random_.Below(std::size(kStorage))];
        i.baseFormat = i.storageFormat == 1 ? GL_RGBA : i.storageFormat;
        i.requestedFormat = random_.Chance(80) ? i.baseFormat : Enum();
        i.data = arena_.data(); // 34 × 34 texels of two words at the most
    }
}

uintptr_t RandomBatchWriter::LevelRecord() {
    return random_.Chance(5) ? 0 : reinterpret_cast<uintptr_t>(&levels_[random_.Below((uint32_t)levels_.size())]);
}

uint32_t RandomBatchWriter::Enum() { return kEnumBases[random_.Below(std::size(kEnumBases))] + random_.Below(16); }

uint32_t RandomBatchWriter::AnyWord() {
    const uint32_t pick = random_.Below(100);
    if (pick < 30) return random_.Below(16);
    if (pick < 55) return Enum();
    if (pick < 65) return kEdgeWords[random_.Below(std::size(kEdgeWords))];
    if (pick < 75) return random_.Below(0x10000);
    return random_.Word();
}

float RandomBatchWriter::AnyFloat() {
    static const float kEdges[] = {0.0f,
                                   -0.0f,
                                   1.0f,
                                   -1.0f,
                                   0.5f,
                                   255.0f,
                                   1e30f,
                                   -1e30f,
                                   1e-40f,
                                   3e38f,
                                   std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity()};
    const uint32_t pick = random_.Below(100);
    if (pick < 25) return kEdges[random_.Below(std::size(kEdges))];
    if (pick < 70) return (float)random_.Below(2001) / 1000.0f - 0.5f;
    if (pick < 90) return (float)random_.Below(4001) / 10.0f - 100.0f;
    return std::bit_cast<float>(random_.Word());
}

float RandomBatchWriter::Coordinate(bool horizontal) {
    const float extent = (float)(horizontal ? width_ : height_);
    const uint32_t pick = random_.Below(100);
    if (pick < 85) return -0.2f * extent + 1.4f * extent * (float)random_.Below(10001) / 10000.0f;
    if (pick < 95) return (float)random_.Below(4001) - 2000.0f;
    return AnyFloat() * 1e6f;
}

uintptr_t RandomBatchWriter::Arena(uint32_t bytes) {
    const uint32_t span = kArenaBytes - std::min(bytes, kArenaBytes);
    return reinterpret_cast<uintptr_t>(arena_.data()) + (random_.Below(span + 1) & ~7u);
}

// ---- vertex groups ----------------------------------------------------------------------------------

uint16_t RandomBatchWriter::Layout() {
    return random_.Chance(8) ? (uint16_t)random_.Below(0x400) : kLayouts[random_.Below(std::size(kLayouts))];
}

void RandomBatchWriter::Group(std::vector<uint8_t>& out, IcdPrimitiveKind kind, uint16_t layout) {
    uint16_t flags = layout;
    if (random_.Chance(kind == ICD_PRIM_TRIANGLES ? 5 : 15)) flags |= ICD_VTX_FLAT_COLOR;
    if (random_.Chance(10)) flags |= ICD_VTX_GROUP_COLOR;
    if (random_.Chance(10)) flags |= ICD_VTX_RESTART_STIPPLE;
    int16_t count = (int16_t)random_.Below(random_.Chance(10) ? 120 : 13);
    if (random_.Chance(3)) count = (int16_t)-(int32_t)random_.Below(5);
    IcdVertexGroup head{count, flags, random_.Word()};
    const auto* h = reinterpret_cast<const uint8_t*>(&head);
    out.insert(out.end(), h, h + sizeof head);

    auto colorBlock = [&] {
        for (int i = 0; i < 4; ++i) {
            const uint32_t c = Bits(random_.Chance(90) ? (float)random_.Below(256) : AnyFloat());
            const auto* b = reinterpret_cast<const uint8_t*>(&c);
            out.insert(out.end(), b, b + 4);
        }
    };
    const bool blocks = (flags & ICD_VTX_FLAT_COLOR) != 0;
    const uint32_t per = IcdVerticesPerColorBlock(kind);
    if (blocks && kind == ICD_PRIM_POINTS) colorBlock();
    const int32_t n = count > 0 ? count : 0;
    const int32_t whole = per ? n / (int32_t)per * (int32_t)per : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (blocks && per && i < whole && i % (int32_t)per == 0) colorBlock();
        IcdVertexData v;
        v.x = Coordinate(true);
        v.y = Coordinate(false);
        v.z = random_.Chance(80) ? random_.Below(0x10000) * (random_.Chance(50) ? 0x10001u : 1u) : random_.Word();
        v.packedColor = random_.Word();
        for (float& c : v.rgba) c = random_.Chance(90) ? (float)random_.Below(256) : AnyFloat();
        v.index = random_.Chance(90) ? (float)random_.Below(256) : AnyFloat();
        for (float& c : v.wstq) c = random_.Chance(80) ? (float)random_.Below(1001) / 500.0f : AnyFloat();
        for (float& c : v.stq) c = random_.Chance(80) ? (float)random_.Below(1001) / 500.0f : AnyFloat();
        v.fog = AnyFloat();
        uint8_t record[96];
        const uint32_t bytes = IcdWriteVertex(record, flags, v);
        out.insert(out.end(), record, record + bytes);
    }
}

// Groups whose count, flags and length mostly agree; now and then the group count or the
// length claims more or less than the groups hold.
uint32_t RandomBatchWriter::Primitive(uint8_t* m, uint32_t room, uint32_t code) {
    if (room < 24) return 0;
    const IcdPrimitiveKind kind = KindOf(code);
    std::vector<uint8_t> groups;
    const uint32_t wanted = random_.Below(random_.Chance(10) ? 40 : 5);
    // Mostly one layout for the whole message, as a client writes it for its state (and
    // mostly the hardware emitters' own); now and then a layout per group.
    const uint16_t layout = random_.Chance(50) ? (random_.Chance(50) ? 0x108 : 0x100) : Layout();
    const bool mixed = random_.Chance(15);
    uint32_t count = 0;
    // Groups are added while the message still fits the room left.
    for (; count < wanted; ++count) {
        const size_t before = groups.size();
        Group(groups, kind, mixed ? Layout() : layout);
        if (((groups.size() + 27) & ~7u) > room) {
            groups.resize(before);
            break;
        }
    }
    const uint32_t length = (uint32_t)groups.size();
    uint32_t groupCount = count;
    if (random_.Chance(12)) {
        const uint32_t lies[] = {count + 1, count * 2 + 5, 0xFFFFFFFFu, 0, 0x7FFFu};
        groupCount = lies[random_.Below(std::size(lies))];
    }
    const uint32_t size = (length + 27u) & ~7u;
    uint32_t claimed = length;
    if (random_.Chance(12)) {
        const uint32_t lies[] = {random_.Below(length + 1), length + random_.Below(64), 0xFFFFFFF0u, 0x8000u,
                                 length + 8};
        claimed = lies[random_.Below(std::size(lies))];
    }
    memset(m, 0, size);
    Put(m, 0, code);
    Put(m, 4, groupCount);
    Put(m, 8, claimed);
    if (length) memcpy(m + ICD_PRIMITIVE_GROUPS_OFFSET, groups.data(), length);
    return size;
}

// ---- texture names and pixel maps -------------------------------------------------------------------

uint32_t RandomBatchWriter::TextureNames(uint8_t* m, uint32_t room, uint32_t code) {
    const int32_t n = (int32_t)random_.Below(12);
    const bool priorities = code == MSG_PrioritizeTextures;
    const bool deletion = code == MSG_DeleteTextures;
    // DeleteTextures counts its names' bytes; the other two count from 0x0C.
    int32_t length = deletion ? 4 * n : 8 + (priorities ? 8 : 4) * n;
    const uint32_t size = (uint32_t)(deletion ? (length + 27) & ~7 : (length + 19) & ~7);
    if (size > room) return 0;
    int32_t claimedN = n;
    if (random_.Chance(12)) claimedN = (int32_t)AnyWord();
    if (random_.Chance(12)) length = (int16_t)random_.Word();
    memset(m, 0, size);
    Put(m, 0, code);
    if (deletion) {
        Put(m, offsetof(MsgDeleteTextures, length), (int16_t)length);
        Put(m, offsetof(MsgDeleteTextures, n), claimedN);
    } else {
        Put(m, offsetof(MsgTextureNames, length), (int16_t)length);
        Put(m, offsetof(MsgTextureNames, n), claimedN);
    }
    for (uint32_t at = 0x14; at + 4 <= size; at += 4) Put(m, at, random_.Chance(70) ? random_.Below(20) : AnyWord());
    return size;
}

uint32_t RandomBatchWriter::PixelMap(uint8_t* m, uint32_t room, uint32_t code) {
    const uint32_t size = IcdMsgSize<MsgPixelMap>();
    if (size > room) return 0;
    memset(m, 0, size);
    auto* p = reinterpret_cast<MsgPixelMap*>(m);
    p->code = code;
    p->map = random_.Chance(85) ? 0x0C70 + random_.Below(10) : AnyWord();
    p->mapSize = random_.Chance(90) ? (int32_t)random_.Below(257) : -(int32_t)random_.Below(3);
    p->length = size;
    if (random_.Chance(12)) {
        const uint32_t lies[] = {random_.Below(size), size + 4, 0x10000, 0, size + 8 * random_.Below(8)};
        p->length = lies[random_.Below(std::size(lies))];
    }
    p->size = 256 * 4;
    p->values = Arena(256 * 4);
    return size;
}

// ---- fixed-size messages ----------------------------------------------------------------------------

// Random words and floats throughout the record, then the operands that name client
// memory (or scale what it holds) made valid for the arena.
void RandomBatchWriter::FixedRecord(uint8_t* m, uint32_t size, uint32_t code) {
    for (uint32_t at = 4; at + 4 <= size; at += 4)
        Put(m, at, random_.Chance(50) ? AnyWord() : Bits(AnyFloat()));
    Put(m, 0, code);
    auto dim = [&](uint32_t most) { return (int32_t)random_.Below(most + 1); };
    // Images in client memory: up to `most` pixels a side, their pixels (or level record)
    // in the arena.
    auto image = [&](auto* p, uint32_t most) {
        p->width = dim(most);
        if constexpr (requires { p->height; }) p->height = dim(most);
        if constexpr (requires { p->pixels; }) p->pixels = Arena(kPixelBytes);
        if constexpr (requires { p->levelRecord; }) p->levelRecord = LevelRecord();
        if constexpr (requires { p->address; }) p->address = Arena(16);
    };
    switch (code) {
    case MSG_AreTexturesResident: {
        auto* p = reinterpret_cast<MsgAreTexturesResident*>(m);
        p->n = random_.Chance(90) ? dim(16) : -1;
        p->names = Arena(64);
        p->residences = Arena(16);
        break;
    }
    case MSG_Bitmap: {
        auto* p = reinterpret_cast<MsgBitmap*>(m);
        p->width = dim(32);
        p->height = dim(32);
        p->bitmap = Arena(kPixelBytes);
        break;
    }
    case MSG_ColorTableEXT:
    case MSG_ColorSubTableEXT: {
        auto* p = reinterpret_cast<MsgColorTable*>(m);
        if (code == MSG_ColorSubTableEXT) p->a = random_.Below(257);
        p->b = random_.Below(257);
        p->data = Arena(kTableBytes * 2);
        break;
    }
    case MSG_CopyTexImage1D: image(reinterpret_cast<MsgCopyTexImage1D*>(m), 64); break;
    case MSG_CopyTexImage2D: image(reinterpret_cast<MsgCopyTexImage2D*>(m), 64); break;
    case MSG_TexImage1D: image(reinterpret_cast<MsgTexImage1D*>(m), 64); break;
    case MSG_TexImage2D: image(reinterpret_cast<MsgTexImage2D*>(m), 64); break;
    case MSG_DrawPixels: image(reinterpret_cast<MsgDrawPixels*>(m), 32); break;
    case MSG_ReadPixels: image(reinterpret_cast<MsgReadPixels*>(m), 32); break;
    case MSG_TexSubImage1D: image(reinterpret_cast<MsgTexSubImage1D*>(m), 32); break;
    case MSG_TexSubImage2D: image(reinterpret_cast<MsgTexSubImage2D*>(m), 32); break;
    case MSG_GetColorTableEXT:
        reinterpret_cast<MsgGetColorTableEXT*>(m)->table = Arena(kTableBytes);
        break;
    case MSG_GetTexImage:
        // The texture's size is the client's to know: the whole arena.
        reinterpret_cast<MsgGetTexImage*>(m)->pixels = reinterpret_cast<uintptr_t>(arena_.data());
        break;
    // The pixel-store state scales every rectangle's extent in client memory: row
    // lengths, skips and alignments stay at 8 or below.
    case MSG_PixelStorei:
    case MSG_PixelStoref: {
        const uint32_t value = random_.Below(9);
        Put(m, 8, code == MSG_PixelStoref ? Bits((float)value) : value);
        break;
    }
    case MSG_PixelStoreMode:
        for (uint32_t at = 4; at < 44; at += 4) Put(m, at, random_.Below(9));
        break;
    default:
        break;
    }
}

// A state message a client drawing something real would send.
namespace {

void PlausibleState(Random& r, uint8_t* m, uint32_t* code, uint32_t* size) {
    auto word = [&](uint32_t c, uint32_t v) {
        *code = c;
        *size = 8;
        Put(m, 0, c);
        Put(m, 4, v);
    };
    auto three = [&](uint32_t c, uint32_t a, uint32_t b, uint32_t d) {
        *code = c;
        *size = 16;
        Put(m, 0, c);
        Put(m, 4, a);
        Put(m, 8, b);
        Put(m, 12, d);
    };
    switch (r.Below(12)) {
    case 0: {
        uint32_t flags = 0;
        for (uint32_t bit : kEnableBits)
            if (r.Chance(25)) flags |= bit;
        word(MSG_Enable, flags);
        break;
    }
    case 1: word(MSG_DepthFunc, 0x200 + r.Below(8)); break;
    case 2: word(MSG_ShadingModel, r.Chance(50) ? 0x1D01 : 0x1D00); break;
    case 3: {
        const uint32_t modes[] = {0x404, 0x405, 0x408, 0x400, 0x401, 0x402, 0x403, 0, 0x406};
        word(MSG_DrawBuffer, modes[r.Below(std::size(modes))]);
        break;
    }
    case 4: word(MSG_Clear, (r.Chance(70) ? 0x4000u : 0) | (r.Chance(50) ? 0x100u : 0) | (r.Chance(30) ? 0x400u : 0) |
                                (r.Chance(10) ? 0x200u : 0));
        break;
    case 5: three(MSG_BlendFunc, 0x300 + r.Below(9) * (r.Chance(20) ? 0 : 1), 0x300 + r.Below(9), 0); break;
    case 6: three(MSG_StencilFunc, 0x200 + r.Below(8), r.Below(256), r.Chance(80) ? 0xFF : r.Below(256)); break;
    case 7: three(MSG_StencilOp, 0x1E00 + r.Below(4), 0x1E00 + r.Below(4), 0x1E00 + r.Below(4)); break;
    case 8: {
        *code = MSG_AlphaFunc;
        *size = 16;
        Put(m, 0, (uint32_t)MSG_AlphaFunc);
        Put(m, 4, 0x200 + r.Below(8));
        Put(m, 8, Bits((float)r.Below(11) / 10.0f));
        Put(m, 12, 0u);
        break;
    }
    case 9: {
        *code = MSG_ClearColor;
        *size = 24;
        memset(m, 0, 24);
        Put(m, 0, (uint32_t)MSG_ClearColor);
        for (int i = 0; i < 4; ++i) Put(m, 4 + 4 * i, Bits((float)r.Below(101) / 100.0f));
        break;
    }
    case 10: {
        *code = MSG_Scissor;
        *size = 24;
        memset(m, 0, 24);
        Put(m, 0, (uint32_t)MSG_Scissor);
        for (int i = 0; i < 4; ++i) Put(m, 4 + 4 * i, (int32_t)r.Below(160) - 20);
        break;
    }
    default: {
        *code = MSG_ColorMask;
        *size = 8;
        Put(m, 0, (uint32_t)MSG_ColorMask);
        for (int i = 0; i < 4; ++i) m[4 + i] = r.Chance(85) ? 1 : 0;
        break;
    }
    }
}

} // namespace

uint32_t RandomBatchWriter::Message(uint8_t* batch, uint32_t at, uint32_t limit, uint32_t kind) {
    uint8_t* m = batch + at;
    const uint32_t room = limit - at;
    const uint32_t code = kind * 4;
    uint32_t size = 0;
    if (IsPrimitive(code))
        size = Primitive(m, room, code);
    else if (code == MSG_DeleteTextures || code == MSG_GenTextures || code == MSG_PrioritizeTextures)
        size = TextureNames(m, room, code);
    else if (code == MSG_PixelMapfv || code == MSG_PixelMapuiv || code == MSG_PixelMapusv)
        size = PixelMap(m, room, code);
    else if ((size = (kIcdRecordBytes[kind] + 7) & ~7u) <= room)
        FixedRecord(m, size, code);
    else
        size = 0;
    if (size) {
        ++stats_.messages;
        ++stats_.byKind[kind];
    }
    return size;
}

void RandomBatchWriter::Fill(IcdBatch& batch) {
    batch.reset();
    uint8_t* b = batch.data();
    IcdBatchHeader* header = batch.header();
    uint32_t at = header->firstMessage;
    if (random_.Chance(10)) {
        header->xScale = AnyFloat();
        header->yOffset = AnyFloat();
    }
    std::fill(written_.begin(), written_.end(), false);
    auto add = [&](uint32_t kind) {
        const uint32_t size = Message(b, at, ICD_BATCH_BYTES, kind);
        if (size) written_[at / 8] = true;
        at += size;
        return size != 0;
    };
    if (random_.Chance(85)) add(MSG_InitDDContext / 4);

    const bool full = random_.Chance(12);
    const uint32_t messages = full ? 0xFFFFFFFFu : 1 + random_.Below(random_.Chance(20) ? 400 : 40);
    for (uint32_t i = 0; i < messages; ++i) {
        const uint32_t pick = random_.Below(100);
        if (pick < 20 && ICD_BATCH_BYTES - at >= 24) {
            uint32_t code = 0, size = 0;
            PlausibleState(random_, b + at, &code, &size);
            written_[at / 8] = true;
            ++stats_.messages;
            ++stats_.byKind[code / 4];
            at += size;
            continue;
        }
        uint32_t kind;
        if (pick < 55) {
            const uint32_t primitives[] = {MSG_Points, MSG_Lines, MSG_PolyLine, MSG_Triangles, MSG_TriangleStrip,
                                           MSG_TriangleFan, MSG_Triangles, MSG_TriangleStrip};
            kind = primitives[random_.Below(std::size(primitives))] / 4;
        } else {
            kind = 1 + random_.Below(ICD_PROC_TABLE_SLOTS - 2);
        }
        if (!add(kind)) break;
    }

    // How the batch ends: mostly an end code; or the last message ends on the batch's
    // last byte; or a code that is no message; or a first message outside the batch.
    const uint32_t left = ICD_BATCH_BYTES - at;
    const uint32_t ending = random_.Below(100);
    if (ending < 12 && left >= 24) {
        // A primitive message of exactly the bytes left, with no end code after it.
        const uint32_t length = left - 20;
        memset(b + at, 0, left);
        Put(b + at, 0, (uint32_t)(random_.Chance(50) ? MSG_Triangles : MSG_Points));
        Put(b + at, 8, length);
        written_[at / 8] = true;
        ++stats_.messages;
    } else if (ending < 20 && left >= 8) {
        const uint32_t junk[] = {0x154, 0x1000, 0xFFFFFFFFu, 0x0A, 0x151, 0x80000000u, random_.Word()};
        Put(b + at, 0, junk[random_.Below(std::size(junk))]);
    } else if (ending < 24) {
        const uint32_t firsts[] = {ICD_BATCH_BYTES, ICD_BATCH_BYTES - 8, 0x44, 0xFFFFFFF8u, 0, random_.Word()};
        header->firstMessage = firsts[random_.Below(std::size(firsts))];
        if (left >= 8) Put(b + at, 0, 0u);
    } else if (left >= 8) {
        Put(b + at, 0, 0u);
    }
    EndJunkClientMemory(b, header->firstMessage);
}

// A length that lies (or a first message off the messages as written) makes the server
// run bytes that are no message of the writer's: vertices, operands, the header. Those
// bytes can name any address, or set pixel-store modes no rectangle in the arena is large
// enough for, and the server cannot know the extent of client memory: a client that sent
// them would fault in its own process. So the writer walks the batch as the server will,
// and where such bytes would run as a message that names client memory or sets those
// modes, it writes an end code. This is the least that keeps the lies in the batches (the
// server still frames them, runs the bytes after them and bounds every walk by the
// message and the batch), and it keeps every message the writer wrote where the server
// reaches it; a rule on the writer's side alone (no such message after a lie) would still
// let the lie's own bytes run as one.
void RandomBatchWriter::EndJunkClientMemory(uint8_t* batch, uint32_t firstMessage) {
    uint32_t at = firstMessage <= ICD_BATCH_BYTES && (firstMessage & 7) == 0 ? firstMessage : ICD_BATCH_BYTES;
    while (ICD_BATCH_BYTES - at >= sizeof(MsgHeaderOnly)) {
        uint32_t code;
        memcpy(&code, batch + at, sizeof code);
        if (!IcdIsMessageCode(code) || kIcdRecordBytes[code >> 2] > ICD_BATCH_BYTES - at) return;
        if (!written_[at / 8] && std::find(std::begin(kClientMemoryCodes), std::end(kClientMemoryCodes), code) !=
                                     std::end(kClientMemoryCodes)) {
            Put(batch + at, 0, 0u);
            return;
        }
        const int64_t step = IcdMessageStep(batch + at);
        if (step <= 0 || (uint64_t)step > ICD_BATCH_BYTES - at) return;
        at += (uint32_t)step;
    }
}

} // namespace sim
