// The pickers: per primitive kind the chip's emitter or the software procedures, and the
// texture, fog, bitmap, buffer and span choices of the software path.

#include "soft/pick.h"

#include "backend.h"
#include "drawable.h"
#include "glgenwin.h"
#include "soft/alpha_test.h"
#include "soft/pending_soft.h"
#include "soft/prim.h"
#include "soft/span.h"
#include "soft/tri.h"
#include "icd/gl_enums.h"

namespace {

// Enables that take an RGBA triangle off the fast fillers.
constexpr uint32_t kNotFastRGBA = 0x26A0;


inline bool Enabled(const DDContext* dd, uint32_t bits) { return (dd->enableFlags & bits) != 0; }
inline bool Is16Bit(const DDContext* dd) { return dd->colorBits == 16; }
inline bool DepthTest(const DDContext* dd) { return Enabled(dd, ENABLE_DEPTH_TEST); }
inline bool UsesDisplayList(const DDContext* dd) { return dd->drawable->HWDlp != 0; }

// A channel write-masked off stays off the chip once depth testing is on or a hardware
// batch has run.
inline bool MaskRuleAllows(const DDContext* dd, uint32_t masked) {
    return !(masked && (DepthTest(dd) || dd->hw.hwBatchSeen == 1));
}

// 16 bits per pixel: the frame buffer has no alpha, so blending with destination alpha
// stays in software.
inline bool DestinationAlphaAllows(const DDContext* dd) {
    if (!Enabled(dd, ENABLE_BLEND)) return true;
    const uint32_t src = dd->rasterState.blendSrc, dst = dd->rasterState.blendDst;
    auto readsDst = [](uint32_t f) { return f == GL_DST_ALPHA || f == GL_ONE_MINUS_DST_ALPHA; };
    return !readsDst(src) && !readsDst(dst);
}

// The 16-bit conditions shared by points and lines: no alpha test, no destination alpha.
inline bool SixteenBitAllows(const DDContext* dd) {
    return !Is16Bit(dd) || (!Enabled(dd, ENABLE_ALPHA_TEST) && DestinationAlphaAllows(dd));
}

// A colour buffer record for a buffer mode; `none` when the mode draws into no buffer.
// The left buffers are the front and back buffers; there are no right or auxiliary
// buffers. Modes that name nothing known leave the choice as it was (null).
IcdColorBuffer* BufferForMode(DDContext* dd, uint32_t mode, bool* none) {
    *none = false;
    switch (mode) {
    case GL_FRONT:
    case GL_FRONT_LEFT:
    case GL_LEFT:
        return dd->frontBuffer;
    case GL_BACK:
    case GL_BACK_LEFT:
        if (dd->doubleBuffered && dd->backBuffer) return dd->backBuffer;
        *none = true;
        return nullptr;
    case GL_NONE:
    case GL_FRONT_RIGHT:
    case GL_BACK_RIGHT:
    case GL_RIGHT:
        *none = true;
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace

uint32_t AnyMask(const DDContext* dd) {
    const uint8_t* m = dd->rasterState.colorMask;
    return (!m[0] || !m[1] || !m[2]) ? 1u : 0u;
}

uint32_t PointMask(const DDContext* dd) {
    const uint8_t* m = dd->rasterState.colorMask;
    if (Is16Bit(dd)) return AnyMask(dd);
    return (!m[0] || !m[1] || !m[2] || !m[3]) ? 1u : 0u;
}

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

bool DrawnInHardware(const DDContext* dd) {
    const IcdDrawable* drawable = dd->drawable;
    if (!drawable || !drawable->HWAccel) return false;
    if (dd->rasterState.drawBufferMode == GL_BACK) return true;
    return !(drawable->window && drawable->window->clip.clipComplexity == DC_COMPLEX);
}

// ---- texture and fog --------------------------------------------------------------------------------
void __glDDGenericPickTextureProcs(DDContext* dd) {
    const bool tex1D = Enabled(dd, ENABLE_TEXTURE_1D), tex2D = Enabled(dd, ENABLE_TEXTURE_2D);
    dd->enableBytes[0x09] = tex1D ? 1 : 0;
    dd->enableBytes[0x0A] = tex2D ? 1 : 0;
    void* texture = nullptr;
    const uint32_t target = tex2D ? GL_TEXTURE_2D : GL_TEXTURE_1D;
    if ((tex2D || tex1D) && PendingIsTextureConsistent(dd, target)) texture = PendingLookUpTexture(dd, target);
    dd->currentTexture = texture;
    if (!texture) {
        dd->textureFragmentProc = nullptr;
        return;
    }
    PendingPickTextureFragment(dd, texture);
}

void __glDDGenericPickFogProcs(DDContext* dd) {
    if (!Enabled(dd, ENABLE_FOG)) {
        dd->fogVertexProc = nullptr;
        dd->fogFragmentProc = nullptr;
        dd->slowFogFragmentProc = nullptr;
        return;
    }
    if (dd->hints[4] == GL_NICEST) {
        dd->fogVertexProc = nullptr;
        dd->fogFragmentProc = PendingFogFragmentSlow;
    } else {
        dd->fogVertexProc = PendingFogVertex;
        dd->fogFragmentProc = PendingFogFragmentFast;
    }
    dd->slowFogFragmentProc = PendingFogFragmentSlow;
}

// ---- points, lines, triangles, bitmaps ----------------------------------------------------------------
// The one-primitive software slots are filled whichever render procedure is chosen: an
// emitter that hands a primitive back to software finds them current.
void __glDDGenericPickPointProcs(DDContext* dd) {
    dd->renderPoints = __glDDRenderPoints;
    if (Enabled(dd, ENABLE_POINT_SMOOTH))
        dd->pointProc = dd->colorIndexMode ? PendingRenderAntiAliasedCIPoint : PendingRenderAntiAliasedRGBPoint;
    else
        dd->pointProc = dd->aliasedPointSize == 1 ? PendingRenderAliasedPoint1 : PendingRenderAliasedPointN;

    const bool onChip = DrawnInHardware(dd) && !Enabled(dd, kNotOnChipPolygons) &&
                        MaskRuleAllows(dd, PointMask(dd)) && SixteenBitAllows(dd) &&
                        !(Enabled(dd, ENABLE_BLEND) && dd->rasterState.blendSrc == GL_SRC_ALPHA_SATURATE) &&
                        !Enabled(dd, ENABLE_FOG);
    if (!onChip) return;
    const bool z = DepthTest(dd);
    if (UsesDisplayList(dd))
        dd->renderPoints = z ? HwDLPRenderZPoints : HwDLPRenderPoints;
    else
        dd->renderPoints = z ? HwRenderZPoints : HwRenderPoints;
}

void __glDDGenericPickLineProcs(DDContext* dd) {
    dd->renderLines = __glDDRenderLines;
    dd->renderPolylines = __glDDRenderPolylines;
    const bool smooth = Enabled(dd, ENABLE_LINE_SMOOTH);
    dd->lineProc = smooth ? PendingRenderAntiAliasLine : PendingRenderAliasLine;

    // Line smooth does not keep lines off the chip.
    const bool onChip = DrawnInHardware(dd) && dd->lineWidth <= 1.0f && SixteenBitAllows(dd) && !dd->texturing &&
                        MaskRuleAllows(dd, AnyMask(dd)) && !Enabled(dd, ENABLE_FOG) &&
                        !Enabled(dd, kNotOnChipLines);
    if (!onChip) return;
    const bool z = DepthTest(dd);
    if (UsesDisplayList(dd)) {
        dd->renderLines = z ? HwDLPRenderZLines : HwDLPRenderLines;
        if (z)
            dd->renderPolylines = HwDLPRenderZPolyline;
        else
            dd->renderPolylines =
                (smooth && (dd->drawable->HWOptions & 0x10)) ? HwDLPRenderPolylineAA : HwDLPRenderPolyline;
    } else {
        dd->renderLines = z ? HwRenderZLines : HwRenderLines;
        dd->renderPolylines = z ? HwRenderZPolyline : HwRenderPolyline;
    }
}

namespace {

struct TriangleFamily {
    DDRenderProc triangles, strip, fan;
};

// The emitter families of the triangle picker, by condition (first match), depth test
// and form.
#define TRIANGLE_FAMILY(F) {Hw##F##Triangles, Hw##F##Strip, Hw##F##Fan}
#define TRIANGLE_DLP_FAMILY(F) {HwDLP##F##Triangles, HwDLP##F##Strip, HwDLP##F##Fan}
enum { FAMILY_FOG_TEXTURED, FAMILY_TEXTURED, FAMILY_FOG_GOURAUD, FAMILY_FLAT, FAMILY_GOURAUD };
const TriangleFamily kDirectFamilies[5][2] = {
    {TRIANGLE_FAMILY(FogTextured), TRIANGLE_FAMILY(FogZTextured)},
    {TRIANGLE_FAMILY(FillTextured), TRIANGLE_FAMILY(FillZTextured)},
    {TRIANGLE_FAMILY(FogGouraud), TRIANGLE_FAMILY(FogZGouraud)},
    {TRIANGLE_FAMILY(FillFlat), TRIANGLE_FAMILY(FillZFlat)},
    {TRIANGLE_FAMILY(FillGouraud), TRIANGLE_FAMILY(FillZGouraud)},
};
const TriangleFamily kDisplayListFamilies[5][2] = {
    {TRIANGLE_DLP_FAMILY(FogTextured), TRIANGLE_DLP_FAMILY(FogZTextured)},
    {TRIANGLE_DLP_FAMILY(FillTextured), TRIANGLE_DLP_FAMILY(FillZTextured)},
    {TRIANGLE_DLP_FAMILY(FogGouraud), TRIANGLE_DLP_FAMILY(FogZGouraud)},
    {TRIANGLE_DLP_FAMILY(FillFlat), TRIANGLE_DLP_FAMILY(FillZFlat)},
    {TRIANGLE_DLP_FAMILY(FillGouraud), TRIANGLE_DLP_FAMILY(FillZGouraud)},
};
#undef TRIANGLE_FAMILY
#undef TRIANGLE_DLP_FAMILY

bool TrianglesOnChip(DDContext* dd) {
    if (!DrawnInHardware(dd) || Enabled(dd, kNotOnChipPolygons)) return false;
    if (dd->texturing) {
        // The texture must be in board memory, and the chip filters no mipmap pair.
        PendingTextureInfo info;
        if (dd->drawable->textureBlock.handle <= 0 || !PendingCurrentTextureInfo(dd, &info)) return false;
        if (info.minFilter == GL_LINEAR_MIPMAP_LINEAR || info.minFilter == GL_NEAREST_MIPMAP_LINEAR) return false;
    }
    if (Is16Bit(dd) && Enabled(dd, ENABLE_ALPHA_TEST) && dd->rasterState.alphaFunc == GL_NOTEQUAL) return false;
    if (Enabled(dd, ENABLE_FOG) && dd->fogState.mode == GL_EXP2) return false;
    if (Is16Bit(dd) && !DestinationAlphaAllows(dd)) return false;
    return MaskRuleAllows(dd, AnyMask(dd));
}

} // namespace

void __glDDGenericPickTriangleProcs(DDContext* dd) {
    dd->renderTriangles = __glDDRenderTriangles;
    dd->renderStrip = __glDDRenderTriangleStrip;
    dd->renderFan = __glDDRenderTriangleFan;
    if (Enabled(dd, ENABLE_POLYGON_SMOOTH))
        dd->triangleProc = PendingFillAntiAliasedTriangle;
    else if (dd->rgbaMode && __glFastRGBA(dd) && !__glNeedAlpha(dd))
        dd->triangleProc = DepthTest(dd) ? __glFillRGBZTriangle : __glFillRGBTriangle;
    else
        dd->triangleProc = __glFillTriangle;

    if (!TrianglesOnChip(dd)) return;
    const bool fog = Enabled(dd, ENABLE_FOG);
    int family;
    if (dd->texturing)
        family = fog ? FAMILY_FOG_TEXTURED : FAMILY_TEXTURED;
    else if (fog)
        family = FAMILY_FOG_GOURAUD;
    else if (dd->shadeModel == GL_FLAT && !Enabled(dd, ENABLE_BLEND))
        family = FAMILY_FLAT;
    else
        family = FAMILY_GOURAUD;
    const TriangleFamily& f = (UsesDisplayList(dd) ? kDisplayListFamilies : kDirectFamilies)[family][DepthTest(dd)];
    dd->renderTriangles = f.triangles;
    dd->renderStrip = f.strip;
    dd->renderFan = f.fan;
}

void __glDDGenericPickRenderBitmapProcs(DDContext* dd) { dd->renderBitmapProc = PendingRenderBitmap; }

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
    DDSpanProc* stage = dd->spanStages;
    DDStippledSpanProc* stippled = dd->stippledSpanStages; // stippled[i] is the twin of stage i + 1
    stage[0] = Enabled(dd, ENABLE_POLYGON_STIPPLE) ? __glPolygonStippleSpan : __glScissorSpan;

    // Each test stage calls a fixed slot (alpha 2, stencil 3, depth 4), so each is placed
    // in the slot its predecessor calls, and the last stage in the slot the last test calls.
    int next = 1;
    if (dd->rgbaMode && Enabled(dd, ENABLE_ALPHA_TEST) && dd->rasterState.alphaFunc != GL_ALWAYS) {
        if (dd->rasterState.alphaFunc == GL_NEVER) {
            stage[0] = __glNopSpan;
            stippled[0] = __glStippleNopSpan;
            return;
        }
        // With texturing the colour store span tests alpha after texturing.
        if (!dd->texturing) {
            stage[1] = __glAlphaTestSpan;
            stippled[0] = __glStippleAlphaTestSpan;
            next = 2;
        }
    }
    if (Enabled(dd, ENABLE_STENCIL_TEST) && dd->hasStencilBuffer) {
        stage[next] = dd->stencilBuffer.testSpan;
        stippled[next - 1] = dd->stencilBuffer.stippledTestSpan;
        next = 3;
    }
    if (DepthTest(dd) && dd->hasDepthBuffer) {
        stage[next] = dd->depthBuffer.testSpan;
        stippled[next - 1] = dd->depthBuffer.stippledTestSpan;
        next = 4;
    }

    const uint32_t mode = dd->rasterState.drawBufferMode;
    bool none = false;
    if (mode != GL_FRONT_AND_BACK) BufferForMode(dd, mode, &none);
    if (none) {
        // No colour buffer is drawn; the tests before still run (stencil and depth writes).
        stage[next] = __glNopSpan;
        stippled[next - 1] = __glStippleNopSpan;
    } else if (mode == GL_FRONT_AND_BACK && dd->doubleBuffered) {
        stage[next] = __glFrontAndBackSpan;
        stippled[next - 1] = __glStippleFrontAndBackSpan;
    } else if (dd->drawBuffer) {
        stage[next] = dd->drawBuffer->storeSpan;
        stippled[next - 1] = dd->drawBuffer->storeStippledSpan;
    } else {
        stage[next] = __glNopSpan;
        stippled[next - 1] = __glStippleNopSpan;
    }
}
