// The VX4 registers the back end reads and writes, by their offset from the register
// block (IcdBoardInfo word 4).
#pragma once

#include <cstdint>

#define REG_STATUS 0x4008u      // busy while any of STATUS_BUSY_BITS
#define REG_BUSY_COUNT 0x400Cu  // outstanding work, 0 when idle
#define REG_DLP_END 0x40FCu     // bit 31: the processor has reached the end

#define STATUS_BUSY_BITS 0x13u
#define DLP_END_REACHED 0x80000000u
