// zoomlib95: the zoom library for Windows 95. The mode comes from the Windows 95 driver's
// registry tree; a zoom is programmed into the board's registers through the register
// window the driver hands out, and the driver is told the new level.
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "plat/module.h"
#include "suite_helpers.h"
#include "win32/kernel_thunk.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "zoomlib.h"

namespace {

constexpr const char* kSavedKey = "SOFTWARE\\Corvane\\Lumetra\\Cascade3D Zoom";

// Register offsets in the window.
constexpr WORD kRegIndex = 0x10;     // written 0x20 before the zoom-control byte is used
constexpr WORD kRegControl = 0x14;   // written 0
constexpr WORD kRegCapsEnable = 0x1C; // written 1 before the capability read
constexpr WORD kRegZoom = 0x18;      // the zoom-control byte; as a word the capabilities
constexpr WORD kRegScaled[4] = {0x30, 0x34, 0x38, 0x3C};
constexpr WORD kRegMask = 0x54;
constexpr int kMaxBoardLevels = 3;
constexpr int kMaxCheckedLevel = 4;

struct ModeInfo {
    DWORD depth, width, height, rate;
    DWORD hActive, hBlank, displayFlags;
};

zoom::LevelTable g_table;
ModeInfo g_mode{};
bool g_modeRead = false; // the board-kind marker
DWORD g_level0[4] = {0, 0, 0, 0};
BYTE g_level0Zoom = 0;

// The copy routines between ordinary memory and the register window.
int ReadBoardBytes(WORD selector, WORD offset, void* destination, int count) {
    const void* from = MapSLFix((DWORD)selector << 16 | offset);
    if (from) memcpy(destination, from, (size_t)count);
    return 1;
}
int WriteBoardBytes(WORD selector, WORD offset, const void* source, int count) {
    void* to = MapSLFix((DWORD)selector << 16 | offset);
    if (to) memcpy(to, source, (size_t)count);
    return 1;
}
void WriteByte(WORD sel, WORD offset, BYTE v) { WriteBoardBytes(sel, offset, &v, 1); }
BYTE ReadByte(WORD sel, WORD offset) {
    BYTE v = 0;
    ReadBoardBytes(sel, offset, &v, 1);
    return v;
}
DWORD ReadWord(WORD sel, WORD offset) {
    DWORD v = 0;
    ReadBoardBytes(sel, offset, &v, 4);
    return v;
}
void WriteWord(WORD sel, WORD offset, DWORD v) { WriteBoardBytes(sel, offset, &v, 4); }

// The selector of the register window; 0 when the driver does not hand it out.
WORD RegisterWindow() {
    BYTE reply[REGISTER_WINDOW_REPLY_BYTES] = {0};
    if (suite::ScreenEscape(ESC_GET_REGISTER_WINDOW, 0, nullptr, sizeof reply, reply) < 0) return 0;
    WORD selector;
    memcpy(&selector, reply + 2, sizeof selector);
    return selector;
}

BYTE ReadZoomControl(WORD sel) {
    WriteByte(sel, kRegIndex, 0x20);
    WriteByte(sel, kRegControl, 0);
    return ReadByte(sel, kRegZoom);
}

// A DWORD of HKEY_LOCAL_MACHINE\<path> that counts only when it is not 0.
bool ReadNonzero(const char* path, const char* name, DWORD* v) {
    return suite::ReadMachineDword(path, KEY_READ, name, v) && *v != 0;
}

bool ReadModeInfo(ModeInfo* m) {
    char raw[256] = {0}, driver[256] = {0}, path[400];
    if (!suite::GetDriverRegistryKey(raw, sizeof raw)) return false;
    suite::CopyUpToComma(raw, sizeof driver, driver);
    snprintf(path, sizeof path, "%s\\MODES", driver);
    if (!ReadNonzero(path, "BPP", &m->depth) || !ReadNonzero(path, "MonitorX", &m->width) ||
        !ReadNonzero(path, "MonitorY", &m->height) || !ReadNonzero(path, "Current Refresh Rate", &m->rate))
        return false;
    if (m->depth == 15) m->depth = 16;
    snprintf(path, sizeof path, "%s\\MODES\\8\\%lu,%lu\\Syncs\\%lu", driver, (unsigned long)m->width,
             (unsigned long)m->height, (unsigned long)m->rate);
    return suite::ReadMachineDword(path, KEY_READ, "h_active", &m->hActive) &&
           suite::ReadMachineDword(path, KEY_READ, "h_blank", &m->hBlank) &&
           suite::ReadMachineDword(path, KEY_READ, "display_flags", &m->displayFlags);
}

// A level the board can show: pixels of a row and the horizontal timing must fall on
// whole steps of the zoomed fetch.
bool LevelFits(int i, const ZoomLevelEntry& row) {
    if (i > kMaxCheckedLevel) return false;
    const DWORD m = ((64 / row.depth) << i) - 1;
    return (row.width * row.depth) % 256 == 0 && (g_mode.hActive & m) == 0 && (g_mode.hBlank & m) == 0;
}

void BuildTable() {
    zoom::StartTable(&g_table);
    ModeInfo mode{};
    if (!ReadModeInfo(&mode)) return;
    g_mode = mode;
    g_modeRead = true;
    WORD sel = RegisterWindow();
    if (!sel) return;
    WriteByte(sel, kRegControl, 0);
    WriteByte(sel, kRegCapsEnable, 1);
    WriteByte(sel, kRegIndex, 0x20);
    const DWORD caps = ReadWord(sel, kRegZoom) | ReadWord(sel, kRegZoom);
    const int offered = std::min<int>((int)((caps >> 6) & 3) + 1, kMaxBoardLevels);
    for (int i = 0; i < offered; ++i)
        g_table.rows[i] = ZoomLevelEntry{1, (uint16_t)(mode.width >> i), (uint16_t)(mode.height >> i), (uint16_t)mode.depth};
    for (int i = 0; i < offered; ++i) {
        if (LevelFits(i, g_table.rows[i])) g_table.count = i + 1;
        else g_table.rows[i].enabled = 0;
    }
    SetLumetraWord(WORD_ZOOM_COUNT, g_table.count);
    sel = RegisterWindow();
    for (int r = 0; r < 4; ++r) g_level0[r] = ReadWord(sel, kRegScaled[r]);
    g_level0Zoom = ReadZoomControl(sel);
}

void SetLevel(int n) {
    const WORD sel = RegisterWindow();
    if (!sel) return;
    if (g_modeRead) {
        // The driver may have reprogrammed the mode since: take its level-0 values again.
        if (ReadWord(sel, kRegScaled[0]) == g_level0[0]) {
            for (int r = 1; r < 4; ++r) g_level0[r] = ReadWord(sel, kRegScaled[r]);
            g_level0Zoom = ReadZoomControl(sel);
        }
        WriteByte(sel, kRegIndex, 0x20);
        WriteByte(sel, kRegControl, 0);
        WriteByte(sel, kRegZoom, (BYTE)(g_level0Zoom - 64 * n));
        for (int r : {0, 1, 3, 2}) WriteWord(sel, kRegScaled[r], g_level0[r] >> n);
    }
    WriteWord(sel, kRegMask, (1u << n) - 1);
    int32_t flag = (g_mode.displayFlags >> 6) & 1;
    suite::ScreenEscape(ESC_SET_ZOOM_DISPLAY_FLAG, sizeof flag, &flag, 0, nullptr);
    int32_t level = n;
    suite::ScreenEscape(ESC_SET_ZOOM_LEVEL, sizeof level, &level, 0, nullptr);
}

// The new origin on one axis: kept inside the screen and, horizontally, on the pan step.
int Origin(int cursor, int origin, int extent, int screen, int align) {
    int v = extent ? cursor - (cursor - origin) * extent / extent : origin;
    if (v > screen - extent) v = screen - extent;
    if (v <= 0) v = 0;
    if (align > 0) v &= ~(align - 1);
    return v;
}

} // namespace

