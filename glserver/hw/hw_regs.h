// The VX4 engine as this server drives it: register names, the vertex register groups,
// the 16-byte display-list packet and the words the registers take. Every register offset
// counts from the register block (IcdBoardInfo word 4); the context keeps word 4 + 0x4000
// in `regBlock`, and every access goes through the MMIO accessors.
#pragma once

#include <bit>
#include <cstdint>

#include "plat/mmio.h"

// ---- registers ---------------------------------------------------------------------------
inline constexpr uint32_t REG_BASE = 0x4000;          // what `regBlock` adds to the register block
inline constexpr uint32_t REG_STATUS = 0x4008;        // busy while any of STATUS_BUSY_BITS (read only)
inline constexpr uint32_t REG_BUSY_COUNT = 0x400C;    // outstanding work, 0 when idle (read only)
inline constexpr uint32_t REG_DEST_FORMAT = 0x4020;
inline constexpr uint32_t REG_SRC_OFFSET = 0x4028;
inline constexpr uint32_t REG_DEST_OFFSET = 0x402C;
inline constexpr uint32_t REG_TEX_PITCH = 0x4038;
inline constexpr uint32_t REG_DEPTH_PITCH = 0x403C;
inline constexpr uint32_t REG_SRC_PITCH = 0x4040;
inline constexpr uint32_t REG_DEST_PITCH = 0x4044;
inline constexpr uint32_t REG_CMD_2D = 0x4048;
inline constexpr uint32_t REG_FG_COLOR = 0x4068;
inline constexpr uint32_t REG_PLANE_MASK = 0x4070;
inline constexpr uint32_t REG_BATCH_WORD = 0x4078;
inline constexpr uint32_t REG_CLIP_MIN = 0x4080;      // (x << 16) + y
inline constexpr uint32_t REG_CLIP_MAX = 0x4084;      // inclusive corner
inline constexpr uint32_t REG_2D_SRC_XY = 0x4088;
inline constexpr uint32_t REG_2D_DST_XY = 0x408C;     // a write starts the 2D operation
inline constexpr uint32_t REG_2D_SIZE = 0x4090;       // (width << 16) + height
inline constexpr uint32_t REG_2D_PARAM0 = 0x4094;     // always written 0
inline constexpr uint32_t REG_2D_PARAM1 = 0x4098;     // always written 0 (the DirectDraw driver's flip queue)
inline constexpr uint32_t REG_TEX_LEVEL0 = 0x40D0;    // levels 0 to 9, 4 bytes apart
inline constexpr uint32_t REG_DLP_START = 0x40F8;     // bit 30: the last start written is not taken yet
inline constexpr uint32_t REG_DLP_END = 0x40FC;       // bit 31: the processor has reached the end
inline constexpr uint32_t REG_DEPTH_OFFSET = 0x4100;
inline constexpr uint32_t REG_FOG_COLOR = 0x4124;
inline constexpr uint32_t REG_ALPHA_REF = 0x4128;
inline constexpr uint32_t REG_TEX_EXTRA = 0x412C;
inline constexpr uint32_t REG_PRIM_CMD = 0x4168;
inline constexpr uint32_t REG_FRAGMENT_OPS = 0x416C;
inline constexpr uint32_t REG_RENDER_MODE = 0x4170;
inline constexpr uint32_t REG_TEXTURE_MODE = 0x4174;
inline constexpr uint32_t REG_VERTEX0 = 0x417C;
inline constexpr uint32_t REG_VERTEX1 = 0x419C;
inline constexpr uint32_t REG_VERTEX2 = 0x41BC;
inline constexpr uint32_t REG_DRAW = 0x41DC;          // a write (of 0) draws from the vertex groups
inline constexpr uint32_t REG_TEX_ENV_COLOR = 0x41E0;

inline constexpr uint32_t REG_TEX_LEVEL(uint32_t level) { return REG_TEX_LEVEL0 + 4 * level; }

// ---- register words --------------------------------------------------------------------------
inline constexpr uint32_t STATUS_BUSY_BITS = 0x13;
inline constexpr uint32_t DLP_START_BUSY = 0x40000000u;
inline constexpr uint32_t DLP_END_REACHED = 0x80000000u;

