// Bitmaps: a rectangle of bits drawn at the raster position, one fragment of the message's
// colour per set bit, after which the raster position moves by the bitmap's move vector.
#pragma once

#include "icd/icd_context.h"
#include "drawing.h"

// One Bitmap message's record, alive for the message.
struct IcdBitmap {
    int32_t width;   // bits a row
    int32_t height;  // rows
    float xOrigin;   // the origin, from the lower left corner
    float yOrigin;
    float xMove;     // added to the raster position after drawing
    float yMove;
    uint32_t color[5]; // red (the index), green, blue, alpha in buffer units, a fifth word
};

// The procedures of the bitmapProc and renderBitmapProc slots.
typedef void (*DDBitmapProc)(DDContext* dd, const uint32_t* color, int32_t width, int32_t height, float xOrigin,
                             float yOrigin, float xMove, float yMove, const uint8_t* bitmap);
typedef void (*DDRenderBitmapProc)(DDContext* dd, const IcdBitmap* bitmap, const uint8_t* image);

// A record with the six sizes set; null when there is no memory.
IcdBitmap* __glDDAllocBitmap(DDContext* dd, int32_t width, int32_t height, float xOrigin, float yOrigin,
                             float xMove, float yMove);
// The set bits of a tightly packed bitmap image (rows bottom-up, whole bytes, most
// significant bit first) as fragments, then the raster position moved.
void __glDDRenderBitmap(DDContext* dd, const IcdBitmap* bitmap, const uint8_t* image);
