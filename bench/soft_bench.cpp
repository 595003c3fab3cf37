// The software rasterizer's speed: depth-tested Gouraud triangles (small and large, and
// large ones textured with LINEAR filtering under MODULATE), clears, one 640-pixel span
// through the whole span chain, and DrawPixels and ReadPixels of a whole-window RGBA image
// beside a memcpy of its bytes, on a 640 × 480 window of the simulated machine with the
// hardware off, at 16 and 32 bits per pixel.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "buffers.h"
#include "drawable.h"
#include "entries.h"
#include "icd/gl_enums.h"
#include "icd/icd_span.h"
#include "icd/icd_texture.h"
#include "icd/icd_vertex.h"
#include "icdclient.h"
#include "machine/machine.h"
#include "plat/user.h"
#include "server.h"
#include "win32/registry.h"
#include "win32/user.h"

WINEXPORT BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
WINEXPORT int32_t WINAPI ClientGLDrvEscape(HDC surface, int32_t escape, int32_t inputSize, const void* input,
                                           int32_t outputSize, void* output);

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A window with a double-buffered, depth-tested RGBA context made current, the context
// initialised and validated by a first batch: smooth shading, depth test LEQUAL (so the
// same triangles pass again on every iteration and keep writing).
class Rig {
public:
    // `textured`: a 64 × 64 RGBA texture bound and enabled, LINEAR both ways, REPEAT, the
    // environment at its default MODULATE.
    explicit Rig(uint32_t bytesPerPixel, bool textured = false) : machine_(Config(bytesPerPixel)) {
        PlatUserReset();
        PlatUserSetScreenSize(kWidth, kHeight);
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "SoftBenchWindow";
        RegisterClassA(&cls);
        DllInitialize(0, DLL_PROCESS_ATTACH, nullptr);
        HKEY key = 0;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, ICD_OPTIONS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        const DWORD off = 0;
        RegSetValueExA(key, "HWAccel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
        RegCloseKey(key);
        surface_ = machine_.display().PrimarySurface();
        hwnd_ = CreateWindowExA(0, "SoftBenchWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0,
                                nullptr);
        client_.setPixelFormat(hwnd_, 2, &surface_);
        gc_ = client_.createContext(2);
        client_.makeCurrent(0x77, gc_, hwnd_);
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        batch.addWord(MSG_ShadingModel, 0x1D01);
        batch.addWord(MSG_Enable, ENABLE_DEPTH_TEST | (textured ? ENABLE_TEXTURE_2D : 0u));
        if (textured) AddTexture(batch);
        batch.addWord(MSG_DepthFunc, 0x203); // LEQUAL
        batch.addWord(MSG_Clear, 0x4100);
        batch.end();
        ok_ = client_.attention(hwnd_, batch) == 1;
        DDContext* dd = DD();
        if (ok_ && dd->dirtyFlags) dd->validateProc(dd);
    }
    ~Rig() {
        client_.deleteContext(gc_);
        PlatUserReset();
        DllInitialize(0, DLL_PROCESS_DETACH, nullptr);
    }
    bool ok() const { return ok_; }
    DDContext* DD() { return DDOf(gc_); }
    uint32_t DepthMax() { return DD()->depthBuffer.maxValue; }

private:
    void AddTexture(sim::IcdBatch& batch) {
        texels_.resize(64 * 64);
        for (uint32_t i = 0; i < texels_.size(); ++i) texels_[i] = 0xFF000000u | (i * 2654435761u >> 8);
        image_.data = texels_.data();
        image_.width = image_.height = image_.fullWidth = image_.fullHeight = 64;
        image_.widthF = image_.heightF = 64.0f;
        image_.widthLog2 = 6;
        image_.requestedFormat = image_.baseFormat = image_.storageFormat = GL_RGBA;
        batch.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 1, 1, 0};
        for (uint32_t pname : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
            auto& m = batch.add<MsgTexParameterfv>(MSG_TexParameterfv);
            m.target = GL_TEXTURE_2D;
            m.pname = pname;
            m.values[0] = (float)GL_LINEAR;
        }
        auto& m = batch.add<MsgTexImage2D>(MSG_TexImage2D);
        m.target = GL_TEXTURE_2D;
        m.components = 4;
        m.width = m.height = 64;
        m.levelRecord = reinterpret_cast<uintptr_t>(&image_);
    }
    static sim::MachineConfig Config(uint32_t bytesPerPixel) {
        sim::MachineConfig config;
        config.board.bytesPerPixel = bytesPerPixel;
        return config;
    }
    sim::Machine machine_;
    sim::IcdClient client_{ClientGLDrvEscape};
    DCISURFACEINFO surface_{};
    HWND hwnd_ = 0;
    IcdContext* gc_ = nullptr;
    bool ok_ = false;
    std::vector<uint32_t> texels_;
    TextureImage image_{};
};

