// pageresolution.DLL: its resources, its page definition for the framework and its exports.
#include "plat/module.h"
#include "plat/resources.h"
#include "resolution.h"

WINEXPORT DWORD WINAPI Initialize(DWORD);
WINEXPORT DWORD WINAPI ChangeSettings(HWND parent);
WINEXPORT void WINAPI ViewReset();
WINEXPORT DWORD WINAPI GetStringIds();
WINEXPORT DWORD WINAPI Activate();

namespace {

const ResString kStrings[] = {
    {PAGE_STRING_TITLE, "Modeshift"},
    {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"},
    {272, "OK"},
    {273, "Cancel"},
    {275, "Yes"},
    {276, "No"},
    {304, "Colors"},
    {314, "Monochrone"},
    {315, "Minimum Color"},
    {316, "Pseudo Color"},
    {317, "High Color"},
    {318, "True Color"},
    {319, "High Color"},
    {336, "Monitor"},
    {337, "Virtual"},
    {341, "Non Virtual"},
    {436, "Unable to load Lumetra Motif."},
    {512, "Modeshift"},
    {513, "Sets your monitor resolution and color depth."},
    {522, "Do you want to keep this setting?"},
    {523, "Lumetra95 will now adjust your display settings.  This could take a few seconds, during which your "
          "screen may flicker.  If your display does not reappear correctly, wait 15 seconds, and your original "
          "settings will be restored."},
    {528, "The selected monitor resolution is not supported."},
    {529, "Would you like to select different monitor resolution?"},
    {3344, "You must restart your computer before the new settings will take place.\n\nDo you want to restart "
           "your computer now?"},
    {3345, "Display Settings Changed"},
};

constexpr DWORD kList = LBS_SORT | LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kShapeList =
    LBS_SORT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// Every item is created visible, as the dialog resources of the other libraries make them.
// They all lie below the preview window (250 x 185 pixels at the dialog's corner, 114 dialog
// units of this font high), which would paint over them.
const ResDialogItem kChildItems[] = {
    {"BUTTON", IDC_GROUP_PAGE, "", WS_VISIBLE | BS_GROUPBOX, 2, 116, 246, 92, 0},
    {"STATIC", IDC_LABEL_MONITOR, "Monitor", WS_VISIBLE | SS_LEFT, 8, 126, 70, 8, 0},
    {"LISTBOX", IDC_MONITOR_LIST, "", WS_VISIBLE | kList, 8, 136, 70, 64, 0},
    {"STATIC", IDC_LABEL_DESKTOP, "Desktop", WS_VISIBLE | SS_LEFT, 84, 126, 80, 8, 0},
    {"LISTBOX", IDC_DESKTOP_LIST, "", WS_VISIBLE | kShapeList, 84, 136, 80, 64, 0},
    {"STATIC", IDC_LABEL_COLORS, "Colors", WS_VISIBLE | SS_LEFT, 172, 126, 70, 8, 0},
    {"BUTTON", IDC_GROUP_DEPTH, "", WS_VISIBLE | BS_GROUPBOX, 170, 134, 74, 70, 0},
    {"BUTTON", 768, "1", WS_VISIBLE | kRadio | WS_GROUP, 176, 144, 60, 9, 0},
    {"BUTTON", 769, "4", WS_VISIBLE | kRadio, 176, 153, 60, 9, 0},
    {"BUTTON", 770, "8", WS_VISIBLE | kRadio, 176, 162, 60, 9, 0},
    {"BUTTON", 771, "15", WS_VISIBLE | kRadio, 176, 171, 60, 9, 0},
    {"BUTTON", 772, "16", WS_VISIBLE | kRadio, 176, 180, 60, 9, 0},
    {"BUTTON", 773, "32", WS_VISIBLE | kRadio, 176, 189, 60, 9, 0},
};

const ResDialogItem kExplainItems[] = {
    {"STATIC", IDC_SWITCH_TEXT,
     "Lumetra95 will now adjust your display settings.  This could take a few seconds, during which your screen "
     "may flicker.  If your display does not reappear correctly, wait 15 seconds, and your original settings will "
     "be restored.",
     WS_VISIBLE | SS_LEFT, 8, 8, 200, 48, 0},
    {"BUTTON", 1, "OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 62, 50, 14, 0},
    {"BUTTON", 2, "Cancel", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 116, 62, 50, 14, 0},
};

const ResDialogItem kKeepItems[] = {
    {"STATIC", IDC_SWITCH_TEXT, "Do you want to keep this setting?", WS_VISIBLE | SS_LEFT, 8, 8, 160, 10, 0},
    {"BUTTON", 1, "Yes", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 26, 50, 14, 0},
    {"BUTTON", 2, "No", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 96, 26, 50, 14, 0},
};

constexpr DWORD kChild = DS_CONTROL | WS_CHILD;
constexpr DWORD kPopup = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

const ResDialog kDialogs[] = {
    {116, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kChildItems), nullptr},
    {117, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8, RES_LIST(kChildItems),
     nullptr},
    {0, "EXPLAINSWITCH", kPopup, 0, 0, 0, 216, 82, "Modeshift", "MS Sans Serif", 8, RES_LIST(kExplainItems), nullptr},
    {0, "EXPLAINSWITCH_FAREAST", kPopup, 0, 0, 0, 216, 82, "Modeshift", "System", 8, RES_LIST(kExplainItems), nullptr},
    {0, "KEEPSETTINGS", kPopup, 0, 0, 0, 176, 46, "Modeshift", "MS Sans Serif", 8, RES_LIST(kKeepItems), nullptr},
    {0, "KEEPSETTINGS_FAREAST", kPopup, 0, 0, 0, 176, 46, "Modeshift", "System", 8, RES_LIST(kKeepItems), nullptr},
};

// The preview's pictures, drawn when the library is built (suite/artwork/pages.cpp): the monitor,
// which fills the preview window but a 5-pixel edge, ORed (109) and then ANDed (108) onto the
// preview, and under it a desktop of each shape (flat 107, skyline 115, panorama 113, grand 106)
// the size of the monitor's screen.
#include "pageresolution_art.inc"

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
const ResIcon kIcons[] = {{200, nullptr, 32, 32, kArtworkIconResolution, kArtworkIconResolutionSmall},
                          {PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconResolution, kArtworkIconResolutionSmall}};

const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_LIST(kArtwork), RES_LIST(kIcons),   RES_NONE};

const HelpIdEntry kHelpIds[] = {{356, (DWORD)-1}, {260, 516}, {263, 514}, {768, 504}, {769, 504},
                                {770, 504},       {771, 504}, {772, 504}, {773, 504}, {805, 504},
                                {258, 508},       {806, 508}, {259, 510}, {807, 510}, {0, 0}};

} // namespace

const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(5), .location = "Display", .helpIds = kHelpIds, .entry = ResolutionEntryProc,
    .ownWindow = {kResolutionClass, PageBrush::LightGrey, nullptr, true},
    .create = ResolutionCreate, .apply = ResolutionApply, .reset = ResolutionReset, .setActive = ResolutionSetActive,
    .destroy = ResolutionDestroy,
    .psnHelpTopic = 40, .helpDirectoryBuffer = 80, .helpNameBuffer = 80,
};

DECLARE_MODULE_WITH_RESOURCES("pageresolution.DLL", PageDllMain, &kResources,
                              PAGE_FRAMEWORK_EXPORTS(FEATURE_ORD_GETCLSIDLOCATIONSTRING),
                              MODULE_EXPORT_FN(FEATURE_ORD_INITIALIZE, Initialize),
                              MODULE_EXPORT_FN(FEATURE_ORD_CHANGESETTINGS, ChangeSettings),
                              MODULE_EXPORT_FN(FEATURE_ORD_VIEWRESET, ViewReset),
                              MODULE_EXPORT_FN(FEATURE_ORD_GETSTRINGIDS, GetStringIds),
                              MODULE_EXPORT_FN(FEATURE_ORD_ACTIVATE, Activate))
