// Drawables: creation from the board description, buffers that follow the window's
// size (off-screen board memory with the hardware, else the process heap), and the
// binding of a drawable's buffers into the contexts drawing to it.

#include "drawable.h"

#include <cstring>
#include <initializer_list>

#include "ddcontext.h"
#include "glgenwin.h"
#include "backend.h"
#include "drawing.h"
#include "server.h"
#include "surface.h"

namespace {

// Bytes for pitch × height elements; 0 when that does not fit a word.
uint32_t BytesFor(const IcdBufferMemory* m, int32_t pitch, int32_t height) {
    const int64_t bytes = (int64_t)height * m->elementSize * pitch;
    return bytes > 0 && bytes <= (int64_t)UINT32_MAX ? (uint32_t)bytes : 0;
}

void FreeHeapMemory(IcdBufferMemory* m) {
    __glDDFree(nullptr, m->allocation);
    m->allocation = nullptr;
    m->base = nullptr;
    m->size = 0;
}

// A drawable whose buffers could not be had is left with none: 0 × 0 buffers make every
// bound context's clip box empty, and the next change of the window tries again.
BOOL NoBuffers(IcdDrawable* d) {
    d->bufferWidth = d->bufferHeight = d->bufferPitch = 0;
    return FALSE;
}

uint32_t DepthElementSize(uint32_t depthBits) { return ((depthBits / 8) + 1) & ~1u; }

// Binds one buffer record's head to drawable memory (or to none).
void CopyBufferPtr(IcdBufferHead* head, const IcdBufferMemory* m, int32_t w, int32_t h, int32_t pitch) {
    // Memory the record obtained itself is its own; it goes before drawable memory takes
    // its place.
    if (head->allocSize) {
        __glDDFree(nullptr, head->rawBase);
        head->allocSize = 0;
    }
    head->width = w;
    head->height = h;
    head->base = m ? m->base : nullptr;
    head->rawBase = m ? m->allocation : nullptr;
    head->elementSize = m ? m->elementSize : head->elementSize;
    head->outerWidth = pitch;
    head->xOrigin = 0;
    head->yOrigin = 0;
}

IcdBufferHead* DepthHead(DDContext* dd) { return reinterpret_cast<IcdBufferHead*>(&dd->depthBuffer); }

void BindBuffers(DDContext* dd, IcdDrawable* d, int32_t w, int32_t h, int32_t p) {
    // The front buffer is the window on the screen: no memory of its own, the window's size.
    dd->frontColorBuffer.head.width = w;
    dd->frontColorBuffer.head.height = h;
    if (dd->doubleBuffered) CopyBufferPtr(&dd->backColorBuffer.head, d ? &d->backMemory : nullptr, w, h, p);
    if (dd->hasAccumBuffer) CopyBufferPtr(&dd->accumBuffer.head, d ? &d->accumMemory : nullptr, w, h, p);
    if (dd->hasDepthBuffer) CopyBufferPtr(DepthHead(dd), d ? &d->depthMemory : nullptr, w, h, p);
    if (dd->hasStencilBuffer) CopyBufferPtr(&dd->stencilBuffer.head, d ? &d->stencilMemory : nullptr, w, h, p);
    dd->windowWidth = w;
    dd->windowHeight = h;
    __glDDComputeClipBox(dd);
    dd->mappingChanged = 1;
    // What validation built on the old buffers (stencil memory and tables, the span
    // stages reading them, the chip's state) may not fit the new ones.
    dd->dirtyFlags = DIRTY_ALL;
}

const IcdPixelProcs kPixelProcs8 = {__glDrvDIBReadPixel8, __glDrvDIBWritePixel8};
const IcdPixelProcs kPixelProcs16 = {__glDrvDIBReadPixel16, __glDrvDIBWritePixel16};
const IcdPixelProcs kPixelProcs24 = {__glDrvDIBReadPixel24, __glDrvDIBWritePixel24};
const IcdPixelProcs kPixelProcs32 = {__glDrvDIBReadPixel32, __glDrvDIBWritePixel32};

} // namespace

