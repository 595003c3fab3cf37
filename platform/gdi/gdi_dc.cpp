// The drawing state of each DC (selected objects, colours, modes, origins, current position,
// clip), memory DCs, coordinates, where drawing lands, the record of drawing on window DCs,
// window surfaces, the screen's dots per inch, and the platform controls of plat/gdi.h.
#include <algorithm>
#include <climits>
#include <atomic>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <utility>

#include "gdi_internal.h"
#include "plat/guarded.h"
#include "win32/kernel.h"

namespace gdi {

namespace {

// Enough for any test or demo frame; the oldest records go first.
constexpr size_t kRecordLimit = 1 << 16;

struct Drawing {
    std::unordered_map<HDC, DcState> states;
    std::unordered_map<HWND, HBITMAP> surfaces;
    std::deque<PlatGdiRecord> records;
};

Drawing& Drawings() {
    static Drawing* d = new Drawing;
    return *d;
}

std::atomic<int> g_dpi{96};

} // namespace

DrawingMutex& Mutex() {
    static PlatLockClass drawingSide{kLockRankGdi, "GDI's drawing side", 0};
    static DrawingMutex* m = new DrawingMutex(drawingSide);
    return *m;
}

int LogPixels() { return g_dpi.load(); }

namespace {

// The DC's drawing state in its first form: the stock objects selected, a memory DC's stock
// bitmap.
bool MakeState(HDC dc) {
    {
        Lock lock;
        if (StateLocked(dc)) return true;
    }
    DcKind kind;
    HWND window;
    if (!DescribeDc(dc, &kind, &window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    HBITMAP stock = kind == DcKind::Memory ? StockBitmap() : 0;
    Lock lock;
    if (StateLocked(dc)) return true;
    DcState s;
    s.dc = dc;
    s.memory = kind == DcKind::Memory;
    s.window = window;
    s.bitmap = stock;
    s.brush = StockObjectHandle(WHITE_BRUSH);
    s.pen = StockObjectHandle(BLACK_PEN);
    s.font = StockObjectHandle(SYSTEM_FONT);
    Drawings().states[dc] = s;
    return true;
}

} // namespace

bool EnsureState(HDC dc) {
    return plat::Guarded(false, [dc] { return MakeState(dc); });
}

DcState* StateLocked(HDC dc) {
    auto it = Drawings().states.find(dc);
    return it == Drawings().states.end() ? nullptr : &it->second;
}

void ForgetDc(HDC dc) {
    Lock lock;
    Drawings().states.erase(dc);
}

namespace {

bool ViewOf(const DcState& s, const Placement& place, Target* t) {
    if (s.memory) return ViewBitmap(s.bitmap, &t->view);
    auto it = Drawings().surfaces.find(s.window);
    if (it != Drawings().surfaces.end()) return ViewBitmap(it->second, &t->view);
    if (!place.onScreen || !ScreenView(&t->view)) return false;
    t->origin = place.origin;
    t->clipped = place.clipped;
    for (const RECT& r : place.visible)
        t->clip.push_back(RECT{r.left - place.origin.x, r.top - place.origin.y, r.right - place.origin.x,
                               r.bottom - place.origin.y});
    return true;
}

} // namespace

bool TargetOf(const DcState& s, const Placement& place, Target* t) {
    *t = Target{};
    if (!ViewOf(s, place, t)) return false;
    if (s.hasClip) t->IntersectClip(s.clipRect);
    return true;
}

bool Recorded(const DcState& s) { return !s.memory; }

bool DrawsOnOwnSurface(const DcState& s) { return !s.memory && Drawings().surfaces.count(s.window) != 0; }

void Record(const DcState& s, PlatGdiRecord r) {
    r.dc = s.dc;
    r.window = s.window;
    Drawing& d = Drawings();
    if (d.records.size() >= kRecordLimit) d.records.pop_front();
    d.records.push_back(r);
}

POINT ToDevice(const DcState& s, POINT p) {
    return POINT{p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y};
}

POINT ToLogical(const DcState& s, POINT p) {
    return POINT{p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
}

bool SelectedAnywhere(HGDIOBJ object) {
    for (const auto& [dc, s] : Drawings().states)
        if (s.bitmap == object || s.brush == object || s.pen == object || s.font == object) return true;
    return false;
}

} // namespace gdi

using namespace gdi;

namespace {

// Runs `fn` on the DC's state under the lock; `fail` for a bad DC.
template <typename R, typename Fn>
R WithState(HDC dc, R fail, Fn fn) {
    if (!EnsureState(dc)) return fail;
    Lock lock;
    DcState* s = StateLocked(dc);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return fail;
    }
    return fn(*s);
}

} // namespace

WINBASEAPI HDC WINAPI CreateCompatibleDC(HDC dc) try {
    if (dc) {
        DcKind kind;
        HWND window;
        if (!DescribeDc(dc, &kind, &window)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    }
    HDC memory = NewMemoryDc();
    if (!memory || !EnsureState(memory)) return 0;
    return memory;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
    return WithState(dc, (COLORREF)CLR_INVALID, [&](DcState& s) {
        COLORREF old = s.textColor;
        s.textColor = color & 0x00FFFFFF;
        return old;
    });
}

WINBASEAPI COLORREF WINAPI GetTextColor(HDC dc) {
    return WithState(dc, (COLORREF)CLR_INVALID, [&](DcState& s) { return s.textColor; });
}

WINBASEAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
    return WithState(dc, (COLORREF)CLR_INVALID, [&](DcState& s) {
        COLORREF old = s.bkColor;
        s.bkColor = color & 0x00FFFFFF;
        return old;
    });
}

WINBASEAPI COLORREF WINAPI GetBkColor(HDC dc) {
    return WithState(dc, (COLORREF)CLR_INVALID, [&](DcState& s) { return s.bkColor; });
}

WINBASEAPI int WINAPI SetBkMode(HDC dc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithState(dc, 0, [&](DcState& s) {
        int old = s.bkMode;
        s.bkMode = mode;
        return old;
    });
}

WINBASEAPI int WINAPI GetBkMode(HDC dc) {
    return WithState(dc, 0, [&](DcState& s) { return s.bkMode; });
}

WINBASEAPI int WINAPI SetStretchBltMode(HDC dc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithState(dc, 0, [&](DcState& s) {
        int old = s.stretchMode;
        s.stretchMode = mode;
        return old;
    });
}

WINBASEAPI int WINAPI GetStretchBltMode(HDC dc) {
    return WithState(dc, 0, [&](DcState& s) { return s.stretchMode; });
}

WINBASEAPI int WINAPI SetMapMode(HDC dc, int mode) {
    return WithState(dc, 0, [&](DcState& s) {
        if (mode != MM_TEXT) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        int old = s.mapMode;
        s.mapMode = mode;
        return old;
    });
}

WINBASEAPI int WINAPI GetMapMode(HDC dc) {
    return WithState(dc, 0, [&](DcState& s) { return s.mapMode; });
}

WINBASEAPI BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return WithState(dc, FALSE, [&](DcState& s) {
        if (previous) *previous = s.viewportOrg;
        s.viewportOrg = POINT{x, y};
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin) {
    return WithState(dc, FALSE, [&](DcState& s) {
        if (!origin) return FALSE;
        *origin = s.viewportOrg;
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return WithState(dc, FALSE, [&](DcState& s) {
        if (previous) *previous = s.windowOrg;
        s.windowOrg = POINT{x, y};
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT origin) {
    return WithState(dc, FALSE, [&](DcState& s) {
        if (!origin) return FALSE;
        *origin = s.windowOrg;
        return TRUE;
    });
}

WINBASEAPI int WINAPI SetROP2(HDC dc, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithState(dc, 0, [&](DcState& s) { return std::exchange(s.rop2, mode); });
}

WINBASEAPI int WINAPI GetROP2(HDC dc) {
    return WithState(dc, 0, [&](DcState& s) { return s.rop2; });
}

WINBASEAPI int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    return WithState(dc, 0, [&](DcState& s) {
        const POINT a = ToDevice(s, POINT{left, top}), b = ToDevice(s, POINT{right, bottom});
        RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (s.hasClip)
            r = RECT{std::max(r.left, s.clipRect.left), std::max(r.top, s.clipRect.top),
                     std::min(r.right, s.clipRect.right), std::min(r.bottom, s.clipRect.bottom)};
        if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
        s.hasClip = true;
        s.clipRect = r;
        return r.right > r.left ? SIMPLEREGION : NULLREGION;
    });
}

WINBASEAPI int WINAPI GetClipBox(HDC dc, LPRECT rect) try {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!EnsureState(dc)) return 0;
    DrawingCall d(dc, CallArea::Nothing()); // asks, draws nothing
    if (!d.s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The box around every part of the target the DC may draw: its pixels within the
    // window's visible rectangles and the clip.
    RECT box{0, 0, 0, 0};
    int parts = 0;
    if (d.render)
        d.target.ForEach(RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, [&](const RECT& r) {
            if (parts++ == 0) box = r;
            box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                       std::max(box.bottom, r.bottom)};
        });
    const POINT a = ToLogical(*d.s, POINT{box.left, box.top}), b = ToLogical(*d.s, POINT{box.right, box.bottom});
    *rect = parts ? RECT{a.x, a.y, b.x, b.y} : RECT{0, 0, 0, 0};
    return parts == 0 ? NULLREGION : parts == 1 ? SIMPLEREGION : COMPLEXREGION;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count) {
    return WithState(dc, FALSE, [&](DcState& s) {
        if (count < 0 || (count && !points)) return FALSE;
        for (int i = 0; i < count; ++i) points[i] = ToLogical(s, points[i]);
        return TRUE;
    });
}

WINBASEAPI BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count) {
    return WithState(dc, FALSE, [&](DcState& s) {
        if (count < 0 || (count && !points)) return FALSE;
        for (int i = 0; i < count; ++i) points[i] = ToDevice(s, points[i]);
        return TRUE;
    });
}

// ---- platform controls ---------------------------------------------------------------------------------

PLATGDIAPI void PlatGdiSetLogPixels(int dpi) { g_dpi.store(dpi > 0 ? dpi : 96); }

PLATGDIAPI UINT PlatGdiRecordCount(void) {
    Lock lock;
    return (UINT)Drawings().records.size();
}

PLATGDIAPI BOOL PlatGdiGetRecord(UINT index, PlatGdiRecord* record) {
    Lock lock;
    if (index >= Drawings().records.size() || !record) return FALSE;
    *record = Drawings().records[index];
    return TRUE;
}

PLATGDIAPI void PlatGdiClearRecords(void) {
    Lock lock;
    Drawings().records.clear();
}

PLATGDIAPI BOOL PlatGdiSetWindowSurface(HWND window, HBITMAP bitmap) try {
    Lock lock;
    if (!bitmap) {
        Drawings().surfaces.erase(window);
        return TRUE;
    }
    if (!IsBitmap(bitmap)) return FALSE;
    Drawings().surfaces[window] = bitmap;
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

PLATGDIAPI UINT PlatGdiCountObjects(UINT type) {
    Lock lock;
    UINT memoryDcs = 0;
    for (const auto& [dc, s] : Drawings().states) memoryDcs += s.memory ? 1 : 0;
    switch (type) {
    case OBJ_BRUSH: return DrawingObjectCount(ObjKind::Brush);
    case OBJ_PEN: return DrawingObjectCount(ObjKind::Pen);
    case OBJ_FONT: return DrawingObjectCount(ObjKind::Font);
    case OBJ_BITMAP: return BitmapCount();
    case OBJ_MEMDC: return memoryDcs;
    case 0:
        return DrawingObjectCount(ObjKind::Brush) + DrawingObjectCount(ObjKind::Pen) +
               DrawingObjectCount(ObjKind::Font) + BitmapCount() + memoryDcs;
    default: return 0;
    }
}

PLATGDIAPI void PlatGdiReset(void) {
    g_dpi.store(96);
    ResetSysColors();
    Lock lock;
    Drawings().records.clear();
    Drawings().surfaces.clear();
}
