// Window records: clip classes from the visible region, the subclassed window procedure
// (destruction, palette changes) and the palette translation of 8-bit screens.

#include <gtest/gtest.h>

#include <cstring>

#include "plat/machine.h"
#include "server_fixture.h"
#include "win32/gdi.h"

namespace {

using servertest::AppMessages;
using servertest::AppWndProc;
using servertest::Config;
using servertest::ServerFixture;

class WindowTest : public ServerFixture {
protected:
    explicit WindowTest(const sim::MachineConfig& config = Config(2)) : ServerFixture(config) {}
    int32_t Attention(HWND hwnd) {
        sim::IcdBatch batch;
        return client_.attention(hwnd, batch);
    }
};

// The window at (100, 100) of 200 × 150 with other windows on top of it.
TEST_F(WindowTest, OverlappingWindowsGiveTheClipClasses) {
    struct Case {
        const char* what;
        std::vector<RECT> above; // x, y, width, height
        uint8_t complexity, shape;
        DWORD rects;
    } cases[] = {
        {"wholly visible", {}, DC_TRIVIAL, FC_RECT, 1},
        {"right part covered", {{250, 50, 200, 300}}, DC_RECT, FC_RECT, 1},
        {"bite out of the top edge", {{150, 80, 50, 50}}, DC_COMPLEX, FC_RECT4, 3},
        {"hole in the middle", {{150, 150, 50, 50}}, DC_COMPLEX, FC_RECT4, 4},
        {"two holes", {{120, 120, 20, 20}, {200, 180, 20, 20}}, DC_COMPLEX, FC_COMPLEX, 7},
        {"covered", {{50, 50, 400, 400}}, DC_RECT, FC_RECT, 0},
    };
    for (const Case& c : cases) {
        HWND hwnd = NewWindow(100, 100, 200, 150);
        Ready(hwnd);
        std::vector<HWND> above;
        for (const RECT& r : c.above) above.push_back(NewWindow(r.left, r.top, r.right, r.bottom));
        EXPECT_EQ(Attention(hwnd), 1) << c.what;
        const IcdWindow* w = Record(hwnd);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->clip.clipComplexity, c.complexity) << c.what;
        EXPECT_EQ(w->clip.clipShape, c.shape) << c.what;
        ASSERT_NE(w->clipList, nullptr);
        EXPECT_EQ(w->clipList->rdh.nCount, c.rects) << c.what;
        const RECT client{100, 100, 300, 250};
        EXPECT_EQ(memcmp(&w->clientRect, &client, sizeof client), 0) << c.what;
        if (c.rects == 0) {
            const RECT empty{0, 0, 0, 0};
            EXPECT_EQ(memcmp(&w->clip.bounds, &empty, sizeof empty), 0) << c.what;
        }
        for (HWND a : above) DestroyWindow(a);
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowTest, AMoveIsSeenAtTheNextBatch) {
    HWND hwnd = NewWindow(10, 10, 50, 40);
    Ready(hwnd);
    ASSERT_TRUE(SetWindowPos(hwnd, 0, 30, 35, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(Record(hwnd)->clientRect.left, 10) << "nothing is read before the batch";
    EXPECT_EQ(Attention(hwnd), 1);
    const RECT moved{30, 35, 80, 75};
    EXPECT_EQ(memcmp(&Record(hwnd)->clientRect, &moved, sizeof moved), 0);
    EXPECT_EQ(memcmp(&Record(hwnd)->clip.bounds, &moved, sizeof moved), 0);
}

// Flags of what the application's procedure saw when WM_DESTROY reached it.
bool g_recordAtDestroy = false;
bool g_drawableAtDestroy = false;
LRESULT CALLBACK CheckingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        IcdWindow* w = pwndGetFromHWND(hwnd);
        g_recordAtDestroy = w != nullptr;
        g_drawableAtDestroy = w && w->drawable;
    }
    return AppWndProc(hwnd, message, wParam, lParam);
}

// The application sees WM_DESTROY first; then the drawable and the record go, and the
// contexts bound to the drawable no longer reach it.
TEST_F(WindowTest, DestructionReachesTheApplicationBeforeTheRecordGoes) {
    HWND hwnd = NewWindow(0, 0, 64, 48);
    SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CheckingWndProc));
    IcdContext* gc = Ready(hwnd);
    IcdContext* other = Create(2);
    ASSERT_EQ(client_.makeCurrent(0x77, other, hwnd), 1);
    g_recordAtDestroy = g_drawableAtDestroy = false;

    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(g_recordAtDestroy);
    EXPECT_TRUE(g_drawableAtDestroy);
    EXPECT_EQ(AppMessages(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_DESTROY}}));
    EXPECT_EQ(Record(hwnd), nullptr);
    for (IcdContext* c : {gc, other}) {
        EXPECT_EQ(c->drawable, nullptr);
        EXPECT_EQ(DDOf(c)->drawable, nullptr);
        EXPECT_EQ(DDOf(c)->windowWidth, 0);
        EXPECT_EQ(DDOf(c)->backColorBuffer.head.base, nullptr);
    }

    // Later commands on the window or with the unbound context give 0.
    HWND second = NewWindow(0, 0, 32, 32);
    ASSERT_EQ(SetFormat(second, 2), 1);
    sim::IcdBatch batch;
    batch.addWord(MSG_Clear, 1);
    EXPECT_EQ(client_.makeCurrent(0x77, gc, hwnd), 0);
    EXPECT_EQ(client_.attention(hwnd, batch), 0);
    EXPECT_EQ(client_.swapBuffers(hwnd), 0);
    EXPECT_EQ(client_.attention(second, batch), 0) << "the current context has no drawable";
    EXPECT_EQ(client_.releaseContext(gc), 1);
    EXPECT_EQ(Delete(gc), 1);
    EXPECT_EQ(client_.makeCurrent(0x77, other, second), 1) << "a context can be bound again";
}

