// skinlook through its binding, as the applet and the pages use it, on the simulated machine:
// the tiled surface and the header artwork drawn into memory DCs (at 96 dpi and at other
// resolutions) and what its pictures show, the border controls painted into window surfaces, the stock brushes and
// colours, the Far-East test, and the binding itself (present, partial, missing, reloaded).
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "artwork.h"
#include "lookbind.h"
#include "picture_checks.h"
#include "plat/bitmap.h"
#include "plat/gdi.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "suite_fixture.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

namespace fs = std::filesystem;
using namespace look;

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr uint32_t kBackgroundRgb = 0xFFFFFF;

// The sizes the library's bitmaps must have.
struct Size {
    UINT id;
    int w, h;
};
// Every bitmap the library must contain, with its size. SizeOf looks entries up here, PictureOf
// sizes its canvases from them, and the header test computes right-aligned x positions from the
// widths.
constexpr Size kSizes[] = {
    {50, 66, 100},   {102, 52, 53},   {103, 196, 61},  {121, 261, 67},  {104, 130, 105}, {129, 180, 130},
    {105, 130, 105}, {134, 180, 130}, {109, 130, 105}, {131, 180, 130}, {119, 124, 103}, {135, 180, 130},
    {126, 130, 143}, {112, 162, 178}, {115, 124, 103}, {123, 180, 130}, {116, 196, 146}, {122, 262, 184},
    {117, 124, 103}, {132, 180, 130}, {120, 130, 104}, {130, 180, 130}, {138, 180, 105}, {136, 124, 103},
    {137, 180, 103},
};

// Linear search of kSizes. An unknown id records a non-fatal failure and returns a zero size, so
// the calling test keeps running with an empty picture instead of crashing.
Size SizeOf(UINT id) {
    for (const Size& s : kSizes)
        if (s.id == id) return s;
    ADD_FAILURE() << "no size for bitmap " << id;
    return Size{id, 0, 0};
}

