// GDI32's core: a table of device contexts and the display driver behind escapes and
// device capabilities. Every DC here is a display DC: the screen's, a window's (until
// windows have surfaces of their own) or one made by CreateDCA("DISPLAY").
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>

#include "plat/display.h"
#include "plat/module.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

namespace {

enum class DcKind { Common, Created }; // released with ReleaseDC / deleted with DeleteDC

struct DcRecord {
    DcKind kind;
    HWND window;
};

std::mutex g_mu;
std::unordered_map<HDC, DcRecord> g_dcs;
// Handles are never reused, so a released DC stays invalid.
HDC g_nextDc = 0x2000;
bool g_haveDriver = false;
DisplayDriverHooks g_driver{};

HDC NewDc(DcKind kind, HWND window) {
    std::lock_guard<std::mutex> lock(g_mu);
    HDC dc = g_nextDc;
    g_nextDc += 4;
    g_dcs[dc] = DcRecord{kind, window};
    return dc;
}

// The driver behind a valid DC: false for a bad DC; `hooks` empty when no driver is in.
bool DriverFor(HDC dc, DisplayDriverHooks* hooks, bool* present) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_dcs.find(dc) == g_dcs.end()) return false;
    *present = g_haveDriver;
    if (g_haveDriver) *hooks = g_driver;
    return true;
}

int CallEscape(HDC dc, int escape, int inSize, const void* in, int outSize, void* out) {
    DisplayDriverHooks hooks;
    bool present = false;
    if (!DriverFor(dc, &hooks, &present)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    if (!present || !hooks.escape) return 0; // no driver: nothing is implemented
    return hooks.escape(hooks.ctx, escape, inSize, in, outSize, out);
}

} // namespace

void PlatSetDisplayDriver(const DisplayDriverHooks* hooks) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_haveDriver = hooks != nullptr;
    g_driver = hooks ? *hooks : DisplayDriverHooks{};
}

HDC WINAPI GetDC(HWND window) { return NewDc(DcKind::Common, window); }

HDC WINAPI GetWindowDC(HWND window) { return NewDc(DcKind::Common, window); }

int WINAPI ReleaseDC(HWND window, HDC dc) {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_dcs.find(dc);
    if (it == g_dcs.end() || it->second.kind != DcKind::Common || it->second.window != window) return 0;
    g_dcs.erase(it);
    return 1;
}

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) {
    const char* name = driver ? driver : device;
    if (!name || strcasecmp(name, "DISPLAY") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return NewDc(DcKind::Created, 0);
}

BOOL WINAPI DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_dcs.find(dc);
    if (it == g_dcs.end() || it->second.kind != DcKind::Created) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_dcs.erase(it);
    return TRUE;
}

int WINAPI ExtEscape(HDC dc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out) {
    return CallEscape(dc, escape, inSize, in, outSize, out);
}

// The old form gives no output size.
int WINAPI Escape(HDC dc, int escape, int inSize, LPCSTR in, LPVOID out) {
    return CallEscape(dc, escape, inSize, in, -1, out);
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    DisplayDriverHooks hooks;
    bool present = false;
    if (!DriverFor(dc, &hooks, &present)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!present || !hooks.deviceCaps) return 0;
    return hooks.deviceCaps(hooks.ctx, index);
}

DECLARE_MODULE("GDI32.DLL", nullptr,
               MODULE_EXPORT_FN(0, CreateDCA),
               MODULE_EXPORT_FN(0, DeleteDC),
               MODULE_EXPORT_FN(0, Escape),
               MODULE_EXPORT_FN(0, ExtEscape),
               MODULE_EXPORT_FN(0, GetDC),
               MODULE_EXPORT_FN(0, GetDeviceCaps),
               MODULE_EXPORT_FN(0, GetWindowDC),
               MODULE_EXPORT_FN(0, ReleaseDC))
