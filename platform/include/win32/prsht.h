// COMCTL32 property sheets: pages made from dialog templates, the modal sheet that shows
// them one at a time with OK, Cancel, Apply and Help, and the notifications and messages
// between the sheet and its pages.
#pragma once

#include "win32/user.h"

// A page made by CreatePropertySheetPageA and not yet destroyed.
typedef HANDLE HPROPSHEETPAGE;

struct PROPSHEETPAGEA;
typedef UINT(CALLBACK* LPFNPSPCALLBACKA)(HWND window, UINT message, PROPSHEETPAGEA* page);

// The page record (the first version: 40 bytes where addresses are 4). The sheet hands its
// own copy of the record to the page's dialog procedure as WM_INITDIALOG's lParam.
struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCSTR pszTemplate;        // a dialog resource of hInstance
        LPCDLGTEMPLATEA pResource; // with PSP_DLGINDIRECT: a template in memory
    };
    union {
        HICON hIcon;    // PSP_USEHICON
        LPCSTR pszIcon; // PSP_USEICONID
    };
    LPCSTR pszTitle; // PSP_USETITLE: the tab's text, or a string id of hInstance
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback; // PSP_USECALLBACK
    UINT* pcRefParent;            // PSP_USEREFPARENT: counts the live pages made from the record
};
typedef PROPSHEETPAGEA* LPPROPSHEETPAGEA;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;
LAYOUT_ASSERT_I386(sizeof(PROPSHEETPAGEA) == 40, "PROPSHEETPAGEA is 40 bytes");
#define PROPSHEETPAGEA_V1_SIZE sizeof(PROPSHEETPAGEA)

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080

// pfnCallback's messages: a page made (return 0 to refuse it) and destroyed.
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption; // text, or a string id of hInstance
    UINT nPages;
    union {
        UINT nStartPage;
        LPCSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEA ppsp; // PSH_PROPSHEETPAGE: page records, dwSize apart
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
};
typedef PROPSHEETHEADERA* LPPROPSHEETHEADERA;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;
LAYOUT_ASSERT_I386(sizeof(PROPSHEETHEADERA) == 40, "PROPSHEETHEADERA is 40 bytes");

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001 // the caption becomes "<caption> Properties"
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400

// Notifications to the pages (WM_NOTIFY with a PSHNOTIFY from the sheet). A page answers
// through DWL_MSGRESULT.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)     // shown; -1 refuses
#define PSN_KILLACTIVE (PSN_FIRST - 1)    // about to be left; TRUE keeps it
#define PSN_APPLY (PSN_FIRST - 2)         // OK or Apply; PSNRET_INVALID* keeps the sheet open
#define PSN_RESET (PSN_FIRST - 3)         // Cancel
#define PSN_HELP (PSN_FIRST - 5)          // the Help button
#define PSN_QUERYCANCEL (PSN_FIRST - 9)   // TRUE refuses Cancel

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};
typedef PSHNOTIFY* LPPSHNOTIFY;

// Messages to the sheet.
#define PSM_SETCURSEL (WM_USER + 101) // wParam: page index, lParam: or the page's handle
#define PSM_CHANGED (WM_USER + 104)   // wParam: the page's window; Apply becomes available
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_UNCHANGED (WM_USER + 109) // wParam: the page's window
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113) // wParam: PSBTN_*
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The sheet's buttons.
#define IDHELP 9
#define ID_APPLY_NOW 0x3021

// PropertySheetA's results besides 1 (changes applied), 0 (none) and -1 (failure).
#define ID_PSRESTARTWINDOWS 2
#define ID_PSREBOOTSYSTEM 3

typedef BOOL(CALLBACK* LPFNADDPROPSHEETPAGE)(HPROPSHEETPAGE page, LPARAM lParam);

// With PSP_USEREFPARENT, *pcRefParent counts up here and down when the page is destroyed.
WINBASEAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
// A page no sheet took; a sheet destroys its own pages when it closes.
WINBASEAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// The modal sheet; it creates each page's dialog when the page is first shown.
WINBASEAPI INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header);
