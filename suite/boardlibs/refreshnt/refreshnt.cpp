// refreshnt: the timing library for Windows NT. The NT display driver selects, applies and
// measures timings through private escapes; the library turns them into rates.
#include <cstring>

#include "drv/tuning_escapes.h"
#include "plat/module.h"
#include "suite_helpers.h"
#include "timinglib.h"
#include "win32/registry.h"

namespace {

// This library's own module handle, stored once by LibEntry on process attach.
HMODULE g_module = 0;
// The module that text is taken from: the handle read from the shared settings at attach, or this
// library's own module when that handle is 0.
HMODULE g_textModule = 0;

// Has the driver list its modes again, as it must before a new timing is measured or saved.
void EnumerateModesTwice() {
    // dmSize must be set before EnumDisplaySettingsA is called; each pass runs from index 0 upward
    // until the call fails, and every mode it returns is discarded.
    for (int pass = 0; pass < 2; ++pass) {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        for (DWORD i = 0; EnumDisplaySettingsA("\\\\.\\Display1", i, &mode); ++i) {
        }
    }
}

// Starts at 0 so that an unsupported escape, which never reaches the driver, reads as "no vertical
// total".
uint32_t VerticalTotal() {
    uint32_t lines = 0;
    suite::ScreenEscape(ESC_GET_VERTICAL_TOTAL, 0, nullptr, sizeof lines, &lines);
    return lines;
}

// Stores the driver's timing data under the driver's own key.
void SaveTiming(const RefreshSelectReply& reply) {
    // The key text may carry more after a comma; only the part before the first comma is opened
    // under HKEY_LOCAL_MACHINE. If the key cannot be found or opened, nothing is saved and no
    // error is reported.
    char key[256] = {0}, trimmed[256] = {0};
    if (!suite::GetDriverRegistryKey(key, sizeof key)) return;
    suite::CopyUpToComma(key, sizeof trimmed, trimmed);
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, trimmed, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    // valueName need not be terminated, so it is copied into a buffer one byte longer whose last
    // byte stays zero.
    char name[sizeof reply.valueName + 1] = {0};
    memcpy(name, reply.valueName, sizeof reply.valueName);
    // The whole data array is written as binary, however much of it the driver filled.
    RegSetValueExA(k, name, 0, REG_BINARY, reply.data, sizeof reply.data);
    RegCloseKey(k);
}

// Called for every attach and detach reason but acts only on process attach; returning TRUE lets
// the load go on.
BOOL WINAPI LibEntry(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        g_textModule = (HMODULE)(ULONG_PTR)GetLumetraLong(LONG_LANGUAGE_MODULE);
        if (!g_textModule) g_textModule = module;
    }
    return TRUE;
}

} // namespace

// The exports from here through GetOemRefreshRate return fixed answers: 60 Hz as the default, 640
// by 480 as the maximum (width in the low word, height in the high), and every resolution as
// supported.
WINEXPORT short WINAPI InitBoardValues(void) { return 0; }
WINEXPORT void WINAPI CleanUpBoard(void) {}
WINEXPORT short WINAPI MoveScreenUp(int) { return 0; }
WINEXPORT short WINAPI MoveScreenLeft(int) { return 0; }
WINEXPORT void WINAPI RestoreScreenPosition(void) {}
WINEXPORT double WINAPI GetDefaultRefresh(void) { return 60.0; }
WINEXPORT DWORD WINAPI GetMaxBoardRes(void) { return MAKELONG(640, 480); }
WINEXPORT short WINAPI IsResSupported(int, int) { return 1; }
WINEXPORT int WINAPI SetMaxRes(int, int) { return 1; }
WINEXPORT short WINAPI SaveModifiedValues(short) { return -1; }
WINEXPORT DWORD WINAPI PreferReEnable(DWORD) { return 1; }
WINEXPORT int WINAPI GetOemRefreshState(void) { return -1; }
WINEXPORT void WINAPI SetOemRefreshState(int) {}
WINEXPORT int WINAPI GetOemRefreshRate(void) { return 60; }
WINEXPORT WORD WINAPI GetLumetraZoom(int kind) { return suite::LumetraZoom(kind); }

WINEXPORT double WINAPI CalcVertRefreshRate(void) {
    uint32_t reply[2] = {0, 0};
    // The rate is in the high 16 bits of the first DWORD, so 0x004B0000 gives 75.0; an unsupported
    // escape leaves the zeroed reply and gives 0.0.
    suite::ScreenEscape(ESC_GET_VERTICAL_REFRESH, 0, nullptr, sizeof reply, reply);
    return (double)HIWORD(reply[0]);
}

