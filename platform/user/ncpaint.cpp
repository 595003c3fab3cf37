// The non-client area as DefWindowProc paints it at WM_NCPAINT and WM_NCACTIVATE: the
// border (a sizing frame, a dialog frame or a thin line), the caption with its text and its
// buttons, the menu bar, the client edge and the window's own scroll bars, on the window's
// DC, laid out as FrameInsets measures the frame.
#include <string>

#include "controls/controls.h"
#include "look.h"

namespace user {

namespace {

// What the frame shows, taken under the lock; coordinates from the window's top-left corner.
struct FrameState {
    DWORD style = 0, exStyle = 0;
    int width = 0, height = 0;
    RECT client{};
    bool active = false;
    bool showsIcon = false; // the caption's small icon (ShowsCaptionIcon)
    std::string text;
    HMENU menu = 0;
    ScrollState hscroll, vscroll;
};

bool Snapshot(HWND hwnd, FrameState* f) {
    return WithWindow(hwnd, false, [&](Window& w) {
        if (!IsVisibleLocked(&w) || (w.style & WS_MINIMIZE)) return false;
        f->style = w.style;
        f->exStyle = w.exStyle;
        f->width = w.rect.right - w.rect.left;
        f->height = w.rect.bottom - w.rect.top;
        f->client = Offset(w.client, -w.rect.left, -w.rect.top);
        f->active = w.ncActive;
        f->showsIcon = ShowsCaptionIcon(w);
        f->text = w.text;
        f->menu = (w.style & WS_CHILD) ? 0 : w.menu;
        f->hscroll = w.hscroll;
        f->vscroll = w.vscroll;
        return true;
    });
}

// The border around everything; returns what lies inside it.
RECT PaintBorder(HDC dc, RECT r, const FrameState& f) {
    if (f.style & WS_THICKFRAME) {
        r = look::DrawEdge(dc, r, look::Edge::Raised);
        const int fill = f.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
        look::Frame(dc, r, fill, fill);
        look::Frame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, fill, fill);
        return RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    }
    if ((f.style & WS_DLGFRAME) || (f.exStyle & WS_EX_DLGMODALFRAME)) {
        r = look::DrawEdge(dc, r, look::Edge::Raised);
        look::Frame(dc, r, COLOR_3DFACE, COLOR_3DFACE);
        return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (f.style & WS_BORDER) {
        look::Frame(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    return r;
}

const look::Glyph& GlyphOf(int hit) {
    switch (hit) {
    case HTHELP: return look::kHelp;
    case HTMAXBUTTON: return look::kMaximize;
    case HTMINBUTTON: return look::kMinimize;
    }
    return look::kClose;
}

// Each button raised on the face; a disabled one's glyph embossed in grey, as disabled text is.
void PaintCaptionButtons(HDC dc, const RECT& bar, const FrameState& f, int* textRight) {
    *textRight = bar.right;
    CaptionButton buttons[3];
    const int count = CaptionButtons(f.style, f.exStyle, bar, buttons);
    for (int i = 0; i < count; ++i) {
        const CaptionButton& b = buttons[i];
        look::Fill(dc, b.rect, COLOR_3DFACE);
        const RECT face = look::DrawEdge(dc, b.rect, look::Edge::Button);
        if (b.enabled) {
            look::DrawGlyphIn(dc, face, GlyphOf(b.hit));
        } else {
            look::DrawGlyphIn(dc, Offset(face, 1, 1), GlyphOf(b.hit), COLOR_3DHIGHLIGHT);
            look::DrawGlyphIn(dc, face, GlyphOf(b.hit), COLOR_3DSHADOW);
        }
        *textRight = b.rect.left;
    }
}

// The caption's colour, its buttons, the small icon when it shows one (`icon`, where it could
// be made) and the text after it.
void PaintCaption(HDC dc, const RECT& bar, const FrameState& f, HICON icon) {
    look::Fill(dc, RECT{bar.left, bar.top, bar.right, bar.bottom - 1}, f.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    look::Fill(dc, RECT{bar.left, bar.bottom - 1, bar.right, bar.bottom}, COLOR_3DFACE);
    int textRight;
    PaintCaptionButtons(dc, bar, f, &textRight);
    int textLeft = bar.left + 3;
    if (f.showsIcon) {
        const RECT at = CaptionIconRect(bar);
        if (icon) DrawIconEx(dc, at.left, at.top, icon, at.right - at.left, at.bottom - at.top, 0, 0, DI_NORMAL);
        textLeft = at.right + 2;
    }
    look::ScopedFont font(8, FW_BOLD, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(f.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text{textLeft, bar.top, textRight - 2, bar.bottom - 1};
    DrawTextA(dc, f.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
}

// The menu bar: the items' texts in a row, 7 pixels of room on each side of each.
void PaintMenuBar(HDC dc, const RECT& bar, HMENU menu) {
    look::Fill(dc, bar, COLOR_MENU);
    look::ScopedFont font(8, FW_NORMAL, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font.get());
    SetBkMode(dc, TRANSPARENT);
    int x = bar.left;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && x < bar.right; ++i) {
        char text[128] = "";
        GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
        const bool grayed = (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_GRAYED) != 0;
        SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        RECT item{x, bar.top, x, bar.bottom};
        DrawTextA(dc, text, -1, &item, DT_SINGLELINE | DT_CALCRECT);
        item = RECT{x, bar.top, item.right + 14, bar.bottom};
        RECT label{x + 7, bar.top, item.right - 7, bar.bottom};
        DrawTextA(dc, text, -1, &label, DT_SINGLELINE | DT_VCENTER);
        x = item.right;
    }
    SelectObject(dc, old);
}

// The scroll bars beside and below the client area, and the corner where they meet.
void PaintScrollBars(HDC dc, const FrameState& f) {
    const RECT& c = f.client;
    const bool enabled = !(f.style & WS_DISABLED);
    if (f.style & WS_VSCROLL)
        PaintScrollBar(dc, RECT{c.right, c.top, c.right + kScrollBarSize, c.bottom}, true, f.vscroll, enabled);
    if (f.style & WS_HSCROLL)
        PaintScrollBar(dc, RECT{c.left, c.bottom, c.right, c.bottom + kScrollBarSize}, false, f.hscroll, enabled);
    if ((f.style & WS_VSCROLL) && (f.style & WS_HSCROLL))
        look::Fill(dc, RECT{c.right, c.bottom, c.right + kScrollBarSize, c.bottom + kScrollBarSize}, COLOR_3DFACE);
}

} // namespace

// Each button is 16 x 14 pixels, 2 pixels below the caption's top; the close box keeps 2
// pixels from the frame and from the buttons left of it. A window with a minimise or maximise
// button shows both (the one it lacks disabled) and no help button.
int CaptionButtons(DWORD style, DWORD exStyle, const RECT& bar, CaptionButton out[3]) {
    if (!(style & WS_SYSMENU)) return 0;
    RECT b{bar.right - 2 - 16, bar.top + 2, bar.right - 2, bar.top + 16};
    int count = 0;
    out[count++] = CaptionButton{HTCLOSE, b, true};
    b = Offset(b, -16 - 2, 0);
    if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        out[count++] = CaptionButton{HTMAXBUTTON, b, (style & WS_MAXIMIZEBOX) != 0};
        out[count++] = CaptionButton{HTMINBUTTON, Offset(b, -16, 0), (style & WS_MINIMIZEBOX) != 0};
    } else if (exStyle & WS_EX_CONTEXTHELP) {
        out[count++] = CaptionButton{HTHELP, b, true};
    }
    return count;
}

// A dialog's frame shows no icon unless the program gave the dialog one of its own (a
// property sheet gives it the sheet's).
bool ShowsCaptionIcon(const Window& w) {
    if ((w.style & WS_CAPTION) != WS_CAPTION || !(w.style & WS_SYSMENU) || (w.exStyle & WS_EX_TOOLWINDOW)) return false;
    return w.icon || w.iconSmall || !(w.exStyle & WS_EX_DLGMODALFRAME);
}

// 16 x 16, 2 pixels from the frame as the close box is, a row below the caption's top.
RECT CaptionIconRect(const RECT& bar) { return RECT{bar.left + 2, bar.top + 1, bar.left + 2 + 16, bar.top + 1 + 16}; }

void PaintNonClient(HWND hwnd) {
    Win16Hold win16; // a frame a change of the layout uncovered, or one that changed
    FrameState f;
    if (!Snapshot(hwnd, &f)) return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    RECT r = PaintBorder(dc, RECT{0, 0, f.width, f.height}, f);
    if ((f.style & WS_CAPTION) == WS_CAPTION) {
        HICON icon = f.showsIcon ? PlatUserCopySmallIcon(hwnd) : 0;
        PaintCaption(dc, RECT{r.left, r.top, r.right, r.top + kCaptionHeight}, f, icon);
        if (icon) DestroyIcon(icon);
        r.top += kCaptionHeight;
    }
    if (f.menu) {
        PaintMenuBar(dc, RECT{r.left, r.top, r.right, r.top + kMenuBarHeight}, f.menu);
        r.top += kMenuBarHeight;
    }
    if (f.exStyle & WS_EX_CLIENTEDGE) r = look::DrawEdge(dc, r, look::Edge::Sunken);
    if (f.exStyle & WS_EX_STATICEDGE) look::Frame(dc, r, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    PaintScrollBars(dc, f);
    ReleaseDC(hwnd, dc);
}

void RepaintFrame(HWND hwnd) {
    bool frame = WithWindow(hwnd, false, [](Window& w) { return IsVisibleLocked(&w) && HasFrame(&w); });
    if (frame) PaintNonClient(hwnd);
}

} // namespace user
