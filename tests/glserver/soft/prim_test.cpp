// Primitive groups: how the six render procedures walk vertex groups, unpack vertices
// and hand primitives to the one-primitive slots.

#include <gtest/gtest.h>

#include <vector>

#include "soft/prim.h"
#include "soft_fixture.h"

namespace {

using softtest::GroupWriter;
using softtest::SoftContext;

// What reached the one-primitive slots: copies of the vertex records, and for triangles
// the set-up the batch procedure handed over.
struct Call {
    // Each call's vertices, in the order the slot received them: one for a point, two for a line,
    // three for a triangle.
    std::vector<IcdVertex> v;
    // Only triangle calls fill this; point and line calls leave it value-initialised.
    IcdShade shade;
};
// Shared by every test in this file, so SetUp and each loop case clear it before drawing.
std::vector<Call> gCalls;

// The records are copied when the slot is called, so later assertions see the values as they were
// at that moment, whatever happens to the records afterwards.
void RecordPoint(DDContext*, IcdVertex* v) { gCalls.push_back({{*v}, {}}); }
void RecordLine(DDContext*, IcdVertex* a, IcdVertex* b) { gCalls.push_back({{*a, *b}, {}}); }
void RecordTriangle(DDContext*, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade) {
    // The triangle slot dereferences the set-up pointer, so the batch procedure must hand over a
    // non-null one.
    gCalls.push_back({{*a, *b, *c}, *shade});
}

class PrimTest : public ::testing::Test {
protected:
    // Putting recorders in all three slots sends every primitive into gCalls instead of to
    // rasterisation.
    void SetUp() override {
        gCalls.clear();
        dd_->pointProc = RecordPoint;
        dd_->lineProc = RecordLine;
        dd_->triangleProc = RecordTriangle;
    }
    // x coordinates in hand-over order. The tests give each vertex a distinct x, so this list
    // identifies which vertices arrived and in what order.
    std::vector<float> Xs(const Call& c) {
        std::vector<float> xs;
        for (const IcdVertex& v : c.v) xs.push_back(v.x);
        return xs;
    }
    SoftContext ctx_;
    // ctx_ is declared before dd_, so it is constructed first and DD() is called on a live
    // context.
    DDContext* dd_ = ctx_.DD();
};

// Every group consumes exactly its count records: surplus records of separate lines and
// triangles are stepped over, never read as the next group's header.
TEST_F(PrimTest, SeparateGroupsDrawWholePrimitivesAndConsumeTheirCount) {
    struct Case {
        DDRenderProc render;
        int perPrimitive;
    } cases[] = {{__glDDRenderLines, 2}, {__glDDRenderTriangles, 3}};
    for (const Case& c : cases) {
        gCalls.clear();
        GroupWriter w;
        // Seven records make three lines with one left over, or two triangles with one left over.
        // The leftover must be skipped, not read as the next header.
        w.Group(7, ICD_VTX_PACKED);
        // y grows with x, so triangles keep their message order.
        for (int i = 0; i < 7; ++i) w.Vertex(100.0f + i, (float)i);
        // The second group holds exactly one primitive, with x values starting at 200 to tell it
        // apart.
        w.Group((int16_t)c.perPrimitive, ICD_VTX_PACKED);
        for (int i = 0; i < c.perPrimitive; ++i) w.Vertex(200.0f + i, (float)i);
        c.render(dd_, w.Groups(), 0, w.Data());
        // Integer division gives 7/2 = 3 lines or 7/3 = 2 triangles from the first group, plus one
        // from the second.
        const size_t first = 7 / c.perPrimitive;
        ASSERT_EQ(gCalls.size(), first + 1) << c.perPrimitive;
        // The second group's primitive has the second group's vertices.
        for (int i = 0; i < c.perPrimitive; ++i) EXPECT_EQ(gCalls.back().v[i].x, 200.0f + i);
    }
}

TEST_F(PrimTest, GroupBytesFollowTheWalkingRule) {
    struct Case {
        IcdPrimitiveKind kind;
        int16_t count;
        uint16_t flags;
        // Each expected size is written as the 8-byte header plus the record bytes the count and
        // flags call for. A count of zero or below leaves only the header and whatever the flags
        // add.
        uint32_t bytes;
    } cases[] = {
        {ICD_PRIM_LINES, 5, 0x108, 8 + 5 * 16},
        {ICD_PRIM_LINES, 5, 0x109, 8 + 5 * 16 + 2 * 16},
        {ICD_PRIM_TRIANGLES, 7, 0x101, 8 + 7 * 12 + 2 * 16},
        {ICD_PRIM_POINTS, 0, 0x101, 8 + 16},
        {ICD_PRIM_POINTS, -3, 0x100, 8},
        {ICD_PRIM_STRIP, 1, 0x158, 8 + 36},
        {ICD_PRIM_FAN, 0, 0x100, 8},
        {ICD_PRIM_POLYLINES, 4, 0x301, 8 + 4 * 12},
    };
    for (const Case& c : cases) {
        IcdVertexGroup g{c.count, c.flags, 0};
        EXPECT_EQ(IcdGroupBytes(c.kind, &g), c.bytes) << c.kind << " " << c.count << " " << std::hex << c.flags;
    }
}

TEST_F(PrimTest, StripsAndFansShorterThanThreeDrawNothingAndStepOverTheirRecords) {
    for (DDRenderProc render : {__glDDRenderTriangleStrip, __glDDRenderTriangleFan}) {
        gCalls.clear();
        GroupWriter w;
        // Groups of two, one and zero records are too short for a triangle. Only the group of
        // three draws, so exactly one call is expected.
        w.Group(2, ICD_VTX_PACKED).Vertex(1, 1).Vertex(2, 2);
        w.Group(1, ICD_VTX_PACKED).Vertex(3, 3);
        w.Group(0, ICD_VTX_PACKED);
        w.Group(3, ICD_VTX_PACKED).Vertex(10, 0).Vertex(11, 1).Vertex(12, 2);
        render(dd_, w.Groups(), 0, w.Data());
        ASSERT_EQ(gCalls.size(), 1u);
        // Order matters here: the three vertices arrive as written, since y grows with x.
        EXPECT_EQ(Xs(gCalls[0]), (std::vector<float>{10, 11, 12}));
    }
}

TEST_F(PrimTest, StripOfFiveDrawsThreeTrianglesFlatInTheNewestColour) {
    dd_->shadeModel = 0x1D00; // FLAT
    GroupWriter w;
    w.Group(5, ICD_VTX_PACKED);
    // Vertex i carries i+1 in its packed colour's top byte. Triangle t's newest vertex is t+2, so
    // all three of its vertices are expected to have alpha t+3.
    for (int i = 0; i < 5; ++i) w.Vertex((float)i, (float)(i % 2), 0x01000000u * (uint32_t)(i + 1));
    __glDDRenderTriangleStrip(dd_, 1, 0, w.Data());
    ASSERT_EQ(gCalls.size(), 3u);
    for (size_t t = 0; t < 3; ++t) {
        std::vector<float> xs = Xs(gCalls[t]);
        // The y sort may reorder the vertices, so the x values are compared as a set.
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, (std::vector<float>{(float)t, (float)t + 1, (float)t + 2})) << t;
        for (const IcdVertex& v : gCalls[t].v) EXPECT_EQ(v.color[3], (float)(t + 3)) << t; // alpha of the newest
    }
}

