// What the shell's controls draw with: lines and one-pixel edges in system colours, each a
// FillRect of the colour's brush.
#pragma once

#include "win32/gdi.h"
#include "win32/user.h"

namespace shell {

// The rectangle from (left, top) to (right, bottom), right and bottom left out.
inline void SysLine(HDC dc, LONG left, LONG top, LONG right, LONG bottom, int color) {
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(color));
}

// A one-pixel sunken edge along the inside of `r`: shadow on the top and left, highlight on
// the bottom and right (and the corners they meet).
inline void SunkenEdge(HDC dc, const RECT& r) {
    SysLine(dc, r.left, r.top, r.right - 1, r.top + 1, COLOR_BTNSHADOW);
    SysLine(dc, r.left, r.top, r.left + 1, r.bottom - 1, COLOR_BTNSHADOW);
    SysLine(dc, r.left, r.bottom - 1, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
    SysLine(dc, r.right - 1, r.top, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
}

} // namespace shell
