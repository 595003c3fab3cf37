// The emitters: culling and strip winding, the vertex slots each primitive reuses, the
// triangle emitter each context flag word picks, the values sent (depth ceiling, wrapped
// texture coordinates, flat colour), points and lines, and batches that run across ring
// buffers.
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "d3d_fixture.h"

namespace {

// The packets between the command packet and the fence of the last batch.
std::vector<Packet> Emitted(D3dRig& rig) {
    const std::vector<Packet> all = rig.PacketsReceived();
    std::vector<Packet> out;
    bool in = false;
    for (const Packet& p : all) {
        if (p.header == 0x1400001C) in = false;
        if (in) out.push_back(p);
        if (p.header == 0x04000048 || p.header == 0x08004878) in = true, out.clear();
    }
    return out;
}

std::vector<uint32_t> Headers(const std::vector<Packet>& packets) {
    std::vector<uint32_t> h;
    for (const Packet& p : packets) h.push_back(p.header);
    return h;
}

// A context with the given render states on a 64 × 32 target.
struct Emit {
    D3dRig rig;
    sim::DdSurface* target;
    ULONG_PTR h;
    explicit Emit(std::initializer_list<D3DSTATE> states = {}, DdSetup setup = {}) : rig(setup) {
        target = rig.Target();
        h = rig.Context(target);
        if (states.size() && !rig.States(h, states).Ok()) throw std::runtime_error("states");
        rig.board().ClearLogs();
    }
    void Draw(DWORD type, const std::vector<D3DTLVERTEX>& v) {
        rig.board().ClearLogs();
        ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, type, v.data(), (DWORD)v.size()).Ok());
    }
    void DrawIndexed(DWORD type, const std::vector<D3DTLVERTEX>& v, const std::vector<WORD>& i) {
        rig.board().ClearLogs();
        ASSERT_TRUE(rig.rt->DrawOneIndexedPrimitive(h, type, v.data(), (DWORD)v.size(), i.data(), (DWORD)i.size()).Ok());
    }
    size_t Draws() { return rig.board().DrawEvents().size(); }
};

// No wrapping, Gouraud shading: the plain fast emitter.
const std::initializer_list<D3DSTATE> kPlain = {State(D3DRENDERSTATE_WRAPU, 0), State(D3DRENDERSTATE_WRAPV, 0)};

TEST(Cull, AZeroAreaTriangleCountsAsClockwise) {
    // D = (yb − ya)(xc − xa) − (xb − xa)(yc − ya) = 10 · 20 − 10 · 20 = +0.
    const std::vector<D3DTLVERTEX> line = {Vertex(0, 0), Vertex(10, 10), Vertex(20, 20)};
    const std::vector<D3DTLVERTEX> cw = {Vertex(0, 0), Vertex(0, 10), Vertex(10, 0)};
    struct Case {
        DWORD cull;
        const std::vector<D3DTLVERTEX>* triangle;
        size_t draws;
    } cases[] = {
        {D3DCULL_CW, &line, 1}, {D3DCULL_CCW, &line, 0}, {D3DCULL_NONE, &line, 1},
        {D3DCULL_CW, &cw, 1},   {D3DCULL_CCW, &cw, 0},
    };
    for (const Case& c : cases) {
        Emit e({State(D3DRENDERSTATE_CULLMODE, c.cull)});
        e.Draw(D3DPT_TRIANGLELIST, *c.triangle);
        EXPECT_EQ(e.Draws(), c.draws) << c.cull;
    }
}

TEST(Cull, StripTrianglesAlternateTheirWinding) {
    // A strip whose triangles all face the same way: (v0 v1 v2) has D >= 0, (v1 v2 v3) D < 0.
    const std::vector<D3DTLVERTEX> strip = {Vertex(0, 0), Vertex(0, 10), Vertex(10, 0), Vertex(10, 10), Vertex(20, 0)};
    for (DWORD cull : {D3DCULL_CW, D3DCULL_CCW}) {
        Emit e({State(D3DRENDERSTATE_CULLMODE, cull)});
        e.Draw(D3DPT_TRIANGLESTRIP, strip);
        EXPECT_EQ(e.Draws(), cull == D3DCULL_CW ? 3u : 0u) << cull;
    }
    // Culled triangles in the middle: the next visible one sends every slot it needs.
    Emit e({State(D3DRENDERSTATE_CULLMODE, D3DCULL_CW), kPlain.begin()[0], kPlain.begin()[1]});
    std::vector<D3DTLVERTEX> bent = strip;
    bent[3] = Vertex(10, -10); // (v1 v2 v3) now faces away, (v2 v3 v4) too
    bent.push_back(Vertex(20, 10));
    e.Draw(D3DPT_TRIANGLESTRIP, bent);
    ASSERT_EQ(e.Draws(), 2u);
    const sim::DrawEvent last = e.rig.board().DrawEvents()[1];
    std::vector<float> xs;
    for (int k = 0; k < 3; ++k) xs.push_back(last.VertexFloat(k, 0));
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{10, 20, 20})) << "v3, v4, v5 all in the slots";
}

