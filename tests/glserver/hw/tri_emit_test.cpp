// The triangle emitters on the board model: every display-list member and its
// direct-register twin draw the triangles of their groups, the same draw events either
// way, for any ring size; the ring is handed over and never overrun; the direct members
// wait for a display list still running and for nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "hw/emitters.h"
#include "hw/hw_ring.h"
#include "tri_fixture.h"

namespace {

using tritest::EngineX;
using tritest::EngineY;
using tritest::Groups;
using tritest::Rig;
using tritest::SourceVertex;

enum class TriangleKind { Triangles, Strip, Fan };

struct Member {
    const char* name;
    DDRenderProc dlp, direct;
    TriangleKind kind;
    bool z, gouraud, textured = false, fogged = false;
};
#define TEXTURED_MEMBERS(F, Z, Fog)                                                                           \
    {#F "Triangles", HwDLP##F##Triangles, Hw##F##Triangles, TriangleKind::Triangles, Z, true, true, Fog},     \
        {#F "Strip", HwDLP##F##Strip, Hw##F##Strip, TriangleKind::Strip, Z, true, true, Fog},                 \
        {#F "Fan", HwDLP##F##Fan, Hw##F##Fan, TriangleKind::Fan, Z, true, true, Fog}
#define FOGGED_MEMBERS(F, Z)                                                                                  \
    {#F "Triangles", HwDLP##F##Triangles, Hw##F##Triangles, TriangleKind::Triangles, Z, true, false, true},   \
        {#F "Strip", HwDLP##F##Strip, Hw##F##Strip, TriangleKind::Strip, Z, true, false, true},               \
        {#F "Fan", HwDLP##F##Fan, Hw##F##Fan, TriangleKind::Fan, Z, true, false, true}

const Member kMembers[] = {
    {"ZGouraudTriangles", HwDLPFillZGouraudTriangles, HwFillZGouraudTriangles, TriangleKind::Triangles, true, true},
    {"GouraudTriangles", HwDLPFillGouraudTriangles, HwFillGouraudTriangles, TriangleKind::Triangles, false, true},
    {"ZFlatTriangles", HwDLPFillZFlatTriangles, HwFillZFlatTriangles, TriangleKind::Triangles, true, false},
    {"FlatTriangles", HwDLPFillFlatTriangles, HwFillFlatTriangles, TriangleKind::Triangles, false, false},
    {"ZGouraudStrip", HwDLPFillZGouraudStrip, HwFillZGouraudStrip, TriangleKind::Strip, true, true},
    {"GouraudStrip", HwDLPFillGouraudStrip, HwFillGouraudStrip, TriangleKind::Strip, false, true},
    {"ZFlatStrip", HwDLPFillZFlatStrip, HwFillZFlatStrip, TriangleKind::Strip, true, false},
    {"FlatStrip", HwDLPFillFlatStrip, HwFillFlatStrip, TriangleKind::Strip, false, false},
    {"ZGouraudFan", HwDLPFillZGouraudFan, HwFillZGouraudFan, TriangleKind::Fan, true, true},
    {"GouraudFan", HwDLPFillGouraudFan, HwFillGouraudFan, TriangleKind::Fan, false, true},
    {"ZFlatFan", HwDLPFillZFlatFan, HwFillZFlatFan, TriangleKind::Fan, true, false},
    {"FlatFan", HwDLPFillFlatFan, HwFillFlatFan, TriangleKind::Fan, false, false},
    FOGGED_MEMBERS(FogZGouraud, true),
    FOGGED_MEMBERS(FogGouraud, false),
    TEXTURED_MEMBERS(FillZTextured, true, false),
    TEXTURED_MEMBERS(FillTextured, false, false),
    TEXTURED_MEMBERS(FogZTextured, true, true),
    TEXTURED_MEMBERS(FogTextured, false, true),
};
#undef FOGGED_MEMBERS
#undef TEXTURED_MEMBERS

// Ring sizes by their index in the test's parameters: the smallest a member may meet (the
// largest run minimum of its family), one that no chunk size divides, two more. The
// fogged and textured runs need more room than the others.
uint32_t RingBytes(const Member& m, int index) {
    static const uint32_t plain[] = {128, 144, 256, 0x10000}, other[] = {304, 336, 512, 0x10000};
    return (m.fogged || m.textured ? other : plain)[index];
}

// The fog word of a fog input under the rig's linear fog from 0 to 20.
uint32_t FogWord(float input) {
    const float z = std::fabs(input), f = z >= 20.0f ? 0.0f : (20.0f - z) * (1.0f / 20.0f);
    return (uint32_t)std::nearbyint(f * 255.0f) << 24;
}
uint32_t Flat(uint32_t c, bool sixteen) {
    return sixteen ? ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F) : c;
}

struct Triangle {
    std::array<size_t, 3> vertices; // ascending
    size_t colourFrom;              // the vertex a flat triangle takes its colour from
};

// The triangles of the groups as the client means them; surplus records of a
// separate-triangles group draw nothing.
std::vector<Triangle> Expected(TriangleKind kind, const std::vector<std::pair<int16_t, size_t>>& groups) {
    std::vector<Triangle> out;
    for (auto [count, f] : groups) {
        if (kind == TriangleKind::Triangles) {
            for (int t = 0; t < count / 3; ++t) out.push_back({{f + 3 * t, f + 3 * t + 1, f + 3 * t + 2}, f + 3 * t});
        } else {
            for (int i = 0; i + 2 < count; ++i) {
                std::array<size_t, 3> v = {kind == TriangleKind::Strip ? f + i : f, f + i + 1, f + i + 2};
                std::sort(v.begin(), v.end());
                out.push_back({v, f + i + 2});
            }
        }
    }
    return out;
}

// Group counts: whole primitives, surplus records, groups too short to draw, and one
// group long enough to need several ring buffers of the smallest rings.
std::vector<int16_t> CountsFor(TriangleKind kind) {
    if (kind == TriangleKind::Triangles) return {3, 6, 4, 5, 9, 0, 2, 60, 3, 1};
    return {3, 2, 4, 5, 6, 7, 8, 1, 0, 61, 3};
}

struct DrawnTriangles {
    std::vector<sim::DrawEvent> events;
    std::vector<SourceVertex> vertices;
};

DrawnTriangles Draw(const Member& m, bool displayList, uint32_t ringBytes, uint32_t bytesPerPixel,
                    std::vector<std::pair<int16_t, size_t>>* groupsOut = nullptr) {
    Rig rig(ringBytes, bytesPerPixel);
    rig.Drawable().HWDlp = displayList ? 1 : 0;
    Groups groups(m.z, m.textured, m.fogged);
    std::vector<std::pair<int16_t, size_t>> list;
    for (int16_t n : CountsFor(m.kind)) list.push_back({n, groups.Add(n)});
    (displayList ? m.dlp : m.direct)(rig.DD(), groups.Count(), 0, groups.Data());

    if (displayList) {
        // Everything written was handed over and run, inside the buffers.
        EXPECT_EQ(rig.Drawable().dlpPending, 0u);
        // (A group that draws nothing still makes its run's room, which may move the
        // ring on; the new buffer's start then waits for the next kick.)
        const uint32_t handedOver = rig.Ring().pendingStart ? rig.Ring().pendingStart : rig.Ring().writeOffset;
        EXPECT_EQ(rig.Ring().writeOffset, handedOver);
        EXPECT_EQ(rig.Board().Ring().readOffset, rig.Board().Ring().endOffset);
        if (!rig.Ring().pendingStart) {
            EXPECT_EQ(rig.Board().Ring().endOffset, rig.Ring().writeOffset);
        }
        rig.ExpectPacketsInsideBuffers();
    } else {
        EXPECT_TRUE(rig.Board().Packets().empty());
    }
    EXPECT_EQ(rig.Drawable().engineBusy, 1u);
    EXPECT_EQ(rig.Drawable().dlpUsed, displayList ? 1u : 0u);
    if (groupsOut) *groupsOut = list;
    return {rig.Board().DrawEvents(), groups.Vertices()};
}

class EmitterTest : public ::testing::TestWithParam<std::tuple<int, int, uint32_t>> {};

TEST_P(EmitterTest, DisplayListAndDirectFormsDrawTheTrianglesOfTheGroups) {
    const Member& m = kMembers[std::get<0>(GetParam())];
    const uint32_t ringBytes = RingBytes(m, std::get<1>(GetParam())), bpp = std::get<2>(GetParam());
    std::vector<std::pair<int16_t, size_t>> groups;
    const DrawnTriangles dlp = Draw(m, true, ringBytes, bpp, &groups);
    const DrawnTriangles direct = Draw(m, false, ringBytes, bpp);
    const std::vector<Triangle> want = Expected(m.kind, groups);

    std::map<std::pair<uint32_t, uint32_t>, size_t> byPosition;
    for (size_t i = 0; i < dlp.vertices.size(); ++i)
        byPosition[{EngineX(dlp.vertices[i]), EngineY(dlp.vertices[i])}] = i;

    for (const DrawnTriangles* d : {&dlp, &direct}) {
        const bool isDlp = d == &dlp;
        SCOPED_TRACE(isDlp ? "display list" : "direct");
        ASSERT_EQ(d->events.size(), want.size());
        for (size_t t = 0; t < want.size(); ++t) {
            const sim::DrawEvent& e = d->events[t];
            EXPECT_EQ(e.source, isDlp ? sim::WriteSource::Packet : sim::WriteSource::Direct);
            EXPECT_EQ(e.primCmd, tritest::kPrimCmdWord | (m.gouraud ? 0xC09u : 0x10C09u));
            EXPECT_EQ(e.renderMode, m.gouraud ? tritest::kRenderModeWord | 0x1000000u
                                              : tritest::kRenderModeWord & ~0x1000000u);
            EXPECT_EQ(e.planeMask, tritest::kPlaneMaskWord);
            EXPECT_EQ(e.fragmentOps, tritest::kFragmentOpsWord);
            EXPECT_EQ(e.textureMode, tritest::kTextureModeWord | (m.textured ? TEXMODE_EMITTER : 0u));
            std::array<size_t, 3> got;
            for (int s = 0; s < 3; ++s) {
                auto it = byPosition.find({e.vertex[s][0], e.vertex[s][1]});
                ASSERT_NE(it, byPosition.end()) << "triangle " << t << " slot " << s << " holds no vertex";
                got[s] = it->second;
                const SourceVertex& v = d->vertices[got[s]];
                if (m.z) {
                    EXPECT_EQ(e.vertex[s][2], v.z) << "triangle " << t << " slot " << s;
                }
                if (m.gouraud) {
                    EXPECT_EQ(e.vertex[s][4], v.argb) << "triangle " << t << " slot " << s;
                }
                if (m.textured) {
                    EXPECT_EQ(e.vertex[s][3], FloatWord(v.w)) << "triangle " << t << " slot " << s;
                    EXPECT_EQ(e.vertex[s][6], FloatWord(v.s)) << "triangle " << t << " slot " << s;
                    EXPECT_EQ(e.vertex[s][7], FloatWord(v.t)) << "triangle " << t << " slot " << s;
                }
                if (m.fogged) {
                    EXPECT_EQ(e.vertex[s][5], FogWord(v.fog)) << "triangle " << t << " slot " << s;
                }
            }
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, want[t].vertices) << "triangle " << t;
            if (!m.gouraud) {
                EXPECT_EQ(e.fgColor, Flat(d->vertices[want[t].colourFrom].argb, bpp == 2)) << t;
            }
        }
    }
    // The two forms leave the engine in the same state at every draw; only the primitive
    // alpha travels differently (bits 11-15 in packets, bits 3-7 and only at 16 bits per
    // pixel in direct writes), and a fogged strip without depth loads its first records
    // into other slots in the display list (the same triangle either way).
    auto sortedSlots = [](sim::DrawEvent e) {
        std::array<std::array<uint32_t, 8>, 3> slots;
        for (int k = 0; k < 3; ++k) std::copy(e.vertex[k], e.vertex[k] + 8, slots[k].begin());
        std::sort(slots.begin(), slots.end());
        for (int k = 0; k < 3; ++k) std::copy(slots[k].begin(), slots[k].end(), e.vertex[k]);
        e.alphaRef = 0;
        e.source = sim::WriteSource::Direct;
        return e;
    };
    for (size_t t = 0; t < want.size(); ++t) {
        const sim::DrawEvent a = sortedSlots(dlp.events[t]), b = sortedSlots(direct.events[t]);
        EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << "draw " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(
    MembersRingsDepths, EmitterTest,
    ::testing::Combine(::testing::Range(0, (int)std::size(kMembers)),
                       ::testing::Range(0, 4), ::testing::Values(2u, 4u)),
    [](const ::testing::TestParamInfo<EmitterTest::ParamType>& info) {
        const Member& m = kMembers[std::get<0>(info.param)];
        return std::string(m.name) + "_ring" + std::to_string(RingBytes(m, std::get<1>(info.param))) + "_" +
               std::to_string(std::get<2>(info.param) * 8) + "bpp";
    });

// A separate-triangles group whose count is not a multiple of three draws its whole
// triangles; the next group starts after all its records, not at its first surplus one.
TEST(SeparateTriangles, SurplusRecordsAreSteppedOver) {
    for (const Member& m : kMembers) {
        if (m.kind != TriangleKind::Triangles) continue;
        for (bool displayList : {true, false}) {
            SCOPED_TRACE(std::string(m.name) + (displayList ? " display list" : " direct"));
            Rig rig;
            rig.Drawable().HWDlp = displayList;
            Groups groups(m.z, m.textured, m.fogged);
            groups.Add(4);
            const size_t second = groups.Add(3);
            groups.Add(5);
            (displayList ? m.dlp : m.direct)(rig.DD(), groups.Count(), 0, groups.Data());
            const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
            ASSERT_EQ(events.size(), 3u);
            const SourceVertex& v = groups.Vertices()[second];
            EXPECT_EQ(events[1].vertex[0][0], EngineX(v));
            EXPECT_EQ(events[1].vertex[0][1], EngineY(v));
            EXPECT_EQ(events[2].vertex[0][0], EngineX(groups.Vertices()[second + 3]));
        }
    }
}

// The packet tables of the fogged and textured members, header by header: a separate
// triangle; a strip of 7 records (prologue, one chunk, one or two tail records); a fan of 5
// (prologue, one pair, an odd record where the prologue loads two).
TEST(PacketTables, FoggedAndTexturedMembers) {
    constexpr uint32_t kTexSetup[] = {0x70706C68, 0x100C0C74};
    struct Case {
        const char* name;
        DDRenderProc emit;
        bool z, textured, fogged;
        int16_t count;
        std::vector<uint32_t> setup, headers;
    } cases[] = {
        {"FillZTexturedTriangles", HwDLPFillZTexturedTriangles, true, true, false, 3, {kTexSetup[0], kTexSetup[1]},
         {0x7088807C, 0x708C9894, 0x70A8A09C, 0x70ACB8B4, 0x70C8C0BC, 0x70CCD8D4, 0x70C4A484, 0x300CDC28}},
        {"FillTexturedTriangles", HwDLPFillTexturedTriangles, false, true, false, 3, {kTexSetup[0], kTexSetup[1]},
         {0x7088807C, 0x708C9894, 0x70A8A09C, 0x70ACB8B4, 0x70C8C0BC, 0x70CCD8D4, 0x300CDC28}},
        {"FogZTexturedTriangles", HwDLPFogZTexturedTriangles, true, true, true, 3, {kTexSetup[0], kTexSetup[1]},
         {0x7088807C, 0x708C9894, 0x70A8A09C, 0x70ACB8B4, 0x70C8C0BC, 0x70CCD8D4, 0x70D0B090, 0x70C4A484, 0x300CDC28}},
        {"FogTexturedTriangles", HwDLPFogTexturedTriangles, false, true, true, 3, {kTexSetup[0], kTexSetup[1]},
         {0x7088807C, 0x708C9894, 0x70A8A09C, 0x70ACB8B4, 0x70C8C0BC, 0x70CCD8D4, 0x70D0B090, 0x300CDC28}},
        {"FogZGouraudTriangles", HwDLPFogZGouraudTriangles, true, false, true, 3, {0x300C7068},
         {0x7084807C, 0x70A4A09C, 0x70C4C0BC, 0x70CCAC8C, 0x70D0B090, 0x300CDC28}},
        {"FogGouraudTriangles", HwDLPFogGouraudTriangles, false, false, true, 3, {0x300C7068},
         {0x708C807C, 0x70ACA09C, 0x70CCC0BC, 0x70D0B090, 0x300CDC28}},
        {"FillZTexturedStrip", HwDLPFillZTexturedStrip, true, true, false, 7, {kTexSetup[0], kTexSetup[1]},
         {0x7084807C, 0x70989488, 0x70A4A09C, 0x70B8B4A8, 0x70C4C0BC, 0x70D8D4C8, 0x70CCAC8C, 0x300CDC28,
          0x7084807C, 0x70989488, 0x70DC288C, 0x70A4A09C, 0x70B8B4A8, 0x300CDCAC, 0x70C4C0BC, 0x70D8D4C8, 0x300CDCCC,
          0x7084807C, 0x70989488, 0x70DC288C}},
        {"FillTexturedStrip", HwDLPFillTexturedStrip, false, true, false, 7, {kTexSetup[0], kTexSetup[1]},
         {0x7088807C, 0x708C9894, 0x70A8A09C, 0x70ACB8B4, 0x70C8C0BC, 0x70CCD8D4, 0x300CDC28,
          0x7088807C, 0x708C9894, 0x100C0CDC, 0x70A8A09C, 0x70ACB8B4, 0x100C0CDC, 0x70C8C0BC, 0x70CCD8D4, 0x300CDC28,
          0x7088807C, 0x300C9894, 0x70DC288C}},
        {"FogZTexturedStrip", HwDLPFogZTexturedStrip, true, true, true, 7, {kTexSetup[0], kTexSetup[1]},
         {0x7084807C, 0x70989488, 0x70A4A09C, 0x70B8B4A8, 0x70C4C0BC, 0x70D8D4C8, 0x70D0B090, 0x70CCAC8C, 0x300CDC28,
          0x7084807C, 0x70989488, 0x7090288C, 0x100C0CDC, 0x70A4A09C, 0x70B8B4A8, 0x70DCB0AC, 0x70C4C0BC, 0x70D8D4C8,
          0x70DCD0CC, 0x7084807C, 0x70989488, 0x7090288C, 0x100C0CDC}},
        {"FogTexturedStrip", HwDLPFogTexturedStrip, false, true, true, 7, {kTexSetup[0], kTexSetup[1]},
         {0x7088807C, 0x708C9894, 0x70A8A09C, 0x70ACB8B4, 0x70C8C0BC, 0x70D0B090, 0x70CCD8D4, 0x300CDC28,
          0x7088807C, 0x708C9894, 0x300CDC90, 0x70A8A09C, 0x70ACB8B4, 0x300CDCB0, 0x70C8C0BC, 0x70CCD8D4, 0x70DCD028,
          0x7088807C, 0x300C9894, 0x7090288C, 0x100C0CDC}},
        {"FogZGouraudStrip", HwDLPFogZGouraudStrip, true, false, true, 7, {0x30707068},
         {0x70A4A09C, 0x7028B0AC, 0x70C4C0BC, 0x300CD0CC, 0x7084807C, 0x70DC908C, 0x70A4A09C, 0x70DCB0AC, 0x70C4C0BC,
          0x70DCD0CC, 0x7084807C, 0x70DC908C, 0x70A4A09C, 0x70DCB0AC}},
        {"FogGouraudStrip", HwDLPFogGouraudStrip, false, false, true, 7, {0x30707068},
         {0x708C807C, 0x70ACA09C, 0x70CCC0BC, 0x70D0B090, 0x300CDC28, 0x708C807C, 0x70DC2890, 0x70ACA09C, 0x300CDCB0,
          0x70CCC0BC, 0x300CDCD0, 0x708C807C, 0x70DC2890}},
        {"FillZTexturedFan", HwDLPFillZTexturedFan, true, true, false, 5, {kTexSetup[0], kTexSetup[1]},
         {0x7084807C, 0x70989488, 0x70A4A09C, 0x70B8B4A8, 0x300CAC8C, 0x70C4C0BC, 0x70D8D4C8, 0x70DC28CC, 0x70A4A09C,
          0x70B8B4A8, 0x300CDCAC, 0x70C4C0BC, 0x70D8D4C8, 0x70DC28CC}},
        {"FillTexturedFan", HwDLPFillTexturedFan, false, true, false, 5, {kTexSetup[0], kTexSetup[1]},
         {0x708C807C, 0x70989488, 0x70ACA09C, 0x70B8B4A8, 0x70D8D4C8, 0x70CCC0BC, 0x300CDC28, 0x70B8B4A8, 0x70ACA09C,
          0x300CDC28, 0x70D8D4C8, 0x70CCC0BC, 0x300CDC28}},
        {"FogZTexturedFan", HwDLPFogZTexturedFan, true, true, true, 5, {kTexSetup[0], kTexSetup[1]},
         {0x7084807C, 0x70989488, 0x70A4A09C, 0x70B8B4A8, 0x708CB090, 0x100C0CAC, 0x70C4C0BC, 0x70D8D4C8, 0x70D028CC,
          0x100C0CDC, 0x70A4A09C, 0x70B8B4A8, 0x70DCB0AC, 0x70C4C0BC, 0x70D8D4C8, 0x70D028CC, 0x100C0CDC}},
        {"FogTexturedFan", HwDLPFogTexturedFan, false, true, true, 5, {kTexSetup[0], kTexSetup[1]},
         {0x7088807C, 0x708C9894, 0x70A8A09C, 0x70ACB8B4, 0x300CB090, 0x70C8C0BC, 0x70CCD8D4, 0x70DCD028, 0x70A8A09C,
          0x70ACB8B4, 0x300CDCB0, 0x70C8C0BC, 0x70CCD8D4, 0x70DCD028}},
        {"FogZGouraudFan", HwDLPFogZGouraudFan, true, false, true, 5, {0x30707068},
         {0x7084807C, 0x70A4A09C, 0x7090AC8C, 0x100C0CB0, 0x70C4C0BC, 0x7028D0CC, 0x100C0CDC, 0x70A4A09C, 0x7028B0AC,
          0x100C0CDC, 0x70C4C0BC, 0x7028D0CC, 0x100C0CDC}},
        {"FogGouraudFan", HwDLPFogGouraudFan, false, false, true, 5, {0x30707068},
         {0x708C807C, 0x70ACA09C, 0x300CB090, 0x70CCC0BC, 0x70DC28D0, 0x70ACA09C, 0x70DC28B0, 0x70CCC0BC, 0x70DC28D0}},
    };
    for (const Case& c : cases) {
        Rig rig;
        Groups groups(c.z, c.textured, c.fogged);
        groups.Add(c.count);
        c.emit(rig.DD(), groups.Count(), 0, groups.Data());
        std::vector<uint32_t> got;
        for (const sim::PacketRecord& p : rig.Board().Packets()) got.push_back(p.header);
        std::vector<uint32_t> want = c.setup;
        want.insert(want.end(), c.headers.begin(), c.headers.end());
        EXPECT_EQ(got, want) << c.name;
    }
}

// ---- the ring ---------------------------------------------------------------------------------
TEST(DisplayListRing, CallWithoutGroupsStillSendsItsSetUp) {
    Rig rig;
    const uint32_t start = rig.Ring().writeOffset;
    HwDLPFillGouraudStrip(rig.DD(), 0, 0, nullptr);
    const std::vector<sim::PacketRecord> packets = rig.Board().Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].header, 0x30707068u);
    EXPECT_EQ(rig.Ring().writeOffset, start + 16);
    EXPECT_EQ(rig.Board().Ring().endOffset, start + 16);
    EXPECT_EQ(rig.Drawable().dlpPending, 0u);
}

// Less than one packet of room at entry: what is pending goes to the chip, the ring moves
// on, and the set-up is the next buffer's first packet.
TEST(DisplayListRing, FullBufferAtEntryKicksAndSwitchesBeforeTheSetUp) {
    Rig rig(256); // 16 packets a buffer
    DlpControl& ring = rig.Ring();
    HwDLPReserve(&rig.Drawable(), 16);
    for (uint32_t i = 0; i < 16; ++i) DlpPut(&rig.Drawable(), DlpHeader(REG_FG_COLOR), 0x100u + i);
    ASSERT_EQ(ring.writeOffset, ring.limitOffset);
    ASSERT_EQ(rig.Drawable().dlpPending, 1u);
    Groups groups(false);
    groups.Add(3);
    HwDLPFillFlatFan(rig.DD(), groups.Count(), 0, groups.Data());

    const std::vector<sim::PacketRecord> packets = rig.Board().Packets();
    ASSERT_GE(packets.size(), 17u);
    EXPECT_EQ(packets[15].data[0], 0x10Fu); // what was pending ran first
    EXPECT_EQ(packets[16].header, 0x30707068u);
    EXPECT_EQ(packets[16].ringOffset, ring.bufferStart[1]);
    EXPECT_EQ(ring.currentBuffer, 1u);
    EXPECT_EQ(rig.Board().DrawEvents().size(), 1u);
}

// A group needing more packets than a buffer holds: the run is cut to the buffer, handed
// to the chip when used up, and the rest reserved the same way.
TEST(DisplayListRing, LongGroupRunsAreCutToOneBuffer) {
    Rig rig(256); // 16 packets a buffer
    Groups groups(false);
    groups.Add(17); // 15 triangles: prologue 2 + 5 chunks of 6 = 32 packets
    HwDLPFillFlatStrip(rig.DD(), groups.Count(), 0, groups.Data());
    std::array<int, 4> perBuffer{};
    for (const sim::PacketRecord& p : rig.Board().Packets())
        for (int k = 0; k < 4; ++k)
            if (p.ringOffset >= rig.Ring().bufferStart[k] && p.ringOffset < rig.Ring().bufferStart[k] + 256)
                ++perBuffer[k];
    // Set-up alone in buffer 0 (the 16-packet run does not fit behind it); then the
    // prologue and two chunks; two chunks; one chunk.
    EXPECT_EQ(perBuffer, (std::array<int, 4>{1, 14, 12, 6}));
    int endWrites = 0;
    for (const sim::RegisterWrite& w : rig.Board().Writes()) endWrites += w.reg == sim::reg::DLP_END;
    EXPECT_EQ(endWrites, 4); // three when a run is used up or the ring moves on, one at the end
    EXPECT_EQ(rig.Board().DrawEvents().size(), 15u);
    rig.ExpectPacketsInsideBuffers();
}

// ---- the direct members' drain ------------------------------------------------------------------
TEST(DirectEmitters, DrainARunningDisplayListFirstAndOnlyThen) {
    Rig rig;
    rig.Board().SetMode(sim::EngineMode::Lazy);
    IcdDrawable& d = rig.Drawable();
    // A display list with a packet not yet handed over.
    Groups first(false);
    first.Add(3);
    HwDLPFillFlatTriangles(rig.DD(), first.Count(), 0, first.Data());
    HwDLPReserve(&d, 1);
    DlpPut(&d, DlpHeader(REG_FG_COLOR), 0x1234);
    ASSERT_EQ(d.dlpPending, 1u);

    d.HWDlp = 0;
    Groups second(false);
    second.Add(3);
    HwFillFlatTriangles(rig.DD(), second.Count(), 0, second.Data());
    EXPECT_EQ(d.dlpUsed, 0u);
    EXPECT_EQ(d.dlpPending, 0u);
    EXPECT_EQ(rig.Board().Ring().readOffset, rig.Ring().writeOffset);
    // The packets ran before the first direct store: the display list's triangle is drawn
    // first, although the lazy engine runs nothing until it is polled.
    const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].source, sim::WriteSource::Packet);
    EXPECT_EQ(events[1].source, sim::WriteSource::Direct);
    EXPECT_EQ(events[1].fgColor, second.Vertices()[0].argb);

    // With no display list left, a second call polls nothing: an engine that never goes
    // idle would stall any wait.
    rig.Board().SetNoEngine(true);
    bool waited = false;
    rig.Board().SetSpinLimit(4);
    rig.Board().SetSpinFailureHandler([&](const std::string&) {
        waited = true;
        rig.Board().SetNoEngine(false);
    });
    HwFillFlatTriangles(rig.DD(), second.Count(), 0, second.Data());
    EXPECT_FALSE(waited);
    rig.Board().SetSpinFailureHandler(nullptr);
    EXPECT_EQ(rig.Board().DrawEvents().size(), 3u);
}

} // namespace
