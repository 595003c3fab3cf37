// USER32: window classes and windows, message queues, hooks, timers, input, dialogs and
// the standard controls, menus, resources, message boxes and the text helpers.
//
// Deviation kept on purpose: GetWindowLongA/SetWindowLongA and GetClassLongA/SetClassLongA
// take and give LONG_PTR, so that a window procedure (GWL_WNDPROC) or a dialog procedure
// (DWL_DLGPROC) survives a round trip on the x86-64 build too. On i386 LONG_PTR is the
// 32-bit LONG of the original. Extra window and class words are counted in 4-byte steps on
// both builds (cbWndExtra 4 is one word); each word holds a LONG_PTR.
#pragma once

#include <cstdarg>

#include "win32/kernel.h"

// Class atoms and registered message numbers come back as 16-bit values. RegisterClassA and
// RegisterClassExA answer 0 on failure, so 0 is not a usable class atom.
typedef WORD ATOM;

// Each callback type here uses the CALLBACK convention. On i386 Win32 that means the callee pops
// its own arguments, so a function of another convention cast to one of these would leave the
// stack wrong when it returns.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The INT_PTR returned is a handled flag: TRUE when the message was handled, FALSE to let the
// default dialog handling run. A result meant for the sender goes into DWL_MSGRESULT instead.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Called with the window, WM_TIMER, the timer's id and the message time. When SetTimer is given
// one, WM_TIMER carries it in lParam and DispatchMessageA calls it in place of the window
// procedure.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// A negative code means the hook passes the call straight to CallNextHookEx without acting on it;
// HC_ACTION and the HCBT_ codes are the ones to act on.
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// Returning FALSE stops EnumWindows, EnumChildWindows or EnumThreadWindows early; lParam is the
// caller's value, passed through unchanged.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// ---- errors of USER ------------------------------------------------------------------------
#define ERROR_INVALID_MENU_HANDLE 1401L
// Numbered as Win32's system error codes (the 1400 block for windowing, 1813 and 1814 for resource
// lookup), so a value read from GetLastError compares against these with the platform's meaning.
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_INVALID_HOOK_HANDLE 1404L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_ICON_HANDLE 1414L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_NOT_CHILD_WINDOW 1442L
#define ERROR_HOTKEY_NOT_REGISTERED 1419L
#define ERROR_INVALID_HOOK_FILTER 1426L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_NO_SCROLLBARS 1447L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// ---- records ----------------------------------------------------------------------------------
struct MSG {
    // One queued message, as GetMessageA and PeekMessageA fill it and TranslateMessage and
    // DispatchMessageA read it. time is in milliseconds, and pt is the cursor position in screen
    // coordinates when the message was queued.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;
// hwnd, message, wParam, lParam and time are 4 bytes each where pointers are 4 bytes, and POINT
// adds 8: 5 × 4 + 8 = 28.
LAYOUT_ASSERT_I386(sizeof(MSG) == 28, "MSG is 28 bytes");

struct WNDCLASSA {
    // cbClsExtra and cbWndExtra reserve the extra class and window words that GetClassLongA and
    // GetWindowLongA reach with nonnegative byte indices, in 4-byte steps; cbWndExtra 8 gives
    // indices 0 and 4. lpszMenuName and lpszClassName may be MAKEINTRESOURCEA numbers rather than
    // strings.
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
typedef WNDCLASSA* LPWNDCLASSA;
// Ten 4-byte fields: 40.
LAYOUT_ASSERT_I386(sizeof(WNDCLASSA) == 40, "WNDCLASSA is 40 bytes");

struct WNDCLASSEXA {
    // The caller sets cbSize to sizeof(WNDCLASSEXA). After cbSize the record matches WNDCLASSA
    // field for field, with hIconSm, the small icon, added at the end.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
typedef WNDCLASSEXA* LPWNDCLASSEXA;
LAYOUT_ASSERT_I386(sizeof(WNDCLASSEXA) == 48, "WNDCLASSEXA is 48 bytes");

struct CREATESTRUCTA {
    // The fields list CreateWindowExA's arguments in reverse order, from param back to exStyle, so
    // cy (the height) comes before cx, y and x. WM_NCCREATE and WM_CREATE get a pointer to it in
    // lParam, and lpCreateParams carries CreateWindowExA's param into the window procedure.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;
LAYOUT_ASSERT_I386(sizeof(CREATESTRUCTA) == 48, "CREATESTRUCTA is 48 bytes");

struct CWPSTRUCT {
    // What a WH_CALLWNDPROC hook's lParam points at: the four window-procedure arguments in
    // reverse order, lParam first.
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};
LAYOUT_ASSERT_I386(sizeof(CWPSTRUCT) == 16, "CWPSTRUCT is 16 bytes");

struct CWPRETSTRUCT {
    // The WH_CALLWNDPROCRET record: the same four arguments, again reversed, after the value the
    // window procedure returned; 5 × 4 = 20 bytes on i386.
    LRESULT lResult;
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};
LAYOUT_ASSERT_I386(sizeof(CWPRETSTRUCT) == 20, "CWPRETSTRUCT is 20 bytes");

struct CBT_CREATEWNDA {
    // lParam of HCBT_CREATEWND. lpcs points at the creation record, and hwndInsertAfter is where
    // the new window is to go in the z-order.
    CREATESTRUCTA* lpcs;
    HWND hwndInsertAfter;
};

struct CBTACTIVATESTRUCT {
    // lParam of HCBT_ACTIVATE. fMouse is nonzero when a mouse click caused the activation, and
    // hWndActive is the window active until now.
    BOOL fMouse;
    HWND hWndActive;
};

struct PAINTSTRUCT {
    // Filled by BeginPaint and handed back unchanged to EndPaint. hdc is clipped to the update
    // region, rcPaint bounds that region in client coordinates, and fErase says whether the
    // background still needs erasing.
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;
// 4 + 4 + 16 + 4 + 4 + 32 = 64.
LAYOUT_ASSERT_I386(sizeof(PAINTSTRUCT) == 64, "PAINTSTRUCT is 64 bytes");

struct WINDOWPOS {
    // WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry a pointer to this. During the CHANGING
    // message a procedure may edit x, y, cx and cy, or add SWP_ flags, to alter what SetWindowPos
    // finally does.
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;
LAYOUT_ASSERT_I386(sizeof(WINDOWPOS) == 28, "WINDOWPOS is 28 bytes");

struct STYLESTRUCT {
    // lParam of WM_STYLECHANGING and WM_STYLECHANGED; wParam says whether GWL_STYLE or GWL_EXSTYLE
    // is the word changing.
    DWORD styleOld;
    DWORD styleNew;
};

struct MINMAXINFO {
    // WM_GETMINMAXINFO passes this filled with defaults for the window procedure to narrow.
    // ptMaxSize and ptMaxPosition apply to the maximized state, and the two track sizes bound
    // resizing by dragging.
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct NCCALCSIZE_PARAMS {
    // With wParam TRUE, WM_NCCALCSIZE points lParam at this. rgrc[0] enters as the proposed window
    // rectangle and the procedure leaves the client rectangle there; rgrc[1] and rgrc[2] hold the
    // old window and client rectangles, and lppos the move under way.
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

struct SCROLLINFO {
    // fMask picks which fields SetScrollInfo reads and GetScrollInfo fills. With a page, the
    // highest position is nMax − nPage + 1: nMin 0, nMax 99 and nPage 10 let nPos run from 0 to
    // 90. nTrackPos is the thumb position while it is dragged and is only read.
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
// Seven 4-byte fields: 28.
LAYOUT_ASSERT_I386(sizeof(SCROLLINFO) == 28, "SCROLLINFO is 28 bytes");

struct DRAWITEMSTRUCT {
    // lParam of WM_DRAWITEM, sent to the owner of an owner-drawn control or menu. CtlType is an
    // ODT_ value, itemAction holds ODA_ bits for what changed, itemState holds ODS_ bits for how
    // to draw it, and itemData is the application's value stored with the item.
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;
// RECT counts 16 bytes and each of the other eight fields 4: 8 × 4 + 16 = 48.
LAYOUT_ASSERT_I386(sizeof(DRAWITEMSTRUCT) == 48, "DRAWITEMSTRUCT is 48 bytes");

struct MEASUREITEMSTRUCT {
    // WM_MEASUREITEM asks the owner of an owner-drawn item to fill itemWidth and itemHeight.
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;
LAYOUT_ASSERT_I386(sizeof(MEASUREITEMSTRUCT) == 24, "MEASUREITEMSTRUCT is 24 bytes");

struct COMPAREITEMSTRUCT {
    // Sent with WM_COMPAREITEM for a sorted owner-drawn list or combo box. The owner answers −1, 0
    // or 1 as item 1 sorts before, with, or after item 2.
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
};
typedef COMPAREITEMSTRUCT* LPCOMPAREITEMSTRUCT;
// Eight 4-byte fields: 32.
LAYOUT_ASSERT_I386(sizeof(COMPAREITEMSTRUCT) == 32, "COMPAREITEMSTRUCT is 32 bytes");

struct DELETEITEMSTRUCT {
    // WM_DELETEITEM tells the owner that an item is going, so that it can free whatever itemData
    // refers to.
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
};
typedef DELETEITEMSTRUCT* LPDELETEITEMSTRUCT;
LAYOUT_ASSERT_I386(sizeof(DELETEITEMSTRUCT) == 20, "DELETEITEMSTRUCT is 20 bytes");

struct HELPINFO {
    // lParam of WM_HELP. iContextType is HELPINFO_WINDOW or HELPINFO_MENUITEM, which decides
    // whether iCtrlId and hItemHandle name a control or a menu item; MousePos is in screen
    // coordinates.
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;
// Five 4-byte fields, then an 8-byte POINT: 28.
LAYOUT_ASSERT_I386(sizeof(HELPINFO) == 28, "HELPINFO is 28 bytes");

struct NMHDR {
    // The head of each WM_NOTIFY record: the sender, its control ID and the notification code.
    // Larger notification records begin with these fields, so a pointer to one can first be read
    // as an NMHDR.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;

// In-memory dialog templates (DialogBoxIndirectParamA, CreateDialogIndirectParamA): the
// header, then menu, class and title as 16-bit strings or 0xFFFF-and-ordinal, then with
// DS_SETFONT the point size and face; then the items, each aligned on 4 bytes: the item
// header, class, title, and a word counting creation-data bytes.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    // cdit is the number of DLGITEMTEMPLATE items that follow. x, y, cx and cy are in dialog
    // units, which MapDialogRect turns into pixels.
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    // Position and size are in dialog units, like the dialog's own. id is the number GetDlgItem
    // and WM_COMMAND later use for this control.
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
// Packing to 2 bytes drops the trailing padding that DWORD alignment would add: 4 + 4 + 2 + 4 × 2
// = 18 rather than 20, so the strings after the header start where the template has them. Neither
// record holds a pointer, so a plain static_assert checks the size.
static_assert(sizeof(DLGTEMPLATE) == 18, "DLGTEMPLATE is 18 bytes");
static_assert(sizeof(DLGITEMTEMPLATE) == 18, "DLGITEMTEMPLATE is 18 bytes");

// Display modes (EnumDisplaySettingsA/ChangeDisplaySettingsA), the Windows 95 / NT 4.0 record.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
// Byte offsets: the device name fills 0 to 31, the four words end at 40, and dmFields sits at 40.
// The thirteen shorts end at 70, the form name at 102 and dmLogPixels at 104, where the eleven
// DWORDs start already aligned: 104 + 44 = 148, with no padding anywhere.
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
};
typedef DEVMODEA* LPDEVMODEA;
static_assert(sizeof(DEVMODEA) == 148, "DEVMODEA is 148 bytes");
// These dmFields bits choose which display fields ChangeDisplaySettingsA applies. DM_PELSWIDTH |
// DM_PELSHEIGHT = 0x00180000 changes the resolution and leaves dmBitsPerPel as it is.
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFLAGS 0x00200000
#define DM_DISPLAYFREQUENCY 0x00400000
// Mode numbers for EnumDisplaySettingsA count up from 0. These two are 0xFFFFFFFF and 0xFFFFFFFE,
// at the top of the DWORD range, where no listed mode index reaches.
#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
#define ENUM_REGISTRY_SETTINGS ((DWORD)-2)
// Flags for ChangeDisplaySettingsA's second argument.
#define CDS_UPDATEREGISTRY 0x00000001
#define CDS_TEST 0x00000002
#define CDS_FULLSCREEN 0x00000004
#define CDS_GLOBAL 0x00000008
#define CDS_SET_PRIMARY 0x00000010
#define CDS_RESET 0x40000000
#define CDS_NORESET 0x10000000
// ChangeDisplaySettingsA's LONG result: zero for success, DISP_CHANGE_RESTART the only positive
// answer, and a negative value for each kind of refusal.
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DISP_CHANGE_NOTUPDATED (-3)
#define DISP_CHANGE_BADFLAGS (-4)
#define DISP_CHANGE_BADPARAM (-5)

// ---- special window handles ------------------------------------------------------------------
#define HWND_DESKTOP ((HWND)0)
// HWND_DESKTOP and HWND_TOP are both 0, but one is a parent argument and the other a SetWindowPos
// insertAfter value. HWND_BROADCAST, given to SendMessageA or PostMessageA, addresses all
// top-level windows; HWND_TOPMOST (−1) and HWND_NOTOPMOST (−2) have meaning only as insertAfter.
#define HWND_BROADCAST ((HWND)0xFFFF)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// The most negative int, −2147483648, so it cannot be mistaken for an ordinary coordinate. Given
// as x or as width, it asks CreateWindowExA to choose the position or the size.
#define CW_USEDEFAULT ((int)0x80000000)

// ---- window styles -------------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
// The top two bits choose the kind of window: neither set for overlapped, WS_POPUP, or WS_CHILD.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_BORDER | WS_DLGFRAME, 0x00800000 | 0x00400000. Testing (style & WS_CAPTION) == WS_CAPTION
// tells a caption from a bare border or dialog frame, which a nonzero test would not.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_MINIMIZEBOX are the same bit, as are WS_TABSTOP and WS_MAXIMIZEBOX. On a dialog
// control they mark a group start and a tab stop; on a captioned window with a system menu they
// ask for the buttons.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// = 0x00CF0000: caption 0x00C00000, system menu 0x00080000, sizing frame 0x00040000 and both
// buttons 0x00030000.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// = 0x80880000. It has no WS_DLGFRAME bit and so no caption; add WS_CAPTION for a title bar.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

// Extended styles go in CreateWindowExA's first argument and in GWL_EXSTYLE, not in the style
// word. WS_EX_LEFT is 0, the default, so it can only be tested as the absence of WS_EX_RIGHT.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
// = 0x00000300.
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

// class styles
#define CS_VREDRAW 0x0001
// Class styles apply to all windows of a class and live in WNDCLASSA.style or GCL_STYLE. Without
// CS_DBLCLKS, a window gets a second click as another button-down rather than WM_LBUTTONDBLCLK.
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// window and class words
#define GWL_WNDPROC (-4)
// Negative indices name a window's built-in fields, while zero and up are byte offsets into its
// cbWndExtra words, so the two kinds never overlap. Setting GWL_WNDPROC through SetWindowLongA
// subclasses the window and returns the old procedure, to be called on through CallWindowProcA.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// Byte offsets into a dialog's extra words, one LONG_PTR per 4-byte step: DWL_MSGRESULT is the
// first word, DWL_DLGPROC the second and DWL_USER the third. A dialog procedure that returns a
// value to the sender stores it at DWL_MSGRESULT and returns TRUE.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DLGWINDOWEXTRA 30
// Class indices for GetClassLongA and SetClassLongA, negative so that they stay apart from the
// cbClsExtra offsets. GCW_ATOM reads the class's atom, and GCL_CBWNDEXTRA and GCL_CBCLSEXTRA read
// the sizes given at registration.
#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCL_HICONSM (-34)

// GetWindow
#define GW_HWNDFIRST 0
// GetWindow commands. FIRST, LAST, NEXT and PREV walk the sibling z-order of `window`, OWNER gives
// a top-level window's owner, and CHILD gives the topmost child; the result is null when there is
// none.
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// ShowWindow
#define SW_HIDE 0
// SW_SHOWNORMAL and SW_NORMAL are the same command, as are SW_SHOWMAXIMIZED and SW_MAXIMIZE.
// ShowWindow's BOOL tells whether the window was visible before, not whether the call worked.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// SetWindowPos
#define SWP_NOSIZE 0x0001
// With SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER (0x0007), x, y, cx, cy and insertAfter are ignored.
// Adding SWP_FRAMECHANGED then makes a new GWL_STYLE take effect without moving the window.
// SWP_DRAWFRAME and SWP_NOREPOSITION are second names for existing bits.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

// WM_SIZE
#define SIZE_RESTORED 0
// wParam of WM_SIZE. lParam carries the new client width in its low word and the height in its
// high word, so 640 × 480 arrives as 0x01E00280.
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_ACTIVATE
#define WA_INACTIVE 0
// The low word of WM_ACTIVATE's wParam. WA_CLICKACTIVE tells an activation by mouse click from
// WA_ACTIVE, which covers activation by any other means.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_MOUSEACTIVATE
#define MA_ACTIVATE 1
// Answers to WM_MOUSEACTIVATE. The EAT forms activate or not as named, but drop the click instead
// of passing it on.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_NCHITTEST
#define HTERROR (-2)
// WM_NCHITTEST answers. Values 10 to 17 are the sizing edges and corners, used to choose the
// sizing cursor and the drag direction. HTTRANSPARENT passes the hit on to the window beneath in
// the same thread.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
// The low four bits of a WM_SYSCOMMAND wParam are the system's own, so compare (wParam & 0xFFF0)
// with these values rather than wParam itself.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_CONTEXTHELP 0xF180

// ---- messages ---------------------------------------------------------------------------------------
#define WM_NULL 0x0000
// Messages below WM_USER (0x0400) are the system's. WM_USER to 0x7FFF belong to a window class,
// WM_APP upward belong to the application, and RegisterWindowMessageA hands out numbers above both
// ranges.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
// DefWindowProcA answers WM_CLOSE by destroying the window, so a window that asks before closing
// handles the message itself and does not pass it on.
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
// wParam is the DC to erase with; a nonzero answer says the background has been erased.
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
// Both names are 0x001A, so a handler for one receives the other.
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
// wParam is the font; a nonzero low word in lParam asks the control to redraw at once.
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_SETHOTKEY 0x0032
#define WM_GETHOTKEY 0x0033
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
// lParam points to an NMHDR or to a record that begins with one, and wParam is the sender's
// control ID.
#define WM_NOTIFY 0x004E
// lParam is the screen position, or −1 in both halves when the menu was asked for from the
// keyboard.
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
// wParam is the bits per pixel; lParam holds the new width in its low word and the height in its
// high word.
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
// wParam of WM_GETICON and WM_SETICON; WM_SETICON returns the icon it replaced.
#define ICON_SMALL 0
#define ICON_BIG 1
#define WM_HELP 0x0053
#define WM_USERCHANGED 0x0054
// WM_NCCREATE arrives before WM_CREATE with the same CREATESTRUCTA, and WM_NCDESTROY, after
// WM_DESTROY, is the last message a window gets. Returning FALSE from WM_NCCREATE, or −1 from
// WM_CREATE, makes CreateWindowExA fail and return null.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// The non-client mouse messages carry the HT code in wParam and a screen position in lParam, where
// the client ones carry MK_ flags and client coordinates.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
// WM_KEYFIRST to WM_KEYLAST and WM_MOUSEFIRST to WM_MOUSELAST are ranges for the first and last
// filter arguments of GetMessageA and PeekMessageA; 0 and 0 take any message.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// TranslateMessage posts WM_CHAR or WM_SYSCHAR when it sees a key-down for a key that makes a
// character, so a loop that skips TranslateMessage gets key messages only.
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
// Sent before the dialog is shown. wParam is the control about to get focus, and lParam is the
// param of DialogBoxParamA or CreateDialogParamA. Returning TRUE gives that control the focus;
// FALSE means the procedure set the focus itself.
#define WM_INITDIALOG 0x0110
// wParam's low word is the control or menu ID and its high word the notification code, 0 for a
// menu. lParam is the control's window, null for a menu.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// wParam is the timer's id; lParam is the TIMERPROC, when SetTimer was given one.
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
// A control about to paint sends one of these to its parent, with its DC in wParam and itself in
// lParam. The parent may set text colours on that DC and answers with the brush for the
// background.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
// Client-area mouse messages carry MK_ flags in wParam and the client position in lParam, x low
// and y high. Read both halves as signed shorts, because a captured mouse left of or above the
// window gives negative values.
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
// Unless the child has WS_EX_NOPARENTNOTIFY, its parent hears of the child's creation, destruction
// and button presses; wParam's low word says which event it is.
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
// wParam is the id given to RegisterHotKey; lParam holds the MOD_ flags in its low word and the
// virtual key in its high word.
#define WM_HOTKEY 0x0312
#define WM_USER 0x0400
#define WM_APP 0x8000
#define WM_KEYF1 0x004D

// WM_PARENTNOTIFY/WM_SETCURSOR/mouse key flags
#define MK_LBUTTON 0x0001
// Bits in the wParam of client-area mouse messages, several at once: MK_LBUTTON | MK_CONTROL,
// 0x0009, is a left-button drag with Ctrl held.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// ---- virtual keys ------------------------------------------------------------------------------------
#define VK_LBUTTON 0x01
// Virtual-key codes for GetKeyState, GetAsyncKeyState, RegisterHotKey and the key messages'
// wParam. Digits and letters use their upper-case ASCII codes, '0' to '9' and 'A' to 'Z', and get
// no names here.
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The keypad digits run without a gap, so digit n is VK_NUMPAD0 + n. The function keys do the
// same: F5 is VK_F1 + 4 = 0x74.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The left and right forms are told apart only by GetKeyState and GetAsyncKeyState; key messages
// report VK_SHIFT, VK_CONTROL or VK_MENU.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// ---- queues ---------------------------------------------------------------------------------------------
#define PM_NOREMOVE 0x0000
// PeekMessageA's last argument. PM_NOREMOVE, 0, leaves the message at the head of the queue, so
// the next GetMessageA gets it again; PM_NOYIELD may be ORed with either.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Bits for GetQueueStatus and for the wakeMask of MsgWaitForMultipleObjects. QS_INPUT is 0x0007,
// QS_ALLEVENTS 0x00BF and QS_ALLINPUT 0x00FF; of these combined masks, only QS_ALLINPUT includes
// QS_SENDMESSAGE and wakes for a message sent from another thread.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

// InSendMessageEx is not here: InSendMessage tells whether a message from another thread
// is being processed.

// ---- hooks ---------------------------------------------------------------------------------------------
#define WH_MSGFILTER (-1)
// Hook types for SetWindowsHookExA. A threadId of 0 asks for all threads; any other value limits
// the hook to that thread.
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_DEBUG 9
#define WH_SHELL 10
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12

// HC_NOREMOVE tells a keyboard or mouse hook that the message was only peeked with PM_NOREMOVE and
// will be seen again.
#define HC_ACTION 0
#define HC_NOREMOVE 3

// Codes a WH_CBT hook receives. For HCBT_CREATEWND, wParam is the new window and lParam a
// CBT_CREATEWNDA; for HCBT_ACTIVATE, wParam is the window to activate and lParam a
// CBTACTIVATESTRUCT. A nonzero answer to either cancels the action.
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9

// Codes a WH_SHELL hook receives, with the window concerned in wParam.
#define HSHELL_WINDOWCREATED 1
#define HSHELL_WINDOWDESTROYED 2
#define HSHELL_ACTIVATEWINDOW 4
#define HSHELL_REDRAW 6

// ---- hot keys -----------------------------------------------------------------------------------------
#define MOD_ALT 0x0001
// The modifiers of RegisterHotKey, ORed together: MOD_CONTROL | MOD_SHIFT with 'S' fires on
// Ctrl+Shift+S.
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_WIN 0x0008

// ---- dialogs ---------------------------------------------------------------------------------------------
#define DS_ABSALIGN 0x01L
// Dialog styles share DLGTEMPLATE.style with the WS_ bits, in its low word. DS_SETFONT says the
// template carries a point size and face after the title.
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L

// Messages the dialog itself answers. DM_GETDEFID returns DC_HASDEFID in the high word with the
// default push button's ID in the low word, or 0 when there is no default button.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

// Answers to WM_GETDLGCODE. A control answering DLGC_WANTARROWS or DLGC_WANTTAB keeps those keys
// from IsDialogMessageA's navigation. DLGC_WANTALLKEYS and DLGC_WANTMESSAGE are the same bit,
// 0x0004.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Command IDs of the standard buttons and the results MessageBoxA returns. Through
// IsDialogMessageA, Enter and Escape also reach a dialog as WM_COMMAND with IDOK and IDCANCEL.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// ---- message boxes ---------------------------------------------------------------------------------------
#define MB_OK 0x00000000L
// MessageBoxA's type is built from fields under the masks below: MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 = 0x0124, of which MB_TYPEMASK keeps 0x4, MB_ICONMASK 0x20 and MB_DEFMASK 0x100.
// Values within one field are not bits, so test with ==: (type & MB_ICONHAND) is nonzero for
// MB_ICONEXCLAMATION (0x30) too.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L

// ---- controls ------------------------------------------------------------------------------------------------
// WM_DRAWITEM & co.
#define ODT_MENU 1
// The kinds found in CtlType of the owner-draw records.
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

// buttons
#define BS_PUSHBUTTON 0x00000000L
// The low four bits of a button's style are its type, a single value rather than a set of bits:
// for WS_TABSTOP | BS_PUSHLIKE | BS_AUTORADIOBUTTON, style & BS_TYPEMASK is 9. BS_DEFPUSHBUTTON
// marks the button that Enter presses in a dialog.
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_PUSHLIKE 0x00001000L
#define BS_NOTIFY 0x00004000L
// BM_GETCHECK answers, and BM_SETCHECK takes, a BST_ value; BM_GETSTATE adds BST_PUSHED and
// BST_FOCUS to the check. BM_CLICK acts as a press and release, so the parent gets BN_CLICKED.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// Notification codes a button sends its parent in WM_COMMAND's high word.
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// statics
#define SS_LEFT 0x00000000L
// A static's type takes the low five bits because the types run up to SS_ETCHEDFRAME, 0x12.
// Masking 0x12 with 0xF instead of SS_TYPEMASK would give 2, SS_RIGHT.
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ENHMETAFILE 0x0000000FL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_RIGHTJUST 0x00000400L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
// STM_SETIMAGE takes an IMAGE_ kind in wParam and the handle in lParam, and returns the image it
// replaced. The STN_ notifications need SS_NOTIFY.
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3
// Also the `type` argument of CopyImage.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// edits
#define ES_LEFT 0x0000L
// ES_LEFT, ES_CENTER and ES_RIGHT are alignment values in the low two bits; ES_NUMBER limits
// typing to digits.
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
// EM_GETSEL returns the start in the low word and the end in the high word. EM_SETSEL takes them
// in wParam and lParam, and start 0 with end −1 selects all the text.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
// Edit notifications in WM_COMMAND's high word. EN_UPDATE comes after the text has changed but
// before it is shown; EN_CHANGE comes after it is shown.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// scroll bars
#define SB_HORZ 0
// Which bar the scroll functions address: SB_HORZ and SB_VERT name a window's own bars, SB_CTL a
// scroll-bar control passed as the window. SB_BOTH is for ShowScrollBar and EnableScrollBar.
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
// Request codes in the low word of WM_HSCROLL and WM_VSCROLL's wParam, with the same numbers for
// both bars. For SB_THUMBPOSITION and SB_THUMBTRACK the high word holds the position in only 16
// bits, so larger ranges read nTrackPos through GetScrollInfo.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
// SBS_TOPALIGN and SBS_LEFTALIGN share 0x0002, and the BOTTOM and RIGHT pair share 0x0004; which
// meaning applies depends on whether SBS_VERT is set.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBS_TOPALIGN 0x0002L
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L
// Messages to a scroll-bar control itself.
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
// SIF_ALL is 0x17: all the fields, but not SIF_DISABLENOSCROLL, which is added on its own to show
// a disabled bar instead of hiding it when the range no longer needs one.
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
// The `arrows` argument of EnableScrollBar: 0 enables both arrows and 3 disables both.
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003

// list boxes
#define LBS_NOTIFY 0x0001L
// LBS_STANDARD = 0x00A00003, a sorted, notifying list with a vertical bar and a border.
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NODATA 0x2000L
#define LBS_NOSEL 0x4000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
// LB_ messages answer an index or a count; LB_ERR (−1) means a bad index or nothing found, and
// LB_ERRSPACE (−2) means memory ran out.
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
// LB_ADDSTRING returns the new item's index, which in an LBS_SORT list is its place after sorting.
// LB_INSERTSTRING with index −1 adds at the end, unsorted.
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
// Notifications that a list box with LBS_NOTIFY sends in WM_COMMAND's high word; LBN_ERRSPACE (−2)
// arrives there as 0xFFFE.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// combo boxes
#define CBS_SIMPLE 0x0001L
// The low two bits give the combo's kind: simple, with its list always shown; drop-down, with an
// edit field; or drop-down list, without one.
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L
// The CB_ messages mirror the LB_ ones on the combo's list, with the same −1 and −2 failures.
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
// CBN_ERRSPACE is −1, unlike LBN_ERRSPACE (−2), so it arrives as 0xFFFF in WM_COMMAND's high word.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- menus ----------------------------------------------------------------------------------------------------
#define MF_INSERT 0x00000000L
// Several MF_ values share bits, and the call that takes them decides the meaning: 0x0080 is
// MF_CHANGE, MF_HILITE or MF_END; 0x0100 is MF_APPEND or MF_OWNERDRAW; 0x0200 is MF_DELETE or
// MF_USECHECKBITMAPS; 0x1000 is MF_REMOVE or MF_DEFAULT. MF_BYCOMMAND is 0, so leaving out
// MF_BYPOSITION makes `item` a command ID.
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_END 0x00000080L

// TrackPopupMenu flags. With TPM_RETURNCMD it returns the chosen command's ID, 0 if none, instead
// of sending WM_COMMAND; TPM_NONOTIFY keeps the menu's notifications from the owner.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

// ---- resources ---------------------------------------------------------------------------------------------------
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
// System icons and cursors, loaded by LoadIconA and LoadCursorA with a null instance. IDI_ and
// IDC_ share the numbers 32512 to 32516 without clashing, because each call looks in its own kind
// of resource.
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZE MAKEINTRESOURCEA(32640)
#define IDC_ICON MAKEINTRESOURCEA(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

// ---- system metrics and parameters --------------------------------------------------------------------------
#define SM_CXSCREEN 0
// Indices for GetSystemMetrics. The FIXEDFRAME and SIZEFRAME names are the DLGFRAME and FRAME
// indices under other names.
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_SHOWSOUNDS 70
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_SLOWMACHINE 73
#define SM_MIDEASTENABLED 74

// SystemParametersInfoA actions. With SPI_GETWORKAREA, `data` points to a RECT that receives the
// screen area not covered by task bars. The SPIF_ bits go in winIni.
#define SPI_GETWORKAREA 0x0030
#define SPI_SETWORKAREA 0x002F
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// ---- help, session -----------------------------------------------------------------------------------------------
#define HELP_CONTEXT 0x0001L
// WinHelpA commands. HELP_INDEX equals HELP_CONTENTS and HELP_SETINDEX equals HELP_SETCONTENTS;
// the HELPINFO_ values are for HELPINFO.iContextType.
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_SETCONTENTS 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FORCEFILE 0x0009L
#define HELP_KEY 0x0101L
#define HELP_COMMAND 0x0102L
#define HELP_PARTIALKEY 0x0105L
#define HELP_MULTIKEY 0x0201L
#define HELP_SETWINPOS 0x0203L
#define HELP_CONTEXTMENU 0x000a
#define HELP_FINDER 0x000b
#define HELP_WM_HELP 0x000c
#define HELP_SETPOPUP_POS 0x000d
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

// ExitWindowsEx flags. EWX_LOGOFF is 0, so flags naming no other action log off.
#define EWX_LOGOFF 0
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008

// ---- functions ----------------------------------------------------------------------------------------------
// Window classes
WINBASEAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* cls);
// Registration returns the class atom, 0 on failure. className arguments elsewhere take either the
// name or that atom widened to a pointer.
WINBASEAPI ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* cls);
WINBASEAPI BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
WINBASEAPI BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA cls);
WINBASEAPI BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA cls);
// index is a GCL_ or GCW_ value, or a byte offset into the class's cbClsExtra words. SetClassLongA
// returns the value it replaced.
WINBASEAPI LONG_PTR WINAPI GetClassLongA(HWND window, int index);
WINBASEAPI LONG_PTR WINAPI SetClassLongA(HWND window, int index, LONG_PTR value);
WINBASEAPI int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size);

// Windows
WINBASEAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                                       int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                       LPVOID param);
// Passes 0 for exStyle and forwards the other eleven arguments unchanged.
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param) \
    CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
// Sends WM_DESTROY and then WM_NCDESTROY, and takes the window's children with it; only the thread
// that created a window destroys it.
WINBASEAPI BOOL WINAPI DestroyWindow(HWND window);
WINBASEAPI BOOL WINAPI IsWindow(HWND window);
WINBASEAPI BOOL WINAPI IsWindowVisible(HWND window);
WINBASEAPI BOOL WINAPI IsWindowEnabled(HWND window);
WINBASEAPI BOOL WINAPI IsIconic(HWND window);
WINBASEAPI BOOL WINAPI IsZoomed(HWND window);
WINBASEAPI BOOL WINAPI IsChild(HWND parent, HWND window);
WINBASEAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable);
WINBASEAPI BOOL WINAPI ShowWindow(HWND window, int cmd);
// insertAfter is a sibling or one of the HWND_ z-order values, and is ignored with SWP_NOZORDER. x
// and y are in the parent's client coordinates for a child and in screen coordinates otherwise.
WINBASEAPI BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
WINBASEAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
WINBASEAPI BOOL WINAPI BringWindowToTop(HWND window);
// index is a GWL_ or DWL_ value, or a nonnegative byte offset into the cbWndExtra words.
// SetWindowLongA returns the old value, which may itself be 0, so a caller that must tell this
// from failure clears the last error first.
WINBASEAPI LONG_PTR WINAPI GetWindowLongA(HWND window, int index);
WINBASEAPI LONG_PTR WINAPI SetWindowLongA(HWND window, int index, LONG_PTR value);
WINBASEAPI WORD WINAPI GetWindowWord(HWND window, int index);
WINBASEAPI WORD WINAPI SetWindowWord(HWND window, int index, WORD value);
WINBASEAPI BOOL WINAPI SetWindowContextHelpId(HWND window, DWORD id);
WINBASEAPI DWORD WINAPI GetWindowContextHelpId(HWND window);
WINBASEAPI BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
// size counts the terminating zero and the result does not: a 5-byte buffer receives at most 4
// characters. GetWindowTextLengthA + 1 is the size that fits the whole text.
WINBASEAPI int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size);
WINBASEAPI int WINAPI GetWindowTextLengthA(HWND window);
// GetWindowRect gives the whole window in screen coordinates. GetClientRect gives the client area
// in its own coordinates, so its left and top are 0 and its right and bottom are the width and
// height.
WINBASEAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
WINBASEAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// ClientToScreen adds the client area's screen origin and ScreenToClient subtracts it.
// MapWindowPoints does the same between any two windows, null meaning the screen, and returns the
// offset applied, x in the low word and y in the high word.
WINBASEAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
WINBASEAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
WINBASEAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// Grows a wanted client rectangle by the frame, caption and menu bar that the style implies,
// giving the rectangle to size a window by. A client rectangle starting at 0, 0 comes back with
// negative left and top.
WINBASEAPI BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
WINBASEAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
// GetParent answers a child's parent or a popup's owner; SetParent returns the previous parent.
WINBASEAPI HWND WINAPI GetParent(HWND window);
WINBASEAPI HWND WINAPI SetParent(HWND window, HWND parent);
WINBASEAPI HWND WINAPI GetWindow(HWND window, UINT cmd);
WINBASEAPI HWND WINAPI GetTopWindow(HWND window);
#define GetNextWindow(w, cmd) GetWindow(w, cmd)
WINBASEAPI HWND WINAPI GetDesktopWindow(void);
// A null className or windowName matches any window. FindWindowExA searches the children of
// parent, starting after childAfter, or from the first child when childAfter is null.
WINBASEAPI HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
WINBASEAPI HWND WINAPI FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
// Top-level windows, all children at any depth, or one thread's top-level windows, each passed to
// proc with lParam until proc returns FALSE.
WINBASEAPI BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam);
WINBASEAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
WINBASEAPI BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
// Returns the thread that created the window, and stores its process id through processId when
// that is not null.
WINBASEAPI DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);
WINBASEAPI HWND WINAPI WindowFromPoint(POINT point);
// point is in the parent's client coordinates for ChildWindowFromPoint, but in screen coordinates
// for WindowFromPoint.
WINBASEAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);

