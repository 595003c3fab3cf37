// Windows: creation and destruction, the window and class words, text, geometry with a
// simple deterministic frame, parent and owner, z-order, showing and enabling.
//
// The frame: a sizing border is 4 pixels, a dialog frame 3 (WS_DLGFRAME, WS_CAPTION or
// WS_EX_DLGMODALFRAME), a thin border 1; a caption adds 18 pixels at the top, a menu bar 18
// more, WS_EX_CLIENTEDGE 2 on every side, WS_EX_STATICEDGE 1; the window's own scroll bars
// take 16 pixels of the client area. A minimised window lies at (-32000, -32000), 160 x 24,
// with an empty client area.
#include <algorithm>
#include <cstring>

#include <strings.h>

#include "user_internal.h"

namespace user {

namespace {

constexpr int kCaption = 18;
constexpr int kMenuBar = 18;
constexpr int kScrollSize = 16;

void Unlink(Window* w) {
    if (!w->parent) return;
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

bool IsTopmostBand(const Window* w) { return IsTopLevel(w) && (w->exStyle & WS_EX_TOPMOST); }

// Links a window among its siblings. Top-level windows keep topmost ones first.
void LinkAfter(Window* w, HWND after) {
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    bool top = IsTopLevel(w);
    if (top && after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (top && (after == HWND_NOTOPMOST || after == HWND_BOTTOM)) w->exStyle &= ~WS_EX_TOPMOST;
    // First place of the window's band, and the end of it.
    size_t bandStart = 0, bandEnd = v.size();
    if (top) {
        size_t firstNormal = 0;
        while (firstNormal < v.size() && IsTopmostBand(v[firstNormal])) ++firstNormal;
        if (IsTopmostBand(w)) bandEnd = firstNormal;
        else bandStart = firstNormal;
    }
    size_t pos;
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        pos = bandStart;
    } else if (after == HWND_BOTTOM) {
        pos = bandEnd;
    } else {
        pos = bandStart;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i]->hwnd == after) pos = i + 1;
        pos = std::clamp(pos, bandStart, bandEnd);
    }
    v.insert(v.begin() + (ptrdiff_t)pos, w);
}

// Asks the window for its client area (WM_NCCALCSIZE) for a window rectangle in parent
// coordinates.
RECT CalcClient(HWND hwnd, const RECT& windowRect) {
    bool minimized;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return windowRect;
        minimized = (w->style & WS_MINIMIZE) != 0;
    }
    if (minimized) return RECT{windowRect.left, windowRect.top, windowRect.left, windowRect.top};
    RECT r = windowRect;
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&r);
    return r;
}

void DestroyOwned(HWND owner) {
    std::vector<HWND> owned;
    {
        Lock lock;
        for (Window* c : UserState().desktop->children)
            if (c->owner == owner && !c->destroying) owned.push_back(c->hwnd);
    }
    for (HWND h : owned) DestroyWindow(h);
}

void SendDestroyMessages(HWND hwnd) {
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return;
        for (Window* c : w->children) kids.push_back(c->hwnd);
    }
    for (HWND k : kids) SendDestroyMessages(k);
}

void FreeWindowTree(HWND hwnd, bool tell = true) {
    std::vector<HWND> kids;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return;
        for (Window* c : w->children) kids.push_back(c->hwnd);
    }
    for (HWND k : kids) FreeWindowTree(k, tell);
    if (tell) SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    bool topLevel;
    HMENU menu = 0;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return;
        State& s = UserState();
        topLevel = IsTopLevel(w);
        if (topLevel) menu = w->menu;
        Unlink(w);
        for (Window* c : w->children) c->parent = nullptr; // already gone
        s.windows.Remove(hwnd, HandleKind::Window);
        KillWindowTimersLocked(hwnd);
        PurgeWindowMessagesLocked(hwnd);
        if (s.focus == hwnd) s.focus = 0;
        if (s.active == hwnd) s.active = 0;
        if (s.foreground == hwnd) s.foreground = 0;
        if (s.capture == hwnd) s.capture = 0;
        if (s.lastButtonWindow == hwnd) s.lastButtonWindow = 0;
        for (auto it = s.hotKeys.begin(); it != s.hotKeys.end();) {
            if (it->hwnd == hwnd) it = s.hotKeys.erase(it);
            else ++it;
        }
        if (w->cls) --w->cls->windows;
        if (w->ctl && w->ctlFree) w->ctlFree(w->ctl);
        delete w->dlg;
        delete w;
    }
    RemoveWindowHotKeys(hwnd);
    if (topLevel) DirectoryRemove(hwnd);
    if (menu) DestroyMenu(menu);
}

