// Blt, GetBltStatus and SetColorKey; the blit job, its dispatch, fills and 2D copies.
#include "blt.h"

#include "boardmem.h"
#include "cmdbuf.h"
#include "surface.h"

namespace {

// Pairs a ROP code the driver accepts with the chip's operation bits; for example SRCCOPY maps to
// 0xC00.
struct RopEntry {
    uint32_t code;
    uint32_t chip; // the low four bits of the ROP3 index, in bits 8-11
};

// The eleven operations the driver announces; BLACKNESS and WHITENESS are fills.
constexpr RopEntry kRops[] = {
    {BLACKNESS, 0x000}, {NOTSRCERASE, 0x100}, {NOTSRCCOPY, 0x300}, {SRCERASE, 0x400},
    {DSTINVERT, 0x500}, {SRCINVERT, 0x600},   {SRCAND, 0x800},     {MERGEPAINT, 0xB00},
    {SRCCOPY, 0xC00},   {SRCPAINT, 0xE00},    {WHITENESS, 0xF00},
};

// Answers true only for the nine announced ROPs that read a source. BLACKNESS, WHITENESS and any
// unannounced code answer false, so Blt then sets up no source for them.
bool IsSourceRop(uint32_t rop) {
    for (const RopEntry& e : kRops)
        if (e.code == rop) return rop != BLACKNESS && rop != WHITENESS;
    return false;
}

// The blit words of each display format: word = (word & and) | or.
struct FormatSetup {
    uint32_t bits;
    bool is565;
    uint32_t renderAnd, renderOr, formatAnd, formatOr, textureAnd, textureOr;
};
// Holds one entry per display format, with 16 bits appearing twice and told apart by is565.
// Setup2DFormat applies each word as (word & and) | or.
constexpr FormatSetup kFormatSetups[] = {
    {8, false, 0xFFFEFFFF, 0x20000000, 0xFC3FFFFF, 0, 0xCDFFFFFF, 0x0D000014},
    {16, true, 0xDFFEFFFF, 0, 0xFF3FFFFF, DEST_FORMAT_565, 0xD2FFFFEB, TEXFMT_RGB565 << TEXMODE_FORMAT_SHIFT},
    {16, false, 0xFFFFFFFF, 0, 0xFD3FFFFF, DEST_FORMAT_555, 0xD1FFFFEB, TEXFMT_ARGB1555 << TEXMODE_FORMAT_SHIFT},
    {32, false, 0xDFFEFFFF, 0, 0xFE3FFFFF, DEST_FORMAT_32BPP, 0xD4FFFFEB, TEXFMT_ARGB8888 << TEXMODE_FORMAT_SHIFT},
};
constexpr uint32_t kScreenFormatBits = 0xC00000; // bits 22-23 come from the screen's format
constexpr uint32_t kAlignedFormatBit = 0x800000; // cleared for offsets off a 128-byte boundary

constexpr uint32_t kInitialRenderMode = 0x10000000;
constexpr uint32_t kInitialTextureMode = 0x00990001; // a 512 × 512 texture

// A blit may touch a surface that has memory, through a rectangle inside it; the chip is
// given nothing before this holds.
HRESULT CheckBltRect(const DDRAWI_DDRAWSURFACE_LCL* s, const RECTL& r) {
    // The lost-surface test comes first, so a lost surface reports DDERR_SURFACELOST even when its
    // rectangle is also out of bounds.
    if (IsLost(s)) return DDERR_SURFACELOST;
    return RectInside(s->lpGbl, r) ? DD_OK : DDERR_INVALIDRECT;
}

// Of a rectangle CheckBltRect accepted.
BltRect RectOf(const DDRAWI_DDRAWSURFACE_LCL* s, const RECTL& r) {
    const DDRAWI_DDRAWSURFACE_GBL* g = s->lpGbl;
    // Turns the exclusive right and bottom edges into sizes. For example, left 10 and right 30
    // give width 20, and the offset is the surface's place in board memory.
    return BltRect{BoardOffset(g->fpVidMem), (uint32_t)g->lPitch, (uint32_t)r.left, (uint32_t)r.top,
                   (uint32_t)(r.right - r.left), (uint32_t)(r.bottom - r.top)};
}

// Blt uses this to tell whether clipping changed the destination from the one originally asked
// for.
bool SameRect(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// When several rotation flags are set, the first of 90, 180 and 270 in that order wins.
uint32_t RotationOf(DWORD fx) {
    if (fx & DDBLTFX_ROTATE90) return BLT_ROTATE_90;
    if (fx & DDBLTFX_ROTATE180) return BLT_ROTATE_180;
    if (fx & DDBLTFX_ROTATE270) return BLT_ROTATE_270;
    return 0;
}

// The source of a ROP blit. 0: go on; otherwise the callback's answer (`*result` set when handled).
enum class SourceAnswer { Proceed, NotHandled, Result };

SourceAnswer TakeSource(DDHAL_BLTDATA* d, BltJob& j, HRESULT* result) {
    const DDRAWI_DDRAWSURFACE_LCL* src = d->lpDDSrcSurface;
    const DDRAWI_DDRAWSURFACE_LCL* dst = d->lpDDDestSurface;
    // A missing source or one in non-local memory is left to the caller as not handled, before any
    // rectangle is checked.
    if (!src || IsNonLocal(src)) return SourceAnswer::NotHandled;
    if (HRESULT r = CheckBltRect(src, d->rSrc); r != DD_OK) {
        *result = r;
        return SourceAnswer::Result;
    }
    j.src = RectOf(src, d->rSrc);
    // Compares the global objects, so two local surfaces over the same memory count as one
    // surface.
    j.sameSurface = src->lpGbl == dst->lpGbl;
    // Pixel-format and system-memory checks on the destination run only after the source rectangle
    // has passed.
    if (HasOwnPixelFormat(dst) || (dst->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY)) {
        *result = DDERR_INVALIDPIXELFORMAT;
        return SourceAnswer::Result;
    }
    if (const DDPIXELFORMAT* fourcc = FourCCFormat(src); fourcc && IsYuvFormat(*fourcc)) {
        const SurfaceRecord* r = RecordOf(src->lpGbl);
        if (!r || !r->memory) {
            *result = E_FAIL;
            return SourceAnswer::Result;
        }
        j.yuvAddress = r->memory;
        j.yuvOffset = BoardOffset(r->memory);
        // The YUV source is read with a pitch of four bytes per pixel of surface width, for
        // example 320 wide gives 1280.
        j.yuvPitch = src->lpGbl->wWidth * 4u;
        j.fourcc = fourcc->dwFourCC;
        j.flags |= BLT_YUV_SOURCE;
    }
    // Equal sizes copy and any difference stretches; for example, 64×64 to 128×64 is a stretch.
    j.flags |= (j.src.width == j.dst.width && j.src.height == j.dst.height) ? BLT_COPY : BLT_STRETCH;
    // Every textured road (stretches, rotations, YUV copies) needs the tiled form beyond 512.
    if (j.src.left + j.src.width > kTextureSpan || j.src.top + j.src.height > kTextureSpan) j.flags |= BLT_TILED;
    if (d->dwFlags & DDBLT_DDFX) {
        j.flags |= RotationOf(d->bltFX.dwDDFX);
        // Rotation combined with the tiled form is reported as not handled, after the flags have
        // already been set on the job.
        if ((j.flags & BLT_ROTATION) && (j.flags & BLT_TILED)) return SourceAnswer::NotHandled;
    }
    return SourceAnswer::Proceed;
}

} // namespace

// Puts back the starting words that Setup2DFormat later masks and ORs into. It does not clear
// DDOPT_BLIT_FORMAT_SET.
void ResetBlitState() {
    gDD.blitFormat = 0;
    gDD.blitRenderMode = kInitialRenderMode;
    gDD.blitTextureMode = kInitialTextureMode;
}

uint32_t TranslateRop(uint32_t rop) {
    for (const RopEntry& e : kRops)
        if (e.code == rop) return e.chip;
    // Any code missing from the table falls back to SRCCOPY's chip code.
    return kRops[8].chip; // SRCCOPY
}

void Setup2DFormat(const BltJob& j) {
    for (const FormatSetup& f : kFormatSetups) {
        // 8- and 32-bit entries match whatever is565 holds; at 16 bits only the entry whose layout
        // agrees is applied.
        if (f.bits != j.bits || (f.bits == 16 && f.is565 != j.is565)) continue;
        gDD.blitRenderMode = (gDD.blitRenderMode & f.renderAnd) | f.renderOr;
        gDD.blitFormat = (gDD.blitFormat & f.formatAnd) | f.formatOr;
        gDD.blitTextureMode = (gDD.blitTextureMode & f.textureAnd) | f.textureOr;
    }
    // Bits 22-23 are ORed in from the screen's format after the table masks are applied.
    gDD.blitFormat |= Shared().screenDestFormat & kScreenFormatBits;
    // Once this option bit is set, DispatchBlt skips this setup on later blits.
    Shared().optionBits |= DDOPT_BLIT_FORMAT_SET;
}

uint32_t KeyedFormat(const BltJob& j) {
    // The key field is cleared first. A destination key is checked before a source key, although
    // Blt sets at most one of them.
    const uint32_t f = gDD.blitFormat & ~DEST_FORMAT_KEY_MASK;
    if (j.flags & BLT_DEST_KEY) return f | DEST_FORMAT_KEY_DEST;
    if (j.flags & BLT_SOURCE_KEY) return f | DEST_FORMAT_KEY_SOURCE;
    return f;
}

bool RectsOverlap(const BltRect& a, const BltRect& b) {
    // Right and bottom edges are inclusive and signed. For example, a at left 0 with width 10 ends
    // at 9, so b at left 10 does not overlap.
    const int32_t aRight = int32_t(a.left + a.width) - 1, aBottom = int32_t(a.top + a.height) - 1;
    const int32_t bRight = int32_t(b.left + b.width) - 1, bBottom = int32_t(b.top + b.height) - 1;
    return !(aRight < int32_t(b.left) || int32_t(a.left) > bRight || aBottom < int32_t(b.top) ||
             int32_t(a.top) > bBottom);
}

void FillBlt(const BltJob& j) {
    const DriverSharedData& s = Shared();
    // Space for all four packets is reserved before any is written, then one kick submits them
    // together.
    CmdReserve(4 * kPacketBytes);
    CmdPut(DdHeader(REG_CMD_2D, REG_DEST_FORMAT, REG_COLOR_KEY), CMD_2D_FILL, KeyedFormat(j), j.colorKey);
    CmdPut(DdHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_FG_COLOR), j.dst.offset, j.dst.pitch, j.fillColor);
    CmdPut(DdHeader(REG_FRAGMENT_OPS, REG_2D_SIZE, REG_2D_DST_XY), 0, Pack2D(j.dst.width, j.dst.height),
           Pack2D(j.dst.left, j.dst.top));
    // Points the destination format, offset and pitch back at the screen once the fill is queued.
    CmdPut(DdHeader(REG_DEST_FORMAT, REG_DEST_OFFSET, REG_DEST_PITCH), s.screenDestFormat, s.screenOffset,
           s.screenPitch);
    CmdKick();
}

