// The textured spans' arithmetic on several pixels at once (soft/lanes.h): each step does
// to its lanes what the one-fragment rules do to one pixel (texture_rules.h, the filters
// and environments of texture_filter.cpp, the store's Packer), operation for operation and
// in the same order, so every pixel comes out bit for bit as the slow span draws it.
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
template <int N>
LANES_INLINE F<N> Floor(const F<N>& x) {
    F<N> f = __builtin_convertvector(__builtin_convertvector(x, I<N>), F<N>);
    f = f > x ? f - 1.0f : f;
    const F<N> magnitude = x < 0.0f ? -x : x;
    return magnitude < 8388608.0f && f != x ? f : x;
}

// ---- the filter ----------------------------------------------------------------------------------
// texrule::LinearIndexes<true> of every lane: the two texels along one axis (wrapped into
// the level by its mask) and the weight of the second.
template <int N>
struct Axis {
    I<N> i0, i1;
    F<N> weight;
};
template <int N>
LANES_INLINE Axis<N> LinearAxis(const F<N>& s, const F<N>& sizeF, const I<N>& mask) {
    const F<N> u = s * sizeF - 0.5f;
    const F<N> lower = Floor<N>(u);
    const I<N> i0 = Trunc<N>(lower);
    return {i0 & mask, (I<N>)((U<N>)i0 + 1u) & mask, u - lower};
}

// Red, green, blue and alpha of every lane.
template <int N>
struct Texels {
    F<N> c[4];
};

// The level each lane reads: its size, mask, row shift and words; `one` where every lane
// reads the same level, whose shift and words are then the first lane's.
template <int N>
struct LevelLanes {
    F<N> widthF, heightF;
    I<N> widthMask, heightMask;
    bool one;
    int32_t shift[N];
    const uint32_t* words[N];
};
template <int N>
LANES_INLINE void SetLane(LevelLanes<N>& l, int k, const TextureImage* image) {
    l.widthF[k] = image->widthF;
    l.heightF[k] = image->heightF;
    l.widthMask[k] = image->width - 1;
    l.heightMask[k] = image->height - 1;
    l.shift[k] = image->widthLog2 & 31;
    l.words[k] = static_cast<const uint32_t*>(image->data);
}
template <int N>
LANES_INLINE LevelLanes<N> OneLevel(const TextureImage* image) {
    LevelLanes<N> l;
    l.widthF = Splat<N>(image->widthF);
    l.heightF = Splat<N>(image->heightF);
    l.widthMask = SplatI<N>(image->width - 1);
    l.heightMask = SplatI<N>(image->height - 1);
    l.one = true;
    l.shift[0] = image->widthLog2 & 31;
    l.words[0] = static_cast<const uint32_t*>(image->data);
    return l;
}

// The texel words at (row, column) of every lane.
template <int N>
LANES_INLINE U<N> Fetch(const LevelLanes<N>& l, const I<N>& row, const I<N>& column) {
    U<N> w;
    if (l.one) {
        const I<N> index = (row << l.shift[0]) + column;
        const uint32_t* words = l.words[0];
        for (int k = 0; k < N; ++k) w[k] = words[index[k]];
    } else {
        for (int k = 0; k < N; ++k) w[k] = l.words[k][(row[k] << l.shift[k]) + column[k]];
    }
    return w;
}

// The two texels of a row at columns i0 and i0 + 1 of every lane, one load each, where
// every lane reads one level and no lane's pair wraps round the row's end (so the second
// texel is the word after the first).
template <int N>
struct Pair {
    U<N> left, right;
};
template <int N>
LANES_INLINE Pair<N> FetchPair(const LevelLanes<N>& l, const I<N>& row, const I<N>& column) {
    typename Vec<N>::Q pairs;
    const I<N> index = (row << l.shift[0]) + column;
    const uint32_t* words = l.words[0];
    for (int k = 0; k < N; ++k) {
        uint64_t pair;
        memcpy(&pair, words + index[k], 8);
        pairs[k] = pair;
    }
    return {__builtin_convertvector(pairs, U<N>), __builtin_convertvector(pairs >> 32, U<N>)};
}

// sum (+)= weight × each field of a texel word, unpacked as the extract procedure does.
template <int N, bool Alpha>
LANES_INLINE void AddTexel(Texels<N>& sum, const U<N>& word, const F<N>& weight, bool first) {
    constexpr float kByte = 1.0f / 255.0f;
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < (Alpha ? 4 : 3); ++c) {
        const F<N> field = __builtin_convertvector((I<N>)((word >> shifts[c]) & 0xFFu), F<N>) * kByte;
        sum.c[c] = first ? weight * field : sum.c[c] + weight * field;
    }
}

// LinearImage of a two-dimensional REPEAT level for every lane: the four texels around
// (s, t) weighed (1 − a)(1 − b), a(1 − b), (1 − a)b, ab and summed in that order.
template <int N, bool Alpha>
LANES_INLINE Texels<N> Linear(const LevelLanes<N>& l, const F<N>& s, const F<N>& t) {
    const Axis<N> x = LinearAxis<N>(s, l.widthF, l.widthMask), y = LinearAxis<N>(t, l.heightF, l.heightMask);
    const F<N> a = x.weight, b = y.weight, na = 1.0f - a, nb = 1.0f - b;
    U<N> words[4];
    if (l.one && !Any<N>(x.i1 != x.i0 + 1)) {
        const Pair<N> top = FetchPair(l, y.i0, x.i0), bottom = FetchPair(l, y.i1, x.i0);
        words[0] = top.left, words[1] = top.right, words[2] = bottom.left, words[3] = bottom.right;
    } else {
        words[0] = Fetch(l, y.i0, x.i0), words[1] = Fetch(l, y.i0, x.i1);
        words[2] = Fetch(l, y.i1, x.i0), words[3] = Fetch(l, y.i1, x.i1);
    }
    Texels<N> sum;
    AddTexel<N, Alpha>(sum, words[0], na * nb, true);
    AddTexel<N, Alpha>(sum, words[1], a * nb, false);
    AddTexel<N, Alpha>(sum, words[2], na * b, false);
    AddTexel<N, Alpha>(sum, words[3], a * b, false);
    return sum;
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

// Writes the lanes of a group that are live and inside the span.
template <int N, typename Px>
LANES_INLINE void StorePixels(Px* out, const U<N>& pixels, uint32_t live) {
    if (live == (1u << N) - 1) {
        typedef Px Narrow __attribute__((vector_size(sizeof(Px) * N)));
        const Narrow narrow = __builtin_convertvector(pixels, Narrow);
        memcpy(out, &narrow, sizeof narrow);
        return;
    }
    for (int k = 0; k < N; ++k)
        if (live & (1u << (N - 1 - k))) out[k] = (Px)pixels[k];
}

#undef LANES_INLINE

} // namespace lanes
