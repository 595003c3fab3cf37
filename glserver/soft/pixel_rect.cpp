// Pixel rectangles: DrawPixels, ReadPixels and CopyPixels in software. Draw and read move
// the client's pixels through a tightly packed image (image_pack.cpp); between the image
// and the buffers every pixel travels alone as an IcdPixel, through the transfer stage,
// and becomes fragments at the raster position (zoomed) or is read from a buffer. A copy
// reads every source pixel before it draws the first, so an overlapping destination gets
// the source as it was. Pixels outside the buffers are neither read nor drawn from.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "icd/gl_enums.h"
#include "icd/icd_span.h"
#include "ddcontext.h"
#include "entries.h"
#include "server.h"
#include "color_convert.h"
#include "soft/image.h"

namespace {

inline void Validate(DDContext* dd) {
    if (dd->dirtyFlags) dd->validateProc(dd);
}

// A copy's record of a source pixel outside the buffer (no kind a read produces).
constexpr uint32_t kSkipped = 0;

// The pixels [first, end) of one zoomed column or row.
struct Cells {
    int32_t first, end;
};

// The zoomed cells of the columns (or rows) first, first + 1, ... of a rectangle: column c
// covers the pixels whose centres lie between the edges c × zoom + raster and (c + 1) ×
// zoom + raster, exchanged for a negative zoom (the sign decides; −0.0 does not mirror).
// Each edge is the next column's first, so it is found once.
class ZoomedCells {
public:
    ZoomedCells(float zoom, float raster, int32_t first) : zoom_(zoom), raster_(raster), mirrored_(zoom < 0.0f) {
        edge_ = first == 0 ? __glDDPixelCell(raster) : __glDDPixelCell((float)first * zoom_ + raster_);
    }
    Cells Next(int32_t i) {
        const int32_t next = __glDDPixelCell((float)(i + 1) * zoom_ + raster_);
        const Cells cells = mirrored_ ? Cells{next, edge_} : Cells{edge_, next};
        edge_ = next;
        return cells;
    }

private:
    float zoom_, raster_;
    bool mirrored_;
    int32_t edge_;
};

// One fragment of a transferred pixel at biased window position (x, y), through the
// texture and fog of the raster position.
void DrawFragment(DDContext* dd, const IcdPixel* pixel, int32_t x, int32_t y, uint32_t z) {
    IcdFragment frag;
    frag.x = x;
    frag.y = y;
    frag.z = z;
    frag.color[4] = 0.0f;
    __glDDPixelFragmentColor(dd, pixel, frag.color);
    if (dd->texturing) {
        const float q = RasterPosFloat(dd, RASTER_Q);
        const float inv = q == 0.0f ? 0.0f : 1.0f / q;
        dd->textureFragmentProc(dd, &frag, RasterPosFloat(dd, RASTER_S) * inv, RasterPosFloat(dd, RASTER_T) * inv,
                                1.0f);
    }
    if (dd->enableFlags & ENABLE_FOG) dd->slowFogFragmentProc(dd, &frag, RasterPosFloat(dd, RASTER_FOG));
    dd->fragmentStore(dd, dd->drawBuffer, &frag);
}

// A stencil pixel writes the stencil buffer alone, inside the clip box, with no test.
void DrawStencil(DDContext* dd, const IcdPixel* pixel, int32_t x, int32_t y) {
    if (x < dd->clipBox[0] || x >= dd->clipBox[2] || y < dd->clipBox[1] || y >= dd->clipBox[3]) return;
    if (!dd->hasStencilBuffer) return;
    dd->stencilBuffer.store(dd, &dd->stencilBuffer, x, y, (uint32_t)pixel->index);
}

// The fragments of a transferred pixel over its zoomed cells within the clip box (no
// fragment outside it is stored, and a wild zoom makes cells of any size).
void DrawPixel(DDContext* dd, IcdPixel* pixel, Cells xs, Cells ys) {
    xs = {std::max(xs.first, dd->clipBox[0]), std::min(xs.end, dd->clipBox[2])};
    ys = {std::max(ys.first, dd->clipBox[1]), std::min(ys.end, dd->clipBox[3])};
    if (xs.first >= xs.end || ys.first >= ys.end) return;
    if (pixel->kind == GL_STENCIL_INDEX) {
        for (int32_t y = ys.first; y < ys.end; ++y)
            for (int32_t x = xs.first; x < xs.end; ++x) DrawStencil(dd, pixel, x, y);
        return;
    }
    double depth;
    if (pixel->kind == GL_DEPTH_COMPONENT) {
        // A depth pixel carries the raster colour; every fragment of it the same depth.
        memcpy(&pixel->red, &dd->rasterPos[RASTER_COLOR / 4], 4 * sizeof(float));
        depth = (double)pixel->depth * (double)dd->depthBuffer.maxValue;
    } else {
        depth = RasterPosFloat(dd, RASTER_Z);
    }
    const uint32_t z = ColorTruncUnsigned(depth);
    for (int32_t y = ys.first; y < ys.end; ++y)
        for (int32_t x = xs.first; x < xs.end; ++x) DrawFragment(dd, pixel, x, y, z);
}

// A part of a rectangle: its columns [c0, c1) and rows [r0, r1).
struct Part {
    int32_t c0, c1, r0, r1;
};

// Visits the part's pixels row by row, each with its zoomed cells at the raster position.
template <typename Visit>
void ForEachZoomedPixel(DDContext* dd, Part part, Visit visit) {
    const float rx = RasterPosFloat(dd, RASTER_X);
    ZoomedCells rows(dd->pixelTransfer.zoomY, RasterPosFloat(dd, RASTER_Y), part.r0);
    for (int32_t r = part.r0; r < part.r1; ++r) {
        const Cells ys = rows.Next(r);
        ZoomedCells columns(dd->pixelTransfer.zoomX, rx, part.c0);
        for (int32_t c = part.c0; c < part.c1; ++c) visit(c, r, columns.Next(c), ys);
    }
}

// The part of a width × height rectangle at (x, y) that lies in [0, extentX) × [0,
// extentY); empty when none does.
Part PartWithin(int32_t x, int32_t y, int32_t width, int32_t height, int32_t extentX, int32_t extentY) {
    auto span = [](int32_t at, int32_t size, int32_t extent, int32_t* first, int32_t* end) {
        *first = (int32_t)std::clamp<int64_t>(-(int64_t)at, 0, size);
        *end = (int32_t)std::clamp<int64_t>((int64_t)extent - at, *first, size);
    };
    Part p;
    span(x, width, extentX, &p.c0, &p.c1);
    span(y, height, extentY, &p.r0, &p.r1);
    return p;
}

} // namespace

