// Direct3D contexts and the global driver data: the device description handed to the
// runtime, context creation by display mode and target, destruction and the 2D state that
// goes back when the last context goes.
#include "d3d_fixture.h"

namespace {

// The test runs twice, without and with DDOPT_NONLOCAL_PRESENT, and checks the global driver data
// field by field. Only dwDevCaps differs between the two passes, by 0x1000 (0x1651 against 0x651);
// every other expected value is the same in both.
TEST(D3dDriverData, DescribesTheDeviceAndItsSixTextureFormats) {
    for (bool nonLocal : {false, true}) {
        // DDOPT_16BPP_565 is set in both passes, so only the nonlocal bit varies.
        D3dRig rig({.runtime = {.optionBits = DDOPT_16BPP_565 | (nonLocal ? DDOPT_NONLOCAL_PRESENT : 0u)}});
        const D3DHAL_GLOBALDRIVERDATA* g = rig.rt->D3dDriverData();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->dwSize, sizeof(D3DHAL_GLOBALDRIVERDATA));
        const D3DDEVICEDESC_V1& d = g->hwCaps;
        EXPECT_EQ(d.dwSize, 172u);
        EXPECT_EQ(d.dwFlags, 0x1E3u);
        EXPECT_EQ(d.dcmColorModel, 2u);
        EXPECT_EQ(d.dwDevCaps, nonLocal ? 0x1651u : 0x651u);
        EXPECT_EQ(d.dtcTransformCaps.dwSize, 8u);
        EXPECT_EQ(d.dlcLightingCaps.dwSize, 16u);
        EXPECT_EQ(d.dlcLightingCaps.dwLightingModel, 1u);
        EXPECT_EQ(d.dwDeviceRenderBitDepth, 0x500u);
        EXPECT_EQ(d.dwDeviceZBufferBitDepth, 0x500u);
        // Each array is compared byte for byte with a whole primitive caps structure, so its 14
        // DWORDs must follow that structure's field order. The first entry, 56, is 14 × 4, the
        // structure's size in bytes.
        const DWORD lines[14] = {56, 0, 0x26, 0xFF, 0, 0, 0, 0xC528A, 0, 0, 0, 0, 0, 0};
        const DWORD triangles[14] = {56, 0x70, 0x1DFF, 0xFF, 0x1BF3, 0x18FF, 0xFF, 0xC528A, 0x1F, 0x3F, 0x4F, 0x1D, 0, 0};
        EXPECT_EQ(std::memcmp(&d.dpcLineCaps, lines, sizeof lines), 0);
        EXPECT_EQ(std::memcmp(&d.dpcTriCaps, triangles, sizeof triangles), 0);
        EXPECT_EQ(g->dwNumVertices, 0u);
        // This is an ASSERT rather than an EXPECT because the loop below reads six entries of
        // lpTextureFormats and would run past a shorter array.
        ASSERT_EQ(g->dwNumTextureFormats, 6u);
        // There is one row per format, in the order the driver lists them. The columns follow the
        // got array below: pixel-format flags, bit count, red, green and blue masks, then the
        // alpha mask. The 8-bit row, with no masks, is the only one with flags 0x60.
        const DWORD formats[6][6] = {
            {0x40, 16, 0xF800, 0x7E0, 0x1F, 0},          {0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
            {0x41, 16, 0xF00, 0xF0, 0xF, 0xF000},         {0x41, 16, 0xE0, 0x1C, 0x3, 0xFF00},
            {0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x60, 8, 0, 0, 0, 0},
        };
        for (int i = 0; i < 6; ++i) {
            const DDSURFACEDESC& f = g->lpTextureFormats[i];
            // Every format carries the same surface flags and caps; only the pixel format changes.
            EXPECT_EQ(f.dwFlags, 0x1001u) << i;
            EXPECT_EQ(f.ddsCaps.dwCaps, 0x5000u) << i;
            const DDPIXELFORMAT& p = f.ddpfPixelFormat;
            const DWORD got[6] = {p.dwFlags, p.dwRGBBitCount, p.dwRBitMask, p.dwGBitMask, p.dwBBitMask,
                                  p.dwRGBAlphaBitMask};
            // The streamed "i.k" names the failing format and column, e.g. "4.5" for the alpha
            // mask of the 32-bit format.
            for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], formats[i][k]) << i << "." << k;
        }
    }
}

