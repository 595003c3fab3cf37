// Resources from the module's tables, menus and popup menus answered by the simulated user,
// and the calls that only leave a record.
#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plat/bitmap.h"
#include "user_fixture.h"
#include "win32/gdi.h"

using ::testing::ElementsAre;

namespace {

class ResourcesTest : public UserTest {};

// What an icon picture shows at a pixel: a colour, or kMaskShows where the mask lets what lies
// under the icon show.
constexpr COLORREF kMaskShows = CLR_INVALID;
using IconRule = std::function<COLORREF(int x, int y)>;

// The picture of icon 200 by its rule, the large one (or the small one) at its own size.
COLORREF AppAt(int x, int y) { return res::AppIconAt(x, y) < 0 ? kMaskShows : kStandardColors[res::AppIconAt(x, y)]; }
COLORREF SmallAppAt(int x, int y) {
    return res::SmallAppIconAt(x, y) < 0 ? kMaskShows : kStandardColors[res::SmallAppIconAt(x, y)];
}
// `rule`, a picture of side `from`, at side `to`: each pixel the one under its centre.
IconRule Sized(COLORREF (*rule)(int, int), int from, int to) {
    return [=](int x, int y) { return rule((2 * x + 1) * from / (2 * to), (2 * y + 1) * from / (2 * to)); };
}

// An icon's picture as GetIconInfo gives it: each pixel its colour, or kMaskShows. The colour
// image must be black under the mask.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    bool blackUnderMask = true;
    COLORREF At(int x, int y) const { return pixels[(size_t)(y * width + x)]; }
    int Count(COLORREF c) const { return (int)std::count(pixels.begin(), pixels.end(), c); }
};

Picture PictureOf(HICON icon) {
    Picture p;
    ICONINFO info;
    if (!GetIconInfo(icon, &info)) return p;
    BITMAP size{};
    GetObjectA(info.hbmColor, sizeof size, &size);
    p.width = size.bmWidth;
    p.height = size.bmHeight;
    HDC mask = CreateCompatibleDC(0), color = CreateCompatibleDC(0);
    SelectObject(mask, info.hbmMask);
    SelectObject(color, info.hbmColor);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool clear = GetPixel(mask, x, y) == RGB(255, 255, 255);
            p.pixels.push_back(clear ? kMaskShows : GetPixel(color, x, y));
            if (clear && GetPixel(color, x, y) != RGB(0, 0, 0)) p.blackUnderMask = false;
        }
    DeleteDC(mask);
    DeleteDC(color);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return p;
}

// "" when the icon is `width` x `height` with every pixel as `want` says, else what differs first.
std::string IconMismatch(HICON icon, int width, int height, const IconRule& want) {
    const Picture p = PictureOf(icon);
    if (p.width != width || p.height != height)
        return "size " + std::to_string(p.width) + " x " + std::to_string(p.height);
    if (!p.blackUnderMask) return "colour under the mask";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (p.At(x, y) != want(x, y)) return "pixel " + std::to_string(x) + ", " + std::to_string(y);
    return "";
}

TEST_F(ResourcesTest, LoadStringCutsToTheBufferAndFailsCleanly) {
    struct Case {
        HINSTANCE module;
        UINT id;
        int size;
        int result;
        const char* text;
    };
    const HINSTANCE self = GetModuleHandleA(nullptr);
    const Case cases[] = {
        {self, 16, 64, 10, "Lumetra NT"},
        {self, 16, 11, 10, "Lumetra NT"}, // exactly fits
        {self, 16, 5, 4, "Lume"},        // size - 1 characters and a terminator
        {self, 16, 1, 0, ""},
        {0, 17, 8, 4, "2.50"},            // module 0 is the program
        {self, 99, 8, 0, ""},             // missing
        {0x10FFFFF0, 16, 8, 0, ""},       // no such module
        {0x40000001, 16, 8, 0, ""},       // a handle of something else
    };
    for (const Case& c : cases) {
        char buf[64];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(c.result, LoadStringA(c.module, c.id, buf, c.size)) << c.id << "/" << c.size;
        EXPECT_STREQ(c.text, buf) << c.id << "/" << c.size;
    }
    char buf[4] = "abc";
    EXPECT_EQ(0, LoadStringA(self, 16, buf, 0));
    EXPECT_STREQ("abc", buf);
}

