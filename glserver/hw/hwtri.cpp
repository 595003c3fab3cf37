// The direct-register triangle emitters: the same triangles, strips and fans as the
// display-list members, with the same slot rotation, written as plain stores into the
// engine's registers. Nothing is buffered and the engine is not polled between stores;
// only a display list still running for the drawable is waited for first, so that these
// stores do not overtake its packets.

#include "direct_emit.h"

namespace {
namespace directtri {

using directemit::Kind;
using directemit::Registers;

// Gouraud members interpolate the vertex colours; flat members fill with REG_FG_COLOR and
// write the plane mask first.
template <bool Z, bool Gouraud>
struct Untextured {
    using L = hwtri::Layout<Z, false, false>;
    static constexpr bool kVertexColor = Gouraud;
    static constexpr uint32_t kMinRecords = 2;
    static void Setup(const Registers& r, const DDHardwareWords& hw, Kind) {
        const hwtri::TriangleSetup s = hwtri::SetupWords<Gouraud>(hw);
        if constexpr (!Gouraud) r.Write(REG_PLANE_MASK, s.planeMask);
        r.Write(REG_PRIM_CMD, s.primCmd);
        r.Write(REG_RENDER_MODE, s.renderMode);
        if constexpr (Gouraud) r.Write(REG_PLANE_MASK, s.planeMask);
    }
};

using ZGouraud = Untextured<true, true>;
using Gouraud = Untextured<false, true>;
using ZFlat = Untextured<true, false>;
using Flat = Untextured<false, false>;

} // namespace directtri
} // namespace

DIRECT_TRIANGLE_FAMILY(FillZGouraud, directtri::ZGouraud)
DIRECT_TRIANGLE_FAMILY(FillGouraud, directtri::Gouraud)
DIRECT_TRIANGLE_FAMILY(FillZFlat, directtri::ZFlat)
DIRECT_TRIANGLE_FAMILY(FillFlat, directtri::Flat)
