// GDI32's drawing as a caller sees it: memory DCs and bitmaps, objects and their selection,
// fills, shapes, lines, pixels, blits with their raster operations, coordinates, text
// metrics, the record of drawing on window DCs and window surfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gdi_colors.h"
#include "plat/bitmap.h"
#include "plat/gdi.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

namespace {

// Every test starts and ends with no GDI objects alive: a leak inside GDI, or in a test, shows.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        PlatGdiReset();
        ASSERT_EQ(PlatGdiCountObjects(0), 0u);
    }
    void TearDown() override {
        EXPECT_EQ(PlatGdiCountObjects(0), 0u) << "objects left alive";
        PlatGdiReset();
    }
};

// A memory DC with a bitmap of its own selected, filled with one colour.
struct Canvas {
    HDC dc = 0;
    HBITMAP bitmap = 0, old = 0;
    Canvas(int w, int h, COLORREF fill = kWhite, int bpp = 32) {
        dc = CreateCompatibleDC(0);
        bitmap = CreateBitmap(w, h, 1, bpp, nullptr);
        old = (HBITMAP)SelectObject(dc, bitmap);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

TEST_F(Drawing, AMemoryDcStartsWithAOnePixelMonochromeBitmapAndSelectionSwapsBitmaps) {
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetObjectType(dc), (DWORD)OBJ_MEMDC);
    HBITMAP stock = (HBITMAP)GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(stock, sizeof(bm), &bm), (int)sizeof(BITMAP));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(PlatGdiCountObjects(OBJ_MEMDC), 1u);

    HBITMAP mine = CreateBitmap(10, 3, 1, 24, nullptr);
    ASSERT_EQ(GetObjectA(mine, sizeof(bm), &bm), (int)sizeof(BITMAP));
    EXPECT_EQ(bm.bmWidthBytes, 30) << "device-dependent rows count in 16-bit steps";
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(SelectObject(dc, mine), stock);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), mine);

    // One memory DC at a time, and not while selected.
    HDC other = CreateCompatibleDC(dc);
    EXPECT_EQ(SelectObject(other, mine), 0u);
    EXPECT_FALSE(DeleteObject(mine));
    EXPECT_EQ(SelectObject(dc, stock), mine);
    EXPECT_EQ(SelectObject(other, mine), stock);
    EXPECT_TRUE(DeleteDC(other)) << "deleting the DC lets go of its bitmap";
    EXPECT_TRUE(DeleteObject(mine));
    EXPECT_FALSE(DeleteObject(mine));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), 0u) << "a deleted DC";
}

TEST_F(Drawing, CompatibleBitmapsFollowTheDcTheyAreMadeFor) {
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    BITMAP bm{};
    HBITMAP forScreen = CreateCompatibleBitmap(screen, 4, 4);
    HBITMAP forMono = CreateCompatibleBitmap(mem, 4, 4);
    GetObjectA(forScreen, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    GetObjectA(forMono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a fresh memory DC holds a monochrome bitmap";
    HBITMAP old = (HBITMAP)SelectObject(mem, forScreen);
    HBITMAP like = CreateCompatibleBitmap(mem, 2, 2);
    GetObjectA(like, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    SelectObject(mem, old);
    for (HBITMAP b : {forScreen, forMono, like}) EXPECT_TRUE(DeleteObject(b));
    DeleteDC(mem);
    ReleaseDC(0, screen);
}

TEST_F(Drawing, ObjectsDescribeThemselvesAndStockObjectsSurviveDeletion) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(4, 5, 6));
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 1, PROOF_QUALITY, 0, "MS Sans Serif");
    EXPECT_EQ(PlatGdiCountObjects(0), 3u);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(brush, sizeof(lb), &lb), (int)sizeof(LOGBRUSH));
    EXPECT_EQ(lb.lbStyle, (UINT)BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    LOGPEN lp{};
    ASSERT_EQ(GetObjectA(pen, sizeof(lp), &lp), (int)sizeof(LOGPEN));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(4, 5, 6));
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof(lf), &lf), (int)sizeof(LOGFONTA));
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(GetObjectType(brush), (DWORD)OBJ_BRUSH);
    EXPECT_EQ(GetObjectType(pen), (DWORD)OBJ_PEN);
    EXPECT_EQ(GetObjectType(font), (DWORD)OBJ_FONT);
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), (DWORD)OBJ_PAL);

    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)) << "selected";
    SelectObject(dc, oldPen);
    DeleteDC(dc);
    for (HGDIOBJ o : {(HGDIOBJ)brush, (HGDIOBJ)pen, (HGDIOBJ)font}) EXPECT_TRUE(DeleteObject(o));
    EXPECT_EQ(GetObjectA(brush, sizeof(lb), &lb), 0) << "gone";

    for (int stock : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN,
                      SYSTEM_FONT, ANSI_VAR_FONT, DEFAULT_GUI_FONT}) {
        HGDIOBJ o = GetStockObject(stock);
        ASSERT_NE(o, 0u) << stock;
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_NE(GetObjectType(o), 0u) << "stock object " << stock << " stays";
    }
    EXPECT_EQ(GetStockObject(9), 0u) << "no stock object 9";
}

