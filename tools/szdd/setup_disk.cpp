// Lays out a setup disk (setup_disk.h).
#include "setup_disk.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "szdd.h"

namespace fs = std::filesystem;

namespace szdd {

namespace {

// Beside SETUP.EXE on the disk as they are: what setup links and loads before copying.
const char* const kAsTheyAre[] = {"langsupport.DLL", "boardinfont.DLL"};

// Casting to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

std::string Trim(const std::string& s) {
    // Strips spaces, tabs and carriage returns at both ends, so CRLF lines read by getline compare
    // cleanly; an all-blank line gives an empty string.
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The value of `key` in `section` of an INI text (names ignore case).
std::string IniValue(const fs::path& file, const std::string& section, const std::string& key) {
    std::ifstream in(file);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (!line.empty() && line[0] == '[') {
            // Headers are kept lowercased with their brackets, so "[QX SETUP DISK]" matches the
            // section "QX Setup Disk". The first matching key wins.
            current = Lower(line);
            continue;
        }
        size_t eq = line.find('=');
        if (current == "[" + Lower(section) + "]" && eq != std::string::npos && Lower(Trim(line.substr(0, eq))) == Lower(key))
            return Trim(line.substr(eq + 1));
    }
    // A missing file, section or key all give the empty string.
    return "";
}

// The file names of the script's [Files] lines (the second field).
std::vector<std::string> ListedFiles(const fs::path& script) {
    std::vector<std::string> files;
    std::ifstream in(script);
    bool inFiles = false;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Every header resets inFiles, so only lines under [Files] count. [end] stops reading
            // entirely.
            inFiles = Lower(line) == "[files]";
            if (Lower(line) == "[end]") break;
            continue;
        }
        if (!inFiles) continue;
        std::istringstream fields(line);
        std::string description, name;
        // At least two comma fields are needed: "Main program, APP.EXE, 1" yields "APP.EXE". A
        // line without a comma is dropped, and duplicates are kept.
        if (std::getline(fields, description, ',') && std::getline(fields, name, ',')) files.push_back(Trim(name));
    }
    return files;
}

// The file of that name anywhere in the install image (names ignore case).
fs::path FindInImage(const fs::path& dist, const std::string& name) {
    std::error_code ec;
    // Returns the first case-insensitive match in iteration order. An error opening dist gives an
    // empty path.
    for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && Lower(it->path().filename().string()) == Lower(name)) return it->path();
    return {};
}

std::vector<uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // Opened at the end, tellg gives the size; a failed open gives zero.
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    in.seekg(0);
    // A short read clears the buffer, so callers get either the whole file or nothing.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) bytes.clear();
    return bytes;
}

bool WriteAll(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return bool(out.flush());
}

// A fixed time for stand-ins, so that copies can be told by it.
fs::file_time_type StandInTime() {
    // Computed at each call as the current clock less 8760 hours.
    return fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
}

} // namespace

std::string StandInText(const std::string& name) {
    std::string text = "Stand-in for " + name + ": the build does not make this file yet.\r\n";
    // Repeated lines give the compressor matches to find.
    for (int i = 0; i < 3; ++i) text += "Cascade " + name + " stand-in line " + std::to_string(i) + "\r\n";
    return text;
}

SetupDiskReport MakeSetupDisk(const fs::path& dist, const fs::path& disk, const SetupDiskOptions& options) {
    SetupDiskReport report;
    std::error_code ec;
    // Any error creating the folder is left in ec and not reported here; a missing folder shows up
    // later as failed copies or writes.
    fs::create_directories(disk, ec);
    const fs::path setup = dist / "SETUP";
    // The script's name is the "Setup File" key of the [QX Setup Disk] section of LUMETRA.CFG. It
    // is checked together with SETUP.EXE before anything is copied, so a bad image leaves only the
    // created folder.
    std::string scriptName = IniValue(setup / "LUMETRA.CFG", "QX Setup Disk", "Setup File");
    if (scriptName.empty() || !fs::exists(setup / scriptName) || !fs::exists(setup / "SETUP.EXE")) {
        report.error = "the install image holds no setup program, configuration file or script";
        return report;
    }
    // Every entry of dist/SETUP is copied unchanged. A failed copy records an error, but the loop
    // goes on, so report.error names the last failure.
    for (const auto& entry : fs::directory_iterator(setup)) {
        fs::copy_file(entry.path(), disk / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) report.error = "cannot copy " + entry.path().string();
    }
    // Each library is searched for anywhere in the image and copied under the spelling in
    // kAsTheyAre. One that is not found is skipped with no error.
    for (const char* name : kAsTheyAre) {
        fs::path file = FindInImage(dist, name);
        if (!file.empty()) fs::copy_file(file, disk / name, fs::copy_options::overwrite_existing, ec);
    }
    for (const std::string& name : ListedFiles(setup / scriptName)) {
        report.files.push_back(name);
        fs::path source = options.realFiles ? FindInImage(dist, name) : fs::path();
        std::vector<uint8_t> bytes;
        if (source.empty()) {
            report.standIns.push_back(name);
            std::string text = StandInText(name);
            bytes.assign(text.begin(), text.end());
        } else {
            bytes = ReadAll(source);
        }
        char lost = 0;
        // CompressedName fills lost, which Compress writes into the header; for example, "APP.EXE"
        // is written as "APP.EX_" and the header records 'E'.
        fs::path packed = disk / CompressedName(name, lost);
        if (!WriteAll(packed, Compress(bytes, lost))) {
            report.error = "cannot write " + packed.string();
            // After a failed write, the time is not set and the remaining files are still
            // processed.
            continue;
        }
        // The packed file gets the source's modification time, or StandInTime() for generated
        // text; errors are ignored.
        fs::last_write_time(packed, source.empty() ? StandInTime() : fs::last_write_time(source), ec);
    }
    // The report comes back even when error is set, and files and standIns still list what was
    // attempted.
    return report;
}

} // namespace szdd
