// The display-list ring protocol that every writer of the VX4's ring speaks: the OpenGL
// server (both builds) and the DirectDraw driver. They share one ring of buffers and one
// processor, so they share the rules: how a list is handed over, when a buffer may be
// written again, how long anything waits for the chip and what the waits of a module
// remember of it, and the words that end a list.
// What differs between the writers (their cursors, their slack, the DirectDraw driver's own
// tail words) stays with each of them.
//
// Offsets are the writer's ring offsets, the units it writes to REG_DLP_START and
// REG_DLP_END and reads back from them. `block` is the chip's register block (REG_* are
// offsets from it).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "drv/icd_escapes.h"
#include "drv/vx4_regs.h"
#include "plat/mmio.h"
#include "win32/kernel.h"

// ---- the bounded wait ------------------------------------------------------------------------
// A wait measures the chip on the machine's clock, not in reads: how long a read takes is
// the bus's business, and a slow chip is not a hung one. The chip shows no position inside a
// list; what a wait can see it do is take a pending start, reach the end, run down its
// outstanding-work count, clear a status busy bit, or make the wait's own condition come
// true. Each of these is a sign of work, and at each the wait's bound starts again; a chip
// that shows none for the whole bound is given up.
//
// A give-up is a judgement about the past: the chip showed nothing for a bound. It is no
// verdict on later waits: each still watches the chip, for a grace of its own, much shorter
// than the bound, and any sign of work (seen by any wait, or by a look before a hand-over)
// ends the given-up state, so that the next wait has its whole bound again. A hung chip
// costs one caller the bound and each later caller the grace; a chip that runs again is
// waited for as before. The chip is one for the board, and so is this memory: every module
// that reaches the chip (the OpenGL server in every process, the DirectDraw driver, the
// display driver) keeps it in one record beside the ring's numbers (ChipBoardWatch, in the
// display driver's ring record, in the NT driver's device record), so that the first wait
// on a stopped chip pays the bound and every later one, in any module, the grace.

// The engine's slowest packet. A packet draws at most one primitive (a flat strip's
// vertex packet loads X and Y and draws), and a triangle covers at most half of the
// largest screen the boards show (1600 × 1200): some 960,000 pixels in the engine's
// slowest mode (textured, blended and depth-tested, some 50 million pixels a second).
inline constexpr DWORD kChipPacketMs = 20;

// The engine at full pace: small work (a state packet, a vertex of a small triangle) runs
// at a packet a microsecond or better, the processor fetching 16 bytes of board memory and
// loading up to three registers.
inline constexpr uint32_t kChipFullPacePacketsPerMs = 1000;

// The longest list a writer hands over, from the display driver's buffer size: the
// DirectDraw driver runs buffers 0 and 1 as one.
inline constexpr uint32_t DlpLongestList(uint32_t bufferSize) { return 2 * bufferSize; }

// The longest list the ring can hold, for a module no writer has told of its ring: the
// boards carry at most 32 MB of board memory (the display controller's start register takes
// a 25-bit board offset), the ring's four buffers lie in it, and a list is two of them at
// most: 16 MB, a bound of some nine hours. Every writer tells its module its ring before
// it hands anything over, so only a wait with no writer behind it meets this.
inline constexpr uint32_t kDlpLongestListOfAnyRing = DlpLongestList((32u << 20) / 4);

inline DWORD ChipMsClamped(uint64_t ms) { return ms < 0x7FFFFFFF ? DWORD(ms) : DWORD(0x7FFFFFFF); }

// The bound of a wait on the engine, for lists of at most `listBytes`. Every wait on the
// engine watches both progress bits, so the longest it legitimately sees no change is the
// rest of the list the engine is in (a writer gives a start only once the chip has taken
// the one before, and taking it shows), each packet the slowest, and one operation more (a
// 2D operation started directly); half again as margin.
inline DWORD ChipWaitMs(uint32_t listBytes) {
    const uint64_t packets = uint64_t(listBytes) / 16 + 1;
    return ChipMsClamped(packets * kChipPacketMs * 3 / 2);
}

