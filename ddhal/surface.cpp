// Surfaces and video memory: CanCreateSurface, CreateSurface, DestroySurface and
// GetAvailDriverMemory.
#include "surface.h"

#include <algorithm>

#include "blt.h"
#include "boardmem.h"
#include "cmdbuf.h"
#include "d3d.h"
#include "flip.h"
#include "pools.h"

namespace {

constexpr uint64_t kQuarter = 4u << 20; // board memory rows may not cross these boundaries
constexpr uint32_t kFlipReserve = 0x200000;

const DDPIXELFORMAT& DisplayFormat() { return Shared().halInfo.vmiData.ddpfDisplay; }
uint32_t BytesPerPixel() { return Shared().bytesPerPixel; }
uintptr_t AlignUp(uintptr_t address, uintptr_t mask) { return (address + mask) & ~mask; }

// Texture alignment mask: 256 bytes at 4 bytes per pixel, else 128.
uintptr_t TextureMask() { return BytesPerPixel() == 4 ? 255 : 127; }

void SetPhysicalAddress(DDRAWI_DDRAWSURFACE_GBL* g) {
    const DriverSharedData& s = Shared();
    if (LPDDRAWI_DDRAWSURFACE_GBL_MORE more = GetSurfaceGblMore(g))
        more->fpPhysicalVidMem = s.nonLocalBusBase + (g->fpVidMem - s.nonLocalBase);
}

// At 4 bytes per pixel no pixel row may cross a 4 MB boundary of board memory: a block of
// `size` bytes at `m` with rows of `pitch` that would cross the boundary B moves up by
// (B − m) mod pitch, so that a row begins exactly on B.
uintptr_t KeepRowsInQuarter(uintptr_t m, uint32_t pitch, uint64_t size) {
    if (BytesPerPixel() != 4) return m;
    const uint64_t offset = m - Shared().boardBase;
    const uint64_t boundary = (offset + kQuarter - 1) / kQuarter * kQuarter;
    if (offset + size > boundary) m += (boundary - offset) % pitch;
    return m;
}

struct RecordResult {
    HRESULT result;
    uint32_t handle;
    SurfaceRecord* record;
};

// Sizes come from the caller's width and height and are computed in 64 bits: a surface whose
// bytes pass what any allocation can hold does not fit, rather than taking the few bytes its
// size would wrap round to.
RecordResult NewRecord(LPDDRAWI_DIRECTDRAW_GBL dd, uint64_t size, bool nonLocal) {
    RecordResult r{};
    if (size > UINT32_MAX) {
        r.result = DDERR_OUTOFVIDEOMEMORY;
        return r;
    }
    r.result = nonLocal ? AllocNonLocalSurfaceRecord(dd, &r.handle, &r.record, (uint32_t)size)
                        : AllocLocalSurfaceRecord(dd, &r.handle, &r.record, (uint32_t)size);
    return r;
}

void Attach(DDRAWI_DDRAWSURFACE_LCL* s, const RecordResult& r) {
    r.record->local = s;
    s->lpGbl->dwReserved1 = r.handle;
}

// The runtime ends a surface's locks as it goes: memory that waited for them goes back too.
void ForgetRecord(DDRAWI_DDRAWSURFACE_LCL* s) {
    BoardMemLocksEnded(s);
    HandleFree(gDD.surfacePool, (uint32_t)s->lpGbl->dwReserved1);
    s->lpGbl->dwReserved1 = 0;
}

// No texture made from the surface reaches it any more (the record names only the last one
// made), and its record goes.
void ForgetTexturedRecord(DDRAWI_DDRAWSURFACE_LCL* s) {
    ForgetTextureSurface(s);
    ForgetRecord(s);
}

// ---- textures -------------------------------------------------------------------------------

uint32_t RowBytes(const DDRAWI_DDRAWSURFACE_GBL* g) {
    return (g->ddpfSurface.dwRGBBitCount + 7) / 8 * g->wWidth;
}

// A level's bytes: rows of 16 bytes at least, one row at least.
uint64_t LevelBytes(uint32_t row, uint32_t height) {
    return uint64_t(std::max<uint32_t>(row, 16)) * std::max<uint32_t>(height, 1);
}

// One surface per level; the levels lie in one block, each row padded to 16 bytes.
HRESULT CreateMipChain(DDHAL_CREATESURFACEDATA* d, bool nonLocal) {
    DDRAWI_DDRAWSURFACE_LCL* first = d->lplpSList[0];
    const DDPIXELFORMAT& format = first->lpGbl->ddpfSurface;
    const bool inherit = !HasOwnPixelFormat(first);
    uint32_t row = RowBytes(first->lpGbl), height = first->lpGbl->wHeight;
    uint64_t total = 0;
    for (DWORD i = 0; i < d->dwSCnt; ++i) {
        DDRAWI_DDRAWSURFACE_GBL* g = d->lplpSList[i]->lpGbl;
        const uint64_t bytes = LevelBytes(row, height);
        g->fpVidMem = (FLATPTR)total;
        g->dwBlockSizeX = (DWORD)bytes;
        g->dwBlockSizeY = 1;
        g->lPitch = (LONG)std::max<uint32_t>(row, 16);
        if (inherit && i > 0) g->ddpfSurface = format;
        g->dwReserved1 = 0;
        total += bytes;
        row /= 2;
        height /= 2;
    }
    const uintptr_t a = TextureMask();
    RecordResult rec = NewRecord(d->lpDD, total + a + 1, nonLocal);
    if (rec.result != DD_OK) return rec.result;
    const uintptr_t base = AlignUp(rec.record->memory, a);
    for (DWORD i = 0; i < d->dwSCnt; ++i) {
        DDRAWI_DDRAWSURFACE_GBL* g = d->lplpSList[i]->lpGbl;
        g->fpVidMem += base;
        if (nonLocal) SetPhysicalAddress(g);
    }
    Attach(first, rec);
    return DD_OK;
}

HRESULT CreateTexture(LPDDRAWI_DIRECTDRAW_GBL dd, DDRAWI_DDRAWSURFACE_LCL* s, bool nonLocal) {
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    const uintptr_t a = TextureMask();
    const bool autoMips = (gDD.sceneOptions & SCENE_AUTO_MIPS) != 0;
    uint32_t row = RowBytes(g), height = g->wHeight, levels = 1;
    uint64_t total = 0;
    if (nonLocal) {
        total = LevelBytes(row, height);
        g->lPitch = (LONG)std::max<uint32_t>(row, 16);
    } else {
        levels = autoMips ? MipLevelCount(g->wWidth, g->wHeight) : 1;
        for (uint32_t i = 0; i < levels; ++i, row /= 2, height /= 2) total += LevelBytes(row, height);
        g->lPitch = (LONG)RowBytes(g);
    }
    RecordResult rec = NewRecord(dd, total + a + 1, nonLocal);
    if (rec.result != DD_OK) return rec.result;
    g->fpVidMem = AlignUp(rec.record->memory, a);
    g->dwBlockSizeX = (DWORD)total;
    g->dwBlockSizeY = 1;
    if (nonLocal) {
        SetPhysicalAddress(g);
        if (autoMips) rec.record->autoMipCount = MipLevelCount(g->wWidth, g->wHeight);
    } else {
        rec.record->autoMipCount = levels > 1 ? levels : 0;
    }
    Attach(s, rec);
    return DD_OK;
}

HRESULT CreateTextures(DDHAL_CREATESURFACEDATA* d) {
    const DriverSharedData& sd = Shared();
    const bool nonLocal = sd.nonLocalBase && (sd.heapOptions & DDHEAPOPT_TEXTURES_NONLOCAL);
    for (DWORD i = 0; i < d->dwSCnt; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* s = d->lplpSList[i];
        s->ddsCaps.dwCaps |= nonLocal ? DDSCAPS_NONLOCALVIDMEM : DDSCAPS_LOCALVIDMEM;
    }
    DDRAWI_DDRAWSURFACE_LCL* first = d->lplpSList[0];
    if (!HasOwnPixelFormat(first)) first->lpGbl->ddpfSurface = DisplayFormat();
    if (first->ddsCaps.dwCaps & DDSCAPS_MIPMAP) return CreateMipChain(d, nonLocal);
    for (DWORD i = 0; i < d->dwSCnt; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* s = d->lplpSList[i];
        if (!HasOwnPixelFormat(s)) s->lpGbl->ddpfSurface = DisplayFormat();
        if (HRESULT r = CreateTexture(d->lpDD, s, nonLocal); r != DD_OK) return r;
    }
    return DD_OK;
}

// ---- Z buffers and YUV surfaces ----------------------------------------------------------------

HRESULT CreateZBuffers(DDHAL_CREATESURFACEDATA* d) {
    const uint32_t b = BytesPerPixel() == 2 ? 127 : 15;
    const uint32_t displayBits = DisplayBits();
    for (DWORD i = 0; i < d->dwSCnt; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* s = d->lplpSList[i];
        DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
        s->ddsCaps.dwCaps = (s->ddsCaps.dwCaps & ~DDSCAPS_NONLOCALVIDMEM) | DDSCAPS_LOCALVIDMEM;
        const uint32_t pitch = (g->wWidth * displayBits / 8 + b) & ~b;
        RecordResult rec = NewRecord(d->lpDD, uint64_t(g->wHeight) * pitch + b + 1, false);
        if (rec.result != DD_OK) return rec.result;
        g->fpVidMem = AlignUp(rec.record->memory, b);
        g->lPitch = (LONG)pitch;
        if (HasOwnPixelFormat(s)) g->ddpfSurface.dwZBufferBitDepth = displayBits;
        Attach(s, rec);
    }
    return DD_OK;
}

// The processor writes a YUV surface through the chip's conversion window, which addresses
// board memory at half scale; the memory holds the converted 32-bit pixels.
HRESULT CreateYuvSurfaces(DDHAL_CREATESURFACEDATA* d) {
    const uintptr_t base = Shared().boardBase;
    for (DWORD i = 0; i < d->dwSCnt; ++i) {
        DDRAWI_DDRAWSURFACE_LCL* s = d->lplpSList[i];
        DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
        if (!IsYuvFormat(g->ddpfSurface)) return DDERR_INVALIDPIXELFORMAT;
        RecordResult rec = NewRecord(d->lpDD, uint64_t(g->wHeight) * ((g->wWidth * 4u + 15) & ~15u) + 16, false);
        if (rec.result != DD_OK) return rec.result;
        g->fpVidMem = base + (AlignUp(rec.record->memory, 31) - base) / 2;
        g->lPitch = (LONG)(g->wWidth * 2);
        s->ddsCaps.dwCaps |= DDSCAPS_WRITEONLY;
        Attach(s, rec);
    }
    return DD_OK;
}

// ---- primary, back buffers and off-screen surfaces ----------------------------------------------

struct Placement {
    uint32_t mask;  // alignment mask
    uint32_t pitch;
    uint64_t size;  // bytes taken
};

Placement PlaceFor(const DDRAWI_DDRAWSURFACE_GBL* g) {
    const uint32_t bpp = BytesPerPixel();
    Placement p;
    p.mask = bpp == 4 ? 255 : bpp == 2 ? 127 : 15;
    p.pitch = (g->wWidth * DisplayBits() / 8 + p.mask) & ~p.mask;
    p.size = uint64_t(p.pitch) * g->wHeight + p.mask + 1 + (bpp == 4 ? p.pitch : 0);
    return p;
}

// A hidden buffer's linear address from its memory (aligned and kept off 4 MB boundaries).
uintptr_t PlaceBuffer(uintptr_t memory, const Placement& p) {
    return KeepRowsInQuarter(AlignUp(memory, p.mask), p.pitch, p.size);
}

// Up to two hidden flip buffers behind a back buffer, while the display driver's free memory
// keeps a 4-byte-per-pixel screen and 2 MB beside them.
void AddHiddenFlipBuffers(LPDDRAWI_DIRECTDRAW_GBL dd, DDRAWI_DDRAWSURFACE_LCL* s, const Placement& p) {
    const DriverSharedData& sd = Shared();
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    int64_t room = (int64_t)(sd.freeHigh - sd.freeLow) - (int64_t(g->wHeight) * g->wWidth * 4 + kFlipReserve) -
                   (int64_t)p.size;
    if (room < 0) return;
    auto* set = static_cast<FlipBufferSet*>(SharedAlloc(sizeof(FlipBufferSet)));
    if (!set) return;
    for (int k = 0; k < 2 && room >= 0; ++k, room -= (int64_t)p.size) {
        uint32_t handle = 0;
        const uintptr_t memory = BoardMemAlloc(dd, (uint32_t)p.size, &handle);
        if (!memory) continue; // a buffer that cannot be had is not added
        AddFlipBuffer(*set, handle, PlaceBuffer(memory, p));
    }
    if (set->count == 0) {
        SharedFree(set);
        return;
    }
    s->dwReserved1 = reinterpret_cast<ULONG_PTR>(set);
}

HRESULT CreatePlainSurface(DDHAL_CREATESURFACEDATA* d, DDRAWI_DDRAWSURFACE_LCL* s) {
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    DriverSharedData& sd = Shared();
    if (s->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        RecordResult rec = NewRecord(d->lpDD, 0, false);
        if (rec.result != DD_OK) return rec.result;
        g->fpVidMem = sd.primaryAddress;
        g->lPitch = sd.halInfo.vmiData.lDisplayPitch;
        s->ddsCaps.dwCaps |= DDSCAPS_LOCALVIDMEM;
        Attach(s, rec);
        return DD_OK;
    }
    const Placement p = PlaceFor(g);
    const DWORD caps = s->ddsCaps.dwCaps;
    RecordResult rec{};
    if (caps & DDSCAPS_NONLOCALVIDMEM) {
        rec = NewRecord(d->lpDD, p.size, true);
    } else {
        rec = NewRecord(d->lpDD, p.size, false);
        if (rec.result == DDERR_OUTOFVIDEOMEMORY && !(caps & DDSCAPS_LOCALVIDMEM)) {
            rec = NewRecord(d->lpDD, p.size, true);
            if (rec.result == DD_OK) s->ddsCaps.dwCaps |= DDSCAPS_NONLOCALVIDMEM;
        } else if (rec.result == DD_OK) {
            s->ddsCaps.dwCaps |= DDSCAPS_LOCALVIDMEM;
        }
    }
    if (rec.result != DD_OK) return rec.result;
    g->lPitch = (LONG)p.pitch;
    if (IsNonLocal(s)) {
        g->fpVidMem = AlignUp(rec.record->memory, p.mask);
        SetPhysicalAddress(g);
    } else {
        g->fpVidMem = PlaceBuffer(rec.record->memory, p);
    }
    Attach(s, rec);
    if (sd.flipSyncOption == 0 && (s->ddsCaps.dwCaps & DDSCAPS_3DDEVICE) && d->dwSCnt == 2)
        AddHiddenFlipBuffers(d->lpDD, s, p);
    return DD_OK;
}

HRESULT CreatePlainSurfaces(DDHAL_CREATESURFACEDATA* d) {
    ResetFlipState();
    for (DWORD i = 0; i < d->dwSCnt; ++i)
        if (HRESULT r = CreatePlainSurface(d, d->lplpSList[i]); r != DD_OK) return r;
    return DD_OK;
}

// ---- destruction ----------------------------------------------------------------------------------

void FreeRecordMemory(LPDDRAWI_DIRECTDRAW_GBL dd, const SurfaceRecord* r, bool board) {
    if (!r->memory) return;
    if (board)
        BoardMemFree(dd, r->memoryHandle);
    else
        NonLocalMemFree(dd, r->memoryHandle, r->memory);
}

void FreeHiddenFlipBuffers(LPDDRAWI_DIRECTDRAW_GBL dd, DDRAWI_DDRAWSURFACE_LCL* s) {
    auto* set = reinterpret_cast<FlipBufferSet*>(s->dwReserved1);
    if (!set) return;
    if (set->count >= 1) BoardMemFree(dd, set->handle1);
    if (set->count >= 2) BoardMemFree(dd, set->handle2);
    SharedFree(set);
    s->dwReserved1 = 0;
}

// Whatever state its memory is in, a texture surface is forgotten: a mode change may have left
// it without any, and the runtime frees it all the same. The answer is the one each state has.
DWORD DestroyTexture(DDHAL_DESTROYSURFACEDATA* d, SurfaceRecord* r) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    const bool nonLocal = IsNonLocal(s), hadAddress = s->lpGbl->fpVidMem != 0, hadMemory = r && r->memory;
    if (r) FreeRecordMemory(d->lpDD, r, !nonLocal);
    ForgetTexturedRecord(s);
    d->ddRVal = DD_OK;
    if (!nonLocal || !hadAddress || hadMemory) return DDHAL_DRIVER_HANDLED;
    return DDHAL_DRIVER_NOTHANDLED; // the runtime frees non-local memory the driver never held
}

