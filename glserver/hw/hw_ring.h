// The display-list ring: four buffers of packets in board memory, described by the display
// driver's DlpControl record (offsets from IcdBoardInfo word 5, the screen's first pixel),
// and the operations every writer of packets or registers shares: kick, buffer switch,
// reservation, drain and the flushes.
//
// Writing packets: reserve room for the run, put the packets, kick.
//     HwDLPReserve(d, 2);
//     DlpPut(d, DlpHeader(REG_BATCH_WORD), BATCH_WORD_OWNED);
//     DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_SRC_PITCH), offset, pitch, texPitch);
//     HwDLPKick(d);
// Where both forms write the same registers in the same order, HwRegisterWriter writes
// them in the drawable's form.
#pragma once

#include <cstring>

#include "drawable.h"
#include "drv/vx4_ring.h"
#include "flavour_ring.h"
#include "hw_regs.h"
#include "flavour.h"

// ---- HWOptions -------------------------------------------------------------------------------
inline constexpr uint32_t HWOPT_DLP_SYNC = 0x3;             // field: display-list sync mode
inline constexpr uint32_t HWOPT_DLP_SYNC_FLUSH = 1;         // glFlush and glFinish drain the ring
inline constexpr uint32_t HWOPT_DLP_SYNC_DEPTH_CLEAR = 2;   // a display-list depth clear drains first
inline constexpr uint32_t HWOPT_RGB_TEXELS = 0xC;           // field: RGB texel mode (bits 2-3)
inline constexpr uint32_t HWOPT_RGB_TEXELS_SHIFT = 2;
inline constexpr uint32_t HWOPT_AA_POLYLINE = 0x10;         // display-list polylines antialiased
inline constexpr uint32_t HWOPT_SWAP_MARKER = 0x40;         // the display-list swap starts with the marker packet

// The drawable's register block + REG_BASE (what the context keeps in `regBlock`).
inline uintptr_t HwRegBlock(const IcdDrawable* d) { return d->registerBase + REG_BASE; }

// ---- ring operations ------------------------------------------------------------------------
// Whether a run of the drawable would follow another writer's list in the current buffer
// (DlpLastListIsAnothers): it then goes to a fresh buffer.
inline bool HwDLPFollowsAnother(const IcdDrawable* d) {
    return !d->dlpPending && !FlavourRing::StartPending(d) &&
           DlpLastListIsAnothers(*HwChipRing(d).progress, d->chipWork.list);
}
// Room for `packets` packets in the current buffer; the caller then writes them without
// further checks. A run never asks for more than one buffer holds.
inline void HwDLPReserve(IcdDrawable* d, uint32_t packets) {
    if (HwDLPFollowsAnother(d)) HwDLPNextBuffer(d);
    FlavourRing::Reserve(d, packets);
}
// When the drawable's ring holds work, waits for the chip to finish it and marks the ring
// drained: direct register writes and the processor's reads must not overtake packets.
inline void HwDrainRing(IcdDrawable* d) {
    if (d->dlpUsed == 1) {
        HwWaitEngineIdle(d);
        d->dlpUsed = 0;
    }
}
// A one-pixel 2D operation in the default state after draining the ring, and a wait until
// the engine has finished it and everything before it: the batch's set-up and restore
// in the direct form.
void HwFlushPipeline(IcdDrawable* d);

// ---- work handed over for the drawable ---------------------------------------------------------
// Every hand-over of the drawable's work marks it (drv/vx4_ring.h: the chip is past this
// work): the ring's kick after its lists, register-path work once its writes are made.
inline void HwListsHandedOver(IcdDrawable* d) {
    d->chipWork.list = ChipHanded(*HwChipRing(d).progress).list;
    d->engineBusy = 1;
}
inline void HwDirectGiven(IcdDrawable* d) {
    d->chipWork.direct = ChipDirectGiven(*HwChipRing(d).progress);
    d->engineBusy = 1;
}
// Register-path work for the drawable, as one piece: the ring drained first (register
// writes must not overtake packets), the work numbered when the writes are made.
class HwDirectWork {
public:
    explicit HwDirectWork(IcdDrawable* d) : d_(d) { HwDrainRing(d); }
    ~HwDirectWork() { HwDirectGiven(d_); }
    HwDirectWork(const HwDirectWork&) = delete;
    HwDirectWork& operator=(const HwDirectWork&) = delete;

private:
    IcdDrawable* d_;
};
// ---- a frame cut short ---------------------------------------------------------------------------
// A ring reset (a wait on the chip ran out) cuts the frame being drawn short: what it dropped
// and what the batch it ended had still to draw never reach the back buffer, however the chip
// goes on. The drawable remembers that until the next frame starts, and the swap refuses the
// frame; the frame ends at the swap, and the next starts with the first batch after it.
enum HwFrameState : uint32_t {
    kHwFrameWhole = 0,   // nothing of the frame was lost
    kHwFrameCut = 1,     // a reset cut the frame being drawn
    kHwFrameRefused = 2, // a swap refused the cut frame; the next batch starts a whole one
};
// Every ring reset of the drawable, whichever build's.
inline void HwFrameCut(IcdDrawable* d) { d->frameCut = kHwFrameCut; }
// A batch's set-up: the first batch after the swap that refused a cut frame starts the next.
inline void HwFrameDrawn(IcdDrawable* d) {
    if (d->frameCut == kHwFrameRefused) d->frameCut = kHwFrameWhole;
}
// The swap that ends the frame, whatever it answers; `whole`: the frame was whole when it
// began (a reset of the swap's own drops only its copy, never the frame's work).
inline void HwFrameSwapped(IcdDrawable* d, bool whole) { d->frameCut = whole ? kHwFrameWhole : kHwFrameRefused; }

