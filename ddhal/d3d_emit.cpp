// The emitters: the innermost routines of the Direct3D path. For one batch they walk the
// vertices, skip back-facing triangles, keep track of which source vertex each of the
// chip's three vertex groups (slots) holds, and write the vertex values as packets. The chip
// sets each triangle up from the three slots and draws it when REG_DRAW is written.
//
// The routines of a batch are picked from five tables, each family generated from one
// template: fetch (the first primitive) and advance (the next) by kind, cull mode and
// indexing; the triangle emitters by the context's flags (shading, texture state,
// wrapping, two passes, supersampling: EmitterVariantFor); the texture-coordinate and draw
// routines. No routine checks for room in the ring: the loop keeps 1024 bytes free before
// each primitive, and the point emitter before each point.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "cmdbuf.h"
#include "d3d.h"

namespace {

using V = D3DTLVERTEX;
constexpr uint32_t kVertexBytes = sizeof(D3DTLVERTEX);
constexpr ptrdiff_t kRefillMargin = 1024;

// ---- packet shapes ----------------------------------------------------------------------------------
constexpr uint32_t Slot(uint32_t k, uint32_t word) { return REG_VERTEX(k) + word; }
constexpr uint32_t XYZ(uint32_t k) { return DdHeader(Slot(k, VS_X), Slot(k, VS_Y), Slot(k, VS_Z)); }
constexpr uint32_t WColourFog(uint32_t k) { return DdHeader(Slot(k, VS_W), Slot(k, VS_ARGB), Slot(k, VS_FOG)); }
constexpr uint32_t WFog(uint32_t k) { return DdHeader(Slot(k, VS_W), Slot(k, VS_FOG)); }
constexpr uint32_t ST(uint32_t k) { return DdHeader(Slot(k, VS_S), Slot(k, VS_T)); }
constexpr uint32_t STDraw(uint32_t k) { return DdHeader(Slot(k, VS_S), Slot(k, VS_T), REG_DRAW); }
constexpr uint32_t kFlatColour = DdHeader(REG_V0_ARGB, REG_V1_ARGB, REG_V2_ARGB);
constexpr uint32_t kColourFog1 = DdHeader(REG_V1_ARGB, REG_V1_FOG);
constexpr uint32_t kColourFogDraw2 = DdHeader(REG_V2_ARGB, REG_V2_FOG, REG_DRAW);
constexpr uint32_t kFirstPass = DdHeader(REG_RENDER_MODE, REG_FRAGMENT_OPS, REG_TEXTURE_MODE);
constexpr uint32_t kSecondPass = DdHeader(REG_DRAW, REG_RENDER_MODE, REG_FRAGMENT_OPS);
constexpr uint32_t kSecondPassDraw = DdHeader(REG_TEXTURE_MODE, REG_DRAW);
static_assert(XYZ(0) == 0x7C84807C && XYZ(1) == 0x7CA4A09C && XYZ(2) == 0x7CC4C0BC);
static_assert(WColourFog(0) == 0x7C908C88 && WColourFog(1) == 0x7CB0ACA8 && WColourFog(2) == 0x7CD0CCC8);
static_assert(WFog(0) == 0x38009088 && WFog(1) == 0x3800B0A8 && WFog(2) == 0x3800D0C8);
static_assert(ST(0) == 0x38009894 && ST(1) == 0x3800B8B4);
static_assert(STDraw(0) == 0x7CDC9894 && STDraw(1) == 0x7CDCB8B4 && STDraw(2) == 0x7CDCD8D4);
static_assert(kFlatColour == 0x7CCCAC8C && kColourFog1 == 0x3800B0AC && kColourFogDraw2 == 0x7CDCD0CC);
static_assert(kFirstPass == 0x7C746C70 && kSecondPass == 0x7C6C70DC && kSecondPassDraw == 0x3800DC74);

inline void Put(EmitState& s, uint32_t header, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    const uint32_t words[4] = {header, a, b, c};
    std::memcpy(s.write, words, sizeof words);
    s.write += sizeof words;
}

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// ---- vertex values -------------------------------------------------------------------------------------
// z above the depth ceiling (its bits compared as signed integers, so +infinity and NaN
// too) is sent as the ceiling; negative z is sent unchanged.
inline uint32_t DepthOf(const EmitState& s, const V& v) {
    const uint32_t z = Bits(v.sz);
    return int32_t(z) > int32_t(s.ceiling) ? s.ceiling : z;
}

template <bool Scaled>
inline void PutXYZ(EmitState& s, uint32_t k, const V& v) {
    const float x = Scaled ? v.sx * s.scale : v.sx, y = Scaled ? v.sy * s.scale : v.sy;
    Put(s, XYZ(k), Bits(x), Bits(y), DepthOf(s, v));
}

// ---- walking the vertices --------------------------------------------------------------------------
inline const V* VertexAt(const EmitState& s, uint32_t index) {
    return reinterpret_cast<const V*>(s.vertex + size_t(kVertexBytes) * index);
}
inline uint32_t IndexAt(const uint8_t* p, uint32_t k) {
    uint16_t v;
    std::memcpy(&v, p + 2 * k, 2);
    return v;
}
inline const V* NextVertex(EmitState& s) {
    const V* v = reinterpret_cast<const V*>(s.vertex);
    s.vertex += kVertexBytes;
    return v;
}
// The next vertex of a strip, fan or line strip: sequential, or by the next index.
template <bool Indexed>
inline const V* NextOfSequence(EmitState& s) {
    if (!Indexed) return NextVertex(s);
    const V* v = VertexAt(s, IndexAt(s.data, 0));
    s.data += 2;
    return v;
}

// ---- points and lines ------------------------------------------------------------------------------
constexpr uint32_t kPointIndexStride = 2; // an indexed draw's point list: one index per point

// Execute buffers name points by records of a count and a first vertex; an indexed draw
// names each point by one index (read as a record, the last one would run past the list).
template <bool Indexed>
void FetchPoints(EmitState& s) {
    if (Indexed && s.stride == kPointIndexStride) {
        s.pointCount = 1;
        s.slot[1] = s.slot[2] = VertexAt(s, IndexAt(s.data, 0));
        s.data += s.stride;
    } else if (Indexed) {
        s.pointCount = IndexAt(s.data, 0);
        s.slot[1] = s.slot[2] = VertexAt(s, IndexAt(s.data, 1));
        s.data += s.stride;
    } else {
        s.pointCount = 1;
        s.slot[1] = s.slot[2] = NextVertex(s);
    }
}

// Two line ends; an indexed line list steps 4 bytes when it advances, whatever the stride.
template <bool Indexed, bool Advance>
void FetchLine(EmitState& s) {
    if (Indexed) {
        s.slot[1] = VertexAt(s, IndexAt(s.data, 0));
        s.slot[2] = VertexAt(s, IndexAt(s.data, 1));
        s.data += Advance ? 4 : s.stride;
    } else {
        s.slot[1] = NextVertex(s);
        s.slot[2] = NextVertex(s);
    }
}

template <bool Indexed>
void AdvanceLineStrip(EmitState& s) {
    s.slot[1] = s.slot[2];
    s.slot[2] = NextOfSequence<Indexed>(s);
}

// Each point is drawn as a line one pixel long along x.
void EmitPoints(EmitState& s) {
    const V* v = s.slot[1];
    const float extent = gDD.d3d.tables.pointExtent;
    for (uint32_t n = s.pointCount; n > 0; --n, ++v) {
        if (s.limit - s.write <= kRefillMargin) gDD.d3d.refillRoutine(s);
        const float x = v->sx * s.scale, y = v->sy * s.scale;
        const uint32_t z = DepthOf(s, *v);
        Put(s, XYZ(1), Bits(x), Bits(y), z);
        Put(s, kColourFog1, v->color, v->specular);
        Put(s, XYZ(2), Bits(x + extent), Bits(y), z);
        Put(s, kColourFogDraw2, v->color, v->specular, 0);
    }
}

void EmitLine(EmitState& s) {
    if (s.slotDirty & 2) {
        PutXYZ<true>(s, 1, *s.slot[1]);
        Put(s, kColourFog1, s.slot[1]->color, s.slot[1]->specular);
    }
    if (s.slotDirty & 4) {
        PutXYZ<true>(s, 2, *s.slot[2]);
        Put(s, kColourFogDraw2, s.slot[2]->color, s.slot[2]->specular, 0);
    }
}

// ---- triangles -----------------------------------------------------------------------------------------
enum class Shape { List, Strip, Fan };

// The winding test: D = (yb − ya)(xc − xa) − (xb − xa)(yc − ya), formed at 53-bit
// precision as the x87 unit does under the context's control word and stored as a float;
// clockwise culling draws when its sign bit is clear (+0 included), counter-clockwise when
// it is set. Every second strip triangle runs the other way round.
template <uint32_t Cull>
inline bool Visible(const EmitState& s, bool reversed) {
    if (Cull == D3DCULL_NONE) return true;
    const V &a = *s.triangle[0], &b = *s.triangle[1], &c = *s.triangle[2];
    const double d = (double(b.sy) - a.sy) * (double(c.sx) - a.sx) - (double(b.sx) - a.sx) * (double(c.sy) - a.sy);
    const bool negative = std::signbit(float(d));
    const bool draw = Cull == D3DCULL_CW ? !negative : negative;
    return draw != reversed;
}

template <Shape K>
inline bool Reversed(const EmitState& s) {
    return K == Shape::Strip && (s.stripCounter & 1) == 0;
}

template <bool Indexed>
inline void NextThree(EmitState& s) {
    if (Indexed) {
        for (uint32_t k = 0; k < 3; ++k) s.triangle[k] = VertexAt(s, IndexAt(s.data, k));
        s.data += s.stride;
    } else {
        for (uint32_t k = 0; k < 3; ++k) s.triangle[k] = NextVertex(s);
    }
}

// On to the next triangle of the primitive.
template <Shape K, bool Indexed>
inline void Step(EmitState& s) {
    if (K == Shape::List) return NextThree<Indexed>(s);
    if (K == Shape::Strip) {
        s.triangle[0] = s.triangle[1];
        ++s.stripCounter;
    }
    s.triangle[1] = s.triangle[2];
    s.triangle[2] = NextOfSequence<Indexed>(s);
}

// Skips triangles that face away; false when none is left.
template <uint32_t Cull, Shape K, bool Indexed>
inline bool SkipCulled(EmitState& s) {
    while (!Visible<Cull>(s, Reversed<K>(s))) {
        if (--s.remaining == 0) return false;
        s.slotDirty |= 7; // the next visible triangle finds only what the slots really hold
        Step<K, Indexed>(s);
    }
    return true;
}

// Which of a, b, c the slots already hold, and a free slot for each of the others that
// `need` names (a and b that are not found keep the bit they had; c always needs one).
void MatchSlots(EmitState& s, uint32_t need) {
    const V* const a = s.triangle[0];
    const V* const b = s.triangle[1];
    const V* const c = s.triangle[2];
    uint32_t used = 0;
    const V* const in[3] = {a, b, c};
    for (uint32_t k = 0; k < 3; ++k) {
        const V* v = in[k];
        const int j = s.slot[0] == v ? 0 : s.slot[1] == v ? 1 : s.slot[2] == v ? 2 : -1;
        if (j >= 0) {
            used |= 1u << j;
            need &= ~(1u << k);
        } else if (k == 2) {
            need |= 4;
        }
    }
    uint32_t dirty = 0;
    for (uint32_t k = 0; k < 3; ++k) {
        if (!(need & (1u << k))) continue;
        const uint32_t j = uint32_t(__builtin_ctz(~used & 7)); // the first free slot
        s.slot[j] = in[k];
        used |= 1u << j;
        dirty |= 1u << j;
    }
    s.usedSlots = used;
    s.slotDirty = dirty;
}

template <uint32_t Cull, Shape K, bool Indexed>
void FetchTriangle(EmitState& s) {
    NextThree<Indexed>(s);
    if (!SkipCulled<Cull, K, Indexed>(s)) return;
    for (uint32_t k = 0; k < 3; ++k) s.slot[k] = s.triangle[k];
}

template <uint32_t Cull, Shape K, bool Indexed>
void AdvanceTriangle(EmitState& s) {
    Step<K, Indexed>(s);
    if (!SkipCulled<Cull, K, Indexed>(s)) return;
    if (K == Shape::List && !Indexed) {
        for (uint32_t k = 0; k < 3; ++k) s.slot[k] = s.triangle[k];
        s.slotDirty = 7;
    } else {
        MatchSlots(s, K == Shape::List ? 7 : s.slotDirty | 4);
    }
}

// ---- texture coordinates and the draw ------------------------------------------------------------------
// Far: a difference of more than 0.5 (magnitude bits compared as integers).
inline bool Far(float d) { return (Bits(d) & 0x7FFFFFFF) > Bits(0.5f); }

// Adds 1.0 to the coordinates that a wrapped texture reaches the short way round. With
// d01 = c0 − c1, d02 = c0 − c2, d12 = c1 − c2:
//   d01 >= 0, d02 >= 0 (c0 largest): c1 if d01 is far, c2 if d02 is far;
//   d01 >= 0, d02 < 0 (c2 > c0 >= c1): c0 and c1 if d02 is far, else c1 if d12 is far;
//   d01 < 0, d02 >= 0 (c1 > c0 >= c2): c0 and c2 if d01 is far, else c2 if d12 is far;
//   d01 < 0, d02 < 0: c1 largest (d12 >= 0): c0 if d01 is far, c2 if d12 is far; c2 largest:
//   c0 and c1 if d12 is far, else c0 if d02 is far.
// A difference and its negation are equally far, so three tests decide every case; the
// choice is made without branches, which the coordinates of a mesh would mispredict.
void WrapAdjust(float c[3]) {
    const float d01 = c[0] - c[1], d02 = c[0] - c[2], d12 = c[1] - c[2];
    const bool f01 = Far(d01), f02 = Far(d02), f12 = Far(d12);
    const bool p01 = d01 >= 0, p02 = d02 >= 0, p12 = d12 >= 0;
    bool add0, add1, add2;
    if (p01 == p02) {
        const bool c0Largest = p01, c1Largest = !p01 && p12;
        add0 = !c0Largest && (c1Largest ? f01 : (f12 || f02));
        add1 = c0Largest ? f01 : (!c1Largest && f12);
        add2 = c0Largest ? f02 : (c1Largest && f12);
    } else {
        add0 = p01 ? f02 : f01;
        add1 = p01 && (f02 || f12);
        add2 = !p01 && (f01 || f12);
    }
    c[0] = add0 ? c[0] + 1.0f : c[0];
    c[1] = add1 ? c[1] + 1.0f : c[1];
    c[2] = add2 ? c[2] + 1.0f : c[2];
}

// Packets from a local write position. Stores through it could reach anything as far as
// the compiler knows, so a routine reads every value it sends before the first store.
struct Writer {
    uint8_t* at;
    void Put(uint32_t header, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
        const uint32_t words[4] = {header, a, b, c};
        std::memcpy(at, words, sizeof words);
        at += sizeof words;
    }
};

template <bool WrapU, bool WrapV>
void PutTexCoords(Writer& w, const V (&slots)[3]) {
    float u[3], v[3];
    for (uint32_t k = 0; k < 3; ++k) u[k] = slots[k].tu, v[k] = slots[k].tv;
    if (WrapU) WrapAdjust(u);
    if (WrapV) WrapAdjust(v);
    w.Put(kS3, Bits(u[0]), Bits(u[1]), Bits(u[2]));
    w.Put(kT3, Bits(v[0]), Bits(v[1]), Bits(v[2]));
}

template <bool WrapU, bool WrapV>
void TexCoords(EmitState& s) {
    V slots[3];
    for (uint32_t k = 0; k < 3; ++k) std::memcpy(&slots[k], s.slot[k], sizeof(V));
    Writer w{s.write};
    PutTexCoords<WrapU, WrapV>(w, slots);
    s.write = w.at;
}

void DrawOnePass(EmitState& s) { Put(s, kDraw, 0); }

// The triangle drawn twice from the same slots with the two passes' words.
void DrawTwoPasses(EmitState& s) {
    const BatchWords& w = gDD.d3d.batch;
    Put(s, kFirstPass, w.firstPassRenderMode, w.firstPassFragmentOps, w.firstPassTextureMode);
    Put(s, kSecondPass, 0, w.secondPassRenderMode, w.secondPassFragmentOps);
    Put(s, kSecondPassDraw, w.secondPassTextureMode, 0);
}

// ---- triangle emitters -------------------------------------------------------------------------------------
// Fast emitters send x and y unscaled; the plain one sends each new slot's texture
// coordinates with it (the last one with the draw), the wrapping ones all three slots'
// after them. The general emitter scales x and y and runs the picked texture-coordinate
// and draw routines. The flat forms send one colour for all three slots, then W and fog.
using Variant = EmitterVariant;

template <Variant Kind, bool Flat>
void EmitTriangle(EmitState& s) {
    constexpr bool kScaled = Kind == Variant::General;
    const uint32_t dirty = s.slotDirty;
    const uint32_t last = dirty & 4 ? 2 : dirty & 2 ? 1 : 0;
    const float scale = s.scale;
    const uint32_t ceiling = s.ceiling;
    V v[3];
    for (uint32_t j = 0; j < 3; ++j)
        if ((dirty & (1u << j)) || Kind != Variant::Plain) std::memcpy(&v[j], s.slot[j], sizeof(V));
    const uint32_t colour = Flat ? ((s.stripCounter & 1) ? s.triangle[0]->color : s.triangle[1]->color) : 0;
    Writer w{s.write};
    if (Flat) w.Put(kFlatColour, colour, colour, colour);
    for (uint32_t j = 0; j < 3; ++j) {
        if (!(dirty & (1u << j))) continue;
        const float x = kScaled ? v[j].sx * scale : v[j].sx, y = kScaled ? v[j].sy * scale : v[j].sy;
        const uint32_t z = Bits(v[j].sz);
        w.Put(XYZ(j), Bits(x), Bits(y), int32_t(z) > int32_t(ceiling) ? ceiling : z);
        if (Flat)
            w.Put(WFog(j), Bits(v[j].rhw), v[j].specular);
        else
            w.Put(WColourFog(j), Bits(v[j].rhw), v[j].color, v[j].specular);
        if (Kind == Variant::Plain) w.Put(j == last ? STDraw(j) : ST(j), Bits(v[j].tu), Bits(v[j].tv));
    }
    if (Kind != Variant::Plain && Kind != Variant::General) {
        PutTexCoords<Kind == Variant::WrapU || Kind == Variant::WrapUV, Kind == Variant::WrapV || Kind == Variant::WrapUV>(w, v);
        w.Put(kDraw, 0);
    }
    s.write = w.at;
    s.slotDirty = 0;
    if (Kind == Variant::General) {
        s.texCoord(s);
        s.draw(s);
    }
}

template <bool Flat>
EmitRoutine EmitterOf(Variant kind) {
    switch (kind) {
    case Variant::Plain: return &EmitTriangle<Variant::Plain, Flat>;
    case Variant::WrapU: return &EmitTriangle<Variant::WrapU, Flat>;
    case Variant::WrapV: return &EmitTriangle<Variant::WrapV, Flat>;
    case Variant::WrapUV: return &EmitTriangle<Variant::WrapUV, Flat>;
    case Variant::General: break;
    }
    return &EmitTriangle<Variant::General, Flat>;
}

// ---- the routine tables -------------------------------------------------------------------------------------
constexpr uint32_t RoutineIndex(uint32_t kind, uint32_t cull, uint32_t indexed) { return kind * 8 + cull * 2 + indexed; }

template <uint32_t Cull, bool Indexed>
void FillKinds(D3dGlobals& d) {
    const uint32_t x = Indexed ? 1 : 0;
    auto set = [&](uint32_t kind, EmitRoutine fetch, EmitRoutine advance) {
        d.fetchRoutines[RoutineIndex(kind, Cull, x)] = fetch;
        d.advanceRoutines[RoutineIndex(kind, Cull, x)] = advance;
    };
    set(D3DPT_POINTLIST, &FetchPoints<Indexed>, &FetchPoints<Indexed>);
    set(D3DPT_LINELIST, &FetchLine<Indexed, false>, &FetchLine<Indexed, true>);
    set(D3DPT_LINESTRIP, &FetchLine<Indexed, false>, &AdvanceLineStrip<Indexed>);
    set(D3DPT_TRIANGLELIST, &FetchTriangle<Cull, Shape::List, Indexed>, &AdvanceTriangle<Cull, Shape::List, Indexed>);
    set(D3DPT_TRIANGLESTRIP, &FetchTriangle<Cull, Shape::Strip, Indexed>,
        &AdvanceTriangle<Cull, Shape::Strip, Indexed>);
    set(D3DPT_TRIANGLEFAN, &FetchTriangle<Cull, Shape::Fan, Indexed>, &AdvanceTriangle<Cull, Shape::Fan, Indexed>);
}

template <uint32_t Cull>
void FillCull(D3dGlobals& d) {
    FillKinds<Cull, false>(d);
    FillKinds<Cull, true>(d);
}

// Kick what the batch wrote and go on in the next buffer.
void Refill(EmitState& s) {
    gDD.cmdWritePtr = reinterpret_cast<uintptr_t>(s.write);
    CmdRefill();
    s.write = reinterpret_cast<uint8_t*>(gDD.cmdWritePtr);
    s.limit = s.write + gDD.cmdBytesLeft;
}

} // namespace

