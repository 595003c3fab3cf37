// The drawing engine, pixel by pixel: what the chip draws from its words and vertex groups
// (triangles, lines, the blit mode's rectangles, the 2D engine's lines) into board memory.
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "sim_fixture.h"
#include "vx4/raster_words.h"

namespace chip = sim::chip;

namespace {

constexpr uint32_t kDrawWidth = 64, kDrawHeight = 48; // the screen the tests draw on

struct Vtx {
    float x, y;
    uint32_t argb = 0xFF000000;
    uint32_t z = 0;
    float w = 1.0f, s = 0.0f, t = 0.0f;
    uint32_t fog = 0xFF000000;
};

class Drawing : public MachineTest {
protected:
    void SetUp() override { Boot(Config(4)); }

    static sim::BoardConfig Config(uint32_t bpp) {
        sim::BoardConfig c;
        c.width = kDrawWidth;
        c.height = kDrawHeight;
        c.bytesPerPixel = bpp;
        c.memorySize = 1u << 20;
        c.ringBufferSize = 0x1000;
        return c;
    }
    void Boot16() {
        Boot(Config(2));
        Reg(REG_DEST_FORMAT, DEST_FORMAT_565);
    }

    void Reg(uint32_t r, uint32_t v) { RegWrite32(regs(), r, v); }
    uint32_t Bpp() { return board().BytesPerPixel(); }
    // The screen as destination, a depth buffer and a texture block in the heap.
    uint32_t DepthOffset() { return board().HeapOffset(); }
    uint32_t TextureOffset() { return board().HeapOffset() + 0x10000; }

    // The screen is the destination; every register a test does not set is neutral.
    void Neutral(uint32_t command, uint32_t render = 0) {
        Reg(REG_DEST_OFFSET, board().ScreenOffset());
        Reg(REG_DEST_PITCH, board().ScreenPitch());
        Reg(REG_DEPTH_OFFSET, DepthOffset());
        Reg(REG_DEPTH_PITCH, kDrawWidth * (Bpp() == 4 ? 4 : 2));
        Reg(sim::reg::PLANE_MASK, 0xFFFFFFFF);
        Reg(REG_FRAGMENT_OPS, 0);
        Reg(REG_TEXTURE_MODE, 0);
        Reg(REG_RENDER_MODE, render);
        Reg(sim::reg::PRIM_CMD, command);
    }

    void Load(int k, const Vtx& v) {
        const uint32_t base = REG_VERTEX(k);
        Reg(base + VS_X, FloatWord(v.x));
        Reg(base + VS_Y, FloatWord(v.y));
        Reg(base + VS_Z, v.z);
        Reg(base + VS_W, FloatWord(v.w));
        Reg(base + VS_ARGB, v.argb);
        Reg(base + VS_FOG, v.fog);
        Reg(base + VS_S, FloatWord(v.s));
        Reg(base + VS_T, FloatWord(v.t));
    }
    void Draw(const Vtx& a, const Vtx& b, const Vtx& c) {
        Load(0, a);
        Load(1, b);
        Load(2, c);
        Reg(REG_DRAW, 0);
    }
    // A flat triangle of the colour `fg` (a pixel of the screen).
    void Flat(uint32_t fg, const Vtx& a, const Vtx& b, const Vtx& c, uint32_t render = 0) {
        Neutral(chip::CMD_FLAT | 0xC09, render);
        Reg(REG_FG_COLOR, fg);
        Draw(a, b, c);
    }

