// Drawables of the NT build: one per window object that got a pixel format, described from
// the display driver's mode record, and dropped with the window object.

#include "ddcontext.h"
#include "drawable.h"
#include "nt_kernel.h"

IcdDrawable* __glDrvCreateDrawable(IcdSurface* screenSurface, IcdWindow* window, int32_t pixelFormat) {
    auto* d = static_cast<IcdDrawable*>(__glDDCalloc(nullptr, 1, sizeof(IcdDrawable)));
    if (!d) return nullptr;
    d->window = window;
    d->screenSurface = screenSurface;
    auto* device = reinterpret_cast<NtDeviceRecord*>(screenSurface->dhpdev);
    const int32_t count = IcdDescribePixelFormat(device, pixelFormat, sizeof d->pfd, &d->pfd);
    if (pixelFormat < 1 || pixelFormat > count) {
        __glDDFree(nullptr, d);
        return nullptr;
    }
    d->screenPitch = DrvData.screenPitch;
    d->boardWord1 = DrvData.boardWord1;
    d->bytesPerPixel = DrvData.bitsPerPixel >> 3;
    d->memoryBase = DrvData.frameBuffer;
    d->registerBase = DrvData.registers;
    d->screenBase = DrvData.displayListMemory;
    d->boardVariant = DrvData.boardVariant;
    d->dlpControl = device;
    NtRingTellWaits(device);
    d->pixelProcs = PixelProcsFor(d->pfd.cColorBits);
    NtAddDrawable(d);
    return d;
}

void DrawableSwitches(const IcdDrawable*, uint32_t* hwAccel, uint32_t* hwDlp, uint32_t* hwOptions) {
    *hwAccel = DrvData.hwAccel;
    *hwDlp = DrvData.displayList ? 1 : 0;
    *hwOptions = DrvData.options;
}

// The bindings are cleared in the kernel's records; the client's contexts are not touched
// from the display engine's callback.
void __glDrvDrawableGone(WNDOBJ* wo) {
    auto* d = static_cast<IcdDrawable*>(wo->pvConsumer);
    if (d) {
        NtRemoveDrawable(d);
        NtUnbindContexts(d);
        __glDrvFreeDrawable(d);
        WNDOBJ_vSetConsumer(wo, nullptr);
    }
    NtForgetWindow(wo);
}
