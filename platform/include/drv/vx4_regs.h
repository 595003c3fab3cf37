// The VX4 engine interface that both products program, the OpenGL server and the
// DirectDraw driver: the registers both write (offsets from the chip's register block),
// the words they take, the texel format codes, the three vertex register groups and the
// 16-byte display-list packet. Registers only one product gives a meaning are named in that
// product's own header. Every access goes through the MMIO accessors (plat/mmio.h).
#pragma once

#include <bit>
#include <cstdint>

// ---- registers ---------------------------------------------------------------------------
inline constexpr uint32_t REG_STATUS = 0x4008;        // busy while any of STATUS_BUSY_BITS (read only)
inline constexpr uint32_t REG_BUSY_COUNT = 0x400C;    // outstanding work: 0 idle, bit 0 busy, all ones: no engine
inline constexpr uint32_t REG_DEST_FORMAT = 0x4020;   // bits 24-25 pixel format (DEST_FORMAT_*)
inline constexpr uint32_t REG_SRC_OFFSET = 0x4028;
inline constexpr uint32_t REG_DEST_OFFSET = 0x402C;
inline constexpr uint32_t REG_TEX_PITCH = 0x4038;
inline constexpr uint32_t REG_DEPTH_PITCH = 0x403C;
inline constexpr uint32_t REG_SRC_PITCH = 0x4040;
inline constexpr uint32_t REG_DEST_PITCH = 0x4044;
inline constexpr uint32_t REG_CMD_2D = 0x4048;
inline constexpr uint32_t REG_FG_COLOR = 0x4068;
inline constexpr uint32_t REG_CLIP_MIN = 0x4080;      // (x << 16) | y
inline constexpr uint32_t REG_CLIP_MAX = 0x4084;      // inclusive corner
inline constexpr uint32_t REG_2D_SRC_XY = 0x4088;
inline constexpr uint32_t REG_2D_DST_XY = 0x408C;     // a write starts the 2D operation
inline constexpr uint32_t REG_2D_SIZE = 0x4090;       // (width << 16) | height
// Bit 0 copies bottom to top, bit 1 right to left; both products leave it 0.
inline constexpr uint32_t REG_2D_DIRECTION = 0x4094;
// The DirectDraw driver's flip packet writes the queued display start here and the driver
// copies each new value it reads into the display start. The OpenGL server's 2D set-up and
// swaps write 0 here as a second 2D parameter: on a board running both, a flip queued by the
// DirectDraw driver can read back 0 after an OpenGL swap (the DirectDraw driver copes).
inline constexpr uint32_t REG_FLIP_QUEUE = 0x4098;
inline constexpr uint32_t REG_TEX_LEVEL0 = 0x40D0;    // levels 0 to 9, 4 bytes apart
inline constexpr uint32_t REG_DLP_START = 0x40F8;     // bit 30: the last start written is not taken yet
inline constexpr uint32_t REG_DLP_END = 0x40FC;       // bit 31: the processor has reached the end
inline constexpr uint32_t REG_DEPTH_OFFSET = 0x4100;
inline constexpr uint32_t REG_FOG_COLOR = 0x4124;
inline constexpr uint32_t REG_ALPHA_REF = 0x4128;
inline constexpr uint32_t REG_TEX_EXTRA = 0x412C;
inline constexpr uint32_t REG_FRAGMENT_OPS = 0x416C;
inline constexpr uint32_t REG_RENDER_MODE = 0x4170;
inline constexpr uint32_t REG_TEXTURE_MODE = 0x4174;
inline constexpr uint32_t REG_VERTEX0 = 0x417C;
inline constexpr uint32_t REG_VERTEX1 = 0x419C;
inline constexpr uint32_t REG_VERTEX2 = 0x41BC;
inline constexpr uint32_t REG_DRAW = 0x41DC;          // a write draws from the vertex groups

inline constexpr uint32_t REG_TEX_LEVEL(uint32_t level) { return REG_TEX_LEVEL0 + 4 * level; }

// ---- register words ------------------------------------------------------------------------
inline constexpr uint32_t STATUS_BUSY_BITS = 0x13;
inline constexpr uint32_t BUSY_COUNT_BUSY = 0x1;
inline constexpr uint32_t BUSY_COUNT_NO_ENGINE = 0xFFFFFFFFu;
inline constexpr uint32_t DLP_START_BUSY = 0x40000000u;
inline constexpr uint32_t DLP_END_REACHED = 0x80000000u;

inline constexpr uint32_t CMD_2D_OPERATION = 0x1;     // low byte 1: REG_2D_DST_XY starts a 2D operation
inline constexpr uint32_t CMD_2D_CODE_MASK = 0xFF;    // the low byte: what a REG_2D_DST_XY write starts
inline constexpr uint32_t CMD_2D_CODE_LINE = 0x02;    // a line from REG_2D_SRC_XY to REG_2D_DST_XY
inline constexpr uint32_t CMD_2D_CODE_POLYLINE = 0x05; // a line on from where the last line stopped
inline constexpr uint32_t POINT_2D_FIELD = 0xFFF;     // a 2D line's point: x in bits 16-27, y in bits 0-11
inline constexpr uint32_t CMD_2D_SOLID = 0x10000;     // the source is REG_FG_COLOR
inline constexpr uint32_t CMD_2D_ROP_SHIFT = 8;       // bits 8-11: low four bits of the ROP3 index
inline constexpr uint32_t CMD_2D_COPY = 0xC01;
inline constexpr uint32_t CMD_2D_FILL = 0x10C01;

