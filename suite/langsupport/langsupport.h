// langsupport: the language library that the installer and the colour page link. It finds
// and loads the language resource library of the chosen language, reads texts from it with
// the caller's own string table as fallback, substitutes parameters in place and offers a
// language choice dialog.
#pragma once

#include "win32/user.h"

// Export ordinals (every export is bound by name).
#define LANGSUPPORT_ORD_HINSTALLINTLDLL 1
#define LANGSUPPORT_ORD_RELEASEINTLDLL 2
#define LANGSUPPORT_ORD_GETINTLTEXTSTRING 3
#define LANGSUPPORT_ORD_SUBSTITUTEPARAMETERS 4
#define LANGSUPPORT_ORD_BUILDINTLSTRING 5
#define LANGSUPPORT_ORD_ASKFORLUMETRALANGUAGE 6
#define LANGSUPPORT_ORD_LANGUAGELISTPROC 7

// Texts built in place (SubstituteParameters, BuildIntlString) never grow beyond this many
// bytes with their terminator: the caller's buffer must hold them.
#define INTL_TEXT_CAPACITY 512

WINEXPORT HMODULE WINAPI hInstallIntlDLL(HMODULE caller);
WINEXPORT void WINAPI ReleaseIntlDLL(HMODULE caller, HMODULE module);
WINEXPORT int WINAPI GetIntlTextString(HMODULE caller, UINT id, LPSTR buffer, int size);
// Exported as "SubstituteParameters"; named apart here from hookfilter's bounded form of the
// same export name, so that a source may include both headers. Returns 0.
WINEXPORT int WINAPI IntlSubstituteParameters(LPSTR text, LPCSTR p1, LPCSTR p2, LPCSTR p3, LPCSTR p4)
    __asm__("SubstituteParameters");
// `destination` must hold INTL_TEXT_CAPACITY bytes.
WINEXPORT LPSTR WINAPI BuildIntlString(HMODULE caller, LPSTR destination, UINT id1, UINT id2, UINT id3, UINT id4,
                                       LPCSTR p1, LPCSTR p2, LPCSTR p3, LPCSTR p4);
WINEXPORT HMODULE WINAPI AskForLumetraLanguage(HWND owner, HMODULE fallback, HMODULE current, int x, int y);
WINEXPORT INT_PTR CALLBACK LanguageListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
