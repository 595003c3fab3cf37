// The textured spans' arithmetic on several pixels at once (soft/lanes.h), beside the
// filters of soft/sample_lanes.h: each step does to its lanes what the one-fragment rules do
// to one pixel (texture_rules.h, the level of detail, the store's Packer), operation for
// operation and in the same order, so every pixel comes out bit for bit as the slow span
// draws it.
#pragma once

#include <cstdint>
#include <cstring>

#include "icd/icd_span.h"
#include "icd/icd_texture.h"
#include "soft/lanes.h"
#include "soft/texture_rules.h"

namespace lanes {

#define LANES_INLINE [[gnu::always_inline]] inline

// ColorTrunc: toward zero, NaN 0, held to the int32 range.
template <int N>
LANES_INLINE I<N> Trunc(const F<N>& x) {
    I<N> t = __builtin_convertvector(x, I<N>); // out of range: INT32_MIN
    t = x >= 2147483648.0f ? SplatI<N>(INT32_MAX) : t;
    return x == x ? t : I<N>{};
}

// std::floor of a float: below 2^23 the whole part, one less where truncation went up;
// from 2^23 on (and infinities, NaN) the value itself, as is a whole value (so −0 stays).
// Eight lanes have the instruction, which rounds every float so.
template <int N>
LANES_INLINE F<N> Floor(const F<N>& x) {
    if constexpr (N == 8) return Isa<8>::Floor(x);
    F<N> f = __builtin_convertvector(__builtin_convertvector(x, I<N>), F<N>);
    f = f > x ? f - 1.0f : f;
    const F<N> magnitude = x < 0.0f ? -x : x;
    return magnitude < 8388608.0f && f != x ? f : x;
}

// ---- level of detail ---------------------------------------------------------------------------------
// texrule::ReciprocalsAt of every lane's q, along one axis.
template <int N>
LANES_INLINE void Reciprocals(const F<N>& q, float dq, F<N>* r0, F<N>* r1) {
    const F<N> q0 = q - dq, q1 = q + dq;
    const I<N> both = (q0 != 0.0f) & (q1 != 0.0f);
    *r0 = both ? 1.0f / q0 : F<N>{};
    *r1 = both ? 1.0f / q1 : F<N>{};
}

// The squared change of the texture coordinates over two pixels along one axis, in texels.
// Reciprocals of exactly 1 (q steady at 1 along the axis) multiply nothing.
template <int N>
LANES_INLINE F<N> Squared(const F<N>& s, const F<N>& t, float w, float h, const float* step, const F<N>& r0,
                          const F<N>& r1, bool unit) {
    F<N> ds, dt;
    if (unit) {
        ds = (s + step[0]) - (s - step[0]);
        dt = (t + step[1]) - (t - step[1]);
    } else {
        ds = (s + step[0]) * r1 - (s - step[0]) * r0;
        dt = (t + step[1]) * r1 - (t - step[1]) * r0;
    }
    const F<N> du = ds * w, dv = dt * h;
    return du * du + dv * dv;
}

// texrule::PolygonRho of every lane, for the image of level 0; `unit` says which axes'
// reciprocals are all exactly 1.
template <int N>
LANES_INLINE F<N> PolygonRho(const TextureImage* image, const IcdShade* shade, const F<N>& s, const F<N>& t,
                             const F<N> (&r)[4], const bool (&unit)[2]) {
    const float w = image->widthF, h = image->heightF;
    const F<N> x = Squared<N>(s, t, w, h, shade->dstqdx, r[0], r[1], unit[0]);
    const F<N> y = Squared<N>(s, t, w, h, shade->dstqdy, r[2], r[3], unit[1]);
    return (x > y ? x : y) * 0.25f;
}

// texrule::LambdaOf takes a logarithm; along a span a few values of rho recur (an affine
// span's differences round to two or three), so the last few are kept with their lambdas
// and a group whose lanes all find theirs takes no logarithm. A rho never kept starts as
// -1, which no rho equals.
struct LambdaMemo {
    float rho[4] = {-1.0f, -1.0f, -1.0f, -1.0f}, lambda[4] = {};
    int next = 0;

