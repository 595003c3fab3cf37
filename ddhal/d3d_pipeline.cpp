// The primitive pipeline: the drawing callbacks (execute buffers, DrawPrimitives,
// DrawOnePrimitive and DrawOneIndexedPrimitive) and SetRenderTarget. Each drawing callback
// builds one or more batches and runs each through the same steps: the check before the
// primitives and the begin (the render target), in an order each callback states, then the
// state packets, the emit loop and the fence.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "cmdbuf.h"
#include "d3d.h"
#include "flip.h"

namespace {

constexpr uint32_t kStateReserve = 512;

// ---- packet shapes ----------------------------------------------------------------------------------
constexpr uint32_t kDepth = DdHeader(REG_DEPTH_OFFSET, REG_DEPTH_PITCH);
constexpr uint32_t kModes = DdHeader(REG_RENDER_MODE, REG_FRAGMENT_OPS, REG_FOG_COLOR);
constexpr uint32_t kKeys = DdHeader(REG_ALPHA_REF, REG_COLOR_KEY_LOW, REG_COLOR_KEY_HIGH);
constexpr uint32_t kTextureSetup = DdHeader(REG_CMD_2D, REG_2D_DST_XY, REG_TEX_EXTRA);
constexpr uint32_t kTexture = DdHeader(REG_TEXTURE_MODE, REG_TEX_PITCH, REG_TEX_LEVEL0);
constexpr uint32_t kPalette = DdHeader(REG_PALETTE_OFFSET, REG_CMD_2D, REG_2D_DST_XY);
constexpr uint32_t Levels(uint32_t first) {
    return DdHeader(REG_TEX_LEVEL(first), REG_TEX_LEVEL(first + 1), REG_TEX_LEVEL(first + 2));
}
constexpr uint32_t kPointLineCommand = DdHeader(REG_PATTERN_MASK, REG_CMD_2D);
constexpr uint32_t kTriangleCommand = DdHeader(REG_CMD_2D);
constexpr uint32_t kFence = DdHeader(REG_FENCE);
constexpr uint32_t kClip = DdHeader(REG_CLIP_MIN, REG_CLIP_MAX);
static_assert(kDepth == 0x18003C00 && kModes == 0x7C246C70 && kKeys == 0x7C646028);
static_assert(kTextureSetup == 0x4C2C8C48 && kTexture == 0x1CD03874 && kPalette == 0x1C8C4818);
static_assert(Levels(1) == 0x0CDCD8D4 && Levels(4) == 0x0CE8E4E0 && Levels(7) == 0x0CF4F0EC);
static_assert(kPointLineCommand == 0x08004878 && kTriangleCommand == 0x04000048 && kFence == 0x1400001C);
static_assert(kClip == 0x08008480);

// Register words.
constexpr uint32_t CMD_LOAD_PALETTE = 11;
constexpr uint32_t CMD_POINTS = 0x8000008;
constexpr uint32_t CMD_LINES = 0xC000008;
constexpr uint32_t PATTERN_ALL = 0xFFFFFFFF;
constexpr uint32_t FO_NO_TEXTURE_ALPHA = 0x1000000, FO_SECOND_PASS = 0x411;
constexpr uint32_t TM_FIRST_PASS = 0x8, TM_SECOND_PASS = 0x400;
constexpr uint32_t TM_FORCED_MIP_NEAREST = 0x12;
constexpr uint32_t RM_FIRST_PASS = 0x2;
constexpr uint32_t DEST_FORMAT_FOG_TABLE = 0x20000000; // opens the fog-table memory to the processor
constexpr uint32_t kRestored = 2;                      // displayStateRestored after a batch

inline uint32_t LowByteCleared(uint32_t w) { return w & ~0xFFu; }

// ---- batches ---------------------------------------------------------------------------------------------
// Primitives from n vertices (or indices): n points, n/2 lines, n − 1 strip lines,
// n/3 triangles, n − 2 strip or fan triangles.
uint32_t PrimitiveCount(uint32_t kind, uint32_t n) {
    switch (kind) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n / 2;
    case D3DPT_LINESTRIP: return n > 0 ? n - 1 : 0;
    case D3DPT_TRIANGLELIST: return n / 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n > 2 ? n - 2 : 0;
    default: return 0;
    }
}

