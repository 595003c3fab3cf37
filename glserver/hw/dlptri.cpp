// The display-list triangle emitters: untextured, unfogged triangles, strips and fans
// written as packets into the ring. The engine sets each triangle up itself from its
// three vertex register groups; strips and fans keep two groups loaded and replace one
// per further triangle. Each member below is its packet table: the packets of a
// separate triangle, or the prologue, chunk and tails of a strip or fan group, in the
// order that writes every field of the group completing a triangle before its REG_DRAW
// and overwrites no field still needed before the REG_DRAW that uses it.

#include <algorithm>
#include <cstring>

#include "emitters.h"
#include "hw_ring.h"
#include "hwtri.h"

namespace {

using hwtri::EngineVertex;
using hwtri::kRecordSize;

// What one call works with. Packets are stored at a cursor the call keeps to itself and
// published to the ring record (write offset, pending flag) before anything reads it: a
// reservation, a kick, the return.
class Call {
public:
    Call(DDContext* dd, IcdDrawable* d)
        : d(d), conv(dd), alphaRef(dd->hw.alphaRefWord), sixteen(dd->colorBits == 16), base_(DlpCursor(d)),
          cursor_(base_) {}

    IcdDrawable* const d;
    const hwtri::VertexConverter conv;
    const uint32_t alphaRef;
    const bool sixteen;

    // REG_ALPHA_REF with the primitive alpha of a vertex.
    uint32_t Alpha(const EngineVertex& v) const { return alphaRef | hwtri::DlpPrimitiveAlpha(v.argb); }
    uint32_t Flat(const EngineVertex& v) const { return hwtri::FlatColor(v.argb, sixteen); }
    template <bool Z>
    EngineVertex Vertex(const uint8_t* records, uint32_t i) const {
        return conv.Read<Z>(records + i * kRecordSize<Z>);
    }

    // One packet; the data words of the slots past those given are left as they were. The
    // words go to the ring directly, in 8-byte stores where two are adjacent.
    void Put(uint32_t header, uint32_t a) {
        Store(0, Pair(header, a));
        Next();
    }
    void Put(uint32_t header, uint32_t a, uint32_t b) {
        memcpy(cursor_ + 8, &b, 4);
        Put(header, a);
    }
    void Put(uint32_t header, uint32_t a, uint32_t b, uint32_t c) {
        Store(8, Pair(b, c));
        Put(header, a);
    }

    void Reserve(uint32_t packets) {
        Publish();
        HwDLPReserve(d, packets);
        base_ = cursor_ = DlpCursor(d);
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
    // Two words at once, the first at the lower address (the board is little-endian).
    static uint64_t Pair(uint32_t first, uint32_t second) { return first | (uint64_t)second << 32; }
    void Store(uint32_t at, uint64_t words) { memcpy(cursor_ + at, &words, 8); }
    void Next() { cursor_ += 16; }
    void Publish() {
        if (cursor_ != base_) DlpAdvance(d, (uint32_t)(cursor_ - base_) / 16);
        base_ = cursor_;
    }

    uint8_t* base_;
    uint8_t* cursor_;
};

// ---- packet shapes ---------------------------------------------------------------------------
constexpr uint32_t kSetup = DlpHeader(REG_PRIM_CMD, REG_RENDER_MODE, REG_PLANE_MASK);
constexpr uint32_t XYZ(uint32_t k) {
    return DlpHeader(REG_VERTEX(k) + VS_X, REG_VERTEX(k) + VS_Y, REG_VERTEX(k) + VS_Z);
}
constexpr uint32_t XYC(uint32_t k) {
    return DlpHeader(REG_VERTEX(k) + VS_X, REG_VERTEX(k) + VS_Y, REG_VERTEX(k) + VS_ARGB);
}
constexpr uint32_t XY(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_X, REG_VERTEX(k) + VS_Y); }
constexpr uint32_t XYFg(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_X, REG_VERTEX(k) + VS_Y, REG_FG_COLOR); }
constexpr uint32_t XYDraw(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_X, REG_VERTEX(k) + VS_Y, REG_DRAW); }
constexpr uint32_t kAlphaDraw = DlpHeader(REG_ALPHA_REF, REG_DRAW);
constexpr uint32_t kDraw = DlpHeader(REG_DRAW);
// FAD: flat colour, primitive alpha and draw.
constexpr uint32_t kFAD = DlpHeader(REG_FG_COLOR, REG_ALPHA_REF, REG_DRAW);

inline void PutXYZ(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(XYZ(slot), v.x, v.y, v.z); }
inline void PutXYC(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(XYC(slot), v.x, v.y, v.argb); }
inline void PutXY(Call& k, uint32_t slot, const EngineVertex& v) { k.Put(XY(slot), v.x, v.y); }
inline void PutFAD(Call& k, const EngineVertex& v) { k.Put(kFAD, k.Flat(v), k.Alpha(v), 0); }

