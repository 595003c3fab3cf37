// The recurring drawings.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "motifs.h"

namespace art {

namespace {

// Card and bezel colours each come as a top and bottom pair for a vertical gradient; kChip fills
// the board's chips and memory.
constexpr Rgb kCardTop{250, 251, 253}, kCardBottom{218, 228, 240}, kCardEdge{132, 146, 168};
constexpr Rgb kBezelTop{214, 220, 228}, kBezelBottom{160, 170, 184};
constexpr Rgb kChip{34, 38, 48};

// Copies the points and appends the first one again, so Polyline also strokes the edge from the
// last point back to the start.
void Outline(Picture& p, const std::vector<Point>& points, double width, const Fill& fill) {
    std::vector<Point> closed = points;
    closed.push_back(points.front());
    Polyline(p, closed, width, fill);
}

} // namespace

// Draws the whole picture. The gradient runs over the full height, then a white frame inset by one
// pixel, then the edge frame on the outermost pixel. Both frames are 1 wide with square corners.
void Card(Picture& p) {
    const double w = p.Width(), h = p.Height();
    FillBox(p, 0, 0, w, h, Down(kCardTop, kCardBottom, 0, h));
    FrameRound(p, 1, 1, w - 1, h - 1, 0, 1, ink::kWhite);
    FrameRound(p, 0, 0, w, h, 0, 1, kCardEdge);
}

// The ground shades diagonally from kNight at the top left to kBlue at (w, 0.6h); pixels past that
// point presumably take the end colour.
void BannerGround(Picture& p) {
    const double w = p.Width(), h = p.Height();
    FillBox(p, 0, 0, w, h, Fill(ink::kNight, ink::kBlue, {0, 0}, {w, h * 0.6}));
    // Light falling over the steps of a cascade, faint enough to stay behind the lettering.
    for (int i = 0; i < 4; ++i) {
        // The four arcs sit at 46%, 59%, 72% and 85% of the width, centred a quarter of the height
        // above the picture. Each is a little more opaque than the last: 0.10, 0.13, 0.16, 0.19.
        const double x = w * (0.46 + 0.13 * i);
        Arc(p, x, -h * 0.25, h * 0.9, h * 1.3, 180 - 70, 180 - 10, h * 0.05, Veil(ink::kCyan, 0.10 + 0.03 * i));
    }
    // A brighter cyan rule along the bottom two pixels.
    FillBox(p, 0, h - 2, w, h, Veil(ink::kCyan, 0.55));
}

// The gradient runs from the box's top-left corner to its bottom-right. The rim is 3% of the box's
// width, but never thinner than 1.
void Tile(Picture& p, const Frame& f, Box box, double radius) {
    FillRound(p, f.X(box.x0), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), f.L(radius),
              Fill(ink::kBlue, ink::kNight, f.P(box.x0, box.y0), f.P(box.x1, box.y1)));
    FrameRound(p, f.X(box.x0), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), f.L(radius),
               std::max(1.0, f.L(box.W() * 0.03)), Veil(ink::kSky, 0.6));
}

// Step i starts 22% of the width further right and 29% of the height lower than step i-1. Each
// step is 62% wide and 18% tall. Its colour mixes top toward bottom by i/2, so 0, 0.5 and 1.
void Steps(Picture& p, const Frame& f, Box box, Rgb top, Rgb bottom) {
    const double w = box.W(), h = box.H();
    for (int i = 0; i < 3; ++i) {
        const double left = box.x0 + w * 0.22 * i, y = box.y0 + h * 0.29 * i;
        // Corner radius is half the step's height, so each step's ends are fully rounded.
        FillRound(p, f.X(left), f.Y(y), f.X(left + w * 0.62), f.Y(y + h * 0.18), f.L(h * 0.09), Mix(top, bottom, i / 2.0));
    }
    // The fall from the last step.
    Arc(p, f.X(box.x0 + w * 0.84), f.Y(box.y1 - h * 0.04), f.L(w * 0.14), f.L(h * 0.22), -90, -10,
        std::max(1.0, f.L(h * 0.07)), bottom);
}

