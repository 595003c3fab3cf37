// The display-list ring: kick, buffer switch, reservation, drain and the flushes, on a
// board whose processor executes what it is handed (at once, or lazily when polled).

#include "held_work.h"
#include "hw_fixture.h"
#include "hw/emitters.h"
#include "ring_protocol.h"

namespace {

using namespace hwtest;

constexpr uint32_t kSentinel = 0xA5A5A5A5u;

uint32_t WordAt(sim::Board& b, uint64_t boardOffset) {
    uint32_t v;
    memcpy(&v, b.Memory() + boardOffset, 4);
    return v;
}
void SetWord(sim::Board& b, uint64_t boardOffset, uint32_t v) { memcpy(b.Memory() + boardOffset, &v, 4); }

// A ring of eight packets a buffer.
RigConfig SmallRing(bool dlp = true) {
    RigConfig c;
    c.dlp = dlp;
    c.ringBufferSize = 128;
    return c;
}

// Sequence-numbered packets: REG_FG_COLOR = n.
void PutNumbered(IcdDrawable* d, uint32_t n) { DlpPut(d, DlpHeader(REG_FG_COLOR), n); }

class Ring : public ::testing::TestWithParam<sim::EngineMode> {};

// Far behind, the chip would still be reading a buffer the ring comes round to: a writer that
// gave a buffer's start before the chip had taken the last one would run ahead of it and
// write over packets it has not run. Each start goes out once a read shows the last taken,
// and every packet runs once and in order. (The switch's own wait: RingReuse.)
TEST_P(Ring, CyclingASmallRingRunsEveryPacketOnceAndInOrder) {
    Rig rig(SmallRing());
    if (GetParam() == sim::EngineMode::Behind)
        ringtest::RunFarBehind(rig.board());
    else
        rig.board().SetMode(GetParam());
    DlpControl* c = rig.d.dlpControl;
    const uint32_t firstBuffer = c->currentBuffer;
    RegisterProbe probe(rig.board());

    // Runs of one to five packets, each kicked, through the four buffers more than twice.
    uint32_t n = 0, switches = 0;
    for (uint32_t run = 0; n < 80; ++run) {
        const uint32_t size = 1 + run % 5;
        const uint32_t before = c->currentBuffer;
        HwDLPReserve(&rig.d, size);
        switches += c->currentBuffer != before;
        for (uint32_t i = 0; i < size; ++i) PutNumbered(&rig.d, n++);
        HwDLPKick(&rig.d);
    }
    HwWaitEngineIdle(&rig.d);
    ASSERT_GE(switches, 9u);

    std::vector<Packet> want;
    for (uint32_t i = 0; i < n; ++i) want.push_back({DlpHeader(REG_FG_COLOR), {i}});
    EXPECT_EQ(Executed(rig.board()), want);
    EXPECT_TRUE(rig.board().Faults().empty());
    EXPECT_EQ(rig.board().OverwrittenUnreadWords(), 0u);

    // REG_DLP_START: once per buffer entered, in ring order, each time after a read that
    // showed the chip had taken the last start, and followed by REG_DLP_END.
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < probe.log.size(); ++i) {
        const Access& a = probe.log[i];
        if (!(a.write && a.reg == REG_DLP_START)) continue;
        starts.push_back(a.value);
        bool sawClear = false;
        for (size_t j = i; j-- > 0;) {
            const Access& p = probe.log[j];
            if (p.reg != REG_DLP_START) continue;
            sawClear = !p.write && !(p.value & DLP_START_BUSY);
            break;
        }
        EXPECT_TRUE(sawClear) << "start written at access " << i << " without a read showing bit 30 clear";
        ASSERT_LT(i + 1, probe.log.size());
        EXPECT_TRUE(probe.log[i + 1].write && probe.log[i + 1].reg == REG_DLP_END);
    }
    ASSERT_EQ(starts.size(), switches);
    for (uint32_t k = 0; k < switches; ++k) EXPECT_EQ(starts[k], c->bufferStart[(firstBuffer + 1 + k) & 3]) << k;
}

INSTANTIATE_TEST_SUITE_P(Engine, Ring,
                         ::testing::Values(sim::EngineMode::Immediate, sim::EngineMode::Lazy, sim::EngineMode::Behind));

