// SHELL32 for the simulated machine and its user: the icons of the taskbar's notification
// area (those of every live process of the machine), the user's mouse on them, and the
// taskbar on the screen.
#pragma once

#include "win32/base.h"

#define PLATSHELLAPI extern "C" __attribute__((visibility("default")))

#define PLAT_TRAY_ICON_SIZE 16

struct PlatTrayIcon {
    DWORD processId;
    HWND window;
    UINT id;
    UINT flags; // NIF_* of what was given
    UINT callbackMessage;
    HICON icon;
    char tip[64];
    // The icon as the notification area shows it, taken when it was given: its pixels, top
    // row first, 0x00RRGGBB (black under the mask), and its mask, a row a WORD whose top bit is
    // the leftmost pixel, set where the taskbar shows through (all set without an icon).
    DWORD image[PLAT_TRAY_ICON_SIZE * PLAT_TRAY_ICON_SIZE];
    WORD mask[PLAT_TRAY_ICON_SIZE];
};

// The icons, oldest first.
PLATSHELLAPI UINT PlatTrayIconCount(void);
PLATSHELLAPI BOOL PlatGetTrayIcon(UINT index, PlatTrayIcon* icon);
// Clicks (or double-clicks) icon `index` with PLAT_MOUSE_LEFT or PLAT_MOUSE_RIGHT (plat/user.h):
// its window gets the callback message for each step (down, up; down, up, double click, up),
// posted, so that a window of another process gets it too. FALSE for an icon without a
// callback message or a gone index.
PLATSHELLAPI BOOL PlatClickTrayIcon(UINT index, int button, BOOL doubleClick);

// The shell's taskbar along the bottom of this process's screen (until PlatUserReset), 28 rows
// that USER keeps above this process's windows and out of the work area: a strip of the face
// colour with a raised top edge; the Start button at its left; a button for each top-level
// window of the machine's processes that shows one, in the order shown, the active one pushed
// in; at its right the sunken notification area with the icons, oldest first, and the clock.
// Drawn now, again whenever USER paints the desktop under it, and whenever an icon or a window
// button is added, changed or taken away (the bar's WH_SHELL hook keeps this process's windows'
// buttons). The prelude shows it in every program process of a machine.
PLATSHELLAPI void PlatShowTaskbar(void);