// The grace of a wait on a chip given up: long enough to see a busy engine finish its
// slowest operation, and an engine at full pace run a whole list and so take the next start
// or reach the end; half again as margin. For the display driver's usual 64 KB buffers
// (lists of 128 KB, 8,193 packets): (20 + 9) × 1.5 = 43 ms, against a bound of 246 s.
inline DWORD ChipGraceMs(uint32_t listBytes) {
    const uint64_t packets = uint64_t(listBytes) / 16 + 1;
    const uint64_t fullPace = (packets + kChipFullPacePacketsPerMs - 1) / kChipFullPacePacketsPerMs;
    return ChipMsClamped((kChipPacketMs + fullPace) * 3 / 2);
}

// A wait on one of the chip's other units (the display controller, the YUV converter, the
// bus master): a frame, a conversion or a copy of the largest texture, well within this.
inline constexpr DWORD kChipUnitWaitMs = 250;

// Thrown by a writer whose wait ran out; caught where its caller's defined result is given.
struct ChipTimeout {
    uint32_t reg; // the register the wait read last
};

// What a module's waits know of the chip: the longest list its writers hand over, and the
// board's watch (ChipBoardWatch, drv/icd_escapes.h), which its writers find beside the
// ring's numbers. Each module keeps one record in its own data: the OpenGL server in its
// library's data (a process's own on Windows 95, the display driver's on NT), the DirectDraw
// driver in its shared section, as all of its data. A module no writer told of the board
// watches the chip in a record of its own. The words are read and written as atomics, since
// waits of several threads and modules may run at once.
struct ChipWatchRecord {
    uint32_t listBytes;    // the longest list a writer of the module hands over; 0: none told
    ChipBoardWatch* board; // the board's watch; null: none told yet, `own` stands in
    ChipBoardWatch own;
};
// The calling module's record: each module defines it over its own data.
ChipWatchRecord& ModuleChipWatch();

namespace chip_watch {
inline uint32_t Load(uint32_t& word) { return std::atomic_ref<uint32_t>(word).load(std::memory_order_relaxed); }
inline void Store(uint32_t& word, uint32_t value) {
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed);
}
} // namespace chip_watch

// The watch the calling module's waits share with every other module on the board.
inline ChipBoardWatch& BoardChipWatch() {
    ChipWatchRecord& m = ModuleChipWatch();
    ChipBoardWatch* board = std::atomic_ref<ChipBoardWatch*>(m.board).load(std::memory_order_acquire);
    return board ? *board : m.own;
}

// Each writer tells the waits of its module, once it knows the ring, how long a list it may
// have to wait behind (the longest told counts) and where the board's watch is.
inline void ChipWaitKnowRing(uint32_t listBytes, ChipBoardWatch& board) {
    ChipWatchRecord& m = ModuleChipWatch();
    std::atomic_ref<uint32_t> known(m.listBytes);
    uint32_t was = known.load(std::memory_order_relaxed);
    while (listBytes > was && !known.compare_exchange_weak(was, listBytes, std::memory_order_relaxed)) {
    }
    std::atomic_ref<ChipBoardWatch*>(m.board).store(&board, std::memory_order_release);
}

// The longest list the module's waits may have to wait behind.
inline uint32_t ChipWaitList() {
    const uint32_t told = chip_watch::Load(ModuleChipWatch().listBytes);
    return told ? told : kDlpLongestListOfAnyRing;
}
inline DWORD ChipWaitBound() { return ChipWaitMs(ChipWaitList()); }
inline DWORD ChipGraceBound() { return ChipGraceMs(ChipWaitList()); }

// Whether a wait (of any module on the board) gave the chip up and none has seen it work since.
inline bool ChipGivenUp() { return chip_watch::Load(BoardChipWatch().givenUp) != 0; }

// A sign of work: it counts, and the chip is no longer given up, for every module.
inline void ChipMoved() {
    ChipBoardWatch& w = BoardChipWatch();
    std::atomic_ref<uint32_t>(w.moves).fetch_add(1, std::memory_order_relaxed);
    chip_watch::Store(w.givenUp, 0);
}

// One look at a progress bit (`done`: the start taken, the end reached). Done after a look
// (by any module) that found it not done is a sign of work.
inline void ChipSeen(uint32_t ChipBoardWatch::*bit, bool done) {
    const bool waited = std::atomic_ref<uint32_t>(BoardChipWatch().*bit).exchange(done ? 0 : 1,
                                                                                std::memory_order_relaxed) != 0;
    if (waited && done) ChipMoved();
}