// A memory DC with a 32-bit bitmap, read straight from its bits.
class Canvas {
public:
    // The bitmap is filled with the background colour before any drawing, so a pixel the library
    // never touches reads as kBackgroundRgb.
    Canvas(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(0);
        bitmap_ = CreateBitmap(w, h, 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(kBackground);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    // The original bitmap is selected back in first, because GDI will not delete a bitmap that is
    // still selected into a DC.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Reads the 32-bit bits row by row with the bitmap's stride and turns each pixel's B, G, R
    // bytes into 0xRRGGBB. For example, bytes 0x33, 0x22, 0x11 give 0x112233.
    Pixels Read() const {
        PlatBitmapInfo info;
        PlatGetBitmap(bitmap_, &info);
        return Pixels::Read(w_, h_, [&](int x, int y) {
            const BYTE* p = info.bits + (size_t)y * info.stride + (size_t)x * 4;
            return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        });
    }
    // A raw copy of stride times height bytes, including any row padding, for byte-for-byte
    // comparison of two canvases.
    std::vector<BYTE> Bits() const {
        PlatBitmapInfo info;
        PlatGetBitmap(bitmap_, &info);
        return std::vector<BYTE>(info.bits, info.bits + (size_t)info.stride * h_);
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// A bitmap of the library as it looks when copied somewhere.
Pixels PictureOf(UINT id) {
    // The bitmap is copied onto a white canvas of its table size, and every DC and bitmap made
    // here is restored and deleted, so GDI object counts taken later in a test stay balanced.
    const Size s = SizeOf(id);
    Canvas c(s.w, s.h);
    HBITMAP b = LoadBitmapA(g_lookLibrary, MAKEINTRESOURCEA(id));
    EXPECT_NE(b, 0u) << id;
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, b);
    BitBlt(c.dc(), 0, 0, s.w, s.h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(b);
    return c.Read();
}

class Look : public SuiteMachine {
protected:
    // GDI state is reset before each test and again after the library is freed.
    void SetUp() override {
        SuiteMachine::SetUp();
        PlatGdiReset();
    }
    void TearDown() override {
        PlatUserReset(); // the border windows go before the code of their procedure
        FreeLookLibrary();
        PlatGdiReset();
        SuiteMachine::TearDown();
    }
    // ASSERT_TRUE inside this helper returns only from the helper, so the test body keeps running
    // after a failed load.
    void Load() { ASSERT_TRUE(LoadLookLibrary()); }
    // The library's file on the simulated machine; the binding tests delete it or replace it with
    // a link.
    std::string LookFile() { return C("WINDOWS/CORVANE/skinlook.DLL"); }
};

// ---- bitmaps, surface and header -------------------------------------------------------------------

TEST_F(Look, BitmapsHaveTheIdsAndSizesOfTheTable) {
    Load();
    for (const Size& s : kSizes) {
        HBITMAP b = LoadBitmapA(g_lookLibrary, MAKEINTRESOURCEA(s.id));
        ASSERT_NE(b, 0u) << s.id;
        BITMAP bm{};
        GetObjectA(b, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, s.w) << s.id;
        EXPECT_EQ(bm.bmHeight, s.h) << s.id;
        // Only the tile's colour depth is pinned; the other bitmaps are checked for size alone.
        if (s.id == kTile) {
            EXPECT_EQ(bm.bmBitsPixel, 24);
        }
        DeleteObject(b);
    }
}

struct SurfaceCase {
    const char* name;
    RECT rect;
    std::vector<POINT> tiles; // in drawing order, after the one at (0, 0)
};

// The tile is 66 x 100. In "inside", the columns start at 20, 86 and 152 (152 is still left of
// 170, the next one at 218 is not) and the rows start at 30, 130 and 230. In the exact fit, tiles
// also start at 66 and 100, because a tile is placed while its start is at most the right or
// bottom edge. In "right of left", one tile is still drawn at the left edge.
TEST_F(Look, TheSurfaceTilesTheRectangleFromItsCornerWithBothBoundsIncluded) {
    Load();
    ASSERT_NE(g_look.DrawSurfaceArea, nullptr);
    const Pixels tile = PictureOf(kTile);
    const SurfaceCase cases[] = {
        {"inside", {20, 30, 170, 250}, {{20, 30}, {20, 130}, {20, 230}, {86, 30}, {86, 130}, {86, 230},
                                        {152, 30}, {152, 130}, {152, 230}}},
        {"an exact fit still adds a row and a column", {0, 0, 66, 100}, {{0, 0}, {0, 100}, {66, 0}, {66, 100}}},
        {"right of left", {100, 0, 40, 50}, {{100, 0}}},
    };
    for (const SurfaceCase& c : cases) {
        Canvas canvas(300, 340);
        // Taken after the canvas is built, so only objects the library makes and keeps would
        // change the count.
        const UINT objects = PlatGdiCountObjects(0);
        g_look.DrawSurfaceArea(canvas.dc(), &c.rect);
        EXPECT_EQ(PlatGdiCountObjects(0), objects) << c.name << ": every bitmap and DC is deleted after the call";
        // The tiles, each over the ones before it, and nothing else.
        Pixels expected(300, 340, kBackgroundRgb);
        // Every case also expects a tile at the canvas origin, painted before the listed ones.
        expected.Put(tile, 0, 0);
        for (POINT t : c.tiles) expected.Put(tile, t.x, t.y);
        EXPECT_TRUE(canvas.Read() == expected) << c.name;
    }
}

// The tile is a texture, quiet enough for the page's texts and controls, lighter than the
// controls' face, and it joins up with itself on every side.
TEST_F(Look, TheSurfaceIsAQuietTextureThatJoinsUp) {
    Load();
    const Pixels tile = PictureOf(kTile);
    EXPECT_GT(DistinctColours(tile), 20u) << "not one flat colour";
    EXPECT_LT(LuminanceRange(tile), 40) << "quiet";
    int darkest = 255;
    for (uint32_t c : tile.px) darkest = std::min(darkest, Luminance(c));
    EXPECT_GT(darkest, Luminance(0xC0C0C0) + 6) << "lighter than the controls' face";
    // Across a seam, neighbours differ no more than neighbours inside the tile do.
    auto step = [&](int x0, int y0, int x1, int y1) {
        return std::abs(Luminance(tile.At(x0, y0)) - Luminance(tile.At(x1, y1)));
    };
    double inside = 0, seam = 0;
    // Inside: the step across the vertical middle of each row. Seam: the step from the last column
    // back to the first, as it appears when the tile repeats.
    for (int y = 0; y < tile.h; ++y) inside += step(tile.w / 2 - 1, y, tile.w / 2, y), seam += step(tile.w - 1, y, 0, y);
    // The same comparison for columns: across the horizontal middle, and from the bottom row back
    // to the top row.
    for (int x = 0; x < tile.w; ++x) inside += step(x, tile.h / 2 - 1, x, tile.h / 2), seam += step(x, tile.h - 1, x, 0);
    // The seam may total at most twice the inside steps plus 10, which leaves room for a texture
    // whose neighbouring pixels already differ.
    EXPECT_LE(seam, inside * 2 + 10);
}

struct Placement {
    UINT id;
    // Ids 102 and 104 come from kSizes. With R = 600, {102, 20, 0, B - 90} lands at x = 600 - 20 -
    // 52 = 528, y = 330. When fromRight is zero, x is used as given, so {103, 0, 15, 5} lands at
    // (15, 5).
    int fromRight; // x = R - fromRight - w when nonzero
    int x, y;
};
struct HeaderCase {
    UINT kind;
    int dpi;
    std::vector<Placement> drawn;
};

TEST_F(Look, TheHeaderPlacesTheBannerLogoAndPicturesByPageKindAndResolution) {
    Load();
    ASSERT_NE(g_look.DrawTopBitmaps, nullptr);
    const RECT rect{10, 20, 600, 420};
    // 400 is the rectangle's height (420 - 20), so q = 200 - 100 = 100.
    const int R = 600, B = 420, q = 100; // q = 400 / 2 + 400 / -4
    const HeaderCase cases[] = {
        {PAGE_KIND_POINTER, 96, {{103, 0, 15, 5}, {102, 20, 0, B - 90}, {104, 20, 0, 5}}},
        {PAGE_KIND_POINTER, 120, {{121, 0, 15, 5}, {102, 20, 0, B - 90}, {129, 20, 0, 5}}},
        {PAGE_KIND_STATUS, 96, {{103, 0, 15, 5}, {102, 15, 0, B - 95}, {105, 15, 0, 5}}},
        {PAGE_KIND_STATUS, 120, {{121, 0, 15, 5}, {102, 15, 0, B - 95}, {134, 15, 0, 5}}},
        {PAGE_KIND_LANGUAGE, 120, {{121, 0, 15, 5}, {102, 20, 0, B - 90}, {131, 20, 0, 5}}},
        {PAGE_KIND_RESOLUTION, 96, {{102, 15, 0, 10}}},
        {PAGE_KIND_STOPBOX, 120, {{102, 15, 0, 10}}},
        {PAGE_KIND_MONITOR, 96, {{103, 0, 15, 5}, {126, 0, 40, q + 45}, {102, 15, 0, B - 55}, {119, 13, 0, 5}}},
        {PAGE_KIND_MONITOR, 120, {{121, 0, 15, 5}, {112, 0, 50, q + 40}, {102, 15, 0, B - 55}, {135, 13, 0, 5}}},
        {PAGE_KIND_ZOOM, 96, {{103, 0, 15, 5}, {116, 0, 15, q + 30}, {115, 15, 0, 5}}},
        {PAGE_KIND_ZOOM, 120, {{121, 0, 15, 5}, {122, 0, 15, q + 30}, {123, 15, 0, 5}}},
        {PAGE_KIND_PLACEMENT, 96, {{103, 0, 15, 5}, {117, 15, 0, 5}}},
        {PAGE_KIND_PLACEMENT, 120, {{121, 0, 15, 5}, {132, 15, 0, 5}}},
        {PAGE_KIND_HOTKEYS, 96, {{103, 0, 15, 5}, {102, 25, 0, B - 90}, {120, 13, 0, 5}}},
        {PAGE_KIND_HOTKEYS, 120, {{121, 0, 15, 5}, {102, 25, 0, B - 90}, {130, 13, 0, 5}}},
        {PAGE_KIND_OPTIONS, 96, {{103, 0, 15, 5}, {105, 15, 0, 5}}},
        {PAGE_KIND_OPTIONS, 120, {{121, 0, 15, 5}, {138, 15, 0, 5}}},
        {PAGE_KIND_COLOR, 96, {{103, 0, 15, 5}, {136, 15, 0, 5}}},
        {PAGE_KIND_COLOR, 120, {{121, 0, 15, 5}, {137, 15, 0, 5}}},
        {PAGE_KIND_COLOR, 97, {{121, 0, 15, 5}, {137, 15, 0, 5}}}, // only exactly 96 is 96
        // The applet's own page: the banner centred on half the width, 20 to the left.
        {0, 96, {{102, 0, 5, 5}, {103, 0, 590 / 2 - 196 / 2 - 20, 5}}},
        {12, 120, {{102, 0, 5, 5}, {121, 0, 590 / 2 - 261 / 2 - 20, 5}}},
    };
    for (const HeaderCase& c : cases) {
        const std::string where = "kind " + std::to_string(c.kind) + " at " + std::to_string(c.dpi) + " dpi";
        // Set before the canvas and before the drawing call, so the library sees the resolution
        // for this case.
        PlatGdiSetLogPixels(c.dpi);
        Canvas canvas(640, 480);
        const UINT objects = PlatGdiCountObjects(0);
        g_look.DrawTopBitmaps(canvas.dc(), &rect, c.kind, 0xDEAD);
        EXPECT_EQ(PlatGdiCountObjects(0), objects) << where;
        // The pictures in the order drawn, and nothing else.
        Pixels expected(640, 480, kBackgroundRgb);
        for (const Placement& p : c.drawn)
            expected.Put(PictureOf(p.id), p.fromRight ? R - p.fromRight - SizeOf(p.id).w : p.x, p.y);
        EXPECT_TRUE(canvas.Read() == expected) << where;
    }
}

// What the header shows where its pictures lie: the suite's and the board family's names in
// the banner and the logo, and a picture of its own for each page.
TEST_F(Look, TheBannerAndLogoHoldLetteringAndEveryPageItsOwnPicture) {
    Load();
    const RECT rect{0, 0, 600, 400};
    const int R = 600;
    auto light = [](uint32_t c) { return Luminance(c) > 190; };
    for (int dpi : {96, 120}) {
        PlatGdiSetLogPixels(dpi);
        const bool at96 = dpi == 96;
        Canvas canvas(640, 480);
        g_look.DrawTopBitmaps(canvas.dc(), &rect, PAGE_KIND_COLOR, 1);
        const Size banner = SizeOf(at96 ? kBanner96 : kBanner);
        // Right of the emblem (a square as high as the banner, at most), the banner's letters
        // are light marks on its dark ground, a mark a letter.
        const Pixels letters = canvas.Read().Crop(15 + banner.h, 5, banner.w - banner.h, banner.h);
        EXPECT_GE(Marks(letters, light, 6), 7) << dpi << " dpi: the letters of the name";
        EXPECT_GT(Marks(letters, [](uint32_t c) { return Luminance(c) < 100; }, 200), 0) << "a dark ground";

        // The pictures of the kinds that have one: each drawn, and each its page's own.
        const struct {
            UINT kind;
            int fromRight;
            UINT id;
        } kinds[] = {{PAGE_KIND_POINTER, 20, at96 ? kPointer96 : kPointer},
                     {PAGE_KIND_STATUS, 15, at96 ? kStatus96 : kStatus},
                     {PAGE_KIND_LANGUAGE, 20, at96 ? kLanguage96 : kLanguage},
                     {PAGE_KIND_MONITOR, 13, at96 ? kMonitor96 : kMonitor},
                     {PAGE_KIND_ZOOM, 15, at96 ? kZoom96 : kZoom},
                     {PAGE_KIND_PLACEMENT, 15, at96 ? kPlacement96 : kPlacement},
                     {PAGE_KIND_HOTKEYS, 13, at96 ? kHotKeys96 : kHotKeys},
                     {PAGE_KIND_COLOR, 15, at96 ? kColor96 : kColor}};
        std::vector<Pixels> seen;
        for (const auto& k : kinds) {
            Canvas page(640, 480);
            g_look.DrawTopBitmaps(page.dc(), &rect, k.kind, 1);
            const Size s = SizeOf(k.id);
            // Pictures are right-aligned against the rectangle's right edge, at y = 5, using the
            // same fromRight values as the header placements.
            const Pixels picture = page.Read().Crop(R - k.fromRight - s.w, 5, s.w, s.h);
            EXPECT_GT(DistinctColours(picture), 40u) << "kind " << k.kind << " at " << dpi << " dpi";
            EXPECT_GT(LuminanceRange(picture), 120) << "kind " << k.kind << ": lines and surfaces, light and dark";
            // Every picture is compared with all the earlier ones in a common 120 x 100 corner, so
            // pictures of different sizes still compare like for like. Any two equal pictures fail
            // the test.
            for (const Pixels& other : seen) EXPECT_FALSE(picture.Crop(0, 0, 120, 100) == other.Crop(0, 0, 120, 100));
            seen.push_back(picture);
        }
        // The pictures of the kinds that share none: the monitor's and the zoom's second
        // pictures beside their first, and the logo.
        for (UINT id : {at96 ? kMonitorSecond96 : kMonitorSecond, at96 ? kZoomSecond96 : kZoomSecond, kLogo})
            EXPECT_GT(LuminanceRange(PictureOf(id)), 120) << id;
    }
    // The logo: the emblem and, in light letters under it, both names.
    const Pixels logo = PictureOf(kLogo);
    // The bottom half of the logo holds the lettering.
    EXPECT_GE(Marks(logo.Crop(0, logo.h / 2, logo.w, logo.h / 2), light, 3), 10) << "the letters under the emblem";
}

TEST_F(Look, OriginsOfTheTargetMoveNothing) {
    Load();
    const RECT rect{10, 20, 600, 420};
    Canvas plain(640, 480), shifted(640, 480);
    // Only the shifted DC gets new viewport and window origins. An identical byte-for-byte result
    // shows the library places its drawing in device coordinates.
    SetViewportOrgEx(shifted.dc(), 30, -7, nullptr);
    SetWindowOrgEx(shifted.dc(), -4, 11, nullptr);
    for (Canvas* c : {&plain, &shifted}) {
        g_look.DrawSurfaceArea(c->dc(), &rect);
        g_look.DrawTopBitmaps(c->dc(), &rect, PAGE_KIND_MONITOR, 1);
    }
    EXPECT_TRUE(plain.Bits() == shifted.Bits()) << "placements are device points of the target";
}

// ---- border controls ---------------------------------------------------------------------------------

constexpr COLORREF kUntouched = RGB(255, 0, 255);
// kUntouched marks pixels a paint never wrote. Gray and white are the edge colours the border
// classes must use.
constexpr COLORREF kGray = RGB(128, 128, 128), kWhite = RGB(255, 255, 255);
constexpr int kW = 24, kH = 14;

class Border : public Look {
protected:
    // A border window of the class, painted into a surface that starts magenta.
    HBITMAP Paint(const char* cls) {
        // A popup has no frame, so its client area must be exactly kW x kH. The checks on the next
        // lines guard the pixel coordinates the tests rely on.
        HWND w = CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, 5, 5, kW, kH, 0, 0, GetModuleHandleA(nullptr),
                                 nullptr);
        EXPECT_NE(w, 0u) << cls;
        RECT client{};
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, kW);
        EXPECT_EQ(client.bottom, kH);
        surface_ = CreateBitmap(kW, kH, 1, 32, nullptr);
        HDC mem = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(mem, surface_);
        HBRUSH magenta = CreateSolidBrush(kUntouched);
        FillRect(mem, &client, magenta);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(magenta);
        PlatGdiSetWindowSurface(w, surface_);
        // UpdateWindow sends WM_PAINT right away, so the count taken after it covers everything
        // the window procedure created while painting.
        const UINT objects = PlatGdiCountObjects(0);
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        EXPECT_EQ(PlatGdiCountObjects(0), objects) << cls << ": brushes and pens made for the paint are deleted";
        // Recorded for TearDown. A second Paint call overwrites these fields, which is why the
        // recessed/raised test clears them between its two paints.
        window_ = w;
        return surface_;
    }
    // Reads the pixel's B, G, R bytes and repacks them as a COLORREF so they compare directly with
    // RGB() values.
    COLORREF At(int x, int y) {
        PlatBitmapInfo info;
        PlatGetBitmap(surface_, &info);
        const BYTE* p = info.bits + (size_t)y * info.stride + (size_t)x * 4;
        return RGB(p[2], p[1], p[0]);
    }
    void TearDown() override {
        if (window_) DestroyWindow(window_);
        // Detaches the surface from the window before the bitmap is deleted.
        PlatGdiSetWindowSurface(window_, 0);
        if (surface_) DeleteObject(surface_);
        Look::TearDown();
    }
    HWND window_ = 0;
    HBITMAP surface_ = 0;
};

TEST_F(Border, RecessedAndRaisedHaveTwoPixelEdgesAndTheButtonFaceInside) {
    Load();
    // A face colour no stock brush has proves the interior comes from the system colour
    // COLOR_BTNFACE.
    const COLORREF face = RGB(1, 2, 3); // the system colour, not a stock grey
    INT index = COLOR_BTNFACE;
    SetSysColors(1, &index, &face);
    for (bool recessed : {true, false}) {
        Paint(recessed ? LOOK_CLASS_RECESSED : LOOK_CLASS_RAISED);
        const COLORREF topLeft = recessed ? kGray : kWhite, bottomRight = recessed ? kWhite : kGray;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Top-left wins where both edges meet: (23, 0) has y < 2, so it takes the top-left
                // colour, as does (0, 13). Only pixels with x and y both at least 2 can take the
                // bottom-right colour.
                const COLORREF want = (x < 2 || y < 2) ? topLeft : (x >= kW - 2 || y >= kH - 2) ? bottomRight : face;
                ASSERT_EQ(At(x, y), want) << (recessed ? "recessed" : "raised") << " at " << x << "," << y;
            }
        // Cleans up the first window and surface before the second paint, so TearDown sees only
        // the last one.
        DestroyWindow(window_);
        PlatGdiSetWindowSurface(window_, 0);
        DeleteObject(surface_);
        window_ = 0;
        surface_ = 0;
    }
}

TEST_F(Border, EtchedDrawsTwoOneLinesAlongEachEdgeAndLeavesTheInside) {
    Load();
    Paint(LOOK_CLASS_ETCHED);
    // Corner pixels, where two lines cross, are skipped; only the straight runs are checked.
    for (int x = 2; x < kW - 2; ++x) {
        EXPECT_EQ(At(x, 0), kGray) << "top outer " << x;
        EXPECT_EQ(At(x, 1), kWhite) << "top inner " << x;
        EXPECT_EQ(At(x, kH - 1), kWhite) << "bottom outer " << x;
        EXPECT_EQ(At(x, kH - 2), kGray) << "bottom inner " << x;
    }
    for (int y = 2; y < kH - 2; ++y) {
        EXPECT_EQ(At(0, y), kGray) << "left outer " << y;
        EXPECT_EQ(At(1, y), kWhite) << "left inner " << y;
        EXPECT_EQ(At(kW - 1, y), kWhite) << "right outer " << y;
        EXPECT_EQ(At(kW - 2, y), kGray) << "right inner " << y;
    }
    // Magenta must survive inside the frame, because etched windows do not fill their interior.
    for (int y = 2; y < kH - 2; ++y)
        for (int x = 2; x < kW - 2; ++x) ASSERT_EQ(At(x, y), kUntouched) << x << "," << y;
}

TEST_F(Border, ClassesAreGlobalWithTheNullBrushAndLeaveOtherMessagesToTheDefault) {
    Load();
    for (const char* cls : {LOOK_CLASS_RECESSED, LOOK_CLASS_RAISED, LOOK_CLASS_ETCHED}) {
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(g_lookLibrary, cls, &wc)) << cls;
        EXPECT_EQ(wc.style, (UINT)(CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS)) << cls;
        EXPECT_EQ(wc.hbrBackground, (HBRUSH)GetStockObject(NULL_BRUSH)) << cls;
        EXPECT_EQ(wc.hCursor, LoadCursorA(0, IDC_ARROW)) << cls;
        EXPECT_EQ(wc.hIcon, LoadIconA(0, IDI_APPLICATION)) << cls;
    }
    Paint(LOOK_CLASS_RAISED);
    // A window-text round trip works only if the class hands messages it does not handle to the
    // default procedure.
    SetWindowTextA(window_, "frame");
    char text[16] = "";
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_STREQ(text, "frame");
}