inline constexpr uint32_t CMD_2D_DEFAULT = 0x10A01; // the display driver's default state
inline constexpr uint32_t CMD_2D_COPY = 0xC01;
inline constexpr uint32_t CMD_2D_FILL = 0x10C01;
inline constexpr uint32_t CMD_2D_TEXTURE_LOADED = 0xA; // after the texture registers, as the chip wants it
inline constexpr uint32_t CMD_2D_LINE = 0x10C02;     // a REG_2D_DST_XY write draws from REG_2D_SRC_XY to it
inline constexpr uint32_t CMD_2D_POLYLINE = 0x10C05; // each REG_2D_DST_XY write draws on from the last point

inline constexpr uint32_t DEST_FORMAT_16BPP = 0x3000000; // 5-6-5
inline constexpr uint32_t DEST_FORMAT_32BPP = 0x2000000;

// REG_BATCH_WORD: all ones while a batch owns the engine, 0 once it is given back.
inline constexpr uint32_t BATCH_WORD_OWNED = 0xFFFFFFFFu;
inline constexpr uint32_t BATCH_WORD_RELEASED = 0;
// REG_PLANE_MASK: every bit writable, or the bits of one channel (red, green, blue, alpha)
// of a 5-6-5 pixel (both pixels of the word) or of an 8-8-8-8 pixel.
inline constexpr uint32_t PLANE_MASK_ALL = 0xFFFFFFFFu;
inline constexpr uint32_t PLANE_MASK_565[3] = {0xF800F800u, 0x07E007E0u, 0x001F001Fu};
inline constexpr uint32_t PLANE_MASK_8888[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};

// REG_PRIM_CMD: the primitive code the emitter adds to `primCmdWord`, and the clip enable.
inline constexpr uint32_t PRIM_CMD_TRIANGLE = 0xC09;
inline constexpr uint32_t PRIM_CMD_LINE = 0x8000C08;
inline constexpr uint32_t PRIM_CMD_FLAT = 1u << 16;    // fill with REG_FG_COLOR, not the vertex colours
inline constexpr uint32_t PRIM_CMD_CLIP = 1u << 22;    // clip to REG_CLIP_MIN/MAX

// The chip's code of a compare function, in the render mode (depth) and the fragment word
// (alpha): NEVER 0, ALWAYS 1, LESS 2, LEQUAL 3, EQUAL 4, GEQUAL 5, GREATER 6, NOTEQUAL 7.

// REG_RENDER_MODE (`renderModeWord`).
inline constexpr uint32_t RENDER_DEPTH_TEST = 1u << 0;
inline constexpr uint32_t RENDER_DEPTH_WRITES_OFF = 1u << 1;
inline constexpr uint32_t RENDER_DEPTH_FUNC_SHIFT = 5;  // bits 5-7: depth compare code
inline constexpr uint32_t RENDER_DITHER = 1u << 16;
inline constexpr uint32_t RENDER_TEX_INTENSITY_BLEND = 1u << 17; // an intensity texture under BLEND
inline constexpr uint32_t RENDER_TEX_ENV_BLEND = 1u << 18;
inline constexpr uint32_t RENDER_GOURAUD = 1u << 24;    // interpolate the vertex colours
inline constexpr uint32_t RENDER_FOG = 1u << 27;
inline constexpr uint32_t RENDER_ALWAYS = (1u << 8) | (1u << 11) | (1u << 26); // set in every word
static_assert(RENDER_ALWAYS == 0x4000900 && (RENDER_ALWAYS | RENDER_GOURAUD) == 0x5000900);

// REG_FRAGMENT_OPS (`fragmentOpsWord`).
inline constexpr uint32_t FRAG_SRC_BLEND_SHIFT = 0;     // bits 0-2: source blend-factor code
inline constexpr uint32_t FRAG_DST_BLEND_SHIFT = 4;     // bits 4-6: destination blend-factor code
// Bit 8: set by the 16-bit polylines, and by the 16-bit points with blending, beside the
// primitive alpha they send in REG_ALPHA_REF.
inline constexpr uint32_t FRAG_PRIMITIVE_ALPHA = 1u << 8;
inline constexpr uint32_t FRAG_BLEND = 1u << 10;
inline constexpr uint32_t FRAG_ALPHA_FUNC_SHIFT = 16;   // bits 16-18: alpha compare code
inline constexpr uint32_t FRAG_ALPHA_TEST = 1u << 19;
// Texture application: the texture's colour (RGB and luminance textures, DECAL), its
// colour and alpha (textures with alpha under MODULATE and BLEND), and DECAL's alpha
// weighting, which comes with the colour bit.
inline constexpr uint32_t FRAG_TEX_COLOR = 1u << 24;
inline constexpr uint32_t FRAG_TEX_COLOR_ALPHA = 1u << 25;
inline constexpr uint32_t FRAG_TEX_DECAL_ALPHA = 1u << 26;
static_assert((FRAG_TEX_COLOR | FRAG_TEX_DECAL_ALPHA) == 0x5000000);

