// The screen: the display driver's surface in the board's memory, where window and screen
// DCs draw. USER tells where a window's DC lies on it (its origin and visible rectangles);
// the system palette tells what an 8-bit screen's pixels show.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "gdi_internal.h"
#include "plat/display.h"
#include "plat/gdi.h"
#include "plat/win16.h"

namespace gdi {

namespace {

struct Screen {
    DisplayDriverHooks driver{};
    bool haveDriver = false;
    DWORD palette[256]{}; // 0x00RRGGBB
};

Screen& TheScreen() {
    static Screen* s = new Screen;
    return *s;
}

std::atomic<PlatWindowPlacer> g_placer{nullptr};

// Asks USER where a window's DC lies; false for a window USER does not know.
bool PlaceWindow(HWND window, bool whole, Placement* p) {
    PlatWindowPlacer placer = g_placer.load();
    if (!placer) return false;
    p->visible.resize(16);
    UINT count = 0;
    for (;;) {
        if (!placer(window, whole, &p->origin, p->visible.data(), (UINT)p->visible.size(), &count)) return false;
        if (count <= p->visible.size()) break;
        p->visible.resize(count);
    }
    p->visible.resize(count);
    p->onScreen = true;
    p->clipped = true;
    return true;
}

} // namespace

bool Target::Inside(int x, int y) const {
    const int px = x + origin.x, py = y + origin.y;
    if (!view.Inside(px, py)) return false;
    if (!clipped) return true;
    for (const RECT& c : clip)
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
    return false;
}

void Target::IntersectClip(const RECT& r) {
    if (!clipped) {
        clipped = true;
        clip.assign(1, r);
        return;
    }
    std::vector<RECT> kept;
    for (const RECT& c : clip) {
        const RECT i{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
                     std::min(c.bottom, r.bottom)};
        if (i.left < i.right && i.top < i.bottom) kept.push_back(i);
    }
    clip.swap(kept);
}

Placement PlaceDc(HDC dc) {
    Placement p;
    DcKind kind;
    HWND window;
    bool whole = false;
    if (!DescribeDc(dc, &kind, &window, &whole) || kind == DcKind::Memory) return p;
    if (!window) {
        p.onScreen = true; // the whole screen, over every window
        return p;
    }
    if (!PlaceWindow(window, whole, &p)) return Placement{};
    return p;
}

namespace {

// The driver's work before GDI reaches `area` of the screen (nullptr: all of it; the board's
// driver waits for the chip): under the Win16 lock and before the drawing side's, so that no
// GDI call waits behind it unless it reaches the screen too.
void BeforeScreen(const RECT* area) {
    DisplayDriverHooks driver;
    {
        Lock lock;
        driver = TheScreen().driver;
    }
    if (driver.beforeScreen) driver.beforeScreen(driver.ctx, area);
}

RECT Meet(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// A device coordinate moved to the screen, kept within the coordinates' range.
LONG ToScreen(LONG v, LONG origin) {
    return (LONG)std::clamp<int64_t>((int64_t)v + origin, INT32_MIN, INT32_MAX);
}

// Under Lock: the screen rectangle around the pixels a call on the DC may reach in `area`.
RECT ScreenAreaLocked(HDC dc, const Placement& place, const CallArea& area) {
    const DcState* s = StateLocked(dc);
    if (!s || DrawsOnOwnSurface(*s)) return RECT{};
    RECT r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    if (area.kind == CallArea::Logical) {
        const POINT a = ToDevice(*s, POINT{area.logical.left, area.logical.top});
        const POINT b = ToDevice(*s, POINT{area.logical.right, area.logical.bottom});
        r = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    if (s->hasClip) r = Meet(r, s->clipRect);
    r = RECT{ToScreen(r.left, place.origin.x), ToScreen(r.top, place.origin.y), ToScreen(r.right, place.origin.x),
             ToScreen(r.bottom, place.origin.y)};
    if (!place.clipped) return r;
    RECT visible{0, 0, 0, 0};
    for (const RECT& v : place.visible)
        visible = Empty(visible) ? v
                                 : RECT{std::min(visible.left, v.left), std::min(visible.top, v.top),
                                        std::max(visible.right, v.right), std::max(visible.bottom, v.bottom)};
    return Meet(r, visible);
}

} // namespace

ScreenHold::ScreenHold() : held_(true) {
    PlatEnterWin16Lock();
    BeforeScreen(nullptr);
}

ScreenHold::ScreenHold(HDC dc) {
    DcKind kind;
    HWND window;
    held_ = DescribeDc(dc, &kind, &window) && kind != DcKind::Memory;
    if (held_) PlatEnterWin16Lock();
}

ScreenHold::~ScreenHold() {
    if (held_) PlatLeaveWin16Lock();
}

bool AwaitScreenArea(HDC dc, const Placement& place, const CallArea& area) {
    if (!place.onScreen || area.kind == CallArea::None) return false;
    RECT r;
    {
        Lock lock;
        r = ScreenAreaLocked(dc, place, area);
    }
    if (Empty(r)) return false;
    BeforeScreen(&r);
    return true;
}

void SetScreenDriver(const DisplayDriverHooks* hooks) {
    Lock lock;
    Screen& s = TheScreen();
    s.haveDriver = hooks && hooks->surface;
    s.driver = hooks ? *hooks : DisplayDriverHooks{};
}

void SetScreenPalette(const PALETTEENTRY* entries, UINT count) {
    Lock lock;
    Screen& s = TheScreen();
    for (UINT i = 0; i < 256; ++i)
        s.palette[i] = i < count ? (DWORD)entries[i].peRed << 16 | (DWORD)entries[i].peGreen << 8 | entries[i].peBlue : 0;
}

bool ScreenView(PixelView* view) {
    Screen& s = TheScreen();
    DisplaySurface surface{};
    if (!s.haveDriver || !s.driver.surface(s.driver.ctx, &surface) || !surface.bits) return false;
    if (surface.bitsPerPixel != 8 && surface.bitsPerPixel != 16 && surface.bitsPerPixel != 32) return false;
    *view = PixelView{};
    view->width = surface.width;
    view->height = surface.height;
    view->bpp = surface.bitsPerPixel;
    view->stride = (UINT)surface.pitch;
    view->bits = surface.bits;
    if (surface.bitsPerPixel == 8) {
        view->palette = s.palette;
        view->paletteCount = 256;
    }
    return true;
}

} // namespace gdi

using namespace gdi;

PLATGDIAPI void PlatGdiSetWindowPlacer(PlatWindowPlacer placer) { g_placer.store(placer); }

PLATGDIAPI BOOL PlatGdiReadScreen(int* width, int* height, BYTE* rgb, size_t size) {
    const ScreenHold screen;
    Lock lock;
    PixelView v;
    if (!ScreenView(&v)) return FALSE;
    if (width) *width = v.width;
    if (height) *height = v.height;
    if (!rgb) return TRUE;
    if (size < (size_t)v.width * (size_t)v.height * 3) return FALSE;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            const COLORREF c = v.Get(x, y);
            BYTE* o = rgb + ((size_t)y * (size_t)v.width + (size_t)x) * 3;
            o[0] = GetRValue(c);
            o[1] = GetGValue(c);
            o[2] = GetBValue(c);
        }
    return TRUE;
}
