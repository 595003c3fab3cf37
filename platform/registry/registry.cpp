// ADVAPI32's registry calls: handles, access checks and the Windows NT semantics of each
// call, over the shared tree of reg_store.
//
// A handle names its key by path from a hive, so it stays valid while other processes
// rewrite the file; a key deleted under it (here or elsewhere) makes it fail with
// ERROR_KEY_DELETED.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "plat/guarded.h"
#include "plat/handles.h"
#include "reg_store.h"
#include "reg_tree.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace {

using reg::Key;
using reg::Value;

// ---- handles ---------------------------------------------------------------------------
// A process keeps at most this many keys open at once.
constexpr size_t kMaxOpenKeys = 1u << 16;

struct KeyRef {
    int hive = 0;
    std::vector<std::string> path; // below the hive
    REGSAM access = 0;
    bool deleted = false;
};

std::mutex g_mutex;
reg::Store g_store;
plat::HandleTable<KeyRef> g_keys; // records stay in place while handles are added

// Finds the record of a handle (a predefined root gives a temporary one with full access).
LONG LookupHandle(HKEY h, KeyRef& rootRef, KeyRef*& ref) {
    int hive = reg::HiveOfHandle(h);
    if (hive >= 0) {
        rootRef = KeyRef{hive, {}, KEY_ALL_ACCESS, false};
        ref = &rootRef;
        return ERROR_SUCCESS;
    }
    ref = g_keys.Find(h, plat::HandleKind::RegistryKey);
    return ref ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool SamePath(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!reg::NameEquals(a[i], b[i])) return false;
    return true;
}

void MarkDeleted(int hive, const std::vector<std::string>& path) {
    for (auto& [handle, ref] : g_keys)
        if (ref.hive == hive && SamePath(ref.path, path)) ref.deleted = true;
}

// The key a handle names in the current tree, or nullptr when it has been deleted.
Key* Resolve(const KeyRef& ref) {
    if (ref.deleted) return nullptr;
    Key* k = &g_store.tree().hives[ref.hive];
    for (const auto& p : ref.path)
        if (!(k = k->FindSubkey(p))) return nullptr;
    return k;
}

// ---- argument checks ----------------------------------------------------------------------

