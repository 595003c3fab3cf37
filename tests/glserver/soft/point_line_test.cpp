// Points and lines in software: which pixels they store, with what colour, depth and
// coverage, how the stipple runs, and what texturing and fog receive.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "icd/gl_enums.h"
#include "icd/icd_span.h"
#include "soft/line.h"
#include "soft/point.h"
#include "soft_fixture.h"

namespace {

using softtest::SoftContext;

// Every fragment the procedures hand to the fragment store, in order.
std::vector<IcdFragment> gStored;
void RecordFragment(DDContext*, IcdColorBuffer*, IcdFragment* f) { gStored.push_back(*f); }

using Pixel = std::pair<int32_t, int32_t>;

class PointLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        gStored.clear();
        dd_->fragmentStore = RecordFragment;
        dd_->aliasedPointSize = 1;
        dd_->smoothPointSize = 1.0f;
        dd_->aliasedLineWidth = 1;
        dd_->smoothLineWidth = 1.0f;
        dd_->lineStipplePattern = 0xFFFF;
        dd_->lineStippleRepeat = 1;
    }
    IcdVertex Vertex(float x, float y, float red = 0.0f, uint32_t z = 0) {
        IcdVertex v{};
        v.x = x;
        v.y = y;
        v.z = z;
        v.color[0] = red;
        v.color[3] = 200.0f;
        v.q = v.w = 1.0f;
        return v;
    }
    void Point(DDPointProc proc, float x, float y) {
        IcdVertex v = Vertex(x, y);
        proc(dd_, &v);
    }
    void Line(DDLineProc proc, float x0, float y0, float x1, float y1) {
        IcdVertex a = Vertex(x0, y0), b = Vertex(x1, y1);
        proc(dd_, &a, &b);
    }
    static std::vector<Pixel> Pixels() {
        std::vector<Pixel> out;
        for (const IcdFragment& f : gStored) out.push_back({f.x, f.y});
        return out;
    }
    static std::vector<Pixel> Square(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        std::vector<Pixel> out;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) out.push_back({x, y});
        return out;
    }
    static std::vector<Pixel> Row(int32_t x0, int32_t x1, int32_t y) {
        std::vector<Pixel> out;
        for (int32_t x = x0; x != x1 + (x1 >= x0 ? 1 : -1); x += x1 >= x0 ? 1 : -1) out.push_back({x, y});
        return out;
    }

    SoftContext ctx_;
    DDContext* dd_ = ctx_.DD();
};

// ---- points ---------------------------------------------------------------------------------------

TEST_F(PointLineTest, AliasedPointsCoverTheirSquare) {
    struct Case {
        int32_t size;
        float x, y;
        std::vector<Pixel> pixels;
    } cases[] = {
        {1, 2.7f, 3.2f, {{2, 3}}},
        {2, 2.7f, 3.2f, Square(2, 2, 3, 3)},
        {3, 2.7f, 3.2f, Square(1, 2, 3, 4)},
        {4, 2.7f, 3.2f, Square(1, 1, 4, 4)},
        {2, 2.2f, 3.7f, Square(1, 3, 2, 4)},
        {0, 2.7f, 3.2f, {}},
        {-2, 2.7f, 3.2f, {}},
        {3, 0.5f, 0.5f, Square(0, 0, 1, 1)}, // the rest lies outside the clip box
    };
    for (const Case& c : cases) {
        gStored.clear();
        dd_->aliasedPointSize = c.size;
        Point(c.size == 1 ? __glRenderAliasedPoint1 : __glRenderAliasedPointN, c.x, c.y);
        EXPECT_EQ(Pixels(), c.pixels) << "size " << c.size << " at " << c.x << ", " << c.y;
    }
}

// Every pixel carries the vertex's colour and depth, with the depth test off as on.
TEST_F(PointLineTest, PointPixelsCarryTheVertexColourAndDepth) {
    dd_->aliasedPointSize = 2;
    IcdVertex v = Vertex(5.0f, 5.0f, 77.0f, 123456u);
    for (DDPointProc proc : {__glRenderAliasedPoint1, __glRenderAliasedPointN}) {
        gStored.clear();
        proc(dd_, &v);
        ASSERT_FALSE(gStored.empty());
        for (const IcdFragment& f : gStored) {
            EXPECT_EQ(f.z, 123456u);
            EXPECT_EQ(f.color[0], 77.0f);
            EXPECT_EQ(f.color[3], 200.0f);
        }
    }
}

