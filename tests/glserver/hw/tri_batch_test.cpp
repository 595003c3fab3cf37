// Triangles, lines and points of a batch on a hardware drawable, end to end through the
// ICD client model: validation installs the emitter of the drawable's form, the batch
// set-up gives it the register block and the state words, and the board receives the
// primitives.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "hw/emitters.h"
#include "hw/hw_regs.h"
#include "icd/gl_enums.h"
#include "server_fixture.h"
#include "texture_batch.h"
#include "tri_fixture.h"

namespace {

using servertest::ServerFixture;

class HardwareStrips : public ServerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        SetOptions("HWAccel", 1);
        SetOptions("HWDlp", GetParam());
        window_ = NewWindow(37, 20, 120, 100);
        gc_ = Ready(window_); // double-buffered, depth: drawing goes to the back buffer
    }

    // Sends the batch (ended here) and lets the board run what it was given.
    sim::Board& Run(sim::IcdBatch& batch) {
        batch.end();
        sim::Board& b = machine_.board();
        b.ClearLogs();
        EXPECT_EQ(client_.attention(window_, batch), 1);
        b.RunPending();
        return b;
    }

    HWND window_ = 0;
    IcdContext* gc_ = nullptr;
};

TEST_P(HardwareStrips, DepthTestedGouraudStripReachesTheBoard) {
    tritest::Groups groups(true);
    groups.Add(5);
    groups.Add(4);
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01); // SMOOTH
    batch.addWord(MSG_Enable, ENABLE_DEPTH_TEST);
    batch.addPrimitive(MSG_TriangleStrip, groups.Count(), groups.Data(), 8 + 5 * 16 + 8 + 4 * 16);
    sim::Board& b = Run(batch);

    const std::vector<sim::DrawEvent> events = b.DrawEvents();
    ASSERT_EQ(events.size(), 5u);
    const std::vector<tritest::SourceVertex>& v = groups.Vertices();
    const std::set<size_t> want[] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {5, 6, 7}, {6, 7, 8}};
    const DDContext* dd = DDOf(gc_);
    for (size_t t = 0; t < events.size(); ++t) {
        const sim::DrawEvent& e = events[t];
        EXPECT_EQ(e.source, GetParam() ? sim::WriteSource::Packet : sim::WriteSource::Direct);
        EXPECT_EQ(e.primCmd & 0xFFFF, 0xC09u);
        EXPECT_EQ(e.renderMode & 0x1000001u, 0x1000001u) << "Gouraud, depth test";
        EXPECT_EQ(e.destOffset, DrawableOf(window_)->backBlock.offset);
        EXPECT_EQ(e.depthOffset, DrawableOf(window_)->depthBlock.offset);
        std::set<size_t> got;
        for (int s = 0; s < 3; ++s) {
            // The back buffer: no alignment, y from the window's top row.
            auto it = std::find_if(v.begin(), v.end(), [&](const tritest::SourceVertex& sv) {
                return e.vertex[s][0] == FloatWord(sv.x + (float)-0.4995) &&
                       e.vertex[s][1] == FloatWord((float)(99.0 + 0.5002) - sv.y);
            });
            ASSERT_NE(it, v.end()) << "triangle " << t << " slot " << s;
            got.insert((size_t)(it - v.begin()));
            EXPECT_EQ(e.vertex[s][2], it->z);
            EXPECT_EQ(e.vertex[s][4], it->argb);
        }
        EXPECT_EQ(got, want[t]) << "triangle " << t;
    }
    EXPECT_EQ(dd->renderStrip, GetParam() ? HwDLPFillZGouraudStrip : HwFillZGouraudStrip);
    EXPECT_TRUE(b.Faults().empty());
}

