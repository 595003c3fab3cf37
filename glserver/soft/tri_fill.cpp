// Triangle set-up and edge walking. One set-up per triangle (one reciprocal of the
// area, one division per edge slope); a triangle is an upper part (a.y to b.y) and a
// lower part (b.y to c.y) sharing the long edge a–c. The part walkers step both edges in
// 16.16 fixed point and every interpolated value by one addition per row.

#include "soft/tri.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "depth/depth_convert.h"
#include "soft/channels.h"
#include "color_convert.h"
#include "soft/span.h"
#include "icd/gl_enums.h"

namespace {

// The pixel row of a 16.16 position plus 0x7FFF: the first whose centre lies at or past
// it. Wider arithmetic keeps a saturated position from overflowing.
inline int32_t FirstPixel64(int64_t fixedPlus7FFF) { return (int32_t)(fixedPlus7FFF >> 16); }

// trunc(v·65536 + 0.5) + 0x7FFF, wrapping like the 32-bit edge registers it models.
inline int32_t EdgeFixed(float v) { return (int32_t)((uint32_t)ColorTrunc(v * 65536.0f + 0.5f) + 0x7FFFu); }

// The first row whose centre lies at or below window y.
inline int32_t SnapRow(float y) { return FirstPixel64((int64_t)ColorTrunc(y * 65536.0f + 0.5f) + 0x7FFF); }

// Rows whose centres y satisfy yStart ≤ y < yEnd; true when there is none.
inline bool SnapYToPixelCenter(IcdShade* sh) {
    sh->firstRow = SnapRow(sh->yStart);
    sh->endRow = SnapRow(sh->yEnd);
    sh->firstRowOffset = (float)sh->firstRow + 0.5f - sh->yStart;
    return sh->firstRow >= sh->endRow;
}

// Edge step per row in 16.16.
inline uint32_t EdgeStep(float slope) { return (uint32_t)ColorTrunc(std::floor(slope * 65536.0f + 0.5f)); }

inline uint32_t DepthMax(const DDContext* dd) { return dd->depthBuffer.maxValue; }

// The plane through three vertex values, from the four factors of the set-up.
struct Plane {
    float pAC, pBC, qAC, qBC;