// The primary, a back buffer or an off-screen surface: its memory (the primary's record
// holds a back buffer's after an odd number of flips), its hidden flip buffers, its record.
void ForgetPlainSurface(DDHAL_DESTROYSURFACEDATA* d, SurfaceRecord* r) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    const DWORD caps = s->ddsCaps.dwCaps;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    if (r) FreeRecordMemory(d->lpDD, r, primary ? HoldsBoardMemory(r) : (caps & DDSCAPS_LOCALVIDMEM) != 0);
    FreeHiddenFlipBuffers(d->lpDD, s);
    ForgetRecord(s);
}

// A surface of no pixels has no rows to place (its memory would be none, and its address
// the next block's).
bool HasPixels(const DDHAL_CREATESURFACEDATA* d) {
    for (DWORD i = 0; i < d->dwSCnt; ++i) {
        const DDRAWI_DDRAWSURFACE_LCL* s = d->lplpSList[i];
        if (!(s->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) && (s->lpGbl->wWidth == 0 || s->lpGbl->wHeight == 0))
            return false;
    }
    return true;
}

} // namespace

// ---- records ---------------------------------------------------------------------------------------

namespace {
HRESULT AllocSurfaceRecord(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t* handle, SurfaceRecord** record, uint32_t size,
                           bool nonLocal) {
    if (!HandleAlloc(gDD.surfacePool, handle)) return E_OUTOFMEMORY;
    SurfaceRecord* r = LookupAs<SurfaceRecord>(gDD.surfacePool, *handle);
    *r = SurfaceRecord{};
    if (size) {
        uint32_t boardHandle = 0;
        const uintptr_t memory = nonLocal ? NonLocalMemAlloc(dd, size, r) : BoardMemAlloc(dd, size, &boardHandle);
        if (!memory) {
            HandleFree(gDD.surfacePool, *handle);
            return DDERR_OUTOFVIDEOMEMORY;
        }
        if (!nonLocal) r->memoryHandle = boardHandle;
        r->memory = memory;
    }
    *record = r;
    return DD_OK;
}
} // namespace

