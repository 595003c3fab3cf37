// The glyphs of text: bitmap fonts of the machine's X font package (fixed-cell PCF files in
// ISO 8859-1, which holds Windows' ANSI characters but the 0x80-0x9F ones), loaded when
// first needed. A font's metrics stay GDI's own (every character as wide as the average);
// the font whose cell, at a whole scale, best fills that cell is drawn inside it.
#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>

#include "gdi_internal.h"

namespace gdi {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/X11/misc";

struct FontFile {
    const char* name;
    int width, height;
    bool bold;
};

const FontFile kFontFiles[] = {
    {"4x6", 4, 6, false},    {"5x7", 5, 7, false},    {"5x8", 5, 8, false},    {"6x9", 6, 9, false},
    {"6x10", 6, 10, false},  {"6x12", 6, 12, false},  {"6x13", 6, 13, false},  {"6x13B", 6, 13, true},
    {"7x13", 7, 13, false},  {"7x13B", 7, 13, true},  {"7x14", 7, 14, false},  {"7x14B", 7, 14, true},
    {"8x13", 8, 13, false},  {"8x13B", 8, 13, true},  {"9x15", 9, 15, false},  {"9x15B", 9, 15, true},
    {"9x18", 9, 18, false},  {"9x18B", 9, 18, true},  {"10x20", 10, 20, false},
};

// A loaded font: each character's cell as rows of bits (bit 31 - x for column x).
struct CellFont {
    int width = 0, height = 0, ascent = 0;
    std::vector<uint32_t> rows; // 256 cells of `height` rows
    bool has[256]{};

    const uint32_t* Cell(unsigned char c) const { return &rows[(size_t)c * (size_t)height]; }
};

// ---- reading a PCF file ----------------------------------------------------------------------------

constexpr uint32_t kPcfAccelerators = 1u << 1, kPcfMetrics = 1u << 2, kPcfBitmaps = 1u << 3,
                   kPcfEncodings = 1u << 5, kPcfBdfAccelerators = 1u << 8;
constexpr uint32_t kPcfCompressedMetrics = 0x100;

// Reads one table's words in the byte order its format word gives; a read past the end
// makes the reader fail.
struct TableReader {
    const std::vector<uint8_t>* data;
    size_t at, end;
    bool msb = false, ok = true;

    uint32_t Word(int bytes) {
        if (at + (size_t)bytes > end) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t b = (*data)[at + (size_t)i];
            v |= msb ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
        }
        at += (size_t)bytes;
        return v;
    }
    int32_t I32() { return (int32_t)Word(4); }
    int16_t I16() { return (int16_t)Word(2); }
};

struct GlyphMetrics {
    int lsb, rsb, width, ascent, descent;
};

