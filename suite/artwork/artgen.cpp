// artgen: draws one module's pictures and writes them as the source of its bitmap and icon
// resources, which the module's resource table includes, as a resource script includes its
// bitmaps and icons:
//   artgen <set> <file>
// The file holds one array of pixels per bitmap (kArtwork<id>) and the table of the set's
// bitmaps (kArtwork), 24 bits per pixel, in the order of the set; and the rows of each icon's
// pictures (kArtworkIcon<name>, kArtworkIcon<name>Small), whose table the module keeps with
// their ids. A file that already holds the same source is left as it is, so that what
// includes it is not built again.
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

std::string Bitmaps(const DrawingSet& set) {
    std::string out;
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

// The digit of the icon colour nearest c.
char IconDigit(Rgb c) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const Rgb k = kIconColours[i];
        const long d = (long)(c.r - k.r) * (c.r - k.r) + (long)(c.g - k.g) * (c.g - k.g) + (long)(c.b - k.b) * (c.b - k.b);
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return "0123456789ABCDEF"[best];
}

// An icon's picture of side `side` as the rows of its resource: each pixel the drawing covers
// at least half of in the nearest of the icon colours, the others '.', where the mask lets
// what lies under the icon show.
std::string IconRows(const IconDrawing& icon, int side, const std::string& name) {
    const Cutout cut(side, side, [&](Picture& p, Rgb) { icon.draw(p); });
    std::string out = "const char* const " + name + "[] = {\n";
    for (int y = 0; y < side; ++y) {
        std::string row;
        for (int x = 0; x < side; ++x) row += cut.Coverage(x, y) >= 0.5 ? IconDigit(cut.Colour(x, y)) : '.';
        out += "    \"" + row + "\",\n";
    }
    return out + "};\n";
}

std::string Icons(const IconSet& set) {
    std::string out;
    for (size_t i = 0; i < set.count; ++i) {
        const IconDrawing& icon = set.icons[i];
        const std::string name = std::string("kArtworkIcon") + icon.name;
        out += IconRows(icon, 32, name);
        if (icon.small) out += IconRows(icon, 16, name + "Small");
    }
    return out;
}

// The set's source, empty when no set has the name.
std::string Source(const std::string& name) {
    std::string body;
    for (const DrawingSet* set : kSets)
        if (name == set->name) body += Bitmaps(*set);
    for (size_t i = 0; i < kIconSetCount; ++i)
        if (name == kIconSets[i].name) body += Icons(kIconSets[i]);
    if (body.empty()) return body;
    return "// The bitmaps and icons of " + name + ", drawn by artgen (suite/artwork) when the module was built.\n" +
           body;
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
    const std::string source = Source(argv[1]);
    if (source.empty()) {
        fprintf(stderr, "artgen: no set %s\n", argv[1]);
        return 2;
    }
    if (WriteIfChanged(source, argv[2])) return 0;
    fprintf(stderr, "artgen: cannot write %s\n", argv[2]);
    return 1;
}