// Each entry is compared with its ChipGuarded<> instantiation, so a table holding a bare handler
// such as &D3dContextCreate fails here.
TEST(D3dDriverData, TheCallbackTablesNameTheDirect3DCalls) {
    D3dRig rig;
    const D3DHAL_CALLBACKS* cb = rig.rt->D3dCallbacks();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->dwSize, sizeof(D3DHAL_CALLBACKS));
    EXPECT_EQ(cb->ContextCreate, &ChipGuarded<&D3dContextCreate>);
    EXPECT_EQ(cb->SceneCapture, &ChipGuarded<&D3dSceneCapture>);
    EXPECT_EQ(cb->RenderPrimitive, &ChipGuarded<&D3dRenderPrimitive>);
    EXPECT_EQ(cb->TextureGetSurf, &ChipGuarded<&D3dTextureGetSurf>);
    // Every reserved slot in lpUnused must be null.
    for (auto* unused : cb->lpUnused) EXPECT_EQ(unused, nullptr);
    const D3DHAL_CALLBACKS2& cb2 = rig.rt->D3dCallbacks2();
    EXPECT_EQ(cb2.SetRenderTarget, &ChipGuarded<&D3dSetRenderTarget>);
    // Clear is left null in the second table, while SetRenderTarget and DrawPrimitives are filled.
    EXPECT_EQ(cb2.Clear, nullptr);
    EXPECT_EQ(cb2.DrawPrimitives, &ChipGuarded<&D3dDrawPrimitives>);
}

// ---- creation ---------------------------------------------------------------------------------------------

