// Controls of USER32 for the simulated machine and for tests: the screen, the simulated
// user (keys, mouse, message-box and popup-menu answers), records of what the system asked
// of the user, and the window geometry that the DCI window watcher and GDI build on.
#pragma once

#include "win32/user.h"

#define PLATUSERAPI extern "C" __attribute__((visibility("default")))

// ---- the screen ------------------------------------------------------------------------------
// The screen size behind GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN), the desktop window and
// maximised windows; 1024 x 768 until set. Setting it also makes the work area the whole
// screen above the taskbar.
PLATUSERAPI void PlatUserSetScreenSize(int width, int height);
// The work area (SPI_GETWORKAREA), in screen pixels; nullptr: the screen above the taskbar.
PLATUSERAPI void PlatUserSetWorkArea(const RECT* area);
// The shell's taskbar: the `height` rows along the screen's bottom, at every screen size (0:
// none, as until set and after PlatUserReset). It stays above this process's windows: their
// visible regions (and so their DCs and DCI's clip lists) end above it, the mouse there finds
// no window, and the desktop's DC and painter draw it. The work area becomes the screen above
// it, which maximised windows, centred dialogs and default places keep to.
PLATUSERAPI void PlatUserSetTaskbarHeight(int height);
// What the desktop shows over its colour (the shell's taskbar): called, outside USER's lock,
// each time USER paints uncovered parts of the desktop, after filling them, with a DC of the
// desktop (it draws only where no window lies) and the rectangles just filled. nullptr: the
// desktop's colour alone, as until set (and after PlatUserReset).
typedef void (*PlatDesktopPainter)(HDC desktop, const RECT* painted, UINT count);
PLATUSERAPI void PlatUserSetDesktopPainter(PlatDesktopPainter painter);
// What the painter draws in `area` (screen pixels) changed: it is called again for that area
// now (nothing happens without a painter).
PLATUSERAPI void PlatUserDesktopChanged(const RECT* area);

// ---- the simulated user: keyboard --------------------------------------------------------------
// Each key event runs, in order: the WH_KEYBOARD hooks (a nonzero answer swallows it), the hot
// keys (a registered key with exactly the modifiers now down posts WM_HOTKEY and goes no
// further; a hot key of another process is posted to its window), then the queue of the
// focus window (of the active window as WM_SYSKEY* when nothing has the focus). Alt down
// makes WM_SYSKEYDOWN/WM_SYSKEYUP.
PLATUSERAPI void PlatUserKeyDown(UINT vk);
PLATUSERAPI void PlatUserKeyUp(UINT vk);
// Presses the MOD_* modifiers (Control, Alt, Shift, Win), presses and releases `vk`, then
// releases the modifiers in reverse order.
PLATUSERAPI void PlatUserPressKey(UINT vk, UINT modifiers);
// Types text with the US keyboard layout (Shift around upper case and shifted symbols).
PLATUSERAPI void PlatUserTypeText(const char* text);
// Whether a window of any process of the machine holds the hot key.
PLATUSERAPI BOOL PlatUserHotKeyRegistered(UINT modifiers, UINT vk);

// ---- the simulated user: mouse --------------------------------------------------------------------
// Moves the cursor (clamped to the screen and to ClipCursor's rectangle) and posts
// WM_MOUSEMOVE to the window under it (or to the capture window). The window is found as
// WindowFromPoint does: visible, enabled, and static controls without SS_NOTIFY and group
// boxes let the mouse through to what lies beneath.
PLATUSERAPI void PlatUserMouseMove(int x, int y);
#define PLAT_MOUSE_LEFT 0
#define PLAT_MOUSE_RIGHT 1
#define PLAT_MOUSE_MIDDLE 2
// A button at the cursor's position. A second press of the same button within
// GetDoubleClickTime (virtual clock) at the same place, on a window whose class has
// CS_DBLCLKS, is a double click.
PLATUSERAPI void PlatUserMouseButton(int button, BOOL down);
// Move, press, release.
PLATUSERAPI void PlatUserClick(int x, int y, int button);

// ---- the simulated user: message boxes ------------------------------------------------------------
struct PlatMessageBoxRecord {
    HWND owner;
    UINT type;
    int answer; // what MessageBoxA returned (0 while the box is up)
    char caption[256];
    char text[1024];
};

// Answers for the next message boxes, in order. An answer that names no button of the box
// is not accepted: the box takes its default button.
PLATUSERAPI void PlatUserPushMessageBoxAnswer(int answer);
// A responder asked first, from the box's own modal loop, with the box window up: it may run
// anything (open dialogs, other boxes) and returns the answer, or 0 to leave the box to the
// simulated user's keys and clicks. nullptr removes it.
typedef int (*PlatMessageBoxResponder)(void* context, HWND box, const PlatMessageBoxRecord* record);
PLATUSERAPI void PlatUserSetMessageBoxResponder(PlatMessageBoxResponder responder, void* context);
// With neither a responder nor a pushed answer, a box answers with its default button.
PLATUSERAPI UINT PlatUserMessageBoxCount(void);
PLATUSERAPI BOOL PlatUserGetMessageBox(UINT index, PlatMessageBoxRecord* record);

