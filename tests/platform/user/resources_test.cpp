// Resources from the module's tables, menus and popup menus answered by the simulated user,
// and the calls that only leave a record.
#include <gmock/gmock.h>

#include <cstring>

#include "plat/bitmap.h"
#include "user_fixture.h"
#include "win32/gdi.h"

using ::testing::ElementsAre;

namespace {

class ResourcesTest : public UserTest {};

TEST_F(ResourcesTest, LoadStringCutsToTheBufferAndFailsCleanly) {
    struct Case {
        HINSTANCE module;
        UINT id;
        int size;
        int result;
        const char* text;
    };
    const HINSTANCE self = GetModuleHandleA(nullptr);
    const Case cases[] = {
        {self, 16, 64, 10, "Lumetra NT"},
        {self, 16, 11, 10, "Lumetra NT"}, // exactly fits
        {self, 16, 5, 4, "Lume"},        // size - 1 characters and a terminator
        {self, 16, 1, 0, ""},
        {0, 17, 8, 4, "2.50"},            // module 0 is the program
        {self, 99, 8, 0, ""},             // missing
        {0x10FFFFF0, 16, 8, 0, ""},       // no such module
        {0x40000001, 16, 8, 0, ""},       // a handle of something else
    };
    for (const Case& c : cases) {
        char buf[64];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(c.result, LoadStringA(c.module, c.id, buf, c.size)) << c.id << "/" << c.size;
        EXPECT_STREQ(c.text, buf) << c.id << "/" << c.size;
    }
    char buf[4] = "abc";
    EXPECT_EQ(0, LoadStringA(self, 16, buf, 0));
    EXPECT_STREQ("abc", buf);
}

TEST_F(ResourcesTest, IconsAndCursorsFromTheModuleAndTheSystem) {
    HICON app = LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp));
    ASSERT_NE(0u, app);
    EXPECT_EQ(app, LoadIconA(instance_, "#200")); // one handle for one resource
    HICON small = LoadIconA(instance_, "smallicon");
    SIZE size;
    ASSERT_TRUE(PlatUserGetIconSize(small, &size));
    EXPECT_EQ(16, size.cx);
    EXPECT_NE(0u, LoadIconA(0, IDI_QUESTION));
    EXPECT_NE(LoadIconA(0, IDI_QUESTION), LoadIconA(0, IDI_HAND));
    EXPECT_NE(0u, LoadCursorA(instance_, MAKEINTRESOURCEA(res::kCursorHand)));
    EXPECT_NE(0u, LoadCursorA(0, IDC_WAIT));
    EXPECT_EQ(0u, LoadIconA(instance_, MAKEINTRESOURCEA(999)));
    EXPECT_EQ((DWORD)ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
    EXPECT_EQ(0u, LoadCursorA(0, MAKEINTRESOURCEA(1)));
    EXPECT_TRUE(DestroyIcon(app)); // shared: stays
    EXPECT_TRUE(PlatUserGetIconSize(app, &size));
}

// Each digit of the picture is a colour of the standard 16-colour palette under a clear mask
// bit; '.' is mask over black. Icons without a picture are all mask.
TEST_F(ResourcesTest, AnIconsPictureIsItsColourImageUnderItsMask) {
    constexpr COLORREF kMasked = CLR_INVALID;
    const COLORREF rows[2][10] = {
        {RGB(255, 0, 0), kMasked, RGB(0, 0, 255), kMasked, RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 255, 0), kMasked,
         RGB(192, 192, 192), RGB(255, 0, 255)},
        {kMasked, RGB(0, 255, 255), RGB(255, 255, 0), RGB(128, 128, 128), kMasked, kMasked, kMasked, kMasked, kMasked,
         RGB(128, 0, 0)},
    };
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(LoadIconA(instance_, "PICTURED"), &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(5u, info.xHotspot);
    EXPECT_EQ(1u, info.yHotspot);
    BITMAP mask{}, color{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    GetObjectA(info.hbmColor, sizeof color, &color);
    EXPECT_EQ(1, mask.bmBitsPixel);
    EXPECT_EQ(10, color.bmWidth);
    EXPECT_EQ(2, color.bmHeight);
    HDC dc = CreateCompatibleDC(0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool masked = rows[y][x] == kMasked;
            SelectObject(dc, info.hbmMask);
            EXPECT_EQ(masked ? RGB(255, 255, 255) : RGB(0, 0, 0), GetPixel(dc, x, y)) << x << "," << y;
            SelectObject(dc, info.hbmColor);
            EXPECT_EQ(masked ? RGB(0, 0, 0) : rows[y][x], GetPixel(dc, x, y)) << x << "," << y;
        }
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_TRUE(DeleteObject(info.hbmColor));

    const struct {
        HICON icon;
        bool known;
        BOOL isIcon;
    } others[] = {
        {LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp)), true, TRUE},
        {LoadIconA(0, IDI_HAND), true, TRUE},
        {LoadCursorA(0, IDC_WAIT), true, FALSE},
        {(HICON)0x40000001, false, FALSE},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.icon);
        ASSERT_EQ(o.known, GetIconInfo(o.icon, &info) != 0);
        if (!o.known) {
            EXPECT_EQ((DWORD)ERROR_INVALID_ICON_HANDLE, GetLastError());
            continue;
        }
        EXPECT_EQ(o.isIcon, info.fIcon);
        dc = CreateCompatibleDC(0);
        SelectObject(dc, info.hbmMask);
        EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 0));
        EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 31, 31));
        DeleteDC(dc);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    EXPECT_FALSE(GetIconInfo(LoadIconA(instance_, "PICTURED"), nullptr));
}