HWND DefaultOwnerOrParent(const Window* w) {
    if (w->style & WS_CHILD) return w->parent ? w->parent->hwnd : 0;
    return w->owner;
}

} // namespace

RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
    int b = 0;
    if (style & WS_THICKFRAME) b = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) b = 3;
    else if (style & WS_BORDER) b = 1;
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (exStyle & WS_EX_STATICEDGE) b += 1;
    RECT r{b, b, b, b};
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
    if (menu) r.top += kMenuBar;
    return r;
}

bool IsTopLevel(const Window* w) { return w->parent && w->parent == UserState().desktop; }

Window* TopLevelOf(Window* w) {
    while (w && w->parent && w->parent != UserState().desktop) w = w->parent;
    return w;
}

bool IsVisibleLocked(const Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

POINT ClientOrigin(const Window* w) {
    POINT p{0, 0};
    for (const Window* x = w; x && x->parent; x = x->parent) {
        p.x += x->client.left;
        p.y += x->client.top;
        // the parent's client origin is added on the next step
    }
    return p;
}

RECT ScreenRect(const Window* w) {
    POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
    return Offset(w->rect, o.x, o.y);
}

RECT ScreenClientRect(const Window* w) {
    POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
    return Offset(w->client, o.x, o.y);
}

bool ClassIs(const Window* w, const char* name) { return w->cls && strcasecmp(w->cls->name.c_str(), name) == 0; }

void SendParentNotify(HWND hwnd, UINT event, LPARAM lParam) {
    // Goes to the parent and on up through the ancestors, as long as each is a child
    // window that lets its parents know.
    HWND cur = hwnd;
    for (;;) {
        HWND parent;
        LPARAM l = lParam;
        WPARAM wp;
        {
            Lock lock;
            Window* w = LiveWindow(cur);
            if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent ||
                w->parent == UserState().desktop)
                return;
            parent = w->parent->hwnd;
            Window* orig = LiveWindow(hwnd);
            wp = MAKEWPARAM(event, orig ? (WORD)orig->id : 0);
            if (event >= WM_MOUSEFIRST && event <= WM_MOUSELAST) {
                POINT o = ClientOrigin(w->parent);
                l = MakeLParam(LoShort(lParam) - o.x, HiShort(lParam) - o.y);
            }
        }
        SendMessageA(parent, WM_PARENTNOTIFY, wp, l);
        cur = parent;
    }
}

void DestroyThreadWindows(DWORD tid) {
    std::vector<HWND> mine;
    {
        Lock lock;
        for (Window* c : UserState().desktop->children)
            if (c->tid == tid) mine.push_back(c->hwnd);
    }
    for (HWND h : mine) DestroyWindow(h);
}

} // namespace user

using namespace user;

// ---- creation and destruction --------------------------------------------------------------------

WINBASEAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance,
                                       LPVOID param) {
    ProgramInstance();
    HWND hwnd;
    std::string classMenu;
    UINT classMenuId = 0;
    bool topLevel;
    {
        Lock lock;
        State& s = UserState();
        Class* cls = FindClassLocked(className, instance);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return 0;
        }
        Window* parent;
        HWND owner = 0;
        if (style & WS_CHILD) {
            parent = parentHandle ? LiveWindow(parentHandle) : nullptr;
            if (!parent) {
                SetLastError(parentHandle ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
                return 0;
            }
        } else {
            parent = s.desktop;
            if (parentHandle) {
                Window* o = LiveWindow(parentHandle);
                if (!o) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return 0;
                }
                owner = o == s.desktop ? 0 : TopLevelOf(o)->hwnd;
            }
        }
        // Overlapped windows may leave place and size to the system: cascaded from the
        // work area's corner, three quarters of it in size.
        if (!(style & (WS_CHILD | WS_POPUP))) {
            if (x == CW_USEDEFAULT) {
                int step = 26 * (s.defaultPosCount++ % 8);
                x = s.workArea.left + step;
                y = s.workArea.top + step;
            }
            if (width == CW_USEDEFAULT) {
                width = (s.workArea.right - s.workArea.left) * 3 / 4;
                height = (s.workArea.bottom - s.workArea.top) * 3 / 4;
            }
        } else {
            if (x == CW_USEDEFAULT) x = y = 0;
            if (width == CW_USEDEFAULT) width = height = 0;
        }
        if (width < 0) width = 0;
        if (height < 0) height = 0;

        auto q = CurrentQueue();
        Window* w = new Window;
        hwnd = NewWindowHandle();
        w->hwnd = hwnd;
        w->cls = cls;
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->exStyle = exStyle;
        w->proc = cls->proc;
        w->instance = instance;
        w->parent = parent;
        w->owner = owner;
        w->rect = RECT{x, y, x + width, y + height};
        w->client = w->rect;
        w->normalRect = w->rect;
        w->queue = q;
        w->tid = q->tid;
        w->extra.assign((size_t)(cls->wndExtra + 3) / 4, 0);
        if (style & WS_CHILD) w->id = (LONG_PTR)menu;
        else w->menu = menu;
        if (!(style & WS_CHILD) && !menu) {
            classMenu = cls->menuName;
            classMenuId = cls->menuId;
        }
        ++cls->windows;
        s.windows.Put(hwnd, w);
        // Children join their siblings at the bottom (the order of creation is the tab
        // order); top-level windows at the top.
        LinkAfter(w, (style & WS_CHILD) ? HWND_BOTTOM : ((exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP));
        topLevel = IsTopLevel(w);
    }
    if (!classMenu.empty() || classMenuId) {
        HMENU m = LoadMenuA(instance, classMenuId ? MAKEINTRESOURCEA(classMenuId) : classMenu.c_str());
        Lock lock;
        if (Window* w = LiveWindow(hwnd)) w->menu = m;
    }

    CREATESTRUCTA cs{param, instance, menu, parentHandle, height, width, y, x, (LONG)style, windowName, className, exStyle};
    if (HaveHooks(WH_CBT)) {
        CBT_CREATEWNDA cbt{&cs, HWND_TOP};
        if (CallHooks(WH_CBT, HCBT_CREATEWND, hwnd, (LPARAM)&cbt)) {
            FreeWindowTree(hwnd, false); // it never heard of itself: no messages
            return 0;
        }
    }
    if (!(style & (WS_CHILD | WS_POPUP)) || (style & WS_THICKFRAME)) {
        MINMAXINFO mmi{};
        {
            Lock lock;
            State& s = UserState();
            mmi.ptMaxSize = POINT{s.screenW, s.screenH};
            mmi.ptMaxTrackSize = POINT{s.screenW + 8, s.screenH + 8};
            mmi.ptMinTrackSize = POINT{112, 27};
        }
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    }
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        FreeWindowTree(hwnd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RECT wr;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return 0;
        wr = w->rect;
    }
    RECT client = CalcClient(hwnd, wr);
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return 0;
        w->client = client;
    }
    if (SendMessageA(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RECT c;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return 0;
        w->created = true;
        c = w->client;
    }
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(c.right - c.left, c.bottom - c.top));
    SendMessageA(hwnd, WM_MOVE, 0, MakeLParam(c.left, c.top));
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY)) SendParentNotify(hwnd, WM_CREATE, (LPARAM)hwnd);
    if (!IsWindow(hwnd)) return 0;
    if (topLevel) DirectoryUpdate(hwnd);
    if (style & WS_VISIBLE) {
        int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
        ShowWindow(hwnd, cmd);
    } else if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        {
            Lock lock;
            if (Window* w = LiveWindow(hwnd)) w->style |= WS_VISIBLE; // ShowWindow hides it again
        }
        ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED);
        ShowWindow(hwnd, SW_HIDE);
    }
    return IsWindow(hwnd) ? hwnd : 0;
}