TEST_F(ResourcesTest, IconsAndCursorsFromTheModuleAndTheSystem) {
    HICON app = LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp));
    ASSERT_NE(0u, app);
    EXPECT_EQ(app, LoadIconA(instance_, "#200")); // one handle for one resource
    HICON small = LoadIconA(instance_, "smallicon");
    SIZE size;
    ASSERT_TRUE(PlatUserGetIconSize(small, &size));
    EXPECT_EQ(16, size.cx);
    EXPECT_NE(0u, LoadIconA(0, IDI_QUESTION));
    EXPECT_NE(LoadIconA(0, IDI_QUESTION), LoadIconA(0, IDI_HAND));
    EXPECT_NE(0u, LoadCursorA(instance_, MAKEINTRESOURCEA(res::kCursorHand)));
    EXPECT_NE(0u, LoadCursorA(0, IDC_WAIT));
    EXPECT_EQ(0u, LoadIconA(instance_, MAKEINTRESOURCEA(999)));
    EXPECT_EQ((DWORD)ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
    EXPECT_EQ(0u, LoadCursorA(0, MAKEINTRESOURCEA(1)));
    EXPECT_TRUE(DestroyIcon(app)); // shared: stays
    EXPECT_TRUE(PlatUserGetIconSize(app, &size));
}

// Each digit of the picture is a colour of the standard 16-colour palette under a clear mask
// bit; '.' is mask over black. Icons without a picture are all mask.
TEST_F(ResourcesTest, AnIconsPictureIsItsColourImageUnderItsMask) {
    constexpr COLORREF kMasked = CLR_INVALID;
    const COLORREF rows[2][10] = {
        {RGB(255, 0, 0), kMasked, RGB(0, 0, 255), kMasked, RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 255, 0), kMasked,
         RGB(192, 192, 192), RGB(255, 0, 255)},
        {kMasked, RGB(0, 255, 255), RGB(255, 255, 0), RGB(128, 128, 128), kMasked, kMasked, kMasked, kMasked, kMasked,
         RGB(128, 0, 0)},
    };
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(LoadIconA(instance_, "PICTURED"), &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(5u, info.xHotspot);
    EXPECT_EQ(1u, info.yHotspot);
    BITMAP mask{}, color{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    GetObjectA(info.hbmColor, sizeof color, &color);
    EXPECT_EQ(1, mask.bmBitsPixel);
    EXPECT_EQ(10, color.bmWidth);
    EXPECT_EQ(2, color.bmHeight);
    HDC dc = CreateCompatibleDC(0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool masked = rows[y][x] == kMasked;
            SelectObject(dc, info.hbmMask);
            EXPECT_EQ(masked ? RGB(255, 255, 255) : RGB(0, 0, 0), GetPixel(dc, x, y)) << x << "," << y;
            SelectObject(dc, info.hbmColor);
            EXPECT_EQ(masked ? RGB(0, 0, 0) : rows[y][x], GetPixel(dc, x, y)) << x << "," << y;
        }
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_TRUE(DeleteObject(info.hbmColor));

    const struct {
        HICON icon;
        bool known;
        BOOL isIcon;
    } others[] = {
        {LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp)), true, TRUE},
        {LoadIconA(0, IDI_HAND), true, TRUE},
        {LoadCursorA(0, IDC_WAIT), true, FALSE},
        {(HICON)0x40000001, false, FALSE},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.icon);
        ASSERT_EQ(o.known, GetIconInfo(o.icon, &info) != 0);
        if (!o.known) {
            EXPECT_EQ((DWORD)ERROR_INVALID_ICON_HANDLE, GetLastError());
            continue;
        }
        EXPECT_EQ(o.isIcon, info.fIcon);
        dc = CreateCompatibleDC(0);
        SelectObject(dc, info.hbmMask);
        EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 0));
        EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 31, 31));
        DeleteDC(dc);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    EXPECT_FALSE(GetIconInfo(LoadIconA(instance_, "PICTURED"), nullptr));
}