// ---- stock brushes, colours, modes and the Far-East test ------------------------------------------------

TEST_F(Look, VeneerLookupsAnswerOnlyTheirIndexes) {
    Load();
    struct {
        UINT index;
        HBRUSH brush;
        COLORREF color;
    } cases[] = {
        {0, 0, 0},
        {1, (HBRUSH)GetStockObject(WHITE_BRUSH), RGB(0, 0, 0)},
        {2, (HBRUSH)GetStockObject(GRAY_BRUSH), RGB(0xC0, 0xC0, 0xC0)},
        {3, (HBRUSH)GetStockObject(LTGRAY_BRUSH), RGB(0x80, 0x80, 0x80)},
        {4, 0, RGB(0xFF, 0xFF, 0xFF)},
        {5, 0, 0},
        {0x10002, (HBRUSH)GetStockObject(GRAY_BRUSH), RGB(0xC0, 0xC0, 0xC0)}, // the low 16 bits count
        {0xFFFF, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g_look.GetVeneerObject(c.index), c.brush) << c.index;
        EXPECT_EQ(g_look.GetVeneerRGB(c.index), c.color) << c.index;
    }
    // Only the low 16 bits are compared, so 0x10001 acts like 1 and 0x10000 acts like 0.
    for (auto [value, mode] : {std::pair<UINT, BOOL>{1, 1}, {0x10001, 1}, {0, 0}, {2, 0}, {0x10000, 0}})
        EXPECT_EQ(g_look.GetVeneerMode(value), mode) << value;
}