    uint32_t Px(uint32_t x, uint32_t y) { return board().ScreenPixel(x, y); }
    void Fill(uint32_t value) {
        board().FillRect(board().ScreenOffset(), board().ScreenPitch(), 0, 0, kDrawWidth, kDrawHeight, value);
    }
    uint32_t Depth(uint32_t x, uint32_t y) {
        uint32_t v = 0;
        std::memcpy(&v, board().Memory() + DepthOffset() + y * kDrawWidth * 4 + x * 4, 4);
        return v;
    }
    void PutTexels(uint32_t offset, const std::vector<uint32_t>& texels, uint32_t bytes) {
        for (size_t i = 0; i < texels.size(); ++i) std::memcpy(board().Memory() + offset + i * bytes, &texels[i], bytes);
    }
    // The set of screen pixels whose value is not `background`.
    std::set<std::pair<int, int>> Covered(uint32_t background) {
        std::set<std::pair<int, int>> out;
        for (uint32_t y = 0; y < kDrawHeight; ++y)
            for (uint32_t x = 0; x < kDrawWidth; ++x)
                if (Px(x, y) != background) out.insert({(int)x, (int)y});
        return out;
    }
};

constexpr uint32_t kAdd = chip::FRAG_BLEND | (chip::F_ONE << chip::FRAG_SRC_SHIFT) | (chip::F_ONE << chip::FRAG_DST_SHIFT);

// Two triangles of a rectangle, added onto a cleared screen: a pixel drawn twice would show
// 0x80, a hole 0; the fill rule gives the rectangle's top and left edges to it.
TEST_F(Drawing, TrianglesSharingAnEdgeCoverTheirPixelsOnceByTheTopLeftRule) {
    struct {
        float x0, y0, x1, y1;
        bool otherDiagonal;
        int firstX, lastX, firstY, lastY;
    } cases[] = {
        {2, 3, 10, 8, false, 2, 9, 3, 7},
        {2, 3, 10, 8, true, 2, 9, 3, 7},
        {1.5f, 2.5f, 6.5f, 5.5f, false, 2, 6, 3, 5},
        {20.25f, 4.75f, 33.0f, 30.0f, true, 21, 32, 5, 29},
    };
    for (const auto& c : cases) {
        Fill(0);
        Neutral(chip::CMD_FLAT | 0xC09);
        Reg(REG_FRAGMENT_OPS, kAdd);
        Reg(REG_FG_COLOR, 0x40404040);
        const Vtx tl{c.x0, c.y0}, tr{c.x1, c.y0}, bl{c.x0, c.y1}, br{c.x1, c.y1};
        if (c.otherDiagonal) {
            Draw(tl, tr, br);
            Draw(tl, br, bl);
        } else {
            Draw(tl, tr, bl);
            Draw(tr, br, bl);
        }
        for (uint32_t y = 0; y < kDrawHeight; ++y)
            for (uint32_t x = 0; x < kDrawWidth; ++x) {
                const bool in = (int)x >= c.firstX && (int)x <= c.lastX && (int)y >= c.firstY && (int)y <= c.lastY;
                ASSERT_EQ(Px(x, y), in ? 0x40404040u : 0u) << c.x0 << "," << c.y0 << " pixel " << x << "," << y;
            }
    }
}

// A fan of six triangles round an off-grid centre: no pixel twice, none inside left out.
TEST_F(Drawing, AFanLeavesNoHoleAndNoPixelTwice) {
    Fill(0);
    Neutral(chip::CMD_FLAT | 0xC09);
    Reg(REG_FRAGMENT_OPS, kAdd);
    Reg(REG_FG_COLOR, 0x40404040);
    const Vtx centre{30.3f, 20.7f};
    std::vector<Vtx> rim;
    for (int k = 0; k < 6; ++k)
        rim.push_back({30.3f + 17.1f * std::cos(k * 1.0471976f + 0.2f), 20.7f + 15.3f * std::sin(k * 1.0471976f + 0.2f)});
    for (int k = 0; k < 6; ++k) Draw(centre, rim[k], rim[(k + 1) % 6]);
    size_t covered = 0;
    for (uint32_t y = 0; y < kDrawHeight; ++y)
        for (uint32_t x = 0; x < kDrawWidth; ++x) {
            ASSERT_NE(Px(x, y), 0x80808080u) << "drawn twice: " << x << "," << y;
            // Well inside every rim edge: must be covered.
            bool inside = true;
            for (int k = 0; k < 6; ++k) {
                const Vtx &a = rim[k], &b = rim[(k + 1) % 6];
                const float cross = (b.x - a.x) * ((float)y - a.y) - (b.y - a.y) * ((float)x - a.x);
                const float length = std::hypot(b.x - a.x, b.y - a.y);
                inside = inside && cross / length > 0.01f;
            }
            if (inside) {
                EXPECT_EQ(Px(x, y), 0x40404040u) << "hole at " << x << "," << y;
            }
            covered += Px(x, y) != 0;
        }
    EXPECT_GT(covered, 500u);
}

TEST_F(Drawing, GouraudColoursAreInterpolatedAtPixelCentres) {
    Neutral(0xC09, chip::RENDER_GOURAUD);
    Draw({0, 0, 0xFFFF0000}, {16, 0, 0xFF00FF00}, {0, 16, 0xFF0000FF});
    EXPECT_EQ(Px(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Px(8, 0), 0xFF808000u);
    EXPECT_EQ(Px(4, 4), 0xFF804040u);
    // Without the Gouraud bit the first vertex's colour fills the triangle.
    Fill(0);
    Neutral(0xC09);
    Draw({0, 0, 0xFF123456}, {16, 0, 0xFF00FF00}, {0, 16, 0xFF0000FF});
    EXPECT_EQ(Px(4, 4), 0xFF123456u);
}

// At 16 bits per pixel a flat fill writes the REG_FG_COLOR pixel as it is; other colours
// keep the top bits of each rounded channel.
TEST_F(Drawing, SixteenBitPixelsTakeTheFgPixelOrTheTopBitsOfEachChannel) {
    Boot16();
    Flat(0xF81F, {0, 0}, {8, 0}, {0, 8});
    EXPECT_EQ(Px(1, 1), 0xF81Fu);
    Neutral(0xC09, chip::RENDER_GOURAUD);
    Draw({10, 0, 0xFF87837F}, {20, 0, 0xFF87837F}, {10, 10, 0xFF87837F});
    EXPECT_EQ(Px(11, 1), 0x840Fu); // 0x87 >> 3, 0x83 >> 2, 0x7F >> 3
}

// REG_DEST_FORMAT's pixel format is the destination's whatever the display's depth (the
// Direct3D driver draws a texture's mip levels in the texture's format); without one, the
// display's.
TEST_F(Drawing, TheDestinationTakesItsFormatsLayout) {
    struct {
        const char* what;
        uint32_t displayBytes, format, bytes, pixel;
    } cases[] = {
        {"32-bit at 16 bpp", 2, DEST_FORMAT_32BPP, 4, 0xFF87837F},
        {"5-6-5 at 32 bpp", 4, DEST_FORMAT_565, 2, 0x840F},
        {"1-5-5-5 at 32 bpp", 4, DEST_FORMAT_555, 2, 0xC20F},
        {"none at 16 bpp", 2, 0, 2, 0x840F},
    };
    for (const auto& c : cases) {
        Boot(Config(c.displayBytes));
        Neutral(0xC09, chip::RENDER_GOURAUD);
        Reg(REG_DEST_FORMAT, c.format);
        Reg(REG_DEST_OFFSET, TextureOffset());
        Reg(REG_DEST_PITCH, 64);
        Draw({0, 0, 0xFF87837F}, {8, 0, 0xFF87837F}, {0, 8, 0xFF87837F});
        for (const uint32_t x : {1u, 2u}) {
            uint32_t got = 0;
            std::memcpy(&got, board().Memory() + TextureOffset() + 64 + x * c.bytes, c.bytes);
            EXPECT_EQ(got, c.pixel) << c.what << ", pixel " << x;
        }
    }
}

TEST_F(Drawing, DepthTestComparesAndWritesAsTheRenderModeSays) {
    using chip::CompareCode;
    struct {
        bool test;
        CompareCode func;
        bool writesOff;
        uint32_t z;
        bool drawn;
        uint32_t depthAfter;
    } cases[] = {
        {true, chip::LESS, false, 999, true, 999},      {true, chip::LESS, false, 1000, false, 1000},
        {true, chip::LEQUAL, false, 1000, true, 1000},  {true, chip::GREATER, false, 1001, true, 1001},
        {true, chip::GEQUAL, false, 999, false, 1000},  {true, chip::EQUAL, false, 1000, true, 1000},
        {true, chip::NOTEQUAL, false, 1000, false, 1000}, {true, chip::NEVER, false, 5, false, 1000},
        {true, chip::ALWAYS, false, 5000, true, 5000},  {true, chip::LESS, true, 999, true, 1000},
        {false, chip::NEVER, false, 5, true, 1000},
    };
    for (const auto& c : cases) {
        Fill(0);
        for (uint32_t i = 0; i < kDrawWidth * 8; ++i)
            std::memcpy(board().Memory() + DepthOffset() + 4 * i, "\xE8\x03\0\0", 4);
        const uint32_t render = (c.test ? chip::RENDER_DEPTH_TEST : 0) | (c.writesOff ? chip::RENDER_DEPTH_WRITES_OFF : 0) |
                                (uint32_t)c.func << chip::RENDER_DEPTH_FUNC_SHIFT;
        Vtx a{0, 0}, b{8, 0}, d{0, 8};
        a.z = b.z = d.z = c.z;
        Flat(0xFFFFFFFF, a, b, d, render);
        EXPECT_EQ(Px(2, 2), c.drawn ? 0xFFFFFFFFu : 0u) << "function " << c.func << " z " << c.z;
        EXPECT_EQ(Depth(2, 2), c.depthAfter) << "function " << c.func << " z " << c.z;
    }
    // Floating-point depth counts 24 bits of a 32-bit element.
    Vtx a{0, 0}, b{8, 0}, d{0, 8};
    a.z = b.z = d.z = FloatWord(0.5f);
    Flat(0xFFFFFFFF, a, b, d, chip::RENDER_DEPTH_TEST | chip::ALWAYS << chip::RENDER_DEPTH_FUNC_SHIFT | chip::RENDER_FLOAT_DEPTH);
    EXPECT_EQ(Depth(2, 2), 0x800000u);
}

TEST_F(Drawing, TheClipRectangleBoundsADrawOnlyUnderItsCommandBit) {
    Reg(REG_CLIP_MIN, (4u << 16) + 5);
    Reg(REG_CLIP_MAX, (9u << 16) + 7);
    Flat(0xFFFFFFFF, {0, 0}, {30, 0}, {0, 30});
    EXPECT_EQ(Px(3, 6), 0xFFFFFFFFu);
    Fill(0);
    Neutral(chip::CMD_FLAT | chip::CMD_CLIP | 0xC09);
    Reg(REG_FG_COLOR, 0xFFFFFFFF);
    Draw({0, 0}, {30, 0}, {0, 30});
    const std::set<std::pair<int, int>> got = Covered(0);
    ASSERT_EQ(got.size(), 6u * 3u);
    EXPECT_EQ(*got.begin(), std::make_pair(4, 5));
    EXPECT_EQ(*got.rbegin(), std::make_pair(9, 7));
    // A negative corner (y −1 borrows from x) clips nothing away at the top.
    Fill(0);
    Reg(REG_CLIP_MIN, 0xFFFFFFFF);
    Reg(REG_CLIP_MAX, (2u << 16) + 2);
    Draw({0, 0}, {30, 0}, {0, 30});
    EXPECT_EQ(Covered(0).size(), 9u);
    // Lines too.
    Fill(0);
    Reg(REG_CLIP_MIN, (4u << 16) + 5);
    Reg(REG_CLIP_MAX, (9u << 16) + 7);
    Neutral(chip::CMD_FLAT | chip::CMD_CLIP | 0x8000C08);
    Load(1, {40, 6});
    Load(2, {-20, 6});
    Reg(REG_DRAW, 0);
    const std::set<std::pair<int, int>> line = {{4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}};
    EXPECT_EQ(Covered(0), line);
}

class Texturing : public Drawing {
protected:
    // A 4 × 4 ARGB8888 texture: texel (i, j) = red 0x40 i, green 0x40 j.
    static uint32_t Texel(int i, int j) { return 0xFF000000u | (uint32_t)(i * 0x40) << 16 | (uint32_t)(j * 0x40) << 8; }
    // Coordinates normalised (the 3D paths' words) unless `coordinates` is kInTexels.
    void Texture4x4(uint32_t filterAndWrap, uint32_t render = 0, uint32_t coordinates = chip::TEX_NORMALISED) {
        std::vector<uint32_t> t;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) t.push_back(Texel(i, j));
        PutTexels(TextureOffset(), t, 4);
        Neutral(0xC09, render);
        Reg(REG_TEX_LEVEL0, TextureOffset());
        Reg(REG_TEX_PITCH, 16);
        Reg(REG_TEXTURE_MODE, chip::TEX_ON | coordinates | filterAndWrap | 2u << chip::TEX_WIDTH_SHIFT |
                                  2u << chip::TEX_HEIGHT_SHIFT | TEXFMT_ARGB8888 << TEXMODE_FORMAT_SHIFT);
    }
    // An 8 × 8 square of the screen mapping s, t from 0 to `repeat`.
    void Square(float repeat, float s0 = 0.0f) {
        Draw({0, 0, 0, 0, 1, s0, 0}, {8, 0, 0, 0, 1, s0 + repeat, 0}, {0, 8, 0, 0, 1, s0, repeat});
        Draw({8, 0, 0, 0, 1, s0 + repeat, 0}, {8, 8, 0, 0, 1, s0 + repeat, repeat}, {0, 8, 0, 0, 1, s0, repeat});
    }
};

constexpr uint32_t kNearest = chip::TEX_MAG_NEAREST | chip::TEX_MIN_NEAREST;
constexpr uint32_t kInTexels = 0; // texture-mode bit 31 clear

TEST_F(Texturing, NearestTexelsMagnifyWrapAndClamp) {
    Texture4x4(kNearest);
    Square(1.0f); // two pixels a texel
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Px(x, y), Texel(x / 2, y / 2)) << x << "," << y;
    Square(2.0f, 0.5f); // one pixel a texel, from texel column 2, wrapping
    EXPECT_EQ(Px(1, 3), Texel(3, 3));
    EXPECT_EQ(Px(2, 3), Texel(0, 3));
    Texture4x4(kNearest | chip::TEX_CLAMP_S);
    Square(2.0f, 0.5f);
    EXPECT_EQ(Px(6, 3), Texel(3, 3));
    // A clamped axis with the border bit reads REG_TEX_EXTRA outside.
    Texture4x4(kNearest | chip::TEX_CLAMP_S | chip::TEX_BORDER);
    Reg(REG_TEX_EXTRA, 0xFF0000FF);
    Square(2.0f, 0.5f);
    EXPECT_EQ(Px(6, 3), 0xFF0000FFu);
    EXPECT_EQ(Px(1, 3), Texel(3, 3));
}

