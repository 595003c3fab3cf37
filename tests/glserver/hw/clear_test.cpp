// The hardware clears: solid fills of the front buffer's part of the clip box, of the
// whole back buffer and of the whole depth buffer, pixel for pixel on the board, and
// their packet and register streams.

#include "depth/depth.h"
#include "hw_fixture.h"

namespace {

using namespace hwtest;

class Clear : public ::testing::TestWithParam<Form> {
protected:
    // Only the colour depth and the form come from the parameter; the rest stays at the defaults:
    // a 48 by 32 client area at (37, 20), drawing to the front buffer, with a depth buffer.
    RigConfig Config() const {
        RigConfig c;
        c.bytesPerPixel = GetParam().bytesPerPixel;
        c.dlp = GetParam().dlp;
        return c;
    }
    bool Sixteen() const { return GetParam().bytesPerPixel == 2; }
    // At 16 bits per pixel a screen pixel holds only the low half of kBackground, so background
    // comparisons go through this mask.
    uint32_t Mask() const { return Sixteen() ? 0xFFFFu : 0xFFFFFFFFu; }

    // The screen, back and depth blocks hold the background; the context's state words
    // are those of a batch.
    static void Prepare(Rig& rig) {
        sim::Board& b = rig.board();
        // The 128 by 80 fill covers the client rectangle (37..84, 20..51) with room around it, so
        // a fill that spills past the client area shows up as a wrong pixel.
        b.FillRect(b.ScreenOffset(), b.ScreenPitch(), 0, 0, 128, 80, kBackground);
        const uint32_t pitch = rig.BackPitchBytes();
        // The block fills run to rig.pitch columns, not the window width, so the padding columns
        // start as background too.
        b.FillRect(rig.d.backBlock.offset, pitch, 0, 0, rig.pitch, rig.Height(), kBackground);
        b.FillRect(rig.d.depthBlock.offset, pitch, 0, 0, rig.pitch, rig.Height(), kBackground);
        // A full plane mask means the clear writes every bit unless a test narrows the mask.
        rig.dd->hw.planeMaskWord = 0xFFFFFFFF;
        rig.dd->hw.fragmentOpsWord = 0x414;
        // Clearing the logs here leaves only the clear's own writes and packets for the checks.
        b.ClearLogs();
    }

