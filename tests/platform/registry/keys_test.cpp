// Keys: creation, opening, names, access masks, handles, deletion and enumeration.
#include "registry_fixture.h"

namespace {

using KeysTest = RegistryTest;

// The first path creates three levels at once. The same path in other cases, the parent, and a
// trailing backslash all open existing keys. A new leaf under a mixed-case path is created. An
// empty path opens the root itself.
TEST_F(KeysTest, CreateMakesIntermediateKeysAndReportsDisposition) {
    struct Case {
        const char* path;
        DWORD disposition;
    } cases[] = {
        {"SOFTWARE\\Corvane\\Lumetra", REG_CREATED_NEW_KEY},
        {"software\\CORVANE\\lumetra", REG_OPENED_EXISTING_KEY},
        {"SOFTWARE\\Corvane", REG_OPENED_EXISTING_KEY},
        {"SOFTWARE\\Corvane\\Lumetra\\", REG_OPENED_EXISTING_KEY},
        {"Software\\corvane\\Lumetra\\Options", REG_CREATED_NEW_KEY},
        {"", REG_OPENED_EXISTING_KEY},
    };
    for (const Case& c : cases) {
        HKEY k = 0;
        DWORD disp = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_ALL_ACCESS, nullptr, &k, &disp))
            << c.path;
        EXPECT_EQ(c.disposition, disp) << c.path;
        EXPECT_NE(0u, k);
        // Each handle is closed here, so handles from the loop do not build up.
        EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
    }
    // Names keep the spelling of their creation.
    HKEY sw = Open(HKEY_LOCAL_MACHINE, "software", KEY_READ);
    EXPECT_EQ(std::vector<std::string>{"Corvane"}, SubkeyNames(sw));
    // Lookups ignore case: "CORVANE" and "LUMETRA" find the keys created as Corvane and Lumetra.
    HKEY corvane = Open(sw, "CORVANE", KEY_READ);
    EXPECT_EQ(std::vector<std::string>{"Lumetra"}, SubkeyNames(corvane));
    HKEY lumetra = Open(corvane, "LUMETRA", KEY_READ);
    EXPECT_EQ(std::vector<std::string>{"Options"}, SubkeyNames(lumetra));
}

TEST_F(KeysTest, HivesAreSeparate) {
    const HKEY hives[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                          HKEY_CURRENT_CONFIG};
    for (HKEY h : hives) {
        HKEY k = Create(h, "Shared");
        ASSERT_EQ(ERROR_SUCCESS, SetDword(k, "Hive", h));
    }
    for (HKEY h : hives) {
        HKEY k = Open(h, "Shared", KEY_READ);
        std::vector<uint8_t> d;
        ASSERT_EQ(ERROR_SUCCESS, Query(k, "Hive", d));
        DWORD v;
        // The DWORD is stored as four bytes and copied back out as a number.
        std::memcpy(&v, d.data(), 4);
        EXPECT_EQ(h, v);
    }
    HKEY k = 0;
    // A value in the range of the predefined roots, but not one of the five used above, is not a
    // handle.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExA(HKEY(0x80000004u), "Shared", 0, KEY_READ, &k));
}

TEST_F(KeysTest, OpenMissingKeyFailsAndClearsTheResult) {
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
    const char* missing[] = {"SOFTWARE\\Corvan", "SOFTWARE\\Corvane\\Lumetra", "NOPE\\Corvane"};
    for (const char* p : missing) {
        // 0x1234 is a marker. The open must set the output to 0 even when it fails.
        HKEY k = 0x1234;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, p, 0, KEY_READ, &k)) << p;
        EXPECT_EQ(0u, k) << p;
        k = 0x1234;
        // The old open call fails the same way and also clears its output.
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyA(HKEY_LOCAL_MACHINE, p, &k)) << p;
        EXPECT_EQ(0u, k) << p;
    }
    // A failed open creates nothing.
    EXPECT_EQ(std::vector<std::string>{"SOFTWARE"}, SubkeyNames(HKEY_LOCAL_MACHINE));
}

