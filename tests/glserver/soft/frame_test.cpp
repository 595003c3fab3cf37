// Frames of triangles, strips and fans drawn in software through the ICD client model. A
// context that never sent a shade model shades smoothly, as one that sent SMOOTH does, on
// either filler (the generic one, or at 16 bits the fast one) and so at every depth: one
// picture whatever the screen. FLAT strips and fans take each triangle's newest vertex's
// colour. Every pixel of the window is checked.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "icd/gl_enums.h"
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
    std::vector<int> corners;      // in message order
    int triangles[2][3];           // the corners of each triangle drawn, its newest last
};
// The strip and the separate triangles split the parallelogram along corners 1–2, the fan
// along corners 0–3.
const FrameCase kFrameCases[] = {
    {"triangles", MSG_Triangles, {0, 1, 2, 1, 3, 2}, {{0, 1, 2}, {1, 3, 2}}},
    {"strip", MSG_TriangleStrip, {0, 1, 2, 3}, {{0, 1, 2}, {1, 2, 3}}},
    {"fan", MSG_TriangleFan, {0, 1, 3, 2}, {{0, 1, 3}, {0, 3, 2}}},
};

// The shade model a frame sends, if any; separate triangles are left out of FLAT, whose
// colour the client gives them in colour blocks.
struct ShadeCase {
    const char* name;
    uint32_t model; // 0: none sent
};
const ShadeCase kShadeCases[] = {{"no shade model", 0}, {"SMOOTH", GL_SMOOTH}, {"FLAT", GL_FLAT}};

// The sign of the cross product: which side of the line a–b point p lies on.
float Side(FramePoint a, FramePoint b, FramePoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

bool InParallelogram(FramePoint p) {
    const float s[4] = {Side(kCorner[0], kCorner[1], p), Side(kCorner[1], kCorner[3], p),
                        Side(kCorner[3], kCorner[2], p), Side(kCorner[2], kCorner[0], p)};
    return (s[0] > 0 && s[1] > 0 && s[2] > 0 && s[3] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0 && s[3] < 0);
}

// The colour a window pixel must show, channels 0 to 255 (red, green, blue): the clear
// colour outside; inside, the triangle holding the pixel's centre, shaded smoothly between
// its corners' colours or flat in its newest corner's.
std::vector<float> ExpectedColor(const FrameCase& c, bool oneColor, bool flat, int x, int y) {
    const FramePoint p{(float)x + 0.5f, (float)y + 0.5f};
    const auto channels = [](uint32_t argb) {
        return std::vector<float>{(float)((argb >> 16) & 255), (float)((argb >> 8) & 255), (float)(argb & 255)};
    };
    if (!InParallelogram(p)) return channels(kFrameClear);
    const int* t = c.triangles[0];
    const FramePoint a = kCorner[t[0]], b = kCorner[t[1]], d = kCorner[t[2]];
    const float w[3] = {Side(b, d, p), Side(d, a, p), Side(a, b, p)};
    if (!((w[0] > 0 && w[1] > 0 && w[2] > 0) || (w[0] < 0 && w[1] < 0 && w[2] < 0))) t = c.triangles[1];
    const auto color = [&](int corner) { return channels(oneColor ? kOneColor : kCornerColor[corner]); };
    if (flat) return color(t[2]);
    const FramePoint q[3] = {kCorner[t[0]], kCorner[t[1]], kCorner[t[2]]};
    const float weight[3] = {Side(q[1], q[2], p), Side(q[2], q[0], p), Side(q[0], q[1], p)};
    const float area = weight[0] + weight[1] + weight[2];
    std::vector<float> out(3, 0.0f);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) out[(size_t)i] += weight[k] / area * color(t[k])[(size_t)i];
    return out;
}

class TriangleFrames : public ServerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    TriangleFrames() : ServerFixture(servertest::Config(GetParam())) {}

    // Whether a screen pixel shows the channels to within one level of the screen's.
    bool Shows(uint32_t pixel, const std::vector<float>& want) const {
        const int bits[3] = {GetParam() == 2 ? 5 : 8, GetParam() == 2 ? 6 : 8, GetParam() == 2 ? 5 : 8};
        const int shift[3] = {GetParam() == 2 ? 11 : 16, GetParam() == 2 ? 5 : 8, 0};
        for (int i = 0; i < 3; ++i) {
            const int max = (1 << bits[i]) - 1;
            const int level = (int)((pixel >> shift[i]) & (uint32_t)max);
            if (std::abs((float)level - want[(size_t)i] * (float)max / 255.0f) > 1.0f) return false;
        }
        return true;
    }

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

// Each frame begins with InitDDContext, so a model an earlier frame sent is forgotten. With
// a stencil test that every pixel passes the generic filler draws at both depths; without
// it the fast filler draws at 16 bits (at 32 the buffer's alpha keeps to the generic one).
TEST_P(TriangleFrames, ShadingIsOnePictureAtEveryDepthAndSmoothUnlessFlatWasSent) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    Ready(hwnd, 2); // double-buffered, depth, stencil
    for (const ShadeCase& shade : kShadeCases)
        for (const uint32_t enables : {(uint32_t)ENABLE_STENCIL_TEST, 0u})
            for (const FrameCase& c : kFrameCases)
                for (const bool oneColor : {true, false}) {
                    const bool flat = shade.model == GL_FLAT;
                    if (flat && c.message == MSG_Triangles) continue;
                    SCOPED_TRACE(std::string(shade.name) + (enables ? ", stencil test, " : ", ") + c.name +
                                 (oneColor ? ", one colour" : ", a colour per corner"));
                    sim::IcdBatch batch;
                    batch.addWord(MSG_InitDDContext, 0);
                    if (shade.model) batch.addWord(MSG_ShadingModel, shade.model);
                    batch.addWord(MSG_Enable, enables);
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
                                machine_.board().ScreenPixel(kFrameLeft + x, kFrameTop + kFrameHeight - 1 - y);
                            const std::vector<float> want = ExpectedColor(c, oneColor, flat, x, y);
                            if (!Shows(p, want) && wrong++ == 0) {
                                char text[120];
                                snprintf(text, sizeof text, "window pixel %d,%d: %#x for %.1f %.1f %.1f", x, y, p,
                                         want[0], want[1], want[2]);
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
