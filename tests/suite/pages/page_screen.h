// What a page left on the simulated screen: the colours board memory shows over a window, and
// the pixels over a rectangle.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "picture_checks.h"
#include "plat/gdi.h"
#include "vx4/board.h"
#include "win32/gdi.h"
#include "win32/user.h"

// The distinct pixel values of the board's screen over the window's client area.
inline size_t ScreenColours(const sim::Board& board, HWND window) {
    RECT rc;
    GetClientRect(window, &rc);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::set<uint32_t> colours;
    for (int y = rc.top; y < rc.bottom; y += 3)
        for (int x = rc.left; x < rc.right; x += 3) {
            const int sx = origin.x + x, sy = origin.y + y;
            if (sx < 0 || sy < 0 || sx >= (int)board.Width() || sy >= (int)board.Height()) continue;
            colours.insert(board.ScreenPixel((uint32_t)sx, (uint32_t)sy));
        }
    return colours.size();
}

// A window and every window inside it painted now, as the sheet's loop would between clicks.
inline BOOL CALLBACK PaintWindowNow(HWND window, LPARAM) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return TRUE;
}
inline void PaintAllNow(HWND window) {
    PaintWindowNow(window, 0);
    EnumChildWindows(window, PaintWindowNow, 0);
}

// The board's screen over a rectangle of the screen, as 0xRRGGBB (a 5-6-5 screen's pixels
// widened).
inline Pixels ScreenPixels(const sim::Board& board, const RECT& r) {
    return Pixels::Read(r.right - r.left, r.bottom - r.top, [&](int x, int y) {
        const uint32_t p = board.ScreenPixel((uint32_t)(r.left + x), (uint32_t)(r.top + y));
        if (board.BytesPerPixel() != 2) return p & 0xFFFFFF;
        return ((p >> 11) & 0x1F) << 19 | ((p >> 5) & 0x3F) << 10 | (p & 0x1F) << 3;
    });
}

// The screen over a rectangle of it as the monitor shows it at any depth (an 8-bit screen's
// pixels through the system palette), as 0xRRGGBB.
inline Pixels MonitorPixels(const RECT& r) {
    int width = 0, height = 0;
    PlatGdiReadScreen(&width, &height, nullptr, 0);
    std::vector<BYTE> rgb((size_t)width * (size_t)height * 3);
    if (!PlatGdiReadScreen(&width, &height, rgb.data(), rgb.size())) return Pixels();
    return Pixels::Read(r.right - r.left, r.bottom - r.top, [&](int x, int y) {
        const BYTE* p = &rgb[((size_t)(r.top + y) * (size_t)width + (size_t)(r.left + x)) * 3];
        return (uint32_t)(p[0] << 16 | p[1] << 8 | p[2]);
    });
}

// The distinct colours of a picture.
inline std::set<uint32_t> ColoursOf(const Pixels& p) { return std::set<uint32_t>(p.px.begin(), p.px.end()); }

// The size of bitmap `id` of `module`; 0 x 0 without the bitmap.
inline SIZE BitmapSize(HMODULE module, UINT id) {
    BITMAP bm{};
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    if (!bitmap) return SIZE{0, 0};
    GetObjectA(bitmap, sizeof bm, &bm);
    DeleteObject(bitmap);
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// The board's screen over the rectangle of `size` at the window's client point `at`.
inline Pixels ScreenOver(const sim::Board& board, HWND window, POINT at, SIZE size) {
    ClientToScreen(window, &at);
    return ScreenPixels(board, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy});
}

// The size of the box round the pixels of `p` that `ink` picks; 0 x 0 when none does.
inline SIZE InkSize(const Pixels& p, const std::function<bool(uint32_t)>& ink) {
    RECT box{p.w, p.h, -1, -1};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (ink(p.At(x, y))) box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                                            std::max<LONG>(box.right, x), std::max<LONG>(box.bottom, y)};
    return box.right < 0 ? SIZE{0, 0} : SIZE{box.right - box.left + 1, box.bottom - box.top + 1};
}

inline bool DarkInk(uint32_t rgb) { return Luminance(rgb) < 100; }

// The size of the ink of `text` as GDI draws it in `font`: black on white in a bitmap.
inline SIZE TextInkSize(HFONT font, const std::string& text) {
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 40);
    ReleaseDC(0, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap), oldFont = SelectObject(dc, font);
    RECT all{0, 0, 200, 40};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 4, 4, text.c_str(), (int)text.size());
    const Pixels drawn = Pixels::Read(200, 40, [&](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y);
        return (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    });
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return InkSize(drawn, DarkInk);
}

// The size of the ink of what a control shows over its client area (dark on light).
inline SIZE ShownInkSize(const sim::Board& board, HWND control, int inset = 0) {
    RECT rc;
    GetClientRect(control, &rc);
    return InkSize(ScreenOver(board, control, {inset, inset}, SIZE{rc.right - 2 * inset, rc.bottom - 2 * inset}), DarkInk);
}
