// The display driver's reading of its own display-list ring: where on the screen the lists
// in the ring's four buffers may draw, from their packets in board memory, the control
// record and what REG_DLP_START reads back. The chip shows no read position, so the reading
// is conservative: whatever it cannot bound counts as the whole screen.
#pragma once

#include <cstdint>

#include "drv/icd_escapes.h"
#include "win32/base.h"
#include "vx4/sim_api.h"

namespace sim {

// The screen as the chip addresses it, and the board memory the ring lies in.
struct RingScreen {
    const uint8_t* ring;    // ring offset 0: the screen's first pixel (DlpControl offsets count from it)
    uint64_t ringBytes;     // board memory from there on
    uint32_t offset;        // board offset of the screen's first pixel
    uint32_t pitch;         // bytes from one row to the next
    uint32_t bytesPerPixel;
    int32_t width, height;
};

// Whether the lists in the ring may draw on `area` (screen pixels) or read pixels there,
// `lastStart` being what REG_DLP_START reads back. Once the chip has taken that start, every
// list before it has run, so only the buffers from it on count (the one before it is read
// for the registers its lists left); else all four, oldest first. Every draw (a REG_DRAW, a
// 2D operation started at REG_2D_DST_XY) gives a rectangle from the registers the packets
// before it wrote; a draw whose registers the packets do not give, a DirectDraw-form packet
// (the other header encoding, which the reading does not follow) or a 2D command of another
// kind answer true.
SIM_API bool RingMayDrawOn(const DlpControl& ring, uint32_t lastStart, const RingScreen& screen, const RECT& area);

} // namespace sim
