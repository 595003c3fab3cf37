// The two-pass trilinear wrappers on the board model: each draws its groups twice through
// its textured emitter, the first pass with one level filtered, no blending, depth writes
// off and the fog colour zeroed, the second added by blending; the three mode words are
// back as they were afterwards. The pickers never install the wrappers, so they are
// called here directly.

#include <gtest/gtest.h>

#include <cstring>

#include "hw/emitters.h"
#include "icd/gl_enums.h"
#include "soft/texture.h"
#include "tri_fixture.h"

namespace {

using tritest::Groups;
using tritest::Rig;

struct Wrapper {
    const char* name;
    DDRenderProc wrapper;
    bool displayList, z;
    int16_t records; // of the one group drawn: two triangles
};
#define WRAPPERS(Z, z)                                                                                          \
    {"HwDLPFill" #Z "LinearTriangles", HwDLPFill##Z##LinearTriangles, true, z, 6},                              \
        {"HwDLPFill" #Z "LinearStrip", HwDLPFill##Z##LinearStrip, true, z, 4},                                  \
        {"HwDLPFill" #Z "LinearFan", HwDLPFill##Z##LinearFan, true, z, 4},                                      \
        {"HwFill" #Z "LinearTriangles", HwFill##Z##LinearTriangles, false, z, 6},                               \
        {"HwFill" #Z "LinearStrip", HwFill##Z##LinearStrip, false, z, 4},                                       \
        {"HwFill" #Z "LinearFan", HwFill##Z##LinearFan, false, z, 4}
const Wrapper kWrappers[] = {WRAPPERS(Z, true), WRAPPERS(, false)};
#undef WRAPPERS

TEST(TwoPassTrilinear, EachWrapperDrawsItsGroupsTwiceWithThePassWords) {
    for (const Wrapper& w : kWrappers)
        for (uint32_t filter : {GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR}) {
            SCOPED_TRACE(std::string(w.name) + " filter " + std::to_string(filter));
            Rig rig;
            DDContext* dd = rig.DD();
            rig.Drawable().HWDlp = w.displayList ? 1 : 0;
            // A texture word with bit 4 set: LINEAR clears it, the mipmap filters keep it.
            dd->hw.textureModeWord = tritest::kTextureModeWord | TEXMODE_MIN_NOT_LINEAR;
            dd->hw.fragmentOpsWord = tritest::kFragmentOpsWord;
            PerTextureMachine texture{};
            texture.params.minFilter = filter;
            dd->currentTexture = &texture;
            Groups groups(w.z, true);
            groups.Add(w.records);
            const DDHardwareWords before = dd->hw;
            rig.Board().Write(REG_FOG_COLOR, 0x00804020);

            w.wrapper(dd, groups.Count(), 0, groups.Data());

            const uint32_t texture1 = (tritest::kTextureModeWord | TEXMODE_ONE_LEVEL | TEXMODE_MIN_NOT_LINEAR) &
                                      ~(filter == GL_LINEAR ? TEXMODE_MIN_NOT_LINEAR : 0u);
            const uint32_t render1 = tritest::kRenderModeWord | 0x8000002u;
            const std::vector<sim::DrawEvent> events = rig.Board().DrawEvents();
            ASSERT_EQ(events.size(), 4u) << "two triangles a pass";
            for (size_t i = 0; i < 2; ++i) {
                const sim::DrawEvent &first = events[i], &second = events[i + 2];
                EXPECT_EQ(first.fragmentOps, tritest::kFragmentOpsWord & ~0x400u);
                EXPECT_EQ(first.renderMode, render1 | 0x1000000u);
                EXPECT_EQ(first.textureMode, texture1 | 0x41u);
                EXPECT_EQ(second.fragmentOps, 0x411u);
                EXPECT_EQ(second.renderMode, (render1 & ~0x2u) | 0x1000000u);
                EXPECT_EQ(second.textureMode, texture1 | 0x400u | 0x41u);
                EXPECT_EQ(memcmp(first.vertex, second.vertex, sizeof first.vertex), 0) << "the same groups twice";
            }
            EXPECT_EQ(rig.Board().Peek(REG_FOG_COLOR), 0u) << "the fog colour stays 0 after the wrapper";
            if (w.displayList) {
                const std::vector<sim::PacketRecord> packets = rig.Board().Packets();
                ASSERT_FALSE(packets.empty());
                EXPECT_EQ(packets[0].header, 0x100C0C24u) << "the fog colour comes first";
                EXPECT_EQ(packets[0].data[0], 0u);
                rig.ExpectPacketsInsideBuffers();
            } else {
                const std::vector<sim::RegisterWrite> writes = rig.Board().Writes();
                ASSERT_GE(writes.size(), 2u);
                EXPECT_EQ(writes[1].reg, REG_FOG_COLOR) << "after the test's own write, before the set-up";
                EXPECT_EQ(writes[1].value, 0u);
            }
            EXPECT_EQ(memcmp(&before, &dd->hw, sizeof before), 0) << "the mode words are back";
        }
}

} // namespace
