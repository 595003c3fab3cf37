/*
 * Gives the installer's tests their machines and helpers. RootFiles reaches a machine's drives as
 * Linux files, and the registry helpers read and write REG_SZ values. SetupPieces builds a new
 * machine for each test and resets setup's process-wide state S() on it, releasing what an earlier
 * test left before replacing it. ProgramRun builds a machine whose drive D: holds a setup disk
 * made by MakeSetupDisk, starts programs as processes with a user script in sim/user.txt, and
 * reads back what the user saw from sim/user.log.
 */
#include "setup_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine_wait.h"
#include "plat/machine.h"
#include "plat/process.h"
#include "plat/program.h"
#include "plat/user.h"
#include "setup_disk.h"
#include "szdd.h"

namespace fs = std::filesystem;

void RootFiles::Write(const std::string& linuxPath, const std::string& text) const {
    // Parent folders are created first; binary mode writes CR and LF bytes exactly as given.
    fs::create_directories(fs::path(linuxPath).parent_path());
    std::ofstream(linuxPath, std::ios::binary) << text;
}

// A file that cannot be opened yields an empty string.
std::string RootFiles::Read(const std::string& linuxPath) {
    std::ifstream in(linuxPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool RootFiles::Exists(const std::string& linuxPath) { return fs::exists(linuxPath); }

void SetRegString(HKEY hive, const std::string& key, const char* name, const std::string& value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    // The size counts the terminating NUL.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), (DWORD)value.size() + 1);
    RegCloseKey(k);
}

std::string RegString(HKEY hive, const std::string& key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(hive, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
    char buffer[512];
    DWORD size = sizeof buffer, type = 0;
    LSTATUS e = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    if (e != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    // strnlen is bounded by the size returned, and the stored NUL is dropped.
    return std::string(buffer, strnlen(buffer, size));
}

bool RegKeyExists(HKEY hive, const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(hive, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

sim::MachineConfig NtMachine() {
    sim::MachineConfig config;
    config.board.width = 1024;
    config.board.height = 768;
    config.board.bytesPerPixel = 2;
    config.windows = sim::WindowsVersion{VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 3"};
    config.drives['D'] = sim::DriveConfig{DRIVE_CDROM, true, "CASCADE", 0, 0};
    return config;
}

// ---- setup's pieces ---------------------------------------------------------------------------

void SetupPieces::SetUp() {
    machine_ = std::make_unique<sim::Machine>(NtMachine());
    PlatUserReset();
    PlatUserSetScreenSize(1024, 768);
    using namespace setup;
    State& s = S();
    // S() outlives each test, so the text buffers and message table of the earlier state are
    // released before the assignment below drops the pointers.
    for (char* text : s.text) LocalFree(text);
    ReleaseMessageTable();
    s = State{};
    s.instance = GetModuleHandleA(nullptr);
    s.commandLine = "";
    // LPTR gives fixed, zero-filled buffers of kTextBuffer bytes.
    for (char*& text : s.text) text = static_cast<char*>(LocalAlloc(LPTR, kTextBuffer));
    CopyCut(s.title, sizeof s.title, "Cascade Setup");
    CopyCut(s.config.boardName, sizeof s.config.boardName, "Cascade");
    CopyCut(s.config.setupName, sizeof s.config.setupName, "Cascade");
    CopyCut(s.configPath, sizeof s.configPath, "D:\\LUMETRA.CFG");
    CopyCut(s.programFolder, sizeof s.programFolder, "D:\\");
    CopyCut(s.sourceFolder, sizeof s.sourceFolder, "D:\\");
    // Folders are chosen only after the board name is set; the Config tests show the product
    // folder read from a registry key named after the board.
    ChooseFolders();
    BuildMessageTable();
}

void SetupPieces::TearDown() {
    using namespace setup;
    ReleaseMessageTable();
    // Pointers are nulled so the next SetUp's release loop finds no freed buffers.
    for (char*& text : S().text) {
        LocalFree(text);
        text = nullptr;
    }
    PlatUserReset();
    machine_.reset();
}

// ---- whole runs -------------------------------------------------------------------------------

void ProgramRun::SetUp() {
    // The prelude path is set before any program starts, and the 1 replaces an earlier value.
    setenv(PLAT_ENV_PRELUDE, SETUP_PRELUDE_FILE, 1);
    NewMachine(NtMachine());
}

void ProgramRun::TearDown() {
    machine_.reset();
    unsetenv(PLAT_ENV_PRELUDE);
}

void ProgramRun::NewMachine(const sim::MachineConfig& config) {
    // The old machine is destroyed before the new one is built, so two never exist at once.
    machine_.reset();
    machine_ = std::make_unique<sim::Machine>(config);
    ASSERT_TRUE(machine_->SaveDescription());
    ASSERT_TRUE(machine_->InstallShellFolders());
    szdd::SetupDiskOptions options;
    options.realFiles = false;
    // The disk is generated from SETUP_DIST_DIR straight into <root>/d, drive D:, and must report
    // no error and at least one file.
    szdd::SetupDiskReport report = szdd::MakeSetupDisk(SETUP_DIST_DIR, machine_->root() + "/d", options);
    ASSERT_EQ(report.error, "");
    ASSERT_FALSE(report.files.empty());
}

DWORD ProgramRun::Run(const std::string& commandLine, const std::string& userScript) {
    files().Write(machine_->root() + "/sim/user.txt", userScript);
    // The old log is removed so that UserLog and BoxTexts see only this run.
    fs::remove(machine_->root() + "/sim/user.log");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
        return (DWORD)-1;
    }
    if (!WaitForExit(process.hProcess))
        ADD_FAILURE() << commandLine << " did not end; the user saw:\n" << RootFiles::Read(machine_->root() + "/sim/user.log");
    // STILL_ACTIVE stays the answer if no exit code can be read.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Each log line is one event with tab-separated fields. A backslash escapes the next character:
// "\n" and "\t" become newline and tab, and any other character, a backslash included, is taken as
// it stands. A backslash at the very end of a field is kept.
std::vector<std::vector<std::string>> ProgramRun::UserLog() const {
    std::vector<std::vector<std::string>> events;
    std::istringstream log(RootFiles::Read(machine_->root() + "/sim/user.log"));
    for (std::string line; std::getline(log, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) {
            std::string text;
            for (size_t i = 0; i < f.size(); ++i) {
                if (f[i] != '\\' || i + 1 == f.size()) {
                    text += f[i];
                    continue;
                }
                char c = f[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
            fields.push_back(text);
        }
        events.push_back(fields);
    }
    return events;
}

std::vector<std::string> ProgramRun::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& e : UserLog())
        if (e.size() >= 4 && e[0] == "box") texts.push_back(e[3]);
    return texts;
}

std::vector<std::vector<std::string>> ProgramRun::Dialogs(int control) const {
    std::vector<std::vector<std::string>> found;
    // Fields are matched by the prefix "<control>=", so control 1 looks for "1=" and does not
    // match a "111=" field.
    const std::string mark = std::to_string(control) + "=";
    for (const auto& e : UserLog()) {
        if (e.empty() || e[0] != "dialog") continue;
        for (const std::string& f : e)
            if (f.compare(0, mark.size(), mark) == 0) {
                found.push_back(e);
                break;
            }
    }
    return found;
}

void ProgramRun::PutOnDisk(const std::string& name, const std::string& contents) {
    char lost = 0;
    // The compressed name and the extension character it lost both go to Compress, so "NOTES.TXT"
    // is written as "NOTES.TX_".
    std::string packed = szdd::CompressedName(name, lost);
    std::vector<uint8_t> bytes = szdd::Compress(reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), lost);
    files().Write(files().D(packed), std::string(bytes.begin(), bytes.end()));
}

void ProgramRun::SetConfig(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, "D:\\LUMETRA.CFG"));
}
