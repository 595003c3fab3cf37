// GDI on the machine's screen: screen DCs write board memory in the screen's own format, a
// window's DC draws at the origin and within the rectangles the window manager gives, text
// draws glyphs inside the cells its metrics measure, and pens mix and dot.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gdi_colors.h"
#include "machine/machine.h"
#include "plat/gdi.h"
#include "plat/win16.h"
#include "thread_wait.h"
#include "win32/gdi.h"

namespace {

class ScreenDc : public ::testing::Test {
protected:
    void Start(uint32_t bytesPerPixel) {
        sim::MachineConfig config;
        config.board.bytesPerPixel = bytesPerPixel;
        machine_ = std::make_unique<sim::Machine>(config);
        PlatGdiReset();
    }
    void TearDown() override {
        PlatGdiSetWindowPlacer(nullptr);
        PlatGdiReset();
        machine_.reset();
    }
    sim::Board& Board() { return machine_->board(); }

    std::unique_ptr<sim::Machine> machine_;
};

struct FormatCase {
    uint32_t bytesPerPixel;
    uint32_t redWord; // red as the screen stores it
};

TEST_F(ScreenDc, FillsLandInBoardMemoryInTheScreensOwnFormat) {
    const FormatCase cases[] = {
        {1, 249},        // the static red of the system palette
        {2, 0xF800},     // 5-6-5
        {4, 0x00FF0000}, // x8r8g8b8
    };
    for (const FormatCase& c : cases) {
        Start(c.bytesPerPixel);
        HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HBRUSH red = CreateSolidBrush(kRed);
        const RECT r{10, 5, 14, 8};
        ASSERT_EQ(FillRect(dc, &r, red), 1);
        EXPECT_EQ(Board().ScreenPixel(10, 5), c.redWord) << c.bytesPerPixel;
        EXPECT_EQ(Board().ScreenPixel(13, 7), c.redWord) << c.bytesPerPixel;
        EXPECT_EQ(Board().ScreenPixel(14, 7), 0u) << c.bytesPerPixel;
        EXPECT_EQ(Board().ScreenPixel(13, 8), 0u) << c.bytesPerPixel;
        EXPECT_EQ(GetPixel(dc, 12, 6), kRed) << c.bytesPerPixel;
        // The screen as the tools read it.
        int w = 0, h = 0;
        ASSERT_TRUE(PlatGdiReadScreen(&w, &h, nullptr, 0));
        ASSERT_EQ(w, (int)Board().Width());
        std::vector<BYTE> rgb((size_t)w * h * 3);
        EXPECT_FALSE(PlatGdiReadScreen(&w, &h, rgb.data(), rgb.size() - 1));
        ASSERT_TRUE(PlatGdiReadScreen(&w, &h, rgb.data(), rgb.size()));
        const BYTE* p = &rgb[((size_t)5 * w + 10) * 3];
        EXPECT_EQ(RGB(p[0], p[1], p[2]), kRed) << c.bytesPerPixel;
        DeleteObject(red);
        DeleteDC(dc);
        machine_.reset();
    }
}

// The window manager's answers for two windows: 0x501 has its client area at (100, 40) and
// its whole window at (96, 20); two rectangles of it show, with a gap at x 150..160.
// 0x502 is unknown.
BOOL g_wholeAsked = FALSE;
BOOL FakePlacer(HWND window, BOOL wholeWindow, POINT* origin, RECT* rects, UINT capacity, UINT* count) {
    if (window != 0x501) return FALSE;
    g_wholeAsked = wholeWindow;
    *origin = wholeWindow ? POINT{96, 20} : POINT{100, 40};
    const RECT visible[2] = {{96, 20, 150, 70}, {160, 20, 200, 70}};
    for (UINT i = 0; i < capacity && i < 2; ++i) rects[i] = visible[i];
    *count = 2;
    return TRUE;
}

// Drawing on the screen waits while another thread holds the Win16 lock (an OpenGL batch,
// a DirectDraw call, USER changing the windows' layout), as the Windows 95 GDI does; drawing
// into a memory DC does not.
TEST_F(ScreenDc, DrawingOnTheScreenWaitsForTheWin16Lock) {
    Start(2);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    SelectObject(memory, bitmap);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT r{10, 5, 14, 8};

    PlatEnterWin16Lock();
    ASSERT_EQ(FillRect(memory, &r, red), 1) << "a memory DC is no part of the screen";
    std::atomic<bool> filled{false};
    WatchedThread filler([&] {
        FillRect(screen, &r, red);
        filled = true;
    });
    EXPECT_TRUE(filler.AwaitBlocked([&] { return filled.load(); })) << "drawn on the screen under the lock";
    EXPECT_EQ(Board().ScreenPixel(10, 5), 0u);
    PlatLeaveWin16Lock();
    filler.join();
    EXPECT_EQ(Board().ScreenPixel(10, 5), 0xF800u);
    DeleteObject(red);
    DeleteDC(memory);
    DeleteObject(bitmap);
    DeleteDC(screen);
}

std::string Corners(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(ScreenDc, AWindowsDcDrawsFromItsOriginWithinItsVisibleRectangles) {
    Start(4);
    PlatGdiSetWindowPlacer(&FakePlacer);
    const uint32_t red = 0x00FF0000;
    HBRUSH brush = CreateSolidBrush(kRed);
    HDC dc = GetDC((HWND)0x501);
    const RECT all{0, 0, 200, 200};
    FillRect(dc, &all, brush);
    EXPECT_FALSE(g_wholeAsked);
    EXPECT_EQ(Board().ScreenPixel(100, 40), red) << "the client origin";
    EXPECT_EQ(Board().ScreenPixel(99, 40), 0u) << "left of the origin";
    EXPECT_EQ(Board().ScreenPixel(149, 69), red);
    EXPECT_EQ(Board().ScreenPixel(150, 50), 0u) << "the gap";
    EXPECT_EQ(Board().ScreenPixel(160, 50), red);
    EXPECT_EQ(Board().ScreenPixel(199, 50), red);
    EXPECT_EQ(Board().ScreenPixel(200, 50), 0u);
    EXPECT_EQ(Board().ScreenPixel(120, 70), 0u) << "below the visible rectangles";
    EXPECT_EQ(GetPixel(dc, 55, 5), CLR_INVALID) << "reading the gap";
    EXPECT_EQ(GetPixel(dc, 65, 5), kRed);
    // The clip box holds both visible rectangles, from the client origin.
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(Corners(box), "-4,-20 100,30");
    // BeginPaint's clip narrows what a fill touches.
    HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
    EXPECT_EQ(IntersectClipRect(dc, 2, 3, 6, 5), SIMPLEREGION);
    FillRect(dc, &all, white);
    EXPECT_EQ(Board().ScreenPixel(102, 43), 0x00FFFFFFu);
    EXPECT_EQ(Board().ScreenPixel(105, 44), 0x00FFFFFFu);
    EXPECT_EQ(Board().ScreenPixel(106, 44), red);
    EXPECT_EQ(Board().ScreenPixel(102, 45), red);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(Corners(box), "2,3 6,5");
    ReleaseDC((HWND)0x501, dc);

    // The whole window's DC starts at the window's corner.
    HDC whole = GetWindowDC((HWND)0x501);
    const RECT corner{0, 0, 1, 1};
    FillRect(whole, &corner, white);
    EXPECT_TRUE(g_wholeAsked);
    EXPECT_EQ(Board().ScreenPixel(96, 20), 0x00FFFFFFu);
    ReleaseDC((HWND)0x501, whole);

    // A window the window manager does not know draws nothing (and is still recorded).
    PlatGdiClearRecords();
    HDC unknown = GetDC((HWND)0x502);
    FillRect(unknown, &all, brush);
    EXPECT_EQ(Board().ScreenPixel(0, 0), 0u);
    EXPECT_EQ(PlatGdiRecordCount(), 1u);
    EXPECT_EQ(GetClipBox(unknown, &box), NULLREGION);
    EXPECT_EQ(Corners(box), "0,0 0,0");
    ReleaseDC((HWND)0x502, unknown);
    DeleteObject(brush);
}

// A memory DC of 32 bits with a white bitmap, text in black on it.
struct Page {
    HDC dc;
    HBITMAP bitmap, old;
    Page() {
        dc = CreateCompatibleDC(0);
        bitmap = CreateBitmap(120, 40, 1, 32, nullptr);
        old = (HBITMAP)SelectObject(dc, bitmap);
        const RECT r{0, 0, 120, 40};
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        SetBkMode(dc, TRANSPARENT);
    }
    ~Page() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    int Ink(const RECT& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == kBlack;
        return n;
    }
    std::vector<COLORREF> Cell(int left, int top, int w, int h) const {
        std::vector<COLORREF> v;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) v.push_back(GetPixel(dc, x, y));
        return v;
    }
};

TEST_F(ScreenDc, GlyphsLieInsideTheCellsTheMetricsMeasure) {
    Start(4);
    Page page;
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(page.dc, font);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(page.dc, "Hi", 2, &size));
    EXPECT_EQ(size.cx, 12) << "the metrics stay what they were";
    EXPECT_EQ(size.cy, 13);
    ASSERT_TRUE(TextOutA(page.dc, 10, 10, "Hi x", 4));
    const RECT cells{10, 10, 10 + 4 * 6, 10 + 13};
    EXPECT_EQ(page.Ink(RECT{0, 0, 120, 40}), page.Ink(cells)) << "nothing outside the cells";
    EXPECT_GT(page.Ink(RECT{10, 10, 16, 23}), 10) << "H";
    EXPECT_GT(page.Ink(RECT{16, 10, 22, 23}), 3) << "i";
    EXPECT_EQ(page.Ink(RECT{22, 10, 28, 23}), 0) << "the blank";
    EXPECT_NE(page.Cell(10, 10, 6, 13), page.Cell(16, 10, 6, 13)) << "each character its own glyph";

