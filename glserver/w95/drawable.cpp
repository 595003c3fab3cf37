// The Windows 95 build's drawable glue: the board description and the display-list
// control record from the display driver's escapes, and the switches from the registry.

#include <cstring>

#include "ddcontext.h"
#include "drawable.h"
#include "drv/vx4_ring.h"
#include "glgenwin.h"
#include "server.h"
#include "win32/registry.h"

namespace {

// A switch is taken only from a DWORD value: a string "0" would read as 0x30, on.
BOOL QueryDword(HKEY key, const char* name, uint32_t* out, uint32_t fallback) {
    DWORD value = 0, size = sizeof value, type = REG_NONE;
    const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    const bool taken = status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value;
    *out = taken ? value : fallback;
    return taken;
}

} // namespace

void ReadW95Registry(uint32_t* HWAccel, uint32_t* HWDlp, uint32_t* HWOptions) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ICD_OPTIONS_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        *HWAccel = 1;
        *HWDlp = 1;
        *HWOptions = 0;
    } else {
        QueryDword(key, "HWAccel", HWAccel, 1);
        QueryDword(key, "HWDlp", HWDlp, 1);
        QueryDword(key, "HWOptions", HWOptions, 0);
        RegCloseKey(key);
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ICD_DLP_SYNC_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        char setting[2] = {0, 0};
        DWORD size = sizeof setting;
        if (RegQueryValueExA(key, "Current Setting", nullptr, nullptr, reinterpret_cast<BYTE*>(setting), &size) ==
            ERROR_SUCCESS) {
            if (size > 0 && setting[0] == '1')
                *HWOptions = (*HWOptions | 1u) & ~2u;
            else
                *HWOptions &= ~3u;
        }
        RegCloseKey(key);
    }
}

void DrawableSwitches(const IcdDrawable*, uint32_t* hwAccel, uint32_t* hwDlp, uint32_t* hwOptions) {
    ReadW95Registry(hwAccel, hwDlp, hwOptions);
}

IcdDrawable* __glDrvCreateDrawable(IcdSurface* screenSurface, IcdWindow* window, int32_t pixelFormat) {
    auto* d = static_cast<IcdDrawable*>(__glDDCalloc(nullptr, 1, sizeof(IcdDrawable)));
    if (!d) return nullptr;
    d->window = window;
    d->screenSurface = screenSurface;
    DrvDescribePixelFormat(pixelFormat, sizeof d->pfd, &d->pfd);

    if (HDC dc = GetDC(0)) {
        IcdBoardInfo info{};
        int answer = ExtEscape(dc, ESC_ICD_GET_BOARD_INFO, sizeof info, reinterpret_cast<LPCSTR>(&info), sizeof info,
                               reinterpret_cast<LPSTR>(&info));
        ReleaseDC(0, dc);
        if (!answer) {
            __glDDFree(nullptr, d);
            return nullptr;
        }
        d->screenPitch = info.screenPitch;
        d->boardWord1 = info.word1;
        d->bytesPerPixel = info.bytesPerPixel;
        d->memoryBase = info.memoryBase;
        d->registerBase = info.registerBase;
        d->screenBase = info.screenBase;
        d->boardVariant = info.boardVariant;
    }
    if (HDC dc = GetDC(0)) {
        uintptr_t control = 0;
        int answer = ExtEscape(dc, ESC_ICD_GET_DLP_CONTROL, sizeof control, reinterpret_cast<LPCSTR>(&control),
                               sizeof control, reinterpret_cast<LPSTR>(&control));
        ReleaseDC(0, dc);
        if (!answer) {
            __glDDFree(nullptr, d);
            return nullptr;
        }
        d->dlpControl = reinterpret_cast<DlpControl*>(control);
        d->dlpPending = 0;
        if (d->dlpControl)
            ChipWaitKnowRing(DlpLongestList(d->dlpControl->bufferSize), ChipBoardWatchOf(*d->dlpControl));
    }

    d->pixelProcs = PixelProcsFor(d->pfd.cColorBits);
    return d;
}