// Focus and activation
WINBASEAPI HWND WINAPI SetFocus(HWND window);
// SetFocus, SetActiveWindow and SetCapture each return the window that held that role before, or
// null. The window losing focus gets WM_KILLFOCUS before the new one gets WM_SETFOCUS.
WINBASEAPI HWND WINAPI GetFocus(void);
WINBASEAPI HWND WINAPI SetActiveWindow(HWND window);
WINBASEAPI HWND WINAPI GetActiveWindow(void);
WINBASEAPI BOOL WINAPI SetForegroundWindow(HWND window);
WINBASEAPI HWND WINAPI GetForegroundWindow(void);
// While it holds the capture, a window gets mouse messages even from outside itself.
// ReleaseCapture ends this, and WM_CAPTURECHANGED tells the window that lost it.
WINBASEAPI HWND WINAPI SetCapture(HWND window);
WINBASEAPI HWND WINAPI GetCapture(void);
WINBASEAPI BOOL WINAPI ReleaseCapture(void);

// Window procedures and messages
WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A subclassing procedure hands the messages it does not handle to the old procedure through
// CallWindowProcA; at the end of that chain, DefWindowProcA does the default handling.
WINBASEAPI LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageA calls the window procedure and waits for its result, even for a window of another
// thread. PostMessageA queues the message and returns at once, so its lParam must not point at
// anything that is gone by the time the message is read.
WINBASEAPI LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINBASEAPI BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message with a null hwnd, which DispatchMessageA has no window to deliver to; the
// thread's own loop acts on it.
WINBASEAPI BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT with exitCode in wParam. GetMessageA then returns FALSE, ending the usual while
// (GetMessageA(&msg, 0, 0, 0) > 0) loop with the code in msg.wParam.
WINBASEAPI void WINAPI PostQuitMessage(int exitCode);
// With nothing to retrieve, GetMessageA waits. Timers run on the virtual clock: when only
// timers can end the wait, the clock is moved on to the next due timer (at once when every
// other thread with a queue is waiting in USER as well, else after 50 ms of real time with
// nothing arriving). With no timer at all it blocks until another thread posts or sends.
WINBASEAPI BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
// Returns at once, TRUE when a message was found. Unlike GetMessageA it hands WM_QUIT back as an
// ordinary message, so a peek loop checks for it.
WINBASEAPI BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
// TranslateMessage posts character messages for key-downs. DispatchMessageA then calls the
// window's procedure, or the TIMERPROC of a WM_TIMER that carries one, and returns its result.
WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* msg);
WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* msg);
WINBASEAPI BOOL WINAPI WaitMessage(void);
// Waits for one of the handles (through WaitForSingleObject) or for input of the kinds in
// `wakeMask`; the time-out runs on the virtual clock. Returns WAIT_OBJECT_0 + i for handle
// i, WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT.
WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                  DWORD milliseconds, DWORD wakeMask);
// The started program is taken as idle at once: 0.
WINBASEAPI DWORD WINAPI WaitForInputIdle(HANDLE process, DWORD milliseconds);
WINBASEAPI DWORD WINAPI GetQueueStatus(UINT flags);
WINBASEAPI BOOL WINAPI InSendMessage(void);
// Lets a procedure handling a message sent from another thread give its result early, so the
// sender stops waiting while the procedure carries on.
WINBASEAPI BOOL WINAPI ReplyMessage(LRESULT result);
// Where the cursor was when the last message read was queued, x in the low word and y in the high
// word: (100, 200) gives 0x00C80064. Read each half as a signed short so that negative coordinates
// survive.
WINBASEAPI DWORD WINAPI GetMessagePos(void);
WINBASEAPI LONG WINAPI GetMessageTime(void);
// The same name gives the same number to all callers, so separate windows can agree on a message
// without sharing a constant.
WINBASEAPI UINT WINAPI RegisterWindowMessageA(LPCSTR name);

