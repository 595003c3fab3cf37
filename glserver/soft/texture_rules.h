// The rules of texture filtering that the one-fragment filters (texture_filter.cpp) and
// the textured spans (texture_span.cpp) share: where a linear filter samples, and the level
// of detail of a rho.
#pragma once

#include <cmath>

#include "icd/icd_span.h"
#include "icd/icd_texture.h"
#include "color_convert.h"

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
    // A coordinate past every index holds i0 at the largest; its neighbour wraps to the
    // smallest, which REPEAT then takes into the image.
    int32_t i0 = ColorTrunc(lower), i1 = (int32_t)((uint32_t)i0 + 1u);
    if constexpr (Repeat) {
        i0 &= size - 1;
        i1 &= size - 1;
    }
    return {i0, i1, weight};
}

// The reciprocals of q one pixel either side along x and along y (q − dq, q + dq), or zeros
// when either is zero.
struct RhoReciprocals {
    float x0, x1, y0, y1;
};
inline RhoReciprocals ReciprocalsAt(const IcdShade* shade, float q) {
    auto pair = [q](float dq, float* r0, float* r1) {
        const float q0 = q - dq, q1 = q + dq;
        *r0 = *r1 = 0.0f;
        if (q0 != 0.0f && q1 != 0.0f) {
            *r0 = 1.0f / q0;
            *r1 = 1.0f / q1;
        }
    };
    RhoReciprocals r;
    pair(shade->dstqdx[2], &r.x0, &r.x1);
    pair(shade->dstqdy[2], &r.y0, &r.y1);
    return r;
}

// The level of detail of a polygon's pixel: the change of the texture coordinates over two
// pixels, in texels of level 0, squared, the larger of x's and y's, quartered.
inline float PolygonRho(const TextureImage* image, const IcdShade* shade, float s, float t, const RhoReciprocals& r) {
    const float w = image->widthF, h = image->heightF;
    auto squared = [&](const float* step, float r0, float r1) {
        const float du = ((s + step[0]) * r1 - (s - step[0]) * r0) * w;
        const float dv = ((t + step[1]) * r1 - (t - step[1]) * r0) * h;
        return du * du + dv * dv;
    };
    const float x = squared(shade->dstqdx, r.x0, r.x1), y = squared(shade->dstqdy, r.y0, r.y1);
    return (x > y ? x : y) * 0.25f;
}

// The level nearest a lambda past 0.5: the lambda plus 0.49995 (this float), truncated.
constexpr float kNearestLevelRounding = 0.49994999170303345f;

// lambda = ½ log2(rho) = ln(rho) / (2 ln 2).
inline float LambdaOf(float rho) { return (float)(std::log((double)rho) * 0.7213475204444817); }

} // namespace texrule
