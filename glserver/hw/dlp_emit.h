// What every display-list emitter shares: the packet writer, the packet shapes (vertex
// fields three to a packet) and the reservation of a group's run; and what the triangle
// emitters share besides: the walks of separate triangles, strips and fans. A triangle
// member (dlptri.cpp, dlpfog.cpp, dlptex.cpp) is its packet table: a struct that names its
// vertex layout and set-up, and writes the packets of a triangle, or of a strip's or fan's
// prologue, chunk, pair and tail records.
//
// A strip member's prologue loads kPrologueRecords records (2: into slots 1 and 2, drawing
// nothing; 3: into slots 0, 1 and 2, drawing the first triangle); its chunks are three
// records, a first tail record goes into slot 0 and a second into slot 1. A fan member's
// prologue loads 2 or 3 records likewise; its pairs take two records and an odd last
// record follows. A group with fewer records than the prologue loads draws nothing and
// is stepped over whole.
#pragma once

#include <algorithm>
#include <cstring>

#include "emitters.h"
#include "hw_ring.h"
#include "hwtri.h"

namespace dlpemit {

using hwtri::EngineVertex;

// Packets stored straight into the ring at a cursor the writer keeps to itself and
// published to the ring record (write offset, pending flag) before anything reads it: a
// reservation that switches buffers, a kick, the return. Every display-list emitter writes
// with one.
class Writer {
public:
    explicit Writer(IcdDrawable* d) : d(d), base_(DlpCursor(d)), cursor_(base_), limit_(DlpLimit(d)) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    IcdDrawable* const d;

    // One packet; the data words of the slots past those given are left as they were. The
    // words go to the ring directly, one store each: constant headers are stored as they
    // stand, with no work to pair them with a data word.
    void Put(uint32_t header, uint32_t a) {
        Word(0, header);
        Word(4, a);
        Next();
    }
    void Put(uint32_t header, uint32_t a, uint32_t b) {
        Word(8, b);
        Put(header, a);
    }
    void Put(uint32_t header, uint32_t a, uint32_t b, uint32_t c) {
        Word(12, c);
        Put(header, a, b);
    }

    // Room for `packets` packets (the room rule: kick and switch buffers when short). The
    // buffer's end is known here, so the ring record hears of the packets only when the
    // room runs short, at a kick and at the end.
    void Reserve(uint32_t packets) {
        if ((size_t)(limit_ - cursor_) >= 16u * (size_t)packets) return;
        Publish();
        HwDLPReserve(d, packets);
        base_ = cursor_ = DlpCursor(d);
        limit_ = DlpLimit(d);
    }
    void Kick() {
        Publish();
        HwDLPKick(d);
    }
    // Every packet of the call reaches the engine before it returns; nothing waits for it.
    void End() {
        Publish();
        if (d->dlpPending) HwDLPKick(d);
    }

private:
    void Word(uint32_t at, uint32_t w) { memcpy(cursor_ + at, &w, 4); }
    void Next() { cursor_ += 16; }
    void Publish() {
        if (cursor_ != base_) DlpAdvance(d, (uint32_t)(cursor_ - base_) / 16);
        base_ = cursor_;
    }

    static uint8_t* DlpLimit(const IcdDrawable* d) { return FlavourRing::Limit(d); }

    uint8_t* base_;   // the first packet the ring record has not heard of
    uint8_t* cursor_; // where the next packet goes
    uint8_t* limit_;  // the end of the current buffer
};

// What one triangle call works with: the writer, and the conversion and colour words of
// its vertices.
class Call : public Writer {
public:
    Call(DDContext* dd, IcdDrawable* d)
        : Writer(d), hw(dd->hw), conv(dd), alphaRef(dd->hw.alphaRefWord), sixteen(dd->colorBits == 16) {}

    const DDHardwareWords& hw;
    const hwtri::VertexConverter conv;
    const uint32_t alphaRef;
    const bool sixteen;

