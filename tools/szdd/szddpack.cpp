// szddpack <file> [<output>]: compresses a file into the SZDD format; the output defaults to
// the compressed name beside the file (FILE.EXT gives FILE.EX_). The output keeps the file's
// modification time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "szdd.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: szddpack <file> [<output>]\n");
        return 2;
    }
    fs::path input = argv[1];
    char lost = 0;
    std::string packedName = szdd::CompressedName(input.filename().string(), lost);
    fs::path output = argc == 3 ? fs::path(argv[2]) : input.parent_path() / packedName;
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> packed = szdd::Compress(data, lost);
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(packed.data()), (std::streamsize)packed.size());
    if (!out.flush()) {
        perror(output.c_str());
        return 1;
    }
    out.close();
    std::error_code ec;
    fs::last_write_time(output, fs::last_write_time(input), ec);
    printf("%s: %zu -> %zu bytes\n", output.c_str(), data.size(), packed.size());
    return 0;
}
