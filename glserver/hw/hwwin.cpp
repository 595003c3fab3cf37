// The 2D engine's jobs and the clip rectangle: the clip registers from the scissor box and
// the window, the swap (back buffer to window by copies), and the front, back and depth
// clears (solid fills).

#include <algorithm>
#include <cstring>

#include "drv/vx4_ring.h"
#include "glgenwin.h"
#include "hw_ring.h"
#include "hw_state.h"
#include "color_convert.h"

namespace {

inline int32_t RoundColor(float v) { return ColorTrunc(v + 0.5f); }

// The clip box covers the whole drawable: a clear that ignores the scissor box is exact.
bool ClipBoxCoversDrawable(const DDContext* dd) {
    return dd->clipBox[0] <= dd->windowBiasX && dd->clipBox[1] <= dd->windowBiasY &&
           dd->clipBox[2] >= dd->windowBiasX + dd->windowWidth && dd->clipBox[3] >= dd->windowBiasY + dd->windowHeight;
}

// A fill of `size` at `at` into the buffer at `offset` with `pitch`, under `planeMask`.
// The direct form keeps and puts back the registers a batch relies on.
struct Fill {
    uint32_t offset, pitch, planeMask, word, at, size;
};

void DirectFill(DDContext* dd, const Fill& f) {
    const uintptr_t regs = dd->hw.regBlock;
    const uint32_t destOffset = HwReadReg(regs, REG_DEST_OFFSET);
    const uint32_t destPitch = HwReadReg(regs, REG_DEST_PITCH);
    const uint32_t primCmd = HwReadReg(regs, REG_PRIM_CMD);
    const uint32_t fragmentOps = HwReadReg(regs, REG_FRAGMENT_OPS);
    const uint32_t planeMask = HwReadReg(regs, REG_PLANE_MASK);
    HwWriteReg(regs, REG_DEST_OFFSET, f.offset);
    HwWriteReg(regs, REG_DEST_PITCH, f.pitch);
    HwWriteReg(regs, REG_FRAGMENT_OPS, 0);
    HwWriteReg(regs, REG_PLANE_MASK, f.planeMask);
    HwWriteReg(regs, REG_FG_COLOR, f.word);
    HwWriteReg(regs, REG_CMD_2D, CMD_2D_FILL);
    HwWriteReg(regs, REG_2D_SRC_XY, 0);
    HwWriteReg(regs, REG_2D_SIZE, f.size);
    HwWriteReg(regs, REG_2D_PARAM0, 0);
    HwWriteReg(regs, REG_2D_PARAM1, 0);
    HwWriteReg(regs, REG_2D_DST_XY, f.at);
    HwWriteReg(regs, REG_PLANE_MASK, planeMask);
    HwWriteReg(regs, REG_FRAGMENT_OPS, fragmentOps);
    HwWriteReg(regs, REG_DEST_OFFSET, destOffset);
    HwWriteReg(regs, REG_DEST_PITCH, destPitch);
    HwWriteReg(regs, REG_PRIM_CMD, primCmd);
    HwDirectGiven(dd->drawable);
}

// The last packet of every display-list clear: the context's own destination and
// fragment operations again.
void PutContextDestination(DDContext* dd, IcdDrawable* d) {
    const HwDestination dest = HwDestinationOf(dd, d);
    DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_FRAGMENT_OPS), dest.offset, dest.pitch,
           dd->hw.fragmentOpsWord);
}

// The back or depth buffer's whole block, from (0, 0).
uint32_t ClearBlock(DDContext* dd, IcdDrawable* d, const IcdOffscreenBlock& block, int32_t width, int32_t height,
                    uint32_t word, bool depth) {
    const uint32_t pitch = (uint32_t)width * (dd->colorBits / 8);
    const uint32_t size = Pack2D(width, height);
    if (!d->HWDlp) {
        DirectFill(dd, {block.offset, pitch, depth ? PLANE_MASK_ALL : dd->hw.planeMaskWord, word, 0, size});
        return 1;
    }
    if (depth && (d->HWOptions & HWOPT_DLP_SYNC) == HWOPT_DLP_SYNC_DEPTH_CLEAR) HwWaitEngineIdle(d);
    d->dlpUsed = 1;
    HwDLPReserve(d, 5);
    DlpPut(d, DlpHeader(REG_FRAGMENT_OPS, REG_PLANE_MASK, REG_DEST_OFFSET), 0,
           depth ? PLANE_MASK_ALL : dd->hw.planeMaskWord, block.offset);
    DlpPut(d, DlpHeader(REG_DEST_PITCH, REG_FG_COLOR, REG_CMD_2D), pitch, word, CMD_2D_FILL);
    DlpPut(d, DlpHeader(REG_2D_SRC_XY, REG_2D_SIZE, REG_2D_PARAM0), 0, size, 0);
    if (depth)
        DlpPut(d, DlpHeader(REG_2D_PARAM1, REG_2D_DST_XY, REG_PLANE_MASK), 0, 0, dd->hw.planeMaskWord);
    else
        DlpPut(d, DlpHeader(REG_2D_PARAM1, REG_2D_DST_XY, REG_FRAGMENT_OPS), 0, 0, dd->hw.fragmentOpsWord);
    PutContextDestination(dd, d);
    HwDLPKick(d);
    return 1;
}

