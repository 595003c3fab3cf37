// zoomlibnt: the zoom library for Windows NT. The NT display driver zooms around the cursor;
// the library keeps the level table and writes the view into the settings block.
#include "drv/suite_escapes.h"
#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "plat/module.h"
#include "suite_helpers.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "zoomlib.h"

namespace {

// Root under HKEY_LOCAL_MACHINE for this library's saved level flags.
constexpr const char* kSavedKey = "SOFTWARE\\Corvane\\Lumetra\\Zoom";

// Rebuilt from the driver on every CalcZoomPossibilities call.
zoom::LevelTable g_table;
// The level last asked of the driver, set by ZoomFactorAndPosition.
int g_level = 0;

void BuildTable() {
    zoom::StartTable(&g_table);
    HDC dc = GetDC(0);
    // Bits per pixel times planes, for example 8 x 1 = 8, is stored as the depth of every row.
    const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    uint32_t view = 0;
    // The reply packs the width in the low word and the height in the high word. An unsupported
    // escape or a reply of 0 falls back to the device's full resolution in the same packing.
    if (suite::ScreenEscape(ESC_GET_VIEW_SIZE, 0, nullptr, sizeof view, &view) < 0 || view == 0)
        view = MAKELONG(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    ReleaseDC(0, dc);
    int32_t count = 0;
    // An unsupported escape counts as a single level.
    if (suite::ScreenEscape(ESC_GET_ZOOM_LEVEL_COUNT, 0, nullptr, sizeof count, &count) < 0) count = 1;
    // The table holds ten levels; a driver that reports more offers the first ten.
    if (count < 1) count = 1;
    if (count > ZOOM_MAX_LEVELS) count = ZOOM_MAX_LEVELS;
    // Each level halves both sides: a 1024 x 768 view with count 3 gives 1024x768, 512x384 and
    // 256x192, all enabled until the saved flags are applied.
    for (int i = 0; i < count; ++i)
        g_table.rows[i] = ZoomLevelEntry{1, (uint16_t)(LOWORD(view) >> i), (uint16_t)(HIWORD(view) >> i), (uint16_t)depth};
    g_table.count = count;
    SetLumetraWord(WORD_ZOOM_COUNT, count);
}

} // namespace

WINEXPORT int WINAPI CalcZoomPossibilities(void) {
    BuildTable();
    // The flags are loaded after the rows exist, because their value names come from each row's
    // width.
    zoom::LoadSavedFlags(&g_table, kSavedKey);
    return g_table.count;
}

WINEXPORT int WINAPI QueryZoomInfo(int level, int size, ZoomLevelInfo* info) {
    return zoom::QueryInfo(&g_table, level, size, info);
}

WINEXPORT int WINAPI ZoomFactorAndPosition(int level) {
    // Levels outside 0 to 9 return 0 and change nothing. The driver gets the level and the cursor
    // position, and the origin it chose is read back afterwards.
    if (level < 0 || level >= ZOOM_MAX_LEVELS) return 0;
    POINT cursor{};
    GetCursorPos(&cursor);
    const int32_t request[3] = {level, cursor.x, cursor.y};
    suite::ScreenEscape(ESC_SET_ZOOM_LEVEL, sizeof request, request, 0, nullptr);
    uint32_t origin = 0;
    // A failed read gives origin 0,0; x is the low word and y the high word.
    if (suite::ScreenEscape(ESC_GET_PAN_ORIGIN, 0, nullptr, sizeof origin, &origin) < 0) origin = 0;
    SetLumetraWord(WORD_VIEW_X, LOWORD(origin));
    SetLumetraWord(WORD_VIEW_Y, HIWORD(origin));
    g_level = level;
    SetLumetraWord(WORD_ZOOM_LEVEL, level);
    SetLumetraWord(WORD_VIEW_WIDTH, g_table.rows[level].width);
    return SetLumetraWord(WORD_VIEW_HEIGHT, g_table.rows[level].height);
}

// Rebuilds the table from the driver as it is now and reloads the flags; the count is not passed
// on.
WINEXPORT int WINAPI RefreshRateChange(void) {
    CalcZoomPossibilities();
    return 1;
}

WINEXPORT int WINAPI ReturnZoomOptions(int level, int enabled) {
    // Level 0 carries the save: its flag is set, the other rows' flags are written, and the
    // registry status becomes the result, 0 (ERROR_SUCCESS) on success.
    if (level != 0) return zoom::StoreFlag(&g_table, level, enabled);
    g_table.rows[0].enabled = enabled;
    return (int)zoom::SaveFlags(&g_table, kSavedKey);
}

WINEXPORT void WINAPI CleanUp(void) {}

DECLARE_MODULE("zoomlibnt.DLL", nullptr, MODULE_EXPORT_FN(ZOOMLIB_ORD_CALCZOOMPOSSIBILITIES, CalcZoomPossibilities),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_QUERYZOOMINFO, QueryZoomInfo),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_ZOOMFACTORANDPOSITION, ZoomFactorAndPosition),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_REFRESHRATECHANGE, RefreshRateChange),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_RETURNZOOMOPTIONS, ReturnZoomOptions),
               MODULE_EXPORT_FN(ZOOMLIB_ORD_CLEANUP, CleanUp))