// A smooth point of diameter 1 centred on a pixel centre: that pixel alone, 12 of its 16
// samples inside (the corners lie outside the radius). Diameter 2 centred on a pixel
// corner: the four pixels around it, 13 samples each.
TEST_F(PointLineTest, SmoothPointCoverageScalesAlpha) {
    struct Case {
        float diameter, x, y;
        std::map<Pixel, float> alpha;
    } cases[] = {
        {1.0f, 2.5f, 3.5f, {{{2, 3}, 0.75f * 200.0f}}},
        {2.0f,
         4.0f,
         4.0f,
         {{{3, 3}, 13.0f / 16 * 200}, {{4, 3}, 13.0f / 16 * 200}, {{3, 4}, 13.0f / 16 * 200},
          {{4, 4}, 13.0f / 16 * 200}}},
        {3.0f, 10.5f, 10.5f, {}}, // checked below: the centre full, the box's corners empty
    };
    for (const Case& c : cases) {
        gStored.clear();
        dd_->smoothPointSize = c.diameter;
        Point(__glRenderAntiAliasedRGBPoint, c.x, c.y);
        std::map<Pixel, float> got;
        for (const IcdFragment& f : gStored) got[{f.x, f.y}] = f.color[3];
        EXPECT_EQ(got.size(), gStored.size()) << "each pixel once";
        if (c.diameter == 3.0f) {
            EXPECT_EQ(got.size(), 9u);
            EXPECT_EQ((got[{10, 10}]), 200.0f);
            EXPECT_EQ((got[{9, 10}]), got[(Pixel{11, 10})]);
            EXPECT_LT((got[{9, 9}]), got[(Pixel{9, 10})]);
        } else {
            EXPECT_EQ(got, c.alpha) << "diameter " << c.diameter;
        }
    }
}