TEST_F(Texturing, LinearFilteringMixesTheFourNearestTexels) {
    Texture4x4(0);
    Square(1.0f);
    // Pixel 1 samples texel 0's centre; pixel 2 lies half way between texels 0 and 1.
    EXPECT_EQ(Px(1, 1), Texel(0, 0));
    EXPECT_EQ(Px(2, 1), 0xFF200000u);
    EXPECT_EQ(Px(2, 2), 0xFF202000u);
}

// Minifying (1.5 texels a pixel), pixel 2 samples texel coordinate 3.0: the nearest texel
// is texel 3, the linear filter mixes texels 2 and 3 half and half. The minification bit
// picks NEAREST in the Direct3D words; the OpenGL words (bit 30) set it for every filter
// but LINEAR, so with mipmaps it names no filter within a level and the chip filters
// linearly.
TEST_F(Texturing, TheMinificationBitAsEachDriverMeansIt) {
    constexpr uint32_t kGl = chip::TEX_MIN_NOT_LINEAR_FORM, kMin = chip::TEX_MIN_NEAREST;
    constexpr uint32_t kLinear = 0xFFA0A000u;
    struct {
        const char* what;
        uint32_t word, want;
    } cases[] = {
        {"Direct3D NEAREST", kMin, Texel(3, 3)},
        {"Direct3D MIPNEAREST", chip::TEX_MIPMAP | kMin, Texel(3, 3)},
        {"Direct3D MIPLINEAR", chip::TEX_MIPMAP, kLinear},
        {"Direct3D LINEARMIPNEAREST pass", chip::TEX_MIPMAP | chip::TEX_MIP_BLEND | kMin, Texel(3, 3)},
        {"OpenGL NEAREST", kGl | kMin, Texel(3, 3)},
        {"OpenGL LINEAR", kGl, kLinear},
        {"OpenGL LINEAR_MIPMAP_NEAREST", kGl | chip::TEX_MIPMAP | kMin, kLinear},
        {"OpenGL LINEAR_MIPMAP_LINEAR pass", kGl | chip::TEX_MIPMAP | chip::TEX_MIP_BLEND | kMin, kLinear},
    };
    for (const auto& c : cases) {
        Texture4x4(chip::TEX_MAG_NEAREST | c.word);
        Square(3.0f);
        EXPECT_EQ(Px(2, 2), c.want) << c.what;
    }
}

