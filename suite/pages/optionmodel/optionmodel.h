// The registry-described option model that the options and status pages share: each option
// is a key with a fixed set of values (description, type, current and default setting, the
// driver escape that carries it, whether a change needs a restart), under two option roots
// of up to 50 options each. An option's slot is root x 50 + its enumeration index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/registry.h"

#define OPTION_SLOTS 100
#define OPTIONS_PER_ROOT 50

struct OptionRecord {
    char keyName[128];
    char description[128];
    uint32_t translationId;
    uint32_t internalOption;
    uint32_t dataType; // 0 on/off, 1 integer, 2 text
    uint8_t currentSetting[128]; // a u32 for types 0 and 1, else text
    uint8_t defaultSetting[128];
    uint32_t driverEscape;
    uint32_t escapeSubfunction;
    uint32_t restartWindows;
    uint32_t restartLumetra;
};

// The input of an option's driver escape.
struct OptionEscapeRequest {
    uint32_t subfunction;
    uint32_t value;
};
static_assert(sizeof(OptionEscapeRequest) == 8, "OptionEscapeRequest is 8 bytes");

// How a row's value is typed: an on/off number, an integer, a text, or by the option's
// "Data Type".
enum OptionKind { OPTION_ONOFF = 0, OPTION_INTEGER = 1, OPTION_TEXT = 2, OPTION_TYPED = 3 };

struct OptionDescriptor {
    int kind;
    const char* name;
    int fallback; // row index, -1: none
    uint32_t defaultValue;
    size_t offset; // of the field in OptionRecord
    uint32_t size;
};

// The ten rows, in the order they are read and written.
extern const OptionDescriptor kOptionRows[10];

// The path of option root `root` (0 or 1) into path[size]; false when the root has none.
typedef bool (*OptionRootProc)(int root, char* path, int size);

uint32_t OptionNumber(const uint8_t* field);

int ReadOptionValue(OptionRecord* record, int row, HKEY key);
int WriteOptionValue(const OptionRecord* record, int row, HKEY key);
DWORD StoredValueType(int row, HKEY key);
int ReadOptionRecord(const char* root, int index, OptionRecord* record);
int WriteOptionRecord(const char* root, int index, const OptionRecord* record);
int ReadOptionBySlot(OptionRootProc roots, int slot, OptionRecord* record);
int WriteOptionBySlot(OptionRootProc roots, int slot, const OptionRecord* record);
// The option's text (its Description, or its key name) when it is shown (an on/off option,
// not internal, set to 0 or 1) and shorter than `size`; its length, else 0.
int OptionDisplayText(OptionRootProc roots, int slot, char* text, int size);
int CountShownOptions(OptionRootProc roots);
