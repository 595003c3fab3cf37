// "STATIC": text, icons (SS_ICON: the text names an icon of the dialog's module) and bitmaps
// (SS_BITMAP likewise), both sized to their image, STM_SETIMAGE/STM_SETICON; owner-drawn
// statics; SS_NOTIFY makes it take the mouse and send STN_CLICKED.
#include <cstdlib>

#include "controls.h"
#include "plat/bitmap.h"

namespace user {

namespace {

struct Static {
    HANDLE image = 0;
    UINT imageType = IMAGE_BITMAP;
};

UINT Kind(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

// "#120" names resource 120.
LPCSTR ResourceName(const char* text, std::string& keep) {
    if (text && text[0] == '#') return MAKEINTRESOURCEA(strtoul(text + 1, nullptr, 10));
    keep = text ? text : "";
    return keep.c_str();
}

void FitImage(HWND hwnd, HANDLE image, UINT type) {
    DWORD style = StyleOf(hwnd);
    if (style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) return;
    SIZE size{0, 0};
    if (type == IMAGE_BITMAP) {
        PlatBitmapInfo info;
        if (!PlatGetBitmap(image, &info)) return;
        size = SIZE{info.width, info.height};
    } else {
        Lock lock;
        if (!IconSize(image, &size)) return;
    }
    SetWindowPos(hwnd, 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HANDLE SetImage(HWND hwnd, Static* s, UINT type, HANDLE image) {
    HANDLE old = s->image;
    s->image = image;
    s->imageType = type;
    if (image) FitImage(hwnd, image, type);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

} // namespace

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        NewControlState<Static>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Static* s = ControlState<Static>(hwnd);
    if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        UINT kind = Kind(hwnd);
        if ((kind == SS_ICON || kind == SS_BITMAP) && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) &&
            cs->lpszName[0]) {
            std::string keep;
            LPCSTR name = ResourceName(cs->lpszName, keep);
            HANDLE image = kind == SS_ICON ? LoadIconA(cs->hInstance, name) : LoadBitmapA(cs->hInstance, name);
            if (image && (s = ControlState<Static>(hwnd))) {
                s->image = image;
                s->imageType = kind == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
                FitImage(hwnd, image, s->imageType);
            }
        }
        return 0;
    }
    case STM_SETICON:
        return (LRESULT)SetImage(hwnd, s, IMAGE_ICON, (HANDLE)wParam);
    case STM_GETICON:
        return s->imageType == IMAGE_ICON ? (LRESULT)s->image : 0;
    case STM_SETIMAGE:
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON && wParam != IMAGE_CURSOR) return 0;
        return (LRESULT)SetImage(hwnd, s, (UINT)wParam, (HANDLE)lParam);
    case STM_GETIMAGE:
        return s->imageType == wParam ? (LRESULT)s->image : 0;
    case WM_NCHITTEST:
        return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (Kind(hwnd) == SS_OWNERDRAW) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            DrawItem(hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED, rc, 0);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace user
