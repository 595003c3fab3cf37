// Antialiased triangles (polygon smooth): pixel by pixel over the triangle's bounding box.
// Each pixel's coverage is counted on a grid of n × n samples against the three edge
// equations; every value (depth, colour, texture, fog) comes from a plane through the
// three vertices, evaluated at the centre of the covered samples; each covered pixel goes
// to the fragment store with its alpha (or the low four bits of its index) scaled by the
// coverage. The pixel loop is made for each combination of what the triangle carries and
// chosen once per triangle.

#include "soft/tri.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "depth/depth_convert.h"
#include "icd/gl_enums.h"
#include "color_convert.h"
#include "soft/fog.h"
#include "soft/line.h"
#include "soft/span.h"

namespace {

// A · x + B · y + C is zero on the edge; a point lies on the triangle's side when the
// sign test (value > 0) equals `inside`. The equation depends only on the edge's two
// vertices (taken in a fixed order), so of two triangles sharing an edge exactly one
// counts a sample that lies on it.
struct EdgeEquation {
    float A, B, C;
    bool inside;

    bool Has(float x, float y) const { return (A * x + B * y + C > 0.0f) == inside; }
};

// The value at (x, y) is −(A · x + B · y + D).
struct PlaneEquation {
    float A, B, C, D;

    float At(float x, float y) const { return -(A * x + B * y + D); }
};

struct CoverageInfo {
    float stepX, stepY;
    int32_t n, nn;
    float inverseNN;
    bool fullyCovered; // the pixel to the left in the row was wholly covered
    float firstX, lastX, firstY, lastY;
};

void FindLineEqation(EdgeEquation* e, const IcdVertex* p, const IcdVertex* q, const IcdVertex* third) {
    if (q->y < p->y || (q->y == p->y && q->x < p->x)) std::swap(p, q);
    e->A = -(q->y - p->y);
    e->B = q->x - p->x;
    e->C = (q->y - p->y) * p->x - (q->x - p->x) * p->y;
    e->inside = e->A * third->x + e->B * third->y + e->C > 0.0f;
}

void FindPlaneEquation(PlaneEquation* pl, const IcdVertex* p0, const IcdVertex* p1, const IcdVertex* p2, float v0,
                       float v1, float v2) {
    const float x1 = p1->x - p0->x, y1 = p1->y - p0->y, d1 = v1 - v0;
    const float x2 = p2->x - p0->x, y2 = p2->y - p0->y, d2 = v2 - v0;
    const float a = y1 * d2 - d1 * y2, b = d1 * x2 - x1 * d2, c = x1 * y2 - x2 * y1;
    const float d = a * p0->x + b * p0->y + c * v0;
    pl->A = a / c;
    pl->B = b / c;
    pl->C = 1.0f;
    pl->D = -(d / c);
}

void ComputeCoverageStuff(CoverageInfo* g, int32_t n) {
    g->n = n;
    g->nn = n * n;
    g->stepX = g->stepY = 1.0f / (float)n;
    g->inverseNN = 1.0f / (float)g->nn;
    g->fullyCovered = false;
    g->firstX = g->firstY = g->stepX * 0.5f - 0.5f;
    g->lastX = g->lastY = 0.5f - g->stepX * 0.5f;
}

inline bool Inside(const EdgeEquation* e, float x, float y) { return e[0].Has(x, y) && e[1].Has(x, y) && e[2].Has(x, y); }

// The pixel's coverage (0 to 1); moves (*px, *py) to the centre of the covered samples.
float Coverage(const EdgeEquation* e, float* px, float* py, CoverageInfo* g) {
    const float x = *px, y = *py;
    // Right of a wholly covered pixel the two samples of the last column decide: the
    // triangle is convex, so the samples between are inside too.
    if (g->fullyCovered && Inside(e, x + g->lastX, y + g->firstY) && Inside(e, x + g->lastX, y + g->lastY)) return 1.0f;
    int32_t count = 0;
    float minX = 999999.0f, maxX = -1.0f, minY = 999999.0f, maxY = -1.0f;
    for (int32_t i = 0; i < g->n; ++i) {
        const float sx = x + g->firstX + (float)i * g->stepX;
        for (int32_t j = 0; j < g->n; ++j) {
            const float sy = y + g->firstY + (float)j * g->stepY;
            if (!Inside(e, sx, sy)) continue;
            ++count;
            minX = sx < minX ? sx : minX;
            maxX = sx > maxX ? sx : maxX;
            minY = sy < minY ? sy : minY;
            maxY = sy > maxY ? sy : maxY;
        }
    }
    if (count) {
        *px = (minX + maxX) * 0.5f;
        *py = (minY + maxY) * 0.5f;
    }
    g->fullyCovered = count == g->nn;
    return g->fullyCovered ? 1.0f : (float)count * g->inverseNN;
}

// What one triangle's pixel loop reads.
struct AATriangle {
    EdgeEquation edges[3];
    PlaneEquation color[4], depth, fog, stq[3];
    float flatColor[4];
    int32_t x0, y0, x1, y1; // the pixels visited, both ends included
    int32_t n;
    bool offset;            // depth values are offset and held to the buffer's range
};

bool AnyOffsetEnable(const DDContext* dd) {
    return dd->enableBytes.offsetPointEnable || dd->enableBytes.offsetLineEnable || dd->enableBytes.offsetFillEnable;
}

template <bool Rgba, bool Smooth, bool Depth, bool Tex, bool Fog, bool Stipple>
void AAPixels(DDContext* dd, IcdShade* shade, const AATriangle& t) {
    constexpr int nc = Rgba ? 4 : 1;
    const DDFragmentProc store = dd->fragmentStore;
    CoverageInfo grid;
    ComputeCoverageStuff(&grid, t.n);
    IcdFragment frag;
    memset(&frag, 0, sizeof frag);
    for (int32_t y = t.y0; y <= t.y1; ++y) {
        grid.fullyCovered = false;
        const uint32_t stipple = dd->polygonStipple[y & 31];
        for (int32_t x = t.x0; x <= t.x1; ++x) {
            // The stipple's bit order is the span stage's: column 0 of a word in bit 31.
            if (Stipple && !(stipple & SpanMaskBit(x))) continue;
            float px = (float)x + 0.5f, py = (float)y + 0.5f;
            const float cov = Coverage(t.edges, &px, &py, &grid);
            if (cov == 0.0f) continue;
            for (int c = 0; c < nc; ++c) frag.color[c] = Smooth ? t.color[c].At(px, py) : t.flatColor[c];
            if constexpr (Tex) {
                const float sw = t.stq[0].At(px, py), tw = t.stq[1].At(px, py), qw = t.stq[2].At(px, py);
                const float rho = dd->polygonRhoProc(dd, shade, sw, tw, qw);
                const float s = qw == 0.0f ? 0.0f : sw / qw, tt = qw == 0.0f ? 0.0f : tw / qw;
                dd->textureFragmentProc(dd, &frag, s, tt, rho);
            }
            if constexpr (Fog) __glDDFogFragmentSlow(dd, &frag, t.fog.At(px, py));
            if constexpr (Rgba)
                frag.color[3] *= cov;
            else
                frag.color[0] = __glBuildAntiAliasIndex(dd, x, frag.color[0], cov, y);
            frag.x = x;
            frag.y = y;
            if constexpr (Depth) {
                const float z = t.depth.At(px, py);
                // Offset depths are held to the buffer's range before they become integers:
                // a negative one must not turn into a large unsigned value first.
                frag.z = t.offset ? DepthFromDouble(z, dd->depthBuffer.maxValue) : ColorTruncUnsigned(z);
            }
            store(dd, dd->drawBuffer, &frag);
        }
    }
}

typedef void (*AAPixelsProc)(DDContext* dd, IcdShade* shade, const AATriangle& t);
template <size_t... K>
constexpr std::array<AAPixelsProc, sizeof...(K)> MakeAAPixels(std::index_sequence<K...>) {
    return {&AAPixels<(K & 1) != 0, (K & 2) != 0, (K & 4) != 0, (K & 8) != 0, (K & 16) != 0, (K & 32) != 0>...};
}
constexpr auto kAAPixels = MakeAAPixels(std::make_index_sequence<64>{});

// Coordinates truncated to 1/8 pixel.
inline float Snap(float v) { return (float)ColorTrunc(v * 8.0f) * 0.125f; }

} // namespace

