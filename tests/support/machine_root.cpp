/*
 * Makes a private temporary folder laid out as a machine's C: drive for one test and removes it
 * afterwards, finds the build's library folder, and reads or writes whole files by Linux path.
 */
#include "machine_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

TempMachineRoot::TempMachineRoot() {
    std::string tmpl = (fs::temp_directory_path() / "cascade-root-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so tmpl then names the created folder; a
    // throw here means no destructor runs.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    fs::create_directories(root_ + "/c/WINDOWS/SYSTEM");
}

TempMachineRoot::~TempMachineRoot() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
}

std::string BuildLibDir() {
    const char* b = std::getenv("CASCADE_BUILD");
    // An empty CASCADE_BUILD counts as unset.
    if (b && *b) return std::string(b) + "/lib";
    // Next to the test binary: <build>/bin/test → <build>/lib
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "lib").string();
}

std::string ReadFileText(const std::string& linuxPath) {
    std::ifstream in(linuxPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileText(const std::string& linuxPath, const std::string& text) {
    std::ofstream(linuxPath, std::ios::binary) << text;
}
