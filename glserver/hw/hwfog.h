// The fog value the engine takes with each vertex: the processor turns a vertex's eye
// distance into a factor (1 keeps the colour, 0 gives the fog colour) and the factor into
// the top byte of the vertex's fog register; the engine blends with REG_FOG_COLOR. Every
// fogged emitter (triangles, lines) uses these.
#pragma once

#include <bit>
#include <cmath>

#include "icd/gl_enums.h"
#include "icd/icd_context.h"

// 1 / (end - start) of the context's fog when the range is positive, else 0: what each
// fogged emitter computes once per call.
inline float HwFogRange(const DDContext* dd) {
    const float range = dd->fogState.end - dd->fogState.start;
    return range > 0.0f ? 1.0f / range : 0.0f;
}

// The factor of a fog input (eye distance) with the call's reciprocal range, 0 to 1.
inline float HwComputeFogFactor(const DDContext* dd, float z, float reciprocalRange) {
    const FogState& fog = dd->fogState;
    const uint32_t zBits = std::bit_cast<uint32_t>(z);
    if ((zBits & 0x80000000u) && zBits != 0x80000000u) z = -z;
    const float t = fog.density * z;
    float f;
    if (fog.mode == GL_EXP2) {
        const float t2 = t * t;
        f = (float)std::exp(-(double)t2);
    } else if (fog.mode == GL_EXP) {
        f = (float)std::exp(-(double)t);
    } else if (z >= fog.end) {
        f = 0.0f;
    } else if (z < fog.start) {
        f = 1.0f;
    } else {
        f = (fog.end - z) * reciprocalRange;
    }
    // Clamped on the bit pattern: every negative (−0.0 aside) gives 0, everything above
    // 1.0 read as a signed integer (infinities and NaNs of either sign included) 1.0.
    const int32_t bits = std::bit_cast<int32_t>(f);
    if (bits < 0 && (uint32_t)bits != 0x80000000u) return 0.0f;
    if (bits > 0x3F800000) return 1.0f;
    return f;
}

// The fog register word: factor × 255 rounded to float, then to an integer by the
// processor's rounding (halves to even), in bits 24-31.
inline uint32_t HwIffr(const DDContext* dd, float z, float reciprocalRange) {
    const float scaled = HwComputeFogFactor(dd, z, reciprocalRange) * 255.0f;
    return (uint32_t)std::nearbyint(scaled) << 24;
}
