// Keyboard focus, activation, the foreground window and mouse capture. One focus and one
// active window for the process (the simulated user has one keyboard); GetFocus and
// GetActiveWindow answer only to the thread whose window it is, as on Windows.
#include "user_internal.h"

namespace user {

// Returns the window that was active before, or 0 when the handle names no window or a CBT hook
// refuses. The lock is dropped around hooks and SendMessageA so window procedures can call back
// in, which is why state is checked again after each such stretch.
HWND SetActiveInternal(HWND hwnd, bool mouse) {
    HWND old;
    bool iconicOld = false, iconicNew = false;
    {
        Lock lock;
        State& s = UserState();
        if (hwnd) {
            Window* w = CheckedWindow(hwnd);
            if (!w) return 0;
            w = TopLevelOf(w);
            hwnd = w->hwnd;
            iconicNew = (w->style & WS_MINIMIZE) != 0;
        }
        old = s.active;
        // Activating the window that is already active sends no messages and calls no hook.
        if (old == hwnd) return old;
        if (Window* o = LiveWindow(old)) iconicOld = (o->style & WS_MINIMIZE) != 0;
    }
    if (HaveHooks(WH_CBT)) {
        CBTACTIVATESTRUCT cas{mouse ? TRUE : FALSE, old};
        // A nonzero result from a CBT hook cancels the change before anything is sent.
        // Deactivation to 0 is never offered to the hook.
        if (hwnd && CallHooks(WH_CBT, HCBT_ACTIVATE, hwnd, (LPARAM)&cas)) return 0;
    }
    if (old && IsWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, iconicOld), hwnd);
    }
    {
        Lock lock;
        State& s = UserState();
        // The old window's WM_ACTIVATE handler may have destroyed the new window; if so, nothing
        // is changed and the old handle is returned.
        if (hwnd && !LiveWindow(hwnd)) return old;
        s.active = hwnd;
        if (hwnd) s.foreground = hwnd;
    }
    // When no window is left active, the focus is cleared as well.
    if (!hwnd) {
        SetFocusInternal(0);
        return old;
    }
    // SWP_NOACTIVATE raises the window without calling back into activation.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, iconicNew), old);
    TellShell(HSHELL_ACTIVATEWINDOW, hwnd);
    // The focus follows activation into the window when its procedure left it elsewhere.
    bool move;
    {
        Lock lock;
        State& s = UserState();
        Window* w = LiveWindow(hwnd);
        // The focus is moved only if the procedure did not activate some other window meanwhile,
        // and the focus is not already inside this one.
        move = w && s.active == hwnd && !IsWithin(LiveWindow(s.focus), w);
    }
    // A minimized window takes no focus, so the focus becomes 0.
    if (move) SetFocusInternal(iconicNew ? 0 : hwnd);
    return old;
}

// Returns the previous focus, or 0 for a bad handle or a refusal by a CBT hook. Focusing a child
// of an inactive top-level window activates that top-level window first.
HWND SetFocusInternal(HWND hwnd) {
    HWND old, top = 0, active;
    {
        Lock lock;
        State& s = UserState();
        old = s.focus;
        if (hwnd) {
            Window* w = CheckedWindow(hwnd);
            if (!w) return 0;
            top = TopLevelOf(w)->hwnd;
        }
        if (hwnd == old) return old;
        active = s.active;
    }
    if (HaveHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, hwnd, old)) return 0;
    if (hwnd && top != active) {
        SetActiveInternal(top, false);
        Lock lock;
        // Activation may already have moved the focus to hwnd, for example when hwnd is the
        // top-level window itself. Returning here avoids sending WM_SETFOCUS twice.
        if (UserState().focus == hwnd) return old;
        if (!LiveWindow(hwnd)) return old;
    }
    HWND prev;
    {
        Lock lock;
        State& s = UserState();
        // The focus is read again, since activation may have changed it after old was taken.
        prev = s.focus;
        s.focus = hwnd;
    }
    if (prev && IsWindow(prev)) SendMessageA(prev, WM_KILLFOCUS, hwnd, 0);
    {
        Lock lock;
        // If the WM_KILLFOCUS handler moved the focus elsewhere, hwnd gets no WM_SETFOCUS.
        if (UserState().focus != hwnd) return old;
    }
    if (hwnd) SendMessageA(hwnd, WM_SETFOCUS, prev, 0);
    return old;
}

// This acts only when gone is the active window. The owner is preferred, then the first usable
// child of the desktop. If neither qualifies, next stays 0 and everything is deactivated.
void ActivateOtherWindow(HWND gone) {
    HWND next = 0;
    {
        Lock lock;
        State& s = UserState();
        if (s.active != gone) return;
        Window* g = LiveWindow(gone);
        auto usable = [&](Window* c) {
            return c && c != g && (c->style & WS_VISIBLE) && !(c->style & (WS_DISABLED | WS_MINIMIZE)) &&
                   !c->destroying && !(c->exStyle & WS_EX_TOOLWINDOW);
        };
        if (g && usable(LiveWindow(g->owner))) next = g->owner;
        if (!next)
            for (Window* c : s.desktop->children)
                if (usable(c)) {
                    next = c->hwnd;
                    break;
                }
    }
    SetActiveInternal(next, false);
}

} // namespace user

using namespace user;

WINBASEAPI HWND WINAPI SetFocus(HWND hwnd) { return SetFocusInternal(hwnd); }

WINBASEAPI HWND WINAPI GetFocus(void) {
    Lock lock;
    Window* w = LiveWindow(UserState().focus);
    // The focus is process-wide, but only the thread that owns the focused window sees it; other
    // threads get 0.
    return w && w->tid == CurrentTid() ? w->hwnd : 0;
}

WINBASEAPI HWND WINAPI SetActiveWindow(HWND hwnd) { return SetActiveInternal(hwnd, false); }

WINBASEAPI HWND WINAPI GetActiveWindow(void) {
    Lock lock;
    Window* w = LiveWindow(UserState().active);
    return w && w->tid == CurrentTid() ? w->hwnd : 0;
}

WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    {
        Lock lock;
        if (!CheckedWindow(hwnd)) return FALSE;
    }
    SetActiveInternal(hwnd, false);
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w) return FALSE;
    // The foreground is set here too, because SetActiveInternal returns early without touching it
    // when the window was already active or a hook refused.
    UserState().foreground = TopLevelOf(w)->hwnd;
    return TRUE;
}

WINBASEAPI HWND WINAPI GetForegroundWindow(void) {
    Lock lock;
    // Unlike focus, the foreground window is reported to every thread.
    return LiveWindow(UserState().foreground) ? UserState().foreground : 0;
}

WINBASEAPI HWND WINAPI SetCapture(HWND hwnd) {
    HWND old;
    {
        Lock lock;
        if (!CheckedWindow(hwnd)) return 0;
        old = UserState().capture;
        UserState().capture = hwnd;
    }
    // The previous holder is told about the change, with the new holder in lParam, unless it is
    // the same window.
    if (old && old != hwnd && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
    return old;
}

WINBASEAPI HWND WINAPI GetCapture(void) {
    Lock lock;
    Window* w = LiveWindow(UserState().capture);
    return w && w->tid == CurrentTid() ? w->hwnd : 0;
}

WINBASEAPI BOOL WINAPI ReleaseCapture(void) {
    HWND old;
    {
        Lock lock;
        old = UserState().capture;
        UserState().capture = 0;
    }
    if (old && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    // Returns TRUE even when nothing held the capture.
    return TRUE;
}