// REG_TEXTURE_MODE (`textureModeWord`). Bits 0 and 6 belong to the textured emitters,
// which set them in every word they send (TEXMODE_EMITTER).
inline constexpr uint32_t TEXMODE_MIPMAP = 1u << 1;
inline constexpr uint32_t TEXMODE_MAG_NEAREST = 1u << 2;
inline constexpr uint32_t TEXMODE_MIN_NOT_LINEAR = 1u << 4;
inline constexpr uint32_t TEXMODE_MODULATE = 1u << 5;
inline constexpr uint32_t TEXMODE_BORDER = 1u << 7;
inline constexpr uint32_t TEXMODE_CLAMP_S = 1u << 8;
inline constexpr uint32_t TEXMODE_CLAMP_T = 1u << 9;
inline constexpr uint32_t TEXMODE_MAX_LEVEL_SHIFT = 12; // the maximum level, when mipmapped
inline constexpr uint32_t TEXMODE_WIDTH_SHIFT = 16;     // bits 16-19: log2 of the width
inline constexpr uint32_t TEXMODE_HEIGHT_SHIFT = 20;    // bits 20-23: log2 of the height
inline constexpr uint32_t TEXMODE_FORMAT_SHIFT = 24;    // bits 24-29: texel format code
inline constexpr uint32_t TEXMODE_ALWAYS = 3u << 30;    // set in every word
inline constexpr uint32_t TEXMODE_EMITTER = (1u << 0) | (1u << 6);
// A texture's word before its filters, wraps and sizes: nearest filtering both ways.
inline constexpr uint32_t TEXMODE_BASE = TEXMODE_ALWAYS | TEXMODE_MIN_NOT_LINEAR | TEXMODE_MAG_NEAREST;
static_assert(TEXMODE_BASE == 0xC0000014u);

// REG_ALPHA_REF: the alpha-test reference byte in bits 16-23.
inline constexpr uint32_t ALPHA_REF_SHIFT = 16;

// Texel formats in bits 24-29 of REG_TEXTURE_MODE.
inline constexpr uint32_t TEXFMT_RGB565 = 0x12;
inline constexpr uint32_t TEXFMT_ARGB8888 = 0x14;
inline constexpr uint32_t TEXFMT_A8 = 0x21;
inline constexpr uint32_t TEXFMT_L8 = 0x25;
inline constexpr uint32_t TEXFMT_LA88 = 0x2A;
inline constexpr uint32_t TEXFMT_I8 = 0x2D;

// 2D positions (x, y) and sizes (width, height), packed with plain integer addition.
inline constexpr uint32_t Pack2D(int32_t hi, int32_t lo) { return ((uint32_t)hi << 16) + (uint32_t)lo; }

// ---- vertex register groups -------------------------------------------------------------------
// Group k starts at REG_VERTEX0 + 0x20 × k; X, Y, W, S, T are floats, Z the depth word as it
// comes, ARGB the packed colour, fog the factor in its top byte.
struct VertexSlot {
    uint32_t x, y, z, w, argb, fog, s, t;
};
static_assert(sizeof(VertexSlot) == 0x20, "a vertex group is eight registers");

inline constexpr uint32_t VS_X = 0x00, VS_Y = 0x04, VS_Z = 0x08, VS_W = 0x0C;
inline constexpr uint32_t VS_ARGB = 0x10, VS_FOG = 0x14, VS_S = 0x18, VS_T = 0x1C;
inline constexpr uint32_t REG_VERTEX(uint32_t k) { return REG_VERTEX0 + 0x20 * k; }

