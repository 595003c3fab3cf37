// The library's entry, its drawing exports and its stock brushes and colours.
#include "artwork.h"
#include "look_internal.h"
#include "plat/module.h"
#include "top_bitmaps.h"
#include "win32/user.h"

namespace look {

namespace {

HINSTANCE g_module = 0;
COLORREF g_colors[5];  // by index 1-4
HBRUSH g_brushes[4];   // by index 1-3

// A bitmap of the library, loaded for one call and deleted after it. Nothing to draw with
// (w, h = 0) when it cannot be loaded.
class LookBitmap {
public:
    explicit LookBitmap(UINT id) : bitmap_(LoadBitmapA(g_module, MAKEINTRESOURCEA(id))) {
        BITMAP bm{};
        if (bitmap_ && GetObjectA(bitmap_, sizeof(bm), &bm) == (int)sizeof(bm)) {
            w = bm.bmWidth;
            h = bm.bmHeight;
        }
    }
    ~LookBitmap() {
        if (bitmap_) DeleteObject(bitmap_);
    }
    LookBitmap(const LookBitmap&) = delete;
    LookBitmap& operator=(const LookBitmap&) = delete;

    // Copies the whole bitmap to the device point (x, y) of `dc`: the point and the size go
    // from device to logical units of `dc`, the source origin to those of the memory DC.
    void DrawAt(HDC dc, int x, int y) const {
        if (!w || !h) return;
        HDC mem = CreateCompatibleDC(dc);
        if (!mem) return;
        HGDIOBJ old = SelectObject(mem, bitmap_);
        // The size is an extent: both of its corners are converted, so that origins other
        // than (0, 0) move the picture but never change its size.
        POINT corners[2] = {{x, y}, {x + w, y + h}};
        DPtoLP(dc, corners, 2);
        POINT origin{0, 0};
        DPtoLP(mem, &origin, 1);
        BitBlt(dc, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, mem, origin.x,
               origin.y, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }

    int w = 0, h = 0;

private:
    HBITMAP bitmap_;
};

} // namespace

HINSTANCE Module() { return g_module; }

} // namespace look

using namespace look;

BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    g_module = module;
    if (reason == DLL_PROCESS_DETACH) {
        // The classes would outlive the code of their window procedure.
        UnregisterBorderClasses(module);
        return 1;
    }
    g_colors[VENEER_RGB_BLACK] = RGB(0, 0, 0);
    g_colors[VENEER_RGB_LTGRAY] = RGB(0xC0, 0xC0, 0xC0);
    g_colors[VENEER_RGB_GRAY] = RGB(0x80, 0x80, 0x80);
    g_colors[VENEER_RGB_WHITE] = RGB(0xFF, 0xFF, 0xFF);
    g_brushes[VENEER_BRUSH_WHITE] = (HBRUSH)GetStockObject(WHITE_BRUSH);
    g_brushes[VENEER_BRUSH_GRAY] = (HBRUSH)GetStockObject(GRAY_BRUSH);
    g_brushes[VENEER_BRUSH_LTGRAY] = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    RegisterBorderClasses(module); // a class that exists already simply fails
    return 1;
}

void WINAPI DrawSurfaceArea(HDC dc, const RECT* rect) {
    if (!rect) return;
    LookBitmap tile(kTile);
    if (!tile.w || !tile.h) return;
    tile.DrawAt(dc, 0, 0);
    const int64_t across = ((int64_t)rect->right - rect->left) < 0 ? (int64_t)rect->left - rect->right
                                                                    : (int64_t)rect->right - rect->left;
    const int64_t down = ((int64_t)rect->bottom - rect->top) < 0 ? (int64_t)rect->top - rect->bottom
                                                                  : (int64_t)rect->bottom - rect->top;
    for (int64_t i = 0; i <= across / tile.w; ++i)
        for (int64_t j = 0; j <= down / tile.h; ++j)
            tile.DrawAt(dc, (int)(rect->left + i * tile.w), (int)(rect->top + j * tile.h));
}

void WINAPI DrawTopBitmaps(HDC dc, const RECT* rect, UINT kind, UINT unused) {
    if (!rect) return;
    const bool at96 = TopBitmapsAt96();
    for (const TopBitmap& t : TopBitmapsOf(kind)) {
        LookBitmap b(t.Id(at96));
        const POINT at = t.Corner(*rect, at96, b.w);
        b.DrawAt(dc, at.x, at.y);
    }
}

HBRUSH WINAPI GetVeneerObject(UINT index) {
    const WORD i = LOWORD(index);
    return i >= VENEER_BRUSH_WHITE && i <= VENEER_BRUSH_LTGRAY ? g_brushes[i] : 0;
}

COLORREF WINAPI GetVeneerRGB(UINT index) {
    const WORD i = LOWORD(index);
    return i >= VENEER_RGB_BLACK && i <= VENEER_RGB_WHITE ? g_colors[i] : 0;
}

BOOL WINAPI GetVeneerMode(UINT value) { return LOWORD(value) == 1 ? 1 : 0; }

BOOL WINAPI FarEastWindowsDetected(void) {
    switch (LOWORD(GetSystemDefaultLCID())) {
    case 1054:                                // Thai
    case 1028: case 2052: case 3076: case 4100: // Chinese
    case 1042: case 2066:                     // Korean
    case 1041:                                // Japanese
        return 1;
    default:
        return 0;
    }
}

DECLARE_MODULE_WITH_RESOURCES("skinlook.DLL", LibMain, &kResources,
                              MODULE_EXPORT_FN(0, LibMain),
                              MODULE_EXPORT_FN(0, DrawSurfaceArea),
                              MODULE_EXPORT_FN(0, DrawTopBitmaps),
                              MODULE_EXPORT_FN(0, GetVeneerObject),
                              MODULE_EXPORT_FN(0, GetVeneerRGB),
                              MODULE_EXPORT_FN(0, GetVeneerMode),
                              MODULE_EXPORT_FN(0, FarEastWindowsDetected))
