// DCIMAN32: window watching (the visible rectangles of a window and whether they
// changed) and the description of a display surface that DCI hands out.
#pragma once

#include "win32/base.h"

// A display surface as DCI describes it. Only the primary surface is described here; its
// surface word is the linear address of the first pixel.
struct DCISURFACEINFO {
    DWORD dwSize;
    DWORD dwDCICaps;
    DWORD dwCompression;
    DWORD dwMask[3];
    DWORD dwWidth;
    DWORD dwHeight;
    LONG lStride;
    DWORD dwBitCount;
    ULONG_PTR dwOffSurface;
};
typedef DCISURFACEINFO* LPDCISURFACEINFO;

#define BI_RGB 0
#define BI_BITFIELDS 3

// Opens a watch on a window; 0 for a bad window.
WINBASEAPI HWINWATCH WINAPI WinWatchOpen(HWND window);
WINBASEAPI void WINAPI WinWatchClose(HWINWATCH watch);
// The visible part of the window's client area as region data in screen pixels, cut to
// `area` when it is given. Returns the bytes the region data takes; writes it only when
// `buffer` is given and `size` is at least that. 0 for a bad watch or a window gone.
WINBASEAPI UINT WINAPI WinWatchGetClipList(HWINWATCH watch, LPRECT area, UINT size, LPRGNDATA buffer);
// TRUE once after the window moved, changed size or had its visible part changed by
// other windows, until the next call or the next read of the clip list.
WINBASEAPI BOOL WINAPI WinWatchDidStatusChange(HWINWATCH watch);
