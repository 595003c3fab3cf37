// The NT build's side of the records it shares with the NT display driver.
#pragma once

#include "drv/nt_icd.h"
#include "icd/icd_command.h"

// The mode record of the last IcdSetMode.
extern NtModeRecord DrvData;