// LoadIconA takes the picture nearest the system's icon size; a copy made from the resource
// the one nearest its own size, stretched to it; any other copy stretches the icon it copies.
TEST_F(ResourcesTest, EachCopyOfAnIconTakesThePictureNearestItsSize) {
    HICON app = LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp));
    EXPECT_EQ(IconMismatch(app, 32, 32, AppAt), "");
    const struct {
        int cx, cy;
        UINT flags;
        int side;
        IconRule want;
    } cases[] = {
        {16, 16, LR_COPYFROMRESOURCE, 16, SmallAppAt},
        {20, 20, LR_COPYFROMRESOURCE, 20, Sized(SmallAppAt, 16, 20)},
        {28, 28, LR_COPYFROMRESOURCE, 28, Sized(AppAt, 32, 28)},
        {16, 16, 0, 16, Sized(AppAt, 32, 16)},
        {0, 0, 0, 32, AppAt},
        {0, 0, LR_DEFAULTSIZE | LR_COPYFROMRESOURCE, 32, AppAt},
        {64, 64, 0, 64, Sized(AppAt, 32, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + " flags " + std::to_string(c.flags));
        HICON copy = (HICON)CopyImage(app, IMAGE_ICON, c.cx, c.cy, c.flags);
        ASSERT_NE(copy, 0u);
        EXPECT_NE(copy, app);
        EXPECT_EQ(IconMismatch(copy, c.side, c.side, c.want), "");
        EXPECT_TRUE(DestroyIcon(copy));
        EXPECT_FALSE(DestroyIcon(copy)) << "a copy is the caller's to destroy, once";
    }
    // A copy of a copy made smaller still comes from the resource's pictures.
    HICON shrunk = (HICON)CopyImage(app, IMAGE_ICON, 16, 16, 0);
    HICON again = (HICON)CopyImage(shrunk, IMAGE_ICON, 32, 32, LR_COPYFROMRESOURCE);
    EXPECT_EQ(IconMismatch(again, 32, 32, AppAt), "");
    DestroyIcon(shrunk);
    DestroyIcon(again);

    // A copy's picture (32 bits of colour and a byte of mask a pixel) is held to the platform's
    // limit: made up to it, refused past it, up to GDI's largest side and beyond, before
    // anything is made.
    const int limitRows = (int)(kPlatMaxBitmapBytes / (1024 * 5));
    HICON largest = (HICON)CopyImage(app, IMAGE_ICON, 1024, limitRows, 0);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(largest, &info));
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1024);
    EXPECT_EQ(bm.bmHeight, limitRows);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(largest);
    for (const SIZE& huge : {SIZE{1024, limitRows + 1}, SIZE{32767, 32767}, SIZE{40000000, 1}, SIZE{65536, 65537}}) {
        SetLastError(0);
        EXPECT_EQ(CopyImage(app, IMAGE_ICON, huge.cx, huge.cy, 0), (HANDLE)0) << huge.cx << " x " << huge.cy;
        EXPECT_EQ((DWORD)ERROR_NOT_ENOUGH_MEMORY, GetLastError());
    }
    EXPECT_EQ(CopyImage((HANDLE)0x40000001, IMAGE_ICON, 16, 16, 0), (HANDLE)0);
    EXPECT_EQ((DWORD)ERROR_INVALID_ICON_HANDLE, GetLastError());
    EXPECT_EQ(CopyImage(app, IMAGE_BITMAP, 16, 16, 0), (HANDLE)0);
}