// Bytes from one index record to the next in an indexed draw.
uint32_t IndexStride(uint32_t kind) {
    static constexpr uint32_t kStrides[] = {0, 2, 4, 4, 6, 6, 6};
    return kind < std::size(kStrides) ? kStrides[kind] : 0;
}

uint16_t Word(const uint8_t* p, uint32_t k) {
    uint16_t w;
    std::memcpy(&w, p + 2 * k, 2);
    return w;
}

// The leading indices that name a vertex of the array.
uint32_t IndicesWithin(const uint8_t* indices, uint32_t n, uint32_t vertices) {
    uint32_t i = 0;
    while (i < n && Word(indices, i) < vertices) ++i;
    return i;
}

// The leading execute-buffer records whose vertices lie in the vertex array.
uint32_t RecordsWithin(uint32_t kind, const uint8_t* records, uint32_t count, uint32_t stride, uint32_t vertices) {
    uint32_t r = 0;
    for (const uint8_t* p = records; r < count; ++r, p += stride) {
        bool ok;
        if (kind == D3DPT_POINTLIST)
            ok = uint32_t(Word(p, 0)) + Word(p, 1) <= vertices;
        else
            ok = Word(p, 0) < vertices && Word(p, 1) < vertices && (kind != D3DPT_TRIANGLELIST || Word(p, 2) < vertices);
        if (!ok) break;
    }
    return r;
}

// Bytes of an execute buffer (or vertex buffer) from `offset` on.
uint32_t BytesFrom(LPDDRAWI_DDRAWSURFACE_INT buffer, uint32_t offset) {
    const uint32_t size = Global(buffer)->dwLinearSize;
    return offset <= size ? size - offset : 0;
}

// One instruction of an execute buffer: point, line and triangle records name vertices of
// the transformed-vertex buffer; any other opcode draws nothing.
PrimitiveBatch ExecuteBatch(HalContext& c, const D3DHAL_RENDERPRIMITIVEDATA& d) {
    PrimitiveBatch b{&c, nullptr, nullptr, 0, 0, 1, 0};
    b.vertices = reinterpret_cast<const uint8_t*>(SurfaceMemory(d.lpTLBuf) + d.dwTLOffset);
    b.primitiveData = reinterpret_cast<const uint8_t*>(SurfaceMemory(d.lpExeBuf) + d.dwOffset);
    switch (d.diInstruction.bOpcode) {
    case D3DOP_POINT: b.kind = D3DPT_POINTLIST, b.indexStride = sizeof(D3DPOINT); break;
    case D3DOP_LINE: b.kind = D3DPT_LINELIST, b.indexStride = sizeof(D3DLINE); break;
    case D3DOP_TRIANGLE: b.kind = D3DPT_TRIANGLELIST, b.indexStride = sizeof(D3DTRIANGLE); break;
    default: return b;
    }
    // Only records inside the execute buffer, naming vertices inside the vertex buffer.
    const uint32_t fit = BytesFrom(d.lpExeBuf, d.dwOffset) / b.indexStride;
    const uint32_t vertices = BytesFrom(d.lpTLBuf, d.dwTLOffset) / sizeof(D3DTLVERTEX);
    b.count = RecordsWithin(b.kind, b.primitiveData, std::min<uint32_t>(d.diInstruction.wCount, fit), b.indexStride,
                            vertices);
    return b;
}

// ---- the common entry ---------------------------------------------------------------------------------------
// The context of a drawing call, or null with the result set: 0 without an engine (nothing
// is drawn, no state processed), D3DHAL_CONTEXT_BAD for a handle that names no context,
// DDERR_SURFACELOST for a render target or Z buffer that a mode change left without memory.
HalContext* Enter(ULONG_PTR handle, HRESULT* result) {
    *result = DD_OK;
    if (NoEngine()) return nullptr;
    HalContext* c = LookupContext(handle);
    if (!c) {
        *result = D3DHAL_CONTEXT_BAD;
    } else if (TargetLost(*c)) {
        *result = DDERR_SURFACELOST;
        c = nullptr;
    }
    return c;
}

// Whether the batch's primitives are drawn with the bound texture.
bool ReadsTexture(const PrimitiveBatch& b) {
    const HalContext& c = *b.context;
    return SampledTexture(c) && b.kind >= D3DPT_TRIANGLELIST && c.fillMode == D3DFILL_SOLID &&
           (c.textureModeWord & TM_ENABLE);
}