void CopyBlt(BltJob& j) {
    // A 16-bit YUV source skips the 2D engine and takes the textured path, in tiled form when the
    // source reaches past 512.
    if ((j.flags & BLT_YUV_SOURCE) && j.bits == 16) {
        if (j.flags & BLT_TILED)
            TiledStretchBlt(j);
        else
            TexturedBlt(j);
        return;
    }
    const DriverSharedData& s = Shared();
    BltRect src = j.src, dst = j.dst;
    uint32_t direction = 0;
    // Within one surface, a destination less than a row or column ahead of the source is
    // copied from the far edge back, so no source pixel is overwritten before it is read.
    if (j.sameSurface) {
        // For example, with src.left 10, dst.left 15 and width 20, the gap of 5 is under 20. The
        // copy then starts at source 29 and destination 34, and direction bit 2 is set.
        if (dst.left > src.left && dst.left - src.left < dst.width) {
            src.left += dst.width - 1;
            dst.left += dst.width - 1;
            direction |= 2;
        }
        if (dst.top > src.top && dst.top - src.top < dst.height) {
            src.top += dst.height - 1;
            dst.top += dst.height - 1;
            direction |= 1;
        }
    }
    const bool yuv = (j.flags & BLT_YUV_SOURCE) != 0;
    CmdReserve(6 * kPacketBytes);
    CmdPut(DdHeader(REG_CMD_2D, REG_DEST_FORMAT, REG_COLOR_KEY), j.chipRop | CMD_2D_OPERATION, KeyedFormat(j),
           j.colorKey);
    // A YUV source is read from its own memory record with its own pitch instead of the surface
    // rectangle.
    CmdPutTwo(DdHeader(REG_SRC_OFFSET, REG_SRC_PITCH), yuv ? j.yuvOffset : src.offset, yuv ? j.yuvPitch : src.pitch);
    CmdPut(DdHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_2D_DIRECTION), dst.offset, dst.pitch, direction);
    CmdPut(DdHeader(REG_2D_SIZE, REG_2D_SRC_XY, REG_2D_DST_XY), Pack2D(dst.width, dst.height),
           Pack2D(src.left, src.top), Pack2D(dst.left, dst.top));
    CmdPut(DdHeader(REG_DEST_FORMAT, REG_SRC_OFFSET, REG_SRC_PITCH), s.screenDestFormat, s.screenOffset,
           s.screenPitch);
    // Together with the packet before it, this resets direction to 0 and returns the source and
    // destination registers to the screen.
    CmdPut(DdHeader(REG_2D_DIRECTION, REG_DEST_OFFSET, REG_DEST_PITCH), 0, s.screenOffset, s.screenPitch);
    CmdKick();
}