IcdPixelProcs PixelProcsFor(uint32_t colorBits) {
    switch (colorBits) {
    case 8: return kPixelProcs8;
    case 16: return kPixelProcs16;
    case 24: return kPixelProcs24;
    case 32: return kPixelProcs32;
    default: return IcdPixelProcs{};
    }
}

void __glDrvCleanBuffers(IcdDrawable* d) {
    for (IcdBufferMemory* m : {&d->backMemory, &d->depthMemory}) {
        m->size = 0;
        m->base = nullptr;
        m->allocation = nullptr;
    }
}

BOOL __glDrvResizeBuffer(IcdBufferMemory* m, int32_t pitch, int32_t height) {
    const int64_t needed = (int64_t)height * m->elementSize * pitch;
    if (needed < 0 || needed > (int64_t)UINT32_MAX - 16) {
        FreeHeapMemory(m);
        return FALSE;
    }
    if (m->size >= (uint64_t)needed && (m->allocation || needed == 0)) return TRUE;
    // Room for rounding the base up to 16.
    const size_t bytes = (size_t)needed + 15;
    void* block = m->allocation ? __glDDRealloc(nullptr, m->allocation, m->size + 15, bytes)
                                : __glDDMalloc(nullptr, bytes);
    if (!block) {
        // A failed reallocation keeps the old block: it is no use at the old size.
        FreeHeapMemory(m);
        return FALSE;
    }
    m->allocation = static_cast<uint8_t*>(block);
    m->base = AlignUp(m->allocation, 16);
    m->size = (uint32_t)needed;
    return TRUE;
}

BOOL __glDrvLazyResizeBuffer(IcdBufferMemory* m, int32_t pitch, int32_t height) {
    if (!m->allocation) return TRUE;
    return __glDrvResizeBuffer(m, pitch, height);
}

BOOL __glDrvGetHwBackBuffer(IcdDrawable* d, IcdBufferMemory* m, int32_t pitch, int32_t height) {
    const uint32_t needed = BytesFor(m, pitch, height);
    if (d->backBlock.handle && m->size >= needed) return TRUE;
    uint8_t* block = gHwBackend.getBackBuffer(d, needed);
    if (!block) return FALSE;
    m->allocation = block;
    m->base = AlignUp(block, 16);
    m->size = needed;
    d->backWidth = pitch;
    d->backHeight = height;
    return TRUE;
}

BOOL __glDrvGetHwDepthBuffer(IcdDrawable* d, IcdBufferMemory* m, int32_t pitch, int32_t height) {
    const uint32_t needed = BytesFor(m, pitch, height);
    if (d->depthBlock.handle && m->size >= needed) return TRUE;
    // Front-buffer drawing starts each depth row up to 15 elements to the right (the
    // window's alignment remainder), so the last row needs that much room past the rows.
    uint8_t* block = gHwBackend.getDepthBuffer(d, needed + 16 * m->elementSize);
    if (!block) return FALSE;
    m->allocation = block;
    m->base = AlignUp(block, m->elementSize);
    m->size = needed;
    d->depthWidth = pitch;
    d->depthHeight = height;
    return TRUE;
}

