// Textured spans against the slow span: overlapping textured triangles, in perspective or
// not, drawn once through the slow span (the lane sets switched off) and once through the
// textured spans of each lane set the processor has, over a table of states: every
// minification and magnification filter, wrap modes, base format and environment, 1D
// textures, levels with a border and colour-index levels, and after the texture fog, the
// alpha test, blending, the logic operation and the colour mask. The picker must install the textured spans, and the back buffer must come out byte
// for byte as the slow span draws it. The triangles reach from magnified texels to
// minified past the last level, so that groups of pixels straddle changes of level and
// the edges of a clamped texture; the depth test and the stipple hand some spans over
// with pass masks. Another draws spans of many 64-pixel chunks, longer than the pass masks
// too (see "spans of many chunks"), and another puts single pixels where the slow span's
// pixel changes, so that a last bit rounded otherwise shows (see "on the rounding edges").

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <deque>
#include <string>
#include <vector>

#include "icd/icd_vertex.h"
#include "server_fixture.h"
#include "soft/color_rgb_impl.h"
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
    float fogEnd = 5.0f;           // the fog starts at 0.5
};

struct SpanCase {
    std::string name;
    uint32_t minFilter, magFilter, wrapS, wrapT, base, envMode;
    uint32_t tests; // depth test, dither, polygon stipple
    AfterTexture after;
    bool perspective, flat;
    // The levels: 1D or 2D, with a border or none, holding the base format's texels (0) or
    // colour indexes read through a table (1) or without one (2).
    int32_t dimension = 2, border = 0;
    uint32_t indexes = 0;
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
           c.after.name + (c.perspective ? ", perspective" : "") + (c.flat ? ", flat" : "") +
           (c.dimension == 1 ? ", 1D" : "") + (c.border ? ", bordered" : "") +
           (c.indexes == 1 ? ", colour indexes" : c.indexes == 2 ? ", colour indexes without a table" : "");
}

const uint32_t kTests[] = {0, ENABLE_DEPTH_TEST, ENABLE_DEPTH_TEST | ENABLE_DITHER, ENABLE_POLYGON_STIPPLE};
// Every minification filter (the first two magnify too).
const uint32_t kFilters[] = {GL_NEAREST,           GL_LINEAR,
                             GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                             GL_NEAREST_MIPMAP_LINEAR,  GL_LINEAR_MIPMAP_LINEAR};
const uint32_t kWraps[4][2] = {{GL_REPEAT, GL_REPEAT}, {GL_CLAMP, GL_CLAMP}, {GL_CLAMP, GL_REPEAT}, {GL_REPEAT, GL_CLAMP}};

