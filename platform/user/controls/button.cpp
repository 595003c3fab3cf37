// "BUTTON": push and default push buttons, check boxes (two and three states, automatic or
// not), radio buttons (automatic ones keep one checked per group), group boxes, owner-drawn
// buttons. A click is a press and release of the left button inside it, the space bar, or
// BM_CLICK; it sends BN_CLICKED after the automatic state change.
#include "controls.h"

namespace user {

namespace {

struct Button {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
    HANDLE image = 0;
};

UINT TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool Checkable(UINT type) {
    switch (type) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: case BS_3STATE:
    case BS_AUTO3STATE:
        return true;
    }
    return false;
}

// The automatic radio buttons of the group around `hwnd`, between WS_GROUP marks among its
// siblings.
std::vector<HWND> RadioGroup(HWND hwnd) {
    std::vector<HWND> out;
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w || !w->parent) return out;
    auto& v = w->parent->children;
    size_t at = 0;
    while (at < v.size() && v[at] != w) ++at;
    if (at == v.size()) return out;
    size_t begin = at;
    while (begin > 0 && !(v[begin]->style & WS_GROUP)) --begin;
    size_t end = at + 1;
    while (end < v.size() && !(v[end]->style & WS_GROUP)) ++end;
    for (size_t i = begin; i < end; ++i)
        if (ClassIs(v[i], "BUTTON") && (v[i]->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) out.push_back(v[i]->hwnd);
    return out;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

void Click(HWND hwnd) {
    Button* b = ControlState<Button>(hwnd);
    if (!b) return;
    switch (TypeOf(hwnd)) {
    case BS_AUTOCHECKBOX:
        b->check = b->check ? BST_UNCHECKED : BST_CHECKED;
        Redraw(hwnd);
        break;
    case BS_AUTO3STATE:
        b->check = (b->check + 1) % 3;
        Redraw(hwnd);
        break;
    case BS_AUTORADIOBUTTON:
        for (HWND other : RadioGroup(hwnd))
            if (other != hwnd) SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
        if ((b = ControlState<Button>(hwnd))) b->check = BST_CHECKED;
        Redraw(hwnd);
        break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, Button* b, bool pushed) {
    if (b->pushed == pushed) return;
    b->pushed = pushed;
    Redraw(hwnd);
}

} // namespace

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        NewControlState<Button>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Button* b = ControlState<Button>(hwnd);
    if (!b) return DefWindowProcA(hwnd, msg, wParam, lParam);
    UINT type = TypeOf(hwnd);
    switch (msg) {
    case WM_GETDLGCODE:
        switch (type) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        }
        return DLGC_BUTTON;
    case BM_GETCHECK:
        return Checkable(type) ? b->check : BST_UNCHECKED;
    case BM_SETCHECK:
        if (!Checkable(type)) return 0;
        b->check = (type == BS_3STATE || type == BS_AUTO3STATE) ? (UINT)(wParam > 2 ? 2 : wParam) : (wParam ? 1u : 0u);
        Redraw(hwnd);
        return 0;
    case BM_GETSTATE:
        return (Checkable(type) ? b->check : 0) | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, b, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        Lock lock;
        if (Window* w = LiveWindow(hwnd)) w->style = (w->style & ~BS_TYPEMASK) | ((DWORD)wParam & BS_TYPEMASK);
        lock.unlock();
        if (lParam) Redraw(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (!IsWindowEnabled(hwnd)) return 0;
        SetPushed(hwnd, b, true);
        if ((b = ControlState<Button>(hwnd))) SetPushed(hwnd, b, false);
        Click(hwnd);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = b->image;
        b->image = (HANDLE)lParam;
        Redraw(hwnd);
        return (LRESULT)old;
    }
    case BM_GETIMAGE:
        return (LRESULT)b->image;
    case WM_NCHITTEST:
        return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        if (msg == WM_LBUTTONDBLCLK && (StyleOf(hwnd) & BS_NOTIFY)) NotifyParent(hwnd, BN_DOUBLECLICKED);
        if (!(b = ControlState<Button>(hwnd))) return 0;
        SetFocus(hwnd);
        SetCapture(hwnd);
        if (!(b = ControlState<Button>(hwnd))) return 0;
        b->tracking = true;
        SetPushed(hwnd, b, true);
        return 0;
    case WM_MOUSEMOVE:
        if (b->tracking) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            SetPushed(hwnd, b, Contains(rc, POINT{LoShort(lParam), HiShort(lParam)}));
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!b->tracking) return 0;
        b->tracking = false;
        bool pushed = b->pushed;
        SetPushed(hwnd, b, false);
        ReleaseCapture();
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (pushed && Contains(rc, POINT{LoShort(lParam), HiShort(lParam)})) Click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (b->tracking) {
            b->tracking = false;
            SetPushed(hwnd, b, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX) SetPushed(hwnd, b, true);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && b->pushed) {
            SetPushed(hwnd, b, false);
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        b->focused = true;
        Redraw(hwnd);
        if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focused = false;
        if (b->pushed) SetPushed(hwnd, b, false);
        Redraw(hwnd);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return msg == WM_SETTEXT ? r : 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (type == BS_OWNERDRAW) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            UINT state = (b->pushed ? ODS_SELECTED : 0) | (b->focused ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            DrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, rc, 0);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace user
