// The depth-test span drivers: what reaches stage 4, what the stencil operations
// touch, and what the buffer holds afterwards, against a pixel-by-pixel reference.

#include "depth_fixture.h"

namespace {

using depthtest::Bit;
using depthtest::Bits;
using depthtest::DepthContext;
using spantest::StageCall;

bool Passes(uint32_t func, uint32_t w, uint32_t e) {
    switch (func) {
        case GL_NEVER: return false;
        case GL_LESS: return w < e;
        case GL_EQUAL: return w == e;
        case GL_LEQUAL: return w <= e;
        case GL_GREATER: return w > e;
        case GL_NOTEQUAL: return w != e;
        case GL_GEQUAL: return w >= e;
        default: return true;
    }
}

class DepthSpan : public DepthContext {
protected:
    void SetUp() override {
        DepthContext::SetUp();
        dd->enableFlags |= ENABLE_STENCIL_TEST;
        dd->hasStencilBuffer = 1;
        shade = IcdShade{};
        shade.depthTested = 1;
        span = IcdSpan{};
    }

    uint32_t ZMask() const { return Wide() ? 0xFFFFFFFFu : 0xFFFFu; }

    // Runs the record's driver (stippled when `in` is given) and checks stage 4, the stencil
    // operations and the buffer against the reference.
    void RunAndCheck(int32_t n, const std::vector<uint32_t>* in) {
        const std::vector<uint32_t> before = Snapshot();
        std::vector<uint32_t> after = before;
        std::vector<bool> live(n), pass(n);
        uint32_t z = span.z & ZMask();
        int32_t passed = 0;
        const bool writes = (dd->depthState.depthWriteEnable & 0xFF) != 0;
        for (int32_t i = 0; i < n; ++i) {
            live[i] = !in || Bit(in->data(), i);
            const size_t at = Index(span.x + i, span.y);
            pass[i] = live[i] && Passes(dd->depthState.depthFunc, z, before[at]);
            if (pass[i]) {
                ++passed;
                if (writes) after[at] = z;
            }
            z = (z + (uint32_t)shade.dzdx) & ZMask();
        }
        ResetLogs();
        rec.firstX = span.x;
        const IcdSpan original = span;
        if (in) {
            std::vector<uint32_t> words = *in;
            db->stippledTestSpan(dd, nullptr, &span, &shade, n, words.data());
            EXPECT_EQ(words, *in) << "incoming mask unchanged";
        } else {
            db->testSpan(dd, nullptr, &span, &shade, n);
        }
        EXPECT_EQ(memcmp(&span, &original, sizeof span), 0) << "span record unchanged";
        ASSERT_EQ(Snapshot(), after);
        ExpectNoStrayWrites();

        // Stage 4: the whole span unmasked when every pixel passed (plain driver only), the pass
        // mask when some did, nothing when none did.
        if (!in && passed == n) {
            ASSERT_EQ(store.calls.size(), 1u);
            EXPECT_FALSE(store.calls[0].stippled);
        } else if (passed == 0) {
            EXPECT_EQ(store.calls.size(), 0u);
        } else {
            ASSERT_EQ(store.calls.size(), 1u);
            const StageCall& c = store.calls[0];
            ASSERT_TRUE(c.stippled);
            for (int32_t i = 0; i < n; ++i) EXPECT_EQ(Bit(c.mask.data(), i), pass[i]) << "pixel " << i;
            for (int32_t i = n; i < (int32_t)c.mask.size() * 32; ++i)
                EXPECT_FALSE(Bit(c.mask.data(), i)) << "bit past the span " << i;
        }
        for (const StageCall& c : store.calls) {
            EXPECT_EQ(c.n, n);
            EXPECT_EQ(c.span.x, original.x);
            EXPECT_EQ(c.span.z, original.z);
        }

        // Every live pixel gets exactly one stencil operation, the right one; dead pixels none.
        auto& log = rec.stencil;
        log.depthPass.resize(n);
        log.depthFail.resize(n);
        for (int32_t i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "pixel " << i);
            EXPECT_EQ(log.depthPass[i], live[i] && pass[i] ? 1 : 0);
            EXPECT_EQ(log.depthFail[i], live[i] && !pass[i] ? 1 : 0);
        }
    }