BOOL __glDrvResizeDrawable(IcdDrawable* d, int32_t width, int32_t height) {
    uint32_t hwAccel, hwDlp, hwOptions;
    DrawableSwitches(d, &hwAccel, &hwDlp, &hwOptions);
    // An 8-bit screen is never drawn by the engine.
    if (d->bytesPerPixel == 1) hwAccel = hwDlp = 0;

    if (width == d->bufferWidth && height == d->bufferHeight) return TRUE;
    const PIXELFORMATDESCRIPTOR& pfd = d->pfd;
    d->backMemory.elementSize = pfd.cColorBits == 4 ? 1 : pfd.cColorBits / 8u;
    const int32_t pitch = (width + 64) & ~63;
    if (pitch == d->bufferPitch && height == d->bufferHeight) {
        d->bufferWidth = width;
        return TRUE;
    }

    const bool doubleBuffered = pfd.dwFlags & PFD_DOUBLEBUFFER;
    const bool hasDepth = pfd.cDepthBits != 0;
    if (d->HWAccel) {
        gHwBackend.freeBuffers(d);
    } else {
        FreeHeapMemory(&d->backMemory);
        FreeHeapMemory(&d->depthMemory);
    }
    // The back surface lay over the memory just given up.
    if (d->backSurface) EngDeleteSurface(d->backSurface);
    d->backSurface = nullptr;
    d->HWAccel = hwAccel;
    d->HWDlp = hwDlp;
    d->HWOptions = hwOptions;
    d->depthMemory.elementSize = DepthElementSize(pfd.cDepthBits);
    __glDrvCleanBuffers(d);

    bool offscreen = false;
    if (d->HWAccel) {
        auto tryBoth = [&] {
            return (!doubleBuffered || __glDrvGetHwBackBuffer(d, &d->backMemory, pitch, height)) &&
                   (!hasDepth || __glDrvGetHwDepthBuffer(d, &d->depthMemory, pitch, height));
        };
        offscreen = tryBoth();
        if (!offscreen) {
            gHwBackend.freeBuffers(d);
            gHwBackend.freeTextures(d);
            offscreen = tryBoth();
            if (!offscreen) {
                __glDrvCleanBuffers(d);
                gHwBackend.freeBuffers(d);
            }
        }
    }
    if (!offscreen) {
        d->HWAccel = 0;
        if (doubleBuffered && !__glDrvResizeBuffer(&d->backMemory, pitch, height)) return NoBuffers(d);
        if (hasDepth && !__glDrvResizeBuffer(&d->depthMemory, pitch, height)) return NoBuffers(d);
    }

    if (doubleBuffered) {
        d->backSurface = EngCreateBitmap(pitch, height, (int32_t)d->backMemory.elementSize * pitch,
                                         BMFFromBitCount(pfd.cColorBits), BMF_TOPDOWN, d->backMemory.base);
        if (!d->backSurface) return NoBuffers(d);
    }

    d->stencilMemory.elementSize = 1;
    if (pfd.cStencilBits && !__glDrvLazyResizeBuffer(&d->stencilMemory, pitch, height)) return NoBuffers(d);
    d->accumMemory.elementSize = 8;
    if (pfd.cAccumBits && !__glDrvLazyResizeBuffer(&d->accumMemory, pitch, height)) return NoBuffers(d);

    d->bufferPitch = pitch;
    d->bufferWidth = width;
    d->bufferHeight = height;
    return TRUE;
}

void __glDrvNotifyDrawableChange(IcdDrawable* d, IcdContext*, DDContext* dd) {
    BindBuffers(dd, d, d->bufferWidth, d->bufferHeight, d->bufferPitch);
}

void UnbindContext(IcdContext* gc) {
    DDContext* dd = DDOf(gc);
    gc->drawable = nullptr;
    gc->window = nullptr;
    gc->windowTranslation = nullptr;
    DetachContextBuffers(dd);
}

void DetachContextBuffers(DDContext* dd) {
    dd->drawable = nullptr;
    BindBuffers(dd, nullptr, 0, 0, 0);
}

void __glDrvFreeDrawable(IcdDrawable* d) {
    if (!d) return;
    // Contexts still bound must not reach the drawable after it is gone.
    while (IcdContextNode* node = d->contexts) {
        d->contexts = node->next;
        if (DDOf(node->context)->drawable == d) UnbindContext(node->context);
        __glDDFree(nullptr, node);
    }
    if (d->backSurface) EngDeleteSurface(d->backSurface);
    // Cache slots may be left from a time the drawable used the engine.
    gHwBackend.freeTextures(d);
    if (d->HWAccel) {
        gHwBackend.freeBuffers(d);
    } else {
        FreeHeapMemory(&d->backMemory);
        FreeHeapMemory(&d->depthMemory);
    }
    FreeHeapMemory(&d->stencilMemory);
    FreeHeapMemory(&d->accumMemory);
    __glDDFree(nullptr, d);
}

uint32_t DrawableHWAccel(const IcdDrawable* drawable) { return drawable ? drawable->HWAccel : 0; }
