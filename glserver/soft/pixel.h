// One pixel on its way between an image and the buffers, and what the pixel code does to
// it: the element layout of an image (the format's elements per group, the type's bytes
// per element), reading one pixel of the current buffers, the transfer stage of the draw
// direction (scale, bias, index shift and offset, the pixel maps) and the insertion of a
// pixel into an image. The texture image code uses them to copy the frame buffer into a
// texture and to read a texture back.
#pragma once

#include "icd/icd_context.h"

struct IcdPixel {
    uint32_t kind;           // COLOR_INDEX, STENCIL_INDEX, DEPTH_COMPONENT, RGBA, or 1 (a texture's index)
    float red, green, blue, alpha; // 0 to 1 after the transfer
    float depth;             // 0 to 1
    int32_t index;           // integer part of a colour or stencil index
    int32_t indexFraction;   // its fraction in 16 bits
};

// The one-component index kind of paletted texture images.
#define ICD_PIXEL_INDEX_KIND 1u

// Colour index, stencil index and the texture's index kind.
bool __glIsIndex(uint32_t kind);
// RGB and BGR 3, RGBA and BGRA 4, LUMINANCE_ALPHA 2, every other format 1.
int32_t __glElementsPerGroup(uint32_t format);
// BYTE and UNSIGNED_BYTE 1, the shorts 2, BITMAP 0.125, every other type 4.
float __glBytesPerElement(uint32_t type);

// Reads the pixel of the selected buffer (GL_COLOR, GL_DEPTH, GL_STENCIL) at window
// position (x, y). A position outside the buffer reads as zero.
void __glDDGetPixel(DDContext* dd, IcdPixel* pixel, int32_t x, int32_t y, uint32_t selector);
// The transfer stage of the draw direction.
void __glDDModifyPixel(DDContext* dd, IcdPixel* pixel);
// Writes a pixel into the element group of (column, row) of a tightly packed image of
// `width` groups a row, in the image's format and type.
void __glDDInsertPixel(DDContext* dd, const IcdPixel* pixel, int32_t column, int32_t row, uint32_t type,
                       uint32_t format, int32_t width, int32_t height, void* image);
