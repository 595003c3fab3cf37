// Stand-ins for the procedures of layers not built yet that the context layer installs
// in its slots. Each records its call (pending.h) and does no other work; a layer that
// is built replaces its stand-ins here by the real procedures. They are weak, so that a
// real procedure of the same signature takes their place at link time.
#pragma once

#include "icd/icd_context.h"

#define PENDING_PROC __attribute__((weak))

// Bitmap and pixel-rectangle procedures of the generic slots.
void __glDDDrawBitmap(DDContext* dd);
void __glDDDoDrawPixels(DDContext* dd);
void __glDDDoReadPixels(DDContext* dd);
void __glDDDoCopyPixels(DDContext* dd);

// Texture and pixel-map state.
void __glDDInitTextureState(DDContext* dd);
void __glDDFreeTextureState(DDContext* dd);
void __glDDInitDefaultPixelMap(DDContext* dd, uint32_t map);
void __glDDFreePixelState(DDContext* dd);