WINBASEAPI BOOL WINAPI DestroyWindow(HWND hwnd) {
    bool child;
    HWND parent = 0;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        if (w == UserState().desktop || w->tid != CurrentTid()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        child = (w->style & WS_CHILD) != 0;
        if (child && w->parent) parent = w->parent->hwnd;
    }
    if (HaveHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, hwnd, 0)) return FALSE;
    if (child) SendParentNotify(hwnd, WM_DESTROY, (LPARAM)hwnd);
    else DestroyOwned(hwnd);
    if (!IsWindow(hwnd)) return TRUE;

    bool visible, active, focusInside;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w || w->destroying) return TRUE;
        visible = (w->style & WS_VISIBLE) != 0;
        State& s = UserState();
        active = s.active == hwnd;
        Window* f = LiveWindow(s.focus);
        focusInside = false;
        for (Window* x = f; x; x = x->parent)
            if (x == w) focusInside = true;
    }
    if (visible)
        SetWindowPos(hwnd, 0, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    if (focusInside && child && parent) SetFocusInternal(parent);
    if (active) ActivateOtherWindow(hwnd);
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return TRUE;
        std::vector<Window*> stack{w};
        while (!stack.empty()) {
            Window* x = stack.back();
            stack.pop_back();
            x->destroying = true;
            for (Window* c : x->children) stack.push_back(c);
        }
        State& s = UserState();
        Window* f = LiveWindow(s.focus);
        for (Window* x = f; x; x = x->parent)
            if (x == w) s.focus = 0;
    }
    SendDestroyMessages(hwnd);
    FreeWindowTree(hwnd);
    std::vector<HWND> changed;
    {
        Lock lock;
        changed = RecomputeRegionsLocked();
    }
    NotifyChanges(changed);
    return TRUE;
}

WINBASEAPI BOOL WINAPI IsWindow(HWND hwnd) {
    Lock lock;
    return LiveWindow(hwnd) != nullptr;
}

WINBASEAPI BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w && IsVisibleLocked(w);
}

WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w && !(w->style & WS_DISABLED);
}

WINBASEAPI BOOL WINAPI IsIconic(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

WINBASEAPI BOOL WINAPI IsZoomed(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Lock lock;
    Window* p = LiveWindow(parent);
    Window* w = LiveWindow(hwnd);
    if (!p || !w) return FALSE;
    while (w && (w->style & WS_CHILD)) {
        w = w->parent;
        if (w == p) return TRUE;
    }
    return FALSE;
}

WINBASEAPI BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    bool focusInside = false;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        if (!enable) {
            for (Window* x = LiveWindow(UserState().focus); x; x = x->parent)
                if (x == w) focusInside = true;
        }
    }
    if (!enable && !wasDisabled) {
        SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
        if (focusInside) SetFocusInternal(0);
    }
    if ((bool)enable == wasDisabled) SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// ---- window words -------------------------------------------------------------------------------

