// The batch run of the Windows 95 build: the batch lies in the calling process, which is
// the server's own; the thread record names it for the query decoders.

#include "backend.h"
#include "drv/vx4_ring.h"
#include "server.h"

uint32_t glsrvsbAttention(const IcdCommandBlock* block) {
    IcdContext* gc = __gl;
    DDContext* dd = DDOf(gc);
    IcdThreadRecord* thread = GetThreadRecord();
    // Without a context bound to a drawable there is nothing to run the batch against.
    if (!dd || !thread) return 1;
    // The header's words are read as words and the messages hold doubles: a batch that is
    // not on an 8-byte boundary is none the client writes.
    auto* header = reinterpret_cast<IcdBatchHeader*>(block->operand1);
    if (!header || (reinterpret_cast<uintptr_t>(header) & 7)) return 0;
    const uint32_t hwAccel = DrawableHWAccel(dd->drawable);

    thread->currentBatch = header;
    uint8_t* const batch = reinterpret_cast<uint8_t*>(header);
    // A first message outside the batch, or off its boundary, runs like an empty batch.
    const uint32_t first = header->firstMessage;
    uint8_t* msg = batch + (first <= ICD_BATCH_BYTES && (first & 7) == 0 ? first : ICD_BATCH_BYTES);

    // A wait on the chip that runs out ends the batch with 0: the ring keeps only what the
    // chip was given and the lock is released (the set-up releases it when it throws).
    // Software procedures that reach the screen hold it from their first access to here.
    BatchScreenScope screen;
    bool owned = false;
    try {
        if (hwAccel) {
            gHwBackend.beginBatch(dd);
            owned = true;
        }
        __glDDUpdateDrawableInfo(dd, header);
        bool cut;
        glsrvRunMessages(glSrvSbProcTable, msg, batch + ICD_BATCH_BYTES, &cut);
        if (owned) {
            gHwBackend.endBatch(dd);
            owned = false;
        }
    } catch (const ChipTimeout&) {
        if (owned) gHwBackend.abortBatch(dd);
        return 0;
    }
    return 1;
}
