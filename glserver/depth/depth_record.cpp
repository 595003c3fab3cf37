// The depth buffer record: its three initialisers, pick, fetch, clear, resize and move.
// The memory belongs to the drawable; the record only points at it.

#include <cstddef>

#include "backend.h"
#include "buffers.h"
#include "depth_convert.h"
#include "depth_internal.h"
#include "drawable.h"


// The depth record keeps the common head under its own names; resize treats it as a head.
static_assert(offsetof(IcdDepthBuffer, kind) == offsetof(IcdBufferHead, kind) &&
                  offsetof(IcdDepthBuffer, context) == offsetof(IcdBufferHead, owner) &&
                  offsetof(IcdDepthBuffer, width) == offsetof(IcdBufferHead, width) &&
                  offsetof(IcdDepthBuffer, height) == offsetof(IcdBufferHead, height) &&
                  offsetof(IcdDepthBuffer, depthBits) == offsetof(IcdBufferHead, elementBits) &&
                  offsetof(IcdDepthBuffer, base) == offsetof(IcdBufferHead, base) &&
                  offsetof(IcdDepthBuffer, rawBlock) == offsetof(IcdBufferHead, rawBase) &&
                  offsetof(IcdDepthBuffer, allocatedBytes) == offsetof(IcdBufferHead, allocSize) &&
                  offsetof(IcdDepthBuffer, elementSize) == offsetof(IcdBufferHead, elementSize) &&
                  offsetof(IcdDepthBuffer, outerWidth) == offsetof(IcdBufferHead, outerWidth) &&
                  offsetof(IcdDepthBuffer, xBias) == offsetof(IcdBufferHead, xOrigin) &&
                  offsetof(IcdDepthBuffer, yBias) == offsetof(IcdBufferHead, yOrigin),
              "the depth record begins with the buffer record head");

namespace {

// Word indices of the client-visible depth description (the record's layout on the
// client's side: byte offsets 0, 16, 32, 52 and 56).
enum { kDescKind = 0, kDescDepthBits = 4, kDescElementSize = 8, kDescWriteMask = 13, kDescMaxValue = 14 };

struct DepthFormat {
    int32_t depthBits;
    int32_t elementSize;
    uint32_t writeMask;
    uint32_t maxValue;
    DBPickProc pick;
    DBClearProc clear;
    DBFetchProc fetch;
    CBSpanProc testSpan;
    CBStippledSpanProc stippledTestSpan;
    DBStoreProc store;
};

const DepthFormat kDepth16 = {16, 2, 0xFFFFu, DEPTH_MAX_16, Pick16, Clear16, Fetch16,
                              DepthTestSpan16, StippleDepthTestSpan16, Store16ALWAYS};
const DepthFormat kDepth24 = {24, 4, 0xFFFFFFFFu, DEPTH_MAX_24, Pick32, Clear32, Fetch32,
                              DepthTestSpan32, StippleDepthTestSpan32, StoreALWAYS};
const DepthFormat kDepth32 = {32, 4, 0xFFFFFFFFu, DEPTH_MAX_32, Pick32, Clear32, Fetch32,
                              DepthTestSpan32, StippleDepthTestSpan32, StoreALWAYS};

// Size, base, bias and the picked store are left to the drawable binding and to pick.
void InitDepth(DDContext* dd, IcdDepthBuffer* db, uint32_t* desc, const DepthFormat& f) {
    db->kind = ICD_BUFFER_DEPTH;
    db->context = dd;
    db->depthBits = f.depthBits;
    db->elementSize = f.elementSize;
    db->writeMask = f.writeMask;
    db->maxValue = f.maxValue;
    db->pick = f.pick;
    db->resize = Resize;
    db->move = Move;
    db->testSpan = f.testSpan;
    db->stippledTestSpan = f.stippledTestSpan;
    db->clear = f.clear;
    db->store = f.store;
    db->fetch = f.fetch;

    desc[kDescKind] = ICD_BUFFER_DEPTH;
    desc[kDescDepthBits] = (uint32_t)f.depthBits;
    desc[kDescElementSize] = (uint32_t)f.elementSize;
    desc[kDescWriteMask] = f.writeMask;
    desc[kDescMaxValue] = f.maxValue;
}

template <const DBStoreProc* Table>
void PickStore(DDContext* dd, IcdDepthBuffer* db) {
    db->pickedStore = Table[depth::FunctionIndex(dd, db) + (depth::WritesOn(dd) ? 0u : 8u)];
}

// A position outside the buffer's memory (or a buffer without memory) fetches 0: the
// pixel code reads whatever rectangle the client names.
template <typename T>
uint32_t FetchElement(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y) {
    const int64_t column = (int64_t)x - dd->windowBiasX, row = (int64_t)y - dd->windowBiasY;
    if (!db->base || column < 0 || row < 0 || column >= db->width || row >= db->height) return 0;
    WaitForEngineIfBusy(dd->drawable);
    return *DepthElement<T>(dd, db, x, y);
}

template <typename T>
void ClearBox(DDContext* dd, IcdDepthBuffer* db) {
    const T value = (T)DepthClearValue(dd, db);
    if (!depth::WritesOn(dd)) return;
    const int32_t x0 = dd->clipBox[0], y1 = dd->clipBox[3];
    const int32_t w = dd->clipBox[2] - x0;
    const int32_t h = y1 - dd->clipBox[1];
    if (w <= 0 || h <= 0) return;

    IcdDrawable* drawable = dd->drawable;
    if (drawable && drawable->HWAccel && gHwBackend.clearDepthBuffer(dd, drawable, w, h, value)) return;

    // The box's top-left element; rows run top-down in memory.
    T* row = DepthElement<T>(dd, db, x0, y1 - 1);
    WaitForEngineIfBusy(drawable);
    __glDDFillRows(row, db->outerWidth, w, h, sizeof(T), value);
}

}  // namespace

