// The command batch: the message stream the ICD client writes into its own memory and
// the server's decoder table reads. A message starts on an 8-byte boundary with its
// code, the byte offset of its decoder in glSrvSbProcTable.
//
// Messages without addresses have the same bytes on both builds. A message with an
// address operand is laid out as a record whose address fields are address-sized;
// client and decoder both step by the record's size rounded up to 8, which on the i386
// build is the original size.
#pragma once

#include <cstring>

#include "win32/base.h"

// The client's batch is 32 KB from its header on; no message lies beyond it.
#define ICD_BATCH_BYTES 0x8000u

// ---- batch header ------------------------------------------------------------------
struct IcdBatchHeader {
    uint32_t unused0;        // 0x00
    uint32_t firstMessage;   // 0x04: byte offset of the first message from the header
    uint32_t unused8[2];     // 0x08
    uint32_t result;         // 0x10: result word of the query messages
    uint32_t unused14;       // 0x14
    uint32_t mappingReset;   // 0x18: set to 1 when the server resets the window mapping
    float xScale;            // 0x1C
    float xOffset;           // 0x20
    float yScale;            // 0x24
    float yOffset;           // 0x28
    int32_t drawableWidth;   // 0x2C
    int32_t drawableHeight;  // 0x30
};
static_assert(sizeof(IcdBatchHeader) == 0x34, "batch header words up to 0x33");
static_assert(offsetof(IcdBatchHeader, result) == 0x10 && offsetof(IcdBatchHeader, xScale) == 0x1C &&
                  offsetof(IcdBatchHeader, drawableHeight) == 0x30,
              "batch header offsets");

// ---- message codes ----------------------------------------------------------------------
enum IcdMessageCode : uint32_t {
    MSG_Accum = 0x04,
    MSG_AccumState = 0x08,
    MSG_AlphaFunc = 0x0C,
    MSG_AreTexturesResident = 0x10,
    MSG_BindTexture = 0x14,
    MSG_Bitmap = 0x18,
    MSG_BlendFunc = 0x1C,
    MSG_Clear = 0x20,
    MSG_ClearAccum = 0x24,
    MSG_ClearColor = 0x28,
    MSG_ClearDepth = 0x2C,
    MSG_ClearIndex = 0x30,
    MSG_ClearStencil = 0x34,
    MSG_ColorMask = 0x38,
    MSG_ColorTableEXT = 0x3C,
    MSG_ColorSubTableEXT = 0x40,
    MSG_CopyPixels = 0x44,
    MSG_CopyTexImage1D = 0x48,
    MSG_CopyTexImage2D = 0x4C,
    MSG_CopyTexSubImage1D = 0x50,
    MSG_CopyTexSubImage2D = 0x54,
    MSG_DeleteTextures = 0x58,
    MSG_DepthFunc = 0x5C,
    MSG_DepthMask = 0x60,
    MSG_DepthState = 0x64,
    MSG_DrawBuffer = 0x68,
    MSG_DrawPixels = 0x6C,
    MSG_Finish = 0x70,
    MSG_Flush = 0x74,
    MSG_Enable = 0x78,
    MSG_Fog = 0x7C,
    MSG_GenTextures = 0x80,
    MSG_GetColorTableEXT = 0x84,
    MSG_GetColorTableParameterfvEXT = 0x88,
    MSG_GetColorTableParameterivEXT = 0x8C,
    MSG_GetError = 0x90,
    MSG_GetTexImage = 0x94,
    MSG_Hint = 0x98,
    MSG_IndexMask = 0x9C,
    MSG_InitDDContext = 0xA0,
    MSG_IsTexture = 0xA4,
    MSG_Lines = 0xA8,
    MSG_LineStipple = 0xAC,
    MSG_LineWidth = 0xB0,
    MSG_LogicOp = 0xB4,
    MSG_PixelStoref = 0xB8,
    MSG_PixelStorei = 0xBC,
    MSG_PixelStoreMode = 0xC0,
    MSG_PixelMapuiv = 0xC4,
    MSG_PixelMapusv = 0xC8,
    MSG_PixelMapfv = 0xCC,
    MSG_PixelTransferf = 0xD0,
    MSG_PixelTransferi = 0xD4,
    MSG_PixelTransferMode = 0xD8,
    MSG_PixelZoom = 0xDC,
    MSG_Points = 0xE0,
    MSG_PointSize = 0xE4,
    MSG_PolyLine = 0xE8,
    MSG_PolygonStipple = 0xEC,
    MSG_PrioritizeTextures = 0xF0,
    MSG_RasterPos = 0xF4,
    MSG_RasterState = 0xF8,
    MSG_ReadBuffer = 0xFC,
    MSG_ReadPixels = 0x100,
    MSG_ReleaseDDContext = 0x104,
    MSG_Scissor = 0x108,
    MSG_ShadingModel = 0x10C,
    MSG_StencilMask = 0x110,
    MSG_StencilFunc = 0x114,
    MSG_StencilOp = 0x118,
    MSG_StencilState = 0x11C,
    MSG_TexEnvf = 0x120,
    MSG_TexEnvfv = 0x124,
    MSG_TexImage1D = 0x128,
    MSG_TexImage2D = 0x12C,
    MSG_TexParameter = 0x130,
    MSG_TexParameterf = 0x134,
    MSG_TexParameterfv = 0x138,
    MSG_TexSubImage1D = 0x13C,
    MSG_TexSubImage2D = 0x140,
    MSG_TriangleFan = 0x144,
    MSG_Triangles = 0x148,
    MSG_TriangleStrip = 0x14C,
    MSG_ProjectionType = 0x150,
};

