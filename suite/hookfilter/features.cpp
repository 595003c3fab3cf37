// Feature modules, hot keys and mouse actions: the three tables of the settings block, the
// hot keys registered on the resident window, and the mouse-action hooks.
#include <cstdio>
#include <cstring>

#include "feature_hotkey.h"
#include "feature_contract.h"
#include "filter_block.h"
#include "suite_helpers.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace hf {

namespace {

constexpr DWORD kBoardNameBuffer = 36;
constexpr DWORD kValueNameBuffer = 36;
constexpr DWORD kLibraryPathBuffer = 256;

typedef DWORD(WINAPI* InitializeProc)(DWORD zero);

// Turns the stored Key Context bits into RegisterHotKey's MOD_ flags, one for one.
UINT HotKeyModifiers(WORD keyContext) {
    UINT mods = 0;
    if (keyContext & suite::kKeyContextShift) mods |= MOD_SHIFT;
    if (keyContext & suite::kKeyContextAlt) mods |= MOD_ALT;
    if (keyContext & suite::kKeyContextCtrl) mods |= MOD_CONTROL;
    return mods;
}

// The resident window's handle is kept in a long slot of the block, and every hot key is
// registered on it.
HWND ResidentWindow() { return Block()->longs[LONG_RESIDENT_WINDOW]; }

// The entries of the hot-key table that exist (the count never passes the table).
int HotKeyCount(const FilterSharedBlock* b) {
    // A negative count reads as 0, and one above kHotKeys reads as kHotKeys.
    return b->hotKeyCount < 0 ? 0 : b->hotKeyCount < kHotKeys ? b->hotKeyCount : kHotKeys;
}

// The hot key's id is its index in the table, which GetKeyModule and GetKeyExport take back as
// their id.
bool RegisterEntry(const HotKeyEntry& e, int id) {
    return RegisterHotKey(ResidentWindow(), id, HotKeyModifiers(e.keyContext), e.virtualKey) != FALSE;
}

// Loads the library of one Features value and keeps it when Initialize(0) says it can be used.
HMODULE LoadFeature(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (!module) return 0;
    auto initialize = reinterpret_cast<InitializeProc>(GetProcAddress(module, "Initialize"));
    // A library without Initialize, or whose Initialize returns 0, is freed again.
    if (initialize && initialize(0)) return module;
    FreeLibrary(module);
    return 0;
}

// The libraries of SOFTWARE\Corvane\<board>\Features, in the key's order, into the table.
int LoadFeatures(FilterSharedBlock* b, REGSAM access) {
    char board[kBoardNameBuffer];
    if (!suite::ReadMachineString(suite::kCurrentSettingsKey, access, "Board Name", board, sizeof board)) return 0;
    char path[128];
    snprintf(path, sizeof path, "%s\\%s\\Features", suite::kCorvaneKey, board);
    HKEY features;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &features) != ERROR_SUCCESS) return 0;
    int count = 0;
    for (DWORD index = 0;; ++index) {
        char name[kValueNameBuffer];
        char library[kLibraryPathBuffer];
        // One byte is held back for the terminator written below, since registry data need not end
        // in one. A name or data that does not fit makes the enumeration call fail, and that ends
        // the loop.
        DWORD nameSize = sizeof name, dataSize = sizeof library - 1, type = 0;
        if (RegEnumValueA(features, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(library),
                          &dataSize) != ERROR_SUCCESS)
            break;
        library[dataSize] = 0;
        // A table that is full keeps what it has; the libraries after the 32nd are not loaded.
        if (count == kFeatureModules) break;
        // Libraries that do not load are skipped without leaving a gap, so the first count slots
        // all hold loaded modules.
        if (HMODULE module = LoadFeature(library)) b->featureModules[count++] = module;
    }
    RegCloseKey(features);
    return count;
}

} // namespace

bool FeatureModuleUsable(const FilterSharedBlock* b, HMODULE module) {
    // Handles in the block are valid only in the process that loaded them, so another process's
    // table is never searched.
    if (!module || b->featureProcess != GetCurrentProcessId()) return false;
    const int count = b->featureModuleCount < kFeatureModules ? b->featureModuleCount : kFeatureModules;
    for (int i = 0; i < count; ++i)
        if (b->featureModules[i] == module) return true;
    return false;
}

} // namespace hf

using namespace hf;

int WINAPI InstallFeatures(BOOL readOnly) {
    FilterSharedBlock* b = Block();
    // Nothing is loaded while the hardware module slot is 0.
    if (!b->longs[LONG_HARDWARE_MODULE]) return 0;
    const REGSAM access = readOnly ? KEY_QUERY_VALUE : KEY_ALL_ACCESS;
    // This is set before loading, so this process counts as the table's owner for
    // FeatureModuleUsable and GetFeatureHandles.
    b->featureProcess = GetCurrentProcessId();
    const int count = LoadFeatures(b, access);
    // The text stays in this process's state for the caller to show. The count of 0 is still
    // stored and the filter still reset.
    if (count == 0)
        lstrcpynA(Process().errorText,
                  "Unable to find Lumetra features.\nPlease check to see if Lumetra has been installed for this board.",
                  sizeof Process().errorText);
    b->featureModuleCount = count;
    HMODULE modules[kFeatureModules];
    memcpy(modules, b->featureModules, sizeof modules);
    // Rebuilds the hot keys and clears the mouse actions from the new table. With 0 features,
    // every hot key is dropped.
    ResetFilter(modules, count);
    return count;
}

