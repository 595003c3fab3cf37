// The colour-index and accumulation records as context creation fills them. Their
// drawing procedures (stores, clears, the accumulation operations) are stand-ins that
// record their calls until the colour-index and accumulation code is built.

#include "buffers.h"
#include "pending.h"

// A stand-in that records its call under the record's namespace and name.
#define PENDING_RECORD_PROC(name, ...) \
    void name(__VA_ARGS__) { RecordPending(PENDING_NS #name, {}); }

// ---- colour records ----------------------------------------------------------------------------
#define PENDING_NS "colorbuf::"
namespace colorbuf {
PENDING_RECORD_PROC(PickCI, DDContext*, IcdColorBuffer*)
#define COLOR_PROCS(Suffix)                                                          \
    PENDING_RECORD_PROC(Fetch##Suffix, DDContext*, IcdColorBuffer*, int32_t, int32_t, float*) \
    PENDING_RECORD_PROC(Store##Suffix, DDContext*, IcdColorBuffer*, IcdFragment*)   \
    PENDING_RECORD_PROC(Clear##Suffix, DDContext*, IcdColorBuffer*)
COLOR_PROCS(CI8DIB)
COLOR_PROCS(CI8Display)
#undef COLOR_PROCS

// A colour record follows the drawable's size; nothing moves.
void ResizeCI(DDContext*, IcdColorBuffer* cb, int32_t width, int32_t height) {
    cb->head.width = width;
    cb->head.height = height;
    // __glDDBindDrawableMemory passes outerWidth as the row width when it takes drawable memory,
    // so it has to track width.
    cb->head.outerWidth = width;
}
void MoveCI(DDContext*, IcdColorBuffer*, int32_t, int32_t) {}
} // namespace colorbuf

void __glDrvInitCI(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd) {
    using namespace colorbuf;
    __glDDInitGenericCB(dd, cb);
    cb->head.kind = ICD_BUFFER_CI;
    // The shift is undefined at 32 bits or more, so that case takes all ones; otherwise the
    // maximum index is 2^bits − 1, e.g. 8 colour bits give (1 << 8) − 1 = 255.
    cb->redMax = pfd->cColorBits < 32 ? (int32_t)((1u << pfd->cColorBits) - 1) : (int32_t)0xFFFFFFFFu;
    cb->redScale = cb->greenScale = cb->blueScale = cb->alphaScale = 1.0f;
    // Writes may touch every index bit the format has, e.g. 255 for 8 bits.
    cb->indexWriteMask = (uint32_t)cb->redMax;
    cb->pick = PickCI;
    cb->resize = ResizeCI;
    cb->move = MoveCI;
    // The pointer test depends on BindBufferRecords having set dd->backBuffer first. The front
    // record, and every record of a single-buffered context, gets the display procedures.
    if (cb == dd->backBuffer) {
        cb->fetch = FetchCI8DIB;
        cb->store = StoreCI8DIB;
        cb->clear = ClearCI8DIB;
    } else {
        cb->fetch = FetchCI8Display;
        cb->store = StoreCI8Display;
        cb->clear = ClearCI8Display;
    }
    // Colour reads go through the same procedure as fetches.
    cb->readColor = cb->fetch;
}

// ---- accumulation record --------------------------------------------------------------------------
#undef PENDING_NS
#define PENDING_NS "accum64::"
namespace accum64 {
PENDING_RECORD_PROC(Pick, DDContext*, IcdAccumBuffer*)
void Resize(DDContext* dd, IcdAccumBuffer* ab, int32_t width, int32_t height) {
    // Growth and failure follow __glDDResizeBuffer, using the 8-byte element size set at init. The
    // outer width is set even when memory could not be had.
    __glDDResizeBuffer(dd, &ab->head, width, height);
    ab->head.outerWidth = width;
}
void Move(DDContext*, IcdAccumBuffer*, int32_t, int32_t) {}
PENDING_RECORD_PROC(Clear, DDContext*, IcdAccumBuffer*)
PENDING_RECORD_PROC(Accumulate, DDContext*, IcdAccumBuffer*, float)
PENDING_RECORD_PROC(Load, DDContext*, IcdAccumBuffer*, float)
PENDING_RECORD_PROC(Return, DDContext*, IcdAccumBuffer*, float)
PENDING_RECORD_PROC(Mult, DDContext*, IcdAccumBuffer*, float)
PENDING_RECORD_PROC(Add, DDContext*, IcdAccumBuffer*, float)
} // namespace accum64

void __glDDInitAccum64(DDContext* dd, IcdAccumBuffer* ab) {
    using namespace accum64;
    ab->head.kind = ICD_BUFFER_ACCUM;
    ab->head.owner = dd;
    // Resize computes its memory from this size, e.g. 100×50 needs (5000 + 1) × 8 − 1 = 40007
    // bytes.
    ab->head.elementSize = 8;
    // In colour-index mode the scales keep whatever the record held.
    if (!dd->colorIndexMode) {
        const IcdColorBuffer& front = dd->frontColorBuffer;
        const float scales[4] = {front.redScale, front.greenScale, front.blueScale, front.alphaScale};
        for (int i = 0; i < 4; ++i) {
            // This reads the front colour record's scales, so the colour records must be
            // initialised first. For example, a scale of 255 gives 32767 / 255 ≈ 128.5, and its
            // reciprocal is ≈ 0.00778.
            ab->accumScale[i] = 32767.0f / scales[i];
            ab->oneOverAccumScale[i] = 1.0f / ab->accumScale[i];
        }
    }
    // Every procedure installed here only records its call, except Resize and Move.
    ab->pick = Pick;
    ab->resize = Resize;
    ab->move = Move;
    ab->clear = Clear;
    ab->accumOp = Accumulate;
    ab->loadOp = Load;
    ab->returnOp = Return;
    ab->multOp = Mult;
    ab->addOp = Add;
}