    explicit Plane(const IcdShade* sh) {
        const float inv = 1.0f / sh->area;
        pAC = sh->dyAC * inv;
        pBC = sh->dyBC * inv;
        qAC = sh->dxAC * inv;
        qBC = sh->dxBC * inv;
    }
    float Dx(float va, float vb, float vc) const { return pBC * (va - vc) - pAC * (vb - vc); }
    float Dy(float va, float vb, float vc) const { return qAC * (vb - vc) - qBC * (va - vc); }
    // The four colour channels' gradients at once.
    __m128 Dx(__m128 va, __m128 vb, __m128 vc) const {
        return _mm_sub_ps(_mm_mul_ps(Splat(pBC), _mm_sub_ps(va, vc)), _mm_mul_ps(Splat(pAC), _mm_sub_ps(vb, vc)));
    }
    __m128 Dy(__m128 va, __m128 vb, __m128 vc) const {
        return _mm_sub_ps(_mm_mul_ps(Splat(qAC), _mm_sub_ps(vb, vc)), _mm_mul_ps(Splat(qBC), _mm_sub_ps(va, vc)));
    }
    // dcdx and dcdy of the four colour channels.
    void ColorGradients(IcdShade* sh, const IcdVertex* a, const IcdVertex* b, const IcdVertex* c) const {
        const __m128 ca = LoadChannels(a->color), cb = LoadChannels(b->color), cc = LoadChannels(c->color);
        StoreChannels(sh->dcdx, Dx(ca, cb, cc));
        StoreChannels(sh->dcdy, Dy(ca, cb, cc));
    }
    // Depth values span the whole unsigned range; their differences are formed exactly.
    double Dx(uint32_t za, uint32_t zb, uint32_t zc) const {
        return (double)pBC * ((double)za - zc) - (double)pAC * ((double)zb - zc);
    }
    double Dy(uint32_t za, uint32_t zb, uint32_t zc) const {
        return (double)qAC * ((double)zb - zc) - (double)qBC * ((double)za - zc);
    }
};

inline void DepthGradients(const Plane& pl, IcdShade* sh, const IcdVertex* a, const IcdVertex* b,
                           const IcdVertex* c) {
    sh->dzdx = ColorTrunc(pl.Dx(a->z, b->z, c->z));
    sh->dzdy = ColorTrunc(pl.Dy(a->z, b->z, c->z));
}

// dzEdge and the depth at the first row's left edge (algorithm of both filler kinds).
inline void InitialDepth(const DDContext* dd, IcdShade* sh, const IcdVertex* v) {
    sh->dzEdge = ColorTrunc((double)sh->dzdx * sh->leftSlope + (double)sh->dzdy);
    sh->z = DepthFromDouble((double)v->z + (double)sh->dzEdge * sh->firstRowOffset, DepthMax(dd));
}

// dcEdge and the colour at the first row's left edge, of the four channels.
inline void InitialColor(IcdShade* sh, const IcdVertex* v) {
    const __m128 edge = _mm_add_ps(_mm_mul_ps(LoadChannels(sh->dcdx), Splat(sh->leftSlope)), LoadChannels(sh->dcdy));
    StoreChannels(sh->dcEdge, edge);
    StoreChannels(sh->color, _mm_add_ps(LoadChannels(v->color), _mm_mul_ps(edge, Splat(sh->firstRowOffset))));
}

// The depth at a span's first pixel centre, frac pixels right of the left edge.
inline uint32_t SpanDepth(const DDContext* dd, uint32_t z, int32_t dzdx, float frac) {
    return DepthFromDouble((double)z + (double)dzdx * frac, DepthMax(dd));
}

// Distance from the left edge to the centre of its first pixel, in pixels.
inline float LeftFraction(uint32_t leftFixed) { return (float)(0xFFFFu - (leftFixed & 0xFFFFu)) * (1.0f / 65536.0f); }

bool PolygonOffsetApplies(const DDContext* dd) {
    const uint8_t point = dd->enableBytes.offsetPointEnable, line = dd->enableBytes.offsetLineEnable,
                  fill = dd->enableBytes.offsetFillEnable;
    switch (dd->polygonMode) {
    case GL_FILL: return fill != 0;
    case GL_POINT: return point != 0;
    case GL_LINE: return line != 0;
    default: return false;
    }
}

// The colour at the left edge of the row being walked, stepped from row to row, and the
// span's colour at its first pixel centre: the four channels in a register in RGBA mode,
// the index alone in colour-index mode. Only smooth walks have one.
template <bool Rgba>
struct EdgeColor {
    __m128 c = _mm_setzero_ps(), dx = c, edge = c;
    EdgeColor() = default;
    explicit EdgeColor(const IcdShade* sh)
        : c(LoadChannels(sh->color)), dx(LoadChannels(sh->dcdx)), edge(LoadChannels(sh->dcEdge)) {}
    // Red, green and blue from the shade; alpha constant.
    EdgeColor(const IcdShade* sh, float alpha)
        : c(_mm_setr_ps(sh->color[0], sh->color[1], sh->color[2], alpha)),
          dx(_mm_setr_ps(sh->dcdx[0], sh->dcdx[1], sh->dcdx[2], 0.0f)),
          edge(_mm_setr_ps(sh->dcEdge[0], sh->dcEdge[1], sh->dcEdge[2], 0.0f)) {}
    void ToSpan(IcdSpan* span, float frac) const {
        StoreChannels(span->color, _mm_add_ps(c, _mm_mul_ps(dx, Splat(frac))));
    }
    void NextRow() { c = _mm_add_ps(c, edge); }
    void Save(IcdShade* sh) const { StoreChannels(sh->color, c); }
};
template <>
struct EdgeColor<false> {
    float c = 0.0f, dx = 0.0f, edge = 0.0f;
    EdgeColor() = default;
    explicit EdgeColor(const IcdShade* sh) : c(sh->color[0]), dx(sh->dcdx[0]), edge(sh->dcEdge[0]) {}
    void ToSpan(IcdSpan* span, float frac) const { span->color[0] = c + dx * frac; }
    void NextRow() { c += edge; }
    void Save(IcdShade* sh) const { sh->color[0] = c; }
};

// FillSubTriangle of the generic filler: the flags are read once per part, so the row
// loop is made for each combination.
template <bool Smooth, bool Depth, bool Tex, bool Fog, bool Rgba>
void GenericWalk(DDContext* dd, IcdShade* sh) {
    const uint32_t leftStep = EdgeStep(sh->leftSlope), rightStep = EdgeStep(sh->rightSlope);
    const DDSpanProc stage0 = dd->spanStages[SPAN_CLIP];
    IcdColorBuffer* const target = dd->drawBuffer;
    IcdSpan span;
    memset(&span, 0, sizeof span);
    float stq[3], fog = sh->fog;
    memcpy(stq, sh->stq, sizeof stq);
    EdgeColor<Rgba> color = Smooth ? EdgeColor<Rgba>(sh) : EdgeColor<Rgba>();
    uint32_t z = sh->z;
    if constexpr (!Smooth) {
        if constexpr (Rgba)
            memcpy(span.color, sh->color, 4 * sizeof(float));
        else
            span.color[0] = sh->color[0];
    }
    uint32_t left = (uint32_t)sh->leftXFixed, right = (uint32_t)sh->rightXFixed;
    for (int32_t y = sh->firstRow; y < sh->endRow; ++y) {
        const int32_t xl = (int32_t)left >> 16, n = ((int32_t)right >> 16) - xl;
        if (n > 0) {
            const float frac = LeftFraction(left);
            span.x = xl;
            span.y = y;
            if constexpr (Smooth) color.ToSpan(&span, frac);
            if constexpr (Depth) span.z = SpanDepth(dd, z, sh->dzdx, frac);
            if constexpr (Tex) {
                span.s = stq[0] + sh->dstqdx[0] * frac;
                span.t = stq[1] + sh->dstqdx[1] * frac;
                span.q = stq[2] + sh->dstqdx[2] * frac;
            }
            if constexpr (Fog) span.fog = fog + sh->dfogdx * frac;
            stage0(dd, target, &span, sh, n);
        }
        left += leftStep;
        right += rightStep;
        if constexpr (Smooth) color.NextRow();
        if constexpr (Depth) z += (uint32_t)sh->dzEdge;
        if constexpr (Tex)
            for (int i = 0; i < 3; ++i) stq[i] += sh->dstqEdge[i];
        if constexpr (Fog) fog += sh->dfogEdge;
    }
    sh->leftXFixed = (int32_t)left;
    sh->rightXFixed = (int32_t)right;
    if constexpr (Smooth) color.Save(sh);
    sh->z = z;
    memcpy(sh->stq, stq, sizeof stq);
    sh->fog = fog;
}

// Moves the current row `rows` rows on without walking them: the edges by as many whole
// steps as the walk adds (so they stand exactly where the walk would put them), each
// interpolated value by `rows` times its step. Colour-index walks step the index alone.
void StepPartRows(IcdShade* sh, uint32_t rows, bool rgba) {
    sh->leftXFixed = (int32_t)((uint32_t)sh->leftXFixed + rows * EdgeStep(sh->leftSlope));
    sh->rightXFixed = (int32_t)((uint32_t)sh->rightXFixed + rows * EdgeStep(sh->rightSlope));
    const float d = (float)rows;
    if (sh->smoothShaded)
        for (int i = 0; i < (rgba ? 4 : 1); ++i) sh->color[i] += d * sh->dcEdge[i];
    if (sh->depthTested) sh->z += rows * (uint32_t)sh->dzEdge;
    if (sh->textured)
        for (int i = 0; i < 3; ++i) sh->stq[i] += d * sh->dstqEdge[i];
    if (sh->fogged) sh->fog += d * sh->dfogEdge;
}

typedef void (*WalkProc)(DDContext* dd, IcdShade* sh);
template <size_t... K>
constexpr std::array<WalkProc, sizeof...(K)> MakeGenericWalks(std::index_sequence<K...>) {
    return {&GenericWalk<(K & 1) != 0, (K & 2) != 0, (K & 4) != 0, (K & 8) != 0, (K & 16) != 0>...};
}
constexpr auto kGenericWalks = MakeGenericWalks(std::make_index_sequence<32>{});

// ---- the generic filler ---------------------------------------------------------------------------
struct Generic {
    DDContext* dd;
    bool rgba;
    float fogA, fogB;