// For size 100 at (0, 0): a tile with corner radius 20, and steps in the box 16..84 across and
// 20..80 down.
void Emblem(Picture& p, const Frame& f, double x, double y, double size) {
    Tile(p, f, Box{x, y, x + size, y + size}, size * 0.2);
    Steps(p, f, Box{x + size * 0.16, y + size * 0.2, x + size * 0.84, y + size * 0.8}, ink::kWhite, ink::kCyan);
}

// The family line's capitals are 0.42 of `cap`. Its baseline position is 1.45 `cap` below `y`, in
// design units, before conversion.
void NamePlate(Picture& p, const Frame& f, double cx, double y, double cap, Rgb name, Rgb family) {
    const Lettering big{f.L(cap), f.L(cap * 0.17), 0.1, 0};
    TextCentred(p, f.X(cx), f.Y(y), big, name, "Lumetra");
    const Lettering small{f.L(cap * 0.42), std::max(1.0, f.L(cap * 0.07)), 0, f.L(cap * 0.22)};
    TextCentred(p, f.X(cx), f.Y(y + cap * 1.45), small, family, "CASCADE");
}

namespace {

// Any margin of zero or below falls back to 7% of the screen's width. For example, a screen 112
// wide gives 7.84.
double BezelMargin(Box screen, double margin) { return margin > 0 ? margin : screen.W() * 0.07; }

} // namespace

// Must match the geometry Monitor draws. The bezel's chin ends 1.6m below the screen, and the
// foot's bottom is 2.3m below that, hence 3.9m. PreviewScreen in the pages relies on this to size
// its screen.
Box MonitorBounds(Box screen, double margin) {
    const double m = BezelMargin(screen, margin);
    return Box{screen.x0 - m, screen.y0 - m, screen.x1 + m, screen.y1 + m * 3.9};
}

// Outline width scales with m. At the default margin of 7% of the width it comes to 1.2% of the
// width, and it is never below 1. The stand is drawn before the bezel, and the glass after it.
void Monitor(Picture& p, const Frame& f, Box screen, const Fill& glass, double margin) {
    const double m = BezelMargin(screen, margin), edge = std::max(1.0, f.L(m * (0.012 / 0.07)));
    const Box bezel{screen.x0 - m, screen.y0 - m, screen.x1 + m, screen.y1 + m * 1.6};
    // The stand: a neck and a foot.
    const double cx = (screen.x0 + screen.x1) / 2, foot = screen.W() * 0.32;
    // The neck is a trapezoid 1.6m tall, widening from 0.6 to 0.84 of `foot` as it goes down.
    // `foot` is half the foot's width, so the whole foot spans 64% of the screen's width.
    FillPolygon(p, {f.P(cx - foot * 0.3, bezel.y1), f.P(cx + foot * 0.3, bezel.y1), f.P(cx + foot * 0.42, bezel.y1 + m * 1.6),
                    f.P(cx - foot * 0.42, bezel.y1 + m * 1.6)},
                Down(kBezelBottom, ink::kSteel, f.Y(bezel.y1), f.Y(bezel.y1 + m * 1.6)));
    // The foot starts 1.5m below the bezel, so it overlaps and hides the neck's lowest 0.1m.
    FillRound(p, f.X(cx - foot), f.Y(bezel.y1 + m * 1.5), f.X(cx + foot), f.Y(bezel.y1 + m * 2.3), f.L(m * 0.4),
              Down(kBezelTop, kBezelBottom, f.Y(bezel.y1 + m * 1.5), f.Y(bezel.y1 + m * 2.3)));
    FrameRound(p, f.X(cx - foot), f.Y(bezel.y1 + m * 1.5), f.X(cx + foot), f.Y(bezel.y1 + m * 2.3), f.L(m * 0.4), edge,
               ink::kSteel);
    FillRound(p, f.X(bezel.x0), f.Y(bezel.y0), f.X(bezel.x1), f.Y(bezel.y1), f.L(m * 0.8),
              Down(kBezelTop, kBezelBottom, f.Y(bezel.y0), f.Y(bezel.y1)));
    FrameRound(p, f.X(bezel.x0), f.Y(bezel.y0), f.X(bezel.x1), f.Y(bezel.y1), f.L(m * 0.8), edge, ink::kSteel);
    // The glass goes over the bezel's gradient, so the bezel only shows in the margin around the
    // screen.
    FillBox(p, f.X(screen.x0), f.Y(screen.y0), f.X(screen.x1), f.Y(screen.y1), glass);
    FrameRound(p, f.X(screen.x0), f.Y(screen.y0), f.X(screen.x1), f.Y(screen.y1), 0, edge, ink::kText);
    // The power light.
    FillEllipse(p, f.X(screen.x1 - m * 0.4), f.Y(screen.y1 + m * 0.8), f.L(m * 0.22), f.L(m * 0.22), ink::kGreen);
}

