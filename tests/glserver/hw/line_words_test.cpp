// The exact words the line, polyline and point emitters send: every display-list member's
// packets for each group kind, the direct members' stores in order, the point corners, the
// pulled-back line ends, the depth clamp, the reservations and the screen read.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hw/emitters.h"
#include "hw/hw_ring.h"
#include "icd/gl_enums.h"
#include "tri_fixture.h"

namespace {

using tritest::DirectStores;
using tritest::Groups;
using tritest::kAlphaRefWord;
using tritest::kPlaneMaskWord;
using tritest::kPrimCmdWord;
using tritest::kRenderModeWord;
using tritest::kUnwritten;
using tritest::Packet;
using tritest::Rig;
using tritest::SourceVertex;
using tritest::Store;

constexpr uint32_t kFragmentOpsWord = 0x415;  // blending on
// The constant colour of the groups: flat colour 0xFC08 at 16 bits per pixel, alpha 0x80.
constexpr uint32_t kConstant = 0x80FF8040u;
constexpr uint32_t kOpaque = 0xFFC08040u; // the antialiased polyline's, alpha 0xFF

// The words of the vertices of one call (window height 100, no bias, back buffer).
class LineWords {
public:
    LineWords(const std::vector<SourceVertex>& v, double xExtra = 0.0) : v_(v), xExtra_(xExtra) {}
    float XF(int i) const { return v_[i].x + (float)(-0.4995 + xExtra_); }
    float YF(int i) const { return (float)99.5002 - v_[i].y; }
    uint32_t X(int i) const { return FloatWord(XF(i)); }
    uint32_t Y(int i) const { return FloatWord(YF(i)); }
    uint32_t Z(int i) const { return v_[i].z; }
    uint32_t C(int i) const { return v_[i].argb; }
    // REG_ALPHA_REF with the top five alpha bits in bits 3-7.
    uint32_t A(int i) const { return kAlphaRefWord | ((v_[i].argb >> 24) & 0xF8); }
    // The 2D engine's point: rounded to the nearest integer, x in bits 16-27, y in 0-11.
    uint32_t P(int i) const {
        return (((uint32_t)std::nearbyint(XF(i)) << 16) | ((uint32_t)std::nearbyint(YF(i)) & 0xFFF)) & 0x0FFF0FFF;
    }
    Packet XYZ(uint32_t header, int i) const { return {header, {X(i), Y(i), Z(i)}}; }
    Packet XYC(uint32_t header, int i) const { return {header, {X(i), Y(i), C(i)}}; }

private:
    const std::vector<SourceVertex>& v_;
    double xExtra_;
};

uint32_t Flat565(uint32_t c) { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F); }

Packet LineSetUp(bool polyline16) {
    return {0x706C7068, {kPrimCmdWord | 0x8000C08, kRenderModeWord | 0x1000000,
                         kFragmentOpsWord | (polyline16 ? 0x100u : 0u)}};
}
const Packet kPlaneMask{0x000C0C70, {kPlaneMaskWord}};

// Runs a member on a ring marked so that words left unwritten show, and compares its
// packets with the table's.
void ExpectPackets(DDRenderProc emit, Rig& rig, uint32_t groupCount, void* groups, const std::vector<Packet>& want) {
    uint8_t* ring = rig.Board().Memory() + rig.Board().RingBufferOffset(0);
    for (uint32_t i = 0; i < rig.Board().RingBufferSize(); i += 4) memcpy(ring + i, &kUnwritten, 4);
    emit(rig.DD(), groupCount, 0, groups);
    const std::vector<sim::PacketRecord> got = rig.Board().Packets();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].header, want[i].header) << "packet " << i << std::hex;
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t expected = k < want[i].data.size() ? want[i].data[k] : kUnwritten;
            EXPECT_EQ(got[i].data[k], expected) << "packet " << i << " word " << k + 1 << std::hex;
        }
    }
}

struct LineMemberWords {
    const char* name;
    DDRenderProc emit;
    bool z;
    uint32_t bytesPerPixel;
    std::vector<int16_t> perVertex; // group counts: per-vertex colour, then constant colour
    std::vector<int16_t> constant;
    double xExtra;
    std::function<std::vector<Packet>(const LineWords&)> packets;
};

