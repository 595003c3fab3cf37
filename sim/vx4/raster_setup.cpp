// What a draw takes from its words: decoded once per draw into the engine's state, so that
// the per-pixel stages test nothing the words fixed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vx4/raster_impl.h"
#include "vx4/raster_words.h"

namespace sim::raster {

using namespace chip;

namespace {

float Byte(uint32_t word, uint32_t shift) { return (float)((word >> shift) & 0xFF); }

void ClipRect(Setup& s, const DrawJob& job) {
    s.clipX0 = s.clipY0 = 0;
    s.clipX1 = s.clipY1 = kMaxCoordinate;
    if (!(job.command & CMD_CLIP)) return;
    int32_t x0, y0, x1, y1;
    UnpackSignedXY(job.clipMin, &x0, &y0);
    UnpackSignedXY(job.clipMax, &x1, &y1);
    s.clipX0 = std::max(s.clipX0, x0);
    s.clipY0 = std::max(s.clipY0, y0);
    s.clipX1 = std::min(s.clipX1, x1);
    s.clipY1 = std::min(s.clipY1, y1);
}

void DepthState(Setup& s, const DrawJob& job) {
    const uint32_t r = job.renderMode;
    s.depthTest = (r & RENDER_DEPTH_TEST) != 0;
    s.depthWrite = s.depthTest && !(r & RENDER_DEPTH_WRITES_OFF);
    s.depthFunc = (r >> RENDER_DEPTH_FUNC_SHIFT) & 7;
    s.depthOffset = job.depthOffset;
    s.depthPitch = job.depthPitch;
    // A depth element is as wide as the display's pixels, 16 bits at least.
    s.depthBytes = s.memory.bytesPerPixel == 4 ? 4 : 2;
    s.depthMax = s.depthBytes == 4 ? 4294967295.0 : 65535.0;
    s.floatDepth = (r & RENDER_FLOAT_DEPTH) != 0;
    // Floats in [0, 1) cover 16 or 24 bits of the element.
    s.floatDepthScale = s.depthBytes == 4 ? 16777216.0 : 65536.0;
    // The fog table spans the depth range: floats' [0, 1], else the element's whole range.
    s.fogStepsPerZ = (kFogTableEntries - 1) / (s.floatDepth ? s.floatDepthScale : s.depthMax);
}

// Fragment-ops bit 8 takes the alpha from REG_ALPHA_REF: bits 3-7 as direct writes send
// it, else bits 11-15 as the display-list packets do.
void PrimitiveAlpha(Setup& s, uint32_t fragmentOps, uint32_t alphaRef) {
    uint32_t prim = alphaRef & 0xF8;
    if (prim == 0) prim = (alphaRef >> 8) & 0xF8;
    s.primitiveAlpha = (fragmentOps & FRAG_PRIMITIVE_ALPHA) != 0;
    s.primAlpha = (float)prim;
}

void ColorSource(Setup& s, const DrawJob& job) {
    s.gouraud = (job.renderMode & RENDER_GOURAUD) && !(job.command & CMD_FLAT);
    s.fgColorFill = (job.command & CMD_FLAT) != 0;
    // REG_FG_COLOR holds a pixel of the destination; at 32 bits it carries its alpha.
    UnpackPixel(s.pixel, job.fgColor, s.fillColor);
    PrimitiveAlpha(s, job.fragmentOps, job.alphaRef);
    s.noLastPixel = (job.command & CMD_NO_LAST_PIXEL) != 0;
}

void TextureState(Setup& s, const DrawJob& job) {
    const uint32_t tm = job.textureMode, f = job.fragmentOps, r = job.renderMode;
    s.textured = (tm & TEX_ON) && SetUpTexture(s.texture, s.memory, job);
    s.perspective = s.textured && (tm & TEX_PERSPECTIVE);
    s.modulate = (tm & TEX_MODULATE) != 0;
    s.envBlend = (r & RENDER_TEX_ENV_BLEND) != 0;
    s.intensityBlend = (r & RENDER_TEX_INTENSITY_BLEND) != 0;
    s.texColor = (f & FRAG_TEX_COLOR) != 0;
    s.texColorAlpha = (f & FRAG_TEX_COLOR_ALPHA) != 0;
    s.decalAlpha = (f & FRAG_TEX_DECAL_ALPHA) != 0;
    UnpackArgb(job.envColor, s.envColor);
    s.texKey = s.textured && (r & RENDER_TEX_KEY);
    for (int k = 0; k < 3; ++k) {
        s.keyLow[k] = Byte(job.texKeyLow, 16 - 8 * k);
        s.keyHigh[k] = Byte(job.texKeyHigh, 16 - 8 * k);
    }
    s.fog = (r & RENDER_FOG) != 0;
    s.tableFog = s.fog && (r & RENDER_FOG_TABLE) && job.fogTable;
    s.fogTable = job.fogTable;
    s.specular = (r & RENDER_SPECULAR) != 0;
    for (int k = 0; k < 3; ++k) s.fogColor[k] = Byte(job.fogColor, 16 - 8 * k);
}

void BackEnd(Setup& s, uint32_t fragmentOps, uint32_t command, uint32_t renderMode, uint32_t destFormat,
             uint32_t colorKey, uint32_t planeMask, uint32_t alphaRef) {
    s.alphaTest = (fragmentOps & FRAG_ALPHA_TEST) != 0;
    s.alphaFunc = (fragmentOps >> FRAG_ALPHA_FUNC_SHIFT) & 7;
    s.alphaRef = (alphaRef >> ALPHA_REF_SHIFT) & 0xFF;
    s.blend = (fragmentOps & FRAG_BLEND) != 0;
    s.srcFactor = (fragmentOps >> FRAG_SRC_SHIFT) & FRAG_FACTOR_MASK;
    s.dstFactor = (fragmentOps >> FRAG_DST_SHIFT) & FRAG_FACTOR_MASK;
    s.dither = (renderMode & RENDER_DITHER) && s.pixel != PIXEL_8888;
    s.rop = (command >> CMD_ROP_SHIFT) & 0xF;
    s.keyMode = destFormat & DEST_FORMAT_KEY_MASK;
    const uint32_t pixelMask = PixelMask(s.pixel);
    s.key = colorKey & pixelMask;
    s.planeMask = planeMask & pixelMask;
}

} // namespace

PixelKind PixelKindOf(uint32_t bytesPerPixel, uint32_t destFormat) {
    if (bytesPerPixel == 1) return PIXEL_332;
    switch (destFormat & DEST_FORMAT_PIXEL_MASK) {
    case DEST_FORMAT_555: return PIXEL_555;
    case DEST_FORMAT_565: return PIXEL_565;
    case DEST_FORMAT_32BPP: return PIXEL_8888;
    default: return bytesPerPixel == 4 ? PIXEL_8888 : PIXEL_565;
    }
}

void UnpackPixel(PixelKind kind, uint32_t pixel, float rgba[4]) {
    const PixelLayout& l = kPixelLayouts[kind];
    for (int k = 0; k < 4; ++k) {
        if (l.bits[k] == 0) {
            rgba[k] = 255.0f;
            continue;
        }
        const uint32_t max = (1u << l.bits[k]) - 1;
        rgba[k] = (float)((pixel >> l.shift[k]) & max) * 255.0f / (float)max;
    }
}

uint32_t PackPixel(PixelKind kind, const float rgba[4]) {
    const PixelLayout& l = kPixelLayouts[kind];
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
        if (l.bits[k] == 0) continue;
        // Rounded to 8 bits, of which a narrower field keeps the top ones.
        float v = rgba[k] + 0.5f;
        v = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f; // NaN gives 0
        pixel |= ((uint32_t)v >> (8 - l.bits[k])) << l.shift[k];
    }
    return pixel;
}

