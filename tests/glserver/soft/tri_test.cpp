// Triangle fillers through the span chain: which pixels a triangle covers (the
// pixel-centre rule, shared edges) and the values its spans carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "soft/prim.h"
#include "soft/tri.h"
#include "soft_fixture.h"

namespace {

using softtest::GroupWriter;
using softtest::SoftContext;

struct Filler {
    const char* name;
    DDTriangleProc proc;
};
const Filler kFillers[] = {
    {"generic", __glFillTriangle}, {"rgb", __glFillRGBTriangle}, {"rgbz", __glFillRGBZTriangle}};

struct P {
    float x, y;
};

// Per pixel: what the last stage saw, stepping the span's values as a store span does.
struct Seen {
    int count = 0;
    float color[4] = {0, 0, 0, 0};
    uint32_t z = 0;
    float spanAlpha = 0; // the alpha the pixel's span started with
};
std::map<std::pair<int, int>, Seen>* gSeen = nullptr;

void ExpandingStage(DDContext* dd, IcdColorBuffer*, IcdSpan* span, IcdShade* shade, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        Seen& s = (*gSeen)[{span->x + i, span->y}];
        ++s.count;
        // Colour-index spans step the index alone.
        const int components = dd->rgbaMode ? 4 : 1;
        for (int c = 0; c < 4; ++c)
            s.color[c] = span->color[c] + (shade->smoothShaded && c < components ? shade->dcdx[c] * i : 0.0f);
        s.z = span->z + (uint32_t)i * (uint32_t)shade->dzdx;
        s.spanAlpha = span->color[3];
    }
}

class TriTest : public ::testing::Test {
protected:
    void SetUp() override { gSeen = &seen_; }
    void TearDown() override { gSeen = nullptr; }

    // Draws separate triangles (three points each) with the filler; colours and z are
    // given per vertex by `attr` (red, green, blue, alpha, z).
    void Draw(DDTriangleProc filler, const std::vector<P>& points,
              const std::function<void(float, float, float*, uint32_t*)>& attr = nullptr) {
        dd_->triangleProc = filler;
        GroupWriter w;
        w.Group((int16_t)points.size(), ICD_VTX_Z | ICD_VTX_RGBA);
        for (const P& p : points) {
            IcdVertexData v;
            v.x = p.x;
            v.y = p.y;
            if (attr) attr(p.x, p.y, v.rgba, &v.z);
            w.Vertex(v);
        }
        __glDDRenderTriangles(dd_, 1, 0, w.Data());
    }
    void Clear() {
        seen_.clear();
        ctx_.Front().Reset(ctx_.Front().width, ctx_.Front().height);
    }
    std::set<std::pair<int, int>> Covered() const {
        std::set<std::pair<int, int>> s;
        for (const auto& [p, v] : seen_) s.insert(p);
        return s;
    }
    int MaxCount() const {
        int m = 0;
        for (const auto& [p, v] : seen_) m = std::max(m, v.count);
        return m;
    }
    void UseExpandingStage() { dd_->spanStages[1] = ExpandingStage; }

    SoftContext ctx_{128, 128};
    DDContext* dd_ = ctx_.DD();
    std::map<std::pair<int, int>, Seen> seen_;
};

