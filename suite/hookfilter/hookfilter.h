// hookfilter: the suite's settings block shared by every process, its accessors, the
// product directory, the start-up outcome and the bounded text building. The libraries and
// programs that link hookfilter include this header.
#pragma once

#include "win32/kernel.h"

// The 16-bit word slots.
#define WORD_DRIVER_OK 0
#define WORD_ZOOM_LEVEL 1
#define WORD_ZOOM_COUNT 2
#define WORD_VIEW_WIDTH 4
#define WORD_VIEW_HEIGHT 5
#define WORD_VIEW_X 6
#define WORD_VIEW_Y 7
#define WORD_PAN_ALIGN 8
#define WORD_MODULE_NUMBER 9
#define WORD_PAN_ESCAPES 10
#define WORD_STOP_X 11
#define WORD_STOP_Y 12
#define FILTER_WORD_COUNT 16

// The 32-bit long slots.
#define LONG_RESIDENT_WINDOW 0
#define LONG_LANGUAGE_MODULE 1
#define LONG_ZOOM_PAGE 2
#define LONG_HARDWARE_MODULE 3
#define LONG_MSG_ACTIVATE 4
#define LONG_MSG_VIEW_RESET 5
#define LONG_MSG_ZOOM_RESET 6
#define LONG_MSG_ZOOM_REINIT 7
#define LONG_FILTER_MODULE 8
#define LONG_MSG_UNUSED 9
#define LONG_PLACE_WINDOW 10
#define LONG_PLACE_SUSPEND 11
#define FILTER_LONG_COUNT 12

// WORD_PAN_ESCAPES: whether the driver reports the view origin.
#define PAN_ESCAPES_SUPPORTED 1
#define PAN_ESCAPES_UNSUPPORTED 2

#define LUMETRA_FILTER_VERSION 0x200

// Export ordinals. Every export is bound by name; the ordinals are fixed so that the
// numbering stays stable as the library grows.
#define HOOKFILTER_ORD_GETLUMETRAWORD 1
#define HOOKFILTER_ORD_SETLUMETRAWORD 2
#define HOOKFILTER_ORD_GETLUMETRALONG 3
#define HOOKFILTER_ORD_SETLUMETRALONG 4
#define HOOKFILTER_ORD_LIBMAIN 5
#define HOOKFILTER_ORD_GETLUMETRADIRECTORY 6
#define HOOKFILTER_ORD_ISHARDWAREOK 7
#define HOOKFILTER_ORD_GETFILTERERRORMESSAGE 8
#define HOOKFILTER_ORD_LUMETRAFILTVERSION 9
#define HOOKFILTER_ORD_SETSCROLLINGFUNCTION 10
#define HOOKFILTER_ORD_GETSCROLLINGFUNCTION 11
#define HOOKFILTER_ORD_INSTALLFEATURES 12
#define HOOKFILTER_ORD_DEINSTALLFEATURES 13
#define HOOKFILTER_ORD_GETFEATUREHANDLES 14
#define HOOKFILTER_ORD_RESETFILTER 15
#define HOOKFILTER_ORD_ADDKEYBOARDPROC 16
#define HOOKFILTER_ORD_RESETFUNCTIONKEYS 17
#define HOOKFILTER_ORD_ENABLEFUNCTIONKEYS 18
#define HOOKFILTER_ORD_DISABLEFUNCTIONKEYS 19
#define HOOKFILTER_ORD_GETKEYMODULE 20
#define HOOKFILTER_ORD_GETKEYEXPORT 21
#define HOOKFILTER_ORD_GETKEYCONTROLVALUE 22
#define HOOKFILTER_ORD_ADDGETMESSAGEPROC 23
#define HOOKFILTER_ORD_RESETGETMESSAGE 24
#define HOOKFILTER_ORD_NOTIFYVIEWCHANGE 25
#define HOOKFILTER_ORD_SETPLACEWINDOWSFILTER 26
#define HOOKFILTER_ORD_GETMSGSCROLLPROC 27
#define HOOKFILTER_ORD_GETMSGMOUSEPROC 28
#define HOOKFILTER_ORD_CALLWNDSCROLLPROC 29
#define HOOKFILTER_ORD_CALLWNDMOUSEPROC 30
#define HOOKFILTER_ORD_KEYBOARDPROC 31
#define HOOKFILTER_ORD_SUBSTITUTEPARAMETERS 32
#define HOOKFILTER_ORD_BUILDMULTIPLELINESTRING 33