// ---- the simulated user: popup menus -----------------------------------------------------------
// Answers for the next TrackPopupMenu calls: a command id, or 0 to dismiss the menu. An id
// that is not an enabled command of the menu dismisses it. With no answer, the menu is
// dismissed.
PLATUSERAPI void PlatUserPushMenuAnswer(UINT id);
struct PlatMenuItemRecord {
    UINT id;    // the command id; (UINT)-1 for a popup
    UINT state; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MF_DEFAULT
    char text[64];
};
struct PlatMenuTrackRecord {
    HMENU menu;
    HWND owner;
    UINT flags;
    int x;
    int y;
    UINT answer;
    UINT itemCount;             // items of the menu's first level
    PlatMenuItemRecord items[32]; // the first 32 of them, as they were when it was shown
};
PLATUSERAPI UINT PlatUserMenuTrackCount(void);
PLATUSERAPI BOOL PlatUserGetMenuTrack(UINT index, PlatMenuTrackRecord* record);

// ---- records ----------------------------------------------------------------------------------------
struct PlatWinHelpRecord {
    HWND window;
    UINT command;
    ULONG_PTR data;
    char file[MAX_PATH];
};
PLATUSERAPI UINT PlatUserWinHelpCount(void);
PLATUSERAPI BOOL PlatUserGetWinHelp(UINT index, PlatWinHelpRecord* record);
// ExitWindowsEx never ends anything; each call's flags are kept.
PLATUSERAPI UINT PlatUserExitWindowsCount(void);
PLATUSERAPI UINT PlatUserGetExitWindowsFlags(UINT index);
// MessageBeep's types, in order.
PLATUSERAPI UINT PlatUserBeepCount(void);
PLATUSERAPI UINT PlatUserGetBeep(UINT index);

// Starts a test afresh: destroys the calling thread's windows, removes every hook, timer,
// hot key of this process, menu, scripted answer, responder and record, releases capture and
// cursor clipping, clears the key state, and restores the default screen and desktop.
PLATUSERAPI void PlatUserReset(void);
// Called first in a process a test forked (plat/process.h, PlatBecomeForkedProcess), which has
// only the forking thread: it starts as a process of its own, without the parent's windows,
// queues, hooks, timers, hot keys, mailbox or block of window handles.
PLATUSERAPI void PlatUserBecomeForkedProcess(void);

// ---- window geometry for the DCI window watcher and GDI ----------------------------------------------
// A window's rectangles in screen pixels (either pointer may be nullptr).
PLATUSERAPI BOOL PlatUserGetWindowRects(HWND window, RECT* windowRect, RECT* clientRect);
// The visible part of the window's client area, in screen pixels: the client rectangle,
// within the screen and every ancestor's client area, minus the window rectangles of the
// visible windows above it (siblings above it and above each ancestor, where that window is
// top-level or has WS_CLIPSIBLINGS; its own children too with WS_CLIPCHILDREN). GDI draws on
// a window's DCs within the same region. The rectangles come in y-x bands (top to bottom, then left to
// right, none overlapping), as a clip list wants them. Writes up to `capacity` rectangles
// and returns how many there are (0 for a hidden or fully covered window, (UINT)-1 for a
// bad handle).
PLATUSERAPI UINT PlatUserGetVisibleRegion(HWND window, RECT* rects, UINT capacity);
// Grows by one each time the window moves or changes size, is shown or hidden, or its
// visible region changes because other windows moved, appeared, went away or changed
// places in the z-order. 0 for a bad handle (a live window starts at 1).
PLATUSERAPI DWORD PlatUserGetChangeCount(HWND window);
// Called, on the thread that made the change and outside USER's lock, for each window whose
// change count grew, and for each window DestroyWindow freed (no longer a window by then).
typedef void (*PlatWindowChangeProc)(void* context, HWND window);
PLATUSERAPI void PlatUserAddChangeListener(PlatWindowChangeProc proc, void* context);
PLATUSERAPI void PlatUserRemoveChangeListener(PlatWindowChangeProc proc, void* context);
// The visible top-level windows of this process, topmost first. Returns how many there are.
PLATUSERAPI UINT PlatUserGetZOrder(HWND* windows, UINT capacity);

// ---- classes, icons ----------------------------------------------------------------------------------
// Registers a built-in control class (as "BUTTON" or "EDIT" are): found by name from any
// module and any dialog template, never tied to an instance, and never unregistered. For
// platform libraries that add controls (trackbar, up-down, tab, property sheets). Fails
// when the name is taken.
PLATUSERAPI ATOM PlatUserRegisterSystemClass(const WNDCLASSEXA* cls);
// A dialog made as a child control of `parent` whatever its template's style says (WS_CHILD
// and DS_CONTROL set, caption, frame, WS_POPUP, WS_VISIBLE and WS_DISABLED cleared), hidden,
// at the template's place in the parent: a property sheet's page. The template is the
// module's resource `name`, or the one in memory when `name` is nullptr.
PLATUSERAPI HWND PlatUserCreateChildDialog(HINSTANCE instance, LPCSTR name, LPCDLGTEMPLATEA tmpl, HWND parent,
                                           DLGPROC proc, LPARAM param);
// The size of an icon or cursor.
PLATUSERAPI BOOL PlatUserGetIconSize(HICON icon, SIZE* size);
// The small icon a window shows, in its caption and on its taskbar button: its own small icon,
// else its own icon (WM_SETICON), else its class's small icon, else its class's icon, else the
// system's application icon (IDI_APPLICATION), made 16 x 16 (an icon whose resource has a
// 16 x 16 picture takes that one). A new icon the caller destroys; 0 for a handle that names
// no window.
PLATUSERAPI HICON PlatUserCopySmallIcon(HWND window);