    template <int N>
    LANES_INLINE F<N> Of(const F<N>& r) {
        I<N> found{};
        F<N> out{};
        for (int e = 0; e < 4; ++e) {
            const I<N> hit = r == rho[e];
            out = hit ? Splat<N>(lambda[e]) : out;
            found |= hit;
        }
        if (All<N>(found)) return out;
        for (int k = 0; k < N; ++k) out[k] = One(r[k]);
        return out;
    }
    float One(float r) {
        for (int e = 0; e < 4; ++e)
            if (rho[e] == r) return lambda[e];
        const int e = next;
        next = (next + 1) & 3;
        rho[e] = r;
        return lambda[e] = texrule::LambdaOf(r);
    }
};

// ---- the store -----------------------------------------------------------------------------------
// Packer's rules for every lane: a channel rounded, trunc(c + 0.5), or dithered,
// (trunc(c × 16 + 0.5) + D) >> 4, held in [0, its maximum] (NaN at the bottom), and the
// channels placed by their shifts.
struct PackRules {
    float top[4], ditherTop[4];
    int32_t max[4], shift[4];
    bool alpha; // the pixel has alpha bits
};
template <int N>
LANES_INLINE I<N> Round(const F<N>& c, float top) {
    F<N> v = c + 0.5f;
    v = v > 0.0f ? v : F<N>{};
    v = v < top ? v : Splat<N>(top);
    return __builtin_convertvector(v, I<N>);
}
template <int N>
LANES_INLINE I<N> Dither(const F<N>& c, float ditherTop, int32_t max, const I<N>& d) {
    F<N> v = c * 16.0f + 0.5f;
    v = v > -16.0f ? v : Splat<N>(-16.0f);
    v = v < ditherTop ? v : Splat<N>(ditherTop);
    I<N> t = (__builtin_convertvector(v, I<N>) + d) >> 4;
    t = t > 0 ? t : I<N>{};
    return t < max ? t : SplatI<N>(max);
}
template <int N, bool Dithered>
LANES_INLINE U<N> Pack(const PackRules& p, const F<N> (&c)[4], const I<N>& d) {
    U<N> pixel{};
    for (int k = 0; k < (p.alpha ? 4 : 3); ++k) {
        const I<N> v = Dithered ? Dither<N>(c[k], p.ditherTop[k], p.max[k], d) : Round<N>(c[k], p.top[k]);
        pixel |= (U<N>)v << p.shift[k];
    }
    return pixel;
}

// The live pixels of the group of N from pixel i (a multiple of N) in a span's pass masks,
// lane 0 in the top bit of the N; all N without masks.
template <int N>
LANES_INLINE uint32_t GroupBits(const uint32_t* mask, int32_t i) {
    constexpr uint32_t kAll = (1u << N) - 1;
    return mask ? (mask[i >> 5] << (i & 31)) >> (32 - N) : kAll;
}

// The lanes of a group set in `live` (lane 0 in the top bit of the N) as all ones.
template <int N>
LANES_INLINE U<N> LaneMask(uint32_t live) {
    I<N> bit;
    for (int k = 0; k < N; ++k) bit[k] = 1 << (N - 1 - k);
    return (U<N>)((SplatI<N>((int32_t)live) & bit) != 0);
}

// Writes the live lanes of a group, none past the span. The alpha test leaves lanes live in
// no pattern, and a branch per lane would be guessed wrong half the time: a group wholly
// inside the span is merged with the pixels there and written whole.
template <int N, typename Px>
LANES_INLINE void StorePixels(Px* out, const U<N>& pixels, uint32_t live, bool whole) {
    typedef Px Narrow __attribute__((vector_size(sizeof(Px) * N)));
    constexpr uint32_t kAll = (1u << N) - 1;
    if (live == kAll || whole) {
        U<N> merged = pixels;
        if (live != kAll) {
            Narrow there;
            memcpy(&there, out, sizeof there);
            const U<N> keep = LaneMask<N>(live);
            merged = (pixels & keep) | (__builtin_convertvector(there, U<N>) & ~keep);
        }
        const Narrow narrow = __builtin_convertvector(merged, Narrow);
        memcpy(out, &narrow, sizeof narrow);
        return;
    }
    // The group ends past the span: each lane is written where it goes when live, else
    // into a pixel of no buffer, without a branch.
    Px sink;
    for (int k = 0; k < N; ++k) {
        Px* const to = (live >> (N - 1 - k)) & 1u ? out + k : &sink;
        *to = (Px)pixels[k];
    }
}

#undef LANES_INLINE

} // namespace lanes
