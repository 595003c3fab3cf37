// Aliased and antialiased lines. Both walk one one-pixel-wide line at a time along the
// major axis and hand its pixels to the line pixel procedure; a wide line is several such
// lines side by side. What a pixel carries (colour components, smooth colour, depth,
// texture, fog, coverage) and whether the stipple applies are read once per segment and
// select a walk made for them from a constant table, so nothing is tested per pixel.

#include "soft/line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ddcontext.h"
#include "depth/depth_convert.h"
#include "icd/gl_enums.h"
#include "icd/icd_span.h"
#include "color_convert.h"

namespace {

// ---- what a line's pixels carry ---------------------------------------------------------------
constexpr unsigned LINE_RGBA = 1;      // four colour components, else the index alone
constexpr unsigned LINE_SMOOTH = 2;    // colour moves from v0's towards v1's, else v1's throughout
constexpr unsigned LINE_DEPTH = 4;     // depth test: z moves along and is stored
constexpr unsigned LINE_TEXTURE = 8;
constexpr unsigned LINE_FOG = 16;
constexpr unsigned LINE_COVERAGE = 32; // line smooth: coverage scales alpha or goes into the index
constexpr unsigned LINE_KINDS = 64;

unsigned KindOf(const DDContext* dd) {
    unsigned kind = 0;
    if (dd->rgbaMode) kind |= LINE_RGBA;
    if (dd->shadeModel == GL_SMOOTH) kind |= LINE_SMOOTH;
    if (Enabled(dd, ENABLE_DEPTH_TEST)) kind |= LINE_DEPTH;
    if (dd->texturing && dd->textureFragmentProc && dd->lineRhoProc) kind |= LINE_TEXTURE;
    if (Enabled(dd, ENABLE_FOG) && dd->fogFragmentProc) kind |= LINE_FOG;
    if (Enabled(dd, ENABLE_LINE_SMOOTH)) kind |= LINE_COVERAGE;
    return kind;
}

inline int Components(unsigned kind) { return (kind & LINE_RGBA) ? 4 : 1; }

// LineOptionsSet: the changes per major step and the fog at v0.
void LineOptionsSet(DDContext* dd, IcdVertex* v0, IcdVertex* v1, bool yMajor, unsigned kind, LineOptions* o) {
    const float extent = yMajor ? std::fabs(v1->y - v0->y) : std::fabs(v1->x - v0->x);
    const float inv = extent != 0.0f ? 1.0f / extent : 0.0f;
    // Depth values span the whole unsigned range; their difference is formed exactly.
    o->dz = (kind & LINE_DEPTH) ? (float)(((double)v1->z - (double)v0->z) * inv) : 0.0f;
    o->dFog = 0.0f;
    if (kind & LINE_FOG) {
        float f0, f1;
        if (dd->hints.fogHint == GL_NICEST) {
            f0 = v0->fog;
            f1 = v1->fog;
        } else {
            f0 = dd->fogVertexProc(dd, v0);
            f1 = dd->fogVertexProc(dd, v1);
        }
        o->fogStart = f0;
        o->dFog = (f1 - f0) * inv;
    }
    if (kind & LINE_SMOOTH)
        for (int i = 0; i < Components(kind); ++i) o->dColor[i] = (v1->color[i] - v0->color[i]) * inv;
    if (kind & LINE_TEXTURE) {
        o->dstq[0] = (v1->s * v1->w - v0->s * v0->w) * inv;
        o->dstq[1] = (v1->t * v1->w - v0->t * v0->w) * inv;
        o->dstq[2] = (v1->q * v1->w - v0->q * v0->w) * inv;
    } else {
        o->dstq[0] = o->dstq[1] = o->dstq[2] = 0.0f;
    }
    o->v0 = v0;
    o->v1 = v1;
}

// LineOptionsReset: the values at v0 (a flat line takes v1's colour).
void LineOptionsReset(unsigned kind, LineOptions* o) {
    const IcdVertex* v0 = o->v0;
    o->z = (float)v0->z;
    o->fog = o->fogStart;
    memcpy(o->color, ((kind & LINE_SMOOTH) ? v0 : o->v1)->color, (size_t)Components(kind) * sizeof(float));
    if (kind & LINE_TEXTURE) {
        o->stq[0] = v0->s * v0->w;
        o->stq[1] = v0->t * v0->w;
        o->stq[2] = v0->q * v0->w;
    }
}

// LineOptionsInc and LinePixel, made for one kind of line.
template <unsigned K>
struct Line {
    static constexpr bool kRgba = (K & LINE_RGBA) != 0, kSmooth = (K & LINE_SMOOTH) != 0;
    static constexpr bool kDepth = (K & LINE_DEPTH) != 0, kTexture = (K & LINE_TEXTURE) != 0;
    static constexpr bool kFog = (K & LINE_FOG) != 0, kCoverage = (K & LINE_COVERAGE) != 0;
    static constexpr int kComponents = kRgba ? 4 : 1;

