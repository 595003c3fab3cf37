// The validate procedure: the pickers the dirty bits call for, in a fixed order, the
// texture download, then the chip's state words and the flush slots.

#include "soft/pick.h"

#include "backend.h"
#include "ddcontext.h"
#include "depth/depth.h"
#include "drawable.h"
#include "soft/alpha_test.h"
#include "soft/blend_procs.h"
#include "soft/pixel.h"
#include "soft/stencil_buffer.h"
#include "soft/state.h"
#include "icd/gl_enums.h"

namespace {

// The point, line and triangle pickers run at every validation.
constexpr uint32_t kAlwaysPicked = DIRTY_POINTS | DIRTY_LINES | DIRTY_TRIANGLES;
// What a change of the texturing flag, or of the texture drawn with, makes stale: the
// colour store spans (slow, textured or not) and the span chain (the alpha test moves into
// the store span while texturing).
constexpr uint32_t kTexturingChanged = DIRTY_DRAW_BUFFER | DIRTY_SPANS;

inline void Run(DDContext* dd, PickSlot slot) {
    if (DDContextProc pick = dd->pickProcs[slot]) pick(dd);
}

} // namespace

void __glDDInitPickProcs(DDContext* dd) {
    dd->pickProcs[PICK_TEXTURE] = __glDDGenericPickTextureProcs;
    dd->pickProcs[PICK_FOG] = __glDDGenericPickFogProcs;
    dd->pickProcs[PICK_POINTS] = __glDDGenericPickPointProcs;
    dd->pickProcs[PICK_LINES] = __glDDGenericPickLineProcs;
    dd->pickProcs[PICK_TRIANGLES] = __glDDGenericPickTriangleProcs;
    dd->pickProcs[PICK_BITMAP] = __glDDGenericPickRenderBitmapProcs;
    dd->pickProcs[PICK_BLEND] = __glDDGenericPickBlendProcs;
    dd->pickProcs[PICK_BUFFERS] = __glDDGenericPickBufferProcs;
    dd->pickProcs[PICK_STORE] = __glDDGenericPickStoreProcs;
    dd->pickProcs[PICK_SPANS] = __glDDGenericPickSpanProcs;
    dd->validateProc = __glDDGenericPickAllProcs;
}

void __glDDGenericPickAllProcs(DDContext* dd) {
    uint32_t dirty = dd->dirtyFlags | kAlwaysPicked;

    if (dirty & (DIRTY_TEXTURE_PARAMS | DIRTY_TEXTURE_IMAGES)) {
        Run(dd, PICK_TEXTURE);
        const uint8_t texturing = (dd->rgbaMode && dd->currentTexture) ? 1 : 0;
        // The textured store spans follow the texture's filters, levels and environment.
        if (texturing || texturing != dd->texturing) dirty |= kTexturingChanged;
        dd->texturing = texturing;
        if (texturing && (dirty & DIRTY_TEXTURE_IMAGES)) gHwBackend.downloadTexture(dd);
    }

    if (dirty & (DIRTY_DRAW_BUFFER | DIRTY_COLOR_WRITE)) {
        if (IcdColorBuffer* front = dd->frontBuffer; front && front->pick) front->pick(dd, front);
        if (IcdColorBuffer* back = dd->backBuffer; dd->doubleBuffered && back && back->pick) back->pick(dd, back);
        // The records' store spans follow the shade model and the colour mask, and the span
        // chain ends in the draw record's: the chain is assembled again with them.
        dirty |= DIRTY_SPANS;
    }
    if ((dirty & DIRTY_DEPTH) && dd->hasDepthBuffer && dd->depthBuffer.pick) dd->depthBuffer.pick(dd, &dd->depthBuffer);
    if ((dirty & DIRTY_STENCIL) && dd->hasStencilBuffer) {
        if (dd->stencilBuffer.pick) dd->stencilBuffer.pick(dd, &dd->stencilBuffer);
        __glDDValidateStencil(dd);
    }

    if (dirty & DIRTY_BUFFERS) Run(dd, PICK_BUFFERS);
    if (dirty & DIRTY_STORE) Run(dd, PICK_STORE);
    if (dirty & DIRTY_SPANS) Run(dd, PICK_SPANS);
    if (dirty & DIRTY_BLEND) Run(dd, PICK_BLEND);
    if (dirty & DIRTY_FOG) Run(dd, PICK_FOG);

    if (dirty & DIRTY_POINTS) Run(dd, PICK_POINTS);
    if (dirty & DIRTY_LINES) Run(dd, PICK_LINES);
    if (dirty & DIRTY_TRIANGLES) Run(dd, PICK_TRIANGLES);
    if (dirty & DIRTY_BITMAP) Run(dd, PICK_BITMAP);

    if (dirty & DIRTY_ALPHA_TEST) __glDDValidateAlphaTest(dd);
    if (dirty & DIRTY_CLIP_BOX) __glDDComputeClipBox(dd);
    // After the stores and the buffers, which decide whether a rectangle can go row by row.
    __glDDPickPixelProcs(dd);

    __glDDTexturedSpansStale();
    dd->flushProc = __glDDFlush;
    dd->finishProc = __glDDFinish;
    if (dd->drawable && dd->drawable->HWAccel) gHwBackend.loadState(dd);
    dd->dirtyFlags = 0;
}
