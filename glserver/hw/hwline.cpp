// The direct-register line, polyline and point emitters: the same primitives as the
// display-list members, written as plain stores into the engine's registers in the order
// given, and the screen read that waits for the engine first. As with the direct
// triangles, only a display list still running for the drawable is waited for, so that
// these stores do not overtake its packets.

#include <cstring>
#include <initializer_list>

#include "drv/vx4_ring.h"
#include "emitters.h"
#include "hw_ring.h"
#include "hwline.h"

namespace {

// Where HwReadPixel's first read goes, so that it is made.
volatile uint32_t gDroppedRead;

namespace directline {

using hwline::EngineVertex;
using hwline::WindowVertex;

// What one call works with: the register block, the conversion of its vertices (rows
// above the window's top clamped) and the alpha it sends at 16 bits per pixel.
class Direct {
public:
    explicit Direct(DDContext* dd)
        : work_(dd->drawable), conv(dd), sixteen(dd->colorBits == 16), regs_(dd->hw.regBlock),
          alphaRef_(dd->hw.alphaRefWord) {}

private:
    const HwDirectWork work_; // first: the ring drained before any write, the work numbered after all

public:
    const hwline::LineConverter conv;
    const bool sixteen;

    void Write(uint32_t reg, uint32_t value) const { HwWriteReg(regs_, reg, value); }
    void Draw() const { Write(REG_DRAW, 0); }
    // The alpha of a colour, at 16 bits per pixel only.
    void Alpha(uint32_t c) const {
        if (sixteen) Write(REG_ALPHA_REF, hwline::LineAlpha(alphaRef_, c));
    }
    // X, Y, then Z (depth members), then the colour when given.
    template <bool Z>
    void Load(uint32_t slot, const EngineVertex& v, bool color) const {
        const uint32_t base = REG_VERTEX(slot);
        Write(base + VS_X, v.x);
        Write(base + VS_Y, v.y);
        if constexpr (Z) Write(base + VS_Z, v.z);
        if (color) Write(base + VS_ARGB, v.argb);
    }
    template <bool Z>
    EngineVertex Vertex(const hwline::Group& g, uint32_t i) const {
        return conv.Engine<true>(hwline::Record<Z>(g, i));
    }
    // The line command with interpolated colour.
    void LineSetup(const DDContext* dd) const {
        Write(REG_PRIM_CMD, dd->hw.primCmdWord | PRIM_CMD_LINE);
        Write(REG_RENDER_MODE, dd->hw.renderModeWord | RENDER_GOURAUD);
        Write(REG_FRAGMENT_OPS, dd->hw.fragmentOpsWord);
        Write(REG_PLANE_MASK, dd->hw.planeMaskWord);
    }

private:
    uintptr_t regs_;
    uint32_t alphaRef_;
};

// ---- separate lines: a into slot 1, b into slot 2, draw ---------------------------------------
// `PullBack`: the end of an axis-parallel line moves a pixel towards its start, as in the
// display list (not in the depth member).
template <bool Z, bool PullBack>
void Lines(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    const Direct e(dd);
    e.LineSetup(dd);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t gi = 0; gi < (int32_t)groupCount; ++gi) {
        const hwline::Group g = hwline::ReadGroup<Z>(p, ICD_PRIM_LINES);
        const uint32_t lines = g.count > 0 ? (uint32_t)g.count / 2 : 0;
        if (lines > 0) {
            if (g.constant) {
                e.Write(REG_V1_ARGB, g.color);
                e.Write(REG_V2_ARGB, g.color);
                e.Alpha(g.color);
            } else {
                e.Alpha(hwline::Record<Z>(g, 0).argb);
            }
            for (uint32_t i = 0; i < lines; ++i) {
                const WindowVertex a = hwline::Record<Z>(g, 2 * i);
                WindowVertex b = hwline::Record<Z>(g, 2 * i + 1);
                if constexpr (PullBack) hwline::PullBack(a, &b);
                e.Load<Z>(1, e.conv.Engine<true>(a), !g.constant);
                e.Load<Z>(2, e.conv.Engine<true>(b), !g.constant);
                e.Draw();
            }
        }
        p = g.next;
    }
}

// ---- polylines: record 0 into slot 2, then slots 1, 2, 1 …, each followed by a draw ------------
// Constant-colour groups go through the line engine too, their colour loaded once.
template <bool Z>
void Polylines(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    const Direct e(dd);
    e.LineSetup(dd);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t gi = 0; gi < (int32_t)groupCount; ++gi) {
        const hwline::Group g = hwline::ReadGroup<Z>(p, ICD_PRIM_POLYLINES);
        if (g.count >= 2) {
            const EngineVertex r0 = e.Vertex<Z>(g, 0);
            e.Alpha(r0.argb);
            if (g.constant) e.Write(REG_V1_ARGB, g.color);
            e.Load<Z>(2, r0, true);
            for (uint32_t i = 1; i < (uint32_t)g.count; ++i) {
                e.Load<Z>((i & 1) ? 1 : 2, e.Vertex<Z>(g, i), !g.constant);
                e.Draw();
            }
        }
        p = g.next;
    }
}