// A cursor keeps its hot spot; an icon made from bitmaps keeps their pixels, and one made
// without a colour image is refused.
TEST_F(ResourcesTest, CursorsAndIconsMadeFromBitmaps) {
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(LoadCursorA(instance_, MAKEINTRESOURCEA(res::kCursorHand)), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, (DWORD)res::kCursorHandHotspot.x);
    EXPECT_EQ(info.yHotspot, (DWORD)res::kCursorHandHotspot.y);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);

    ASSERT_TRUE(GetIconInfo(LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp)), &info));
    HICON made = CreateIconIndirect(&info);
    EXPECT_EQ(IconMismatch(made, 32, 32, AppAt), "");
    EXPECT_TRUE(DestroyIcon(made));
    info.fIcon = FALSE;
    info.xHotspot = 7;
    HCURSOR cursor = CreateIconIndirect(&info);
    ICONINFO back;
    ASSERT_TRUE(GetIconInfo(cursor, &back));
    EXPECT_FALSE(back.fIcon);
    EXPECT_EQ(back.xHotspot, 7u);
    DeleteObject(back.hbmMask);
    DeleteObject(back.hbmColor);
    EXPECT_TRUE(DestroyCursor(cursor));
    HBITMAP color = info.hbmColor;
    info.hbmColor = 0;
    EXPECT_EQ(CreateIconIndirect(&info), 0u);
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    DeleteObject(info.hbmMask);
    DeleteObject(color);
}

// A cursor's hot spot is a point of its picture, whatever the bitmaps came with, and copies
// carry it to their size.
TEST_F(ResourcesTest, AHotSpotStaysOnThePictureThroughCopies) {
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp)), &info));
    info.fIcon = FALSE;
    const struct {
        DWORD x, y;
        POINT made, at4, at64;
    } cases[] = {
        {7, 3, {7, 3}, {0, 0}, {14, 6}},
        {0x40000000, 0x40000000, {31, 31}, {3, 3}, {62, 62}},
        {0xFFFFFFFF, 5, {31, 5}, {3, 0}, {62, 10}},
    };
    const auto hotspot = [](HANDLE cursor) {
        ICONINFO back{};
        if (!GetIconInfo((HICON)cursor, &back)) return POINT{-1, -1};
        DeleteObject(back.hbmMask);
        DeleteObject(back.hbmColor);
        return POINT{(LONG)back.xHotspot, (LONG)back.yHotspot};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        info.xHotspot = c.x;
        info.yHotspot = c.y;
        HCURSOR cursor = CreateIconIndirect(&info);
        HANDLE small = CopyImage(cursor, IMAGE_CURSOR, 4, 4, 0), large = CopyImage(cursor, IMAGE_CURSOR, 64, 64, 0);
        const POINT got[3] = {hotspot(cursor), hotspot(small), hotspot(large)}, want[3] = {c.made, c.at4, c.at64};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].x, want[i].x) << "copy " << i;
            EXPECT_EQ(got[i].y, want[i].y) << "copy " << i;
        }
        DestroyCursor(cursor);
        DestroyCursor((HCURSOR)small);
        DestroyCursor((HCURSOR)large);
    }
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
}

