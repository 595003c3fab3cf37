// The primitive pipeline: the packets of a batch word for word, what each drawing callback
// sends around its primitives, the frame skip, the render target and its Z buffer, the
// two-pass draw, and input that names more than there is.
#include "d3d_fixture.h"

namespace {

// Vertices of a triangle that faces the viewer (counter-clockwise culling keeps it).
const std::vector<D3DTLVERTEX> kFacingTriangle = {Vertex(10, 10, 0.5f, 0.25f, 0), Vertex(20, 10, 0.25f, 0.5f, 0),
                                                  Vertex(10, 20, 0.75f, 0.75f, 0, 0xFF0000FF, 0x40000000)};

sim::DdExecuteBuffer OneTriangle(std::vector<D3DSTATE> states = {}) {
    sim::DdExecuteBuffer e;
    if (!states.empty()) e.States(states);
    e.vertices = kFacingTriangle;
    e.Triangles({{0, 1, 2, 0}});
    e.Exit();
    return e;
}

Packet XYZ(uint32_t header, const D3DTLVERTEX& v) { return {header, Bits(v.sx), Bits(v.sy), Bits(v.sz)}; }
Packet WColourFog(uint32_t header, const D3DTLVERTEX& v) { return {header, Bits(v.rhw), v.color, v.specular}; }

TEST(RenderPrimitive, OneTriangleOnAnOffscreenTargetWordForWord) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target(64, 32);
    const ULONG_PTR h = rig.Context(target);
    rig.board().ClearLogs();
    DWORD status = 0;
    ASSERT_TRUE(rig.rt->Execute(h, OneTriangle(), &status).Ok());
    const uint32_t o = rig.Offset(target);
    const D3DTLVERTEX &a = kFacingTriangle[0], &b = kFacingTriangle[1], &c = kFacingTriangle[2];
    ExpectPackets(rig.PacketsReceived(),
                  {
                      {0x0C20442C, o, 128, 0xB000000},   // the render target
                      // Render mode (depth compare LESSEQUAL), fragment ops (alpha compare
                      // ALWAYS, source factor ONE), fog colour: the device's defaults.
                      {0x7C246C70, 0x41000960, 0x10001, 0},
                      {0x7C646028, 0, 0, 0},             // alpha reference, colour-key range
                      {0x1CD03874, 0, 0, 0},             // no texture
                      {0x08008480, 0, 0x3F001F, 0},      // the clip rectangle: the target
                      {0x04000048, 0x400C09, 0, 0},      // triangles, clipped, last pixels drawn
                      // Without wrapping, each slot's S and T follow it, the last with the draw.
                      XYZ(0x7C84807C, a),
                      WColourFog(0x7C908C88, a),
                      {0x38009894, Bits(a.tu), Bits(a.tv), 0},
                      XYZ(0x7CA4A09C, b),
                      WColourFog(0x7CB0ACA8, b),
                      {0x3800B8B4, Bits(b.tu), Bits(b.tv), 0},
                      XYZ(0x7CC4C0BC, c),
                      WColourFog(0x7CD0CCC8, c),
                      {0x7CDCD8D4, Bits(c.tu), Bits(c.tv), 0},
                      {0x1400001C, 0, 0, 0},             // the fence
                      {0x0C20442C, 0, 1280, 0x3000000},  // the display driver's state back
                      {0x1400006C, 0, 0, 0},
                  });
    ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
    EXPECT_EQ(rig.board().DrawEvents()[0].destOffset, o);
    EXPECT_EQ(status, (DWORD)D3DSTATUS_ZNOTVISIBLE);
    EXPECT_EQ(gDD.displayStateRestored, 2u);

    // With zVisible set the status bit is cleared and nothing is drawn.
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ZVISIBLE, 1)}).Ok());
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->Execute(h, OneTriangle(), &status).Ok());
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(rig.PacketsReceived().empty());
}