TEST_F(Drawing, FillsCoverTheirRectangleWithoutTheRightAndBottomEdges) {
    Canvas c(8, 6);
    RECT r{2, 1, 5, 4};
    HBRUSH red = CreateSolidBrush(kRed);
    EXPECT_NE(FillRect(c.dc, &r, red), 0);
    EXPECT_EQ(c.At(2, 1), kRed);
    EXPECT_EQ(c.At(4, 3), kRed);
    EXPECT_EQ(c.At(5, 3), kWhite);
    EXPECT_EQ(c.At(4, 4), kWhite);
    EXPECT_EQ(c.At(1, 1), kWhite);

    // A system colour's index + 1 is a brush, and its brush follows SetSysColors.
    RECT all{0, 0, 8, 6};
    FillRect(c.dc, &all, (HBRUSH)(COLOR_BTNFACE + 1));
    EXPECT_EQ(c.At(0, 0), RGB(192, 192, 192));
    INT index = COLOR_BTNFACE;
    COLORREF face = RGB(10, 20, 30);
    EXPECT_TRUE(SetSysColors(1, &index, &face));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
    FillRect(c.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(c.At(7, 5), face);

    FrameRect(c.dc, &r, red);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(4, 3), kRed);
    EXPECT_EQ(c.At(3, 2), face) << "the frame leaves the inside";
    EXPECT_EQ(c.At(5, 2), face);

    HGDIOBJ old = SelectObject(c.dc, red);
    EXPECT_TRUE(PatBlt(c.dc, 8, 6, -2, -2, DSTINVERT)) << "negative extents are turned round";
    EXPECT_EQ(c.At(6, 4), RGB(255 - 10, 255 - 20, 255 - 30));
    EXPECT_EQ(c.At(7, 5), RGB(255 - 10, 255 - 20, 255 - 30));
    EXPECT_EQ(c.At(5, 5), face);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY)) << "PatBlt has no source";
    SelectObject(c.dc, old);
    DeleteObject(red);
}