// The largest valid code; a code of 0 or above it ends the batch.
#define ICD_MSG_LAST_CODE 0x150u
#define ICD_PROC_TABLE_SLOTS 86

// Size a record occupies in the batch.
template <typename T>
constexpr uint32_t IcdMsgSize() {
    return (uint32_t)((sizeof(T) + 7) & ~(size_t)7);
}

// ---- fixed-size messages -------------------------------------------------------------------
// The message catalogue: one record per message, fields at the catalogue's offsets.
struct MsgHeaderOnly { uint32_t code; uint32_t unused; };                         // Finish, Flush, GetError
struct MsgOneWord { uint32_t code; uint32_t value; };                             // 8-byte one-operand messages
struct MsgOneFloat { uint32_t code; float value; };
struct MsgTwoWords { uint32_t code; uint32_t a; uint32_t b; uint32_t unused; };  // 16 bytes
struct MsgWordFloat { uint32_t code; uint32_t a; float b; uint32_t unused; };    // 16 bytes
struct MsgThreeWords { uint32_t code; uint32_t a; uint32_t b; uint32_t c; };     // 16 bytes
struct MsgFourFloats { uint32_t code; float v[4]; uint32_t unused; };            // 24 bytes
struct MsgTwoFloats { uint32_t code; float a; float b; uint32_t unused; };       // 16 bytes

