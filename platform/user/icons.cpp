// Icons and cursors: those of the modules' tables, the system's own (module 0: the IDI_*
// icons with the pictures of system_icons.cpp; the IDC_* cursors have none, since nothing here
// draws the pointer), copies at other sizes, icons made from bitmaps, and drawing them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "plat/bitmap.h"
#include "plat/guarded.h"
#include "plat/resources.h"
#include "user_internal.h"
#include "win32/gdi.h"

namespace user {

namespace {

// A picture of an icon: its colour image, 0x00RRGGBB a pixel, top row first, black under the
// mask, and its mask, 1 where what lies under the icon shows.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> colors;
    std::vector<BYTE> clear;
};

struct Icon {
    Picture picture;
    bool cursor = false;
    bool shared = false; // loaded from a table: the same handle each time, never destroyed
    POINT hotspot{};
    // The pictures of the resource it was loaded from, kept with it since the module may go
    // first: a copy made from the resource takes the one nearest its size.
    std::vector<Picture> resource;
};

constexpr int kSmallPictureSide = 16;

// A picture keeps 32 bits of colour and a byte of mask a pixel: it is held to the platform's
// limit as a bitmap of 40 bits a pixel would be, which also keeps the bitmaps GetIconInfo makes
// of it within the limit.
constexpr int kPictureBits = 8 * (int)(sizeof(DWORD) + sizeof(BYTE));

DWORD PictureSizeError(int64_t width, int64_t height) { return PlatPictureSizeError(width, height, kPictureBits); }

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

bool IsSystemIcon(HICON h) {
    if (!plat::IsHandleOf(h, HandleKind::Icon) || plat::SerialOf(h) < plat::kFixedHandleSerials) return false;
    const UINT id = LOWORD(h);
    return h == SystemCursorHandle(id) ? IsSystemCursorId(id) : h == SystemIconHandle(id) && SystemIconResource(id);
}

// A picture of the table's rows (ResIcon). A row shorter than the picture is wide is mask
// past its end; without rows the picture is all mask.
Picture FromRows(const char* const* rows, int w, int h) {
    Picture p{w, h, std::vector<DWORD>((size_t)w * h, 0), std::vector<BYTE>((size_t)w * h, 1)};
    for (int y = 0; rows && y < h; ++y)
        for (int x = 0; rows[y] && x < w && rows[y][x]; ++x) {
            const size_t i = (size_t)y * w + x;
            if (PictureColor(rows[y][x], &p.colors[i])) p.clear[i] = 0;
        }
    return p;
}

// The picture nearest w x h (the first one on a tie).
const Picture& Nearest(const std::vector<Picture>& pictures, int w, int h) {
    const Picture* best = &pictures.front();
    const auto distance = [&](const Picture& p) { return std::abs(p.width - w) + std::abs(p.height - h); };
    for (const Picture& p : pictures)
        if (distance(p) < distance(*best)) best = &p;
    return *best;
}

// A cursor's hot spot held to its picture, whatever the caller gave: a point of the picture.
POINT HotspotIn(const Picture& p, int64_t x, int64_t y) {
    const auto held = [](int64_t v, int side) { return (LONG)std::clamp<int64_t>(v, 0, side > 0 ? side - 1 : 0); };
    return POINT{held(x, p.width), held(y, p.height)};
}

// A hot spot's coordinate in a picture `from` pixels across, carried to one `to` across.
int64_t ScaledHotspot(LONG at, int to, int from) { return from > 0 ? (int64_t)at * to / from : 0; }

// The icon a resource makes, its picture the one nearest `side` x `side`.
Icon FromResource(const ResIcon& r, bool cursor, int side) {
    Icon icon;
    icon.resource.push_back(FromRows(r.picture, r.width, r.height));
    if (r.smallPicture) icon.resource.push_back(FromRows(r.smallPicture, kSmallPictureSide, kSmallPictureSide));
    icon.picture = Nearest(icon.resource, side, side);
    icon.cursor = cursor;
    icon.shared = true;
    icon.hotspot =
        cursor ? HotspotIn(icon.picture, r.hotX, r.hotY) : POINT{icon.picture.width / 2, icon.picture.height / 2};
    return icon;
}

// The pixels `part` of the picture drawn at w x h, each pixel the one under its centre. A
// caller may ask for any size, so the positions are formed in 64 bits, and only the part is
// made.
Picture ResizedPart(const Picture& from, int w, int h, const RECT& part) {
    if (w == from.width && h == from.height && part.left == 0 && part.top == 0 && part.right == w && part.bottom == h)
        return from;
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    Picture to{pw, ph, std::vector<DWORD>((size_t)pw * ph), std::vector<BYTE>((size_t)pw * ph)};
    for (int y = 0; y < ph; ++y) {
        const int64_t row = (2 * ((int64_t)part.top + y) + 1) * from.height / (2 * (int64_t)h);
        for (int x = 0; x < pw; ++x) {
            const int64_t column = (2 * ((int64_t)part.left + x) + 1) * from.width / (2 * (int64_t)w);
            const size_t i = (size_t)y * pw + x, j = (size_t)row * from.width + (size_t)column;
            to.colors[i] = from.colors[j];
            to.clear[i] = from.clear[j];
        }
    }
    return to;
}

// The size cx x cy asks for: 0 means the icon's own, or with `systemSize` the system's
// icon or cursor size (`systemSide`).
SIZE AskedSize(const Picture& p, int cx, int cy, bool systemSize, int systemSide) {
    return SIZE{cx > 0 ? cx : systemSize ? systemSide : p.width, cy > 0 ? cy : systemSize ? systemSide : p.height};
}

// The icon or cursor a handle names, valid while USER's lock is held: one of the table's, or
// a system one made into `system`; nullptr for a handle that names none.
const Icon* IconLocked(HICON handle, Icon* system) {
    if (IsSystemIcon(handle)) {
        static const ResIcon kBlankCursor{0, nullptr, 32, 32};
        const UINT id = LOWORD(handle);
        const bool cursor = handle == SystemCursorHandle(id);
        *system = FromResource(cursor ? kBlankCursor : *SystemIconResource(id), cursor, 32);
        return system;
    }
    return Icons().Find(handle, HandleKind::Icon);
}

// A copy of the icon or cursor a handle names; false for a handle that names none.
bool FindIconLocked(HICON handle, Icon* found) {
    Icon system;
    const Icon* i = IconLocked(handle, &system);
    if (i) *found = *i;
    return i != nullptr;
}

// A copy of the icon `handle` names, taken under USER's lock; false, with the last error set,
// for a handle that names none.
bool CopyOfIcon(HICON handle, Icon* found) {
    Lock lock;
    if (FindIconLocked(handle, found)) return true;
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return false;
}

HICON AddIconLocked(Icon icon) {
    HICON h = Icons().Add(HandleKind::Icon, std::move(icon));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

// The picture's mask and colour image as new bitmaps, with the icon's kind and hot spot;
// false when GDI could not make them.
bool MakeIconBitmaps(const Picture& p, bool cursor, POINT hotspot, ICONINFO* info) {
    const UINT maskStride = (UINT)PlatPictureRowBytes(p.width, 1);
    std::vector<BYTE> mask((size_t)maskStride * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.clear[(size_t)y * p.width + x]) mask[(size_t)y * maskStride + x / 8] |= (BYTE)(0x80 >> (x % 8));
    *info = ICONINFO{!cursor, (DWORD)hotspot.x, (DWORD)hotspot.y,
                     PlatCreateBitmap(p.width, p.height, 1, mask.data(), maskStride, nullptr, 0),
                     PlatCreateBitmap(p.width, p.height, 32, p.colors.data(), 0, nullptr, 0)};
    if (info->hbmMask && info->hbmColor) return true;
    if (info->hbmMask) PlatDeleteBitmap(info->hbmMask);
    if (info->hbmColor) PlatDeleteBitmap(info->hbmColor);
    return false;
}

// A bitmap's pixels, 0x00RRGGBB top row first, copied through GDI so that every depth reads
// alike (a monochrome bitmap's set bits white); empty when GDI could not copy them.
std::vector<DWORD> ReadPixels(HBITMAP from, int w, int h) {
    std::vector<DWORD> pixels;
    HBITMAP to = PlatCreateBitmap(w, h, 32, nullptr, 0, nullptr, 0);
    HDC source = CreateCompatibleDC(0), target = CreateCompatibleDC(0);
    PlatBitmapInfo bits;
    if (to && source && target) {
        HGDIOBJ oldSource = SelectObject(source, from), oldTarget = SelectObject(target, to);
        SetTextColor(target, RGB(0, 0, 0));
        SetBkColor(target, RGB(255, 255, 255));
        const bool copied = BitBlt(target, 0, 0, w, h, source, 0, 0, SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
        if (copied && PlatGetBitmap(to, &bits)) {
            pixels.resize((size_t)w * h);
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const DWORD*>(bits.bits + (size_t)y * bits.stride);
                for (int x = 0; x < w; ++x) pixels[(size_t)y * w + x] = row[x] & 0xFFFFFF;
            }
        }
    }
    if (source) DeleteDC(source);
    if (target) DeleteDC(target);
    if (to) DeleteObject(to);
    return pixels;
}

// The part of the place at x, y of `size` that drawing on the DC can touch, in logical
// coordinates; false when none (or for a bad DC, with the last error set: `bad`).
bool VisiblePlace(HDC dc, int x, int y, SIZE size, RECT* visible, bool* bad) {
    RECT box;
    const int type = GetClipBox(dc, &box);
    *bad = type == 0;
    if (type == 0 || type == NULLREGION) return false;
    const int64_t left = std::max<int64_t>(x, box.left), top = std::max<int64_t>(y, box.top);
    const int64_t right = std::min<int64_t>((int64_t)x + size.cx, box.right);
    const int64_t bottom = std::min<int64_t>((int64_t)y + size.cy, box.bottom);
    if (left >= right || top >= bottom) return false;
    *visible = RECT{(LONG)left, (LONG)top, (LONG)right, (LONG)bottom};
    return true;
}

// Its mask ANDed with what lies under it, then its image XORed on (or the part `flags` names
// alone, copied).
bool DrawIconBitmaps(HDC dc, int x, int y, SIZE size, const ICONINFO& info, UINT flags) {
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return false;
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(memory, info.hbmMask);
    bool drawn = true;
    if (flags & DI_MASK) drawn = BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    SelectObject(memory, info.hbmColor);
    if (flags & DI_IMAGE)
        drawn = BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, (flags & DI_MASK) ? SRCINVERT : SRCCOPY) && drawn;
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    SelectObject(memory, old);
    DeleteDC(memory);
    return drawn;
}

// The pixels `band` of the icon drawn at `size` with its corner at `at`, made and drawn.
bool DrawIconBand(HDC dc, POINT at, const Icon& icon, SIZE size, const RECT& band, UINT flags) {
    ICONINFO info;
    if (!MakeIconBitmaps(ResizedPart(icon.picture, size.cx, size.cy, band), icon.cursor, icon.hotspot, &info)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const SIZE shown{band.right - band.left, band.bottom - band.top};
    const int x = (int)((int64_t)at.x + band.left), y = (int)((int64_t)at.y + band.top);
    const bool drawn = DrawIconBitmaps(dc, x, y, shown, info, flags);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return drawn;
}

} // namespace

HICON LoadIconInternal(HINSTANCE instance, LPCSTR name, bool cursor) {
    if (!instance && IS_INTRESOURCE(name)) {
        HICON h = cursor ? SystemCursorHandle(LOWORD(name)) : SystemIconHandle(LOWORD(name));
        if (IsSystemIcon(h)) return h;
        // A program's own icons are found with module 0 too, as long as it has a table.
    }
    const int side = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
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
        HICON h = AddIconLocked(FromResource(table[i], cursor, side));
        if (h) shared[key] = h;
        return h;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

bool IconSize(HICON icon, SIZE* size) {
    Icon system;
    const Icon* found = IconLocked(icon, &system);
    if (!found) return false;
    *size = SIZE{found->picture.width, found->picture.height};
    return true;
}

void DestroyAllIconsLocked() {
    Icons().Clear();
    SharedIcons().clear();
}

} // namespace user

using namespace user;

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
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!CopyOfIcon(icon, &found)) return FALSE;
    if (MakeIconBitmaps(found.picture, found.cursor, found.hotspot, info)) return TRUE;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI HICON WINAPI CreateIconIndirect(PICONINFO info) try {
    PlatBitmapInfo color;
    if (!info || !info->hbmMask || !info->hbmColor || !PlatGetBitmap(info->hbmColor, &color)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (const DWORD error = PictureSizeError(color.width, color.height)) {
        SetLastError(error);
        return 0;
    }
    Icon icon;
    icon.picture.width = color.width;
    icon.picture.height = color.height;
    icon.cursor = !info->fIcon;
    icon.hotspot = icon.cursor ? HotspotIn(icon.picture, info->xHotspot, info->yHotspot)
                               : POINT{color.width / 2, color.height / 2};
    icon.picture.colors = ReadPixels(info->hbmColor, color.width, color.height);
    const std::vector<DWORD> mask = ReadPixels(info->hbmMask, color.width, color.height);
    if (icon.picture.colors.empty() || mask.empty()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    for (DWORD m : mask) icon.picture.clear.push_back(m != 0);
    Lock lock;
    return AddIconLocked(std::move(icon));
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON handle, int cx, int cy, UINT step, HBRUSH brush,
                                  UINT flags) try {
    if (!(flags & DI_NORMAL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Icon icon;
    if (!CopyOfIcon(handle, &icon)) return FALSE;
    const int side = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(icon.cursor ? SM_CXCURSOR : SM_CXICON) : 0;
    const SIZE size = AskedSize(icon.picture, cx, cy, side != 0, side);
    // Only what the DC can show is made, however large the size asked.
    RECT visible;
    bool bad = false;
    if (!VisiblePlace(dc, x, y, size, &visible, &bad)) return !bad;
    if (brush) FillRect(dc, &visible, brush);
    // The part is made and drawn a band of rows at a time, each band's picture within the
    // platform's limit, however large the DC.
    const LONG left = (LONG)((int64_t)visible.left - x), right = (LONG)((int64_t)visible.right - x);
    const int64_t band = std::max<uint64_t>(1, kPlatMaxBitmapBytes / PlatPictureRowBytes(right - left, kPictureBits));
    for (int64_t top = (int64_t)visible.top - y, bottom = (int64_t)visible.bottom - y; top < bottom; top += band)
        if (!DrawIconBand(dc, POINT{x, y}, icon, size, RECT{left, (LONG)top, right, (LONG)std::min(top + band, bottom)},
                          flags))
            return FALSE;
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, 0, DI_NORMAL | DI_DEFAULTSIZE);
}

WINBASEAPI HANDLE WINAPI CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) try {
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int side = (flags & LR_DEFAULTSIZE) ? GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON) : 0;
    Lock lock;
    Icon system;
    const Icon* icon = IconLocked(image, &system);
    if (!icon) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return 0;
    }
    const SIZE size = AskedSize(icon->picture, cx, cy, side != 0, side);
    // A picture beyond the platform's limit is refused before anything is made.
    if (const DWORD error = PictureSizeError(size.cx, size.cy)) {
        SetLastError(error);
        return 0;
    }
    const Picture& from = (flags & LR_COPYFROMRESOURCE) && !icon->resource.empty()
                              ? Nearest(icon->resource, size.cx, size.cy)
                              : icon->picture;
    Icon copy;
    copy.picture = ResizedPart(from, size.cx, size.cy, RECT{0, 0, size.cx, size.cy});
    copy.hotspot = HotspotIn(copy.picture, ScaledHotspot(icon->hotspot.x, size.cx, icon->picture.width),
                             ScaledHotspot(icon->hotspot.y, size.cy, icon->picture.height));
    copy.cursor = type == IMAGE_CURSOR;
    copy.resource = icon->resource;
    return AddIconLocked(std::move(copy));
} catch (...) {
    return plat::CallFailed(0);
}

PLATUSERAPI HICON PlatUserCopySmallIcon(HWND window) try {
    bool live = false;
    HICON chosen = WithWindow(window, (HICON)0, [&](Window& w) {
        live = true;
        for (HICON icon : {w.iconSmall, w.icon, w.cls ? w.cls->iconSmall : (HICON)0, w.cls ? w.cls->icon : (HICON)0})
            if (icon) return icon;
        return (HICON)0;
    });
    if (!live) return 0;
    if (!chosen) chosen = LoadIconA(0, IDI_APPLICATION);
    const int side = GetSystemMetrics(SM_CXSMICON);
    return (HICON)CopyImage(chosen, IMAGE_ICON, side, side, LR_COPYFROMRESOURCE);
} catch (...) {
    return plat::CallFailed(0);
}

PLATUSERAPI BOOL PlatUserGetIconSize(HICON icon, SIZE* size) {
    if (!size) return FALSE;
    Lock lock;
    return IconSize(icon, size);
}
