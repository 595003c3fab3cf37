// The server half of a context inside its record, the same in both builds: built from the
// pixel format, dropped at deletion, linked into its drawable's list, its viewport, scissor
// and palette translation vectors.

#include "contexts.h"

#include <cstring>

#include "buffers.h"
#include "ddcontext.h"
#include "drawing.h"
#include "drawable.h"
#include "glgenwin.h"
#include "server.h"
#include "surface.h"

namespace {

constexpr uint32_t kNoDepthMax = 0xFFFFF708u;
constexpr int kDepthDescriptionMax = 14;   // word of the client depth description
constexpr int kDepthDescriptionRaw = 6;    // its rawBase word

// The palette index of the 3-3-2 palette standing for each reserved system colour
// (system indices 0 to 9, then 246 to 255).
const uint8_t vujSystemToRGB8[20] = {0,   4,   32,  36,  128, 132, 160, 246, 246, 245,
                                     255, 173, 164, 7,   56,  63,  192, 199, 248, 255};

} // namespace

BOOL InsertRef(IcdContext* gc, IcdContextNode** head) {
    auto* node = static_cast<IcdContextNode*>(__glDDCalloc(gc, 1, sizeof(IcdContextNode)));
    if (!node) return FALSE;
    node->context = gc;
    node->next = *head;
    *head = node;
    return TRUE;
}

bool OnList(const IcdContext* gc, const IcdContextNode* head) {
    for (; head; head = head->next)
        if (head->context == gc) return true;
    return false;
}

// Unlinks the first node of the context, or every one.
void DeleteRefs(IcdContext* gc, IcdContextNode** head, bool all) {
    for (IcdContextNode** link = head; *link;) {
        IcdContextNode* node = *link;
        if (node->context != gc) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        __glDDFree(gc, node);
        if (!all) return;
    }
}

void DeleteRef(IcdContext* gc, IcdContextNode** head) { DeleteRefs(gc, head, false); }

// The client's clip box, by the rule of __glDDComputeClipBox on the client's fields.
void srvComputeClipBox(IcdContext* gc) {
    int32_t x0 = 0, y0 = 0, x1 = gc->modeRecord.windowWidth, y1 = gc->modeRecord.windowHeight;
    if (gc->scissorEnabled) {
        const int32_t x = gc->scissor[0], y = gc->scissor[1];
        x1 = (int32_t)((uint32_t)x + (uint32_t)gc->scissor[2]);
        y1 = (int32_t)((uint32_t)y + (uint32_t)gc->scissor[3]);
        if (x1 < 0 || y1 < 0 || x1 <= x || y1 <= y || x >= gc->modeRecord.windowWidth ||
            y >= gc->modeRecord.windowHeight) {
            x0 = y0 = x1 = y1 = 0;
        } else {
            x0 = x > 0 ? x : 0;
            y0 = y > 0 ? y : 0;
            if (x1 > gc->modeRecord.windowWidth) x1 = gc->modeRecord.windowWidth;
            if (y1 > gc->modeRecord.windowHeight) y1 = gc->modeRecord.windowHeight;
        }
    }
    gc->clientClipBox[0] = x0 + gc->clientBiasX;
    gc->clientClipBox[1] = y0 + gc->clientBiasY;
    gc->clientClipBox[2] = x1 + gc->clientBiasX;
    gc->clientClipBox[3] = y1 + gc->clientBiasY;
}

void srvInitViewport(IcdContext* gc, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width > gc->maxViewport) width = gc->maxViewport;
    if (height > gc->maxViewport) height = gc->maxViewport;
    gc->viewport[0] = (float)x;
    gc->viewport[1] = (float)y;
    gc->viewport[2] = (float)width;
    gc->viewport[3] = (float)height;
    const float halfWidth = (float)width * 0.5f;
    const float halfHeight = (float)height * 0.5f;
    gc->viewportHalf[0] = halfWidth;
    gc->viewportHalf[1] = (float)(gc->clientBiasX + x) + halfWidth;
    gc->viewportHalf[2] = halfHeight;
    gc->viewportHalf[3] = (float)(gc->clientBiasY + y) + halfHeight;
}

