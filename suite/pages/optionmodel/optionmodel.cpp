// The registry-described option model (optionmodel.h).
#include "optionmodel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/user.h"

// Each row records its field's byte offset and size in OptionRecord, so one generic routine can
// read or write any field through the table.
#define ROW(kind, name, fallback, def, field)                                                            \
    {                                                                                                     \
        kind, name, fallback, def, offsetof(OptionRecord, field), (uint32_t)sizeof(OptionRecord::field) \
    }

// A fallback of 0 makes a missing "Current Setting" take what "Default Setting" yields; an
// OPTION_TYPED row takes its kind from the key's own "Data Type" value.
const OptionDescriptor kOptionRows[10] = {
    ROW(OPTION_TYPED, "Default Setting", -1, 0, defaultSetting),
    ROW(OPTION_TYPED, "Current Setting", 0, 0, currentSetting),
    ROW(OPTION_TEXT, "Description", -1, 0, description),
    ROW(OPTION_INTEGER, "Translation ID", -1, 0, translationId),
    ROW(OPTION_INTEGER, "Data Type", -1, 0, dataType),
    ROW(OPTION_ONOFF, "Internal Option", -1, 0, internalOption),
    ROW(OPTION_INTEGER, "Driver Escape", -1, 0, driverEscape),
    ROW(OPTION_INTEGER, "Escape Subfunction", -1, 0, escapeSubfunction),
    ROW(OPTION_ONOFF, "Restart Windows", -1, 0, restartWindows),
    ROW(OPTION_ONOFF, "Restart Lumetra", -1, 0, restartLumetra),
};

namespace {

// The same row as the table's "Data Type" entry; RowKind reads it to learn the kind of an
// OPTION_TYPED row.
const OptionDescriptor kDataTypeRow = ROW(OPTION_INTEGER, "Data Type", -1, 0, dataType);

struct Value {
    bool present;
    DWORD type;
    DWORD size;
    uint8_t data[129]; // a REG_SZ value may come without its terminator: one byte to add it
};

// A value longer than 128 bytes fails the query with ERROR_MORE_DATA, so it counts as absent. An
// absent value gets size 0 and an empty text; a present one is terminated just after its bytes.
Value Query(HKEY key, const char* name) {
    Value v{};
    v.size = 128;
    v.present = RegQueryValueExA(key, name, nullptr, &v.type, v.data, &v.size) == ERROR_SUCCESS;
    if (!v.present) v.size = 0;
    v.data[v.size < 128 ? v.size : 128] = 0;
    return v;
}

// A number stored as text: a type keyword, else decimal (other text gives 0).
uint32_t TextNumber(const char* text) {
    static const struct {
        const char* word;
        uint32_t value;
    } kWords[] = {{"BOOL", 0}, {"BOOLEAN", 0}, {"INT", 1}, {"STRING", 2}};
    // The keywords match without regard to case. Other text goes to strtol, so "12abc" gives 12
    // and "abc" gives 0.
    for (const auto& w : kWords)
        if (lstrcmpiA(text, w.word) == 0) return w.value;
    return (uint32_t)strtol(text, nullptr, 10);
}

// A binary value shorter than four bytes fills only the low bytes; the rest stay zero.
uint32_t ReadNumberRow(const OptionDescriptor& row, HKEY key) {
    const Value v = Query(key, row.name);
    if (!v.present) return row.defaultValue;
    if (v.type == REG_SZ) return TextNumber(reinterpret_cast<const char*>(v.data));
    uint32_t n = 0;
    memcpy(&n, v.data, v.size < 4 ? v.size : 4);
    return n;
}

// For a typed row, the stored "Data Type" number becomes the kind. When "Data Type" is missing,
// its default 0 is used.
int RowKind(const OptionDescriptor& row, HKEY key) {
    return row.kind == OPTION_TYPED ? (int)ReadNumberRow(kDataTypeRow, key) : row.kind;
}

uint8_t* Field(OptionRecord* r, const OptionDescriptor& row) { return reinterpret_cast<uint8_t*>(r) + row.offset; }
const uint8_t* Field(const OptionRecord* r, const OptionDescriptor& row) {
    return reinterpret_cast<const uint8_t*>(r) + row.offset;
}

// Returns 0 when the root is missing, `index` is past the last subkey, or the open fails. On
// success `name` holds the subkey's name, and the returned key stays open after its root is
// closed.
HKEY OpenOption(const char* root, int index, REGSAM access, char* name, DWORD nameSize) {
    HKEY rootKey = 0, option = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, root, 0, KEY_READ, &rootKey) != ERROR_SUCCESS) return 0;
    DWORD size = nameSize;
    if (RegEnumKeyExA(rootKey, (DWORD)index, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        RegOpenKeyExA(rootKey, name, 0, access, &option);
    RegCloseKey(rootKey);
    return option;
}

// The slot picks root slot / OPTIONS_PER_ROOT, and the callers take the option at slot %
// OPTIONS_PER_ROOT under it.
bool SlotRoot(OptionRootProc roots, int slot, char* path, int size) {
    return slot >= 0 && slot < OPTION_SLOTS && roots(slot / OPTIONS_PER_ROOT, path, size);
}

} // namespace

// memcpy reads the four bytes without needing the field to be aligned.
uint32_t OptionNumber(const uint8_t* field) {
    uint32_t n;
    memcpy(&n, field, sizeof n);
    return n;
}

