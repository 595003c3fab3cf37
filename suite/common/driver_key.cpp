// The display driver's registry key, escapes on the screen, the product directory, registry
// values (strings into fixed buffers, whole DWORDs) and string resources.
#include <cstring>

#include "drv/suite_escapes.h"
#include "suite_helpers.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace suite {

BOOL EscapeSupported(HDC dc, int escape) {
    int32_t asked = escape;
    // Only a positive QUERYESCSUPPORT answer counts as supported.
    return ExtEscape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr) > 0;
}

// A screen DC is taken and released on every call. The result is -1 without calling the driver
// when the escape is unsupported; otherwise it is ExtEscape's own result, which may itself be 0 or
// negative.
int ScreenEscape(int escape, int inSize, const void* in, int outSize, void* out) {
    HDC dc = GetDC(0);
    int answer = -1;
    if (EscapeSupported(dc, escape))
        answer = ExtEscape(dc, escape, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
    ReleaseDC(0, dc);
    return answer;
}

int EscapeText(HDC dc, int escape, char* buffer, int size) {
    // A null or empty buffer gives 0 without calling the driver.
    if (!buffer || size <= 0) return 0;
    int answer = ExtEscape(dc, escape, 0, nullptr, size, buffer);
    // A driver may fill the whole buffer without a terminator.
    buffer[size - 1] = 0;
    return answer;
}

BOOL GetDriverRegistryKey(char* buffer, int size) {
    HDC dc = GetDC(0);
    // The result says whether the escape is supported, not whether text came back; when it is
    // unsupported, the buffer keeps what the caller put there.
    BOOL ok = EscapeSupported(dc, ESC_GET_DRIVER_REGISTRY_KEY);
    if (ok) EscapeText(dc, ESC_GET_DRIVER_REGISTRY_KEY, buffer, size);
    ReleaseDC(0, dc);
    return ok;
}

int CopyUpToComma(const char* source, int count, char* destination) {
    if (!destination || count <= 0) return 0;
    int n = 0;
    // The first character is taken even when it is a comma.
    while (n < count - 1 && source[n] && !(n > 0 && source[n] == ',')) {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = 0;
    return n;
}

int ProductDirectory(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    UINT n = GetWindowsDirectoryA(buffer, (UINT)size);
    // 0 when the call fails or the buffer cannot hold the directory; in the second case n is the
    // size that would be needed.
    if (n == 0 || n >= (UINT)size) return 0;
    // A root directory already ends in a backslash, so no second one is added.
    const bool separator = buffer[n - 1] != '\\';
    const char* folder = "Corvane";
    size_t total = n + (separator ? 1 : 0) + strlen(folder);
    // Room for the terminator is required; the length returned does not include it.
    if (total + 1 > (size_t)size) return 0;
    if (separator) buffer[n++] = '\\';
    strcpy(buffer + n, folder);
    return (int)total;
}

BOOL ReadMachineString(const char* key, REGSAM access, const char* name, char* buffer, DWORD size) {
    if (!buffer || size == 0) return FALSE;
    // Emptied first, so every early failure leaves an empty string.
    buffer[0] = 0;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, access, &k) != ERROR_SUCCESS) return FALSE;
    DWORD type = 0, got = size;
    LSTATUS e = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &got);
    RegCloseKey(k);
    return EndRegistryText(e, buffer, got, size);
}

BOOL ReadDword(HKEY key, const char* name, DWORD* value) {
    DWORD type = 0, got = 0, size = sizeof got;
    // Only a REG_DWORD of exactly four bytes is accepted. On any failure *value is left untouched,
    // so callers can preset a default.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&got), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof got)
        return FALSE;
    *value = got;
    return TRUE;
}

BOOL ReadMachineDword(const char* key, REGSAM access, const char* name, DWORD* value) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, access, &k) != ERROR_SUCCESS) return FALSE;
    const BOOL ok = ReadDword(k, name, value);
    RegCloseKey(k);
    return ok;
}

BOOL EndRegistryText(LSTATUS status, char* buffer, DWORD got, DWORD size) {
    // The data need not carry its terminator; without room for one the value does not fit.
    bool fits = status == ERROR_SUCCESS && (got < size || (got > 0 && buffer[got - 1] == 0));
    if (!fits) {
        buffer[0] = 0;
        return FALSE;
    }
    if (got < size) buffer[got] = 0;
    return TRUE;
}

int LoadSuiteString(HMODULE textModule, HMODULE ownModule, UINT id, char* buffer, int size) {
    int n = textModule ? LoadStringA(textModule, id, buffer, size) : 0;
    // The own module is asked only when the text module gave nothing and is a different module, so
    // no module is asked twice; the result is 0 when neither has the string.
    if (n == 0 && ownModule && ownModule != textModule) n = LoadStringA(ownModule, id, buffer, size);
    return n;
}

} // namespace suite