    // A mnemonic is underlined across its cell, one row below the base line.
    const RECT line{60, 10, 120, 40};
    RECT at = line;
    DrawTextA(page.dc, "&Ab", -1, &at, DT_SINGLELINE);
    TEXTMETRICA tm{};
    GetTextMetricsA(page.dc, &tm);
    EXPECT_EQ(page.Ink(RECT{60, 10 + tm.tmAscent + 1, 66, 11 + tm.tmAscent + 1}), 6);
    EXPECT_LT(page.Ink(RECT{66, 10 + tm.tmAscent + 1, 72, 11 + tm.tmAscent + 1}), 6);
    SelectObject(page.dc, old);
    DeleteObject(font);
}

TEST_F(ScreenDc, DottedPensSkipEveryOtherPixelAndTheNotMixInvertsTwiceBack) {
    Start(4);
    Page page;
    HPEN dots = CreatePen(PS_DOT, 1, kBlack);
    HGDIOBJ old = SelectObject(page.dc, dots);
    EXPECT_EQ(SetROP2(page.dc, R2_NOT), R2_COPYPEN);
    EXPECT_EQ(GetROP2(page.dc), R2_NOT);
    MoveToEx(page.dc, 5, 5, nullptr);
    LineTo(page.dc, 12, 5);
    const COLORREF want[8] = {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(page.dc, 5 + x, 5), want[x]) << x;
    MoveToEx(page.dc, 5, 5, nullptr);
    LineTo(page.dc, 12, 5);
    EXPECT_EQ(page.Ink(RECT{0, 0, 120, 40}), 0);
    EXPECT_EQ(SetROP2(page.dc, 17), 0) << "no such mix";
    SelectObject(page.dc, old);
    DeleteObject(dots);
}

} // namespace
