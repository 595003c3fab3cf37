// What every writer of the VX4's ring must show the board, whichever product writes (the
// OpenGL server on Windows 95 and NT, the DirectDraw driver): the register writes of a
// hand-over, and what it does on engines that run behind, slowly or not at all, measured
// on the machine's clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drv/vx4_ring.h"
#include "icd/icd_vertex.h"
#include "icdclient.h"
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

// An engine that stops where it is (what it has not run stays unread). The spin guard
// fails any wait that polls one register for twice the waits' bound.
inline void Stop(sim::Board& b) {
    b.SetMode(sim::EngineMode::Stopped);
    const uint64_t reads = 2ull * ChipWaitBound() * sim::Board::kReadsPerMillisecond;
    b.SetSpinLimit(reads < UINT32_MAX ? (uint32_t)reads : UINT32_MAX);
}

// An engine that has hung with a start it never takes (where it reads now, so that it
// resumes harmlessly when a test lets it run): every wait on it runs out.
inline void Wedge(sim::Board& b) {
    Stop(b);
    b.Write(REG_DLP_START, b.Ring().readOffset);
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
// `height` window, to an OpenGL batch.
inline void AddWideStrip(sim::IcdBatch& b, uint32_t triangles, float width, float height) {
    const uint32_t count = triangles + 2;
    const IcdVertexGroup head{(int16_t)count, ICD_VTX_PACKED, 0};
    std::vector<uint8_t> group(reinterpret_cast<const uint8_t*>(&head), reinterpret_cast<const uint8_t*>(&head + 1));
    for (uint32_t i = 0; i < count; ++i) {
        IcdVertexData v;
        v.x = i % 2 ? width - 1 : 0;
        v.y = (float)(i * 7 % (uint32_t)height);
        v.packedColor = 0xFF000000u | i;
        uint8_t bytes[64];
        group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, ICD_VTX_PACKED, v));
    }
    b.addPrimitive(MSG_TriangleStrip, 1, group.data(), (uint32_t)group.size());
}

// What every OpenGL writer must do on a chip that keeps working, slowly: one packet every
// 300 polls, so that one buffer keeps a writer waiting more than a second of the machine's
// clock. Batches of wide triangles over a `width` × `height` window, the last ending with
// Finish (which must drain the ring), go out through `send` (the server's answer): every
// one answers 1, and by the time Finish returns the chip has drawn every triangle.
template <class Send>
void ExpectASlowChipDrawsEveryTriangle(sim::Board& b, Send send, float width, float height) {
    b.SetRasterise(false);
    RunSlowly(b, 300);
    b.ClearLogs();
    constexpr uint32_t kBatches = 3, kTriangles = 2000;
    for (uint32_t n = 0; n < kBatches; ++n) {
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        AddWideStrip(batch, kTriangles, width, height);
        if (n + 1 == kBatches) batch.addWord(MSG_Finish, 0);
        batch.end();
        ASSERT_EQ(send(batch), 1) << "batch " << n;
    }
    // Before anything lets the chip catch up: only the restore's packets after Finish are left.
    EXPECT_EQ(b.DrawEvents().size(), kBatches * kTriangles) << "Finish returned before the chip was done";
    EXPECT_EQ(b.OverwrittenUnreadWords(), 0u);
    EXPECT_TRUE(b.Faults().empty());
}

} // namespace ringtest
