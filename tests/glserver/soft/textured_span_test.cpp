// Textured spans against the slow span: overlapping textured triangles, in perspective or
// not, drawn once through the slow span (the lane sets switched off) and once through the
// textured spans of each lane set the processor has, over a table of states: every
// minification and magnification filter, wrap modes, base format and environment, and
// after the texture fog, the alpha test, blending, the logic operation and the colour
// mask. The picker must install the textured spans, and the back buffer must come out byte
// for byte as the slow span draws it. The triangles reach from magnified texels to
// minified past the last level, so that groups of pixels straddle changes of level and
// the edges of a clamped texture; the depth test and the stipple hand some spans over
// with pass masks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "icd/icd_vertex.h"
#include "server_fixture.h"
#include "soft/lanes.h"
#include "soft/span.h"
#include "texture_batch.h"

namespace {

using servertest::ServerFixture;

// What follows the texture: enables besides texturing, and the state they read.
struct AfterTexture {
    const char* name;
    uint32_t enables;
    uint32_t fogMode = GL_LINEAR, fogHint = GL_DONT_CARE;
    uint32_t alphaFunc = GL_ALWAYS;
    float alphaRef = 0.0f;
    uint32_t blendSrc = GL_ONE, blendDst = GL_ZERO, blendEquation = GL_FUNC_ADD;
    uint32_t logicOp = GL_COPY;
    std::array<uint8_t, 4> mask = {1, 1, 1, 1};
    uint32_t keepsOldPixelsAt = 0; // the pixel sizes in bytes (a mask of 2 and 4) at which
                                   // the state leaves every pixel as it was
};

struct SpanCase {
    std::string name;
    uint32_t minFilter, magFilter, wrapS, wrapT, base, envMode;
    uint32_t tests; // depth test, dither, polygon stipple
    AfterTexture after;
    bool perspective, flat;
};

const char* FilterName(uint32_t f) {
    switch (f) {
    case GL_NEAREST: return "nearest";
    case GL_LINEAR: return "linear";
    case GL_NEAREST_MIPMAP_NEAREST: return "nearest mipmap nearest";
    case GL_LINEAR_MIPMAP_NEAREST: return "linear mipmap nearest";
    case GL_NEAREST_MIPMAP_LINEAR: return "nearest mipmap linear";
    default: return "linear mipmap linear";
    }
}

const char* BaseName(uint32_t b) {
    switch (b) {
    case GL_ALPHA: return "alpha";
    case GL_RGB: return "rgb";
    case GL_RGBA: return "rgba";
    case GL_LUMINANCE: return "luminance";
    case GL_LUMINANCE_ALPHA: return "luminance alpha";
    default: return "intensity";
    }
}

std::string CaseName(const SpanCase& c) {
    return std::string(FilterName(c.minFilter)) + " / " + FilterName(c.magFilter) + ", wrap " +
           (c.wrapS == GL_REPEAT ? "repeat" : "clamp") + "-" + (c.wrapT == GL_REPEAT ? "repeat" : "clamp") + ", " +
           BaseName(c.base) + ", env " + std::to_string(c.envMode) + ", tests " + std::to_string(c.tests) + ", " +
           c.after.name + (c.perspective ? ", perspective" : "") + (c.flat ? ", flat" : "");
}

const uint32_t kTests[] = {0, ENABLE_DEPTH_TEST, ENABLE_DEPTH_TEST | ENABLE_DITHER, ENABLE_POLYGON_STIPPLE};
const uint32_t kWraps[4][2] = {{GL_REPEAT, GL_REPEAT}, {GL_CLAMP, GL_CLAMP}, {GL_CLAMP, GL_REPEAT}, {GL_REPEAT, GL_CLAMP}};

// Every filter pair, base format and environment it draws with, the wraps, tests and
// perspective in turn.
std::vector<SpanCase> TextureCases() {
    const uint32_t filters[] = {GL_NEAREST,
                                GL_LINEAR,
                                GL_NEAREST_MIPMAP_NEAREST,
                                GL_LINEAR_MIPMAP_NEAREST,
                                GL_NEAREST_MIPMAP_LINEAR,
                                GL_LINEAR_MIPMAP_LINEAR};
    const uint32_t bases[] = {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
    const uint32_t envs[] = {GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE};
    std::vector<SpanCase> cases;
    int i = 0;
    for (uint32_t min : filters)
        for (uint32_t mag : {GL_NEAREST, GL_LINEAR})
            for (uint32_t base : bases)
                for (uint32_t env : envs) {
                    // DECAL of a texture without colour leaves it inconsistent: nothing textures.
                    if (env == GL_DECAL && base != GL_RGB && base != GL_RGBA) continue;
                    const uint32_t* wrap = kWraps[(i / 3) % 4];
                    cases.push_back({"", min, mag, wrap[0], wrap[1], base, env, kTests[i % 4], {"nothing after", 0},
                                     (i & 1) != 0, i % 7 == 3});
                    ++i;
                }
    return cases;
}

// Each state after the texture over a few textures.
std::vector<SpanCase> AfterTextureCases() {
    const AfterTexture afters[] = {
        {"linear fog", ENABLE_FOG},
        {"exp fog per pixel", ENABLE_FOG, GL_EXP, GL_NICEST},
        {"exp2 fog", ENABLE_FOG, GL_EXP2},
        {"alpha test greater", ENABLE_ALPHA_TEST, GL_LINEAR, GL_DONT_CARE, GL_GREATER, 0.4f},
        {"alpha test lequal", ENABLE_ALPHA_TEST, GL_LINEAR, GL_DONT_CARE, GL_LEQUAL, 0.6f},
        {"blend src alpha, one minus", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {"blend src alpha, one", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_SRC_ALPHA, GL_ONE},
        {"blend src alpha, zero", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_SRC_ALPHA, GL_ZERO},
        {"blend one minus, src alpha", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_ONE_MINUS_SRC_ALPHA,
         GL_SRC_ALPHA},
        {"blend one, one", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_ONE, GL_ONE},
        {"blend dst colour, src colour", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_DST_COLOR,
         GL_SRC_COLOR},
        {"blend subtract", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_SRC_ALPHA, GL_ONE,
         GL_FUNC_REVERSE_SUBTRACT},
        {"logic and reverse", ENABLE_COLOR_LOGIC_OP, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_ONE, GL_ZERO,
         GL_FUNC_ADD, GL_AND_REVERSE},
        {"logic invert, mask", ENABLE_COLOR_LOGIC_OP, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_ONE, GL_ZERO,
         GL_FUNC_ADD, GL_OR_INVERTED, {1, 0, 1, 1}},
        {"mask red and blue", 0, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_COPY,
         {1, 0, 1, 0}},
        {"fog, alpha test, blend, mask", ENABLE_FOG | ENABLE_ALPHA_TEST | ENABLE_BLEND, GL_EXP, GL_DONT_CARE,
         GL_GEQUAL, 0.2f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_COPY, {1, 1, 1, 0}},
    };
    struct Texturing {
        uint32_t min, mag, wrap, base, env;
    };
    const Texturing texturings[] = {
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 0, GL_RGBA, GL_MODULATE},
        {GL_NEAREST, GL_NEAREST, 1, GL_LUMINANCE_ALPHA, GL_REPLACE},
        {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR, 2, GL_INTENSITY, GL_BLEND},
        {GL_LINEAR, GL_LINEAR, 0, GL_RGB, GL_DECAL},
    };
    std::vector<SpanCase> cases;
    int i = 0;
    for (const AfterTexture& after : afters)
        for (const Texturing& t : texturings) {
            cases.push_back({"", t.min, t.mag, kWraps[t.wrap][0], kWraps[t.wrap][1], t.base, t.env, kTests[i % 4],
                             after, i % 3 != 0, i % 5 == 2});
            ++i;
        }
    return cases;
}

// Every blend factor pair GL 1.1 has, every logic operation and each fog mode per pixel,
// and a few of them together, each over one of a few textures in turn.
std::vector<SpanCase> FragmentTableCases() {
    struct Named {
        uint32_t value;
        const char* name;
    };
    const Named sources[] = {{GL_ZERO, "zero"},
                             {GL_ONE, "one"},
                             {GL_DST_COLOR, "dst colour"},
                             {GL_ONE_MINUS_DST_COLOR, "one minus dst colour"},
                             {GL_SRC_ALPHA, "src alpha"},
                             {GL_ONE_MINUS_SRC_ALPHA, "one minus src alpha"},
                             {GL_DST_ALPHA, "dst alpha"},
                             {GL_ONE_MINUS_DST_ALPHA, "one minus dst alpha"},
                             {GL_SRC_ALPHA_SATURATE, "src alpha saturate"}};
    const Named destinations[] = {{GL_ZERO, "zero"},
                                  {GL_ONE, "one"},
                                  {GL_SRC_COLOR, "src colour"},
                                  {GL_ONE_MINUS_SRC_COLOR, "one minus src colour"},
                                  {GL_SRC_ALPHA, "src alpha"},
                                  {GL_ONE_MINUS_SRC_ALPHA, "one minus src alpha"},
                                  {GL_DST_ALPHA, "dst alpha"},
                                  {GL_ONE_MINUS_DST_ALPHA, "one minus dst alpha"}};
    const Named ops[] = {{GL_CLEAR, "clear"},           {GL_AND, "and"},
                         {GL_AND_REVERSE, "and reverse"}, {GL_COPY, "copy"},
                         {GL_AND_INVERTED, "and inverted"}, {GL_NOOP, "noop"},
                         {GL_XOR, "xor"},               {GL_OR, "or"},
                         {GL_NOR, "nor"},               {GL_EQUIV, "equiv"},
                         {GL_INVERT, "invert"},         {GL_OR_REVERSE, "or reverse"},
                         {GL_COPY_INVERTED, "copy inverted"}, {GL_OR_INVERTED, "or inverted"},
                         {GL_NAND, "nand"},             {GL_SET, "set"}};
    static std::deque<std::string> names; // the cases' names point into it
    std::vector<AfterTexture> afters;
    auto add = [&](std::string name, AfterTexture after) {
        names.push_back(std::move(name));
        after.name = names.back().c_str();
        afters.push_back(after);
    };
    // ZERO, ONE and NOOP keep the old pixel, and so does the old colour times the source's
    // plus the old colour times one minus it; a 16-bit buffer's alpha is its largest, so
    // ONE_MINUS_DST_ALPHA and SRC_ALPHA_SATURATE are zero there.
    for (const Named& src : sources)
        for (const Named& dst : destinations) {
            uint32_t keeps = (src.value == GL_ZERO && dst.value == GL_ONE) ||
                                     (src.value == GL_DST_COLOR && dst.value == GL_ONE_MINUS_SRC_COLOR)
                                 ? 2u | 4u
                                 : 0u;
            if ((src.value == GL_ONE_MINUS_DST_ALPHA || src.value == GL_SRC_ALPHA_SATURATE) && dst.value == GL_ONE)
                keeps = 2u;
            add(std::string("blend ") + src.name + ", " + dst.name,
                {"", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, src.value, dst.value, GL_FUNC_ADD, GL_COPY,
                 {1, 1, 1, 1}, keeps});
        }
    for (const Named& op : ops)
        add(std::string("logic ") + op.name, {"", ENABLE_COLOR_LOGIC_OP, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_ONE,
                                             GL_ZERO, GL_FUNC_ADD, op.value, {1, 1, 1, 1}, op.value == GL_NOOP ? 2u | 4u : 0u});
    for (const Named& mode : {Named{GL_LINEAR, "linear"}, Named{GL_EXP, "exp"}, Named{GL_EXP2, "exp2"}})
        add(std::string(mode.name) + " fog per pixel", {"", ENABLE_FOG, mode.value, GL_NICEST});
    // Factors GL 1.1 lacks on their side, and an equation it lacks: the context's procedure.
    add("blend src colour, dst colour",
        {"", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_SRC_COLOR, GL_DST_COLOR});
    add("blend subtract, saturate", {"", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_SRC_ALPHA_SATURATE,
                                     GL_ONE_MINUS_DST_ALPHA, GL_FUNC_SUBTRACT});
    add("exp2 fog per pixel, alpha test, blend saturate, xor, mask",
        {"", ENABLE_FOG | ENABLE_ALPHA_TEST | ENABLE_BLEND | ENABLE_COLOR_LOGIC_OP, GL_EXP2, GL_NICEST, GL_GEQUAL, 0.2f,
         GL_SRC_ALPHA_SATURATE, GL_ONE, GL_FUNC_ADD, GL_XOR, {1, 0, 1, 1}});
    add("linear fog per pixel, blend dst alpha, one minus src colour, mask",
        {"", ENABLE_FOG | ENABLE_BLEND, GL_LINEAR, GL_NICEST, GL_ALWAYS, 0, GL_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR,
         GL_FUNC_ADD, GL_COPY, {0, 1, 1, 0}});
    struct Texturing {
        uint32_t min, mag, wrap, base, env;
    };
    const Texturing texturings[] = {
        {GL_LINEAR, GL_LINEAR, 0, GL_RGBA, GL_MODULATE},
        {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, 1, GL_LUMINANCE_ALPHA, GL_BLEND},
        {GL_NEAREST, GL_NEAREST, 3, GL_RGB, GL_REPLACE},
        {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 2, GL_ALPHA, GL_MODULATE},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 0, GL_INTENSITY, GL_BLEND},
    };
    std::vector<SpanCase> cases;
    int i = 0;
    for (const AfterTexture& after : afters) {
        const Texturing& t = texturings[i % 5];
        cases.push_back({"", t.min, t.mag, kWraps[t.wrap][0], kWraps[t.wrap][1], t.base, t.env, kTests[i % 4], after,
                         i % 3 != 0, i % 7 == 4});
        ++i;
    }
    return cases;
}

std::vector<SpanCase> AllSpanCases() {
    std::vector<SpanCase> cases = TextureCases();
    const std::vector<SpanCase> after = AfterTextureCases();
    cases.insert(cases.end(), after.begin(), after.end());
    const std::vector<SpanCase> table = FragmentTableCases();
    cases.insert(cases.end(), table.begin(), table.end());
    for (SpanCase& c : cases) c.name = CaseName(c);
    return cases;
}

// Puts a lane set in force for the test's length, and the processor's widest back after it.
class TexturedLanesInForce {
public:
    explicit TexturedLanesInForce(SoftLanes lanes) { SetSoftLanes(lanes); }
    ~TexturedLanesInForce() { SetSoftLanes(SoftLanes::kEight); }
};

// 32 × 16 down to 1 × 1 in the base format: words with bytes from a hash (the small
// levels opaque), or floats from 0 to 1.
textest::Texture SpanTexture(uint32_t base) {
    textest::Texture texture;
    for (int32_t w = 32, h = 16; w >= 1; w >>= 1, h = h > 1 ? h >> 1 : 1) {
        auto hash = [w](int32_t r, int32_t col) { return (uint32_t)((r * 131 + col * 29 + w) * 2654435761u); };
        textest::Level::Fill fill;
        if (base == GL_RGB || base == GL_RGBA)
            fill = textest::Words([=](int32_t r, int32_t col) { return hash(r, col) | (w > 4 ? 0u : 0xFF000000u); });
        else
            fill = [=](int32_t r, int32_t col, uint32_t* t) {
                t[0] = textest::FloatBits((float)(hash(r, col) >> 8 & 0xFFFF) / 65535.0f);
                if (base == GL_LUMINANCE_ALPHA) t[1] = textest::FloatBits((float)(hash(r, col) >> 24) / 255.0f);
            };
        texture.Add(std::make_unique<textest::Level>(base, w, h, 0, fill));
    }
    return texture;
}

class TexturedSpans : public ServerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    TexturedSpans() : ServerFixture(servertest::Config(GetParam())) {}