// ---- points: the corners of the display-list members, with the slots loaded one by one ---------
template <bool Z>
void Points(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    const Direct e(dd);
    const hwline::PointGeometry geometry(dd);
    const bool square = geometry.Size() != 1, flat = !Z && !square && !e.sixteen;
    const DDHardwareWords& hw = dd->hw;
    if (Z) {
        e.Write(REG_RENDER_MODE, hw.renderModeWord | RENDER_GOURAUD);
        e.Write(REG_PRIM_CMD, hw.primCmdWord | PRIM_CMD_TRIANGLE);
        e.Write(REG_FRAGMENT_OPS, hw.fragmentOpsWord);
    } else if (flat) {
        e.Write(REG_RENDER_MODE, hw.renderModeWord & ~RENDER_GOURAUD);
        e.Write(REG_PRIM_CMD, hw.primCmdWord | PRIM_CMD_FLAT | PRIM_CMD_TRIANGLE);
        e.Write(REG_FRAGMENT_OPS, hw.fragmentOpsWord);
    } else {
        const bool blended16 = e.sixteen && (dd->enableFlags & ENABLE_BLEND);
        e.Write(REG_RENDER_MODE, hw.renderModeWord | RENDER_GOURAUD);
        e.Write(REG_PRIM_CMD, (hw.primCmdWord & ~PRIM_CMD_FLAT) | PRIM_CMD_TRIANGLE);
        e.Write(REG_FRAGMENT_OPS, hw.fragmentOpsWord | (blended16 ? FRAG_PRIMITIVE_ALPHA | FRAG_BLEND : 0u));
    }
    e.Write(REG_PLANE_MASK, hw.planeMaskWord);

    auto corner = [](float x, float y, uint32_t z, uint32_t c) {
        return EngineVertex{FloatWord(x), FloatWord(y), z, c};
    };
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t gi = 0; gi < (int32_t)groupCount; ++gi) {
        const hwline::Group g = hwline::ReadGroup<Z>(p, ICD_PRIM_POINTS);
        if (g.count > 0) e.Alpha(hwline::Record<Z>(g, 0).argb);
        for (int32_t i = 0; i < g.count; ++i) {
            const WindowVertex v = hwline::Record<Z>(g, (uint32_t)i);
            const hwline::PointCorners q = geometry.Of(v.x, v.y);
            const uint32_t c = v.argb;
            if (flat) {
                e.Write(REG_FG_COLOR, c);
                e.Load<false>(0, corner(q.X0, q.Y0, 0, c), false);
                e.Load<false>(1, corner(q.X1, q.Yb, 0, c), false);
                e.Load<false>(2, corner(q.X0, q.Ya, 0, c), false);
                e.Draw();
            } else if (!square) {
                e.Load<Z>(0, corner(q.X0, q.Y0, v.z, c), true);
                e.Load<Z>(1, corner(q.X1, q.Yb, v.z, c), true);
                e.Load<Z>(2, corner(q.X0, q.Ya, v.z, c), true);
                e.Draw();
            } else {
                // The engine keeps 24-bit depth: a larger point's z is clamped to its range.
                const uint32_t z = Z ? hwline::ClampDepth24(v.z) : 0;
                e.Load<Z>(0, corner(q.X0, q.Y0, z, c), true);
                e.Load<Z>(1, corner(q.X1, q.Y0, z, c), true);
                e.Load<Z>(2, corner(q.X1, q.Ya, z, c), true);
                e.Draw();
                e.Write(REG_V1_X, FloatWord(q.X0));
                e.Write(REG_V1_Y, FloatWord(q.Ya));
                if (!Z) e.Write(REG_V1_ARGB, c);
                e.Draw();
            }
        }
        p = g.next;
    }
}

} // namespace directline
} // namespace

