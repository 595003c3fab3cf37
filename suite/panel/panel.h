// panel: the suite's Control Panel applet. In the Control Panel it answers the applet
// protocol and asks the resident program to open the sheet; in the resident program its
// DisplaySheet assembles and shows the "Lumetra IV" property sheet from its own page and one
// page per installed feature library.
#pragma once

#include "resident_window.h"
#include "win32/cpl.h"
#include "win32/prsht.h"

// The applet's resources.
#define PANEL_ICON 400
#define PANEL_STRING_NAME 401      // "Lumetra IV": the applet's name and the sheet's caption
#define PANEL_STRING_INFO 1110
#define PANEL_STRING_HELP_FILE 161
#define PANEL_STRING_WEB_SITE 1111 // the maker's web site the own page opens
#define PANEL_CURSOR_HAND 120
#define PANEL_PICTURE_LINK 1038    // the own page's picture that links to the web site
#define PANEL_DIALOG_LARGE 101     // the own page's templates: other resolutions,
#define PANEL_DIALOG_SMALL 104     // 96 dpi,
#define PANEL_DIALOG_FAREAST_SMALL 107 // Far East at 96 dpi,
#define PANEL_DIALOG_FAREAST_LARGE 108 // Far East at other resolutions
// The own page's identity pictures.
#define PANEL_BITMAP_TITLE 111      // the emblem and "Lumetra IV"
#define PANEL_BITMAP_TAGLINE 112    // what the suite is, and whose
#define PANEL_BITMAP_BOARD 113      // the board
#define PANEL_BITMAP_FAMILY 114     // the board family's name
#define PANEL_BITMAP_SYSTEMS 115    // the systems it runs on
#define PANEL_BITMAP_INTERFACES 116 // the interfaces it brings
#define PANEL_BITMAP_MAKER 117      // the maker's mark
#define PANEL_BITMAP_LINK 119       // the maker's site, the picture PANEL_PICTURE_LINK

// Pages of the sheet: the applet's own and up to 13 of features.
#define PANEL_MAX_PAGES 14

// Export ordinals (bound by name).
#define PANEL_ORD_CPLAPPLET 1
#define PANEL_ORD_DISPLAYSHEET 2

WINEXPORT LONG APIENTRY CPlApplet(HWND window, UINT message, LPARAM lParam1, LPARAM lParam2);
// 1 when the sheet ran; 0 when one was open already, when there was no page or the sheet failed.
WINEXPORT BOOL WINAPI DisplaySheet(HWND owner);
typedef BOOL(WINAPI* DISPLAYSHEETPROC)(HWND owner);

namespace panel {

// The library's entry: refuses to load while no resident window exists.
BOOL WINAPI Entry(HINSTANCE module, DWORD reason, LPVOID reserved);
HMODULE Module();
// The applet's instance count (CPL_INIT up, CPL_EXIT down), also the reference count its
// own page's record points at.
extern UINT g_instanceCount;

// The applet's own first page.
HPROPSHEETPAGE CreateOwnPage();

} // namespace panel
