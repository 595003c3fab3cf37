// Client pixel memory and the tightly packed images of the pixel code: the size of such
// an image, the unpacking of client memory by the unpack modes (row length, skips,
// alignment, byte swapping, bit order) into it, and the packing back by the pack modes.
// Bitmaps move byte by byte through the bit-reversal and mask tables; the other types
// move element by element when bytes are swapped, else row by row or as one block.

#include <algorithm>
#include <cstring>

#include "icd/gl_enums.h"
#include "ddcontext.h"
#include "soft/pixel.h"

// Entry i is i with its eight bits in reverse order.
extern const uint8_t __glMsbToLsbTable[256];
const uint8_t __glMsbToLsbTable[256] = {
#define R2(n) n, n + 2 * 64, n + 1 * 64, n + 3 * 64
#define R4(n) R2(n), R2(n + 2 * 16), R2(n + 1 * 16), R2(n + 3 * 16)
#define R6(n) R4(n), R4(n + 2 * 4), R4(n + 1 * 4), R4(n + 3 * 4)
    R6(0), R6(2), R6(1), R6(3)
#undef R6
#undef R4
#undef R2
};

namespace {

// Entry m has the m least (LowBitsMask) or most (HighBitsMask) significant bits set.
constexpr uint8_t LowBitsMask[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};
constexpr uint8_t HighBitsMask[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// The client layout of a rectangle under one set of pixel-store modes.
struct ClientLayout {
    int64_t stride;      // bytes from one row to the next
    int64_t first;       // bytes from the client address to the rectangle's first byte
    int64_t rowBytes;    // bytes of a row of the image (tightly packed)
    int32_t elementSize; // s; 0 for BITMAP
    int32_t bitOffset;   // BITMAP: the first bit's position in its byte (p)
    int64_t rowBits;     // BITMAP: bits a row (c)

    ClientLayout(const PixelStoreState& m, int32_t width, uint32_t format, uint32_t type) {
        const int64_t n = __glElementsPerGroup(format);
        const int64_t l = m.rowLength > 0 ? m.rowLength : width;
        const int64_t alignment = m.alignment > 0 ? m.alignment : 1;
        // Skips the client set negative, or so large that their products pass 64 bits,
        // describe no memory: they are held at 0 and the layout marked as not fitting.
        const int64_t skipRows = std::max(m.skipRows, 0), skipPixels = std::max(m.skipPixels, 0);
        valid = m.skipRows >= 0 && m.skipPixels >= 0;
        int64_t skip = 0;
        if (type == GL_BITMAP) {
            elementSize = 0;
            stride = RoundUp((n * l + 7) / 8, alignment);
            const int64_t g = skipPixels * n;
            valid &= !__builtin_mul_overflow(skipRows, stride, &skip);
            first = skip + g / 8;
            bitOffset = (int32_t)(g % 8);
            rowBits = (int64_t)width * n;
            rowBytes = (rowBits + 7) / 8;
        } else {
            elementSize = (int32_t)__glBytesPerElement(type);
            stride = RoundUp(elementSize * n * l, alignment);
            valid &= !__builtin_mul_overflow(skipRows, stride, &skip);
            first = skip + skipPixels * n * elementSize;
            bitOffset = 0;
            rowBits = 0;
            rowBytes = (int64_t)width * n * elementSize;
        }
        if (!valid) first = 0;
    }
    static int64_t RoundUp(int64_t v, int64_t a) { return (v + a - 1) / a * a; }

    // The bytes from the client address to the end of a rectangle of `height` rows fit
    // the 32-bit address space of a client (a layout past it describes no memory of its).
    bool Fits(int32_t height) const {
        int64_t rows = 0;
        if (!valid || __builtin_mul_overflow(stride, (int64_t)std::max(height - 1, 0), &rows)) return false;
        return first + rows + rowBytes <= (int64_t)UINT32_MAX;
    }

    bool valid;
};

inline uint8_t Reversed(uint8_t v, bool lsbFirst) { return lsbFirst ? __glMsbToLsbTable[v] : v; }

void ReverseElements(uint8_t* out, const uint8_t* in, int64_t count, int32_t size) {
    for (int64_t i = 0; i < count; ++i, in += size, out += size)
        for (int32_t b = 0; b < size; ++b) out[b] = in[size - 1 - b];
}

// ---- bitmaps ---------------------------------------------------------------------------------------
void UnpackBitmapRow(const uint8_t* src, uint8_t* out, int64_t bits, int32_t p, bool lsbFirst) {
    int64_t r = bits;
    while (r) {
        uint8_t x = Reversed(*src++, lsbFirst);
        if (p) {
            x = (uint8_t)((x & LowBitsMask[8 - p]) << p);
            if (8 - p < r) x = (uint8_t)(x | ((Reversed(*src, lsbFirst) & HighBitsMask[p]) >> (8 - p)));
        }
        if (r < 8) {
            *out++ = (uint8_t)(x & HighBitsMask[r]);
            r = 0;
        } else {
            *out++ = x;
            r -= 8;
        }
    }
}

// Writes `v` into the bits of destination byte `d` that `mask` selects, through the bit
// order of the client.
inline void MergeByte(uint8_t* d, uint8_t v, uint8_t mask, bool lsbFirst) {
    const uint8_t o = Reversed(*d, lsbFirst);
    *d = Reversed((uint8_t)((v & mask) | (o & ~mask)), lsbFirst);
}

void PackBitmapRow(const uint8_t* src, uint8_t* dst, int64_t bits, int32_t p, bool lsbFirst) {
    int64_t r = bits;
    uint8_t carry = 0, mask = LowBitsMask[8 - p];
    while (r) {
        const uint8_t x = *src++;
        if (p + r < 8) mask = (uint8_t)(mask & HighBitsMask[p + r]);
        uint8_t v = x;
        if (p) {
            v = (uint8_t)(carry | (x >> p));
            carry = (uint8_t)(x << (8 - p));
        }
        MergeByte(dst++, v, mask, lsbFirst);
        r = r < 8 ? 0 : r - 8;
        mask = 0xFF;
    }
    // The row's last bits spill into the next byte.
    const int64_t q = (bits + 7) / 8;
    const int64_t spill = p + bits - 8 * q;
    if (spill > 0) MergeByte(dst, carry, HighBitsMask[spill], lsbFirst);
}

} // namespace

int64_t __glImageSize(int32_t width, int32_t height, uint32_t format, uint32_t type) {
    const int64_t n = __glElementsPerGroup(format);
    // A row holds at most 2^35 bytes; with 2^31 rows the product can pass 64 bits, and is
    // then held at the largest value.
    const int64_t row = type == GL_BITMAP ? n * (((int64_t)width + 7) / 8)
                                          : n * (int64_t)(__glBytesPerElement(type) * (double)width);
    int64_t size;
    if (__builtin_mul_overflow((int64_t)height, row, &size)) return (height < 0) != (row < 0) ? INT64_MIN : INT64_MAX;
    return size;
}

bool __glDDCheckImageSize(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                          size_t* bytes) {
    if (width < 0 || height < 0) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return false;
    }
    const int64_t size = __glImageSize(width, height, format, type);
    if (size > INT32_MAX) {
        __glDDSetError(dd, GL_OUT_OF_MEMORY);
        return false;
    }
    *bytes = (size_t)size;
    return true;
}