    void Initial(IcdShade* sh, const IcdVertex* v, float fog) const {
        const float d = sh->firstRowOffset;
        if (sh->smoothShaded) {
            if (rgba) {
                InitialColor(sh, v);
            } else {
                sh->dcEdge[0] = sh->dcdx[0] * sh->leftSlope + sh->dcdy[0];
                sh->color[0] = v->color[0] + sh->dcEdge[0] * d;
            }
        }
        if (sh->depthTested) {
            InitialDepth(dd, sh, v);
            sh->zOffset = PolygonOffsetApplies(dd) ? __glDDPgonOffsetZ(dd, sh, 0) : 0.0f;
        }
        if (sh->textured) {
            const float stq[3] = {v->s * v->w, v->t * v->w, v->q * v->w};
            for (int i = 0; i < 3; ++i) {
                sh->dstqEdge[i] = sh->dstqdx[i] * sh->leftSlope + sh->dstqdy[i];
                sh->stq[i] = stq[i] + sh->dstqEdge[i] * d;
            }
        }
        if (sh->fogged) {
            sh->dfogEdge = sh->dfogdx * sh->leftSlope + sh->dfogdy;
            sh->fog = fog + sh->dfogEdge * d;
        }
    }
    void InitialFromA(IcdShade* sh, const IcdVertex* a) const { Initial(sh, a, fogA); }
    void InitialFromB(IcdShade* sh, const IcdVertex* b) const { Initial(sh, b, fogB); }

