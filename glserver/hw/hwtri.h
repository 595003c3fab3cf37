// What the display-list and the direct-register triangle emitters share: the vertex
// records of their groups, the conversion into the engine's window coordinates, and the
// colour words derived from a packed colour.
#pragma once

#include "icd/gl_enums.h"
#include <cstdint>
#include <cstring>

#include "drawable.h"
#include "glgenwin.h"
#include "hw_regs.h"
#include "icd/icd_context.h"
#include "icd/icd_vertex.h"

namespace hwtri {


// The words of the set-up every member sends: Gouraud triangles interpolate the vertex
// colours whatever the shade model recorded in the render mode, flat ones fill with
// REG_FG_COLOR.
struct TriangleSetup {
    uint32_t primCmd, renderMode, planeMask;
};
template <bool Gouraud>
inline TriangleSetup SetupWords(const DDHardwareWords& hw) {
    if constexpr (Gouraud)
        return {hw.primCmdWord | PRIM_CMD_TRIANGLE, hw.renderModeWord | RENDER_GOURAUD, hw.planeMaskWord};
    else
        return {hw.primCmdWord | PRIM_CMD_TRIANGLE | PRIM_CMD_FLAT, hw.renderModeWord & ~RENDER_GOURAUD,
                hw.planeMaskWord};
}

// The vertex record of a group: x, y (floats), z with depth, packed ARGB colour. The
// picker installs an emitter only for groups of this layout (flags 0x108 or 0x100).
template <bool Z>
inline constexpr uint32_t kRecordSize = Z ? 16u : 12u;

// One vertex as the engine takes it.
struct EngineVertex {
    uint32_t x, y, z, argb;
};

// One group: its vertex count, its records and where the next group starts. Every group
// holds `count` records whatever its kind draws of them, as the software walks assume:
// a separate-triangles group with surplus records still ends after all of them.
struct Group {
    int32_t count;
    const uint8_t* records;
    const uint8_t* next;
};

template <bool Z>
inline Group ReadGroup(const uint8_t* p) {
    int16_t count;
    memcpy(&count, p, sizeof count);
    const uint8_t* records = p + sizeof(IcdVertexGroup);
    const uint32_t n = count > 0 ? (uint32_t)count : 0u;
    return {count, records, records + n * kRecordSize<Z>};
}

// Window coordinates to the engine's: x moved by the window origin and the alignment of
// the destination offset, y flipped to run down from the window's top row.
class VertexConverter {
public:
    explicit VertexConverter(const DDContext* dd) {
        // The set-up aligns a window's destination offset down to 16 pixels; the remainder
        // puts the vertices back in place. The back buffer is not aligned.
        float fraction = 0.0f;
        if (dd->rasterState.drawBufferMode != GL_BACK)
            fraction = (float)(dd->drawable->window->clip.bounds.left & 15);
        xBias_ = (float)(-0.4995 - (double)dd->windowBiasX + (double)fraction);
        yBias_ = (float)((double)(dd->windowHeight - 1) - (-0.5002 - (double)dd->windowBiasY));
    }

    template <bool Z>
    EngineVertex Read(const uint8_t* record) const {
        float x, y;
        uint32_t z = 0, argb;
        memcpy(&x, record, 4);
        memcpy(&y, record + 4, 4);
        if constexpr (Z) memcpy(&z, record + 8, 4);
        memcpy(&argb, record + (Z ? 12 : 8), 4);
        const float fy = yBias_ - y;
        // Rows above the window's top are clamped to it; a NaN passes unchanged.
        return {FloatWord(x + xBias_), FloatWord(fy <= 0.0f ? 0.0f : fy), z, argb};
    }

private:
    float xBias_, yBias_;
};

// The colour a flat triangle is filled with: RGB565 at 16 bits per pixel, else as it is.
inline uint32_t FlatColor(uint32_t c, bool sixteen) {
    if (!sixteen) return c;
    return ((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu);
}

// The top five bits of a vertex alpha, as REG_ALPHA_REF carries them beside the alpha
// reference: bits 11-15 in a display list, bits 3-7 in a direct write.
inline uint32_t DlpPrimitiveAlpha(uint32_t c) { return (c >> 16) & 0xF800u; }
inline uint32_t DirectPrimitiveAlpha(uint32_t c) { return (c >> 24) & 0xF8u; }

} // namespace hwtri