namespace {

// The depth plane; with an offset enable, through the offset depths, the offset's slope
// taken from this triangle's own plane before the offset.
void DepthPlane(DDContext* dd, AATriangle* t, const IcdVertex* a, const IcdVertex* b, const IcdVertex* c,
                IcdShade* shade) {
    FindPlaneEquation(&t->depth, a, b, c, (float)a->z, (float)b->z, (float)c->z);
    if (!t->offset) return;
    shade->dzdx = ColorTrunc(-t->depth.A);
    shade->dzdy = ColorTrunc(-t->depth.B);
    FindPlaneEquation(&t->depth, a, b, c, __glDDPgonOffsetZ(dd, shade, a->z), __glDDPgonOffsetZ(dd, shade, b->z),
                      __glDDPgonOffsetZ(dd, shade, c->z));
}

// The planes of s·w, t·w and q·w, and their gradients in the shade for the level of detail
// (over the snapped area).
void TexturePlanes(AATriangle* t, const IcdVertex* a, const IcdVertex* b, const IcdVertex* c, IcdShade* shade,
                   float area) {
    const float va[3] = {a->s * a->w, a->t * a->w, a->q * a->w};
    const float vb[3] = {b->s * b->w, b->t * b->w, b->q * b->w};
    const float vc[3] = {c->s * c->w, c->t * c->w, c->q * c->w};
    const float inv = 1.0f / area;
    const float pAC = shade->dyAC * inv, pBC = shade->dyBC * inv, qAC = shade->dxAC * inv, qBC = shade->dxBC * inv;
    for (int i = 0; i < 3; ++i) {
        const float da = va[i] - vc[i], db = vb[i] - vc[i];
        shade->dstqdx[i] = pBC * da - pAC * db;
        shade->dstqdy[i] = qAC * db - qBC * da;
        FindPlaneEquation(&t->stq[i], a, b, c, va[i], vb[i], vc[i]);
    }
}

// The truncated vertices' box widened by a pixel on every side; pixels outside the clip
// box would be dropped by the fragment store, so the box stops at it.
void PixelBox(const DDContext* dd, AATriangle* t, const IcdVertex* a, const IcdVertex* b, const IcdVertex* c) {
    const int32_t xs[3] = {ColorTrunc(a->x), ColorTrunc(b->x), ColorTrunc(c->x)};
    const int32_t ys[3] = {ColorTrunc(a->y), ColorTrunc(b->y), ColorTrunc(c->y)};
    const int64_t x0 = (int64_t)std::min({xs[0], xs[1], xs[2]}) - 1, x1 = (int64_t)std::max({xs[0], xs[1], xs[2]}) + 1;
    const int64_t y0 = (int64_t)std::min({ys[0], ys[1], ys[2]}) - 1, y1 = (int64_t)std::max({ys[0], ys[1], ys[2]}) + 1;
    t->x0 = (int32_t)std::max<int64_t>(x0, dd->clipBox[0]);
    t->x1 = (int32_t)std::min<int64_t>(x1, (int64_t)dd->clipBox[2] - 1);
    t->y0 = (int32_t)std::max<int64_t>(y0, dd->clipBox[1]);
    t->y1 = (int32_t)std::min<int64_t>(y1, (int64_t)dd->clipBox[3] - 1);
}

} // namespace

