// Inside of the drawing engine, shared by its source files: the state a draw decodes from
// its words once (raster_setup.cpp), the texture unit (raster_texture.cpp), the fragment
// stages picked from constant tables by that state (raster_pixel.cpp) and the primitive
// walkers (raster_prims.cpp).
#pragma once

#include <cstdint>

#include "vx4/raster.h"

namespace sim::raster {

// The chip's coordinate range: 12 bits each way.
constexpr int32_t kMaxCoordinate = 4095;

// Pixel layouts of a destination.
enum PixelKind { PIXEL_332, PIXEL_555, PIXEL_565, PIXEL_8888, kPixelKinds };
// Field widths of each layout (red, green, blue, alpha; 0: no field) and their shifts.
struct PixelLayout {
    uint32_t bits[4];
    uint32_t shift[4];
};
inline constexpr PixelLayout kPixelLayouts[kPixelKinds] = {
    {{3, 3, 2, 0}, {5, 2, 0, 0}},   // 3-3-2
    {{5, 5, 5, 1}, {10, 5, 0, 15}}, // 1-5-5-5
    {{5, 6, 5, 0}, {11, 5, 0, 0}},  // 5-6-5
    {{8, 8, 8, 8}, {16, 8, 0, 24}}, // 8-8-8-8
};
constexpr uint32_t PixelBytes(PixelKind kind) { return kind == PIXEL_8888 ? 4 : kind == PIXEL_332 ? 1 : 2; }
constexpr uint32_t PixelMask(PixelKind kind) { return kind == PIXEL_8888 ? 0xFFFFFFFFu : (1u << (8 * PixelBytes(kind))) - 1; }
// The destination's layout: REG_DEST_FORMAT's pixel format, which may differ from the
// display's (the Direct3D driver draws a texture's mip levels in the texture's format);
// without one, and on an 8-bit display, the display's.
PixelKind PixelKindOf(uint32_t bytesPerPixel, uint32_t destFormat);
// A pixel value as four channels 0..255 (alpha 255 where the layout has none).
void UnpackPixel(PixelKind kind, uint32_t pixel, float rgba[4]);
// Four channels 0..255 as a pixel value: each rounded to 8 bits, of which a field keeps the top ones.
uint32_t PackPixel(PixelKind kind, const float rgba[4]);
// A packed ARGB word as four channels.
void UnpackArgb(uint32_t argb, float rgba[4]);

// ---- textures --------------------------------------------------------------------------------
struct TexLevel {
    uint32_t offset, pitch;
    int32_t width, height;
};

struct TextureUnit;
// The channels (0..255) of the texel at a byte offset of board memory; gives its raw value.
typedef uint32_t (*TexelProc)(const TextureUnit& unit, uint32_t offset, float rgba[4]);

struct TextureUnit {
    const uint8_t* base;
    uint32_t memorySize;
    TexelProc texel;
    uint32_t bytes;          // per texel
    bool hasColor, hasAlpha; // which channels the format holds (the others pass the fragment's)
    TexLevel levels[10];
    int32_t lastLevel;
    bool mipmap, magNearest, minNearest;
    bool clampS, clampT, border;
    bool texelCoordinates; // coordinates count level-0 texels (texture-mode bit 31 clear)
    bool mipBlend, coarsePass;
    float borderColor[4];
    const uint32_t* palette;
    mutable bool outside; // a texel lay outside board memory
};

// The filtered texel at (s, t), rho the squared level-0 texels per pixel; `raw` gets the
// raw value of the texel nearest the sample point, `levelWeight` the weight of this pass's
// level when the unit blends two levels in two passes.
void SampleTexture(const TextureUnit& unit, float s, float t, float rho, float rgba[4], uint32_t* raw,
                   float* levelWeight);
// Fills the unit from the texture words; false when the texel format is not one the chip reads.
bool SetUpTexture(TextureUnit& unit, const Memory& memory, const DrawJob& job);

// ---- fragments ---------------------------------------------------------------------------------
struct Fragment {
    float color[4];    // 0..255
    float specular[3]; // 0..255
    float fog;         // 1: the fragment's colour, 0: the fog colour
    double z;          // depth-buffer units
    float s, t;        // texture coordinates
    float rho;         // squared level-0 texels per pixel
    uint32_t source;   // what the source colour key compares: the raw texel, else the pixel
};

struct Setup;
// Texture, specular and fog on a fragment's colour; false when a texel colour key drops it.
typedef bool (*ShadeProc)(const Setup& setup, Fragment& fragment);
// The tests, blending and the store of one fragment at destination pixel (x, y).
typedef void (*StoreProc)(const Setup& setup, int32_t x, int32_t y, Fragment& fragment);

// What a draw decodes from its words, once.
struct Setup {
    Memory memory;
    PixelKind pixel;
    uint32_t destOffset, destPitch;
    int32_t clipX0, clipY0, clipX1, clipY1; // inclusive

    bool depthTest, depthWrite, floatDepth;
    uint32_t depthFunc, depthOffset, depthPitch, depthBytes;
    double depthMax, floatDepthScale;

    bool gouraud;        // interpolate the vertex colours
    bool fgColorFill;    // the colour is REG_FG_COLOR
    float fillColor[4];  // REG_FG_COLOR as channels
    bool primitiveAlpha; // alpha is `primAlpha`
    float primAlpha;
    bool noLastPixel;

    bool textured, perspective;
    TextureUnit texture;
    bool modulate, envBlend, intensityBlend, texColor, texColorAlpha, decalAlpha, texKey;
    float envColor[4], keyLow[3], keyHigh[3];
    bool fog, specular;
    bool tableFog;          // the fog factor from `fogTable` by depth, not the vertices'
    const uint8_t* fogTable;
    double fogStepsPerZ;    // fog-table steps per depth unit of a fragment
    float fogColor[3];

    bool alphaTest;
    uint32_t alphaFunc, alphaRef;
    bool blend;
    uint32_t srcFactor, dstFactor;
    bool dither;
    uint32_t rop, keyMode, key, planeMask;

    ShadeProc shade;
    StoreProc store;
    mutable bool outside; // a pixel or depth value lay outside board memory
};

// Decodes the words of a 3D draw; false when it draws nothing (an unknown primitive code).
bool SetUpDraw(Setup& setup, const Memory& memory, const DrawJob& job);
// The back end of a 2D line: its colour, blending, plane mask and raster operation.
void SetUpLine2D(Setup& setup, const Memory& memory, const Line2DJob& job);
// Picks the shade and store procedures for the state (last step of both set-ups).
void PickStages(Setup& setup);

// The 4-bit raster operation of the 2D engine and the drawing engine: bit (source × 2 +
// destination) of `rop` is the result for that pair of bits (0xC copies the source, 0xA
// keeps the destination).
inline uint32_t ApplyRop(uint32_t rop, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    if (rop & 1) r |= ~s & ~d;
    if (rop & 2) r |= ~s & d;
    if (rop & 4) r |= s & ~d;
    if (rop & 8) r |= s & d;
    return r;
}

// Decodes a packed (x << 16) + y register whose y may be negative.
void UnpackSignedXY(uint32_t word, int32_t* x, int32_t* y);

} // namespace sim::raster
