// The fragment store procedures: the picker's table and the order of the tests, with
// stand-in depth and colour procedures that record what reaches them.

#include <string>

#include "color_fixture.h"

namespace {

using colortest::Buffers;

std::vector<std::string> gLog;
uint8_t gDepthResult = 1;

// Logs the x and z it receives, so a test can check which fragment reached the depth stage.
uint8_t DepthStore(DDContext*, IcdDepthBuffer*, int32_t x, int32_t, uint32_t z) {
    gLog.push_back("depth " + std::to_string(x) + " z " + std::to_string(z));
    return gDepthResult;
}
void BackStore(DDContext*, IcdColorBuffer*, IcdFragment* f) { gLog.push_back("back " + std::to_string(f->x)); }
void FrontStore(DDContext*, IcdColorBuffer*, IcdFragment* f) { gLog.push_back("front " + std::to_string(f->x)); }
// Passes row 0 only, so y alone picks the stencil outcome.
uint8_t StencilTest(DDContext*, IcdStencilBuffer*, int32_t, int32_t y) {
    gLog.push_back("stencil test");
    return y == 0; // row 0 passes
}
void FailOp(DDContext*, IcdStencilBuffer*, int32_t, int32_t) { gLog.push_back("fail op"); }
void DepthFailOp(DDContext*, IcdStencilBuffer*, int32_t, int32_t) { gLog.push_back("depth fail op"); }
void DepthPassOp(DDContext*, IcdStencilBuffer*, int32_t, int32_t) { gLog.push_back("depth pass op"); }

class FragmentStore : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        gDepthResult = 1;
        dd = b.dd;
        dd->hasDepthBuffer = 1;
    }
    // Picks with the state given and puts the recording procedures in the records.
    void Pick(uint32_t enables, uint32_t mode, uint8_t doubleBuffered = 1) {
        dd->enableFlags = enables;
        dd->rasterState.drawBufferMode = mode;
        dd->doubleBuffered = doubleBuffered;
        b.Validate();
        dd->depthBuffer.pickedStore = DepthStore;
        dd->backColorBuffer.store = BackStore;
        dd->frontColorBuffer.store = FrontStore;
        IcdStencilBuffer& sb = dd->stencilBuffer;
        sb.testFunc = StencilTest;
        sb.failOp = FailOp;
        sb.passDepthFailOp = DepthFailOp;
        sb.depthPassOp = DepthPassOp;
    }
    void Run(int32_t x, int32_t y, float alpha = 255) {
        // The last argument, 77, is the fragment's z, which appears in the log as "z 77".
        IcdFragment f = Buffers::Fragment(x, y, 1, 2, 3, alpha, 77);
        dd->fragmentStore(dd, dd->drawBuffer, &f);
    }

    Buffers b{colortest::kARGB32};
    DDContext* dd;
};

