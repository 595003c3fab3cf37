// Flip, GetFlipStatus, Lock, Unlock, GetScanLine and WaitForVerticalBlank.
#include "flip.h"

#include "boardmem.h"
#include "cmdbuf.h"
#include "pools.h"
#include "surface.h"

namespace {

// The hidden buffers rotate behind the current surface: with two, the current surface takes
// buffer 1's memory, buffer 1 buffer 2's and buffer 2 the current surface's; with one, the
// current surface and buffer 1 swap.
void RotateHiddenBuffers(FlipBufferSet* set, DDRAWI_DDRAWSURFACE_GBL* current) {
    const uintptr_t old = current->fpVidMem;
    if (set->count == 2) {
        current->fpVidMem = set->address1;
        set->address1 = set->address2;
        set->address2 = old;
    } else if (set->count == 1) {
        current->fpVidMem = set->address1;
        set->address1 = old;
    }
}

void QueueFlip(uintptr_t target) {
    gDD.flipSequence = (gDD.flipSequence + 1) & 0x7F;
    gDD.queuedStart = BoardOffset(target) | (gDD.flipSequence << FLIP_SEQUENCE_SHIFT);
    gDD.queuedBySequence[gDD.flipSequence] = gDD.queuedStart;
    CmdPut(DdHeader(REG_FLIP_QUEUE), gDD.queuedStart, 0, 0);
}

void WaitYuvReady() {
    AwaitUnit(REG_YUV_CONTROL, [] { return (ReadReg(REG_YUV_CONTROL) & YUV_CONTROL_READY) != 0; });
}

// The YUV conversion window, switched on for the one locked YUV surface. Without an engine
// nothing answers, so neither form waits then.
void EnterYuvMode(DWORD fourcc) {
    const uint32_t value = fourcc == FOURCC_YUY2 ? YUV_CONTROL_YUY2 : YUV_CONTROL_UYVY;
    if (!NoEngine()) WaitYuvReady();
    WriteReg(REG_YUV_CONTROL, value);
    WriteReg(REG_YUV_EXTRA, YUV_EXTRA_LOCKED);
}

void LeaveYuvMode() {
    if (!NoEngine()) WaitYuvReady();
    WriteReg(REG_YUV_CONTROL, Shared().yuvControlRestore);
    WriteReg(REG_YUV_EXTRA, Shared().yuvExtraRestore);
}

// A texture made from the surface learns that the application writes it: its mip levels
// are made again, and non-local texels are copied again.
bool NoteTextureLock(const SurfaceRecord* r, bool nonLocal) {
    HalTexture* t = r ? LookupAs<HalTexture>(gDD.texturePool, r->textureHandle) : nullptr;
    if (!t) return true;
    if (r->autoMipCount) t->state |= TEXSTATE_GENERATE_MIPS;
    if (nonLocal) {
        t->state |= TEXSTATE_UPLOAD;
        if (!r->memory) return false;
    }
    return true;
}

// A YUV lock's refusal (DD_OK: none): the conversion window serves one surface at a time, and
// whole YUV pixels.
HRESULT YuvLockRefusal(const DDPIXELFORMAT& yuv, const DDHAL_LOCKDATA* d) {
    if (!IsYuvFormat(yuv)) return DDERR_INVALIDPIXELFORMAT;
    if (gDD.yuvLocked) return DDERR_SURFACEBUSY;
    if (d->bHasRect && (d->rArea.left & 1)) return DDERR_INVALIDRECT;
    return DD_OK;
}

} // namespace

// ---- display start ------------------------------------------------------------------------------

bool DisplayStartPending() { return (ReadReg(REG_DISPLAY_START) & DISPLAY_START_PENDING) != 0; }
bool InVerticalBlank() { return (ReadReg(REG_DISPLAY_START) & DISPLAY_ACTIVE) == 0; }
namespace {
// Waits (bounded) until the display is in the vertical blank (`blank`) or out of it.
void AwaitBlank(bool blank) {
    AwaitUnit(REG_DISPLAY_START, [blank] { return InVerticalBlank() == blank; });
}
} // namespace
uint32_t CurrentScanLine() { return ReadReg(REG_SCAN_COUNT) - ReadReg(REG_SCAN_BASE); }

void SetDisplayStartNow(uintptr_t address) {
    const uint32_t offset = BoardOffset(address);
    WriteReg(REG_DISPLAY_START, offset);
    gDD.flipSequence = 0;
    gDD.queuedStart = gDD.seenStart = offset;
    WriteReg(REG_FLIP_QUEUE, offset);
}

void ResetDisplayStart() {
    // A chip that never finishes does not keep the display on a surface that goes: what it
    // may still draw there waits in the surface's free until the chip is past it.
    try {
        WaitEngineIdle();
    } catch (const ChipTimeout&) {
    }
    SetDisplayStartNow(Shared().primaryAddress);
}

void ResetFlipState() {
    gDD.flipSequence = 0;
    gDD.queuedStart = gDD.seenStart = 0;
    WriteReg(REG_FLIP_QUEUE, 0);
}

HRESULT CheckFlipPending(uintptr_t address) {
    if (DisplayStartPending() && (address == 0 || address == gDD.shownSurface)) return DDERR_WASSTILLDRAWING;
    return DD_OK;
}

uintptr_t SurfaceAddress(uintptr_t address, LONG pitch, uint32_t bits, LONG left, LONG top) {
    if (bits == 0) bits = DisplayBits();
    return address + (intptr_t)top * pitch + (intptr_t)left * (intptr_t)bits / 8;
}

