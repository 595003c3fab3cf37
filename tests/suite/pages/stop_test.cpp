// The stop box as its hot key and its page drive it: the stop words, the driver's pan stop,
// the bars on the screen, and the choices the page stores.
#include <algorithm>
#include <string>
#include <vector>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "page_screen.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/registry.h"

namespace {

constexpr const char* kStopKey = "SOFTWARE\\Corvane\\Lumetra\\Stop Box";

BOOL CALLBACK CollectBar(HWND w, LPARAM out) {
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) == "ColorWnd") reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
}

class StopPage : public FilterMachine {
protected:
    void SetUp() override {
        FilterMachine::SetUp();
        setWord_(WORD_DRIVER_OK, 1);
        setWord_(WORD_PAN_ESCAPES, PAN_ESCAPES_SUPPORTED);
        board().panX = 100;
        board().panY = 50;
        setWord_(WORD_VIEW_WIDTH, 640);
        setWord_(WORD_VIEW_HEIGHT, 480);
    }
    void TearDown() override {
        page_.Free();
        FilterMachine::TearDown();
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagestop.DLL")); }
    std::vector<int> PanStops() {
        std::vector<int> v;
        for (const auto& e : display().EscapeLog())
            if (e.code == ESC_SET_PAN_STOP) v.push_back(e.input[0] | e.input[1] << 8);
        return v;
    }
    static std::vector<RECT> Bars() {
        std::vector<HWND> bars;
        EnumThreadWindows(GetCurrentThreadId(), CollectBar, (LPARAM)&bars);
        std::vector<RECT> rects;
        for (HWND b : bars) {
            RECT r;
            GetWindowRect(b, &r);
            rects.push_back(r);
        }
        return rects;
    }
    // Lets the bars paint, then reads the screen's pixel.
    uint16_t Pixel(int x, int y) {
        MSG m;
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        DisplaySurface s = display().Screen();
        uint16_t p;
        memcpy(&p, s.bits + y * s.pitch + 2 * x, 2);
        return p;
    }
    DWORD Stored(const char* name) {
        HKEY k;
        DWORD v = 0, size = 4;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStopKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
        RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(k);
        return v;
    }

    FeatureLibrary page_;
};

bool Has(const std::vector<RECT>& rects, RECT r) {
    for (const RECT& a : rects)
        if (a.left == r.left && a.top == r.top && a.right == r.right && a.bottom == r.bottom) return true;
    return false;
}

// The hot key turns the stop box on with the stored choice and off again. Values out of the
// table count as the defaults: red bars, both axes.
TEST_F(StopPage, TheHotKeyTogglesTheStopBox) {
    struct Case {
        DWORD border, halt; // 0: none stored
        int escape;
        uint16_t pixel; // the left bar's, 0: no bars
        RECT left;      // the left bar
    } cases[] = {
        {0, 0, 3, 0xF800, {100, 50, 105, 530}},
        {900, 5000, 3, 0xF800, {100, 50, 105, 530}},
        {807, 1027, 3, 0, {}},
        {805, 1025, 1, 0x001F, {100, 0, 105, 768}}, // horizontal only: the whole screen height
        {806, 1026, 2, 0x07E0, {0, 50, 5, 530}},    // vertical only: from the screen's left edge
    };
    for (const Case& c : cases) {
        page_.Free();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kStopKey);
        if (c.border) SetDword(kStopKey, "Border Selection", c.border);
        if (c.halt) SetDword(kStopKey, "Halt Selection", c.halt);
        Load();
        display().ClearEscapeLog();
        page_.Action();
        EXPECT_EQ(PanStops(), std::vector<int>{c.escape}) << c.border;
        EXPECT_EQ(getWord_(WORD_STOP_X), c.escape & 1);
        EXPECT_EQ(getWord_(WORD_STOP_Y), c.escape >> 1);
        std::vector<RECT> bars = Bars();
        if (c.pixel) {
            ASSERT_EQ(bars.size(), 4u) << c.border;
            EXPECT_TRUE(Has(bars, c.left)) << c.border;
            EXPECT_EQ(Pixel(c.left.left + 1, (c.left.top + c.left.bottom) / 2), c.pixel) << c.border;
        } else {
            EXPECT_TRUE(bars.empty());
        }
        page_.Action();
        EXPECT_EQ(PanStops(), (std::vector<int>{c.escape, 0}));
        EXPECT_EQ(getWord_(WORD_STOP_X), 0);
        EXPECT_TRUE(Bars().empty());
    }
}

TEST_F(StopPage, TheBarsFollowTheView) {
    Load();
    page_.Action();
    ASSERT_TRUE(Has(Bars(), RECT{100, 50, 105, 530}));
    board().panX = 300;
    board().panY = 0;
    page_.ViewReset();
    std::vector<RECT> bars = Bars();
    EXPECT_EQ(bars.size(), 4u);
    EXPECT_TRUE(Has(bars, RECT{300, 0, 305, 480}));   // left
    EXPECT_TRUE(Has(bars, RECT{300, 0, 940, 5}));     // top
    EXPECT_TRUE(Has(bars, RECT{935, 0, 940, 480}));   // right
    EXPECT_TRUE(Has(bars, RECT{300, 475, 940, 480})); // bottom
    EXPECT_EQ(Pixel(937, 200), 0xF800);
}

