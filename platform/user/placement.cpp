// Placement: the frame around the client area, the z-order of siblings, SetWindowPos and
// ShowWindow.
//
// The frame: a sizing border is 4 pixels, a dialog frame 3 (WS_DLGFRAME, WS_CAPTION or
// WS_EX_DLGMODALFRAME), a thin border 1; a caption adds 18 pixels at the top, a menu bar 18
// more, WS_EX_CLIENTEDGE 2 on every side, WS_EX_STATICEDGE 1; the window's own scroll bars
// take 16 pixels of the client area. A minimised window lies at (-32000, -32000), 160 x 24,
// with an empty client area.
#include <algorithm>

#include "plat/guarded.h"
#include "user_internal.h"

namespace user {

namespace {

bool IsTopmostBand(const Window* w) { return IsTopLevel(w) && (w->exStyle & WS_EX_TOPMOST); }

// Where `after` puts a window among its siblings `v` (which no longer hold it): top-level
// windows keep the topmost ones first, each band in its own order.
size_t InsertionPlace(const std::vector<Window*>& v, const Window* w, HWND after) {
    size_t bandStart = 0, bandEnd = v.size();
    if (IsTopLevel(w)) {
        size_t firstNormal = 0;
        while (firstNormal < v.size() && IsTopmostBand(v[firstNormal])) ++firstNormal;
        if (IsTopmostBand(w)) bandEnd = firstNormal;
        else bandStart = firstNormal;
    }
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) return bandStart;
    if (after == HWND_BOTTOM) return bandEnd;
    size_t pos = bandStart;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->hwnd == after) pos = i + 1;
    return std::clamp(pos, bandStart, bandEnd);
}

} // namespace

RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
    int b = 0;
    if (style & WS_THICKFRAME) b = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) b = 3;
    else if (style & WS_BORDER) b = 1;
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (exStyle & WS_EX_STATICEDGE) b += 1;
    RECT r{b, b, b, b};
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaptionHeight;
    if (menu) r.top += kMenuBarHeight;
    return r;
}

void UnlinkWindow(Window* w) {
    if (!w->parent) return;
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

void LinkAfter(Window* w, HWND after) {
    UnlinkWindow(w);
    if (IsTopLevel(w) && after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (IsTopLevel(w) && (after == HWND_NOTOPMOST || after == HWND_BOTTOM)) w->exStyle &= ~WS_EX_TOPMOST;
    auto& v = w->parent->children;
    v.insert(v.begin() + (ptrdiff_t)InsertionPlace(v, w, after), w);
}

RECT CalcClient(HWND hwnd, const RECT& windowRect) {
    bool minimized;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return windowRect;
        minimized = (w->style & WS_MINIMIZE) != 0;
    }
    if (minimized) return RECT{windowRect.left, windowRect.top, windowRect.left, windowRect.top};
    RECT r = windowRect;
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&r);
    return r;
}

} // namespace user

using namespace user;

WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    RECT in = FrameInsets(style, exStyle, menu && !(style & WS_CHILD));
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

WINBASEAPI BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

// ---- SetWindowPos -----------------------------------------------------------------------------------

namespace {

// One SetWindowPos: the request as the window's procedure may have changed it, and what it
// does to the window.
struct Placement {
    WINDOWPOS wp;
    RECT oldRect, oldClient;
    RECT newRect, newClient;
    bool sized = false, moved = false, zChanged = false;
    bool showing = false, hiding = false, topLevel = false;