// The title bar is 18% of the box's height, but at least 4 design units.
void Window(Picture& p, const Frame& f, Box box, Rgb title) {
    const double bar = std::max(box.H() * 0.18, 4.0), edge = std::max(1.0, f.L(0.8));
    FillBox(p, f.X(box.x0), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), ink::kPaper);
    FillBox(p, f.X(box.x0), f.Y(box.y0), f.X(box.x1), f.Y(box.y0 + bar), Across(title, Mix(title, ink::kWhite, 0.35),
                                                                               f.X(box.x0), f.X(box.x1)));
    // The close box is 0.55 of the bar high, vertically centred in the bar, with a gap of 0.2 bar
    // from the right edge.
    const double close = bar * 0.55;
    FillBox(p, f.X(box.x1 - bar * 0.2 - close), f.Y(box.y0 + (bar - close) / 2), f.X(box.x1 - bar * 0.2),
            f.Y(box.y0 + (bar + close) / 2), ink::kSilver);
    // Lines of text in the window.
    for (double y = box.y0 + bar * 1.8; y < box.y1 - bar * 0.6; y += bar * 0.9)
        Line(p, f.P(box.x0 + bar * 0.6, y), f.P(box.x0 + box.W() * (y == box.y0 + bar * 1.8 ? 0.7 : 0.55), y),
             std::max(1.0, f.L(bar * 0.28)), Veil(ink::kSteel, 0.5));
    // The frame is drawn last so that the text lines and title bar do not cover it.
    FrameRound(p, f.X(box.x0), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), 0, edge, ink::kText);
}

// The handle is drawn first, so the translucent lens and rim cover its inner end. A thick dark
// stroke from 0.75r to 1.65r along the diagonal carries a thinner, lighter strip inside it.
void Magnifier(Picture& p, const Frame& f, double cx, double cy, double r) {
    Line(p, f.P(cx + r * 0.75, cy + r * 0.75), f.P(cx + r * 1.65, cy + r * 1.65), f.L(r * 0.36), ink::kText);
    Line(p, f.P(cx + r * 0.85, cy + r * 0.85), f.P(cx + r * 1.6, cy + r * 1.6), f.L(r * 0.12), Veil(ink::kSteel, 0.9));
    FillEllipse(p, f.X(cx), f.Y(cy), f.L(r), f.L(r), Veil(Mix(ink::kSky, ink::kWhite, 0.4), 0.45));
    FrameEllipse(p, f.X(cx), f.Y(cy), f.L(r), f.L(r), f.L(r * 0.17),
                 Fill(ink::kSteel, ink::kText, f.P(cx - r, cy - r), f.P(cx + r, cy + r)));
    // The highlight sits on a circle of 0.68r between angles 195 and 250.
    Arc(p, f.X(cx), f.Y(cy), f.L(r * 0.68), f.L(r * 0.68), 195, 250, std::max(1.0, f.L(r * 0.1)),
        Veil(ink::kWhite, 0.85));
}

// The shape's coordinates are fractions of `size`, with the tip at (0, 0). Its widest point is
// 0.58 of `size`, which StopScene and the size buttons use to place it.
void Pointer(Picture& p, const Frame& f, double x, double y, double size, Rgb body) {
    static const Point shape[] = {{0, 0}, {0, 0.8}, {0.2, 0.63}, {0.33, 0.93}, {0.45, 0.88}, {0.32, 0.59}, {0.58, 0.59}};
    std::vector<Point> at, shadow;
    for (const Point& q : shape) {
        at.push_back(f.P(x + q.x * size, y + q.y * size));
        // The shadow is the same shape offset by 6% of `size` right and down. It is filled first,
        // so the body covers all but its offset fringe.
        shadow.push_back(f.P(x + q.x * size + size * 0.06, y + q.y * size + size * 0.06));
    }
    FillPolygon(p, shadow, Veil(ink::kBlack, 0.22));
    FillPolygon(p, at, body);
    Outline(p, at, std::max(1.0, f.L(size * 0.045)), ink::kText);
}