// The registers every swap copy shares, in the order the direct form writes them.
void DirectCopySetup(const IcdDrawable* d, uintptr_t regs, uint32_t backPitch) {
    HwWriteReg(regs, REG_FRAGMENT_OPS, 0);
    HwWriteReg(regs, REG_PLANE_MASK, PLANE_MASK_ALL);
    HwWriteReg(regs, REG_SRC_OFFSET, d->backBlock.offset);
    HwWriteReg(regs, REG_SRC_PITCH, backPitch);
    HwWriteReg(regs, REG_DEST_OFFSET, HwScreenOffset(d));
    HwWriteReg(regs, REG_DEST_PITCH, d->screenPitch);
    HwWriteReg(regs, REG_CMD_2D, CMD_2D_COPY);
    HwWriteReg(regs, REG_2D_PARAM0, 0);
    HwWriteReg(regs, REG_2D_PARAM1, 0);
}

// One copy; the write of its destination starts it.
void PutCopy(HwRegisterWriter& w, uint32_t src, uint32_t size, uint32_t dst) {
    w.Put(REG_2D_SRC_XY, src);
    w.Put(REG_2D_SIZE, size);
    w.Put(REG_2D_DST_XY, dst);
}

// Packets 1 to 4 of every display-list swap: the copy state, and a one-pixel copy of
// screen pixel (0, 0) onto itself.
void PutCopyPrologue(IcdDrawable* d) {
    const uint32_t screen = HwScreenOffset(d);
    DlpPut(d, DlpHeader(REG_FRAGMENT_OPS, REG_PLANE_MASK, REG_SRC_OFFSET), 0, PLANE_MASK_ALL, screen);
    DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_CMD_2D), screen, CMD_2D_COPY);
    DlpPut(d, DlpHeader(REG_2D_SRC_XY, REG_2D_SIZE, REG_2D_PARAM0), 0, Pack2D(1, 1), 0);
    DlpPut(d, DlpHeader(REG_2D_PARAM1, REG_2D_DST_XY, REG_2D_DST_XY), 0, 0, 0);
}

} // namespace

HwClip HwClipOf(const DDContext* dd, const IcdDrawable* d) {
    const IcdWindow* window = d->window;
    const RECT& b = window->clip.bounds;
    const bool back = HwDrawsToBack(dd);
    const bool scissor = (dd->enableFlags & ENABLE_SCISSOR_TEST) != 0;
    const int32_t originX = back ? b.left : (b.left & ~15), originY = b.top;
    const int32_t xo = dd->windowBiasX, yo = dd->windowBiasY, h = dd->windowHeight;
    int32_t left = b.left - xo + dd->clipBox[0];
    int32_t right = b.left - xo + dd->clipBox[2];
    int32_t top = b.top + (h - 1) + yo - dd->clipBox[3];
    int32_t bottom = b.top + (h - 1) + yo - dd->clipBox[1];
    // The chip's last corner is inclusive, and the clip box's right column and top row, like
    // the visible rectangle's right and bottom edges, lie outside: they move in, with
    // scissors or without (else the chip draws a column right of the window and a row
    // below or above it).
    right -= 1;
    top += 1;
    if (window->clip.clipComplexity == DC_RECT && !back) {
        if (left < b.left) left = b.left;
        if (top < b.top) top = b.top;
        if (right > b.right - 1) right = b.right - 1;
        if (bottom > b.bottom - 1) bottom = b.bottom - 1;
    }
    HwClip clip{left - originX, top - originY, right - originX, bottom - originY, true, false};
    // A complex window leaves drawing unclipped: the chip draws into the window only where
    // the picker let it, which is never a list of rectangles. The back buffer is another
    // matter: it is clipped to the drawable, or drawing could run past its block; so is a
    // window wholly off the screen (empty bounds), whose back buffer is still drawn.
    clip.loaded = scissor || window->clip.clipComplexity != DC_COMPLEX || back;
    const bool origin = clip.left == 0 && clip.top == 0 && clip.right == 0 && clip.bottom == 0;
    clip.on = clip.loaded && (back || (b.right != 0 && b.bottom != 0) || origin);
    return clip;
}