// The hand-over as every writer of the ring makes it (tests/support/ring_protocol.h).
TEST(RingKick, HandsOverAsEveryWriterOfTheRingDoes) {
    Rig rig(SmallRing());
    DlpControl* c = rig.d.dlpControl;
    HwDLPNextBuffer(&rig.d);
    const uint32_t start = c->writeOffset;
    uint32_t n = 0;
    for (const ringtest::KickCase& k : ringtest::kKicks) {
        if (k.packets == 0) continue; // this writer's callers kick only what is pending
        SCOPED_TRACE(k.what);
        rig.board().ClearLogs();
        for (uint32_t i = 0; i < k.packets; ++i) PutNumbered(&rig.d, n++);
        HwDLPKick(&rig.d);
        EXPECT_EQ(ringtest::RingWrites(rig.board()), ringtest::HandOver(k, start, start + 16 * n));
    }
}

TEST(RingKick, TheFirstKickAfterASwitchWaitsForTheStartBitThenGivesStartBeforeEnd) {
    Rig rig(SmallRing());
    DlpControl* c = rig.d.dlpControl;
    PutNumbered(&rig.d, 1);
    HwDLPKick(&rig.d);
    HwDLPNextBuffer(&rig.d);
    const uint32_t start = c->bufferStart[c->currentBuffer];
    EXPECT_EQ(c->pendingStart, start);
    EXPECT_EQ(c->writeOffset, start);
    EXPECT_EQ(c->limitOffset, start + 128);

    RegisterProbe probe(rig.board());
    probe.Hold(REG_DLP_START, {DLP_START_BUSY | 0x40, DLP_START_BUSY | 0x40});
    PutNumbered(&rig.d, 2);
    HwDLPKick(&rig.d);
    PutNumbered(&rig.d, 3);
    HwDLPKick(&rig.d); // a second kick in the same buffer: no start
    const std::vector<Access> ring = [&] {
        std::vector<Access> v;
        for (const Access& a : probe.log) // the start register, and what is written to the end
            if (a.reg == REG_DLP_START || (a.write && a.reg == REG_DLP_END)) v.push_back(a);
        return v;
    }();
    ASSERT_EQ(ring.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(ring[i].write);
        EXPECT_EQ(ring[i].reg, REG_DLP_START);
        EXPECT_EQ(ring[i].width, 1u) << "the top byte is polled";
    }
    EXPECT_FALSE(ring[2].value & DLP_START_BUSY);
    EXPECT_TRUE(ring[3].write && ring[3].reg == REG_DLP_START && ring[3].value == start);
    EXPECT_TRUE(ring[4].write && ring[4].reg == REG_DLP_END && ring[4].value == start + 16);
    EXPECT_TRUE(ring[5].write && ring[5].reg == REG_DLP_END && ring[5].value == start + 32);
    EXPECT_EQ(c->pendingStart, 0u);
    EXPECT_EQ(rig.d.dlpPending, 0u);
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x000C0C68, {1}}, {0x000C0C68, {2}}, {0x000C0C68, {3}}}));
}

TEST(RingKick, FromTheLastBufferTheRingWrapsToTheFirst) {
    Rig rig(SmallRing());
    DlpControl* c = rig.d.dlpControl;
    for (int k = 0; k < 4; ++k) {
        PutNumbered(&rig.d, k);
        HwDLPMakeRoom(&rig.d);
    }
    EXPECT_EQ(c->currentBuffer, 0u);
    EXPECT_EQ(c->writeOffset, c->bufferStart[0]);
    PutNumbered(&rig.d, 4);
    HwDLPKick(&rig.d);
    std::vector<Packet> want;
    for (uint32_t i = 0; i < 5; ++i) want.push_back({0x000C0C68, {i}});
    EXPECT_EQ(Executed(rig.board()), want);
}

// The tail words go 8, 12, 24 and 28 bytes past the last packet; after a full buffer
// they land in the 32 bytes of slack the display driver leaves, not in the next buffer.
TEST(RingKick, TailWordsOfAFullBufferLandInTheSlack) {
    Rig rig(SmallRing());
    sim::Board& b = rig.board();
    DlpControl* c = rig.d.dlpControl;
    const uint64_t limit = b.ScreenOffset() + uint64_t(c->limitOffset);
    for (uint32_t i = 0; i < 8; ++i) SetWord(b, limit + 4 * i, kSentinel);
    const uint64_t next = b.RingBufferOffset((int)(c->currentBuffer + 1));
    ASSERT_EQ(next, limit + 32) << "the board's slack is 32 bytes";
    SetWord(b, next, kSentinel);

    HwDLPReserve(&rig.d, 8);
    for (uint32_t i = 0; i < 8; ++i) PutNumbered(&rig.d, i);
    ASSERT_EQ(c->writeOffset, c->limitOffset);
    HwDLPKick(&rig.d);

    const uint32_t want[8] = {kSentinel, kSentinel, 1, 5, kSentinel, kSentinel, 7, 4};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(WordAt(b, limit + 4 * i), want[i]) << "slack word " << i;
    EXPECT_EQ(WordAt(b, next), kSentinel);
    EXPECT_EQ(c->writeOffset, c->limitOffset) << "the kick does not move the write offset";
    EXPECT_EQ(Executed(b).size(), 8u);
    EXPECT_TRUE(b.Faults().empty());
}