TEST_F(PointLineTest, ColourIndexSmoothPointPutsCoverageInTheLowBits) {
    dd_->rgbaMode = 0;
    dd_->colorIndexMode = 1;
    IcdVertex v = Vertex(2.5f, 3.5f, 0x35);
    __glRenderAntiAliasedCIPoint(dd_, &v);
    ASSERT_EQ(gStored.size(), 1u);
    EXPECT_EQ(gStored[0].color[0], (float)(0x30 | 11)); // 0.75 × 15 + 0.5

    struct Case {
        float index, coverage, expected;
    } cases[] = {{0x35, 1.0f, 0x3F}, {0x35, 0.5f, 0x38}, {0x35, 0.0f, 0x30}, {7.9f, 1.0f, 15.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(__glBuildAntiAliasIndex(dd_, 0, c.index, c.coverage, 0), c.expected) << c.index << " " << c.coverage;
}

// Texturing and fog: once per point, before its pixels; texture coordinates divided by q.
struct ShadeCall {
    float s, t, rho, fog;
};
std::vector<ShadeCall> gShades;
void SpyTexture(DDContext*, IcdFragment* f, float s, float t, float rho) {
    gShades.push_back({s, t, rho, -1.0f});
    f->color[1] = 42.0f;
}
void SpyFog(DDContext*, IcdFragment* f, float fog) {
    gShades.push_back({0, 0, 0, fog});
    f->color[3] = 100.0f;
}
float SpyLineRho(DDContext*, LineOptions* line, float, float, float q) { return q + (line->v1 ? 0.0f : 1.0f); }

TEST_F(PointLineTest, PointIsTexturedAndFoggedOnce) {
    dd_->texturing = 1;
    dd_->textureFragmentProc = SpyTexture;
    dd_->slowFogFragmentProc = SpyFog;
    dd_->enableFlags = ENABLE_FOG;
    dd_->aliasedPointSize = 3;
    dd_->smoothPointSize = 3.0f;
    for (float q : {2.0f, 0.0f}) {
        for (DDPointProc proc : {__glRenderAliasedPointN, __glRenderAntiAliasedRGBPoint}) {
            gShades.clear();
            gStored.clear();
            IcdVertex v = Vertex(8.5f, 8.5f);
            v.s = 1.0f;
            v.t = 0.5f;
            v.q = q;
            v.fog = 0.25f;
            proc(dd_, &v);
            ASSERT_EQ(gShades.size(), 2u);
            EXPECT_EQ(gShades[0].s, q ? 0.5f : 0.0f);
            EXPECT_EQ(gShades[0].t, q ? 0.25f : 0.0f);
            EXPECT_EQ(gShades[0].rho, 1.0f);
            EXPECT_EQ(gShades[1].fog, 0.25f);
            ASSERT_EQ(gStored.size(), 9u);
            EXPECT_EQ(gStored[4].color[1], 42.0f);
            EXPECT_EQ(gStored[4].color[3], 100.0f); // the smooth point's full pixel: fogged alpha × 1
        }
    }
}

// ---- aliased lines ----------------------------------------------------------------------------

// Endpoints follow the diamond-exit rule: the pixel whose diamond holds v0 is drawn, the
// one holding v1 is not; a wide line is `width` lines one pixel apart.
TEST_F(PointLineTest, AliasedLinesDrawTheirPixels) {
    struct Case {
        float x0, y0, x1, y1;
        int32_t width;
        std::vector<Pixel> pixels;
    } cases[] = {
        {0.5f, 0.5f, 1.5f, 0.5f, 1, {{0, 0}}},              // centre to centre: one pixel
        {3.4f, 3.5f, 3.6f, 3.5f, 1, {}},                    // both in one diamond
        {10, 5, 20, 5, 1, Row(10, 19, 5)},                   // neither in a diamond
        {20, 5, 10, 5, 1, Row(19, 10, 5)},
        {3, 1, 3, 9, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}}},
        {0.5f, 0.5f, 8.5f, 4.5f, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}}},
        {0.5f, 0.5f, 3.5f, 3.5f, 1, {{0, 0}, {1, 1}, {2, 2}}}, // |dx| = |dy|: x major
        {0.5f, 0.5f, 2.5f, 6.5f, 1, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}},
        {10, 5.5f, 14, 5.5f, 3, [] {
             std::vector<Pixel> p = Row(10, 13, 4), q = Row(10, 13, 5), r = Row(10, 13, 6);
             p.insert(p.end(), q.begin(), q.end());
             p.insert(p.end(), r.begin(), r.end());
             return p;
         }()},
        {10, 5.5f, 14, 5.5f, 2, [] {
             std::vector<Pixel> p = Row(10, 13, 5), q = Row(10, 13, 6);
             p.insert(p.end(), q.begin(), q.end());
             return p;
         }()},
        {10, 5.5f, 14, 5.5f, 0, {}},
    };
    for (const Case& c : cases) {
        gStored.clear();
        dd_->aliasedLineWidth = c.width;
        Line(__glRenderAliasLine, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Pixels(), c.pixels) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " width " << c.width;
    }
}

// Smooth lines start at v0's colour and move by dColor per pixel; flat ones take v1's.
// Depth moves along only with the depth test on.
TEST_F(PointLineTest, LineColourAndDepthMoveAlongTheMajorAxis) {
    IcdVertex a = Vertex(0.5f, 0.5f, 0.0f, 1000), b = Vertex(4.5f, 2.5f, 100.0f, 2000);
    __glRenderAliasLine(dd_, &a, &b);
    ASSERT_EQ(gStored.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gStored[i].color[0], 25.0f * (float)i) << i;
        EXPECT_EQ(gStored[i].z, 0u) << "no depth test";
    }
    gStored.clear();
    dd_->enableFlags = ENABLE_DEPTH_TEST;
    dd_->depthBuffer.maxValue = 0xFFFFFFu;
    dd_->shadeModel = GL_FLAT;
    __glRenderAliasLine(dd_, &a, &b);
    ASSERT_EQ(gStored.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gStored[i].color[0], 100.0f) << i;
        EXPECT_EQ(gStored[i].z, 1000u + 250u * (uint32_t)i) << i;
    }
}