// ---- separate triangles: one chunk per triangle (a, b, c into slots 0, 1, 2) -------------------------
struct ZGouraudTriangles {
    static constexpr bool kZ = true, kGouraud = true;
    static constexpr uint32_t kChunk = 5, kRmin = 5;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYZ(k, 0, a);
        PutXYZ(k, 1, b);
        PutXYZ(k, 2, c);
        k.Put(DlpHeader(REG_V0_ARGB, REG_V1_ARGB, REG_V2_ARGB), a.argb, b.argb, c.argb);
        k.Put(kAlphaDraw, k.Alpha(a), 0);
    }
};
struct GouraudTriangles {
    static constexpr bool kZ = false, kGouraud = true;
    static constexpr uint32_t kChunk = 4, kRmin = 4;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYC(k, 0, a);
        PutXYC(k, 1, b);
        PutXYC(k, 2, c);
        k.Put(kAlphaDraw, k.Alpha(a), 0);
    }
};
struct ZFlatTriangles {
    static constexpr bool kZ = true, kGouraud = false;
    static constexpr uint32_t kChunk = 4, kRmin = 4;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYZ(k, 0, a);
        PutXYZ(k, 1, b);
        PutXYZ(k, 2, c);
        PutFAD(k, a);
    }
};
struct FlatTriangles {
    static constexpr bool kZ = false, kGouraud = false;
    static constexpr uint32_t kChunk = 3, kRmin = 3;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        k.Put(DlpHeader(REG_V0_X, REG_V0_Y, REG_ALPHA_REF), a.x, a.y, k.Alpha(a));
        k.Put(XYFg(1), b.x, b.y, k.Flat(a));
        k.Put(XYDraw(2), c.x, c.y, 0);
    }
};

// ---- strips: prologue records 0 and 1 into slots 1 and 2; a chunk is three records into
// slots 0, 1, 2; tail records go into slot 0, then slot 1 --------------------------------------------
struct ZGouraudStrip {
    static constexpr bool kZ = true, kGouraud = true;
    static constexpr uint32_t kPrologue = 3, kChunk = 5, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXYZ(k, 1, r0);
        k.Put(DlpHeader(REG_V1_ARGB, REG_V2_ARGB, REG_ALPHA_REF), r0.argb, r1.argb, k.Alpha(r0));
        PutXYZ(k, 2, r1);
    }
    // A colour written after a REG_DRAW into the slot replaced next belongs to the next
    // record already: that draw has used the slot's old colour.
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYZ(k, 0, a);
        k.Put(DlpHeader(REG_V0_ARGB, REG_DRAW, REG_V1_ARGB), a.argb, 0, b.argb);
        PutXYZ(k, 1, b);
        k.Put(DlpHeader(REG_DRAW, REG_V2_Z, REG_V2_ARGB), 0, c.z, c.argb);
        k.Put(XYDraw(2), c.x, c.y, 0);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYZ(k, slot, t);
        k.Put(DlpHeader(REG_VERTEX(slot) + VS_ARGB, REG_DRAW), t.argb, 0);
    }
};
struct GouraudStrip {
    static constexpr bool kZ = false, kGouraud = true;
    static constexpr uint32_t kPrologue = 3, kChunk = 5, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXYC(k, 1, r0);
        k.Put(DlpHeader(REG_V2_ARGB, REG_ALPHA_REF), r1.argb, k.Alpha(r0));
        PutXY(k, 2, r1);
    }
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYC(k, 0, a);
        k.Put(DlpHeader(REG_DRAW, REG_V1_ARGB), 0, b.argb);
        k.Put(XYDraw(1), b.x, b.y, 0);
        k.Put(DlpHeader(REG_V2_ARGB), c.argb);
        k.Put(XYDraw(2), c.x, c.y, 0);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYC(k, slot, t);
        k.Put(kDraw, 0);
    }
};
struct ZFlatStrip {
    static constexpr bool kZ = true, kGouraud = false;
    static constexpr uint32_t kPrologue = 2, kChunk = 6, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXYZ(k, 1, r0);
        PutXYZ(k, 2, r1);
    }
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYZ(k, 0, a);
        PutFAD(k, a);
        PutXYZ(k, 1, b);
        PutFAD(k, b);
        PutXYZ(k, 2, c);
        PutFAD(k, c);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYZ(k, slot, t);
        PutFAD(k, t);
    }
};
struct FlatStrip {
    static constexpr bool kZ = false, kGouraud = false;
    static constexpr uint32_t kPrologue = 2, kChunk = 6, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXY(k, 1, r0);
        PutXY(k, 2, r1);
    }
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        Tail(k, 0, a);
        Tail(k, 1, b);
        Tail(k, 2, c);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        k.Put(XYFg(slot), t.x, t.y, k.Flat(t));
        k.Put(kAlphaDraw, k.Alpha(t), 0);
    }
};

