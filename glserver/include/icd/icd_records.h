// Buffer and texture records embedded in DDContext. The buffer records are copied word
// for word into the client-visible part of IcdContext when a context is created, so
// their layouts are fixed (asserted on the i386 build).
#pragma once

#include "win32/base.h"

struct DDContext;
struct IcdColorBuffer;
struct IcdStencilBuffer;
struct IcdDepthBuffer;
struct IcdAccumBuffer;
struct IcdFragment;
struct IcdSpan;
struct IcdShade;
struct IcdColor;

// Buffer record kinds.
#define ICD_BUFFER_CI 0
#define ICD_BUFFER_RGBA 1
#define ICD_BUFFER_STENCIL 2
#define ICD_BUFFER_DEPTH 3
#define ICD_BUFFER_ACCUM 4

// The head common to every buffer record.
struct IcdBufferHead {
    uint32_t kind;         // 0x00
    DDContext* owner;      // 0x04
    int32_t width;         // 0x08
    int32_t height;        // 0x0C
    uint32_t elementBits;  // 0x10
    uint8_t* base;         // 0x14: element (0, 0)
    uint8_t* rawBase;      // 0x18: the memory as obtained
    uint32_t allocSize;    // 0x1C: bytes obtained by __glDDResizeBuffer
    uint32_t elementSize;  // 0x20
    int32_t outerWidth;    // 0x24: elements per row
    int32_t xOrigin;       // 0x28
    int32_t yOrigin;       // 0x2C
};

