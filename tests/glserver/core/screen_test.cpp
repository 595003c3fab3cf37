// Drawing on the screen against changes of the window layout: the window manager moves
// windows and paints what they uncover under the Win16 lock, so a batch that reads or writes
// the screen with the processor, a batch on the chip, and a swap by software blit or by the
// chip, hold that lock and see the layout as it stands under it; software batches that draw
// only into memory never wait for it.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "icd/gl_enums.h"
#include "plat/lock_order.h"
#include "plat/win16.h"
#include "server_fixture.h"
#include "thread_wait.h"

namespace {

using servertest::ServerFixture;

// The OpenGL window's client area on the screen, and where a window moved over it lands:
// over its middle, which leaves four visible rectangles, or over its right part, which
// leaves one.
constexpr RECT kGl{20, 20, 84, 68};
constexpr RECT kCover{40, 30, 72, 54};
constexpr RECT kRightCover{60, 10, 100, 80};
constexpr uint16_t kCoverPaint = 0x1234; // what the cover paints itself with (5-6-5)

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void AddClear(sim::IcdBatch& b, float r, float g, float bl) {
    b.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {r, g, bl, 1.0f}};
    b.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
}

// One group of green vertices at window coordinates `at`.
void AddGreen(sim::IcdBatch& b, uint32_t code, const std::vector<std::pair<float, float>>& at) {
    const IcdVertexGroup head{(int16_t)at.size(), ICD_VTX_PACKED, 0};
    std::vector<uint8_t> group(reinterpret_cast<const uint8_t*>(&head), reinterpret_cast<const uint8_t*>(&head + 1));
    for (const auto& [x, y] : at) {
        IcdVertexData v;
        v.x = x;
        v.y = y;
        v.packedColor = 0xFF00FF00u;
        v.rgba[0] = v.rgba[2] = 0.0f;
        v.rgba[1] = v.rgba[3] = 1.0f;
        uint8_t bytes[96];
        group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, ICD_VTX_PACKED, v));
    }
    b.addPrimitive(code, 1, group.data(), (uint32_t)group.size());
}

// Two triangles over the whole window.
void AddGreenQuad(sim::IcdBatch& b) {
    const float w = (float)(kGl.right - kGl.left), h = (float)(kGl.bottom - kGl.top);
    AddGreen(b, MSG_TriangleStrip, {{0, 0}, {w, 0}, {0, h}, {w, h}});
}

// Points on every fourth column and row of the window: the screen pixels they land on.
constexpr int kPointStep = 4;
bool OnPointGrid(int x, int y) { return (x - kGl.left) % kPointStep == 1 && (kGl.bottom - 1 - y) % kPointStep == 1; }
void AddGreenPoints(sim::IcdBatch& b) {
    std::vector<std::pair<float, float>> at;
    for (int y = 1; y < kGl.bottom - kGl.top; y += kPointStep)
        for (int x = 1; x < kGl.right - kGl.left; x += kPointStep) at.push_back({x + 0.5f, y + 0.5f});
    AddGreen(b, MSG_Points, at);
}

class ScreenAndLayout : public ServerFixture {
protected:
    // The drawable's switches: in software unless asked.
    explicit ScreenAndLayout(uint32_t hwAccel = 0, uint32_t hwDlp = 0) : hwAccel_(hwAccel), hwDlp_(hwDlp) {}

    void SetUp() override {
        ServerFixture::SetUp();
        SetOptions("HWAccel", hwAccel_);
        SetOptions("HWDlp", hwDlp_);
        gl_ = NewWindow(kGl.left, kGl.top, kGl.right - kGl.left, kGl.bottom - kGl.top);
        ASSERT_EQ(SetFormat(gl_, 2), 1);
        gc_ = Create(2);
        cover_ = NewWindow(200, 150, kCover.right - kCover.left, kCover.bottom - kCover.top);
        PlatLockOrderReset();
    }

    // A batch of the messages `fill` adds, after the context's defaults (or, not `fresh`, on
    // the state the last batch left).
    int32_t Batch(const std::function<void(sim::IcdBatch&)>& fill, bool fresh = true) {
        sim::IcdBatch batch;
        if (fresh) {
            batch.addWord(MSG_InitDDContext, 0);
            batch.addWord(MSG_ShadingModel, GL_SMOOTH);
        }
        fill(batch);
        return client_.attention(gl_, batch);
    }