TEST_F(ResourcesTest, BitmapsAreSharedObjectsWithTheirPixels) {
    HBITMAP a = LoadBitmapA(instance_, MAKEINTRESOURCEA(res::kBitmapSmall));
    HBITMAP b = LoadBitmapA(instance_, MAKEINTRESOURCEA(res::kBitmapSmall));
    ASSERT_NE(0u, a);
    EXPECT_NE(a, b); // each load makes a bitmap of its own
    PlatBitmapInfo info;
    ASSERT_TRUE(PlatGetBitmap(a, &info));
    EXPECT_EQ(4, info.width);
    EXPECT_EQ(3, info.height);
    EXPECT_EQ(8, info.bitsPerPixel);
    EXPECT_EQ(4u, info.stride);
    EXPECT_EQ(5, info.bits[8]);
    EXPECT_EQ(8, info.bits[11]);
    ASSERT_EQ(9u, info.paletteCount);
    EXPECT_EQ(0x0000FFu, info.palette[3]);
    EXPECT_TRUE(PlatDeleteBitmap(a));
    EXPECT_FALSE(PlatGetBitmap(a, &info));
    EXPECT_FALSE(PlatDeleteBitmap(a));
    EXPECT_EQ(0u, LoadBitmapA(instance_, "nothing"));
}

