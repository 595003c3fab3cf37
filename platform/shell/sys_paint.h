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

// A push button's two-pixel edge along the inside of `r`: raised (the highlight and the face's
// light colour on the top and left, the dark shadow and the shadow on the bottom and right),
// or pushed in (the same colours the other way round).
inline void ButtonEdge(HDC dc, const RECT& r, bool pushed) {
    const int outerLight = pushed ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT, innerLight = pushed ? COLOR_BTNSHADOW : COLOR_3DLIGHT;
    const int outerDark = pushed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW, innerDark = pushed ? COLOR_3DLIGHT : COLOR_BTNSHADOW;
    SysLine(dc, r.left, r.bottom - 1, r.right, r.bottom, outerDark);
    SysLine(dc, r.right - 1, r.top, r.right, r.bottom, outerDark);
    SysLine(dc, r.left, r.top, r.right - 1, r.top + 1, outerLight);
    SysLine(dc, r.left, r.top, r.left + 1, r.bottom - 1, outerLight);
    SysLine(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, innerDark);
    SysLine(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, innerDark);
    SysLine(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 2, innerLight);
    SysLine(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 2, innerLight);
}

} // namespace shell