void WINAPI DeinstallFeatures(void) {
    FilterSharedBlock* b = Block();
    // Another process's libraries are not this one's to free.
    if (b->featureProcess != GetCurrentProcessId()) return;
    const int count = b->featureModuleCount < kFeatureModules ? b->featureModuleCount : kFeatureModules;
    for (int i = 0; i < count; ++i) FreeLibrary(b->featureModules[i]);
    // With the count at 0, GetKeyModule returns 0 for every hot key still in the table, so freed
    // libraries are not handed out.
    b->featureModuleCount = 0;
}

int WINAPI GetFeatureHandles(HMODULE* modules, int capacity) {
    const FilterSharedBlock* b = Block();
    if (!modules || capacity <= 0 || b->featureProcess != GetCurrentProcessId()) return 0;
    int count = b->featureModuleCount < kFeatureModules ? b->featureModuleCount : kFeatureModules;
    // At most `capacity` handles are copied, and the return is the number copied.
    if (count > capacity) count = capacity;
    for (int i = 0; i < count; ++i) modules[i] = b->featureModules[i];
    return count < 0 ? 0 : count;
}

int WINAPI ResetFilter(const HMODULE* modules, int count) {
    // Every old hot key is unregistered and every mouse action dropped before the new table's keys
    // are added.
    ResetFunctionKeys();
    ResetGetMessage();
    for (int i = 0; modules && i < count; ++i) {
        // Only libraries that export Activate get a hot key, and its entry names the Activate
        // ordinal.
        if (!GetProcAddress(modules[i], "Activate")) continue;
        DWORD keyContext = 0, keyFunction = 0;
        if (suite::ReadFeatureHotKey(modules[i], &keyContext, &keyFunction))
            AddKeyBoardProc(LOWORD(keyFunction), (WORD)keyContext, modules[i], FEATURE_ORD_ACTIVATE);
    }
    return Block()->hotKeyCount;
}

int WINAPI AddKeyBoardProc(UINT virtualKey, WORD keyContext, HMODULE module, WORD ordinal) {
    FilterSharedBlock* b = Block();
    const int id = HotKeyCount(b);
    // A key of 0, a full table or a refused registration leaves the table as it was and returns
    // the old count. For example, with 3 entries a new key is registered as id 3 and 4 is
    // returned.
    if (virtualKey == 0 || id == kHotKeys) return id;
    HotKeyEntry entry{virtualKey, keyContext, 0, module, ordinal, 0};
    if (!RegisterEntry(entry, id)) return id;
    b->hotKeys[id] = entry;
    b->hotKeyCount = id + 1;
    return id + 1;
}

BOOL WINAPI DisableFunctionKeys(void) {
    const FilterSharedBlock* b = Block();
    BOOL result = FALSE;
    // The result is that of the last id only, and FALSE when there are none. The count stays, so
    // EnableFunctionKeys can register the same entries again.
    for (int id = 0; id < HotKeyCount(b); ++id) result = UnregisterHotKey(ResidentWindow(), id);
    return result;
}

BOOL WINAPI EnableFunctionKeys(void) {
    const FilterSharedBlock* b = Block();
    BOOL result = FALSE;
    for (int id = 0; id < HotKeyCount(b); ++id) result = RegisterEntry(b->hotKeys[id], id);
    return result;
}

BOOL WINAPI ResetFunctionKeys(void) {
    BOOL result = DisableFunctionKeys();
    // Zeroing the count after unregistering makes the table empty, so AddKeyBoardProc starts again
    // at id 0.
    Block()->hotKeyCount = 0;
    return result;
}

HMODULE WINAPI GetKeyModule(int id) {
    const FilterSharedBlock* b = Block();
    if (id < 0 || id >= HotKeyCount(b)) return 0;
    HMODULE module = b->hotKeys[id].module;
    // Returns 0 unless the entry's library is in this process's feature table.
    return FeatureModuleUsable(b, module) ? module : 0;
}

WORD WINAPI GetKeyExport(int id) {
    const FilterSharedBlock* b = Block();
    if (id < 0 || id >= HotKeyCount(b)) return 0;
    // The ordinal is returned without the process check that GetKeyModule makes.
    return b->hotKeys[id].ordinal;
}

WORD WINAPI GetKeyControlValue(void) {
    WORD bits = 0;
    // The high bit of GetKeyState marks a key that is down. The bits are the Key Context's, as in
    // the hot-key table.
    if (GetKeyState(VK_SHIFT) & 0x8000) bits |= suite::kKeyContextShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) bits |= suite::kKeyContextCtrl;
    if (GetKeyState(VK_MENU) & 0x8000) bits |= suite::kKeyContextAlt;
    return bits;
}

BOOL WINAPI AddGetMessageProc(UINT message, WORD modifiers, HMODULE module, WORD ordinal) {
    FilterSharedBlock* b = Block();
    // A negative count reads as 0.
    if (b->mouseActionCount < 0) b->mouseActionCount = 0;
    if (b->mouseActionCount >= kMouseActions) return FALSE;
    // The first action switches both mouse hooks on; later ones only append.
    if (b->mouseActionCount == 0) {
        SetFilterHook(HOOK_MOUSE_POSTED, true);
        SetFilterHook(HOOK_MOUSE_SENT, true);
    }
    // Only the message's low 16 bits are stored.
    b->mouseActions[b->mouseActionCount++] = MouseActionEntry{LOWORD(message), modifiers, 0, module, ordinal, 0};
    return TRUE;
}

BOOL WINAPI ResetGetMessage(void) {
    FilterSharedBlock* b = Block();
    // With no actions the hooks are taken to be off, and FALSE is returned without touching them.
    if (b->mouseActionCount <= 0) return FALSE;
    SetFilterHook(HOOK_MOUSE_POSTED, false);
    // The result reflects only the removal of the sent-message hook.
    BOOL result = SetFilterHook(HOOK_MOUSE_SENT, false) != 0;
    b->mouseActionCount = 0;
    return result;
}
