// The plain Windows 95 look: edges, glyphs and fonts (look.h).
#include "look.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace user::look {

void Fill(HDC dc, const RECT& r, int sysColor) {
    if (RectEmpty(r)) return;
    FillRect(dc, &r, (HBRUSH)(INT_PTR)(sysColor + 1));
}

void Frame(HDC dc, const RECT& r, int topLeft, int bottomRight) {
    if (RectEmpty(r)) return;
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// A monochrome picture of the dither laid over the DC: its set pixels take the DC's
// background colour, the others its text colour.
void FillTrack(HDC dc, const RECT& r) {
    if (RectEmpty(r)) return;
    if (GetSysColor(COLOR_SCROLLBAR) != GetSysColor(COLOR_3DFACE)) return Fill(dc, r, COLOR_SCROLLBAR);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const size_t stride = (size_t)(width + 15) / 16 * 2; // monochrome rows are whole words
    std::vector<BYTE> bits(stride * (size_t)height);
    for (int y = 0; y < height; ++y)
        std::fill_n(bits.begin() + (ptrdiff_t)(stride * (size_t)y), stride, ((r.left + r.top + y) & 1) ? 0x55 : 0xAA);
    HBITMAP dither = CreateBitmap(width, height, 1, 1, bits.data());
    HDC memory = dither ? CreateCompatibleDC(dc) : 0;
    if (!memory) {
        if (dither) DeleteObject(dither);
        return Fill(dc, r, COLOR_SCROLLBAR);
    }
    HGDIOBJ old = SelectObject(memory, dither);
    const COLORREF ink = SetTextColor(dc, GetSysColor(COLOR_3DFACE)), paper = SetBkColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
    BitBlt(dc, r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
    SetTextColor(dc, ink);
    SetBkColor(dc, paper);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dither);
}

namespace {

struct EdgeColors {
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};

EdgeColors ColorsOf(Edge edge) {
    switch (edge) {
    case Edge::Raised: return {COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW};
    case Edge::Sunken: return {COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    case Edge::Button: return {COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DSHADOW};
    case Edge::Pushed: return {COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DSHADOW};
    case Edge::Etched: return {COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW};
    }
    return {};
}

int ColorOfCode(char code, int ink) {
    switch (code) {
    case 'K': return ink;
    case 'W': return COLOR_WINDOW;
    case 'H': return COLOR_3DHIGHLIGHT;
    case 'L': return COLOR_3DLIGHT;
    case 'S': return COLOR_3DSHADOW;
    case 'D': return COLOR_3DDKSHADOW;
    case 'F': return COLOR_3DFACE;
    }
    return -1;
}

} // namespace

RECT DrawEdge(HDC dc, const RECT& r, Edge edge) {
    const EdgeColors c = ColorsOf(edge);
    Frame(dc, r, c.outerTopLeft, c.outerBottomRight);
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    Frame(dc, inner, c.innerTopLeft, c.innerBottomRight);
    return RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

// Each row goes as runs of one colour.
void DrawGlyph(HDC dc, int x, int y, const Glyph& g, int ink) {
    for (int row = 0; row < g.height; ++row) {
        const char* p = g.rows[row];
        for (int col = 0; col < g.width;) {
            int end = col + 1;
            while (end < g.width && p[end] == p[col]) ++end;
            const int color = ColorOfCode(p[col], ink);
            if (color >= 0) Fill(dc, RECT{x + col, y + row, x + end, y + row + 1}, color);
            col = end;
        }
    }
}

void DrawGlyphIn(HDC dc, const RECT& r, const Glyph& g, int ink) {
    DrawGlyph(dc, r.left + (r.right - r.left - g.width) / 2, r.top + (r.bottom - r.top - g.height) / 2, g, ink);
}

namespace {

const char* const kArrowUpRows[] = {"...K...", "..KKK..", ".KKKKK.", "KKKKKKK"};
const char* const kArrowDownRows[] = {"KKKKKKK", ".KKKKK.", "..KKK..", "...K..."};
const char* const kArrowLeftRows[] = {"...K", "..KK", ".KKK", "KKKK", ".KKK", "..KK", "...K"};
const char* const kArrowRightRows[] = {"K...", "KK..", "KKK.", "KKKK", "KKK.", "KK..", "K..."};
const char* const kCheckRows[] = {"......K", ".....KK", "K...KKK", "KK.KKK.", "KKKKK..", ".KKK...", "..K...."};
const char* const kCloseRows[] = {"KK....KK", ".KK..KK.", "..KKKK..", "...KK...", "..KKKK..", ".KK..KK.", "KK....KK"};
const char* const kMinimizeRows[] = {"......", "......", "......", "......", "......", "......", "......",
                                     "KKKKKK", "KKKKKK"};
const char* const kMaximizeRows[] = {"KKKKKKKKK", "KKKKKKKKK", "K.......K", "K.......K", "K.......K",
                                     "K.......K", "K.......K", "K.......K", "KKKKKKKKK"};
const char* const kHelpRows[] = {".KKKK.", "KK..KK", "....KK", "...KK.", "..KK..", "..KK..", "......",
                                 "..KK..", "..KK.."};
const char* const kRadioFrameRows[] = {
    "....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
    "SDWWWWWWWWLH", "SDWWWWWWWWLH", ".SDWWWWWWLH.", ".SLLWWWWLLH.", "..HHLLLLHH..", "....HHHH....",
};
const char* const kRadioDotRows[] = {".KK.", "KKKK", "KKKK", ".KK."};

} // namespace

const Glyph kArrowUp{7, 4, kArrowUpRows};
const Glyph kArrowDown{7, 4, kArrowDownRows};
const Glyph kArrowLeft{4, 7, kArrowLeftRows};
const Glyph kArrowRight{4, 7, kArrowRightRows};
const Glyph kCheckMark{7, 7, kCheckRows};
const Glyph kClose{8, 7, kCloseRows};
const Glyph kMinimize{6, 9, kMinimizeRows};
const Glyph kMaximize{9, 9, kMaximizeRows};
const Glyph kHelp{6, 9, kHelpRows};
const Glyph kRadioFrame{12, 12, kRadioFrameRows};
const Glyph kRadioDot{4, 4, kRadioDotRows};

HFONT CreateDialogFont(int points, int weight, const char* face) {
    HDC screen = GetDC(0);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(0, screen);
    return CreateFontA(-MulDivRound(points, dpi, 72), 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

ScopedFont::ScopedFont(int points, int weight, const char* face) : font_(CreateDialogFont(points, weight, face)) {}

ScopedFont::~ScopedFont() {
    if (font_) DeleteObject(font_);
}

} // namespace user::look
