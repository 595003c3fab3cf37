// The VX4 registers as the DirectDraw driver uses them: the shared engine interface
// (drv/vx4_regs.h), the registers only this driver gives a meaning, the packet headers it
// writes and its register accessors. Offsets count from the register block
// (DriverSharedData word 481).
#pragma once

#include "drv/vx4_regs.h"
#include "plat/mmio.h"

// ---- registers only the DirectDraw driver uses ---------------------------------------------
// Write: board offset of the visible surface. Read: DISPLAY_START_PENDING while a change
// has not reached the display, DISPLAY_ACTIVE clear during the vertical blank.
inline constexpr uint32_t REG_DISPLAY_START = 0x28;
inline constexpr uint32_t REG_SCAN_BASE = 0x44;   // the scan line is REG_SCAN_COUNT − REG_SCAN_BASE
inline constexpr uint32_t REG_SCAN_COUNT = 0x50;  // raster counter
inline constexpr uint32_t REG_YUV_CONTROL = 0x2000; // YUV_CONTROL_READY: takes a new value
inline constexpr uint32_t REG_YUV_EXTRA = 0x2024;
inline constexpr uint32_t REG_TILE_STEP = 0x4050; // written 10 and 9 around each tile of a tiled stretch
inline constexpr uint32_t REG_COLOR_KEY = 0x4074; // colour key of 2D and textured blits
// The number of the last Direct3D batch the chip finished (the end of each batch writes it).
// It only chooses which texture copy to evict (the one the chip left longest ago); whether
// memory may go to its next owner is the ring's numbers' business (drv/vx4_ring.h).
inline constexpr uint32_t REG_FENCE = 0x411C;
inline constexpr uint32_t REG_PATTERN_MASK = 0x4078;   // all ones with every point and line command
inline constexpr uint32_t REG_PALETTE_OFFSET = 0x4118; // texture palette, loaded by REG_CMD_2D command 11
inline constexpr uint32_t REG_COLOR_KEY_LOW = 0x4160;  // texture colour-key range
inline constexpr uint32_t REG_COLOR_KEY_HIGH = 0x4164;
inline constexpr uint32_t REG_3D_BLOCK = 0x4000;  // what the cached 3D block address adds
inline constexpr uint32_t REG_BM_SOURCE = 0x80D0; // bus-master copy: bus address of the source
inline constexpr uint32_t REG_BM_DEST = 0x80D4;   // board offset of the destination
inline constexpr uint32_t REG_BM_CONTROL = 0x80D8; // (bytes / 8) + BM_START starts; BM_BUSY, BM_DONE

inline constexpr uint32_t DISPLAY_START_PENDING = 0x80;
inline constexpr uint32_t DISPLAY_ACTIVE = 0x20000000;
inline constexpr uint32_t YUV_CONTROL_READY = 0x100;
inline constexpr uint32_t YUV_CONTROL_UYVY = 0x8100000;
inline constexpr uint32_t YUV_CONTROL_YUY2 = 0x8120000;
inline constexpr uint32_t YUV_EXTRA_LOCKED = 0xFFFFFFFFu;
inline constexpr uint32_t BM_START = 0x1000000;
inline constexpr uint32_t BM_BUSY = 0x10000000;
inline constexpr uint32_t BM_DONE = 0x20000000;

// Fields of the 3D words that more than one file of the driver sets or tests.
inline constexpr uint32_t RM_DEPTH_TEST = 0x1, RM_COLOR_KEY_BITS = 0xC000, RM_FOG = 0x8000000; // REG_RENDER_MODE
inline constexpr uint32_t FO_BLEND = 0x400;                                                  // REG_FRAGMENT_OPS
inline constexpr uint32_t TM_ENABLE = 0x1, TM_MIPMAPPED = 0x2;                                // REG_TEXTURE_MODE
// REG_RENDER_MODE of the driver's own textured draws into a surface (automatic mip levels, the
// filter of a supersampled scene).
inline constexpr uint32_t RM_ENGINE_DRAW = 0x960;
// The 3D engine's coordinates run from 0 to 4095: it reaches no pixel of a surface beyond
// this many each way, and its clip rectangle (REG_CLIP_MIN, REG_CLIP_MAX, enabled by
// CMD_CLIP in the primitive command) keeps its pixels inside the surface it draws into.
inline constexpr uint32_t ENGINE_SPAN = 4096;
inline constexpr uint32_t CMD_CLIP = 1u << 22;
// The primitive command's last-pixel bit: lines leave their end pixel out.
inline constexpr uint32_t CMD_LAST_PIXEL_OFF = 1u << 26;
// REG_CMD_2D commands: triangles, and the texture state that precedes an engine-made pass
// (written to REG_2D_DST_XY too by the textured blits).
inline constexpr uint32_t CMD_TRIANGLES = 9;
inline constexpr uint32_t CMD_TEXTURE_STATE = 10;

// The queued display start that a flip packet writes to REG_FLIP_QUEUE: the board offset
// and a 7-bit sequence number.
inline constexpr uint32_t FLIP_OFFSET_MASK = 0x1FFFFFF;
inline constexpr uint32_t FLIP_SEQUENCE_SHIFT = 25;

// ---- packet headers ------------------------------------------------------------------------------
// This driver's headers count the registers they name (1 to 3) and leave unused slots 0.
inline constexpr uint32_t DdHeader(uint32_t r0) { return DlpSlot(r0, 0) | (1u << DLP_COUNT_SHIFT); }
inline constexpr uint32_t DdHeader(uint32_t r0, uint32_t r1) {
    return DlpSlot(r0, 0) | DlpSlot(r1, 1) | (2u << DLP_COUNT_SHIFT);
}
inline constexpr uint32_t DdHeader(uint32_t r0, uint32_t r1, uint32_t r2) {
    return DlpSlot(r0, 0) | DlpSlot(r1, 1) | DlpSlot(r2, 2) | (3u << DLP_COUNT_SHIFT);
}
// The form with the count field 0 (all three), as the textured blits' vertex packets carry it.
inline constexpr uint32_t DdHeaderAll(uint32_t r0, uint32_t r1, uint32_t r2) {
    return DlpSlot(r0, 0) | DlpSlot(r1, 1) | DlpSlot(r2, 2);
}
static_assert(DdHeader(REG_FLIP_QUEUE) == 0x04000098);
static_assert(DdHeader(REG_CMD_2D, REG_DEST_FORMAT, REG_SRC_OFFSET) == 0x0C282048);
static_assert(DdHeader(REG_CMD_2D, REG_2D_DST_XY) == 0x08008C48);
static_assert(DdHeader(REG_FRAGMENT_OPS, REG_DEST_FORMAT, REG_SRC_OFFSET) == 0x1C28206C);
static_assert(DdHeader(REG_V0_X, REG_V0_Y, REG_V0_Z) == 0x7C84807C);
static_assert(DdHeader(REG_DRAW) == 0x140000DC);
static_assert(DdHeader(REG_TEX_LEVEL0, REG_DRAW) == 0x2800DCD0);
static_assert(DdHeaderAll(REG_V0_S, REG_V2_S, REG_V1_S) == 0x70B4D494);
