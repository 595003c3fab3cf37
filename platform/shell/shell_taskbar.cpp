// SHELL32: the taskbar along the bottom of the screen, in the plain Windows 95 look: a strip of
// the face colour with a raised top edge; at its left the Start button (the flag and "Start"
// in bold); then a button for each top-level window that has one, the active window's pushed
// in; at its right the sunken notification area with the machine's icons, oldest first, and
// the clock. USER keeps the bar's rows clear of every window and calls the bar's painter when
// it paints the desktop there, and each list's change draws the bar again, so every process
// of the machine draws the one bar alike, from the lists they share.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat/bitmap.h"
#include "plat/guarded.h"
#include "plat/user.h"
#include "sys_paint.h"
#include "taskbar_internal.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

constexpr int kIcon = PLAT_TRAY_ICON_SIZE;
constexpr LONG kBarHeight = 28;
// The buttons and the notification area's box: 22 pixels high, 2 above the screen's bottom.
constexpr LONG kRowHeight = 22, kRowMargin = 2;
// The Start button at the bar's left end; the window buttons after it, 3 pixels apart and at
// most 160 wide, sharing the room up to the notification area.
constexpr LONG kStartLeft = 2, kStartWidth = 54, kButtonGap = 3, kButtonMaxWidth = 160;
// Inside a button: the picture 4 pixels in and 3 down, the text 3 pixels after it.
constexpr LONG kPictureInset = 4, kPictureTop = 3, kTextGap = 3;
// The notification area's box, 2 in from the bar's right end: inside its one-pixel edge a
// pixel to spare on either side, a slot 20 pixels wide for each icon, the icon centred in it,
// then the clock, its text with 6 pixels either side.
constexpr LONG kBoxInset = 2, kSlot = 20, kClockPad = 6;

constexpr UINT kStartFlagIcon = 1;
// The flag: four panes, red, green, blue and yellow, waving, with the marks of its motion.
const char* const kStartFlagRows[] = {
    "................", "....99999.......", "...999999.AAAAA.", "0.0999999.AAAAAA",
    "...999999.AAAAAA", "0.0999999.AAAAAA", "...99999..AAAAAA", "..........AAAAA.",
    "...CCCCC........", "..CCCCCC.BBBBB..", "0.CCCCCC.BBBBBB.", "..CCCCCC.BBBBBB.",
    "0.CCCCCC.BBBBBB.", "..CCCCC..BBBBBB.", ".........BBBBB..", "................",
};
const ResIcon kIcons[] = {{kStartFlagIcon, nullptr, kIcon, kIcon, kStartFlagRows}};

// The bar's fonts: the dialogs' face, and its bold form for "Start" and the active button.
struct BarFonts {
    HFONT normal = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HFONT bold = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    BarFonts() = default;
    BarFonts(const BarFonts&) = delete;
    BarFonts& operator=(const BarFonts&) = delete;
    ~BarFonts() {
        DeleteObject(normal);
        DeleteObject(bold);
    }
};

// The time as the clock shows it, "h:mm AM".
std::string ClockText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    snprintf(text, sizeof text, "%d:%02d %s", now.wHour % 12 ? now.wHour % 12 : 12, now.wMinute,
             now.wHour < 12 ? "AM" : "PM");
    return text;
}

LONG TextWidth(HDC dc, HFONT font, const std::string& text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    SelectObject(dc, old);
    return size.cx;
}

// The text cut to `width` pixels, with "..." where it was cut.
std::string Fitted(HDC dc, HFONT font, std::string text, LONG width) {
    if (TextWidth(dc, font, text) <= width) return text;
    while (!text.empty() && TextWidth(dc, font, text + "...") > width) text.pop_back();
    return text + "...";
}