    // The color's pixel and the screen pixels inside `filled` (else the background).
    void ExpectScreen(Rig& rig, const RECT& filled, uint32_t pixel) {
        sim::Board& b = rig.board();
        int wrong = 0;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 128; ++x) {
                const bool in = x >= filled.left && x < filled.right && y >= filled.top && y < filled.bottom;
                const uint32_t want = in ? pixel : kBackground & Mask();
                // Every mismatch is counted, but only the first five are reported, so one bad fill
                // does not flood the output.
                if (b.ScreenPixel(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "screen (" << x << ", " << y << "): " << std::hex << b.ScreenPixel(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
    // Every pixel of a block, the padding past the window's width included.
    void ExpectBlock(Rig& rig, uint32_t offset, uint32_t pixel) {
        sim::Board& b = rig.board();
        int wrong = 0;
        // With the default 48-pixel width, pitch = (48 + 64) & ~63 = 64, so columns 48..63 are
        // padding and must hold the fill as well.
        for (int32_t y = 0; y < rig.Height(); ++y)
            for (int32_t x = 0; x < rig.pitch; ++x)
                if (b.ReadPixel(offset, rig.BackPitchBytes(), x, y) != pixel && ++wrong <= 5)
                    ADD_FAILURE() << "block (" << x << ", " << y << ")";
        EXPECT_EQ(wrong, 0);
    }
};

// At 16 bits the components are at their 5-6-5 maxima, which gives the pixel 0xFFFF; at 32 bits
// 255, 200, 100 and 50 become the bytes FF, C8, 64 and 32 of 0xFFC86432.
const float kWhite16[4] = {31, 63, 31, 0};
const float kColor32[4] = {200, 100, 50, 255};

TEST_P(Clear, FrontClearFillsTheClipBoxOnTheScreen) {
    Rig rig(Config());
    Prepare(rig);
    const int32_t box[4] = {10, 4, 30, 12}; // window pixels x 10..29, y 4..11
    memcpy(rig.dd->clipBox, box, sizeof box);
    // The 20 and 8 passed here are the box's width and height; a return of 1 means the hardware
    // took the clear.
    EXPECT_EQ(HwClearFrontBuffer(rig.dd, &rig.d, 20, 8, Sixteen() ? kWhite16 : kColor32), 1u);
    // RunPending lets the board carry out what the clear queued before any pixel is read. From the
    // client origin (37, 20), box columns 10..29 land on screen columns 47..66, and window rows
    // 4..11 land on screen rows 47 down to 40.
    rig.board().RunPending();
    // Window row y is screen row 20 + 31 - y.
    ExpectScreen(rig, {47, 40, 67, 48}, Sixteen() ? 0xFFFF : 0xFFC86432);
    // At 16 bits the foreground register holds the pixel twice, 0xFFFF in each half.
    EXPECT_EQ(rig.board().Peek(REG_FG_COLOR), Sixteen() ? 0xFFFFFFFFu : 0xFFC86432u);
    EXPECT_EQ(rig.d.engineBusy, 1u);
}

TEST_P(Clear, FrontClearKeepsToTheVisibleRectangleAndGivesUpOnAComplexClipOrAnEmptyBox) {
    {
        Rig rig(Config());
        Prepare(rig);
        // The visible rectangle lies inside the client area, so the full-window clear may fill
        // only that rectangle and nothing else.
        rig.Visible({50, 30, 85, 52});
        EXPECT_EQ(HwClearFrontBuffer(rig.dd, &rig.d, 48, 32, Sixteen() ? kWhite16 : kColor32), 1u);
        rig.board().RunPending();
        ExpectScreen(rig, {50, 30, 85, 52}, Sixteen() ? 0xFFFF : 0xFFC86432);
    }
    // Both cases must decline: a clip list of several rectangles, and a box whose left equals its
    // right.
    for (bool complex : {true, false}) {
        SCOPED_TRACE(complex);
        Rig rig(Config());
        Prepare(rig);
        if (complex) {
            rig.Complex({{37, 20, 60, 30}, {70, 40, 85, 52}});
        } else {
            const int32_t empty[4] = {10, 4, 10, 12};
            memcpy(rig.dd->clipBox, empty, sizeof empty);
        }
        EXPECT_EQ(HwClearFrontBuffer(rig.dd, &rig.d, 48, 32, kWhite16), 0u);
        // A declined clear leaves no trace in either form: no direct register writes and no
        // executed packets.
        EXPECT_TRUE(DirectWrites(rig.board()).empty());
        EXPECT_TRUE(Executed(rig.board()).empty());
    }
}

TEST_P(Clear, FrontClearWritesOnlyThePlanesOfTheColorMask) {
    Rig rig(Config());
    Prepare(rig);
    // The green planes are bits 5..10 of each 16-bit half, or the second byte at 32 bits.
    rig.dd->hw.planeMaskWord = Sixteen() ? 0x07E007E0u : 0x0000FF00u; // green only
    EXPECT_EQ(HwClearFrontBuffer(rig.dd, &rig.d, 48, 32, Sixteen() ? kWhite16 : kColor32), 1u);
    rig.board().RunPending();
    const uint32_t green = Sixteen() ? 0x07E0 : 0xFF00;
    const uint32_t fill = Sixteen() ? 0xFFFF : 0xFFC86432;
    // Bits outside the mask keep the background and bits inside take the fill. At 16 bits, (0x5A5A
    // & 0xF81F) | 0x07E0 = 0x5FFA.
    ExpectScreen(rig, {37, 20, 85, 52}, ((kBackground & ~green) | (fill & green)) & Mask());
}

TEST_P(Clear, BackAndDepthClearsFillTheirWholeBlock) {
    Rig rig(Config());
    Prepare(rig);
    // The same 0xFF00 mask serves both depths; at 16 bits the back pixel becomes (0x5A5A & 0x00FF)
    // | 0xFF00 = 0xFF5A.
    rig.dd->hw.planeMaskWord = 0x0000FF00; // the back fill keeps to it, the depth fill does not
    EXPECT_EQ(HwClearBackBuffer(rig.dd, &rig.d, 48, 32, Sixteen() ? kWhite16 : kColor32), 1u);
    const uint32_t depth = Sixteen() ? 0x7FFFu : 0x7FFFFFFCu;
    EXPECT_EQ(HwClearDepthBuffer(rig.dd, &rig.d, 48, 32, depth), 1u);
    rig.board().RunPending();
    const uint32_t fill = Sixteen() ? 0xFFFF : 0xFFC86432;
    ExpectBlock(rig, rig.d.backBlock.offset, ((kBackground & ~0xFF00u) | (fill & 0xFF00u)) & Mask());
    ExpectBlock(rig, rig.d.depthBlock.offset, depth);
    // An empty rectangle with pixel 0 means the whole screen must still hold the background, so
    // neither fill reaches the screen.
    ExpectScreen(rig, {0, 0, 0, 0}, 0);
    EXPECT_TRUE(rig.board().Faults().empty());
}

// Both fills cover the whole block: with a scissor box the software clears instead.
TEST_P(Clear, BackAndDepthClearsDeclineAScissoredBox) {
    Rig rig(Config());
    Prepare(rig);
    // A box one row short of the 32-row window is already enough for both clears to decline.
    const int32_t box[4] = {0, 0, 48, 31};
    memcpy(rig.dd->clipBox, box, sizeof box);
    EXPECT_EQ(HwClearBackBuffer(rig.dd, &rig.d, 48, 31, kWhite16), 0u);
    EXPECT_EQ(HwClearDepthBuffer(rig.dd, &rig.d, 48, 31, 0x7FFF), 0u);
    EXPECT_TRUE(DirectWrites(rig.board()).empty());
    EXPECT_TRUE(Executed(rig.board()).empty());
}

// Four forms run: 16 and 32 bits, each direct and with display lists; FormName gives names such as
// "16bppList".
INSTANTIATE_TEST_SUITE_P(Forms, Clear,
                         ::testing::Values(Form{2, false}, Form{2, true}, Form{4, false}, Form{4, true}), FormName);

// The direct form puts back what the batch had in the registers it borrows.
TEST(ClearDirect, RestoresTheBorrowedRegisters) {
    for (uint32_t bytes : {2u, 4u}) {
        SCOPED_TRACE(bytes);
        RigConfig c;
        c.bytesPerPixel = bytes;
        Rig rig(c);
        sim::Board& b = rig.board();
        // These stand for the batch's values in the registers the clears overwrite. The default
        // form is direct.
        const std::pair<uint32_t, uint32_t> kept[] = {{REG_DEST_OFFSET, 0x1110},
                                                      {REG_DEST_PITCH, 0x220},
                                                      {REG_PRIM_CMD, 0x400C09},
                                                      {REG_FRAGMENT_OPS, 0x414},
                                                      {REG_PLANE_MASK, 0x07E007E0}};
        for (const auto& [reg, value] : kept) b.Write(reg, value);
        EXPECT_EQ(HwClearFrontBuffer(rig.dd, &rig.d, 48, 32, kWhite16), 1u);
        EXPECT_EQ(HwClearBackBuffer(rig.dd, &rig.d, 48, 32, kWhite16), 1u);
        EXPECT_EQ(HwClearDepthBuffer(rig.dd, &rig.d, 48, 32, 0x7FFF), 1u);
        // Each register must read back its batch value after all three clears.
        for (const auto& [reg, value] : kept) EXPECT_EQ(b.Peek(reg), value) << std::hex << reg;
    }
}

// ---- the streams, at 16 bits per pixel ------------------------------------------------------------
TEST(ClearStream, DisplayListPacketsOfTheTables) {
    RigConfig c;
    c.dlp = true;
    Rig rig(c);
    rig.dd->hw.planeMaskWord = 0xF800F800;
    rig.dd->hw.fragmentOpsWord = 0x414;
    const int32_t box[4] = {10, 4, 30, 12};
    // This is the destination word the final context packet restores: screen offset plus row 20
    // and 32 two-byte pixels.
    const uint32_t front = 32 * 2 + 20 * kPitch + kScreen;
    // The same context packet closes each of the three streams below, putting back the batch's
    // destination and fragment-ops word.
    const Packet context = {0x406C442C, {front, kPitch, 0x414}};
    const uint32_t back = rig.d.backBlock.offset, depth = rig.d.depthBlock.offset;

    memcpy(rig.dd->clipBox, box, sizeof box);
    HwClearFrontBuffer(rig.dd, &rig.d, 20, 8, kWhite16);
    // The size and position here, (20, 8) at (47, 40), match the rectangle the pixel test expects
    // on the screen.
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x406C442C, {kScreen, kPitch, 0}},
                                                          {0x00486870, {0xF800F800, 0xFFFFFFFF, 0x10C01}},
                                                          {0x00949088, {0, Pack2D(20, 8), 0}},
                                                          {0x000C8C98, {0, Pack2D(47, 40)}},
                                                          context}));

