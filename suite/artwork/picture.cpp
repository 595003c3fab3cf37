// The picture and its shapes.
#include <algorithm>

#include "picture.h"

namespace art {

namespace {

// Pins t into [0, 1]; ramps, colour mixes and segment projections all rely on it to hold at their
// ends.
double Clamp01(double t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

// Distance from the edge of an ellipse, close enough near it to smooth the edge.
double EllipseDistance(double x, double y, double cx, double cy, double rx, double ry) {
    // u and v are the point in units of the radii, so f is 1 exactly on the edge. Dividing f − 1
    // by the length of f's gradient gives a first-order distance in pixels. For a circle of radius
    // 10 and a point 12 from the centre, f = 1.2, the gradient length is 0.1 and the result is 2
    // pixels.
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    const double f = std::sqrt(u * u + v * v);
    // At the centre the gradient divides by f, so return the nearer semi-axis as a negative depth
    // instead.
    if (f == 0) return -std::min(rx, ry);
    const double gx = u / rx / f, gy = v / ry / f;
    return (f - 1) / std::sqrt(gx * gx + gy * gy);
}

// Signed distance to a box with rounded corners. q is the point's offset from the inner box shrunk
// by r. For a 20×10 box at the origin with r = 3, the point (25, 5) gives qx = 8 and qy = −2, so
// the result is 8 − 3 = 5, its distance past the right side.
double RoundDistance(double x, double y, double x0, double y0, double x1, double y1, double r) {
    const double hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    // The radius never exceeds half the shorter side, so radius 10 on a 20×10 box becomes 5 and
    // its ends become semicircles.
    r = std::min(r, std::min(hx, hy));
    const double qx = std::fabs(x - (x0 + hx)) - (hx - r), qy = std::fabs(y - (y0 + hy)) - (hy - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// 32-bit integer hash of a lattice point.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    // Each input gets its own multiplier. The xor-shift and multiply that follow spread high bits
    // into the low bits that callers mask out.
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Smoothed lattice noise in [-1, 1], repeating every `cellsX` x `cellsY` cells.
double LatticeNoise(double x, double y, int cellsX, int cellsY, uint32_t seed) {
    // floor, not truncation, so negative coordinates fall into the cell to their left.
    const int ix = (int)std::floor(x), iy = (int)std::floor(y);
    const double fx = x - ix, fy = y - iy;
    auto value = [&](int cx, int cy) {
        // The double modulo keeps negative indices in range: with cx = −1 and cellsX = 4 it gives
        // 3. Cell −1 therefore reads the same value as cell 3, which is what makes the noise
        // repeat.
        const uint32_t wx = (uint32_t)(((cx % cellsX) + cellsX) % cellsX), wy = (uint32_t)(((cy % cellsY) + cellsY) % cellsY);
        // The low 16 bits span 0 to 65535; dividing by 32767.5 and subtracting 1 maps them onto
        // [−1, 1].
        return (Hash(wx, wy, seed) & 0xFFFF) / 32767.5 - 1;
    };
    // Smoothstep weights have zero slope at the cell corners, so cell borders leave no crease; fx
    // = 0.25 gives 0.15625.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = value(ix, iy) + (value(ix + 1, iy) - value(ix, iy)) * sx;
    const double bottom = value(ix, iy + 1) + (value(ix + 1, iy + 1) - value(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

} // namespace

// t is the point's projection onto from→to as a fraction of its length. A ramp from (0, 10) to (0,
// 30) gives t = 0.25 at y = 15.
Rgb Fill::At(double x, double y) const {
    if (a == b) return a;
    const double dx = to.x - from.x, dy = to.y - from.y, len2 = dx * dx + dy * dy;
    // A zero-length ramp would divide by zero, so it shows only a.
    if (len2 == 0) return a;
    return Mix(a, b, Clamp01(((x - from.x) * dx + (y - from.y) * dy) / len2));
}

Picture::Picture(int width, int height, Rgb ground)
    : w_(width), h_(height), stride_(((size_t)width * 3 + 3) / 4 * 4), px_(stride_ * (size_t)height, 0) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) Set(x, y, ground);
}

Rgb Picture::At(int x, int y) const {
    // Expects x and y inside the picture. Bytes are stored blue, green, red, so they are read back
    // reversed.
    const BYTE* q = px_.data() + (size_t)y * stride_ + (size_t)x * 3;
    return Rgb{q[2], q[1], q[0]};
}

void Picture::Set(int x, int y, Rgb c) {
    // Points outside are dropped, so shapes may run over the edges.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    BYTE* q = px_.data() + (size_t)y * stride_ + (size_t)x * 3;
    q[0] = c.b;
    q[1] = c.g;
    q[2] = c.r;
}

void Picture::Blend(int x, int y, Rgb c, double coverage) {
    // Full coverage writes c exactly rather than a rounded mix.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
    Set(x, y, coverage >= 1 ? c : Mix(At(x, y), c, coverage));
}

// A pixel drawn with coverage α reads α·c on black and α·c + (1 − α)·255 on white. The per-channel
// difference is therefore (1 − α)·255: at α = 0.75 it is 63.75, giving a through value of 0.25.
double Cutout::Coverage(int x, int y) const {
    const Rgb b = onBlack_.At(x, y), w = onWhite_.At(x, y);
    // The ground shows through as much as the two pictures differ.
    const double through = ((w.r - b.r) + (w.g - b.g) + (w.b - b.b)) / (3 * 255.0);
    return Clamp01(1 - through);
}

Rgb Cutout::Colour(int x, int y) const {
    const double a = Coverage(x, y);
    // Where nothing is drawn there is no colour to recover, and the division below would be by
    // zero.
    if (a <= 0) return ink::kBlack;
    const Rgb b = onBlack_.At(x, y);
    // onBlack holds α·c, so dividing by α recovers c. For example, 96 at α = 0.75 gives 128. The
    // min caps values that rounding pushes past 255.
    auto ch = [a](BYTE v) { return (BYTE)std::min(255.0, v / a + 0.5); };
    return Rgb{ch(b.r), ch(b.g), ch(b.b)};
}

Picture Cutout::CoverageMask() const {
    Picture mask(Width(), Height(), ink::kBlack);
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) mask.Set(x, y, Mix(ink::kBlack, ink::kWhite, Coverage(x, y)));
    return mask;
}

// The smaller scale lets the whole design fit, and the leftover is split evenly. A 64×32 picture
// with a 32×32 design gives s = 1, x0 = 16 and y0 = 0.
Frame Fit(const Picture& p, double designWidth, double designHeight) {
    Frame f;
    f.s = std::min(p.Width() / designWidth, p.Height() / designHeight);
    f.x0 = (p.Width() - designWidth * f.s) / 2;
    f.y0 = (p.Height() - designHeight * f.s) / 2;
    return f;
}

double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // The projection is clamped to the segment's ends. A zero-length segment measures to its
    // single point.
    const double t = len2 == 0 ? 0 : Clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

void FillBox(Picture& p, double x0, double y0, double x1, double y1, const Fill& fill) {
    Paint(p, x0, y0, x1, y1, fill, [&](double x, double y) {
        // The largest of the four side distances is negative only inside. It is exact along the
        // sides and approximate past the corners.
        return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
    });
}

void FillRound(Picture& p, double x0, double y0, double x1, double y1, double radius, const Fill& fill) {
    Paint(p, x0, y0, x1, y1, fill, [&](double x, double y) { return RoundDistance(x, y, x0, y0, x1, y1, radius); });
}

void FrameRound(Picture& p, double x0, double y0, double x1, double y1, double radius, double width,
                const Fill& fill) {
    // The frame's centre line runs half a width inside the box.
    const double h = width / 2;
    Paint(p, x0, y0, x1, y1, fill, [&](double x, double y) {
        // The absolute value makes the band within h of the centre line negative on both sides.
        // Shrinking the radius by h keeps the frame's outer corners at the given radius.
        return std::fabs(RoundDistance(x, y, x0 + h, y0 + h, x1 - h, y1 - h, std::max(radius - h, 0.0))) - h;
    });
}

void FillEllipse(Picture& p, double cx, double cy, double rx, double ry, const Fill& fill) {
    Paint(p, cx - rx, cy - ry, cx + rx, cy + ry, fill,
          [&](double x, double y) { return EllipseDistance(x, y, cx, cy, rx, ry); });
}

void FrameEllipse(Picture& p, double cx, double cy, double rx, double ry, double width, const Fill& fill) {
    const double h = width / 2;
    // The box grows by h so the outer half of the stroke lies inside the painted area.
    Paint(p, cx - rx - h, cy - ry - h, cx + rx + h, cy + ry + h, fill,
          [&](double x, double y) { return std::fabs(EllipseDistance(x, y, cx, cy, rx, ry)) - h; });
}

void Line(Picture& p, Point a, Point b, double width, const Fill& fill) { Polyline(p, {a, b}, width, fill); }

void Polyline(Picture& p, const std::vector<Point>& points, double width, const Fill& fill) {
    if (points.empty()) return;
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Point& q : points) {
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    const double h = width / 2;
    Paint(p, x0 - h, y0 - h, x1 + h, y1 + h, fill, [&](double x, double y) {
        // Starting from the first point's distance lets a single point draw a dot. Each following
        // segment keeps the nearest distance, giving round joints and ends.
        double d = SegmentDistance({x, y}, points[0], points[0]);
        for (size_t i = 1; i < points.size(); ++i) d = std::min(d, SegmentDistance({x, y}, points[i - 1], points[i]));
        return d - h;
    });
}

void FillPolygon(Picture& p, const std::vector<Point>& points, const Fill& fill) {
    // Fewer than three points enclose nothing.
    if (points.size() < 3) return;
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Point& q : points) {
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    Paint(p, x0, y0, x1, y1, fill, [&](double x, double y) {
        double d = 1e9;
        bool inside = false;
        // j trails i and starts at the last point, so the closing edge is included.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point a = points[j], b = points[i];
            d = std::min(d, SegmentDistance({x, y}, a, b));
            // A ray to the right crosses an edge only when its ends lie on opposite sides of y.
            // That rules out a.y == b.y before the division, and the half-open test counts a
            // shared vertex once.
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
        }
        return inside ? -d : d;
    });
}

void Arc(Picture& p, double cx, double cy, double rx, double ry, double a0, double a1, double width,
         const Fill& fill) {
    // One step per about 1.5 pixels of arc, measured on the larger radius, with at least 4. For
    // example, 90° at radius 30 is about 47.1 pixels, giving 31 steps.
    const int steps = std::max(4, (int)(std::fabs(a1 - a0) / 360 * 2 * kPi * std::max(rx, ry) / 1.5));
    std::vector<Point> points;
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    Polyline(p, points, width, fill);
}

void Grain(Picture& p, int periodX, int periodY, int cell, double amount, uint32_t seed) {
    // At least one cell each way, even when the period is shorter than a cell.
    const int cellsX = std::max(1, periodX / cell), cellsY = std::max(1, periodY / cell);
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            // A period spans exactly cellsX by cellsY lattice cells. Because LatticeNoise wraps at
            // those counts, the grain repeats every periodX by periodY pixels.
            const double coarse = LatticeNoise((double)x / periodX * cellsX, (double)y / periodY * cellsY, cellsX,
                                               cellsY, seed);
            // Per-pixel noise in [−1, 1], taken from the low 8 bits and seeded apart from the
            // coarse layer.
            const double fine = (Hash((uint32_t)(x % periodX), (uint32_t)(y % periodY), seed + 1) & 0xFF) / 127.5 - 1;
            // The weights sum to 1, so the shift is never larger than amount.
            const double n = (coarse * 0.65 + fine * 0.35) * amount;
            // Negative values darken towards black and positive values lighten towards white.
            p.Set(x, y, Mix(p.At(x, y), n < 0 ? ink::kBlack : ink::kWhite, std::fabs(n)));
        }
}

} // namespace art
