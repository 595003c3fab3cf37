// Pixel formats, window objects and swaps of the NT build.

#include <cstring>

#include "backend.h"
#include "nt_kernel.h"
#include "pixelfmt.h"

namespace {

void WINAPI DrvClipChanged(WNDOBJ* wo, FLONG flags);

// A null device and a device marked to refuse get the same answer from every entry below.
bool Refused(const NtDeviceRecord* device) { return !device || device->refuse; }

// The back buffer to the window's visible rectangles through the display engine.
BOOL EngineSwap(SURFOBJ* surface, WNDOBJ* wo, IcdDrawable* d) {
    const IcdBufferMemory& back = d->backMemory;
    // Without a back block of positive pitch and height there is nothing to wrap as a bitmap, so
    // the swap fails.
    if (!back.base || d->bufferPitch <= 0 || d->bufferHeight <= 0) return FALSE;
    WaitForEngineIfBusy(d);
    const SIZEL size{d->bufferPitch, d->bufferHeight};
    // The bitmap uses the back block's own memory; its stride is the pitch times the element size,
    // e.g. 640 elements of 4 bytes give 2560 bytes.
    HSURF bitmap = EngCreateBitmap(size, (LONG)(d->bufferPitch * back.elementSize), surface->iBitmapFormat,
                                   BMF_TOPDOWN, back.base);
    SURFOBJ* source = bitmap ? EngLockSurface(bitmap) : nullptr;
    if (!source) {
        // A bitmap that could not be locked is deleted here, so this failure path leaks no
        // surface.
        if (bitmap) EngDeleteSurface(bitmap);
        return FALSE;
    }
    // The copy runs from (0,0) of the back block to the client rectangle, clipped by the window's
    // client clip object.
    RECTL target = wo->rclClient;
    POINTL from{0, 0};
    const BOOL done = EngBitBlt(surface, source, nullptr, &wo->coClient, nullptr, &target, &from, nullptr, nullptr,
                                nullptr, ROP4_SRCCOPY);
    EngUnlockSurface(source);
    EngDeleteSurface(bitmap);
    return done;
}

void WINAPI DrvClipChanged(WNDOBJ* wo, FLONG flags) {
    // A notice with WOC_CHANGED returns before the region and delete checks, even when those flags
    // are also set.
    if (flags & WOC_CHANGED) return;
    if (flags & WOC_RGN_CLIENT) {
        // Recorded now, applied at the next attention.
        if (auto* d = static_cast<IcdDrawable*>(wo->pvConsumer)) {
            // Only the client size is kept; e.g. left 10 and right 650 give a width of 640.
            d->windowWidth = wo->rclClient.right - wo->rclClient.left;
            d->windowHeight = wo->rclClient.bottom - wo->rclClient.top;
        }
        return;
    }
    if (flags & WOC_DELETE) __glDrvDrawableGone(wo);
}

} // namespace

WINEXPORT int32_t WINAPI IcdDescribePixelFormat(NtDeviceRecord* device, int32_t index, uint32_t size,
                                                PIXELFORMATDESCRIPTOR* descriptor) {
    if (Refused(device)) return 0;
    const PIXELFORMATDESCRIPTOR* table;
    int32_t count;
    // Each depth has its own table, and the count is its number of entries, e.g. 4 formats at 8
    // bpp.
    switch (device->bitmapFormat) {
    case BMF_8BPP: table = __glPFD8, count = 4; break;
    case BMF_16BPP: table = __glPFD16, count = 2; break;
    case BMF_32BPP: table = __glPFD32, count = 2; break;
    default: return 0;
    }
    // The table reaches the shared code before the enable bit is tested, so it is set even when 0
    // is answered.
    __glDrvSetPFDTable(table, count);
    if (!(gflEnablePixelFormat & 1)) return 0;
    // The copy is limited to the smaller of the caller's size and the descriptor's size; an index
    // outside 1..count copies nothing, yet the count is still returned.
    if (descriptor && index >= 1 && index <= count)
        memcpy(descriptor, &table[index - 1], size < sizeof *descriptor ? size : sizeof *descriptor);
    return count;
}

WINEXPORT BOOL WINAPI IcdSetPixelFormat(SURFOBJ* surface, int32_t index, HWND window) {
    if (!surface || Refused(DeviceOf(surface))) return FALSE;
    WNDOBJ* wo = EngCreateWnd(surface, window, DrvClipChanged, WO_RGN_CLIENT, index);
    // Both null and the all-ones handle mean the engine refused.
    if (!wo || wo == reinterpret_cast<WNDOBJ*>(intptr_t{-1})) return FALSE;
    NtWindow* w = NtWindowFor(wo);
    if (!w || !NtRefreshWindow(w)) return FALSE;
    IcdDrawable* d = __glDrvCreateDrawable(NtScreenSurface(w, surface), &w->record, index);
    if (!d) return FALSE;
    w->record.drawable = d;
    // The window object's consumer pointer is how DrvClipChanged and IcdSwapBuffers find the
    // drawable again.
    WNDOBJ_vSetConsumer(wo, d);
    return TRUE;
}

WINEXPORT BOOL WINAPI IcdSwapBuffers(SURFOBJ* surface, WNDOBJ* wo) {
    if (!surface || Refused(DeviceOf(surface)) || !wo) return FALSE;
    auto* d = static_cast<IcdDrawable*>(wo->pvConsumer);
    if (!d || !(d->pfd.dwFlags & PFD_DOUBLEBUFFER)) return FALSE;
    // A wait on the chip that runs out refuses the swap.
    try {
        // The hardware path goes first; without acceleration or a window, or when the backend
        // declines, the engine blit does the swap.
        if (d->HWAccel && d->window && gHwBackend.swapBuffers(d->window, d)) return TRUE;
        return EngineSwap(surface, wo, d);
    } catch (const ChipTimeout&) {
        return FALSE;
    }
}
