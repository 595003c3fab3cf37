// What every writer of the VX4's ring must show the board, whichever product writes (the
// OpenGL server on Windows 95 and NT, the DirectDraw driver): the register writes of a
// hand-over, and what it does on engines that run behind, slowly or not at all, measured
// on the machine's clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drv/vx4_ring.h"
#include "icd/gl_enums.h"
#include "icd/icd_vertex.h"
#include "icdclient.h"
#include "plat/machine.h"
#include "vx4/board.h"

namespace ringtest {

// The writes to REG_DLP_START and REG_DLP_END in a board's log, in order.
inline std::vector<sim::RegisterWrite> RingWrites(const sim::Board& b) {
    std::vector<sim::RegisterWrite> out;
    for (const sim::RegisterWrite& w : b.Writes())
        if (w.reg == REG_DLP_START || w.reg == REG_DLP_END) out.push_back(w);
    return out;
}

// The kicks every writer makes, each after the last: the first into a fresh buffer gives
// its start and then the end; a second in the same buffer moves only the end; one with
// nothing written gives nothing.
struct KickCase {
    const char* what;
    uint32_t packets; // written before the kick
    bool start;       // the buffer's start goes to the chip first
};
inline constexpr KickCase kKicks[] = {
    {"first kick into a fresh buffer", 2, true},
    {"second kick in the same buffer", 1, false},
    {"kick with nothing written", 0, false},
};

// The writes a hand-over of `packets` more packets makes, the list ending at `end`.
inline std::vector<sim::RegisterWrite> HandOver(const KickCase& k, uint32_t start, uint32_t end) {
    std::vector<sim::RegisterWrite> out;
    if (k.packets == 0) return out;
    if (k.start) out.push_back({REG_DLP_START, start, sim::WriteSource::Direct});
    out.push_back({REG_DLP_END, end, sim::WriteSource::Direct});
    return out;
}

// An engine far behind its writers: it runs packets only when polled, one a poll, and
// takes a start only once it has run every list before it, so a writer that reuses a
// buffer without looking at the chip overwrites what it has not read.
inline void RunFarBehind(sim::Board& b) {
    b.SetPacketsBehind(1u << 20);
    b.SetMode(sim::EngineMode::Behind);
}

// An engine that keeps working, slowly: one packet (or piece of other work) every `polls`
// polls of its registers.
inline void RunSlowly(sim::Board& b, uint32_t polls) {
    RunFarBehind(b);
    b.SetPollsPerStep(polls);
}

// An engine that works at its own pace on the machine's clock, whoever polls, as a real one
// does: a packet (or a piece of other work) every `msPerStep` ms. The board moves only when
// polled, so the machine's time that passes with nobody waiting for the chip goes by through
// Idle, which polls once a millisecond; a step due while nothing is queued is lost, as an
// idle chip's time is.
class ClockPacedChip {
public:
    ClockPacedChip(sim::Board& b, uint32_t msPerStep) : b_(b), msPerStep_(msPerStep), since_(GetTickCount()) {
        RunFarBehind(b);
        b.SetPollsPerStep(1);
        b.SetRhythm([this] {
            if (steps_ >= (GetTickCount() - since_) / msPerStep_) return false;
            ++steps_;
            return true;
        });
    }
    ~ClockPacedChip() { b_.SetRhythm(nullptr); }
    ClockPacedChip(const ClockPacedChip&) = delete;
    ClockPacedChip& operator=(const ClockPacedChip&) = delete;
    // `ms` of the machine's clock go by with nobody waiting for the chip.
    void Idle(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            PlatAdvanceClock(1);
            b_.Read(REG_STATUS);
        }
    }

private:
    sim::Board& b_;
    const uint32_t msPerStep_;
    const DWORD since_;
    uint64_t steps_ = 0;
};

// The spin guard fails any wait that polls one register for twice the waits' bound.
inline void GuardSpinsOfAStoppedChip(sim::Board& b) {
    const uint64_t reads = 2ull * ChipWaitBound() * sim::Board::kReadsPerMillisecond;
    b.SetSpinLimit(reads < UINT32_MAX ? (uint32_t)reads : UINT32_MAX);
}

