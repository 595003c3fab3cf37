// Scroll bars: the "SCROLLBAR" control (SB_CTL) and a window's own bars (WS_HSCROLL,
// WS_VSCROLL), their range, page and position, and what the simulated user's mouse and keys
// do to them: WM_HSCROLL/WM_VSCROLL to the parent (to the window itself for its own bars)
// with the part hit, SB_THUMBTRACK while the thumb is dragged, SB_THUMBPOSITION where it is
// let go, and SB_ENDSCROLL. The owner moves the position itself, as on Windows. A window's
// own bars answer clicks on the arrows and the track; their thumb is not dragged.
#include <algorithm>

#include "controls.h"

namespace user {

namespace {

struct ScrollBar {
    ScrollState s;
    int dragOffset = 0; // where on the thumb the drag took it
    bool pressed = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

void Notify(HWND hwnd, WORD code, int pos) {
    HWND parent = ParentOfControl(hwnd);
    if (!parent) return;
    SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos), (LPARAM)hwnd);
}

WORD CodeOf(ScrollPart p) {
    switch (p) {
    case ScrollPart::LineUp: return SB_LINEUP;
    case ScrollPart::LineDown: return SB_LINEDOWN;
    case ScrollPart::PageUp: return SB_PAGEUP;
    case ScrollPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

ScrollGeometry GeometryOf(HWND hwnd, const ScrollState& s) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool v = Vertical(hwnd);
    return MeasureScroll(s, v ? rc.bottom : rc.right, v ? rc.right : rc.bottom);
}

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
    if (bar == SB_HORZ) return (create || (w->style & WS_HSCROLL)) ? &w->hscroll : nullptr;
    if (bar == SB_VERT) return (create || (w->style & WS_VSCROLL)) ? &w->vscroll : nullptr;
    return nullptr;
}

} // namespace

void WindowScrollBarClick(HWND hwnd, int bar, POINT pt) {
    ScrollState s;
    RECT c;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return;
        ScrollState* p = OwnBar(w, bar, false);
        if (!p) return;
        s = *p;
        c = ScreenClientRect(w);
    }
    bool v = bar == SB_VERT;
    ScrollGeometry g = v ? MeasureScroll(s, c.bottom - c.top, 16) : MeasureScroll(s, c.right - c.left, 16);
    ScrollPart part = HitScroll(g, v ? pt.y - c.top : pt.x - c.left);
    if (part == ScrollPart::None || part == ScrollPart::Thumb) return;
    UINT msg = v ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(hwnd, msg, CodeOf(part), 0);
    SendMessageA(hwnd, msg, SB_ENDSCROLL, 0);
}

LRESULT CALLBACK ScrollBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        ScrollBar* b = NewControlState<ScrollBar>(hwnd);
        if (b) b->s.max = 100;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    ScrollBar* b = ControlState<ScrollBar>(hwnd);
    if (!b) return DefWindowProcA(hwnd, msg, wParam, lParam);
    ScrollState& s = b->s;
    switch (msg) {
    case SBM_SETPOS: {
        int old = s.pos;
        s.pos = ClampScrollPos(s, (int)wParam);
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = s.pos;
        s.min = (int)wParam;
        s.max = (int)lParam;
        s.page = std::min<UINT>(s.page, (UINT)std::max(0, s.max - s.min + 1));
        s.pos = ClampScrollPos(s, s.pos);
        if (msg == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        s.arrows = (UINT)wParam;
        return TRUE;
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si) return s.pos;
        int pos = SetInfo(s, si);
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si) return FALSE;
        GetInfo(s, si);
        return TRUE;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled(hwnd)) return 0;
        ScrollGeometry g = GeometryOf(hwnd, s);
        int along = Vertical(hwnd) ? HiShort(lParam) : LoShort(lParam);
        ScrollPart part = HitScroll(g, along);
        if (part == ScrollPart::None) return 0;
        SetCapture(hwnd);
        if (!(b = ControlState<ScrollBar>(hwnd))) return 0;
        b->pressed = true;
        if (part == ScrollPart::Thumb) {
            b->s.tracking = true;
            b->s.trackPos = b->s.pos;
            b->dragOffset = along - g.thumbPos;
            return 0;
        }
        Notify(hwnd, CodeOf(part), 0);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s.tracking) return 0;
        ScrollGeometry g = GeometryOf(hwnd, s);
        int along = Vertical(hwnd) ? HiShort(lParam) : LoShort(lParam);
        int pos = ScrollPosFromThumb(s, g, along - b->dragOffset);
        if (pos == s.trackPos) return 0;
        s.trackPos = pos;
        Notify(hwnd, SB_THUMBTRACK, pos);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!b->pressed) return 0;
        b->pressed = false;
        bool thumb = s.tracking;
        int pos = s.trackPos;
        ReleaseCapture();
        if ((b = ControlState<ScrollBar>(hwnd))) b->s.tracking = false;
        if (thumb) Notify(hwnd, SB_THUMBPOSITION, pos);
        if (IsWindow(hwnd)) Notify(hwnd, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (b->pressed && s.tracking) {
            s.tracking = false;
            b->pressed = false;
        }
        return 0;
    case WM_KEYDOWN: {
        WORD code;
        switch (wParam) {
        case VK_LEFT: case VK_UP: code = SB_LINEUP; break;
        case VK_RIGHT: case VK_DOWN: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        Notify(hwnd, code, 0);
        return 0;
    }
    case WM_KEYUP:
        switch (wParam) {
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
            Notify(hwnd, SB_ENDSCROLL, 0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace user

using namespace user;

namespace {

bool IsScrollControl(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w && ClassIs(w, "SCROLLBAR");
}

} // namespace

WINBASEAPI int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
    if (!si) return 0;
    if (bar == SB_CTL) {
        if (!IsScrollControl(hwnd)) return 0;
        return (int)SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, (LPARAM)si);
    }
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    ScrollState* s = OwnBar(w, bar, true);
    if (!s) return 0;
    return SetInfo(*s, si);
}

WINBASEAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
    if (!si) return FALSE;
    if (bar == SB_CTL) {
        if (!IsScrollControl(hwnd)) return FALSE;
        return (BOOL)SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, (LPARAM)si);
    }
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return FALSE;
    ScrollState* s = OwnBar(w, bar, false);
    if (!s) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    GetInfo(*s, si);
    return TRUE;
}

WINBASEAPI int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS};
    GetScrollInfo(hwnd, bar, &old);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

WINBASEAPI int WINAPI GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

WINBASEAPI BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    if (bar == SB_CTL && !IsScrollControl(hwnd)) return FALSE;
    if (bar != SB_CTL && !IsWindow(hwnd)) return FALSE;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE};
    if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return TRUE;
}

WINBASEAPI BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
        w->style = show ? (w->style | bits) : (w->style & ~bits);
    }
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

WINBASEAPI BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (bar == SB_CTL) return (BOOL)SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0);
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return FALSE;
    if (bar == SB_HORZ || bar == SB_BOTH) w->hscroll.arrows = arrows;
    if (bar == SB_VERT || bar == SB_BOTH) w->vscroll.arrows = arrows;
    return TRUE;
}