    rig.board().ClearLogs();
    // The whole-window box is needed, since a scissored box makes the back clear decline.
    const int32_t whole[4] = {0, 0, 48, 32};
    memcpy(rig.dd->clipBox, whole, sizeof whole);
    HwClearBackBuffer(rig.dd, &rig.d, 48, 32, kWhite16);
    // The back fill is sized by the pitch, Pack2D(64, 32), so it covers the padding; 128 is the
    // pitch in bytes (64 × 2).
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x102C706C, {0, 0xF800F800, back}},
                                                          {0x00486844, {128, 0xFFFFFFFF, 0x10C01}},
                                                          {0x00949088, {0, Pack2D(64, 32), 0}},
                                                          {0x406C8C98, {0, 0, 0x414}},
                                                          context}));

    rig.board().ClearLogs();
    HwClearDepthBuffer(rig.dd, &rig.d, 48, 32, 0x1234);
    // The 16-bit depth value is repeated in both halves, 0x12341234. The fill runs with a full
    // plane mask, and the fourth packet puts back the context's 0xF800F800.
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x102C706C, {0, 0xFFFFFFFF, depth}},
                                                          {0x00486844, {128, 0x12341234, 0x10C01}},
                                                          {0x00949088, {0, Pack2D(64, 32), 0}},
                                                          {0x00708C98, {0, 0, 0xF800F800}},
                                                          context}));
    // After the clears nothing is left waiting in the display list; every packet has been handed
    // over.
    EXPECT_EQ(rig.d.dlpPending, 0u);
}

