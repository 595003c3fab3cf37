// Pixel operations: one pixel on its way between an image and the buffers, and everything
// that moves it. The pixel state (store modes, transfer, zoom, the ten pixel maps) and the
// transfer stage (pixel_transfer.cpp); the element layout of images, the reading and
// writing of one element group, and the unpacking and packing of client memory by the
// pixel-store modes (image.cpp, image_pack.cpp); reading one pixel of the buffers
// (pixel_read.cpp); and the rectangles drawn, read and copied (pixel_rect.cpp). The
// texture image code uses the same pieces to copy the frame buffer into a texture and to
// read a texture back.
#pragma once

#include <cstddef>
#include <cstring>

#include "icd/icd_context.h"
#include "drawing.h"

struct IcdPixel {
    uint32_t kind;           // COLOR_INDEX, STENCIL_INDEX, DEPTH_COMPONENT, RGBA, or 1 (a texture's index)
    float red, green, blue, alpha; // 0 to 1 after the transfer
    float depth;             // 0 to 1
    int32_t index;           // integer part of a colour or stencil index
    int32_t indexFraction;   // its fraction in 16 bits
};

// The one-component index kind of paletted texture images.
#define ICD_PIXEL_INDEX_KIND 1u

// ---- format tables ---------------------------------------------------------------------------
// Colour index, stencil index and the texture's index kind.
bool __glIsIndex(uint32_t kind);
// RGB and BGR 3, RGBA and BGRA 4, LUMINANCE_ALPHA 2, every other format 1.
int32_t __glElementsPerGroup(uint32_t format);
// BYTE and UNSIGNED_BYTE 1, the shorts 2, BITMAP 0.125, every other type 4.
float __glBytesPerElement(uint32_t type);

// ---- pixel state and transfer ----------------------------------------------------------------------
// A map of one zero entry; INVALID_ENUM outside the ten maps. When the table cannot be
// had the map keeps no table (and its size).
void __glDDInitDefaultPixelMap(DDContext* dd, uint32_t map);
// The largest table of a pixel map (GL_MAX_PIXEL_MAP_TABLE).
constexpr int32_t kMaxPixelMapTable = 65536;
// The transfer stage of the draw direction (drawing, copying, texture images).
void __glDDModifyPixel(DDContext* dd, IcdPixel* pixel);
// The transfer stage of the read direction, into the client's format.
void __glDDModifyReadPixel(DDContext* dd, IcdPixel* pixel, uint32_t format);

// ---- images ---------------------------------------------------------------------------------------
// Bytes of a tightly packed image of width × height groups, computed without overflow:
// BITMAP height × n × ((width + 7) / 8), other types height × n × trunc(bytes × width).
// Negative sizes give a negative result.
int64_t __glImageSize(int32_t width, int32_t height, uint32_t format, uint32_t type);
// The size of an image an entry is about to allocate, checked: negative sizes record
// INVALID_VALUE, sizes past the signed 32-bit range OUT_OF_MEMORY; both give false.
bool __glDDCheckImageSize(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                          size_t* bytes);
// Bytes from the client address through the last byte a rectangle of width × height
// groups covers under the pixel-store modes (0 for an empty rectangle; UINT64_MAX when
// the modes reach outside any memory).
uint64_t __glClientImageExtent(const PixelStoreState& modes, int32_t width, int32_t height, uint32_t format,
                               uint32_t type);
// Unpacks a rectangle of client memory laid out by the unpack modes into a tightly packed
// image, and packs such an image into client memory by the pack modes. Modes that place
// the rectangle before the client address or past a 32-bit address space record
// INVALID_VALUE and touch no client memory (the fill then gives false).
bool __glDDFillImage(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                     const void* client, void* image);
void __glDDEmptyImage(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                      const void* image, void* client);
// Whether client memory under the store modes already is the tightly packed image (no
// skips, row padding or swapped bytes): the rectangles then use it in place.
bool __glDDClientImageIsTight(const PixelStoreState& modes, int32_t width, int32_t height, uint32_t format,
                              uint32_t type);
