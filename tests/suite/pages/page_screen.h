// What a page left on the simulated screen: the colours board memory shows over a window, and
// the pixels over a rectangle.
#pragma once

#include <set>

#include "picture_checks.h"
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
