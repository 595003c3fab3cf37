// What the RGBA colour procedures share among their files: addressing, the channel
// conversions, the pixel word of the context's 1 × 1 surface, and the member tables
// from which pick chooses the store procedure and the span stores.
#pragma once

#include <cmath>
#include <cstring>
#include <type_traits>

#include "backend.h"
#include "drawable.h"
#include "flavour.h"
#include "glgenwin.h"
#include "soft/channels.h"
#include "color_convert.h"
#include "soft/color_rgb.h"
#include "buffers.h"
#include "surface.h"

namespace rgb {

// State a store depends on that changes only together with every dirty bit (enables),
// so that pick can choose the member once.
enum StoreFlags : unsigned {
    kBlend = 1,  // blendProc runs before packing
    kDither = 2, // channels are dithered by position
    kLogic = 4,  // the colour logic operation combines with the old pixel
    kStoreFlagCount = 8,
};

inline unsigned StoreFlagsOf(const DDContext* dd) {
    unsigned f = 0;
    if (dd->enableFlags & ENABLE_BLEND) f |= kBlend;
    if (dd->enableFlags & ENABLE_DITHER) f |= kDither;
    if (dd->enableFlags & ENABLE_COLOR_LOGIC_OP) f |= kLogic;
    return f;
}

// Whether a record can be drawn: a drawable is bound and, for the back buffer, its memory
// is there (a failed resize leaves the drawable without it until the next one succeeds).
template <bool Screen>
inline bool CanDraw(const DDContext* dd, const IcdColorBuffer* cb) {
    return dd->drawable && (Screen || cb->head.base);
}

// Memory column and row of window pixel (x, y): rows run top-down like the screen.
inline int32_t MemoryColumn(const DDContext* dd, int32_t x) { return x - dd->windowBiasX; }
inline int32_t MemoryRow(const DDContext* dd, int32_t y) { return dd->windowBiasY + dd->windowHeight - y - 1; }

inline bool InClipBox(const DDContext* dd, int32_t x, int32_t y) {
    return x >= dd->clipBox[0] && x < dd->clipBox[2] && y >= dd->clipBox[1] && y < dd->clipBox[3];
}

// The pixel word of the context's 1 × 1 surface (the bits of bitmapSurface).
inline uint32_t PixelWord(const IcdSurface* s) {
    uint32_t v;
    memcpy(&v, s->pvBits, sizeof v);
    return v;
}
inline void SetPixelWord(IcdSurface* s, uint32_t v) { memcpy(s->pvBits, &v, sizeof v); }

// The channel bits of a pixel value (alpha only with alpha bits).
inline uint32_t ChannelBits(const DDContext* dd, const IcdColorBuffer* cb) {
    uint32_t bits = ((uint32_t)cb->redMax << dd->pixelShift[0]) | ((uint32_t)cb->greenMax << dd->pixelShift[1]) |
                    ((uint32_t)cb->blueMax << dd->pixelShift[2]);
    if (dd->hasAlpha) bits |= (uint32_t)cb->alphaMax << dd->pixelShift[3];
    return bits;
}

// Unpacks a pixel value into four floats; without alpha bits alpha is the alpha scale.
inline void PixelToColor(const DDContext* dd, const IcdColorBuffer* cb, uint32_t value, float* rgba) {
    rgba[0] = (float)((value >> dd->pixelShift[0]) & (uint32_t)cb->redMax);
    rgba[1] = (float)((value >> dd->pixelShift[1]) & (uint32_t)cb->greenMax);
    rgba[2] = (float)((value >> dd->pixelShift[2]) & (uint32_t)cb->blueMax);
    rgba[3] = dd->hasAlpha ? (float)((value >> dd->pixelShift[3]) & (uint32_t)cb->alphaMax) : cb->alphaScale;
}

inline int32_t DitherEntry(int32_t x, int32_t y) { return __glDitherTable[((y & 3) << 2) | (x & 3)]; }

// colorToPixel, inline for the loops that pack every pixel.
inline uint32_t PackChannels(const DDContext* dd, const IcdColorBuffer* cb, int32_t r, int32_t g, int32_t b,
                             int32_t a) {
    uint32_t pixel = ((uint32_t)ColorClamp(r, cb->redMax) << dd->pixelShift[0]) |
                     ((uint32_t)ColorClamp(g, cb->greenMax) << dd->pixelShift[1]) |
                     ((uint32_t)ColorClamp(b, cb->blueMax) << dd->pixelShift[2]);
    if (dd->hasAlpha) pixel |= (uint32_t)ColorClamp(a, cb->alphaMax) << dd->pixelShift[3];
    return pixel;
}

// Turns fragment colours into pixel values of a record: each channel rounded,
// trunc(c + 0.5), or dithered, (trunc(c × 16 + 0.5) + D) >> 4, then held inside
// [0, its maximum] and packed. Values are held in the float domain before the
// conversion, which gives the clamped results of the integer rule without a conversion
// that could overflow (NaN counts as 0: the comparisons below let it fall to the lower
// bound). The four channels (red, green, blue, alpha) go through one register together,
// each lane doing what the rule does to its channel; the layout is read once into
// registers, so that a loop writing pixels does not read it again for every pixel.
struct Packer {
    __m128 top;        // the maxima as floats
    __m128 ditherTop;  // (maximum + 1) × 16
    __m128i max;       // the maxima
    // 2^shift of each channel, for placing it by a multiplication: red and blue in lanes
    // 0 and 2 of `evenPlaces`, green and alpha in lanes 0 and 2 of `oddPlaces` (alpha's
    // is 0 without alpha bits, which leaves it out of the pixel).
    __m128i evenPlaces, oddPlaces;

