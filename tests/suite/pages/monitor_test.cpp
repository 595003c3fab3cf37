// The monitor page as the sheet and a user drive it: the refresh list, the refresh test and
// what a confirmed rate leaves in the driver and its registry lists.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog_answers.h"
#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace {

class MonitorPage : public FilterMachine {
protected:
    void SetUp() override {
        FilterMachine::SetUp();
        SetString("SOFTWARE\\Corvane\\Cascade", "Sync Library", std::string(kProductDir) + "\\refreshnt.DLL");
        setWord_(WORD_DRIVER_OK, 1);
        tuning().currentRefresh = 60;
        tuning().maxRefresh = 120;
    }
    void TearDown() override {
        page_.Free();
        FilterMachine::TearDown();
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagemonitor.DLL")); }
    static HWND List(HWND sheet) {
        return GetDlgItem(GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD), 180);
    }
    static std::vector<std::string> Items(HWND list) {
        std::vector<std::string> v;
        const int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            char text[64] = "";
            SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
            v.push_back(text);
        }
        return v;
    }
    static void Choose(HWND list, const char* text) {
        const int item = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
        SendMessageA(list, LB_SETCURSEL, item, 0);
        SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(180, LBN_SELCHANGE), (LPARAM)list);
    }
    // The user begins the test, watches five seconds of it and keeps the rate (or not).
    static std::vector<DialogAnswer> TestAnswers(int question = IDOK) {
        return {DialogAnswers::Press(IDOK),
                [](HWND test) {
                    for (int i = 0; i < 5; ++i) PostMessageA(test, WM_TIMER, 113, 0);
                },
                DialogAnswers::Press(question)};
    }
    std::string ModeKey(int depth) { return board().driverRegistryKey + "\\MODES\\" + std::to_string(depth) + "\\1024,768"; }
    void DriverLists(const std::string& list) {
        for (int depth : {8, 16}) SetString(ModeKey(depth), "", list);
    }
    std::vector<int> Escapes(int code) {
        std::vector<int> v;
        for (const auto& e : display().EscapeLog())
            if (e.code == code && e.input.size() >= 4) v.push_back(e.input[0] | e.input[1] << 8);
        return v;
    }
    // Opens the page, runs `user` on the sheet, then OK.
    void RunSheet(std::function<void(HWND)> user) {
        SheetDriver driver;
        driver.Run({page_.CreatePage(0)}, {user, [](HWND sheet) { SheetDriver::Press(sheet, PSBTN_OK); }});
    }
    // The user clicks Apply and answers the refresh test's dialogs; `left_` counts the
    // dialogs that never came.
    void Apply(HWND sheet, std::vector<DialogAnswer> answers) {
        DialogAnswers user(std::move(answers));
        SheetDriver::Click(sheet, ID_APPLY_NOW);
        left_ = user.Left();
    }
    size_t left_ = 9;

    FeatureLibrary page_;
};

TEST_F(MonitorPage, TheListOffersTheVesaRatesOfTheDesktopWidth) {
    struct Case {
        int viewWidth, current;
        std::vector<std::string> items;
        int selected;
    } cases[] = {
        {0, 72, {"72.0Hz (Custom)", "60Hz VESA", "70Hz VESA", "75Hz VESA", "85Hz VESA"}, 0}, // 1024 wide
        {640, 72, {"60Hz VESA", "72Hz VESA", "75Hz VESA", "85Hz VESA"}, 1},
        {0, 75, {"60Hz VESA", "70Hz VESA", "75Hz VESA", "85Hz VESA"}, 2},
    };
    Load();
    for (const Case& c : cases) {
        setWord_(WORD_VIEW_WIDTH, c.viewWidth);
        tuning().currentRefresh = (uint16_t)c.current;
        std::vector<std::string> items;
        int selected = -1;
        SheetDriver driver;
        driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
                       items = Items(List(sheet));
                       selected = (int)SendMessageA(List(sheet), LB_GETCURSEL, 0, 0);
                       SheetDriver::Press(sheet, PSBTN_CANCEL);
                   }});
        EXPECT_EQ(items, c.items) << c.viewWidth << " " << c.current;
        EXPECT_EQ(selected, c.selected);
    }
}

