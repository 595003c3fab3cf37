// PNG files of the tools: frames and the screen, written with libpng (8-bit RGB, compressed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// rgb: width × height × 3 bytes, rows top-down. Returns false when the file cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

// Board pixels (5-6-5 at 2 bytes per pixel, else X8R8G8B8 words) as 8-bit RGB.
std::vector<uint8_t> PixelsToRgb(const std::vector<uint32_t>& pixels, uint32_t bytesPerPixel);

// The screen as the display driver of this process's machine shows it (an 8-bit screen through
// the system palette). Returns false without a machine screen or when the file cannot be
// written.
bool WriteScreenPng(const std::string& path);

// The pictures of a run are listed in <out>/pictures.txt, one a line: the PNG's file name, a
// tab and the line shown under it, and, for a picture of one colour only (nothing was drawn),
// a tab and "one colour". The main job's index page shows them in that order.
void ListPicture(const std::filesystem::path& out, const std::filesystem::path& png, const std::string& caption);

// A binary PPM (8-bit, as the simulated user writes the screen) as a PNG; false when it is
// not one or the PNG cannot be written.
bool PpmToPng(const std::string& ppm, const std::string& png);

} // namespace tools
