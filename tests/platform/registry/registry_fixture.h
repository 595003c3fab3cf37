// Every registry test runs on its own machine root, so it starts with an empty registry.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine_test.h"
#include "win32/kernel.h"
#include "win32/registry.h"

// Test base for the registry: it keeps every key handle that Create and Open hand out, closes them
// all when the test ends, and offers short helpers for writing, reading and listing values.
class RegistryTest : public MachineTest {
protected:
    void TearDown() override {
        // The gathered handles are closed before the base teardown runs, and a zero handle left by
        // a failed Create or Open is closed here too.
        for (HKEY k : handles_) RegCloseKey(k);
        MachineTest::TearDown();
    }

    // Creates (or opens) a key; the handle is closed at the end of the test.
    HKEY Create(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY k = 0;
        DWORD disp = 0;
        // A failure is recorded with the path but does not end the test: k stays 0 and is still
        // kept and returned.
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(parent, path, 0, nullptr, 0, access, nullptr, &k, &disp)) << path;
        handles_.push_back(k);
        return k;
    }
    HKEY Open(HKEY parent, const char* path, REGSAM access) {
        HKEY k = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(parent, path, 0, access, &k)) << path;
        handles_.push_back(k);
        return k;
    }

    static LONG SetString(HKEY k, const char* name, const std::string& s) {
        // The size counts the terminator, so "Cascade" is stored as 8 bytes.
        return RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()), DWORD(s.size() + 1));
    }
    static LONG SetDword(HKEY k, const char* name, DWORD v) {
        // Always 4 bytes, taken from v as it lies in memory.
        return RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
    // The value's bytes, or the error as the only element of an empty result.
    static LONG Query(HKEY k, const char* name, std::vector<uint8_t>& data, DWORD* type = nullptr) {
        DWORD size = 0;
        // The first call passes no buffer and only learns the size; the second call fetches into a
        // vector of exactly that size. On any error, data is left as it was.
        LONG e = RegQueryValueExA(k, name, nullptr, type, nullptr, &size);
        if (e != ERROR_SUCCESS) return e;
        data.assign(size, 0);
        return RegQueryValueExA(k, name, nullptr, type, data.data(), &size);
    }
    static std::string QueryString(HKEY k, const char* name) {
        std::vector<uint8_t> d;
        // Any error or a zero-length value reads as "<missing>"; otherwise the last byte, taken as
        // the terminator, is dropped.
        if (Query(k, name, d) != ERROR_SUCCESS || d.empty()) return "<missing>";
        return std::string(d.begin(), d.end() - 1);
    }
    static std::vector<std::string> SubkeyNames(HKEY k) {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            // Reset on each turn because the call overwrites size with the length of the returned
            // name, without the terminator, and the string is built from that length.
            DWORD size = sizeof name;
            LONG e = RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            // The list ends at the first failure, and the only failure expected is
            // ERROR_NO_MORE_ITEMS.
            if (e != ERROR_SUCCESS) {
                EXPECT_EQ(ERROR_NO_MORE_ITEMS, e);
                break;
            }
            names.emplace_back(name, size);
        }
        return names;
    }
    static std::vector<std::string> ValueNames(HKEY k) {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            LONG e = RegEnumValueA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (e != ERROR_SUCCESS) {
                EXPECT_EQ(ERROR_NO_MORE_ITEMS, e);
                break;
            }
            names.emplace_back(name, size);
        }
        return names;
    }

    std::string FilePath() const { return root_.path() + "/registry.reg"; }
    std::string FileText() const { return Read(FilePath()); }
    // Replaces the registry file as another writer would (a new file renamed over it).
    void ReplaceFile(const std::string& text) const {
        std::string tmp = root_.path() + "/edit.tmp";
        Write(tmp, text);
        // The text is written beside the registry file and then renamed over it, so the file is
        // replaced in one step rather than rewritten in place.
        ASSERT_EQ(0, std::rename(tmp.c_str(), FilePath().c_str()));
    }

    std::vector<HKEY> handles_;
};