TEST_F(TriTest, CornerTriangleCoversTheSixPixelsOfThePixelCentreRule) {
    const std::set<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
    std::vector<P> order = {{0, 0}, {4, 0}, {0, 4}};
    std::sort(order.begin(), order.end(), [](P a, P b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    for (const Filler& f : kFillers) {
        std::vector<P> v = order;
        do {
            ctx_.Front().Reset(128, 128);
            Draw(f.proc, v);
            std::set<std::pair<int, int>> got;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    EXPECT_LE(ctx_.Front().At(x, y), 1) << f.name;
                    if (ctx_.Front().At(x, y)) got.insert({x, y});
                }
            EXPECT_EQ(got, expected) << f.name << " order " << v[0].x << v[0].y << " " << v[1].x << v[1].y;
            EXPECT_EQ(ctx_.Front().Total(), 6) << f.name;
        } while (std::next_permutation(v.begin(), v.end(), [](P a, P b) {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        }));
    }
}

// Two triangles sharing a diagonal cover every pixel of their rectangle once: the pixels
// whose centres lie in [x0, x1) × [y0, y1).
TEST_F(TriTest, TheTwoHalvesOfARectangleCoverEachPixelOnce) {
    struct Box {
        float x0, y0, x1, y1;
    } boxes[] = {{0, 0, 4, 4}, {0.25f, 0.6f, 5.5f, 3.3f}, {1.5f, 0.5f, 3.5f, 3.5f}, {2.7f, 1.1f, 30.2f, 17.9f}};
    for (const Filler& f : kFillers)
        for (const Box& b : boxes)
            for (int diagonal = 0; diagonal < 2; ++diagonal) {
                ctx_.Front().Reset(128, 128);
                if (diagonal == 0)
                    Draw(f.proc, {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}});
                else
                    Draw(f.proc, {{b.x0, b.y0}, {b.x1, b.y0}, {b.x0, b.y1}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}});
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 40; ++x) {
                        const float cx = x + 0.5f, cy = y + 0.5f;
                        const int expected = (cx >= b.x0 && cx < b.x1 && cy >= b.y0 && cy < b.y1) ? 1 : 0;
                        ASSERT_EQ(ctx_.Front().At(x, y), expected)
                            << f.name << " box " << b.x0 << "," << b.y0 << " diagonal " << diagonal << " pixel " << x
                            << "," << y;
                    }
            }
}

// A mesh of triangles with shared, jittered vertices covers its square without gaps or
// double stores.
TEST_F(TriTest, AJitteredMeshCoversItsSquareExactlyOnce) {
    std::mt19937 rng(4711);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    const int cells = 12;
    const float size = 7.0f, origin = 3.0f; // the square [3, 87)²
    std::vector<std::vector<P>> grid(cells + 1, std::vector<P>(cells + 1));
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            P p{origin + i * size, origin + j * size};
            if (i > 0 && i < cells) p.x += jitter(rng) * size;
            if (j > 0 && j < cells) p.y += jitter(rng) * size;
            grid[j][i] = p;
        }
    for (const Filler& f : kFillers) {
        ctx_.Front().Reset(128, 128);
        std::vector<P> tris;
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const P a = grid[j][i], b = grid[j][i + 1], c = grid[j + 1][i + 1], d = grid[j + 1][i];
                if ((i + j) % 2) {
                    tris.insert(tris.end(), {a, b, c, a, c, d});
                } else {
                    tris.insert(tris.end(), {a, b, d, b, c, d});
                }
            }
        // A valid mesh: no triangle folds over its neighbours (all wind the same way).
        for (size_t k = 0; k < tris.size(); k += 3) {
            const P a = tris[k], b = tris[k + 1], c = tris[k + 2];
            ASSERT_GT((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0.0f) << "triangle " << k / 3;
        }
        for (size_t k = 0; k < tris.size(); k += 3) Draw(f.proc, {tris[k], tris[k + 1], tris[k + 2]});
        const float end = origin + cells * size;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const int expected = (cx >= origin && cx < end && cy >= origin && cy < end) ? 1 : 0;
                ASSERT_EQ(ctx_.Front().At(x, y), expected) << f.name << " pixel " << x << "," << y;
            }
    }
}

TEST_F(TriTest, ZeroAreaTrianglesDrawNothing) {
    const std::vector<P> cases[] = {
        {{1, 1}, {5, 5}, {9, 9}}, {{2, 3}, {2, 8}, {2, 20}}, {{1, 4}, {9, 4}, {30, 4}}, {{3, 3}, {3, 3}, {3, 3}},
        {{0.5f, 0.5f}, {10.5f, 20.5f}, {5.5f, 10.5f}}};
    for (const Filler& f : kFillers)
        for (const std::vector<P>& c : cases) {
            ctx_.Front().Reset(128, 128);
            Draw(f.proc, c);
            EXPECT_EQ(ctx_.Front().Total(), 0) << f.name << " " << c[0].x << "," << c[0].y;
        }
}

TEST_F(TriTest, SliversBetweenPixelCentresDrawNothing) {
    const std::vector<P> cases[] = {
        {{0.6f, 0.6f}, {20, 1.4f}, {3, 1.2f}},  // between the centres of rows 0 and 1
        {{1.6f, 0.0f}, {2.4f, 10.0f}, {1.7f, 20.0f}}, // between the centres of columns 1 and 2
    };
    for (const Filler& f : kFillers)
        for (const std::vector<P>& c : cases) {
            ctx_.Front().Reset(128, 128);
            Draw(f.proc, c);
            EXPECT_EQ(ctx_.Front().Total(), 0) << f.name;
        }
}