TEST(Slots, AStripsSecondTriangleSendsOnlyItsNewVertex) {
    const std::vector<D3DTLVERTEX> v = {Vertex(0, 0, 0.1f, 0.1f, 0.2f), Vertex(0, 10, 0.2f, 0.3f, 0.4f),
                                        Vertex(10, 0, 0.3f, 0.5f, 0.6f), Vertex(10, 10, 0.4f, 0.7f, 0.8f)};
    auto xyz = [&](uint32_t header, int i) { return Packet{header, Bits(v[i].sx), Bits(v[i].sy), Bits(v[i].sz)}; };
    auto wcf = [&](uint32_t header, int i) { return Packet{header, Bits(1.0f), v[i].color, v[i].specular}; };
    auto st = [&](uint32_t header, int i) { return Packet{header, Bits(v[i].tu), Bits(v[i].tv), 0}; };
    Emit e({State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), kPlain.begin()[0], kPlain.begin()[1]});
    e.Draw(D3DPT_TRIANGLESTRIP, v);
    ExpectPackets(Emitted(e.rig), {
                                      xyz(0x7C84807C, 0), wcf(0x7C908C88, 0), st(0x38009894, 0),
                                      xyz(0x7CA4A09C, 1), wcf(0x7CB0ACA8, 1), st(0x3800B8B4, 1),
                                      xyz(0x7CC4C0BC, 2), wcf(0x7CD0CCC8, 2), st(0x7CDCD8D4, 2),
                                      // v1 and v2 stay in slots 1 and 2; v3 replaces v0 in slot 0
                                      xyz(0x7C84807C, 3), wcf(0x7C908C88, 3), st(0x7CDC9894, 3),
                                  });
    // A fan keeps its centre in slot 0 and puts the new vertex where the old b was.
    e.Draw(D3DPT_TRIANGLEFAN, v);
    const std::vector<Packet> fan = Emitted(e.rig);
    ASSERT_EQ(fan.size(), 12u);
    EXPECT_EQ(fan[9], xyz(0x7CA4A09C, 3));
    EXPECT_EQ(fan[11], st(0x7CDCB8B4, 3));
}

TEST(Slots, ARepeatedIndexedTriangleIsDrawnOnlyByTheGeneralEmitters) {
    const std::vector<D3DTLVERTEX> v = {Vertex(10, 10), Vertex(20, 10), Vertex(10, 20)};
    const std::vector<WORD> twice = {0, 1, 2, 0, 1, 2};
    {
        Emit plain({kPlain.begin()[0], kPlain.begin()[1]});
        plain.DrawIndexed(D3DPT_TRIANGLELIST, v, twice);
        EXPECT_EQ(plain.Draws(), 1u) << "the plain emitter sends nothing for the repeat";
        EXPECT_EQ(Emitted(plain.rig).size(), 9u);
    }
    // Wrapping in U alone (no texture) takes the general emitter: coordinates and the draw
    // go out every time.
    Emit general({State(D3DRENDERSTATE_WRAPU, 1)});
    ASSERT_EQ(general.rig.Ctx(general.h).flags & 0xFF, 0x10u);
    general.DrawIndexed(D3DPT_TRIANGLELIST, v, twice);
    EXPECT_EQ(general.Draws(), 2u);
    EXPECT_EQ(Headers(Emitted(general.rig)).back(), 0x140000DCu);
    EXPECT_EQ(Emitted(general.rig).size(), 9u + 3u);
}

// ---- the triangle emitter a flag word picks -----------------------------------------------------------------

