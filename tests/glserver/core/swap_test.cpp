// The software swap: the back buffer's top-left corner, of the client area's size, copied
// into the screen inside the window's visible rectangles only.

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

using servertest::ServerFixture;

constexpr uint32_t kBackground = 0; // no pixel of the pattern

class SwapTest : public ServerFixture {
protected:
    static uint16_t Pattern(int x, int y) { return (uint16_t)(y * 256 + x + 1); }
    // Fills the drawable's back buffer with the pattern.
    static void FillBack(IcdDrawable* d) {
        for (int y = 0; y < d->bufferHeight; ++y)
            for (int x = 0; x < d->bufferPitch; ++x) {
                const uint16_t v = Pattern(x, y);
                memcpy(d->backMemory.base + ((size_t)y * d->bufferPitch + x) * 2, &v, 2);
            }
    }
    void PaintScreen() {
        sim::Board& b = machine_.board();
        b.FillRect(b.ScreenOffset(), b.ScreenPitch(), 0, 0, b.Width(), b.Height(), kBackground);
    }
    // Every screen pixel in [0, right) × [0, bottom): the pattern where `copied` says so.
    template <typename Copied>
    void ExpectScreen(int right, int bottom, int left0, int top0, Copied copied) {
        for (int y = 0; y < bottom; ++y)
            for (int x = 0; x < right; ++x) {
                const uint32_t expected = copied(x, y) ? Pattern(x - left0, y - top0) : kBackground;
                ASSERT_EQ(machine_.board().ScreenPixel(x, y), expected) << "screen pixel " << x << ", " << y;
            }
    }
};

TEST_F(SwapTest, TheBackBufferLandsInTheVisibleRectanglesOnly) {
    HWND hwnd = NewWindow(100, 100, 200, 150);
    Ready(hwnd);
    HWND above = NewWindow(150, 150, 50, 50);
    HWND corner = NewWindow(280, 80, 60, 40);
    sim::IcdBatch batch;
    ASSERT_EQ(client_.attention(hwnd, batch), 1);
    ASSERT_EQ(Record(hwnd)->clip.clipComplexity, DC_COMPLEX);
    FillBack(DrawableOf(hwnd));
    PaintScreen();

    EXPECT_EQ(client_.swapBuffers(hwnd), 1);
    auto inside = [](int x, int y, int l, int t, int w, int h) { return x >= l && x < l + w && y >= t && y < t + h; };
    ExpectScreen(400, 300, 100, 100, [&](int x, int y) {
        return inside(x, y, 100, 100, 200, 150) && !inside(x, y, 150, 150, 50, 50) && !inside(x, y, 280, 80, 60, 40);
    });
    DestroyWindow(above);
    DestroyWindow(corner);
}

// The swap copies no more than the back buffer holds, however large the window's client
// area was last seen (here by a batch whose context draws to another window).
TEST_F(SwapTest, NeverMoreThanTheBackBuffer) {
    SetOptions("HWAccel", 0);
    HWND drawn = NewWindow(0, 0, 40, 30);
    HWND other = NewWindow(50, 10, 100, 60);
    ASSERT_EQ(SetFormat(other, 2), 1);
    IcdContext* gc = Ready(drawn);
    ASSERT_EQ(client_.makeCurrent(0x77, Create(2), other), 1);
    ASSERT_EQ(client_.makeCurrent(0x77, gc, drawn), 1); // the current context draws to the first window
    ASSERT_TRUE(SetWindowPos(other, 0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
    sim::IcdBatch batch;
    ASSERT_EQ(client_.attention(other, batch), 1);
    IcdDrawable* d = DrawableOf(other);
    ASSERT_EQ(Record(other)->clientRect.right, 350);
    ASSERT_EQ(d->bufferPitch, 128);
    ASSERT_EQ(d->bufferHeight, 60);
    FillBack(d);
    PaintScreen();

    EXPECT_EQ(client_.swapBuffers(other), 1);
    ExpectScreen(400, 260, 50, 10, [](int x, int y) { return x >= 50 && x < 50 + 128 && y >= 10 && y < 10 + 60; });
}

} // namespace
