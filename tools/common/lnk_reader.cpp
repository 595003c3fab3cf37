// A reader of shell link files, separate from the platform's writer so that each checks the
// other against the format.
#include "lnk_reader.h"

#include <cstring>

namespace tools {

namespace {

// The 16 bytes that must follow the header's first word at offset 4.
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// A little-endian cursor over the bytes. Once a read would pass the end, `ok` stays false and
// every later read returns 0 without moving `at`, so a caller can check `ok` once at the end.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    bool Need(size_t n) { return ok = ok && at + n <= b.size(); }
    uint32_t U16() {
        if (!Need(2)) return 0;
        uint32_t v = b[at] | b[at + 1] << 8;
        at += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
        at += 4;
        return v;
    }
    // A 16-bit count, then that many characters: 16-bit units cut to one char when `unicode`, else
    // single bytes. For example, a count of 3 in unicode takes 2 + 6 bytes.
    std::string Counted(bool unicode) {
        uint32_t n = U16();
        std::string s;
        for (uint32_t i = 0; i < n && ok; ++i) s.push_back((char)(unicode ? U16() : (Need(1) ? b[at++] : 0)));
        return s;
    }
    // Reads a zero-terminated string without touching `at` or `ok`; an offset past the end gives
    // an empty string.
    std::string AnsiAt(size_t offset) {
        std::string s;
        for (size_t i = offset; i < b.size() && b[i]; ++i) s.push_back((char)b[i]);
        return s;
    }
};

} // namespace

bool ReadLinkFile(const std::vector<uint8_t>& bytes, LinkFileContents& link, std::string& error) {
    Reader r{bytes};
    // Need(16) comes after the first U32, so bytes 4 to 19 exist before memcmp reads them.
    if (r.U32() != 0x4C || !r.Need(16) || memcmp(&bytes[4], kLinkClsid, 16) != 0) {
        error = "no shell link header";
        return false;
    }
    r.at = 20;
    link.flags = r.U32();
    link.fileAttributes = r.U32();
    r.at += 16; // creation and access times
    uint32_t low = r.U32(), high = r.U32();
    link.writeTime = (uint64_t)high << 32 | low;
    link.fileSize = r.U32();
    link.iconIndex = (int32_t)r.U32();
    link.showCommand = r.U32();
    link.hotkey = (uint16_t)r.U16();
    r.at = 0x4C;
    // The list's 16-bit size is read first and then skipped over.
    if (link.flags & 0x01) r.at += r.U16(); // an item identifier list: skipped
    if (link.flags & 0x02) {
        size_t start = r.at;
        uint32_t size = r.U32();
        r.U32(); // header size
        uint32_t infoFlags = r.U32(), volumeOffset = r.U32(), localOffset = r.U32();
        // `size` counts the five words just read, so only the rest is checked: a size of 60 needs
        // 40 more bytes.
        if (!r.Need(size > 20 ? size - 20 : 0)) {
            error = "link information past the end";
            return false;
        }
        if (infoFlags & 1) {
            size_t volume = start + volumeOffset;
            // A reader of its own, so that reads inside the volume record never move `r`; the
            // label's offset counts from the volume record.
            Reader v{bytes, volume + 4};
            link.driveType = v.U32();
            v.U32(); // serial number
            link.volumeLabel = r.AnsiAt(volume + v.U32());
            link.localBasePath = r.AnsiAt(start + localOffset);
        }
        // Reading goes on after the whole block, whatever its offsets pointed at.
        r.at = start + size;
    }
    bool unicode = link.flags & 0x80;
    if (link.flags & 0x04) link.description = r.Counted(unicode);
    if (link.flags & 0x08) link.relativePath = r.Counted(unicode);
    if (link.flags & 0x10) link.workingDirectory = r.Counted(unicode);
    if (link.flags & 0x20) link.arguments = r.Counted(unicode);
    if (link.flags & 0x40) link.iconLocation = r.Counted(unicode);
    // Extra data blocks up to the terminal block.
    for (uint32_t size = r.U32(); r.ok && size >= 4; size = r.U32()) r.at += size - 4;
    // A size under 4 ends the blocks; skipping past the end leaves `ok` false on the next read.
    if (!r.ok) {
        error = "the file ends early";
        return false;
    }
    return true;
}

} // namespace tools
