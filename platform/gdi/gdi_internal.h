// What the parts of GDI32 share among themselves (never seen outside the library).
//
// gdi32.cpp owns the table of device contexts (kind, window, palette) and the display
// driver; the drawing side (objects, bitmaps, per-DC drawing state, rendering, text, the
// screen) keeps its own tables under its own recursive lock, Lock below. The DC table's lock
// comes before the drawing side's (plat/lock_order.h), so the drawing side asks the DC table
// (DescribeDc, NewMemoryDc) only while it holds nothing; and where a window's DC lies on the
// screen is asked of USER (PlaceDc) before the drawing side's lock is taken.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "plat/bitmap.h"
#include "plat/display.h"
#include "plat/gdi.h"
#include "plat/lock_order.h"
#include "win32/gdi.h"

// Every export of the drawing side, spliced into GDI32's module table.
#define GDI_DRAWING_EXPORTS                                                                            \
    MODULE_EXPORT_FN(0, BitBlt), MODULE_EXPORT_FN(0, CreateBitmap), MODULE_EXPORT_FN(0, CreateCompatibleBitmap), \
    MODULE_EXPORT_FN(0, CreateCompatibleDC), MODULE_EXPORT_FN(0, CreateDIBSection),                        \
    MODULE_EXPORT_FN(0, CreateFontA), MODULE_EXPORT_FN(0, CreateFontIndirectA), MODULE_EXPORT_FN(0, CreatePen), \
    MODULE_EXPORT_FN(0, CreateSolidBrush), MODULE_EXPORT_FN(0, DPtoLP), MODULE_EXPORT_FN(0, DrawTextA),   \
    MODULE_EXPORT_FN(0, Ellipse), MODULE_EXPORT_FN(0, FillRect), MODULE_EXPORT_FN(0, FrameRect),          \
    MODULE_EXPORT_FN(0, GetBkColor), MODULE_EXPORT_FN(0, GetBkMode), MODULE_EXPORT_FN(0, GetClipBox), MODULE_EXPORT_FN(0, GetCurrentPositionEx), \
    MODULE_EXPORT_FN(0, GetMapMode), MODULE_EXPORT_FN(0, GetObjectA), MODULE_EXPORT_FN(0, GetObjectType), \
    MODULE_EXPORT_FN(0, GetPixel), MODULE_EXPORT_FN(0, GetStockObject), MODULE_EXPORT_FN(0, GetStretchBltMode), \
    MODULE_EXPORT_FN(0, GetSysColor), MODULE_EXPORT_FN(0, GetSysColorBrush), MODULE_EXPORT_FN(0, GetTextColor), \
    MODULE_EXPORT_FN(0, GetTextExtentPoint32A), MODULE_EXPORT_FN(0, GetTextExtentPointA),                  \
    MODULE_EXPORT_FN(0, GetTextMetricsA), MODULE_EXPORT_FN(0, GetViewportOrgEx), MODULE_EXPORT_FN(0, GetWindowOrgEx), \
    MODULE_EXPORT_FN(0, IntersectClipRect), MODULE_EXPORT_FN(0, GetROP2), MODULE_EXPORT_FN(0, LPtoDP), MODULE_EXPORT_FN(0, LineTo), MODULE_EXPORT_FN(0, MoveToEx),               \
    MODULE_EXPORT_FN(0, PatBlt), MODULE_EXPORT_FN(0, Polyline), MODULE_EXPORT_FN(0, Rectangle),           \
    MODULE_EXPORT_FN(0, SelectObject), MODULE_EXPORT_FN(0, SetBkColor), MODULE_EXPORT_FN(0, SetBkMode),   \
    MODULE_EXPORT_FN(0, SetMapMode), MODULE_EXPORT_FN(0, SetPixel), MODULE_EXPORT_FN(0, SetROP2), MODULE_EXPORT_FN(0, SetStretchBltMode), \
    MODULE_EXPORT_FN(0, SetSysColors), MODULE_EXPORT_FN(0, SetTextColor), MODULE_EXPORT_FN(0, SetViewportOrgEx), \
    MODULE_EXPORT_FN(0, SetWindowOrgEx), MODULE_EXPORT_FN(0, StretchBlt), MODULE_EXPORT_FN(0, TextOutA),

