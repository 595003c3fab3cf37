// Controls of GDI32 for the simulated machine, USER and tests: the screen's logical dots per
// inch, the record of drawing on window and screen DCs, where a window's DC lies on the
// screen, the screen's pixels, surfaces that take a window's drawing instead of the screen,
// and counts of live objects.
#pragma once

#include <stddef.h>

#include "win32/gdi.h"

#define PLATGDIAPI extern "C" __attribute__((visibility("default")))

// GetDeviceCaps(LOGPIXELSX/LOGPIXELSY) on every DC: 96 until set (120 is "large fonts").
PLATGDIAPI void PlatGdiSetLogPixels(int dpi);

// ---- the record of drawing on window and screen DCs ---------------------------------------------
// Every drawing call on a window or screen DC adds one record per thing drawn (a Polyline one
// per segment, DrawTextA one per line); text on any DC, memory DCs included, is recorded too.
// Coordinates are device coordinates of the DC.
#define PLAT_GDI_FILL 1      // FillRect, PatBlt: rect, brush, rop
#define PLAT_GDI_FRAME 2     // FrameRect: rect, brush
#define PLAT_GDI_RECTANGLE 3 // Rectangle: rect, pen, brush
#define PLAT_GDI_ELLIPSE 4   // Ellipse: rect, pen, brush
#define PLAT_GDI_LINE 5      // LineTo, Polyline: from (rect.left, rect.top) to (rect.right, rect.bottom), pen
#define PLAT_GDI_PIXEL 6     // SetPixel: (rect.left, rect.top), pen = the colour
#define PLAT_GDI_BLT 7       // BitBlt, StretchBlt: rect, source, sourceBitmap, rop
#define PLAT_GDI_TEXT 8      // TextOutA, DrawTextA: text at (rect.left, rect.top), rect its extent

struct PlatGdiRecord {
    UINT op;
    HDC dc;
    HWND window;       // the DC's window (0: the screen, or a memory DC's text)
    RECT rect;
    RECT source;       // blits: the source rectangle in the source DC's device coordinates
    HBITMAP sourceBitmap; // blits: the bitmap selected into the source DC (0: none)
    DWORD rop;
    COLORREF pen;      // CLR_INVALID: no outline
    COLORREF brush;    // CLR_INVALID: no fill
    COLORREF textColor;
    COLORREF bkColor;
    int bkMode;
    char text[256];
};

PLATGDIAPI UINT PlatGdiRecordCount(void);
PLATGDIAPI BOOL PlatGdiGetRecord(UINT index, PlatGdiRecord* record);
PLATGDIAPI void PlatGdiClearRecords(void);

// ---- the screen -----------------------------------------------------------------------------------
// Where a window's DC lies on the screen, told by the window manager (USER32 installs it when
// it loads): the device origin of the window's DC (its client area's top-left corner, or the
// window's with `wholeWindow`) and the rectangles of it that are visible, all in screen
// pixels. Writes up to `capacity` rectangles and sets `count` to how many there are; FALSE
// for a window it does not know (drawing on its DCs is then recorded only).
typedef BOOL (*PlatWindowPlacer)(HWND window, BOOL wholeWindow, POINT* origin, RECT* rects, UINT capacity,
                                 UINT* count);
PLATGDIAPI void PlatGdiSetWindowPlacer(PlatWindowPlacer placer);

// The screen as the display driver shows it, as 8-bit RGB rows from the top (an 8-bit
// screen's pixels through the system palette): `width` x `height` x 3 bytes into `rgb`.
// With `rgb` nullptr only the size is told. FALSE without a driver screen or when `size` is
// too small.
PLATGDIAPI BOOL PlatGdiReadScreen(int* width, int* height, BYTE* rgb, size_t size);

// ---- window surfaces --------------------------------------------------------------------------------
// Drawing on the DCs of `window` (0: the screen) renders into `bitmap` instead of the screen;
// the bitmap's (0, 0) is the DC's device origin. The bitmap stays the caller's: it must outlive the attachment.
// A bitmap of 0 detaches. FALSE for a bitmap that names nothing.
PLATGDIAPI BOOL PlatGdiSetWindowSurface(HWND window, HBITMAP bitmap);

// ---- objects -----------------------------------------------------------------------------------------
// Live objects of a type (OBJ_BRUSH, OBJ_PEN, OBJ_FONT, OBJ_BITMAP, OBJ_MEMDC; 0: all of them),
// stock objects not counted: what a caller forgot to delete shows here.
PLATGDIAPI UINT PlatGdiCountObjects(UINT type);

// Starts a test afresh: 96 dpi, the default system colours, no records, no surfaces.
PLATGDIAPI void PlatGdiReset(void);
