// The zoom page and its hot key as a user drives them, over the NT zoom library: the level
// boxes, the zoom step, view changes, and the assigned hot key it shows.
#include <cstring>
#include <string>
#include <vector>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "win32/registry.h"

namespace {

constexpr const char* kSavedKey = "SOFTWARE\\Corvane\\Lumetra\\Zoom";

class ZoomPage : public FilterMachine {
protected:
    void SetUp() override {
        FilterMachine::SetUp();
        SetString("SOFTWARE\\Corvane\\Cascade", "Zoom Library", std::string(kProductDir) + "\\zoomlibnt.DLL");
        setWord_(WORD_DRIVER_OK, 1);
    }
    void TearDown() override {
        page_.Free();
        FilterMachine::TearDown();
    }
    void Load() {
        page_.Free();
        ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagezoom.DLL"));
    }
    // The levels the driver was asked to zoom to.
    std::vector<int> Zooms() {
        std::vector<int> v;
        for (const auto& e : display().EscapeLog())
            if (e.code == ESC_SET_ZOOM_LEVEL) v.push_back(e.input[0]);
        return v;
    }
    static HWND Child(HWND sheet) { return GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD); }
    struct Box {
        std::string text;
        bool visible, checked;
        bool operator==(const Box&) const = default;
    };
    static std::vector<Box> Boxes(HWND child) {
        std::vector<Box> v;
        for (int id = 784; id <= 787; ++id) {
            char text[16] = "";
            GetDlgItemTextA(child, id, text, sizeof text);
            const bool visible = IsWindowVisible(GetDlgItem(child, id)) != 0;
            v.push_back({visible ? text : "", visible, visible && IsDlgButtonChecked(child, id) == BST_CHECKED});
        }
        return v;
    }

    FeatureLibrary page_;
};

TEST_F(ZoomPage, OneBoxPerLevelAboveOneX) {
    struct Case {
        int count;
        std::vector<Box> boxes;
        bool group;
    } cases[] = {
        {4, {{"8X", true, true}, {"4X", true, true}, {"2X", true, true}, {"", false, false}}, true},
        {2, {{"2X", true, true}, {"", false, false}, {"", false, false}, {"", false, false}}, true},
        {1, {{"", false, false}, {"", false, false}, {"", false, false}, {"", false, false}}, false},
        {12, {{"512X", true, true}, {"256X", true, true}, {"128X", true, true}, {"64X", true, true}}, true},
    };
    for (const Case& c : cases) {
        tuning().zoomLevelCount = c.count;
        Load();
        std::vector<Box> boxes;
        bool group = false;
        SheetDriver driver;
        driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
                       boxes = Boxes(Child(sheet));
                       group = IsWindowVisible(GetDlgItem(Child(sheet), 770)) != 0;
                       SheetDriver::Press(sheet, PSBTN_CANCEL);
                   }});
        EXPECT_EQ(boxes, c.boxes) << c.count;
        EXPECT_EQ(group, c.group) << c.count;
    }
}

TEST_F(ZoomPage, TheHotKeyStepsThroughTheEnabledLevels) {
    struct Case {
        int count;
        std::vector<const char*> off; // saved flags switched off
        std::vector<int> zooms;       // after six steps
    } cases[] = {
        {4, {}, {1, 2, 3, 0, 1, 2}},
        {4, {"Zoom Level 512", "Zoom Level 128"}, {2, 0, 2, 0, 2, 0}},
        {4, {"Zoom Level 512", "Zoom Level 256", "Zoom Level 128"}, {}},
        {1, {}, {}},
        {12, {}, {1, 2, 3, 4, 5, 6}}, // ten levels kept: no record overrun
    };
    for (const Case& c : cases) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSavedKey);
        for (const char* name : c.off) SetDword(kSavedKey, name, 0);
        tuning().zoomLevelCount = c.count;
        Load();
        display().ClearEscapeLog();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(page_.Action ? (page_.Action(), 1) : 0, 1);
        EXPECT_EQ(Zooms(), c.zooms) << c.count << " " << c.off.size();
    }
}