void FreeStagingBuffer() {
    // Does nothing when no buffer is held. Zeroing every field makes the next staging call
    // allocate afresh.
    if (!gDD.stagingAddress) return;
    BoardMemFree(nullptr, gDD.stagingHandle);
    gDD.stagingAddress = gDD.stagingAligned = 0;
    gDD.stagingHandle = 0;
    gDD.stagingSize = 0;
}

// A stretch within one surface whose rectangles overlap reads a copy of its source.
bool StageOverlappingSource(BltJob& j) {
    // Rows are rounded up to 16 bytes. For example, 16 bits × 100 pixels gives 200 bytes, which
    // becomes 208.
    const uint32_t row = (j.bits * j.src.width / 8 + 15) & ~15u;
    const uint32_t size = row * j.src.height;
    // An existing buffer is kept when it is large enough; a larger need replaces it.
    if (!gDD.stagingAddress || gDD.stagingSize < size) {
        FreeStagingBuffer();
        uint32_t handle = 0;
        // The extra 16 bytes leave room to round the start up to a 16-byte boundary and still fit
        // size bytes.
        const uintptr_t address = BoardMemAlloc(j.dd, size + 16, &handle);
        if (!address) return false;
        gDD.stagingAddress = address;
        gDD.stagingAligned = (address + 15) & ~uintptr_t(15);
        gDD.stagingSize = size;
        gDD.stagingHandle = handle;
    }
    const uint32_t staging = BoardOffset(gDD.stagingAligned);
    CmdReserve(3 * kPacketBytes);
    // The copy into staging is made without colour keying, using the current blit format.
    CmdPut(DdHeader(REG_CMD_2D, REG_DEST_FORMAT, REG_SRC_OFFSET), CMD_2D_COPY, gDD.blitFormat & ~DEST_FORMAT_KEY_MASK,
           j.src.offset);
    CmdPut(DdHeader(REG_SRC_PITCH, REG_DEST_OFFSET, REG_DEST_PITCH), j.src.pitch, staging, row);
    CmdPut(DdHeader(REG_2D_SIZE, REG_2D_SRC_XY, REG_2D_DST_XY), Pack2D(j.src.width, j.src.height),
           Pack2D(j.src.left, j.src.top), 0);
    CmdKick();
    // The stretch then reads the staging copy from origin 0,0 with the padded row pitch.
    j.src = BltRect{staging, row, 0, 0, j.src.width, j.src.height};
    return true;
}