TEST(ContextCreate, RefusesModesOtherThan16And32Bits) {
    // There are two refused modes: 1 byte per pixel, and 4 bytes per pixel whose display format
    // reports 24 bits. Both must fail in the same way.
    struct Case {
        uint32_t bytesPerPixel;
        uint32_t bitsShown; // what the display's pixel format says (0: as the board)
    } cases[] = {{1, 0}, {4, 24}};
    for (const Case& c : cases) {
        D3dRig rig({.bytesPerPixel = c.bytesPerPixel});
        sim::DdSurface* target = rig.Offscreen(16, 16);
        // bitsShown overrides only the bit count in the display pixel format and leaves the
        // board's bytes per pixel as configured. A 4-byte mode that reports 24 bits is therefore
        // refused like the 1-byte mode.
        if (c.bitsShown) rig.data().halInfo.vmiData.ddpfDisplay.dwRGBBitCount = c.bitsShown;
        // The handle starts at 99, so the check below shows that the call writes 0 into it when it
        // refuses.
        ULONG_PTR h = 99;
        const sim::DdCall call = rig.rt->ContextCreate(target, nullptr, &h);
        // The driver reports the call as handled and carries the failure in result (513), not in
        // the handled code.
        EXPECT_EQ(call.handled, (DWORD)DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(call.result, 513) << c.bytesPerPixel;
        EXPECT_EQ(h, 0u) << "no handle is handed out";
        EXPECT_EQ(gDD.d3d.liveContexts, 0u);
    }
}

// A context as the driver's ContextCreate makes it, before the runtime sets the device's
// render states.
ULONG_PTR DriverContext(D3dRig& rig, sim::DdSurface* target, sim::DdSurface* z) {
    // The fields in order are the driver object, the target's interface, the Z buffer's interface
    // or null, and the current process. The handle and ddrval start at 0 and are filled in by the
    // driver.
    D3DHAL_CONTEXTCREATEDATA r{rig.rt->Object(), target->Interface(), z ? z->Interface() : nullptr,
                               rig.rt->CurrentProcess(), 0, 0};
    // A gtest ASSERT cannot be used in a function that returns a value, so a failed create throws
    // instead, and the exception ends the calling test.
    if (rig.rt->D3dCallbacks()->ContextCreate(&r) != DDHAL_DRIVER_HANDLED || r.ddrval != DD_OK)
        throw std::runtime_error("ContextCreate failed");
    return r.dwhContext;
}

// Each case fixes the mode, the option bits and the two render-mode option words, then reads the
// words the new context carries. Traced from the rows: 565 raises destFormat from 0x9000000 to
// 0xB000000, 32-bit gives 0xA000000, and a Z buffer sets the low bit of the render mode (…901
// against …900).
TEST(ContextCreate, SetsTheChipWordsByModeOptionsAndZBuffer) {
    struct Case {
        const char* name;
        uint32_t bytesPerPixel;
        uint32_t optionBits;
        // alt2140 and bit2142 are copied into contextRenderModeAlt and contextRenderModeBit26
        // below. With both set, the render mode gains 0x4200000 (0x45200900 against 0x41000900).
        uint16_t alt2140, bit2142;
        bool z;
        uint32_t destFormat, renderMode, ceiling;
    } cases[] = {
        {"565 with Z", 2, DDOPT_16BPP_565, 0, 0, true, 0xB000000, 0x41000901, 0x3F7FFF00},
        {"555", 2, 0, 0, 0, false, 0x9000000, 0x41000900, 0x3F7FFF00},
        {"32-bit", 4, 0, 0, 0, false, 0xA000000, 0x41000900, 0x3F7FFFFF},
        {"both render-mode options", 2, DDOPT_16BPP_565, 1, 1, false, 0xB000000, 0x45200900, 0x3F7FFF00},
    };
    for (const Case& c : cases) {
        D3dRig rig({.bytesPerPixel = c.bytesPerPixel, .runtime = {.optionBits = c.optionBits}});
        rig.data().contextRenderModeAlt = c.alt2140;
        rig.data().contextRenderModeBit26 = c.bit2142;
        // revalidate is raised before the create, so the last check shows that the create sets it
        // back to 0.
        rig.data().revalidate = 1;
        sim::DdSurface* target = rig.Target(64, 32);
        HalContext& x = rig.Ctx(DriverContext(rig, target, c.z ? rig.ZBuffer(64, 32) : nullptr));
        EXPECT_EQ(x.destFormatWord, c.destFormat) << c.name;
        EXPECT_EQ(x.renderModeWord, c.renderMode) << c.name;
        // depthCeiling is kept in the global tables, not in the context, so it is read from gDD.
        // Only the 32-bit mode lifts its low byte, from 0x00 to 0xFF.
        EXPECT_EQ(gDD.d3d.tables.depthCeiling, c.ceiling) << c.name;
        // Every context gets 0x1130 in flags, and a Z buffer adds 0x4002, giving 0x5132 in the
        // first case.
        EXPECT_EQ(x.flags, 0x1130u | (c.z ? 0x4002u : 0u)) << c.name;
        // The command word, cull and fill modes, fog values, process and target below are the same
        // for every case.
        EXPECT_EQ(x.commandWord, 0x4000C00u);
        EXPECT_EQ(x.cullMode, 3u);
        EXPECT_EQ(x.fillMode, 3u);
        EXPECT_EQ(x.fogDensity, 1.0f);
        EXPECT_EQ(x.fogEnd, 1.0f);
        EXPECT_EQ(x.fogTableDirty, 1u);
        EXPECT_EQ(x.processId, rig.rt->CurrentProcess());
        EXPECT_EQ(x.renderTarget, target->Interface());
        EXPECT_EQ(rig.data().revalidate, 0u) << c.name;
    }
}

// A device the application gives no render state draws as the interface documents: with a
// Z buffer depth-tested with LESSEQUAL (a triangle at the depth already there is drawn, one
// behind it is not, one in front is), without one in the order drawn. The driver's context
// alone compares NEVER and would draw nothing.
TEST(ContextCreate, ADeviceDrawsWithTheDocumentedDefaultsOfItsRenderStates) {
    // Each after entry is the target pixel at (5, 5) read straight after the matching triangle is
    // drawn.
    struct Case {
        const char* name;
        bool z;
        uint32_t after[4]; // pixel (5, 5) after each triangle
    } cases[] = {
        {"with a Z buffer", true, {0xF800, 0x07E0, 0x07E0, 0xF800}},
        {"without one", false, {0xF800, 0x07E0, 0x001F, 0xF800}},
    };
    const struct {
        float z;
        uint32_t colour;
    } triangles[] = {{0.5f, 0xFFFF0000}, {0.5f, 0xFF00FF00}, {0.75f, 0xFF0000FF}, {0.25f, 0xFFFF0000}};
    for (const Case& c : cases) {
        D3dRig rig;
        sim::DdSurface* target = rig.Target(64, 32);
        sim::DdSurface* z = c.z ? rig.ZBuffer(64, 32) : nullptr;
        const ULONG_PTR h = rig.Context(target, z);
        if (z) {
            // The depth fill writes 0xFFFFFFFF, the largest value, into every Z entry, so the
            // first triangle at 0.5 passes the comparison.
            DDBLTFX far{};
            far.dwFillDepth = 0xFFFFFFFF;
            ASSERT_TRUE(rig.rt->Blt(z, RECT{0, 0, 64, 32}, nullptr, nullptr, DDBLT_DEPTHFILL, far).Ok());
        }
        for (int k = 0; k < 4; ++k) {
            const auto& t = triangles[k];
            const std::vector<D3DTLVERTEX> v = {Vertex(0, 0, t.z, 0, 0, t.colour), Vertex(40, 0, t.z, 0, 0, t.colour),
                                                Vertex(0, 30, t.z, 0, 0, t.colour)};
            ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, v.data(), 3).Ok());
            EXPECT_EQ(rig.Pixel(target, 5, 5), c.after[k]) << c.name << ", triangle " << k;
        }
    }
}

