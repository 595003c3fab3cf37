// The software rasterizer's speed on a 640 × 480 window of the simulated machine with the
// hardware off, at 16 and 32 bits per pixel, side by side with what bounds it:
// - depth-tested (LEQUAL) Gouraud triangles of about 18, 200 and 10,000 pixels sent in
//   command batches, in turns with a plain scalar loop doing the same per-pixel work on
//   the same triangles in buffers of the same formats (the 18-pixel row is a pass of
//   1,000 triangles, where the costs of a batch and of a pass show);
// - medium and large textured triangles (256 × 256 RGBA texture with its mipmap chain,
//   LINEAR or LINEAR_MIPMAP_LINEAR, REPEAT, MODULATE, 1.5 texels a pixel) in turns with a
//   plain scalar loop doing the same filter, environment, depth test and store, and the
//   mipmapped ones again at 1.2, 2, 3.5 and 8 texels a pixel (other levels of detail);
// - in the same turns, every triangle row also drawn by llvmpipe on one thread through
//   OSMesa (llvmpipe.h): the same triangles, colours, depths and texture coordinates, the
//   same texture and filters, into a 640 × 480 image of the same format (5-6-5 with a
//   16-bit depth buffer, 8-8-8-8 with a 24-bit one), smooth, LEQUAL, no dither; the column
//   is left out, saying why, where OSMesa is not installed;
// - the colour and depth clear sent as a batch through the escape entry (640 × 480 and
//   1280 × 1024), in turns with a memset of the same bytes;
// - DrawPixels and ReadPixels of a whole-window RGBA image in the identity state, in turns
//   with a memcpy of its bytes;
// - a narrow triangle reaching 1,000 or 30,000 rows above and below the window, in turns
//   with two triangles inside the window covering the same pixels: the rows outside cost
//   nothing.
// The program ends with the table of ratios (bench/ratios.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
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
#include "llvmpipe.h"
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
constexpr int kTextureSize = 256;
constexpr int kTextureLevels = 9; // 256 × 256 down to 1 × 1

// Texels of level 0 a pixel steps over, unless a row says otherwise: between levels 0 and
// 1 for the mipmap filter.
constexpr float kTexelsPerPixel = 1.5f;

// What the context textures with: nothing, or a kTextureSize² RGBA texture with its mipmap
// chain in one of the states of the textured rows (its filters, wrap, environment, and the
// blending, fog or alpha test after it), and the texels of level 0 a pixel steps over.
struct Texturing {
    const char* name; // null: no texture
    llvmpipe::TextureState state;
    float texelsPerPixel = kTexelsPerPixel;
    bool textured() const { return name != nullptr; }
    bool mipmapped() const {
        return state.filter == llvmpipe::Filter::kMipmapLinear || state.filter == llvmpipe::Filter::kNearestMipmapNearest;
    }
    bool nearest() const {
        return state.filter == llvmpipe::Filter::kNearest || state.filter == llvmpipe::Filter::kNearestMipmapNearest;
    }
};
constexpr Texturing kUntextured{nullptr, {}};
using llvmpipe::Env;
using llvmpipe::Filter;
// The textured rows' states: as first benchmarked (LINEAR or LINEAR_MIPMAP_LINEAR, REPEAT,
// MODULATE), then one thing changed in each.
const Texturing kTexturings[] = {
    {"LINEAR", {Filter::kLinear}},
    {"LINEAR_MIPMAP_LINEAR", {Filter::kMipmapLinear}},
    {"NEAREST", {Filter::kNearest}},
    {"NEAREST_MIPMAP_NEAREST", {Filter::kNearestMipmapNearest}},
    {"LINEAR CLAMP", {Filter::kLinear, true}},
    {"LINEAR_MIPMAP_LINEAR CLAMP", {Filter::kMipmapLinear, true}},
    {"LINEAR blended", {Filter::kLinear, false, Env::kModulate, true}},
    {"LINEAR_MIPMAP_LINEAR blended", {Filter::kMipmapLinear, false, Env::kModulate, true}},
    {"LINEAR DECAL", {Filter::kLinear, false, Env::kDecal}},
    {"LINEAR REPLACE", {Filter::kLinear, false, Env::kReplace}},
    {"LINEAR fog", {Filter::kLinear, false, Env::kModulate, false, true}},
    {"LINEAR alpha test", {Filter::kLinear, false, Env::kModulate, false, false, true}},
};
constexpr int kTexturingCount = (int)(sizeof kTexturings / sizeof kTexturings[0]);

// The texels of one level: hashed colours, opaque, or with hashed alphas too (for the rows
// that blend or test alpha).
std::vector<uint32_t> LevelTexels(int size, bool alphas = false) {
    std::vector<uint32_t> texels((size_t)size * size);
    for (uint32_t i = 0; i < texels.size(); ++i) {
        const uint32_t hash = (i + (uint32_t)size) * 2654435761u;
        texels[i] = (alphas ? hash << 24 : 0xFF000000u) | hash >> 8;
    }
    return texels;
}