TEST(TriangleEmitters, TheFlagWordPicksTheVariant) {
    using enum EmitterVariant;
    constexpr uint32_t T = CTX_TEXTURE_STATE, U = CTX_WRAP_U, V = CTX_WRAP_V, P = CTX_TWO_PASS;
    // Every combination without CTX_SUPERSAMPLED; with it, each one takes the general emitter.
    const struct {
        uint32_t flags;
        EmitterVariant variant;
    } cases[] = {
        // no wrap           wrap U                  wrap V                  wrap U and V
        {0, Plain},          {U, General},           {V, WrapU},             {U | V, WrapV},
        {T, Plain},          {T | U, WrapU},         {T | V, WrapV},         {T | U | V, WrapUV},
        {P, WrapUV},         {P | U, General},       {P | V, General},       {P | U | V, General},
        {P | T, General},    {P | T | U, General},   {P | T | V, General},   {P | T | U | V, General},
    };
    std::set<uint32_t> covered;
    for (const auto& c : cases) {
        // CTX_FLAT, CTX_ZBUFFER and CTX_FOG_OR_SPECULAR in every way, and the bits above the index.
        for (uint32_t low = 0; low < 8; ++low) {
            const uint32_t i = c.flags | low;
            EXPECT_EQ(EmitterVariantFor(i), c.variant) << "flags 0x" << std::hex << i;
            EXPECT_EQ(EmitterVariantFor(i | CTX_SUPERSAMPLED), General) << "flags 0x" << std::hex << i;
            EXPECT_EQ(EmitterVariantFor(i | CTX_ALWAYS | CTX_SEND_STATE), c.variant) << "flags 0x" << std::hex << i;
            covered.insert({i, i | CTX_SUPERSAMPLED});
        }
    }
    EXPECT_EQ(covered.size(), 256u) << "every index once";
}

// The table built at context creation holds, at each index, the routine of the variant its
// flags pick, in the flat form when CTX_FLAT is set: one routine for each of the ten pairs.
TEST(TriangleEmitters, TheTableHoldsTheRoutineOfEachIndexsVariant) {
    D3dRig rig;
    rig.Context(rig.Target());
    std::map<std::pair<EmitterVariant, bool>, EmitRoutine> routineOf;
    std::set<EmitRoutine> routines;
    for (uint32_t i = 0; i < 256; ++i) {
        const EmitRoutine r = gDD.d3d.triangleEmitters[i];
        ASSERT_NE(r, nullptr) << i;
        const auto [known, added] = routineOf.emplace(std::pair(EmitterVariantFor(i), (i & CTX_FLAT) != 0), r);
        if (added)
            EXPECT_TRUE(routines.insert(r).second) << "index " << i << " shares the routine of another variant";
        else
            EXPECT_EQ(r, known->second) << "index " << i;
    }
    EXPECT_EQ(routines.size(), 10u);
}

// ---- values -------------------------------------------------------------------------------------------------

TEST(Values, DepthAboveTheCeilingIsSentAsTheCeiling) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        uint32_t bytesPerPixel;
        float z;
        uint32_t sent;
    } cases[] = {
        {2, 0.25f, Bits(0.25f)},  {2, 1.0f, 0x3F7FFF00}, {2, inf, 0x3F7FFF00},  {2, nan, 0x3F7FFF00},
        {2, -0.5f, Bits(-0.5f)},  {2, -inf, Bits(-inf)}, {4, 1.0f, 0x3F7FFFFF}, {4, 0.99999994f, Bits(0.99999994f)},
    };
    for (const Case& c : cases) {
        Emit e({State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}, {.bytesPerPixel = c.bytesPerPixel});
        e.Draw(D3DPT_TRIANGLELIST, {Vertex(0, 0, c.z), Vertex(10, 0, c.z), Vertex(0, 10, c.z)});
        ASSERT_EQ(e.Draws(), 1u);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(e.rig.board().DrawEvents()[0].vertex[k][2], c.sent) << c.z;
    }
}

