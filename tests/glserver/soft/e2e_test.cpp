// End to end through the ICD client model on the simulated machine, hardware off: a
// batch that initialises the context, sets state, clears colour and depth and draws
// depth-tested Gouraud strips, then a swap; the screen shows the expected pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "icd/icd_vertex.h"
#include "server_fixture.h"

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
    ASSERT_EQ(client_.attention(hwnd, batch), 1);
    ASSERT_EQ(client_.swapBuffers(hwnd), 1);

    sim::Board& board = machine_.board();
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
        EXPECT_EQ(board.ScreenPixel(kLeft + x, kTop - 1), 0u);
        EXPECT_EQ(board.ScreenPixel(kLeft + x, kTop + kHeight), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, EndToEndTest, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

} // namespace
