// The primitive walkers: triangles and the blit mode's rectangles by edge functions on the
// pixel grid, lines of the drawing engine along their major axis, and the 2D engine's
// Bresenham lines. Each covered pixel becomes a fragment for the draw's shade and store
// procedures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vx4/raster_impl.h"
#include "vx4/raster_words.h"

namespace sim::raster {

using namespace chip;

namespace {

// What the walkers interpolate: colour, specular colour, fog factor, depth and the texture
// coordinates (S and T multiplied by W when the texture is perspective-correct).
enum Attr { R, G, B, A, SR, SG, SB, FOG, Z, S, T, W, kAttrs };

struct Point {
    double x, y;
    double a[kAttrs];
};

inline float AsFloat(uint32_t word) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// Whole pixel positions of coordinates far outside the chip's range saturate.
inline int32_t FloorToInt(double v) {
    if (!(v > -1.0e7)) return -10000000;
    if (v > 1.0e7) return 10000000;
    return (int32_t)std::floor(v);
}
inline int32_t CeilToInt(double v) { return -FloorToInt(-v); }
inline int32_t RoundToInt(double v) { return FloorToInt(v + 0.5); }

Point VertexOf(const Setup& s, const DrawJob& job, int k) {
    const uint32_t* v = job.vertex[k];
    Point p;
    p.x = AsFloat(v[0]);
    p.y = AsFloat(v[1]);
    float rgba[4];
    UnpackArgb(v[4], rgba);
    for (int i = 0; i < 4; ++i) p.a[R + i] = rgba[i];
    // The fog word: the fog factor in its top byte, the specular colour below.
    p.a[SR] = (v[5] >> 16) & 0xFF;
    p.a[SG] = (v[5] >> 8) & 0xFF;
    p.a[SB] = v[5] & 0xFF;
    p.a[FOG] = (double)(v[5] >> 24) / 255.0;
    p.a[Z] = s.floatDepth ? (double)AsFloat(v[2]) * s.floatDepthScale : (double)v[2];
    p.a[W] = AsFloat(v[3]);
    p.a[S] = AsFloat(v[6]);
    p.a[T] = AsFloat(v[7]);
    if (s.perspective) {
        p.a[S] *= p.a[W];
        p.a[T] *= p.a[W];
    }
    return p;
}

// The draw's vertices; without interpolated colours every vertex takes the fill colour or
// the colour of the vertex that leads the primitive.
void Vertices(const Setup& s, const DrawJob& job, int leader, Point p[3]) {
    for (int k = 0; k < 3; ++k) p[k] = VertexOf(s, job, k);
    if (s.gouraud) return;
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = s.fgColorFill ? s.fillColor[i] : p[leader].a[R + i];
    for (int k = 0; k < 3; ++k) std::copy(c, c + 4, p[k].a + R);
}

// The fragment of attribute values `a` whose screen derivatives are `dx` and `dy` (for a
// line: `dx` along the line per step of the major axis, `dy` none).
void MakeFragment(const Setup& s, const double* a, const double* dx, const double* dy, Fragment& f) {
    for (int i = 0; i < 4; ++i) f.color[i] = (float)a[R + i];
    for (int i = 0; i < 3; ++i) f.specular[i] = (float)a[SR + i];
    f.fog = (float)a[FOG];
    f.z = a[Z];
    if (!s.textured) return;
    double ss = a[S], tt = a[T], sx = dx[S], tx = dx[T], sy = dy ? dy[S] : 0.0, ty = dy ? dy[T] : 0.0;
    if (s.perspective) {
        const double inv = a[W] != 0.0 ? 1.0 / a[W] : 0.0;
        ss *= inv;
        tt *= inv;
        sx = (sx - ss * dx[W]) * inv;
        tx = (tx - tt * dx[W]) * inv;
        if (dy) {
            sy = (sy - ss * dy[W]) * inv;
            ty = (ty - tt * dy[W]) * inv;
        }
    }
    f.s = (float)ss;
    f.t = (float)tt;
    // Squared level-0 texels per pixel along the steeper screen direction.
    const TextureUnit& u = s.texture;
    const double w0 = u.texelCoordinates ? 1.0 : u.levels[0].width, h0 = u.texelCoordinates ? 1.0 : u.levels[0].height;
    const double rx = sx * sx * w0 * w0 + tx * tx * h0 * h0, ry = sy * sy * w0 * w0 + ty * ty * h0 * h0;
    f.rho = (float)std::max(rx, ry);
}

inline void Emit(const Setup& s, int32_t x, int32_t y, Fragment& f) {
    if (s.shade(s, f)) s.store(s, x, y, f);
}

// ---- triangles ----------------------------------------------------------------------------------
// The attribute planes of a triangle: value(x, y) = v0 + dx (x - x0) + dy (y - y0).
struct Planes {
    double x0, y0;
    double v0[kAttrs], dx[kAttrs], dy[kAttrs];
};

bool MakePlanes(const Point p[3], Planes& pl) {
    const double x1 = p[1].x - p[0].x, y1 = p[1].y - p[0].y, x2 = p[2].x - p[0].x, y2 = p[2].y - p[0].y;
    const double area = x1 * y2 - x2 * y1;
    if (!(area != 0.0) || !std::isfinite(area)) return false;
    pl.x0 = p[0].x;
    pl.y0 = p[0].y;
    for (int i = 0; i < kAttrs; ++i) {
        const double d1 = p[1].a[i] - p[0].a[i], d2 = p[2].a[i] - p[0].a[i];
        pl.v0[i] = p[0].a[i];
        pl.dx[i] = (d1 * y2 - d2 * y1) / area;
        pl.dy[i] = (d2 * x1 - d1 * x2) / area;
    }
    return true;
}

// One edge from a to b of a triangle, its sign chosen so that the inside is positive. A
// sample on the edge is inside when the edge is a left edge, or horizontal with the
// triangle below it (top-left).
struct Edge {
    double ax, ay, ex, ey, sign;
    bool inclusive;