// Colour and depth at every covered pixel are the plane through the vertex values at the
// pixel's centre; the cases cover both sides of the long edge, flat tops and bottoms,
// and an upper part that holds no row.
TEST_F(TriTest, SpansCarryThePlaneValuesAtPixelCentres) {
    UseExpandingStage();
    dd_->enableFlags = ENABLE_DEPTH_TEST;
    auto attr = [](float x, float y, float* rgba, uint32_t* z) {
        rgba[0] = 2.0f * x + 1.0f;
        rgba[1] = 3.0f * y + 2.0f;
        rgba[2] = x + y;
        rgba[3] = 0.5f * x + 10.0f;
        *z = (uint32_t)(1000000.0 * x + 2500000.0 * y + 100000000.0);
    };
    const std::vector<P> cases[] = {
        {{2, 2}, {30, 9}, {11, 40}},        {{2, 2}, {-3 + 10, 25}, {20, 50}}, {{5, 5}, {40, 5}, {20, 33}},
        {{5, 30}, {40, 30}, {20, 3}},      {{10, 0.6f}, {40, 0.9f}, {3, 30}}, {{40, 0.6f}, {10, 0.9f}, {47, 30}},
        {{0.3f, 0.2f}, {60.7f, 3.1f}, {25.5f, 61.9f}},
    };
    for (const Filler& f : kFillers)
        for (const std::vector<P>& c : cases) {
            seen_.clear();
            Draw(f.proc, c, attr);
            ASSERT_FALSE(seen_.empty()) << f.name;
            EXPECT_EQ(MaxCount(), 1) << f.name;
            for (const auto& [p, s] : seen_) {
                const float cx = p.first + 0.5f, cy = p.second + 0.5f;
                float expect[4];
                uint32_t ez;
                attr(cx, cy, expect, &ez);
                for (int k = 0; k < 3; ++k) {
                    ASSERT_NEAR(s.color[k], expect[k], 0.02f) << f.name << " component " << k << " at " << cx << "," << cy;
                }
                if (f.proc == __glFillTriangle) {
                    ASSERT_NEAR(s.color[3], expect[3], 0.02f) << f.name;
                } else {
                    ASSERT_EQ(s.spanAlpha, 255.0f) << f.name << ": the fast fillers' alpha is the buffer's alpha scale";
                }
                if (f.proc != __glFillRGBTriangle) {
                    ASSERT_NEAR((double)s.z, (double)ez, 1000.0) << f.name << " at " << cx << "," << cy;
                }
            }
        }
}

TEST_F(TriTest, FlatTrianglesTakeTheColourOfTheLowestVertex) {
    UseExpandingStage();
    dd_->shadeModel = 0x1D00;
    Draw(__glFillTriangle, {{5, 20}, {30, 4}, {12, 40}}, [](float x, float y, float* rgba, uint32_t*) {
        rgba[0] = x;
        rgba[1] = y;
        rgba[2] = 7;
        rgba[3] = 9;
    });
    ASSERT_FALSE(seen_.empty());
    for (const auto& [p, s] : seen_) {
        EXPECT_EQ(s.color[0], 30.0f);
        EXPECT_EQ(s.color[1], 4.0f);
        EXPECT_EQ(s.color[3], 9.0f);
    }
}

TEST_F(TriTest, ColourIndexModeInterpolatesTheIndexAlone) {
    UseExpandingStage();
    dd_->rgbaMode = 0;
    dd_->colorIndexMode = 1;
    Draw(__glFillTriangle, {{2, 2}, {30, 9}, {11, 40}}, [](float x, float y, float* rgba, uint32_t*) {
        rgba[0] = x + y;
        rgba[1] = 100;
    });
    ASSERT_FALSE(seen_.empty());
    for (const auto& [p, s] : seen_) {
        EXPECT_NEAR(s.color[0], p.first + p.second + 1.0f, 0.01f);
        EXPECT_EQ(s.color[1], 0.0f); // green is not interpolated
    }
}

