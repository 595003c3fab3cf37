// The SZDD format as LZ32 reads it: the header and the LZSS expansion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lz {

// The two signatures in use: the usual one (mode byte, lost character, size; the window's
// write position starts 16 bytes before its end) and the older eight-byte one without mode
// or character (size only; the position starts 18 bytes before the end).
struct SzddHeader {
    char lostChar = 0;       // 0: the compressed name was padded, nothing was lost
    uint32_t expandedSize = 0;
    size_t dataOffset = 0;   // where the LZSS data begins
    unsigned windowStart = 0;
};

enum class Kind { Plain, Compressed, Damaged, UnknownMode };

// Looks at the first `n` bytes of a file. A file that starts like a signature but breaks off
// or differs later is damaged, not plain.
Kind ReadHeader(const uint8_t* bytes, size_t n, SzddHeader& header);

// Expands the LZSS data after the header into `out`; false when the data ends inside a token
// or the expansion is not exactly the size the header gives.
bool Expand(const uint8_t* bytes, size_t n, const SzddHeader& header, std::vector<uint8_t>& out);

} // namespace lz
