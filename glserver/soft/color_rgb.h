// RGBA colour buffers: the front record stands for the window on the screen, the back
// record for the drawable's back buffer in memory. Every software path that reads or
// writes colour goes through the procedures these records hold.
#pragma once

#include "icd/gl_enums.h"
#include "icd/icd_context.h"
#include "icd/icd_span.h"
#include "drawing.h"
#include "win32/gdi.h"

struct IcdDrawable;
struct IcdWindow;
struct IcdSurface;

// The 4 × 4 ordered-dither offsets, row-major, in sixteenths of a colour step.
extern const int8_t __glDitherTable[16];

// Fills an RGBA colour record for the pixel format: maxima, scales and the procedures.
// Called by context creation for the front record and, double-buffered, the back record
// (after `backBuffer` points at it: the back record takes the memory procedures).
void __glDrvInitRGB(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd);

// Record procedures.
void PickRGB(DDContext* dd, IcdColorBuffer* cb);
void ResizeRGB(DDContext* dd, IcdColorBuffer* cb, int32_t width, int32_t height);
void MoveRGB(DDContext* dd, IcdColorBuffer* cb, int32_t a, int32_t b);

// The procedures __glDrvInitRGB installs; each serves every state (pick replaces store
// with the member made for the current state).
void FetchRGBDIB(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba);
void FetchRGBDisplay(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba);
void FetchRGB8DIB(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba);
void FetchRGB8Display(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* rgba);
void StoreRGBDIB(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
void StoreRGBDisplay(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
void StoreRGB8DIB(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
void StoreRGB8Display(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
void ClearRGBDIB(DDContext* dd, IcdColorBuffer* cb);
void ClearRGBDisplay(DDContext* dd, IcdColorBuffer* cb);
void ClearRGB8DIB(DDContext* dd, IcdColorBuffer* cb);
void ClearRGB8Display(DDContext* dd, IcdColorBuffer* cb);

// ---- colour-index records ------------------------------------------------------------------------
// The records' pick and the procedures __glDrvInitCI installs (memory: DIB, screen: Display).
void PickCI(DDContext* dd, IcdColorBuffer* cb);
void FetchCI8DIB(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* color);
void FetchCI8Display(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y, float* color);
void StoreCI8DIB(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
void StoreCI8Display(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag);
void ClearCI8DIB(DDContext* dd, IcdColorBuffer* cb);
void ClearCI8Display(DDContext* dd, IcdColorBuffer* cb);

// The span stage doing the depth test and the smooth colour store of a memory record in
// one pass, for the depth-test stage `depthTest` followed by the store `store` when both
// are the memory members it joins (elements as wide as the pixels, depth writes on, no
// blending, logic op or colour mask); otherwise null, and the two stay apart.
DDSpanProc PickDepthColorSpan(DDContext* dd, DDSpanProc depthTest, DDSpanProc store);

// Logic operation on 32-bit values; an unknown code gives the source.
uint32_t __glDoLogicOp(uint32_t op, uint32_t source, uint32_t destination);

// Packs integer channels into a pixel value of the record's format (clamped to the maxima;
// alpha only when the context has alpha bits).
uint32_t colorToPixel(const DDContext* dd, const IcdColorBuffer* cb, int32_t r, int32_t g, int32_t b, int32_t a);


// ---- screen pixel procedures (the front buffer: the window on the screen) -----------------------
// Screen coordinates. The read lands in the context's bitmapBits word (left unchanged
// for a hidden pixel); the write sends that word to the screen.
void __glDrvDisplayReadPixel(DDContext* dd, IcdDrawable* drawable, IcdSurface* pixel, int32_t x, int32_t y);
void __glDrvDisplayWritePixel(DDContext* dd, IcdDrawable* drawable, IcdSurface* pixel, int32_t x, int32_t y);
// Fills [left, right) × [top, bottom) with a pixel value, clipped by the window.
void __glDrvDisplayFillRect(DDContext* dd, IcdDrawable* drawable, uint32_t color, int32_t left, int32_t top,
                            int32_t right, int32_t bottom);
bool bPixelVisible(const IcdWindow* window, int32_t x, int32_t y);
// Whether the rectangle overlaps the bounds or a rectangle of the window's clip.
bool bRectVisible(const IcdWindow* window, const RECT* rect);
