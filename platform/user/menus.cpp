// Menus: menu objects built in code or from the modules' tables, their items and states,
// the menu bar of a window, and popup menus answered by the simulated user.
#include <cstring>
#include <deque>
#include <optional>

#include "plat/guarded.h"
#include "plat/resources.h"
#include "user_internal.h"

namespace user {

namespace {

struct MenuItem {
    UINT flags; // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_DEFAULT, MF_MENUBREAK …
    UINT_PTR id;
    std::string text;
    HMENU sub = 0;
};

struct Menu {
    bool popup;
    std::vector<MenuItem> items;
};

// Guarded by USER's lock.
plat::HandleTable<Menu>& Menus() {
    static auto* m = new plat::HandleTable<Menu>;
    return *m;
}

struct MenuScript {
    std::deque<UINT> answers;
    std::vector<PlatMenuTrackRecord> tracks;
};
MenuScript& TheMenuScript() {
    static auto* s = new MenuScript;
    return *s;
}

constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_MENUBREAK | MF_MENUBARBREAK |
                            MF_HILITE | MF_RIGHTJUSTIFY | MF_OWNERDRAW | MF_BITMAP;

Menu* FindMenu(HMENU h) {
    Menu* m = Menus().Find(h, HandleKind::Menu);
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

HMENU NewMenuLocked(bool popup) {
    HMENU h = Menus().Add(HandleKind::Menu, Menu{popup, {}});
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

// An item by command (searching submenus) or by position.
bool FindItem(HMENU h, UINT item, UINT flags, Menu** menu, size_t* index) {
    Menu* m = FindMenu(h);
    if (!m) return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *menu = m;
        *index = item;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (it.sub) {
            if (FindItem(it.sub, item, flags, menu, index)) return true;
            continue;
        }
        if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            *menu = m;
            *index = i;
            return true;
        }
    }
    return false;
}

void DestroyMenuLocked(HMENU h) {
    std::optional<Menu> menu = Menus().Take(h, HandleKind::Menu);
    if (!menu) return;
    for (auto& item : menu->items)
        if (item.sub) DestroyMenuLocked(item.sub);
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem item;
    item.flags = flags & (kStateMask | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) {
        item.sub = (HMENU)id;
        item.id = (UINT_PTR)-1;
    } else {
        item.id = id;
    }
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) item.text = text;
    return item;
}

// A menu and its submenus from a module's table; a menu that cannot be finished goes with
// every submenu made for it.
HMENU BuildMenuLocked(const ResMenuItem* items, size_t count, bool popup) {
    HMENU h = NewMenuLocked(popup);
    try {
        for (size_t i = 0; h && i < count; ++i) {
            const ResMenuItem& r = items[i];
            // The item and its place first: a submenu made for it is then always held.
            MenuItem item = MakeItem(r.flags, 0, r.text);
            FindMenu(h)->items.reserve(i + 1);
            if (r.flags & MF_POPUP) item.sub = BuildMenuLocked(r.items, r.itemCount, true);
            else item.id = r.id;
            FindMenu(h)->items.push_back(std::move(item));
        }
    } catch (...) {
        DestroyMenuLocked(h);
        throw;
    }
    return h;
}

bool EnabledCommand(HMENU h, UINT id) {
    Menu* m;
    size_t i;
    if (!id || !FindItem(h, id, MF_BYCOMMAND, &m, &i)) return false;
    return !(m->items[i].flags & (MF_GRAYED | MF_DISABLED));
}

} // namespace

void DestroyAllMenusLocked() {
    Menus().Clear();
    TheMenuScript().answers.clear();
    TheMenuScript().tracks.clear();
}

} // namespace user

using namespace user;

