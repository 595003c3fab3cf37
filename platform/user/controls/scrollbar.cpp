// Scroll bars: the "SCROLLBAR" control (SB_CTL) and a window's own bars (WS_HSCROLL,
// WS_VSCROLL), their range, page and position, and what the simulated user's mouse and keys
// do to them: WM_HSCROLL/WM_VSCROLL to the parent (to the window itself for its own bars)
// with the part hit, SB_THUMBTRACK while the thumb is dragged, SB_THUMBPOSITION where it is
// let go, and SB_ENDSCROLL. The owner moves the position itself, as on Windows. A window's
// own bars answer clicks on the arrows and the track; their thumb is not dragged.
#include <algorithm>
#include <utility>

#include "controls.h"

namespace user {

namespace {
namespace scrollbar_control {

struct ScrollBar {
    ScrollState s;
    int dragOffset = 0; // where on the thumb the drag took it
    bool pressed = false;
};

// Every scroll code from this control goes out as WM_VSCROLL when SBS_VERT is set and as
// WM_HSCROLL otherwise.
bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

// Sends the code in the low word of wParam and the position cut to 16 bits in the high word, with
// the bar's own handle as lParam so the parent can tell which control scrolled. For example,
// position 70000 arrives as 4464. Nothing is sent when the bar has no parent.
void Notify(HWND hwnd, WORD code, int pos) {
    HWND parent = ParentOfControl(hwnd);
    if (!parent) return;
    SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos), (LPARAM)hwnd);
}

// Thumb and None fall through to SB_ENDSCROLL; both callers drop those parts before sending a
// code.
WORD CodeOf(ScrollPart p) {
    switch (p) {
    case ScrollPart::LineUp: return SB_LINEUP;
    case ScrollPart::LineDown: return SB_LINEDOWN;
    case ScrollPart::PageUp: return SB_PAGEUP;
    case ScrollPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// The client length along the bar (height when vertical, width when horizontal) is measured first,
// and the length across it second.
ScrollGeometry GeometryOf(HWND hwnd, const ScrollState& s) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool v = Vertical(hwnd);
    return MeasureScroll(s, v ? rc.bottom : rc.right, v ? rc.right : rc.bottom);
}

// The steps run in order: range, then a page capped at the range's size, then the position, then a
// clamp. The clamp also runs without SIF_POS, because a new range or page can leave the old
// position out of bounds. For example, with range 0..99 a page of 150 becomes 100. When max is
// below min, std::max gives a size of 0, so the page becomes 0 rather than a huge unsigned value.
// The answer is the clamped position.
int SetInfo(ScrollState& s, const SCROLLINFO* si) {
    if (si->fMask & SIF_RANGE) {
        s.min = si->nMin;
        s.max = si->nMax;
    }
    if (si->fMask & SIF_PAGE) s.page = std::min<UINT>(si->nPage, (UINT)std::max(0, s.max - s.min + 1));
    if (si->fMask & SIF_POS) s.pos = si->nPos;
    s.pos = ClampScrollPos(s, s.pos);
    return s.pos;
}

// Only the fields named in fMask are written, and the rest of the caller's struct is left as it
// was. nTrackPos gives the dragged position only while a drag is under way, and the current
// position otherwise.
void GetInfo(const ScrollState& s, SCROLLINFO* si) {
    if (si->fMask & SIF_RANGE) {
        si->nMin = s.min;
        si->nMax = s.max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = s.page;
    if (si->fMask & SIF_POS) si->nPos = s.pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.tracking ? s.trackPos : s.pos;
}

// A window's own bar (under the lock); nullptr when the window has no such bar.
ScrollState* OwnBar(Window* w, int bar, bool create) {
    // With create set, the bar's storage is returned even when its style bit is off, so a range
    // can be stored before the bar is shown. Any bar other than SB_HORZ or SB_VERT gets nullptr.
    if (bar == SB_HORZ) return (create || (w->style & WS_HSCROLL)) ? &w->hscroll : nullptr;
    if (bar == SB_VERT) return (create || (w->style & WS_VSCROLL)) ? &w->vscroll : nullptr;
    return nullptr;
}

} // namespace scrollbar_control
} // namespace

// Clicks on a window's own bar, in screen coordinates. The state and client rect are copied under
// the lock, and the lock is released before any message is sent.
void WindowScrollBarClick(HWND hwnd, int bar, POINT pt) {
    ScrollState s;
    RECT c;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return;
        ScrollState* p = scrollbar_control::OwnBar(w, bar, false);
        if (!p) return;
        s = *p;
        c = ScreenClientRect(w);
    }
    bool v = bar == SB_VERT;
    // The own bar runs beside the client area, so its length is the client's height or width and
    // its thickness is kScrollBarSize.
    ScrollGeometry g = MeasureScroll(s, v ? c.bottom - c.top : c.right - c.left, kScrollBarSize);
    // The screen point becomes an offset along the bar. For example, with the client top at 100
    // and a click at y 130, the offset is 30.
    ScrollPart part = HitScroll(g, v ? pt.y - c.top : pt.x - c.left);
    if (part == ScrollPart::None || part == ScrollPart::Thumb) return;
    UINT msg = v ? WM_VSCROLL : WM_HSCROLL;
    // Only the code is sent, with position 0 and lParam 0, since this is not a control. No press
    // is held, so SB_ENDSCROLL follows at once.
    SendMessageA(hwnd, msg, scrollbar_control::CodeOf(part), 0);
    SendMessageA(hwnd, msg, SB_ENDSCROLL, 0);
}

