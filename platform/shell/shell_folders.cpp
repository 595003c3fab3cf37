// SHELL32: special folders as item identifier lists, and the shell's allocator.
#include <cstring>

#include "win32/registry.h"
#include "win32/shell.h"

namespace {

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct SpecialFolder {
    int id;
    HKEY hive;
    const char* value;
};
const SpecialFolder kFolders[] = {
    {CSIDL_COMMON_PROGRAMS, HKEY_LOCAL_MACHINE, "Common Programs"},
};

bool FolderPath(int id, char* path) {
    for (const SpecialFolder& f : kFolders) {
        if (f.id != id) continue;
        HKEY key;
        if (RegOpenKeyExA(f.hive, kShellFolders, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
        DWORD type = 0, size = MAX_PATH;
        LSTATUS e = RegQueryValueExA(key, f.value, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
        if (e != ERROR_SUCCESS || type != REG_SZ || size == 0 || path[size - 1] != 0) return false;
        DWORD attributes = GetFileAttributesA(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    return false;
}

} // namespace

HRESULT WINAPI SHGetMalloc(LPMALLOC* malloc) { return CoGetMalloc(1, malloc); }

HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list) {
    if (!list) return E_INVALIDARG;
    *list = nullptr;
    char path[MAX_PATH];
    if (!FolderPath(folder, path)) return E_FAIL;
    // One item with the path and its terminator, then the zero count that ends the list.
    size_t length = strlen(path) + 1;
    size_t item = sizeof(USHORT) + length;
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(item + sizeof(USHORT)));
    if (!block) return E_OUTOFMEMORY;
    USHORT cb = (USHORT)item, end = 0;
    memcpy(block, &cb, sizeof cb);
    memcpy(block + sizeof cb, path, length);
    memcpy(block + item, &end, sizeof end);
    *list = reinterpret_cast<LPITEMIDLIST>(block);
    return S_OK;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
    if (!list || !path) return FALSE;
    const BYTE* p = reinterpret_cast<const BYTE*>(list);
    USHORT cb;
    memcpy(&cb, p, sizeof cb);
    size_t length = cb > sizeof cb ? cb - sizeof cb : 0;
    if (length == 0 || length > MAX_PATH || p[sizeof cb + length - 1] != 0) {
        if (path) path[0] = 0;
        return FALSE;
    }
    memcpy(path, p + sizeof cb, length);
    return TRUE;
}
