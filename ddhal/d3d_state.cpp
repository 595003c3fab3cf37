// Render states: the translation tables and the handler of each state type, and the
// RenderState callback. Handlers edit the chip words the context keeps and mark what the
// next batch must send again; nothing reaches the chip here.
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "cmdbuf.h"
#include "d3d.h"

namespace {

constexpr StatePair P(uint32_t andMask, uint32_t orValue) { return {andMask, orValue}; }
constexpr StatePair NC = kUnchanged; // no change
constexpr uint32_t kSrcMask = 0xFFFFFFF0, kDestMask = 0xFFFFFF0F, kBothMask = 0xFFFFFF00;
constexpr uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

} // namespace

const RenderStateTables kRenderStateTablesImage = {
    {0xFFFF0FFF, 0x0000, 0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000, 0x9000, 0},
    {
        {NC, NC},
        {P(0xFFFFFFDF, 0), P(0xF8FFFFFF, 0)},         // DECAL
        {P(0xFFFFFFFF, 0x20), P(0xF8FFFFFF, 0)},      // MODULATE
        {P(0xFFFFFFDF, 0), P(0xFDFFFFFF, 0x5000000)}, // DECALALPHA
        {P(0xFFFFFFFF, 0x20), P(0xFAFFFFFF, 0x2000000)}, // MODULATEALPHA
        {NC, NC},                                      // DECALMASK
        {NC, NC},                                      // MODULATEMASK
        {P(0xFFFFFFDF, 0), P(0xF8FFFFFF, 0)},         // COPY
        {NC, NC},                                      // ADD
    },
    {NC, P(0xFFFFFC7F, 0), NC, P(0xFFFFFF7F, 0x300), P(0xFFFFFFFF, 0x380)},
    {NC, P(0xFFFFFE7F, 0), NC, P(0xFFFFFF7F, 0x100), P(0xFFFFFFFF, 0x180)},
    {NC, P(0xFFFFFD7F, 0), NC, P(0xFFFFFF7F, 0x200), P(0xFFFFFFFF, 0x280)},
    {NC, P(0xFFFFFFFF, 0x4), P(0xFFFFFFFB, 0), P(0xFFFFFFFF, 0x4), P(0xFFFFFFFB, 0), P(0xFFFFFFFF, 0x4),
     P(0xFFFFFFFB, 0)},
    {NC, P(0xFFFFFFF5, 0x10), P(0xFFFFFFE5, 0), P(0xFFFFFFF7, 0x12), P(0xFFFFFFE7, 0x2), P(0xFFFFFFFF, 0x1A),
     P(0xFFFFFFEF, 0xA)},
    // SRCBLEND: ZERO, ONE, (SRCCOLOR), (INVSRCCOLOR), SRCALPHA, INVSRCALPHA, DESTALPHA,
    // INVDESTALPHA, DESTCOLOR, INVDESTCOLOR, SRCALPHASAT, BOTHSRCALPHA, BOTHINVSRCALPHA.
    {NC, P(kSrcMask, 0), P(kSrcMask, 1), NC, NC, P(kSrcMask, 4), P(kSrcMask, 5), P(kSrcMask, 6), P(kSrcMask, 7),
     P(kSrcMask, 2), P(kSrcMask, 3), P(kSrcMask, 8), P(kBothMask, 0x54), P(kBothMask, 0x45)},
    {NC, P(kDestMask, 0x00), P(kDestMask, 0x10), P(kDestMask, 0x20), P(kDestMask, 0x30), P(kDestMask, 0x40),
     P(kDestMask, 0x50), P(kDestMask, 0x60), P(kDestMask, 0x70), NC, NC, NC, P(kBothMask, 0x54),
     P(kBothMask, 0x45)},
    // NEVER, LESS, EQUAL, LESSEQUAL, GREATER, NOTEQUAL, GREATEREQUAL, ALWAYS.
    {0, 0x00, 0x40, 0x80, 0x60, 0xC0, 0xE0, 0xA0, 0x20, 0},
    {0, 0x00000, 0x20000, 0x40000, 0x30000, 0x60000, 0x70000, 0x50000, 0x10000, 0},
    {P(0xFFFFFFE7, 0), P(0xFFFFFFF7, 0x10), P(0xFFFFFFF7, 0x10), P(0xFFFFFFF7, 0x10)},
    FloatBits(65535.0f),
    {FloatBits(1.0f), FloatBits(1.0f), 1, 1, 1, 1},
    2.0f,
    1.0f,
};

