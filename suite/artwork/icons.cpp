// The icons and cursors of the suite's modules and of setup. Each is drawn for a design box of
// 32 x 32 and fitted to the picture, so its 16 x 16 picture is the same drawing at half the
// size; shapes lie on whole design units where their edges should stay sharp, and every
// colour is one of the icon colours.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "drawings.h"
#include "motifs.h"

namespace art {

namespace {

namespace icon_art {

using namespace vga;

// An outline a pixel wide at any size.
double Edge(const Frame& f) { return std::max(1.0, f.L(1)); }

void Rect(Picture& p, const Frame& f, Box b, const Fill& c) { FillBox(p, f.X(b.x0), f.Y(b.y0), f.X(b.x1), f.Y(b.y1), c); }

void Outlined(Picture& p, const Frame& f, Box b, Rgb c, Rgb edge = kBlack) {
    Rect(p, f, b, c);
    FrameRound(p, f.X(b.x0), f.Y(b.y0), f.X(b.x1), f.Y(b.y1), 0, Edge(f), edge);
}

void Shape(Picture& p, const Frame& f, std::vector<Point> points, Rgb c, Rgb edge = kBlack) {
    for (Point& q : points) q = f.P(q.x, q.y);
    FillPolygon(p, points, c);
    points.push_back(points.front());
    Polyline(p, points, Edge(f), edge);
}

// ---- the monitors: the suite's one monitor, with what each screen shows ------------------------------

// The monitor of the monitor icons, its screen filled with `glass`; gives the screen.
Box Screen(Picture& p, const Frame& f, Rgb glass) {
    const Box screen{4, 3, 28, 19};
    Monitor(p, f, screen, glass, 2.5);
    return screen;
}

// The resident program's: the colour bars of a test picture.
void DrawResident(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    const Box s = Screen(p, f, kBlack);
    const Rgb bars[] = {kRed, kYellow, kLime, kAqua, kBlue, kFuchsia};
    const double w = (s.W() - 4) / std::size(bars);
    for (size_t i = 0; i < std::size(bars); ++i)
        Rect(p, f, Box{s.x0 + 2 + w * i, s.y0 + 2, s.x0 + 2 + w * (i + 1), s.y1 - 2}, bars[i]);
}

// The applet's: the sliders of the display's adjustments.
void DrawPanel(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    const Box s = Screen(p, f, kTeal);
    const double knobs[] = {11, 7, 13};
    for (int i = 0; i < 3; ++i) {
        const double x = s.x0 + 6 + i * 6;
        Rect(p, f, Box{x - 0.5, s.y0 + 2, x + 0.5, s.y1 - 2}, kBlack);
        Outlined(p, f, Box{x - 2, knobs[i] - 1.5, x + 2, knobs[i] + 1.5}, kSilver);
    }
}

// The monitor page's: the wave of the refresh.
void DrawRefresh(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    const Box s = Screen(p, f, kBlack);
    std::vector<Point> wave;
    for (double u = s.x0 + 2; u <= s.x1 - 2; u += 0.5)
        wave.push_back(f.P(u, (s.y0 + s.y1) / 2 - 4.5 * std::sin((u - s.x0 - 2) / (s.W() - 4) * 2 * kPi)));
    Polyline(p, wave, std::max(1.0, f.L(1.4)), kLime);
}

// The resolution page's: the screen growing from corner to corner.
void DrawResolution(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    const Box s = Screen(p, f, kTeal);
    const Point c{(s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2};
    Arrow(p, f, c, {s.x0 + 3, s.y0 + 2.5}, 1.6, 4.5, kWhite);
    Arrow(p, f, c, {s.x1 - 3, s.y1 - 2.5}, 1.6, 4.5, kWhite);
}

// ---- the pages ------------------------------------------------------------------------------------

// The colour page's: ramps of red, green and blue from dark to white.
void DrawColorRamp(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Rect(p, f, Box{0, 4, 32, 28}, kBlack);
    const Rgb ramps[3][3] = {{kMaroon, kRed, kWhite}, {kGreen, kLime, kWhite}, {kNavy, kBlue, kWhite}};
    for (int row = 0; row < 3; ++row)
        for (int step = 0; step < 3; ++step)
            Rect(p, f, Box{10.0 + step * 6, 6.0 + row * 8, 16.0 + step * 6, 10.0 + row * 8}, ramps[row][step]);
}

// The hot-keys page's: a key, raised, with its letter.
void DrawKeycap(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Outlined(p, f, Box{2, 4, 30, 28}, kGrey);
    Rect(p, f, Box{3, 5, 29, 25}, kWhite);
    Rect(p, f, Box{5, 6, 29, 25}, kSilver);
    const Lettering letter{f.L(13), std::max(1.0, f.L(3.2)), 0, 0};
    TextCentred(p, f.X(17), f.Y(9), letter, kBlack, "K");
}

// The language page's: the globe.
void DrawGlobe(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    FillEllipse(p, f.X(16), f.Y(16), f.L(13.5), f.L(13.5), kBlue);
    FillPolygon(p, {f.P(8, 7), f.P(14, 5), f.P(17, 9), f.P(13, 12), f.P(15, 17), f.P(11, 19), f.P(7, 14), f.P(6, 10)},
                kLime);
    FillPolygon(p, {f.P(19, 10), f.P(24, 8), f.P(27, 13), f.P(25, 19), f.P(20, 17)}, kLime);
    FillPolygon(p, {f.P(12, 22), f.P(18, 21), f.P(21, 25), f.P(16, 28), f.P(11, 26)}, kGreen);
    FrameEllipse(p, f.X(16), f.Y(16), f.L(13.5), f.L(13.5), Edge(f), kBlack);
}

// The options page's: a list of choices, two of them ticked.
void DrawChecklist(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Rect(p, f, Box{9, 3, 28, 31}, kGrey);
    Outlined(p, f, Box{6, 1, 26, 29}, kWhite);
    for (int row = 0; row < 3; ++row) {
        const double y = 5 + row * 8;
        Outlined(p, f, Box{8, y, 14, y + 6}, kWhite);
        Rect(p, f, Box{16, y + 2, 24, y + 3}, kNavy);
        Rect(p, f, Box{16, y + 4.5, 21, y + 5.5}, kGrey);
        if (row != 1)
            Polyline(p, {f.P(9, y + 2), f.P(11, y + 4.5), f.P(15, y - 1)}, std::max(1.0, f.L(1.6)), kGreen);
    }
}

// The NT options page's: the cube of the 3D engine.
void DrawCube(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Shape(p, f, {{16, 3}, {29, 9}, {16, 15}, {3, 9}}, kAqua);
    Shape(p, f, {{3, 9}, {16, 15}, {16, 30}, {3, 23}}, kBlue);
    Shape(p, f, {{16, 15}, {29, 9}, {29, 23}, {16, 30}}, kNavy);
}

// The placement page's: a window drawn to the middle of the screen from every side.
void DrawPlacement(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Outlined(p, f, Box{1, 1, 31, 31}, kTeal);
    for (const auto& t : {std::vector<Point>{{11, 3}, {21, 3}, {16, 8}}, std::vector<Point>{{11, 29}, {21, 29}, {16, 24}},
                          std::vector<Point>{{3, 11}, {3, 21}, {8, 16}}, std::vector<Point>{{29, 11}, {29, 21}, {24, 16}}}) {
        std::vector<Point> at;
        for (Point q : t) at.push_back(f.P(q.x, q.y));
        FillPolygon(p, at, kYellow);
    }
    Outlined(p, f, Box{10, 11, 22, 21}, kWhite);
    Rect(p, f, Box{10, 11, 22, 14}, kNavy);
}

// The pointer page's: the pointer over the colours it can take.
void DrawPointerIcon(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    const Rgb colours[] = {kRed, kYellow, kLime, kAqua, kBlue, kFuchsia};
    for (int i = 0; i < 6; ++i) {
        const double x = 10 + (i % 2) * 11, y = 10 + (i / 2) * 7;
        Outlined(p, f, Box{x, y, x + 10, y + 6}, colours[i]);
    }
    Pointer(p, f, 1, 1, 22, kWhite);
}

// The status page's: a clipboard with the report.
void DrawClipboard(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    FillRound(p, f.X(4), f.Y(3), f.X(28), f.Y(31), f.L(2), kOlive);
    FrameRound(p, f.X(4), f.Y(3), f.X(28), f.Y(31), f.L(2), Edge(f), kBlack);
    Outlined(p, f, Box{7, 7, 25, 29}, kWhite, kGrey);
    for (int i = 0; i < 5; ++i) Rect(p, f, Box{9, 11.0 + i * 3.5, i % 2 ? 19.0 : 23.0, 12.0 + i * 3.5}, i ? kGrey : kNavy);
    Polyline(p, {f.P(17, 25), f.P(19, 27), f.P(23, 22)}, std::max(1.0, f.L(1.4)), kGreen);
    Outlined(p, f, Box{12, 1, 20, 6}, kSilver);
}

// The stop-box page's: the stop sign.
void DrawStopSign(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    auto octagon = [&](double r) {
        std::vector<Point> v;
        for (int i = 0; i < 8; ++i) {
            const double a = (22.5 + 45 * i) * kPi / 180;
            v.push_back(f.P(16 + r * std::cos(a), 16 + r * std::sin(a)));
        }
        return v;
    };
    std::vector<Point> outer = octagon(15.5);
    FillPolygon(p, outer, kWhite);
    outer.push_back(outer.front());
    Polyline(p, outer, Edge(f), kBlack);
    FillPolygon(p, octagon(13), kRed);
    Rect(p, f, Box{8, 14, 24, 18}, kWhite);
}

// The zoom page's: the magnifying glass.
void DrawMagnifierIcon(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Line(p, f.P(19, 19), f.P(28, 28), f.L(5), kBlack);
    Line(p, f.P(19, 19), f.P(28, 28), f.L(3), kOlive);
    FillEllipse(p, f.X(12), f.Y(12), f.L(10.5), f.L(10.5), kBlack);
    FillEllipse(p, f.X(12), f.Y(12), f.L(9.5), f.L(9.5), kGrey);
    FillEllipse(p, f.X(12), f.Y(12), f.L(7.5), f.L(7.5), kAqua);
    Arc(p, f.X(12), f.Y(12), f.L(5), f.L(5), 190, 260, std::max(1.0, f.L(1.5)), kWhite);
}

// The custom-rate dialog's up and down buttons (32 x 32 pictures, the button in their corner):
// a raised face with the arrow, sunk and the arrow moved a pixel while held.
template <bool Up, bool Held>
void DrawRateButton(Picture& p) {
    const Box face{0, 0, 15, 13};
    const Rgb light = Held ? kBlack : kWhite, dark = Held ? kWhite : kBlack;
    FillBox(p, face.x0, face.y0, face.x1, face.y1, kSilver);
    FillBox(p, 0, 0, 15, 1, light), FillBox(p, 0, 0, 1, 13, light);
    FillBox(p, 0, 12, 15, 13, dark), FillBox(p, 14, 0, 15, 13, dark);
    if (Held) FillBox(p, 1, 1, 14, 2, kGrey), FillBox(p, 1, 1, 2, 12, kGrey);
    else FillBox(p, 1, 11, 14, 12, kGrey), FillBox(p, 13, 1, 14, 12, kGrey);
    const int shift = Held ? 1 : 0;
    for (int row = 0; row < 4; ++row) {
        const int half = Up ? row : 3 - row;
        FillBox(p, 7 - half + shift, 4 + row + shift, 8 + half + shift, 5 + row + shift, kBlack);
    }
}

// ---- cursors --------------------------------------------------------------------------------------------

// The hand over the maker's link, its finger's tip at the top left: white parts on whole
// pixels, each with a black pixel round it, the fingers parted by it.
void DrawHand(Picture& p) {
    const Box parts[] = {{5, 1, 7, 12},   {8, 6, 10, 12},  {11, 7, 13, 12}, {14, 8, 15, 12}, {4, 10, 15, 19},
                         {6, 19, 13, 21}, {1, 10, 3, 12},  {2, 12, 4, 14},  {3, 14, 5, 16}};
    for (const Box& b : parts) FillBox(p, b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1, kBlack);
    for (const Box& b : parts) FillBox(p, b.x0, b.y0, b.x1, b.y1, kWhite);
    FillBox(p, 3, 10, 4, 12, kBlack); // the thumb's edge against the palm
}

// The options page's wait for the restart: the hourglass, its hot spot its middle.
void DrawHourglass(Picture& p) {
    const std::vector<Point> glass{{10, 6}, {22, 6}, {22, 9}, {17.5, 15.5}, {22, 22}, {22, 26}, {10, 26}, {10, 22}, {14.5, 15.5}, {10, 9}};
    FillPolygon(p, glass, kWhite);
    std::vector<Point> closed = glass;
    closed.push_back(glass.front());
    Polyline(p, closed, 1, kBlack);
    FillPolygon(p, {{12, 9}, {20, 9}, {16, 13}}, kOlive);
    FillPolygon(p, {{11, 25.5}, {21, 25.5}, {21, 23}, {16, 19}, {11, 23}}, kOlive);
    FillBox(p, 8, 3, 24, 6, kBlack);
    FillBox(p, 8, 26, 24, 29, kBlack);
}

// ---- setup ------------------------------------------------------------------------------------------------

// A disk of the install set with its box `b`: the shutter at the top, the label below.
void Disk(Picture& p, const Frame& f, Box b) {
    Outlined(p, f, b, kNavy);
    const double w = b.W();
    Outlined(p, f, Box{b.x0 + w * 0.25, b.y0, b.x1 - w * 0.25, b.y0 + b.H() * 0.33}, kSilver);
    Rect(p, f, Box{b.x0 + w * 0.52, b.y0 + 1.5, b.x0 + w * 0.66, b.y0 + b.H() * 0.28}, kNavy);
    Outlined(p, f, Box{b.x0 + w * 0.15, b.y0 + b.H() * 0.5, b.x1 - w * 0.15, b.y1}, kWhite);
}

// Setup's own: the disk, installing.
void DrawSetupDisk(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Disk(p, f, Box{1, 1, 22, 26});
    Shape(p, f, {{23, 12}, {28, 12}, {28, 21}, {31, 21}, {25.5, 28}, {20, 21}, {23, 21}}, kLime);
}

// The insert-disk dialog's: a disk going into its drive.
void DrawInsertDisk(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Disk(p, f, Box{8, 1, 24, 19});
    Outlined(p, f, Box{1, 19, 31, 30}, kSilver);
    Rect(p, f, Box{6, 22, 26, 24}, kBlack);
    Rect(p, f, Box{25, 26, 28, 28}, kLime);
}

// The board: its card with the chip and the memory, the connector and the bracket.
void DrawBoardIcon(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Outlined(p, f, Box{1, 3, 4, 30}, kSilver);
    Rect(p, f, Box{9, 23, 27, 27}, kYellow);
    Outlined(p, f, Box{4, 7, 31, 24}, kGreen);
    Outlined(p, f, Box{13, 10, 21, 18}, kGrey);
    Rect(p, f, Box{23, 10, 28, 13}, kBlack), Rect(p, f, Box{23, 16, 28, 19}, kBlack);
    Rect(p, f, Box{6, 9, 9, 14}, kRed);
}

// The copying: a folder and the file going into it.
void DrawCopyFiles(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Outlined(p, f, Box{2, 8, 13, 12}, kOlive);
    Outlined(p, f, Box{2, 11, 29, 29}, kOlive);
    Outlined(p, f, Box{9, 2, 23, 21}, kWhite);
    for (int i = 0; i < 4; ++i) Rect(p, f, Box{11, 5.0 + i * 3, 21, 6.0 + i * 3}, kNavy);
    Shape(p, f, {{1, 15}, {31, 15}, {28, 30}, {2, 30}}, kYellow);
}

// The program group the installation makes: a window of program icons.
void DrawProgramGroup(Picture& p) {
    const Frame f = Fit(p, 32, 32);
    Rect(p, f, Box{5, 5, 31, 31}, kGrey);
    Outlined(p, f, Box{2, 2, 29, 28}, kWhite);
    Rect(p, f, Box{2, 2, 29, 7}, kNavy);
    const Rgb colours[] = {kRed, kLime, kBlue, kYellow};
    for (int i = 0; i < 4; ++i) {
        const double x = 6 + (i % 2) * 12, y = 10 + (i / 2) * 9;
        Outlined(p, f, Box{x, y, x + 7, y + 6}, colours[i]);
    }
}

constexpr IconDrawing kResidentIcons[] = {{"Resident", DrawResident, true}};
constexpr IconDrawing kPanelIcons[] = {{"Panel", DrawPanel, true}, {"Hand", DrawHand, false}};
constexpr IconDrawing kColorIcons[] = {{"ColorRamp", DrawColorRamp, true}};
constexpr IconDrawing kHotKeysIcons[] = {{"Keycap", DrawKeycap, true}};
constexpr IconDrawing kLanguageIcons[] = {{"Globe", DrawGlobe, true}};
constexpr IconDrawing kMonitorIcons[] = {
    {"Refresh", DrawRefresh, true},
    {"UpButton", DrawRateButton<true, false>, false},
    {"UpButtonHeld", DrawRateButton<true, true>, false},
    {"DownButton", DrawRateButton<false, false>, false},
    {"DownButtonHeld", DrawRateButton<false, true>, false},
};
constexpr IconDrawing kOptionsIcons[] = {{"Checklist", DrawChecklist, true}, {"Hourglass", DrawHourglass, false}};
constexpr IconDrawing kOptionsNtIcons[] = {{"Cube", DrawCube, true}};
constexpr IconDrawing kPlacementIcons[] = {{"Placement", DrawPlacement, true}};
constexpr IconDrawing kPointerIcons[] = {{"Pointer", DrawPointerIcon, true}};
constexpr IconDrawing kResolutionIcons[] = {{"Resolution", DrawResolution, true}};
constexpr IconDrawing kStatusIcons[] = {{"Clipboard", DrawClipboard, true}};
constexpr IconDrawing kStopIcons[] = {{"StopSign", DrawStopSign, true}};
constexpr IconDrawing kZoomIcons[] = {{"Magnifier", DrawMagnifierIcon, true}};
constexpr IconDrawing kSetupIcons[] = {
    {"SetupDisk", DrawSetupDisk, true},       {"InsertDisk", DrawInsertDisk, true}, {"Board", DrawBoardIcon, true},
    {"CopyFiles", DrawCopyFiles, true},       {"ProgramGroup", DrawProgramGroup, true},
};

} // namespace icon_art

} // namespace

#define ICON_SET(name, icons) {name, icon_art::icons, std::size(icon_art::icons)}
const IconSet kIconSets[] = {
    ICON_SET("residentnt", kResidentIcons),     ICON_SET("panel", kPanelIcons),
    ICON_SET("pagecolor", kColorIcons),         ICON_SET("pagehotkeys", kHotKeysIcons),
    ICON_SET("pagelanguage", kLanguageIcons),   ICON_SET("pagemonitor", kMonitorIcons),
    ICON_SET("pageoptions", kOptionsIcons),     ICON_SET("pageoptionsnt", kOptionsNtIcons),
    ICON_SET("pageplacement", kPlacementIcons), ICON_SET("pagepointer", kPointerIcons),
    ICON_SET("pageresolution", kResolutionIcons), ICON_SET("pagestatus", kStatusIcons),
    ICON_SET("pagestop", kStopIcons),           ICON_SET("pagezoom", kZoomIcons),
    ICON_SET("setup", kSetupIcons),
};
#undef ICON_SET
const size_t kIconSetCount = std::size(kIconSets);

} // namespace art
