// The 2D engine, pixel by pixel, at 16 and 32 bits per pixel.
#include <functional>

#include "sim_fixture.h"

namespace reg = sim::reg;

namespace {

constexpr uint32_t kScreenWidth = 64, kScreenHeight = 48; // every pixel of it is checked

// Packs x into the high 16 bits and y into the low 16, so XY(5, 7) is 0x50007; both values must
// stay below 65536.
uint32_t XY(uint32_t x, uint32_t y) { return (x << 16) + y; }

class Engine2D : public MachineTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        bpp = GetParam();
        // A 32-bit pixel keeps all of its bits, and a 16-bit pixel keeps only the low half, so
        // every expected value is cut to the pixel's width before it is compared.
        mask = bpp == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        sim::BoardConfig c;
        c.width = kScreenWidth;
        c.height = kScreenHeight;
        c.bytesPerPixel = bpp;
        // At 2 bytes per pixel the pitch is 64 * 2 + 32 = 160 and at 4 it is 288, so an engine
        // that assumed width * bpp would land on the wrong row.
        c.pitch = kScreenWidth * bpp + 32; // rows wider than the screen: the pitch must be used
        c.memorySize = 1u << 20;
        c.ringBufferSize = 0x1000;
        Boot(c);
        // Every pixel starts with a distinct-looking value, so a write outside the expected
        // rectangle shows up as a mismatch.
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x) board().SetScreenPixel(x, y, Pattern(x, y));
    }

    uint32_t Pattern(uint32_t x, uint32_t y) const { return ((x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ 0x5A5A5A5Au) & mask; }

    struct Op {
        uint32_t cmd = 0x10C01, fg = 0;
        uint32_t srcOffset = 0, srcPitch = 0, srcXY = 0;
        uint32_t dstOffset = 0, dstPitch = 0, dstXY = 0;
        uint32_t size = 0, planeMask = 0xFFFFFFFF, direction = 0;
    };
    // Source and destination both start as the visible screen, with the same offset and pitch;
    // tests override only what differs.
    Op ToScreen() {
        Op op;
        op.dstOffset = op.srcOffset = board().ScreenOffset();
        op.dstPitch = op.srcPitch = board().ScreenPitch();
        return op;
    }
    // The writes end with DST_XY_2D, and every test treats the operation as started once this
    // returns.
    void Start(const Op& op) {
        RegWrite32(regs(), reg::FG_COLOR, op.fg);
        RegWrite32(regs(), reg::CMD_2D, op.cmd);
        RegWrite32(regs(), reg::SRC_OFFSET, op.srcOffset);
        RegWrite32(regs(), reg::SRC_PITCH, op.srcPitch);
        RegWrite32(regs(), reg::DEST_OFFSET, op.dstOffset);
        RegWrite32(regs(), reg::DEST_PITCH, op.dstPitch);
        RegWrite32(regs(), reg::PLANE_MASK, op.planeMask);
        RegWrite32(regs(), reg::DIRECTION_2D, op.direction);
        RegWrite32(regs(), reg::SRC_XY_2D, op.srcXY);
        RegWrite32(regs(), reg::SIZE_2D, op.size);
        RegWrite32(regs(), reg::DST_XY_2D, op.dstXY);
    }
    // Every screen pixel against a model of the expected result.
    void ExpectScreen(const std::function<uint32_t(uint32_t, uint32_t)>& expected) {
        // Every mismatch is counted, but only the first five are reported, so a wholly wrong
        // screen stays readable; the count still fails the test.
        int bad = 0;
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x)
                if (board().ScreenPixel(x, y) != expected(x, y) && ++bad <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << board().ScreenPixel(x, y)
                                  << ", expected 0x" << expected(x, y);
        EXPECT_EQ(bad, 0);
        EXPECT_TRUE(board().Faults().empty());
    }
    // A half-open rectangle: In(14, 7, 5, 7, 10, 4) is true and In(15, 7, 5, 7, 10, 4) is false.
    static bool In(uint32_t x, uint32_t y, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
        return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
    }

    uint32_t bpp = 0, mask = 0;
};

TEST_P(Engine2D, SolidFillCoversExactlyItsRectangle) {
    uint32_t c = bpp == 2 ? 0xF81Fu : 0x80FF4020u;
    Op op = ToScreen();
    // At 16 bits the colour is repeated in both halves (0xF81FF81F), so the pixel is right
    // whichever half the engine takes.
    op.fg = bpp == 2 ? c + (c << 16) : c;
    op.size = XY(10, 4);
    op.dstXY = XY(5, 7);
    Start(op);
    ExpectScreen([&](uint32_t x, uint32_t y) { return In(x, y, 5, 7, 10, 4) ? c : Pattern(x, y); });
}