// Drawn as the mask ANDed with what lies under it, then the image XORed on, at the size asked
// (DrawIcon: the system's icon size); a brush fills the place first; DI_MASK or DI_IMAGE alone
// copies that part.
TEST_F(ResourcesTest, IconsAreDrawnAsTheirMaskThenTheirImage) {
    constexpr COLORREF kUnder = RGB(10, 200, 30), kBrush = RGB(255, 0, 0);
    HICON app = LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp));
    HICON pictured = LoadIconA(instance_, "PICTURED");
    HBRUSH brush = CreateSolidBrush(kBrush);
    const auto over = [](IconRule rule, int side, COLORREF under) -> IconRule {
        return [=](int x, int y) {
            const COLORREF c = x < side && y < side ? rule(x, y) : kMaskShows;
            return c == kMaskShows ? under : c;
        };
    };
    const IconRule pictureRule = [](int x, int y) {
        static const char* const kRows[] = {"9.C.F0A.7D", ".EB8.....1"};
        const char c = kRows[(2 * y + 1) * 2 / 64][(2 * x + 1) * 10 / 64];
        return c == '.' ? kMaskShows : kStandardColors[c <= '9' ? c - '0' : c - 'A' + 10];
    };
    const struct {
        const char* what;
        std::function<BOOL(HDC)> draw;
        IconRule want;
        BOOL drawn = TRUE;
    } cases[] = {
        {"DrawIcon", [&](HDC dc) { return DrawIcon(dc, 0, 0, app); }, over(AppAt, 32, kUnder)},
        {"smaller", [&](HDC dc) { return DrawIconEx(dc, 0, 0, app, 16, 16, 0, 0, DI_NORMAL); },
         over(Sized(AppAt, 32, 16), 16, kUnder)},
        {"a brush under it", [&](HDC dc) { return DrawIconEx(dc, 0, 0, app, 0, 0, 0, brush, DI_NORMAL); },
         [&](int x, int y) { return x < 32 && y < 32 ? over(AppAt, 32, kBrush)(x, y) : kUnder; }},
        {"the image alone", [&](HDC dc) { return DrawIconEx(dc, 0, 0, app, 0, 0, 0, 0, DI_IMAGE); },
         over([](int x, int y) { return AppAt(x, y) == kMaskShows ? RGB(0, 0, 0) : AppAt(x, y); }, 32, kUnder)},
        {"the mask alone", [&](HDC dc) { return DrawIconEx(dc, 0, 0, app, 0, 0, 0, 0, DI_MASK); },
         over([](int x, int y) { return AppAt(x, y) == kMaskShows ? RGB(255, 255, 255) : RGB(0, 0, 0); }, 32, kUnder)},
        {"a 10 x 2 icon at the system's size", [&](HDC dc) { return DrawIcon(dc, 0, 0, pictured); },
         over(pictureRule, 32, kUnder)},
        {"neither part", [&](HDC dc) { return DrawIconEx(dc, 0, 0, app, 0, 0, 0, 0, 0); }, over(AppAt, 0, kUnder),
         FALSE},
        // Only what the bitmap shows is drawn, whatever the size or place asked.
        {"partly off the left and top", [&](HDC dc) { return DrawIconEx(dc, -20, -8, app, 0, 0, 0, brush, DI_NORMAL); },
         [&](int x, int y) { return x < 12 && y < 24 ? over(AppAt, 32, kBrush)(x + 20, y + 8) : kUnder; }},
        {"40,000,000 x 1", [&](HDC dc) { return DrawIconEx(dc, 0, 5, app, 40000000, 1, 0, 0, DI_NORMAL); },
         [&](int x, int y) { return y == 5 ? over(AppAt, 32, kUnder)(0, 16) : kUnder; }},
        {"the largest size", [&](HDC dc) { return DrawIconEx(dc, 0, 0, app, INT_MAX, INT_MAX, 0, brush, DI_NORMAL); },
         [&](int, int) { return over(AppAt, 32, kBrush)(0, 0); }},
        {"past the last coordinate",
         [&](HDC dc) { return DrawIconEx(dc, INT_MAX - 10, INT_MAX - 10, app, 100, 100, 0, brush, DI_NORMAL); },
         over(AppAt, 0, kUnder)},
    };
    HBITMAP target = PlatCreateBitmap(40, 40, 32, nullptr, 0, nullptr, 0);
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, target);
    HBRUSH under = CreateSolidBrush(kUnder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RECT all{0, 0, 40, 40};
        FillRect(dc, &all, under);
        EXPECT_EQ(c.draw(dc), c.drawn);
        int wrong = 0;
        std::string first;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (GetPixel(dc, x, y) != c.want(x, y) && wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
        EXPECT_EQ(wrong, 0) << "first at " << first;
    }
    EXPECT_FALSE(DrawIcon(dc, 0, 0, (HICON)0x40000001));
    DeleteObject(under);
    DeleteObject(brush);
    DeleteDC(dc);
    DeleteObject(target);
}