void __glFillAntiAliasedTriangle(DDContext* dd, IcdVertex* a, IcdVertex* b, IcdVertex* c, IcdShade* shade) {
    const float area = (Snap(a->x) - Snap(c->x)) * (Snap(b->y) - Snap(c->y)) -
                       (Snap(b->x) - Snap(c->x)) * (Snap(a->y) - Snap(c->y));
    if (area == 0.0f) return;

    const bool rgba = dd->rgbaMode != 0;
    const bool smooth = dd->shadeModel != GL_FLAT;
    const bool depth = (dd->enableFlags & ENABLE_DEPTH_TEST) != 0;
    const bool tex = dd->texturing != 0;
    const bool fog = (dd->enableFlags & ENABLE_FOG) != 0;
    const bool stipple = (dd->enableFlags & ENABLE_POLYGON_STIPPLE) != 0;

    AATriangle t;
    t.offset = depth && AnyOffsetEnable(dd);
    if (depth) DepthPlane(dd, &t, a, b, c, shade);
    if (fog) FindPlaneEquation(&t.fog, a, b, c, a->fog, b->fog, c->fog);
    if (tex) TexturePlanes(&t, a, b, c, shade, area);
    if (smooth) {
        for (int i = 0; i < (rgba ? 4 : 1); ++i) FindPlaneEquation(&t.color[i], a, b, c, a->color[i], b->color[i], c->color[i]);
    } else {
        memcpy(t.flatColor, a->color, sizeof t.flatColor);
    }
    FindLineEqation(&t.edges[0], a, b, c);
    FindLineEqation(&t.edges[1], b, c, a);
    FindLineEqation(&t.edges[2], c, a, b);
    PixelBox(dd, &t, a, b, c);
    t.n = dd->hints.polygonSmoothHint == GL_NICEST ? 8 : 4;

    const unsigned key = (rgba ? 1u : 0u) | (smooth ? 2u : 0u) | (depth ? 4u : 0u) | (tex ? 8u : 0u) |
                         (fog ? 16u : 0u) | (stipple ? 32u : 0u);
    kAAPixels[key](dd, shade, t);
}
