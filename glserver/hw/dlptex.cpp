// The display-list textured emitters: triangles, strips and fans with w, s and t per vertex
// (and a fog word in the Fog members), drawn from the texture the validation loaded into
// board memory. Each member is its packet table; the walks are those of every
// display-list triangle member (dlp_emit.h). The separate triangles reserve room for each
// triangle; the strips and all fans but FillTexturedFan follow their run rule.

#include "dlp_emit.h"

namespace {
namespace dlptex {

using namespace dlpemit;

// The set-up: interpolated colour in the render mode and the emitters' texture-mode bits,
// whatever the words recorded.
constexpr uint32_t kSetupOps = DlpHeader(REG_PRIM_CMD, REG_FRAGMENT_OPS, REG_RENDER_MODE);
constexpr uint32_t kSetupTexture = DlpHeader(REG_TEXTURE_MODE);
static_assert(kSetupOps == 0x70706C68 && kSetupTexture == 0x100C0C74);

template <bool Z, bool Fog>
struct Textured {
    using L = hwtri::Layout<Z, true, Fog>;
    static constexpr bool kRoomPerTriangle = true;
    static void Setup(Call& k) {
        k.Reserve(2);
        k.Put(kSetupOps, k.hw.primCmdWord | PRIM_CMD_TRIANGLE, k.hw.fragmentOpsWord,
              k.hw.renderModeWord | RENDER_GOURAUD);
        k.Put(kSetupTexture, k.hw.textureModeWord | TEXMODE_EMITTER);
    }
};

// Slot k's colour, then two more registers.
constexpr uint32_t Color(uint32_t k, uint32_t second, uint32_t third = REG_EMPTY_SLOT) {
    return DlpHeader(REG_VERTEX(k) + VS_ARGB, second, third);
}
constexpr uint32_t ST(uint32_t k) { return DlpHeader(REG_VERTEX(k) + VS_S, REG_VERTEX(k) + VS_T); }
static_assert(Color(0, REG_ALPHA_REF, REG_DRAW) == 0x70DC288C && Color(1, REG_DRAW) == 0x300CDCAC);
static_assert(Color(0, REG_ALPHA_REF, REG_V0_FOG) == 0x7090288C && ST(0) == 0x300C9894);
static_assert(Fog(2, REG_ALPHA_REF, REG_DRAW) == 0x70DC28D0);

// A vertex's position, depth and w, s, t (the depth members), or its position and w, then
// s, t and colour (the others).
inline void PutXYZWST(Call& k, uint32_t slot, const EngineVertex& v) {
    PutXYZ(k, slot, v);
    PutWST(k, slot, v);
}
inline void PutXYWSTC(Call& k, uint32_t slot, const EngineVertex& v) {
    PutXYW(k, slot, v);
    PutSTC(k, slot, v);
}

// ---- separate triangles --------------------------------------------------------------------------------
template <bool Z, bool Fog>
struct TexturedTriangles : Textured<Z, Fog> {
    static constexpr uint32_t kChunk = 7 + (Z ? 1 : 0) + (Fog ? 1 : 0);
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYWSTC(k, 0, a);
        PutXYWSTC(k, 1, b);
        PutXYWSTC(k, 2, c);
        if (Fog) PutFogs(k, a, b, c);
        if (Z) k.Put(kDepths, a.z, b.z, c.z);
        PutAlphaDraw(k, a);
    }
};

// ---- strips: records 0, 1, 2 into slots 0, 1, 2 and the first triangle drawn ------------------------------
struct FillZTexturedStrip : Textured<true, false> {
    static constexpr uint32_t kPrologueRecords = 3, kPrologue = 8, kChunk = 9, kRmin = 17, kTailRoom[2] = {3, 3};
    static void Prologue(Call& k, const EngineVertex* r) {
        for (uint32_t i = 0; i < 3; ++i) PutXYZWST(k, i, r[i]);
        k.Put(kColors, r[0].argb, r[1].argb, r[2].argb);
        PutAlphaDraw(k, r[0]);
    }
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        Tail(k, 0, a);
        Tail(k, 1, b);
        PutXYZWST(k, 2, c);
        k.Put(Color(2, REG_DRAW), c.argb, 0);
    }
    // Slot 0 takes the primitive alpha with its colour.
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYZWST(k, slot, t);
        if (slot == 0)
            k.Put(Color(0, REG_ALPHA_REF, REG_DRAW), t.argb, k.Alpha(t), 0);
        else
            k.Put(Color(slot, REG_DRAW), t.argb, 0);
    }
};
struct FillTexturedStrip : Textured<false, false> {
    static constexpr uint32_t kPrologueRecords = 3, kPrologue = 7, kChunk = 9, kRmin = 16, kTailRoom[2] = {3, 3};
    static void Prologue(Call& k, const EngineVertex* r) {
        for (uint32_t i = 0; i < 3; ++i) PutXYWSTC(k, i, r[i]);
        PutAlphaDraw(k, r[0]);
    }
    // The first two triangles of a chunk keep the primitive alpha sent last.
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYWSTC(k, 0, a);
        k.Put(kDraw, 0);
        PutXYWSTC(k, 1, b);
        k.Put(kDraw, 0);
        PutXYWSTC(k, 2, c);
        PutAlphaDraw(k, c);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYW(k, slot, t);
        k.Put(ST(slot), t.s, t.t);
        if (slot == 0)
            k.Put(Color(0, REG_ALPHA_REF, REG_DRAW), t.argb, k.Alpha(t), 0);
        else
            k.Put(Color(1, REG_DRAW), t.argb, 0);
    }
};
struct FogZTexturedStrip : Textured<true, true> {
    static constexpr uint32_t kPrologueRecords = 3, kPrologue = 9, kChunk = 10, kRmin = 19, kTailRoom[2] = {4, 3};
    static void Prologue(Call& k, const EngineVertex* r) {
        for (uint32_t i = 0; i < 3; ++i) PutXYZWST(k, i, r[i]);
        PutFogs(k, r[0], r[1], r[2]);
        k.Put(kColors, r[0].argb, r[1].argb, r[2].argb);
        PutAlphaDraw(k, r[0]);
    }
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        Tail(k, 0, a);
        Tail(k, 1, b);
        Tail(k, 2, c);
    }
    // Slot 0 takes the primitive alpha and draws in a packet of its own.
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYZWST(k, slot, t);
        if (slot == 0) {
            k.Put(Color(0, REG_ALPHA_REF, REG_V0_FOG), t.argb, k.Alpha(t), t.fog);
            k.Put(kDraw, 0);
        } else {
            k.Put(Color(slot, REG_VERTEX(slot) + VS_FOG, REG_DRAW), t.argb, t.fog, 0);
        }
    }
};
struct FogTexturedStrip : Textured<false, true> {
    static constexpr uint32_t kPrologueRecords = 3, kPrologue = 8, kChunk = 9, kRmin = 17, kTailRoom[2] = {4, 3};
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYWSTC(k, 0, r[0]);
        PutXYWSTC(k, 1, r[1]);
        PutXYW(k, 2, r[2]);
        PutFogs(k, r[0], r[1], r[2]);
        PutSTC(k, 2, r[2]);
        PutAlphaDraw(k, r[0]);
    }
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYWSTC(k, 0, a);
        k.Put(Fog(0, REG_DRAW), a.fog, 0);
        PutXYWSTC(k, 1, b);
        k.Put(Fog(1, REG_DRAW), b.fog, 0);
        PutXYWSTC(k, 2, c);
        k.Put(DlpHeader(REG_ALPHA_REF, REG_V2_FOG, REG_DRAW), k.Alpha(c), c.fog, 0);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYW(k, slot, t);
        k.Put(ST(slot), t.s, t.t);
        if (slot == 0) {
            k.Put(Color(0, REG_ALPHA_REF, REG_V0_FOG), t.argb, k.Alpha(t), t.fog);
            k.Put(kDraw, 0);
        } else {
            k.Put(Color(1, REG_V1_FOG, REG_DRAW), t.argb, t.fog, 0);
        }
    }
};