TEST_F(KeysTest, KeyNameLimits) {
    // 255 characters is the longest allowed name part. Each part of a path is checked on its own,
    // so "A\" plus 255 characters is also fine.
    const std::string max(255, 'k');
    const std::string over(256, 'k');
    struct Case {
        std::string path;
        LONG result;
    } cases[] = {
        {max, ERROR_SUCCESS},
        {"A\\" + max + "\\B", ERROR_SUCCESS},
        {over, ERROR_INVALID_PARAMETER},
        {"A\\" + over, ERROR_INVALID_PARAMETER},
        {"\\A", ERROR_INVALID_PARAMETER},
        {"A\\\\B", ERROR_INVALID_PARAMETER},
        {"A\nB", ERROR_INVALID_PARAMETER},
    };
    // A leading backslash, an empty part between two backslashes, or a line break makes the whole
    // path invalid.
    for (const Case& c : cases) {
        HKEY k = 0;
        DWORD disp;
        EXPECT_EQ(c.result, RegCreateKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &k, &disp))
            << c.path.size();
        // Closes the handle only when a key was created.
        if (k) RegCloseKey(k);
        if (c.result == ERROR_SUCCESS) {
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &k));
            RegCloseKey(k);
        } else {
            // Opening a path whose name is invalid gives the same invalid-parameter error, not
            // file-not-found.
            EXPECT_EQ(c.result, RegOpenKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &k));
        }
    }
    // Only the valid names made keys.
    EXPECT_EQ((std::vector<std::string>{max, "A"}), SubkeyNames(HKEY_CURRENT_USER));
}

// Which operations each access mask allows.
enum Op { kQuery, kSet, kDeleteValue, kEnumKeys, kEnumValues, kInfo, kCreateNew, kOpCount };
// The names follow the Op order one for one, so kOpNames[op] labels a failure.
const char* const kOpNames[] = {"query", "set", "delete value", "enum keys", "enum values", "info", "create"};