WINBASEAPI LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        if (index % 4 != 0 || (size_t)(index / 4) >= w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        return w->extra[(size_t)index / 4];
    }
    switch (index) {
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_HINSTANCE: return (LONG_PTR)w->instance;
    case GWL_HWNDPARENT: return (LONG_PTR)DefaultOwnerOrParent(w);
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

WINBASEAPI LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT ss;
        {
            Lock lock;
            Window* w = CheckedWindow(hwnd);
            if (!w) return 0;
            DWORD old = index == GWL_STYLE ? w->style : w->exStyle;
            ss = STYLESTRUCT{old, (DWORD)value};
        }
        SendMessageA(hwnd, WM_STYLECHANGING, (WPARAM)index, (LPARAM)&ss);
        {
            Lock lock;
            Window* w = CheckedWindow(hwnd);
            if (!w) return 0;
            if (index == GWL_STYLE) w->style = ss.styleNew;
            else w->exStyle = ss.styleNew;
        }
        SendMessageA(hwnd, WM_STYLECHANGED, (WPARAM)index, (LPARAM)&ss);
        return (LONG_PTR)(LONG)ss.styleOld;
    }
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    LONG_PTR old;
    if (index >= 0) {
        if (index % 4 != 0 || (size_t)(index / 4) >= w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        old = w->extra[(size_t)index / 4];
        w->extra[(size_t)index / 4] = value;
        return old;
    }
    switch (index) {
    case GWL_WNDPROC:
        old = (LONG_PTR)w->proc;
        w->proc = (WNDPROC)value;
        return old;
    case GWL_HINSTANCE:
        old = (LONG_PTR)w->instance;
        w->instance = (HINSTANCE)value;
        return old;
    case GWL_HWNDPARENT:
        old = (LONG_PTR)DefaultOwnerOrParent(w);
        if (IsTopLevel(w)) {
            Window* o = LiveWindow((HWND)value);
            w->owner = o ? TopLevelOf(o)->hwnd : 0;
        }
        return old;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

WINBASEAPI WORD WINAPI GetWindowWord(HWND hwnd, int index) {
    if (index < 0) return (WORD)GetWindowLongA(hwnd, index);
    LONG_PTR v = GetWindowLongA(hwnd, index & ~3);
    return (WORD)((index & 2) ? ((DWORD)v >> 16) : (DWORD)v);
}

WINBASEAPI WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value) {
    if (index < 0) return (WORD)SetWindowLongA(hwnd, index, value);
    LONG_PTR v = GetWindowLongA(hwnd, index & ~3);
    DWORD d = (DWORD)v;
    WORD old = (WORD)((index & 2) ? d >> 16 : d);
    d = (index & 2) ? ((d & 0xFFFF) | ((DWORD)value << 16)) : ((d & 0xFFFF0000u) | value);
    SetWindowLongA(hwnd, index & ~3, (LONG_PTR)(LONG)d);
    return old;
}

// ---- text ------------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    {
        Lock lock;
        if (!CheckedWindow(hwnd)) return FALSE;
    }
    return SendMessageA(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : "")) != 0;
}

WINBASEAPI int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    {
        Lock lock;
        if (!CheckedWindow(hwnd)) {
            if (buffer && size > 0) buffer[0] = 0;
            return 0;
        }
    }
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    return (int)SendMessageA(hwnd, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

WINBASEAPI int WINAPI GetWindowTextLengthA(HWND hwnd) {
    {
        Lock lock;
        if (!CheckedWindow(hwnd)) return 0;
    }
    return (int)SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

// ---- geometry -----------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    RECT in = FrameInsets(style, exStyle, menu && !(style & WS_CHILD));
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

WINBASEAPI BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

WINBASEAPI BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w || !rect) return FALSE;
    *rect = ScreenRect(w);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

WINBASEAPI BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w || !point) return FALSE;
    POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

WINBASEAPI BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w || !point) return FALSE;
    POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

WINBASEAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Lock lock;
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = CheckedWindow(from);
        if (!w) return 0;
        a = ClientOrigin(w);
    }
    if (to) {
        Window* w = CheckedWindow(to);
        if (!w) return 0;
        b = ClientOrigin(w);
    }
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    SetLastError(0);
    return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

