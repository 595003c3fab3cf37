// Windows: creation and destruction, the window and class words, text, geometry, parent and
// owner, finding and enumerating windows, enabling. Placement (SetWindowPos, ShowWindow, the
// z-order and the frame) is placement.cpp's.
#include <algorithm>
#include <cstring>
#include <memory>

#include <strings.h>

#include "plat/guarded.h"
#include "user_internal.h"

namespace user {

namespace {

// Collects the handles under the lock and destroys them after releasing it, because DestroyWindow
// takes the lock itself and sends messages. Only top-level windows are scanned, since only they
// carry an owner, and windows already being destroyed are skipped.
void DestroyOwned(HWND owner) {
    std::vector<HWND> owned;
    {
        Lock lock;
        for (Window* c : UserState().desktop->children)
            if (c->owner == owner && !c->destroying) owned.push_back(c->hwnd);
    }
    for (HWND h : owned) DestroyWindow(h);
}

// Takes a snapshot of the direct children's handles so the caller can send messages without
// holding the lock; the snapshot is empty when the handle is dead.
std::vector<HWND> ChildrenOf(HWND hwnd) {
    std::vector<HWND> kids;
    Lock lock;
    if (Window* w = LiveWindow(hwnd))
        for (Window* c : w->children) kids.push_back(c->hwnd);
    return kids;
}

// WM_DESTROY goes to the parent before its children. The children are listed only after the
// parent's handler returns, so children it added or removed are reflected. The descent stops if
// that handler destroyed the window.
void SendDestroyMessages(HWND hwnd) {
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    if (!IsWindow(hwnd)) return;
    for (HWND k : ChildrenOf(hwnd)) SendDestroyMessages(k);
}

// Forgets every trace of a window in USER's tables and frees its record. Returns the menu
// bar of a top-level window (0 for a child), which goes with it.
HMENU ForgetWindowLocked(Window* w) {
    State& s = UserState();
    HWND hwnd = w->hwnd;
    // Only a top-level window's menu field holds a menu; a child's menu handle was stored as its
    // id instead. The caller destroys the returned menu after dropping the lock.
    HMENU menu = IsTopLevel(w) ? w->menu : 0;
    UnlinkWindow(w);
    for (Window* c : w->children) c->parent = nullptr; // already gone
    s.windows.Remove(hwnd, HandleKind::Window);
    KillWindowTimersLocked(hwnd);
    PurgeWindowMessagesLocked(hwnd);
    // Every piece of USER state that can name this window is reset to 0, so focus, activation,
    // capture and the last-button window never refer to a freed handle.
    for (HWND* h : {&s.focus, &s.active, &s.foreground, &s.capture, &s.lastButtonWindow})
        if (*h == hwnd) *h = 0;
    s.hotKeys.erase(std::remove_if(s.hotKeys.begin(), s.hotKeys.end(), [&](const HotKey& k) { return k.hwnd == hwnd; }),
                    s.hotKeys.end());
    // Balances the increment made in AddWindowLocked.
    if (w->cls) --w->cls->windows;
    if (w->ctl && w->ctlFree) w->ctlFree(w->ctl);
    delete w->dlg;
    delete w;
    return menu;
}

// Frees a window and its children, children first; `tell` sends each WM_NCDESTROY.
// `gone`, when given, receives the handle of each window freed.
void FreeWindowTree(HWND hwnd, bool tell = true, std::vector<HWND>* gone = nullptr) {
    // A dead handle is a no-op, so freeing a tree that a message handler already freed does
    // nothing.
    if (!IsWindow(hwnd)) return;
    // This is a post-order walk: every descendant gets WM_NCDESTROY and is freed before its
    // parent.
    for (HWND k : ChildrenOf(hwnd)) FreeWindowTree(k, tell, gone);
    // WM_NCDESTROY goes out while the record still exists, so the procedure can still query the
    // window.
    if (tell) SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    bool topLevel;
    HMENU menu;
    {
        // The window leaves the z-order: a change of the layout.
        Win16Hold win16;
        Lock lock;
        Window* w = LiveWindow(hwnd);
        // The window can vanish while WM_NCDESTROY is being handled.
        if (!w) return;
        topLevel = IsTopLevel(w);
        menu = ForgetWindowLocked(w);
    }
    // Hot keys, the directory and the menu are handled after the lock is released.
    if (gone) gone->push_back(hwnd);
    RemoveWindowHotKeys(hwnd);
    if (topLevel) DirectoryRemove(hwnd);
    if (menu) DestroyMenu(menu);
}

// This is the GWL_HWNDPARENT value. For a child it is the parent, or 0 while unlinked; otherwise
// it is the owner.
HWND DefaultOwnerOrParent(const Window* w) {
    if (w->style & WS_CHILD) return w->parent ? w->parent->hwnd : 0;
    return w->owner;
}

} // namespace

// Only windows whose parent is the desktop count, so the desktop itself and unlinked windows do
// not.
bool IsTopLevel(const Window* w) { return w->parent && w->parent == UserState().desktop; }

// Climbs until the parent is the desktop. A top-level window returns itself, and the desktop
// returns itself because it has no parent.
Window* TopLevelOf(Window* w) {
    while (w && w->parent && w->parent != UserState().desktop) w = w->parent;
    return w;
}

// True when x is w or lies anywhere below it; a null x gives false.
bool IsWithin(const Window* x, const Window* w) {
    for (; x; x = x->parent)
        if (x == w) return true;
    return false;
}

// The focus window itself also counts as within w.
bool FocusWithinLocked(const Window* w) { return IsWithin(LiveWindow(UserState().focus), w); }

bool IsActive(HWND hwnd) {
    Lock lock;
    return hwnd && UserState().active == hwnd;
}

// A window counts as visible only when it and every ancestor carry WS_VISIBLE.
bool IsVisibleLocked(const Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

// Each client rect is in the parent's client coordinates, so the offsets are summed up the chain,
// stopping at the parentless root. For example, a child with client left/top (5,20), inside a
// top-level window whose client is at (100,130), has its origin at (105,150).
POINT ClientOrigin(const Window* w) {
    POINT p{0, 0};
    for (const Window* x = w; x && x->parent; x = x->parent) {
        p.x += x->client.left;
        p.y += x->client.top;
        // the parent's client origin is added on the next step
    }
    return p;
}

// The window rect is in the parent's client coordinates, so the parent's client origin turns it
// into screen coordinates.
RECT ScreenRect(const Window* w) {
    POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
    return Offset(w->rect, o.x, o.y);
}

RECT ScreenClientRect(const Window* w) {
    POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
    return Offset(w->client, o.x, o.y);
}

// The class name is compared without regard to case.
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
            // The climb stops at the first window that is not a child, opts out with
            // WS_EX_NOPARENTNOTIFY, has no parent, or sits directly on the desktop.
            if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent ||
                w->parent == UserState().desktop)
                return;
            parent = w->parent->hwnd;
            // The low word of wParam carries the event, and the high word carries the id of the
            // window the chain started from, not the id of the window passing it on.
            Window* orig = LiveWindow(hwnd);
            wp = MAKEWPARAM(event, orig ? (WORD)orig->id : 0);
            if (event >= WM_MOUSEFIRST && event <= WM_MOUSELAST) {
                POINT o = ClientOrigin(w->parent);
                // The point is read as screen coordinates and made relative to the receiving
                // parent's client area. Because `l` restarts from lParam each round, every
                // ancestor gets its own coordinates.
                l = MakeLParam(LoShort(lParam) - o.x, HiShort(lParam) - o.y);
            }
        }
        // The message is sent outside the lock, because the parent's procedure runs arbitrary
        // code.
        SendMessageA(parent, WM_PARENTNOTIFY, wp, l);
        cur = parent;
    }
}