namespace {

// ---- handler families ------------------------------------------------------------------------------
using ContextWord = uint32_t HalContext::*;
template <size_t N>
using PairTable = StatePair (RenderStateTables::*)[N];

constexpr uint32_t RM_NO_DEPTH_WRITE = 0x2, RM_ZFUNC = 0xE0, RM_COLOR_KEY = 0x8000;
constexpr uint32_t RM_COLOR_KEY_CLEAR = 0x4000, RM_DITHER = 0x10000, RM_SPECULAR = 0x2000000;
constexpr uint32_t FO_BLEND_BITS = 0x700, FO_ALPHA_TEST = 0x80000, FO_ALPHA_FUNC = 0x70000;
constexpr uint32_t TM_TWO_PASS_BIT = 0x8, TM_PERSPECTIVE = 0x40;
constexpr uint32_t TM_KEEP_ON_BIND = 0xC0000FFF, TM_BOUND = 0x80000001;
constexpr uint32_t ALPHA_REF_SHIFT = 16, ALPHA_REF_BITS = 0xFF0000;

inline void Mark(HalContext& c) { c.flags |= CTX_SEND_STATE; }
inline void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }
inline void ApplyPair(uint32_t& word, const StatePair& p) { word = (word & p.andMask) | p.orValue; }
inline const RenderStateTables& Tables() { return gDD.d3d.tables; }

// A row of a sub-table on one context word; values beyond the table change nothing.
template <ContextWord W, size_t N, PairTable<N> Table, bool Marks>
void PairRow(HalContext& c, uint32_t v) {
    if (v >= N) return;
    if (Marks) Mark(c);
    ApplyPair(c.*W, (Tables().*Table)[v]);
}

// Bit `Bit` of a context word follows the value (set when nonzero, or when zero).
template <ContextWord W, uint32_t Bit, bool Marks, bool SetWhenZero = false>
void BitState(HalContext& c, uint32_t v) {
    if (Marks) Mark(c);
    SetBit(c.*W, Bit, (v != 0) != SetWhenZero);
}

template <ContextWord W, bool Marks>
void Store(HalContext& c, uint32_t v) {
    if (Marks) Mark(c);
    c.*W = v;
}

// A fog-table parameter (a float): the table is built again before the next batch.
template <float HalContext::*F>
void FogParameter(HalContext& c, uint32_t v) {
    Mark(c);
    c.*F = std::bit_cast<float>(v);
    c.fogTableDirty = 1;
}

void Ignore(HalContext&, uint32_t) {}

// ---- handlers with their own rules -------------------------------------------------------------------
// Depth testing needs a Z buffer to test against: without one the state changes nothing.
void ZEnable(HalContext& c, uint32_t v) {
    Mark(c);
    const bool on = v != 0 && c.zBuffer != nullptr;
    SetBit(c.flags, CTX_ZBUFFER, on);
    SetBit(c.renderModeWord, RM_DEPTH_TEST, on);
}

void ShadeMode(HalContext& c, uint32_t v) {
    Mark(c);
    SetBit(c.flags, CTX_FLAT, v != D3DSHADE_GOURAUD);
}

