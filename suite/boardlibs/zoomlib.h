// The zoom libraries' interface (zoomlibnt for NT, zoomlib95 for Windows 95): six exports,
// bound by name by the zoom page; the level table and the saved level flags that both keep.
#pragma once

#include <cstdint>

#include "win32/base.h"

#define ZOOM_MAX_LEVELS 10
#define ZOOM_INFO_BYTES 32

struct ZoomLevelEntry {
    int32_t enabled;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
};

struct ZoomLevelInfo {
    int32_t enabled;
    uint16_t width;
    uint16_t height;
    char text[24]; // "%dX" of the zoom factor
};
static_assert(sizeof(ZoomLevelInfo) == ZOOM_INFO_BYTES, "ZoomLevelInfo is 32 bytes");

typedef int(WINAPI* CALCZOOMPOSSIBILITIESPROC)(void);
typedef int(WINAPI* QUERYZOOMINFOPROC)(int level, int size, ZoomLevelInfo* info);
typedef int(WINAPI* ZOOMFACTORANDPOSITIONPROC)(int level);
typedef int(WINAPI* REFRESHRATECHANGEPROC)(void);
typedef int(WINAPI* RETURNZOOMOPTIONSPROC)(int level, int enabled);
typedef void(WINAPI* ZOOMCLEANUPPROC)(void);

#define ZOOMLIB_ORD_CALCZOOMPOSSIBILITIES 10
#define ZOOMLIB_ORD_QUERYZOOMINFO 11
#define ZOOMLIB_ORD_ZOOMFACTORANDPOSITION 12
#define ZOOMLIB_ORD_REFRESHRATECHANGE 13
#define ZOOMLIB_ORD_RETURNZOOMOPTIONS 14
#define ZOOMLIB_ORD_CLEANUP 15

namespace zoom {

// The level table of one process.
struct LevelTable {
    ZoomLevelEntry rows[ZOOM_MAX_LEVELS];
    int count = 1;
};

// Count 1, WORD_ZOOM_COUNT 1, WORD_ZOOM_LEVEL 0, every row disabled.
void StartTable(LevelTable* t);
// Rows 1 to count - 1 from the saved values under `key` (missing: enabled); row 0 enabled.
void LoadSavedFlags(LevelTable* t, const char* key);
// Writes rows 1 to count - 1 under `key`, created when missing; the last write's status.
LSTATUS SaveFlags(const LevelTable* t, const char* key);
// QueryZoomInfo on the table.
int QueryInfo(const LevelTable* t, int level, int size, ZoomLevelInfo* info);
// ReturnZoomOptions for a level other than 0: stores the flag; returns the level.
int StoreFlag(LevelTable* t, int level, int enabled);

} // namespace zoom
