/*
 * Builds a fresh simulated machine for each test, on a 1024x768 16-bit board by default, links
 * each built file under WINDOWS/CORVANE and WINDOWS/SYSTEM into the machine's folders, and offers
 * helpers for files, test modules and HKEY_LOCAL_MACHINE values. SetUp must run first, since the
 * helpers use the machine's registry and InstallSuiteRegistry uses its display escapes.
 * InstallInto lays the product out in another folder and points every library and feature key at
 * it. FilterMachine adds hookfilter.DLL with its four word and long accessors bound, and frees its
 * libraries before the machine goes away.
 */
#include "suite_fixture.h"

#include <filesystem>

#include "machine_root.h"
#include "plat/machine.h"
#include "plat/process.h"
#include "plat/user.h"
#include "win32/registry.h"

namespace fs = std::filesystem;

sim::BoardConfig SuiteMachine::DefaultBoard() {
    sim::BoardConfig board;
    board.width = 1024;
    board.height = 768;
    board.bytesPerPixel = 2;
    return board;
}

void SuiteMachine::SetUp() {
    sim::MachineConfig cfg;
    cfg.board = boardConfig_;
    cfg.sharedScreen = sharedScreen_;
    // The machine is built from boardConfig_ and sharedScreen_, so a test sets them before SetUp.
    machine_ = std::make_unique<sim::Machine>(cfg);
    // The escapes work on this machine's display, so TearDown releases them before the machine.
    escapes_ = std::make_unique<sim::SuiteEscapes>(machine_->display());
    PlatUserReset();
    PlatUserSetScreenSize((int)boardConfig_.width, (int)boardConfig_.height);

    // The install image's product and system directories, and a Windows directory without a
    // language resource library until a test installs one.
    for (const char* folder : {"WINDOWS/CORVANE", "WINDOWS/SYSTEM"}) {
        // The folders exist even when the build has none, so a test can still install modules into
        // them.
        fs::create_directories(C(folder));
        const fs::path built = fs::path(SUITE_DIST_DIR) / folder;
        if (!fs::exists(built)) continue;
        for (const auto& entry : fs::directory_iterator(built))
            fs::create_symlink(entry.path(), C(folder) + "/" + entry.path().filename().string());
    }
}

void SuiteMachine::TearDown() {
    PlatUserReset();
    escapes_.reset();
    machine_.reset();
}

void SuiteMachine::WriteFile(const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(C(rel)).parent_path());
    WriteFileText(C(rel), text);
}

void SuiteMachine::InstallTestModule(const std::string& module, const std::string& as) {
    // The module is linked, not copied; create_symlink throws when the name already exists, so one
    // name can be installed once per machine.
    fs::create_symlink(fs::path(SUITE_TEST_MODULE_DIR) / module, C("WINDOWS/CORVANE/") + (as.empty() ? module : as));
}