    // Four triangles of a 48 × 40 window, the later ones partly behind the first (and one
    // partly left of the window): texture coordinates of about 0.1, 2 and 60 texels of level
    // 0 a pixel, and in perspective w from 1 to 3 across each; the last, small, reaches
    // coordinates past every texel index and a level of detail past every level.
    static std::vector<uint8_t> Triangles(bool perspective) {
        const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED | ICD_VTX_TEX4 | ICD_VTX_FOG;
        const float xy[12][2] = {{2, 3},  {45, 8}, {10, 37}, {20, 1},  {47, 30}, {-6, 20},
                                 {0, 39}, {40, 39}, {30, 0}, {30, 12}, {44, 14}, {34, 24}};
        const float scale[4] = {1.0f / 9.0f, 1.0f / 300.0f, 2.0f, 1e35f};
        const uint32_t z[4] = {0x3000u, 0x5000u, 0x2000u, 0x1000u};
        std::vector<uint8_t> group(sizeof(IcdVertexGroup));
        const IcdVertexGroup head{12, (uint16_t)flags, 0};
        memcpy(group.data(), &head, sizeof head);
        for (int i = 0; i < 12; ++i) {
            IcdVertexData v;
            v.x = xy[i][0];
            v.y = xy[i][1];
            v.z = z[i / 3] + (uint32_t)i * 0x100u;
            v.packedColor = (uint32_t)(i * 0x1F3B57u & 0xFFFFFFu) | (uint32_t)((0x40 + i * 0x35) & 0xFF) << 24;
            v.wstq[0] = perspective ? 1.0f + (float)(i % 3) : 1.0f;
            v.wstq[1] = xy[i][0] * scale[i / 3] - 1.3f;
            v.wstq[2] = xy[i][1] * scale[i / 3] * 0.7f + 0.2f;
            v.fog = 0.3f + (float)(i * 7 % 12) * 0.45f;
            uint8_t bytes[64];
            group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, flags, v));
        }
        return group;
    }

    // The state of a case, sent and validated with the lane set in force.
    void SetState(HWND hwnd, const SpanCase& c, textest::Texture& texture) {
        textest::Parameters params;
        params.minFilter = c.minFilter;
        params.magFilter = c.magFilter;
        params.wrapS = c.wrapS;
        params.wrapT = c.wrapT;
        const float border[4] = {0.9f, 0.2f, 0.6f, 0.3f};
        memcpy(params.border, border, sizeof border);
        sim::IcdBatch state;
        state.addWord(MSG_InitDDContext, 0);
        state.addWord(MSG_ShadingModel, c.flat ? 0x1D00 : 0x1D01);
        state.addWord(MSG_Enable, ENABLE_TEXTURE_2D | c.tests | c.after.enables);
        state.addWord(MSG_DepthFunc, GL_LEQUAL);
        auto& stipple = state.add<MsgPolygonStipple>(MSG_PolygonStipple);
        for (uint32_t row = 0; row < 32; ++row) stipple.rows[row] = 0xF0F0F0F0u ^ (row * 0x01010101u);
        state.add<MsgColorMask>(MSG_ColorMask) = {MSG_ColorMask, c.after.mask[0], c.after.mask[1], c.after.mask[2],
                                                  c.after.mask[3]};
        textest::DefineTexture2D(state, 1, params, texture);
        const std::pair<uint32_t, std::array<float, 4>> env[] = {{GL_TEXTURE_ENV_MODE, {(float)c.envMode}},
                                                                 {GL_TEXTURE_ENV_COLOR, {0.8f, 0.3f, 0.55f, 0.4f}}};
        for (const auto& [pname, values] : env) {
            auto& m = state.add<MsgTexEnvfv>(MSG_TexEnvfv);
            m.target = GL_TEXTURE_ENV;
            m.pname = pname;
            memcpy(m.values, values.data(), sizeof m.values);
        }
        state.end();
        ASSERT_EQ(client_.attention(hwnd, state), 1);
        // The state after the texture, straight into the context's records.
        RasterState& raster = dd_->rasterState;
        raster.alphaFunc = c.after.alphaFunc;
        raster.alphaRef = c.after.alphaRef;
        raster.blendSrc = c.after.blendSrc;
        raster.blendDst = c.after.blendDst;
        raster.blendEquation = c.after.blendEquation;
        raster.logicOp = c.after.logicOp;
        FogState& fog = dd_->fogState;
        fog.mode = c.after.fogMode;
        const float fogColor[4] = {0.7f, 0.45f, 0.1f, 1.0f};
        memcpy(fog.color, fogColor, sizeof fogColor);
        fog.density = 0.35f;
        fog.start = 0.5f;
        fog.end = 5.0f;
        dd_->hints.fogHint = c.after.fogHint;
        dd_->dirtyFlags = DIRTY_ALL;
        dd_->validateProc(dd_);
        // A clear colour that blends, merges and shows through: not black.
        IcdColorBuffer* back = dd_->backBuffer;
        const float clear[4] = {0.4f * back->redScale, 0.7f * back->greenScale, 0.2f * back->blueScale,
                                0.5f * back->alphaScale};
        memcpy(back->clearValue, clear, sizeof clear);
    }

    std::vector<uint8_t> Draw(HWND hwnd, const std::vector<uint8_t>& group) {
        sim::IcdBatch batch;
        batch.addWord(MSG_Clear, 0x4100);
        // Twice: the second time blends and merges with the first's pixels.
        batch.addPrimitive(MSG_Triangles, 1, group.data(), (uint32_t)group.size());
        batch.addPrimitive(MSG_Triangles, 1, group.data(), (uint32_t)group.size());
        batch.end();
        EXPECT_EQ(client_.attention(hwnd, batch), 1);
        // The window's pixels only: the columns a row is padded with are never written.
        const IcdBufferHead& back = dd_->backBuffer->head;
        const size_t row = (size_t)back.width * back.elementSize, pitch = (size_t)back.outerWidth * back.elementSize;
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < back.height; ++y) {
            const uint8_t* start = back.base + (size_t)y * pitch;
            pixels.insert(pixels.end(), start, start + row);
        }
        return pixels;
    }

    // Whether any pixel differs from the clear colour's.
    static bool SomethingDrawn(const std::vector<uint8_t>& pixels, uint32_t bytes) {
        for (size_t b = bytes; b < pixels.size(); ++b)
            if (pixels[b] != pixels[b % bytes]) return true;
        return false;
    }

    bool SlowSpanIn() const {
        const IcdColorBuffer* back = dd_->backBuffer;
        return back->storeSpan == __glSlowSpan || back->storeSpan == __glSlowTextureAlphaSpan;
    }

    DDContext* dd_ = nullptr;
};