// The mip-blending filters take two passes: the row's bit 0x8 becomes the two-pass flag.
void TextureMin(HalContext& c, uint32_t v) {
    if (v >= std::size(Tables().textureMin)) return;
    c.flags &= ~CTX_TWO_PASS;
    StatePair row = Tables().textureMin[v];
    if (row.orValue & TM_TWO_PASS_BIT) {
        row.orValue &= ~TM_TWO_PASS_BIT;
        c.flags |= CTX_TWO_PASS;
    }
    ApplyPair(c.textureModeWord, row);
}

void MapBlend(HalContext& c, uint32_t v) {
    if (v >= std::size(Tables().mapBlend)) return;
    Mark(c);
    ApplyPair(c.textureModeWord, Tables().mapBlend[v].textureMode);
    ApplyPair(c.fragmentOpsWord, Tables().mapBlend[v].fragmentOps);
}

void ZFunc(HalContext& c, uint32_t v) {
    if (v >= std::size(Tables().zFunc)) return;
    Mark(c);
    c.renderModeWord = (c.renderModeWord & ~RM_ZFUNC) | Tables().zFunc[v];
}

void AlphaFunc(HalContext& c, uint32_t v) {
    if (v >= std::size(Tables().alphaFunc)) return;
    Mark(c);
    c.fragmentOpsWord = (c.fragmentOpsWord & ~FO_ALPHA_FUNC) | Tables().alphaFunc[v];
}

// The reference is one byte: a larger value would reach into the neighbouring field.
void AlphaRef(HalContext& c, uint32_t v) {
    if (v > 0xFF) return;
    Mark(c);
    c.alphaRefWord = (c.alphaRefWord & ~ALPHA_REF_BITS) | (v << ALPHA_REF_SHIFT);
}

void BlendEnable(HalContext& c, uint32_t v) {
    Mark(c);
    if (v)
        c.fragmentOpsWord |= FO_BLEND;
    else
        c.fragmentOpsWord &= ~FO_BLEND_BITS;
}

void FogEnable(HalContext& c, uint32_t v) {
    Mark(c);
    if (v) {
        c.renderModeWord |= RM_FOG;
        c.flags |= CTX_FOG_OR_SPECULAR;
        return;
    }
    c.renderModeWord &= ~RM_FOG;
    if (!(c.renderModeWord & RM_SPECULAR)) c.flags &= ~CTX_FOG_OR_SPECULAR;
}

void SpecularEnable(HalContext& c, uint32_t v) {
    Mark(c);
    if (v) {
        c.renderModeWord |= RM_SPECULAR;
        c.flags |= CTX_FOG_OR_SPECULAR;
        return;
    }
    c.renderModeWord &= ~RM_SPECULAR;
    if (!(c.renderModeWord & RM_FOG) || c.fogTableMode == D3DFOG_NONE) c.flags &= ~CTX_FOG_OR_SPECULAR;
}

void FogTableMode(HalContext& c, uint32_t v) {
    if (v >= std::size(Tables().fogTableMode)) return;
    Mark(c);
    c.fogTableMode = v;
    c.fogTableDirty = 1;
    ApplyPair(c.renderModeWord, Tables().fogTableMode[v]);
    if (v == D3DFOG_NONE && !(c.renderModeWord & RM_SPECULAR)) c.flags &= ~CTX_FOG_OR_SPECULAR;
}

void ColorKeyEnable(HalContext& c, uint32_t v) {
    Mark(c);
    c.renderModeWord &= ~RM_COLOR_KEY_CLEAR;
    if (v)
        c.renderModeWord |= RM_COLOR_KEY;
    else
        c.renderModeWord &= ~RM_COLOR_KEY_BITS;
}

void BorderColor(HalContext& c, uint32_t v) {
    c.borderColor = v;
    c.flags |= CTX_TEXTURE_STATE;
}

// The texture a handle names, when it was made for this context: another context's (or
// another process's) texture is not bound, nor one whose surface went.
HalTexture* TextureOfContext(const HalContext& c, uint32_t handle) {
    HalTexture* t = LookupTexture(handle);
    if (!t || !t->surface || LookupContext(t->contextHandle) != &c) return nullptr;
    return t;
}

