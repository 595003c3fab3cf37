// Scenes: SceneCapture brackets each Direct3D frame. A scene begin first catches up with a
// display-mode change the display driver signalled; a supersampled scene is drawn into a
// colour and a depth buffer of twice the target's width and height, and its end has the
// chip filter that buffer down into the render target, in tiles of at most 512 × 512
// texels drawn as two textured triangles each.
#include <algorithm>
#include <iterator>
#include <cstring>

#include "boardmem.h"
#include "cmdbuf.h"
#include "d3d.h"
#include "pools.h"
#include "surface.h"

namespace {

constexpr uint32_t kTileSpan = 512;
constexpr uint32_t kSurfacePadding = 128; // surfaces placed again after a mode change
constexpr uint32_t kFilterCommandMask = 0xF6;
constexpr uint32_t kFilterFixedBytes = 48 + 32, kFilterTileBytes = 208, kFilterMinReserve = 2048;

constexpr uint32_t kFilterModes = DdHeader(REG_TEXTURE_MODE, REG_RENDER_MODE, REG_FRAGMENT_OPS);
constexpr uint32_t kFilterTarget = DdHeader(REG_DEST_FORMAT, REG_TEX_PITCH, REG_DEST_PITCH);
constexpr uint32_t kFilterOffset = DdHeader(REG_DEST_OFFSET);
constexpr uint32_t kTileClear = DdHeader(REG_CMD_2D, REG_2D_DST_XY);
constexpr uint32_t kTileCommand = DdHeader(REG_CMD_2D);
constexpr uint32_t kTileTexture = DdHeader(REG_TEX_LEVEL0);
constexpr uint32_t kX3 = DdHeader(REG_V0_X, REG_V1_X, REG_V2_X);
constexpr uint32_t kY3 = DdHeader(REG_V0_Y, REG_V1_Y, REG_V2_Y);
static_assert(kFilterModes == 0x7C6C7074 && kFilterTarget == 0x0C443820 && kFilterOffset == 0x0400002C);
static_assert(kTileClear == 0x08008C48 && kTileCommand == 0x04000048 && kTileTexture == 0x040000D0);
static_assert(kX3 == 0x7CBC9C7C && kY3 == 0x7CC0A080);

// The texture word of the 2× buffer by the target's format: a 512 × 512 texture, linear
// filtering, texturing on.
struct FilterFormat {
    uint32_t destFormat;
    uint32_t bytesPerPixel;
    uint32_t textureWord;
};
constexpr FilterFormat kFilterFormats[] = {
    {DEST_FORMAT_555, 2, 0x11990001},
    {DEST_FORMAT_32BPP, 4, 0x14990001},
    {DEST_FORMAT_565, 2, 0x12990001},
};

uint32_t TargetPitch(const HalContext& c) { return SurfacePitch(c.renderTarget); }
uint32_t BufferSize(const HalContext& c) { return 4 * TargetPitch(c) * Global(c.renderTarget)->wHeight; }

// ---- mode changes ------------------------------------------------------------------------------------------
struct ModeChange {
    HalContext* context;
};

// Board memory taken after a mode change: the allocator's block and handle, and the address
// aligned inside it; all 0 when there is none.
struct NewMemory {
    uintptr_t block;
    uint32_t handle;
    uintptr_t address;
};

NewMemory TakeMemory(const HalContext& c, uint32_t bytes) {
    NewMemory m{};
    m.block = BoardMemAlloc(c.ddObject, bytes + kSurfacePadding, &m.handle);
    if (!m.block) return NewMemory{};
    m.address = (m.block + kSurfacePadding) & ~uintptr_t(kSurfacePadding - 1);
    return m;
}

// The next surface in a surface's block: the levels of a mip chain lie one after another.
const DDRAWI_DDRAWSURFACE_LCL* NextInBlock(const DDRAWI_DDRAWSURFACE_LCL* s) {
    return (s->ddsCaps.dwCaps & DDSCAPS_MIPMAP) ? NextMipLevel(s) : nullptr;
}

uint32_t BlockBytes(const DDRAWI_DDRAWSURFACE_GBL* g) { return g->dwBlockSizeX * g->dwBlockSizeY; }

// The bytes a surface's memory holds. A texture's block holds all its levels, the mip
// chain's surfaces or the levels the driver generates behind level 0, which the chip reads
// from there.
uint32_t MemoryBytes(const DDRAWI_DDRAWSURFACE_LCL* s) {
    const uint32_t rows = (uint32_t)s->lpGbl->lPitch * s->lpGbl->wHeight;
    if (!(s->ddsCaps.dwCaps & DDSCAPS_TEXTURE)) return rows;
    uint32_t block = 0;
    for (const DDRAWI_DDRAWSURFACE_LCL* level = s; level; level = NextInBlock(level)) block += BlockBytes(level->lpGbl);
    return std::max(rows, block);
}

// The surfaces of the block take their places in the new memory (none has an address
// without it).
void PlaceInBlock(const DDRAWI_DDRAWSURFACE_LCL* s, uintptr_t address) {
    for (const DDRAWI_DDRAWSURFACE_LCL* level = s; level; level = NextInBlock(level)) {
        level->lpGbl->fpVidMem = address;
        if (address) address += BlockBytes(level->lpGbl);
    }
}

// The hidden buffers behind a back buffer went with the old memory too: each takes new
// memory of the back buffer's size when the back buffer got some, and the old blocks go
// back (once every lock into them has ended: the application may write through a lock until
// its Unlock). A buffer that cannot be had leaves the set; without any, the set goes and
// flips show the back buffer at once.
void ReplaceHiddenBuffers(const HalContext& c, DDRAWI_DDRAWSURFACE_LCL* s, uint32_t bytes) {
    auto* set = reinterpret_cast<FlipBufferSet*>(s->dwReserved1);
    if (!set) return;
    FlipBufferSet fresh{};
    const uint32_t wanted = s->lpGbl->fpVidMem ? set->count : 0;
    for (uint32_t k = 0; k < wanted; ++k)
        if (const NewMemory m = TakeMemory(c, bytes); m.block) AddFlipBuffer(fresh, m.handle, m.address);
    if (set->count >= 1) BoardMemFree(nullptr, set->handle1);
    if (set->count >= 2) BoardMemFree(nullptr, set->handle2);
    *set = fresh;
    if (fresh.count) return;
    SharedFree(set);
    s->dwReserved1 = 0;
}

// The record's memory is now `block` (0: none), and the block it held goes back. Nothing of
// the driver reaches the old block any more, and the allocator, which outlives modes, frees
// nothing by itself.
void ReplaceRecordMemory(SurfaceRecord& r, uintptr_t block, uint32_t handle) {
    if (HoldsBoardMemory(&r)) BoardMemFree(nullptr, r.memoryHandle);
    r.memory = block;
    r.memoryHandle = handle;
}

// A surface in board memory of the context's process, whose memory the mode change replaces.
bool InBoardMemoryOf(const SurfaceRecord& r, const HalContext& c) {
    const DDRAWI_DDRAWSURFACE_LCL* s = r.local;
    return s && s->dwProcessId == c.processId && !(s->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) &&
           (s->ddsCaps.dwCaps & DDSCAPS_LOCALVIDMEM);
}

// The surface's memory is new; the contents are not copied.
void TakeNewSurfaceMemory(const HalContext& c, SurfaceRecord& r) {
    const uint32_t bytes = MemoryBytes(r.local);
    const NewMemory m = TakeMemory(c, bytes);
    ReplaceRecordMemory(r, m.block, m.handle);
    PlaceInBlock(r.local, m.address);
    ReplaceHiddenBuffers(c, r.local, bytes);
}

int ReplaceSurfaceMemory(void* record, uint32_t, uintptr_t user) {
    auto* r = static_cast<SurfaceRecord*>(record);
    const HalContext& c = *reinterpret_cast<ModeChange*>(user)->context;
    DDRAWI_DDRAWSURFACE_LCL* s = r->local;
    if (!s || s->dwProcessId != c.processId) return kVisitContinue;
    if (s->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        // The screen is the display driver's: the record owns no memory, as when it was made.
        // Flips carry records round the chain, so a back buffer may be destroyed with this one,
        // and an address here would be freed as a board block that never was one.
        s->lpGbl->fpVidMem = Shared().primaryAddress;
        ReplaceRecordMemory(*r, 0, 0);
    } else if (InBoardMemoryOf(*r, c)) {
        TakeNewSurfaceMemory(c, *r);
    }
    return kVisitContinue;
}

// With almost no room, a surface may find none while blocks that others of the change give
// back are still to come. Once every surface has been through (the chip is past what they
// gave back: the engine was drained), a surface left without memory asks once more, and is
// lost only when it does not fit even then.
int RetrySurfaceMemory(void* record, uint32_t, uintptr_t user) {
    auto* r = static_cast<SurfaceRecord*>(record);
    const HalContext& c = *reinterpret_cast<ModeChange*>(user)->context;
    if (!r->memory && InBoardMemoryOf(*r, c)) TakeNewSurfaceMemory(c, *r);
    return kVisitContinue;
}

// The context drawing with the texture, or null.
HalContext* BoundContext(const HalTexture& t, uint32_t handle) {
    HalContext* owner = LookupContext(t.contextHandle);
    return owner && owner->texture == handle ? owner : nullptr;
}

// A context drawing with the texture takes its levels from where they are now.
void ReloadBoundLevels(const HalTexture& t, uint32_t handle) {
    HalContext* owner = BoundContext(t, handle);
    if (!owner) return;
    LoadTextureLevels(*owner, t);
    owner->flags |= CTX_SEND_TEXTURE;
}

// The palette buffer went with the old mode too: the texture takes a new one, and the old
// block goes back. A context drawing with it copies the palette into the new buffer and
// loads it from there before its next draw, as binding does; without a buffer it loads
// none, never the old one.
void ReplacePaletteBuffer(HalTexture& t, uint32_t handle) {
    const uint32_t oldHandle = t.paletteHandle;
    const bool hadBuffer = t.paletteAddress != 0;
    t.paletteAddress = BoardMemAlloc(nullptr, kPaletteBytes, &t.paletteHandle);
    if (!t.paletteAddress) t.paletteHandle = 0;
    if (hadBuffer) BoardMemFree(nullptr, oldHandle);
    t.paletteStamp = 0;
    HalContext* owner = BoundContext(t, handle);
    if (!owner) return;
    UploadTexturePalette(*owner, t);
    owner->flags |= CTX_SEND_TEXTURE;
}

int InvalidateTexture(void* record, uint32_t handle, uintptr_t) {
    auto* t = static_cast<HalTexture*>(record);
    if (t->kind == TEXKIND_NONLOCAL) {
        // The copy goes with the old mode, and its block back to the allocator.
        if (t->copyAddress) BoardMemFree(nullptr, t->copyHandle);
        std::fill(std::begin(t->levelOffset), std::end(t->levelOffset), 0);
        t->copyAddress = 0;
        t->copyHandle = 0;
        t->state |= TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD;
        if (t->autoMipCount) t->state |= TEXSTATE_GENERATE_MIPS;
    } else if (FollowSurfaceMemory(*t)) {
        ReloadBoundLevels(*t, handle);
    }
    // Every palettised texture had a buffer when it was made: one without lost it to a mode
    // change that could not give it another, and tries again here.
    if (t->palettised) ReplacePaletteBuffer(*t, handle);
    return kVisitContinue;
}

void AfterModeChange(HalContext& c) {
    DriverSharedData& s = Shared();
    if (!s.revalidate) return;
    // A wait that runs out leaves the mode change to the next scene begin.
    WaitEngineIdle();
    s.revalidate = 0;
    ModeChange m{&c};
    HandleEnumerate(gDD.surfacePool, &ReplaceSurfaceMemory, reinterpret_cast<uintptr_t>(&m));
    HandleEnumerate(gDD.surfacePool, &RetrySurfaceMemory, reinterpret_cast<uintptr_t>(&m));
    c.flags |= CTX_SEND_TARGET | CTX_WITH_Z;
    HandleEnumerate(gDD.texturePool, &InvalidateTexture, 0);
    c.flags |= CTX_SEND_TEXTURE;
}

// ---- the 2× buffers -------------------------------------------------------------------------------------
void FreeBuffer(uint32_t& handle, uintptr_t& address) {
    if (address) BoardMemFree(nullptr, handle);
    handle = 0;
    address = 0;
}

// Both buffers at the size the target needs now: buffers made for a smaller target are
// given back and made again.
bool AllocateSupersampleBuffers(HalContext& c) {
    if (!c.renderTarget) return false; // it went: nothing is drawn
    // The 3D engine could not address a buffer of more than its coordinates reach.
    const DDRAWI_DDRAWSURFACE_GBL* t = Global(c.renderTarget);
    if (2 * t->wWidth > ENGINE_SPAN || 2 * t->wHeight > ENGINE_SPAN) return false;
    const uint32_t size = BufferSize(c);
    if (c.ssBufferSize < size) FreeSupersampleBuffers(c);
    c.ssBufferSize = size;
    if (!c.ssColorAddress) c.ssColorAddress = BoardMemAlloc(c.ddObject, size, &c.ssColorHandle);
    if (!c.ssDepthAddress) c.ssDepthAddress = BoardMemAlloc(c.ddObject, size, &c.ssDepthHandle);
    return c.ssColorAddress && c.ssDepthAddress;
}

void ClearSupersampleBuffers(HalContext& c) {
    // The last down-filter may still be reading the colour buffer.
    WaitEngineIdle();
    std::memset(reinterpret_cast<void*>(c.ssColorAddress), 0x00, c.ssBufferSize);
    std::memset(reinterpret_cast<void*>(c.ssDepthAddress), 0xFF, c.ssBufferSize);
}

// ---- the down-filter ----------------------------------------------------------------------------------------
struct Tile {
    float x0, x1, top, bottom; // destination
    float width, height;       // source texels
};

// In texel units the chip samples texel i at i, and a pixel at its centre, the vertices'
// whole coordinates. Target pixel k of a tile must sample the 2× buffer at 2k + 0.5, between
// the two texels of its block, so that the bilinear filter weighs the block's four texels
// alike: the coordinates run from 0.5 at the tile's near edges to the source span + 0.5 at
// its far ones.
void PutTriangle(const Tile& t, bool second) {
    constexpr float kNear = 0.5f;
    const float right = t.width + kNear, bottom = t.height + kNear;
    if (!second) {
        CmdPutFloats(kX3, t.x0, t.x1, t.x1);
        CmdPutFloats(kY3, t.top, t.top, t.bottom);
        CmdPutFloats(kS3, kNear, right, right);
        CmdPutFloats(kT3, kNear, kNear, bottom);
    } else {
        CmdPutFloats(kX3, t.x0, t.x1, t.x0);
        CmdPutFloats(kY3, t.top, t.bottom, t.bottom);
        CmdPutFloats(kS3, kNear, right, kNear);
        CmdPutFloats(kT3, kNear, bottom, bottom);
    }
    CmdPut(kDraw, 0);
}

void PutTile(const HalContext& c, const Tile& t, uint32_t texture) {
    CmdContinue(kFilterTileBytes);
    CmdPut(kTileClear, CMD_TEXTURE_STATE, 0);
    CmdPut(kTileCommand, (c.commandWord & ~kFilterCommandMask) | CMD_TRIANGLES);
    CmdPut(kTileTexture, texture);
    PutTriangle(t, false);
    PutTriangle(t, true);
}

bool DownFilterScene(HalContext& c) {
    if (!c.ssColorAddress || TargetLost(c)) return false;
    const FilterFormat* f = nullptr;
    for (const FilterFormat& k : kFilterFormats)
        if (k.destFormat == (c.destFormatWord & DEST_FORMAT_PIXEL_MASK)) f = &k;
    if (!f) return false;
    const uint32_t pitch = TargetPitch(c), width = Global(c.renderTarget)->wWidth;
    const uint32_t height = Global(c.renderTarget)->wHeight;
    const uint32_t tiles = ((2 * width + kTileSpan - 1) / kTileSpan) * ((2 * height + kTileSpan - 1) / kTileSpan);
    const uint32_t total = std::max(kFilterFixedBytes + kFilterTileBytes * tiles, kFilterMinReserve);
    CmdReserve(std::min(total, Ring().bufferSize - kRingSlack));
    CmdPut(kFilterModes, f->textureWord, RM_ENGINE_DRAW, 0);
    CmdPut(kFilterTarget, c.destFormatWord, 2 * pitch, pitch);
    CmdPut(kFilterOffset, BoardOffset(SurfaceMemory(c.renderTarget)));
    for (uint32_t w = 0, a = 0; w < 2 * height;) {
        const uint32_t rows = std::min(2 * height - w, kTileSpan), bottom = a + rows / 2;
        for (uint32_t e = 0, x0 = 0; e < 2 * width;) {
            const uint32_t columns = std::min(2 * width - e, kTileSpan), x1 = x0 + columns / 2;
            const uint32_t texture = BoardOffset(c.ssColorAddress + f->bytesPerPixel * e + 2 * pitch * w);
            PutTile(c, Tile{float(x0), float(x1), float(a), float(bottom), float(columns), float(rows)}, texture);
            x0 = x1;
            e += columns;
        }
        a = bottom;
        w += rows;
    }
    CmdContinue(2 * kPacketBytes);
    PutDisplayRestore();
    CmdKick();
    c.flags |= CTX_SEND_STATE | CTX_SEND_TARGET | CTX_WITH_Z | CTX_SEND_TEXTURE;
    gDD.displayStateRestored = 0;
    return true;
}

// ---- scene begin and end ---------------------------------------------------------------------------------
HRESULT SceneBegin(ULONG_PTR handle) {
    HalContext* c = LookupContext(handle);
    if (!c) return D3DHAL_CONTEXT_BAD;
    AfterModeChange(*c);
    gDD.displayStateRestored = 0;
    if (gDD.d3d.frameCounter == 0) gDD.flipCounter = 0;
    // Only this scene's choice counts: a scene that is not supersampled draws into the target.
    c->flags &= ~CTX_SUPERSAMPLED;
    if (c->antialias && !(gDD.sceneOptions & SCENE_NO_SUPERSAMPLING) && AllocateSupersampleBuffers(*c)) {
        ClearSupersampleBuffers(*c);
        c->flags |= CTX_SUPERSAMPLED;
    }
    return DD_OK;
}

// The scene was begun supersampled and still asks to be: its end filters it down.
bool FiltersDown(const HalContext& c) {
    return c.antialias && !(gDD.sceneOptions & SCENE_NO_SUPERSAMPLING) && (c.flags & CTX_SUPERSAMPLED);
}

HRESULT SceneEnd(ULONG_PTR handle) {
    ++gDD.d3d.frameCounter;
    gDD.displayStateRestored = 0;
    HalContext* c = LookupContext(handle);
    if (!c) return D3DHAL_CONTEXT_BAD;
    if (FiltersDown(*c)) DownFilterScene(*c);
    return DD_OK;
}

} // namespace

// The 2× buffers have the old target's size, and what they hold belongs to it. Made again for
// the new one they would lose what was drawn, and a mid-scene allocation may fail; the scene
// ends as if they could not be had, and the next scene begin makes them fit the new target.
void EndSupersampling(HalContext& c) {
    if (FiltersDown(c)) DownFilterScene(c);
    c.flags &= ~CTX_SUPERSAMPLED;
}

void FreeSupersampleBuffers(HalContext& c) {
    FreeBuffer(c.ssColorHandle, c.ssColorAddress);
    FreeBuffer(c.ssDepthHandle, c.ssDepthAddress);
    c.ssBufferSize = 0;
}

DWORD WINAPI D3dSceneCapture(D3DHAL_SCENECAPTUREDATA* d) {
    switch (d->dwFlag) {
    case D3DHAL_SCENE_CAPTURE_START: return Handled(&d->ddrval, SceneBegin(d->dwhContext));
    case D3DHAL_SCENE_CAPTURE_END: return Handled(&d->ddrval, SceneEnd(d->dwhContext));
    default: return DDHAL_DRIVER_HANDLED;
    }
}
