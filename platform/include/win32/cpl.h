// The Control Panel's applet protocol: the host loads an applet library (".CPL") and talks to
// its CPlApplet export with these messages.
#pragma once

#include "win32/user.h"

#define CPL_INIT 1        // the host starts; nonzero to go on
#define CPL_GETCOUNT 2    // the number of applets in the library
#define CPL_INQUIRE 3     // lParam1 the applet, lParam2 a CPLINFO
#define CPL_SELECT 4
#define CPL_DBLCLK 5      // the user opens applet lParam1
#define CPL_STOP 6
#define CPL_EXIT 7        // the host is about to free the library
#define CPL_NEWINQUIRE 8  // lParam1 the applet, lParam2 a NEWCPLINFOA

struct CPLINFO {
    int idIcon;
    int idName;
    int idInfo;
    LONG_PTR lData;
};

struct NEWCPLINFOA {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHelpContext;
    LONG_PTR lData;
    HICON hIcon;
    CHAR szName[32];
    CHAR szInfo[64];
    CHAR szHelpFile[128];
};
LAYOUT_ASSERT_I386(sizeof(NEWCPLINFOA) == 244, "NEWCPLINFOA is 244 bytes");

typedef LONG(APIENTRY* APPLET_PROC)(HWND window, UINT message, LPARAM lParam1, LPARAM lParam2);