// Timers
WINBASEAPI UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
// Takes the same window and id as SetTimer; a WM_TIMER already in the queue may still arrive
// afterwards.
WINBASEAPI BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// Hooks
WINBASEAPI HHOOK WINAPI SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD threadId);
WINBASEAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
WINBASEAPI LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Hot keys and keyboard/mouse state
WINBASEAPI BOOL WINAPI RegisterHotKey(HWND window, int id, UINT modifiers, UINT vk);
WINBASEAPI BOOL WINAPI UnregisterHotKey(HWND window, int id);
// GetKeyState reports a key as of the last message read from the queue, GetAsyncKeyState as it is
// now. The high bit set, so a negative SHORT, means down; in GetKeyState the low bit is the toggle
// state of keys such as VK_CAPITAL.
WINBASEAPI SHORT WINAPI GetAsyncKeyState(int vk);
WINBASEAPI SHORT WINAPI GetKeyState(int vk);
WINBASEAPI BOOL WINAPI GetCursorPos(LPPOINT point);
// SetCursorPos takes screen coordinates, and ClipCursor with null frees the cursor. ShowCursor
// moves a display count up or down and the cursor shows while the count is 0 or more, so each
// FALSE needs a matching TRUE.
WINBASEAPI BOOL WINAPI SetCursorPos(int x, int y);
WINBASEAPI BOOL WINAPI ClipCursor(const RECT* rect);
WINBASEAPI BOOL WINAPI GetClipCursor(LPRECT rect);
WINBASEAPI HCURSOR WINAPI SetCursor(HCURSOR cursor);
WINBASEAPI HCURSOR WINAPI GetCursor(void);
WINBASEAPI int WINAPI ShowCursor(BOOL show);
WINBASEAPI UINT WINAPI GetDoubleClickTime(void);