TEST_F(TriTest, PolygonOffsetIsHandedToTheSpansWhenItAppliesToTheMode) {
    dd_->enableFlags = ENABLE_DEPTH_TEST;
    dd_->polygonMode = 0x1B02; // FILL
    dd_->depthUnit = 2.0f / 65535.0f;
    dd_->depthBuffer.maxValue = 0xFFFE;
    dd_->polygonOffsetFactor = 2.0f;
    dd_->polygonOffsetUnits = 3.0f;
    static float offsetSeen;
    dd_->spanStages[1] = [](DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade* shade, int32_t) {
        offsetSeen = shade->zOffset;
    };
    struct Case {
        uint8_t fillEnable;
        float expected;
    } cases[] = {{0, 0.0f}, {1, 0xFFFE * (2.0f / 65535.0f) * 3.0f + 2.0f * 100.0f}};
    for (const Case& c : cases) {
        offsetSeen = -1;
        dd_->enableBytes.offsetFillEnable = c.fillEnable;
        // z grows by 100 per pixel in x and 40 per row: the offset slope is 100.
        Draw(__glFillTriangle, {{0, 0}, {20, 0}, {0, 20}}, [](float x, float y, float*, uint32_t* z) {
            *z = (uint32_t)(1000 + 100 * x + 40 * y);
        });
        // The slope m is dzdx (about 100, truncated); factor 2 makes the tolerance 2.
        EXPECT_NEAR(offsetSeen, c.expected, 2.5f) << (int)c.fillEnable;
    }
}

// The rows a triangle's walk hands to the span stages: those outside the clip box are
// counted, only those in [gKeepTop, gKeepBottom) are recorded.
int gRowsOutsideBox = 0;
int32_t gKeepTop = 0, gKeepBottom = 0;
void CountingClipStage(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    if (span->y < dd->clipBox[1] || span->y >= dd->clipBox[3]) ++gRowsOutsideBox;
    __glScissorSpan(dd, cb, span, shade, n);
}
void KeptRowsStage(DDContext* dd, IcdColorBuffer* cb, IcdSpan* span, IcdShade* shade, int32_t n) {
    if (span->y >= gKeepTop && span->y < gKeepBottom) ExpandingStage(dd, cb, span, shade, n);
}

// A triangle cut by the clip box walks only the rows in it, and draws there what its whole
// walk draws: the same pixels with the same depths (edges and depth step by whole steps),
// the colours the plane's at the pixel centres. The box lies across both parts of the
// triangle, in one of them, far inside a triangle of 200,000 rows, and holds no row. Over
// 100,000 rows the 16.16 edges and the float steps leave the plane by a fraction of a level,
// the whole walk as much as the cut one: there the colours are not compared.
TEST_F(TriTest, TheClipBoxCutsTheRowsWalkedAndKeepsThePixels) {
    dd_->enableFlags = ENABLE_DEPTH_TEST;
    dd_->spanStages[0] = CountingClipStage;
    dd_->spanStages[1] = KeptRowsStage;
    auto attr = [](float x, float y, float* rgba, uint32_t* z) {
        rgba[0] = 2.0f * x + 1.0f;
        rgba[1] = 0.25f * y + 2.0f;
        rgba[2] = x + 0.25f * y;
        rgba[3] = 0.5f * x + 10.0f;
        *z = (uint32_t)(1000000.0 * x + 10000.0 * y + 2147483648.0);
    };
    const std::vector<P> longLeft = {{5, -40.3f}, {70.6f, 30.2f}, {20.1f, 150.7f}};
    const std::vector<P> longRight = {{70, -40.3f}, {5.6f, 30.2f}, {50.1f, 150.7f}};
    const std::vector<P> tall = {{3, -100000.25f}, {90.5f, 40.5f}, {10, 100000.75f}};
    const struct {
        const char* what;
        const std::vector<P>& triangle;
        int32_t top, bottom;
        bool planeColours = true;
    } cases[] = {
        {"long edge left, both parts", longLeft, 20, 60},   {"long edge left, lower part", longLeft, 40, 70},
        {"long edge left, upper part", longLeft, -10, 10},  {"long edge right, both parts", longRight, 20, 60},
        {"long edge right, lower part", longRight, 40, 70}, {"long edge right, upper part", longRight, -10, 10},
        {"200,000 rows", tall, 30, 50, false},              {"no row", longLeft, 30, 30},
    };
    for (const Filler& f : kFillers)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.what);
            gKeepTop = c.top;
            gKeepBottom = c.bottom;
            // The whole walk, in a box holding every row.
            dd_->clipBox[1] = -200000;
            dd_->clipBox[3] = 200000;
            seen_.clear();
            Draw(f.proc, c.triangle, attr);
            const std::map<std::pair<int, int>, Seen> whole = seen_;
            ASSERT_EQ(whole.empty(), c.top == c.bottom);

            dd_->clipBox[1] = c.top;
            dd_->clipBox[3] = c.bottom;
            seen_.clear();
            gRowsOutsideBox = 0;
            Draw(f.proc, c.triangle, attr);
            EXPECT_EQ(gRowsOutsideBox, 0);
            std::set<std::pair<int, int>> wholeCovered;
            for (const auto& [p, v] : whole) wholeCovered.insert(p);
            EXPECT_EQ(Covered(), wholeCovered);
            for (const auto& [p, s] : seen_) {
                float expect[4];
                uint32_t ez;
                attr(p.first + 0.5f, p.second + 0.5f, expect, &ez);
                for (int k = 0; k < 3 && c.planeColours; ++k)
                    ASSERT_NEAR(s.color[k], expect[k], 0.02f) << "component " << k << " at " << p.first << ","
                                                              << p.second;
                if (f.proc != __glFillRGBTriangle) {
                    ASSERT_EQ(s.z, whole.at(p).z) << p.first << "," << p.second;
                }
            }
        }
}

