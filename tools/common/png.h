// A small PNG writer for the tools' frame dumps (8-bit RGB, stored deflate blocks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// rgb: width × height × 3 bytes, rows top-down. Returns false when the file cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

// Board pixels (5-6-5 at 2 bytes per pixel, else X8R8G8B8 words) as 8-bit RGB.
std::vector<uint8_t> PixelsToRgb(const std::vector<uint32_t>& pixels, uint32_t bytesPerPixel);

} // namespace tools
