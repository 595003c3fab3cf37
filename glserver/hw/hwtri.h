// What the display-list and the direct-register triangle emitters share (untextured,
// textured and fogged): the vertex records of their groups, the conversion into the
// engine's window coordinates and fog words, and the colour words of a packed colour.
#pragma once

#include "icd/gl_enums.h"
#include <cstdint>
#include <cstring>

#include "drawable.h"
#include "glgenwin.h"
#include "hw_regs.h"
#include "hwfog.h"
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

// The vertex records of the emitters' groups: x, y (floats), z with depth, the packed ARGB
// colour, then w, s, t and an unread q for the textured members, then the fog input (an
// eye distance) for the fogged ones. The pickers install an emitter for the state, and the
// client writes groups of its layout for it.
template <bool Z, bool Tex, bool Fog>
struct Layout {
    static constexpr bool kZ = Z, kTex = Tex, kFog = Fog;
    static constexpr uint32_t kColor = Z ? 12u : 8u;
    static constexpr uint32_t kW = kColor + 4, kS = kColor + 8, kT = kColor + 12;
    static constexpr uint32_t kFogInput = kColor + (Tex ? 20u : 4u);
    static constexpr uint32_t kSize = kColor + 4 + (Tex ? 16u : 0u) + (Fog ? 4u : 0u);
};
static_assert(Layout<true, false, false>::kSize == 16 && Layout<false, false, false>::kSize == 12);
static_assert(Layout<true, false, true>::kSize == 20 && Layout<false, false, true>::kSize == 16);
static_assert(Layout<true, true, false>::kSize == 32 && Layout<false, true, false>::kSize == 28);
static_assert(Layout<true, true, true>::kSize == 36 && Layout<false, true, true>::kSize == 32);
static_assert(Layout<true, true, true>::kFogInput == 32 && Layout<false, true, true>::kFogInput == 28);

// One vertex as the engine takes it; w, s, t pass bit for bit, fog is the register word.
struct EngineVertex {
    uint32_t x, y, z, argb, w, s, t, fog;
};

// One group: its vertex count, its records and where the next group starts. Every group
// holds `count` records whatever its kind draws of them, as the software walks assume:
// a separate-triangles group with surplus records still ends after all of them.
struct Group {
    int32_t count;
    const uint8_t* records;
    const uint8_t* next;
};

// The group flags that place the fields of a record, and those of layout L.
inline constexpr uint32_t kRecordFields =
    ICD_VTX_INDEX | ICD_VTX_RGBA | ICD_VTX_Z | ICD_VTX_TEX4 | ICD_VTX_TEX3 | ICD_VTX_FOG | ICD_VTX_PACKED;
template <class L>
inline constexpr uint32_t kLayoutFlags =
    ICD_VTX_PACKED | (L::kZ ? ICD_VTX_Z : 0u) | (L::kTex ? ICD_VTX_TEX4 : 0u) | (L::kFog ? ICD_VTX_FOG : 0u);
static_assert(IcdVertexSize(kLayoutFlags<Layout<true, true, true>>) == Layout<true, true, true>::kSize &&
              IcdVertexSize(kLayoutFlags<Layout<false, false, false>>) == Layout<false, false, false>::kSize);

// Every group of a message holds records of layout L (and separate triangles no colour
// blocks among them). A message with a group of any other layout, where the client's state
// and the server's disagree, draws nothing: its records are never read at a size they do
// not have. Checked once a message, so that the walks keep their constant record size.
template <class L>
inline bool OwnLayout(IcdPrimitiveKind kind, uint32_t groupCount, const void* firstGroup) {
    const uint32_t blocks = kind == ICD_PRIM_TRIANGLES ? ICD_VTX_FLAT_COLOR : 0u;
    const auto* p = static_cast<const uint8_t*>(firstGroup);
    for (uint32_t g = 0; g < groupCount; ++g) {
        IcdVertexGroup head;
        memcpy(&head, p, sizeof head);
        if ((head.flags & kRecordFields) != kLayoutFlags<L> || (head.flags & blocks)) return false;
        p += sizeof head + (head.count > 0 ? (uint32_t)head.count : 0u) * L::kSize;
    }
    return true;
}

template <class L>
inline Group ReadGroup(const uint8_t* p) {
    int16_t count;
    memcpy(&count, p, sizeof count);
    const uint8_t* records = p + sizeof(IcdVertexGroup);
    const uint32_t n = count > 0 ? (uint32_t)count : 0u;
    return {count, records, records + n * L::kSize};
}

inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// The left edge of the window's visible bounds within its 16-pixel alignment: the set-up
// aligns a window's destination offset down to 16 pixels and the emitters add this to X.
// The back buffer is not aligned.
inline float XFraction(const DDContext* dd) {
    if (dd->rasterState.drawBufferMode == GL_BACK) return 0.0f;
    return (float)(dd->drawable->window->clip.bounds.left & 15);
}

// What the triangles (and the lines) add to a window x, and take a window y from, to reach
// the engine's coordinates, formed in double and rounded once; `xExtra` joins the x bias
// before the rounding.
struct EngineBiases {
    float x, y;
};
inline EngineBiases TriangleBiases(const DDContext* dd, double xExtra = 0.0) {
    return {(float)(-0.4995 - (double)dd->windowBiasX + (double)XFraction(dd) + xExtra),
            (float)((double)(dd->windowHeight - 1) - (-0.5002 - (double)dd->windowBiasY))};
}

// Window coordinates to the engine's: x moved by the window origin and the alignment of
// the destination offset, y flipped to run down from the window's top row; the fog input
// to its register word with the call's fog range.
class VertexConverter {
public:
    explicit VertexConverter(const DDContext* dd) : dd_(dd), fogRange_(HwFogRange(dd)) {
        const EngineBiases b = TriangleBiases(dd);
        xBias_ = b.x;
        yBias_ = b.y;
    }

    template <class L>
    EngineVertex Read(const uint8_t* record) const {
        float x, y;
        memcpy(&x, record, 4);
        memcpy(&y, record + 4, 4);
        const float fy = yBias_ - y;
        // Rows above the window's top are clamped to it; a NaN passes unchanged.
        EngineVertex v{FloatWord(x + xBias_), FloatWord(fy <= 0.0f ? 0.0f : fy), 0, LoadWord(record + L::kColor),
                       0, 0, 0, 0};
        if constexpr (L::kZ) v.z = LoadWord(record + 8);
        if constexpr (L::kTex) {
            v.w = LoadWord(record + L::kW);
            v.s = LoadWord(record + L::kS);
            v.t = LoadWord(record + L::kT);
        }
        if constexpr (L::kFog) {
            float input;
            memcpy(&input, record + L::kFogInput, 4);
            v.fog = HwIffr(dd_, input, fogRange_);
        }
        return v;
    }

private:
    const DDContext* dd_;
    float fogRange_;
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

// Rows above the window's top are clamped to it (the direct lines and the textured lines
// do it as the triangles do); a NaN passes unchanged.
inline float ClampRow(float y) { return y <= 0.0f ? 0.0f : y; }

} // namespace hwtri
