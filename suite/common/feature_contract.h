// The feature-library contract: the exports every feature page library offers to the
// applet, hookfilter, the resident program and the shell, by ordinal and by name. The hosts
// bind Initialize, GetCLSIDTextString and CreatePage by name and ordinals 15 and 20 by
// number; a library is never linked.
#pragma once

#include "win32/prsht.h"

#define FEATURE_ORD_DLLCANUNLOADNOW 2
#define FEATURE_ORD_DLLGETCLASSOBJECT 3
#define FEATURE_ORD_CREATEPAGE 4
#define FEATURE_ORD_GETCLSIDTEXTSTRING 5
#define FEATURE_ORD_GETCLSIDLOCATIONSTRING 6 // 8 in the language page's library
#define FEATURE_ORD_VERSION 10
#define FEATURE_ORD_INITIALIZE 11
#define FEATURE_ORD_CHANGESETTINGS 12
#define FEATURE_ORD_VIEWRESET 15
#define FEATURE_ORD_GETSTRINGIDS 17
#define FEATURE_ORD_UPDATESTATUSFORZOOM 18
#define FEATURE_ORD_ACTIVATE 20 // the hot-key action (Activate; ChangeLanguage in the language page)
#define FEATURE_ORD_UPDATEMSYNC_OR_HOTKEY 21
#define FEATURE_ORD_REINITZOOMDATA 24
#define FEATURE_ORD_ZOOMRESET 104

// Initialize(0): nonzero when the feature can be used now.
typedef DWORD(WINAPI* FEATUREINITIALIZEPROC)(DWORD zero);
// CreatePage(fromShell): the feature's property-sheet page, or 0.
typedef HPROPSHEETPAGE(WINAPI* FEATURECREATEPAGEPROC)(DWORD fromShell);
// GetCLSIDTextString(buffer, bytes): bytes written with the terminator, 0 on failure.
typedef int(WINAPI* FEATURECLSIDTEXTPROC)(LPSTR buffer, int size);
// The exports without arguments, called through one type; their results are not read.
typedef void(WINAPI* FEATUREPROC)(void);

// Posted by a page to its parent when its own window closes: wParam the page's module,
// lParam the page's own value.
#define WM_PAGE_CLOSED 0x600

namespace suite {

// Whether a host may call export `ordinal` of a feature library on an activation request
// (which carries no arguments): only the contract's exports that take none.
inline bool IsActivationOrdinal(WORD ordinal) {
    switch (ordinal) {
    case FEATURE_ORD_DLLCANUNLOADNOW:
    case FEATURE_ORD_VERSION:
    case FEATURE_ORD_VIEWRESET:
    case FEATURE_ORD_GETSTRINGIDS:
    case FEATURE_ORD_UPDATESTATUSFORZOOM:
    case FEATURE_ORD_ACTIVATE:
    case FEATURE_ORD_UPDATEMSYNC_OR_HOTKEY:
    case FEATURE_ORD_REINITZOOMDATA:
    case FEATURE_ORD_ZOOMRESET:
        return true;
    }
    return false;
}

} // namespace suite
