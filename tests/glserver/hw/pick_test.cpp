// The back end's pickers, through the software pickers that call them: which emitters the
// point, line and triangle slots get for the state, in either form, and every condition
// that keeps a primitive in software.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "drawable.h"
#include "glgenwin.h"
#include "hw/emitters.h"
#include "hw/hw_ring.h"
#include "hw/pick.h"
#include "soft/pick.h"
#include "soft/prim.h"

namespace {

// Checks the back end's pickers by driving them through the software pick entry points on a zeroed
// context, then comparing the render slots they fill against expected emitter functions. PickRig
// builds a fresh context whose defaults pass every hardware condition. Each case overrides a few
// fields before Pick or PickAll runs the pickers, and the test reads the slots back. Family
// bundles the triangle, strip and fan slots so one comparison covers all three, and kSoftware is
// the all-software triple. Table-driven cases cover direct and display-list forms, depth testing,
// shading, fog, alpha, blending, colour masks and clipping, plus the two mask helpers.
constexpr uint32_t kFlat = 0x1D00, kSmooth = 0x1D01;
constexpr uint32_t kFogExp = 0x800, kFogExp2 = 0x801, kFogLinear = 0x2601;

// The defaulted == compares all three pointers. A picker that fills triangles from one emitter
// family and strips or fans from another therefore fails the comparison.
struct Family {
    DDRenderProc triangles, strip, fan;
    bool operator==(const Family&) const = default;
};
// Token pasting turns FAMILY(FillFlat) into {HwFillFlatTriangles, HwFillFlatStrip, HwFillFlatFan},
// and DLP_FAMILY inserts DLP after Hw. Both macros are undefined right after the table in
// FamilyTable.
#define FAMILY(F) Family{Hw##F##Triangles, Hw##F##Strip, Hw##F##Fan}
#define DLP_FAMILY(F) Family{HwDLP##F##Triangles, HwDLP##F##Strip, HwDLP##F##Fan}
// The triple the triangle picker leaves in the slots when a primitive stays in software.
const Family kSoftware{__glDDRenderTriangles, __glDDRenderTriangleStrip, __glDDRenderTriangleFan};

// A context on a double-buffered hardware drawable (32 bits per pixel, front buffer,
// trivial clip), with the state the picker reads at its defaults.
class PickRig {
public:
    // The trailing () value-initialises the bytes, so every field the rig does not set starts at
    // zero. DD() views this storage as an IcdContext through reinterpret_cast rather than
    // constructing one.
    PickRig() : storage_(new uint8_t[sizeof(IcdContext)]()) {
        // HWAccel plus a nonzero back block handle make the drawable hardware and double-buffered.
        // The clip bounds give a nonempty 100 by 100 visible area, which the "nothing visible"
        // case empties.
        drawable_.HWAccel = 1;
        drawable_.backBlock.handle = 1;
        window_.clip.bounds = {40, 30, 140, 130};
        drawable_.window = &window_;
        DDContext* dd = DD();
        dd->drawable = &drawable_;
        dd->rgbaMode = 1;
        dd->colorBits = 32;
        dd->shadeModel = kSmooth;
        // This mode is the front buffer; cases switch to 0x405 to draw to the back buffer instead.
        dd->rasterState.drawBufferMode = 0x404;
        dd->rasterState.alphaFunc = 0x207; // ALWAYS
        dd->rasterState.blendSrc = 1;      // ONE
        dd->rasterState.blendDst = 0;      // ZERO
        // All four mask entries start on, so no partial-mask rule applies until a case clears one.
        for (uint8_t& m : dd->rasterState.colorMask) m = 1;
        // Fog is not enabled here, since enableFlags is zero, so this mode matters only once a
        // case sets the fog bit.
        dd->fogState.mode = kFogExp;
        dd->lineWidth = 1.0f;
        dd->aliasedPointSize = 1;
    }
    // The pointer lies inside storage_ and stays valid only while the rig lives.
    DDContext* DD() { return &reinterpret_cast<IcdContext*>(storage_.get())->dd; }
    IcdDrawable& Drawable() { return drawable_; }
    IcdWindow& Window() { return window_; }

