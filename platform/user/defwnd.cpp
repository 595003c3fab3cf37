// DefWindowProcA: what a window does with a message its procedure leaves alone.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "controls/controls.h"
#include "win32/gdi.h"
#include "user_internal.h"

namespace user {

namespace {

// The checks run in order: outside the window, minimized (all caption), client, the frame band,
// the caption row, the menu row, the scroll bars, then what is left.
int HitTest(HWND hwnd, POINT pt) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w) return HTNOWHERE;
    RECT r = ScreenRect(w);
    if (!Contains(r, pt)) return HTNOWHERE;
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    RECT c = ScreenClientRect(w);
    if (Contains(c, pt)) return HTCLIENT;
    bool menu = !(w->style & WS_CHILD) && w->menu;
    RECT in = FrameInsets(w->style, w->exStyle, menu);
    // The left inset is used as the border width on all four sides. For example, a window spanning
    // 0..200 with border 4 has an inner area of 4..196, and with WS_THICKFRAME the point (2,2) is
    // HTTOPLEFT.
    int b = in.left;
    RECT inner{r.left + b, r.top + b, r.right - b, r.bottom - b};
    if (!Contains(inner, pt)) {
        if (!(w->style & WS_THICKFRAME)) return HTBORDER;
        // RECT right and bottom are exclusive, hence >= for those edges.
        bool left = pt.x < inner.left, right = pt.x >= inner.right, top = pt.y < inner.top, bottom = pt.y >= inner.bottom;
        if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        return left ? HTLEFT : HTRIGHT;
    }
    int y = inner.top;
    // WS_CAPTION is two style bits, and a caption row exists only when both are set.
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        if (pt.y < y + kCaptionHeight) {
            const RECT bar{inner.left, y, inner.right, y + kCaptionHeight};
            CaptionButton buttons[3];
            const int count = CaptionButtons(w->style, w->exStyle, bar, buttons);
            // A button owns its columns of the caption; the close box also the frame's side of it.
            for (int i = 0; i < count; ++i)
                if (pt.x >= buttons[i].rect.left && (pt.x < buttons[i].rect.right || buttons[i].hit == HTCLOSE))
                    return buttons[i].hit;
            // The caption icon to the left of the buttons opens the system menu.
            if (ShowsCaptionIcon(*w) && pt.x < CaptionIconRect(bar).right) return HTSYSMENU;
            return HTCAPTION;
        }
        y += kCaptionHeight;
    }
    // Only a non-child window with a menu has a menu row.
    if (menu && pt.y < y + kMenuBarHeight) return HTMENU;
    bool inRows = pt.y >= c.top && pt.y < c.bottom, inColumns = pt.x >= c.left && pt.x < c.right;
    // The vertical bar's strip runs beside the client rows, and the horizontal bar's strip runs
    // under the client columns.
    if ((w->style & WS_VSCROLL) && inRows && pt.x >= c.right && pt.x < c.right + kScrollBarSize) return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && inColumns && pt.y >= c.bottom && pt.y < c.bottom + kScrollBarSize) return HTHSCROLL;
    // With both bars, any point left over, which is the square where they meet, is the grow box.
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) return HTGROWBOX;
    return HTBORDER;
}

} // namespace

// In WM_NCPAINT, a wParam of 1 stands for the whole frame.
void SendNcPaint(HWND hwnd) { SendMessageA(hwnd, WM_NCPAINT, 1, 0); }