// NULL and "" both name the key itself.
LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>& parts) {
    return reg::SplitKeyPath(subKey ? subKey : "", parts) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// NULL and "" both name the default value.
LONG CheckValueName(LPCSTR name, std::string_view& out) {
    out = name ? std::string_view(name) : std::string_view();
    if (out.size() > reg::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
    // The text file keeps one value per line.
    if (out.find_first_of("\r\n") != std::string_view::npos) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

bool Allowed(const KeyRef& ref, REGSAM need) { return (ref.access & need) == need; }

// Every call runs under the registry mutex, which serialises the threads of a process; a call
// that throws leaves the store as it was last read or written and answers with the error.
template <class F>
LSTATUS RegistryCall(F&& body) {
    return plat::GuardedStatus([&]() -> LSTATUS {
        std::lock_guard<std::mutex> lock(g_mutex);
        try {
            return body();
        } catch (...) {
            g_store.Recover();
            throw;
        }
    });
}

// A read-only call: the handle's record, its access, the refreshed tree and its key.
LONG BeginRead(HKEY h, REGSAM need, KeyRef& rootRef, KeyRef*& ref, Key*& key) {
    LONG e = LookupHandle(h, rootRef, ref);
    if (e != ERROR_SUCCESS) return e;
    if (!Allowed(*ref, need)) return ERROR_ACCESS_DENIED;
    if ((e = g_store.Refresh()) != ERROR_SUCCESS) return e;
    key = Resolve(*ref);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// A change to one key: like BeginRead, with the store locked for the change on success.
LONG BeginWrite(HKEY h, REGSAM need, KeyRef& rootRef, KeyRef*& ref, Key*& key) {
    LONG e = LookupHandle(h, rootRef, ref);
    if (e != ERROR_SUCCESS) return e;
    if (!Allowed(*ref, need)) return ERROR_ACCESS_DENIED;
    if ((e = g_store.BeginChange()) != ERROR_SUCCESS) return e;
    key = Resolve(*ref);
    if (key) return ERROR_SUCCESS;
    g_store.Abort();
    return ERROR_KEY_DELETED;
}

// Copies a value's data as RegQueryValueExA does: a size query when data is NULL,
// ERROR_MORE_DATA (with the size needed and nothing copied) when the buffer is short.
LONG CopyData(const std::vector<uint8_t>& src, LPBYTE data, LPDWORD dataSize) {
    DWORD need = DWORD(src.size());
    if (data) {
        if (*dataSize < need) {
            *dataSize = need;
            return ERROR_MORE_DATA;
        }
        if (need) std::memcpy(data, src.data(), need);
    }
    if (dataSize) *dataSize = need;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *size characters; *size becomes its length.
LONG CopyName(const std::string& name, LPSTR out, LPDWORD size) {
    if (name.size() + 1 > *size) return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return ERROR_SUCCESS;
}

// Keys carry no class and no time of last write: both read back empty.
void NoClassNoTime(LPSTR className, LPDWORD classSize, void* lastWrite) {
    if (classSize) {
        if (className && *classSize) className[0] = 0;
        *classSize = 0;
    }
    if (lastWrite) std::memset(lastWrite, 0, 8);
}

// Opens (creating what is missing when `create`) the key `parts` below a handle and
// gives a new handle with `access`. The caller holds the store locked when `create`.
LONG OpenBelow(const KeyRef& parent, Key* key, const std::vector<std::string>& parts, bool create, REGSAM access,
               PHKEY result, LPDWORD disposition, bool& changed) {
    changed = false;
    if (g_keys.Size() >= kMaxOpenKeys) return ERROR_NOT_ENOUGH_MEMORY;
    KeyRef ref{parent.hive, parent.path, access, false};
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        Key* sub = key->FindSubkey(parts[i]);
        if (!sub) break;
        key = sub;
        ref.path.push_back(sub->name);
    }
    if (i < parts.size()) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        if (!Allowed(parent, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        for (; i < parts.size(); ++i) {
            key = key->AddSubkey(parts[i]);
            ref.path.push_back(parts[i]);
        }
        changed = true;
    }
    if (disposition) *disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = g_keys.Add(plat::HandleKind::RegistryKey, std::move(ref));
    return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG OpenKey(HKEY h, LPCSTR subKey, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::vector<std::string> parts;
    LONG e = SplitSubKey(subKey, parts);
    if (e != ERROR_SUCCESS) return e;
    KeyRef rootRef;
    KeyRef* ref;
    Key* key;
    if ((e = BeginRead(h, 0, rootRef, ref, key)) != ERROR_SUCCESS) return e;
    bool changed;
    return OpenBelow(*ref, key, parts, false, access, result, nullptr, changed);
}

LONG CreateKey(HKEY h, LPCSTR subKey, REGSAM access, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::vector<std::string> parts;
    LONG e = SplitSubKey(subKey, parts);
    if (e != ERROR_SUCCESS) return e;
    KeyRef rootRef;
    KeyRef* ref;
    Key* key;
    if ((e = BeginWrite(h, 0, rootRef, ref, key)) != ERROR_SUCCESS) return e;
    bool changed;
    e = OpenBelow(*ref, key, parts, true, access, result, disposition, changed);
    if (!changed) {
        g_store.Abort();
        return e;
    }
    if ((e = g_store.Commit()) != ERROR_SUCCESS) {
        g_keys.Remove(*result, plat::HandleKind::RegistryKey); // the key was not stored
        *result = 0;
    }
    return e;
}

} // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return RegistryCall([&] { return OpenKey(key, subKey, access, result); });
}

// The old calls open with full access and give back the handle itself for no subkey.
LSTATUS WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return RegistryCall([&]() -> LONG {
        if (result && (!subKey || !*subKey)) {
            KeyRef rootRef;
            KeyRef* ref;
            Key* k;
            *result = 0;
            LONG e = BeginRead(key, 0, rootRef, ref, k);
            if (e == ERROR_SUCCESS) *result = key;
            return e;
        }
        return OpenKey(key, subKey, KEY_ALL_ACCESS, result);
    });
}

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                               REGSAM access, void* security, PHKEY result, LPDWORD disposition) {
    return RegistryCall([&] { return CreateKey(key, subKey, access, result, disposition); });
}

LSTATUS WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (result && (!subKey || !*subKey)) return RegOpenKeyA(key, subKey, result);
    return RegistryCall([&] { return CreateKey(key, subKey, KEY_ALL_ACCESS, result, nullptr); });
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    return RegistryCall([&]() -> LONG {
        if (reg::HiveOfHandle(key) >= 0) return ERROR_SUCCESS;
        KeyRef rootRef;
        KeyRef* ref;
        LONG e = LookupHandle(key, rootRef, ref);
        if (e != ERROR_SUCCESS) return e;
        g_keys.Remove(key, plat::HandleKind::RegistryKey);
        return ERROR_SUCCESS;
    });
}

// Windows NT semantics: only a key without subkeys can be deleted (ERROR_ACCESS_DENIED
// otherwise); NULL or "" deletes the handle's own key. Open handles to the key then fail
// with ERROR_KEY_DELETED.
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    return RegistryCall([&]() -> LONG {
        std::vector<std::string> parts;
        LONG e = SplitSubKey(subKey, parts);
        if (e != ERROR_SUCCESS) return e;
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        if ((e = BeginWrite(key, 0, rootRef, ref, k)) != ERROR_SUCCESS) return e;
        std::vector<std::string> path = ref->path;
        int hive = ref->hive;
        Key* parent = nullptr;
        if (parts.empty()) {
            // The handle's own key: its parent is one step up.
            if (path.empty()) {
                g_store.Abort();
                return ERROR_ACCESS_DENIED; // a hive root
            }
            KeyRef up{hive, std::vector<std::string>(path.begin(), path.end() - 1), 0, false};
            parent = Resolve(up);
        } else {
            parent = k;
            for (size_t i = 0; i + 1 < parts.size() && parent; ++i) {
                parent = parent->FindSubkey(parts[i]);
                if (parent) path.push_back(parent->name);
            }
            Key* target = parent ? parent->FindSubkey(parts.back()) : nullptr;
            if (!target) {
                g_store.Abort();
                return ERROR_FILE_NOT_FOUND;
            }
            path.push_back(target->name);
            k = target;
        }
        if (!k->subkeys.empty()) {
            g_store.Abort();
            return ERROR_ACCESS_DENIED;
        }
        parent->RemoveSubkey(k);
        if ((e = g_store.Commit()) != ERROR_SUCCESS) return e;
        MarkDeleted(hive, path);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
    return RegistryCall([&]() -> LONG {
        std::string_view name;
        LONG e = CheckValueName(valueName, name);
        if (e != ERROR_SUCCESS) return e;
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        if ((e = BeginWrite(key, KEY_SET_VALUE, rootRef, ref, k)) != ERROR_SUCCESS) return e;
        if (!k->RemoveValue(name)) {
            g_store.Abort();
            return ERROR_FILE_NOT_FOUND;
        }
        return g_store.Commit();
    });
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
    return RegistryCall([&]() -> LONG {
        if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
        std::string_view name;
        LONG e = CheckValueName(valueName, name);
        if (e != ERROR_SUCCESS) return e;
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        if ((e = BeginRead(key, KEY_QUERY_VALUE, rootRef, ref, k)) != ERROR_SUCCESS) return e;
        const Value* v = k->FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (type) *type = v->type;
        return CopyData(v->data, data, dataSize);
    });
}

// Data is stored as given, terminators of strings included when the caller counted them.
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD dataSize) {
    return RegistryCall([&]() -> LONG {
        if (!data && dataSize) return ERROR_INVALID_PARAMETER;
        std::string_view name;
        LONG e = CheckValueName(valueName, name);
        if (e != ERROR_SUCCESS) return e;
        std::vector<uint8_t> bytes(data, data + (data ? dataSize : 0));
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        if ((e = BeginWrite(key, KEY_SET_VALUE, rootRef, ref, k)) != ERROR_SUCCESS) return e;
        k->SetValue(name, type, std::move(bytes));
        return g_store.Commit();
    });
}

// The default value of a subkey (NULL or "": of the key itself). A key whose default value
// was never set reads as an empty string.
LSTATUS WINAPI RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LPLONG dataSize) {
    return RegistryCall([&]() -> LONG {
        if (data && !dataSize) return ERROR_INVALID_PARAMETER;
        std::vector<std::string> parts;
        LONG e = SplitSubKey(subKey, parts);
        if (e != ERROR_SUCCESS) return e;
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        // A subkey is opened for query by the call itself; the key itself must allow it.
        if ((e = BeginRead(key, parts.empty() ? KEY_QUERY_VALUE : 0, rootRef, ref, k)) != ERROR_SUCCESS) return e;
        for (const auto& p : parts)
            if (!(k = k->FindSubkey(p))) return ERROR_FILE_NOT_FOUND;
        static const std::vector<uint8_t> kEmpty{0};
        const Value* v = k->FindValue("");
        DWORD size = dataSize && *dataSize > 0 ? DWORD(*dataSize) : 0;
        e = CopyData(v ? v->data : kEmpty, reinterpret_cast<LPBYTE>(data), dataSize ? &size : nullptr);
        if (dataSize) *dataSize = LONG(size);
        return e;
    });
}

