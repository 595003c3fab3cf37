// Pixel formats (which ones exist at the screen's depth), setting one on a window, and
// the buffer swap, in the Windows 95 build.

#include <algorithm>
#include <cstring>

#include "backend.h"
#include "drawable.h"
#include "glgenwin.h"
#include "pixelfmt.h"
#include "server.h"
#include "surface.h"

int32_t DrvDescribePixelFormat(int32_t index, uint32_t size, void* descriptor) {
    // Without the board's answer there is no depth to choose formats by.
    HDC dc = GetDC(0);
    if (!dc) return 0;
    IcdBoardInfo info{};
    int answer = ExtEscape(dc, ESC_ICD_GET_BOARD_INFO, sizeof info, reinterpret_cast<LPCSTR>(&info), sizeof info,
                           reinterpret_cast<LPSTR>(&info));
    ReleaseDC(0, dc);
    if (!answer) return 0;

    switch (info.bytesPerPixel) {
    case 1:
        __glDrvSetPFDTable(__glPFD8, 4);
        break;
    case 2:
        __glDrvSetPFDTable(__glPFD16, 2);
        break;
    case 4:
        __glDrvSetPFDTable(__glPFD32, 2);
        break;
    default:
        return 0;
    }
    if (!(gflEnablePixelFormat & 1)) return 0;
    if (descriptor && index >= 1 && index <= __glNumPFD)
        memcpy(descriptor, &__glPFDTable[index - 1], std::min<uint32_t>(size, sizeof(PIXELFORMATDESCRIPTOR)));
    return __glNumPFD;
}

BOOL DrvSetPixelFormat(const void* surfaceInfo, int32_t pixelFormat, HWND hwnd) {
    // A window's format is set once: a second call would subclass the window with its
    // own procedure and list a second record.
    if (pwndGetFromHWND(hwnd)) return FALSE;
    // An index outside the table is refused. Without the board's answer there is no table
    // to check it against: the record is made all the same and keeps no drawable, since the
    // drawable's creation asks the board first, as when its display-list control fails.
    const int32_t count = DrvDescribePixelFormat(0, 0, nullptr);
    if (count > 0 && (pixelFormat < 1 || pixelFormat > count)) return FALSE;
    // The window's screen surface is built from the description.
    if (!surfaceInfo) return FALSE;

    IcdWindow templ{};
    templ.hwnd = hwnd;
    templ.pixelFormat = pixelFormat;
    templ.surfaceDescription = static_cast<const DCISURFACEINFO*>(surfaceInfo);
    templ.oldWndProc =
        reinterpret_cast<WNDPROC>(SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&wglDCIWndProc)));

    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{client.left, client.top};
    ClientToScreen(hwnd, &origin);
    templ.clientRect = RECT{origin.x, origin.y, origin.x + (client.right - client.left),
                            origin.y + (client.bottom - client.top)};
    templ.clip.bounds = templ.clientRect;
    templ.clip.clipComplexity = DC_TRIVIAL;
    templ.clip.clipShape = FC_RECT;
    templ.clip.mode = 0;

    templ.translation.iUniq = 1;
    templ.translation.flXlate = XO_TRIVIAL;
    templ.translation.iSrcType = 1;
    templ.translation.iDstType = 1;

    IcdWindow* window = pwndNew(&templ);
    if (!window) {
        // No record will answer for the window: it gets its own procedure back.
        SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(templ.oldWndProc));
        return FALSE;
    }
    IcdDrawable* drawable = __glDrvCreateDrawable(&window->screenSurface, window, pixelFormat);
    if (!drawable) return FALSE;
    window->drawable = drawable;
    return TRUE;
}

namespace {

// The swap's work under the hardware lock: the chip's copy, or the processor's once the
// chip is past the frame (a wait that gives the chip up throws ChipTimeout: the swap is
// refused).
BOOL SwapUnderLock(IcdWindow* window, IcdDrawable* drawable) {
    if (drawable->HWAccel && gHwBackend.swapBuffers(window, drawable)) return TRUE;
    WaitForEngineIfBusy(drawable);
    IcdSurface* back = EngLockSurface(drawable->backSurface);
    if (!back) return FALSE;
    // The top-left corner of the back buffer, of the client area's size, and never more
    // than the back buffer holds (the window may have grown since the last batch).
    RECT dest = window->clientRect;
    dest.right = std::min<LONG>(dest.right, dest.left + back->sizlBitmap[0]);
    dest.bottom = std::min<LONG>(dest.bottom, dest.top + back->sizlBitmap[1]);
    POINT source{0, 0};
    BOOL result = EngBitBlt(drawable->screenSurface, back, nullptr, window, nullptr, &dest, &source, nullptr, nullptr,
                            nullptr, ROP4_SRCCOPY);
    EngUnlockSurface(back);
    return result;
}

} // namespace

// The swap holds the hardware lock for its whole length, whichever road it takes: the
// window's pixels on the screen and the back buffer in board memory are the chip's too, and
// the DirectDraw driver runs the chip between two calls of this server. The window manager
// changes the layout under the same lock, so the clip list is read under it: a window moved
// since the last batch is copied to where it is now, never to what it uncovered.
BOOL DrvSwapBuffers(IcdSurface*, IcdWindow* window) {
    IcdDrawable* drawable = window->drawable;
    if (!drawable || !(drawable->pfd.dwFlags & PFD_DOUBLEBUFFER)) return FALSE;
    HardwareLockHold lock(drawable);
    RefreshClipUnderLock(drawable);
    return SwapUnderLock(window, drawable);
}