HRESULT AllocLocalSurfaceRecord(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t* handle, SurfaceRecord** record, uint32_t size) {
    return AllocSurfaceRecord(dd, handle, record, size, false);
}

HRESULT AllocNonLocalSurfaceRecord(LPDDRAWI_DIRECTDRAW_GBL dd, uint32_t* handle, SurfaceRecord** record,
                                   uint32_t size) {
    return AllocSurfaceRecord(dd, handle, record, size, true);
}

uint32_t MipLevelCount(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return 0;
    uint32_t levels = 1;
    while ((width >>= 1) && (height >>= 1)) ++levels;
    return levels;
}

namespace {
// The block that starts nearest below an address, among those surfaces lie in: the records'
// own and the hidden flip buffers behind a record's surface. Blocks do not overlap, so an
// address inside one of them finds that one.
struct BlockSearch {
    uintptr_t address;
    uintptr_t start;
    uint32_t handle;
};

void Consider(BlockSearch& b, uint32_t handle) {
    const uintptr_t start = BoardMemAddress(handle);
    if (start > b.address || (b.handle != DMM_NO_HANDLE && start < b.start)) return;
    b.start = start;
    b.handle = handle;
}

int ConsiderSurfaceBlocks(void* record, uint32_t, uintptr_t user) {
    const auto* r = static_cast<const SurfaceRecord*>(record);
    auto& b = *reinterpret_cast<BlockSearch*>(user);
    if (HoldsBoardMemory(r)) Consider(b, r->memoryHandle);
    const auto* set = r->local ? reinterpret_cast<const FlipBufferSet*>(r->local->dwReserved1) : nullptr;
    if (set && set->count >= 1) Consider(b, set->handle1);
    if (set && set->count >= 2) Consider(b, set->handle2);
    return kVisitContinue;
}
} // namespace

