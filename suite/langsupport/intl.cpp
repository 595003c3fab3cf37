// The library's entry, the language resource library of the chosen language, and texts.
#include <cstring>

#include "intl_state.h"
#include "langsupport.h"
#include "suite_helpers.h"

namespace ls {

namespace {

State g_state;

// The language code of the system's default locale.
const char* LanguageCode(WORD locale) {
    // Each listed locale id maps to a three-letter code. Every other locale gets "ENU".
    switch (locale) {
    case 1028: case 2052: case 3076: case 4100: return "CHT";
    case 1030: return "DAN";
    case 1031: case 2055: case 3079: case 4103: case 5127: return "DEU";
    case 1034: case 2058: case 3082: return "ESP";
    case 1036: case 2060: case 3084: case 4108: case 5132: return "FRA";
    case 1040: case 2064: return "ITA";
    case 1041: return "JPN";
    case 1042: return "KOR";
    case 1044: case 2068: return "NOR";
    case 1053: return "SVE";
    case 1054: return "THA";
    case 1065: return "FIN";
    default: return "ENU";
    }
}

// The path of the language resource library into path[256]: beside this library, named by
// the "Language" value, else "LM95" and the locale's code. False when no such file exists.
bool FindLanguageLibrary(char* path) {
    constexpr int kPath = 256;
    // 244 leaves 12 bytes of the 256-byte buffer: 7 base characters, 4 for ".DLL" and 1
    // terminator. The fallback "LM95" plus a 3-letter code is also 7 characters, so it fits too.
    constexpr size_t kMaxFolder = 244;
    DWORD n = GetModuleFileNameA(S().own, path, kPath);
    // A result equal to kPath means the path was cut short, so it is rejected rather than used.
    if (n == 0 || n >= (DWORD)kPath) return false;
    char* slash = strrchr(path, '\\');
    // The folder keeps its trailing backslash. With no backslash at all, folder is 0 and the file
    // name is built with no folder.
    size_t folder = slash ? (size_t)(slash - path) + 1 : 0;
    if (folder > kMaxFolder) return false;
    path[folder] = 0;
    char value[8]; // a base name of up to 7 characters
    if (suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_READ, "Language", value, sizeof value)) {
        strcat(path, value);
    } else {
        strcat(path, "LM95");
        strcat(path, LanguageCode(LOWORD(GetSystemDefaultLCID())));
    }
    strcat(path, ".DLL");
    OFSTRUCT record;
    // OF_EXIST only tests that the file is there; the file is not kept open.
    return OpenFile(path, &record, OF_EXIST) != HFILE_ERROR;
}

bool IsLanguageLibrary(HMODULE module) {
    char mark[80];
    // A library counts only if string 162 holds exactly this marker text, so another file of the
    // same name is refused.
    return LoadStringA(module, 162, mark, sizeof mark) > 0 && strcmp(mark, "QX International") == 0;
}

} // namespace

State& S() { return g_state; }

} // namespace ls

using namespace ls;

// If the work buffer cannot be allocated, attach returns FALSE and the load fails. Detach frees
// the buffer and clears the handle.
BOOL WINAPI LangSupportEntry(HINSTANCE module, DWORD reason, LPVOID) {
    State& s = S();
    if (reason == DLL_PROCESS_ATTACH) {
        s = State{};
        s.own = module;
        s.work = GlobalAlloc(GHND, kWorkBuffer);
        if (!s.work) {
            MessageBoxA(0, "Cannot allocate memory for International Language", "QXMODELG Setup",
                        MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        if (s.work) GlobalFree(s.work);
        s.work = nullptr;
    }
    return TRUE;
}

// useCount rises on every call, even when nothing gets loaded. The result is the loaded language
// library if there is one. It is the caller itself when no file is found or the file lacks the
// marker. It is 0 when the file exists but will not load, or when the work buffer cannot be
// locked.
HMODULE WINAPI hInstallIntlDLL(HMODULE caller) {
    State& s = S();
    ++s.useCount;
    if (s.language) return s.language;
    s.fallback = caller;
    char* path = static_cast<char*>(GlobalLock(s.work));
    if (!path) return 0;
    HMODULE result = caller;
    if (FindLanguageLibrary(path)) {
        HMODULE library = LoadLibraryA(path);
        if (!library) {
            result = 0; // the caller takes its texts from its own executable
        } else if (IsLanguageLibrary(library)) {
            s.language = library;
            result = library;
        } else {
            FreeLibrary(library);
        }
    }
    GlobalUnlock(s.work);
    return result;
}

void WINAPI ReleaseIntlDLL(HMODULE caller, HMODULE module) {
    State& s = S();
    // Passing the caller's own module, or any module other than the loaded one, does nothing. A
    // caller can therefore hand back whatever hInstallIntlDLL gave it.
    if (caller == module || !s.language || module != s.language) return;
    if (s.useCount > 0) --s.useCount;
    if (s.useCount == 0) {
        FreeLibrary(s.language);
        s.language = 0;
    }
}

int WINAPI GetIntlTextString(HMODULE caller, UINT id, LPSTR buffer, int size) {
    // Only the low 16 bits of size count: for example, 0x10050 reads as 0x50, which is 80 bytes.
    const int bytes = size & 0xFFFF;
    int n = S().language ? LoadStringA(S().language, id, buffer, bytes) : 0;
    // The caller's own string table is used when no language library is loaded or that library
    // lacks the id.
    if (n == 0) n = LoadStringA(caller, id, buffer, bytes);
    return n;
}

int WINAPI IntlSubstituteParameters(LPSTR text, LPCSTR p1, LPCSTR p2, LPCSTR p3, LPCSTR p4) {
    if (!text) return 0;
    char* result = static_cast<char*>(LocalAlloc(LPTR, INTL_TEXT_CAPACITY));
    if (!result) return 0;
    const char* params[4] = {p1, p2, p3, p4};
    const int limit = INTL_TEXT_CAPACITY - 1;
    int n = 0;
    // Writing stops at 511 characters, so the copy back below needs INTL_TEXT_CAPACITY bytes in
    // `text`. A null parameter expands to nothing. If the allocation fails, `text` is left
    // unchanged.
    for (const char* t = text; *t && n < limit;) {
        if (t[0] == '#' && t[1] == 'P') {
            const char d = t[2];
            if (d >= '1' && d <= '4') {
                for (const char* p = params[d - '1']; p && *p && n < limit; ++p) result[n++] = *p;
            }
            // Any other character after "#P" goes with it; "#P" at the very end just goes.
            t += d ? 3 : 2;
            continue;
        }
        result[n++] = *t++;
    }
    memcpy(text, result, (size_t)n + 1);
    LocalFree(result);
    return 0;
}

LPSTR WINAPI BuildIntlString(HMODULE caller, LPSTR destination, UINT id1, UINT id2, UINT id3, UINT id4, LPCSTR p1,
                             LPCSTR p2, LPCSTR p3, LPCSTR p4) {
    if (!destination) return destination;
    destination[0] = 0;
    const UINT ids[4] = {id1, id2, id3, id4};
    for (UINT id : ids) {
        if (LOWORD(id) == 0) break;
        char part[80];
        // Each part is at most 79 characters, so four parts take at most 316 bytes plus the
        // terminator. An id whose text cannot be read is skipped.
        if (GetIntlTextString(caller, LOWORD(id), part, sizeof part) > 0) strcat(destination, part);
    }
    IntlSubstituteParameters(destination, p1, p2, p3, p4);
    return destination;
}
