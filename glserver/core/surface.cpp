// The surface services on IcdSurface records: creation over the caller's pixels, and
// the two raster operations (source copy and solid fill) clipped to a window record.

#include "surface.h"

#include <algorithm>
#include <cstring>

#include "ddcontext.h"
#include "glgenwin.h"

namespace {

// The byte address of scan line y; with a negative lDelta, rows run the other way in memory.
inline uint8_t* Row(IcdSurface* s, int32_t y) { return static_cast<uint8_t*>(s->pvScan0) + (ptrdiff_t)y * s->lDelta; }

// Runs `draw` for every piece of `rect` inside the clip; `draw` gets the piece.
template <typename Draw>
void ForEachPiece(const IcdWindow* clip, const RECT& rect, Draw draw) {
    auto cut = [&](const RECT& by) {
        RECT piece{std::max(rect.left, by.left), std::max(rect.top, by.top), std::min(rect.right, by.right),
                   std::min(rect.bottom, by.bottom)};
        if (piece.left < piece.right && piece.top < piece.bottom) draw(piece);
    };
    // With no clip record or a trivial clip, the whole rectangle is drawn if it is not empty. With
    // a single-rectangle clip it is cut by the clip bounds. Otherwise it is cut by each rectangle
    // of the clip list. A complex clip with no clip list draws nothing. Empty pieces never reach
    // `draw`.
    if (!clip || clip->clip.clipComplexity == DC_TRIVIAL) {
        if (rect.left < rect.right && rect.top < rect.bottom) draw(rect);
    } else if (clip->clip.clipComplexity == DC_RECT) {
        cut(clip->clip.bounds);
    } else if (clip->clipList) {
        const RECT* rects = ClipRects(clip);
        for (DWORD i = 0; i < clip->clipList->rdh.nCount; ++i) cut(rects[i]);
    }
}

// The pixel size comes from the destination format only, so both surfaces are assumed to share a
// format. memmove keeps a row correct when source and destination bytes overlap.
void CopyUnclipped(IcdSurface* dst, IcdSurface* src, const RECT& r, int32_t sx, int32_t sy) {
    const uint32_t b = PixelSizeFromBMF(dst->iBitmapFormat);
    const size_t bytes = (size_t)(r.right - r.left) * b;
    for (int32_t y = r.top; y < r.bottom; ++y)
        memmove(Row(dst, y) + (ptrdiff_t)r.left * b, Row(src, sy + (y - r.top)) + (ptrdiff_t)sx * b, bytes);
}

template <typename T>
void FillRow(uint8_t* p, int32_t count, T value) {
    // Whole words where the pattern allows, then the tail.
    if (sizeof(T) < 4) {
        // For 8- and 16-bit values this builds one 32-bit word of repeated copies: 0xAB gives
        // 0xABABABAB (four pixels a word), and 0x1234 gives 0x12341234 (two pixels a word). memcpy
        // avoids any alignment requirement on p.
        uint32_t word = 0;
        for (size_t i = 0; i < 4 / sizeof(T); ++i) word |= (uint32_t)value << (8 * sizeof(T) * i);
        const int32_t perWord = (int32_t)(4 / sizeof(T));
        for (; count >= perWord; count -= perWord, p += 4) memcpy(p, &word, 4);
    }
    for (; count > 0; --count, p += sizeof(T)) memcpy(p, &value, sizeof(T));
}

void FillUnclipped(IcdSurface* dst, const RECT& r, uint32_t color) {
    const int32_t width = r.right - r.left;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = Row(dst, y);
        switch (dst->iBitmapFormat) {
        case BMF_8BPP:
            FillRow<uint8_t>(p + r.left, width, (uint8_t)color);
            break;
        case BMF_16BPP:
            FillRow<uint16_t>(p + (ptrdiff_t)r.left * 2, width, (uint16_t)color);
            break;
        // 24-bit pixels are written byte by byte, low byte of the colour first, since no word
        // holds a whole number of them.
        case BMF_24BPP:
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* q = p + ((ptrdiff_t)r.left + x) * 3;
                q[0] = (uint8_t)color;
                q[1] = (uint8_t)(color >> 8);
                q[2] = (uint8_t)(color >> 16);
            }
            break;
        case BMF_32BPP:
            FillRow<uint32_t>(p + (ptrdiff_t)r.left * 4, width, color);
            break;
        // Formats below 8 bits and unknown formats leave the surface untouched.
        default:
            return;
        }
    }
}

} // namespace

