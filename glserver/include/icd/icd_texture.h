// Texture levels as the ICD client describes them. The client allocates each level's
// record and its texels in its own memory, converts the application's pixels into the
// record's storage format and sends the record's address with every image message; the
// server keeps the address in the bound texture object, reads the texels and writes only
// the words marked below. Address fields are pointer-sized; the other words keep their
// widths and order, so the i386 build has the client's offsets.
#pragma once

#include "win32/base.h"

struct PerTextureMachine;
struct TextureImage;

// One filtered or extracted texel, each component 0 to 1. A procedure writes only the
// fields of its format; the others keep what they held.
struct Texel {
    float red, green, blue;
    float luminance;
    float alpha;
    float intensity;
};

// Reads texel (row, column) of an image; row and column may name the border (−1 and the
// size) of an image that has one.
typedef void (*TextureExtractProc)(const PerTextureMachine* texture, const TextureImage* image, int32_t row,
                                   int32_t column, Texel* out);

struct TextureImage {
    const void* data;          // 0x00: fullHeight rows of fullWidth texels in storageFormat
    int32_t cacheSlot;         // 0x04: level 0: texture-cache slot of the last download (server)
    uint32_t downloadSerial;   // 0x08: level 0: serial number of that download (server)
    int32_t fullWidth;         // 0x0C: width + 2 × border, the row length of data in texels
    int32_t fullHeight;        // 0x10: height + 2 × border; a 1D image has 1 + 2 × border rows
    uint32_t client14;         // 0x14
    int32_t width;             // 0x18: without the border
    int32_t height;            // 0x1C: 1 for a 1D image
    float widthF;              // 0x20
    float heightF;             // 0x24
    int32_t widthLog2;         // 0x28
    uint32_t client2C;         // 0x2C
    int32_t border;            // 0x30: 0 or 1
    uint32_t requestedFormat;  // 0x34: the internal format as the application asked for it
    uint32_t baseFormat;       // 0x38: ALPHA, RGB, RGBA, LUMINANCE, LUMINANCE_ALPHA or INTENSITY
    uint32_t storageFormat;    // 0x3C: layout of data (table below)
    uint32_t client40[6];      // 0x40..0x57
    TextureExtractProc extract; // 0x58: written by the server
};

// Storage formats: 1 a colour index as a float (paletted textures); ALPHA, LUMINANCE and
// INTENSITY one float; LUMINANCE_ALPHA two floats; RGB and RGBA one word with alpha in
// bits 24-31, red 16-23, green 8-15, blue 0-7 (an RGB word's top byte is not read).
#define ICD_STORAGE_INDEX 1u

// The levels of a mipmap chain: 0 to 10.
#define ICD_TEXTURE_LEVELS 11

LAYOUT_ASSERT_I386(sizeof(TextureImage) == 0x5C, "TextureImage is 0x5C bytes");
LAYOUT_ASSERT_I386(offsetof(TextureImage, fullWidth) == 0x0C && offsetof(TextureImage, width) == 0x18 &&
                       offsetof(TextureImage, widthLog2) == 0x28 && offsetof(TextureImage, border) == 0x30 &&
                       offsetof(TextureImage, storageFormat) == 0x3C && offsetof(TextureImage, extract) == 0x58,
                   "TextureImage offsets");
static_assert(sizeof(Texel) == 24, "a texel is six floats");
