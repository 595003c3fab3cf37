// The fog the processor computes for the engine: the factor of a vertex's fog input and
// its register word, and the fogged line of both forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hw/emitters.h"
#include "hw/hwfog.h"
#include "tri_fixture.h"

namespace {

using tritest::Rig;

FogState Fog(uint32_t mode, float start, float end, float density = 1.0f) {
    return FogState{mode, {}, 0, density, start, end, 0.0f};
}

TEST(FogWord, FactorsAndTheirRegisterWords) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        FogState fog;
        float input;
        uint32_t word;
    } cases[] = {
        {"linear 10-20, in front of the start", Fog(0x2601, 10, 20), -5.0f, 0xFF000000u},
        {"linear 10-20, half way: 127.5 rounds to 128", Fog(0x2601, 10, 20), 15.0f, 0x80000000u},
        {"linear 10-20, at the end", Fog(0x2601, 10, 20), 20.0f, 0},
        {"linear 10-20, past the end", Fog(0x2601, 10, 20), 25.0f, 0},
        {"64.5 rounds to the even 64", Fog(0x2601, 0, 256), 191.247055f, 0x40000000u},
        {"start equal to end, in front", Fog(0x2601, 5, 5), 4.0f, 0xFF000000u},
        {"start equal to end, from the start on", Fog(0x2601, 5, 5), 5.0f, 0},
        {"EXP at 0", Fog(0x800, 0, 1), 0.0f, 0xFF000000u},
        {"EXP at 1: e^-1 × 255 = 93.8", Fog(0x800, 0, 1), 1.0f, 94u << 24},
        {"EXP2 at 2 with density 0.5: e^-1", Fog(0x801, 0, 1, 0.5f), -2.0f, 94u << 24},
        {"a negative density: above 1 before the clamp", Fog(0x800, 0, 1, -1.0f), 3.0f, 0xFF000000u},
        {"a NaN input: a NaN factor, held at 1", Fog(0x2601, 10, 20), nan, 0xFF000000u},
        {"a negative NaN input turns positive", Fog(0x2601, 10, 20), -nan, 0xFF000000u},
        {"EXP of an infinite distance", Fog(0x800, 0, 1), -inf, 0},
    };
    Rig rig;
    DDContext* dd = rig.DD();
    for (const Case& c : cases) {
        dd->fogState = c.fog;
        EXPECT_EQ(HwIffr(dd, c.input, HwFogRange(dd)), c.word) << c.what;
    }
    // The clamp reads the factor's bits: −0.0 passes as 0, a negative NaN gives 0.
    dd->fogState = Fog(0x2601, 10, 20);
    EXPECT_EQ(HwComputeFogFactor(dd, 15.0f, -nan), 0.0f);
    EXPECT_EQ(std::signbit(HwComputeFogFactor(dd, 15.0f, -0.0f)), true);
}

// The fogged line: the engine's line command from two software vertices, with no
// half-pixel biases, a fog word at each end, and at 16 bits per pixel the colour packed to
// the top of each byte and the second vertex's alpha beside the reference.
class FogLine : public ::testing::TestWithParam<uint32_t> {
protected:
    static IcdVertex Vertex(float x, float y, uint32_t z, float r, float g, float b, float a, float fog) {
        IcdVertex v = tritest::LineVertex(x, y, z, r, g, b, a);
        v.fog = fog;
        return v;
    }
};

