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
#include "plat/lock_order.h"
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

PlatLockClass g_registryClass{kLockRankTable, "the registry's lock", 0};
plat::CheckedMutex g_mutex{g_registryClass};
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
        std::lock_guard lock(g_mutex);
        try {
            return body();
        } catch (...) {
            g_store.Recover();
            throw;
        }
    });
}

// ---- the preamble of every call on a key ----------------------------------------------------

// How a call uses its handle's key: closing looks at the handle alone; a read finds the key in
// the tree as refreshed from the file; a change finds it with the store locked, and ends with
// g_store.Commit() or g_store.Abort().
enum class Use { Handle, Read, Change };

// What a call names below its handle's key.
enum class Names { Nothing, SubKey, Value };

struct KeyCall {
    HKEY handle;
    Use use;
    // What the call needs of the handle's key. A subkey the call names it opens for itself,
    // so then the handle's access does not count.
    REGSAM need = 0;
    Names names = Names::Nothing;
    LPCSTR name = nullptr;       // the subkey or the value name
    bool argumentsValid = true; // the call's other arguments
};

// What the preamble found for the call's body.
struct CallKey {
    KeyRef rootRef;      // the record of a predefined root
    KeyRef* ref = nullptr;
    Key* key = nullptr;  // none for Use::Handle
    std::vector<std::string> subKey;
    std::string_view value;
};

// Checks a call in the order every call keeps: its arguments and the name it gives, the
// handle, the access the handle grants, then its key in the tree.
LONG Preamble(const KeyCall& call, CallKey& k) {
    if (!call.argumentsValid) return ERROR_INVALID_PARAMETER;
    LONG e = call.names == Names::SubKey ? SplitSubKey(call.name, k.subKey)
             : call.names == Names::Value ? CheckValueName(call.name, k.value)
                                          : ERROR_SUCCESS;
    if (e != ERROR_SUCCESS) return e;
    if ((e = LookupHandle(call.handle, k.rootRef, k.ref)) != ERROR_SUCCESS || call.use == Use::Handle) return e;
    if (!Allowed(*k.ref, k.subKey.empty() ? call.need : 0)) return ERROR_ACCESS_DENIED;
    if ((e = call.use == Use::Read ? g_store.Refresh() : g_store.BeginChange()) != ERROR_SUCCESS) return e;
    if ((k.key = Resolve(*k.ref))) return ERROR_SUCCESS;
    if (call.use == Use::Change) g_store.Abort();
    return ERROR_KEY_DELETED;
}

// Runs a call on a key: the preamble, then `body(CallKey&)` on what it found.
template <class Body>
LSTATUS OnKey(const KeyCall& call, Body&& body) {
    return RegistryCall([&]() -> LONG {
        CallKey k;
        LONG e = Preamble(call, k);
        return e == ERROR_SUCCESS ? body(k) : e;
    });
}

// ---- what calls give back --------------------------------------------------------------------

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

LSTATUS OpenKey(HKEY h, LPCSTR subKey, REGSAM access, PHKEY result) {
    if (result) *result = 0;
    const KeyCall call{
        .handle = h, .use = Use::Read, .names = Names::SubKey, .name = subKey, .argumentsValid = result != nullptr};
    return OnKey(call, [&](CallKey& k) -> LONG {
        bool changed;
        return OpenBelow(*k.ref, k.key, k.subKey, false, access, result, nullptr, changed);
    });
}

LSTATUS CreateKey(HKEY h, LPCSTR subKey, REGSAM access, PHKEY result, LPDWORD disposition) {
    if (result) *result = 0;
    const KeyCall call{
        .handle = h, .use = Use::Change, .names = Names::SubKey, .name = subKey, .argumentsValid = result != nullptr};
    return OnKey(call, [&](CallKey& k) -> LONG {
        bool changed;
        LONG e = OpenBelow(*k.ref, k.key, k.subKey, true, access, result, disposition, changed);
        if (!changed) {
            g_store.Abort();
            return e;
        }
        if ((e = g_store.Commit()) != ERROR_SUCCESS) {
            g_keys.Remove(*result, plat::HandleKind::RegistryKey); // the key was not stored
            *result = 0;
        }
        return e;
    });
}