sim::DdCall RenderPrimitive(D3dRig& rig, ULONG_PTR h, BYTE opcode, const std::vector<uint8_t>& exe, DWORD count,
                            const std::vector<D3DTLVERTEX>& vertices) {
    sim::DdSurface exeSurface{}, tlSurface{};
    exeSurface.gbl.fpVidMem = reinterpret_cast<FLATPTR>(exe.data());
    exeSurface.gbl.dwLinearSize = (DWORD)exe.size();
    exeSurface.lcl.lpGbl = &exeSurface.gbl;
    exeSurface.intf.lpLcl = &exeSurface.lcl;
    tlSurface.gbl.fpVidMem = reinterpret_cast<FLATPTR>(vertices.data());
    tlSurface.gbl.dwLinearSize = DWORD(vertices.size() * sizeof(D3DTLVERTEX));
    tlSurface.lcl.lpGbl = &tlSurface.gbl;
    tlSurface.intf.lpLcl = &tlSurface.lcl;
    D3DHAL_RENDERPRIMITIVEDATA r{h, 0, 0, &exeSurface.intf, 0, &tlSurface.intf, {opcode, 8, (WORD)count}, 0};
    const DWORD handled = rig.rt->D3dCallbacks()->RenderPrimitive(&r);
    return {handled, r.ddrval};
}

TEST(RenderPrimitive, OtherOpcodesAndOtherFillModesSendTheBatchButDrawNothing) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR h = rig.Context(target);
    const uint32_t o = rig.Offset(target);
    const std::vector<Packet> around = {
        {0x0C20442C, o, 128, 0xB000000}, {0x7C246C70, 0x41000960, 0x10001, 0}, {0x7C646028, 0, 0, 0},
        {0x1CD03874, 0, 0, 0},           {0x08008480, 0, 0x3F001F, 0},
        {0x08004878, 0xFFFFFFFF, 0xC400C08, 0},  // the line command
        {0x1400001C, 0, 0, 0},           {0x0C20442C, 0, 1280, 0x3000000},       {0x1400006C, 0, 0, 0},
    };
    rig.board().ClearLogs();
    const std::vector<uint8_t> exe(8, 0);
    ASSERT_TRUE(RenderPrimitive(rig, h, D3DOP_SPAN, exe, 1, kFacingTriangle).Ok());
    ExpectPackets(rig.PacketsReceived(), around, "span");

    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME)}).Ok());
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok());
    ExpectPackets(rig.PacketsReceived(), around, "wireframe");
    EXPECT_TRUE(rig.board().DrawEvents().empty());
}

TEST(RenderPrimitive, RecordsAndVerticesBeyondTheBuffersAreNotRead) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    struct Case {
        const char* name;
        BYTE opcode;
        std::vector<uint16_t> records; // the instruction's data
        DWORD count;                   // what the instruction claims
        size_t draws;
    } cases[] = {
        {"a triangle past the vertices", D3DOP_TRIANGLE, {0, 1, 2, 0, 0, 1, 5, 0}, 2, 1},
        {"more triangles than the buffer holds", D3DOP_TRIANGLE, {0, 1, 2, 0}, 40, 1},
        {"points past the vertices", D3DOP_POINT, {2, 0, 2, 2}, 2, 2},
        {"a line past the vertices", D3DOP_LINE, {0, 1, 1, 3}, 2, 1},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> exe(reinterpret_cast<const uint8_t*>(c.records.data()),
                                       reinterpret_cast<const uint8_t*>(c.records.data() + c.records.size()));
        rig.board().ClearLogs();
        ASSERT_TRUE(RenderPrimitive(rig, h, c.opcode, exe, c.count, kFacingTriangle).Ok()) << c.name;
        EXPECT_EQ(rig.board().DrawEvents().size(), c.draws) << c.name;
    }
}

TEST(RenderPrimitive, APrimaryTargetDrawsExecuteBuffersInOddFramesOnly) {
    D3dRig rig;
    auto chain = rig.Primary(1, DDSCAPS_3DDEVICE);
    const ULONG_PTR h = rig.Context(chain[0]);
    ASSERT_EQ(gDD.sceneOptions, 0xFu);
    size_t draws = 0;
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
        ASSERT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok());
        const size_t executed = rig.board().DrawEvents().size() - draws;
        EXPECT_EQ(executed, frame % 2 ? 1u : 0u) << frame;
        ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3).Ok());
        EXPECT_EQ(rig.board().DrawEvents().size() - draws - executed, 1u) << "DrawPrimitive draws every frame";
        draws = rig.board().DrawEvents().size();
        ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    }
}