// Every filter pair, base format and environment it draws with, the wraps, tests and
// perspective in turn.
std::vector<SpanCase> TextureCases() {
    const uint32_t bases[] = {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
    const uint32_t envs[] = {GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE};
    std::vector<SpanCase> cases;
    int i = 0;
    for (uint32_t min : kFilters)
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

// A texture's filters, wraps (a row of kWraps), base format and environment.
struct Texturing {
    uint32_t min, mag, wrap, base, env;
};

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
        // A LINEAR fog's factor divides by end − start: with the two equal it is a constant.
        {"linear fog per pixel, end at start", ENABLE_FOG, GL_LINEAR, GL_NICEST, GL_ALWAYS, 0, GL_ONE, GL_ZERO,
         GL_FUNC_ADD, GL_COPY, {1, 1, 1, 1}, 0, 0.5f},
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

// The levels the samplers of the other shapes read: 1D textures and bordered levels (1D
// and 2D) with every filter pair and both wraps, mixed wraps on bordered levels, and
// colour-index levels of each base format a table's entry gives, plain, 1D and bordered.
std::vector<SpanCase> ShapeCases() {
    const uint32_t bases[] = {GL_RGBA, GL_LUMINANCE, GL_RGB, GL_INTENSITY, GL_LUMINANCE_ALPHA, GL_ALPHA};
    const uint32_t indexBases[] = {GL_RGBA, GL_RGB, GL_ALPHA};
    const uint32_t envs[] = {GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE};
    struct Shape {
        int32_t dimension, border;
        uint32_t indexes;
        std::vector<int> wraps; // of kWraps
        bool everyMag;
    };
    const Shape shapes[] = {{1, 0, 0, {0, 1}, true},    {2, 1, 0, {0, 1}, true},     {1, 1, 0, {0, 1}, true},
                            {2, 1, 0, {2, 3}, false},   {2, 0, 1, {0, 1}, false},    {1, 0, 1, {0, 1}, false},
                            {2, 1, 1, {1, 2}, false},   {2, 0, 2, {1}, false}};
    std::vector<SpanCase> cases;
    int i = 0, turn = 0;
    for (const Shape& shape : shapes)
        for (uint32_t min : kFilters) {
            // One magnification filter a minification filter, in turn, where not both.
            const bool linearMag = ++turn % 2 == 0;
            for (uint32_t mag : {GL_NEAREST, GL_LINEAR}) {
                if (!shape.everyMag && (mag == GL_LINEAR) != linearMag) continue;
                for (int w : shape.wraps) {
                    const uint32_t base = shape.indexes ? indexBases[i % 3] : bases[i % 6];
                    uint32_t env = envs[i / 2 % 4];
                    // DECAL of a texture without colour leaves it inconsistent: nothing textures.
                    if (env == GL_DECAL && base != GL_RGB && base != GL_RGBA) env = GL_BLEND;
                    SpanCase c{"", min, mag, kWraps[w][0], kWraps[w][1], base, env, kTests[i % 4], {"nothing after", 0},
                               (i & 1) != 0, i % 7 == 3};
                    c.dimension = shape.dimension;
                    c.border = shape.border;
                    c.indexes = shape.indexes;
                    cases.push_back(c);
                    ++i;
                }
            }
        }
    // The stages after the texture behind the other samplers: fog and blending, the alpha
    // test and the colour mask (the environment then out of the store).
    const AfterTexture afters[] = {
        {"exp fog, blend", ENABLE_FOG | ENABLE_BLEND, GL_EXP, GL_DONT_CARE, GL_ALWAYS, 0, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {"alpha test greater, mask", ENABLE_ALPHA_TEST, GL_LINEAR, GL_DONT_CARE, GL_GREATER, 0.3f, GL_ONE, GL_ZERO,
         GL_FUNC_ADD, GL_COPY, {1, 0, 1, 1}},
    };
    for (const AfterTexture& after : afters)
        for (const Shape& shape : {shapes[0], shapes[6]}) {
            SpanCase c{"", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, kWraps[1][0], kWraps[1][1], GL_RGBA, GL_MODULATE,
                       kTests[i % 4], after, (i & 1) != 0, false};
            c.dimension = shape.dimension;
            c.border = shape.border;
            c.indexes = shape.indexes;
            cases.push_back(c);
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
    const std::vector<SpanCase> shapes = ShapeCases();
    cases.insert(cases.end(), shapes.begin(), shapes.end());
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

// A colour table of 256 entries in the client's memory: words from a hash.
const std::vector<uint32_t>& SpanPalette() {
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> p(256);
        for (uint32_t e = 0; e < 256; ++e) p[e] = (e * 97 + 13) * 2246822519u;
        return p;
    }();
    return palette;
}

// The levels of a case that are not SpanTexture's: 32 × 16 (32 × 1 in 1D) down to 1 × 1,
// the border texels filled as the others; colour indexes as floats past the table's size,
// negative, fractional, huge and not a number.
textest::Texture ShapedSpanTexture(const SpanCase& c) {
    textest::Texture texture(c.dimension);
    for (int32_t w = 32, h = c.dimension == 1 ? 1 : 16; w >= 1; w >>= 1, h = h > 1 ? h >> 1 : 1) {
        auto hash = [w](int32_t r, int32_t col) { return (uint32_t)((r * 131 + col * 29 + w) * 2654435761u); };
        const uint32_t base = c.base;
        textest::Level::Fill fill;
        if (c.indexes)
            fill = [=](int32_t r, int32_t col, uint32_t* t) {
                const uint32_t x = hash(r, col);
                const float index = x % 61 == 7    ? std::numeric_limits<float>::quiet_NaN()
                                    : x % 61 == 11 ? 3e9f
                                                   : (float)((int32_t)(x >> 8 & 1023) - 200) + (float)(x & 3) * 0.25f;
                t[0] = textest::FloatBits(index);
            };
        else if (base == GL_RGB || base == GL_RGBA)
            fill = textest::Words([=](int32_t r, int32_t col) { return hash(r, col) | (w > 4 ? 0u : 0xFF000000u); });
        else
            fill = [=](int32_t r, int32_t col, uint32_t* t) {
                t[0] = textest::FloatBits((float)(hash(r, col) >> 8 & 0xFFFF) / 65535.0f);
                if (base == GL_LUMINANCE_ALPHA) t[1] = textest::FloatBits((float)(hash(r, col) >> 24) / 255.0f);
            };
        texture.Add(std::make_unique<textest::Level>(base, w, h, c.border, fill, c.indexes ? ICD_STORAGE_INDEX : 0,
                                                     c.indexes ? 0x80E4u /* COLOR_INDEX8 */ : 0));
    }
    return texture;
}

// The levels of a case: SpanTexture's, or ShapedSpanTexture's for the other shapes.
textest::Texture TextureOf(const SpanCase& c) {
    return c.dimension == 2 && !c.border && !c.indexes ? SpanTexture(c.base) : ShapedSpanTexture(c);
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
        state.addWord(MSG_Enable, (c.dimension == 1 ? ENABLE_TEXTURE_1D : ENABLE_TEXTURE_2D) | c.tests | c.after.enables);
        state.addWord(MSG_DepthFunc, GL_LEQUAL);
        auto& stipple = state.add<MsgPolygonStipple>(MSG_PolygonStipple);
        for (uint32_t row = 0; row < 32; ++row) stipple.rows[row] = 0xF0F0F0F0u ^ (row * 0x01010101u);
        state.add<MsgColorMask>(MSG_ColorMask) = {MSG_ColorMask, c.after.mask[0], c.after.mask[1], c.after.mask[2],
                                                  c.after.mask[3]};
        // A name of each target; colour indexes without a table on a name never given one.
        if (c.dimension == 1)
            textest::DefineTexture1D(state, 3, params, texture);
        else
            textest::DefineTexture2D(state, c.indexes == 2 ? 2 : 1, params, texture);
        if (c.indexes == 1) {
            auto& table = state.add<MsgColorTable>(MSG_ColorTableEXT);
            table = {MSG_ColorTableEXT, c.dimension == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D, GL_RGBA, 256, GL_RGBA,
                     GL_UNSIGNED_BYTE, 1024, reinterpret_cast<uintptr_t>(SpanPalette().data())};
        }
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
        fog.end = c.after.fogEnd;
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
        return BackPixels();
    }

    // The window's pixels only: the columns a row is padded with are never written.
    std::vector<uint8_t> BackPixels() const {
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

    // The depth buffer's elements of the window.
    std::vector<uint8_t> DepthValues() const {
        const IcdDepthBuffer& depth = dd_->depthBuffer;
        const size_t row = (size_t)depth.width * depth.elementSize;
        const size_t pitch = (size_t)depth.outerWidth * depth.elementSize;
        std::vector<uint8_t> values;
        for (int32_t y = 0; y < depth.height; ++y)
            values.insert(values.end(), depth.base + (size_t)y * pitch, depth.base + (size_t)y * pitch + row);
        return values;
    }

    // Fails, saying how many bytes differ and where the first does, unless the two are equal.
    static void ExpectSameBytes(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& slow, const char* what) {
        if (drawn == slow) return;
        size_t differ = 0, first = drawn.size();
        for (size_t b = 0; b < drawn.size() && b < slow.size(); ++b)
            if (drawn[b] != slow[b]) {
                ++differ;
                first = std::min(first, b);
            }
        ADD_FAILURE() << differ << " " << what << " bytes differ from the slow span's, the first at byte " << first;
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
        textest::Texture texture = TextureOf(c);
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
            ExpectSameBytes(Draw(hwnd, group), slow, "colour");
        }
    }
}

// A pixel whose alpha after texturing fails the alpha test is not drawn: it changes the
// depth and stencil buffers no more than the colour buffer. A texture of opaque and clear
// texels, replacing the colour, drawn with the alpha test and the depth test, the stencil
// test (replacing the value where a pixel passes) or both, changes as many depth and
// stencil values as colour pixels, in the slow span and every lane set, and the lane sets
// leave the depth, stencil and colour buffers as the slow span does.
TEST_P(TexturedSpans, APixelTheAlphaTestRejectsLeavesDepthAndStencilAsTheyWere) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(10, 10, 48, 40);
    dd_ = DDOf(Ready(hwnd, 2));
    textest::Texture texture;
    texture.Add(std::make_unique<textest::Level>(GL_RGBA, 4, 4, 0, textest::Words([](int32_t r, int32_t col) {
                                                     return (r + col) % 2 ? 0xFF2080E0u : 0x00E08020u;
                                                 })));
    auto values = [](const uint8_t* base, int32_t width, int32_t height, int32_t pitch, int32_t bytes) {
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = base + (size_t)y * pitch * bytes;
            out.insert(out.end(), row, row + (size_t)width * bytes);
        }
        return out;
    };
    const IcdDepthBuffer& depth = dd_->depthBuffer;
    const IcdBufferHead& stencil = dd_->stencilBuffer.head;
    auto depthValues = [&] { return values(depth.base, depth.width, depth.height, depth.outerWidth, depth.elementSize); };
    auto stencilValues = [&] {
        return values(stencil.base, stencil.width, stencil.height, stencil.outerWidth, stencil.elementSize);
    };
    auto changed = [](const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, size_t bytes) {
        size_t count = 0;
        for (size_t at = 0; at + bytes <= after.size(); at += bytes)
            count += memcmp(&before[at], &after[at], bytes) != 0;
        return count;
    };
    for (uint32_t tests : {ENABLE_DEPTH_TEST, ENABLE_STENCIL_TEST, ENABLE_DEPTH_TEST | ENABLE_STENCIL_TEST}) {
        std::vector<uint8_t> slowColor, slowDepth, slowStencil;
        SpanCase c{"", GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_RGBA, GL_REPLACE, tests, {}, false, false};
        c.after = {"alpha test greater", ENABLE_ALPHA_TEST, GL_LINEAR, GL_DONT_CARE, GL_GREATER, 0.5f};
        for (SoftLanes lanes : {SoftLanes::kNone, SoftLanes::kFour, SoftLanes::kEight}) {
            TexturedLanesInForce set(lanes);
            if (SoftLanesInForce() != lanes) continue;
            SCOPED_TRACE((lanes == SoftLanes::kNone ? "slow span, tests " : lanes == SoftLanes::kFour
                                                                                ? "four lanes, tests "
                                                                                : "eight lanes, tests ") +
                         std::to_string(tests));
            SetState(hwnd, c, texture);
            dd_->stencilState = {GL_ALWAYS, 0, 1, 0xFF, GL_KEEP, GL_KEEP, GL_REPLACE, 0xFF};
            dd_->dirtyFlags = DIRTY_ALL;
            dd_->validateProc(dd_);
            EXPECT_EQ(SlowSpanIn(), lanes == SoftLanes::kNone);
            sim::IcdBatch clear;
            clear.addWord(MSG_Clear, 0x4500);
            clear.end();
            ASSERT_EQ(client_.attention(hwnd, clear), 1);
            const std::vector<uint8_t> clearColor = BackPixels(), clearDepth = depthValues(),
                                       clearStencil = stencilValues();
            const std::vector<uint8_t> color = Draw(hwnd, Triangles(false));
            const size_t drawn = changed(clearColor, color, GetParam());
            EXPECT_GT(drawn, color.size() / GetParam() / 8);
            const size_t depthWrites = changed(clearDepth, depthValues(), (size_t)depth.elementSize);
            EXPECT_EQ(depthWrites, tests & ENABLE_DEPTH_TEST ? drawn : 0u);
            const size_t stencilWrites = changed(clearStencil, stencilValues(), (size_t)stencil.elementSize);
            EXPECT_EQ(stencilWrites, tests & ENABLE_STENCIL_TEST ? drawn : 0u);
            if (lanes == SoftLanes::kNone) {
                slowColor = color;
                slowDepth = depthValues();
                slowStencil = stencilValues();
            } else {
                EXPECT_TRUE(color == slowColor);
                EXPECT_TRUE(depthValues() == slowDepth);
                EXPECT_TRUE(stencilValues() == slowStencil);
            }
        }
    }
}

// ---- spans of many chunks -------------------------------------------------------------------------
// The lane spans work 64 pixels at a time, and the stages before the store hand a span longer
// than the pass masks (2,048 pixels) on in pieces. In a window wider than the screen, four
// triangles reach past its right edge, so that their middle rows are spans of 65, 127, 200
// and 2,100 pixels that end at the edge (and their outer rows shorter ones), in perspective
// along the row so that the level changes within a span; a triangle in front hides some of
// their later chunks from the second drawing. The states reach each stage that addresses a
// chunk's pixels: the store (with the environment in it or not), the blend's and the merge's
// old pixels, the stipple's and the depth test's masks, the alpha test before the depth test
// (which then writes depth itself) and before the stencil test (its chunks kept for the
// store). Every lane set leaves the colour and depth buffers as the slow span does.

constexpr int32_t kLongWidth = 2104, kLongHeight = 24;

std::vector<uint8_t> LongSpanTriangles() {
    const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED | ICD_VTX_TEX4 | ICD_VTX_FOG;
    struct Corner {
        float x, y, w, s, t;
    };
    std::vector<std::array<Corner, 3>> triangles;
    const int32_t lengths[] = {65, 127, 200, 2100};
    for (int k = 0; k < 4; ++k) {
        // Left edge at the span's start, the far corner twice the length away: rows within
        // one of the middle reach past the window.
        const float x0 = (float)(kLongWidth - lengths[k]), far = x0 + 2.0f * (float)lengths[k], y = 6.0f * (float)k;
        // About a texel of level 0 a pixel at the left edge, more towards the far corner.
        const float s = 2.0f * (float)lengths[k] / 32.0f;
        triangles.push_back({{{x0, y - 1.0f, 1.0f, -0.2f, 0.1f}, {x0, y + 4.0f, 1.0f, -0.2f, 0.9f},
                              {far, y + 1.5f, 3.5f, s, 0.4f}}});
    }
    triangles.push_back({{{1000.0f, -2.0f, 1.0f, 0.3f, 0.2f}, {2200.0f, 10.0f, 2.0f, 20.0f, 0.5f},
                          {1960.0f, 30.0f, 1.0f, 4.0f, 3.0f}}});
    std::vector<uint8_t> group(sizeof(IcdVertexGroup));
    const IcdVertexGroup head{(int16_t)(triangles.size() * 3), (uint16_t)flags, 0};
    memcpy(group.data(), &head, sizeof head);
    int i = 0;
    for (const auto& triangle : triangles)
        for (const Corner& corner : triangle) {
            IcdVertexData v;
            v.x = corner.x;
            v.y = corner.y;
            v.z = i < 12 ? 0x4000u + (uint32_t)i * 0x100u : 0x1000u; // the last triangle in front
            v.packedColor = (uint32_t)(i * 0x2F1B57u & 0xFFFFFFu) | (uint32_t)((0x30 + i * 0x47) & 0xFF) << 24;
            v.wstq[0] = corner.w;
            v.wstq[1] = corner.s;
            v.wstq[2] = corner.t;
            v.fog = 0.3f + (float)(i * 5 % 12) * 0.45f;
            uint8_t bytes[64];
            group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, flags, v));
            ++i;
        }
    return group;
}

