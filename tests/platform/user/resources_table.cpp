// The test program's own module and resources, as a deliverable declares them.
#include "plat/module.h"
#include "plat/resources.h"
#include "user_fixture.h"

namespace {

const ResString kStrings[] = {
    {1, "Hello"},
    {16, "Lumetra NT"},
    {17, "2.50"},
    {3344, "You must restart your computer before the new settings will take place."},
};

const ResDialogItem kMainItems[] = {
    {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 150, 10, 50, 14, 0},
    {"BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 150, 30, 50, 14, 0},
    {"EDIT", res::kEditNumber, "12", ES_NUMBER | WS_BORDER | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 10, 10, 60, 12, 0},
    {"BUTTON", res::kCheckAuto, "Auto", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 10, 30, 60, 10, 0},
    {"BUTTON", res::kRadio1, "One", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 10, 45, 60, 10, 0},
    {"BUTTON", res::kRadio2, "Two", BS_AUTORADIOBUTTON | WS_VISIBLE, 10, 55, 60, 10, 0},
    {"BUTTON", res::kRadio3, "Three", BS_AUTORADIOBUTTON | WS_VISIBLE, 10, 65, 60, 10, 0},
    {"BUTTON", res::kCheckOther, "Other", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 10, 80, 60, 10, 0},
    {"STATIC", res::kIconStatic, "#200", SS_ICON | WS_VISIBLE, 80, 40, 10, 10, 0},
};

const ResDialogItem kInnerItems[] = {
    {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 10, 10, 50, 14, 0},
};

const ResDialog kDialogs[] = {
    {res::kDlgMain, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 20, 20, 210, 100, "Main",
     "MS Sans Serif", 8, kMainItems, sizeof kMainItems / sizeof kMainItems[0], nullptr},
    {res::kDlgInner, nullptr, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 40, 40, 80, 40, "Inner", "MS Sans Serif", 8,
     kInnerItems, 1, nullptr},
    {0, "AboutBox", WS_POPUP | WS_CAPTION, 0, 0, 0, 80, 40, "About", nullptr, 0, kInnerItems, 1, nullptr},
};

const ResMenuItem kDeep[] = {
    {MF_STRING, res::kCmdDeep, "Deep", nullptr, 0},
};
const ResMenuItem kTrayItems[] = {
    {MF_STRING | MF_DEFAULT, res::kCmdOpen, "Properties for Lumetra", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, res::kCmdShutDown, "Shut Down Lumetra", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, res::kCmdAbout, "About Lumetra", nullptr, 0},
    {MF_POPUP, 0, "More", kDeep, 1},
};
const ResMenuItem kTrayBar[] = {
    {MF_POPUP, 0, "Tray", kTrayItems, sizeof kTrayItems / sizeof kTrayItems[0]},
};
const ResMenu kMenus[] = {{res::kMenuTray, nullptr, kTrayBar, 1}};

const BYTE kSmallPixels[] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8};
const DWORD kPalette[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x101010, 0x202020, 0x303030};
const ResBitmap kBitmaps[] = {
    {res::kBitmapSmall, nullptr, 4, 3, 8, kSmallPixels, kPalette, 9},
};

// Ten pixels a row: the mask's second byte holds the last two.
const char* const kPictured[] = {"9.C.F0A.7D", ".EB8.....1"};

// A picture of `side` rows made by a rule (res::AppIconAt ...).
template <int side>
struct RulePicture {
    char rows[side][side + 1] = {};
    const char* pointers[side] = {};
    explicit RulePicture(int (*rule)(int, int)) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) rows[y][x] = rule(x, y) < 0 ? '.' : "0123456789ABCDEF"[rule(x, y)];
            pointers[y] = rows[y];
        }
    }
};
const RulePicture<32> kAppLarge(res::AppIconAt);
const RulePicture<16> kAppSmall(res::SmallAppIconAt);
// A cursor of two pixels of white by its hot spot.
int HandAt(int x, int y) { return y == res::kCursorHandHotspot.y && (x == 5 || x == 6) ? 15 : -1; }
const RulePicture<32> kHand(HandAt);

const ResIcon kIcons[] = {{res::kIconApp, nullptr, 32, 32, kAppLarge.pointers, kAppSmall.pointers},
                          {0, "SMALLICON", 16, 16},
                          {0, "PICTURED", 10, 2, kPictured}};
const ResIcon kCursors[] = {
    {res::kCursorHand, nullptr, 32, 32, kHand.pointers, nullptr, res::kCursorHandHotspot.x, res::kCursorHandHotspot.y}};

const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_LIST(kMenus),
                                    RES_LIST(kBitmaps), RES_LIST(kIcons),   RES_LIST(kCursors)};

int WINAPI UserTestEntry() { return 1; }

} // namespace

// The corners and the diagonals show what lies under the icon. No red: the screen tests look
// for red where a window shows through.
int res::AppIconAt(int x, int y) {
    const int color = (x / 4 + 3 * (y / 4)) % 15;
    return x == y || x == 31 - y ? -1 : color < 9 ? color : color + 1;
}
int res::SmallAppIconAt(int x, int y) { return x + y == 15 ? -1 : (x + 2 * y) % 16; }

DECLARE_MODULE_WITH_RESOURCES("USERTEST.EXE", nullptr, &kResources, MODULE_EXPORT_FN(1, UserTestEntry))
