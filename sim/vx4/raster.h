// The VX4's drawing engine: triangles, rectangles and lines from the vertex groups, and the
// 2D engine's lines, drawn into board memory by the chip's rules:
//
// - Pixel (x, y) of a destination is sampled at the point (x, y): vertex coordinates count
//   from pixel centres. A sample on a triangle's edge belongs to it when the edge is a top
//   edge (horizontal, the triangle below it) or a left edge, so triangles that share an edge
//   never both draw a pixel.
// - Colours, depth and the fog factor are interpolated linearly across the screen; table fog
//   (render-mode bit 4) takes the factor from the fog table by the pixel's depth instead; with
//   texture-mode bit 6 the texture coordinates are divided by the interpolated W per pixel
//   (perspective-correct), otherwise interpolated linearly.
// - A line covers one pixel per whole step along its major axis, from its first end rounded
//   to its last end rounded (that one left out under command bit 26); the 2D engine's lines
//   are Bresenham lines between whole points that leave their end point out.
// - Textures: normalised coordinates (texture-mode bit 31) address texel centres at
//   (i + 0.5) / size; without that bit coordinates count level-0 texels and address their
//   centres at whole numbers, whatever the render mode. The level of detail is taken per
//   pixel from the larger of the coordinates' two screen derivatives, in level-0 texels.
//
// Nothing is drawn outside board memory; a draw that reaches past it reports it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace sim::raster {

using Palette = std::array<uint32_t, 256>;

// The chip's fog table: entry i is the fog factor (0: all fog colour, 255: none) at the i-th
// of 64 equal steps of depth from 0 to the depth range's end, between them linear.
constexpr uint32_t kFogTableEntries = 65;

// Everything the engine takes at a REG_DRAW write.
struct DrawJob {
    uint32_t command; // the primitive command last given (REG_PRIM_CMD or REG_CMD_2D)
    uint32_t renderMode, fragmentOps, textureMode;
    uint32_t fgColor, alphaRef, fogColor, envColor, borderColor;
    uint32_t destOffset, destPitch, destFormat, depthOffset, depthPitch;
    uint32_t clipMin, clipMax, planeMask, colorKey, texKeyLow, texKeyHigh;
    uint32_t texPitch, texLevel[10];
    uint32_t vertex[3][8]; // X Y Z W ARGB fog S T of each group
    std::shared_ptr<const Palette> palette;
    // The fog-table memory, read when the draw runs (the driver rewrites it only while the
    // engine is idle).
    const uint8_t* fogTable;
};

// One line of the 2D line engine, between two packed points.
struct Line2DJob {
    uint32_t cmd, fgColor, alphaRef, fragmentOps, planeMask;
    uint32_t destOffset, destPitch, destFormat;
    uint32_t from, to;
};

// Board memory as the engine reaches it.
struct Memory {
    uint8_t* base;
    uint32_t size;
    uint32_t bytesPerPixel; // of the display mode: 1, 2 or 4
};

// Draw into memory; false when some pixel, depth value or texel lay outside it (skipped).
bool Draw(const Memory& memory, const DrawJob& job);
bool DrawLine2D(const Memory& memory, const Line2DJob& job);

} // namespace sim::raster
