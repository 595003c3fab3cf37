// GDI32's core: a table of device contexts and the display driver behind escapes and
// device capabilities. A DC is the screen's, a window's, one made by CreateDCA("DISPLAY"),
// or a memory DC; what is drawn on them is the drawing side's (gdi_internal.h).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

#include "gdi_internal.h"
#include "plat/display.h"
#include "plat/guarded.h"
#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/module.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

namespace {

using gdi::DcKind;

// The 20 static colours of the default palette: the system palette's entries 0-9 and
// 246-255.
const PALETTEENTRY kStaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
constexpr UINT kSystemPaletteSize = 256;
constexpr UINT kFirstFreeSlot = 10, kLastFreeSlot = 245;

struct DcRecord {
    DcKind kind;
    HWND window;
    HPALETTE palette;
    bool wholeWindow = false; // GetWindowDC
};

// The DC table's lock, the first of GDI's in the platform's lock order (plat/lock_order.h).
PlatLockClass g_tableClass{kLockRankGdi, "GDI's DC table", 0};
plat::CheckedLock<std::mutex> g_mu{g_tableClass};
struct TableLock {
    std::lock_guard<plat::CheckedLock<std::mutex>> g{g_mu};
};

plat::HandleTable<DcRecord> g_dcs;
bool g_haveDriver = false;
DisplayDriverHooks g_driver{};

// Palettes. The default palette is a stock object: never deleted.
plat::HandleTable<std::vector<PALETTEENTRY>> g_palettes;
constexpr HPALETTE kDefaultPalette = plat::FixedHandle(plat::HandleKind::Palette, DEFAULT_PALETTE);
PALETTEENTRY g_systemPalette[kSystemPaletteSize];
bool g_palettesReady = false;

// Under g_mu.
void InitPalettes() {
    if (g_palettesReady) return;
    g_palettes.Put(kDefaultPalette, std::vector<PALETTEENTRY>(kStaticColors, kStaticColors + 20));
    for (UINT i = 0; i < kSystemPaletteSize; ++i) g_systemPalette[i] = PALETTEENTRY{0, 0, 0, 0};
    for (UINT i = 0; i < 10; ++i) {
        g_systemPalette[i] = kStaticColors[i];
        g_systemPalette[246 + i] = kStaticColors[10 + i];
    }
    gdi::SetScreenPalette(g_systemPalette, kSystemPaletteSize);
    g_palettesReady = true;
}

HDC NewDc(DcKind kind, HWND window, bool wholeWindow = false) {
    TableLock lock;
    InitPalettes();
    HDC dc = g_dcs.Add(plat::HandleKind::DeviceContext, DcRecord{kind, window, kDefaultPalette, wholeWindow});
    if (!dc) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return dc;
}

// Under g_mu.
DcRecord* FindDc(HDC dc) { return g_dcs.Find(dc, plat::HandleKind::DeviceContext); }
std::vector<PALETTEENTRY>* FindPalette(HPALETTE palette) { return g_palettes.Find(palette, plat::HandleKind::Palette); }

// The driver behind a valid DC: false for a bad DC; `hooks` empty when no driver is in.
bool DriverFor(HDC dc, DisplayDriverHooks* hooks, bool* present) {
    TableLock lock;
    if (!FindDc(dc)) return false;
    *present = g_haveDriver;
    if (g_haveDriver) *hooks = g_driver;
    return true;
}

int CallEscape(HDC dc, int escape, int inSize, const void* in, int outSize, void* out) {
    DisplayDriverHooks hooks;
    bool present = false;
    if (!DriverFor(dc, &hooks, &present)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    if (!present || !hooks.escape) return 0; // no driver: nothing is implemented
    return hooks.escape(hooks.ctx, escape, inSize, in, outSize, out);
}

} // namespace

void PlatSetDisplayDriver(const DisplayDriverHooks* hooks) {
    TableLock lock;
    InitPalettes();
    g_haveDriver = hooks != nullptr;
    g_driver = hooks ? *hooks : DisplayDriverHooks{};
    gdi::SetScreenDriver(hooks);
}

BOOL PlatEnumDisplayMode(DWORD index, PlatDisplayMode* mode) {
    DisplayDriverHooks hooks;
    {
        TableLock lock;
        if (!g_haveDriver || !g_driver.enumMode || !mode) return FALSE;
        hooks = g_driver;
    }
    return hooks.enumMode(hooks.ctx, index, mode);
}

BOOL PlatSetDisplayMode(const PlatDisplayMode* mode) {
    DisplayDriverHooks hooks;
    {
        TableLock lock;
        if (!g_haveDriver || !g_driver.setMode || !mode) return FALSE;
        hooks = g_driver;
    }
    return hooks.setMode(hooks.ctx, mode);
}

// ---- for the drawing side (gdi_internal.h) -------------------------------------------------------

HDC gdi::NewMemoryDc() { return NewDc(DcKind::Memory, 0); }

bool gdi::DescribeDc(HDC dc, DcKind* kind, HWND* window, bool* wholeWindow) {
    TableLock lock;
    const DcRecord* r = FindDc(dc);
    if (!r) return false;
    *kind = r->kind;
    *window = r->window;
    if (wholeWindow) *wholeWindow = r->wholeWindow;
    return true;
}

HPALETTE gdi::DefaultPaletteHandle() { return kDefaultPalette; }

HDC WINAPI GetDC(HWND window) try {
    return NewDc(DcKind::Common, window);
} catch (...) {
    return plat::CallFailed(0);
}

HDC WINAPI GetWindowDC(HWND window) try {
    return NewDc(DcKind::Common, window, window != 0);
} catch (...) {
    return plat::CallFailed(0);
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    TableLock lock;
    const DcRecord* r = FindDc(dc);
    if (!r || r->kind != DcKind::Common || r->window != window) return 0;
    g_dcs.Remove(dc, plat::HandleKind::DeviceContext);
    gdi::ForgetDc(dc);
    return 1;
}

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) try {
    const char* name = driver ? driver : device;
    if (!name || strcasecmp(name, "DISPLAY") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return NewDc(DcKind::Created, 0);
} catch (...) {
    return plat::CallFailed(0);
}

BOOL WINAPI DeleteDC(HDC dc) {
    TableLock lock;
    const DcRecord* r = FindDc(dc);
    if (!r || r->kind == DcKind::Common) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_dcs.Remove(dc, plat::HandleKind::DeviceContext);
    gdi::ForgetDc(dc);
    return TRUE;
}

int WINAPI ExtEscape(HDC dc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out) {
    return CallEscape(dc, escape, inSize, in, outSize, out);
}

// The old form gives no output size.
int WINAPI Escape(HDC dc, int escape, int inSize, LPCSTR in, LPVOID out) {
    return CallEscape(dc, escape, inSize, in, -1, out);
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    DisplayDriverHooks hooks;
    bool present = false;
    if (!DriverFor(dc, &hooks, &present)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (index == LOGPIXELSX || index == LOGPIXELSY) return gdi::LogPixels();
    if (!present || !hooks.deviceCaps) return 0;
    return hooks.deviceCaps(hooks.ctx, index);
}

// ---- palettes ----------------------------------------------------------------------------------

namespace {

bool SameColor(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// The system palette's size on the DC's device: 0 unless it is a palette device.
UINT SystemPaletteSize(HDC dc) {
    if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
    int size = GetDeviceCaps(dc, SIZEPALETTE);
    if (size <= 0) return 0;
    return (UINT)size < kSystemPaletteSize ? (UINT)size : kSystemPaletteSize;
}

} // namespace

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) try {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TableLock lock;
    InitPalettes();
    std::vector<PALETTEENTRY> entries(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    HPALETTE handle = g_palettes.Add(plat::HandleKind::Palette, std::move(entries));
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
} catch (...) {
    return plat::CallFailed(0);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    TableLock lock;
    if (!FindPalette(object)) return gdi::DeleteDrawingObject(object);
    if (object == kDefaultPalette) return TRUE;
    // A palette selected into a DC stays until it is selected out.
    for (const auto& [dc, record] : g_dcs)
        if (record.palette == object) return FALSE;
    g_palettes.Remove(object, plat::HandleKind::Palette);
    return TRUE;
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
    TableLock lock;
    const DcRecord* r = FindDc(dc);
    if (!r) return 0;
    if (type != OBJ_PAL) return gdi::CurrentDrawingObject(dc, type);
    return r->palette;
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    TableLock lock;
    const std::vector<PALETTEENTRY>* found = FindPalette(palette);
    if (!found) return 0;
    const std::vector<PALETTEENTRY>& v = *found;
    if (!entries) return (UINT)v.size();
    if (start >= v.size()) return 0;
    UINT n = std::min<UINT>(count, (UINT)v.size() - start);
    std::copy(v.begin() + start, v.begin() + start + n, entries);
    return n;
}

UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
    const UINT size = SystemPaletteSize(dc);
    if (!size) return 0;
    if (!entries) return size;
    TableLock lock;
    InitPalettes();
    if (start >= size) return 0;
    UINT n = std::min(count, size - start);
    std::copy(g_systemPalette + start, g_systemPalette + start + n, entries);
    return n;
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    TableLock lock;
    const std::vector<PALETTEENTRY>* entries = FindPalette(palette);
    if (!entries) return CLR_INVALID;
    const PALETTEENTRY want{GetRValue(color), GetGValue(color), GetBValue(color), 0};
    UINT best = 0;
    int bestDistance = -1;
    for (UINT i = 0; i < entries->size(); ++i) {
        const PALETTEENTRY& e = (*entries)[i];
        const int dr = e.peRed - want.peRed, dg = e.peGreen - want.peGreen, db = e.peBlue - want.peBlue;
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (!distance) break;
        }
    }
    return best;
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    TableLock lock;
    DcRecord* r = FindDc(dc);
    if (!r || !FindPalette(palette)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    HPALETTE previous = r->palette;
    r->palette = palette;
    return previous;
}

UINT WINAPI RealizePalette(HDC dc) {
    if (!SystemPaletteSize(dc)) return 0;
    TableLock lock;
    InitPalettes();
    const DcRecord* r = FindDc(dc);
    const std::vector<PALETTEENTRY>* entries = r ? FindPalette(r->palette) : nullptr;
    if (!entries) return CLR_INVALID;
    UINT slot = kFirstFreeSlot, filled = 0;
    for (const PALETTEENTRY& e : *entries) {
        bool isStatic = false;
        for (const PALETTEENTRY& s : kStaticColors) isStatic = isStatic || SameColor(e, s);
        if (isStatic || slot > kLastFreeSlot) continue;
        g_systemPalette[slot] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
        ++slot;
        ++filled;
    }
    gdi::SetScreenPalette(g_systemPalette, kSystemPaletteSize);
    return filled;
}

DECLARE_MODULE("GDI32.DLL", nullptr,
               GDI_DRAWING_EXPORTS
               MODULE_EXPORT_FN(0, CreateDCA),
               MODULE_EXPORT_FN(0, CreatePalette),
               MODULE_EXPORT_FN(0, DeleteDC),
               MODULE_EXPORT_FN(0, DeleteObject),
               MODULE_EXPORT_FN(0, Escape),
               MODULE_EXPORT_FN(0, ExtEscape),
               MODULE_EXPORT_FN(0, GetCurrentObject),
               MODULE_EXPORT_FN(0, GetDC),
               MODULE_EXPORT_FN(0, GetDeviceCaps),
               MODULE_EXPORT_FN(0, GetNearestPaletteIndex),
               MODULE_EXPORT_FN(0, GetPaletteEntries),
               MODULE_EXPORT_FN(0, GetSystemPaletteEntries),
               MODULE_EXPORT_FN(0, GetWindowDC),
               MODULE_EXPORT_FN(0, RealizePalette),
               MODULE_EXPORT_FN(0, ReleaseDC),
               MODULE_EXPORT_FN(0, SelectPalette))