// ---- antialiased triangles -----------------------------------------------------------------------------

// What the fragment store received per pixel: the sum of the coverages (alpha over 255, or
// the index's low four bits over 15) and the last fragment.
struct PixelCoverage {
    float sum = 0;
    int count = 0;
    IcdFragment last{};
};
std::map<std::pair<int, int>, PixelCoverage>* gCovered = nullptr;
void CoverageProbe(DDContext* dd, IcdColorBuffer*, IcdFragment* f) {
    PixelCoverage& c = (*gCovered)[{f->x, f->y}];
    c.sum += dd->rgbaMode ? f->color[3] / 255.0f : (float)((uint32_t)f->color[0] & 15) / 15.0f;
    ++c.count;
    c.last = *f;
}

class AATriTest : public TriTest {
protected:
    void SetUp() override {
        TriTest::SetUp();
        gCovered = &covered_;
        dd_->fragmentStore = CoverageProbe;
    }
    void TearDown() override {
        gCovered = nullptr;
        TriTest::TearDown();
    }
    // Opaque white vertices; red carries x for the colour-plane tests.
    void DrawAA(const std::vector<P>& points) {
        Draw(__glFillAntiAliasedTriangle, points, [](float x, float, float* rgba, uint32_t*) {
            rgba[0] = x;
            rgba[1] = rgba[2] = rgba[3] = 255.0f;
        });
    }
    // The coverage a triangle should give a pixel: its samples strictly inside.
    static float Expected(const std::vector<P>& t, int32_t x, int32_t y, int32_t n) {
        auto side = [](P a, P b, float px, float py) { return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x); };
        int inside = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float px = (float)x + (i + 0.5f) / (float)n, py = (float)y + (j + 0.5f) / (float)n;
                const float s0 = side(t[0], t[1], px, py), s1 = side(t[1], t[2], px, py), s2 = side(t[2], t[0], px, py);
                inside += (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
            }
        return (float)inside / (float)(n * n);
    }

    PixelCoverage& At(int x, int y) { return covered_[{x, y}]; }

    std::map<std::pair<int, int>, PixelCoverage> covered_;
};

TEST_F(AATriTest, CoverageCountsTheSamplesInsideInSixteenthsOrSixtyFourths) {
    const std::vector<std::vector<P>> triangles = {
        {{10.1f, 10.1f}, {10.6f, 10.1f}, {10.1f, 10.6f}}, // smaller than a pixel
        {{3.3f, 4.1f}, {17.8f, 9.7f}, {6.2f, 15.4f}},
    };
    for (uint32_t hint : {GL_DONT_CARE, GL_NICEST}) {
        const int32_t n = hint == GL_NICEST ? 8 : 4;
        dd_->hints.polygonSmoothHint = hint;
        for (const auto& t : triangles) {
            covered_.clear();
            DrawAA(t);
            ASSERT_FALSE(covered_.empty());
            for (int32_t y = 0; y < 24; ++y)
                for (int32_t x = 0; x < 24; ++x) {
                    const float want = Expected(t, x, y, n);
                    auto it = covered_.find({x, y});
                    const float got = it == covered_.end() ? 0.0f : it->second.sum;
                    ASSERT_EQ(got, want) << x << "," << y << " grid " << n;
                    if (it != covered_.end()) {
                        EXPECT_EQ(it->second.count, 1);
                    }
                }
        }
    }
}

