// Helpers that the suite's libraries carry, each its own copy: the display driver's
// registry key, the first part of a comma-separated text, the product directory, string and
// DWORD values of the registry, the text reported when a library cannot be loaded, and the
// driver escapes asked on the screen.
#pragma once

#include "win32/kernel.h"
#include "win32/registry.h"

namespace suite {

// The suite's settings under HKEY_LOCAL_MACHINE.
constexpr const char* kCurrentSettingsKey = "SOFTWARE\\Corvane\\Current Settings";
constexpr const char* kCorvaneKey = "SOFTWARE\\Corvane";

// TRUE when the display driver behind `dc` reports `escape` through QUERYESCSUPPORT.
BOOL EscapeSupported(HDC dc, int escape);

// Sends `escape` on the screen's device context after QUERYESCSUPPORT reports it; the
// driver's answer, or -1 (and the output untouched) when it does not support the escape.
int ScreenEscape(int escape, int inSize, const void* in, int outSize, void* out);

// Sends a text escape (no input) on `dc` into buffer[size] and terminates the text inside
// the buffer, whatever the driver wrote. Returns the escape's answer.
int EscapeText(HDC dc, int escape, char* buffer, int size);

// The display driver's registry key (escape 203) into buffer[size], terminated inside it.
// FALSE, with the buffer untouched, when the driver does not support the escape.
BOOL GetDriverRegistryKey(char* buffer, int size);

// Copies `source` into destination[count] up to (not including) the first comma after the
// first character, at most count - 1 characters, and terminates. Returns the length copied.
int CopyUpToComma(const char* source, int count, char* destination);

// The product directory: the Windows directory, a backslash unless it ends in one, and
// "Corvane", without a trailing backslash. Returns its length, or 0 when it does not fit
// in `size` bytes with its terminator (the buffer then holds no meaningful text).
int ProductDirectory(char* buffer, int size);

// Reads the REG_SZ value `name` of HKEY_LOCAL_MACHINE\`key` into buffer[size]. A missing key
// or value, or a value that does not fit with its terminator, counts as missing: FALSE, and
// the buffer holds an empty text.
BOOL ReadMachineString(const char* key, REGSAM access, const char* name, char* buffer, DWORD size);

// Reads the DWORD value `name` of `key` into *value. Only a whole REG_DWORD of 4 bytes is
// taken: a missing value, or one of another type or size (a damaged or foreign registry),
// counts as missing: FALSE, and *value untouched, so a caller's default stands.
BOOL ReadDword(HKEY key, const char* name, DWORD* value);

// ReadDword of HKEY_LOCAL_MACHINE\`key`, opened with `access`; FALSE when the key is missing.
BOOL ReadMachineDword(const char* key, REGSAM access, const char* name, DWORD* value);

// Ends text data that a registry query of `status` put into buffer[size], `got` bytes: data
// without its terminator is terminated after its last byte. A failed query, or data that
// filled the buffer without a terminator (a value cut to fit), counts as missing: FALSE, and
// the buffer holds an empty text.
BOOL EndRegistryText(LSTATUS status, char* buffer, DWORD got, DWORD size);

// LoadStringA from `textModule`, and from `ownModule` when the text module has no such text.
int LoadSuiteString(HMODULE textModule, HMODULE ownModule, UINT id, char* buffer, int size);

// The text reported when a library cannot be loaded, into destination[capacity]. An error
// code of 0 stands for the calling thread's last error. Texts come from `textModule` when
// the language resource library can be loaded (it is freed again at once), otherwise from
// the program's own executable; built-in texts stand in for missing ones.
void BuildLoadErrorText(char* destination, int capacity, const char* fileName, HMODULE textModule, DWORD errorCode,
                        REGSAM languageKeyAccess = KEY_QUERY_VALUE);

} // namespace suite
