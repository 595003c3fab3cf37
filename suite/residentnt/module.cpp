// The program's resources and export table.
#include "plat/module.h"
#include "plat/resources.h"
#include "resident.h"

namespace {

using namespace resident;

// #P1 in kTextAboutCaption and kTextVersion is the slot that LoadText fills in.
const ResString kStrings[] = {
    {kStringTitle, "Lumetra NT"},
    {kStringVersion, "2.50"},
    {kTextOk, "OK"},
    {kTextAboutCaption, "About #P1"},
    {kTextVersion, "Version #P1"},
    {kTextMaker, "Display utilities by Corvane"},
    {kTextOpenSheet, "Properties for Lumetra NT"},
    {kTextShutDown, "Shut Down Lumetra NT"},
    {kTextAbout, "About Lumetra NT"},
};

// These entries send ID_OPEN_SHEET, ID_SHUT_DOWN and ID_ABOUT as WM_COMMAND identifiers. WinMain
// also posts ID_OPEN_SHEET itself.
const ResMenuItem kPopupItems[] = {
    {MF_STRING, ID_OPEN_SHEET, "Properties for Lumetra", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, ID_SHUT_DOWN, "Shut Down Lumetra", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, ID_ABOUT, "About Lumetra", nullptr, 0},
};
// The count of 1 matches the single popup that holds all the entries.
const ResMenuItem kMenuBar[] = {{MF_POPUP, 0, "Lumetra", kPopupItems, sizeof kPopupItems / sizeof kPopupItems[0]}};
const ResMenu kMenus[] = {{kMenu, nullptr, kMenuBar, 1}};

// "#200" names the icon resource kIcon by its number. The three empty statics differ only by their
// ids.
const ResDialogItem kAboutItems[] = {
    {"STATIC", -1, "#200", SS_ICON | WS_VISIBLE, 8, 8, 0, 0, 0},
    {"STATIC", kAboutProduct, "", SS_LEFT | WS_VISIBLE, 40, 8, 150, 10, 0},
    {"STATIC", kAboutVersion, "", SS_LEFT | WS_VISIBLE, 40, 20, 150, 10, 0},
    {"STATIC", kAboutMaker, "", SS_LEFT | WS_VISIBLE, 40, 32, 150, 10, 0},
    {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 75, 48, 50, 14, 0},
};
// The box is named by the text kAboutBox, not by a number. Its positions and size are in dialog
// units.
const ResDialog kDialogs[] = {
    {0, kAboutBox, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 200, 68, "About", "MS Sans Serif", 8,
     kAboutItems, sizeof kAboutItems / sizeof kAboutItems[0], nullptr},
};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "residentnt_art.inc"

const ResIcon kIcons[] = {{kIcon, nullptr, 32, 32, kArtworkIconResident, kArtworkIconResidentSmall}};

// The slots run strings, dialogs, menus, artwork, icons, cursors. This program has no artwork and
// no cursors.
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_LIST(kMenus),
                                    RES_NONE,           RES_LIST(kIcons),   RES_NONE};

} // namespace

// No entry function is given. MainWndProc is exported at ordinal 1.
DECLARE_MODULE_WITH_RESOURCES("residentnt.EXE", nullptr, &kResources, MODULE_EXPORT_FN(1, resident::MainWndProc))
