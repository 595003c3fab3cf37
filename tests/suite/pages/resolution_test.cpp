// The resolution page as a user meets it in a sheet: the lists it fills from the NT mode-list
// library, the capping by the monitor's maximum, the virtual desktop shapes, and applying a
// mode: the explanation, the change of the simulated screen, the keep dialog and its
// time-out, the registry and the restart question.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hookfilter.h"
#include "page_screen.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "restart.h"
#include "sheet_driver.h"
#include "skinlook.h"
#include "suite_fixture.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace {

constexpr const char* kMonitorKey = "Monitors\\Cascade";
constexpr int kMonitorList = 258, kDesktopList = 259;

PlatDisplayMode Mode(DWORD w, DWORD h, DWORD bits) { return PlatDisplayMode{w, h, bits, 60, 0}; }

class ResolutionPage : public SuiteMachine {
protected:
    void SetUp() override {
        boardConfig_.memorySize = 32u << 20;
        boardConfig_.screenReserve = 2048 * 1536 * 4;
        SuiteMachine::SetUp();
        PlatSetWindowsNT4();
        InstallSuiteRegistry();
        SetString("SOFTWARE\\Corvane\\Cascade", "Resolution Data File", "modesnt.DLL");
        board().driverKeySuffix = std::string(",") + kMonitorKey;
        SetString(kMonitorKey, "DriverDesc", "Cascade monitor");
        HKEY k;
        RegCreateKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        RegCloseKey(k);
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
        Proc<decltype(&SetLumetraWord)>(filter_, "SetLumetraWord")(WORD_DRIVER_OK, 1);
        display().SetModes({Mode(640, 480, 16), Mode(800, 600, 16), Mode(1024, 768, 16), Mode(1152, 864, 16),
                            Mode(1280, 1024, 16), Mode(1600, 1200, 16), Mode(1024, 1536, 16), Mode(2048, 768, 16),
                            Mode(1024, 768, 15), Mode(800, 600, 32)});
        modes_ = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}, {1024, 1536},
                  {2048, 768}, {1024, 768}, {800, 600}};
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        PlatSetWindows95();
        SuiteMachine::TearDown();
    }
    void LoadPage() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pageresolution.DLL")); }
    // The user's click on the sheet's Apply, handled before the step goes on (a press posts it).
    static void ClickApply(HWND sheet) {
        SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), (LPARAM)GetDlgItem(sheet, ID_APPLY_NOW));
    }
    static HWND Child(HWND sheet) { return GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD); }
    // "<width>x<height>" of each item of the monitor list, top first.
    std::vector<std::string> MonitorItems(HWND child) {
        std::vector<std::string> items;
        HWND list = GetDlgItem(child, kMonitorList);
        for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            const auto& m = modes_.at((size_t)SendMessageA(list, LB_GETITEMDATA, (WPARAM)i, 0));
            items.push_back(std::to_string(m.first) + "x" + std::to_string(m.second));
        }
        return items;
    }
    static std::vector<std::string> DesktopItems(HWND child) {
        std::vector<std::string> items;
        HWND list = GetDlgItem(child, kDesktopList);
        for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            char text[80] = "";
            SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
            items.push_back(text);
        }
        return items;
    }
    // The user picks the item of the monitor list showing width x height.
    void PickMode(HWND child, int width, int height) {
        HWND list = GetDlgItem(child, kMonitorList);
        const std::string want = std::to_string(width) + "x" + std::to_string(height);
        const auto items = MonitorItems(child);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == want) {
                SendMessageA(list, LB_SETCURSEL, i, 0);
                SendMessageA(child, WM_COMMAND, MAKEWPARAM(kMonitorList, LBN_SELCHANGE), (LPARAM)list);
                return;
            }
        ADD_FAILURE() << "no item " << want;
    }
    // Runs the page in a sheet with the steps.
    void RunPage(std::vector<SheetStep> steps) {
        HPROPSHEETPAGE page = page_.CreatePage(0);
        ASSERT_NE(page, 0u);
        SheetDriver driver;
        driver.Run({page}, std::move(steps));
        EXPECT_EQ(driver.Left(), 0u);
    }
    static std::string ConfigString(const char* name) {
        HKEY k;
        char text[64] = "<missing>";
        DWORD size = sizeof text;
        if (RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_READ, &k) != ERROR_SUCCESS) return text;
        RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(k);
        return text;
    }
    void SwitchScreen(DWORD w, DWORD h, DWORD bits) {
        DEVMODEA m{};
        m.dmSize = sizeof m;
        m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        m.dmPelsWidth = w;
        m.dmPelsHeight = h;
        m.dmBitsPerPel = bits;
        ASSERT_EQ(ChangeDisplaySettingsA(&m, 0), DISP_CHANGE_SUCCESSFUL);
    }

    HMODULE filter_ = 0;
    FeatureLibrary page_;
    std::vector<std::pair<int, int>> modes_; // the display modes' sizes, in the driver's order
};