namespace gdi {

// ---- the DC table (gdi32.cpp) ---------------------------------------------------------------------
enum class DcKind { Common, Created, Memory }; // released with ReleaseDC / deleted with DeleteDC (both)

// A new memory DC in the DC table.
HDC NewMemoryDc();
// FALSE for a handle that names no DC. `wholeWindow`: a window DC of GetWindowDC, whose
// origin is the window's top-left corner rather than its client area's.
bool DescribeDc(HDC dc, DcKind* kind, HWND* window, bool* wholeWindow = nullptr);
HPALETTE DefaultPaletteHandle();

// ---- called by the DC table ---------------------------------------------------------------------
// The DC went away: its drawing state goes, and what it had selected is free again.
void ForgetDc(HDC dc);
// DeleteObject of a handle that is not a palette (sets the last error when it names nothing).
BOOL DeleteDrawingObject(HGDIOBJ object);
// GetCurrentObject for every type but OBJ_PAL.
HGDIOBJ CurrentDrawingObject(HDC dc, UINT type);
// GetDeviceCaps(LOGPIXELSX/LOGPIXELSY): a setting of the machine, not of the driver.
int LogPixels();

// ---- the drawing side's lock ---------------------------------------------------------------------
using DrawingMutex = plat::CheckedLock<std::recursive_mutex>;
DrawingMutex& Mutex();
struct Lock {
    std::lock_guard<DrawingMutex> g{Mutex()};
};

// ---- bitmaps (gdi_bitmaps.cpp) -------------------------------------------------------------------
// A bitmap seen as pixels; valid while Lock is held and the bitmap lives.
struct PixelView {
    int width = 0, height = 0, bpp = 0;
    UINT stride = 0;
    BYTE* bits = nullptr;
    bool bottomUp = false; // a bottom-up DIB section: row 0 in memory is the bottom row
    bool mono = false;     // 1 bit per pixel without a colour table: 0 black, 1 white
    bool rgb555 = false;   // 16 bits as 5-5-5 (DIB sections) rather than 5-6-5
    const DWORD* palette = nullptr; // 0x00RRGGBB
    UINT paletteCount = 0;
    // The last colour looked up in the palette and its index: fills ask once per pixel.
    mutable COLORREF cachedColor = CLR_INVALID;
    mutable UINT cachedIndex = 0;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    COLORREF Get(int x, int y) const;
    void Put(int x, int y, COLORREF color);
    // The colour the bitmap stores for `color` (nearest colour-table entry at 8 bits and less,
    // 5-6-5 at 16 bits).
    COLORREF Representable(COLORREF color) const;
};

// Under Lock. FALSE for a handle that names no bitmap.
bool ViewBitmap(HBITMAP bitmap, PixelView* view);
bool IsBitmap(HBITMAP bitmap);
// The 1 x 1 monochrome bitmap every memory DC starts with; never deleted.
HBITMAP StockBitmap();
bool IsStockBitmap(HBITMAP bitmap);
BOOL DeleteBitmapObject(HBITMAP bitmap);
UINT BitmapCount(); // not counting the stock bitmap
// 0, with the last error set, for a depth or size GDI does not make (PlatPictureSizeError).
HBITMAP NewBitmap(int64_t width, int64_t height, int bpp, const void* pixels, UINT stride, const DWORD* palette,
                  UINT paletteCount, bool bottomUp, bool dibSection);
// GetObjectA of a bitmap: a BITMAP record.
int DescribeBitmap(HBITMAP bitmap, int size, void* out);

// ---- objects (gdi_objects.cpp) --------------------------------------------------------------------
enum class ObjKind { Brush, Pen, Font };
struct FontMetrics {
    int height, ascent, descent, internalLeading, aveWidth, maxWidth, weight;
    BYTE italic, underline, strikeOut, pitchAndFamily, charSet;
    char face[32];
};
// Under Lock. A solid colour, or CLR_INVALID for the null brush. FALSE for a bad handle
// (sys-colour values COLOR_x + 1 count as brushes).
bool BrushColor(HBRUSH brush, COLORREF* color);
// A pen: FALSE for a bad handle; `color` CLR_INVALID for the null pen.
bool PenOf(HPEN pen, COLORREF* color, int* width, int* style = nullptr);
bool FontOf(HFONT font, FontMetrics* metrics);
bool IsDrawingObject(HGDIOBJ object, ObjKind kind);
HGDIOBJ StockObjectHandle(int index);
UINT DrawingObjectCount(ObjKind kind);
void ResetSysColors();

// ---- where a DC draws (gdi_dc.cpp, gdi_screen.cpp) ----------------------------------------------------
// A view of pixels in the device coordinates of a DC: device (0, 0) lies at `origin` of the
// view, and only the `clip` rectangles (device coordinates) may be drawn when `clipped`.
struct Target {
    PixelView view;
    POINT origin{0, 0};
    bool clipped = false;
    std::vector<RECT> clip;