// Runs one operation on k and returns its result code. The operations use fixed names: "Existing"
// must already be there for query, delete and enumerate values; "New" and "Created" show up only
// when a set or create succeeds.
LONG RunOp(HKEY k, Op op) {
    char name[64];
    DWORD size = sizeof name;
    DWORD n;
    HKEY sub = 0;
    DWORD disp;
    switch (op) {
    case kQuery: return RegQueryValueExA(k, "Existing", nullptr, nullptr, nullptr, nullptr);
    case kSet: {
        DWORD v = 7;
        return RegSetValueExA(k, "New", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
    case kDeleteValue: return RegDeleteValueA(k, "Existing");
    // Enumerating index 0 succeeds only if the key has at least one subkey.
    case kEnumKeys: return RegEnumKeyExA(k, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    case kEnumValues: return RegEnumValueA(k, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    case kInfo:
        return RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
    case kCreateNew: {
        // The new subkey is opened read-only and its handle closed right away, so only the key is
        // left to count afterwards.
        LONG e = RegCreateKeyExA(k, "Created", 0, nullptr, 0, KEY_READ, nullptr, &sub, &disp);
        if (sub) RegCloseKey(sub);
        return e;
    }
    default: return -1;
    }
}

TEST_F(KeysTest, AccessMasksGuardEachOperation) {
    // Seven operations give kAll = 127, one bit per Op.
    constexpr unsigned kAll = (1u << kOpCount) - 1;
    // Bits 0, 3, 4 and 5: 1 + 8 + 16 + 32 = 57.
    constexpr unsigned kReadOps = 1u << kQuery | 1u << kEnumKeys | 1u << kEnumValues | 1u << kInfo;
    struct Case {
        REGSAM access;
        unsigned allowed;
    } cases[] = {
        {KEY_ALL_ACCESS, kAll},
        {KEY_READ, kReadOps},
        {KEY_WRITE, 1u << kSet | 1u << kDeleteValue | 1u << kCreateNew},
        {KEY_QUERY_VALUE, 1u << kQuery | 1u << kEnumValues | 1u << kInfo},
        {KEY_SET_VALUE, 1u << kSet | 1u << kDeleteValue},
        {KEY_ENUMERATE_SUB_KEYS, 1u << kEnumKeys},
        {KEY_CREATE_SUB_KEY, 1u << kCreateNew},
        {0, 0},
    };
    for (const Case& c : cases) {
        for (int op = 0; op < kOpCount; ++op) {
            // A fresh key for every operation: an existing value and subkey, nothing created yet.
            HKEY setup = Create(HKEY_LOCAL_MACHINE, "Guarded");
            ASSERT_EQ(ERROR_SUCCESS, SetDword(setup, "Existing", 1));
            Create(setup, "Sub");
            HKEY k = Open(HKEY_LOCAL_MACHINE, "Guarded", c.access);
            // For KEY_QUERY_VALUE the allowed mask is 1 + 16 + 32 = 49. For kEnumValues (4), 49 >>
            // 4 is 3, and 3 & 1 is 1, so the call must succeed.
            bool allowed = c.allowed >> op & 1;
            EXPECT_EQ(allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED, RunOp(k, Op(op)))
                << "access " << std::hex << c.access << " " << kOpNames[op];
            // A refused change changed nothing.
            HKEY check = Open(HKEY_LOCAL_MACHINE, "Guarded", KEY_READ);
            // "New" exists afterwards only if the set was both attempted and allowed.
            EXPECT_EQ(allowed && op == kSet, RegQueryValueExA(check, "New", nullptr, nullptr, nullptr, nullptr) ==
                                                 ERROR_SUCCESS);
            // The key starts with one subkey, "Sub". There are two only if the create went
            // through.
            EXPECT_EQ(allowed && op == kCreateNew ? 2u : 1u, SubkeyNames(check).size());
            // The key is removed after every operation, so the next pass starts fresh.
            ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(setup, "Sub"));
            // The result is not checked because "Created" exists only when the create went
            // through.
            RegDeleteKeyA(setup, "Created");
            ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Guarded"));
        }
    }
}

TEST_F(KeysTest, CreateOpensAnExistingKeyWithoutCreateAccess) {
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
    HKEY readOnly = Open(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ);
    HKEY k = 0;
    DWORD disp = 0;
    // The parent handle has only read access, yet the call succeeds, because the key exists and
    // nothing is created.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(readOnly, "Corvane", 0, nullptr, 0, KEY_READ, nullptr, &k, &disp));
    handles_.push_back(k);
    EXPECT_EQ(DWORD(REG_OPENED_EXISTING_KEY), disp);
    // The new handle has the access it asked for, not its parent's.
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(k, "x", 1));
    HKEY w = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(readOnly, "Corvane", 0, KEY_SET_VALUE, &w));
    handles_.push_back(w);
    EXPECT_EQ(ERROR_SUCCESS, SetDword(w, "x", 1));
}

// The old calls grant full access, so every operation succeeds through a handle from RegOpenKeyA.
TEST_F(KeysTest, OldCallsOpenWithFullAccess) {
    HKEY k = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Old\\Style", &k));
    handles_.push_back(k);
    EXPECT_EQ(ERROR_SUCCESS, SetDword(k, "v", 1));
    Create(k, "Sub");
    HKEY o = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "old\\style", &o));
    handles_.push_back(o);
    for (int op = 0; op < kOpCount; ++op) {
        // The value is set again before the query and the delete, because the delete removes it.
        // Enumerating values works through the "New" value made by the set.
        if (op == kQuery || op == kDeleteValue) {
            ASSERT_EQ(ERROR_SUCCESS, SetDword(o, "Existing", 1));
        }
        EXPECT_EQ(ERROR_SUCCESS, RunOp(o, Op(op))) << kOpNames[op];
    }
    // No subkey: the same handle comes back.
    HKEY same = 0;
    // A null subkey returns the same handle, not a new one.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyA(o, nullptr, &same));
    EXPECT_EQ(o, same);
    // An empty path on a predefined root returns the root handle itself.
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "", &same));
    EXPECT_EQ(HKEY_LOCAL_MACHINE, same);
}

