// "STATIC": text, icons (SS_ICON: the text names an icon of the dialog's module) and bitmaps
// (SS_BITMAP likewise), both sized to their image, STM_SETIMAGE/STM_SETICON; owner-drawn
// statics; SS_NOTIFY makes it take the mouse and send STN_CLICKED.
#include <cstdlib>

#include "controls.h"
#include "plat/bitmap.h"

namespace user {

namespace {
namespace static_control {

// image is 0 when the static holds none, and imageType says which IMAGE_* kind image is.
struct Static {
    HANDLE image = 0;
    UINT imageType = IMAGE_BITMAP;
};

// Kind is the low type bits of the style, such as SS_ICON, SS_BITMAP or SS_OWNERDRAW.
UINT Kind(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

// "#120" names resource 120.
LPCSTR ResourceName(const char* text, std::string& keep) {
    // strtoul stops at the first non-digit, so "#12a" names resource 12. Any other text, with null
    // read as "", is copied into keep, and the pointer returned stays valid only while keep lives.
    if (text && text[0] == '#') return MAKEINTRESOURCEA(strtoul(text + 1, nullptr, 10));
    keep = text ? text : "";
    return keep.c_str();
}

void FitImage(HWND hwnd, HANDLE image, UINT type) {
    DWORD style = StyleOf(hwnd);
    // SS_CENTERIMAGE or SS_REALSIZEIMAGE keeps the control's size, and a size that cannot be read
    // also leaves it alone.
    if (style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) return;
    SIZE size{0, 0};
    if (type == IMAGE_BITMAP) {
        PlatBitmapInfo info;
        if (!PlatGetBitmap(image, &info)) return;
        size = SIZE{info.width, info.height};
    } else {
        // Icons and cursors are measured with IconSize under the lock, and bitmaps with
        // PlatGetBitmap.
        Lock lock;
        if (!IconSize(image, &size)) return;
    }
    // The control takes the image's size in pixels and keeps its place.
    SetWindowPos(hwnd, 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HANDLE SetImage(HWND hwnd, Static* s, UINT type, HANDLE image) {
    HANDLE old = s->image;
    s->image = image;
    s->imageType = type;
    // A null image clears the static without resizing it, but it is still repainted. The old
    // handle is returned to the caller.
    if (image) FitImage(hwnd, image, type);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

// ---- the messages ------------------------------------------------------------------------------------

using Call = ControlCall<Static>;

// SS_ICON and SS_BITMAP load their image by the name in the creation text.
LRESULT OnCreate(Call& c) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(c.lParam);
    UINT kind = c.style & SS_TYPEMASK;
    // Only a string name loads an image. An integer resource id, an empty text or a type other
    // than SS_ICON or SS_BITMAP loads nothing.
    if ((kind != SS_ICON && kind != SS_BITMAP) || !cs || !cs->lpszName || IS_INTRESOURCE(cs->lpszName) ||
        !cs->lpszName[0])
        return 0;
    std::string keep;
    LPCSTR name = ResourceName(cs->lpszName, keep);
    HANDLE image = kind == SS_ICON ? LoadIconA(cs->hInstance, name) : LoadBitmapA(cs->hInstance, name);
    // The state is read again after the load, and a failed Refresh drops the image.
    if (image && c.Refresh()) {
        c.state->image = image;
        c.state->imageType = kind == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        FitImage(c.hwnd, image, c.state->imageType);
    }
    return 0;
}

LRESULT OnSetIcon(Call& c) { return (LRESULT)SetImage(c.hwnd, c.state, IMAGE_ICON, (HANDLE)c.wParam); }

// An icon is returned only when the stored image is one, so after a bitmap is set this gives 0.
LRESULT OnGetIcon(Call& c) { return c.state->imageType == IMAGE_ICON ? (LRESULT)c.state->image : 0; }

LRESULT OnSetImage(Call& c) {
    // A type other than bitmap, icon or cursor answers 0 and keeps the current image.
    if (c.wParam != IMAGE_BITMAP && c.wParam != IMAGE_ICON && c.wParam != IMAGE_CURSOR) return 0;
    return (LRESULT)SetImage(c.hwnd, c.state, (UINT)c.wParam, (HANDLE)c.lParam);
}

// This answers only when the stored type equals the requested one.
LRESULT OnGetImage(Call& c) { return c.state->imageType == c.wParam ? (LRESULT)c.state->image : 0; }

// Without SS_NOTIFY the mouse goes through to what lies beneath.
LRESULT OnNcHitTest(Call& c) { return (c.style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT; }

LRESULT OnLButtonDown(Call& c) {
    // A double click sends STN_DBLCLK and a single press sends STN_CLICKED, and both need
    // SS_NOTIFY.
    if (c.style & SS_NOTIFY) NotifyParent(c.hwnd, c.msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
    return 0;
}

LRESULT OnEnable(Call& c) {
    // A nonzero wParam means enabled. The static is repainted either way so its greyed look
    // follows.
    if (c.style & SS_NOTIFY) NotifyParent(c.hwnd, c.wParam ? STN_ENABLE : STN_DISABLE);
    InvalidateRect(c.hwnd, nullptr, TRUE);
    return 0;
}

LRESULT OnGetDlgCode(Call&) { return DLGC_STATIC; }

LRESULT OnSetText(Call& c) {
    // Default stores the text, and the repaint then shows it.
    LRESULT r = c.Default();
    InvalidateRect(c.hwnd, nullptr, TRUE);
    return r;
}

// An owner-drawn static has its parent draw it.
LRESULT OnPaint(Call& c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(c.hwnd, &ps);
    const Static s = *c.state;
    if (Kind(c.hwnd) == SS_OWNERDRAW) {
        RECT rc;
        GetClientRect(c.hwnd, &rc);
        // The owner-drawn path runs even when BeginPaint gives no DC, and DrawItem gets
        // ODS_DISABLED when the window is disabled.
        DrawItem(c.hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, IsWindowEnabled(c.hwnd) ? 0 : ODS_DISABLED, rc, 0);
    } else if (dc) {
        PaintStatic(c.hwnd, dc, s.image, s.imageType);
    }
    EndPaint(c.hwnd, &ps);
    return 0;
}

const ControlHandler<Static> kStaticMessages[] = {
    {WM_CREATE, OnCreate},
    {STM_SETICON, OnSetIcon},
    {STM_GETICON, OnGetIcon},
    {STM_SETIMAGE, OnSetImage},
    {STM_GETIMAGE, OnGetImage},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_ENABLE, OnEnable},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETTEXT, OnSetText},
    {WM_PAINT, OnPaint},
    {WM_SETFONT, OnSetFont<Static>},
    {WM_GETFONT, OnGetFont<Static>},
};

} // namespace static_control
} // namespace

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ControlProc(static_control::kStaticMessages, 0, hwnd, msg, wParam, lParam);
}

} // namespace user