    // Runs `before`, then `call`, on a thread of their own (the context current there); the
    // call starts while this thread holds the Win16 lock, as the window manager holds it
    // while it changes the layout. Gives whether the call waited for the lock; `during`
    // runs while it waits (or once it is over), under the lock.
    bool CallWhileTheLayoutChanges(const std::function<void()>& before, const std::function<int32_t()>& call,
                                   const std::function<void()>& during) {
        std::atomic<bool> ready{false}, go{false}, over{false};
        int32_t answer = -1, depthAfter = -1;
        WatchedThread t([&] {
            EXPECT_EQ(client_.makeCurrent(0x77, gc_, gl_), 1);
            before();
            ready = true;
            while (!go) std::this_thread::yield();
            answer = call();
            depthAfter = PlatWin16LockDepth();
            over = true;
            GLUnInitializeThread(); // as the thread's detach would
        });
        while (!ready) std::this_thread::yield();
        PlatEnterWin16Lock();
        go = true;
        const bool waited = t.AwaitBlocked([&] { return over.load(); }) && !over;
        during();
        PlatLeaveWin16Lock();
        t.join();
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(depthAfter, 0) << "the call kept the Win16 lock";
        return waited;
    }

    // The cover moves over the OpenGL window and paints itself.
    void CoverTheWindow(const RECT& cover = kCover) {
        const int w = cover.right - cover.left, h = cover.bottom - cover.top;
        ASSERT_TRUE(SetWindowPos(cover_, HWND_TOP, cover.left, cover.top, w, h, SWP_NOACTIVATE));
        sim::Board& b = machine_.board();
        b.FillRect(b.ScreenOffset(), b.ScreenPitch(), cover.left, cover.top, w, h, kCoverPaint);
    }

    // Once the chip has done what it was given, the OpenGL window shows `colour` wherever
    // the cover does not lie and `drawn` holds (everywhere without it), black elsewhere, and
    // the cover its own.
    void ExpectWindowAndCover(uint16_t colour, const RECT& cover = kCover, bool (*drawn)(int, int) = nullptr) {
        machine_.board().RunPending();
        for (int y = kGl.top; y < kGl.bottom; ++y)
            for (int x = kGl.left; x < kGl.right; ++x) {
                const uint16_t want = Inside(cover, x, y) ? kCoverPaint : !drawn || drawn(x, y) ? colour : 0;
                ASSERT_EQ(machine_.board().ScreenPixel(x, y), want) << "screen pixel " << x << ", " << y;
            }
    }

    // The OpenGL window made smaller while a call waits for the lock: its drawable keeps the
    // old size until the next attention, and the call draws within what is left of the
    // window, never over the desktop the window uncovered.
    void ExpectDrawingToKeepToAShrunkWindow() {
        constexpr RECT kSmall{kGl.left, kGl.top, kGl.left + 40, kGl.top + 30};
        const struct {
            const char* what;
            void (*draw)(sim::IcdBatch&);
            uint16_t colour;
        } kCases[] = {
            {"a clear", [](sim::IcdBatch& b) { AddClear(b, 1.0f, 0.0f, 0.0f); }, 0xF800},
            {"triangles", AddGreenQuad, 0x07E0},
        };
        const auto resize = [this](const RECT& r) {
            ASSERT_TRUE(SetWindowPos(gl_, 0, 0, 0, r.right - r.left, r.bottom - r.top,
                                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
        };
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.what);
            resize(kGl);
            const auto onFront = [&c](sim::IcdBatch& b) {
                b.addWord(MSG_DrawBuffer, GL_FRONT);
                c.draw(b);
            };
            // The batch before lets the drawable follow the window back to its full size.
            const bool waited = CallWhileTheLayoutChanges([&] { EXPECT_EQ(Batch([](sim::IcdBatch&) {}), 1); },
                                                          [&] { return Batch(onFront); }, [&] { resize(kSmall); });
            EXPECT_TRUE(waited) << "the call drew while the window manager held the lock";
            machine_.board().RunPending();
            for (int y = kGl.top; y < kGl.bottom; ++y)
                for (int x = kGl.left; x < kGl.right; ++x)
                    if (Inside(kSmall, x, y))
                        ASSERT_EQ(machine_.board().ScreenPixel(x, y), c.colour) << "screen pixel " << x << ", " << y;
                    else
                        ASSERT_NE(machine_.board().ScreenPixel(x, y), c.colour) << "screen pixel " << x << ", " << y;
        }
    }

    HWND gl_ = 0, cover_ = 0;
    IcdContext* gc_ = nullptr;
    uint32_t hwAccel_, hwDlp_;
};

