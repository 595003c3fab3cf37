// The resident program's window as the rest of the suite meets it: its class, its private
// message (the tray icon's callback, also posted by the applet) and its commands.
#pragma once

#define RESIDENT_CLASS "LumetraClass"
#define WM_RESIDENT_NOTIFY 1995 // lParam: the mouse message (WM_LBUTTONDBLCLK opens the sheet)
#define ID_OPEN_SHEET 40024
#define ID_SHUT_DOWN 40025
#define ID_ABOUT 272
