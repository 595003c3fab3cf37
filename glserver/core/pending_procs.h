// Stand-ins for the procedures of layers not built yet that the context layer installs
// in its slots. Each records its call (pending.h) and does no other work; a layer that
// is built replaces its stand-ins here by the real procedures. They are weak, so that a
// real procedure of the same signature takes their place at link time.
#pragma once

#include "icd/icd_context.h"

#define PENDING_PROC __attribute__((weak))

// Span transfer between colour buffers and the accumulation buffer.
void __glReadSpan(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, IcdColor* colors, int32_t count);
void __glReturnSpan(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, const int16_t* accum, float scale,
                    int32_t count);

// Memory pixel procedures of the colour depths.
uint32_t __glDrvDIBReadPixel8(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
uint32_t __glDrvDIBReadPixel16(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
uint32_t __glDrvDIBReadPixel24(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
uint32_t __glDrvDIBReadPixel32(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
void __glDrvDIBWritePixel8(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);
void __glDrvDIBWritePixel16(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);
void __glDrvDIBWritePixel24(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);
void __glDrvDIBWritePixel32(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);

// Flush and finish of the software path.
uint32_t __glDDFlush(DDContext* dd);
uint32_t __glDDFinish(DDContext* dd);

// Bitmap and pixel-rectangle procedures of the generic slots.
void __glDDDrawBitmap(DDContext* dd);
void __glDDDoDrawPixels(DDContext* dd);
void __glDDDoReadPixels(DDContext* dd);
void __glDDDoCopyPixels(DDContext* dd);

// Validation: the pick slots, `validateProc` and the render slots it chooses.
void __glDDInitPickProcs(DDContext* dd);
void __glDDGenericPickAllProcs(DDContext* dd);

// The display-list kick of the ring.
void HwDLPKick(IcdDrawable* drawable);

// Texture and pixel-map state.
void __glDDInitTextureState(DDContext* dd);
void __glDDFreeTextureState(DDContext* dd);
void __glDDInitDefaultPixelMap(DDContext* dd, uint32_t map);
void __glDDFreePixelState(DDContext* dd);
