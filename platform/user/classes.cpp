// Window classes: application classes (local to the registering module, or global with
// CS_GLOBALCLASS) and the built-in classes (the dialog class and the standard controls,
// plus those other platform libraries add).
#include <atomic>
#include <cstring>

#include <strings.h>

#include "controls/controls.h"
#include "plat/guarded.h"
#include "user_internal.h"

namespace user {

namespace {

std::atomic<HINSTANCE> g_program{0};
std::atomic<bool> g_programKnown{false};

bool InstanceMatches(HINSTANCE a, HINSTANCE b) {
    if (a == b) return true;
    // 0 stands for the program itself, as Windows takes a null instance.
    HINSTANCE p = g_program.load();
    return (a == 0 && b == p) || (b == 0 && a == p);
}

bool NameMatches(const Class* c, LPCSTR name) {
    if (IS_INTRESOURCE(name)) return c->atom == LOWORD(name);
    return strcasecmp(c->name.c_str(), name) == 0;
}

Class* AddBuiltin(State& s, const char* name, ATOM atom, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor) {
    auto c = std::make_unique<Class>();
    c->name = name;
    c->atom = atom;
    c->proc = proc;
    c->style = style;
    c->wndExtra = wndExtra;
    c->cursor = cursor;
    c->system = true;
    c->global = true;
    Class* raw = c.get();
    s.classes.push_back(std::move(c));
    return raw;
}

std::string ClassNameText(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(LOWORD(name));
    return name;
}

ATOM RegisterClassCommon(const WNDCLASSEXA* wc, bool system) {
    ProgramInstance();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName) ||
        wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = ClassNameText(wc->lpszClassName);
    Lock lock;
    State& s = UserState();
    bool global = system || (wc->style & CS_GLOBALCLASS);
    for (auto& c : s.classes) {
        if (!NameMatches(c.get(), wc->lpszClassName) && strcasecmp(c->name.c_str(), name.c_str()) != 0) continue;
        // A module may reuse a built-in name for its own class; two of its own may not meet.
        bool clash = system ? true
                            : (!c->system && (c->global || global || InstanceMatches(c->instance, wc->hInstance)));
        if (clash) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    ATOM atom = IS_INTRESOURCE(wc->lpszClassName) ? LOWORD(wc->lpszClassName) : (ATOM)AddSharedAtom(name.c_str());
    if (!atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_unique<Class>();
    c->name = name;
    c->atom = atom;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName)) c->menuId = LOWORD(wc->lpszMenuName);
        else c->menuName = wc->lpszMenuName;
    }
    c->global = global;
    c->system = system;
    c->extra.assign((size_t)(wc->cbClsExtra + 3) / 4, 0);
    s.classes.push_back(std::move(c));
    return atom;
}

void FillClassInfo(const Class* c, WNDCLASSEXA* wc) {
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = c->menuId ? MAKEINTRESOURCEA(c->menuId) : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    wc->lpszClassName = c->name.c_str();
    wc->hIconSm = c->iconSmall;
}

} // namespace

HINSTANCE ProgramInstance() {
    if (!g_programKnown.load()) {
        g_program = GetModuleHandleA(nullptr);
        g_programKnown = true;
    }
    return g_program.load();
}

Class* FindClassLocked(LPCSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    State& s = UserState();
    // The module's own classes first, then global ones, then the built-in ones.
    for (auto& c : s.classes)
        if (!c->global && NameMatches(c.get(), name) && InstanceMatches(c->instance, instance)) return c.get();
    for (auto& c : s.classes)
        if (c->global && !c->system && NameMatches(c.get(), name)) return c.get();
    for (auto& c : s.classes)
        if (c->system && NameMatches(c.get(), name)) return c.get();
    return nullptr;
}

void RegisterBuiltinClasses(State& s) {
    HCURSOR arrow = kPredefinedCursorArrow;
    AddBuiltin(s, "#32769", 32769, DefWindowProcA, 0, 0, arrow);
    AddBuiltin(s, "#32770", 32770, DefDlgProcA, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, arrow);
    AddBuiltin(s, "BUTTON", 0x0080, ButtonWndProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow);
    AddBuiltin(s, "EDIT", 0x0081, EditWndProc, CS_DBLCLKS | CS_PARENTDC, 0, kPredefinedCursorIBeam);
    AddBuiltin(s, "STATIC", 0x0082, StaticWndProc, CS_DBLCLKS | CS_PARENTDC, 0, arrow);
    AddBuiltin(s, "LISTBOX", 0x0083, ListBoxWndProc, CS_DBLCLKS | CS_PARENTDC, 0, arrow);
    AddBuiltin(s, "SCROLLBAR", 0x0084, ScrollBarWndProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow);
    AddBuiltin(s, "COMBOBOX", 0x0085, ComboBoxWndProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow);
}

} // namespace user