// Painting
WINBASEAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WINBASEAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
WINBASEAPI BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
WINBASEAPI BOOL WINAPI UpdateWindow(HWND window);
// Call it only for WM_PAINT, paired with EndPaint on the same PAINTSTRUCT. A WM_PAINT handler that
// skips BeginPaint leaves the area invalid, and WM_PAINT keeps coming.
WINBASEAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
WINBASEAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
// A dotted rectangle that inverts what it covers: drawn twice, it is gone.
WINBASEAPI BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);

// Rectangles
WINBASEAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
WINBASEAPI BOOL WINAPI SetRectEmpty(LPRECT rect);
WINBASEAPI BOOL WINAPI CopyRect(LPRECT dst, const RECT* src);
// Rectangles include left and top but not right and bottom: {0, 0, 10, 10} is 10 by 10, PtInRect
// is TRUE at (9, 9) and FALSE at (10, 10), and IsRectEmpty is TRUE once right <= left or bottom <=
// top.
WINBASEAPI BOOL WINAPI IsRectEmpty(const RECT* rect);
WINBASEAPI BOOL WINAPI PtInRect(const RECT* rect, POINT point);
WINBASEAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
// Moves each side outward by dx and dy, so the width grows by 2 × dx; negative values shrink the
// rectangle.
WINBASEAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
// IntersectRect leaves dst empty and returns FALSE when a and b do not overlap. UnionRect ignores
// an empty input, so {0, 0, 10, 10} joined with an empty rectangle stays {0, 0, 10, 10}.
WINBASEAPI BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
WINBASEAPI BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b);
WINBASEAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