// Capping hides what the monitor cannot show, as wide as the screen allows.
TEST_F(ResolutionPage, CappingByTheMonitorsMaximum) {
    struct Case {
        const char* capping;
        const char* maximum; // nullptr: no value
        DWORD width, height;
        std::vector<std::string> shown;
    } cases[] = {
        {"on", "1024,768", 1280, 1024, {"1280x1024", "1024x768", "800x600", "640x480"}},
        {"ON", "1024,768", 800, 600, {"1024x768", "800x600", "640x480"}},
        {"OFF", "1024,768", 800, 600, {"1600x1200", "1280x1024", "1152x864", "1024x768", "800x600", "640x480"}},
        {"on", "1024 768", 800, 600, {"1600x1200", "1280x1024", "1152x864", "1024x768", "800x600", "640x480"}},
        {"on", nullptr, 800, 600, {"1600x1200", "1280x1024", "1152x864", "1024x768", "800x600", "640x480"}},
    };
    display().SetModes({Mode(640, 480, 16), Mode(800, 600, 16), Mode(1024, 768, 16), Mode(1152, 864, 16),
                        Mode(1280, 1024, 16), Mode(1600, 1200, 16)});
    LoadPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.capping) + " " + (c.maximum ? c.maximum : "-") + " " + std::to_string(c.width));
        SetString(kCurrentSettings, "Resolution Capping", c.capping);
        if (c.maximum) SetString(kMonitorKey, "MaxResolution", c.maximum);
        else DeleteValue(kMonitorKey, "MaxResolution");
        SwitchScreen(c.width, c.height, 16);
        std::vector<std::string> shown;
        RunPage({[&](HWND sheet) {
            shown = MonitorItems(Child(sheet));
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        }});
        EXPECT_EQ(shown, c.shown);
    }
}

