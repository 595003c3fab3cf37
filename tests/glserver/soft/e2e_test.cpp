// End to end through the ICD client model on the simulated machine, hardware off: a
// batch that initialises the context, sets state, clears colour and depth and draws
// depth-tested Gouraud strips, then a swap; the screen shows the expected pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "icd/icd_vertex.h"
#include "server_fixture.h"
#include "soft/span.h"
#include "texture_batch.h"

namespace {

using servertest::ServerFixture;

// Three overlapping quads, each a strip of four vertices: a Gouraud quad at mid depth,
// a white one in front of it and a yellow one behind it.
struct Quad {
    float x0, y0, x1, y1;
    double depth; // fraction of the largest depth value
    uint32_t left, right; // packed colours of the left and right edge
};
const Quad kGouraud{8, 8, 56, 40, 0.5, 0xFF008000u, 0xFFFF8000u};
const Quad kNear{20, 0, 30, 48, 0.25, 0xFFFFFFFFu, 0xFFFFFFFFu};
const Quad kFar{40, 20, 64, 30, 0.75, 0xFFFFFF00u, 0xFFFFFF00u};

constexpr int kLeft = 40, kTop = 30, kWidth = 64, kHeight = 48;

class EndToEndTest : public ServerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    EndToEndTest() : ServerFixture(servertest::Config(GetParam())) {}

    bool Sixteen() const { return GetParam() == 2; }
    uint32_t DepthMax() const { return Sixteen() ? 0xFFFEu : 0xFFFFFCu; }

    void AddQuad(std::vector<uint8_t>& groups, const Quad& q) {
        const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED;
        IcdVertexGroup head{4, (uint16_t)flags, 0};
        const uint8_t* h = reinterpret_cast<const uint8_t*>(&head);
        groups.insert(groups.end(), h, h + sizeof head);
        const uint32_t z = (uint32_t)(q.depth * DepthMax());
        // Strip order: bottom left, bottom right, top left, top right.
        const float xs[4] = {q.x0, q.x1, q.x0, q.x1}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
        for (int i = 0; i < 4; ++i) {
            IcdVertexData v;
            v.x = xs[i];
            v.y = ys[i];
            v.z = z;
            v.packedColor = (i % 2) ? q.right : q.left;
            uint8_t bytes[64];
            const uint32_t n = IcdWriteVertex(bytes, flags, v);
            groups.insert(groups.end(), bytes, bytes + n);
        }
    }

    // The expected colour at a window pixel, as 8-bit channels r, g, b; `gouraud` is set
    // where the value is interpolated.
    static void Expected(int x, int y, float rgb[3], bool* gouraud) {
        const float cx = x + 0.5f, cy = y + 0.5f;
        auto in = [&](const Quad& q) { return cx >= q.x0 && cx < q.x1 && cy >= q.y0 && cy < q.y1; };
        *gouraud = false;
        if (in(kNear)) {
            rgb[0] = rgb[1] = rgb[2] = 255;
        } else if (in(kGouraud)) {
            rgb[0] = 255.0f * (cx - kGouraud.x0) / (kGouraud.x1 - kGouraud.x0);
            rgb[1] = 128;
            rgb[2] = 0;
            *gouraud = true;
        } else if (in(kFar)) {
            rgb[0] = rgb[1] = 255;
            rgb[2] = 0;
        } else {
            rgb[0] = rgb[1] = 0;
            rgb[2] = 255; // the clear colour
        }
    }
};