inline constexpr uint32_t REG_V0_X = REG_VERTEX0 + VS_X, REG_V0_Y = REG_VERTEX0 + VS_Y, REG_V0_Z = REG_VERTEX0 + VS_Z;
inline constexpr uint32_t REG_V0_W = REG_VERTEX0 + VS_W, REG_V0_ARGB = REG_VERTEX0 + VS_ARGB;
inline constexpr uint32_t REG_V0_FOG = REG_VERTEX0 + VS_FOG, REG_V0_S = REG_VERTEX0 + VS_S, REG_V0_T = REG_VERTEX0 + VS_T;
inline constexpr uint32_t REG_V1_X = REG_VERTEX1 + VS_X, REG_V1_Y = REG_VERTEX1 + VS_Y, REG_V1_Z = REG_VERTEX1 + VS_Z;
inline constexpr uint32_t REG_V1_W = REG_VERTEX1 + VS_W, REG_V1_ARGB = REG_VERTEX1 + VS_ARGB;
inline constexpr uint32_t REG_V1_FOG = REG_VERTEX1 + VS_FOG, REG_V1_S = REG_VERTEX1 + VS_S, REG_V1_T = REG_VERTEX1 + VS_T;
inline constexpr uint32_t REG_V2_X = REG_VERTEX2 + VS_X, REG_V2_Y = REG_VERTEX2 + VS_Y, REG_V2_Z = REG_VERTEX2 + VS_Z;
inline constexpr uint32_t REG_V2_W = REG_VERTEX2 + VS_W, REG_V2_ARGB = REG_VERTEX2 + VS_ARGB;
inline constexpr uint32_t REG_V2_FOG = REG_VERTEX2 + VS_FOG, REG_V2_S = REG_VERTEX2 + VS_S, REG_V2_T = REG_VERTEX2 + VS_T;

// A float register value as the chip takes it.
inline uint32_t FloatWord(float f) { return std::bit_cast<uint32_t>(f); }

// ---- display-list packets ----------------------------------------------------------------------
// Four words: a header naming three registers, then one value for each. Header byte k is
// the register index of slot k; bit 4 + k of byte 3 selects page 0x4100 for it. A slot
// that carries nothing names REG_NONE and its data word is left unwritten.
struct DlpPacket {
    uint32_t header;
    uint32_t data[3];
};
static_assert(sizeof(DlpPacket) == 16, "a display-list packet is 16 bytes");

inline constexpr uint32_t REG_NONE = REG_BUSY_COUNT; // index 0x0C, page 0x4000: an empty slot
inline constexpr uint32_t DLP_MARKER_HEADER = 0x800C0C0Cu; // the display driver's swap marker

inline constexpr uint32_t DlpSlot(uint32_t reg, uint32_t k) {
    return ((reg & 0xFF) << (8 * k)) | (((reg >> 8) & 1) << (28 + k));
}
// The header of a packet writing r0, r1 and r2 in that order.
inline constexpr uint32_t DlpHeader(uint32_t r0, uint32_t r1 = REG_NONE, uint32_t r2 = REG_NONE) {
    return DlpSlot(r0, 0) | DlpSlot(r1, 1) | DlpSlot(r2, 2);
}
static_assert(DlpHeader(REG_V0_X, REG_V0_Y, REG_V0_Z) == 0x7084807C);
static_assert(DlpHeader(REG_ALPHA_REF, REG_FRAGMENT_OPS, REG_DEST_FORMAT) == 0x30206C28);
static_assert(DlpHeader(REG_BATCH_WORD) == 0x000C0C78);

// ---- direct register access ---------------------------------------------------------------------
// `regBlock` is the register block + REG_BASE, as the context keeps it.
inline void HwWriteReg(uintptr_t regBlock, uint32_t reg, uint32_t value) { RegWrite32(regBlock, reg - REG_BASE, value); }
inline uint32_t HwReadReg(uintptr_t regBlock, uint32_t reg) { return RegRead32(regBlock, reg - REG_BASE); }
// The top byte of a register, as the waits on the display-list bits read it.
inline uint8_t HwReadRegTop(uintptr_t regBlock, uint32_t reg) { return RegRead8(regBlock, reg - REG_BASE + 3); }