TEST(Values, WrappedCoordinatesTakeTheShortWayRound) {
    struct Case {
        float in[3], out[3];
    } cases[] = {
        {{0.9f, 0.1f, 0.8f}, {0.9f, 1.1f, 0.8f}},   {{0.1f, 0.9f, 0.5f}, {1.1f, 0.9f, 0.5f}},
        {{0.1f, 0.2f, 0.9f}, {1.1f, 1.2f, 0.9f}},   {{0.5f, 0.1f, 0.9f}, {0.5f, 1.1f, 0.9f}},
        {{0.5f, 0.9f, 0.1f}, {0.5f, 0.9f, 1.1f}},   {{0.2f, 0.9f, 0.1f}, {1.2f, 0.9f, 1.1f}},
        {{0.9f, 0.1f, 0.2f}, {0.9f, 1.1f, 1.2f}},   {{0.3f, 0.4f, 0.35f}, {0.3f, 0.4f, 0.35f}},
    };
    ASSERT_EQ(Bits(0.1f + 1.0f), Bits(1.1f));
    // With texture state (the border colour) the fast emitter of the one coordinate.
    Emit e({State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), State(D3DRENDERSTATE_BORDERCOLOR, 0)});
    for (bool inV : {false, true}) {
        ASSERT_TRUE(e.rig.States(e.h, {State(D3DRENDERSTATE_WRAPU, !inV), State(D3DRENDERSTATE_WRAPV, inV)}).Ok());
        for (const Case& c : cases) {
            std::vector<D3DTLVERTEX> v = {Vertex(0, 0), Vertex(10, 0), Vertex(0, 10)};
            for (int k = 0; k < 3; ++k) (inV ? v[k].tv : v[k].tu) = c.in[k], (inV ? v[k].tu : v[k].tv) = c.in[k];
            e.Draw(D3DPT_TRIANGLELIST, v);
            const sim::DrawEvent d = e.rig.board().DrawEvents().at(0);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(d.vertex[k][inV ? 7 : 6], Bits(c.out[k] == c.in[k] ? c.in[k] : c.in[k] + 1.0f)) << c.in[0];
                EXPECT_EQ(d.vertex[k][inV ? 6 : 7], Bits(c.in[k])) << "the other coordinate as stored";
            }
        }
    }
}

TEST(Values, FlatShadingSendsOneColourForAllThreeSlots) {
    Emit e({State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT)});
    const std::vector<D3DTLVERTEX> v = {Vertex(0, 0, 0.5f, 0, 0, 0xFF000001), Vertex(0, 10, 0.5f, 0, 0, 0xFF000002),
                                        Vertex(10, 0, 0.5f, 0, 0, 0xFF000003), Vertex(10, 10, 0.5f, 0, 0, 0xFF000004)};
    e.Draw(D3DPT_TRIANGLESTRIP, v);
    const std::vector<Packet> p = Emitted(e.rig);
    // The first triangle takes a's colour, the second (an even strip step) b's.
    EXPECT_EQ(p[0], (Packet{0x7CCCAC8C, 0xFF000001, 0xFF000001, 0xFF000001}));
    EXPECT_EQ(p[2], (Packet{0x38009088, Bits(1.0f), v[0].specular, 0}));
    const size_t second = 1 + 3 * 2 + 3;
    EXPECT_EQ(p[second], (Packet{0x7CCCAC8C, 0xFF000003, 0xFF000003, 0xFF000003}));
}

// ---- points and lines ---------------------------------------------------------------------------------------

TEST(Points, EachPointIsALineOnePixelLongAndEmptyRecordsSendNothing) {
    Emit e;
    sim::DdExecuteBuffer x;
    x.vertices = {Vertex(5, 6, 0.5f, 0, 0, 0xFF112233, 0x44000000), Vertex(7.5f, 8, 0.25f), Vertex(1, 1)};
    x.Points({{0, 2}, {2, 0}});
    x.Exit();
    ASSERT_TRUE(e.rig.rt->Execute(e.h, x).Ok());
    const D3DTLVERTEX &a = x.vertices[0], &b = x.vertices[1];
    ExpectPackets(Emitted(e.rig), {
                                      {0x7CA4A09C, Bits(5), Bits(6), Bits(0.5f)},
                                      {0x3800B0AC, a.color, a.specular, 0},
                                      {0x7CC4C0BC, Bits(6), Bits(6), Bits(0.5f)},
                                      {0x7CDCD0CC, a.color, a.specular, 0},
                                      {0x7CA4A09C, Bits(7.5f), Bits(8), Bits(0.25f)},
                                      {0x3800B0AC, b.color, b.specular, 0},
                                      {0x7CC4C0BC, Bits(8.5f), Bits(8), Bits(0.25f)},
                                      {0x7CDCD0CC, b.color, b.specular, 0},
                                  });
    EXPECT_EQ(e.rig.PacketsReceived()[5], (Packet{0x08004878, 0xFFFFFFFF, 0xC400C08, 0})) << "the point command";
    // One pixel each, though the device draws the last pixels of lines (its default).
    std::set<std::pair<uint32_t, uint32_t>> lit;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            if (e.rig.Pixel(e.target, x, y)) lit.insert({x, y});
    EXPECT_EQ(lit, (std::set<std::pair<uint32_t, uint32_t>>{{5, 6}, {8, 8}}));
}