namespace {
namespace scrollbar_control {

// ---- the "SCROLLBAR" control's messages ----------------------------------------------------------------

using Call = ControlCall<ScrollBar>;

LRESULT OnSetPos(Call& c) {
    ScrollState& s = c.state->s;
    // The new position is clamped before it is stored, and the answer is the position it replaced.
    // A nonzero lParam asks for a redraw.
    int old = std::exchange(s.pos, ClampScrollPos(s, (int)c.wParam));
    if (c.lParam) InvalidateRect(c.hwnd, nullptr, TRUE);
    return old;
}

LRESULT OnGetPos(Call& c) { return c.state->s.pos; }

// The page shrinks to fit the new range, and the position follows.
LRESULT OnSetRange(Call& c) {
    ScrollState& s = c.state->s;
    int old = s.pos;
    s.min = (int)c.wParam;
    s.max = (int)c.lParam;
    // This uses the same cap as SetInfo. For example, range 10..19 has size 10, so a page of 25
    // becomes 10.
    s.page = std::min<UINT>(s.page, (UINT)std::max(0, s.max - s.min + 1));
    s.pos = ClampScrollPos(s, s.pos);
    if (c.msg == SBM_SETRANGEREDRAW) InvalidateRect(c.hwnd, nullptr, TRUE);
    // The answer is the position from before the clamp.
    return old;
}

LRESULT OnGetRange(Call& c) {
    // Both out-pointers are optional, and a null one is skipped.
    if (c.wParam) *reinterpret_cast<int*>(c.wParam) = c.state->s.min;
    if (c.lParam) *reinterpret_cast<int*>(c.lParam) = c.state->s.max;
    return 0;
}

LRESULT OnEnableArrows(Call& c) {
    // The flags are stored as given, and the answer is TRUE.
    c.state->s.arrows = (UINT)c.wParam;
    return TRUE;
}

LRESULT OnSetScrollInfo(Call& c) {
    auto* si = reinterpret_cast<const SCROLLINFO*>(c.lParam);
    // A null SCROLLINFO changes nothing and answers the current position. wParam is the redraw
    // flag.
    if (!si) return c.state->s.pos;
    int pos = SetInfo(c.state->s, si);
    if (c.wParam) InvalidateRect(c.hwnd, nullptr, TRUE);
    return pos;
}

LRESULT OnGetScrollInfo(Call& c) {
    auto* si = reinterpret_cast<SCROLLINFO*>(c.lParam);
    if (!si) return FALSE;
    GetInfo(c.state->s, si);
    return TRUE;
}

// DLGC_WANTARROWS keeps the arrow keys away from dialog navigation, so OnKey gets them.
LRESULT OnGetDlgCode(Call&) { return DLGC_WANTARROWS; }

// ---- the simulated user ---------------------------------------------------------------------------

int Along(const Call& c) { return (c.style & SBS_VERT) ? HiShort(c.lParam) : LoShort(c.lParam); }

// A press on the thumb starts a drag; elsewhere it scrolls by a line or a page.
LRESULT OnLButtonDown(Call& c) {
    // A disabled bar ignores presses, so there is no capture and no code.
    if (!IsWindowEnabled(c.hwnd)) return 0;
    ScrollGeometry g = GeometryOf(c.hwnd, c.state->s);
    int along = Along(c);
    ScrollPart part = HitScroll(g, along);
    if (part == ScrollPart::None) return 0;
    // Capture is taken before the state is touched, and the state is read again through Refresh
    // after it. When Refresh fails, the press is dropped.
    SetCapture(c.hwnd);
    if (!c.Refresh()) return 0;
    ScrollBar* b = c.state;
    b->pressed = true;
    if (part == ScrollPart::Thumb) {
        b->s.tracking = true;
        b->s.trackPos = b->s.pos;
        // The drag keeps the grab point on the thumb. For example, with the thumb at 40 and a
        // press at 52, the offset is 12, and a later move to 80 puts the thumb at 68.
        b->dragOffset = along - g.thumbPos;
        return 0;
    }
    // An arrow or track press sends one code with position 0 and does not repeat while the button
    // is held.
    Notify(c.hwnd, CodeOf(part), 0);
    return 0;
}

LRESULT OnMouseMove(Call& c) {
    ScrollBar* b = c.state;
    if (!b->s.tracking) return 0;
    ScrollGeometry g = GeometryOf(c.hwnd, b->s);
    // The thumb's new start, grab offset removed, is turned into a position by ScrollPosFromThumb.
    int pos = ScrollPosFromThumb(b->s, g, Along(c) - b->dragOffset);
    // Only a change of position is reported, so small moves inside one step send nothing.
    if (pos == b->s.trackPos) return 0;
    b->s.trackPos = pos;
    Notify(c.hwnd, SB_THUMBTRACK, pos);
    return 0;
}

// The release ends a drag where the thumb was let go, then the scroll.
LRESULT OnLButtonUp(Call& c) {
    ScrollBar* b = c.state;
    // pressed is cleared before ReleaseCapture, so the WM_CAPTURECHANGED that release sends finds
    // no drag to cancel. The drag's state is copied here for the same reason.
    if (!b->pressed) return 0;
    b->pressed = false;
    bool thumb = b->s.tracking;
    int pos = b->s.trackPos;
    ReleaseCapture();
    // The state is read again after the capture is released, and tracking is cleared only if the
    // bar is still there.
    if (c.Refresh()) c.state->s.tracking = false;
    if (thumb) Notify(c.hwnd, SB_THUMBPOSITION, pos);
    // If the parent destroyed the bar while handling SB_THUMBPOSITION, SB_ENDSCROLL is not sent.
    if (IsWindow(c.hwnd)) Notify(c.hwnd, SB_ENDSCROLL, 0);
    return 0;
}

LRESULT OnCaptureChanged(Call& c) {
    ScrollBar* b = c.state;
    // When capture is lost during a thumb drag, the drag ends with no SB_THUMBPOSITION or
    // SB_ENDSCROLL. After an arrow or track press, pressed stays set, so a later release still
    // ends the scroll.
    if (b->pressed && b->s.tracking) {
        b->s.tracking = false;
        b->pressed = false;
    }
    return 0;
}

// The scroll code of a key; SB_ENDSCROLL for the others.
WORD KeyCode(WPARAM key) {
    switch (key) {
    case VK_LEFT: case VK_UP: return SB_LINEUP;
    case VK_RIGHT: case VK_DOWN: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    }
    return SB_ENDSCROLL;
}

// The keys scroll while down and end the scroll when let go.
LRESULT OnKey(Call& c) {
    WORD code = KeyCode(c.wParam);
    // A key that maps to a code sends it on key down and sends SB_ENDSCROLL on key up. For
    // example, VK_HOME sends SB_TOP and then SB_ENDSCROLL. Other keys send nothing either way.
    if (code != SB_ENDSCROLL) Notify(c.hwnd, c.msg == WM_KEYDOWN ? code : (WORD)SB_ENDSCROLL, 0);
    return 0;
}

LRESULT OnPaint(Call& c) {
    const ScrollState s = c.state->s;
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(c.hwnd, &ps)) {
        RECT rc;
        GetClientRect(c.hwnd, &rc);
        // The bar is drawn upright or flat from SBS_VERT, and greyed when the window is disabled.
        PaintScrollBar(dc, rc, Vertical(c.hwnd), s, IsWindowEnabled(c.hwnd) != 0);
    }
    EndPaint(c.hwnd, &ps);
    return 0;
}

// A double click is handled as a second press, and key up shares OnKey with key down.
const ControlHandler<ScrollBar> kScrollBarMessages[] = {
    {SBM_SETPOS, OnSetPos},
    {SBM_GETPOS, OnGetPos},
    {SBM_SETRANGE, OnSetRange},
    {SBM_SETRANGEREDRAW, OnSetRange},
    {SBM_GETRANGE, OnGetRange},
    {SBM_ENABLE_ARROWS, OnEnableArrows},
    {SBM_SETSCROLLINFO, OnSetScrollInfo},
    {SBM_GETSCROLLINFO, OnGetScrollInfo},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_KEYDOWN, OnKey},
    {WM_KEYUP, OnKey},
    {WM_PAINT, OnPaint},
};

} // namespace scrollbar_control
} // namespace