// Only top-level windows of the thread are collected; their children go down with them in
// DestroyWindow.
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

// ---- creation -------------------------------------------------------------------------------------

namespace {

// What CreateWindowExA asked for, as the window's messages see it.
struct Creation {
    // This is passed to WM_NCCREATE, WM_CREATE and the CBT hook. AddWindowLocked rewrites its x,
    // y, cx and cy with the place and size actually chosen.
    CREATESTRUCTA cs;
    // This stays 0 until AddWindowLocked assigns the handle.
    HWND hwnd = 0;
    // Decides whether the window is entered in the directory of top-level windows.
    bool topLevel = false;
    std::string classMenu; // the class's menu bar, loaded once the window is in
    // The name and the id are set only for a non-child window created without a menu; a nonzero id
    // takes precedence over the name when loading.
    UINT classMenuId = 0;
    // Tells the exception path whether to tear down with DestroyWindow (messages) or free
    // silently.
    bool announced = false; // WM_NCCREATE went out
};

// The parent (the desktop for a top-level window) and the owner; false, with the last error
// set, when the handles do not fit the style.
bool FindParentLocked(const CREATESTRUCTA& cs, Window** parent, HWND* owner) {
    State& s = UserState();
    *owner = 0;
    // A child needs a live parent. A null parent handle yields ERROR_TLW_WITH_WSCHILD, and a dead
    // one yields ERROR_INVALID_WINDOW_HANDLE.
    if (cs.style & WS_CHILD) {
        *parent = cs.hwndParent ? LiveWindow(cs.hwndParent) : nullptr;
        if (!*parent) SetLastError(cs.hwndParent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
        return *parent != nullptr;
    }
    *parent = s.desktop;
    // A non-child window always hangs off the desktop; hwndParent only names its owner.
    if (!cs.hwndParent) return true;
    Window* o = CheckedWindow(cs.hwndParent);
    if (!o) return false;
    *owner = o == s.desktop ? 0 : TopLevelOf(o)->hwnd;
    return true;
}

// Overlapped windows may leave place and size to the system: cascaded from the work area's
// corner, three quarters of it in size. Others get 0.
RECT DefaultRectLocked(const CREATESTRUCTA& cs) {
    State& s = UserState();
    int x = cs.x, y = cs.y, width = cs.cx, height = cs.cy;
    // Only overlapped windows (neither child nor popup) get the cascade and the three-quarter
    // size.
    if (!(cs.style & (WS_CHILD | WS_POPUP))) {
        if (x == CW_USEDEFAULT) {
            // The cascade steps 26 pixels and wraps every 8 windows. Counts 0 to 7 give offsets 0
            // to 182, and the ninth default window starts again at the corner. A default x also
            // overrides whatever y was passed.
            int step = 26 * (s.defaultPosCount++ % 8);
            x = s.workArea.left + step;
            y = s.workArea.top + step;
        }
        if (width == CW_USEDEFAULT) {
            // For example, a 1024x768 work area gives 768x576. The height is defaulted only when
            // the width is CW_USEDEFAULT.
            width = (s.workArea.right - s.workArea.left) * 3 / 4;
            height = (s.workArea.bottom - s.workArea.top) * 3 / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    }
    // Negative sizes are clamped, so the rect is never inverted.
    return RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

// The window's record, entered in the tables and linked among its siblings: children at the
// bottom (the order of creation is the tab order), top-level windows at the top. The creation
// record gets the place and size the system chose.
void AddWindowLocked(Creation& c, Class* cls, Window* parent, HWND owner) {
    CREATESTRUCTA& cs = c.cs;
    RECT rect = DefaultRectLocked(cs);
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    auto w = std::make_unique<Window>();
    w->cls = cls;
    // Visibility and the minimized and maximized states are stripped here and applied afterwards
    // by ShowNewWindow, once the creation messages have gone out.
    w->style = (DWORD)cs.style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = cs.dwExStyle;
    w->proc = cls->proc;
    w->instance = cs.hInstance;
    w->parent = parent;
    w->owner = owner;
    // The client area equals the window rect until SendCreationMessages computes it with
    // CalcClient.
    w->rect = w->client = w->normalRect = rect;
    w->queue = CurrentQueue();
    w->tid = w->queue->tid;
    // Extra bytes are rounded up to whole 4-byte slots, so a cbWndExtra of 6 gives 2 slots, all
    // starting at 0.
    w->extra.assign((size_t)(cls->wndExtra + 3) / 4, 0);
    // For a child, the hMenu argument is its id, not a menu.
    if (cs.style & WS_CHILD) w->id = (LONG_PTR)cs.hMenu;
    else w->menu = cs.hMenu;
    // The class menu is only recorded here; LoadClassMenu loads it later without the lock.
    if (!(cs.style & WS_CHILD) && !cs.hMenu) {
        c.classMenu = cls->menuName;
        c.classMenuId = cls->menuId;
    }
    c.hwnd = w->hwnd = NewWindowHandle();
    parent->children.reserve(parent->children.size() + 1); // linking it cannot fail then
    UserState().windows.Put(c.hwnd, w.get());
    ++cls->windows;
    // From here the window tables own the record; ForgetWindowLocked deletes it.
    Window* added = w.release();
    // Children join at the bottom, so sibling order follows creation order. Top-level windows go
    // to the top, or to the topmost band when WS_EX_TOPMOST is set.
    LinkAfter(added, (cs.style & WS_CHILD) ? HWND_BOTTOM : ((cs.dwExStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP));
    c.topLevel = IsTopLevel(added);
}

bool AddWindow(Creation& c, LPCSTR className) {
    Lock lock;
    // The class is looked up by name together with the creating instance.
    Class* cls = FindClassLocked(className, c.cs.hInstance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return false;
    }
    Window* parent;
    HWND owner;
    if (!FindParentLocked(c.cs, &parent, &owner)) return false;
    AddWindowLocked(c, cls, parent, owner);
    return true;
}

void LoadClassMenu(const Creation& c) {
    if (c.classMenu.empty() && !c.classMenuId) return;
    // Loading happens outside the lock. The menu is stored only if the window is still alive when
    // the lock is taken again.
    HMENU m = LoadMenuA(c.cs.hInstance, c.classMenuId ? MAKEINTRESOURCEA(c.classMenuId) : c.classMenu.c_str());
    Lock lock;
    if (Window* w = LiveWindow(c.hwnd)) w->menu = m;
}

// Overlapped and sizable windows learn the limits of their size.
void SendMinMaxInfo(const Creation& c) {
    // Children and popups are skipped unless they have a sizing frame.
    if ((c.cs.style & (WS_CHILD | WS_POPUP)) && !(c.cs.style & WS_THICKFRAME)) return;
    MINMAXINFO mmi{};
    {
        Lock lock;
        State& s = UserState();
        mmi.ptMaxSize = POINT{s.screenW, s.screenH};
        mmi.ptMaxTrackSize = POINT{s.screenW + 8, s.screenH + 8};
        mmi.ptMinTrackSize = POINT{112, 27};
    }
    SendMessageA(c.hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
}

// False when the window is gone.
bool SetClientRect(HWND hwnd, const RECT& client) {
    return WithWindow(hwnd, false, [&](Window& w) {
        w.client = client;
        return true;
    });
}

// The window refused WM_NCCREATE (it is freed) or WM_CREATE (it is destroyed); the last error
// says why: the one its procedure set, such as running out of memory, else
// ERROR_INVALID_WINDOW_HANDLE.
void RefuseCreation(HWND hwnd, bool destroy) {
    // The procedure's error is captured first, because the teardown may change the last error.
    DWORD why = GetLastError();
    if (destroy) DestroyWindow(hwnd);
    else FreeWindowTree(hwnd);
    SetLastError(why ? why : ERROR_INVALID_WINDOW_HANDLE);
}

// WM_NCCREATE, the client area, WM_CREATE, WM_SIZE and WM_MOVE; false when the window refused
// or went away (a refused window is destroyed).
bool SendCreationMessages(Creation& c) {
    HWND hwnd = c.hwnd;
    // Set before the first message, so an exception from here on tears the window down with
    // DestroyWindow.
    c.announced = true;
    // Cleared so that RefuseCreation can tell whether the procedure set an error of its own.
    SetLastError(ERROR_SUCCESS);
    // A zero result refuses. Nothing but WM_NCDESTROY has reached the window yet, so it is freed
    // rather than destroyed.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, (LPARAM)&c.cs)) {
        RefuseCreation(hwnd, false);
        return false;
    }
    RECT rect = WithWindow(hwnd, RECT{}, [](Window& w) { return w.rect; });
    if (!IsWindow(hwnd)) return false;
    // The client area is computed only after WM_NCCREATE, from the window rect as it stands then.
    RECT client = CalcClient(hwnd, rect);
    if (!SetClientRect(hwnd, client)) return false;
    SetLastError(ERROR_SUCCESS);
    // Only -1 from WM_CREATE refuses; any other result accepts.
    if (SendMessageA(hwnd, WM_CREATE, 0, (LPARAM)&c.cs) == -1) {
        RefuseCreation(hwnd, true);
        return false;
    }
    // The client rect is re-read because WM_CREATE may have moved or resized the window.
    bool live = WithWindow(hwnd, false, [&](Window& w) {
        w.created = true;
        client = w.client;
        return true;
    });
    if (!live) return false;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MakeLParam(client.right - client.left, client.bottom - client.top));
    // WM_MOVE reports the client origin in the parent's client coordinates.
    SendMessageA(hwnd, WM_MOVE, 0, MakeLParam(client.left, client.top));
    return true;
}

// WS_VISIBLE shows the new window; WS_MINIMIZE or WS_MAXIMIZE without it leave it hidden in
// that state.
void ShowNewWindow(HWND hwnd, DWORD style) {
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    } else if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        { // ShowWindow hides it again
            // WS_VISIBLE is set briefly so ShowWindow applies the minimized or maximized
            // placement; the SW_HIDE that follows clears it.
            Win16Hold win16;
            Lock lock;
            if (Window* w = LiveWindow(hwnd)) w->style |= WS_VISIBLE;
        }
        ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED);
        ShowWindow(hwnd, SW_HIDE);
    }
}

// Everything after the window is in the tables: the class menu, the CBT hook, the creation
// messages, the directory of top-level windows, showing it.
HWND FinishCreation(Creation& c) {
    DWORD style = (DWORD)c.cs.style;
    // The class menu is in place before the CBT hook and the creation messages see the window.
    LoadClassMenu(c);
    if (HaveHooks(WH_CBT)) {
        CBT_CREATEWNDA cbt{&c.cs, HWND_TOP};
        // A nonzero hook result cancels creation. No message has reached the window, so it is
        // freed without WM_NCDESTROY.
        if (CallHooks(WH_CBT, HCBT_CREATEWND, c.hwnd, (LPARAM)&cbt)) {
            FreeWindowTree(c.hwnd, false); // it never heard of itself: no messages
            return 0;
        }
    }
    SendMinMaxInfo(c);
    if (!SendCreationMessages(c)) return 0;
    if ((style & WS_CHILD) && !(c.cs.dwExStyle & WS_EX_NOPARENTNOTIFY))
        SendParentNotify(c.hwnd, WM_CREATE, (LPARAM)c.hwnd);
    // Any message handler so far may have destroyed the window.
    if (!IsWindow(c.hwnd)) return 0;
    if (c.topLevel) DirectoryUpdate(c.hwnd);
    ShowNewWindow(c.hwnd, style);
    // Showing can also destroy it, in which case the result is 0.
    return IsWindow(c.hwnd) ? c.hwnd : 0;
}

} // namespace

WINBASEAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance,
                                       LPVOID param) try {
    ProgramInstance();
    Creation c;
    // The fields follow CREATESTRUCTA's declared order, which lists height and width before y and
    // x.
    c.cs = CREATESTRUCTA{param, instance, menu,       parentHandle, height, width,
                         y,     x,        (LONG)style, windowName,  className, exStyle};
    // If the class or the parent is rejected, no record exists yet and the last error is already
    // set.
    if (!AddWindow(c, className)) return 0;
    try {
        return FinishCreation(c);
    } catch (...) {
        // Nothing half made stays: a window that heard of itself is destroyed, one that
        // never did just goes.
        if (c.announced) DestroyWindow(c.hwnd);
        else FreeWindowTree(c.hwnd, false);
        // Rethrown so the outer handler reports the failure through CallFailed, which returns 0.
        throw;
    }
} catch (...) {
    return plat::CallFailed(0);
}

// ---- destruction ------------------------------------------------------------------------------------

namespace {

// The window may go: it is this thread's and not the desktop. `child` and `parent` say where
// it sits.
bool MayDestroy(HWND hwnd, bool* child, HWND* parent, bool* already) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return false;
    // The desktop, and windows of other threads, are refused with ERROR_ACCESS_DENIED.
    if (w == UserState().desktop || w->tid != CurrentTid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    *already = w->destroying;
    *child = (w->style & WS_CHILD) != 0;
    *parent = *child && w->parent ? w->parent->hwnd : 0;
    return true;
}

// A visible window hides first; the focus leaves it and activation moves on. False when the
// window went or is going meanwhile.
bool LetGo(HWND hwnd, bool child, HWND parent) {
    bool visible = false, active = false, focusInside = false;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        // False when a nested DestroyWindow has already marked the window.
        if (!w || w->destroying) return false;
        visible = (w->style & WS_VISIBLE) != 0;
        active = UserState().active == hwnd;
        focusInside = FocusWithinLocked(w);
    }
    if (visible)
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    // For a child, the focus falls back to the parent; for a top-level window it is dropped later
    // by MarkDestroying.
    if (focusInside && child && parent) SetFocusInternal(parent);
    if (active) ActivateOtherWindow(hwnd);
    return true;
}