TEST_F(Texturing, WDividesTheCoordinatesOnlyUnderThePerspectiveBit) {
    for (bool perspective : {false, true}) {
        Texture4x4(kNearest | (perspective ? chip::TEX_PERSPECTIVE : 0));
        // s from 0 to 1 across 16 pixels while W falls from 1 to 0.25.
        Draw({0, 0, 0, 0, 1.0f, 0, 0}, {16, 0, 0, 0, 0.25f, 1, 0}, {0, 16, 0, 0, 1.0f, 0, 0});
        // At pixel 8 the perspective-correct s is 0.125 / 0.625 = 0.2: texel 0; straight, 0.5: texel 2.
        EXPECT_EQ(Px(8, 0), Texel(perspective ? 0 : 2, 0)) << perspective;
    }
}

TEST_F(Texturing, TheLevelOfDetailPicksTheMipLevel) {
    // 8 × 8 levels 0 to 3, each one colour.
    const uint32_t colours[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    uint32_t offset = TextureOffset();
    Neutral(0xC09);
    for (int k = 0; k < 4; ++k) {
        const int size = 8 >> k;
        PutTexels(offset, std::vector<uint32_t>(size * std::max(size, 4), colours[k]), 4);
        Reg(REG_TEX_LEVEL(k), offset);
        offset += 32 * size;
    }
    Reg(REG_TEX_PITCH, 32);
    Reg(REG_TEXTURE_MODE, chip::TEX_ON | chip::TEX_NORMALISED | chip::TEX_MIPMAP | kNearest | 3u << chip::TEX_MAX_LEVEL_SHIFT |
                              3u << chip::TEX_WIDTH_SHIFT | 3u << chip::TEX_HEIGHT_SHIFT |
                              TEXFMT_ARGB8888 << TEXMODE_FORMAT_SHIFT);
    // Four texels a pixel: lambda 2.
    Draw({0, 0, 0, 0, 1, 0, 0}, {2, 0, 0, 0, 1, 1, 0}, {0, 2, 0, 0, 1, 0, 1});
    EXPECT_EQ(Px(0, 0), colours[2]);
    // Magnified: level 0.
    Draw({10, 0, 0, 0, 1, 0, 0}, {26, 0, 0, 0, 1, 1, 0}, {10, 16, 0, 0, 1, 0, 1});
    EXPECT_EQ(Px(12, 2), colours[0]);
    // Far beyond the last level: level 3.
    Draw({30, 0, 0, 0, 1, 0, 0}, {31, 0, 0, 0, 1, 64, 0}, {30, 1, 0, 0, 1, 0, 64});
    EXPECT_EQ(Px(30, 0), colours[3]);
}

// The texture environment bits as both drivers set them, on fragment colour 0x80404040
// and texel (2, 1) = 0xFF804000.
TEST_F(Texturing, EnvironmentBitsCombineTexelAndFragment) {
    struct {
        uint32_t texture, fragment, render;
        uint32_t want;
    } cases[] = {
        {0, 0, 0, 0xFF804000},                                              // replace
        {0, chip::FRAG_TEX_COLOR, 0, 0x80804000},                           // decal without alpha
        {chip::TEX_MODULATE, chip::FRAG_TEX_COLOR, 0, 0x80201000},          // modulate the colour
        {chip::TEX_MODULATE, chip::FRAG_TEX_COLOR_ALPHA, 0, 0x80201000},    // and the alpha
        {chip::TEX_MODULATE, 0, 0, 0xFF201000},                             // alpha from the texel
        {0, chip::FRAG_TEX_COLOR, chip::RENDER_TEX_ENV_BLEND, 0x80A03040},  // blend with the env colour
    };
    for (const auto& c : cases) {
        Texture4x4(kNearest | c.texture, c.render);
        Reg(REG_FRAGMENT_OPS, c.fragment);
        Reg(sim::reg::TEX_ENV_COLOR, 0xFFFF0000);
        Vtx a{0, 0, 0x80404040, 0, 1, 0.6f, 0.3f}, b{4, 0, 0x80404040, 0, 1, 0.6f, 0.3f}, d{0, 4, 0x80404040, 0, 1, 0.6f, 0.3f};
        Draw(a, b, d);
        EXPECT_EQ(Px(1, 1), c.want) << std::hex << c.texture << " " << c.fragment << " " << c.render;
    }
}

TEST_F(Drawing, FogMixesTheFogColourByTheVertexFactor) {
    Neutral(0xC09, chip::RENDER_FOG);
    Reg(REG_FOG_COLOR, 0x00FF0000);
    Vtx a{0, 0, 0xFF0000FF}, b{8, 0, 0xFF0000FF}, c{0, 8, 0xFF0000FF};
    a.fog = b.fog = c.fog = 0x80000000;
    Draw(a, b, c);
    EXPECT_EQ(Px(2, 2), 0xFF7F0080u);
}

// Table fog takes the factor from the chip's fog table at the pixel's depth (64 steps over
// the float depth's [0, 1], linear between entries), whatever the vertices' factor says.
TEST_F(Drawing, TableFogTakesTheFactorFromTheFogTableByDepth) {
    uint8_t* table = board().FogTable();
    for (uint32_t i = 0; i < 65; ++i) table[i] = i < 32 ? 255 : 0;
    const uint32_t tableFog = chip::RENDER_FOG | chip::RENDER_FOG_TABLE | chip::RENDER_FLOAT_DEPTH;
    struct {
        uint32_t render;
        float z;
        uint32_t want;
    } cases[] = {
        {tableFog, 0.25f, 0xFF0000FF},          // entry 16: no fog
        {tableFog, 0.75f, 0xFFFF0000},          // entry 48: all fog colour
        {tableFog, 31.5f / 64, 0xFF800080},     // half-way between entries 31 and 32
        {tableFog, 2.0f, 0xFFFF0000},           // past the end: the last entry
        {chip::RENDER_FOG | chip::RENDER_FLOAT_DEPTH, 0.25f, 0xFF7F0080}, // the vertices' factor
    };
    for (const auto& c : cases) {
        Neutral(0xC09, c.render);
        Reg(REG_FOG_COLOR, 0x00FF0000);
        Vtx a{0, 0, 0xFF0000FF}, b{8, 0, 0xFF0000FF}, d{0, 8, 0xFF0000FF};
        a.z = b.z = d.z = FloatWord(c.z);
        a.fog = b.fog = d.fog = 0x80000000;
        Draw(a, b, d);
        EXPECT_EQ(Px(2, 2), c.want) << std::hex << c.render << " " << c.z;
    }
}

// Alpha test, blending, plane mask and raster operation on a destination of 0xFF204060.
TEST_F(Drawing, FragmentOperationsAgainstTheDestination) {
    struct {
        uint32_t fragment, alphaRef, planeMask, command;
        uint32_t want;
    } cases[] = {
        {chip::FRAG_BLEND | chip::F_SRC_ALPHA << chip::FRAG_SRC_SHIFT | chip::F_ONE_MINUS_SRC_ALPHA << chip::FRAG_DST_SHIFT,
         0, 0xFFFFFFFF, 0xC09, 0xBF707050},
        {chip::FRAG_ALPHA_TEST | chip::GREATER << chip::FRAG_ALPHA_FUNC_SHIFT, 0x900000, 0xFFFFFFFF, 0xC09, 0xFF204060},
        {chip::FRAG_ALPHA_TEST | chip::GREATER << chip::FRAG_ALPHA_FUNC_SHIFT, 0x700000, 0xFFFFFFFF, 0xC09, 0x80C0A040},
        {0, 0, 0x00FF00FF, 0xC09, 0xFFC04040},
        {0, 0, 0xFFFFFFFF, 0x609, 0x80C0A040 ^ 0xFF204060},
    };
    for (const auto& c : cases) {
        Fill(0xFF204060);
        Neutral(chip::CMD_FLAT | c.command);
        Reg(REG_FG_COLOR, 0x80C0A040);
        Reg(REG_FRAGMENT_OPS, c.fragment);
        Reg(REG_ALPHA_REF, c.alphaRef);
        Reg(sim::reg::PLANE_MASK, c.planeMask);
        Draw({0, 0}, {8, 0}, {0, 8});
        EXPECT_EQ(Px(2, 2), c.want) << std::hex << c.fragment << " " << c.planeMask << " " << c.command;
    }
}

TEST_F(Drawing, LinesCoverEachMajorStepAndTheirEndUnlessTheCommandLeavesItOut) {
    using P = std::pair<int, int>;
    struct {
        Vtx from, to;
        uint32_t command;
        std::set<P> want;
    } cases[] = {
        {{2, 5}, {9, 5}, 0x8000C08, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
        {{2, 5}, {9, 5}, 0x8000C08 | chip::CMD_NO_LAST_PIXEL, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}},
        {{6, 6}, {2, 2}, 0x8000C08, {{6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}}},
        {{3, 1}, {4, 9}, 0x8000C08, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9}}},
        // A point as the Direct3D driver sends it: one pixel along x with the end left out.
        {{7, 7}, {8, 7}, 0xC000C08, {{7, 7}}},
    };
    for (const auto& c : cases) {
        Fill(0);
        Neutral(chip::CMD_FLAT | c.command);
        Reg(REG_FG_COLOR, 0xFFFFFFFF);
        Load(1, c.from);
        Load(2, c.to);
        Reg(REG_DRAW, 0);
        EXPECT_EQ(Covered(0), c.want) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

TEST_F(Drawing, TwoDLinesAndPolylinesLeaveTheirEndPointOut) {
    Boot16();
    Reg(REG_DEST_OFFSET, board().ScreenOffset());
    Reg(REG_DEST_PITCH, board().ScreenPitch());
    Reg(sim::reg::PLANE_MASK, 0xFFFFFFFF);
    Reg(REG_FG_COLOR, 0x07E0);
    Reg(REG_CMD_2D, 0x10C02);
    Reg(REG_2D_SRC_XY, (2u << 16) | 3);
    Reg(REG_2D_DST_XY, (8u << 16) | 6);
    Reg(REG_CMD_2D, 0x10C05);
    Reg(REG_2D_DST_XY, (8u << 16) | 10);
    using P = std::pair<int, int>;
    const std::set<P> want = {{2, 3}, {3, 3}, {4, 4}, {5, 4}, {6, 5}, {7, 5}, {8, 6}, {8, 7}, {8, 8}, {8, 9}};
    EXPECT_EQ(Covered(0), want);
    EXPECT_EQ(Px(8, 7), 0x07E0u);
    EXPECT_TRUE(board().Faults().empty());
}

// The DirectDraw driver's textured copies: a rectangle from its corner and two neighbours,
// texture coordinates in texels, the source colour key of REG_DEST_FORMAT.
TEST_F(Texturing, TheBlitModeCopiesTexelsOneToOneIntoARectangle) {
    Texture4x4(0, chip::RENDER_BLIT, kInTexels); // linear filters: whole texel coordinates still copy exactly
    Reg(REG_DEST_FORMAT, DEST_FORMAT_32BPP | DEST_FORMAT_KEY_SOURCE);
    Reg(sim::reg::COLOR_KEY, Texel(1, 1));
    Draw({10, 10, 0, 0, 1, 0, 0}, {14, 10, 0, 0, 1, 4, 0}, {10, 14, 0, 0, 1, 0, 4});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Px(10 + i, 10 + j), i == 1 && j == 1 ? 0u : Texel(i, j)) << i << "," << j;
    EXPECT_EQ(Covered(0).size(), 15u);
}