TEST_F(PrimTest, FanSharesItsCentre) {
    GroupWriter w;
    w.Group(5, ICD_VTX_PACKED).Vertex(0, 0).Vertex(1, 1).Vertex(2, 2).Vertex(3, 3).Vertex(4, 4);
    __glDDRenderTriangleFan(dd_, 1, 0, w.Data());
    ASSERT_EQ(gCalls.size(), 3u);
    for (size_t t = 0; t < 3; ++t)
        EXPECT_EQ(Xs(gCalls[t]), (std::vector<float>{0, (float)t + 1, (float)t + 2})) << t;
}

// The sort's six orders and its tie rules.
TEST_F(PrimTest, TrianglesAreSortedByWindowY) {
    struct Case {
        float ya, yb, yc;
        std::vector<float> order; // x of a, b, c handed over (x = 1, 2, 3 for A, B, C)
    } cases[] = {
        {0, 1, 2, {1, 2, 3}}, {0, 2, 1, {1, 3, 2}}, {1, 2, 0, {3, 1, 2}}, {1, 0, 2, {2, 1, 3}},
        {2, 0, 1, {2, 3, 1}}, {2, 1, 0, {3, 2, 1}}, {5, 5, 5, {3, 2, 1}}, {0, 0, 1, {2, 1, 3}},
        {1, 1, 0, {3, 2, 1}},
    };
    // The tie cases show that when two vertices have equal y, the one given later is handed over
    // first. For example, (0, 0, 1) yields B, A, C, and (5, 5, 5) yields C, B, A.
    for (const Case& c : cases) {
        gCalls.clear();
        GroupWriter w;
        w.Group(3, ICD_VTX_PACKED).Vertex(1, c.ya).Vertex(2, c.yb).Vertex(3, c.yc);
        __glDDRenderTriangles(dd_, 1, 0, w.Data());
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(Xs(gCalls[0]), c.order) << c.ya << " " << c.yb << " " << c.yc;
    }
}

