// The pointer page: the cursor's colour and size at load, through the scroll bars and the
// palette, stored by Apply and restored by Cancel.
#include <string>
#include <vector>

#include "hookfilter.h"
#include "page_screen.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/gdi.h"

namespace {

constexpr const char* kCursorKey = "SOFTWARE\\Corvane\\Lumetra\\Tintel Cursor";
constexpr int kRed = 1020;

using Bytes = std::vector<uint8_t>;

class PointerPage : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
        for (int code : {91, 108}) display().SetEscapeHandler(code, [](const sim::EscapeCall&) { return 1; });
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        SuiteMachine::TearDown();
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagepointer.DLL")); }
    // The inputs of escape `code` since the log was cleared.
    std::vector<Bytes> Sent(int code) {
        std::vector<Bytes> out;
        for (const auto& e : display().EscapeLog())
            if (e.code == code) out.push_back(e.input);
        return out;
    }
    void Run(std::vector<SheetStep> steps) {
        HPROPSHEETPAGE page = page_.CreatePage(0);
        ASSERT_NE(page, 0u);
        SheetDriver driver;
        driver.Run({page}, std::move(steps));
        EXPECT_EQ(driver.Left(), 0u);
    }
    static HWND Child(HWND sheet) { return GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD); }
    static void ScrollRed(HWND sheet, int code, int thumb = 0) {
        HWND child = Child(sheet);
        SendMessageA(child, WM_HSCROLL, MAKEWPARAM(code, thumb), (LPARAM)GetDlgItem(child, kRed));
    }

    HMODULE filter_ = 0;
    FeatureLibrary page_;
};

const Bytes kWhite = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST_F(PointerPage, AFreshLoadSetsAWhiteCursorOfSizeZero) {
    Load();
    EXPECT_EQ(Sent(91), (std::vector<Bytes>{kWhite}));
    EXPECT_EQ(Sent(108), (std::vector<Bytes>{{0, 0, 0, 0}}));
}

// Each scroll code moves the red component, within 0..255; the driver gets it sign-extended.
TEST_F(PointerPage, TheScrollBarsChangeTheCursorAtOnce) {
    SetDword(kCursorKey, "Red Component", 100);
    Load();
    struct Step {
        int code, thumb;
        Bytes red; // the red word sent
    } steps[] = {
        {SB_THUMBPOSITION, 200, {0xC8, 0xFF}}, {SB_PAGERIGHT, 0, {0xD7, 0xFF}}, {SB_RIGHT, 0, {0xFF, 0xFF}},
        {SB_LINERIGHT, 0, {0xFF, 0xFF}},       {SB_LEFT, 0, {0x00, 0x00}},      {SB_LINELEFT, 0, {0x00, 0x00}},
        {SB_PAGERIGHT, 0, {0x0F, 0x00}},       {SB_THUMBTRACK, 100, {0x64, 0x00}},
    };
    std::vector<Bytes> reds;
    bool changed = false;
    Run({[&](HWND sheet) {
        display().ClearEscapeLog();
        for (const Step& s : steps) ScrollRed(sheet, s.code, s.thumb);
        changed = SheetDriver::ApplyEnabled(sheet);
        for (const Bytes& in : Sent(91)) reds.push_back(Bytes(in.begin(), in.begin() + 2));
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    ASSERT_EQ(reds.size(), std::size(steps));
    for (size_t i = 0; i < reds.size(); ++i) EXPECT_EQ(reds[i], steps[i].red) << i;
    EXPECT_TRUE(changed);
}

// Apply stores the cursor; Cancel after more changes sends and stores the applied one.
TEST_F(PointerPage, ApplyStoresAndCancelRestores) {
    Load();
    size_t colours = 0;
    Run({[&](HWND sheet) {
             ScrollRed(sheet, SB_THUMBPOSITION, 200);
             SheetDriver::Press(sheet, PSBTN_APPLYNOW);
         },
         [&](HWND sheet) {
             UpdateWindow(Child(sheet));
             colours = ScreenColours(machine().board(), Child(sheet));
             EXPECT_EQ(GetDword(kCursorKey, "Red Component"), 200u);
             ScrollRed(sheet, SB_LEFT);
             SendMessageA(SheetDriver::CurrentPage(sheet), WM_COMMAND, 1053, 0); // red from the palette
             display().ClearEscapeLog();
             SheetDriver::Press(sheet, PSBTN_CANCEL);
         }});
    EXPECT_EQ(Sent(91), (std::vector<Bytes>{{0xC8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(Sent(108), (std::vector<Bytes>{{0, 0, 0, 0}}));
    EXPECT_EQ(GetDword(kCursorKey, "Red Component"), 200u);
    EXPECT_EQ(GetDword(kCursorKey, "Green Component"), 255u);
    EXPECT_EQ(GetDword(kCursorKey, "Cursor Size"), 0u);
    EXPECT_GT(colours, 2u);
}

// The size buttons show what they choose: on each button's face a pointer, the large one's
// well over twice the small one's size.
TEST_F(PointerPage, TheSizeButtonsShowALargeAndASmallPointer) {
    Load();
    Pixels large, small;
    Run({[&](HWND sheet) {
        PaintAllNow(sheet);
        for (auto [id, out] : {std::pair{1008, &large}, {1009, &small}}) {
            RECT r;
            GetWindowRect(GetDlgItem(Child(sheet), id), &r);
            *out = ScreenPixels(machine().board(), RECT{r.left, r.top, r.left + 32, r.top + 32});
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    // The pointer's light body, inside the button's edges.
    auto body = [](const Pixels& p) {
        int n = 0;
        for (int y = 3; y < 29; ++y)
            for (int x = 3; x < 29; ++x) n += Luminance(p.At(x, y)) > 235;
        return n;
    };
    EXPECT_GT(DistinctColours(large), 8u);
    EXPECT_GT(DistinctColours(small), 8u);
    EXPECT_GT(body(small), 8);
    EXPECT_GT(body(large), 2 * body(small));
}

} // namespace