void HwRenderLines(DDContext* dd, uint32_t n, int32_t, void* g) { directline::Lines<false, true>(dd, n, g); }
void HwRenderZLines(DDContext* dd, uint32_t n, int32_t, void* g) { directline::Lines<true, false>(dd, n, g); }
void HwRenderPolyline(DDContext* dd, uint32_t n, int32_t, void* g) { directline::Polylines<false>(dd, n, g); }
void HwRenderZPolyline(DDContext* dd, uint32_t n, int32_t, void* g) { directline::Polylines<true>(dd, n, g); }
void HwRenderPoints(DDContext* dd, uint32_t n, int32_t, void* g) { directline::Points<false>(dd, n, g); }
void HwRenderZPoints(DDContext* dd, uint32_t n, int32_t, void* g) { directline::Points<true>(dd, n, g); }

// The line command with the texture coordinates and perspective weight at each end.
void HwRenderTexturedLine(DDContext* dd, IcdVertex* u, IcdVertex* v) {
    const directline::Direct e(dd);
    e.LineSetup(dd);
    const bool depth = (dd->enableFlags & ENABLE_DEPTH_TEST) != 0;
    const uint32_t cu = hwline::SoftwareColor(u);
    if (e.sixteen) e.Write(REG_ALPHA_REF, dd->hw.alphaRefWord | ((cu >> 24) & 0xF8));
    uint32_t slot = 1;
    for (const IcdVertex* w : {u, v}) {
        const uint32_t base = REG_VERTEX(slot++);
        e.Write(base + VS_X, FloatWord(e.conv.X(w->x)));
        e.Write(base + VS_Y, FloatWord(hwtri::ClampRow(e.conv.Y(w->y))));
        if (depth) e.Write(base + VS_Z, w->z);
        e.Write(base + VS_W, FloatWord(w->w));
        e.Write(base + VS_ARGB, hwline::SoftwareColor(w));
        e.Write(base + VS_S, FloatWord(w->s));
        e.Write(base + VS_T, FloatWord(w->t));
    }
    e.Draw();
}

// The processor's read of one screen pixel: the engine must have finished every write
// there; a chip that never finishes gives 0. The read goes past a destination offset of 0;
// a first read 256 bytes away (after the pixel when before it would leave the screen) is
// made and dropped before the one that counts.
uint32_t HwReadPixel(IcdDrawable* d, int32_t x, int32_t y) {
    try {
        HwDrainRing(d);
        AwaitClear(d->registerBase, REG_STATUS, 3);
        AwaitClear(d->registerBase, REG_STATUS, STATUS_BUSY_BITS);
    } catch (const ChipTimeout&) {
        HwRingReset(d);
        return 0;
    }
    const uintptr_t regs = HwRegBlock(d);
    const uint32_t destOffset = HwReadReg(regs, REG_DEST_OFFSET);
    HwWriteReg(regs, REG_DEST_OFFSET, 0);
    const uintptr_t at = d->screenBase + (uintptr_t)((intptr_t)y * d->screenPitch + (intptr_t)x * d->bytesPerPixel);
    const uintptr_t dropped = at >= d->screenBase + 256 ? at - 256 : at + 256;
    uint32_t value;
    memcpy(&value, reinterpret_cast<const void*>(dropped), 4);
    gDroppedRead = value;
    memcpy(&value, reinterpret_cast<const void*>(at), 4);
    if (d->bytesPerPixel == 1) value &= 0xFFu;
    if (d->bytesPerPixel == 2) value &= 0xFFFFu;
    HwWriteReg(regs, REG_DEST_OFFSET, destOffset);
    return value;
}
