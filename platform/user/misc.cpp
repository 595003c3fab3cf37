// System metrics and parameters, the screen, display settings, and the calls that only
// leave a record (WinHelpA, ExitWindowsEx, MessageBeep); PlatUserReset.
#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "plat/display.h"
#include "plat/guarded.h"
#include "user_internal.h"
#include "win32/gdi.h"

namespace user {

namespace {

// Calls that have no effect beyond a record are kept here in call order, so the PlatUser* readers
// below can fetch them by index. Only ClearRecords empties them.
struct Records {
    std::vector<PlatWinHelpRecord> help;
    std::vector<UINT> exits;
    std::vector<UINT> beeps;
};

// The records are allocated once and never deleted, so they stay reachable even while static
// objects are destroyed at exit.
Records& TheRecords() {
    static auto* r = new Records;
    return *r;
}

// Callers hold the lock. The work area is recomputed from the current taskbar height, which is why
// PlatUserReset zeroes that height first. The desktop window's rect and client both become the
// full screen.
void SetScreenLocked(int w, int h) {
    State& s = UserState();
    s.screenW = w;
    s.screenH = h;
    s.workArea = OpenScreenLocked();
    s.desktop->rect = s.desktop->client = RECT{0, 0, w, h};
}

} // namespace

// This is the screen minus the taskbar along the bottom, and its height is never negative. A 1024
// x 768 screen with a 28-pixel bar gives {0, 0, 1024, 740}; a bar taller than the screen gives a
// height of 0.
RECT OpenScreenLocked() {
    const State& s = UserState();
    return RECT{0, 0, s.screenW, std::max(s.screenH - s.taskbarHeight, 0)};
}

// Takes no lock itself; PlatUserReset calls it with the lock held.
void ClearRecords() {
    TheRecords().help.clear();
    TheRecords().exits.clear();
    TheRecords().beeps.clear();
}

} // namespace user

using namespace user;

// Most answers are fixed sizes. Only the screen, full-screen, max-track and maximized metrics
// follow the state, and any index not listed returns 0.
WINBASEAPI int WINAPI GetSystemMetrics(int index) {
    Lock lock;
    State& s = UserState();
    int workH = s.workArea.bottom - s.workArea.top;
    int workW = s.workArea.right - s.workArea.left;
    switch (index) {
    case SM_CXSCREEN: return s.screenW;
    case SM_CYSCREEN: return s.screenH;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 18;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return workW;
    // The work area's height less one caption of 18, so a work area 740 high gives 722.
    case SM_CYFULLSCREEN: return workH - 18;
    case SM_MOUSEPRESENT: return 1;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CMOUSEBUTTONS: return 2;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    // Tracking limits add 8 to the screen size, and maximized sizes add 8 to the work area: a
    // 1024-wide screen gives 1032.
    case SM_CXMAXTRACK: return s.screenW + 8;
    case SM_CYMAXTRACK: return s.screenH + 8;
    case SM_CXMAXIMIZED: return workW + 8;
    case SM_CYMAXIMIZED: return workH + 8;
    case SM_NETWORK: return 1;
    case SM_CXDRAG: case SM_CYDRAG: return 2;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    }
    return 0;
}