// Deletes the key `k` names (with RegDeleteKeyA's rules) in the locked store; the path of
// the deleted key, for the handles still open on it, into `path`.
LONG DeleteNamedKey(const CallKey& k, std::vector<std::string>& path) {
    path = k.ref->path;
    Key* target = k.key;
    Key* parent = nullptr;
    if (k.subKey.empty()) {
        // The handle's own key: its parent is one step up.
        if (path.empty()) return ERROR_ACCESS_DENIED; // a hive root
        parent = Resolve(KeyRef{k.ref->hive, std::vector<std::string>(path.begin(), path.end() - 1), 0, false});
    } else {
        parent = k.key;
        for (size_t i = 0; i + 1 < k.subKey.size() && parent; ++i) {
            parent = parent->FindSubkey(k.subKey[i]);
            if (parent) path.push_back(parent->name);
        }
        target = parent ? parent->FindSubkey(k.subKey.back()) : nullptr;
        if (!target) return ERROR_FILE_NOT_FOUND;
        path.push_back(target->name);
    }
    if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    parent->RemoveSubkey(target);
    return ERROR_SUCCESS;
}

} // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return OpenKey(key, subKey, access, result);
}

// The old calls open with full access and give back the handle itself for no subkey.
LSTATUS WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result || (subKey && *subKey)) return OpenKey(key, subKey, KEY_ALL_ACCESS, result);
    *result = 0;
    return OnKey({.handle = key, .use = Use::Read}, [&](CallKey&) -> LONG {
        *result = key;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                               REGSAM access, void* security, PHKEY result, LPDWORD disposition) {
    return CreateKey(key, subKey, access, result, disposition);
}

LSTATUS WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (result && (!subKey || !*subKey)) return RegOpenKeyA(key, subKey, result);
    return CreateKey(key, subKey, KEY_ALL_ACCESS, result, nullptr);
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    return OnKey({.handle = key, .use = Use::Handle}, [&](CallKey&) -> LONG {
        // A predefined root stays open.
        if (reg::HiveOfHandle(key) < 0) g_keys.Remove(key, plat::HandleKind::RegistryKey);
        return ERROR_SUCCESS;
    });
}

// Windows NT semantics: only a key without subkeys can be deleted (ERROR_ACCESS_DENIED
// otherwise); NULL or "" deletes the handle's own key. Open handles to the key then fail
// with ERROR_KEY_DELETED.
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    return OnKey({.handle = key, .use = Use::Change, .names = Names::SubKey, .name = subKey}, [&](CallKey& k) -> LONG {
        std::vector<std::string> path;
        LONG e = DeleteNamedKey(k, path);
        if (e != ERROR_SUCCESS) {
            g_store.Abort();
            return e;
        }
        if ((e = g_store.Commit()) != ERROR_SUCCESS) return e;
        MarkDeleted(k.ref->hive, path);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
    const KeyCall call{
        .handle = key, .use = Use::Change, .need = KEY_SET_VALUE, .names = Names::Value, .name = valueName};
    return OnKey(call, [&](CallKey& k) -> LONG {
        if (!k.key->RemoveValue(k.value)) {
            g_store.Abort();
            return ERROR_FILE_NOT_FOUND;
        }
        return g_store.Commit();
    });
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
    const KeyCall call{.handle = key, .use = Use::Read, .need = KEY_QUERY_VALUE, .names = Names::Value,
                       .name = valueName, .argumentsValid = !reserved && !(data && !dataSize)};
    return OnKey(call, [&](CallKey& k) -> LONG {
        const Value* v = k.key->FindValue(k.value);
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (type) *type = v->type;
        return CopyData(v->data, data, dataSize);
    });
}

// Data is stored as given, terminators of strings included when the caller counted them.
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD dataSize) {
    const KeyCall call{.handle = key, .use = Use::Change, .need = KEY_SET_VALUE, .names = Names::Value,
                       .name = valueName, .argumentsValid = data || !dataSize};
    return OnKey(call, [&](CallKey& k) -> LONG {
        k.key->SetValue(k.value, type, std::vector<uint8_t>(data, data + (data ? dataSize : 0)));
        return g_store.Commit();
    });
}