uint32_t PixelSizeFromBMF(uint32_t format) {
    // Format values 0 to 2 give 0 and 3 to 6 give 1 to 4 bytes. Any value of 7 or above also gives
    // 0.
    static const uint32_t kSizes[] = {0, 0, 0, 1, 2, 3, 4};
    return format < 7 ? kSizes[format] : 0;
}

uint32_t BMFFromBitCount(uint32_t bits) {
    switch (bits) {
    case 1:
        return BMF_1BPP;
    case 4:
        return BMF_4BPP;
    case 8:
        return BMF_8BPP;
    case 16:
        return BMF_16BPP;
    case 24:
        return BMF_24BPP;
    case 32:
        return BMF_32BPP;
    default:
        return 0;
    }
}

// Only a record is allocated; `bits` stays owned by the caller, and cjBits is height times stride.
IcdSurface* EngCreateBitmap(int32_t width, int32_t height, int32_t stride, uint32_t format, uint32_t flags,
                            void* bits) {
    auto* s = static_cast<IcdSurface*>(__glDDCalloc(nullptr, 1, sizeof(IcdSurface)));
    if (!s) return nullptr;
    s->sizlBitmap[0] = width;
    s->sizlBitmap[1] = height;
    s->cjBits = (uint32_t)height * (uint32_t)stride;
    s->pvBits = bits;
    s->pvScan0 = bits;
    s->lDelta = stride;
    s->iBitmapFormat = format;
    s->iType = STYPE_BITMAP;
    s->fjBitmap = (uint16_t)flags;
    return s;
}

// Frees the record alone; the pixel memory given to EngCreateBitmap is not released here.
BOOL EngDeleteSurface(IcdSurface* surface) {
    __glDDFree(nullptr, surface);
    return TRUE;
}

IcdSurface* EngLockSurface(IcdSurface* surface) { return surface; }

void EngUnlockSurface(IcdSurface*) {}

BOOL EngCopyBits(IcdSurface* destination, IcdSurface* source, const IcdWindow* clip, const void*,
                 const RECT* destRect, const POINT* sourcePoint) {
    // Each clipped piece reads from the source point moved by the piece's offset within destRect:
    // with destRect.left 10, piece.left 14 and sourcePoint->x 0, copying starts at source column
    // 4.
    ForEachPiece(clip, *destRect, [&](const RECT& piece) {
        CopyUnclipped(destination, source, piece, sourcePoint->x + (piece.left - destRect->left),
                      sourcePoint->y + (piece.top - destRect->top));
    });
    return TRUE;
}

BOOL EngBitBlt(IcdSurface* destination, IcdSurface* source, IcdSurface*, const IcdWindow* clip,
               const void* translation, const RECT* destRect, const POINT* sourcePoint, const POINT*,
               const IcdBrush* brush, const POINT*, uint32_t rop4) {
    // Only source copy and solid pattern fill are handled; any other rop4 draws nothing and
    // returns FALSE. The fill uses brush->iSolidColor and ignores the translation.
    switch (rop4) {
    case ROP4_SRCCOPY:
        return EngCopyBits(destination, source, clip, translation, destRect, sourcePoint);
    case ROP4_PATCOPY:
        ForEachPiece(clip, *destRect, [&](const RECT& piece) { FillUnclipped(destination, piece, brush->iSolidColor); });
        return TRUE;
    default:
        return FALSE;
    }
}