void srvInitScissor(IcdContext* gc, DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t box[4] = {x, y, width, height};
    memcpy(gc->scissor, box, sizeof box);
    srvComputeClipBox(gc);
    memcpy(dd->scissorBox, box, sizeof box);
    __glDDComputeClipBox(dd);
}

void ComputeInverseTranslationVector(IcdContext* gc) {
    DDContext* dd = DDOf(gc);
    const auto* x = static_cast<const IcdXlate*>(gc->windowTranslation);
    if (!x || (x->flXlate & XO_TRIVIAL)) {
        for (int i = 0; i < 256; ++i) dd->translateVector[i] = dd->inverseTranslateVector[i] = (uint8_t)i;
        return;
    }
    if (!(x->flXlate & XO_TABLE) || !x->pulXlate) {
        memset(dd->translateVector, 0, sizeof dd->translateVector);
        memset(dd->inverseTranslateVector, 0, sizeof dd->inverseTranslateVector);
        return;
    }
    // The vectors hold 256 entries.
    const uint32_t n = x->cEntries < 256 ? x->cEntries : 256;
    const uint32_t* table = x->pulXlate;
    for (uint32_t i = 0; i < n; ++i) {
        dd->translateVector[i] = (uint8_t)table[i];
        uint32_t j = 0;
        while (j < n && table[j] != i) ++j;
        if (j < n) {
            dd->inverseTranslateVector[i] = (uint8_t)j;
        } else if (n == 256) {
            if (i <= 9)
                dd->inverseTranslateVector[i] = dd->rgbaMode ? vujSystemToRGB8[i] : (uint8_t)i;
            else if (i >= 246)
                dd->inverseTranslateVector[i] = dd->rgbaMode ? vujSystemToRGB8[i - 236] : (uint8_t)(i - 236);
        }
    }
}

static void InitColorRecord(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR& pfd) {
    if (pfd.iPixelType == PFD_TYPE_COLORINDEX)
        __glDrvInitCI(dd, cb, &pfd);
    else
        __glDrvInitRGB(dd, cb, &pfd);
}

// The mode record of the pixel format, which the server part keeps a word-for-word copy of.
static void FillModeRecord(IcdContext* gc, DDContext* dd, const PIXELFORMATDESCRIPTOR& pfd) {
    const bool rgba = pfd.iPixelType == PFD_TYPE_RGBA;
    IcdModeRecord& mode = gc->modeRecord;
    mode.hasAccumBuffer = pfd.cAccumBits != 0;
    mode.auxBuffers = pfd.cAuxBuffers;
    mode.doubleBuffered = (pfd.dwFlags & PFD_DOUBLEBUFFER) != 0;
    mode.hasDepthBuffer = pfd.cDepthBits != 0;
    mode.hasAlpha = pfd.cAlphaBits != 0;
    mode.hasStencilBuffer = pfd.cStencilBits != 0;
    mode.rgbaMode = rgba;
    mode.colorIndexMode = !rgba;
    mode.redBits = pfd.cRedBits;
    mode.greenBits = pfd.cGreenBits;
    mode.blueBits = pfd.cBlueBits;
    mode.alphaBits = pfd.cAlphaBits;
    mode.colorBits = pfd.cColorBits;
    static_assert(offsetof(DDContext, alphaBits) + 4 - offsetof(DDContext, windowWidth) == sizeof(IcdModeRecord),
                  "the mode record is copied word for word");
    memcpy(&dd->windowWidth, &mode, sizeof mode);
}

// No drawable yet; the buffer pointers name the colour buffers' records and the context's copies.
static void BindBufferRecords(IcdContext* gc, DDContext* dd) {
    dd->windowBiasX = 0;
    dd->windowBiasY = 0;
    dd->drawable = nullptr;
    gc->frontBufferCopyAddr = &gc->frontBufferCopy;
    dd->frontBuffer = &dd->frontColorBuffer;
    if (dd->doubleBuffered) {
        gc->backBufferCopyAddr = &gc->backBufferCopy;
        dd->backBuffer = &dd->backColorBuffer;
    }
}

