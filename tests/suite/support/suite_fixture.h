// A simulated machine for the suite's tests: the board and display driver with the suite's
// escapes (by default a 1024 x 768 screen at 16 bits per pixel), USER reset, the install image's
// product and system directories (C:\WINDOWS\CORVANE, C:\WINDOWS\SYSTEM) and the outside test
// modules laid out in the root, and registry helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "child_process.h"
#include "display/suite_escapes.h"
#include "machine/machine.h"
#include "win32/kernel.h"

class SuiteMachine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sim::Machine& machine() { return *machine_; }
    sim::DisplayDriver& display() { return machine_->display(); }
    sim::SuiteEscapes& escapes() { return *escapes_; }
    sim::SuiteBoardDescription& board() { return escapes_->board(); }

    // Linux path of a place under C:\ (given with '/').
    std::string C(const std::string& rel) const { return machine_->root() + "/c/" + rel; }
    void WriteFile(const std::string& rel, const std::string& text);

    // Puts an outside test module ("LM95DEU.DLL" …) into C:\WINDOWS\CORVANE, under its own
    // name or another.
    void InstallTestModule(const std::string& module, const std::string& as = "");

    // HKEY_LOCAL_MACHINE values; the key is created when missing.
    void SetString(const std::string& key, const char* name, const std::string& value);
    void SetDword(const std::string& key, const char* name, DWORD value);
    void DeleteValue(const std::string& key, const char* name);
    // A value stored as given: its type and its bytes, no terminator added.
    struct StoredValue {
        DWORD type;
        std::string bytes;
        bool operator==(const StoredValue&) const = default;
    };
    void SetValue(const std::string& key, const char* name, const StoredValue& value);
    // The value as stored; type REG_NONE and no bytes when it is missing.
    StoredValue GetValue(const std::string& key, const char* name);
    // The REG_SZ value, or "<missing>".
    std::string GetString(const std::string& key, const char* name);
    // The REG_DWORD value, or kMissingDword.
    DWORD GetDword(const std::string& key, const char* name);

    // The installed suite: "Board Name" of the Current Settings is `board`, whose key names
    // the board-information library of the install image.
    void InstallSuiteRegistry(const std::string& board = "Cascade");

    // Loads a library of the product directory by its Windows path.
    HMODULE LoadProduct(const std::string& file);

    // The product laid out as setup installs it into `folder` (a Windows path on C: ending in
    // '\'): the install image's product files in it, and the registry setup writes, the board
    // key's libraries and every feature of the setup disk as full paths into it.
    void InstallInto(const std::string& folder);
    // A product folder under C:\Program Files of exactly `length` characters (at least 22),
    // its closing backslash included.
    static std::string ProductFolder(size_t length);

    // The board of the next SetUp, and whether its memory is kept under the root, so that the
    // programs started on the machine draw to this process's screen.
    sim::BoardConfig boardConfig_ = DefaultBoard();
    bool sharedScreen_ = false;
    static sim::BoardConfig DefaultBoard();

    std::unique_ptr<sim::Machine> machine_;
    std::unique_ptr<sim::SuiteEscapes> escapes_;
};

// The installed suite with hookfilter loaded in the test's process, as the feature and board
// libraries find it (they link it); a library the test loads (`lib_`, or a feature library in
// `page_`) goes before hookfilter.
class FilterMachine : public SuiteMachine {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads a library of the product directory into `lib_`.
    void LoadLibrary(const char* file);
    sim::TuningDescription& tuning() { return escapes_->tuning().state(); }

    HMODULE filter_ = 0;
    HMODULE lib_ = 0;
    WORD(WINAPI* getWord_)(int) = nullptr;
    int(WINAPI* setWord_)(int, int) = nullptr;
    DWORD(WINAPI* getLong_)(int) = nullptr;
    int(WINAPI* setLong_)(int, DWORD) = nullptr;
};

constexpr DWORD kMissingDword = 0xDEADDEAD;
constexpr const char* kCurrentSettings = "SOFTWARE\\Corvane\\Current Settings";
constexpr const char* kProductDir = "C:\\WINDOWS\\CORVANE";
constexpr const char* kPanel = "C:\\WINDOWS\\SYSTEM\\panel.CPL";         // the control-panel applet
constexpr const char* kFeatures = "SOFTWARE\\Corvane\\Cascade\\Features"; // the Cascade board's feature libraries

// An export of a loaded library, bound by name as the suite binds them.
template <class F>
F Proc(HMODULE module, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
}
