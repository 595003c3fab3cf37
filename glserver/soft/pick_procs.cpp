// The pickers: the software procedures of each primitive kind, the texture, fog, bitmap,
// buffer and span choices; the chip's emitters are the back end's choice (backend.h).

#include "soft/pick.h"

#include "buffers.h"
#include "backend.h"
#include "ddcontext.h"
#include "soft/alpha_test.h"
#include "soft/bitmap.h"
#include "soft/color_rgb.h"
#include "soft/fog.h"
#include "soft/line.h"
#include "soft/point.h"
#include "soft/prim.h"
#include "soft/span.h"
#include "soft/texture.h"
#include "soft/tri.h"
#include "icd/gl_enums.h"

namespace {

// Enables that take an RGBA triangle off the fast fillers.
constexpr uint32_t kNotFastRGBA =
    ENABLE_FOG | ENABLE_STENCIL_TEST | ENABLE_ALPHA_TEST | ENABLE_BLEND | ENABLE_INDEX_LOGIC_OP;
static_assert(kNotFastRGBA == 0x26A0);

inline bool DepthTest(const DDContext* dd) { return Enabled(dd, ENABLE_DEPTH_TEST); }

// A colour buffer record for a buffer mode; `none` when the mode draws into no buffer
// (BACK on a single-buffered context too). FRONT_AND_BACK and modes that name nothing
// known leave the choice as it was (null).
IcdColorBuffer* BufferForMode(DDContext* dd, uint32_t mode, bool* none) {
    *none = false;
    switch (ColorTargetOf(mode)) {
    case ColorTarget::kFront:
        return dd->frontBuffer;
    case ColorTarget::kBack:
        if (dd->doubleBuffered && dd->backBuffer) return dd->backBuffer;
        *none = true;
        return nullptr;
    case ColorTarget::kNone:
        *none = true;
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace

uint32_t __glNeedAlpha(const DDContext* dd) {
    if (dd->colorIndexMode) return 0;
    if (Enabled(dd, ENABLE_ALPHA_TEST) || dd->hasAlpha) return 1;
    if (Enabled(dd, ENABLE_BLEND)) {
        const uint32_t src = dd->rasterState.blendSrc, dst = dd->rasterState.blendDst;
        if (src == GL_SRC_ALPHA || src == GL_ONE_MINUS_SRC_ALPHA || src == GL_SRC_ALPHA_SATURATE) return 1;
        if (dst == GL_SRC_ALPHA || dst == GL_ONE_MINUS_SRC_ALPHA) return 1;
    }
    return 0;
}

uint32_t __glFastRGBA(const DDContext* dd) { return (!dd->texturing && !Enabled(dd, kNotFastRGBA)) ? 1u : 0u; }

// ---- texture and fog --------------------------------------------------------------------------------
namespace {

bool Mipmapped(uint32_t minFilter) { return minFilter != GL_NEAREST && minFilter != GL_LINEAR; }

// The procedures of a consistent texture: level of detail, fragment, environment, filters.
void PickTextureFragment(DDContext* dd, PerTextureMachine* texture) {
    const IcdTextureParams& p = texture->params;
    const uint32_t base = texture->images[0]->baseFormat;
    dd->lineRhoProc = __glDDComputeLineRho;
    dd->polygonRhoProc = __glDDComputePolygonRho;
    if (Mipmapped(p.minFilter)) {
        texture->fragmentProc = __glDDMipMapFragment;
    } else if (p.minFilter == p.magFilter) {
        // One filter for every level of detail: the spans and lines measure none.
        texture->fragmentProc = __glDDFastTextureFragment;
        dd->lineRhoProc = __glDDNopLineRho;
        dd->polygonRhoProc = __glDDNopPolygonRho;
    } else {
        texture->fragmentProc = __glDDTextureFragment;
    }
    if (texture->fragmentProc != __glDDFastTextureFragment)
        texture->minMagSwitch = p.magFilter == GL_LINEAR && (p.minFilter == GL_NEAREST_MIPMAP_NEAREST ||
                                                             p.minFilter == GL_LINEAR_MIPMAP_NEAREST)
                                    ? 2.0f
                                    : 1.0f;
    texture->envProc = __glDDTextureEnvFor(dd->textureEnv.envMode, base);
    texture->nearestFilterProc = __glDDNearestFilterFor(texture->dimension, p.wrapS, p.wrapT);
    texture->linearFilterProc = __glDDLinearFilterFor(texture->dimension, base, p.wrapS, p.wrapT);
    texture->magFilterProc = p.magFilter == GL_NEAREST ? __glDDNearestFilter : __glDDLinearFilter;
    texture->minFilterProc = __glDDMinFilterFor(p.minFilter, base);
}

} // namespace

void __glDDGenericPickTextureProcs(DDContext* dd) {
    const bool tex1D = Enabled(dd, ENABLE_TEXTURE_1D), tex2D = Enabled(dd, ENABLE_TEXTURE_2D);
    dd->enableBytes.texture1D = tex1D ? 1 : 0;
    dd->enableBytes.texture2D = tex2D ? 1 : 0;
    PerTextureMachine* texture = nullptr;
    const uint32_t target = tex2D ? GL_TEXTURE_2D : GL_TEXTURE_1D;
    if ((tex2D || tex1D) && __glDDIsTextureConsistent(dd, target)) texture = __glDDLookUpTexture(dd, target);
    dd->currentTexture = texture;
    if (!texture) {
        dd->textureFragmentProc = nullptr;
        return;
    }
    PickTextureFragment(dd, texture);
    dd->textureFragmentProc = texture->fragmentProc;
}

void __glDDGenericPickFogProcs(DDContext* dd) {
    if (!Enabled(dd, ENABLE_FOG)) {
        dd->fogVertexProc = nullptr;
        dd->fogFragmentProc = nullptr;
        dd->slowFogFragmentProc = nullptr;
        return;
    }
    if (dd->hints.fogHint == GL_NICEST) {
        dd->fogVertexProc = nullptr;
        dd->fogFragmentProc = __glDDFogFragmentSlow;
    } else {
        dd->fogVertexProc = __glDDFogVertex;
        dd->fogFragmentProc = __glDDFogFragmentFast;
    }
    dd->slowFogFragmentProc = __glDDFogFragmentSlow;
}

// ---- points, lines, triangles, bitmaps ----------------------------------------------------------------
// The one-primitive software slots are filled whichever render procedure is chosen: an
// emitter that hands a primitive back to software finds them current.
void __glDDGenericPickPointProcs(DDContext* dd) {
    dd->renderPoints = __glDDRenderPoints;
    if (Enabled(dd, ENABLE_POINT_SMOOTH))
        dd->pointProc = dd->colorIndexMode ? __glRenderAntiAliasedCIPoint : __glRenderAntiAliasedRGBPoint;
    else
        dd->pointProc = dd->aliasedPointSize == 1 ? __glRenderAliasedPoint1 : __glRenderAliasedPointN;
    gHwBackend.pickPoints(dd);
}

void __glDDGenericPickLineProcs(DDContext* dd) {
    dd->renderLines = __glDDRenderLines;
    dd->renderPolylines = __glDDRenderPolylines;
    dd->lineProc = Enabled(dd, ENABLE_LINE_SMOOTH) ? __glRenderAntiAliasLine : __glRenderAliasLine;
    gHwBackend.pickLines(dd);
}

void __glDDGenericPickTriangleProcs(DDContext* dd) {
    dd->renderTriangles = __glDDRenderTriangles;
    dd->renderStrip = __glDDRenderTriangleStrip;
    dd->renderFan = __glDDRenderTriangleFan;
    if (Enabled(dd, ENABLE_POLYGON_SMOOTH))
        dd->triangleProc = __glFillAntiAliasedTriangle;
    else if (dd->rgbaMode && __glFastRGBA(dd) && !__glNeedAlpha(dd))
        dd->triangleProc = DepthTest(dd) ? __glFillRGBZTriangle : __glFillRGBTriangle;
    else
        dd->triangleProc = __glFillTriangle;
    gHwBackend.pickTriangles(dd);
}

void __glDDGenericPickRenderBitmapProcs(DDContext* dd) {
    dd->renderBitmapProc = reinterpret_cast<DDGenericProc>(&__glDDRenderBitmap);
}

// ---- buffers and spans ---------------------------------------------------------------------------------
void __glDDGenericPickBufferProcs(DDContext* dd) {
    bool none;
    const uint32_t drawMode = dd->rasterState.drawBufferMode;
    IcdColorBuffer* draw = drawMode == GL_FRONT_AND_BACK
                               ? (dd->doubleBuffered && dd->backBuffer ? dd->backBuffer : dd->frontBuffer)
                               : BufferForMode(dd, drawMode, &none);
    if (draw) dd->drawBuffer = draw;
    IcdColorBuffer* read = BufferForMode(dd, dd->readBufferMode[0], &none);
    if (read) dd->readBuffer = read;
    // The span and fragment paths always have a record to pass on.
    if (!dd->drawBuffer) dd->drawBuffer = dd->frontBuffer;
    if (!dd->readBuffer) dd->readBuffer = dd->frontBuffer;
}

void __glDDGenericPickSpanProcs(DDContext* dd) {
    dd->spanStages[SPAN_CLIP] = Enabled(dd, ENABLE_POLYGON_STIPPLE) ? __glPolygonStippleSpan : __glScissorSpan;

    // Each test calls the slot named after the next test, so each stage is placed in the
    // slot its predecessor calls, and the last stage in the slot the last test calls.
    SpanStage next = SPAN_ALPHA;
    if (dd->rgbaMode && Enabled(dd, ENABLE_ALPHA_TEST) && dd->rasterState.alphaFunc != GL_ALWAYS) {
        if (dd->rasterState.alphaFunc == GL_NEVER) {
            dd->spanStages[SPAN_CLIP] = __glNopSpan;
            StippledSpanStage(dd, SPAN_ALPHA) = __glStippleNopSpan;
            return;
        }
        // With texturing the colour store span tests alpha after texturing; a stencil or
        // depth test after it needs that alpha first, so that a pixel failing the alpha
        // test changes no stencil or depth value.
        const bool later = (Enabled(dd, ENABLE_STENCIL_TEST) && dd->hasStencilBuffer) ||
                           (DepthTest(dd) && dd->hasDepthBuffer);
        if (!dd->texturing) {
            SetSpanStage(dd, next, __glAlphaTestSpan, __glStippleAlphaTestSpan);
            next = SPAN_STENCIL;
        } else if (later) {
            DDSpanProc plain = __glTextureAlphaTestSpan;
            DDStippledSpanProc stippled = __glStippleTextureAlphaTestSpan;
            PickTextureAlphaTestStage(dd, &plain, &stippled);
            SetSpanStage(dd, next, plain, stippled);
            next = SPAN_STENCIL;
        }
    }
    if (Enabled(dd, ENABLE_STENCIL_TEST) && dd->hasStencilBuffer) {
        SetSpanStage(dd, next, dd->stencilBuffer.testSpan, dd->stencilBuffer.stippledTestSpan);
        next = SPAN_DEPTH;
    }
    if (DepthTest(dd) && dd->hasDepthBuffer) {
        SetSpanStage(dd, next, dd->depthBuffer.testSpan, dd->depthBuffer.stippledTestSpan);
        next = SPAN_STORE;
    }

    const uint32_t mode = dd->rasterState.drawBufferMode;
    bool none = false;
    if (mode != GL_FRONT_AND_BACK) BufferForMode(dd, mode, &none);
    if (none) {
        // No colour buffer is drawn; the tests before still run (stencil and depth writes).
        SetSpanStage(dd, next, __glNopSpan, __glStippleNopSpan);
    } else if (mode == GL_FRONT_AND_BACK && dd->doubleBuffered) {
        SetSpanStage(dd, next, __glFrontAndBackSpan, __glStippleFrontAndBackSpan);
    } else if (dd->drawBuffer) {
        SetSpanStage(dd, next, dd->drawBuffer->storeSpan, dd->drawBuffer->storeStippledSpan);
    } else {
        SetSpanStage(dd, next, __glNopSpan, __glStippleNopSpan);
    }

    // The depth test alone before a memory store: both in one stage (the store stays in its
    // slot for the spans the joined stage hands back to the chain).
    if (next == SPAN_STORE && dd->spanStages[SPAN_ALPHA] == dd->depthBuffer.testSpan && dd->rgbaMode)
        if (DDSpanProc joined = PickDepthColorSpan(dd, dd->depthBuffer.testSpan, dd->spanStages[SPAN_STORE]))
            dd->spanStages[SPAN_ALPHA] = joined;
}