int32_t __glDDPixelCell(float edge) {
    return (int32_t)std::max<int64_t>((int64_t)ColorTrunc(std::ceil(edge + 0.5f)) - 1, INT32_MIN);
}

void __glDDPixelFragmentColor(const DDContext* dd, const IcdPixel* pixel, float* color) {
    if (pixel->kind == GL_COLOR_INDEX) {
        color[0] = (float)pixel->index;
        color[1] = color[2] = color[3] = 0.0f;
    } else if (pixel->kind == GL_DEPTH_COMPONENT) {
        // The raster colour, in buffer units already.
        memcpy(color, &pixel->red, 4 * sizeof(float));
    } else {
        const IcdColorBuffer& front = dd->frontColorBuffer;
        color[0] = pixel->red * front.redScale;
        color[1] = pixel->green * front.greenScale;
        color[2] = pixel->blue * front.blueScale;
        color[3] = pixel->alpha * front.alphaScale;
    }
}

// ---- the procedures of the pixel slots ---------------------------------------------------------------

void __glDDDoDrawPixels(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                        const void* image) {
    const pixelcodec::PixelCodec codec(type, format, width);
    IcdPixel pixel{};
    ForEachZoomedPixel(dd, {0, width, 0, height}, [&](int32_t c, int32_t r, Cells xs, Cells ys) {
        codec.Extract(image, c, r, &pixel);
        __glDDModifyPixel(dd, &pixel);
        DrawPixel(dd, &pixel, xs, ys);
    });
}

