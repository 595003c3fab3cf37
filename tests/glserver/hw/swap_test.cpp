// The hardware swap: the back buffer copied to the window's visible part by the 2D
// engine, pixel for pixel on the board, and its packet and register streams.

#include "hw_fixture.h"

namespace {

using namespace hwtest;

// Gives each back-buffer pixel a value that changes with both x and y, so a copy from the wrong
// place shows up as a mismatch. For example, Pattern(1, 0) is 0x10203 + 0x0101 = 0x10304.
uint32_t Pattern(uint32_t x, uint32_t y) { return 0x10203 + x * 0x0101 + y * 0x1003; }

// Each Form sets the bytes per pixel and whether the swap goes through the display list. The suite
// runs once per form listed at the instantiation below.
class Swap : public ::testing::TestWithParam<Form> {
protected:
    RigConfig Config() const {
        RigConfig c;
        c.bytesPerPixel = GetParam().bytesPerPixel;
        c.dlp = GetParam().dlp;
        return c;
    }
    // Pixels are compared only at their stored width. At 2 bytes per pixel, Pattern(0, 0) =
    // 0x10203 is expected as 0x0203.
    uint32_t Mask() const { return GetParam().bytesPerPixel == 4 ? 0xFFFFFFFFu : 0xFFFFu; }

    // Runs after the clip is set, so that ClearLogs leaves only the swap's own register writes and
    // packets to inspect. The 128 × 80 screen area is set to background so any pixel the swap does
    // not copy can be told apart.
    static void Prepare(Rig& rig) {
        rig.FillBack(Pattern);
        sim::Board& b = rig.board();
        b.FillRect(b.ScreenOffset(), b.ScreenPitch(), 0, 0, 128, 80, kBackground);
        b.ClearLogs();
    }

