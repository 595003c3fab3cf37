// The simulated user's keyboard and mouse, key state, hot keys, the cursor and its clipping,
// and TranslateMessage. One keyboard state serves the process: GetKeyState and
// GetAsyncKeyState both read it as the simulated user leaves it.
#include <cstdlib>
#include <cstring>

#include "plat/guarded.h"
#include "plat/machine.h"
#include "user_internal.h"

namespace user {

namespace {

struct KeyInfo {
    BYTE vk;
    BYTE scan;
};
const KeyInfo kScanCodes[] = {
    {VK_ESCAPE, 1},  {'1', 2},         {'2', 3},         {'3', 4},        {'4', 5},         {'5', 6},
    {'6', 7},        {'7', 8},         {'8', 9},         {'9', 10},       {'0', 11},        {VK_OEM_MINUS, 12},
    {VK_OEM_PLUS, 13}, {VK_BACK, 14},  {VK_TAB, 15},     {'Q', 16},       {'W', 17},        {'E', 18},
    {'R', 19},       {'T', 20},        {'Y', 21},        {'U', 22},       {'I', 23},        {'O', 24},
    {'P', 25},       {VK_OEM_4, 26},   {VK_OEM_6, 27},   {VK_RETURN, 28}, {VK_CONTROL, 29}, {'A', 30},
    {'S', 31},       {'D', 32},        {'F', 33},        {'G', 34},       {'H', 35},        {'J', 36},
    {'K', 37},       {'L', 38},        {VK_OEM_1, 39},   {VK_OEM_7, 40},  {VK_OEM_3, 41},   {VK_SHIFT, 42},
    {VK_OEM_5, 43},  {'Z', 44},        {'X', 45},        {'C', 46},       {'V', 47},        {'B', 48},
    {'N', 49},       {'M', 50},        {VK_OEM_COMMA, 51}, {VK_OEM_PERIOD, 52}, {VK_OEM_2, 53}, {VK_RSHIFT, 54},
    {VK_MULTIPLY, 55}, {VK_MENU, 56},  {VK_SPACE, 57},   {VK_CAPITAL, 58}, {VK_F1, 59},     {VK_F2, 60},
    {VK_F3, 61},     {VK_F4, 62},      {VK_F5, 63},      {VK_F6, 64},     {VK_F7, 65},      {VK_F8, 66},
    {VK_F9, 67},     {VK_F10, 68},     {VK_NUMLOCK, 69}, {VK_SCROLL, 70}, {VK_HOME, 71},    {VK_UP, 72},
    {VK_PRIOR, 73},  {VK_SUBTRACT, 74}, {VK_LEFT, 75},   {VK_RIGHT, 77},  {VK_ADD, 78},     {VK_END, 79},
    {VK_DOWN, 80},   {VK_NEXT, 81},    {VK_INSERT, 82},  {VK_DELETE, 83}, {VK_F11, 87},     {VK_F12, 88},
};

BYTE ScanCode(UINT vk) {
    for (const KeyInfo& k : kScanCodes)
        if (k.vk == vk) return k.scan;
    return 0;
}

bool Extended(UINT vk) {
    switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DIVIDE: case VK_RCONTROL:
    case VK_RMENU: case VK_NUMLOCK:
        return true;
    }
    return false;
}

// The generic modifier key of a left/right one, and the reverse.
UINT Generic(UINT vk) {
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    }
    return 0;
}
UINT LeftOf(UINT vk) {
    switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    }
    return 0;
}

bool Down(const BYTE* keys, UINT vk) { return (keys[vk & 0xFF] & 0x80) != 0; }
bool Down(const State& s, UINT vk) { return Down(s.keys, vk); }

void SetKey(BYTE* keys, UINT vk, bool down) {
    BYTE& k = keys[vk & 0xFF];
    if (down && !(k & 0x80)) k ^= 1; // toggled at every press
    if (down) k |= 0x80;
    else k &= (BYTE)~0x80;
}
void SetKey(State& s, UINT vk, bool down) { SetKey(s.keys, vk, down); }

// A key and its generic or left/right twins.
void ApplyKey(BYTE* keys, UINT vk, bool down) {
    if (UINT g = Generic(vk)) {
        SetKey(keys, vk, down);
        UINT left = LeftOf(g);
        SetKey(keys, g, Down(keys, left) || Down(keys, left + 1));
    } else {
        SetKey(keys, vk, down);
        if (UINT left = LeftOf(vk)) SetKey(keys, left, down);
    }
}