// The chip's progress bits (the top byte of each register is polled, as the chip latches it).
// The chip has taken the last start written.
inline bool DlpStartTaken(uintptr_t block) {
    const bool taken = !(RegRead8(block, REG_DLP_START + 3) & (DLP_START_BUSY >> 24));
    ChipSeen(&ChipBoardWatch::startPending, taken);
    return taken;
}
// The processor has run everything up to the last end written.
inline bool DlpEndReached(uintptr_t block) {
    const bool reached = (RegRead8(block, REG_DLP_END + 3) & (DLP_END_REACHED >> 24)) != 0;
    ChipSeen(&ChipBoardWatch::endPending, reached);
    return reached;
}
// A look at both progress bits: a start taken or the end reached since the last look is a
// sign of work.
inline void ChipLook(uintptr_t block) {
    DlpStartTaken(block);
    DlpEndReached(block);
}
// A look at what the engine shows of its own work: the outstanding-work count lower than at
// the last such look, or a status busy bit that was set then and is clear now, is a sign of
// work. The count rises only as writers give work, so a wait behind a queue the chip runs
// down (direct register work, or many short lists) sees the chip working though no start
// or end it waits for shows it.
inline void ChipWorkLook(uintptr_t block) {
    const uint32_t count = RegRead32(block, REG_BUSY_COUNT);
    if (count == BUSY_COUNT_NO_ENGINE) return;
    const uint32_t status = RegRead32(block, REG_STATUS) & STATUS_BUSY_BITS;
    ChipBoardWatch& w = BoardChipWatch();
    const uint32_t lastCount = std::atomic_ref<uint32_t>(w.busyCount).exchange(count, std::memory_order_relaxed);
    const uint32_t lastStatus = std::atomic_ref<uint32_t>(w.statusBits).exchange(status, std::memory_order_relaxed);
    if (count < lastCount || (lastStatus & ~status)) ChipMoved();
}

// Calls `done` until it answers true; false when the chip showed no sign of work for the
// bound (for the grace, while it is given up). The one rule of every wait on the engine,
// whatever bits it waits for: it also looks at both progress bits at its start (what the
// chip did before counts then, not as a sign seen during the wait), and once a millisecond
// at everything the chip shows of its work (the progress bits, the count and the status),
// so that a sign of work is seen within a millisecond of showing.
template <class Done>
bool WaitForChip(uintptr_t block, Done done) {
    if (done()) return true;
    ChipBoardWatch& w = BoardChipWatch();
    ChipLook(block);
    uint32_t moves = chip_watch::Load(w.moves);
    DWORD since = GetTickCount(), looked = since;
    while (!done()) {
        const DWORD now = GetTickCount();
        if (now != looked) {
            looked = now;
            ChipLook(block);
            ChipWorkLook(block);
        }
        const uint32_t seen = chip_watch::Load(w.moves);
        if (seen != moves) {
            moves = seen;
            since = now;
        } else if (now - since >= (chip_watch::Load(w.givenUp) ? ChipGraceBound() : ChipWaitBound())) {
            chip_watch::Store(w.givenUp, 1);
            return false;
        }
    }
    ChipMoved(); // the condition came true
    return true;
}

// As WaitForChip, throwing ChipTimeout{reg} when the chip never got there.
template <class Done>
void AwaitChip(uintptr_t block, uint32_t reg, Done done) {
    if (!WaitForChip(block, done)) throw ChipTimeout{reg};
}

// A wait on another unit of the chip: bounded by kChipUnitWaitMs alone, since what the
// engine does says nothing of it. Throws ChipTimeout{reg} when it runs out.
template <class Done>
void AwaitUnit(uint32_t reg, Done done) {
    const DWORD since = GetTickCount();
    while (!done())
        if (GetTickCount() - since >= kChipUnitWaitMs) throw ChipTimeout{reg};
}

// ---- the end of a list ------------------------------------------------------------------------
// The words a writer stores past the last packet it hands over: (bytes from the write
// offset, word). They lie beyond the end offset, so the chip never runs them; the 32
// bytes of slack after every buffer hold them. The DirectDraw driver stores its pending
// start at the same places.
struct DlpTailWord {
    uint32_t at, value;
};
inline constexpr DlpTailWord kDlpEndOfList[] = {{8, 1}, {12, 5}, {24, 7}, {28, 4}};
inline constexpr uint32_t kDlpTailBytes = 32;