// Dialogs
WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                          LPARAM param);
// DialogBoxParamA builds the dialog from a template resource and runs its own message loop until
// EndDialog, then returns EndDialog's result; param reaches the dialog procedure as
// WM_INITDIALOG's lParam. The macro passes 0 for it.
#define DialogBoxA(inst, tmpl, owner, proc) DialogBoxParamA(inst, tmpl, owner, proc, 0)
// Takes the template from memory, in the layout described above DLGTEMPLATE.
WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dlgTemplate, HWND owner,
                                                  DLGPROC proc, LPARAM param);
// Modeless: returns the dialog window at once. The caller's loop hands each message to
// IsDialogMessageA first, skipping TranslateMessage and DispatchMessageA when it returns TRUE;
// without that, Tab and Enter do nothing. DestroyWindow, not EndDialog, ends such a dialog.
WINBASEAPI HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                          LPARAM param);
#define CreateDialogA(inst, tmpl, owner, proc) CreateDialogParamA(inst, tmpl, owner, proc, 0)
WINBASEAPI HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dlgTemplate, HWND owner,
                                                  DLGPROC proc, LPARAM param);
// Only marks a modal dialog to end, so code after EndDialog in the procedure still runs. The
// dialog goes away, and DialogBoxParamA returns `result`, once control is back in its loop.
WINBASEAPI BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
WINBASEAPI BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);
// The window procedure of dialogs: it calls the DWL_DLGPROC procedure first, and does its default
// handling only when that returns FALSE.
WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Finds a direct child by its control ID; GetDlgCtrlID goes the other way.
WINBASEAPI HWND WINAPI GetDlgItem(HWND dialog, int id);
WINBASEAPI int WINAPI GetDlgCtrlID(HWND window);
WINBASEAPI BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
WINBASEAPI UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// isSigned decides whether the value is read as int or UINT. For text that is not a number it
// stores FALSE in `translated`, when that is not null, and returns 0, so a 0 result alone does not
// tell an entered 0 from an error.
WINBASEAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
WINBASEAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other buttons whose IDs lie between first and last inclusive, so
// the IDs of one group must be consecutive.
WINBASEAPI BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
WINBASEAPI LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Walk the dialog's controls in z-order to the next WS_TABSTOP control, or within the WS_GROUP
// group, wrapping around at the ends.
WINBASEAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WINBASEAPI HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Turns dialog units into pixels from the dialog's font: x values × horizontal base / 4, y values
// × vertical base / 8. With base units 8 and 16, a rectangle 100 by 20 units becomes 200 by 40
// pixels. GetDialogBaseUnits packs the system font's units, horizontal low and vertical high.
WINBASEAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
WINBASEAPI LONG WINAPI GetDialogBaseUnits(void);