// ---- fans: prologue centre (record 0) into slot 0 and record 1 into slot 1; a pair puts a
// into slot 2 and b into slot 1; an odd last record u goes into slot 2 ---------------------------------
struct ZGouraudFan {
    static constexpr bool kZ = true, kGouraud = true;
    static constexpr uint32_t kPrologue = 3, kChunk = 4, kRmin = 7;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXYZ(k, 0, r0);
        PutXYZ(k, 1, r1);
        k.Put(DlpHeader(REG_V0_ARGB, REG_V1_ARGB), r0.argb, r1.argb);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        PutXYZ(k, 2, a);
        k.Put(DlpHeader(REG_V2_ARGB, REG_ALPHA_REF, REG_DRAW), a.argb, k.Alpha(a), 0);
        PutXYZ(k, 1, b);
        k.Put(DlpHeader(REG_V1_ARGB, REG_ALPHA_REF, REG_DRAW), b.argb, k.Alpha(b), 0);
    }
    // REG_ALPHA_REF keeps what the triangle before set.
    static void Odd(Call& k, const EngineVertex& u) {
        PutXYC(k, 2, u);
        k.Put(DlpHeader(REG_V2_Z, REG_DRAW), u.z, 0);
    }
};
struct GouraudFan {
    static constexpr bool kZ = false, kGouraud = true;
    static constexpr uint32_t kPrologue = 3, kChunk = 3, kRmin = 6;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXYC(k, 0, r0);
        k.Put(DlpHeader(REG_ALPHA_REF), k.Alpha(r0));
        PutXYC(k, 1, r1);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        PutXYC(k, 2, a);
        k.Put(DlpHeader(REG_DRAW, REG_V1_ARGB), 0, b.argb);
        k.Put(XYDraw(1), b.x, b.y, 0);
    }
    static void Odd(Call& k, const EngineVertex& u) {
        PutXYC(k, 2, u);
        k.Put(kDraw, 0);
    }
};
struct ZFlatFan {
    static constexpr bool kZ = true, kGouraud = false;
    static constexpr uint32_t kPrologue = 2, kChunk = 4, kRmin = 6;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXYZ(k, 0, r0);
        PutXYZ(k, 1, r1);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Odd(k, a);
        PutXYZ(k, 1, b);
        PutFAD(k, b);
    }
    static void Odd(Call& k, const EngineVertex& u) {
        PutXYZ(k, 2, u);
        PutFAD(k, u);
    }
};
struct FlatFan {
    static constexpr bool kZ = false, kGouraud = false;
    static constexpr uint32_t kPrologue = 2, kChunk = 4, kRmin = 6;
    static void Prologue(Call& k, const EngineVertex& r0, const EngineVertex& r1) {
        PutXY(k, 0, r0);
        PutXY(k, 1, r1);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Odd(k, a);
        PutXY(k, 1, b);
        PutFAD(k, b);
    }
    static void Odd(Call& k, const EngineVertex& u) {
        PutXY(k, 2, u);
        PutFAD(k, u);
    }
};

// ---- the walk shared by every member -----------------------------------------------------------
// Entry: the drawable's flags, then the set-up packet, which sets or clears interpolated
// colour whatever the shade model recorded in renderModeWord.
template <class M>
[[gnu::always_inline]] inline void Begin(DDContext* dd, Call& k) {
    k.d->dlpUsed = 1;
    k.d->engineBusy = 1;
    k.Reserve(1);
    const hwtri::TriangleSetup s = hwtri::SetupWords<M::kGouraud>(dd->hw);
    k.Put(kSetup, s.primCmd, s.renderMode, s.planeMask);
}

// The room of one group's run: the packets of its prologue and chunks, at most one buffer,
// at least a prologue and one chunk. A run used up with chunks still due is handed to the
// engine at once, and the rest is reserved the same way.
class Run {
public:
    Run(Call& k, uint32_t packets, uint32_t rmin) : k_(k), cap_(k.d->dlpControl->bufferSize / 16) {
        left_ = std::max(std::min(packets, cap_), rmin);
        k_.Reserve(left_);
    }
    void Wrote(uint32_t packets) { left_ -= packets; }
    // After a chunk of `chunk` packets, with `due` packets of chunks still to come.
    void ChunkDone(uint32_t chunk, uint32_t due) {
        left_ -= chunk;
        if (left_ < chunk && due > 0) {
            k_.Kick();
            left_ = std::min(due, cap_);
            k_.Reserve(left_);
        }
    }

private:
    Call& k_;
    uint32_t cap_;
    uint32_t left_;
};