void KeyCap(Picture& p, const Frame& f, Box box, const char* label) {
    // The corner radius is 16% of the key's shorter side.
    const double r = std::min(box.W(), box.H()) * 0.16, edge = std::max(1.0, f.L(0.9));
    FillRound(p, f.X(box.x0), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), f.L(r),
              Down(ink::kSilver, Mix(ink::kSilver, ink::kSteel, 0.5), f.Y(box.y0), f.Y(box.y1)));
    FrameRound(p, f.X(box.x0), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), f.L(r), edge, ink::kSteel);
    // The face is inset 10% at the sides, 7% at the top and 20% at the bottom, leaving a thicker
    // lower lip.
    const Box face{box.x0 + box.W() * 0.1, box.y0 + box.H() * 0.07, box.x1 - box.W() * 0.1, box.y1 - box.H() * 0.2};
    FillRound(p, f.X(face.x0), f.Y(face.y0), f.X(face.x1), f.Y(face.y1), f.L(r * 0.7),
              Down(ink::kPaper, Mix(ink::kPaper, ink::kSilver, 0.5), f.Y(face.y0), f.Y(face.y1)));
    // Letter height is the smaller of 34% of the face's height and what fits the label across the
    // face. An empty label counts as one character, so the division never uses zero. For example,
    // a face 38 by 20 with "Esc" gives min(6.8, 38/2.85 ≈ 13.3) = 6.8.
    const double cap = std::min(face.H() * 0.34, face.W() / (std::max<size_t>(strlen(label), 1) * 0.95));
    const Lettering style{f.L(cap), std::max(1.0, f.L(cap * 0.16)), 0, 0};
    TextCentred(p, f.X((face.x0 + face.x1) / 2), f.Y(face.y0 + (face.H() - cap) / 2), style, ink::kText, label);
}

