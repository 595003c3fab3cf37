// Blending through the back buffer's store: the picker's choices, the fast pairs, the
// general equations and the constant factors.

#include "color_fixture.h"

namespace {

using colortest::Buffers;

// Channels in buffer units, 0 to 255, as the tests compare them one by one.
struct Rgba {
    uint32_t r, g, b, a;
};
// Reads the 32-bit ARGB layout: alpha in the top byte, then red, green and blue down to the lowest
// byte; Pack below is its exact inverse.
Rgba Unpack(uint32_t p) { return {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, p >> 24}; }
uint32_t Pack(Rgba c) { return c.a << 24 | c.r << 16 | c.g << 8 | c.b; }

// One blend case: the two factors and the equation, the incoming fragment colour s as floats in
// buffer units, the old pixel d, and the colour the store must leave.
struct BlendCase {
    const char* name;
    uint32_t src, dst, equation;
    float s[4];
    Rgba d;
    Rgba expected;
};

// Each case traces through the equation. For "SA ONE", source alpha 127.5 gives a factor of 0.5,
// so red is 200 × 0.5 + 200 = 300, which saturates to 255. Green is 50 + 8 = 58 and blue is 20 + 7
// = 27. For the saturate cases the factor is min(source alpha, 1 − destination alpha): 0 over an
// opaque destination and 0.75 over a clear one, giving 100 × 0.75 = 75. Alpha takes the factor 1.
TEST(Blend, EquationsAndFactorsGiveTheStoredColor) {
    const BlendCase cases[] = {
        // Half alpha scales everything by a half, alpha included: stored as a quarter.
        {"SA ZERO", GL_SRC_ALPHA, GL_ZERO, GL_FUNC_ADD, {200, 100, 40, 127.5f}, {9, 9, 9, 9}, {100, 50, 20, 64}},
        {"SA MSA opaque", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, {200, 100, 40, 255}, {9, 8, 7, 6},
         {200, 100, 40, 255}},
        {"SA MSA clear", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, {200, 100, 40, 0}, {9, 8, 7, 6},
         {9, 8, 7, 6}},
        {"MSA SA", GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_FUNC_ADD, {200, 100, 40, 255}, {9, 8, 7, 6},
         {9, 8, 7, 6}},
        {"SA ONE", GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, {200, 100, 40, 127.5f}, {200, 8, 7, 200}, {255, 58, 27, 255}},
        {"ONE ONE saturates", GL_ONE, GL_ONE, GL_FUNC_ADD, {200, 100, 40, 30}, {100, 100, 100, 100},
         {255, 200, 140, 130}},
        {"subtract D above S", GL_ONE, GL_ONE, GL_FUNC_SUBTRACT, {10, 20, 30, 40}, {50, 60, 70, 80}, {0, 0, 0, 0}},
        {"subtract S above D", GL_ONE, GL_ONE, GL_FUNC_SUBTRACT, {90, 20, 30, 40}, {50, 60, 70, 80}, {40, 0, 0, 0}},
        {"reverse subtract", GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, {10, 20, 30, 40}, {50, 60, 70, 80},
         {40, 40, 40, 40}},
        {"min ignores factors", GL_ZERO, GL_ZERO, GL_MIN, {10, 90, 30, 200}, {50, 60, 70, 80}, {10, 60, 30, 80}},
        {"max ignores factors", GL_ZERO, GL_ZERO, GL_MAX, {10, 90, 30, 200}, {50, 60, 70, 80}, {50, 90, 70, 200}},
        {"saturate, opaque destination", GL_SRC_ALPHA_SATURATE, GL_ZERO, GL_FUNC_ADD, {100, 100, 100, 191.25f},
         {9, 9, 9, 255}, {0, 0, 0, 191}},
        {"saturate, clear destination", GL_SRC_ALPHA_SATURATE, GL_ZERO, GL_FUNC_ADD, {100, 100, 100, 191.25f},
         {9, 9, 9, 0}, {75, 75, 75, 191}},
        {"source colour", GL_SRC_COLOR, GL_ZERO, GL_FUNC_ADD, {255, 127.5f, 0, 255}, {9, 9, 9, 9}, {255, 64, 0, 255}},
        {"destination colour", GL_ZERO, GL_DST_COLOR, GL_FUNC_ADD, {0, 0, 0, 0}, {255, 51, 0, 255}, {255, 10, 0, 255}},
        {"one minus destination alpha", GL_ONE_MINUS_DST_ALPHA, GL_ZERO, GL_FUNC_ADD, {200, 100, 40, 80},
         {0, 0, 0, 255}, {0, 0, 0, 0}},
    };
    // Every case builds its own buffers, so no state carries from one case to the next. The blend
    // state must be set before Validate installs the store, and the old pixel is written before
    // the fragment is stored over it.
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffers b(colortest::kARGB32);
        b.dd->enableFlags = ENABLE_BLEND;
        b.dd->rasterState.blendSrc = c.src;
        b.dd->rasterState.blendDst = c.dst;
        b.dd->rasterState.blendEquation = c.equation;
        b.Validate();
        b.SetBack(1, 2, Pack(c.d));
        b.Store(b.dd->backBuffer, 1, 2, c.s[0], c.s[1], c.s[2], c.s[3]);
        const Rgba got = Unpack(b.Back(1, 2));
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
}

// The blend colour (0.5, 0.25, 1, 0.5) scales the channels as fractions. A source of 200 under
// CONSTANT_COLOR gives 100, 50, 200 and 100. The old pixel (100, 60, 20, 40) under a constant
// alpha of 0.5 halves to (50, 30, 10, 20). Because 1 − 0.5 equals 0.5, the last two cases expect
// the same colour. The equation is left as the buffers set it.
TEST(Blend, ConstantFactorsUseTheBlendColorUnscaledOnEitherSide) {
    struct Case {
        uint32_t src, dst;
        Rgba expected;
    } cases[] = {
        {GL_CONSTANT_COLOR, GL_ZERO, {100, 50, 200, 100}},
        {GL_ONE_MINUS_CONSTANT_COLOR, GL_ZERO, {100, 150, 0, 100}},
        {GL_ZERO, GL_CONSTANT_ALPHA, {50, 30, 10, 20}},
        {GL_ZERO, GL_ONE_MINUS_CONSTANT_ALPHA, {50, 30, 10, 20}},
    };
    for (const Case& c : cases) {
        Buffers b(colortest::kARGB32);
        b.dd->enableFlags = ENABLE_BLEND;
        b.dd->rasterState.blendSrc = c.src;
        b.dd->rasterState.blendDst = c.dst;
        const float color[4] = {0.5f, 0.25f, 1.0f, 0.5f};
        memcpy(b.dd->rasterState.blendColor, color, sizeof color);
        b.Validate();
        b.SetBack(0, 0, Pack({100, 60, 20, 40}));
        b.Store(b.dd->backBuffer, 0, 0, 200, 200, 200, 200);
        EXPECT_EQ(b.Back(0, 0), Pack(c.expected)) << std::hex << c.src << " " << c.dst;
    }
}

// Blending off and the identity pair ONE/ZERO both pick Nop. Four pairs have fast procs of their
// own. ONE/ONE under addition falls to the general Blend, and each other equation has its own
// proc.
TEST(Blend, ThePickerChoosesFastPairsAndLeavesUnknownValuesAlone) {
    struct Case {
        uint32_t enables, src, dst, equation;
        DDBlendProc expected;
    } cases[] = {
        {0, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, Nop},
        {ENABLE_BLEND, GL_ONE, GL_ZERO, GL_FUNC_ADD, Nop},
        {ENABLE_BLEND, GL_SRC_ALPHA, GL_ZERO, GL_FUNC_ADD, Blend_SA_ZERO},
        {ENABLE_BLEND, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, Blend_SA_ONE},
        {ENABLE_BLEND, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, Blend_SA_MSA},
        {ENABLE_BLEND, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_FUNC_ADD, Blend_MSA_SA},
        {ENABLE_BLEND, GL_ONE, GL_ONE, GL_FUNC_ADD, Blend},
        {ENABLE_BLEND, GL_SRC_ALPHA, GL_ZERO, GL_FUNC_SUBTRACT, BlendSubtract},
        {ENABLE_BLEND, GL_ONE, GL_ZERO, GL_MIN, BlendMin},
        {ENABLE_BLEND, GL_ONE, GL_ZERO, GL_MAX, BlendMax},
    };
    for (const Case& c : cases) {
        Buffers b(colortest::kARGB32);
        b.dd->enableFlags = c.enables;
        b.dd->rasterState.blendSrc = c.src;
        b.dd->rasterState.blendDst = c.dst;
        b.dd->rasterState.blendEquation = c.equation;
        __glDDGenericPickBlendProcs(b.dd);
        EXPECT_EQ(b.dd->blendProc, c.expected) << std::hex << c.src << " " << c.dst << " " << c.equation;
    }

    // With a pair that has no fast proc, the picker fills the two factor slots instead; these stay
    // in place for the unknown values below.
    Buffers b(colortest::kARGB32);
    b.dd->enableFlags = ENABLE_BLEND;
    b.dd->rasterState.blendSrc = GL_DST_COLOR;
    b.dd->rasterState.blendDst = GL_SRC_COLOR;
    b.dd->rasterState.blendEquation = GL_FUNC_ADD;
    __glDDGenericPickBlendProcs(b.dd);
    EXPECT_EQ(b.dd->srcBlendFactorProc, BlendDC);
    EXPECT_EQ(b.dd->dstBlendFactorProc, BlendSC);
    // An unknown factor and an unknown equation leave blendProc at the general Blend and the
    // source factor proc at the one picked before.
    b.dd->rasterState.blendSrc = 0x777;
    b.dd->rasterState.blendEquation = 0x9999;
    __glDDGenericPickBlendProcs(b.dd);
    EXPECT_EQ(b.dd->blendProc, Blend);
    EXPECT_EQ(b.dd->srcBlendFactorProc, BlendDC);

    // A colour-index context never blends: nothing is changed.
    b.dd->colorIndexMode = 1;
    // With colour-index mode set, the picker leaves every proc as it was, even though the new
    // factor and equation would pick differently.
    b.dd->rasterState.blendSrc = GL_SRC_ALPHA;
    b.dd->rasterState.blendEquation = GL_MIN;
    __glDDGenericPickBlendProcs(b.dd);
    EXPECT_EQ(b.dd->blendProc, Blend);
}

} // namespace