// An icon drawn over a bitmap larger than any picture the platform makes at once (a 24-bit
// bitmap at the limit, the icon's picture of it a good deal more) is drawn whole, its rows
// made a band at a time.
TEST_F(ResourcesTest, AnIconDrawnLargerThanThePictureLimitIsDrawnWhole) {
    constexpr int kWidth = 4096;
    const int height = (int)(kPlatMaxBitmapBytes / (kWidth * 3));
    constexpr COLORREF kUnder = RGB(10, 200, 30);
    HBITMAP target = CreateBitmap(kWidth, height, 1, 24, nullptr);
    ASSERT_NE(target, 0u);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, target);
    HBRUSH under = CreateSolidBrush(kUnder);
    const RECT all{0, 0, kWidth, height};
    FillRect(dc, &all, under);
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp)), kWidth, height, 0, 0, DI_NORMAL));
    int wrong = 0, looked = 0;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < kWidth; x += 61, ++looked) {
            const COLORREF want = AppAt((2 * x + 1) * 32 / (2 * kWidth), (2 * y + 1) * 32 / (2 * height));
            wrong += GetPixel(dc, x, y) != (want == kMaskShows ? kUnder : want);
        }
    EXPECT_EQ(wrong, 0) << "of " << looked;
    SelectObject(dc, old);
    DeleteObject(under);
    DeleteDC(dc);
    DeleteObject(target);
}

// The system's icons each have pictures of their own at 32 x 32 and at 16 x 16 (not the large
// one shrunk), in the colour that tells them apart.
TEST_F(ResourcesTest, TheSystemIconsHaveTheirOwnPicturesAtBothSizes) {
    const struct {
        LPCSTR id;
        COLORREF color;
    } icons[] = {
        {IDI_APPLICATION, RGB(0, 0, 128)},   {IDI_HAND, RGB(255, 0, 0)},      {IDI_QUESTION, RGB(0, 0, 255)},
        {IDI_EXCLAMATION, RGB(255, 255, 0)}, {IDI_ASTERISK, RGB(0, 0, 255)}, {IDI_WINLOGO, RGB(0, 255, 0)},
    };
    std::vector<std::vector<COLORREF>> large;
    for (const auto& i : icons) {
        SCOPED_TRACE(LOWORD(i.id));
        HICON icon = LoadIconA(0, i.id);
        EXPECT_EQ(icon, LoadIconA(0, i.id)) << "one handle, the same in every process";
        HICON small = (HICON)CopyImage(icon, IMAGE_ICON, 16, 16, LR_COPYFROMRESOURCE);
        HICON shrunk = (HICON)CopyImage(icon, IMAGE_ICON, 16, 16, 0);
        const Picture p = PictureOf(icon), s = PictureOf(small);
        EXPECT_EQ(p.width, 32);
        EXPECT_GT(p.Count(i.color), 20);
        EXPECT_GT(s.Count(i.color), 5);
        EXPECT_NE(s.pixels, PictureOf(shrunk).pixels);
        for (const auto& other : large) EXPECT_NE(p.pixels, other);
        large.push_back(p.pixels);
        DestroyIcon(small);
        DestroyIcon(shrunk);
    }
}

