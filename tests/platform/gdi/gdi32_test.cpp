// GDI32's device contexts and the display-driver hooks behind escapes and capabilities.
#include <gtest/gtest.h>

#include <vector>

#include "plat/display.h"
#include "plat/lock_order.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

namespace {

struct Call {
    int escape, inSize, outSize;
    const void* in;
    void* out;
};

// A stand-in driver that records what GDI hands it.
struct FakeDriver {
    std::vector<Call> calls;
    std::vector<int> capsAsked;
    static int EscapeHook(void* ctx, int escape, int inSize, const void* in, int outSize, void* out) {
        static_cast<FakeDriver*>(ctx)->calls.push_back({escape, inSize, outSize, in, out});
        return 42;
    }
    static int CapsHook(void* ctx, int index) {
        static_cast<FakeDriver*>(ctx)->capsAsked.push_back(index);
        return 1000 + index;
    }
};

class Gdi : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayDriverHooks hooks{&FakeDriver::EscapeHook, &FakeDriver::CapsHook, &driver};
        PlatSetDisplayDriver(&hooks); // GDI keeps its own copy
    }
    void TearDown() override { PlatSetDisplayDriver(nullptr); }
    FakeDriver driver;
};

TEST_F(Gdi, EscapesReachTheDriverWithTheirArguments) {
    HDC dc = GetDC(0);
    ASSERT_NE(dc, 0u);
    char in[8] = "input", out[4];
    EXPECT_EQ(ExtEscape(dc, 0x9003, 6, in, 4, out), 42);
    EXPECT_EQ(Escape(dc, 0x9006, 6, in, out), 42);
    ASSERT_EQ(driver.calls.size(), 2u);
    EXPECT_EQ(driver.calls[0].escape, 0x9003);
    EXPECT_EQ(driver.calls[0].inSize, 6);
    EXPECT_EQ(driver.calls[0].in, in);
    EXPECT_EQ(driver.calls[0].outSize, 4);
    EXPECT_EQ(driver.calls[0].out, out);
    EXPECT_EQ(driver.calls[1].outSize, -1); // the old form gives no output size
    EXPECT_EQ(driver.calls[1].out, out);

    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1000 + BITSPIXEL);
    EXPECT_EQ(ReleaseDC(0, dc), 1);
}

TEST_F(Gdi, EveryKindOfDisplayDcReachesTheDriver) {
    HDC screen = GetDC(0), window = GetDC(0x1234), whole = GetWindowDC(0x1234);
    HDC created = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC createdByDevice = CreateDCA(nullptr, "display", nullptr, nullptr);
    for (HDC dc : {screen, window, whole, created, createdByDevice}) {
        ASSERT_NE(dc, 0u);
        EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 42);
    }
    EXPECT_NE(screen, window);
    EXPECT_EQ(ReleaseDC(0, screen), 1);
    EXPECT_EQ(ReleaseDC(0x1234, window), 1);
    EXPECT_EQ(ReleaseDC(0x1234, whole), 1);
    EXPECT_TRUE(DeleteDC(created));
    EXPECT_TRUE(DeleteDC(createdByDevice));
    EXPECT_EQ(CreateDCA("WINSPOOL", "printer", nullptr, nullptr), 0u);
}

TEST_F(Gdi, BadAndStaleDcsFailCleanly) {
    HDC released = GetDC(0);
    ASSERT_EQ(ReleaseDC(0, released), 1);
    HDC deleted = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_TRUE(DeleteDC(deleted));
    char buf[4] = {};
    for (HDC dc : {HDC(0), HDC(0xDEADBEEF), released, deleted}) {
        SetLastError(0);
        EXPECT_EQ(ExtEscape(dc, 0x9003, 0, nullptr, 4, buf), -1) << dc;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(Escape(dc, 0x9003, 0, nullptr, buf), -1);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
        EXPECT_EQ(ReleaseDC(0, dc), 0);
        EXPECT_FALSE(DeleteDC(dc));
    }
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_TRUE(driver.capsAsked.empty());

    // Each DC goes back the way it came, for the window it came for.
    HDC common = GetDC(0x55), created = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_FALSE(DeleteDC(common));
    EXPECT_EQ(ReleaseDC(0, created), 0);
    EXPECT_EQ(ReleaseDC(0x56, common), 0);
    EXPECT_EQ(ReleaseDC(0x55, common), 1);
    EXPECT_TRUE(DeleteDC(created));
}

TEST_F(Gdi, WithoutADriverNothingIsImplemented) {
    PlatSetDisplayDriver(nullptr);
    HDC dc = GetDC(0);
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_EQ(ReleaseDC(0, dc), 1);
    EXPECT_TRUE(driver.calls.empty());
}

// A driver that asks GDI for a capability while GDI asks it for the screen to draw on: GDI's
// drawing side held, then its DC table taken, the reverse of the order in which GDI takes
// them itself when a driver is plugged in. The checker counts the two orders as one fault.
struct AskingDriver {
    HDC dc = 0;
    DWORD pixels[8 * 8] = {};
    static int Caps(void*, int index) { return index == BITSPIXEL ? 32 : 0; }
    static BOOL Surface(void* ctx, DisplaySurface* out) {
        auto* d = static_cast<AskingDriver*>(ctx);
        if (d->dc) GetDeviceCaps(d->dc, BITSPIXEL);
        *out = DisplaySurface{reinterpret_cast<BYTE*>(d->pixels), 8, 8, 32, 8 * 4};
        return TRUE;
    }
};

TEST(GdiLocks, TakenInBothOrdersAreAFault) {
    AskingDriver driver;
    DisplayDriverHooks hooks{nullptr, &AskingDriver::Caps, &driver, &AskingDriver::Surface};
    PlatLockOrderReset();
    PlatSetDisplayDriver(&hooks); // the DC table, then the drawing side
    char first[256];
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 0u) << first;
    driver.dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const RECT r{0, 0, 4, 4};
    for (int i = 0; i < 2; ++i) EXPECT_EQ(FillRect(driver.dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH)), 1);
    EXPECT_EQ(driver.pixels[0], 0x00FFFFFFu);
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 1u);
    EXPECT_STREQ(first, "GDI's DC table taken holding GDI's drawing side, the reverse of an order seen before");
    DeleteDC(driver.dc);
    PlatSetDisplayDriver(nullptr);
    PlatLockOrderReset();
}

TEST(GdiModule, ExportsByName) {
    HMODULE gdi = GetModuleHandleA("GDI32.DLL");
    ASSERT_NE(gdi, 0u);
    struct {
        const char* name;
        void* address;
    } exports[] = {{"GetDC", reinterpret_cast<void*>(&GetDC)},
                   {"ReleaseDC", reinterpret_cast<void*>(&ReleaseDC)},
                   {"ExtEscape", reinterpret_cast<void*>(&ExtEscape)},
                   {"Escape", reinterpret_cast<void*>(&Escape)},
                   {"GetDeviceCaps", reinterpret_cast<void*>(&GetDeviceCaps)},
                   {"CreateDCA", reinterpret_cast<void*>(&CreateDCA)},
                   {"DeleteDC", reinterpret_cast<void*>(&DeleteDC)},
                   {"GetWindowDC", reinterpret_cast<void*>(&GetWindowDC)}};
    for (const auto& e : exports)
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(gdi, e.name)), e.address) << e.name;
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(gdi, "BitBlt")), reinterpret_cast<void*>(&BitBlt));
    EXPECT_EQ(GetProcAddress(gdi, "LoadBitmapA"), nullptr) << "USER32's";
}

} // namespace
