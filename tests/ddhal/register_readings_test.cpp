// The board model reads the registers only this driver programs on its own (vx4/board.h,
// vx4/raster_words.h), since the simulated machine does not include the driver's header;
// the two readings of each offset and word agree.
#include "ddhal_regs.h"
#include "vx4/board.h"
#include "vx4/raster_words.h"

static_assert(sim::reg::DISPLAY_START == REG_DISPLAY_START);
static_assert(sim::reg::SCAN_BASE == REG_SCAN_BASE);
static_assert(sim::reg::SCAN_COUNT == REG_SCAN_COUNT);
static_assert(sim::reg::YUV_CONTROL == REG_YUV_CONTROL);
static_assert(sim::reg::COLOR_KEY == REG_COLOR_KEY);
static_assert(sim::reg::BM_SOURCE == REG_BM_SOURCE);
static_assert(sim::reg::BM_DEST == REG_BM_DEST);
static_assert(sim::reg::BM_CONTROL == REG_BM_CONTROL);
static_assert(sim::chip::REG_PALETTE_OFFSET == REG_PALETTE_OFFSET);
static_assert(sim::chip::REG_TEX_KEY_LOW == REG_COLOR_KEY_LOW);
static_assert(sim::chip::REG_TEX_KEY_HIGH == REG_COLOR_KEY_HIGH);

static_assert(sim::DISPLAY_START_PENDING == DISPLAY_START_PENDING);
static_assert(sim::DISPLAY_ACTIVE == DISPLAY_ACTIVE);
static_assert(sim::YUV_CONTROL_READY == YUV_CONTROL_READY);
static_assert(sim::BM_START == BM_START);
static_assert(sim::BM_BUSY == BM_BUSY);
static_assert(sim::BM_DONE == BM_DONE);