// The diagonal of the square runs through samples: of the two triangles exactly one
// counts each of them, so every pixel of the square sums to exactly 1.
TEST_F(AATriTest, TwoTrianglesSharingAnEdgeCountEachSampleOnce) {
    for (uint32_t hint : {GL_DONT_CARE, GL_NICEST}) {
        dd_->hints.polygonSmoothHint = hint;
        covered_.clear();
        DrawAA({{2, 2}, {6, 2}, {6, 6}});
        DrawAA({{2, 2}, {6, 6}, {2, 6}});
        for (int32_t y = 2; y < 6; ++y)
            for (int32_t x = 2; x < 6; ++x) EXPECT_EQ(At(x, y).sum, 1.0f) << x << "," << y << " hint " << hint;
    }
}

TEST_F(AATriTest, APartlyCoveredPixelIsShadedAtTheCentreOfItsCoveredSamples) {
    DrawAA({{4.0f, 2.0f}, {10.5f, 2.0f}, {10.5f, 12.0f}});
    const PixelCoverage& edge = At(10, 5);
    EXPECT_EQ(edge.last.x, 10) << "the pixel's own position";
    EXPECT_NEAR(edge.last.color[0], 10.25f, 1e-4f) << "two columns of samples, at 10.125 and 10.375";
    EXPECT_NEAR(At(9, 3).last.color[0], 9.5f, 1e-4f) << "a whole pixel at its centre";
}

// Left of the window nothing reaches column 0: a fragment keeps its pixel's own column.
TEST_F(AATriTest, PixelsLeftOfTheWindowAreNotFoldedOntoColumnZero) {
    DrawAA({{-3.0f, 5.0f}, {-0.25f, 5.0f}, {-3.0f, 9.0f}});
    EXPECT_TRUE(covered_.empty());
}

TEST_F(AATriTest, TheStippleReadsItsRowWordsLikeTheSpanStage) {
    for (uint32_t& row : dd_->polygonStipple) row = 0x80000000u; // column 0 of every 32
    dd_->polygonStipple[7] = 0x40000000u;                       // row 7: column 1
    dd_->enableFlags = ENABLE_POLYGON_STIPPLE;
    DrawAA({{0, 0}, {70, 0}, {0, 70}});
    ASSERT_FALSE(covered_.empty());
    for (const auto& [p, c] : covered_) EXPECT_EQ(p.first % 32, (p.second & 31) == 7 ? 1 : 0) << p.first << "," << p.second;
}

TEST_F(AATriTest, SnappedToEighthsAZeroAreaTriangleDrawsNothing) {
    // It holds samples of the 8 × 8 grid's row y = 10.1875, but its corners fall on one line
    // of eighths.
    dd_->hints.polygonSmoothHint = GL_NICEST;
    DrawAA({{10.0f, 10.126f}, {20.0f, 10.126f}, {10.0f, 10.24f}});
    EXPECT_TRUE(covered_.empty());
}

TEST_F(AATriTest, ColourIndexCoverageGoesIntoTheLowFourBits) {
    dd_->rgbaMode = 0;
    dd_->colorIndexMode = 1;
    dd_->shadeModel = 0x1D00;
    Draw(__glFillAntiAliasedTriangle, {{1, 1}, {20, 1}, {1, 20}}, [](float, float, float* rgba, uint32_t*) {
        rgba[0] = 0x43;
    });
    EXPECT_EQ(At(3, 3).last.color[0], (float)0x4F) << "whole coverage: 15";
    // Pixel (10, 10) holds the diagonal: 6 of its 16 samples lie below it (those on it count
    // for the other side).
    EXPECT_EQ(At(10, 10).last.color[0], (float)(0x40 | 6)) << "trunc(0.375 × 15 + 0.5)";
}