TEST(RingReserve, ExactlyTheRoomAskedForStaysAndOneByteLessSwitches) {
    struct Case {
        const char* what;
        uint32_t packets;
        int32_t limitAdjust;
        bool switches;
    } cases[] = {
        {"48 bytes left, 3 packets", 3, 0, false},
        {"47 bytes left, 3 packets", 3, -1, true},
        {"48 bytes left, 4 packets", 4, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rig rig(SmallRing());
        DlpControl* c = rig.d.dlpControl;
        HwDLPReserve(&rig.d, 5);
        for (uint32_t i = 0; i < 5; ++i) PutNumbered(&rig.d, i);
        c->limitOffset += k.limitAdjust;
        const uint32_t buffer = c->currentBuffer, write = c->writeOffset;
        HwDLPReserve(&rig.d, k.packets);
        if (k.switches) {
            EXPECT_EQ(c->currentBuffer, (buffer + 1) & 3);
            EXPECT_EQ(c->writeOffset, c->bufferStart[c->currentBuffer]);
            EXPECT_EQ(rig.d.dlpPending, 0u) << "what was written is handed over before the switch";
            EXPECT_EQ(Executed(rig.board()).size(), 5u);
        } else {
            EXPECT_EQ(c->currentBuffer, buffer);
            EXPECT_EQ(c->writeOffset, write);
            EXPECT_EQ(rig.d.dlpPending, 1u);
            EXPECT_TRUE(Executed(rig.board()).empty());
        }
    }
}

// The chip may lag: a buffer written again before the chip ran it would lose its packets.
// On a lazy board nothing runs until a poll, so a switch that did not wait would let the
// later packet overwrite the earlier one before the chip saw it.
TEST(RingSwitch, WaitsUntilTheChipHasLeftTheBufferItReuses) {
    Rig rig(SmallRing());
    rig.board().SetMode(sim::EngineMode::Lazy);
    DlpControl* c = rig.d.dlpControl;
    const uint32_t first = c->currentBuffer;
    PutNumbered(&rig.d, 1);
    HwDLPKick(&rig.d);
    for (int k = 0; k < 4; ++k) HwDLPNextBuffer(&rig.d);
    ASSERT_EQ(c->currentBuffer, first);
    PutNumbered(&rig.d, 2); // at the same place as packet 1
    HwDLPKick(&rig.d);
    HwWaitEngineIdle(&rig.d);
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x000C0C68, {1}}, {0x000C0C68, {2}}}));
    EXPECT_TRUE(rig.board().Faults().empty());
}

TEST(RingPacket, EmptySlotsLeaveTheirDataWordsAsTheyWere) {
    Rig rig(SmallRing());
    sim::Board& b = rig.board();
    const uint64_t at = b.ScreenOffset() + uint64_t(rig.d.dlpControl->writeOffset);
    for (uint32_t i = 0; i < 8; ++i) SetWord(b, at + 4 * i, kSentinel);
    DlpPut(&rig.d, DlpHeader(REG_FG_COLOR), 7);
    DlpPut(&rig.d, DlpHeader(REG_CLIP_MIN, REG_CLIP_MAX), 8, 9);
    const uint32_t want[8] = {0x000C0C68, 7, kSentinel, kSentinel, 0x000C8480, 8, 9, kSentinel};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(WordAt(b, at + 4 * i), want[i]) << i;
    EXPECT_EQ(rig.d.dlpPending, 1u);
}

// ---- drains and flushes -----------------------------------------------------------------------------

// Whether a read of a polled register shows its wait over.
bool WaitOver(const Access& a) {
    switch (a.reg) {
    case REG_DLP_END: return (a.value & DLP_END_REACHED) != 0;
    case REG_BUSY_COUNT: return a.value == 0;
    default: return (a.value & STATUS_BUSY_BITS) == 0;
    }
}

// The waits on `regs`, one after the other: each register's reads as (register, the wait is
// over) up to the first that shows it over. Reads of other registers in between are the
// looks every wait takes at the progress bits; a wait's register read before its turn is not.
std::vector<std::pair<uint32_t, bool>> Waits(const RegisterProbe& probe, std::initializer_list<uint32_t> regs) {
    std::vector<std::pair<uint32_t, bool>> out;
    size_t at = 0;
    for (const uint32_t reg : regs) {
        for (size_t i = 0; i < at && i < probe.log.size(); ++i) {
            const Access& a = probe.log[i];
            EXPECT_FALSE(!a.write && a.reg == reg && reg != REG_DLP_END) << std::hex << reg << " read before its turn";
        }
        for (; at < probe.log.size(); ++at) {
            const Access& a = probe.log[at];
            if (a.write || a.reg != reg) continue;
            out.push_back({reg, WaitOver(a)});
            if (WaitOver(a)) break;
        }
        ++at;
    }
    return out;
}

