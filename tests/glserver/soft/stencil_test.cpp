// The stencil buffer: operation and test tables, the span stage and span operations, the
// clear, the fragment road and the state entries.

#include "color_fixture.h"
#include "span_spy.h"
#include "entries.h"
#include "plat/machine.h"

namespace {

using colortest::Buffers;

// buildOpTable fills a 256-entry table that maps each stored byte to its value after the
// operation. It changes only the bits inside the write mask. For example, REPLACE with ref 0xAB
// and mask 0xF0 on 0x12 takes the high nibble A from the reference and keeps the low nibble 2,
// giving 0xA2. INVERT with mask 0x0F turns 0x5A into 0x55. INCR stops at 255 and DECR at 0.
TEST(StencilTables, OperationsSaturateAndKeepTheBitsOutsideTheWriteMask) {
    struct Case {
        uint32_t op;
        uint8_t ref, writeMask, in, out;
    } cases[] = {
        {GL_INCR, 0, 0xFF, 254, 255},   {GL_INCR, 0, 0xFF, 255, 255},   {GL_DECR, 0, 0xFF, 1, 0},
        {GL_DECR, 0, 0xFF, 0, 0},       {GL_STENCIL_INVERT, 0, 0x0F, 0x5A, 0x55}, {GL_REPLACE, 0xAB, 0xF0, 0x12, 0xA2},
        {GL_STENCIL_ZERO, 0, 0xFF, 0x77, 0}, {GL_KEEP, 0x99, 0xFF, 0x77, 0x77},
        {GL_INCR, 0, 0x00, 0x10, 0x10}, {GL_REPLACE, 0xAB, 0x00, 0x10, 0x10}, // write mask 0: identity
    };
    // Indexed by the stored value, so every byte from 0 to 255 has an entry and a lookup needs no
    // range check.
    uint8_t table[256];
    for (const Case& c : cases) {
        buildOpTable(table, c.op, c.ref, c.writeMask);
        EXPECT_EQ(table[c.in], c.out) << std::hex << c.op << " in " << int(c.in);
    }
}

// Fixture with only the stencil test enabled. State swaps in a whole stencil state but keeps the
// current clear value. Each validation reinstalls the spy in the depth slot, so the spy records
// exactly what the stencil stage hands on.
class Stencil : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the flags rather than adding to them, so depth and alpha tests start off in
        // every test.
        b.dd->enableFlags = ENABLE_STENCIL_TEST;
        Validate();
    }
    void State(uint32_t func, int32_t ref, uint32_t valueMask, uint32_t fail, uint32_t depthFail, uint32_t depthPass,
               uint32_t writeMask = 0xFF) {
        // Field order of StencilState is func, clear, ref, value mask, fail, depth fail, depth
        // pass, write mask. The clear value is copied from the current state so a State call never
        // changes what a clear writes.
        b.dd->stencilState = {func, b.dd->stencilState.stencilClear, ref, valueMask, fail, depthFail, depthPass, writeMask};
        Validate();
    }
    // Validation assembles the chain again; the spy stays what the stencil test hands on.
    void Validate() {
        b.Validate();
        spy.Install(b.dd, SPAN_DEPTH);
    }
    // Writes the bytes into consecutive columns from x = 0 of row y.
    void Row(int32_t y, std::initializer_list<uint8_t> bytes) {
        int32_t x = 0;
        for (uint8_t v : bytes) b.Stencil(x++, y) = v;
    }
    std::vector<uint8_t> RowOf(int32_t y, int32_t n) {
        std::vector<uint8_t> v;
        for (int32_t x = 0; x < n; ++x) v.push_back(b.Stencil(x, y));
        return v;
    }
    // The span and shade are zeroed, so the span starts at x = 0. Only y and the pixel count n
    // vary.
    void Span(int32_t y, int32_t n) {
        IcdSpan span{};
        span.y = y;
        IcdShade shade{};
        b.dd->stencilBuffer.testSpan(b.dd, b.dd->backBuffer, &span, &shade, n);
    }

    Buffers b{colortest::kARGB32};
    spantest::StageSpy spy;
};

