// Text conversion between the ANSI code page and UTF-16. The machine's ANSI code page maps
// each byte to the character of the same value, as USER's text functions do.
#include <cstring>

#include "kernel_internal.h"

WINBASEAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide,
                                          int wideLength) {
    if (!text || length < -1 || wideLength < 0 || (wideLength > 0 && !wide) ||
        (codePage != CP_ACP && codePage != CP_OEMCP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the text with its terminator.
    int count = length == -1 ? (int)strlen(text) + 1 : length;
    if (wideLength == 0) return count;
    if (count > wideLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < count; ++i) wide[i] = (unsigned char)text[i];
    return count;
}

// Characters beyond the code page become `defaultChar` ("?" unless given), and
// `usedDefault` says whether any did.
WINBASEAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text,
                                          int length, LPCSTR defaultChar, LPBOOL usedDefault) {
    if (!wide || wideLength < -1 || length < 0 || (length > 0 && !text) ||
        (codePage != CP_ACP && codePage != CP_OEMCP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int count = wideLength;
    if (wideLength == -1) { // the text with its terminator
        count = 0;
        while (wide[count]) ++count;
        ++count;
    }
    if (usedDefault) *usedDefault = FALSE;
    if (length == 0) return count;
    if (count > length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const char replacement = defaultChar ? *defaultChar : '?';
    for (int i = 0; i < count; ++i) {
        const bool fits = wide[i] < 0x100;
        text[i] = fits ? (char)wide[i] : replacement;
        if (!fits && usedDefault) *usedDefault = TRUE;
    }
    return count;
}
