// The process's bitmap objects. HBITMAP values made here (LoadBitmapA, and GDI's own
// bitmaps) name entries of this one table, which GDI32 keeps, so USER and GDI hand the same
// handles around.
#pragma once

#include "win32/base.h"

struct PlatBitmapInfo {
    int width;
    int height;
    int bitsPerPixel;
    UINT stride;        // bytes per row, a multiple of 4
    BYTE* bits;         // top row first (see bottomUp); valid until the bitmap is deleted
    const DWORD* palette; // 0x00RRGGBB, up to 8 bits per pixel; nullptr otherwise
    UINT paletteCount;
    BOOL bottomUp;      // a bottom-up DIB section: its bottom row comes first
};

// The largest width and height a bitmap may have.
constexpr int kPlatMaxBitmapSide = 32768;

// A new bitmap with a copy of `pixels` (rows of `stride` bytes; 0 means the padded width;
// nullptr leaves the bits zero). 0 for a size or depth that cannot be made.
extern "C" __attribute__((visibility("default"))) HBITMAP PlatCreateBitmap(int width, int height, int bitsPerPixel,
                                                                             const void* pixels, UINT stride,
                                                                             const DWORD* palette, UINT paletteCount);
extern "C" __attribute__((visibility("default"))) BOOL PlatGetBitmap(HBITMAP bitmap, PlatBitmapInfo* info);
extern "C" __attribute__((visibility("default"))) BOOL PlatDeleteBitmap(HBITMAP bitmap);