// A textured strip: validation downloads the texture into the drawable's block in board
// memory and points the chip at it; the strip's triangles carry w, s and t and the texture
// mode word with the emitters' bits.
TEST_P(HardwareStrips, TexturedStripDownloadsItsTextureAndDrawsFromIt) {
    textest::Texture texture;
    texture.Add(std::make_unique<textest::Level>(
        GL_RGBA, 8, 8, 0, textest::Words([](int32_t r, int32_t c) { return 0x80000000u | (uint32_t)(r * 8 + c); })));
    tritest::Groups groups(true, true);
    groups.Add(4);
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01);
    batch.addWord(MSG_Enable, ENABLE_DEPTH_TEST | ENABLE_TEXTURE_2D);
    textest::DefineTexture2D(batch, 3, textest::Parameters{}, texture);
    batch.addPrimitive(MSG_TriangleStrip, groups.Count(), groups.Data(), 8 + 4 * 32);
    sim::Board& b = Run(batch);

    const IcdDrawable* d = DrawableOf(window_);
    ASSERT_NE(d->textureBlock.handle, 0);
    const uint8_t* block = b.Memory() + d->textureBlock.offset;
    EXPECT_EQ(memcmp(block, texture.levels[0]->words.data(), 8 * 8 * 4), 0) << "rows of 32 bytes, one after another";
    EXPECT_EQ(b.Peek(REG_TEX_LEVEL0), d->textureBlock.offset);
    EXPECT_EQ(b.Peek(REG_TEX_PITCH), 32u);

    const std::vector<sim::DrawEvent> events = b.DrawEvents();
    ASSERT_EQ(events.size(), 2u);
    const std::vector<tritest::SourceVertex>& v = groups.Vertices();
    for (const sim::DrawEvent& e : events) {
        // 8 x 8 ARGB, nearest both ways, REPEAT, MODULATE, and the emitters' bits 0 and 6.
        EXPECT_EQ(e.textureMode, 0xD4330075u);
        EXPECT_EQ(e.fragmentOps & 0x3000000u, 0x2000000u) << "texture colour and alpha";
        for (int s = 0; s < 3; ++s) {
            auto it = std::find_if(v.begin(), v.end(), [&](const tritest::SourceVertex& sv) {
                return e.vertex[s][0] == FloatWord(sv.x + (float)-0.4995);
            });
            ASSERT_NE(it, v.end());
            EXPECT_EQ(e.vertex[s][3], FloatWord(it->w));
            EXPECT_EQ(e.vertex[s][6], FloatWord(it->s));
            EXPECT_EQ(e.vertex[s][7], FloatWord(it->t));
        }
    }
    EXPECT_EQ(DDOf(gc_)->renderStrip, GetParam() ? HwDLPFillZTexturedStrip : HwFillZTexturedStrip);
    EXPECT_TRUE(b.Faults().empty());
}

// Lines and points of a batch reach the board through the emitters of the drawable's
// form: each line one draw of the line command, each size-2 point two triangles.
TEST_P(HardwareStrips, LinesAndPointsReachTheBoard) {
    tritest::Groups lines(true), points(true);
    lines.Add(4);
    points.Add(3);
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01); // SMOOTH
    batch.addWord(MSG_Enable, ENABLE_DEPTH_TEST);
    batch.add<MsgPointSize>(MSG_PointSize) = {MSG_PointSize, 2.0f, 2, 2.0f};
    batch.addPrimitive(MSG_Lines, lines.Count(), lines.Data(), (uint32_t)lines.Bytes());
    batch.addPrimitive(MSG_Points, points.Count(), points.Data(), (uint32_t)points.Bytes());
    sim::Board& b = Run(batch);

    const std::vector<sim::DrawEvent> events = b.DrawEvents();
    ASSERT_EQ(events.size(), 2u + 6u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].source, GetParam() ? sim::WriteSource::Packet : sim::WriteSource::Direct);
        EXPECT_EQ(events[i].primCmd & 0x800FFFFu, i < 2 ? 0x8000C08u : 0xC09u) << i;
    }
    const DDContext* dd = DDOf(gc_);
    EXPECT_EQ(dd->renderLines, GetParam() ? HwDLPRenderZLines : HwRenderZLines);
    EXPECT_EQ(dd->renderPoints, GetParam() ? HwDLPRenderZPoints : HwRenderZPoints);
    EXPECT_TRUE(b.Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, HardwareStrips, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return i.param ? "List" : "Direct"; });

} // namespace
