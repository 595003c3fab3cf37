// Where DrawTopBitmaps puts each page kind's banner, logo and pictures: one table, which the
// library draws from and which tells anyone laying out a page where the pictures will lie.
// Everything here is inline, so that a reader needs only the header and the library's
// bitmaps (their sizes) to find the rectangles.
#pragma once

#include <span>

#include "artwork.h"
#include "skinlook.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace look {

// Where a picture's left edge goes in the rectangle (left, top, R, B) the page paints, for a
// picture of width w and an amount a: at a; at R - a - w; at (R - left) / 2 - w / 2 - a.
enum class Across { Left, FromRight, Centred };
// Where its top edge goes: at a; at B - a; at q + a, with q about a quarter of the height.
enum class Down { Top, AboveBottom, Quarter };

// One picture of a kind: its bitmap and amounts at 96 dpi and at other resolutions.
struct TopBitmap {
    UINT id96, id;
    Across across;
    int x96, x;
    Down down;
    int y96, y;

    UINT Id(bool at96) const { return at96 ? id96 : id; }
    // The picture's top-left corner, for a bitmap of width w.
    POINT Corner(const RECT& r, bool at96, int w) const {
        const int a = at96 ? x96 : x, d = at96 ? y96 : y;
        const int q = (r.bottom - r.top) / 2 + (r.bottom - r.top) / -4; // each division toward zero
        const int left = across == Across::Left ? a : across == Across::FromRight ? r.right - a - w
                                                                                  : (r.right - r.left) / 2 - w / 2 - a;
        const int top = down == Down::Top ? d : down == Down::AboveBottom ? r.bottom - d : q + d;
        return POINT{left, top};
    }
};

// The pictures of one kind, in the order they are drawn.
struct TopBitmapKind {
    UINT kind;
    TopBitmap bitmaps[4];
    size_t count;
};

inline constexpr TopBitmap kBannerAtTop = {kBanner96, kBanner, Across::Left, 15, 15, Down::Top, 5, 5};
inline constexpr TopBitmap kLogoAtTop = {kLogo, kLogo, Across::FromRight, 15, 15, Down::Top, 10, 10};
// The banner; the logo `logoMargin` from the right and `above` the bottom edge; a picture
// `margin` from the right at the top.
constexpr TopBitmapKind BannerLogoPicture(UINT kind, UINT id96, UINT id, int margin, int logoMargin, int above) {
    return {kind,
            {kBannerAtTop,
             {kLogo, kLogo, Across::FromRight, logoMargin, logoMargin, Down::AboveBottom, above, above},
             {id96, id, Across::FromRight, margin, margin, Down::Top, 5, 5}},
            3};
}
constexpr TopBitmapKind BannerPicture(UINT kind, UINT id96, UINT id) {
    return {kind, {kBannerAtTop, {id96, id, Across::FromRight, 15, 15, Down::Top, 5, 5}}, 2};
}

inline constexpr TopBitmapKind kTopBitmapKinds[] = {
    BannerLogoPicture(PAGE_KIND_POINTER, kPointer96, kPointer, 20, 20, 90),
    BannerLogoPicture(PAGE_KIND_STATUS, kStatus96, kStatus, 15, 15, 95),
    BannerLogoPicture(PAGE_KIND_LANGUAGE, kLanguage96, kLanguage, 20, 20, 90),
    {PAGE_KIND_RESOLUTION, {kLogoAtTop}, 1},
    {PAGE_KIND_STOPBOX, {kLogoAtTop}, 1},
    {PAGE_KIND_MONITOR,
     {kBannerAtTop,
      {kMonitorSecond96, kMonitorSecond, Across::Left, 40, 50, Down::Quarter, 45, 40},
      {kLogo, kLogo, Across::FromRight, 15, 15, Down::AboveBottom, 55, 55},
      {kMonitor96, kMonitor, Across::FromRight, 13, 13, Down::Top, 5, 5}},
     4},
    {PAGE_KIND_ZOOM,
     {kBannerAtTop,
      {kZoomSecond96, kZoomSecond, Across::Left, 15, 15, Down::Quarter, 30, 30},
      {kZoom96, kZoom, Across::FromRight, 15, 15, Down::Top, 5, 5}},
     3},
    BannerPicture(PAGE_KIND_PLACEMENT, kPlacement96, kPlacement),
    BannerLogoPicture(PAGE_KIND_HOTKEYS, kHotKeys96, kHotKeys, 13, 25, 90),
    BannerPicture(PAGE_KIND_OPTIONS, kOptions96, kOptions),
    BannerPicture(PAGE_KIND_COLOR, kColor96, kColor),
};
// Any other kind: the applet's own page, the logo in the corner and the banner in the middle.
inline constexpr TopBitmapKind kOwnPageTop = {
    0,
    {{kLogo, kLogo, Across::Left, 5, 5, Down::Top, 5, 5}, {kBanner96, kBanner, Across::Centred, 20, 20, Down::Top, 5, 5}},
    2};

inline std::span<const TopBitmap> TopBitmapsOf(UINT kind) {
    for (const TopBitmapKind& k : kTopBitmapKinds)
        if (k.kind == kind) return {k.bitmaps, k.count};
    return {kOwnPageTop.bitmaps, kOwnPageTop.count};
}

// Whether the pictures are those of 96 dpi: the desktop window's horizontal logical dots per
// inch are exactly 96.
inline bool TopBitmapsAt96() {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(desktop, dc);
    return dpi == 96;
}

} // namespace look
