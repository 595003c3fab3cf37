// The suite's recurring drawings, so that a magnifier, a window or the board look the same in
// every picture that shows them. Coordinates and sizes are design units of the frame.
#pragma once

#include "picture.h"

namespace art {

struct Box {
    double x0, y0, x1, y1;
    double W() const { return x1 - x0; }
    double H() const { return y1 - y0; }
};

// The ground of a page picture: a light panel with a soft edge, over the whole picture.
void Card(Picture& p);
// The ground of a banner: the suite's deep blue, lighter to the right, with faint falling
// lines of light.
void BannerGround(Picture& p);

// The suite's blue tile, the ground of its emblem and logo.
void Tile(Picture& p, const Frame& f, Box box, double radius);
// The cascade: three steps falling to the right, the first `top`, the last `bottom`.
void Steps(Picture& p, const Frame& f, Box box, Rgb top, Rgb bottom);
// The steps on their tile, a square of side `size`.
void Emblem(Picture& p, const Frame& f, double x, double y, double size);
// "Lumetra" above "CASCADE", the suite's and the board family's names, centred on cx with
// the name's capitals `cap` design units high.
void NamePlate(Picture& p, const Frame& f, double cx, double y, double cap, Rgb name, Rgb family);

// A monitor around `screen`, its stand below it; the screen is filled with `glass`. The bezel
// is `margin` wide at the sides and the top (0: 7% of the screen's width), the rest of the
// monitor in proportion to it.
void Monitor(Picture& p, const Frame& f, Box screen, const Fill& glass, double margin = 0);
// The box the monitor around `screen` fills, its stand's foot included.
Box MonitorBounds(Box screen, double margin = 0);
// A window with a title bar of `title` colour.
void Window(Picture& p, const Frame& f, Box box, Rgb title);
// A magnifying glass: the lens centred on (cx, cy) of radius r, the handle down to the right.
void Magnifier(Picture& p, const Frame& f, double cx, double cy, double r);
// The mouse pointer with its tip at (x, y), `size` units tall.
void Pointer(Picture& p, const Frame& f, double x, double y, double size, Rgb body);
// A key of a keyboard with its label.
void KeyCap(Picture& p, const Frame& f, Box box, const char* label);
// The display board: its circuit card, the VX4 chip, the memory and the bracket.
void BoardCard(Picture& p, const Frame& f, Box box);
// An arrow from a to b with a head of `head` units.
void Arrow(Picture& p, const Frame& f, Point a, Point b, double width, double head, Rgb c);

// What a feature does, each drawn for a design box of 180 x 130: the zoom (squares of the
// screen and the magnifier showing them larger), the placement of windows (a window placed
// from any corner of the screen) and the stop box (the pointer held at the screen's edge).
void ZoomScene(Picture& p, const Frame& f);
void PlacementScene(Picture& p, const Frame& f);
void StopScene(Picture& p, const Frame& f);

// A picture of a feature: its scene on a card.
template <void (*Scene)(Picture&, const Frame&)>
void SceneOnCard(Picture& p) {
    Card(p);
    Scene(p, Fit(p, 180, 130));
}

} // namespace art
