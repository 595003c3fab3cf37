// The alpha test: the table validation builds, the span stage, and the alpha test of
// the fragment store procedures.

#include "color_fixture.h"
#include "span_spy.h"

namespace {

using colortest::Buffers;

class AlphaTest : public ::testing::Test {
protected:
    void SetUp() override {
        b.dd->enableFlags = ENABLE_ALPHA_TEST;
        spy.Install(b.dd, SPAN_STENCIL); // what the alpha test hands on
    }
    void Func(uint32_t func, float ref) {
        b.dd->rasterState.alphaFunc = func;
        b.dd->rasterState.alphaRef = ref;
        __glDDValidateAlphaTest(b.dd);
    }
    std::vector<int> Passing() const {
        std::vector<int> out;
        for (int i = 0; i <= 255; ++i)
            if (b.dd->frontColorBuffer.alphaTestTable[i]) out.push_back(i);
        return out;
    }
    // Runs an unstippled span of n pixels from alpha a0 stepping da (smooth when da != 0).
    void Span(int32_t n, float a0, float da) {
        IcdSpan span{};
        span.x = 3;
        span.color[3] = a0;
        IcdShade shade{};
        shade.smoothShaded = da != 0;
        shade.dcdx[3] = da;
        __glAlphaTestSpan(b.dd, b.dd->backBuffer, &span, &shade, n);
    }

    Buffers b{colortest::kARGB32};
    spantest::StageSpy spy;
};

std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST_F(AlphaTest, TheTableSplitsAtTheReferenceInBufferUnits) {
    struct Case {
        uint32_t func;
        float ref;
        std::vector<int> passing;
    } cases[] = {
        {GL_GEQUAL, 0.5f, Range(128, 255)}, // ref 0.5 × 255 + 0.5 → 128
        {GL_LESS, 0.5f, Range(0, 127)},
        {GL_EQUAL, 0.5f, {128}},
        {GL_NOTEQUAL, 0.5f, [] { auto v = Range(0, 127); for (int i = 129; i <= 255; ++i) v.push_back(i); return v; }()},
        {GL_LEQUAL, 0.5f, Range(0, 128)},
        {GL_GREATER, 0.5f, Range(129, 255)},
        {GL_LESS, 0.0f, {}},
        {GL_GEQUAL, 0.0f, Range(0, 255)},
        {GL_GREATER, 1.5f, {}},
        {GL_EQUAL, 1.5f, {}},
        {GL_LESS, 1.5f, Range(0, 255)},
        {GL_NEVER, 0.5f, {}},
        {GL_ALWAYS, 0.5f, Range(0, 255)},
    };
    for (const Case& c : cases) {
        Func(c.func, c.ref);
        EXPECT_EQ(Passing(), c.passing) << std::hex << c.func << " " << c.ref;
    }
    // Not a compare function: the table stays as it was.
    Func(GL_LESS, 0.5f);
    Func(0x1234, 0.9f);
    EXPECT_EQ(Passing(), Range(0, 127));
}

TEST_F(AlphaTest, SpansPassWholeWithAMaskOrNotAtAll) {
    Func(GL_GEQUAL, 0.5f);
    Span(20, 200, 0); // flat: one alpha for every pixel
    Span(20, 100, 0);
    Span(40, 120, 1); // 120 .. 159: the first eight fail
    ASSERT_EQ(spy.calls.size(), 2u);
    EXPECT_FALSE(spy.calls[0].stippled);
    EXPECT_EQ(spy.calls[0].n, 20);
    EXPECT_TRUE(spy.calls[1].stippled);
    EXPECT_EQ(spy.calls[1].mask, (std::vector<uint32_t>{0x00FFFFFFu, 0xFF000000u}));
}

TEST_F(AlphaTest, ASmoothSpanIsHeldInsideTheTableAtBothEnds) {
    // Climbing past the maximum stays at the maximum (it once wrapped round to small
    // values); falling below zero stays at zero.
    Func(GL_GREATER, 0.9f); // ref 230
    Span(6, 240, 10);       // 240 250 260 270 ...: all above the reference
    Func(GL_LESS, 0.1f);    // ref 26
    Span(6, 12, -10);       // 12 2 -8 ...: all below
    ASSERT_EQ(spy.calls.size(), 2u);
    EXPECT_FALSE(spy.calls[0].stippled);
    EXPECT_FALSE(spy.calls[1].stippled);
    EXPECT_EQ(spy.calls[1].n, 6);
}

TEST_F(AlphaTest, StippledSpansTestOnlyLivePixelsAndEndWhenNoneIsLeft) {
    Func(GL_GEQUAL, 0.5f);
    IcdSpan span{};
    span.color[3] = 100;
    IcdShade shade{};
    shade.smoothShaded = 1;
    shade.dcdx[3] = 10; // 100, 110, ... 130 passes from pixel 3 on
    uint32_t mask[1] = {0xA5000000u};
    __glStippleAlphaTestSpan(b.dd, b.dd->backBuffer, &span, &shade, 8, mask);
    ASSERT_EQ(spy.calls.size(), 1u);
    EXPECT_EQ(spy.calls[0].mask[0], 0x05000000u);
    EXPECT_EQ(mask[0], 0xA5000000u); // the incoming words are left as they were
    mask[0] = 0;
    __glStippleAlphaTestSpan(b.dd, b.dd->backBuffer, &span, &shade, 8, mask);
    EXPECT_EQ(spy.calls.size(), 1u);
}

TEST_F(AlphaTest, LongSpansAreTestedInPiecesTheMasksCanHold) {
    Func(GL_ALWAYS, 0.0f);
    Span(3000, 10, 0);
    ASSERT_EQ(spy.calls.size(), 2u);
    EXPECT_EQ(spy.calls[0].span.x, 3);
    EXPECT_EQ(spy.calls[0].n, 2048);
    EXPECT_EQ(spy.calls[1].span.x, 3 + 2048);
    EXPECT_EQ(spy.calls[1].n, 952);
}

TEST_F(AlphaTest, FragmentAlphaOutsideTheBufferRangeTestsAsTheEndItPassed) {
    struct Case {
        uint32_t func;
        float alpha;
        bool stored;
    } cases[] = {
        {GL_GEQUAL, 1000.0f, true}, {GL_LESS, 1000.0f, false}, {GL_LESS, -5.0f, true},
        {GL_GEQUAL, -5.0f, false},  {GL_GEQUAL, 127.9f, false}, // truncated, not rounded
    };
    for (const Case& c : cases) {
        Func(c.func, 0.5f);
        b.dd->drawBuffer = b.dd->backBuffer;
        b.Validate();
        ASSERT_EQ(b.dd->fragmentStore, Store_A_CURRENT);
        b.FillBack(0);
        IcdFragment f = Buffers::Fragment(0, 0, 10, 20, 30, c.alpha);
        b.dd->fragmentStore(b.dd, b.dd->drawBuffer, &f);
        EXPECT_EQ(b.Back(0, 0) != 0, c.stored) << std::hex << c.func << " " << c.alpha;
    }
}

} // namespace