    // Runs only the triangle picker and returns the three slots it fills.
    Family Pick() {
        __glDDGenericPickTriangleProcs(DD());
        return {DD()->renderTriangles, DD()->renderStrip, DD()->renderFan};
    }
    // Runs all three pickers so that the point, line and triangle slots can all be read
    // afterwards.
    void PickAll() {
        __glDDGenericPickPointProcs(DD());
        __glDDGenericPickLineProcs(DD());
        __glDDGenericPickTriangleProcs(DD());
    }

private:
    // The constructor stores pointers to drawable_ and window_ in the context, so a moved-from rig
    // would leave those pointers aimed at the old members. Every test builds its rig in place.
    std::unique_ptr<uint8_t[]> storage_;
    IcdDrawable drawable_{};
    IcdWindow window_{};
};

// Lets gtest print a mismatched Family as three addresses.
std::ostream& operator<<(std::ostream& os, const Family& f) {
    return os << "{" << (void*)f.triangles << ", " << (void*)f.strip << ", " << (void*)f.fan << "}";
}

// The family table: the first row whose condition holds, by depth test and form.
TEST(TrianglePicker, FamilyTable) {
    struct Row {
        const char* condition;
        // Each row pairs the state it sets with four expected families. In the rows, fog picks the
        // Fog family even with flat shading. Flat shading picks the Flat fill only without
        // blending; flat with blending falls back to the Gouraud fill.
        uint32_t enables, shadeModel, fogMode;
        Family direct, directZ, dlp, dlpZ;
    } rows[] = {
        {"fog", 0x20, kSmooth, kFogExp, FAMILY(FogGouraud), FAMILY(FogZGouraud), DLP_FAMILY(FogGouraud),
         DLP_FAMILY(FogZGouraud)},
        {"linear fog, flat", 0x20, kFlat, kFogLinear, FAMILY(FogGouraud), FAMILY(FogZGouraud), DLP_FAMILY(FogGouraud),
         DLP_FAMILY(FogZGouraud)},
        {"flat, no blending", 0, kFlat, kFogExp, FAMILY(FillFlat), FAMILY(FillZFlat), DLP_FAMILY(FillFlat),
         DLP_FAMILY(FillZFlat)},
        {"flat, blending", 0x400, kFlat, kFogExp, FAMILY(FillGouraud), FAMILY(FillZGouraud), DLP_FAMILY(FillGouraud),
         DLP_FAMILY(FillZGouraud)},
        {"smooth", 0, kSmooth, kFogExp, FAMILY(FillGouraud), FAMILY(FillZGouraud), DLP_FAMILY(FillGouraud),
         DLP_FAMILY(FillZGouraud)},
        {"smooth, alpha test, dither, scissor", 0x1300, kSmooth, kFogExp, FAMILY(FillGouraud), FAMILY(FillZGouraud),
         DLP_FAMILY(FillGouraud), DLP_FAMILY(FillZGouraud)},
    };
#undef DLP_FAMILY
#undef FAMILY
    // Every row runs four times, in direct and display-list form, each with and without depth
    // testing.
    for (const Row& r : rows) {
        for (uint32_t dlp : {0u, 1u}) {
            for (bool depth : {false, true}) {
                PickRig rig;
                rig.Drawable().HWDlp = dlp;
                DDContext* dd = rig.DD();
                // The depth bit is ORed onto the row's enables. For example, the blending row with
                // depth on sets 0x400 | ENABLE_DEPTH_TEST and expects the Z Gouraud family.
                dd->enableFlags = r.enables | (depth ? ENABLE_DEPTH_TEST : 0u);
                dd->shadeModel = r.shadeModel;
                dd->fogState.mode = r.fogMode;
                // For example, dlp 1 with depth on selects r.dlpZ, and dlp 0 with depth off
                // selects r.direct.
                const Family& want = dlp ? (depth ? r.dlpZ : r.dlp) : (depth ? r.directZ : r.direct);
                EXPECT_EQ(rig.Pick(), want) << r.condition << (dlp ? ", display list" : ", direct")
                                            << (depth ? ", depth test" : "");
            }
        }
    }
}

// Each condition of the hardware test, against a state that passes all of them.
TEST(TrianglePicker, ConditionsThatKeepTrianglesInSoftware) {
    // A label, a change applied to a fresh default rig, and whether the triangle slots should hold
    // anything other than kSoftware.
    struct Case {
        const char* what;
        void (*set)(PickRig&);
        bool hardware;
    } cases[] = {
        {"nothing", [](PickRig&) {}, true},
        {"hardware off", [](PickRig& r) { r.Drawable().HWAccel = 0; }, false},
        {"complex clip, front buffer", [](PickRig& r) { r.Window().clip.clipComplexity = DC_COMPLEX; }, false},
        {"complex clip, back buffer",
         [](PickRig& r) {
             // A complex clip sends only front-buffer drawing to software; with the back buffer
             // selected the slots stay on hardware.
             r.Window().clip.clipComplexity = DC_COMPLEX;
             r.DD()->rasterState.drawBufferMode = 0x405;
         },
         true},
        {"nothing visible, front buffer", [](PickRig& r) { r.Window().clip.bounds = {0, 0, 0, 0}; }, false},
        {"back buffer of a single-buffered drawable",
         [](PickRig& r) {
             // Asking for the back buffer while the back block handle is zero keeps triangles in
             // software.
             r.Drawable().backBlock.handle = 0;
             r.DD()->rasterState.drawBufferMode = 0x405;
         },
         false},
        {"polygon smooth", [](PickRig& r) { r.DD()->enableFlags = 0x8; }, false},
        {"polygon stipple", [](PickRig& r) { r.DD()->enableFlags = 0x10; }, false},
        {"stencil test", [](PickRig& r) { r.DD()->enableFlags = 0x80; }, false},
        {"RGBA logic op", [](PickRig& r) { r.DD()->enableFlags = 0x800; }, false},
        {"index logic op", [](PickRig& r) { r.DD()->enableFlags = 0x2000; }, false},
        {"line stipple", [](PickRig& r) { r.DD()->enableFlags = 0x4; }, true},
        {"line smooth", [](PickRig& r) { r.DD()->enableFlags = 0x2; }, true},
        {"texturing without a texture in board memory", [](PickRig& r) { r.DD()->texturing = 1; }, false},
        {"16 bpp, alpha NOTEQUAL",
         [](PickRig& r) {
             // This case and the next two isolate one rule. NOTEQUAL goes to software only at 16
             // bpp with the alpha test on. GREATER at 16 bpp, NOTEQUAL with the test off, and
             // NOTEQUAL at 32 bpp all stay on hardware.
             r.DD()->colorBits = 16;
             r.DD()->enableFlags = ENABLE_ALPHA_TEST;
             r.DD()->rasterState.alphaFunc = 0x205;
         },
         false},
        {"16 bpp, alpha GREATER",
         [](PickRig& r) {
             r.DD()->colorBits = 16;
             r.DD()->enableFlags = ENABLE_ALPHA_TEST;
             r.DD()->rasterState.alphaFunc = 0x204;
         },
         true},
        {"16 bpp, NOTEQUAL with alpha test off",
         [](PickRig& r) {
             r.DD()->colorBits = 16;
             r.DD()->rasterState.alphaFunc = 0x205;
         },
         true},
        {"32 bpp, alpha NOTEQUAL",
         [](PickRig& r) {
             r.DD()->enableFlags = ENABLE_ALPHA_TEST;
             r.DD()->rasterState.alphaFunc = 0x205;
         },
         true},
        {"fog EXP2",
         [](PickRig& r) {
             r.DD()->enableFlags = ENABLE_FOG;
             r.DD()->fogState.mode = kFogExp2;
         },
         false},
        {"16 bpp, blend from DST_ALPHA",
         [](PickRig& r) {
             // Destination-alpha blend factors force software only at 16 bpp and only while
             // blending is enabled, as the two cases after this one show.
             r.DD()->colorBits = 16;
             r.DD()->enableFlags = ENABLE_BLEND;
             r.DD()->rasterState.blendSrc = 0x304;
         },
         false},
        {"16 bpp, blend to ONE_MINUS_DST_ALPHA",
         [](PickRig& r) {
             r.DD()->colorBits = 16;
             r.DD()->enableFlags = ENABLE_BLEND;
             r.DD()->rasterState.blendDst = 0x305;
         },
         false},
        {"16 bpp, DST_ALPHA with blending off",
         [](PickRig& r) {
             r.DD()->colorBits = 16;
             r.DD()->rasterState.blendSrc = 0x304;
         },
         true},
        {"32 bpp, blend from DST_ALPHA",
         [](PickRig& r) {
             r.DD()->enableFlags = ENABLE_BLEND;
             r.DD()->rasterState.blendSrc = 0x304;
         },
         true},
        {"green masked, with the destination's mask bits", [](PickRig& r) { r.DD()->rasterState.colorMask[1] = 0; }, true},
        {"green masked, depth test",
         [](PickRig& r) {
             // A cleared green mask alone stays on hardware, but together with depth testing it
             // goes to software.
             r.DD()->rasterState.colorMask[1] = 0;
             r.DD()->enableFlags = ENABLE_DEPTH_TEST;
         },
         false},
        {"red masked, in a batch that keeps it off the chip",
         [](PickRig& r) {
             // With colorMaskMode set to COLOR_MASK_OFF_CHIP, a cleared red mask keeps triangles
             // in software. The next case shows that alpha masked with depth testing in such a
             // batch still stays on hardware.
             r.DD()->rasterState.colorMask[0] = 0;
             r.DD()->hw.colorMaskMode = COLOR_MASK_OFF_CHIP;
         },
         false},
        {"alpha masked, depth test, in a batch that keeps it off the chip",
         [](PickRig& r) {
             r.DD()->rasterState.colorMask[3] = 0;
             r.DD()->enableFlags = ENABLE_DEPTH_TEST;
             r.DD()->hw.colorMaskMode = COLOR_MASK_OFF_CHIP;
         },
         true},
    };
    // EXPECT_NE only requires that some slot differs from kSoftware. The triangleProc check runs
    // for hardware and software outcomes alike.
    for (const Case& c : cases) {
        PickRig rig;
        c.set(rig);
        const Family got = rig.Pick();
        if (c.hardware)
            EXPECT_NE(got, kSoftware) << c.what;
        else
            EXPECT_EQ(got, kSoftware) << c.what;
        // The software filler is always current beside whatever the slots hold.
        EXPECT_NE(rig.DD()->triangleProc, nullptr) << c.what;
    }
}

// Which primitives the chip takes. Points, lines and the fogged triangles have stand-ins
// for emitters, which draw in software; the choice is the pickers'.
TEST(PrimitivePicker, ChipTakesWhatItCanDraw) {
    // Expected exact procedures for the point, line and triangle slots after all three pickers
    // run.
    struct Case {
        const char* what;
        std::function<void(DDContext*)> set;
        DDRenderProc points, lines, triangles;
    } cases[] = {
        {"plain", [](DDContext*) {}, HwRenderPoints, HwRenderLines, HwFillGouraudTriangles},
        {"depth", [](DDContext* dd) { dd->enableFlags = ENABLE_DEPTH_TEST; }, HwRenderZPoints, HwRenderZLines,
         HwFillZGouraudTriangles},
        {"display list",
         [](DDContext* dd) {
             // The rig has already set dd->drawable, so the change can reach the drawable's form
             // flag through the context.
             dd->drawable->HWDlp = 1;
             dd->enableFlags = ENABLE_DEPTH_TEST;
         },
         HwDLPRenderZPoints, HwDLPRenderZLines, HwDLPFillZGouraudTriangles},
        {"polygon stipple", [](DDContext* dd) { dd->enableFlags = ENABLE_POLYGON_STIPPLE; }, __glDDRenderPoints,
         HwRenderLines, __glDDRenderTriangles},
        {"line stipple", [](DDContext* dd) { dd->enableFlags = ENABLE_LINE_STIPPLE; }, HwRenderPoints,
         __glDDRenderLines, HwFillGouraudTriangles},
        {"smooth lines", [](DDContext* dd) { dd->enableFlags = ENABLE_LINE_SMOOTH; }, HwRenderPoints, HwRenderLines,
         HwFillGouraudTriangles},
        {"wide lines", [](DDContext* dd) { dd->lineWidth = 2.0f; }, HwRenderPoints, __glDDRenderLines,
         HwFillGouraudTriangles},
        {"flat", [](DDContext* dd) { dd->shadeModel = 0x1D00; }, HwRenderPoints, HwRenderLines, HwFillFlatTriangles},
        {"flat blended",
         [](DDContext* dd) {
             // Blending turns the flat case back into the Gouraud fill, matching the family table.
             dd->shadeModel = 0x1D00;
             dd->enableFlags = ENABLE_BLEND;
         },
         HwRenderPoints, HwRenderLines, HwFillGouraudTriangles},
        {"fog exp",
         [](DDContext* dd) {
             // EXP fog keeps triangles on the fog emitter but sends points and lines to software.
             // The EXP2 case that follows sends all three to software.
             dd->enableFlags = ENABLE_FOG;
             dd->fogState.mode = 0x800;
         },
         __glDDRenderPoints, __glDDRenderLines, HwFogGouraudTriangles},
        {"fog exp2",
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_FOG;
             dd->fogState.mode = 0x801;
         },
         __glDDRenderPoints, __glDDRenderLines, __glDDRenderTriangles},
        {"16 bpp notequal",
         [](DDContext* dd) {
             // At 16 bpp, NOTEQUAL sends all three primitives to software. GREATER in the next
             // case keeps triangles on hardware but still sends points and lines to software.
             dd->colorBits = 16;
             dd->enableFlags = ENABLE_ALPHA_TEST;
             dd->rasterState.alphaFunc = 0x205;
         },
         __glDDRenderPoints, __glDDRenderLines, __glDDRenderTriangles},
        {"16 bpp greater",
         [](DDContext* dd) {
             dd->colorBits = 16;
             dd->enableFlags = ENABLE_ALPHA_TEST;
             dd->rasterState.alphaFunc = 0x204;
         },
         __glDDRenderPoints, __glDDRenderLines, HwFillGouraudTriangles},
        {"32 bpp notequal",
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_ALPHA_TEST;
             dd->rasterState.alphaFunc = 0x205;
         },
         HwRenderPoints, HwRenderLines, HwFillGouraudTriangles},
        {"16 bpp destination alpha",
         [](DDContext* dd) {
             dd->colorBits = 16;
             dd->enableFlags = ENABLE_BLEND;
             dd->rasterState.blendSrc = 0x304;
         },
         __glDDRenderPoints, __glDDRenderLines, __glDDRenderTriangles},
        {"saturate", [](DDContext* dd) {
             // A blend source of 0x308 affects only points; lines and triangles stay on hardware.
             dd->enableFlags = ENABLE_BLEND;
             dd->rasterState.blendSrc = 0x308;
         },
         __glDDRenderPoints, HwRenderLines, HwFillGouraudTriangles},
        {"partial mask with the destination's mask bits", [](DDContext* dd) { dd->rasterState.colorMask[1] = 0; },
         HwRenderPoints, HwRenderLines, HwFillGouraudTriangles},
        {"partial mask in a batch that keeps it off the chip",
         [](DDContext* dd) {
             // In an off-chip batch, the same green mask that the case above leaves on hardware
             // sends every primitive to software.
             dd->rasterState.colorMask[1] = 0;
             dd->hw.colorMaskMode = COLOR_MASK_OFF_CHIP;
         },
         __glDDRenderPoints, __glDDRenderLines, __glDDRenderTriangles},
        {"masked alpha with depth",
         [](DDContext* dd) {
             // Points count alpha at 32 bpp, as MaskTests shows, so only points go to software
             // here. Lines and triangles keep their Z emitters.
             dd->rasterState.colorMask[3] = 0;
             dd->enableFlags = ENABLE_DEPTH_TEST;
         },
         __glDDRenderPoints, HwRenderZLines, HwFillZGouraudTriangles},
        {"complex clip, front", [](DDContext* dd) { dd->drawable->window->clip.clipComplexity = DC_COMPLEX; },
         __glDDRenderPoints, __glDDRenderLines, __glDDRenderTriangles},
        {"complex clip, back",
         [](DDContext* dd) {
             // As in the triangle test, the back buffer escapes the complex-clip rule for every
             // primitive.
             dd->drawable->window->clip.clipComplexity = DC_COMPLEX;
             dd->rasterState.drawBufferMode = 0x405;
         },
         HwRenderPoints, HwRenderLines, HwFillGouraudTriangles},
        {"hardware off", [](DDContext* dd) { dd->drawable->HWAccel = 0; }, __glDDRenderPoints, __glDDRenderLines,
         __glDDRenderTriangles},
    };
    // Each case uses a fresh rig and compares all three slots exactly, so a change to any one
    // picker shows up here.
    for (const Case& c : cases) {
        PickRig rig;
        DDContext* dd = rig.DD();
        c.set(dd);
        rig.PickAll();
        EXPECT_EQ(dd->renderPoints, c.points) << c.what;
        EXPECT_EQ(dd->renderLines, c.lines) << c.what;
        EXPECT_EQ(dd->renderTriangles, c.triangles) << c.what;
        // The software one-primitive procedure is there beside every emitter.
        EXPECT_NE(dd->triangleProc, nullptr) << c.what;
    }
}