// A batch drawn with a non-local texture that lacks its board copy binds the texture again,
// which makes the copy (evicting others as binding does). Without memory for it the batch
// is not drawn: the chip would read the stale offsets, or the screen at offset 0. Nor is a
// batch drawn with a board texture that is lost with its surface.
HRESULT TextureReady(const PrimitiveBatch& b) {
    if (!ReadsTexture(b)) return DD_OK;
    if (TextureSurfaceLost(*BoundTexture(*b.context))) return DDERR_SURFACELOST;
    if (!LacksBoardCopy(*BoundTexture(*b.context))) return DD_OK;
    RebindTexture(*b.context);
    const HalTexture* t = BoundTexture(*b.context);
    return t && !LacksBoardCopy(*t) ? DD_OK : DDERR_OUTOFVIDEOMEMORY;
}

void WaitForTargetFlip(const HalContext& c) {
    const uintptr_t target = SurfaceMemory(c.renderTarget);
    AwaitUnit(REG_DISPLAY_START, [target] { return CheckFlipPending(target) != DDERR_WASSTILLDRAWING; });
}

// The steps of a begun batch: the state packets, the emit loop and the fence.
void RunBatch(const PrimitiveBatch& b) {
    SendBatchState(b);
    EmitBatch(b);
    EndBatch(*b.context);
}

// The DrawPrimitive callbacks check a batch after its begin and draw it whatever the check
// answers: they draw in every frame (in a frame the check refuses, its other steps do not
// run). Their begin sends the render target when something before it asked, as the restore
// that ended an earlier batch on an off-screen target always does (a stream also asks itself
// before its first begin); what the check asks for after the begin goes out with the next
// batch.
void CheckAndRunBatch(PrimitiveBatch& b) {
    CheckBeforePrimitives(b);
    RunBatch(b);
}

// ---- the state step ---------------------------------------------------------------------------------------
void ComputePassWords(BatchWords& w) {
    w.firstPassTextureMode = w.textureMode | TM_FIRST_PASS;
    w.secondPassTextureMode = w.firstPassTextureMode | TM_SECOND_PASS;
    w.firstPassRenderMode = w.renderMode | RM_FIRST_PASS | RM_FOG;
    w.secondPassRenderMode = w.renderMode | RM_FOG;
    w.fogColor = 0;
    w.firstPassFragmentOps = w.fragmentOps;
    w.secondPassFragmentOps = LowByteCleared(w.fragmentOps) | FO_SECOND_PASS;
    w.passWordsValid = 1;
}

void PutTexturePackets(HalContext& c, const BatchWords& w) {
    CmdPut(kTextureSetup, CMD_TEXTURE_STATE, 0, c.borderColor);
    CmdPut(kTexture, w.textureMode, c.texturePitch, c.levelOffsets[0]);
    if (c.flags & CTX_LOAD_PALETTE) {
        CmdPut(kPalette, c.paletteOffset, CMD_LOAD_PALETTE, 0);
        c.flags &= ~CTX_LOAD_PALETTE;
    }
    if (w.textureMode & TM_MIPMAPPED) {
        const uint32_t lastLevel = (w.textureMode >> 12) & 0xF;
        CmdPut(Levels(1), c.levelOffsets[1], c.levelOffsets[2], c.levelOffsets[3]);
        if (lastLevel >= 4) CmdPut(Levels(4), c.levelOffsets[4], c.levelOffsets[5], c.levelOffsets[6]);
        if (lastLevel >= 7) CmdPut(Levels(7), c.levelOffsets[7], c.levelOffsets[8], c.levelOffsets[9]);
    }
    c.flags &= ~CTX_SEND_TEXTURE;
}

// Vertices outside the viewport are the application's error, but the chip never draws
// outside what it draws into, nor touches depth outside the Z buffer it tests against: the
// clip rectangle is every batch's, since the textured blits set it to their own rectangles.
void PutClip(const HalContext& c) {
    const DDRAWI_DDRAWSURFACE_GBL* t = Global(c.renderTarget);
    uint32_t width = t->wWidth, height = t->wHeight;
    if (DrawsSupersampled(c)) {
        width *= 2;
        height *= 2;
    } else if (c.zBuffer && (c.renderModeWord & RM_DEPTH_TEST)) {
        width = std::min<uint32_t>(width, Global(c.zBuffer)->wWidth);
        height = std::min<uint32_t>(height, Global(c.zBuffer)->wHeight);
    }
    CmdPut(kClip, Pack2D(0, 0), Pack2D(int32_t(width) - 1, int32_t(height) - 1));
}

