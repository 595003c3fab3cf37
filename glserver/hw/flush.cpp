// The waits for the engine that both builds share: the software procedures' flush and the
// display-list flush; the ring's drain under them is the build's.

#include "drv/vx4_ring.h"
#include "hw_ring.h"

// Drain the ring when it was used, start a one-pixel 2D operation in the default state and
// wait until the engine has finished it and everything before it.
void HwFlushPipeline(IcdDrawable* d) {
    if (!d->registerBase) return; // no board description: no engine to wait for
    HwDrainRing(d);
    const uintptr_t regs = HwRegBlock(d);
    HwWriteReg(regs, REG_FG_COLOR, 0);
    HwWriteReg(regs, REG_CMD_2D, CMD_2D_DEFAULT);
    HwWriteReg(regs, REG_2D_PARAM0, 0);
    HwWriteReg(regs, REG_2D_SIZE, Pack2D(1, 1));
    HwWriteReg(regs, REG_2D_DST_XY, 0);
    AwaitClear(d->registerBase, REG_BUSY_COUNT, BUSY_COUNT_BUSY);
    AwaitClear(d->registerBase, REG_STATUS, STATUS_BUSY_BITS);
    // The engine is idle: a look records it, and the drawable is past what it handed over.
    const ChipRing ring = HwChipRing(d);
    if (!ChipKnownPast(*ring.progress, d->chipWork)) ChipLookPast(ring);
    if (ChipKnownPast(*ring.progress, d->chipWork)) d->engineBusy = 0;
}

// The drawable is idle once a look sees the chip past its work; a wait that runs out leaves
// it busy, so that the processor's next access waits for the chip again.
// Where its register-path work is not yet seen run, the wait holds the hardware lock, under
// which every writer hands its work over: the count then reads 0 once the work queued before
// the wait has run, however busy the other writers are.
void HwAwaitDrawable(IcdDrawable* d) {
    if (d->dlpPending) HwDLPKick(d);
    const ChipRing ring = HwChipRing(d);
    if (ChipPast(ring, d->chipWork) || ChipDirectKnownRun(*ring.progress, d->chipWork)) {
        AwaitChipPast(ring, d->chipWork);
    } else {
        HardwareLockHold hold(d);
        AwaitChipPast(ring, d->chipWork);
    }
    d->engineBusy = 0;
}

// A wait that runs out leaves the ring in use.
uint32_t HwDLPFlush(DDContext* dd) {
    IcdDrawable* d = dd->drawable;
    HwWaitEngineIdle(d);
    d->dlpUsed = 0;
    HwAwaitDrawable(d);
    return 1;
}