// An engine that stops where it is (what it has not run stays unread).
inline void Stop(sim::Board& b) {
    b.SetMode(sim::EngineMode::Stopped);
    GuardSpinsOfAStoppedChip(b);
}

// An engine that runs at full pace for `polls` more polls, then stops where it is (inside
// a list, what it has not run stays unread) until the test lets it go (SetRhythm(nullptr)).
inline void StopAfter(sim::Board& b, uint32_t polls) {
    RunFarBehind(b);
    b.SetPollsPerStep(1);
    b.SetRhythm([left = polls]() mutable {
        if (!left) return false;
        --left;
        return true;
    });
    GuardSpinsOfAStoppedChip(b);
}

// An engine that has hung with a start it never takes (at the last end written, where the
// chip stands once it has run what it was given, so that it resumes harmlessly when a test
// lets it run, the end still reached): every wait on it runs out.
inline void Wedge(sim::Board& b) {
    Stop(b);
    b.Write(REG_DLP_START, b.Ring().endOffset);
}

// The board ran `n` packets whose first data words number them 0, 1, …: each once and in
// order, none written over before it ran.
inline void ExpectRanInOrder(const sim::Board& b, uint32_t n) {
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    const std::vector<sim::PacketRecord> ran = b.Packets();
    ASSERT_EQ(ran.size(), n);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(ran[i].data[0], i) << "packet " << i;
    EXPECT_TRUE(b.Faults().empty());
}

// Milliseconds of the machine's clock since `since` (GetTickCount).
inline DWORD MsSince(DWORD since) { return GetTickCount() - since; }

// Appends one triangle strip of `triangles` triangles, each reaching across a `width` ×
// `height` window, to an OpenGL batch. With a `colour`, every vertex has it, so that the
// chip's draws tell whose they are (DrawsColoured); without, each its own.
inline void AddWideStrip(sim::IcdBatch& b, uint32_t triangles, float width, float height, uint32_t colour = 0) {
    const uint32_t count = triangles + 2;
    const IcdVertexGroup head{(int16_t)count, ICD_VTX_PACKED, 0};
    std::vector<uint8_t> group(reinterpret_cast<const uint8_t*>(&head), reinterpret_cast<const uint8_t*>(&head + 1));
    for (uint32_t i = 0; i < count; ++i) {
        IcdVertexData v;
        v.x = i % 2 ? width - 1 : 0;
        v.y = (float)(i * 7 % (uint32_t)height);
        v.packedColor = colour ? colour : 0xFF000000u | i;
        uint8_t bytes[64];
        group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, ICD_VTX_PACKED, v));
    }
    b.addPrimitive(MSG_TriangleStrip, 1, group.data(), (uint32_t)group.size());
}

// A colour that marks call `n`'s vertices (n below 250).
inline constexpr uint32_t CallColour(uint32_t n) { return 0xFF000000u | (n + 1) * 0x010203u; }

// The chip's draws of triangles whose vertices all have `colour`.
inline uint32_t DrawsColoured(const sim::Board& b, uint32_t colour) {
    uint32_t n = 0;
    for (const sim::DrawEvent& e : b.DrawEvents())
        n += e.vertex[0][4] == colour && e.vertex[1][4] == colour && e.vertex[2][4] == colour;
    return n;
}

// An OpenGL batch of one smooth strip of `triangles` triangles in `colour`, ending with
// Finish when asked.
inline sim::IcdBatch StripBatch(uint32_t triangles, float width, float height, uint32_t colour, bool finish) {
    sim::IcdBatch batch;
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01); // GL_SMOOTH
    AddWideStrip(batch, triangles, width, height, colour);
    if (finish) batch.addWord(MSG_Finish, 0);
    batch.end();
    return batch;
}