// The depth buttons of the listed depths stay; the desktop list offers the mode's shapes,
// sorted by name, and selects the one in force.
TEST_F(ResolutionPage, DepthButtonsAndDesktopShapes) {
    LoadPage();
    std::vector<int> buttons;
    std::vector<std::string> flat, shapes;
    std::string selectedShape;
    RunPage({[&](HWND sheet) {
        HWND child = Child(sheet);
        for (int id = 768; id <= 773; ++id)
            if (GetDlgItem(child, id)) buttons.push_back(id);
        EXPECT_EQ(IsDlgButtonChecked(child, 772), (UINT)BST_CHECKED);
        shapes = DesktopItems(child); // 1024 x 768 has a double height and a double width
        char text[80] = "";
        const LRESULT selected = SendDlgItemMessageA(child, kDesktopList, LB_GETCURSEL, 0, 0);
        SendDlgItemMessageA(child, kDesktopList, LB_GETTEXT, (WPARAM)selected, (LPARAM)text);
        selectedShape = text;
        PickMode(child, 800, 600);
        flat = DesktopItems(child);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(buttons, (std::vector<int>{771, 772, 773}));
    EXPECT_EQ(shapes, (std::vector<std::string>{"'Panorama'(TM)", "'Skyline'(TM)", "Non Virtual"}));
    EXPECT_EQ(selectedShape, "Non Virtual");
    EXPECT_EQ(flat, (std::vector<std::string>{"Non Virtual"}));
}

// The mode in force missing from the list: the lists start at their first item.
TEST_F(ResolutionPage, AModeMissingFromTheListSelectsTheFirstItem) {
    display().SetModes({Mode(640, 480, 16), Mode(800, 600, 16), Mode(1280, 1024, 16)});
    modes_ = {{640, 480}, {800, 600}, {1280, 1024}};
    LoadPage();
    LRESULT selected = -1;
    std::vector<std::string> items;
    RunPage({[&](HWND sheet) {
        items = MonitorItems(Child(sheet));
        selected = SendDlgItemMessageA(Child(sheet), kMonitorList, LB_GETCURSEL, 0, 0);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(items, (std::vector<std::string>{"1280x1024", "800x600", "640x480"}));
    EXPECT_EQ(selected, 0);
}

// Waiting for a restart program ends when the queue stays empty and the program is gone,
// instead of spinning on the empty queue.
TEST_F(ResolutionPage, TheRestartProgramsWaitEndsOnAnIdleQueue) {
    const DWORD before = PlatGetClock();
    suite::PumpMessagesWhileLoaded(40, "C:\\WINDOWS\\CORVANE\\RESTART.EXE");
    EXPECT_EQ(PlatGetClock() - before, suite::kRestartIdleWait);
    suite::PumpMessagesWhileLoaded(31, "C:\\WINDOWS\\CORVANE\\RESTART.EXE"); // not started: no wait
    EXPECT_EQ(PlatGetClock() - before, suite::kRestartIdleWait);
}

// A new monitor size through the page: explained, applied to the simulated screen, and kept
// or, left alone for 15 s of the virtual clock, put back.
TEST_F(ResolutionPage, AModeChangeChangesTheScreenAndTheKeepDialogTimesOut) {
    LoadPage();
    struct Result {
        int width, height, bits;
        bool applyEnabled;
    };
    auto screen = [] {
        HDC dc = GetDC(0);
        Result r{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, BITSPIXEL), false};
        ReleaseDC(0, dc);
        return r;
    };
    Result kept{}, reverted{}, during{};
    DWORD waited = 0;
    RunPage({[&](HWND sheet) {
                 PickMode(Child(sheet), 800, 600);
                 SheetDriver::Later([&] {
                     SheetDriver::Later([&] {
                         during = screen();
                         SheetDriver::AnswerDialog(1); // keep it
                     });
                     SheetDriver::AnswerDialog(1); // go ahead
                 });
                 ClickApply(sheet);
                 kept = screen();
                 kept.applyEnabled = SheetDriver::ApplyEnabled(sheet);
             },
             [&](HWND sheet) {
                 PickMode(Child(sheet), 1024, 768);
                 SheetDriver::Later([] { SheetDriver::AnswerDialog(1); });
                 const DWORD before = PlatGetClock();
                 ClickApply(sheet); // the keep dialog is left alone
                 waited = PlatGetClock() - before;
                 reverted = screen();
                 SheetDriver::Press(sheet, PSBTN_CANCEL);
             }});
    EXPECT_EQ(during.width, 800);
    EXPECT_EQ(during.height, 600);
    EXPECT_EQ(kept.width, 800);
    EXPECT_EQ(kept.bits, 16);
    EXPECT_FALSE(kept.applyEnabled);
    EXPECT_EQ(machine().board().Width(), 800u);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_GE(waited, 15000u);
    EXPECT_LT(waited, 16000u);
    EXPECT_EQ(reverted.width, 800);
    EXPECT_EQ(reverted.height, 600);
    EXPECT_EQ(PlatUserExitWindowsCount(), 0u);
}

// 15 and 16 bits are one mode to the platform: the registry takes the depth and the user is
// asked to restart; a restart asks the other programs instead of forcing them.
TEST_F(ResolutionPage, ADepthSwitchGoesThroughTheRegistryAndARestart) {
    LoadPage();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        PlatUserPushMessageBoxAnswer(answer);
        RunPage({[&](HWND sheet) {
            SheetDriver::Click(Child(sheet), 771);
            SheetDriver::Press(sheet, PSBTN_OK);
        }});
    }
    EXPECT_EQ(ConfigString("BitsPerPixel"), "16");
    EXPECT_EQ(ConfigString("Resolution"), "1024,768");
    ASSERT_EQ(PlatUserMessageBoxCount(), 2u);
    PlatMessageBoxRecord box;
    PlatUserGetMessageBox(0, &box);
    EXPECT_STREQ(box.caption, "Display Settings Changed");
    EXPECT_EQ(box.type, (UINT)(MB_ICONQUESTION | MB_YESNO));
    ASSERT_EQ(PlatUserExitWindowsCount(), 1u);
    EXPECT_EQ(PlatUserGetExitWindowsFlags(0), (UINT)EWX_REBOOT);
    EXPECT_EQ(machine().board().Width(), 1024u); // nothing dynamic was tried
}

// The page draws itself into board memory: the preview's picture of a flat desktop, where the
// preview draws it, is a picture, not one flat colour.
TEST_F(ResolutionPage, ThePageDrawsIntoTheScreen) {
    LoadPage();
    Pixels desktop;
    uint32_t listPixel = 0;
    bool listShown = false;
    RunPage({[&](HWND sheet) {
        HWND preview = GetDlgItem(Child(sheet), 260);
        UpdateWindow(preview);
        desktop = ScreenOver(machine().board(), preview, {15, 15}, BitmapSize(page_.module, 107));
        // The monitor list is shown over the page's surface: its last row, right of the
        // mode's text, in the button face.
        HWND list = GetDlgItem(Child(sheet), kMonitorList);
        listShown = IsWindowVisible(list) != FALSE;
        UpdateWindow(list);
        RECT r;
        GetClientRect(list, &r);
        POINT corner{r.right - 3, r.bottom - 3};
        ClientToScreen(list, &corner);
        listPixel = machine().board().ScreenPixel((uint32_t)corner.x, (uint32_t)corner.y);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    ASSERT_GT(desktop.w, 0);
    EXPECT_GT(DistinctColours(desktop), 30u);
    EXPECT_GT(LuminanceRange(desktop), 100);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(listPixel, 0xC618u); // 0xC0C0C0 in 5-6-5
}

// The preview's pictures fill its window: of the window, the pixels its background alone
// (the light grey and the look's surface) would show differ from what the pictures left on
// the screen nearly everywhere, up to a few pixels from each edge.
TEST_F(ResolutionPage, ThePreviewFillsItsWindow) {
    LoadPage();
    Pixels shown, ground;
    RunPage({[&](HWND sheet) {
        HWND preview = GetDlgItem(Child(sheet), 260);
        RECT rc;
        GetClientRect(preview, &rc);
        UpdateWindow(preview);
        shown = ScreenOver(machine().board(), preview, {0, 0}, {rc.right, rc.bottom});
        // The background the preview paints first, as it paints it, without the pictures.
        const auto surface = reinterpret_cast<DRAWSURFACEAREAPROC>(
            GetProcAddress(GetModuleHandleA("skinlook.DLL"), "DrawSurfaceArea"));
        HDC dc = GetDC(preview);
        FillRect(dc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        if (surface) surface(dc, &rc);
        ReleaseDC(preview, dc);
        ground = ScreenOver(machine().board(), preview, {0, 0}, {rc.right, rc.bottom});
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    ASSERT_EQ(shown.w, 250);
    ASSERT_EQ(shown.h, 185);
    ASSERT_EQ(ground.w, shown.w);
    int covered = 0, left = shown.w, top = shown.h, right = 0, bottom = 0;
    for (int y = 0; y < shown.h; ++y)
        for (int x = 0; x < shown.w; ++x) {
            if (shown.At(x, y) == ground.At(x, y)) continue;
            ++covered;
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
        }
    EXPECT_GT(covered, shown.w * shown.h * 8 / 10);
    EXPECT_LE(left, 10);
    EXPECT_LE(top, 10);
    EXPECT_GE(right, shown.w - 10);
    EXPECT_GE(bottom, shown.h - 10);
}

// The monitor list's owner draws each item in the font the list was given, the page's
// 8-point dialog font: an item's text shows as wide and as tall as that font draws it, not in
// the system font's bigger cells.
TEST_F(ResolutionPage, TheListsItemsAreDrawnInTheDialogFont) {
    LoadPage();
    SIZE shown{}, drawn{};
    RunPage({[&](HWND sheet) {
        HWND child = Child(sheet), list = GetDlgItem(child, kMonitorList);
        UpdateWindow(list);
        const LRESULT item = SendMessageA(list, LB_GETCURSEL, 0, 0) == 0 ? 1 : 0; // one not selected
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, (WPARAM)item, (LPARAM)&r);
        shown = InkSize(ScreenOver(machine().board(), list, {r.left, r.top}, {r.right - r.left, r.bottom - r.top}),
                        DarkInk);
        const auto& mode = modes_.at((size_t)SendMessageA(list, LB_GETITEMDATA, (WPARAM)item, 0));
        drawn = TextInkSize((HFONT)SendMessageA(child, WM_GETFONT, 0, 0),
                            std::to_string(mode.first) + " x " + std::to_string(mode.second));
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_GT(drawn.cx, 30);
    EXPECT_EQ(shown.cx, drawn.cx);
    EXPECT_EQ(shown.cy, drawn.cy);
}

// The page at each depth of the screen, listing the modes of that depth.
class ResolutionPageAtDepth : public ResolutionPage, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        boardConfig_.bytesPerPixel = GetParam();
        ResolutionPage::SetUp();
        const DWORD bits = GetParam() * 8;
        // 1024 x 768 with a double height and a double width: three desktop shapes.
        display().SetModes({Mode(1024, 768, bits), Mode(800, 600, bits), Mode(1024, 1536, bits), Mode(2048, 768, bits)});
        modes_ = {{1024, 768}, {800, 600}, {1024, 1536}, {2048, 768}};
    }
};

// Both lists draw the selected item white on black and every other item black on the page's
// face, as the monitor shows them at each depth.
TEST_P(ResolutionPageAtDepth, ListItemsAreWhiteOnBlackWhenSelectedElseBlack) {
    LoadPage();
    std::vector<std::set<uint32_t>> shown; // each list's selected item, then another
    uint32_t face = 0;
    RunPage({[&](HWND sheet) {
        for (int id : {kMonitorList, kDesktopList}) {
            HWND list = GetDlgItem(Child(sheet), id);
            UpdateWindow(list);
            const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
            for (LRESULT item : {selected, selected == 0 ? (LRESULT)1 : (LRESULT)0}) {
                RECT r{};
                SendMessageA(list, LB_GETITEMRECT, (WPARAM)item, (LPARAM)&r);
                MapWindowPoints(list, 0, reinterpret_cast<POINT*>(&r), 2);
                const Pixels p = MonitorPixels(r);
                if (p.w <= 0) {
                    ADD_FAILURE() << id << ": no item " << item;
                    continue;
                }
                shown.push_back(ColoursOf(p));
                if (item != selected) face = p.At(p.w - 1, 0); // right of the item's text
            }
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_GT(Luminance(face), 150);
    const std::set<uint32_t> whiteOnBlack{0xFFFFFF, 0x000000}, blackOnFace{0x000000, face};
    EXPECT_EQ(shown, (std::vector<std::set<uint32_t>>{whiteOnBlack, blackOnFace, whiteOnBlack, blackOnFace}));
}

INSTANTIATE_TEST_SUITE_P(Depths, ResolutionPageAtDepth, ::testing::Values(1u, 2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

} // namespace
