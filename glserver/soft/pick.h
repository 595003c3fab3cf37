// Procedure picking and validation. State entries mark what changed in `dirtyFlags`;
// before the next primitive, pixel or bitmap operation the validate procedure runs the
// pickers the bits call for. Each picker decides, for its kind of primitive, whether the
// chip can draw it with the current state (a direct-register or display-list emitter) or
// the software procedures must, and fills the context's slots. Nothing is decided per
// pixel or per primitive.
#pragma once

#include "icd/icd_context.h"

// Enables that keep points and triangles off the chip: polygon smooth, polygon stipple,
// stencil test and both logic ops; and lines: line stipple, stencil test, both logic ops.
constexpr uint32_t kNotOnChipPolygons = 0x2898;
constexpr uint32_t kNotOnChipLines = 0x2884;

// Fills the ten pick slots and `validateProc`.
void __glDDInitPickProcs(DDContext* dd);
// The validate procedure: runs the pickers for the dirty bits, then clears them.
void __glDDGenericPickAllProcs(DDContext* dd);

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

// Pick slot indices.
enum PickSlot {
    PICK_TEXTURE,
    PICK_FOG,
    PICK_POINTS,
    PICK_LINES,
    PICK_TRIANGLES,
    PICK_BITMAP,
    PICK_BLEND,
    PICK_BUFFERS,
    PICK_STORE,
    PICK_SPANS,
};

// 1 when a colour channel the chip would have to mask is off: red, green or blue (alpha
// does not count).
uint32_t AnyMask(const DDContext* dd);
// As AnyMask; above 16 bits per pixel a masked alpha counts too.
uint32_t PointMask(const DDContext* dd);
// 1 when drawing needs the fragments' alpha: alpha test, destination alpha, or a blend
// factor reading source alpha. Always 0 in colour-index mode.
uint32_t __glNeedAlpha(const DDContext* dd);
// 1 when no texturing, fog, stencil test, alpha test, blending or index logic op is on.
uint32_t __glFastRGBA(const DDContext* dd);

// The drawable is drawn by the chip: hardware switched on, and the back buffer drawn or
// a window clip that is not a list of rectangles.
bool DrawnInHardware(const DDContext* dd);