// A record that cannot be made gives the window its own procedure back; a window whose
// format is set already is not subclassed a second time.
TEST_F(WindowTest, SubclassingIsUndoneOnFailureAndNeverDoubled) {
    HWND hwnd = NewWindow(0, 0, 64, 48);
    PlatFailAllocations(0, 1); // the record
    EXPECT_EQ(SetFormat(hwnd, 2), 0);
    PlatFailAllocations(-1, 0);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&AppWndProc));
    EXPECT_EQ(Record(hwnd), nullptr);

    EXPECT_EQ(SetFormat(hwnd, 2), 1);
    EXPECT_EQ(SetFormat(hwnd, 1), 0);
    EXPECT_EQ(Record(hwnd)->oldWndProc, &AppWndProc);
    EXPECT_EQ(Record(hwnd)->pixelFormat, 2);
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(AppMessages(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_DESTROY}}));
}

// A drawable whose creation fails on either escape leaves the window with its record, but
// no drawable: the window stays subclassed, its format is set, and nothing can be bound to
// it or swapped on it.
TEST_F(WindowTest, AFailedDrawableEscapeKeepsTheRecordWithoutADrawable) {
    struct Case {
        const char* escape;
        void (sim::DisplayDriver::*fail)(bool);
    } cases[] = {{"board information", &sim::DisplayDriver::FailBoardInfo},
                 {"display-list control", &sim::DisplayDriver::FailDlpControl}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escape);
        HWND hwnd = NewWindow(0, 0, 64, 48);
        (machine_.display().*c.fail)(true);
        EXPECT_EQ(SetFormat(hwnd, 2), 0);
        (machine_.display().*c.fail)(false);
        IcdWindow* record = Record(hwnd);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->drawable, nullptr);
        EXPECT_EQ(record->pixelFormat, 2);
        EXPECT_EQ(record->oldWndProc, &AppWndProc);
        EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&wglDCIWndProc));

        EXPECT_EQ(SetFormat(hwnd, 2), 0) << "the format is set once";
        IcdContext* gc = Create(2);
        ASSERT_NE(gc, nullptr);
        EXPECT_EQ(client_.makeCurrent(0x77, gc, hwnd), 0);
        EXPECT_EQ(client_.swapBuffers(hwnd), 0);

        AppMessages().clear();
        ASSERT_TRUE(DestroyWindow(hwnd));
        EXPECT_EQ(Record(hwnd), nullptr);
        EXPECT_EQ(AppMessages(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_DESTROY}}));
    }
}

