// The VX4 register file, the display-list processor and the test modes, driven through
// the platform's register accessors as the system drives them.
#include <string>

#include "sim_fixture.h"
#include "win32/kernel.h"

using sim::RegisterWrite;
using sim::WriteSource;
namespace reg = sim::reg;

namespace {

constexpr auto P = WriteSource::Packet;

struct PacketCase {
    const char* name;
    Packet packet;
    std::vector<RegisterWrite> expected;
};

class PacketDecode : public MachineTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(PacketDecode, ExecutesTheNamedRegistersInSlotOrder) {
    const PacketCase& c = GetParam();
    uint32_t start = BufferStart(0);
    uint32_t end = PutPackets(start, {c.packet});
    RegWrite32(regs(), reg::DLP_END, end);

    EXPECT_EQ(PacketWrites(), c.expected);
    auto log = board().Packets();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].ringOffset, start);
    EXPECT_EQ(log[0].boardOffset, board().ScreenOffset() + start);
    EXPECT_EQ(log[0].header, c.packet[0]);
    EXPECT_EQ(log[0].data[0], c.packet[1]);
    EXPECT_EQ(log[0].data[2], c.packet[3]);
    EXPECT_EQ(log[0].marker, c.packet[0] == sim::DLP_MARKER_HEADER);
    EXPECT_TRUE(board().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PacketDecode,
    ::testing::Values(
        PacketCase{"VertexXYZ", {0x7084807C, 1, 2, 3}, {{0x417C, 1, P}, {0x4180, 2, P}, {0x4184, 3, P}}},
        PacketCase{"MixedPages", {0x30206C28, 0xA, 0xB, 0xC}, {{0x4128, 0xA, P}, {0x416C, 0xB, P}, {0x4020, 0xC, P}}},
        // Empty slots (index 0x0C on the low page) carry nothing.
        PacketCase{"OneRegister", {0x000C0C78, 0xFFFFFFFF, 0xDEAD, 0xBEEF}, {{0x4078, 0xFFFFFFFF, P}}},
        PacketCase{"Marker", {0x800C0C0C, 0, 0, 0}, {}},
        PacketCase{"SameRegisterTwice", {0x008C8C98, 0, 7, 9}, {{0x4098, 0, P}, {0x408C, 7, P}, {0x408C, 9, P}}},
        // The other layer's encoding: a register count in byte 3 bits 2-3.
        PacketCase{"CountOne", {0x04000098, 5, 6, 7}, {{0x4098, 5, P}}},
        PacketCase{"CountTwo", {0x08008C48, 0xC01, 0x10, 0}, {{0x4048, 0xC01, P}, {0x408C, 0x10, P}}},
        PacketCase{"CountThreeHighPages", {0x7C84807C, 1, 2, 3}, {{0x417C, 1, P}, {0x4180, 2, P}, {0x4184, 3, P}}},
        PacketCase{"CountZeroMeansThree", {0x70B4D494, 1, 2, 3}, {{0x4194, 1, P}, {0x41D4, 2, P}, {0x41B4, 3, P}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, RegistersReadBackAndByteWritesMerge) {
    RegWrite32(regs(), reg::FG_COLOR, 0x11223344);
    RegWrite8(regs(), reg::FG_COLOR + 2, 0xAB);
    EXPECT_EQ(RegRead32(regs(), reg::FG_COLOR), 0x11AB3344u);
    EXPECT_EQ(RegRead8(regs(), reg::FG_COLOR + 3), 0x11);
    // Registers outside the 3D block read back too.
    RegWrite32(regs(), 0x30, 0x123456);
    EXPECT_EQ(RegRead32(regs(), 0x30), 0x123456u);
    auto w = board().Writes();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1], (RegisterWrite{reg::FG_COLOR, 0x11AB3344, WriteSource::Direct}));
}

// ---- the ring protocol ----------------------------------------------------------------------

TEST_F(MachineTest, BuffersRunInTheOrderTheyAreGiven) {
    // The writer's protocol: packets, then the start of a fresh buffer, then its end.
    std::vector<uint32_t> expected;
    int buffers[] = {0, 1, 2, 3, 0};
    uint32_t value = 1;
    for (int i = 0; i < 5; ++i) {
        uint32_t start = BufferStart(buffers[i]);
        uint32_t end = PutPackets(start, {{0x000C0C78, value, 0, 0}, {0x000C0C78, value + 1, 0, 0}});
        expected.push_back(value);
        expected.push_back(value + 1);
        value += 2;
        if (i > 0) {
            EXPECT_EQ(RegRead8(regs(), reg::DLP_START + 3) & 0x40, 0);
            RegWrite32(regs(), reg::DLP_START, start);
        }
        RegWrite32(regs(), reg::DLP_END, end);
        EXPECT_NE(RegRead8(regs(), reg::DLP_END + 3) & 0x80, 0);
    }
    std::vector<uint32_t> got;
    for (const auto& w : PacketWrites()) got.push_back(w.value);
    EXPECT_EQ(got, expected);
    auto ring = board().Ring();
    EXPECT_EQ(ring.readOffset, BufferStart(0) + 32);
    EXPECT_TRUE(board().Faults().empty());
}

TEST_F(MachineTest, LazyChipTakesTheStartAndReachesTheEndOnlyWhenPolled) {
    board().SetMode(sim::EngineMode::Lazy);
    uint32_t end0 = PutPackets(BufferStart(0), {{0x000C0C78, 1, 0, 0}});
    RegWrite32(regs(), reg::DLP_END, end0);
    uint32_t start1 = BufferStart(1);
    uint32_t end1 = PutPackets(start1, {{0x000C0C78, 2, 0, 0}, {0x000C0C78, 3, 0, 0}});
    RegWrite32(regs(), reg::DLP_START, start1);

    EXPECT_EQ(board().Peek(reg::DLP_START), start1 | sim::DLP_START_BUSY);
    RegWrite32(regs(), reg::DLP_END, end1);
    // Read back as the chip shows it: the last end written, not reached; nothing
    // tells that the processor is still at buffer 0's first packet.
    EXPECT_EQ(board().Peek(reg::DLP_END), end1);
    EXPECT_TRUE(board().Packets().empty());

    // The end moved into buffer 1 before the chip finished buffer 0: it still runs
    // buffer 0 to its end first, then takes the start.
    EXPECT_EQ(RegRead8(regs(), reg::DLP_END + 3), 0x80);
    std::vector<uint32_t> got;
    for (const auto& w : PacketWrites()) got.push_back(w.value);
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(board().Peek(reg::DLP_START), start1);
}

// An engine behind its writer: it runs what it is handed only past its lag, one packet
// more at each poll, and takes a start only when it moves there; the registers read back
// the last start and end written with their bits, never where it reads. A packet changed
// before it ran counts its changed words.
TEST_F(MachineTest, AnEngineBehindRunsPastItsLagAndOnePacketAPoll) {
    board().SetPacketsBehind(2);
    board().SetMode(sim::EngineMode::Behind);
    const uint32_t end0 = PutPackets(BufferStart(0), {{0x000C0C78, 1, 0, 0}, {0x000C0C78, 2, 0, 0},
                                                      {0x000C0C78, 3, 0, 0}, {0x000C0C78, 4, 0, 0}});
    const uint32_t start = BufferStart(1);
    const uint32_t end = PutPackets(start, {{0x000C0C78, 5, 0, 0}, {0x000C0C78, 6, 0, 0}});
    board().ClearLogs();
    RegWrite32(regs(), reg::DLP_END, end0);
    RegWrite32(regs(), reg::DLP_START, start);
    RegWrite32(regs(), reg::DLP_END, end);
    auto values = [&] {
        std::vector<uint32_t> v;
        for (const auto& w : PacketWrites()) v.push_back(w.value);
        return v;
    };
    EXPECT_EQ(values(), (std::vector<uint32_t>{1, 2, 3, 4})) << "past its lag";
    EXPECT_EQ(board().Peek(reg::DLP_START), start | sim::DLP_START_BUSY) << "not there yet";
    EXPECT_EQ(RegRead32(regs(), reg::DLP_START), start) << "one poll: it moves to the start";
    const uint32_t changed[2] = {0x000C0C70, 7};
    std::memcpy(reinterpret_cast<void*>(board().ScreenBase() + start + 16), changed, sizeof changed);
    EXPECT_EQ(RegRead32(regs(), reg::DLP_END), end) << "one poll, one packet; the end written, not reached";
    EXPECT_EQ(values(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(RegRead32(regs(), reg::DLP_END), end | sim::DLP_END_REACHED);
    EXPECT_EQ(board().OverwrittenUnreadWords(), 2u);
}

// A slow engine: one step every n polls of its registers, so a wait on it goes on for
// many reads; the spin guard does not take a wait on an engine that is working for one
// that never ends.
TEST_F(MachineTest, ASlowEngineTakesOneStepEveryFewPolls) {
    board().SetPacketsBehind(1u << 20);
    board().SetMode(sim::EngineMode::Behind);
    board().SetPollsPerStep(100);
    board().SetSpinLimit(150);
    int fired = 0;
    board().SetSpinFailureHandler([&](const std::string&) { ++fired; });
    const uint32_t end = PutPackets(BufferStart(0), {{0x000C0C78, 1, 0, 0}, {0x000C0C78, 2, 0, 0},
                                                     {0x000C0C78, 3, 0, 0}});
    board().ClearLogs();
    RegWrite32(regs(), reg::DLP_END, end);
    int polls = 1;
    while (!(RegRead8(regs(), reg::DLP_END + 3) & 0x80)) ++polls;
    EXPECT_EQ(polls, 300);
    EXPECT_EQ(PacketWrites().size(), 3u);
    EXPECT_EQ(fired, 0);
}

// An engine that stalls and goes on by itself: a poll while it stalls takes no step, and
// it takes up where it stopped.
TEST_F(MachineTest, AStallingEngineTakesNoStepWhileItStalls) {
    board().SetPacketsBehind(1u << 20);
    board().SetMode(sim::EngineMode::Behind);
    uint32_t poll = 0;
    board().SetRhythm([&] { return ++poll > 5; }); // stalls for the first five polls
    const uint32_t end = PutPackets(BufferStart(0), {{0x000C0C78, 1, 0, 0}, {0x000C0C78, 2, 0, 0}});
    board().ClearLogs();
    RegWrite32(regs(), reg::DLP_END, end);
    int polls = 1;
    while (!(RegRead8(regs(), reg::DLP_END + 3) & 0x80)) ++polls;
    EXPECT_EQ(polls, 7);
    EXPECT_EQ(PacketWrites().size(), 2u);
    board().SetRhythm(nullptr);
}

// Every read through the register window costs the machine's clock its bus time; looking
// at the board from outside (Peek) costs nothing.
TEST_F(MachineTest, ReadsMoveTheMachinesClockOnByTheirBusTime) {
    const DWORD before = GetTickCount();
    for (uint32_t n = 0; n < 3 * sim::Board::kReadsPerMillisecond; ++n) RegRead32(regs(), reg::FG_COLOR);
    EXPECT_EQ(GetTickCount() - before, 3u);
    for (uint32_t n = 0; n < 2 * sim::Board::kReadsPerMillisecond; ++n) board().Peek(reg::STATUS);
    EXPECT_EQ(GetTickCount() - before, 3u);
}

TEST_F(MachineTest, AStoppedEngineRunsNothingUntilLetGo) {
    board().SetMode(sim::EngineMode::Stopped);
    const uint32_t start = BufferStart(2);
    const uint32_t end = PutPackets(start, {{0x000C0C78, 9, 0, 0}});
    board().ClearLogs();
    RegWrite32(regs(), reg::DLP_START, start);
    RegWrite32(regs(), reg::DLP_END, end);
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_NE(RegRead8(regs(), reg::DLP_START + 3) & 0x40, 0) << "the start is never taken";
        EXPECT_EQ(RegRead8(regs(), reg::DLP_END + 3) & 0x80, 0);
        EXPECT_NE(RegRead32(regs(), reg::STATUS) & sim::STATUS_BUSY_BITS, 0u);
    }
    EXPECT_TRUE(PacketWrites().empty());
    board().RunPending();
    EXPECT_EQ(PacketWrites().size(), 1u);
    EXPECT_EQ(board().OverwrittenUnreadWords(), 0u);
}

TEST_F(MachineTest, EndBehindTheReadPositionIsAFaultNotARunaway) {
    uint32_t end = PutPackets(BufferStart(0), {{0x000C0C78, 1, 0, 0}});
    RegWrite32(regs(), reg::DLP_END, end);
    RegWrite32(regs(), reg::DLP_END, BufferStart(0)); // behind
    RegWrite32(regs(), reg::DLP_END, BufferStart(0) + 8); // half a packet
    EXPECT_EQ(PacketWrites().size(), 1u);
    EXPECT_EQ(board().Faults().size(), 2u);
}

// ---- modes ---------------------------------------------------------------------------------

TEST_F(MachineTest, BusyForNPollsAfterWork) {
    board().SetBusyPolls(3);
    RegWrite32(regs(), reg::DRAW, 0);
    std::vector<uint32_t> status;
    for (int i = 0; i < 4; ++i) status.push_back(RegRead32(regs(), reg::STATUS) & 0x13);
    EXPECT_EQ(status, (std::vector<uint32_t>{0x13, 0x13, 0x13, 0}));
    RegWrite32(regs(), reg::DRAW, 0);
    EXPECT_EQ(RegRead32(regs(), reg::BUSY_COUNT), 1u);
    EXPECT_EQ(RegRead32(regs(), reg::BUSY_COUNT), 1u);
    EXPECT_EQ(RegRead32(regs(), reg::STATUS), 0x13u);
    EXPECT_EQ(RegRead32(regs(), reg::BUSY_COUNT), 0u);
}

TEST_F(MachineTest, NoEngineReadsAllOnesBusyCount) {
    EXPECT_EQ(RegRead32(regs(), reg::BUSY_COUNT), 0u);
    board().SetNoEngine(true);
    EXPECT_EQ(RegRead32(regs(), reg::BUSY_COUNT), 0xFFFFFFFFu);
    EXPECT_EQ(RegRead32(regs(), reg::BUSY_COUNT), 0xFFFFFFFFu);
}

TEST_F(MachineTest, SpinGuardStopsAWaitThatNeverEnds) {
    std::vector<std::string> failures;
    board().SetSpinLimit(50);
    board().SetSpinFailureHandler([&](const std::string& m) {
        failures.push_back(m);
        board().SetNoEngine(false); // let the wait finish
    });
    board().SetNoEngine(true);
    int polls = 0;
    while (RegRead32(regs(), reg::BUSY_COUNT) != 0) ++polls;
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("0x400C"), std::string::npos);
    EXPECT_EQ(polls, 51);
}

TEST_F(MachineTest, SpinGuardCountsOnlyRepeatsWithoutProgress) {
    int fired = 0;
    board().SetSpinLimit(5);
    board().SetSpinFailureHandler([&](const std::string&) { ++fired; });
    // Busy for fewer polls than the limit: a wait that ends.
    board().SetBusyPolls(5);
    RegWrite32(regs(), reg::DRAW, 0);
    while (RegRead32(regs(), reg::STATUS) & 0x13) {
    }
    // Register writes between the polls are progress; idle reads are no wait at all.
    board().SetNoEngine(true);
    for (int i = 0; i < 20; ++i) {
        RegRead32(regs(), reg::BUSY_COUNT);
        RegWrite32(regs(), reg::FG_COLOR, i);
    }
    board().SetNoEngine(false);
    for (int i = 0; i < 20; ++i) RegRead32(regs(), reg::STATUS);
    EXPECT_EQ(fired, 0);
}

TEST_F(MachineTest, SpinGuardAbortsByDefault) {
    EXPECT_DEATH(
        {
            board().SetSpinLimit(10);
            board().SetNoEngine(true);
            while (RegRead32(regs(), reg::BUSY_COUNT) != 0) {
            }
        },
        "spin guard: register 0x400C");
}

// ---- 3D draws --------------------------------------------------------------------------------

TEST_F(MachineTest, DrawSnapshotsModeWordsAndVertexGroups) {
    RegWrite32(regs(), reg::PRIM_CMD, 0x400001);
    RegWrite32(regs(), reg::DEPTH_OFFSET, 0x90000);
    RegWrite32(regs(), reg::TEX_ENV_COLOR, 0x55);
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < 8; ++i) RegWrite32(regs(), reg::VERTEX0 + 0x20 * k + 4 * i, 100 * k + i);
    RegWrite32(regs(), reg::DRAW, 0);
    // A draw from the ring after X of vertex 0 changed to 2.5f.
    uint32_t end = PutPackets(BufferStart(0), {{0x100C0C7C, 0x40200000, 0, 0}, {0x140000DC, 0, 0, 0}});
    RegWrite32(regs(), reg::DLP_END, end);

    auto draws = board().DrawEvents();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primCmd, 0x400001u);
    EXPECT_EQ(draws[0].depthOffset, 0x90000u);
    EXPECT_EQ(draws[0].texEnvColor, 0x55u);
    EXPECT_EQ(draws[0].vertex[0][0], 0u);
    EXPECT_EQ(draws[0].vertex[1][4], 104u);
    EXPECT_EQ(draws[0].vertex[2][7], 207u);
    EXPECT_EQ(draws[0].source, WriteSource::Direct);
    EXPECT_EQ(draws[1].source, WriteSource::Packet);
    EXPECT_EQ(draws[1].VertexFloat(0, 0), 2.5f);
    EXPECT_EQ(draws[1].vertex[2][7], 207u);
}

} // namespace
