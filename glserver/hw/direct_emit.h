// What every direct-register triangle emitter shares: the entry (the call is one piece of
// register-path work, HwDirectWork; the family's set-up stores), the vertex load
// (one store per field the family carries, in the order X, Y, Z, W, ARGB, FOG, S, T), the
// primitive alpha of 16-bit destinations, and the walks of separate triangles and of the
// rotating slots of strips and fans. A family (hwtri.cpp, hwfog.cpp, hwtex.cpp) names its
// vertex layout and its set-up stores.
#pragma once

#include "emitters.h"
#include "hw_ring.h"
#include "hwtri.h"

namespace directemit {

using hwtri::EngineVertex;

// The kind of group a call draws: the fogged fans load more state than the other members.
enum class Kind { kTriangles, kStrip, kFan };

class Registers {
public:
    explicit Registers(uintptr_t regs) : regs_(regs) {}
    void Write(uint32_t reg, uint32_t value) const { HwWriteReg(regs_, reg, value); }

private:
    uintptr_t regs_;
};

template <class F>
class Direct : public Registers {
public:
    using L = typename F::L;

    Direct(DDContext* dd, Kind kind)
        : Registers(dd->hw.regBlock), work_(dd->drawable), conv_(dd), alphaRef_(dd->hw.alphaRefWord),
          sixteen_(dd->colorBits == 16) {
        F::Setup(*this, dd->hw, kind);
    }

    EngineVertex Vertex(const uint8_t* records, uint32_t i) const { return conv_.Read<L>(records + i * L::kSize); }
    void Load(uint32_t slot, const EngineVertex& v) const {
        const uint32_t base = REG_VERTEX(slot);
        Write(base + VS_X, v.x);
        Write(base + VS_Y, v.y);
        if constexpr (L::kZ) Write(base + VS_Z, v.z);
        if constexpr (L::kTex) Write(base + VS_W, v.w);
        if constexpr (F::kVertexColor) Write(base + VS_ARGB, v.argb);
        if constexpr (L::kFog) Write(base + VS_FOG, v.fog);
        if constexpr (L::kTex) {
            Write(base + VS_S, v.s);
            Write(base + VS_T, v.t);
        }
    }
    // Only a 16-bit destination takes the primitive alpha; at other depths REG_ALPHA_REF
    // keeps what the set-up wrote.
    void Alpha(const EngineVertex& v) const {
        if (sixteen_) Write(REG_ALPHA_REF, alphaRef_ | hwtri::DirectPrimitiveAlpha(v.argb));
    }
    void Flat(const EngineVertex& v) const { Write(REG_FG_COLOR, hwtri::FlatColor(v.argb, sixteen_)); }
    void Draw() const { Write(REG_DRAW, 0); }

private:
    const HwDirectWork work_; // first: the ring drained before any write, the work numbered after all
    hwtri::VertexConverter conv_;
    uint32_t alphaRef_;
    bool sixteen_;
};

template <class F>
void Triangles(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    if (!hwtri::OwnLayout<typename F::L>(ICD_PRIM_TRIANGLES, groupCount, firstGroup)) return;
    const Direct<F> e(dd, Kind::kTriangles);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<typename F::L>(p);
        const uint32_t triangles = group.count > 0 ? (uint32_t)group.count / 3 : 0;
        for (uint32_t t = 0; t < triangles; ++t) {
            const EngineVertex a = e.Vertex(group.records, 3 * t);
            if constexpr (!F::kVertexColor) e.Flat(a);
            e.Alpha(a);
            e.Load(0, a);
            e.Load(1, e.Vertex(group.records, 3 * t + 1));
            e.Load(2, e.Vertex(group.records, 3 * t + 2));
            e.Draw();
        }
        p = group.next;
    }
}

// Strips and fans: the first two records go into `First` and `Second`; each further record
// replaces the slot `Next` names and completes a triangle. A group of fewer records than
// the family's first triangle needs (F::kMinRecords) loads nothing and is stepped over.
template <class F, uint32_t First, uint32_t Second, uint32_t (*Next)(uint32_t)>
void Rotating(DDContext* dd, Kind kind, uint32_t groupCount, void* firstGroup) {
    if (!hwtri::OwnLayout<typename F::L>(kind == Kind::kFan ? ICD_PRIM_FAN : ICD_PRIM_STRIP, groupCount, firstGroup))
        return;
    const Direct<F> e(dd, kind);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<typename F::L>(p);
        if (group.count >= (int32_t)F::kMinRecords) {
            const EngineVertex r0 = e.Vertex(group.records, 0);
            e.Alpha(r0);
            e.Load(First, r0);
            e.Load(Second, e.Vertex(group.records, 1));
            uint32_t slot = Next(Second);
            for (int32_t i = 2; i < group.count; ++i, slot = Next(slot)) {
                const EngineVertex v = e.Vertex(group.records, (uint32_t)i);
                e.Load(slot, v);
                if constexpr (!F::kVertexColor) e.Flat(v);
                e.Draw();
            }
        }
        p = group.next;
    }
}

// A strip fills its slots in turn (from slot 1 after a two-record prologue, from slot 0
// when the first triangle is loaded whole); a fan keeps its centre in slot 0 and
// alternates 2, 1, 2 ….
constexpr uint32_t StripNext(uint32_t slot) { return slot == 2 ? 0 : slot + 1; }
constexpr uint32_t FanNext(uint32_t slot) { return 3 - slot; }

template <class F>
void Strips(DDContext* dd, uint32_t n, void* g) {
    if constexpr (F::kMinRecords == 3)
        Rotating<F, 0, 1, StripNext>(dd, Kind::kStrip, n, g);
    else
        Rotating<F, 1, 2, StripNext>(dd, Kind::kStrip, n, g);
}
template <class F>
void Fans(DDContext* dd, uint32_t n, void* g) {
    Rotating<F, 0, 1, FanNext>(dd, Kind::kFan, n, g);
}

} // namespace directemit

// The three members of a family in the render slots' form.
#define DIRECT_TRIANGLE_FAMILY(Name, Family)                                                                     \
    void Hw##Name##Triangles(DDContext* dd, uint32_t n, int32_t, void* g) { directemit::Triangles<Family>(dd, n, g); } \
    void Hw##Name##Strip(DDContext* dd, uint32_t n, int32_t, void* g) { directemit::Strips<Family>(dd, n, g); }   \
    void Hw##Name##Fan(DDContext* dd, uint32_t n, int32_t, void* g) { directemit::Fans<Family>(dd, n, g); }
