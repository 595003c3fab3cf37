// The board model reads the registers only this server programs on its own (vx4/board.h),
// since the simulated machine does not include the server's header; the two readings of
// each offset and word agree.
#include "hw/hw_regs.h"
#include "vx4/board.h"

static_assert(sim::reg::PLANE_MASK == REG_PLANE_MASK);
static_assert(sim::reg::PRIM_CMD == REG_PRIM_CMD);
static_assert(sim::reg::TEX_ENV_COLOR == REG_TEX_ENV_COLOR);
static_assert(sim::DLP_MARKER_HEADER == DLP_MARKER_HEADER);