// ---- relations ---------------------------------------------------------------------------------------------

WINBASEAPI HWND WINAPI GetParent(HWND hwnd) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    if (w->style & WS_CHILD) return w->parent ? w->parent->hwnd : 0;
    if (w->style & WS_POPUP) return w->owner;
    return 0;
}

WINBASEAPI HWND WINAPI SetParent(HWND hwnd, HWND parentHandle) {
    std::vector<HWND> changed;
    HWND old;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w || w == UserState().desktop) return 0;
        Window* p = parentHandle ? CheckedWindow(parentHandle) : UserState().desktop;
        if (!p) return 0;
        for (Window* x = p; x; x = x->parent)
            if (x == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
        old = w->parent ? w->parent->hwnd : 0;
        if (old == UserState().desktop->hwnd) old = 0;
        bool wasTop = IsTopLevel(w);
        Unlink(w);
        w->parent = p;
        LinkAfter(w, HWND_TOP);
        if (wasTop && !IsTopLevel(w)) w->owner = 0;
        changed = RecomputeRegionsLocked();
    }
    NotifyChanges(changed);
    return old;
}

WINBASEAPI HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    switch (cmd) {
    case GW_CHILD: return w->children.empty() ? 0 : w->children.front()->hwnd;
    case GW_OWNER: return IsTopLevel(w) ? w->owner : 0;
    }
    if (!w->parent) return 0;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST: return v.front()->hwnd;
    case GW_HWNDLAST: return v.back()->hwnd;
    case GW_HWNDNEXT: return (it == v.end() || it + 1 == v.end()) ? 0 : (*(it + 1))->hwnd;
    case GW_HWNDPREV: return (it == v.begin() || it == v.end()) ? 0 : (*(it - 1))->hwnd;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

WINBASEAPI HWND WINAPI GetTopWindow(HWND hwnd) {
    Lock lock;
    Window* w = hwnd ? CheckedWindow(hwnd) : UserState().desktop;
    if (!w || w->children.empty()) return 0;
    return w->children.front()->hwnd;
}

WINBASEAPI HWND WINAPI GetDesktopWindow(void) {
    Lock lock;
    return UserState().desktop->hwnd;
}

WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return w->tid;
}

namespace {

bool ClassMatches(const Window* w, LPCSTR className) {
    if (!className) return true;
    if (!w->cls) return false;
    if (IS_INTRESOURCE(className)) return w->cls->atom == LOWORD(className);
    return strcasecmp(w->cls->name.c_str(), className) == 0;
}

bool TitleMatches(const Window* w, LPCSTR title) { return !title || strcasecmp(w->text.c_str(), title) == 0; }

std::vector<HWND> Descendants(Window* w) {
    std::vector<HWND> out;
    for (Window* c : w->children) {
        out.push_back(c->hwnd);
        auto sub = Descendants(c);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

} // namespace

WINBASEAPI HWND WINAPI FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    {
        Lock lock;
        Window* p = parent ? CheckedWindow(parent) : UserState().desktop;
        if (!p) return 0;
        auto& v = p->children;
        size_t start = 0;
        if (childAfter) {
            start = v.size();
            for (size_t i = 0; i < v.size(); ++i)
                if (v[i]->hwnd == childAfter) start = i + 1;
        }
        for (size_t i = start; i < v.size(); ++i)
            if (!v[i]->destroying && ClassMatches(v[i], className) && TitleMatches(v[i], windowName)) return v[i]->hwnd;
        if (parent || childAfter) return 0;
    }
    // Top-level windows of the other processes on this machine.
    if (className && IS_INTRESOURCE(className)) return 0;
    HWND found = 0;
    if (DirectoryFind(className, windowName, &found)) return found;
    return 0;
}

WINBASEAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(0, 0, className, windowName);
}

