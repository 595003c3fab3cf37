// The shell link file: what a shortcut holds, and its bytes in the documented binary format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

namespace shell {

struct LinkData {
    std::string path;       // the target as set
    std::string description;
    std::string workingDirectory;
    std::string arguments;
    std::string iconPath;
    int iconIndex = 0;
    int showCommand = 1;    // SW_SHOWNORMAL
    WORD hotkey = 0;
};

// The file: the 76-byte header; for a target with a drive ("C:\..."), the link information
// with the target's volume and local path (otherwise the target goes as the relative path);
// the strings that are set; the terminal block. The header carries the target's attributes,
// times and size when the target exists.
std::vector<uint8_t> BuildLinkFile(const LinkData& link);

} // namespace shell