// For offscreen targets sceneOptions starts at 0: autoMips adds 4, noTwoPass adds 2, and both
// together give 6. A primary target gives 0xF whatever the two options are and sets 0x600 in the
// context's flags, which offscreen targets leave clear.
TEST(ContextCreate, SceneOptionsComeFromTheTargetAndTheOptionWords) {
    struct Case {
        bool primary;
        uint16_t autoMips, noTwoPass;
        uint32_t options;
        uint32_t flags; // primary, display size
    } cases[] = {
        {true, 0, 0, 0xF, 0x600}, {true, 1, 1, 0xF, 0x600}, {false, 0, 0, 0, 0},
        {false, 1, 0, 4, 0},      {false, 0, 1, 2, 0},      {false, 1, 1, 6, 0},
    };
    for (const Case& c : cases) {
        D3dRig rig({.runtime = {.autoMipOption = c.autoMips}});
        rig.data().noTwoPassOption = c.noTwoPass;
        sim::DdSurface* target = c.primary ? rig.Primary(0).at(0) : rig.Target();
        HalContext& x = rig.Ctx(rig.Context(target));
        EXPECT_EQ(gDD.sceneOptions, c.options) << c.primary << c.autoMips << c.noTwoPass;
        // Only the 0x600 bits of flags are compared; the remaining bits are covered by the mode
        // test above.
        EXPECT_EQ(x.flags & 0x600u, c.flags);
    }
}

// ---- destruction -------------------------------------------------------------------------------------------

const std::vector<sim::RegisterWrite> kRestore2D = {
    {REG_DEST_OFFSET, 0, sim::WriteSource::Direct},    {REG_DEST_PITCH, 1280, sim::WriteSource::Direct},
    {REG_DEST_FORMAT, 0x3000000, sim::WriteSource::Direct}, {REG_RENDER_MODE, 0x499, sim::WriteSource::Direct},
    {REG_FRAGMENT_OPS, 0x498, sim::WriteSource::Direct}, {REG_TEXTURE_MODE, 0x500, sim::WriteSource::Direct},
    {REG_2D_DIRECTION, 0, sim::WriteSource::Direct},
};

