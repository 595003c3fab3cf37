// The hardware and driver families of texts.
#include <cstdio>
#include <cstring>

#include "board_state.h"
#include "boardinfont.h"
#include "drv/suite_escapes.h"
#include "suite_helpers.h"
#include "suite_text.h"
#include "win32/gdi.h"
#include "win32/user.h"

using namespace bi;

namespace {

// Labels of the caller's string table.
const UINT kHardwareLabels[] = {2818, 785, 784, 810, 787};
// String-table ids that GetDriverLabel returns. The Virtual label can only be reached when
// DriverItemAt includes the Virtual row, which it does only for a recognised driver.
constexpr UINT kLabelCurrentMode = 345, kLabelVirtual = 346, kLabelDriverVersion = 807, kLabelDiskVersion = 852;

// Words of the caller's string table.
constexpr UINT kTextMemory = 2819;   // "#P1 Megabytes #P2"
// BusWidth puts the decimal bus width in place of #P1 through SubstituteParameters.
constexpr UINT kTextBusWidth = 811;  // "#P1 Bits"
constexpr UINT kTextColors = 304;    // "Colors"
// VirtualResolution shows this text when the view fills the whole screen or GDI reports a 0 x 0
// screen.
constexpr UINT kTextNonVirtual = 341;
// DriverVersion uses this when neither the GETTECHNOLOGY escape nor SYSTEM.INI gives any text.
constexpr UINT kTextNotAvailable = 291;
// DiskVersion uses this when the product folder is unknown or DISKLABEL.TXT gives no text.
constexpr UINT kTextNotFound = 292;

// None stands for an index outside the current row count, so the label and the string for that
// index both come out empty.
enum class DriverItem { CurrentMode, Virtual, DriverVersion, DiskVersion, None };

// Maps a caller's row index to an item, so labels and strings stay in step with
// GetDriverStringTotal. A recognised driver has four rows; otherwise Virtual is skipped and index
// 1 means DriverVersion, for example.
DriverItem DriverItemAt(int item) {
    static const DriverItem kRecognised[] = {DriverItem::CurrentMode, DriverItem::Virtual, DriverItem::DriverVersion,
                                             DriverItem::DiskVersion};
    static const DriverItem kOther[] = {DriverItem::CurrentMode, DriverItem::DriverVersion, DriverItem::DiskVersion};
    if (S().driverRecognised) return item >= 0 && item < 4 ? kRecognised[item] : DriverItem::None;
    return item >= 0 && item < 3 ? kOther[item] : DriverItem::None;
}

const char* Colours(int depth) {
    switch (depth) {
    case 1: return "2";
    case 4: return "16";
    case 8: return "256";
    case 15: return "32,768";
    case 16: return "65,536";
    case 24:
    case 32: return "16,777,216";
    default: return "??";
    }
}

struct Screen {
    int width, height, depth;
};

// Depth is bits per pixel times planes; for example, 8 bits on 1 plane gives 8.
Screen ScreenOf(HDC dc) {
    return Screen{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
                  GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES)};
}

// The visible view from ESC_GET_VIEW_SIZE; false when the driver does not answer it.
bool ViewOf(HDC dc, int* width, int* height) {
    // On an unsupported escape the outputs are left untouched, so callers preset them to the full
    // screen size.
    if (!suite::EscapeSupported(dc, ESC_GET_VIEW_SIZE)) return false;
    uint32_t view = 0;
    // The reply packs the width in the low word and the height in the high word; for example,
    // 0x03000400 gives 1024 x 768.
    ExtEscape(dc, ESC_GET_VIEW_SIZE, 0, nullptr, sizeof view, reinterpret_cast<LPSTR>(&view));
    *width = LOWORD(view);
    *height = HIWORD(view);
    return true;
}