// ---- how far the chip is ----------------------------------------------------------------------
// Every writer numbers the work it hands to the chip, in one record that all writers of the
// ring share (DlpProgress, kept by the display driver beside the ring's control record):
// each list handed over (each end written) takes the next list number, and each piece of
// register-path work (writes straight into the register block that start the engine) the
// next direct number. What the processor or an allocator must not touch before the chip is
// done with it carries a fence: the numbers of the last work handed over that may use it.
//
// The chip shows no number. A look reads the record's numbers first and the registers
// after, so what the registers show is at least as recent as the numbers read:
//   - the end reached: every list up to the last number read has run;
//   - the last start taken: every list before the one that gave it has run (the chip takes
//     a start only once it has run every list given before);
//   - the outstanding-work count at 0: every piece of register-path work up to the last
//     direct number read has run.
// The count is the only sign of register-path work, and it shows nothing of it while any
// list queued after it is still to run. No writer's hand-over waits for it: another
// program's register-path queue may be long, and a writer held up behind it under the
// hardware lock would shut every other program out for as long. A hand-over only looks at
// the count once, while such work is not yet seen run (work that has run by then is seen
// so). What register-path work costs is paid where its memory is needed: a fence whose
// register-path part is not yet seen run is past once the count reads 0, and the wait
// for that (an allocation that needs a block given back behind such work, a drawable's
// access) is made under the hardware lock, so no new work is handed over meanwhile and
// the wait is bounded by the work queued before it. For lists alone a fence waits for
// its own work, never for lists handed over after it.
// What a look learns is kept in the record (listsPast, directPast), so most questions are
// answered without reading a register, and every writer and owner of memory shares it.
// Numbers wrap. A fence is never ahead of the last number given, so each number is judged
// by how far it lies behind that one: a fence however old (short of a whole turn of the
// numbers) is past, and only a fence among the numbers given but not yet seen run (or, a
// whole turn old, one that lands among them again) waits, for work the chip has now.
// Measured from the last seen run instead, a fence half a turn old would read as one still
// to come, and memory or a drawable that nobody asked about for that long would never be
// past again.
// The record's words: DlpProgress (drv/icd_escapes.h).
// The chip as a writer or an owner of memory reaches it: its register block (0: no chip,
// nothing ever runs late) and the ring's numbers.
struct ChipRing {
    uintptr_t regs;
    DlpProgress* progress;
};

namespace chip_progress {
inline uint32_t Load(const uint32_t& word) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_acquire);
}
inline uint32_t Next(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word).fetch_add(1, std::memory_order_acq_rel) + 1;
}
// Whether number `n` is at or before `past`, both given by the time `given` was the last
// number given: the one further behind it is the earlier.
inline bool Reached(uint32_t given, uint32_t past, uint32_t n) { return given - n >= given - past; }
// Whether `n`, a number given in `given`, is at or before the seen-past word `past`. The
// seen-past word is read first, so that the last number given is at least as recent.
inline bool Past(const uint32_t& past, const uint32_t& given, uint32_t n) {
    const uint32_t seen = Load(past);
    return Reached(Load(given), seen, n);
}
// Raises the seen-past word `word` to `n`, a number given in `given` (never lowers it).
inline void Raise(uint32_t& word, const uint32_t& given, uint32_t n) {
    std::atomic_ref<uint32_t> past(word);
    uint32_t was = past.load(std::memory_order_acquire);
    while (!Reached(Load(given), was, n) && !past.compare_exchange_weak(was, n, std::memory_order_acq_rel)) {
    }
}
// What one read of the outstanding-work count, `count`, shows of the register-path work
// given up to `direct` (read before it): all of it has run when the count is 0, or when
// there is no engine.
inline void SeeDirect(DlpProgress& p, uint32_t direct, uint32_t count) {
    if (count == 0 || count == BUSY_COUNT_NO_ENGINE) Raise(p.directPast, p.direct, direct);
}
} // namespace chip_progress

// What has been handed over so far: the fence of anything the work handed over may use.
inline ChipFence ChipHanded(const DlpProgress& p) {
    return ChipFence{chip_progress::Load(p.lists), chip_progress::Load(p.direct)};
}