// These are the three 2D words kRestore2D expects for fragment ops (0x498), render mode (0x499)
// and texture mode (0x500), so the restore can be compared with fixed values.
void Set2DWords(DriverSharedData& s) {
    s.fragmentOps2D = 0x498;
    s.renderMode2D = 0x499;
    s.textureMode2D = 0x500;
}

// Two contexts share one target. Destroying the first writes no register directly; destroying the
// second writes all seven registers and brings the count to 0.
TEST(ContextDestroy, TheLastContextGivesTheDisplayDriverItsSevenRegistersBack) {
    D3dRig rig;
    Set2DWords(rig.data());
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR a = rig.Context(target), b = rig.Context(target);
    // The logs are cleared after both creates so that the creates' own register writes stay out of
    // the comparison.
    rig.board().ClearLogs();
    EXPECT_TRUE(rig.rt->ContextDestroy(a).Ok());
    EXPECT_TRUE(rig.Writes(sim::WriteSource::Direct).empty()) << "one of two: nothing restored";
    EXPECT_TRUE(rig.rt->ContextDestroy(b).Ok());
    // Vector equality also checks the order of the seven writes.
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct), kRestore2D);
    EXPECT_EQ(gDD.d3d.liveContexts, 0u);
}

// The three bad handles are 0, one past a live handle, and 1000. Each answers D3DHAL_CONTEXT_BAD
// and the count stays at 1. The last line shows that a handle already destroyed counts as bad too.
TEST(ContextDestroy, AHandleNotInUseIsReportedAndChangesNothing) {
    D3dRig rig;
    const ULONG_PTR a = rig.Context(rig.Target());
    for (ULONG_PTR bad : {ULONG_PTR(0), a + 1, ULONG_PTR(1000)})
        EXPECT_EQ(rig.rt->ContextDestroy(bad).result, D3DHAL_CONTEXT_BAD) << bad;
    EXPECT_EQ(gDD.d3d.liveContexts, 1u);
    EXPECT_TRUE(rig.rt->ContextDestroy(a).Ok());
    EXPECT_EQ(rig.rt->ContextDestroy(a).result, D3DHAL_CONTEXT_BAD);
}

// The runtime forgets a context whatever ContextDestroy answers. On a hung chip the wait for
// the engine runs out and the call answers the error, but the context goes all the same,
// with its textures and its supersampled buffers; their memory, which a draw the chip holds
// still uses, goes back once the chip has run again.
TEST(ContextDestroy, OnAHungChipTheContextGoesAllTheSame) {
    D3dRig rig(SmallRing());
    const ULONG_PTR h = rig.Context(rig.Target());
    // The texture is made with kPal8, so it has a paletteAddress that can be followed among the
    // heap blocks below.
    const DWORD t = rig.TextureOf(h, rig.Texture(16, 16, &kPal8).at(0));
    // After the antialias state and the scene start, the context must hold a supersampled colour
    // buffer before the chip is stopped.
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1), State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    ASSERT_NE(rig.Ctx(h).ssColorAddress, 0u);
    ringtest::Stop(rig.board()); // hung
    const std::vector<D3DTLVERTEX> triangle = {Vertex(10, 10), Vertex(20, 10), Vertex(10, 20)};
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, triangle.data(), 3).Ok()) << "held by the chip";
    // withSurfaces is the set of live heap blocks minus the blocks at the two supersampled buffers
    // and at the palette. Each block is matched by its offset plus boardBase against those
    // addresses. This is the set the heap should return to once the context's memory is given
    // back.
    const std::set<WORD> withSurfaces = [&] {
        std::set<WORD> live = LiveBlocks();
        for (uintptr_t a : {rig.Ctx(h).ssColorAddress, rig.Ctx(h).ssDepthAddress, rig.Tex(t).paletteAddress})
            for (const PlatCardHeapBlock& b : Blocks())
                if (b.offset + rig.data().boardBase == a) live.erase(b.handle);
        return live;
    }();
    // The destroy answers DDERR_GENERIC, yet the lookups that follow find neither the context nor
    // its texture, and the count is 0.
    EXPECT_EQ(rig.rt->ContextDestroy(h).result, DDERR_GENERIC);
    EXPECT_EQ(LookupContext(h), nullptr);
    EXPECT_EQ(LookupTexture(t), nullptr);
    EXPECT_EQ(gDD.d3d.liveContexts, 0u);
    EXPECT_NE(LiveBlocks(), withSurfaces) << "waiting while the chip may still use them";
    rig.Resume();
    // Only after Resume and one further allocation does the live set equal withSurfaces.
    rig.AllocateOnce();
    EXPECT_EQ(LiveBlocks(), withSurfaces) << "its buffers and the palette went back";
}

