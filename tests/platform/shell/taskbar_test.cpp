// SHELL32's taskbar on the machine's screen at each depth: the Start button and the clock, the
// notification area with the icons in the order added, a button for each top-level window that
// shows one, of every process of the machine, all drawn anew at every change and kept above
// the windows, and the work area above the bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "machine/machine.h"
#include "machine_root.h"
#include "plat/machine.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "screen_machine.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/shell.h"

namespace {

// The test program's icons, each picture made from a rule: a 16 x 16 one, a 32 x 32 one, of
// which the notification area shows every other pixel of every other row, starting with the
// second, and one with both, of which it shows the small one. A rule gives the standard
// palette's colour at a pixel, or -1 for the mask.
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

const ResIcon kIcons[] = {{1, "SMALL", 16, 16, g_smallRows},
                          {2, "LARGE", 32, 32, g_largeRows},
                          {3, "BOTH", 32, 32, g_largeRows, g_smallRows}};
const ModuleResources kResources = {RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_LIST(kIcons), RES_NONE};
int WINAPI ShellTestEntry() { return 1; }

} // namespace

DECLARE_MODULE_WITH_RESOURCES("SHELLTEST.EXE", nullptr, &kResources, MODULE_EXPORT_FN(1, ShellTestEntry))

namespace {

// The standard palette, and its colours as an 8-bit screen's system palette places them.
constexpr DWORD kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t kSystemIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 248, 249, 250, 251, 252, 253, 254, 255};
constexpr int kBlack = 0, kNavy = 4, kGrey = 8, kSilver = 7, kTeal = 6, kWhite = 15, kRed = 9, kLime = 10, kYellow = 11,
              kBlue = 12;

// 640 x 480: the bar's 28 rows; the Start button, the window buttons and the notification
// area's box 22 high, 2 above the screen's bottom; the box 2 in from the right end, each icon
// at 4 + 20 i from its left and 3 from its top. The window buttons share the room from 60 to 4
// short of the box, 3 apart, at most 160 wide; inside a button the picture lies 4 in and 3
// down, the text from 3 after it.
constexpr int kBarTop = 452, kRowTop = 456, kRowBottom = 478, kBoxRight = 638;
constexpr RECT kStart{2, kRowTop, 56, kRowBottom};
constexpr int kButtonsLeft = 60;

using Picture = std::function<int(int, int)>;

// The palette colour the bar shows at (x, y) with `icons` in the notification area, whose box
// begins at `left`, outside the clock.
int BarAt(int x, int y, const std::vector<Picture>& icons, int left) {
    if (y == kBarTop + 1) return kWhite; // the raised edge's light line; the top one is silver
    if (x < left || x >= kBoxRight || y < kRowTop || y >= kRowBottom) return kSilver;
    if (y == kRowBottom - 1 || x == kBoxRight - 1) return kWhite;
    if (y == kRowTop || x == left) return kGrey;
    for (size_t i = 0; i < icons.size(); ++i) {
        const int ix = x - (left + 4 + 20 * (int)i), iy = y - (kRowTop + 3);
        if (ix < 0 || ix >= 16 || iy < 0 || iy >= 16) continue;
        const int color = icons[i](ix, iy);
        if (color >= 0) return color;
    }
    return kSilver;
}

// A picture of where `is` holds in a width x height area, as rows of '#' and '.' over the
// smallest box that holds all of it: the ink of a text, wherever it was drawn.
std::string InkPattern(int width, int height, const std::function<bool(int, int)>& is) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (is(x, y)) left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = y;
    std::string rows;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) rows += is(x, y) ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

// The ink of `text` in the bar's face, 8-point MS Sans Serif, bold or not, drawn on a bitmap.
std::string TextInk(const std::string& text, bool bold) {
    constexpr int kWidth = 240, kHeight = 24;
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(0, screen);
    HFONT font = CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap), oldFont = SelectObject(dc, font);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 4, 4, text.c_str(), (int)text.size());
    std::string ink = InkPattern(kWidth, kHeight, [&](int x, int y) { return GetPixel(dc, x, y) == RGB(0, 0, 0); });
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

// The machine's time as the clock shows it: "h:mm AM" (or PM), from 12:00 AM at midnight.
std::string ClockNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string minutes = (now.wMinute < 10 ? "0" : "") + std::to_string(now.wMinute);
    return std::to_string(now.wHour % 12 == 0 ? 12 : now.wHour % 12) + ":" + minutes + (now.wHour < 12 ? " AM" : " PM");
}