TEST_F(Drawing, RectanglesAndEllipsesOutlineWithThePenAndFillWithTheBrush) {
    Canvas c(12, 12);
    HBRUSH green = CreateSolidBrush(kGreen);
    HPEN blue = CreatePen(PS_SOLID, 1, kBlue);
    HGDIOBJ oldBrush = SelectObject(c.dc, green), oldPen = SelectObject(c.dc, blue);
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.At(1, 1), kBlue);
    EXPECT_EQ(c.At(5, 4), kBlue);
    EXPECT_EQ(c.At(2, 2), kGreen);
    EXPECT_EQ(c.At(4, 3), kGreen);
    EXPECT_EQ(c.At(6, 2), kWhite);
    EXPECT_EQ(c.At(2, 5), kWhite);

    // Without a pen the figure loses a column and a row.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 7, 7, 10, 10);
    EXPECT_EQ(c.At(7, 7), kGreen);
    EXPECT_EQ(c.At(8, 8), kGreen);
    EXPECT_EQ(c.At(9, 8), kWhite);
    EXPECT_EQ(c.At(8, 9), kWhite);

    RECT all{0, 0, 12, 12};
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, blue);
    Ellipse(c.dc, 0, 0, 11, 11);
    EXPECT_EQ(c.At(5, 5), kGreen);
    EXPECT_EQ(c.At(5, 0), kBlue) << "top";
    EXPECT_EQ(c.At(0, 5), kBlue) << "left";
    EXPECT_EQ(c.At(10, 5), kBlue) << "right";
    EXPECT_EQ(c.At(5, 10), kBlue) << "bottom";
    EXPECT_EQ(c.At(0, 0), kWhite);
    EXPECT_EQ(c.At(10, 10), kWhite);
    EXPECT_EQ(c.At(11, 5), kWhite);

    SelectObject(c.dc, oldBrush);
    SelectObject(c.dc, oldPen);
    DeleteObject(green);
    DeleteObject(blue);
}

TEST_F(Drawing, LinesLeaveOutTheirLastPointAndMoveTheCurrentPosition) {
    Canvas c(10, 10);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(c.dc, red);
    POINT prev{};
    MoveToEx(c.dc, 1, 1, &prev);
    EXPECT_EQ(prev.x, 0);
    LineTo(c.dc, 5, 1);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(c.At(x, 1), kRed) << x;
    EXPECT_EQ(c.At(5, 1), kWhite);
    LineTo(c.dc, 5, 5);
    for (int y = 1; y < 5; ++y) EXPECT_EQ(c.At(5, y), kRed) << y;
    EXPECT_EQ(c.At(5, 5), kWhite);
    POINT pos{};
    GetCurrentPositionEx(c.dc, &pos);
    EXPECT_EQ(pos.x, 5);
    EXPECT_EQ(pos.y, 5);

    const POINT diagonal[] = {{0, 9}, {3, 6}, {3, 9}};
    Polyline(c.dc, diagonal, 3);
    EXPECT_EQ(c.At(0, 9), kRed);
    EXPECT_EQ(c.At(2, 7), kRed);
    EXPECT_EQ(c.At(3, 6), kRed);
    EXPECT_EQ(c.At(3, 8), kRed);
    EXPECT_EQ(c.At(3, 9), kWhite);
    GetCurrentPositionEx(c.dc, &pos);
    EXPECT_EQ(pos.x, 5) << "Polyline leaves the current position";

    SelectObject(c.dc, GetStockObject(NULL_PEN));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 0, 5);
    EXPECT_EQ(c.At(0, 2), kWhite);
    SelectObject(c.dc, old);
    DeleteObject(red);
}

TEST_F(Drawing, PixelsKeepWhatTheBitmapCanHold) {
    Canvas c(4, 4);
    EXPECT_EQ(SetPixel(c.dc, 1, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(1, 2, 3));
    EXPECT_EQ(SetPixel(c.dc, 4, 0, kRed), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc, -1, 0), CLR_INVALID);

    Canvas rgb565(2, 2, kWhite, 16);
    EXPECT_EQ(SetPixel(rgb565.dc, 0, 0, RGB(0xC5, 0x87, 0x39)), RGB(0xC6, 0x86, 0x39))
        << "5-6-5, low bits from the high ones";
    Canvas mono(2, 1, kBlack, 1);
    EXPECT_EQ(SetPixel(mono.dc, 0, 0, RGB(200, 200, 200)), kWhite);
    EXPECT_EQ(SetPixel(mono.dc, 1, 0, RGB(40, 40, 40)), kBlack);
}