TEST(RenderPrimitive, OnThePrimaryTheTargetAndStatesGoOutOnlyWhenSomethingChanged) {
    D3dRig rig;
    auto chain = rig.Primary(0, DDSCAPS_3DDEVICE);
    const ULONG_PTR h = rig.Context(chain[0]);
    gDD.d3d.frameCounter = 1; // an odd frame
    ASSERT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok());
    rig.board().ClearLogs();
    // States that mark nothing: no target, no state packets, no restore.
    ASSERT_TRUE(rig.rt->Execute(h, OneTriangle({State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE),
                                                State(D3DRENDERSTATE_WRAPU, 0), State(D3DRENDERSTATE_ZVISIBLE, 0)}))
                    .Ok());
    std::vector<uint32_t> headers;
    for (const Packet& p : rig.PacketsReceived()) headers.push_back(p.header);
    ASSERT_GE(headers.size(), 3u);
    EXPECT_EQ(headers.front(), 0x1CD03874u);
    EXPECT_EQ(headers[1], 0x08008480u);
    EXPECT_EQ(headers[2], 0x04000048u);
    EXPECT_EQ(headers.back(), 0x1400001Cu);
    // A blit in between: the target goes out again.
    ASSERT_TRUE(rig.Fill(rig.Offscreen(8, 8), Rect(0, 0, 8, 8), 0).Ok());
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok());
    EXPECT_EQ(rig.PacketsReceived().front().header, 0x0C20442Cu);
}

TEST(DrawPrimitive, NothingHappensWithoutAnEngineAndABadContextIsReported) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    EXPECT_EQ(rig.rt->DrawOnePrimitive(h + 1, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3).result,
              D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(rig.rt->Execute(h + 1, OneTriangle()).result, D3DHAL_CONTEXT_BAD);
    rig.board().SetNoEngine(true);
    rig.board().ClearLogs();
    sim::DdPrimitiveStream stream;
    stream.Add(D3DPT_TRIANGLELIST, {State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}, kFacingTriangle);
    stream.End();
    EXPECT_TRUE(rig.rt->DrawPrimitives(h, stream).Ok());
    EXPECT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3).Ok());
    EXPECT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok());
    EXPECT_TRUE(rig.board().Writes().empty());
    EXPECT_EQ(rig.Ctx(h).cullMode, 3u) << "no state is processed";
}

TEST(DrawPrimitive, AStreamBeginsOnceRunsEachBatchAndRestoresAtTheEnd) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR h = rig.Context(target);
    sim::DdPrimitiveStream stream;
    stream.Add(D3DPT_TRIANGLELIST, {}, kFacingTriangle);
    stream.Add(D3DPT_TRIANGLEFAN, {State(D3DRENDERSTATE_FOGCOLOR, 0x123456)}, kFacingTriangle);
    stream.End({State(D3DRENDERSTATE_CULLMODE, D3DCULL_CW)}); // applied, though nothing follows
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawPrimitives(h, stream).Ok());
    std::vector<uint32_t> headers;
    for (const Packet& p : rig.PacketsReceived()) headers.push_back(p.header);
    const std::vector<uint32_t> triangle = {0x7C84807C, 0x7C908C88, 0x38009894, 0x7CA4A09C, 0x7CB0ACA8,
                                            0x3800B8B4, 0x7CC4C0BC, 0x7CD0CCC8, 0x7CDCD8D4};
    std::vector<uint32_t> want = {0x0C20442C};
    for (int batch = 0; batch < 2; ++batch) {
        want.insert(want.end(), {0x7C246C70, 0x7C646028, 0x1CD03874, 0x08008480, 0x04000048});
        want.insert(want.end(), triangle.begin(), triangle.end());
        want.push_back(0x1400001C);
    }
    want.insert(want.end(), {0x0C20442C, 0x1400006C});
    EXPECT_EQ(headers, want);
    EXPECT_EQ(rig.PacketsReceived()[16].c, 0x123456u) << "the second batch's fog colour";
    EXPECT_EQ(rig.board().DrawEvents().size(), 2u);
    EXPECT_EQ(rig.Ctx(h).cullMode, (uint32_t)D3DCULL_CW);
    EXPECT_EQ(rig.Ctx(h).fogColorWord, 0x123456u);
}

TEST(DrawPrimitive, IndicesBeyondTheVerticesAreNotDrawn) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    // Each triangle differs from the one before by a vertex, so that each is sent.
    std::vector<D3DTLVERTEX> quad = kFacingTriangle;
    quad.push_back(Vertex(20, 20));
    const WORD indices[] = {0, 1, 2, 2, 1, 3, 0, 1, 7, 0, 1, 2};
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}).Ok());
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOneIndexedPrimitive(h, D3DPT_TRIANGLELIST, quad.data(), 4, indices, 12).Ok());
    EXPECT_EQ(rig.board().DrawEvents().size(), 2u) << "the two triangles before the bad index";
    // Kinds and cull modes the routines do not know draw nothing.
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, 7, kFacingTriangle.data(), 3).Ok());
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_CULLMODE, 4)}).Ok());
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3).Ok());
    EXPECT_TRUE(rig.board().DrawEvents().empty());
}