    // The screen around the window: copied rectangles show the back buffer at the same
    // place relative to the client area, everything else the background.
    void ExpectScreen(Rig& rig, const std::vector<RECT>& copied) {
        sim::Board& b = rig.board();
        // In the display-list forms the copy may still be queued, so it is run before the screen
        // is read.
        b.RunPending();
        const RECT& client = rig.window.clientRect;
        int wrong = 0;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 128; ++x) {
                uint32_t want = kBackground & Mask();
                for (const RECT& r : copied)
                    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                        want = Pattern(x - client.left, y - client.top) & Mask();
                // Every mismatch is counted, but only the first five are reported, which keeps a
                // wholly wrong screen from flooding the output.
                if (b.ScreenPixel(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "screen (" << x << ", " << y << "): " << std::hex << b.ScreenPixel(x, y)
                                  << " want " << want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(b.Faults().empty());
    }
};

TEST_P(Swap, CopiesTheVisiblePartForEachClipComplexity) {
    struct Case {
        const char* what;
        void (*clip)(Rig&);
        std::vector<RECT> copied;
    } cases[] = {
        {"trivial", [](Rig&) {}, {{37, 20, 85, 52}}},
        {"one rectangle", [](Rig& r) { r.Visible({50, 30, 85, 52}); }, {{50, 30, 85, 52}}},
        {"complex",
         [](Rig& r) { r.Complex({{37, 20, 60, 30}, {70, 40, 85, 52}, {40, 45, 44, 47}}); },
         {{37, 20, 60, 30}, {70, 40, 85, 52}, {40, 45, 44, 47}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a fresh rig, so no clip, log or engine state carries over from the
        // previous case.
        Rig rig(Config());
        k.clip(rig);
        Prepare(rig);
        // The probe records the lock depth at each register access. The checks below require
        // exactly one hold during every access and none once the swap returns.
        RegisterProbe probe(rig.board());
        EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 1u);
        EXPECT_EQ(PlatWin16LockDepth(), 0);
        for (const Access& a : probe.log) EXPECT_EQ(a.lockDepth, 1) << "register 0x" << std::hex << a.reg;
        // The swap leaves the engine marked busy, since the copy may still be running.
        EXPECT_EQ(rig.d.engineBusy, 1u);
        ExpectScreen(rig, k.copied);
    }
}

TEST_P(Swap, AnEmptyVisiblePartDrawsNothingAndSucceeds) {
    struct Case {
        const char* what;
        void (*clip)(Rig&);
    } cases[] = {
        {"trivial, empty bounds", [](Rig& r) { r.window.clip.bounds = {37, 20, 37, 52}; }},
        {"one rectangle, empty", [](Rig& r) { r.Visible({60, 30, 60, 40}); }},
        {"one rectangle left of the client area", [](Rig& r) { r.Visible({30, 20, 50, 52}); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rig rig(Config());
        k.clip(rig);
        Prepare(rig);
        EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 1u);
        // No destination-position write means no copy was started, even though the call reports
        // success.
        for (const sim::RegisterWrite& w : rig.board().Writes()) EXPECT_NE(w.reg, REG_2D_DST_XY);
        ExpectScreen(rig, {});
    }
}

// A window grown since its buffers were sized: only what the back buffer holds is copied.
TEST_P(Swap, NeverCopiesPastTheBackBuffer) {
    struct Case {
        const char* what;
        void (*clip)(Rig&);
        std::vector<RECT> copied;
    } cases[] = {
        {"trivial", [](Rig&) {}, {{37, 20, 85, 36}}},
        {"one rectangle", [](Rig& r) { r.Visible({50, 30, 85, 52}); }, {{50, 30, 85, 36}}},
        {"complex",
         [](Rig& r) { r.Complex({{37, 20, 60, 30}, {70, 40, 85, 52}, {40, 34, 44, 47}}); },
         {{37, 20, 60, 30}, {40, 34, 44, 36}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rig rig(Config());
        k.clip(rig);
        Prepare(rig);
        // The back buffer holds 16 rows, so with the client top at row 20 only rows 20 to 35 can
        // be copied. The one-rectangle case is cut from {50, 30, 85, 52} to {50, 30, 85, 36}, and
        // the complex case's {70, 40, 85, 52} drops out entirely because it starts at row 40.
        rig.d.backHeight = 16;
        EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 1u);
        ExpectScreen(rig, k.copied);
    }
}

TEST_P(Swap, RefusesWithoutTheEngineOrForAnUnknownClip) {
    Rig rig(Config());
    Prepare(rig);
    // With no engine the swap refuses before touching any register.
    rig.d.HWAccel = 0;
    {
        RegisterProbe probe(rig.board());
        EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 0u);
        EXPECT_TRUE(probe.log.empty());
    }
    rig.d.HWAccel = 1;
    // Complexity 2 is not handled: the call returns 0, the lock is released, and the screen keeps
    // its background.
    rig.window.clip.clipComplexity = 2;
    EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 0u);
    EXPECT_EQ(PlatWin16LockDepth(), 0);
    ExpectScreen(rig, {});
}

INSTANTIATE_TEST_SUITE_P(Forms, Swap,
                         ::testing::Values(Form{2, false}, Form{2, true}, Form{4, false}, Form{4, true}), FormName);

// ---- the streams, at 16 bits per pixel: screen at 0x20000, pitch 1280; back pitch 128 ----------
constexpr uint32_t kBackPitch = 128;

// The four packets that open every display-list swap, before the tail of each case.
std::vector<Packet> Prologue() {
    return {{0x1028706C, {0, 0xFFFFFFFF, kScreen}},
            {0x000C482C, {kScreen, 0xC01}},
            {0x00949088, {0, 0x10001, 0}},
            {0x008C8C98, {0, 0, 0}}};
}

TEST(SwapStream, DisplayListPacketsOfTheTable) {
    struct Case {
        const char* what;
        void (*clip)(Rig&);
        uint32_t options;
        std::vector<Packet> tail; // after the four packets every swap starts with
        bool marker;
    };
    // Positions and sizes are relative to the client corner (37, 20). Trivial: size Pack2D(48, 32)
    // is 85 − 37 by 52 − 20. One rectangle: Pack2D(13, 10) is 50 − 37 by 30 − 20, Pack2D(84, 51)
    // is the inclusive corner, and Pack2D(35, 22) is 85 − 50 by 52 − 30. Complex: Pack2D(33, 20)
    // and Pack2D(15, 12) place and size the second rectangle the same way.
    const Case cases[] = {
        {"trivial",
         [](Rig&) {},
         0,
         {{0x00284440, {kBackPitch, kPitch, 0}}, // the back block's offset is filled in below
          {0x000C8C90, {Pack2D(48, 32), Pack2D(37, 20)}},
          {0x0028442C, {0, kPitch, 0}},
          {0x000C0C40, {kPitch}}},
         false},
        {"one rectangle",
         [](Rig& r) { r.Visible({50, 30, 85, 52}); },
         0,
         {{0x00284440, {kBackPitch, kPitch, 0}},
          {0x00888480, {Pack2D(50, 30), Pack2D(84, 51), Pack2D(13, 10)}},
          {0x002C8C90, {Pack2D(35, 22), Pack2D(50, 30), 0}},
          {0x00402844, {kPitch, 0, kPitch}}},
         false},
        {"complex",
         [](Rig& r) { r.Complex({{37, 20, 60, 30}, {70, 40, 85, 52}}); },
         0,
         {{0x00442840, {kBackPitch, 0, kPitch}},
          {0x008C9088, {Pack2D(0, 0), Pack2D(23, 10), Pack2D(37, 20)}},
          {0x008C9088, {Pack2D(33, 20), Pack2D(15, 12), Pack2D(70, 40)}},
          {0x0040282C, {0, 0, kPitch}},
          {0x000C0C44, {kPitch}}},
         false},
        {"trivial, with the driver's marker",
         [](Rig&) {},
         HWOPT_SWAP_MARKER,
         {{0x00284440, {kBackPitch, kPitch, 0}},
          {0x000C8C90, {Pack2D(48, 32), Pack2D(37, 20)}},
          {0x0028442C, {0, kPitch, 0}},
          {0x000C0C40, {kPitch}}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RigConfig c;
        c.dlp = true;
        Rig rig(c);
        k.clip(rig);
        rig.d.HWOptions = k.options;
        EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 1u);
        std::vector<Packet> want;
        // With the option set, the marker packet comes before the prologue.
        if (k.marker) want.push_back({0x800C0C0C, {0, 0, 0}});
        for (const Packet& p : Prologue()) want.push_back(p);
        for (Packet p : k.tail) {
            // The back block's offset is only known after the rig allocates it, so it is patched
            // into the expected packets here.
            if (p.header == 0x00284440) p.values[2] = rig.d.backBlock.offset;
            if (p.header == 0x00442840) p.values[1] = rig.d.backBlock.offset;
            want.push_back(p);
        }
        EXPECT_EQ(Executed(rig.board()), want);
        // Everything written was handed over, and the swap used one buffer.
        EXPECT_EQ(rig.d.dlpPending, 0u);
        EXPECT_EQ(rig.d.dlpUsed, 1u);
    }
}

TEST(SwapStream, DirectFormRegisterWrites) {
    Rig rig;
    const uint32_t back = rig.d.backBlock.offset;
    // The direct form first sets the source to the back block and the destination to the screen.
    const std::vector<Write> setup = {
        {REG_FRAGMENT_OPS, 0},      {REG_PLANE_MASK, 0xFFFFFFFF}, {REG_SRC_OFFSET, back}, {REG_SRC_PITCH, kBackPitch},
        {REG_DEST_OFFSET, kScreen}, {REG_DEST_PITCH, kPitch},     {REG_CMD_2D, 0xC01},    {REG_2D_PARAM0, 0},
        {REG_2D_PARAM1, 0},
    };
    // These writes put the screen back as both source and destination once the copy is done.
    const std::vector<Write> reset = {
        {REG_DEST_OFFSET, 0}, {REG_DEST_PITCH, kPitch}, {REG_SRC_OFFSET, 0}, {REG_SRC_PITCH, kPitch},
        {REG_PLANE_MASK, 0xFFFFFFFF},
    };
    std::vector<Write> want = setup;
    // The trivial clip gives one copy: source (0, 0), size 48 × 32, destination (37, 20).
    want.insert(want.end(), {{REG_2D_SRC_XY, 0}, {REG_2D_SIZE, Pack2D(48, 32)}, {REG_2D_DST_XY, Pack2D(37, 20)}});
    want.insert(want.end(), reset.begin(), reset.end());
    EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 1u);
    EXPECT_EQ(DirectWrites(rig.board()), want);

    // An unknown complexity copies nothing but still puts the screen back.
    rig.board().ClearLogs();
    // Even when nothing is copied, the reset writes still run, so the screen is left as the other
    // drawing code expects.
    rig.window.clip.clipComplexity = 2;
    EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 0u);
    EXPECT_EQ(DirectWrites(rig.board()), reset);
}

// The direct form starts from an idle engine and an empty ring.
TEST(SwapStream, DirectFormWaitsForTheRingFirst) {
    Rig rig;
    // In lazy mode the engine leaves queued packets unrun until something waits for it.
    rig.board().SetMode(sim::EngineMode::Lazy);
    DlpPut(&rig.d, DlpHeader(REG_FG_COLOR), 0x77);
    EXPECT_EQ(HwSwapBuffers(&rig.window, &rig.d), 1u);
    // The queued colour packet is the only one executed. The direct-form swap handed it over and
    // waited for it first, and then wrote its own registers directly.
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x000C0C68, {0x77}}}));
    EXPECT_EQ(rig.d.dlpPending, 0u);
}

} // namespace