WINEXPORT WORD WINAPI GetLumetraWord(int slot);
WINEXPORT int WINAPI SetLumetraWord(int slot, int value);
WINEXPORT DWORD WINAPI GetLumetraLong(int slot);
WINEXPORT int WINAPI SetLumetraLong(int slot, DWORD value);
WINEXPORT BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID reserved);
WINEXPORT int WINAPI GetLumetraDirectory(LPSTR buffer, int size);
WINEXPORT BOOL WINAPI IsHardwareOk(void);
// Copies at most `length` characters and a terminator: the buffer holds length + 1 bytes.
WINEXPORT int WINAPI GetFilterErrorMessage(LPSTR buffer, int length);
WINEXPORT WORD WINAPI LumetraFiltVersion(void);
WINEXPORT BOOL WINAPI SetScrollingFunction(DWORD ignored);
WINEXPORT BOOL WINAPI GetScrollingFunction(void);

// ---- feature modules, hot keys and mouse actions ----------------------------------------------
// The feature table holds the libraries InstallFeatures loaded; its module handles, and
// those of the hot-key and mouse-action entries made from them, are used only by the
// process that loaded them, and only while they are in the table.
#define FILTER_FEATURE_MODULES 32
#define FILTER_HOT_KEYS 20
#define FILTER_MOUSE_ACTIONS 40

// Loads every feature library of the board's Features key whose Initialize(0) answers
// nonzero and registers their hot keys; the number kept (0 without a board library).
WINEXPORT int WINAPI InstallFeatures(BOOL readOnly);
WINEXPORT void WINAPI DeinstallFeatures(void);
// Copies up to `capacity` modules of this process's feature table; the number copied.
WINEXPORT int WINAPI GetFeatureHandles(HMODULE* modules, int capacity);
WINEXPORT int WINAPI ResetFilter(const HMODULE* modules, int count);
// Registers the hot key on the resident window under the next identifier; the count after.
WINEXPORT int WINAPI AddKeyBoardProc(UINT virtualKey, WORD keyContext, HMODULE module, WORD ordinal);
WINEXPORT BOOL WINAPI ResetFunctionKeys(void);
WINEXPORT BOOL WINAPI EnableFunctionKeys(void);
WINEXPORT BOOL WINAPI DisableFunctionKeys(void);
// The entry of a hot-key identifier (WM_HOTKEY's wParam): 0 for an identifier outside the
// table and for a module this process may not use.
WINEXPORT HMODULE WINAPI GetKeyModule(int id);
WINEXPORT WORD WINAPI GetKeyExport(int id);
// The modifiers now down as Key Context bits (1 Shift, 2 Alt, 4 Ctrl).
WINEXPORT WORD WINAPI GetKeyControlValue(void);
WINEXPORT BOOL WINAPI AddGetMessageProc(UINT message, WORD modifiers, HMODULE module, WORD ordinal);
WINEXPORT BOOL WINAPI ResetGetMessage(void);

// ---- system-wide hooks and view changes ----------------------------------------------------------
WINEXPORT void WINAPI NotifyViewChange(void);
WINEXPORT HHOOK WINAPI SetPlaceWindowsFilter(BOOL on);
WINEXPORT LRESULT WINAPI GetMsgScrollProc(int code, WPARAM wParam, LPARAM lParam);
WINEXPORT LRESULT WINAPI GetMsgMouseProc(int code, WPARAM wParam, LPARAM lParam);
WINEXPORT LRESULT WINAPI CallWndScrollProc(int code, WPARAM wParam, LPARAM lParam);
WINEXPORT LRESULT WINAPI CallWndMouseProc(int code, WPARAM wParam, LPARAM lParam);
WINEXPORT LRESULT WINAPI KeyboardProc(int code, WPARAM wParam, LPARAM lParam);

// Builds destination[capacity] from `source` with the marks "#x1" to "#x4" replaced by p1 to
// p4; -1 (nothing written) when source and destination are the same buffer.
WINEXPORT int WINAPI SubstituteParameters(LPCSTR source, LPSTR destination, int capacity, LPCSTR p1, LPCSTR p2,
                                          LPCSTR p3, LPCSTR p4);
// Joins the texts id1.. (up to four, stopping before an id of 0) of `module`'s string table
// and substitutes p1..p4 into destination[capacity]; the destination is left as it was when
// the joined text is not shorter than the capacity. Returns the destination's length.
WINEXPORT int WINAPI BuildMultipleLineString(HMODULE module, LPSTR destination, int capacity, UINT id1, UINT id2,
                                             UINT id3, UINT id4, LPCSTR p1, LPCSTR p2, LPCSTR p3, LPCSTR p4);