// Flips hand the global objects round a chain and rotate the hidden buffers' addresses into
// them, and a mode change places a record's new memory under whichever surface its own one
// is then, so the record under a surface need not hold its memory; nor has a lower mip level
// a record. The block is found by the address.
uint32_t SurfaceBlock(const DDRAWI_DDRAWSURFACE_LCL* s) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    if (IsNonLocal(s) || g->fpVidMem == Shared().primaryAddress) return DMM_NO_HANDLE;
    if (FourCCFormat(s)) {
        // The YUV window addresses the record's block at half scale, below the block itself.
        const SurfaceRecord* r = RecordOf(g);
        return r && HoldsBoardMemory(r) ? r->memoryHandle : DMM_NO_HANDLE;
    }
    BlockSearch b{g->fpVidMem, 0, DMM_NO_HANDLE};
    HandleEnumerate(gDD.surfacePool, &ConsiderSurfaceBlocks, reinterpret_cast<uintptr_t>(&b));
    return b.handle;
}

SurfaceRecord* RecordOf(const DDRAWI_DDRAWSURFACE_GBL* surface) {
    return LookupAs<SurfaceRecord>(gDD.surfacePool, (uint32_t)surface->dwReserved1);
}

int FreeSurfaceRecord(void* record, uint32_t handle, uintptr_t) {
    // The last process is going: give board memory back to the allocator, which outlives the
    // driver (through the display driver's list while the chip may still use it). Non-local
    // memory goes with the runtime's heap.
    auto* r = static_cast<SurfaceRecord*>(record);
    if (HoldsBoardMemory(r)) BoardMemFree(nullptr, r->memoryHandle);
    HandleFree(gDD.surfacePool, handle);
    return kVisitContinue;
}

