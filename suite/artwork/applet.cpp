// The applet's own page, "Information": the suite's identity in pictures, its title under the
// emblem, the board it serves, the systems and interfaces it brings, the maker and the link
// to the maker's site. Texts stand on the pages' surface colour, so that they read as
// printed on the page.
#include <iterator>

#include "drawings.h"
#include "motifs.h"
#include "panel.h"

namespace art {

namespace {

namespace applet_art {

void Ground(Picture& p) { FillBox(p, 0, 0, p.Width(), p.Height(), ink::kSurface); }

// A line of text across the picture's middle, at most `cap` high and as wide as it fits.
void Caption(Picture& p, double cap, const Fill& fill, const char* text) {
    const Lettering style = Fitted(Lettering{cap, cap * 0.15, 0, 0}, text, p.Width() - 12);
    Text(p, 6, (p.Height() - style.cap) / 2, style, fill, text);
}

// The emblem, "Lumetra IV" and the board family's name on the banner's blue.
void DrawTitle(Picture& p) {
    const double h = p.Height();
    BannerGround(p);
    Emblem(p, Frame{}, h * 0.14, h * 0.14, h * 0.72);
    const double x = h * 1.05;
    Text(p, x, h * 0.14, Lettering{h * 0.38, h * 0.07, 0.12, 0}, ink::kWhite, "Lumetra IV");
    Text(p, x + 2, h * 0.68, Lettering{h * 0.15, 1.4, 0, h * 0.05}, ink::kCyan, "CASCADE");
}

void DrawTagline(Picture& p) {
    Ground(p);
    const Lettering style{9, 1.3, 0, 0};
    TextCentred(p, p.Width() / 2.0, (p.Height() - style.cap) / 2, style, ink::kText, "Display utilities from Corvane");
}

void DrawBoard(Picture& p) {
    Card(p);
    BoardCard(p, Fit(p, 150, 100), Box{14, 20, 138, 78});
}

void DrawFamily(Picture& p) {
    Ground(p);
    Text(p, 4, 4, Lettering{20, 3.2, 0.1, 0}, ink::kNavy, "Cascade");
    Text(p, 6, 33, Fitted(Lettering{9, 1.35, 0, 0}, "VX4 3D engine boards", p.Width() - 12), ink::kText,
         "VX4 3D engine boards");
}

void DrawSystems(Picture& p) { Ground(p), Caption(p, 9, ink::kText, "Windows 95 \xB7 Windows NT 4.0"); }

void DrawInterfaces(Picture& p) { Ground(p), Caption(p, 9, ink::kText, "OpenGL \xB7 DirectDraw \xB7 Direct3D"); }

// The maker's mark: a ring open to the right, and the maker's name.
void DrawMaker(Picture& p) {
    Ground(p);
    const double r = p.Height() * 0.32, cy = p.Height() / 2.0;
    Arc(p, 8 + r, cy, r, r, 40, 320, r * 0.36, Fill(ink::kBlue, ink::kNavy, {8, cy - r}, {8 + 2 * r, cy + r}));
    FillEllipse(p, 8 + r, cy, r * 0.22, r * 0.22, ink::kAmber);
    const Lettering name = Fitted(Lettering{15, 2.4, 0, 0.5}, "Corvane", p.Width() - 24 - 2 * r);
    Text(p, 16 + 2 * r, cy - name.cap / 2, name, ink::kText, "Corvane");
}

// The link to the maker's site, as links look: blue and underlined.
void DrawLink(Picture& p) {
    Ground(p);
    const Lettering style = Fitted(Lettering{10, 1.5, 0, 0}, "www.corvane.com", p.Width() - 12);
    const double y = (p.Height() - style.cap) / 2 - 2;
    const double w = Text(p, 6, y, style, ink::kBlue, "www.corvane.com");
    Line(p, {6, y + style.cap + 4}, {6 + w, y + style.cap + 4}, 1.2, ink::kBlue);
}

constexpr Drawing kDrawings[] = {
    {PANEL_BITMAP_TITLE, 360, 64, DrawTitle},
    {PANEL_BITMAP_TAGLINE, 360, 22, DrawTagline},
    {PANEL_BITMAP_BOARD, 150, 100, DrawBoard},
    {PANEL_BITMAP_FAMILY, 204, 50, DrawFamily},
    {PANEL_BITMAP_SYSTEMS, 204, 22, DrawSystems},
    {PANEL_BITMAP_INTERFACES, 204, 22, DrawInterfaces},
    {PANEL_BITMAP_MAKER, 170, 48, DrawMaker},
    {PANEL_BITMAP_LINK, 170, 26, DrawLink},
};

} // namespace applet_art

} // namespace

const DrawingSet kAppletSet = {"panel", applet_art::kDrawings, std::size(applet_art::kDrawings)};

} // namespace art
