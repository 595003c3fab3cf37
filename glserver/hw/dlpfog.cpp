// The display-list fogged emitters: Gouraud triangles, strips and fans with a fog word per
// vertex (the engine blends with REG_FOG_COLOR by it), and the fogged line. Each member is
// its packet table; the walks are those of every display-list triangle member
// (dlp_emit.h).

#include "dlp_emit.h"
#include "fogline.h"

namespace {
namespace dlpfog {

using namespace dlpemit;

// Triangles send the primitive and the render mode; strips and fans the plane mask too.
// REG_FRAGMENT_OPS and REG_TEXTURE_MODE stay as the state set-up wrote them.
constexpr uint32_t kTriangleSetup = DlpHeader(REG_PRIM_CMD, REG_RENDER_MODE);
// Strips and fans also send the plane mask, in the header that Setup picks when Separate is false.
constexpr uint32_t kGroupSetup = DlpHeader(REG_PRIM_CMD, REG_RENDER_MODE, REG_PLANE_MASK);
// These asserts pin the packed header words, so a change to the register numbering or to
// DlpHeader's packing stops the build instead of sending wrong words.
static_assert(kTriangleSetup == 0x300C7068 && kGroupSetup == 0x30707068);

// Z picks the depth layout for hwtri::Layout; Separate picks the triangles' two-word setup over
// the three-word one used by strips and fans.
template <bool Z, bool Separate>
struct FogGouraud {
    using L = hwtri::Layout<Z, false, true>;
    static constexpr bool kRoomPerTriangle = false;
    static void Setup(Call& k) {
        // One packet carries the whole setup; the primitive and render-mode words are the
        // context's words with the triangle and Gouraud bits ORed in.
        k.Reserve(1);
        const uint32_t prim = k.hw.primCmdWord | PRIM_CMD_TRIANGLE, mode = k.hw.renderModeWord | RENDER_GOURAUD;
        if (Separate)
            k.Put(kTriangleSetup, prim, mode);
        else
            k.Put(kGroupSetup, prim, mode, k.hw.planeMaskWord);
    }
};

// Slot k's colour and fog, then a third register.
constexpr uint32_t ColorFog(uint32_t k, uint32_t third) {
    // The one header loads a slot's colour and fog and a third register. The third is
    // REG_ALPHA_REF, REG_DRAW, or REG_EMPTY_SLOT when only two words follow.
    return DlpHeader(REG_VERTEX(k) + VS_ARGB, REG_VERTEX(k) + VS_FOG, third);
}

// ---- separate triangles ------------------------------------------------------------------------------
struct FogZGouraudTriangles : FogGouraud<true, true> {
    // kChunk is the number of emitting calls in Triangle. Depth needs a separate colour packet,
    // because PutXYZ carries no colour.
    static constexpr uint32_t kChunk = 6, kRmin = 6;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYZ(k, 0, a);
        PutXYZ(k, 1, b);
        PutXYZ(k, 2, c);
        k.Put(kColors, a.argb, b.argb, c.argb);
        PutFogs(k, a, b, c);
        PutAlphaDraw(k, a);
    }
};
struct FogGouraudTriangles : FogGouraud<false, true> {
    // Colour rides in each PutXYC packet, so this member needs one packet fewer than the depthed
    // one: 5 instead of 6.
    static constexpr uint32_t kChunk = 5, kRmin = 5;
    static void Triangle(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        PutXYC(k, 0, a);
        PutXYC(k, 1, b);
        PutXYC(k, 2, c);
        PutFogs(k, a, b, c);
        PutAlphaDraw(k, a);
    }
};

// ---- strips --------------------------------------------------------------------------------------------
// Records 0 and 1 into slots 1 and 2, drawing nothing; REG_ALPHA_REF once, from record 0.
struct FogZGouraudStrip : FogGouraud<true, false> {
    // kPrologue counts the four Puts of Prologue. kChunk 6 is three Tails at two packets each.
    static constexpr uint32_t kPrologueRecords = 2, kPrologue = 4, kChunk = 6, kRmin = 8, kTailRoom[2] = {2, 2};
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYZ(k, 1, r[0]);
        // REG_ALPHA_REF rides third in record 0's colour and fog header. It is the strip's only
        // alpha word.
        k.Put(ColorFog(1, REG_ALPHA_REF), r[0].argb, r[0].fog, k.Alpha(r[0]));
        PutXYZ(k, 2, r[1]);
        // REG_EMPTY_SLOT fills the header after two words. No REG_DRAW is written, so the prologue
        // draws nothing.
        k.Put(ColorFog(2, REG_EMPTY_SLOT), r[1].argb, r[1].fog);
    }
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        Tail(k, 0, a);
        Tail(k, 1, b);
        Tail(k, 2, c);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYZ(k, slot, t);
        // The zero is the word written to REG_DRAW, which draws the triangle once the slot holds
        // its fog.
        k.Put(ColorFog(slot, REG_DRAW), t.argb, t.fog, 0);
    }
};
// Records 0, 1 and 2 into slots 0, 1 and 2, drawing the first triangle.
struct FogGouraudStrip : FogGouraud<false, false> {
    // kPrologue counts five calls, and PutAlphaDraw draws the first triangle. kChunk 6 is three
    // vertices at two packets each.
    static constexpr uint32_t kPrologueRecords = 3, kPrologue = 5, kChunk = 6, kRmin = 11, kTailRoom[2] = {2, 2};
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYC(k, 0, r[0]);
        PutXYC(k, 1, r[1]);
        PutXYC(k, 2, r[2]);
        PutFogs(k, r[0], r[1], r[2]);
        PutAlphaDraw(k, r[0]);
    }
    // Only the first vertex of each chunk goes through Tail and resends alpha. The other two carry
    // just fog and the draw.
    static void Chunk(Call& k, const EngineVertex& a, const EngineVertex& b, const EngineVertex& c) {
        Tail(k, 0, a);
        PutXYC(k, 1, b);
        k.Put(Fog(1, REG_DRAW), b.fog, 0);
        PutXYC(k, 2, c);
        k.Put(Fog(2, REG_DRAW), c.fog, 0);
    }
    static void Tail(Call& k, uint32_t slot, const EngineVertex& t) {
        PutXYC(k, slot, t);
        // Unlike the depthed strip, each Tail resends REG_ALPHA_REF from its own record.
        k.Put(Fog(slot, REG_ALPHA_REF, REG_DRAW), t.fog, k.Alpha(t), 0);
    }
};

