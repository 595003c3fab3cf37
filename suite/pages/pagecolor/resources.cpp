// pagecolor's resources (texts, the options dialog) and its export table.
#include "colorpage.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"

// The module's exported entry points; the module declaration at the end also names Activate under
// the number 20.
WINEXPORT DWORD WINAPI FeatureVersion(void);
WINEXPORT DWORD WINAPI GetStringIds(void);
WINEXPORT void WINAPI ViewReset(void);
WINEXPORT DWORD WINAPI Initialize(DWORD);
WINEXPORT DWORD WINAPI ChangeSettings(HWND owner);
WINEXPORT DWORD WINAPI Activate(void);

namespace {

// Text ids paired with their texts. 1821–1827 name the seven settings in the order red..contrast,
// the later ids hold the prompts and dialog titles, and 16 is the caption PageMessage falls back
// on.
const ResString kStrings[] = {
    {16, "Chromafit"},
    {161, "LUMETRA.HLP"},
    {260, "&Help"},
    {272, "OK"},
    {273, "&Cancel"},
    {1408, "&Options"},
    {1821, "Red"},
    {1822, "Green"},
    {1823, "Blue"},
    {1824, "Cyan"},
    {1825, "Magenta"},
    {1826, "Yellow"},
    {1827, "Contrast"},
    {1829, "Set &Default..."},
    {1830, "Save &As..."},
    {1831, "&Open..."},
    {1832, "&RGB"},
    {1833, "&CMY"},
    {1834, "C&ontrast"},
    {1835, "C&urve"},
    {1836, "&Free Hand"},
    {1837, "&Linear"},
    {1838, "&Invert Colors"},
    {1839, "R&eset Gamma"},
    {1844, "&Save"},
    {1846, "Sorry, I could not save the gamma correction data to that file."},
    {1847, "Would you like to save your changes before loading new values?"},
    {1848, "Would you like to save your changes?"},
    {1849, "Save Gamma Correction As..."},
    {1850, "Read Gamma Correction File"},
    {1851, "Sorry, this is not a gamma data file."},
    {1852, "Gamma Correction Autoload File"},
    {1853, "Color Selection Mode"},
    {1854, "Ramping Style"},
    {1855, "File Options"},
    {1856, "QX Chromafit"},
    {1857, "Provides color gamma correction for your monitor."},
};

// The control ids match the CMD_ values in colorpage.h: 76–78 the modes, 80 and 81 the styles, 84
// invert, 83 reset, 73, 72 and 74 the file buttons, and 1 and 2 OK and Cancel. 75, 79 and 70 are
// the group boxes.
#define OPTION_ITEMS(font)                                                                                     \
    {"BUTTON", 75, "Color Selection Mode", BS_GROUPBOX | WS_VISIBLE, 6, 4, 100, 52, 0},                        \
        {"BUTTON", 76, "RGB", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_TABSTOP, 12, 16, 80, 10, 0},                 \
        {"BUTTON", 77, "CMY", BS_AUTORADIOBUTTON | WS_VISIBLE, 12, 28, 80, 10, 0},                              \
        {"BUTTON", 78, "Contrast", BS_AUTORADIOBUTTON | WS_VISIBLE, 12, 40, 80, 10, 0},                         \
        {"BUTTON", 79, "Ramping Style", BS_GROUPBOX | WS_VISIBLE, 112, 4, 100, 52, 0},                          \
        {"BUTTON", 80, "Curve", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_TABSTOP, 118, 16, 80, 10, 0},              \
        {"BUTTON", 81, "Linear", BS_AUTORADIOBUTTON | WS_VISIBLE, 118, 28, 80, 10, 0},                          \
        {"BUTTON", 84, "Invert Colors", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 6, 62, 100, 14, 0},            \
        {"BUTTON", 83, "Reset Gamma", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 112, 62, 100, 14, 0},            \
        {"BUTTON", 70, "File Options", BS_GROUPBOX | WS_VISIBLE, 6, 82, 206, 32, 0},                            \
        {"BUTTON", 73, "Open...", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 12, 94, 60, 14, 0},                  \
        {"BUTTON", 72, "Save As...", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 78, 94, 60, 14, 0},               \
        {"BUTTON", 74, "Set Default...", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 144, 94, 62, 14, 0},          \
        {"BUTTON", 1, "OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 100, 120, 50, 14, 0},                   \
        {"BUTTON", 2, "Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 160, 120, 50, 14, 0}

// One item list serves both dialogs.
const ResDialogItem kOptionItems[] = {OPTION_ITEMS(0)};
#undef OPTION_ITEMS

// Dialogs 20 and 101 share the layout and items and differ only in font: MS Sans Serif 8 against
// System 10.
const ResDialog kDialogs[] = {
    {20, nullptr, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 20, 20, 218, 140, "Chromafit",
     "MS Sans Serif", 8, RES_LIST(kOptionItems), nullptr},
    {101, nullptr, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 20, 20, 218, 140, "Chromafit", "System",
     10, RES_LIST(kOptionItems), nullptr},
};

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
#include "pagecolor_art.inc"

// One shell icon, with a 32 by 32 image and a small one, both taken from the included artwork.
const ResIcon kIcons[] = {{PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconColorRamp, kArtworkIconColorRampSmall}};

// The module's resource table: strings, dialogs and icons, with the other kinds left empty.
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_NONE,           RES_LIST(kIcons),   RES_NONE};

} // namespace

// Binds the resource table and PageDllMain to the module, and adds the framework and contract
// exports plus Activate.
DECLARE_MODULE_WITH_RESOURCES("pagecolor.DLL", PageDllMain, &kResources, PAGE_FRAMEWORK_EXPORTS(6),
                              PAGE_CONTRACT_EXPORTS, MODULE_EXPORT_FN(20, Activate))