// A clip list that cannot be read leaves nothing of the window to draw on.
TEST_F(WindowTest, AFailedClipListReadLeavesAnEmptyClip) {
    HWND hwnd = NewWindow(100, 100, 200, 150);
    Ready(hwnd);
    HWND above = NewWindow(150, 150, 50, 50); // four rectangles: a bigger clip list
    PlatFailAllocations(0, 1);
    EXPECT_EQ(Attention(hwnd), 1);
    PlatFailAllocations(-1, 0);
    const IcdWindow* w = Record(hwnd);
    EXPECT_EQ(w->clip.clipComplexity, DC_RECT);
    EXPECT_EQ(w->clip.bounds.right - w->clip.bounds.left, 0);

    // The next change reads it again.
    SetWindowPos(above, 0, 160, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Attention(hwnd), 1);
    EXPECT_EQ(w->clip.clipComplexity, DC_COMPLEX);
    EXPECT_EQ(w->clipList->rdh.nCount, 4u);
}

// ---- 8-bit palettes -----------------------------------------------------------------------------

class PaletteTest : public WindowTest {
protected:
    PaletteTest() : WindowTest(Config(1)) {}

    // The system palette as it stands, as a logical palette of its own.
    static std::vector<PALETTEENTRY> SystemOrder(HDC dc) {
        std::vector<PALETTEENTRY> e(256);
        EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, e.data()), 256u);
        return e;
    }
    static HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
        std::vector<uint8_t> block(4 + 4 * entries.size());
        auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = (WORD)entries.size();
        memcpy(lp->palPalEntry, entries.data(), 4 * entries.size());
        return CreatePalette(lp);
    }
    // Distinct colours in the 236 slots between the static ones.
    static std::vector<PALETTEENTRY> IdentityEntries(HDC dc) {
        std::vector<PALETTEENTRY> e = SystemOrder(dc);
        for (int i = 10; i < 246; ++i) e[i] = PALETTEENTRY{(BYTE)i, (BYTE)(255 - i), 77, PC_NOCOLLAPSE};
        return e;
    }
    void TearDown() override {
        for (auto [dc, pal] : selected_) {
            SelectPalette(dc, previous_, FALSE);
            DeleteObject(pal);
        }
        WindowTest::TearDown();
    }
    HPALETTE Select(HDC dc, HPALETTE pal, bool realize) {
        HPALETTE old = SelectPalette(dc, pal, FALSE);
        if (!previous_) previous_ = old;
        selected_.push_back({dc, pal});
        if (realize) RealizePalette(dc);
        return pal;
    }
    std::vector<std::pair<HDC, HPALETTE>> selected_;
    HPALETTE previous_ = 0;
};

TEST_F(PaletteTest, AnIdentityPaletteIsTrivialAndAnyDifferenceMakesATable) {
    HWND hwnd = NewWindow(0, 0, 64, 48);
    HDC dc = GetDC(hwnd);
    std::vector<PALETTEENTRY> identity = IdentityEntries(dc);
    Select(dc, MakePalette(identity), true);
    IcdContext* gc = Ready(hwnd, 2, dc);
    const IcdXlate& x = Record(hwnd)->translation;
    EXPECT_EQ(x.flXlate, (uint32_t)XO_TRIVIAL);
    EXPECT_EQ(x.cEntries, 256u);
    EXPECT_EQ(x.iUniq, 2u);
    EXPECT_EQ(gc->windowTranslation, &x);

    // The same colours with two entries swapped, not realized: indices 20 and 21 now
    // stand for each other's system entries.
    std::swap(identity[20], identity[21]);
    Select(dc, MakePalette(identity), false);
    EXPECT_EQ(client_.makeCurrent(dc, gc, hwnd), 1);
    EXPECT_EQ(x.flXlate, (uint32_t)XO_TABLE);
    EXPECT_EQ(x.pulXlate[20], 21u);
    EXPECT_EQ(x.pulXlate[21], 20u);
    EXPECT_EQ(x.pulXlate[22], 22u);
    EXPECT_EQ(x.iUniq, 3u);
    ReleaseDC(hwnd, dc);
}