// Marks the window and everything in it as going, and drops the focus if it is inside.
void MarkDestroying(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w) return;
    std::vector<Window*> stack{w};
    while (!stack.empty()) {
        Window* x = stack.back();
        stack.pop_back();
        x->destroying = true;
        // The walk uses an explicit stack over the whole subtree. The flags make DestroyOwned and
        // FindWindowExA skip these windows, and make repeated DestroyWindow calls return TRUE.
        for (Window* c : x->children) stack.push_back(c);
    }
    if (FocusWithinLocked(w)) UserState().focus = 0;
}

} // namespace

WINBASEAPI BOOL WINAPI DestroyWindow(HWND hwnd) try {
    bool child = false, already = false;
    HWND parent = 0;
    if (!MayDestroy(hwnd, &child, &parent, &already)) return FALSE;
    // A re-entrant call made while the window is being destroyed succeeds without doing anything.
    if (already) return TRUE;
    // The CBT hook may veto the destruction, in which case the call fails.
    if (HaveHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, hwnd, 0)) return FALSE;
    // Children tell their ancestors. Top-level windows destroy their owned windows first, so owned
    // windows go before their owner.
    if (child) SendParentNotify(hwnd, WM_DESTROY, (LPARAM)hwnd);
    else DestroyOwned(hwnd);
    // A window that vanished, or was taken over by a nested destruction, still counts as success.
    if (!IsWindow(hwnd) || !LetGo(hwnd, child, parent)) return TRUE;
    MarkDestroying(hwnd);
    if (!IsWindow(hwnd)) return TRUE;
    SendDestroyMessages(hwnd);
    // What the window covered shows again.
    RECT area{};
    {
        Lock lock;
        // The screen rect is taken while the record still exists; it stays empty unless the window
        // is visible at this point.
        if (Window* w = LiveWindow(hwnd); w && IsVisibleLocked(w)) area = ScreenRect(w);
    }
    std::vector<HWND> gone;
    // `gone` collects every freed handle, descendants first, for ChangeLayout.
    FreeWindowTree(hwnd, true, &gone);
    // Whoever follows a window (the NT display engine's window objects) learns of its end too.
    ChangeLayout(
        [&] {
            if (!RectEmpty(area)) InvalidateScreenAreaLocked(area, nullptr);
            return true;
        },
        gone);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI IsWindow(HWND hwnd) {
    Lock lock;
    return LiveWindow(hwnd) != nullptr;
}

