// Texture sampling on several pixels at once (soft/lanes.h) for the levels the samplers of
// soft/sample_lanes.h do not read: one-row (1D) textures, levels that keep their border
// texels, and colour-index levels read through the texture's colour table. A level is
// addressed as the extract procedures of texture_images.cpp address it, from texel (0, 0)
// by its row length: a bordered level's rows are fullWidth texels and texel (0, 0) follows
// its border row and column; a colour-index level's rows are fullWidth texels as well. The
// filters are texture_filter.cpp's one-image filters of either dimension, operation for
// operation, so every texel is the one the slow span gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "icd/icd_texture.h"
#include "soft/lanes.h"
#include "soft/sample_lanes.h"
#include "soft/texture_lanes.h"

namespace lanes {

#define SHAPE_INLINE [[gnu::always_inline]] inline

// What the samplers read besides the level: the border colour's fields in the level's
// order; whether the levels keep their border texels (CLAMP's linear filter then reads
// them where an unbordered level gives the border colour), as a lane mask `keep` that is
// all ones without a border and zero with one; whether rows are fullWidth texels long; and
// the colour table of colour-index levels (null: every entry reads zero) with its mask.
struct ShapeRules {
    const float* border;
    int32_t keep;
    bool bordered, fullRows;
    const uint32_t* palette;
    int32_t paletteMask;
};

// Levels of rows of any length: each lane's row length and texel (0, 0) (with `one`, the
// first lane's serve all).
template <int N>
struct RowLevels : LaneSizes<N> {
    int32_t stride[N];
    const uint32_t* words[N];
};

// Texel (0, 0) of a level of `Words` words a texel, and its row length.
template <int Words>
SHAPE_INLINE void RowStart(const TextureImage* image, const ShapeRules& r, const uint32_t** words, int32_t* stride) {
    const int32_t row = r.fullRows ? image->fullWidth : 1 << (image->widthLog2 & 31);
    *stride = row;
    *words = static_cast<const uint32_t*>(image->data) + (r.bordered ? (ptrdiff_t)(row + 1) * Words : 0);
}
template <int N, int Words>
SHAPE_INLINE RowLevels<N> OneRowImage(const TextureImage* image, const ShapeRules& r) {
    RowLevels<N> l;
    l.SetAll(image);
    RowStart<Words>(image, r, &l.words[0], &l.stride[0]);
    return l;
}
template <int N, int Words>
SHAPE_INLINE RowLevels<N> RowImages(const TextureImage* const* images, const I<N>& level, const ShapeRules& r) {
    if (OneLevel<N>(level)) return OneRowImage<N, Words>(images[level[0]], r);
    RowLevels<N> l;
    for (int k = 0; k < N; ++k) {
        const TextureImage* image = images[level[k]];
        l.SetLane(image, k);
        RowStart<Words>(image, r, &l.words[k], &l.stride[k]);
    }
    return l;
}

// Word `word` of the texels at (row, column) of every lane; row and column may name a
// bordered level's border (−1 or the size).
template <int N, int Words>
SHAPE_INLINE U<N> FetchWords(const RowLevels<N>& l, const I<N>& row, const I<N>& column, int word) {
    if (l.one) return Gather<N>(l.words[0], (row * l.stride[0] + column) * Words + word);
    U<N> w;
    for (int k = 0; k < N; ++k) w[k] = l.words[k][(row[k] * l.stride[k] + column[k]) * Words + word];
    return w;
}

// A texel's fields as the extract procedure gives them. `Indexed`: the texel is a colour
// index (a float), truncated, masked with the table's size and read from the table as an
// RGBA word, of which an RGB level takes the colour and an ALPHA level the alpha.
template <int N, Storage S, bool Indexed>
SHAPE_INLINE Texel<N, S> FetchRowTexel(const RowLevels<N>& l, const I<N>& row, const I<N>& column, const ShapeRules& r) {
    Texel<N, S> t;
    if constexpr (Indexed) {
        const I<N> entry = Trunc<N>((F<N>)FetchWords<N, 1>(l, row, column, 0)) & r.paletteMask;
        const U<N> word = r.palette ? Gather<N>(r.palette, entry) : U<N>{};
        if constexpr (S == Storage::kFloat1)
            t.f[0] = __builtin_convertvector((I<N>)(word >> 24), F<N>) * (1.0f / 255.0f);
        else
            t = UnpackWord<N, S>(word);
    } else {
        t = FetchTexel<N, S>(l, row, column);
    }
    return t;
}

// NearestImage: the texel of (s, t); a one-row level's row 0 whatever t is.
template <int N, Storage S, bool Indexed, int Dim, bool RepeatS, bool RepeatT>
SHAPE_INLINE Texel<N, S> RowNearest(const RowLevels<N>& l, const F<N>& s, const F<N>& t, const ShapeRules& r) {
    const I<N> column = NearestIndex<N, RepeatS>(s, l.widthF, l.widthMask);
    I<N> row{};
    if constexpr (Dim == 2) row = NearestIndex<N, RepeatT>(t, l.heightF, l.heightMask);
    return FetchRowTexel<N, S, Indexed>(l, row, column, r);
}

// texrule::LinearIndexes of every lane: REPEAT wraps the pair into the level, as Axis2
// does; CLAMP holds the coordinate to [0, size], so the pair may name the border (−1 or the
// size): a bordered level reads its border texels there, an unbordered one the border
// colour (`outside0`, `outside1` mark those lanes, whose index is held at the nearest edge).
template <int N, bool Repeat>
SHAPE_INLINE LinearAxisOf<N> RowAxis(const F<N>& s, const F<N>& sizeF, const I<N>& mask, int32_t keep) {
    if constexpr (Repeat) {
        return Axis2<N, true>(s, sizeF, mask);
    } else {
        F<N> u = s * sizeF;
        u = u > 0.0f ? u : F<N>{};
        u = u > sizeF ? sizeF : u;
        const F<N> lower = Floor<N>(u - 0.5f);
        const F<N> weight = (u - 0.5f) - lower;
        const I<N> i0 = Trunc<N>(lower), i1 = (I<N>)((U<N>)i0 + 1u);
        const I<N> out0 = ((i0 < 0) | (i0 > mask)) & keep, out1 = ((i1 < 0) | (i1 > mask)) & keep;
        const I<N> c0 = i0 < 0 ? I<N>{} : (i0 > mask ? mask : i0), c1 = i1 < 0 ? I<N>{} : (i1 > mask ? mask : i1);
        return {(c0 & keep) | (i0 & ~keep), (c1 & keep) | (i1 & ~keep), out0, out1, weight};
    }
}

template <int N, Storage S, bool Indexed, bool Clamped>
SHAPE_INLINE Texel<N, S> RowTexelOrBorder(const RowLevels<N>& l, const I<N>& row, const I<N>& column,
                                          const I<N>& outside, const ShapeRules& r) {
    Texel<N, S> t = FetchRowTexel<N, S, Indexed>(l, row, column, r);
    if constexpr (Clamped)
        for (int c = 0; c < kFields<S>; ++c) t.f[c] = outside ? Splat<N>(r.border[c]) : t.f[c];
    return t;
}

// LinearImage: of a one-row level the two texels of row 0 around s weighed 1 − a and a; of
// a two-dimensional level the four around (s, t) weighed (1 − a)(1 − b), a(1 − b), (1 − a)b
// and ab.
template <int N, Storage S, bool Indexed, int Dim, bool RepeatS, bool RepeatT>
SHAPE_INLINE Texel<N, S> RowLinear(const RowLevels<N>& l, const F<N>& s, const F<N>& t, const ShapeRules& r) {
    const LinearAxisOf<N> x = RowAxis<N, RepeatS>(s, l.widthF, l.widthMask, r.keep);
    const F<N> a = x.weight;
    if constexpr (Dim == 1) {
        constexpr bool clamped = !RepeatS;
        const I<N> row{};
        const Texel<N, S> texels[2] = {RowTexelOrBorder<N, S, Indexed, clamped>(l, row, x.i0, x.outside0, r),
                                       RowTexelOrBorder<N, S, Indexed, clamped>(l, row, x.i1, x.outside1, r)};
        const F<N> w[2] = {1.0f - a, a};
        return Weigh<N, S, 2>(w, texels);
    } else {
        constexpr bool clamped = !(RepeatS && RepeatT);
        const LinearAxisOf<N> y = RowAxis<N, RepeatT>(t, l.heightF, l.heightMask, r.keep);
        const F<N> b = y.weight;
        const Texel<N, S> texels[4] = {
            RowTexelOrBorder<N, S, Indexed, clamped>(l, y.i0, x.i0, y.outside0 | x.outside0, r),
            RowTexelOrBorder<N, S, Indexed, clamped>(l, y.i0, x.i1, y.outside0 | x.outside1, r),
            RowTexelOrBorder<N, S, Indexed, clamped>(l, y.i1, x.i0, y.outside1 | x.outside0, r),
            RowTexelOrBorder<N, S, Indexed, clamped>(l, y.i1, x.i1, y.outside1 | x.outside1, r)};
        const F<N> w[4] = {(1.0f - a) * (1.0f - b), a * (1.0f - b), (1.0f - a) * b, a * b};
        return Weigh<N, S, 4>(w, texels);
    }
}

template <int N, Storage S, bool Indexed, int Dim, bool RepeatS, bool RepeatT, bool IsLinear>
SHAPE_INLINE Texel<N, S> RowSample(const RowLevels<N>& l, const F<N>& s, const F<N>& t, const ShapeRules& r) {
    if constexpr (IsLinear) return RowLinear<N, S, Indexed, Dim, RepeatS, RepeatT>(l, s, t, r);
    return RowNearest<N, S, Indexed, Dim, RepeatS, RepeatT>(l, s, t, r);
}

#undef SHAPE_INLINE

} // namespace lanes
