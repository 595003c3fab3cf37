// The line, polyline and point emitters on the board model: every display-list member and
// its direct-register twin draw the segments and point triangles of their groups, the same
// draw events either way, for any ring size; the ring is handed over and never overrun.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "hw/emitters.h"
#include "hw/hw_ring.h"
#include "tri_fixture.h"

namespace {

using tritest::EngineX;
using tritest::EngineY;
using tritest::Groups;
using tritest::Rig;
using tritest::SourceVertex;

// ---- lines and polylines --------------------------------------------------------------------------
enum class LineKind { Separate, Polyline };

struct LineMember {
    const char* name;
    DDRenderProc dlp, direct;
    LineKind kind;
    bool z;
    double dlpXExtra;        // the display-list member's extra x bias
    bool dlpConstantIn2D;    // the display-list member draws constant-colour groups with the 2D engine
};

const LineMember kLineMembers[] = {
    {"Lines", HwDLPRenderLines, HwRenderLines, LineKind::Separate, false, 0.0, false},
    {"ZLines", HwDLPRenderZLines, HwRenderZLines, LineKind::Separate, true, 0.0, false},
    {"Polyline", HwDLPRenderPolyline, HwRenderPolyline, LineKind::Polyline, false, 0.1, true},
    {"PolylineAA", HwDLPRenderPolylineAA, HwRenderPolyline, LineKind::Polyline, false, 0.1, true},
    {"ZPolyline", HwDLPRenderZPolyline, HwRenderZPolyline, LineKind::Polyline, true, 0.0, false},
};

struct GroupShape {
    int16_t count;
    bool constant;
};

// Per-vertex and constant-colour groups, surplus records, groups too short to draw, and
// long ones that need several buffers of the smallest rings.
std::vector<GroupShape> LineGroupsFor(LineKind kind) {
    if (kind == LineKind::Separate)
        return {{6, false}, {5, true}, {0, false}, {1, false}, {80, false}, {2, true}, {3, false}, {61, true}};
    return {{5, false}, {2, true}, {1, false}, {0, true}, {61, false}, {6, true}, {2, false}, {40, true}};
}

struct Segment {
    size_t a, b;
    bool inList;   // drawn by the line engine in the display-list form
    bool bInSlot1; // a polyline loads its records into slots 2, 1, 2 …: record i into slot 1 when odd
};

std::vector<Segment> ExpectedSegments(const LineMember& m, const std::vector<std::pair<GroupShape, size_t>>& groups) {
    std::vector<Segment> out;
    for (auto [shape, f] : groups) {
        const bool inList = !(shape.constant && m.dlpConstantIn2D);
        if (m.kind == LineKind::Separate) {
            for (int k = 0; k < shape.count / 2; ++k) out.push_back({f + 2 * k, f + 2 * k + 1, true, false});
        } else {
            for (int i = 1; i < shape.count; ++i) out.push_back({f + i - 1, f + i, inList, (i & 1) != 0});
        }
    }
    return out;
}

struct DrawnLines {
    std::vector<sim::DrawEvent> events;
    std::vector<SourceVertex> vertices;
    std::vector<std::pair<GroupShape, size_t>> groups;
};

// Runs one form on a fresh rig; the ring was handed over whole and ran inside its buffers.
DrawnLines DrawGroups(DDRenderProc emit, bool displayList, uint32_t ringBytes, uint32_t bytesPerPixel, bool depth,
                      const std::vector<GroupShape>& shapes, uint32_t constantColor) {
    Rig rig(ringBytes, bytesPerPixel);
    rig.Drawable().HWDlp = displayList ? 1 : 0;
    Groups groups(depth);
    DrawnLines out;
    for (const GroupShape& s : shapes)
        out.groups.push_back({s, s.constant ? groups.AddConstant(s.count, constantColor) : groups.Add(s.count)});
    emit(rig.DD(), groups.Count(), 0, groups.Data());
    if (displayList) {
        EXPECT_EQ(rig.Drawable().dlpPending, 0u);
        EXPECT_EQ(rig.Board().Ring().readOffset, rig.Board().Ring().endOffset);
        rig.ExpectPacketsInsideBuffers();
    } else {
        EXPECT_TRUE(rig.Board().Packets().empty());
    }
    EXPECT_EQ(rig.Drawable().engineBusy, 1u);
    EXPECT_EQ(rig.Drawable().dlpUsed, displayList ? 1u : 0u);
    out.events = rig.Board().DrawEvents();
    out.vertices = groups.Vertices();
    return out;
}

// Two forms' events agree in everything the engine draws with; what travels differently
// (the source, and for the polylines the alpha word and the primitive-alpha bit) is set
// aside.
void ExpectSameEvents(const std::vector<sim::DrawEvent>& a, const std::vector<sim::DrawEvent>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t t = 0; t < a.size(); ++t) {
        sim::DrawEvent x = a[t], y = b[t];
        x.source = y.source = sim::WriteSource::Direct;
        x.alphaRef = y.alphaRef = 0;
        x.fragmentOps = y.fragmentOps = 0;
        EXPECT_EQ(memcmp(&x, &y, sizeof x), 0) << "draw " << t;
    }
}

