// Texture sampling on several pixels at once (soft/lanes.h): the one-image filters of
// texture_filter.cpp (NEAREST and LINEAR, REPEAT and CLAMP along each axis) for every lane,
// over the level each lane reads, operation for operation as the one-fragment filters and
// the images' extract procedures do them, so every texel is the one the slow span gets.
// Written in the vector types and operations both compilers accept (no element's address
// is taken, no compiler-specific builtin).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "icd/icd_texture.h"
#include "soft/lanes.h"
#include "soft/texture_lanes.h"

namespace lanes {

#define SAMPLE_INLINE [[gnu::always_inline]] inline

// How a level holds its texels: RGB or RGBA bytes in one word, or one or two floats
// (LUMINANCE, ALPHA, INTENSITY; LUMINANCE_ALPHA). A texel gives its fields in that order:
// red, green, blue (, alpha); the float; luminance, alpha.
enum class Storage { kWord3, kWord4, kFloat1, kFloat2 };
constexpr size_t kStorages = (size_t)Storage::kFloat2 + 1;
template <Storage S>
constexpr int kFields = S == Storage::kWord3 ? 3 : S == Storage::kWord4 ? 4 : S == Storage::kFloat1 ? 1 : 2;
constexpr int WordsPerTexel(Storage s) { return s == Storage::kFloat2 ? 2 : 1; }
template <Storage S>
constexpr int kWordsPerTexel = WordsPerTexel(S);

// The size of the level each lane reads: as a float, its largest column and row; `one`
// where every lane reads the same level. Each kind of level adds where its rows lie.
template <int N>
struct LaneSizes {
    F<N> widthF, heightF;
    I<N> widthMask, heightMask;
    bool one;