    bool Changed() const {
        return showing || hiding || moved || sized || zChanged || (wp.flags & SWP_FRAMECHANGED);
    }
};

// Fills in what the flags keep as it is and drops a show or hide that changes nothing; false
// for a bad window or the desktop.
bool CompleteRequest(WINDOWPOS& wp) {
    Lock lock;
    Window* w = CheckedWindow(wp.hwnd);
    if (!w) return false;
    if (w == UserState().desktop) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (wp.flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (wp.flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    if (w->style & WS_VISIBLE) wp.flags &= ~SWP_SHOWWINDOW;
    else wp.flags &= ~SWP_HIDEWINDOW;
    if ((wp.flags & SWP_SHOWWINDOW) && (wp.flags & SWP_HIDEWINDOW)) wp.flags &= ~SWP_HIDEWINDOW;
    return true;
}

// The new rectangles; the client area comes from WM_NCCALCSIZE when the size or the frame
// changes, and moves with the window otherwise.
bool Measure(Placement& p) {
    p.wp.cx = std::max(p.wp.cx, 0);
    p.wp.cy = std::max(p.wp.cy, 0);
    p.newRect = RECT{p.wp.x, p.wp.y, p.wp.x + p.wp.cx, p.wp.y + p.wp.cy};
    bool live = WithWindow(p.wp.hwnd, false, [&](Window& w) {
        p.oldRect = w.rect;
        p.oldClient = w.client;
        return true;
    });
    if (!live) return false;
    p.sized = (p.newRect.right - p.newRect.left) != (p.oldRect.right - p.oldRect.left) ||
              (p.newRect.bottom - p.newRect.top) != (p.oldRect.bottom - p.oldRect.top);
    p.moved = p.newRect.left != p.oldRect.left || p.newRect.top != p.oldRect.top;
    if (p.sized || (p.wp.flags & SWP_FRAMECHANGED)) p.newClient = CalcClient(p.wp.hwnd, p.newRect);
    else p.newClient = Offset(p.oldClient, p.newRect.left - p.oldRect.left, p.newRect.top - p.oldRect.top);
    return true;
}

// A window raised or moved whole needs painting only where it was covered before (its frame
// is painted again whole).
void InvalidateExposedLocked(Window* w, const Placement& p, const std::vector<RECT>& regionBefore) {
    InvalidateFrameLocked(w);
    std::vector<RECT> exposed = VisibleRegionLocked(w);
    POINT shift{p.newClient.left - p.oldClient.left, p.newClient.top - p.oldClient.top};
    for (RECT r : regionBefore) SubtractRect(exposed, Offset(r, shift.x, shift.y));
    RECT sc = ScreenClientRect(w);
    for (const RECT& r : exposed) {
        RECT local = Offset(r, -sc.left, -sc.top);
        InvalidateLocked(w, &local, true, true);
    }
}

// Moves, sizes, reorders, shows or hides the window, and invalidates what that uncovers
// around it and exposes in it.
void ApplyLocked(Window* w, Placement& p) {
    p.topLevel = IsTopLevel(w);
    bool wasVisible = IsVisibleLocked(w);
    RECT before = ScreenRect(w);
    std::vector<RECT> regionBefore = VisibleRegionLocked(w);
    w->rect = p.newRect;
    w->client = p.newClient;
    if (!(p.wp.flags & SWP_NOZORDER)) {
        auto oldOrder = w->parent->children;
        LinkAfter(w, p.wp.hwndInsertAfter);
        p.zChanged = oldOrder != w->parent->children;
    }
    p.showing = (p.wp.flags & SWP_SHOWWINDOW) != 0;
    p.hiding = (p.wp.flags & SWP_HIDEWINDOW) != 0;
    if (p.showing) w->style |= WS_VISIBLE;
    if (p.hiding) w->style &= ~WS_VISIBLE;
    if (wasVisible && (p.hiding || p.moved || p.sized || p.zChanged)) InvalidateScreenAreaLocked(before, w);
    if (IsVisibleLocked(w) && !(p.wp.flags & SWP_NOREDRAW)) {
        if (p.showing || p.sized || (p.wp.flags & SWP_FRAMECHANGED)) InvalidateLocked(w, nullptr, true, true);
        else if (p.zChanged || p.moved) InvalidateExposedLocked(w, p, regionBefore);
    }
    if (p.newClient.left == p.oldClient.left && p.newClient.top == p.oldClient.top) p.wp.flags |= kSwpNoClientMove;
    if (p.newClient.right - p.newClient.left == p.oldClient.right - p.oldClient.left &&
        p.newClient.bottom - p.newClient.top == p.oldClient.bottom - p.oldClient.top)
        p.wp.flags |= kSwpNoClientSize;
}

// Activation, the frame's painting and WM_WINDOWPOSCHANGED once the window is in place.
void Finish(Placement& p) {
    HWND hwnd = p.wp.hwnd;
    UINT flags = p.wp.flags;
    if (p.topLevel && !(flags & SWP_NOACTIVATE) && (p.showing || !(flags & SWP_HIDEWINDOW)) && IsWindowVisible(hwnd))
        SetActiveInternal(hwnd, false);
    if (p.hiding && IsActive(hwnd)) ActivateOtherWindow(hwnd);
    if (!(flags & SWP_NOREDRAW) && (p.showing || p.sized || (flags & SWP_FRAMECHANGED)) && IsWindowVisible(hwnd))
        SendNcPaint(hwnd);
    if (p.Changed()) SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&p.wp);
}

} // namespace

WINBASEAPI BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) try {
    Placement p{};
    p.wp = WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags};
    if (!CompleteRequest(p.wp)) return FALSE;
    if (!(p.wp.flags & SWP_NOSENDCHANGING)) SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&p.wp);
    p.wp.hwnd = hwnd;
    if (!Measure(p)) return FALSE;
    const bool applied = ChangeLayout([&] {
        Window* w = CheckedWindow(hwnd);
        if (w) ApplyLocked(w, p);
        return w != nullptr;
    });
    if (!applied) return FALSE;
    if (p.topLevel && (p.showing || p.hiding))
        TellShell(p.showing ? HSHELL_WINDOWCREATED : HSHELL_WINDOWDESTROYED, hwnd);
    Finish(p);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

