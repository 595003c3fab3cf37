#include "png.h"

// By its folder: the tools' own png.h sits first on the include path.
#include <libpng16/png.h>

#include <cstdio>
#include <fstream>

#include "plat/gdi.h"

namespace tools {

namespace {

// libpng reports its errors by a long jump back into this function, which then reads
// nothing of its own frame: the caller keeps the file and the write structures.
bool WriteImage(png_structp png, png_infop info, FILE* f, uint32_t width, uint32_t height, const uint8_t* rgb) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb + (size_t)y * width * 3);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    if (rgb.size() < (size_t)width * height * 3) return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && WriteImage(png, info, f, width, height, rgb.data());
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0 && ok;
}

std::vector<uint8_t> PixelsToRgb(const std::vector<uint32_t>& pixels, uint32_t bytesPerPixel) {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        if (bytesPerPixel == 2) {
            rgb.push_back((uint8_t)(((p >> 11) & 31) * 255 / 31));
            rgb.push_back((uint8_t)(((p >> 5) & 63) * 255 / 63));
            rgb.push_back((uint8_t)((p & 31) * 255 / 31));
        } else {
            rgb.push_back((uint8_t)(p >> 16));
            rgb.push_back((uint8_t)(p >> 8));
            rgb.push_back((uint8_t)p);
        }
    }
    return rgb;
}

bool WriteScreenPng(const std::string& path) {
    int width = 0, height = 0;
    if (!PlatGdiReadScreen(&width, &height, nullptr, 0)) return false;
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    if (!PlatGdiReadScreen(&width, &height, rgb.data(), rgb.size())) return false;
    return WritePng(path, (uint32_t)width, (uint32_t)height, rgb);
}

namespace {

// Whether every pixel of the PNG has the colour of the first (or it cannot be read).
bool OneColour(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return true;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return true;
    for (size_t i = 3; i < rgb.size(); ++i)
        if (rgb[i] != rgb[i % 3]) return false;
    return true;
}

} // namespace

void ListPicture(const std::filesystem::path& out, const std::filesystem::path& png, const std::string& caption) {
    std::ofstream(out / "pictures.txt", std::ios::app)
        << png.filename().string() << "\t" << caption << (OneColour(png.string()) ? "\tone colour" : "") << "\n";
}

bool PpmToPng(const std::string& ppm, const std::string& png) {
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    uint32_t width = 0, height = 0, max = 0;
    if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255 || width > 16384 || height > 16384)
        return false;
    in.get(); // the one white-space byte before the pixels
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), (std::streamsize)rgb.size())) return false;
    return WritePng(png, width, height, rgb);
}

} // namespace tools
