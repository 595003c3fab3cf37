// The look library's pictures: the surface tile, the suite's logo and banner, and a picture
// of what each page is about, at 96 dpi and at other resolutions. A page's two pictures are
// one drawing at two sizes.
#include <cmath>
#include <iterator>

#include "artwork.h"
#include "drawings.h"
#include "motifs.h"

namespace art {

namespace {

namespace look_art {

using namespace ::look;

// The surface: a quiet blue-grey grain that repeats every tile without a seam, lighter than
// the controls' face so that the controls stand out on it.
void DrawTile(Picture& p) {
    FillBox(p, 0, 0, p.Width(), p.Height(), ink::kSurface);
    Grain(p, p.Width(), p.Height(), 11, 0.035, 50);
}

void DrawLogo(Picture& p) {
    const Frame f;
    FillBox(p, 0, 0, p.Width(), p.Height(), ink::kSurface); // under the tile's round corners
    Tile(p, f, Box{0, 0, (double)p.Width(), (double)p.Height()}, p.Width() * 0.18);
    Steps(p, f, Box{p.Width() * 0.24, p.Height() * 0.1, p.Width() * 0.78, p.Height() * 0.44}, ink::kWhite, ink::kCyan);
    const Lettering name{6.5, 1.1, 0.08, 0}, family{4.2, 0.9, 0, 0.8};
    TextCentred(p, p.Width() / 2.0, p.Height() * 0.53, name, ink::kWhite, "Lumetra");
    TextCentred(p, p.Width() / 2.0, p.Height() * 0.78, family, ink::kCyan, "CASCADE");
}

// The emblem, the suite's name and under it the board family's, on the blue ground.
void DrawBanner(Picture& p) {
    const double h = p.Height();
    BannerGround(p);
    const double side = h * 0.7;
    Emblem(p, Frame{}, h * 0.15, (h - side) / 2, side);
    const double x = h * 0.15 + side + h * 0.2;
    // The name as large as the room right of the emblem allows.
    const Lettering name = Fitted(Lettering{h * 0.36, h * 0.065, 0.12, 0}, "Lumetra", p.Width() - x - h * 0.25);
    const Lettering family{h * 0.13, std::max(1.0, h * 0.024), 0, h * 0.05};
    const double width = Text(p, x, h * 0.16, name, ink::kWhite, "Lumetra");
    Line(p, {x, h * 0.66}, {x + width, h * 0.66}, 1, Veil(ink::kCyan, 0.7));
    Text(p, x, h * 0.73, family, ink::kCyan, "CASCADE");
}

// ---- page pictures, drawn for a design box of 180 x 130 unless said otherwise -----------------------

void DrawPointer(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 180, 130);
    const Rgb swatches[] = {ink::kWhite, ink::kAmber, ink::kRed, ink::kGreen, ink::kSky, ink::kNavy};
    for (int i = 0; i < 6; ++i) {
        const double x = 30 + i * 21;
        FillRound(p, f.X(x), f.Y(108), f.X(x + 16), f.Y(120), f.L(2), swatches[i]);
        FrameRound(p, f.X(x), f.Y(108), f.X(x + 16), f.Y(120), f.L(2), std::max(1.0, f.L(0.8)), ink::kSteel);
    }
    Pointer(p, f, 26, 62, 30, ink::kWhite);
    Pointer(p, f, 60, 40, 46, ink::kAmber);
    Pointer(p, f, 104, 12, 68, ink::kSky);
}

// The board whose status the page reports, and the sign of information.
void DrawStatus(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 180, 130);
    BoardCard(p, f, Box{16, 34, 142, 100});
    FillEllipse(p, f.X(150), f.Y(30), f.L(18), f.L(18), Down(ink::kSky, ink::kBlue, f.Y(12), f.Y(48)));
    FrameEllipse(p, f.X(150), f.Y(30), f.L(18), f.L(18), std::max(1.0, f.L(1.2)), ink::kNavy);
    const Lettering i{f.L(20), f.L(4), 0, 0};
    TextCentred(p, f.X(150), f.Y(20), i, ink::kWhite, "i");
}

void DrawLanguage(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 180, 130);
    const double cx = 66, cy = 70, r = 46;
    FillEllipse(p, f.X(cx), f.Y(cy), f.L(r), f.L(r), Fill(ink::kSky, ink::kNavy, f.P(cx - r, cy - r), f.P(cx + r, cy + r)));
    const Fill lines = Veil(ink::kWhite, 0.55);
    const double w = std::max(1.0, f.L(1.4));
    for (double k : {0.0, 0.45, 0.8}) FrameEllipse(p, f.X(cx), f.Y(cy), f.L(r * k + 0.01), f.L(r), w, lines);
    for (double k : {-0.55, 0.0, 0.55}) {
        const double half = r * std::sqrt(1 - k * k);
        Line(p, f.P(cx - half, cy + r * k), f.P(cx + half, cy + r * k), w, lines);
    }
    FrameEllipse(p, f.X(cx), f.Y(cy), f.L(r), f.L(r), std::max(1.0, f.L(1.6)), ink::kNavy);
    // What the page changes: the language of every text.
    FillPolygon(p, {f.P(118, 54), f.P(112, 68), f.P(130, 56)}, ink::kWhite);
    FillRound(p, f.X(108), f.Y(14), f.X(172), f.Y(58), f.L(9), ink::kWhite);
    FrameRound(p, f.X(108), f.Y(14), f.X(172), f.Y(58), f.L(9), std::max(1.0, f.L(1.2)), ink::kSteel);
    const Lettering letters{f.L(24), f.L(3.6), 0, 0};
    TextCentred(p, f.X(140), f.Y(22), letters, ink::kNavy, "Aa");
}