template <class M>
void Triangles(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    constexpr bool Z = M::kZ;
    Call k(dd, dd->drawable);
    Begin<M>(dd, k);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<Z>(p);
        const uint32_t triangles = group.count > 0 ? (uint32_t)group.count / 3 : 0;
        Run run(k, M::kChunk * triangles, M::kRmin);
        for (uint32_t t = 0; t < triangles; ++t) {
            M::Triangle(k, k.Vertex<Z>(group.records, 3 * t), k.Vertex<Z>(group.records, 3 * t + 1),
                        k.Vertex<Z>(group.records, 3 * t + 2));
            run.ChunkDone(M::kChunk, M::kChunk * (triangles - 1 - t));
        }
        p = group.next;
    }
    k.End();
}

// Groups of fewer than two records draw nothing and load nothing.
template <class M>
void Strips(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    constexpr bool Z = M::kZ;
    Call k(dd, dd->drawable);
    Begin<M>(dd, k);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<Z>(p);
        if (group.count >= 2) {
            const uint32_t n = (uint32_t)group.count - 2, chunks = n / 3, tails = n - 3 * chunks;
            Run run(k, M::kPrologue + M::kChunk * chunks, M::kRmin);
            M::Prologue(k, k.Vertex<Z>(group.records, 0), k.Vertex<Z>(group.records, 1));
            run.Wrote(M::kPrologue);
            uint32_t i = 2;
            for (uint32_t q = 0; q < chunks; ++q, i += 3) {
                M::Chunk(k, k.Vertex<Z>(group.records, i), k.Vertex<Z>(group.records, i + 1),
                         k.Vertex<Z>(group.records, i + 2));
                run.ChunkDone(M::kChunk, M::kChunk * (chunks - 1 - q));
            }
            for (uint32_t t = 0; t < tails; ++t, ++i) {
                k.Reserve(2);
                M::Tail(k, t, k.Vertex<Z>(group.records, i));
            }
        }
        p = group.next;
    }
    k.End();
}

template <class M>
void Fans(DDContext* dd, uint32_t groupCount, void* firstGroup) {
    constexpr bool Z = M::kZ;
    Call k(dd, dd->drawable);
    Begin<M>(dd, k);
    const uint8_t* p = static_cast<const uint8_t*>(firstGroup);
    for (int32_t g = 0; g < (int32_t)groupCount; ++g) {
        const hwtri::Group group = hwtri::ReadGroup<Z>(p);
        if (group.count >= 2) {
            const uint32_t n = (uint32_t)group.count - 2, pairs = n >> 1;
            Run run(k, M::kPrologue + M::kChunk * pairs, M::kRmin);
            M::Prologue(k, k.Vertex<Z>(group.records, 0), k.Vertex<Z>(group.records, 1));
            run.Wrote(M::kPrologue);
            uint32_t i = 2;
            for (uint32_t q = 0; q < pairs; ++q, i += 2) {
                M::Pair(k, k.Vertex<Z>(group.records, i), k.Vertex<Z>(group.records, i + 1));
                run.ChunkDone(M::kChunk, M::kChunk * (pairs - 1 - q));
            }
            if (n & 1) {
                k.Reserve(2);
                M::Odd(k, k.Vertex<Z>(group.records, i));
            }
        }
        p = group.next;
    }
    k.End();
}

} // namespace

void HwDLPFillZGouraudTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<ZGouraudTriangles>(dd, n, g); }
void HwDLPFillGouraudTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<GouraudTriangles>(dd, n, g); }
void HwDLPFillZFlatTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<ZFlatTriangles>(dd, n, g); }
void HwDLPFillFlatTriangles(DDContext* dd, uint32_t n, int32_t, void* g) { Triangles<FlatTriangles>(dd, n, g); }
void HwDLPFillZGouraudStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<ZGouraudStrip>(dd, n, g); }
void HwDLPFillGouraudStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<GouraudStrip>(dd, n, g); }
void HwDLPFillZFlatStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<ZFlatStrip>(dd, n, g); }
void HwDLPFillFlatStrip(DDContext* dd, uint32_t n, int32_t, void* g) { Strips<FlatStrip>(dd, n, g); }
void HwDLPFillZGouraudFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<ZGouraudFan>(dd, n, g); }
void HwDLPFillGouraudFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<GouraudFan>(dd, n, g); }
void HwDLPFillZFlatFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<ZFlatFan>(dd, n, g); }
void HwDLPFillFlatFan(DDContext* dd, uint32_t n, int32_t, void* g) { Fans<FlatFan>(dd, n, g); }
