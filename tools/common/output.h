// Where a tool writes what it shows.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace tools {

// The folder given with --out (out when none is), made when missing.
inline std::filesystem::path OutputFolder(int argc, char** argv) {
    std::filesystem::path out = "out";
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    std::filesystem::create_directories(out);
    return out;
}

// A root for the tool's machine given with --root (empty when none is).
inline std::string MachineRootOption(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--root")) return std::filesystem::absolute(argv[i + 1]).string();
    return {};
}

// The comma-separated names given with --only (empty when none are).
inline std::string OnlyOption(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--only")) return argv[i + 1];
    return {};
}

// Whether `name` is one of the --only names (every name is when none were given).
inline bool Chosen(const std::string& only, const std::string& name) {
    if (only.empty()) return true;
    for (size_t at = 0; at <= only.size();) {
        size_t end = only.find(',', at);
        if (end == std::string::npos) end = only.size();
        if (only.compare(at, end - at, name) == 0 && end - at == name.size()) return true;
        at = end + 1;
    }
    return false;
}

// A transcript names what the run wrote by its place in the output folder (a picture by its
// file name, a screen the simulated user wrote under the machine's root by its path from
// there) and the machine's own files by their paths on the machine (C:\...), never by a path
// of the host it ran on: `text` with every path under `out` made relative to `out`.
inline std::string OutRelative(std::string text, const std::filesystem::path& out) {
    std::string folder = std::filesystem::absolute(out).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += '/';
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    return text;
}

// Writes the transcript `name` into `out` (adding to it with `append`), its paths as
// OutRelative gives them.
inline bool WriteTranscript(const std::filesystem::path& out, const char* name, const std::string& text,
                            bool append = false) {
    std::ofstream file(out / name, append ? std::ios::app : std::ios::trunc);
    file << OutRelative(text, out);
    return (bool)file.flush();
}

} // namespace tools