TEST_F(KeysTest, BadHandlesFailCleanly) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE");
    // Handles from open and create lie below 0x80000000, apart from the predefined roots.
    ASSERT_LT(k, 0x80000000u);
    HKEY closed = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &closed));
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(closed));
    // The closed handle's slot is taken again, by a handle of another value.
    HKEY reused = Open(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ);
    // The new handle has a different value, so the closed one stays invalid even though its slot
    // is in use again.
    EXPECT_NE(closed, reused);
    // The list has zero, small numbers, the closed handle, values near a live handle, an arbitrary
    // number, two root-like values not in use, and INVALID_HANDLE_VALUE. Each one must fail every
    // call.
    const HKEY bad[] = {0, 1, 4, closed, k + 1, k ^ 0x40000u, 0x12345678u, HKEY(0x80000004u), HKEY(0x80000006u),
                        INVALID_HANDLE_VALUE};
    for (HKEY b : bad) {
        char name[16];
        DWORD size = sizeof name;
        HKEY out = 0;
        DWORD disp;
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(b, "", nullptr, nullptr, nullptr, nullptr)) << b;
        EXPECT_EQ(ERROR_INVALID_HANDLE, SetDword(b, "x", 1)) << b;
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegEnumKeyExA(b, 0, name, &size, nullptr, nullptr, nullptr, nullptr)) << b;
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExA(b, "x", 0, KEY_READ, &out)) << b;
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegCreateKeyExA(b, "x", 0, nullptr, 0, KEY_READ, nullptr, &out, &disp)) << b;
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegDeleteKeyA(b, "x")) << b;
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegFlushKey(b)) << b;
        EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(b)) << b;
    }
    // Closing a predefined root succeeds and leaves it usable.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(std::vector<std::string>{"SOFTWARE"}, SubkeyNames(HKEY_LOCAL_MACHINE));
    // The live handle k is still good after all the failed calls.
    EXPECT_EQ(ERROR_SUCCESS, RegFlushKey(k));
}

TEST_F(KeysTest, ManyHandlesAreDistinctAndCheckable) {
    std::vector<HKEY> open;
    for (int i = 0; i < 300; ++i) {
        HKEY k = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Many", &k));
        open.push_back(k);
    }
    // After sorting, unique would move the end only if two handles were equal.
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open.end(), std::unique(open.begin(), open.end()));
    for (HKEY k : open) ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(k));
    // Each handle closes once. A second close of the same value is refused.
    for (HKEY k : open) EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(k));
}

TEST_F(KeysTest, DeleteRefusesKeysWithSubkeysAndMissingKeys) {
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Lumetra");
    // A key that has a subkey cannot be deleted, and the refusal is ERROR_ACCESS_DENIED.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Missing"));
    // A missing middle part and a missing leaf both give file-not-found.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing\\Lumetra"));
    // An empty path means the root itself, which cannot be deleted.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""));
    HKEY corvane = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane", KEY_READ);
    EXPECT_EQ(std::vector<std::string>{"Lumetra"}, SubkeyNames(corvane));
    // The path to delete is matched regardless of case.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\corvane\\LUMETRA"));
    EXPECT_TRUE(SubkeyNames(corvane).empty());
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
}

