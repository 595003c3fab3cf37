// The display-list line emitters. The engine draws a line between vertex slots 1 and 2
// when REG_DRAW is written under the line command: separate lines load both slots per
// line, polylines alternate them so that every further vertex costs one slot and one draw.
// Constant-colour polylines of the undepthed members go through the 2D engine's line
// commands instead, with integer end points; the antialiasing member draws each segment
// as three parallel 2D lines sharing the group's alpha. The textured line is a narrow
// triangle with its apex at the first vertex. Each member below is its packet table.

#include <cstdlib>

#include "dlp_emit.h"
#include "emitters.h"
#include "hw_state.h"
#include "hwline.h"

namespace {
namespace dlpline {

using dlpemit::kAlpha;
using dlpemit::kDepths;
using dlpemit::kDraw;
using dlpemit::kPlaneMask;
using dlpemit::WST;
using dlpemit::XYC;
using dlpemit::XYZ;
using hwline::EngineVertex;
using hwline::WindowVertex;

// ---- packet shapes ---------------------------------------------------------------------------
constexpr uint32_t kLineSetup = DlpHeader(REG_PRIM_CMD, REG_RENDER_MODE, REG_FRAGMENT_OPS);
constexpr uint32_t kAlphaColors = DlpHeader(REG_ALPHA_REF, REG_V1_ARGB, REG_V2_ARGB);
constexpr uint32_t kLineColors = DlpHeader(REG_V1_ARGB, REG_V2_ARGB);
constexpr uint32_t kV1XYV2X = DlpHeader(REG_V1_X, REG_V1_Y, REG_V2_X);
constexpr uint32_t kV2YDraw = DlpHeader(REG_V2_Y, REG_DRAW);
constexpr uint32_t kV1CV2XY = DlpHeader(REG_V1_ARGB, REG_V2_X, REG_V2_Y);
constexpr uint32_t kV2ZCDraw = DlpHeader(REG_V2_Z, REG_V2_ARGB, REG_DRAW);
constexpr uint32_t kDrawV2XY = DlpHeader(REG_DRAW, REG_V2_X, REG_V2_Y);
constexpr uint32_t C(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_ARGB); }
constexpr uint32_t CDraw(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_ARGB, REG_DRAW); }
static_assert(kLineSetup == 0x706C7068);
static_assert(kAlphaColors == 0x70CCAC28 && kLineColors == 0x300CCCAC);
static_assert(kV1XYV2X == 0x70BCA09C && kV2YDraw == 0x300CDCC0 && XYC(1) == 0x70ACA09C && XYC(2) == 0x70CCC0BC);
static_assert(XYZ(1) == 0x70A4A09C && XYZ(2) == 0x70C4C0BC && kDraw == 0x100C0CDC);
static_assert(kV1CV2XY == 0x70C0BCAC && kV2ZCDraw == 0x70DCCCC4);
static_assert(C(2) == 0x100C0CCC && CDraw(1) == 0x300CDCAC && CDraw(2) == 0x300CDCCC && kDrawV2XY == 0x70C0BCDC);

// The 2D engine.
constexpr uint32_t kAlphaFg2D = DlpHeader(REG_ALPHA_REF, REG_FG_COLOR, REG_CMD_2D);
constexpr uint32_t kFg2D = DlpHeader(REG_FG_COLOR, REG_CMD_2D);
constexpr uint32_t kFirstSegment = DlpHeader(REG_2D_SRC_XY, REG_2D_DST_XY, REG_CMD_2D);
constexpr uint32_t kOn3 = DlpHeader(REG_2D_DST_XY, REG_2D_DST_XY, REG_2D_DST_XY);
constexpr uint32_t kOn2 = DlpHeader(REG_2D_DST_XY, REG_2D_DST_XY);
constexpr uint32_t kOn1 = DlpHeader(REG_2D_DST_XY);
constexpr uint32_t kAlphaSegment = DlpHeader(REG_ALPHA_REF, REG_2D_SRC_XY, REG_2D_DST_XY);
constexpr uint32_t kFgSegment = DlpHeader(REG_FG_COLOR, REG_2D_SRC_XY, REG_2D_DST_XY);
constexpr uint32_t kSegment = DlpHeader(REG_2D_SRC_XY, REG_2D_DST_XY);
static_assert(kAlphaFg2D == 0x10486828 && kFg2D == 0x000C4868 && kFirstSegment == 0x00488C88);
static_assert(kOn3 == 0x008C8C8C && kOn2 == 0x000C8C8C && kOn1 == 0x000C0C8C);
static_assert(kAlphaSegment == 0x108C8828 && kFgSegment == 0x008C8868 && kSegment == 0x000C8C88);