TEST(RingDrain, WithNothingPendingStillWaitsForTheEndTheCountAndTheStatus) {
    Rig rig(SmallRing());
    RegisterProbe probe(rig.board());
    const uint32_t end = rig.d.dlpControl->writeOffset;
    probe.Hold(REG_DLP_END, {end, end});
    probe.Hold(REG_BUSY_COUNT, {2, 1});
    probe.Hold(REG_STATUS, {0x10, 0x01});
    HwWaitEngineIdle(&rig.d);
    const std::vector<std::pair<uint32_t, bool>> want = {
        {REG_DLP_END, false},    {REG_DLP_END, false},    {REG_DLP_END, true},   {REG_BUSY_COUNT, false},
        {REG_BUSY_COUNT, false}, {REG_BUSY_COUNT, true},  {REG_STATUS, false},   {REG_STATUS, false},
        {REG_STATUS, true},
    };
    EXPECT_EQ(Waits(probe, {REG_DLP_END, REG_BUSY_COUNT, REG_STATUS}), want);
    for (const Access& a : probe.log) EXPECT_FALSE(a.write) << "nothing to kick";
}

// On a chip that has hung every wait gives up once the chip has shown nothing for the
// bound, on the machine's clock: the waits of the ring throw ChipTimeout with the register
// they read, leaving nothing unhanded in the ring; a pixel read answers 0.
TEST(RingWait, OnAHungChipEveryWaitEndsWithinItsBound) {
    struct Case {
        const char* what;
        bool pending; // a packet written and not handed over
        void (*act)(IcdDrawable*);
        uint32_t reg; // 0: returns
    } cases[] = {
        {"drain with a packet pending: its kick", true, [](IcdDrawable* d) { HwWaitEngineIdle(d); }, REG_DLP_START},
        {"drain", false, [](IcdDrawable* d) { HwWaitEngineIdle(d); }, REG_BUSY_COUNT},
        {"pipeline flush", false, [](IcdDrawable* d) { HwFlushPipeline(d); }, REG_STATUS},
        {"kick into a fresh buffer", true, [](IcdDrawable* d) { HwDLPKick(d); }, REG_DLP_START},
        {"pixel read", true, [](IcdDrawable* d) { EXPECT_EQ(HwReadPixel(d, 3, 4), 0u); }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rig rig(SmallRing());
        DlpControl* c = rig.d.dlpControl;
        HwDLPNextBuffer(&rig.d);
        rig.board().SetScreenPixel(3, 4, 0x1234);
        ringtest::Wedge(rig.board());
        rig.d.dlpUsed = k.pending;
        if (k.pending) PutNumbered(&rig.d, 1);
        const DWORD since = GetTickCount();
        try {
            k.act(&rig.d);
            EXPECT_EQ(k.reg, 0u) << "returned";
        } catch (const ChipTimeout& e) {
            EXPECT_EQ(e.reg, k.reg);
            HwRingReset(&rig.d);
        }
        EXPECT_GE(ringtest::MsSince(since), ChipWaitBound());
        EXPECT_LE(ringtest::MsSince(since), ChipWaitBound() + 1);
        EXPECT_EQ(c->writeOffset, c->pendingStart) << "the packet never given is dropped";
        EXPECT_EQ(rig.d.dlpPending, 0u);
    }
}

// A give-up is remembered as a judgement about the past: the next wait still watches the
// chip, for the grace instead of the whole bound. Once a wait sees the chip take its start,
// the chip is no longer given up, and a stop costs the whole bound again.
TEST(RingWait, AChipGivenUpIsWatchedForTheGraceUntilAWaitSeesItMove) {
    Rig rig(SmallRing());
    sim::Board& b = rig.board();
    HwDLPNextBuffer(&rig.d);
    ringtest::Wedge(b);
    const DWORD bound = ChipWaitBound(), grace = ChipGraceBound();
    ASSERT_LT(grace, bound / 4);
    // Hands one packet over in a fresh buffer: the kick waits for the start register.
    auto kick = [&] {
        PutNumbered(&rig.d, 1);
        const DWORD since = GetTickCount();
        try {
            HwDLPKick(&rig.d);
        } catch (const ChipTimeout& e) {
            EXPECT_EQ(e.reg, REG_DLP_START);
            HwRingReset(&rig.d);
        }
        return ringtest::MsSince(since);
    };
    EXPECT_GE(kick(), bound);
    const DWORD second = kick();
    EXPECT_GE(second, grace) << "given up: the grace";
    EXPECT_LE(second, grace + 1);
    b.SetMode(sim::EngineMode::Immediate);
    EXPECT_LE(kick(), 1u) << "the chip takes the start";
    EXPECT_EQ(rig.d.dlpControl->pendingStart, 0u) << "handed over";
    HwDLPNextBuffer(&rig.d);
    ringtest::Wedge(b);
    EXPECT_GE(kick(), bound) << "seen moving: the chip gets the whole bound again";
}

// A chip given up that runs its backlog while nobody looks shows it only in a progress bit
// the next hand-over overwrites (the end reached); the outstanding-work count it ran down
// is back where it was once that hand-over's list is queued. So the hand-over looks first:
// the chip has moved, and the list, which runs slowly for longer than the grace, is waited
// for its whole bound.
TEST(RingWait, AHandOverSeesTheBacklogAChipGivenUpRanMeanwhile) {
    Rig rig(SmallRing());
    sim::Board& b = rig.board();
    ringtest::Stop(b);
    PutNumbered(&rig.d, 0);
    HwDLPKick(&rig.d);
    EXPECT_THROW(HwWaitEngineIdle(&rig.d), ChipTimeout);
    HwRingReset(&rig.d);
    ASSERT_TRUE(ChipGivenUp());
    b.RunPending(); // the backlog runs, unseen
    ringtest::RunSlowly(b, 10 * sim::Board::kReadsPerMillisecond);
    HwDLPReserve(&rig.d, 7);
    for (uint32_t n = 1; n < 8; ++n) PutNumbered(&rig.d, n);
    HwDLPKick(&rig.d);
    ASSERT_GT(7 * 10u, ChipGraceBound());
    EXPECT_NO_THROW(HwWaitEngineIdle(&rig.d));
    ringtest::ExpectRanInOrder(b, 8);
}

// No hand-over waits for register-path work: on a chip stopped behind a fill started in the
// registers, given up before or not, the list goes to the chip at once (one look at the
// outstanding-work count), and runs once the chip does.
TEST(RingWait, AHandOverWaitsForNoRegisterPathWork) {
    for (const bool givenUp : {true, false}) {
        SCOPED_TRACE(givenUp ? "the chip given up before" : "the chip stops now");
        Rig rig(SmallRing());
        sim::Board& b = rig.board();
        ringtest::Stop(b);
        ringtest::DirectFill(&rig.d, b.ScreenOffset(), b.ScreenPitch(), 8, 8, 0xF0F0);
        if (givenUp) {
            const uintptr_t regs = b.RegisterBase();
            ASSERT_FALSE(WaitForChip(regs, [&] { return RegRead32(regs, REG_BUSY_COUNT) == 0; }));
        }
        b.ClearLogs();
        HwDLPReserve(&rig.d, 1);
        PutNumbered(&rig.d, 7);
        const DWORD since = GetTickCount();
        EXPECT_NO_THROW(HwDLPKick(&rig.d));
        EXPECT_EQ(ringtest::MsSince(since), 0u) << "ms of the machine's clock";
        EXPECT_EQ(ChipGivenUp(), givenUp);
        EXPECT_EQ(b.Ring().endOffset, rig.d.dlpControl->writeOffset) << "the list was not handed over";
        b.SetMode(sim::EngineMode::Immediate);
        b.RunPending();
        ASSERT_EQ(b.Packets().size(), 1u);
        EXPECT_EQ(b.Packets()[0].data[0], 7u);
        EXPECT_TRUE(b.Faults().empty());
    }
}

// Two programs on one board, each drawing under the hardware lock: A starts 20 fills a frame
// straight in the registers, a frame every 50 ms, which keeps the chip (a piece of work every
// 2 ms of the machine's clock) four fifths busy; B hands a fill over as a list every 40 ms,
// and drops a frame it is late for. For 60 s of the machine's clock no fill of B waits for
// A's register-path work: the longest takes less than a grace, and B draws every frame.
TEST(RingWait, AListWriterBesideARegisterPathWriterWaitsForNone) {
    constexpr uint32_t kMsPerStep = 2, kFrameA = 50, kFillsA = 20, kFrameB = 40, kRunMs = 60000;
    Rig rig({.ringBufferSize = 0x400, .dlp = true});
    sim::Board& b = rig.board();
    IcdDrawable a{}; // A's drawable: the same board, the direct form
    a.registerBase = rig.d.registerBase;
    a.screenBase = rig.d.screenBase;
    a.memoryBase = rig.d.memoryBase;
    a.dlpControl = rig.d.dlpControl;
    a.HWAccel = 1;
    ringtest::ClockPacedChip chip(b, kMsPerStep);
    const DWORD start = GetTickCount();
    uint32_t frames = 0, fills = 0;
    DWORD longest = 0, nextFill = 0;
    for (DWORD t = 0; t < kRunMs; t = ringtest::MsSince(start)) {
        if (t >= frames * kFrameA) {
            HardwareLockHold hold(&a);
            for (uint32_t i = 0; i < kFillsA; ++i)
                ringtest::DirectFill(&a, b.ScreenOffset(), b.ScreenPitch(), 8, 8, 0xF000 + i);
            ++frames;
        } else if (t >= nextFill) {
            HardwareLockHold hold(&rig.d);
            const DWORD since = GetTickCount();
            ringtest::QueueFill(&rig.d, b.ScreenOffset() + 16, b.ScreenPitch(), 8, 8, 0x0F0F);
            longest = std::max(longest, ringtest::MsSince(since));
            ++fills;
            nextFill = (ringtest::MsSince(start) / kFrameB + 1) * kFrameB;
        } else {
            chip.Idle(1);
        }
    }
    EXPECT_LE(longest, ChipGraceBound()) << "ms of the machine's clock";
    EXPECT_EQ(fills, kRunMs / kFrameB) << "frames B drew";
    EXPECT_TRUE(b.Faults().empty());
}

// One writer that starts work in the registers and then hands a list over, 10,000 times, on a
// chip that runs lists as they come but a piece of register-path work only every 50 polls:
// each hand-over looks once at the outstanding-work count and waits for nothing, so the
// rounds cost the machine's clock a microsecond each.
TEST(RingWait, RegisterPathWorkBeforeEachListCostsTheHandOverOneLook) {
    constexpr uint32_t kRounds = 10000;
    Rig rig({.ringBufferSize = 0x400, .dlp = true});
    sim::Board& b = rig.board();
    b.SetPacketsBehind(0);
    b.SetMode(sim::EngineMode::Behind);
    b.SetPollsPerStep(50);
    const DWORD since = GetTickCount();
    for (uint32_t i = 0; i < kRounds; ++i) {
        ringtest::DirectFill(&rig.d, b.ScreenOffset(), b.ScreenPitch(), 1, 1, i);
        ringtest::QueueFill(&rig.d, b.ScreenOffset() + 4, b.ScreenPitch(), 1, 1, i);
    }
    EXPECT_LE(ringtest::MsSince(since), kRounds / sim::Board::kReadsPerMillisecond + 1) << "ms of the machine's clock";
    b.SetMode(sim::EngineMode::Immediate);
    EXPECT_EQ(b.Packets().size(), 3u * kRounds);
    EXPECT_TRUE(b.Faults().empty());
}

// After a give-up and a ring reset the drawable is not taken for idle: the processor waits
// for what the chip was handed (tests/support/held_work.h).
TEST(RingWait, AfterAResetTheProcessorWaitsForWhatTheChipWasHanded) {
    Rig rig(SmallRing());
    ringtest::ExpectTheProcessorWaitsForWhatTheChipWasHandedAfterAReset(rig.board(), &rig.d);
}

// The engine hangs in a 2D operation of the direct register path, and the flush gives it up
// after the bound. Then the engine runs again, busy for a few reads after each operation as
// a real engine is: each later flush sees its own operation finish and returns.
TEST(RingWait, AFlushAfterAStallReturnsOnceTheEngineRunsAgain) {
    Rig rig(SmallRing(false));
    sim::Board& b = rig.board();
    ringtest::Stop(b);
    const DWORD since = GetTickCount();
    EXPECT_THROW(HwFlushPipeline(&rig.d), ChipTimeout);
    EXPECT_GE(ringtest::MsSince(since), ChipWaitBound());
    b.SetBusyPolls(4);
    b.SetMode(sim::EngineMode::Immediate);
    for (int n = 0; n < 5; ++n) EXPECT_NO_THROW(HwFlushPipeline(&rig.d)) << "flush " << n;
    EXPECT_TRUE(b.Faults().empty());
}

// The bound is that of the longest list of the ring the module's writers told it of, or,
// where none did, of the longest list any ring can hold; the platform's register window has
// no say in it. A list of eight packets at 5 ms a packet keeps a drain 40 ms without a
// sign of work: it is waited for.
TEST(RingWait, TheBoundCoversTheLongestListOfTheRingToldOrNot) {
    struct Case {
        const char* what;
        void (*before)(Rig&);
    } cases[] = {
        {"no writer told the module its ring", [](Rig&) { ModuleChipWatch() = ChipWatchRecord{}; }},
        {"the register window changed meanwhile",
         [](Rig& rig) {
             sim::Board other;
             PlatSetMmioWindow(other.Window());
             PlatSetMmioWindow(rig.board().Window());
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rig rig(SmallRing());
        k.before(rig);
        sim::Board& b = rig.board();
        ringtest::RunSlowly(b, 5 * sim::Board::kReadsPerMillisecond);
        HwDLPReserve(&rig.d, 8);
        for (uint32_t i = 0; i < 8; ++i) PutNumbered(&rig.d, i);
        HwDLPKick(&rig.d);
        EXPECT_NO_THROW(HwWaitEngineIdle(&rig.d));
        ringtest::ExpectRanInOrder(b, 8);
    }
}

// A drain that finds the chip at the start of one full list with the next list's start
// pending waits for both: taking that start is progress, so the bound, which covers the
// longest list, starts again there. Each list of the slowest packets takes three quarters
// of the bound; both together take half as much again.
TEST(RingWait, ADrainBehindTwoListsOfTheSlowestPacketsWaitsForBoth) {
    Rig rig(SmallRing());
    sim::Board& b = rig.board();
    DlpControl* c = rig.d.dlpControl;
    const uint32_t perList = c->bufferSize / 16;
    const DWORD bound = ChipWaitBound();
    ringtest::RunSlowly(b, uint32_t(uint64_t(bound) * 3 / 4 * sim::Board::kReadsPerMillisecond / perList));
    b.SetSpinLimit(2 * bound * sim::Board::kReadsPerMillisecond); // a packet's polls are no hang
    uint32_t n = 0;
    for (int list = 0; list < 2; ++list) {
        HwDLPNextBuffer(&rig.d);
        HwDLPReserve(&rig.d, perList);
        for (uint32_t i = 0; i < perList; ++i) PutNumbered(&rig.d, n++);
        HwDLPKick(&rig.d);
    }
    ASSERT_TRUE(b.Ring().startPending) << "the second list waits behind the first";
    const DWORD since = GetTickCount();
    EXPECT_NO_THROW(HwWaitEngineIdle(&rig.d));
    EXPECT_GT(ringtest::MsSince(since), bound) << "the two lists took longer than one bound";

    std::vector<Packet> want;
    for (uint32_t i = 0; i < n; ++i) want.push_back({DlpHeader(REG_FG_COLOR), {i}});
    EXPECT_EQ(Executed(b), want);
    EXPECT_TRUE(b.Faults().empty());
}

// The chip shows no read position: a buffer may be written again only once the chip has
// taken a start given after it, or reached the end. Here the chip is still in buffer A with
// B's start pending, and the writer switches round to A without handing anything over:
// far behind, the switch waits until the chip has left A; stopped there, the wait gives up,
// and once the chip runs again every packet runs once, none written over before it ran.
TEST(RingReuse, ComingRoundToTheBufferTheChipIsInWaitsUntilItLeaves) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "far behind");
        Rig rig(SmallRing());
        sim::Board& b = rig.board();
        ringtest::RunFarBehind(b);
        DlpControl* c = rig.d.dlpControl;
        uint32_t n = 0;
        HwDLPReserve(&rig.d, 8);
        for (int i = 0; i < 8; ++i) PutNumbered(&rig.d, n++);
        const uint32_t a = c->currentBuffer;
        HwDLPReserve(&rig.d, 1); // A is full: handed over, and the ring moves on to B
        PutNumbered(&rig.d, n++);
        HwDLPKick(&rig.d);
        ASSERT_TRUE(b.Ring().startPending);
        ASSERT_LT(b.Ring().readOffset - c->bufferStart[a], c->bufferSize) << "the chip is in A";
        if (stopped) ringtest::Stop(b);
        try {
            for (int k = 0; k < 3; ++k) HwDLPNextBuffer(&rig.d);
            ASSERT_EQ(c->currentBuffer, a);
            EXPECT_FALSE(stopped) << "a switch to a buffer the stopped chip may not have read returned";
        } catch (const ChipTimeout& e) {
            EXPECT_TRUE(stopped);
            EXPECT_EQ(e.reg, REG_DLP_END);
            HwRingReset(&rig.d);
            b.SetMode(sim::EngineMode::Immediate);
        }
        for (int i = 0; i < 3; ++i) PutNumbered(&rig.d, n++);
        HwDLPKick(&rig.d);
        HwWaitEngineIdle(&rig.d);

        std::vector<Packet> want;
        for (uint32_t i = 0; i < n; ++i) want.push_back({DlpHeader(REG_FG_COLOR), {i}});
        EXPECT_EQ(Executed(b), want);
        EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
        EXPECT_TRUE(b.Faults().empty());
    }
}

