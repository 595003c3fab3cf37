// The monitor page's rate engine: the timing library binding, the driver's current and
// allowed rates, the rates offered (the refresh table and the VESA rule), and applying a rate
// through the timing library, a display-mode change and the Windows 95 driver's own lists.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "monitor.h"
#include "suite_helpers.h"
#include "text_format.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace monitor {

// Holds both loaded modules and every bound entry point. The wrappers below test each pointer, so
// before binding or after unbinding they return 0 and do nothing.
TimingLibrary g_timing;
// State shared by this page: current, minimum and maximum rates, the value behind each list entry,
// and preferReEnable. The test pattern also reads current from here.
Rates g_rates;

namespace {

// vesa and inRange are rewritten by UpdateTableFlags for the present width and range.
struct RefreshRow {
    int16_t rate;
    UINT control;
    int32_t vesa;
    int32_t inRange;
};
// The last row (100 Hz) is never offered: no width counts it as a VESA rate.
RefreshRow g_table[] = {{56, 219, 1, 0}, {60, 220, 1, 0}, {65, 221, 1, 0}, {70, 222, 1, 0}, {72, 223, 1, 0},
                        {75, 225, 1, 0}, {80, 227, 1, 0}, {85, 228, 1, 0}, {90, 229, 1, 0}, {100, 230, 1, 0}};
// 10 rows minus one gives 9, so every loop over the table stops before the 100 Hz row.
constexpr int kUsedRows = sizeof g_table / sizeof g_table[0] - 1;

// The nominal rate shown for what the driver really runs, per desktop width.
struct ShownRow {
    int16_t width, shown;
    double actual;
};
// Matches are exact. For example, width 800 with an actual 60.3 is shown as 60, and a chosen 72 at
// width 800 is run as 72.2.
constexpr ShownRow kShown[] = {{640, 72, 72.8}, {800, 60, 60.3}, {800, 72, 72.2}, {1600, 65, 65.5}};

// The slot is written even when the name is missing, so it is then null.
template <class F>
bool Bind(HMODULE m, const char* name, F* slot) {
    *slot = reinterpret_cast<F>(GetProcAddress(m, name));
    return *slot != nullptr;
}

} // namespace

// ---- binding ----------------------------------------------------------------------------------

BOOL BindTimingLibrary() {
    char board[64], hardware[MAX_PATH], sync[MAX_PATH];
    // The board name picks the subkey under kCorvaneKey that names both libraries.
    suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_READ, "Board Name", board, sizeof board);
    const std::string key = std::string(suite::kCorvaneKey) + "\\" + board;
    suite::ReadMachineString(key.c_str(), KEY_READ, "Hardware Information", hardware, sizeof hardware);
    // Only the sync library is required. An empty hardware entry just leaves no hardware module.
    if (!suite::ReadMachineString(key.c_str(), KEY_READ, "Sync Library", sync, sizeof sync)) return FALSE;
    g_timing.hardware = hardware[0] ? LoadLibraryA(hardware) : 0;
    g_timing.timing = LoadLibraryA(sync);
    // Unbinding here frees the hardware module already loaded.
    if (!g_timing.timing) {
        UnbindTimingLibrary();
        return FALSE;
    }
    HMODULE m = g_timing.timing;
    // All eighteen are the library's contract, even those the page never calls.
    static const char* const kOthers[] = {"DeriveVertRefreshRate", "GetDefaultRefresh", "GetMaxBoardRes",
                                          "IncreaseRefreshRateBy", "IsResSupported",   "MoveScreenLeft",
                                          "MoveScreenUp",          "RestoreScreenPosition", "SetMaxRes"};
    // The chain stops at the first missing name. Pointers bound before it stay set until
    // UnbindTimingLibrary clears them.
    bool ok = Bind(m, "InitBoardValues", &g_timing.InitBoardValues) && Bind(m, "CleanUpBoard", &g_timing.CleanUpBoard) &&
              Bind(m, "CalcHorzRefreshRate", &g_timing.CalcHorzRefreshRate) &&
              Bind(m, "SetRefreshRate", &g_timing.SetRefreshRate) &&
              Bind(m, "ConfigureNewRefresh", &g_timing.ConfigureNewRefresh) &&
              Bind(m, "UpdateCurrentMode", &g_timing.UpdateCurrentMode) &&
              Bind(m, "SaveModifiedValues", &g_timing.SaveModifiedValues) &&
              Bind(m, "GetLumetraZoom", &g_timing.GetLumetraZoom) && Bind(m, "PreferReEnable", &g_timing.PreferReEnable);
    // These names are only checked to be present, not stored.
    for (const char* name : kOthers) ok = ok && GetProcAddress(m, name) != nullptr;
    if (!ok) UnbindTimingLibrary();
    return ok;
}