WINBASEAPI BOOL WINAPI BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- ShowWindow -------------------------------------------------------------------------------------

namespace {

// What a ShowWindow command does: the SetWindowPos flags, the rectangle a minimised, maximised
// or restored window takes, and the state bits it sets and clears.
struct ShowPlan {
    UINT swp = 0;
    bool setRect = false;
    RECT target{};
    DWORD setBits = 0, clearBits = 0;
    bool deactivate = false;
};

// Back to the normal rectangle from a minimised or maximised one.
void PlanRestore(const Window* w, ShowPlan& plan) {
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
    plan.target = w->normalRect;
    plan.setRect = true;
    plan.clearBits = WS_MINIMIZE | WS_MAXIMIZE;
}

void PlanMinimize(Window* w, int cmd, ShowPlan& plan) {
    plan.swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
    if (cmd != SW_SHOWMINIMIZED) plan.swp |= SWP_NOACTIVATE | SWP_NOZORDER;
    plan.deactivate = cmd == SW_MINIMIZE || cmd == SW_FORCEMINIMIZE;
    if (w->style & WS_MINIMIZE) return;
    if (!(w->style & WS_MAXIMIZE)) w->normalRect = w->rect;
    plan.target = RECT{-32000, -32000, -32000 + 160, -32000 + 24};
    plan.setRect = true;
    plan.setBits = WS_MINIMIZE;
    plan.clearBits = WS_MAXIMIZE;
}

// The frame lies just outside the parent's client area (the work area for a top-level
// window), so the client and caption fill it.
void PlanMaximize(Window* w, ShowPlan& plan) {
    plan.swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
    if (w->style & WS_MAXIMIZE) return;
    if (!(w->style & WS_MINIMIZE)) w->normalRect = w->rect;
    int b = FrameInsets(w->style, w->exStyle, false).left;
    const RECT& pc = w->parent->client;
    RECT area = (w->style & WS_CHILD) ? RECT{0, 0, pc.right - pc.left, pc.bottom - pc.top} : UserState().workArea;
    plan.target = RECT{area.left - b, area.top - b, area.right + b, area.bottom + b};
    plan.setRect = true;
    plan.setBits = WS_MAXIMIZE;
    plan.clearBits = WS_MINIMIZE;
}

// False for a command ShowWindow does not know.
bool PlanShow(Window* w, int cmd, ShowPlan& plan) {
    switch (cmd) {
    case SW_HIDE: plan.swp = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE; break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
    case SW_SHOWMINIMIZED: PlanMinimize(w, cmd, plan); break;
    case SW_SHOWMAXIMIZED: PlanMaximize(w, plan); break;
    case SW_SHOWNA: plan.swp = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER; break;
    case SW_SHOW: plan.swp = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE; break;
    case SW_SHOWNOACTIVATE:
        plan.swp = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        PlanRestore(w, plan);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        plan.swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
        PlanRestore(w, plan);
        break;
    default: return false;
    }
    if (w->style & WS_CHILD) plan.swp |= SWP_NOACTIVATE | SWP_NOZORDER;
    if (!plan.setRect) plan.swp |= SWP_NOMOVE | SWP_NOSIZE;
    return true;
}

// A child that hides with the focus inside it hands the focus to its parent.
void MoveFocusOutOf(HWND hwnd) {
    HWND parent = 0;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (w && (w->style & WS_CHILD) && w->parent && FocusWithinLocked(w)) parent = w->parent->hwnd;
    }
    if (parent) SetFocusInternal(parent);
}

} // namespace

WINBASEAPI BOOL WINAPI ShowWindow(HWND hwnd, int cmd) try {
    ShowPlan plan;
    bool wasVisible = false;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        if (cmd == SW_HIDE && !wasVisible) return FALSE;
        if (!PlanShow(w, cmd, plan)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    bool show = cmd != SW_HIDE;
    if (show != wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return wasVisible;
        w->style = (w->style & ~plan.clearBits) | plan.setBits;
    }
    if (cmd == SW_HIDE) MoveFocusOutOf(hwnd);
    const RECT& t = plan.target;
    SetWindowPos(hwnd, HWND_TOP, t.left, t.top, t.right - t.left, t.bottom - t.top, plan.swp);
    if (plan.deactivate && IsActive(hwnd)) ActivateOtherWindow(hwnd);
    return wasVisible;
} catch (...) {
    return plat::CallFailed(FALSE);
}
