// The direct-register textured emitters: the textured (and fogged textured) triangles,
// strips and fans of the display-list members, one store per vertex field. Strips and
// fans load their first triangle whole and draw it, then one slot per further record.

#include "direct_emit.h"

namespace {
namespace directtex {

using directemit::Kind;
using directemit::Registers;

template <bool Z, bool Fog>
struct Textured {
    using L = hwtri::Layout<Z, true, Fog>;
    static constexpr bool kVertexColor = true;
    static constexpr uint32_t kMinRecords = 3;
    static void Setup(const Registers& r, const DDHardwareWords& hw, Kind) {
        r.Write(REG_PRIM_CMD, hw.primCmdWord | PRIM_CMD_TRIANGLE);
        r.Write(REG_FRAGMENT_OPS, hw.fragmentOpsWord);
        r.Write(REG_RENDER_MODE, hw.renderModeWord | RENDER_GOURAUD);
        r.Write(REG_TEXTURE_MODE, hw.textureModeWord | TEXMODE_EMITTER);
    }
};
using FillZTextured = Textured<true, false>;
using FillTextured = Textured<false, false>;
using FogZTextured = Textured<true, true>;
using FogTextured = Textured<false, true>;

} // namespace directtex
} // namespace

DIRECT_TRIANGLE_FAMILY(FillZTextured, directtex::FillZTextured)
DIRECT_TRIANGLE_FAMILY(FillTextured, directtex::FillTextured)
DIRECT_TRIANGLE_FAMILY(FogZTextured, directtex::FogZTextured)
DIRECT_TRIANGLE_FAMILY(FogTextured, directtex::FogTextured)