struct MsgAccumState { uint32_t code; uint32_t block[5]; };                       // 24
struct MsgAreTexturesResident { uint32_t code; int32_t n; uintptr_t names; uintptr_t residences; };
struct MsgBindTexture { uint32_t code; uint32_t targetIndex; uint32_t name; uint32_t clientWord; };
struct MsgBitmap {
    uint32_t code;
    uint32_t color[5]; // 0x04..0x17
    int32_t width;     // 0x18
    int32_t height;
    float xorig, yorig, xmove, ymove;
    uint32_t size;     // 0x30, unread
    uintptr_t bitmap;  // 0x34
};
struct MsgClearDepth { uint32_t code; uint32_t unused; double depth; };
struct MsgColorMask { uint32_t code; uint8_t red, green, blue, alpha; };
struct MsgColorTable { // ColorTableEXT and ColorSubTableEXT
    uint32_t code;
    uint32_t target;
    uint32_t a;      // internal format / start
    uint32_t b;      // width / count
    uint32_t format;
    uint32_t type;
    uint32_t size;   // unread
    uintptr_t data;
};
struct MsgCopyPixels { uint32_t code; int32_t x, y, width, height; uint32_t type; };
struct MsgCopyTexImage1D {
    uint32_t code;
    uint32_t unused[3];
    uint32_t target, level, internalFormat;
    int32_t x, y, width, border;
    uint32_t size;        // unread
    uintptr_t address;    // unread
    uint32_t maxLevel;
    uintptr_t levelRecord;
};
struct MsgCopyTexImage2D {
    uint32_t code;
    uint32_t unused[3];
    uint32_t target, level, internalFormat;
    int32_t x, y, width, height, border;
    uint32_t size;        // unread
    uintptr_t address;    // unread
    uint32_t maxLevel;
    uintptr_t levelRecord;
};
struct MsgCopyTexSubImage1D { uint32_t code; uint32_t target, level; int32_t xoffset; uint32_t unused; int32_t x, y, width; };
struct MsgCopyTexSubImage2D { uint32_t code; uint32_t target, level; int32_t xoffset, yoffset, x, y, width, height; uint32_t pad; };
struct MsgDepthState { uint32_t code; uint32_t unused; uint32_t block[6]; };      // 32
struct MsgDrawPixels { uint32_t code; int32_t width, height; uint32_t format, type, size; uintptr_t pixels; };
struct MsgFog { uint32_t code; uint32_t block[10]; uint32_t pad; };               // 48
struct MsgGetColorTableEXT { uint32_t code; uint32_t target, format, type, size; uintptr_t table; };
struct MsgGetColorTableParameter { uint32_t code; uint32_t target, pname; uint32_t result[4]; }; // 32
struct MsgGetTexImage { uint32_t code; uint32_t target, level, format, type, size; uintptr_t pixels; };
struct MsgLineWidth { uint32_t code; float width; int32_t aliasedWidth; float smoothWidth; };
struct MsgPixelStoreMode { uint32_t code; uint32_t pack[5]; uint32_t unpack[5]; uint32_t pad; }; // 48
struct MsgPixelTransferMode { uint32_t code; uint32_t block[15]; };                // 64
struct MsgPointSize { uint32_t code; float size; int32_t aliasedSize; float smoothSize; };
struct MsgPolygonStipple { uint32_t code; uint32_t rows[32]; uint32_t pad; };      // 136
struct MsgRasterPos { uint32_t code; uint32_t block[39]; };                        // 160
struct MsgRasterState { uint32_t code; uint32_t block[21]; };                      // 88
struct MsgReadPixels { uint32_t code; int32_t x, y, width, height; uint32_t format, type, size; uintptr_t pixels; };
struct MsgScissor { uint32_t code; int32_t x, y, width, height; uint32_t pad; };   // 24
struct MsgStencilState { uint32_t code; uint32_t block[8]; uint32_t pad; };        // 40
struct MsgTexEnvfv { uint32_t code; uint32_t target, pname; float values[4]; uint32_t pad; }; // 32
struct MsgTexImage1D {
    uint32_t code;
    uint32_t unused[3];
    uint32_t target, level, components;
    int32_t width, border;
    uint32_t format, type, maxLevel;
    uint32_t size; // unread
    uintptr_t levelRecord;
};
struct MsgTexImage2D {
    uint32_t code;
    uint32_t unused[3];
    uint32_t target, level, components;
    int32_t width, height, border;
    uint32_t format, type, maxLevel;
    uint32_t size; // unread
    uintptr_t levelRecord;
};
struct MsgTexParameter { uint32_t code; uint32_t targetIndex; uint32_t block[9]; uint32_t pad; }; // 48
struct MsgTexParameterf { uint32_t code; uint32_t target, pname; float value; };
struct MsgTexParameterfv { uint32_t code; uint32_t target, pname; float values[4]; uint32_t pad; }; // 32
struct MsgTexSubImage1D { uint32_t code; uint32_t target, level; int32_t xoffset, width; uint32_t format, type, size; uintptr_t pixels; };
struct MsgTexSubImage2D {
    uint32_t code;
    uint32_t target, level;
    int32_t xoffset, yoffset, width, height;
    uint32_t format, type, size;
    uintptr_t pixels;
};

// ---- variable-size messages ----------------------------------------------------------------
// V1: the six primitive messages; next = msg + ((length + 27) & ~7).
struct MsgPrimitive {
    uint32_t code;
    uint32_t groupCount; // 0x04
    uint32_t length;     // 0x08
    // 0x0C: the vertex groups; the flags word of the first group is the int16 at 0x0E
};
#define ICD_PRIMITIVE_GROUPS_OFFSET 0x0C
#define ICD_PRIMITIVE_FLAGS_OFFSET 0x0E