// Whether the record already knows the chip past `f`: no register is read.
inline bool ChipKnownPast(const DlpProgress& p, ChipFence f) {
    return chip_progress::Past(p.listsPast, p.lists, f.list) && chip_progress::Past(p.directPast, p.direct, f.direct);
}

// Whether the record already knows the register-path work of `f` run. Only the count
// reading 0 shows it, which lists handed over after that work hold off: a wait for it that
// no lock bounds lasts as long as other writers keep handing lists over.
inline bool ChipDirectKnownRun(const DlpProgress& p, ChipFence f) {
    return chip_progress::Past(p.directPast, p.direct, f.direct);
}

// One look at the chip (the rules above); what it learns goes into the record.
inline void ChipLookPast(const ChipRing& ring) {
    DlpProgress& p = *ring.progress;
    const uint32_t lists = chip_progress::Load(p.lists);
    const uint32_t startList = chip_progress::Load(p.startList);
    const uint32_t direct = chip_progress::Load(p.direct);
    const uint32_t count = RegRead32(ring.regs, REG_BUSY_COUNT);
    chip_progress::SeeDirect(p, direct, count);
    if (count == BUSY_COUNT_NO_ENGINE) { // no engine: nothing given ever runs late
        chip_progress::Raise(p.listsPast, p.lists, lists);
        return;
    }
    if (chip_progress::Past(p.listsPast, p.lists, lists)) return;
    if (DlpEndReached(ring.regs))
        chip_progress::Raise(p.listsPast, p.lists, lists);
    else if (DlpStartTaken(ring.regs))
        chip_progress::Raise(p.listsPast, p.lists, startList - 1);
}

// Whether the chip is past `f`: the record first, a look when it does not know.
inline bool ChipPast(const ChipRing& ring, ChipFence f) {
    if (ChipKnownPast(*ring.progress, f)) return true;
    if (!ring.regs) return true;
    ChipLookPast(ring);
    return ChipKnownPast(*ring.progress, f);
}

// Waits, by the rule of every wait, until the chip is past `f`; false when it gave the chip up.
inline bool WaitForChipPast(const ChipRing& ring, ChipFence f) {
    return ChipPast(ring, f) || WaitForChip(ring.regs, [&] { return ChipPast(ring, f); });
}
// As WaitForChipPast, throwing ChipTimeout when the chip never got there.
inline void AwaitChipPast(const ChipRing& ring, ChipFence f) {
    if (!WaitForChipPast(ring, f)) throw ChipTimeout{REG_DLP_END};
}

// A writer of register-path work numbers it once its register writes are made: the number
// of that work.
inline uint32_t ChipDirectGiven(DlpProgress& p) { return chip_progress::Next(p.direct); }

// ---- the hand-over ----------------------------------------------------------------------------------
// Whether a writer with nothing pending, whose current buffer's start was given, would begin
// its next list behind another writer's (`ownList`: the number of the writer's last list).
// The chip shows how far it is only at the last end written and at a later buffer's start,
// so the other writer would see its own work run only once this one's had: such a list goes
// to a fresh buffer instead, whose start the chip takes right after the other's lists.
inline bool DlpLastListIsAnothers(const DlpProgress& p, uint32_t ownList) { return ChipHanded(p).list != ownList; }

// Before a list is handed over: one look at the outstanding-work count while register-path
// work given so far is not yet seen run (none when the record knows it run). Once the list
// is queued behind that work the count shows nothing of it until the list has run too, so
// this is the last cheap chance to see it; nothing waits for it here ("how far the chip is").
inline void DlpLookAtDirectBeforeHandOver(uintptr_t block, DlpProgress& progress) {
    const uint32_t direct = chip_progress::Load(progress.direct);
    if (!chip_progress::Past(progress.directPast, progress.direct, direct))
        chip_progress::SeeDirect(progress, direct, RegRead32(block, REG_BUSY_COUNT));
}