// A confirmed rate goes to the driver and into the Windows 95 driver's mode lists: the
// "Initial" list keeps the driver's first list, the default value adds the chosen rate.
TEST_F(MonitorPage, AConfirmedRateIsAppliedAndListed) {
    DriverLists("60,72,75");
    Load();
    bool changed = false, unchangedOnCurrent = true;
    int red = 0, magenta = 0;
    std::vector<DialogAnswer> answers = TestAnswers();
    answers[1] = [&](HWND test) {
        // The full-screen pattern: red, magenta among its bands.
        ShowWindow(test, SW_SHOW); // as the dialog shows itself after this answer
        UpdateWindow(test);
        DisplaySurface s = display().Screen();
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                uint16_t p;
                memcpy(&p, s.bits + y * s.pitch + 2 * x, 2);
                red += p == 0xF800;
                magenta += p == 0xF81F;
            }
        for (int i = 0; i < 5; ++i) PostMessageA(test, WM_TIMER, 113, 0);
    };
    RunSheet([&](HWND sheet) {
        Choose(List(sheet), "75Hz VESA");
        Choose(List(sheet), "60Hz VESA"); // the rate in use: nothing to apply
        unchangedOnCurrent = !SheetDriver::ApplyEnabled(sheet);
        Choose(List(sheet), "70Hz VESA");
        changed = SheetDriver::ApplyEnabled(sheet);
        Apply(sheet, answers);
    });
    EXPECT_TRUE(unchangedOnCurrent);
    EXPECT_GT(red, 1024 * 768 / 40);
    EXPECT_GT(magenta, 1024 * 768 / 40);
    EXPECT_TRUE(changed);
    EXPECT_EQ(left_, 0u);
    for (int depth : {8, 16}) {
        EXPECT_EQ(GetString(ModeKey(depth), "RefreshRate"), "70") << depth;
        EXPECT_EQ(GetString(ModeKey(depth), ""), "60,70,72,75") << depth;
        EXPECT_EQ(GetString(ModeKey(depth), "Initial"), "60,72,75") << depth;
    }
    EXPECT_EQ(GetString(ModeKey(32), "RefreshRate"), "<missing>"); // no such mode key
    // The mode is re-applied at each step; the rate stays configured at the end only.
    EXPECT_EQ(Escapes(ESC_REAPPLY_MODE).size(), 3u);
    EXPECT_EQ(Escapes(ESC_SELECT_REFRESH).back(), 70);
}

TEST_F(MonitorPage, ACustomRateIsRoundedToATenthThenToWholeHertz) {
    struct Case {
        const char* typed;
        std::string rate;
    } cases[] = {{"72.96", "73"}, {"72.94", "72"}, {"200", "120"}}; // above the maximum: the maximum
    DriverLists("60,72,75");
    Load();
    for (const Case& c : cases) {
        std::vector<std::string> items;
        RunSheet([&](HWND sheet) {
            HWND inner = GetParent(List(sheet));
            {
                DialogAnswers user({[&](HWND d) {
                    SetDlgItemTextA(d, 777, c.typed);
                    PostMessageA(d, WM_COMMAND, IDOK, 0);
                }});
                SendMessageA(inner, WM_COMMAND, 126, 0);
            }
            items = Items(List(sheet));
            Apply(sheet, TestAnswers());
        });
        EXPECT_EQ(GetString(ModeKey(16), "RefreshRate"), c.rate) << c.typed;
        ASSERT_FALSE(items.empty());
        EXPECT_NE(items[0].find("(Custom)"), std::string::npos) << items[0];
    }
}

