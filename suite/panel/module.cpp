// The applet's resources and export table.
#include "panel.h"
#include "plat/module.h"
#include "plat/resources.h"

namespace {

const ResString kStrings[] = {
    {PANEL_STRING_HELP_FILE, "lumetra.hlp"},
    {PANEL_STRING_NAME, "Lumetra IV"},
    {PANEL_STRING_INFO, "Display utilities from Corvane"},
    {PANEL_STRING_WEB_SITE, "http://www.corvane.com/"},
};

// The identity pictures, drawn when the applet is built (suite/artwork/applet.cpp).
#include "panel_art.inc"

// The own page's templates, titled "Information": the suite's title across the top; the board
// on the left, its family, systems and interfaces on the right; a line of what the suite is;
// the maker's mark and the link to the maker's site. Positions in dialog units (the pictures
// keep their size in pixels).
#define PANEL_NAME_TEXT(id) "#" PANEL_NAME_DIGITS(id)
#define PANEL_NAME_DIGITS(id) #id
const DWORD kPicture = SS_BITMAP | WS_VISIBLE;
const ResDialogItem kItems[] = {
    {"STATIC", -1, PANEL_NAME_TEXT(PANEL_BITMAP_TITLE), kPicture, 6, 5, 0, 0, 0},
    {"STATIC", -1, PANEL_NAME_TEXT(PANEL_BITMAP_BOARD), kPicture, 6, 52, 0, 0, 0},
    {"STATIC", -1, PANEL_NAME_TEXT(PANEL_BITMAP_FAMILY), kPicture, 110, 52, 0, 0, 0},
    {"STATIC", -1, PANEL_NAME_TEXT(PANEL_BITMAP_SYSTEMS), kPicture, 110, 86, 0, 0, 0},
    {"STATIC", -1, PANEL_NAME_TEXT(PANEL_BITMAP_INTERFACES), kPicture, 110, 101, 0, 0, 0},
    {"STATIC", -1, PANEL_NAME_TEXT(PANEL_BITMAP_TAGLINE), kPicture, 6, 123, 0, 0, 0},
    {"STATIC", -1, PANEL_NAME_TEXT(PANEL_BITMAP_MAKER), kPicture, 6, 148, 0, 0, 0},
    {"STATIC", PANEL_PICTURE_LINK, PANEL_NAME_TEXT(PANEL_BITMAP_LINK), kPicture | SS_NOTIFY, 130, 155, 0, 0, 0},
};
#undef PANEL_NAME_TEXT
#undef PANEL_NAME_DIGITS
const DWORD kPageStyle = DS_CONTROL | WS_CHILD;
#define PAGE(id, cx, cy, font, size)                                                                      \
    ResDialog {                                                                                           \
        id, nullptr, kPageStyle, 0, 0, 0, cx, cy, "Information", font, size, kItems, sizeof kItems / sizeof kItems[0], \
            nullptr                                                                                       \
    }
const ResDialog kDialogs[] = {
    PAGE(PANEL_DIALOG_LARGE, 262, 220, "MS Sans Serif", 8),
    PAGE(PANEL_DIALOG_SMALL, 252, 210, "MS Sans Serif", 8),
    PAGE(PANEL_DIALOG_FAREAST_SMALL, 252, 210, "System", 9),
    PAGE(PANEL_DIALOG_FAREAST_LARGE, 262, 220, "System", 9),
};
#undef PAGE

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
const ResIcon kIcons[] = {{PANEL_ICON, nullptr, 32, 32, kArtworkIconPanel, kArtworkIconPanelSmall}};
const ResIcon kCursors[] = {{PANEL_CURSOR_HAND, nullptr, 32, 32, kArtworkIconHand, nullptr, 5, 0}};

const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_LIST(kArtwork), RES_LIST(kIcons),   RES_LIST(kCursors)};

} // namespace

DECLARE_MODULE_WITH_RESOURCES("panel.CPL", panel::Entry, &kResources,
                              MODULE_EXPORT_FN(PANEL_ORD_CPLAPPLET, CPlApplet),
                              MODULE_EXPORT_FN(PANEL_ORD_DISPLAYSHEET, DisplaySheet))
