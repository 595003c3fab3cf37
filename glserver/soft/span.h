// Span procedures: the rows of filled primitives on their way through the span stages
// of DDContext. Stage 0 clips (or applies the polygon stipple); the test stages (alpha,
// stencil, depth) pass the span on whole, with a pass mask, or not at all; the last stage
// stores colour through the target colour buffer's `store`. Every procedure takes
// (context, target colour buffer, span, shade, count) and its stippled twin the pass-mask
// words last (icd/icd_span.h).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "icd/icd_context.h"
#include "icd/icd_span.h"
#include "drawing.h"
#include "span_chain.h"

// ---- stage 0 ---------------------------------------------------------------------------------------
// Clip to clipBox and call stage 1. A span longer than the pass masks hold goes on in
// pieces of at most ICD_SPAN_MAX_PIXELS.
void __glScissorSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
// Clip, build the pass mask from the polygon stipple and call stippled stage 1.
void __glPolygonStippleSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);

// Stages that end a span: nothing is drawn (alpha function NEVER, draw buffer NONE).
void __glNopSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleNopSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                        uint32_t* mask);

// ---- colour store spans (a colour buffer's storeSpan / storeStippledSpan) --------------------------
void __glFlatRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleFlatRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask);
void __glShadeRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleShadeRGBSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                             uint32_t* mask);
void __glFlatCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleFlatCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                           uint32_t* mask);
void __glShadeCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleShadeCISpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                            uint32_t* mask);
// Texturing and fog per pixel.
void __glSlowSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleSlowSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                         uint32_t* mask);
// As the slow spans, storing only pixels whose alpha after texturing passes the alpha test.
void __glSlowTextureAlphaSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleSlowTextureAlphaSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade,
                                     int32_t n, uint32_t* mask);

// The alpha test of textured pixels as a test stage, for chains with a stencil or depth
// test after it: each live pixel's alpha after texturing, tested as the texture-alpha spans
// test it, before any stencil or depth value is changed.
void __glTextureAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleTextureAlphaTestSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade,
                                     int32_t n, uint32_t* mask);
// The member of the textured lane spans (soft/texture_span.cpp) that takes that stage's
// place when the draw record's store span is one of theirs; otherwise the pair stays.
void PickTextureAlphaTestStage(DDContext* dd, DDSpanProc* plain, DDStippledSpanProc* stippled);

// The last stage when drawing into both buffers: the front buffer's store span, then the
// back buffer's.
void __glFrontAndBackSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n);
void __glStippleFrontAndBackSpan(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n,
                                 uint32_t* mask);

// ---- colour buffer record slots ---------------------------------------------------------------------
// Clamps red, green, blue and alpha to [0, the front buffer's scales]; zeros and
// negatives of either sign give 0. `out` may be `in`.
void __glDDClampRGBColor(DDContext* dd, IcdColor* out, const IcdColor* in);