    // Stored values around the span's depths: equal, one above, one below, or random.
    void FillAround(std::mt19937& rng, int32_t n, int kind) {
        uint32_t z = span.z & ZMask();
        for (int32_t i = 0; i < n; ++i) {
            uint32_t v;
            switch (kind == 4 ? rng() % 4 : kind) {
                case 0: v = z; break;
                case 1: v = z + 1; break;
                case 2: v = z - 1; break;
                default: v = rng(); break;
            }
            Set(Index(span.x + i, span.y), v & ZMask());
            z = (z + (uint32_t)shade.dzdx) & ZMask();
        }
    }

    IcdSpan span;
    IcdShade shade;
};

TEST_F(DepthSpan, EveryFunctionAndWriteModeMatchesTheReference) {
    std::mt19937 rng(99);
    const int32_t counts[] = {0, 1, 17, 32, 33, 64, 70};
    for (Bits bits : {Bits::k16, Bits::k24, Bits::k32}) {
        for (uint32_t func = GL_NEVER; func <= GL_ALWAYS; ++func) {
            for (uint32_t writes : {0u, 1u}) {
                for (int32_t n : counts) {
                    for (int kind = 0; kind < 5; ++kind) {
                        for (bool stippled : {false, true}) {
                            SCOPED_TRACE(testing::Message() << (int)bits << " bits, function " << func << " writes "
                                                            << writes << " n " << n << " kind " << kind
                                                            << (stippled ? " stippled" : ""));
                            Init(bits, 0x3C3C);
                            dd->depthState.depthFunc = func;
                            dd->depthState.depthWriteEnable = writes;
                            span.x = (int32_t)(rng() % (kWidth - n + 1));
                            span.y = (int32_t)(rng() % kHeight);
                            span.z = rng();
                            if (bits == Bits::k24) span.z &= 0xFFFFFF;
                            shade.dzdx = (int32_t)(rng() % 2001) - 1000;
                            FillAround(rng, n, kind);
                            std::vector<uint32_t> in((n + 31) / 32 + 1);
                            for (uint32_t& w : in) w = kind == 1 ? ~0u : rng();
                            RunAndCheck(n, stippled ? &in : nullptr);
                            if (HasFatalFailure()) return;
                        }
                    }
                }
            }
        }
    }
}

// A 33-pixel span is tested as a run of 32 and a run of 1: the 33rd pixel, at element 33,
// is tested with z advanced by 32 slopes and lands in bit 31 of the second word.
TEST_F(DepthSpan, ThirtyThreePixelsAreTestedAsRunsOfThirtyTwoAndOne) {
    for (Bits bits : {Bits::k16, Bits::k32}) {
        SCOPED_TRACE((int)bits);
        Init(bits);
        FillAll(db->maxValue);
        ResetLogs();
        span.x = 10, span.y = 4, span.z = 1000;
        shade.dzdx = 3;
        const size_t last = Index(10 + 32, 4);
        Set(last, 1000 + 32 * 3); // equal: LESS fails there alone
        db->testSpan(dd, nullptr, &span, &shade, 33);
        ASSERT_EQ(store.calls.size(), 1u);
        EXPECT_EQ(store.calls[0].mask, (std::vector<uint32_t>{0xFFFFFFFFu, 0u}));

        ResetLogs();
        FillAll(0);
        Set(last, 1000 + 32 * 3 + 1); // only the 33rd passes
        db->testSpan(dd, nullptr, &span, &shade, 33);
        ASSERT_EQ(store.calls.size(), 1u);
        EXPECT_EQ(store.calls[0].mask, (std::vector<uint32_t>{0u, 0x80000000u}));
        EXPECT_EQ(At(last), 1000u + 32 * 3);
    }
}

