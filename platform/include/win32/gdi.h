// GDI32: device contexts, escapes to the display driver, device capabilities.
#pragma once

#include "win32/base.h"

#define QUERYESCSUPPORT 8

// GetDeviceCaps indexes
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define RASTERCAPS 38
#define RC_PALETTE 0x0100

WINBASEAPI HDC WINAPI GetDC(HWND window);
WINBASEAPI HDC WINAPI GetWindowDC(HWND window);
WINBASEAPI int WINAPI ReleaseDC(HWND window, HDC dc);
WINBASEAPI HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
WINBASEAPI BOOL WINAPI DeleteDC(HDC dc);
WINBASEAPI int WINAPI ExtEscape(HDC dc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out);
WINBASEAPI int WINAPI Escape(HDC dc, int escape, int inSize, LPCSTR in, LPVOID out);
WINBASEAPI int WINAPI GetDeviceCaps(HDC dc, int index);
