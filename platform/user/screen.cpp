// The window manager's side of the screen: where each window's DCs lie on it (GDI asks,
// through the placer USER installs when it loads), the desktop's paint, and the frames to
// paint again after what covered them went away.
#include "plat/gdi.h"
#include "user_internal.h"

namespace user {

namespace {

// The desktop shows where no visible top-level window lies, and under the taskbar.
std::vector<RECT> DesktopRegionLocked() {
    State& s = UserState();
    std::vector<RECT> region{RECT{0, 0, s.screenW, s.screenH}};
    for (const Window* w : s.desktop->children)
        if (w->style & WS_VISIBLE) SubtractRect(region, Intersect(ScreenRect(w), OpenScreenLocked()));
    return Banded(region);
}

BOOL PlaceWindow(HWND hwnd, BOOL wholeWindow, POINT* origin, RECT* rects, UINT capacity, UINT* count) {
    AssertUnlocked("drawing on a window's DC");
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w) return FALSE;
    std::vector<RECT> region;
    if (w == UserState().desktop) {
        *origin = POINT{0, 0};
        region = DesktopRegionLocked();
    } else {
        const RECT r = wholeWindow ? ScreenRect(w) : ScreenClientRect(w);
        *origin = POINT{r.left, r.top};
        region = VisibleRegionLocked(w, wholeWindow != 0);
    }
    for (UINT i = 0; i < capacity && i < region.size(); ++i) rects[i] = region[i];
    *count = (UINT)region.size();
    return TRUE;
}

struct PlacerInstaller {
    PlacerInstaller() { PlatGdiSetWindowPlacer(&PlaceWindow); }
} g_placerInstaller;

void CollectFrames(Window* w, DWORD tid, std::vector<HWND>* out) {
    if (!(w->style & WS_VISIBLE)) return;
    if (w->ncInvalid && w->tid == tid && !w->destroying) {
        w->ncInvalid = false;
        out->push_back(w->hwnd);
    }
    for (Window* c : w->children) CollectFrames(c, tid, out);
}

} // namespace

bool HasFrame(const Window* w) {
    const RECT r = w->rect, c = w->client;
    return r.left != c.left || r.top != c.top || r.right != c.right || r.bottom != c.bottom;
}

std::vector<RECT> FillDesktop() {
    AssertWin16Held("the desktop's paint of what a change of the layout uncovered");
    std::vector<RECT> dirty;
    HWND desktop;
    {
        Lock lock;
        dirty.swap(UserState().desktopDirty);
        desktop = UserState().desktop->hwnd;
    }
    if (dirty.empty()) return dirty;
    HDC dc = GetDC(desktop);
    for (const RECT& r : dirty) FillRect(dc, &r, (HBRUSH)(COLOR_BACKGROUND + 1));
    ReleaseDC(desktop, dc);
    return dirty;
}

void PaintOverDesktop(const std::vector<RECT>& area) {
    PlatDesktopPainter painter;
    HWND desktop;
    {
        Lock lock;
        painter = UserState().desktopPainter;
        desktop = UserState().desktop->hwnd;
    }
    if (!painter || area.empty()) return;
    HDC dc = GetDC(desktop);
    painter(dc, area.data(), (UINT)area.size());
    ReleaseDC(desktop, dc);
}

void PaintPendingFrames() {
    std::vector<HWND> frames;
    {
        Lock lock;
        const DWORD tid = CurrentTid();
        for (Window* c : UserState().desktop->children) CollectFrames(c, tid, &frames);
    }
    for (HWND h : frames) SendNcPaint(h);
}

} // namespace user
