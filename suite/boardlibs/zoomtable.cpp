// The zoom level table and the saved level flags.
#include <cstdio>
#include <cstring>

#include "hookfilter.h"
#include "suite_helpers.h"
#include "win32/registry.h"
#include "zoomlib.h"

namespace zoom {

namespace {

// Names are keyed by width, so width 512 gives "Zoom Level 512". Rows of equal width share one
// value, and a new view size changes the names.
void ValueName(const ZoomLevelEntry& row, char* name, size_t size) { snprintf(name, size, "Zoom Level %d", row.width); }

} // namespace

// Only the enabled flags are cleared; widths, heights and depths keep whatever they held before.
void StartTable(LevelTable* t) {
    t->count = 1;
    SetLumetraWord(WORD_ZOOM_COUNT, 1);
    SetLumetraWord(WORD_ZOOM_LEVEL, 0);
    for (ZoomLevelEntry& r : t->rows) r.enabled = 0;
}

void LoadSavedFlags(LevelTable* t, const char* keyPath) {
    HKEY key = 0;
    const bool open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS;
    // Row 0 is never read from the key. When the key cannot be opened, or a value is missing or
    // not a 4-byte DWORD, the row stays enabled.
    for (int i = 1; i < t->count; ++i) {
        DWORD v = 1; // a level without a saved flag is enabled
        char name[32];
        ValueName(t->rows[i], name, sizeof name);
        if (open) suite::ReadDword(key, name, &v);
        t->rows[i].enabled = v != 0;
    }
    t->rows[0].enabled = 1;
    if (open) RegCloseKey(key);
}

LSTATUS SaveFlags(const LevelTable* t, const char* keyPath) {
    const char* last = strrchr(keyPath, '\\');
    char className[64];
    // The key class is the path's last component, or the whole path when it has no backslash, cut
    // to 63 characters.
    snprintf(className, sizeof className, "%s", last ? last + 1 : keyPath);
    HKEY key;
    LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, className, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // A failure to create or open the key is returned before any value is written.
    if (status != ERROR_SUCCESS) return status;
    status = ERROR_SUCCESS;
    // With count 1 no value is written and the result is ERROR_SUCCESS.
    for (int i = 1; i < t->count; ++i) {
        char name[32];
        ValueName(t->rows[i], name, sizeof name);
        DWORD v = (DWORD)t->rows[i].enabled;
        status = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    RegCloseKey(key);
    return status;
}

int QueryInfo(const LevelTable* t, int level, int size, ZoomLevelInfo* info) {
    // Any bad argument gives 0; on success the result is the 32 bytes filled.
    if (size != ZOOM_INFO_BYTES || !info || level < 0 || level >= ZOOM_MAX_LEVELS) return 0;
    const ZoomLevelEntry& r = t->rows[level];
    info->enabled = r.enabled;
    info->width = r.width;
    info->height = r.height;
    // The factor is 2 to the power of the level, so level 3 gives "8X".
    snprintf(info->text, sizeof info->text, "%dX", 1 << level);
    return ZOOM_INFO_BYTES;
}

int StoreFlag(LevelTable* t, int level, int enabled) {
    // Level 0 and out-of-range levels are not stored, but the level is returned just the same.
    if (level > 0 && level < ZOOM_MAX_LEVELS) t->rows[level].enabled = enabled;
    return level;
}

} // namespace zoom