void BoardCard(Picture& p, const Frame& f, Box box) {
    // `u` is a hundredth of the box's width, so every position below is a percentage of that
    // width.
    const double u = box.W() / 100, edge = std::max(1.0, f.L(u * 0.8));
    // The bracket along the left edge and the connector's gold fingers along the bottom.
    FillBox(p, f.X(box.x0), f.Y(box.y0 - 6 * u), f.X(box.x0 + 5 * u), f.Y(box.y1 + 4 * u),
            Across(ink::kSilver, ink::kSteel, f.X(box.x0), f.X(box.x0 + 5 * u)));
    // The gold strip is drawn before the board, which then covers its top 2u. The fingers show
    // from the board's bottom edge down.
    FillBox(p, f.X(box.x0 + 22 * u), f.Y(box.y1 - 2 * u), f.X(box.x0 + 86 * u), f.Y(box.y1 + 5 * u), ink::kGold);
    // Separators every 3u from 24u up to 84u, 21 lines in all.
    for (double x = box.x0 + 24 * u; x < box.x0 + 85 * u; x += 3 * u)
        Line(p, f.P(x, box.y1), f.P(x, box.y1 + 5 * u), std::max(1.0, f.L(u * 0.5)), Veil(ink::kText, 0.35));
    FillRound(p, f.X(box.x0 + 5 * u), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), f.L(3 * u),
              Down(ink::kBoard, Mix(ink::kBoard, ink::kBlack, 0.3), f.Y(box.y0), f.Y(box.y1)));
    FrameRound(p, f.X(box.x0 + 5 * u), f.Y(box.y0), f.X(box.x1), f.Y(box.y1), f.L(3 * u), edge,
               Mix(ink::kBoard, ink::kBlack, 0.5));
    // Traces from the chip to the memory and the connector.
    const Box chip{box.x0 + 40 * u, box.y0 + box.H() * 0.2, box.x0 + 66 * u, 0};
    const double chipBottom = chip.y0 + 26 * u;
    // Right-hand trace i leaves the chip at 3u + 5u·i below its top, runs (8−i)u across, then
    // bends to the memory's left edge at 78u. Lower trace i drops from the chip's bottom and
    // slants 10u left, ending at the top of the gold strip.
    for (int i = 0; i < 5; ++i) {
        const double y = chip.y0 + (3 + 5 * i) * u;
        Polyline(p, {f.P(chip.x1, y), f.P(chip.x1 + (8 - i) * u, y), f.P(box.x0 + 78 * u, y - 6 * u + i * u)},
                 std::max(1.0, f.L(u * 0.7)), Veil(ink::kGold, 0.6));
        Line(p, f.P(chip.x0 + (4 + 5 * i) * u, chipBottom), f.P(chip.x0 + (4 + 5 * i) * u - 10 * u, box.y1 - 2 * u),
             std::max(1.0, f.L(u * 0.7)), Veil(ink::kGold, 0.6));
    }
    // Two memory packages, at 14% and 48% of the height, each 16u by 9u.
    for (int i = 0; i < 2; ++i) {
        const double y = box.y0 + box.H() * 0.14 + i * box.H() * 0.34;
        FillBox(p, f.X(box.x0 + 78 * u), f.Y(y), f.X(box.x0 + 94 * u), f.Y(y + 9 * u), kChip);
    }
    FillBox(p, f.X(box.x0 + 12 * u), f.Y(box.y0 + box.H() * 0.18), f.X(box.x0 + 26 * u), f.Y(box.y0 + box.H() * 0.18 + 12 * u),
            kChip);
    // The chip is drawn after the traces, so it hides their starting ends.
    FillRound(p, f.X(chip.x0), f.Y(chip.y0), f.X(chip.x1), f.Y(chipBottom), f.L(u), kChip);
    FrameRound(p, f.X(chip.x0), f.Y(chip.y0), f.X(chip.x1), f.Y(chipBottom), f.L(u), edge, ink::kSteel);
    const Lettering mark{f.L(7 * u), std::max(1.0, f.L(1.2 * u)), 0, 0};
    TextCentred(p, f.X((chip.x0 + chip.x1) / 2), f.Y(chip.y0 + 9.5 * u), mark, ink::kWhite, "VX4");
}

void Arrow(Picture& p, const Frame& f, Point a, Point b, double width, double head, Rgb c) {
    // A zero-length arrow draws nothing, which also keeps the unit vector from dividing by zero.
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return;
    const double ux = dx / len, uy = dy / len;
    const Point base{b.x - ux * head, b.y - uy * head};
    // The shaft runs 0.3 head past the head's base, so no gap shows where it meets the triangle.
    Line(p, f.P(a.x, a.y), f.P(base.x + ux * head * 0.3, base.y + uy * head * 0.3), f.L(width), c);
    // Example: a=(0,0), b=(10,0), head 5. The base is (5,0), the shaft ends at 6.5, and the
    // triangle is (10,0), (5,3), (5,−3).
    FillPolygon(p, {f.P(b.x, b.y), f.P(base.x - uy * head * 0.6, base.y + ux * head * 0.6),
                    f.P(base.x + uy * head * 0.6, base.y - ux * head * 0.6)},
                c);
}

// ---- what a feature does, each for a design box of 180 x 130 ------------------------------------------