TEST_F(Look, FarEastIsThaiChineseKoreanOrJapaneseByTheLowWordOfTheLocale) {
    Load();
    for (auto [lcid, farEast] : std::vector<std::pair<DWORD, BOOL>>{
             {1054, 1}, {1028, 1}, {2052, 1}, {3076, 1}, {4100, 1}, {1042, 1}, {2066, 1}, {1041, 1},
             {0x409, 0}, {0x407, 0}, {0x40C, 0}, {0x20804, 1}, {0x10409, 0}}) {
        // The low word decides. 0x20804 has low word 0x0804 (2052), so it counts as Far East;
        // 0x10409 has low word 0x409, so it does not.
        PlatSetLocale(lcid);
        EXPECT_EQ(g_look.FarEastWindowsDetected(), farEast) << lcid;
    }
}

// ---- the binding -------------------------------------------------------------------------------------

TEST_F(Look, LoadingBindsTheSixEntriesByNameAndFreeingClearsThem) {
    // LoadLookLibrary must put back the error mode it found. SetErrorMode(0) returns the mode that
    // was in force, which must still be the one set here.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    ASSERT_TRUE(LoadLookLibrary());
    EXPECT_EQ(SetErrorMode(0), (UINT)SEM_FAILCRITICALERRORS) << "the caller's error mode comes back";
    HMODULE module = GetModuleHandleA("skinlook.DLL");
    ASSERT_NE(module, 0u);
    EXPECT_EQ(g_lookLibrary, module);
    char path[MAX_PATH];
    GetModuleFileNameA(module, path, sizeof path);
    EXPECT_STREQ(path, "C:\\WINDOWS\\Corvane\\skinlook.DLL") << "from the product directory";
    const std::pair<void*, const char*> entries[] = {
        {(void*)g_look.DrawSurfaceArea, "DrawSurfaceArea"}, {(void*)g_look.GetVeneerObject, "GetVeneerObject"},
        {(void*)g_look.GetVeneerRGB, "GetVeneerRGB"},       {(void*)g_look.GetVeneerMode, "GetVeneerMode"},
        {(void*)g_look.DrawTopBitmaps, "DrawTopBitmaps"},   {(void*)g_look.FarEastWindowsDetected, "FarEastWindowsDetected"},
    };
    for (const auto& [entry, name] : entries) {
        EXPECT_NE(entry, nullptr) << name;
        // Each bound entry must be exactly the library's export of that name.
        EXPECT_EQ(entry, (void*)GetProcAddress(module, name)) << name;
    }

    EXPECT_TRUE(FreeLookLibrary());
    EXPECT_EQ(g_lookLibrary, 0u);
    EXPECT_EQ(g_look.DrawSurfaceArea, nullptr);
    EXPECT_EQ(g_look.GetVeneerObject, nullptr);
    EXPECT_EQ(g_look.GetVeneerRGB, nullptr);
    EXPECT_EQ(g_look.GetVeneerMode, nullptr);
    EXPECT_EQ(g_look.DrawTopBitmaps, nullptr);
    EXPECT_EQ(g_look.FarEastWindowsDetected, nullptr);
    EXPECT_EQ(GetModuleHandleA("skinlook.DLL"), 0u) << "freed";
    // A second free with nothing loaded must still report success.
    EXPECT_TRUE(FreeLookLibrary()) << "freeing again is harmless";
}