// Scroll bars (SB_CTL on a "SCROLLBAR" control, SB_HORZ/SB_VERT on a window's own bars)
WINBASEAPI int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
// SetScrollPos returns the previous position and GetScrollPos the current one; a position outside
// the range is clamped into it.
WINBASEAPI int WINAPI GetScrollPos(HWND window, int bar);
WINBASEAPI BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
WINBASEAPI BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos);
// Returns the position after the change, which differs from nPos once the range and page have
// clamped it.
WINBASEAPI int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
WINBASEAPI BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
WINBASEAPI BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show);
WINBASEAPI BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows);

// Message boxes, help, session
WINBASEAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// MessageBoxA runs modally until a button is chosen and returns that button's ID. MessageBeep's
// type is MB_OK or an MB_ICON value, choosing the sound.
WINBASEAPI BOOL WINAPI MessageBeep(UINT type);
WINBASEAPI BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);
WINBASEAPI BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reserved);

// Menus
WINBASEAPI HMENU WINAPI CreateMenu(void);
// CreateMenu makes a menu bar for SetMenu; CreatePopupMenu makes a menu for TrackPopupMenu or for
// AppendMenuA with MF_POPUP. A menu attached to a window goes with the window, while others need
// DestroyMenu, which destroys their submenus too.
WINBASEAPI HMENU WINAPI CreatePopupMenu(void);
WINBASEAPI HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name);
WINBASEAPI BOOL WINAPI DestroyMenu(HMENU menu);
WINBASEAPI BOOL WINAPI IsMenu(HMENU menu);
WINBASEAPI HMENU WINAPI GetSubMenu(HMENU menu, int pos);
WINBASEAPI int WINAPI GetMenuItemCount(HMENU menu);
// Returns −1 as a UINT, 0xFFFFFFFF, for a submenu or a bad position.
WINBASEAPI UINT WINAPI GetMenuItemID(HMENU menu, int pos);
WINBASEAPI UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
WINBASEAPI int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// Returns the previous check state, MF_CHECKED or MF_UNCHECKED, or −1 when the item does not
// exist.
WINBASEAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check);
WINBASEAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
WINBASEAPI BOOL WINAPI ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCSTR text);
// With MF_POPUP, `id` is the submenu's handle cast to UINT_PTR; with MF_SEPARATOR, text is
// ignored.
WINBASEAPI BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
WINBASEAPI BOOL WINAPI InsertMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR id, LPCSTR text);
// DeleteMenu destroys a submenu it removes; RemoveMenu keeps it so that it can be used again.
WINBASEAPI BOOL WINAPI DeleteMenu(HMENU menu, UINT item, UINT flags);
WINBASEAPI BOOL WINAPI RemoveMenu(HMENU menu, UINT item, UINT flags);
WINBASEAPI BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
WINBASEAPI UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
WINBASEAPI HMENU WINAPI GetMenu(HWND window);
WINBASEAPI BOOL WINAPI SetMenu(HWND window, HMENU menu);
// Needed after changing a window's menu bar, for the change to be drawn.
WINBASEAPI BOOL WINAPI DrawMenuBar(HWND window);
WINBASEAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                      const RECT* rect);

