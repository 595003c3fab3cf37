// The display-list point emitters. The engine has no point primitive: a size-1 point is
// one narrow triangle over its pixel's centre, a larger one a square of two triangles
// sharing the diagonal from (X0, Y0) to (X1, Ya). Each case below is its packet table.

#include "dlp_emit.h"
#include "emitters.h"
#include "hwline.h"

namespace {
namespace dlppoint {

using dlpemit::kAlpha;
using dlpemit::kColors;
using dlpemit::kDraw;
using dlpemit::kPlaneMask;
using dlpemit::XYZ;
using hwline::PointCorners;

constexpr uint32_t kPointSetup = DlpHeader(REG_RENDER_MODE, REG_PRIM_CMD, REG_FRAGMENT_OPS);
constexpr uint32_t kV0XYV1X = DlpHeader(REG_V0_X, REG_V0_Y, REG_V1_X);
constexpr uint32_t kV1YV2XY = DlpHeader(REG_V1_Y, REG_V2_X, REG_V2_Y);
constexpr uint32_t kFgDraw = DlpHeader(REG_FG_COLOR, REG_DRAW);
constexpr uint32_t kDrawV1XY = DlpHeader(REG_DRAW, REG_V1_X, REG_V1_Y);
constexpr uint32_t kV1CDraw = DlpHeader(REG_V1_ARGB, REG_DRAW);
constexpr uint32_t kV1XYDraw = DlpHeader(REG_V1_X, REG_V1_Y, REG_DRAW);
static_assert(kPointSetup == 0x706C6870);
static_assert(kV0XYV1X == 0x709C807C && kV1YV2XY == 0x70C0BCA0 && kFgDraw == 0x200CDC68 && kColors == 0x70CCAC8C);
static_assert(kDrawV1XY == 0x70A09CDC && kV1CDraw == 0x300CDCAC && kV1XYDraw == 0x70DCA09C);
static_assert(XYZ(0) == 0x7084807C && XYZ(1) == 0x70A4A09C && XYZ(2) == 0x70C4C0BC && kDraw == 0x100C0CDC);

// The words of the set-up: flat points (size 1 at 32 bits per pixel, undepthed) fill with
// REG_FG_COLOR; the others interpolate their (equal) vertex colours.
struct PointSetup {
    uint32_t renderMode, primCmd, fragmentOps;
};

template <bool Z>
PointSetup SetupOf(const DDContext* dd, bool flat) {
    const DDHardwareWords& hw = dd->hw;
    if constexpr (Z)
        return {hw.renderModeWord | RENDER_GOURAUD, hw.primCmdWord | PRIM_CMD_TRIANGLE, hw.fragmentOpsWord};
    if (flat)
        return {hw.renderModeWord & ~RENDER_GOURAUD, hw.primCmdWord | PRIM_CMD_FLAT | PRIM_CMD_TRIANGLE,
                hw.fragmentOpsWord};
    const bool blended16 = dd->colorBits == 16 && (dd->enableFlags & ENABLE_BLEND);
    return {hw.renderModeWord | RENDER_GOURAUD, (hw.primCmdWord & ~PRIM_CMD_FLAT) | PRIM_CMD_TRIANGLE,
            hw.fragmentOpsWord | (blended16 ? FRAG_PRIMITIVE_ALPHA | FRAG_BLEND : 0u)};
}

// The packets of one point at (corners), colour c, depth z.
template <bool Z>
void PointPackets(dlpemit::Writer& w, const PointCorners& p, uint32_t c, uint32_t z, bool square, bool flat) {
    const uint32_t X0 = FloatWord(p.X0), Y0 = FloatWord(p.Y0), X1 = FloatWord(p.X1);
    const uint32_t Ya = FloatWord(p.Ya), Yb = FloatWord(p.Yb);
    if constexpr (Z) {
        if (square) {
            w.Put(XYZ(0), X0, Y0, z);
            w.Put(XYZ(1), X1, Y0, z);
            w.Put(XYZ(2), X1, Ya, z);
            w.Put(kColors, c, c, c);
            w.Put(kDraw, 0);
            w.Put(kV1XYDraw, X0, Ya, 0);
        } else {
            w.Put(XYZ(0), X0, Y0, z);
            w.Put(XYZ(1), X1, Yb, z);
            w.Put(XYZ(2), X0, Ya, z);
            w.Put(kColors, c, c, c);
            w.Put(kDraw, 0);
        }
    } else {
        if (square) {
            w.Put(kV0XYV1X, X0, Y0, X1);
            w.Put(kV1YV2XY, Y0, X1, Ya);
            w.Put(kColors, c, c, c);
            w.Put(kDrawV1XY, 0, X0, Ya);
            w.Put(kV1CDraw, c, 0);
        } else {
            w.Put(kV0XYV1X, X0, Y0, X1);
            w.Put(kV1YV2XY, Yb, X0, Ya);
            if (flat) {
                w.Put(kFgDraw, c, 0); // only at 32 bits per pixel: the colour needs no conversion
            } else {
                w.Put(kColors, c, c, c);
                w.Put(kDraw, 0);
            }
        }
    }
}

// Each group: the alpha of its first record at 16 bits per pixel, then its points in runs
// of five (six with depth) packets a point.
template <bool Z>
void Points(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    constexpr uint32_t kPerPoint = Z ? 6 : 5;
    dlpemit::Writer w(dd->drawable);
    w.d->dlpUsed = 1;
    const hwline::PointGeometry geometry(dd);
    const bool sixteen = dd->colorBits == 16;
    const bool square = geometry.Size() != 1, flat = !Z && !square && !sixteen;
    const PointSetup s = SetupOf<Z>(dd, flat);
    w.Reserve(2);
    w.Put(kPointSetup, s.renderMode, s.primCmd, s.fragmentOps);
    w.Put(kPlaneMask, dd->hw.planeMaskWord);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t gi = 0; gi < (int32_t)groupCount; ++gi) {
        const hwline::Group g = hwline::ReadGroup<Z>(p, ICD_PRIM_POINTS);
        if (g.count > 0) {
            const uint32_t count = (uint32_t)g.count;
            if (sixteen) {
                w.Reserve(1);
                w.Put(kAlpha, hwline::LineAlpha(dd->hw.alphaRefWord, hwline::Record<Z>(g, 0).argb));
            }
            dlpemit::Run run(w, kPerPoint * count, kPerPoint);
            for (uint32_t i = 0; i < count; ++i) {
                const hwline::WindowVertex v = hwline::Record<Z>(g, i);
                PointPackets<Z>(w, geometry.Of(v.x, v.y), v.argb, v.z, square, flat);
                // Every point counts six packets, whatever it wrote.
                run.ChunkDone(6, 6 * (count - 1 - i));
            }
        }
        p = g.next;
    }
    w.End();
}

} // namespace dlppoint
} // namespace

void HwDLPRenderPoints(DDContext* dd, uint32_t n, int32_t, void* g) { dlppoint::Points<false>(dd, n, g); }
void HwDLPRenderZPoints(DDContext* dd, uint32_t n, int32_t, void* g) { dlppoint::Points<true>(dd, n, g); }