WINBASEAPI BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> list;
    {
        Lock lock;
        for (Window* c : UserState().desktop->children) list.push_back(c->hwnd);
    }
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> list;
    {
        Lock lock;
        Window* p = parent ? CheckedWindow(parent) : UserState().desktop;
        if (!p) return FALSE;
        list = Descendants(p);
    }
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> list;
    {
        Lock lock;
        for (Window* c : UserState().desktop->children)
            if (c->tid == tid) list.push_back(c->hwnd);
    }
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return FALSE;
    }
    return TRUE;
}

// ---- placement -----------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        if (w == UserState().desktop) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (flags & SWP_NOMOVE) {
            wp.x = w->rect.left;
            wp.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            wp.cx = w->rect.right - w->rect.left;
            wp.cy = w->rect.bottom - w->rect.top;
        }
        if (w->style & WS_VISIBLE) wp.flags &= ~SWP_SHOWWINDOW;
        else wp.flags &= ~SWP_HIDEWINDOW;
        if ((wp.flags & SWP_SHOWWINDOW) && (wp.flags & SWP_HIDEWINDOW)) wp.flags &= ~SWP_HIDEWINDOW;
    }
    if (!(wp.flags & SWP_NOSENDCHANGING)) SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    wp.hwnd = hwnd;
    if (wp.cx < 0) wp.cx = 0;
    if (wp.cy < 0) wp.cy = 0;
    RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    RECT oldRect, oldClient;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        oldRect = w->rect;
        oldClient = w->client;
    }
    bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                 (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
    RECT newClient;
    if (sized || (wp.flags & SWP_FRAMECHANGED)) newClient = CalcClient(hwnd, newRect);
    else newClient = Offset(oldClient, newRect.left - oldRect.left, newRect.top - oldRect.top);

    bool showing = false, hiding = false, topLevel = false, moved = false, zChanged = false;
    std::vector<HWND> changed;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        topLevel = IsTopLevel(w);
        bool wasVisible = IsVisibleLocked(w);
        RECT before = ScreenRect(w);
        std::vector<RECT> regionBefore = VisibleRegionLocked(w);
        moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
        w->rect = newRect;
        w->client = newClient;
        if (!(wp.flags & SWP_NOZORDER)) {
            auto& v = w->parent->children;
            auto oldOrder = v;
            LinkAfter(w, wp.hwndInsertAfter);
            zChanged = oldOrder != v;
        }
        if (wp.flags & SWP_SHOWWINDOW) {
            w->style |= WS_VISIBLE;
            showing = true;
        }
        if (wp.flags & SWP_HIDEWINDOW) {
            w->style &= ~WS_VISIBLE;
            hiding = true;
        }
        bool nowVisible = IsVisibleLocked(w);
        if (wasVisible && (hiding || moved || sized || zChanged)) InvalidateScreenAreaLocked(before, w);
        if (nowVisible && !(wp.flags & SWP_NOREDRAW)) {
            if (showing || sized || (wp.flags & SWP_FRAMECHANGED)) {
                InvalidateLocked(w, nullptr, true, true);
            } else if (zChanged || moved) {
                // Raised or moved whole: only what was covered before needs painting.
                std::vector<RECT> exposed = VisibleRegionLocked(w);
                POINT shift{newClient.left - oldClient.left, newClient.top - oldClient.top};
                for (RECT r : regionBefore) SubtractRect(exposed, Offset(r, shift.x, shift.y));
                RECT sc = ScreenClientRect(w);
                for (const RECT& r : exposed) {
                    RECT local = Offset(r, -sc.left, -sc.top);
                    InvalidateLocked(w, &local, true, true);
                }
            }
        }
        if (newClient.left == oldClient.left && newClient.top == oldClient.top) wp.flags |= kSwpNoClientMove;
        if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
            newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
            wp.flags |= kSwpNoClientSize;
        changed = RecomputeRegionsLocked();
    }
    NotifyChanges(changed);
    if (topLevel && !(wp.flags & SWP_NOACTIVATE) && (showing || !(wp.flags & SWP_HIDEWINDOW)) && IsWindowVisible(hwnd))
        SetActiveInternal(hwnd, false);
    if (hiding) {
        bool wasActive;
        {
            Lock lock;
            wasActive = UserState().active == hwnd;
        }
        if (wasActive) ActivateOtherWindow(hwnd);
    }
    if (!(wp.flags & SWP_NOREDRAW) && (showing || sized || (wp.flags & SWP_FRAMECHANGED)) && IsWindowVisible(hwnd))
        SendNcPaint(hwnd);
    if (showing || hiding || moved || sized || zChanged || (wp.flags & SWP_FRAMECHANGED))
        SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
    return TRUE;
}