void UnbindTimingLibrary() {
    if (g_timing.timing) FreeLibrary(g_timing.timing);
    if (g_timing.hardware) FreeLibrary(g_timing.hardware);
    // Value-initialising clears every handle and pointer, so the wrappers fall back to their
    // defaults.
    g_timing = TimingLibrary{};
}

short InitBoardValues() { return g_timing.InitBoardValues ? g_timing.InitBoardValues() : 0; }
void CleanUpBoard() {
    if (g_timing.CleanUpBoard) g_timing.CleanUpBoard();
}
double CalcHorzRefreshRate(double v) { return g_timing.CalcHorzRefreshRate ? g_timing.CalcHorzRefreshRate(v) : 0.0; }
short ConfigureNewRefresh(double r) { return g_timing.ConfigureNewRefresh ? g_timing.ConfigureNewRefresh(r) : 0; }
short SaveModifiedValues(short v) { return g_timing.SaveModifiedValues ? g_timing.SaveModifiedValues(v) : 0; }
// DesktopWidth and DesktopHeight ask GetLumetraZoom with 2 and 3, and give 0 when it is not bound.
WORD DesktopWidth() { return g_timing.GetLumetraZoom ? g_timing.GetLumetraZoom(2) : 0; }
static WORD DesktopHeight() { return g_timing.GetLumetraZoom ? g_timing.GetLumetraZoom(3) : 0; }

// ---- rates ---------------------------------------------------------------------------------------

double ReadCurrentRefresh() {
    uint32_t reply[2] = {0, 0};
    // A negative escape result means failure, and 0 is returned then, not 60.
    if (suite::ScreenEscape(ESC_GET_VERTICAL_REFRESH, 0, nullptr, sizeof reply, reply) < 0) return 0;
    // The current rate is the high word of the first reply word. Anything below 60, such as 56, is
    // reported as 60.
    const int rate = HIWORD(reply[0]);
    return rate < 60 ? 60.0 : rate;
}

// The range defaults to 60–150 Hz. The maximum comes from the low word of the same escape reply.
void ReadRefreshRange() {
    g_rates.minimum = 60.0;
    g_rates.maximum = 150.0;
    uint32_t reply[2] = {0, 0};
    if (suite::ScreenEscape(ESC_GET_VERTICAL_REFRESH, 0, nullptr, sizeof reply, reply) >= 0)
        g_rates.maximum = LOWORD(reply[0]);
    // The range is widened to hold the current rate. With current 85 and a maximum of 75, the
    // maximum becomes 85. A current of 0 leaves the minimum at 60.
    if (g_rates.current > g_rates.maximum) g_rates.maximum = g_rates.current;
    if (g_rates.current < g_rates.minimum && g_rates.current > 0) g_rates.minimum = g_rates.current;
}

// 60, 75 and 85 count at every width. 72 counts only below 1024, so 72 at 1024 is false. 70 at
// 1280 is false.
bool IsVesaRate(int rate, int width) {
    switch (rate) {
    case 60:
    case 75:
    case 85: return true;
    case 72: return width < 1024;
    case 70: return width == 1024 || width == 1152 || width == 1600;
    case 65:
    case 80: return width == 1600;
    }
    return false;
}

// The casts truncate, so a maximum of 72.8 admits 72 but not 73.
static bool InRange(int rate) { return (int)g_rates.minimum <= rate && rate <= (int)g_rates.maximum; }

void UpdateTableFlags() {
    const int w = DesktopWidth();
    for (int i = 0; i < kUsedRows; ++i) {
        g_table[i].vesa = IsVesaRate(g_table[i].rate, w);
        g_table[i].inRange = InRange(g_table[i].rate);
    }
}

// Without an exact table match the rate is rounded half up: 59.94 gives 60, and 72.5 gives 73.
int ShownRate(double actual, int width) {
    for (const ShownRow& r : kShown)
        if (r.width == width && r.actual == actual) return r.shown;
    return (int)(actual + 0.5);
}

double ActualRate(double nominal, int width) {
    for (const ShownRow& r : kShown)
        if (r.width == width && r.shown == nominal) return r.actual;
    return nominal;
}

// itemValues is filled in the same order as the LB_ADDSTRING calls, one value per entry.
void FillRefreshList(HWND list, double current) {
    if (!list) return;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    g_rates.itemValues.clear();
    const int w = DesktopWidth();
    const int shown = ShownRate(current, w);
    char text[64];
    // A rate that is not VESA at this width gets a Custom first entry with one decimal, such as
    // "66.0Hz (Custom)", and that entry is selected.
    if (!IsVesaRate(shown, w)) {
        suite::FormatDecimal(current, text, 10, 1);
        strcat(text, "Hz (Custom)");
        int item = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text);
        g_rates.itemValues.push_back(current);
        SendMessageA(list, LB_SETCURSEL, item, 0);
    }
    for (int i = 0; i < kUsedRows; ++i) {
        const int rate = g_table[i].rate;
        // This tests the range and the VESA rule directly rather than the table's flags. A VESA
        // current rate outside the range therefore gets no entry and no selection.
        if (!InRange(rate) || !IsVesaRate(rate, w)) continue;
        snprintf(text, sizeof text, "%dHz VESA", rate);
        int item = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text);
        g_rates.itemValues.push_back(rate);
        if (rate == shown) SendMessageA(list, LB_SETCURSEL, item, 0);
    }
}

