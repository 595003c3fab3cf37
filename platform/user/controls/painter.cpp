// How the standard controls look (the plain Windows 95 look): buttons of every kind, statics,
// edits, list box items, the combo box's field and scroll bars. Each control's WM_PAINT hands
// its state to these on the DC of BeginPaint; the colours come from WM_CTLCOLOR* to the
// parent, the font from WM_SETFONT (the system font until one is set).
#include <algorithm>
#include <string>

#include "../look.h"
#include "controls.h"
#include "plat/bitmap.h"

namespace user {

namespace {

std::string TextOf(HWND hwnd) {
    char text[1024] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

RECT ClientOf(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return rc;
}

int LineHeight(HDC dc) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return tm.tmHeight;
}

// A label in the DC's text colour, or embossed grey when the control is disabled.
void Label(HDC dc, const std::string& text, RECT r, UINT format, bool enabled) {
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        DrawTextA(dc, text.c_str(), -1, &r, format);
        return;
    }
    const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
    RECT shifted = Offset(r, 1, 1);
    DrawTextA(dc, text.c_str(), -1, &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    DrawTextA(dc, text.c_str(), -1, &r, format);
    SetTextColor(dc, old);
}

// The rectangle a one-line label takes in `r` with the format's alignment.
RECT LabelExtent(HDC dc, const std::string& text, const RECT& r, UINT format) {
    RECT calc{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT | (format & DT_NOPREFIX));
    const int w = calc.right, h = calc.bottom;
    int x = r.left;
    if (format & DT_CENTER) x = r.left + (r.right - r.left - w) / 2;
    else if (format & DT_RIGHT) x = r.right - w;
    int y = r.top;
    if (format & DT_VCENTER) y = r.top + (r.bottom - r.top - h) / 2;
    return RECT{x, y, x + w, y + h};
}

// ---- buttons ------------------------------------------------------------------------------------

UINT ButtonAlignment(DWORD style, UINT fallback) {
    switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    }
    return fallback;
}

void PaintPushButton(HWND hwnd, HDC dc, const ButtonFace& f) {
    RECT r = ClientOf(hwnd);
    const RECT whole = r;
    if (f.type == BS_DEFPUSHBUTTON || f.pushed) {
        look::Frame(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (f.pushed) {
        look::Frame(dc, r, COLOR_3DSHADOW, COLOR_3DSHADOW);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    } else {
        r = look::DrawEdge(dc, r, look::Edge::Button);
    }
    look::Fill(dc, r, COLOR_3DFACE);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text = f.pushed ? Offset(whole, 1, 1) : whole;
    Label(dc, TextOf(hwnd), text, DT_SINGLELINE | DT_VCENTER | ButtonAlignment(f.style, DT_CENTER), f.enabled);
    if (f.focused) {
        RECT focus{whole.left + 4, whole.top + 4, whole.right - 4, whole.bottom - 4};
        DrawFocusRect(dc, &focus);
    }
}

// Check boxes and radio buttons: the 13-pixel box or the 12-pixel circle, then the label.
void PaintCheckButton(HWND hwnd, HDC dc, const ButtonFace& f, HBRUSH brush) {
    const RECT rc = ClientOf(hwnd);
    FillRect(dc, &rc, brush);
    const bool radio = f.type == BS_RADIOBUTTON || f.type == BS_AUTORADIOBUTTON;
    const int size = radio ? 12 : 13;
    const bool boxRight = (f.style & BS_LEFTTEXT) != 0;
    const int boxX = boxRight ? rc.right - size : rc.left, boxY = rc.top + (rc.bottom - rc.top - size) / 2;
    const int ink = f.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    if (radio) {
        look::DrawGlyph(dc, boxX, boxY, look::kRadioFrame);
        if (f.pushed || !f.enabled) look::Fill(dc, RECT{boxX + 3, boxY + 3, boxX + 9, boxY + 9}, COLOR_3DFACE);
        if (f.check) look::DrawGlyph(dc, boxX + 4, boxY + 4, look::kRadioDot, ink);
    } else {
        const RECT inside = look::DrawEdge(dc, RECT{boxX, boxY, boxX + size, boxY + size}, look::Edge::Sunken);
        look::Fill(dc, inside, f.pushed || !f.enabled ? COLOR_3DFACE : COLOR_WINDOW);
        if (f.check) look::DrawGlyph(dc, boxX + 3, boxY + 3, look::kCheckMark, f.check == BST_INDETERMINATE ? COLOR_3DSHADOW : ink);
    }
    const RECT text{boxRight ? rc.left : rc.left + size + 4, rc.top, boxRight ? rc.right - size - 4 : rc.right, rc.bottom};
    const UINT format = DT_SINGLELINE | DT_VCENTER | ButtonAlignment(f.style, DT_LEFT);
    const std::string label = TextOf(hwnd);
    Label(dc, label, text, format, f.enabled);
    if (f.focused && !label.empty()) {
        RECT focus = LabelExtent(dc, label, text, format);
        focus = RECT{focus.left - 1, focus.top, focus.right + 1, focus.bottom};
        DrawFocusRect(dc, &focus);
    }
}

// An etched frame around the group, its top line through the middle of the label, which
// sits 8 pixels in on the group's background.
void PaintGroupBox(HWND hwnd, HDC dc, const ButtonFace& f, HBRUSH brush) {
    const RECT rc = ClientOf(hwnd);
    const int lineHeight = LineHeight(dc);
    look::DrawEdge(dc, RECT{rc.left, rc.top + lineHeight / 2, rc.right, rc.bottom}, look::Edge::Etched);
    const std::string label = TextOf(hwnd);
    if (label.empty()) return;
    RECT text{rc.left + 8, rc.top, rc.right - 8, rc.top + lineHeight};
    RECT behind = LabelExtent(dc, label, text, DT_SINGLELINE | ButtonAlignment(f.style, DT_LEFT));
    behind = RECT{behind.left - 2, behind.top, behind.right + 2, behind.bottom};
    FillRect(dc, &behind, brush);
    Label(dc, label, text, DT_SINGLELINE | ButtonAlignment(f.style, DT_LEFT), f.enabled);
}

// ---- scroll bars ----------------------------------------------------------------------------------

void ArrowButton(HDC dc, const RECT& r, const look::Glyph& glyph, bool enabled) {
    look::Fill(dc, r, COLOR_3DFACE);
    look::DrawGlyphIn(dc, look::DrawEdge(dc, r, look::Edge::Button), glyph, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

// ---- statics ------------------------------------------------------------------------------------

// An icon at the static's top left corner at its own size, or in the middle with SS_CENTERIMAGE.
void PaintStaticIcon(HDC dc, const RECT& rc, HANDLE image, UINT imageType, bool centred) {
    SIZE size{};
    if (!image || imageType == IMAGE_BITMAP || !PlatUserGetIconSize((HICON)image, &size)) return;
    const int x = centred ? (rc.left + rc.right - size.cx) / 2 : rc.left;
    const int y = centred ? (rc.top + rc.bottom - size.cy) / 2 : rc.top;
    DrawIconEx(dc, x, y, (HICON)image, 0, 0, 0, 0, DI_NORMAL);
}

} // namespace

HBRUSH ControlColors(HWND control, HDC dc, UINT msg) {
    HWND parent = ParentOfControl(control);
    HBRUSH brush = parent ? (HBRUSH)SendMessageA(parent, msg, (WPARAM)dc, (LPARAM)control) : (HBRUSH)0;
    return brush ? brush : (HBRUSH)DefWindowProcA(control, msg, (WPARAM)dc, (LPARAM)control);
}

void SetControlFont(HWND control, HFONT font, bool redraw) {
    WithWindow(control, false, [&](Window& w) {
        w.font = font;
        return true;
    });
    if (redraw) InvalidateRect(control, nullptr, TRUE);
}

HFONT ControlFont(HWND control) {
    return WithWindow(control, (HFONT)0, [](Window& w) { return w.font; });
}

HGDIOBJ SelectControlFont(HWND control, HDC dc) {
    HFONT font = ControlFont(control);
    return SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
}

void PaintButton(HWND hwnd, HDC dc, const ButtonFace& f) {
    HGDIOBJ old = SelectControlFont(hwnd, dc);
    switch (f.type) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        PaintCheckButton(hwnd, dc, f, ControlColors(hwnd, dc, WM_CTLCOLORSTATIC));
        break;
    case BS_GROUPBOX: PaintGroupBox(hwnd, dc, f, ControlColors(hwnd, dc, WM_CTLCOLORSTATIC)); break;
    default: PaintPushButton(hwnd, dc, f); break;
    }
    SelectObject(dc, old);
}

void PaintScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollState& s, bool enabled) {
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    if (length <= 0 || thickness <= 0) return;
    const ScrollGeometry g = MeasureScroll(s, length, thickness);
    auto along = [&](int from, int to) {
        return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                        : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
    };
    look::FillTrack(dc, along(g.trackStart, g.trackEnd));
    ArrowButton(dc, along(0, g.arrow), vertical ? look::kArrowUp : look::kArrowLeft, enabled);
    ArrowButton(dc, along(length - g.arrow, length), vertical ? look::kArrowDown : look::kArrowRight, enabled);
    if (enabled && s.max > s.min && g.thumbSize > 0) {
        const RECT thumb = along(g.thumbPos, g.thumbPos + g.thumbSize);
        look::Fill(dc, thumb, COLOR_3DFACE);
        look::DrawEdge(dc, thumb, look::Edge::Button);
    }
}

void PaintStatic(HWND hwnd, HDC dc, HANDLE image, UINT imageType) {
    const DWORD style = StyleOf(hwnd);
    RECT rc = ClientOf(hwnd);
    if (style & SS_SUNKEN) {
        look::Frame(dc, rc, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
        rc = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    }
    switch (style & SS_TYPEMASK) {
    case SS_BLACKRECT: look::Fill(dc, rc, COLOR_3DDKSHADOW); return;
    case SS_GRAYRECT: look::Fill(dc, rc, COLOR_3DSHADOW); return;
    case SS_WHITERECT: look::Fill(dc, rc, COLOR_3DHIGHLIGHT); return;
    case SS_BLACKFRAME: look::Frame(dc, rc, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW); return;
    case SS_GRAYFRAME: look::Frame(dc, rc, COLOR_3DSHADOW, COLOR_3DSHADOW); return;
    case SS_WHITEFRAME: look::Frame(dc, rc, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT); return;
    case SS_ETCHEDHORZ: look::Frame(dc, RECT{rc.left, rc.top, rc.right, rc.top + 2}, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT); return;
    case SS_ETCHEDVERT: look::Frame(dc, RECT{rc.left, rc.top, rc.left + 2, rc.bottom}, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT); return;
    case SS_ETCHEDFRAME: look::DrawEdge(dc, rc, look::Edge::Etched); return;
    case SS_OWNERDRAW: return;
    }
    HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rc, brush);
    if ((style & SS_TYPEMASK) == SS_BITMAP) {
        PlatBitmapInfo info;
        if (imageType != IMAGE_BITMAP || !image || !PlatGetBitmap(image, &info)) return;
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, image);
        BitBlt(dc, rc.left, rc.top, info.width, info.height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        return;
    }
    if ((style & SS_TYPEMASK) == SS_ICON) {
        PaintStaticIcon(dc, rc, image, imageType, (style & SS_CENTERIMAGE) != 0);
        return;
    }
    UINT format = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFT: format |= DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_SINGLELINE; break;
    }
    HGDIOBJ old = SelectControlFont(hwnd, dc);
    Label(dc, TextOf(hwnd), rc, format, IsWindowEnabled(hwnd) != 0);
    SelectObject(dc, old);
}

void PaintEdit(HWND hwnd, HDC dc, const EditFace& e) {
    const DWORD style = StyleOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    HBRUSH brush = ControlColors(hwnd, dc, (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    const RECT rc = ClientOf(hwnd);
    FillRect(dc, &rc, brush);
    HGDIOBJ old = SelectControlFont(hwnd, dc);
    std::string text = e.text;
    if (style & ES_PASSWORD) text.assign(text.size(), '*');
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT area{rc.left + 1, rc.top, rc.right - 1, rc.bottom};
    if (style & ES_MULTILINE) {
        DrawTextA(dc, text.c_str(), -1, &area, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, old);
        return;
    }
    const UINT align = (style & ES_CENTER) ? DT_CENTER : (style & ES_RIGHT) ? DT_RIGHT : DT_LEFT;
    const RECT line = LabelExtent(dc, text, RECT{area.left, rc.top + 1, area.right, rc.bottom}, DT_NOPREFIX | align);
    DrawTextA(dc, text.c_str(), -1, &area, DT_SINGLELINE | DT_NOPREFIX | align | DT_TOP);
    // The selection of the focused edit, in the highlight colours (every character is as wide
    // as the font's average).
    if (e.focused && e.selEnd > e.selStart && !text.empty()) {
        SIZE cell{};
        GetTextExtentPoint32A(dc, "0", 1, &cell);
        const UINT end = std::min<UINT>(e.selEnd, (UINT)text.size());
        RECT sel{line.left + (LONG)e.selStart * cell.cx, line.top, line.left + (LONG)end * cell.cx, line.bottom};
        sel.right = std::min(sel.right, area.right);
        look::Fill(dc, sel, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        const std::string part = text.substr(e.selStart, end - e.selStart);
        DrawTextA(dc, part.c_str(), -1, &sel, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
    }
    SelectObject(dc, old);
}

void PaintListItem(HWND hwnd, HDC dc, const RECT& r, const std::string& text, UINT state) {
    const bool selected = (state & ODS_SELECTED) != 0;
    if (selected) look::Fill(dc, r, COLOR_HIGHLIGHT);
    HGDIOBJ old = SelectControlFont(hwnd, dc);
    const COLORREF ink = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                                               : (state & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                                        : COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT label{r.left + 2, r.top, r.right, r.bottom};
    DrawTextA(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, ink);
    SelectObject(dc, old);
    if (state & ODS_FOCUS) DrawFocusRect(dc, &r);
}

void PaintComboField(HWND hwnd, HDC dc, const RECT& field, const std::string& text, bool focused, bool ownerDrawn) {
    RECT inside = look::DrawEdge(dc, field, look::Edge::Sunken);
    const RECT button{std::max(inside.left, inside.right - kScrollBarSize), inside.top, inside.right, inside.bottom};
    ArrowButton(dc, button, look::kArrowDown, IsWindowEnabled(hwnd) != 0);
    inside.right = button.left;
    if (ownerDrawn) return;
    HBRUSH brush = ControlColors(hwnd, dc, WM_CTLCOLOREDIT);
    FillRect(dc, &inside, brush);
    const bool highlight = focused && (StyleOf(hwnd) & 3) == CBS_DROPDOWNLIST;
    const RECT item{inside.left + 1, inside.top + 1, inside.right - 1, inside.bottom - 1};
    PaintListItem(hwnd, dc, item, text, (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                                            (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED));
}

} // namespace user

using namespace user;

WINBASEAPI BOOL WINAPI DrawFocusRect(HDC dc, const RECT* r) {
    if (!r || RectEmpty(*r)) return FALSE;
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    const int oldMix = SetROP2(dc, R2_NOT);
    // Each corner once: the dots invert, so a second call takes the rectangle away.
    const POINT corners[5] = {{r->left, r->top}, {r->right - 1, r->top}, {r->right - 1, r->bottom - 1},
                              {r->left, r->bottom - 1}, {r->left, r->top}};
    for (int i = 0; i < 4; ++i) {
        MoveToEx(dc, corners[i].x, corners[i].y, nullptr);
        LineTo(dc, corners[i + 1].x, corners[i + 1].y);
    }
    SetROP2(dc, oldMix);
    SelectObject(dc, old);
    DeleteObject(pen);
    return TRUE;
}