// "W x H  -  colours", then " " and the caller's "Colors" and "." while room is left.
int ModeText(HMODULE caller, int width, int height, int depth, char* buffer, int size) {
    // snprintf truncates to size; for example, 1024 x 768 at 16 bits gives "1024 x 768  -
    // 65,536", and then " Colors." is added if there is room.
    snprintf(buffer, (size_t)size, "%d x %d  -  %s", width, height, Colours(depth));
    int len = (int)strlen(buffer);
    // A space is appended only when at least one byte is free besides the terminator; LoadStringA
    // then truncates the word to what is left.
    if (len < size - 1) {
        buffer[len++] = ' ';
        buffer[len] = 0;
        LoadStringA(caller, kTextColors, buffer + len, size - len);
        len = (int)strlen(buffer);
        if (len < size - 1) {
            buffer[len++] = '.';
            buffer[len] = 0;
        }
    }
    return len;
}

int CurrentMode(HMODULE caller, char* buffer, int size) {
    HDC dc = GetDC(0);
    Screen screen = ScreenOf(dc);
    int width = screen.width, height = screen.height, depth = screen.depth;
    // An unrecognised driver gets no escapes, so it reports GDI's screen size and depth as they
    // are.
    if (S().driverRecognised) {
        // The driver's view; a driver without it shows the whole screen.
        ViewOf(dc, &width, &height);
        // A 16-bit mode whose driver reports 5-5-5 is shown as depth 15, that is, 32,768 colours.
        if (depth == 16 && suite::EscapeSupported(dc, ESC_IS_555_MODE)) {
            uint16_t is555 = 0;
            ExtEscape(dc, ESC_IS_555_MODE, 0, nullptr, sizeof is555, reinterpret_cast<LPSTR>(&is555));
            if (is555) depth = 15;
        }
    }
    ReleaseDC(0, dc);
    return ModeText(caller, width, height, depth, buffer, size);
}

int VirtualResolution(HMODULE caller, char* buffer, int size) {
    HDC dc = GetDC(0);
    Screen screen = ScreenOf(dc);
    int width = screen.width, height = screen.height;
    ViewOf(dc, &width, &height);
    ReleaseDC(0, dc);
    // When the view equals the screen, which includes a driver without the view escape, there is
    // no virtual desktop. Otherwise the whole desktop is shown, for example "1600 x 1200" for an
    // 800 x 600 view.
    if ((width == screen.width && height == screen.height) || (screen.width == 0 && screen.height == 0))
        return LoadStringA(caller, kTextNonVirtual, buffer, size);
    snprintf(buffer, (size_t)size, "%d x %d", screen.width, screen.height);
    return (int)strlen(buffer);
}

int DriverVersion(HMODULE caller, char* buffer, int size) {
    HDC dc = GetDC(0);
    bool supported = suite::EscapeSupported(dc, GETTECHNOLOGY);
    if (supported) {
        // Zeroing first leaves a reply shorter than the buffer terminated.
        memset(buffer, 0, (size_t)size);
        suite::EscapeText(dc, GETTECHNOLOGY, buffer, size);
    }
    ReleaseDC(0, dc);
    // Without the escape, the name comes from SYSTEM.INI's [boot.description] display.drv entry,
    // with an empty default so the next line can detect a miss.
    if (!supported) GetPrivateProfileStringA("boot.description", "display.drv", "", buffer, (DWORD)size, "SYSTEM.INI");
    if (!buffer[0]) LoadStringA(caller, kTextNotAvailable, buffer, size);
    return (int)strlen(buffer);
}

int DiskVersion(HMODULE caller, char* buffer, int size) {
    char folder[MAX_PATH];
    // GetDiskVersion returns 0 both for a missing file and for an empty read, and either gives the
    // not-found text.
    if (!suite::ProductDirectory(folder, sizeof folder) || !GetDiskVersion(folder, buffer, size))
        LoadStringA(caller, kTextNotFound, buffer, size);
    return (int)strlen(buffer);
}

