// Stand-ins for the procedures of layers not built yet that the context layer installs
// in its slots. Each records its call (pending.h) and does no other work; the layer that
// is built deletes its stand-ins here and defines the real procedures.
#pragma once

#include "icd/icd_context.h"

// Bitmap and pixel-rectangle procedures of the generic slots.
void __glDDDrawBitmap(DDContext* dd);
void __glDDDoDrawPixels(DDContext* dd);
void __glDDDoReadPixels(DDContext* dd);
void __glDDDoCopyPixels(DDContext* dd);

// Pixel-map state.
void __glDDInitDefaultPixelMap(DDContext* dd, uint32_t map);
void __glDDFreePixelState(DDContext* dd);
