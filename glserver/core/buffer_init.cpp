// The colour, stencil and accumulation records as context creation fills them. The
// records' drawing procedures (spans, stores, clears, the accumulation operations) are
// stand-ins that record their calls. The initialisers are weak: the software layer of
// each record defines its own, with the real procedures, and that one is linked instead.

#include "buffers.h"
#include "pending.h"

// A stand-in that records its call under the record's namespace and name.
#define PENDING_RECORD_PROC(name, ...) \
    void name(__VA_ARGS__) { RecordPending(PENDING_NS #name, {}); }

// ---- colour records ----------------------------------------------------------------------------
#define PENDING_NS "colorbuf::"
namespace colorbuf {
PENDING_RECORD_PROC(PickRGB, DDContext*, IcdColorBuffer*)
PENDING_RECORD_PROC(PickCI, DDContext*, IcdColorBuffer*)
#define COLOR_PROCS(Suffix)                                                          \
    PENDING_RECORD_PROC(Fetch##Suffix, DDContext*, IcdColorBuffer*, int32_t, int32_t, float*) \
    PENDING_RECORD_PROC(Store##Suffix, DDContext*, IcdColorBuffer*, IcdFragment*)   \
    PENDING_RECORD_PROC(Clear##Suffix, DDContext*, IcdColorBuffer*)
COLOR_PROCS(RGB8DIB)
COLOR_PROCS(RGBDIB)
COLOR_PROCS(RGB8Display)
COLOR_PROCS(RGBDisplay)
COLOR_PROCS(CI8DIB)
COLOR_PROCS(CI8Display)
#undef COLOR_PROCS

// A colour record follows the drawable's size; nothing moves.
void ResizeRGB(DDContext*, IcdColorBuffer* cb, int32_t width, int32_t height) {
    cb->head.width = width;
    cb->head.height = height;
    cb->head.outerWidth = width;
}
void MoveRGB(DDContext*, IcdColorBuffer*, int32_t, int32_t) {}
void ResizeCI(DDContext* dd, IcdColorBuffer* cb, int32_t width, int32_t height) { ResizeRGB(dd, cb, width, height); }
void MoveCI(DDContext*, IcdColorBuffer*, int32_t, int32_t) {}
} // namespace colorbuf

__attribute__((weak)) void __glDrvInitRGB(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd) {
    using namespace colorbuf;
    __glDDInitGenericCB(dd, cb);
    cb->head.kind = ICD_BUFFER_RGBA;
    cb->redMax = (1 << pfd->cRedBits) - 1;
    cb->greenMax = (1 << pfd->cGreenBits) - 1;
    cb->blueMax = (1 << pfd->cBlueBits) - 1;
    cb->alphaMax = pfd->cAlphaBits ? (1 << pfd->cAlphaBits) - 1 : 255;
    cb->redScale = (float)cb->redMax;
    cb->greenScale = (float)cb->greenMax;
    cb->blueScale = (float)cb->blueMax;
    cb->alphaScale = (float)cb->alphaMax;
    cb->colorMaxInt[0] = cb->redMax;
    cb->colorMaxInt[1] = cb->greenMax;
    cb->colorMaxInt[2] = cb->blueMax;
    cb->colorMaxInt[3] = cb->alphaMax;
    cb->indexWriteMask = 255;
    cb->pick = PickRGB;
    cb->resize = ResizeRGB;
    cb->move = MoveRGB;

    const bool back = cb == dd->backBuffer;
    const bool eight = pfd->cColorBits == 8;
    if (back) {
        cb->fetch = eight ? FetchRGB8DIB : FetchRGBDIB;
        cb->store = eight ? StoreRGB8DIB : StoreRGBDIB;
        cb->clear = eight ? ClearRGB8DIB : ClearRGBDIB;
    } else {
        cb->fetch = eight ? FetchRGB8Display : FetchRGBDisplay;
        cb->store = eight ? StoreRGB8Display : StoreRGBDisplay;
        cb->clear = eight ? ClearRGB8Display : ClearRGBDisplay;
    }
    cb->readColor = cb->fetch;
}

__attribute__((weak)) void __glDrvInitCI(DDContext* dd, IcdColorBuffer* cb, const PIXELFORMATDESCRIPTOR* pfd) {
    using namespace colorbuf;
    __glDDInitGenericCB(dd, cb);
    cb->head.kind = ICD_BUFFER_CI;
    cb->redMax = pfd->cColorBits < 32 ? (int32_t)((1u << pfd->cColorBits) - 1) : (int32_t)0xFFFFFFFFu;
    cb->redScale = cb->greenScale = cb->blueScale = cb->alphaScale = 1.0f;
    cb->indexWriteMask = (uint32_t)cb->redMax;
    cb->pick = PickCI;
    cb->resize = ResizeCI;
    cb->move = MoveCI;
    if (cb == dd->backBuffer) {
        cb->fetch = FetchCI8DIB;
        cb->store = StoreCI8DIB;
        cb->clear = ClearCI8DIB;
    } else {
        cb->fetch = FetchCI8Display;
        cb->store = StoreCI8Display;
        cb->clear = ClearCI8Display;
    }
    cb->readColor = cb->fetch;
}

// ---- stencil record ------------------------------------------------------------------------------
#undef PENDING_NS
#define PENDING_NS "stencil8::"
namespace stencil8 {
void Pick(DDContext*, IcdStencilBuffer*) {}
void Resize(DDContext* dd, IcdStencilBuffer* sb, int32_t width, int32_t height) {
    __glDDResizeBuffer(dd, &sb->head, width, height);
    sb->head.outerWidth = width;
}
void Move(DDContext*, IcdStencilBuffer*, int32_t, int32_t) {}
PENDING_RECORD_PROC(Store, DDContext*, IcdStencilBuffer*, int32_t, int32_t, uint32_t)
uint32_t Fetch(DDContext*, IcdStencilBuffer*, int32_t, int32_t) {
    RecordPending("stencil8::Fetch", {});
    return 0;
}
uint8_t TestFunc(DDContext*, IcdStencilBuffer*, int32_t, int32_t) {
    RecordPending("stencil8::TestFunc", {});
    return 1;
}
PENDING_RECORD_PROC(FailOp, DDContext*, IcdStencilBuffer*, int32_t, int32_t)
PENDING_RECORD_PROC(PassDepthFailOp, DDContext*, IcdStencilBuffer*, int32_t, int32_t)
PENDING_RECORD_PROC(DepthPassOp, DDContext*, IcdStencilBuffer*, int32_t, int32_t)
#define SPAN_PROCS(Name)                                                                       \
    PENDING_RECORD_PROC(Name, DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t)      \
    PENDING_RECORD_PROC(Stipple##Name, DDContext*, IcdColorBuffer*, IcdSpan*, IcdShade*, int32_t, uint32_t*)
SPAN_PROCS(TestSpan)
SPAN_PROCS(FailSpan)
SPAN_PROCS(PassDepthFailSpan)
SPAN_PROCS(DepthPassSpan)
#undef SPAN_PROCS
PENDING_RECORD_PROC(Clear, DDContext*, IcdStencilBuffer*)
} // namespace stencil8

__attribute__((weak)) void __glDDInitStencil8(DDContext* dd, IcdStencilBuffer* sb) {
    using namespace stencil8;
    sb->head.kind = ICD_BUFFER_STENCIL;
    sb->head.owner = dd;
    sb->head.elementSize = 1;
    sb->pick = Pick;
    sb->resize = Resize;
    sb->move = Move;
    sb->store = Store;
    sb->fetch = Fetch;
    sb->testFunc = TestFunc;
    sb->failOp = FailOp;
    sb->passDepthFailOp = PassDepthFailOp;
    sb->depthPassOp = DepthPassOp;
    sb->testSpan = TestSpan;
    sb->failSpan = FailSpan;
    sb->passDepthFailSpan = PassDepthFailSpan;
    sb->depthPassSpan = DepthPassSpan;
    sb->stippledTestSpan = StippleTestSpan;
    sb->stippledFailSpan = StippleFailSpan;
    sb->stippledPassDepthFailSpan = StipplePassDepthFailSpan;
    sb->stippledDepthPassSpan = StippleDepthPassSpan;
    sb->clear = Clear;
}

// ---- accumulation record --------------------------------------------------------------------------
#undef PENDING_NS
#define PENDING_NS "accum64::"
namespace accum64 {
PENDING_RECORD_PROC(Pick, DDContext*, IcdAccumBuffer*)
void Resize(DDContext* dd, IcdAccumBuffer* ab, int32_t width, int32_t height) {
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

__attribute__((weak)) void __glDDInitAccum64(DDContext* dd, IcdAccumBuffer* ab) {
    using namespace accum64;
    ab->head.kind = ICD_BUFFER_ACCUM;
    ab->head.owner = dd;
    ab->head.elementSize = 8;
    if (!dd->colorIndexMode) {
        const IcdColorBuffer& front = dd->frontColorBuffer;
        const float scales[4] = {front.redScale, front.greenScale, front.blueScale, front.alphaScale};
        for (int i = 0; i < 4; ++i) {
            ab->accumScale[i] = 32767.0f / scales[i];
            ab->oneOverAccumScale[i] = 1.0f / ab->accumScale[i];
        }
    }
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
