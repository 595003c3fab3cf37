// The software flush and finish, and what the state entries share.
#pragma once

#include "icd/icd_context.h"

// The default flushProc and finishProc: nothing is pending in software. Give 1.
uint32_t __glDDFlush(DDContext* dd);
uint32_t __glDDFinish(DDContext* dd);

// The clear value of both colour records from the clear colour (RGBA, by the front
// record's scales) or the clear index (colour index), as the clear entries convert it.
void ConvertClearColor(DDContext* dd);
void ConvertClearIndex(DDContext* dd);