    void StepRows(IcdShade* sh, uint32_t rows) const { StepPartRows(sh, rows, rgba); }

    // FillSubTriangle, made for the shade's flags.
    void Walk(IcdShade* sh) const {
        const unsigned key = (sh->smoothShaded ? 1u : 0u) | (sh->depthTested ? 2u : 0u) | (sh->textured ? 4u : 0u) |
                             (sh->fogged ? 8u : 0u) | (rgba ? 16u : 0u);
        kGenericWalks[key](dd, sh);
    }
};

// ---- the fast RGBA fillers --------------------------------------------------------------------------
template <bool Depth>
struct FastRGB {
    DDContext* dd;

    void InitialFromA(IcdShade* sh, const IcdVertex* v) const { Initial(sh, v); }
    void InitialFromB(IcdShade* sh, const IcdVertex* v) const { Initial(sh, v); }
    void Initial(IcdShade* sh, const IcdVertex* v) const {
        InitialColor(sh, v);
        if constexpr (Depth) InitialDepth(dd, sh, v);
    }
    void StepRows(IcdShade* sh, uint32_t rows) const { StepPartRows(sh, rows, true); }

    // FillRGBSubTriangle and FillRGBZSubTriangle.
    void Walk(IcdShade* sh) const {
        const uint32_t leftStep = EdgeStep(sh->leftSlope), rightStep = EdgeStep(sh->rightSlope);
        const DDSpanProc stage0 = dd->spanStages[SPAN_CLIP];
        IcdColorBuffer* const target = dd->drawBuffer;
        IcdSpan span;
        memset(&span, 0, sizeof span);
        EdgeColor<true> color(sh, target->alphaScale);
        uint32_t z = sh->z;
        const uint32_t dzEdge = (uint32_t)sh->dzEdge;
        uint32_t left = (uint32_t)sh->leftXFixed, right = (uint32_t)sh->rightXFixed;
        for (int32_t y = sh->firstRow; y < sh->endRow; ++y) {
            const int32_t xl = (int32_t)left >> 16, n = ((int32_t)right >> 16) - xl;
            if (n > 0) {
                const float frac = LeftFraction(left);
                span.x = xl;
                span.y = y;
                color.ToSpan(&span, frac);
                if constexpr (Depth) span.z = SpanDepth(dd, z, sh->dzdx, frac);
                stage0(dd, target, &span, sh, n);
            }
            left += leftStep;
            right += rightStep;
            color.NextRow();
            if constexpr (Depth) z += dzEdge;
        }
        sh->leftXFixed = (int32_t)left;
        sh->rightXFixed = (int32_t)right;
        color.Save(sh);
        if constexpr (Depth) sh->z = z;
    }
};

// Walks the rows of a part that the clip box holds, where alone its spans can draw: the
// rows above the box are stepped over at once, and the walk stops at the box's bottom, so a
// triangle reaching far outside the drawable costs the rows it draws. False when the part
// reached below the box: the rest of the triangle lies below it too.
template <typename Filler>
bool WalkInClipBox(const Filler& f, IcdShade* sh) {
    const int32_t top = f.dd->clipBox[1], bottom = f.dd->clipBox[3];
    if (sh->firstRow < top) {
        const int32_t first = std::min(top, sh->endRow);
        f.StepRows(sh, (uint32_t)((int64_t)first - sh->firstRow));
        sh->firstRow = first;
    }
    const bool below = sh->endRow > bottom;
    if (below) sh->endRow = std::max(sh->firstRow, bottom);
    f.Walk(sh);
    return !below;
}

// The two parts of a triangle, shared by every filler: edge slopes, the upper part from
// a.y to b.y, the lower part from b.y to c.y continuing the edge the two share.
template <typename Filler>
void FillParts(const Filler& f, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* sh) {
    const bool hasUpper = a->y != b->y, hasLower = sh->dyBC != 0.0f;
    const float upperSlope = hasUpper ? (a->x - b->x) / (a->y - b->y) : 0.0f;
    const float lowerSlope = hasLower ? sh->dxBC / sh->dyBC : 0.0f;
    const float longSlope = sh->dxAC / sh->dyAC;
    const bool longLeft = sh->longEdgeLeft != 0;

    bool upperDrawn = false;
    if (hasUpper) {
        sh->leftX = sh->rightX = a->x;
        sh->yStart = a->y;
        sh->yEnd = b->y;
        sh->leftSlope = longLeft ? longSlope : upperSlope;
        sh->rightSlope = longLeft ? upperSlope : longSlope;
        if (!SnapYToPixelCenter(sh)) {
            f.InitialFromA(sh, a);
            sh->leftXFixed = EdgeFixed(sh->leftX + sh->leftSlope * sh->firstRowOffset);
            sh->rightXFixed = EdgeFixed(sh->rightX + sh->rightSlope * sh->firstRowOffset);
            if (!WalkInClipBox(f, sh)) return;
            upperDrawn = true;
        }
    }
    if (!hasLower) return;

    // The long edge's x at b.y.
    const float xm = c->x + sh->dxAC * (sh->dyBC / sh->dyAC);
    sh->yStart = b->y;
    sh->yEnd = c->y;
    if (SnapYToPixelCenter(sh)) return;
    if (longLeft) {
        sh->leftX = xm;
        sh->rightX = b->x;
        sh->leftSlope = longSlope;
        sh->rightSlope = lowerSlope;
        if (!upperDrawn) {
            // The left edge's values come from a, carried over the whole distance from a.y.
            const float offset = sh->firstRowOffset;
            sh->firstRowOffset = offset + (b->y - a->y);
            f.InitialFromA(sh, a);
            sh->firstRowOffset = offset;
            sh->leftXFixed = EdgeFixed(sh->leftX + sh->leftSlope * sh->firstRowOffset);
        }
        sh->rightXFixed = EdgeFixed(sh->rightX + sh->rightSlope * sh->firstRowOffset);
    } else {
        sh->leftX = b->x;
        sh->rightX = xm;
        sh->leftSlope = lowerSlope;
        sh->rightSlope = longSlope;
        f.InitialFromB(sh, b);
        sh->leftXFixed = EdgeFixed(sh->leftX + sh->leftSlope * sh->firstRowOffset);
        if (!upperDrawn) sh->rightXFixed = EdgeFixed(sh->rightX + sh->rightSlope * sh->firstRowOffset);
    }
    WalkInClipBox(f, sh);
}

template <bool Depth>
void FillRGB(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* sh) {
    if (sh->area == 0.0f) return;
    const Plane pl(sh);
    pl.ColorGradients(sh, a, b, c);
    sh->smoothShaded = 1;
    sh->depthTested = Depth ? 1 : 0;
    sh->textured = 0;
    sh->fogged = 0;
    if constexpr (Depth) DepthGradients(pl, sh, a, b, c);
    FillParts(FastRGB<Depth>{dd}, a, b, c, sh);
}

} // namespace