WINBASEAPI HMENU WINAPI CreateMenu(void) try {
    Lock lock;
    return NewMenuLocked(false);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HMENU WINAPI CreatePopupMenu(void) try {
    Lock lock;
    return NewMenuLocked(true);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) try {
    bool bad = false;
    const ModuleResources* res = ResourcesOf(instance, &bad);
    if (bad) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    for (size_t i = 0; res && i < res->menuCount; ++i) {
        const ResMenu& m = res->menus[i];
        if (!ResourceNameMatches(m.id, m.name, name)) continue;
        Lock lock;
        return BuildMenuLocked(m.items, m.itemCount, false);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI DestroyMenu(HMENU menu) {
    Lock lock;
    if (!FindMenu(menu)) return FALSE;
    DestroyMenuLocked(menu);
    for (auto& [h, w] : UserState().windows)
        if (w->menu == menu && !(w->style & WS_CHILD)) w->menu = 0;
    return TRUE;
}

WINBASEAPI BOOL WINAPI IsMenu(HMENU menu) {
    Lock lock;
    return Menus().Find(menu, HandleKind::Menu) != nullptr;
}

WINBASEAPI HMENU WINAPI GetSubMenu(HMENU menu, int pos) {
    Lock lock;
    Menu* m = FindMenu(menu);
    if (!m || pos < 0 || (size_t)pos >= m->items.size()) return 0;
    return m->items[(size_t)pos].sub;
}

WINBASEAPI int WINAPI GetMenuItemCount(HMENU menu) {
    Lock lock;
    Menu* m = FindMenu(menu);
    return m ? (int)m->items.size() : -1;
}

WINBASEAPI UINT WINAPI GetMenuItemID(HMENU menu, int pos) {
    Lock lock;
    Menu* m = FindMenu(menu);
    if (!m || pos < 0 || (size_t)pos >= m->items.size()) return (UINT)-1;
    const MenuItem& it = m->items[(size_t)pos];
    return it.sub ? (UINT)-1 : (UINT)it.id;
}

WINBASEAPI UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    Lock lock;
    Menu* m;
    size_t i;
    if (!FindItem(menu, item, flags, &m, &i)) return (UINT)-1;
    const MenuItem& it = m->items[i];
    UINT state = it.flags & (kStateMask | MF_SEPARATOR);
    if (it.sub) {
        Menu* sub = FindMenu(it.sub);
        state |= MF_POPUP | ((sub ? (UINT)sub->items.size() : 0) << 8);
    }
    return state;
}

WINBASEAPI int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    Lock lock;
    Menu* m;
    size_t i;
    if (!FindItem(menu, item, flags, &m, &i)) return 0;
    const std::string& t = m->items[i].text;
    if (!buffer || size <= 0) return (int)t.size();
    size_t n = std::min(t.size(), (size_t)size - 1);
    memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return (int)n;
}

WINBASEAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    Lock lock;
    Menu* m;
    size_t i;
    if (!FindItem(menu, item, check, &m, &i)) return (DWORD)-1;
    UINT& f = m->items[i].flags;
    DWORD old = f & MF_CHECKED;
    f = (f & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

WINBASEAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    Lock lock;
    Menu* m;
    size_t i;
    if (!FindItem(menu, item, enable, &m, &i)) return -1;
    UINT& f = m->items[i].flags;
    UINT old = f & (MF_GRAYED | MF_DISABLED);
    f = (f & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return (BOOL)old;
}

WINBASEAPI BOOL WINAPI ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCSTR text) try {
    Lock lock;
    Menu* m;
    size_t i;
    if (!FindItem(menu, item, flags, &m, &i)) return FALSE;
    if ((flags & MF_POPUP) && !FindMenu((HMENU)newId)) return FALSE;
    m->items[i] = MakeItem(flags, newId, text);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) try {
    Lock lock;
    Menu* m = FindMenu(menu);
    if (!m) return FALSE;
    if ((flags & MF_POPUP) && !FindMenu((HMENU)id)) return FALSE;
    m = FindMenu(menu);
    m->items.push_back(MakeItem(flags, id, text));
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI InsertMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR id, LPCSTR text) try {
    Lock lock;
    if ((flags & MF_POPUP) && !FindMenu((HMENU)id)) return FALSE;
    Menu* m;
    size_t i;
    if (flags & MF_BYPOSITION) {
        m = FindMenu(menu);
        if (!m) return FALSE;
        i = item >= m->items.size() ? m->items.size() : item; // past the end: appended
    } else if (!FindItem(menu, item, flags, &m, &i)) {
        return FALSE;
    }
    m->items.insert(m->items.begin() + (ptrdiff_t)i, MakeItem(flags, id, text));
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI RemoveMenu(HMENU menu, UINT item, UINT flags) {
    Lock lock;
    Menu* m;
    size_t i;
    if (!FindItem(menu, item, flags, &m, &i)) return FALSE;
    m->items.erase(m->items.begin() + (ptrdiff_t)i);
    return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteMenu(HMENU menu, UINT item, UINT flags) {
    Lock lock;
    Menu* m;
    size_t i;
    if (!FindItem(menu, item, flags, &m, &i)) return FALSE;
    HMENU sub = m->items[i].sub;
    m->items.erase(m->items.begin() + (ptrdiff_t)i);
    if (sub) DestroyMenuLocked(sub);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    Lock lock;
    Menu* m = FindMenu(menu);
    if (!m) return FALSE;
    if (item == (UINT)-1) {
        for (auto& it : m->items) it.flags &= ~MF_DEFAULT;
        return TRUE;
    }
    Menu* owner;
    size_t i;
    if (!FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &i) || owner != m) return FALSE;
    for (auto& it : m->items) it.flags &= ~MF_DEFAULT;
    m->items[i].flags |= MF_DEFAULT;
    return TRUE;
}

WINBASEAPI UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
    Lock lock;
    Menu* m = FindMenu(menu);
    if (!m) return (UINT)-1;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].flags & MF_DEFAULT) return byPosition ? (UINT)i : (UINT)m->items[i].id;
    return (UINT)-1;
}