void HwApplyScissors(DDContext* dd, IcdDrawable* d) {
    const HwClip clip = HwClipOf(dd, d);
    DDHardwareWords& hw = dd->hw;
    hw.primCmdWord &= ~PRIM_CMD_CLIP;
    if (!clip.loaded) return;
    HwRegisterWriter w(d);
    w.MarkRingUsed();
    w.Reserve(1);
    w.Put(REG_CLIP_MIN, Pack2D(clip.left, clip.top));
    w.Put(REG_CLIP_MAX, Pack2D(clip.right, clip.bottom));
    w.Kick();
    if (clip.on) hw.primCmdWord |= PRIM_CMD_CLIP;
}

uint32_t HwBltSwapRegion(IcdDrawable* d, IcdWindow* window, const RECT* rect) {
    const int32_t cl = window->clientRect.left, ct = window->clientRect.top;
    // Only the part that the back buffer holds.
    const int32_t right = std::min(rect->right, cl + d->backWidth);
    const int32_t bottom = std::min(rect->bottom, ct + d->backHeight);
    if (right <= rect->left || bottom <= rect->top) return 1;
    const uint32_t src = ((uint32_t)(rect->left - cl) << 16) | ((uint32_t)(rect->top - ct) & 0xFFFF);
    const uint32_t size = Pack2D(right - rect->left, bottom - rect->top);
    const uint32_t dst = Pack2D(rect->left, rect->top);
    HwRegisterWriter w(d);
    w.Reserve(1);
    PutCopy(w, src, size, dst);
    w.Kick();
    return 1;
}