// Gives the chip a list: the start of a fresh buffer (`start`, 0: none pending) once the
// chip has taken the last one, then the end, and numbers the list; answers its number. The
// packets and the end-of-list words must be in board memory before this is called. Throws
// ChipTimeout, having written and numbered nothing, when the chip never takes the last start.
inline uint32_t DlpHandOver(uintptr_t block, DlpProgress& progress, uint32_t start, uint32_t end) {
    // The writes below start the progress bits again. A chip given up may have run its
    // backlog since the last look, and only a look now sees it (every wait begins with a
    // look of its own, so nothing else depends on what a hand-over overwrites).
    if (ChipGivenUp()) ChipLook(block);
    DlpLookAtDirectBeforeHandOver(block, progress);
    if (start) {
        AwaitChip(block, REG_DLP_START, [&] { return DlpStartTaken(block); });
        // The last start is taken: every list before the one that gave it has run.
        chip_progress::Raise(progress.listsPast, progress.lists, chip_progress::Load(progress.startList) - 1);
        RegWrite32(block, REG_DLP_START, start);
    }
    RegWrite32(block, REG_DLP_END, end);
    // Numbered after the registers are written, so that a look never credits the chip with
    // a list it was not yet given. Writers of one ring are serialised (the hardware lock).
    const uint32_t n = chip_progress::Load(progress.lists) + 1;
    if (start) std::atomic_ref<uint32_t>(progress.startList).store(n, std::memory_order_release);
    std::atomic_ref<uint32_t>(progress.lists).store(n, std::memory_order_release);
    return n;
}

// ---- reuse of a buffer ------------------------------------------------------------------------------
// The offset in what REG_DLP_START and REG_DLP_END read back.
inline constexpr uint32_t DLP_OFFSET_MASK = ~(DLP_START_BUSY | DLP_END_REACHED);

// Whether the list from `listStart` to `listEnd` has packets in [start, start + bytes).
inline bool DlpListMeets(uint32_t listStart, uint32_t listEnd, uint32_t start, uint32_t bytes) {
    const uint64_t from = listStart, to = listEnd > listStart ? listEnd : from + 1;
    return from < uint64_t(start) + bytes && start < to;
}

// Whether the buffer [start, start + bytes) holds nothing the chip has still to read. The
// chip shows no read position: REG_DLP_START reads back the last start written (bit 30 while
// it is not taken) and REG_DLP_END the last end written (bit 31 once it is reached). The
// chip takes a start only when it has run every list given before it, and every list but
// the last was given before the last start. So once that start is taken only the last list
// may still be running, and a buffer it does not reach is free; once its end is reached,
// every buffer is.
inline bool DlpBufferFree(uintptr_t block, uint32_t start, uint32_t bytes) {
    const uint32_t end = RegRead32(block, REG_DLP_END);
    ChipSeen(&ChipBoardWatch::endPending, (end & DLP_END_REACHED) != 0);
    if (end & DLP_END_REACHED) return true;
    const uint32_t last = RegRead32(block, REG_DLP_START);
    ChipSeen(&ChipBoardWatch::startPending, !(last & DLP_START_BUSY));
    if (last & DLP_START_BUSY) return false;
    return !DlpListMeets(last & DLP_OFFSET_MASK, end & DLP_OFFSET_MASK, start, bytes);
}

// Waits until the buffer may be written again; throws ChipTimeout when it never may.
inline void DlpAwaitBufferFree(uintptr_t block, uint32_t start, uint32_t bytes) {
    AwaitChip(block, REG_DLP_END, [&] { return DlpBufferFree(block, start, bytes); });
}

// Waits until the chip has run the whole ring and gone idle: the end reached, the busy
// count 0, no status busy bit. Throws ChipTimeout at the first wait that runs out.
inline void DlpAwaitIdle(uintptr_t block) {
    // The start of the last list may still be pending: its being taken is progress too.
    AwaitChip(block, REG_DLP_END, [&] {
        DlpStartTaken(block);
        return DlpEndReached(block);
    });
    AwaitChip(block, REG_BUSY_COUNT, [&] { return RegRead32(block, REG_BUSY_COUNT) == 0; });
    AwaitChip(block, REG_STATUS, [&] { return !(RegRead32(block, REG_STATUS) & STATUS_BUSY_BITS); });
}

// Waits while any of `bits` of a register is set; throws ChipTimeout when they never clear.
inline void AwaitClear(uintptr_t block, uint32_t reg, uint32_t bits) {
    AwaitChip(block, reg, [&] { return !(RegRead32(block, reg) & bits); });
}

