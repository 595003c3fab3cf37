// The pictures that pages draw among their controls: the pointer page's size buttons and
// colour marks, the stop-box page's picture of its choices, the placement page's picture of
// where message boxes are centred, and the resolution page's preview of the desktop's shape
// behind the monitor.
#include <algorithm>
#include <iterator>

#include "drawings.h"
#include "motifs.h"

namespace art {

namespace {

namespace page_art {

constexpr Rgb kFace{192, 192, 192};

// A push button's face of the picture's size, raised or pressed in.
void ButtonFace(Picture& p, bool pressed) {
    const double w = p.Width(), h = p.Height();
    FillBox(p, 0, 0, w, h, kFace);
    const Rgb light = pressed ? ink::kSteel : ink::kWhite, dark = pressed ? ink::kWhite : ink::kSteel;
    FillBox(p, 0, 0, w, 1, light), FillBox(p, 0, 0, 1, h, light);
    FillBox(p, 0, h - 1, w, h, dark), FillBox(p, w - 1, 0, w, h, dark);
    FillBox(p, 1, h - 2, w - 1, h - 1, Mix(dark, kFace, 0.5)), FillBox(p, w - 2, 1, w - 1, h - 1, Mix(dark, kFace, 0.5));
}

// The pointer's size buttons: a large pointer or a small one, raised or pressed.
template <bool Large, bool Pressed>
void DrawSizeButton(Picture& p) {
    ButtonFace(p, Pressed);
    const double shift = Pressed ? 1 : 0, size = Large ? 26 : 16;
    Pointer(p, Frame{}, (32 - size * 0.58) / 2 - 1 + shift, (32 - size) / 2 + shift, size, ink::kWhite);
}

// The marks beside the red, green and blue scroll bars.
template <BYTE R, BYTE G, BYTE B>
void DrawColourMark(Picture& p) {
    const Rgb c{R, G, B};
    FillBox(p, 0, 0, 16, 16, kFace);
    FillRound(p, 1, 1, 15, 15, 3, Down(Mix(c, ink::kWhite, 0.35), Mix(c, ink::kBlack, 0.15), 1, 15));
    FrameRound(p, 1, 1, 15, 15, 3, 1, Mix(c, ink::kBlack, 0.55));
    FillEllipse(p, 6, 5.5, 2.6, 1.8, Veil(ink::kWhite, 0.55));
}

constexpr Drawing kPointerDrawings[] = {
    {109, 32, 32, DrawSizeButton<true, false>},  {114, 32, 32, DrawSizeButton<true, true>},
    {20, 32, 32, DrawSizeButton<false, false>},  {110, 32, 32, DrawSizeButton<false, true>},
    {134, 16, 16, DrawColourMark<204, 40, 40>},  {133, 16, 16, DrawColourMark<40, 160, 60>},
    {132, 16, 16, DrawColourMark<40, 80, 204>},
};

// The stop box: the screen and its bars of the border's colour on the edges where panning
// stops, the pointer's way running into them.
enum Halt { kHorizontal, kVertical, kBoth };

template <Halt H, BYTE R, BYTE G, BYTE B>
void DrawStopBox(Picture& p) {
    const Rgb bar{R, G, B};
    Card(p);
    const Frame f = Fit(p, 96, 60);
    const Box screen{10, 6, 86, 54};
    FillBox(p, f.X(screen.x0), f.Y(screen.y0), f.X(screen.x1), f.Y(screen.y1),
            Down(ink::kBlue, ink::kNight, f.Y(screen.y0), f.Y(screen.y1)));
    Window(p, f, Box{36, 20, 60, 40}, ink::kNavy);
    const double t = 4, cx = 48, cy = 30;
    const Rgb edge = Mix(bar, ink::kBlack, 0.45);
    auto Bar = [&](double x0, double y0, double x1, double y1) {
        FillBox(p, f.X(x0), f.Y(y0), f.X(x1), f.Y(y1), bar);
        FrameRound(p, f.X(x0), f.Y(y0), f.X(x1), f.Y(y1), 0, 1, edge);
    };
    if (H != kVertical) {
        Bar(screen.x0, screen.y0, screen.x0 + t, screen.y1), Bar(screen.x1 - t, screen.y0, screen.x1, screen.y1);
        Arrow(p, f, {cx - 14, cy}, {screen.x0 + t + 2, cy}, 1.6, 5, ink::kAmber);
        Arrow(p, f, {cx + 14, cy}, {screen.x1 - t - 2, cy}, 1.6, 5, ink::kAmber);
    }
    if (H != kHorizontal) {
        Bar(screen.x0, screen.y0, screen.x1, screen.y0 + t), Bar(screen.x0, screen.y1 - t, screen.x1, screen.y1);
        Arrow(p, f, {cx, cy - 12}, {cx, screen.y0 + t + 2}, 1.6, 5, ink::kAmber);
        Arrow(p, f, {cx, cy + 12}, {cx, screen.y1 - t - 2}, 1.6, 5, ink::kAmber);
    }
    FrameRound(p, f.X(screen.x0), f.Y(screen.y0), f.X(screen.x1), f.Y(screen.y1), 0, 1, ink::kText);
}

// Ids by colour (white, red, blue, green) and halt (both, vertical, horizontal), as the page
// picks them.
constexpr Drawing kStopDrawings[] = {
    {102, 96, 60, DrawStopBox<kBoth, 220, 40, 40>},     {103, 96, 60, DrawStopBox<kVertical, 220, 40, 40>},
    {104, 96, 60, DrawStopBox<kHorizontal, 220, 40, 40>}, {105, 96, 60, DrawStopBox<kBoth, 48, 96, 230>},
    {106, 96, 60, DrawStopBox<kVertical, 48, 96, 230>},  {107, 96, 60, DrawStopBox<kHorizontal, 48, 96, 230>},
    {108, 96, 60, DrawStopBox<kBoth, 40, 180, 70>},     {109, 96, 60, DrawStopBox<kVertical, 40, 180, 70>},
    {110, 96, 60, DrawStopBox<kHorizontal, 40, 180, 70>}, {111, 96, 60, DrawStopBox<kBoth, 255, 255, 255>},
    {112, 96, 60, DrawStopBox<kVertical, 255, 255, 255>}, {113, 96, 60, DrawStopBox<kHorizontal, 255, 255, 255>},
};

// The virtual desktop, the monitor's part of it, and a message box centred in the monitor's
// part (105) or in the whole desktop (104).
template <bool InMonitor>
void DrawCentring(Picture& p) {
    Card(p);
    const Frame f = Fit(p, 96, 72);
    const Box desk{6, 6, 90, 66}, monitor{6, 6, 58, 44};
    FillBox(p, f.X(desk.x0), f.Y(desk.y0), f.X(desk.x1), f.Y(desk.y1), Mix(ink::kSky, ink::kWhite, 0.45));
    FillBox(p, f.X(monitor.x0), f.Y(monitor.y0), f.X(monitor.x1), f.Y(monitor.y1),
            Down(ink::kSky, ink::kBlue, f.Y(monitor.y0), f.Y(monitor.y1)));
    FrameRound(p, f.X(monitor.x0), f.Y(monitor.y0), f.X(monitor.x1), f.Y(monitor.y1), 0, std::max(1.0, f.L(1.6)),
               ink::kText);
    FrameRound(p, f.X(desk.x0), f.Y(desk.y0), f.X(desk.x1), f.Y(desk.y1), 0, 1, ink::kSteel);
    const Box& around = InMonitor ? monitor : desk;
    const double cx = (around.x0 + around.x1) / 2, cy = (around.y0 + around.y1) / 2;
    Window(p, f, Box{cx - 14, cy - 9, cx + 14, cy + 9}, ink::kNavy);
    FillEllipse(p, f.X(cx - 7), f.Y(cy + 3), f.L(3), f.L(3), ink::kAmber);
}

constexpr Drawing kPlacementDrawings[] = {
    {104, 96, 72, DrawCentring<false>},
    {105, 96, 72, DrawCentring<true>},
};

// The resolution page's preview window is 250 x 185 pixels. The page draws the desktop's
// picture at its 15, 15, then the monitor over it from its 5, 5 in two passes: the first ORed
// (the monitor white on black, which leaves the desktop as it is and makes the monitor white),
// the second ANDed (the monitor's own colours on white, which keeps the rest). The monitor
// reaches to 5 pixels of each of the window's edges, its screen's corner where the desktop's
// picture lies, so the desktop's picture is the screen's size.
constexpr double kPreviewWidth = 250, kPreviewHeight = 185, kDesktopAt = 15, kMonitorAt = 5;
constexpr double kBezel = kDesktopAt - kMonitorAt;
constexpr int kMonitorWidth = (int)(kPreviewWidth - 2 * kMonitorAt), kMonitorHeight = (int)(kPreviewHeight - 2 * kMonitorAt);

// The monitor's screen in the monitor's pictures: below it the bezel's chin and the stand.
Box PreviewScreen() {
    const Box screen{kBezel, kBezel, kMonitorWidth - kBezel, kMonitorHeight};
    return Box{screen.x0, screen.y0, screen.x1, screen.y1 - (MonitorBounds(screen, kBezel).y1 - screen.y1)};
}
constexpr int kDesktopWidth = kMonitorWidth - 2 * (int)kBezel;
const int kDesktopHeight = (int)PreviewScreen().H();

// A desktop of the shape: the whole virtual desktop, as wide against its height as the
// monitor's screen is for one screen of the mode, fitted into the screen on the glass's dark;
// dashed lines part the screens the monitor shows in turn. Windows on it and the task bar
// along its bottom.
enum Shape { kFlat, kSkyline, kPanorama, kGrand };

template <Shape S>
void DrawDesktop(Picture& p) {
    const double w = p.Width(), h = p.Height();
    FillBox(p, 0, 0, w, h, ink::kNight);
    // The shape in screens of the mode across and down ('Grand' is 2048 x 2048 over 1024 x 768).
    const double across = S == kPanorama || S == kGrand ? 2 : 1, down = S == kSkyline ? 2 : S == kGrand ? 2048.0 / 768 : 1;
    const double scale = std::min(1 / across, 1 / down);
    const double dw = w * across * scale, dh = h * down * scale, x0 = (w - dw) / 2, y0 = (h - dh) / 2;
    const double sw = dw / across, sh = dh / down; // one screen
    FillBox(p, x0, y0, x0 + dw, y0 + dh, Down(ink::kSky, ink::kBlue, y0, y0 + dh));
    const Fill parting = Veil(ink::kWhite, 0.7);
    for (double x = x0 + sw; x < x0 + dw - 1; x += sw)
        for (double y = y0 + 2; y < y0 + dh - 4; y += 8) Line(p, {x, y}, {x, y + 4}, 1, parting);
    for (double y = y0 + sh; y < y0 + dh - 1; y += sh)
        for (double x = x0 + 2; x < x0 + dw - 4; x += 8) Line(p, {x, y}, {x + 4, y}, 1, parting);
    Window(p, Frame{}, Box{x0 + sw * 0.06, y0 + sh * 0.08, x0 + sw * 0.52, y0 + sh * 0.62}, ink::kNavy);
    Window(p, Frame{}, Box{x0 + dw - sw * 0.42, y0 + dh - sh * 0.58, x0 + dw - sw * 0.06, y0 + dh - sh * 0.16},
           Mix(ink::kNavy, ink::kGreen, 0.5));
    const double bar = std::max(4.0, sh * 0.085);
    FillBox(p, x0, y0 + dh - bar, x0 + dw, y0 + dh, ink::kSilver);
    FillBox(p, x0, y0 + dh - bar, x0 + dw, y0 + dh - bar + 1, ink::kWhite);
    FillBox(p, x0 + 2, y0 + dh - bar + 2, x0 + 2 + bar * 2.6, y0 + dh - 2, Mix(ink::kSilver, ink::kSteel, 0.4));
    // What the monitor shows at once is its first screen; the rest waits in the shade.
    const Fill shade = Veil(ink::kNight, 0.35);
    FillBox(p, x0 + sw, y0, x0 + dw, y0 + sh, shade);
    FillBox(p, x0, y0 + sh, x0 + dw, y0 + dh, shade);
}

// The monitor, its screen left open for the desktop.
Cutout PreviewMonitor() {
    return Cutout(kMonitorWidth, kMonitorHeight, [](Picture& p, Rgb ground) {
        Monitor(p, Frame{}, PreviewScreen(), ground, kBezel);
    });
}

void DrawMonitorLight(Picture& p) { p = PreviewMonitor().CoverageMask(); }

void DrawMonitorColours(Picture& p) { p = PreviewMonitor().OnWhite(); }

const Drawing kResolutionDrawings[] = {
    {106, kDesktopWidth, kDesktopHeight, DrawDesktop<kGrand>},
    {107, kDesktopWidth, kDesktopHeight, DrawDesktop<kFlat>},
    {108, kMonitorWidth, kMonitorHeight, DrawMonitorColours},
    {109, kMonitorWidth, kMonitorHeight, DrawMonitorLight},
    {113, kDesktopWidth, kDesktopHeight, DrawDesktop<kPanorama>},
    {115, kDesktopWidth, kDesktopHeight, DrawDesktop<kSkyline>},
};

} // namespace page_art

} // namespace

const DrawingSet kPointerSet = {"pagepointer", page_art::kPointerDrawings, std::size(page_art::kPointerDrawings)};
const DrawingSet kStopSet = {"pagestop", page_art::kStopDrawings, std::size(page_art::kStopDrawings)};
const DrawingSet kPlacementSet = {"pageplacement", page_art::kPlacementDrawings,
                                  std::size(page_art::kPlacementDrawings)};
const DrawingSet kResolutionSet = {"pageresolution", page_art::kResolutionDrawings,
                                   std::size(page_art::kResolutionDrawings)};

} // namespace art