// The textured line.
constexpr uint32_t kTexturedSetup = DlpHeader(REG_PRIM_CMD, REG_RENDER_MODE, REG_TEXTURE_MODE);
constexpr uint32_t kTexturedState = DlpHeader(REG_ALPHA_REF, REG_FRAGMENT_OPS, REG_PLANE_MASK);
static_assert(kTexturedSetup == 0x70747068 && kTexturedState == 0x30706C28 && XYC(0) == 0x708C807C);
static_assert(WST(0) == 0x70989488 && WST(1) == 0x70B8B4A8 && WST(2) == 0x70D8D4C8 && kDepths == 0x70C4A484);

// What one call works with: the ring writer, the conversion of its vertices and the alpha
// it sends at 16 bits per pixel.
class LineCall : public dlpemit::Writer {
public:
    LineCall(DDContext* dd, double xExtra)
        : dlpemit::Writer(dd->drawable), conv(dd, xExtra), alphaRef(dd->hw.alphaRefWord),
          sixteen(dd->colorBits == 16) {}

    const hwline::LineConverter conv;
    const uint32_t alphaRef;
    const bool sixteen;

    uint32_t Alpha(uint32_t c) const { return hwline::LineAlpha(alphaRef, c); }
    template <bool Z>
    EngineVertex Vertex(const hwline::Group& g, uint32_t i) const {
        return conv.Engine<false>(hwline::Record<Z>(g, i));
    }
    // A vertex as the 2D engine takes it.
    uint32_t Point2D(const hwline::Group& g, uint32_t i) const {
        const WindowVertex v = hwline::Record<false>(g, i);
        return hwline::Point2D(conv.X(v.x), conv.Y(v.y));
    }
};

// Entry of the batch members: the drawable's ring in use, then the line command with
// interpolated colour, the fragment operations (with the primitive-alpha bit for the
// polylines at 16 bits per pixel) and the plane mask.
void Begin(DDContext* dd, LineCall& k, bool polyline) {
    k.d->dlpUsed = 1;
    k.Reserve(2);
    uint32_t fragmentOps = dd->hw.fragmentOpsWord;
    if (polyline && k.sixteen) fragmentOps |= FRAG_PRIMITIVE_ALPHA;
    k.Put(kLineSetup, dd->hw.primCmdWord | PRIM_CMD_LINE, dd->hw.renderModeWord | RENDER_GOURAUD, fragmentOps);
    k.Put(kPlaneMask, dd->hw.planeMaskWord);
}

// The head of a line-engine group: a constant colour goes once into both line slots
// (after `room` packets of room), with the alpha at 16 bits per pixel; a per-vertex group
// sends the alpha of its first record at 16 bits per pixel.
void GroupHead(LineCall& k, const hwline::Group& g, uint32_t firstColor, uint32_t room) {
    if (g.constant) {
        k.Reserve(room);
        if (k.sixteen)
            k.Put(kAlphaColors, k.Alpha(g.color), g.color, g.color);
        else
            k.Put(kLineColors, g.color, g.color);
    } else if (k.sixteen) {
        k.Reserve(1);
        k.Put(kAlpha, k.Alpha(firstColor));
    }
}

