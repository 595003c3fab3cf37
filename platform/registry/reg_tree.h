// The registry's in-memory tree: five hives of keys, each key with its subkeys and values
// kept in insertion order. Names compare case-insensitively and keep their spelling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reg {

// Longest key name component and value name, in characters (the Windows limits).
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

struct Value {
    std::string name; // "" is the key's default value
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct Key {
    std::string name;
    std::vector<std::unique_ptr<Key>> subkeys;
    std::vector<Value> values;

    Key* FindSubkey(std::string_view n) const;
    Key* AddSubkey(std::string_view n); // appended; the caller checks it is new
    bool RemoveSubkey(const Key* child);
    Value* FindValue(std::string_view n);
    const Value* FindValue(std::string_view n) const;
    // Replaces the data of an existing value in place (keeping its position) or appends it.
    void SetValue(std::string_view n, uint32_t type, std::vector<uint8_t> data);
    bool RemoveValue(std::string_view n);
};

// The predefined roots in the order their handles count (HKEY_CLASSES_ROOT is 0x80000000).
enum Hive : int { kClassesRoot, kCurrentUser, kLocalMachine, kUsers, kCurrentConfig, kHiveCount };

// The hive of a predefined handle value, or -1.
int HiveOfHandle(uint32_t handle);
uint32_t HandleOfHive(int hive);
const char* HiveName(int hive);        // "HKEY_LOCAL_MACHINE" …
int HiveOfName(std::string_view name); // case-insensitive; -1 when unknown

struct Tree {
    Key hives[kHiveCount];
    Tree();
    void Clear();
};

bool NameEquals(std::string_view a, std::string_view b);

// Splits a subkey path at backslashes. A trailing backslash is allowed; an empty component
// elsewhere, a component over the length limit or a line break in a name (which the text
// file could not hold) fail.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts);

} // namespace reg