// The three DrawPrimitive callbacks, each drawing the facing triangle.
sim::DdCall DrawOneTriangle(D3dRig& rig, ULONG_PTR h) {
    return rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3);
}
sim::DdCall DrawOneIndexedTriangle(D3dRig& rig, ULONG_PTR h) {
    static const WORD kIndices[] = {0, 1, 2};
    return rig.rt->DrawOneIndexedPrimitive(h, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3, kIndices, 3);
}
sim::DdCall DrawTriangleStream(D3dRig& rig, ULONG_PTR h) {
    sim::DdPrimitiveStream stream;
    stream.Add(D3DPT_TRIANGLELIST, {}, kFacingTriangle);
    stream.End();
    return rig.rt->DrawPrimitives(h, stream);
}

// A batch on an off-screen target ends by putting the display driver's destination back:
// whatever draws next sends the target again and draws into it, call after call. That holds
// in a frame the frame skip leaves out too (set for every context once one is made on the
// primary), where the check asks for nothing.
TEST(DrawPrimitive, EachCallAfterARestoredDestinationDrawsIntoTheTarget) {
    struct Case {
        const char* name;
        void (*before)(D3dRig&, ULONG_PTR);
        sim::DdCall (*draw)(D3dRig&, ULONG_PTR);
    };
    const auto executeBuffer = [](D3dRig& rig, ULONG_PTR h) { ASSERT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok()); };
    const auto intoASkippedFrame = [](D3dRig& rig, ULONG_PTR h) {
        rig.Context(rig.Primary(0, DDSCAPS_3DDEVICE).at(0));
        ASSERT_TRUE(gDD.sceneOptions & SCENE_ODD_FRAMES);
        gDD.d3d.frameCounter = 1;
        ASSERT_TRUE(DrawOneTriangle(rig, h).Ok());
        gDD.d3d.frameCounter = 2;
    };
    const Case cases[] = {
        {"an execute buffer, then DrawOnePrimitive", executeBuffer, DrawOneTriangle},
        {"an execute buffer, then DrawOneIndexedPrimitive", executeBuffer, DrawOneIndexedTriangle},
        {"an execute buffer, then DrawPrimitives", executeBuffer, DrawTriangleStream},
        {"DrawOnePrimitive in a skipped frame", intoASkippedFrame, DrawOneTriangle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3dRig rig;
        sim::DdSurface* target = rig.Target(64, 32);
        const ULONG_PTR h = rig.Context(target);
        const uint32_t o = rig.Offset(target);
        ASSERT_NE(o, 0u) << "the target must lie away from the screen";
        c.before(rig, h);
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call);
            rig.board().ClearLogs();
            ASSERT_TRUE(c.draw(rig, h).Ok());
            const std::vector<Packet> p = rig.PacketsReceived();
            ASSERT_FALSE(p.empty());
            EXPECT_EQ(p.front(), (Packet{0x0C20442C, o, 128, 0xB000000}));
            ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
            EXPECT_EQ(rig.board().DrawEvents()[0].destOffset, o);
        }
    }
}

// ---- targets and Z buffers ---------------------------------------------------------------------------------

TEST(BeginBatch, TheDepthBufferGoesOutOnlyWhenThereIsOne) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    sim::DdSurface* z = rig.ZBuffer();
    const ULONG_PTR with = rig.Context(target, z), without = rig.Context(target);
    ASSERT_TRUE(rig.States(without, {State(D3DRENDERSTATE_ZENABLE, 1)}).Ok());
    rig.Ctx(without).flags |= CTX_ZBUFFER; // even so
    for (ULONG_PTR h : {with, without}) {
        rig.board().ClearLogs();
        ASSERT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok());
        const std::vector<Packet> p = rig.PacketsReceived();
        ASSERT_GE(p.size(), 2u);
        if (h == with) {
            EXPECT_EQ(p[1], (Packet{0x18003C00, rig.Offset(z), 128, 0}));
            EXPECT_EQ(rig.board().DrawEvents().at(0).depthOffset, rig.Offset(z));
        } else {
            EXPECT_EQ(p[1].header, 0x7C246C70u);
            EXPECT_EQ(p[1].a & 1, 0u) << "no depth test";
        }
    }
}

