// Where a tool writes what it shows.
#pragma once

#include <cstring>
#include <filesystem>

namespace tools {

// The folder given with --out (out when none is), made when missing.
inline std::filesystem::path OutputFolder(int argc, char** argv) {
    std::filesystem::path out = "out";
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    std::filesystem::create_directories(out);
    return out;
}

} // namespace tools
