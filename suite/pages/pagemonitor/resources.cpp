// pagemonitor's resources (texts, the inner dialog, the custom-rate dialog and its buttons' icons,
// the three dialogs of the refresh test) and its export table.
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"

// Declared with WINEXPORT so the module can export them; the table at the end of the file exports
// Activate and UpdateMsyncForZoom at ordinals 20 and 21.
WINEXPORT DWORD WINAPI FeatureVersion(void);
WINEXPORT DWORD WINAPI Initialize(DWORD);
WINEXPORT DWORD WINAPI GetStringIds(void);
WINEXPORT DWORD WINAPI ChangeSettings(HWND owner);
WINEXPORT DWORD WINAPI Activate(void);
WINEXPORT DWORD WINAPI UpdateMsyncForZoom(void);
WINEXPORT DWORD WINAPI ViewReset(void);

namespace {

// Each entry pairs a string id with its text. The runs 371–372, 1360–1362 and 1376–1378 hold
// pieces of one message. Each piece but the last ends in a space, so the pieces read as one
// sentence when joined in id order.
const ResString kStrings[] = {
    {16, "Monitor Adjustment"},
    {161, "LUMETRA.HLP"},
    {260, "&Help"},
    {272, "OK"},
    {273, "&Cancel"},
    {275, "&Yes"},
    {276, "&No"},
    {280, "C&ontinue"},
    {371, "Could not allocate memory for the "},
    {372, "MODELG File Info Structure."},
    {436, "Unable to load Lumetra Motif."},
    {1280, "QX Monitor Adjustment"},
    {1281, "Sets your monitor refresh rates."},
    {1299, "Vertical Refresh Rate"},
    {1300, "Horizontal Scan Rate"},
    {1317, "Hz"},
    {1318, "KHz"},
    {1360, "The display will now be set to the new refresh rate for five seconds. "},
    {1361, "If the picture is unstable or missing, "},
    {1362, "wait: the rate in use comes back by itself."},
    {1376, "Setting a refresh rate that your monitor does not support "},
    {1377, "may damage it. "},
    {1378, "Check your monitor's manual for the rates it supports."},
    {1424, "&Custom"},
    {1426, "Custom Monitor Adjustment Settings"},
    {1428, "Refresh Rate Selection"},
    {1429, "Custom Refresh Rate"},
    {2304, "Were you satisfied with the new refresh rate?"},
};

// The description under the look's banner; the rates right of the page's second picture (on
// the left under the banner), below its first and above the logo.
const ResDialogItem kInner[] = {
    {"STATIC", 161, "", WS_VISIBLE | SS_SUNKEN, 8, 44, 144, 22, 0},
    {"BUTTON", 170, "Refresh Rate Selection", WS_VISIBLE | BS_GROUPBOX, 118, 72, 124, 100, 0},
    {"LISTBOX", 180, "", WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 124, 84, 64, 82, 0},
    {"BUTTON", 126, "Custom...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 192, 84, 46, 14, 0},
};
// The custom-rate dialog. The two 10-by-8 "Monitor Control Button" controls sit stacked at the
// right edge of the vertical-rate edit (777). The dialog can be created only once a window class
// of that name is registered. The horizontal-rate edit (784) is read-only and has no tab stop. Ids
// 1 and 2 are IDOK and IDCANCEL.
const ResDialogItem kCustom[] = {
    {"BUTTON", 124, "Custom Refresh Rate", WS_VISIBLE | BS_GROUPBOX, 6, 4, 200, 64, 0},
    {"STATIC", 803, "Vertical Refresh Rate", WS_VISIBLE, 12, 18, 90, 10, 0},
    {"EDIT", 777, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 104, 16, 40, 12, 0},
    {"Monitor Control Button", 775, "", WS_VISIBLE, 148, 14, 10, 8, 0},
    {"Monitor Control Button", 776, "", WS_VISIBLE, 148, 22, 10, 8, 0},
    {"STATIC", 122, "Hz", WS_VISIBLE, 162, 18, 20, 10, 0},
    {"STATIC", 802, "Horizontal Scan Rate", WS_VISIBLE, 12, 40, 90, 10, 0},
    {"EDIT", 784, "", WS_VISIBLE | WS_BORDER | ES_READONLY, 104, 38, 40, 12, 0},
    {"STATIC", 123, "KHz", WS_VISIBLE, 162, 40, 20, 10, 0},
    {"BUTTON", 1, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 74, 50, 14, 0},
    {"BUTTON", 2, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 96, 74, 50, 14, 0},
    {"BUTTON", 304, "Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 152, 74, 50, 14, 0},
};
// The three statics carry no text here, so their texts have to be set once the dialog exists. The
// first two are 32 units high, room for several lines each. "Begin Test" is IDOK and the default
// button.
const ResDialogItem kWarning[] = {
    {"STATIC", 50, "", WS_VISIBLE, 8, 8, 220, 32, 0},
    {"STATIC", 51, "", WS_VISIBLE, 8, 44, 220, 32, 0},
    {"STATIC", 52, "", WS_VISIBLE, 8, 80, 220, 10, 0},
    {"BUTTON", 1, "Begin Test", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 96, 56, 14, 0},
    {"BUTTON", 2, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 124, 96, 56, 14, 0},
};
// Yes is IDOK and the default button, and No is IDCANCEL. The question is the same text as string
// 2304.
const ResDialogItem kSatisfied[] = {
    {"STATIC", 53, "Were you satisfied with the new refresh rate?", WS_VISIBLE, 8, 8, 200, 20, 0},
    {"BUTTON", 1, "Yes", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 34, 50, 14, 0},
    {"BUTTON", 2, "No", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 110, 34, 50, 14, 0},
};

// kChild embeds a layout in the page as a child control; DS_CONTROL lets tabbing move between it
// and its parent. kModal is a popup with a caption and a system menu.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | DS_CONTROL;
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Each layout comes as a pair of entries sharing one item array, so both variants have the same
// controls and ids. The second entry of a pair uses the System font (size 10 for the modal ones),
// and the named ones end in _FarEast. TestingRefreshBox has no items, and without WS_SYSMENU its
// caption has no close box.
const ResDialog kDialogs[] = {
    {104, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kInner), nullptr},
    {105, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8, RES_LIST(kInner),
     nullptr},
    {30, nullptr, kModal, 0, 0, 0, 212, 94, "Custom", "MS Sans Serif", 8, RES_LIST(kCustom), nullptr},
    {106, nullptr, kModal, 0, 0, 0, 212, 94, "Custom", "System", 10, RES_LIST(kCustom), nullptr},
    {0, "WarningRefreshBox", kModal, 0, 0, 0, 236, 116, "Monitor", "MS Sans Serif", 8, RES_LIST(kWarning), nullptr},
    {0, "WarningRefreshBox_FarEast", kModal, 0, 0, 0, 236, 116, "Monitor", "System", 10, RES_LIST(kWarning), nullptr},
    {0, "TestingRefreshBox", WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 100, "Monitor", "MS Sans Serif", 8, nullptr, 0,
     nullptr},
    {0, "SatisfiedRefreshBox", kModal, 0, 0, 0, 216, 56, "Monitor", "MS Sans Serif", 8, RES_LIST(kSatisfied), nullptr},
    {0, "SatisfiedRefreshBox_FarEast", kModal, 0, 0, 0, 216, 56, "Monitor", "System", 10, RES_LIST(kSatisfied),
     nullptr},
};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "pagemonitor_art.inc"

// The first entry is the shell icon, with a small image. The other four, looked up by name, are
// the up and down buttons' pictures, unselected and held.
const ResIcon kIcons[] = {
    {PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconRefresh, kArtworkIconRefreshSmall},
    {0, "UpIconUnSel", 32, 32, kArtworkIconUpButton},
    {0, "UpIconSel", 32, 32, kArtworkIconUpButtonHeld},
    {0, "DownIconUnSel", 32, 32, kArtworkIconDownButton},
    {0, "DownIconSel", 32, 32, kArtworkIconDownButtonHeld},
};

// The slots hold, in order, strings, dialogs, menus, bitmaps, icons and cursors. This module fills
// only strings, dialogs and icons.
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_NONE,           RES_LIST(kIcons),   RES_NONE};

} // namespace

// Exports the framework's and the contract's functions, plus Activate and UpdateMsyncForZoom at
// ordinals 20 and 21.
DECLARE_MODULE_WITH_RESOURCES("pagemonitor.DLL", PageDllMain, &kResources, PAGE_FRAMEWORK_EXPORTS(6),
                              PAGE_CONTRACT_EXPORTS, MODULE_EXPORT_FN(20, Activate),
                              MODULE_EXPORT_FN(21, UpdateMsyncForZoom))