// The default value of a subkey (NULL or "": of the key itself). A key whose default value
// was never set reads as an empty string.
LSTATUS WINAPI RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LPLONG dataSize) {
    const KeyCall call{.handle = key, .use = Use::Read, .need = KEY_QUERY_VALUE, .names = Names::SubKey, .name = subKey,
                       .argumentsValid = !(data && !dataSize)};
    return OnKey(call, [&](CallKey& k) -> LONG {
        Key* named = k.key;
        for (const auto& p : k.subKey)
            if (!(named = named->FindSubkey(p))) return ERROR_FILE_NOT_FOUND;
        static const std::vector<uint8_t> kEmpty{0};
        const Value* v = named->FindValue("");
        DWORD size = dataSize && *dataSize > 0 ? DWORD(*dataSize) : 0;
        LONG e = CopyData(v ? v->data : kEmpty, reinterpret_cast<LPBYTE>(data), dataSize ? &size : nullptr);
        if (dataSize) *dataSize = LONG(size);
        return e;
    });
}

// Sets the default value of a subkey (created when missing; NULL or "": the key itself) to
// a string. Only REG_SZ is accepted; the length is the string's, whatever dataSize says.
LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize) {
    const KeyCall call{.handle = key, .use = Use::Change, .need = KEY_SET_VALUE, .names = Names::SubKey, .name = subKey,
                       .argumentsValid = type == REG_SZ && data};
    return OnKey(call, [&](CallKey& k) -> LONG {
        Key* named = k.key;
        for (const auto& p : k.subKey) {
            Key* sub = named->FindSubkey(p);
            if (!sub) {
                if (!Allowed(*k.ref, KEY_CREATE_SUB_KEY)) {
                    g_store.Abort();
                    return ERROR_ACCESS_DENIED;
                }
                sub = named->AddSubkey(p);
            }
            named = sub;
        }
        named->SetValue("", REG_SZ, std::vector<uint8_t>(data, data + std::strlen(data) + 1));
        return g_store.Commit();
    });
}

LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPSTR className, LPDWORD classSize, void* lastWrite) {
    const KeyCall call{.handle = key, .use = Use::Read, .need = KEY_ENUMERATE_SUB_KEYS,
                       .argumentsValid = name && nameSize && !reserved && !(className && !classSize)};
    return OnKey(call, [&](CallKey& k) -> LONG {
        if (index >= k.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        LONG e = CopyName(k.key->subkeys[index]->name, name, nameSize);
        if (e != ERROR_SUCCESS) return e;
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
    const KeyCall call{.handle = key, .use = Use::Read, .need = KEY_QUERY_VALUE,
                       .argumentsValid = name && nameSize && !reserved && !(data && !dataSize)};
    return OnKey(call, [&](CallKey& k) -> LONG {
        if (index >= k.key->values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = k.key->values[index];
        LONG e = CopyName(v.name, name, nameSize);
        if (e != ERROR_SUCCESS) return e;
        if (type) *type = v.type;
        return CopyData(v.data, data, dataSize);
    });
}

LSTATUS WINAPI RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                                LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                                LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                                void* lastWrite) {
    const KeyCall call{.handle = key, .use = Use::Read, .need = KEY_QUERY_VALUE,
                       .argumentsValid = !reserved && !(className && !classSize)};
    return OnKey(call, [&](CallKey& k) -> LONG {
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        for (const auto& s : k.key->subkeys) maxSub = std::max(maxSub, DWORD(s->name.size()));
        for (const Value& v : k.key->values) {
            maxName = std::max(maxName, DWORD(v.name.size()));
            maxData = std::max(maxData, DWORD(v.data.size()));
        }
        if (subKeys) *subKeys = DWORD(k.key->subkeys.size());
        if (maxSubKeyLen) *maxSubKeyLen = maxSub;
        if (maxClassLen) *maxClassLen = 0;
        if (values) *values = DWORD(k.key->values.size());
        if (maxValueNameLen) *maxValueNameLen = maxName;
        if (maxValueLen) *maxValueLen = maxData;
        if (securityDescriptor) *securityDescriptor = 0;
        NoClassNoTime(className, classSize, lastWrite);
        return ERROR_SUCCESS;
    });
}

// Every change is on disk when its call returns; flushing only checks the handle.
LSTATUS WINAPI RegFlushKey(HKEY key) {
    return OnKey({.handle = key, .use = Use::Read}, [](CallKey&) -> LONG { return ERROR_SUCCESS; });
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