TEST(ClearStream, DirectFrontClearWrites) {
    Rig rig;
    rig.dd->hw.planeMaskWord = 0xF800F800;
    sim::Board& b = rig.board();
    b.Write(REG_DEST_OFFSET, 0x1110);
    b.Write(REG_DEST_PITCH, 0x220);
    b.Write(REG_PRIM_CMD, 0x400C09);
    b.Write(REG_FRAGMENT_OPS, 0x414);
    b.Write(REG_PLANE_MASK, 0x07E007E0);
    b.ClearLogs();
    HwClearFrontBuffer(rig.dd, &rig.d, 48, 32, kWhite16);
    // The rectangle goes last, at the client origin (37, 20). The five borrowed registers are then
    // rewritten with their batch values, REG_PRIM_CMD included even though the clear never set it.
    const std::vector<Write> want = {
        {REG_DEST_OFFSET, kScreen},   {REG_DEST_PITCH, kPitch},   {REG_FRAGMENT_OPS, 0},
        {REG_PLANE_MASK, 0xF800F800}, {REG_FG_COLOR, 0xFFFFFFFF}, {REG_CMD_2D, 0x10C01},
        {REG_2D_SRC_XY, 0},           {REG_2D_SIZE, Pack2D(48, 32)}, {REG_2D_PARAM0, 0},
        {REG_2D_PARAM1, 0},           {REG_2D_DST_XY, Pack2D(37, 20)}, {REG_PLANE_MASK, 0x07E007E0},
        {REG_FRAGMENT_OPS, 0x414},    {REG_DEST_OFFSET, 0x1110},  {REG_DEST_PITCH, 0x220},
        {REG_PRIM_CMD, 0x400C09},
    };
    EXPECT_EQ(DirectWrites(b), want);
}

