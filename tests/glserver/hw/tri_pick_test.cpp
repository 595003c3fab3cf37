// The triangle picker's hardware side: which family of emitters the three triangle slots
// get for the state, in either form, and every condition that keeps triangles in
// software.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hw/emitters.h"
#include "drawable.h"
#include "glgenwin.h"
#include "soft/pick.h"
#include "soft/prim.h"

namespace {

// Shade model and fog mode values as the tests store them in shadeModel and fogState.mode. The
// family table shows that EXP and linear fog get fog families, while the conditions test shows
// that EXP2 sends triangles to software.
constexpr uint32_t kFlat = 0x1D00, kSmooth = 0x1D01;
constexpr uint32_t kFogExp = 0x800, kFogExp2 = 0x801, kFogLinear = 0x2601;

// The three procs the picker leaves in renderTriangles, renderStrip and renderFan. The defaulted
// == compares all three pointers, so a check fails if any one slot differs.
struct Family {
    DDRenderProc triangles, strip, fan;
    bool operator==(const Family&) const = default;
};
// Token pasting builds the three names, e.g. FAMILY(FillFlat) gives {HwFillFlatTriangles,
// HwFillFlatStrip, HwFillFlatFan}. DLP_FAMILY inserts DLP after Hw for the display-list form.
#define FAMILY(F) Family{Hw##F##Triangles, Hw##F##Strip, Hw##F##Fan}
#define DLP_FAMILY(F) Family{HwDLP##F##Triangles, HwDLP##F##Strip, HwDLP##F##Fan}
// The generic procs. The conditions test counts a pick as software only when all three slots equal
// these.
const Family kSoftware{__glDDRenderTriangles, __glDDRenderTriangleStrip, __glDDRenderTriangleFan};

// A context on a hardware drawable (32 bits per pixel, front buffer, trivial clip), with
// the state the picker reads at its defaults.
class PickRig {
public:
    // The trailing () zero-fills the bytes, so every IcdContext field not set here reads as zero.
    // The "nothing" case expects hardware, which shows these defaults pass every check: hardware
    // on, colour mask fully open, alpha ALWAYS and blend ONE/ZERO.
    PickRig() : storage_(new uint8_t[sizeof(IcdContext)]()) {
        drawable_.HWAccel = 1;
        drawable_.window = &window_;
        DDContext* dd = DD();
        dd->drawable = &drawable_;
        dd->rgbaMode = 1;
        dd->colorBits = 32;
        dd->shadeModel = kSmooth;
        dd->rasterState.drawBufferMode = 0x404;
        dd->rasterState.alphaFunc = 0x207; // ALWAYS
        dd->rasterState.blendSrc = 1;      // ONE
        dd->rasterState.blendDst = 0;      // ZERO
        for (uint8_t& m : dd->rasterState.colorMask) m = 1;
        dd->fogState.mode = kFogExp;
    }
    // Re-derives the pointer into the zero-filled storage on each call. No IcdContext constructor
    // ever runs.
    DDContext* DD() { return &reinterpret_cast<IcdContext*>(storage_.get())->dd; }
    IcdDrawable& Drawable() { return drawable_; }
    IcdWindow& Window() { return window_; }

    // Runs the picker on the current state, then reads the three slots back. Set the state first;
    // a later change has no effect until Pick runs again.
    Family Pick() {
        __glDDGenericPickTriangleProcs(DD());
        return {DD()->renderTriangles, DD()->renderStrip, DD()->renderFan};
    }

private:
    std::unique_ptr<uint8_t[]> storage_;
    // Value-initialised, so HWDlp starts at 0 (direct form) and the clip at its zero value unless
    // a test sets them.
    IcdDrawable drawable_{};
    IcdWindow window_{};
};

// Lets gtest print a mismatched Family as its three pointers.
std::ostream& operator<<(std::ostream& os, const Family& f) {
    return os << "{" << (void*)f.triangles << ", " << (void*)f.strip << ", " << (void*)f.fan << "}";
}

// The family table: the first row whose condition holds, by depth test and form.
TEST(TrianglePicker, FamilyTable) {
    // One row holds a label, enable bits, a shade model, a fog mode and the expected family for
    // each of the four combinations of form and depth test.
    struct Row {
        const char* condition;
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
    // Each row is checked four times on a fresh rig, so no state carries over between picks. For
    // example, "flat, no blending" with dlp 1 and depth on expects DLP_FAMILY(FillZFlat).
    for (const Row& r : rows) {
        for (uint32_t dlp : {0u, 1u}) {
            for (bool depth : {false, true}) {
                PickRig rig;
                rig.Drawable().HWDlp = dlp;
                DDContext* dd = rig.DD();
                // The depth-test bit is ORed onto the row's bits, so one row covers both the plain
                // and the Z family.
                dd->enableFlags = r.enables | (depth ? ENABLE_DEPTH_TEST : 0u);
                dd->shadeModel = r.shadeModel;
                dd->fogState.mode = r.fogMode;
                const Family& want = dlp ? (depth ? r.dlpZ : r.dlp) : (depth ? r.directZ : r.direct);
                EXPECT_EQ(rig.Pick(), want) << r.condition << (dlp ? ", display list" : ", direct")
                                            << (depth ? ", depth test" : "");
            }
        }
    }
}

// Each condition of the hardware test, against a state that passes all of them.
TEST(TrianglePicker, ConditionsThatKeepTrianglesInSoftware) {
    // Each case changes one thing on the default rig. hardware says whether the slots must differ
    // from kSoftware; which hardware family results is not checked.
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
             // With the same complex clip, the back buffer stays in hardware while the front
             // buffer falls to software.
             r.Window().clip.clipComplexity = DC_COMPLEX;
             r.DD()->rasterState.drawBufferMode = 0x405;
         },
         true},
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
             // Together with the next three cases: only 16 bpp with the alpha test on and NOTEQUAL
             // goes to software. GREATER, the test off, or 32 bpp each keep hardware.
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
             // DST_ALPHA as either blend factor sends 16 bpp to software only while blending is
             // enabled; the 32 bpp and blending-off cases stay in hardware.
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
        {"green masked, before any hardware batch", [](PickRig& r) { r.DD()->rasterState.colorMask[1] = 0; }, true},
        {"green masked, depth test",
         [](PickRig& r) {
             // Masking green alone stays in hardware; adding the depth test or a prior hardware
             // batch sends it to software. Masking alpha index 3 keeps hardware even with both.
             r.DD()->rasterState.colorMask[1] = 0;
             r.DD()->enableFlags = ENABLE_DEPTH_TEST;
         },
         false},
        {"red masked, after a hardware batch",
         [](PickRig& r) {
             r.DD()->rasterState.colorMask[0] = 0;
             r.DD()->hw.hwBatchSeen = 1;
         },
         false},
        {"alpha masked, depth test, after a hardware batch",
         [](PickRig& r) {
             r.DD()->rasterState.colorMask[3] = 0;
             r.DD()->enableFlags = ENABLE_DEPTH_TEST;
             r.DD()->hw.hwBatchSeen = 1;
         },
         true},
    };
    // A fresh rig per case, so each case differs from the defaults by its own change only.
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

} // namespace