// One group of separate right triangles with legs `leg` pixels (about leg² / 2 pixels
// each), spread over the window, Gouraud-coloured, with depths across the range.
// Textured triangles carry w = q = 1 and s, t over about two repeats of the texture.
std::vector<uint8_t> Triangles(int count, float leg, uint32_t depthMax, bool textured = false) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> px(0.0f, kWidth - leg - 1), py(0.0f, kHeight - leg - 1);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
    std::uniform_int_distribution<uint32_t> depth(0, depthMax / 2);
    const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED | (textured ? ICD_VTX_TEX4 : 0u);
    std::vector<uint8_t> bytes(sizeof(IcdVertexGroup) + (size_t)count * 3 * IcdVertexSize(flags));
    IcdVertexGroup head{(int16_t)(count * 3), (uint16_t)flags, 0};
    memcpy(bytes.data(), &head, sizeof head);
    uint8_t* p = bytes.data() + sizeof head;
    for (int t = 0; t < count; ++t) {
        const float x = px(rng), y = py(rng);
        const float xs[3] = {x, x + leg, x}, ys[3] = {y, y, y + leg};
        const uint32_t z = depth(rng);
        for (int i = 0; i < 3; ++i) {
            IcdVertexData v;
            v.x = xs[i];
            v.y = ys[i];
            v.z = z + (uint32_t)i * 1000u;
            v.packedColor = 0xFF000000u | colour(rng);
            v.wstq[1] = xs[i] / 64.0f * 0.9f;
            v.wstq[2] = ys[i] / 64.0f * 0.9f;
            p += IcdWriteVertex(p, flags, v);
        }
    }
    return bytes;
}

void DrawTriangles(benchmark::State& state, float leg, int count, bool textured = false) {
    Rig rig((uint32_t)state.range(0), textured);
    if (!rig.ok() || (textured && !rig.DD()->texturing)) {
        state.SkipWithError("context set-up failed");
        return;
    }
    DDContext* dd = rig.DD();
    std::vector<uint8_t> groups = Triangles(count, leg, rig.DepthMax(), textured);
    for (auto _ : state) dd->renderTriangles(dd, 1, 0, groups.data());
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["pixels/triangle"] = leg * leg / 2;
    state.counters["Mpix/s"] = benchmark::Counter((double)state.iterations() * count * leg * leg / 2 / 1e6,
                                                  benchmark::Counter::kIsRate);
}

// About 20 pixels each.
void BM_SmallTriangles(benchmark::State& state) { DrawTriangles(state, 6.3f, 1000); }
// About 10,000 pixels each, untextured and textured.
void BM_LargeTriangles(benchmark::State& state) { DrawTriangles(state, 141.5f, 20); }
void BM_LargeTexturedTriangles(benchmark::State& state) { DrawTriangles(state, 141.5f, 20, true); }

// Colour and depth of the whole window.
void BM_Clear(benchmark::State& state) {
    Rig rig((uint32_t)state.range(0));
    if (!rig.ok()) {
        state.SkipWithError("context set-up failed");
        return;
    }
    DDContext* dd = rig.DD();
    const auto clear = reinterpret_cast<DDClearBuffersProc>(dd->clearProc);
    for (auto _ : state) clear(dd, 0x4100);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// One smooth, depth-tested span of 640 pixels from stage 0 to the colour store.
void BM_Span640(benchmark::State& state) {
    Rig rig((uint32_t)state.range(0));
    if (!rig.ok()) {
        state.SkipWithError("context set-up failed");
        return;
    }
    DDContext* dd = rig.DD();
    IcdShade shade;
    memset(&shade, 0, sizeof shade);
    shade.smoothShaded = shade.depthTested = 1;
    shade.dcdx[0] = 0.2f;
    shade.dcdx[1] = 0.1f;
    shade.dzdx = 3;
    IcdSpan span;
    memset(&span, 0, sizeof span);
    span.y = 200;
    span.z = rig.DepthMax() / 4;
    span.color[3] = 255.0f;
    for (auto _ : state) dd->spanStages[0](dd, dd->drawBuffer, &span, &shade, 640);
    state.SetItemsProcessed(state.iterations() * 640);
}

// ---- pixel rectangles ---------------------------------------------------------------------------
// A 640 × 480 RGBA image of bytes, drawn at the window's origin, read back, and copied
// with memcpy for the measure of what moving its bytes costs.
std::vector<uint8_t> RGBAImage() {
    std::vector<uint8_t> image((size_t)kWidth * kHeight * 4);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (uint8_t)(i * 2654435761u >> 24);
    return image;
}

void BM_DrawPixels(benchmark::State& state) {
    Rig rig((uint32_t)state.range(0));
    if (!rig.ok()) {
        state.SkipWithError("context set-up failed");
        return;
    }
    const std::vector<uint8_t> image = RGBAImage();
    for (auto _ : state) __glsrv_DrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    state.SetBytesProcessed(state.iterations() * (int64_t)image.size());
}

void BM_ReadPixels(benchmark::State& state) {
    Rig rig((uint32_t)state.range(0));
    if (!rig.ok()) {
        state.SkipWithError("context set-up failed");
        return;
    }
    std::vector<uint8_t> image = RGBAImage();
    for (auto _ : state) {
        __glsrv_ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)image.size());
}

void BM_MemcpyImage(benchmark::State& state) {
    const std::vector<uint8_t> image = RGBAImage();
    std::vector<uint8_t> copy(image.size());
    for (auto _ : state) {
        memcpy(copy.data(), image.data(), image.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)image.size());
}

// Argument: bytes per pixel of the screen.
BENCHMARK(BM_SmallTriangles)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeTriangles)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeTexturedTriangles)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Span640)->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DrawPixels)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixels)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