TEST_P(EndToEndTest, DepthTestedGouraudStripsReachTheScreen) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(kLeft, kTop, kWidth, kHeight);
    Ready(hwnd, 2); // double-buffered, depth, stencil

    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01); // SMOOTH
    batch.addWord(MSG_Enable, ENABLE_DEPTH_TEST);
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 0.0f, 1.0f, 1.0f}, 0};
    batch.add<MsgClearDepth>(MSG_ClearDepth) = {MSG_ClearDepth, 0, 1.0};
    batch.addWord(MSG_Clear, 0x4100); // colour and depth
    std::vector<uint8_t> groups;
    AddQuad(groups, kGouraud);
    AddQuad(groups, kNear);
    AddQuad(groups, kFar);
    batch.addPrimitive(MSG_TriangleStrip, 3, groups.data(), (uint32_t)groups.size());
    batch.end();
    sim::Board& board = machine_.board();
    // The rows just above and below the window, as the desktop left them.
    const std::vector<uint32_t> above = board.ReadRect(board.ScreenOffset(), board.ScreenPitch(), kLeft, kTop - 1, kWidth, 1);
    const std::vector<uint32_t> below =
        board.ReadRect(board.ScreenOffset(), board.ScreenPitch(), kLeft, kTop + kHeight, kWidth, 1);
    ASSERT_EQ(client_.attention(hwnd, batch), 1);
    ASSERT_EQ(client_.swapBuffers(hwnd), 1);

    const float scale[3] = {Sixteen() ? 31.0f : 255.0f, Sixteen() ? 63.0f : 255.0f, Sixteen() ? 31.0f : 255.0f};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            float rgb[3];
            bool gouraud;
            Expected(x, y, rgb, &gouraud);
            const uint32_t p = board.ScreenPixel(kLeft + x, kTop + kHeight - 1 - y);
            const float got[3] = {Sixteen() ? (float)(p >> 11 & 31) : (float)(p >> 16 & 255),
                                  Sixteen() ? (float)(p >> 5 & 63) : (float)(p >> 8 & 255),
                                  Sixteen() ? (float)(p & 31) : (float)(p & 255)};
            for (int c = 0; c < 3; ++c) {
                // Packed bytes become buffer units by a shift (128 is 32 of 63 green).
                const float want = Sixteen() ? std::floor(rgb[c] / 255.0f * scale[c] + (gouraud && c == 0 ? 0.5f : 0.0f))
                                             : rgb[c];
                const float tolerance = gouraud && c == 0 ? 1.0f : 0.0f;
                const float wanted = Sixteen() && c == 1 && rgb[c] == 128 ? 32.0f : std::round(want);
                ASSERT_NEAR(got[c], wanted, tolerance)
                    << "channel " << c << " at window pixel " << x << "," << y << " screen value " << std::hex << p;
            }
            if (!Sixteen()) {
                ASSERT_EQ(p >> 24, 255u) << "alpha at " << x << "," << y;
            }
        }
    // Nothing outside the window.
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(board.ScreenPixel(kLeft + x, kTop - 1), above[(size_t)x]);
        EXPECT_EQ(board.ScreenPixel(kLeft + x, kTop + kHeight), below[(size_t)x]);
    }
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, EndToEndTest, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

// ---- textured quads ------------------------------------------------------------------------------------
// Four quads, each with a texture of its own, drawn as strips with w = q = 1 and white
// (or grey) vertices under MODULATE; every pixel of the window is compared with a sampler
// of the test's own, from the texture coordinates at the pixel's centre.
struct TexturedQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
    uint32_t grey; // vertex colour, all four channels
    textest::Parameters params;
};

// Texel words: 8 × 8 "A" and 4 × 4 "B" with red and green of no straight line in either
// direction (a ramp would hide a filter that mixes the wrong neighbours); the mipmap
// chain's level 1 is "B", the other levels solid.
uint32_t TexelA(int32_t r, int32_t c) {
    return 0xFF000040u | (uint32_t)((c * c * 37 + r * 11) & 255) << 16 | (uint32_t)((r * r * 53 + c * 7) & 255) << 8;
}
uint32_t TexelB(int32_t r, int32_t c) {
    return 0xFF000018u | (uint32_t)((c * c * 71 + r * 29) & 255) << 16 | (uint32_t)((r * r * 41 + c * 13) & 255) << 8;
}
uint32_t Solid(int32_t level) { return 0xFF000000u | (level == 0 ? 0xFF0000u : level == 2 ? 0x00FF00u : 0x0000FFu); }

