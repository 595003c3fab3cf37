// The Direct3D side of the driver: the context record, the callbacks the runtime calls
// through the two Direct3D tables, and the steps the callbacks share (textures and their
// residency, render states, the primitive pipeline, scenes and the emitters).
#pragma once

#include <algorithm>
#include <cstddef>

#include "ddhal.h"
#include "pools.h"
#include "surface.h"

// ---- the context record (context pool; its handle is the Direct3D context handle) -------------
// Context flags: what the batch steps must send again and how the emitters are picked
// (the low byte indexes the triangle emitters).
inline constexpr uint32_t CTX_FLAT = 0x1;            // flat shading
inline constexpr uint32_t CTX_ZBUFFER = 0x2;         // depth test against the Z buffer
inline constexpr uint32_t CTX_FOG_OR_SPECULAR = 0x4;
inline constexpr uint32_t CTX_TEXTURE_STATE = 0x8;   // a texture or border colour is set
inline constexpr uint32_t CTX_WRAP_U = 0x10;
inline constexpr uint32_t CTX_WRAP_V = 0x20;
inline constexpr uint32_t CTX_TWO_PASS = 0x40;       // two-pass mip blend
inline constexpr uint32_t CTX_SUPERSAMPLED = 0x80;   // this scene draws into the 2× buffers
inline constexpr uint32_t CTX_ALWAYS = 0x100;
inline constexpr uint32_t CTX_PRIMARY = 0x200;       // the render target is the primary surface
inline constexpr uint32_t CTX_DISPLAY_SIZE = 0x400;  // the render target has the display's size
inline constexpr uint32_t CTX_SEND_STATE = 0x800;
inline constexpr uint32_t CTX_SEND_TARGET = 0x1000;
inline constexpr uint32_t CTX_RESTORE_DISPLAY = 0x2000; // restore the display driver's state after the batch
inline constexpr uint32_t CTX_WITH_Z = 0x4000;
inline constexpr uint32_t CTX_SEND_TEXTURE = 0x8000;
inline constexpr uint32_t CTX_LOAD_PALETTE = 0x10000;
// The render target or the Z buffer was destroyed under the context, which no longer names
// it: nothing is drawn until SetRenderTarget gives the context surfaces again.
inline constexpr uint32_t CTX_SURFACE_GONE = 0x20000;

struct HalContext {
    uint32_t destFormatWord;   // REG_DEST_FORMAT of the render target
    uint32_t word1;
    uint32_t commandWord;      // primitive command base
    uint32_t word3;
    uint32_t renderModeWord;   // REG_RENDER_MODE (bit 0: depth test)
    uint32_t fragmentOpsWord;  // REG_FRAGMENT_OPS
    uint32_t alphaRefWord;     // REG_ALPHA_REF
    uint32_t fogColorWord;     // REG_FOG_COLOR
    uint32_t textureModeWord;  // REG_TEXTURE_MODE
    uint32_t texturePitch;     // of the bound texture
    uint32_t levelOffsets[10]; // of the bound texture
    uint32_t word20;
    uint32_t colorKeyLow, colorKeyHigh; // the chip's key range of the bound texture
    uint32_t paletteOffset;    // board offset of the bound texture's palette
    uint32_t borderColor;
    uint32_t cullMode;         // D3DCULL_*
    uint32_t fillMode;         // D3DFILL_*
    uint32_t words27[8];
    uint32_t zVisible;
    uint32_t flags;            // CTX_*
    LPDDRAWI_DIRECTDRAW_GBL ddObject;
    LPDDRAWI_DDRAWSURFACE_INT renderTarget;
    LPDDRAWI_DDRAWSURFACE_INT zBuffer; // or null
    uint32_t processId;        // the creating process; 0: freed
    uint32_t textureHandle;    // the handle the texture-handle state named
    // The bound texture's handle (0: none). Pools move their records when they grow, so the
    // record is looked up through it at each use.
    uint32_t texture;
    uint32_t textureHasColorKey;
    uint32_t batchNumber;      // what the end of each batch writes into REG_FENCE
    uint32_t ssBufferSize;     // bytes of each supersampled buffer allocated
    uint32_t words46[5];
    uint32_t fogTableDirty;
    uint32_t fogTableMode;     // D3DFOG_*
    uintptr_t fogTableAddress;
    float fogDensity;
    float fogStart;
    float fogEnd;
    uint32_t antialias;        // nonzero asks for supersampled scenes
    uint32_t ssColorHandle;
    uintptr_t ssColorAddress;
    uint32_t ssDepthHandle;
    uintptr_t ssDepthAddress;
};
LAYOUT_ASSERT_I386(sizeof(HalContext) == 248, "HalContext is 248 bytes");
LAYOUT_ASSERT_I386(offsetof(HalContext, flags) == 36 * 4, "flags at word 36");
LAYOUT_ASSERT_I386(offsetof(HalContext, batchNumber) == 44 * 4, "batchNumber at word 44");
LAYOUT_ASSERT_I386(offsetof(HalContext, fogTableDirty) == 51 * 4, "fogTableDirty at word 51");