void __glDDDoReadPixels(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                        uint32_t type, void* image) {
    const uint32_t selector =
        format == GL_STENCIL_INDEX ? GL_STENCIL : (format == GL_DEPTH_COMPONENT ? GL_DEPTH : GL_COLOR);
    const pixelcodec::PixelCodec codec(type, format, width);
    // Zeroed: the pixels outside the buffer are not read.
    memset(image, 0, (size_t)__glImageSize(width, height, format, type));
    IcdPixel pixel{};
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            // Pixels outside the buffer leave the image's zeros.
            const int32_t sx = (int32_t)((uint32_t)x + (uint32_t)c), sy = (int32_t)((uint32_t)y + (uint32_t)r);
            if (!__glDDPixelInside(dd, sx, sy, selector)) continue;
            __glDDGetPixel(dd, &pixel, sx, sy, selector);
            __glDDModifyReadPixel(dd, &pixel, format);
            codec.Insert(image, c, r, &pixel);
        }
}

void __glDDDoCopyPixels(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t type) {
    if (width < 0 || height < 0) {
        __glDDSetError(dd, GL_INVALID_VALUE);
        return;
    }
    // Both sizes may be near 2^31: their product times the record size can pass 64 bits.
    int64_t bytes;
    if (__builtin_mul_overflow((int64_t)width * height, (int64_t)sizeof(IcdPixel), &bytes) || bytes > INT32_MAX) {
        __glDDSetError(dd, GL_OUT_OF_MEMORY);
        return;
    }
    // Only source pixels inside the window are read and drawn: the records cover that part.
    const Part part = PartWithin(x, y, width, height, dd->windowWidth, dd->windowHeight);
    const size_t count = (size_t)(part.c1 - part.c0) * (size_t)(part.r1 - part.r0);
    if (count == 0) return;
    auto* records = static_cast<IcdPixel*>(__glDDMalloc(dd->ownerContext, count * sizeof(IcdPixel)));
    if (!records) return;
    IcdPixel* p = records;
    for (int32_t r = part.r0; r < part.r1; ++r)
        for (int32_t c = part.c0; c < part.c1; ++c, ++p) {
            const int32_t sx = x + c, sy = y + r;
            if (!__glDDPixelInside(dd, sx, sy, type)) {
                p->kind = kSkipped;
                continue;
            }
            *p = IcdPixel{};
            __glDDGetPixel(dd, p, sx, sy, type);
            __glDDModifyPixel(dd, p);
        }
    p = records;
    ForEachZoomedPixel(dd, part, [&](int32_t, int32_t, Cells xs, Cells ys) {
        if (p->kind != kSkipped) DrawPixel(dd, p, xs, ys);
        ++p;
    });
    __glDDFree(dd->ownerContext, records);
}

// ---- entries -------------------------------------------------------------------------------------------

void __glsrv_DrawPixels(int32_t width, int32_t height, uint32_t format, uint32_t type, const void* pixels) {
    DDContext* dd = Current();
    Validate(dd);
    size_t bytes;
    if (!__glDDCheckImageSize(dd, width, height, format, type, &bytes)) return;
    // No client array: nothing to draw from.
    if (!pixels) return;
    const auto draw = reinterpret_cast<DDDrawPixelsProc>(dd->drawPixelsProc);
    if (__glDDClientImageIsTight(dd->pixelUnpack, width, height, format, type))
        return draw(dd, width, height, format, type, pixels);
    void* image = __glDDMalloc(dd->ownerContext, bytes);
    if (!image) return;
    if (__glDDFillImage(dd, width, height, format, type, pixels, image)) draw(dd, width, height, format, type, image);
    __glDDFree(dd->ownerContext, image);
}

void __glsrv_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type,
                        void* pixels) {
    DDContext* dd = Current();
    Validate(dd);
    size_t bytes;
    if (!__glDDCheckImageSize(dd, width, height, format, type, &bytes)) return;
    // No client array: nowhere to put the pixels.
    if (!pixels) return;
    const auto read = reinterpret_cast<DDReadPixelsProc>(dd->readPixelsProc);
    if (__glDDClientImageIsTight(dd->pixelPack, width, height, format, type))
        return read(dd, x, y, width, height, format, type, pixels);
    void* image = __glDDMalloc(dd->ownerContext, bytes);
    if (!image) return;
    read(dd, x, y, width, height, format, type, image);
    __glDDEmptyImage(dd, width, height, format, type, image, pixels);
    __glDDFree(dd->ownerContext, image);
}

void __glsrv_CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t type) {
    DDContext* dd = Current();
    Validate(dd);
    reinterpret_cast<DDCopyPixelsProc>(dd->copyPixelsProc)(dd, x, y, width, height, type);
}