// ---- memory the chip may still use ------------------------------------------------------------------
// Board memory given back while work handed over may still read or write it waits, in the
// order given back, until the chip is past the work handed over by then; only then does it
// go back to its allocator, so that a chip that runs late never draws into another owner's
// memory. The waiting list belongs to the owner of the memory (the display driver, the NT
// display driver, the DirectDraw driver's heap), not to whoever gave it back, and it never
// drops a piece: the owner keeps its links in its own records of the memory.
//
// `Waiting` is the owner's list: Empty(), Push(id, fence), OldestFence() and PopOldest(),
// which answers the id. Fences are taken in the order pieces are given back, so each is at
// or after the one before it: the list is past up to its first piece that is not.

// Gives back everything waiting that the chip is past, oldest first: one look at most.
template <class Waiting, class GiveBack>
void ChipGiveBackPast(const ChipRing& ring, Waiting& waiting, GiveBack&& giveBack) {
    while (!waiting.Empty() && ChipPast(ring, waiting.OldestFence())) giveBack(waiting.PopOldest());
}

// A piece of memory given back: it goes to its allocator once the chip is past everything
// handed over by now (at once when it already is).
template <class Waiting, class Id, class GiveBack>
void ChipGiveBackWhenPast(const ChipRing& ring, Waiting& waiting, Id id, GiveBack&& giveBack) {
    waiting.Push(id, ChipHanded(*ring.progress));
    ChipGiveBackPast(ring, waiting, giveBack);
}

// Allocates through `tryAllocate` (true when it got memory). What the chip is past goes
// back first; while the allocator has no room and memory waits for the chip, the oldest
// waiting piece is waited for, by the rule of every wait, and the allocation asked again.
// A piece given back behind lists alone waits for nothing handed over after it; one given
// back behind register-path work not yet seen run waits until the count reads 0, which is
// everything handed over before the wait: the caller waits under the hardware lock, so
// that nothing handed over after it asked extends the wait. False when there is no room
// and nothing more to wait for, or the chip was given up.
// No lock but the Win16 lock is held across a wait for the chip: an owner that keeps its
// records under a lock of its own passes `unlocked`, which runs the wait it is given with
// that lock let go and takes it again after, so that the owner's frees and queries answer
// while the allocation waits. The allocator and the list are asked again only after it.
template <class Waiting, class TryAllocate, class GiveBack, class Unlocked>
bool ChipAllocate(const ChipRing& ring, Waiting& waiting, TryAllocate&& tryAllocate, GiveBack&& giveBack,
                  Unlocked&& unlocked) {
    ChipGiveBackPast(ring, waiting, giveBack);
    while (!tryAllocate()) {
        if (waiting.Empty()) return false;
        const ChipFence oldest = waiting.OldestFence();
        if (!unlocked([&] { return WaitForChipPast(ring, oldest); })) return false;
        ChipGiveBackPast(ring, waiting, giveBack);
    }
    return true;
}
// The same for an owner whose records need no lock of their own.
template <class Waiting, class TryAllocate, class GiveBack>
bool ChipAllocate(const ChipRing& ring, Waiting& waiting, TryAllocate&& tryAllocate, GiveBack&& giveBack) {
    return ChipAllocate(ring, waiting, tryAllocate, giveBack, [](auto&& wait) { return wait(); });
}

// A waiting list kept in the owner's own memory, for owners whose records are C++ objects
// (the simulated drivers keep one of these per allocator): a FIFO of ids with their fences.
template <class Id>
class ChipWaitingFifo {
public:
    bool Empty() const { return items_.empty(); }
    size_t Size() const { return items_.size(); }
    void Push(Id id, ChipFence f) { items_.push_back(Item{id, f}); }
    ChipFence OldestFence() const { return items_.front().fence; }
    Id PopOldest() {
        const Id id = items_.front().id;
        items_.pop_front();
        return id;
    }
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const Item& i : items_) visit(i.id);
    }
    void Clear() { items_.clear(); }

private:
    struct Item {
        Id id;
        ChipFence fence;
    };
    std::deque<Item> items_;
};

// ---- after a time-out ---------------------------------------------------------------------------------
// A writer of the display driver's control record whose wait ran out drops what it wrote
// into a buffer the chip was never given (its start is still pending), so that no later
// kick of any writer hands over half of an operation. A writer hands over right before
// every wait that can run out with its buffer's start given, so nothing else is unhanded.
inline void DlpDropUnhanded(DlpControl& c) {
    if (c.pendingStart) c.writeOffset = c.pendingStart;
}