WINBASEAPI BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

WINBASEAPI BOOL WINAPI BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

WINBASEAPI BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    bool wasVisible, child;
    UINT swp = 0;
    RECT target{};
    bool setRect = false;
    DWORD setBits = 0, clearBits = 0;
    bool deactivate = false;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        State& s = UserState();
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
        bool iconic = (w->style & WS_MINIMIZE) != 0, zoomed = (w->style & WS_MAXIMIZE) != 0;
        auto restore = [&]() {
            if (iconic || zoomed) {
                target = w->normalRect;
                setRect = true;
                clearBits = WS_MINIMIZE | WS_MAXIMIZE;
            }
        };
        switch (cmd) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            swp = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
            break;
        case SW_SHOWMINNOACTIVE:
        case SW_MINIMIZE:
        case SW_FORCEMINIMIZE:
        case SW_SHOWMINIMIZED:
            swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
            if (cmd != SW_SHOWMINIMIZED) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
            if (cmd == SW_MINIMIZE || cmd == SW_FORCEMINIMIZE) deactivate = true;
            if (!iconic) {
                if (!zoomed) w->normalRect = w->rect;
                target = RECT{-32000, -32000, -32000 + 160, -32000 + 24};
                setRect = true;
                setBits = WS_MINIMIZE;
                clearBits = WS_MAXIMIZE;
            }
            break;
        case SW_SHOWMAXIMIZED:
            swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
            if (!zoomed) {
                if (!iconic) w->normalRect = w->rect;
                // The frame lies just outside the area, so the client and caption fill it.
                int b = FrameInsets(w->style, w->exStyle, false).left;
                RECT area = child ? RECT{0, 0, w->parent->client.right - w->parent->client.left,
                                         w->parent->client.bottom - w->parent->client.top}
                                  : s.workArea;
                target = RECT{area.left - b, area.top - b, area.right + b, area.bottom + b};
                setRect = true;
                setBits = WS_MAXIMIZE;
                clearBits = WS_MINIMIZE;
            }
            break;
        case SW_SHOWNA:
            swp = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_SHOW:
            swp = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            break;
        case SW_SHOWNOACTIVATE:
            swp = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
            restore();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            swp = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
            restore();
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (child) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
        if (!setRect) swp |= SWP_NOMOVE | SWP_NOSIZE;
    }
    bool show = cmd != SW_HIDE;
    if (show != wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w) return wasVisible;
        w->style = (w->style & ~clearBits) | setBits;
    }
    if (cmd == SW_HIDE) {
        HWND parent = 0;
        bool focusInside = false;
        {
            Lock lock;
            Window* w = LiveWindow(hwnd);
            if (w && child && w->parent) parent = w->parent->hwnd;
            for (Window* x = LiveWindow(UserState().focus); w && x; x = x->parent)
                if (x == w) focusInside = true;
        }
        if (focusInside && parent) SetFocusInternal(parent);
    }
    SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, swp);
    if (deactivate) {
        bool active;
        {
            Lock lock;
            active = UserState().active == hwnd;
        }
        if (active) ActivateOtherWindow(hwnd);
    }
    return wasVisible;
}