class LineEmitterTest : public ::testing::TestWithParam<std::tuple<int, uint32_t, uint32_t>> {};

TEST_P(LineEmitterTest, BothFormsDrawTheSegmentsOfTheGroups) {
    const LineMember& m = kLineMembers[std::get<0>(GetParam())];
    const uint32_t ringBytes = std::get<1>(GetParam()), bpp = std::get<2>(GetParam());
    const uint32_t constant = 0x80C06040u;
    const std::vector<GroupShape> shapes = LineGroupsFor(m.kind);
    const DrawnLines dlp = DrawGroups(m.dlp, true, ringBytes, bpp, m.z, shapes, constant);
    const DrawnLines direct = DrawGroups(m.direct, false, ringBytes, bpp, m.z, shapes, constant);
    const std::vector<Segment> all = ExpectedSegments(m, dlp.groups);

    for (const DrawnLines* d : {&dlp, &direct}) {
        const bool isDlp = d == &dlp;
        SCOPED_TRACE(isDlp ? "display list" : "direct");
        std::vector<Segment> want;
        for (const Segment& s : all)
            if (s.inList || !isDlp) want.push_back(s);
        ASSERT_EQ(d->events.size(), want.size());
        const double xExtra = isDlp ? m.dlpXExtra : 0.0;
        for (size_t t = 0; t < want.size(); ++t) {
            const sim::DrawEvent& e = d->events[t];
            EXPECT_EQ(e.source, isDlp ? sim::WriteSource::Packet : sim::WriteSource::Direct);
            EXPECT_EQ(e.primCmd, tritest::kPrimCmdWord | 0x8000C08u);
            EXPECT_EQ(e.renderMode, tritest::kRenderModeWord | 0x1000000u);
            EXPECT_EQ(e.planeMask, tritest::kPlaneMaskWord);
            const size_t inSlot[2] = {want[t].bInSlot1 ? want[t].b : want[t].a,
                                      want[t].bInSlot1 ? want[t].a : want[t].b};
            for (int k = 0; k < 2; ++k) {
                const SourceVertex& v = d->vertices[inSlot[k]];
                EXPECT_EQ(e.vertex[1 + k][0], EngineX(v, xExtra)) << "draw " << t << " slot " << 1 + k;
                EXPECT_EQ(e.vertex[1 + k][1], EngineY(v)) << "draw " << t << " slot " << 1 + k;
                if (m.z) {
                    EXPECT_EQ(e.vertex[1 + k][2], v.z) << "draw " << t;
                }
                EXPECT_EQ(e.vertex[1 + k][4], v.argb) << "draw " << t;
            }
        }
    }
    // Where the twins draw alike, they leave the engine in the same state at every draw.
    if (m.dlpXExtra == 0.0) ExpectSameEvents(dlp.events, direct.events);
}

INSTANTIATE_TEST_SUITE_P(
    MembersRingsDepths, LineEmitterTest,
    ::testing::Combine(::testing::Range(0, (int)std::size(kLineMembers)),
                       // 8 packets (the largest run minimum), 9 (no chunk size divides it), 16, 4096
                       ::testing::Values(128u, 144u, 256u, 0x10000u), ::testing::Values(2u, 4u)),
    [](const ::testing::TestParamInfo<LineEmitterTest::ParamType>& info) {
        return std::string(kLineMembers[std::get<0>(info.param)].name) + "_ring" +
               std::to_string(std::get<1>(info.param)) + "_" + std::to_string(std::get<2>(info.param) * 8) + "bpp";
    });

// ---- points -----------------------------------------------------------------------------------------
struct PointMember {
    const char* name;
    DDRenderProc dlp, direct;
    bool z;
};
const PointMember kPointMembers[] = {
    {"Points", HwDLPRenderPoints, HwRenderPoints, false},
    {"ZPoints", HwDLPRenderZPoints, HwRenderZPoints, true},
};

class PointEmitterTest : public ::testing::TestWithParam<std::tuple<int, int32_t, uint32_t, uint32_t>> {};

