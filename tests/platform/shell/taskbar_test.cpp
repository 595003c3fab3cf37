// SHELL32's taskbar on the machine's screen at each depth: the strip along the bottom, and the
// notification area with the icons in the order added, drawn anew at every change.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine_root.h"
#include "plat/machine.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "screen_machine.h"
#include "win32/gdi.h"
#include "win32/shell.h"

namespace {

// The test program's icons, each picture made from a rule: a 16 x 16 one and a 32 x 32 one,
// of which the notification area shows every other pixel of every other row, starting with the
// second. A rule gives the standard palette's colour at a pixel, or -1 for the mask.
int SmallAt(int x, int y) { return (x * y) % 7 == 3 ? -1 : (x + y) % 16; }
int LargeAt(int x, int y) { return (x + y) % 5 == 0 ? -1 : (3 * x + y) % 16; }

char g_small[16][17], g_large[32][33];
const char* g_smallRows[16];
const char* g_largeRows[32];

char Digit(int color) { return color < 0 ? '.' : "0123456789ABCDEF"[color]; }

// The pixels of the large picture that the notification area leaves out are all fuchsia.
void MakePictures() {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) g_small[y][x] = Digit(SmallAt(x, y));
        g_smallRows[y] = g_small[y];
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) g_large[y][x] = x % 2 && y % 2 ? Digit(LargeAt(x / 2, y / 2)) : 'D';
        g_largeRows[y] = g_large[y];
    }
}

const ResIcon kIcons[] = {{1, "SMALL", 16, 16, g_smallRows}, {2, "LARGE", 32, 32, g_largeRows}};
const ModuleResources kResources = {RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_LIST(kIcons), RES_NONE};
int WINAPI ShellTestEntry() { return 1; }

} // namespace

DECLARE_MODULE_WITH_RESOURCES("SHELLTEST.EXE", nullptr, &kResources, MODULE_EXPORT_FN(1, ShellTestEntry))

namespace {

// The standard palette, and its colours as an 8-bit screen's system palette places them.
constexpr DWORD kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t kSystemIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 248, 249, 250, 251, 252, 253, 254, 255};
constexpr int kGrey = 8, kSilver = 7, kTeal = 6, kWhite = 15;

// 640 x 480: the bar's 28 rows, and the notification area's box of n icons, 2 pixels in from
// the right and bottom ends, 22 high, 4 + 20 n wide, each icon at 4 + 20 i from its left and 3
// from its top.
constexpr int kBarTop = 452, kBoxRight = 638, kBoxTop = 456, kBoxBottom = 478;
int BoxLeft(size_t icons) { return kBoxRight - 4 - 20 * (int)icons; }

using Picture = std::function<int(int, int)>;

// The palette colour the bar shows at (x, y) with `icons` in the notification area.
int BarAt(int x, int y, const std::vector<Picture>& icons) {
    if (y == kBarTop + 1) return kWhite; // the raised edge's light line; the top one is silver
    const int left = BoxLeft(icons.size());
    if (icons.empty() || x < left || x >= kBoxRight || y < kBoxTop || y >= kBoxBottom) return kSilver;
    if (y == kBoxBottom - 1 || x == kBoxRight - 1) return kWhite;
    if (y == kBoxTop || x == left) return kGrey;
    for (size_t i = 0; i < icons.size(); ++i) {
        const int ix = x - (left + 4 + 20 * (int)i), iy = y - (kBoxTop + 3);
        if (ix < 0 || ix >= 16 || iy < 0 || iy >= 16) continue;
        const int color = icons[i](ix, iy);
        if (color >= 0) return color;
    }
    return kSilver;
}

class Taskbar : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        MakePictures();
        PlatUserReset();
        machine_ = ScreenMachine(root_.path(), GetParam());
        PlatShowTaskbar();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "TaskbarTest";
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "TaskbarTest", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        PlatUserReset();
        machine_.reset();
    }

    // A palette colour as the screen's depth keeps it.
    uint32_t Raw(int color) const {
        const DWORD c = kPalette[color];
        const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        switch (GetParam()) {
        case 1: return kSystemIndex[color];
        case 2: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        default: return c;
        }
    }
    // The first pixel of `area` that differs from what `want` gives, described; "" when none.
    std::string Mismatch(const RECT& area, const std::function<int(int, int)>& want) const {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const uint32_t seen = machine_->board().ScreenPixel(x, y), expected = Raw(want(x, y));
                if (seen != expected) {
                    char text[96];
                    snprintf(text, sizeof text, "(%d, %d) shows %#x, not %#x", x, y, seen, expected);
                    return text;
                }
            }
        return "";
    }
    // The bar's right end, from above it down to the screen's bottom.
    std::string TrayMismatch(const std::vector<Picture>& icons) const {
        return Mismatch(RECT{500, kBarTop, 640, 480}, [&](int x, int y) { return BarAt(x, y, icons); });
    }
    bool Notify(DWORD message, UINT id, const char* icon) {
        NOTIFYICONDATAA data{sizeof data, owner_, id, icon ? NIF_ICON : 0u, 0, 0, ""};
        if (icon) data.hIcon = LoadIconA(GetModuleHandleA(nullptr), icon);
        return Shell_NotifyIconA(message, &data) != 0;
    }

    TempMachineRoot root_;
    std::unique_ptr<sim::Machine> machine_;
    HWND owner_ = 0;
};

TEST_P(Taskbar, IsAStripAlongTheBottomWithARaisedTopEdge) {
    const RECT bar{0, kBarTop - 1, 640, 480};
    auto empty = [](int x, int y) { return y < kBarTop ? kTeal : BarAt(x, y, {}); };
    EXPECT_EQ(Mismatch(bar, empty), "") << "the desktop above it, no notification area without icons";

    // The desktop painted again under it (a window over it goes) paints it again.
    HWND over = CreateWindowExA(0, "TaskbarTest", "", WS_POPUP | WS_VISIBLE, 100, 400, 200, 80, 0, 0, 0, nullptr);
    UpdateWindow(over);
    EXPECT_NE(Mismatch(bar, empty), "") << "the window lies over it";
    DestroyWindow(over);
    EXPECT_EQ(Mismatch(bar, empty), "");
}

TEST_P(Taskbar, ShowsTheIconsInTheOrderAddedAndFollowsEveryChange) {
    const Picture small = SmallAt, large = LargeAt;
    const Picture nothing = [](int, int) { return -1; };
    const struct {
        const char* step;
        std::function<bool()> act;
        std::vector<Picture> shown;
    } steps[] = {
        {"the first icon", [&] { return Notify(NIM_ADD, 1, "SMALL"); }, {small}},
        {"a second, shown at half its size", [&] { return Notify(NIM_ADD, 2, "LARGE"); }, {small, large}},
        {"the first given another icon", [&] { return Notify(NIM_MODIFY, 1, "LARGE"); }, {large, large}},
        {"a third without an icon", [&] { return Notify(NIM_ADD, 3, nullptr); }, {large, large, nothing}},
        {"the first deleted", [&] { return Notify(NIM_DELETE, 1, nullptr); }, {large, nothing}},
        {"the others deleted", [&] { return Notify(NIM_DELETE, 2, nullptr) && Notify(NIM_DELETE, 3, nullptr); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_TRUE(s.act());
        EXPECT_EQ(TrayMismatch(s.shown), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Taskbar, ::testing::Values(1u, 2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

} // namespace
