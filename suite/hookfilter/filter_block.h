// FilterSharedBlock: the one block of settings of the whole system, in a data section that
// every process loading hookfilter maps (plat/shared.h), and the state each process keeps
// beside it. Only hookfilter's exports read and write it.
//
// The block holds no addresses: its bytes mean the same in every process. A hook record
// names its procedure by a FilterHookProc number, which each process turns into its own
// address. Module, window and hook handles are stored as the process that made them gave
// them; they are valid only in that process, so the block also names that process for the
// feature table (and the entries made from it) and for each hook record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hookfilter.h"

namespace hf {

// Hook procedures of the library, named by number in the hook records.
enum FilterHookProc : uint32_t {
    HOOKPROC_GETMSG_SCROLL = 1,  // GetMsgScrollProc
    HOOKPROC_CALLWND_SCROLL = 2, // CallWndScrollProc
    HOOKPROC_GETMSG_MOUSE = 3,   // GetMsgMouseProc
    HOOKPROC_CALLWND_MOUSE = 4,  // CallWndMouseProc
    HOOKPROC_KEYBOARD = 5,       // KeyboardProc
    HOOKPROC_PLACE_WINDOWS = 6,  // PlaceWindowsProc
};

struct HookRecord {
    uint32_t procedure; // FilterHookProc
    uint32_t hookType;  // WH_*
    uint32_t hook;      // HHOOK while the hook is on, else 0
    uint32_t process;   // the process that installed it (the word is reserved in the layout)
};
static_assert(sizeof(HookRecord) == 16, "HookRecord is 16 bytes");

struct HotKeyEntry {
    uint32_t virtualKey;
    uint16_t keyContext; // 1 Shift, 2 Alt, 4 Ctrl
    uint16_t pad0;
    uint32_t module;     // feature library
    uint16_t ordinal;    // export to call
    uint16_t pad1;
};
static_assert(sizeof(HotKeyEntry) == 16, "HotKeyEntry is 16 bytes");

struct MouseActionEntry {
    uint32_t message; // low 16 bits stored
    uint16_t modifiers;
    uint16_t pad0;
    uint32_t module;
    uint16_t ordinal;
    uint16_t pad1;
};
static_assert(sizeof(MouseActionEntry) == 16, "MouseActionEntry is 16 bytes");

// Hook record indexes, in block order.
enum FilterHookIndex {
    HOOK_VIEW_POSTED = 0,
    HOOK_VIEW_SENT = 1,
    HOOK_MOUSE_POSTED = 2,
    HOOK_MOUSE_SENT = 3,
    HOOK_KEYBOARD = 4,
    HOOK_PLACEMENT = 5,
    HOOK_COUNT = 6,
};

constexpr int kFeatureModules = FILTER_FEATURE_MODULES;
constexpr int kHotKeys = FILTER_HOT_KEYS;
constexpr int kMouseActions = FILTER_MOUSE_ACTIONS;
constexpr int kOwnerProgram = 256;

// 1666 bytes on both builds; the fields end at 1646, the rest is spare.
#pragma pack(push, 2)
struct FilterSharedBlock {
    char startMarker[56];
    HookRecord hooks[HOOK_COUNT];
    uint32_t featureModules[kFeatureModules];
    int32_t featureModuleCount;
    HotKeyEntry hotKeys[kHotKeys];
    int32_t hotKeyCount;
    MouseActionEntry mouseActions[kMouseActions];
    int32_t mouseActionCount;
    uint16_t words[FILTER_WORD_COUNT];
    uint32_t longs[FILTER_LONG_COUNT];
    int16_t screenWidth;
    int16_t screenHeight;
    int32_t attachCount;
    char ownerProgram[kOwnerProgram];
    char endMarker[50];
    uint32_t featureProcess; // the process whose modules the feature table holds
    char spare[16];
};
#pragma pack(pop)
static_assert(sizeof(FilterSharedBlock) == 1666, "FilterSharedBlock is 1666 bytes");
static_assert(offsetof(FilterSharedBlock, hooks) == 56, "hook records follow the start marker");
static_assert(offsetof(FilterSharedBlock, hotKeys) == 284, "hot-key table");
static_assert(offsetof(FilterSharedBlock, words) == 1252, "word slots");
static_assert(offsetof(FilterSharedBlock, longs) == 1284, "long slots");
static_assert(offsetof(FilterSharedBlock, attachCount) == 1336, "attach count");
static_assert(offsetof(FilterSharedBlock, endMarker) == 1596, "end marker");

// The section's name (a file under the machine root) and its lock.
constexpr const char* kSectionName = "hookfilter.shared";

// The block of the machine, mapped when this process attaches (a block of the process's
// own stands in while none is mapped).
FilterSharedBlock* Block();
void SetBlock(FilterSharedBlock* block);

// State of this process, outside the block.
struct ProcessState {
    HMODULE ownModule;
    char errorText[300];
    char boardName[50];
    bool viewHooksOn;
    // The hooks this process installed, by record: they go when its library goes, whatever
    // the shared records say by then.
    HHOOK ownHooks[HOOK_COUNT];
    // This process made the first attach: the modules in the block's module slots that it
    // loaded there are this process's.
    bool madeFirstAttach;
};
ProcessState& Process();

// Resets the block to its state before any first attach: zero, with the markers, the
// owner text and the hook records' procedures and types.
void InitialiseBlock(FilterSharedBlock* block);

// The first attach of the machine, run under the section's lock.
void FirstAttach(FilterSharedBlock* block);
// The last detach of the owner process: hooks, hot keys and the libraries the first attach
// loaded.
void OwnerLastDetach(FilterSharedBlock* block);

// Switches the hook of a record on (installs its procedure for every thread and returns the
// handle) or off (removes the hook this process installed for it and returns the removal's
// result; 0 when this process has none there).
HHOOK SetFilterHook(FilterHookIndex record, bool on);
// Removes every hook this process installed.
void RemoveOwnHooks(FilterSharedBlock* block);

// True when `module` is in the feature table and the table is this process's: only then may
// this process call into it.
bool FeatureModuleUsable(const FilterSharedBlock* block, HMODULE module);

} // namespace hf
