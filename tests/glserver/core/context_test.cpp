// Contexts: creation into the client's record, make-current, attention, release and
// deletion, each drawable's list of bound contexts, and the context-wide procedures of
// the device-dependent part (clip box, errors, buffer records, clear dispatch).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "context_orders.h"
#include "buffers.h"
#include "ddcontext.h"
#include "pixelfmt.h"
#include "plat/machine.h"
#include "server_fixture.h"

namespace {

using servertest::Config;
using servertest::ServerFixture;

// Fixture for the context tests. It runs on a 2-byte-per-pixel screen unless a subclass passes
// another config, and it adds shortcuts for the client's attention call.
class ContextTest : public ServerFixture {
protected:
    explicit ContextTest(const sim::MachineConfig& config = Config(2)) : ServerFixture(config) {}
    // Sends the given batch through the client's attention call for the window. The return value
    // is 1 when the batch was taken and 0 when it was refused, for example with no current
    // context.
    int32_t Attention(HWND hwnd, sim::IcdBatch& batch) { return client_.attention(hwnd, batch); }
    // Same as above, but sends an empty batch. An empty batch only makes the server check the
    // drawable's size against the window.
    int32_t Attention(HWND hwnd) {
        sim::IcdBatch batch;
        return client_.attention(hwnd, batch);
    }
};

TEST_F(ContextTest, MakeCurrentBindsTheContextAndSetsItsViewport) {
    HWND hwnd = NewWindow(30, 40, 100, 80);
    // Format 2 on this screen is the double-buffered 16-bit format, so the drawable gets both a
    // back buffer and a depth buffer.
    IcdContext* gc = Create(2);
    gc->maxViewport = 90;
    gc->clientBiasX = 1000;
    gc->clientBiasY = 2000;
    ASSERT_EQ(SetFormat(hwnd, 2), 1);
    ASSERT_EQ(client_.makeCurrent(0x77, gc, hwnd), 1);
    const DDContext* dd = DDOf(gc);
    IcdDrawable* d = DrawableOf(hwnd);
    EXPECT_EQ(GetThreadRecord()->currentContext, gc);
    EXPECT_EQ(__gl, gc);
    EXPECT_EQ(gc->drawable, d);
    EXPECT_EQ(gc->window, Record(hwnd));
    EXPECT_EQ(gc->windowTranslation, &Record(hwnd)->translation);
    EXPECT_EQ(dd->drawable, d);
    EXPECT_EQ(dd->contextDC, 0x77u);
    EXPECT_EQ(gc->modeRecord.windowWidth, 100);
    EXPECT_EQ(gc->modeRecord.windowHeight, 80);
    // The viewport's width is clamped to 90 by maxViewport, and its height keeps the window's 80.
    EXPECT_EQ(std::vector<float>(gc->viewport, gc->viewport + 4), (std::vector<float>{0, 0, 90, 80}));
    // Half extents and centres, with the client bias added: 90 / 2 = 45, then 45 + 1000 = 1045; 80
    // / 2 = 40, then 40 + 2000 = 2040.
    EXPECT_EQ(std::vector<float>(gc->viewportHalf, gc->viewportHalf + 4), (std::vector<float>{45, 1045, 40, 2040}));
    EXPECT_EQ(std::vector<int32_t>(gc->scissor, gc->scissor + 4), (std::vector<int32_t>{0, 0, 100, 80}));
    // The client clip box is the window shifted by the client bias: 1000 to 1000 + 100, and 2000
    // to 2000 + 80.
    EXPECT_EQ(std::vector<int32_t>(gc->clientClipBox, gc->clientClipBox + 4),
              (std::vector<int32_t>{1000, 2000, 1100, 2080}));
    // The server-side clip box has no bias, so it is just the window, 0 to 100 by 0 to 80.
    EXPECT_EQ(std::vector<int32_t>(dd->clipBox, dd->clipBox + 4), (std::vector<int32_t>{0, 0, 100, 80}));
    EXPECT_EQ(dd->windowWidth, 100);
    // The first make-current leaves a new mapping pending for the client to pick up.
    EXPECT_EQ(dd->mappingChanged, 1u);
    EXPECT_EQ(dd->backColorBuffer.head.base, d->backMemory.base);
    EXPECT_EQ(dd->backColorBuffer.head.rawBase, d->backMemory.allocation);
    // 2 bytes per back-buffer element matches the 16-bit format.
    EXPECT_EQ(dd->backColorBuffer.head.elementSize, 2u);
    EXPECT_EQ(dd->depthBuffer.base, d->depthMemory.base);
}

// A window that grew: the next batch resizes the drawable, and every context bound to
// it must pick up the new buffers and validate everything again.
TEST_F(ContextTest, AResizeSeenByABatchMarksEveryBoundContextDirty) {
    HWND hwnd = NewWindow(0, 0, 100, 80);
    IcdContext* first = Ready(hwnd);
    IcdContext* second = Create(2);
    // The same window now has two bound contexts, and the second one is current.
    ASSERT_EQ(client_.makeCurrent(0x77, second, hwnd), 1);
    // This first attention settles the initial sizes, so only the resize below is left to observe.
    ASSERT_EQ(Attention(hwnd), 1);
    // Clear both contexts' flags, so anything set afterwards comes from the resize alone.
    for (IcdContext* gc : {first, second}) {
        DDOf(gc)->dirtyFlags = 0;
        DDOf(gc)->mappingChanged = 0;
    }

    ASSERT_TRUE(SetWindowPos(hwnd, 0, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER));
    sim::IcdBatch batch;
    ASSERT_EQ(Attention(hwnd, batch), 1);
    for (IcdContext* gc : {first, second}) {
        // All 32 dirty bits are set, which forces a full revalidation for both contexts, not just
        // the current one.
        EXPECT_EQ(DDOf(gc)->dirtyFlags, 0xFFFFFFFFu);
        EXPECT_EQ(DDOf(gc)->windowWidth, 150);
        EXPECT_EQ(DDOf(gc)->windowHeight, 90);
        // The pitch is 150 + 64 = 214, rounded down to a multiple of 64, which gives 192.
        EXPECT_EQ(DDOf(gc)->backColorBuffer.head.outerWidth, 192);
    }
    // The non-current context keeps its pending-mapping flag, because it has not yet handed the
    // mapping to a client.
    EXPECT_EQ(DDOf(first)->mappingChanged, 1u);
    // The current context exchanged its new mapping with the client in the batch.
    EXPECT_EQ(DDOf(second)->mappingChanged, 0u);
    // The batch header tells the client to reset its mapping and gives the new drawable size.
    EXPECT_EQ(batch.header()->mappingReset, 1u);
    EXPECT_EQ(batch.header()->drawableWidth, 150);
    EXPECT_EQ(batch.header()->drawableHeight, 90);
}

TEST_F(ContextTest, AnAttentionWithoutASizeChangeChangesNothing) {
    HWND hwnd = NewWindow(0, 0, 100, 80);
    IcdContext* gc = Ready(hwnd);
    ASSERT_EQ(Attention(hwnd), 1);
    DDContext* dd = DDOf(gc);
    dd->dirtyFlags = 0;
    const void* back = dd->backColorBuffer.head.base;
    // The window moves but keeps its size, so the drawable's buffers must stay as they are.
    ASSERT_TRUE(SetWindowPos(hwnd, 0, 20, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER)); // a move only
    machine_.display().ClearEscapeLog();
    // Two rounds, to show that a second attention does not start a change that the first one
    // skipped.
    for (int i = 0; i < 2; ++i) {
        sim::IcdBatch batch;
        IcdBatchHeader* h = batch.header();
        // Unit scales match the mapping the client already holds, so no mapping reset is expected.
        h->xScale = h->yScale = 1.0f; // the mapping the client was handed
        ASSERT_EQ(Attention(hwnd, batch), 1);
        EXPECT_EQ(dd->dirtyFlags, 0u);
        EXPECT_EQ(dd->mappingChanged, 0u);
        EXPECT_EQ(batch.header()->mappingReset, 0u);
        EXPECT_EQ(dd->backColorBuffer.head.base, back);
    }
    // The window record still follows the move, even though the buffers are untouched.
    EXPECT_EQ(Record(hwnd)->clientRect.left, 20);
    EXPECT_TRUE(EscapeCodes().empty());
}

TEST_F(ContextTest, OnlyTheFirstErrorIsRecorded) {
    HWND hwnd = NewWindow(0, 0, 16, 16);
    DDContext* dd = DDOf(Ready(hwnd));
    // The record is static because the error procedure is a captureless lambda, which cannot reach
    // a local variable.
    static std::vector<uint32_t> seen;
    seen.clear();
    dd->errorProc = [](DDContext*, uint32_t code) { seen.push_back(code); };
    // Two errors in a row: the error procedure sees both, but errorCode keeps only the first.
    __glDDSetError(dd, GL_INVALID_VALUE);
    __glDDSetError(dd, GL_OUT_OF_MEMORY);
    EXPECT_EQ(dd->errorCode, GL_INVALID_VALUE);
    EXPECT_EQ(seen, (std::vector<uint32_t>{GL_INVALID_VALUE, GL_OUT_OF_MEMORY}));
}

// The client converts colours at 8 bits a channel whatever the screen: at 16 bits per
// pixel its copy of the front record says 255 while the server's record keeps 5-6-5.
TEST_F(ContextTest, ASixteenBitContextShowsTheClientEightBitChannels) {
    IcdContext* gc = Create(2);
    ASSERT_NE(gc, nullptr);
    const DDContext* dd = DDOf(gc);
    const IcdColorBuffer& copy = gc->frontBufferCopy;
    EXPECT_EQ(std::vector<int32_t>({copy.redMax, copy.greenMax, copy.blueMax}), (std::vector<int32_t>{255, 255, 255}));
    EXPECT_EQ(std::vector<float>({copy.redScale, copy.greenScale, copy.blueScale}),
              (std::vector<float>{255.0f, 255.0f, 255.0f}));
    EXPECT_EQ(std::vector<int32_t>(copy.colorMaxInt, copy.colorMaxInt + 3), (std::vector<int32_t>{255, 255, 255}));
    const IcdColorBuffer& front = dd->frontColorBuffer;
    EXPECT_EQ(std::vector<int32_t>({front.redMax, front.greenMax, front.blueMax, front.alphaMax}),
              (std::vector<int32_t>{31, 63, 31, 255}));
    EXPECT_EQ(std::vector<float>({front.redScale, front.greenScale, front.blueScale}),
              (std::vector<float>{31.0f, 63.0f, 31.0f}));
    const IcdColorBuffer& backCopy = gc->backBufferCopy;
    // The back copy is not widened to 8 bits; it keeps the server's 5-6-5 maxima.
    EXPECT_EQ(std::vector<int32_t>({backCopy.redMax, backCopy.greenMax, backCopy.blueMax}),
              (std::vector<int32_t>{31, 63, 31}));
    // These shifts pick the top channel bits of an 8-bit-per-channel colour word: red 16 + (8 − 5)
    // = 19, green 8 + (8 − 6) = 10, blue 0 + (8 − 5) = 3, alpha 24.
    EXPECT_EQ(std::vector<int32_t>(dd->vertexColorShift, dd->vertexColorShift + 4),
              (std::vector<int32_t>{19, 10, 3, 24}));
    // The scale takes a 0 to 255 channel down to the 5-6-5 range; alpha stays at 1.
    EXPECT_EQ(std::vector<float>(dd->vertexColorScale, dd->vertexColorScale + 4),
              (std::vector<float>{31.0f / 255.0f, 63.0f / 255.0f, 31.0f / 255.0f, 1.0f}));
    // These are the channel positions in a 16-bit 5-6-5 pixel: red at 11, green at 5, blue at 0.
    EXPECT_EQ(std::vector<uint32_t>(dd->pixelShift, dd->pixelShift + 4), (std::vector<uint32_t>{11, 5, 0, 0}));
    EXPECT_EQ(gc->frontBufferCopyAddr, &gc->frontBufferCopy);
    EXPECT_EQ(gc->backBufferCopyAddr, &gc->backBufferCopy);
    EXPECT_EQ(dd->frontBuffer, &dd->frontColorBuffer);
    EXPECT_EQ(dd->backBuffer, &dd->backColorBuffer);
    EXPECT_EQ(front.oneOverColorMax[1], 1.0f / 63.0f);
    EXPECT_EQ(dd->pixelFormat, 2);
    EXPECT_EQ(gc->modeRecord.colorBits, 16u);
    EXPECT_EQ(dd->colorBits, 16u);
    EXPECT_TRUE(dd->rgbaMode && !dd->colorIndexMode && dd->doubleBuffered && dd->hasDepthBuffer &&
                dd->hasStencilBuffer && dd->hasAccumBuffer && !dd->hasAlpha);
}

class ThirtyTwoBitContextTest : public ContextTest {
protected:
    // A 4-byte-per-pixel screen, which gives the 32-bit formats.
    ThirtyTwoBitContextTest() : ContextTest(Config(4)) {}
};

TEST_F(ThirtyTwoBitContextTest, KeepsItsOwnChannelsInTheClientCopy) {
    // Format 1 here is single-buffered. On this screen the client copy already has 8-bit channels,
    // so no widening is needed.
    IcdContext* gc = Create(1);
    ASSERT_NE(gc, nullptr);
    const DDContext* dd = DDOf(gc);
    EXPECT_EQ(gc->frontBufferCopy.redMax, 255);
    EXPECT_EQ(gc->frontBufferCopy.alphaMax, 255);
    EXPECT_EQ(std::vector<int32_t>(dd->vertexColorShift, dd->vertexColorShift + 4),
              (std::vector<int32_t>{16, 8, 0, 24}));
    EXPECT_EQ(dd->vertexColorScale[0], 1.0f);
    EXPECT_EQ(std::vector<uint32_t>(dd->pixelShift, dd->pixelShift + 4), (std::vector<uint32_t>{16, 8, 0, 24}));
    EXPECT_EQ(dd->backBuffer, nullptr) << "single-buffered";
    EXPECT_EQ(gc->backBufferCopyAddr, nullptr);
    EXPECT_TRUE(dd->hasAlpha);
}

// Every table format has a depth buffer; one without shows the largest 32-bit value.
TEST_F(ContextTest, AContextWithoutDepthGetsTheThirtyTwoBitMaximum) {
    // The depth bits of the format table entry are set to zero only for the Create call, then put
    // back at once. Later tests still see the real table.
    const BYTE depth = __glPFD16[1].cDepthBits;
    __glPFD16[1].cDepthBits = 0;
    IcdContext* gc = Create(2);
    __glPFD16[1].cDepthBits = depth;
    ASSERT_NE(gc, nullptr);
    EXPECT_FALSE(DDOf(gc)->hasDepthBuffer);
    // The client's depth description carries the same maximum as the server's depth record.
    EXPECT_EQ(DDOf(gc)->depthBuffer.maxValue, 0xFFFFF708u);
    EXPECT_EQ(gc->depthDescription[14], 0xFFFFF708u);
    // With no depth buffer there is no clear procedure for it.
    EXPECT_EQ(DDOf(gc)->depthBuffer.clear, nullptr);
}

// ---- context lists ---------------------------------------------------------------------------------

TEST_F(ContextTest, EachMakeCurrentAddsANodeAndEachReleaseRemovesOne) {
    HWND hwnd = NewWindow(0, 0, 32, 32);
    IcdContext* gc = Ready(hwnd);
    IcdDrawable* d = DrawableOf(hwnd);
    // Ready already made gc current once, so this second make-current adds a second node to the
    // same drawable.
    ASSERT_EQ(client_.makeCurrent(0x77, gc, hwnd), 1);
    EXPECT_EQ(NodesOf(d, gc), 2);
    EXPECT_EQ(client_.releaseContext(gc), 1);
    EXPECT_EQ(NodesOf(d, gc), 1);
    EXPECT_EQ(gc->drawable, nullptr);
    EXPECT_EQ(GetThreadRecord()->currentContext, nullptr);
    EXPECT_EQ(__gl, gc) << "the process-wide word keeps its value";
    EXPECT_EQ(DDOf(gc)->drawable, d);
    // A second release of an unbound context still reports success.
    EXPECT_EQ(client_.releaseContext(gc), 1);
    EXPECT_EQ(NodesOf(d, gc), 1) << "an unbound context removes nothing";
}

// Deleting a context takes every node of it off its drawable and makes it current
// nowhere; the drawable's next change must not reach the freed record.
TEST_F(ContextTest, DeleteRemovesEveryNodeAndTheCurrentContext) {
    HWND hwnd = NewWindow(0, 0, 32, 32);
    IcdContext* gc = Ready(hwnd);
    IcdContext* kept = Create(2);
    ASSERT_EQ(client_.makeCurrent(0x77, kept, hwnd), 1);
    ASSERT_EQ(client_.makeCurrent(0x77, gc, hwnd), 1);
    // Making the same context current twice gives it two more nodes, three with Ready's.
    ASSERT_EQ(client_.makeCurrent(0x77, gc, hwnd), 1);
    IcdDrawable* d = DrawableOf(hwnd);
    ASSERT_EQ(NodesOf(d, gc), 3);
    EXPECT_EQ(Delete(gc), 1);
    // Delete removes all three of gc's nodes and leaves the other context's one node.
    EXPECT_EQ(NodesOf(d, gc), 0);
    EXPECT_EQ(NodesOf(d, kept), 1);
    EXPECT_EQ(GetThreadRecord()->currentContext, nullptr);
    EXPECT_EQ(__gl, nullptr);
    EXPECT_EQ(Attention(hwnd), 0) << "no current context";
    // kept is made current again so that the resize below has a listener; only kept can receive
    // it.
    ASSERT_EQ(client_.makeCurrent(0x77, kept, hwnd), 1);
    ASSERT_TRUE(SetWindowPos(hwnd, 0, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(Attention(hwnd), 1); // tells every context on the list
    EXPECT_EQ(DDOf(kept)->windowWidth, 50);
}

// A context released (off its drawable's list, though it still names the drawable for a
// later delete) whose window is then destroyed forgets the drawable with the contexts still
// bound: whatever the order of release, destroy and delete that follows, no call reaches the
// freed drawable (the sanitizer build sees a read of it), and the window's board memory
// comes back.
TEST_F(ContextTest, AWindowDestroyedAfterAReleaseLeavesNoContextOnItsDrawable) {
    using namespace ctxorder;
    sim::DisplayDriver& display = machine_.display();
    // Each case from ctxorder is a sequence of make-current, release, delete and destroy steps on
    // two contexts.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const uint32_t free = display.OffscreenFreeBytes();
        // The second window gives the make-current-elsewhere steps a different drawable.
        HWND hwnd = NewWindow(0, 0, 64, 48), other = NewWindow(70, 0, 32, 32);
        ASSERT_EQ(SetFormat(hwnd, 2), 1);
        ASSERT_EQ(SetFormat(other, 2), 1);
        IcdContext* gc[2] = {Create(2), Create(2)};
        for (const Step& s : c.steps) {
            IcdContext* context = gc[s.context];
            switch (s.op) {
            case kCurrent: ASSERT_EQ(client_.makeCurrent(0x77, context, hwnd), 1); break;
            case kCurrentElsewhere: ASSERT_EQ(client_.makeCurrent(0x77, context, other), 1); break;
            case kRelease: ASSERT_EQ(client_.releaseContext(context), 1); break;
            case kDelete: ASSERT_EQ(Delete(context), 1); break;
            case kDestroy:
                // Destroying the window frees its drawable. Both contexts must stop naming it,
                // whatever their state.
                ASSERT_TRUE(DestroyWindow(hwnd));
                for (IcdContext* g : gc) {
                    EXPECT_EQ(DDOf(g)->drawable, nullptr) << "a context names the freed drawable";
                    EXPECT_EQ(g->drawable, nullptr);
                }
                break;
            }
        }
        // Only contexts still found in contexts_ are deleted here, which covers those the steps
        // left alive.
        for (IcdContext* g : gc)
            if (std::find(contexts_.begin(), contexts_.end(), g) != contexts_.end()) {
                ASSERT_EQ(Delete(g), 1);
            }
        ASSERT_TRUE(DestroyWindow(other));
        // Pending board work is run, and off-screen memory reclaimed, before free space is
        // compared.
        machine_.board().RunPending();
        display.ReclaimOffscreen();
        EXPECT_EQ(display.OffscreenFreeBytes(), free) << "board memory lost on the idle chip";
    }
    // The display must report no errors across all cases.
    EXPECT_TRUE(display.Errors().empty());
}

TEST_F(ContextTest, MakeCurrentOnAnotherDrawableLeavesTheOldList) {
    HWND one = NewWindow(0, 0, 32, 32), two = NewWindow(40, 0, 32, 32);
    IcdContext* gc = Ready(one);
    ASSERT_EQ(client_.makeCurrent(0x77, gc, one), 1);
    // After the release, one node is left on the first drawable.
    ASSERT_EQ(client_.releaseContext(gc), 1); // one node stays on the first drawable
    ASSERT_EQ(SetFormat(two, 2), 1);
    // Binding to another drawable removes the stale node from the first drawable's list.
    ASSERT_EQ(client_.makeCurrent(0x77, gc, two), 1);
    EXPECT_EQ(NodesOf(DrawableOf(one), gc), 0);
    EXPECT_EQ(NodesOf(DrawableOf(two), gc), 1);
    DestroyWindow(one);
    EXPECT_EQ(gc->drawable, DrawableOf(two)) << "the first window's end does not unbind it";
}

TEST_F(ContextTest, MissingContextsAndDrawablesAreRefused) {
    HWND hwnd = NewWindow(0, 0, 32, 32);
    // With this failure, SetFormat gives no drawable, so the window record exists without one.
    machine_.display().FailDlpControl(true);
    EXPECT_EQ(SetFormat(hwnd, 2), 0);
    machine_.display().FailDlpControl(false);
    ASSERT_NE(Record(hwnd), nullptr) << "the record stays without a drawable";
    EXPECT_EQ(Record(hwnd)->drawable, nullptr);
    IcdContext* gc = Create(2);
    // Without a drawable, make-current fails and the context stays unbound.
    EXPECT_EQ(client_.makeCurrent(0x77, gc, hwnd), 0);
    EXPECT_EQ(client_.swapBuffers(hwnd), 0);
    EXPECT_EQ(gc->drawable, nullptr);

    HWND good = NewWindow(40, 0, 32, 32);
    ASSERT_EQ(SetFormat(good, 1), 1);
    EXPECT_EQ(client_.makeCurrent(0x77, nullptr, good), 0);
    EXPECT_EQ(client_.swapBuffers(good), 0) << "single-buffered";
    sim::IcdBatch batch;
    // A clear word in a batch with no current context gets the whole batch refused.
    batch.addWord(MSG_Clear, 1);
    EXPECT_EQ(Attention(good, batch), 0) << "no current context";
}

// Heap memory that cannot be had leaves the drawable without buffers; contexts see an
// empty window until a later batch gets the memory.
TEST_F(ContextTest, AFailedHeapResizeLeavesNoBuffers) {
    // Switching off HWAccel makes the buffers come from the heap, where the allocation failure
    // below can reach them.
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(0, 0, 100, 80);
    IcdContext* gc = Ready(hwnd);
    ASSERT_TRUE(SetWindowPos(hwnd, 0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
    // The heap allocations during this attention fail, but the attention itself still reports
    // success.
    PlatFailAllocations(0, 1000);
    EXPECT_EQ(Attention(hwnd), 1);
    PlatFailAllocations(-1, 0);
    IcdDrawable* d = DrawableOf(hwnd);
    const DDContext* dd = DDOf(gc);
    // After the failure the drawable and its contexts show an empty 0 × 0 window, not the old 100
    // × 80 one.
    EXPECT_EQ(d->bufferWidth, 0);
    EXPECT_EQ(d->bufferHeight, 0);
    EXPECT_EQ(dd->windowWidth, 0);
    EXPECT_EQ(std::vector<int32_t>(dd->clipBox, dd->clipBox + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(dd->backColorBuffer.head.width, 0);
    EXPECT_EQ(dd->backColorBuffer.head.base, nullptr);
    EXPECT_EQ(d->backSurface, nullptr);
    // With no back surface there is nothing to swap.
    EXPECT_EQ(client_.swapBuffers(hwnd), 0);

    // A later attention, with allocations working again, gets the 300-pixel buffers.
    EXPECT_EQ(Attention(hwnd), 1);
    EXPECT_EQ(d->bufferWidth, 300);
    EXPECT_EQ(dd->windowWidth, 300);
    EXPECT_NE(dd->backColorBuffer.head.base, nullptr);
}

// ---- the device-dependent part ----------------------------------------------------------------------

TEST_F(ContextTest, TheInitialisationMessageSetsTheDefaults) {
    HWND hwnd = NewWindow(0, 0, 40, 30);
    IcdContext* gc = Ready(hwnd);
    sim::IcdBatch batch;
    // The initialisation message resets the device-dependent state to its defaults and validates
    // once.
    batch.addWord(MSG_InitDDContext, 0);
    ASSERT_EQ(Attention(hwnd, batch), 1);
    const DDContext* dd = DDOf(gc);
    EXPECT_EQ(dd->dirtyFlags, 0u) << "validated once";
    EXPECT_EQ(dd->hints.perspectiveCorrectionHint, 0x1100u);
    EXPECT_EQ(dd->hints.fogHint, 0x1100u);
    EXPECT_EQ(dd->fogState.mode, 0x800u);
    EXPECT_EQ(dd->fogState.density, 1.0f);
    EXPECT_EQ(dd->fogState.end, 1.0f);
    EXPECT_EQ(dd->pointSize, 1.0f);
    EXPECT_EQ(dd->aliasedPointSize, 1);
    EXPECT_EQ(dd->lineStipplePattern, 0xFFFFu);
    EXPECT_EQ(dd->lineStippleRepeat, 1);
    EXPECT_EQ(dd->frontPolygonMode, 0x1B02u);
    EXPECT_EQ(dd->cullFaceMode, 0x405u);
    EXPECT_EQ(dd->frontFace, 0x901u);
    // The depth unit for a 2-byte depth buffer is 2 / 65535.
    EXPECT_EQ(dd->depthUnit, 2.0f / 65535.0f) << "2-byte depth";
    EXPECT_EQ(dd->polygonStipple[31], 0xFFFFFFFFu);
    EXPECT_EQ(dd->pixelTransfer.scale[4], 1.0f);
    EXPECT_EQ(dd->pixelTransfer.zoomY, 1.0f);
    EXPECT_EQ(dd->pixelPack.alignment, 4);
    EXPECT_EQ(dd->pixelUnpack.alignment, 4);
    EXPECT_EQ(dd->readBufferMode[0], 0x405u);
    EXPECT_EQ(dd->readBufferMode[1], 0x405u);
    EXPECT_EQ(dd->stencilState.stencilFunc, 0x207u);
    EXPECT_EQ(dd->stencilState.stencilValueMask, 0xFFu);
    EXPECT_EQ(dd->stencilState.stencilDepthPass, 0x1E00u);
    EXPECT_EQ(dd->depthState.depthFunc, 0x201u);
    EXPECT_EQ(dd->depthState.depthClear, 1.0);
    EXPECT_EQ(dd->depthState.depthWriteEnable, 1u);
    EXPECT_EQ(dd->rasterState.alphaFunc, 0x207u);
    EXPECT_EQ(dd->rasterState.blendSrc, 1u);
    EXPECT_EQ(dd->rasterState.blendEquation, 0x8006u);
    EXPECT_EQ(dd->rasterState.logicOp, 0x1503u);
    EXPECT_EQ(dd->rasterState.indexWriteMask, 0u);
    EXPECT_EQ(dd->rasterState.colorMask[3], 1);
    EXPECT_EQ(dd->rasterState.drawBufferMode, 0x405u);
    EXPECT_EQ(dd->rasterState.drawBufferMode2, 0x405u);
}

// The clip box: the drawable cut by the scissor box when the scissor test is on.
TEST_F(ContextTest, TheScissorMessageRecomputesTheClipBox) {
    HWND hwnd = NewWindow(0, 0, 100, 80);
    DDContext* dd = DDOf(Ready(hwnd));
    struct Case {
        const char* what;
        // The scissor box is given as x, y, width, height. The clip box is x0, y0, x1, y1.
        int32_t box[4];
        int32_t clip[4];
    } cases[] = {
        {"inside", {10, 20, 30, 40}, {10, 20, 40, 60}},
        {"larger than the drawable", {-5, -5, 500, 500}, {0, 0, 100, 80}},
        {"width 0", {10, 10, 0, 10}, {0, 0, 0, 0}},
        {"left of it", {-50, 10, 40, 10}, {0, 0, 0, 0}},
        {"right of it", {100, 10, 40, 10}, {0, 0, 0, 0}},
        {"below it", {10, -30, 10, 20}, {0, 0, 0, 0}},
        {"above it", {10, 80, 10, 10}, {0, 0, 0, 0}},
        {"wrapping", {0x7FFFFFF0, 0, 0x20, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Scissor testing is switched on and the dirty flags cleared, so only the message's effect
        // is seen.
        dd->enableFlags = ENABLE_SCISSOR_TEST;
        dd->dirtyFlags = 0;
        sim::IcdBatch batch;
        auto& m = batch.add<MsgScissor>(MSG_Scissor);
        m.x = c.box[0];
        m.y = c.box[1];
        m.width = c.box[2];
        m.height = c.box[3];
        ASSERT_EQ(Attention(hwnd, batch), 1);
        EXPECT_EQ(std::vector<int32_t>(dd->clipBox, dd->clipBox + 4), std::vector<int32_t>(c.clip, c.clip + 4))
            << c.what;
        // The message marks the scissor as dirty, and only the scissor.
        EXPECT_EQ(dd->dirtyFlags, DIRTY_SCISSOR) << c.what;
    }
    // With the scissor test off, the clip box is the window offset by the window bias: 7 + 100 =
    // 107 and 9 + 80 = 89.
    dd->enableFlags = 0;
    dd->windowBiasX = 7;
    dd->windowBiasY = 9;
    __glDDComputeClipBox(dd);
    EXPECT_EQ(std::vector<int32_t>(dd->clipBox, dd->clipBox + 4), (std::vector<int32_t>{7, 9, 107, 89}));
}

// The clear dispatch, with probes in the records' clear slots.
std::vector<std::string> g_cleared;
void ProbeFront(DDContext*, IcdColorBuffer*) { g_cleared.push_back("front"); }
void ProbeBack(DDContext*, IcdColorBuffer*) { g_cleared.push_back("back"); }
void ProbeAccum(DDContext*, IcdAccumBuffer*) { g_cleared.push_back("accum"); }
void ProbeStencil(DDContext*, IcdStencilBuffer*) { g_cleared.push_back("stencil"); }
std::vector<int32_t> g_depthClipBox;
// The depth probe also saves the clip box seen at clear time, to test that the scissor applies.
void ProbeDepth(DDContext* dd, IcdDepthBuffer*) {
    g_cleared.push_back("depth");
    g_depthClipBox.assign(dd->clipBox, dd->clipBox + 4);
}

TEST_F(ContextTest, ClearsGoToTheRecordsInTheirOrder) {
    HWND hwnd = NewWindow(0, 0, 100, 80);
    struct Case {
        int32_t format;
        uint32_t drawBuffer, mask;
        std::vector<std::string> cleared;
    } cases[] = {
        {2, GL_BACK, 0x4700, {"back", "accum", "stencil", "depth"}},
        {2, GL_FRONT_AND_BACK, GL_COLOR_BUFFER_BIT, {"front", "back"}},
        {2, GL_FRONT, GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT, {"front", "depth"}},
        // The left buffers are the front and back buffers, as drawing reads them.
        {2, GL_FRONT_LEFT, GL_COLOR_BUFFER_BIT, {"front"}},
        {2, GL_LEFT, GL_COLOR_BUFFER_BIT, {"front"}},
        {2, GL_BACK_LEFT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, {"back", "depth"}},
        {1, GL_BACK_LEFT, GL_COLOR_BUFFER_BIT, {}},
        {2, GL_FRONT_RIGHT, GL_COLOR_BUFFER_BIT, {}},
        {2, GL_RIGHT, GL_COLOR_BUFFER_BIT, {}},
        {2, GL_NONE, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, {"stencil"}},
        {1, GL_BACK, GL_COLOR_BUFFER_BIT, {}},
        {1, GL_FRONT_AND_BACK, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, {"front", "stencil"}},
    };
    for (const Case& c : cases) {
        // A new context is made for each case, so the format can change between cases.
        IcdContext* gc = Create(c.format);
        DDContext* dd = DDOf(gc);
        dd->frontColorBuffer.clear = ProbeFront;
        dd->backColorBuffer.clear = ProbeBack;
        dd->accumBuffer.clear = ProbeAccum;
        dd->stencilBuffer.clear = ProbeStencil;
        dd->depthBuffer.clear = ProbeDepth;
        dd->rasterState.drawBufferMode = c.drawBuffer;
        g_cleared.clear();
        // clearProc is stored untyped and cast to the clear signature for the call.
        reinterpret_cast<DDClearBuffersProc>(dd->clearProc)(dd, c.mask);
        EXPECT_EQ(g_cleared, c.cleared) << c.format << " " << std::hex << c.drawBuffer << " " << c.mask;
    }

    // A scissor change shows in the very next clear.
    IcdContext* gc = Ready(hwnd);
    DDContext* dd = DDOf(gc);
    dd->depthBuffer.clear = ProbeDepth;
    dd->enableFlags = ENABLE_SCISSOR_TEST;
    dd->scissorBox[0] = 5;
    dd->scissorBox[1] = 6;
    dd->scissorBox[2] = 10;
    dd->scissorBox[3] = 20;
    // Only the dirty bit says that the scissor box changed; the clip box has not yet been
    // recomputed.
    dd->dirtyFlags = DIRTY_SCISSOR;
    reinterpret_cast<DDClearBuffersProc>(dd->clearProc)(dd, GL_DEPTH_BUFFER_BIT);
    // The clear recomputes the clip box from the scissor box first: 5 + 10 = 15 and 6 + 20 = 26.
    EXPECT_EQ(g_depthClipBox, (std::vector<int32_t>{5, 6, 15, 26}));
    // The clear does not consume the dirty bit, so later validation still sees it.
    EXPECT_EQ(dd->dirtyFlags, DIRTY_SCISSOR) << "the bit stays for validation";
}

// Memory of a record's own: grows only, aligned to the element size, and none at all
// when it cannot be had.
TEST_F(ContextTest, ARecordsOwnMemoryGrowsOnlyAndIsNeverClaimedWithoutBeingHad) {
    // The head starts zeroed, with no memory, so the first resize has to allocate.
    IcdBufferHead head{};
    head.elementSize = 8;
    // A null context is passed; these memory procedures are called here without one.
    __glDDResizeBuffer(nullptr, &head, 10, 10);
    ASSERT_NE(head.rawBase, nullptr);
    // The usable base is aligned to the 8-byte element size within the raw allocation.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(head.base) % 8, 0u);
    EXPECT_GE(head.base + 100 * 8, head.base);
    EXPECT_LE(head.base + 100 * 8, head.rawBase + head.allocSize + 1);
    // 10 × 10 × 8 = 800 bytes, plus 7 bytes of slack for the alignment, is 807.
    EXPECT_EQ(head.allocSize, 807u);
    uint8_t* raw = head.rawBase;
    // Shrinking keeps the larger block and only changes the size fields.
    __glDDResizeBuffer(nullptr, &head, 5, 5);
    EXPECT_EQ(head.rawBase, raw);
    EXPECT_EQ(head.allocSize, 807u);
    EXPECT_EQ(head.width, 5);
    PlatFailAllocations(0, 1);
    // Growing past 807 bytes needs a new allocation. When that fails, the head drops all its
    // memory and sizes, not the old block.
    __glDDResizeBuffer(nullptr, &head, 100, 100);
    PlatFailAllocations(-1, 0);
    EXPECT_EQ(head.rawBase, nullptr);
    EXPECT_EQ(head.base, nullptr);
    EXPECT_EQ(head.allocSize, 0u);
    EXPECT_EQ(head.width, 0);
    EXPECT_EQ(head.height, 0);

    // A zero-element allocation returns null.
    EXPECT_EQ(__glDDCalloc(nullptr, 0, 8), nullptr);
    void* block = __glDDMalloc(nullptr, 16);
    // Reallocating to size 0 returns null.
    EXPECT_EQ(__glDDRealloc(nullptr, block, 16, 0), nullptr);
}

} // namespace