// What the chip draws from the batch: the triangles land in the target's pixels through the
// depth test against a Z buffer cleared by a depth fill, at 16 and 32 bits per pixel.
TEST(DrawPrimitive, TrianglesReachTheTargetThroughTheDepthTest) {
    for (uint32_t bpp : {2u, 4u}) {
        SCOPED_TRACE(bpp);
        D3dRig rig(DdSetup{.bytesPerPixel = bpp});
        sim::DdSurface* target = rig.Target(64, 32);
        sim::DdSurface* z = rig.ZBuffer(64, 32);
        const ULONG_PTR h = rig.Context(target, z);
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ZENABLE, 1), State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL),
                                   State(D3DRENDERSTATE_ZWRITEENABLE, 1)})
                        .Ok());
        const uint32_t fill = bpp == 2 ? 0x0841 : 0x080808;
        ASSERT_TRUE(rig.Fill(target, RECT{0, 0, 64, 32}, fill).Ok());
        DDBLTFX far{};
        far.dwFillDepth = 0xFFFFFFFF;
        ASSERT_TRUE(rig.rt->Blt(z, RECT{0, 0, 64, 32}, nullptr, nullptr, DDBLT_DEPTHFILL, far).Ok());
        // A red triangle at mid depth, a blue one behind it, a green one in front covering
        // only its left half.
        auto triangle = [&](float depth, uint32_t colour, float right) {
            const std::vector<D3DTLVERTEX> v = {Vertex(10, 10, depth, 0, 0, colour), Vertex(right, 10, depth, 0, 0, colour),
                                                Vertex(10, 30, depth, 0, 0, colour)};
            return rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, v.data(), 3);
        };
        ASSERT_TRUE(triangle(0.5f, 0xFFFF0000, 40).Ok());
        ASSERT_TRUE(triangle(0.75f, 0xFF0000FF, 40).Ok());
        ASSERT_TRUE(triangle(0.25f, 0xFF00FF00, 20).Ok());
        rig.board().RunPending();
        const uint32_t red = bpp == 2 ? 0xF800 : 0xFF0000, green = bpp == 2 ? 0x07E0 : 0x00FF00;
        struct Case {
            uint32_t x, y, pixel;
        } cases[] = {{12, 12, green}, {25, 12, red}, {35, 11, red}, {5, 5, fill}, {45, 12, fill}, {12, 31, fill}};
        for (const Case& c : cases)
            EXPECT_EQ(rig.Pixel(target, c.x, c.y) & (bpp == 2 ? 0xFFFF : 0xFFFFFF), c.pixel) << c.x << ", " << c.y;
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

TEST(SetRenderTarget, ChecksBothSurfacesBeforeChangingAnything) {
    D3dRig rig;
    sim::DdSurface* first = rig.Target();
    sim::DdSurface* second = rig.Target();
    sim::DdSurface* z = rig.ZBuffer();
    sim::DdSurface* system = rig.Target();
    system->lcl.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    const ULONG_PTR h = rig.Context(first);
    HalContext& x = rig.Ctx(h);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL), State(D3DRENDERSTATE_FOGENABLE, 1)}).Ok());
    const uint32_t mode = x.renderModeWord;

    EXPECT_EQ(rig.rt->SetRenderTarget(h + 1, second, z).result, D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(rig.rt->SetRenderTarget(h, nullptr, z).result, DDERR_CURRENTLYNOTAVAIL);
    EXPECT_EQ(rig.rt->SetRenderTarget(h, system, z).result, DDERR_CURRENTLYNOTAVAIL);
    EXPECT_EQ(rig.rt->SetRenderTarget(h, second, system).result, DDERR_CURRENTLYNOTAVAIL);
    EXPECT_EQ(x.renderTarget, first->Interface()) << "the old target stays";
    EXPECT_EQ(x.zBuffer, nullptr);

    x.flags &= ~CTX_SEND_TARGET;
    ASSERT_TRUE(rig.rt->SetRenderTarget(h, second, z).Ok());
    EXPECT_EQ(x.renderTarget, second->Interface());
    EXPECT_EQ(x.zBuffer, z->Interface());
    EXPECT_EQ(x.renderModeWord, mode | 1) << "depth test on, the other states kept";
    EXPECT_EQ(x.flags & (CTX_ZBUFFER | CTX_WITH_Z | CTX_SEND_TARGET), CTX_ZBUFFER | CTX_WITH_Z | CTX_SEND_TARGET);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->Execute(h, OneTriangle()).Ok());
    EXPECT_EQ(rig.PacketsReceived().at(0).a, rig.Offset(second));
    EXPECT_EQ(rig.PacketsReceived().at(1).header, 0x18003C00u);

    ASSERT_TRUE(rig.rt->SetRenderTarget(h, first, nullptr).Ok());
    EXPECT_EQ(x.renderModeWord, mode);
    EXPECT_EQ(x.flags & (CTX_ZBUFFER | CTX_WITH_Z), 0u);
}