// V2: DeleteTextures; next = msg + ((length + 27) & ~7).
struct MsgDeleteTextures {
    uint32_t code;
    uint32_t unused[2];
    int16_t length;  // 0x0C
    int16_t pad;
    int32_t n;       // 0x10
    uint32_t names[1]; // 0x14..: n names (written back by the entry)
};
// V3: GenTextures, PrioritizeTextures; next = msg + ((length + 19) & ~7).
struct MsgTextureNames {
    uint32_t code;
    int16_t length;  // 0x04
    int16_t pad;
    int32_t n;       // 0x08
    uint32_t unused[2];
    uint32_t names[1]; // 0x14..: n names (PrioritizeTextures: then n float priorities)
};
// V4: PixelMapfv/uiv/usv; next = msg + length (the whole message's size).
struct MsgPixelMap {
    uint32_t code;
    uint32_t map;     // 0x04
    int32_t mapSize;  // 0x08
    uint32_t length;  // 0x0C
    uint32_t size;    // 0x10 unread
    uintptr_t values; // 0x14
};

// The record each message starts with, by code (slot = code / 4): the whole message when
// its size is fixed, the head of a variable-size one (V1 to V4 above give its length).
#define ICD_MESSAGE_RECORDS(X)          \
    X(0x04, MsgWordFloat)               \
    X(0x08, MsgAccumState)              \
    X(0x0C, MsgWordFloat)               \
    X(0x10, MsgAreTexturesResident)     \
    X(0x14, MsgBindTexture)             \
    X(0x18, MsgBitmap)                  \
    X(0x1C, MsgTwoWords)                \
    X(0x20, MsgOneWord)                 \
    X(0x24, MsgFourFloats)              \
    X(0x28, MsgFourFloats)              \
    X(0x2C, MsgClearDepth)              \
    X(0x30, MsgOneFloat)                \
    X(0x34, MsgOneWord)                 \
    X(0x38, MsgColorMask)               \
    X(0x3C, MsgColorTable)              \
    X(0x40, MsgColorTable)              \
    X(0x44, MsgCopyPixels)              \
    X(0x48, MsgCopyTexImage1D)          \
    X(0x4C, MsgCopyTexImage2D)          \
    X(0x50, MsgCopyTexSubImage1D)       \
    X(0x54, MsgCopyTexSubImage2D)       \
    X(0x58, MsgDeleteTextures)          \
    X(0x5C, MsgOneWord)                 \
    X(0x60, MsgOneWord)                 \
    X(0x64, MsgDepthState)              \
    X(0x68, MsgOneWord)                 \
    X(0x6C, MsgDrawPixels)              \
    X(0x70, MsgHeaderOnly)              \
    X(0x74, MsgHeaderOnly)              \
    X(0x78, MsgOneWord)                 \
    X(0x7C, MsgFog)                     \
    X(0x80, MsgTextureNames)            \
    X(0x84, MsgGetColorTableEXT)        \
    X(0x88, MsgGetColorTableParameter)  \
    X(0x8C, MsgGetColorTableParameter)  \
    X(0x90, MsgHeaderOnly)              \
    X(0x94, MsgGetTexImage)             \
    X(0x98, MsgTwoWords)                \
    X(0x9C, MsgOneWord)                 \
    X(0xA0, MsgOneWord)                 \
    X(0xA4, MsgOneWord)                 \
    X(0xA8, MsgPrimitive)               \
    X(0xAC, MsgTwoWords)                \
    X(0xB0, MsgLineWidth)               \
    X(0xB4, MsgOneWord)                 \
    X(0xB8, MsgWordFloat)               \
    X(0xBC, MsgTwoWords)                \
    X(0xC0, MsgPixelStoreMode)          \
    X(0xC4, MsgPixelMap)                \
    X(0xC8, MsgPixelMap)                \
    X(0xCC, MsgPixelMap)                \
    X(0xD0, MsgWordFloat)               \
    X(0xD4, MsgTwoWords)                \
    X(0xD8, MsgPixelTransferMode)       \
    X(0xDC, MsgTwoFloats)               \
    X(0xE0, MsgPrimitive)               \
    X(0xE4, MsgPointSize)               \
    X(0xE8, MsgPrimitive)               \
    X(0xEC, MsgPolygonStipple)          \
    X(0xF0, MsgTextureNames)            \
    X(0xF4, MsgRasterPos)               \
    X(0xF8, MsgRasterState)             \
    X(0xFC, MsgOneWord)                 \
    X(0x100, MsgReadPixels)             \
    X(0x104, MsgOneWord)                \
    X(0x108, MsgScissor)                \
    X(0x10C, MsgOneWord)                \
    X(0x110, MsgOneWord)                \
    X(0x114, MsgThreeWords)             \
    X(0x118, MsgThreeWords)             \
    X(0x11C, MsgStencilState)           \
    X(0x120, MsgTexParameterf)          \
    X(0x124, MsgTexEnvfv)               \
    X(0x128, MsgTexImage1D)             \
    X(0x12C, MsgTexImage2D)             \
    X(0x130, MsgTexParameter)           \
    X(0x134, MsgTexParameterf)          \
    X(0x138, MsgTexParameterfv)         \
    X(0x13C, MsgTexSubImage1D)          \
    X(0x140, MsgTexSubImage2D)          \
    X(0x144, MsgPrimitive)              \
    X(0x148, MsgPrimitive)              \
    X(0x14C, MsgPrimitive)              \
    X(0x150, MsgOneWord)