// What every OpenGL writer must do on a chip that keeps working at the pace of its slowest
// packet (kChipPacketMs) for longer than twice the bound of a wait: batches of wide
// triangles over a `width` × `height` window, the last ending with Finish (which must drain
// the ring), go out through `send` (the server's answer): every one answers 1, and by the
// time Finish returns the chip has drawn every triangle. No list of the ring takes the bound
// at that pace, but a writer may wait behind several: a wait whose bound did not start
// again at each sign of work would give the chip up. The ring's buffers must be small
// (256 bytes), for the bound to stay short.
template <class Send>
void ExpectASlowChipDrawsEveryTriangle(sim::Board& b, Send send, float width, float height) {
    const uint32_t pollsPerPacket = kChipPacketMs * sim::Board::kReadsPerMillisecond;
    b.SetRasterise(false);
    RunSlowly(b, pollsPerPacket);
    b.SetSpinLimit(2 * pollsPerPacket); // a packet's polls are no hang
    b.ClearLogs();
    constexpr uint32_t kBatches = 3, kTriangles = 40;
    const DWORD since = GetTickCount();
    for (uint32_t n = 0; n < kBatches; ++n) {
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        AddWideStrip(batch, kTriangles, width, height);
        if (n + 1 == kBatches) batch.addWord(MSG_Finish, 0);
        batch.end();
        ASSERT_EQ(send(batch), 1) << "batch " << n;
    }
    EXPECT_GT(MsSince(since), 2 * ChipWaitBound()) << "the chip's work did not outlast the bound";
    // Before anything lets the chip catch up: only the restore's packets after Finish are left.
    EXPECT_EQ(b.DrawEvents().size(), kBatches * kTriangles) << "Finish returned before the chip was done";
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// What both servers must do when a window goes while another window's triangles are queued
// on a slow chip: `draw(batch)` hands the other window's 600 triangles over (the server's
// answer), `destroy()` destroys the window. Its drawable's memory goes back without a wait for
// the chip (the display driver keeps the freed blocks until the chip is past the work handed
// over before the free): the destroy returns with the triangles still queued, and every one of
// them is drawn afterwards.
template <class Draw, class Destroy>
void ExpectADestroyWaitsForNoOtherWindowsTriangles(sim::Board& b, Draw draw, Destroy destroy, float width,
                                                   float height) {
    constexpr uint32_t kTriangles = 600;
    const uint32_t colour = CallColour(7);
    RunSlowly(b, 1000);
    sim::IcdBatch batch = StripBatch(kTriangles, width, height, colour, false);
    ASSERT_EQ(draw(batch), 1);
    ASSERT_LT(DrawsColoured(b, colour), kTriangles) << "the chip ran them all before the destroy";
    const size_t before = b.Packets().size();
    destroy();
    EXPECT_LE(b.Packets().size() - before, 1u) << "the destroy waited for the other window's triangles";
    b.SetMode(sim::EngineMode::Immediate);
    b.RunPending();
    EXPECT_EQ(DrawsColoured(b, colour), kTriangles);
    EXPECT_TRUE(b.Faults().empty());
}

// What both servers must do when another drawable's lists follow a drawable's own: the
// chip shows how far it is only at the last end written and at a later buffer's start, so
// the first drawable's processor access (`access()`) waits for its own triangles, not for
// the other's handed over after them. `own(batch)` and `other(batch)` hand a batch over for
// the first and the second drawable (the server's answer). The chip runs far behind its
// writers, a packet a poll while polled: the access runs at most the packets of the first
// drawable's 4 triangles (its batch's packets, counted on a running chip), none of the
// second's 600, which fit the buffer the first one's lie in (64 KB).
template <class Own, class Other, class Access>
void ExpectAnAccessWaitsForItsOwnTrianglesOnly(sim::Board& b, Own own, Other other, Access access, float width,
                                               float height) {
    auto strip = [&](uint32_t triangles, uint32_t colour) { return StripBatch(triangles, width, height, colour, false); };
    b.SetRasterise(false);
    b.SetMode(sim::EngineMode::Immediate);
    sim::IcdBatch first = strip(4, CallColour(0));
    ASSERT_EQ(own(first), 1);
    b.ClearLogs();
    sim::IcdBatch counted = strip(4, CallColour(0));
    ASSERT_EQ(own(counted), 1);
    const size_t ownPackets = b.Packets().size();

    RunFarBehind(b);
    sim::IcdBatch mine = strip(4, CallColour(1)), theirs = strip(600, CallColour(2));
    ASSERT_EQ(own(mine), 1);
    ASSERT_EQ(other(theirs), 1);
    const size_t before = b.Packets().size();
    access();
    EXPECT_EQ(DrawsColoured(b, CallColour(1)), 4u);
    EXPECT_LE(b.Packets().size() - before, ownPackets) << "the access ran another drawable's packets";
    b.SetMode(sim::EngineMode::Immediate);
    b.RunPending();
    EXPECT_EQ(DrawsColoured(b, CallColour(2)), 600u);
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// What every OpenGL writer must do on a chip that stopped after `polls` polls (inside a
// list, for a writer of the display list; 0: at once) until a batch was given up, and then
// runs again at full pace (a packet a poll) with the work it was given: the later batches
// are waited for (within the grace the chip finishes an operation or takes a start, which
// ends the give-up), and every triangle of them is drawn. `send` gives the server's answer;
// Finish must drain the ring (HWOptions 1).
template <class Send>
void ExpectAChipBackAtFullPaceDrawsEveryLaterBatch(sim::Board& b, Send send, float width, float height,
                                                   uint32_t polls) {
    b.SetRasterise(false);
    StopAfter(b, polls);
    sim::IcdBatch stalled = StripBatch(600, width, height, CallColour(0), true);
    ASSERT_EQ(send(stalled), 0) << "the stopped chip is given up";
    ASSERT_GT(b.Ring().queued, 0u) << "with work it was given";
    b.SetRhythm(nullptr);
    constexpr uint32_t kBatches = 5, kTriangles = 200;
    for (uint32_t n = 1; n <= kBatches; ++n) {
        sim::IcdBatch batch = StripBatch(kTriangles, width, height, CallColour(n), false);
        EXPECT_EQ(send(batch), 1) << "batch " << n;
    }
    b.RunPending();
    for (uint32_t n = 1; n <= kBatches; ++n) EXPECT_EQ(DrawsColoured(b, CallColour(n)), kTriangles) << "batch " << n;
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// What every OpenGL writer must do on a chip that ran its backlog after a give-up while
// nobody looked and then goes on merely slow (5 ms a packet, a quarter of the slowest, so
// that a few packets take longer than the grace): a batch whose Finish found the chip
// stopped inside its list is given up after the bound; the next batch sees that the chip
// moved (its first hand-over finds the end reached before it writes a new one, and the count
// the chip ran down shows it too), so the batch is waited for, answers 1 and is drawn whole. The ring's buffers must hold the first batch and be small for the
// bound to stay short.
template <class Send>
void ExpectAChipThatRanItsBacklogDrawsTheNextBatchWhole(sim::Board& b, Send send, float width, float height) {
    b.SetRasterise(false);
    StopAfter(b, 5);
    sim::IcdBatch stalled = StripBatch(12, width, height, CallColour(0), true);
    const DWORD since = GetTickCount();
    ASSERT_EQ(send(stalled), 0) << "Finish gives the stopped chip up";
    EXPECT_GE(MsSince(since), ChipWaitBound());
    b.SetRhythm(nullptr);
    b.RunPending(); // it runs everything it was given
    RunSlowly(b, 5 * sim::Board::kReadsPerMillisecond);
    constexpr uint32_t kTriangles = 300;
    sim::IcdBatch next = StripBatch(kTriangles, width, height, CallColour(1), false);
    EXPECT_EQ(send(next), 1);
    b.RunPending();
    EXPECT_EQ(DrawsColoured(b, CallColour(1)), kTriangles);
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// What every OpenGL writer must do on the direct register path when a chip it gave up runs
// again, slowly: a batch on the stopped chip is given up within the bound, and the next one,
// the chip still stopped, is refused within the grace. Then the chip runs at a pace that
// gives each batch's triangles, queued in the engine, 40 to 200 ms of work, which the batch
// waits for with no list starting or ending: the outstanding-work count running down shows
// the chip working. Every batch answers 1, all its triangles drawn by then.
template <class Send>
void ExpectASlowChipBackFromAGiveUpDrawsEveryDirectBatch(sim::Board& b, Send send, float width, float height) {
    constexpr uint32_t kTriangles = 700;
    Stop(b);
    sim::IcdBatch stalled = StripBatch(kTriangles, width, height, CallColour(0), false);
    DWORD since = GetTickCount();
    ASSERT_EQ(send(stalled), 0) << "the stopped chip is given up";
    EXPECT_GE(MsSince(since), ChipWaitBound());
    sim::IcdBatch refused = StripBatch(kTriangles, width, height, CallColour(1), false);
    since = GetTickCount();
    EXPECT_EQ(send(refused), 0) << "the chip is still stopped";
    EXPECT_LE(MsSince(since), ChipGraceBound() + 2) << "refused within the grace";
    for (uint32_t n = 2; n < 10; ++n) {
        const uint32_t ms = 40 + (n - 2) * 160 / 7;
        RunSlowly(b, ms * sim::Board::kReadsPerMillisecond / kTriangles);
        sim::IcdBatch batch = StripBatch(kTriangles, width, height, CallColour(n), false);
        EXPECT_EQ(send(batch), 1) << "batch " << n << ", " << ms << " ms of work";
        EXPECT_EQ(b.Ring().queued, 0u) << "batch " << n << " answered before its triangles were drawn";
        EXPECT_EQ(DrawsColoured(b, CallColour(n)), kTriangles) << "batch " << n;
    }
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// A chip that stops, runs and stops again in a rhythm drawn from `seed`, for
// Board::SetRhythm: runs of up to 200 polls at full pace or a packet every 20 polls, and
// stops of which 17 in 20 are shorter than half the grace, 2 last from the grace to three
// times it, and 1 lasts a little longer than the bound. It notes when the engine last
// worked, on the machine's clock.
class Rhythm {
public:
    Rhythm(uint32_t seed, DWORD grace, DWORD bound) : random_(seed), grace_(grace), bound_(bound) {}
    // At each poll: whether the engine works now.
    bool operator()() {
        if (left_ == 0) Next();
        --left_;
        if (stopped_ || ++polls_ % pace_) return false;
        lastWork_ = GetTickCount();
        return true;
    }
    DWORD LastWork() const { return lastWork_; }

private:
    void Next() {
        stopped_ = !stopped_;
        if (!stopped_) {
            pace_ = random_() % 2 ? 1 : 20;
            left_ = 1 + random_() % 200;
            return;
        }
        const uint32_t kind = random_() % 20;
        left_ = kind < 17 ? Polls(1, grace_ / 2) : kind < 19 ? Polls(grace_ + 5, 3 * grace_) : Polls(bound_ + 1, bound_ + 2 * grace_);
    }
    uint32_t Polls(DWORD fromMs, DWORD toMs) {
        return (fromMs + random_() % (toMs - fromMs + 1)) * sim::Board::kReadsPerMillisecond;
    }
    std::mt19937 random_;
    DWORD grace_, bound_;
    bool stopped_ = true; // the first phase is a run
    uint32_t left_ = 0, pace_ = 1, polls_ = 0;
    DWORD lastWork_ = GetTickCount();
};

// What every writer of the ring must do on a chip that stops, runs and stops again in a
// random rhythm (seeded): `calls` calls go out one after another through `send(n)` (true:
// the call answered success), and `drawn(n)` says whether all call n asked for was drawn.
// Every call that answered success is drawn whole once the chip has run everything. A call
// that answers failure watched the chip for the grace at least, did so before all it asked
// for was drawn, and gave the chip up within the bound of its last work.
template <class Send, class Drawn>
void ExpectARhythmicChipLosesNothing(sim::Board& b, uint32_t seed, uint32_t calls, Send send, Drawn drawn) {
    b.SetRasterise(false);
    RunFarBehind(b);
    b.SetPollsPerStep(1);
    const DWORD grace = ChipGraceBound(), bound = ChipWaitBound();
    Rhythm rhythm(seed, grace, bound);
    b.SetRhythm(std::ref(rhythm));
    std::vector<uint32_t> succeeded;
    for (uint32_t n = 0; n < calls; ++n) {
        const DWORD start = GetTickCount();
        if (send(n)) {
            succeeded.push_back(n);
            continue;
        }
        const DWORD end = GetTickCount();
        EXPECT_FALSE(drawn(n)) << "call " << n << " answered failure with all it asked for drawn";
        EXPECT_GE(end - start, grace) << "call " << n << " gave up without watching the chip for the grace";
        EXPECT_LE(end - std::max(start, rhythm.LastWork()), bound + 2) << "call " << n << " gave up late";
    }
    b.SetRhythm(nullptr);
    b.RunPending();
    for (const uint32_t n : succeeded) EXPECT_TRUE(drawn(n)) << "call " << n << " answered success";
    EXPECT_LT(succeeded.size(), calls) << "the chip never stopped for long";
    EXPECT_GT(succeeded.size(), calls / 2) << "the chip hardly ran";
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

// What every OpenGL writer must do with a frame a give-up cut short. A frame over the
// window at `client` on the screen (cleared to green, one strip of wide triangles, Finish,
// which must drain the ring) goes out through `send` on a stopped chip and is given up (0);
// whether the chip then runs its backlog before the swap, resumes 10 ms into the swap's
// grace or never, the swap (`swap`, the server's answer) answers success only when the
// window then shows the whole frame, as the same frame drawn and swapped on a running chip
// shows it, and copies nothing of it when it answers failure; the next frame, on a running
// chip, swaps whole. With buffers of 1 KB the frames of 45 to 120 triangles end in each of
// the ring's buffers.
template <class Send, class Swap>
void ExpectAFrameCutShortIsNeverShownTorn(sim::Board& b, const RECT& client, Send send, Swap swap) {
    const uint32_t width = (uint32_t)(client.right - client.left), height = (uint32_t)(client.bottom - client.top);
    auto frame = [&](uint32_t triangles) {
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.0f, 1.0f, 0.0f, 1.0f}};
        batch.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
        AddWideStrip(batch, triangles, (float)width, (float)height);
        batch.addWord(MSG_Finish, 0);
        batch.end();
        return batch;
    };
    auto window = [&] {
        std::vector<uint32_t> pixels;
        for (LONG y = client.top; y < client.bottom; ++y)
            for (LONG x = client.left; x < client.right; ++x) pixels.push_back(b.ScreenPixel(x, y));
        return pixels;
    };
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& z) {
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != z[i];
        return n;
    };
    enum Resume { kBeforeTheSwap, kMidGrace, kNever };
    const char* const resumes[] = {"before the swap", "10 ms into the swap's grace", "never"};
    constexpr DWORD kMidGraceMs = 10;
    ASSERT_GT(ChipGraceBound(), kMidGraceMs);
    for (uint32_t triangles : {45u, 60u, 75u, 90u, 120u})
        for (Resume resume : {kBeforeTheSwap, kMidGrace, kNever}) {
            SCOPED_TRACE(std::to_string(triangles) + " triangles, the chip resuming " + resumes[resume]);
            b.SetMode(sim::EngineMode::Immediate);
            sim::IcdBatch first = frame(triangles);
            ASSERT_EQ(send(first), 1);
            ASSERT_TRUE(swap());
            b.RunPending();
            const std::vector<uint32_t> whole = window();
            b.FillRect(b.ScreenOffset(), b.ScreenPitch(), (uint32_t)client.left, (uint32_t)client.top, width, height,
                       0x1234);
            const std::vector<uint32_t> before = window();

            Stop(b);
            sim::IcdBatch cut = frame(triangles);
            ASSERT_EQ(send(cut), 0) << "the Finish of a frame on a stopped chip";
            ASSERT_TRUE(ChipGivenUp());
            if (resume == kBeforeTheSwap) {
                b.SetMode(sim::EngineMode::Immediate);
                b.RunPending();
            } else if (resume == kMidGrace) { // at full pace once the swap's wait has polled for 10 ms
                RunFarBehind(b);
                b.SetPollsPerStep(1);
                b.SetRhythm([left = kMidGraceMs * sim::Board::kReadsPerMillisecond]() mutable {
                    if (!left) return true;
                    --left;
                    return false;
                });
            }
            const bool shown = swap();
            b.SetRhythm(nullptr);
            b.SetMode(sim::EngineMode::Immediate);
            b.RunPending();
            if (shown)
                EXPECT_EQ(differing(window(), whole), 0u) << "pixels of a torn frame, answered success";
            else
                EXPECT_EQ(differing(window(), before), 0u) << "pixels of a refused frame copied";

            sim::IcdBatch next = frame(triangles);
            ASSERT_EQ(send(next), 1);
            EXPECT_TRUE(swap()) << "the next frame refused";
            b.RunPending();
            EXPECT_EQ(differing(window(), whole), 0u) << "the next frame torn";
        }
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

} // namespace ringtest
