// Overlap: each window's visible region (its client area minus what covers it), the change
// counts that the DCI window watcher polls, listeners told of changes, and finding the window
// under a point.
#include <algorithm>

#include "plat/guarded.h"
#include "user_internal.h"

namespace user {

void SubtractRect(std::vector<RECT>& region, const RECT& cut) {
    if (RectEmpty(cut)) return;
    std::vector<RECT> out;
    out.reserve(region.size() + 4);
    for (const RECT& r : region) {
        RECT i = Intersect(r, cut);
        if (RectEmpty(i)) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
        if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
        if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    }
    region.swap(out);
}

std::vector<RECT> Banded(const std::vector<RECT>& rects) {
    std::vector<LONG> ys;
    for (const RECT& r : rects) {
        if (RectEmpty(r)) continue;
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> out;
    size_t prevStart = 0, prevCount = 0;
    for (size_t b = 0; b + 1 < ys.size(); ++b) {
        LONG y0 = ys[b], y1 = ys[b + 1];
        std::vector<std::pair<LONG, LONG>> xs;
        for (const RECT& r : rects)
            if (!RectEmpty(r) && r.top <= y0 && r.bottom >= y1) xs.emplace_back(r.left, r.right);
        std::sort(xs.begin(), xs.end());
        std::vector<std::pair<LONG, LONG>> merged;
        for (auto& x : xs) {
            if (!merged.empty() && x.first <= merged.back().second) merged.back().second = std::max(merged.back().second, x.second);
            else merged.push_back(x);
        }
        if (merged.empty()) {
            prevCount = 0;
            continue;
        }
        // A band equal to the one just above it (and touching it) only lengthens it.
        bool same = prevCount == merged.size() && out[prevStart].bottom == y0;
        for (size_t i = 0; same && i < merged.size(); ++i)
            same = out[prevStart + i].left == merged[i].first && out[prevStart + i].right == merged[i].second;
        if (same) {
            for (size_t i = 0; i < merged.size(); ++i) out[prevStart + i].bottom = y1;
            continue;
        }
        prevStart = out.size();
        prevCount = merged.size();
        for (auto& x : merged) out.push_back(RECT{x.first, y0, x.second, y1});
    }
    return out;
}

std::vector<RECT> VisibleRegionLocked(const Window* w, bool wholeWindow) {
    State& s = UserState();
    if (!IsVisibleLocked(w) || w == s.desktop) return {};
    RECT c = Intersect(wholeWindow ? ScreenRect(w) : ScreenClientRect(w), OpenScreenLocked());
    for (const Window* a = w->parent; a && a != s.desktop; a = a->parent) c = Intersect(c, ScreenClientRect(a));
    if (RectEmpty(c)) return {};
    std::vector<RECT> region{c};
    // Top-level windows never overlap one another's paint; a child keeps out of the siblings
    // above it only with WS_CLIPSIBLINGS (a group box's contents show through it).
    for (const Window* x = w; x && x->parent; x = x->parent) {
        if (!IsTopLevel(x) && !(x->style & WS_CLIPSIBLINGS)) continue;
        for (const Window* sib : x->parent->children) {
            if (sib == x) break;
            if (sib->style & WS_VISIBLE) SubtractRect(region, ScreenRect(sib));
        }
    }
    if (w->style & WS_CLIPCHILDREN)
        for (const Window* ch : w->children)
            if (ch->style & WS_VISIBLE) SubtractRect(region, ScreenRect(ch));
    return Banded(region);
}

std::vector<HWND> RecomputeRegionsLocked() {
    AssertWin16Held("a change of the windows' regions");
    std::vector<HWND> changed;
    State& s = UserState();
    std::vector<Window*> stack(s.desktop->children.rbegin(), s.desktop->children.rend());
    while (!stack.empty()) {
        Window* w = stack.back();
        stack.pop_back();
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
        std::vector<RECT> region = VisibleRegionLocked(w);
        bool visible = IsVisibleLocked(w);
        // Visible or not, its region is now this; a window that moved changed even when its
        // region stayed empty.
        RECT screen = visible ? ScreenRect(w) : RECT{0, 0, 0, 0};
        bool same = region.size() == w->lastRegion.size();
        for (size_t i = 0; same && i < region.size(); ++i) {
            const RECT& a = region[i];
            const RECT& b = w->lastRegion[i];
            same = a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        }
        RECT& last = w->lastScreen;
        bool moved = last.left != screen.left || last.top != screen.top || last.right != screen.right ||
                     last.bottom != screen.bottom;
        if (!same || moved) {
            w->lastRegion = std::move(region);
            last = screen;
            ++w->changeCount;
            changed.push_back(w->hwnd);
        }
    }
    return changed;
}

namespace {

void NotifyListeners(const std::vector<HWND>& changed) {
    if (changed.empty()) return;
    std::vector<ChangeListener> listeners;
    {
        Lock lock;
        listeners = UserState().listeners;
    }
    for (HWND h : changed)
        for (auto& l : listeners) l.proc(l.ctx, h);
}

} // namespace

bool ChangeLayout(const std::function<bool()>& changeLocked, const std::vector<HWND>& alsoTell) {
    std::vector<HWND> changed;
    std::vector<RECT> uncovered;
    {
        Win16Hold win16;
        {
            Lock lock;
            if (!changeLocked()) return false;
            changed = RecomputeRegionsLocked();
        }
        uncovered = FillDesktop();
    }
    PaintOverDesktop(uncovered);
    changed.insert(changed.end(), alsoTell.begin(), alsoTell.end());
    NotifyListeners(changed);
    return true;
}

void InvalidateScreenAreaLocked(const RECT& area, Window* except) {
    State& s = UserState();
    if (!RectEmpty(area)) s.desktopDirty.push_back(area);
    std::vector<Window*> stack(s.desktop->children.begin(), s.desktop->children.end());
    while (!stack.empty()) {
        Window* w = stack.back();
        stack.pop_back();
        if (w == except || !IsVisibleLocked(w)) continue;
        for (Window* c : w->children) stack.push_back(c);
        RECT sc = ScreenClientRect(w);
        RECT i = Intersect(sc, area);
        if (ReachesFrame(ScreenRect(w), sc, area)) InvalidateFrameLocked(w);
        if (RectEmpty(i)) continue;
        RECT local = Offset(i, -sc.left, -sc.top);
        InvalidateLocked(w, &local, true, false);
    }
}

bool IsGroupBox(const Window* w) { return ClassIs(w, "BUTTON") && (w->style & BS_TYPEMASK) == BS_GROUPBOX; }

bool UnderTaskbarLocked(POINT pt) { return pt.y >= OpenScreenLocked().bottom; }

// Disabled controls, statics without SS_NOTIFY and group boxes let the mouse through.
Seen MouseSees(const Window* w) {
    if ((w->style & WS_CHILD) && (w->style & WS_DISABLED)) return Seen::PassedOver;
    if (ClassIs(w, "STATIC")) return (w->style & SS_NOTIFY) ? Seen::Found : Seen::PassedOver;
    return IsGroupBox(w) ? Seen::PassedOver : Seen::Found;
}

namespace {

// The first visible child of `parent` under the point that the rule finds; else the first it
// falls back on.
Window* ChildAt(Window* parent, POINT pt, PointRule rule) {
    Window* fallback = nullptr;
    for (Window* c : parent->children) {
        if (!(c->style & WS_VISIBLE) || c->destroying || !Contains(ScreenRect(c), pt)) continue;
        switch (rule(c)) {
        case Seen::Found: return c;
        case Seen::Fallback:
            if (!fallback) fallback = c;
            break;
        case Seen::PassedOver: break;
        }
    }
    return fallback;
}

} // namespace

Window* WindowAtLocked(POINT pt, PointRule rule) {
    if (UnderTaskbarLocked(pt)) return nullptr; // the taskbar lies over every window there
    Window* w = ChildAt(UserState().desktop, pt, rule);
    while (w && Contains(ScreenClientRect(w), pt)) {
        Window* c = ChildAt(w, pt, rule);
        if (!c) break;
        w = c;
    }
    return w;
}

HWND WindowFromPointLocked(POINT pt) {
    Window* w = WindowAtLocked(pt, MouseSees);
    return w ? w->hwnd : 0;
}

} // namespace user

using namespace user;

WINBASEAPI HWND WINAPI WindowFromPoint(POINT pt) try {
    Lock lock;
    return WindowFromPointLocked(pt);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) try {
    Lock lock;
    Window* p = CheckedWindow(parent);
    if (!p) return 0;
    POINT o = ClientOrigin(p);
    POINT scr{pt.x + o.x, pt.y + o.y};
    RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!Contains(client, pt)) return 0;
    if (p == UserState().desktop && UnderTaskbarLocked(scr)) return parent; // none of the process's windows there
    for (Window* c : p->children)
        if (Contains(ScreenRect(c), scr)) return c->hwnd;
    return parent;
} catch (...) {
    return plat::CallFailed(0);
}

