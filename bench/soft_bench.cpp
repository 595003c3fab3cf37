// The software rasterizer's speed on a 640 × 480 window of the simulated machine with the
// hardware off, at 16 and 32 bits per pixel, side by side with what bounds it:
// - depth-tested (LEQUAL) Gouraud triangles of about 18, 200 and 10,000 pixels sent in
//   command batches, in turns with a plain scalar loop doing the same per-pixel work on
//   the same triangles in buffers of the same formats;
// - the colour and depth clear, in turns with a memset of the same bytes;
// - large textured triangles (LINEAR, MODULATE) and one 640-pixel span through the chain;
// - DrawPixels and ReadPixels of a whole-window RGBA image beside a memcpy of its bytes.
// The program ends with the table of ratios (bench/ratios.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
#include "ratios.h"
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
    // One batch through the server's entry; true when it ran.
    bool Send(sim::IcdBatch& batch) { return client_.attention(hwnd_, batch) == 1; }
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

// ---- the triangles ------------------------------------------------------------------------------
// Right triangles with legs `leg` pixels (about leg² / 2 pixels each) along the axes,
// spread over the window, depths across the lower half of the range; each vertex has its
// colour (packed ARGB) and depth.
struct Triangle {
    float x, y;
    uint32_t z[3];
    uint32_t argb[3];
};

std::vector<Triangle> MakeTriangles(int count, float leg, uint32_t depthMax) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> px(0.0f, kWidth - leg - 1), py(0.0f, kHeight - leg - 1);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
    std::uniform_int_distribution<uint32_t> depth(0, depthMax / 2);
    std::vector<Triangle> out((size_t)count);
    for (Triangle& t : out) {
        t.x = px(rng);
        t.y = py(rng);
        const uint32_t z = depth(rng);
        for (int i = 0; i < 3; ++i) {
            t.z[i] = z + (uint32_t)i * 1000u;
            t.argb[i] = 0xFF000000u | colour(rng);
        }
    }
    return out;
}

// One group of separate triangles (a, a + (leg, 0), a + (0, leg)); textured ones carry
// w = q = 1 and s, t over about two repeats of the texture.
std::vector<uint8_t> TriangleGroup(const std::vector<Triangle>& triangles, float leg, bool textured) {
    const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED | (textured ? ICD_VTX_TEX4 : 0u);
    std::vector<uint8_t> bytes(sizeof(IcdVertexGroup) + triangles.size() * 3 * IcdVertexSize(flags));
    IcdVertexGroup head{(int16_t)(triangles.size() * 3), (uint16_t)flags, 0};
    memcpy(bytes.data(), &head, sizeof head);
    uint8_t* p = bytes.data() + sizeof head;
    for (const Triangle& t : triangles) {
        const float xs[3] = {t.x, t.x + leg, t.x}, ys[3] = {t.y, t.y, t.y + leg};
        for (int i = 0; i < 3; ++i) {
            IcdVertexData v;
            v.x = xs[i];
            v.y = ys[i];
            v.z = t.z[i];
            v.packedColor = t.argb[i];
            v.wstq[1] = xs[i] / 64.0f * 0.9f;
            v.wstq[2] = ys[i] / 64.0f * 0.9f;
            p += IcdWriteVertex(p, flags, v);
        }
    }
    return bytes;
}

// The sizes: legs, and how many triangles one batch draws.
struct Size {
    float leg;
    int count;
};
constexpr Size kSizes[] = {{6.0f, 1000}, {20.0f, 400}, {141.5f, 20}}; // 18, 200, 10,011 pixels

double Pixels(const Size& size) { return (double)size.count * size.leg * size.leg / 2; }

// The triangles through the server's entry, in as many batches as the client's batch
// memory needs: one group of separate triangles in each.
class TriangleBatch {
public:
    TriangleBatch(Rig& rig, const Size& size, bool textured) : rig_(rig) {
        const std::vector<Triangle> triangles = MakeTriangles(size.count, size.leg, rig.DepthMax());
        const uint32_t vertexBytes = IcdVertexSize(ICD_VTX_Z | ICD_VTX_PACKED | (textured ? ICD_VTX_TEX4 : 0u));
        // Room for the header, the message's own words and the end code.
        const size_t perBatch = (ICD_BATCH_BYTES - 256 - sizeof(IcdVertexGroup)) / (3 * vertexBytes);
        for (size_t first = 0; first < triangles.size(); first += perBatch) {
            const size_t end = std::min(triangles.size(), first + perBatch);
            groups_.push_back(TriangleGroup({triangles.begin() + (ptrdiff_t)first, triangles.begin() + (ptrdiff_t)end},
                                            size.leg, textured));
            batches_.emplace_back();
            batches_.back().addPrimitive(MSG_Triangles, 1, groups_.back().data(), (uint32_t)groups_.back().size());
        }
    }
    void operator()() {
        for (sim::IcdBatch& batch : batches_)
            if (!rig_.Send(batch)) abort();
    }

private:
    Rig& rig_;
    std::vector<std::vector<uint8_t>> groups_;
    std::vector<sim::IcdBatch> batches_;
};