TEST_F(ResourcesTest, BitmapsAreSharedObjectsWithTheirPixels) {
    HBITMAP a = LoadBitmapA(instance_, MAKEINTRESOURCEA(res::kBitmapSmall));
    HBITMAP b = LoadBitmapA(instance_, MAKEINTRESOURCEA(res::kBitmapSmall));
    ASSERT_NE(0u, a);
    EXPECT_NE(a, b); // each load makes a bitmap of its own
    PlatBitmapInfo info;
    ASSERT_TRUE(PlatGetBitmap(a, &info));
    EXPECT_EQ(4, info.width);
    EXPECT_EQ(3, info.height);
    EXPECT_EQ(8, info.bitsPerPixel);
    EXPECT_EQ(4u, info.stride);
    EXPECT_EQ(5, info.bits[8]);
    EXPECT_EQ(8, info.bits[11]);
    ASSERT_EQ(9u, info.paletteCount);
    EXPECT_EQ(0x0000FFu, info.palette[3]);
    EXPECT_TRUE(PlatDeleteBitmap(a));
    EXPECT_FALSE(PlatGetBitmap(a, &info));
    EXPECT_FALSE(PlatDeleteBitmap(a));
    EXPECT_EQ(0u, LoadBitmapA(instance_, "nothing"));
}

