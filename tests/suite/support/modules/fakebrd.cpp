// A board-information library whose answers the registry decides (HKEY_LOCAL_MACHINE
// SOFTWARE\FakeBoard: "Driver", "Environment" and "Hardware" DWORDs, 1 when missing), with a
// view of 640 x 480, panning alignment 8 and module number 3.
#include <cstring>

#include "plat/module.h"
#include "win32/registry.h"

namespace {

// Any value not found reads as 1. If the key is missing, the function returns 1 directly; if the
// value is missing, the query fails and the initial 1 is kept.
DWORD Setting(const char* name) {
    DWORD value = 1, size = sizeof value;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\FakeBoard", 0, KEY_READ, &k) != ERROR_SUCCESS) return 1;
    RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    return value;
}

DWORD WINAPI CheckDriver() { return Setting("Driver"); }
DWORD WINAPI CheckEnvironment() { return Setting("Environment"); }
DWORD WINAPI CheckHardware() { return Setting("Hardware"); }
// The width goes in the high word and the height in the low word: 640 << 16 | 480 = 0x028001E0.
DWORD WINAPI GetViewDimensions() { return 640u << 16 | 480u; }
DWORD WINAPI GetPanAlignment() { return 8; }
DWORD WINAPI GetModuleNumber() { return 3; }
// Copies at most size - 1 characters and always terminates the string. With size 10, nine
// characters are copied plus a zero byte, and the result is 9. A size of zero or less writes
// nothing and returns 0.
int WINAPI GetEnvironmentError(LPSTR buffer, int size) {
    const char text[] = "The fake board needs another environment.";
    if (size <= 0) return 0;
    size_t n = strnlen(text, (size_t)size - 1);
    memcpy(buffer, text, n);
    buffer[n] = 0;
    return (int)n;
}

} // namespace

// The exports are bound by ordinal only, so the numbers here are what callers rely on, not the
// function names.
DECLARE_MODULE("FAKEBRD.DLL", nullptr, MODULE_EXPORT_ORD(6, CheckDriver), MODULE_EXPORT_ORD(7, CheckEnvironment),
               MODULE_EXPORT_ORD(8, CheckHardware), MODULE_EXPORT_ORD(10, GetViewDimensions),
               MODULE_EXPORT_ORD(11, GetPanAlignment), MODULE_EXPORT_ORD(12, GetModuleNumber),
               MODULE_EXPORT_ORD(16, GetEnvironmentError))