// The large textured triangles alone. Arguments: size, bytes per pixel of the screen.
void BM_TexturedTriangles(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    Rig rig((uint32_t)state.range(1), true);
    if (!rig.ok() || !rig.DD()->texturing) return state.SkipWithError("context set-up failed");
    TriangleBatch draw(rig, size, true);
    for (auto _ : state) draw();
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * Pixels(size) / 1e6, benchmark::Counter::kIsRate);
}

// The limit: a plain scalar loop doing the per-pixel work of those triangles, a span per
// row, in buffers of the screen's formats (5-6-5 with 16-bit depth, 8-8-8-8 with 32-bit
// depth): step the depth and compare it with the stored one (LEQUAL), on a pass store it
// and the colour, rounded, held in range and packed, and step the colour.
template <typename Px, typename Z>
class ReferenceLoop {
public:
    static constexpr int kBits[3] = {sizeof(Px) == 2 ? 5 : 8, sizeof(Px) == 2 ? 6 : 8, sizeof(Px) == 2 ? 5 : 8};

    explicit ReferenceLoop(uint32_t depthMax) : color_(kWidth * kHeight), depth_(kWidth * kHeight, (Z)depthMax) {}

    [[gnu::noinline]] void Draw(const Triangle& t, float leg) {
        // The planes of the three colour channels and of the depth, from the vertices a,
        // a + (leg, 0), a + (0, leg).
        float c[3], dcdx[3], dcdy[3];
        for (int k = 0; k < 3; ++k) {
            const float a = Channel(t.argb[0], k), b = Channel(t.argb[1], k), d = Channel(t.argb[2], k);
            c[k] = a;
            dcdx[k] = (b - a) / leg;
            dcdy[k] = (d - a) / leg;
        }
        const float dzdxF = ((float)t.z[1] - (float)t.z[0]) / leg, dzdyF = ((float)t.z[2] - (float)t.z[0]) / leg;
        const int32_t dz = (int32_t)dzdxF;
        const int32_t y0 = (int32_t)std::ceil(t.y - 0.5f), y1 = (int32_t)std::ceil(t.y + leg - 0.5f);
        for (int32_t y = y0; y < y1; ++y) {
            const float dy = (float)y + 0.5f - t.y;
            const int32_t x0 = (int32_t)std::ceil(t.x - 0.5f), x1 = (int32_t)std::ceil(t.x + leg - dy - 0.5f);
            const float dx = (float)x0 + 0.5f - t.x;
            float r = c[0] + dcdx[0] * dx + dcdy[0] * dy, g = c[1] + dcdx[1] * dx + dcdy[1] * dy,
                  b = c[2] + dcdx[2] * dx + dcdy[2] * dy;
            uint32_t z = (uint32_t)((float)t.z[0] + dzdxF * dx + dzdyF * dy);
            Px* pixel = &color_[(size_t)y * kWidth];
            Z* element = &depth_[(size_t)y * kWidth];
            for (int32_t x = x0; x < x1; ++x) {
                if ((Z)z <= element[x]) {
                    element[x] = (Z)z;
                    pixel[x] = (Px)(Pack(r, 0) | Pack(g, 1) | Pack(b, 2) | (sizeof(Px) == 4 ? 0xFF000000u : 0u));
                }
                z += (uint32_t)dz;
                r += dcdx[0];
                g += dcdx[1];
                b += dcdx[2];
            }
        }
    }

private:
    // A packed channel in buffer units.
    static float Channel(uint32_t argb, int k) {
        return (float)(((argb >> (16 - 8 * k)) & 0xFFu) >> (8 - kBits[k]));
    }
    static uint32_t Pack(float c, int k) {
        int32_t v = (int32_t)(c + 0.5f);
        const int32_t max = (1 << kBits[k]) - 1;
        v = v < 0 ? 0 : v > max ? max : v;
        const int shift = k == 0 ? kBits[1] + kBits[2] : k == 1 ? kBits[2] : 0;
        return (uint32_t)v << shift;
    }
    std::vector<Px> color_;
    std::vector<Z> depth_;
};