    static void Inc(LineOptions* o) {
        if constexpr (kDepth) o->z += o->dz;
        if constexpr (kFog) o->fog += o->dFog;
        if constexpr (kSmooth)
            for (int i = 0; i < kComponents; ++i) o->color[i] += o->dColor[i];
        if constexpr (kTexture)
            for (int i = 0; i < 3; ++i) o->stq[i] += o->dstq[i];
    }

    static void Pixel(DDContext* dd, int32_t x, int32_t y, LineOptions* o) {
        IcdFragment frag{};
        memcpy(frag.color, o->color, kComponents * sizeof(float));
        if constexpr (kTexture) {
            const float q = o->stq[2];
            const float inv = q != 0.0f ? 1.0f / q : 0.0f;
            const float s = o->stq[0] * inv, t = o->stq[1] * inv;
            const float rho = dd->lineRhoProc(dd, o, s, t, q);
            dd->textureFragmentProc(dd, &frag, s, t, rho);
        }
        if constexpr (kFog) dd->fogFragmentProc(dd, &frag, o->fog);
        if constexpr (kCoverage) {
            if constexpr (kRgba)
                frag.color[3] *= o->coverage;
            else
                frag.color[0] = __glBuildAntiAliasIndex(dd, x, frag.color[0], o->coverage, y);
        }
        frag.x = x;
        frag.y = y;
        if constexpr (kDepth) frag.z = DepthFromDouble(o->z, dd->depthBuffer.maxValue);
        dd->fragmentStore(dd, dd->drawBuffer, &frag);
    }
};

// ---- the stipple position -----------------------------------------------------------------------
// A repeat below 1 would divide by zero; it counts as 1.
inline int32_t StippleRepeat(const DDContext* dd) { return dd->lineStippleRepeat > 0 ? dd->lineStippleRepeat : 1; }

struct StipplePosition {
    int32_t index, count;
    static StipplePosition Of(const DDContext* dd) { return {dd->lineStippleIndex, dd->lineStippleCount}; }
    void Restore(DDContext* dd) const {
        dd->lineStippleIndex = index;
        dd->lineStippleCount = count;
    }
};

// ---- what a line's walk is bounded by ----------------------------------------------------------------
// Whether a pixel lies in the clip box, where alone the fragment store keeps it.
inline bool InClipBox(const DDContext* dd, int32_t x, int32_t y) {
    return x >= dd->clipBox[0] && x < dd->clipBox[2] && y >= dd->clipBox[1] && y < dd->clipBox[3];
}

// The client clips lines to the viewport and keeps their widths small; only a client that
// does not can make a line's walk grow without bound. So a line is walked at most this
// wide, and no further than this past the clip box: a line reaching beyond is cut there,
// its values interpolated to the cut, so that its pixels in the window stay those of the
// whole line (up to the rounding of the interpolated values).
constexpr int32_t kMaxLineWidth = 64;
constexpr float kGuard = 256.0f;

inline void Interpolate(IcdVertex* to, const IcdVertex& a, const IcdVertex& b, float t) {
    auto mix = [t](float p, float q) { return p + t * (q - p); };
    to->x = mix(a.x, b.x);
    to->y = mix(a.y, b.y);
    to->z = DepthFromDouble((double)a.z + (double)t * ((double)b.z - (double)a.z), 0xFFFFFFFFu);
    to->w = mix(a.w, b.w);
    for (int i = 0; i < 4; ++i) to->color[i] = mix(a.color[i], b.color[i]);
    to->s = mix(a.s, b.s);
    to->t = mix(a.t, b.t);
    to->q = mix(a.q, b.q);
    to->fog = mix(a.fog, b.fog);
}

// Cuts the line a-b to the clip box widened by kGuard (and the width) on every side;
// false when nothing of it lies inside, or an end is not a finite position.
bool CutToGuard(const DDContext* dd, IcdVertex* a, IcdVertex* b, float width) {
    const float margin = kGuard + width;
    const float lo[2] = {(float)dd->clipBox[0] - margin, (float)dd->clipBox[1] - margin};
    const float hi[2] = {(float)dd->clipBox[2] + margin, (float)dd->clipBox[3] + margin};
    const float p[2] = {a->x, a->y}, d[2] = {b->x - a->x, b->y - a->y};
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 2; ++k) {
        if (!std::isfinite(p[k]) || !std::isfinite(p[k] + d[k]) || !std::isfinite(d[k])) return false;
        if (p[k] >= lo[k] && p[k] <= hi[k] && p[k] + d[k] >= lo[k] && p[k] + d[k] <= hi[k]) continue;
        if (d[k] == 0.0f) return false; // parallel to the box's edges and outside them
        const float ta = (lo[k] - p[k]) / d[k], tb = (hi[k] - p[k]) / d[k];
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
    }
    if (!(t0 <= t1)) return false;
    const IcdVertex from = *a, to = *b;
    if (t0 > 0.0f) Interpolate(a, from, to, t0);
    if (t1 < 1.0f) Interpolate(b, from, to, t1);
    // With ends far beyond the box the cut parameters round; a cut that did not land near
    // the box found nothing of the line in it.
    auto near = [&](const IcdVertex* v) {
        return v->x >= lo[0] - 1.0f && v->x <= hi[0] + 1.0f && v->y >= lo[1] - 1.0f && v->y <= hi[1] + 1.0f;
    };
    return near(a) && near(b);
}