TEST(RingFlush, PipelineFlushDrainsTheRingOnlyWhenItWasUsed) {
    for (uint32_t used : {0u, 1u}) {
        SCOPED_TRACE(used);
        Rig rig(SmallRing());
        rig.board().SetMode(sim::EngineMode::Lazy);
        rig.d.dlpUsed = used;
        PutNumbered(&rig.d, 1); // pending
        RegisterProbe probe(rig.board());
        probe.Hold(REG_BUSY_COUNT, {0x3, 0x1}); // bit 0: the flush's own operation
        HwFlushPipeline(&rig.d);

        EXPECT_EQ(rig.d.dlpUsed, 0u);
        EXPECT_EQ(rig.d.dlpPending, used ? 0u : 1u);
        const bool kicked = std::any_of(probe.log.begin(), probe.log.end(),
                                        [](const Access& a) { return a.write && a.reg == REG_DLP_END; });
        EXPECT_EQ(kicked, used != 0) << "the ring is drained only when used";
        std::vector<Write> writes;
        for (const Access& a : probe.log)
            if (a.write && a.reg != REG_DLP_END) writes.push_back({a.reg, a.value});
        EXPECT_EQ(writes, (std::vector<Write>{{REG_FG_COLOR, 0},
                                              {REG_CMD_2D, 0x10A01},
                                              {REG_2D_PARAM0, 0},
                                              {REG_2D_SIZE, 0x10001},
                                              {REG_2D_DST_XY, 0}}));
        // The waits after the operation: bit 0 of the busy count, then the status.
        if (!used) {
            EXPECT_EQ(Waits(probe, {REG_BUSY_COUNT, REG_STATUS}),
                      (std::vector<std::pair<uint32_t, bool>>{
                          {REG_BUSY_COUNT, false}, {REG_BUSY_COUNT, false}, {REG_BUSY_COUNT, true}, {REG_STATUS, true}}));
        }
    }
}