inline HalContext* LookupContext(ULONG_PTR handle) {
    return handle > 0xFFFFFFFFu ? nullptr : LookupAs<HalContext>(gDD.contextPool, (uint32_t)handle);
}
inline HalTexture* LookupTexture(uint32_t handle) { return LookupAs<HalTexture>(gDD.texturePool, handle); }
// The texture bound to the context, or null.
inline HalTexture* BoundTexture(const HalContext& c) { return c.texture ? LookupTexture(c.texture) : nullptr; }

// The surface behind an interface.
inline DDRAWI_DDRAWSURFACE_LCL* Local(LPDDRAWI_DDRAWSURFACE_INT s) { return s ? s->lpLcl : nullptr; }
inline DDRAWI_DDRAWSURFACE_GBL* Global(LPDDRAWI_DDRAWSURFACE_INT s) { return s->lpLcl->lpGbl; }
inline uintptr_t SurfaceMemory(LPDDRAWI_DDRAWSURFACE_INT s) { return Global(s)->fpVidMem; }
inline uint32_t SurfacePitch(LPDDRAWI_DDRAWSURFACE_INT s) { return (uint32_t)Global(s)->lPitch; }
inline DWORD SurfaceCaps(LPDDRAWI_DDRAWSURFACE_INT s) { return s->lpLcl->ddsCaps.dwCaps; }
// This scene draws into the 2× buffers, of twice the target's width and height.
inline bool DrawsSupersampled(const HalContext& c) { return (c.flags & CTX_SUPERSAMPLED) && c.ssColorAddress; }
// A surface with pixels the 3D engine cannot address: refused as a render target, a Z
// buffer or a texture.
inline bool BeyondEngine(LPDDRAWI_DDRAWSURFACE_INT s) {
    return s && (Global(s)->wWidth > ENGINE_SPAN || Global(s)->wHeight > ENGINE_SPAN);
}
// The render target or its Z buffer was destroyed, or lost its memory in a mode change:
// nothing is drawn.
inline bool TargetLost(const HalContext& c) {
    return (c.flags & CTX_SURFACE_GONE) || IsLost(Local(c.renderTarget)) || (c.zBuffer && IsLost(Local(c.zBuffer)));
}
// A colour surface the engine cannot draw into: one beyond its coordinates, or one whose pixels
// are not the display's (the engine writes the display's pixels into every target).
bool UnfitTarget(LPDDRAWI_DDRAWSURFACE_INT s);
// A depth surface the engine cannot test against: one beyond its coordinates, or one that is
// not a Z buffer (only those have rows of the display's depth, which the engine writes).
inline bool UnfitZBuffer(LPDDRAWI_DDRAWSURFACE_INT s) {
    return BeyondEngine(s) || !(SurfaceCaps(s) & DDSCAPS_ZBUFFER);
}

// ---- packet shapes more than one step writes -----------------------------------------------------
inline constexpr uint32_t kDestination = DdHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_DEST_FORMAT);
inline constexpr uint32_t kFragmentOps = DdHeader(REG_FRAGMENT_OPS);
inline constexpr uint32_t kS3 = DdHeader(REG_V0_S, REG_V1_S, REG_V2_S); // S of the three slots
inline constexpr uint32_t kT3 = DdHeader(REG_V0_T, REG_V1_T, REG_V2_T);
inline constexpr uint32_t kDraw = DdHeader(REG_DRAW);
static_assert(kDestination == 0x0C20442C && kFragmentOps == 0x1400006C && kDraw == 0x140000DC);
static_assert(kS3 == 0x7CD4B494 && kT3 == 0x7CD8B898);