class PcfFile {
public:
    explicit PcfFile(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    // The table of `type`, positioned after its format word.
    bool Open(uint32_t type, TableReader* r, uint32_t* format) const {
        TableReader toc{&data_, 0, data_.size()};
        if (toc.Word(4) != 0x70636601u) return false;
        const uint32_t count = toc.Word(4);
        for (uint32_t i = 0; i < count && toc.ok; ++i) {
            const uint32_t t = toc.Word(4), f = toc.Word(4), size = toc.Word(4), offset = toc.Word(4);
            (void)f;
            if (t != type || (uint64_t)offset + size > data_.size()) continue;
            *r = TableReader{&data_, offset, (size_t)offset + size};
            *format = r->Word(4);
            r->msb = (*format & 4) != 0;
            return r->ok;
        }
        return false;
    }

    bool Metrics(std::vector<GlyphMetrics>* out) const {
        TableReader r{&data_, 0, 0};
        uint32_t format;
        if (!Open(kPcfMetrics, &r, &format)) return false;
        const bool compressed = (format & 0xFFFFFF00u) == kPcfCompressedMetrics;
        const uint32_t count = compressed ? (uint16_t)r.I16() : (uint32_t)r.I32();
        for (uint32_t i = 0; i < count && r.ok; ++i) {
            GlyphMetrics m;
            if (compressed) {
                m = GlyphMetrics{(int)r.Word(1) - 0x80, (int)r.Word(1) - 0x80, (int)r.Word(1) - 0x80,
                                 (int)r.Word(1) - 0x80, (int)r.Word(1) - 0x80};
            } else {
                m = GlyphMetrics{r.I16(), r.I16(), r.I16(), r.I16(), r.I16()};
                r.Word(2); // attributes
            }
            out->push_back(m);
        }
        return r.ok;
    }

    // The font's ascent and descent.
    bool Extent(int* ascent, int* descent) const {
        TableReader r{&data_, 0, 0};
        uint32_t format;
        if (!Open(kPcfBdfAccelerators, &r, &format) && !Open(kPcfAccelerators, &r, &format)) return false;
        r.at += 8; // the flags
        *ascent = r.I32();
        *descent = r.I32();
        return r.ok && *ascent >= 0 && *descent >= 0 && *ascent + *descent > 0;
    }

    // The glyph index of each byte value (-1: none).
    bool Encoding(int (&glyph)[256]) const {
        TableReader r{&data_, 0, 0};
        uint32_t format;
        if (!Open(kPcfEncodings, &r, &format)) return false;
        const int minCol = r.I16(), maxCol = r.I16(), minRow = r.I16(), maxRow = r.I16();
        r.I16(); // the default character
        if (minRow != 0 || maxRow < minRow || maxCol < minCol) return false;
        for (int& g : glyph) g = -1;
        for (int c = minCol; c <= maxCol && r.ok; ++c) {
            const int index = (uint16_t)r.I16();
            if (c >= 0 && c < 256 && index != 0xFFFF) glyph[c] = index;
        }
        return r.ok;
    }

    // Every glyph's rows as bits from bit 31 down, `rows[i]` for glyph i.
    bool Bitmaps(const std::vector<GlyphMetrics>& metrics, std::vector<std::vector<uint32_t>>* rows) const {
        TableReader r{&data_, 0, 0};
        uint32_t format;
        if (!Open(kPcfBitmaps, &r, &format)) return false;
        const uint32_t count = (uint32_t)r.I32();
        if (count != metrics.size()) return false;
        std::vector<uint32_t> offsets(count);
        for (uint32_t& o : offsets) o = (uint32_t)r.I32();
        uint32_t sizes[4];
        for (uint32_t& z : sizes) z = (uint32_t)r.I32();
        const size_t base = r.at;
        if (!r.ok || base + sizes[format & 3] > r.end) return false;
        const int pad = 1 << (format & 3), unit = 1 << ((format >> 4) & 3);
        const bool msbBit = (format & 8) != 0, swap = unit > 1 && msbBit != r.msb;
        rows->resize(count);
        for (uint32_t g = 0; g < count; ++g) {
            const GlyphMetrics& m = metrics[g];
            const int w = m.rsb - m.lsb, h = m.ascent + m.descent;
            if (w < 0 || w > 32 || h < 0) return false;
            const int stride = ((w + 7) / 8 + pad - 1) / pad * pad;
            const size_t at = base + offsets[g];
            if (at + (size_t)stride * (size_t)h > base + sizes[format & 3]) return false;
            for (int y = 0; y < h; ++y) {
                uint32_t bits = 0;
                for (int x = 0; x < w; ++x) {
                    int byte = x / 8;
                    if (swap) byte = byte / unit * unit + (unit - 1 - byte % unit);
                    const uint8_t b = data_[at + (size_t)y * (size_t)stride + (size_t)byte];
                    const bool on = msbBit ? (b >> (7 - x % 8)) & 1 : (b >> (x % 8)) & 1;
                    if (on) bits |= 0x80000000u >> x;
                }
                (*rows)[g].push_back(bits);
            }
        }
        return true;
    }

private:
    std::vector<uint8_t> data_;
};

bool ReadGzip(const std::string& path, std::vector<uint8_t>* out) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[16384];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out->insert(out->end(), buffer, buffer + n);
    const bool ok = n == 0;
    gzclose(f);
    return ok && !out->empty();
}

// Lays each character's glyph into its cell, by its bearing and the font's ascent.
std::unique_ptr<CellFont> LoadFont(const FontFile& file) {
    std::vector<uint8_t> bytes;
    if (!ReadGzip(std::string(kFontDir) + "/" + file.name + "-ISO8859-1.pcf.gz", &bytes)) return nullptr;
    PcfFile pcf(std::move(bytes));
    std::vector<GlyphMetrics> metrics;
    std::vector<std::vector<uint32_t>> glyphs;
    int glyphOf[256], ascent = 0, descent = 0;
    if (!pcf.Metrics(&metrics) || !pcf.Extent(&ascent, &descent) || !pcf.Encoding(glyphOf) ||
        !pcf.Bitmaps(metrics, &glyphs))
        return nullptr;
    auto font = std::make_unique<CellFont>();
    font->width = file.width;
    font->height = ascent + descent;
    font->ascent = ascent;
    font->rows.assign((size_t)256 * (size_t)font->height, 0);
    for (int c = 0; c < 256; ++c) {
        if (glyphOf[c] < 0 || (size_t)glyphOf[c] >= metrics.size()) continue;
        const GlyphMetrics& m = metrics[(size_t)glyphOf[c]];
        uint32_t* cell = &font->rows[(size_t)c * (size_t)font->height];
        for (int y = 0; y < m.ascent + m.descent; ++y) {
            const int row = ascent - m.ascent + y;
            if (row < 0 || row >= font->height) continue;
            const uint32_t bits = glyphs[(size_t)glyphOf[c]][(size_t)y];
            cell[row] |= m.lsb >= 0 ? bits >> m.lsb : bits << -m.lsb;
        }
        font->has[c] = true;
    }
    return font;
}

