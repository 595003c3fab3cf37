// The element groups of a tightly packed image, read and written a pixel at a time: the
// layout of a format (which components its elements hold) and the conversions of a type,
// chosen once for a rectangle.
#pragma once

#include <initializer_list>

#include "soft/pixel.h"

namespace pixelcodec {

// What an element of a group holds.
enum class Slot : uint8_t { kNone, kRed, kGreen, kBlue, kAlpha, kDepth, kIndex };

struct GroupLayout {
    uint32_t format;
    uint32_t kind;    // the pixel's kind after a read
    int32_t count;    // elements a group
    Slot slots[4];    // what elements e, e + 1, ... hold
    float preset[4];  // red, green, blue, alpha set before a read (negative: left alone)
    bool luminance;   // red is the luminance: read into green and blue too, written as min(r + g + b, 1)
};

// The layout of a format, or null for a format no image holds.
const GroupLayout* LayoutOf(uint32_t format);

typedef void (*ExtractProc)(const GroupLayout& layout, const void* image, int64_t element, IcdPixel* pixel);
typedef void (*InsertProc)(const GroupLayout& layout, void* image, int64_t element, const IcdPixel* pixel);

// The reader and writer of one image's groups.
struct PixelCodec {
    PixelCodec(uint32_t type, uint32_t format, int32_t width);

    // Element e of (column, row): an element index of the type's size, or for BITMAP a
    // bit number (rows rounded up to whole bytes).
    int64_t ElementOf(int32_t column, int32_t row) const { return (int64_t)column * n + (int64_t)row * rowElements; }
    void Extract(const void* image, int32_t column, int32_t row, IcdPixel* pixel) const {
        if (layout) extract(*layout, image, ElementOf(column, row), pixel);
    }
    void Insert(void* image, int32_t column, int32_t row, const IcdPixel* pixel) const {
        if (layout) insert(*layout, image, ElementOf(column, row), pixel);
    }

    const GroupLayout* layout;
    ExtractProc extract;
    InsertProc insert;
    int32_t n;           // elements a group
    int64_t rowElements; // elements (bits for BITMAP) a row
};

} // namespace pixelcodec