// The packets that give the display driver its destination and 2D fragment operations back.
void PutDisplayRestore();

// ---- callbacks -------------------------------------------------------------------------------------
DWORD WINAPI D3dContextCreate(D3DHAL_CONTEXTCREATEDATA* d);
DWORD WINAPI D3dContextDestroy(D3DHAL_CONTEXTDESTROYDATA* d);
DWORD WINAPI D3dContextDestroyAll(D3DHAL_CONTEXTDESTROYALLDATA* d);
DWORD WINAPI D3dSceneCapture(D3DHAL_SCENECAPTUREDATA* d);
DWORD WINAPI D3dRenderState(D3DHAL_RENDERSTATEDATA* d);
DWORD WINAPI D3dRenderPrimitive(D3DHAL_RENDERPRIMITIVEDATA* d);
DWORD WINAPI D3dTextureCreate(D3DHAL_TEXTURECREATEDATA* d);
DWORD WINAPI D3dTextureDestroy(D3DHAL_TEXTUREDESTROYDATA* d);
DWORD WINAPI D3dTextureSwap(D3DHAL_TEXTURESWAPDATA* d);
DWORD WINAPI D3dTextureGetSurf(D3DHAL_TEXTUREGETSURFDATA* d);
DWORD WINAPI D3dSetRenderTarget(D3DHAL_SETRENDERTARGETDATA* d);
DWORD WINAPI D3dDrawOnePrimitive(D3DHAL_DRAWONEPRIMITIVEDATA* d);
DWORD WINAPI D3dDrawOneIndexedPrimitive(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA* d);
DWORD WINAPI D3dDrawPrimitives(D3DHAL_DRAWPRIMITIVESDATA* d);

// Stores the addresses of the global driver data and the Direct3D callback table into
// DDHALINFO's two Direct3D fields, after filling both.
void FillD3dDriverData(DDHALINFO& info);

// ---- contexts --------------------------------------------------------------------------------------
// REG_DEST_* and the 2D words back to the display driver's values, by direct writes.
void Restore2DRegisters();
// A surface is going: every context that draws into it, as its render target or its Z buffer,
// forgets it and draws nothing until it is given surfaces again.
void DropFromContexts(const DDRAWI_DDRAWSURFACE_LCL* surface);

// ---- textures (and their residency) ----------------------------------------------------------------
inline constexpr uint32_t kPaletteBytes = 1024; // 256 entries: blue, green, red, 255
inline constexpr uint32_t kMinRowBytes = 16;    // rows of 16 bytes or less take 16
// The row step of a texture's level as the chip reads it: level 0's own pitch (a lone level's
// rows are not padded), each further level's half the one before, 16 bytes at least.
inline uint32_t LevelRowBytes(uint32_t pitch0, uint32_t level) {
    return level == 0 ? pitch0 : std::max(pitch0 >> level, kMinRowBytes);
}
// log2 of a texture side (a side of 1 gives 0), as the size fields of REG_TEXTURE_MODE take it.
inline uint32_t Log2Size(uint32_t size) {
    uint32_t n = 0;
    while (size > 1) size >>= 1, ++n;
    return n;
}
void FreeTexturesOfProcess(uint32_t processId);
void FreeTexturesOfContext(uint32_t contextHandle);
void GenerateMipmaps(HalTexture& t);
bool GetSurfaceColorKey(LPDDRAWI_DDRAWSURFACE_INT surface, uint32_t* key);
void ApplyTextureColorKey(HalContext& c, const HalTexture& t);
void UploadTexturePalette(HalContext& c, HalTexture& t);
struct KeyRange {
    uint32_t low, high;
};
KeyRange ColorKeyToTexelRange(const HalTexture& t, uint32_t key);
// Gives the palette buffer back.
void FreeTexturePalette(HalTexture& t);
// A surface is going: every texture made from it forgets it, with the levels and the copy it
// had of its memory, and is drawn and bound no more.
void ForgetTextureSurface(const DDRAWI_DDRAWSURFACE_LCL* surface);