// Sync mode 2: a display-list depth clear waits for the engine before it starts.
TEST(ClearStream, DepthClearInSyncModeTwoDrainsFirst) {
    for (uint32_t options : {0u, 2u}) {
        SCOPED_TRACE(options);
        RigConfig c;
        c.dlp = true;
        Rig rig(c);
        rig.board().SetMode(sim::EngineMode::Lazy);
        rig.d.HWOptions = options;
        // One queued packet leaves display-list work outstanding before the depth clear starts.
        DlpPut(&rig.d, DlpHeader(REG_FG_COLOR), 0x77);
        RegisterProbe probe(rig.board());
        HwClearDepthBuffer(rig.dd, &rig.d, 48, 32, 0);
        bool waited = false;
        for (const Access& a : probe.log) {
            // The scan stops at the write of the ring's write offset to REG_DLP_END. A status read
            // before that point counts as waiting for the engine.
            if (a.write && a.reg == REG_DLP_END && a.value == rig.d.dlpControl->writeOffset) break; // the clear's kick
            waited |= !a.write && a.reg == REG_STATUS;
        }
        EXPECT_EQ(waited, options == 2);
    }
}

// The depth record's clear on a hardware drawable: the engine fills the block (padding
// included) when the clip box covers the drawable; a scissored clear stays in software
// and touches exactly the box.
TEST(ClearDepthRecord, HardwareOnlyForTheWholeDrawable) {
    for (bool scissored : {false, true}) {
        SCOPED_TRACE(scissored);
        Rig rig;
        IcdDepthBuffer* db = &rig.dd->depthBuffer;
        // The 16-bit depth record is initialised, then its storage is pointed at the drawable's
        // depth block in board memory.
        __glDDInitDepth16(rig.dd, db, rig.gc->depthDescription);
        sim::Board& b = rig.board();
        db->base = db->rawBlock = b.Memory() + rig.d.depthBlock.offset;
        db->width = rig.Width();
        db->height = rig.Height();
        db->outerWidth = rig.pitch;
        // The 0x1111 fill lets elements the clear did not touch be told apart from the 0x7FFF the
        // clear of 0.5 is expected to write.
        b.FillRect(rig.d.depthBlock.offset, rig.BackPitchBytes(), 0, 0, rig.pitch, rig.Height(), 0x1111);
        rig.dd->depthState.depthClear = 0.5;
        const int32_t box[4] = {4, 2, 20, 10};
        // Without the scissored box, the rig's clip box covers the whole 48 by 32 drawable.
        if (scissored) memcpy(rig.dd->clipBox, box, sizeof box);
        db->clear(rig.dd, db);
        b.RunPending();
        for (int32_t row = 0; row < rig.Height(); ++row)
            for (int32_t col = 0; col < rig.pitch; ++col) {
                // The block is stored bottom-up: element row 0 is window row 31, and window row 2
                // is element row 29.
                const int32_t y = rig.Height() - 1 - row; // window row of the element
                // An unscissored clear must reach every element, padding columns 48..63 included.
                const bool in = !scissored || (col >= 4 && col < 20 && y >= 2 && y < 10);
                ASSERT_EQ(b.ReadPixel(rig.d.depthBlock.offset, rig.BackPitchBytes(), col, row), in ? 0x7FFFu : 0x1111u)
                    << col << ", " << row;
            }
    }
}

} // namespace