// Resources
WINBASEAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
// name is a resource name or a MAKEINTRESOURCEA number. LoadStringA, above, copies at most size −
// 1 characters and a zero, and returns how many it copied.
WINBASEAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
WINBASEAPI HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
WINBASEAPI HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
WINBASEAPI BOOL WINAPI DestroyIcon(HICON icon);
WINBASEAPI BOOL WINAPI DestroyCursor(HCURSOR cursor);
// An icon's AND mask (one bit a pixel: 1 where the screen shows through) and its colour
// image (black where the mask is set), as new bitmaps the caller deletes.
struct ICONINFO {
    // TRUE for an icon, whose hotspot is its centre; FALSE for a cursor, where xHotspot and
    // yHotspot place the click point.
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;
// Five 4-byte fields: 20.
LAYOUT_ASSERT_I386(sizeof(ICONINFO) == 20, "ICONINFO is 20 bytes");
WINBASEAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
// A new icon (or cursor, fIcon FALSE) from copies of a mask and a colour image of one size,
// which stay the caller's; an icon without a colour image is not made.
WINBASEAPI HICON WINAPI CreateIconIndirect(PICONINFO info);
// An icon (or cursor) drawn with its top left corner at x, y: its mask ANDed with what lies
// under it, then its image XORed on. DrawIconEx draws it cx by cy (0: its own size, or the
// system's icon size with DI_DEFAULTSIZE), after filling that place with `brush` when one is
// given; DI_MASK or DI_IMAGE alone copies that part. DrawIcon draws it at the system's icon
// size. `step` (of an animated cursor) means nothing here.
#define DI_MASK 0x0001
// DI_NORMAL is DI_MASK | DI_IMAGE: both steps of the drawing described above.
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008
WINBASEAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
WINBASEAPI BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush,
                                  UINT flags);