const LineMemberWords kLineWords[] = {
    // Separate lines: the head, then 2, 3 or 3 packets a line.
    {"Lines per-vertex 16 bpp", HwDLPRenderLines, false, 2, {4}, {}, 0.0,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask, {0x100C0C28, {w.A(0)}},
                 w.XYC(0x70ACA09C, 0), w.XYC(0x70CCC0BC, 1), {0x100C0CDC, {0}},
                 w.XYC(0x70ACA09C, 2), w.XYC(0x70CCC0BC, 3), {0x100C0CDC, {0}}};
     }},
    {"Lines constant 32 bpp", HwDLPRenderLines, false, 4, {}, {2}, 0.0,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask, {0x300CCCAC, {kConstant, kConstant}},
                 {0x70BCA09C, {w.X(0), w.Y(0), w.X(1)}}, {0x300CDCC0, {w.Y(1), 0}}};
     }},
    {"Lines constant 16 bpp", HwDLPRenderLines, false, 2, {}, {2}, 0.0,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask, {0x70CCAC28, {w.A(0), kConstant, kConstant}},
                 {0x70BCA09C, {w.X(0), w.Y(0), w.X(1)}}, {0x300CDCC0, {w.Y(1), 0}}};
     }},
    {"ZLines per-vertex 32 bpp", HwDLPRenderZLines, true, 4, {2}, {}, 0.0,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask, w.XYZ(0x70A4A09C, 0), {0x70C0BCAC, {w.C(0), w.X(1), w.Y(1)}},
                 {0x70DCCCC4, {w.Z(1), w.C(1), 0}}};
     }},
    {"ZLines constant 16 bpp", HwDLPRenderZLines, true, 2, {}, {2}, 0.0,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask, {0x70CCAC28, {w.A(0), kConstant, kConstant}},
                 w.XYZ(0x70A4A09C, 0), w.XYZ(0x70C4C0BC, 1), {0x100C0CDC, {0}}};
     }},
    // Polylines through the line engine: record 0 into slot 2, then slots 1, 2, 1 ….
    {"ZPolyline constant 32 bpp", HwDLPRenderZPolyline, true, 4, {}, {3}, 0.0,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask, {0x300CCCAC, {kConstant, kConstant}}, w.XYZ(0x70C4C0BC, 0),
                 w.XYZ(0x70A4A09C, 1), {0x100C0CDC, {0}}, w.XYZ(0x70C4C0BC, 2), {0x100C0CDC, {0}}};
     }},
    {"ZPolyline per-vertex 16 bpp", HwDLPRenderZPolyline, true, 2, {3}, {}, 0.0,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(true), kPlaneMask, {0x100C0C28, {w.A(0)}}, w.XYZ(0x70C4C0BC, 0), {0x100C0CCC, {w.C(0)}},
                 w.XYZ(0x70A4A09C, 1), {0x300CDCAC, {w.C(1), 0}}, w.XYZ(0x70C4C0BC, 2), {0x300CDCCC, {w.C(2), 0}}};
     }},
    // One pair and the last record left over; x a tenth of a pixel further right.
    {"Polyline per-vertex 32 bpp", HwDLPRenderPolyline, false, 4, {4}, {}, 0.1,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask, w.XYC(0x70CCC0BC, 0), w.XYC(0x70ACA09C, 1),
                 {0x70C0BCDC, {0, w.X(2), w.Y(2)}}, {0x300CDCCC, {w.C(2), 0}}, w.XYC(0x70ACA09C, 3),
                 {0x100C0CDC, {0}}};
     }},
    // Constant colour through the 2D engine: two records are the colour packet and the
    // first segment; six add a triple and a single.
    {"Polyline constant 32 bpp", HwDLPRenderPolyline, false, 4, {}, {2, 6}, 0.1,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(false), kPlaneMask,
                 {0x000C4868, {kConstant, 0x10C02}}, {0x00488C88, {w.P(0), w.P(1), 0x10C05}},
                 {0x000C4868, {kConstant, 0x10C02}}, {0x00488C88, {w.P(2), w.P(3), 0x10C05}},
                 {0x008C8C8C, {w.P(4), w.P(5), w.P(6)}}, {0x000C0C8C, {w.P(7)}}};
     }},
    {"Polyline constant 16 bpp", HwDLPRenderPolyline, false, 2, {}, {4}, 0.1,
     [](const LineWords& w) -> std::vector<Packet> {
         return {LineSetUp(true), kPlaneMask, {0x10486828, {kAlphaRefWord | 0x80, 0xFC08, 0x10C02}},
                 {0x00488C88, {w.P(0), w.P(1), 0x10C05}}, {0x000C8C8C, {w.P(2), w.P(3)}}};
     }},
};

TEST(LineWords, EveryMemberSendsThePacketsOfItsTable) {
    for (const LineMemberWords& m : kLineWords) {
        SCOPED_TRACE(m.name);
        Rig rig(0x10000, m.bytesPerPixel);
        rig.DD()->hw.fragmentOpsWord = kFragmentOpsWord;
        Groups groups(m.z);
        for (int16_t n : m.perVertex) groups.Add(n);
        for (int16_t n : m.constant) groups.AddConstant(n, kConstant);
        ExpectPackets(m.emit, rig, groups.Count(), groups.Data(), m.packets(LineWords(groups.Vertices(), m.xExtra)));
    }
}

// Each segment of an antialiased constant-colour polyline is three 2D lines: the centre
// with 5/8 of the alpha, the sides one pixel across the major axis with 3/16. Alpha 0xFF
// gives 0x9E and 0x2E, sent masked as 0x98 and 0x28 at 16 bits per pixel; at 32 the
// colours carry 0x9F and 0x2F. A segment of at most one pixel either way is skipped.
TEST(LineWords, AntialiasedPolylineDrawsThreeLinesPerSegment) {
    for (uint32_t bpp : {2u, 4u}) {
        SCOPED_TRACE(std::to_string(bpp * 8) + " bpp");
        Rig rig(0x10000, bpp);
        rig.DD()->hw.fragmentOpsWord = kFragmentOpsWord;
        Groups groups(false);
        groups.AddConstant(4, kOpaque);
        // Records 0 and 1 one pixel apart; record 2 far off in y, record 3 in x.
        const float xy[4][2] = {{20.0f, 30.0f}, {21.0f, 31.0f}, {23.0f, 60.0f}, {70.0f, 62.0f}};
        uint8_t* r = static_cast<uint8_t*>(groups.Data()) + sizeof(IcdVertexGroup);
        for (int i = 0; i < 4; ++i) memcpy(r + 8 * i, xy[i], 8);
        std::vector<SourceVertex> v = groups.Vertices();
        for (int i = 0; i < 4; ++i) v[i].x = xy[i][0], v[i].y = xy[i][1];
        const LineWords w(v, 0.1);
        const uint32_t alongX = 0x10000, alongY = 1; // one pixel across a y-major, an x-major segment
        std::vector<Packet> want = {LineSetUp(bpp == 2), kPlaneMask};
        // At 16 bits per pixel the alphas go into REG_ALPHA_REF, above into the colours.
        uint32_t header, main, side;
        if (bpp == 2) {
            want.push_back({0x10486828, {kAlphaRefWord | 0xF8, Flat565(kOpaque), 0x10C02}});
            header = 0x108C8828;
            main = kAlphaRefWord | 0x98;
            side = kAlphaRefWord | 0x28;
        } else {
            want.push_back({0x000C4868, {kOpaque, 0x10C02}});
            header = 0x008C8868;
            main = 0x9FC08040u;
            side = 0x2FC08040u;
        }
        // Record 1 is skipped; 0 to 2 runs along y, 2 to 3 along x.
        const int segments[2][2] = {{0, 2}, {2, 3}};
        const uint32_t across[2] = {alongX, alongY};
        for (int s = 0; s < 2; ++s) {
            const uint32_t from = w.P(segments[s][0]), to = w.P(segments[s][1]), off = across[s];
            want.push_back({header, {main, from, to}});
            want.push_back({header, {side, from + off, to + off}});
            want.push_back({0x000C8C88, {from - off, to - off}});
        }
        ExpectPackets(HwDLPRenderPolylineAA, rig, groups.Count(), groups.Data(), want);
    }
}

