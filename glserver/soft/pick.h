// Procedure picking and validation. State entries mark what changed in `dirtyFlags`;
// before the next primitive, pixel or bitmap operation the validate procedure runs the
// pickers the bits call for. Each picker fills the context's slots with the software
// procedures for the current state; the primitive pickers then let the hardware back end
// put the chip's emitter where the chip can draw the primitive (hw/backend.h). Nothing is
// decided per pixel or per primitive.
#pragma once

#include "icd/icd_context.h"
#include "drawing.h"

// The validate procedure: runs the pickers for the dirty bits, then clears them.
void __glDDGenericPickAllProcs(DDContext* dd);
// Tells the textured spans a validation ran: the plans they keep for a context are stale
// (soft/texture_span.cpp).
void __glDDTexturedSpansStale();

// The pickers, in the order of the pick slots.
void __glDDGenericPickTextureProcs(DDContext* dd);
void __glDDGenericPickFogProcs(DDContext* dd);
void __glDDGenericPickPointProcs(DDContext* dd);
void __glDDGenericPickLineProcs(DDContext* dd);
void __glDDGenericPickTriangleProcs(DDContext* dd);
void __glDDGenericPickRenderBitmapProcs(DDContext* dd);
void __glDDGenericPickBlendProcs(DDContext* dd);  // blending
void __glDDGenericPickBufferProcs(DDContext* dd);
void __glDDGenericPickStoreProcs(DDContext* dd);  // fragment store
void __glDDGenericPickSpanProcs(DDContext* dd);

// 1 when drawing needs the fragments' alpha: alpha test, destination alpha, or a blend
// factor reading source alpha. Always 0 in colour-index mode.
uint32_t __glNeedAlpha(const DDContext* dd);
// 1 when no texturing, fog, stencil test, alpha test, blending or index logic op is on.
uint32_t __glFastRGBA(const DDContext* dd);