// A sweep of the screen's refresh on the monitor.
void DrawMonitor(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 180, 130);
    const Box screen{40, 12, 140, 76};
    Monitor(p, f, screen, Down(ink::kNight, ink::kBlue, f.Y(screen.y0), f.Y(screen.y1)));
    std::vector<Point> wave;
    for (double u = screen.x0 + 6; u <= screen.x1 - 6; u += 1.5)
        wave.push_back(f.P(u, 40 + 14 * std::sin((u - screen.x0) / 8.5)));
    Polyline(p, wave, std::max(1.0, f.L(2.4)), ink::kCyan);
    const Lettering hz{f.L(11), f.L(1.8), 0, 0};
    Text(p, f.X(screen.x1 - 26), f.Y(screen.y1 - 16), hz, ink::kWhite, "Hz");
}

// The monitor's scan: lines drawn across and back, and the dial of its rate. Design box 130 x 143.
void DrawMonitorSecond(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 130, 143);
    const Box screen{22, 12, 108, 66};
    Monitor(p, f, screen, ink::kNight);
    for (int i = 0; i < 6; ++i) {
        const double y = screen.y0 + 7 + i * 8;
        Line(p, f.P(screen.x0 + 6, y), f.P(screen.x1 - 6, y), std::max(1.0, f.L(1.6)), ink::kCyan);
        if (i < 5)
            Line(p, f.P(screen.x1 - 6, y), f.P(screen.x0 + 6, y + 8), std::max(1.0, f.L(0.8)), Veil(ink::kSky, 0.45));
    }
    const double cx = 65, cy = 132, r = 30;
    FillPolygon(p, {f.P(cx - r, cy), f.P(cx + r, cy), f.P(cx, cy)}, ink::kSilver);
    Arc(p, f.X(cx), f.Y(cy), f.L(r), f.L(r), 180, 360, f.L(7), Fill(ink::kGreen, ink::kRed, f.P(cx - r, 0), f.P(cx + r, 0)));
    for (int i = 0; i <= 6; ++i) {
        const double a = (180 + i * 30) * kPi / 180;
        Line(p, f.P(cx + std::cos(a) * (r - 10), cy + std::sin(a) * (r - 10)),
             f.P(cx + std::cos(a) * (r - 5), cy + std::sin(a) * (r - 5)), std::max(1.0, f.L(1)), ink::kText);
    }
    Arrow(p, f, {cx, cy}, {cx + 18, cy - 18}, 2.2, 7, ink::kText);
    FillEllipse(p, f.X(cx), f.Y(cy), f.L(4), f.L(4), ink::kText);
}