int ApplyRefreshRate(HWND window, double rate) {
    static bool running = false;
    // The test's dialogs pump messages, so a second request arriving meanwhile returns 0 instead
    // of starting another test.
    if (running) return 0;
    running = true;
    // preferReEnable picks the path SetRefreshNow takes. It is 1 when the library lacks
    // PreferReEnable.
    g_rates.preferReEnable = g_timing.PreferReEnable ? g_timing.PreferReEnable(0) : 1;
    // The rate is rounded to tenths: 72.26 becomes (72.31×10 = 723.1), truncated to 723, giving
    // 72.3.
    const double rounded = (double)(int64_t)((rate + 0.05) * 10) * 0.1;
    const int result = RunRefreshTest(window, rounded, g_rates.current);
    running = false;
    return result;
}

void SetRefreshNow(double rate, bool final) {
    // With preferReEnable zero, only the library's SetRefreshRate runs. There is no mode change
    // and no list update.
    if (!g_rates.preferReEnable) {
        if (g_timing.SetRefreshRate) g_timing.SetRefreshRate(rate);
        return;
    }
    HWND resident = (HWND)(ULONG_PTR)GetLumetraLong(LONG_RESIDENT_WINDOW);
    // The resident window is notified only when the zoom level is nonzero and the handle is still
    // a window.
    if (GetLumetraWord(WORD_ZOOM_LEVEL) && resident && IsWindow(resident))
        SendMessageA(resident, GetLumetraLong(LONG_MSG_ZOOM_REINIT), 0, 0);
    short v = g_timing.UpdateCurrentMode ? g_timing.UpdateCurrentMode(rate) : 0;
    // On the final call, ConfigureNewRefresh's result replaces UpdateCurrentMode's result as the
    // value saved.
    if (final) v = ConfigureNewRefresh(rate);
    SaveModifiedValues(v);
    // The rate is rounded to whole hertz: 72.8 gives 728.5, then 728, then 72; 59.96 gives 600.1,
    // then 600, then 60.
    const int whole = (int)(int64_t)(rate * 10 + 0.5) / 10;
    DEVMODEA mode{};
    mode.dmSize = 156;
    // This starts from the current settings, then takes depth and size from the screen DC.
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    HDC dc = GetDC(0);
    mode.dmDisplayFrequency = (DWORD)whole;
    mode.dmBitsPerPel = (DWORD)(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES));
    mode.dmPelsWidth = (DWORD)GetDeviceCaps(dc, HORZRES);
    mode.dmPelsHeight = (DWORD)GetDeviceCaps(dc, VERTRES);
    ReleaseDC(0, dc);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    // This runs before ChangeDisplaySettingsA, so the driver's lists already hold the rate when
    // the mode changes.
    UpdateDriverRefreshLists(whole);
    ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY);
}

// ---- the Windows 95 driver's lists --------------------------------------------------------------

static bool IsItem(const char* list, const char* rate) {
    // Items are split at commas or spaces and compared case-insensitively at full length. "60,72,
    // 75" holds "72", but "720" does not match "72".
    const size_t n = strlen(rate);
    for (const char* p = list; *p;) {
        const char* end = p + strcspn(p, ", ");
        if ((size_t)(end - p) == n && strncasecmp(p, rate, n) == 0) return true;
        p = *end ? end + 1 : end;
    }
    return false;
}

// The rate goes before the first larger item: "60,75" with 72 becomes "60,72,75", and an empty
// list becomes "72". Items are rewritten through atoi, so "60, 75" becomes "60,75". On overflow
// the list is left unchanged and false is returned.
bool MergeRefreshList(char* list, int size, int rate) {
    char text[16];
    snprintf(text, sizeof text, "%d", rate);
    if (IsItem(list, text)) return true;
    std::string merged;
    bool placed = false;
    for (const char* p = list; *p;) {
        const int item = atoi(p);
        if (!placed && item > rate) {
            merged += (merged.empty() ? "" : ",") + std::string(text);
            placed = true;
        }
        merged += (merged.empty() ? "" : ",") + std::to_string(item);
        p = strchr(p, ',');
        if (!p) break;
        ++p;
    }
    if (!placed) merged += (merged.empty() ? "" : ",") + std::string(text);
    // The driver reads its lists into 256 bytes: a longer list would be cut there.
    if ((int)merged.size() + 1 > size) return false;
    strcpy(list, merged.c_str());
    return true;
}