// Each raster operation on destination D, source S and brush P, as its documented formula.
struct RopCase {
    const char* name;
    DWORD rop;
    COLORREF expected;
};
constexpr COLORREF P = RGB(0xF0, 0x0F, 0x33), S = RGB(0xCC, 0xAA, 0x0F), D = RGB(0xAA, 0x3C, 0x55);
constexpr COLORREF M = 0xFFFFFF;

TEST_F(Drawing, BlitsApplyEachRasterOperation) {
    const RopCase cases[] = {
        {"SRCCOPY", SRCCOPY, S},
        {"SRCAND", SRCAND, S & D},
        {"SRCPAINT", SRCPAINT, S | D},
        {"SRCINVERT", SRCINVERT, S ^ D},
        {"SRCERASE", SRCERASE, S & (~D & M)},
        {"NOTSRCCOPY", NOTSRCCOPY, ~S & M},
        {"NOTSRCERASE", NOTSRCERASE, ~(S | D) & M},
        {"MERGECOPY", MERGECOPY, P & S},
        {"MERGEPAINT", MERGEPAINT, (~S & M) | D},
        {"PATCOPY", PATCOPY, P},
        {"PATPAINT", PATPAINT, P | (~S & M) | D},
        {"PATINVERT", PATINVERT, P ^ D},
        {"DSTINVERT", DSTINVERT, ~D & M},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, M},
    };
    Canvas src(3, 3, S);
    HBRUSH pattern = CreateSolidBrush(P);
    for (const RopCase& c : cases) {
        Canvas dst(5, 5, D);
        HGDIOBJ old = SelectObject(dst.dc, pattern);
        EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 3, 3, src.dc, 0, 0, c.rop)) << c.name;
        EXPECT_EQ(dst.At(1, 1), c.expected) << c.name;
        EXPECT_EQ(dst.At(3, 3), c.expected) << c.name;
        EXPECT_EQ(dst.At(0, 0), D) << c.name << " stays inside its rectangle";
        EXPECT_EQ(dst.At(4, 4), D) << c.name;
        SelectObject(dst.dc, old);
    }
    DeleteObject(pattern);
}

TEST_F(Drawing, TwentyFourBitBitmapsKeepTheirColoursExactlyAndBlitsClip) {
    // Two rows of three pixels, blue-green-red bytes, rows padded to 4 bytes.
    const BYTE pixels[] = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0, 0, 0,
                           0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0x51, 0x52, 0x53, 0, 0, 0};
    HBITMAP art = PlatCreateBitmap(3, 2, 24, pixels, 0, nullptr, 0);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, art);
    for (int bpp : {24, 32}) {
        Canvas dst(6, 4, kWhite, bpp);
        BitBlt(dst.dc, 2, 1, 3, 2, mem, 0, 0, SRCCOPY);
        EXPECT_EQ(dst.At(2, 1), RGB(0x03, 0x02, 0x01)) << bpp;
        EXPECT_EQ(dst.At(4, 1), RGB(0x23, 0x22, 0x21)) << bpp;
        EXPECT_EQ(dst.At(3, 2), RGB(0x43, 0x42, 0x41)) << bpp;
        EXPECT_EQ(dst.At(4, 2), RGB(0x53, 0x52, 0x51)) << bpp;
        EXPECT_EQ(dst.At(5, 2), kWhite) << bpp;
        EXPECT_EQ(dst.At(2, 3), kWhite) << bpp;
        // Half outside on the left and at the top.
        BitBlt(dst.dc, -2, -1, 3, 2, mem, 0, 0, SRCCOPY);
        EXPECT_EQ(dst.At(0, 0), RGB(0x53, 0x52, 0x51)) << bpp;
    }
    SelectObject(mem, old);
    DeleteObject(art);
    DeleteDC(mem);
}

