// Reading one pixel of the current buffers for the pixel code: the read colour buffer
// (scaled to 0..1, or its index), the depth buffer (0..1) or the stencil buffer. The
// buffers' fetch procedures address memory directly, so a position outside the window or
// the buffer's memory is never handed to them: it reads as zero.

#include "icd/gl_enums.h"
#include "color_convert.h"
#include "soft/pixel.h"

namespace {

inline bool Inside(const DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height) {
    return x >= 0 && y >= 0 && x < dd->windowWidth && y < dd->windowHeight && x < width && y < height;
}

} // namespace

bool __glDDPixelInside(const DDContext* dd, int32_t x, int32_t y, uint32_t selector) {
    switch (selector) {
    case GL_COLOR: {
        const IcdColorBuffer* cb = dd->readBuffer;
        return cb && cb->readColor && Inside(dd, x, y, cb->head.width, cb->head.height);
    }
    case GL_DEPTH: {
        const IcdDepthBuffer& db = dd->depthBuffer;
        return dd->hasDepthBuffer && db.fetch && Inside(dd, x, y, db.width, db.height);
    }
    case GL_STENCIL: {
        const IcdStencilBuffer& sb = dd->stencilBuffer;
        return dd->hasStencilBuffer && sb.fetch && Inside(dd, x, y, sb.head.width, sb.head.height);
    }
    default:
        return false;
    }
}

void __glDDColorPixel(const DDContext* dd, const float* color, IcdPixel* pixel) {
    if (dd->colorIndexMode) {
        pixel->kind = GL_COLOR_INDEX;
        pixel->index = ColorTrunc(color[0]);
        pixel->indexFraction = 0;
    } else {
        const float* inv = dd->frontColorBuffer.oneOverColorMax;
        pixel->kind = GL_RGBA;
        pixel->red = color[0] * inv[0];
        pixel->green = color[1] * inv[1];
        pixel->blue = color[2] * inv[2];
        pixel->alpha = color[3] * inv[3];
    }
}

void __glDDGetPixel(DDContext* dd, IcdPixel* pixel, int32_t x, int32_t y, uint32_t selector) {
    const bool inside = __glDDPixelInside(dd, x, y, selector);
    const int32_t bx = x + dd->windowBiasX, by = y + dd->windowBiasY;
    switch (selector) {
    case GL_COLOR: {
        IcdColorBuffer* cb = dd->readBuffer;
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (inside) cb->readColor(dd, cb, bx, by, color);
        __glDDColorPixel(dd, color, pixel);
        break;
    }
    case GL_DEPTH: {
        IcdDepthBuffer& db = dd->depthBuffer;
        const uint32_t v = inside ? db.fetch(dd, &db, bx, by) : 0;
        pixel->kind = GL_DEPTH_COMPONENT;
        pixel->depth = (float)((double)v / (double)db.maxValue);
        break;
    }
    case GL_STENCIL: {
        IcdStencilBuffer& sb = dd->stencilBuffer;
        pixel->kind = GL_STENCIL_INDEX;
        pixel->index = inside ? (int32_t)sb.fetch(dd, &sb, bx, by) : 0;
        pixel->indexFraction = 0;
        break;
    }
    default:
        break;
    }
}
