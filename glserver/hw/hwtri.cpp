// The direct-register triangle emitters: the same triangles, strips and fans as the
// display-list members, with the same slot rotation, written as plain stores into the
// engine's registers. Nothing is buffered and the engine is not polled between stores;
// only a display list still running for the drawable is waited for first, so that these
// stores do not overtake its packets.

#include "emitters.h"
#include "hw_ring.h"
#include "hwtri.h"

namespace {

using hwtri::EngineVertex;
using hwtri::kRecordSize;

template <bool Z, bool Gouraud>
class Direct {
public:
    explicit Direct(DDContext* dd)
        : regs_(dd->hw.regBlock), conv_(dd), alphaRef_(dd->hw.alphaRefWord), sixteen_(dd->colorBits == 16) {
        IcdDrawable* d = dd->drawable;
        if (d->dlpUsed == 1) {
            HwWaitEngineIdle(d);
            d->dlpUsed = 0;
        }
        d->engineBusy = 1;
        // The flat members write the plane mask first.
        const hwtri::TriangleSetup s = hwtri::SetupWords<Gouraud>(dd->hw);
        if constexpr (!Gouraud) Write(REG_PLANE_MASK, s.planeMask);
        Write(REG_PRIM_CMD, s.primCmd);
        Write(REG_RENDER_MODE, s.renderMode);
        if constexpr (Gouraud) Write(REG_PLANE_MASK, s.planeMask);
    }

    EngineVertex Vertex(const uint8_t* records, uint32_t i) const {
        return conv_.Read<Z>(records + i * kRecordSize<Z>);
    }
    // X, Y, then Z (depth members), then the colour (Gouraud members).
    void Load(uint32_t slot, const EngineVertex& v) const {
        const uint32_t base = REG_VERTEX(slot);
        Write(base + VS_X, v.x);
        Write(base + VS_Y, v.y);
        if constexpr (Z) Write(base + VS_Z, v.z);
        if constexpr (Gouraud) Write(base + VS_ARGB, v.argb);
    }
    // Only a 16-bit destination takes the primitive alpha; at other depths REG_ALPHA_REF
    // keeps what the set-up wrote.
    void Alpha(const EngineVertex& v) const {
        if (sixteen_) Write(REG_ALPHA_REF, alphaRef_ | hwtri::DirectPrimitiveAlpha(v.argb));
    }
    void Flat(const EngineVertex& v) const { Write(REG_FG_COLOR, hwtri::FlatColor(v.argb, sixteen_)); }
    void Draw() const { Write(REG_DRAW, 0); }

private:
    void Write(uint32_t reg, uint32_t value) const { HwWriteReg(regs_, reg, value); }

    uintptr_t regs_;
    hwtri::VertexConverter conv_;
    uint32_t alphaRef_;
    bool sixteen_;
};

template <bool Z, bool Gouraud>
void Triangles(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    const Direct<Z, Gouraud> e(dd);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<Z>(p);
        const uint32_t triangles = group.count > 0 ? (uint32_t)group.count / 3 : 0;
        for (uint32_t t = 0; t < triangles; ++t) {
            const EngineVertex a = e.Vertex(group.records, 3 * t);
            if constexpr (!Gouraud) e.Flat(a);
            e.Alpha(a);
            e.Load(0, a);
            e.Load(1, e.Vertex(group.records, 3 * t + 1));
            e.Load(2, e.Vertex(group.records, 3 * t + 2));
            e.Draw();
        }
        p = group.next;
    }
}

// Strips and fans: the first two records go into `first` and `second`; each further
// record replaces the slot `Next` names and completes a triangle. Groups of fewer than two
// records load nothing.
template <bool Z, bool Gouraud, uint32_t First, uint32_t Second, uint32_t (*Next)(uint32_t)>
void Rotating(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    const Direct<Z, Gouraud> e(dd);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<Z>(p);
        if (group.count >= 2) {
            const EngineVertex r0 = e.Vertex(group.records, 0);
            e.Alpha(r0);
            e.Load(First, r0);
            e.Load(Second, e.Vertex(group.records, 1));
            uint32_t slot = Next(Second);
            for (int32_t i = 2; i < group.count; ++i, slot = Next(slot)) {
                const EngineVertex v = e.Vertex(group.records, (uint32_t)i);
                e.Load(slot, v);
                if constexpr (!Gouraud) e.Flat(v);
                e.Draw();
            }
        }
        p = group.next;
    }
}

// A strip fills slots 1, 2, then 0, 1, 2, 0 …; a fan keeps its centre in slot 0 and
// alternates 2, 1, 2 ….
constexpr uint32_t StripNext(uint32_t slot) { return slot == 2 ? 0 : slot + 1; }
constexpr uint32_t FanNext(uint32_t slot) { return 3 - slot; }

template <bool Z, bool Gouraud>
void Strips(DDContext* dd, uint32_t n, void* g) {
    Rotating<Z, Gouraud, 1, 2, StripNext>(dd, n, g);
}
template <bool Z, bool Gouraud>
void Fans(DDContext* dd, uint32_t n, void* g) {
    Rotating<Z, Gouraud, 0, 1, FanNext>(dd, n, g);
}

} // namespace

void HwFillZGouraudTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<true, true>(dd, n, g); }
void HwFillGouraudTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<false, true>(dd, n, g); }
void HwFillZFlatTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<true, false>(dd, n, g); }
void HwFillFlatTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<false, false>(dd, n, g); }
void HwFillZGouraudStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<true, true>(dd, n, g); }
void HwFillGouraudStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<false, true>(dd, n, g); }
void HwFillZFlatStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<true, false>(dd, n, g); }
void HwFillFlatStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<false, false>(dd, n, g); }
void HwFillZGouraudFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<true, true>(dd, n, g); }
void HwFillGouraudFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<false, true>(dd, n, g); }
void HwFillZFlatFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<true, false>(dd, n, g); }
void HwFillFlatFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<false, false>(dd, n, g); }