bool DispatchBlt(BltJob& j) {
    const uint32_t op = j.flags & BLT_OP_MASK;
    DriverSharedData& s = Shared();
    // Only copies and stretches use the chip ROP; fills do not read it.
    if (op == BLT_COPY || op == BLT_STRETCH) j.chipRop = TranslateRop(j.rop);
    j.bits = DisplayBits();
    // The 565 layout is read from the shared options only at 16 bits.
    if (j.bits == 16) j.is565 = (s.optionBits & DDOPT_16BPP_565) != 0;
    if (!(s.optionBits & DDOPT_BLIT_FORMAT_SET)) Setup2DFormat(j);
    // When either offset is off a 128-byte boundary, the aligned bit is cleared in the stored
    // format word itself.
    if ((j.src.offset % 128) || (j.dst.offset % 128)) gDD.blitFormat &= ~kAlignedFormatBit;
    switch (op) {
    case BLT_FILL:
        FillBlt(j);
        break;
    case BLT_COPY:
        if (j.flags & BLT_ROTATION) {
            // The engine is waited on before a rotated copy goes through the textured path.
            WaitEngineIdle();
            TexturedBlt(j);
        } else {
            CopyBlt(j);
        }
        break;
    case BLT_STRETCH:
        // Failing to allocate the staging buffer returns false, which Blt reports as not handled.
        if (j.sameSurface && RectsOverlap(j.src, j.dst) && !StageOverlappingSource(j)) return false;
        if (j.flags & BLT_TILED)
            TiledStretchBlt(j);
        else
            TexturedBlt(j);
        break;
    default:
        return true; // an operation the driver does not announce draws nothing
    }
    // Marks the job as written only for the three dispatched operations.
    j.flags |= BLT_WRITTEN;
    return true;
}