    Edge(double x0, double y0, double x1, double y1, double orientation) {
        ax = x0;
        ay = y0;
        ex = x1 - x0;
        ey = y1 - y0;
        sign = orientation;
        const double A = -sign * ey, B = sign * ex;
        inclusive = A > 0.0 || (A == 0.0 && B > 0.0);
    }
    bool Inside(double x, double y) const {
        // Differences of floats and whole numbers are exact; so are their products.
        const double e = sign * (ex * (y - ay) - ey * (x - ax));
        return e > 0.0 || (e == 0.0 && inclusive);
    }
};

// Covers the triangle c[0..2] on the pixel grid and shades it from `pl`.
void FillTriangle(const Setup& s, const Planes& pl, const double cx[3], const double cy[3]) {
    const double area = (cx[1] - cx[0]) * (cy[2] - cy[0]) - (cx[2] - cx[0]) * (cy[1] - cy[0]);
    if (!(area != 0.0) || !std::isfinite(area)) return;
    const double orientation = area > 0.0 ? 1.0 : -1.0;
    const Edge edges[3] = {Edge(cx[0], cy[0], cx[1], cy[1], orientation), Edge(cx[1], cy[1], cx[2], cy[2], orientation),
                           Edge(cx[2], cy[2], cx[0], cy[0], orientation)};
    const int32_t y0 = std::max(s.clipY0, CeilToInt(std::min({cy[0], cy[1], cy[2]})));
    const int32_t y1 = std::min(s.clipY1, FloorToInt(std::max({cy[0], cy[1], cy[2]})));
    Fragment f;
    std::memset(&f, 0, sizeof f);
    double a[kAttrs];
    for (int32_t y = y0; y <= y1; ++y) {
        int32_t xl = s.clipX0, xr = s.clipX1;
        for (const Edge& e : edges) {
            if (xl > xr) break;
            const double Ax = -e.sign * e.ey;
            if (Ax == 0.0) {
                if (!e.Inside(0.0, y)) xr = xl - 1;
                continue;
            }
            // Where the edge crosses the row, then the first or last sample inside it,
            // looked for within the span left so far.
            const double cross = e.ax + e.ex * (y - e.ay) / e.ey;
            if (Ax > 0.0) {
                int32_t x = std::clamp(CeilToInt(cross), xl, xr + 1);
                while (x > xl && e.Inside(x - 1, y)) --x;
                while (x <= xr && !e.Inside(x, y)) ++x;
                xl = x;
            } else {
                int32_t x = std::clamp(FloorToInt(cross), xl - 1, xr);
                while (x < xr && e.Inside(x + 1, y)) ++x;
                while (x >= xl && !e.Inside(x, y)) --x;
                xr = x;
            }
        }
        if (xl > xr) continue;
        for (int i = 0; i < kAttrs; ++i) a[i] = pl.v0[i] + pl.dx[i] * (xl - pl.x0) + pl.dy[i] * (y - pl.y0);
        for (int32_t x = xl; x <= xr; ++x) {
            MakeFragment(s, a, pl.dx, pl.dy, f);
            Emit(s, x, y, f);
            for (int i = 0; i < kAttrs; ++i) a[i] += pl.dx[i];
        }
    }
}

void DrawTriangle(const Setup& s, const Point p[3]) {
    Planes pl;
    if (!MakePlanes(p, pl)) return;
    const double cx[3] = {p[0].x, p[1].x, p[2].x}, cy[3] = {p[0].y, p[1].y, p[2].y};
    FillTriangle(s, pl, cx, cy);
}

// The blit mode: vertex 0 is a corner of a parallelogram, 1 and 2 its neighbours. The two
// halves share the edge from 1 to 2, which the fill rule gives to one of them only.
void DrawRectangle(const Setup& s, const Point p[3]) {
    Planes pl;
    if (!MakePlanes(p, pl)) return;
    const double x3 = p[1].x + p[2].x - p[0].x, y3 = p[1].y + p[2].y - p[0].y;
    const double ax[3] = {p[0].x, p[1].x, p[2].x}, ay[3] = {p[0].y, p[1].y, p[2].y};
    const double bx[3] = {p[1].x, x3, p[2].x}, by[3] = {p[1].y, y3, p[2].y};
    FillTriangle(s, pl, ax, ay);
    FillTriangle(s, pl, bx, by);
}

// ---- lines ----------------------------------------------------------------------------------------
inline bool InClip(const Setup& s, int32_t x, int32_t y) {
    return x >= s.clipX0 && x <= s.clipX1 && y >= s.clipY0 && y <= s.clipY1;
}

void DrawLine(const Setup& s, const Point& p1, const Point& p2) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double start = xMajor ? p1.x : p1.y, length = xMajor ? dx : dy;
    const double minor0 = xMajor ? p1.y : p1.x, minorLength = xMajor ? dy : dx;
    const int32_t m0 = RoundToInt(start), m1 = RoundToInt(start + length);
    const int32_t step = m1 >= m0 ? 1 : -1;
    int32_t count = (m1 - m0) * step + 1;
    if (s.noLastPixel) --count;
    // Only the steps inside the clip rectangle along the major axis.
    const int32_t lo = xMajor ? s.clipX0 : s.clipY0, hi = xMajor ? s.clipX1 : s.clipY1;
    const int32_t first = std::max(0, step > 0 ? lo - m0 : m0 - hi);
    count = std::min(count, (step > 0 ? hi - m0 : m0 - lo) + 1);
    double da[kAttrs];
    for (int i = 0; i < kAttrs; ++i) da[i] = length != 0.0 ? (p2.a[i] - p1.a[i]) / std::fabs(length) : 0.0;
    Fragment f;
    std::memset(&f, 0, sizeof f);
    double a[kAttrs];
    for (int32_t k = first; k < count; ++k) {
        const int32_t m = m0 + k * step;
        double t = length != 0.0 ? (m - start) / length : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const int32_t n = RoundToInt(minor0 + t * minorLength);
        const int32_t x = xMajor ? m : n, y = xMajor ? n : m;
        if (!InClip(s, x, y)) continue;
        for (int i = 0; i < kAttrs; ++i) a[i] = p1.a[i] + t * (p2.a[i] - p1.a[i]);
        MakeFragment(s, a, da, nullptr, f);
        Emit(s, x, y, f);
    }
}

} // namespace