using namespace user;

WINBASEAPI ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) try {
    if (wc && wc->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassCommon(wc, false);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) try {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                   wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, 0};
    return RegisterClassCommon(&ex, false);
} catch (...) {
    return plat::CallFailed(0);
}

PLATUSERAPI ATOM PlatUserRegisterSystemClass(const WNDCLASSEXA* wc) try {
    return RegisterClassCommon(wc, true);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance) {
    ProgramInstance();
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock;
    State& s = UserState();
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        Class* c = it->get();
        if (c->system || !NameMatches(c, name)) continue;
        if (!c->global && !InstanceMatches(c->instance, instance)) continue;
        if (c->windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        s.classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

WINBASEAPI BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA wc) {
    ProgramInstance();
    Lock lock;
    Class* c = FindClassLocked(name, instance);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->cbSize = sizeof(WNDCLASSEXA);
    FillClassInfo(c, wc);
    return c->atom;
}

WINBASEAPI BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA wc) {
    WNDCLASSEXA ex{};
    BOOL ok = GetClassInfoExA(instance, name, &ex);
    if (!ok || !wc) return FALSE;
    *wc = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                    ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return ok;
}

WINBASEAPI LONG_PTR WINAPI GetClassLongA(HWND hwnd, int index) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    Class* c = w->cls;
    if (!c) return 0;
    if (index >= 0) {
        if (index % 4 != 0 || (size_t)(index / 4) >= c->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        return c->extra[(size_t)index / 4];
    }
    switch (index) {
    case GCL_MENUNAME: return c->menuId ? (LONG_PTR)c->menuId : (c->menuName.empty() ? 0 : (LONG_PTR)c->menuName.c_str());
    case GCL_HBRBACKGROUND: return (LONG_PTR)c->background;
    case GCL_HCURSOR: return (LONG_PTR)c->cursor;
    case GCL_HICON: return (LONG_PTR)c->icon;
    case GCL_HICONSM: return (LONG_PTR)c->iconSmall;
    case GCL_HMODULE: return (LONG_PTR)c->instance;
    case GCL_CBWNDEXTRA: return c->wndExtra;
    case GCL_CBCLSEXTRA: return c->clsExtra;
    case GCL_WNDPROC: return (LONG_PTR)c->proc;
    case GCL_STYLE: return (LONG_PTR)c->style;
    case GCW_ATOM: return c->atom;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

WINBASEAPI LONG_PTR WINAPI SetClassLongA(HWND hwnd, int index, LONG_PTR value) {
    Lock lock;
    Window* w = CheckedWindow(hwnd);
    if (!w || !w->cls) return 0;
    Class* c = w->cls;
    LONG_PTR old;
    if (index >= 0) {
        if (index % 4 != 0 || (size_t)(index / 4) >= c->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        old = c->extra[(size_t)index / 4];
        c->extra[(size_t)index / 4] = value;
        return old;
    }
    switch (index) {
    case GCL_HBRBACKGROUND: old = (LONG_PTR)c->background; c->background = (HBRUSH)value; return old;
    case GCL_HCURSOR: old = (LONG_PTR)c->cursor; c->cursor = (HCURSOR)value; return old;
    case GCL_HICON: old = (LONG_PTR)c->icon; c->icon = (HICON)value; return old;
    case GCL_HICONSM: old = (LONG_PTR)c->iconSmall; c->iconSmall = (HICON)value; return old;
    case GCL_WNDPROC: old = (LONG_PTR)c->proc; c->proc = (WNDPROC)value; return old;
    case GCL_STYLE: old = (LONG_PTR)c->style; c->style = (UINT)value; return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

WINBASEAPI int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    return WithWindow(hwnd, 0, [&](Window& w) {
        if (!w.cls || !buffer || size <= 0) return 0;
        size_t n = std::min(w.cls->name.size(), (size_t)size - 1);
        memcpy(buffer, w.cls->name.c_str(), n);
        buffer[n] = 0;
        return (int)n;
    });
}
