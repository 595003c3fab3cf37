// Values: types, names, sizes and ERROR_MORE_DATA, enumeration, the old default-value
// calls and the key information.
#include "registry_fixture.h"

namespace {

using ValuesTest = RegistryTest;

// One value to write and expect back: its name, its type and its raw bytes, which need not fit
// what the type suggests.
struct Stored {
    const char* name;
    DWORD type;
    std::vector<uint8_t> data;
};

// A literal's bytes with its terminator.
template <size_t N>
std::vector<uint8_t> Bytes(const char (&s)[N]) {
    // N counts the literal's terminator, so Bytes("a\0b") gives four bytes: 'a', 0, 'b', 0.
    return std::vector<uint8_t>(s, s + N);
}

// Every type and shape of data comes back as given.
const std::vector<Stored>& Samples() {
    // Built once on first use. The order of entries is also the order ValueNames must report, with
    // the default value, named "", written last.
    static const std::vector<Stored> s = {
        {"String", REG_SZ, Bytes("C:\\WINDOWS \"quoted\"")},
        {"Empty string", REG_SZ, Bytes("")},
        {"Unterminated", REG_SZ, {'a', 'b', 'c'}},
        {"Embedded zero", REG_SZ, Bytes("a\0b")},
        {"Line break", REG_SZ, Bytes("one\r\ntwo")},
        {"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"Short dword", REG_DWORD, {1, 2}},
        {"Binary", REG_BINARY, {0x00, 0xFF, 0x10, 0x80}},
        {"Empty binary", REG_BINARY, {}},
        {"Multi", REG_MULTI_SZ, Bytes("one\0two\0")},
        {"Expand", REG_EXPAND_SZ, Bytes("%windir%\\x")},
        {"None", REG_NONE, {}},
        {"Other type", 0x1234, {9, 8, 7}},
        {"", REG_SZ, Bytes("default")},
    };
    return s;
}

TEST_F(ValuesTest, EveryTypeRoundTripsInMemoryAndThroughTheFile) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Types");
    for (const Stored& s : Samples())
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, s.name, 0, s.type, s.data.data(), DWORD(s.data.size()))) << s.name;
    // The same checks run twice, the second time after the reload below, so both the values in
    // memory and their saved form are compared.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // Another root and back: the registry is read again from the file.
            TempMachineRoot other;
            PlatSetMachineRoot(other.path().c_str());
            // While another root is set, the open handle k reports its key as deleted; once the
            // old root is back, the loop below uses the same k and expects every query to succeed.
            EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(k, "Dword", nullptr, nullptr, nullptr, nullptr));
            PlatSetMachineRoot(root_.path().c_str());
        }
        std::vector<std::string> names;
        for (const Stored& s : Samples()) {
            std::vector<uint8_t> d;
            // A sentinel, so a type the call never writes fails the comparison.
            DWORD type = 0xDEAD;
            ASSERT_EQ(ERROR_SUCCESS, Query(k, s.name, d, &type)) << s.name << " pass " << pass;
            EXPECT_EQ(s.type, type) << s.name << " pass " << pass;
            EXPECT_EQ(s.data, d) << s.name << " pass " << pass;
            names.push_back(s.name);
        }
        // The enumeration order must equal the order in which the values were set, with the
        // default value last.
        EXPECT_EQ(names, ValueNames(k));
    }
}

TEST_F(ValuesTest, NamesAreCaseInsensitiveAndDefaultIsEmptyOrNull) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "ICD\\Cascade4\\Options");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(k, "HWAccel", 1));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(k, "HWACCEL", 0)); // the same value
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, nullptr, "by null"));
    // The first spelling, HWAccel, is kept, and the null name is listed as the default value "",
    // after it.
    EXPECT_EQ((std::vector<std::string>{"HWAccel", ""}), ValueNames(k));
    std::vector<uint8_t> d;
    ASSERT_EQ(ERROR_SUCCESS, Query(k, "hwaccel", d));
    // The second set, with 0, replaced the first value.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), d);
    // The value was set through a null name and is read through "": both names address the default
    // value.
    EXPECT_EQ("by null", QueryString(k, ""));
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "", "by empty"));
    EXPECT_EQ("by empty", QueryString(k, nullptr));
    // Writing through "" replaced the same value, so there are still only two.
    EXPECT_EQ(2u, ValueNames(k).size());
}