PLATUSERAPI BOOL PlatUserGetWindowRects(HWND hwnd, RECT* windowRect, RECT* clientRect) {
    return WithWindow(hwnd, FALSE, [&](Window& w) {
        if (windowRect) *windowRect = ScreenRect(&w);
        if (clientRect) *clientRect = ScreenClientRect(&w);
        return TRUE;
    });
}

PLATUSERAPI UINT PlatUserGetVisibleRegion(HWND hwnd, RECT* rects, UINT capacity) try {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return (UINT)-1;
    std::vector<RECT> r = VisibleRegionLocked(w);
    for (UINT i = 0; rects && i < capacity && i < r.size(); ++i) rects[i] = r[i];
    return (UINT)r.size();
} catch (...) {
    return plat::CallFailed((UINT)-1);
}

PLATUSERAPI DWORD PlatUserGetChangeCount(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w ? w->changeCount : 0;
}

PLATUSERAPI void PlatUserAddChangeListener(PlatWindowChangeProc proc, void* ctx) try {
    if (!proc) return;
    Lock lock;
    UserState().listeners.push_back(ChangeListener{proc, ctx});
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserRemoveChangeListener(PlatWindowChangeProc proc, void* ctx) {
    Lock lock;
    auto& v = UserState().listeners;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const ChangeListener& l) { return l.proc == proc && l.ctx == ctx; }),
            v.end());
}

PLATUSERAPI UINT PlatUserGetZOrder(HWND* windows, UINT capacity) try {
    Lock lock;
    UINT n = 0;
    for (Window* c : UserState().desktop->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        if (windows && n < capacity) windows[n] = c->hwnd;
        ++n;
    }
    return n;
} catch (...) {
    return plat::CallFailed(0);
}