// A copy of an icon or cursor, as `type` (IMAGE_ICON, IMAGE_CURSOR) asks, cx by cy (0: its own
// size, or the system's icon size with LR_DEFAULTSIZE). With LR_COPYFROMRESOURCE one loaded
// from a resource is made afresh from the resource's picture nearest that size, as the shell
// takes a small icon; a picture of another size is stretched, each pixel taken from the one
// under its centre. Bitmaps are not copied.
#define LR_DEFAULTSIZE 0x0040
#define LR_COPYFROMRESOURCE 0x4000
WINBASEAPI HANDLE WINAPI CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

// Clipboard (one per process). SetClipboardData takes the global block over; it returns a
// nonzero value on success.
#define CF_TEXT 1
// Writing goes OpenClipboard, EmptyClipboard, SetClipboardData, CloseClipboard; reading goes
// OpenClipboard, GetClipboardData, CloseClipboard. The block from GetClipboardData stays the
// clipboard's, so the reader copies from it and does not free it. A CF_TEXT block holds
// zero-terminated text.
WINBASEAPI BOOL WINAPI OpenClipboard(HWND owner);
WINBASEAPI BOOL WINAPI CloseClipboard(void);
WINBASEAPI BOOL WINAPI EmptyClipboard(void);
WINBASEAPI HANDLE WINAPI SetClipboardData(UINT format, HGLOBAL mem);
WINBASEAPI HGLOBAL WINAPI GetClipboardData(UINT format);
WINBASEAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// System
WINBASEAPI int WINAPI GetSystemMetrics(int index);
WINBASEAPI BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);
// The display driver's modes. ChangeDisplaySettingsA sets one of the listed modes (the
// fields that dmFields names; the others stay as they are): the driver switches the screen,
// the screen takes the new size and this thread's top-level windows get WM_DISPLAYCHANGE.
// A mode the driver does not list answers DISP_CHANGE_BADMODE; a null DEVMODE (back to the
// registry's mode) changes nothing.
WINBASEAPI BOOL WINAPI EnumDisplaySettingsA(LPCSTR device, DWORD mode, LPDEVMODEA devMode);
WINBASEAPI LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA devMode, DWORD flags);

// Text (the character set is Windows code page 1252)
// wsprintfA takes a variable argument list and so uses the C calling convention.
extern "C" __attribute__((visibility("default"))) int wsprintfA(LPSTR buffer, LPCSTR format, ...);
// Takes the arguments as a va_list, so a variadic function of the caller's own can forward to it.
// Neither form is told the buffer's size, so the buffer must hold the whole output and its zero.
WINBASEAPI int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
// Converts in place, by code page 1252, and returns its argument.
WINBASEAPI LPSTR WINAPI CharUpperA(LPSTR text);
WINBASEAPI LPSTR WINAPI CharLowerA(LPSTR text);
WINBASEAPI int WINAPI lstrlenA(LPCSTR text);
WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
// size counts the terminating zero: size 5 with "abcdefg" gives "abcd".
WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int size);
WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
// Both return negative, zero or positive; lstrcmpiA ignores case as code page 1252 defines it.
WINBASEAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
WINBASEAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