TEST_F(Look, AMissingLibraryLeavesEveryEntryNull) {
    // With the file gone, the load must fail, restore the error mode, and bind nothing. Freeing
    // afterwards still succeeds.
    fs::remove(LookFile());
    SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_FALSE(LoadLookLibrary());
    EXPECT_EQ(SetErrorMode(0), (UINT)SEM_FAILCRITICALERRORS);
    EXPECT_EQ(g_lookLibrary, 0u);
    EXPECT_EQ(g_look.DrawSurfaceArea, nullptr);
    EXPECT_EQ(g_look.DrawTopBitmaps, nullptr);
    EXPECT_EQ(g_look.FarEastWindowsDetected, nullptr);
    EXPECT_TRUE(FreeLookLibrary());
}

TEST_F(Look, AnEntryTheLibraryLacksStaysNull) {
    fs::remove(LookFile());
    // The linked library exports only DrawSurfaceArea and GetVeneerRGB, so those two are bound and
    // the other four must stay null.
    fs::create_symlink(PARTIAL_LOOK_FILE, LookFile());
    ASSERT_TRUE(LoadLookLibrary());
    ASSERT_NE(g_look.GetVeneerRGB, nullptr);
    EXPECT_EQ(g_look.GetVeneerRGB(1), RGB(1, 2, 3)) << "the stand-in's";
    EXPECT_NE(g_look.DrawSurfaceArea, nullptr);
    EXPECT_EQ(g_look.GetVeneerObject, nullptr);
    EXPECT_EQ(g_look.GetVeneerMode, nullptr);
    EXPECT_EQ(g_look.DrawTopBitmaps, nullptr);
    EXPECT_EQ(g_look.FarEastWindowsDetected, nullptr);
}

TEST_F(Border, AReloadedLibraryRegistersItsClassesAgain) {
    Load();
    FreeLookLibrary();
    WNDCLASSA wc{};
    // A null instance is passed here, so the lookup fails unless the class is still registered as
    // a global class.
    EXPECT_FALSE(GetClassInfoA(0, LOOK_CLASS_RECESSED, &wc)) << "the classes go with the library";
    Load();
    Paint(LOOK_CLASS_RECESSED);
    // The top-left and bottom-right corners carry the recessed edge colours, which proves the
    // re-registered class paints.
    EXPECT_EQ(At(0, 0), kGray);
    EXPECT_EQ(At(kW - 1, kH - 1), kWhite);
}

} // namespace