int MemoryConfiguration(HMODULE caller, char* buffer, int size) {
    char number[16];
    // The size becomes the #P1 parameter, and the type text (at most 9 characters) becomes #P2.
    snprintf(number, sizeof number, "%u", (unsigned)NumberEscape(ESC_GET_MEMORY_SIZE, 0));
    char type[10];
    TextOrUnknown(ESC_GET_MEMORY_TYPE_TEXT, type, sizeof type);
    char pattern[80] = "";
    LoadStringA(caller, kTextMemory, pattern, sizeof pattern);
    char work[40];
    int n = suite::SubstituteParameters(pattern, work, sizeof work, number, type, nullptr, nullptr);
    // The substituted text is built in a 40-byte work buffer and copied with its terminator only
    // if it fits in size. Otherwise the caller gets size-1 X characters; size 8 gives "XXXXXXX".
    if (n < size) {
        memcpy(buffer, work, (size_t)n + 1);
        return n;
    }
    // A text that does not fit is shown as a row of X.
    memset(buffer, 'X', (size_t)size - 1);
    buffer[size - 1] = 0;
    return size - 1;
}

int BusWidth(HMODULE caller, char* buffer, int size) {
    char number[16];
    snprintf(number, sizeof number, "%u", (unsigned)NumberEscape(ESC_GET_BUS_WIDTH, 0));
    char pattern[80] = "";
    LoadStringA(caller, kTextBusWidth, pattern, sizeof pattern);
    // Writes straight into the caller's buffer and returns SubstituteParameters' count.
    return suite::SubstituteParameters(pattern, buffer, size, number, nullptr, nullptr, nullptr);
}

} // namespace

// Matches the five entries of kHardwareLabels and the cases 0-4 of GetHardwareString.
WORD WINAPI GetHardwareStringTotal(void) { return 5; }

UINT WINAPI GetHardwareLabel(int item) {
    // An index outside 0-4 gives label 0.
    return item >= 0 && item < (int)(sizeof kHardwareLabels / sizeof kHardwareLabels[0]) ? kHardwareLabels[item] : 0;
}

int WINAPI GetHardwareString(int item, HMODULE caller, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Clearing first makes an unknown item answer an empty string and length 0.
    buffer[0] = 0;
    switch (item) {
    case 0: TextOrUnknown(ESC_GET_PRODUCT_NAME, buffer, size); break;
    case 1: TextOrUnknown(ESC_GET_PROCESSOR_TEXT, buffer, size); break;
    case 2: return MemoryConfiguration(caller, buffer, size);
    case 3: return BusWidth(caller, buffer, size);
    case 4: TextOrUnknown(ESC_GET_RAMDAC_TEXT, buffer, size); break;
    default: break;
    }
    return (int)strlen(buffer);
}

// Matches the row counts used by DriverItemAt.
WORD WINAPI GetDriverStringTotal(void) { return S().driverRecognised ? 4 : 3; }

UINT WINAPI GetDriverLabel(int item) {
    switch (DriverItemAt(item)) {
    case DriverItem::CurrentMode: return kLabelCurrentMode;
    case DriverItem::Virtual: return kLabelVirtual;
    case DriverItem::DriverVersion: return kLabelDriverVersion;
    case DriverItem::DiskVersion: return kLabelDiskVersion;
    default: return 0;
    }
}

int WINAPI GetDriverString(int item, HMODULE caller, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Cleared so that an index DriverItemAt maps to None leaves an empty string.
    buffer[0] = 0;
    switch (DriverItemAt(item)) {
    case DriverItem::CurrentMode: return CurrentMode(caller, buffer, size);
    case DriverItem::Virtual: return VirtualResolution(caller, buffer, size);
    case DriverItem::DriverVersion: return DriverVersion(caller, buffer, size);
    case DriverItem::DiskVersion: return DiskVersion(caller, buffer, size);
    default: return 0;
    }
}
