// The colour page's gamma record (`GammaTable`): seven strength settings, the ramp style,
// the invert flag and the 256-entry ramp the display driver receives. The same 1050 bytes
// are a ".GMA" file; from byte 22 on they are the driver's payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/base.h"

#define GAMMA_MAGIC 0x99AA
#define GAMMA_ENTRIES 256
#define GAMMA_FILE_BYTES 1050
#define GAMMA_PAYLOAD_OFFSET 22
#define GAMMA_PATH_BUFFER 160

// The settings by control id.
#define GAMMA_RED 101
#define GAMMA_GREEN 102
#define GAMMA_BLUE 103
#define GAMMA_CYAN 104
#define GAMMA_MAGENTA 105
#define GAMMA_YELLOW 106
#define GAMMA_CONTRAST 107

#define GAMMA_STYLE_CURVE 0
#define GAMMA_STYLE_FREE_HAND 1
#define GAMMA_STYLE_LINEAR 3

#define GAMMA_PERCENT_MIN 30
#define GAMMA_PERCENT_MAX 300

#pragma pack(push, 1)
struct GammaEntry {
    uint8_t pad, red, green, blue;
};
struct GammaTable {
    uint16_t magic;
    uint16_t count;
    uint16_t invert;
    uint16_t rampStyle;
    uint16_t percent[7]; // red, green, blue, cyan, magenta, yellow, contrast
    uint16_t payloadZero;
    uint16_t payloadCount;
    GammaEntry ramp[GAMMA_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(GammaTable) == GAMMA_FILE_BYTES, "GammaTable is the 1050 bytes of a gamma file");
static_assert(offsetof(GammaTable, payloadZero) == GAMMA_PAYLOAD_OFFSET, "the driver payload starts at byte 22");
static_assert(offsetof(GammaTable, ramp) == 26, "the ramp starts at byte 26");

// The channels a setting drives: bit 0 red, bit 1 green, bit 2 blue.
unsigned GammaChannels(int setting);
// The percent field of a setting (101..107).
uint16_t& GammaPercent(GammaTable& t, int setting);

void SetDefaultGamma(GammaTable* t);
void MakeIdentityRamp(GammaTable* t);
BYTE GammaCurveValue(int level, int percent);
void ApplyGammaCurve(GammaTable* t, int setting);
void MakeLinearRamp(GammaTable* t, int setting, int last, int first);
void InvertGammaTable(GammaTable* t);
// Stores v into the setting and couples the others; false (nothing changed) below 30.
bool SetGammaPercent(GammaTable* t, int setting, int value);
// Appends "." + extension when the last path component has none. FALSE, the path
// unchanged, when the result would not fit in `size` bytes: a cut path would name another
// file.
BOOL AddGammaExtension(LPSTR path, LPCSTR extension, int size);
// 1 when `path` holds a valid gamma file, read into `buffer` (GAMMA_FILE_BYTES), its seven
// percents brought within GAMMA_PERCENT_MIN..GAMMA_PERCENT_MAX; else 0.
BOOL ReadGammaFile(void* buffer, LPCSTR path);
// 1 when all 1050 bytes reached the file; 0 otherwise, with the file as it was. The bytes go
// through a temporary file of a name unique in the folder.
BOOL WriteGammaFile(LPCSTR path, const GammaTable* t);