// ---- aliased lines --------------------------------------------------------------------------------
// The walk of one one-pixel-wide aliased line: the current pixel is (x >> 16, y >> 16).
struct FastLine {
    int32_t yMajor;
    int32_t x, y;         // 16.16
    int32_t xStep, yStep; // 16.16, added per step
    int32_t count;        // pixels
    LineOptions options;
};

// RenderFastLine. The positions wrap like the 32-bit registers they model.
template <unsigned K, bool Stipple>
void RenderFastLine(DDContext* dd, FastLine* f) {
    uint32_t x = (uint32_t)f->x, y = (uint32_t)f->y;
    for (int32_t i = 0; i < f->count; ++i) {
        const int32_t px = (int32_t)x >> 16, py = (int32_t)y >> 16;
        // A pixel outside the clip box would only be discarded by the fragment store; the
        // walk's values and the stipple move on all the same.
        bool drawn = InClipBox(dd, px, py);
        if constexpr (Stipple) {
            drawn = drawn && ((dd->lineStipplePattern >> (dd->lineStippleIndex & 15)) & 1);
            if (++dd->lineStippleCount >= dd->lineStippleRepeat) {
                dd->lineStippleCount = 0;
                dd->lineStippleIndex = (dd->lineStippleIndex + 1) & 15;
            }
        }
        if (drawn) Line<K>::Pixel(dd, px, py, &f->options);
        Line<K>::Inc(&f->options);
        x += (uint32_t)f->xStep;
        y += (uint32_t)f->yStep;
    }
}