void PutCommand(const PrimitiveBatch& b) {
    const HalContext& c = *b.context;
    PutClip(c);
    const uint32_t base = LowByteCleared(c.commandWord) | CMD_CLIP;
    // A point is drawn as a line one pixel long, its end pixel left out whatever LASTPIXEL
    // says: with the end pixel drawn it would cover two.
    if (b.kind == D3DPT_POINTLIST)
        CmdPut(kPointLineCommand, PATTERN_ALL, base | CMD_POINTS | CMD_LAST_PIXEL_OFF, 0);
    else if (b.kind >= D3DPT_TRIANGLELIST && b.kind <= D3DPT_TRIANGLEFAN && c.fillMode == D3DFILL_SOLID)
        CmdPut(kTriangleCommand, base | CMD_TRIANGLES);
    else
        CmdPut(kPointLineCommand, PATTERN_ALL, base | CMD_LINES, 0);
}

} // namespace

// ---- the steps ------------------------------------------------------------------------------------------------

void PutDisplayRestore() {
    const DriverSharedData& s = Shared();
    CmdPut(kDestination, s.screenOffset, s.screenPitch, s.screenDestFormat);
    CmdPut(kFragmentOps, s.fragmentOps2D, 0, 0);
}

bool CheckBeforePrimitives(PrimitiveBatch& b) {
    HalContext& c = *b.context;
    const uint32_t options = gDD.sceneOptions;
    if ((options & SCENE_ODD_FRAMES) && (gDD.d3d.frameCounter & 1) == 0) return false;
    if ((options & SCENE_NO_TWO_PASS) || (c.fragmentOpsWord & FO_BLEND) || (c.renderModeWord & RM_FOG))
        c.flags &= ~CTX_TWO_PASS;
    if (options & SCENE_AUTO_MIPS) c.textureModeWord |= TM_FORCED_MIP_NEAREST;
    if (c.fogTableDirty) {
        if (c.fogTableMode)
            LoadFogTable(c);
        else
            c.fogTableDirty = 0;
    }
    if (c.flags & CTX_PRIMARY) {
        if (gDD.displayStateRestored != kRestored) c.flags |= CTX_SEND_TARGET;
        c.flags &= ~CTX_RESTORE_DISPLAY;
    } else {
        c.flags |= CTX_RESTORE_DISPLAY | CTX_SEND_TARGET;
    }
    return true;
}

void LoadFogTable(HalContext& c) {
    const uintptr_t table = Shared().fogTableBase;
    if (!table) { // no fog-table memory to write
        c.fogTableDirty = 0;
        return;
    }
    WaitEngineIdle();
    const uint32_t saved = ReadReg(REG_DEST_FORMAT);
    WriteReg(REG_DEST_FORMAT, DEST_FORMAT_FOG_TABLE);
    c.fogTableAddress = table;
    BuildFogTable(c);
    WriteReg(REG_DEST_FORMAT, saved);
}

void BeginBatch(HalContext& c) {
    CmdReserve(kStateReserve);
    if (c.flags & CTX_SEND_TARGET) {
        const DriverSharedData& s = Shared();
        const bool supersampled = DrawsSupersampled(c);
        const uint32_t pitch = SurfacePitch(c.renderTarget);
        const uintptr_t colour = supersampled ? c.ssColorAddress : SurfaceMemory(c.renderTarget);
        gDD.d3d.tables.supersampleScale = supersampled ? 2.0f : 1.0f;
        CmdPut(kDestination, uint32_t(colour - s.boardBase), supersampled ? 2 * pitch : pitch, c.destFormatWord);
        // Depth is tested only against a depth buffer that exists.
        const bool ssDepth = (c.flags & CTX_SUPERSAMPLED) && c.ssDepthAddress;
        if ((c.flags & CTX_ZBUFFER) && (ssDepth || c.zBuffer)) {
            const uintptr_t depth = ssDepth ? c.ssDepthAddress : SurfaceMemory(c.zBuffer);
            CmdPut(kDepth, uint32_t(depth - s.boardBase), ssDepth ? 2 * pitch : SurfacePitch(c.zBuffer), 0);
        }
        c.flags = (c.flags & ~CTX_SEND_TARGET) | CTX_SEND_STATE;
    }
    CmdKick();
}