// A part of the screen and the same part enlarged. Design box 196 x 146.
void DrawZoomSecond(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 196, 146);
    const Box screen{10, 40, 80, 96}, part{44, 56, 62, 70}, large{104, 14, 186, 132};
    FillBox(p, f.X(screen.x0), f.Y(screen.y0), f.X(screen.x1), f.Y(screen.y1), Down(ink::kSky, ink::kBlue, f.Y(40), f.Y(96)));
    Window(p, f, Box{16, 48, 58, 80}, ink::kNavy);
    FrameRound(p, f.X(screen.x0), f.Y(screen.y0), f.X(screen.x1), f.Y(screen.y1), 0, std::max(1.0, f.L(1.2)), ink::kText);
    const Fill ray = Veil(ink::kAmber, 0.7);
    for (Point a : {Point{part.x1, part.y0}, Point{part.x1, part.y1}})
        Line(p, f.P(a.x, a.y), f.P(large.x0, a.y == part.y0 ? large.y0 : large.y1), std::max(1.0, f.L(1)), ray);
    // The part, as the zoomed screen shows it: the window's corner, each pixel a square.
    FillBox(p, f.X(large.x0), f.Y(large.y0), f.X(large.x1), f.Y(large.y1), ink::kPaper);
    const double cell = large.W() / 8;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const bool title = j < 3, edge = i == 6 || j == 3;
            const Rgb c = i >= 7 ? ink::kSky : edge ? ink::kText : title ? ink::kNavy : ink::kPaper;
            FillBox(p, f.X(large.x0 + i * cell + 0.5), f.Y(large.y0 + j * (large.H() / 8) + 0.5),
                    f.X(large.x0 + (i + 1) * cell - 0.5), f.Y(large.y0 + (j + 1) * (large.H() / 8) - 0.5), c);
        }
    FrameRound(p, f.X(large.x0), f.Y(large.y0), f.X(large.x1), f.Y(large.y1), 0, std::max(1.0, f.L(1.4)), ink::kAmber);
    FrameRound(p, f.X(part.x0), f.Y(part.y0), f.X(part.x1), f.Y(part.y1), 0, std::max(1.0, f.L(1.2)), ink::kAmber);
}

// The keys that call a feature.
void DrawHotKeys(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 180, 130);
    KeyCap(p, f, Box{8, 34, 60, 76}, "Ctrl");
    KeyCap(p, f, Box{76, 34, 118, 76}, "Alt");
    KeyCap(p, f, Box{134, 34, 172, 76}, "Z");
    const Lettering plus{f.L(12), f.L(2.4), 0, 0};
    TextCentred(p, f.X(68), f.Y(49), plus, ink::kSteel, "+");
    TextCentred(p, f.X(126), f.Y(49), plus, ink::kSteel, "+");
    // The rest of the keyboard.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 12 - row; ++i) {
            const double x = 10 + row * 6 + i * 13.4, y = 90 + row * 13;
            FillRound(p, f.X(x), f.Y(y), f.X(x + 11.4), f.Y(y + 11), f.L(2), ink::kSilver);
            FrameRound(p, f.X(x), f.Y(y), f.X(x + 11.4), f.Y(y + 11), f.L(2), std::max(1.0, f.L(0.7)), ink::kSteel);
        }
}

// Check boxes of the options, and a gear. Design box 180 x 105.
void DrawOptions(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 180, 105);
    for (int i = 0; i < 3; ++i) {
        const double y = 16 + i * 26;
        FillBox(p, f.X(18), f.Y(y), f.X(34), f.Y(y + 16), ink::kWhite);
        FrameRound(p, f.X(18), f.Y(y), f.X(34), f.Y(y + 16), 0, std::max(1.0, f.L(1.4)), ink::kSteel);
        if (i != 1) Polyline(p, {f.P(21, y + 8), f.P(25, y + 12.5), f.P(32, y + 3)}, f.L(2.6), ink::kBlue);
        Line(p, f.P(44, y + 8), f.P(i == 2 ? 92 : 104, y + 8), f.L(4), Veil(ink::kSteel, 0.55));
    }
    const double cx = 140, cy = 52, r = 28;
    std::vector<Point> gear;
    for (int i = 0; i < 48; ++i) {
        const double a = i * kPi * 2 / 48;
        const double rr = (i / 3) % 2 ? r * 0.8 : r;
        gear.push_back(f.P(cx + std::cos(a) * rr, cy + std::sin(a) * rr));
    }
    FillPolygon(p, gear, Fill(ink::kSilver, ink::kSteel, f.P(cx - r, cy - r), f.P(cx + r, cy + r)));
    FillEllipse(p, f.X(cx), f.Y(cy), f.L(r * 0.34), f.L(r * 0.34), Mix(ink::kPaper, ink::kSilver, 0.5));
    FrameEllipse(p, f.X(cx), f.Y(cy), f.L(r * 0.34), f.L(r * 0.34), std::max(1.0, f.L(1.2)), ink::kText);
}