// A window moved over the OpenGL window while a call waits for the lock: the call draws
// around it, never over it.
TEST_F(ScreenAndLayout, DrawingOnTheScreenWaitsForTheLayoutAndDrawsAroundWhatChanged) {
    const struct {
        const char* what;
        std::function<void(sim::IcdBatch&)> before; // a batch before the call
        std::function<int32_t()> call;
        uint16_t colour; // what the window shows after it
    } kCases[] = {
        {"a clear of the front buffer", {},
         [this] {
             return Batch([](sim::IcdBatch& b) {
                 b.addWord(MSG_DrawBuffer, GL_FRONT);
                 AddClear(b, 1.0f, 0.0f, 0.0f);
             });
         },
         0xF800},
        {"triangles drawn on the front buffer", {},
         [this] {
             return Batch([](sim::IcdBatch& b) {
                 b.addWord(MSG_DrawBuffer, GL_FRONT);
                 AddGreenQuad(b);
             });
         },
         0x07E0},
        {"a swap by software blit", [](sim::IcdBatch& b) { AddClear(b, 0.0f, 0.0f, 1.0f); },
         [this] { return client_.swapBuffers(gl_); }, 0x001F},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetWindowPos(cover_, 0, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
        const bool waited = CallWhileTheLayoutChanges(
            [&] { EXPECT_EQ(Batch([&](sim::IcdBatch& b) { if (c.before) c.before(b); }), 1); },
            c.call, [&] { CoverTheWindow(); });
        EXPECT_TRUE(waited) << "the call drew on the screen while the window manager held it";
        ExpectWindowAndCover(c.colour);
    }
    char first[160];
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 0u) << first;
}

TEST_F(ScreenAndLayout, DrawingOnTheScreenKeepsToAWindowMadeSmallerWhileItWaited) {
    ExpectDrawingToKeepToAShrunkWindow();
}

// The chip draws through the layout as it stands once the batch holds the lock: a window
// moved over the OpenGL window while a hardware batch waits for the lock is drawn around,
// by the chip where one rectangle stays visible, in software where more do. By direct
// register writes (0) and by display list (1).
class ChipAndLayout : public ScreenAndLayout, public ::testing::WithParamInterface<uint32_t> {
protected:
    ChipAndLayout() : ScreenAndLayout(1, GetParam()) {}

    // A call that draws on the OpenGL window, after a batch `before` (none when empty), and
    // what it leaves there: `colour` where `drawn` says (everywhere when null).
    struct DrawingCase {
        const char* what;
        std::function<void(sim::IcdBatch&)> before;
        std::function<int32_t()> call;
        uint16_t colour;
        bool (*drawn)(int, int);
    };
};

TEST_P(ChipAndLayout, AHardwareBatchWaitsForTheLayoutAndDrawsAroundWhatChanged) {
    // Each drawing call runs on the state a batch before it validated with the window
    // uncovered; that batch leaves the front buffer black.
    const auto validatedOnFront = [this](void (*draw)(sim::IcdBatch&)) {
        return [this, draw](sim::IcdBatch& b) {
            b.addWord(MSG_DrawBuffer, GL_FRONT);
            draw(b);
            AddClear(b, 0.0f, 0.0f, 0.0f);
        };
    };
    const auto onTheSameState = [this](void (*draw)(sim::IcdBatch&)) {
        return [this, draw] { return Batch(draw, false); };
    };
    const DrawingCase kCases[] = {
        {"a clear of the front buffer", validatedOnFront([](sim::IcdBatch&) {}),
         onTheSameState([](sim::IcdBatch& b) { AddClear(b, 1.0f, 0.0f, 0.0f); }), 0xF800, nullptr},
        {"triangles on the front buffer", validatedOnFront(AddGreenQuad), onTheSameState(AddGreenQuad), 0x07E0,
         nullptr},
        {"points on the front buffer", validatedOnFront(AddGreenPoints), onTheSameState(AddGreenPoints), 0x07E0,
         OnPointGrid},
        {"a swap by the chip", [](sim::IcdBatch& b) { AddClear(b, 0.0f, 0.0f, 1.0f); },
         [this] { return client_.swapBuffers(gl_); }, 0x001F, nullptr},
    };
    for (const RECT& cover : {kCover, kRightCover})
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.what << ", the cover at " << cover.left << ", " << cover.top);
            ASSERT_TRUE(SetWindowPos(cover_, 0, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
            const bool waited = CallWhileTheLayoutChanges([&] { EXPECT_EQ(Batch(c.before), 1); }, c.call,
                                                          [&] { CoverTheWindow(cover); });
            EXPECT_TRUE(waited) << "the call drew while the window manager held the lock";
            ASSERT_EQ(DrawableOf(gl_)->HWAccel, 1u);
            ExpectWindowAndCover(c.colour, cover, c.drawn);
        }
    char first[160];
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 0u) << first;
}

