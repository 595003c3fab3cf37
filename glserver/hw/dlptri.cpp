// The display-list triangle emitters: untextured, unfogged triangles, strips and fans
// written as packets into the ring. The engine sets each triangle up itself from its
// three vertex register groups; strips and fans keep two groups loaded and replace one
// per further triangle. Each member below is its packet table: the packets of a
// separate triangle, or the prologue, chunk and tails of a strip or fan group, in the
// order that writes every field of the group completing a triangle before its REG_DRAW
// and overwrites no field still needed before the REG_DRAW that uses it.

#include "dlp_emit.h"

namespace {
namespace dlptri {

using namespace dlpemit;

// ---- packet shapes ---------------------------------------------------------------------------
constexpr uint32_t kSetup = DlpHeader(REG_PRIM_CMD, REG_RENDER_MODE, REG_PLANE_MASK);
constexpr uint32_t XYFg(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_X, REG_VERTEX(k) + VS_Y, REG_FG_COLOR); }
constexpr uint32_t XYDraw(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_X, REG_VERTEX(k) + VS_Y, REG_DRAW); }
// FAD: flat colour, primitive alpha and draw.
constexpr uint32_t kFAD = DlpHeader(REG_FG_COLOR, REG_ALPHA_REF, REG_DRAW);

inline void PutFAD(Call& k, const EngineVertex& v) { k.Put(kFAD, k.Flat(v), k.Alpha(v), 0); }

// The traits every member of this file shares: its layout and the set-up packet, which
// sets or clears interpolated colour whatever the shade model recorded in renderModeWord.
template <bool Z, bool Gouraud>
struct Untextured {
    using L = hwtri::Layout<Z, false, false>;
    static constexpr bool kRoomPerTriangle = false;
    static constexpr uint32_t kPrologueRecords = 2, kTailRoom[2] = {2, 2}, kOddRoom = 2;
    static void Setup(Call& k) {
        k.Reserve(1);
        const hwtri::TriangleSetup s = hwtri::SetupWords<Gouraud>(k.hw);
        k.Put(kSetup, s.primCmd, s.renderMode, s.planeMask);
    }
};

// ---- separate triangles: one chunk per triangle (a, b, c into slots 0, 1, 2) -------------------------
struct ZGouraudTriangles : Untextured<true, true> {
    static constexpr uint32_t kChunk = 5, kRmin = 5;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYZ(k, 0, a);
        PutXYZ(k, 1, b);
        PutXYZ(k, 2, c);
        k.Put(kColors, a.argb, b.argb, c.argb);
        PutAlphaDraw(k, a);
    }
};
struct GouraudTriangles : Untextured<false, true> {
    static constexpr uint32_t kChunk = 4, kRmin = 4;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYC(k, 0, a);
        PutXYC(k, 1, b);
        PutXYC(k, 2, c);
        PutAlphaDraw(k, a);
    }
};
struct ZFlatTriangles : Untextured<true, false> {
    static constexpr uint32_t kChunk = 4, kRmin = 4;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYZ(k, 0, a);
        PutXYZ(k, 1, b);
        PutXYZ(k, 2, c);
        PutFAD(k, a);
    }
};
struct FlatTriangles : Untextured<false, false> {
    static constexpr uint32_t kChunk = 3, kRmin = 3;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        k.Put(DlpHeader(REG_V0_X, REG_V0_Y, REG_ALPHA_REF), a.x, a.y, k.Alpha(a));
        k.Put(XYFg(1), b.x, b.y, k.Flat(a));
        k.Put(XYDraw(2), c.x, c.y, 0);
    }
};

// ---- strips: prologue records 0 and 1 into slots 1 and 2; a chunk is three records into
// slots 0, 1, 2; tail records go into slot 0, then slot 1 --------------------------------------------
struct ZGouraudStrip : Untextured<true, true> {
    static constexpr uint32_t kPrologue = 3, kChunk = 5, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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
struct GouraudStrip : Untextured<false, true> {
    static constexpr uint32_t kPrologue = 3, kChunk = 5, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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
struct ZFlatStrip : Untextured<true, false> {
    static constexpr uint32_t kPrologue = 2, kChunk = 6, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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
struct FlatStrip : Untextured<false, false> {
    static constexpr uint32_t kPrologue = 2, kChunk = 6, kRmin = 8;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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
        PutAlphaDraw(k, t);
    }
};

// ---- fans: prologue centre (record 0) into slot 0 and record 1 into slot 1; a pair puts a
// into slot 2 and b into slot 1; an odd last record u goes into slot 2 ---------------------------------
struct ZGouraudFan : Untextured<true, true> {
    static constexpr uint32_t kPrologue = 3, kChunk = 4, kRmin = 7;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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
struct GouraudFan : Untextured<false, true> {
    static constexpr uint32_t kPrologue = 3, kChunk = 3, kRmin = 6;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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
struct ZFlatFan : Untextured<true, false> {
    static constexpr uint32_t kPrologue = 2, kChunk = 4, kRmin = 6;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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
struct FlatFan : Untextured<false, false> {
    static constexpr uint32_t kPrologue = 2, kChunk = 4, kRmin = 6;
    static void Prologue(Call& k, const EngineVertex* r) {
        const EngineVertex &r0 = r[0], &r1 = r[1];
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

} // namespace dlptri
} // namespace

DLP_TRIANGLE_FAMILY(FillZGouraud, dlptri::ZGouraudTriangles, dlptri::ZGouraudStrip, dlptri::ZGouraudFan)
DLP_TRIANGLE_FAMILY(FillGouraud, dlptri::GouraudTriangles, dlptri::GouraudStrip, dlptri::GouraudFan)
DLP_TRIANGLE_FAMILY(FillZFlat, dlptri::ZFlatTriangles, dlptri::ZFlatStrip, dlptri::ZFlatFan)
DLP_TRIANGLE_FAMILY(FillFlat, dlptri::FlatTriangles, dlptri::FlatStrip, dlptri::FlatFan)
