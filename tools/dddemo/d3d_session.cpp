// A Direct3D session as a game of the time would run it through the runtime: a primary
// surface with a back buffer it renders into, a Z buffer, a checkered texture written through
// a lock, and two frames of a floor grid in perspective fading into linear table fog (an
// execute buffer: render states, transformed vertices, triangles), with a Gouraud-shaded
// pyramid and a ring of points on it (DrawPrimitives streams and an indexed DrawPrimitive),
// each bracketed by a scene and followed by a flip. The transcript reports the callbacks'
// answers and what the board received: packets by kind, the fog table, the fences and the
// draws with their mode words and vertices.

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "session.h"

namespace {

constexpr int kD3dFrames = 2;
constexpr int kGrid = 8; // floor cells across and deep

D3DTLVERTEX Tl(float x, float y, float z, float rhw, uint32_t colour, uint8_t fog, float u, float v) {
    return D3DTLVERTEX{x, y, z, rhw, colour, uint32_t(fog) << 24, u, v};
}

// The floor: a grid of cells from the viewer to the horizon, already projected. The driver
// does not clip (its device description says so), so transformed vertices must lie on the
// 640 × 480 target: the chip draws whatever it is given, and a row past the target's end
// lands in the Z buffer and the texture behind it.
std::vector<D3DTLVERTEX> FloorVertices(int frame) {
    std::vector<D3DTLVERTEX> v;
    for (int j = 0; j <= kGrid; ++j) {
        const float depth = 1.0f + j * 0.75f + frame * 0.2f; // the viewer moves
        const float s = 1.0f / depth;
        for (int i = 0; i <= kGrid; ++i) {
            const float x = 320.0f + (i - kGrid / 2) * 76.0f * s;
            const float y = 196.0f + 280.0f * s;
            v.push_back(Tl(x, y, 1.0f - s, s, 0xFFFFFFFF, uint8_t(255 * s), i * 0.25f, j * 0.5f));
        }
    }
    return v;
}

std::vector<D3DTRIANGLE> FloorTriangles() {
    std::vector<D3DTRIANGLE> t;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const WORD a = WORD(j * (kGrid + 1) + i), b = WORD(a + 1), c = WORD(a + kGrid + 1), d = WORD(c + 1);
            // Counter-clockwise on the screen, as the default culling keeps them.
            t.push_back({a, c, b, 0});
            t.push_back({b, c, d, 0});
        }
    return t;
}

sim::DdExecuteBuffer FloorBuffer(DWORD texture, int frame) {
    sim::DdExecuteBuffer e;
    e.vertices = FloorVertices(frame);
    e.States({{D3DRENDERSTATE_TEXTUREHANDLE, texture},
              {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
              {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
              {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR},
              {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR},
              {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}});
    e.Triangles(FloorTriangles());
    e.Exit();
    return e;
}

// The pyramid: a fan of four coloured faces over the floor, and its base as a strip.
sim::DdPrimitiveStream PyramidStream(int frame) {
    const float cx = 320.0f + frame * 12.0f, top = 150.0f;
    const std::vector<D3DTLVERTEX> fan = {
        Tl(cx, top, 0.30f, 1.0f, 0xFFFF4040, 255, 0, 0),       Tl(cx - 70, 300, 0.40f, 1.0f, 0xFF40FF40, 255, 0, 0),
        Tl(cx, 330, 0.35f, 1.0f, 0xFF4040FF, 255, 0, 0),       Tl(cx + 70, 300, 0.40f, 1.0f, 0xFFFFFF40, 255, 0, 0),
        Tl(cx, 280, 0.45f, 1.0f, 0xFF40FFFF, 255, 0, 0),       Tl(cx - 70, 300, 0.40f, 1.0f, 0xFF40FF40, 255, 0, 0),
    };
    const std::vector<D3DTLVERTEX> base = {
        Tl(cx - 70, 300, 0.40f, 1.0f, 0xFF808080, 255, 0, 0), Tl(cx, 330, 0.35f, 1.0f, 0xFF808080, 255, 0, 0),
        Tl(cx, 280, 0.45f, 1.0f, 0xFF808080, 255, 0, 0),      Tl(cx + 70, 300, 0.40f, 1.0f, 0xFF808080, 255, 0, 0),
    };
    sim::DdPrimitiveStream s;
    s.Add(D3DPT_TRIANGLEFAN, {{D3DRENDERSTATE_TEXTUREHANDLE, 0}, {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}}, fan);
    s.Add(D3DPT_TRIANGLESTRIP, {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}}, base);
    s.End({{D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}});
    return s;
}

// A ring of points round the pyramid's apex.
void DrawRing(sim::DdRuntime& rt, ULONG_PTR context, int frame, std::ostream& log) {
    std::vector<D3DTLVERTEX> v;
    std::vector<WORD> index;
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * 0.5236f + frame * 0.2f;
        v.push_back(Tl(320.0f + 110.0f * std::cos(a), 200.0f + 40.0f * std::sin(a), 0.2f, 1.0f, 0xFFFFFFFF, 255, 0, 0));
        index.push_back(WORD(11 - k));
    }
    log << "  DrawOneIndexedPrimitive 12 points -> "
        << Answer(rt.DrawOneIndexedPrimitive(context, D3DPT_POINTLIST, v.data(), 12, index.data(), 12)) << "\n";
}