// The sampler: texel (row, column) of an image given by `word`, NEAREST or LINEAR, REPEAT
// or CLAMP, the border colour outside the image; channels 0 to 1.
struct Sampler {
    int32_t w, h;
    uint32_t (*word)(int32_t, int32_t);
    const textest::Parameters& p;

    std::array<double, 3> Texel(int32_t r, int32_t c) const {
        if (r < 0 || c < 0 || r >= h || c >= w) return {p.border[0], p.border[1], p.border[2]};
        const uint32_t v = word(r, c);
        return {(v >> 16 & 255) / 255.0, (v >> 8 & 255) / 255.0, (v & 255) / 255.0};
    }
    static int32_t Wrap(int32_t i, int32_t n) { return ((i % n) + n) % n; }
    std::array<double, 3> At(double s, double t) const {
        const double u = s * w, v = t * h;
        if (p.magFilter == GL_NEAREST) {
            int32_t c = (int32_t)std::floor(u), r = (int32_t)std::floor(v);
            if (p.wrapS == GL_REPEAT) c = Wrap(c, w); else c = std::clamp(c, 0, w - 1);
            if (p.wrapT == GL_REPEAT) r = Wrap(r, h); else r = std::clamp(r, 0, h - 1);
            return Texel(r, c);
        }
        auto axis = [](double x, int32_t n, uint32_t wrap, int32_t* i0, int32_t* i1) {
            if (wrap == GL_CLAMP) x = std::clamp(x, 0.0, (double)n);
            const double lower = std::floor(x - 0.5);
            *i0 = (int32_t)lower;
            *i1 = *i0 + 1;
            if (wrap == GL_REPEAT) {
                *i0 = Wrap(*i0, n);
                *i1 = Wrap(*i1, n);
            }
            return (x - 0.5) - lower;
        };
        int32_t c0, c1, r0, r1;
        const double a = axis(u, w, p.wrapS, &c0, &c1), b = axis(v, h, p.wrapT, &r0, &r1);
        std::array<double, 3> out{};
        for (int k = 0; k < 3; ++k)
            out[k] = (1 - a) * (1 - b) * Texel(r0, c0)[k] + a * (1 - b) * Texel(r0, c1)[k] +
                     (1 - a) * b * Texel(r1, c0)[k] + a * b * Texel(r1, c1)[k];
        return out;
    }
};

class TexturedEndToEnd : public ServerFixture {
protected:
    TexturedEndToEnd() : ServerFixture(servertest::Config(4)) {}
};

