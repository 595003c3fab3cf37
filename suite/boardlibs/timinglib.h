// The timing libraries' interface (refreshnt for NT, refresh95 for Windows 95): one export
// set, bound by name by the monitor page, and GetLumetraZoom, which both carry.
#pragma once

#include "hookfilter.h"
#include "win32/user.h"

// The shapes the monitor page calls them in. Exports whose arguments the libraries ignore
// take them all the same, so that both sides pop the same bytes.
typedef short(WINAPI* INITBOARDVALUESPROC)(void);
typedef void(WINAPI* CLEANUPBOARDPROC)(void);
typedef double(WINAPI* CALCHORZREFRESHRATEPROC)(double vertical);
typedef double(WINAPI* DERIVEVERTREFRESHRATEPROC)(double horizontal);
typedef short(WINAPI* SETREFRESHRATEPROC)(double rate);
typedef short(WINAPI* CONFIGURENEWREFRESHPROC)(double rate);
typedef short(WINAPI* UPDATECURRENTMODEPROC)(double rate); // read as two ignored ints
typedef short(WINAPI* SAVEMODIFIEDVALUESPROC)(short value);
typedef WORD(WINAPI* GETLUMETRAZOOMPROC)(int kind);
typedef DWORD(WINAPI* PREFERREENABLEPROC)(DWORD value);

namespace suite {

// GetLumetraZoom: 0 view x, 1 view y, 2 the desktop width ((1 << zoom level) x view width,
// or the screen's width when that is 0), 3 the same for the height; else 0.
inline WORD LumetraZoom(int kind) {
    const int level = GetLumetraWord(WORD_ZOOM_LEVEL) & 31;
    switch (kind & 0xFFFF) {
    case 0: return GetLumetraWord(WORD_VIEW_X);
    case 1: return GetLumetraWord(WORD_VIEW_Y);
    case 2: {
        WORD w = (WORD)((uint32_t)GetLumetraWord(WORD_VIEW_WIDTH) << level);
        return w ? w : (WORD)GetSystemMetrics(SM_CXSCREEN);
    }
    case 3: {
        WORD h = (WORD)((uint32_t)GetLumetraWord(WORD_VIEW_HEIGHT) << level);
        return h ? h : (WORD)GetSystemMetrics(SM_CYSCREEN);
    }
    }
    return 0;
}

// A line frequency in kHz from a vertical total and a vertical rate, to a tenth.
inline double HorizontalKilohertz(uint32_t lines, double vertical) {
    return (double)(int64_t)(lines * vertical * 0.01 + 0.5) * 0.1;
}

} // namespace suite