LRESULT CALLBACK ScrollBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ControlProc(scrollbar_control::kScrollBarMessages, 0, hwnd, msg, wParam, lParam);
}

} // namespace user

using namespace user;

namespace {

// This is true only for a live window of the "SCROLLBAR" class.
bool IsScrollControl(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w && ClassIs(w, "SCROLLBAR");
}

} // namespace

// SB_CTL goes to the control as SBM_SETSCROLLINFO with redraw as wParam. Any other bar sets the
// window's own state under the lock.
WINBASEAPI int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
    if (!si) return 0;
    if (bar == SB_CTL) {
        if (!IsScrollControl(hwnd)) return 0;
        return (int)SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, (LPARAM)si);
    }
    int pos;
    bool shown;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return 0;
        // The bar is created if missing, so a range and position can be set on a bar that
        // ShowScrollBar later reveals.
        ScrollState* s = scrollbar_control::OwnBar(w, bar, true);
        if (!s) return 0;
        pos = scrollbar_control::SetInfo(*s, si);
        // Whether the bar is shown is decided by its style bit, and a hidden bar is not repainted.
        shown = scrollbar_control::OwnBar(w, bar, false) != nullptr;
    }
    if (redraw && shown) RepaintFrame(hwnd); // the bar shows its new thumb at once
    return pos;
}