// CTX_FLAT picks the flat form of the variant; CTX_ZBUFFER and CTX_FOG_OR_SPECULAR play no
// part. Supersampled words need x and y scaled and two-pass words need the two-pass draw, so
// both take the general emitter. With texture state, the wrap bits name the fast emitter that
// wraps the same coordinates. Without it no texture reads S and T and no second pass runs,
// so those words could take any emitter; they take the ones below.
EmitterVariant EmitterVariantFor(uint32_t flags) {
    using enum EmitterVariant;
    switch (flags & (CTX_TEXTURE_STATE | CTX_WRAP_U | CTX_WRAP_V | CTX_TWO_PASS | CTX_SUPERSAMPLED)) {
    case CTX_TEXTURE_STATE: return Plain;
    case CTX_TEXTURE_STATE | CTX_WRAP_U: return WrapU;
    case CTX_TEXTURE_STATE | CTX_WRAP_V: return WrapV;
    case CTX_TEXTURE_STATE | CTX_WRAP_U | CTX_WRAP_V: return WrapUV;
    // without texture state
    case 0: return Plain;
    case CTX_WRAP_V: return WrapU;
    case CTX_WRAP_U | CTX_WRAP_V: return WrapV;
    case CTX_TWO_PASS: return WrapUV;
    default: return General; // CTX_WRAP_U alone, CTX_TWO_PASS with another bit, CTX_SUPERSAMPLED
    }
}