// ---- fans: the centre (record 0) in slot 0 -----------------------------------------------------------------
// Record 1 into slot 1, drawing nothing; a pair puts a into slot 2 (centre, slot 1, a) and
// b into slot 1 (centre, b, a); an odd last record goes into slot 2 as an a.
struct FillZTexturedFan : Textured<true, false> {
    static constexpr uint32_t kPrologueRecords = 2, kPrologue = 5, kChunk = 6, kRmin = 11, kOddRoom = 3;
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYZWST(k, 0, r[0]);
        PutXYZWST(k, 1, r[1]);
        k.Put(DlpHeader(REG_V0_ARGB, REG_V1_ARGB), r[0].argb, r[1].argb);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Odd(k, a);
        PutXYZWST(k, 1, b);
        k.Put(Color(1, REG_DRAW), b.argb, 0);
    }
    static void Odd(Call& k, const EngineVertex& a) {
        PutXYZWST(k, 2, a);
        k.Put(Color(2, REG_ALPHA_REF, REG_DRAW), a.argb, k.Alpha(a), 0);
    }
};
// Records 0, 1, 2 into slots 0, 1, 2, drawing the first triangle; a pair puts a into slot 1
// (centre, a, slot 2) and b into slot 2 (centre, a, b); an odd last record goes into slot 1.
struct FillTexturedFan : Textured<false, false> {
    static constexpr uint32_t kPrologueRecords = 3, kPrologue = 7, kChunk = 6, kRmin = 13, kOddRoom = 3;
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYC(k, 0, r[0]);
        PutWST(k, 0, r[0]);
        PutXYC(k, 1, r[1]);
        PutWST(k, 1, r[1]);
        Load(k, 2, r[2]);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Load(k, 1, a);
        Load(k, 2, b);
    }
    static void Odd(Call& k, const EngineVertex& a) { Load(k, 1, a); }
    static void Load(Call& k, uint32_t slot, const EngineVertex& v) {
        PutWST(k, slot, v);
        PutXYC(k, slot, v);
        PutAlphaDraw(k, v);
    }
};
struct FogZTexturedFan : Textured<true, true> {
    static constexpr uint32_t kPrologueRecords = 2, kPrologue = 6, kChunk = 7, kRmin = 13, kOddRoom = 4;
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYZWST(k, 0, r[0]);
        PutXYZWST(k, 1, r[1]);
        k.Put(DlpHeader(REG_V0_FOG, REG_V1_FOG, REG_V0_ARGB), r[0].fog, r[1].fog, r[0].argb);
        k.Put(DlpHeader(REG_V1_ARGB), r[1].argb);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Odd(k, a);
        PutXYZWST(k, 1, b);
        k.Put(Color(1, REG_V1_FOG, REG_DRAW), b.argb, b.fog, 0);
    }
    static void Odd(Call& k, const EngineVertex& a) {
        PutXYZWST(k, 2, a);
        k.Put(Color(2, REG_ALPHA_REF, REG_V2_FOG), a.argb, k.Alpha(a), a.fog);
        k.Put(kDraw, 0);
    }
};
struct FogTexturedFan : Textured<false, true> {
    static constexpr uint32_t kPrologueRecords = 2, kPrologue = 5, kChunk = 6, kRmin = 11, kOddRoom = 3;
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYWSTC(k, 0, r[0]);
        PutXYWSTC(k, 1, r[1]);
        k.Put(DlpHeader(REG_V0_FOG, REG_V1_FOG), r[0].fog, r[1].fog);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Odd(k, a);
        PutXYWSTC(k, 1, b);
        k.Put(Fog(1, REG_DRAW), b.fog, 0);
    }
    static void Odd(Call& k, const EngineVertex& a) {
        PutXYWSTC(k, 2, a);
        k.Put(DlpHeader(REG_ALPHA_REF, REG_V2_FOG, REG_DRAW), k.Alpha(a), a.fog, 0);
    }
};

using FillZTexturedTriangles = TexturedTriangles<true, false>;
using FillTexturedTriangles = TexturedTriangles<false, false>;
using FogZTexturedTriangles = TexturedTriangles<true, true>;
using FogTexturedTriangles = TexturedTriangles<false, true>;

} // namespace dlptex
} // namespace

DLP_TRIANGLE_FAMILY(FillZTextured, dlptex::FillZTexturedTriangles, dlptex::FillZTexturedStrip, dlptex::FillZTexturedFan)
DLP_TRIANGLE_FAMILY(FillTextured, dlptex::FillTexturedTriangles, dlptex::FillTexturedStrip, dlptex::FillTexturedFan)
DLP_TRIANGLE_FAMILY(FogZTextured, dlptex::FogZTexturedTriangles, dlptex::FogZTexturedStrip, dlptex::FogZTexturedFan)
DLP_TRIANGLE_FAMILY(FogTextured, dlptex::FogTexturedTriangles, dlptex::FogTexturedStrip, dlptex::FogTexturedFan)