TEST_F(ValuesTest, MissingValuesAndBadArguments) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Values");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(k, "Present", 5));
    DWORD type = 0, size = 4, reserved = 0;
    BYTE buf[4];
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k, "Absent", nullptr, &type, buf, &size));
    // A null name asks for the default value, which this key does not have.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k, nullptr, nullptr, &type, buf, &size));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(k, "Absent"));
    // A buffer without a size pointer is refused.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(k, "Present", nullptr, &type, buf, nullptr));
    // A non-null reserved pointer is refused as well.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(k, "Present", &reserved, &type, buf, &size));
    // Null data is refused when a size of 4 claims there is data.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExA(k, "Null data", 0, REG_BINARY, nullptr, 4));
    // Existence alone: no data, no size.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "Present", nullptr, &type, nullptr, nullptr));
    // The type is still reported when neither data nor size is asked for.
    EXPECT_EQ(DWORD(REG_DWORD), type);
}

TEST_F(ValuesTest, ValueNameLimit) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Names");
    // 16383 characters is the longest name accepted; one more character is refused by set, query
    // and delete alike.
    const std::string max(16383, 'v');
    const std::string over(16384, 'v');
    EXPECT_EQ(ERROR_SUCCESS, SetDword(k, max.c_str(), 1));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, max.c_str(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, SetDword(k, over.c_str(), 1));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(k, over.c_str(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteValueA(k, over.c_str()));
    // A line break inside a name is refused too.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, SetDword(k, "two\nlines", 1));
    DWORD values = 0, maxName = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                              &maxName, nullptr, nullptr, nullptr));
    // Only the maximum-length value was stored, and its name length is reported in characters,
    // without a terminator.
    EXPECT_EQ(1u, values);
    EXPECT_EQ(16383u, maxName);
}

TEST_F(ValuesTest, SizeQueriesAndShortBuffers) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Sizes");
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "Board Name", "Cascade")); // 8 bytes with its terminator
    // Each case gives whether a buffer is passed, the size given, the expected result, the size
    // the call must leave, and whether the string was copied.
    struct Case {
        bool withBuffer;
        DWORD size;
        LONG result;
        DWORD sizeAfter;
        bool copied;
    } cases[] = {
        {false, 0, ERROR_SUCCESS, 8, false},  {false, 100, ERROR_SUCCESS, 8, false},
        {true, 0, ERROR_MORE_DATA, 8, false}, {true, 7, ERROR_MORE_DATA, 8, false},
        {true, 8, ERROR_SUCCESS, 8, true},    {true, 64, ERROR_SUCCESS, 8, true},
    };
    // Without a buffer, the given size does not matter: the call succeeds and reports the 8 bytes
    // needed. With a buffer of 0 or 7 bytes, the call fails with ERROR_MORE_DATA, still reports 8
    // and copies nothing; a buffer of 8 bytes or more succeeds.
    for (const Case& c : cases) {
        char buf[64];
        // Filled with '#' so that any byte the call writes can be seen.
        std::memset(buf, '#', sizeof buf);
        DWORD size = c.size, type = 0;
        // The name is looked up in lower case, and the lookup must still find the stored "Board
        // Name".
        EXPECT_EQ(c.result, RegQueryValueExA(k, "board name", nullptr, &type, c.withBuffer ? (BYTE*)buf : nullptr,
                                             &size))
            << c.size;
        EXPECT_EQ(c.sizeAfter, size) << c.size;
        // The type comes back in every case, even when the data does not fit.
        EXPECT_EQ(DWORD(REG_SZ), type) << c.size;
        if (c.copied)
            EXPECT_STREQ("Cascade", buf);
        else
            EXPECT_EQ('#', buf[0]) << c.size;
    }
}