void BindTexture(HalContext& c, HalTexture& t, uint32_t handle) {
    c.flags |= CTX_TEXTURE_STATE;
    if (t.kind == TEXKIND_NONLOCAL && (t.state & (TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD))) PrepareTexture(c, t);
    if (t.state & TEXSTATE_GENERATE_MIPS) GenerateMipmaps(t);
    t.lastUse = c.batchNumber++;
    LoadTextureLevels(c, t);
    c.textureModeWord = (c.textureModeWord & TM_KEEP_ON_BIND) | t.controlWord | TM_BOUND;
    c.texture = handle;
    UploadTexturePalette(c, t);
    ApplyTextureColorKey(c, t);
}

void TextureHandle(HalContext& c, uint32_t v) {
    c.flags |= CTX_SEND_TEXTURE | CTX_SEND_STATE;
    if (v == 0) return UnbindTexture(c);
    c.textureHandle = v;
    HalTexture* t = TextureOfContext(c, v);
    if (!t) return UnbindTexture(c);
    BindTexture(c, *t, v);
}

struct HandlerEntry {
    uint32_t type;
    RenderStateHandler handler;
};

using C = HalContext;
using T = RenderStateTables;
constexpr HandlerEntry kHandlers[] = {
    {D3DRENDERSTATE_TEXTUREHANDLE, &TextureHandle},
    {D3DRENDERSTATE_ANTIALIAS, &Store<&C::antialias, false>},
    {D3DRENDERSTATE_TEXTUREADDRESS, &PairRow<&C::textureModeWord, 5, &T::textureAddress, false>},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, &BitState<&C::textureModeWord, TM_PERSPECTIVE, false>},
    {D3DRENDERSTATE_WRAPU, &BitState<&C::flags, CTX_WRAP_U, false>},
    {D3DRENDERSTATE_WRAPV, &BitState<&C::flags, CTX_WRAP_V, false>},
    {D3DRENDERSTATE_ZENABLE, &ZEnable},
    {D3DRENDERSTATE_FILLMODE, &Store<&C::fillMode, false>},
    {D3DRENDERSTATE_SHADEMODE, &ShadeMode},
    {D3DRENDERSTATE_ZWRITEENABLE, &BitState<&C::renderModeWord, RM_NO_DEPTH_WRITE, true, true>},
    {D3DRENDERSTATE_ALPHATESTENABLE, &BitState<&C::fragmentOpsWord, FO_ALPHA_TEST, true>},
    {D3DRENDERSTATE_LASTPIXEL, &BitState<&C::commandWord, CMD_LAST_PIXEL_OFF, false, true>},
    {D3DRENDERSTATE_TEXTUREMAG, &PairRow<&C::textureModeWord, 7, &T::textureMag, false>},
    {D3DRENDERSTATE_TEXTUREMIN, &TextureMin},
    {D3DRENDERSTATE_SRCBLEND, &PairRow<&C::fragmentOpsWord, 14, &T::srcBlend, true>},
    {D3DRENDERSTATE_DESTBLEND, &PairRow<&C::fragmentOpsWord, 14, &T::destBlend, true>},
    {D3DRENDERSTATE_TEXTUREMAPBLEND, &MapBlend},
    {D3DRENDERSTATE_CULLMODE, &Store<&C::cullMode, false>},
    {D3DRENDERSTATE_ZFUNC, &ZFunc},
    {D3DRENDERSTATE_ALPHAREF, &AlphaRef},
    {D3DRENDERSTATE_ALPHAFUNC, &AlphaFunc},
    {D3DRENDERSTATE_DITHERENABLE, &BitState<&C::renderModeWord, RM_DITHER, true>},
    {D3DRENDERSTATE_BLENDENABLE, &BlendEnable},
    {D3DRENDERSTATE_ALPHABLENDENABLE, &BlendEnable},
    {D3DRENDERSTATE_FOGENABLE, &FogEnable},
    {D3DRENDERSTATE_SPECULARENABLE, &SpecularEnable},
    {D3DRENDERSTATE_ZVISIBLE, &Store<&C::zVisible, false>},
    {D3DRENDERSTATE_FOGCOLOR, &Store<&C::fogColorWord, true>},
    {D3DRENDERSTATE_FOGTABLEMODE, &FogTableMode},
    {D3DRENDERSTATE_FOGTABLESTART, &FogParameter<&C::fogStart>},
    {D3DRENDERSTATE_FOGTABLEEND, &FogParameter<&C::fogEnd>},
    {D3DRENDERSTATE_FOGTABLEDENSITY, &FogParameter<&C::fogDensity>},
    {D3DRENDERSTATE_COLORKEYENABLE, &ColorKeyEnable},
    {D3DRENDERSTATE_BORDERCOLOR, &BorderColor},
    {D3DRENDERSTATE_TEXTUREADDRESSU, &PairRow<&C::textureModeWord, 5, &T::textureAddressU, false>},
    {D3DRENDERSTATE_TEXTUREADDRESSV, &PairRow<&C::textureModeWord, 5, &T::textureAddressV, false>},
};

