// The plain Windows 95 look that the window manager and the controls paint with: system
// colours, two-pixel 3D edges, small glyphs laid out as pixel patterns, the fonts of frames
// and dialogs. Every call draws on a DC that the caller got and gives back.
#pragma once

#include "user_internal.h"
#include "win32/gdi.h"

namespace user::look {

// A rectangle in a system colour.
void Fill(HDC dc, const RECT& r, int sysColor);
// A one-pixel frame: the top and left lines in one colour, the bottom and right lines (and
// the corners they meet) in the other.
void Frame(HDC dc, const RECT& r, int topLeft, int bottomRight);
// A scroll bar's track, for every scroll bar: the 50 % dither of the highlight and the face,
// the highlight on the pixels whose x + y is even in the DC's coordinates; in a scheme whose
// scroll bar colour is not the face's, that colour.
void FillTrack(HDC dc, const RECT& r);

enum class Edge {
    Raised,  // a window's frame
    Sunken,  // a client edge, a check box
    Button,  // a push button, a scroll arrow
    Pushed,  // a pushed push button
    Etched,  // a group box, an etched static
};
// A two-pixel edge along the inside of `r`; returns what lies inside it.
RECT DrawEdge(HDC dc, const RECT& r, Edge edge);

// A glyph: rows of characters, each naming a system colour ('.' leaves the pixel alone).
struct Glyph {
    int width, height;
    const char* const* rows;
};
// Draws a glyph with its top-left corner at (x, y), `ink` standing for 'K' (the glyph's own
// colour, which follows the enabled state).
void DrawGlyph(HDC dc, int x, int y, const Glyph& glyph, int ink = COLOR_BTNTEXT);
// The same, centred in `r`.
void DrawGlyphIn(HDC dc, const RECT& r, const Glyph& glyph, int ink = COLOR_BTNTEXT);

extern const Glyph kArrowUp, kArrowDown, kArrowLeft, kArrowRight, kCheckMark, kClose, kMinimize, kMaximize,
    kHelp, kRadioFrame, kRadioDot;

// A font made for one paint and deleted after it: the caption's bold 8-point face, or a
// dialog's face from its template.
class ScopedFont {
public:
    ScopedFont(int points, int weight, const char* face);
    ~ScopedFont();
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;
    HFONT get() const { return font_; }

private:
    HFONT font_;
};

// The font of a dialog template: `points` at the screen's dots per inch.
HFONT CreateDialogFont(int points, int weight, const char* face);

} // namespace user::look