// System index 5 stands for no palette index: an RGBA context maps it back to the 3-3-2
// palette's index of that reserved colour, a colour-index context to itself.
TEST_F(PaletteTest, TheInverseVectorFillsReservedColoursNoEntryStandsFor) {
    struct Case {
        int32_t format;
        uint8_t inverse5, inverse250;
    } cases[] = {{2, 132, 56}, {4, 5, 14}};
    for (const Case& c : cases) {
        HWND hwnd = NewWindow(0, 0, 64, 48);
        HDC dc = GetDC(hwnd);
        std::vector<PALETTEENTRY> entries = IdentityEntries(dc);
        Select(dc, MakePalette(entries), true);
        entries[5] = entries[1];   // no entry of this palette is system index 5 ...
        entries[250] = entries[1]; // ... nor 250
        Select(dc, MakePalette(entries), false);
        IcdContext* gc = Ready(hwnd, c.format, dc);
        ASSERT_EQ(Record(hwnd)->translation.flXlate, (uint32_t)XO_TABLE);
        EXPECT_EQ(Attention(hwnd), 1);
        const DDContext* dd = DDOf(gc);
        EXPECT_EQ(dd->translateVector[5], 1) << c.format;
        EXPECT_EQ(dd->inverseTranslateVector[1], 1) << c.format;
        EXPECT_EQ(dd->inverseTranslateVector[5], c.inverse5) << c.format;
        EXPECT_EQ(dd->inverseTranslateVector[250], c.inverse250) << c.format;
        EXPECT_EQ(dd->inverseTranslateVector[100], 100) << c.format;
        ReleaseDC(hwnd, dc);
        DestroyWindow(hwnd);
    }
}

// A logical palette longer than the vectors fills them and no further.
TEST_F(PaletteTest, PaletteCountsAreClampedToTheVectors) {
    HWND hwnd = NewWindow(0, 0, 64, 48);
    HDC dc = GetDC(hwnd);
    std::vector<PALETTEENTRY> entries = IdentityEntries(dc);
    entries.resize(300, PALETTEENTRY{1, 2, 3, 0});
    Select(dc, MakePalette(entries), false);
    IcdContext* gc = Ready(hwnd, 2, dc);
    EXPECT_EQ(Record(hwnd)->translation.cEntries, 256u);
    IcdXlate& x = Record(hwnd)->translation;
    x.cEntries = 1000; // a translation claiming more than its vector
    x.flXlate = XO_TABLE;
    EXPECT_EQ(Attention(hwnd), 1);
    const DDContext* dd = DDOf(gc);
    EXPECT_EQ(dd->translateVector[255], 255);
    EXPECT_EQ(dd->inverseTranslateVector[255], 255);
    EXPECT_EQ(dd->pixelShift[0], 5u) << "nothing past the vectors is written";
    EXPECT_EQ(dd->pixelFormat, 2);
    ReleaseDC(hwnd, dc);
}

// A palette change is re-read with the current context's DC, before the application
// sees the message.
TEST_F(PaletteTest, APaletteChangeReReadsTheTranslation) {
    HWND hwnd = NewWindow(0, 0, 64, 48);
    HDC dc = GetDC(hwnd);
    std::vector<PALETTEENTRY> entries = IdentityEntries(dc);
    Select(dc, MakePalette(entries), true);
    Ready(hwnd, 2, dc);
    const IcdXlate& x = Record(hwnd)->translation;
    ASSERT_EQ(x.flXlate, (uint32_t)XO_TRIVIAL);
    const uint32_t counter = x.iUniq;

    std::swap(entries[30], entries[40]);
    Select(dc, MakePalette(entries), false);
    SendMessageA(hwnd, WM_PALETTECHANGED, 0, 0);
    EXPECT_EQ(x.iUniq, counter + 1);
    EXPECT_EQ(x.flXlate, (uint32_t)XO_TABLE);
    EXPECT_EQ(AppMessages(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_PALETTECHANGED}}));
    ReleaseDC(hwnd, dc);
}

} // namespace