void SendBatchState(const PrimitiveBatch& b) {
    HalContext& c = *b.context;
    BatchWords& w = gDD.d3d.batch;
    CmdReserve(kStateReserve);
    w.renderMode = c.renderModeWord;
    w.fragmentOps = c.fragmentOpsWord;
    w.alphaRef = c.alphaRefWord;
    w.textureMode = c.textureModeWord;
    w.fogColor = c.fogColorWord;
    const HalTexture* t = SampledTexture(c);
    if (t) {
        if (!t->hasAlpha) w.fragmentOps |= FO_NO_TEXTURE_ALPHA;
        if (!c.textureHasColorKey) w.renderMode &= ~RM_COLOR_KEY_BITS;
    } else {
        w.textureMode = 0;
        w.renderMode &= ~RM_COLOR_KEY_BITS;
    }
    const bool textured = ReadsTexture(b);
    if (!textured) w.textureMode = 0;
    w.passWordsValid = 0;
    if ((c.flags & CTX_TWO_PASS) && (w.textureMode & TM_MIPMAPPED)) ComputePassWords(w);
    if (c.flags & CTX_SEND_STATE) {
        CmdPut(kModes, w.renderMode, w.fragmentOps, w.fogColor);
        CmdPut(kKeys, w.alphaRef, c.colorKeyLow, c.colorKeyHigh);
        c.flags &= ~CTX_SEND_STATE;
    }
    if ((c.flags & CTX_SEND_TEXTURE) && textured)
        PutTexturePackets(c, w);
    else
        CmdPut(kTexture, w.textureMode, c.texturePitch, c.levelOffsets[0]);
    PutCommand(b);
}

void EmitBatch(const PrimitiveBatch& b) {
    if (!PickBatchRoutines(b)) return;
    RunEmitLoop(b);
}

void EndBatch(HalContext& c) {
    CmdPut(kFence, c.batchNumber, 0, 0);
    CmdKick();
}

// The chip's destination is the screen again after the restore, so the next batch of any
// callback must send the render target, whichever order its check and begin run in.
void RestoreDisplayState(HalContext& c) {
    if (c.flags & CTX_RESTORE_DISPLAY) {
        CmdReserve(kStateReserve);
        PutDisplayRestore();
        CmdKick();
        c.flags |= CTX_SEND_TARGET;
    }
    gDD.displayStateRestored = kRestored;
}

// ---- callbacks --------------------------------------------------------------------------------------------

DWORD WINAPI D3dRenderPrimitive(D3DHAL_RENDERPRIMITIVEDATA* d) {
    HalContext* c = Enter(d->dwhContext, &d->ddrval);
    if (!c) return DDHAL_DRIVER_HANDLED;
    if (c->zVisible) {
        d->dwStatus &= ~D3DSTATUS_ZNOTVISIBLE;
        return DDHAL_DRIVER_HANDLED;
    }
    PrimitiveBatch b = ExecuteBatch(*c, *d);
    // Checked before the begin: a batch the check skips (the frame skip of the scene options)
    // sends nothing at all, and the render target the check asks for goes out with this
    // batch's begin.
    if (CheckBeforePrimitives(b)) {
        if (const HRESULT ready = TextureReady(b); ready != DD_OK) return Handled(&d->ddrval, ready);
        BeginBatch(*c);
        RunBatch(b);
        RestoreDisplayState(*c);
    }
    return DDHAL_DRIVER_HANDLED;
}

namespace {
HRESULT DrawOne(HalContext& c, PrimitiveBatch& b) {
    WaitForTargetFlip(c);
    if (const HRESULT ready = TextureReady(b); ready != DD_OK) return ready;
    BeginBatch(c);
    CheckAndRunBatch(b);
    RestoreDisplayState(c);
    return DD_OK;
}
} // namespace

DWORD WINAPI D3dDrawOnePrimitive(D3DHAL_DRAWONEPRIMITIVEDATA* d) {
    HalContext* c = Enter(d->dwhContext, &d->ddrval);
    if (!c) return DDHAL_DRIVER_HANDLED;
    PrimitiveBatch b{c, static_cast<const uint8_t*>(d->lpvVertices), nullptr, d->PrimitiveType,
                     PrimitiveCount(d->PrimitiveType, d->dwNumVertices), 0, 0};
    return Handled(&d->ddrval, DrawOne(*c, b));
}

