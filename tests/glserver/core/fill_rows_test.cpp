// Filling rows of 16- and 32-bit elements (clears of memory buffers): every element of the
// rows holds the value, whatever the rows' alignment, and no byte around them changes.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "buffers.h"

namespace {

struct FillCase {
    uint32_t bytes;   // element size
    size_t offset;    // of the first element from a 16-byte boundary
    int32_t count;    // elements a row
    int32_t pitch;    // elements from a row to the next
    int32_t rows;
    uint32_t value;
};

// Rows of a few kilobytes take one path, whole buffers at once another: the cases cover
// both, heads and tails of every length around the 16-byte stores, equal and unequal bytes.
const FillCase kCases[] = {
    {2, 0, 1, 1, 1, 0x1234},         {2, 2, 7, 9, 3, 0xABCD},          {2, 6, 33, 40, 4, 0x5A5A},
    {2, 14, 641, 704, 5, 0x0102},    {2, 2, 9000, 9000, 2, 0xBEEF},    {2, 10, 8193, 8200, 2, 0x7E0F},
    {4, 0, 1, 1, 1, 0x11223344},     {4, 4, 5, 6, 3, 0xFFFFFFFF},      {4, 12, 640, 704, 4, 0x00FF00FF},
    {4, 8, 17, 17, 9, 0x80808080},   {4, 4, 4100, 4100, 2, 0xCAFEF00D}, {4, 12, 4097, 4104, 2, 0x01020304},
};

TEST(FillRows, EveryElementOfTheRowsAndNothingElse) {
    for (const FillCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bytes << "-byte elements at +" << c.offset << ", " << c.count << " of "
                                        << c.pitch << " x " << c.rows << ", value 0x" << std::hex << c.value);
        const size_t span = ((size_t)c.pitch * (c.rows - 1) + c.count) * c.bytes;
        std::vector<uint8_t> memory(span + 64, 0xEE);
        uint8_t* base = memory.data() + ((16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) % 16) + c.offset;
        std::vector<uint8_t> expected = memory;
        uint8_t* want = expected.data() + (base - memory.data());
        for (int32_t r = 0; r < c.rows; ++r)
            for (int32_t i = 0; i < c.count; ++i)
                memcpy(want + ((size_t)r * c.pitch + i) * c.bytes, &c.value, c.bytes); // little-endian elements

        __glDDFillRows(base, c.pitch, c.count, c.rows, c.bytes, c.value);
        EXPECT_EQ(memory, expected);
    }
}

} // namespace