TEST_F(Drawing, MonochromeBlitsUseTheTextAndBackgroundColours) {
    // Mono to colour: 0 bits take the destination's text colour, 1 bits its background colour.
    const BYTE bits[] = {0x40, 0, 0, 0}; // 0 1 0
    HBITMAP monoArt = PlatCreateBitmap(3, 1, 1, bits, 0, nullptr, 0);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, monoArt);
    Canvas colour(3, 1);
    SetTextColor(colour.dc, kRed);
    SetBkColor(colour.dc, kBlue);
    BitBlt(colour.dc, 0, 0, 3, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(colour.At(0, 0), kRed);
    EXPECT_EQ(colour.At(1, 0), kBlue);
    EXPECT_EQ(colour.At(2, 0), kRed);
    SelectObject(mem, old);

    // Colour to mono: where the source equals its DC's background colour the result is white.
    Canvas mono(3, 1, kBlack, 1);
    SetPixel(colour.dc, 2, 0, kGreen);
    SetBkColor(colour.dc, kRed);
    BitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.At(0, 0), kWhite);
    EXPECT_EQ(mono.At(1, 0), kBlack);
    EXPECT_EQ(mono.At(2, 0), kBlack);
    DeleteObject(monoArt);
    DeleteDC(mem);
}

TEST_F(Drawing, StretchingPicksTheNearestSourcePixelAndMirrorsOnNegativeExtents) {
    Canvas src(2, 2);
    SetPixel(src.dc, 0, 0, kRed);
    SetPixel(src.dc, 1, 0, kGreen);
    SetPixel(src.dc, 0, 1, kBlue);
    SetPixel(src.dc, 1, 1, kBlack);
    Canvas dst(4, 4);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    const COLORREF grown[4][4] = {{kRed, kRed, kGreen, kGreen},
                                  {kRed, kRed, kGreen, kGreen},
                                  {kBlue, kBlue, kBlack, kBlack},
                                  {kBlue, kBlue, kBlack, kBlack}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, y), grown[y][x]) << x << "," << y;

    // Mirrored across: a negative destination width draws right to left.
    StretchBlt(dst.dc, 3, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.At(2, 0), kRed);
    EXPECT_EQ(dst.At(1, 0), kGreen);

    // Shrinking the grown picture gives the original back.
    Canvas small(2, 2);
    StretchBlt(small.dc, 0, 0, 2, 2, dst.dc, 0, 1, 4, 3, SRCCOPY);
    EXPECT_EQ(small.At(0, 0), kRed);
    EXPECT_EQ(small.At(1, 1), kBlack);
    EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0, 2, SRCCOPY)) << "an empty source";
}

TEST_F(Drawing, ABlitWithinOneBitmapReadsTheSourceAsItWas) {
    Canvas c(5, 1);
    for (int x = 0; x < 5; ++x) SetPixel(c.dc, x, 0, RGB(x * 10, 0, 0));
    BitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, SRCCOPY);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(c.At(x, 0), RGB((x - 1) * 10, 0, 0)) << x;
}

TEST_F(Drawing, OriginsMoveDrawingAndConvertPoints) {
    Canvas c(10, 10);
    SetViewportOrgEx(c.dc, 4, 0, nullptr);
    SetWindowOrgEx(c.dc, 0, -3, nullptr);
    POINT p{1, 1};
    ASSERT_TRUE(LPtoDP(c.dc, &p, 1));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 4);
    ASSERT_TRUE(DPtoLP(c.dc, &p, 1));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
    SetPixel(c.dc, 1, 1, kRed);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), kRed);
    // The clip box is the bitmap in logical coordinates; a bad DC has none.
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}), std::vector<LONG>({-4, -3, 6, 7}));
    EXPECT_EQ(GetClipBox((HDC)0x7777, &box), 0);
    SetViewportOrgEx(c.dc, 0, 0, &p);
    EXPECT_EQ(p.x, 4);
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    EXPECT_EQ(c.At(5, 4), kRed) << "drawn at the device point";
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(SetMapMode(c.dc, 8 /* MM_ANISOTROPIC */), 0) << "only MM_TEXT";
}