// The offset takes its slope from the triangle's own depth plane, and offset depths are
// held to the buffer's range before they become integers.
TEST_F(AATriTest, PolygonOffsetDepthsComeFromTheOwnPlaneAndAreHeldToTheRange) {
    dd_->enableFlags = ENABLE_DEPTH_TEST;
    dd_->enableBytes.offsetFillEnable = 1;
    dd_->depthUnit = 1.0f / 4294965000.0f; // units in depth values
    IcdVertex a{}, b{}, c{};
    a = {0, 0, 0};
    b = {16, 0, 16000};
    c = {0, 16, 0};
    struct Case {
        float factor, units;
        uint32_t zAdd;  // added to every vertex depth
        bool plane;     // the plane's depth plus the offset; else `expected`
        uint32_t expected;
    } cases[] = {{1.0f, 0.0f, 0, true, 0}, {0.0f, -100000.0f, 10, false, 0}, {0.0f, 5.0e9f, 0, false, 0xFFFFF708u}};
    for (const Case& k : cases) {
        covered_.clear();
        dd_->polygonOffsetFactor = k.factor;
        dd_->polygonOffsetUnits = k.units;
        IcdVertex va = a, vb = b, vc = c;
        va.z += k.zAdd;
        vb.z += k.zAdd;
        vc.z += k.zAdd;
        IcdShade shade{};
        shade.dzdx = shade.dzdy = 1 << 20; // left over from another triangle
        __glFillAntiAliasedTriangle(dd_, &va, &vb, &vc, &shade);
        const IcdFragment& f = At(3, 4).last;
        if (k.plane)
            EXPECT_NEAR((double)f.z, 1000.0 * 3.5 + 1000.0, 2.0) << "dz/dx 1000: the offset is 1000";
        else
            EXPECT_EQ(f.z, k.expected) << k.units;
    }
}

// Texture coordinates come from their planes at the shading point, with the gradients in
// the shade for the level of detail; fog from the fog plane, whatever the hint.
TEST_F(AATriTest, TextureAndFogValuesComeFromTheirPlanes) {
    static float seenDsdx;
    dd_->texturing = 1;
    dd_->polygonRhoProc = [](DDContext*, IcdShade* shade, float, float, float) {
        seenDsdx = shade->dstqdx[0];
        return 0.0f;
    };
    // The probe texture puts s and t into green and blue.
    dd_->textureFragmentProc = [](DDContext*, IcdFragment* f, float s, float t, float) {
        f->color[1] = s;
        f->color[2] = t;
    };
    dd_->enableFlags = ENABLE_FOG;
    dd_->fogState.mode = GL_LINEAR;
    dd_->fogState.start = 0.0f;
    dd_->fogState.end = 100.0f;
    dd_->fogState.color[0] = 1.0f;
    for (float& scale : dd_->vertexColorScale) scale = 1.0f;
    // s = x / 10 and t = y / 20 (w = q = 1); the fog coordinate is x; black vertices.
    dd_->triangleProc = __glFillAntiAliasedTriangle;
    GroupWriter w;
    w.Group(3, ICD_VTX_RGBA | ICD_VTX_TEX4 | ICD_VTX_FOG);
    for (const P& p : std::vector<P>{{0, 0}, {40, 0}, {0, 40}}) {
        IcdVertexData v;
        v.x = p.x;
        v.y = p.y;
        v.rgba[3] = 255.0f;
        v.wstq[1] = p.x / 10.0f;
        v.wstq[2] = p.y / 20.0f;
        v.fog = p.x;
        w.Vertex(v);
    }
    __glDDRenderTriangles(dd_, 1, 0, w.Data());
    EXPECT_NEAR(seenDsdx, 0.1f, 1e-5f);
    // A whole pixel is shaded at its centre: s 0.55, t 0.325, then 94.5 % kept by the fog
    // at distance 5.5 and 5.5 % of the fog colour.
    const IcdFragment& f = At(5, 6).last;
    EXPECT_NEAR(f.color[0], 0.055f, 1e-4f);
    EXPECT_NEAR(f.color[1], 0.55f * 0.945f, 1e-4f);
    EXPECT_NEAR(f.color[2], 0.325f * 0.945f, 1e-4f);
}

} // namespace