// A list of the driver as stored: missing (or empty), read whole, or there but not readable
// whole into the driver's 256 bytes or not text. What is there but not whole is left alone.
enum class Stored { Missing, Whole, Unreadable };

// A missing value or zero bytes gives Missing. A read rejected by suite::EndRegistryText, or a
// value of a type other than REG_SZ, gives Unreadable. Both cases leave the buffer empty.
static Stored ReadValue(HKEY key, const char* name, char* buffer, DWORD size) {
    DWORD type = 0, got = size;
    const LSTATUS e = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got);
    if (e == ERROR_FILE_NOT_FOUND || (e == ERROR_SUCCESS && got == 0)) {
        buffer[0] = 0;
        return Stored::Missing;
    }
    if (!suite::EndRegistryText(e, buffer, got, size) || type != REG_SZ) {
        buffer[0] = 0;
        return Stored::Unreadable;
    }
    return Stored::Whole;
}

static void WriteText(HKEY key, const char* name, const char* text) {
    // The stored size includes the terminating zero.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text) + 1);
}

static void UpdateModeKey(const char* driver, int depth, int rate) {
    const int w = DesktopWidth(), h = DesktopHeight();
    char path[400], reference[400];
    // For depth 16 at 1024×768 the path is "<driver>\MODES\16\1024,768". The reference is always
    // the 8-bit key of the same size.
    snprintf(path, sizeof path, "%s\\MODES\\%d\\%d,%d", driver, depth, w, h);
    snprintf(reference, sizeof reference, "%s\\MODES\\8\\%d,%d", driver, w, h);
    HKEY mode;
    // Without the mode key nothing is written, not even RefreshRate.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &mode) != ERROR_SUCCESS) return;
    char text[16];
    snprintf(text, sizeof text, "%d", rate);
    WriteText(mode, "RefreshRate", text);
    char list[256], initial[256];
    HKEY ref;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, reference, 0, KEY_ALL_ACCESS, &ref) == ERROR_SUCCESS) {
        // The reference's default list is copied to its Initial only while Initial is missing, so
        // the first list seen is kept.
        if (ReadValue(ref, "", list, sizeof list) == Stored::Whole &&
            ReadValue(ref, "Initial", initial, sizeof initial) == Stored::Missing)
            WriteText(ref, "Initial", list);
        const Stored current = ReadValue(mode, "", list, sizeof list);
        // Only the statuses are used here; list is overwritten by both reads.
        const Stored first = ReadValue(mode, "Initial", list, sizeof list);
        const bool unreadable = current == Stored::Unreadable || first == Stored::Unreadable;
        // A missing default or Initial in the mode key is seeded from the reference's Initial,
        // unless either value is unreadable.
        if (!unreadable && (current == Stored::Missing || first == Stored::Missing) &&
            ReadValue(ref, "Initial", initial, sizeof initial) == Stored::Whole) {
            WriteText(mode, "", initial);
            WriteText(mode, "Initial", initial);
        }
        RegCloseKey(ref);
    }
    // The default list is rebuilt from Initial plus this one rate, so a rate merged earlier is
    // dropped. If the merge overflows, Initial alone is written back.
    if (ReadValue(mode, "Initial", list, sizeof list) == Stored::Whole &&
        ReadValue(mode, "", initial, sizeof initial) != Stored::Unreadable) {
        MergeRefreshList(list, sizeof list, rate);
        WriteText(mode, "", list);
    }
    RegCloseKey(mode);
}

void UpdateDriverRefreshLists(int rate) {
    const DWORD version = GetVersion();
    // A set high bit marks the Windows 9x family. Only major version 4 with minor 0 or 10 goes on.
    if (!(version & 0x80000000u) || LOBYTE(version) != 4) return;
    const int minor = HIBYTE(LOWORD(version));
    if (minor != 0 && minor != 10) return;
    char raw[256] = {0}, driver[256] = {0};
    if (!suite::GetDriverRegistryKey(raw, sizeof raw)) return;
    // The driver key is taken from raw only as far as suite::CopyUpToComma copies it.
    suite::CopyUpToComma(raw, sizeof driver, driver);
    if (minor == 0) {
        // Minor version 0 updates all five depth keys. Minor 10 updates only the depth in use,
        // with 15 filed under 16.
        for (int depth : {8, 15, 16, 24, 32}) UpdateModeKey(driver, depth, rate);
        return;
    }
    HDC dc = GetDC(0);
    int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(0, dc);
    UpdateModeKey(driver, depth == 15 ? 16 : depth, rate);
}

} // namespace monitor