WINBASEAPI BOOL WINAPI IsWindowVisible(HWND hwnd) {
    return WithWindow(hwnd, FALSE, [](Window& w) { return IsVisibleLocked(&w); });
}

WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    return WithWindow(hwnd, FALSE, [](Window& w) { return !(w.style & WS_DISABLED); });
}

WINBASEAPI BOOL WINAPI IsIconic(HWND hwnd) {
    return WithWindow(hwnd, FALSE, [](Window& w) { return (w.style & WS_MINIMIZE) != 0; });
}

WINBASEAPI BOOL WINAPI IsZoomed(HWND hwnd) {
    return WithWindow(hwnd, FALSE, [](Window& w) { return (w.style & WS_MAXIMIZE) != 0; });
}

WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Lock lock;
    Window* p = LiveWindow(parent);
    Window* w = LiveWindow(hwnd);
    if (!p || !w) return FALSE;
    // The walk climbs only through WS_CHILD windows, so owned popups never count as children. A
    // window is never its own child, because the check starts at its parent.
    while (w && (w->style & WS_CHILD)) {
        w = w->parent;
        if (w == p) return TRUE;
    }
    return FALSE;
}

WINBASEAPI BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) try {
    bool wasDisabled = false, focusInside = false;
    bool live = WithWindow(hwnd, false, [&](Window& w) {
        wasDisabled = (w.style & WS_DISABLED) != 0;
        if (enable) w.style &= ~WS_DISABLED;
        else w.style |= WS_DISABLED;
        // Focus matters only when disabling, since a disabled window must not keep it.
        focusInside = !enable && FocusWithinLocked(&w);
        return true;
    });
    if (!live) return FALSE;
    // Only a real change from enabled to disabled cancels modes such as capture and removes focus
    // from inside.
    if (!enable && !wasDisabled) {
        SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
        if (focusInside) SetFocusInternal(0);
    }
    // WM_ENABLE goes out only on a real change: enabling a disabled window, or disabling an
    // enabled one.
    if ((bool)enable == wasDisabled) SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    // The result is the previous disabled state, not success.
    return wasDisabled;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// ---- window words -------------------------------------------------------------------------------

namespace {

// The extra word at a byte index of cbWndExtra; nullptr (with the error set) outside them.
LONG_PTR* ExtraWord(Window& w, int index) {
    // The index is a byte offset that must fall on a 4-byte slot. Index 8 reads extra[2], while 6
    // is rejected.
    if (index % 4 != 0 || (size_t)(index / 4) >= w.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return &w.extra[(size_t)index / 4];
}

// GWL_STYLE and GWL_EXSTYLE: the window hears of the change before and after.
LONG_PTR SetStyleWord(HWND hwnd, int index, LONG_PTR value) {
    STYLESTRUCT ss{};
    bool live = WithWindow(hwnd, false, [&](Window& w) {
        // STYLESTRUCT holds the old style and the requested one.
        ss = STYLESTRUCT{index == GWL_STYLE ? w.style : w.exStyle, (DWORD)value};
        return true;
    });
    if (!live) return 0;
    // The procedure may rewrite styleNew; whatever it holds afterwards is what gets stored.
    SendMessageA(hwnd, WM_STYLECHANGING, (WPARAM)index, (LPARAM)&ss);
    live = WithWindow(hwnd, false, [&](Window& w) {
        (index == GWL_STYLE ? w.style : w.exStyle) = ss.styleNew;
        return true;
    });
    if (!live) return 0;
    SendMessageA(hwnd, WM_STYLECHANGED, (WPARAM)index, (LPARAM)&ss);
    // The old style comes back as a sign-extended LONG.
    return (LONG_PTR)(LONG)ss.styleOld;
}

// Every other word; the old value.
LONG_PTR SetWordLocked(Window& w, int index, LONG_PTR value) {
    if (index >= 0) {
        LONG_PTR* word = ExtraWord(w, index);
        return word ? std::exchange(*word, value) : 0;
    }
    switch (index) {
    case GWL_WNDPROC: return (LONG_PTR)std::exchange(w.proc, (WNDPROC)value);
    case GWL_HINSTANCE: return (LONG_PTR)std::exchange(w.instance, (HINSTANCE)value);
    case GWL_USERDATA: return std::exchange(w.userData, value);
    case GWL_ID: return std::exchange(w.id, value);
    // Only a top-level window's owner changes, to the top-level ancestor of the named window, or 0
    // if that handle is dead. For a child, the old parent is returned and nothing changes.
    case GWL_HWNDPARENT: {
        LONG_PTR old = (LONG_PTR)DefaultOwnerOrParent(&w);
        if (IsTopLevel(&w)) {
            Window* o = LiveWindow((HWND)value);
            w.owner = o ? TopLevelOf(o)->hwnd : 0;
        }
        return old;
    }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

} // namespace

WINBASEAPI LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index) {
    // Non-negative indexes address extra bytes; negative ones select the fixed fields.
    return WithWindow(hwnd, (LONG_PTR)0, [&](Window& w) -> LONG_PTR {
        if (index >= 0) {
            LONG_PTR* word = ExtraWord(w, index);
            return word ? *word : 0;
        }
        switch (index) {
        case GWL_WNDPROC: return (LONG_PTR)w.proc;
        case GWL_HINSTANCE: return (LONG_PTR)w.instance;
        case GWL_HWNDPARENT: return (LONG_PTR)DefaultOwnerOrParent(&w);
        case GWL_STYLE: return (LONG_PTR)(LONG)w.style;
        case GWL_EXSTYLE: return (LONG_PTR)(LONG)w.exStyle;
        case GWL_USERDATA: return w.userData;
        case GWL_ID: return w.id;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    });
}

WINBASEAPI LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) return SetStyleWord(hwnd, index, value);
    return WithWindow(hwnd, (LONG_PTR)0, [&](Window& w) { return SetWordLocked(w, index, value); });
}

WINBASEAPI WORD WINAPI GetWindowWord(HWND hwnd, int index) {
    // Negative indexes go straight to GetWindowLongA and are truncated to 16 bits.
    if (index < 0) return (WORD)GetWindowLongA(hwnd, index);
    LONG_PTR v = GetWindowLongA(hwnd, index & ~3);
    // A 16-bit word is read from its 4-byte slot. Index 6 reads the slot at 4 and returns its high
    // half.
    return (WORD)((index & 2) ? ((DWORD)v >> 16) : (DWORD)v);
}

WINBASEAPI WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value) {
    if (index < 0) return (WORD)SetWindowLongA(hwnd, index, value);
    LONG_PTR v = GetWindowLongA(hwnd, index & ~3);
    DWORD d = (DWORD)v;
    WORD old = (WORD)((index & 2) ? d >> 16 : d);
    // The other half is kept. Writing 0x1234 at index 6 over the slot value 0xAAAABBBB gives
    // 0x1234BBBB.
    d = (index & 2) ? ((d & 0xFFFF) | ((DWORD)value << 16)) : ((d & 0xFFFF0000u) | value);
    SetWindowLongA(hwnd, index & ~3, (LONG_PTR)(LONG)d);
    return old;
}

// ---- text ------------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    // The dead-handle check comes first; a null text is sent as an empty string.
    if (!WithWindow(hwnd, false, [](Window&) { return true; })) return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : "")) != 0;
}