// ---- what a draw may touch ---------------------------------------------------------------------------------

// A board whose whole memory is quick to compare before and after a draw.
constexpr DdSetup kSmallBoard{.memorySize = 2u << 20};

// Pre-transformed vertices outside the viewport are the application's error, but the chip
// never draws outside the surface it draws into, nor tests and writes depth outside the Z
// buffer: whatever the vertices, no byte of board memory beside the two changes.
TEST(Clipping, ADrawChangesNothingBesideItsTargetAndZBuffer) {
    struct Case {
        const char* name;
        DWORD type;
        std::vector<D3DTLVERTEX> vertices;
        DWORD zWidth = 0, zHeight = 0; // 0: no Z buffer
        bool executeBuffer = false;      // else DrawOnePrimitive
    } cases[] = {
        {"a vertex below the target", D3DPT_TRIANGLELIST, {Vertex(10, 10), Vertex(60, 10), Vertex(30, 100)}},
        {"vertices left of and above it", D3DPT_TRIANGLELIST, {Vertex(-40, -30), Vertex(60, -30), Vertex(-40, 40)}},
        {"a vertex right of it", D3DPT_TRIANGLELIST, {Vertex(50, 5), Vertex(2000, 5), Vertex(50, 25)}, 0, 0, true},
        {"a smaller Z buffer", D3DPT_TRIANGLELIST, {Vertex(0, 0), Vertex(128, 0), Vertex(0, 64)}, 16, 8},
        {"points outside it", D3DPT_POINTLIST, {Vertex(70, 5), Vertex(5, 40), Vertex(-3, 3), Vertex(5, 5)}},
        {"a line across it", D3DPT_LINELIST, {Vertex(-20, 31), Vertex(300, 31)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        D3dRig rig(kSmallBoard);
        sim::DdSurface* target = rig.Target(64, 32);
        sim::DdSurface* z = k.zWidth ? rig.ZBuffer(k.zWidth, k.zHeight) : nullptr;
        rig.Paint(rig.Offscreen(64, 32), 64, 32); // the surface made after it
        const ULONG_PTR h = rig.Context(target, z);
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS)}).Ok());
        const DdRig::Span t = rig.SpanOf(target), zs = z ? rig.SpanOf(z) : DdRig::Span{0, 0};
        const std::vector<uint8_t> before = rig.MemoryNow();
        if (k.executeBuffer) {
            sim::DdExecuteBuffer e;
            e.vertices = k.vertices;
            e.Triangles({{0, 1, 2, 0}});
            e.Exit();
            ASSERT_TRUE(rig.rt->Execute(h, e).Ok());
        } else {
            ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, k.type, k.vertices.data(), (DWORD)k.vertices.size()).Ok());
        }
        ASSERT_FALSE(rig.board().DrawEvents().empty());
        const std::vector<uint8_t> after = rig.MemoryNow();
        EXPECT_EQ(DdRig::BytesChanged(before, after, {t, zs}), 0u);
        EXPECT_NE(DdRig::BytesChanged(before, after), 0u) << "the draw drew";
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