void UnpackArgb(uint32_t argb, float rgba[4]) {
    rgba[0] = Byte(argb, 16);
    rgba[1] = Byte(argb, 8);
    rgba[2] = Byte(argb, 0);
    rgba[3] = Byte(argb, 24);
}

void UnpackSignedXY(uint32_t word, int32_t* x, int32_t* y) {
    // (x << 16) + y with plain addition: a negative y borrows from the x field.
    *y = (int16_t)(word & 0xFFFF);
    *x = (int16_t)((word - (uint32_t)*y) >> 16);
}

bool SetUpDraw(Setup& s, const Memory& memory, const DrawJob& job) {
    const uint32_t code = job.command & CMD_CODE_MASK;
    if (code != CMD_TRIANGLE && code != CMD_LINE) return false;
    std::memset(&s, 0, sizeof s);
    s.memory = memory;
    s.pixel = PixelKindOf(memory.bytesPerPixel, job.destFormat);
    s.destOffset = job.destOffset;
    s.destPitch = job.destPitch;
    ClipRect(s, job);
    DepthState(s, job);
    ColorSource(s, job);
    TextureState(s, job);
    BackEnd(s, job.fragmentOps, job.command, job.renderMode, job.destFormat, job.colorKey, job.planeMask,
            job.alphaRef);
    PickStages(s);
    return true;
}

void SetUpLine2D(Setup& s, const Memory& memory, const Line2DJob& job) {
    std::memset(&s, 0, sizeof s);
    s.memory = memory;
    s.pixel = PixelKindOf(memory.bytesPerPixel, job.destFormat);
    s.destOffset = job.destOffset;
    s.destPitch = job.destPitch;
    s.clipX1 = s.clipY1 = kMaxCoordinate;
    s.fgColorFill = true;
    UnpackPixel(s.pixel, job.fgColor, s.fillColor);
    PrimitiveAlpha(s, job.fragmentOps, job.alphaRef);
    // The colour keys of REG_DEST_FORMAT belong to fills and copies.
    BackEnd(s, job.fragmentOps, job.cmd, 0, 0, 0, job.planeMask, job.alphaRef);
    PickStages(s);
}

} // namespace sim::raster
