// The drawing folders' entries that core calls. Core is the bottom layer: it includes
// nothing from soft or depth, so what it needs of them is declared here, once, and the
// folders that define these include this header (a change of signature fails to compile
// on both sides). Everything else of soft and depth stays in their own headers.
#pragma once

#include <cstdint>

#include "icd/icd_context.h"
#include "icd/icd_span.h"

// ---- soft: context state, set up at creation and freed at destruction ------------------------
// Fills the ten pick slots and `validateProc`.
void __glDDInitPickProcs(DDContext* dd);
// Defaults: scales and zooms 1, every map one zero entry, alignments 4, the read buffer
// BACK when double-buffered, else FRONT.
void __glDDInitPixelState(DDContext* dd);
// Frees every map table.
void __glDDFreePixelState(DDContext* dd);
void __glDDInitTextureState(DDContext* dd);
void __glDDFreeTextureState(DDContext* dd);

// ---- soft: the default procedures of a new context --------------------------------------------
// The default flushProc and finishProc: nothing is pending in software. Give 1.
uint32_t __glDDFlush(DDContext* dd);
uint32_t __glDDFinish(DDContext* dd);
// Unpacks the client's bits (unpack modes, bit order included) and renders them.
void __glDDDrawBitmap(DDContext* dd, const uint32_t* color, int32_t width, int32_t height, float xOrigin,
                      float yOrigin, float xMove, float yMove, const uint8_t* bitmap);
void __glDDDoDrawPixels(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                        const void* image);
void __glDDDoReadPixels(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                        uint32_t type, void* image);
void __glDDDoCopyPixels(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t type);

// The entries a replacement of `map` by `mapSize` entries reads: none when it is refused
// (not a map, a size below 1 or above the largest table, or an index map's size that is
// not a power of two). The batch decoders size a pixel map's message by it.
uint32_t __glPixelMapEntries(uint32_t map, int32_t mapSize);

// ---- soft: colour buffer record slots ---------------------------------------------------------
// readSpan: count pixels from (x, y) into colour records through the buffer's readColor.
void __glReadSpan(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, IcdColor* colors, int32_t count);
// returnSpan: accumulation values (four int16 a pixel) scaled, clamped and stored.
void __glReturnSpan(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, const int16_t* accum, float scale,
                    int32_t count);
// The memory pixel procedures (the back buffer).
uint32_t __glDrvDIBReadPixel8(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
uint32_t __glDrvDIBReadPixel16(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
uint32_t __glDrvDIBReadPixel24(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
uint32_t __glDrvDIBReadPixel32(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row);
void __glDrvDIBWritePixel8(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);
void __glDrvDIBWritePixel16(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);
void __glDrvDIBWritePixel24(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);
void __glDrvDIBWritePixel32(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value);

// ---- depth: the depth buffer record -----------------------------------------------------------
// Fill the record for a 16-, 24- or 32-bit pixel format and the client-visible
// description (IcdContext::depthDescription) beside it.
void __glDDInitDepth16(DDContext* dd, IcdDepthBuffer* db, uint32_t* clientDescription);
void __glDDInitDepth24(DDContext* dd, IcdDepthBuffer* db, uint32_t* clientDescription);
void __glDDInitDepth32(DDContext* dd, IcdDepthBuffer* db, uint32_t* clientDescription);
