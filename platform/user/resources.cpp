// Resources from the modules' tables: strings and bitmaps (menus, dialog templates, icons and
// cursors are read by their own files). Module 0 means the program.
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "plat/bitmap.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "user_internal.h"

namespace user {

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
