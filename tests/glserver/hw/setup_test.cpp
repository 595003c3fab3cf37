// The per-batch set-up and restore, word for word as the board received them: register
// writes in the direct form, executed packets in the display-list form.

#include "hw_fixture.h"

namespace {

using namespace hwtest;

// The rig's window: client (37, 20), 48 × 32, at 16 bits per pixel on a 1280-byte pitch;
// the destination is aligned down to x = 32.
constexpr uint32_t kMin = 0x50000, kMax = 0x34001F; // the clip box, corners included

// Byte offset of the window's first front-buffer pixel: the aligned x of 32 at 2 bytes per pixel
// is 64 bytes, plus 20 rows of kPitch, plus where the screen starts in the board's memory.
uint32_t FrontOffset(Rig& rig) { return 32 * 2 + 20 * kPitch + rig.ScreenOffset(); }

// The state a previous batch left in the context.
void Arrange(Rig& rig) {
    // These values play a previous batch's leftovers: the set-up's first writes carry the depth
    // offset 0x1234 and pitch 0x80 as they stand, before HwPickTimeSetup loads the depth block's,
    // and the display-list form sends texPitchWord 0x40 in its second packet.
    rig.dd->enableFlags = ENABLE_DEPTH_TEST;
    rig.dd->hw.depthOffsetWord = 0x1234;
    rig.dd->hw.depthPitchWord = 0x80;
    rig.dd->hw.texPitchWord = 0x40;
}

TEST(Setup, DirectFormWritesTheDestinationStateAndBatchWord) {
    Rig rig;
    Arrange(rig);
    // The set-up takes the lock whose depth is checked next, and HwRestoreAfterBuffer releases it,
    // as the depth of 0 after the restore shows.
    HwSetupBeforeBuffer(rig.dd);
    EXPECT_EQ(PlatWin16LockDepth(), 1);
    const uint32_t front = FrontOffset(rig), depth = rig.d.depthBlock.offset;
    // The first six writes resend what the context already holds and the all-ones batch word; the
    // rest come with the depth block's offset and a pitch of 128, 64 pixels at 2 bytes. In the
    // clip words x sits in the upper 16 bits: kMin is (5, 0), 37 less the aligned 32, and kMax is
    // (52, 31), the last column and row of the 48 × 32 window.
    const std::vector<Write> want = {
        {REG_DEST_FORMAT, 0x3000000}, {REG_DEST_OFFSET, front},   {REG_DEST_PITCH, kPitch},
        {REG_DEPTH_OFFSET, 0x1234},   {REG_DEPTH_PITCH, 0x80},    {REG_BATCH_WORD, 0xFFFFFFFF},
        // HwPickTimeSetup
        {REG_DEST_OFFSET, front},     {REG_DEST_PITCH, kPitch},   {REG_CLIP_MIN, kMin},
        {REG_CLIP_MAX, kMax},         {REG_DEPTH_OFFSET, depth},  {REG_DEPTH_PITCH, 128},
        {REG_ALPHA_REF, 0},           {REG_FRAGMENT_OPS, 0},      {REG_TEXTURE_MODE, 0},
        {REG_PLANE_MASK, 0xFFFFFFFF}, {REG_FOG_COLOR, 0},
    };
    EXPECT_EQ(DirectWrites(rig.board()), want);
    // The direct form sends nothing through the ring, so no packet runs and dlpUsed stays 0.
    EXPECT_TRUE(Executed(rig.board()).empty());
    EXPECT_EQ(rig.d.dlpUsed, 0u);
    // The engine counts as busy from the set-up until the restore sets it back to 0 below.
    EXPECT_EQ(rig.d.engineBusy, 1u);
    EXPECT_EQ(rig.dd->hw.colorMaskMode, COLOR_MASK_OFF_CHIP);
    EXPECT_EQ(rig.dd->hw.destFormatWord, 0x3000000u);
    // The render mode word is only built into the context here; it is absent from the writes
    // above.
    EXPECT_EQ(rig.dd->hw.renderModeWord, 0x5000941u) << "smooth, depth test, LESS";
    EXPECT_EQ(rig.dd->hw.primCmdWord, PRIM_CMD_CLIP);

    rig.board().ClearLogs();
    HwRestoreAfterBuffer(rig.dd);
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    // The restore puts back neutral fragment, plane, batch and render words and the screen as
    // destination and source, then issues the same five-write 2D group twice.
    const std::vector<Write> restore = {
        {REG_ALPHA_REF, 0},  {REG_FRAGMENT_OPS, 0},      {REG_DEST_FORMAT, 0x3000000}, {REG_PLANE_MASK, 0xFFFFFFFF},
        {REG_BATCH_WORD, 0}, {REG_RENDER_MODE, 0},       {REG_DEST_OFFSET, 0},         {REG_DEST_PITCH, kPitch},
        {REG_SRC_OFFSET, 0}, {REG_SRC_PITCH, kPitch},    {REG_2D_PARAM0, 0},           {REG_2D_PARAM1, 0},
        {REG_FG_COLOR, 0},   {REG_CMD_2D, 0x10A01},      {REG_2D_PARAM0, 0},           {REG_2D_SIZE, 0x10001},
        {REG_2D_DST_XY, 0},
        // HwFlushPipeline
        {REG_FG_COLOR, 0},   {REG_CMD_2D, 0x10A01},      {REG_2D_PARAM0, 0},           {REG_2D_SIZE, 0x10001},
        {REG_2D_DST_XY, 0},
    };
    EXPECT_EQ(DirectWrites(rig.board()), restore);
    EXPECT_EQ(rig.d.engineBusy, 0u);
}

// Here the same state goes out as packets in the ring; the only registers written directly are the
// ring's start and end.
TEST(Setup, DisplayListFormWritesThePacketsOfTheTables) {
    RigConfig c;
    c.dlp = true;
    Rig rig(c);
    Arrange(rig);
    HwSetupBeforeBuffer(rig.dd);
    EXPECT_EQ(PlatWin16LockDepth(), 1);
    const uint32_t front = FrontOffset(rig), depth = rig.d.depthBlock.offset;
    const std::vector<Packet> want = {
        {0x000C0C78, {0xFFFFFFFF}},
        {0x0040442C, {front, kPitch, 0x40}},
        {0x100C3C00, {0x1234, 0x80}},
        // HwPickTimeSetup
        {0x000C442C, {front, kPitch}},
        {0x000C8480, {kMin, kMax}},
        {0x100C3C00, {depth, 128}},
        {0x70746C28, {0, 0, 0}},
        {0x200C2470, {0xFFFFFFFF, 0}},
    };
    EXPECT_EQ(Executed(rig.board()), want);
    for (const Write& w : DirectWrites(rig.board()))
        EXPECT_TRUE(w.reg == REG_DLP_START || w.reg == REG_DLP_END) << std::hex << w.reg;
    EXPECT_EQ(rig.d.dlpUsed, 1u);
    EXPECT_EQ(rig.d.dlpPending, 0u);

    rig.board().ClearLogs();
    HwRestoreAfterBuffer(rig.dd);
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    const std::vector<Packet> restore = {
        {0x30206C28, {0, 0, 0x3000000}}, {0x40707870, {0xFFFFFFFF, 0, 0}}, {0x0028442C, {0, kPitch, 0}},
        {0x00989440, {kPitch, 0, 0}},    {0x00944868, {0, 0x10A01, 0}},    {0x008C8C90, {0x10001, 0, 0}},
    };
    EXPECT_EQ(Executed(rig.board()), restore);
    EXPECT_EQ(rig.d.dlpPending, 0u) << "the restore hands everything over";
    EXPECT_EQ(rig.d.engineBusy, 1u) << "the batch's packets may still run";
}

// After either form's restore (and once the chip has run the ring) the display driver
// finds its 2D state: the screen as destination and source, neutral 3D words.
TEST(Setup, RestoreLeavesTheDisplayDriversState) {
    // Both forms run at 32 bits per pixel, where the destination format expected is 0x2000000
    // rather than the 0x3000000 seen at 16.
    for (bool dlp : {false, true}) {
        SCOPED_TRACE(dlp);
        RigConfig c;
        c.dlp = dlp;
        c.bytesPerPixel = 4;
        Rig rig(c);
        // In lazy mode the board holds queued packets until RunPending, so the registers are read
        // only after the ring has run, as the empty queue confirms.
        rig.board().SetMode(sim::EngineMode::Lazy);
        Arrange(rig);
        // Blending, alpha testing and a masked green channel make the set-up load non-neutral
        // fragment, alpha and plane-mask words, which the restore must undo.
        rig.dd->enableFlags |= ENABLE_BLEND | ENABLE_ALPHA_TEST;
        rig.dd->rasterState.colorMask[1] = 0;
        HwSetupBeforeBuffer(rig.dd);
        HwRestoreAfterBuffer(rig.dd);
        rig.board().RunPending();
        sim::Board& b = rig.board();
        const uint32_t pitch = b.ScreenPitch();
        const std::pair<uint32_t, uint32_t> want[] = {
            {REG_DEST_FORMAT, 0x2000000}, {REG_DEST_OFFSET, 0},     {REG_DEST_PITCH, pitch},  {REG_SRC_OFFSET, 0},
            {REG_SRC_PITCH, pitch},       {REG_FRAGMENT_OPS, 0},    {REG_ALPHA_REF, 0},       {REG_RENDER_MODE, 0},
            {REG_BATCH_WORD, 0},          {REG_PLANE_MASK, ~0u},    {REG_CMD_2D, 0x10A01},    {REG_FG_COLOR, 0},
            {REG_2D_SIZE, 0x10001},       {REG_2D_DST_XY, 0},       {REG_2D_PARAM0, 0},       {REG_2D_PARAM1, 0},
        };
        for (const auto& [reg, value] : want) EXPECT_EQ(b.Peek(reg), value) << std::hex << reg;
        EXPECT_EQ(b.Ring().queued, 0u);
        EXPECT_EQ(PlatWin16LockDepth(), 0);
    }
}

TEST(Setup, WithoutDepthTestingNoDepthRegisterIsWritten) {
    for (bool dlp : {false, true}) {
        SCOPED_TRACE(dlp);
        RigConfig c;
        c.dlp = dlp;
        Rig rig(c);
        // Arrange is not called and the rig starts without depth testing, so neither depth
        // register nor the depth packet header seen in the display-list test may appear.
        HwSetupBeforeBuffer(rig.dd);
        for (const Write& w : DirectWrites(rig.board()))
            EXPECT_TRUE(w.reg != REG_DEPTH_OFFSET && w.reg != REG_DEPTH_PITCH);
        for (const Packet& p : Executed(rig.board())) EXPECT_NE(p.header, 0x100C3C00u);
        HwRestoreAfterBuffer(rig.dd);
    }
}

// The destination and the depth record's bias: the window's left edge aligned down to
// 16 pixels with the remainder kept; the back buffer from its block, with no remainder.
TEST(Setup, DestinationFollowsTheDrawBuffer) {
    // The 48 × 32 client rectangle is moved per case: x 37 aligns to 32 leaving 5, 48 is already
    // aligned, 15 goes to 0 leaving 15; the back buffer ignores the window position.
    struct Case {
        const char* what;
        LONG left;
        bool back;
        uint32_t alignedX;
        int32_t remainder;
    } cases[] = {
        {"window at x = 37", 37, false, 32, 5},
        {"window at x = 48", 48, false, 48, 0},
        {"window at x = 15", 15, false, 0, 15},
        {"back buffer", 37, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RigConfig c;
        c.client = {k.left, 20, k.left + 48, 52};
        c.back = k.back;
        Rig rig(c);
        // Seeding both remainders with 99 shows the set-up overwrites them.
        rig.dd->hw.xAlignRemainder = 99;
        rig.dd->depthBuffer.xBias = 99;
        HwSetupBeforeBuffer(rig.dd);
        // The front offset is the aligned x at 2 bytes per pixel plus 20 rows; the back buffer
        // starts at its block with a pitch of 64 pixels at 2 bytes.
        const uint32_t offset = k.back ? rig.d.backBlock.offset : k.alignedX * 2 + 20 * kPitch + rig.ScreenOffset();
        const uint32_t pitch = k.back ? 64 * 2 : kPitch;
        EXPECT_EQ(rig.board().Peek(REG_DEST_OFFSET), offset);
        EXPECT_EQ(rig.board().Peek(REG_DEST_PITCH), pitch);
        EXPECT_EQ(rig.dd->hw.xAlignRemainder, k.remainder);
        EXPECT_EQ(rig.dd->depthBuffer.xBias, k.remainder);
        HwRestoreAfterBuffer(rig.dd);
    }
}

// A display-list batch whose buffer cannot hold its first two packets starts in the next.
TEST(Setup, ABufferWithoutRoomForTheFirstPacketsIsLeft) {
    RigConfig c;
    c.dlp = true;
    Rig rig(c);
    DlpControl* ring = rig.d.dlpControl;
    // Only 31 bytes remain before the ring's limit, so the set-up must move on to the next buffer.
    ring->limitOffset = ring->writeOffset + 31;
    // The ring has four buffers and the index wraps with & 3: after buffer 3 comes buffer 0.
    const uint32_t next = (ring->currentBuffer + 1) & 3;
    HwSetupBeforeBuffer(rig.dd);
    const std::vector<sim::PacketRecord> packets = rig.board().Packets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets[0].header, 0x000C0C78u);
    EXPECT_EQ(packets[0].ringOffset, ring->bufferStart[next]);
    HwRestoreAfterBuffer(rig.dd);
}

// Without HWAccel the set-up only re-runs the triangle, line and point pickers.
int gTrianglePicks = 0, gLinePicks = 0, gPointPicks = 0;
// These replace the context's pickers so the test can count how often the set-up calls each.
void CountTriangles(DDContext*) { ++gTrianglePicks; }
void CountLines(DDContext*) { ++gLinePicks; }
void CountPoints(DDContext*) { ++gPointPicks; }

TEST(Setup, ASoftwareDrawableOnlyRerunsThePickers) {
    Rig rig;
    rig.d.HWAccel = 0;
    rig.dd->pickProcs[PICK_TRIANGLES] = CountTriangles;
    rig.dd->pickProcs[PICK_LINES] = CountLines;
    rig.dd->pickProcs[PICK_POINTS] = CountPoints;
    gTrianglePicks = gLinePicks = gPointPicks = 0;
    // The probe records every register access; with HWAccel off none may happen, no lock is taken
    // and colorMaskMode keeps the rig's initial value.
    RegisterProbe probe(rig.board());
    HwSetupBeforeBuffer(rig.dd);
    EXPECT_EQ(gTrianglePicks, 1);
    EXPECT_EQ(gLinePicks, 1);
    EXPECT_EQ(gPointPicks, 1);
    EXPECT_TRUE(probe.log.empty());
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    EXPECT_EQ(rig.dd->hw.colorMaskMode, COLOR_MASK_DESTINATION_BITS) << "no batch has set it";
}

// The direct form starts from an idle engine: packets an earlier display-list batch left
// in the ring are run first.
TEST(Setup, DirectFormDrainsTheRingFirst) {
    Rig rig;
    // Lazy mode keeps the packet DlpPut queues until the engine is made to run, so only the set-up
    // itself can drain it.
    rig.board().SetMode(sim::EngineMode::Lazy);
    DlpPut(&rig.d, DlpHeader(REG_FG_COLOR), 0x77);
    RegisterProbe probe(rig.board());
    HwSetupBeforeBuffer(rig.dd);
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x000C0C68, {0x77}}}));
    // The drain comes before the first register write of the set-up.
    size_t firstWrite = 0;
    // Finds the write to REG_DEST_FORMAT, the direct set-up's first write; if there is none the
    // index ends at the log's size and the whole log is searched.
    while (firstWrite < probe.log.size() && !(probe.log[firstWrite].write && probe.log[firstWrite].reg == REG_DEST_FORMAT))
        ++firstWrite;
    bool drained = false;
    // A drain shows as a read of REG_STATUS with no busy bits before that write.
    for (size_t i = 0; i < firstWrite; ++i)
        drained |= !probe.log[i].write && probe.log[i].reg == REG_STATUS && !(probe.log[i].value & STATUS_BUSY_BITS);
    EXPECT_TRUE(drained);
    HwRestoreAfterBuffer(rig.dd);
}

} // namespace