std::vector<SpanCase> LongSpanCases() {
    const uint32_t L = GL_LINEAR, N = GL_NEAREST, LML = GL_LINEAR_MIPMAP_LINEAR, R = GL_REPEAT, C = GL_CLAMP,
                   DEPTH = ENABLE_DEPTH_TEST, STIPPLE = ENABLE_POLYGON_STIPPLE;
    const AfterTexture none = {"nothing after", 0};
    std::vector<SpanCase> cases = {
        {"", LML, L, R, R, GL_RGBA, GL_MODULATE, DEPTH, none, true, false},
        {"", N, N, R, C, GL_RGB, GL_REPLACE, STIPPLE | ENABLE_DITHER, none, true, true},
        {"", GL_LINEAR_MIPMAP_NEAREST, L, R, R, GL_LUMINANCE_ALPHA, GL_MODULATE, DEPTH | ENABLE_DITHER,
         {"linear fog per pixel, blend src alpha, one minus", ENABLE_FOG | ENABLE_BLEND, GL_LINEAR, GL_NICEST,
          GL_ALWAYS, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
         true, false},
        {"", L, L, C, C, GL_RGBA, GL_MODULATE, DEPTH,
         {"alpha test greater", ENABLE_ALPHA_TEST, GL_LINEAR, GL_DONT_CARE, GL_GREATER, 0.4f}, true, false},
        {"", GL_NEAREST_MIPMAP_LINEAR, N, R, R, GL_RGBA, GL_BLEND, DEPTH | ENABLE_STENCIL_TEST,
         {"exp fog, alpha test lequal", ENABLE_FOG | ENABLE_ALPHA_TEST, GL_EXP, GL_DONT_CARE, GL_LEQUAL, 0.6f}, true,
         false},
        {"", L, L, R, R, GL_RGB, GL_DECAL, 0,
         {"logic and reverse, mask", ENABLE_COLOR_LOGIC_OP, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_ONE, GL_ZERO,
          GL_FUNC_ADD, GL_AND_REVERSE, {1, 0, 1, 1}},
         false, false},
        {"", LML, L, R, R, GL_RGBA, GL_MODULATE, STIPPLE,
         {"blend dst colour, src colour", ENABLE_BLEND, GL_LINEAR, GL_DONT_CARE, GL_ALWAYS, 0, GL_DST_COLOR,
          GL_SRC_COLOR},
         true, false},
        {"", LML, L, C, C, GL_RGBA, GL_MODULATE, DEPTH,
         {"fog, alpha test, blend, mask", ENABLE_FOG | ENABLE_ALPHA_TEST | ENABLE_BLEND, GL_EXP, GL_DONT_CARE,
          GL_GEQUAL, 0.2f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_COPY, {1, 1, 1, 0}},
         true, false, 2, 1},
        {"", GL_NEAREST_MIPMAP_NEAREST, N, R, R, GL_RGB, GL_REPLACE, 0, none, true, false, 2, 0, 1},
    };
    for (SpanCase& c : cases) c.name = CaseName(c);
    return cases;
}

TEST_P(TexturedSpans, EveryLaneSetDrawsSpansOfManyChunksAsTheSlowSpan) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(0, 0, kLongWidth, kLongHeight);
    dd_ = DDOf(Ready(hwnd, 2));
    ASSERT_EQ(dd_->clipBox[2] - dd_->clipBox[0], kLongWidth);
    const std::vector<uint8_t> group = LongSpanTriangles();
    for (const SpanCase& c : LongSpanCases()) {
        SCOPED_TRACE(c.name);
        textest::Texture texture = TextureOf(c);
        std::vector<uint8_t> slowColor, slowDepth;
        {
            TexturedLanesInForce none(SoftLanes::kNone);
            SetState(hwnd, c, texture);
            ASSERT_TRUE(SlowSpanIn());
            slowColor = Draw(hwnd, group);
            slowDepth = DepthValues();
        }
        EXPECT_TRUE(SomethingDrawn(slowColor, GetParam()));
        for (SoftLanes lanes : {SoftLanes::kFour, SoftLanes::kEight}) {
            TexturedLanesInForce set(lanes);
            if (SoftLanesInForce() != lanes) continue; // the processor lacks them
            SCOPED_TRACE(lanes == SoftLanes::kFour ? "four lanes" : "eight lanes");
            SetState(hwnd, c, texture);
            EXPECT_FALSE(SlowSpanIn());
            ExpectSameBytes(Draw(hwnd, group), slowColor, "colour");
            ExpectSameBytes(DepthValues(), slowDepth, "depth");
        }
    }
}