TEST_F(StopPage, WithoutPanEscapesOnlyTheWordsHoldTheCursor) {
    setWord_(WORD_PAN_ESCAPES, PAN_ESCAPES_UNSUPPORTED);
    setWord_(WORD_VIEW_X, 100);
    setWord_(WORD_VIEW_Y, 50);
    Load();
    page_.Action();
    EXPECT_TRUE(PanStops().empty());
    EXPECT_EQ(getWord_(WORD_STOP_X), 1);
    EXPECT_EQ(getWord_(WORD_STOP_Y), 1);
    SetCursorPos(900, 10);
    auto scroll = Proc<DWORD(WINAPI*)(int, int)>(page_.module, "StopBoxScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll(0, 0), 0u);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 736);
    EXPECT_EQ(p.y, 54);
}

// The page's choices change nothing until Apply; the hot key sleeps while the page is open.
TEST_F(StopPage, ThePageAppliesItsChoices) {
    Load();
    struct Case {
        int button;
        DWORD border, halt;
    } cases[] = {{PSBTN_CANCEL, 0, 0}, {PSBTN_OK, 805, 1025}};
    for (const Case& c : cases) {
        display().ClearEscapeLog();
        bool changed = false;
        SheetDriver driver;
        driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
            HWND child = GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD);
            SendDlgItemMessageA(child, 785, CB_SETCURSEL, 0, 0); // Horizontal
            SendMessageA(child, WM_COMMAND, MAKEWPARAM(785, CBN_SELCHANGE), (LPARAM)GetDlgItem(child, 785));
            SendDlgItemMessageA(child, 788, CB_SETCURSEL, 2, 0); // blue
            SendMessageA(child, WM_COMMAND, MAKEWPARAM(788, CBN_SELCHANGE), (LPARAM)GetDlgItem(child, 788));
            changed = SheetDriver::ApplyEnabled(sheet);
            page_.Action(); // the hot key while the page is open
            SheetDriver::Press(sheet, c.button);
        }});
        EXPECT_TRUE(changed);
        // Apply sends the state in force: off, so the driver is told to stop nothing.
        EXPECT_EQ(PanStops(), c.button == PSBTN_OK ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(Stored("Border Selection"), c.border);
        EXPECT_EQ(Stored("Halt Selection"), c.halt);
    }
    display().ClearEscapeLog();
    page_.Action(); // now on, with the applied choice
    EXPECT_EQ(PanStops(), std::vector<int>{1});
    EXPECT_EQ(Pixel(101, 384), 0x001F);
}

// The page's picture shows the stop box as chosen: bars of the chosen colour on the stopped
// edges, at the sides for horizontal stops and at the top as well for both.
TEST_F(StopPage, ThePictureShowsTheChosenBarsOnTheStoppedEdges) {
    Load();
    auto red = [](uint32_t c) { return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) < 100 && (c & 0xFF) < 100; };
    auto green = [](uint32_t c) { return (c >> 8 & 0xFF) > 130 && (c >> 16 & 0xFF) < 100 && (c & 0xFF) < 130; };
    const struct {
        int halt, border; // list items: horizontal, vertical, both; white, red, blue, green
        UINT picture;
        bool (*is)(uint32_t);
        bool top;
    } choices[] = {{2, 1, 102, +red, true}, {0, 3, 110, +green, false}};
    std::vector<Pixels> shown;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
        HWND child = GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD);
        for (const auto& c : choices) {
            for (auto [list, item] : {std::pair{785, c.halt}, {788, c.border}}) {
                SendDlgItemMessageA(child, list, CB_SETCURSEL, item, 0);
                SendMessageA(child, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), (LPARAM)GetDlgItem(child, list));
            }
            PaintAllNow(sheet);
            RECT rc;
            GetClientRect(child, &rc);
            const SIZE size = BitmapSize(page_.module, c.picture);
            shown.push_back(ScreenOver(machine().board(), child, {(rc.right - rc.left) / 2 - size.cx / 2, 5}, size));
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0] == shown[1]);
    for (size_t i = 0; i < 2; ++i) {
        const Pixels& p = shown[i];
        ASSERT_GT(p.w, 0) << i;
        auto count = [&](int x0, int y0, int x1, int y1) {
            const Pixels part = p.Crop(x0, y0, x1 - x0, y1 - y0);
            return (int)std::count_if(part.px.begin(), part.px.end(), choices[i].is);
        };
        EXPECT_GT(DistinctColours(p), 30u) << i;
        EXPECT_GT(count(0, p.h / 3, p.w / 5, 2 * p.h / 3), 10) << i << ": the left edge";
        EXPECT_GT(count(4 * p.w / 5, p.h / 3, p.w, 2 * p.h / 3), 10) << i << ": the right edge";
        const int top = count(2 * p.w / 5, 0, 3 * p.w / 5, p.h / 5);
        EXPECT_EQ(top > 10, choices[i].top) << i << ": the top edge, " << top;
    }
}

} // namespace