// The test compares (ref & valueMask) against (stored & valueMask), with the reference on the
// left. LESS 5 against 6 passes because 5 < 6. EQUAL 0x35 with mask 0x0F passes against 0xA5
// because both sides give 5. NOTEQUAL 0x135 with mask 0xFF fails against 0x35 because the bit
// above the mask is dropped. LEQUAL 0xF0 with mask 0x0F compares 0 against 1 and passes.
TEST_F(Stencil, TheTestComparesTheMaskedReferenceWithTheMaskedStoredValue) {
    struct Case {
        uint32_t func;
        int32_t ref;
        uint32_t valueMask;
        uint8_t stored;
        bool pass;
    } cases[] = {
        {GL_LESS, 5, 0xFF, 6, true},      {GL_LESS, 5, 0xFF, 5, false},   {GL_EQUAL, 0x35, 0x0F, 0xA5, true},
        {GL_GREATER, 5, 0xFF, 4, true},   {GL_GEQUAL, 5, 0xFF, 6, false}, {GL_NOTEQUAL, 0x135, 0xFF, 0x35, false},
        {GL_LEQUAL, 0xF0, 0x0F, 0x01, true}, {GL_NEVER, 0, 0xFF, 0, false}, {GL_ALWAYS, 9, 0xFF, 0, true},
    };
    for (const Case& c : cases) {
        State(c.func, c.ref, c.valueMask, GL_KEEP, GL_KEEP, GL_KEEP);
        b.Stencil(2, 1) = c.stored;
        // testFunc reads the stored value at (2, 1) itself; any nonzero result counts as a pass.
        EXPECT_EQ(b.dd->stencilBuffer.testFunc(b.dd, &b.dd->stencilBuffer, 2, 1) != 0, c.pass)
            << std::hex << c.func << " ref " << c.ref << " mask " << c.valueMask << " stored " << int(c.stored);
    }
}

// NEVER fails every pixel, so INCR reaches all five pixels of the span: 255 stays 255, and the
// sixth byte, 0x33, lies past n and is untouched. No pixel passes, so the next stage is never
// called.
TEST_F(Stencil, NeverAppliesTheFailOperationToTheWholeSpanAndDrawsNothing) {
    State(GL_NEVER, 0, 0xFF, GL_INCR, GL_ZERO, GL_ZERO);
    Row(2, {0, 1, 255, 7, 9, 0x33});
    Span(2, 5);
    EXPECT_EQ(RowOf(2, 6), (std::vector<uint8_t>{1, 2, 255, 8, 10, 0x33}));
    EXPECT_TRUE(spy.calls.empty());
}

