// Pixel-level pieces of the RGBA colour buffers: the memory pixel procedures of the back
// buffer, the screen pixel procedures of the front buffer with the window's visibility
// tests, the dither table, the logic operation and the packing of channels.

#include "soft/color_rgb_impl.h"


const int8_t __glDitherTable[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

uint32_t __glDoLogicOp(uint32_t op, uint32_t s, uint32_t d) {
    switch (op) {
    case GL_CLEAR: return 0;
    case GL_AND: return s & d;
    case GL_AND_REVERSE: return s & ~d;
    case GL_COPY: return s;
    case GL_AND_INVERTED: return ~s & d;
    case GL_NOOP: return d;
    case GL_XOR: return s ^ d;
    case GL_OR: return s | d;
    case GL_NOR: return ~(s | d);
    case GL_EQUIV: return ~(s ^ d);
    case GL_INVERT: return ~d;
    case GL_OR_REVERSE: return s | ~d;
    case GL_COPY_INVERTED: return ~s;
    case GL_OR_INVERTED: return ~s | d;
    case GL_NAND: return ~(s & d);
    case GL_SET: return 0xFFFFFFFFu;
    default: return s;
    }
}

uint32_t colorToPixel(const DDContext* dd, const IcdColorBuffer* cb, int32_t r, int32_t g, int32_t b, int32_t a) {
    return rgb::PackChannels(dd, cb, r, g, b, a);
}

// ---- memory pixel procedures --------------------------------------------------------------------------
namespace {

template <uint32_t Bytes>
inline uint8_t* MemoryPixel(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row) {
    WaitForEngineIfBusy(dd->drawable);
    return cb->head.base + ((ptrdiff_t)row * cb->head.outerWidth + column) * (ptrdiff_t)Bytes;
}

} // namespace

uint32_t __glDrvDIBReadPixel8(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row) {
    return *MemoryPixel<1>(dd, cb, column, row);
}

uint32_t __glDrvDIBReadPixel16(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row) {
    uint16_t v;
    memcpy(&v, MemoryPixel<2>(dd, cb, column, row), 2);
    return v;
}

uint32_t __glDrvDIBReadPixel24(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row) {
    const uint8_t* p = MemoryPixel<3>(dd, cb, column, row);
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}

uint32_t __glDrvDIBReadPixel32(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row) {
    uint32_t v;
    memcpy(&v, MemoryPixel<4>(dd, cb, column, row), 4);
    return v;
}

void __glDrvDIBWritePixel8(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value) {
    *MemoryPixel<1>(dd, cb, column, row) = (uint8_t)value;
}

void __glDrvDIBWritePixel16(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value) {
    const uint16_t v = (uint16_t)value;
    memcpy(MemoryPixel<2>(dd, cb, column, row), &v, 2);
}

void __glDrvDIBWritePixel24(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value) {
    uint8_t* p = MemoryPixel<3>(dd, cb, column, row);
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
    p[2] = (uint8_t)(value >> 16);
}

void __glDrvDIBWritePixel32(DDContext* dd, IcdColorBuffer* cb, int32_t column, int32_t row, uint32_t value) {
    memcpy(MemoryPixel<4>(dd, cb, column, row), &value, 4);
}

// ---- the window's visibility ---------------------------------------------------------------------------
namespace {

inline bool Contains(const RECT& r, int32_t x, int32_t y) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}
inline bool NotEmpty(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
inline bool Overlap(const RECT& a, const RECT& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}
inline uint32_t ClipCount(const IcdWindow* window) { return window->clipList ? window->clipList->rdh.nCount : 0; }

} // namespace

bool bPixelVisible(const IcdWindow* window, int32_t x, int32_t y) {
    switch (window->clip.clipComplexity) {
    case DC_TRIVIAL: return true;
    case DC_RECT: return NotEmpty(window->clip.bounds) && Contains(window->clip.bounds, x, y);
    case DC_COMPLEX: {
        const RECT* rects = ClipRects(window);
        for (uint32_t i = 0, n = ClipCount(window); i < n; ++i)
            if (Contains(rects[i], x, y)) return true;
        return false;
    }
    default: return false;
    }
}

bool bRectVisible(const IcdWindow* window, const RECT* rect) {
    switch (window->clip.clipComplexity) {
    case DC_TRIVIAL: return true;
    case DC_RECT: return NotEmpty(window->clip.bounds) && Overlap(*rect, window->clip.bounds);
    case DC_COMPLEX: {
        const RECT* rects = ClipRects(window);
        for (uint32_t i = 0, n = ClipCount(window); i < n; ++i)
            if (Overlap(*rect, rects[i])) return true;
        return false;
    }
    default: return false;
    }
}

// ---- screen pixel procedures -----------------------------------------------------------------------------
// The window manager paints the screen too: each procedure holds it (HoldScreen) before
// the processor touches it.
void __glDrvDisplayReadPixel(DDContext* dd, IcdDrawable* drawable, IcdSurface* pixel, int32_t x, int32_t y) {
    HoldScreen(drawable);
    WaitForEngineIfBusy(drawable);
    if (!bPixelVisible(drawable->window, x, y)) return;
    if (drawable->HWAccel) {
        rgb::SetPixelWord(pixel, gHwBackend.readPixel(drawable, x, y));
        return;
    }
    const RECT target = {0, 0, 1, 1};
    const POINT source = {x, y};
    EngCopyBits(pixel, drawable->screenSurface, nullptr, nullptr, &target, &source);
}

void __glDrvDisplayWritePixel(DDContext* dd, IcdDrawable* drawable, IcdSurface* pixel, int32_t x, int32_t y) {
    HoldScreen(drawable);
    WaitForEngineIfBusy(drawable);
    if (!bPixelVisible(drawable->window, x, y)) return;
    const RECT target = {x, y, x + 1, y + 1};
    const POINT source = {0, 0};
    EngBitBlt(drawable->screenSurface, pixel, nullptr, drawable->window, nullptr, &target, &source, nullptr, nullptr,
              nullptr, ROP4_SRCCOPY);
}

void __glDrvDisplayFillRect(DDContext* dd, IcdDrawable* drawable, uint32_t color, int32_t left, int32_t top,
                            int32_t right, int32_t bottom) {
    HoldScreen(drawable);
    WaitForEngineIfBusy(drawable);
    const RECT target = {left, top, right, bottom};
    if (!bRectVisible(drawable->window, &target)) return;
    const IcdBrush brush = {color};
    EngBitBlt(drawable->screenSurface, nullptr, nullptr, drawable->window, nullptr, &target, nullptr, nullptr, &brush,
              nullptr, ROP4_PATCOPY);
}