// The colour buffers, and the shifts and scales of the vertex colours that go with them.
static void InitColorBuffers(IcdContext* gc, DDContext* dd, const PIXELFORMATDESCRIPTOR& pfd) {
    const int32_t shifts[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; ++i) {
        dd->vertexColorShift[i] = shifts[i];
        dd->vertexColorScale[i] = 1.0f;
    }

    InitColorRecord(dd, &dd->frontColorBuffer, pfd);
    memcpy(&gc->frontBufferCopy, &dd->frontColorBuffer, sizeof(IcdColorBuffer));
    if (pfd.iPixelType == PFD_TYPE_RGBA && pfd.cColorBits == 16) {
        // The client converts colours at 8 bits a channel; the server's record keeps the
        // 5-6-5 maxima, and the vertex colours are scaled down to them.
        IcdColorBuffer& copy = gc->frontBufferCopy;
        copy.redMax = copy.greenMax = copy.blueMax = 255;
        copy.redScale = copy.greenScale = copy.blueScale = 255.0f;
        copy.colorMaxInt[0] = copy.colorMaxInt[1] = copy.colorMaxInt[2] = 255;
        const int32_t shifts16[4] = {19, 10, 3, 24};
        const float scales16[4] = {31.0f / 255.0f, 63.0f / 255.0f, 31.0f / 255.0f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            dd->vertexColorShift[i] = shifts16[i];
            dd->vertexColorScale[i] = scales16[i];
        }
    }
    if (dd->doubleBuffered) {
        InitColorRecord(dd, &dd->backColorBuffer, pfd);
        memcpy(&gc->backBufferCopy, &dd->backColorBuffer, sizeof(IcdColorBuffer));
    }
}

// The accumulation, depth and stencil buffers the pixel format has; without depth, the
// depth maximum says so.
static void InitAncillaryBuffers(IcdContext* gc, DDContext* dd, const PIXELFORMATDESCRIPTOR& pfd) {
    if (dd->hasAccumBuffer) {
        __glDDInitAccum64(dd, &dd->accumBuffer);
        memcpy(&gc->accumCopy, &dd->accumBuffer, sizeof(IcdAccumBuffer));
    }
    if (dd->hasDepthBuffer) {
        if (pfd.cDepthBits == 16)
            __glDDInitDepth16(dd, &dd->depthBuffer, gc->depthDescription);
        else if (pfd.cDepthBits == 24)
            __glDDInitDepth24(dd, &dd->depthBuffer, gc->depthDescription);
        else
            __glDDInitDepth32(dd, &dd->depthBuffer, gc->depthDescription);
    } else {
        dd->depthBuffer.maxValue = kNoDepthMax;
        gc->depthDescription[kDepthDescriptionMax] = kNoDepthMax;
    }
    if (dd->hasStencilBuffer) {
        __glDDInitStencil8(dd, &dd->stencilBuffer);
        memcpy(&gc->stencilCopy, &dd->stencilBuffer, sizeof(IcdStencilBuffer));
    }
}

// The server part of a context record, built from the pixel format.
IcdContext* BuildServerPart(IcdContext* gc, int32_t pixelFormat, const PIXELFORMATDESCRIPTOR& pfd) {
    DDContext* dd = DDOf(gc);
    dd->ownerContext = gc;
    dd->pixelFormat = pixelFormat;
    dd->zeroFromCreation = 0;
    if (pfd.iPixelType == PFD_TYPE_RGBA) {
        dd->pixelShift[0] = pfd.cRedShift;
        dd->pixelShift[1] = pfd.cGreenShift;
        dd->pixelShift[2] = pfd.cBlueShift;
        dd->pixelShift[3] = pfd.cAlphaShift;
    }
    IcdSurface* pixel = EngCreateBitmap(1, 1, 4, BMFFromBitCount(pfd.cColorBits), BMF_TOPDOWN, &dd->bitmapBits);
    if (!pixel) return nullptr;
    dd->bitmapSurface = pixel;

    FillModeRecord(gc, dd, pfd);
    BindBufferRecords(gc, dd);
    InitColorBuffers(gc, dd, pfd);
    InitAncillaryBuffers(gc, dd, pfd);
    __glDDResetContext(gc, dd);
    return gc;
}

