// DefWindowProcA: what a window does with a message its procedure leaves alone.
#include <algorithm>
#include <cstring>

#include "controls/controls.h"
#include "user_internal.h"

namespace user {

namespace {

constexpr int kCaption = 18;
constexpr int kScrollSize = 16;

int HitTest(HWND hwnd, POINT pt) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w) return HTNOWHERE;
    RECT r = ScreenRect(w);
    if (!Contains(r, pt)) return HTNOWHERE;
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    RECT c = ScreenClientRect(w);
    if (Contains(c, pt)) return HTCLIENT;
    bool menu = !(w->style & WS_CHILD) && w->menu;
    RECT in = FrameInsets(w->style, w->exStyle, menu);
    int b = in.left;
    RECT inner{r.left + b, r.top + b, r.right - b, r.bottom - b};
    if (!Contains(inner, pt)) {
        if (!(w->style & WS_THICKFRAME)) return HTBORDER;
        bool left = pt.x < inner.left, right = pt.x >= inner.right, top = pt.y < inner.top, bottom = pt.y >= inner.bottom;
        if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        return left ? HTLEFT : HTRIGHT;
    }
    int y = inner.top;
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        if (pt.y < y + kCaption) {
            if (w->style & WS_SYSMENU) {
                if (pt.x >= inner.right - 16) return HTCLOSE;
                if (pt.x < inner.left + 16) return HTSYSMENU;
            }
            return HTCAPTION;
        }
        y += kCaption;
    }
    if (menu && pt.y < y + 18) return HTMENU;
    if ((w->style & WS_VSCROLL) && pt.x >= c.right && pt.x < c.right + kScrollSize && pt.y >= c.top && pt.y < c.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && pt.y >= c.bottom && pt.y < c.bottom + kScrollSize && pt.x >= c.left && pt.x < c.right)
        return HTHSCROLL;
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) return HTGROWBOX;
    return HTBORDER;
}

HWND ParentOf(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (w && (w->style & WS_CHILD) && w->parent) return w->parent->hwnd;
    return 0;
}

} // namespace

void SendNcPaint(HWND hwnd) { SendMessageA(hwnd, WM_NCPAINT, 1, 0); }

} // namespace user

using namespace user;

WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w || !r) return 0;
        RECT in = FrameInsets(w->style, w->exStyle, !(w->style & WS_CHILD) && w->menu);
        RECT c{r->left + in.left, r->top + in.top, r->right - in.right, r->bottom - in.bottom};
        if (w->style & WS_VSCROLL) c.right -= kScrollSize;
        if (w->style & WS_HSCROLL) c.bottom -= kScrollSize;
        c.right = std::max(c.right, c.left);
        c.bottom = std::max(c.bottom, c.top);
        *r = c;
        return 0;
    }
    case WM_NCHITTEST:
        return HitTest(hwnd, POINT{LoShort(lParam), HiShort(lParam)});
    case WM_NCPAINT:
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        return w && w->cls && w->cls->background ? 1 : 0;
    }
    case WM_SETTEXT: {
        bool top;
        {
            Lock lock;
            Window* w = LiveWindow(hwnd);
            if (!w) return FALSE;
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            top = IsTopLevel(w);
        }
        if (top) DirectoryUpdate(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0) return 0;
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return 0;
        size_t n = std::min(w->text.size(), (size_t)wParam - 1);
        memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        return w ? (LRESULT)w->text.size() : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND top;
            {
                Lock lock;
                Window* w = LiveWindow(hwnd);
                top = w ? TopLevelOf(w)->hwnd : 0;
            }
            if (top) PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_F1) PostMessageA(hwnd, WM_KEYF1, 0, 0);
        return 0;
    case WM_KEYF1: {
        HELPINFO hi{};
        hi.cbSize = sizeof hi;
        hi.iContextType = HELPINFO_WINDOW;
        {
            Lock lock;
            Window* w = LiveWindow(hwnd);
            if (!w) return 0;
            hi.iCtrlId = (int)w->id;
            hi.hItemHandle = hwnd;
            hi.MousePos = UserState().cursor;
        }
        SendMessageA(hwnd, WM_HELP, 0, (LPARAM)&hi);
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        if (HWND p = msg == WM_HELP ? GetParent(hwnd) : ParentOf(hwnd)) SendMessageA(p, msg, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT pt{LoShort(lParam), HiShort(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessageA(hwnd, WM_CONTEXTMENU, hwnd, MakeLParam(pt.x, pt.y));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessageA(hwnd, WM_CONTEXTMENU, hwnd, lParam);
        return 0;
    case WM_MOUSEACTIVATE:
        if (HWND p = ParentOf(hwnd)) {
            LRESULT r = SendMessageA(p, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        if (HWND p = ParentOf(hwnd))
            if (SendMessageA(p, WM_SETCURSOR, wParam, lParam)) return TRUE;
        int hit = LoShort(lParam);
        if (hit == HTCLIENT) {
            HCURSOR c;
            {
                Lock lock;
                Window* w = LiveWindow(hwnd);
                c = w && w->cls ? w->cls->cursor : 0;
            }
            if (!c) return FALSE;
            SetCursor(c);
            return TRUE;
        }
        if (hit == HTERROR) {
            UINT m = HIWORD(lParam);
            if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) MessageBeep(0);
            return FALSE;
        }
        SetCursor(kPredefinedCursorArrow);
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        RECT c;
        DWORD style;
        {
            Lock lock;
            Window* w = LiveWindow(hwnd);
            if (!w || !wp) return 0;
            c = w->client;
            style = w->style;
        }
        if (!(wp->flags & kSwpNoClientMove)) SendMessageA(hwnd, WM_MOVE, 0, MakeLParam(c.left, c.top));
        if (!(wp->flags & kSwpNoClientSize)) {
            WPARAM type = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessageA(hwnd, WM_SIZE, type, MakeLParam(c.right - c.left, c.bottom - c.top));
        }
        return 0;
    }
    case WM_NCLBUTTONDOWN:
        switch (wParam) {
        case HTCLOSE: SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam); break;
        case HTHSCROLL: WindowScrollBarClick(hwnd, SB_HORZ, POINT{LoShort(lParam), HiShort(lParam)}); break;
        case HTVSCROLL: WindowScrollBarClick(hwnd, SB_VERT, POINT{LoShort(lParam), HiShort(lParam)}); break;
        }
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return -1;
    }
    return 0;
}
