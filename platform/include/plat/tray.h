// SHELL32 for the simulated user: the icons of the taskbar's notification area (those of
// every live process of the machine) and the user's mouse on them.
#pragma once

#include "win32/base.h"

#define PLATSHELLAPI extern "C" __attribute__((visibility("default")))

struct PlatTrayIcon {
    DWORD processId;
    HWND window;
    UINT id;
    UINT flags; // NIF_* of what was given
    UINT callbackMessage;
    HICON icon;
    char tip[64];
};

// The icons, oldest first.
PLATSHELLAPI UINT PlatTrayIconCount(void);
PLATSHELLAPI BOOL PlatGetTrayIcon(UINT index, PlatTrayIcon* icon);
// Clicks (or double-clicks) icon `index` with PLAT_MOUSE_LEFT or PLAT_MOUSE_RIGHT (plat/user.h):
// its window gets the callback message for each step (down, up; down, up, double click, up),
// posted, so that a window of another process gets it too. FALSE for an icon without a
// callback message or a gone index.
PLATSHELLAPI BOOL PlatClickTrayIcon(UINT index, int button, BOOL doubleClick);