bool Draw(const Memory& memory, const DrawJob& job) {
    Setup s;
    if (!SetUpDraw(s, memory, job)) return true;
    const bool line = (job.command & CMD_CODE_MASK) == CMD_LINE;
    Point p[3];
    // A line runs from group 1 to group 2; a triangle's flat colour is group 0's.
    Vertices(s, job, line ? 1 : 0, p);
    if (line)
        DrawLine(s, p[1], p[2]);
    else if (job.renderMode & RENDER_BLIT)
        DrawRectangle(s, p);
    else
        DrawTriangle(s, p);
    return !s.outside && !s.texture.outside;
}

bool DrawLine2D(const Memory& memory, const Line2DJob& job) {
    Setup s;
    SetUpLine2D(s, memory, job);
    int32_t x = (int32_t)((job.from >> 16) & POINT_2D_MASK), y = (int32_t)(job.from & POINT_2D_MASK);
    const int32_t x1 = (int32_t)((job.to >> 16) & POINT_2D_MASK), y1 = (int32_t)(job.to & POINT_2D_MASK);
    const int32_t dx = std::abs(x1 - x), dy = std::abs(y1 - y), sx = x1 >= x ? 1 : -1, sy = y1 >= y ? 1 : -1;
    int32_t err = dx - dy;
    Fragment f;
    std::memset(&f, 0, sizeof f);
    // Bresenham's walk; the end point is the next line's first.
    while (x != x1 || y != y1) {
        std::memcpy(f.color, s.fillColor, sizeof f.color);
        s.store(s, x, y, f);
        const int32_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    return !s.outside;
}

} // namespace sim::raster
