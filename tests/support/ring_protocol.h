// What every writer of the VX4's display-list ring must show the board, whichever product
// writes (the OpenGL server on Windows 95 and NT, the DirectDraw driver): the register
// writes of a hand-over, and the engines that run behind or stop.
#pragma once

#include <cstdint>
#include <vector>

#include "drv/vx4_ring.h"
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
// takes every start at once, so only a writer that waits for the read position keeps
// from overwriting what it has not read.
inline void RunFarBehind(sim::Board& b) {
    b.SetPacketsBehind(1u << 20);
    b.SetMode(sim::EngineMode::Behind);
}

// An engine that has hung with a start it never takes (where it reads now, so that it
// resumes harmlessly when a test lets it run): every wait on it runs out. The spin guard
// fails any wait that polls one register longer than the bound (one read more for the read
// that ended the wait before it on the same register).
inline void Wedge(sim::Board& b) {
    b.SetMode(sim::EngineMode::Stopped);
    b.Write(REG_DLP_START, b.Peek(REG_DLP_END) & DLP_OFFSET_MASK);
    b.SetSpinLimit(kChipWaitPolls + 1);
}

} // namespace ringtest