namespace {

// What a swap copies: one copy of the visible rectangle (trivial and one-rectangle clips),
// one copy per clip rectangle (complex clips), or nothing.
struct SwapPlan {
    uint8_t complexity;
    bool copy;          // one copy of the visible rectangle
    uint32_t src, size, dst;
    uint32_t backPitch; // bytes per row of the back buffer
    uint32_t result;
};

SwapPlan PlanSwap(const IcdWindow* window, const IcdDrawable* d) {
    const RECT& b = window->clip.bounds;
    const int32_t srcX = b.left - window->clientRect.left, srcY = b.top - window->clientRect.top;
    // Never copy past the back buffer: the window may have grown since its buffers were
    // last sized (that happens at the next attention).
    const int32_t w = std::min(b.right - b.left, d->backWidth - std::max(srcX, 0));
    const int32_t h = std::min(b.bottom - b.top, d->backHeight - std::max(srcY, 0));
    SwapPlan p{window->clip.clipComplexity, false, 0, Pack2D(w, h), Pack2D(b.left, b.top),
               d->bytesPerPixel * (uint32_t)d->backWidth, 1};
    switch (p.complexity) {
    case DC_TRIVIAL:
        p.copy = w > 0 && h > 0;
        break;
    case DC_RECT:
        p.copy = srcX >= 0 && srcY >= 0 && w > 0 && h > 0;
        p.src = Pack2D(srcX, srcY);
        break;
    case DC_COMPLEX:
        break;
    default:
        p.result = 0;
        break;
    }
    return p;
}

// The direct form: the copy state, the copies, then the screen as destination and source.
void DirectSwap(IcdDrawable* d, IcdWindow* window, const SwapPlan& p) {
    const uintptr_t regs = HwRegBlock(d);
    const uint32_t pitch = d->screenPitch;
    // The NT display driver's source and destination words come back as they were.
    constexpr uint32_t kKept[] = {REG_SRC_OFFSET, REG_SRC_PITCH, REG_DEST_OFFSET, REG_DEST_PITCH};
    uint32_t kept[4] = {};
    if constexpr (kFlavourNt)
        for (int i = 0; i < 4; ++i) kept[i] = HwReadReg(regs, kKept[i]);
    if (p.copy || p.complexity == DC_COMPLEX) DirectCopySetup(d, regs, p.backPitch);
    if (p.copy) {
        HwRegisterWriter w(d);
        PutCopy(w, p.src, p.size, p.dst);
    } else if (p.complexity == DC_COMPLEX) {
        HwEnumClippers(d, window);
    }
    if constexpr (kFlavourNt) {
        for (int i = 0; i < 4; ++i) HwWriteReg(regs, kKept[i], kept[i]);
        return;
    }
    HwWriteReg(regs, REG_DEST_OFFSET, 0);
    HwWriteReg(regs, REG_DEST_PITCH, pitch);
    HwWriteReg(regs, REG_SRC_OFFSET, 0);
    HwWriteReg(regs, REG_SRC_PITCH, pitch);
    HwWriteReg(regs, REG_PLANE_MASK, PLANE_MASK_ALL);
}

// The display-list form: the packets of the swap tables, by clip.
void DisplayListSwap(IcdDrawable* d, IcdWindow* window, const SwapPlan& p) {
    const RECT& b = window->clip.bounds;
    const uint32_t pitch = d->screenPitch, back = d->backBlock.offset;
    if (p.copy && p.complexity == DC_TRIVIAL) {
        HwDLPReserve(d, 8);
        PutCopyPrologue(d);
        DlpPut(d, DlpHeader(REG_SRC_PITCH, REG_DEST_PITCH, REG_SRC_OFFSET), p.backPitch, pitch, back);
        DlpPut(d, DlpHeader(REG_2D_SIZE, REG_2D_DST_XY), p.size, p.dst);
        DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_SRC_OFFSET), 0, pitch, 0);
        DlpPut(d, DlpHeader(REG_SRC_PITCH), pitch);
    } else if (p.copy) {
        HwDLPReserve(d, 8);
        PutCopyPrologue(d);
        DlpPut(d, DlpHeader(REG_SRC_PITCH, REG_DEST_PITCH, REG_SRC_OFFSET), p.backPitch, pitch, back);
        DlpPut(d, DlpHeader(REG_CLIP_MIN, REG_CLIP_MAX, REG_2D_SRC_XY), Pack2D(b.left, b.top),
               Pack2D(b.right - 1, b.bottom - 1), p.src);
        DlpPut(d, DlpHeader(REG_2D_SIZE, REG_2D_DST_XY, REG_DEST_OFFSET), p.size, p.dst, 0);
        DlpPut(d, DlpHeader(REG_DEST_PITCH, REG_SRC_OFFSET, REG_SRC_PITCH), pitch, 0, pitch);
    } else if (p.complexity == DC_COMPLEX) {
        HwDLPReserve(d, 6);
        PutCopyPrologue(d);
        DlpPut(d, DlpHeader(REG_SRC_PITCH, REG_SRC_OFFSET, REG_DEST_PITCH), p.backPitch, back, pitch);
        HwEnumClippers(d, window);
        HwDLPReserve(d, 2);
        DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_SRC_OFFSET, REG_SRC_PITCH), 0, 0, pitch);
        DlpPut(d, DlpHeader(REG_DEST_PITCH), pitch);
    }
    if (d->dlpPending) HwDLPKick(d);
}

// The swap's work under the hardware lock. A frame a ring reset cut short (`whole` false)
// is refused at once, however the chip goes on: it would show torn, with what the reset
// dropped missing. On a chip given up the copy of a whole frame waits (for the grace) until
// the chip is past the frame, and the swap is refused while it stays stopped.
uint32_t SwapUnderLock(IcdWindow* window, IcdDrawable* d, bool whole) {
    if (!whole) throw ChipTimeout{REG_DLP_END};
    const SwapPlan plan = PlanSwap(window, d);
    if (ChipGivenUp()) HwAwaitDrawable(d);
    if (d->HWDlp) {
        d->dlpUsed = 1;
        if (d->HWOptions & HWOPT_SWAP_MARKER) {
            HwDLPReserve(d, 1);
            DlpPut(d, kFlavourNt ? DLP_MARKER_HEADER_NT : DLP_MARKER_HEADER, 0, 0, 0);
        }
        DisplayListSwap(d, window, plan);
    } else {
        HwWaitEngineIdle(d);
        DirectSwap(d, window, plan);
    }
    return plan.result;
}

} // namespace