// At a whole level of detail LINEAR_MIPMAP_LINEAR mixes in the level above with a weight of
// 0, which leaves the level below's texel as it is unless the level above gives infinity (a
// border colour) or not a number. Two triangles over the window at 4 and 2 texels of level 0
// a pixel, every coordinate and difference exact (lambda 2 and 1), drawn with REPEAT and
// with CLAMP reaching a border colour of infinity: every lane set draws them as the slow span.
TEST_P(TexturedSpans, AMipmappedSpanAtAWholeLevelOfDetailDrawsAsTheSlowSpan) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(10, 10, 48, 40);
    dd_ = DDOf(Ready(hwnd, 2));
    const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED | ICD_VTX_TEX4;
    const float corners[6][2] = {{0, 0}, {48, 0}, {0, 40}, {48, 0}, {48, 40}, {0, 40}};
    std::vector<uint8_t> group(sizeof(IcdVertexGroup));
    const IcdVertexGroup head{6, (uint16_t)flags, 0};
    memcpy(group.data(), &head, sizeof head);
    for (int i = 0; i < 6; ++i) {
        IcdVertexData v;
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = 0x2000u;
        v.packedColor = 0xFF000000u | (uint32_t)(i * 0x2F4B17u & 0xFFFFFFu);
        v.wstq[0] = 1.0f;
        const float scale = i < 3 ? 1.0f / 8.0f : 1.0f / 16.0f; // of the 32 × 16 level 0
        v.wstq[1] = v.x * scale;
        v.wstq[2] = v.y * scale * 0.5f;
        uint8_t bytes[64];
        group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, flags, v));
    }
    const struct {
        uint32_t base, wrap;
        float border;
    } cases[] = {{GL_RGBA, GL_REPEAT, 0.9f}, {GL_RGB, GL_REPEAT, 0.9f}, {GL_RGBA, GL_CLAMP, HUGE_VALF}};
    for (const auto& t : cases) {
        SpanCase c{"", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, t.wrap, t.wrap, t.base, GL_MODULATE, ENABLE_DEPTH_TEST,
                   {"nothing after", 0}, false, false};
        textest::Texture texture = SpanTexture(t.base);
        std::vector<uint8_t> slow;
        for (SoftLanes lanes : {SoftLanes::kNone, SoftLanes::kFour, SoftLanes::kEight}) {
            TexturedLanesInForce set(lanes);
            if (SoftLanesInForce() != lanes) continue;
            SCOPED_TRACE(CaseName(c) + (lanes == SoftLanes::kNone   ? ", slow span"
                                        : lanes == SoftLanes::kFour ? ", four lanes"
                                                                    : ", eight lanes"));
            SetState(hwnd, c, texture);
            dd_->currentTexture->params.borderColor[0] = t.border;
            dd_->dirtyFlags = DIRTY_ALL;
            dd_->validateProc(dd_);
            EXPECT_EQ(SlowSpanIn(), lanes == SoftLanes::kNone);
            const std::vector<uint8_t> drawn = Draw(hwnd, group);
            if (lanes == SoftLanes::kNone)
                slow = drawn;
            else
                EXPECT_TRUE(drawn == slow);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, TexturedSpans, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

// ---- on the rounding edges -----------------------------------------------------------------------
// A last-bit difference in the lanes' arithmetic seldom moves a value across the edge of a
// 5-, 6- or 8-bit channel, so the drawings above can miss one. Here every pixel is put on
// such an edge: each pixel is a span of its own, at texture coordinates, levels of detail,
// fog and colours drawn at random, and the slow span is searched along one of its values,
// halving between two values that store different pixels, down to two neighbouring floats
// that store different pixels. The pixel is drawn at one of the two, so what the slow span
// rounds (or dithers, or chooses: a texel, a level, the alpha test's verdict) lies within
// about an ulp of where the pixel changes, and a lane set that rounds any step of the
// filter, the level of detail, the mix of two levels, the environment, the fog, the alpha
// test or the blend otherwise than the slow span changes some pixels.

// What a search moves: a channel of the pixel's colour (alpha under the alpha test: across
// the edge of the reference's entry), its fog (the factor, or the eye distance per pixel),
// a texture coordinate, or how many texels of level 0 the pixel spans (its level of detail).
enum Along { kRed, kGreen, kBlue, kAlpha, kFog, kS, kT, kSize };

const char* AlongName(Along a) {
    const char* names[] = {"red", "green", "blue", "alpha", "fog", "s", "t", "pixel size"};
    return names[a];
}

struct BoundaryCase {
    SpanCase state;
    Along along;
    // The blend factors at their ends: the pixels' alpha held at 0, 1, 254 and 255 of 255
    // in turn (unless the search moves it), over old pixels of random colours with those
    // alphas (the environment passes the fragment's alpha on).
    bool edgeAlphas = false;
};

// Each stage that rounds or chooses, over the filters and environments that feed it, at
// both pack rules (dithered or not).
std::vector<BoundaryCase> BoundaryCases() {
    auto blend = [](const char* name, uint32_t src, uint32_t dst, uint32_t enables = 0) {
        return AfterTexture{name, ENABLE_BLEND | enables, GL_EXP, GL_DONT_CARE, GL_ALWAYS, 0, src, dst};
    };
    auto perPixel = [](const char* name, uint32_t mode) {
        return AfterTexture{name, ENABLE_FOG, mode, GL_NICEST};
    };
    auto alpha = [](const char* name, uint32_t func, float ref, uint32_t enables = 0) {
        return AfterTexture{name, ENABLE_ALPHA_TEST | enables, GL_LINEAR, GL_DONT_CARE, func, ref};
    };
    const AfterTexture none = {"nothing after", 0}, fog = {"linear fog", ENABLE_FOG},
                       slowFog = perPixel("exp fog per pixel", GL_EXP),
                       linearFog = perPixel("linear fog per pixel", GL_LINEAR),
                       exp2Fog = perPixel("exp2 fog per pixel", GL_EXP2),
                       saMsa = blend("blend src alpha, one minus", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
                       msaSa = blend("blend one minus, src alpha", GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA),
                       saOne = blend("blend src alpha, one", GL_SRC_ALPHA, GL_ONE),
                       saZero = blend("blend src alpha, zero", GL_SRC_ALPHA, GL_ZERO),
                       colours = blend("blend dst colour, src colour", GL_DST_COLOR, GL_SRC_COLOR),
                       fogSaMsa = blend("fog, blend src alpha, one minus", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                        ENABLE_FOG);
    const uint32_t L = GL_LINEAR, N = GL_NEAREST, LML = GL_LINEAR_MIPMAP_LINEAR, NMN = GL_NEAREST_MIPMAP_NEAREST,
                   R = GL_REPEAT, C = GL_CLAMP, D = ENABLE_DITHER;
    std::vector<BoundaryCase> cases = {
        // The filters and environments, along the colour.
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, none, false, false}, kRed},
        {{"", L, L, C, C, GL_LUMINANCE, GL_MODULATE, D, none, true, false}, kGreen},
        {{"", L, L, C, R, GL_RGB, GL_MODULATE, 0, none, true, true}, kBlue},
        {{"", LML, L, R, R, GL_RGB, GL_MODULATE, 0, none, false, false}, kRed},
        {{"", LML, N, R, C, GL_LUMINANCE_ALPHA, GL_MODULATE, D, none, true, false}, kGreen},
        {{"", GL_NEAREST_MIPMAP_LINEAR, N, C, R, GL_INTENSITY, GL_BLEND, 0, none, false, false}, kRed},
        {{"", GL_LINEAR_MIPMAP_NEAREST, N, R, R, GL_RGB, GL_BLEND, D, none, false, false}, kGreen},
        {{"", L, L, R, R, GL_RGBA, GL_DECAL, 0, none, true, false}, kRed},
        {{"", LML, L, C, C, GL_RGBA, GL_DECAL, D, none, false, false}, kBlue},
        {{"", N, N, R, R, GL_ALPHA, GL_REPLACE, D, none, false, false}, kGreen},
        // The texel indexes and filter weights, along a texture coordinate (whose steps move
        // a weight by more than the colour's do, so the weights of the other shapes' samplers
        // are searched along the colour too): plain levels, a 1D level, bordered levels and
        // colour indexes.
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, none, false, false}, kS},
        {{"", L, L, C, C, GL_RGB, GL_REPLACE, 0, none, true, false}, kT},
        {{"", N, N, R, C, GL_RGBA, GL_REPLACE, D, none, false, false}, kS},
        {{"", N, N, C, C, GL_LUMINANCE_ALPHA, GL_MODULATE, 0, none, true, false}, kT},
        {{"", LML, L, R, R, GL_RGB, GL_REPLACE, 0, none, true, false}, kS},
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, none, false, false, 1}, kRed},
        {{"", L, L, C, C, GL_RGB, GL_REPLACE, 0, none, false, false, 2, 1}, kT},
        {{"", L, L, C, R, GL_RGBA, GL_MODULATE, D, none, true, false, 2, 1}, kGreen},
        {{"", L, N, R, R, GL_RGBA, GL_REPLACE, 0, none, true, false, 2, 0, 1}, kS},
        // The level of detail, along the pixel's size: the magnification switch (at 1, and
        // at 2 with a LINEAR magnification over NEAREST_MIPMAP_*), the nearest level's
        // rounding and the mix of two levels.
        {{"", N, L, R, R, GL_RGB, GL_REPLACE, 0, none, false, false}, kSize},
        {{"", L, N, C, C, GL_RGBA, GL_REPLACE, 0, none, true, false}, kSize},
        {{"", NMN, N, R, R, GL_RGB, GL_REPLACE, 0, none, false, false}, kSize},
        {{"", NMN, L, R, R, GL_RGBA, GL_REPLACE, 0, none, true, false}, kSize},
        {{"", GL_LINEAR_MIPMAP_NEAREST, L, C, C, GL_RGB, GL_MODULATE, 0, none, false, false}, kSize},
        {{"", GL_NEAREST_MIPMAP_LINEAR, N, R, R, GL_RGB, GL_REPLACE, D, none, false, false}, kSize},
        {{"", LML, L, R, R, GL_RGBA, GL_REPLACE, 0, none, true, false}, kSize},
        // Each fog mode's factor, along the fog, and the colour under the per-pixel factor.
        {{"", L, L, R, R, GL_LUMINANCE_ALPHA, GL_MODULATE, 0, fog, false, false}, kRed},
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, fog, false, false}, kFog},
        {{"", N, N, R, R, GL_RGB, GL_MODULATE, D, fog, true, true}, kFog},
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, linearFog, false, false}, kFog},
        {{"", LML, L, C, C, GL_LUMINANCE, GL_MODULATE, D, linearFog, true, false}, kGreen},
        {{"", LML, L, R, R, GL_RGBA, GL_MODULATE, D, slowFog, true, false}, kBlue},
        {{"", L, L, R, R, GL_RGB, GL_DECAL, 0, slowFog, false, false}, kFog},
        {{"", N, L, R, R, GL_RGBA, GL_REPLACE, 0, exp2Fog, true, false}, kFog},
        // The alpha test, across the edge of the reference's entry: alone (in the store),
        // before fog, before blending and before the colour mask's merge.
        {{"", N, N, R, R, GL_RGB, GL_MODULATE, 0, alpha("alpha test gequal 1", GL_GEQUAL, 1.0f), false, false},
         kAlpha},
        {{"", L, L, C, C, GL_LUMINANCE, GL_REPLACE, 0, alpha("alpha test greater 0", GL_GREATER, 0.0f), true,
          false},
         kAlpha},
        {{"", LML, L, R, R, GL_RGB, GL_DECAL, 0,
          alpha("alpha test less 1/255, fog", GL_LESS, 1.0f / 255.0f, ENABLE_FOG), false, false},
         kAlpha},
        {{"", N, N, R, R, GL_RGB, GL_MODULATE, 0, alpha("alpha test equal 254/255", GL_EQUAL, 254.0f / 255.0f),
          false, true},
         kAlpha},
        {{"", L, L, R, C, GL_RGB, GL_BLEND, 0,
          alpha("alpha test lequal 254/255, blend", GL_LEQUAL, 254.0f / 255.0f, ENABLE_BLEND), true, false},
         kAlpha},
        {{"", N, N, C, R, GL_LUMINANCE, GL_MODULATE, 0,
          {"alpha test notequal 0, mask", ENABLE_ALPHA_TEST, GL_LINEAR, GL_DONT_CARE, GL_NOTEQUAL, 0.0f, GL_ONE,
           GL_ZERO, GL_FUNC_ADD, GL_COPY, {1, 0, 1, 1}},
          false, false},
         kAlpha},
        {{"", L, L, R, R, GL_RGB, GL_MODULATE, 0, alpha("alpha test gequal 0.5", GL_GEQUAL, 0.5f), false, false},
         kAlpha},
        // The blend, along the colour: random alphas, and each factor at alpha 0, 1/255,
        // 254/255 and 1 (of the fragment and of the old pixel).
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, saMsa, false, false}, kRed},
        {{"", L, L, R, C, GL_RGBA, GL_MODULATE, D, msaSa, false, false}, kGreen},
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, saOne, false, false}, kBlue},
        {{"", L, L, R, R, GL_INTENSITY, GL_MODULATE, 0, saZero, false, false}, kRed},
        {{"", L, L, R, R, GL_RGBA, GL_MODULATE, 0, colours, false, false}, kGreen},
        {{"", LML, L, R, R, GL_RGBA, GL_MODULATE, D, fogSaMsa, true, false}, kRed},
        {{"", L, L, R, R, GL_RGB, GL_MODULATE, 0, saMsa, false, false}, kRed, true},
        {{"", N, N, R, R, GL_RGB, GL_MODULATE, D, msaSa, false, false}, kGreen, true},
        {{"", L, L, R, R, GL_RGB, GL_MODULATE, 0, saOne, true, false}, kBlue, true},
        {{"", L, L, C, C, GL_LUMINANCE, GL_MODULATE, 0, saZero, false, false}, kGreen, true},
        {{"", L, L, R, R, GL_RGB, GL_MODULATE, 0, blend("blend one, one minus src alpha", GL_ONE,
                                                        GL_ONE_MINUS_SRC_ALPHA), false, false},
         kRed, true},
        {{"", L, L, R, R, GL_RGB, GL_MODULATE, 0, blend("blend dst alpha, one minus dst alpha", GL_DST_ALPHA,
                                                        GL_ONE_MINUS_DST_ALPHA), false, false},
         kBlue, true},
        {{"", N, N, R, R, GL_RGB, GL_MODULATE, 0, blend("blend one minus src alpha, one minus dst alpha",
                                                        GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA), false, true},
         kGreen, true},
        // The fragment's alpha the search moves, the old pixels' at the ends: SRC_ALPHA_SATURATE
        // is 0 at 16 bits (the old alpha is the largest), where the destination's factor moves.
        {{"", L, L, R, R, GL_RGB, GL_MODULATE, 0, blend("blend saturate, one minus src alpha", GL_SRC_ALPHA_SATURATE,
                                                        GL_ONE_MINUS_SRC_ALPHA), false, false},
         kAlpha, true},
        {{"", L, L, R, R, GL_RGB, GL_MODULATE, D, fogSaMsa, false, false}, kBlue, true},
    };
    for (BoundaryCase& b : cases)
        b.state.name = CaseName(b.state) + ", searched along " + AlongName(b.along) +
                       (b.edgeAlphas ? ", alphas at the ends" : "");
    return cases;
}