// A window with a double-buffered RGBA context with a depth buffer made current, the
// context initialised and validated by a first batch: smooth shading, the enables given
// (by default the depth test alone), depth function LEQUAL (so the same triangles pass
// again on every iteration and keep writing), both buffers cleared.
class Rig {
public:
    explicit Rig(uint32_t bytesPerPixel, const Texturing& texturing = kUntextured, int width = kWidth,
                 int height = kHeight, uint32_t enables = ENABLE_DEPTH_TEST)
        : machine_(Config(bytesPerPixel, width, height)), bytesPerPixel_(bytesPerPixel) {
        PlatUserReset();
        PlatUserSetScreenSize(width, height);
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
        hwnd_ = CreateWindowExA(0, "SoftBenchWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 0,
                                nullptr);
        client_.setPixelFormat(hwnd_, 2, &surface_);
        gc_ = client_.createContext(2);
        client_.makeCurrent(0x77, gc_, hwnd_);
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        batch.addWord(MSG_ShadingModel, 0x1D01);
        const bool textured = texturing.textured();
        const llvmpipe::TextureState& t = texturing.state;
        if (textured)
            enables |= ENABLE_TEXTURE_2D | (t.blend ? ENABLE_BLEND : 0u) | (t.fog ? ENABLE_FOG : 0u) |
                       (t.alphaTest ? ENABLE_ALPHA_TEST : 0u);
        batch.addWord(MSG_Enable, enables);
        if (textured) AddTexture(batch, texturing);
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
    uint32_t BytesPerPixel() const { return bytesPerPixel_; }
    // The texels of a level, rows of kTextureSize >> level words.
    const std::vector<uint32_t>& Texels(int level) const { return texels_[(size_t)level]; }

private:
    void AddTexture(sim::IcdBatch& batch, const Texturing& texturing) {
        const llvmpipe::TextureState& t = texturing.state;
        batch.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 1, 1, 0};
        const uint32_t min[] = {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST};
        const uint32_t wrap = t.clamp ? GL_CLAMP : GL_REPEAT;
        const uint32_t params[][2] = {{GL_TEXTURE_MIN_FILTER, min[(int)t.filter]},
                                      {GL_TEXTURE_MAG_FILTER, texturing.nearest() ? GL_NEAREST : GL_LINEAR},
                                      {GL_TEXTURE_WRAP_S, wrap},
                                      {GL_TEXTURE_WRAP_T, wrap}};
        for (const auto& [pname, value] : params) {
            auto& m = batch.add<MsgTexParameterfv>(MSG_TexParameterfv);
            m.target = GL_TEXTURE_2D;
            m.pname = pname;
            m.values[0] = (float)value;
        }
        const uint32_t env[] = {GL_MODULATE, GL_DECAL, GL_REPLACE};
        auto& e = batch.add<MsgTexEnvfv>(MSG_TexEnvfv);
        e.target = GL_TEXTURE_ENV;
        e.pname = GL_TEXTURE_ENV_MODE;
        e.values[0] = (float)env[(int)t.env];
        if (t.blend) batch.add<MsgThreeWords>(MSG_BlendFunc) = {MSG_BlendFunc, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0};
        if (t.alphaTest) batch.add<MsgWordFloat>(MSG_AlphaFunc) = {MSG_AlphaFunc, GL_GREATER, 0.5f, 0};
        if (t.fog) {
            // LINEAR from 0 to 1 of the eye distance, the colour of llvmpipe's row.
            const float fog[10] = {0.0f, 0.7f, 0.45f, 0.1f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
            auto& m = batch.add<MsgFog>(MSG_Fog);
            memcpy(m.block, fog, sizeof m.block);
            m.block[0] = GL_LINEAR;
        }
        int levels = 0;
        while ((kTextureSize >> levels) > 0) ++levels;
        texels_.resize((size_t)levels);
        images_.resize((size_t)levels);
        for (int level = 0; level < levels; ++level) {
            const int size = kTextureSize >> level;
            texels_[(size_t)level] = LevelTexels(size, t.blend || t.alphaTest);
            TextureImage& image = images_[(size_t)level];
            image.data = texels_[(size_t)level].data();
            image.width = image.height = image.fullWidth = image.fullHeight = size;
            image.widthF = image.heightF = (float)size;
            image.widthLog2 = 8 - level;
            image.requestedFormat = image.baseFormat = image.storageFormat = GL_RGBA;
            auto& m = batch.add<MsgTexImage2D>(MSG_TexImage2D);
            m.target = GL_TEXTURE_2D;
            m.level = (uint32_t)level;
            m.components = 4;
            m.width = m.height = size;
            m.maxLevel = (uint32_t)levels - 1;
            m.levelRecord = reinterpret_cast<uintptr_t>(&image);
        }
    }
    static sim::MachineConfig Config(uint32_t bytesPerPixel, int width, int height) {
        sim::MachineConfig config;
        config.board.bytesPerPixel = bytesPerPixel;
        config.board.width = (uint32_t)width;
        config.board.height = (uint32_t)height;
        config.board.memorySize = 16u << 20;
        return config;
    }
    sim::Machine machine_;
    uint32_t bytesPerPixel_;
    sim::IcdClient client_{ClientGLDrvEscape};
    DCISURFACEINFO surface_{};
    HWND hwnd_ = 0;
    IcdContext* gc_ = nullptr;
    bool ok_ = false;
    std::vector<std::vector<uint32_t>> texels_;
    std::vector<TextureImage> images_;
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

// The vertex layout of a row: fogged ones carry the eye distance (the depth as a fraction).
uint32_t VertexFlags(const Texturing& texturing) {
    return ICD_VTX_Z | ICD_VTX_PACKED | (texturing.textured() ? ICD_VTX_TEX4 : 0u) |
           (texturing.state.fog ? ICD_VTX_FOG : 0u);
}

// One group of separate triangles (a, a + (leg, 0), a + (0, leg)); textured ones carry
// w = q = 1 and s, t of the texturing's texels a pixel.
std::vector<uint8_t> TriangleGroup(const std::vector<Triangle>& triangles, float leg, const Texturing& texturing,
                                   uint32_t depthMax) {
    const uint32_t flags = VertexFlags(texturing);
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
            v.wstq[1] = xs[i] * (texturing.texelsPerPixel / kTextureSize);
            v.wstq[2] = ys[i] * (texturing.texelsPerPixel / kTextureSize);
            v.fog = (float)((double)t.z[i] / depthMax);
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
    TriangleBatch(Rig& rig, const Size& size, const Texturing& texturing) : rig_(rig) {
        const std::vector<Triangle> triangles = MakeTriangles(size.count, size.leg, rig.DepthMax());
        const uint32_t vertexBytes = IcdVertexSize(VertexFlags(texturing));
        // Room for the header, the message's own words and the end code.
        const size_t perBatch = (ICD_BATCH_BYTES - 256 - sizeof(IcdVertexGroup)) / (3 * vertexBytes);
        for (size_t first = 0; first < triangles.size(); first += perBatch) {
            const size_t end = std::min(triangles.size(), first + perBatch);
            groups_.push_back(TriangleGroup({triangles.begin() + (ptrdiff_t)first, triangles.begin() + (ptrdiff_t)end},
                                            size.leg, texturing, rig.DepthMax()));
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

// The limit: a plain scalar loop doing the per-pixel work of those triangles, a span per
// row, in buffers of the screen's formats (5-6-5 with 16-bit depth, 8-8-8-8 with 32-bit
// depth): step the depth and compare it with the stored one (LEQUAL), on a pass store it
// and the colour, rounded, held in range and packed, and step the colour.
// The buffer formats of the plain loops: 5-6-5 or 8-8-8-8 channels.
template <typename Px>
struct Format {
    static constexpr int kBits[3] = {sizeof(Px) == 2 ? 5 : 8, sizeof(Px) == 2 ? 6 : 8, sizeof(Px) == 2 ? 5 : 8};
    // A packed channel in buffer units.
    static float Channel(uint32_t argb, int k) {
        return (float)(((argb >> (16 - 8 * k)) & 0xFFu) >> (8 - kBits[k]));
    }
    // A channel rounded, held in range and placed; and the pixel of three.
    static uint32_t Pack(float c, int k) {
        int32_t v = (int32_t)(c + 0.5f);
        const int32_t max = (1 << kBits[k]) - 1;
        v = v < 0 ? 0 : v > max ? max : v;
        const int shift = k == 0 ? kBits[1] + kBits[2] : k == 1 ? kBits[2] : 0;
        return (uint32_t)v << shift;
    }
    static Px Pixel(float r, float g, float b) {
        return (Px)(Pack(r, 0) | Pack(g, 1) | Pack(b, 2) | (sizeof(Px) == 4 ? 0xFF000000u : 0u));
    }
};

// The planes of a triangle's three colour channels and its depth, from the vertices a,
// a + (leg, 0), a + (0, leg).
template <typename Px>
struct Planes {
    float c[3], dcdx[3], dcdy[3], dzdx, dzdy;
    Planes(const Triangle& t, float leg) {
        for (int k = 0; k < 3; ++k) {
            const float a = Format<Px>::Channel(t.argb[0], k), b = Format<Px>::Channel(t.argb[1], k),
                        d = Format<Px>::Channel(t.argb[2], k);
            c[k] = a;
            dcdx[k] = (b - a) / leg;
            dcdy[k] = (d - a) / leg;
        }
        dzdx = ((float)t.z[1] - (float)t.z[0]) / leg;
        dzdy = ((float)t.z[2] - (float)t.z[0]) / leg;
    }
};

// The rows of a triangle: visit(y, x0, x1, dx, dy) for the pixels [x0, x1) of row y, the
// first one's centre (dx, dy) from the vertex a.
template <typename Visit>
inline void ForEachRow(const Triangle& t, float leg, Visit visit) {
    const int32_t y0 = (int32_t)std::ceil(t.y - 0.5f), y1 = (int32_t)std::ceil(t.y + leg - 0.5f);
    for (int32_t y = y0; y < y1; ++y) {
        const float dy = (float)y + 0.5f - t.y;
        const int32_t x0 = (int32_t)std::ceil(t.x - 0.5f), x1 = (int32_t)std::ceil(t.x + leg - dy - 0.5f);
        visit(y, x0, x1, (float)x0 + 0.5f - t.x, dy);
    }
}

template <typename Px, typename Z>
class ReferenceLoop {
public:
    explicit ReferenceLoop(uint32_t depthMax) : color_(kWidth * kHeight), depth_(kWidth * kHeight, (Z)depthMax) {}

    [[gnu::noinline]] void Draw(const Triangle& t, float leg) {
        const Planes<Px> p(t, leg);
        const int32_t dz = (int32_t)p.dzdx;
        ForEachRow(t, leg, [&](int32_t y, int32_t x0, int32_t x1, float dx, float dy) {
            float r = p.c[0] + p.dcdx[0] * dx + p.dcdy[0] * dy, g = p.c[1] + p.dcdx[1] * dx + p.dcdy[1] * dy,
                  b = p.c[2] + p.dcdx[2] * dx + p.dcdy[2] * dy;
            uint32_t z = (uint32_t)((float)t.z[0] + p.dzdx * dx + p.dzdy * dy);
            Px* pixel = &color_[(size_t)y * kWidth];
            Z* element = &depth_[(size_t)y * kWidth];
            for (int32_t x = x0; x < x1; ++x) {
                if ((Z)z <= element[x]) {
                    element[x] = (Z)z;
                    pixel[x] = Format<Px>::Pixel(r, g, b);
                }
                z += (uint32_t)dz;
                r += p.dcdx[0];
                g += p.dcdx[1];
                b += p.dcdx[2];
            }
        });
    }

private:
    std::vector<Px> color_;
    std::vector<Z> depth_;
};

// ---- llvmpipe ---------------------------------------------------------------------------------------
// The triangles as llvmpipe's vertices: the corners TriangleGroup sends, depths as fractions
// of the server's depth range.
std::vector<llvmpipe::Vertex> LlvmpipeVertices(const std::vector<Triangle>& triangles, float leg, uint32_t depthMax,
                                               const Texturing& texturing) {
    const float step = texturing.texelsPerPixel / kTextureSize;
    std::vector<llvmpipe::Vertex> out;
    for (const Triangle& t : triangles) {
        const float xs[3] = {t.x, t.x + leg, t.x}, ys[3] = {t.y, t.y, t.y + leg};
        for (int i = 0; i < 3; ++i)
            out.push_back({xs[i], ys[i], (float)((double)t.z[i] / depthMax), t.argb[i],
                           xs[i] * step, ys[i] * step});
    }
    return out;
}

// Why llvmpipe's column is empty, or nothing.
std::string& LlvmpipeMissing() {
    static std::string why;
    return why;
}

// The scene of a row, textured like the rig; null (and LlvmpipeMissing says why) without it.
std::unique_ptr<llvmpipe::Scene> LlvmpipeScene(const Rig& rig, uint32_t bytesPerPixel, const Texturing& texturing) {
    std::string why;
    std::unique_ptr<llvmpipe::Scene> scene = llvmpipe::Scene::Make(kWidth, kHeight, (int)bytesPerPixel, &why);
    if (!scene) {
        LlvmpipeMissing() = why;
        return nullptr;
    }
    if (texturing.textured()) {
        std::vector<const std::vector<uint32_t>*> levels;
        for (int level = 0; (kTextureSize >> level) > 0; ++level) levels.push_back(&rig.Texels(level));
        scene->Texture(levels, kTextureSize, texturing.state);
    }
    return scene;
}

// The triangles of `size` through the server (b) in turns with `loop` drawing the same ones
// (a) and llvmpipe drawing them too (c): a/b and c/b are the server's speed against each.
template <typename Loop>
void TrianglesAgainst(benchmark::State& state, Rig& rig, Loop& loop, const Size& size, const Texturing& texturing) {
    const std::vector<Triangle> triangles = MakeTriangles(size.count, size.leg, rig.DepthMax());
    TriangleBatch draw(rig, size, texturing);
    std::unique_ptr<llvmpipe::Scene> scene = LlvmpipeScene(rig, rig.BytesPerPixel(), texturing);
    const std::vector<llvmpipe::Vertex> vertices = LlvmpipeVertices(triangles, size.leg, rig.DepthMax(), texturing);
    std::function<void()> third;
    if (scene) third = [&] { scene->Draw(vertices); };
    if (scene) third(); // llvmpipe compiles its shaders at the first draw
    bench::Trio(
        state, 1,
        [&] {
            for (const Triangle& t : triangles) loop.Draw(t, size.leg);
            benchmark::ClobberMemory();
        },
        draw, third);
    state.counters["b Mpix/s"] = Pixels(size) / state.counters["b us"];
}

// Arguments: size, bytes per pixel of the screen.
template <typename Px, typename Z>
void TrianglesAndReference(benchmark::State& state, const Size& size) {
    Rig rig(sizeof(Px));
    if (!rig.ok()) return state.SkipWithError("context set-up failed");
    ReferenceLoop<Px, Z> loop(rig.DepthMax());
    TrianglesAgainst(state, rig, loop, size, kUntextured);
}

void BM_Triangles(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    if (state.range(1) == 2)
        TrianglesAndReference<uint16_t, uint16_t>(state, size);
    else
        TrianglesAndReference<uint32_t, uint32_t>(state, size);
}

// ---- textured triangles -------------------------------------------------------------------------
// The limit of the textured row: a plain scalar loop doing the per-pixel work of the
// textured triangles on the same spans as ReferenceLoop, in buffers of the screen's formats:
// the depth test (LEQUAL), and on a pass the level of detail of the pixel (rho, the squared
// texels a pixel covers, from the texture coordinates one pixel either side), the fetch of
// one level (NEAREST or bilinear, REPEAT or CLAMP with the border; mipmapped: the nearest
// level, or two levels mixed by the fraction of lambda = log2(rho) / 2), the environment
// (MODULATE, DECAL or REPLACE), the fog, the alpha test, the blend with the old pixel, the
// channels rounded, held in range, packed and stored with the depth.
template <typename Px, typename Z>
class TexturedReferenceLoop {
public:
    TexturedReferenceLoop(const Rig& rig, uint32_t depthMax, const Texturing& texturing)
        : t_(texturing.state), step_(texturing.texelsPerPixel / kTextureSize), mipmap_(texturing.mipmapped()),
          nearest_(texturing.nearest()), depthMax_(depthMax),
          color_(kWidth * kHeight), depth_(kWidth * kHeight, (Z)depthMax) {
        for (int level = 0; (kTextureSize >> level) > 0; ++level) levels_.push_back(&rig.Texels(level));
    }

    [[gnu::noinline]] void Draw(const Triangle& t, float leg) {
        const Planes<Px> p(t, leg);
        const int32_t dz = (int32_t)p.dzdx;
        const float dstdx = step_; // s along x, t along y
        const float s0 = t.x * dstdx, t0 = t.y * dstdx;
        ForEachRow(t, leg, [&](int32_t y, int32_t x0, int32_t x1, float dx, float dy) {
            float c[3] = {p.c[0] + p.dcdx[0] * dx + p.dcdy[0] * dy, p.c[1] + p.dcdx[1] * dx + p.dcdy[1] * dy,
                          p.c[2] + p.dcdx[2] * dx + p.dcdy[2] * dy};
            float s = s0 + dstdx * dx;
            const float tt = t0 + dstdx * dy;
            uint32_t z = (uint32_t)((float)t.z[0] + p.dzdx * dx + p.dzdy * dy);
            Px* pixel = &color_[(size_t)y * kWidth];
            Z* element = &depth_[(size_t)y * kWidth];
            for (int32_t x = x0; x < x1; ++x) {
                if ((Z)z <= element[x]) {
                    float texel[4];
                    Filter(s, tt, dstdx, texel);
                    // A pixel the alpha test rejects leaves depth as it was.
                    if (Shade(c, texel, (float)z / (float)depthMax_, &pixel[x])) element[x] = (Z)z;
                }
                z += (uint32_t)dz;
                for (int k = 0; k < 3; ++k) c[k] += p.dcdx[k];
                s += dstdx;
            }
        });
    }

private:
    // The environment, fog, alpha test and blend of one pixel, stored unless the alpha test
    // rejects it (false).
    bool Shade(const float* colour, const float* texel, float distance, Px* pixel) const {
        float c[3], alpha = texel[3];
        for (int k = 0; k < 3; ++k) {
            const float top = (float)((1 << Format<Px>::kBits[k]) - 1);
            if (t_.env == Env::kModulate) c[k] = colour[k] * texel[k];
            if (t_.env == Env::kDecal) c[k] = colour[k] * (1.0f - texel[3]) + top * texel[k] * texel[3];
            if (t_.env == Env::kReplace) c[k] = top * texel[k];
            if (t_.fog) {
                const float f = std::min(1.0f, std::max(0.0f, 1.0f - distance));
                c[k] = c[k] * f + kFogColour[k] * top * (1.0f - f);
            }
        }
        if (t_.env == Env::kDecal) alpha = 1.0f;
        if (t_.alphaTest && !(alpha > 0.5f)) return false;
        if (t_.blend) {
            const uint32_t old = *pixel;
            for (int k = 0; k < 3; ++k) {
                const int bits = Format<Px>::kBits[k];
                const int shift = k == 0 ? Format<Px>::kBits[1] + Format<Px>::kBits[2] : k == 1 ? Format<Px>::kBits[2] : 0;
                c[k] = c[k] * alpha + (float)(old >> shift & ((1u << bits) - 1)) * (1.0f - alpha);
            }
        }
        *pixel = Format<Px>::Pixel(c[0], c[1], c[2]);
        return true;
    }
    // The texel at (s, t) by the filter; `step` the change of s along x and of t along y.
    void Filter(float s, float t, float step, float* out) const {
        if (!mipmap_) return Sample(0, s, t, out);
        // The coordinates one pixel either side, in texels of level 0.
        const float du = ((s + step) - (s - step)) * kTextureSize, dv = ((t + step) - (t - step)) * kTextureSize;
        const float rho = std::max(du * du, dv * dv) * 0.25f;
        if (rho <= 1.0f) return Sample(0, s, t, out);
        const float lambda = 0.5f * std::log2(rho);
        const int level = (int)lambda;
        if (nearest_) return Sample(std::min((int)(lambda + 0.5f), kTextureLevels - 1), s, t, out);
        const float f = lambda - (float)level;
        float a[4], b[4];
        Sample(level, s, t, a);
        Sample(level + 1, s, t, b);
        for (int k = 0; k < 4; ++k) out[k] = (1.0f - f) * a[k] + f * b[k];
    }
    // The texel index of a coordinate along an axis: wrapped, or -1 outside a clamped level.
    int Index(int i, int size) const {
        if (!t_.clamp) return i & (size - 1);
        return i < 0 || i >= size ? -1 : i;
    }
    float Channel(const uint32_t* texels, int size, int i, int j, int k) const {
        if (i < 0 || j < 0) return 0.0f; // the border colour
        return (float)((texels[j * size + i] >> (k == 3 ? 24 : 16 - 8 * k)) & 0xFFu) * (1.0f / 255.0f);
    }
    // The nearest or bilinear texel of one level, the channels 0 to 1.
    void Sample(int level, float s, float t, float* out) const {
        const int size = kTextureSize >> level;
        const uint32_t* texels = levels_[(size_t)level]->data();
        if (t_.clamp) {
            s = std::min(1.0f, std::max(0.0f, s));
            t = std::min(1.0f, std::max(0.0f, t));
        }
        if (nearest_) {
            const int i = std::min((int)(s * (float)size), size - 1) & (size - 1);
            const int j = std::min((int)(t * (float)size), size - 1) & (size - 1);
            for (int k = 0; k < 4; ++k) out[k] = Channel(texels, size, i, j, k);
            return;
        }
        const float u = s * (float)size - 0.5f, v = t * (float)size - 0.5f;
        const float fu = std::floor(u), fv = std::floor(v);
        const float a = u - fu, b = v - fv;
        const int i0 = Index((int)fu, size), i1 = Index((int)fu + 1, size);
        const int j0 = Index((int)fv, size), j1 = Index((int)fv + 1, size);
        const float weight[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
        for (int k = 0; k < 4; ++k)
            out[k] = weight[0] * Channel(texels, size, i0, j0, k) + weight[1] * Channel(texels, size, i1, j0, k) +
                     weight[2] * Channel(texels, size, i0, j1, k) + weight[3] * Channel(texels, size, i1, j1, k);
    }
    static constexpr float kFogColour[3] = {0.7f, 0.45f, 0.1f};
    llvmpipe::TextureState t_;
    float step_;
    bool mipmap_, nearest_;
    uint32_t depthMax_;
    std::vector<const std::vector<uint32_t>*> levels_;
    std::vector<Px> color_;
    std::vector<Z> depth_;
};

template <typename Px, typename Z>
void TexturedAndReference(benchmark::State& state, const Size& size, const Texturing& texturing) {
    Rig rig(sizeof(Px), texturing);
    if (!rig.ok() || !rig.DD()->texturing) return state.SkipWithError("context set-up failed");
    TexturedReferenceLoop<Px, Z> loop(rig, rig.DepthMax(), texturing);
    TrianglesAgainst(state, rig, loop, size, texturing);
}

// The textured triangles through the server (b) in turns with their reference loop (a) and
// llvmpipe (c). Arguments: size (1 medium, 2 large); the state (kTexturings); bytes per pixel
// of the screen.
void BM_TexturedTriangles(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const Texturing& texturing = kTexturings[state.range(1)];
    if (state.range(2) == 2)
        TexturedAndReference<uint16_t, uint16_t>(state, size, texturing);
    else
        TexturedAndReference<uint32_t, uint32_t>(state, size, texturing);
}

// The mipmapped rows at other levels of detail: LINEAR_MIPMAP_LINEAR as in kTexturings, at
// these texels of level 0 a pixel (1.5 is the textured rows' own), each a different pair
// of levels and fraction.
constexpr float kMipmapScales[] = {1.2f, 2.0f, 3.5f, 8.0f};
constexpr int kMipmapScaleCount = (int)std::size(kMipmapScales);
constexpr int kMipmapped = 1; // LINEAR_MIPMAP_LINEAR in kTexturings

// The same three. Arguments: size (1 medium, 2 large); the scale (kMipmapScales); bytes per
// pixel of the screen.
void BM_MipmapLevels(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    Texturing texturing = kTexturings[kMipmapped];
    texturing.texelsPerPixel = kMipmapScales[state.range(1)];
    if (state.range(2) == 2)
        TexturedAndReference<uint16_t, uint16_t>(state, size, texturing);
    else
        TexturedAndReference<uint32_t, uint32_t>(state, size, texturing);
}

// ---- clears -------------------------------------------------------------------------------------
// Window sizes of the clear rows.
constexpr int kClearSizes[2][2] = {{640, 480}, {1280, 1024}};

// The colour and depth clear of the whole window sent as a batch through the escape entry
// (a) in turns with a memset of the same bytes, the back buffer's rows and the depth
// buffer's (b): a/b is the clear's cost over memset's. Arguments: window size, bytes per
// pixel of the screen.
void BM_ClearBatch(benchmark::State& state) {
    const int* size = kClearSizes[state.range(0)];
    Rig rig((uint32_t)state.range(1), kUntextured, size[0], size[1]);
    if (!rig.ok()) return state.SkipWithError("context set-up failed");
    DDContext* dd = rig.DD();
    const IcdBufferHead& color = dd->backBuffer->head;
    const IcdDepthBuffer& depth = dd->depthBuffer;
    const size_t colorBytes = (size_t)color.outerWidth * color.height * color.elementSize;
    const size_t depthBytes = (size_t)depth.outerWidth * depth.height * depth.elementSize;
    sim::IcdBatch batch;
    batch.addWord(MSG_Clear, 0x4100);
    batch.end();
    bench::Pair(
        state, 4,
        [&] {
            if (!rig.Send(batch)) abort();
        },
        [&] {
            memset(color.base, 0x5A, colorBytes);
            memset(depth.base, 0xFF, depthBytes);
            benchmark::ClobberMemory();
        });
}

// The clear procedure alone, the same pair.
void BM_ClearProc(benchmark::State& state) {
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
// A 640 × 480 RGBA image of bytes, drawn at the window's origin or read back (a) with no
// test, dither or blend enabled, in turns with a memcpy of its bytes (b). Argument: bytes
// per pixel of the screen.
std::vector<uint8_t> RGBAImage() {
    std::vector<uint8_t> image((size_t)kWidth * kHeight * 4);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (uint8_t)(i * 2654435761u >> 24);
    return image;
}

template <typename Move>
void PixelsAndMemcpy(benchmark::State& state, Move move) {
    Rig rig((uint32_t)state.range(0), kUntextured, kWidth, kHeight, 0);
    if (!rig.ok()) return state.SkipWithError("context set-up failed");
    std::vector<uint8_t> image = RGBAImage(), copy(image.size());
    bench::Pair(
        state, 1,
        [&] {
            move(image.data());
            benchmark::ClobberMemory();
        },
        [&] {
            memcpy(copy.data(), image.data(), image.size());
            benchmark::ClobberMemory();
        });
}

void BM_DrawPixels(benchmark::State& state) {
    PixelsAndMemcpy(state, [](uint8_t* image) { __glsrv_DrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image); });
}

void BM_ReadPixels(benchmark::State& state) {
    PixelsAndMemcpy(state,
                    [](uint8_t* image) { __glsrv_ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image); });
}

// ---- a triangle mostly outside the drawable ---------------------------------------------------------
// One batch of separate triangles at depth 0 (each pass draws again under LEQUAL), every
// vertex the same colour.
class FlatBatch {
public:
    FlatBatch(Rig& rig, const std::vector<std::array<float, 2>>& corners) : rig_(rig) {
        const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED;
        group_.resize(sizeof(IcdVertexGroup) + corners.size() * IcdVertexSize(flags));
        const IcdVertexGroup head{(int16_t)corners.size(), (uint16_t)flags, 0};
        memcpy(group_.data(), &head, sizeof head);
        uint8_t* p = group_.data() + sizeof head;
        for (const auto& [x, y] : corners) {
            IcdVertexData v;
            v.x = x;
            v.y = y;
            v.packedColor = 0xFF3080C0u;
            p += IcdWriteVertex(p, flags, v);
        }
        batch_.addPrimitive(MSG_Triangles, 1, group_.data(), (uint32_t)group_.size());
    }
    void operator()() {
        if (!rig_.Send(batch_)) abort();
    }

private:
    Rig& rig_;
    std::vector<uint8_t> group_;
    sim::IcdBatch batch_;
};

// A triangle whose left edge is x = 100 from `reach` rows above the window to `reach`
// below it, and whose third corner lies 32 pixels right of its bottom (a), in turns with the
// two triangles of the rectangle it covers in the window, 16 pixels wide (b): a/b is the
// cost of the rows outside (the 16.16 edges reach 32,768 rows either side at most).
// Arguments: reach, bytes per pixel of the screen.
void BM_TriangleMostlyOutside(benchmark::State& state) {
    Rig rig((uint32_t)state.range(1));
    if (!rig.ok()) return state.SkipWithError("context set-up failed");
    const float reach = (float)state.range(0), left = 100.0f, right = 116.0f, bottom = (float)kHeight;
    FlatBatch outside(rig, {{left, -reach}, {left, reach}, {left + 32.0f, reach}});
    FlatBatch inside(rig, {{left, 0}, {right, 0}, {left, bottom}, {right, 0}, {right, bottom}, {left, bottom}});
    bench::Pair(state, 4, outside, inside);
}

void SizesAndDepths(benchmark::internal::Benchmark* b) {
    for (int64_t size = 0; size < 3; ++size)
        for (int64_t bytes : {2, 4}) b->Args({size, bytes});
}
void TwoByTwo(benchmark::internal::Benchmark* b) {
    for (int64_t first = 0; first < 2; ++first)
        for (int64_t bytes : {2, 4}) b->Args({first, bytes});
}
void TexturedRows(benchmark::internal::Benchmark* b) {
    for (int64_t size : {1, 2})
        for (int64_t texturing = 0; texturing < kTexturingCount; ++texturing)
            for (int64_t bytes : {2, 4}) b->Args({size, texturing, bytes});
}
BENCHMARK(BM_Triangles)->Apply(SizesAndDepths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedTriangles)->Apply(TexturedRows)->Unit(benchmark::kMicrosecond);
void MipmapRows(benchmark::internal::Benchmark* b) {
    for (int64_t size : {1, 2})
        for (int64_t scale = 0; scale < kMipmapScaleCount; ++scale)
            for (int64_t bytes : {2, 4}) b->Args({size, scale, bytes});
}
BENCHMARK(BM_MipmapLevels)->Apply(MipmapRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearBatch)->Apply(TwoByTwo)->Unit(benchmark::kMicrosecond);
// Argument: bytes per pixel of the screen.
BENCHMARK(BM_ClearProc)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Span640)->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DrawPixels)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPixels)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriangleMostlyOutside)
    ->Args({1000, 2})
    ->Args({1000, 4})
    ->Args({30000, 2})
    ->Args({30000, 4})
    ->Unit(benchmark::kMicrosecond);

// Triangles: the reference's time over the server's (speed against the limit), in the
// first column, and llvmpipe's time over the server's, in the second; 16 bits over 32 bits
// (the server's time per pixel, aim <= 1); clears, pixel rectangles: their time over
// memset's or memcpy's.
std::vector<bench::Ratio> Ratios() {
    std::vector<bench::Ratio> ratios = {
        {"1,000-triangle pass 16 bpp: reference / server (aim >= 0.7)", {"BM_Triangles/0/2", "a/b"}, {},
         {"BM_Triangles/0/2", "c/b"}},
        {"1,000-triangle pass 32 bpp: reference / server (aim >= 0.7)", {"BM_Triangles/0/4", "a/b"}, {},
         {"BM_Triangles/0/4", "c/b"}},
        {"medium triangles 16 bpp: reference / server", {"BM_Triangles/1/2", "a/b"}, {},
         {"BM_Triangles/1/2", "c/b"}},
        {"medium triangles 32 bpp: reference / server", {"BM_Triangles/1/4", "a/b"}, {},
         {"BM_Triangles/1/4", "c/b"}},
        {"large triangles 16 bpp: reference / server (aim >= 1)", {"BM_Triangles/2/2", "a/b"}, {},
         {"BM_Triangles/2/2", "c/b"}},
        {"large triangles 32 bpp: reference / server (aim >= 1)", {"BM_Triangles/2/4", "a/b"}, {},
         {"BM_Triangles/2/4", "c/b"}},
        {"large triangles: server 16 bpp / 32 bpp time (aim <= 1)", {"BM_Triangles/2/2", "b us"},
         {"BM_Triangles/2/4", "b us"}},
    };
    // Each textured state at both sizes and depths, after the untextured rows.
    std::vector<bench::Ratio> textured;
    for (int64_t size : {1, 2})
        for (int texturing = 0; texturing < kTexturingCount; ++texturing)
            for (int64_t bytes : {2, 4}) {
                static std::deque<std::string> labels; // they outlive the table
                labels.push_back(std::string(size == 1 ? "medium" : "large") + " textured " +
                                 kTexturings[texturing].name + " " + std::to_string(bytes * 8) +
                                 " bpp: reference / server (aim >= 1)");
                const std::string id = "BM_TexturedTriangles/" + std::to_string(size) + "/" +
                                       std::to_string(texturing) + "/" + std::to_string(bytes);
                textured.push_back({labels.back().c_str(), {id, "a/b"}, {}, {id, "c/b"}});
            }
    for (int64_t size : {1, 2})
        for (int scale = 0; scale < kMipmapScaleCount; ++scale)
            for (int64_t bytes : {2, 4}) {
                static std::deque<std::string> labels;
                char texels[16];
                snprintf(texels, sizeof texels, "%g", kMipmapScales[scale]);
                labels.push_back(std::string(size == 1 ? "medium" : "large") + " textured " +
                                 kTexturings[kMipmapped].name + " " + texels + " texels a pixel " +
                                 std::to_string(bytes * 8) + " bpp: reference / server (aim >= 1)");
                const std::string id = "BM_MipmapLevels/" + std::to_string(size) + "/" + std::to_string(scale) + "/" +
                                       std::to_string(bytes);
                textured.push_back({labels.back().c_str(), {id, "a/b"}, {}, {id, "c/b"}});
            }
    ratios.insert(ratios.begin() + 7, textured.begin(), textured.end());
    const std::vector<bench::Ratio> rest = {
        {"clear batch 640x480 16 bpp: clear / memset (aim <= 1.3)", {"BM_ClearBatch/0/2", "a/b"}},
        {"clear batch 640x480 32 bpp: clear / memset (aim <= 1.3)", {"BM_ClearBatch/0/4", "a/b"}},
        {"clear batch 1280x1024 16 bpp: clear / memset (aim <= 1.3)", {"BM_ClearBatch/1/2", "a/b"}},
        {"clear batch 1280x1024 32 bpp: clear / memset (aim <= 1.3)", {"BM_ClearBatch/1/4", "a/b"}},
        {"clear procedure 16 bpp: clear / memset", {"BM_ClearProc/2", "a/b"}},
        {"clear procedure 32 bpp: clear / memset", {"BM_ClearProc/4", "a/b"}},
        {"DrawPixels 16 bpp: draw / memcpy (aim <= 3)", {"BM_DrawPixels/2", "a/b"}},
        {"DrawPixels 32 bpp: draw / memcpy (aim <= 3)", {"BM_DrawPixels/4", "a/b"}},
        {"ReadPixels 16 bpp: read / memcpy (aim <= 3)", {"BM_ReadPixels/2", "a/b"}},
        {"ReadPixels 32 bpp: read / memcpy (aim <= 3)", {"BM_ReadPixels/4", "a/b"}},
        {"triangle 1,000 rows past the window 16 bpp: it / its pixels inside (aim <= 1.2)",
         {"BM_TriangleMostlyOutside/1000/2", "a/b"}},
        {"triangle 1,000 rows past the window 32 bpp: it / its pixels inside (aim <= 1.2)",
         {"BM_TriangleMostlyOutside/1000/4", "a/b"}},
        {"triangle 30,000 rows past the window 16 bpp: it / its pixels inside (aim <= 1.2)",
         {"BM_TriangleMostlyOutside/30000/2", "a/b"}},
        {"triangle 30,000 rows past the window 32 bpp: it / its pixels inside (aim <= 1.2)",
         {"BM_TriangleMostlyOutside/30000/4", "a/b"}},
    };
    ratios.insert(ratios.end(), rest.begin(), rest.end());
    return ratios;
}

} // namespace

int main(int argc, char** argv) {
    // Whether llvmpipe can be had, said before the runs and under the table.
    std::string why;
    if (!llvmpipe::Scene::Make(kWidth, kHeight, 4, &why)) LlvmpipeMissing() = why;
    bench::Columns columns{"value", "llvmpipe/server"};
    if (!LlvmpipeMissing().empty()) {
        columns.note = "llvmpipe column skipped: " + LlvmpipeMissing();
        printf("%s\n", columns.note.c_str());
    }
    return bench::RunWithRatios(argc, argv, Ratios(), columns);
}