// Every way of making a bitmap from a caller's size holds to one limit: made up to the
// platform's largest bitmap in bytes, refused past it with ERROR_NOT_ENOUGH_MEMORY (GDI's
// largest side among them), and a side below 1 refused as a bad parameter.
TEST_F(Drawing, EveryWayOfMakingABitmapHoldsToTheSizeLimit) {
    HDC screen = GetDC(0), mono = CreateCompatibleDC(0);
    const struct {
        const char* what;
        std::function<HBITMAP(int w, int h, int bpp)> make;
    } makers[] = {
        {"CreateBitmap", [](int w, int h, int bpp) { return CreateBitmap(w, h, 1, (UINT)bpp, nullptr); }},
        {"CreateCompatibleBitmap",
         [&](int w, int h, int bpp) { return CreateCompatibleBitmap(bpp == 1 ? mono : screen, w, h); }},
        {"CreateDIBSection",
         [](int w, int h, int bpp) {
             BITMAPINFO bi{};
             bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, (WORD)bpp, BI_RGB, 0, 0, 0, 1, 0};
             return CreateDIBSection(0, &bi, DIB_RGB_COLORS, nullptr, 0, 0);
         }},
        {"PlatCreateBitmap", [](int w, int h, int bpp) { return PlatCreateBitmap(w, h, bpp, nullptr, 0, nullptr, 0); }},
    };
    const struct {
        int width, height, bpp;
        DWORD error; // 0: made
    } cases[] = {
        {2048, 2048, 32, 0},
        {2048, 2049, 32, ERROR_NOT_ENOUGH_MEMORY},
        {32768, 4096, 1, 0},
        {32768, 4097, 1, ERROR_NOT_ENOUGH_MEMORY},
        {32767, 32767, 32, ERROR_NOT_ENOUGH_MEMORY},
        {32769, 1, 1, ERROR_NOT_ENOUGH_MEMORY},
        {0, 16, 32, ERROR_INVALID_PARAMETER},
    };
    ASSERT_EQ(kPlatMaxBitmapBytes, 2048u * 2048 * 4);
    for (const auto& m : makers)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m.what) + " " + std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                         std::to_string(c.bpp));
            SetLastError(0);
            HBITMAP b = m.make(c.width, c.height, c.bpp);
            EXPECT_EQ(b != 0, c.error == 0);
            if (c.error) {
                EXPECT_EQ(GetLastError(), c.error);
            }
            BITMAP bm{};
            if (b && GetObjectA(b, sizeof bm, &bm)) {
                EXPECT_EQ(bm.bmWidth, c.width);
                EXPECT_EQ(bm.bmHeight, c.height);
                EXPECT_EQ(bm.bmBitsPixel, c.bpp);
            }
            if (b) DeleteObject(b);
        }
    DeleteDC(mono);
    ReleaseDC(0, screen);
}

TEST_F(Drawing, BottomUpDibSectionsKeepTheirBottomRowFirst) {
    for (LONG sign : {1, -1}) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 2;
        bi.bmiHeader.biHeight = 3 * sign;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &bits, 0, 0);
        ASSERT_NE(dib, 0u);
        ASSERT_NE(bits, nullptr);
        BITMAP bm{};
        GetObjectA(dib, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmBits, bits);
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, dib);
        SetPixel(dc, 1, 0, RGB(0x10, 0x20, 0x30));
        const BYTE* row = static_cast<const BYTE*>(bits) + (sign > 0 ? 2 : 0) * 8;
        EXPECT_EQ(row[4], 0x30) << sign;
        EXPECT_EQ(row[5], 0x20) << sign;
        EXPECT_EQ(row[6], 0x10) << sign;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
}