// A test the user stops or does not confirm leaves the rate in use; Escape ends the pattern
// at once and the question still comes.
TEST_F(MonitorPage, AnUnconfirmedTestKeepsTheRateInUse) {
    DriverLists("60,72,75");
    Load();
    struct Case {
        std::vector<DialogAnswer> answers;
    } cases[] = {
        {{DialogAnswers::Press(IDCANCEL)}},
        {{DialogAnswers::Press(IDOK), [](HWND t) { PostMessageA(t, WM_KEYDOWN, VK_ESCAPE, 0); },
          DialogAnswers::Press(IDCANCEL)}},
        {TestAnswers(IDCANCEL)},
    };
    for (Case& c : cases) {
        display().ClearEscapeLog();
        RunSheet([&](HWND sheet) {
            Choose(List(sheet), "85Hz VESA");
            Apply(sheet, c.answers);
        });
        EXPECT_EQ(left_, 0u);
        EXPECT_TRUE(Escapes(ESC_SELECT_REFRESH).empty()); // nothing configured
        EXPECT_EQ(GetString(ModeKey(16), "RefreshRate"), c.answers.size() == 1 ? "<missing>" : "60");
    }
}

TEST_F(MonitorPage, OnNtNoDriverListIsTouched) {
    PlatSetWindowsNT4();
    DriverLists("60,72,75");
    Load();
    RunSheet([&](HWND sheet) {
        Choose(List(sheet), "75Hz VESA");
        Apply(sheet, TestAnswers());
    });
    EXPECT_EQ(GetString(ModeKey(16), "RefreshRate"), "<missing>");
    EXPECT_EQ(Escapes(ESC_SELECT_REFRESH).back(), 75);
    PlatSetWindows95();
}

// A driver list with no room for one more rate is kept as it is, not cut.
TEST_F(MonitorPage, ADriverListWithoutRoomIsKept) {
    std::string list = "60";
    for (int r = 61; list.size() < 250; ++r) list += "," + std::to_string(r);
    DriverLists(list);
    Load();
    RunSheet([&](HWND sheet) {
        Choose(List(sheet), "85Hz VESA");
        Apply(sheet, TestAnswers());
    });
    EXPECT_EQ(GetString(ModeKey(16), "RefreshRate"), "85");
    EXPECT_EQ(GetString(ModeKey(16), ""), list);
}

// A driver list the page cannot read whole (256 characters without a terminator, one that
// does not fit the driver's 256 bytes, one that is not text) is never written back cut, as
// "Initial" or as the list, at any depth.
TEST_F(MonitorPage, ADriverListThatCannotBeReadWholeIsLeftAlone) {
    std::string full = "60";
    for (int r = 62; r <= 134; ++r) full += "," + std::to_string(r);
    ASSERT_EQ(full.size(), 256u);
    const StoredValue cases[] = {{REG_SZ, full}, {REG_SZ, full + '\0'}, {REG_BINARY, std::string("60,72,75\0", 9)}};
    Load();
    for (const StoredValue& stored : cases) {
        SCOPED_TRACE(stored.bytes.size());
        for (int depth : {8, 16}) {
            SetValue(ModeKey(depth), "", stored);
            DeleteValue(ModeKey(depth), "Initial");
        }
        RunSheet([&](HWND sheet) {
            Choose(List(sheet), "85Hz VESA");
            Apply(sheet, TestAnswers());
        });
        EXPECT_EQ(GetString(ModeKey(16), "RefreshRate"), "85");
        for (int depth : {8, 16}) {
            EXPECT_EQ(GetValue(ModeKey(depth), ""), stored) << depth;
            EXPECT_EQ(GetString(ModeKey(depth), "Initial"), "<missing>") << depth;
        }
    }
}