namespace {

// Rows of elements from one layout to the other (client to image or back): with bytes
// swapped element by element, else as one block when both layouts are tight, else row by
// row.
void MoveRows(const uint8_t* from, int64_t fromStride, uint8_t* to, int64_t toStride, int32_t rows,
              const ClientLayout& c, bool swapBytes) {
    if (swapBytes && (c.elementSize == 2 || c.elementSize == 4)) {
        const int64_t elements = c.rowBytes / c.elementSize;
        for (int32_t row = 0; row < rows; ++row, from += fromStride, to += toStride)
            ReverseElements(to, from, elements, c.elementSize);
    } else if (fromStride == toStride) {
        memcpy(to, from, (size_t)(c.rowBytes * rows));
    } else {
        for (int32_t row = 0; row < rows; ++row, from += fromStride, to += toStride) memcpy(to, from, (size_t)c.rowBytes);
    }
}

} // namespace

uint64_t __glClientImageExtent(const PixelStoreState& modes, int32_t width, int32_t height, uint32_t format,
                               uint32_t type) {
    if (width <= 0 || height <= 0) return 0;
    const ClientLayout c(modes, width, format, type);
    // A bitmap row that starts inside a byte may end one byte further on.
    const int64_t row = c.rowBytes + (c.bitOffset ? 1 : 0);
    int64_t end;
    if (c.first < 0 || c.stride < 0 || __builtin_mul_overflow((int64_t)(height - 1), c.stride, &end) ||
        __builtin_add_overflow(end, c.first, &end) || __builtin_add_overflow(end, row, &end))
        return UINT64_MAX;
    return (uint64_t)end;
}

bool __glDDClientImageIsTight(const PixelStoreState& modes, int32_t width, int32_t height, uint32_t format,
                              uint32_t type) {
    const ClientLayout c(modes, width, format, type);
    const bool swapped = modes.swapBytes && (c.elementSize == 2 || c.elementSize == 4);
    return type != GL_BITMAP && c.Fits(height) && c.first == 0 && (c.stride == c.rowBytes || height <= 1) && !swapped;
}

bool __glDDFillImage(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                     const void* client, void* image) {
    const PixelStoreState& m = dd->pixelUnpack;
    const ClientLayout c(m, width, format, type);
    if (!c.Fits(height)) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return false;
    }
    const uint8_t* src = static_cast<const uint8_t*>(client) + c.first;
    auto* out = static_cast<uint8_t*>(image);
    if (type != GL_BITMAP) {
        MoveRows(src, c.stride, out, c.rowBytes, height, c, m.swapBytes != 0);
        return true;
    }
    for (int32_t row = 0; row < height; ++row, src += c.stride, out += c.rowBytes)
        UnpackBitmapRow(src, out, c.rowBits, c.bitOffset, m.lsbFirst != 0);
    return true;
}

void __glDDEmptyImage(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                      const void* image, void* client) {
    const PixelStoreState& m = dd->pixelPack;
    const ClientLayout c(m, width, format, type);
    if (!c.Fits(height)) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return;
    }
    uint8_t* dst = static_cast<uint8_t*>(client) + c.first;
    const auto* in = static_cast<const uint8_t*>(image);
    if (type != GL_BITMAP) return MoveRows(in, c.rowBytes, dst, c.stride, height, c, m.swapBytes != 0);
    for (int32_t row = 0; row < height; ++row, dst += c.stride, in += c.rowBytes)
        PackBitmapRow(in, dst, c.rowBits, c.bitOffset, m.lsbFirst != 0);
}