// Only getting and setting the work area are handled, and param and winIni are ignored. Every
// other action fails with ERROR_INVALID_PARAMETER, as does a get with a null buffer.
WINBASEAPI BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni) {
    switch (action) {
    case SPI_GETWORKAREA: {
        if (!data) break;
        Lock lock;
        *static_cast<RECT*>(data) = UserState().workArea;
        return TRUE;
    }
    case SPI_SETWORKAREA: {
        Lock lock;
        State& s = UserState();
        // A null rectangle resets the work area to the screen minus the taskbar.
        s.workArea = data ? *static_cast<RECT*>(data) : OpenScreenLocked();
        return TRUE;
    }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The display's modes as its driver lists them; the current one is the screen's size at the
// driver's depth.
WINBASEAPI BOOL WINAPI EnumDisplaySettingsA(LPCSTR device, DWORD index, LPDEVMODEA devMode) try {
    // A null or empty device name is accepted, as is "DISPLAY" in any case; any other name fails.
    if (!devMode || (device && *device && lstrcmpiA(device, "DISPLAY") != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PlatDisplayMode mode{};
    // The registry settings are reported as the current ones. Depth is bits per pixel times
    // planes, so 8 bits on 1 plane gives 8.
    if (index == ENUM_CURRENT_SETTINGS || index == ENUM_REGISTRY_SETTINGS) {
        HDC dc = GetDC(0);
        mode = PlatDisplayMode{(DWORD)GetSystemMetrics(SM_CXSCREEN), (DWORD)GetSystemMetrics(SM_CYSCREEN),
                               (DWORD)(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES)),
                               (DWORD)GetDeviceCaps(dc, VREFRESH), 0};
        ReleaseDC(0, dc);
    } else if (!PlatEnumDisplayMode(index, &mode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the fields named in dmFields are written; the rest of the caller's structure is left as
    // it was.
    devMode->dmSize = sizeof *devMode;
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    devMode->dmPelsWidth = mode.width;
    devMode->dmPelsHeight = mode.height;
    devMode->dmBitsPerPel = mode.bitsPerPixel;
    devMode->dmDisplayFrequency = mode.frequency;
    devMode->dmDisplayFlags = mode.flags;
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

namespace {

// The driver lists the mode; 15 and 16 bits are one mode of the board.
bool ModeListed(const PlatDisplayMode& want) {
    // The refresh rate is not compared. Thanks to the depth mapping, a request for 640 x 480 at 15
    // bits matches a listed 640 x 480 at 16.
    auto depth = [](DWORD bits) { return bits == 15 ? 16 : bits; };
    PlatDisplayMode mode{};
    for (DWORD index = 0; PlatEnumDisplayMode(index, &mode); ++index)
        if (mode.width == want.width && mode.height == want.height &&
            depth(mode.bitsPerPixel) == depth(want.bitsPerPixel))
            return true;
    return false;
}

BOOL CALLBACK TellDisplayChange(HWND window, LPARAM mode) {
    const auto* m = reinterpret_cast<const PlatDisplayMode*>(mode);
    // wParam carries the depth, and lParam the width in its low word and the height in its high
    // word, so 800 x 600 becomes MAKELPARAM(800, 600). Returning TRUE lets the enumeration reach
    // every window.
    SendMessageA(window, WM_DISPLAYCHANGE, m->bitsPerPixel, MAKELPARAM(m->width, m->height));
    return TRUE;
}

} // namespace

WINBASEAPI LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA devMode, DWORD flags) try {
    // A null mode reports success and changes nothing.
    if (!devMode) return DISP_CHANGE_SUCCESSFUL;
    DEVMODEA now{};
    now.dmSize = sizeof now;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now)) return DISP_CHANGE_FAILED;
    // Starting from the current mode means any field left out of dmFields keeps its current value.
    // The frequency is always the current one.
    PlatDisplayMode want{now.dmPelsWidth, now.dmPelsHeight, now.dmBitsPerPel, now.dmDisplayFrequency, 0};
    if (devMode->dmFields & DM_PELSWIDTH) want.width = devMode->dmPelsWidth;
    if (devMode->dmFields & DM_PELSHEIGHT) want.height = devMode->dmPelsHeight;
    if (devMode->dmFields & DM_BITSPERPEL) want.bitsPerPixel = devMode->dmBitsPerPel;
    if (!ModeListed(want)) return DISP_CHANGE_BADMODE;
    // CDS_TEST stops once the mode is found in the list, before the driver or the screen is
    // touched.
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    if (!PlatSetDisplayMode(&want)) return DISP_CHANGE_FAILED;
    // The screen size changes only after the driver accepts the mode, and before any window is
    // told. That way WM_DISPLAYCHANGE handlers already read the new size from GetSystemMetrics.
    PlatUserSetScreenSize((int)want.width, (int)want.height);
    // Only the calling thread's windows receive WM_DISPLAYCHANGE.
    EnumThreadWindows(GetCurrentThreadId(), TellDisplayChange, (LPARAM)&want);
    return DISP_CHANGE_SUCCESSFUL;
} catch (...) {
    return plat::CallFailed(DISP_CHANGE_FAILED);
}

WINBASEAPI DWORD WINAPI WaitForInputIdle(HANDLE, DWORD) { return 0; }

WINBASEAPI BOOL WINAPI MessageBeep(UINT type) try {
    Lock lock;
    TheRecords().beeps.push_back(type);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) try {
    Lock lock;
    PlatWinHelpRecord r{};
    r.window = window;
    r.command = command;
    r.data = data;
    // A null help file leaves the file name empty. A longer name is cut to fit, and the zeroed
    // record keeps it terminated.
    if (helpFile) strncpy(r.file, helpFile, sizeof r.file - 1);
    TheRecords().help.push_back(r);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reserved) try {
    Lock lock;
    TheRecords().exits.push_back(flags);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

PLATUSERAPI UINT PlatUserWinHelpCount(void) {
    Lock lock;
    return (UINT)TheRecords().help.size();
}

PLATUSERAPI BOOL PlatUserGetWinHelp(UINT index, PlatWinHelpRecord* record) {
    Lock lock;
    if (index >= TheRecords().help.size() || !record) return FALSE;
    *record = TheRecords().help[index];
    return TRUE;
}

PLATUSERAPI UINT PlatUserExitWindowsCount(void) {
    Lock lock;
    return (UINT)TheRecords().exits.size();
}

PLATUSERAPI UINT PlatUserGetExitWindowsFlags(UINT index) {
    Lock lock;
    // An index past the end returns 0, which looks the same as a recorded flag of 0, so callers
    // should check the count first; beeps behave the same way.
    return index < TheRecords().exits.size() ? TheRecords().exits[index] : 0;
}

PLATUSERAPI UINT PlatUserBeepCount(void) {
    Lock lock;
    return (UINT)TheRecords().beeps.size();
}

PLATUSERAPI UINT PlatUserGetBeep(UINT index) {
    Lock lock;
    return index < TheRecords().beeps.size() ? TheRecords().beeps[index] : 0;
}

PLATUSERAPI void PlatUserSetScreenSize(int width, int height) try {
    // A zero or negative size is ignored.
    if (width <= 0 || height <= 0) return;
    ChangeLayout([&] {
        SetScreenLocked(width, height);
        // A new display mode shows everything afresh.
        InvalidateScreenAreaLocked(RECT{0, 0, width, height}, nullptr);
        return true;
    });
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserSetWorkArea(const RECT* area) {
    Lock lock;
    UserState().workArea = area ? *area : OpenScreenLocked();
}

// The windows lose or get back what the bar covers, and the desktop's painter draws there.
PLATUSERAPI void PlatUserSetTaskbarHeight(int height) try {
    ChangeLayout([&] {
        State& s = UserState();
        // The bar's old strip is taken before the height changes, and invalidating it lets windows
        // repaint what the bar no longer covers. For example, on a 1024 x 768 screen, going from
        // no bar to 30 invalidates the empty {0, 768, 1024, 768}, moves the work area's bottom to
        // 738 and queues {0, 738, 1024, 768} for the desktop's painter.
        const RECT before{0, s.screenH - s.taskbarHeight, s.screenW, s.screenH};
        // A negative height counts as 0.
        s.taskbarHeight = std::max(height, 0);
        s.workArea = OpenScreenLocked();
        InvalidateScreenAreaLocked(before, nullptr);
        s.desktopDirty.push_back(RECT{0, s.workArea.bottom, s.screenW, s.screenH});
        return true;
    });
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserSetDesktopPainter(PlatDesktopPainter painter) {
    Lock lock;
    UserState().desktopPainter = painter;
}

PLATUSERAPI void PlatUserDesktopChanged(const RECT* area) try {
    // A null area repaints nothing.
    if (area) PaintOverDesktop({*area});
} catch (...) {
    plat::CallFailed();
}

PLATUSERAPI void PlatUserReset(void) try {
    // The calling thread's windows are destroyed before the hold and the lock are taken.
    DestroyThreadWindows(CurrentTid());
    auto me = CurrentQueue();
    {
        Win16Hold win16; // the screen's size changes
        Lock lock;
        State& s = UserState();
        s.hooks.clear();
        s.timers.clear();
        s.hotKeys.clear();
        s.listeners.clear();
        s.focus = s.active = s.foreground = 0;
        s.defaultPosCount = 0;
        s.desktopPainter = nullptr;
        // This must be zeroed before SetScreenLocked, which recomputes the work area from it, so
        // that the reset work area is the whole 1024 x 768 screen.
        s.taskbarHeight = 0;
        me->posted.clear();
        me->input.clear();
        me->quit = false;
        memset(me->keys, 0, sizeof me->keys);
        ResetInputLocked();
        s.cursor = POINT{0, 0};
        SetScreenLocked(1024, 768);
        DestroyAllMenusLocked();
        DestroyAllIconsLocked();
        ClearRecords();
        ClearMessageBoxScript();
    }
    // Runs only after the lock is released.
    ForgetAllHotKeys();
} catch (...) {
    plat::CallFailed();
}