// EQUAL 1 passes pixels 0, 2 and 3 of the row {1, 5, 1, 1, 0}. DECR turns the failing 5 into 4 and
// leaves the failing 0 at 0. A passing pixel gets INCR (1 to 2) only when no working depth stage
// follows; otherwise it keeps 1 for that stage.
TEST_F(Stencil, WithoutADepthStagePassingPixelsGetTheDepthPassOperation) {
    // Stored 1 passes EQUAL 1; the others fail. Fail: DECR, depth pass: INCR.
    struct Case {
        uint32_t enables;
        uint8_t hasDepth;
        bool depthPassHere;
    } cases[] = {
        {ENABLE_STENCIL_TEST, 1, true},
        {ENABLE_STENCIL_TEST | ENABLE_DEPTH_TEST, 1, false}, // the depth stage applies it
        {ENABLE_STENCIL_TEST | ENABLE_DEPTH_TEST, 0, true},  // no depth buffer: depth counts as off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enables " << c.enables << " depth buffer " << int(c.hasDepth));
        // The spy is shared by all cases, so its record is emptied before each one is counted.
        spy.calls.clear();
        b.dd->enableFlags = c.enables;
        b.dd->hasDepthBuffer = c.hasDepth;
        State(GL_EQUAL, 1, 0xFF, GL_DECR, GL_ZERO, GL_INCR);
        Row(0, {1, 5, 1, 1, 0});
        Span(0, 5);
        // The value a passing pixel holds afterwards: 2 if the depth-pass INCR ran here, else the
        // untouched 1.
        const uint8_t pass = c.depthPassHere ? 2 : 1;
        EXPECT_EQ(RowOf(0, 5), (std::vector<uint8_t>{pass, 4, pass, pass, 0}));
        ASSERT_EQ(spy.calls.size(), 1u);
        EXPECT_TRUE(spy.calls[0].stippled);
        // The stipple mask holds one bit per pixel from the top bit down. 0xB = 1011 marks pixels
        // 0, 2 and 3, the ones that passed.
        EXPECT_EQ(spy.calls[0].mask[0], 0xB0000000u);

        // All pass: the next stage unstippled.
        Row(0, {1, 1, 1});
        // When all pixels pass, the next stage gets the plain span procedure, not a stipple.
        Span(0, 3);
        EXPECT_EQ(RowOf(0, 3), (std::vector<uint8_t>(3, pass)));
        ASSERT_EQ(spy.calls.size(), 2u);
        EXPECT_FALSE(spy.calls[1].stippled);
    }
}

// Only pixels whose bit is set in the incoming mask take part. The next stage gets a new mask
// holding only the pixels that are alive and passing.
TEST_F(Stencil, StippledSpansOperateOnExactlyTheLivePixels) {
    // 0x40 passes; a failing pixel is replaced by 0x40, a passing one inverted.
    State(GL_EQUAL, 0x40, 0xFF, GL_REPLACE, GL_ZERO, GL_STENCIL_INVERT);
    Row(1, {0x40, 0x40, 3, 3, 0x40, 3});
    // 0xE8 = 1110 1000 from the top bit down.
    uint32_t mask[1] = {0xE8000000u}; // pixels 0, 1, 2, 4 alive
    IcdSpan span{};
    span.y = 1;
    IcdShade shade{};
    b.dd->stencilBuffer.stippledTestSpan(b.dd, b.dd->backBuffer, &span, &shade, 6, mask);
    // Alive and passing (0, 1, 4) inverted; alive and failing (2) replaced; dead (3, 5) untouched.
    EXPECT_EQ(RowOf(1, 6), (std::vector<uint8_t>{0xBF, 0xBF, 0x40, 3, 0xBF, 3}));
    ASSERT_EQ(spy.calls.size(), 1u);
    // 0xC8 = 1100 1000: pixels 0, 1 and 4, the ones that are alive and passing. Pixel 2 was
    // dropped for failing.
    EXPECT_EQ(spy.calls[0].mask[0], 0xC8000000u);
    // The caller's mask is left as given. The result goes into a separate mask.
    EXPECT_EQ(mask[0], 0xE8000000u);

    spy.calls.clear();
    Row(1, {3, 3, 3});
    // 0xA0 = 1010 0000 keeps pixels 0 and 2 alive. Both hold 3 and fail, so both are replaced by
    // 0x40. Pixel 1 is dead and stays 3. Nothing passes, so the next stage is not called.
    mask[0] = 0xA0000000u;
    b.dd->stencilBuffer.stippledTestSpan(b.dd, b.dd->backBuffer, &span, &shade, 3, mask);
    EXPECT_EQ(RowOf(1, 3), (std::vector<uint8_t>{0x40, 3, 0x40}));
    EXPECT_TRUE(spy.calls.empty());
}