TEST_F(KeysTest, HandlesToADeletedKeyReportKeyDeleted) {
    HKEY k = Create(HKEY_CURRENT_USER, "Doomed");
    HKEY other = Open(HKEY_CURRENT_USER, "DOOMED", KEY_ALL_ACCESS);
    ASSERT_EQ(ERROR_SUCCESS, SetDword(k, "v", 1));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, "Doomed"));
    // A new key of the same name is another key.
    HKEY again = Create(HKEY_CURRENT_USER, "Doomed");
    // Both the creating handle and a second handle opened by another spelling see the deletion.
    for (HKEY h : {k, other}) {
        char name[16];
        DWORD size = sizeof name;
        HKEY sub = 0;
        DWORD disp;
        DWORD n;
        EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(h, "v", nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(ERROR_KEY_DELETED, SetDword(h, "v", 2));
        EXPECT_EQ(ERROR_KEY_DELETED, RegEnumValueA(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(ERROR_KEY_DELETED, RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(ERROR_KEY_DELETED, RegCreateKeyExA(h, "Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, &disp));
        EXPECT_EQ(ERROR_KEY_DELETED, RegFlushKey(h));
    }
    // The recreated key does not take back the deleted key's value.
    EXPECT_TRUE(ValueNames(again).empty());
    EXPECT_TRUE(SubkeyNames(again).empty());
    // Deleting through the handle itself.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(again, nullptr));
    EXPECT_EQ(ERROR_KEY_DELETED, SetDword(again, "v", 2));
    EXPECT_TRUE(SubkeyNames(HKEY_CURRENT_USER).empty());
    // A handle to a deleted key can still be closed.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
}

// Every call checks in one order: its own arguments, then the handle, then the access the
// handle grants, then whether its key still exists; closing looks at the handle alone.
TEST_F(KeysTest, EveryCallChecksArgumentsHandleAccessAndKeyInThatOrder) {
    // Each call with good arguments, or with bad ones where it has any (`good` false).
    using Call = LONG (*)(HKEY, bool good);
    // The calls are captureless lambdas turned into function pointers. They cannot capture locals,
    // so the buffers they write to are static.
    static char name[16];
    static DWORD size, n, disp, reserved;
    static LONG longSize;
    static HKEY out;
    static const DWORD v = 1;
    struct Case {
        const char* call;
        Call run;
        bool hasBadArguments;
        REGSAM need; // of the handle's key
        // Most calls report ERROR_KEY_DELETED on a deleted key. Only RegCloseKey overrides this,
        // with success.
        LONG onDeletedKey = ERROR_KEY_DELETED;
    } cases[] = {
        {"RegOpenKeyExA", [](HKEY h, bool g) { return RegOpenKeyExA(h, "x", 0, KEY_READ, g ? &out : nullptr); }, true,
         0},
        {"RegOpenKeyA own key", [](HKEY h, bool g) { return RegOpenKeyA(h, nullptr, g ? &out : nullptr); }, true, 0},
        {"RegOpenKeyA", [](HKEY h, bool g) { return RegOpenKeyA(h, "x", g ? &out : nullptr); }, true, 0},
        {"RegCreateKeyExA",
         [](HKEY h, bool g) {
             // The bad form passes a null output handle.
             return RegCreateKeyExA(h, "x", 0, nullptr, 0, KEY_READ, nullptr, g ? &out : nullptr, &disp);
         },
         true, 0},
        {"RegCreateKeyA", [](HKEY h, bool g) { return RegCreateKeyA(h, "x", g ? &out : nullptr); }, true, 0},
        {"RegDeleteKeyA", [](HKEY h, bool g) { return RegDeleteKeyA(h, g ? "x" : "a\\\\b"); }, true, 0},
        {"RegDeleteValueA", [](HKEY h, bool g) { return RegDeleteValueA(h, g ? "v" : "line\nbreak"); }, true,
         KEY_SET_VALUE},
        {"RegQueryValueExA",
         [](HKEY h, bool g) { return RegQueryValueExA(h, "v", g ? nullptr : &reserved, nullptr, nullptr, nullptr); },
         true, KEY_QUERY_VALUE},
        {"RegSetValueExA",
         [](HKEY h, bool g) { return RegSetValueExA(h, "v", 0, REG_DWORD, g ? (const BYTE*)&v : nullptr, 4); }, true,
         KEY_SET_VALUE},
        {"RegQueryValueA own key",
         [](HKEY h, bool g) { return RegQueryValueA(h, nullptr, name, g ? (longSize = 16, &longSize) : nullptr); },
         true, KEY_QUERY_VALUE},
        {"RegQueryValueA subkey", [](HKEY h, bool) { return RegQueryValueA(h, "x", nullptr, nullptr); }, false, 0},
        {"RegSetValueA own key",
         [](HKEY h, bool g) { return RegSetValueA(h, nullptr, g ? REG_SZ : REG_DWORD, "s", 0); }, true, KEY_SET_VALUE},
        {"RegSetValueA subkey", [](HKEY h, bool) { return RegSetValueA(h, "x", REG_SZ, "s", 0); }, false, 0},
        {"RegEnumKeyExA",
         [](HKEY h, bool g) {
             // Reset on every call, because an earlier run of this lambda may have changed size.
             size = sizeof name;
             return RegEnumKeyExA(h, 0, g ? name : nullptr, &size, nullptr, nullptr, nullptr, nullptr);
         },
         true, KEY_ENUMERATE_SUB_KEYS},
        {"RegEnumKeyA", [](HKEY h, bool g) { return RegEnumKeyA(h, 0, g ? name : nullptr, sizeof name); }, true,
         KEY_ENUMERATE_SUB_KEYS},
        {"RegEnumValueA",
         [](HKEY h, bool g) {
             // Reset on every call, because an earlier run may have changed size.
             size = sizeof name;
             return RegEnumValueA(h, 0, g ? name : nullptr, &size, nullptr, nullptr, nullptr, nullptr);
         },
         true, KEY_QUERY_VALUE},
        {"RegQueryInfoKeyA",
         [](HKEY h, bool g) {
             // The bad form passes a pointer where the reserved argument must be null.
             return RegQueryInfoKeyA(h, nullptr, nullptr, g ? nullptr : &reserved, &n, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
         },
         true, KEY_QUERY_VALUE},
        {"RegFlushKey", [](HKEY h, bool) { return RegFlushKey(h); }, false, 0},
        {"RegCloseKey", [](HKEY h, bool) { return RegCloseKey(h); }, false, 0, ERROR_SUCCESS},
    };
    // No such handle exists. A call with bad arguments must still report ERROR_INVALID_PARAMETER,
    // which shows arguments are checked before the handle.
    const HKEY bad = 0x12345678u;
    for (const Case& c : cases) {
        if (c.hasBadArguments) {
            EXPECT_EQ(ERROR_INVALID_PARAMETER, c.run(bad, false)) << c.call;
        }
        EXPECT_EQ(ERROR_INVALID_HANDLE, c.run(bad, true)) << c.call;
        HKEY full = Create(HKEY_LOCAL_MACHINE, "Doomed");
        // Two handles to the same key: full access from Create and none at all from the open with
        // mask 0. The key is then deleted under both.
        HKEY none = Open(HKEY_LOCAL_MACHINE, "Doomed", 0);
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Doomed"));
        // A call that needs access is refused through the handle with none, even though the key is
        // gone, so access is checked before existence. A call that needs none reports the
        // deletion.
        EXPECT_EQ(c.need ? ERROR_ACCESS_DENIED : c.onDeletedKey, c.run(none, true)) << c.call;
        EXPECT_EQ(c.onDeletedKey, c.run(full, true)) << c.call;
        // None of the calls, not even the creates through a deleted parent, brought the key back.
        EXPECT_TRUE(SubkeyNames(HKEY_LOCAL_MACHINE).empty()) << c.call;
    }
}

TEST_F(KeysTest, SubkeysEnumerateInInsertionOrder) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Order");
    for (const char* n : {"Zeta", "alpha", "Mid", "beta"}) Create(k, n);
    // Subkeys come back in the order they were created, not sorted.
    EXPECT_EQ((std::vector<std::string>{"Zeta", "alpha", "Mid", "beta"}), SubkeyNames(k));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(k, "ALPHA"));
    Create(k, "Alpha");
    Create(k, "zeta"); // exists: keeps its place and spelling
    // "alpha" was deleted by another spelling. "Alpha" is then appended at the end, while "Zeta"
    // keeps its first place.
    EXPECT_EQ((std::vector<std::string>{"Zeta", "Mid", "beta", "Alpha"}), SubkeyNames(k));

    char name[8];
    // Room for 6 characters holds "Alpha" and its terminator.
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyA(k, 3, name, 6));
    EXPECT_STREQ("Alpha", name);
    // With room for only 5 there is no space for the terminator, so the call reports
    // ERROR_MORE_DATA.
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyA(k, 3, name, 5));
    // Index 4 is past the last of the four subkeys.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyA(k, 4, name, sizeof name));
}

TEST_F(KeysTest, EnumKeyExNameBufferAndClass) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Enum");
    Create(k, "Board");
    char name[8];
    char cls[4] = "xyz";
    DWORD clsSize = sizeof cls;
    uint8_t lastWrite[8];
    std::memset(lastWrite, 0xEE, sizeof lastWrite);
    // The size goes in as the buffer's room and comes back as 5, the name's length without the
    // terminator.
    DWORD size = 6;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(k, 0, name, &size, nullptr, cls, &clsSize, lastWrite));
    EXPECT_EQ(5u, size);
    EXPECT_STREQ("Board", name);
    EXPECT_EQ(0u, clsSize);
    EXPECT_STREQ("", cls);
    // Keys have no class here: the class comes back empty with size 0, and every byte of the
    // 0xEE-filled time is set to zero.
    for (uint8_t b : lastWrite) EXPECT_EQ(0, b);
    std::memset(name, 'q', sizeof name);
    size = 5;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(k, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    // When the name does not fit, the buffer is left untouched.
    EXPECT_EQ('q', name[0]);
    size = sizeof name;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(k, 1, name, &size, nullptr, nullptr, nullptr, nullptr));
}

} // namespace