    // REG_ALPHA_REF with the primitive alpha of a vertex.
    uint32_t Alpha(const EngineVertex& v) const { return alphaRef | hwtri::DlpPrimitiveAlpha(v.argb); }
    uint32_t Flat(const EngineVertex& v) const { return hwtri::FlatColor(v.argb, sixteen); }
    template <class L>
    EngineVertex Vertex(const uint8_t* records, uint32_t i) const {
        return conv.Read<L>(records + i * L::kSize);
    }
};

// ---- packet shapes: three fields of vertex slot k -------------------------------------------------
constexpr uint32_t VSlot(uint32_t k, uint32_t field) { return REG_VERTEX(k) + field; }
constexpr uint32_t Fields(uint32_t k, uint32_t a, uint32_t b, uint32_t c) {
    return DlpHeader(VSlot(k, a), VSlot(k, b), VSlot(k, c));
}
constexpr uint32_t XYZ(uint32_t k) { return Fields(k, VS_X, VS_Y, VS_Z); }
constexpr uint32_t XYC(uint32_t k) { return Fields(k, VS_X, VS_Y, VS_ARGB); }
constexpr uint32_t XYW(uint32_t k) { return Fields(k, VS_X, VS_Y, VS_W); }
constexpr uint32_t WST(uint32_t k) { return Fields(k, VS_W, VS_S, VS_T); }
constexpr uint32_t STC(uint32_t k) { return Fields(k, VS_S, VS_T, VS_ARGB); }
constexpr uint32_t XY(uint32_t k) { return DlpHeader(VSlot(k, VS_X), VSlot(k, VS_Y)); }
// Slot k's fog, then two more registers.
constexpr uint32_t Fog(uint32_t k, uint32_t second = REG_EMPTY_SLOT, uint32_t third = REG_EMPTY_SLOT) {
    return DlpHeader(REG_VERTEX(k) + VS_FOG, second, third);
}
// One field of each slot: colours, fog words, depths.
constexpr uint32_t kColors = DlpHeader(REG_V0_ARGB, REG_V1_ARGB, REG_V2_ARGB);
constexpr uint32_t kFogs = DlpHeader(REG_V0_FOG, REG_V1_FOG, REG_V2_FOG);
constexpr uint32_t kDepths = DlpHeader(REG_V0_Z, REG_V1_Z, REG_V2_Z);
constexpr uint32_t kAlphaDraw = DlpHeader(REG_ALPHA_REF, REG_DRAW);
// One register alone: the plane mask of a set-up, the alpha of a group.
constexpr uint32_t kPlaneMask = DlpHeader(REG_PLANE_MASK);
constexpr uint32_t kAlpha = DlpHeader(REG_ALPHA_REF);
constexpr uint32_t kDraw = DlpHeader(REG_DRAW);
static_assert(XYW(0) == 0x7088807C && STC(0) == 0x708C9894 && WST(0) == 0x70989488 && kDepths == 0x70C4A484);
static_assert(kFogs == 0x70D0B090 && kColors == 0x70CCAC8C && kAlphaDraw == 0x300CDC28 && kDraw == 0x100C0CDC);
static_assert(kPlaneMask == 0x000C0C70 && kAlpha == 0x100C0C28);

inline void PutXYZ(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(XYZ(slot), v.x, v.y, v.z); }
inline void PutXYC(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(XYC(slot), v.x, v.y, v.argb); }
inline void PutXYW(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(XYW(slot), v.x, v.y, v.w); }
inline void PutWST(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(WST(slot), v.w, v.s, v.t); }
inline void PutSTC(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(STC(slot), v.s, v.t, v.argb); }
inline void PutXY(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(XY(slot), v.x, v.y); }
inline void PutAlphaDraw(Call& k, const EngineVertex& v) { k.Put(kAlphaDraw, k.Alpha(v), 0); }
inline void PutFogs(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
    k.Put(kFogs, a.fog, b.fog, c.fog);
}

// ---- the walks ---------------------------------------------------------------------------------------
// Entry: the drawable's ring in use, then the member's set-up packets (the kick that hands
// them over marks the drawable busy).
template <class M>
[[gnu::always_inline]] inline void Begin(Call& k) {
    k.d->dlpUsed = 1;
    M::Setup(k);
}

// The room of one group's run: the packets of its prologue and chunks, at most one buffer,
// at least a prologue and one chunk. A run used up with chunks still due is handed to the
// engine at once, and the rest is reserved the same way. The run is counted signed: the
// points take six packets off per point whatever they wrote.
class Run {
public:
    Run(Writer& k, uint32_t packets, uint32_t rmin) : k_(k), cap_(FlavourRing::RunCap(k.d)) {
        left_ = std::max<int64_t>(std::min<int64_t>(packets, cap_), rmin);
        k_.Reserve((uint32_t)left_);
    }
    void Wrote(uint32_t packets) { left_ -= packets; }
    // After a chunk of `chunk` packets, with `due` packets of chunks still to come.
    void ChunkDone(uint32_t chunk, uint32_t due) {
        left_ -= chunk;
        if (left_ < (int64_t)chunk && due > 0) {
            k_.Kick();
            left_ = std::min<int64_t>(due, cap_);
            k_.Reserve((uint32_t)left_);
        }
    }

private:
    Writer& k_;
    int64_t cap_;
    int64_t left_;
};

// The converted prologue records of a group.
template <class M>
struct Prologue {
    EngineVertex r[3];
    Prologue(const Call& k, const uint8_t* records) {
        for (uint32_t i = 0; i < M::kPrologueRecords; ++i) r[i] = k.Vertex<typename M::L>(records, i);
    }
};

// One call: its entry, then body(k, group) for every group with at least `minRecords`
// records (fewer draw nothing and are stepped over), then its exit; nothing at all for a
// message with a group of another layout.
template <class M, typename Body>
void EachGroup(DDContext* dd, IcdPrimitiveKind kind, uint32_t groupCount, void* firstGroup, int32_t minRecords,
               Body body) {
    if (!hwtri::OwnLayout<typename M::L>(kind, groupCount, firstGroup)) return;
    Call k(dd, dd->drawable);
    Begin<M>(k);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<typename M::L>(p);
        if (group.count >= minRecords) body(k, group);
        p = group.next;
    }
    k.End();
}

