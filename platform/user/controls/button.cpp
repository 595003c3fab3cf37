// "BUTTON": push and default push buttons, check boxes (two and three states, automatic or
// not), radio buttons (automatic ones keep one checked per group), group boxes, owner-drawn
// buttons. A click is a press and release of the left button inside it, the space bar, or
// BM_CLICK; it sends BN_CLICKED after the automatic state change.
#include <algorithm>
#include <utility>

#include "controls.h"

namespace user {

namespace {
namespace button_control {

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

// ---- the messages ------------------------------------------------------------------------------------

using Call = ControlCall<Button>;

UINT TypeOf(const Call& c) { return c.style & BS_TYPEMASK; }

LRESULT OnGetDlgCode(Call& c) {
    switch (TypeOf(c)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    }
    return DLGC_BUTTON;
}

LRESULT OnGetCheck(Call& c) { return Checkable(TypeOf(c)) ? c.state->check : BST_UNCHECKED; }

// Three-state buttons take 0, 1 and 2 (more is 2), the others checked or not.
LRESULT OnSetCheck(Call& c) {
    UINT type = TypeOf(c);
    if (!Checkable(type)) return 0;
    bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
    c.state->check = threeState ? (UINT)std::min<WPARAM>(c.wParam, 2) : (c.wParam ? 1u : 0u);
    Redraw(c.hwnd);
    return 0;
}

LRESULT OnGetState(Call& c) {
    const Button* b = c.state;
    return (Checkable(TypeOf(c)) ? b->check : 0) | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
}

LRESULT OnSetState(Call& c) {
    SetPushed(c.hwnd, c.state, c.wParam != 0);
    return 0;
}

LRESULT OnSetStyle(Call& c) {
    {
        Lock lock;
        if (Window* w = LiveWindow(c.hwnd)) w->style = (w->style & ~BS_TYPEMASK) | ((DWORD)c.wParam & BS_TYPEMASK);
    }
    if (c.lParam) Redraw(c.hwnd);
    return 0;
}

LRESULT OnClick(Call& c) {
    if (!IsWindowEnabled(c.hwnd)) return 0;
    SetPushed(c.hwnd, c.state, true);
    if (c.Refresh()) SetPushed(c.hwnd, c.state, false);
    Click(c.hwnd);
    return 0;
}

LRESULT OnSetImage(Call& c) {
    HANDLE old = std::exchange(c.state->image, (HANDLE)c.lParam);
    Redraw(c.hwnd);
    return (LRESULT)old;
}

LRESULT OnGetImage(Call& c) { return (LRESULT)c.state->image; }

// A group box lets the mouse through to what lies beneath.
LRESULT OnNcHitTest(Call& c) { return TypeOf(c) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT; }

// ---- the simulated user ---------------------------------------------------------------------------

// A press takes the focus and the capture and pushes the button until the release.
LRESULT OnLButtonDown(Call& c) {
    if (TypeOf(c) == BS_GROUPBOX) return 0;
    if (c.msg == WM_LBUTTONDBLCLK && (c.style & BS_NOTIFY)) NotifyParent(c.hwnd, BN_DOUBLECLICKED);
    if (!c.Refresh()) return 0;
    SetFocus(c.hwnd);
    SetCapture(c.hwnd);
    if (!c.Refresh()) return 0;
    c.state->tracking = true;
    SetPushed(c.hwnd, c.state, true);
    return 0;
}

bool InClient(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return Contains(rc, POINT{LoShort(lParam), HiShort(lParam)});
}

LRESULT OnMouseMove(Call& c) {
    if (c.state->tracking) SetPushed(c.hwnd, c.state, InClient(c.hwnd, c.lParam));
    return 0;
}

// A release over the pushed button clicks it.
LRESULT OnLButtonUp(Call& c) {
    Button* b = c.state;
    if (!b->tracking) return 0;
    b->tracking = false;
    bool pushed = b->pushed;
    SetPushed(c.hwnd, b, false);
    ReleaseCapture();
    if (pushed && InClient(c.hwnd, c.lParam)) Click(c.hwnd);
    return 0;
}

LRESULT OnCaptureChanged(Call& c) {
    if (c.state->tracking) {
        c.state->tracking = false;
        SetPushed(c.hwnd, c.state, false);
    }
    return 0;
}

// The space bar pushes the button; letting go of it clicks.
LRESULT OnKeyDown(Call& c) {
    if (c.wParam == VK_SPACE && TypeOf(c) != BS_GROUPBOX) SetPushed(c.hwnd, c.state, true);
    return 0;
}

LRESULT OnKeyUp(Call& c) {
    if (c.wParam == VK_SPACE && c.state->pushed) {
        SetPushed(c.hwnd, c.state, false);
        Click(c.hwnd);
    }
    return 0;
}

LRESULT OnSetFocus(Call& c) {
    c.state->focused = true;
    Redraw(c.hwnd);
    if (c.style & BS_NOTIFY) NotifyParent(c.hwnd, BN_SETFOCUS);
    return 0;
}

LRESULT OnKillFocus(Call& c) {
    c.state->focused = false;
    if (c.state->pushed) SetPushed(c.hwnd, c.state, false);
    Redraw(c.hwnd);
    if (GetCapture() == c.hwnd) ReleaseCapture();
    if (c.style & BS_NOTIFY) NotifyParent(c.hwnd, BN_KILLFOCUS);
    return 0;
}

// Enabling and a new text change the face.
LRESULT OnFaceChange(Call& c) {
    LRESULT r = c.Default();
    Redraw(c.hwnd);
    return c.msg == WM_SETTEXT ? r : 0;
}

// An owner-drawn button has its parent draw it.
LRESULT OnPaint(Call& c) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(c.hwnd, &ps);
    const Button b = *c.state;
    const bool enabled = IsWindowEnabled(c.hwnd) != 0;
    if (TypeOf(c) == BS_OWNERDRAW) {
        RECT rc;
        GetClientRect(c.hwnd, &rc);
        UINT state = (b.pushed ? ODS_SELECTED : 0) | (b.focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        DrawItem(c.hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, rc, 0);
    } else if (dc) {
        PaintButton(c.hwnd, dc, ButtonFace{TypeOf(c), c.style, b.check, b.pushed, b.focused, enabled});
    }
    EndPaint(c.hwnd, &ps);
    return 0;
}

const ControlHandler<Button> kButtonMessages[] = {
    {WM_GETDLGCODE, OnGetDlgCode},
    {BM_GETCHECK, OnGetCheck},
    {BM_SETCHECK, OnSetCheck},
    {BM_GETSTATE, OnGetState},
    {BM_SETSTATE, OnSetState},
    {BM_SETSTYLE, OnSetStyle},
    {BM_CLICK, OnClick},
    {BM_SETIMAGE, OnSetImage},
    {BM_GETIMAGE, OnGetImage},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_KEYDOWN, OnKeyDown},
    {WM_KEYUP, OnKeyUp},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_ENABLE, OnFaceChange},
    {WM_SETTEXT, OnFaceChange},
    {WM_PAINT, OnPaint},
    {WM_SETFONT, OnSetFont<Button>},
    {WM_GETFONT, OnGetFont<Button>},
};

} // namespace button_control
} // namespace

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ControlProc(button_control::kButtonMessages, 0, hwnd, msg, wParam, lParam);
}

} // namespace user
