// The look library's binding (lookbind.h).
#include "lookbind.h"

#include <cstring>

#include "suite_helpers.h"

// The handle is set by LoadLookLibrary and cleared by FreeLookLibrary; Bind reads it.
HMODULE g_lookLibrary = 0;
LookEntries g_look = {};

namespace {

// The size counts the terminator, so the finished path can hold at most 145 characters.
constexpr int kPathSize = 146;
constexpr const char* kLookFile = "skinlook.DLL";

// A handle above 32 is a loaded library (below it, the old error codes).
bool Loaded(HMODULE module) { return module > 32; }

// "<product directory>\skinlook.DLL" in path[kPathSize]; FALSE when it does not fit.
bool LookPath(char* path) {
    // A directory that does not end in a backslash gets one. For example, "C:\Prog" (n = 7)
    // becomes n = 8, and 8 + 12 is below 146, so the file name fits.
    int n = suite::ProductDirectory(path, kPathSize);
    if (n <= 0 || n >= kPathSize) return false;
    if (path[n - 1] != '\\') {
        if (n + 1 >= kPathSize) return false;
        path[n++] = '\\';
        path[n] = 0;
    }
    if ((size_t)n + strlen(kLookFile) >= (size_t)kPathSize) return false;
    strcpy(path + n, kLookFile);
    return true;
}

template <typename T>
T Bind(const char* name) {
    return reinterpret_cast<T>(GetProcAddress(g_lookLibrary, name));
}

} // namespace

WORD LoadLookLibrary(void) {
    // The error mode is put back whether the load succeeded or failed.
    const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    char path[kPathSize];
    g_lookLibrary = LookPath(path) ? LoadLibraryA(path) : 0;
    SetErrorMode(oldMode);
    if (!Loaded(g_lookLibrary)) return FALSE;
    g_look.DrawSurfaceArea = Bind<DRAWSURFACEAREAPROC>("DrawSurfaceArea");
    g_look.GetVeneerObject = Bind<GETVENEEROBJECTPROC>("GetVeneerObject");
    g_look.GetVeneerRGB = Bind<GETVENEERRGBPROC>("GetVeneerRGB");
    g_look.GetVeneerMode = Bind<GETVENEERMODEPROC>("GetVeneerMode");
    g_look.DrawTopBitmaps = Bind<DRAWTOPBITMAPSPROC>("DrawTopBitmaps");
    g_look.FarEastWindowsDetected = Bind<FAREASTWINDOWSDETECTEDPROC>("FarEastWindowsDetected");
    return TRUE;
}

BOOL FreeLookLibrary(void) {
    if (Loaded(g_lookLibrary)) {
        // The entries are cleared before the library goes away; a second call finds no library and
        // does nothing more.
        g_look = LookEntries{};
        FreeLibrary(g_lookLibrary);
        g_lookLibrary = 0;
    }
    return TRUE;
}