WINBASEAPI int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    // The buffer is emptied first, so the caller sees an empty string even when the call fails.
    if (buffer && size > 0) buffer[0] = 0;
    if (!WithWindow(hwnd, false, [](Window&) { return true; }) || !buffer || size <= 0) return 0;
    return (int)SendMessageA(hwnd, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

WINBASEAPI int WINAPI GetWindowTextLengthA(HWND hwnd) {
    if (!WithWindow(hwnd, false, [](Window&) { return true; })) return 0;
    return (int)SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

// ---- geometry -----------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    return WithWindow(hwnd, FALSE, [&](Window& w) {
        if (!rect) return false;
        *rect = ScreenRect(&w);
        return true;
    });
}

WINBASEAPI BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    return WithWindow(hwnd, FALSE, [&](Window& w) {
        if (!rect) return false;
        *rect = RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
        return true;
    });
}

namespace {

// Moves a point by the client origin of a window, one way or the other.
BOOL ShiftByClientOrigin(HWND hwnd, LPPOINT point, int sign) {
    return WithWindow(hwnd, FALSE, [&](Window& w) {
        if (!point) return false;
        POINT o = ClientOrigin(&w);
        // A sign of 1 maps client coordinates to the screen; a sign of -1 maps them back.
        point->x += sign * o.x;
        point->y += sign * o.y;
        return true;
    });
}

} // namespace

