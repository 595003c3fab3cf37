// Texture sampling on several pixels at once (soft/lanes.h) for the shaped levels, those the
// samplers of soft/sample_lanes.h do not read: one-row (1D) textures, levels that keep their
// border texels, colour-index levels read through the texture's colour table, and levels of
// the float formats (LUMINANCE, ALPHA, INTENSITY, LUMINANCE_ALPHA). A level is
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
// all ones without a border and zero with one; whether rows are fullWidth texels long; the
// colour table of colour-index levels (null: every entry reads zero) with its mask; and the
// words of a texel, which place a level's texel (0, 0) after its border.
struct ShapeRules {
    const float* border;
    int32_t keep;
    bool bordered, fullRows;
    const uint32_t* palette;
    int32_t paletteMask;
    int32_t words;
};

// Levels of rows of any length: each lane's row length and texel (0, 0) (with `one`, the
// first lane's serve all).
template <int N>
struct ShapedLevels : LaneSizes<N> {
    int32_t stride[N];
    const uint32_t* words[N];
};

// Texel (0, 0) of a level, and its row length.
SHAPE_INLINE void ShapedStart(const TextureImage* image, const ShapeRules& r, const uint32_t** words, int32_t* stride) {
    const int32_t row = r.fullRows ? image->fullWidth : 1 << (image->widthLog2 & 31);
    *stride = row;
    *words = static_cast<const uint32_t*>(image->data) + (r.bordered ? (ptrdiff_t)(row + 1) * r.words : 0);
}
template <int N>
SHAPE_INLINE ShapedLevels<N> OneShapedImage(const TextureImage* image, const ShapeRules& r) {
    ShapedLevels<N> l;
    l.SetAll(image);
    ShapedStart(image, r, &l.words[0], &l.stride[0]);
    return l;
}
template <int N>
SHAPE_INLINE ShapedLevels<N> ShapedImages(const TextureImage* const* images, const I<N>& level, const ShapeRules& r) {
    if (OneLevel<N>(level)) return OneShapedImage<N>(images[level[0]], r);
    ShapedLevels<N> l;
    for (int k = 0; k < N; ++k) {
        const TextureImage* image = images[level[k]];
        l.SetLane(image, k);
        ShapedStart(image, r, &l.words[k], &l.stride[k]);
    }
    return l;
}

// Word `word` of the texels at (row, column) of every lane; row and column may name a
// bordered level's border (−1 or the size).
template <int N, int Words>
SHAPE_INLINE U<N> FetchWords(const ShapedLevels<N>& l, const I<N>& row, const I<N>& column, int word) {
    if (l.one) return Gather<N>(l.words[0], (row * l.stride[0] + column) * Words + word);
    U<N> w;
    for (int k = 0; k < N; ++k) w[k] = l.words[k][(row[k] * l.stride[k] + column[k]) * Words + word];
    return w;
}