TEST_F(ValuesTest, ValuesEnumerateInInsertionOrder) {
    HKEY k = Create(HKEY_CURRENT_USER, "Order");
    // The default value, "", is set between the others and keeps that place.
    for (const char* n : {"Zulu", "alpha", "", "Mike"}) ASSERT_EQ(ERROR_SUCCESS, SetString(k, n, n));
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "ALPHA", "rewritten")); // keeps its place and spelling
    EXPECT_EQ((std::vector<std::string>{"Zulu", "alpha", "", "Mike"}), ValueNames(k));
    // Deleting by another case removes Zulu; setting it again appends it at the end.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(k, "zulu"));
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "Zulu", "back"));
    EXPECT_EQ((std::vector<std::string>{"alpha", "", "Mike", "Zulu"}), ValueNames(k));
    // The data was replaced even though the listing kept the spelling "alpha".
    EXPECT_EQ("rewritten", QueryString(k, "Alpha"));
}

TEST_F(ValuesTest, EnumValueBuffers) {
    HKEY k = Create(HKEY_CURRENT_USER, "EnumValues");
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "Name", "Data!")); // 6 bytes
    char name[16], data[16];
    DWORD nameSize, dataSize, type;
    // Each call refills both buffers with '#' and resets the sizes, since the call overwrites
    // nameSize and dataSize.
    auto enumerate = [&](DWORD index, DWORD ns, BYTE* d, DWORD ds) {
        std::memset(name, '#', sizeof name);
        std::memset(data, '#', sizeof data);
        nameSize = ns;
        dataSize = ds;
        type = 0;
        return RegEnumValueA(k, index, name, &nameSize, nullptr, &type, d, &dataSize);
    };
    // A 5-character name buffer holds "Name" and its terminator. The name size comes back as 4,
    // without the terminator, while the data size, 6, includes it.
    ASSERT_EQ(ERROR_SUCCESS, enumerate(0, 5, (BYTE*)data, 6));
    EXPECT_EQ(4u, nameSize);
    EXPECT_STREQ("Name", name);
    EXPECT_EQ(6u, dataSize);
    EXPECT_STREQ("Data!", data);
    EXPECT_EQ(DWORD(REG_SZ), type);
    // Name buffer one short.
    EXPECT_EQ(ERROR_MORE_DATA, enumerate(0, 4, (BYTE*)data, 16));
    // Nothing of the name is written when it does not fit.
    EXPECT_EQ('#', name[0]);
    // Data buffer one short: the size needed, no data.
    EXPECT_EQ(ERROR_MORE_DATA, enumerate(0, 16, (BYTE*)data, 5));
    EXPECT_EQ(6u, dataSize);
    EXPECT_EQ('#', data[0]);
    // Size query.
    EXPECT_EQ(ERROR_SUCCESS, enumerate(0, 16, nullptr, 0));
    // With null data, the size of 0 given is not an error, and the 6 bytes needed come back.
    EXPECT_EQ(6u, dataSize);
    // Index 1 is past the only value.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, enumerate(1, 16, (BYTE*)data, 16));
}

