// The context record. The ICD client allocates one IcdContext per OpenGL context in its
// own memory; the server keeps its device-dependent part, DDContext, inside it. The
// offsets are an interface with the client (it writes some DDContext fields directly),
// so the i386 build asserts every one of them.
#pragma once

#include "icd/icd_records.h"
#include "icd/icd_vertex.h"
#include "win32/base.h"

struct DDContext;
struct IcdContext;
struct IcdDrawable;
struct IcdWindow;
struct IcdVertex;
struct IcdShade;
struct IcdFragment;
struct IcdSpan;
struct LineOptions;
struct PerTextureMachine;
struct TextureObject;
struct TexObjItem;

// ---- procedure slots ---------------------------------------------------------------
typedef void (*DDRenderProc)(DDContext* dd, uint32_t groupCount, int32_t firstGroupFlags, void* firstGroup);
typedef void (*DDPointProc)(DDContext* dd, IcdVertex* v);
typedef void (*DDLineProc)(DDContext* dd, IcdVertex* v0, IcdVertex* v1);
typedef void (*DDTriangleProc)(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade);
// (context, the colour buffer that receives drawing, fragment): the same shape as a
// colour buffer's store, which the store picker installs directly when no test is on.
typedef void (*DDFragmentProc)(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
// Blending: returns the fragment to store (the output, or the source itself).
typedef IcdFragment* (*DDBlendProc)(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, IcdFragment* out);
// A blend factor: fills four floats (red, green, blue, alpha) from 0 to 1.
typedef void (*DDBlendFactorProc)(DDContext* dd, IcdColorBuffer* cb, const IcdFragment* src, float* factor);
// Texturing and fog, as the slow colour spans and the fillers call them.
typedef float (*DDPolygonRhoProc)(DDContext* dd, IcdShade* shade, float s, float t, float q);
typedef float (*DDLineRhoProc)(DDContext* dd, LineOptions* line, float s, float t, float q);
typedef void (*DDTextureFragmentProc)(DDContext* dd, IcdFragment* frag, float s, float t, float rho);
typedef float (*DDFogVertexProc)(DDContext* dd, IcdVertex* v);
typedef void (*DDFogFragmentProc)(DDContext* dd, IcdFragment* frag, float fog);
typedef void (*DDSpanProc)(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
typedef void (*DDStippledSpanProc)(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                                   uint32_t* mask);
typedef void (*DDContextProc)(DDContext* dd);
typedef uint32_t (*DDFlushProc)(DDContext* dd);
typedef void (*DDErrorProc)(DDContext* dd, uint32_t code);
typedef void (*DDGenericProc)(void);

// ---- state blocks (copied in whole from their messages) -------------------------------
struct FogState {
    uint32_t mode;       // EXP 0x800, EXP2 0x801, LINEAR 0x2601
    float color[4];
    uint32_t unused14;
    float density;
    float start;
    float end;
    float index;
};
struct StencilState {
    uint32_t stencilFunc;
    uint32_t stencilClear;
    int32_t stencilRef;
    uint32_t stencilValueMask;
    uint32_t stencilFail;
    uint32_t stencilDepthFail;
    uint32_t stencilDepthPass;
    uint32_t stencilWriteMask;
};
struct DepthState {
    uint32_t depthFunc;
    uint32_t unused04;
    double depthClear;
    uint32_t depthWriteEnable; // a byte in a word
    uint32_t unused14;
};
struct AccumState {
    float clear[4];
    uint32_t unused10;
};
struct RasterState {
    uint32_t alphaFunc;
    float alphaRef;
    uint32_t blendSrc;
    uint32_t blendDst;
    uint32_t blendEquation;
    float blendColor[4];
    uint32_t unused24;
    uint32_t logicOp;
    float clearColor[4];
    uint32_t unused3C;
    float clearIndex;
    uint32_t indexWriteMask;
    uint8_t colorMask[4];
    uint32_t drawBufferMode;
    uint32_t drawBufferMode2;
};
struct PixelTransferState {
    float scale[5]; // red, green, blue, alpha, depth
    float bias[5];
    float zoomX;
    float zoomY;
    int32_t indexShift;
    int32_t indexOffset;
    uint8_t mapColor;
    uint8_t mapStencil;
    uint8_t pad[2];
};
struct PixelStoreState {
    uint8_t swapBytes;
    uint8_t lsbFirst;
    uint8_t pad[2];
    int32_t rowLength;
    int32_t skipRows;
    int32_t skipPixels;
    int32_t alignment;
};
struct PixelMapRef {
    int32_t size;
    void* table;
};

// What the batch restore writes back into the chip: the display driver's neutral state.
struct DDRestoreWords {
    uint32_t fragmentOps;
    uint32_t alphaRef;
    uint32_t renderMode;
    uint32_t batchWord;
    uint32_t planeMask;
};
static_assert(sizeof(DDRestoreWords) == 20, "five restore words");

// Hardware words of the context (the back end's software copies of chip words).
struct DDHardwareWords {
    uintptr_t regBlock;
    uintptr_t vertexRegBlock;
    uint32_t renderModeWord;
    uint32_t textureModeWord;
    uint32_t fragmentOpsWord;
    uint32_t alphaRefWord;
    uint32_t primCmdWord;
    uint32_t depthOffsetWord;
    uint32_t depthPitchWord;
    DDRestoreWords restoreWords;
    uint32_t planeMaskWord;
    uint32_t destFormatWord;
    uint32_t colorMaskMode;   // COLOR_MASK_*: how a partial colour mask is drawn (hw_regs.h)
    int32_t xAlignRemainder;
    uint32_t texOffsetWord;   // block offset of the texture loaded last
    uint32_t texPitchWord;    // its level-0 row pitch; the display-list set-up sends it as REG_SRC_PITCH
    uint32_t unused[3];
};

// One byte per capability (DDContext 0x580). The server writes the two texture bytes in the
// texture picker; the client writes the others.
struct DDEnableBytes {
    uint8_t unused00[9];
    uint8_t texture1D;         // 0x589
    uint8_t texture2D;         // 0x58A
    uint8_t unused0B[12];
    uint8_t offsetPointEnable; // 0x597: polygon offset for polygons drawn as points
    uint8_t offsetLineEnable;  // 0x598: as lines
    uint8_t offsetFillEnable;  // 0x599: filled
    uint8_t unused1A[3];
    uint8_t rasterPosFog;      // 0x59D: fog on for the bitmap raster position
    uint8_t unused1E[2];
};
static_assert(sizeof(DDEnableBytes) == 32, "32 enable bytes");
static_assert(offsetof(DDEnableBytes, texture1D) == 0x09 && offsetof(DDEnableBytes, offsetPointEnable) == 0x17 &&
                  offsetof(DDEnableBytes, rasterPosFog) == 0x1D,
              "enable byte offsets");

// The five hints, in the order of their targets from GL_PERSPECTIVE_CORRECTION_HINT;
// each DONT_CARE until set.
struct DDHints {
    uint32_t perspectiveCorrectionHint;
    uint32_t pointSmoothHint;
    uint32_t lineSmoothHint;
    uint32_t polygonSmoothHint;
    uint32_t fogHint;
};
static_assert(sizeof(DDHints) == 20, "five hints");

// ---- DDContext ----------------------------------------------------------------------------
struct DDContext {
    IcdContext* ownerContext;   // 0x000
    uint32_t errorCode;         // 0x004
    IcdDrawable* drawable;      // 0x008
    uint32_t mappingChanged;    // 0x00C
    float clientMapping[4];     // 0x010
    float windowMapping[4];     // 0x020
    IcdColorBuffer* drawBuffer; // 0x030
    IcdColorBuffer* readBuffer; // 0x034
    // mode record (0x038..0x063), copied from IcdContext 0xC90C
    int32_t windowWidth;        // 0x038
    int32_t windowHeight;       // 0x03C
    uint8_t colorIndexMode;     // 0x040
    uint8_t rgbaMode;           // 0x041
    uint8_t pad042[2];
    uint32_t auxBuffers;        // 0x044
    uint8_t hasAccumBuffer;     // 0x048
    uint8_t doubleBuffered;     // 0x049
    uint8_t hasDepthBuffer;     // 0x04A
    uint8_t hasStencilBuffer;   // 0x04B
    uint8_t hasAlpha;           // 0x04C
    uint8_t pad04D[3];
    uint32_t colorBits;         // 0x050
    uint32_t redBits;           // 0x054
    uint32_t greenBits;         // 0x058
    uint32_t blueBits;          // 0x05C
    uint32_t alphaBits;         // 0x060
    DDHardwareWords hw;         // 0x064..0x0BF
    uint32_t savedModeWords[3]; // 0x0C0: fragment ops, texture mode, render mode
    uint8_t unused0CC[24];
    int32_t clipBox[4];         // 0x0E4
    int32_t windowBiasX;        // 0x0F4
    int32_t windowBiasY;        // 0x0F8
    IcdColorBuffer* frontBuffer; // 0x0FC
    IcdColorBuffer* backBuffer;  // 0x100
    IcdColorBuffer frontColorBuffer; // 0x104
    IcdColorBuffer backColorBuffer;  // 0x1C8
    IcdStencilBuffer stencilBuffer;  // 0x28C
    IcdDepthBuffer depthBuffer;      // 0x318
    IcdAccumBuffer accumBuffer;      // 0x378
    DDPointProc pointProc;           // 0x3F0
    DDLineProc lineProc;             // 0x3F4
    DDTriangleProc triangleProc;     // 0x3F8
    DDRenderProc renderPoints;       // 0x3FC
    DDRenderProc renderLines;
    DDRenderProc renderPolylines;
    DDRenderProc renderTriangles;
    DDRenderProc renderStrip;
    DDRenderProc renderFan;          // 0x410
    DDFragmentProc fragmentStore;    // 0x414
    DDGenericProc clearProc;         // 0x418
    DDGenericProc bitmapProc;        // 0x41C
    DDGenericProc renderBitmapProc;  // 0x420
    DDGenericProc drawPixelsProc;    // 0x424
    DDGenericProc readPixelsProc;    // 0x428
    DDGenericProc copyPixelsProc;    // 0x42C
    DDLineRhoProc lineRhoProc;       // 0x430
    DDPolygonRhoProc polygonRhoProc; // 0x434
    DDTextureFragmentProc textureFragmentProc; // 0x438
    DDFogVertexProc fogVertexProc;   // 0x43C
    DDFogFragmentProc fogFragmentProc; // 0x440
    DDFogFragmentProc slowFogFragmentProc; // 0x444
    DDBlendProc blendProc;           // 0x448
    DDBlendFactorProc srcBlendFactorProc; // 0x44C
    DDBlendFactorProc dstBlendFactorProc; // 0x450
    DDSpanProc spanStages[5];        // 0x454
    DDStippledSpanProc stippledSpanStages[4]; // 0x468: twins of stages 1 to 4
    DDContextProc applyScissorProc;  // 0x478
    DDFlushProc flushProc;           // 0x47C
    DDFlushProc finishProc;          // 0x480
    DDContextProc pickProcs[10];     // 0x484: texture, fog, points, lines, triangles, bitmap, blend, buffers, store, spans
    DDContextProc validateProc;      // 0x4AC
    DDErrorProc errorProc;           // 0x4B0
    uint32_t unused4B4;
    uint32_t enableFlags;            // 0x4B8
    uint32_t shadeModel;             // 0x4BC
    uint32_t projectionType;         // 0x4C0
    uint32_t rasterPos[39];          // 0x4C4
    uint8_t unused560[32];
    DDEnableBytes enableBytes;       // 0x580
    uint8_t unused5A0[64];
    int32_t scissorBox[4];           // 0x5E0
    float pointSize;                 // 0x5F0
    float smoothPointSize;           // 0x5F4
    int32_t aliasedPointSize;        // 0x5F8
    float lineWidth;                 // 0x5FC
    float smoothLineWidth;           // 0x600
    int32_t aliasedLineWidth;        // 0x604
    uint32_t lineStipplePattern;     // 0x608
    int32_t lineStippleRepeat;       // 0x60C
    uint32_t frontPolygonMode;       // 0x610 (client)
    uint32_t backPolygonMode;        // 0x614 (client)
    uint32_t cullFaceMode;           // 0x618 (client)
    uint32_t frontFace;              // 0x61C (client)
    uint32_t polygonMode;            // 0x620 (client)
    float polygonOffsetFactor;       // 0x624 (client)
    float polygonOffsetUnits;        // 0x628 (client)
    float depthUnit;                 // 0x62C
    uint32_t polygonDefaults[32];    // 0x630
    PixelTransferState pixelTransfer; // 0x6B0
    PixelStoreState pixelPack;       // 0x6EC
    PixelStoreState pixelUnpack;     // 0x700
    PixelMapRef pixelMaps[10];       // 0x714
    uint32_t readBufferMode[2];      // 0x764
    DDHints hints;                   // 0x76C
    uint8_t unused780[144];
    IcdTextureParams textureParams[4]; // 0x810
    IcdTextureEnv textureEnv;        // 0x8C0
    FogState fogState;               // 0x8D8
    StencilState stencilState;       // 0x900
    DepthState depthState;           // 0x920
    AccumState accumState;           // 0x938
    RasterState rasterState;         // 0x94C
    int32_t lineStippleIndex;        // 0x9A0
    int32_t lineStippleCount;        // 0x9A4
    uint32_t polygonStipple[32];     // 0x9A8
    TexObjItem* texObjItems;         // 0xA28
    PerTextureMachine** boundTextures; // 0xA2C: four, by target index
    TextureObject** boundTextureObjects; // 0xA30
    TextureObject** defaultTextures; // 0xA34
    PerTextureMachine* currentTexture; // 0xA38
    uint8_t texturing;               // 0xA3C
    uint8_t padA3D[3];
    uint32_t dirtyFlags;             // 0xA40
    uint8_t unusedA44[12];
    IcdVertex vertices[3];           // 0xA50: the current primitive's vertices (icd_vertex.h)
    uint8_t unusedAF8[56];
    int32_t vertexColorShift[4];     // 0xB30
    float vertexColorScale[4];       // 0xB40
    HDC contextDC;                   // 0xB50
    uint32_t unusedB54;
    void* bitmapSurface;             // 0xB58
    void* bitmapBits;                // 0xB5C
    uint8_t translateVector[256];    // 0xB60
    uint8_t inverseTranslateVector[256]; // 0xC60
    uint8_t zeroFromCreation;        // 0xD60: cleared when the server part is built, never read
    uint8_t padD61[3];
    uint32_t pixelShift[4];          // 0xD64
    uint32_t colorWriteMask;         // 0xD74
    uint32_t colorKeepMask;          // 0xD78
    uint8_t colorMasking;            // 0xD7C
    uint8_t padD7D[3];
    int32_t pixelFormat;             // 0xD80
    uint8_t unusedD84[28];
};

// pickProcs slots
enum PickSlot {
    PICK_TEXTURE,
    PICK_FOG,
    PICK_POINTS,
    PICK_LINES,
    PICK_TRIANGLES,
    PICK_BITMAP,
    PICK_BLEND,
    PICK_BUFFERS,
    PICK_STORE,
    PICK_SPANS,
};

// dirtyFlags bits
#define DIRTY_TEXTURE_PARAMS 0x1u
#define DIRTY_TEXTURE_IMAGES 0x2u
#define DIRTY_DRAW_BUFFER 0x4u
#define DIRTY_DEPTH 0x8u
#define DIRTY_STENCIL 0x10u
#define DIRTY_BUFFERS 0x40u
#define DIRTY_STORE 0x80u
#define DIRTY_SPANS 0x100u
#define DIRTY_BLEND 0x200u
#define DIRTY_PIXEL 0x800u
#define DIRTY_ALPHA_TEST 0x1000u
#define DIRTY_COLOR_WRITE 0x2000u
#define DIRTY_FOG 0x4000u
#define DIRTY_CLIP_BOX 0x8000u
#define DIRTY_SCISSOR 0x10000u
#define DIRTY_POINTS 0x1000000u
#define DIRTY_LINES 0x2000000u
#define DIRTY_TRIANGLES 0x4000000u
#define DIRTY_BITMAP 0x8000000u
#define DIRTY_ALL 0xFFFFFFFFu

// enableFlags bits
#define ENABLE_POINT_SMOOTH 0x1u
#define ENABLE_LINE_SMOOTH 0x2u
#define ENABLE_LINE_STIPPLE 0x4u
#define ENABLE_POLYGON_SMOOTH 0x8u
#define ENABLE_POLYGON_STIPPLE 0x10u
#define ENABLE_FOG 0x20u
#define ENABLE_DEPTH_TEST 0x40u
#define ENABLE_STENCIL_TEST 0x80u
#define ENABLE_SCISSOR_TEST 0x100u
#define ENABLE_ALPHA_TEST 0x200u
#define ENABLE_BLEND 0x400u
#define ENABLE_COLOR_LOGIC_OP 0x800u
#define ENABLE_DITHER 0x1000u
#define ENABLE_INDEX_LOGIC_OP 0x2000u
#define ENABLE_TEXTURE_1D 0x4000u
#define ENABLE_TEXTURE_2D 0x8000u

// ---- IcdContext ------------------------------------------------------------------------------
// The eleven words of the mode record, as the client keeps them at 0xC90C.
struct IcdModeRecord {
    int32_t windowWidth;
    int32_t windowHeight;
    uint8_t colorIndexMode;
    uint8_t rgbaMode;
    uint8_t pad[2];
    uint32_t auxBuffers;
    uint8_t hasAccumBuffer;
    uint8_t doubleBuffered;
    uint8_t hasDepthBuffer;
    uint8_t hasStencilBuffer;
    uint8_t hasAlpha;
    uint8_t pad2[3];
    uint32_t colorBits;
    uint32_t redBits;
    uint32_t greenBits;
    uint32_t blueBits;
    uint32_t alphaBits;
};
static_assert(sizeof(IcdModeRecord) == 44, "mode record is eleven words");

struct IcdContext {
    uint8_t client0000[0x1E3];
    uint8_t scissorEnabled;          // 0x01E3
    uint8_t client01E4[0x1C];
    float viewport[4];               // 0x0200: x, y, width, height
    uint8_t client0210[0x10];
    float viewportHalf[4];           // 0x0220: half width, x centre, half height, y centre
    uint8_t client0230[0x1C];
    int32_t scissor[4];              // 0x024C: x, y, width, height
    uint8_t client025C[0x5A64 - 0x25C];
    int32_t clientBiasX;             // 0x5A64
    int32_t clientBiasY;             // 0x5A68
    int32_t maxViewport;             // 0x5A6C
    uint8_t client5A70[0xC874 - 0x5A70];
    int32_t clientClipBox[4];        // 0xC874
    uint8_t clientC884[0xC90C - 0xC884];
    IcdModeRecord modeRecord;        // 0xC90C
    IcdColorBuffer* frontBufferCopyAddr; // 0xC938
    IcdColorBuffer* backBufferCopyAddr;  // 0xC93C
    IcdColorBuffer frontBufferCopy;  // 0xC940
    IcdColorBuffer backBufferCopy;   // 0xCA04
    IcdStencilBuffer stencilCopy;    // 0xCAC8
    uint32_t depthDescription[24];   // 0xCB54: kind, ... words 0, 4, 8, 13 (mask), 14 (maximum)
    IcdAccumBuffer accumCopy;        // 0xCBB4
    uint8_t clientCC2C[0xCFC8 - 0xCC2C];
    IcdDrawable* drawable;           // 0xCFC8
    IcdWindow* window;               // 0xCFCC
    void* windowTranslation;         // 0xCFD0
    uint32_t unusedCFD4;
    DDContext dd;                    // 0xCFD8
};

#define ICD_CHECK_OFFSET(T, f, off) LAYOUT_ASSERT_I386(offsetof(T, f) == (off), #T "." #f)
LAYOUT_ASSERT_I386(sizeof(IcdContext) == 0xDD78, "IcdContext is 0xDD78 bytes");
LAYOUT_ASSERT_I386(sizeof(DDContext) == 0xDA0, "DDContext is 0xDA0 bytes");
ICD_CHECK_OFFSET(IcdContext, scissorEnabled, 0x01E3);
ICD_CHECK_OFFSET(IcdContext, viewport, 0x0200);
ICD_CHECK_OFFSET(IcdContext, viewportHalf, 0x0220);
ICD_CHECK_OFFSET(IcdContext, scissor, 0x024C);
ICD_CHECK_OFFSET(IcdContext, clientBiasX, 0x5A64);
ICD_CHECK_OFFSET(IcdContext, clientBiasY, 0x5A68);
ICD_CHECK_OFFSET(IcdContext, maxViewport, 0x5A6C);
ICD_CHECK_OFFSET(IcdContext, clientClipBox, 0xC874);
ICD_CHECK_OFFSET(IcdContext, modeRecord, 0xC90C);
ICD_CHECK_OFFSET(IcdContext, frontBufferCopyAddr, 0xC938);
ICD_CHECK_OFFSET(IcdContext, backBufferCopyAddr, 0xC93C);
ICD_CHECK_OFFSET(IcdContext, frontBufferCopy, 0xC940);
ICD_CHECK_OFFSET(IcdContext, backBufferCopy, 0xCA04);
ICD_CHECK_OFFSET(IcdContext, stencilCopy, 0xCAC8);
ICD_CHECK_OFFSET(IcdContext, depthDescription, 0xCB54);
ICD_CHECK_OFFSET(IcdContext, accumCopy, 0xCBB4);
ICD_CHECK_OFFSET(IcdContext, drawable, 0xCFC8);
ICD_CHECK_OFFSET(IcdContext, window, 0xCFCC);
ICD_CHECK_OFFSET(IcdContext, windowTranslation, 0xCFD0);
ICD_CHECK_OFFSET(IcdContext, dd, 0xCFD8);

ICD_CHECK_OFFSET(DDContext, ownerContext, 0x000);
ICD_CHECK_OFFSET(DDContext, errorCode, 0x004);
ICD_CHECK_OFFSET(DDContext, drawable, 0x008);
ICD_CHECK_OFFSET(DDContext, mappingChanged, 0x00C);
ICD_CHECK_OFFSET(DDContext, clientMapping, 0x010);
ICD_CHECK_OFFSET(DDContext, windowMapping, 0x020);
ICD_CHECK_OFFSET(DDContext, drawBuffer, 0x030);
ICD_CHECK_OFFSET(DDContext, readBuffer, 0x034);
ICD_CHECK_OFFSET(DDContext, windowWidth, 0x038);
ICD_CHECK_OFFSET(DDContext, windowHeight, 0x03C);
ICD_CHECK_OFFSET(DDContext, colorIndexMode, 0x040);
ICD_CHECK_OFFSET(DDContext, rgbaMode, 0x041);
ICD_CHECK_OFFSET(DDContext, auxBuffers, 0x044);
ICD_CHECK_OFFSET(DDContext, hasAccumBuffer, 0x048);
ICD_CHECK_OFFSET(DDContext, doubleBuffered, 0x049);
ICD_CHECK_OFFSET(DDContext, hasDepthBuffer, 0x04A);
ICD_CHECK_OFFSET(DDContext, hasStencilBuffer, 0x04B);
ICD_CHECK_OFFSET(DDContext, hasAlpha, 0x04C);
ICD_CHECK_OFFSET(DDContext, colorBits, 0x050);
ICD_CHECK_OFFSET(DDContext, redBits, 0x054);
ICD_CHECK_OFFSET(DDContext, greenBits, 0x058);
ICD_CHECK_OFFSET(DDContext, blueBits, 0x05C);
ICD_CHECK_OFFSET(DDContext, alphaBits, 0x060);
ICD_CHECK_OFFSET(DDContext, hw, 0x064);
ICD_CHECK_OFFSET(DDContext, savedModeWords, 0x0C0);
ICD_CHECK_OFFSET(DDContext, clipBox, 0x0E4);
ICD_CHECK_OFFSET(DDContext, windowBiasX, 0x0F4);
ICD_CHECK_OFFSET(DDContext, windowBiasY, 0x0F8);
ICD_CHECK_OFFSET(DDContext, frontBuffer, 0x0FC);
ICD_CHECK_OFFSET(DDContext, backBuffer, 0x100);
ICD_CHECK_OFFSET(DDContext, frontColorBuffer, 0x104);
ICD_CHECK_OFFSET(DDContext, backColorBuffer, 0x1C8);
ICD_CHECK_OFFSET(DDContext, stencilBuffer, 0x28C);
ICD_CHECK_OFFSET(DDContext, depthBuffer, 0x318);
ICD_CHECK_OFFSET(DDContext, accumBuffer, 0x378);
ICD_CHECK_OFFSET(DDContext, pointProc, 0x3F0);
ICD_CHECK_OFFSET(DDContext, lineProc, 0x3F4);
ICD_CHECK_OFFSET(DDContext, triangleProc, 0x3F8);
ICD_CHECK_OFFSET(DDContext, renderPoints, 0x3FC);
ICD_CHECK_OFFSET(DDContext, renderLines, 0x400);
ICD_CHECK_OFFSET(DDContext, renderPolylines, 0x404);
ICD_CHECK_OFFSET(DDContext, renderTriangles, 0x408);
ICD_CHECK_OFFSET(DDContext, renderStrip, 0x40C);
ICD_CHECK_OFFSET(DDContext, renderFan, 0x410);
ICD_CHECK_OFFSET(DDContext, fragmentStore, 0x414);
ICD_CHECK_OFFSET(DDContext, clearProc, 0x418);
ICD_CHECK_OFFSET(DDContext, bitmapProc, 0x41C);
ICD_CHECK_OFFSET(DDContext, renderBitmapProc, 0x420);
ICD_CHECK_OFFSET(DDContext, drawPixelsProc, 0x424);
ICD_CHECK_OFFSET(DDContext, readPixelsProc, 0x428);
ICD_CHECK_OFFSET(DDContext, copyPixelsProc, 0x42C);
ICD_CHECK_OFFSET(DDContext, lineRhoProc, 0x430);
ICD_CHECK_OFFSET(DDContext, polygonRhoProc, 0x434);
ICD_CHECK_OFFSET(DDContext, textureFragmentProc, 0x438);
ICD_CHECK_OFFSET(DDContext, fogVertexProc, 0x43C);
ICD_CHECK_OFFSET(DDContext, fogFragmentProc, 0x440);
ICD_CHECK_OFFSET(DDContext, slowFogFragmentProc, 0x444);
ICD_CHECK_OFFSET(DDContext, blendProc, 0x448);
ICD_CHECK_OFFSET(DDContext, srcBlendFactorProc, 0x44C);
ICD_CHECK_OFFSET(DDContext, dstBlendFactorProc, 0x450);
ICD_CHECK_OFFSET(DDContext, spanStages, 0x454);
ICD_CHECK_OFFSET(DDContext, stippledSpanStages, 0x468);
ICD_CHECK_OFFSET(DDContext, applyScissorProc, 0x478);
ICD_CHECK_OFFSET(DDContext, flushProc, 0x47C);
ICD_CHECK_OFFSET(DDContext, finishProc, 0x480);
ICD_CHECK_OFFSET(DDContext, pickProcs, 0x484);
ICD_CHECK_OFFSET(DDContext, validateProc, 0x4AC);
ICD_CHECK_OFFSET(DDContext, errorProc, 0x4B0);
ICD_CHECK_OFFSET(DDContext, enableFlags, 0x4B8);
ICD_CHECK_OFFSET(DDContext, shadeModel, 0x4BC);
ICD_CHECK_OFFSET(DDContext, projectionType, 0x4C0);
ICD_CHECK_OFFSET(DDContext, rasterPos, 0x4C4);
ICD_CHECK_OFFSET(DDContext, enableBytes, 0x580);
ICD_CHECK_OFFSET(DDContext, scissorBox, 0x5E0);
ICD_CHECK_OFFSET(DDContext, pointSize, 0x5F0);
ICD_CHECK_OFFSET(DDContext, smoothPointSize, 0x5F4);
ICD_CHECK_OFFSET(DDContext, aliasedPointSize, 0x5F8);
ICD_CHECK_OFFSET(DDContext, lineWidth, 0x5FC);
ICD_CHECK_OFFSET(DDContext, smoothLineWidth, 0x600);
ICD_CHECK_OFFSET(DDContext, aliasedLineWidth, 0x604);
ICD_CHECK_OFFSET(DDContext, lineStipplePattern, 0x608);
ICD_CHECK_OFFSET(DDContext, lineStippleRepeat, 0x60C);
ICD_CHECK_OFFSET(DDContext, frontPolygonMode, 0x610);
ICD_CHECK_OFFSET(DDContext, backPolygonMode, 0x614);
ICD_CHECK_OFFSET(DDContext, cullFaceMode, 0x618);
ICD_CHECK_OFFSET(DDContext, frontFace, 0x61C);
ICD_CHECK_OFFSET(DDContext, polygonMode, 0x620);
ICD_CHECK_OFFSET(DDContext, polygonOffsetFactor, 0x624);
ICD_CHECK_OFFSET(DDContext, polygonOffsetUnits, 0x628);
ICD_CHECK_OFFSET(DDContext, depthUnit, 0x62C);
ICD_CHECK_OFFSET(DDContext, polygonDefaults, 0x630);
ICD_CHECK_OFFSET(DDContext, pixelTransfer, 0x6B0);
ICD_CHECK_OFFSET(DDContext, pixelPack, 0x6EC);
ICD_CHECK_OFFSET(DDContext, pixelUnpack, 0x700);
ICD_CHECK_OFFSET(DDContext, pixelMaps, 0x714);
ICD_CHECK_OFFSET(DDContext, readBufferMode, 0x764);
ICD_CHECK_OFFSET(DDContext, hints, 0x76C);
ICD_CHECK_OFFSET(DDContext, textureParams, 0x810);
ICD_CHECK_OFFSET(DDContext, fogState, 0x8D8);
ICD_CHECK_OFFSET(DDContext, stencilState, 0x900);
ICD_CHECK_OFFSET(DDContext, depthState, 0x920);
ICD_CHECK_OFFSET(DDContext, accumState, 0x938);
ICD_CHECK_OFFSET(DDContext, rasterState, 0x94C);
ICD_CHECK_OFFSET(DDContext, lineStippleIndex, 0x9A0);
ICD_CHECK_OFFSET(DDContext, lineStippleCount, 0x9A4);
ICD_CHECK_OFFSET(DDContext, polygonStipple, 0x9A8);
ICD_CHECK_OFFSET(DDContext, texObjItems, 0xA28);
ICD_CHECK_OFFSET(DDContext, boundTextures, 0xA2C);
ICD_CHECK_OFFSET(DDContext, boundTextureObjects, 0xA30);
ICD_CHECK_OFFSET(DDContext, defaultTextures, 0xA34);
ICD_CHECK_OFFSET(DDContext, currentTexture, 0xA38);
ICD_CHECK_OFFSET(DDContext, texturing, 0xA3C);
ICD_CHECK_OFFSET(DDContext, dirtyFlags, 0xA40);
ICD_CHECK_OFFSET(DDContext, vertices, 0xA50);
ICD_CHECK_OFFSET(DDContext, vertexColorShift, 0xB30);
ICD_CHECK_OFFSET(DDContext, vertexColorScale, 0xB40);
ICD_CHECK_OFFSET(DDContext, contextDC, 0xB50);
ICD_CHECK_OFFSET(DDContext, bitmapSurface, 0xB58);
ICD_CHECK_OFFSET(DDContext, bitmapBits, 0xB5C);
ICD_CHECK_OFFSET(DDContext, translateVector, 0xB60);
ICD_CHECK_OFFSET(DDContext, inverseTranslateVector, 0xC60);
ICD_CHECK_OFFSET(DDContext, zeroFromCreation, 0xD60);
ICD_CHECK_OFFSET(DDContext, pixelShift, 0xD64);
ICD_CHECK_OFFSET(DDContext, colorWriteMask, 0xD74);
ICD_CHECK_OFFSET(DDContext, colorKeepMask, 0xD78);
ICD_CHECK_OFFSET(DDContext, colorMasking, 0xD7C);
ICD_CHECK_OFFSET(DDContext, pixelFormat, 0xD80);

LAYOUT_ASSERT_I386(sizeof(FogState) == 40 && sizeof(StencilState) == 32 && sizeof(DepthState) == 24 &&
                       sizeof(AccumState) == 20 && sizeof(RasterState) == 84,
                   "state block sizes");
ICD_CHECK_OFFSET(DepthState, depthClear, 0x08);
ICD_CHECK_OFFSET(DepthState, depthWriteEnable, 0x10);

ICD_CHECK_OFFSET(RasterState, clearColor, 0x2C);
ICD_CHECK_OFFSET(RasterState, colorMask, 0x48);
ICD_CHECK_OFFSET(RasterState, drawBufferMode, 0x4C);

// The DDContext of a context record.
inline DDContext* DDOf(IcdContext* gc) { return gc ? &gc->dd : nullptr; }