namespace {

// ---- the non-client area -------------------------------------------------------------------------

LRESULT OnNcCreate(Message& m) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(m.lParam);
    Lock lock;
    Window* w = LiveWindow(m.hwnd);
    // The creation text is kept only when it is a string, not a resource id. The answer is always
    // TRUE, so creation goes on.
    if (w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
    return TRUE;
}

LRESULT OnNcCalcSize(Message& m) {
    // With wParam set, lParam is NCCALCSIZE_PARAMS, and rgrc[0] is the window rect that is
    // replaced by the client rect. Otherwise lParam is a plain RECT.
    RECT* r = m.wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.lParam)->rgrc[0] : reinterpret_cast<RECT*>(m.lParam);
    if (!r) return 0;
    return WithWindow(m.hwnd, (LRESULT)0, [&](Window& w) {
        RECT in = FrameInsets(w.style, w.exStyle, !(w.style & WS_CHILD) && w.menu);
        RECT c{r->left + in.left, r->top + in.top, r->right - in.right, r->bottom - in.bottom};
        if (w.style & WS_VSCROLL) c.right -= kScrollBarSize;
        if (w.style & WS_HSCROLL) c.bottom -= kScrollBarSize;
        // A window smaller than its frame gets an empty client rect instead of one with negative
        // size.
        c.right = std::max(c.right, c.left);
        c.bottom = std::max(c.bottom, c.top);
        *r = c;
        return 0;
    });
}

// The coordinates are read as signed shorts, so points left of or above the screen origin stay
// negative.
LRESULT OnNcHitTest(Message& m) { return HitTest(m.hwnd, POINT{LoShort(m.lParam), HiShort(m.lParam)}); }

LRESULT OnNcPaint(Message& m) {
    PaintNonClient(m.hwnd);
    return 0;
}

// The caption turns to the active colours or back.
LRESULT OnNcActivate(Message& m) {
    // changed is true only when the active state actually flips, and only then is the frame
    // repainted.
    bool changed = WithWindow(m.hwnd, false, [&](Window& w) { return std::exchange(w.ncActive, m.wParam != 0) != (m.wParam != 0); });
    if (changed) RepaintFrame(m.hwnd);
    return TRUE;
}

LRESULT OnNcLButtonDown(Message& m) {
    POINT pt{LoShort(m.lParam), HiShort(m.lParam)};
    // Only close, help and the window's own scroll bars act here. Presses on the caption and
    // borders do nothing.
    switch (m.wParam) {
    case HTCLOSE: SendMessageA(m.hwnd, WM_SYSCOMMAND, SC_CLOSE, m.lParam); break;
    case HTHELP: SendMessageA(m.hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, m.lParam); break;
    case HTHSCROLL: WindowScrollBarClick(m.hwnd, SB_HORZ, pt); break;
    case HTVSCROLL: WindowScrollBarClick(m.hwnd, SB_VERT, pt); break;
    }
    return 0;
}

// ---- painting and text -------------------------------------------------------------------------

LRESULT OnPaint(Message& m) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint validate the update region, so WM_PAINT stops arriving.
    BeginPaint(m.hwnd, &ps);
    EndPaint(m.hwnd, &ps);
    return 0;
}

// The class's brush over the client area (the paint's clip keeps it within the update).
LRESULT OnEraseBackground(Message& m) {
    HBRUSH brush = WithWindow(m.hwnd, (HBRUSH)0, [](Window& w) { return w.cls ? w.cls->background : (HBRUSH)0; });
    // Without a brush or a DC the answer is 0, which reports that nothing was erased.
    if (!brush || !m.wParam) return 0;
    RECT rc;
    GetClientRect(m.hwnd, &rc);
    Win16Hold win16; // what a change of the layout uncovered
    FillRect((HDC)m.wParam, &rc, brush);
    return 1;
}

// A control's colours: window text on the window colour for edits and list boxes, on the
// button face for the others.
LRESULT OnCtlColor(Message& m) {
    const bool window = m.msg == WM_CTLCOLOREDIT || m.msg == WM_CTLCOLORLISTBOX;
    const int back = window ? COLOR_WINDOW : COLOR_3DFACE;
    if (HDC dc = (HDC)m.wParam) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(back));
    }
    // The parent's answer is the brush the control paints its background with.
    return (LRESULT)GetSysColorBrush(back);
}

