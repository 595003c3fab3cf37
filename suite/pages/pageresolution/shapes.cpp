// The resolution page's services beside its lists: the restart question, the system fonts'
// association with a dots-per-inch value, the virtual-desktop shapes with their names and
// preview, and the locale tests.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "resolution.h"
#include "restart.h"
#include "win32/gdi.h"

// The virtual sizes behind the desktop list's items, rebuilt by BuildVirtualList for each entry.
// Slot 0 is always {0, 0}, the flat desktop, and unused slots are zeroed so that they also read as
// flat.
VirtualSize g_slots[4];
const char kPreviewClass[] = "DrawSize";

namespace {

// Under HKEY_LOCAL_MACHINE; OpenFontSize appends the DPI text and a part, e.g. dpi 120 and "User"
// give "...\FontSize\120\User".
constexpr const char* kFontSizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\FontSize";

// kFlat to kGrand are 0 to 3 and index kFirst in DrawVirtualPreview and kNames in
// VirtualShapeName; kNoShape makes both do nothing.
enum Shape { kNoShape = -1, kFlat, kSkyline, kPanorama, kGrand };

// The shape a slot gives the entry, by the tests of its name.
Shape SlotShape(const ResolutionEntry& entry, int slot) {
    // The mask keeps any slot number inside the four entries of g_slots.
    const VirtualSize& v = g_slots[slot & 3];
    if (v.width == 0 || v.height == 0) return kFlat;
    // Same width: a taller slot is a skyline, e.g. entry 640x480 with slot 640x960; the same or a
    // lower height is no shape.
    if (v.width == entry.width) return v.height > entry.height ? kSkyline : kNoShape;
    // Wider: the same height is a panorama (1280x480 for 640x480), a greater one grand
    // (2048x2048); wider but lower falls through to kNoShape.
    if (v.width > entry.width) {
        if (v.height == entry.height) return kPanorama;
        if (v.height > entry.height) return kGrand;
    }
    return kNoShape;
}

// Copies each value of `from` into `to` with name and data exchanged (`write`), or deletes
// from `to` the value each one names (not `write`).
void CopyExchanged(HKEY from, HKEY to, bool write) {
    // The loop ends at the first index RegEnumValueA does not answer with ERROR_SUCCESS, which
    // also happens for a name or data longer than 80 bytes, so the copy stops at such a value.
    for (DWORD index = 0;; ++index) {
        char name[80], data[80];
        // Reset every pass, because RegEnumValueA overwrites the sizes with the lengths it
        // returned.
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(from, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
            ERROR_SUCCESS)
            break;
        // The data of a REG_SZ value is not always terminated within its length.
        data[dataSize < sizeof data ? dataSize : sizeof data - 1] = 0;
        // E.g. a value "a" with data "b" in `from` becomes value "b" with data "a" in `to`.
        if (write)
            RegSetValueExA(to, data, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), (DWORD)strlen(name));
        else
            RegDeleteValueA(to, data);
    }
}

// Returns 0 when the key cannot be opened; a non-zero key is the caller's to close.
HKEY OpenFontSize(const char* dpi, const char* part) {
    char path[200];
    snprintf(path, sizeof path, "%s\\%s\\%s", kFontSizeKey, dpi, part);
    HKEY key = 0;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS ? key : 0;
}

void WriteDpiSettings(int dpi) {
    HKEY settings = 0;
    // When the key does not open, `settings` stays 0 and every write below is skipped.
    RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_ALL_ACCESS, &settings);
    char text[16];
    snprintf(text, sizeof text, "%d", dpi);
    for (const char* name : {"DPILogicalX", "DPILogicalY", "DPIPhysicalX", "DPIPhysicalY"})
        if (settings)
            RegSetValueExA(settings, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text) + 1);
    // The System list of the new DPI, looked up by the same decimal text that was just written.
    HKEY system = OpenFontSize(text, "System");
    if (settings && system) CopyExchanged(system, settings, true);
    if (system) RegCloseKey(system);
    if (settings) RegCloseKey(settings);
}

