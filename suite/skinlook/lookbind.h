// The look library's binding that the applet and every page library carry, each its own
// copy (link the static library `lookbind`): the library handle and its six drawing entries,
// each null while unbound. Users check an entry before calling it.
#pragma once

#include "skinlook.h"

struct LookEntries {
    DRAWSURFACEAREAPROC DrawSurfaceArea;
    GETVENEEROBJECTPROC GetVeneerObject;
    GETVENEERRGBPROC GetVeneerRGB;
    GETVENEERMODEPROC GetVeneerMode;
    DRAWTOPBITMAPSPROC DrawTopBitmaps;
    FAREASTWINDOWSDETECTEDPROC FarEastWindowsDetected;
};

extern HMODULE g_lookLibrary; // 0 while not loaded
extern LookEntries g_look;

// Loads "skinlook.DLL" from the product directory (the folder GetLumetraDirectory names, by
// the same rule, so that users need not link hookfilter) without the system's error box, and
// binds the entries by name; an entry the library lacks stays null. TRUE when the library
// was loaded.
WORD LoadLookLibrary(void);
// Clears the entries and frees the library; TRUE.
BOOL FreeLookLibrary(void);
