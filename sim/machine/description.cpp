// The machine's description under its root: <root>/sim/machine.ini, one section per part.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/machine.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

std::string DescriptionFile(const std::string& root) { return root + "/sim/machine.ini"; }

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// Lines before any section header land in the section with the empty name. A header must be
// bracketed exactly, with no spaces around it. The key and value split at the first '=' and
// nothing is trimmed, so "a = 1" stores key "a " and value " 1". A repeated key keeps its last
// value, and a line without '=' is dropped.
Sections ReadSections(std::istream& in) {
    Sections sections;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Records the section even when no keys follow, so LoadDescription's loop still sees
            // an empty "[drive D]".
            sections[section];
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos) sections[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return sections;
}

// Base 0 reads "0x20" as 32 and "010" as 8. Trailing text is ignored, so "12px" gives 12. The
// fallback is used only when the key is absent or no digits are read, as with "abc".
unsigned long long Number(const std::map<std::string, std::string>& keys, const char* key,
                          unsigned long long fallback) {
    auto it = keys.find(key);
    if (it == keys.end()) return fallback;
    char* end = nullptr;
    unsigned long long n = strtoull(it->second.c_str(), &end, 0);
    return end && end != it->second.c_str() ? n : fallback;
}

// A missing key reads as the empty string.
std::string Text(const std::map<std::string, std::string>& keys, const char* key) {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
}

// The display modes as "<width>x<height>x<bits>@<frequency>/<flags>", comma-separated.
std::string ModesText(const std::vector<PlatDisplayMode>& modes) {
    std::string text;
    for (const PlatDisplayMode& m : modes)
        text += (text.empty() ? "" : ",") + std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
                std::to_string(m.bitsPerPixel) + "@" + std::to_string(m.frequency) + "/" + std::to_string(m.flags);
    return text;
}

// Reads the format ModesText writes. An item missing any of the five fields is skipped, and empty
// text gives no modes.
std::vector<PlatDisplayMode> ParseModes(const std::string& text) {
    std::vector<PlatDisplayMode> modes;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        PlatDisplayMode m{};
        if (sscanf(item.c_str(), "%" SCNu32 "x%" SCNu32 "x%" SCNu32 "@%" SCNu32 "/%" SCNu32, &m.width, &m.height,
                   &m.bitsPerPixel, &m.frequency, &m.flags) == 5)
            modes.push_back(m);
    }
    return modes;
}

} // namespace

// A failure to create the directory is ignored here. It surfaces through the stream, which then
// fails to open and makes the final flush report false.
bool Machine::SaveDescription() const {
    std::error_code ec;
    fs::create_directories(root_ + "/sim", ec);
    std::ofstream out(DescriptionFile(root_));
    const MachineConfig& c = config_;
    out << "[board]\nwidth=" << c.board.width << "\nheight=" << c.board.height
        << "\nbytesPerPixel=" << c.board.bytesPerPixel << "\nsharedScreen=" << (c.sharedScreen ? 1 : 0) << "\n";
    out << "[display]\nbitsPerPixel=" << c.display.bitsPerPixel << "\nmodes=" << ModesText(c.display.modes) << "\n";
    out << "[windows]\nplatform=" << c.windows.platformId << "\nmajor=" << c.windows.major
        << "\nminor=" << c.windows.minor << "\nbuild=" << c.windows.build
        << "\nservicePack=" << c.windows.servicePack << "\nlocale=" << c.locale << "\n";
    // Each drive gets a section "drive X", the seven-character name LoadDescription looks for.
    for (const auto& [letter, d] : c.drives)
        out << "[drive " << letter << "]\ntype=" << d.type << "\nmedium=" << (d.medium ? 1 : 0)
            << "\nlabel=" << d.label << "\nfree=" << d.freeBytes << "\ntotal=" << d.totalBytes << "\n";
    return bool(out.flush());
}

// Returns false only when the file cannot be opened. Otherwise `c` is reset to a default
// MachineConfig and each absent key keeps that default. Indexing `s` inserts an empty section when
// one is missing, so lookups fall back rather than fail.
bool Machine::LoadDescription(const std::string& root, MachineConfig& c) {
    std::ifstream in(DescriptionFile(root));
    if (!in) return false;
    Sections s = ReadSections(in);
    c = MachineConfig();
    c.root = root;
    // The casts keep only the low 32 bits, so 0x100000020 becomes 32.
    c.board.width = (uint32_t)Number(s["board"], "width", c.board.width);
    c.board.height = (uint32_t)Number(s["board"], "height", c.board.height);
    c.board.bytesPerPixel = (uint32_t)Number(s["board"], "bytesPerPixel", c.board.bytesPerPixel);
    // Unlike the neighbouring keys, these fall back to 0, not to the default config's value.
    c.sharedScreen = Number(s["board"], "sharedScreen", 0) != 0;
    c.display.bitsPerPixel = (int)Number(s["display"], "bitsPerPixel", 0);
    c.display.modes = ParseModes(Text(s["display"], "modes"));
    auto& w = s["windows"];
    c.windows.platformId = (DWORD)Number(w, "platform", c.windows.platformId);
    c.windows.major = (DWORD)Number(w, "major", c.windows.major);
    c.windows.minor = (DWORD)Number(w, "minor", c.windows.minor);
    c.windows.build = (DWORD)Number(w, "build", c.windows.build);
    c.windows.servicePack = Text(w, "servicePack");
    c.locale = (LCID)Number(w, "locale", c.locale);
    for (auto& [name, keys] : s) {
        // Only "drive " plus exactly one character counts, so "[drive CD]" is ignored. name[6] is
        // the letter, and a loaded drive replaces any default entry for it.
        if (name.size() != 7 || name.compare(0, 6, "drive ") != 0) continue;
        DriveConfig d;
        d.type = (UINT)Number(keys, "type", d.type);
        // A drive has a medium unless the file says medium=0.
        d.medium = Number(keys, "medium", 1) != 0;
        d.label = Text(keys, "label");
        d.freeBytes = Number(keys, "free", 0);
        d.totalBytes = Number(keys, "total", 0);
        c.drives[name[6]] = d;
    }
    return true;
}

} // namespace sim