// The custom-rate dialog's up and down buttons show the page library's icons, the held one
// its selected icon until it is let go.
TEST_F(MonitorPage, TheRateButtonsShowTheirIconsTheHeldOneItsSelectedIcon) {
    Load();
    // "" when the button's client area shows the icon as DrawIcon draws it over the button's
    // light grey, in the screen's 5-6-5 pixels; else the first pixel that differs.
    const auto shown = [](COLORREF c) {
        const BYTE r = GetRValue(c) >> 3, g = GetGValue(c) >> 2, b = GetBValue(c) >> 3;
        return RGB(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
    };
    const auto mismatch = [&](HWND button, const char* iconName) -> std::string {
        UpdateWindow(button);
        RECT rc;
        GetClientRect(button, &rc);
        HDC screen = GetDC(button), drawn = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
        SelectObject(drawn, bitmap);
        FillRect(drawn, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        std::string found = DrawIcon(drawn, 0, 0, LoadIconA(page_.module, iconName)) ? "" : "no icon";
        if (GetDeviceCaps(screen, BITSPIXEL) != 16) found = "not a 16-bit screen";
        for (int y = 0; y < rc.bottom && found.empty(); ++y)
            for (int x = 0; x < rc.right && found.empty(); ++x)
                if (GetPixel(screen, x, y) != shown(GetPixel(drawn, x, y)))
                    found = std::to_string(x) + ", " + std::to_string(y);
        ReleaseDC(button, screen);
        DeleteDC(drawn);
        DeleteObject(bitmap);
        return found;
    };
    std::vector<std::string> seen;
    RunSheet([&](HWND sheet) {
        DialogAnswers user({[&](HWND d) {
            HWND up = GetDlgItem(d, 775), down = GetDlgItem(d, 776);
            seen.push_back(mismatch(up, "UpIconUnSel") + "|" + mismatch(down, "DownIconUnSel"));
            SendMessageA(up, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            seen.push_back(mismatch(up, "UpIconSel") + "|" + mismatch(down, "DownIconUnSel"));
            SendMessageA(up, WM_LBUTTONUP, 0, 0);
            seen.push_back(mismatch(up, "UpIconUnSel"));
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        }});
        SendMessageA(GetParent(List(sheet)), WM_COMMAND, 126, 0);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"|", "|", ""}));
}

// A custom rate typed as "nan" is refused, through OK and through the up button: the rate
// chosen before stands, and nothing reaches the driver or its lists.
TEST_F(MonitorPage, ATypedRateThatIsNoNumberIsRefused) {
    DriverLists("60,72,75");
    Load();
    std::vector<std::string> items;
    std::string afterUp;
    RunSheet([&](HWND sheet) {
        {
            DialogAnswers user({[&](HWND d) {
                SetDlgItemTextA(d, 777, "nan");
                SendMessageA(d, WM_COMMAND, 775, 0);
                char text[16] = "";
                GetDlgItemTextA(d, 777, text, sizeof text);
                afterUp = text;
                SetDlgItemTextA(d, 777, "nan");
                PostMessageA(d, WM_COMMAND, IDOK, 0);
            }});
            SendMessageA(GetParent(List(sheet)), WM_COMMAND, 126, 0);
        }
        items = Items(List(sheet));
        Apply(sheet, TestAnswers()); // answered, should a test of the rate come
    });
    EXPECT_EQ(afterUp, "60.0");
    EXPECT_EQ(items, (std::vector<std::string>{"60Hz VESA", "70Hz VESA", "75Hz VESA", "85Hz VESA"}));
    for (int rate : Escapes(ESC_SELECT_REFRESH)) EXPECT_EQ(rate, 60);
    EXPECT_EQ(GetString(ModeKey(16), "RefreshRate"), "<missing>");
    EXPECT_EQ(GetString(ModeKey(16), ""), "60,72,75");
}

TEST_F(MonitorPage, WithoutTheTimingLibraryThePageIsNotOffered) {
    SetString("SOFTWARE\\Corvane\\Cascade", "Sync Library", "C:\\WINDOWS\\CORVANE\\missing.DLL");
    Load();
    EXPECT_EQ(page_.CreatePage(0), 0u);
}

} // namespace
