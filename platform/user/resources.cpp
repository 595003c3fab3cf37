// Resources from the modules' tables: strings, bitmaps, icons and cursors (menus and dialog
// templates are read by their own files). Module 0 means the program, and for icons and
// cursors the system's predefined IDI_* and IDC_* ones.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <strings.h>

#include "plat/bitmap.h"
#include "plat/guarded.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "user_internal.h"

namespace user {

namespace {

struct Icon {
    int width, height;
    bool cursor;
    bool shared; // loaded from a table: the same handle each time, never destroyed
    std::vector<std::string> picture; // as the table gives it (ResIcon); empty: all mask
};

// The standard 16-colour palette the digits of an icon's picture name (0x00RRGGBB).
constexpr DWORD kIconColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The colour a character of a picture names; false for the mask.
bool PictureColor(char c, DWORD* color) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    *color = kIconColors[digit];
    return true;
}

// Guarded by USER's lock.
plat::HandleTable<Icon>& Icons() {
    static auto* m = new plat::HandleTable<Icon>;
    return *m;
}
std::map<std::tuple<const void*, size_t, bool>, HICON>& SharedIcons() {
    static auto* m = new std::map<std::tuple<const void*, size_t, bool>, HICON>;
    return *m;
}

bool IsSystemCursorId(UINT id) {
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32646) || id == 32648 || id == 32650 || id == 32651;
}
bool IsSystemIconId(UINT id) { return id >= 32512 && id <= 32517; }

bool IsSystemIcon(HICON h) {
    if (!plat::IsHandleOf(h, HandleKind::Icon) || plat::SerialOf(h) < plat::kFixedHandleSerials) return false;
    const UINT id = LOWORD(h);
    return h == SystemCursorHandle(id) ? IsSystemCursorId(id) : h == SystemIconHandle(id) && IsSystemIconId(id);
}

} // namespace

const ModuleResources* ResourcesOf(HINSTANCE instance, bool* badModule) {
    AssertUnlocked("ResourcesOf");
    if (!instance) instance = ProgramInstance();
    const ModuleDescriptor* d = PlatGetModuleDescriptor(instance);
    if (badModule) *badModule = d == nullptr;
    return d ? d->resources : nullptr;
}

bool ResourceNameMatches(UINT id, const char* name, LPCSTR key) {
    if (!key) return false;
    if (IS_INTRESOURCE(key)) return !name && id == LOWORD(key);
    if (key[0] == '#') return !name && id == (UINT)strtoul(key + 1, nullptr, 10);
    return name && strcasecmp(name, key) == 0;
}

