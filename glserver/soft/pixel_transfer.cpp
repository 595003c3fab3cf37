// The transfer stage of pixels drawn or copied into the buffers or into a texture: scale
// and bias of each component, shift and offset of an index, and the pixel maps. A map
// without a table (its allocation failed, or it was never given one) leaves the value
// it would have replaced as it is.

#include "icd/gl_enums.h"
#include "soft/color_convert.h"
#include "soft/pixel.h"

namespace {

enum PixelMap { I_TO_I, S_TO_S, I_TO_R, I_TO_G, I_TO_B, I_TO_A, R_TO_R, G_TO_G, B_TO_B, A_TO_A };

inline const PixelMapRef& Map(const DDContext* dd, PixelMap map) { return dd->pixelMaps[map]; }
inline bool HasTable(const PixelMapRef& m) { return m.table && m.size > 0; }

// An index with bit 15 of its fraction set moves one away from zero; index maps wrap.
inline int32_t MapSlot(const PixelMapRef& m, int32_t index, int32_t fraction) {
    if (fraction & 0x8000) index = index >= 0 ? index + 1 : index - 1;
    return index & (m.size - 1);
}

void IndexToComp(const PixelMapRef& m, int32_t index, int32_t fraction, float* component) {
    if (HasTable(m)) *component = static_cast<const float*>(m.table)[MapSlot(m, index, fraction)];
}

void IndexToIndex(const PixelMapRef& m, int32_t index, int32_t fraction, int32_t* out) {
    if (HasTable(m)) *out = static_cast<const int32_t*>(m.table)[MapSlot(m, index, fraction)];
}

void MapComponent(const PixelMapRef& m, float* value) {
    if (!HasTable(m)) return;
    const int32_t i = ColorClamp(ColorTrunc((float)(m.size - 1) * *value + 0.5f), m.size - 1);
    *value = static_cast<const float*>(m.table)[i];
}

// index + fraction / 65536 shifted as a signed 16.16 number, then the offset added.
void IndexTransfer(const PixelTransferState& t, int32_t* index, int32_t* fraction) {
    int64_t fixed = (int64_t)*index * 65536 + (*fraction & 0xFFFF);
    int32_t shift = t.indexShift;
    if (shift > 31) shift = 31;
    if (shift < -31) shift = -31;
    fixed = shift >= 0 ? fixed * ((int64_t)1 << shift) : fixed >> -shift;
    *index = (int32_t)(uint32_t)((uint64_t)fixed >> 16) + t.indexOffset;
    *fraction = (int32_t)(fixed & 0xFFFF);
}

inline float Clamp01(float v) {
    // Negative values give 0 (−0.0 stays); NaN is kept out of the buffers as 0 too.
    if (!(v >= 0.0f)) return v == 0.0f ? v : 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace

bool __glIsIndex(uint32_t kind) {
    return kind == GL_COLOR_INDEX || kind == GL_STENCIL_INDEX || kind == ICD_PIXEL_INDEX_KIND;
}

void __glDDModifyPixel(DDContext* dd, IcdPixel* pixel) {
    const PixelTransferState& t = dd->pixelTransfer;
    const uint32_t kind = pixel->kind;
    if (__glIsIndex(kind)) {
        IndexTransfer(t, &pixel->index, &pixel->indexFraction);
        const int32_t index = pixel->index, fraction = pixel->indexFraction;
        if (!dd->colorIndexMode && kind == GL_COLOR_INDEX) {
            IndexToComp(Map(dd, I_TO_R), index, fraction, &pixel->red);
            IndexToComp(Map(dd, I_TO_G), index, fraction, &pixel->green);
            IndexToComp(Map(dd, I_TO_B), index, fraction, &pixel->blue);
            IndexToComp(Map(dd, I_TO_A), index, fraction, &pixel->alpha);
        } else if (t.mapColor && (kind == GL_COLOR_INDEX || kind == ICD_PIXEL_INDEX_KIND)) {
            IndexToIndex(Map(dd, I_TO_I), index, fraction, &pixel->index);
            return;
        } else {
            if (t.mapStencil && kind == GL_STENCIL_INDEX) IndexToIndex(Map(dd, S_TO_S), index, fraction, &pixel->index);
            return;
        }
    } else if (kind == GL_DEPTH_COMPONENT) {
        const float depth = pixel->depth * t.scale[4] + t.bias[4];
        pixel->depth = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
        return;
    } else {
        float* c[4] = {&pixel->red, &pixel->green, &pixel->blue, &pixel->alpha};
        for (int i = 0; i < 4; ++i) {
            *c[i] = *c[i] * t.scale[i] + t.bias[i];
            if (t.mapColor) MapComponent(Map(dd, (PixelMap)(R_TO_R + i)), c[i]);
        }
    }
    // A colour in an RGBA context: limited to 0 .. 1. In a colour-index context the pixel
    // keeps its transferred index.
    if (dd->colorIndexMode) return;
    pixel->red = Clamp01(pixel->red);
    pixel->green = Clamp01(pixel->green);
    pixel->blue = Clamp01(pixel->blue);
    pixel->alpha = Clamp01(pixel->alpha);
    pixel->kind = GL_RGBA;
}
