// The assigned-hot-key display that the stop-box, zoom and placement pages show (dialog
// item 645, a hot-key control that only shows), and the exchange of the Ctrl and Alt bits
// between the hot-key control's coding and the stored Key Context.
#pragma once

#include "win32/user.h"

#define HOTKEY_DISPLAY_ITEM 645

namespace suite {

// The hot-key control's invalid combinations in every page that shows or sets hot keys:
// none, Shift, Shift+Ctrl, Shift+Alt, Ctrl+Alt and Shift+Ctrl+Alt; they become Ctrl.
constexpr WORD kHotKeyInvalidCombinations = 0xF3;

// 2 becomes 4, 4 becomes 2; every other value passes unchanged.
inline DWORD SwapCtrlAlt(DWORD modifiers) { return modifiers == 2 ? 4 : modifiers == 4 ? 2 : modifiers; }

// Sets the rules of `control` (the pages' hot-key rules, replacement Ctrl).
void SetHotKeyRules(HWND control);
// Item 645 of `dialog`: the rules, and a subclass that swallows clicks.
void PrepareHotKeyDisplay(HWND dialog);
// Shows the hot key of the feature whose title is string 16 of `module` in item 645; keeps
// the control's contents when the feature has none.
void ShowAssignedHotKey(HWND dialog, HMODULE module);

} // namespace suite