void SuiteMachine::SetString(const std::string& key, const char* name, const std::string& value) {
    HKEY k;
    // A failed ASSERT returns from the function, so no value is written under a key that could not
    // be opened.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

void SuiteMachine::SetDword(const std::string& key, const char* name, DWORD value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

DWORD SuiteMachine::GetDword(const std::string& key, const char* name) {
    HKEY k;
    DWORD value = kMissingDword, size = sizeof value, type = 0;
    // kMissingDword stands for a missing key, a missing value or a value that is not REG_DWORD.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return kMissingDword;
    if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        value = kMissingDword;
    RegCloseKey(k);
    return value;
}

void SuiteMachine::SetValue(const std::string& key, const char* name, const StoredValue& value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, name, 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                             DWORD(value.bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

SuiteMachine::StoredValue SuiteMachine::GetValue(const std::string& key, const char* name) {
    HKEY k;
    StoredValue v{REG_NONE, ""};
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return v;
    DWORD size = 0, type = 0;
    // The first query only asks the size; the second reads it, and the bytes are trimmed to the
    // size actually returned. A missing key or value gives REG_NONE with no bytes.
    if (RegQueryValueExA(k, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::string bytes(size, '\0');
        if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS)
            v = StoredValue{type, bytes.substr(0, size)};
    }
    RegCloseKey(k);
    return v;
}

void SuiteMachine::DeleteValue(const std::string& key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    RegDeleteValueA(k, name);
    RegCloseKey(k);
}

std::string SuiteMachine::GetString(const std::string& key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
    char buffer[512];
    DWORD size = sizeof buffer, type = 0;
    LSTATUS e = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    // A missing key, a missing value, a type other than REG_SZ or a value over 512 bytes all read
    // as "<missing>".
    if (e != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    // strnlen stops at the first NUL within the returned size, so the terminator is not part of
    // the string.
    return std::string(buffer, strnlen(buffer, size));
}

void SuiteMachine::InstallSuiteRegistry(const std::string& board) {
    ASSERT_TRUE(escapes_->WriteDriverKey());
    SetString(kCurrentSettings, "Board Name", board);
    SetString("SOFTWARE\\Corvane\\" + board, "Hardware Information", std::string(kProductDir) + "\\boardinfont.DLL");
}

HMODULE SuiteMachine::LoadProduct(const std::string& file) {
    return LoadLibraryA((std::string(kProductDir) + "\\" + file).c_str());
}

void SuiteMachine::InstallInto(const std::string& folder) {
    // The first three characters (the drive, as in "C:\") are dropped and backslashes become
    // slashes; `folder` must end in a backslash, since file names are appended to it directly,
    // e.g. "C:\Prog\" gives "Prog/".
    std::string rel = folder.substr(3);
    for (char& c : rel)
        if (c == '\\') c = '/';
    fs::create_directories(C(rel));
    for (const auto& entry : fs::directory_iterator(fs::path(SUITE_DIST_DIR) / "WINDOWS/CORVANE"))
        fs::create_symlink(entry.path(), C(rel) + entry.path().filename().string());
    // The suite registry is written before the Cascade keys, which then point at the new folder
    // instead of the product directory.
    InstallSuiteRegistry();
    const std::string board = "SOFTWARE\\Corvane\\Cascade";
    const std::pair<const char*, const char*> libraries[] = {{"Hardware Information", "boardinfont.DLL"},
                                                              {"Resolution Data File", "modesnt.DLL"},
                                                              {"Sync Library", "refreshnt.DLL"},
                                                              {"Zoom Library", "zoomlibnt.DLL"}};
    for (const auto& [name, file] : libraries) SetString(board, name, folder + file);
    const std::pair<const char*, const char*> features[] = {
        {"Chromafit", "pagecolor.DLL"},  {"Monitor Adjustment", "pagemonitor.DLL"}, {"Modeshift", "pageresolution.DLL"},
        {"Options", "pageoptions.DLL"},  {"Status", "pagestatus.DLL"},             {"Tintel Cursor", "pagepointer.DLL"},
        {"Stop Box", "pagestop.DLL"},    {"Lumetra Keys", "pagehotkeys.DLL"},       {"Zoom", "pagezoom.DLL"},
        {"Driver Option", "pageoptionsnt.DLL"}, {"Linguashift", "pagelanguage.DLL"},
        {"Place Windows", "pageplacement.DLL"}};
    for (const auto& [name, file] : features) SetString(board + "\\Features", name, folder + file);
}

std::string SuiteMachine::ProductFolder(size_t length) {
    const std::string base = "C:\\Program Files\\", name = "Corvane Display Utilities";
    // The result is exactly `length` characters: the base takes 17 and the closing backslash 1, so
    // length 40 leaves 22 for a cut name and length 50 leaves 32, the 25-character name plus 7
    // dashes.
    const size_t room = length - base.size() - 1;
    return base + (room <= name.size() ? name.substr(0, room) : name + std::string(room - name.size(), '-')) + "\\";
}

void FilterMachine::SetUp() {
    SuiteMachine::SetUp();
    InstallSuiteRegistry();
    filter_ = LoadProduct("hookfilter.DLL");
    // A failed ASSERT ends SetUp here, so the exports below are bound only when the filter loaded.
    ASSERT_NE(filter_, 0u);
    getWord_ = Proc<decltype(getWord_)>(filter_, "GetLumetraWord");
    setWord_ = Proc<decltype(setWord_)>(filter_, "SetLumetraWord");
    getLong_ = Proc<decltype(getLong_)>(filter_, "GetLumetraLong");
    setLong_ = Proc<decltype(setLong_)>(filter_, "SetLumetraLong");
}

void FilterMachine::TearDown() {
    // The libraries are freed before the base TearDown destroys the machine they were loaded into.
    if (lib_) FreeLibrary(lib_);
    if (filter_) FreeLibrary(filter_);
    SuiteMachine::TearDown();
}

void FilterMachine::LoadLibrary(const char* file) {
    lib_ = LoadProduct(file);
    // The file name is added to the failure message.
    ASSERT_NE(lib_, 0u) << file;
}
