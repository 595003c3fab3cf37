// Fills, frames, rectangles, ellipses, lines, pixels and blits. Each call works in device
// coordinates of its DC: it renders into the DC's target when it has one (the selected
// bitmap of a memory DC, a window's test surface, the screen) and records itself on window
// and screen DCs. Everything is clipped to the target's pixels and clip rectangles.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi_internal.h"
#include "plat/guarded.h"
#include "win32/kernel.h"

namespace gdi {

// Each bit k of rop gives the result for one combination of inputs: pattern bit (k & 4), source
// bit (k & 2) and destination bit (k & 1). The loop ORs together the matching minterms across all
// 24 colour bits. For example, 0xF0 sets bits 4 to 7, whose minterms all have the pattern true, so
// their union is p.
COLORREF Rop3(BYTE rop, COLORREF p, COLORREF s, COLORREF d) {
    DWORD r = 0;
    for (int k = 0; k < 8; ++k) {
        if (!((rop >> k) & 1)) continue;
        r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    // Complementing an input sets the top byte, so it is masked off to keep a plain RGB value.
    return r & 0x00FFFFFF;
}

namespace {

// The binary raster operation of a pen: bit (2 x pen bit + destination bit) of mode - 1.
COLORREF Rop2(int mode, COLORREF p, COLORREF d) {
    // Raster mode m indexes a four-entry truth table as m - 1. For example, R2_COPYPEN is 13,
    // giving 12 (bits 2 and 3); both minterms have the pen true, so the result is p.
    const DWORD bits = (DWORD)(mode - 1);
    DWORD r = 0;
    for (int k = 0; k < 4; ++k) {
        if (!((bits >> k) & 1)) continue;
        r |= ((k & 2) ? p : ~p) & ((k & 1) ? d : ~d);
    }
    return r & 0x00FFFFFF;
}

// The source is ignored exactly when each result bit equals the bit two places above it, that is,
// flipping only the source bit never changes the result; 0x33 picks the entries with the source
// clear. PATCOPY 0xF0 gives (0x3C ^ 0xF0) & 0x33 = 0, while SRCCOPY 0xCC gives 0x33.
bool UsesSource(BYTE rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
// This is the same test for the pattern, which is bit 2 of the index, so the shift is 4 and the
// mask 0x0F.
bool UsesPattern(BYTE rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
// This is the same test for the destination, which is bit 0 of the index, so the shift is 1 and
// the mask 0x55.
bool UsesDest(BYTE rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }
// The ternary code sits in bits 16 to 23 of a raster-operation DWORD, so SRCCOPY 0x00CC0020 gives
// 0xCC.
BYTE Rop3Of(DWORD rop) { return (BYTE)(rop >> 16); }
constexpr BYTE kPatCopy = 0xF0;

RECT Normalized(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The corners are mapped separately and left unsorted, so a flipping mapping yields a reversed
// rectangle. StretchBlt reads the signs of these extents to decide on mirroring.
RECT DeviceRect(const DcState& s, int left, int top, int right, int bottom) {
    POINT a = ToDevice(s, POINT{left, top}), b = ToDevice(s, POINT{right, bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

// Pen and brush start as CLR_INVALID; each caller fills in only the ones its operation uses.
PlatGdiRecord NewRecord(UINT op, const DcState& s, RECT rect) {
    PlatGdiRecord r{};
    r.op = op;
    r.rect = rect;
    r.pen = CLR_INVALID;
    r.brush = CLR_INVALID;
    r.textColor = s.textColor;
    r.bkColor = s.bkColor;
    r.bkMode = s.bkMode;
    return r;
}

// The result stays CLR_INVALID unless BrushColor writes a colour.
COLORREF SelectedBrush(const DcState& s) {
    COLORREF c = CLR_INVALID;
    BrushColor(s.brush, &c);
    return c;
}

// How a pen puts its pixels: its colour, width, dots and binary raster operation.
struct PenInk {
    COLORREF color;
    int width = 1;
    bool dotted = false;
    int rop2 = R2_COPYPEN;
};

void Plot(Target& v, int x, int y, const PenInk& ink) {
    if (!v.Inside(x, y)) return;
    // The copy mode skips reading the destination; every other mode combines the pen with the
    // current pixel.
    v.Put(x, y, ink.rop2 == R2_COPYPEN ? ink.color : Rop2(ink.rop2, ink.color, v.Get(x, y)));
}

// A pen's dot: a square of its width around the point.
void Stamp(Target& v, int x, int y, const PenInk& ink) {
    if (ink.width <= 1) return Plot(v, x, y, ink);
    // The square is centred with any extra pixel on the right and bottom: width 3 covers -1..1,
    // and width 4 gives from = -1 and covers -1..2.
    const int from = -(ink.width - 1) / 2;
    for (int dy = 0; dy < ink.width; ++dy)
        for (int dx = 0; dx < ink.width; ++dx) Plot(v, x + from + dx, y + from + dy, ink);
}

// From a to b, leaving out b; a dotted pen draws the first pixel and every other one after.
void Line(Target& v, POINT a, POINT b, const PenInk& ink) {
    // This is Bresenham's algorithm in 64 bits, so the coordinate differences cannot overflow.
    // Because the loop stops on reaching b, a == b draws nothing. For example, (0,0) to (3,1)
    // plots (0,0), (1,0) and (2,1).
    int64_t x = a.x, y = a.y;
    const int64_t dx = std::abs((int64_t)b.x - a.x), dy = -std::abs((int64_t)b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int64_t err = dx + dy;
    for (int64_t step = 0; x != b.x || y != b.y; ++step) {
        // The dot pattern follows the step count, not the distance, so diagonal dots lie farther
        // apart.
        if (!ink.dotted || !(step & 1)) Stamp(v, (int)x, (int)y, ink);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The ellipse inscribed in the device rectangle r (right and bottom excluded), shrunk by
// `inset` pixels on every side.
bool InEllipse(const RECT& r, int x, int y, double inset) {
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
    const double a = (r.right - r.left) / 2.0 - inset, b = (r.bottom - r.top) / 2.0 - inset;
    // An inset at least half the width or height leaves no ellipse.
    if (a <= 0 || b <= 0) return false;
    // The centre is the middle of the pixel range: for left 0 and right 4, cx is 1.5 and a is 2,
    // so pixel 0 sits at nx = -0.75.
    const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    const double nx = (x - cx) / a, ny = (y - cy) / b;
    return nx * nx + ny * ny <= 1.0;
}

} // namespace

void FillDevice(Target& v, RECT r, COLORREF pattern, BYTE rop) {
    // The colour is converted once to what the target can hold. ForEach then visits only the parts
    // of r that the clipping leaves.
    const COLORREF p = v.Representable(pattern);
    v.ForEach(r, [&](const RECT& part) {
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                v.Put(x, y, rop == kPatCopy ? p : Rop3(rop, p, 0, UsesDest(rop) ? v.Get(x, y) : 0));
    });
}

} // namespace gdi

using namespace gdi;

namespace {

bool Fill(HDC dc, RECT logical, HBRUSH brush, UINT op) {
    if (!EnsureState(dc)) return false;
    DrawingCall d(dc, CallArea::Of(logical));
    if (!d.s) return false;
    COLORREF color;
    if (!BrushColor(brush, &color)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The rectangle is not normalized here, so a rectangle that is reversed in device space is
    // still recorded but draws nothing.
    RECT r = DeviceRect(*d.s, logical.left, logical.top, logical.right, logical.bottom);
    if (Recorded(*d.s)) {
        PlatGdiRecord rec = NewRecord(op, *d.s, r);
        rec.brush = color;
        rec.rop = PATCOPY;
        Record(*d.s, rec);
    }
    // Recording happens before this check, so empty rectangles and brushes without a colour still
    // leave a record.
    if (!d.render || color == CLR_INVALID || r.left >= r.right || r.top >= r.bottom) return true;
    if (op == PLAT_GDI_FILL) {
        FillDevice(d.target, r, color, kPatCopy);
    } else {
        // A frame is four one-pixel strips along the edges; the corners are painted twice, which
        // pattern copy makes harmless.
        FillDevice(d.target, RECT{r.left, r.top, r.right, r.top + 1}, color, kPatCopy);
        FillDevice(d.target, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color, kPatCopy);
        FillDevice(d.target, RECT{r.left, r.top, r.left + 1, r.bottom}, color, kPatCopy);
        FillDevice(d.target, RECT{r.right - 1, r.top, r.right, r.bottom}, color, kPatCopy);
    }
    return true;
}

enum class Shape { Rectangle, Ellipse };

BOOL DrawShape(HDC dc, int left, int top, int right, int bottom, Shape shape) {
    if (!EnsureState(dc)) return FALSE;
    DrawingCall d(dc, CallArea::Of(RECT{left, top, right, bottom}));
    if (!d.s) return FALSE;
    COLORREF pen = CLR_INVALID, brush = SelectedBrush(*d.s);
    int width = 1;
    PenOf(d.s->pen, &pen, &width);
    RECT r = Normalized(DeviceRect(*d.s, left, top, right, bottom));
    if (Recorded(*d.s)) {
        PlatGdiRecord rec = NewRecord(shape == Shape::Rectangle ? PLAT_GDI_RECTANGLE : PLAT_GDI_ELLIPSE, *d.s, r);
        rec.pen = pen;
        rec.brush = brush;
        Record(*d.s, rec);
    }
    if (!d.render) return TRUE;
    // Without a pen the figure loses its right column and bottom row.
    const int outline = pen == CLR_INVALID ? 0 : width;
    if (!outline) {
        // For example, Rectangle(0,0,10,10) with a null pen covers pixels 0 to 8 in each
        // direction.
        r.right -= 1;
        r.bottom -= 1;
    }
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    if (shape == Shape::Rectangle) {
        // The brush fills only what the pen leaves. A pen of width 2 on 0..10 gives an inner area
        // of 2..8.
        RECT inner{r.left + outline, r.top + outline, r.right - outline, r.bottom - outline};
        if (brush != CLR_INVALID && inner.left < inner.right && inner.top < inner.bottom)
            FillDevice(d.target, inner, brush, kPatCopy);
        if (outline) {
            // Wide pens stay inside the figure.
            FillDevice(d.target, RECT{r.left, r.top, r.right, std::min(r.top + outline, r.bottom)}, pen, kPatCopy);
            // The min and max keep each band inside r when the pen is wider than half the figure.
            FillDevice(d.target, RECT{r.left, std::max(r.bottom - outline, r.top), r.right, r.bottom}, pen, kPatCopy);
            FillDevice(d.target, RECT{r.left, r.top, std::min(r.left + outline, r.right), r.bottom}, pen, kPatCopy);
            FillDevice(d.target, RECT{std::max(r.right - outline, r.left), r.top, r.right, r.bottom}, pen, kPatCopy);
        }
        return TRUE;
    }
    // Colours for the ellipse are converted once. Pen and brush are put directly, without the DC's
    // binary raster operation.
    const COLORREF penColor = d.target.Representable(pen), brushColor = d.target.Representable(brush);
    d.target.ForEach(r, [&](const RECT& part) {
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) {
                if (!InEllipse(r, x, y, 0)) continue;
                // The outline: inside the figure, within the pen's width of a point outside it.
                bool edge = false;
                // The search looks for an outside point in the square of radius outline and stops
                // at the first one. With outline 0 it never runs, so every pixel gets the brush,
                // or stays untouched when the brush has no colour.
                for (int dy = -outline; dy <= outline && !edge && outline; ++dy)
                    for (int dx = -outline; dx <= outline && !edge; ++dx)
                        edge = !InEllipse(r, x + dx, y + dy, 0);
                if (edge) d.target.Put(x, y, penColor);
                else if (brush != CLR_INVALID) d.target.Put(x, y, brushColor);
            }
    });
    return TRUE;
}

// One line in device coordinates, recorded and rendered with the DC's pen.
void DeviceLine(DrawingCall& d, POINT a, POINT b) {
    PenInk ink{CLR_INVALID};
    int style = PS_SOLID;
    // When PenOf leaves the style untouched it stays PS_SOLID. Only PS_DOT draws dotted; every
    // other style draws solid.
    PenOf(d.s->pen, &ink.color, &ink.width, &style);
    if (Recorded(*d.s)) {
        PlatGdiRecord rec = NewRecord(PLAT_GDI_LINE, *d.s, RECT{a.x, a.y, b.x, b.y});
        rec.pen = ink.color;
        Record(*d.s, rec);
    }
    if (!d.render || ink.color == CLR_INVALID) return;
    ink.color = d.target.Representable(ink.color);
    ink.dotted = style == PS_DOT;
    ink.rop2 = d.s->rop2;
    Line(d.target, a, b, ink);
}

} // namespace

WINBASEAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) try {
    // A null rectangle fails without setting a last error.
    if (!rect) return 0;
    return Fill(dc, *rect, brush, PLAT_GDI_FILL) ? 1 : 0;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) try {
    if (!rect) return 0;
    return Fill(dc, *rect, brush, PLAT_GDI_FRAME) ? 1 : 0;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) try {
    const BYTE rop3 = Rop3Of(rop);
    // PatBlt has no source DC, so any operation that reads one is refused before the DC is
    // checked.
    if (UsesSource(rop3)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!EnsureState(dc)) return FALSE;
    DrawingCall d(dc, CallArea::Of(RECT{x, y, x + width, y + height}));
    if (!d.s) return FALSE;
    const COLORREF brush = SelectedBrush(*d.s);
    RECT r = Normalized(DeviceRect(*d.s, x, y, x + width, y + height));
    if (Recorded(*d.s)) {
        PlatGdiRecord rec = NewRecord(PLAT_GDI_FILL, *d.s, r);
        rec.brush = brush;
        rec.rop = rop;
        Record(*d.s, rec);
    }
    // An operation that reads the pattern draws nothing without a brush colour. Operations such as
    // inverting the destination still run, with 0 passed as the pattern.
    if (!d.render || (UsesPattern(rop3) && brush == CLR_INVALID)) return TRUE;
    FillDevice(d.target, r, brush == CLR_INVALID ? 0 : brush, rop3);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) try {
    return DrawShape(dc, left, top, right, bottom, Shape::Rectangle);
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) try {
    return DrawShape(dc, left, top, right, bottom, Shape::Ellipse);
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    if (!EnsureState(dc)) return FALSE;
    Lock lock;
    // Only the current position changes here, so the state lock is enough and no drawing call is
    // set up.
    DcState* s = StateLocked(dc);
    if (!s) return FALSE;
    if (previous) *previous = s->position;
    s->position = POINT{x, y};
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT position) {
    if (!EnsureState(dc)) return FALSE;
    Lock lock;
    DcState* s = StateLocked(dc);
    if (!s || !position) return FALSE;
    *position = s->position;
    return TRUE;
}

WINBASEAPI BOOL WINAPI LineTo(HDC dc, int x, int y) try {
    if (!EnsureState(dc)) return FALSE;
    DrawingCall d(dc);
    if (!d.s) return FALSE;
    // The stored position is logical and is mapped at drawing time, so a mapping changed after
    // MoveToEx moves both ends. The end point itself is left unpainted.
    DeviceLine(d, ToDevice(*d.s, d.s->position), ToDevice(*d.s, POINT{x, y}));
    // The position moves even when nothing was rendered or recorded.
    d.s->position = POINT{x, y};
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) try {
    if (!points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!EnsureState(dc)) return FALSE;
    DrawingCall d(dc);
    if (!d.s) return FALSE;
    // The current position stays unchanged. Because each segment leaves out its end, shared
    // vertices are painted once and the last point is never painted.
    for (int i = 1; i < count; ++i) DeviceLine(d, ToDevice(*d.s, points[i - 1]), ToDevice(*d.s, points[i]));
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) try {
    if (!EnsureState(dc)) return CLR_INVALID;
    DrawingCall d(dc, CallArea::Of(RECT{x, y, x + 1, y + 1}));
    if (!d.s) return CLR_INVALID;
    const POINT p = ToDevice(*d.s, POINT{x, y});
    color &= 0x00FFFFFF;
    if (Recorded(*d.s)) {
        PlatGdiRecord rec = NewRecord(PLAT_GDI_PIXEL, *d.s, RECT{p.x, p.y, p.x + 1, p.y + 1});
        rec.pen = color;
        Record(*d.s, rec);
    }
    // When nothing renders, the call succeeds only if the pixel was recorded.
    if (!d.render) return Recorded(*d.s) ? color : CLR_INVALID;
    if (!d.target.Inside(p.x, p.y)) return CLR_INVALID;
    d.target.Put(p.x, p.y, color);
    // Reading the pixel back returns the colour as the target actually holds it.
    return d.target.Get(p.x, p.y);
} catch (...) {
    return plat::CallFailed(CLR_INVALID);
}

WINBASEAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    if (!EnsureState(dc)) return CLR_INVALID;
    DrawingCall d(dc, CallArea::Of(RECT{x, y, x + 1, y + 1}));
    if (!d.s || !d.render) return CLR_INVALID;
    const POINT p = ToDevice(*d.s, POINT{x, y});
    return d.target.Inside(p.x, p.y) ? d.target.Get(p.x, p.y) : CLR_INVALID;
}

WINBASEAPI BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                                  int srcWidth, int srcHeight, DWORD rop) try {
    const BYTE rop3 = Rop3Of(rop);
    const bool withSource = UsesSource(rop3);
    if (!EnsureState(dst) || (withSource && !EnsureState(src))) return FALSE;
    // With no source, 0 is passed so that no screen is held.
    const ScreenHold sourceScreen(withSource ? src : 0);
    const Placement sourcePlace = withSource ? PlaceDc(src) : Placement{};
    if (withSource)
        AwaitScreenArea(src, sourcePlace, CallArea::Of(RECT{srcX, srcY, srcX + srcWidth, srcY + srcHeight}));
    DrawingCall d(dst, CallArea::Of(RECT{x, y, x + width, y + height}));
    DcState* ss = withSource ? StateLocked(src) : nullptr;
    if (!d.s || (withSource && !ss)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const RECT dr = DeviceRect(*d.s, x, y, x + width, y + height);
    const RECT sr = ss ? DeviceRect(*ss, srcX, srcY, srcX + srcWidth, srcY + srcHeight) : RECT{0, 0, 0, 0};
    const int64_t dw = (int64_t)dr.right - dr.left, dh = (int64_t)dr.bottom - dr.top;
    const int64_t sw = (int64_t)sr.right - sr.left, sh = (int64_t)sr.bottom - sr.top;
    // A zero source extent fails only for operations that read the source, since it would cause a
    // division by zero in the sampling below.
    if (withSource && (sw == 0 || sh == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT dn = Normalized(dr), sn = Normalized(sr);
    if (Recorded(*d.s)) {
        PlatGdiRecord rec = NewRecord(PLAT_GDI_BLT, *d.s, dn);
        rec.source = sn;
        rec.sourceBitmap = ss && ss->memory ? ss->bitmap : 0;
        rec.rop = rop;
        rec.brush = UsesPattern(rop3) ? SelectedBrush(*d.s) : CLR_INVALID;
        Record(*d.s, rec);
    }
    // A zero destination extent is still recorded but not drawn.
    if (!d.render || dw == 0 || dh == 0) return TRUE;

    Target source;
    const bool haveSource = ss && TargetOf(*ss, sourcePlace, &source);
    // A blit within one bitmap reads the source as it was before the blit.
    std::vector<BYTE> before;
    if (haveSource && source.view.bits == d.target.view.bits) {
        // The source is copied so that pixels already written by this blit are not read back as
        // source.
        before.assign(source.view.bits, source.view.bits + (size_t)source.view.stride * source.view.height);
        source.view.bits = before.data();
    }
    // Mirroring happens when the destination and source extents have opposite signs, for example
    // dw = -10 and sw = 10.
    const bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
    const int64_t aw = std::abs(dw), ah = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
    COLORREF pattern = SelectedBrush(*d.s);
    if (pattern == CLR_INVALID) pattern = 0;
    pattern = d.target.Representable(pattern);
    const COLORREF sourceBk = haveSource ? source.Representable(ss->bkColor) : 0;
    const bool sourceMono = haveSource && source.view.mono, targetMono = d.target.view.mono;

    d.target.ForEach(dn, [&](const RECT& part) {
        for (int py = part.top; py < part.bottom; ++py) {
            const int64_t j = (int64_t)py - dn.top;
            // Each target pixel samples the source pixel under its centre. When stretching 2 to 4
            // rows, rows j = 0..3 read 0, 0, 1, 1; when shrinking 4 to 2 rows, they read 1 and 3.
            int64_t sj = withSource ? (2 * j + 1) * ash / (2 * ah) : 0;
            if (mirrorY) sj = ash - 1 - sj;
            for (int px = part.left; px < part.right; ++px) {
                const int64_t i = (int64_t)px - dn.left;
                COLORREF s = 0;
                if (withSource) {
                    int64_t si = (2 * i + 1) * asw / (2 * aw);
                    if (mirrorX) si = asw - 1 - si;
                    const int64_t sx = sn.left + si, sy = sn.top + sj;
                    // Source pixels outside the source target stay 0.
                    if (haveSource && source.Inside((int)sx, (int)sy)) {
                        s = source.Get((int)sx, (int)sy);
                        // A set monochrome bit takes the destination DC's background colour and a
                        // clear bit its text colour. A colour source turns white where it matches
                        // its own DC's background and black elsewhere.
                        if (sourceMono && !targetMono) s = s ? d.s->bkColor : d.s->textColor;
                        else if (!sourceMono && targetMono) s = s == sourceBk ? 0xFFFFFF : 0;
                    }
                }
                const COLORREF dest = UsesDest(rop3) ? d.target.Get(px, py) : 0;
                d.target.Put(px, py, Rop3(rop3, pattern, s, dest));
            }
        }
    });
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                              DWORD rop) try {
    // The source takes the destination's size, so StretchBlt samples it one to one.
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
} catch (...) {
    return plat::CallFailed(FALSE);
}