// Work the chip has not run yet when a window moves over the OpenGL window: GDI's drawing on
// the screen waits until the chip is past the work handed over, as the board's display
// driver serialises its drawing with the engine, so the batch or swap lands first and the
// cover's paint over it. The engine runs work only when its registers are polled.
TEST_P(ChipAndLayout, ACoverPaintedAfterTheChipWasGivenWorkIsNeverDrawnOver) {
    const auto onFront = [this](void (*draw)(sim::IcdBatch&)) {
        return [this, draw] {
            return Batch([draw](sim::IcdBatch& b) {
                b.addWord(MSG_DrawBuffer, GL_FRONT);
                draw(b);
            });
        };
    };
    const DrawingCase kCases[] = {
        {"a clear of the front buffer", {}, onFront([](sim::IcdBatch& b) { AddClear(b, 1.0f, 0.0f, 0.0f); }), 0xF800,
         nullptr},
        {"triangles on the front buffer", {}, onFront(AddGreenQuad), 0x07E0, nullptr},
        {"points on the front buffer", {}, onFront(AddGreenPoints), 0x07E0, OnPointGrid},
        {"a swap by the chip", [](sim::IcdBatch& b) { AddClear(b, 0.0f, 0.0f, 1.0f); },
         [this] { return client_.swapBuffers(gl_); }, 0x001F, nullptr},
    };
    ASSERT_EQ(client_.makeCurrent(0x77, gc_, gl_), 1);
    sim::Board& board = machine_.board();
    const HBRUSH paint = CreateSolidBrush(RGB(16, 68, 160)); // kCoverPaint in 5-6-5
    for (const RECT& cover : {kCover, kRightCover})
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.what << ", the cover at " << cover.left << ", " << cover.top);
            ASSERT_TRUE(SetWindowPos(cover_, 0, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
            board.SetMode(sim::EngineMode::Immediate);
            board.FillRect(board.ScreenOffset(), board.ScreenPitch(), kGl.left, kGl.top, kGl.right - kGl.left,
                           kGl.bottom - kGl.top, 0);
            ASSERT_EQ(Batch([&](sim::IcdBatch& b) { if (c.before) c.before(b); }), 1);
            board.SetMode(sim::EngineMode::Lazy);
            ASSERT_EQ(c.call(), 1);
            const int w = cover.right - cover.left, h = cover.bottom - cover.top;
            ASSERT_TRUE(SetWindowPos(cover_, HWND_TOP, cover.left, cover.top, w, h, SWP_NOACTIVATE));
            const HDC dc = GetDC(cover_);
            const RECT all{0, 0, w, h};
            FillRect(dc, &all, paint);
            ReleaseDC(cover_, dc);
            ASSERT_EQ(DrawableOf(gl_)->HWAccel, 1u);
            ExpectWindowAndCover(c.colour, cover, c.drawn);
        }
    DeleteObject(paint);
    board.SetMode(sim::EngineMode::Immediate);
}

TEST_P(ChipAndLayout, AHardwareBatchKeepsToAWindowMadeSmallerWhileItWaited) { ExpectDrawingToKeepToAShrunkWindow(); }

INSTANTIATE_TEST_SUITE_P(DirectAndDisplayList, ChipAndLayout, ::testing::Values(0u, 1u));

// A batch that draws only into the back buffer and reads it back touches no screen: it
// runs to its end while the window manager holds the lock.
TEST_F(ScreenAndLayout, BatchesOnTheBackBufferNeverWaitForTheLayout) {
    const bool waited = CallWhileTheLayoutChanges(
        [] {},
        [&] {
            return Batch([](sim::IcdBatch& b) {
                AddClear(b, 0.0f, 1.0f, 0.0f);
                AddGreenQuad(b);
                b.add<MsgCopyPixels>(MSG_CopyPixels) = {MSG_CopyPixels, 0, 0, 8, 8, GL_COLOR};
            });
        },
        [] {});
    EXPECT_FALSE(waited);
}

} // namespace