// Store names list the tests that run (A alpha, S stencil, D depth), then the target: CURRENT is
// the draw buffer, BOTH is front and back, NONE draws no colour. The tests drop out when their
// buffer or mode is missing: colour index mode has no alpha test, a context without a stencil
// buffer has no stencil test, and one without a depth buffer has no depth test. When no test runs
// and one buffer is drawn, the picker returns that buffer's own store.
TEST_F(FragmentStore, ThePickerChoosesByTestsAndDrawBuffer) {
    const uint32_t A = ENABLE_ALPHA_TEST, S = ENABLE_STENCIL_TEST, D = ENABLE_DEPTH_TEST;
    struct Case {
        uint32_t enables, mode;
        uint8_t doubleBuffered, hasDepth, hasStencil, rgba;
        DDFragmentProc expected; // null: the draw buffer's own store
    } cases[] = {
        {0, GL_BACK, 1, 1, 1, 1, nullptr},
        {0, GL_FRONT_AND_BACK, 1, 1, 1, 1, Store_BOTH},
        {0, GL_FRONT_AND_BACK, 0, 1, 1, 1, nullptr}, // single-buffered: the given buffer
        {0, GL_NONE, 1, 1, 1, 1, Store_NOP},
        {A, GL_NONE, 1, 1, 1, 1, Store_NOP},
        {A, GL_FRONT, 1, 1, 1, 1, Store_A_CURRENT},
        {A, GL_FRONT, 1, 1, 1, 0, nullptr}, // colour index: no alpha test
        {S, GL_NONE, 1, 1, 1, 1, Store_S_NONE},
        {S, GL_BACK, 1, 1, 0, 1, nullptr}, // no stencil buffer
        {D, GL_NONE, 1, 1, 1, 1, Store_D_NONE},
        {D, GL_BACK, 1, 0, 1, 1, nullptr}, // no depth buffer: stored without a depth test
        {A | S, GL_BACK, 1, 1, 1, 1, Store_AS_CURRENT},
        {A | D, GL_FRONT_AND_BACK, 1, 1, 1, 1, Store_AD_BOTH},
        {S | D, GL_BACK, 1, 1, 1, 1, Store_SD_CURRENT},
        {A | S | D, GL_NONE, 1, 1, 1, 1, Store_ASD_NONE},
        {A | S | D, GL_FRONT_AND_BACK, 1, 1, 1, 1, Store_ASD_BOTH},
        // The left buffers stand for FRONT and BACK; there are no right buffers.
        {D, GL_FRONT_LEFT, 1, 1, 1, 1, Store_D_CURRENT},
        {D, GL_LEFT, 1, 1, 1, 1, Store_D_CURRENT},
        {D, GL_BACK_LEFT, 1, 1, 1, 1, Store_D_CURRENT},
        {D, GL_FRONT_RIGHT, 1, 1, 1, 1, Store_D_NONE},
        {D, GL_BACK_RIGHT, 1, 1, 1, 1, Store_D_NONE},
        {0, GL_RIGHT, 1, 1, 1, 1, Store_NOP},
        {S, 0x409, 1, 1, 1, 1, Store_S_CURRENT}, // AUX0
        {S, GL_BACK, 0, 1, 1, 1, Store_S_NONE},    // no back buffer: nothing to draw into
        {0, GL_BACK_LEFT, 0, 1, 1, 1, Store_NOP},
        // Not a draw buffer: the buffer the buffer picker left, with the tests now on.
        {S, 0x1234, 1, 1, 1, 1, Store_S_CURRENT},
        {0, 0x1234, 1, 1, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enables 0x" << std::hex << c.enables << " mode 0x" << c.mode
                                        << " db " << int(c.doubleBuffered) << " depth " << int(c.hasDepth)
                                        << " stencil " << int(c.hasStencil) << " rgba " << int(c.rgba));
        dd->hasDepthBuffer = c.hasDepth;
        dd->hasStencilBuffer = c.hasStencil;
        dd->rgbaMode = c.rgba;
        dd->enableFlags = c.enables;
        dd->rasterState.drawBufferMode = c.mode;
        dd->doubleBuffered = c.doubleBuffered;
        // Resetting the draw buffer and nulling the store before each case means a pick left over
        // from an earlier case cannot pass by chance.
        dd->drawBuffer = dd->backBuffer;
        dd->fragmentStore = nullptr;
        __glDDGenericPickStoreProcs(dd);
        // A null expected value stands for the back buffer's own store, because the draw buffer
        // was set to the back buffer.
        EXPECT_EQ(dd->fragmentStore, c.expected ? c.expected : dd->backBuffer->store);
    }
}

// Order: clip check, stencil test, depth store, then the depth-pass or depth-fail operation, and
// last the colour stores, back before front. A failing stencil test ends with the fail operation.
// A fragment outside the clip box (x = -1 or y = 8) reaches no procedure at all.
TEST_F(FragmentStore, TestsRunInOrderAndStopAtTheFirstFailure) {
    struct Case {
        int32_t x, y;
        uint8_t depth;
        std::vector<std::string> log;
    } cases[] = {
        {1, 0, 1, {"stencil test", "depth 1 z 77", "depth pass op", "back 1", "front 1"}},
        {1, 0, 0, {"stencil test", "depth 1 z 77", "depth fail op"}},
        {1, 1, 1, {"stencil test", "fail op"}},
        {-1, 0, 1, {}}, // outside the clip box: nothing at all
        {1, 8, 1, {}},
    };
    Pick(ENABLE_STENCIL_TEST | ENABLE_DEPTH_TEST, GL_FRONT_AND_BACK);
    ASSERT_EQ(dd->fragmentStore, Store_SD_BOTH);
    for (const Case& c : cases) {
        gLog.clear();
        gDepthResult = c.depth;
        Run(c.x, c.y);
        EXPECT_EQ(gLog, c.log) << c.x << "," << c.y << " depth " << int(c.depth);
    }
}

// With no depth test, a stencil pass goes straight to the depth-pass operation. GL_NONE means no
// colour store appears in the log.
TEST_F(FragmentStore, WithoutADepthTestAPassingFragmentGetsTheDepthPassOperation) {
    Pick(ENABLE_STENCIL_TEST, GL_NONE);
    ASSERT_EQ(dd->fragmentStore, Store_S_NONE);
    Run(2, 0);
    Run(2, 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"stencil test", "depth pass op", "stencil test", "fail op"}));
}

// The alpha test runs first. NEVER rejects the fragment before the stencil test, so not even a
// stencil operation is logged.
TEST_F(FragmentStore, AlphaNeverStopsBeforeTheStencilTest) {
    dd->rasterState.alphaFunc = GL_NEVER;
    Pick(ENABLE_ALPHA_TEST | ENABLE_STENCIL_TEST | ENABLE_DEPTH_TEST, GL_BACK);
    ASSERT_EQ(dd->fragmentStore, Store_ASD_CURRENT);
    Run(2, 0);
    Run(2, 1);
    EXPECT_TRUE(gLog.empty());
}

} // namespace