// The three colour ramps and the curve that corrects them. Design box 180 x 103.
void DrawColor(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 180, 103);
    const Rgb ramps[] = {ink::kRed, ink::kGreen, ink::kBlue};
    for (int i = 0; i < 3; ++i) {
        const double y = 14 + i * 22;
        FillBox(p, f.X(12), f.Y(y), f.X(110), f.Y(y + 16), Across(ink::kBlack, ramps[i], f.X(12), f.X(110)));
        FrameRound(p, f.X(12), f.Y(y), f.X(110), f.Y(y + 16), 0, std::max(1.0, f.L(0.8)), ink::kSteel);
    }
    FillBox(p, f.X(12), f.Y(80), f.X(110), f.Y(90), Across(ink::kBlack, ink::kWhite, f.X(12), f.X(110)));
    const Box plot{122, 14, 170, 90};
    FillBox(p, f.X(plot.x0), f.Y(plot.y0), f.X(plot.x1), f.Y(plot.y1), ink::kWhite);
    Line(p, f.P(plot.x0, plot.y1), f.P(plot.x1, plot.y0), std::max(1.0, f.L(0.8)), Veil(ink::kSteel, 0.6));
    std::vector<Point> curve;
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0;
        curve.push_back(f.P(plot.x0 + t * plot.W(), plot.y1 - std::pow(t, 1 / 2.2) * plot.H()));
    }
    Polyline(p, curve, f.L(2.4), ink::kAmber);
    FrameRound(p, f.X(plot.x0), f.Y(plot.y0), f.X(plot.x1), f.Y(plot.y1), 0, std::max(1.0, f.L(1)), ink::kText);
}

// Pictures at 96 dpi, then at other resolutions.
constexpr Drawing kDrawings[] = {
    {kTile, 66, 100, DrawTile},
    {kLogo, 52, 53, DrawLogo},
    {kBanner96, 196, 61, DrawBanner},              {kBanner, 261, 67, DrawBanner},
    {kPointer96, 130, 105, DrawPointer},           {kPointer, 180, 130, DrawPointer},
    {kStatus96, 130, 105, DrawStatus},             {kStatus, 180, 130, DrawStatus}, // 105 is the options page's too
    {kLanguage96, 130, 105, DrawLanguage},         {kLanguage, 180, 130, DrawLanguage},
    {kMonitor96, 124, 103, DrawMonitor},           {kMonitor, 180, 130, DrawMonitor},
    {kMonitorSecond96, 130, 143, DrawMonitorSecond}, {kMonitorSecond, 162, 178, DrawMonitorSecond},
    {kZoom96, 124, 103, SceneOnCard<ZoomScene>},   {kZoom, 180, 130, SceneOnCard<ZoomScene>},
    {kZoomSecond96, 196, 146, DrawZoomSecond},     {kZoomSecond, 262, 184, DrawZoomSecond},
    {kPlacement96, 124, 103, SceneOnCard<PlacementScene>}, {kPlacement, 180, 130, SceneOnCard<PlacementScene>},
    {kHotKeys96, 130, 104, DrawHotKeys},           {kHotKeys, 180, 130, DrawHotKeys},
    {kOptions, 180, 105, DrawOptions},
    {kColor96, 124, 103, DrawColor},               {kColor, 180, 103, DrawColor},
};

} // namespace look_art

} // namespace

const DrawingSet kLookSet = {"skinlook", look_art::kDrawings, std::size(look_art::kDrawings)};

} // namespace art