    Packer(const DDContext* dd, const IcdColorBuffer* cb) {
        const int32_t m[4] = {cb->redMax, cb->greenMax, cb->blueMax, cb->alphaMax};
        max = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
        top = _mm_cvtepi32_ps(max);
        ditherTop = _mm_mul_ps(_mm_add_ps(top, _mm_set1_ps(1.0f)), _mm_set1_ps(16.0f));
        const uint32_t* shift = dd->pixelShift;
        const uint32_t alpha = dd->hasAlpha ? 1u << shift[3] : 0u;
        evenPlaces = _mm_setr_epi32((int)(1u << shift[0]), 0, (int)(1u << shift[2]), 0);
        oddPlaces = _mm_setr_epi32((int)(1u << shift[1]), 0, (int)alpha, 0);
    }
    uint32_t Round(__m128 c) const {
        __m128 v = _mm_add_ps(c, _mm_set1_ps(0.5f));
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top);
        return Place(_mm_cvttps_epi32(v));
    }
    uint32_t Dither(__m128 c, int32_t d) const {
        __m128 v = _mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(16.0f)), _mm_set1_ps(0.5f));
        v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-16.0f)), ditherTop);
        const __m128i t = _mm_srai_epi32(_mm_add_epi32(_mm_cvttps_epi32(v), _mm_set1_epi32(d)), 4);
        // t lies in [-1, 256] and the maxima in [0, 255], so each 32-bit lane compares as
        // its two 16-bit halves: the high half is the sign (0 or all ones).
        return Place(_mm_min_epi16(_mm_max_epi16(t, _mm_setzero_si128()), max));
    }
    // Each channel shifted into its place (multiplied by 2^shift) and the four or-ed.
    uint32_t Place(__m128i channels) const {
        const __m128i even = _mm_mul_epu32(channels, evenPlaces);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(channels, 32), oddPlaces);
        const __m128i pairs = _mm_or_si128(even, odd);
        return (uint32_t)_mm_cvtsi128_si32(_mm_or_si128(pairs, _mm_unpackhi_epi64(pairs, pairs)));
    }
};

template <bool Dithered>
inline uint32_t PackColor(const Packer& packer, __m128 c, int32_t x, int32_t y) {
    return Dithered ? packer.Dither(c, DitherEntry(x, y)) : packer.Round(c);
}

// Bytes per pixel of the context's colour buffers.
inline uint32_t PixelBytes(const DDContext* dd) { return dd->colorBits == 4 ? 1 : dd->colorBits / 8; }

// The clear colour of a record as floats.
inline void ClearColor(const IcdColorBuffer* cb, float* c) { memcpy(c, cb->clearValue, 4 * sizeof(float)); }

// ---- access to one pixel, by where the record lives ---------------------------------------------------
// A memory record reads and writes through the drawable's pixel procedures (which keep
// the engine-busy rule themselves); the screen record through the context's 1 × 1
// surface, locked around the access.

struct MemoryAccess {
    DDContext* dd;
    IcdColorBuffer* cb;
    const IcdPixelProcs* procs;
    int32_t column, row;

    MemoryAccess(DDContext* dd, IcdColorBuffer* cb, int32_t x, int32_t y)
        : dd(dd), cb(cb), procs(&dd->drawable->pixelProcs), column(MemoryColumn(dd, x)), row(MemoryRow(dd, y)) {}
    uint32_t Read() { return procs->read(dd, cb, column, row); }
    void Write(uint32_t v) { procs->write(dd, cb, column, row, v); }
    uint32_t Read8() { return __glDrvDIBReadPixel8(dd, cb, column, row); }
    void Write8(uint32_t v) { __glDrvDIBWritePixel8(dd, cb, column, row, v); }
};

struct ScreenAccess {
    DDContext* dd;
    IcdDrawable* drawable;
    IcdSurface* surface;
    int32_t x, y; // screen position