// Fills `pixel` from, or writes it into, the element group of (column, row) of a tightly
// packed image of `width` groups a row. A format outside the table leaves the pixel as it
// was, or writes nothing.
void __glDDExtractPixel(DDContext* dd, IcdPixel* pixel, int32_t column, int32_t row, uint32_t type,
                        uint32_t format, int32_t width, int32_t height, const void* image);
void __glDDInsertPixel(DDContext* dd, const IcdPixel* pixel, int32_t column, int32_t row, uint32_t type,
                       uint32_t format, int32_t width, int32_t height, void* image);
// The 16-bit fraction of a float index: trunc((f − floor(f)) × 65536).
int32_t GetFrac(float f);

// ---- the buffers ------------------------------------------------------------------------------------
// Whether window position (x, y) lies in the buffer a selector (GL_COLOR, GL_DEPTH,
// GL_STENCIL) reads; reads and copies skip the pixels outside.
bool __glDDPixelInside(const DDContext* dd, int32_t x, int32_t y, uint32_t selector);
// Reads the pixel of the selected buffer at window position (x, y). A position outside
// the buffer reads as zero.
void __glDDGetPixel(DDContext* dd, IcdPixel* pixel, int32_t x, int32_t y, uint32_t selector);
// The pixel a colour read from a buffer (buffer units) becomes: its index, or its
// components scaled to 0..1.
void __glDDColorPixel(const DDContext* dd, const float* color, IcdPixel* pixel);

// ---- rectangles ---------------------------------------------------------------------------------------
// The procedures of the drawPixelsProc, readPixelsProc and copyPixelsProc slots. A read fills
// the whole tightly packed image, the pixels outside the buffer with zeros.
typedef void (*DDDrawPixelsProc)(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                                 const void* image);
typedef void (*DDReadPixelsProc)(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height,
                                 uint32_t format, uint32_t type, void* image);
typedef void (*DDCopyPixelsProc)(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height,
                                 uint32_t type);
// The row-by-row members for the common case (pixel_direct.cpp); each hands what it does
// not take to the general member above.
void __glDDDirectDrawPixels(DDContext* dd, int32_t width, int32_t height, uint32_t format, uint32_t type,
                            const void* image);
void __glDDDirectReadPixels(DDContext* dd, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                            uint32_t type, void* image);
// Fills the draw and read slots with the members the state allows (validation).
void __glDDPickPixelProcs(DDContext* dd);
// A whole cell index of a zoomed pixel edge: the first pixel whose centre lies at or right
// of (above) it; edges beyond the int32 range are held at its ends.
int32_t __glDDPixelCell(float edge);
// The fragment colour (buffer units) a transferred pixel draws with: its index, the
// raster colour for a depth pixel, or its components scaled to the buffer.
void __glDDPixelFragmentColor(const DDContext* dd, const IcdPixel* pixel, float* color);

// ---- the raster position -----------------------------------------------------------------------------
// Words of the raster position block (floats), by byte offset: texture coordinates, the
// fog value (eye distance), window x, y (mapped on receipt) and z (depth-buffer units),
// and the colour (red or the index, green, blue, alpha; colour-buffer units).
enum RasterPosOffset : uint32_t {
    RASTER_S = 0x20,
    RASTER_T = 0x24,
    RASTER_Q = 0x2C,
    RASTER_FOG = 0x38,
    RASTER_X = 0x50,
    RASTER_Y = 0x54,
    RASTER_Z = 0x58,
    RASTER_COLOR = 0x60,
};
inline float RasterPosFloat(const DDContext* dd, uint32_t offset) {
    float v;
    memcpy(&v, &dd->rasterPos[offset / 4], sizeof v);
    return v;
}
inline void SetRasterPosFloat(DDContext* dd, uint32_t offset, float v) { memcpy(&dd->rasterPos[offset / 4], &v, sizeof v); }
