// The rules of texture filtering that the one-fragment filters (texture_filter.cpp) and
// the textured spans (texture_span.cpp) share: where a linear filter samples, and the level
// of detail of a rho.
#pragma once

#include <cmath>

#include "soft/color_convert.h"

namespace texrule {

// The two texels a linear filter mixes along one axis and the weight of the second.
struct LinearPair {
    int32_t i0, i1;
    float weight;
};
template <bool Repeat>
inline LinearPair LinearIndexes(float s, float sizeF, int32_t size) {
    float u = s * sizeF;
    if constexpr (!Repeat) {
        // Clamped into [0, size]; the pair may then name the border (−1 or size).
        if (!(u > 0.0f)) u = 0.0f;
        if (u > sizeF) u = sizeF;
    }
    const float lower = std::floor(u - 0.5f);
    const float weight = (u - 0.5f) - lower;
    int32_t i0 = ColorTrunc(lower), i1 = i0 + 1;
    if constexpr (Repeat) {
        i0 &= size - 1;
        i1 &= size - 1;
    }
    return {i0, i1, weight};
}

// lambda = ½ log2(rho) = ln(rho) / (2 ln 2).
inline float LambdaOf(float rho) { return (float)(std::log((double)rho) * 0.7213475204444817); }

} // namespace texrule