// Two contexts belong to the first process and one to a process started after them, so the count
// is 3 before any destroy.
TEST(ContextDestroyAll, CountsOnlyTheContextsItFreesAndAlwaysRestores2D) {
    D3dRig rig;
    Set2DWords(rig.data());
    sim::DdSurface* target = rig.Target();
    const DWORD first = rig.rt->CurrentProcess();
    rig.Context(target);
    rig.Context(target);
    const DWORD other = rig.rt->StartProcess();
    const ULONG_PTR kept = rig.Context(target);
    ASSERT_EQ(gDD.d3d.liveContexts, 3u);

    rig.board().ClearLogs();
    // Destroying the first process's contexts drops the count from 3 to 1 and restores the 2D
    // registers, even though a context is still live.
    EXPECT_TRUE(rig.rt->ContextDestroyAll(first).Ok());
    EXPECT_EQ(gDD.d3d.liveContexts, 1u) << "the other process's context stays counted";
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct), kRestore2D);
    EXPECT_NE(LookupContext(kept), nullptr);

    // A process with no context: the 2D state goes back all the same, the count stays.
    rig.board().ClearLogs();
    EXPECT_TRUE(rig.rt->ContextDestroyAll(0x7777).Ok());
    EXPECT_EQ(gDD.d3d.liveContexts, 1u);
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct), kRestore2D);

    // The last live context still restores when it goes.
    rig.rt->SwitchProcess(other);
    rig.board().ClearLogs();
    EXPECT_TRUE(rig.rt->ContextDestroy(kept).Ok());
    EXPECT_EQ(gDD.d3d.liveContexts, 0u);
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct), kRestore2D);
}

// Each process gets one context. Ending the second process removes its context and texture, while
// the first process's context and texture survive and the count goes from 2 to 1.
TEST(ContextDestroyAll, AProcessThatEndsTakesItsContextsAndTexturesWithIt) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    const DWORD stays = rig.rt->CurrentProcess();
    const ULONG_PTR kept = rig.Context(target);
    const DWORD kept_texture = rig.TextureOf(kept, rig.Texture(16, 16).at(0));
    const DWORD leaves = rig.rt->StartProcess();
    sim::DdSurface* surface = rig.Texture(16, 16).at(0);
    const ULONG_PTR gone = rig.Context(target);
    const DWORD texture = rig.TextureOf(gone, surface);
    // The texture carries the id of leaves, the process that was current when it was looked up.
    ASSERT_EQ(rig.Tex(texture).processId, leaves);
    rig.rt->EndProcess(leaves);
    rig.rt->SwitchProcess(stays);
    EXPECT_EQ(LookupContext(gone), nullptr);
    EXPECT_EQ(LookupTexture(texture), nullptr);
    EXPECT_NE(LookupTexture(kept_texture), nullptr);
    EXPECT_EQ(gDD.d3d.liveContexts, 1u);
}

// ---- the surfaces a context draws into ------------------------------------------------------------------

const std::vector<D3DTLVERTEX> kFarTriangle = {Vertex(0, 0), Vertex(5000, 0), Vertex(0, 5000)};