// The Direct3D driver draws its automatic mip levels and the filter of a supersampled scene
// under one render mode, two triangles halving a texture into a square, and only the top bit
// of the texture word tells their coordinates apart: the filter's count texels (0.5 to the
// texture's size + 0.5), the mip levels' are normalised (1 / size to 1 + 1 / size). Here a
// 4 × 4 texture into 2 × 2 pixels, linear filters: either way each pixel lies between the
// four texels of its 2 × 2 block and is their mean.
TEST_F(Texturing, TheTextureWordsTopBitSaysWhetherCoordinatesCountTexels) {
    constexpr uint32_t kEngineDraw = 0x960;
    struct {
        const char* what;
        uint32_t coordinates;
        float lo, hi;
        uint32_t first, last; // pixels (0, 0) and (1, 1)
    } cases[] = {
        {"scene filter, in texels", kInTexels, 0.5f, 4.5f, 0xFF202000, 0xFFA0A000},
        {"mip level, normalised", chip::TEX_NORMALISED, 0.25f, 1.25f, 0xFF202000, 0xFFA0A000},
    };
    for (const auto& c : cases) {
        Fill(0);
        Texture4x4(0, kEngineDraw, c.coordinates);
        Draw({0, 0, 0, 0, 1, c.lo, c.lo}, {2, 0, 0, 0, 1, c.hi, c.lo}, {2, 2, 0, 0, 1, c.hi, c.hi});
        Draw({0, 0, 0, 0, 1, c.lo, c.lo}, {2, 2, 0, 0, 1, c.hi, c.hi}, {0, 2, 0, 0, 1, c.lo, c.hi});
        EXPECT_EQ(Px(0, 0), c.first) << c.what;
        EXPECT_EQ(Px(1, 1), c.last) << c.what;
        EXPECT_EQ(Covered(0).size(), 4u) << c.what;
    }
}