// The texture: a 64 × 64 checker written through a lock.
DWORD MakeTexture(sim::DdRuntime& rt, ULONG_PTR context, uint32_t bytesPerPixel, std::ostream& log) {
    const DDSURFACEDESC d = SurfaceDesc(64, 64, DDSCAPS_TEXTURE);
    std::vector<sim::DdSurface*> s;
    log << "  CreateSurface texture 64x64 -> " << Answer(rt.CreateSurfaces(d, &s)) << "\n";
    if (s.empty()) return 0;
    void* bits = nullptr;
    if (rt.Lock(s[0], nullptr, &bits).Ok()) {
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const bool light = ((x / 8) + (y / 8)) % 2 == 0;
                const uint32_t c = light ? Colour(bytesPerPixel, 230, 220, 190) : Colour(bytesPerPixel, 90, 60, 40);
                std::memcpy(static_cast<uint8_t*>(bits) + y * s[0]->Pitch() + x * bytesPerPixel, &c, bytesPerPixel);
            }
        rt.Unlock(s[0]);
    }
    DWORD handle = 0;
    log << "  TextureCreate -> " << Answer(rt.TextureCreate(context, s[0], &handle)) << ", handle " << handle << "\n";
    return handle;
}

std::vector<D3DSTATE> SceneStates() {
    auto f = [](float v) {
        DWORD w;
        std::memcpy(&w, &v, 4);
        return w;
    };
    return {{D3DRENDERSTATE_ZENABLE, 1},
            {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
            {D3DRENDERSTATE_ZWRITEENABLE, 1},
            {D3DRENDERSTATE_FOGENABLE, 1},
            {D3DRENDERSTATE_FOGCOLOR, 0x00A0B0C0},
            {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR},
            {D3DRENDERSTATE_FOGTABLESTART, f(0.4f)},
            {D3DRENDERSTATE_FOGTABLEEND, f(2.0f)},
            {D3DRENDERSTATE_WRAPU, 0},
            {D3DRENDERSTATE_WRAPV, 0}};
}

// What kind of packet a header is, for the counts.
const char* KindOf(uint32_t header) {
    switch (header) {
    case 0x0C20442C: return "destination (target or display driver's)";
    case 0x18003C00: return "depth buffer";
    case 0x7C246C70: return "render mode, fragment ops, fog colour";
    case 0x7C646028: return "alpha reference, colour-key range";
    case 0x4C2C8C48: return "texture set-up";
    case 0x1CD03874: return "texture mode, pitch, level 0";
    case 0x04000048: return "triangle command";
    case 0x08004878: return "point and line command";
    case 0x1400001C: return "fence";
    case 0x1400006C: return "2D fragment ops";
    default: return "vertex values and draws";
    }
}

void ReportBoard(sim::Machine& machine, const sim::DdRuntime& rt, std::ostream& log) {
    sim::Board& board = machine.board();
    std::map<std::string, size_t> kinds;
    std::vector<uint32_t> fences;
    for (const sim::PacketRecord& p : board.Packets()) {
        ++kinds[KindOf(p.header)];
        if (p.header == 0x1400001C) fences.push_back(p.data[0]);
    }
    log << "What the board received: " << board.Packets().size() << " display-list packets\n";
    for (const auto& [kind, n] : kinds) log << "  " << n << " x " << kind << "\n";
    log << "  fences:";
    for (uint32_t f : fences) log << " " << f;
    const auto* fog = reinterpret_cast<const uint8_t*>(rt.Data()->fogTableBase);
    log << "\n  fog table (65 bytes, every 8th):";
    for (int i = 0; i < 65; i += 8) log << " " << int(fog[i]);
    const std::vector<sim::DrawEvent> draws = board.DrawEvents();
    log << "\n  " << draws.size()
        << " draw events (kept with their mode words and vertex groups; the board model records 3D draws)\n";
    for (size_t i = 0; i < draws.size(); i += draws.size() / 6 + 1) {
        const sim::DrawEvent& e = draws[i];
        log << "  draw " << i + 1 << ": dest " << Hex(e.destOffset) << " depth " << Hex(e.depthOffset) << ", render "
            << Hex(e.renderMode) << ", texture " << Hex(e.textureMode) << ", vertices";
        for (int k = 0; k < 3; ++k) log << " (" << e.VertexFloat(k, 0) << ", " << e.VertexFloat(k, 1) << ")";
        log << "\n";
    }
    if (!board.Faults().empty()) log << "  board faults: " << board.Faults().size() << "\n";
}

void Frame(sim::DdRuntime& rt, ULONG_PTR context, DWORD texture, int frame, std::ostream& log) {
    log << "Frame " << frame + 1 << "\n";
    log << "  SceneCapture begin -> " << Answer(rt.SceneCapture(context, D3DHAL_SCENE_CAPTURE_START)) << "\n";
    sim::DdExecuteBuffer floor = FloorBuffer(texture, frame);
    DWORD status = 0;
    log << "  Execute floor (" << floor.vertices.size() << " vertices, " << 2 * kGrid * kGrid << " triangles) -> "
        << Answer(rt.Execute(context, floor, &status)) << ", status " << Hex(status) << "\n";
    log << "  DrawPrimitives pyramid (fan and strip) -> " << Answer(rt.DrawPrimitives(context, PyramidStream(frame)))
        << "\n";
    DrawRing(rt, context, frame, log);
    log << "  SceneCapture end -> " << Answer(rt.SceneCapture(context, D3DHAL_SCENE_CAPTURE_END)) << "\n";
}

} // namespace

