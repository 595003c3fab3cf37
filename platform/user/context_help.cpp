// Context help: the help mode that a caption's help button starts (SC_CONTEXTHELP), the
// WM_HELP that a click in it sends, and the help context ids of windows.
#include "user_internal.h"

namespace user {

namespace {

// Help mode finds disabled controls and static texts too: the user points at a label or a
// greyed control to ask what it is. A group box only where nothing it frames lies.
Seen HelpSees(const Window* w) { return IsGroupBox(w) ? Seen::Fallback : Seen::Found; }

// The innermost window under the point, when it lies in the top-level window of `helpWindow`.
HWND HelpTarget(HWND helpWindow, POINT pt) {
    Lock lock;
    Window* top = LiveWindow(helpWindow);
    Window* w = top ? WindowAtLocked(pt, HelpSees) : nullptr;
    return w && TopLevelOf(w) == TopLevelOf(top) ? w->hwnd : 0;
}

// WM_HELP to the window clicked; a control's default passes it on to its dialog.
void AskForHelp(HWND target, POINT pt) {
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    hi.hItemHandle = target;
    hi.MousePos = pt;
    const bool live = WithWindow(target, false, [&](Window& w) {
        hi.iCtrlId = (w.style & WS_CHILD) ? (int)w.id : 0;
        hi.dwContextId = w.helpContextId;
        return true;
    });
    if (live) SendMessageA(target, WM_HELP, 0, (LPARAM)&hi);
}

bool IsButtonPress(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK:
        return true;
    }
    return false;
}

bool IsMouseMessage(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

} // namespace

// The mode lasts until a press of a mouse button, Escape, or the capture going elsewhere;
// only a press of the left button asks for help. The mouse's other messages are the mode's
// own; everything else is dispatched as usual meanwhile. A press is taken wherever it was
// queued: one that came before the capture was set counts too.
void ContextHelpMode(HWND hwnd) {
    SetCapture(hwnd);
    SetCursor(kPredefinedCursorHelp);
    MSG m;
    while (GetCapture() == hwnd) {
        if (!GetMessageA(&m, 0, 0, 0)) {
            PostQuitMessage((int)m.wParam);
            break;
        }
        if (IsButtonPress(m.message)) {
            ReleaseCapture();
            const bool left = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                              m.message == WM_NCLBUTTONDOWN || m.message == WM_NCLBUTTONDBLCLK;
            if (HWND target = left ? HelpTarget(hwnd, m.pt) : 0) AskForHelp(target, m.pt);
            break;
        }
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
        if (IsMouseMessage(m.message)) {
            SetCursor(kPredefinedCursorHelp);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    SetCursor(kPredefinedCursorArrow);
}

} // namespace user

using namespace user;

WINBASEAPI BOOL WINAPI SetWindowContextHelpId(HWND hwnd, DWORD id) {
    return WithWindow(hwnd, FALSE, [&](Window& w) {
        w.helpContextId = id;
        return TRUE;
    });
}

WINBASEAPI DWORD WINAPI GetWindowContextHelpId(HWND hwnd) {
    return WithWindow(hwnd, (DWORD)0, [](Window& w) { return w.helpContextId; });
}
