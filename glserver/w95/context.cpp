// Contexts: the server half of a context inside the client's record, binding to a
// window's drawable (make-current), the refresh before every batch (attention), release
// and deletion; each drawable's list of bound contexts; the palette translation vectors
// of 8-bit contexts.

#include <cstring>

#include "buffers.h"
#include "contexts.h"
#include "ddcontext.h"
#include "depth/depth.h"
#include "drawable.h"
#include "glgenwin.h"
#include "server.h"
#include "surface.h"

namespace {

// The contexts this server created and has not deleted. Context records are the client's
// memory: only these have server slots to run, so only these are made current, released
// or deleted. Every context call runs under the escape lock, which guards the list.
IcdContextNode* gLiveContexts = nullptr;
// Each creation of a context begins a life of its record, numbered here (0 is none). The
// records are the client's memory: one deleted on one thread may come back at the same
// address from a creation on another, while a third still has it current.
uint32_t gContextLives = 0;

} // namespace

uint32_t __glDrvContextLife(const IcdContext* gc) {
    if (!gc) return 0;
    for (const IcdContextNode* node = gLiveContexts; node; node = node->next)
        if (node->context == gc) return node->life;
    return 0;
}

bool __glDrvIsLiveContext(const IcdContext* gc) { return __glDrvContextLife(gc) != 0; }

void __glDrvDeleteAllContexts() {
    while (IcdContext* gc = gLiveContexts ? gLiveContexts->context : nullptr) __glDrvDeleteContext(gc);
}

IcdContext* __glDrvCreateContext(IcdContext* gc, void*, int32_t pixelFormat) {
    if (!gc) return nullptr;
    // A record created again without a delete between gives up its old server part first.
    if (__glDrvIsLiveContext(gc)) __glDrvDeleteContext(gc);
    PIXELFORMATDESCRIPTOR pfd{};
    // A format the description does not know has no record to build from.
    const int32_t count = DrvDescribePixelFormat(pixelFormat, sizeof pfd, &pfd);
    if (pixelFormat < 1 || pixelFormat > count) return nullptr;
    if (!BuildServerPart(gc, pixelFormat, pfd)) return nullptr;
    if (!InsertRef(gc, &gLiveContexts)) {
        DropServerPart(gc);
        return nullptr;
    }
    if (++gContextLives == 0) ++gContextLives;
    gLiveContexts->life = gContextLives;
    return gc;
}

void __glDrvDeleteContext(IcdContext* gc) {
    if (!__glDrvIsLiveContext(gc)) return;
    DeleteRefs(gc, &gLiveContexts, true);
    DropServerPart(gc);
}

void __glDrvUnbindLiveContexts(IcdDrawable* d) {
    // A released context is off the drawable's list but still names it (a later delete takes
    // off the nodes a repeated make-current left there): the list alone does not find it.
    for (IcdContextNode* node = gLiveContexts; node; node = node->next)
        if (DDOf(node->context)->drawable == d) UnbindContext(node->context);
}

void __glDrvReleaseContext(IcdContext* gc) {
    if (__glDrvIsLiveContext(gc) && gc->drawable) {
        DeleteRef(gc, &gc->drawable->contexts);
        gc->drawable = nullptr;
    }
    IcdThreadRecord* thread = GetThreadRecord();
    if (thread) {
        thread->reserved[0] = 0;
        thread->currentContext = nullptr;
    }
}

BOOL __glDrvSetContext(IcdContext* gc, IcdSurface*, IcdWindow* window, void* xlate, HDC dc) {
    IcdDrawable* d = window->drawable;
    IcdThreadRecord* thread = GetThreadRecord();
    // Neither a missing context nor a window whose drawable could not be made can be
    // bound.
    if (!gc || !d || !thread) return FALSE;
    if (!BindContext(gc, d, window, xlate)) return FALSE;
    thread->currentContext = gc;
    thread->contextLife = __glDrvContextLife(gc);
    DDOf(gc)->contextDC = dc;
    GetNewPaletteEntries(dc, window);
    return TRUE;
}

BOOL __glDrvAttention(IcdSurface* surface, IcdWindow* window, void* xlate) {
    IcdThreadRecord* thread = GetThreadRecord();
    IcdContext* gc = thread ? thread->currentContext : nullptr;
    // Another thread may have deleted the context this thread made current, and created
    // another in its record since: that one is not this thread's to draw with.
    if (gc && __glDrvContextLife(gc) != thread->contextLife) gc = thread->currentContext = nullptr;
    // A batch needs a current context bound to a drawable.
    if (!gc || !gc->drawable) return FALSE;
    __gl = gc;
    IcdDrawable* d = gc->drawable;
    gc->window = window;
    gc->windowTranslation = xlate;
    d->screenSurface = surface;
    if (d->pfd.cColorBits < 16) ComputeInverseTranslationVector(gc);
    __glDrvDrawableChanged(d);
    return TRUE;
}
