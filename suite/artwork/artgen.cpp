// artgen: draws one module's pictures and writes them as the source of its bitmap resources,
// which the module's resource table includes, as a resource script includes its bitmaps:
//   artgen <set> <file>
// The file holds one array of pixels per picture (kArtwork<id>) and the table of the set's
// bitmaps (kArtwork), 24 bits per pixel, in the order of the set. A file that already holds
// the same source is left as it is, so that what includes it is not built again.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "drawings.h"

namespace {

using namespace art;

const DrawingSet* const kSets[] = {&kLookSet,    &kHotKeysSet, &kBoardInfoSet, &kSetupSet,     &kAppletSet,
                                   &kPointerSet, &kStopSet,    &kPlacementSet, &kResolutionSet};

// The bytes as a string literal, in lines of at most about 100 characters; every byte that is
// not a plain printable character is a three-digit octal escape, so no escape runs into the
// next character.
void AppendBytes(std::string& out, const BYTE* bytes, size_t n) {
    std::string line;
    for (size_t i = 0; i < n; ++i) {
        const BYTE b = bytes[i];
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
            line += (char)b;
        } else {
            char escape[5];
            snprintf(escape, sizeof escape, "\\%03o", b);
            line += escape;
        }
        if (line.size() >= 100 || i + 1 == n) {
            out += "    \"" + line + "\"\n";
            line.clear();
        }
    }
}

std::string Source(const DrawingSet& set) {
    std::string out = std::string("// The bitmaps of ") + set.name +
                      ", drawn by artgen (suite/artwork) when the module was built.\n";
    std::string table = "const ResBitmap kArtwork[] = {\n";
    for (size_t i = 0; i < set.count; ++i) {
        const Drawing& d = set.drawings[i];
        Picture picture(d.width, d.height, ink::kWhite);
        d.draw(picture);
        const ResBitmap b = picture.Resource(d.id);
        const size_t stride = ((size_t)b.width * 3 + 3) / 4 * 4;
        const std::string name = "kArtwork" + std::to_string(d.id);
        out += "const unsigned char " + name + "[] =\n";
        AppendBytes(out, static_cast<const BYTE*>(b.pixels), stride * (size_t)b.height);
        out += "    ;\n";
        table += "    {" + std::to_string(d.id) + ", nullptr, " + std::to_string(d.width) + ", " +
                 std::to_string(d.height) + ", 24, " + name + ", nullptr, 0},\n";
    }
    return out + table + "};\n";
}

bool WriteIfChanged(const std::string& text, const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return (bool)out.flush();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: artgen <set> <file>\n");
        return 2;
    }
    for (const DrawingSet* set : kSets)
        if (strcmp(set->name, argv[1]) == 0) {
            if (WriteIfChanged(Source(*set), argv[2])) return 0;
            fprintf(stderr, "artgen: cannot write %s\n", argv[2]);
            return 1;
        }
    fprintf(stderr, "artgen: no set %s\n", argv[1]);
    return 2;
}