// While the simulated keyboard runs the keyboard hooks, GetKeyState answers with the
// keyboard's own state, as a hook running in the receiving thread would see it.
thread_local bool t_hookKeyView = false;

WPARAM MouseKeyFlags(const State& s) {
    WPARAM f = 0;
    if (Down(s, VK_LBUTTON)) f |= MK_LBUTTON;
    if (Down(s, VK_RBUTTON)) f |= MK_RBUTTON;
    if (Down(s, VK_MBUTTON)) f |= MK_MBUTTON;
    if (Down(s, VK_SHIFT)) f |= MK_SHIFT;
    if (Down(s, VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

POINT ClampCursorLocked(POINT p) {
    State& s = UserState();
    RECT r{0, 0, s.screenW, s.screenH};
    if (s.clipped) r = Intersect(r, s.clip);
    if (RectEmpty(r)) return p;
    if (p.x < r.left) p.x = r.left;
    if (p.x > r.right - 1) p.x = r.right - 1;
    if (p.y < r.top) p.y = r.top;
    if (p.y > r.bottom - 1) p.y = r.bottom - 1;
    return p;
}

// Posts WM_HOTKEY for a registered key; true when the key was one.
bool FireHotKey(UINT vk, UINT mods) {
    HWND target = 0;
    int id = 0;
    {
        Lock lock;
        State& s = UserState();
        for (const HotKey& h : s.hotKeys) {
            if (h.vk != vk || h.mods != mods) continue;
            MSG m = MakeMsg(h.hwnd, WM_HOTKEY, (WPARAM)h.id, MakeLParam((int)mods, (int)vk));
            if (h.hwnd) {
                Window* w = LiveWindow(h.hwnd);
                if (w && w->queue && w->queue->alive) PostLocked(w->queue.get(), m, false);
            } else if (auto q = QueueOf(h.tid)) {
                PostLocked(q.get(), m, false);
            }
            return true;
        }
    }
    if (!FindForeignHotKey(mods, vk, &target, &id)) return false;
    PostMessageA(target, WM_HOTKEY, (WPARAM)id, MakeLParam((int)mods, (int)vk));
    return true;
}

bool HotKeyRegistered(UINT vk, UINT mods) {
    {
        Lock lock;
        for (const HotKey& h : UserState().hotKeys)
            if (h.vk == vk && h.mods == mods) return true;
    }
    HWND target = 0;
    int id = 0;
    return FindForeignHotKey(mods, vk, &target, &id);
}

void KeyEvent(UINT vk, bool down) {
    vk &= 0xFF;
    LPARAM flags;
    HWND target;
    DWORD targetTid = CurrentTid();
    UINT msg;
    {
        Lock lock;
        State& s = UserState();
        bool wasDown = Down(s, vk);
        ApplyKey(s.keys, vk, down);
        bool alt = Down(s, VK_MENU);
        bool ctrl = Down(s, VK_CONTROL);
        flags = 1 | ((LPARAM)ScanCode(vk) << 16);
        if (Extended(vk)) flags |= (LPARAM)1 << 24;
        if (alt) flags |= (LPARAM)1 << 29;
        if (wasDown || !down) flags |= (LPARAM)1 << 30;
        if (!down) flags |= (LPARAM)1u << 31;
        Window* f = LiveWindow(s.focus);
        Window* a = LiveWindow(s.active);
        bool sys = (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
        if (!f && a) sys = true;
        Window* t = f ? f : a;
        target = t ? t->hwnd : 0;
        if (t) targetTid = t->tid;
        msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    }
    if (HaveHooks(WH_KEYBOARD)) {
        t_hookKeyView = true;
        LRESULT swallowed = CallHooksForThread(WH_KEYBOARD, targetTid, HC_ACTION, vk, flags);
        t_hookKeyView = false;
        if (swallowed) return;
    }
    if (down && FireHotKey(vk, CurrentModifiers())) return;
    if (!target) return;
    Lock lock;
    Window* t = LiveWindow(target);
    if (t && t->queue && t->queue->alive) PostLocked(t->queue.get(), MakeMsg(target, msg, vk, flags), true);
}

// The character of a key with the US layout (0: none).
int KeyChar(UINT vk, bool shift, bool caps, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return (int)(vk - 'A' + 1);
        return (shift != caps) ? (int)vk : (int)(vk - 'A' + 'a');
    }
    if (ctrl) {
        switch (vk) {
        case VK_RETURN: return '\n';
        case VK_BACK: return 0x7F;
        case VK_SPACE: return ' ';
        case VK_ESCAPE: return 0x1B;
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        }
        return 0;
    }
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : (int)vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return (int)('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    }
    return 0;
}

// The key (and Shift) that types a character, for PlatUserTypeText.
bool CharKey(char c, UINT* vk, bool* shift) {
    for (UINT k = 0; k < 256; ++k) {
        if (k >= VK_NUMPAD0 && k <= VK_DIVIDE) continue;
        for (int sh = 0; sh < 2; ++sh)
            if (KeyChar(k, sh != 0, false, false) == (unsigned char)c) {
                *vk = k;
                *shift = sh != 0;
                return true;
            }
    }
    if (c == '\n') {
        *vk = VK_RETURN;
        *shift = false;
        return true;
    }
    return false;
}

void MouseButtonEvent(int button, bool down) {
    static const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT kDbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static const UINT kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2) return;
    Lock lock;
    State& s = UserState();
    SetKey(s, kVk[button], down);
    POINT pt = s.cursor;
    Window* t = LiveWindow(s.capture);
    if (!t) t = LiveWindow(WindowFromPointLocked(pt));
    if (!t) return;
    if (!s.capture && (TopLevelOf(t)->style & WS_DISABLED)) {
        // A click on a window disabled behind a modal dialog only beeps.
        lock.unlock();
        if (down) MessageBeep(0);
        return;
    }
    UINT msg = down ? kDown[button] : kUp[button];
    if (down) {
        DWORD now = PlatGetClock();
        bool dbl = s.lastButton == button && s.lastButtonWindow == t->hwnd && now - s.lastButtonTime <= 500 &&
                   std::abs(pt.x - s.lastButtonPos.x) <= 2 && std::abs(pt.y - s.lastButtonPos.y) <= 2 && t->cls &&
                   (t->cls->style & CS_DBLCLKS);
        if (dbl) {
            msg = kDbl[button];
            s.lastButton = -1;
        } else {
            s.lastButton = button;
            s.lastButtonTime = now;
            s.lastButtonPos = pt;
            s.lastButtonWindow = t->hwnd;
        }
    }
    if (t->queue && t->queue->alive)
        PostLocked(t->queue.get(), MakeMsg(t->hwnd, msg, MouseKeyFlags(s), MakeLParam(pt.x, pt.y)), true);
}

} // namespace

void TakeInputKeyState(Queue* q, const MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: ApplyKey(q->keys, (UINT)m.wParam & 0xFF, true); break;
    case WM_KEYUP: case WM_SYSKEYUP: ApplyKey(q->keys, (UINT)m.wParam & 0xFF, false); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: SetKey(q->keys, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetKey(q->keys, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: SetKey(q->keys, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetKey(q->keys, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: SetKey(q->keys, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetKey(q->keys, VK_MBUTTON, false); break;
    }
}

UINT CurrentModifiers() {
    Lock lock;
    State& s = UserState();
    UINT m = 0;
    if (Down(s, VK_MENU)) m |= MOD_ALT;
    if (Down(s, VK_CONTROL)) m |= MOD_CONTROL;
    if (Down(s, VK_SHIFT)) m |= MOD_SHIFT;
    if (Down(s, VK_LWIN) || Down(s, VK_RWIN)) m |= MOD_WIN;
    return m;
}

void ResetInputLocked() {
    State& s = UserState();
    memset(s.keys, 0, sizeof s.keys);
    s.capture = 0;
    s.clipped = false;
    s.lastButton = -1;
    s.lastButtonWindow = 0;
    s.currentCursor = 0;
    s.cursorCount = 0;
}

namespace {

// The part of the window under the point (HTCLIENT for the capture window); a part that lets
// the mouse through (HTTRANSPARENT) passes it to the parent, and `hwnd` follows. False when
// no window takes it.
bool HitTestThrough(HWND& hwnd, POINT pt, bool captured, int* hit) {
    *hit = captured ? HTCLIENT : (int)SendMessageA(hwnd, WM_NCHITTEST, 0, MakeLParam(pt.x, pt.y));
    while (*hit == HTTRANSPARENT) {
        HWND parent = 0;
        {
            Lock lock;
            Window* w = LiveWindow(hwnd);
            if (w && (w->style & WS_CHILD) && w->parent) parent = w->parent->hwnd;
        }
        if (!parent) return false;
        hwnd = parent;
        *hit = (int)SendMessageA(hwnd, WM_NCHITTEST, 0, MakeLParam(pt.x, pt.y));
    }
    return true;
}

bool IsButtonDown(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
           msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

// A press tells the parents and activates an inactive top-level window as WM_MOUSEACTIVATE
// answers; true when the answer eats the press.
bool PressActivates(HWND hwnd, UINT msg, int hit, POINT pt) {
    SendParentNotify(hwnd, msg, MakeLParam(pt.x, pt.y));
    HWND top = 0, active;
    {
        Lock lock;
        if (Window* w = LiveWindow(hwnd)) top = TopLevelOf(w)->hwnd;
        active = UserState().active;
    }
    if (!top || top == active) return false;
    LRESULT r = SendMessageA(hwnd, WM_MOUSEACTIVATE, top, MakeLParam(hit, (int)msg));
    if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) SetActiveInternal(top, true);
    return r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
}

} // namespace

bool CookMouseMessage(MSG* m, bool remove) {
    HWND hwnd = m->hwnd;
    POINT pt{LoShort(m->lParam), HiShort(m->lParam)};
    UINT msg = m->message;
    bool captured;
    {
        Lock lock;
        if (!LiveWindow(hwnd)) return false;
        captured = UserState().capture == hwnd;
    }
    int hit;
    if (!HitTestThrough(hwnd, pt, captured, &hit)) return false;
    if (remove) {
        bool eat = IsButtonDown(msg) && PressActivates(hwnd, msg, hit, pt);
        if (!IsWindow(hwnd)) return false;
        SendMessageA(hwnd, WM_SETCURSOR, hwnd, MakeLParam(hit, (int)msg));
        if (eat || !IsWindow(hwnd)) return false;
    }
    m->hwnd = hwnd;
    if (hit == HTCLIENT) {
        POINT c = pt;
        ScreenToClient(hwnd, &c);
        m->lParam = MakeLParam(c.x, c.y);
    } else {
        m->message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m->wParam = (WPARAM)hit;
        m->lParam = MakeLParam(pt.x, pt.y);
    }
    return true;
}

} // namespace user

using namespace user;

// ---- the simulated user --------------------------------------------------------------------------

PLATUSERAPI void PlatUserKeyDown(UINT vk) try {
    KeyEvent(vk, true);
} catch (...) {
    plat::CallFailed();
}
PLATUSERAPI void PlatUserKeyUp(UINT vk) try {
    KeyEvent(vk, false);
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserPressKey(UINT vk, UINT modifiers) try {
    static const struct {
        UINT mod;
        UINT vk;
    } kMods[] = {{MOD_CONTROL, VK_CONTROL}, {MOD_ALT, VK_MENU}, {MOD_SHIFT, VK_SHIFT}, {MOD_WIN, VK_LWIN}};
    for (auto& m : kMods)
        if (modifiers & m.mod) KeyEvent(m.vk, true);
    KeyEvent(vk, true);
    KeyEvent(vk, false);
    for (int i = 3; i >= 0; --i)
        if (modifiers & kMods[i].mod) KeyEvent(kMods[i].vk, false);
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserTypeText(const char* text) try {
    for (; text && *text; ++text) {
        UINT vk;
        bool shift;
        if (!CharKey(*text, &vk, &shift)) continue;
        PlatUserPressKey(vk, shift ? MOD_SHIFT : 0);
    }
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI BOOL PlatUserHotKeyRegistered(UINT modifiers, UINT vk) try {
    return HotKeyRegistered(vk & 0xFF, modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN));
} catch (...) {
    return plat::CallFailed(FALSE);
}

PLATUSERAPI void PlatUserMouseMove(int x, int y) try {
    Lock lock;
    State& s = UserState();
    s.cursor = ClampCursorLocked(POINT{x, y});
    Window* t = LiveWindow(s.capture);
    if (!t) t = LiveWindow(WindowFromPointLocked(s.cursor));
    if (!t || !t->queue || !t->queue->alive) return;
    if (!s.capture && (TopLevelOf(t)->style & WS_DISABLED)) return;
    PostLocked(t->queue.get(), MakeMsg(t->hwnd, WM_MOUSEMOVE, MouseKeyFlags(s), MakeLParam(s.cursor.x, s.cursor.y)),
               true);
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserMouseButton(int button, BOOL down) try {
    MouseButtonEvent(button, down != 0);
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserClick(int x, int y, int button) try {
    PlatUserMouseMove(x, y);
    MouseButtonEvent(button, true);
    MouseButtonEvent(button, false);
} catch (...) {
    plat::CallFailed();
}

// ---- key state ----------------------------------------------------------------------------------------

WINBASEAPI SHORT WINAPI GetKeyState(int vk) try {
    std::shared_ptr<Queue> q = t_hookKeyView ? nullptr : CurrentQueue();
    Lock lock;
    BYTE k = q ? q->keys[vk & 0xFF] : UserState().keys[vk & 0xFF];
    return (SHORT)(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI SHORT WINAPI GetAsyncKeyState(int vk) {
    Lock lock;
    return (UserState().keys[vk & 0xFF] & 0x80) ? (SHORT)0x8000 : 0;
}

// ---- hot keys ---------------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) try {
    modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
    vk &= 0xFF;
    DWORD tid = CurrentTid();
    {
        Lock lock;
        if (hwnd) {
            Window* w = CheckedWindow(hwnd);
            if (!w) return FALSE;
            if (w->tid != tid) {
                SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
                return FALSE;
            }
        }
        for (const HotKey& h : UserState().hotKeys)
            if (h.mods == modifiers && h.vk == vk) {
                SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
                return FALSE;
            }
        if (!RecordHotKey(hwnd, tid, id, modifiers, vk)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
        UserState().hotKeys.push_back(HotKey{hwnd, tid, id, modifiers, vk});
    }
    if (!hwnd) CurrentQueue();
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI UnregisterHotKey(HWND hwnd, int id) try {
    Lock lock;
    auto& v = UserState().hotKeys;
    DWORD tid = CurrentTid();
    bool any = false;
    for (auto it = v.begin(); it != v.end();) {
        if (it->hwnd == hwnd && it->id == id && (hwnd || it->tid == tid)) {
            it = v.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (!any) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    ForgetHotKey(hwnd, id);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

// ---- cursor -------------------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI GetCursorPos(LPPOINT pt) {
    if (!pt) return FALSE;
    Lock lock;
    *pt = UserState().cursor;
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetCursorPos(int x, int y) try {
    Lock lock;
    UserState().cursor = ClampCursorLocked(POINT{x, y});
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI ClipCursor(const RECT* rect) {
    Lock lock;
    State& s = UserState();
    if (!rect) {
        s.clipped = false;
        return TRUE;
    }
    RECT r = Intersect(*rect, RECT{0, 0, s.screenW, s.screenH});
    if (RectEmpty(r)) r = RECT{rect->left, rect->top, rect->left + 1, rect->top + 1};
    s.clip = r;
    s.clipped = true;
    s.cursor = ClampCursorLocked(s.cursor);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect) return FALSE;
    Lock lock;
    State& s = UserState();
    *rect = s.clipped ? s.clip : RECT{0, 0, s.screenW, s.screenH};
    return TRUE;
}

WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    Lock lock;
    HCURSOR old = UserState().currentCursor;
    UserState().currentCursor = cursor;
    return old;
}

WINBASEAPI HCURSOR WINAPI GetCursor(void) {
    Lock lock;
    return UserState().currentCursor;
}

WINBASEAPI int WINAPI ShowCursor(BOOL show) {
    Lock lock;
    return show ? ++UserState().cursorCount : --UserState().cursorCount;
}

WINBASEAPI UINT WINAPI GetDoubleClickTime(void) { return 500; }

// ---- TranslateMessage --------------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* msg) try {
    if (!msg) return FALSE;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return m == WM_KEYUP || m == WM_SYSKEYUP;
    bool shift, caps, ctrl, alt;
    {
        auto q = CurrentQueue();
        Lock lock;
        shift = Down(q->keys, VK_SHIFT);
        caps = (q->keys[VK_CAPITAL] & 1) != 0;
        ctrl = Down(q->keys, VK_CONTROL);
        alt = Down(q->keys, VK_MENU);
    }
    if (ctrl && alt) return TRUE; // no AltGr characters on the US layout
    int c = KeyChar((UINT)msg->wParam, shift, caps, ctrl);
    if (!c) return TRUE;
    UINT charMsg = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    Lock lock;
    Window* w = LiveWindow(msg->hwnd);
    if (w && w->queue && w->queue->alive) PostLocked(w->queue.get(), MakeMsg(msg->hwnd, charMsg, (WPARAM)c, msg->lParam), false);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}
