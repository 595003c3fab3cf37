// Execute-buffer triangle emission: how many triangles a second the DirectDraw driver's
// RenderPrimitive turns into ring packets (the whole batch: target, state packets, the emit
// loop, the fence and the restore), against a plain copy of the same packet bytes into the
// same ring memory. The register block and board memory are plain memory here (no board
// model executes the packets), so only the processor's side is measured, as on the real
// board where the chip reads the ring by itself.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "d3d.h"
#include "plat/thunk.h"

namespace {

constexpr uint32_t kBufferSize = 1u << 20; // bytes of each ring buffer: one call fits
constexpr uint32_t kSlack = 32;
constexpr uint32_t kTargetOffset = 0x1000;
constexpr uint32_t kFirstBuffer = 0x100000;
constexpr uint32_t kBoardBytes = kFirstBuffer + 4 * (kBufferSize + kSlack);
constexpr int kGrid = 32; // 32 × 32 cells: 2048 triangles a call

// A surface as the runtime hands it to the driver.
struct Surface {
    DDRAWI_DDRAWSURFACE_GBL gbl{};
    DDRAWI_DDRAWSURFACE_LCL lcl{};
    DDRAWI_DDRAWSURFACE_INT intf{};
    Surface(uintptr_t memory, uint32_t size, DWORD caps) {
        gbl.fpVidMem = memory;
        gbl.dwLinearSize = size;
        gbl.wWidth = 640;
        gbl.wHeight = 480;
        lcl.lpGbl = &gbl;
        lcl.ddsCaps.dwCaps = caps;
        intf.lpLcl = &lcl;
    }
};

// The driver over plain memory standing for the board: its shared block, a register block,
// board memory with a render target and the four ring buffers, one context.
class Rig {
public:
    Rig() : regs_(new uint32_t[0x10000 / 4]()), board_(new uint8_t[kBoardBytes]()) {
        DriverSharedData& s = *shared_;
        s.boardBase = reinterpret_cast<uintptr_t>(board_.get());
        s.primaryAddress = s.boardBase;
        s.registerBase = reinterpret_cast<uintptr_t>(regs_.get());
        s.fogTableBase = reinterpret_cast<uintptr_t>(fog_);
        s.optionBits = DDOPT_16BPP_565;
        s.bytesPerPixel = 2;
        s.screenDestFormat = DEST_FORMAT_565;
        s.screenPitch = 1280;
        DlpControl& c = s.ring;
        for (uint32_t k = 0; k < 4; ++k) c.bufferStart[k] = kFirstBuffer + k * (kBufferSize + kSlack);
        c.bufferSize = kBufferSize;
        c.writeOffset = c.bufferStart[0];
        c.limitOffset = c.bufferStart[0] + kBufferSize;
        c.currentBuffer = 0;
        gDD = DdhalGlobals{};
        DriverInit(PlatRegisterSegment(&s, sizeof s));
        // What the display driver completes after DriverInit: the display.
        s.halInfo.vmiData.ddpfDisplay.dwRGBBitCount = 16;
        s.halInfo.vmiData.dwDisplayWidth = 640;
        s.halInfo.vmiData.dwDisplayHeight = 480;
        ProcessAttach();
        D3DHAL_CONTEXTCREATEDATA create{nullptr, &target_.intf, nullptr, 1, 0, 0};
        D3dContextCreate(&create);
        context_ = create.dwhContext;
    }
    ~Rig() { ProcessDetach(); }
    ULONG_PTR Context() const { return context_; }
    HalContext& Ctx() { return *LookupContext(context_); }
    DlpControl& Ring() { return shared_->ring; }
    uint8_t* Board() { return board_.get(); }

private:
    std::unique_ptr<uint32_t[]> regs_;
    std::unique_ptr<uint8_t[]> board_;
    std::unique_ptr<DriverSharedData> shared_ = std::make_unique<DriverSharedData>();
    uint8_t fog_[256] = {};
    Surface target_{reinterpret_cast<uintptr_t>(board_.get()) + kTargetOffset, 0, DDSCAPS_LOCALVIDMEM};
    ULONG_PTR context_ = 0;
};

// A floor of kGrid × kGrid cells as an execute buffer's transformed vertices and triangle
// records: shared vertices (the emitters send only what the slots do not hold) or every
// triangle with vertices of its own.
struct Mesh {
    std::vector<D3DTLVERTEX> vertices;
    std::vector<D3DTRIANGLE> triangles;
};

Mesh Floor(bool shared) {
    Mesh m;
    auto at = [](int i, int j) {
        return D3DTLVERTEX{20.0f + i * 18.0f, 460.0f - j * 13.0f, 0.5f, 1.0f, 0xFF808080, 0xFF000000, i * 0.25f, j * 0.25f};
    };
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) m.vertices.push_back(at(i, j));
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const WORD a = WORD(j * (kGrid + 1) + i), b = WORD(a + 1), c = WORD(a + kGrid + 1), d = WORD(c + 1);
            m.triangles.push_back({a, b, c, 0});
            m.triangles.push_back({b, d, c, 0});
        }
    if (shared) return m;
    Mesh own;
    for (const D3DTRIANGLE& t : m.triangles) {
        const WORD n = WORD(own.vertices.size());
        for (WORD v : {t.v1, t.v2, t.v3}) own.vertices.push_back(m.vertices[v]);
        own.triangles.push_back({n, WORD(n + 1), WORD(n + 2), 0});
    }
    return own;
}

