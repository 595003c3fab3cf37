// The chip's part of validation (the pickers' operations of the back end, backend.h):
// whether the chip can draw each kind of primitive with the current state and which
// emitter then takes the render slots, whether the current texture goes into board
// memory, and the state words and flush slots that end a validation.
#pragma once

#include "icd/icd_context.h"

void HwPickPoints(DDContext* dd);
void HwPickLines(DDContext* dd);
void HwPickTriangles(DDContext* dd);
void HwDownloadTexture(DDContext* dd);
void HwLoadState(DDContext* dd);

// The drawable is drawn by the chip: hardware switched on, and the back buffer drawn or
// a window clip that is not a list of rectangles.
bool HwDrawnInHardware(const DDContext* dd);
// 1 when a colour channel the chip would have to mask is off: red, green or blue (alpha
// does not count).
uint32_t AnyMask(const DDContext* dd);
// As AnyMask; above 16 bits per pixel a masked alpha counts too.
uint32_t PointMask(const DDContext* dd);