// Before memory the drawable's work may use is given back: what the drawable wrote into the
// ring and has not handed over yet goes to the chip, so that the free's fence (the work handed
// over by then) covers it; nothing waits for the chip to run it. A chip that never takes the
// buffer's start is given up: it keeps what it was handed, the rest is dropped.
inline void HwHandOverBeforeFree(IcdDrawable* d) {
    if (!d->dlpPending) return;
    try {
        HwDLPKick(d);
    } catch (const ChipTimeout&) {
        HwRingReset(d);
    }
}
// Before the processor touches the drawable's memory: hands over what is pending and waits
// until the chip is past the drawable's work (throws ChipTimeout when it never is).
void HwAwaitDrawable(IcdDrawable* d);
// flushProc and finishProc of a display-list drawable in sync mode 1: drains the ring; 1.
uint32_t HwDLPFlush(DDContext* dd);

// ---- writing packets ------------------------------------------------------------------------
// Where the next packet goes.
inline uint8_t* DlpCursor(const IcdDrawable* d) { return FlavourRing::Cursor(d); }
// After packets were stored at the cursor directly: moves past them.
inline void DlpAdvance(IcdDrawable* d, uint32_t packets) { FlavourRing::Advance(d, packets); }
// One packet at the cursor. Slots past the values given are empty (the header names
// REG_EMPTY_SLOT there) and their data words are left as they were.
inline void DlpPut(IcdDrawable* d, uint32_t header, uint32_t a) {
    const uint32_t words[2] = {header, a};
    std::memcpy(DlpCursor(d), words, sizeof words);
    DlpAdvance(d, 1);
}
inline void DlpPut(IcdDrawable* d, uint32_t header, uint32_t a, uint32_t b) {
    const uint32_t words[3] = {header, a, b};
    std::memcpy(DlpCursor(d), words, sizeof words);
    DlpAdvance(d, 1);
}
inline void DlpPut(IcdDrawable* d, uint32_t header, uint32_t a, uint32_t b, uint32_t c) {
    const DlpPacket p = {header, {a, b, c}};
    std::memcpy(DlpCursor(d), &p, sizeof p);
    DlpAdvance(d, 1);
}

// ---- registers in the drawable's form ---------------------------------------------------------
// Writes registers the way the drawable drives the chip: in the display-list form they are
// gathered three to a packet in the order put, a packet ending when it is full or at
// EndPacket, Reserve or Kick; in the direct form each goes straight into the register
// block and Reserve, EndPacket and Kick do nothing. The reservations are the caller's, as
// the packet tables give them, so that both forms keep their exact streams.
class HwRegisterWriter {
public:
    explicit HwRegisterWriter(IcdDrawable* d) : d_(d), regs_(HwRegBlock(d)), list_(d->HWDlp != 0) {}
    // In the direct form what was written is register-path work once the writes are made.
    ~HwRegisterWriter() {
        EndPacket();
        if (wrote_) HwDirectGiven(d_);
    }
    HwRegisterWriter(const HwRegisterWriter&) = delete;
    HwRegisterWriter& operator=(const HwRegisterWriter&) = delete;

    bool DisplayList() const { return list_; }
    // Room for `packets` packets.
    void Reserve(uint32_t packets) {
        if (!list_) return;
        EndPacket();
        HwDLPReserve(d_, packets);
    }
    void Put(uint32_t reg, uint32_t value) {
        if (!list_) {
            wrote_ = true;
            return HwWriteReg(regs_, reg, value);
        }
        reg_[count_] = reg;
        value_[count_] = value;
        if (++count_ == 3) EndPacket();
    }
    // The registers put since the last packet become one; its empty slots name REG_EMPTY_SLOT.
    void EndPacket() {
        switch (count_) {
        case 1: DlpPut(d_, DlpHeader(reg_[0]), value_[0]); break;
        case 2: DlpPut(d_, DlpHeader(reg_[0], reg_[1]), value_[0], value_[1]); break;
        case 3: DlpPut(d_, DlpHeader(reg_[0], reg_[1], reg_[2]), value_[0], value_[1], value_[2]); break;
        default: break;
        }
        count_ = 0;
    }
    // Hands the packets to the chip.
    void Kick() {
        if (!list_) return;
        EndPacket();
        HwDLPKick(d_);
    }
    // Kicks only when packets are waiting.
    void KickIfPending() {
        if (!list_) return;
        EndPacket();
        if (d_->dlpPending) HwDLPKick(d_);
    }
    // The ring holds work of this drawable from now on (display-list form).
    void MarkRingUsed() {
        if (list_) d_->dlpUsed = 1;
    }

private:
    IcdDrawable* d_;
    uintptr_t regs_;
    bool list_;
    bool wrote_ = false;
    uint32_t count_ = 0;
    uint32_t reg_[3] = {};
    uint32_t value_[3] = {};
};