WINBASEAPI HMENU WINAPI GetMenu(HWND hwnd) {
    return WithWindow(hwnd, (HMENU)0, [](Window& w) { return (w.style & WS_CHILD) ? 0 : w.menu; });
}

WINBASEAPI BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w || (w->style & WS_CHILD)) return FALSE;
        if (menu && !FindMenu(menu)) return FALSE;
        w->menu = menu;
    }
    // The menu bar takes room from the client area.
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

WINBASEAPI BOOL WINAPI DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

WINBASEAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                      const RECT* rect) try {
    {
        Lock lock;
        if (!FindMenu(menu) || !CheckedWindow(owner)) return FALSE;
    }
    if (!(flags & TPM_NONOTIFY)) {
        SendMessageA(owner, WM_INITMENUPOPUP, (WPARAM)menu, 0);
    }
    UINT answer = 0;
    {
        Lock lock;
        Menu* m = FindMenu(menu);
        if (!m) return FALSE;
        PlatMenuTrackRecord rec{};
        rec.menu = menu;
        rec.owner = owner;
        rec.flags = flags;
        rec.x = x;
        rec.y = y;
        rec.itemCount = (UINT)m->items.size();
        for (size_t i = 0; i < m->items.size() && i < 32; ++i) {
            const MenuItem& it = m->items[i];
            rec.items[i].id = it.sub ? (UINT)-1 : (UINT)it.id;
            rec.items[i].state = (it.flags & (kStateMask | MF_SEPARATOR)) | (it.sub ? MF_POPUP : 0);
            strncpy(rec.items[i].text, it.text.c_str(), sizeof rec.items[i].text - 1);
        }
        MenuScript& sc = TheMenuScript();
        if (!sc.answers.empty()) {
            answer = sc.answers.front();
            sc.answers.pop_front();
        }
        // The user can only choose what is there and enabled.
        if (!EnabledCommand(menu, answer)) answer = 0;
        rec.answer = answer;
        sc.tracks.push_back(rec);
    }
    if (flags & TPM_RETURNCMD) return (BOOL)answer;
    if (answer && !(flags & TPM_NONOTIFY)) PostMessageA(owner, WM_COMMAND, answer, 0);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

PLATUSERAPI void PlatUserPushMenuAnswer(UINT id) try {
    Lock lock;
    TheMenuScript().answers.push_back(id);
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI UINT PlatUserMenuTrackCount(void) {
    Lock lock;
    return (UINT)TheMenuScript().tracks.size();
}

PLATUSERAPI BOOL PlatUserGetMenuTrack(UINT index, PlatMenuTrackRecord* record) {
    Lock lock;
    auto& t = TheMenuScript().tracks;
    if (index >= t.size() || !record) return FALSE;
    *record = t[index];
    return TRUE;
}