void BuildRenderStateHandlers() {
    D3dGlobals& d = gDD.d3d;
    std::fill(std::begin(d.handlers), std::end(d.handlers), &Ignore);
    for (const HandlerEntry& e : kHandlers) d.handlers[e.type] = e.handler;
    d.handlersBuilt = 1;
}

} // namespace

void LoadTextureLevels(HalContext& c, const HalTexture& t) {
    c.texturePitch = t.pitch;
    const uint32_t levels = std::min<uint32_t>(t.autoMipCount ? t.autoMipCount : t.levelCount, 10);
    std::copy(t.levelOffset, t.levelOffset + levels, c.levelOffsets);
}

void UnbindTexture(HalContext& c) {
    c.texture = 0;
    c.textureHandle = 0;
    c.texturePitch = 0;
    std::fill(std::begin(c.levelOffsets), std::end(c.levelOffsets), 0);
    c.textureModeWord &= ~TM_ENABLE;
    c.flags &= ~(CTX_SEND_TEXTURE | CTX_TEXTURE_STATE | CTX_LOAD_PALETTE);
}

void RebindTexture(HalContext& c) {
    if (c.texture) TextureHandle(c, c.texture);
}

int ProcessRenderStates(HalContext& c, uint32_t count, const D3DSTATE* pairs) {
    if (count == 0) return 0;
    if (!gDD.d3d.handlersBuilt) BuildRenderStateHandlers();
    const RenderStateHandler* handlers = gDD.d3d.handlers;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(pairs);
    for (uint32_t i = 0; i < count; ++i, at += sizeof(D3DSTATE)) {
        D3DSTATE s;
        std::memcpy(&s, at, sizeof s);
        // Types beyond the table are ignored, not folded onto its low byte.
        if (s.dwState < std::size(gDD.d3d.handlers)) handlers[s.dwState](c, s.dwArg);
    }
    return 0;
}

DWORD WINAPI D3dRenderState(D3DHAL_RENDERSTATEDATA* d) {
    if (NoEngine()) return Handled(&d->ddrval, DD_OK);
    HalContext* c = LookupContext(d->dwhContext);
    if (!c) return Handled(&d->ddrval, D3DHAL_CONTEXT_BAD);
    // Only pairs that lie inside the execute buffer are read.
    const DDRAWI_DDRAWSURFACE_GBL* g = Global(d->lpExeBuf);
    const uint32_t size = g->dwLinearSize;
    const uint32_t fit = d->dwOffset <= size ? (size - d->dwOffset) / sizeof(D3DSTATE) : 0;
    const auto* pairs = reinterpret_cast<const D3DSTATE*>(g->fpVidMem + d->dwOffset);
    ProcessRenderStates(*c, std::min(d->dwCount, fit), pairs);
    return Handled(&d->ddrval, DD_OK);
}