// Bytes of each code's record; 0 for the empty slots 0 and 85.
#define ICD_RECORD_BYTES(code, Record) (uint32_t) sizeof(Record),
inline constexpr uint32_t kIcdRecordBytes[ICD_PROC_TABLE_SLOTS] = {0, ICD_MESSAGE_RECORDS(ICD_RECORD_BYTES) 0};
#undef ICD_RECORD_BYTES
// A list by code holds one entry per code from 0x04 to the last, in order.
template <size_t N>
constexpr bool IcdEveryCodeInOrder(const uint32_t (&codes)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (codes[i] != 4 * (i + 1)) return false;
    return N == ICD_PROC_TABLE_SLOTS - 2;
}
#define ICD_RECORD_CODE(code, Record) code,
inline constexpr uint32_t kIcdRecordCodes[] = {ICD_MESSAGE_RECORDS(ICD_RECORD_CODE)};
#undef ICD_RECORD_CODE
static_assert(IcdEveryCodeInOrder(kIcdRecordCodes), "one record per code from 0x04 to the last");

// Whether `code` names a message of the catalogue (the byte offset of its decoder: the
// client writes only multiples of 4).
inline constexpr bool IcdIsMessageCode(uint32_t code) {
    return code != 0 && code <= ICD_MSG_LAST_CODE && (code & 3) == 0;
}

// Bytes from the message at `msg` (a code of the catalogue) to the next: a fixed-size
// record's size on its 8-byte boundary, or what a variable-size message's own length word
// says (0 or less when that length moves nowhere: the batch ends there).
inline int64_t IcdMessageStep(const uint8_t* msg) {
    uint32_t code;
    memcpy(&code, msg, sizeof code);
    switch (code) {
    case MSG_Points: case MSG_Lines: case MSG_PolyLine:
    case MSG_Triangles: case MSG_TriangleStrip: case MSG_TriangleFan: {
        uint32_t len;
        memcpy(&len, msg + offsetof(MsgPrimitive, length), sizeof len);
        return (int64_t)((len + 27ull) & ~7ull);
    }
    case MSG_DeleteTextures: {
        int16_t len;
        memcpy(&len, msg + offsetof(MsgDeleteTextures, length), sizeof len);
        return (len + 27) & ~7;
    }
    // GenTextures and PrioritizeTextures count their length from 0x0C.
    case MSG_GenTextures: case MSG_PrioritizeTextures: {
        int16_t len;
        memcpy(&len, msg + offsetof(MsgTextureNames, length), sizeof len);
        return (len + 19) & ~7;
    }
    // The whole message's size: at least its own fields, and on an 8-byte boundary.
    case MSG_PixelMapfv: case MSG_PixelMapuiv: case MSG_PixelMapusv: {
        uint32_t len;
        memcpy(&len, msg + offsetof(MsgPixelMap, length), sizeof len);
        return len >= sizeof(MsgPixelMap) && (len & 7) == 0 ? len : 0;
    }
    default: return (kIcdRecordBytes[code >> 2] + 7) & ~7u;
    }
}

