// The text reported when a library cannot be loaded.
#include <cstdio>

#include "language_loader.h"
#include "suite_helpers.h"
#include "suite_text.h"
#include "win32/user.h"

namespace suite {

void BuildLoadErrorText(char* destination, int capacity, const char* fileName, HMODULE textModule, DWORD errorCode,
                        REGSAM languageKeyAccess) {
    if (errorCode == 0) errorCode = GetLastError();
    // The text module is trusted only while the language resource library can be had.
    HMODULE language = LoadLanguageLibrary(languageKeyAccess);
    HMODULE source = language ? textModule : GetModuleHandleA(nullptr);
    FreeLibraryIfLoaded(language);

    char pattern[256];
    char number[16];
    snprintf(number, sizeof number, "%u", (unsigned)errorCode);
    const char* fallback;
    UINT id = 0;
    switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case 1157: // ERROR_DLL_NOT_FOUND
        id = 393;
        fallback = "Unable to locate file #P1.";
        break;
    case 31: // ERROR_GEN_FAILURE: a 16-bit library
        fallback = "Unable to load 16 bit library: #P1.";
        break;
    default:
        id = 391;
        fallback = "Unable to load library #P1 - Error Number : #P2";
        break;
    }
    if (id == 0 || LoadStringA(source, id, pattern, sizeof pattern) == 0)
        snprintf(pattern, sizeof pattern, "%s", fallback);
    SubstituteParameters(pattern, destination, capacity, fileName, number, nullptr, nullptr);
}

} // namespace suite