// Removes the fonts named by the current DPI's User list and then adds those of the new DPI's
// list.
void SwitchFontSizeFonts(int dpi) {
    HKEY fonts = 0;
    RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Fonts", 0, KEY_ALL_ACCESS, &fonts);
    char oldDpi[16], newDpi[16];
    // The old DPI is what the screen reports now; the registry writes of WriteDpiSettings do not
    // change it.
    snprintf(oldDpi, sizeof oldDpi, "%d", GetScreenDpi());
    snprintf(newDpi, sizeof newDpi, "%d", dpi);
    HKEY oldUser = OpenFontSize(oldDpi, "User"), newUser = OpenFontSize(newDpi, "User");
    // Deleting before adding means a name on both lists ends up with the new DPI's entry.
    if (fonts && oldUser) CopyExchanged(oldUser, fonts, false);
    if (fonts && newUser) CopyExchanged(newUser, fonts, true);
    for (HKEY k : {fonts, oldUser, newUser})
        if (k) RegCloseKey(k);
}

// Draws the whole bitmap with `rop`; its size and position are converted from device to logical
// units, so x and y are pixels under any mapping mode of `dc`.
void BlitBitmap(HDC dc, HBITMAP bitmap, int x, int y, DWORD rop) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    POINT size{info.bmWidth, info.bmHeight}, at{x, y}, origin{0, 0};
    DPtoLP(dc, &size, 1);
    DPtoLP(dc, &at, 1);
    DPtoLP(memory, &origin, 1);
    BitBlt(dc, at.x, at.y, size.x, size.y, memory, origin.x, origin.y, rop);
    // The old object is restored before DeleteDC so that the caller can delete the bitmap
    // afterwards.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Three layers: the shape's own bitmap at offset 15, then one combined with SRCPAINT and one with
// SRCAND at offset 5.
void DrawVirtualPreview(HDC dc, const ResolutionEntry& entry, int slot) {
    static const UINT kFirst[] = {107, 115, 113, 106};
    const Shape shape = SlotShape(entry, slot);
    if (shape == kNoShape) return;
    const struct {
        UINT id;
        int at;
        DWORD rop;
    } kDraws[] = {{kFirst[shape], 15, MERGECOPY}, {109, 5, SRCPAINT}, {108, 5, SRCAND}};
    for (const auto& d : kDraws) {
        HBITMAP bitmap = LoadBitmapA(PageModule(), MAKEINTRESOURCEA(d.id));
        // A handle below 32 counts as a failed load; that layer is skipped and the others are
        // still drawn.
        if ((UINT_PTR)bitmap < 32) continue;
        BlitBitmap(dc, bitmap, d.at, d.at, d.rop);
        DeleteObject(bitmap);
    }
}

bool LocaleIn(std::initializer_list<WORD> ids) {
    // Only the language part of the system default locale is compared.
    const WORD lcid = LOWORD(GetSystemDefaultLCID());
    for (WORD id : ids)
        if (id == lcid) return true;
    return false;
}

} // namespace

