// Software drawing on the screen against changes of the window layout: the window manager
// moves windows and paints what they uncover under the Win16 lock, so a batch that reads or
// writes the screen with the processor, and a swap by software blit, hold that lock and
// see the layout as it stands under it; batches that draw only into memory never wait for it.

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

// The OpenGL window's client area on the screen, and where a window moved over it lands.
constexpr RECT kGl{20, 20, 84, 68};
constexpr RECT kCover{40, 30, 72, 54};
constexpr uint16_t kCoverPaint = 0x1234; // what the cover paints itself with (5-6-5)

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void AddClear(sim::IcdBatch& b, float r, float g, float bl) {
    b.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {r, g, bl, 1.0f}};
    b.addWord(MSG_Clear, GL_COLOR_BUFFER_BIT);
}

// Two triangles over the whole window, every vertex green.
void AddGreenQuad(sim::IcdBatch& b) {
    const IcdVertexGroup head{4, ICD_VTX_PACKED, 0};
    std::vector<uint8_t> group(reinterpret_cast<const uint8_t*>(&head), reinterpret_cast<const uint8_t*>(&head + 1));
    const float w = (float)(kGl.right - kGl.left), h = (float)(kGl.bottom - kGl.top);
    const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const auto& c : corners) {
        IcdVertexData v;
        v.x = c[0];
        v.y = c[1];
        v.packedColor = 0xFF00FF00u;
        v.rgba[0] = v.rgba[2] = 0.0f;
        v.rgba[1] = v.rgba[3] = 1.0f;
        uint8_t bytes[96];
        group.insert(group.end(), bytes, bytes + IcdWriteVertex(bytes, ICD_VTX_PACKED, v));
    }
    b.addPrimitive(MSG_TriangleStrip, 1, group.data(), (uint32_t)group.size());
}

class ScreenAndLayout : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        SetOptions("HWAccel", 0);
        gl_ = NewWindow(kGl.left, kGl.top, kGl.right - kGl.left, kGl.bottom - kGl.top);
        ASSERT_EQ(SetFormat(gl_, 2), 1);
        gc_ = Create(2);
        cover_ = NewWindow(200, 150, kCover.right - kCover.left, kCover.bottom - kCover.top);
        PlatLockOrderReset();
    }

    // A batch of the messages `fill` adds, after the context's defaults.
    int32_t Batch(const std::function<void(sim::IcdBatch&)>& fill) {
        sim::IcdBatch batch;
        batch.addWord(MSG_InitDDContext, 0);
        batch.addWord(MSG_ShadingModel, GL_SMOOTH);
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
    void CoverTheWindow() {
        ASSERT_TRUE(SetWindowPos(cover_, HWND_TOP, kCover.left, kCover.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE));
        sim::Board& b = machine_.board();
        b.FillRect(b.ScreenOffset(), b.ScreenPitch(), kCover.left, kCover.top, kCover.right - kCover.left,
                   kCover.bottom - kCover.top, kCoverPaint);
    }

    // The OpenGL window shows `colour` wherever the cover does not lie, and the cover its own.
    void ExpectWindowAndCover(uint16_t colour) {
        for (int y = kGl.top; y < kGl.bottom; ++y)
            for (int x = kGl.left; x < kGl.right; ++x)
                ASSERT_EQ(machine_.board().ScreenPixel(x, y), Inside(kCover, x, y) ? kCoverPaint : colour)
                    << "screen pixel " << x << ", " << y;
    }

    HWND gl_ = 0, cover_ = 0;
    IcdContext* gc_ = nullptr;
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