// ---- separate lines: one chunk per line (a into slot 1, b into slot 2) ---------------------------
template <bool Z>
struct SeparateLines {
    static constexpr uint32_t kConstantChunk = Z ? 3 : 2, kPerVertexChunk = 3;
    static void Constant(LineCall& k, const EngineVertex& a, const EngineVertex& b) {
        if constexpr (Z) {
            k.Put(XYZ(1), a.x, a.y, a.z);
            k.Put(XYZ(2), b.x, b.y, b.z);
            k.Put(kDraw, 0);
        } else {
            k.Put(kV1XYV2X, a.x, a.y, b.x);
            k.Put(kV2YDraw, b.y, 0);
        }
    }
    static void PerVertex(LineCall& k, const EngineVertex& a, const EngineVertex& b) {
        if constexpr (Z) {
            k.Put(XYZ(1), a.x, a.y, a.z);
            k.Put(kV1CV2XY, a.argb, b.x, b.y);
            k.Put(kV2ZCDraw, b.z, b.argb, 0);
        } else {
            k.Put(XYC(1), a.x, a.y, a.argb);
            k.Put(XYC(2), b.x, b.y, b.argb);
            k.Put(kDraw, 0);
        }
    }
};

// A group draws count / 2 lines and ends after all its records; one with no whole line
// sends nothing.
template <bool Z>
void Lines(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    using M = SeparateLines<Z>;
    LineCall k(dd, 0.0);
    Begin(dd, k, false);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t gi = 0; gi < (int32_t)groupCount; ++gi) {
        const hwline::Group g = hwline::ReadGroup<Z>(p, ICD_PRIM_LINES);
        const uint32_t lines = g.count > 0 ? (uint32_t)g.count / 2 : 0;
        if (lines > 0) {
            GroupHead(k, g, hwline::Record<Z>(g, 0).argb, 1);
            const uint32_t chunk = g.constant ? M::kConstantChunk : M::kPerVertexChunk;
            dlpemit::Run run(k, chunk * lines, chunk);
            for (uint32_t i = 0; i < lines; ++i) {
                const WindowVertex a = hwline::Record<Z>(g, 2 * i);
                WindowVertex b = hwline::Record<Z>(g, 2 * i + 1);
                hwline::PullBack(a, &b);
                const EngineVertex ea = k.conv.Engine<false>(a), eb = k.conv.Engine<false>(b);
                if (g.constant)
                    M::Constant(k, ea, eb);
                else
                    M::PerVertex(k, ea, eb);
                run.ChunkDone(chunk, chunk * (lines - 1 - i));
            }
        }
        p = g.next;
    }
    k.End();
}

// ---- polylines through the line engine: record 0 into slot 2, then slots 1, 2, 1 … -----------
// Record i > 0 goes into slot 1 when i is odd.
inline uint32_t SlotOf(uint32_t i) { return (i & 1) ? 1 : 2; }

void ZPolylineGroup(LineCall& k, const hwline::Group& g) {
    const uint32_t count = (uint32_t)g.count;
    const EngineVertex r0 = k.Vertex<true>(g, 0);
    if (g.constant) {
        // The head's room takes record 0 too.
        GroupHead(k, g, 0, 2);
        k.Put(XYZ(2), r0.x, r0.y, r0.z);
        dlpemit::Run run(k, 2 * (count - 1), 4);
        for (uint32_t i = 1; i < count; ++i) {
            const EngineVertex v = k.Vertex<true>(g, i);
            k.Put(XYZ(SlotOf(i)), v.x, v.y, v.z);
            k.Put(kDraw, 0);
            run.ChunkDone(2, 2 * (count - 1 - i));
        }
    } else {
        GroupHead(k, g, r0.argb, 1);
        dlpemit::Run run(k, 2 * count, 4);
        k.Put(XYZ(2), r0.x, r0.y, r0.z);
        k.Put(C(2), r0.argb);
        run.Wrote(2);
        for (uint32_t i = 1; i < count; ++i) {
            const EngineVertex v = k.Vertex<true>(g, i);
            k.Put(XYZ(SlotOf(i)), v.x, v.y, v.z);
            k.Put(CDraw(SlotOf(i)), v.argb, 0);
            run.ChunkDone(2, 2 * (count - 1 - i));
        }
    }
}