// Values drawn at random, the same every run.
class RandomDraws {
public:
    explicit RandomDraws(uint32_t seed) : x_(seed * 2654435761u | 1u) {}
    float Uniform(float lo, float hi) {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return lo + (hi - lo) * (float)(x_ >> 8) * (1.0f / 16777216.0f);
    }
    uint32_t Word() { return (uint32_t)(Uniform(0.0f, 1.0f) * 16777216.0f) * 2654435761u; }

private:
    uint32_t x_;
};

// One pixel's span and the shade it steps by; `size` and `direction` make the shade's
// steps of s and t: `size` texels of level 0 a pixel, along x and y in those directions.
struct PixelSpan {
    IcdSpan span;
    IcdShade shade;
    float size, direction[4];
};

// The value of `p` a search moves, and the pixel with it moved to v.
float ValueAlong(const PixelSpan& p, Along a) {
    switch (a) {
    case kFog: return p.span.fog;
    case kS: return p.span.s;
    case kT: return p.span.t;
    case kSize: return p.size;
    default: return p.span.color[a];
    }
}
void SetAlong(PixelSpan& p, Along a, float v) {
    switch (a) {
    case kFog: p.span.fog = v; break;
    case kS: p.span.s = v; break;
    case kT: p.span.t = v; break;
    case kSize: {
        p.size = v;
        const float step = v / 32.0f; // the texture is 32 × 16
        p.shade.dstqdx[0] = step * p.direction[0];
        p.shade.dstqdx[1] = step * p.direction[1];
        p.shade.dstqdy[0] = step * p.direction[2];
        p.shade.dstqdy[1] = step * p.direction[3];
        break;
    }
    default: p.span.color[a] = v;
    }
}

