// DCI window watching as the OpenGL server uses it: the visible rectangles of a window
// as region data, and a change flag that is raised once per move, resize or overlap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/user.h"
#include "win32/dci.h"
#include "win32/user.h"

namespace {

class Dci : public ::testing::Test {
protected:
    void SetUp() override {
        PlatUserReset();
        PlatUserSetScreenSize(640, 480);
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "DciTestWindow";
        RegisterClassA(&cls);
    }
    void TearDown() override { PlatUserReset(); }
    static HWND Window(int x, int y, int w, int h) {
        return CreateWindowExA(0, "DciTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
    }
    // The clip list read the way the server reads it: size first, then the data.
    static std::vector<RECT> ClipList(HWINWATCH watch, RECT* bound = nullptr, LPRECT area = nullptr) {
        UINT size = WinWatchGetClipList(watch, area, 0, nullptr);
        EXPECT_GE(size, sizeof(RGNDATAHEADER));
        std::vector<uint8_t> buffer(size + 16, 0xEE);
        EXPECT_EQ(WinWatchGetClipList(watch, area, size, reinterpret_cast<RGNDATA*>(buffer.data())), size);
        const auto* rgn = reinterpret_cast<const RGNDATA*>(buffer.data());
        EXPECT_EQ(rgn->rdh.dwSize, sizeof(RGNDATAHEADER));
        EXPECT_EQ(rgn->rdh.iType, (DWORD)RDH_RECTANGLES);
        EXPECT_EQ(size, sizeof(RGNDATAHEADER) + rgn->rdh.nCount * sizeof(RECT));
        EXPECT_EQ(rgn->rdh.nRgnSize, rgn->rdh.nCount * sizeof(RECT));
        EXPECT_EQ(buffer[size], 0xEE) << "nothing past the region data";
        if (bound) *bound = rgn->rdh.rcBound;
        std::vector<RECT> rects(rgn->rdh.nCount);
        if (!rects.empty()) memcpy(rects.data(), buffer.data() + sizeof(RGNDATAHEADER), rects.size() * sizeof(RECT));
        return rects;
    }
};

bool Same(const RECT& a, const RECT& b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST_F(Dci, TheClipListIsTheVisiblePartOfTheClientArea) {
    HWND hwnd = Window(100, 100, 200, 150);
    Window(150, 80, 50, 50); // bites into the top edge
    HWINWATCH watch = WinWatchOpen(hwnd);
    ASSERT_NE(watch, 0u);
    RECT bound;
    std::vector<RECT> rects = ClipList(watch, &bound);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_TRUE(Same(rects[0], RECT{100, 100, 150, 130}));
    EXPECT_TRUE(Same(rects[1], RECT{200, 100, 300, 130}));
    EXPECT_TRUE(Same(rects[2], RECT{100, 130, 300, 250}));
    EXPECT_TRUE(Same(bound, RECT{100, 100, 300, 250}));

    RECT area{0, 0, 160, 140};
    rects = ClipList(watch, nullptr, &area);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(Same(rects[0], RECT{100, 100, 150, 130}));
    EXPECT_TRUE(Same(rects[1], RECT{100, 130, 160, 140}));

    // A buffer that is too small gets nothing but the size.
    std::vector<uint8_t> small(40, 0xEE);
    EXPECT_EQ(WinWatchGetClipList(watch, nullptr, 40, reinterpret_cast<RGNDATA*>(small.data())),
              sizeof(RGNDATAHEADER) + 3 * sizeof(RECT));
    for (uint8_t b : small) EXPECT_EQ(b, 0xEE);
    WinWatchClose(watch);
}

TEST_F(Dci, TheStatusChangesOnceAfterEachMoveResizeOrOverlap) {
    HWND hwnd = Window(10, 10, 100, 100);
    HWINWATCH watch = WinWatchOpen(hwnd);
    EXPECT_FALSE(WinWatchDidStatusChange(watch));
    struct Step {
        const char* what;
        void (*change)(HWND);
    } steps[] = {
        {"move", [](HWND h) { SetWindowPos(h, 0, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
        {"resize", [](HWND h) { SetWindowPos(h, 0, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER); }},
        {"overlap", [](HWND) { Window(30, 30, 10, 10); }},
    };
    for (const Step& s : steps) {
        s.change(hwnd);
        EXPECT_TRUE(WinWatchDidStatusChange(watch)) << s.what;
        EXPECT_FALSE(WinWatchDidStatusChange(watch)) << s.what;
    }
    // A change already read with the clip list is not reported again.
    SetWindowPos(hwnd, 0, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ClipList(watch);
    EXPECT_FALSE(WinWatchDidStatusChange(watch));
    WinWatchClose(watch);
}

TEST_F(Dci, BadWatchesAndWindowsGiveNothing) {
    EXPECT_EQ(WinWatchOpen(0x12345), 0u);
    HWND hwnd = Window(0, 0, 10, 10);
    HWINWATCH watch = WinWatchOpen(hwnd);
    HWINWATCH closed = WinWatchOpen(hwnd);
    WinWatchClose(closed);
    EXPECT_EQ(WinWatchGetClipList(closed, nullptr, 0, nullptr), 0u);
    EXPECT_FALSE(WinWatchDidStatusChange(closed));
    DestroyWindow(hwnd);
    EXPECT_EQ(WinWatchGetClipList(watch, nullptr, 0, nullptr), 0u);
    EXPECT_FALSE(WinWatchDidStatusChange(watch));
    WinWatchClose(watch);
}

TEST_F(Dci, ACoveredWindowHasAnEmptyClipList) {
    HWND hwnd = Window(10, 10, 50, 50);
    Window(0, 0, 100, 100);
    HWINWATCH watch = WinWatchOpen(hwnd);
    RECT bound{1, 1, 1, 1};
    EXPECT_TRUE(ClipList(watch, &bound).empty());
    EXPECT_TRUE(Same(bound, RECT{0, 0, 0, 0}));
    WinWatchClose(watch);
}

} // namespace
