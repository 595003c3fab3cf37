// SHELL32: the taskbar along the bottom of the screen, in the plain Windows 95 look: a strip of
// the face colour with a raised top edge and, at its right, the sunken notification area with
// the machine's icons, oldest first. USER calls it over the desktop it paints, so the bar
// shows where no window lies and every process of the machine draws it alike, from the icons
// they share.
#include <cstring>
#include <vector>

#include "plat/bitmap.h"
#include "plat/guarded.h"
#include "plat/user.h"
#include "sys_paint.h"
#include "tray_internal.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

constexpr int kIcon = PLAT_TRAY_ICON_SIZE;
constexpr LONG kBarHeight = 28;
// The notification area's box: 22 pixels high, 2 in from the bar's right and bottom ends,
// inside its one-pixel edge a pixel to spare on either side, and a slot 20 pixels wide for
// each icon, the icon centred in it.
constexpr LONG kBoxHeight = 22, kBoxMargin = 2, kBoxInset = 2, kSlot = 20;

RECT NotificationArea(const RECT& bar, size_t icons) {
    const LONG width = 2 * kBoxInset + kSlot * (LONG)icons;
    return RECT{bar.right - kBoxMargin - width, bar.bottom - kBoxMargin - kBoxHeight, bar.right - kBoxMargin,
                bar.bottom - kBoxMargin};
}

// The icon as it was given, drawn as USER draws icons.
void DrawTrayIcon(HDC dc, int x, int y, const PlatTrayIcon& icon) {
    constexpr UINT kMaskStride = 4;
    BYTE maskBits[kIcon * kMaskStride] = {};
    for (int row = 0; row < kIcon; ++row) {
        maskBits[row * kMaskStride] = HIBYTE(icon.mask[row]);
        maskBits[row * kMaskStride + 1] = LOBYTE(icon.mask[row]);
    }
    ICONINFO info{TRUE, 0, 0, PlatCreateBitmap(kIcon, kIcon, 1, maskBits, kMaskStride, nullptr, 0),
                  PlatCreateBitmap(kIcon, kIcon, 32, icon.image, 0, nullptr, 0)};
    if (HICON drawn = CreateIconIndirect(&info)) {
        DrawIconEx(dc, x, y, drawn, 0, 0, 0, 0, DI_NORMAL);
        DestroyIcon(drawn);
    }
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
}

// Without icons the notification area is not shown.
void DrawTaskbar(HDC dc, const std::vector<PlatTrayIcon>& icons) {
    const RECT bar = shell::TaskbarRect();
    FillRect(dc, &bar, GetSysColorBrush(COLOR_3DFACE));
    shell::SysLine(dc, bar.left, bar.top, bar.right, bar.top + 1, COLOR_3DLIGHT);
    shell::SysLine(dc, bar.left, bar.top + 1, bar.right, bar.top + 2, COLOR_BTNHIGHLIGHT);
    if (icons.empty()) return;
    const RECT box = NotificationArea(bar, icons.size());
    shell::SunkenEdge(dc, box);
    for (size_t i = 0; i < icons.size(); ++i)
        DrawTrayIcon(dc, (int)(box.left + kBoxInset + kSlot * (LONG)i + (kSlot - kIcon) / 2),
                     (int)(box.top + (kBoxHeight - kIcon) / 2), icons[i]);
}

// USER's desktop painter: the bar is drawn whole when the desktop was painted under any of it.
void PaintTaskbar(HDC dc, const RECT* painted, UINT count) {
    const RECT bar = shell::TaskbarRect();
    RECT common;
    bool under = false;
    for (UINT i = 0; i < count && !under; ++i) under = IntersectRect(&common, &painted[i], &bar) != 0;
    if (!under) return;
    // Drawn under the tray's lock: the last change of the icons is what the screen shows last.
    shell::WithTrayIcons([&](std::vector<PlatTrayIcon>& icons) {
        DrawTaskbar(dc, icons);
        return false;
    });
}

} // namespace

RECT shell::TaskbarRect() {
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    return RECT{0, height - kBarHeight, width, height};
}

// The icon's small picture when it was loaded from a resource that has one (as the shell
// takes small icons), else the icon shrunk to the notification area's size.
void shell::TakeTrayPicture(HICON source, PlatTrayIcon* icon) {
    memset(icon->image, 0, sizeof icon->image);
    for (WORD& row : icon->mask) row = 0xFFFF;
    HICON shrunk = source ? (HICON)CopyImage(source, IMAGE_ICON, kIcon, kIcon, LR_COPYFROMRESOURCE) : 0;
    ICONINFO info;
    if (!shrunk) return;
    if (GetIconInfo(shrunk, &info)) {
        PlatBitmapInfo mask, image;
        if (PlatGetBitmap(info.hbmMask, &mask) && PlatGetBitmap(info.hbmColor, &image))
            for (int row = 0; row < kIcon; ++row) {
                icon->mask[row] = (WORD)(mask.bits[row * mask.stride] << 8 | mask.bits[row * mask.stride + 1]);
                memcpy(&icon->image[row * kIcon], image.bits + row * image.stride, kIcon * 4);
            }
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    DestroyIcon(shrunk);
}

PLATSHELLAPI void PlatShowTaskbar(void) try {
    PlatUserSetDesktopPainter(PaintTaskbar);
    const RECT bar = shell::TaskbarRect();
    PlatUserDesktopChanged(&bar);
} catch (...) {
    plat::CallFailed();
}