// A top-level window's new text goes to the machine's directory of windows too; when that
// fails the window keeps its old text.
LRESULT OnSetText(Message& m) {
    // A null lParam sets empty text.
    std::string text = m.lParam ? reinterpret_cast<const char*>(m.lParam) : "";
    bool top = false;
    // This swaps instead of assigning, so a second call puts the old text back, as the catch below
    // relies on.
    auto swapText = [&](Window& w) {
        w.text.swap(text);
        top = IsTopLevel(&w);
        return true;
    };
    // FALSE when the window is gone.
    if (!WithWindow(m.hwnd, false, swapText)) return FALSE;
    try {
        if (top) DirectoryUpdate(m.hwnd);
    } catch (...) {
        WithWindow(m.hwnd, false, swapText);
        throw;
    }
    RepaintFrame(m.hwnd); // the caption shows the new text
    if (top) TellShell(HSHELL_REDRAW, m.hwnd); // and the window's taskbar button
    return TRUE;
}

LRESULT OnGetText(Message& m) {
    char* buf = reinterpret_cast<char*>(m.lParam);
    if (!buf || m.wParam == 0) return 0;
    return WithWindow(m.hwnd, (LRESULT)0, [&](Window& w) {
        // At most wParam-1 bytes are copied and the buffer is always terminated. For example, with
        // wParam 4 and text "Hello", the buffer gets "Hel" and the answer is 3.
        size_t n = std::min(w.text.size(), (size_t)m.wParam - 1);
        memcpy(buf, w.text.data(), n);
        buf[n] = 0;
        return (LRESULT)n;
    });
}

LRESULT OnGetTextLength(Message& m) {
    // This is the stored text's length in bytes, without the terminator.
    return WithWindow(m.hwnd, (LRESULT)0, [](Window& w) { return (LRESULT)w.text.size(); });
}

// ---- the window's own icons ---------------------------------------------------------------------

// The slot of the window's icons that an ICON_SMALL or ICON_BIG names; nullptr for another.
HICON* IconSlot(Window& w, WPARAM type) {
    return type == ICON_SMALL ? &w.iconSmall : type == ICON_BIG ? &w.icon : nullptr;
}

// The icon takes its slot; the answer is the one it replaced. The caption and a top-level
// window's taskbar button show the new one.
LRESULT OnSetIcon(Message& m) {
    bool top = false, changed = false;
    const HICON old = WithWindow(m.hwnd, (HICON)0, [&](Window& w) {
        HICON* slot = IconSlot(w, m.wParam);
        // An unknown icon type answers 0 and changes nothing.
        if (!slot) return (HICON)0;
        top = IsTopLevel(&w);
        // Setting the same handle again answers it back and does not repaint.
        changed = *slot != (HICON)m.lParam;
        return std::exchange(*slot, (HICON)m.lParam);
    });
    if (changed) {
        RepaintFrame(m.hwnd);
        if (top) TellShell(HSHELL_REDRAW, m.hwnd);
    }
    return (LRESULT)old;
}

// The window's own icon of the kind asked for, never its class's.
LRESULT OnGetIcon(Message& m) {
    return WithWindow(m.hwnd, (LRESULT)0, [&](Window& w) {
        HICON* slot = IconSlot(w, m.wParam);
        return (LRESULT)(slot ? *slot : 0);
    });
}

// ---- closing and system commands ---------------------------------------------------------------

LRESULT OnClose(Message& m) {
    // By default a close request destroys the window.
    DestroyWindow(m.hwnd);
    return 0;
}

