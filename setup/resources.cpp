// Setup's resources (string table, dialog templates, pictures) and its export table.
#include "plat/module.h"
#include "plat/resources.h"
#include "setup.h"
#include "win32/commctrl.h"

namespace {

using namespace setup;

// Setup's own texts by id, named by TextId in setup.h. A "#P1" or "#P2" marks where BuildText puts
// a parameter. Runs of ids such as 422 to 424 are pieces of one message that BuildText joins, so
// each piece ends with the space or line break the next one needs.
const ResString kStrings[] = {
    {259, "&Exit"},
    {263, "&About..."},
    {272, "&OK"},
    {273, "&Cancel"},
    {274, "About #P1"},
    {280, "&Continue"},
    {384, "Unable to create destination file.\n"},
    {385, "Try again or cancel #P1."},
    {386, "Insufficient memory to copy file\n."},
    {387, "Close another application or cancel #P1."},
    {391, "Unable to load library #P1.  Error Number : #P2."},
    {393, "#P1 cannot find the #P2 file."},
    {394, "#P1 cannot create #P2 file."},
    {400, "Unable to run executable #P1.  Error Number : #P2."},
    {422, "#P1 is operational only\nwhen a #P2 board "},
    {423, "is in use.  Please be sure\nthat the #P2 "},
    {424, "is properly installed before\nusing #P1."},
    {434, "Sorry, there is not enough disk space.  "},
    {435, "You need #P1 bytes free for Lumetra."},
    {438, "Unable to load corrupted file: #P1"},
    {439, "Unable to load 16 bit library: #P1"},
    {440, "#P1 Supports Windows Version : #P2"},
    {441, "Current Windows Version : #P1"},
    {464, "This version of #P1 was designed for"},
    {465, "a previous version of Windows"},
    {468, "Please Contact Corvane for "},
    {469, "information regarding updated software."},
    {1536, "#P1 Setup"},
    {1568, "#P1 has successfully installed the #P2 software. "},
    {1570, "#P1 has installed the software successfully\n"},
    {1571, "but could not add the Lumetra group to the "},
    {1572, "Windows Shell"},
    {1573, "The software has not been successfully installed.\n"},
    {1574, "You must run #P1 again before using the software."},
    {1575, "#P1 has not completed installing the software.\n"},
    {1576, "Are you sure you want to cancel?"},
    {1632, "QX #P1 Lumetra and Windows Setup"},
    {1633, "The QX Windows Setup Application will:"},
    {1639, "- Copy Lumetra Applications into the new"},
    {1640, " Lumetra Directory under Windows."},
    {1641, "- Create a Lumetra Program Group."},
    {1647, "SETUP needs the following disk:"},
    {1649, "Copying Files..."},
    {1650, "Expanding..."},
    {1683, "The Corvane graphics adapter can not be identified"},
    {1684, " until this file is found."},
};

// Every template below takes this style: a modal popup with a caption and a system menu.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Every control is shown with its dialog (what a resource script's controls get by default).
constexpr DWORD kShown = WS_VISIBLE;
// Left-aligned static text. The templates give these lines empty text, and they are filled by
// control id at run time.
constexpr DWORD kText = kShown | SS_LEFT;
// A push button that the Tab key reaches. kDefault adds the default-button style, and each
// template gives it to exactly one button.
constexpr DWORD kButton = kShown | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefault = kShown | BS_DEFPUSHBUTTON | WS_TABSTOP;

// The board library's picture fills the right of the welcome dialog from three lines of the
// system font down (the welcome procedure paints it there, 232 x 140 pixels with the system
// font of 8 x 16); its own pictures stand in a column on its left, the buttons below it.
const ResDialogItem kWelcomeItems[] = {
    {"STATIC", -1, "#103", kShown | SS_BITMAP, 16, 30, 0, 0, 0},
    {"STATIC", -1, "#104", kShown | SS_BITMAP, 16, 60, 0, 0, 0},
    {"STATIC", -1, "#105", kShown | SS_BITMAP, 16, 90, 0, 0, 0},
    {"BUTTON", IDOK, "Continue", kDefault, 25, 134, 50, 14, 0},
    {"BUTTON", kCtlAboutButton, "About...", kButton, 85, 134, 50, 14, 0},
    {"BUTTON", IDCANCEL, "Exit", kButton, 145, 134, 50, 14, 0},
};
// The summary dialog has five text lines numbered up from kCtlSummaryFirst; the fourth is 20 units
// tall so it can hold two lines. "#15" and "#17" name the icons kIcoSummary1 and kIcoSummary2. An
// SS_ICON or SS_BITMAP control given a 0 x 0 size takes the size of its picture.
const ResDialogItem kSummaryItems[] = {
    {"STATIC", -1, "#15", kShown | SS_ICON, 8, 8, 0, 0, 0},
    {"STATIC", kCtlSummaryFirst, "", kText, 40, 8, 200, 10, 0},
    {"STATIC", kCtlSummaryFirst + 1, "", kText, 40, 20, 200, 10, 0},
    {"STATIC", kCtlSummaryFirst + 2, "", kText, 40, 32, 200, 10, 0},
    {"STATIC", kCtlSummaryFirst + 3, "", kText, 40, 44, 200, 20, 0},
    {"STATIC", kCtlSummaryFirst + 4, "", kText, 40, 66, 200, 10, 0},
    {"STATIC", -1, "#17", kShown | SS_ICON, 8, 60, 0, 0, 0},
    {"BUTTON", IDOK, "OK", kDefault, 70, 86, 50, 14, 0},
    {"BUTTON", IDCANCEL, "Cancel", kButton, 130, 86, 50, 14, 0},
};
// The copy loop's status dialog: a status line, a file line and a progress bar of the common
// controls' class. Its only button, Cancel, carries the default style.
const ResDialogItem kStatusItems[] = {
    {"STATIC", kCtlStatusText, "", kText, 10, 8, 200, 10, 0},
    {"STATIC", kCtlFileText, "", kText, 10, 22, 200, 10, 0},
    {PROGRESS_CLASSA, kCtlProgress, "", kShown | WS_BORDER, 10, 36, 200, 10, 0},
    {"BUTTON", IDCANCEL, "Cancel", kDefault, 85, 54, 50, 14, 0},
};
// The insert-disk dialog: a heading, a text line and a bordered edit box (kCtlSourceFolder) that
// scrolls sideways once its text is longer than its 180 units.
const ResDialogItem kInsertDiskItems[] = {
    {"STATIC", -1, "#11", kShown | SS_ICON, 8, 8, 0, 0, 0},
    {"STATIC", kCtlDiskHeading, "", kText, 40, 8, 180, 10, 0},
    {"STATIC", kCtlDiskText, "", kText, 40, 22, 180, 10, 0},
    {"EDIT", kCtlSourceFolder, "", kShown | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 38, 180, 12, 0},
    {"BUTTON", IDOK, "OK", kDefault, 70, 58, 50, 14, 0},
    {"BUTTON", IDCANCEL, "Cancel", kButton, 130, 58, 50, 14, 0},
};
// The version dialog: four centred lines numbered up from kCtlVersionFirst, filled at run time,
// with Continue and Information buttons.
const ResDialogItem kVersionItems[] = {
    {"STATIC", kCtlVersionFirst, "", kShown | SS_CENTER, 10, 8, 200, 10, 0},
    {"STATIC", kCtlVersionFirst + 1, "", kShown | SS_CENTER, 10, 20, 200, 10, 0},
    {"STATIC", kCtlVersionFirst + 2, "", kShown | SS_CENTER, 10, 32, 200, 10, 0},
    {"STATIC", kCtlVersionFirst + 3, "", kShown | SS_CENTER, 10, 44, 200, 10, 0},
    {"BUTTON", IDOK, "Continue", kDefault, 50, 62, 50, 14, 0},
    {"BUTTON", kCtlInformation, "Information", kButton, 120, 62, 50, 14, 0},
};
// The about dialog: icon 13, a title line and the kCtlDiskVersion line.
const ResDialogItem kAboutItems[] = {
    {"STATIC", -1, "#13", kShown | SS_ICON, 8, 8, 0, 0, 0},
    {"STATIC", kCtlAboutTitle, "", kText, 40, 8, 150, 10, 0},
    {"STATIC", kCtlDiskVersion, "", kText, 40, 22, 150, 10, 0},
    {"BUTTON", IDOK, "OK", kDefault, 75, 40, 50, 14, 0},
};

// Builds one template from a dialog id, a size in dialog units and an item array. It has no menu,
// sits at 0,0, has an empty caption and uses the 8-point System font. The item count comes from
// sizeof, so `items` must be the array itself and not a pointer.
#define DIALOG(id, cx, cy, items)                                                                   \
    ResDialog {                                                                                    \
        id, nullptr, kDialogStyle, 0, 0, 0, cx, cy, "", "System", 8, items, sizeof items / sizeof items[0], nullptr \
    }
// Each size is chosen to hold its items. For example, the welcome buttons end at 134 + 14 = 148 of
// the dialog's 156 units.
const ResDialog kDialogs[] = {
    DIALOG(kDlgWelcome, 220, 156, kWelcomeItems),  DIALOG(kDlgSummary, 250, 106, kSummaryItems),
    DIALOG(kDlgStatus, 220, 74, kStatusItems),     DIALOG(kDlgInsertDisk, 230, 78, kInsertDiskItems),
    DIALOG(kDlgVersion, 220, 82, kVersionItems),   DIALOG(kDlgAbout, 200, 60, kAboutItems),
};
#undef DIALOG

// The welcome dialog's pictures: the disk, the screen and the board, 32 x 32 each, drawn
// when setup is built (suite/artwork/welcome.cpp).
#include "setup_art.inc"

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
const ResIcon kIcons[] = {
    {kIcoProgram, nullptr, 32, 32, kArtworkIconSetupDisk, kArtworkIconSetupDiskSmall},
    {kIcoDisk, nullptr, 32, 32, kArtworkIconInsertDisk, kArtworkIconInsertDiskSmall},
    {kIcoAbout, nullptr, 32, 32, kArtworkIconBoard, kArtworkIconBoardSmall},
    {kIcoSummary1, nullptr, 32, 32, kArtworkIconCopyFiles, kArtworkIconCopyFilesSmall},
    {kIcoSummary2, nullptr, 32, 32, kArtworkIconProgramGroup, kArtworkIconProgramGroupSmall},
};

// The module's resource lists, in the order ModuleResources takes them: texts, dialogs, an empty
// list, the artwork from setup_art.inc, the icons and a second empty list.
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_LIST(kArtwork), RES_LIST(kIcons),   RES_NONE};

} // namespace

// Names the module SETUP.EXE with these resources and exports each procedure under the ordinal
// beside it. Ordinals 2, 4, 6 and 8 are not used.
DECLARE_MODULE_WITH_RESOURCES("SETUP.EXE", nullptr, &kResources,
                              MODULE_EXPORT_FN(1, StatusDlgProc),
                              MODULE_EXPORT_FN(3, InsertDiskDlgProc),
                              MODULE_EXPORT_FN(5, WelcomeProc),
                              MODULE_EXPORT_FN(7, AboutProc),
                              MODULE_EXPORT_FN(9, WndProc),
                              MODULE_EXPORT_FN(10, PostingProc),
                              MODULE_EXPORT_FN(11, ErrorInVersionProc))
