// What the parts of GDI32 share among themselves (never seen outside the library).
//
// gdi32.cpp owns the table of device contexts (kind, window, palette) and the display
// driver; the drawing side (objects, bitmaps, per-DC drawing state, rendering, text) keeps
// its own tables under its own recursive lock, Lock below. Lock order: the DC table's lock
// may be held while the drawing side's is taken, never the other way round, so the drawing
// side asks the DC table (DescribeDc, NewMemoryDc) only while it holds nothing.
#pragma once

#include <mutex>

#include "plat/bitmap.h"
#include "plat/gdi.h"
#include "win32/gdi.h"

// Every export of the drawing side, spliced into GDI32's module table.
#define GDI_DRAWING_EXPORTS                                                                            \
    MODULE_EXPORT_FN(0, BitBlt), MODULE_EXPORT_FN(0, CreateBitmap), MODULE_EXPORT_FN(0, CreateCompatibleBitmap), \
    MODULE_EXPORT_FN(0, CreateCompatibleDC), MODULE_EXPORT_FN(0, CreateDIBSection),                        \
    MODULE_EXPORT_FN(0, CreateFontA), MODULE_EXPORT_FN(0, CreateFontIndirectA), MODULE_EXPORT_FN(0, CreatePen), \
    MODULE_EXPORT_FN(0, CreateSolidBrush), MODULE_EXPORT_FN(0, DPtoLP), MODULE_EXPORT_FN(0, DrawTextA),   \
    MODULE_EXPORT_FN(0, Ellipse), MODULE_EXPORT_FN(0, FillRect), MODULE_EXPORT_FN(0, FrameRect),          \
    MODULE_EXPORT_FN(0, GetBkColor), MODULE_EXPORT_FN(0, GetBkMode), MODULE_EXPORT_FN(0, GetCurrentPositionEx), \
    MODULE_EXPORT_FN(0, GetMapMode), MODULE_EXPORT_FN(0, GetObjectA), MODULE_EXPORT_FN(0, GetObjectType), \
    MODULE_EXPORT_FN(0, GetPixel), MODULE_EXPORT_FN(0, GetStockObject), MODULE_EXPORT_FN(0, GetStretchBltMode), \
    MODULE_EXPORT_FN(0, GetSysColor), MODULE_EXPORT_FN(0, GetSysColorBrush), MODULE_EXPORT_FN(0, GetTextColor), \
    MODULE_EXPORT_FN(0, GetTextExtentPoint32A), MODULE_EXPORT_FN(0, GetTextExtentPointA),                  \
    MODULE_EXPORT_FN(0, GetTextMetricsA), MODULE_EXPORT_FN(0, GetViewportOrgEx), MODULE_EXPORT_FN(0, GetWindowOrgEx), \
    MODULE_EXPORT_FN(0, LPtoDP), MODULE_EXPORT_FN(0, LineTo), MODULE_EXPORT_FN(0, MoveToEx),               \
    MODULE_EXPORT_FN(0, PatBlt), MODULE_EXPORT_FN(0, Polyline), MODULE_EXPORT_FN(0, Rectangle),           \
    MODULE_EXPORT_FN(0, SelectObject), MODULE_EXPORT_FN(0, SetBkColor), MODULE_EXPORT_FN(0, SetBkMode),   \
    MODULE_EXPORT_FN(0, SetMapMode), MODULE_EXPORT_FN(0, SetPixel), MODULE_EXPORT_FN(0, SetStretchBltMode), \
    MODULE_EXPORT_FN(0, SetSysColors), MODULE_EXPORT_FN(0, SetTextColor), MODULE_EXPORT_FN(0, SetViewportOrgEx), \
    MODULE_EXPORT_FN(0, SetWindowOrgEx), MODULE_EXPORT_FN(0, StretchBlt), MODULE_EXPORT_FN(0, TextOutA),

namespace gdi {

// ---- the DC table (gdi32.cpp) ---------------------------------------------------------------------
enum class DcKind { Common, Created, Memory }; // released with ReleaseDC / deleted with DeleteDC (both)

// A new memory DC in the DC table.
HDC NewMemoryDc();
// FALSE for a handle that names no DC.
bool DescribeDc(HDC dc, DcKind* kind, HWND* window);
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
std::recursive_mutex& Mutex();
struct Lock {
    std::lock_guard<std::recursive_mutex> g{Mutex()};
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
HBITMAP NewBitmap(int width, int height, int bpp, const void* pixels, UINT stride, const DWORD* palette,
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
bool PenOf(HPEN pen, COLORREF* color, int* width);
bool FontOf(HFONT font, FontMetrics* metrics);
bool IsDrawingObject(HGDIOBJ object, ObjKind kind);
HGDIOBJ StockObjectHandle(int index);
UINT DrawingObjectCount(ObjKind kind);
void ResetSysColors();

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
};

// The DC's drawing state, made on first use; nullptr for a bad handle (last error set).
// Must be called without Lock held; returns with the state valid until the next call that may
// release the DC. Callers then take Lock and look it up again with StateLocked.
bool EnsureState(HDC dc);
DcState* StateLocked(HDC dc);
// Where drawing on the DC lands: the selected bitmap of a memory DC, the surface a test gave
// the window, or nothing (false).
bool TargetOf(const DcState& s, PixelView* view);
bool Recorded(const DcState& s); // a window or screen DC: every drawing call is recorded
void Record(const DcState& s, PlatGdiRecord record);
POINT ToDevice(const DcState& s, POINT logical);
POINT ToLogical(const DcState& s, POINT device);
// Is the object selected into some DC?
bool SelectedAnywhere(HGDIOBJ object);

// ---- raster operations (gdi_draw.cpp) --------------------------------------------------------------
// The ternary raster operation (the ROP code's index byte) on 24-bit colours.
COLORREF Rop3(BYTE rop, COLORREF pattern, COLORREF source, COLORREF dest);
// Fills a device rectangle of the target with the pattern colour under a raster operation.
void FillDevice(PixelView& target, RECT r, COLORREF pattern, BYTE rop);

} // namespace gdi