TEST_F(Drawing, TextMetricsComeFromTheFontsFixedCell) {
    HDC dc = CreateCompatibleDC(0);
    TEXTMETRICA tm{};
    SIZE size{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16) << "the system font";
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Lumetra", 7, &size));
    EXPECT_EQ(size.cx, 56);
    EXPECT_EQ(size.cy, 16);

    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 13) << "the 8-point dialog font";
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);

    // A raster face is never drawn below its smallest size; a scalable one takes any height.
    struct Small {
        const char* face;
        int height;
    } smalls[] = {{"MS Sans Serif", 13}, {"ms sans serif", 13}, {"System", 16}, {"Arial", 8}};
    HFONT small = 0;
    for (const Small& k : smalls) {
        SCOPED_TRACE(k.face);
        HFONT f = CreateFontA(8, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 1, PROOF_QUALITY, 0, k.face);
        SelectObject(dc, f);
        if (small) DeleteObject(small);
        small = f;
        GetTextMetricsA(dc, &tm);
        EXPECT_EQ(tm.tmHeight, k.height);
        GetTextExtentPoint32A(dc, "abc", 3, &size);
        EXPECT_EQ(size.cx, 3 * tm.tmAveCharWidth);
        EXPECT_EQ(size.cy, k.height);
    }
    HFONT wide = CreateFontA(20, 11, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 1, PROOF_QUALITY, 0, "Arial");
    SelectObject(dc, wide);
    GetTextExtentPoint32A(dc, "abcd", 4, &size);
    EXPECT_EQ(size.cx, 44) << "a given width is the cell width";
    SelectObject(dc, old);
    DeleteObject(small);
    DeleteObject(wide);
    DeleteDC(dc);
}

std::vector<PlatGdiRecord> Records(UINT op) {
    std::vector<PlatGdiRecord> out;
    for (UINT i = 0; i < PlatGdiRecordCount(); ++i) {
        PlatGdiRecord r;
        PlatGdiGetRecord(i, &r);
        if (r.op == op) out.push_back(r);
    }
    return out;
}

TEST_F(Drawing, TextIsRecordedAndFillsItsCellOnlyWhenOpaque) {
    Canvas c(60, 20);
    SetBkColor(c.dc, kBlue);
    SetTextColor(c.dc, kRed);
    EXPECT_TRUE(TextOutA(c.dc, 2, 1, "Hi!", 3));
    EXPECT_EQ(c.At(2, 1), kBlue);
    EXPECT_EQ(c.At(25, 16), kBlue);
    EXPECT_EQ(c.At(26, 1), kWhite);
    EXPECT_EQ(c.At(2, 17), kWhite);
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 30, 1, "x", 1);
    EXPECT_EQ(c.At(30, 1), kWhite);
    auto texts = Records(PLAT_GDI_TEXT);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0].text, "Hi!");
    EXPECT_EQ(texts[0].dc, c.dc);
    EXPECT_EQ(texts[0].rect.left, 2);
    EXPECT_EQ(texts[0].rect.right, 26);
    EXPECT_EQ(texts[0].textColor, kRed);
    EXPECT_EQ(texts[1].bkMode, TRANSPARENT);
}

TEST_F(Drawing, DrawTextPlacesLinesByItsFormat) {
    HDC dc = CreateCompatibleDC(0); // the system font: 8 x 16 cells
    struct Case {
        const char* text;
        UINT format;
        RECT rect;
        std::vector<std::pair<std::string, POINT>> lines;
        int result;
    } cases[] = {
        {"&Open", DT_SINGLELINE | DT_CENTER | DT_VCENTER, {0, 0, 100, 40}, {{"Open", {34, 12}}}, 28},
        {"a&&b", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, {0, 0, 100, 40}, {{"a&b", {76, 24}}}, 40},
        {"&x", DT_NOPREFIX, {5, 5, 100, 40}, {{"&x", {5, 5}}}, 16},
        {"one\r\ntwo", DT_LEFT, {0, 0, 100, 100}, {{"one", {0, 0}}, {"two", {0, 16}}}, 32},
        {"aaa bbb cc", DT_WORDBREAK, {0, 0, 60, 100}, {{"aaa bbb", {0, 0}}, {"cc", {0, 16}}}, 32},
    };
    for (const Case& c : cases) {
        PlatGdiClearRecords();
        RECT r = c.rect;
        EXPECT_EQ(DrawTextA(dc, c.text, -1, &r, c.format), c.result) << c.text;
        auto texts = Records(PLAT_GDI_TEXT);
        ASSERT_EQ(texts.size(), c.lines.size()) << c.text;
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.lines[i].first) << c.text;
            EXPECT_EQ(texts[i].rect.left, c.lines[i].second.x) << c.text << " line " << i;
            EXPECT_EQ(texts[i].rect.top, c.lines[i].second.y) << c.text << " line " << i;
        }
    }
    RECT r{10, 10, 200, 10};
    PlatGdiClearRecords();
    EXPECT_EQ(DrawTextA(dc, "ab\ncde", -1, &r, DT_CALCRECT), 32);
    EXPECT_EQ(r.right, 10 + 24);
    EXPECT_EQ(r.bottom, 10 + 32);
    EXPECT_EQ(PlatGdiRecordCount(), 0u) << "measuring draws nothing";
    DeleteDC(dc);
}