// Per-vertex polylines of the undepthed members, the records after the first by pairs: a
// into slot 1 draws the segment to a, b into slot 2 after the draw draws the one to b; a
// last record left over takes its own room. The run counts record 0's packet too, so that
// it never writes past its room.
void PairedPolylineGroup(LineCall& k, const hwline::Group& g) {
    const uint32_t rest = (uint32_t)g.count - 1, pairs = rest / 2, odd = rest & 1;
    const EngineVertex r0 = k.Vertex<false>(g, 0);
    GroupHead(k, g, r0.argb, 1);
    dlpemit::Run run(k, 1 + 3 * pairs + 2 * odd, 3);
    k.Put(XYC(2), r0.x, r0.y, r0.argb);
    run.Wrote(1);
    uint32_t i = 1;
    for (uint32_t q = 0; q < pairs; ++q, i += 2) {
        const EngineVertex a = k.Vertex<false>(g, i), b = k.Vertex<false>(g, i + 1);
        k.Put(XYC(1), a.x, a.y, a.argb);
        k.Put(kDrawV2XY, 0, b.x, b.y);
        k.Put(CDraw(2), b.argb, 0);
        run.ChunkDone(3, 3 * (pairs - 1 - q));
    }
    if (odd) {
        k.Reserve(2);
        const EngineVertex u = k.Vertex<false>(g, i);
        k.Put(XYC(1), u.x, u.y, u.argb);
        k.Put(kDraw, 0);
    }
}

// ---- constant-colour polylines through the 2D engine --------------------------------------------
// REG_FG_COLOR carries the group colour as the 2D fills take theirs: the pixel value at 16
// bits per pixel, packed ARGB above.
inline uint32_t Fg2D(const LineCall& k, uint32_t c) { return hwtri::FlatColor(c, k.sixteen); }

// The first segment switches the engine from line to polyline mode; every further point
// then draws on from the last, three to a packet.
void Polyline2DGroup(LineCall& k, const hwline::Group& g) {
    const uint32_t count = (uint32_t)g.count, triples = (count - 2) / 3, tail = (count - 2) % 3;
    dlpemit::Run run(k, triples + 2, 3);
    if (k.sixteen)
        k.Put(kAlphaFg2D, k.Alpha(g.color), Fg2D(k, g.color), CMD_2D_LINE);
    else
        k.Put(kFg2D, Fg2D(k, g.color), CMD_2D_LINE);
    k.Put(kFirstSegment, k.Point2D(g, 0), k.Point2D(g, 1), CMD_2D_POLYLINE);
    run.Wrote(2);
    uint32_t i = 2;
    for (uint32_t t = 0; t < triples; ++t, i += 3) {
        k.Put(kOn3, k.Point2D(g, i), k.Point2D(g, i + 1), k.Point2D(g, i + 2));
        run.ChunkDone(1, triples - 1 - t);
    }
    if (tail == 2) {
        k.Reserve(1);
        k.Put(kOn2, k.Point2D(g, i), k.Point2D(g, i + 1));
    } else if (tail == 1) {
        k.Reserve(1);
        k.Put(kOn1, k.Point2D(g, i));
    }
}