// ---- fans: centre in slot 0, record 1 in slot 1; a pair puts a into slot 2, b into slot 1 -----------
struct FogZGouraudFan : FogGouraud<true, false> {
    // kPrologue counts Prologue's four Puts. A Pair is Odd's three packets plus three more, giving
    // kChunk 6, and kOddRoom 3 covers a lone last vertex.
    static constexpr uint32_t kPrologueRecords = 2, kPrologue = 4, kChunk = 6, kRmin = 10, kOddRoom = 3;
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYZ(k, 0, r[0]);
        PutXYZ(k, 1, r[1]);
        // Both colours and the centre's fog share one header. Record 1's fog follows in its own
        // packet.
        k.Put(DlpHeader(REG_V0_ARGB, REG_V1_ARGB, REG_V0_FOG), r[0].argb, r[1].argb, r[0].fog);
        k.Put(Fog(1), r[1].fog);
    }
    // a in slot 2 draws centre, record 1, a; b then overwrites slot 1 and draws centre, a, b. Each
    // vertex sends its own alpha.
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Odd(k, a);
        PutXYZ(k, 1, b);
        k.Put(ColorFog(1, REG_ALPHA_REF), b.argb, b.fog, k.Alpha(b));
        k.Put(kDraw, 0);
    }
    static void Odd(Call& k, const EngineVertex& a) {
        PutXYZ(k, 2, a);
        k.Put(ColorFog(2, REG_ALPHA_REF), a.argb, a.fog, k.Alpha(a));
        k.Put(kDraw, 0);
    }
};
struct FogGouraudFan : FogGouraud<false, false> {
    // A Pair is Odd's two packets plus two, giving kChunk 4, and kOddRoom 2 is one Odd.
    static constexpr uint32_t kPrologueRecords = 2, kPrologue = 3, kChunk = 4, kRmin = 7, kOddRoom = 2;
    static void Prologue(Call& k, const EngineVertex* r) {
        PutXYC(k, 0, r[0]);
        PutXYC(k, 1, r[1]);
        k.Put(DlpHeader(REG_V0_FOG, REG_V1_FOG), r[0].fog, r[1].fog);
    }
    static void Pair(Call& k, const EngineVertex& a, const EngineVertex& b) {
        Odd(k, a);
        PutXYC(k, 1, b);
        k.Put(Fog(1, REG_ALPHA_REF, REG_DRAW), b.fog, k.Alpha(b), 0);
    }
    static void Odd(Call& k, const EngineVertex& a) {
        PutXYC(k, 2, a);
        k.Put(Fog(2, REG_ALPHA_REF, REG_DRAW), a.fog, k.Alpha(a), 0);
    }
};