// ---- callbacks ------------------------------------------------------------------------------------

DWORD WINAPI CanCreateSurface(DDHAL_CANCREATESURFACEDATA* d) {
    const DDSURFACEDESC* desc = d->lpDDSurfaceDesc;
    const DWORD caps = desc->ddsCaps.dwCaps;
    HRESULT result = DDERR_INVALIDPIXELFORMAT;
    if ((caps & (DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER)) || !d->bIsDifferentPixelFormat)
        result = DD_OK;
    else if (IsYuvFormat(desc->ddpfPixelFormat) && Shared().bytesPerPixel != 1)
        result = DD_OK;
    return Handled(&d->ddRVal, result);
}

DWORD WINAPI CreateSurface(DDHAL_CREATESURFACEDATA* d) {
    DriverSharedData& sd = Shared();
    if (sd.bytesPerPixel == 4) sd.halInfo.vmiData.ddpfDisplay.dwRGBAlphaBitMask = 0xFF000000;
    FreeStagingBuffer();
    if (d->dwSCnt == 0) return Handled(&d->ddRVal, DD_OK);
    if (!HasPixels(d)) return Handled(&d->ddRVal, DDERR_INVALIDPARAMS);
    const DWORD caps = d->lpDDSurfaceDesc->ddsCaps.dwCaps;
    HRESULT result;
    if (caps & DDSCAPS_TEXTURE)
        result = CreateTextures(d);
    else if (caps & DDSCAPS_ZBUFFER)
        result = CreateZBuffers(d);
    else if (HasOwnPixelFormat(d->lplpSList[0]))
        result = CreateYuvSurfaces(d);
    else
        result = CreatePlainSurfaces(d);
    return Handled(&d->ddRVal, result);
}

