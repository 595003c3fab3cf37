// The compressor. Matches are searched through hash chains of three-byte prefixes over the
// data preceded by the window's 4096 initial blanks, so the blanks can be matched too.
#include "szdd.h"

#include <algorithm>

namespace szdd {

namespace {

constexpr size_t kWindow = 4096;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
constexpr size_t kMaxDistance = kWindow - 1;
constexpr int kChainLimit = 64;
constexpr unsigned kHashBits = 14;

unsigned Hash(const uint8_t* p) { return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1); }

struct Output {
    std::vector<uint8_t> bytes;
    size_t control = 0;
    int items = 8;
    void Begin() {
        if (items < 8) return;
        control = bytes.size();
        bytes.push_back(0);
        items = 0;
    }
    void Literal(uint8_t c) {
        Begin();
        bytes[control] |= (uint8_t)(1u << items++);
        bytes.push_back(c);
    }
    // A window position and a length of 3 to 18.
    void Match(unsigned position, size_t length) {
        Begin();
        ++items;
        bytes.push_back((uint8_t)(position & 0xFF));
        bytes.push_back((uint8_t)((position >> 4 & 0xF0) | (length - kMinMatch)));
    }
};

} // namespace

std::vector<uint8_t> Compress(const uint8_t* data, size_t size, char lostChar) {
    std::vector<uint8_t> buf(kWindow + size, ' ');
    if (size) std::copy(data, data + size, buf.begin() + kWindow);
    Output out;
    out.bytes = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', (uint8_t)lostChar,
                 (uint8_t)size, (uint8_t)(size >> 8), (uint8_t)(size >> 16), (uint8_t)(size >> 24)};

    // A position's link to the previous one of its hash lives in a ring of one window: no
    // match reaches farther back than the window, so a link is only read while its slot
    // still holds it (chains of a whole buffer cost eight bytes a byte of input).
    std::vector<int64_t> head(1u << kHashBits, -1), prev(kWindow, -1);
    auto link = [&](size_t k) -> int64_t& { return prev[k & (kWindow - 1)]; };
    auto insert = [&](size_t k) {
        if (k + kMinMatch > buf.size()) return;
        unsigned h = Hash(&buf[k]);
        link(k) = head[h];
        head[h] = (int64_t)k;
    };
    for (size_t k = 0; k < kWindow; ++k) insert(k);

    for (size_t j = kWindow; j < buf.size();) {
        size_t best = 0, bestAt = 0;
        size_t room = std::min(kMaxMatch, buf.size() - j);
        if (room >= kMinMatch) {
            int chain = 0;
            for (int64_t k = head[Hash(&buf[j])]; k >= 0 && j - (size_t)k <= kMaxDistance && chain < kChainLimit;
                 k = link((size_t)k), ++chain) {
                size_t n = 0;
                while (n < room && buf[(size_t)k + n] == buf[j + n]) ++n;
                if (n > best) {
                    best = n;
                    bestAt = (size_t)k;
                    if (n == room) break;
                }
            }
        }
        size_t step = 1;
        if (best >= kMinMatch) {
            // The window slot of buffer index k: the data's first byte goes to 4080.
            out.Match((unsigned)((bestAt - 16) & (kWindow - 1)), best);
            step = best;
        } else {
            out.Literal(buf[j]);
        }
        for (size_t i = 0; i < step; ++i) insert(j + i);
        j += step;
    }
    return out.bytes;
}

std::string CompressedName(const std::string& name, char& lostChar) {
    lostChar = 0;
    size_t base = name.find_last_of("\\/:");
    base = base == std::string::npos ? 0 : base + 1;
    // The extension follows the last ".", as setup looks for it (page.v2.DLL gives page.v2.DL_).
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot < base) return name + ".___";
    std::string out = name;
    size_t ext = out.size() - dot - 1;
    if (ext >= 3) {
        lostChar = out[dot + 3];
        out[dot + 3] = '_';
        return out;
    }
    return out + std::string(3 - ext, '_');
}

} // namespace szdd