// A strip's or fan's group up to its chunks: the run's room and the prologue.
template <class M>
Run StartGroup(Call& k, const hwtri::Group& group, uint32_t chunks) {
    Run run(k, M::kPrologue + M::kChunk * chunks, M::kRmin);
    M::Prologue(k, Prologue<M>(k, group.records).r);
    run.Wrote(M::kPrologue);
    return run;
}

// Separate triangles: the run rule of the group, or (kRoomPerTriangle) room for each
// triangle's packets before it.
template <class M>
void Triangles(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    using L = typename M::L;
    EachGroup<M>(dd, ICD_PRIM_TRIANGLES, groupCount, firstGroup, 0, [](Call& k, const hwtri::Group& group) {
        const uint32_t triangles = (uint32_t)group.count / 3;
        auto triangle = [&](uint32_t t) {
            M::Triangle(k, k.Vertex<L>(group.records, 3 * t), k.Vertex<L>(group.records, 3 * t + 1),
                        k.Vertex<L>(group.records, 3 * t + 2));
        };
        if constexpr (M::kRoomPerTriangle) {
            for (uint32_t t = 0; t < triangles; ++t) {
                k.Reserve(M::kChunk);
                triangle(t);
            }
        } else {
            Run run(k, M::kChunk * triangles, M::kRmin);
            for (uint32_t t = 0; t < triangles; ++t) {
                triangle(t);
                run.ChunkDone(M::kChunk, M::kChunk * (triangles - 1 - t));
            }
        }
    });
}

template <class M>
void Strips(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    using L = typename M::L;
    const int32_t minRecords = M::kPrologueRecords;
    EachGroup<M>(dd, ICD_PRIM_STRIP, groupCount, firstGroup, minRecords, [](Call& k, const hwtri::Group& group) {
        const uint32_t n = (uint32_t)group.count - M::kPrologueRecords, chunks = n / 3, tails = n - 3 * chunks;
        Run run = StartGroup<M>(k, group, chunks);
        uint32_t i = M::kPrologueRecords;
        for (uint32_t q = 0; q < chunks; ++q, i += 3) {
            M::Chunk(k, k.Vertex<L>(group.records, i), k.Vertex<L>(group.records, i + 1),
                     k.Vertex<L>(group.records, i + 2));
            run.ChunkDone(M::kChunk, M::kChunk * (chunks - 1 - q));
        }
        for (uint32_t t = 0; t < tails; ++t, ++i) {
            k.Reserve(M::kTailRoom[t]);
            M::Tail(k, t, k.Vertex<L>(group.records, i));
        }
    });
}

template <class M>
void Fans(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    using L = typename M::L;
    EachGroup<M>(dd, ICD_PRIM_FAN, groupCount, firstGroup, M::kPrologueRecords, [](Call& k, const hwtri::Group& group) {
        const uint32_t n = (uint32_t)group.count - M::kPrologueRecords, pairs = n >> 1;
        Run run = StartGroup<M>(k, group, pairs);
        uint32_t i = M::kPrologueRecords;
        for (uint32_t q = 0; q < pairs; ++q, i += 2) {
            M::Pair(k, k.Vertex<L>(group.records, i), k.Vertex<L>(group.records, i + 1));
            run.ChunkDone(M::kChunk, M::kChunk * (pairs - 1 - q));
        }
        if (n & 1) {
            k.Reserve(M::kOddRoom);
            M::Odd(k, k.Vertex<L>(group.records, i));
        }
    });
}

} // namespace dlpemit

// The three members of a family in the render slots' form.
#define DLP_TRIANGLE_FAMILY(Name, TrianglesMember, StripMember, FanMember)                                       \
    void HwDLP##Name##Triangles(DDContext* dd, uint32_t n, int32_t, void* g) {                                  \
        dlpemit::Triangles<TrianglesMember>(dd, n, g);                                                           \
    }                                                                                                            \
    void HwDLP##Name##Strip(DDContext* dd, uint32_t n, int32_t, void* g) { dlpemit::Strips<StripMember>(dd, n, g); } \
    void HwDLP##Name##Fan(DDContext* dd, uint32_t n, int32_t, void* g) { dlpemit::Fans<FanMember>(dd, n, g); }
