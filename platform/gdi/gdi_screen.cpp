// The screen: the display driver's surface in the board's memory, where window and screen
// DCs draw. USER tells where a window's DC lies on it (its origin and visible rectangles);
// the system palette tells what an 8-bit screen's pixels show.
#include <atomic>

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

// The driver's work before GDI reaches the screen (the board's driver waits for the chip):
// under the Win16 lock and before the drawing side's, so that no GDI call waits behind it
// unless it reaches the screen too.
void BeforeScreen() {
    DisplayDriverHooks driver;
    {
        Lock lock;
        driver = TheScreen().driver;
    }
    if (driver.beforeScreen) driver.beforeScreen(driver.ctx);
}

} // namespace

ScreenHold::ScreenHold() : held_(true) {
    PlatEnterWin16Lock();
    BeforeScreen();
}

ScreenHold::ScreenHold(HDC dc) {
    DcKind kind;
    HWND window;
    held_ = DescribeDc(dc, &kind, &window) && kind != DcKind::Memory;
    if (!held_) return;
    PlatEnterWin16Lock();
    BeforeScreen();
}

ScreenHold::~ScreenHold() {
    if (held_) PlatLeaveWin16Lock();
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