// ---- groups with chosen coordinates --------------------------------------------------------------
// One group of records in the layout of `flags` (x, y, then z and the packed colour).
struct Built {
    std::vector<uint8_t> bytes;
    void* Data() { return bytes.data(); }
};
Built OneGroup(uint16_t flags, const std::vector<IcdVertexData>& vertices, uint32_t groupColor = 0) {
    Built b;
    const IcdVertexGroup head{(int16_t)vertices.size(), flags, groupColor};
    b.bytes.resize(sizeof head);
    memcpy(b.bytes.data(), &head, sizeof head);
    for (const IcdVertexData& v : vertices) {
        uint8_t rec[64];
        const uint32_t n = IcdWriteVertex(rec, flags, v);
        b.bytes.insert(b.bytes.end(), rec, rec + n);
    }
    return b;
}
IcdVertexData At(float x, float y, uint32_t z = 0, uint32_t color = 0xFF336699u) {
    IcdVertexData v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.packedColor = color;
    return v;
}
float SentX(float x) { return x + (float)-0.4995; }
float SentY(float y) { return (float)99.5002 - y; }

// ---- the ends of separate lines -------------------------------------------------------------------
// The end of an axis-parallel separate line moves one pixel towards its start (but not in
// the direct depth member); a polyline segment is never shortened.
TEST(LineWords, AxisParallelEndsArePulledBackOnePixel) {
    struct Case {
        float x0, y0, x1, y1, pulledX1, pulledY1;
    } cases[] = {
        {10, 5, 20, 5, 19, 5}, {20, 5, 10, 5, 11, 5}, {3, 1, 3, 9, 3, 8},
        {3, 9, 3, 1, 3, 2},    {2, 2, 7, 9, 7, 9},    {4, 4, 4, 4, 4, 4},
    };
    struct Member {
        const char* name;
        DDRenderProc emit;
        uint32_t dlp;
        bool z, pulls, polyline;
    } members[] = {
        {"HwDLPRenderLines", HwDLPRenderLines, 1, false, true, false},
        {"HwRenderLines", HwRenderLines, 0, false, true, false},
        {"HwDLPRenderZLines", HwDLPRenderZLines, 1, true, true, false},
        {"HwRenderZLines", HwRenderZLines, 0, true, false, false},
        {"HwDLPRenderZPolyline", HwDLPRenderZPolyline, 1, true, false, true},
        {"HwRenderPolyline", HwRenderPolyline, 0, false, false, true},
    };
    for (const Member& m : members) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(c.x0) + "," + std::to_string(c.y0) + " -> " +
                         std::to_string(c.x1) + "," + std::to_string(c.y1));
            Rig rig;
            rig.Drawable().HWDlp = m.dlp;
            Built g = OneGroup(ICD_VTX_PACKED | (m.z ? ICD_VTX_Z : 0), {At(c.x0, c.y0), At(c.x1, c.y1)});
            m.emit(rig.DD(), 1, 0, g.Data());
            const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
            ASSERT_EQ(events.size(), 1u);
            // A polyline's second record goes into slot 1.
            const int first = m.polyline ? 2 : 1, second = m.polyline ? 1 : 2;
            EXPECT_EQ(events[0].VertexFloat(first, 0), SentX(c.x0));
            EXPECT_EQ(events[0].VertexFloat(first, 1), SentY(c.y0));
            EXPECT_EQ(events[0].VertexFloat(second, 0), SentX(m.pulls ? c.pulledX1 : c.x1));
            EXPECT_EQ(events[0].VertexFloat(second, 1), SentY(m.pulls ? c.pulledY1 : c.y1));
        }
    }
}

// A line vertex above the window's top row gets Y = 0 in the direct members and keeps its
// negative Y in the display list.
TEST(LineWords, DirectMembersClampRowsAboveTheTop) {
    for (uint32_t dlp : {1u, 0u}) {
        Rig rig;
        rig.Drawable().HWDlp = dlp;
        Built g = OneGroup(ICD_VTX_PACKED, {At(10.5f, 150.0f), At(30.5f, 40.0f)});
        (dlp ? HwDLPRenderLines : HwRenderLines)(rig.DD(), 1, 0, g.Data());
        const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].VertexFloat(1, 1), dlp ? SentY(150.0f) : 0.0f);
        EXPECT_EQ(events[0].VertexFloat(2, 1), SentY(40.0f));
    }
}

