// The direct-register fogged emitters: Gouraud triangles, strips and fans that load a fog
// word with each vertex, and the fogged line.

#include "direct_emit.h"
#include "fogline.h"
#include "hwline.h"

namespace {
namespace directfog {

using directemit::Kind;
using directemit::Registers;

// Triangles and strips send the primitive and the render mode; fans also load the alpha
// reference, the fragment operations and the texture mode.
template <bool Z>
struct FogGouraud {
    using L = hwtri::Layout<Z, false, true>;
    static constexpr bool kVertexColor = true;
    static constexpr uint32_t kMinRecords = 2;
    static void Setup(const Registers& r, const DDHardwareWords& hw, Kind kind) {
        if (kind == Kind::kFan) r.Write(REG_ALPHA_REF, hw.alphaRefWord);
        r.Write(REG_PRIM_CMD, hw.primCmdWord | PRIM_CMD_TRIANGLE);
        if (kind == Kind::kFan) r.Write(REG_FRAGMENT_OPS, hw.fragmentOpsWord);
        r.Write(REG_RENDER_MODE, hw.renderModeWord | RENDER_GOURAUD);
        if (kind == Kind::kFan) r.Write(REG_TEXTURE_MODE, hw.textureModeWord);
    }
};
using FogZGouraud = FogGouraud<true>;
using FogGouraudNoZ = FogGouraud<false>;

} // namespace directfog
} // namespace

DIRECT_TRIANGLE_FAMILY(FogZGouraud, directfog::FogZGouraud)
DIRECT_TRIANGLE_FAMILY(FogGouraud, directfog::FogGouraudNoZ)

void HwFogRenderLine(DDContext* dd, IcdVertex* u, IcdVertex* v) {
    const HwDirectWork work(dd->drawable);
    const hwtri::FogLine line(dd, u, v);
    const directemit::Registers r(dd->hw.regBlock);
    r.Write(REG_ALPHA_REF, line.alphaRef);
    r.Write(REG_PRIM_CMD, line.primCmd);
    r.Write(REG_FRAGMENT_OPS, line.fragmentOps);
    r.Write(REG_RENDER_MODE, line.renderMode);
    r.Write(REG_TEXTURE_MODE, line.textureMode);
    r.Write(REG_PLANE_MASK, line.planeMask);
    if (line.sixteen) r.Write(REG_ALPHA_REF, line.endAlphaRef);
    const bool depth = (dd->enableFlags & ENABLE_DEPTH_TEST) != 0;
    const IcdVertex* ends[2] = {u, v};
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t base = REG_VERTEX(k + 1);
        const hwtri::EngineVertex& e = line.end[k];
        r.Write(base + VS_X, e.x);
        r.Write(base + VS_Y, e.y);
        if (depth) r.Write(base + VS_Z, hwline::ClampDepth24(ends[k]->z));
        r.Write(base + VS_ARGB, e.argb);
        r.Write(base + VS_FOG, e.fog);
    }
    r.Write(REG_DRAW, 0);
}
