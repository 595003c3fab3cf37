// The reader of a feature's assigned hot key.
#include "feature_hotkey.h"

#include <cstdio>

#include "suite_helpers.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace suite {

DWORD ReadFeatureHotKey(HMODULE module, DWORD* keyContext, DWORD* keyFunction) {
    char title[50] = "";
    // If string 16 is missing, the title stays empty.
    LoadStringA(module, 16, title, sizeof title);
    return ReadFeatureHotKeyOf(title, keyContext, keyFunction);
}

DWORD ReadFeatureHotKeyOf(const char* title, DWORD* keyContext, DWORD* keyFunction) {
    char path[128];
    // snprintf cuts a path longer than 127 characters.
    snprintf(path, sizeof path, "%s\\%s", kLumetraKey, title);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD assigned = 0;
    // The values are read in this order, and && stops at the first missing one, so the later
    // out-arguments are left as they were.
    bool complete = ReadDword(key, "Key Function", keyFunction) && ReadDword(key, "Key Context", keyContext) &&
                    ReadDword(key, "Assigned to KeyBoard", &assigned);
    RegCloseKey(key);
    return complete ? assigned : 0;
}

} // namespace suite