// A texel's fields as the extract procedure gives them. `Indexed`: the texel is a colour
// index (a float), truncated, masked with the table's size and read from the table as an
// RGBA word, of which an RGB level takes the colour and an ALPHA level the alpha.
template <int N, Storage S, bool Indexed>
SHAPE_INLINE Texel<N, S> FetchShapedTexel(const ShapedLevels<N>& l, const I<N>& row, const I<N>& column, const ShapeRules& r) {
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

// texrule::LinearIndexes of every lane: REPEAT wraps the pair into the level, as Axis2
// does; CLAMP holds the coordinate to [0, size], so the pair may name the border (−1 or the
// size): a bordered level reads its border texels there, an unbordered one the border
// colour (`outside0`, `outside1` mark those lanes, whose index is held at the nearest edge).
template <int N, bool Repeat>
SHAPE_INLINE LinearAxisOf<N> ShapedAxis(const F<N>& s, const F<N>& sizeF, const I<N>& mask, int32_t keep) {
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

// Where a sample reads: the row and column of each texel it weighs (a NEAREST sample's
// one, a one-row level's two, a level's four, in Weighted's order), the lanes that take the
// border colour there instead, and each texel's weight. Where depends on the wraps and the
// filter, what is read there on the levels' texels: the two halves are made apart, so
// each is made once for every choice of the other.
template <int N>
struct ShapedSpots {
    I<N> row[4], column[4], outside[4];
    F<N> weight[4];
};

// NearestImage's texel: that of (s, t), a one-row level's in row 0 whatever t is.
// LinearImage's: of a one-row level the two texels of row 0 around s weighed 1 − a and a;
// of a two-dimensional level the four around (s, t) weighed (1 − a)(1 − b), a(1 − b),
// (1 − a)b and ab. REPEAT takes no border colour.
template <int N, int Dim, bool RepeatS, bool RepeatT, bool IsLinear>
SHAPE_INLINE void ShapedPlaces(const ShapedLevels<N>& l, const F<N>& s, const F<N>& t, const ShapeRules& r,
                               ShapedSpots<N>* p) {
    if constexpr (!IsLinear) {
        p->column[0] = NearestIndex<N, RepeatS>(s, l.widthF, l.widthMask);
        p->row[0] = I<N>{};
        if constexpr (Dim == 2) p->row[0] = NearestIndex<N, RepeatT>(t, l.heightF, l.heightMask);
        return;
    }
    const LinearAxisOf<N> x = ShapedAxis<N, RepeatS>(s, l.widthF, l.widthMask, r.keep);
    const F<N> a = x.weight;
    if constexpr (Dim == 1) {
        p->row[0] = p->row[1] = I<N>{};
        p->column[0] = x.i0;
        p->column[1] = x.i1;
        p->outside[0] = x.outside0;
        p->outside[1] = x.outside1;
        p->weight[0] = 1.0f - a;
        p->weight[1] = a;
    } else {
        const LinearAxisOf<N> y = ShapedAxis<N, RepeatT>(t, l.heightF, l.heightMask, r.keep);
        const F<N> b = y.weight;
        const I<N> rows[2] = {y.i0, y.i1}, columns[2] = {x.i0, x.i1};
        const I<N> rowsOut[2] = {y.outside0, y.outside1}, columnsOut[2] = {x.outside0, x.outside1};
        for (int k = 0; k < 4; ++k) {
            p->row[k] = rows[k / 2];
            p->column[k] = columns[k % 2];
            p->outside[k] = rowsOut[k / 2] | columnsOut[k % 2];
        }
        p->weight[0] = (1.0f - a) * (1.0f - b);
        p->weight[1] = a * (1.0f - b);
        p->weight[2] = (1.0f - a) * b;
        p->weight[3] = a * b;
    }
}

// The texels at the spots, weighed and summed (the border colour's fields where a lane is
// outside: none of REPEAT's are).
template <int N, Storage S, bool Indexed, int Dim, bool IsLinear>
SHAPE_INLINE Texel<N, S> ShapedReads(const ShapedLevels<N>& l, const ShapedSpots<N>& p, const ShapeRules& r) {
    if constexpr (!IsLinear) {
        return FetchShapedTexel<N, S, Indexed>(l, p.row[0], p.column[0], r);
    } else {
        constexpr int K = Dim == 1 ? 2 : 4;
        Texel<N, S> texels[K];
        F<N> w[K];
        for (int k = 0; k < K; ++k) {
            texels[k] = FetchShapedTexel<N, S, Indexed>(l, p.row[k], p.column[k], r);
            for (int c = 0; c < kFields<S>; ++c) texels[k].f[c] = p.outside[k] ? Splat<N>(r.border[c]) : texels[k].f[c];
            w[k] = p.weight[k];
        }
        return Weigh<N, S, K>(w, texels);
    }
}

#undef SHAPE_INLINE

} // namespace lanes