TEST_F(PrimTest, TriangleSetUpHandsOverDeltasAreaAndLongEdgeSide) {
    GroupWriter w;
    // The second triangle mirrors the first in x, so only the side of its long edge differs.
    w.Group(6, ICD_VTX_PACKED).Vertex(0, 0).Vertex(4, 2).Vertex(1, 5).Vertex(0, 0).Vertex(-4, 2).Vertex(1, 5);
    __glDDRenderTriangles(dd_, 1, 0, w.Data());
    ASSERT_EQ(gCalls.size(), 2u);
    const IcdShade& s = gCalls[0].shade; // a (0,0), b (4,2), c (1,5)
    // The points are already in ascending y. So dxAC = 0 − 1, dxBC = 4 − 1, dyAC = 0 − 5 and dyBC
    // = 2 − 5, and the area is (−1)(−3) − (3)(−5) = 18.
    EXPECT_EQ(s.dxAC, -1.0f);
    EXPECT_EQ(s.dxBC, 3.0f);
    EXPECT_EQ(s.dyAC, -5.0f);
    EXPECT_EQ(s.dyBC, -3.0f);
    EXPECT_EQ(s.area, -1.0f * -3.0f - 3.0f * -5.0f);
    EXPECT_EQ(s.longEdgeLeft, 1); // b lies right of a–c
    EXPECT_EQ(gCalls[1].shade.longEdgeLeft, 0);
}

TEST_F(PrimTest, VerticesAreMappedAndEveryFieldLandsInItsRecordField) {
    // The expected results fit x·[0] + [1] and y·[2] + [3]: x 3 maps to 3·2 + 10 = 16, and y 4
    // maps to 4·(−1) + 100 = 96.
    dd_->windowMapping[0] = 2.0f;
    dd_->windowMapping[1] = 10.0f;
    dd_->windowMapping[2] = -1.0f;
    dd_->windowMapping[3] = 100.0f;
    IcdVertexData v;
    v.x = 3;
    v.y = 4;
    v.z = 0xDEADBEEF;
    v.packedColor = 0x80402010;
    v.rgba[0] = 0.5f; // RGBA follows the packed colour and wins
    v.rgba[1] = 1.5f;
    v.rgba[2] = 2.5f;
    v.rgba[3] = 3.5f;
    v.wstq[0] = 2;
    v.wstq[1] = 0.25f;
    v.wstq[2] = 0.75f;
    v.wstq[3] = 1.5f;
    v.fog = 7.0f;
    const uint16_t flags = ICD_VTX_Z | ICD_VTX_PACKED | ICD_VTX_RGBA | ICD_VTX_TEX4 | ICD_VTX_FOG;
    GroupWriter w;
    w.Group(1, flags).Vertex(v);
    // The writer's size is an 8-byte header plus one record whose length depends on the flags.
    EXPECT_EQ(w.Size(), 8u + IcdVertexSize(flags));
    __glDDRenderPoints(dd_, 1, 0, w.Data());
    ASSERT_EQ(gCalls.size(), 1u);
    const IcdVertex& r = gCalls[0].v[0];
    EXPECT_EQ(r.x, 16.0f);
    EXPECT_EQ(r.y, 96.0f);
    // Depth is passed through as raw bits, not mapped like x and y.
    EXPECT_EQ(r.z, 0xDEADBEEFu);
    EXPECT_EQ(r.packedColor, 0x80402010u);
    EXPECT_EQ(r.color[0], 0.5f);
    EXPECT_EQ(r.color[3], 3.5f);
    EXPECT_EQ(r.w, 2.0f);
    EXPECT_EQ(r.s, 0.25f);
    EXPECT_EQ(r.t, 0.75f);
    EXPECT_EQ(r.q, 1.5f);
    EXPECT_EQ(r.fog, 7.0f);
}

