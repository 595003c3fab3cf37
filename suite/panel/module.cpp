// The applet's resources and export table.
#include <array>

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

// The identity pictures: 7 bands and the link banner, 64 x 24 each, a stripe of each
// picture's colour on grey.
constexpr int kWidth = 64, kHeight = 24;
constexpr std::array<BYTE, kWidth * kHeight> MakeBand() {
    std::array<BYTE, kWidth * kHeight> p{};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p[y * kWidth + x] = (y >= 8 && y < 16) ? 1 : 0;
    return p;
}
constexpr auto kBand = MakeBand();
const DWORD kPalettes[8][2] = {{0xC0C0C0, 0x000080}, {0xC0C0C0, 0x008000}, {0xC0C0C0, 0x800000},
                               {0xC0C0C0, 0x808000}, {0xC0C0C0, 0x800080}, {0xC0C0C0, 0x008080},
                               {0xC0C0C0, 0x404040}, {0xC0C0C0, 0x0000FF}};
#define BAND(id, n) ResBitmap{id, nullptr, kWidth, kHeight, 8, kBand.data(), kPalettes[n], 2}
const ResBitmap kBitmaps[] = {BAND(111, 0), BAND(112, 1), BAND(113, 2), BAND(114, 3),
                              BAND(115, 4), BAND(116, 5), BAND(117, 6), BAND(119, 7)};
#undef BAND

// The own page's templates, titled "Information": the product, the board, the driver and
// the maker's pictures, and the link to the maker's site.
const DWORD kPicture = SS_BITMAP | WS_VISIBLE;
const ResDialogItem kItems[] = {
    {"STATIC", -1, "#111", kPicture, 8, 8, 0, 0, 0},
    {"STATIC", -1, "#112", kPicture, 8, 30, 0, 0, 0},
    {"STATIC", -1, "#113", kPicture, 8, 52, 0, 0, 0},
    {"STATIC", -1, "#114", kPicture, 8, 74, 0, 0, 0},
    {"STATIC", -1, "#115", kPicture, 8, 96, 0, 0, 0},
    {"STATIC", -1, "#116", kPicture, 8, 118, 0, 0, 0},
    {"STATIC", -1, "#117", kPicture, 8, 140, 0, 0, 0},
    {"STATIC", PANEL_PICTURE_LINK, "#119", kPicture | SS_NOTIFY, 8, 162, 0, 0, 0},
};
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

// The applet's icon (and the sheet's): a monitor with its adjustments.
const char* const kPanel32[] = {
    "................................",
    ".000000000000000000000000000000.",
    ".0FFFFFFFFFFFFFFFFFFFFFFFFFFF80.",
    ".0F8888888888888888888888888F80.",
    ".0F8666666666666666666666666F80.",
    ".0F8666666666666666666666666F80.",
    ".0F866660F666660F666660F6666F80.",
    ".0F866660F666660F666660F6666F80.",
    ".0F866660F666660F666660F6666F80.",
    ".0F866660F6660000006660F6666F80.",
    ".0F866660F6660777706660F6666F80.",
    ".0F866660F6660000006660F6666F80.",
    ".0F866660F666660F66600000066F80.",
    ".0F866660F666660F66607777066F80.",
    ".0F866660F666660F66600000066F80.",
    ".0F8660000006660F666660F6666F80.",
    ".0F8660777706660F666660F6666F80.",
    ".0F8660000006660F666660F6666F80.",
    ".0F8666666666666666666666666F80.",
    ".0F8666666666666666666666666F80.",
    ".0FFFFFFFFFFFFFFFFFFFFFFFFFFF80.",
    ".0F7777777777777777777777777780.",
    ".0F7777777777777777777777777780.",
    ".088888888888888888888888888880.",
    ".000000000000000000000000000000.",
    "...........0888888880...........",
    "...........0888888880...........",
    ".......000000000000000000.......",
    ".......088888888888888880.......",
    ".......000000000000000000.......",
    "................................",
    "................................",
};
const char* const kPanel16[] = {
    "................",
    "0000000000000000",
    "08888888888888F0",
    "08660666066606F0",
    "0866066FFF6606F0",
    "0866066FFF6606F0",
    "08660666066FFFF0",
    "086FFF66066FFFF0",
    "086FFF66066606F0",
    "08660666066606F0",
    "0FFFFFFFFFFFFFF0",
    "0888888888888880",
    "0000000000000000",
    "......0000......",
    "...0000000000...",
    "................",
};

// The hand over the maker's link, its hot spot the finger's tip.
const char* const kHand[] = {
    ".....00.........................",
    "....0FF0........................",
    "....0FF0........................",
    "....0FF0........................",
    "....0FF0........................",
    "....0FF000......................",
    "....0FF0FF000...................",
    "....0FF0FF0FF00.................",
    "....0FF0FF0FF0F0................",
    "000.0FF0FF0FF0F0................",
    "0FF00FFFFFFFFFF0................",
    "0FFF0FFFFFFFFFF0................",
    ".0FFFFFFFFFFFFF0................",
    "..0FFFFFFFFFFFF0................",
    "..0FFFFFFFFFFFF0................",
    "...0FFFFFFFFFFF0................",
    "...0FFFFFFFFFF0.................",
    "....0FFFFFFFFF0.................",
    "....0FFFFFFFFF0.................",
    ".....0FFFFFFF0..................",
    ".....0FFFFFFF0..................",
    ".....000000000..................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};
const ResIcon kIcons[] = {{PANEL_ICON, nullptr, 32, 32, kPanel32, kPanel16}};
const ResIcon kCursors[] = {{PANEL_CURSOR_HAND, nullptr, 32, 32, kHand, nullptr, 5, 0}};

const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_LIST(kBitmaps), RES_LIST(kIcons),   RES_LIST(kCursors)};

} // namespace

DECLARE_MODULE_WITH_RESOURCES("panel.CPL", panel::Entry, &kResources,
                              MODULE_EXPORT_FN(PANEL_ORD_CPLAPPLET, CPlApplet),
                              MODULE_EXPORT_FN(PANEL_ORD_DISPLAYSHEET, DisplaySheet))