typedef void (*FastWalk)(DDContext* dd, FastLine* f);
template <size_t... I>
constexpr std::array<FastWalk, sizeof...(I)> MakeFastWalks(std::index_sequence<I...>) {
    return {&RenderFastLine<I % LINE_KINDS, (I >= LINE_KINDS)>...};
}
// [stipple × LINE_KINDS + kind]
constexpr auto kFastWalks = MakeFastWalks(std::make_index_sequence<2 * LINE_KINDS>{});

// An endpoint in 16.16, moved 1/1024 of a pixel so that none lies exactly on a pixel's
// edge or centre.
inline int64_t Fixed(float v) { return (int64_t)ColorTrunc((double)v * 65536.0 + 0.5) + 64; }

// Whether an endpoint lies inside the diamond of its pixel (the fraction keeps the
// position's sign, so a negative position is never inside).
inline bool InDiamond(int64_t X, int64_t Y) {
    return std::llabs(X % 65536 - 0x8000) + std::llabs(Y % 65536 - 0x8000) < 0x8000;
}

// The first pixel along the major axis from an endpoint walking in direction `d`: its own
// pixel when its diamond holds it, else the pixel half a pixel on.
inline int64_t MajorPixel(int64_t M, bool inside, int64_t d) {
    return (inside ? M : d > 0 ? M + 0x8000 : M - 0x8000) >> 16;
}

// ---- antialiased lines ---------------------------------------------------------------------------
// The walk of an antialiased line: sub-lines one pixel apart across it, each walked one
// major step at a time, every pixel visited sampled 8 × 8 against the line's rectangle.
struct SlowLine {
    int32_t yMajor;
    float halfWidth;
    float x, y;         // start of the current sub-line
    float sx, sy;       // +1 or −1: the signs of dx and dy
    float slope;        // minor-axis change per major step, signed
    float majorCount;   // major steps to walk
    float x0, y0;       // v0
    float dirX, dirY;   // unit vector from v0 to v1
    float length;       // v0 to v1
    uint8_t started;    // a sample of the current sub-line fell inside the line
    LineOptions options;
};

// PixelCoverage: the share of the pixel's samples inside the line (and, stippled, inside
// a dash); `inside` tells whether any sample lay inside, dash or gap.
template <bool Stipple>
float PixelCoverage(int32_t ix, int32_t iy, const DDContext* dd, SlowLine* s, bool* inside) {
    int64_t base = 0, repeat = 1;
    if constexpr (Stipple) {
        repeat = StippleRepeat(dd);
        base = repeat * dd->lineStippleIndex + dd->lineStippleCount;
    }
    const float hw = s->halfWidth;
    int32_t counted = 0;
    for (int j = 0; j < 8; ++j) {
        const float dy = (float)iy + 0.0625f + 0.125f * (float)j - s->y0;
        for (int i = 0; i < 8; ++i) {
            const float dx = (float)ix + 0.0625f + 0.125f * (float)i - s->x0;
            const float a = dx * s->dirX + dy * s->dirY;  // along the line from v0
            const float b = s->dirY * dx - s->dirX * dy;  // across it
            if (!(a >= 0.0f && a < s->length && b > -hw && b < hw)) continue;
            *inside = true;
            if constexpr (Stipple) {
                const int64_t bit = ((ColorTrunc(a) + base) / repeat) & 15;
                if (!((dd->lineStipplePattern >> bit) & 1)) continue;
            }
            ++counted;
        }
    }
    s->options.coverage = (float)counted / 64.0f;
    return s->options.coverage;
}

// The pixel that holds a walk position. (Truncation would fold column −1 onto column 0.)
inline int32_t PixelOf(float v) { return ColorTrunc(std::floor(v)); }

