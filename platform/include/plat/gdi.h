// Controls of GDI32 for the simulated machine and for tests: the screen's logical dots per
// inch, the record of drawing on window and screen DCs, surfaces that make a window's
// drawing real pixels, and counts of live objects.
#pragma once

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

// ---- window surfaces --------------------------------------------------------------------------------
// Drawing on the DCs of `window` (0: the screen) also renders into `bitmap`, whose (0, 0) is
// the DC's device origin. The bitmap stays the caller's: it must outlive the attachment.
// A bitmap of 0 detaches. FALSE for a bitmap that names nothing.
PLATGDIAPI BOOL PlatGdiSetWindowSurface(HWND window, HBITMAP bitmap);

// ---- objects -----------------------------------------------------------------------------------------
// Live objects of a type (OBJ_BRUSH, OBJ_PEN, OBJ_FONT, OBJ_BITMAP, OBJ_MEMDC; 0: all of them),
// stock objects not counted: what a caller forgot to delete shows here.
PLATGDIAPI UINT PlatGdiCountObjects(UINT type);

// Starts a test afresh: 96 dpi, the default system colours, no records, no surfaces.
PLATGDIAPI void PlatGdiReset(void);