    ScreenAccess(DDContext* dd, IcdColorBuffer*, int32_t wx, int32_t wy)
        : dd(dd), drawable(dd->drawable), surface(EngLockSurface(static_cast<IcdSurface*>(dd->bitmapSurface))) {
        // The window's place on the screen as it stands while the screen is held.
        HoldScreen(drawable);
        const RECT& client = drawable->window->clientRect;
        x = MemoryColumn(dd, wx) + client.left;
        y = MemoryRow(dd, wy) + client.top;
    }
    ~ScreenAccess() { EngUnlockSurface(surface); }
    uint32_t Read() {
        __glDrvDisplayReadPixel(dd, drawable, surface, x, y);
        return PixelWord(surface);
    }
    void Write(uint32_t v) {
        SetPixelWord(surface, v);
        __glDrvDisplayWritePixel(dd, drawable, surface, x, y);
    }
    uint32_t Read8() { return Read() & 0xFF; }
    void Write8(uint32_t v) { Write(v & 0xFF); }
};

template <bool Screen>
using Access = std::conditional_t<Screen, ScreenAccess, MemoryAccess>;

// The rectangle a clear fills: the clip box in bias-free buffer coordinates, y growing
// upwards; each (x, y) goes to column x + left, row windowHeight + top − y − 1.
struct ClearBox {
    int32_t x0, y0, x1, y1;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
inline ClearBox ClearBoxOf(const DDContext* dd) {
    return {dd->clipBox[0] - dd->windowBiasX, dd->clipBox[1] - dd->windowBiasY, dd->clipBox[2] - dd->windowBiasX,
            dd->clipBox[3] - dd->windowBiasY};
}

// Writes one pixel of the clear, given its value and (for masking) the rule that merges
// with the old pixel.
template <bool Screen, bool Bits8>
struct ClearWriter {
    DDContext* dd;
    IcdColorBuffer* cb;
    IcdSurface* surface = nullptr;
    int32_t left = 0, top = 0;
    uint32_t bytes;
    uint8_t* base = nullptr;
    ptrdiff_t pitch = 0;

    ClearWriter(DDContext* dd, IcdColorBuffer* cb) : dd(dd), cb(cb), bytes(PixelBytes(dd)) {
        if (Screen) {
            surface = EngLockSurface(static_cast<IcdSurface*>(dd->bitmapSurface));
            HoldScreen(dd->drawable);
            left = dd->drawable->window->clientRect.left;
            top = dd->drawable->window->clientRect.top;
        } else {
            base = cb->head.base;
            pitch = (ptrdiff_t)cb->head.outerWidth * bytes;
        }
    }
    ~ClearWriter() {
        if (Screen) EngUnlockSurface(surface);
    }
    int32_t Row(int32_t y) const { return dd->windowHeight + top - y - 1; }

    // Memory: the engine-busy rule was applied before the clear started and nothing in
    // between gives the engine work, so the rows are written directly.
    uint8_t* MemoryPixel(int32_t x, int32_t y) const { return base + Row(y) * pitch + (ptrdiff_t)(x + left) * bytes; }
    uint32_t MemoryRead(int32_t x, int32_t y) const {
        uint32_t v = 0;
        memcpy(&v, MemoryPixel(x, y), bytes);
        return v;
    }
    void MemoryWrite(int32_t x, int32_t y, uint32_t v) const { memcpy(MemoryPixel(x, y), &v, bytes); }

    // A logical value (8-bit formats) or pixel value merged and written at (x, y).
    void Put(int32_t x, int32_t y, uint32_t value, bool masking) {
        if (Screen) {
            const int32_t sx = x + left, sy = Row(y);
            __glDrvDisplayReadPixel(dd, dd->drawable, surface, sx, sy);
            const uint32_t old = PixelWord(surface);
            SetPixelWord(surface, Merge(value, old, masking));
            __glDrvDisplayWritePixel(dd, dd->drawable, surface, sx, sy);
        } else {
            const uint32_t old = masking ? MemoryRead(x, y) : 0;
            MemoryWrite(x, y, Merge(value, old, masking));
        }
    }
    uint32_t Merge(uint32_t value, uint32_t old, bool masking) const {
        if (Bits8) {
            const uint32_t logical =
                masking ? (value & dd->colorWriteMask) | (dd->inverseTranslateVector[old & 0xFF] & dd->colorKeepMask)
                        : value & dd->colorWriteMask;
            return dd->translateVector[logical & 0xFF];
        }
        if (Screen) return (value & dd->colorWriteMask) | (old & dd->colorKeepMask);
        return masking ? (value & dd->colorWriteMask) | (old & dd->colorKeepMask) : value & dd->colorWriteMask;
    }
};

// The direct colour store spans of a memory record (soft/color_spans.cpp) into its span
// slots when the state allows them (16 or 32 bits per pixel, no blending); otherwise the
// slots stay as they are.
void PickMemorySpans(DDContext* dd, IcdColorBuffer* cb, bool smooth);
// The textured store spans of a memory record (soft/texture_span.cpp) into its span slots
// when the state and the texture allow them; otherwise the slots stay as they are.
void PickTexturedSpans(DDContext* dd, IcdColorBuffer* cb);

// The store members, by [screen][flags], for formats above 8 bits and for 8-bit formats.
extern const CBStoreProc kStoreRGB[2][kStoreFlagCount];
extern const CBStoreProc kStoreRGB8[2][kStoreFlagCount];

} // namespace rgb