void AskRestartWindows(HWND window) {
    char text[256], caption[256];
    PageString(3344, text, sizeof text);
    PageString(3345, caption, sizeof caption);
    // Only the Yes answer goes on to the restart.
    if (MessageBoxA(window, text, caption, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
    static const char* const kPrograms[] = {"RESTART.EXE", "MODEBOOT95.EXE"};
    // The resolution library has no pointer of its own for the wait: the hourglass.
    suite::RestartWithPrograms(kPrograms, 2, true, 0, (UINT)(UINT_PTR)IDC_WAIT);
}

// Registry settings first, then the font lists; the result is 1 whatever the registry calls
// returned.
int SetFontDpi(int dpi) {
    WriteDpiSettings(dpi);
    SwitchFontSizeFonts(dpi);
    return 1;
}

int GetScreenDpi(void) {
    HDC dc = GetDC(GetDesktopWindow());
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(GetDesktopWindow(), dc);
    return dpi;
}

// Slot 0 is flat; then each set flag bit n, from 0 to 2, adds shapes[n]. E.g. 800x600 with bits 0
// and 1 gives {0,0}, {800,1200}, {1600,600}, and the result 3. The count is 1 to 4.
int BuildVirtualList(HWND list, const ResolutionEntry& e) {
    const VirtualSize shapes[3] = {
        {e.width, (int16_t)(2 * e.height)}, {(int16_t)(2 * e.width), e.height}, {2048, 2048}};
    // The NT library marks the current view with bit 2, which is no desktop shape there.
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    const bool nt = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    // Other platforms keep the low three bits, so the 2048x2048 shape is offered only there.
    const int flags = e.flags & (nt ? RESOLUTION_DOUBLE_HEIGHT | RESOLUTION_DOUBLE_WIDTH : 7);
    int built = 0;
    g_slots[built++] = VirtualSize{0, 0};
    for (int bit = 0; bit < 3; ++bit)
        if (flags & (1 << bit)) g_slots[built++] = shapes[bit];
    for (int i = built; i < 4; ++i) g_slots[i] = VirtualSize{0, 0};
    // The items carry their names, so that the list sorts them as it shows them, and their
    // slots as data.
    for (int slot = 0; slot < built; ++slot) {
        char name[80];
        VirtualShapeName(e, slot, name, sizeof name, list);
        const LRESULT item = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
        // LB_ADDSTRING returns the sorted position, so the data is set on that item and not on
        // index `slot`.
        SendMessageA(list, LB_SETITEMDATA, (WPARAM)item, slot);
    }
    return built;
}

// Selects the first slot whose width and height each equal, or are half of, the screen's; e.g. a
// 1600x600 screen picks {1600,600} among the slots above. With no match slot 0 is selected; its
// {0,0} never matches.
int FillVirtualList(HWND dialog, const ResolutionEntry& entry) {
    HWND list = GetDlgItem(dialog, IDC_DESKTOP_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const int built = BuildVirtualList(list, entry);
    HDC dc = GetDC(0);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(0, dc);
    int selected = 0;
    for (int i = 0; i < built; ++i) {
        const int w = g_slots[i].width, h = g_slots[i].height;
        if ((width == w || width == 2 * w) && (height == h || height == 2 * h)) {
            selected = i;
            break;
        }
    }
    // Taken before the selection changes and handed to RepaintList afterwards.
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    SelectSlotItem(list, selected);
    RepaintList(list, (int)top);
    return selected;
}

// When no item carries `slot` as its data, the selection is left as it was.
void SelectSlotItem(HWND list, int slot) {
    // The list is sorted by the shapes' names: an item's place is not its slot.
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item)
        if (SendMessageA(list, LB_GETITEMDATA, (WPARAM)item, 0) == slot) {
            SendMessageA(list, LB_SETCURSEL, (WPARAM)item, 0);
            return;
        }
}

// Writes nothing and returns 0 when the buffer is under 20 bytes; otherwise the length written. A
// flat slot gets page string 341, a slot without a shape an empty string; kNames[0] is never read
// because flat is handled first.
int VirtualShapeName(const ResolutionEntry& entry, int slot, char* buffer, int size, HWND window) {
    if (size < 20) return 0;
    static const char* const kNames[] = {nullptr, "'Skyline'(TM)", "'Panorama'(TM)", "'Grand'"};
    const Shape shape = SlotShape(entry, slot);
    if (shape == kFlat)
        PageString(341, buffer, size);
    else
        snprintf(buffer, (size_t)size, "%s", shape == kNoShape ? "" : kNames[shape]);
    return (int)strlen(buffer);
}

BOOL SameVirtualSize(const VirtualSize& a, const VirtualSize& b) { return a.width == b.width && a.height == b.height; }

// 1 when the system language is one of the eight listed ids, else 0.
BOOL IsFarEastLocale(void) {
    return LocaleIn({1041, 1042, 2066, 1028, 2052, 3076, 4100, 1054}) ? 1 : 0;
}

// Handles only WM_PAINT: a light gray background, the look's surface when it supplies one, then
// the selected mode's shape for the selected slot.
LRESULT CALLBACK PreviewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcA(window, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT rc;
    GetClientRect(window, &rc);
    FillRect(dc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    if (g_look.DrawSurfaceArea) g_look.DrawSurfaceArea(dc, &rc);
    // The bound keeps the modes index inside the table; the slot needs no check because SlotShape
    // masks it.
    if (g_res.selectedMode < RES_MODE_CAPACITY)
        DrawVirtualPreview(dc, g_res.modes[g_res.selectedMode], g_res.selectedSlot);
    EndPaint(window, &ps);
    return 0;
}