// The display-list form with smooth lines uses the plain polyline emitter until HWOPT_AA_POLYLINE
// is set. Even then, depth testing switches back to the Z polyline, and the direct form never
// takes the AA emitter.
TEST(PrimitivePicker, DisplayListPolylinesUseTheSmoothEmitterOnlyWithOptionBitFour) {
    PickRig rig;
    DDContext* dd = rig.DD();
    rig.Drawable().HWDlp = 1;
    dd->enableFlags = ENABLE_LINE_SMOOTH;
    __glDDGenericPickLineProcs(dd);
    EXPECT_EQ(dd->renderLines, HwDLPRenderLines);
    EXPECT_EQ(dd->renderPolylines, HwDLPRenderPolyline);
    // Only the polyline slot is checked after setting the option; renderLines was already checked
    // as HwDLPRenderLines.
    rig.Drawable().HWOptions = HWOPT_AA_POLYLINE;
    __glDDGenericPickLineProcs(dd);
    EXPECT_EQ(dd->renderPolylines, HwDLPRenderPolylineAA);
    // Adding depth testing overrides the option, so the Z polyline emitter is chosen.
    dd->enableFlags = ENABLE_LINE_SMOOTH | ENABLE_DEPTH_TEST;
    __glDDGenericPickLineProcs(dd);
    EXPECT_EQ(dd->renderPolylines, HwDLPRenderZPolyline) << "not with depth testing";
    // Clearing HWDlp while leaving HWOptions set shows that the direct form ignores the option.
    rig.Drawable().HWDlp = 0;
    dd->enableFlags = ENABLE_LINE_SMOOTH;
    __glDDGenericPickLineProcs(dd);
    EXPECT_EQ(dd->renderPolylines, HwRenderPolyline);
}