static_assert(ColorFog(1, REG_ALPHA_REF) == 0x7028B0AC && ColorFog(2, REG_EMPTY_SLOT) == 0x300CD0CC);
static_assert(ColorFog(0, REG_DRAW) == 0x70DC908C && Fog(0, REG_ALPHA_REF, REG_DRAW) == 0x70DC2890);
static_assert(Fog(1, REG_DRAW) == 0x300CDCB0 && Fog(1) == 0x100C0CB0);

} // namespace dlpfog
} // namespace

DLP_TRIANGLE_FAMILY(FogZGouraud, dlpfog::FogZGouraudTriangles, dlpfog::FogZGouraudStrip, dlpfog::FogZGouraudFan)
DLP_TRIANGLE_FAMILY(FogGouraud, dlpfog::FogGouraudTriangles, dlpfog::FogGouraudStrip, dlpfog::FogGouraudFan)

// ---- the fogged line ---------------------------------------------------------------------------------------

void HwDLPFogRenderLine(DDContext* dd, IcdVertex* u, IcdVertex* v) {
    IcdDrawable* d = dd->drawable;
    // This marks the drawable's display-list ring as used before any packet is written.
    d->dlpUsed = 1;
    const hwtri::FogLine line(dd, u, v);
    dlpemit::Call k(dd, d);
    // The reserve covers the two state packets, which between them write all six state registers.
    k.Reserve(2);
    k.Put(DlpHeader(REG_ALPHA_REF, REG_PRIM_CMD, REG_FRAGMENT_OPS), line.alphaRef, line.primCmd, line.fragmentOps);
    k.Put(DlpHeader(REG_RENDER_MODE, REG_TEXTURE_MODE, REG_PLANE_MASK), line.renderMode, line.textureMode,
          line.planeMask);
    // At 16 bits per pixel, a second alpha word, from the line's end, goes in its own packet after
    // the state.
    if (line.sixteen) {
        k.Reserve(1);
        k.Put(DlpHeader(REG_ALPHA_REF), line.endAlphaRef);
    }
    // The reserve holds four end-point packets plus the one that draws.
    k.Reserve(5);
    k.Put(dlpemit::XYC(1), line.end[0].x, line.end[0].y, line.end[0].argb);
    k.Put(dlpemit::Fog(1), line.end[0].fog);
    k.Put(dlpemit::XYC(2), line.end[1].x, line.end[1].y, line.end[1].argb);
    k.Put(dlpemit::Fog(2), line.end[1].fog);
    // With depth testing on, both z words share the draw's header, so the count of five still
    // holds.
    if (dd->enableFlags & ENABLE_DEPTH_TEST)
        k.Put(DlpHeader(REG_V1_Z, REG_V2_Z, REG_DRAW), u->z, v->z, 0);
    else
        k.Put(dlpemit::kDraw, 0);
    // Kick runs only after every packet is in the ring.
    k.Kick();
}
