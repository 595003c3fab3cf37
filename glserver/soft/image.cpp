// Images of pixels in memory: a rectangle packed tightly, rows one after the other, each
// row `width` element groups of the image's format and type, each element low byte first
// (a bitmap's bits from the most significant bit of each byte). The element layout, and
// the writing of one pixel into such an image, which reading a texture back into client
// memory uses.

#include <cmath>
#include <cstring>

#include "icd/gl_enums.h"
#include "soft/color_convert.h"
#include "soft/pixel.h"

namespace {

// The 32-bit full scale of UNSIGNED_INT elements (INT elements use half of it).
constexpr double kFullScale32 = 4294965000.0;

// Element (column, row) of an image of `width` groups a row: an element index of the
// type's size, or for BITMAP a bit number (rows rounded up to whole bytes).
int64_t ElementOffset(int32_t column, int32_t row, uint32_t type, uint32_t format, int32_t width) {
    const int32_t n = __glElementsPerGroup(format);
    const double b = __glBytesPerElement(type);
    const int64_t rowElements = (int64_t)(std::ceil((double)n * b * (double)width) / b);
    return (int64_t)column * n + (int64_t)row * rowElements;
}

template <typename T>
void StoreElement(void* image, int64_t position, T value) {
    memcpy(static_cast<uint8_t*>(image) + position * (int64_t)sizeof(T), &value, sizeof(T));
}

// One element at `position`: `value` (0 to 1) for a component, the index and its fraction
// for an index format.
void WriteElement(uint32_t type, bool indexFormat, int64_t position, float value, int32_t index,
                  int32_t indexFraction, void* image) {
    const double v = value;
    switch (type) {
    case GL_BYTE:
        StoreElement<uint8_t>(image, position, (uint8_t)(indexFormat ? index : ColorTrunc(std::floor(v * 255.0 * 0.5))));
        break;
    case GL_UNSIGNED_BYTE:
        StoreElement<uint8_t>(image, position, (uint8_t)(indexFormat ? index : ColorTrunc(v * 255.0 + 0.5)));
        break;
    case GL_SHORT:
        StoreElement<uint16_t>(image, position,
                               (uint16_t)(indexFormat ? index : ColorTrunc(std::floor(v * 65535.0 * 0.5))));
        break;
    case GL_UNSIGNED_SHORT:
        StoreElement<uint16_t>(image, position, (uint16_t)(indexFormat ? index : ColorTrunc(v * 65535.0 + 0.5)));
        break;
    case GL_INT:
        StoreElement<int32_t>(image, position, indexFormat ? index : ColorTrunc(std::floor(v * kFullScale32 * 0.5)));
        break;
    case GL_UNSIGNED_INT:
        StoreElement<uint32_t>(image, position,
                               indexFormat ? (uint32_t)index : ColorTruncUnsigned(v * kFullScale32 + 0.5));
        break;
    case GL_FLOAT:
        StoreElement<float>(image, position,
                            indexFormat ? (float)index + (float)indexFraction * (1.0f / 65536.0f) : value);
        break;
    case GL_BITMAP: {
        // Bitmaps hold indexes only; a component is written from the index all the same.
        uint8_t* byte = static_cast<uint8_t*>(image) + position / 8;
        const uint8_t bit = (uint8_t)(0x80u >> (position % 8));
        *byte = index ? (uint8_t)(*byte | bit) : (uint8_t)(*byte & ~bit);
        break;
    }
    default:
        break;
    }
}

} // namespace

int32_t __glElementsPerGroup(uint32_t format) {
    switch (format) {
    case GL_RGB:
    case GL_BGR_EXT: return 3;
    case GL_RGBA:
    case GL_BGRA_EXT: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

float __glBytesPerElement(uint32_t type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1.0f;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2.0f;
    case GL_BITMAP: return 0.125f;
    default: return 4.0f;
    }
}

void __glDDInsertPixel(DDContext*, const IcdPixel* pixel, int32_t column, int32_t row, uint32_t type, uint32_t format,
                       int32_t width, int32_t, void* image) {
    const int64_t e = ElementOffset(column, row, type, format, width);
    const bool index = __glIsIndex(format);
    auto put = [&](int64_t position, float value) {
        WriteElement(type, index, position, value, pixel->index, pixel->indexFraction, image);
    };
    const float r = pixel->red, g = pixel->green, b = pixel->blue, a = pixel->alpha;
    switch (format) {
    case ICD_PIXEL_INDEX_KIND:
    case GL_COLOR_INDEX:
    case GL_STENCIL_INDEX: put(e, 0.0f); break;
    case GL_DEPTH_COMPONENT: put(e, pixel->depth); break;
    case GL_RED: put(e, r); break;
    case GL_GREEN: put(e, g); break;
    case GL_BLUE: put(e, b); break;
    case GL_ALPHA: put(e, a); break;
    case GL_RGBA: put(e + 3, a); [[fallthrough]];
    case GL_RGB:
        put(e, r);
        put(e + 1, g);
        put(e + 2, b);
        break;
    case GL_BGRA_EXT: put(e + 3, a); [[fallthrough]];
    case GL_BGR_EXT:
        put(e, b);
        put(e + 1, g);
        put(e + 2, r);
        break;
    case GL_LUMINANCE_ALPHA: put(e + 1, a); [[fallthrough]];
    case GL_LUMINANCE: {
        const float l = r + g + b;
        put(e, l > 1.0f ? 1.0f : (l < 0.0f ? 0.0f : l));
        break;
    }
    default: break;
    }
}