TEST_F(DepthSpan, SixteenBitDriverKeepsTheLowHalfOfZAndWraps) {
    Init(Bits::k16, 0x0005);
    dd->depthState.depthFunc = GL_LESS;
    span.x = 0, span.y = 0, span.z = 0x1FFFF; // runs at 0xFFFF, then 0x0000
    shade.dzdx = 1;
    db->testSpan(dd, nullptr, &span, &shade, 2);
    EXPECT_EQ(At(Index(0, 0)), 5u);
    EXPECT_EQ(At(Index(1, 0)), 0u);
}

TEST_F(DepthSpan, NeverOnlyFailsAndAlwaysHandsTheSpanOnUnmasked) {
    span.x = 3, span.y = 3, span.z = 50;
    dd->depthState.depthFunc = GL_NEVER;
    db->testSpan(dd, nullptr, &span, &shade, 40);
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(rec.stencil.calls, 1);
    EXPECT_TRUE(rec.stencil.depthPass.empty());

    ResetLogs();
    dd->depthState.depthFunc = GL_ALWAYS;
    db->testSpan(dd, nullptr, &span, &shade, 40);
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_FALSE(store.calls[0].stippled);

    // An empty span counts as all passed.
    ResetLogs();
    dd->depthState.depthFunc = GL_NEVER;
    db->testSpan(dd, nullptr, &span, &shade, 0);
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].n, 0);
}

TEST_F(DepthSpan, WhollyStippledOutSpanGetsOneHarmlessDepthFailCall) {
    span.x = 0, span.y = 0;
    dd->depthState.depthFunc = GL_ALWAYS;
    uint32_t in[2] = {0, 0};
    db->stippledTestSpan(dd, nullptr, &span, &shade, 40, in);
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(rec.stencil.calls, 1);
    EXPECT_TRUE(rec.stencil.depthFail.empty()) << "the fail words have every bit set";
}

TEST_F(DepthSpan, DriversDrainTheEngineFirst) {
    drawable_->engineBusy = 1;
    db->testSpan(dd, nullptr, &span, &shade, 4);
    EXPECT_EQ(drawable_->engineBusy, 0u);
    drawable_->engineBusy = 1;
    uint32_t in = ~0u;
    db->stippledTestSpan(dd, nullptr, &span, &shade, 4, &in);
    EXPECT_EQ(drawable_->engineBusy, 0u);
}

// Stencil test enabled on a context without a stencil buffer: no stencil operation at all.
TEST_F(DepthSpan, NoStencilOperationsWithoutAStencilBuffer) {
    dd->hasStencilBuffer = 0;
    std::mt19937 rng(5);
    for (Bits bits : {Bits::k16, Bits::k32}) {
        for (int kind = 0; kind < 5; ++kind) {
            Init(bits);
            span.x = 1, span.y = 2, span.z = rng() & 0xFFFF;
            FillAround(rng, 40, kind);
            ResetLogs();
            db->testSpan(dd, nullptr, &span, &shade, 40);
            uint32_t in[2] = {0xF0F0F0F0u, 0x80000000u};
            db->stippledTestSpan(dd, nullptr, &span, &shade, 40, in);
            EXPECT_EQ(rec.stencil.calls, 0);
        }
    }
}

