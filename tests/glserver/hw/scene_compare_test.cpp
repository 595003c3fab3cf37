// The demo's scenes drawn by the chip (the board model's drawing engine, from the packets
// the hardware back end sends) and by the software rasterizer, compared pixel by pixel.
// The chip's rules are the board model's own, so the frames are not the same; the bounds
// hold what remains, whose causes are these:
// - the clears: the software clear truncates the clear colour, the hardware clear (a 2D
//   fill) rounds it, so pixels both frames leave cleared differ by one step;
// - rounding: at 16 bits per pixel the software rasterizer cuts the vertex colours to the
//   buffer's field widths before it interpolates, the chip rounds each interpolated 8-bit
//   colour and keeps its top bits: one step of a field at most;
// - the wireframe cube's four receding edges are separate lines from pixel centre to pixel
//   centre: the software walk leaves their last pixel out, the chip's lines draw it (the
//   server pulls back only the ends of lines along an axis), four pixels;
// - the textured scene's filters and fog: both filter linearly within the level the
//   textures' LINEAR_MIPMAP_NEAREST picks, but the filter weights and the fog factor
//   (interpolated as a float by the software, sent as a byte per vertex to the chip) round
//   apart by one to four units over the floor and the torus (at 16 bits per pixel within
//   the one step of rounding);
// - the level of detail: each side picks the nearest level from its own per-pixel measure,
//   so on the row where the floor passes from one level to the next a few pixels take the
//   neighbouring level (the two pixels beyond kShade, some 35 units apart).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "scene.h"
#include "server_fixture.h"
#include "texscene.h"

namespace {

using servertest::ServerFixture;
using Rgb = std::array<int, 3>;

enum class Scene { Torus, Textured };

// Of the pixels either frame drew, at most `differing` may differ at all and at most
// `beyond` by more than kShade in a channel (another triangle, line or texel won them).
struct Case {
    Scene scene;
    uint32_t bytesPerPixel;
    size_t differing, beyond;
};

constexpr int kShade = 24;

class SceneOnTheChip : public ServerFixture, public ::testing::WithParamInterface<Case> {
protected:
    SceneOnTheChip() : ServerFixture(servertest::Config(GetParam().bytesPerPixel)) {}

    // The scene's window, row by row from the top, as 8-bit channels.
    std::vector<Rgb> Render(bool hardware) {
        SetOptions("HWAccel", hardware ? 1 : 0);
        const demo::SceneWindow place;
        HWND hwnd = NewWindow(place.left, place.top, place.width, place.height);
        IcdContext* gc = Ready(hwnd, 2);
        std::vector<Rgb> out;
        if (!gc) return out;
        sim::Board& board = machine_.board();
        board.ClearLogs();
        sim::IcdBatch batch;
        client_.sendWhenFull(hwnd, batch);
        std::vector<std::unique_ptr<demo::SceneTexture>> textures;
        const uint32_t depthMax = gc->depthDescription[14];
        if (GetParam().scene == Scene::Torus)
            demo::BuildScene(batch, place, depthMax, 0.6f);
        else
            demo::BuildTexturedScene(batch, place, depthMax, textures);
        EXPECT_EQ(client_.attention(hwnd, batch), 1);
        EXPECT_EQ(client_.refused(), 0u);
        EXPECT_EQ(client_.swapBuffers(hwnd), 1);
        EXPECT_TRUE(board.Faults().empty());
        EXPECT_EQ(board.DrawEvents().empty(), !hardware) << "the chip drew the hardware frame";
        for (int y = 0; y < place.height; ++y)
            for (int x = 0; x < place.width; ++x) out.push_back(Channels(board.ScreenPixel(place.left + x, place.top + y)));
        Delete(gc);
        DestroyWindow(hwnd);
        return out;
    }

    Rgb Channels(uint32_t p) const {
        if (GetParam().bytesPerPixel == 4) return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
        return {int((p >> 11) * 255 / 31), int(((p >> 5) & 63) * 255 / 63), int((p & 31) * 255 / 31)};
    }
    // One step of the narrowest field, in 8-bit units.
    int Step() const { return GetParam().bytesPerPixel == 4 ? 1 : 9; }
};

int Distance(const Rgb& a, const Rgb& b) {
    int m = 0;
    for (int k = 0; k < 3; ++k) m = std::max(m, std::abs(a[k] - b[k]));
    return m;
}

TEST_P(SceneOnTheChip, HardwareFrameStaysWithinItsBoundsOfTheSoftwareFrame) {
    const std::vector<Rgb> software = Render(false), hardware = Render(true);
    ASSERT_EQ(software.size(), hardware.size());
    ASSERT_FALSE(software.empty());
    // The window's top-left pixel is background in both scenes.
    const Rgb softClear = software[0], hardClear = hardware[0];
    EXPECT_LE(Distance(softClear, hardClear), Step()) << "the two clears round the clear colour apart";

    size_t drawn = 0, differing = 0, withinStep = 0, beyond = 0;
    int largest = 0;
    for (size_t i = 0; i < software.size(); ++i) {
        if (software[i] == softClear && hardware[i] == hardClear) continue;
        ++drawn;
        const int d = Distance(software[i], hardware[i]);
        if (d == 0) continue;
        ++differing;
        largest = std::max(largest, d);
        withinStep += d <= Step();
        beyond += d > kShade;
    }
    const Case& c = GetParam();
    std::printf("%s, %u bits per pixel: %zu of %zu drawn pixels differ (%zu by one step or less, %zu by more than "
                "%d); largest channel difference %d; clear colours %d apart\n",
                c.scene == Scene::Torus ? "lit torus" : "textured scene", c.bytesPerPixel * 8, differing, drawn,
                withinStep, beyond, kShade, largest, Distance(softClear, hardClear));
    EXPECT_GT(drawn, software.size() / 4) << "the hardware frame shows the scene";
    EXPECT_LE(differing, c.differing);
    EXPECT_LE(beyond, c.beyond);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneOnTheChip,
                         ::testing::Values(Case{Scene::Torus, 4, 100, 8}, Case{Scene::Torus, 2, 10000, 8},
                                           Case{Scene::Textured, 4, 17000, 8},
                                           Case{Scene::Textured, 2, 19500, 8}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.scene == Scene::Torus ? "Torus" : "Textured") +
                                    std::to_string(info.param.bytesPerPixel * 8) + "bpp";
                         });

} // namespace