uint32_t HwSwapBuffers(IcdWindow* window, IcdDrawable* d) {
    if (!d->HWAccel) return 0;
    EnterHardwareCriticalSection(d);
    const bool whole = d->frameCut == kHwFrameWhole;
    // A wait on the chip that runs out drops what the chip was never given and gives the
    // lock back; the swap is refused (the processor's copy would only wait for the same
    // chip again, and show a frame it never finished), as is a frame cut short.
    try {
        const uint32_t result = SwapUnderLock(window, d, whole);
        HwFrameSwapped(d, whole);
        LeaveHardwareCriticalSection(d);
        return result;
    } catch (const ChipTimeout&) {
        HwRingReset(d);
        HwFrameSwapped(d, whole);
        LeaveHardwareCriticalSection(d);
        throw;
    }
}

uint32_t HwColorFillWord(const float* color, uint32_t colorBits) {
    const int32_t r = RoundColor(color[0]), g = RoundColor(color[1]), b = RoundColor(color[2]), a = RoundColor(color[3]);
    if (colorBits == 16) {
        const uint32_t c = (((uint32_t)r & 0x1F) << 11) | (((uint32_t)g & 0x3F) << 5) | ((uint32_t)b & 0x1F);
        return c + (c << 16);
    }
    return ((uint32_t)a << 24) + ((uint32_t)r << 16) + ((uint32_t)g << 8) + (uint32_t)b;
}

uint32_t HwClearFrontBuffer(DDContext* dd, IcdDrawable* d, int32_t, int32_t, const float* color) {
    const IcdWindow* window = d->window;
    const RECT& b = window->clip.bounds;
    const int32_t cl = window->clientRect.left, ct = window->clientRect.top;
    const int32_t xo = dd->windowBiasX, yo = dd->windowBiasY, h = dd->windowHeight;
    int32_t left = cl + dd->clipBox[0] - xo, right = cl + dd->clipBox[2] - xo;
    int32_t top = ct + h + yo - dd->clipBox[3], bottom = ct + h + yo - dd->clipBox[1];
    switch (window->clip.clipComplexity) {
    case DC_TRIVIAL:
        break;
    case DC_RECT:
        if (left < b.left) left = b.left;
        if (top < b.top) top = b.top;
        if (right > b.right) right = b.right;
        if (bottom > b.bottom) bottom = b.bottom;
        break;
    default:
        return 0;
    }
    const int32_t w = right - left, hgt = bottom - top;
    if (w <= 0 || hgt <= 0) return 0;
    const uint32_t word = HwColorFillWord(color, dd->colorBits);
    const uint32_t screen = HwScreenOffset(d);
    if (!d->HWDlp) {
        DirectFill(dd, {screen, d->screenPitch, dd->hw.planeMaskWord, word, Pack2D(left, top), Pack2D(w, hgt)});
        return 1;
    }
    d->dlpUsed = 1;
    HwDLPReserve(d, 5);
    DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_FRAGMENT_OPS), screen, d->screenPitch, 0);
    DlpPut(d, DlpHeader(REG_PLANE_MASK, REG_FG_COLOR, REG_CMD_2D), dd->hw.planeMaskWord, word, CMD_2D_FILL);
    DlpPut(d, DlpHeader(REG_2D_SRC_XY, REG_2D_SIZE, REG_2D_PARAM0), 0, Pack2D(w, hgt), 0);
    DlpPut(d, DlpHeader(REG_2D_PARAM1, REG_2D_DST_XY), 0, Pack2D(left, top));
    PutContextDestination(dd, d);
    HwDLPKick(d);
    return 1;
}

uint32_t HwClearBackBuffer(DDContext* dd, IcdDrawable* d, int32_t, int32_t, const float* color) {
    // The fill covers the whole back buffer: with a scissor box the software clears.
    if (!ClipBoxCoversDrawable(dd)) return 0;
    return ClearBlock(dd, d, d->backBlock, d->backWidth, d->backHeight, HwColorFillWord(color, dd->colorBits), false);
}

uint32_t HwClearDepthBuffer(DDContext* dd, IcdDrawable* d, int32_t, int32_t, uint32_t value) {
    // The fill covers the whole depth buffer: with a scissor box the software clears.
    if (!ClipBoxCoversDrawable(dd)) return 0;
    const uint32_t word = dd->colorBits == 16 ? value + (value << 16) : value;
    return ClearBlock(dd, d, d->depthBlock, d->depthWidth, d->depthHeight, word, true);
}