TEST_F(TexturedEndToEnd, TexturedTrianglesPixelForPixel) {
    using textest::Level;
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(kLeft, kTop, kWidth, kHeight);
    Ready(hwnd, 2);

    textest::Texture a, b, c, chain;
    a.Add(std::make_unique<Level>(GL_RGBA, 8, 8, 0, textest::Words(TexelA)));
    b.Add(std::make_unique<Level>(GL_RGBA, 4, 4, 0, textest::Words(TexelB)));
    c.Add(std::make_unique<Level>(GL_RGBA, 8, 8, 0, textest::Words(TexelA)));
    for (int32_t k = 0, size = 8; size >= 1; ++k, size >>= 1)
        chain.Add(std::make_unique<Level>(GL_RGBA, size, size, 0,
                                          k == 1 ? textest::Words(TexelB)
                                                 : textest::Words([k](int32_t, int32_t) { return Solid(k); })));

    textest::Parameters nearestRepeat, linearClamp, linearRepeat, mipmap;
    linearClamp.minFilter = linearClamp.magFilter = GL_LINEAR;
    linearClamp.wrapS = linearClamp.wrapT = GL_CLAMP;
    const float border[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    memcpy(linearClamp.border, border, sizeof border);
    linearRepeat.minFilter = linearRepeat.magFilter = GL_LINEAR;
    mipmap.minFilter = GL_NEAREST_MIPMAP_NEAREST;
    const TexturedQuad quads[] = {
        {0, 0, 16, 16, 0, 0, 2, 2, 0xFFFFFFFFu, nearestRepeat},
        {16, 0, 32, 16, -0.25f, -0.5f, 1.25f, 1.5f, 0xFFFFFFFFu, linearClamp},
        {32, 0, 48, 16, 0.1f, 0.3f, 1.1f, 0.8f, 0x80808080u, linearRepeat},
        // Two texels a pixel both ways: rho 4, lambda 1, level 1 (4 × 4) nearest.
        {48, 0, 64, 16, 0, 0, 4, 4, 0xFFFFFFFFu, mipmap},
    };
    textest::Texture* textures[] = {&a, &b, &c, &chain};

    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01);
    batch.addWord(MSG_Enable, ENABLE_TEXTURE_2D);
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 0.0f, 1.0f, 1.0f}, 0};
    batch.addWord(MSG_Clear, 0x4000);
    for (size_t q = 0; q < std::size(quads); ++q) {
        const TexturedQuad& t = quads[q];
        textest::DefineTexture2D(batch, (uint32_t)q + 1, t.params, *textures[q]);
        const uint32_t flags = ICD_VTX_PACKED | ICD_VTX_TEX4;
        std::vector<uint8_t> group;
        IcdVertexGroup head{4, (uint16_t)flags, 0};
        group.insert(group.end(), reinterpret_cast<uint8_t*>(&head), reinterpret_cast<uint8_t*>(&head) + sizeof head);
        const float xs[4] = {t.x0, t.x1, t.x0, t.x1}, ys[4] = {t.y0, t.y0, t.y1, t.y1};
        const float ss[4] = {t.s0, t.s1, t.s0, t.s1}, ts[4] = {t.t0, t.t0, t.t1, t.t1};
        for (int i = 0; i < 4; ++i) {
            IcdVertexData v;
            v.x = xs[i];
            v.y = ys[i];
            v.packedColor = t.grey;
            v.wstq[1] = ss[i];
            v.wstq[2] = ts[i];
            uint8_t bytes[64];
            group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, flags, v));
        }
        batch.addPrimitive(MSG_TriangleStrip, 1, group.data(), (uint32_t)group.size());
    }
    batch.end();
    ASSERT_EQ(client_.attention(hwnd, batch), 1);
    ASSERT_EQ(client_.swapBuffers(hwnd), 1);

    sim::Board& board = machine_.board();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::array<double, 3> want = {0, 0, 255};
            for (const TexturedQuad& t : quads) {
                const double cx = x + 0.5, cy = y + 0.5;
                if (cx < t.x0 || cx >= t.x1 || cy < t.y0 || cy >= t.y1) continue;
                const double s = t.s0 + (t.s1 - t.s0) * (cx - t.x0) / (t.x1 - t.x0);
                const double tt = t.t0 + (t.t1 - t.t0) * (cy - t.y0) / (t.y1 - t.y0);
                const bool mipmapped = t.params.minFilter == GL_NEAREST_MIPMAP_NEAREST;
                const Sampler sampler{mipmapped ? 4 : (t.params.wrapS == GL_CLAMP ? 4 : 8),
                                      mipmapped ? 4 : (t.params.wrapS == GL_CLAMP ? 4 : 8),
                                      mipmapped || t.params.wrapS == GL_CLAMP ? TexelB : TexelA, t.params};
                const std::array<double, 3> texel = sampler.At(s, tt);
                for (int k = 0; k < 3; ++k) want[k] = texel[k] * (double)(t.grey & 0xFF);
            }
            const uint32_t p = board.ScreenPixel(kLeft + x, kTop + kHeight - 1 - y);
            const double got[3] = {(double)(p >> 16 & 255), (double)(p >> 8 & 255), (double)(p & 255)};
            for (int k = 0; k < 3; ++k) {
                // Stored as trunc(v + 0.5); a value within reach of a half may round either way.
                const double frac = want[k] - std::floor(want[k]);
                const double tolerance = std::fabs(frac - 0.5) < 1e-3 ? 1.0 : 0.0;
                ASSERT_NEAR(got[k], std::floor(want[k] + 0.5), tolerance)
                    << "channel " << k << " at window pixel " << x << "," << y;
            }
        }
}

} // namespace