int ReadOptionValue(OptionRecord* record, int index, HKEY key) {
    const OptionDescriptor& row = kOptionRows[index];
    const Value v = Query(key, row.name);
    // The zeroed buffer pads a short stored value, so the bytes of a text field past its end read
    // as terminators.
    uint8_t field[128] = {};
    if (!v.present) {
        if (row.fallback >= 0) {
            OptionRecord scratch{};
            // Each fallback row has fallback -1, so this recursion goes one level deep.
            ReadOptionValue(&scratch, row.fallback, key);
            const OptionDescriptor& f = kOptionRows[row.fallback];
            memcpy(field, Field(&scratch, f), f.size < sizeof field ? f.size : sizeof field);
        } else {
            memcpy(field, &row.defaultValue, sizeof row.defaultValue);
        }
    } else {
        const int kind = RowKind(row, key);
        // A number kind stored as text is parsed. Anything else is copied as stored, up to 128
        // bytes.
        if ((kind == OPTION_ONOFF || kind == OPTION_INTEGER) && v.type == REG_SZ) {
            const uint32_t n = TextNumber(reinterpret_cast<const char*>(v.data));
            memcpy(field, &n, sizeof n);
        } else {
            memcpy(field, v.data, v.size);
        }
    }
    memcpy(Field(record, row), field, row.size);
    return 1;
}

// The write keeps a value's stored type, so a number stored as text stays text. Only a missing
// value gets its type from the kind.
DWORD StoredValueType(int index, HKEY key) {
    const OptionDescriptor& row = kOptionRows[index];
    DWORD type = 0;
    if (RegQueryValueExA(key, row.name, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS) return type;
    if (row.fallback >= 0) return StoredValueType(row.fallback, key);
    const int kind = RowKind(row, key);
    return kind == OPTION_ONOFF || kind == OPTION_INTEGER ? REG_DWORD : REG_SZ;
}

int WriteOptionValue(const OptionRecord* record, int index, HKEY key) {
    const OptionDescriptor& row = kOptionRows[index];
    const uint8_t* field = Field(record, row);
    const DWORD type = StoredValueType(index, key);
    const int kind = RowKind(row, key);
    // Text values are stored without a terminator, as the suite's other readers expect.
    if (type == REG_SZ) {
        char text[129];
        if (kind == OPTION_ONOFF || kind == OPTION_INTEGER) {
            // For example, 1 becomes "1" and is written as one byte.
            snprintf(text, sizeof text, "%u", OptionNumber(field));
        } else {
            memcpy(text, field, row.size < 128 ? row.size : 128);
            text[row.size < 128 ? row.size : 128] = 0;
        }
        return RegSetValueExA(key, row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text)) ==
               ERROR_SUCCESS;
    }
    return RegSetValueExA(key, row.name, 0, REG_DWORD, field, 4) == ERROR_SUCCESS;
}

int ReadOptionRecord(const char* root, int index, OptionRecord* record) {
    char name[257] = "";
    // Passing one less than the buffer keeps the last byte as a terminator.
    HKEY key = OpenOption(root, index, KEY_READ, name, sizeof name - 1);
    if (!key) return 0;
    for (int row = 0; row < 10; ++row) ReadOptionValue(record, row, key);
    RegCloseKey(key);
    snprintf(record->keyName, sizeof record->keyName, "%s", name);
    return 1;
}

int WriteOptionRecord(const char* root, int index, const OptionRecord* record) {
    char name[257] = "";
    // Read access is needed too, because StoredValueType queries the existing values.
    HKEY key = OpenOption(root, index, KEY_WRITE | KEY_READ, name, sizeof name - 1);
    if (!key) return 0;
    int all = 1;
    // Every row is attempted even after a failure; the result is 1 only when all ten writes
    // succeed.
    for (int row = 0; row < 10; ++row) all &= WriteOptionValue(record, row, key);
    RegCloseKey(key);
    return all;
}

int ReadOptionBySlot(OptionRootProc roots, int slot, OptionRecord* record) {
    char root[120];
    return SlotRoot(roots, slot, root, sizeof root) ? ReadOptionRecord(root, slot % OPTIONS_PER_ROOT, record) : 0;
}

int WriteOptionBySlot(OptionRootProc roots, int slot, const OptionRecord* record) {
    char root[120];
    return SlotRoot(roots, slot, root, sizeof root) ? WriteOptionRecord(root, slot % OPTIONS_PER_ROOT, record) : 0;
}

int OptionDisplayText(OptionRootProc roots, int slot, char* text, int size) {
    OptionRecord r{};
    if (!ReadOptionBySlot(roots, slot, &r)) return 0;
    const uint32_t current = OptionNumber(r.currentSetting);
    // Only options that are not internal, have data type 0, and have a current setting of 0 or 1
    // are listed.
    if (r.dataType != 0 || r.internalOption != 0 || current > 1) return 0;
    const char* shown = r.description[0] ? r.description : r.keyName;
    const int n = (int)strnlen(shown, sizeof r.description);
    // Text too long for the buffer gives 0, as an unlisted option does. An empty description and
    // key name also give 0.
    if (n >= size) return 0;
    memcpy(text, shown, (size_t)n);
    text[n] = 0;
    return n;
}

// Each slot is read from the registry afresh, so a count costs OPTION_SLOTS key opens.
int CountShownOptions(OptionRootProc roots) {
    int n = 0;
    for (int slot = 0; slot < OPTION_SLOTS; ++slot) {
        char text[256];
        if (OptionDisplayText(roots, slot, text, sizeof text) > 0) ++n;
    }
    return n;
}