// ---- colour buffers ---------------------------------------------------------------------
typedef void (*CBPickProc)(DDContext* dd, IcdColorBuffer* cb);
typedef void (*CBResizeProc)(DDContext* dd, IcdColorBuffer* cb, int32_t width, int32_t height);
typedef void (*CBMoveProc)(DDContext* dd, IcdColorBuffer* cb, int32_t a, int32_t b);
typedef void (*CBStoreProc)(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
typedef void (*CBFetchProc)(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba);
typedef void (*CBReadSpanProc)(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, IcdColor* colors,
                               int32_t count);
typedef void (*CBReturnSpanProc)(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, const int16_t* accum,
                                 float scale, int32_t count);
typedef void (*CBSpanProc)(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
typedef void (*CBStippledSpanProc)(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                                   uint32_t* mask);
typedef void (*CBClearProc)(DDContext* dd, IcdColorBuffer* cb);
typedef uint32_t (*PixelReadProc)(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
typedef void (*PixelWriteProc)(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);

// The drawable's pair of memory pixel procedures for its colour depth.
struct IcdPixelProcs {
    PixelReadProc read;
    PixelWriteProc write;
};

struct IcdColorBuffer {
    IcdBufferHead head;         // 0x00
    uint32_t reserved30;        // 0x30
    int32_t redMax;             // 0x34
    int32_t greenMax;           // 0x38
    int32_t blueMax;            // 0x3C
    int32_t alphaMax;           // 0x40
    uint8_t* alphaTestTable;    // 0x44: front record only
    float redScale;             // 0x48
    float greenScale;           // 0x4C
    float blueScale;            // 0x50
    float alphaScale;           // 0x54
    int32_t colorMaxInt[4];     // 0x58
    float oneOverColorMax[4];   // 0x68
    uint32_t clearValue[5];     // 0x78: red, green, blue, alpha (floats) and a fifth word
    uint32_t indexWriteMask;    // 0x8C
    uint32_t reserved90;        // 0x90
    CBPickProc pick;            // 0x94
    CBResizeProc resize;        // 0x98
    CBMoveProc move;            // 0x9C
    CBStoreProc store;          // 0xA0
    CBFetchProc fetch;          // 0xA4
    CBFetchProc readColor;      // 0xA8
    CBReadSpanProc readSpan;    // 0xAC
    CBReturnSpanProc returnSpan; // 0xB0
    CBSpanProc storeSpan;       // 0xB4
    CBStippledSpanProc storeStippledSpan; // 0xB8
    CBClearProc clear;          // 0xBC
    const IcdPixelProcs* pixelProcs; // 0xC0
};

// ---- stencil buffer ------------------------------------------------------------------------
typedef void (*SBPickProc)(DDContext* dd, IcdStencilBuffer* sb);
typedef void (*SBResizeProc)(DDContext* dd, IcdStencilBuffer* sb, int32_t width, int32_t height);
typedef void (*SBMoveProc)(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
typedef void (*SBStoreProc)(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y, uint32_t value);
typedef uint32_t (*SBFetchProc)(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
typedef uint8_t (*SBTestProc)(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
typedef void (*SBOpProc)(DDContext* dd, IcdStencilBuffer* sb, int32_t x, int32_t y);
typedef void (*SBClearProc)(DDContext* dd, IcdStencilBuffer* sb);

struct IcdStencilBuffer {
    IcdBufferHead head;           // 0x00
    uint8_t* testTable;           // 0x30
    uint8_t* failTable;           // 0x34
    uint8_t* depthFailTable;      // 0x38
    uint8_t* depthPassTable;      // 0x3C
    SBPickProc pick;              // 0x40
    SBResizeProc resize;
    SBMoveProc move;
    SBStoreProc store;
    SBFetchProc fetch;
    SBTestProc testFunc;
    SBOpProc failOp;
    SBOpProc passDepthFailOp;
    SBOpProc depthPassOp;
    CBSpanProc testSpan;
    CBSpanProc failSpan;
    CBSpanProc passDepthFailSpan;
    CBSpanProc depthPassSpan;
    CBStippledSpanProc stippledTestSpan;
    CBStippledSpanProc stippledFailSpan;
    CBStippledSpanProc stippledPassDepthFailSpan;
    CBStippledSpanProc stippledDepthPassSpan;
    SBClearProc clear;            // 0x84
    uint32_t reserved88;          // 0x88: one word past the procedures
};

// ---- depth buffer -----------------------------------------------------------------------------
typedef void (*DBPickProc)(DDContext* dd, IcdDepthBuffer* db);
typedef void (*DBResizeProc)(DDContext* dd, IcdDepthBuffer* db, int32_t width, int32_t height);
typedef void (*DBMoveProc)(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y);
typedef uint8_t (*DBStoreProc)(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y, uint32_t z);
typedef void (*DBClearProc)(DDContext* dd, IcdDepthBuffer* db);
typedef uint32_t (*DBFetchProc)(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y);

// The depth record's head uses the depth family's own names for the common fields.
struct IcdDepthBuffer {
    uint32_t kind;                // 0: 3
    DDContext* context;           // 4
    int32_t width;                // 8
    int32_t height;               // 12
    int32_t depthBits;            // 16
    uint8_t* base;                // 20
    uint8_t* rawBlock;            // 24
    uint32_t allocatedBytes;      // 28
    int32_t elementSize;          // 32
    int32_t outerWidth;           // 36
    int32_t xBias;                // 40
    int32_t yBias;                // 44
    uint32_t unused48;            // 48
    uint32_t writeMask;           // 52
    uint32_t maxValue;            // 56
    DBPickProc pick;              // 60
    DBResizeProc resize;          // 64
    DBMoveProc move;              // 68
    DBStoreProc pickedStore;      // 72
    CBSpanProc testSpan;          // 76
    CBStippledSpanProc stippledTestSpan; // 80
    DBClearProc clear;            // 84
    DBStoreProc store;            // 88
    DBFetchProc fetch;            // 92
};

// ---- accumulation buffer ------------------------------------------------------------------------
typedef void (*ABPickProc)(DDContext* dd, IcdAccumBuffer* ab);
typedef void (*ABResizeProc)(DDContext* dd, IcdAccumBuffer* ab, int32_t width, int32_t height);
typedef void (*ABMoveProc)(DDContext* dd, IcdAccumBuffer* ab, int32_t x, int32_t y);
typedef void (*ABClearProc)(DDContext* dd, IcdAccumBuffer* ab);
typedef void (*ABOpProc)(DDContext* dd, IcdAccumBuffer* ab, float value);

struct IcdAccumBuffer {
    IcdBufferHead head;           // 0x00
    uint32_t reserved30;          // 0x30
    float accumScale[4];          // 0x34
    float oneOverAccumScale[4];   // 0x44
    ABPickProc pick;              // 0x54
    ABResizeProc resize;          // 0x58
    ABMoveProc move;              // 0x5C
    ABClearProc clear;            // 0x60
    ABOpProc accumOp;             // 0x64
    ABOpProc loadOp;              // 0x68
    ABOpProc returnOp;            // 0x6C
    ABOpProc multOp;              // 0x70
    ABOpProc addOp;               // 0x74
};

// ---- texture state records --------------------------------------------------------------------------
// The parameters of a texture as the client reads them back: one record per binding point
// in DDContext, mirroring the bound object, whose machine (soft/texture.h) embeds the same
// record. The first nine words are what a TexParameter block message carries.
struct IcdTextureParams {
    uint32_t wrapS;             // +0: REPEAT or CLAMP
    uint32_t wrapT;             // +4
    uint32_t minFilter;         // +8
    uint32_t magFilter;         // +12
    float borderColor[4];       // +16: red, green, blue, alpha
    uint32_t packedBorderColor; // +32: carried along, never computed by the server
    uint32_t name;              // +36
    float priority;             // +40
};
#define ICD_TEXTURE_PARAM_WORDS 9u
static_assert(offsetof(IcdTextureParams, name) == 4 * ICD_TEXTURE_PARAM_WORDS, "nine parameter words");

// The texture environment.
struct IcdTextureEnv {
    uint32_t envMode;           // +0: MODULATE (default), DECAL, BLEND or REPLACE
    float envColor[4];          // +4
    uint32_t packedEnvColor;    // +20: written by the client only; the chip's set-up sends it
};

LAYOUT_ASSERT_I386(sizeof(IcdBufferHead) == 0x30, "buffer record head is 48 bytes");
LAYOUT_ASSERT_I386(sizeof(IcdColorBuffer) == 196, "IcdColorBuffer is 196 bytes");
LAYOUT_ASSERT_I386(offsetof(IcdColorBuffer, alphaTestTable) == 0x44, "alphaTestTable at 0x44");
LAYOUT_ASSERT_I386(offsetof(IcdColorBuffer, clearValue) == 0x78, "clearValue at 0x78");
LAYOUT_ASSERT_I386(offsetof(IcdColorBuffer, pick) == 0x94, "pick at 0x94");
LAYOUT_ASSERT_I386(offsetof(IcdColorBuffer, pixelProcs) == 0xC0, "pixelProcs at 0xC0");
LAYOUT_ASSERT_I386(sizeof(IcdStencilBuffer) == 140, "IcdStencilBuffer is 140 bytes (35 words)");
LAYOUT_ASSERT_I386(offsetof(IcdStencilBuffer, clear) == 0x84, "stencil clear is the last procedure");
LAYOUT_ASSERT_I386(sizeof(IcdDepthBuffer) == 96, "IcdDepthBuffer is 96 bytes");
LAYOUT_ASSERT_I386(offsetof(IcdDepthBuffer, maxValue) == 56 && offsetof(IcdDepthBuffer, fetch) == 92,
                   "depth record offsets");
LAYOUT_ASSERT_I386(sizeof(IcdAccumBuffer) == 120, "IcdAccumBuffer is 120 bytes");
LAYOUT_ASSERT_I386(offsetof(IcdAccumBuffer, pick) == 0x54, "accumulation pick at 0x54");
static_assert(sizeof(IcdTextureParams) == 44 && sizeof(IcdTextureEnv) == 24, "texture state records");