// ---- callbacks ------------------------------------------------------------------------------------

DWORD WINAPI Blt(DDHAL_BLTDATA* d) {
    // Set on every call, including those that end up not handled.
    gDD.displayStateRestored = 1;
    DDRAWI_DDRAWSURFACE_LCL* dst = d->lpDDDestSurface;
    if (IsNonLocal(dst)) return DDHAL_DRIVER_NOTHANDLED;
    if (HRESULT r = CheckBltRect(dst, d->rDest); r != DD_OK) return Handled(&d->ddRVal, r);
    BltJob j{};
    j.dd = d->lpDD;
    // Clipping counts only when the destination actually differs from the original one.
    if (d->IsClipped && !SameRect(d->rDest, d->rOrigDest)) j.flags |= BLT_CLIPPED;
    j.dst = RectOf(dst, d->rDest);
    // The destination's record is marked before the operation is known to be supported.
    if (SurfaceRecord* r = RecordOf(dst->lpGbl)) r->blitMark = 1;

    const DDBLTFX& fx = d->bltFX;
    if (d->dwFlags & DDBLT_ROP) {
        j.rop = fx.dwROP;
        // BLACKNESS and WHITENESS need no source, so they become fills of all-zero or all-one
        // bits; the fill colour is the whole 32-bit word whatever the display depth.
        if (j.rop == BLACKNESS || j.rop == WHITENESS) {
            j.flags |= BLT_FILL;
            j.fillColor = j.rop == BLACKNESS ? 0 : 0xFFFFFFFFu;
        } else if (IsSourceRop(j.rop)) {
            HRESULT result = DD_OK;
            switch (TakeSource(d, j, &result)) {
            case SourceAnswer::NotHandled:
                return DDHAL_DRIVER_NOTHANDLED;
            case SourceAnswer::Result:
                return Handled(&d->ddRVal, result);
            case SourceAnswer::Proceed:
                break;
            }
        }
    } else if (d->dwFlags & DDBLT_COLORFILL) {
        j.flags |= BLT_FILL;
        j.fillColor = fx.dwFillColor;
    } else if (d->dwFlags & DDBLT_DEPTHFILL) {
        j.flags |= BLT_FILL | BLT_DEPTH_FILL;
        j.fillColor = fx.dwFillDepth;
    } else {
        return DDHAL_DRIVER_NOTHANDLED;
    }
    // When both key overrides are present, the source key wins. Only the low value of the key
    // range is used.
    if (d->dwFlags & DDBLT_KEYSRCOVERRIDE) {
        j.flags |= BLT_SOURCE_KEY;
        j.colorKey = fx.ddckSrcColorkey.dwColorSpaceLowValue;
    } else if (d->dwFlags & DDBLT_KEYDESTOVERRIDE) {
        j.flags |= BLT_DEST_KEY;
        j.colorKey = fx.ddckDestColorkey.dwColorSpaceLowValue;
    }
    if (!DispatchBlt(j)) return DDHAL_DRIVER_NOTHANDLED;
    return Handled(&d->ddRVal, DD_OK);
}

// Always reports DD_OK without consulting the engine.
DWORD WINAPI GetBltStatus(DDHAL_GETBLTSTATUSDATA* d) { return Handled(&d->ddRVal, DD_OK); }

// Both keys are stored from the same new value when both flags are set. Flags absent from the
// request leave the surface unchanged.
DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA* d) {
    DDRAWI_DDRAWSURFACE_LCL* s = d->lpDDSurface;
    if (d->dwFlags & DDCKEY_SRCBLT) {
        s->ddckCKSrcBlt = d->ckNew;
        s->dwFlags |= DDRAWISURF_HASCKEYSRCBLT;
    }
    if (d->dwFlags & DDCKEY_DESTBLT) {
        s->ddckCKDestBlt = d->ckNew;
        s->dwFlags |= DDRAWISURF_HASCKEYDESTBLT;
    }
    return Handled(&d->ddRVal, DD_OK);
}