HICON LoadIconInternal(HINSTANCE instance, LPCSTR name, bool cursor) {
    if (!instance) {
        if (IS_INTRESOURCE(name)) {
            HICON h = cursor ? SystemCursorHandle(LOWORD(name)) : SystemIconHandle(LOWORD(name));
            if (IsSystemIcon(h)) return h;
        }
        // A program's own icons are found with module 0 too, as long as it has a table.
    }
    bool bad = false;
    const ModuleResources* res = ResourcesOf(instance, &bad);
    if (bad) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const ResIcon* table = res ? (cursor ? res->cursors : res->icons) : nullptr;
    size_t count = res ? (cursor ? res->cursorCount : res->iconCount) : 0;
    for (size_t i = 0; table && i < count; ++i) {
        if (!ResourceNameMatches(table[i].id, table[i].name, name)) continue;
        Lock lock;
        auto key = std::make_tuple(static_cast<const void*>(table), i, cursor);
        auto& shared = SharedIcons();
        auto it = shared.find(key);
        if (it != shared.end()) return it->second;
        Icon icon{table[i].width, table[i].height, cursor, true, {}};
        for (int row = 0; table[i].picture && row < icon.height; ++row) icon.picture.emplace_back(table[i].picture[row]);
        HICON h = Icons().Add(HandleKind::Icon, std::move(icon));
        if (!h) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        shared[key] = h;
        return h;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

bool IconSize(HICON icon, SIZE* size) {
    if (IsSystemIcon(icon)) {
        *size = SIZE{32, 32};
        return true;
    }
    const Icon* i = Icons().Find(icon, HandleKind::Icon);
    if (!i) return false;
    *size = SIZE{i->width, i->height};
    return true;
}

// A copy of the icon or cursor a handle names (the system's own have no picture); false for
// a handle that names none.
bool FindIconLocked(HICON icon, Icon* found) {
    if (IsSystemIcon(icon)) {
        *found = Icon{32, 32, icon == SystemCursorHandle(LOWORD(icon)), true, {}};
        return true;
    }
    const Icon* i = Icons().Find(icon, HandleKind::Icon);
    if (i) *found = *i;
    return i != nullptr;
}

// The icon's mask and colour image as new bitmaps; false when GDI could not make them.
bool MakeIconBitmaps(const Icon& icon, ICONINFO* info) {
    const int w = icon.width, h = icon.height;
    const UINT maskStride = (UINT)((w + 31) / 32 * 4);
    std::vector<BYTE> mask((size_t)maskStride * h, 0);
    std::vector<DWORD> colors((size_t)w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool painted = (size_t)y < icon.picture.size() && (size_t)x < icon.picture[y].size() &&
                                 PictureColor(icon.picture[y][x], &colors[(size_t)y * w + x]);
            if (!painted) mask[(size_t)y * maskStride + x / 8] |= (BYTE)(0x80 >> (x % 8));
        }
    *info = ICONINFO{!icon.cursor, icon.cursor ? 0u : (DWORD)w / 2, icon.cursor ? 0u : (DWORD)h / 2,
                     PlatCreateBitmap(w, h, 1, mask.data(), maskStride, nullptr, 0),
                     PlatCreateBitmap(w, h, 32, colors.data(), 0, nullptr, 0)};
    if (info->hbmMask && info->hbmColor) return true;
    if (info->hbmMask) PlatDeleteBitmap(info->hbmMask);
    if (info->hbmColor) PlatDeleteBitmap(info->hbmColor);
    return false;
}

void DestroyAllIconsLocked() {
    Icons().Clear();
    SharedIcons().clear();
}

} // namespace user

using namespace user;

WINBASEAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = 0;
    bool bad = false;
    const ModuleResources* res = ResourcesOf(instance, &bad);
    if (bad) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    for (size_t i = 0; res && i < res->stringCount; ++i) {
        const ResString& s = res->strings[i];
        if (s.id != id || !s.text) continue;
        size_t n = strlen(s.text);
        if (n > (size_t)size - 1) n = (size_t)size - 1;
        memcpy(buffer, s.text, n);
        buffer[n] = 0;
        return (int)n;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

WINBASEAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    bool bad = false;
    const ModuleResources* res = ResourcesOf(instance, &bad);
    if (bad) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    for (size_t i = 0; res && i < res->bitmapCount; ++i) {
        const ResBitmap& b = res->bitmaps[i];
        if (!ResourceNameMatches(b.id, b.name, name)) continue;
        return PlatCreateBitmap(b.width, b.height, b.bitsPerPixel, b.pixels, 0, b.palette, b.paletteCount);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

WINBASEAPI HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) try {
    return LoadIconInternal(instance, name, false);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) try {
    return LoadIconInternal(instance, name, true);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI DestroyIcon(HICON icon) {
    Lock lock;
    if (IsSystemIcon(icon)) return TRUE;
    const Icon* i = Icons().Find(icon, HandleKind::Icon);
    if (!i || i->cursor) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    if (!i->shared) Icons().Remove(icon, HandleKind::Icon);
    return TRUE;
}

WINBASEAPI BOOL WINAPI DestroyCursor(HCURSOR cursor) {
    Lock lock;
    if (IsSystemIcon(cursor)) return TRUE;
    const Icon* i = Icons().Find(cursor, HandleKind::Icon);
    if (!i || !i->cursor) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (!i->shared) Icons().Remove(cursor, HandleKind::Icon);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) try {
    Icon found;
    {
        Lock lock;
        if (!info || !FindIconLocked(icon, &found)) {
            SetLastError(info ? ERROR_INVALID_ICON_HANDLE : ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    if (MakeIconBitmaps(found, info)) return TRUE;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

PLATUSERAPI BOOL PlatUserGetIconSize(HICON icon, SIZE* size) {
    if (!size) return FALSE;
    Lock lock;
    return IconSize(icon, size);
}