// A separate-lines group with 5 records draws 2 lines, and the next group begins after
// its fifth record, not at its surplus one.
TEST(LineWords, SeparateLineGroupsStepOverTheirSurplusRecord) {
    for (DDRenderProc emit : {HwDLPRenderLines, HwRenderLines}) {
        Rig rig;
        rig.Drawable().HWDlp = emit == HwDLPRenderLines;
        Built a = OneGroup(ICD_VTX_PACKED, {At(1, 1), At(9, 2), At(1, 3), At(9, 4), At(50, 50)});
        const Built b = OneGroup(ICD_VTX_PACKED, {At(1, 20), At(9, 21)});
        a.bytes.insert(a.bytes.end(), b.bytes.begin(), b.bytes.end());
        emit(rig.DD(), 2, 0, a.Data());
        const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[2].VertexFloat(1, 1), SentY(20.0f));
        EXPECT_EQ(events[2].VertexFloat(2, 1), SentY(21.0f));
    }
}

// ---- points ---------------------------------------------------------------------------------------
struct Corners {
    float X0, X1, Y0, Ya, Yb;
};

// Display-list points at (x, y), window height 100 (first corner, far corner, top, and
// the lower edges of the size-1 triangle).
TEST(PointWords, CornersOfEachSize) {
    struct Case {
        const char* name;
        int32_t size;
        float x, y;
        uint32_t buffer;
        int32_t visibleLeft;
        Corners want; // Yb only for size 1
    } cases[] = {
        {"size 1", 1, 10.0f, 20.0f, tritest::kGLBack, 40, {9.8f, 10.2f, 79.5f, 78.5f, 79.0f}},
        {"size 1 front, fraction 3", 1, 10.0f, 20.0f, tritest::kGLFront, 35, {12.8f, 13.2f, 79.5f, 78.5f, 79.0f}},
        {"size 1 at x 0", 1, 0.0f, 20.0f, tritest::kGLFront, 35, {3.0f, 3.4f, 79.5f, 78.5f, 79.0f}},
        {"size 1 at the top", 1, 10.0f, 99.6f, tritest::kGLBack, 40, {9.8f, 10.2f, 0.5f, 0.0f, 0.0f}},
        // An odd integer less 0.49999997 rounds to the half below it in float32, and the
        // half to the even integer: one less.
        {"size 1 at odd integers", 1, 11.0f, 21.0f, tritest::kGLBack, 40, {9.8f, 10.2f, 79.5f, 78.5f, 79.0f}},
        {"size 3", 3, 10.0f, 20.0f, tritest::kGLBack, 40, {8.5f, 11.5f, 80.5f, 77.5f, 77.5f}},
        {"size 2", 2, 10.0f, 20.0f, tritest::kGLBack, 40, {9.0f, 11.0f, 80.0f, 78.0f, 78.0f}},
        {"size 2 at the top", 2, 10.0f, 99.0f, tritest::kGLBack, 40, {9.0f, 11.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        for (uint32_t dlp : {1u, 0u}) {
            SCOPED_TRACE(std::string(c.name) + (dlp ? " display list" : " direct"));
            Rig rig(0x10000, 2); // 16 bits per pixel: no flat points
            rig.Drawable().HWDlp = dlp;
            rig.Window().clip.bounds.left = c.visibleLeft;
            rig.DD()->rasterState.drawBufferMode = c.buffer;
            rig.DD()->aliasedPointSize = c.size;
            Built g = OneGroup(ICD_VTX_PACKED, {At(c.x, c.y)});
            (dlp ? HwDLPRenderPoints : HwRenderPoints)(rig.DD(), 1, 0, g.Data());
            const std::vector<sim::DrawEvent> e = rig.Board().DrawEvents();
            ASSERT_EQ(e.size(), c.size == 1 ? 1u : 2u);
            EXPECT_EQ(e[0].VertexFloat(0, 0), c.want.X0);
            EXPECT_EQ(e[0].VertexFloat(0, 1), c.want.Y0);
            EXPECT_EQ(e[0].VertexFloat(1, 0), c.want.X1);
            if (c.size == 1) {
                EXPECT_EQ(e[0].VertexFloat(1, 1), c.want.Yb);
                EXPECT_EQ(e[0].VertexFloat(2, 0), c.want.X0);
                EXPECT_EQ(e[0].VertexFloat(2, 1), c.want.Ya);
            } else {
                EXPECT_EQ(e[0].VertexFloat(2, 1), c.want.Ya);
                EXPECT_EQ(e[1].VertexFloat(1, 0), c.want.X0);
                EXPECT_EQ(e[1].VertexFloat(1, 1), c.want.Ya);
            }
        }
    }
}

// The direct depth member clamps the z of a point above size 1 to the engine's 24-bit
// range; size 1 and the display list send it unchanged.
TEST(PointWords, DirectDepthPointsAboveSizeOneClampZ) {
    const uint32_t big = FloatWord(2.0e7f), negative = FloatWord(-3.0f);
    struct Case {
        DDRenderProc emit;
        uint32_t dlp;
        int32_t size;
        uint32_t z, sent;
    } cases[] = {
        {HwRenderZPoints, 0, 2, big, FloatWord(16777212.0f)}, {HwRenderZPoints, 0, 1, big, big},
        {HwDLPRenderZPoints, 1, 2, big, big},                {HwRenderZPoints, 0, 3, negative, FloatWord(0.0f)},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Drawable().HWDlp = c.dlp;
        rig.DD()->aliasedPointSize = c.size;
        Built g = OneGroup(ICD_VTX_PACKED | ICD_VTX_Z, {At(30.0f, 30.0f, c.z)});
        c.emit(rig.DD(), 1, 0, g.Data());
        const std::vector<sim::DrawEvent> e = rig.Board().DrawEvents();
        ASSERT_FALSE(e.empty());
        for (const sim::DrawEvent& d : e)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(d.vertex[k][2], c.sent) << c.size << " slot " << k;
    }
}

const Packet kPointPlaneMask{0x000C0C70, {kPlaneMaskWord}};

TEST(PointWords, EveryCaseSendsThePacketsOfItsTable) {
    const uint32_t c = 0x80FF8040u, z = FloatWord(1234.5f);
    const uint32_t X0 = FloatWord(9.8f), X1 = FloatWord(10.2f), Y0 = FloatWord(79.5f), Yb = FloatWord(79.0f),
                   Ya = FloatWord(78.5f);
    struct Case {
        const char* name;
        DDRenderProc emit;
        bool z;
        int32_t size;
        uint32_t bytesPerPixel;
        std::vector<Packet> want;
    } cases[] = {
        {"flat size 1, 32 bpp", HwDLPRenderPoints, false, 1, 4,
         {{0x706C6870, {kRenderModeWord & ~0x1000000u, kPrimCmdWord | 0x10C09, kFragmentOpsWord}},
          kPointPlaneMask, {0x709C807C, {X0, Y0, X1}}, {0x70C0BCA0, {Yb, X0, Ya}}, {0x200CDC68, {c, 0}}}},
        {"size 1 blended, 16 bpp", HwDLPRenderPoints, false, 1, 2,
         {{0x706C6870, {kRenderModeWord | 0x1000000, kPrimCmdWord | 0xC09, kFragmentOpsWord | 0x500}},
          kPointPlaneMask, {0x100C0C28, {kAlphaRefWord | 0x80}}, {0x709C807C, {X0, Y0, X1}},
          {0x70C0BCA0, {Yb, X0, Ya}}, {0x70CCAC8C, {c, c, c}}, {0x100C0CDC, {0}}}},
        {"size 3, 32 bpp", HwDLPRenderPoints, false, 3, 4,
         {{0x706C6870, {kRenderModeWord | 0x1000000, kPrimCmdWord | 0xC09, kFragmentOpsWord}},
          kPointPlaneMask,
          {0x709C807C, {FloatWord(8.5f), FloatWord(80.5f), FloatWord(11.5f)}},
          {0x70C0BCA0, {FloatWord(80.5f), FloatWord(11.5f), FloatWord(77.5f)}},
          {0x70CCAC8C, {c, c, c}},
          {0x70A09CDC, {0, FloatWord(8.5f), FloatWord(77.5f)}},
          {0x300CDCAC, {c, 0}}}},
        {"depth size 1, 16 bpp: no 0x500", HwDLPRenderZPoints, true, 1, 2,
         {{0x706C6870, {kRenderModeWord | 0x1000000, kPrimCmdWord | 0xC09, kFragmentOpsWord}},
          kPointPlaneMask, {0x100C0C28, {kAlphaRefWord | 0x80}}, {0x7084807C, {X0, Y0, z}},
          {0x70A4A09C, {X1, Yb, z}}, {0x70C4C0BC, {X0, Ya, z}}, {0x70CCAC8C, {c, c, c}}, {0x100C0CDC, {0}}}},
        {"depth size 2, 32 bpp", HwDLPRenderZPoints, true, 2, 4,
         {{0x706C6870, {kRenderModeWord | 0x1000000, kPrimCmdWord | 0xC09, kFragmentOpsWord}},
          kPointPlaneMask,
          {0x7084807C, {FloatWord(9.0f), FloatWord(80.0f), z}},
          {0x70A4A09C, {FloatWord(11.0f), FloatWord(80.0f), z}},
          {0x70C4C0BC, {FloatWord(11.0f), FloatWord(78.0f), z}},
          {0x70CCAC8C, {c, c, c}},
          {0x100C0CDC, {0}},
          {0x70DCA09C, {FloatWord(9.0f), FloatWord(78.0f), 0}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig(0x10000, k.bytesPerPixel);
        rig.DD()->hw.fragmentOpsWord = kFragmentOpsWord;
        rig.DD()->enableFlags = ENABLE_BLEND;
        rig.DD()->aliasedPointSize = k.size;
        Built g = OneGroup(ICD_VTX_PACKED | (k.z ? ICD_VTX_Z : 0), {At(10.0f, 20.0f, z, c)});
        ExpectPackets(k.emit, rig, 1, g.Data(), k.want);
    }
}

// A group of three points reserves 15 packets (18 with depth): with that much room after
// the set-up its first point stays in the buffer, with one packet less the ring moves on
// before it.
TEST(PointWords, AGroupOfThreeReservesFivePacketsAPoint) {
    for (bool depth : {false, true}) {
        const uint32_t run = depth ? 18 : 15;
        for (uint32_t room : {run, run - 1}) {
            SCOPED_TRACE(std::string(depth ? "depth " : "") + "room " + std::to_string(room));
            Rig rig(0x400, 4); // 64 packets a buffer
            DlpControl& ring = rig.Ring();
            ring.writeOffset = ring.limitOffset - 16 * (2 + room);
            rig.Board().Write(sim::reg::DLP_END, ring.writeOffset);
            rig.Board().ClearLogs();
            rig.DD()->aliasedPointSize = 3;
            Groups groups(depth);
            groups.Add(3);
            (depth ? HwDLPRenderZPoints : HwDLPRenderPoints)(rig.DD(), groups.Count(), 0, groups.Data());
            const std::vector<sim::PacketRecord> packets = rig.Board().Packets();
            ASSERT_GT(packets.size(), 2u);
            const uint32_t firstPoint = packets[2].ringOffset;
            EXPECT_EQ(firstPoint >= ring.bufferStart[1], room < run) << std::hex << firstPoint;
            EXPECT_EQ(rig.Board().DrawEvents().size(), 6u);
            rig.ExpectPacketsInsideBuffers();
        }
    }
}

// ---- direct stores ------------------------------------------------------------------------------
TEST(DirectLineWords, StoresFollowTheOrderOfEachMember) {
    const std::vector<Store> lineSetUp = {{REG_PRIM_CMD, kPrimCmdWord | 0x8000C08},
                                          {REG_RENDER_MODE, kRenderModeWord | 0x1000000},
                                          {REG_FRAGMENT_OPS, kFragmentOpsWord},
                                          {REG_PLANE_MASK, kPlaneMaskWord}};
    auto with = [&](std::vector<Store> s, std::initializer_list<Store> more) {
        s.insert(s.end(), more);
        return s;
    };
    const uint32_t c = kConstant, lineAlpha = kAlphaRefWord | 0x80;
    struct Case {
        const char* name;
        DDRenderProc emit;
        uint16_t flags;
        uint32_t bytesPerPixel;
        int32_t pointSize;
        std::vector<Store> want;
    };
    const std::vector<IcdVertexData> two = {At(10.0f, 20.0f, FloatWord(2.0e7f), 0x40000000u),
                                            At(30.0f, 26.0f, FloatWord(5.0f), 0x80000000u)};
    const Case cases[] = {
        // The constant colour into both slots, then the alpha; no colour per vertex.
        {"Lines constant 16 bpp", HwRenderLines, ICD_VTX_GROUP_COLOR, 2, 1,
         with(lineSetUp, {{REG_V1_ARGB, c}, {REG_V2_ARGB, c}, {REG_ALPHA_REF, lineAlpha},
                          {REG_V1_X, FloatWord(SentX(10))}, {REG_V1_Y, FloatWord(SentY(20))},
                          {REG_V2_X, FloatWord(SentX(30))}, {REG_V2_Y, FloatWord(SentY(26))}, {REG_DRAW, 0}})},
        {"ZPolyline per-vertex 16 bpp", HwRenderZPolyline, ICD_VTX_PACKED | ICD_VTX_Z, 2, 1,
         with(lineSetUp, {{REG_ALPHA_REF, kAlphaRefWord | 0x40}, {REG_V2_X, FloatWord(SentX(10))},
                          {REG_V2_Y, FloatWord(SentY(20))}, {REG_V2_Z, FloatWord(2.0e7f)}, {REG_V2_ARGB, 0x40000000u},
                          {REG_V1_X, FloatWord(SentX(30))}, {REG_V1_Y, FloatWord(SentY(26))},
                          {REG_V1_Z, FloatWord(5.0f)}, {REG_V1_ARGB, 0x80000000u}, {REG_DRAW, 0}})},
        // A constant-colour polyline goes through the line engine, its colour loaded once.
        {"Polyline constant 32 bpp", HwRenderPolyline, ICD_VTX_GROUP_COLOR, 4, 1,
         with(lineSetUp, {{REG_V1_ARGB, c}, {REG_V2_X, FloatWord(SentX(10))}, {REG_V2_Y, FloatWord(SentY(20))},
                          {REG_V2_ARGB, c}, {REG_V1_X, FloatWord(SentX(30))}, {REG_V1_Y, FloatWord(SentY(26))},
                          {REG_DRAW, 0}})},
        // Flat points: the colour before the corners.
        {"Points flat 32 bpp", HwRenderPoints, ICD_VTX_PACKED, 4, 1,
         {{REG_RENDER_MODE, kRenderModeWord & ~0x1000000u}, {REG_PRIM_CMD, kPrimCmdWord | 0x10C09},
          {REG_FRAGMENT_OPS, kFragmentOpsWord}, {REG_PLANE_MASK, kPlaneMaskWord},
          {REG_FG_COLOR, 0x40000000u}, {REG_V0_X, FloatWord(9.8f)}, {REG_V0_Y, FloatWord(79.5f)},
          {REG_V1_X, FloatWord(10.2f)}, {REG_V1_Y, FloatWord(79.0f)}, {REG_V0_X + 0x40, FloatWord(9.8f)},
          {REG_V2_Y, FloatWord(78.5f)}, {REG_DRAW, 0},
          {REG_FG_COLOR, 0x80000000u}, {REG_V0_X, FloatWord(29.8f)}, {REG_V0_Y, FloatWord(73.5f)},
          {REG_V1_X, 0x41F19999u /* 29.8 + 0.4 in float32 */}, {REG_V1_Y, FloatWord(73.0f)},
          {REG_V2_X, FloatWord(29.8f)},
          {REG_V2_Y, FloatWord(72.5f)}, {REG_DRAW, 0}}},
        // The second triangle of a square reloads only V1.X and V1.Y; z clamped.
        {"ZPoints size 2 16 bpp", HwRenderZPoints, ICD_VTX_PACKED | ICD_VTX_Z, 2, 2,
         {{REG_RENDER_MODE, kRenderModeWord | 0x1000000}, {REG_PRIM_CMD, kPrimCmdWord | 0xC09},
          {REG_FRAGMENT_OPS, kFragmentOpsWord}, {REG_PLANE_MASK, kPlaneMaskWord},
          {REG_ALPHA_REF, kAlphaRefWord | 0x40},
          {REG_V0_X, FloatWord(9.0f)}, {REG_V0_Y, FloatWord(80.0f)}, {REG_V0_Z, FloatWord(16777212.0f)},
          {REG_V0_ARGB, 0x40000000u}, {REG_V1_X, FloatWord(11.0f)}, {REG_V1_Y, FloatWord(80.0f)},
          {REG_V1_Z, FloatWord(16777212.0f)}, {REG_V1_ARGB, 0x40000000u}, {REG_V2_X, FloatWord(11.0f)},
          {REG_V2_Y, FloatWord(78.0f)}, {REG_V2_Z, FloatWord(16777212.0f)}, {REG_V2_ARGB, 0x40000000u},
          {REG_DRAW, 0}, {REG_V1_X, FloatWord(9.0f)}, {REG_V1_Y, FloatWord(78.0f)}, {REG_DRAW, 0},
          {REG_V0_X, FloatWord(29.0f)}, {REG_V0_Y, FloatWord(74.0f)}, {REG_V0_Z, FloatWord(5.0f)},
          {REG_V0_ARGB, 0x80000000u}, {REG_V1_X, FloatWord(31.0f)}, {REG_V1_Y, FloatWord(74.0f)},
          {REG_V1_Z, FloatWord(5.0f)}, {REG_V1_ARGB, 0x80000000u}, {REG_V2_X, FloatWord(31.0f)},
          {REG_V2_Y, FloatWord(72.0f)}, {REG_V2_Z, FloatWord(5.0f)}, {REG_V2_ARGB, 0x80000000u},
          {REG_DRAW, 0}, {REG_V1_X, FloatWord(29.0f)}, {REG_V1_Y, FloatWord(72.0f)}, {REG_DRAW, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig(0x10000, k.bytesPerPixel);
        rig.Drawable().HWDlp = 0;
        rig.DD()->hw.fragmentOpsWord = kFragmentOpsWord;
        rig.DD()->aliasedPointSize = k.pointSize;
        Built g = OneGroup(k.flags, two, c);
        k.emit(rig.DD(), 1, 0, g.Data());
        EXPECT_EQ(DirectStores(rig.Board()), k.want);
    }
}

// ---- the textured line ------------------------------------------------------------------------------
IcdVertex SoftwareVertex(float x, float y, uint32_t z, float w, float s, float t, float r, float g, float b, float a) {
    IcdVertex v = tritest::LineVertex(x, y, z, r, g, b, a);
    v.w = w;
    v.s = s;
    v.t = t;
    return v;
}

// The display-list member draws a triangle with its apex at u and a base 1.4 pixels wide
// across v; an axis-parallel line is pushed 0.7 outwards at both ends. Colours are packed
// from components rounded to the nearest integer.
TEST(TexturedLineWords, DisplayListTriangleWithItsBaseAcrossTheSecondVertex) {
    struct Case {
        const char* name;
        float ux, uy, vx, vy;
        float X0, Y0, c1x, c1y, c2x, c2y; // in window terms before the biases
    } cases[] = {
        {"diagonal", 10, 20, 30, 40, 10, 20, 29.3f, 40.7f, 30.7f, 39.3f},
        {"horizontal", 10, 20, 30, 20, 9.3f, 20, 30.7f, 20.7f, 30.7f, 19.3f},
        {"vertical", 10, 20, 10, 40, 10, 19.3f, 9.3f, 40.7f, 10.7f, 40.7f},
    };
    for (const Case& k : cases) {
        for (bool depth : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (depth ? " depth" : ""));
            Rig rig(0x10000, 2);
            DDContext* dd = rig.DD();
            dd->enableFlags = depth ? ENABLE_DEPTH_TEST : 0;
            dd->hw.fragmentOpsWord = kFragmentOpsWord;
            dd->hw.textureModeWord = 0xC0000014u;
            IcdVertex u = SoftwareVertex(k.ux, k.uy, 0x111, 1.0f, 0.25f, 0.5f, 254.5f, 1.5f, 2.4f, 200.6f);
            IcdVertex v = SoftwareVertex(k.vx, k.vy, 0x222, 2.0f, 0.75f, 1.0f, 10.0f, 20.0f, 30.0f, 0xF9);
            uint8_t* ring = rig.Board().Memory() + rig.Board().RingBufferOffset(0);
            for (uint32_t i = 0; i < 64; i += 4) memcpy(ring + i, &kUnwritten, 4);
            HwDLPRenderTexturedLine(dd, &u, &v);
            // 200.6 → 201, 254.5 → 254 (halves to even), 1.5 → 2, 2.4 → 2.
            const uint32_t cu = 0xC9FE0202u, cv = 0xF90A141Eu;
            std::vector<Packet> want = {
                {0x70747068, {kPrimCmdWord | 0xC09, kRenderModeWord | 0x1000000, 0xC0000055u}},
                {0x30706C28, {kAlphaRefWord | 0xF8, kFragmentOpsWord, kPlaneMaskWord}},
            };
            const std::vector<sim::PacketRecord> got = rig.Board().Packets();
            ASSERT_EQ(got.size(), depth ? 10u : 9u);
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(got[i].header, want[i].header) << i;
                for (size_t w = 0; w < 3; ++w) EXPECT_EQ(got[i].data[w], want[i].data[w]) << i << " " << w;
            }
            const std::vector<sim::DrawEvent> e = rig.Board().DrawEvents();
            ASSERT_EQ(e.size(), 1u);
            const float corners[3][2] = {{k.X0, k.Y0}, {k.c1x, k.c1y}, {k.c2x, k.c2y}};
            for (int s = 0; s < 3; ++s) {
                // The engine's x is the window x plus the bias, pushed; y is flipped.
                EXPECT_NEAR(e[0].VertexFloat(s, 0), corners[s][0] + (float)-0.4995, 1e-4f) << s;
                EXPECT_NEAR(e[0].VertexFloat(s, 1), (float)99.5002 - corners[s][1], 1e-4f) << s;
                EXPECT_EQ(e[0].vertex[s][4], s == 0 ? cu : cv) << s;
                EXPECT_EQ(e[0].VertexFloat(s, 3), s == 0 ? 1.0f : 2.0f) << s;
                EXPECT_EQ(e[0].VertexFloat(s, 6), s == 0 ? 0.25f : 0.75f) << s;
                EXPECT_EQ(e[0].VertexFloat(s, 7), s == 0 ? 0.5f : 1.0f) << s;
                if (depth) {
                    EXPECT_EQ(e[0].vertex[s][2], s == 0 ? 0x111u : 0x222u) << s;
                }
            }
            EXPECT_EQ(got.back().header, 0x100C0CDCu);
            EXPECT_EQ(rig.Drawable().dlpPending, 0u);
            EXPECT_EQ(rig.Drawable().engineBusy, 1u);
        }
    }
}

// The direct member: the line command, W, S and T at each end, no widening; the alpha of
// the first vertex at 16 bits per pixel only.
TEST(TexturedLineWords, DirectLineCarriesTheTextureAtBothEnds) {
    for (uint32_t bpp : {2u, 4u}) {
        SCOPED_TRACE(std::to_string(bpp * 8) + " bpp");
        Rig rig(0x10000, bpp);
        rig.Drawable().HWDlp = 0;
        DDContext* dd = rig.DD();
        dd->enableFlags = ENABLE_DEPTH_TEST;
        dd->hw.fragmentOpsWord = kFragmentOpsWord;
        IcdVertex u = SoftwareVertex(10, 150, 0x111, 1.0f, 0.25f, 0.5f, 1, 2, 3, 0x84);
        IcdVertex v = SoftwareVertex(30, 40, 0x222, 2.0f, 0.75f, 1.0f, 4, 5, 6, 0xFF);
        HwRenderTexturedLine(dd, &u, &v);
        std::vector<Store> want = {{REG_PRIM_CMD, kPrimCmdWord | 0x8000C08},
                                   {REG_RENDER_MODE, kRenderModeWord | 0x1000000},
                                   {REG_FRAGMENT_OPS, kFragmentOpsWord},
                                   {REG_PLANE_MASK, kPlaneMaskWord}};
        if (bpp == 2) want.push_back({REG_ALPHA_REF, kAlphaRefWord | 0x80});
        const Store ends[] = {
            {REG_V1_X, FloatWord(SentX(10))}, {REG_V1_Y, 0}, // above the top: clamped
            {REG_V1_Z, 0x111},                {REG_V1_W, FloatWord(1.0f)},
            {REG_V1_ARGB, 0x84010203u},       {REG_V1_S, FloatWord(0.25f)},
            {REG_V1_T, FloatWord(0.5f)},      {REG_V2_X, FloatWord(SentX(30))},
            {REG_V2_Y, FloatWord(SentY(40))}, {REG_V2_Z, 0x222},
            {REG_V2_W, FloatWord(2.0f)},      {REG_V2_ARGB, 0xFF040506u},
            {REG_V2_S, FloatWord(0.75f)},     {REG_V2_T, FloatWord(1.0f)},
            {REG_DRAW, 0},
        };
        want.insert(want.end(), std::begin(ends), std::end(ends));
        EXPECT_EQ(DirectStores(rig.Board()), want);
    }
}

// ---- the screen read ---------------------------------------------------------------------------------
// With packets still pending, the read hands them over and waits for the engine first; the
// destination offset is 0 during the read and restored after; the pixel is masked to its
// width.
TEST(ReadPixel, WaitsForTheEngineAndMasksThePixel) {
    for (uint32_t bpp : {2u, 4u}) {
        SCOPED_TRACE(std::to_string(bpp * 8) + " bpp");
        Rig rig(0x10000, bpp);
        sim::Board& b = rig.Board();
        b.SetMode(sim::EngineMode::Lazy);
        IcdDrawable& d = rig.Drawable();
        b.SetScreenPixel(0, 0, bpp == 2 ? 0xBEEF : 0xCAFEBEEF);
        b.SetScreenPixel(1, 0, bpp == 2 ? 0x1234 : 0x12345678);
        b.SetScreenPixel(5, 7, bpp == 2 ? 0x7777 : 0x77777777);
        b.Write(sim::reg::DEST_OFFSET, 0x4440);
        Groups groups(false);
        groups.Add(3);
        HwDLPFillFlatTriangles(rig.DD(), groups.Count(), 0, groups.Data());
        HwDLPReserve(&d, 1);
        DlpPut(&d, DlpHeader(REG_FG_COLOR), 0x99);
        ASSERT_EQ(d.dlpPending, 1u);
        b.ClearLogs();

        EXPECT_EQ(HwReadPixel(&d, 0, 0), bpp == 2 ? 0xBEEFu : 0xCAFEBEEFu);
        EXPECT_EQ(d.dlpPending, 0u);
        EXPECT_EQ(d.dlpUsed, 0u);
        EXPECT_EQ(b.Ring().readOffset, rig.Ring().writeOffset) << "the list ran before the read";
        EXPECT_EQ(HwReadPixel(&d, 5, 7), bpp == 2 ? 0x7777u : 0x77777777u);
        std::vector<uint32_t> destWrites;
        for (const sim::RegisterWrite& w : b.Writes())
            if (w.reg == REG_DEST_OFFSET) destWrites.push_back(w.value);
        EXPECT_EQ(destWrites, (std::vector<uint32_t>{0, 0x4440, 0, 0x4440}));
        EXPECT_EQ(d.engineBusy, 1u) << "the read leaves the engine-busy flag alone";
    }
}

} // namespace