TEST_P(Engine2D, PlaneMaskKeepsUnmaskedBits) {
    const uint32_t planeMask = 0xFFFF00F0u; // at 16 bits per pixel only its low half applies
    // m is 0x00F0 at 16 bits and 0xFFFF00F0 at 32 bits; only bits set in m take the colour.
    const uint32_t m = planeMask & mask;
    Op op = ToScreen();
    op.fg = 0x12345678;
    op.planeMask = planeMask;
    op.size = XY(kScreenWidth, 2);
    op.dstXY = XY(0, 3);
    Start(op);
    // A masked copy of the two filled rows further down.
    op.cmd = 0xC01;
    op.planeMask = 0x0000FF0Fu;
    op.srcXY = XY(0, 3);
    op.dstXY = XY(0, 20);
    Start(op);
    const uint32_t m2 = 0x0000FF0Fu & mask;
    ExpectScreen([&](uint32_t x, uint32_t y) {
        // The copy's source is the filled rows, so row 20 reads row 3 and row 21 reads row 4,
        // which is why y & 1 picks the row.
        uint32_t filled = (Pattern(x, 3 + (y & 1)) & ~m) | (0x12345678u & m);
        if (y == 3 || y == 4) return (Pattern(x, y) & ~m) | (0x12345678u & m);
        if (y == 20 || y == 21) return (Pattern(x, y) & ~m2) | (filled & m2);
        return Pattern(x, y);
    });
}

TEST_P(Engine2D, CopyFromOffScreenMemory) {
    // A source 20 pixels wide with no padding; it is placed in the heap, away from the screen.
    const uint32_t src = board().HeapOffset() + 0x400, srcPitch = 20 * bpp;
    // For example, (3, 2) gives 0x01010101 * 36 = 0x24242424, or 0x2424 at 16 bits.
    auto srcPixel = [&](uint32_t x, uint32_t y) { return (0x01010101u * (x + 16 * y + 1)) & mask; };
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 20; ++x) board().WritePixel(src, srcPitch, x, y, srcPixel(x, y));
    Op op = ToScreen();
    op.cmd = 0xC01;
    op.srcOffset = src;
    op.srcPitch = srcPitch;
    op.srcXY = XY(3, 2);
    op.size = XY(12, 6);
    op.dstXY = XY(30, 10);
    Start(op);
    ExpectScreen([&](uint32_t x, uint32_t y) {
        // The destination's corner (30, 10) takes source pixel (3, 2), and so on across the 12 by
        // 6 block.
        return In(x, y, 30, 10, 12, 6) ? srcPixel(x - 30 + 3, y - 10 + 2) : Pattern(x, y);
    });
}