TEST(Points, AnIndexedDrawNamesOnePointByEachIndex) {
    Emit e;
    const std::vector<D3DTLVERTEX> v = {Vertex(1, 1), Vertex(2, 2), Vertex(3, 3)};
    e.DrawIndexed(D3DPT_POINTLIST, v, {2, 0, 2});
    const std::vector<sim::DrawEvent> d = e.rig.board().DrawEvents();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].VertexFloat(1, 0), 3.0f);
    EXPECT_EQ(d[1].VertexFloat(1, 0), 1.0f);
    EXPECT_EQ(d[2].VertexFloat(1, 0), 3.0f);
}

TEST(Lines, BothEndsGoOutForEveryLine) {
    Emit e;
    const std::vector<D3DTLVERTEX> v = {Vertex(0, 0), Vertex(5, 5), Vertex(9, 1)};
    e.Draw(D3DPT_LINESTRIP, v);
    EXPECT_EQ(Headers(Emitted(e.rig)), (std::vector<uint32_t>{0x7CA4A09C, 0x3800B0AC, 0x7CC4C0BC, 0x7CDCD0CC, 0x7CA4A09C,
                                                              0x3800B0AC, 0x7CC4C0BC, 0x7CDCD0CC}));
    const std::vector<sim::DrawEvent> d = e.rig.board().DrawEvents();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].VertexFloat(1, 0), 5.0f) << "the second line starts where the first ended";
    EXPECT_EQ(d[1].VertexFloat(2, 0), 9.0f);
    // Too few vertices draw nothing and fetch nothing.
    for (DWORD type : {D3DPT_LINESTRIP, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN, D3DPT_LINELIST}) {
        e.Draw(type, {Vertex(0, 0)});
        EXPECT_TRUE(Emitted(e.rig).empty()) << type;
    }
}

// ---- across ring buffers ------------------------------------------------------------------------------------

std::vector<std::vector<uint32_t>> DrawStrip(uint32_t ringBufferSize) {
    Emit e({State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}, {.ringBufferSize = ringBufferSize});
    std::vector<D3DTLVERTEX> strip;
    for (int i = 0; i < 402; ++i) strip.push_back(Vertex(float(i % 60), float(i % 2 ? 20 : 0), 0.5f, i * 0.01f, 0));
    e.Draw(D3DPT_TRIANGLESTRIP, strip);
    std::vector<std::vector<uint32_t>> draws;
    for (const sim::DrawEvent& d : e.rig.board().DrawEvents())
        draws.push_back(std::vector<uint32_t>(&d.vertex[0][0], &d.vertex[0][0] + 24));
    EXPECT_TRUE(e.rig.board().Faults().empty());
    // The ring record is consistent for the next operation.
    EXPECT_TRUE(e.rig.Fill(e.rig.Offscreen(8, 8), Rect(0, 0, 8, 8), 3).Ok());
    EXPECT_TRUE(e.rig.board().Faults().empty());
    return draws;
}

// A refill ends its list with the tail words every kick of this driver writes: nothing past
// an end offset is left as the buffer held it.
TEST(Refill, EndsEachListWithTheDriversTailWords) {
    Emit e({State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}, {.ringBufferSize = 0x600});
    sim::Board& b = e.rig.board();
    const DlpControl& r = e.rig.ring();
    constexpr uint32_t kStale = 0xA5A5A5A5u;
    for (uint32_t start : r.bufferStart) std::memset(b.Memory() + start, 0xA5, r.bufferSize + kRingSlack);
    std::vector<D3DTLVERTEX> strip;
    for (int i = 0; i < 402; ++i) strip.push_back(Vertex(float(i % 60), float(i % 2 ? 20 : 0), 0.5f, 0, 0));
    e.Draw(D3DPT_TRIANGLESTRIP, strip);
    uint32_t ends = 0;
    for (const sim::RegisterWrite& w : b.Writes()) {
        if (w.reg != REG_DLP_END || w.source != sim::WriteSource::Direct) continue;
        ++ends;
        for (uint32_t at : {8u, 12u, 24u, 28u}) {
            uint32_t word;
            std::memcpy(&word, b.Memory() + w.value + at, 4);
            EXPECT_NE(word, kStale) << "end 0x" << std::hex << w.value << " + " << std::dec << at;
        }
    }
    EXPECT_GT(ends, 4u) << "the batch refilled";
}

TEST(Refill, ABatchRunsOnAcrossRingBuffers) {
    const auto big = DrawStrip(0x10000), small = DrawStrip(0x600);
    ASSERT_EQ(big.size(), 400u);
    EXPECT_EQ(small, big);
}

} // namespace
