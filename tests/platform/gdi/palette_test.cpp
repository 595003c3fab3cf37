// GDI palettes: logical palettes, the system palette of a palette device, nearest colours
// and the palette a DC has selected.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/display.h"
#include "win32/gdi.h"

namespace {

// A display with the given palette size (0: no palette device).
struct PaletteDisplay {
    int size;
    static int Escape(void*, int, int, const void*, int, void*) { return 0; }
    static int Caps(void* ctx, int index) {
        const int size = static_cast<PaletteDisplay*>(ctx)->size;
        if (index == RASTERCAPS) return size ? RC_PALETTE : 0;
        if (index == SIZEPALETTE) return size;
        return 0;
    }
};

class Palette : public ::testing::Test {
protected:
    void Use(int size) {
        display_.size = size;
        DisplayDriverHooks hooks{&PaletteDisplay::Escape, &PaletteDisplay::Caps, &display_};
        PlatSetDisplayDriver(&hooks);
    }
    void TearDown() override { PlatSetDisplayDriver(nullptr); }
    static HPALETTE Make(const std::vector<PALETTEENTRY>& entries) {
        std::vector<uint8_t> block(4 + 4 * entries.size());
        auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = (WORD)entries.size();
        memcpy(lp->palPalEntry, entries.data(), 4 * entries.size());
        return CreatePalette(lp);
    }
    PaletteDisplay display_{0};
};

TEST_F(Palette, OnlyAPaletteDeviceHasASystemPalette) {
    Use(0);
    HDC dc = GetDC(0);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 0u);
    Use(256);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
    PALETTEENTRY e[256];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 250, 10, e), 6u);
    EXPECT_EQ(e[5].peRed, 255); // entry 255: white
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, e), 256u);
    EXPECT_EQ(e[1].peRed, 128);
    EXPECT_EQ(e[1].peGreen, 0);
    EXPECT_EQ(e[249].peRed, 255);
    EXPECT_EQ(e[249].peGreen, 0);
    ReleaseDC(0, dc);
}

TEST_F(Palette, ADcStartsWithTheDefaultPaletteAndKeepsWhatIsSelected) {
    Use(256);
    HDC dc = GetDC(0);
    HPALETTE def = (HPALETTE)GetCurrentObject(dc, OBJ_PAL);
    ASSERT_NE(def, 0u);
    EXPECT_EQ(GetPaletteEntries(def, 0, 0, nullptr), 20u);
    HPALETTE mine = Make({{1, 2, 3, 0}, {250, 250, 250, 0}, {0, 0, 0, 0}});
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(SelectPalette(dc, mine, FALSE), def);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), mine);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN)) << "selecting a palette leaves the pen";
    EXPECT_FALSE(DeleteObject(mine)) << "selected";
    EXPECT_EQ(SelectPalette(dc, def, FALSE), mine);
    EXPECT_TRUE(DeleteObject(mine));
    EXPECT_EQ(GetPaletteEntries(mine, 0, 0, nullptr), 0u);
    EXPECT_TRUE(DeleteObject(def)) << "a stock object stays";
    EXPECT_EQ(GetPaletteEntries(def, 0, 0, nullptr), 20u);
    ReleaseDC(0, dc);
}

TEST_F(Palette, TheNearestIndexIsTheFirstExactOrClosestEntry) {
    HPALETTE pal = Make({{0, 0, 0, 0}, {200, 0, 0, 0}, {200, 0, 0, 0}, {0, 0, 255, 0}});
    struct Case {
        COLORREF color;
        UINT index;
    } cases[] = {{RGB(200, 0, 0), 1}, {RGB(190, 10, 0), 1}, {RGB(10, 10, 10), 0}, {RGB(0, 0, 200), 3}};
    for (const Case& c : cases) EXPECT_EQ(GetNearestPaletteIndex(pal, c.color), c.index) << std::hex << c.color;
    EXPECT_EQ(GetNearestPaletteIndex(0x4321, RGB(0, 0, 0)), CLR_INVALID);
    PALETTEENTRY e[4];
    EXPECT_EQ(GetPaletteEntries(pal, 2, 10, e), 2u);
    EXPECT_EQ(e[1].peBlue, 255);
    DeleteObject(pal);
}

// Realizing puts every entry that is not a static colour into the free slots, in order.
TEST_F(Palette, RealizingFillsTheFreeSlotsInOrder) {
    Use(256);
    HDC dc = GetDC(0);
    HPALETTE pal = Make({{0, 0, 0, 0}, {9, 8, 7, 0}, {255, 255, 255, 0}, {6, 5, 4, 0}});
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(dc), 2u);
    PALETTEENTRY e[3];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 9, 3, e), 3u);
    EXPECT_EQ(e[0].peRed, 166) << "static entry 9 stays";
    EXPECT_EQ(e[1].peRed, 9);
    EXPECT_EQ(e[2].peRed, 6);
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
    ReleaseDC(0, dc);
}

} // namespace
