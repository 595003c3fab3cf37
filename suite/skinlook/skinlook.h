// skinlook: the common look of the applet's page and the feature pages: the tiled surface,
// the header artwork placed by page kind and screen resolution, three border controls and a
// few stock brushes and colours. Its users bind the drawing exports by name at run time
// (lookbind.h); nothing links the library.
#pragma once

#include "win32/gdi.h"
#include "win32/kernel.h"

// The third argument of DrawTopBitmaps; any other value draws the applet page's header.
#define PAGE_KIND_POINTER 1
#define PAGE_KIND_STATUS 2
#define PAGE_KIND_LANGUAGE 3
#define PAGE_KIND_RESOLUTION 4
#define PAGE_KIND_MONITOR 5
#define PAGE_KIND_ZOOM 6
#define PAGE_KIND_STOPBOX 7
#define PAGE_KIND_PLACEMENT 8
#define PAGE_KIND_HOTKEYS 9
#define PAGE_KIND_OPTIONS 10
#define PAGE_KIND_COLOR 11

// The border controls that dialog templates name for their frames.
#define LOOK_CLASS_RECESSED "Vnr_RecessedBorder"
#define LOOK_CLASS_RAISED "Vnr_RaisedBorder"
#define LOOK_CLASS_ETCHED "Vnr_EtchedBorder"

// Indexes of GetVeneerObject (brushes) and GetVeneerRGB (colours); only their low 16 bits count.
#define VENEER_BRUSH_WHITE 1
#define VENEER_BRUSH_GRAY 2
#define VENEER_BRUSH_LTGRAY 3
#define VENEER_RGB_BLACK 1
#define VENEER_RGB_LTGRAY 2
#define VENEER_RGB_GRAY 3
#define VENEER_RGB_WHITE 4

// The exports, and the types their users bind them with.
WINEXPORT BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved);
WINEXPORT void WINAPI DrawSurfaceArea(HDC dc, const RECT* rect);
WINEXPORT void WINAPI DrawTopBitmaps(HDC dc, const RECT* rect, UINT kind, UINT unused);
WINEXPORT HBRUSH WINAPI GetVeneerObject(UINT index);
WINEXPORT COLORREF WINAPI GetVeneerRGB(UINT index);
WINEXPORT BOOL WINAPI GetVeneerMode(UINT value);
WINEXPORT BOOL WINAPI FarEastWindowsDetected(void);

typedef void(WINAPI* DRAWSURFACEAREAPROC)(HDC dc, const RECT* rect);
typedef void(WINAPI* DRAWTOPBITMAPSPROC)(HDC dc, const RECT* rect, UINT kind, UINT unused);
typedef HBRUSH(WINAPI* GETVENEEROBJECTPROC)(UINT index);
typedef COLORREF(WINAPI* GETVENEERRGBPROC)(UINT index);
typedef BOOL(WINAPI* GETVENEERMODEPROC)(UINT value);
typedef BOOL(WINAPI* FAREASTWINDOWSDETECTEDPROC)(void);