void BuildRoutineTables() {
    D3dGlobals& d = gDD.d3d;
    std::fill(std::begin(d.fetchRoutines), std::end(d.fetchRoutines), nullptr);
    std::fill(std::begin(d.advanceRoutines), std::end(d.advanceRoutines), nullptr);
    FillCull<D3DCULL_NONE>(d);
    FillCull<D3DCULL_CW>(d);
    FillCull<D3DCULL_CCW>(d);
    for (uint32_t flags = 0; flags < std::size(d.triangleEmitters); ++flags) {
        const Variant kind = EmitterVariantFor(flags);
        d.triangleEmitters[flags] = (flags & CTX_FLAT) ? EmitterOf<true>(kind) : EmitterOf<false>(kind);
    }
    d.texCoordRoutines[0] = &TexCoords<false, false>;
    d.texCoordRoutines[1] = &TexCoords<true, false>;
    d.texCoordRoutines[2] = &TexCoords<false, true>;
    d.texCoordRoutines[3] = &TexCoords<true, true>;
    d.drawRoutines[0] = &DrawOnePass;
    d.drawRoutines[1] = &DrawTwoPasses;
    d.refillRoutine = &Refill;
}

bool PickBatchRoutines(const PrimitiveBatch& b) {
    const HalContext& c = *b.context;
    D3dGlobals& d = gDD.d3d;
    EmitState& s = d.emit;
    // Only cull modes 1 to 3 of kinds 1 to 6 have routines.
    if (b.kind < D3DPT_POINTLIST || b.kind > D3DPT_TRIANGLEFAN || c.cullMode < D3DCULL_NONE || c.cullMode > D3DCULL_CCW)
        return false;
    const uint32_t i = RoutineIndex(b.kind, c.cullMode, b.indexed ? 1 : 0);
    s.fetch = d.fetchRoutines[i];
    s.advance = d.advanceRoutines[i];
    if (!s.fetch || !s.advance) return false;
    if (b.kind >= D3DPT_TRIANGLELIST) {
        if (c.fillMode != D3DFILL_SOLID) return false;
        s.emit = d.triangleEmitters[c.flags & 0xFF];
        s.texCoord = d.texCoordRoutines[(c.flags >> 4) & 3];
        // The two-pass words must be this batch's.
        s.draw = d.drawRoutines[(c.flags & CTX_TWO_PASS) && d.batch.passWordsValid ? 1 : 0];
    } else {
        s.emit = b.kind == D3DPT_POINTLIST ? &EmitPoints : &EmitLine;
    }
    s.stripCounter = 1;
    s.slotDirty = 7;
    s.usedSlots = 0;
    for (uint32_t k = 0; k < 3; ++k) s.triangle[k] = s.slot[k] = nullptr;
    return true;
}

void RunEmitLoop(const PrimitiveBatch& b) {
    D3dGlobals& d = gDD.d3d;
    EmitState& s = d.emit;
    s.remaining = b.count;
    s.stride = b.indexStride;
    s.vertex = b.vertices;
    s.data = b.primitiveData;
    s.write = reinterpret_cast<uint8_t*>(gDD.cmdWritePtr);
    s.limit = s.write + gDD.cmdBytesLeft;
    s.scale = d.tables.supersampleScale;
    s.ceiling = d.tables.depthCeiling;
    if (s.remaining > 0) {
        s.fetch(s);
        while (s.remaining > 0) {
            if (s.limit - s.write <= kRefillMargin) d.refillRoutine(s);
            s.emit(s);
            if (--s.remaining > 0) s.advance(s);
        }
    }
    gDD.cmdWritePtr = reinterpret_cast<uintptr_t>(s.write);
    gDD.cmdBytesLeft = uint32_t(s.limit - s.write);
}
