// The register window: accesses inside it go to the installed handlers, others to memory.
#include <gtest/gtest.h>

#include <vector>

#include "plat/mmio.h"

namespace {

struct Access {
    char op;
    uint32_t offset, value, width;
    bool operator==(const Access&) const = default;
};

struct Board {
    std::vector<Access> log;
    static uint32_t Read(void* ctx, uint32_t offset, uint32_t width) {
        static_cast<Board*>(ctx)->log.push_back({'r', offset, 0, width});
        return 0xA0000000u | offset;
    }
    static void Write(void* ctx, uint32_t offset, uint32_t value, uint32_t width) {
        static_cast<Board*>(ctx)->log.push_back({'w', offset, value, width});
    }
};

TEST(MmioWindow, AccessesInsideGoToTheBoardAndOthersToMemory) {
    alignas(4) static uint8_t registers[0x100];
    alignas(4) uint32_t plain[2] = {0x11111111u, 0};
    Board board;
    MmioWindow window{reinterpret_cast<uintptr_t>(registers), sizeof(registers), Board::Read, Board::Write, &board};
    PlatSetMmioWindow(&window);
    EXPECT_EQ(g_platMmioWindow, &window);

    uintptr_t base = reinterpret_cast<uintptr_t>(registers);
    RegWrite32(base, 0x10, 0xCAFEF00Du);
    RegWrite8(base + 0x20, 3, 0x5A);
    EXPECT_EQ(RegRead32(base, 0xFC), 0xA00000FCu);
    EXPECT_EQ(RegRead8(base, 0x41), 0x41u);
    EXPECT_EQ(board.log, (std::vector<Access>{{'w', 0x10, 0xCAFEF00Du, 4}, {'w', 0x23, 0x5A, 1},
                                              {'r', 0xFC, 0, 4}, {'r', 0x41, 0, 1}}));

    // Outside the window: plain memory, the board hears nothing.
    uintptr_t mem = reinterpret_cast<uintptr_t>(plain);
    EXPECT_EQ(RegRead32(mem, 0), 0x11111111u);
    RegWrite32(mem, 4, 0x22222222u);
    EXPECT_EQ(plain[1], 0x22222222u);
    EXPECT_EQ(board.log.size(), 4u);

    PlatSetMmioWindow(nullptr);
    EXPECT_EQ(g_platMmioWindow, nullptr);
}

// The words the product's waits keep beside the window belong to the chip behind it: a
// second window onto the same registers (a probe in front of the board) keeps them, a
// window onto other registers, or none, starts them again.
TEST(MmioWindow, WaitWordsLastAsLongAsTheRegistersTheyAreAbout) {
    alignas(4) static uint8_t registers[2][0x100];
    Board board;
    const MmioWindow one{reinterpret_cast<uintptr_t>(registers[0]), 0x100, Board::Read, Board::Write, &board};
    const MmioWindow probe{one.base, 0x100, Board::Read, Board::Write, nullptr};
    const MmioWindow other{reinterpret_cast<uintptr_t>(registers[1]), 0x100, Board::Read, Board::Write, &board};
    PlatSetMmioWindow(&one);
    g_platMmioWaitWords[0] = 1;
    g_platMmioWaitWords[kMmioWaitWords - 1] = 7;
    PlatSetMmioWindow(&probe);
    PlatSetMmioWindow(&one);
    EXPECT_EQ(g_platMmioWaitWords[0], 1u);
    EXPECT_EQ(g_platMmioWaitWords[kMmioWaitWords - 1], 7u);
    PlatSetMmioWindow(&other);
    EXPECT_EQ(g_platMmioWaitWords[0], 0u);
    EXPECT_EQ(g_platMmioWaitWords[kMmioWaitWords - 1], 0u);
    g_platMmioWaitWords[0] = 1;
    PlatSetMmioWindow(nullptr);
    EXPECT_EQ(g_platMmioWaitWords[0], 0u);
}

} // namespace