    // Every lane reads `image`.
    SAMPLE_INLINE void SetAll(const TextureImage* image) {
        widthF = Splat<N>(image->widthF);
        heightF = Splat<N>(image->heightF);
        widthMask = SplatI<N>(image->width - 1);
        heightMask = SplatI<N>(image->height - 1);
        one = true;
    }
    // Lane k reads `image`.
    SAMPLE_INLINE void SetLane(const TextureImage* image, int k) {
        widthF[k] = image->widthF;
        heightF[k] = image->heightF;
        widthMask[k] = image->width - 1;
        heightMask[k] = image->height - 1;
        one = false;
    }
};

// Whether every lane of a group reads the same level (a group straddling a change of
// level has its lanes set one by one).
template <int N>
SAMPLE_INLINE bool OneLevel(const I<N>& level) {
    bool same = true;
    for (int k = 1; k < N; ++k) same = same && level[k] == level[0];
    return same;
}

// Levels of rows 2^widthLog2 texels apart: each lane's row shift and words (with `one`,
// the first lane's serve all).
template <int N>
struct Levels : LaneSizes<N> {
    int32_t shift[N];
    const uint32_t* words[N];
};
template <int N>
SAMPLE_INLINE Levels<N> OneImage(const TextureImage* image) {
    Levels<N> l;
    l.SetAll(image);
    l.shift[0] = image->widthLog2 & 31;
    l.words[0] = static_cast<const uint32_t*>(image->data);
    return l;
}
template <int N>
SAMPLE_INLINE Levels<N> LaneImages(const TextureImage* const* images, const I<N>& level) {
    if (OneLevel<N>(level)) return OneImage<N>(images[level[0]]);
    Levels<N> l;
    for (int k = 0; k < N; ++k) {
        const TextureImage* image = images[level[k]];
        l.SetLane(image, k);
        l.shift[k] = image->widthLog2 & 31;
        l.words[k] = static_cast<const uint32_t*>(image->data);
    }
    return l;
}

// The words at `index` of every lane. The indexes and words go through memory: a load
// each, no lane taken out or put in.
template <int N>
SAMPLE_INLINE U<N> Gather(const uint32_t* words, const I<N>& index) {
    int32_t at[N];
    uint32_t got[N];
    memcpy(at, &index, sizeof at);
    for (int k = 0; k < N; ++k) got[k] = words[at[k]];
    U<N> w;
    memcpy(&w, got, sizeof w);
    return w;
}

// Word `word` of the texels at (row, column) of every lane; both inside the level.
template <int N, int Words>
SAMPLE_INLINE U<N> FetchWords(const Levels<N>& l, const I<N>& row, const I<N>& column, int word) {
    if (l.one) return Gather<N>(l.words[0], ((row << l.shift[0]) + column) * Words + word);
    U<N> w;
    for (int k = 0; k < N; ++k) w[k] = l.words[k][((row[k] << l.shift[k]) + column[k]) * Words + word];
    return w;
}

// A texel's fields, as the extract procedure unpacks them.
template <int N, Storage S>
struct Texel {
    F<N> f[kFields<S>];
};
template <int N, Storage S>
SAMPLE_INLINE Texel<N, S> UnpackWord(const U<N>& word) {
    constexpr float kByte = 1.0f / 255.0f;
    const int shifts[4] = {16, 8, 0, 24};
    Texel<N, S> t;
    for (int c = 0; c < kFields<S>; ++c)
        t.f[c] = __builtin_convertvector((I<N>)((word >> shifts[c]) & 0xFFu), F<N>) * kByte;
    return t;
}
// The texel at (row, column) of levels of either kind: Levels, or the ShapedLevels of
// sample_shapes.h, each read by its FetchWords.
template <int N, Storage S, typename L>
SAMPLE_INLINE Texel<N, S> FetchTexel(const L& l, const I<N>& row, const I<N>& column) {
    Texel<N, S> t;
    if constexpr (S == Storage::kWord3 || S == Storage::kWord4) {
        t = UnpackWord<N, S>(FetchWords<N, 1>(l, row, column, 0));
    } else {
        for (int c = 0; c < kFields<S>; ++c) t.f[c] = (F<N>)FetchWords<N, kWordsPerTexel<S>>(l, row, column, c);
    }
    return t;
}

// A texel handed to or from a sampler out of line, through memory: field by field, each a
// whole register. A copy of the whole record may move it in halves, and a read of a whole
// register then waits for both halves' writes to leave the store buffer.
template <int N, Storage S>
SAMPLE_INLINE void PutTexel(Texel<N, S>* to, const Texel<N, S>& t) {
    for (int c = 0; c < kFields<S>; ++c) to->f[c] = t.f[c];
}
template <int N, Storage S>
SAMPLE_INLINE Texel<N, S> TakeTexel(const Texel<N, S>& from) {
    Texel<N, S> t;
    for (int c = 0; c < kFields<S>; ++c) t.f[c] = from.f[c];
    return t;
}

// ---- NEAREST -------------------------------------------------------------------------------------
// The texel column (row) of a coordinate: REPEAT wraps the fraction's texel into the level,
// CLAMP holds the truncated index at the edges.
template <int N, bool Repeat>
SAMPLE_INLINE I<N> NearestIndex(const F<N>& s, const F<N>& sizeF, const I<N>& mask) {
    if constexpr (Repeat) return Trunc<N>((s - Floor<N>(s)) * sizeF) & mask;
    const I<N> i = Trunc<N>(s * sizeF);
    const I<N> low = i < 0 ? I<N>{} : i;
    return low > mask ? mask : low;
}
template <int N, Storage S, bool RepeatS, bool RepeatT>
SAMPLE_INLINE Texel<N, S> Nearest(const Levels<N>& l, const F<N>& s, const F<N>& t) {
    return FetchTexel<N, S>(l, NearestIndex<N, RepeatT>(t, l.heightF, l.heightMask),
                            NearestIndex<N, RepeatS>(s, l.widthF, l.widthMask));
}

// The words at columns i and i + 1 of a row of the one level every lane reads, where no
// lane's pair wraps round the row's end: one 8-byte load a lane.
template <int N>
SAMPLE_INLINE void FetchPairs(const Levels<N>& l, const I<N>& row, const I<N>& column, U<N>* left, U<N>* right) {
    const I<N> index = (row << l.shift[0]) + column;
    const uint32_t* words = l.words[0];
    int32_t at[N];
    memcpy(at, &index, sizeof at);
    uint32_t pairs[2 * N];
    for (int k = 0; k < N; ++k) memcpy(&pairs[2 * k], words + at[k], 8);
    // The first half's lanes' pairs and the second half's, each lane's two words side by
    // side: the even words are the left ones, the odd the right ones (two shuffles each).
    U<N> low, high;
    memcpy(&low, pairs, sizeof low);
    memcpy(&high, pairs + N, sizeof high);
    if constexpr (N == 4) {
        *left = __builtin_shufflevector(low, high, 0, 2, 4, 6);
        *right = __builtin_shufflevector(low, high, 1, 3, 5, 7);
    } else {
        *left = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14);
        *right = __builtin_shufflevector(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
    }
}

// ---- LINEAR --------------------------------------------------------------------------------------
// texrule::LinearIndexes of every lane: the two texels along an axis and the weight of the
// second. REPEAT wraps both into the level; CLAMP holds the coordinate to [0, size], so the
// pair may name the border (−1 or the size): `outside0` and `outside1` mark those lanes.
template <int N>
struct LinearAxisOf {
    I<N> i0, i1, outside0, outside1;
    F<N> weight;
};
template <int N, bool Repeat>
SAMPLE_INLINE LinearAxisOf<N> Axis2(const F<N>& s, const F<N>& sizeF, const I<N>& mask) {
    F<N> u = s * sizeF;
    if constexpr (Repeat) {
        const F<N> lower = Floor<N>(u - 0.5f);
        const F<N> weight = (u - 0.5f) - lower;
        const I<N> i0 = Trunc<N>(lower), i1 = (I<N>)((U<N>)i0 + 1u);
        return {i0 & mask, i1 & mask, I<N>{}, I<N>{}, weight};
    }
    u = u > 0.0f ? u : F<N>{};
    u = u > sizeF ? sizeF : u;
    // Held to [0, size], u − 0.5 is a number from −0.5 to size − 0.5: its floor is the
    // truncation, one less where that went up, and an index from −1 to size − 1, so only
    // the first texel can lie before the level and only the second past it.
    const F<N> x = u - 0.5f;
    const I<N> whole = __builtin_convertvector(x, I<N>);
    const F<N> truncated = __builtin_convertvector(whole, F<N>);
    const I<N> up = truncated > x;
    const F<N> lower = up ? truncated - 1.0f : truncated;
    const I<N> i0 = whole + up, i1 = i0 + 1;
    // Inside the level the index itself; outside it the nearest edge, read and then replaced.
    const I<N> out0 = i0 < 0, out1 = i1 > mask;
    return {out0 ? I<N>{} : i0, out1 ? mask : i1, out0, out1, x - lower};
}

// The texel at (row, column), the border colour's fields where the lane is outside.
template <int N, Storage S>
SAMPLE_INLINE Texel<N, S> TexelOrBorder(const Levels<N>& l, const I<N>& row, const I<N>& column, const I<N>& outside,
                                        const float* border) {
    Texel<N, S> t = FetchTexel<N, S>(l, row, column);
    for (int c = 0; c < kFields<S>; ++c) t.f[c] = outside ? Splat<N>(border[c]) : t.f[c];
    return t;
}

// The texels (four, or a one-row level's two) weighed and summed, field by field, in that
// order (Weighted's sums).
template <int N, Storage S, int K = 4>
SAMPLE_INLINE Texel<N, S> Weigh(const F<N> (&w)[K], const Texel<N, S> (&texels)[K]) {
    Texel<N, S> sum;
    for (int c = 0; c < kFields<S>; ++c) {
        F<N> v = w[0] * texels[0].f[c];
        for (int k = 1; k < K; ++k) v = v + w[k] * texels[k].f[c];
        sum.f[c] = v;
    }
    return sum;
}

// Weigh's sums of four texels given as words: each word unpacked and added in as it comes,
// so only one texel's fields are live beside the sums (the same products and sums, in the
// same order).
template <int N, Storage S>
SAMPLE_INLINE Texel<N, S> WeighWords(const F<N> (&w)[4], const U<N> (&words)[4]) {
    Texel<N, S> sum = UnpackWord<N, S>(words[0]);
    for (int c = 0; c < kFields<S>; ++c) sum.f[c] = w[0] * sum.f[c];
    for (int k = 1; k < 4; ++k) {
        const Texel<N, S> t = UnpackWord<N, S>(words[k]);
        for (int c = 0; c < kFields<S>; ++c) sum.f[c] = sum.f[c] + w[k] * t.f[c];
    }
    return sum;
}

// LinearImage of a two-dimensional level for every lane: the four texels around (s, t)
// weighed (1 − a)(1 − b), a(1 − b), (1 − a)b, ab and summed in that order. `border` holds
// the border colour's fields (CLAMP reads it outside the level).
template <int N, Storage S, bool RepeatS, bool RepeatT>
SAMPLE_INLINE Texel<N, S> Linear(const Levels<N>& l, const F<N>& s, const F<N>& t, const float* border) {
    const LinearAxisOf<N> x = Axis2<N, RepeatS>(s, l.widthF, l.widthMask);
    const LinearAxisOf<N> y = Axis2<N, RepeatT>(t, l.heightF, l.heightMask);
    const F<N> a = x.weight, b = y.weight;
    const F<N> w[4] = {(1.0f - a) * (1.0f - b), a * (1.0f - b), (1.0f - a) * b, a * b};
    Texel<N, S> texels[4];
    constexpr bool words = S == Storage::kWord3 || S == Storage::kWord4;
    if constexpr (RepeatS && RepeatT) {
        if constexpr (words) {
            U<N> four[4];
            if (l.one && !Any<N>(x.i1 != x.i0 + 1)) {
                // One level and no pair wrapping round its row: each pair is two adjacent words.
                FetchPairs<N>(l, y.i0, x.i0, &four[0], &four[1]);
                FetchPairs<N>(l, y.i1, x.i0, &four[2], &four[3]);
            } else {
                four[0] = FetchWords<N, 1>(l, y.i0, x.i0, 0);
                four[1] = FetchWords<N, 1>(l, y.i0, x.i1, 0);
                four[2] = FetchWords<N, 1>(l, y.i1, x.i0, 0);
                four[3] = FetchWords<N, 1>(l, y.i1, x.i1, 0);
            }
            return WeighWords<N, S>(w, four);
        }
        texels[0] = FetchTexel<N, S>(l, y.i0, x.i0);
        texels[1] = FetchTexel<N, S>(l, y.i0, x.i1);
        texels[2] = FetchTexel<N, S>(l, y.i1, x.i0);
        texels[3] = FetchTexel<N, S>(l, y.i1, x.i1);
    } else {
        if constexpr (words && !RepeatS) {
            if (l.one && l.widthMask[0] > 0) {
                // One level at least two texels wide: each row's pair read as two adjacent
                // words from column p, the first column but one held inside the row; a lane
                // whose column was held (its pair at an edge) takes the word it names.
                // A texel every lane of the group takes from outside (most of a span that
                // runs past an edge) is the border alone, neither unpacked nor selected.
                const I<N> p = x.i0 < l.widthMask ? x.i0 : l.widthMask - 1;
                const I<N> rows[2] = {y.i0, y.i1}, columns[2] = {x.i0, x.i1};
                const I<N> outside[4] = {y.outside0 | x.outside0, y.outside0 | x.outside1, y.outside1 | x.outside0,
                                        y.outside1 | x.outside1};
                for (int r = 0; r < 2; ++r) {
                    U<N> left, right;
                    FetchPairs<N>(l, rows[r], p, &left, &right);
                    for (int h = 0; h < 2; ++h) {
                        const int k = 2 * r + h;
                        if (All<N>(outside[k])) {
                            for (int c = 0; c < kFields<S>; ++c) texels[k].f[c] = Splat<N>(border[c]);
                            continue;
                        }
                        texels[k] = UnpackWord<N, S>(columns[h] == p ? left : right);
                        for (int c = 0; c < kFields<S>; ++c)
                            texels[k].f[c] = outside[k] ? Splat<N>(border[c]) : texels[k].f[c];
                    }
                }
                return Weigh<N, S>(w, texels);
            }
        }
        texels[0] = TexelOrBorder<N, S>(l, y.i0, x.i0, y.outside0 | x.outside0, border);
        texels[1] = TexelOrBorder<N, S>(l, y.i0, x.i1, y.outside0 | x.outside1, border);
        texels[2] = TexelOrBorder<N, S>(l, y.i1, x.i0, y.outside1 | x.outside0, border);
        texels[3] = TexelOrBorder<N, S>(l, y.i1, x.i1, y.outside1 | x.outside1, border);
    }
    return Weigh<N, S>(w, texels);
}

template <int N, Storage S, bool RepeatS, bool RepeatT, bool IsLinear>
SAMPLE_INLINE Texel<N, S> Sample(const Levels<N>& l, const F<N>& s, const F<N>& t, const float* border) {
    if constexpr (IsLinear) return Linear<N, S, RepeatS, RepeatT>(l, s, t, border);
    return Nearest<N, S, RepeatS, RepeatT>(l, s, t);
}

// a where the lane is set in m, else b, field by field.
template <int N, Storage S>
SAMPLE_INLINE Texel<N, S> Select(const I<N>& m, const Texel<N, S>& a, const Texel<N, S>& b) {
    Texel<N, S> r;
    for (int c = 0; c < kFields<S>; ++c) r.f[c] = m ? a.f[c] : b.f[c];
    return r;
}

// (1 − f) × a + f × b, field by field, where the lane is set in m (two levels mixed by
// lambda's fraction); a elsewhere.
template <int N, Storage S>
SAMPLE_INLINE Texel<N, S> Mix(const I<N>& m, const F<N>& f, const Texel<N, S>& a, const Texel<N, S>& b) {
    Texel<N, S> r;
    for (int c = 0; c < kFields<S>; ++c) r.f[c] = m ? (1.0f - f) * a.f[c] + f * b.f[c] : a.f[c];
    return r;
}

#undef SAMPLE_INLINE

} // namespace lanes