// ---- callbacks -------------------------------------------------------------------------------------

DWORD WINAPI Flip(DDHAL_FLIPDATA* d) {
    DDRAWI_DDRAWSURFACE_LCL* current = d->lpSurfCurr;
    DDRAWI_DDRAWSURFACE_LCL* target = d->lpSurfTarg;
    if (IsNonLocal(current) || IsNonLocal(target) || !(current->ddsCaps.dwCaps & DDSCAPS_VISIBLE))
        return DDHAL_DRIVER_NOTHANDLED;
    if (IsLost(current) || IsLost(target)) return Handled(&d->ddRVal, DDERR_SURFACELOST);
    ++gDD.flipCounter;
    const uintptr_t address = target->lpGbl->fpVidMem;
    gDD.shownSurface = address;
    CmdReserve(kPacketBytes);
    // Without an engine no packet ever runs: the display start is set directly.
    const bool engine = !NoEngine();
    auto* set = reinterpret_cast<FlipBufferSet*>(target->dwReserved1);
    if (!set) {
        AwaitChip(gDD.registers, REG_BUSY_COUNT, [] { return !EngineBusy(); });
        SetDisplayStartNow(address);
        const uint32_t sync = Shared().flipSyncOption ? DLP_SYNC : 0;
        CmdPut(DdHeader(REG_2D_SRC_XY) | sync, 0, 0, 0);
    } else {
        RotateHiddenBuffers(set, current->lpGbl);
        if (engine)
            QueueFlip(address);
        else
            SetDisplayStartNow(address);
    }
    if (engine) CmdHandOver(false);
    return Handled(&d->ddRVal, DD_OK);
}

DWORD WINAPI GetFlipStatus(DDHAL_GETFLIPSTATUSDATA* d) {
    HRESULT result = DD_OK;
    if (Shared().flipSyncOption && d->dwFlags == DDGFS_CANFLIP && EngineBusy()) result = DDERR_WASSTILLDRAWING;
    return Handled(&d->ddRVal, result);
}

DWORD WINAPI Lock(DDHAL_LOCKDATA* d) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    if (IsLost(s)) return Handled(&d->ddRVal, DDERR_SURFACELOST);
    // The runtime checks the rectangle before it calls; the driver still hands out no memory
    // outside the surface.
    if (d->bHasRect && !RectInside(g, d->rArea)) return Handled(&d->ddRVal, DDERR_INVALIDRECT);
    const bool nonLocal = IsNonLocal(s);
    if (!nonLocal && EngineBusy()) return Handled(&d->ddRVal, DDERR_WASSTILLDRAWING);
    if (!NoteTextureLock(RecordOf(g), nonLocal)) return DDHAL_DRIVER_NOTHANDLED;
    uint32_t bits = DisplayBits();
    if (HasOwnPixelFormat(s) && g->ddpfSurface.dwRGBBitCount) bits = g->ddpfSurface.dwRGBBitCount;
    const DDPIXELFORMAT* yuv = FourCCFormat(s);
    const HRESULT refusal = yuv ? YuvLockRefusal(*yuv, d) : DD_OK;
    if (refusal != DD_OK) return Handled(&d->ddRVal, refusal);
    if (!BoardMemLockHandedOut(s, SurfaceBlock(s))) return Handled(&d->ddRVal, E_OUTOFMEMORY);
    if (yuv) {
        EnterYuvMode(yuv->dwFourCC);
        gDD.yuvLocked = 1;
    }
    const LONG left = d->bHasRect ? d->rArea.left : 0, top = d->bHasRect ? d->rArea.top : 0;
    d->lpSurfData = reinterpret_cast<LPVOID>(SurfaceAddress(g->fpVidMem, g->lPitch, bits, left, top));
    return Handled(&d->ddRVal, DD_OK);
}

DWORD WINAPI Unlock(DDHAL_UNLOCKDATA* d) {
    BoardMemLockEnded(d->lpDDSurface);
    const DDPIXELFORMAT* yuv = FourCCFormat(d->lpDDSurface);
    d->ddRVal = DD_OK;
    if (!yuv) return DDHAL_DRIVER_NOTHANDLED;
    if (!IsYuvFormat(*yuv)) return Handled(&d->ddRVal, DDERR_INVALIDPIXELFORMAT);
    if (gDD.yuvLocked) {
        LeaveYuvMode();
        gDD.yuvLocked = 0;
    }
    return DDHAL_DRIVER_NOTHANDLED;
}

DWORD WINAPI GetScanLine(DDHAL_GETSCANLINEDATA* d) {
    if (InVerticalBlank()) return Handled(&d->ddRVal, DDERR_VERTICALBLANKINPROGRESS);
    d->dwScanLine = CurrentScanLine();
    return Handled(&d->ddRVal, DD_OK);
}

DWORD WINAPI WaitForVerticalBlank(DDHAL_WAITFORVERTICALBLANKDATA* d) {
    switch (d->dwFlags) {
    case DDWAITVB_BLOCKBEGIN:
        if (!NoEngine()) {
            AwaitBlank(false);
            AwaitBlank(true);
        }
        break;
    case DDWAITVB_BLOCKEND:
        if (!NoEngine()) {
            AwaitBlank(true);
            AwaitBlank(false);
        }
        break;
    case DDWAITVB_I_TESTVB:
        d->bIsInVB = InVerticalBlank();
        break;
    default:
        return DDHAL_DRIVER_NOTHANDLED;
    }
    return Handled(&d->ddRVal, DD_OK);
}
