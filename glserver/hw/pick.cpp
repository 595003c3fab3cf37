// The chip's part of validation. The software pickers fill the render slots with the
// software procedures and then ask the back end; here each primitive kind is tested
// against what the chip can draw, and the emitter of the matching table entry replaces the
// software procedure. A primitive whose emitter is written later only fills its entry.

#include "pick.h"

#include "ddcontext.h"
#include "emitters.h"
#include "glgenwin.h"
#include "hw_ring.h"
#include "hw_state.h"
#include "hwmem.h"
#include "icd/gl_enums.h"

namespace {

// Enables that keep points and triangles off the chip, and those that keep lines off.
constexpr uint32_t kNotOnChipPolygons =
    ENABLE_POLYGON_SMOOTH | ENABLE_POLYGON_STIPPLE | ENABLE_STENCIL_TEST | ENABLE_COLOR_LOGIC_OP | ENABLE_INDEX_LOGIC_OP;
constexpr uint32_t kNotOnChipLines =
    ENABLE_LINE_STIPPLE | ENABLE_STENCIL_TEST | ENABLE_COLOR_LOGIC_OP | ENABLE_INDEX_LOGIC_OP;
static_assert(kNotOnChipPolygons == 0x2898 && kNotOnChipLines == 0x2884);

// ---- the emitter tables: [form: direct, display list][depth test: off, on] -------------------
const DDRenderProc kPointEmitters[2][2] = {
    {HwRenderPoints, HwRenderZPoints},
    {HwDLPRenderPoints, HwDLPRenderZPoints},
};

struct LineEmitters {
    DDRenderProc lines, polylines;
};
const LineEmitters kLineEmitters[2][2] = {
    {{HwRenderLines, HwRenderPolyline}, {HwRenderZLines, HwRenderZPolyline}},
    {{HwDLPRenderLines, HwDLPRenderPolyline}, {HwDLPRenderZLines, HwDLPRenderZPolyline}},
};

struct TriangleEmitters {
    DDRenderProc triangles, strip, fan;
};
// The triangle families by the first condition that holds.
enum TriangleFamily { FAMILY_FOG_TEXTURED, FAMILY_TEXTURED, FAMILY_FOG_GOURAUD, FAMILY_FLAT, FAMILY_GOURAUD };
#define TRIANGLES(F) {Hw##F##Triangles, Hw##F##Strip, Hw##F##Fan}
#define DLP_TRIANGLES(F) {HwDLP##F##Triangles, HwDLP##F##Strip, HwDLP##F##Fan}
#define FAMILY(F, FZ) {{TRIANGLES(F), TRIANGLES(FZ)}, {DLP_TRIANGLES(F), DLP_TRIANGLES(FZ)}}
const TriangleEmitters kTriangleEmitters[5][2][2] = {
    FAMILY(FogTextured, FogZTextured), FAMILY(FillTextured, FillZTextured), FAMILY(FogGouraud, FogZGouraud),
    FAMILY(FillFlat, FillZFlat),       FAMILY(FillGouraud, FillZGouraud),
};
#undef FAMILY
#undef DLP_TRIANGLES
#undef TRIANGLES

// ---- the conditions -----------------------------------------------------------------------------
inline bool Is16Bit(const DDContext* dd) { return dd->colorBits == 16; }
inline bool DepthTest(const DDContext* dd) { return Enabled(dd, ENABLE_DEPTH_TEST); }
inline int Form(const DDContext* dd) { return dd->drawable->HWDlp != 0 ? 1 : 0; }

// A channel write-masked off stays off the chip when depth testing is on or the batch's
// mode keeps it off.
inline bool MaskRuleAllows(const DDContext* dd, uint32_t masked) {
    return !(masked && (DepthTest(dd) || dd->hw.colorMaskMode == COLOR_MASK_OFF_CHIP));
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

bool PointsOnChip(const DDContext* dd) {
    return HwDrawnInHardware(dd) && !Enabled(dd, kNotOnChipPolygons) && MaskRuleAllows(dd, PointMask(dd)) &&
           SixteenBitAllows(dd) && !(Enabled(dd, ENABLE_BLEND) && dd->rasterState.blendSrc == GL_SRC_ALPHA_SATURATE) &&
           !Enabled(dd, ENABLE_FOG);
}

// Line smooth does not keep lines off the chip.
bool LinesOnChip(const DDContext* dd) {
    return HwDrawnInHardware(dd) && dd->lineWidth <= 1.0f && SixteenBitAllows(dd) && !dd->texturing &&
           MaskRuleAllows(dd, AnyMask(dd)) && !Enabled(dd, ENABLE_FOG) && !Enabled(dd, kNotOnChipLines);
}

bool TrianglesOnChip(DDContext* dd) {
    if (!HwDrawnInHardware(dd) || Enabled(dd, kNotOnChipPolygons)) return false;
    if (dd->texturing) {
        // The texture must be in board memory, and the chip filters no mipmap pair.
        HwTextureInfo t;
        if (dd->drawable->textureBlock.handle <= 0 || !HwCurrentTextureInfo(dd, &t)) return false;
        if (t.minFilter == GL_LINEAR_MIPMAP_LINEAR || t.minFilter == GL_NEAREST_MIPMAP_LINEAR) return false;
    }
    if (Is16Bit(dd) && Enabled(dd, ENABLE_ALPHA_TEST) && dd->rasterState.alphaFunc == GL_NOTEQUAL) return false;
    if (Enabled(dd, ENABLE_FOG) && dd->fogState.mode == GL_EXP2) return false;
    if (Is16Bit(dd) && !DestinationAlphaAllows(dd)) return false;
    return MaskRuleAllows(dd, AnyMask(dd));
}

TriangleFamily FamilyOf(const DDContext* dd) {
    const bool fog = Enabled(dd, ENABLE_FOG);
    if (dd->texturing) return fog ? FAMILY_FOG_TEXTURED : FAMILY_TEXTURED;
    if (fog) return FAMILY_FOG_GOURAUD;
    if (dd->shadeModel == GL_FLAT && !Enabled(dd, ENABLE_BLEND)) return FAMILY_FLAT;
    return FAMILY_GOURAUD;
}

// A texture the chip can hold: at most 512 × 512, no clamping with a linear filter, no
// filter between two mipmap levels.
bool TextureFitsChip(DDContext* dd) {
    HwTextureInfo t;
    if (!HwCurrentTextureInfo(dd, &t)) return false;
    if (!(t.levelWidth <= 512.0f && t.levelHeight <= 512.0f)) return false;
    if ((t.wrapS == GL_CLAMP || t.wrapT == GL_CLAMP) && (t.minFilter == GL_LINEAR || t.magFilter == GL_LINEAR))
        return false;
    return t.minFilter != GL_LINEAR_MIPMAP_LINEAR && t.minFilter != GL_NEAREST_MIPMAP_LINEAR;
}

} // namespace

bool HwDrawnInHardware(const DDContext* dd) {
    const IcdDrawable* drawable = dd->drawable;
    if (!drawable || !drawable->HWAccel) return false;
    // A single-buffered drawable has no back block: a client that asks for the back buffer
    // there is drawn in software, which stores through the buffer it has.
    if (dd->rasterState.drawBufferMode == GL_BACK) return drawable->backBlock.handle != 0;
    if (!drawable->window) return true;
    // A window with nothing visible (off the screen, hidden) has no destination on the
    // screen the chip could be clipped to: its front buffer is drawn in software.
    const RECT& b = drawable->window->clip.bounds;
    if (b.right <= b.left || b.bottom <= b.top) return false;
    return drawable->window->clip.clipComplexity != DC_COMPLEX;
}

uint32_t AnyMask(const DDContext* dd) {
    const uint8_t* m = dd->rasterState.colorMask;
    return (!m[0] || !m[1] || !m[2]) ? 1u : 0u;
}

uint32_t PointMask(const DDContext* dd) {
    const uint8_t* m = dd->rasterState.colorMask;
    if (Is16Bit(dd)) return AnyMask(dd);
    return (!m[0] || !m[1] || !m[2] || !m[3]) ? 1u : 0u;
}

void HwPickPoints(DDContext* dd) {
    if (PointsOnChip(dd)) dd->renderPoints = kPointEmitters[Form(dd)][DepthTest(dd)];
}

void HwPickLines(DDContext* dd) {
    if (!LinesOnChip(dd)) return;
    const LineEmitters& e = kLineEmitters[Form(dd)][DepthTest(dd)];
    dd->renderLines = e.lines;
    dd->renderPolylines = e.polylines;
    // The antialiasing polyline is the display list's option, without depth testing.
    if (Form(dd) == 1 && !DepthTest(dd) && Enabled(dd, ENABLE_LINE_SMOOTH) &&
        (dd->drawable->HWOptions & HWOPT_AA_POLYLINE))
        dd->renderPolylines = HwDLPRenderPolylineAA;
}

void HwPickTriangles(DDContext* dd) {
    if (!TrianglesOnChip(dd)) return;
    const TriangleEmitters& e = kTriangleEmitters[FamilyOf(dd)][Form(dd)][DepthTest(dd)];
    dd->renderTriangles = e.triangles;
    dd->renderStrip = e.strip;
    dd->renderFan = e.fan;
}

void HwDownloadTexture(DDContext* dd) {
    IcdDrawable* drawable = dd->drawable;
    if (!drawable) return;
    drawable->textureBlock.handle = 0;
    drawable->textureBlock.offset = 0;
    if (!HwDrawnInHardware(dd) || !dd->rgbaMode || Enabled(dd, kNotOnChipPolygons) || !TextureFitsChip(dd) ||
        !HwIsTextureSupported(dd))
        return; // the texture stays in software
    if (HwCheckTextureCache(dd, drawable))
        HwLoadTexture(dd, drawable, 0);
    else if (HwGetTextureBuffer(dd, drawable))
        HwLoadTexture(dd, drawable, 1);
}

void HwLoadState(DDContext* dd) {
    const IcdDrawable* d = dd->drawable;
    HwPickTimeSetup(dd);
    if (d->HWDlp && (d->HWOptions & HWOPT_DLP_SYNC) == HWOPT_DLP_SYNC_FLUSH) {
        dd->flushProc = HwDLPFlush;
        dd->finishProc = HwDLPFlush;
    }
}
