// The suite's drawing kit: the pictures of the look library, the applet, the pages, the
// board library and setup are drawn with it by artgen when their module is built. A picture
// is a 24-bit bitmap as resource tables keep them; shapes are described by their distance
// from a pixel's centre, so every edge is smoothed over one pixel at any size.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "plat/resources.h"

namespace art {

struct Rgb {
    BYTE r, g, b;
    constexpr bool operator==(const Rgb&) const = default;
};

// a at t = 0, b at t = 1.
constexpr Rgb Mix(Rgb a, Rgb b, double t) {
    auto ch = [t](BYTE x, BYTE y) { return (BYTE)(x + (y - x) * t + 0.5); };
    return Rgb{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x, y;
};

// The suite's colours.
namespace ink {
constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Rgb kNight{14, 30, 68};       // the banner's and the logo's deep blue
constexpr Rgb kNavy{24, 56, 118};
constexpr Rgb kBlue{40, 104, 184};
constexpr Rgb kSky{120, 184, 232};
constexpr Rgb kCyan{64, 200, 224};      // the cascade's light
constexpr Rgb kMist{232, 240, 248};
constexpr Rgb kText{28, 36, 52};        // drawing lines and lettering on light grounds
constexpr Rgb kSteel{96, 110, 130};
constexpr Rgb kSilver{196, 204, 214};
constexpr Rgb kPaper{250, 251, 253};
constexpr Rgb kSurface{206, 213, 223};  // the pages' surface, under its grain
constexpr Rgb kAmber{240, 150, 36};
constexpr Rgb kRed{204, 48, 44};
constexpr Rgb kGreen{44, 150, 84};
constexpr Rgb kBoard{28, 110, 88};      // a circuit board's solder mask
constexpr Rgb kGold{214, 170, 60};
} // namespace ink

// What a shape is filled with: one colour, or a linear ramp from `from` (colour a) to `to`
// (colour b), held at the ends.
struct Fill {
    Rgb a, b;
    Point from{0, 0}, to{0, 0};
    double alpha = 1; // how much of the fill covers what lies under it
    constexpr Fill(Rgb c) : a(c), b(c) {}
    constexpr Fill(Rgb first, Rgb second, Point start, Point end) : a(first), b(second), from(start), to(end) {}
    Rgb At(double x, double y) const;
};
// The fill over only `alpha` of what lies under it.
inline Fill Veil(Fill f, double alpha) {
    f.alpha = alpha;
    return f;
}

// A vertical ramp over [top, bottom].
inline Fill Down(Rgb top, Rgb bottom, double y0, double y1) { return Fill(top, bottom, {0, y0}, {0, y1}); }
// A horizontal ramp over [left, right].
inline Fill Across(Rgb left, Rgb right, double x0, double x1) { return Fill(left, right, {x0, 0}, {x1, 0}); }

// Rows top first, blue-green-red, each padded to four bytes: the layout of a 24-bit
// bitmap resource.
class Picture {
public:
    Picture(int width, int height, Rgb ground);
    int Width() const { return w_; }
    int Height() const { return h_; }
    Rgb At(int x, int y) const;
    void Set(int x, int y, Rgb c);
    // c over the pixel with the given coverage (0-1); pixels outside are ignored.
    void Blend(int x, int y, Rgb c, double coverage);
    ResBitmap Resource(UINT id) const { return ResBitmap{id, nullptr, w_, h_, 24, px_.data(), nullptr, 0}; }

private:
    int w_, h_;
    size_t stride_;
    std::vector<BYTE> px_;
};

// A drawing over a ground that shows through where it draws nothing (the monitor the
// resolution page's preview lays over its desktop, an icon over whatever lies under it): made
// once on black and once on white, which tells each pixel's coverage (0 where the ground
// shows, 1 where nothing of it does) and the drawing's own colour there. The drawing is handed
// the ground, for the parts it leaves open.
class Cutout {
public:
    template <class Draw>
    Cutout(int width, int height, Draw draw) : onBlack_(width, height, ink::kBlack), onWhite_(width, height, ink::kWhite) {
        draw(onBlack_, ink::kBlack);
        draw(onWhite_, ink::kWhite);
    }
    int Width() const { return onBlack_.Width(); }
    int Height() const { return onBlack_.Height(); }
    double Coverage(int x, int y) const;
    // The drawing's colour at a pixel it covers (black where it covers nothing).
    Rgb Colour(int x, int y) const;
    // The drawing over white, its coverage as white over black.
    const Picture& OnWhite() const { return onWhite_; }
    Picture CoverageMask() const;

private:
    Picture onBlack_, onWhite_;
};

// Design units onto pixels: a drawing made for a design box of some size lands centred in
// a picture of another, scaled alike in both directions.
struct Frame {
    double x0 = 0, y0 = 0, s = 1;
    double X(double u) const { return x0 + u * s; }
    double Y(double v) const { return y0 + v * s; }
    Point P(double u, double v) const { return {X(u), Y(v)}; }
    double L(double d) const { return d * s; }
};
Frame Fit(const Picture& p, double designWidth, double designHeight);

// ---- shapes ------------------------------------------------------------------------------------------

// Paints `fill` where `distance` (pixels from the shape's edge at a point, negative inside)
// is below zero, over the box [x0, x1) x [y0, y1) only.
template <class Distance>
void Paint(Picture& p, double x0, double y0, double x1, double y1, const Fill& fill, Distance distance) {
    const int left = (int)std::floor(x0) - 1, top = (int)std::floor(y0) - 1;
    const int right = (int)std::ceil(x1) + 1, bottom = (int)std::ceil(y1) + 1;
    for (int y = top < 0 ? 0 : top; y < bottom && y < p.Height(); ++y)
        for (int x = left < 0 ? 0 : left; x < right && x < p.Width(); ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double cover = 0.5 - distance(cx, cy);
            if (cover > 0) p.Blend(x, y, fill.At(cx, cy), (cover > 1 ? 1 : cover) * fill.alpha);
        }
}

double SegmentDistance(Point p, Point a, Point b);

void FillBox(Picture& p, double x0, double y0, double x1, double y1, const Fill& fill);
void FillRound(Picture& p, double x0, double y0, double x1, double y1, double radius, const Fill& fill);
void FrameRound(Picture& p, double x0, double y0, double x1, double y1, double radius, double width,
                const Fill& fill);
void FillEllipse(Picture& p, double cx, double cy, double rx, double ry, const Fill& fill);
void FrameEllipse(Picture& p, double cx, double cy, double rx, double ry, double width, const Fill& fill);
// A line with round ends.
void Line(Picture& p, Point a, Point b, double width, const Fill& fill);
void Polyline(Picture& p, const std::vector<Point>& points, double width, const Fill& fill);
// Even-odd filled.
void FillPolygon(Picture& p, const std::vector<Point>& points, const Fill& fill);
// The arc of the ellipse from angle a0 to a1 (degrees, clockwise on the screen from the
// right; a1 < a0 runs the other way).
void Arc(Picture& p, double cx, double cy, double rx, double ry, double a0, double a1, double width,
         const Fill& fill);
// A quiet grain over the box: each pixel moved towards black or white by up to `amount`
// (0-1), the same wherever the picture is drawn again. Lattice noise with cells of `cell`
// pixels that repeats every `periodX` x `periodY` pixels, so a tile of that size joins up.
void Grain(Picture& p, int periodX, int periodY, int cell, double amount, uint32_t seed);

// ---- lettering -------------------------------------------------------------------------------------------

struct Lettering {
    double cap;         // height of a capital, pixels
    double weight;      // stroke width, pixels
    double slant = 0;   // horizontal shift per pixel of height (italic)
    double tracking = 0; // extra space after each letter, pixels
};

// The width `text` takes.
double TextWidth(const Lettering& style, const char* text);
// The style, made smaller as a whole where `text` would be wider than `width`.
Lettering Fitted(Lettering style, const char* text, double width);
// Draws `text` with the top of its capitals at y; returns its width.
double Text(Picture& p, double x, double y, const Lettering& style, const Fill& fill, const char* text);
// Centred on cx.
double TextCentred(Picture& p, double cx, double y, const Lettering& style, const Fill& fill, const char* text);

} // namespace art
