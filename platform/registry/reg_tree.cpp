/*
 * Keeps the registry in memory as a Tree with one root Key per hive; each Key owns its subkeys
 * through unique_ptr and keeps its values in the order they were first set. Every name lookup,
 * replacement and removal goes through NameEquals, so ASCII letter case never matters. The kHives
 * table links each hive index to its handle and its text name.
 */
#include "reg_tree.h"

#include <algorithm>

namespace reg {

namespace {

// Key and value names fold ASCII letters only; other bytes of the code page compare as they are.
inline char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

struct HiveInfo {
    uint32_t handle;
    const char* name;
};
// The position in this table is the hive number used for Tree::hives, and FormatRegFile writes the
// hives in this order.
const HiveInfo kHives[kHiveCount] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"}, {0x80000001u, "HKEY_CURRENT_USER"}, {0x80000002u, "HKEY_LOCAL_MACHINE"},
    {0x80000003u, "HKEY_USERS"},        {0x80000005u, "HKEY_CURRENT_CONFIG"},
};

} // namespace

bool NameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // For example, "Software" equals "SOFTWARE", but bytes outside a–z, such as those above 0x7F,
    // must match exactly.
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

Key* Key::FindSubkey(std::string_view n) const {
    for (const auto& k : subkeys)
        if (NameEquals(k->name, n)) return k.get();
    return nullptr;
}

// Appends without checking the name, so callers look first with FindSubkey, as SectionKey does, to
// keep one key per name.
Key* Key::AddSubkey(std::string_view n) {
    subkeys.push_back(std::make_unique<Key>());
    subkeys.back()->name = std::string(n);
    return subkeys.back().get();
}

// Matches by pointer, not name; the erase destroys the child and its whole subtree.
bool Key::RemoveSubkey(const Key* child) {
    auto it = std::find_if(subkeys.begin(), subkeys.end(), [&](const auto& k) { return k.get() == child; });
    if (it == subkeys.end()) return false;
    subkeys.erase(it);
    return true;
}

Value* Key::FindValue(std::string_view n) {
    for (auto& v : values)
        if (NameEquals(v.name, n)) return &v;
    return nullptr;
}

const Value* Key::FindValue(std::string_view n) const { return const_cast<Key*>(this)->FindValue(n); }

// A value already stored under this name in any letter case keeps its stored spelling and list
// position; only its type and data change.
void Key::SetValue(std::string_view n, uint32_t type, std::vector<uint8_t> data) {
    if (Value* v = FindValue(n)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    values.push_back(Value{std::string(n), type, std::move(data)});
}

bool Key::RemoveValue(std::string_view n) {
    auto it = std::find_if(values.begin(), values.end(), [&](const Value& v) { return NameEquals(v.name, n); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

int HiveOfHandle(uint32_t handle) {
    for (int i = 0; i < kHiveCount; ++i)
        if (kHives[i].handle == handle) return i;
    return -1;
}

// hive must be 0 to kHiveCount-1, as nothing checks it.
uint32_t HandleOfHive(int hive) { return kHives[hive].handle; }

const char* HiveName(int hive) { return kHives[hive].name; }

int HiveOfName(std::string_view name) {
    for (int i = 0; i < kHiveCount; ++i)
        if (NameEquals(kHives[i].name, name)) return i;
    return -1;
}

Tree::Tree() { Clear(); }

void Tree::Clear() {
    for (int i = 0; i < kHiveCount; ++i) {
        hives[i] = Key{};
        hives[i].name = kHives[i].name;
    }
}

// "SOFTWARE\Corvane" gives two parts; a leading or doubled backslash makes an empty part and
// fails, while an empty path succeeds with no parts.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts) {
    parts.clear();
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part.size() > kMaxKeyNameLength) return false;
        if (part.find_first_of("\r\n") != std::string_view::npos) return false;
        parts.emplace_back(part);
        start = end + 1;
    }
    return true;
}

} // namespace reg