// Each pixel inside the clip box becomes (old & ~writeMask) | (clear & writeMask). With clear
// 0xAB, mask 0x0F and old 0x5C this gives 0x50 | 0x0B = 0x5B. A clear value of 0x1CD keeps only
// its low byte, 0xCD.
TEST_F(Stencil, ClearWritesTheClearValueThroughTheWriteMaskInsideTheClipBox) {
    struct Case {
        uint32_t clear, writeMask;
        uint8_t old, expected;
    } cases[] = {{0xAB, 0x0F, 0x5C, 0x5B}, {0xAB, 0xFF, 0x5C, 0xAB}, {0xAB, 0x00, 0x5C, 0x5C}, {0x1CD, 0xFF, 0, 0xCD}};
    for (const Case& c : cases) {
        for (int32_t y = 0; y < b.Height(); ++y)
            for (int32_t x = 0; x < b.Width(); ++x) b.Stencil(x, y) = c.old;
        b.dd->stencilState.stencilClear = c.clear;
        b.dd->stencilState.stencilWriteMask = c.writeMask;
        // The box is read as x0, y0, x1, y1 with exclusive upper bounds, so columns 2 to 5 and
        // rows 1 to 2 are cleared.
        const int32_t box[4] = {2, 1, 6, 3};
        memcpy(b.dd->clipBox, box, sizeof box);
        b.dd->stencilBuffer.clear(b.dd, &b.dd->stencilBuffer);
        for (int32_t y = 0; y < b.Height(); ++y)
            for (int32_t x = 0; x < b.Width(); ++x) {
                const bool in = x >= 2 && x < 6 && y >= 1 && y < 3;
                ASSERT_EQ(b.Stencil(x, y), in ? c.expected : c.old) << x << "," << y << " clear " << c.clear;
            }
    }
    // An empty box writes nothing.
    b.dd->stencilState.stencilClear = 0x11;
    // Setting y1 equal to y0 leaves a box with no rows. (2, 1) still holds the 0xCD written by the
    // last case.
    b.dd->clipBox[3] = b.dd->clipBox[1];
    b.dd->stencilBuffer.clear(b.dd, &b.dd->stencilBuffer);
    EXPECT_EQ(b.Stencil(2, 1), 0xCD);
}

// The fragment path goes through the same stencil operations as spans. The pixel holding 1 passes
// EQUAL 1, gets the depth-pass DECR and is coloured. The pixel holding 7 fails, gets INCR, and its
// colour is never stored.
TEST_F(Stencil, FragmentsFailingTheTestGetTheFailOperationAndNoColor) {
    b.dd->drawBuffer = b.dd->backBuffer;
    State(GL_EQUAL, 1, 0xFF, GL_INCR, GL_ZERO, GL_DECR);
    // With only the stencil test on and the back buffer drawn, the picker chooses the stencil-only
    // store for the current buffer.
    ASSERT_EQ(b.dd->fragmentStore, Store_S_CURRENT);
    b.Stencil(0, 0) = 1;
    b.Stencil(1, 0) = 7;
    for (int32_t x = 0; x < 2; ++x) {
        IcdFragment f = Buffers::Fragment(x, 0, 10, 20, 30, 40);
        b.dd->fragmentStore(b.dd, b.dd->drawBuffer, &f);
    }
    EXPECT_EQ(b.Stencil(0, 0), 0);    // passed: depth pass (DECR)
    EXPECT_EQ(b.Stencil(1, 0), 8);    // failed: fail (INCR)
    EXPECT_NE(b.Back(0, 0), 0u);
    EXPECT_EQ(b.Back(1, 0), 0u);
}