inline constexpr uint32_t DEST_FORMAT_PIXEL_MASK = 0x3000000; // bits 24-25
inline constexpr uint32_t DEST_FORMAT_8BPP = 0;
inline constexpr uint32_t DEST_FORMAT_555 = 0x1000000;
inline constexpr uint32_t DEST_FORMAT_32BPP = 0x2000000;
inline constexpr uint32_t DEST_FORMAT_565 = 0x3000000;
inline constexpr uint32_t DEST_FORMAT_KEY_MASK = 0x7;        // bits 0-2: colour-key mode
inline constexpr uint32_t DEST_FORMAT_KEY_SOURCE = 0x4;      // source pixels equal to the key are not written
inline constexpr uint32_t DEST_FORMAT_KEY_DEST = 0x7;        // only pixels equal to the key are written

// Texel formats in bits 24-29 of REG_TEXTURE_MODE.
inline constexpr uint32_t TEXMODE_FORMAT_SHIFT = 24;
inline constexpr uint32_t TEXMODE_FORMAT_MASK = 0x3F000000;
inline constexpr uint32_t TEXFMT_RGB8_A1 = 0x0C;
inline constexpr uint32_t TEXFMT_RGB332 = 0x0D;
inline constexpr uint32_t TEXFMT_ARGB4444 = 0x10;
inline constexpr uint32_t TEXFMT_ARGB1555 = 0x11;
inline constexpr uint32_t TEXFMT_RGB565 = 0x12;
inline constexpr uint32_t TEXFMT_ARGB8332 = 0x13;
inline constexpr uint32_t TEXFMT_ARGB8888 = 0x14;
inline constexpr uint32_t TEXFMT_PAL_RGB888 = 0x1D;
inline constexpr uint32_t TEXFMT_A8 = 0x21;
inline constexpr uint32_t TEXFMT_L8 = 0x25;
inline constexpr uint32_t TEXFMT_LA88 = 0x2A;
inline constexpr uint32_t TEXFMT_I8 = 0x2D;
inline constexpr uint32_t TEXFMT_PAL_RGB444 = 0x3E;
inline constexpr uint32_t TEXFMT_PAL8 = 0x3F;

// 2D positions (x, y) and sizes (width, height), packed with plain integer addition.
inline constexpr uint32_t Pack2D(int32_t hi, int32_t lo) { return ((uint32_t)hi << 16) + (uint32_t)lo; }

// A float register value as the chip takes it.
inline uint32_t FloatWord(float f) { return std::bit_cast<uint32_t>(f); }

// ---- vertex register groups -------------------------------------------------------------------
// Group k starts at REG_VERTEX0 + 0x20 × k: X, Y, Z, W, packed ARGB, fog (top byte), S, T;
// X, Y, W, S, T are floats. Writing REG_DRAW draws from the three groups.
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

// ---- display-list packets ------------------------------------------------------------------------
// A header and three data words. Header byte k (0-2) is the low byte of the register that
// data word k + 1 writes; in byte 3, bit 4 + k moves slot k from page 0x4000 to 0x4100, bits
// 2-3 count the registers named (0: all three) and bit 7 marks a synchronising packet.
struct DlpPacket {
    uint32_t header;
    uint32_t data[3];
};
static_assert(sizeof(DlpPacket) == 16, "a display-list packet is 16 bytes");

inline constexpr uint32_t DLP_PAGE_BASE = 0x4000;
inline constexpr uint32_t DLP_COUNT_SHIFT = 26;
inline constexpr uint32_t DLP_COUNT_MASK = 0x3u << DLP_COUNT_SHIFT;
inline constexpr uint32_t DLP_SYNC = 0x80000000u;

// Slot k of a header naming register `reg`.
inline constexpr uint32_t DlpSlot(uint32_t reg, uint32_t k) {
    return ((reg & 0xFF) << (8 * k)) | (((reg >> 8) & 1) << (28 + k));
}
// A header as the chip reads it: how many registers it names, and the register of slot k.
inline constexpr uint32_t DlpSlotCount(uint32_t header) {
    const uint32_t count = (header & DLP_COUNT_MASK) >> DLP_COUNT_SHIFT;
    return count == 0 ? 3 : count;
}
inline constexpr uint32_t DlpSlotRegister(uint32_t header, uint32_t k) {
    return DLP_PAGE_BASE + (((header >> (28 + k)) & 1) << 8) + ((header >> (8 * k)) & 0xFF);
}
static_assert(DlpSlotRegister(DlpSlot(REG_FOG_COLOR, 1), 1) == REG_FOG_COLOR, "a slot names its register");
