// A feature's assigned hot key, as the hot-keys page stores it under the feature's own key
// SOFTWARE\Corvane\Lumetra\<feature title> of HKEY_LOCAL_MACHINE. hookfilter and the pages
// that show or set hot keys carry this reader.
#pragma once

#include "win32/kernel.h"

namespace suite {

// The key every feature's settings live under.
constexpr const char* kLumetraKey = "SOFTWARE\\Corvane\\Lumetra";

// Key Context bits of a hot key.
constexpr DWORD kKeyContextShift = 1;
constexpr DWORD kKeyContextAlt = 2;
constexpr DWORD kKeyContextCtrl = 4;

// Reads "Key Function" and "Key Context" of the feature whose title is string 16 of
// `module` and returns "Assigned to KeyBoard"; 0 when the key cannot be opened or any of
// the three values is missing (the out-arguments may then hold what was read).
DWORD ReadFeatureHotKey(HMODULE module, DWORD* keyContext, DWORD* keyFunction);
// The same for the feature titled `title`.
DWORD ReadFeatureHotKeyOf(const char* title, DWORD* keyContext, DWORD* keyFunction);

} // namespace suite
