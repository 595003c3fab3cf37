// Our SZDD compressor: the format LZ32 expands (the signature "SZDD" 88 F0 27 33, mode 'A',
// the character the compressed name loses, the expanded size, then LZSS over a 4096-byte
// window of blanks whose write position starts at 4080).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace szdd {

// The compressed file: header and LZSS data (greedy longest matches of 3 to 18 bytes).
std::vector<uint8_t> Compress(const uint8_t* data, size_t size, char lostChar);
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, char lostChar) {
    return Compress(data.data(), data.size(), lostChar);
}

// The compressed name of a file name and the character it loses, by setup's rule (the
// extension follows the last "."): an extension of three or more characters loses its third
// to "_" (FILE.EXT gives FILE.EX_ and 'T', INDEX.HTML gives INDEX.HT_L and 'M'); a shorter one
// is padded with "_" to three characters and a name without one gets ".___", losing nothing (0).
std::string CompressedName(const std::string& name, char& lostChar);

} // namespace szdd
