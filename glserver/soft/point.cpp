// Points: a fragment is made from the vertex once, textured and fogged once, then stored
// at every pixel the point covers, with the smooth points' coverage folded into its alpha
// or index per pixel.

#include "soft/point.h"

#include <algorithm>
#include <cstring>

#include "icd/icd_span.h"
#include "color_convert.h"
#include "soft/line.h"

namespace {

inline bool FogEnabled(const DDContext* dd) { return (dd->enableFlags & ENABLE_FOG) != 0; }

// The fragment of a point before its pixels: colour (the index first in colour-index
// mode) and the depth, stored whether or not the depth test is on.
IcdFragment PointFragment(const IcdVertex* v) {
    IcdFragment frag{};
    memcpy(frag.color, v->color, sizeof v->color);
    frag.z = v->z;
    return frag;
}

// Texture (a point's level of detail is 1.0; q = 0 gives s = t = 0) and fog, once per point.
void TextureAndFog(DDContext* dd, IcdFragment* frag, const IcdVertex* v, bool texture) {
    if (texture && dd->texturing && dd->textureFragmentProc) {
        const float inv = v->q != 0.0f ? 1.0f / v->q : 0.0f;
        dd->textureFragmentProc(dd, frag, v->s * inv, v->t * inv, 1.0f);
    }
    if (FogEnabled(dd) && dd->slowFogFragmentProc) dd->slowFogFragmentProc(dd, frag, v->fog);
}

// Columns (or rows) lo..hi, both included, cut to the clip box's [min, max): pixels outside
// would only be discarded by the fragment store.
struct Range {
    int64_t lo, hi;
    Range Clip(int32_t min, int32_t max) const {
        return {std::max<int64_t>(lo, min), std::min<int64_t>(hi, (int64_t)max - 1)};
    }
};

// Coverage: 16 samples on a 4 × 4 grid around the pixel centre, (dx, dy) from the point's
// centre; a sample counts when it lies within the radius.
float Coverage(float dx, float dy, float r2) {
    static constexpr float kOffsets[4] = {-0.375f, -0.125f, 0.125f, 0.375f};
    int32_t n = 0;
    for (float oy : kOffsets) {
        const float Y = dy + oy;
        for (float ox : kOffsets) {
            const float X = dx + ox;
            if (r2 - X * X >= Y * Y) ++n;
        }
    }
    return (float)n / 16.0f;
}

// A smooth point: its fragment textured (RGBA only) and fogged once, then stored at every
// pixel of its box (cut to the clip box) with a covered sample, the coverage folded into
// one colour word: alpha (scaled by it) or, in colour-index mode, the index (its low four
// bits).
constexpr int kAlphaWord = 3, kIndexWord = 0;
template <int Word>
void SmoothPoint(DDContext* dd, IcdVertex* v) {
    IcdFragment frag = PointFragment(v);
    TextureAndFog(dd, &frag, v, Word == kAlphaWord);
    const float full = frag.color[Word];
    const float r = dd->smoothPointSize * 0.5f, r2 = r * r;
    const Range cols = Range{ColorTrunc(v->x - r), ColorTrunc(v->x + r)}.Clip(dd->clipBox[0], dd->clipBox[2]);
    const Range rows = Range{ColorTrunc(v->y - r), ColorTrunc(v->y + r)}.Clip(dd->clipBox[1], dd->clipBox[3]);
    for (int32_t y = (int32_t)rows.lo; y <= rows.hi; ++y)
        for (int32_t x = (int32_t)cols.lo; x <= cols.hi; ++x) {
            const float cov = Coverage((float)x + 0.5f - v->x, (float)y + 0.5f - v->y, r2);
            if (cov <= 0.0f) continue; // no covered sample: no store
            frag.x = x;
            frag.y = y;
            frag.color[Word] = Word == kAlphaWord ? cov * full : __glBuildAntiAliasIndex(dd, x, full, cov, y);
            dd->fragmentStore(dd, dd->drawBuffer, &frag);
        }
}

} // namespace

void __glRenderAliasedPoint1(DDContext* dd, IcdVertex* v) {
    IcdFragment frag = PointFragment(v);
    frag.x = ColorTrunc(v->x);
    frag.y = ColorTrunc(v->y);
    TextureAndFog(dd, &frag, v, true);
    dd->fragmentStore(dd, dd->drawBuffer, &frag);
}

void __glRenderAliasedPointN(DDContext* dd, IcdVertex* v) {
    const int32_t n = dd->aliasedPointSize;
    if (n <= 0) return;
    const int32_t h = n >> 1;
    // An odd square is centred on the pixel holding the point, an even one on the nearest
    // pixel corner.
    // In 64 bits: a point far off the window must not wrap onto it.
    const int64_t x0 = (int64_t)((n & 1) ? ColorTrunc(v->x) : ColorTrunc(v->x + 0.5f)) - h;
    const int64_t y0 = (int64_t)((n & 1) ? ColorTrunc(v->y) : ColorTrunc(v->y + 0.5f)) - h;
    IcdFragment frag = PointFragment(v);
    TextureAndFog(dd, &frag, v, true);
    const Range cols = Range{x0, x0 + n - 1}.Clip(dd->clipBox[0], dd->clipBox[2]);
    const Range rows = Range{y0, y0 + n - 1}.Clip(dd->clipBox[1], dd->clipBox[3]);
    for (int32_t y = (int32_t)rows.lo; y <= rows.hi; ++y)
        for (int32_t x = (int32_t)cols.lo; x <= cols.hi; ++x) {
            frag.x = x;
            frag.y = y;
            frag.z = v->z;
            dd->fragmentStore(dd, dd->drawBuffer, &frag);
        }
}

void __glRenderAntiAliasedRGBPoint(DDContext* dd, IcdVertex* v) { SmoothPoint<kAlphaWord>(dd, v); }
void __glRenderAntiAliasedCIPoint(DDContext* dd, IcdVertex* v) { SmoothPoint<kIndexWord>(dd, v); }