// Pattern 0x00FF: eight pixels on, eight off; repeat 2 stretches every bit over two pixels.
// Every copy of a wide line shows the same dashes; the position carries to the next
// segment.
TEST_F(PointLineTest, StippleDashesRepeatAndCarryOn) {
    dd_->enableFlags = ENABLE_LINE_STIPPLE;
    dd_->lineStipplePattern = 0x00FF;
    struct Case {
        int32_t repeat, width;
        std::vector<int32_t> columns; // drawn columns of each row
    } cases[] = {
        {1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23}},
        {2, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {1, 3, {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        gStored.clear();
        dd_->lineStippleRepeat = c.repeat;
        dd_->lineStippleIndex = dd_->lineStippleCount = 0;
        dd_->aliasedLineWidth = c.width;
        Line(__glRenderAliasLine, 0.5f, 5.5f, 32.5f, 5.5f);
        std::map<int32_t, std::vector<int32_t>> rows;
        for (const IcdFragment& f : gStored) rows[f.y].push_back(f.x);
        ASSERT_EQ(rows.size(), (size_t)c.width);
        for (const auto& [y, columns] : rows) EXPECT_EQ(columns, c.columns) << "repeat " << c.repeat << " row " << y;
        EXPECT_EQ(dd_->lineStippleIndex, (32 / c.repeat) % 16);
    }
    // Two segments of six pixels: the second starts at bit 6.
    gStored.clear();
    dd_->lineStippleRepeat = 1;
    dd_->aliasedLineWidth = 1;
    dd_->lineStippleIndex = dd_->lineStippleCount = 0;
    Line(__glRenderAliasLine, 0.5f, 0.5f, 6.5f, 0.5f);
    Line(__glRenderAliasLine, 6.5f, 0.5f, 12.5f, 0.5f);
    EXPECT_EQ(Pixels(), Row(0, 7, 0));
    EXPECT_EQ(dd_->lineStippleIndex, 12);
}

// Texture coordinates: (s·w)/(q·w) moved along the line; fog moves from v0's to v1's.
TEST_F(PointLineTest, LinePixelsAreTexturedAndFogged) {
    gShades.clear();
    dd_->texturing = 1;
    dd_->textureFragmentProc = SpyTexture;
    dd_->lineRhoProc = SpyLineRho;
    dd_->fogFragmentProc = SpyFog;
    dd_->enableFlags = ENABLE_FOG;
    dd_->hints.fogHint = GL_NICEST;
    IcdVertex a = Vertex(0.5f, 0.5f), b = Vertex(4.5f, 0.5f);
    a.s = 0.0f;
    b.s = 1.0f;
    a.w = b.w = 2.0f;
    a.q = b.q = 1.0f;
    a.fog = 1.0f;
    b.fog = 3.0f;
    __glRenderAliasLine(dd_, &a, &b);
    ASSERT_EQ(gShades.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gShades[2 * i].s, 0.25f * (float)i) << i;
        EXPECT_EQ(gShades[2 * i].rho, 2.0f) << "q·w handed to the level of detail";
        EXPECT_EQ(gShades[2 * i + 1].fog, 1.0f + 0.5f * (float)i) << i;
    }
}

// ---- antialiased lines ---------------------------------------------------------------------------

struct Coverage {
    std::map<Pixel, float> alpha; // alpha as stored (vertex alpha 200 × coverage)
    int stores = 0;
};

class SmoothLineTest : public PointLineTest {
protected:
    void SetUp() override {
        PointLineTest::SetUp();
        dd_->enableFlags = ENABLE_LINE_SMOOTH;
    }
    Coverage Draw(float x0, float y0, float x1, float y1) {
        gStored.clear();
        Line(__glRenderAntiAliasLine, x0, y0, x1, y1);
        Coverage c;
        for (const IcdFragment& f : gStored) c.alpha[{f.x, f.y}] += f.color[3];
        c.stores = (int)gStored.size();
        return c;
    }
};

// A one-pixel line along a row's centre covers that row's pixels fully and nothing else;
// every pixel is stored once.
TEST_F(SmoothLineTest, HorizontalLineCoversItsRow) {
    const Coverage c = Draw(0.0f, 2.5f, 8.0f, 2.5f);
    std::map<Pixel, float> want;
    for (int32_t x = 0; x < 8; ++x) want[{x, 2}] = 200.0f;
    EXPECT_EQ(c.alpha, want);
    EXPECT_EQ(c.stores, 8);
}

// The walk starts one step before the line: at x = −0.75 that is column −1, which lies
// outside the line. Truncating would fold it onto column 0 and store column 0 twice.
TEST_F(SmoothLineTest, WalkBeforeColumnZeroIsColumnMinusOne) {
    for (bool yMajor : {false, true}) {
        const Coverage c = yMajor ? Draw(2.5f, 0.25f, 2.5f, 4.25f) : Draw(0.25f, 2.5f, 4.25f, 2.5f);
        EXPECT_EQ(c.stores, (int)c.alpha.size()) << "each pixel once";
        const Pixel first = yMajor ? Pixel{2, 0} : Pixel{0, 2};
        EXPECT_EQ(c.alpha.at(first), 0.75f * 200.0f) << "six of eight sample columns lie past v0";
    }
}

// Coverage adds up to the line's area whatever its direction, within what 8 × 8 samples
// resolve (a pixel short would be 7% on these lines); no pixel is stored twice.
TEST_F(SmoothLineTest, CoverageAddsUpToTheLineArea) {
    struct Case {
        float x0, y0, x1, y1, width;
    } cases[] = {
        {3.0f, 3.0f, 13.0f, 13.0f, 1.0f}, {13.2f, 3.1f, 3.7f, 9.4f, 1.0f}, {5.3f, 20.0f, 7.9f, 4.2f, 2.5f},
        {20.0f, 20.0f, 30.0f, 20.0f, 3.0f},
    };
    for (const Case& k : cases) {
        dd_->smoothLineWidth = k.width;
        const Coverage c = Draw(k.x0, k.y0, k.x1, k.y1);
        const float length = std::hypot(k.x1 - k.x0, k.y1 - k.y0);
        float sum = 0.0f;
        for (const auto& [p, a] : c.alpha) sum += a / 200.0f;
        EXPECT_EQ(c.stores, (int)c.alpha.size()) << k.x0 << "," << k.y0;
        EXPECT_NEAR(sum, length * k.width, 0.04f * length * k.width) << k.x0 << "," << k.y0;
    }
}

TEST_F(SmoothLineTest, ColourIndexLineWithFullCoverageHasFifteenInTheLowBits) {
    dd_->rgbaMode = 0;
    dd_->colorIndexMode = 1;
    dd_->smoothLineWidth = 3.0f;
    IcdVertex a = Vertex(0.0f, 5.0f, 0x40), b = Vertex(8.0f, 5.0f, 0x40);
    __glRenderAntiAliasLine(dd_, &a, &b);
    std::map<Pixel, float> index;
    for (const IcdFragment& f : gStored) index[{f.x, f.y}] = f.color[0];
    // Rows 4 and 5 lie inside the band from y 3.5 to 6.5, rows 3 and 6 half inside:
    // trunc(0.5 × 15 + 0.5) = 8.
    EXPECT_EQ((index[{3, 4}]), (float)0x4F);
    EXPECT_EQ((index[{3, 5}]), (float)0x4F);
    EXPECT_EQ((index[{3, 3}]), (float)0x48);
    EXPECT_EQ((index[{3, 6}]), (float)0x48);
}

// With stipple only samples whose distance along the line falls in a set bit count, so a
// dash boundary cuts through a pixel; the position afterwards is advanced by the length.
TEST_F(SmoothLineTest, StippleCutsThroughPixels) {
    dd_->enableFlags |= ENABLE_LINE_STIPPLE;
    dd_->lineStipplePattern = 0x00FF;
    dd_->lineStippleRepeat = 1;
    dd_->lineStippleIndex = dd_->lineStippleCount = 0;
    const Coverage c = Draw(0.5f, 2.5f, 12.8f, 2.5f);
    EXPECT_EQ(c.alpha.at({0, 2}), 0.5f * 200.0f) << "half the pixel lies before v0";
    for (int32_t x = 1; x < 8; ++x) EXPECT_EQ(c.alpha.at({x, 2}), 200.0f) << x;
    EXPECT_EQ(c.alpha.at({8, 2}), 0.5f * 200.0f) << "bit 7 ends half way";
    for (int32_t x = 9; x < 14; ++x) EXPECT_EQ(c.alpha.count({x, 2}), 0u) << x;
    EXPECT_EQ(c.stores, 9);
    EXPECT_EQ(dd_->lineStippleIndex, 13); // trunc(12.3 + 0.999) pixels on
    EXPECT_EQ(dd_->lineStippleCount, 0);
}

} // namespace