TEST_F(Texturing, PalettedTexelsReadThePaletteTheCommandTook) {
    const uint32_t palette = TextureOffset() + 0x1000;
    std::vector<uint32_t> entries(256, 0);
    entries[3] = 0xFF112233;
    PutTexels(palette, entries, 4);
    Reg(chip::REG_PALETTE_OFFSET, palette);
    Reg(REG_CMD_2D, chip::CMD_2D_PALETTE);
    Reg(REG_2D_DST_XY, 0);
    entries[3] = 0xFF445566; // too late: the chip holds its copy
    PutTexels(palette, entries, 4);
    Texture4x4(kNearest);
    PutTexels(TextureOffset(), std::vector<uint32_t>(64, 3), 1); // rows 16 bytes apart
    Reg(REG_TEXTURE_MODE, chip::TEX_ON | chip::TEX_NORMALISED | kNearest | 2u << chip::TEX_WIDTH_SHIFT |
                              2u << chip::TEX_HEIGHT_SHIFT | TEXFMT_PAL8 << TEXMODE_FORMAT_SHIFT);
    Square(1.0f);
    EXPECT_EQ(Px(3, 3), 0xFF112233u);
}

TEST_F(Texturing, TexelsInsideTheKeyRangeAreNotDrawn) {
    Texture4x4(kNearest, chip::RENDER_TEX_KEY);
    Reg(chip::REG_TEX_KEY_LOW, 0x400000);
    Reg(chip::REG_TEX_KEY_HIGH, 0x804000);
    Square(1.0f);
    // Red 0x40 to 0x80 with green 0 to 0x40: texels (1, 0), (2, 0), (1, 1), (2, 1).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool keyed = x / 2 >= 1 && x / 2 <= 2 && y / 2 <= 1;
            EXPECT_EQ(Px(x, y), keyed ? 0u : Texel(x / 2, y / 2)) << x << "," << y;
        }
}