// Sets the default value of a subkey (created when missing; NULL or "": the key itself) to
// a string. Only REG_SZ is accepted; the length is the string's, whatever dataSize says.
LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize) {
    return RegistryCall([&]() -> LONG {
        if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
        std::vector<std::string> parts;
        LONG e = SplitSubKey(subKey, parts);
        if (e != ERROR_SUCCESS) return e;
        std::vector<uint8_t> bytes(data, data + std::strlen(data) + 1);
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        if ((e = BeginWrite(key, parts.empty() ? KEY_SET_VALUE : 0, rootRef, ref, k)) != ERROR_SUCCESS) return e;
        for (const auto& p : parts) {
            Key* sub = k->FindSubkey(p);
            if (!sub) {
                if (!Allowed(*ref, KEY_CREATE_SUB_KEY)) {
                    g_store.Abort();
                    return ERROR_ACCESS_DENIED;
                }
                sub = k->AddSubkey(p);
            }
            k = sub;
        }
        k->SetValue("", REG_SZ, std::move(bytes));
        return g_store.Commit();
    });
}

LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPSTR className, LPDWORD classSize, void* lastWrite) {
    return RegistryCall([&]() -> LONG {
        if (!name || !nameSize || reserved || (className && !classSize)) return ERROR_INVALID_PARAMETER;
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        LONG e = BeginRead(key, KEY_ENUMERATE_SUB_KEYS, rootRef, ref, k);
        if (e != ERROR_SUCCESS) return e;
        if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        if ((e = CopyName(k->subkeys[index]->name, name, nameSize)) != ERROR_SUCCESS) return e;
        NoClassNoTime(className, classSize, lastWrite);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    return RegEnumKeyExA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

// A short name buffer gives ERROR_MORE_DATA with nothing copied; a short data buffer gives
// ERROR_MORE_DATA with the name, the type and the size needed.
LSTATUS WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    return RegistryCall([&]() -> LONG {
        if (!name || !nameSize || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        LONG e = BeginRead(key, KEY_QUERY_VALUE, rootRef, ref, k);
        if (e != ERROR_SUCCESS) return e;
        if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = k->values[index];
        if ((e = CopyName(v.name, name, nameSize)) != ERROR_SUCCESS) return e;
        if (type) *type = v.type;
        return CopyData(v.data, data, dataSize);
    });
}

LSTATUS WINAPI RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                                LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                                LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                                void* lastWrite) {
    return RegistryCall([&]() -> LONG {
        if (reserved || (className && !classSize)) return ERROR_INVALID_PARAMETER;
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        LONG e = BeginRead(key, KEY_QUERY_VALUE, rootRef, ref, k);
        if (e != ERROR_SUCCESS) return e;
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        for (const auto& s : k->subkeys) maxSub = std::max(maxSub, DWORD(s->name.size()));
        for (const Value& v : k->values) {
            maxName = std::max(maxName, DWORD(v.name.size()));
            maxData = std::max(maxData, DWORD(v.data.size()));
        }
        if (subKeys) *subKeys = DWORD(k->subkeys.size());
        if (maxSubKeyLen) *maxSubKeyLen = maxSub;
        if (maxClassLen) *maxClassLen = 0;
        if (values) *values = DWORD(k->values.size());
        if (maxValueNameLen) *maxValueNameLen = maxName;
        if (maxValueLen) *maxValueLen = maxData;
        if (securityDescriptor) *securityDescriptor = 0;
        NoClassNoTime(className, classSize, lastWrite);
        return ERROR_SUCCESS;
    });
}

// Every change is on disk when its call returns; flushing only checks the handle.
LSTATUS WINAPI RegFlushKey(HKEY key) {
    return RegistryCall([&]() -> LONG {
        KeyRef rootRef;
        KeyRef* ref;
        Key* k;
        return BeginRead(key, 0, rootRef, ref, k);
    });
}

// ---- access tokens ----------------------------------------------------------------------------

WINBASEAPI BOOL WINAPI OpenProcessToken(HANDLE, DWORD, HANDLE* token) {
    if (token) *token = 0;
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

WINBASEAPI BOOL WINAPI LookupPrivilegeValueA(LPCSTR, LPCSTR, PLUID) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

WINBASEAPI BOOL WINAPI AdjustTokenPrivileges(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, LPDWORD) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
