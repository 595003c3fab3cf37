// A small PNG writer for the tools' frame dumps (8-bit RGB, stored deflate blocks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// rgb: width × height × 3 bytes, rows top-down. Returns false when the file cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

} // namespace tools