// Pixels of a surface painted with DdRig::Pattern that no longer show it.
size_t PixelsRepainted(D3dRig& rig, const sim::DdSurface* s) {
    // The function counts each pixel that differs from Pattern(x, y). A result of 0 means the
    // surface is untouched; a 64×32 surface scores from 0 to 2048.
    size_t n = 0;
    for (uint32_t y = 0; y < s->Height(); ++y)
        for (uint32_t x = 0; x < s->Width(); ++x) n += rig.Pixel(s, x, y) != DdRig::Pattern(x, y);
    return n;
}

// The device holds its render target and its Z buffer, as the runtime's device does: surfaces
// the application lets go while a context draws into them stay until the context lets them go
// (it is destroyed, is given another target, or its process's contexts are destroyed). A
// surface made in between takes other memory, and the next draw goes into the target it
// always drew into.
TEST(ContextSurfaces, AContextKeepsItsTargetAndZBufferUntilItLetsThemGo) {
    // Each of the three ways of letting go runs on a fresh rig with 2 MB of memory (2u << 20).
    enum LetGo { Destroy, OtherTarget, DestroyAll };
    for (LetGo way : {Destroy, OtherTarget, DestroyAll}) {
        SCOPED_TRACE(testing::Message() << "let go by " << way);
        D3dRig rig({.memorySize = 2u << 20});
        sim::DdSurface* target = rig.Target(64, 32);
        sim::DdSurface* z = rig.ZBuffer(64, 32);
        const ULONG_PTR h = rig.Context(target, z);
        // The target's and the Z buffer's spans, the target's offset and both record handles are
        // taken before the surfaces are destroyed, because the checks after DestroySurfaces still
        // need them.
        const std::vector<DdRig::Span> spans = {rig.SpanOf(target), rig.SpanOf(z)};
        const uint32_t offset = rig.Offset(target);
        const uint32_t records[] = {rig.rt->RecordHandle(target), rig.rt->RecordHandle(z)};
        ASSERT_TRUE(rig.rt->DestroySurfaces({target}).Ok());
        ASSERT_TRUE(rig.rt->DestroySurfaces({z}).Ok());
        // After DestroySurfaces both records still resolve in surfacePool while the context holds
        // the surfaces.
        for (uint32_t r : records) EXPECT_NE(HandleLookup(gDD.surfacePool, r), nullptr) << "record " << r << " kept";

        // A new surface of the same size is made and painted, so a draw into memory it took over
        // would show as repainted pixels.
        sim::DdSurface* fresh = rig.Offscreen(64, 32);
        rig.Paint(fresh, 64, 32);
        // A result of 0 means the draw changed no byte outside the old target's and Z buffer's
        // spans. The single draw event then confirms that the draw went to the old target's
        // offset.
        EXPECT_EQ(rig.ChangedBeside(spans, [&] {
            ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFarTriangle.data(), 3).Ok());
        }), 0u);
        ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
        EXPECT_EQ(rig.board().DrawEvents()[0].destOffset, offset);
        EXPECT_EQ(PixelsRepainted(rig, fresh), 0u);

        if (way == Destroy) {
            ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok());
        }
        if (way == OtherTarget) {
            ASSERT_TRUE(rig.rt->SetRenderTarget(h, rig.Target(), nullptr).Ok());
        }
        if (way == DestroyAll) {
            ASSERT_TRUE(rig.rt->ContextDestroyAll(rig.rt->CurrentProcess()).Ok());
        }
        // After each way both records are gone from the pool, and the card heap counts no bad
        // frees.
        for (uint32_t r : records) EXPECT_EQ(HandleLookup(gDD.surfacePool, r), nullptr) << "record " << r << " gone";
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
    }
}

