// What a page left on the simulated screen: the colours board memory shows over a window.
#pragma once

#include <set>

#include "vx4/board.h"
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