// One RenderPrimitive call drawing every triangle of the mesh.
struct Call {
    Surface exe, tl;
    D3DHAL_RENDERPRIMITIVEDATA request;
    Call(ULONG_PTR context, const Mesh& m)
        : exe(reinterpret_cast<uintptr_t>(m.triangles.data()), uint32_t(m.triangles.size() * sizeof(D3DTRIANGLE)),
              DDSCAPS_SYSTEMMEMORY),
          tl(reinterpret_cast<uintptr_t>(m.vertices.data()), uint32_t(m.vertices.size() * sizeof(D3DTLVERTEX)),
             DDSCAPS_SYSTEMMEMORY),
          request{context, 0, 0, &exe.intf, 0, &tl.intf, {D3DOP_TRIANGLE, 8, WORD(m.triangles.size())}, 0} {}
    void Run() {
        D3DHAL_RENDERPRIMITIVEDATA r = request;
        D3dRenderPrimitive(&r);
    }
};

void BM_ExecuteTriangles(benchmark::State& state) {
    Rig rig;
    const Mesh mesh = Floor(state.range(0) != 0);
    // Culling off: every triangle is sent.
    rig.Ctx().cullMode = D3DCULL_NONE;
    Call call(rig.Context(), mesh);
    for (auto _ : state) {
        call.Run();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.triangles.size()));
}

// The same packet bytes as one such call writes, copied into the ring.
void BM_CopyTrianglePackets(benchmark::State& state) {
    Rig rig;
    const Mesh mesh = Floor(state.range(0) != 0);
    rig.Ctx().cullMode = D3DCULL_NONE;
    Call call(rig.Context(), mesh);
    const uint32_t start = rig.Ring().writeOffset;
    call.Run();
    uint8_t* const at = rig.Board() + start;
    const uint32_t bytes = rig.Ring().writeOffset - start;
    const std::vector<uint8_t> packets(at, at + bytes);
    for (auto _ : state) {
        std::memcpy(at, packets.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.triangles.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

BENCHMARK(BM_ExecuteTriangles)->Arg(1)->Arg(0)->ArgName("shared");
BENCHMARK(BM_CopyTrianglePackets)->Arg(1)->Arg(0)->ArgName("shared");

} // namespace

BENCHMARK_MAIN();