// The runtime frees the surface's objects whatever this answers: every path forgets the
// surface, and memory the chip may still draw into waits until the chip is past it
// (BoardMemFree), so a chip that never finishes costs the wait and changes no answer.
DWORD WINAPI DestroySurface(DDHAL_DESTROYSURFACEDATA* d) {
    FreeStagingBuffer();
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DropFromContexts(s);
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    SurfaceRecord* r = RecordOf(g);
    const DWORD caps = s->ddsCaps.dwCaps;
    if (caps & DDSCAPS_ZBUFFER) {
        if (r) FreeRecordMemory(d->lpDD, r, true);
        ForgetRecord(s);
        return Handled(&d->ddRVal, DD_OK);
    }
    if (caps & DDSCAPS_TEXTURE) return DestroyTexture(d, r);
    if (HasOwnPixelFormat(s)) {
        if (r) FreeRecordMemory(d->lpDD, r, true);
        ForgetRecord(s);
        return Handled(&d->ddRVal, IsYuvFormat(g->ddpfSurface) ? DD_OK : DDERR_INVALIDPIXELFORMAT);
    }
    // The display leaves the surface before it goes.
    ResetDisplayStart();
    ForgetPlainSurface(d, r);
    d->ddRVal = DD_OK;
    // The runtime finishes the primary's destruction.
    return (caps & DDSCAPS_PRIMARYSURFACE) ? DDHAL_DRIVER_NOTHANDLED : DDHAL_DRIVER_HANDLED;
}

DWORD WINAPI GetAvailDriverMemory(DDHAL_GETAVAILDRIVERMEMORYDATA* d) {
    const DWORD caps = d->DDSCaps.dwCaps;
    d->ddRVal = DD_OK;
    if (caps & DDSCAPS_NONLOCALVIDMEM) return DDHAL_DRIVER_NOTHANDLED; // the runtime answers
    d->dwTotal = d->dwFree = 0;
    if (caps & (DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY)) {
        const DriverSharedData& sd = Shared();
        const auto* m = reinterpret_cast<const DdMemorySizeRecord*>(sd.memorySizeRecord);
        // What the display driver keeps for itself is not the driver's to hand out; a
        // record that counts less than that reports nothing left.
        const uint64_t own = sd.freeHigh - sd.freeLow;
        const uint64_t total = uint64_t(m->totalUnits) * m->unitSize;
        const uint64_t free = m->freeValid ? uint64_t(m->freeUnits) * m->unitSize : 0;
        d->dwTotal = (DWORD)(total > own ? total - own : 0);
        d->dwFree = (DWORD)(free > own ? free - own : 0);
    }
    return DDHAL_DRIVER_HANDLED;
}
