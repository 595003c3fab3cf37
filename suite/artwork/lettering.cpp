// The kit's letters: a rounded sans drawn as strokes, so it scales to any size. A letter is a
// path in units where capitals run from y = 0 to the baseline at y = 10, small letters from
// 3.2, and descenders to 13: "M x,y" moves, "L x,y" draws a line, "A cx,cy,rx,ry,a0,a1" an
// arc of an ellipse (degrees, clockwise on the screen from the right) that ends where the
// next line starts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "picture.h"

namespace art {

namespace {

// One letter of the kit: its character, its width in letter units where a capital is 10 high, and
// the path Strokes reads. Letters drawn as a single upright stroke ('I', 'l', '.') have width 0,
// so their advance is only the gap plus the stroke's weight.
struct Glyph {
    char c;
    double width;
    const char* path;
};

// clang-format off
constexpr Glyph kGlyphs[] = {
    {'A', 8, "M0,10 L4,0 L8,10 M1.5,6.4 L6.5,6.4"},
    {'B', 7, "M0,0 L0,10 L4.3,10 A4.3,7.5,2.7,2.5,90,-90 L0,5 M0,0 L3.9,0 A3.9,2.5,2.5,2.5,-90,90"},
    {'C', 8, "A4.6,5,4.6,5,-42,-318"},
    {'D', 8, "M0,0 L0,10 L3,10 A3,5,5,5,90,-90 L0,0"},
    {'E', 6.5, "M6.5,0 L0,0 L0,10 L6.5,10 M0,5 L5.5,5"},
    {'F', 6.3, "M6.3,0 L0,0 L0,10 M0,5 L5.3,5"},
    {'G', 9.2, "A4.6,5,4.6,5,-42,-360 M5.4,5 L9.2,5"},
    {'H', 8, "M0,0 L0,10 M8,0 L8,10 M0,5 L8,5"},
    {'I', 0, "M0,0 L0,10"},
    {'J', 5, "M5,0 L5,7 A2.5,7,2.5,3,0,150"},
    {'K', 7, "M0,0 L0,10 M7,0 L0,6.8 M2.6,4.9 L7.2,10"},
    {'L', 6, "M0,0 L0,10 L6,10"},
    {'M', 10, "M0,10 L0,0 L5,7.5 L10,0 L10,10"},
    {'N', 8, "M0,10 L0,0 L8,10 L8,0"},
    {'O', 10, "A5,5,5,5,0,360"},
    {'P', 7, "M0,10 L0,0 L4,0 A4,2.8,3,2.8,-90,90 L0,5.6"},
    {'Q', 10, "A5,5,5,5,0,360 M6,7 L10,11"},
    {'R', 7, "M0,10 L0,0 L4,0 A4,2.8,3,2.8,-90,90 L0,5.6 M3.6,5.6 L7,10"},
    {'S', 7.2, "A3.6,2.5,3.4,2.5,-25,-270 A3.6,7.5,3.6,2.5,-90,155"},
    {'T', 8, "M0,0 L8,0 M4,0 L4,10"},
    {'U', 8, "M0,0 L0,6.5 A4,6.5,4,3.5,180,0 L8,0"},
    {'V', 8.4, "M0,0 L4.2,10 L8.4,0"},
    {'W', 12, "M0,0 L3,10 L6,1.5 L9,10 L12,0"},
    {'X', 8, "M0,0 L8,10 M8,0 L0,10"},
    {'Y', 8, "M0,0 L4,5.2 L8,0 M4,5.2 L4,10"},
    {'Z', 7.4, "M0,0 L7.4,0 L0,10 L7.4,10"},
    {'a', 6, "A3,6.6,3,3.4,0,360 M6,3.2 L6,10"},
    {'b', 6, "M0,0 L0,10 A3,6.6,3,3.4,0,360"},
    {'c', 5.6, "A3.2,6.6,3.2,3.4,-45,-315"},
    {'d', 6, "M6,0 L6,10 A3,6.6,3,3.4,0,360"},
    {'e', 6.2, "M0.2,6.5 L6.2,6.5 A3.1,6.6,3.1,3.4,-2,-320"},
    {'f', 4.4, "M1.6,10 L1.6,2.4 A3.6,2.4,2,2,180,300 M0,3.4 L4.4,3.4"},
    {'g', 6, "A3,6.6,3,3.4,0,360 M6,3.2 L6,11 A3,11,3,2,0,150"},
    {'h', 6, "M0,0 L0,10 M0,6.2 A3,6.2,3,3,180,360 L6,10"},
    {'i', 0, "M0,3.2 L0,10 M0,0.6 L0,0.7"},
    {'j', 1.8, "M1.8,3.2 L1.8,11 A0,11,1.8,2,0,130 M1.8,0.6 L1.8,0.7"},
    {'k', 5.6, "M0,0 L0,10 M5.6,3.2 L0,7.4 M2.1,5.8 L5.8,10"},
    {'l', 0, "M0,0 L0,10"},
    {'m', 10, "M0,3.2 L0,10 M0,5.8 A2.5,5.8,2.5,2.6,180,360 L5,10 M5,5.8 A7.5,5.8,2.5,2.6,180,360 L10,10"},
    {'n', 6, "M0,3.2 L0,10 M0,6.2 A3,6.2,3,3,180,360 L6,10"},
    {'o', 6.6, "A3.3,6.6,3.3,3.4,0,360"},
    {'p', 6, "M0,3.2 L0,13 A3,6.6,3,3.4,0,360"},
    {'q', 6, "M6,3.2 L6,13 A3,6.6,3,3.4,0,360"},
    {'r', 4.2, "M0,3.2 L0,10 M0,6.4 A3.4,6.4,3.4,3.2,180,280"},
    {'s', 5.4, "A2.7,4.9,2.5,1.7,-25,-270 A2.7,8.3,2.7,1.7,-90,155"},
    {'t', 4.2, "M1.5,0.8 L1.5,8.4 A3.1,8.4,1.6,1.6,180,90 L4.2,10 M0,3.2 L4.2,3.2"},
    {'u', 6, "M0,3.2 L0,6.8 A3,6.8,3,3.2,180,0 M6,3.2 L6,10"},
    {'v', 6.4, "M0,3.2 L3.2,10 L6.4,3.2"},
    {'w', 9.6, "M0,3.2 L2.4,10 L4.8,4 L7.2,10 L9.6,3.2"},
    {'x', 6, "M0,3.2 L6,10 M6,3.2 L0,10"},
    {'y', 6.4, "M0,3.2 L3.3,10 M6.4,3.2 L2.6,11.6 L1.2,13"},
    {'z', 5.6, "M0,3.2 L5.6,3.2 L0,10 L5.6,10"},
    {'0', 6.6, "A3.3,5,3.3,5,0,360"},
    {'1', 3, "M0,2.2 L3,0 L3,10"},
    {'2', 6.6, "A3.3,3.3,3.3,3.3,-165,18 L0,10 L6.6,10"},
    {'3', 6.4, "A3.1,2.5,3,2.5,-160,90 A3.1,7.5,3.3,2.5,-90,160"},
    {'4', 7, "M5,10 L5,0 L0,7 L7,7"},
    {'5', 6.6, "M6,0 L1,0 L0.6,4.6 A3.3,6.8,3.3,3.2,-140,150"},
    {'6', 6.6, "A3.3,6.8,3.3,3.2,0,360 M0,6.8 L0,4.5 A3.8,4.5,3.8,4.5,180,295"},
    {'7', 6.6, "M0,0 L6.6,0 L2.2,10"},
    {'8', 6.6, "A3.3,2.5,2.9,2.5,0,360 A3.3,7.5,3.3,2.5,0,360"},
    {'9', 6.6, "A3.3,3.2,3.3,3.2,0,360 M6.6,3.2 L6.6,5.5 A2.8,5.5,3.8,4.5,0,115"},
    {' ', 3, ""},
    {'.', 0, "M0,9.9 L0,10"},
    {',', 0.8, "M0.8,9.6 L0,12"},
    {'-', 4, "M0,6 L4,6"},
    {':', 0, "M0,3.6 L0,3.7 M0,9.9 L0,10"},
    {'(', 1.5, "A4,5,4,6.2,130,230"},
    {')', 1.5, "A-2.5,5,4,6.2,-50,50"},
    {'/', 5, "M0,11 L5,-1"},
    {'\'', 0, "M0,0 L0,2.6"},
    {'+', 6, "M0,6 L6,6 M3,3 L3,9"},
    {'\xB7', 0, "M0,5.9 L0,6"}, // the middle dot of Latin-1
};
// clang-format on

constexpr double kGap = 2.4; // between two letters, in letter units

// A linear search over kGlyphs. It gives null for a character without a glyph, and TextWidth and
// Text skip such characters, so they take no room and draw nothing.
const Glyph* Find(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// The strokes of a glyph's path, in letter units.
std::vector<std::vector<Point>> Strokes(const char* path) {
    // Each stroke is a polyline. "M" starts a new one, "L" extends the last one, and "A" adds its
    // arc as a stroke of its own.
    std::vector<std::vector<Point>> strokes;
    Point at{0, 0};
    const char* s = path;
    // Reads n numbers with strtod and steps over one comma after each. A space is left in place
    // for the main loop to skip. For example, "4,0 L8,10" yields 4 and 0 and leaves s at " L8,10".
    auto numbers = [&s](double* out, int n) {
        for (int i = 0; i < n; ++i) {
            char* end;
            out[i] = std::strtod(s, &end);
            s = *end == ',' ? end + 1 : end;
        }
    };
    while (*s) {
        const char op = *s++;
        if (op == ' ') continue;
        if (op == 'M') {
            // Moves the pen and starts a new stroke there, holding only that point until a line
            // extends it.
            numbers(&at.x, 2);
            strokes.push_back({at});
        } else if (op == 'L') {
            numbers(&at.x, 2);
            // A line that comes before any move or arc starts from the origin.
            if (strokes.empty()) strokes.push_back({Point{0, 0}});
            strokes.back().push_back(at);
        } else if (op == 'A') {
            double a[6];
            numbers(a, 6);
            std::vector<Point> arc;
            // An arc gets at least 8 segments, and one per 12 degrees beyond that. A full turn (0
            // to 360) gives 30 segments, and 'C' (-42 to -318, a sweep of 276 degrees) gives 23.
            const int steps = std::max(8, (int)(std::abs(a[5] - a[4]) / 12));
            for (int i = 0; i <= steps; ++i) {
                // The angle runs from a0 to a1 in whichever direction their difference has, so a
                // falling range traces the ellipse the other way round.
                const double t = (a[4] + (a[5] - a[4]) * i / steps) * kPi / 180;
                arc.push_back({a[0] + a[2] * std::cos(t), a[1] + a[3] * std::sin(t)});
            }
            // The pen moves to the arc's end, and a following "L" is appended to this arc's
            // stroke, so the line continues from the arc without a break.
            at = arc.back();
            strokes.push_back(std::move(arc));
        }
    }
    return strokes;
}

// Both the glyph's width and the gap scale with cap/10, and the full weight is added because a
// stroke reaches half the weight beyond each side. For cap 10, weight 1, tracking 0 and 'A', the
// advance is (8 + 2.4) * 1 + 1 = 11.4.
double Advance(const Lettering& style, const Glyph& g) {
    return (g.width + kGap) * style.cap / 10 + style.weight + style.tracking;
}

} // namespace

double TextWidth(const Lettering& style, const char* text) {
    double w = 0;
    for (const char* c = text; *c; ++c)
        if (const Glyph* g = Find(*c)) w += Advance(style, *g);
    // The last letter needs no gap after it.
    return w > 0 ? w - kGap * style.cap / 10 - style.tracking : 0;
}

// The width is linear in cap, weight and tracking, so scaling all three by k scales the width by
// exactly k. The style is only ever shrunk, and slant is left as it is.
Lettering Fitted(Lettering style, const char* text, double width) {
    const double w = TextWidth(style, text);
    if (w > width && w > 0) {
        const double k = width / w;
        style.cap *= k, style.weight *= k, style.tracking *= k;
    }
    return style;
}

double Text(Picture& p, double x, double y, const Lettering& style, const Fill& fill, const char* text) {
    // s converts letter units to pixels, and h is half the stroke's weight. The pen starts h to
    // the right so that the first stroke's left edge lands on x.
    const double s = style.cap / 10, h = style.weight / 2;
    double pen = x + h;
    for (const char* c = text; *c; ++c) {
        const Glyph* g = Find(*c);
        if (!g) continue;
        std::vector<std::vector<Point>> strokes = Strokes(g->path);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (auto& stroke : strokes)
            for (Point& q : stroke) {
                // y is the top of the capitals. Slant shifts each point by its height above the
                // baseline (10 - q.y), so the baseline stays put and the tops lean by slant * cap.
                q = Point{pen + q.x * s + style.slant * (10 - q.y) * s, y + q.y * s};
                x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
            }
        // A glyph with no strokes, such as the space, paints nothing but still advances the pen.
        if (!strokes.empty())
            Paint(p, x0 - h, y0 - h, x1 + h, y1 + h, fill, [&](double px, double py) {
                // Returns the distance to the nearest segment minus half the weight. This is zero
                // on the stroke's outline and negative within it.
                double d = 1e9;
                for (const auto& stroke : strokes) {
                    // The zero-length first segment lets a stroke of a single point still give a
                    // round dot.
                    d = std::min(d, SegmentDistance({px, py}, stroke[0], stroke[0]));
                    for (size_t i = 1; i < stroke.size(); ++i)
                        d = std::min(d, SegmentDistance({px, py}, stroke[i - 1], stroke[i]));
                }
                return d - h;
            });
        pen += Advance(style, *g);
    }
    // Returns the same measure TextWidth gives, which callers such as the banner use to size what
    // they draw beside the text.
    return TextWidth(style, text);
}

double TextCentred(Picture& p, double cx, double y, const Lettering& style, const Fill& fill, const char* text) {
    // Centres the text only across; y still marks the top of the capitals.
    return Text(p, cx - TextWidth(style, text) / 2, y, style, fill, text);
}

} // namespace art