// The 3D engine's coordinates stop at 4095. A surface wider or taller than 4096 pixels is
// refused as a render target, a Z buffer or a texture, and one of 4096 is drawn into without
// a byte changing beside it, even by a vertex far beyond it.
TEST(Clipping, SurfacesBeyondTheEnginesCoordinatesAreNeitherDrawnIntoNorTextured) {
    enum Role { Target, Z, NewTarget, NewZ, Texture };
    struct Case {
        Role role;
        DWORD width, height;
        HRESULT expected;
    } cases[] = {
        {Target, 8753, 66, DDERR_CURRENTLYNOTAVAIL}, {Target, 4097, 8, DDERR_CURRENTLYNOTAVAIL},
        {Target, 8, 4097, DDERR_CURRENTLYNOTAVAIL},  {Target, 4096, 8, DD_OK},
        {Z, 4097, 8, DDERR_CURRENTLYNOTAVAIL},       {NewTarget, 4097, 8, DDERR_CURRENTLYNOTAVAIL},
        {NewZ, 8, 4097, DDERR_CURRENTLYNOTAVAIL},    {Texture, 4097, 4, DDERR_CURRENTLYNOTAVAIL},
        {Texture, 4096, 4, DD_OK},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "role " << k.role << ", " << k.width << " x " << k.height);
        D3dRig rig;
        sim::DdSurface* s = k.role == Texture ? rig.Texture(k.width, k.height).at(0)
                          : k.role == Z || k.role == NewZ ? rig.ZBuffer(k.width, k.height)
                                                          : rig.Target(k.width, k.height);
        sim::DdSurface* target = k.role == Target ? s : rig.Target();
        ULONG_PTR h = 0;
        sim::DdCall c = rig.rt->ContextCreate(target, k.role == Z ? s : nullptr, &h);
        if (k.role == NewTarget || k.role == NewZ) {
            ASSERT_TRUE(c.Ok());
            c = k.role == NewTarget ? rig.rt->SetRenderTarget(h, s, nullptr) : rig.rt->SetRenderTarget(h, target, s);
            EXPECT_EQ(rig.Ctx(h).renderTarget, target->Interface());
        } else if (k.role == Texture) {
            ASSERT_TRUE(c.Ok());
            DWORD t = 0;
            c = rig.rt->TextureCreate(h, s, &t);
        }
        EXPECT_EQ(c.result, k.expected);
        if (k.role != Target || !c.Ok()) continue;
        const DdRig::Span t = rig.SpanOf(target);
        const std::vector<uint8_t> before = rig.MemoryNow();
        const std::vector<D3DTLVERTEX> far = {Vertex(4000, 0), Vertex(9000, 0), Vertex(4000, 100)};
        ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, far.data(), 3).Ok());
        EXPECT_EQ(DdRig::BytesChanged(before, rig.MemoryNow(), {t}), 0u);
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

// The engine writes pixels of the display's format into every target, and depth values of
// the display's size into every Z buffer. A colour surface whose own pixel format is another,
// or a depth surface that is not a Z buffer, is refused by ContextCreate and SetRenderTarget
// alike (the context keeps drawing into its old target); a surface whose own format is the
// display's is drawn into. Either way a draw changes no byte beside what it draws into.
TEST(Clipping, OnlyTargetsWithTheDisplaysPixelsAndZBuffersAreDrawnInto) {
    const auto format = [](DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
        DDPIXELFORMAT f{};
        f.dwSize = sizeof f;
        f.dwFlags = flags;
        f.dwRGBBitCount = bits;
        f.dwRBitMask = r, f.dwGBitMask = g, f.dwBBitMask = b, f.dwRGBAlphaBitMask = a;
        return f;
    };
    const DDPIXELFORMAT argb4444 = format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000);
    const DDPIXELFORMAT argb1555 = format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    const DDPIXELFORMAT rgb332 = format(DDPF_RGB, 8, 0xE0, 0x1C, 0x3, 0);
    const DDPIXELFORMAT rgb565 = format(DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0);
    const DDPIXELFORMAT argb8888 = format(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    struct Case {
        const char* name;
        uint32_t bytesPerPixel;
        const DDPIXELFORMAT& format;
        bool asZ; // else the colour surface
        HRESULT expected;
    } cases[] = {
        {"4-4-4-4 at 32 bpp", 4, argb4444, false, DDERR_CURRENTLYNOTAVAIL},
        {"3-3-2 at 16 bpp", 2, rgb332, false, DDERR_CURRENTLYNOTAVAIL},
        {"3-3-2 at 32 bpp", 4, rgb332, false, DDERR_CURRENTLYNOTAVAIL},
        {"1-5-5-5 at 5-6-5", 2, argb1555, false, DDERR_CURRENTLYNOTAVAIL},
        {"5-6-5 at 5-6-5", 2, rgb565, false, DD_OK},
        {"8-8-8-8 at 32 bpp", 4, argb8888, false, DD_OK},
        {"a 3-3-2 texture as the Z buffer at 32 bpp", 4, rgb332, true, DDERR_CURRENTLYNOTAVAIL},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        D3dRig rig({.bytesPerPixel = k.bytesPerPixel, .memorySize = 2u << 20});
        sim::DdSurface* first = rig.Target(64, 32);
        DDSURFACEDESC d = DdRig::Desc(16, 8, DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE);
        d.dwFlags |= DDSD_PIXELFORMAT;
        d.ddpfPixelFormat = k.format;
        sim::DdSurface* s = rig.Create(d).at(0);
        sim::DdSurface* colour = k.asZ ? first : s;
        sim::DdSurface* z = k.asZ ? s : nullptr;
        ULONG_PTR made = 0;
        const sim::DdCall created = rig.rt->ContextCreate(colour, z, &made);
        EXPECT_EQ(created.result, k.expected);
        if (created.Ok()) rig.rt->ContextDestroy(made);

        const ULONG_PTR h = rig.Context(first);
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS)}).Ok());
        EXPECT_EQ(rig.rt->SetRenderTarget(h, colour, z).result, k.expected);
        const bool taken = k.expected == DD_OK;
        EXPECT_EQ(rig.Ctx(h).renderTarget, (taken ? colour : first)->Interface());
        EXPECT_EQ(rig.Ctx(h).zBuffer, taken && z ? z->Interface() : nullptr);
        std::vector<DdRig::Span> drawn = {rig.SpanOf(taken ? colour : first)};
        if (taken && z) drawn.push_back(rig.SpanOf(z));
        const std::vector<D3DTLVERTEX> far = {Vertex(0, 0), Vertex(5000, 0), Vertex(0, 5000)};
        EXPECT_EQ(rig.ChangedBeside(
                      drawn, [&] { ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, far.data(), 3).Ok()); }),
                  0u);
        ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
        EXPECT_EQ(rig.board().DrawEvents()[0].destOffset, drawn[0].offset);
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