// Loaded fonts by file, kept for the process (nullptr: the file could not be read). Under Lock.
const CellFont* FontOfFile(const FontFile& file) {
    static auto* loaded = new std::map<const FontFile*, std::unique_ptr<CellFont>>;
    auto it = loaded->find(&file);
    if (it == loaded->end()) it = loaded->emplace(&file, LoadFont(file)).first;
    return it->second.get();
}

// The file and whole scale that fill a cell best: the largest area, then the right weight.
// A cell smaller than every font takes the smallest, cut to the cell.
struct Choice {
    const FontFile* file;
    int scale;
};

Choice Choose(int cellWidth, int cellHeight, bool bold) {
    Choice best{&kFontFiles[0], 1};
    int bestArea = -1;
    bool bestWeight = false;
    for (const FontFile& f : kFontFiles) {
        const int scale = std::min(cellWidth / f.width, cellHeight / f.height);
        if (scale < 1) continue;
        const int area = f.width * f.height * scale * scale;
        const bool weight = f.bold == bold;
        if (area > bestArea || (area == bestArea && weight && !bestWeight)) {
            best = Choice{&f, scale};
            bestArea = area;
            bestWeight = weight;
        }
    }
    return best;
}

// Where the pen may put a pixel of the text.
struct Ink {
    Target& target;
    const RECT* clip;
    COLORREF color;

    void Dot(int x, int y) const {
        if (clip && (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom)) return;
        if (target.Inside(x, y)) target.Put(x, y, color);
    }
    void Row(int x0, int x1, int y) const {
        for (int x = x0; x < x1; ++x) Dot(x, y);
    }
};

// One glyph, scaled, with its top-left corner at (x, y); a bold face the font lacks is the
// glyph drawn twice, one pixel apart.
void DrawCell(const Ink& ink, const CellFont& font, unsigned char c, int x, int y, int scale, bool embolden) {
    const uint32_t* cell = font.Cell(c);
    for (int row = 0; row < font.height; ++row) {
        uint32_t bits = cell[row];
        if (embolden) bits |= bits >> 1;
        for (int col = 0; bits && col < 32; ++col, bits <<= 1) {
            if (!(bits & 0x80000000u)) continue;
            for (int sy = 0; sy < scale; ++sy)
                for (int sx = 0; sx < scale; ++sx) ink.Dot(x + col * scale + sx, y + row * scale + sy);
        }
    }
}

// Without the font package: a box in each cell of a visible character.
void DrawBox(const Ink& ink, int x, int y, int w, int h) {
    ink.Row(x + 1, x + w - 1, y + 1);
    ink.Row(x + 1, x + w - 1, y + h - 2);
    for (int r = y + 1; r < y + h - 1; ++r) {
        ink.Dot(x + 1, r);
        ink.Dot(x + w - 2, r);
    }
}

} // namespace

void DrawGlyphs(Target& target, POINT at, const std::string& text, const FontMetrics& m, COLORREF color,
                const RECT* clip, int underline) {
    const bool bold = m.weight >= 600;
    const Choice choice = Choose(m.aveWidth, m.height, bold);
    const CellFont* font = FontOfFile(*choice.file);
    const Ink ink{target, clip, target.Representable(color)};
    const int s = choice.scale;
    const int glyphWidth = choice.file->width * s;
    const int dx = std::max(0, (m.aveWidth - glyphWidth) / 2);
    const int top = font ? std::clamp(m.ascent - font->ascent * s, 0, std::max(0, m.height - font->height * s)) : 0;
    const bool embolden = bold && !choice.file->bold;
    const int lineRow = std::min(m.ascent + 1, m.height - 1);
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = at.x + (int)i * m.aveWidth;
        const unsigned char c = (unsigned char)text[i];
        if (font && font->has[c]) DrawCell(ink, *font, c, x + dx, at.y + top, s, embolden);
        else if (!font && c > ' ') DrawBox(ink, x, at.y, m.aveWidth, m.height);
        if (m.underline || (int)i == underline) ink.Row(x, x + m.aveWidth, at.y + lineRow);
        if (m.strikeOut) ink.Row(x, x + m.aveWidth, at.y + m.ascent * 2 / 3);
    }
}

} // namespace gdi
