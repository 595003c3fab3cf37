// modesnt: the mode-list library for Windows NT. The NT display driver lists its modes
// through the display settings while the mode-list switch escape is on, and reports the
// visible view with the view-size escape.
#include <vector>

#include "drv/suite_escapes.h"
#include "modelist.h"
#include "plat/module.h"
#include "suite_helpers.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

constexpr DWORD kHiddenModes = 0x1800000; // display flags of modes the user is not offered

struct ScreenSize {
    int width, height, depth;
};

// The screen as GDI reports it.
ScreenSize Screen() {
    HDC dc = GetDC(0);
    ScreenSize s{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
                 GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES)};
    ReleaseDC(0, dc);
    return s;
}

// The visible view from the driver; false when it does not report it.
bool ViewSize(int* width, int* height) {
    HDC dc = GetDC(0);
    DWORD view = 0;
    bool ok = suite::EscapeSupported(dc, ESC_GET_VIEW_SIZE) &&
              ExtEscape(dc, ESC_GET_VIEW_SIZE, 0, nullptr, sizeof view, reinterpret_cast<LPSTR>(&view)) > 0;
    ReleaseDC(0, dc);
    *width = LOWORD(view);
    *height = HIWORD(view);
    return ok;
}

void SetModeListSwitch(WORD value) {
    HDC dc = GetDC(0);
    if (suite::EscapeSupported(dc, ESC_SET_MODE_LIST_SWITCH))
        ExtEscape(dc, ESC_SET_MODE_LIST_SWITCH, sizeof value, reinterpret_cast<LPCSTR>(&value), 0, nullptr);
    ReleaseDC(0, dc);
}

std::vector<DEVMODEA> DisplayModes() {
    std::vector<DEVMODEA> modes;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &mode); ++index) modes.push_back(mode);
    return modes;
}

// The virtual shapes that other modes of the entry's depth give, and whether the entry is
// the current view. A panel as wide as the entry rounded up to whole 128-pixel steps counts
// as double width.
uint16_t EntryFlags(const ResolutionEntry& e, const std::vector<DEVMODEA>& modes, int viewWidth, int viewHeight) {
    uint16_t flags = 0;
    for (const DEVMODEA& m : modes) {
        if ((int)m.dmBitsPerPel != e.depth) continue;
        if (e.width == viewWidth && e.height == viewHeight) flags |= RESOLUTION_CURRENT_NT;
        const int w = (int)m.dmPelsWidth, h = (int)m.dmPelsHeight;
        const bool doubleWidth = w == 2 * e.width || w == e.width + 128 * (e.width / 128);
        if (h == e.height && doubleWidth) flags |= RESOLUTION_DOUBLE_WIDTH;
        else if (w == e.width && h == 2 * e.height) flags |= RESOLUTION_DOUBLE_HEIGHT;
    }
    return flags;
}

} // namespace

WINEXPORT int WINAPI GetCurrentMonitorResolution(ResolutionEntry* entry);

WINEXPORT DWORD WINAPI GetResolutions(ResolutionEntry* entries, int capacity, void*, int) {
    SetModeListSwitch(1);
    const std::vector<DEVMODEA> modes = DisplayModes();
    int count = 0;
    for (size_t index = 0; entries && index < modes.size(); ++index) {
        const DEVMODEA& m = modes[index];
        if ((m.dmDisplayFlags & kHiddenModes) || m.dmPelsWidth < 640 || m.dmPelsHeight < 480) continue;
        if (count >= capacity) break;
        const ResolutionEntry entry{(uint16_t)index, (int16_t)m.dmPelsWidth, (int16_t)m.dmPelsHeight,
                                    (int16_t)m.dmBitsPerPel, 0};
        bool known = false;
        for (int i = 0; i < count && !known; ++i) {
            const ResolutionEntry& e = entries[i];
            known = e.width == entry.width && e.height == entry.height && e.depth == entry.depth;
        }
        if (!known) entries[count++] = entry;
    }
    ResolutionEntry view{};
    GetCurrentMonitorResolution(&view);
    for (int i = 0; i < count; ++i) entries[i].flags = EntryFlags(entries[i], modes, view.width, view.height);
    SetModeListSwitch(0);
    return (DWORD)count << 16;
}

WINEXPORT int WINAPI GetCurrentMonitorResolution(ResolutionEntry* entry) {
    if (!entry) return 1;
    const ScreenSize screen = Screen();
    int width, height;
    if (!ViewSize(&width, &height)) {
        width = screen.width;
        height = screen.height;
    }
    entry->width = (int16_t)width;
    entry->height = (int16_t)height;
    entry->depth = (int16_t)screen.depth;
    return 1;
}

WINEXPORT int WINAPI GetCurrentVirtualResolution(VirtualSize* size) {
    if (!size) return 1;
    const ScreenSize screen = Screen();
    int width, height;
    const bool panned = ViewSize(&width, &height) && (width < screen.width || height < screen.height);
    *size = panned ? VirtualSize{(int16_t)screen.width, (int16_t)screen.height} : VirtualSize{0, 0};
    return 1;
}

WINEXPORT int WINAPI ChangeDriver(DWORD switchValue, DWORD, DWORD) {
    SetModeListSwitch(switchValue ? 1 : 0);
    return 1;
}

WINEXPORT int WINAPI GetResErrorMessage(LPSTR, int) { return 1; }

WINEXPORT int WINAPI WEP(int) { return 1; }

DECLARE_MODULE("modesnt.DLL", nullptr, MODULE_EXPORT_FN(MODELIST_ORD_GETRESOLUTIONS, GetResolutions),
               MODULE_EXPORT_FN(MODELIST_ORD_GETCURRENTMONITORRESOLUTION, GetCurrentMonitorResolution),
               MODULE_EXPORT_FN(MODELIST_ORD_GETCURRENTVIRTUALRESOLUTION, GetCurrentVirtualResolution),
               MODULE_EXPORT_FN(MODELIST_ORD_CHANGEDRIVER, ChangeDriver),
               MODULE_EXPORT_FN(MODELIST_ORD_GETRESERRORMESSAGE, GetResErrorMessage),
               MODULE_EXPORT_FN(MODELIST_ORD_WEP, WEP))