TEST_F(PrimTest, PackedColoursBecomeBufferUnitsBySixteenBitShifts) {
    struct Case {
        int32_t shifts[4];
        uint32_t packed;
        float expected[4];
    } cases[] = {
        {{16, 8, 0, 24}, 0x80FF4001u, {255, 64, 1, 128}},
        {{19, 10, 3, 24}, 0xFFFFFFFFu, {31, 63, 31, 255}},
        {{19, 10, 3, 24}, 0x00081004u, {1, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        // Cleared per case because the shifts change while the fixture stays the same.
        gCalls.clear();
        for (int i = 0; i < 4; ++i) dd_->vertexColorShift[i] = c.shifts[i];
        GroupWriter w;
        w.Group(1, ICD_VTX_PACKED).Vertex(0, 0, c.packed);
        __glDDRenderPoints(dd_, 1, 0, w.Data());
        ASSERT_EQ(gCalls.size(), 1u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(gCalls[0].v[0].color[i], c.expected[i]) << std::hex << c.packed;
    }
}

TEST_F(PrimTest, PointColourBlockIsTakenOnceAndPackedColoursOverwriteIt) {
    GroupWriter w;
    // Both vertices carry packed colours, so the block's red of 9 is overwritten. The red bytes
    // 0x02 and 0x06 give 2 and 6.
    w.Group(2, ICD_VTX_PACKED | ICD_VTX_FLAT_COLOR).ColorBlock(9, 8, 7, 6).Vertex(0, 0, 0x01020304).Vertex(1, 1,
                                                                                                         0x05060708);
    w.Group(1, ICD_VTX_FLAT_COLOR).ColorBlock(1, 2, 3, 4).Vertex(5, 5);
    __glDDRenderPoints(dd_, w.Groups(), 0, w.Data());
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].v[0].color[0], 2.0f);
    EXPECT_EQ(gCalls[1].v[0].color[0], 6.0f);
    EXPECT_EQ(gCalls[2].v[0].color[2], 3.0f); // no vertex colour: the block's
    EXPECT_EQ(gCalls[2].v[0].x, 5.0f);
}

TEST_F(PrimTest, LineAndTriangleColourBlocksColourEachPrimitive) {
    GroupWriter lines;
    lines.Group(4, ICD_VTX_FLAT_COLOR).ColorBlock(1, 0, 0, 0).Vertex(0, 0).Vertex(1, 0);
    // Each line of a constant-colour group takes its own block, so the second line's two vertices
    // get red 2 rather than the first block's 1.
    lines.ColorBlock(2, 0, 0, 0).Vertex(2, 0).Vertex(3, 0);
    __glDDRenderLines(dd_, 1, 0, lines.Data());
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[1].v[0].color[0], 2.0f);
    EXPECT_EQ(gCalls[1].v[1].color[0], 2.0f);
    EXPECT_EQ(gCalls[1].v[1].x, 3.0f);

    gCalls.clear();
    GroupWriter tris;
    tris.Group(3, ICD_VTX_FLAT_COLOR).ColorBlock(0, 5, 0, 0).Vertex(0, 0).Vertex(1, 0).Vertex(0, 1);
    __glDDRenderTriangles(dd_, 1, 0, tris.Data());
    ASSERT_EQ(gCalls.size(), 1u);
    for (const IcdVertex& v : gCalls[0].v) EXPECT_EQ(v.color[1], 5.0f);
}