TEST(RingFlush, DisplayListFlushHandsOverWaitsAndClearsTheFlags) {
    Rig rig(SmallRing());
    rig.board().SetMode(sim::EngineMode::Lazy);
    rig.d.dlpUsed = 1;
    rig.d.engineBusy = 1;
    PutNumbered(&rig.d, 1);
    PutNumbered(&rig.d, 2);
    EXPECT_EQ(HwDLPFlush(rig.dd), 1u);
    EXPECT_EQ(rig.d.dlpUsed, 0u);
    EXPECT_EQ(rig.d.engineBusy, 0u);
    EXPECT_EQ(rig.d.dlpPending, 0u);
    EXPECT_EQ(rig.board().Ring().queued, 0u);
    EXPECT_EQ(Executed(rig.board()), (std::vector<Packet>{{0x000C0C68, {1}}, {0x000C0C68, {2}}}));
}

// The display list's flush says the drawable idle only once the chip is: one whose wait ran
// out leaves it busy and its ring in use, so the processor's next access drains the ring.
TEST(RingFlush, ADisplayListFlushThatGivesUpLeavesTheDrawableBusy) {
    Rig rig(SmallRing());
    ringtest::Stop(rig.board());
    rig.d.dlpUsed = 1;
    rig.d.engineBusy = 1;
    PutNumbered(&rig.d, 1);
    EXPECT_THROW(HwDLPFlush(rig.dd), ChipTimeout);
    EXPECT_EQ(rig.d.engineBusy, 1u);
    EXPECT_EQ(rig.d.dlpUsed, 1u);
}

// A drawable's fence holds the number of each kind of work it last handed over, one of them
// perhaps from long before (or none yet): after most of a turn of that kind's numbers given
// by other writers, the drawable's work of the other kind, once run, lets the processor in.
TEST(RingFlush, TheDrawableIsPastHoweverOldItsOtherKindOfWork) {
    for (const ringtest::NumbersOnCase& k : ringtest::kNumbersOn) {
        SCOPED_TRACE(k.what);
        // The drawable's own work is of the other kind: lists in the display-list form.
        Rig rig(SmallRing(k.given == &DlpProgress::direct));
        ringtest::MoveNumbersOn(DlpProgressOf(*rig.d.dlpControl), k);
        HwApplyScissors(rig.dd, &rig.d);
        ASSERT_EQ(rig.d.engineBusy, 1u);
        EXPECT_NO_THROW(HwAwaitDrawable(&rig.d)) << "the chip, idle, was never seen past the drawable's work";
        EXPECT_EQ(rig.d.engineBusy, 0u);
    }
}

} // namespace
