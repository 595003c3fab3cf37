// Reads shell link files (the documented binary format) back, for the demo's transcript and
// the tests: the header's fields, the link information's local path and the strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct LinkFileContents {
    uint32_t flags = 0;
    uint32_t fileAttributes = 0;
    uint64_t writeTime = 0; // FILETIME ticks
    uint32_t fileSize = 0;
    int32_t iconIndex = 0;
    uint32_t showCommand = 0;
    uint16_t hotkey = 0;
    uint32_t driveType = 0;     // from the link information's volume
    std::string volumeLabel;
    std::string localBasePath;
    std::string description, relativePath, workingDirectory, arguments, iconLocation;
};

// False, with `error` set, when the bytes are not a well-formed shell link file.
bool ReadLinkFile(const std::vector<uint8_t>& bytes, LinkFileContents& link, std::string& error);

} // namespace tools