// A window button as a test expects it: with the test program's small picture, unless it is
// a window of the system's.
struct Button {
    std::string title;
    bool pushed;
    bool programPicture = true;
};

class Taskbar : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        MakePictures();
        PlatUserReset();
        machine_ = ScreenMachine(root_.path(), GetParam());
        PlatShowTaskbar();
        WNDCLASSEXA wc{sizeof wc};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), "BOTH");
        wc.lpszClassName = "TaskbarTest";
        UnregisterClassA(wc.lpszClassName, 0); // PlatUserReset destroyed the icon it had
        RegisterClassExA(&wc);
        owner_ = CreateWindowExA(0, "TaskbarTest", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        PlatUserReset();
        machine_.reset();
    }

    HWND Window(const char* title, DWORD style, DWORD exStyle = 0, HWND owner = 0, int x = 20, int y = 20) {
        return CreateWindowExA(exStyle, "TaskbarTest", title, style | WS_VISIBLE, x, y, 200, 120, owner, 0, 0, nullptr);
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
    bool Shows(int x, int y, int color) const { return machine_->board().ScreenPixel(x, y) == Raw(color); }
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
    // The black of the screen within `area`, as InkPattern draws it.
    std::string ScreenInk(const RECT& area) const {
        return InkPattern(area.right - area.left, area.bottom - area.top,
                          [&](int x, int y) { return Shows(area.left + x, area.top + y, kBlack); });
    }
    // The notification area's left end: where its grey top line begins.
    int BoxLeft() const {
        int x = kBoxRight - 2;
        while (x > 0 && Shows(x - 1, kRowTop, kGrey)) --x;
        return x;
    }
    // The bar's right end, from above it down to the screen's bottom, up to the clock.
    std::string TrayMismatch(const std::vector<Picture>& icons) const {
        const int left = BoxLeft();
        return Mismatch(RECT{500, kBarTop, left + 2 + 20 * (int)icons.size(), 480},
                        [&](int x, int y) { return BarAt(x, y, icons, left); });
    }
    // What differs between the window buttons the bar shows and `buttons`, each with the test
    // program's small picture; "" when nothing does.
    std::string ButtonsMismatch(const std::vector<Button>& buttons) const {
        const int n = (int)buttons.size(), room = BoxLeft() - 4 - kButtonsLeft;
        const int width = n ? std::min(160, (room + 3) / n - 3) : 0;
        const int end = kButtonsLeft + n * (width + 3);
        if (!Mismatch(RECT{end, kRowTop, BoxLeft() - 1, kRowBottom}, [](int, int) { return kSilver; }).empty())
            return "a button after the last one";
        for (int i = 0; i < n; ++i) {
            const Button& b = buttons[(size_t)i];
            const int left = kButtonsLeft + i * (width + 3), o = b.pushed ? 1 : 0;
            const std::string which = "button " + std::to_string(i) + " (" + b.title + "): ";
            // A pushed button's face is checkered with white, white where x + y is even.
            auto face = [&](int x, int y) { return b.pushed && (x + y) % 2 == 0 ? kWhite : kSilver; };
            if (!Shows(left, kRowTop, b.pushed ? kBlack : kWhite) ||
                !Shows(left + width - 1, kRowBottom - 1, b.pushed ? kWhite : kBlack) ||
                !Mismatch(RECT{left + 2, kRowTop + 2, left + 4, kRowTop + 4}, face).empty())
                return which + (b.pushed ? "not pushed in" : "not raised");
            const RECT at{left + 4 + o, kRowTop + 3 + o, left + 20 + o, kRowTop + 19 + o};
            const std::string picture = Mismatch(at, [&](int x, int y) {
                const int color = SmallAt(x - at.left, y - at.top);
                return color >= 0 ? color : face(x, y);
            });
            if (b.programPicture && !picture.empty()) return which + "the picture: " + picture;
            if (ScreenInk(RECT{left + 21 + o, kRowTop + 2, left + width - 2, kRowBottom - 2}) != TextInk(b.title, b.pushed))
                return which + "the title";
        }
        return "";
    }
    // The pixels of `width` x `height` from (x, y), each row a string of the standard palette's
    // digits ('?' for a colour outside it).
    std::vector<std::string> Rows(int x, int y, int width, int height) const {
        std::vector<std::string> rows;
        for (int row = 0; row < height; ++row) {
            std::string digits;
            for (int column = 0; column < width; ++column) {
                char digit = '?';
                for (int color = 0; color < 16; ++color)
                    if (Shows(x + column, y + row, color)) digit = "0123456789ABCDEF"[color];
                digits += digit;
            }
            rows.push_back(digits);
        }
        return rows;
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

TEST_P(Taskbar, HoldsStartAtTheLeftAndTheClockAtTheRight) {
    EXPECT_EQ(Mismatch(RECT{0, kBarTop - 1, 640, kBarTop + 2},
                       [](int, int y) { return y < kBarTop ? kTeal : y == kBarTop ? kSilver : kWhite; }),
              "")
        << "the desktop above a raised top edge";

    // Start: a raised button, the flag's four colours, "Start" in bold.
    EXPECT_TRUE(Shows(kStart.left, kStart.top, kWhite) && Shows(kStart.right - 1, kStart.bottom - 1, kBlack));
    for (int color : {kRed, kLime, kBlue, kYellow}) {
        const RECT flag{kStart.left + 4, kStart.top + 3, kStart.left + 20, kStart.top + 19};
        bool seen = false;
        for (int y = flag.top; y < flag.bottom; ++y)
            for (int x = flag.left; x < flag.right; ++x) seen |= Shows(x, y, color);
        EXPECT_TRUE(seen) << "the flag lacks colour " << color;
    }
    EXPECT_EQ(ScreenInk(RECT{kStart.left + 21, kStart.top + 2, kStart.right - 2, kStart.bottom - 2}), TextInk("Start", true));
    EXPECT_NE(TextInk("Start", true), TextInk("Start", false));

    // The clock: the machine's time in the notification area, the box's only content.
    const int left = BoxLeft();
    EXPECT_LT(left, kBoxRight - 40);
    EXPECT_EQ(ScreenInk(RECT{left + 1, kRowTop + 1, kBoxRight - 1, kRowBottom - 1}), TextInk(ClockNow(), false));
    EXPECT_EQ(ButtonsMismatch({}), "") << "no window shows a button";
}

TEST_P(Taskbar, StaysAboveAWindowThatOverlapsIt) {
    const RECT bar{0, kBarTop, 640, 480};
    const std::string before = ScreenInk(bar);
    HWND over = Window("Over the bar", WS_POPUP | WS_CAPTION, 0, owner_, 100, 400);
    UpdateWindow(over);
    EXPECT_EQ(ScreenInk(bar), before);
    EXPECT_EQ(Mismatch(RECT{100, kBarTop, 300, kBarTop + 2}, [](int, int y) { return y == kBarTop ? kSilver : kWhite; }), "");
    EXPECT_TRUE(Shows(150, kBarTop - 1, kWhite)) << "the window above it";

    RECT visible[4];
    ASSERT_EQ(PlatUserGetVisibleRegion(over, visible, 4), 1u);
    EXPECT_EQ(visible[0].bottom, kBarTop) << "what the window, GDI and DCI may draw on ends at the bar";
    EXPECT_EQ(WindowFromPoint(POINT{150, 460}), (HWND)0) << "the mouse meets the bar";
    EXPECT_EQ(WindowFromPoint(POINT{150, 440}), over);
    EXPECT_EQ(ChildWindowFromPoint(GetDesktopWindow(), POINT{150, 460}), GetDesktopWindow())
        << "none of the desktop's children lies there either";
    EXPECT_EQ(ChildWindowFromPoint(GetDesktopWindow(), POINT{150, 440}), over);

    // A window moved over it and away again leaves it as it was.
    SetWindowPos(over, 0, 300, 380, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    DestroyWindow(over);
    EXPECT_EQ(ScreenInk(bar), before);
}

TEST_P(Taskbar, HasAButtonForEachWindowThatShowsOne) {
    HWND notes = Window("Notes", WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(ButtonsMismatch({{"Notes", true}}), "");
    HWND settings = Window("Display Settings", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, 0, 240);
    EXPECT_EQ(ButtonsMismatch({{"Notes", false}, {"Display Settings", true}}), "") << "in the order shown, the active one pushed in";

    // Owned windows, tool windows and hidden ones have none, unless WS_EX_APPWINDOW asks for one.
    const std::vector<Button> two = {{"Notes", false}, {"Display Settings", false}};
    HWND owned = Window("Owned", WS_POPUP | WS_CAPTION, 0, notes, 40, 200);
    EXPECT_EQ(ButtonsMismatch({{"Notes", true}, {"Display Settings", false}}), "") << "an owned window's owner is pushed in";
    HWND tool = Window("Tool", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, 0, 60, 220);
    CreateWindowExA(0, "TaskbarTest", "Hidden", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);
    EXPECT_EQ(ButtonsMismatch(two), "");
    HWND app = Window("Own button", WS_POPUP | WS_CAPTION, WS_EX_APPWINDOW, notes, 80, 240);
    EXPECT_EQ(ButtonsMismatch({two[0], two[1], {"Own button", true}}), "");
    for (HWND gone : {app, owned, tool}) DestroyWindow(gone);

    // A window activated before it shows, as a message box without owner is, is pushed in.
    std::string inBox;
    std::function<void()> look = [&] { inBox = ButtonsMismatch({two[0], two[1], {"Installer", true, false}}); };
    PlatUserSetMessageBoxResponder([](void* context, HWND, const PlatMessageBoxRecord*) {
        (*static_cast<std::function<void()>*>(context))();
        return IDOK;
    }, &look);
    MessageBoxA(0, "Done", "Installer", MB_OK);
    EXPECT_EQ(inBox, "");

    // Each follows its window: a new title, activation, hiding, going.
    SetWindowTextA(notes, "Notes - a long title that the button cuts short");
    SetActiveWindow(notes);
    EXPECT_EQ(ButtonsMismatch({{"Notes - a long titl...", true}, {"Display Settings", false}}), "");
    ShowWindow(notes, SW_HIDE);
    EXPECT_EQ(ButtonsMismatch({{"Display Settings", true}}), "");
    ShowWindow(notes, SW_SHOWNORMAL);
    EXPECT_EQ(ButtonsMismatch({{"Display Settings", false}, {"Notes - a long titl...", true}}), "");
    DestroyWindow(settings);
    EXPECT_EQ(ButtonsMismatch({{"Notes - a long titl...", true}}), "");
    DestroyWindow(notes);
    EXPECT_EQ(ButtonsMismatch({}), "");
}

// Every process of the machine runs its own window manager; the bar shows them all.
// A window's button shows the small icon its caption shows, whichever icons its class has:
// each pixel the same on both, or the mask, which lets the navy caption and the button's face
// show (the face of a pushed button is checkered with white).
TEST_P(Taskbar, TheButtonShowsTheIconTheCaptionShows) {
    const struct {
        const char* what;
        const char* icon;
        const char* smallIcon;
    } classes[] = {
        {"a small icon beside the icon", "LARGE", "SMALL"},
        {"an icon alone, shrunk", "LARGE", nullptr},
        {"no icon: the system's application icon", nullptr, nullptr},
    };
    for (const auto& c : classes) {
        WNDCLASSEXA wc{sizeof wc};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.hIcon = c.icon ? LoadIconA(GetModuleHandleA(nullptr), c.icon) : 0;
        wc.hIconSm = c.smallIcon ? LoadIconA(GetModuleHandleA(nullptr), c.smallIcon) : 0;
        wc.lpszClassName = "TaskbarIcons";
        ASSERT_NE(RegisterClassExA(&wc), 0) << c.what;
        HWND w = CreateWindowExA(0, "TaskbarIcons", "Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 120, 0, 0, 0, nullptr);
        ASSERT_EQ(ButtonsMismatch({{"Notes", true, false}}), "") << c.what;
        RECT r;
        GetWindowRect(w, &r);
        const POINT caption{r.left + 4 + 2, r.top + 4 + 1}, button{kButtonsLeft + 4 + 1, kRowTop + 3 + 1}; // a sizing frame of 4
        int shown = 0;
        std::string differs;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t inCaption = machine_->board().ScreenPixel(caption.x + x, caption.y + y);
                const uint32_t onButton = machine_->board().ScreenPixel(button.x + x, button.y + y);
                const bool mask = inCaption == Raw(kNavy) && onButton == Raw((button.x + x + button.y + y) % 2 ? kSilver : kWhite);
                if (inCaption != onButton && !mask && differs.empty()) differs = std::to_string(x) + ", " + std::to_string(y);
                shown += !mask;
            }
        EXPECT_EQ(differs, "") << c.what << ": the first pixel that differs";
        EXPECT_GT(shown, 100) << c.what << ": a picture";
        DestroyWindow(w);
        UnregisterClassA("TaskbarIcons", 0);
    }
}

TEST_P(Taskbar, ShowsTheWindowsOfEveryProcessOfTheMachine) {
    // Made before the fork: the other process's window handles come after those this one took.
    HWND here = CreateWindowExA(0, "TaskbarTest", "Here", WS_OVERLAPPEDWINDOW, 20, 20, 200, 120, 0, 0, 0, nullptr);
    Pipe up, down;
    const pid_t child = ForkProcess();
    if (child == 0) { // a program process of the machine, whose start shows the taskbar
        PlatShowTaskbar();
        Window("Elsewhere", WS_OVERLAPPEDWINDOW, 0, 0, 300, 40);
        up.Send();
        down.Receive();
        _exit(0);
    }
    ASSERT_TRUE(up.Receive());
    ShowWindow(here, SW_SHOWNORMAL);
    EXPECT_EQ(ButtonsMismatch({{"Elsewhere", false}, {"Here", true}}), "");
    down.Send();
    AwaitChild(child);
    SetWindowTextA(here, "Here still");
    EXPECT_EQ(ButtonsMismatch({{"Here still", true}}), "") << "the ended process's window has none";
}

TEST_P(Taskbar, LeavesTheWorkAreaAboveIt) {
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.top, 0);
    EXPECT_EQ(work.right, 640);
    EXPECT_EQ(work.bottom, kBarTop);

    HWND big = Window("Big", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10);
    ShowWindow(big, SW_SHOWMAXIMIZED);
    RECT r;
    GetWindowRect(big, &r);
    EXPECT_EQ(r.top, -4);
    EXPECT_EQ(r.bottom, kBarTop + 4) << "a maximised window's frame lies just outside the work area";
    HWND placed = CreateWindowExA(0, "TaskbarTest", "Placed", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0,
                                  0, 0, nullptr);
    GetWindowRect(placed, &r);
    EXPECT_EQ(r.bottom - r.top, kBarTop * 3 / 4) << "a default size is three quarters of the work area";

    // A message box is a dialog the system centres.
    static RECT box;
    PlatUserSetMessageBoxResponder([](void*, HWND window, const PlatMessageBoxRecord*) {
        GetWindowRect(window, &box);
        return IDOK;
    }, nullptr);
    MessageBoxA(big, "Centred", "Taskbar", MB_OK);
    EXPECT_NEAR(box.top, kBarTop - box.bottom, 1) << "as far from the top as from the bar";

    // The bar keeps to the screen's bottom at every size.
    PlatUserSetScreenSize(320, 240);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 240 - 28);
    EXPECT_TRUE(Shows(kStart.left, 240 - 28 + 4, kWhite)) << "the Start button's top left corner";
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
        {"the second given one with a small picture", [&] { return Notify(NIM_MODIFY, 2, "BOTH"); }, {large, small}},
        {"a third without an icon", [&] { return Notify(NIM_ADD, 3, nullptr); }, {large, small, nothing}},
        {"the first deleted", [&] { return Notify(NIM_DELETE, 1, nullptr); }, {small, nothing}},
        {"the others deleted", [&] { return Notify(NIM_DELETE, 2, nullptr) && Notify(NIM_DELETE, 3, nullptr); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_TRUE(s.act());
        EXPECT_EQ(TrayMismatch(s.shown), "");
        EXPECT_EQ(ScreenInk(RECT{BoxLeft() + 2 + 20 * (int)s.shown.size(), kRowTop + 1, kBoxRight - 1, kRowBottom - 1}),
                  TextInk(ClockNow(), false))
            << "the clock after the icons";
    }
}

// A sheet's page that, once the sheet is up, lets the test look at the screen, then cancels it.
std::function<void(HWND sheet)> g_lookAtSheet;

INT_PTR CALLBACK LookingPage(HWND page, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) PostMessageA(page, WM_APP, 0, 0);
    if (msg == WM_APP) {
        HWND sheet = GetParent(page);
        // The sheet's frame starts above the screen's top, where its template puts it.
        SetWindowPos(sheet, 0, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        UpdateWindow(sheet);
        g_lookAtSheet(sheet);
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    }
    return msg == WM_INITDIALOG;
}

// A property sheet's icon, named by the module's icon or given as an icon, is its own, though
// its frame is a dialog's: its caption shows the icon's 16 x 16 picture at its left, 2 pixels
// in from the dialog frame of 3 and a row below the caption's top, and the title 2 pixels
// after it; its button shows the same picture. The rows, in the standard palette's digits,
// run from the caption's left edge ('4' its navy, which the icon's mask lets show) and from
// the pushed button's face left of the picture ('F' and '7', checkered) through the first
// column of the title's ink ('F' white on the caption, '0' black on the button).
TEST_P(Taskbar, ASheetShowsItsOwnIconInItsCaptionAndOnItsButton) {
    const std::vector<std::string> caption = {
        "440123456789ABCDEF444",
        "44123456789A4CDEF0444",
        "4423456489ABCD4F01444",
        "443456789A4CDEF01444F",
        "444567894BCDEF042344F",
        "4456489ABCD4F0123444F",
        "4467894BCDEF04234544F",
        "44789ABCDEF012345644F",
        "4489A4CDEF0143456744F",
        "449ABCD4F01234467844F",
        "44A4CDEF014345678444F",
        "44BCDEF0423456749A44F",
        "44CD4F0123446789AB444",
        "44DEF0423456749ABC444",
        "44EF0123456789ABCD444",
        "44F0143456784ABCDE444",
    };
    const std::vector<std::string> button = {
        "F0123456789ABCDEF7F7F",
        "7123756789AFCDEF0F7F7",
        "F23456F89ABCD7F017F7F",
        "73756789AFCDEF017F7F0",
        "F4567897BCDEF0F237F70",
        "756F89ABCD7F01234F7F0",
        "F67897BCDEF0F23457F70",
        "7789ABCDEF0123456F7F0",
        "F89AFCDEF017345677F70",
        "79ABCD7F01234F678F7F0",
        "FAFCDEF017345678F7F70",
        "7BCDEF0F23456779AF7F0",
        "FCD7F01234F6789AB7F7F",
        "7DEF0F23456779ABCF7F7",
        "FEF0123456789ABCD7F7F",
        "7F017345678FABCDEF7F7",
    };
    const std::vector<WORD> page = {LOWORD(DS_CONTROL | WS_CHILD), HIWORD(DS_CONTROL | WS_CHILD), 0, 0, 0, 0, 0, 100, 80, 0, 0, 0};
    const HINSTANCE module = GetModuleHandleA(nullptr);
    InitCommonControls(); // the sheet's classes, which a program's start registers
    const struct {
        const char* what;
        DWORD flags;
        HICON icon;
        const char* name;
    } sheets[] = {
        {"the module's icon by its name", PSH_USEICONID, 0, "BOTH"},
        {"an icon", PSH_USEHICON, LoadIconA(module, "BOTH"), nullptr},
    };
    for (const auto& c : sheets) {
        PROPSHEETPAGEA record{};
        record.dwSize = sizeof record;
        record.dwFlags = PSP_DLGINDIRECT;
        record.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(page.data());
        record.pfnDlgProc = LookingPage;
        HPROPSHEETPAGE handle = CreatePropertySheetPageA(&record);
        PROPSHEETHEADERA header{};
        header.dwSize = sizeof header;
        header.dwFlags = c.flags;
        header.hInstance = module;
        if (c.name) header.pszIcon = c.name;
        else header.hIcon = c.icon;
        header.pszCaption = "Lumetra IV";
        header.nPages = 1;
        header.phpage = &handle;
        std::vector<std::string> inCaption, onButton;
        g_lookAtSheet = [&](HWND) {
            inCaption = Rows(20 + 3, 20 + 3 + 1, (int)caption.front().size(), 16);
            onButton = Rows(kButtonsLeft + 4, kRowTop + 4, (int)button.front().size(), 16);
        };
        EXPECT_EQ(PropertySheetA(&header), 0) << c.what;
        EXPECT_EQ(inCaption, caption) << c.what;
        EXPECT_EQ(onButton, button) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Taskbar, ::testing::Values(1u, 2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

} // namespace