// Each segment as three parallel 2D lines: the centre one with 5/8 of the group's alpha,
// one a pixel to either side across the major axis with 3/16 each. At 16 bits per pixel
// the alphas travel in REG_ALPHA_REF, above in the colours' alpha bytes. A segment that
// moves at most one pixel either way is not drawn and the next starts where it started.
void PolylineAA2DGroup(LineCall& k, const hwline::Group& g) {
    const uint32_t count = (uint32_t)g.count, c = g.color, a = c >> 24;
    const uint32_t main = (a >> 1) + (a >> 3), side = (a >> 4) + (a >> 3);
    dlpemit::Run run(k, 3 * count - 2, 3);
    uint32_t header, mainWord, sideWord;
    if (k.sixteen) {
        k.Put(kAlphaFg2D, k.alphaRef | (a & 0xF8), Fg2D(k, c), CMD_2D_LINE);
        header = kAlphaSegment;
        mainWord = k.alphaRef | (main & 0xF8);
        sideWord = k.alphaRef | (side & 0xF8);
    } else {
        k.Put(kFg2D, Fg2D(k, c), CMD_2D_LINE);
        header = kFgSegment;
        mainWord = (c & 0x00FFFFFFu) | (((5 * a) >> 3) << 24);
        sideWord = (c & 0x00FFFFFFu) | (((3 * a) >> 4) << 24);
    }
    run.Wrote(1);
    uint32_t from = k.Point2D(g, 0);
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t to = k.Point2D(g, i);
        const int32_t dx = std::abs((int32_t)((to >> 16) & 0xFFF) - (int32_t)((from >> 16) & 0xFFF));
        const int32_t dy = std::abs((int32_t)(to & 0xFFF) - (int32_t)(from & 0xFFF));
        if (dx <= 1 && dy <= 1) continue;
        const uint32_t across = dy > dx ? Pack2D(1, 0) : Pack2D(0, 1);
        k.Put(header, mainWord, from, to);
        k.Put(header, sideWord, from + across, to + across);
        k.Put(kSegment, from - across, to - across);
        run.ChunkDone(3, 3 * (count - 1 - i));
        from = to;
    }
}

// The 2D engine does not clip: a group goes to it only when every point lies in the clip
// box, `margin` pixels inside it (the antialiasing lines draw beside theirs); one reaching
// out of the window takes the line engine, which clips.
bool Within2DClip(const LineCall& k, const HwClip& clip, const hwline::Group& g, int32_t margin) {
    if (!clip.on) return false;
    for (uint32_t i = 0; i < (uint32_t)g.count; ++i) {
        const uint32_t point = k.Point2D(g, i);
        const int32_t x = (int32_t)(point >> 16), y = (int32_t)(point & 0xFFF);
        const hwline::WindowVertex v = hwline::Record<false>(g, i);
        const float fx = k.conv.X(v.x), fy = k.conv.Y(v.y);
        // The 2D form keeps 12 bits: the point is inside only when they hold all of it.
        if (!(fx > -1.0f && fx < 4096.0f && fy > -1.0f && fy < 4096.0f)) return false;
        if (x < clip.left + margin || x > clip.right - margin || y < clip.top + margin ||
            y > clip.bottom - margin)
            return false;
    }
    return true;
}

// The polyline members: groups of fewer than two records draw nothing; `constant` draws a
// constant-colour group that lies within the clip box `margin` pixels in.
template <bool Z>
void Polylines(DDContext* dd, uint32_t groupCount, void* firstGroup, double xExtra,
               void (*constant)(LineCall&, const hwline::Group&), int32_t margin = 0) {
    LineCall k(dd, xExtra);
    Begin(dd, k, true);
    const HwClip clip = HwClipOf(dd, dd->drawable);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t gi = 0; gi < (int32_t)groupCount; ++gi) {
        const hwline::Group g = hwline::ReadGroup<Z>(p, ICD_PRIM_POLYLINES);
        if (g.count >= 2) {
            if (g.constant && (Z || Within2DClip(k, clip, g, margin)))
                constant(k, g);
            else if constexpr (Z)
                ZPolylineGroup(k, g);
            else
                PairedPolylineGroup(k, g);
        }
        p = g.next;
    }
    k.End();
}

// The undepthed polylines' x bias is a tenth of a pixel further right.
constexpr double kPolylineXExtra = 0.1;

} // namespace dlpline
} // namespace