void PutLabel(HDC dc, HFONT font, const std::string& text, RECT r, UINT align) {
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, text.c_str(), (int)text.size(), &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

// A picture the taskbar keeps, drawn as USER draws icons.
void DrawSmallPicture(HDC dc, int x, int y, const DWORD* image, const WORD* mask) {
    constexpr UINT kMaskStride = 4;
    BYTE maskBits[kIcon * kMaskStride] = {};
    for (int row = 0; row < kIcon; ++row) {
        maskBits[row * kMaskStride] = HIBYTE(mask[row]);
        maskBits[row * kMaskStride + 1] = LOBYTE(mask[row]);
    }
    ICONINFO info{TRUE, 0, 0, PlatCreateBitmap(kIcon, kIcon, 1, maskBits, kMaskStride, nullptr, 0),
                  PlatCreateBitmap(kIcon, kIcon, 32, image, 0, nullptr, 0)};
    if (HICON drawn = CreateIconIndirect(&info)) {
        DrawIconEx(dc, x, y, drawn, 0, 0, 0, 0, DI_NORMAL);
        DestroyIcon(drawn);
    }
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
}

// The face colour checkered with the highlight (the highlight where x + y is even on the
// screen), copied on from a bitmap made for it.
void DrawCheckered(HDC dc, const RECT& r) {
    const int width = (int)(r.right - r.left), height = (int)(r.bottom - r.top);
    auto rgb = [](COLORREF c) { return (DWORD)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    const DWORD light = rgb(GetSysColor(COLOR_BTNHIGHLIGHT)), face = rgb(GetSysColor(COLOR_3DFACE));
    std::vector<DWORD> pixels((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[(size_t)y * width + x] = (r.left + x + r.top + y) % 2 ? face : light;
    HBITMAP bitmap = PlatCreateBitmap(width, height, 32, pixels.data(), 0, nullptr, 0);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(dc, (int)r.left, (int)r.top, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

// A button's two-pixel edge and face; the contents' offset (a pushed button's move a pixel
// right and down). A pushed button's face is checkered.
LONG DrawButtonFace(HDC dc, const RECT& r, bool pushed) {
    shell::ButtonEdge(dc, r, pushed);
    const RECT face{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (!pushed) {
        FillRect(dc, &face, GetSysColorBrush(COLOR_3DFACE));
        return 0;
    }
    DrawCheckered(dc, face);
    return 1;
}

void DrawStart(HDC dc, const RECT& r, const BarFonts& fonts) {
    DrawButtonFace(dc, r, false);
    if (HICON flag = LoadIconA(GetModuleHandleA("SHELL32.DLL"), MAKEINTRESOURCEA(kStartFlagIcon)))
        DrawIconEx(dc, r.left + kPictureInset, r.top + kPictureTop, flag, 0, 0, 0, 0, DI_NORMAL);
    PutLabel(dc, fonts.bold, "Start", RECT{r.left + kPictureInset + kIcon + 1, r.top, r.right - 2, r.bottom}, DT_LEFT);
}

void DrawTask(HDC dc, const RECT& r, const shell::TaskButton& task, const BarFonts& fonts) {
    const LONG o = DrawButtonFace(dc, r, task.active);
    DrawSmallPicture(dc, (int)(r.left + kPictureInset + o), (int)(r.top + kPictureTop + o), task.image, task.mask);
    HFONT font = task.active ? fonts.bold : fonts.normal;
    const RECT text{r.left + kPictureInset + kIcon + kTextGap + o, r.top + o, r.right - kPictureInset, r.bottom + o};
    PutLabel(dc, font, Fitted(dc, font, task.title, text.right - text.left), text, DT_LEFT);
}

// The window buttons share the room between the Start button and the notification area.
void DrawTasks(HDC dc, LONG left, LONG right, LONG top, const std::vector<shell::TaskButton>& tasks,
               const BarFonts& fonts) {
    if (tasks.empty()) return;
    const LONG n = (LONG)tasks.size();
    const LONG width = std::min(kButtonMaxWidth, (right - left + kButtonGap) / n - kButtonGap);
    if (width <= 2 * kPictureInset) return;
    for (LONG i = 0; i < n; ++i) {
        const LONG x = left + i * (width + kButtonGap);
        DrawTask(dc, RECT{x, top, x + width, top + kRowHeight}, tasks[(size_t)i], fonts);
    }
}

// The sunken box with the icons and then the clock; returns its left end.
LONG DrawNotificationArea(HDC dc, const RECT& bar, const std::vector<PlatTrayIcon>& icons, const BarFonts& fonts) {
    const std::string clock = ClockText();
    const LONG clockWidth = TextWidth(dc, fonts.normal, clock) + 2 * kClockPad;
    const LONG iconsWidth = kSlot * (LONG)icons.size();
    const RECT box{bar.right - kRowMargin - 2 * kBoxInset - iconsWidth - clockWidth,
                   bar.bottom - kRowMargin - kRowHeight, bar.right - kRowMargin, bar.bottom - kRowMargin};
    shell::SunkenEdge(dc, box);
    for (size_t i = 0; i < icons.size(); ++i)
        DrawSmallPicture(dc, (int)(box.left + kBoxInset + kSlot * (LONG)i + (kSlot - kIcon) / 2),
                         (int)(box.top + (kRowHeight - kIcon) / 2), icons[i].image, icons[i].mask);
    const LONG clockLeft = box.left + kBoxInset + iconsWidth;
    PutLabel(dc, fonts.normal, clock, RECT{clockLeft, box.top, clockLeft + clockWidth, box.bottom}, DT_CENTER);
    return box.left;
}

void DrawTaskbar(HDC dc, const std::vector<PlatTrayIcon>& icons, const std::vector<shell::TaskButton>& tasks) {
    const RECT bar = shell::TaskbarRect();
    const BarFonts fonts;
    FillRect(dc, &bar, GetSysColorBrush(COLOR_3DFACE));
    shell::SysLine(dc, bar.left, bar.top, bar.right, bar.top + 1, COLOR_3DLIGHT);
    shell::SysLine(dc, bar.left, bar.top + 1, bar.right, bar.top + 2, COLOR_BTNHIGHLIGHT);
    const LONG top = bar.bottom - kRowMargin - kRowHeight;
    const RECT start{bar.left + kStartLeft, top, bar.left + kStartLeft + kStartWidth, top + kRowHeight};
    DrawStart(dc, start, fonts);
    const LONG boxLeft = DrawNotificationArea(dc, bar, icons, fonts);
    DrawTasks(dc, start.right + kButtonGap + 1, boxLeft - kButtonGap - 1, top, tasks, fonts);
}

// USER's desktop painter: the bar is drawn whole when the desktop was painted under any of it.
// Drawn under the lists' locks (the tray's first, as everywhere): the last change of either
// is what the screen shows last.
void PaintTaskbar(HDC dc, const RECT* painted, UINT count) {
    const RECT bar = shell::TaskbarRect();
    RECT common;
    bool under = false;
    for (UINT i = 0; i < count && !under; ++i) under = IntersectRect(&common, &painted[i], &bar) != 0;
    if (!under) return;
    shell::WithTrayIcons([&](std::vector<PlatTrayIcon>& icons) {
        shell::WithTaskButtons([&](std::vector<shell::TaskButton>& tasks) {
            DrawTaskbar(dc, icons, tasks);
            return false;
        });
        return false;
    });
}

} // namespace

const ModuleResources shell::kShellResources = {RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_LIST(kIcons), RES_NONE};

RECT shell::TaskbarRect() {
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    return RECT{0, height - kBarHeight, width, height};
}

void shell::RedrawTaskbar() {
    const RECT bar = TaskbarRect();
    PlatUserDesktopChanged(&bar);
}

// The icon's small picture when it was loaded from a resource that has one (as the shell
// takes small icons), else the icon shrunk to the taskbar's size.
void shell::TakeSmallPicture(HICON source, DWORD* image, WORD* mask) {
    memset(image, 0, sizeof(DWORD) * kIcon * kIcon);
    for (int row = 0; row < kIcon; ++row) mask[row] = 0xFFFF;
    HICON shrunk = source ? (HICON)CopyImage(source, IMAGE_ICON, kIcon, kIcon, LR_COPYFROMRESOURCE) : 0;
    ICONINFO info;
    if (!shrunk) return;
    if (GetIconInfo(shrunk, &info)) {
        PlatBitmapInfo maskBits, imageBits;
        if (PlatGetBitmap(info.hbmMask, &maskBits) && PlatGetBitmap(info.hbmColor, &imageBits))
            for (int row = 0; row < kIcon; ++row) {
                mask[row] = (WORD)(maskBits.bits[row * maskBits.stride] << 8 | maskBits.bits[row * maskBits.stride + 1]);
                memcpy(&image[row * kIcon], imageBits.bits + row * imageBits.stride, kIcon * 4);
            }
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    DestroyIcon(shrunk);
}

PLATSHELLAPI void PlatShowTaskbar(void) try {
    PlatUserSetDesktopPainter(PaintTaskbar);
    shell::WatchTaskWindows();
    PlatUserSetTaskbarHeight(kBarHeight); // paints the bar
} catch (...) {
    plat::CallFailed();
}