// The engine's state of a draw is taken at REG_DRAW: a lazy board draws at the next poll,
// with the words it had then; a board told not to draw keeps only the event.
TEST_F(Drawing, DrawsRunInTheQueueWithTheirOwnWordsAndCanBeSwitchedOff) {
    board().SetMode(sim::EngineMode::Lazy);
    Flat(0xFFFFFFFF, {0, 0}, {8, 0}, {0, 8});
    Reg(REG_FG_COLOR, 0xFF0000FF);
    EXPECT_EQ(Px(1, 1), 0u) << "not drawn before the poll";
    RegRead32(regs(), REG_STATUS);
    EXPECT_EQ(Px(1, 1), 0xFFFFFFFFu);
    board().SetMode(sim::EngineMode::Immediate);
    board().SetRasterise(false);
    Fill(0);
    Draw({0, 0}, {8, 0}, {0, 8});
    Reg(REG_CMD_2D, 0x10C02);
    Reg(REG_2D_DST_XY, (8u << 16) | 6);
    EXPECT_EQ(Covered(0).size(), 0u);
    EXPECT_EQ(board().DrawEvents().size(), 2u);
}

TEST_F(Drawing, ADrawReachingPastBoardMemoryIsCutThereAndReported) {
    Neutral(chip::CMD_FLAT | 0xC09);
    Reg(REG_DEST_OFFSET, board().MemorySize() - 64);
    Reg(REG_FG_COLOR, 0xFFFFFFFF);
    Draw({0, 0}, {40, 0}, {0, 40});
    ASSERT_EQ(board().Faults().size(), 1u);
    EXPECT_NE(board().Faults()[0].find("outside board memory"), std::string::npos);
    uint32_t last;
    std::memcpy(&last, board().Memory() + board().MemorySize() - 4, 4);
    EXPECT_EQ(last, 0xFFFFFFFFu) << "the part inside is drawn";
}

} // namespace