// dirtyFlags is cleared first, so each check sees only what the entries set. ClearStencil stores
// its value unmasked (0x1AB) and marks nothing dirty. StencilFunc marks DIRTY_STENCIL.
TEST_F(Stencil, EntriesStoreTheStateAndMarkItChanged) {
    __gl = b.GC();
    b.dd->dirtyFlags = 0;
    __glsrv_ClearStencil(0x1AB);
    EXPECT_EQ(b.dd->stencilState.stencilClear, 0x1ABu);
    EXPECT_EQ(b.dd->dirtyFlags, 0u);
    __glsrv_StencilFunc(GL_LESS, 3, 0x0F);
    EXPECT_EQ(b.dd->dirtyFlags, DIRTY_STENCIL);
    __glsrv_StencilOp(GL_INCR, GL_DECR, GL_REPLACE);
    __glsrv_StencilMask(0x3C);
    const StencilState& s = b.dd->stencilState;
    EXPECT_EQ(s.stencilFunc, GL_LESS);
    EXPECT_EQ(s.stencilRef, 3);
    EXPECT_EQ(s.stencilValueMask, 0x0Fu);
    EXPECT_EQ(s.stencilFail, GL_INCR);
    EXPECT_EQ(s.stencilDepthFail, GL_DECR);
    EXPECT_EQ(s.stencilDepthPass, GL_REPLACE);
    EXPECT_EQ(s.stencilWriteMask, 0x3Cu);
    b.dd->dirtyFlags = 0;
    // Same field order as in State above. StencilState copies the block whole, which the memcmp
    // checks byte for byte.
    const StencilState block = {GL_GREATER, 1, 2, 3, GL_KEEP, GL_KEEP, GL_INCR, 0xFF};
    __glsrv_StencilState(&block);
    EXPECT_EQ(memcmp(&b.dd->stencilState, &block, sizeof block), 0);
    EXPECT_EQ(b.dd->dirtyFlags, DIRTY_STENCIL);
}

// Only the stencil test is enabled here, so the validation between the two PlatFailAllocations
// calls is what tries to get stencil memory. The entries record GL_OUT_OF_MEMORY instead of
// failing.
TEST(StencilMemory, WithoutMemoryTheStencilTestActsAsAbsent) {
    Buffers b(colortest::kARGB32);
    // No stencil memory yet (the test was off), and the heap refuses the next allocation.
    ASSERT_EQ(b.dd->stencilBuffer.head.rawBase, nullptr);
    b.dd->enableFlags = ENABLE_STENCIL_TEST;
    b.dd->errorCode = 0;
    PlatFailAllocations(0, 1);
    b.Validate();
    PlatFailAllocations(-1, 0);
    EXPECT_EQ(b.dd->errorCode, GL_OUT_OF_MEMORY);
    spantest::StageSpy spy;
    spy.Install(b.dd, SPAN_DEPTH);
    IcdSpan span{};
    IcdShade shade{};
    // Without memory, testSpan hands all 4 pixels to the next stage unchanged.
    b.dd->stencilBuffer.testSpan(b.dd, b.dd->backBuffer, &span, &shade, 4);
    ASSERT_EQ(spy.calls.size(), 1u);
    EXPECT_EQ(spy.calls[0].n, 4);
    // The next validation that gets memory brings the stencil test back. New memory holds
    // no values until a clear: the span's elements get some.
    b.Validate();
    // The function is set directly in the state, so another validation is needed before the
    // stencil stage uses it.
    b.dd->stencilState.stencilFunc = GL_NEVER;
    b.Validate();
    // Fresh memory has no defined values, so the four bytes are set before the span reads them.
    for (int32_t x = 0; x < 4; ++x) b.Stencil(x, 0) = 0;
    spy.calls.clear();
    // Validation reassembled the chain, so the spy is installed again before counting calls.
    spy.Install(b.dd, SPAN_DEPTH);
    b.dd->stencilBuffer.testSpan(b.dd, b.dd->backBuffer, &span, &shade, 4);
    EXPECT_TRUE(spy.calls.empty());
}

// Outside the buffer a fetch reads nothing and gives 0.
TEST_F(Stencil, FetchOutsideTheBufferGivesZero) {
    Row(0, {7});
    IcdStencilBuffer* sb = &b.dd->stencilBuffer;
    EXPECT_EQ(sb->fetch(b.dd, sb, 0, 0), 7u);
    // Positions one step outside each edge: left, right, top and bottom.
    for (const auto& [x, y] : {std::pair{-1, 0}, {b.Width(), 0}, {0, -1}, {0, b.Height()}})
        EXPECT_EQ(sb->fetch(b.dd, sb, x, y), 0u) << x << "," << y;
}

} // namespace
