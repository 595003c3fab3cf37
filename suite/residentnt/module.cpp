// The program's resources and export table.
#include "plat/module.h"
#include "plat/resources.h"
#include "resident.h"

namespace {

using namespace resident;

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

const ResMenuItem kPopupItems[] = {
    {MF_STRING, ID_OPEN_SHEET, "Properties for Lumetra", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, ID_SHUT_DOWN, "Shut Down Lumetra", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, ID_ABOUT, "About Lumetra", nullptr, 0},
};
const ResMenuItem kMenuBar[] = {{MF_POPUP, 0, "Lumetra", kPopupItems, sizeof kPopupItems / sizeof kPopupItems[0]}};
const ResMenu kMenus[] = {{kMenu, nullptr, kMenuBar, 1}};

const ResDialogItem kAboutItems[] = {
    {"STATIC", -1, "#200", SS_ICON | WS_VISIBLE, 8, 8, 0, 0, 0},
    {"STATIC", kAboutProduct, "", SS_LEFT | WS_VISIBLE, 40, 8, 150, 10, 0},
    {"STATIC", kAboutVersion, "", SS_LEFT | WS_VISIBLE, 40, 20, 150, 10, 0},
    {"STATIC", kAboutMaker, "", SS_LEFT | WS_VISIBLE, 40, 32, 150, 10, 0},
    {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 75, 48, 50, 14, 0},
};
const ResDialog kDialogs[] = {
    {0, kAboutBox, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 200, 68, "About", "MS Sans Serif", 8,
     kAboutItems, sizeof kAboutItems / sizeof kAboutItems[0], nullptr},
};

// The program's icon: a monitor showing colour bars, on its stand.
const char* const kIconPicture[] = {
    "................................",
    "................................",
    "..0000000000000000000000000000..",
    "..0000000000000000000000000000..",
    "..00FFFFFFFFFFFFFFFFFFFFFF8800..",
    "..00FFFFFFFFFFFFFFFFFFFFFF8800..",
    "..00FF000000000000000000008800..",
    "..00FF000000000000000000008800..",
    "..00FF00CCCCCCCCCCCCCCCC008800..",
    "..00FF00CCCCCCCCCCCCCCCC008800..",
    "..00FF0099FFFFFFAAAAEEEE008800..",
    "..00FF009999BBBBAAAAEEEE008800..",
    "..00FF0099F9BBBBAAAAEEEE008800..",
    "..00FF009999BBBBAAAAEEEE008800..",
    "..00FF009999BBBBAAAAEEEE008800..",
    "..00FF009999BBBBAAAAEEEE008800..",
    "..00FF00CCCCCCCCCCCCCCCC008800..",
    "..00FF00CCCCCCCCCCCCCCCC008800..",
    "..00FF000000000000000000008800..",
    "..00FF000000000000000000008800..",
    "..0088888888888888888888A8A800..",
    "..0088888888888888888888888800..",
    "..0000000000000000000000000000..",
    "..0000000000000000000000000000..",
    "............00888800............",
    "............00888800............",
    "......00888888888888888800......",
    "......00888888888888888800......",
    "......00000000000000000000......",
    "......00000000000000000000......",
    "................................",
    "................................",
};

// The same at 16 x 16, for the notification area.
const char* const kSmallIconPicture[] = {
    "................",
    ".00000000000000.",
    ".0FFFFFFFFFFF80.",
    ".0F000000000080.",
    ".0F0CCCCCCCC080.",
    ".0F099BBAAEE080.",
    ".0F099BBAAEE080.",
    ".0F099BBAAEE080.",
    ".0F0CCCCCCCC080.",
    ".0F000000000080.",
    ".08888888888A80.",
    ".00000000000000.",
    "......0880......",
    "...0888888880...",
    "...0000000000...",
    "................",
};

const ResIcon kIcons[] = {{kIcon, nullptr, 32, 32, kIconPicture, kSmallIconPicture}};

const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_LIST(kMenus),
                                    RES_NONE,           RES_LIST(kIcons),   RES_NONE};

} // namespace

DECLARE_MODULE_WITH_RESOURCES("residentnt.EXE", nullptr, &kResources, MODULE_EXPORT_FN(1, resident::MainWndProc))