WINEXPORT int WINAPI CalcZoomPossibilities(void) {
    BuildTable();
    if (g_modeRead) zoom::LoadSavedFlags(&g_table, kSavedKey);
    return g_table.count;
}

WINEXPORT int WINAPI QueryZoomInfo(int level, int size, ZoomLevelInfo* info) {
    return zoom::QueryInfo(&g_table, level, size, info);
}

WINEXPORT int WINAPI ZoomFactorAndPosition(int n) {
    if (n < 0 || n >= ZOOM_MAX_LEVELS) return 0;
    POINT cursor{};
    GetCursorPos(&cursor);
    const int x0 = GetLumetraWord(WORD_VIEW_X), y0 = GetLumetraWord(WORD_VIEW_Y);
    SetLevel(n);
    const ZoomLevelEntry& row = g_table.rows[n];
    const int x = Origin(cursor.x, x0, row.width, GetSystemMetrics(SM_CXSCREEN), GetLumetraWord(WORD_PAN_ALIGN));
    const int y = Origin(cursor.y, y0, row.height, GetSystemMetrics(SM_CYSCREEN), 0);
    SetLumetraWord(WORD_VIEW_X, x);
    SetLumetraWord(WORD_VIEW_Y, y);
    SetLumetraWord(WORD_ZOOM_LEVEL, n);
    SetLumetraWord(WORD_VIEW_WIDTH, row.width);
    return SetLumetraWord(WORD_VIEW_HEIGHT, row.height);
}

WINEXPORT int WINAPI RefreshRateChange(void) {
    CalcZoomPossibilities();
    return 1;
}

WINEXPORT int WINAPI ReturnZoomOptions(int level, int enabled) {
    if (level != 0) return zoom::StoreFlag(&g_table, level, enabled);
    g_table.rows[0].enabled = enabled;
    zoom::SaveFlags(&g_table, kSavedKey);
    return g_table.count;
}

WINEXPORT void WINAPI CleanUp(void) {}

DECLARE_MODULE("zoomlib95.DLL", nullptr, MODULE_EXPORT_FN(ZOOMLIB_ORD_CALCZOOMPOSSIBILITIES, CalcZoomPossibilities),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_QUERYZOOMINFO, QueryZoomInfo),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_ZOOMFACTORANDPOSITION, ZoomFactorAndPosition),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_REFRESHRATECHANGE, RefreshRateChange),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_RETURNZOOMOPTIONS, ReturnZoomOptions),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_CLEANUP, CleanUp))