// RenderSlowLine: one sub-line, from one step before its start. The line's values start
// at v0's at the first pixel the line touches and advance once per step from there.
template <unsigned K, bool Stipple>
void RenderSlowLine(DDContext* dd, SlowLine* s) {
    const float stepX = s->yMajor ? s->slope : s->sx, stepY = s->yMajor ? s->sy : s->slope;
    float px = s->x - stepX, py = s->y - stepY;
    const float steps = s->majorCount + 2.0f;
    for (int32_t i = 0;;) {
        const int32_t ix = PixelOf(px), iy = PixelOf(py);
        // Once the sub-line has started, a pixel outside the clip box is only stepped over:
        // the fragment store would discard it.
        if (!s->started || InClipBox(dd, ix, iy)) {
            bool inside = false;
            const float cov = PixelCoverage<Stipple>(ix, iy, dd, s, &inside);
            if (!s->started && inside) s->started = 1;
            if (cov > 0.0f) Line<K>::Pixel(dd, ix, iy, &s->options);
        }
        if (s->started) Line<K>::Inc(&s->options);
        px += stepX;
        py += stepY;
        if (!((float)++i < steps)) break;
    }
    if constexpr (Stipple) {
        // The position after the line: the one it started from, advanced by its length.
        const int64_t repeat = StippleRepeat(dd);
        const int64_t total = (int64_t)dd->lineStippleIndex * repeat + ColorTrunc(s->length + 0.999f) +
                              dd->lineStippleCount;
        dd->lineStippleIndex = (int32_t)((total / repeat) & 15);
        dd->lineStippleCount = (int32_t)(total % repeat);
    }
}

typedef void (*SlowWalk)(DDContext* dd, SlowLine* s);
template <size_t... I>
constexpr std::array<SlowWalk, sizeof...(I)> MakeSlowWalks(std::index_sequence<I...>) {
    return {&RenderSlowLine<I % LINE_KINDS, (I >= LINE_KINDS)>...};
}
// [stipple × LINE_KINDS + kind]
constexpr auto kSlowWalks = MakeSlowWalks(std::make_index_sequence<2 * LINE_KINDS>{});

} // namespace

void __glRenderAliasLine(DDContext* dd, IcdVertex* end0, IcdVertex* end1) {
    IcdVertex cut0 = *end0, cut1 = *end1;
    IcdVertex *v0 = &cut0, *v1 = &cut1;
    if (!CutToGuard(dd, v0, v1, (float)std::clamp(dd->aliasedLineWidth, 0, kMaxLineWidth))) return;
    const int64_t X0 = Fixed(v0->x), Y0 = Fixed(v0->y), X1 = Fixed(v1->x), Y1 = Fixed(v1->y);
    const bool yMajor = std::llabs(X1 - X0) < std::llabs(Y1 - Y0);
    // Major and minor axis: x and y, or y and x.
    const int64_t M0 = yMajor ? Y0 : X0, N0 = yMajor ? X0 : Y0;
    const int64_t dM = yMajor ? Y1 - Y0 : X1 - X0, dN = yMajor ? X1 - X0 : Y1 - Y0;
    const int64_t first = MajorPixel(M0, InDiamond(X0, Y0), dM), end = MajorPixel(M0 + dM, InDiamond(X1, Y1), dM);
    if (first == end) return;

    const float slope = (float)dN / (float)dM;
    const int32_t width = std::min(dd->aliasedLineWidth, kMaxLineWidth);
    // The centre of the first pixel along the major axis, and the minor coordinate there
    // of the first of the `width` copies, (1 − width) / 2 pixels off the line.
    const int64_t m = first * 65536 + 0x8000;
    const int64_t offset = ((1 - (int64_t)width) * 65536) / 2;
    const int32_t n = ColorTrunc((double)(m - M0) * slope + (double)offset + (double)N0);
    const int32_t majorStep = end > first ? 0x10000 : -0x10000;
    const int32_t minorStep = ColorTrunc((float)majorStep * slope);

    FastLine f{};
    f.yMajor = yMajor ? 1 : 0;
    f.count = (int32_t)std::llabs(end - first);
    (yMajor ? f.yStep : f.xStep) = majorStep;
    (yMajor ? f.xStep : f.yStep) = minorStep;
    const unsigned kind = KindOf(dd);
    LineOptionsSet(dd, v0, v1, yMajor, kind, &f.options);
    f.options.coverage = 1.0f;

    const bool stipple = Enabled(dd, ENABLE_LINE_STIPPLE);
    const StipplePosition saved = StipplePosition::Of(dd);
    const FastWalk walk = kFastWalks[(stipple ? LINE_KINDS : 0) + kind];
    uint32_t minor = (uint32_t)n;
    // Every copy starts from the same stipple position; the last one's carries on.
    for (int32_t copy = 0; copy < width; ++copy, minor += 0x10000) {
        LineOptionsReset(kind, &f.options);
        if (stipple) saved.Restore(dd);
        (yMajor ? f.y : f.x) = (int32_t)(uint32_t)m;
        (yMajor ? f.x : f.y) = (int32_t)minor;
        walk(dd, &f);
    }
}