namespace {

TEST(Advapi32Module, ExportsEveryCallByName) {
    // The module is found by its name, and GetProcAddress must return the same address the test
    // links against for each of the sixteen calls.
    HMODULE m = GetModuleHandleA("ADVAPI32.DLL");
    ASSERT_NE(0u, m);
    const struct {
        const char* name;
        void* address;
    } exports[] = {
        {"RegCloseKey", (void*)&RegCloseKey},           {"RegCreateKeyA", (void*)&RegCreateKeyA},
        {"RegCreateKeyExA", (void*)&RegCreateKeyExA},   {"RegDeleteKeyA", (void*)&RegDeleteKeyA},
        {"RegDeleteValueA", (void*)&RegDeleteValueA},   {"RegEnumKeyA", (void*)&RegEnumKeyA},
        {"RegEnumKeyExA", (void*)&RegEnumKeyExA},       {"RegEnumValueA", (void*)&RegEnumValueA},
        {"RegFlushKey", (void*)&RegFlushKey},           {"RegOpenKeyA", (void*)&RegOpenKeyA},
        {"RegOpenKeyExA", (void*)&RegOpenKeyExA},       {"RegQueryInfoKeyA", (void*)&RegQueryInfoKeyA},
        {"RegQueryValueA", (void*)&RegQueryValueA},     {"RegQueryValueExA", (void*)&RegQueryValueExA},
        {"RegSetValueA", (void*)&RegSetValueA},         {"RegSetValueExA", (void*)&RegSetValueExA},
    };
    for (const auto& e : exports) EXPECT_EQ(e.address, (void*)GetProcAddress(m, e.name)) << e.name;
}

} // namespace