// A process's surfaces go with it, whoever draws into them. A context drawing into one that
// went drops it: every drawing call answers DDERR_SURFACELOST and changes no byte (a surface
// made next may have the memory), its supersampled scene ends without a down-filter, and once
// it is given a target again it draws.
TEST(ContextSurfaces, ASurfaceThatGoesUnderAContextIsNeverDrawnIntoAgain) {
    // The leaving process owns the render target, the Z buffer, or a flipped primary chain whose
    // chain[1] becomes the target. In the Z buffer case the staying process makes the target; the
    // other cases have no Z buffer.
    enum Going { TheTarget, TheZBuffer, AFlippedBackBuffer };
    for (Going going : {TheTarget, TheZBuffer, AFlippedBackBuffer}) {
        SCOPED_TRACE(testing::Message() << "going: " << going);
        D3dRig rig({.memorySize = 16u << 20});
        const DWORD stays = rig.rt->CurrentProcess();
        // StartProcess makes leaves current, so the surfaces created next belong to it until
        // SwitchProcess(stays).
        const DWORD leaves = rig.rt->StartProcess();
        std::vector<sim::DdSurface*> chain;
        sim::DdSurface* target = nullptr;
        if (going == AFlippedBackBuffer) {
            chain = rig.Primary(1, DDSCAPS_3DDEVICE);
            ASSERT_TRUE(rig.rt->Flip(chain).Ok());
            target = chain[1];
        } else if (going == TheTarget) {
            target = rig.Target(64, 32);
        }
        sim::DdSurface* z = going == TheZBuffer ? rig.ZBuffer(64, 32) : nullptr;
        rig.rt->SwitchProcess(stays);
        if (!target) target = rig.Target(64, 32);
        const ULONG_PTR h = rig.Context(target, z);
        // The context is already supersampled when its surface's process ends, so the scene end
        // below runs on a supersampled context.
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok());
        ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
        ASSERT_TRUE(rig.Ctx(h).flags & CTX_SUPERSAMPLED);
        rig.rt->EndProcess(leaves);
        rig.rt->SwitchProcess(stays);
        // An offscreen surface painted after the process ends may take the freed memory.
        // ChangedBeside with no spans then requires every byte to stay unchanged.
        rig.Paint(rig.Offscreen(64, 32), 64, 32);

        rig.board().ClearLogs();
        // All four drawing paths answer DDERR_SURFACELOST: the single primitive, the indexed
        // primitive, the primitive stream and the execute buffer. The scene end still answers Ok,
        // and no draw event is logged.
        EXPECT_EQ(rig.ChangedBeside({}, [&] {
            EXPECT_EQ(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFarTriangle.data(), 3).result,
                      DDERR_SURFACELOST);
            const WORD indices[] = {0, 1, 2};
            EXPECT_EQ(rig.rt->DrawOneIndexedPrimitive(h, D3DPT_TRIANGLELIST, kFarTriangle.data(), 3, indices, 3).result,
                      DDERR_SURFACELOST);
            sim::DdPrimitiveStream stream;
            stream.Add(D3DPT_TRIANGLELIST, {}, kFarTriangle);
            stream.End();
            EXPECT_EQ(rig.rt->DrawPrimitives(h, stream).result, DDERR_SURFACELOST);
            sim::DdExecuteBuffer e;
            e.vertices = kFarTriangle;
            e.Triangles({{0, 1, 2, 0}});
            e.Exit();
            EXPECT_EQ(rig.rt->Execute(h, e).result, DDERR_SURFACELOST);
            EXPECT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
        }), 0u);
        EXPECT_TRUE(rig.board().DrawEvents().empty());

        // Setting a new target with no Z buffer brings the context back. The next draw gives
        // exactly one event, at the new target's offset, changes no byte outside that target, and
        // leaves no board faults.
        sim::DdSurface* next = rig.Target(64, 32);
        ASSERT_TRUE(rig.rt->SetRenderTarget(h, next, nullptr).Ok());
        EXPECT_EQ(rig.ChangedBeside({rig.SpanOf(next)}, [&] {
            ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kFarTriangle.data(), 3).Ok());
        }), 0u);
        ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
        EXPECT_EQ(rig.board().DrawEvents()[0].destOffset, rig.Offset(next));
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

} // namespace