bool Direct3DSession(uint32_t bytesPerPixel, const std::string& root, const fs::path& out, std::ostream& log) {
    sim::Machine machine(MachineFor(bytesPerPixel, root));
    InstallDriver(machine);
    log << "== Direct3D session at " << bytesPerPixel * 8 << " bits per pixel\n";
    sim::DdRuntime rt(machine);
    if (!rt.Loaded() || !rt.D3dCallbacks()) return false;
    const D3DHAL_GLOBALDRIVERDATA* g = rt.D3dDriverData();
    log << "Direct3D driver data: device caps " << Hex(g->hwCaps.dwDevCaps) << ", triangle raster caps "
        << Hex(g->hwCaps.dpcTriCaps.dwRasterCaps) << ", " << g->dwNumTextureFormats << " texture formats\n";

    std::vector<sim::DdSurface*> chain, z;
    log << "  CreateSurface primary with a back buffer -> " << Answer(rt.CreateSurfaces(PrimaryDesc(1), &chain))
        << "\n";
    log << "  CreateSurface Z buffer 640x480 -> "
        << Answer(rt.CreateSurfaces(SurfaceDesc(640, 480, DDSCAPS_ZBUFFER), &z)) << "\n";
    if (chain.size() != 2 || z.size() != 1) return false;
    ULONG_PTR context = 0;
    log << "  ContextCreate on the back buffer -> " << Answer(rt.ContextCreate(chain[1], z[0], &context))
        << ", handle " << context << "\n";
    const DWORD texture = MakeTexture(rt, context, bytesPerPixel, log);
    sim::DdExecuteBuffer setup;
    setup.States(SceneStates());
    setup.Exit();
    log << "  Execute render states -> " << Answer(rt.Execute(context, setup)) << "\n";
    machine.board().ClearLogs();

    for (int frame = 0; frame < kD3dFrames; ++frame) {
        DDBLTFX fx{};
        fx.dwFillColor = Colour(bytesPerPixel, 160, 176, 192);
        log << "  Blt clear -> " << Answer(rt.Blt(chain[1], RECT{0, 0, 640, 480}, nullptr, nullptr, DDBLT_COLORFILL, fx))
            << "\n";
        // The Z buffer is cleared to the far value as the runtime's viewport clear does.
        DDBLTFX depth{};
        depth.dwFillDepth = 0xFFFFFFFF;
        log << "  Blt depth fill -> "
            << Answer(rt.Blt(z[0], RECT{0, 0, 640, 480}, nullptr, nullptr, DDBLT_DEPTHFILL, depth)) << "\n";
        Frame(rt, context, texture, frame, log);
        log << "  Flip -> " << Answer(rt.Flip(chain)) << "\n";
        // The display takes the new start at the next vertical blank.
        log << "  WaitForVerticalBlank -> " << Answer(rt.WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr)) << "\n";
        const std::string bits = std::to_string(bytesPerPixel * 8), n = std::to_string(frame + 1);
        ShowFrame(machine, out, "d3d-" + bits + "bpp-frame" + n,
                  "Direct3D at " + bits + " bits per pixel, frame " + n +
                      ": a textured floor in perspective fading into the fog colour by the driver's fog table, "
                      "a Gouraud-shaded pyramid and a ring of points, depth-tested and flipped",
                  log);
    }
    ReportBoard(machine, rt, log);
    log << "  TextureDestroy -> " << Answer(rt.TextureDestroy(context, texture)) << "\n";
    log << "  ContextDestroy -> " << Answer(rt.ContextDestroy(context)) << "\n\n";
    return true;
}
