// The suite's DWORD reader: only a whole 4-byte REG_DWORD counts; anything else leaves the
// caller's default in place.
#include <cstring>
#include <string>

#include "machine_test.h"
#include "suite_helpers.h"
#include "win32/registry.h"

namespace {

// Created under HKEY_LOCAL_MACHINE in SetUp, so both readers find it, one by handle and one by
// path.
constexpr const char* kKey = "SOFTWARE\\Corvane\\Dwords";
// A sentinel unlike every expected value, so any write by a failed read shows.
constexpr DWORD kUntouched = 0xEEEEEEEEu;

// Keeps one open key per test; Store rewrites the same value for each case, so the cases run in
// turn over one value.
class DwordValues : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &key_, nullptr));
    }
    void TearDown() override {
        RegCloseKey(key_);
        MachineTest::TearDown();
    }
    void Store(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                                DWORD(bytes.size())));
    }
    HKEY key_ = 0;
};

// The DWORD's 4 bytes in memory order, the layout a REG_DWORD holds.
std::string Le(DWORD v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

TEST_F(DwordValues, OnlyAWholeRegDwordIsTaken) {
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes;
        bool taken;
        DWORD expected;
    } cases[] = {
        {"a REG_DWORD", REG_DWORD, Le(0x12345678u), true, 0x12345678u},
        {"a REG_DWORD of 0", REG_DWORD, Le(0), true, 0},
        {"four bytes of REG_BINARY", REG_BINARY, Le(7), false, kUntouched},
        {"a four-byte REG_SZ", REG_SZ, std::string("123", 4), false, kUntouched},
        {"a short REG_DWORD", REG_DWORD, std::string("\x07\x00", 2), false, kUntouched},
        {"a long REG_DWORD", REG_DWORD, Le(7) + Le(8), false, kUntouched},
        {"an empty REG_DWORD", REG_DWORD, "", false, kUntouched},
    };
    for (const Case& c : cases) {
        Store("Value", c.type, c.bytes);
        DWORD v = kUntouched;
        // The reader returns a BOOL, so any nonzero counts as taken.
        EXPECT_EQ(c.taken, suite::ReadDword(key_, "Value", &v) != FALSE) << c.what;
        EXPECT_EQ(c.expected, v) << c.what;
        v = kUntouched;
        // The path form must agree with the handle form in every case.
        EXPECT_EQ(c.taken, suite::ReadMachineDword(kKey, KEY_QUERY_VALUE, "Value", &v) != FALSE) << c.what;
        EXPECT_EQ(c.expected, v) << c.what;
    }
}

TEST_F(DwordValues, AMissingValueOrKeyLeavesTheDefault) {
    Store("Present", REG_DWORD, Le(5));
    DWORD v = kUntouched;
    EXPECT_FALSE(suite::ReadDword(key_, "Absent", &v));
    EXPECT_FALSE(suite::ReadMachineDword(kKey, KEY_QUERY_VALUE, "Absent", &v));
    EXPECT_FALSE(suite::ReadMachineDword("SOFTWARE\\Corvane\\Missing", KEY_QUERY_VALUE, "Present", &v));
    // A key opened without query access cannot be read.
    EXPECT_FALSE(suite::ReadMachineDword(kKey, KEY_SET_VALUE, "Present", &v));
    EXPECT_EQ(kUntouched, v);
    EXPECT_TRUE(suite::ReadMachineDword(kKey, KEY_READ, "Present", &v));
    EXPECT_EQ(5u, v);
}

} // namespace