void __glFillTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* sh) {
    if (sh->area == 0.0f) return;
    const Plane pl(sh);
    Generic f{dd, dd->rgbaMode != 0, 0.0f, 0.0f};

    sh->smoothShaded = dd->shadeModel == GL_SMOOTH ? 1 : 0;
    if (sh->smoothShaded) {
        if (f.rgba) {
            pl.ColorGradients(sh, a, b, c);
        } else {
            sh->dcdx[0] = pl.Dx(a->color[0], b->color[0], c->color[0]);
            sh->dcdy[0] = pl.Dy(a->color[0], b->color[0], c->color[0]);
        }
    } else {
        memcpy(sh->color, a->color, sizeof sh->color);
    }

    sh->depthTested = (dd->enableFlags & ENABLE_DEPTH_TEST) ? 1 : 0;
    if (sh->depthTested) DepthGradients(pl, sh, a, b, c);

    sh->textured = dd->texturing ? 1 : 0;
    if (sh->textured) {
        const float sa = a->s * a->w, sb = b->s * b->w, sc = c->s * c->w;
        const float ta = a->t * a->w, tb = b->t * b->w, tc = c->t * c->w;
        const float qa = a->q * a->w, qb = b->q * b->w, qc = c->q * c->w;
        sh->dstqdx[0] = pl.Dx(sa, sb, sc);
        sh->dstqdy[0] = pl.Dy(sa, sb, sc);
        sh->dstqdx[1] = pl.Dx(ta, tb, tc);
        sh->dstqdy[1] = pl.Dy(ta, tb, tc);
        sh->dstqdx[2] = pl.Dx(qa, qb, qc);
        sh->dstqdy[2] = pl.Dy(qa, qb, qc);
    }

    sh->fogged = (dd->enableFlags & ENABLE_FOG) ? 1 : 0;
    if (sh->fogged) {
        float fc;
        if (dd->hints.fogHint == GL_NICEST) {
            f.fogA = std::fabs(a->fog);
            f.fogB = std::fabs(b->fog);
            fc = std::fabs(c->fog);
        } else {
            f.fogA = dd->fogVertexProc(dd, a);
            f.fogB = dd->fogVertexProc(dd, b);
            fc = dd->fogVertexProc(dd, c);
        }
        sh->dfogdx = pl.Dx(f.fogA, f.fogB, fc);
        sh->dfogdy = pl.Dy(f.fogA, f.fogB, fc);
    }
    FillParts(f, a, b, c, sh);
}

void __glFillRGBTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade) {
    FillRGB<false>(dd, a, b, c, shade);
}

void __glFillRGBZTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade) {
    FillRGB<true>(dd, a, b, c, shade);
}

float __glDDPgonOffsetZ(DDContext* dd, IcdShade* shade, uint32_t extra) {
    const uint32_t ady = shade->dzdy < 0 ? 0u - (uint32_t)shade->dzdy : (uint32_t)shade->dzdy;
    const uint32_t adx = shade->dzdx < 0 ? 0u - (uint32_t)shade->dzdx : (uint32_t)shade->dzdx;
    const uint32_t m = ady > adx ? ady : adx;
    return (float)dd->depthBuffer.maxValue * dd->depthUnit * dd->polygonOffsetUnits +
           dd->polygonOffsetFactor * (float)m + (float)extra;
}
