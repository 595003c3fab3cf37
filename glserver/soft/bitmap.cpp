// Bitmaps: the entry, the unpacking of the client's bits into an image, and the fragments
// of the set bits. A bitmap's fragments carry the message's colour as it came: neither
// texture nor fog changes them.

#include "soft/bitmap.h"

#include <cstring>

#include "icd/gl_enums.h"
#include "icd/icd_span.h"
#include "ddcontext.h"
#include "entries.h"
#include "server.h"
#include "color_convert.h"
#include "soft/pixel.h"

void __glsrv_Bitmap(const uint32_t* color, int32_t width, int32_t height, float xorig, float yorig, float xmove,
                    float ymove, const uint8_t* bitmap) {
    DDContext* dd = DDOf(__gl);
    if (dd->dirtyFlags) dd->validateProc(dd);
    reinterpret_cast<DDBitmapProc>(dd->bitmapProc)(dd, color, width, height, xorig, yorig, xmove, ymove, bitmap);
}

IcdBitmap* __glDDAllocBitmap(DDContext* dd, int32_t width, int32_t height, float xOrigin, float yOrigin, float xMove,
                             float yMove) {
    auto* b = static_cast<IcdBitmap*>(__glDDMalloc(dd->ownerContext, sizeof(IcdBitmap)));
    if (!b) return nullptr;
    *b = IcdBitmap{width, height, xOrigin, yOrigin, xMove, yMove, {}};
    return b;
}

void __glDDDrawBitmap(DDContext* dd, const uint32_t* color, int32_t width, int32_t height, float xOrigin,
                      float yOrigin, float xMove, float yMove, const uint8_t* bitmap) {
    size_t bytes;
    if (!__glDDCheckImageSize(dd, width, height, GL_COLOR_INDEX, GL_BITMAP, &bytes)) return;
    IcdBitmap* record = __glDDAllocBitmap(dd, width, height, xOrigin, yOrigin, xMove, yMove);
    if (!record) return;
    memcpy(record->color, color, sizeof record->color);
    // An empty bitmap has no image and still moves the raster position.
    auto* image = static_cast<uint8_t*>(__glDDMalloc(dd->ownerContext, bytes));
    if ((image && __glDDFillImage(dd, width, height, GL_COLOR_INDEX, GL_BITMAP, bitmap, image)) || !bytes)
        reinterpret_cast<DDRenderBitmapProc>(dd->renderBitmapProc)(dd, record, image);
    __glDDFree(dd->ownerContext, image);
    __glDDFree(dd->ownerContext, record);
}

void __glDDRenderBitmap(DDContext* dd, const IcdBitmap* b, const uint8_t* image) {
    IcdFragment frag;
    memcpy(frag.color, b->color, sizeof frag.color);
    frag.z = ColorTruncUnsigned(RasterPosFloat(dd, RASTER_Z));
    const float rx = RasterPosFloat(dd, RASTER_X), ry = RasterPosFloat(dd, RASTER_Y);
    // Positions step in 32 bits with wrap-around, as the window coordinates of the fragment
    // store compare them; a bitmap never reaches past the clip box's range anyway.
    const uint32_t x0 = (uint32_t)ColorTrunc(rx - b->xOrigin);
    uint32_t y = (uint32_t)ColorTrunc(ry - b->yOrigin);
    const int32_t rowBytes = (b->width + 7) / 8;
    const DDFragmentProc store = dd->fragmentStore;
    for (int32_t row = 0; row < b->height; ++row, ++y, image += rowBytes) {
        frag.y = (int32_t)y;
        for (int32_t i = 0; i < rowBytes; ++i) {
            const uint8_t bits = image[i];
            if (!bits) continue;
            const int32_t last = b->width - 8 * i < 8 ? b->width - 8 * i : 8;
            for (int32_t k = 0; k < last; ++k)
                if (bits & (0x80u >> k)) {
                    frag.x = (int32_t)(x0 + (uint32_t)(8 * i + k));
                    store(dd, dd->drawBuffer, &frag);
                }
        }
    }
    SetRasterPosFloat(dd, RASTER_X, rx + b->xMove);
    SetRasterPosFloat(dd, RASTER_Y, ry + b->yMove);
}