#define ICD_ASSERT_MSG_SIZE(T, n) LAYOUT_ASSERT_I386(IcdMsgSize<T>() == (n), #T " size")
ICD_ASSERT_MSG_SIZE(MsgAreTexturesResident, 16);
ICD_ASSERT_MSG_SIZE(MsgBitmap, 56);
ICD_ASSERT_MSG_SIZE(MsgColorTable, 32);
ICD_ASSERT_MSG_SIZE(MsgCopyTexImage1D, 64);
ICD_ASSERT_MSG_SIZE(MsgCopyTexImage2D, 64);
ICD_ASSERT_MSG_SIZE(MsgDrawPixels, 32);
ICD_ASSERT_MSG_SIZE(MsgGetColorTableEXT, 24);
ICD_ASSERT_MSG_SIZE(MsgGetTexImage, 32);
ICD_ASSERT_MSG_SIZE(MsgReadPixels, 40);
ICD_ASSERT_MSG_SIZE(MsgTexImage1D, 56);
ICD_ASSERT_MSG_SIZE(MsgTexImage2D, 64);
ICD_ASSERT_MSG_SIZE(MsgTexSubImage1D, 40);
ICD_ASSERT_MSG_SIZE(MsgTexSubImage2D, 48);
LAYOUT_ASSERT_I386(offsetof(MsgBitmap, bitmap) == 0x34, "bitmap address at 0x34");
LAYOUT_ASSERT_I386(offsetof(MsgCopyTexImage2D, levelRecord) == 0x3C, "level record at 0x3C");
LAYOUT_ASSERT_I386(offsetof(MsgTexImage2D, levelRecord) == 0x38, "level record at 0x38");
LAYOUT_ASSERT_I386(offsetof(MsgPixelMap, values) == 0x14, "pixel map values at 0x14");
static_assert(IcdMsgSize<MsgAccumState>() == 24 && IcdMsgSize<MsgBindTexture>() == 16 &&
                  IcdMsgSize<MsgClearDepth>() == 16 && IcdMsgSize<MsgColorMask>() == 8 &&
                  IcdMsgSize<MsgCopyPixels>() == 24 && IcdMsgSize<MsgCopyTexSubImage1D>() == 32 &&
                  IcdMsgSize<MsgCopyTexSubImage2D>() == 40 && IcdMsgSize<MsgDepthState>() == 32 &&
                  IcdMsgSize<MsgFog>() == 48 && IcdMsgSize<MsgGetColorTableParameter>() == 32 &&
                  IcdMsgSize<MsgLineWidth>() == 16 && IcdMsgSize<MsgPixelStoreMode>() == 48 &&
                  IcdMsgSize<MsgPixelTransferMode>() == 64 && IcdMsgSize<MsgPointSize>() == 16 &&
                  IcdMsgSize<MsgPolygonStipple>() == 136 && IcdMsgSize<MsgRasterPos>() == 160 &&
                  IcdMsgSize<MsgRasterState>() == 88 && IcdMsgSize<MsgScissor>() == 24 &&
                  IcdMsgSize<MsgStencilState>() == 40 && IcdMsgSize<MsgTexEnvfv>() == 32 &&
                  IcdMsgSize<MsgTexParameter>() == 48 && IcdMsgSize<MsgTexParameterf>() == 16 &&
                  IcdMsgSize<MsgTexParameterfv>() == 32 && IcdMsgSize<MsgFourFloats>() == 24,
              "address-free messages have the catalogue's sizes on both builds");
static_assert(offsetof(MsgDeleteTextures, length) == 0x0C && offsetof(MsgDeleteTextures, names) == 0x14 &&
                  offsetof(MsgTextureNames, n) == 0x08 && offsetof(MsgTextureNames, names) == 0x14,
              "texture name message offsets");
