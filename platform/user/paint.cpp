// Painting: update rectangles, WM_PAINT when a thread's queue has nothing else, WM_NCPAINT
// and WM_ERASEBKGND from BeginPaint, and the window DC from GDI32 (drawn on the screen where
// the window is visible, within the update rectangle). Rectangle helpers live here too.
#include <utility>

#include "plat/guarded.h"
#include "win32/gdi.h"
#include "user_internal.h"

namespace user {

namespace {

RECT UnionOf(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

RECT ClientArea(const Window* w) { return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

bool Matches(Window* w, HWND filter) {
    if (!filter) return true;
    for (Window* x = w; x; x = (x->style & WS_CHILD) ? x->parent : nullptr)
        if (x->hwnd == filter) return true;
    return false;
}

Window* FindPaint(Window* w, DWORD tid, HWND filter) {
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (w->invalid && w->tid == tid && !w->destroying && Matches(w, filter)) return w;
    for (Window* c : w->children)
        if (Window* p = FindPaint(c, tid, filter)) return p;
    return nullptr;
}

void UpdateTree(HWND hwnd) {
    bool paint, frame;
    std::vector<HWND> kids;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return;
        paint = w->invalid && IsVisibleLocked(w);
        frame = w->ncInvalid && IsVisibleLocked(w);
        w->ncInvalid = w->ncInvalid && !frame;
        for (Window* c : w->children) kids.push_back(c->hwnd);
    }
    if (frame) SendNcPaint(hwnd);
    if (paint) {
        SendMessageA(hwnd, WM_PAINT, 0, 0);
        Lock lock;
        if (Window* w = LiveWindow(hwnd)) w->invalid = w->erase = false;
    }
    for (HWND k : kids) UpdateTree(k);
}

// A window that does not clip its children paints over them: every child its update area
// reaches is painted again after it, frame and all. A child's frame lies in no client area,
// so without this nothing would bring a border or an edge back once the parent's background
// covered it.
void InvalidateChildrenUnderLocked(Window* w, const RECT& update) {
    if (w->style & WS_CLIPCHILDREN) return;
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        if (ReachesFrame(c->rect, c->client, update)) InvalidateFrameLocked(c);
        const RECT onClient = Intersect(update, c->client);
        if (RectEmpty(onClient)) continue;
        const RECT local = Offset(onClient, -c->client.left, -c->client.top);
        InvalidateLocked(c, &local, true, true);
    }
}

} // namespace

void InvalidateFrameLocked(Window* w) {
    if (!HasFrame(w) || w->ncInvalid) return;
    w->ncInvalid = true;
    if (w->queue && w->queue->alive) WakeLocked(w->queue.get(), QS_PAINT);
}

void InvalidateLocked(Window* w, const RECT* clientRect, bool erase, bool children) {
    RECT area = ClientArea(w);
    RECT r = clientRect ? Intersect(*clientRect, area) : area;
    if (RectEmpty(r)) return;
    w->update = w->invalid ? UnionOf(w->update, r) : r;
    w->invalid = true;
    if (erase) w->erase = true;
    if (w->queue && w->queue->alive) WakeLocked(w->queue.get(), QS_PAINT);
    if (!children || (w->style & WS_CLIPCHILDREN)) return;
    for (Window* c : w->children) {
        RECT inChild = Offset(Intersect(r, c->rect), -c->client.left, -c->client.top);
        if (!RectEmpty(inChild)) InvalidateLocked(c, &inChild, erase, true);
    }
}

HWND FindPaintWindowLocked(DWORD tid, HWND filter) {
    for (Window* c : UserState().desktop->children)
        if (Window* p = FindPaint(c, tid, filter)) return p->hwnd;
    return 0;
}

} // namespace user

using namespace user;

WINBASEAPI BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) try {
    Lock lock;
    if (!hwnd) {
        for (Window* c : UserState().desktop->children) InvalidateLocked(c, nullptr, erase, true);
        return TRUE;
    }
    Window* w = CheckedWindow(hwnd);
    if (!w) return FALSE;
    InvalidateLocked(w, rect, erase != 0, true);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) try {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        w->invalid = false;
        w->erase = false;
        return TRUE;
    }
    if (!w->invalid) return TRUE;
    // The update area is kept as one rectangle: it shrinks only when a side is covered whole.
    RECT u = w->update;
    RECT v = *rect;
    if (v.left <= u.left && v.right >= u.right && v.top <= u.top && v.bottom >= u.bottom) {
        w->invalid = false;
        w->erase = false;
    } else if (v.left <= u.left && v.right >= u.right) {
        if (v.top <= u.top && v.bottom > u.top) u.top = v.bottom;
        else if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = v.top;
    } else if (v.top <= u.top && v.bottom >= u.bottom) {
        if (v.left <= u.left && v.right > u.left) u.left = v.right;
        else if (v.right >= u.right && v.left < u.right) u.right = v.left;
    }
    if (w->invalid) {
        w->update = u;
        if (RectEmpty(u)) w->invalid = w->erase = false;
    }
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool invalid;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        invalid = w->invalid;
        if (rect) *rect = invalid ? w->update : RECT{0, 0, 0, 0};
    }
    return invalid;
}

WINBASEAPI BOOL WINAPI UpdateWindow(HWND hwnd) try {
    {
        Lock lock;
        if (!CheckedWindow(hwnd)) return FALSE;
    }
    UpdateTree(hwnd);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) try {
    bool erase, frame;
    RECT update;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w || !ps) return 0;
        erase = w->erase;
        frame = std::exchange(w->ncInvalid, false);
        update = w->invalid ? w->update : RECT{0, 0, 0, 0};
        InvalidateChildrenUnderLocked(w, update);
        w->invalid = false;
        w->erase = false;
        w->inDispatchPaint = false;
    }
    if (frame) SendNcPaint(hwnd);
    HDC dc = GetDC(hwnd);
    // What is painted stays within what needed it.
    if (dc) IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = update;
    if (erase) ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
    return dc;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    if (ps->hdc) ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

// ---- rectangles ------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetRectEmpty(LPRECT r) {
    if (!r) return FALSE;
    *r = RECT{0, 0, 0, 0};
    return TRUE;
}

WINBASEAPI BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

WINBASEAPI BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || RectEmpty(*r); }

WINBASEAPI BOOL WINAPI PtInRect(const RECT* r, POINT p) { return r && Contains(*r, p); }

WINBASEAPI BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    *r = Offset(*r, dx, dy);
    return TRUE;
}

WINBASEAPI BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->top -= dy;
    r->right += dx;
    r->bottom += dy;
    return TRUE;
}

WINBASEAPI BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    *dst = Intersect(*a, *b);
    return !RectEmpty(*dst);
}

WINBASEAPI BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    *dst = UnionOf(*a, *b);
    if (RectEmpty(*dst)) *dst = RECT{0, 0, 0, 0};
    return !RectEmpty(*dst);
}

WINBASEAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