TEST_F(PrimTest, LineStippleRestartsOnlyForGroupsThatAskForIt) {
    for (DDRenderProc render : {__glDDRenderLines, __glDDRenderPolylines}) {
        // Nonzero values are set first so a reset is visible and an untouched position can be told
        // apart.
        dd_->lineStippleIndex = 5;
        dd_->lineStippleCount = 3;
        GroupWriter w;
        w.Group(2, 0).Vertex(0, 0).Vertex(1, 1);
        render(dd_, 1, 0, w.Data());
        EXPECT_EQ(dd_->lineStippleIndex, 5);
        GroupWriter restart;
        restart.Group(2, ICD_VTX_RESTART_STIPPLE).Vertex(0, 0).Vertex(1, 1);
        render(dd_, 1, 0, restart.Data());
        EXPECT_EQ(dd_->lineStippleIndex, 0);
        EXPECT_EQ(dd_->lineStippleCount, 0);
    }
}

TEST_F(PrimTest, FlatPolylineSegmentsTakeTheirSecondVertexColour) {
    dd_->shadeModel = 0x1D00;
    GroupWriter w;
    // Each vertex's packed low byte, read as blue, is 1 to 4. Under flat shading, segment i is
    // expected to show vertex i+1's blue, i+2, on both ends.
    w.Group(4, ICD_VTX_PACKED).Vertex(0, 0, 1).Vertex(1, 0, 2).Vertex(2, 0, 3).Vertex(3, 0, 4);
    __glDDRenderPolylines(dd_, 1, 0, w.Data());
    ASSERT_EQ(gCalls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gCalls[i].v[0].x, (float)i);
        EXPECT_EQ(gCalls[i].v[1].x, (float)i + 1);
        EXPECT_EQ(gCalls[i].v[0].color[2], (float)i + 2);
        EXPECT_EQ(gCalls[i].v[1].color[2], (float)i + 2);
    }
}

// A constant-colour group's vertices carry no colour: every point, line and polyline
// vertex takes the header's, not what the records held before.
TEST_F(PrimTest, GroupColourColoursPointsLinesAndPolylines) {
    for (DDRenderProc render : {__glDDRenderPoints, __glDDRenderLines, __glDDRenderPolylines}) {
        gCalls.clear();
        // The records are filled with ones first, so any colour left over from earlier would show
        // up as a mismatch.
        for (IcdVertex& r : dd_->vertices) {
            r.packedColor = 0x01010101;
            r.color[0] = r.color[1] = r.color[2] = r.color[3] = 1.0f;
        }
        GroupWriter w;
        // With the default shifts, 0xFF102030 reads as red 16, green 32, blue 48 and alpha 255.
        w.Group(2, ICD_VTX_GROUP_COLOR, 0xFF102030).Vertex(0, 0).Vertex(5, 0);
        w.Group(1, 0).Vertex(9, 9); // one vertex: no segment, but a point
        render(dd_, w.Groups(), 0, w.Data());
        // Points draw all three vertices. Lines and polylines draw only the first group's segment,
        // so only gCalls[0] is checked below.
        ASSERT_EQ(gCalls.size(), render == __glDDRenderPoints ? 3u : 1u);
        for (const IcdVertex& v : gCalls[0].v) {
            EXPECT_EQ(v.packedColor, 0xFF102030u);
            EXPECT_EQ(v.color[0], 16.0f);
            EXPECT_EQ(v.color[1], 32.0f);
            EXPECT_EQ(v.color[2], 48.0f);
            EXPECT_EQ(v.color[3], 255.0f);
        }
    }
}

} // namespace