DWORD WINAPI D3dDrawOneIndexedPrimitive(D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA* d) {
    HalContext* c = Enter(d->dwhContext, &d->ddrval);
    if (!c) return DDHAL_DRIVER_HANDLED;
    const auto* indices = reinterpret_cast<const uint8_t*>(d->lpwIndices);
    // Only the leading indices that name one of the vertices given are drawn.
    const uint32_t n = indices ? IndicesWithin(indices, d->dwNumIndices, d->dwNumVertices) : 0;
    PrimitiveBatch b{c,
                     static_cast<const uint8_t*>(d->lpvVertices),
                     indices,
                     d->PrimitiveType,
                     PrimitiveCount(d->PrimitiveType, n),
                     1,
                     IndexStride(d->PrimitiveType)};
    return Handled(&d->ddrval, DrawOne(*c, b));
}

DWORD WINAPI D3dDrawPrimitives(D3DHAL_DRAWPRIMITIVESDATA* d) {
    HalContext* c = Enter(d->dwhContext, &d->ddrval);
    if (!c) return DDHAL_DRIVER_HANDLED;
    WaitForTargetFlip(*c);
    c->flags = (c->flags & ~CTX_RESTORE_DISPLAY) | CTX_SEND_TARGET;
    const uint8_t* p = static_cast<const uint8_t*>(d->lpvData);
    bool begun = false;
    uint32_t restores = 0;
    for (;;) {
        D3DHAL_DRAWPRIMCOUNTS h;
        std::memcpy(&h, p, sizeof h);
        p += sizeof h;
        ProcessRenderStates(*c, h.wNumStateChanges, reinterpret_cast<const D3DSTATE*>(p));
        p += size_t(h.wNumStateChanges) * sizeof(D3DSTATE);
        if (h.wNumVertices == 0) break;
        p = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31));
        PrimitiveBatch b{c, p, nullptr, h.wPrimitiveType, PrimitiveCount(h.wPrimitiveType, h.wNumVertices), 0, 0};
        p += size_t(h.wNumVertices) * sizeof(D3DTLVERTEX);
        // A batch that cannot be drawn is left out; the stream's others are drawn.
        if (const HRESULT ready = TextureReady(b); ready != DD_OK) {
            d->ddrval = ready;
            continue;
        }
        // A state change that had the chip make mip levels put the destination back to the
        // screen: the render target goes out again before the next batch.
        if (!begun || restores != gDD.d3d.destinationRestores) {
            if (begun) c->flags |= CTX_SEND_TARGET;
            BeginBatch(*c);
            begun = true;
            restores = gDD.d3d.destinationRestores;
        }
        CheckAndRunBatch(b);
    }
    if (begun) {
        c->flags |= CTX_RESTORE_DISPLAY;
        RestoreDisplayState(*c);
    }
    return DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI D3dSetRenderTarget(D3DHAL_SETRENDERTARGETDATA* d) {
    HalContext* c = LookupContext(d->dwhContext);
    if (!c) return Handled(&d->ddrval, D3DHAL_CONTEXT_BAD);
    // Nothing changes unless both surfaces can be drawn into by the chip.
    if (UnfitTarget(d->lpDDS) || (SurfaceCaps(d->lpDDS) & DDSCAPS_SYSTEMMEMORY))
        return Handled(&d->ddrval, DDERR_CURRENTLYNOTAVAIL);
    if (d->lpDDSZ && ((SurfaceCaps(d->lpDDSZ) & DDSCAPS_SYSTEMMEMORY) || UnfitZBuffer(d->lpDDSZ)))
        return Handled(&d->ddrval, DDERR_CURRENTLYNOTAVAIL);
    if (d->lpDDS != c->renderTarget) EndSupersampling(*c);
    c->renderTarget = d->lpDDS;
    c->zBuffer = d->lpDDSZ;
    c->flags &= ~CTX_SURFACE_GONE;
    // Depth testing follows the new Z buffer; the context's other chip state stays.
    const bool z = d->lpDDSZ != nullptr;
    c->renderModeWord = z ? c->renderModeWord | RM_DEPTH_TEST : c->renderModeWord & ~RM_DEPTH_TEST;
    c->flags = z ? c->flags | CTX_ZBUFFER | CTX_WITH_Z : c->flags & ~(CTX_ZBUFFER | CTX_WITH_Z);
    c->flags |= CTX_SEND_TARGET;
    return Handled(&d->ddrval, DD_OK);
}
