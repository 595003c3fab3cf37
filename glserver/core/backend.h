// The hardware back end as the rest of the server sees it: one record of operations,
// filled by the back end the server is built with. The software side decides nothing
// about the chip; it calls these operations at fixed points (validation, the batch, the
// processor's access to board memory, swaps, clears, buffer memory). An operation that
// can decline answers 0, and the caller then takes its software road.
#pragma once

#include "drawable.h"
#include "drv/vx4_ring.h"
#include "icd/icd_context.h"

struct IcdWindow;

struct HwBackendOps {
    // ---- validation ------------------------------------------------------------------------
    // The chip's part of the point, line and triangle pickers: run after the software
    // procedures are in the slots, each installs the chip's emitter where the chip can
    // draw the primitive with the current state and leaves the slots alone otherwise.
    DDContextProc pickPoints;
    DDContextProc pickLines;
    DDContextProc pickTriangles;
    // A texture image changed while texturing is on: empties the drawable's texture block
    // and, when the chip can hold the current texture, loads it into board memory.
    DDContextProc downloadTexture;
    // The end of validation on a drawable drawn by the chip: the chip's state words, and
    // the flush and finish slots when the display list asks for its own flush.
    DDContextProc loadState;

    // ---- the batch --------------------------------------------------------------------------
    // Around the messages of a batch on a drawable drawn by the chip: the set-up takes the
    // hardware lock and loads the context's state into the chip, the restore gives the
    // chip back to the display driver and releases the lock.
    DDContextProc beginBatch;
    DDContextProc endBatch;
    // In place of endBatch when a wait on the chip ran out (ChipTimeout, drv/vx4_ring.h):
    // drops what the chip was never given and releases the lock.
    DDContextProc abortBatch;

    // ---- the processor in board memory ------------------------------------------------------
    // Waits until the chip is past the work handed over for the drawable (chipWork).
    void (*awaitDrawable)(IcdDrawable* drawable);
    // The screen pixel at screen position (x, y), read past the engine.
    uint32_t (*readPixel)(IcdDrawable* drawable, int32_t x, int32_t y);

    // ---- the 2D engine: 1 when done, 0 when software must do it ----------------------------
    // The swap throws ChipTimeout when a wait on the chip ran out (the ring reset, the lock
    // given back), or when the frame it would show was cut short by a reset (hw_ring.h): the
    // swap is refused, not left to the processor.
    uint32_t (*swapBuffers)(IcdWindow* window, IcdDrawable* drawable);
    uint32_t (*clearFrontBuffer)(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height,
                                 const float* color);
    uint32_t (*clearBackBuffer)(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height,
                                const float* color);
    uint32_t (*clearDepthBuffer)(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, uint32_t value);

    // ---- off-screen memory ------------------------------------------------------------------
    // The back or depth block of `size` bytes: its linear address, or 0.
    uint8_t* (*getBackBuffer)(IcdDrawable* drawable, uint32_t size);
    uint8_t* (*getDepthBuffer)(IcdDrawable* drawable, uint32_t size);
    // Wait for the engine and give the drawable's blocks (back and depth; textures) back.
    void (*freeBuffers)(IcdDrawable* drawable);
    uint32_t (*freeTextures)(IcdDrawable* drawable);
};

// The back end of this build.
extern const HwBackendOps gHwBackend;

// The engine-busy rule: before the processor touches board memory for a drawable, wait
// until the chip is past the work handed over for it. The test is inline: most accesses
// find it past. `engineBusy` stays set after a wait on the chip ran out (the chip keeps
// what it was handed), so the next access waits again (for the grace while the chip is
// given up) and a wait that runs out throws ChipTimeout, which the batch or swap answers.
inline void WaitForEngineIfBusy(IcdDrawable* drawable) {
    if (drawable && drawable->engineBusy) gHwBackend.awaitDrawable(drawable);
}
