// The 3D engine's words as the chip decodes them: the fields of the primitive command, the
// render mode, the fragment operations and the texture mode, and the registers only the
// drawing engine reads. The drivers name the words they write in their own headers; this is
// the chip's side of the same bits, including the ones a driver only ever sets as a
// constant (the blit mode and floating-point depth) that tell the two drivers' words apart.
#pragma once

#include <cstdint>

#include "drv/vx4_regs.h"

namespace sim::chip {

// ---- registers the drawing engine reads beyond the shared interface ------------------------------
constexpr uint32_t REG_PALETTE_OFFSET = 0x4118; // board offset of 256 palette words, taken by 2D command 11
constexpr uint32_t REG_TEX_KEY_LOW = 0x4160;    // texel colour-key range, 0x00RRGGBB
constexpr uint32_t REG_TEX_KEY_HIGH = 0x4164;

// ---- the primitive command: REG_PRIM_CMD, or REG_CMD_2D with a primitive code -------------------
constexpr uint32_t CMD_CODE_MASK = 0xFF;
constexpr uint32_t CMD_LINE = 0x08;     // a line from vertex group 1 to group 2
constexpr uint32_t CMD_TRIANGLE = 0x09; // the triangle of groups 0, 1, 2 (a rectangle in the blit mode)
constexpr uint32_t CMD_ROP_SHIFT = 8;   // bits 8-11: the raster operation against the destination
constexpr uint32_t CMD_ROP_COPY = 0xC;
constexpr uint32_t CMD_FLAT = 1u << 16;          // fill with REG_FG_COLOR
constexpr uint32_t CMD_CLIP = 1u << 22;          // clip to REG_CLIP_MIN .. REG_CLIP_MAX
constexpr uint32_t CMD_NO_LAST_PIXEL = 1u << 26; // lines leave out their end pixel

// The 2D commands a REG_2D_DST_XY write starts (low byte of REG_CMD_2D).
constexpr uint32_t CMD_2D_BLIT = 0x01;    // fill or copy
constexpr uint32_t CMD_2D_LINE = 0x02;    // REG_2D_SRC_XY to REG_2D_DST_XY
constexpr uint32_t CMD_2D_POLYLINE = 0x05; // the last point to REG_2D_DST_XY
constexpr uint32_t CMD_2D_PALETTE = 0x0B; // take the texture palette at REG_PALETTE_OFFSET

// The 2D line engine's points: x in bits 16-27, y in bits 0-11.
constexpr uint32_t POINT_2D_MASK = 0xFFF;

// ---- REG_RENDER_MODE ---------------------------------------------------------------------------
constexpr uint32_t RENDER_DEPTH_TEST = 1u << 0;
constexpr uint32_t RENDER_DEPTH_WRITES_OFF = 1u << 1;
constexpr uint32_t RENDER_FOG_TABLE = 1u << 4;  // with RENDER_FOG: the factor from the fog table
constexpr uint32_t RENDER_DEPTH_FUNC_SHIFT = 5; // bits 5-7: compare code
constexpr uint32_t RENDER_TEX_KEY = 1u << 15;   // texels inside the key range are not drawn
constexpr uint32_t RENDER_DITHER = 1u << 16;
constexpr uint32_t RENDER_TEX_INTENSITY_BLEND = 1u << 17;
constexpr uint32_t RENDER_TEX_ENV_BLEND = 1u << 18;
constexpr uint32_t RENDER_GOURAUD = 1u << 24;
constexpr uint32_t RENDER_SPECULAR = 1u << 25; // adds the fog word's low 24 bits
constexpr uint32_t RENDER_FOG = 1u << 27;
// The blit mode of the DirectDraw driver's textured copies: the three vertices are a
// rectangle's corner and its two neighbours (how its texture coordinates count is the
// texture mode's TEX_NORMALISED).
constexpr uint32_t RENDER_BLIT = 1u << 28;
// Z is a float in [0, 1] (the Direct3D words); without it Z is a depth-buffer value.
constexpr uint32_t RENDER_FLOAT_DEPTH = 1u << 30;

// Compare codes of the depth and alpha tests.
enum CompareCode : uint32_t { NEVER, ALWAYS, LESS, LEQUAL, EQUAL, GEQUAL, GREATER, NOTEQUAL };

// ---- REG_FRAGMENT_OPS -----------------------------------------------------------------------------
constexpr uint32_t FRAG_SRC_SHIFT = 0; // bits 0-3: source factor code
constexpr uint32_t FRAG_DST_SHIFT = 4; // bits 4-7: destination factor code
constexpr uint32_t FRAG_FACTOR_MASK = 0xF;
constexpr uint32_t FRAG_PRIMITIVE_ALPHA = 1u << 8; // alpha from REG_ALPHA_REF's primitive alpha
constexpr uint32_t FRAG_BLEND = 1u << 10;
constexpr uint32_t FRAG_ALPHA_FUNC_SHIFT = 16;
constexpr uint32_t FRAG_ALPHA_TEST = 1u << 19;
constexpr uint32_t FRAG_TEX_COLOR = 1u << 24;       // colour from the texture, alpha from the fragment
constexpr uint32_t FRAG_TEX_COLOR_ALPHA = 1u << 25; // alpha is the fragment's times the texel's
constexpr uint32_t FRAG_TEX_DECAL_ALPHA = 1u << 26; // the texel's colour weighted by its alpha

// Blend factor codes (source: 8 is the saturated source alpha).
enum FactorCode : uint32_t {
    F_ZERO, F_ONE, F_COLOR, F_ONE_MINUS_COLOR, F_SRC_ALPHA, F_ONE_MINUS_SRC_ALPHA, F_DST_ALPHA,
    F_ONE_MINUS_DST_ALPHA, F_SRC_ALPHA_SATURATE
};

// REG_ALPHA_REF: the reference byte in bits 16-23; the primitive alpha in bits 3-7 (direct
// writes) or 11-15 (display-list packets).
constexpr uint32_t ALPHA_REF_SHIFT = 16;

// ---- REG_TEXTURE_MODE -------------------------------------------------------------------------------
constexpr uint32_t TEX_ON = 1u << 0;
constexpr uint32_t TEX_MIPMAP = 1u << 1;
constexpr uint32_t TEX_MAG_NEAREST = 1u << 2;
constexpr uint32_t TEX_MIP_BLEND = 1u << 3; // one pass of a two-level blend: the level weight is the fog factor
// The Direct3D words: the filter within a level when minifying is NEAREST. The OpenGL words
// (TEX_MIN_NOT_LINEAR_FORM) set it for every minification filter but LINEAR, mipmapped or
// not, so there it picks NEAREST only for a texture without levels.
constexpr uint32_t TEX_MIN_NEAREST = 1u << 4;
constexpr uint32_t TEX_MODULATE = 1u << 5;
constexpr uint32_t TEX_PERSPECTIVE = 1u << 6;
constexpr uint32_t TEX_BORDER = 1u << 7; // a clamped axis reads the border colour (REG_TEX_EXTRA) outside
constexpr uint32_t TEX_CLAMP_S = 1u << 8;
constexpr uint32_t TEX_CLAMP_T = 1u << 9;
constexpr uint32_t TEX_MIP_BLEND_COARSE = 1u << 10; // the second pass: the coarser level
constexpr uint32_t TEX_MAX_LEVEL_SHIFT = 12;        // bits 12-15
// Set in every word of the OpenGL driver, never by the Direct3D driver: TEX_MIN_NEAREST says
// only "minification filter not LINEAR". Such a word names no filter within a level for
// its mipmap filters (NEAREST_MIPMAP_NEAREST and LINEAR_MIPMAP_NEAREST send the same
// word, and the two-pass blends exist to filter linearly): the chip filters linearly.
constexpr uint32_t TEX_MIN_NOT_LINEAR_FORM = 1u << 30;
// Texture coordinates run from 0 to 1 across the texture; without it they count level-0
// texels. The render mode plays no part: the Direct3D driver draws its automatic mip
// levels (normalised) and the filter of a supersampled scene (in texels) under one render
// mode, 0x960, and tells them apart only by this bit of their texture words. Every word
// of the 3D paths sets it (the OpenGL server's, the Direct3D driver's bound textures, the
// mip levels); the textured blits and the scene filter leave it clear.
constexpr uint32_t TEX_NORMALISED = 1u << 31;
constexpr uint32_t TEX_WIDTH_SHIFT = 16;            // bits 16-19: log2 of the width
constexpr uint32_t TEX_HEIGHT_SHIFT = 20;           // bits 20-23: log2 of the height
constexpr uint32_t TEX_LEVELS = 10;

} // namespace sim::chip
