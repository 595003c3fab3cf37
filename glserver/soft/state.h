// The software flush and finish, and what the state entries share.
#pragma once

#include "icd/icd_context.h"
#include "drawing.h"


// The clear value of both colour records from the clear colour (RGBA, by the front
// record's scales) or the clear index (colour index), as the clear entries convert it.
void ConvertClearColor(DDContext* dd);
void ConvertClearIndex(DDContext* dd);
