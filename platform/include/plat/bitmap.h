// The process's bitmap objects. HBITMAP values made here (LoadBitmapA, and GDI's own
// bitmaps) name entries of this one table, which GDI32 keeps, so USER and GDI hand the same
// handles around.
#pragma once

#include <cstdint>

#include "win32/base.h"
#include "win32/kernel.h"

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

// The most memory one picture may take, in bytes: 16 MB, the largest bitmap Windows 95 makes.
// Every picture the platform makes at a size a caller gives (bitmaps, DIB sections, icons and
// their copies) is held to it, so that no size an application asks for, up to GDI's largest
// side, reserves more or takes longer than making 16 MB; a larger one is refused at once.
constexpr uint64_t kPlatMaxBitmapBytes = 16u << 20;

// The bytes of a row of a picture: whole 32-bit words.
inline uint64_t PlatPictureRowBytes(int64_t width, int bitsPerPixel) {
    return ((uint64_t)width * (uint64_t)bitsPerPixel + 31) / 32 * 4;
}

// Whether a picture of width x height at bitsPerPixel can be made: ERROR_SUCCESS;
// ERROR_INVALID_PARAMETER for a side below 1; ERROR_NOT_ENOUGH_MEMORY for a side beyond
// kPlatMaxBitmapSide or more than kPlatMaxBitmapBytes.
inline DWORD PlatPictureSizeError(int64_t width, int64_t height, int bitsPerPixel) {
    if (width < 1 || height < 1) return ERROR_INVALID_PARAMETER;
    if (width > kPlatMaxBitmapSide || height > kPlatMaxBitmapSide) return ERROR_NOT_ENOUGH_MEMORY;
    return PlatPictureRowBytes(width, bitsPerPixel) * (uint64_t)height > kPlatMaxBitmapBytes ? ERROR_NOT_ENOUGH_MEMORY
                                                                                            : ERROR_SUCCESS;
}

// A new bitmap with a copy of `pixels` (rows of `stride` bytes; 0 means the padded width;
// nullptr leaves the bits zero). 0, with the last error set, for a size or depth that cannot be
// made.
extern "C" __attribute__((visibility("default"))) HBITMAP PlatCreateBitmap(int width, int height, int bitsPerPixel,
                                                                             const void* pixels, UINT stride,
                                                                             const DWORD* palette, UINT paletteCount);
extern "C" __attribute__((visibility("default"))) BOOL PlatGetBitmap(HBITMAP bitmap, PlatBitmapInfo* info);
extern "C" __attribute__((visibility("default"))) BOOL PlatDeleteBitmap(HBITMAP bitmap);