void HwDLPRenderLines(DDContext* dd, uint32_t n, int32_t, void* g) { dlpline::Lines<false>(dd, n, g); }
void HwDLPRenderZLines(DDContext* dd, uint32_t n, int32_t, void* g) { dlpline::Lines<true>(dd, n, g); }
void HwDLPRenderZPolyline(DDContext* dd, uint32_t n, int32_t, void* g) {
    dlpline::Polylines<true>(dd, n, g, 0.0, dlpline::ZPolylineGroup);
}
void HwDLPRenderPolyline(DDContext* dd, uint32_t n, int32_t, void* g) {
    dlpline::Polylines<false>(dd, n, g, dlpline::kPolylineXExtra, dlpline::Polyline2DGroup);
}
void HwDLPRenderPolylineAA(DDContext* dd, uint32_t n, int32_t, void* g) {
    dlpline::Polylines<false>(dd, n, g, dlpline::kPolylineXExtra, dlpline::PolylineAA2DGroup, 1);
}

// A narrow triangle: apex at u, its base 1.4 pixels wide across v; an axis-parallel line
// is lengthened by 0.7 at both ends.
void HwDLPRenderTexturedLine(DDContext* dd, IcdVertex* u, IcdVertex* v) {
    dlpemit::Writer w(dd->drawable);
    w.d->dlpUsed = 1;
    const bool depth = (dd->enableFlags & ENABLE_DEPTH_TEST) != 0;
    const uint32_t cu = hwline::SoftwareColor(u), cv = hwline::SoftwareColor(v);
    w.Reserve(depth ? 10 : 9);
    w.Put(dlpline::kTexturedSetup, dd->hw.primCmdWord | PRIM_CMD_TRIANGLE, dd->hw.renderModeWord | RENDER_GOURAUD,
          dd->hw.textureModeWord | TEXMODE_EMITTER);
    w.Put(dlpline::kTexturedState, dd->hw.alphaRefWord | ((cv >> 24) & 0xF8), dd->hw.fragmentOpsWord,
          dd->hw.planeMaskWord);

    const hwline::LineConverter conv(dd);
    float X0 = conv.X(u->x), Y0 = hwtri::ClampRow(conv.Y(u->y));
    float X1 = conv.X(v->x), Y1 = hwtri::ClampRow(conv.Y(v->y));
    constexpr float kHalfBase = 0.7f;
    auto outward = [](float* from, float* to) {
        const float d = *from <= *to ? kHalfBase : -kHalfBase;
        *from -= d;
        *to += d;
    };
    float c1x, c1y, c2x, c2y;
    if (Y0 == Y1) {
        outward(&X0, &X1);
        c1x = c2x = X1;
        c1y = Y1 - kHalfBase;
        c2y = Y1 + kHalfBase;
    } else if (X0 == X1) {
        outward(&Y0, &Y1);
        c1x = X1 - kHalfBase;
        c2x = X1 + kHalfBase;
        c1y = c2y = Y1;
    } else {
        c1x = X1 - kHalfBase;
        c1y = Y1 - kHalfBase;
        c2x = X1 + kHalfBase;
        c2y = Y1 + kHalfBase;
    }
    w.Put(dlpemit::XYC(0), FloatWord(X0), FloatWord(Y0), cu);
    w.Put(dlpemit::XYC(1), FloatWord(c1x), FloatWord(c1y), cv);
    w.Put(dlpemit::XYC(2), FloatWord(c2x), FloatWord(c2y), cv);
    w.Put(dlpemit::WST(0), FloatWord(u->w), FloatWord(u->s), FloatWord(u->t));
    w.Put(dlpemit::WST(1), FloatWord(v->w), FloatWord(v->s), FloatWord(v->t));
    w.Put(dlpemit::WST(2), FloatWord(v->w), FloatWord(v->s), FloatWord(v->t));
    if (depth) w.Put(dlpemit::kDepths, u->z, v->z, v->z);
    w.Put(dlpemit::kDraw, 0);
    w.Kick();
}