// Depth test enabled on a context without a depth buffer: the test counts as disabled, and
// the stencil depth-pass operation still happens.
TEST_F(DepthSpan, WithoutADepthBufferEveryPixelPasses) {
    for (int noMemory = 0; noMemory < 2; ++noMemory) {
        SCOPED_TRACE(noMemory ? "no memory" : "no depth buffer");
        Init(Bits::k32, 0);
        dd->hasDepthBuffer = 1;
        if (noMemory) db->base = nullptr;
        else dd->hasDepthBuffer = 0;
        dd->depthState.depthFunc = GL_LESS; // would fail every pixel against zeros
        span.x = 2, span.y = 1, span.z = 10;
        ResetLogs();
        rec.firstX = 2;
        db->testSpan(dd, nullptr, &span, &shade, 5);
        ASSERT_EQ(store.calls.size(), 1u);
        EXPECT_FALSE(store.calls[0].stippled);
        EXPECT_EQ(store.calls[0].n, 5);
        EXPECT_EQ(rec.stencil.depthPass, std::vector<int>(5, 1));

        ResetLogs();
        rec.firstX = 2;
        uint32_t in = 0xA0000000u;
        db->stippledTestSpan(dd, nullptr, &span, &shade, 5, &in);
        ASSERT_EQ(store.calls.size(), 1u);
        EXPECT_EQ(store.calls[0].mask, std::vector<uint32_t>{0xA0000000u});
        EXPECT_EQ(rec.stencil.depthPass, (std::vector<int>{1, 0, 1}));
        EXPECT_TRUE(rec.stencil.depthFail.empty());
        if (!noMemory) {
            EXPECT_EQ(Snapshot(), std::vector<uint32_t>(Elements(), 0));
        }
    }
}

// A function outside the eight in the state (the whole-block message can bring one in) indexes
// no table: the function the record picked last stays in force.
TEST_F(DepthSpan, BadFunctionKeepsTheFunctionPickedLast) {
    Init(Bits::k16, 100);
    dd->depthState.depthFunc = GL_GREATER;
    db->pick(dd, db);
    dd->depthState.depthFunc = 0x1234;
    span.x = 0, span.y = 0, span.z = 150; // 150, 50: passes, fails under GREATER
    shade.dzdx = -100;
    db->testSpan(dd, nullptr, &span, &shade, 2);
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].mask, std::vector<uint32_t>{0x80000000u});
    EXPECT_EQ(At(Index(0, 0)), 150u);
}

// Spans longer than the 64 mask words hold go through in pieces of 2048 pixels, each with its
// start moved on.
TEST_F(DepthSpan, SpansLongerThanTheMasksAreSplit) {
    const int32_t n = 2100;
    std::vector<uint32_t> row(n + 8, 0xFFFFFFFFu);
    db->base = reinterpret_cast<uint8_t*>(row.data());
    db->outerWidth = n + 8;
    dd->windowHeight = 1;
    span.x = 3, span.y = 0, span.z = 1000;
    shade.dzdx = 2;
    shade.smoothShaded = 1;
    shade.dcdx[0] = 0.5f;
    span.color[0] = 10.0f;
    rec.firstX = 3;
    db->testSpan(dd, nullptr, &span, &shade, n);
    ASSERT_EQ(store.calls.size(), 2u);
    EXPECT_EQ(store.calls[0].span.x, 3);
    EXPECT_EQ(store.calls[0].n, 2048);
    EXPECT_EQ(store.calls[1].span.x, 3 + 2048);
    EXPECT_EQ(store.calls[1].span.z, 1000u + 2048 * 2);
    EXPECT_EQ(store.calls[1].n, n - 2048);
    EXPECT_EQ(row[3 + 2099], 1000u + 2099 * 2) << "the last pixel tested and written";
    EXPECT_EQ(rec.stencil.depthPass, std::vector<int>(n, 1));
    EXPECT_EQ(span.x, 3) << "the caller's span is left alone";

    ResetLogs();
    rec.firstX = 3;
    std::fill(row.begin(), row.end(), 0xFFFFFFFFu);
    std::vector<uint32_t> in((n + 31) / 32, 0x55555555u);
    db->stippledTestSpan(dd, nullptr, &span, &shade, n, in.data());
    ASSERT_EQ(store.calls.size(), 2u);
    EXPECT_EQ(store.calls[1].span.x, 3 + 2048);
    EXPECT_EQ(store.calls[1].mask, (std::vector<uint32_t>{0x55555555u, 0x55555000u})) << "52 pixels";
    EXPECT_EQ(row[3 + 2049], 1000u + 2049 * 2);
    EXPECT_EQ(row[3 + 2048], 0xFFFFFFFFu);
}

}  // namespace