TEST_F(ValuesTest, OldDefaultValueCalls) {
    // RegSetValueA creates the subkey and ignores the size it is given.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, ".txt\\ShellNew", REG_SZ, "txtfile", 2));
    // The key that RegSetValueA created opens under other letter case, so subkey names are matched
    // without regard to case.
    HKEY k = Open(HKEY_CLASSES_ROOT, ".TXT\\shellnew", KEY_READ);
    std::vector<uint8_t> d;
    DWORD type = 0;
    ASSERT_EQ(ERROR_SUCCESS, Query(k, nullptr, d, &type));
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_EQ(Bytes("txtfile"), d);

    char buf[16];
    LONG size = sizeof buf;
    // Given a subkey path, RegQueryValueA reads that subkey's default value; its size, a LONG,
    // counts the terminator.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT, ".txt\\ShellNew", buf, &size));
    EXPECT_EQ(8, size);
    EXPECT_STREQ("txtfile", buf);
    size = 0;
    // A null buffer only asks for the size.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueA(k, nullptr, nullptr, &size));
    EXPECT_EQ(8, size);
    size = 7;
    // An empty subkey name means the key itself, and a 7-byte buffer is one byte short.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueA(k, "", buf, &size));
    EXPECT_EQ(8, size);

    // A key whose default value was never set reads as an empty string.
    size = sizeof buf;
    buf[0] = '#';
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT, ".txt", buf, &size));
    EXPECT_EQ(1, size);
    EXPECT_EQ(0, buf[0]);
    // A key that does not exist is not found, unlike a key whose default value was never set.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueA(HKEY_CLASSES_ROOT, ".doc", buf, &size));

    HKEY full = Open(HKEY_CLASSES_ROOT, ".txt", KEY_ALL_ACCESS);
    // With a null subkey, the value is set on the key itself, and the size of 0 given is ignored
    // here as well.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(full, nullptr, REG_SZ, "own", 0));
    EXPECT_EQ("own", QueryString(full, ""));
    // Only REG_SZ is accepted.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueA(full, nullptr, REG_DWORD, "x", 2));
    // Access of the key itself: query needs KEY_QUERY_VALUE, set KEY_SET_VALUE, a new subkey KEY_CREATE_SUB_KEY.
    HKEY enumOnly = Open(HKEY_CLASSES_ROOT, ".txt", KEY_ENUMERATE_SUB_KEYS);
    size = sizeof buf;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueA(enumOnly, nullptr, buf, &size));
    // Only the key itself is checked for KEY_QUERY_VALUE, so going on to ShellNew through it
    // succeeds.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueA(enumOnly, "ShellNew", buf, &size));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueA(enumOnly, nullptr, REG_SZ, "x", 0));
    // Setting a value under a new subkey needs KEY_CREATE_SUB_KEY, which this handle lacks.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueA(enumOnly, "NewSub", REG_SZ, "x", 0));
    // Enumerating is allowed, and the refused call created no NewSub.
    EXPECT_EQ(std::vector<std::string>{"ShellNew"}, SubkeyNames(enumOnly));
}

TEST_F(ValuesTest, QueryInfoCountsAndMaxima) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Info");
    // Three subkeys are made; the longest name, Longest, has 7 characters.
    Create(k, "a");
    Create(k, "Longest");
    Create(k, "mid");
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "x", "123456789")); // 10 bytes
    // LongerName, at 10 characters, is the longest value name; with x and the default value, there
    // are three values.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(k, "LongerName", 1));
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "", ""));
    // Sentinels: "junk" must be replaced by an empty class, and the 0xEE bytes of the last-write
    // time must all become zero.
    char cls[8] = "junk";
    DWORD clsSize = sizeof cls;
    DWORD subKeys, maxSub, maxCls, values, maxName, maxData, sd;
    uint8_t lastWrite[8];
    std::memset(lastWrite, 0xEE, sizeof lastWrite);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(k, cls, &clsSize, nullptr, &subKeys, &maxSub, &maxCls, &values,
                                              &maxName, &maxData, &sd, lastWrite));
    EXPECT_EQ(3u, subKeys);
    EXPECT_EQ(7u, maxSub);
    EXPECT_EQ(0u, maxCls);
    EXPECT_EQ(3u, values);
    EXPECT_EQ(10u, maxName);
    // The largest data is the 10 bytes of "123456789" with its terminator.
    EXPECT_EQ(10u, maxData);
    EXPECT_EQ(0u, clsSize);
    EXPECT_STREQ("", cls);
    for (uint8_t b : lastWrite) EXPECT_EQ(0, b);

    // Create on an existing key opens it, and its new handle is also kept for closing.
    HKEY empty = Create(k, "a");
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(empty, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values,
                                              &maxName, &maxData, nullptr, nullptr));
    // The five counts are summed so that one check covers all of them for the empty key.
    EXPECT_EQ(0u, subKeys + maxSub + values + maxName + maxData);
}

} // namespace
