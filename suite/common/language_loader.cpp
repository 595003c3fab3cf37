// The common loader of the language resource library.
#include <cstring>

#include "language_loader.h"
#include "suite_helpers.h"
#include "win32/user.h"

namespace suite {

bool IsBareLanguageName(const char* name) {
    // A null or empty name is refused, and so is any name with a backslash, slash, colon or "..".
    return name && name[0] && !strpbrk(name, "\\/:") && !strstr(name, "..");
}

void GetLanguageName(char* buffer, int size, REGSAM access) {
    if (!buffer || size <= 0) return;
    // A value that cannot be read leaves the buffer empty, which also fails the bare-name test, so
    // both cases fall through to the locale name.
    if (ReadMachineString(kCurrentSettingsKey, access, "Language", buffer, (DWORD)size) && IsBareLanguageName(buffer))
        return;
    char code[16] = "";
    GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SABBREVLANGNAME, code, sizeof code);
    // For example, the locale abbreviation "ENU" gives "LM95ENU". lstrcpynA cuts either part to
    // fit the buffer.
    lstrcpynA(buffer, "LM95", size);
    int used = (int)strlen(buffer);
    lstrcpynA(buffer + used, code, size - used);
}

HMODULE LoadLanguageLibrary(REGSAM access) {
    // Read the name short enough that ".DLL" still fits behind it.
    char name[kLanguageNameBuffer];
    // Sixteen bytes hold up to 15 characters. With ".DLL" that makes 19, plus the terminator,
    // which is the buffer's 20.
    GetLanguageName(name, kLanguageNameBuffer - 4, access);
    strcat(name, ".DLL");

    char path[200];
    int n = ProductDirectory(path, sizeof path);
    if (n == 0) return 0;
    // The product directory comes without a trailing backslash, so one is added. The check that
    // follows keeps the name and its terminator within the 200 bytes.
    if (path[n - 1] != '\\') path[n++] = '\\';
    if ((size_t)n + strlen(name) + 1 > sizeof path) return 0;
    strcpy(path + n, name);
    HMODULE module = LoadLibraryA(path);
    return module < 32 ? 0 : module;
}

HINSTANCE GetTextInstance(HWND window, HMODULE languageLibrary) {
    if (languageLibrary) return languageLibrary;
    return (HINSTANCE)GetWindowLongA(window, GWL_HINSTANCE);
}

void FreeLibraryIfLoaded(HMODULE module) {
    if (module) FreeLibrary(module);
}

} // namespace suite