uint32_t depth::PickedFunctionIndex(const IcdDepthBuffer* db) {
    for (uint32_t slot = 0; slot < 16; ++slot)
        if (db->pickedStore == Store32Procs[slot] || db->pickedStore == Store16Procs[slot]) return slot & 7u;
    return GL_LESS - GL_NEVER;
}

void __glDDInitDepth16(DDContext* dd, IcdDepthBuffer* db, uint32_t* clientDescription) {
    InitDepth(dd, db, clientDescription, kDepth16);
}
void __glDDInitDepth24(DDContext* dd, IcdDepthBuffer* db, uint32_t* clientDescription) {
    InitDepth(dd, db, clientDescription, kDepth24);
}
void __glDDInitDepth32(DDContext* dd, IcdDepthBuffer* db, uint32_t* clientDescription) {
    InitDepth(dd, db, clientDescription, kDepth32);
}

void Pick32(DDContext* dd, IcdDepthBuffer* db) { PickStore<Store32Procs>(dd, db); }
void Pick16(DDContext* dd, IcdDepthBuffer* db) { PickStore<Store16Procs>(dd, db); }

uint32_t Fetch32(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y) { return FetchElement<uint32_t>(dd, db, x, y); }
uint32_t Fetch16(DDContext* dd, IcdDepthBuffer* db, int32_t x, int32_t y) { return FetchElement<uint16_t>(dd, db, x, y); }

// The clear depth is stored as the client sent it; a value outside [0, 1] (or NaN) is
// brought into range here, where it becomes an element value.
uint32_t DepthClearValue(const DDContext* dd, const IcdDepthBuffer* db) {
    return DepthFromDouble((double)db->maxValue * dd->depthState.depthClear, db->maxValue);
}

void Clear32(DDContext* dd, IcdDepthBuffer* db) { ClearBox<uint32_t>(dd, db); }
void Clear16(DDContext* dd, IcdDepthBuffer* db) { ClearBox<uint16_t>(dd, db); }

void Resize(DDContext* dd, IcdDepthBuffer* db, int32_t width, int32_t height) {
    __glDDResizeBuffer(dd, reinterpret_cast<IcdBufferHead*>(db), width, height);
    // The width the resize recorded: a failed allocation must not leave a pitch that
    // claims memory the record does not have.
    db->outerWidth = db->width;
}

void Move(DDContext*, IcdDepthBuffer*, int32_t, int32_t) {}
