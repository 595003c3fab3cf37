// modes95: the mode-list library for Windows 95. The modes come from the display settings;
// what each allows and the current mode come from the Windows 95 display driver's registry
// tree (MODES, DEFAULT, INFO under the driver's key), where ChangeDriver also writes.
#include <cstdio>
#include <cstring>

#include "modelist.h"
#include "plat/module.h"
#include "suite_helpers.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace {

HMODULE g_module = 0;

constexpr DWORD kShapeShift = 12; // display_flags bits 12-14: the virtual shapes a mode allows
constexpr int kGrandSide = 2048;

// HKEY_LOCAL_MACHINE\<driver key>\<sub> into path[size]; false without the driver's key.
bool DriverPath(const char* sub, char* path, size_t size) {
    char key[256] = {0};
    char trimmed[256] = {0};
    if (!suite::GetDriverRegistryKey(key, sizeof key)) return false;
    suite::CopyUpToComma(key, sizeof trimmed, trimmed);
    snprintf(path, size, "%s\\%s", trimmed, sub);
    return true;
}

// A DWORD of the driver's key\<sub>.
bool ReadDriverDword(const char* sub, const char* name, DWORD* value) {
    char path[400];
    return DriverPath(sub, path, sizeof path) && suite::ReadMachineDword(path, KEY_QUERY_VALUE, name, value);
}

bool WriteString(HKEY root, const char* path, const char* name, const char* text) {
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text) + 1);
    RegCloseKey(key);
    return true;
}

// Whether the board's memory holds a desktop of w x h at d bits per pixel: the memory is
// counted in whole megabytes, and 50 rows and 64 KB go to the driver.
bool MemoryHolds(int width, int height, int depth) {
    DWORD bytes = 0;
    if (!ReadDriverDword("INFO", "VideoMemory", &bytes)) return false;
    const uint64_t megabytes = bytes >> 20;
    if (megabytes == 0) return false;
    const uint64_t needed = (uint64_t)(depth / 8) * (uint64_t)(height + 50) * (uint64_t)width + 65536;
    return (megabytes << 20) >= needed;
}

// The virtual shapes a mode allows that the memory holds.
uint16_t ModeFlags(int width, int height, int depth) {
    char sub[96];
    snprintf(sub, sizeof sub, "MODES\\%d\\%d,%d\\Syncs\\60", depth, width, height);
    DWORD displayFlags = 0;
    ReadDriverDword(sub, "display_flags", &displayFlags);
    const DWORD shapes = (displayFlags >> kShapeShift) & 7;
    uint16_t flags = 0;
    if ((shapes & RESOLUTION_DOUBLE_HEIGHT) && MemoryHolds(width, 2 * height, depth)) flags |= RESOLUTION_DOUBLE_HEIGHT;
    if ((shapes & RESOLUTION_DOUBLE_WIDTH) && MemoryHolds(2 * width, height, depth)) flags |= RESOLUTION_DOUBLE_WIDTH;
    if ((shapes & RESOLUTION_GRAND_95) && MemoryHolds(kGrandSide, kGrandSide, depth)) flags |= RESOLUTION_GRAND_95;
    return flags;
}

// The layout of 16-bit modes is 5-5-5 unless the driver's DEFAULT key says "565".
bool Layout555() {
    char path[400];
    if (!DriverPath("DEFAULT", path, sizeof path)) return true;
    char text[8] = "";
    if (!suite::ReadMachineString(path, KEY_QUERY_VALUE, "RGB16", text, sizeof text)) return true;
    return strcmp(text, "555") == 0;
}

// The library's entry records its module.
BOOL WINAPI LibEntry(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}

} // namespace

WINEXPORT DWORD WINAPI GetResolutions(ResolutionEntry* entries, int capacity, void*, int) {
    int count = 0;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    DWORD lastWidth = 0, lastHeight = 0, lastDepth = 0;
    for (DWORD index = 0; entries && count < capacity && EnumDisplaySettingsA(nullptr, index, &mode); ++index) {
        const DWORD w = mode.dmPelsWidth, h = mode.dmPelsHeight, d = mode.dmBitsPerPel;
        if ((w == lastWidth && h == lastHeight && d == lastDepth) || (w == 640 && h == 400)) continue;
        lastWidth = w;
        lastHeight = h;
        lastDepth = d;
        const ResolutionEntry entry{(uint16_t)(index + 257), (int16_t)w, (int16_t)h, (int16_t)d,
                                    ModeFlags((int)w, (int)h, (int)d)};
        entries[count++] = entry;
        // A 16-bit mode is offered in both layouts.
        if (d == 16 && count < capacity) {
            entries[count] = entry;
            entries[count++].depth = 15;
        }
    }
    return (DWORD)count << 16;
}

WINEXPORT int WINAPI GetCurrentMonitorResolution(ResolutionEntry* entry) {
    DWORD width, height, depth;
    if (!entry || !ReadDriverDword("MODES", "MonitorX", &width) || !ReadDriverDword("MODES", "MonitorY", &height) ||
        !ReadDriverDword("MODES", "BPP", &depth))
        return MODELIST_FAILED;
    if (depth == 16 && Layout555()) depth = 15;
    entry->width = (int16_t)width;
    entry->height = (int16_t)height;
    entry->depth = (int16_t)depth;
    return 1;
}

WINEXPORT int WINAPI GetCurrentVirtualResolution(VirtualSize* size) {
    DWORD width, height;
    if (!size || !ReadDriverDword("MODES", "VirtualX", &width) || !ReadDriverDword("MODES", "VirtualY", &height))
        return MODELIST_FAILED;
    size->width = (int16_t)width;
    size->height = (int16_t)height;
    return 1;
}

// Records the new mode for the driver; the mode change itself is the caller's.
WINEXPORT int WINAPI ChangeDriver(const ResolutionEntry* entry, const VirtualSize* size, DWORD) {
    if (!entry) return 1;
    if (size && size->width && size->height) {
        char text[32];
        snprintf(text, sizeof text, "%d,%d", entry->width, entry->height);
        if (!WriteString(HKEY_CURRENT_USER, "Display\\Settings", "MonitorRes", text))
            WriteString(HKEY_CURRENT_CONFIG, "Display\\Settings", "MonitorRes", text);
    }
    char path[400];
    if ((entry->depth == 16 || entry->depth == 15) && DriverPath("DEFAULT", path, sizeof path))
        WriteString(HKEY_LOCAL_MACHINE, path, "RGB16", entry->depth == 16 ? "565" : "555");
    return 1;
}

WINEXPORT int WINAPI GetResErrorMessage(LPSTR buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return 1;
}

DECLARE_MODULE("modes95.DLL", LibEntry, MODULE_EXPORT_FN(MODELIST_ORD_GETRESOLUTIONS, GetResolutions),
               MODULE_EXPORT_FN(MODELIST_ORD_GETCURRENTMONITORRESOLUTION, GetCurrentMonitorResolution),
               MODULE_EXPORT_FN(MODELIST_ORD_GETCURRENTVIRTUALRESOLUTION, GetCurrentVirtualResolution),
               MODULE_EXPORT_FN(MODELIST_ORD_CHANGEDRIVER, ChangeDriver),
               MODULE_EXPORT_FN(MODELIST_ORD_GETRESERRORMESSAGE, GetResErrorMessage))