// The colour-mask tests of the mask rule: red, green or blue off; above 16 bits per pixel
// the points also count alpha.
TEST(PrimitivePicker, MaskTests) {
    // One rig serves every row, because each row overwrites colorBits and all four mask entries
    // before the checks.
    PickRig rig;
    DDContext* dd = rig.DD();
    // For example, 32 bpp with only alpha off gives any 0 and point 1, while the same mask at 16
    // bpp gives 0 and 0. Any red, green or blue off gives 1 for both.
    struct MaskCase {
        uint32_t bits;
        uint8_t r, g, b, a;
        uint32_t any, point;
    } masks[] = {
        {32, 1, 1, 1, 1, 0, 0}, {32, 1, 1, 1, 0, 0, 1}, {16, 1, 1, 1, 0, 0, 0},
        {32, 0, 1, 1, 1, 1, 1}, {16, 1, 0, 1, 1, 1, 1}, {16, 1, 1, 0, 0, 1, 1},
    };
    for (const MaskCase& c : masks) {
        dd->colorBits = c.bits;
        uint8_t* m = dd->rasterState.colorMask;
        m[0] = c.r, m[1] = c.g, m[2] = c.b, m[3] = c.a;
        // The failure message runs the bit depth and the four mask values together, such as 321110
        // for 32 bpp with alpha off.
        EXPECT_EQ(AnyMask(dd), c.any) << c.bits << (int)c.r << (int)c.g << (int)c.b << (int)c.a;
        EXPECT_EQ(PointMask(dd), c.point) << c.bits << (int)c.r << (int)c.g << (int)c.b << (int)c.a;
    }

}

} // namespace
