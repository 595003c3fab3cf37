// Frames of triangles, strips and fans drawn in software through the ICD client model, with
// the shade model the context starts with (the client sent none). The generic filler then
// sets each triangle up flat, in the colour of its first vertex by window y, and computes
// no colour change per pixel; the colour store, chosen as the smooth one for any shade model
// but FLAT, steps by that change all the same. Every pixel of the window is checked.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "icd/icd_vertex.h"
#include "server_fixture.h"

namespace {

using servertest::ServerFixture;

struct FramePoint {
    float x, y;
};

// A parallelogram of four corners at distinct window y (the order of y is the order of the
// array); no pixel centre lies on its edges or on either diagonal.
const FramePoint kCorner[4] = {{6.25f, 3.25f}, {27.75f, 5.75f}, {4.25f, 18.25f}, {25.75f, 20.75f}};
constexpr uint32_t kCornerColor[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu, 0xFFFFFF00u};
constexpr uint32_t kOneColor = 0xFFFF0000u, kFrameClear = 0x0000FFu;
constexpr int kFrameLeft = 24, kFrameTop = 16, kFrameWidth = 32, kFrameHeight = 24;

struct FrameCase {
    const char* name;
    uint32_t message;
    std::vector<int> corners; // in message order
};
// The strip and the separate triangles split the parallelogram along corners 1–2, the fan
// along corners 0–3.
const FrameCase kFrameCases[] = {
    {"triangles", MSG_Triangles, {0, 1, 2, 1, 3, 2}},
    {"strip", MSG_TriangleStrip, {0, 1, 2, 3}},
    {"fan", MSG_TriangleFan, {0, 1, 3, 2}},
};

// The sign of the cross product: which side of the line a–b point p lies on.
float Side(FramePoint a, FramePoint b, FramePoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

bool InParallelogram(FramePoint p) {
    const float s[4] = {Side(kCorner[0], kCorner[1], p), Side(kCorner[1], kCorner[3], p),
                        Side(kCorner[3], kCorner[2], p), Side(kCorner[2], kCorner[0], p)};
    return (s[0] > 0 && s[1] > 0 && s[2] > 0 && s[3] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0 && s[3] < 0);
}

// The packed colour a window pixel must show: each triangle flat in its first corner's
// colour. The fan's two triangles both start at corner 0; the other split gives the
// triangle beyond the diagonal 1–2 its corner 1.
uint32_t ExpectedColor(const FrameCase& c, bool oneColor, int x, int y) {
    const FramePoint p{(float)x + 0.5f, (float)y + 0.5f};
    if (!InParallelogram(p)) return kFrameClear;
    if (oneColor) return kOneColor;
    if (c.message == MSG_TriangleFan) return kCornerColor[0];
    const bool nearCorner0 = (Side(kCorner[1], kCorner[2], p) > 0) == (Side(kCorner[1], kCorner[2], kCorner[0]) > 0);
    return kCornerColor[nearCorner0 ? 0 : 1];
}

class TriangleFrames : public ServerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    TriangleFrames() : ServerFixture(servertest::Config(GetParam())) {}

    // A packed colour as the screen holds it.
    uint32_t OnScreen(uint32_t c) const {
        const uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        return GetParam() == 2 ? (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3) : c & 0xFFFFFFu;
    }
    uint32_t ScreenMask() const { return GetParam() == 2 ? 0xFFFFu : 0xFFFFFFu; }

    static std::vector<uint8_t> Group(const FrameCase& c, bool oneColor) {
        std::vector<uint8_t> group(sizeof(IcdVertexGroup));
        const IcdVertexGroup head{(int16_t)c.corners.size(), (uint16_t)ICD_VTX_PACKED, 0};
        memcpy(group.data(), &head, sizeof head);
        for (int k : c.corners) {
            IcdVertexData v;
            v.x = kCorner[k].x;
            v.y = kCorner[k].y;
            v.packedColor = oneColor ? kOneColor : kCornerColor[k];
            uint8_t bytes[64];
            group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, ICD_VTX_PACKED, v));
        }
        return group;
    }
};

TEST_P(TriangleFrames, EachTriangleFillsInItsFlatColourWhenNoShadeModelWasSent) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    Ready(hwnd, 2); // double-buffered, depth, stencil
    for (const FrameCase& c : kFrameCases)
        for (const bool oneColor : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oneColor ? ", one colour" : ", a colour per corner"));
            sim::IcdBatch batch;
            batch.addWord(MSG_InitDDContext, 0);
            // A stencil test that every pixel passes keeps the triangles off the fast
            // fillers at both depths (at 32 bits the buffer's alpha does so already).
            batch.addWord(MSG_Enable, ENABLE_STENCIL_TEST);
            batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 0.0f, 1.0f, 1.0f}, 0};
            batch.addWord(MSG_Clear, 0x4400); // colour and stencil
            const std::vector<uint8_t> group = Group(c, oneColor);
            batch.addPrimitive(c.message, 1, group.data(), (uint32_t)group.size());
            batch.end();
            ASSERT_EQ(client_.attention(hwnd, batch), 1);
            ASSERT_EQ(client_.swapBuffers(hwnd), 1);
            int wrong = 0;
            std::string first;
            for (int y = 0; y < kFrameHeight; ++y)
                for (int x = 0; x < kFrameWidth; ++x) {
                    const uint32_t p =
                        machine_.board().ScreenPixel(kFrameLeft + x, kFrameTop + kFrameHeight - 1 - y) & ScreenMask();
                    const uint32_t want = OnScreen(ExpectedColor(c, oneColor, x, y));
                    if (p != want && wrong++ == 0) {
                        char text[80];
                        snprintf(text, sizeof text, "window pixel %d,%d: %#x for %#x", x, y, p, want);
                        first = text;
                    }
                }
            EXPECT_EQ(wrong, 0) << first;
        }
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, TriangleFrames, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

} // namespace