LRESULT OnSysCommand(Message& m) {
    // The low four bits of a system command are masked off before the match.
    switch (m.wParam & 0xFFF0) {
    case SC_CLOSE: SendMessageA(m.hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(m.hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(m.hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(m.hwnd, SW_RESTORE); break;
    case SC_CONTEXTHELP: ContextHelpMode(m.hwnd); break;
    }
    return 0;
}

// Alt+F4 closes the top-level window.
LRESULT OnSysKeyDown(Message& m) {
    // Bit 29 of lParam is the context code, set when Alt is held.
    if (m.wParam != VK_F4 || !(m.lParam & (1 << 29))) return 0;
    HWND top = WithWindow(m.hwnd, (HWND)0, [](Window& w) { return TopLevelOf(&w)->hwnd; });
    // The close is posted to the top-level window, so it runs after this message returns.
    if (top) PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

// ---- help and context menus ---------------------------------------------------------------------

LRESULT OnKeyDown(Message& m) {
    // F1 is posted as WM_KEYF1, and OnKeyF1 turns that into WM_HELP.
    if (m.wParam == VK_F1) PostMessageA(m.hwnd, WM_KEYF1, 0, 0);
    return 0;
}

LRESULT OnKeyF1(Message& m) {
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    // The help info is filled only while the window is live, and nothing is sent otherwise.
    bool live = WithWindow(m.hwnd, false, [&](Window& w) {
        hi.iCtrlId = (int)w.id;
        hi.hItemHandle = m.hwnd;
        hi.MousePos = UserState().cursor;
        return true;
    });
    if (live) SendMessageA(m.hwnd, WM_HELP, 0, (LPARAM)&hi);
    return 0;
}

// WM_HELP goes up to the parent or owner, WM_CONTEXTMENU to the parent of a child.
LRESULT ToParent(Message& m) {
    HWND p = m.msg == WM_HELP ? GetParent(m.hwnd) : ParentOfControl(m.hwnd);
    // Nothing is sent when there is no such window, and the answer is always 0.
    if (p) SendMessageA(p, m.msg, m.wParam, m.lParam);
    return 0;
}

LRESULT OnRButtonUp(Message& m) {
    POINT pt{LoShort(m.lParam), HiShort(m.lParam)};
    // WM_CONTEXTMENU carries screen coordinates, so the client point is converted first.
    ClientToScreen(m.hwnd, &pt);
    SendMessageA(m.hwnd, WM_CONTEXTMENU, m.hwnd, MakeLParam(pt.x, pt.y));
    return 0;
}

LRESULT OnNcRButtonUp(Message& m) {
    // A non-client lParam is already in screen coordinates.
    SendMessageA(m.hwnd, WM_CONTEXTMENU, m.hwnd, m.lParam);
    return 0;
}

// ---- the mouse and activation ----------------------------------------------------------------------

LRESULT OnMouseActivate(Message& m) {
    if (HWND p = ParentOfControl(m.hwnd)) {
        // A child's parent answers first, and a nonzero answer from it is used as is.
        LRESULT r = SendMessageA(p, WM_MOUSEACTIVATE, m.wParam, m.lParam);
        if (r) return r;
    }
    return MA_ACTIVATE;
}

// The parent decides first; then the class cursor in the client area, the arrow elsewhere.
LRESULT OnSetCursor(Message& m) {
    if (HWND p = ParentOfControl(m.hwnd))
        if (SendMessageA(p, WM_SETCURSOR, m.wParam, m.lParam)) return TRUE;
    // The low word of lParam is the hit-test code, and the high word is the mouse message.
    int hit = LoShort(m.lParam);
    if (hit == HTCLIENT) {
        HCURSOR c = WithWindow(m.hwnd, (HCURSOR)0, [](Window& w) { return w.cls ? w.cls->cursor : 0; });
        // Without a class cursor this answers FALSE and leaves the cursor as it is.
        if (!c) return FALSE;
        SetCursor(c);
        return TRUE;
    }
    if (hit == HTERROR) {
        UINT button = HIWORD(m.lParam);
        // A beep sounds only when a button is pressed over an error area.
        if (button == WM_LBUTTONDOWN || button == WM_RBUTTONDOWN || button == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
    }
    SetCursor(kPredefinedCursorArrow);
    return TRUE;
}

LRESULT OnActivate(Message& m) {
    // Activation gives the window focus unless it is minimized.
    if (LOWORD(m.wParam) != WA_INACTIVE && !IsIconic(m.hwnd)) SetFocus(m.hwnd);
    return 0;
}

LRESULT OnCancelMode(Message& m) {
    // Capture is released only if this window holds it.
    if (GetCapture() == m.hwnd) ReleaseCapture();
    return 0;
}

// WM_MOVE and WM_SIZE unless the client area stayed where and as large as it was.
LRESULT OnWindowPosChanged(Message& m) {
    auto* wp = reinterpret_cast<WINDOWPOS*>(m.lParam);
    RECT c{};
    DWORD style = 0;
    bool live = WithWindow(m.hwnd, false, [&](Window& w) {
        c = w.client;
        style = w.style;
        return true;
    });
    // Nothing is sent without a WINDOWPOS or a live window. WM_MOVE carries the client's top-left,
    // and WM_SIZE its width and height.
    if (!wp || !live) return 0;
    if (!(wp->flags & kSwpNoClientMove)) SendMessageA(m.hwnd, WM_MOVE, 0, MakeLParam(c.left, c.top));
    if (!(wp->flags & kSwpNoClientSize)) {
        // Minimized takes precedence over maximized when choosing the size type.
        WPARAM type = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(m.hwnd, WM_SIZE, type, MakeLParam(c.right - c.left, c.bottom - c.top));
    }
    return 0;
}

// ---- plain answers ---------------------------------------------------------------------------------

LRESULT AnswerTrue(Message&) { return TRUE; }
// For WM_VKEYTOITEM and WM_CHARTOITEM, -1 asks the list box to do its own handling of the key.
LRESULT AnswerMinusOne(Message&) { return -1; }

// A message not found in this table answers 0.
const MessageHandler<Message> kDefaultHandlers[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_NCCALCSIZE, OnNcCalcSize},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_NCPAINT, OnNcPaint},
    {WM_NCACTIVATE, OnNcActivate},
    {WM_NCLBUTTONDOWN, OnNcLButtonDown},
    {WM_PAINT, OnPaint},
    {WM_ERASEBKGND, OnEraseBackground},
    {WM_CTLCOLORMSGBOX, OnCtlColor},
    {WM_CTLCOLOREDIT, OnCtlColor},
    {WM_CTLCOLORLISTBOX, OnCtlColor},
    {WM_CTLCOLORBTN, OnCtlColor},
    {WM_CTLCOLORDLG, OnCtlColor},
    {WM_CTLCOLORSCROLLBAR, OnCtlColor},
    {WM_CTLCOLORSTATIC, OnCtlColor},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_SETICON, OnSetIcon},
    {WM_GETICON, OnGetIcon},
    {WM_CLOSE, OnClose},
    {WM_SYSCOMMAND, OnSysCommand},
    {WM_SYSKEYDOWN, OnSysKeyDown},
    {WM_KEYDOWN, OnKeyDown},
    {WM_KEYF1, OnKeyF1},
    {WM_HELP, ToParent},
    {WM_CONTEXTMENU, ToParent},
    {WM_RBUTTONUP, OnRButtonUp},
    {WM_NCRBUTTONUP, OnNcRButtonUp},
    {WM_MOUSEACTIVATE, OnMouseActivate},
    {WM_SETCURSOR, OnSetCursor},
    {WM_ACTIVATE, OnActivate},
    {WM_WINDOWPOSCHANGED, OnWindowPosChanged},
    {WM_CANCELMODE, OnCancelMode},
    {WM_QUERYENDSESSION, AnswerTrue},
    {WM_QUERYOPEN, AnswerTrue},
    {WM_VKEYTOITEM, AnswerMinusOne},
    {WM_CHARTOITEM, AnswerMinusOne},
};

} // namespace

} // namespace user

using namespace user;

WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Message m{hwnd, msg, wParam, lParam};
    // The lookup runs inside plat::Guarded, with OutOfMemoryAnswer(msg, 0) as the answer it falls
    // back to.
    return plat::Guarded(OutOfMemoryAnswer(msg, 0), [&]() -> LRESULT {
        auto handle = FindHandler(kDefaultHandlers, msg);
        return handle ? handle(m) : 0;
    });
}