// Unlike SetScrollInfo, reading a bar whose style bit is off fails with ERROR_NO_SCROLLBARS, even
// if values were stored for it.
WINBASEAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
    if (!si) return FALSE;
    if (bar == SB_CTL) {
        if (!IsScrollControl(hwnd)) return FALSE;
        return (BOOL)SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, (LPARAM)si);
    }
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return FALSE;
    ScrollState* s = scrollbar_control::OwnBar(w, bar, false);
    if (!s) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    scrollbar_control::GetInfo(*s, si);
    return TRUE;
}

WINBASEAPI int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    // The members left out are zero, so old.nPos stays 0 if the read fails.
    SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS};
    GetScrollInfo(hwnd, bar, &old);
    // Only SIF_POS is set, so the range and page are kept and the position is clamped into them.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

WINBASEAPI int WINAPI GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS};
    // This answers 0 when there is no such bar.
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

WINBASEAPI BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // The window is checked here because SetScrollInfo answers 0 both on failure and for position
    // 0, so its result cannot tell the two apart.
    if (bar == SB_CTL && !IsScrollControl(hwnd)) return FALSE;
    if (bar != SB_CTL && !IsWindow(hwnd)) return FALSE;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE};
    if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
    // Null out-pointers are skipped.
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return TRUE;
}

WINBASEAPI BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    // SB_CTL shows or hides the control window itself.
    if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        // Any bar other than SB_HORZ or SB_VERT changes both style bits.
        DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
        w->style = show ? (w->style | bits) : (w->style & ~bits);
    }
    // SWP_FRAMECHANGED runs WM_NCCALCSIZE again, which takes kScrollBarSize off the client area
    // for each bar now set. It is called after the lock is released.
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

WINBASEAPI BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (bar == SB_CTL) return (BOOL)SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0);
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return FALSE;
    // The flags are stored whether or not the bar is shown. A bar that is none of the three
    // changes nothing but still answers TRUE.
    if (bar == SB_HORZ || bar == SB_BOTH) w->hscroll.arrows = arrows;
    if (bar == SB_VERT || bar == SB_BOTH) w->vscroll.arrows = arrows;
    return TRUE;
}