TEST_F(ResourcesTest, MenusFromTheTableAndBuiltInCode) {
    HMENU bar = LoadMenuA(instance_, MAKEINTRESOURCEA(res::kMenuTray));
    ASSERT_NE(0u, bar);
    HMENU tray = GetSubMenu(bar, 0);
    ASSERT_NE(0u, tray);
    EXPECT_EQ(6, GetMenuItemCount(tray));
    EXPECT_EQ(res::kCmdOpen, GetMenuItemID(tray, 0));
    EXPECT_EQ(0u, GetMenuItemID(tray, 1)); // a separator
    EXPECT_EQ((UINT)-1, GetMenuItemID(tray, 5)); // a popup
    EXPECT_EQ(res::kCmdOpen, GetMenuDefaultItem(tray, FALSE, 0));
    char text[64];
    EXPECT_EQ(17, GetMenuStringA(tray, res::kCmdShutDown, text, sizeof text, MF_BYCOMMAND));
    EXPECT_STREQ("Shut Down Lumetra", text);
    // By command, the search goes into submenus.
    EXPECT_EQ((DWORD)MF_UNCHECKED, CheckMenuItem(bar, res::kCmdDeep, MF_BYCOMMAND | MF_CHECKED));
    EXPECT_EQ((DWORD)MF_CHECKED, CheckMenuItem(bar, res::kCmdDeep, MF_BYCOMMAND | MF_UNCHECKED));
    EXPECT_EQ((DWORD)-1, CheckMenuItem(bar, 12345, MF_BYCOMMAND));
    EXPECT_EQ(MF_ENABLED, EnableMenuItem(tray, 4, MF_BYPOSITION | MF_GRAYED));
    EXPECT_EQ(MF_GRAYED, (UINT)GetMenuState(tray, res::kCmdAbout, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(ModifyMenuA(tray, res::kCmdOpen, MF_BYCOMMAND | MF_STRING, res::kCmdOpen, "Properties for Lumetra NT"));
    GetMenuStringA(tray, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("Properties for Lumetra NT", text);
    EXPECT_TRUE(InsertMenuA(tray, 0, MF_BYPOSITION | MF_STRING, 1, "First"));
    EXPECT_TRUE(AppendMenuA(tray, MF_SEPARATOR, 0, nullptr));
    EXPECT_EQ(8, GetMenuItemCount(tray));
    EXPECT_EQ(1u, GetMenuItemID(tray, 0));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(tray)); // submenus go with it
    EXPECT_EQ(-1, GetMenuItemCount(tray));
    EXPECT_EQ((DWORD)ERROR_INVALID_MENU_HANDLE, GetLastError());
}

TEST_F(ResourcesTest, PopupMenusAreAnsweredByTheSimulatedUser) {
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 11, "Open");
    AppendMenuA(popup, MF_STRING | MF_GRAYED, 12, "Disabled");
    AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(popup, MF_STRING | MF_CHECKED, 13, "Checked");
    struct Case {
        UINT pushed; // 0: none pushed
        UINT flags;
        BOOL result;
        UINT posted; // WM_COMMAND posted to the owner, 0 for none
    };
    const Case cases[] = {
        {11, TPM_RIGHTBUTTON, TRUE, 11},
        {12, 0, TRUE, 0}, // grayed: dismissed
        {0, 0, TRUE, 0},
        {13, TPM_RETURNCMD, 13, 0},
        {99, TPM_RETURNCMD, 0, 0},
    };
    UINT index = 0;
    for (const Case& c : cases) {
        if (c.pushed) PlatUserPushMenuAnswer(c.pushed);
        Pump();
        g_log.clear();
        EXPECT_EQ(c.result, TrackPopupMenu(popup, c.flags, 40, 50, 0, w, nullptr)) << c.pushed;
        Pump();
        auto cmds = Logged(w, WM_COMMAND);
        EXPECT_EQ(c.posted ? 1u : 0u, cmds.size()) << c.pushed;
        if (c.posted && !cmds.empty()) {
            EXPECT_EQ(c.posted, cmds[0].wParam);
        }
        EXPECT_EQ(1u, Logged(w, WM_INITMENUPOPUP).size());
        PlatMenuTrackRecord rec;
        ASSERT_TRUE(PlatUserGetMenuTrack(index++, &rec));
        EXPECT_EQ(w, rec.owner);
        EXPECT_EQ(40, rec.x);
        EXPECT_EQ(4u, rec.itemCount);
        EXPECT_STREQ("Disabled", rec.items[1].text);
        EXPECT_EQ((UINT)MF_GRAYED, rec.items[1].state & MF_GRAYED);
        EXPECT_EQ((UINT)MF_CHECKED, rec.items[3].state & MF_CHECKED);
    }
}

TEST_F(ResourcesTest, HelpSessionAndBeepsAreOnlyRecorded) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_TRUE(WinHelpA(w, "C:\\WINDOWS\\Corvane\\lumetra.hlp", HELP_CONTEXT, 130));
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
    MessageBeep(MB_ICONEXCLAMATION);
    ASSERT_EQ(1u, PlatUserWinHelpCount());
    PlatWinHelpRecord h;
    ASSERT_TRUE(PlatUserGetWinHelp(0, &h));
    EXPECT_EQ(w, h.window);
    EXPECT_EQ((UINT)HELP_CONTEXT, h.command);
    EXPECT_EQ(130u, h.data);
    EXPECT_STREQ("C:\\WINDOWS\\Corvane\\lumetra.hlp", h.file);
    ASSERT_EQ(1u, PlatUserExitWindowsCount());
    EXPECT_EQ((UINT)(EWX_REBOOT | EWX_FORCE), PlatUserGetExitWindowsFlags(0));
    ASSERT_EQ(1u, PlatUserBeepCount());
    EXPECT_EQ((UINT)MB_ICONEXCLAMATION, PlatUserGetBeep(0));
    EXPECT_TRUE(IsWindow(w)); // nothing ended
}

TEST_F(ResourcesTest, MetricsFollowTheScreen) {
    PlatUserSetScreenSize(800, 600);
    EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(600, GetSystemMetrics(SM_CYSCREEN));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(800, work.right);
    RECT smaller{0, 0, 800, 572};
    PlatUserSetWorkArea(&smaller);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(572, work.bottom);
    RECT desk;
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_EQ(600, desk.bottom);
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 100);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(800, cr.right);
    EXPECT_EQ(572 - 18, cr.bottom);
    EXPECT_TRUE(IsZoomed(w));
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
    EXPECT_EQ(dm.dmPelsWidth, 800u);
    EXPECT_EQ(dm.dmPelsHeight, 600u);
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &dm)); // no driver lists modes
    EXPECT_EQ(DISP_CHANGE_BADMODE, ChangeDisplaySettingsA(&dm, 0)); // no mode is listed
}

} // namespace