// A non-local texture is read by the chip from its copy in board memory, which it may not
// have (none could be had, or another texture's copy took its memory).
inline bool LacksBoardCopy(const HalTexture& t) { return t.kind == TEXKIND_NONLOCAL && !t.copyAddress; }
// A board texture reads its surface's memory, which a mode change may have left it without:
// it is lost with its surface (its offsets are 0, the screen's) until the surface has memory.
inline bool TextureSurfaceLost(const HalTexture& t) {
    return t.kind == TEXKIND_BOARD && t.surface && IsLost(Local(t.surface));
}
// After a mode change: a board texture's levels lie where its surface's memory is now, laid
// out as TextureCreate lays them. The texels were not copied, so the levels the driver
// generates are marked to be made again. True when the levels moved.
bool FollowSurfaceMemory(HalTexture& t);
// The bound texture when the chip can read it. A texture in system memory has no levels in
// board memory (the chip cannot reach system memory), nor has one whose surface went: each
// is drawn as no texture.
inline HalTexture* SampledTexture(const HalContext& c) {
    HalTexture* t = BoundTexture(c);
    return t && t->surface && t->kind != TEXKIND_SYSTEM ? t : nullptr;
}
int PrepareTexture(HalContext& c, HalTexture& t);
int MakeTextureResident(HalContext& c, HalTexture& t);
int EvictTexture(HalTexture& t);
HalTexture* ChooseEvictionVictim(uint32_t size);
void BusMasterUpload(const HalTexture& t);

// ---- render states ------------------------------------------------------------------------------
int ProcessRenderStates(HalContext& c, uint32_t count, const D3DSTATE* pairs);
// Binds the context's texture again, as setting its handle would (its residency, mip levels,
// palette and key); nothing without a bound texture.
void RebindTexture(HalContext& c);
// The context draws with no texture: it keeps neither the handle nor the levels of the one it
// had.
void UnbindTexture(HalContext& c);
// The bound texture's pitch and level offsets, as the context hands them to the chip.
void LoadTextureLevels(HalContext& c, const HalTexture& t);
void BuildFogTable(HalContext& c);

// ---- the primitive pipeline ------------------------------------------------------------------------
struct PrimitiveBatch {
    HalContext* context;
    const uint8_t* vertices;      // the first vertex
    const uint8_t* primitiveData; // execute buffer: the instruction's records; indexed draw: the indices
    uint32_t kind;                // D3DPT_*
    uint32_t count;               // primitives (execute-buffer points: point records)
    uint32_t indexed;
    uint32_t indexStride;
};

bool CheckBeforePrimitives(PrimitiveBatch& b);
void BeginBatch(HalContext& c);
void SendBatchState(const PrimitiveBatch& b);
void EmitBatch(const PrimitiveBatch& b);
void EndBatch(HalContext& c);
void RestoreDisplayState(HalContext& c);
void LoadFogTable(HalContext& c);

// ---- the emitters ----------------------------------------------------------------------------------
// The triangle emitters. The fast ones send x and y unscaled, with the texture coordinates
// as stored (Plain) or wrap-adjusted in U, V or both; the general one scales x and y and runs
// the texture-coordinate and draw routines picked for the batch.
enum class EmitterVariant { Plain, WrapU, WrapV, WrapUV, General };
// The variant a context flag word picks; CTX_FLAT then picks its flat form.
EmitterVariant EmitterVariantFor(uint32_t flags);
void BuildRoutineTables();
bool PickBatchRoutines(const PrimitiveBatch& b);
// The emit loop of one batch (the routine state is set up by PickBatchRoutines).
void RunEmitLoop(const PrimitiveBatch& b);

// ---- scenes ------------------------------------------------------------------------------------------
void FreeSupersampleBuffers(HalContext& c);
// The render target changes inside a supersampled scene: what the scene drew so far goes down
// into the target it was drawn for, and the rest of the scene is drawn straight.
void EndSupersampling(HalContext& c);