TEST_F(ResourcesTest, MenusFromTheTableAndBuiltInCode) {
    HMENU bar = LoadMenuA(instance_, MAKEINTRESOURCEA(res::kMenuTray));
    ASSERT_NE(0u, bar);
    HMENU tray = GetSubMenu(bar, 0);
    ASSERT_NE(0u, tray);
    EXPECT_EQ(6, GetMenuItemCount(tray));
    EXPECT_EQ(res::kCmdOpen, GetMenuItemID(tray, 0));
    EXPECT_EQ(0u, GetMenuItemID(tray, 1)); // a separator
    EXPECT_EQ((UINT)-1, GetMenuItemID(tray, 5)); // a popup
    EXPECT_EQ(res::kCmdOpen, GetMenuDefaultItem(tray, FALSE, 0));
    char text[64];
    EXPECT_EQ(17, GetMenuStringA(tray, res::kCmdShutDown, text, sizeof text, MF_BYCOMMAND));
    EXPECT_STREQ("Shut Down Lumetra", text);
    // By command, the search goes into submenus.
    EXPECT_EQ((DWORD)MF_UNCHECKED, CheckMenuItem(bar, res::kCmdDeep, MF_BYCOMMAND | MF_CHECKED));
    EXPECT_EQ((DWORD)MF_CHECKED, CheckMenuItem(bar, res::kCmdDeep, MF_BYCOMMAND | MF_UNCHECKED));
    EXPECT_EQ((DWORD)-1, CheckMenuItem(bar, 12345, MF_BYCOMMAND));
    EXPECT_EQ(MF_ENABLED, EnableMenuItem(tray, 4, MF_BYPOSITION | MF_GRAYED));
    EXPECT_EQ(MF_GRAYED, (UINT)GetMenuState(tray, res::kCmdAbout, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(ModifyMenuA(tray, res::kCmdOpen, MF_BYCOMMAND | MF_STRING, res::kCmdOpen, "Properties for Lumetra NT"));
    GetMenuStringA(tray, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("Properties for Lumetra NT", text);
    EXPECT_TRUE(InsertMenuA(tray, 0, MF_BYPOSITION | MF_STRING, 1, "First"));
    EXPECT_TRUE(AppendMenuA(tray, MF_SEPARATOR, 0, nullptr));
    EXPECT_EQ(8, GetMenuItemCount(tray));
    EXPECT_EQ(1u, GetMenuItemID(tray, 0));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(tray)); // submenus go with it
    EXPECT_EQ(-1, GetMenuItemCount(tray));
    EXPECT_EQ((DWORD)ERROR_INVALID_MENU_HANDLE, GetLastError());
}

TEST_F(ResourcesTest, PopupMenusAreAnsweredByTheSimulatedUser) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 11, "Open");
    AppendMenuA(popup, MF_STRING | MF_GRAYED, 12, "Disabled");
    AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(popup, MF_STRING | MF_CHECKED, 13, "Checked");
    struct Case {
        UINT pushed; // 0: none pushed
        UINT flags;
        BOOL result;
        UINT posted; // WM_COMMAND posted to the owner, 0 for none
    };
    const Case cases[] = {
        {11, TPM_RIGHTBUTTON, TRUE, 11},
        {12, 0, TRUE, 0}, // grayed: dismissed
        {0, 0, TRUE, 0},
        {13, TPM_RETURNCMD, 13, 0},
        {99, TPM_RETURNCMD, 0, 0},
    };
    UINT index = 0;
    for (const Case& c : cases) {
        if (c.pushed) PlatUserPushMenuAnswer(c.pushed);
        Pump();
        g_log.clear();
        EXPECT_EQ(c.result, TrackPopupMenu(popup, c.flags, 40, 50, 0, w, nullptr)) << c.pushed;
        Pump();
        auto cmds = Logged(w, WM_COMMAND);
        EXPECT_EQ(c.posted ? 1u : 0u, cmds.size()) << c.pushed;
        if (c.posted && !cmds.empty()) {
            EXPECT_EQ(c.posted, cmds[0].wParam);
        }
        EXPECT_EQ(1u, Logged(w, WM_INITMENUPOPUP).size());
        PlatMenuTrackRecord rec;
        ASSERT_TRUE(PlatUserGetMenuTrack(index++, &rec));
        EXPECT_EQ(w, rec.owner);
        EXPECT_EQ(40, rec.x);
        EXPECT_EQ(4u, rec.itemCount);
        EXPECT_STREQ("Disabled", rec.items[1].text);
        EXPECT_EQ((UINT)MF_GRAYED, rec.items[1].state & MF_GRAYED);
        EXPECT_EQ((UINT)MF_CHECKED, rec.items[3].state & MF_CHECKED);
    }
}

TEST_F(ResourcesTest, HelpSessionAndBeepsAreOnlyRecorded) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_TRUE(WinHelpA(w, "C:\\WINDOWS\\Corvane\\lumetra.hlp", HELP_CONTEXT, 130));
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
    MessageBeep(MB_ICONEXCLAMATION);
    ASSERT_EQ(1u, PlatUserWinHelpCount());
    PlatWinHelpRecord h;
    ASSERT_TRUE(PlatUserGetWinHelp(0, &h));
    EXPECT_EQ(w, h.window);
    EXPECT_EQ((UINT)HELP_CONTEXT, h.command);
    EXPECT_EQ(130u, h.data);
    EXPECT_STREQ("C:\\WINDOWS\\Corvane\\lumetra.hlp", h.file);
    ASSERT_EQ(1u, PlatUserExitWindowsCount());
    EXPECT_EQ((UINT)(EWX_REBOOT | EWX_FORCE), PlatUserGetExitWindowsFlags(0));
    ASSERT_EQ(1u, PlatUserBeepCount());
    EXPECT_EQ((UINT)MB_ICONEXCLAMATION, PlatUserGetBeep(0));
    EXPECT_TRUE(IsWindow(w)); // nothing ended
}

TEST_F(ResourcesTest, MetricsFollowTheScreen) {
    PlatUserSetScreenSize(800, 600);
    EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(600, GetSystemMetrics(SM_CYSCREEN));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(800, work.right);
    RECT smaller{0, 0, 800, 572};
    PlatUserSetWorkArea(&smaller);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(572, work.bottom);
    RECT desk;
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_EQ(600, desk.bottom);
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 100);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(800, cr.right);
    EXPECT_EQ(572 - 18, cr.bottom);
    EXPECT_TRUE(IsZoomed(w));
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
    EXPECT_EQ(dm.dmPelsWidth, 800u);
    EXPECT_EQ(dm.dmPelsHeight, 600u);
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &dm)); // no driver lists modes
    EXPECT_EQ(DISP_CHANGE_BADMODE, ChangeDisplaySettingsA(&dm, 0)); // no mode is listed
}

} // namespace