TEST_F(Drawing, WindowDcsAreRecordedAndRenderedOnlyOnASurface) {
    const HWND window = 0x40000123; // GDI takes any window; what it names is USER's business
    HDC dc = GetDC(window);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{1, 2, 3, 4};
    FillRect(dc, &r, red);
    EXPECT_EQ(GetPixel(dc, 1, 2), CLR_INVALID) << "no surface: nothing to read";
    Canvas art(2, 2, kGreen);
    BitBlt(dc, 5, 6, 2, 2, art.dc, 0, 0, SRCCOPY);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 4, 0);
    ASSERT_EQ(PlatGdiRecordCount(), 3u);
    PlatGdiRecord rec;
    PlatGdiGetRecord(0, &rec);
    EXPECT_EQ(rec.op, (UINT)PLAT_GDI_FILL);
    EXPECT_EQ(rec.window, window);
    EXPECT_EQ(rec.dc, dc);
    EXPECT_EQ(rec.brush, kRed);
    EXPECT_EQ(rec.rect.right, 3);
    PlatGdiGetRecord(1, &rec);
    EXPECT_EQ(rec.op, (UINT)PLAT_GDI_BLT);
    EXPECT_EQ(rec.rect.left, 5);
    EXPECT_EQ(rec.rect.bottom, 8);
    EXPECT_EQ(rec.sourceBitmap, art.bitmap);
    EXPECT_EQ(rec.rop, SRCCOPY);
    PlatGdiGetRecord(2, &rec);
    EXPECT_EQ(rec.op, (UINT)PLAT_GDI_LINE);
    EXPECT_EQ(rec.pen, kBlack);
    EXPECT_EQ(rec.rect.right, 4);

    // With a surface the same calls make pixels.
    HBITMAP surface = CreateBitmap(10, 10, 1, 32, nullptr);
    ASSERT_TRUE(PlatGdiSetWindowSurface(window, surface));
    FillRect(dc, &r, red);
    BitBlt(dc, 5, 6, 2, 2, art.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dc, 2, 3), kRed);
    EXPECT_EQ(GetPixel(dc, 6, 7), kGreen);
    EXPECT_EQ(GetPixel(dc, 4, 3), kBlack);
    EXPECT_EQ(PlatGdiRecordCount(), 5u);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(FillRect(dc, &r, red), 0) << "a released DC";
    PlatGdiSetWindowSurface(window, 0);
    DeleteObject(surface);
    DeleteObject(red);
}

TEST_F(Drawing, LogicalDotsPerInchAreTheMachinesOnEveryDc) {
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSY), 96);
    PlatGdiSetLogPixels(120);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 120);
    EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSY), 120);
    TEXTMETRICA tm{};
    GetTextMetricsA(mem, &tm);
    EXPECT_EQ(tm.tmDigitizedAspectX, 120);
    DeleteDC(mem);
    ReleaseDC(0, screen);
}

} // namespace
