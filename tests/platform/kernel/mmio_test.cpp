// The register window: accesses inside it go to the installed handlers, others to memory.
#include <gtest/gtest.h>

#include <vector>

#include "plat/mmio.h"

namespace {

// One handler call as logged: 'r' or 'w', the offset from the window base, the value written (0
// for reads) and the width in bytes; the defaulted == lets the whole log be compared at once.
struct Access {
    char op;
    uint32_t offset, value, width;
    bool operator==(const Access&) const = default;
};

struct Board {
    std::vector<Access> log;
    static uint32_t Read(void* ctx, uint32_t offset, uint32_t width) {
        static_cast<Board*>(ctx)->log.push_back({'r', offset, 0, width});
        // The offset is ORed into 0xA0000000, so each read shows which offset reached the handler:
        // 0xFC gives 0xA00000FC.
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
    // The handler gets the offset from the window base, not from the address passed: base+0x20
    // plus 3 is logged as 0x23 with width 1.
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

    // The window and board are locals of this test, so the global must not point at them once it
    // returns.
    PlatSetMmioWindow(nullptr);
    EXPECT_EQ(g_platMmioWindow, nullptr);
}

} // namespace