// A size-1 point is one triangle (X0, Y0), (X0 + 0.4, Y0 − 0.5), (X0, Y0 − 1); a larger
// one the square (X0, Y0) to (X0 + size, Y0 − size) as two triangles on its diagonal.
TEST_P(PointEmitterTest, BothFormsDrawTheTrianglesOfEachPoint) {
    const PointMember& m = kPointMembers[std::get<0>(GetParam())];
    const int32_t size = std::get<1>(GetParam());
    const uint32_t ringBytes = std::get<2>(GetParam()), bpp = std::get<3>(GetParam());
    const std::vector<GroupShape> shapes = {{3, false}, {0, false}, {40, false}, {2, true}, {1, false}};
    std::vector<sim::DrawEvent> events[2];
    std::vector<SourceVertex> vertices;
    for (int form = 0; form < 2; ++form) {
        Rig rig(ringBytes, bpp);
        rig.Drawable().HWDlp = form;
        rig.DD()->aliasedPointSize = size;
        Groups groups(m.z);
        for (const GroupShape& s : shapes) s.constant ? groups.AddConstant(s.count, 0x40302010u) : groups.Add(s.count);
        (form ? m.dlp : m.direct)(rig.DD(), groups.Count(), 0, groups.Data());
        if (form) {
            EXPECT_EQ(rig.Drawable().dlpPending, 0u);
            rig.ExpectPacketsInsideBuffers();
        }
        events[form] = rig.Board().DrawEvents();
        vertices = groups.Vertices();
    }
    const size_t perPoint = size == 1 ? 1 : 2;
    ASSERT_EQ(events[1].size(), vertices.size() * perPoint);
    const bool flat = !m.z && size == 1 && bpp == 4;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const SourceVertex& v = vertices[i];
        const sim::DrawEvent& e = events[1][i * perPoint];
        EXPECT_EQ(e.primCmd & 0x1FFFFu, flat ? 0x10C09u : 0xC09u);
        const float X0 = e.VertexFloat(0, 0), Y0 = e.VertexFloat(0, 1);
        // The corner lies within a pixel of the point.
        EXPECT_NEAR(X0, v.x - 0.5f * (float)size, 1.0f) << i;
        EXPECT_NEAR(Y0, 99.0f - v.y + 0.5f * (float)size, 1.0f) << i;
        if (size == 1) {
            EXPECT_EQ(e.VertexFloat(1, 0), X0 + 0.4f);
            EXPECT_EQ(e.VertexFloat(1, 1), Y0 - 0.5f);
            EXPECT_EQ(e.VertexFloat(2, 0), X0);
            EXPECT_EQ(e.VertexFloat(2, 1), Y0 - 1.0f);
        } else {
            const sim::DrawEvent& f = events[1][i * perPoint + 1];
            const float X1 = X0 + (float)size, Ya = Y0 - (float)size;
            const float first[3][2] = {{X0, Y0}, {X1, Y0}, {X1, Ya}}, second[3][2] = {{X0, Y0}, {X0, Ya}, {X1, Ya}};
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(e.VertexFloat(k, 0), first[k][0]) << i << " " << k;
                EXPECT_EQ(e.VertexFloat(k, 1), first[k][1]) << i << " " << k;
                EXPECT_EQ(f.VertexFloat(k, 0), second[k][0]) << i << " " << k;
                EXPECT_EQ(f.VertexFloat(k, 1), second[k][1]) << i << " " << k;
            }
        }
        for (size_t j = 0; j < perPoint; ++j) {
            const sim::DrawEvent& g = events[1][i * perPoint + j];
            for (int k = 0; k < 3; ++k) {
                if (m.z) {
                    EXPECT_EQ(g.vertex[k][2], v.z) << i;
                }
                if (flat) {
                    EXPECT_EQ(g.fgColor, v.argb) << i;
                } else {
                    EXPECT_EQ(g.vertex[k][4], v.argb) << i;
                }
            }
        }
    }
    ExpectSameEvents(events[1], events[0]);
}

INSTANTIATE_TEST_SUITE_P(
    MembersSizesRingsDepths, PointEmitterTest,
    ::testing::Combine(::testing::Range(0, (int)std::size(kPointMembers)), ::testing::Values(1, 2, 3),
                       ::testing::Values(128u, 144u, 0x10000u), ::testing::Values(2u, 4u)),
    [](const ::testing::TestParamInfo<PointEmitterTest::ParamType>& info) {
        return std::string(kPointMembers[std::get<0>(info.param)].name) + "_size" +
               std::to_string(std::get<1>(info.param)) + "_ring" + std::to_string(std::get<2>(info.param)) + "_" +
               std::to_string(std::get<3>(info.param) * 8) + "bpp";
    });

} // namespace