WINEXPORT double WINAPI CalcHorzRefreshRate(double vertical) {
    // The rate is truncated to a whole number. The only difference from SetRefreshRate's request
    // is the second field, 1 here and 0 there; the reply is not read.
    RefreshSelectRequest request{(int32_t)vertical, 1};
    RefreshSelectReply reply{};
    suite::ScreenEscape(ESC_SELECT_REFRESH, sizeof request, &request, sizeof reply, &reply);
    // The enumeration sits between the selection and the VerticalTotal read, so the total belongs
    // to the new timing.
    EnumerateModesTwice();
    // For example, 806 lines at 60 Hz: 806 x 60 x 0.01 = 483.6, plus 0.5 gives 484.1, which
    // truncates to 484 and yields 48.4 kHz.
    return suite::HorizontalKilohertz(VerticalTotal(), vertical);
}

// A timing the driver cannot measure (no vertical total) has no vertical rate.
WINEXPORT double WINAPI DeriveVertRefreshRate(double horizontal) {
    const uint32_t lines = VerticalTotal();
    if (lines == 0) return 0.0;
    // The horizontal rate in kHz times 1000, divided by the line count, gives hertz, rounded to a
    // tenth. For example, 48.4 kHz over 806 lines is 60.0496; adding 0.05 and multiplying by 10
    // gives 600.996, which truncates to 600 and yields 60.0.
    return (double)(int64_t)((horizontal * 1000 / lines + 0.05) * 10) * 0.1;
}

WINEXPORT short WINAPI SetRefreshRate(double rate) {
    RefreshSelectRequest request{(int32_t)rate, 0};
    RefreshSelectReply reply{};
    // The result is 1 only when the escape is unsupported or fails. Otherwise it is 0, whether or
    // not anything is saved.
    if (suite::ScreenEscape(ESC_SELECT_REFRESH, sizeof request, &request, sizeof reply, &reply) < 0) return 1;
    uint32_t save;
    // The first four bytes of the reply data decide whether the timing is stored; memcpy reads
    // them without assuming alignment.
    memcpy(&save, reply.data, sizeof save);
    if (save) {
        EnumerateModesTwice();
        SaveTiming(reply);
    }
    return 0;
}

// Same call and result as SetRefreshRate.
WINEXPORT short WINAPI ConfigureNewRefresh(double rate) { return SetRefreshRate(rate); }

WINEXPORT short WINAPI UpdateCurrentMode(double) {
    int32_t one = 1;
    // The rate is ignored. The driver gets 1 as input and gives no reply; the result is 1 on an
    // unsupported or failed escape, otherwise 0.
    return suite::ScreenEscape(ESC_REAPPLY_MODE, sizeof one, &one, 0, nullptr) < 0 ? 1 : 0;
}

WINEXPORT double WINAPI IncreaseRefreshRateBy(double rate, double step) {
    // The sum is truncated toward zero, so 72.9 + 2.5 = 75.4 asks for 75.
    uint32_t r = (uint32_t)(int64_t)(rate + step);
    int32_t asked = (int32_t)r;
    // The driver's reply is written over r. When the escape is unsupported, r keeps the requested
    // value and that value is returned.
    suite::ScreenEscape(ESC_SET_REFRESH, sizeof asked, &asked, sizeof r, &r);
    return (double)r;
}

// Each export is given a fixed ordinal from 1 to 22 alongside its name.
DECLARE_MODULE("refreshnt.DLL", LibEntry, MODULE_EXPORT_FN(1, InitBoardValues), MODULE_EXPORT_FN(2, CleanUpBoard),
               MODULE_EXPORT_FN(3, MoveScreenUp), MODULE_EXPORT_FN(4, MoveScreenLeft),
               MODULE_EXPORT_FN(5, IncreaseRefreshRateBy), MODULE_EXPORT_FN(6, CalcVertRefreshRate),
               MODULE_EXPORT_FN(7, CalcHorzRefreshRate), MODULE_EXPORT_FN(8, DeriveVertRefreshRate),
               MODULE_EXPORT_FN(9, GetDefaultRefresh), MODULE_EXPORT_FN(10, GetMaxBoardRes),
               MODULE_EXPORT_FN(11, IsResSupported), MODULE_EXPORT_FN(12, SetMaxRes),
               MODULE_EXPORT_FN(13, SaveModifiedValues), MODULE_EXPORT_FN(14, SetRefreshRate),
               MODULE_EXPORT_FN(15, ConfigureNewRefresh), MODULE_EXPORT_FN(16, UpdateCurrentMode),
               MODULE_EXPORT_FN(17, RestoreScreenPosition), MODULE_EXPORT_FN(18, GetLumetraZoom),
               MODULE_EXPORT_FN(19, PreferReEnable), MODULE_EXPORT_FN(20, GetOemRefreshState),
               MODULE_EXPORT_FN(21, SetOemRefreshState), MODULE_EXPORT_FN(22, GetOemRefreshRate))