// Floats as unsigned words in their order, negative ones included.
uint32_t OrderOf(float v) {
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}
float FloatInOrder(uint32_t order) {
    const uint32_t bits = order & 0x80000000u ? order & 0x7FFFFFFFu : ~order;
    float v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

class TexturedSpansOnBoundaries : public TexturedSpans {
protected:
    // The case's state, with a fog colour as bright as the client sends (its channels in
    // 0 to 255), so that a last bit of the fog's share can show.
    void SetBoundaryState(HWND hwnd, const SpanCase& c, textest::Texture& texture) {
        SetState(hwnd, c, texture);
        const float fogColor[4] = {180.3f, 114.7f, 25.1f, 255.0f};
        memcpy(dd_->fogState.color, fogColor, sizeof fogColor);
        dd_->dirtyFlags = DIRTY_ALL;
        dd_->validateProc(dd_);
    }

    // The bytes of the back buffer's pixel at (x, y) of the window.
    uint8_t* PixelAt(int32_t x, int32_t y) const {
        const IcdBufferHead& back = dd_->backBuffer->head;
        const size_t element = (size_t)rgb::MemoryRow(dd_, y) * back.outerWidth + rgb::MemoryColumn(dd_, x);
        return back.base + element * back.elementSize;
    }
    std::vector<std::array<int32_t, 2>> Places() const {
        std::vector<std::array<int32_t, 2>> places;
        for (int32_t y = dd_->clipBox[1]; y < dd_->clipBox[3]; ++y)
            for (int32_t x = dd_->clipBox[0]; x < dd_->clipBox[2]; ++x) places.push_back({x, y});
        return places;
    }

    // Clears the back buffer and keeps its pixels; with `edgeAlphas` the old pixels are
    // random instead, their alphas 0, 1, 254 and 255 in turn (every fourth place another).
    void Clear(HWND hwnd, bool edgeAlphas, RandomDraws& r) {
        sim::IcdBatch batch;
        batch.addWord(MSG_Clear, 0x4100);
        batch.end();
        ASSERT_EQ(client_.attention(hwnd, batch), 1);
        const uint32_t bytes = GetParam();
        const std::vector<std::array<int32_t, 2>> places = Places();
        const uint32_t max = (uint32_t)dd_->backBuffer->alphaMax, shift = dd_->pixelShift[3];
        const uint32_t ends[4] = {0, 1, max - 1, max};
        cleared_.clear();
        for (size_t i = 0; i < places.size(); ++i) {
            uint8_t* at = PixelAt(places[i][0], places[i][1]);
            if (edgeAlphas) {
                uint32_t word = r.Word();
                if (dd_->hasAlpha) word = (word & ~(max << shift)) | ends[i / 4 % 4] << shift;
                memcpy(at, &word, bytes); // little-endian: the low bytes
            }
            cleared_.insert(cleared_.end(), at, at + bytes);
        }
    }

    // The pixel at (x, y), the i-th place, in its random state; `scale` the buffer's.
    static PixelSpan RandomPixel(RandomDraws& r, const BoundaryCase& b, size_t i, int32_t x, int32_t y,
                                 const float* scale) {
        const SpanCase& c = b.state;
        PixelSpan p{};
        IcdSpan& s = p.span;
        IcdShade& shade = p.shade;
        s.x = x;
        s.y = y;
        for (int ch = 0; ch < 4; ++ch) s.color[ch] = r.Uniform(0.0f, scale[ch]);
        const float ends[4] = {0.0f, 1.0f, 254.0f, 255.0f};
        if (b.edgeAlphas && b.along != kAlpha) s.color[3] = scale[3] * ends[i % 4] / 255.0f;
        s.q = c.perspective ? r.Uniform(0.5f, 2.0f) : 1.0f;
        s.s = r.Uniform(-0.5f, 1.5f) * s.q;
        s.t = r.Uniform(-0.5f, 1.5f) * s.q;
        // Fog factors crowd towards 0, where the fog's colour outweighs the pixel's (and a
        // last bit of its share shows); some are held to 0 or 1.
        const float u = r.Uniform(-0.3f, 1.05f);
        s.fog = c.after.fogHint == GL_NICEST ? r.Uniform(0.0f, 8.0f) : u * std::fabs(u);
        // From a quarter of a texel of level 0 to 64 a pixel.
        p.size = std::exp2(r.Uniform(-2.0f, 6.0f));
        const float dq = c.perspective ? r.Uniform(-0.02f, 0.02f) : 0.0f;
        const float direction[4] = {r.Uniform(0.3f, 1.0f), r.Uniform(-0.5f, 0.5f), r.Uniform(-0.5f, 0.5f),
                                    r.Uniform(0.3f, 1.0f)};
        memcpy(p.direction, direction, sizeof direction);
        shade.dstqdx[2] = dq;
        shade.dstqdy[2] = dq * 0.5f;
        SetAlong(p, kSize, p.size);
        for (int ch = 0; ch < 4; ++ch) shade.dcdx[ch] = r.Uniform(-0.3f, 0.3f);
        shade.dfogdx = r.Uniform(-0.01f, 0.01f);
        shade.smoothShaded = !c.flat;
        shade.textured = 1;
        shade.fogged = (c.after.enables & ENABLE_FOG) != 0;
        return p;
    }

    // The values the search of the i-th place runs over: from the pixel's own up by a
    // channel's range, a factor's range or three eye units of fog, or half the texture (a
    // whole one repeats itself); the pixel's size from an eighth to eight times its own
    // (the magnification switch within reach of many). Alpha under the alpha test runs over
    // half a unit around the edge of the reference's entry (above it for GREATER and LEQUAL,
    // either edge in turn for EQUAL and NOTEQUAL), where it passes on one side and fails on
    // the other.
    std::array<float, 2> Reach(const BoundaryCase& b, const PixelSpan& p, size_t i, const float* scale) const {
        const float v = ValueAlong(p, b.along);
        const AfterTexture& after = b.state.after;
        switch (b.along) {
        case kFog: return {v, v + (after.fogHint == GL_NICEST ? 3.0f : 1.0f)};
        case kS:
        case kT: return {v, v + p.span.q * 0.5f};
        case kSize: return {v * 0.125f, v * 8.0f};
        case kAlpha:
            if (after.enables & ENABLE_ALPHA_TEST) {
                const int32_t ref = (int32_t)((double)scale[3] * (double)after.alphaRef + 0.5);
                const uint32_t f = after.alphaFunc;
                const bool above = f == GL_GREATER || f == GL_LEQUAL ||
                                   ((f == GL_EQUAL || f == GL_NOTEQUAL) && (i >> 1 & 1) != 0);
                const float edge = (float)(ref + (above ? 1 : 0));
                return {edge - 0.25f, edge + 0.25f};
            }
            [[fallthrough]];
        default: return {v, v + scale[b.along]};
        }
    }

    // What the store span in force stores for the pixel, over the cleared pixel (its bytes
    // in a word: the search asks some 30 times a pixel).
    uint32_t Stored(PixelSpan p, size_t place) {
        const uint32_t bytes = GetParam();
        uint8_t* at = PixelAt(p.span.x, p.span.y);
        memcpy(at, cleared_.data() + place * bytes, bytes);
        IcdColorBuffer* back = dd_->backBuffer;
        back->storeSpan(dd_, back, &p.span, &p.shade, 1);
        uint32_t pixel = 0;
        memcpy(&pixel, at, bytes);
        return pixel;
    }

    // Searches from `reach[0]` to `reach[1]` along `a`, on the slow span, down to two
    // neighbouring floats that store different pixels, and leaves the pixel at the lower
    // (or the upper); false where the whole reach stores one pixel.
    bool PutOnBoundary(PixelSpan& p, size_t place, Along a, std::array<float, 2> reach, bool upper) {
        auto at = [&](uint32_t order) {
            SetAlong(p, a, FloatInOrder(order));
            return Stored(p, place);
        };
        uint32_t lo = OrderOf(reach[0]), hi = OrderOf(reach[1]);
        const uint32_t low = at(lo);
        if (at(hi) == low) return false;
        while (hi - lo > 1) {
            const uint32_t mid = lo + (hi - lo) / 2;
            (at(mid) == low ? lo : hi) = mid;
        }
        at(upper ? hi : lo);
        return true;
    }

    // The window's pixels after each pixel's span is drawn over the cleared buffer.
    std::vector<uint8_t> DrawPixels(const std::vector<PixelSpan>& pixels) {
        const uint32_t bytes = GetParam();
        const std::vector<std::array<int32_t, 2>> places = Places();
        for (size_t i = 0; i < places.size(); ++i)
            memcpy(PixelAt(places[i][0], places[i][1]), cleared_.data() + i * bytes, bytes);
        for (PixelSpan p : pixels) dd_->backBuffer->storeSpan(dd_, dd_->backBuffer, &p.span, &p.shade, 1);
        std::vector<uint8_t> out;
        for (const auto& [x, y] : places) out.insert(out.end(), PixelAt(x, y), PixelAt(x, y) + bytes);
        return out;
    }

    std::vector<uint8_t> cleared_;
};

TEST_P(TexturedSpansOnBoundaries, EveryLaneSetRoundsAsTheSlowSpanWhereAPixelChanges) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(10, 10, 32, 16);
    dd_ = DDOf(Ready(hwnd, 2));
    uint32_t seed = 1;
    for (const BoundaryCase& b : BoundaryCases()) {
        const SpanCase& c = b.state;
        SCOPED_TRACE(c.name);
        textest::Texture texture = TextureOf(c);
        std::vector<PixelSpan> pixels;
        std::vector<uint8_t> slow;
        {
            TexturedLanesInForce none(SoftLanes::kNone);
            SetBoundaryState(hwnd, c, texture);
            ASSERT_TRUE(SlowSpanIn());
            RandomDraws draws(seed++);
            Clear(hwnd, b.edgeAlphas, draws);
            const IcdColorBuffer& front = dd_->frontColorBuffer;
            const float scale[4] = {front.redScale, front.greenScale, front.blueScale, front.alphaScale};
            const std::vector<std::array<int32_t, 2>> places = Places();
            for (size_t i = 0; i < places.size(); ++i) {
                PixelSpan p = RandomPixel(draws, b, i, places[i][0], places[i][1], scale);
                if (PutOnBoundary(p, i, b.along, Reach(b, p, i, scale), (i & 1) != 0)) pixels.push_back(p);
            }
            slow = DrawPixels(pixels);
        }
        // Many pixels find a change within the reach (where fog or blending leaves the
        // colour a small share, or the levels run out, fewer; with alphas held at the ends
        // half the pixels blend in no more than 1/255 of their colour).
        EXPECT_GT(pixels.size(), Places().size() / (b.edgeAlphas ? 5 : 3));
        for (SoftLanes lanes : {SoftLanes::kFour, SoftLanes::kEight}) {
            TexturedLanesInForce set(lanes);
            if (SoftLanesInForce() != lanes) continue; // the processor lacks them
            SCOPED_TRACE(lanes == SoftLanes::kFour ? "four lanes" : "eight lanes");
            SetBoundaryState(hwnd, c, texture);
            EXPECT_FALSE(SlowSpanIn());
            const std::vector<uint8_t> drawn = DrawPixels(pixels);
            size_t differ = 0;
            for (size_t i = 0; i < drawn.size(); i += GetParam())
                differ += memcmp(&drawn[i], &slow[i], GetParam()) != 0;
            if (differ) ADD_FAILURE() << differ << " of " << pixels.size() << " pixels differ from the slow span's";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, TexturedSpansOnBoundaries, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

} // namespace