// Releases what the server part holds and unbinds it everywhere.
void DropServerPart(IcdContext* gc) {
    DDContext* dd = DDOf(gc);
    if (dd->bitmapSurface) EngDeleteSurface(static_cast<IcdSurface*>(dd->bitmapSurface));
    dd->bitmapSurface = nullptr;
    // No node of a deleted context may stay behind on its drawable.
    if (dd->drawable) DeleteRefs(gc, &dd->drawable->contexts, true);

    // Memory bound from the drawable is the drawable's; the records forget it. Memory a
    // record obtained itself is released with the records below.
    auto forget = [](IcdBufferHead& head) {
        if (!head.allocSize) head.rawBase = nullptr;
    };
    forget(dd->frontColorBuffer.head);
    gc->frontBufferCopy.head.rawBase = nullptr;
    if (dd->doubleBuffered) {
        forget(dd->backColorBuffer.head);
        gc->backBufferCopy.head.rawBase = nullptr;
    }
    if (dd->hasAccumBuffer) {
        forget(dd->accumBuffer.head);
        gc->accumCopy.head.rawBase = nullptr;
    }
    if (dd->hasDepthBuffer) {
        forget(*reinterpret_cast<IcdBufferHead*>(&dd->depthBuffer));
        gc->depthDescription[kDepthDescriptionRaw] = 0;
    }
    if (dd->hasStencilBuffer) {
        forget(dd->stencilBuffer.head);
        gc->stencilCopy.head.rawBase = nullptr;
    }

    IcdThreadRecord* thread = GetThreadRecord();
    if (thread && thread->currentContext == gc) thread->currentContext = nullptr;
    if (__gl == gc) __gl = nullptr;
    __glDDDestroyContext(dd);
    // Both halves forget the drawable: a thread that still has the record current (another
    // thread deleted it, or created it again) finds it bound to none, and its batches are
    // refused rather than answered and drawn nowhere.
    dd->drawable = nullptr;
    gc->drawable = nullptr;
}


BOOL BindContext(IcdContext* gc, IcdDrawable* d, IcdWindow* window, void* translation) {
    DDContext* dd = DDOf(gc);
    d->windowWidth = window->clientRect.right - window->clientRect.left;
    d->windowHeight = window->clientRect.bottom - window->clientRect.top;
    IcdDrawable* previous = dd->drawable;
    if (!InsertRef(gc, &d->contexts)) return FALSE;
    // A context lives on one drawable's list: moving it takes it off the old one.
    if (previous && previous != d) DeleteRefs(gc, &previous->contexts, true);
    __glDrvDrawableChanged(d);
    gc->modeRecord.windowWidth = d->bufferWidth;
    gc->modeRecord.windowHeight = d->bufferHeight;
    __gl = gc;
    gc->drawable = d;
    gc->window = window;
    gc->windowTranslation = translation;
    dd->drawable = d;
    srvInitViewport(gc, 0, 0, d->bufferWidth, d->bufferHeight);
    srvInitScissor(gc, dd, 0, 0, d->bufferWidth, d->bufferHeight);
    __glDrvNotifyDrawableChange(d, gc, dd);
    return TRUE;
}

void __glDrvDrawableChanged(IcdDrawable* d) {
    if (!d) return;
    if (d->bufferWidth == d->windowWidth && d->bufferHeight == d->windowHeight) return;
    __glDrvResizeDrawable(d, d->windowWidth, d->windowHeight);
    for (IcdContextNode* node = d->contexts; node; node = node->next) {
        DDContext* dd = DDOf(node->context);
        __glDrvNotifyDrawableChange(d, node->context, dd);
        dd->dirtyFlags = DIRTY_ALL;
    }
}

