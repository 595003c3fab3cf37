// The VX4 engine as this server drives it: the registers and words only the server uses, and
// its packet headers, over the engine interface both products share. Every register offset
// counts from the register block (IcdBoardInfo word 4); the context keeps word 4 + 0x4000
// in `regBlock`, and every access goes through the MMIO accessors.
#pragma once

#include <cstdint>

#include "drv/vx4_regs.h"
#include "plat/mmio.h"

// ---- registers ---------------------------------------------------------------------------
// The registers the DirectDraw driver programs too, their words, the texel formats, the vertex
// groups and the packet come from the engine interface (drv/vx4_regs.h); these are the
// server's own.
inline constexpr uint32_t REG_BASE = 0x4000;          // what `regBlock` adds to the register block
inline constexpr uint32_t REG_PLANE_MASK = 0x4070;
inline constexpr uint32_t REG_BATCH_WORD = 0x4078;
inline constexpr uint32_t REG_PRIM_CMD = 0x4168;
inline constexpr uint32_t REG_TEX_ENV_COLOR = 0x41E0;
// The server writes both second 2D parameters 0 with every 2D set-up: the copy direction
// (top to bottom, left to right) and the DirectDraw driver's flip queue register.
inline constexpr uint32_t REG_2D_PARAM0 = REG_2D_DIRECTION;
inline constexpr uint32_t REG_2D_PARAM1 = REG_FLIP_QUEUE;

// ---- register words --------------------------------------------------------------------------
inline constexpr uint32_t CMD_2D_DEFAULT = 0x10A01; // the display driver's default state
inline constexpr uint32_t CMD_2D_TEXTURE_LOADED = 0xA; // after the texture registers, as the chip wants it
inline constexpr uint32_t CMD_2D_LINE = 0x10C02;     // a REG_2D_DST_XY write draws from REG_2D_SRC_XY to it
inline constexpr uint32_t CMD_2D_POLYLINE = 0x10C05; // each REG_2D_DST_XY write draws on from the last point
inline constexpr uint32_t DEST_FORMAT_16BPP = DEST_FORMAT_565;
// Bits 22 and 23 of the destination format, set by the NT build for board variant 1.
inline constexpr uint32_t DEST_FORMAT_NT_MASK_BITS = 0x00C00000u;
inline constexpr uint32_t kNtVariantMaskedDestination = 1;
inline constexpr uint32_t kNtVariantMaskOffChip = 2;
// The partial-colour-mask mode of a batch: with a channel masked off, the chip draws
// through the destination's mask bits, draws nothing (software does), or draws while
// depth testing is off.
inline constexpr uint32_t COLOR_MASK_DESTINATION_BITS = 0;
inline constexpr uint32_t COLOR_MASK_OFF_CHIP = 1;
inline constexpr uint32_t COLOR_MASK_ON_CHIP = 2;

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
inline constexpr uint32_t TEXMODE_ONE_LEVEL = 1u << 3;     // two-pass trilinear: each pass filters one level
inline constexpr uint32_t TEXMODE_MIN_NOT_LINEAR = 1u << 4;
inline constexpr uint32_t TEXMODE_MODULATE = 1u << 5;
inline constexpr uint32_t TEXMODE_BORDER = 1u << 7;
inline constexpr uint32_t TEXMODE_CLAMP_S = 1u << 8;
inline constexpr uint32_t TEXMODE_CLAMP_T = 1u << 9;
inline constexpr uint32_t TEXMODE_SECOND_LEVEL = 1u << 10; // two-pass trilinear: the pass of the next level
inline constexpr uint32_t TEXMODE_MAX_LEVEL_SHIFT = 12; // the maximum level, when mipmapped
inline constexpr uint32_t TEXMODE_WIDTH_SHIFT = 16;     // bits 16-19: log2 of the width
inline constexpr uint32_t TEXMODE_HEIGHT_SHIFT = 20;    // bits 20-23: log2 of the height
inline constexpr uint32_t TEXMODE_ALWAYS = 3u << 30;    // set in every word
inline constexpr uint32_t TEXMODE_EMITTER = (1u << 0) | (1u << 6);
// A texture's word before its filters, wraps and sizes: nearest filtering both ways.
inline constexpr uint32_t TEXMODE_BASE = TEXMODE_ALWAYS | TEXMODE_MIN_NOT_LINEAR | TEXMODE_MAG_NEAREST;
static_assert(TEXMODE_BASE == 0xC0000014u);

// REG_ALPHA_REF: the alpha-test reference byte in bits 16-23.
inline constexpr uint32_t ALPHA_REF_SHIFT = 16;

// ---- display-list packets ----------------------------------------------------------------------
// The server's headers leave the count field 0 (all three slots); a slot that carries nothing
// names REG_EMPTY_SLOT and its data word is left unwritten. (Not REG_NONE: the registry's
// header defines that name as a macro, and a file may include both.)
inline constexpr uint32_t REG_EMPTY_SLOT = REG_BUSY_COUNT; // index 0x0C, page 0x4000: an empty slot
inline constexpr uint32_t DLP_MARKER_HEADER = 0x800C0C0Cu; // the display driver's swap marker
inline constexpr uint32_t DLP_MARKER_HEADER_NT = 0x000C0C0Cu; // the NT build's form of it

// The header of a packet writing r0, r1 and r2 in that order.
inline constexpr uint32_t DlpHeader(uint32_t r0, uint32_t r1 = REG_EMPTY_SLOT, uint32_t r2 = REG_EMPTY_SLOT) {
    return DlpSlot(r0, 0) | DlpSlot(r1, 1) | DlpSlot(r2, 2);
}
static_assert(DlpHeader(REG_V0_X, REG_V0_Y, REG_V0_Z) == 0x7084807C);
static_assert(DlpHeader(REG_ALPHA_REF, REG_FRAGMENT_OPS, REG_DEST_FORMAT) == 0x30206C28);
static_assert(DlpHeader(REG_BATCH_WORD) == 0x000C0C78);

// ---- direct register access ---------------------------------------------------------------------
// `regBlock` is the register block + REG_BASE, as the context keeps it.
inline void HwWriteReg(uintptr_t regBlock, uint32_t reg, uint32_t value) { RegWrite32(regBlock, reg - REG_BASE, value); }
inline uint32_t HwReadReg(uintptr_t regBlock, uint32_t reg) { return RegRead32(regBlock, reg - REG_BASE); }