// ---- the two-pass draw and state changes inside a stream --------------------------------------------------

TEST(TwoPass, RunsOnlyWithPassWordsOfThisBatch) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    const DWORD t = rig.TextureOf(h, rig.Texture(16, 16).at(0));
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEARMIPLINEAR),
                               State(D3DRENDERSTATE_TEXTUREHANDLE, t), State(D3DRENDERSTATE_ALPHAREF, 0x10)})
                    .Ok());
    HalContext& x = rig.Ctx(h);
    ASSERT_TRUE(x.flags & CTX_TWO_PASS);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3).Ok());
    const uint32_t tm = x.textureModeWord, rm = x.renderModeWord, fo = x.fragmentOpsWord | 0x1000000; // no alpha
    std::vector<Packet> p = rig.PacketsReceived();
    ASSERT_GE(p.size(), 6u);
    const size_t fence = p.size() - 3;
    ExpectPackets({p[fence - 3], p[fence - 2], p[fence - 1]},
                  {{0x7C746C70, rm | 0x8000002, fo, tm | 0x8},
                   {0x7C6C70DC, 0, rm | 0x8000000, (fo & ~0xFFu) | 0x411},
                   {0x3800DC74, tm | 0x408, 0, 0}},
                  "the two passes");
    EXPECT_EQ(rig.board().DrawEvents().size(), 2u);
    // Unbound, the batch has no mip blend: one pass, though the flag stays.
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, 0)}).Ok());
    ASSERT_TRUE(x.flags & CTX_TWO_PASS);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFacingTriangle.data(), 3).Ok());
    p = rig.PacketsReceived();
    EXPECT_EQ(p[p.size() - 4].header, 0x140000DCu);
    EXPECT_EQ(rig.board().DrawEvents().size(), 1u);
}

TEST(DrawPrimitive, ATextureMadeByTheChipMidStreamSendsTheTargetAgain) {
    D3dRig rig({.runtime = {.autoMipOption = 1}});
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR h = rig.Context(target);
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    f.dwRGBBitCount = 16;
    f.dwRBitMask = 0x7C00;
    f.dwGBitMask = 0x3E0;
    f.dwBBitMask = 0x1F;
    f.dwRGBAlphaBitMask = 0x8000;
    const DWORD t = rig.TextureOf(h, rig.Texture(8, 8, &f).at(0));
    sim::DdPrimitiveStream stream;
    stream.Add(D3DPT_TRIANGLELIST, {}, kFacingTriangle);
    stream.Add(D3DPT_TRIANGLELIST, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}, kFacingTriangle);
    stream.End();
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawPrimitives(h, stream).Ok());
    const std::vector<sim::DrawEvent> draws = rig.board().DrawEvents();
    ASSERT_EQ(draws.size(), 1u + 2 * 3 + 1); // a triangle, three mip levels, a triangle
    EXPECT_EQ(draws.front().destOffset, rig.Offset(target));
    EXPECT_EQ(draws.back().destOffset, rig.Offset(target));
    EXPECT_EQ(draws.back().destFormat, 0xB000000u);
}

} // namespace