    bool Inside(int x, int y) const;
    COLORREF Get(int x, int y) const { return view.Get(x + origin.x, y + origin.y); }
    void Put(int x, int y, COLORREF c) { view.Put(x + origin.x, y + origin.y, c); }
    COLORREF Representable(COLORREF c) const { return view.Representable(c); }
    // Calls fn(RECT) for each part of the device rectangle `r` that may be drawn.
    template <typename Fn>
    void ForEach(const RECT& r, Fn fn) const {
        const RECT bounds{-origin.x, -origin.y, view.width - origin.x, view.height - origin.y};
        auto cut = [&](const RECT& a) {
            RECT p{std::max(std::max(r.left, a.left), bounds.left), std::max(std::max(r.top, a.top), bounds.top),
                   std::min(std::min(r.right, a.right), bounds.right),
                   std::min(std::min(r.bottom, a.bottom), bounds.bottom)};
            if (p.left < p.right && p.top < p.bottom) fn(p);
        };
        if (!clipped) return cut(bounds);
        for (const RECT& c : clip) cut(c);
    }
    // Narrows the clip to a device rectangle.
    void IntersectClip(const RECT& r);
};

// Where a window or screen DC lies on the screen, asked of USER before the drawing lock
// is taken: the device origin and the visible rectangles in screen pixels.
struct Placement {
    bool onScreen = false; // a window or screen DC (not a memory DC)
    bool clipped = false;  // a window's DC: only `visible` may be drawn
    POINT origin{0, 0};
    std::vector<RECT> visible;
};
Placement PlaceDc(HDC dc);

// ---- the screen (gdi_screen.cpp) ---------------------------------------------------------------------
// Under the DC table's lock: the driver GDI draws through, and the system palette that an
// 8-bit screen's pixels index.
void SetScreenDriver(const DisplayDriverHooks* hooks);
void SetScreenPalette(const PALETTEENTRY* entries, UINT count);
// Under Lock, within a ScreenHold: the screen as a view of pixels; false without a driver
// that has one.
bool ScreenView(PixelView* view);

// ---- text (gdi_font.cpp) -----------------------------------------------------------------------------
// Draws the glyphs of `text` in the text colour, one cell of the font's metrics per
// character from the device point `at`, within `clip` when given. The character at
// `underline` (-1: none) gets the mnemonic's underline.
void DrawGlyphs(Target& target, POINT at, const std::string& text, const FontMetrics& m, COLORREF color,
                const RECT* clip, int underline);

// ---- per-DC drawing state (gdi_dc.cpp) -------------------------------------------------------------
struct DcState {
    HDC dc = 0;
    bool memory = false;
    HWND window = 0;
    HBITMAP bitmap = 0; // selected (memory DC)
    HBRUSH brush = 0;
    HPEN pen = 0;
    HFONT font = 0;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int mapMode = MM_TEXT;
    int stretchMode = BLACKONWHITE;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT position{0, 0}; // logical
    int rop2 = R2_COPYPEN;
    bool hasClip = false; // IntersectClipRect narrowed the DC to `clipRect`
    RECT clipRect{};      // device coordinates
};

// The DC's drawing state, made on first use; nullptr for a bad handle (last error set).
// Must be called without Lock held; returns with the state valid until the next call that may
// release the DC. Callers then take Lock and look it up again with StateLocked.
bool EnsureState(HDC dc);
DcState* StateLocked(HDC dc);
// Where drawing on the DC lands: the selected bitmap of a memory DC, the surface a test gave
// the window, the screen where `place` puts a window or screen DC, or nothing (false).
bool TargetOf(const DcState& s, const Placement& place, Target* target);
bool Recorded(const DcState& s); // a window or screen DC: every drawing call is recorded
bool DrawsOnOwnSurface(const DcState& s); // a window's DC that draws on the surface a test gave it
void Record(const DcState& s, PlatGdiRecord record);
POINT ToDevice(const DcState& s, POINT logical);
POINT ToLogical(const DcState& s, POINT device);
// Is the object selected into some DC?
bool SelectedAnywhere(HGDIOBJ object);

// ---- raster operations (gdi_draw.cpp) --------------------------------------------------------------
// The ternary raster operation (the ROP code's index byte) on 24-bit colours.
COLORREF Rop3(BYTE rop, COLORREF pattern, COLORREF source, COLORREF dest);
// Fills a device rectangle of the target with the pattern colour under a raster operation.
void FillDevice(Target& target, RECT r, COLORREF pattern, BYTE rop);

// GDI draws on the screen (through a window's or the screen's DC) under the Win16 lock, as
// the Windows 95 GDI does: the chip draws there under the same lock (an OpenGL batch or
// swap, a DirectDraw call), and USER paints what a change of the layout uncovers under it.
// Taken before USER is asked where the DC lies (plat/lock_order.h); nothing for a memory DC.
// The whole screen's hold (a read of every pixel) also lets the display driver finish what
// it must before GDI reaches the screen (the board's driver waits until the chip is past its
// work); a DC's hold leaves that to the call, which knows the pixels it reaches
// (AwaitScreenArea). Either waits before the drawing side's lock: a call on a memory DC never
// waits for the chip, nor behind a call that does.
class ScreenHold {
public:
    ScreenHold(); // the whole screen
    explicit ScreenHold(HDC dc);
    ~ScreenHold();
    ScreenHold(const ScreenHold&) = delete;
    ScreenHold& operator=(const ScreenHold&) = delete;

private:
    bool held_ = false;
};

// The pixels a drawing call may reach on its DC, before its clip: a rectangle in the DC's
// logical coordinates, all of the DC, or none (a call that only asks, or measures).
struct CallArea {
    enum Kind { None, WholeDc, Logical } kind = WholeDc;
    RECT logical{};
    static CallArea Nothing() { return CallArea{None, {}}; }
    static CallArea Of(RECT r) { return CallArea{Logical, r}; }
};
// Within a ScreenHold of the DC and without the drawing side's lock: lets the display driver
// wait until the chip is past its work on the screen pixels the call may reach (the area
// within the DC's clip and the window's visible rectangles); nothing when it reaches none.
// True when it reaches some.
bool AwaitScreenArea(HDC dc, const Placement& place, const CallArea& area);

// One drawing call on a DC: the Win16 lock for a DC on the screen, where the DC lies on the
// screen (asked before the drawing side's lock), the driver's wait for the chip's work on the
// pixels the call may reach, the lock, the DC's state and its target.
struct DrawingCall {
    ScreenHold screen;
    Placement place;
    bool reachesScreen;
    Lock lock;
    DcState* s = nullptr;
    Target target;
    bool render = false;

    explicit DrawingCall(HDC dc, const CallArea& area = CallArea{})
        : screen(dc), place(PlaceDc(dc)), reachesScreen(AwaitScreenArea(dc, place, area)) {
        s = StateLocked(dc);
        if (s) render = TargetOf(*s, place, &target);
    }
};

} // namespace gdi