TEST_F(ZoomPage, OnlyAnOutsideViewChangeResetsTheLevel) {
    Load();
    page_.Action();     // 2X
    page_.ViewReset();  // caused by the step itself
    page_.Action();     // 4X
    page_.ViewReset();  // clears the page's mark
    page_.ViewReset();  // from elsewhere: the levels are read again, the level is 1X
    page_.Action();     // 2X again
    EXPECT_EQ(Zooms(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(getWord_(WORD_ZOOM_LEVEL), 1);
    auto reset = Proc<DWORD(WINAPI*)(void)>(page_.module, "ZoomReset");
    ASSERT_NE(reset, nullptr);
    reset();
    EXPECT_EQ(Zooms().back(), 0);
}

// The boxes change the page's flags; Apply hands them to the zoom library, which saves
// them; Cancel brings back those of the last apply.
TEST_F(ZoomPage, ApplyStoresTheFlagsAndCancelRestoresThem) {
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Zoom", "Key Function", 0x5A);
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Zoom", "Key Context", 2);
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Zoom", "Assigned to KeyBoard", 1);
    Load();
    std::vector<Box> afterCancel;
    WORD hotKey = 0;
    bool focused = true;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {
        [&](HWND sheet) {
            HWND child = Child(sheet);
            UpdateWindow(sheet);
            hotKey = (WORD)SendDlgItemMessageA(child, 645, HKM_GETHOTKEY, 0, 0);
            SendDlgItemMessageA(child, 645, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            focused = GetFocus() == GetDlgItem(child, 645);
            SendMessageA(child, WM_COMMAND, 786, 0); // 2X off
            SheetDriver::Press(sheet, PSBTN_APPLYNOW);
        },
        [&](HWND sheet) {
            SendMessageA(Child(sheet), WM_COMMAND, 784, 0); // 8X off, then cancelled
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        },
    });
    EXPECT_EQ(hotKey, MAKEWORD(0x5A, HOTKEYF_ALT)); // a stored Alt shows as Alt
    EXPECT_FALSE(focused);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSavedKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD half = 9, eighth = 9, size = 4;
    RegQueryValueExA(k, "Zoom Level 512", nullptr, nullptr, reinterpret_cast<BYTE*>(&half), &size);
    size = 4;
    RegQueryValueExA(k, "Zoom Level 128", nullptr, nullptr, reinterpret_cast<BYTE*>(&eighth), &size);
    RegCloseKey(k);
    EXPECT_EQ(half, 0u);
    EXPECT_EQ(eighth, 1u);
    // The steps now skip 2X; the cancelled change to 8X never took effect.
    display().ClearEscapeLog();
    page_.Action();
    page_.Action();
    page_.Action();
    EXPECT_EQ(Zooms(), (std::vector<int>{2, 3, 0}));
}

// The own window draws on the screen: its hot-key display in the window colour, at the view.
TEST_F(ZoomPage, TheOwnWindowDrawsAtTheView) {
    Load();
    setWord_(WORD_VIEW_WIDTH, 1024);
    setWord_(WORD_VIEW_HEIGHT, 768);
    ASSERT_EQ(page_.ChangeSettings(0), 1u);
    HWND own = FindWindowA("ZoomOptions", nullptr);
    ASSERT_NE(own, 0u);
    UpdateWindow(own);
    HWND shown = GetDlgItem(GetWindow(own, GW_CHILD), 645);
    ASSERT_NE(shown, 0u);
    UpdateWindow(shown);
    RECT r;
    GetWindowRect(shown, &r);
    const COLORREF c = GetSysColor(COLOR_WINDOW);
    const uint16_t window = (uint16_t)((GetRValue(c) >> 3) << 11 | (GetGValue(c) >> 2) << 5 | GetBValue(c) >> 3);
    DisplaySurface s = display().Screen();
    int n = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + 1; x < r.right - 1; ++x) {
            uint16_t p;
            memcpy(&p, s.bits + y * s.pitch + 2 * x, 2);
            n += p == window;
        }
    EXPECT_GT(n, (r.right - r.left - 2) * (r.bottom - r.top - 2) / 2);
    RECT w;
    GetWindowRect(own, &w);
    EXPECT_EQ(w.left, (1024 - (w.right - w.left)) / 2);
    DestroyWindow(own);
}

TEST_F(ZoomPage, WithoutTheZoomLibraryThePageIsNotOffered) {
    SetString("SOFTWARE\\Corvane\\Cascade", "Zoom Library", "C:\\WINDOWS\\CORVANE\\nozoom.DLL");
    Load();
    EXPECT_EQ(page_.CreatePage(0), 0u);
    EXPECT_EQ(page_.Initialize(0), 1u); // Initialize answers the driver check only
}

} // namespace