// Squares of the screen, and the magnifier showing them larger.
void ZoomScene(Picture& p, const Frame& f) {
    const Rgb colours[] = {ink::kSky, ink::kBlue, ink::kCyan, ink::kAmber, ink::kWhite, ink::kNavy};
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 9; ++i) {
            const double x = 14 + i * 11, y = 22 + j * 11;
            // A 9 by 6 grid of 10-unit squares with 1-unit gaps from (14, 22). The colour index
            // (7i + 3j + ij) mod 6 scatters the colours; for example, i=1, j=1 gives 11 mod 6 = 5,
            // kNavy.
            FillBox(p, f.X(x), f.Y(y), f.X(x + 10), f.Y(y + 10), colours[(i * 7 + j * 3 + i * j) % 6]);
        }
    const double cx = 92, cy = 54, r = 34;
    // The lens: four of the squares, each four times as large.
    Paint(p, f.X(cx - r), f.Y(cy - r), f.X(cx + r), f.Y(cy + r), ink::kWhite, [&](double x, double y) {
        // Dividing by f.s and multiplying back leaves the distance from the lens centre in x's own
        // units. The result is that distance minus the lens radius: negative inside the lens,
        // positive outside.
        const double u = (x - f.X(cx)) / f.s, v = (y - f.Y(cy)) / f.s;
        return std::sqrt(u * u + v * v) * f.s - f.L(r);
    });
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const double x0 = cx - 22 + i * 22, y0 = cy - 22 + j * 22;
            Paint(p, f.X(x0), f.Y(y0), f.X(x0 + 21), f.Y(y0 + 21), colours[(i * 7 + 4 + j * 3 + i * j) % 6],
                  [&](double x, double y) {
                      const double u = (x - f.X(cx)) / f.s, v = (y - f.Y(cy)) / f.s;
                      // The largest of the four signed distances to the square's sides is negative
                      // only inside the square. Taking the max with the circle's value keeps only
                      // points inside both, so the enlarged squares stay within the lens.
                      const double box = std::max(std::max(f.X(x0) - x, x - f.X(x0 + 21)), std::max(f.Y(y0) - y, y - f.Y(y0 + 21)));
                      return std::max(box, std::sqrt(u * u + v * v) * f.s - f.L(r));
                  });
        }
    // The magnifier is drawn last, over the squares and enlarged squares.
    Magnifier(p, f, cx, cy, r);
}

// A window placed where the page puts it, from any corner of the screen.
void PlacementScene(Picture& p, const Frame& f) {
    const Box screen{34, 10, 146, 80};
    Monitor(p, f, screen, Down(ink::kSky, ink::kBlue, f.Y(screen.y0), f.Y(screen.y1)));
    const Fill ghost = Veil(ink::kWhite, 0.55);
    const double gw = 22, gh = 14;
    // Four ghost frames, 22 by 14, each 4 units in from one corner of the screen.
    for (Point c : {Point{screen.x0 + 4, screen.y0 + 4}, Point{screen.x1 - 4 - gw, screen.y0 + 4},
                    Point{screen.x0 + 4, screen.y1 - 4 - gh}, Point{screen.x1 - 4 - gw, screen.y1 - 4 - gh}}) {
        FrameRound(p, f.X(c.x), f.Y(c.y), f.X(c.x + gw), f.Y(c.y + gh), 0, std::max(1.0, f.L(1)), ghost);
        const Point from{c.x + gw / 2, c.y + gh / 2}, to{(screen.x0 + screen.x1) / 2, (screen.y0 + screen.y1) / 2};
        // Each arrow covers 55% of the way from its ghost's centre to the screen's centre, (90,
        // 45), stopping short of the window there.
        Arrow(p, f, from, Point{from.x + (to.x - from.x) * 0.55, from.y + (to.y - from.y) * 0.55}, 1.6, 5, ink::kWhite);
    }
    // The window's box 70..110 by 30..60 is centred on the screen's centre, (90, 45).
    Window(p, f, Box{70, 30, 110, 60}, ink::kNavy);
}

void StopScene(Picture& p, const Frame& f) {
    const Box screen{34, 10, 146, 80};
    Monitor(p, f, screen, Down(ink::kSky, ink::kBlue, f.Y(screen.y0), f.Y(screen.y1)));
    // The edge of the box holds the pointer that runs into it.
    const double bar = screen.x1 - 8;
    // The bar spans x 138..142, inset 3 units from the screen's top and bottom.
    FillBox(p, f.X(bar), f.Y(screen.y0 + 3), f.X(bar + 4), f.Y(screen.y1 - 3), ink::kRed);
    Arrow(p, f, {screen.x0 + 10, 52}, {bar - 30, 52}, 2.6, 8, ink::kWhite);
    // The pointer's left edge is at 137 − 17.4 = 119.6. With its widest point at 0.58 of 30 =
    // 17.4, its right side reaches 137, one unit short of the bar.
    Pointer(p, f, bar - 1 - 0.58 * 30, 30, 30, ink::kWhite);
}

} // namespace art
