// The fragment store procedures and their picker.

#include "icd/gl_enums.h"
#include "soft/store_procs.h"

#include "soft/alpha_test.h"
#include "icd/gl_enums.h"

namespace {

template <bool A, bool S, bool D, int Column>
void FragmentStore(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    const int32_t x = frag->x, y = frag->y;
    if (x < dd->clipBox[0] || x >= dd->clipBox[2] || y < dd->clipBox[1] || y >= dd->clipBox[3]) return;
    if (A) {
        const uint8_t* table = dd->frontColorBuffer.alphaTestTable;
        if (!table || !table[AlphaTestIndex(dd, frag->color[3])]) return;
    }
    IcdStencilBuffer* sb = &dd->stencilBuffer;
    if (S && !sb->testFunc(dd, sb, x, y)) {
        sb->failOp(dd, sb, x, y);
        return;
    }
    if (D) {
        IcdDepthBuffer* db = &dd->depthBuffer;
        if (!db->pickedStore(dd, db, x, y, frag->z)) {
            if (S) sb->passDepthFailOp(dd, sb, x, y);
            return;
        }
    }
    // Without a depth test the fragment counts as passing it.
    if (S) sb->depthPassOp(dd, sb, x, y);
    if (Column == STORE_BOTH) {
        dd->backBuffer->store(dd, dd->backBuffer, frag);
        dd->frontBuffer->store(dd, dd->frontBuffer, frag);
    } else if (Column == STORE_CURRENT) {
        cb->store(dd, cb, frag);
    }
}

} // namespace

#define STORE_DEFINE(T, A, S, D)                                                                                   \
    void Store_##T##_BOTH(DDContext* dd, IcdColorBuffer* cb, IcdFragment* f) {                                    \
        FragmentStore<A, S, D, STORE_BOTH>(dd, cb, f);                                                             \
    }                                                                                                              \
    void Store_##T##_CURRENT(DDContext* dd, IcdColorBuffer* cb, IcdFragment* f) {                                 \
        FragmentStore<A, S, D, STORE_CURRENT>(dd, cb, f);                                                          \
    }                                                                                                              \
    void Store_##T##_NONE(DDContext* dd, IcdColorBuffer* cb, IcdFragment* f) {                                    \
        FragmentStore<A, S, D, STORE_NONE>(dd, cb, f);                                                             \
    }
STORE_DEFINE(A, true, false, false)
STORE_DEFINE(S, false, true, false)
STORE_DEFINE(AS, true, true, false)
STORE_DEFINE(D, false, false, true)
STORE_DEFINE(AD, true, false, true)
STORE_DEFINE(SD, false, true, true)
STORE_DEFINE(ASD, true, true, true)
#undef STORE_DEFINE

void Store_BOTH(DDContext* dd, IcdColorBuffer* cb, IcdFragment* f) {
    FragmentStore<false, false, false, STORE_BOTH>(dd, cb, f);
}

void Store_NOP(DDContext*, IcdColorBuffer*, IcdFragment*) {}

const DDFragmentProc storeProcs[8][3] = {
    {Store_BOTH, nullptr, Store_NOP},
    {Store_A_BOTH, Store_A_CURRENT, Store_NOP},
    {Store_S_BOTH, Store_S_CURRENT, Store_S_NONE},
    {Store_AS_BOTH, Store_AS_CURRENT, Store_AS_NONE},
    {Store_D_BOTH, Store_D_CURRENT, Store_D_NONE},
    {Store_AD_BOTH, Store_AD_CURRENT, Store_AD_NONE},
    {Store_SD_BOTH, Store_SD_CURRENT, Store_SD_NONE},
    {Store_ASD_BOTH, Store_ASD_CURRENT, Store_ASD_NONE},
};

void __glDDGenericPickStoreProcs(DDContext* dd) {
    int row = 0;
    if ((dd->enableFlags & ENABLE_ALPHA_TEST) && dd->rgbaMode) row += 1;
    if (dd->hasStencilBuffer && (dd->enableFlags & ENABLE_STENCIL_TEST)) row += 2;
    if (dd->hasDepthBuffer && (dd->enableFlags & ENABLE_DEPTH_TEST)) row += 4;

    int column;
    switch (dd->rasterState.drawBufferMode) {
    case GL_NONE:
    // There are no right buffers: drawing into one draws nothing.
    case GL_FRONT_RIGHT:
    case GL_BACK_RIGHT:
    case GL_RIGHT: column = STORE_NONE; break;
    // The left buffers are the only ones: they stand for FRONT and BACK. A format without
    // a back buffer has nothing to draw into for BACK.
    case GL_FRONT_LEFT:
    case GL_LEFT:
    case GL_FRONT: column = STORE_CURRENT; break;
    case GL_BACK_LEFT:
    case GL_BACK: column = dd->doubleBuffered ? STORE_CURRENT : STORE_NONE; break;
    case GL_FRONT_AND_BACK: column = dd->doubleBuffered ? STORE_BOTH : STORE_CURRENT; break;
    default:
        // Any other value draws into the buffer the buffer picker left, as the span stages
        // do; the procedure left in the slot could run tests the state no longer builds
        // tables for.
        column = STORE_CURRENT;
        break;
    }
    if (column == STORE_CURRENT) {
        // A record with nothing to store through takes no colour; the tests and their
        // operations still run.
        IcdColorBuffer* cb = dd->drawBuffer;
        if (!cb || !cb->store) {
            column = STORE_NONE;
        } else if (row == 0) {
            dd->fragmentStore = cb->store; // nothing to test: the buffer's own store, no wrapper
            return;
        }
    }
    dd->fragmentStore = storeProcs[row][column];
}