TEST_P(Engine2D, RasterOperationsCombineSourceAndDestination) {
    // Each rop below is a 4-bit truth table whose bit (2 * s + d) is the result for source bit s
    // and destination bit d; for example, 0x8 sets only bit 3 (s = d = 1) and gives S & D, and 0xC
    // gives S.
    const uint32_t S = 0x0FF0F0CCu & mask, D = 0x33CC5AF0u & mask;
    struct Case {
        uint32_t rop;
        uint32_t expected;
    } cases[] = {
        {0x0, 0},          {0x1, ~(S | D)}, {0x3, ~S},    {0x4, S & ~D}, {0x5, ~D},         {0x6, S ^ D},
        {0x8, S & D},      {0xA, D},        {0xB, ~S | D}, {0xC, S},     {0xE, S | D},      {0xF, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // Both pixels are set again for each case because the previous case overwrote the
        // destination.
        board().SetScreenPixel(0, 0, S);
        board().SetScreenPixel(1, 0, D);
        Op op = ToScreen();
        op.cmd = (c.rop << 8) | 1;
        op.srcXY = XY(0, 0);
        op.dstXY = XY(1, 0);
        op.size = XY(1, 1);
        Start(op);
        EXPECT_EQ(board().ScreenPixel(1, 0), c.expected & mask) << "rop " << c.rop;
        // The same operation with the colour as source.
        board().SetScreenPixel(1, 0, D);
        // Bit 16 makes the foreground colour the source; with fg equal to S the result must match
        // the copy.
        op.cmd |= 0x10000;
        op.fg = S;
        Start(op);
        EXPECT_EQ(board().ScreenPixel(1, 0), c.expected & mask) << "solid rop " << c.rop;
    }
}

TEST_P(Engine2D, DefaultStateOperationChangesNothing) {
    Op op = ToScreen();
    // A solid operation with rop 0xA (D) over the whole screen, so the colour must change nothing.
    op.cmd = 0x10A01;
    op.fg = 0x12345678;
    op.size = XY(kScreenWidth, kScreenHeight);
    Start(op);
    ExpectScreen([&](uint32_t x, uint32_t y) { return Pattern(x, y); });
}

TEST_P(Engine2D, OverlappingCopiesFollowTheDirection) {
    // Down and right: bottom to top, right to left, positions given as the right and bottom edges.
    Op op = ToScreen();
    op.cmd = 0xC01;
    op.direction = 3;
    op.size = XY(20, 10);
    // With direction 3 the positions name the last pixel: (23, 13) is the bottom-right of the 20
    // by 10 block at (4, 4).
    op.srcXY = XY(4 + 19, 4 + 9);
    op.dstXY = XY(7 + 19, 6 + 9);
    Start(op);
    ExpectScreen([&](uint32_t x, uint32_t y) {
        // The block moves by (3, 2), so (7, 6) holds what (4, 4) held.
        return In(x, y, 7, 6, 20, 10) ? Pattern(x - 3, y - 2) : Pattern(x, y);
    });
    // Up and left in the ordinary direction, from the copy just made.
    Op back = ToScreen();
    back.cmd = 0xC01;
    back.size = XY(20, 10);
    back.srcXY = XY(7, 6);
    // Moving up and left in forward order reads each pixel before it is overwritten, so (4, 4)
    // through (23, 13) get their own pattern back, while the strip of the first copy outside it
    // keeps shifted values.
    back.dstXY = XY(4, 4);
    Start(back);
    ExpectScreen([&](uint32_t x, uint32_t y) {
        if (In(x, y, 4, 4, 20, 10)) return Pattern(x, y);
        return In(x, y, 7, 6, 20, 10) ? Pattern(x - 3, y - 2) : Pattern(x, y);
    });
}

TEST_P(Engine2D, OverlappingCopyInTheWrongDirectionSmears) {
    Op op = ToScreen();
    op.cmd = 0xC01;
    op.size = XY(8, 1);
    op.srcXY = XY(0, 0);
    // Copying one pixel to the right in forward order reads each pixel just written, so Pattern(0,
    // 0) spreads over x = 0 to 8.
    op.dstXY = XY(1, 0);
    Start(op);
    ExpectScreen([&](uint32_t x, uint32_t y) { return (y == 0 && x <= 8) ? Pattern(0, 0) : Pattern(x, y); });
}

TEST_P(Engine2D, OperationOutsideBoardMemoryIsAFault) {
    Op op = ToScreen();
    // Four pixels before the end of memory: half of the first row and all of the second row lie
    // outside, yet one fault is expected.
    op.dstOffset = board().MemorySize() - 4 * bpp;
    op.fg = 0xFFFFFFFF;
    op.size = XY(8, 2);
    Start(op);
    EXPECT_EQ(board().Faults().size(), 1u);
    // The part inside memory is drawn.
    EXPECT_EQ(board().ReadPixel(op.dstOffset, op.dstPitch, 3, 0), mask);
}

TEST_P(Engine2D, LazyModeLeavesStalePixelsUntilPolled) {
    board().SetMode(sim::EngineMode::Lazy);
    Op op = ToScreen();
    op.fg = 0x7777;
    op.size = XY(4, 4);
    op.dstXY = XY(2, 2);
    Start(op);
    // The chip took its parameters at the start: later writes do not change the operation.
    RegWrite32(regs(), reg::DEST_OFFSET, board().HeapOffset());
    RegWrite32(regs(), reg::FG_COLOR, 0x1111);
    // In lazy mode nothing is drawn until the status register is read.
    EXPECT_EQ(board().ScreenPixel(2, 2), Pattern(2, 2));
    EXPECT_EQ(board().Peek(reg::STATUS), 0x13u);
    EXPECT_EQ(board().Peek(reg::BUSY_COUNT), 1u);
    // After this polled read the fill shows with the colour and destination taken at the start,
    // not 0x1111 or the heap.
    EXPECT_EQ(RegRead32(regs(), reg::STATUS), 0u);
    ExpectScreen([&](uint32_t x, uint32_t y) { return In(x, y, 2, 2, 4, 4) ? 0x7777u : Pattern(x, y); });
}

TEST_P(Engine2D, ClearFromTheRingRunsInItsPlace) {
    // A front clear as display-list packets, followed by a packet that moves the destination.
    const uint32_t c = 0x4321;
    // The packets give a solid command (0x10C01), a size of XY(3, 5) and a position of XY(10, 20);
    // the last one sets the destination offset to the heap, and that must happen only after the
    // clear has drawn.
    const uint32_t next = PutPackets(
        BufferStart(0), {{0x406C442C, board().ScreenOffset(), board().ScreenPitch(), 0},
                         {0x00486870, 0xFFFFFFFF, c + (c << 16), 0x10C01},
                         {0x00949088, 0, XY(3, 5), 0},
                         {0x000C8C98, 0, XY(10, 20), 0},
                         {0x000C0C2C, board().HeapOffset(), 0, 0}});
    RegWrite32(regs(), reg::DLP_END, next);
    // At 16 bits this is 0x4321, the low half of the repeated colour.
    const uint32_t word = (c + (c << 16)) & mask;
    ExpectScreen([&](uint32_t x, uint32_t y) { return In(x, y, 10, 20, 3, 5) ? word : Pattern(x, y); });
    EXPECT_EQ(RegRead32(regs(), reg::DEST_OFFSET), board().HeapOffset());
}

// Every test runs at 2 and at 4 bytes per pixel, named 16bpp and 32bpp.
INSTANTIATE_TEST_SUITE_P(Depths, Engine2D, ::testing::Values(2u, 4u),
                         [](const auto& info) { return std::to_string(info.param * 8) + "bpp"; });

} // namespace
