// The suite's common loader of the language resource library ("LM95", a language code and
// ".DLL" in the product directory, or the base name that the "Language" value of the
// Current Settings names). It does not test the library's validity mark.
#pragma once

#include "win32/kernel.h"
#include "win32/registry.h"

namespace suite {

// The buffer the loader reads the base name into; with ".DLL" appended the name must still
// fit in it.
constexpr int kLanguageNameBuffer = 20;

// Whether `name` is a bare base name (no folder, drive or parent part): the only form of a
// language name, since the name is joined to the product directory to load the library.
bool IsBareLanguageName(const char* name);

// The base name of the language resource library into buffer[size]: the "Language" value of
// the Current Settings (key opened with `access`), or, when it cannot be read, does not fit
// or is no bare base name, "LM95" and the system locale's three-letter abbreviation.
void GetLanguageName(char* buffer, int size, REGSAM access);

// Loads <product directory>\<language name>.DLL; 0 when it does not load. A "Language" value
// too long to take ".DLL" within the name buffer counts as missing.
HMODULE LoadLanguageLibrary(REGSAM access);

// The language library when there is one, else the window's instance.
HINSTANCE GetTextInstance(HWND window, HMODULE languageLibrary);

void FreeLibraryIfLoaded(HMODULE module);

} // namespace suite
