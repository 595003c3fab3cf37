// SZDD headers and LZSS expansion. The window holds 4096 bytes, all blanks at the start; a
// control byte announces eight items, lowest bit first: a set bit is one literal byte, a
// clear bit two bytes naming a window position (12 bits: the low byte and the high nibble of
// the second) and a length (its low nibble + 3). The last control byte may announce more
// items than the data holds.
#include "szdd_read.h"

#include <cstring>

namespace lz {

namespace {

constexpr uint8_t kSignature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr uint8_t kOldSignature[8] = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};
constexpr size_t kHeaderSize = 14;
constexpr size_t kOldHeaderSize = 12;
constexpr unsigned kWindow = 4096;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Whether the file starts like `sig` for the first `claim` bytes: such a file is meant to be
// compressed, and anything wrong after that is damage.
bool Claims(const uint8_t* bytes, size_t n, const uint8_t* sig, size_t claim) {
    return n >= claim && memcmp(bytes, sig, claim) == 0;
}

} // namespace

Kind ReadHeader(const uint8_t* bytes, size_t n, SzddHeader& h) {
    if (Claims(bytes, n, kSignature, 4)) {
        if (n < kHeaderSize || memcmp(bytes, kSignature, sizeof kSignature) != 0) return Kind::Damaged;
        if (bytes[8] != 'A') return Kind::UnknownMode;
        h.lostChar = (char)bytes[9];
        h.expandedSize = Le32(bytes + 10);
        h.dataOffset = kHeaderSize;
        h.windowStart = kWindow - 16;
        return Kind::Compressed;
    }
    if (Claims(bytes, n, kOldSignature, 4)) {
        if (n < kOldHeaderSize || memcmp(bytes, kOldSignature, sizeof kOldSignature) != 0) return Kind::Damaged;
        h.lostChar = 0;
        h.expandedSize = Le32(bytes + 8);
        h.dataOffset = kOldHeaderSize;
        h.windowStart = kWindow - 18;
        return Kind::Compressed;
    }
    return Kind::Plain;
}

bool Expand(const uint8_t* bytes, size_t n, const SzddHeader& h, std::vector<uint8_t>& out) {
    uint8_t window[kWindow];
    memset(window, ' ', sizeof window);
    unsigned w = h.windowStart;
    out.clear();
    // Every item gives at least one byte: a stream longer than the size is refused early.
    const size_t limit = h.expandedSize;
    size_t i = h.dataOffset;
    while (i < n) {
        unsigned control = bytes[i++];
        for (int bit = 0; bit < 8 && i < n; ++bit, control >>= 1) {
            if (control & 1) {
                uint8_t c = bytes[i++];
                out.push_back(c);
                window[w] = c;
                w = (w + 1) & (kWindow - 1);
            } else {
                if (i + 1 >= n) return false; // the data ends inside a token
                unsigned pos = bytes[i] | (bytes[i + 1] & 0xF0) << 4;
                unsigned len = (bytes[i + 1] & 0x0F) + 3;
                i += 2;
                for (unsigned k = 0; k < len; ++k) {
                    uint8_t c = window[(pos + k) & (kWindow - 1)];
                    out.push_back(c);
                    window[w] = c;
                    w = (w + 1) & (kWindow - 1);
                }
            }
            if (out.size() > limit) return false;
        }
    }
    return out.size() == limit;
}

} // namespace lz