TEST_P(FogLine, BothFormsDrawOneLineWithItsFogWords) {
    const uint32_t bpp = GetParam();
    const bool sixteen = bpp == 2;
    for (bool displayList : {true, false}) {
        SCOPED_TRACE(displayList ? "display list" : "direct");
        Rig rig(0x10000, bpp);
        rig.Drawable().HWDlp = displayList;
        DDContext* dd = rig.DD();
        dd->enableFlags = ENABLE_DEPTH_TEST;
        dd->rasterState.drawBufferMode = tritest::kGLFront; // front buffer: x fraction 40 & 15 = 8
        dd->windowBiasX = 3;
        dd->windowBiasY = 2;
        // Alpha 200 at 16 bits per pixel keeps its top five bits (0xC8 >> 3 = 25).
        // Depths are float words: 100.0 and -3.0.
        const uint32_t near = FloatWord(100.0f), below = FloatWord(-3.0f);
        IcdVertex u = sixteen ? Vertex(10.25f, 20.0f, near, 31, 63, 31, 200, 5) : Vertex(10.25f, 20.0f, near, 255, 128, 0, 200, 5);
        IcdVertex v = Vertex(1.0f, 150.0f, below, 16, 32, 1, 0x8F, 25);
        (displayList ? HwDLPFogRenderLine : HwFogRenderLine)(dd, &u, &v);

        const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
        ASSERT_EQ(events.size(), 1u);
        const sim::DrawEvent& e = events[0];
        EXPECT_EQ(e.primCmd, tritest::kPrimCmdWord | 0x8000C08u);
        EXPECT_EQ(e.renderMode, tritest::kRenderModeWord | 0x1000000u);
        EXPECT_EQ(e.textureMode, tritest::kTextureModeWord);
        // X = (x − 3) + 8; Y = 99 − (y − 2), 0 when not above 0.
        EXPECT_EQ(e.VertexFloat(1, 0), 15.25f);
        EXPECT_EQ(e.VertexFloat(1, 1), 81.0f);
        EXPECT_EQ(e.VertexFloat(2, 0), 6.0f);
        EXPECT_EQ(e.VertexFloat(2, 1), 0.0f);
        EXPECT_EQ(e.vertex[1][4], sixteen ? (25u << 27) + (31u << 19) + (63u << 10) + (31u << 3) : 0xC8FF8000u);
        EXPECT_EQ(e.vertex[2][4], sixteen ? (17u << 27) + (16u << 19) + (32u << 10) + (1u << 3) : 0x8F102001u);
        // Linear fog 0-20: 5 gives 0.75 × 255 = 191.25; 25 gives 0.
        EXPECT_EQ(e.vertex[1][5], 191u << 24);
        EXPECT_EQ(e.vertex[2][5], 0u);
        // Depth: bit for bit in packets, the float held to 0 .. 0xFFFFFC in direct stores.
        EXPECT_EQ(e.vertex[1][2], FloatWord(100.0f));
        EXPECT_EQ(e.vertex[2][2], displayList ? FloatWord(-3.0f) : FloatWord(0.0f));
        // 16 bits per pixel: the reference once alone, then with v's alpha (0x8F & 0xF8).
        std::vector<uint32_t> alphaWrites;
        for (const sim::RegisterWrite& w : rig.Board().Writes())
            if (w.reg == REG_ALPHA_REF) alphaWrites.push_back(w.value);
        const std::vector<uint32_t> want =
            sixteen ? std::vector<uint32_t>{tritest::kAlphaRefWord, tritest::kAlphaRefWord | 0x88u}
                    : std::vector<uint32_t>{tritest::kAlphaRefWord};
        EXPECT_EQ(alphaWrites, want);
        EXPECT_EQ(rig.Drawable().engineBusy, 1u);
        if (displayList) {
            EXPECT_EQ(rig.Drawable().dlpPending, 0u) << "every line is handed over";
            std::vector<uint32_t> headers;
            for (const sim::PacketRecord& p : rig.Board().Packets()) headers.push_back(p.header);
            std::vector<uint32_t> table = {0x706C6828, 0x30707470};
            if (sixteen) table.push_back(0x100C0C28);
            for (uint32_t h : {0x70ACA09Cu, 0x100C0CB0u, 0x70CCC0BCu, 0x100C0CD0u, 0x70DCC4A4u}) table.push_back(h);
            EXPECT_EQ(headers, table);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, FogLine, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return std::to_string(i.param * 8) + "bpp"; });

} // namespace