TEST_P(TexturedSpans, EveryLaneSetDrawsAsTheSlowSpanInEveryState) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(10, 10, 48, 40);
    dd_ = DDOf(Ready(hwnd, 2));
    for (const SpanCase& c : AllSpanCases()) {
        SCOPED_TRACE(c.name);
        textest::Texture texture = SpanTexture(c.base);
        const std::vector<uint8_t> group = Triangles(c.perspective);
        std::vector<uint8_t> slow;
        {
            TexturedLanesInForce none(SoftLanes::kNone);
            SetState(hwnd, c, texture);
            ASSERT_TRUE(SlowSpanIn());
            slow = Draw(hwnd, group);
        }
        if (!(c.after.keepsOldPixelsAt & GetParam())) {
            EXPECT_TRUE(SomethingDrawn(slow, GetParam()));
        }
        for (SoftLanes lanes : {SoftLanes::kFour, SoftLanes::kEight}) {
            TexturedLanesInForce set(lanes);
            if (SoftLanesInForce() != lanes) continue; // the processor lacks them
            SCOPED_TRACE(lanes == SoftLanes::kFour ? "four lanes" : "eight lanes");
            SetState(hwnd, c, texture);
            EXPECT_FALSE(SlowSpanIn());
            const std::vector<uint8_t> drawn = Draw(hwnd, group);
            if (drawn == slow) continue;
            size_t differ = 0, first = drawn.size();
            for (size_t b = 0; b < drawn.size() && b < slow.size(); ++b)
                if (drawn[b] != slow[b]) {
                    ++differ;
                    first = std::min(first, b);
                }
            ADD_FAILURE() << differ << " bytes differ from the slow span's, the first at byte " << first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, TexturedSpans, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

} // namespace