WINBASEAPI BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) { return ShiftByClientOrigin(hwnd, point, 1); }

WINBASEAPI BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) { return ShiftByClientOrigin(hwnd, point, -1); }

WINBASEAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Lock lock;
    POINT a{0, 0}, b{0, 0};
    // A zero handle stands for the screen, whose origin is (0,0).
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
    // Points shift by the difference of the two client origins. For example, from origin (100,50)
    // to origin (20,10), every point moves by (80,40).
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The last error is cleared so that a zero shift can be told apart from failure.
    SetLastError(0);
    // Each offset is truncated to 16 bits and packed into one LONG.
    return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

// ---- relations ---------------------------------------------------------------------------------------------

WINBASEAPI HWND WINAPI GetParent(HWND hwnd) {
    return WithWindow(hwnd, (HWND)0, [](Window& w) -> HWND {
        if (w.style & WS_CHILD) return w.parent ? w.parent->hwnd : 0;
        // A popup reports its owner; an overlapped window reports 0.
        return (w.style & WS_POPUP) ? w.owner : 0;
    });
}

WINBASEAPI HWND WINAPI SetParent(HWND hwnd, HWND parentHandle) try {
    HWND old = 0;
    const bool moved = ChangeLayout([&] {
        Window* w = CheckedWindow(hwnd);
        if (!w || w == UserState().desktop) return false;
        Window* p = parentHandle ? CheckedWindow(parentHandle) : UserState().desktop;
        if (!p) return false;
        // A new parent that is the window itself, or lies inside it, would create a cycle and is
        // rejected.
        if (IsWithin(p, w)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        old = w->parent ? w->parent->hwnd : 0;
        // The desktop is reported as the old parent 0.
        if (old == UserState().desktop->hwnd) old = 0;
        bool wasTop = IsTopLevel(w);
        UnlinkWindow(w);
        w->parent = p;
        LinkAfter(w, HWND_TOP);
        // A window moved under a non-desktop parent drops its owner, since only top-level windows
        // keep one.
        if (wasTop && !IsTopLevel(w)) w->owner = 0;
        return true;
    });
    return moved ? old : 0;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    switch (cmd) {
    // GW_OWNER answers only for top-level windows.
    case GW_CHILD: return w->children.empty() ? 0 : w->children.front()->hwnd;
    case GW_OWNER: return IsTopLevel(w) ? w->owner : 0;
    }
    if (!w->parent) return 0;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST: return v.front()->hwnd;
    case GW_HWNDLAST: return v.back()->hwnd;
    // The window is found among its siblings. The last sibling has no next one, and the first has
    // no previous one.
    case GW_HWNDNEXT: return (it == v.end() || it + 1 == v.end()) ? 0 : (*(it + 1))->hwnd;
    case GW_HWNDPREV: return (it == v.begin() || it == v.end()) ? 0 : (*(it - 1))->hwnd;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

WINBASEAPI HWND WINAPI GetTopWindow(HWND hwnd) {
    Lock lock;
    // A zero handle means the desktop, so the result is the first top-level window.
    Window* w = hwnd ? CheckedWindow(hwnd) : UserState().desktop;
    if (!w || w->children.empty()) return 0;
    return w->children.front()->hwnd;
}

WINBASEAPI HWND WINAPI GetDesktopWindow(void) {
    Lock lock;
    return UserState().desktop->hwnd;
}

WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    DWORD tid = WithWindow(hwnd, (DWORD)0, [](Window& w) { return w.tid; });
    // The process id is filled in only for a live window, and it is always the current process.
    if (tid && processId) *processId = GetCurrentProcessId();
    return tid;
}

namespace {

bool ClassMatches(const Window* w, LPCSTR className) {
    if (!className) return true;
    if (!w->cls) return false;
    // An integer-resource class name is compared against the class atom.
    if (IS_INTRESOURCE(className)) return w->cls->atom == LOWORD(className);
    return strcasecmp(w->cls->name.c_str(), className) == 0;
}

// A null title matches any window; otherwise the comparison ignores case.
bool TitleMatches(const Window* w, LPCSTR title) { return !title || strcasecmp(w->text.c_str(), title) == 0; }

// Lists the whole subtree depth-first, each window before its own children.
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

WINBASEAPI HWND WINAPI FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) try {
    {
        Lock lock;
        Window* p = parent ? CheckedWindow(parent) : UserState().desktop;
        if (!p) return 0;
        auto& v = p->children;
        size_t start = 0;
        // If childAfter is not among the children, the search starts past the end and finds
        // nothing.
        if (childAfter) {
            start = v.size();
            for (size_t i = 0; i < v.size(); ++i)
                if (v[i]->hwnd == childAfter) start = i + 1;
        }
        for (size_t i = start; i < v.size(); ++i)
            if (!v[i]->destroying && ClassMatches(v[i], className) && TitleMatches(v[i], windowName)) return v[i]->hwnd;
        // Only a plain search with no parent and no childAfter goes on to other processes.
        if (parent || childAfter) return 0;
    }
    // Top-level windows of the other processes on this machine.
    if (className && IS_INTRESOURCE(className)) return 0;
    HWND found = 0;
    if (DirectoryFind(className, windowName, &found)) return found;
    return 0;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(0, 0, className, windowName);
}

WINBASEAPI BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) try {
    // Enumeration works on a snapshot taken under the lock, so the callback runs unlocked and may
    // create or destroy windows.
    std::vector<HWND> list;
    {
        Lock lock;
        for (Window* c : UserState().desktop->children) list.push_back(c->hwnd);
    }
    for (HWND h : list) {
        // Windows destroyed by an earlier callback are skipped.
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return FALSE;
    }
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) try {
    std::vector<HWND> list;
    {
        Lock lock;
        Window* p = parent ? CheckedWindow(parent) : UserState().desktop;
        if (!p) return FALSE;
        // Every descendant is listed, not just the direct children; a zero parent lists all
        // windows below the desktop.
        list = Descendants(p);
    }
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return FALSE;
    }
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lParam) try {
    std::vector<HWND> list;
    {
        Lock lock;
        // Only top-level windows of the thread are enumerated.
        for (Window* c : UserState().desktop->children)
            if (c->tid == tid) list.push_back(c->hwnd);
    }
    for (HWND h : list) {
        // Windows destroyed during enumeration are skipped, and the callback's FALSE ends the walk
        // and is returned.
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return FALSE;
    }
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}
