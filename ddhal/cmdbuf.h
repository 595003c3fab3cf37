// The command ring as this driver writes it: the ring of four display-list buffers that the
// display driver set up, described by DriverSharedData words 504-513, shared with the
// display driver and the OpenGL server.
//
// Writing packets: reserve room for the operation, put the packets, kick.
//     CmdReserve(32);
//     CmdPut(DdHeader(REG_CMD_2D, REG_2D_DST_XY), 10, 10);
//     CmdKick();
#pragma once

#include <cstring>

#include "ddhal.h"
#include "drv/vx4_ring.h"

// The tail words a kick writes past the last packet (+8 to +31) must stay inside the buffer:
// a reservation leaves this much room beyond what it asks for.
inline constexpr uint32_t kRingSlack = 32;
inline constexpr uint32_t kPacketBytes = 16;

inline DlpControl& Ring() { return gDD.shared->ring; }
// The chip as this driver's waits see it: every list this driver hands over is numbered in
// the ring's record.
inline ChipRing DriverChipRing() { return ChipRing{gDD.registers, &gDD.shared->ringProgress}; }

// Makes sure `bytes` more bytes (and the slack) fit the current buffer, switching to the
// next buffer when they do not; returns the linear write address. Never asks for more than
// a buffer holds: a longer operation goes out in several kicks (CmdContinue).
uintptr_t CmdReserve(uint32_t bytes);
// Hands everything written since the last kick to the chip.
void CmdKick();
// Within an operation: room for `bytes` more, kicking what the operation wrote so far first
// when the buffer is too full for them.
void CmdContinue(uint32_t bytes);
// The hand-over of a kick (tail words, pending start, REG_DLP_END), with or without the flip
// wait; the caller has checked for the engine.
void CmdHandOver(bool flipWait);
// Inside a Direct3D batch: hands what was written to the chip (no flip wait, no tail words)
// and always goes on in the next buffer.
void CmdRefill();

// After a wait on the chip ran out: what was written and never handed over is dropped and
// the write position goes back to what the chip was last given.
void CmdRingReset();

// A callback as the runtime calls it: a wait on the chip that runs out (ChipTimeout, thrown
// by the waits of drv/vx4_ring.h and this driver's own) ends the call with the ring reset
// and DDERR_GENERIC, so that a wedged chip never holds the caller. Installed in the
// callback tables as &ChipGuarded<&Callback>.
template <class Data>
Data* CallbackRecord(DWORD(WINAPI*)(Data*));
template <auto Callback>
DWORD WINAPI ChipGuarded(decltype(CallbackRecord(Callback)) d) {
    try {
        return Callback(d);
    } catch (const ChipTimeout&) {
        CmdRingReset();
        if constexpr (requires { d->ddRVal; })
            d->ddRVal = DDERR_GENERIC;
        else
            d->ddrval = DDERR_GENERIC;
        return DDHAL_DRIVER_HANDLED;
    }
}

// Runs `wait`, a wait on the chip, then `then`. What a callback destroys the runtime frees
// whatever the callback answers, so `then`, which forgets it, runs too when the wait runs
// out, before the ChipTimeout goes on to the callback's guard.
template <class Wait, class Then>
void AfterWait(Wait&& wait, Then&& then) {
    try {
        wait();
    } catch (const ChipTimeout&) {
        then();
        throw;
    }
    then();
}

// REG_BUSY_COUNT reads all ones: no engine answers, and nothing waits for it.
bool NoEngine();
// 1 while the engine has work (never without an engine).
bool EngineBusy();
void WaitEngineIdle();
// Before board memory the chip may still read is written again (a texture's copy, its mip
// levels): waits until the chip is past the work handed over so far (every operation of this
// driver hands over what it wrote; work handed over later is not waited for); throws
// ChipTimeout when it never gets there.
void AwaitDrawsHandedOver();

// One packet at the write position. Values past the header's count are written 0.
inline void CmdPut(uint32_t header, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    const DlpPacket p = {header, {a, b, c}};
    std::memcpy(reinterpret_cast<void*>(gDD.cmdWritePtr), &p, sizeof p);
    gDD.cmdWritePtr += kPacketBytes;
    gDD.cmdBytesLeft -= kPacketBytes;
}
// A two-register packet whose third data word keeps what the buffer held there.
inline void CmdPutTwo(uint32_t header, uint32_t a, uint32_t b) {
    const uint32_t words[3] = {header, a, b};
    std::memcpy(reinterpret_cast<void*>(gDD.cmdWritePtr), words, sizeof words);
    gDD.cmdWritePtr += kPacketBytes;
    gDD.cmdBytesLeft -= kPacketBytes;
}
inline void CmdPutFloats(uint32_t header, float a, float b, float c) {
    CmdPut(header, FloatWord(a), FloatWord(b), FloatWord(c));
}