void __glRenderAntiAliasLine(DDContext* dd, IcdVertex* end0, IcdVertex* end1) {
    IcdVertex cut0 = *end0, cut1 = *end1;
    IcdVertex *v0 = &cut0, *v1 = &cut1;
    const float width = std::clamp(dd->smoothLineWidth, 0.0f, (float)kMaxLineWidth);
    if (!(width == width) || !CutToGuard(dd, v0, v1, width)) return;
    const float dx = v1->x - v0->x, dy = v1->y - v0->y;
    if (dx == 0.0f && dy == 0.0f) return;

    SlowLine s{};
    s.halfWidth = width / 2.0f;
    s.sx = dx > 0.0f ? 1.0f : -1.0f;
    s.sy = dy > 0.0f ? 1.0f : -1.0f;
    s.yMajor = std::fabs(dx) < std::fabs(dy) ? 1 : 0;
    const float major = s.yMajor ? dy : dx, minor = s.yMajor ? dx : dy;
    const float r = std::fabs(minor / major);
    s.slope = (s.yMajor ? s.sx : s.sy) * r;
    // The sine and cosine of the line's angle to the major axis, arctan r, formed without
    // the trigonometric functions so that both builds round them alike.
    const double secant = std::sqrt(1.0 + (double)r * (double)r);
    const float cosA = (float)(1.0 / secant), sinA = (float)((double)r / secant);
    s.majorCount = std::fabs(major) + 1.0f + 2.0f * s.halfWidth * sinA / cosA;
    s.length = std::sqrt(dx * dx + dy * dy);
    s.dirX = dx / s.length;
    s.dirY = dy / s.length;
    s.x0 = v0->x;
    s.y0 = v0->y;

    // The first sub-line runs halfWidth + 1 from v0 across the line; each further one a
    // pixel nearer the other side.
    const float across = s.halfWidth + 1.0f;
    float x, y;
    if (!s.yMajor) {
        x = v0->x - s.sx * across * sinA;
        y = v0->y + s.sy * across * cosA;
    } else {
        x = v0->x + s.sx * across * cosA;
        y = v0->y - s.sy * across * sinA;
    }
    const unsigned kind = KindOf(dd);
    LineOptionsSet(dd, v0, v1, s.yMajor != 0, kind, &s.options);
    const bool stipple = Enabled(dd, ENABLE_LINE_STIPPLE);
    const StipplePosition saved = StipplePosition::Of(dd);
    const SlowWalk walk = kSlowWalks[(stipple ? LINE_KINDS : 0) + kind];
    const float subLines = 2.0f * (s.halfWidth / cosA + 2.0f);
    for (int32_t i = 0;;) {
        LineOptionsReset(kind, &s.options);
        s.started = 0;
        if (stipple) saved.Restore(dd);
        s.x = x;
        s.y = y;
        walk(dd, &s);
        if (s.yMajor)
            x -= s.sx;
        else
            y -= s.sy;
        if (!((float)++i < subLines)) break;
    }
}

float __glBuildAntiAliasIndex(DDContext*, int32_t, float index, float coverage, int32_t) {
    return (float)((ColorTrunc(index) & ~15) | ColorTrunc(coverage * 15.0f + 0.5f));
}