// The triangles through the server (b) in turns with the reference loop (a): a/b is the
// server's speed against the limit. Arguments: size, bytes per pixel of the screen.
template <typename Px, typename Z>
void TrianglesAndReference(benchmark::State& state, const Size& size) {
    Rig rig(sizeof(Px));
    if (!rig.ok()) return state.SkipWithError("context set-up failed");
    const std::vector<Triangle> triangles = MakeTriangles(size.count, size.leg, rig.DepthMax());
    ReferenceLoop<Px, Z> loop(rig.DepthMax());
    TriangleBatch draw(rig, size, false);
    bench::Pair(
        state, 1,
        [&] {
            for (const Triangle& t : triangles) loop.Draw(t, size.leg);
            benchmark::ClobberMemory();
        },
        draw);
    state.counters["b Mpix/s"] = Pixels(size) / state.counters["b us"];
}

void BM_Triangles(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    if (state.range(1) == 2)
        TrianglesAndReference<uint16_t, uint16_t>(state, size);
    else
        TrianglesAndReference<uint32_t, uint32_t>(state, size);
}

// ---- clears -------------------------------------------------------------------------------------
// Colour and depth of the whole window (a) in turns with a memset of the same bytes, the
// back buffer's rows and the depth buffer's (b): a/b is the clear's cost over memset's.
// Argument: bytes per pixel of the screen.
void BM_Clear(benchmark::State& state) {
    Rig rig((uint32_t)state.range(0));
    if (!rig.ok()) return state.SkipWithError("context set-up failed");
    DDContext* dd = rig.DD();
    const auto clear = reinterpret_cast<DDClearBuffersProc>(dd->clearProc);
    const IcdBufferHead& color = dd->backBuffer->head;
    const IcdDepthBuffer& depth = dd->depthBuffer;
    const size_t colorBytes = (size_t)color.outerWidth * color.height * color.elementSize;
    const size_t depthBytes = (size_t)depth.outerWidth * depth.height * depth.elementSize;
    bench::Pair(
        state, 4, [&] { clear(dd, 0x4100); },
        [&] {
            memset(color.base, 0x5A, colorBytes);
            memset(depth.base, 0xFF, depthBytes);
            benchmark::ClobberMemory();
        });
}

// One smooth, depth-tested span of 640 pixels from stage 0 to the colour store.
void BM_Span640(benchmark::State& state) {
    Rig rig((uint32_t)state.range(0));
    if (!rig.ok()) return state.SkipWithError("context set-up failed");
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

void SizesAndDepths(benchmark::internal::Benchmark* b) {
    for (int64_t size = 0; size < 3; ++size)
        for (int64_t bytes : {2, 4}) b->Args({size, bytes});
}
BENCHMARK(BM_Triangles)->Apply(SizesAndDepths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedTriangles)->Args({2, 2})->Args({2, 4})->Unit(benchmark::kMicrosecond);
// Argument: bytes per pixel of the screen.
BENCHMARK(BM_Clear)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Span640)->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DrawPixels)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixels)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMicrosecond);

// Triangles: the reference's time over the server's (speed against the limit, aim >= 1
// for large ones); 16 bits over 32 bits (the server's time per pixel, aim <= 1); clears:
// the clear's time over memset's (aim <= 1.3).
const std::vector<bench::Ratio> kRatios = {
    {"small triangles 16 bpp: reference / server", {"BM_Triangles/0/2", "a/b"}},
    {"small triangles 32 bpp: reference / server", {"BM_Triangles/0/4", "a/b"}},
    {"medium triangles 16 bpp: reference / server", {"BM_Triangles/1/2", "a/b"}},
    {"medium triangles 32 bpp: reference / server", {"BM_Triangles/1/4", "a/b"}},
    {"large triangles 16 bpp: reference / server (aim >= 1)", {"BM_Triangles/2/2", "a/b"}},
    {"large triangles 32 bpp: reference / server (aim >= 1)", {"BM_Triangles/2/4", "a/b"}},
    {"large triangles: server 16 bpp / 32 bpp time (aim <= 1)", {"BM_Triangles/2/2", "b us"},
     {"BM_Triangles/2/4", "b us"}},
    {"clear 16 bpp: clear / memset (aim <= 1.3)", {"BM_Clear/2", "a/b"}},
    {"clear 32 bpp: clear / memset (aim <= 1.3)", {"BM_Clear/4", "a/b"}},
};

} // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, kRatios); }
