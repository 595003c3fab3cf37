// The display-engine surface services the server's colour, swap and context code is
// written against, on records laid out like the NT surface object.
#pragma once

#include "win32/base.h"
#include "win32/winddi.h" // the formats, flags and raster operations

struct IcdWindow;

struct IcdSurface {
    uintptr_t dhsurf;
    uintptr_t hsurf;
    uintptr_t dhpdev;
    uintptr_t hdev;
    int32_t sizlBitmap[2]; // width, height in pixels
    uint32_t cjBits;       // height × stride
    void* pvBits;
    void* pvScan0;         // first scan line (every surface is top-down)
    int32_t lDelta;        // stride in bytes
    uint32_t iUniq;
    uint32_t iBitmapFormat;
    uint16_t iType;
    uint16_t fjBitmap;
};
LAYOUT_ASSERT_I386(sizeof(IcdSurface) == 52, "IcdSurface is 52 bytes");

// A solid brush: the colour in its first word.
struct IcdBrush {
    uint32_t iSolidColor;
};

// Bytes per pixel of a bitmap format (0 below 8 bits per pixel).
uint32_t PixelSizeFromBMF(uint32_t format);
// The bitmap format of a bit count: 1, 4, 8, 16, 24 or 32 exactly; 0 for any other.
uint32_t BMFFromBitCount(uint32_t bits);

// The clip argument is a window record's head (bounds, complexity, clip list), or none.
IcdSurface* EngCreateBitmap(int32_t width, int32_t height, int32_t stride, uint32_t format, uint32_t flags,
                            void* bits);
BOOL EngDeleteSurface(IcdSurface* surface);
IcdSurface* EngLockSurface(IcdSurface* surface);
void EngUnlockSurface(IcdSurface* surface);
BOOL EngCopyBits(IcdSurface* destination, IcdSurface* source, const IcdWindow* clip, const void* translation,
                 const RECT* destRect, const POINT* sourcePoint);
BOOL EngBitBlt(IcdSurface* destination, IcdSurface* source, IcdSurface* mask, const IcdWindow* clip,
               const void* translation, const RECT* destRect, const POINT* sourcePoint, const POINT* maskPoint,
               const IcdBrush* brush, const POINT* brushOrigin, uint32_t rop4);
