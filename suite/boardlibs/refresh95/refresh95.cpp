// refresh95: the timing library for Windows 95. It computes line frequencies from the
// Windows 95 display driver's registry tree (the 8-bit tree serves every depth); the rest
// of the export set answers fixed values, since that driver applies rates itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat/module.h"
#include "suite_helpers.h"
#include "timinglib.h"
#include "win32/registry.h"

namespace {

constexpr int kMaxListedRates = 64;

// A value of Display\Settings, from HKEY_CURRENT_USER or, without that key, HKEY_CURRENT_CONFIG.
bool ReadDisplaySetting(const char* name, char* buffer, DWORD size) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Display\\Settings", 0, KEY_READ, &key) != ERROR_SUCCESS &&
        RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, got = size;
    const LSTATUS e = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got);
    RegCloseKey(key);
    return suite::EndRegistryText(e, buffer, got, size) != FALSE;
}

// <driver key>\MODES\8\<resolution>\Syncs into path[size].
bool SyncsPath(const char* resolution, char* path, size_t size) {
    char key[256] = {0}, trimmed[256] = {0};
    if (!suite::GetDriverRegistryKey(key, sizeof key)) return false;
    suite::CopyUpToComma(key, sizeof trimmed, trimmed);
    return snprintf(path, size, "%s\\MODES\\8\\%s\\Syncs", trimmed, resolution) < (int)size;
}

// The listed rate nearest to `current`: itself when listed; else the nearer of the first
// enumerated pair that brackets it (the higher on a tie); else the last listed; 0 without
// the key.
int PickListedRate(HKEY syncs, int current) {
    int rates[kMaxListedRates];
    int n = 0;
    char name[32];
    for (DWORD i = 0; n < kMaxListedRates; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(syncs, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        rates[n++] = atoi(name);
    }
    for (int i = 0; i < n; ++i)
        if (rates[i] == current) return current;
    for (int i = 0; i + 1 < n; ++i)
        if (rates[i] < current && current < rates[i + 1])
            return current - rates[i] < rates[i + 1] - current ? rates[i] : rates[i + 1];
    return n ? rates[n - 1] : 0;
}

} // namespace

WINEXPORT short WINAPI InitBoardValues(void) { return 0; }
WINEXPORT void WINAPI CleanUpBoard(void) {}
WINEXPORT short WINAPI MoveScreenUp(int) { return 0; }
WINEXPORT short WINAPI MoveScreenLeft(int) { return 0; }
WINEXPORT void WINAPI RestoreScreenPosition(void) {}
WINEXPORT double WINAPI IncreaseRefreshRateBy(double, double) { return 0.0; }
WINEXPORT double WINAPI CalcVertRefreshRate(void) { return 0.0; }
WINEXPORT double WINAPI DeriveVertRefreshRate(double) { return 0.0; }
WINEXPORT double WINAPI GetDefaultRefresh(void) { return 0.0; }
WINEXPORT DWORD WINAPI GetMaxBoardRes(void) { return 0; }
WINEXPORT short WINAPI IsResSupported(int, int) { return 0; }
WINEXPORT int WINAPI SetMaxRes(int, int) { return 1; }
WINEXPORT short WINAPI SaveModifiedValues(short) { return 0; }
WINEXPORT short WINAPI SetRefreshRate(double) { return 0; }
WINEXPORT short WINAPI ConfigureNewRefresh(double) { return 0; }
WINEXPORT short WINAPI UpdateCurrentMode(double) { return 0; }
WINEXPORT DWORD WINAPI PreferReEnable(DWORD) { return 1; }
WINEXPORT WORD WINAPI GetLumetraZoom(int kind) { return suite::LumetraZoom(kind); }

// The timing is always that of the current rate; the argument only scales the result.
WINEXPORT double WINAPI CalcHorzRefreshRate(double vertical) {
    char resolution[256], rate[256], path[400];
    if (!ReadDisplaySetting("Resolution", resolution, sizeof resolution) ||
        !ReadDisplaySetting("RefreshRate", rate, sizeof rate) || !SyncsPath(resolution, path, sizeof path))
        return 0.0;
    HKEY syncs;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &syncs) != ERROR_SUCCESS) return 0.0;
    const int picked = PickListedRate(syncs, atoi(rate));
    char sub[16];
    snprintf(sub, sizeof sub, "%d", picked);
    HKEY timing;
    DWORD active = 0, blank = 0;
    if (RegOpenKeyExA(syncs, sub, 0, KEY_READ, &timing) == ERROR_SUCCESS) {
        suite::ReadDword(timing, "v_active", &active);
        suite::ReadDword(timing, "v_blank", &blank);
        RegCloseKey(timing);
    }
    RegCloseKey(syncs);
    return suite::HorizontalKilohertz(active + blank, vertical);
}

DECLARE_MODULE("refresh95.DLL", nullptr, MODULE_EXPORT_FN(1, InitBoardValues), MODULE_EXPORT_FN(2, CleanUpBoard),
               MODULE_EXPORT_FN(3, MoveScreenUp), MODULE_EXPORT_FN(4, MoveScreenLeft),
               MODULE_EXPORT_FN(5, IncreaseRefreshRateBy), MODULE_EXPORT_FN(6, CalcVertRefreshRate),
               MODULE_EXPORT_FN(7, CalcHorzRefreshRate), MODULE_EXPORT_FN(8, DeriveVertRefreshRate),
               MODULE_EXPORT_FN(9, GetDefaultRefresh), MODULE_EXPORT_FN(10, GetMaxBoardRes),
               MODULE_EXPORT_FN(11, IsResSupported), MODULE_EXPORT_FN(12, SetMaxRes),
               MODULE_EXPORT_FN(13, SaveModifiedValues), MODULE_EXPORT_FN(14, SetRefreshRate),
               MODULE_EXPORT_FN(15, ConfigureNewRefresh), MODULE_EXPORT_FN(16, UpdateCurrentMode),
               MODULE_EXPORT_FN(17, RestoreScreenPosition), MODULE_EXPORT_FN(18, GetLumetraZoom),
               MODULE_EXPORT_FN(19, PreferReEnable))
