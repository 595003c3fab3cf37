// The demo's scene end to end in software, through the ICD client model on the simulated
// machine: the wireframe cube and the point cloud drawn beside the torus reach the screen
// pixel for pixel, at both colour depths.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

#include "scene.h"
#include "server_fixture.h"

namespace {

using servertest::ServerFixture;
using Pixel = std::pair<int, int>;

// The pixels the overlay covers and their colours, painted in drawing order by the rules
// for vertices on pixel centres: a segment along an axis or a diagonal covers its first
// pixel and every pixel on to the one before its end; a point of size 1 covers its pixel,
// one of size 3 the 3 × 3 square around it.
std::map<Pixel, uint32_t> Paint(const std::vector<demo::Stroke>& strokes) {
    std::map<Pixel, uint32_t> out;
    auto segment = [&](const std::array<float, 2>& a, const std::array<float, 2>& b, uint32_t color) {
        const int x = (int)std::floor(a[0]), y = (int)std::floor(a[1]);
        const int dx = (int)(b[0] - a[0]), dy = (int)(b[1] - a[1]);
        EXPECT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) << "a segment the rule covers";
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int k = 0; k < steps; ++k) out[{x + k * (dx > 0) - k * (dx < 0), y + k * (dy > 0) - k * (dy < 0)}] = color;
    };
    for (const demo::Stroke& s : strokes) {
        const auto& v = s.vertices;
        switch (s.kind) {
        case demo::StrokeKind::Polyline:
            for (size_t i = 1; i < v.size(); ++i) segment(v[i - 1], v[i], s.color);
            break;
        case demo::StrokeKind::Lines:
            for (size_t i = 0; i + 1 < v.size(); i += 2) segment(v[i], v[i + 1], s.color);
            break;
        case demo::StrokeKind::Points:
            for (const auto& p : v) {
                const int x = (int)std::floor(p[0]), y = (int)std::floor(p[1]), h = s.pointSize / 2;
                for (int j = -h; j <= h; ++j)
                    for (int i = -h; i <= h; ++i) out[{x + i, y + j}] = s.color;
            }
            break;
        }
    }
    return out;
}

class SceneTest : public ServerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    SceneTest() : ServerFixture(servertest::Config(GetParam())) {}

    // A packed colour as the screen holds it.
    uint32_t ScreenColor(uint32_t c) const {
        const uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        return GetParam() == 2 ? (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3) : c & 0xFFFFFF;
    }
    uint32_t ScreenMask() const { return GetParam() == 2 ? 0xFFFFu : 0xFFFFFFu; }
};

TEST_P(SceneTest, WireframeAndPointCloudReachTheScreenPixelForPixel) {
    SetOptions("HWAccel", 0);
    const demo::SceneWindow place;
    HWND hwnd = NewWindow(place.left, place.top, place.width, place.height);
    IcdContext* gc = Ready(hwnd, 2);
    ASSERT_NE(gc, nullptr);
    sim::IcdBatch batch;
    demo::BuildScene(batch, place, gc->depthDescription[14], 0.6f);
    batch.end();
    ASSERT_EQ(client_.attention(hwnd, batch), 1);
    ASSERT_EQ(client_.swapBuffers(hwnd), 1);

    const sim::Board& board = machine_.board();
    auto at = [&](int x, int y) {
        return board.ScreenPixel(place.left + x, place.top + place.height - 1 - y) & ScreenMask();
    };
    const std::map<Pixel, uint32_t> painted = Paint(demo::SceneOverlay(place));
    const uint32_t background = at(0, 0); // the window's bottom-left corner: nothing covers it
    // Both strips beside the torus, every pixel: the overlay's colour or the clear colour.
    const int strips[2][2] = {{0, 60}, {place.width - 58, place.width}};
    size_t covered = 0;
    for (const auto& [x0, x1] : strips)
        for (int y = 0; y < place.height; ++y)
            for (int x = x0; x < x1; ++x) {
                auto it = painted.find({x, y});
                const uint32_t want = it == painted.end() ? background : ScreenColor(it->second);
                covered += it != painted.end();
                ASSERT_EQ(at(x, y), want) << "window pixel " << x << "," << y;
            }
    EXPECT_EQ(covered, painted.size()) << "the overlay lies inside the strips";
    EXPECT_GT(covered, 400u);
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, SceneTest, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

// The torus in colour indexes on an 8-bit screen: the palette the application realised
// translates the indexes, so every pixel of the window shows one of the palette's colours,
// the clear index the background, and the torus its ramps.
class IndexSceneTest : public ServerFixture {
protected:
    IndexSceneTest() : ServerFixture(servertest::Config(1)) {}
};

TEST_F(IndexSceneTest, TheTorusReachesTheScreenThroughThePalette) {
    SetOptions("HWAccel", 0);
    const demo::SceneWindow place;
    HWND hwnd = NewWindow(place.left, place.top, place.width, place.height);
    ASSERT_EQ(SetFormat(hwnd, 4), 1) << "double-buffered colour index with depth";
    IcdContext* gc = Create(4);
    ASSERT_NE(gc, nullptr);
    HDC dc = GetDC(hwnd);
    HPALETTE palette = demo::RealizeScenePalette(dc);
    ASSERT_NE(palette, 0u);
    ASSERT_EQ(client_.makeCurrent(dc, gc, hwnd), 1);

    sim::IcdBatch batch;
    client_.sendWhenFull(hwnd, batch);
    demo::BuildIndexScene(batch, place, gc->depthDescription[14], 0.6f);
    ASSERT_EQ(client_.attention(hwnd, batch), 1);
    ASSERT_EQ(client_.refused(), 0u);
    ASSERT_EQ(batch.header()->result, 0u) << "GetError";
    ASSERT_EQ(client_.swapBuffers(hwnd), 1);

    PALETTEENTRY system[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, system), 256u);
    auto colorAt = [&](int x, int y) {
        const PALETTEENTRY& e = system[machine_.board().ScreenPixel(place.left + x, place.top + place.height - 1 - y) & 255];
        return std::tuple{e.peRed, e.peGreen, e.peBlue};
    };
    const std::vector<PALETTEENTRY> entries = demo::ScenePalette();
    auto index = [&](int x, int y) {
        const auto c = colorAt(x, y);
        for (size_t i = 0; i < entries.size(); ++i)
            if (std::tuple{entries[i].peRed, entries[i].peGreen, entries[i].peBlue} == c) return (int)i;
        return -1;
    };
    EXPECT_EQ(index(0, 0), 0) << "the clear index";
    EXPECT_EQ(index(place.width / 2, place.height / 2), 0) << "the torus's hole";
    int torus = 0;
    for (int y = 0; y < place.height; ++y)
        for (int x = 0; x < place.width; ++x) {
            const int i = index(x, y);
            ASSERT_GE(i, 0) << "a colour of the palette at " << x << "," << y;
            torus += i >= 8;
        }
    EXPECT_GT(torus, 10000) << "the torus's shades";
    demo::ReleaseScenePalette(dc, palette);
    ReleaseDC(hwnd, dc);
}

} // namespace
