// A module's resources, declared in code next to the module and handed to the loader with
// DECLARE_MODULE_WITH_RESOURCES. USER32 reads them: LoadStringA, DialogBoxParamA and
// CreateDialogParamA, LoadMenuA, LoadBitmapA, LoadIconA, LoadCursorA, CopyImage.
//
// Every entry is named either by number (`name` nullptr) or by name (compared ignoring
// case). A caller's MAKEINTRESOURCE(n) or "#n" finds the numbered entry n.
//
//   const ResString kStrings[] = {{16, "Lumetra NT"}, {17, "2.50"}};
//   const ModuleResources kResources = {RES_LIST(kStrings)};
//   DECLARE_MODULE_WITH_RESOURCES("RESIDENTNT.EXE", nullptr, &kResources, ...)
#pragma once

#include "win32/base.h"

struct ResString {
    UINT id;
    const char* text;
};

// One control of a dialog template. Coordinates are dialog units. WS_CHILD is always
// added. The text of an SS_ICON or SS_BITMAP static names the icon or bitmap of the
// dialog's module ("#120" or a name).
struct ResDialogItem {
    const char* className; // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or registered
    int id;
    const char* text;
    DWORD style;
    short x, y, cx, cy;
    DWORD exStyle;
};

struct ResDialog {
    UINT id;
    const char* name;
    DWORD style; // DS_SETFONT is implied when fontName is set
    DWORD exStyle;
    short x, y, cx, cy;
    const char* caption;
    const char* fontName; // nullptr: the system font
    WORD fontSize;        // points
    const ResDialogItem* items;
    size_t itemCount;
    const char* className; // nullptr: the dialog class
};

// A menu item; a popup (MF_POPUP) lists its own items.
struct ResMenuItem {
    UINT flags; // MF_STRING, MF_SEPARATOR, MF_POPUP, MF_GRAYED, MF_CHECKED, MF_DEFAULT ...
    UINT id;
    const char* text;
    const ResMenuItem* items;
    size_t itemCount;
};

struct ResMenu {
    UINT id;
    const char* name;
    const ResMenuItem* items;
    size_t itemCount;
};

// Pixels run top row first; each row is padded to a multiple of 4 bytes. Up to 8 bits per
// pixel a pixel indexes the palette (0x00RRGGBB entries); 16 bits are 5-6-5; 24 bits are
// blue, green, red; 32 bits are blue, green, red, unused.
struct ResBitmap {
    UINT id;
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    const void* pixels;
    const DWORD* palette;
    UINT paletteCount;
};

// Icons and cursors: their size and their picture: `height` rows of `width` characters, top
// row first, each a digit 0-9 or A-F naming a colour of the standard 16-colour palette (0 black,
// 1 maroon, 2 green, 3 olive, 4 navy, 5 purple, 6 teal, 7 silver, 8 grey, 9 red, A lime, B yellow,
// C blue, D fuchsia, E aqua, F white) or '.' where the mask lets what lies under it show.
// Without a picture the icon is all mask. An icon may also have a small picture of 16 x 16
// rows: as on Windows, LoadIconA takes the picture nearest the system's icon size and a copy
// made from the resource at another size (CopyImage with LR_COPYFROMRESOURCE, as the
// notification area takes its small icons) the one nearest that size. A cursor's hot spot is
// the pixel (hotX, hotY) of its picture.
struct ResIcon {
    UINT id;
    const char* name;
    int width;
    int height;
    const char* const* picture;
    const char* const* smallPicture;
    int hotX, hotY;
};

struct ModuleResources {
    const ResString* strings;
    size_t stringCount;
    const ResDialog* dialogs;
    size_t dialogCount;
    const ResMenu* menus;
    size_t menuCount;
    const ResBitmap* bitmaps;
    size_t bitmapCount;
    const ResIcon* icons;
    size_t iconCount;
    const ResIcon* cursors;
    size_t cursorCount;
};

#define RES_LIST(array) array, sizeof(array) / sizeof((array)[0])
#define RES_NONE nullptr, 0
