// The display driver's answers to the suite's escapes, through ExtEscape on the screen DC.
#include <cstring>
#include <string>
#include <vector>

#include "display/suite_escapes.h"
#include "drv/suite_escapes.h"
#include "drv/tuning_escapes.h"
#include "sim_fixture.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace {

// Boots a 1024 x 768 board with 16 MB of memory and wraps its display driver in the suite's
// escapes; each helper below takes the screen DC, calls ExtEscape on it and gives the DC back
// before returning.
class SuiteEscapesTest : public MachineTest {
protected:
    void SetUp() override {
        sim::BoardConfig c;
        c.width = 1024;
        c.height = 768;
        c.memorySize = 16u << 20;
        Boot(c);
        // The escapes are made after Boot because they are built on the display driver of the
        // machine just booted.
        escapes_ = std::make_unique<sim::SuiteEscapes>(display());
    }
    void TearDown() override {
        // The escapes are dropped before the machine, since they were made from its display driver
        // and must not outlive it.
        escapes_.reset();
        machine_.reset();
    }
    int Esc(int code, int outSize, void* out) {
        HDC dc = GetDC(0);
        // No input goes with the escape; any answer is written into out, up to outSize bytes.
        int r = ExtEscape(dc, code, 0, nullptr, outSize, static_cast<LPSTR>(out));
        ReleaseDC(0, dc);
        return r;
    }
    int Supported(int code) {
        HDC dc = GetDC(0);
        // QUERYESCSUPPORT takes the code being asked about as its input and writes no output; the
        // tests expect 1 for a supported code and 0 otherwise.
        int r = ExtEscape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), 0, nullptr);
        ReleaseDC(0, dc);
        return r;
    }
    uint32_t Number(int code) {
        // The sentinel stays if the escape writes nothing, so an answer that returns 1 without
        // writing shows up as 0xDEADBEEF in the caller's comparison.
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(Esc(code, sizeof v, &v), 1);
        return v;
    }
    std::string Text(int code, int size = 64) {
        // Eight '#' guard bytes lie past the part handed to the escape; the loop flags any of them
        // the escape overwrote.
        std::string buffer(size + 8, '#');
        EXPECT_EQ(Esc(code, size, buffer.data()), 1);
        for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i;
        return buffer.substr(0, size);
    }
    std::unique_ptr<sim::SuiteEscapes> escapes_;
};

TEST_F(SuiteEscapesTest, EveryEscapeAnswersFromTheBoardDescription) {
    sim::SuiteBoardDescription& d = escapes_->board();
    for (int code : sim::SuiteEscapes::Codes()) EXPECT_EQ(Supported(code), 1) << code;
    // The view size packs width in the low 16 bits and height in the high: 1024 | 768 << 16 is
    // 0x03000400.
    EXPECT_EQ(Number(ESC_GET_VIEW_SIZE), 1024u | 768u << 16); // the screen unless set
    EXPECT_EQ(Number(ESC_GET_MEMORY_SIZE), 16u);              // the board's memory unless set
    EXPECT_EQ(Number(ESC_GET_BUS_WIDTH), 128u);
    EXPECT_EQ(Number(ESC_GET_DRIVER_IDENTITY) & 0xFF00FF00u, 0x02000200u);
    d.viewWidth = 800;
    d.viewHeight = 600;
    d.panX = -2;
    d.panY = 300;
    d.memoryMegabytes = 4;
    EXPECT_EQ(Number(ESC_GET_VIEW_SIZE), 800u | 600u << 16);
    // A panX of -2 comes back as its 16-bit form 0xFFFE in the low half, with panY 300 in the high
    // half.
    EXPECT_EQ(Number(ESC_GET_PAN_ORIGIN), 0xFFFEu | 300u << 16);
    EXPECT_EQ(Number(ESC_GET_MEMORY_SIZE), 4u);
    uint16_t is555 = 7;
    EXPECT_EQ(Esc(ESC_IS_555_MODE, sizeof is555, &is555), 1);
    EXPECT_EQ(is555, 0);
    d.mode555 = true;
    EXPECT_EQ(Esc(ESC_IS_555_MODE, sizeof is555, &is555), 1);
    EXPECT_EQ(is555, 1);
    EXPECT_STREQ(Text(ESC_GET_DRIVER_REGISTRY_KEY).c_str(), "SYSTEM\\CurrentControlSet\\Services\\vx4\\Device0,vx4");
    EXPECT_STREQ(Text(GETTECHNOLOGY).c_str(), d.driverDescription.c_str());
    EXPECT_STREQ(Text(ESC_GET_PRODUCT_NAME).c_str(), "Cascade 3D");
    EXPECT_STREQ(Text(ESC_GET_PROCESSOR_TEXT).c_str(), "VX4 rev B");
    EXPECT_STREQ(Text(ESC_GET_RAMDAC_TEXT).c_str(), "Internal 220 MHz");
    EXPECT_STREQ(Text(ESC_GET_MEMORY_TYPE_TEXT).c_str(), "SGRAM");
}

TEST_F(SuiteEscapesTest, TextsAreCutToTheBufferAndTerminatedUnlessTheDriverIsCareless) {
    escapes_->board().productName = "Cascade 3D Professional";
    // An 8-byte buffer holds seven characters and the terminator, so "Cascade 3D Professional"
    // reads back as "Cascade".
    EXPECT_STREQ(Text(ESC_GET_PRODUCT_NAME, 8).c_str(), "Cascade");
    escapes_->board().terminateTexts = false;
    // With terminateTexts off all eight bytes are text, "Cascade " with its space; comparing whole
    // strings rather than with STREQ makes the missing terminator visible.
    EXPECT_EQ(Text(ESC_GET_PRODUCT_NAME, 8), "Cascade "); // all eight bytes, no terminator
}

TEST_F(SuiteEscapesTest, AnEscapeSwitchedOffIsNeitherReportedNorAnswered) {
    escapes_->SetSupported(ESC_GET_BUS_WIDTH, false);
    EXPECT_EQ(Supported(ESC_GET_BUS_WIDTH), 0);
    uint32_t v = 5;
    // The switched-off escape returns 0 and leaves the caller's buffer untouched.
    EXPECT_EQ(Esc(ESC_GET_BUS_WIDTH, sizeof v, &v), 0);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(Supported(ESC_GET_MEMORY_SIZE), 1);
    // A number does not go into a buffer too small for it.
    uint16_t small = 9;
    // A 2-byte buffer is smaller than the 32-bit number Number reads, so the escape returns 0 and
    // small keeps 9.
    EXPECT_EQ(Esc(ESC_GET_MEMORY_SIZE, sizeof small, &small), 0);
    EXPECT_EQ(small, 9);
}

// The NT driver zooms around the cursor it is given: the monitor shows a view the zoom factor
// smaller, kept on the desktop, and the pan origin escape answers its corner; a level the
// driver does not offer, and level 0, leave the view at the pan origin.
TEST_F(SuiteEscapesTest, AZoomShowsTheMonitorAViewAroundTheCursor) {
    const struct Case {
        const char* what;
        uint16_t viewWidth, viewHeight; // the virtual desktop's view, 0: the screen
        int32_t level, cursorX, cursorY;
        sim::MonitorView shown;
    } cases[] = {
        {"unzoomed", 0, 0, 0, 300, 200, {10, 20, 1024, 768, 1}},
        {"2X", 0, 0, 1, 300, 200, {44, 8, 512, 384, 2}},
        {"4X at the bottom right corner", 0, 0, 2, 1020, 760, {768, 576, 256, 192, 4}},
        {"2X at the top left corner", 0, 0, 1, 3, 3, {0, 0, 512, 384, 2}},
        {"a level the driver does not offer", 0, 0, 4, 300, 200, {10, 20, 1024, 768, 1}},
        {"2X of a virtual desktop's view", 800, 600, 1, 400, 300, {200, 150, 400, 300, 2}},
    };
    // Each case resets the view and sets the pan origin to (10, 20), which is where an unzoomed
    // view or a refused level leaves the monitor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SuiteBoardDescription& d = escapes_->board();
        d.viewWidth = c.viewWidth;
        d.viewHeight = c.viewHeight;
        d.panX = 10;
        d.panY = 20;
        // Level 1 at (300, 200) halves the 1024 x 768 screen to 512 x 384 centred on the cursor:
        // 300 - 256 = 44, 200 - 192 = 8; at level 2 near (1020, 760) the corner is held on the
        // desktop at 1024 - 256 = 768, 768 - 192 = 576.
        const int32_t request[3] = {c.level, c.cursorX, c.cursorY};
        HDC dc = GetDC(0);
        EXPECT_EQ(ExtEscape(dc, ESC_SET_ZOOM_LEVEL, sizeof request, reinterpret_cast<LPCSTR>(request), 0, nullptr), 1);
        ReleaseDC(0, dc);
        const sim::MonitorView v = escapes_->Monitor();
        EXPECT_EQ((std::vector<int64_t>{v.x, v.y, v.width, v.height, v.magnification}),
                  (std::vector<int64_t>{c.shown.x, c.shown.y, c.shown.width, c.shown.height, c.shown.magnification}));
        // The pan origin escape answers the monitor's corner, packed as x | y << 16.
        EXPECT_EQ(Number(ESC_GET_PAN_ORIGIN), uint32_t(c.shown.x) | uint32_t(c.shown.y) << 16);
    }
}

TEST_F(SuiteEscapesTest, TheDriverKeyNamesTheBoardInItsInfSection) {
    escapes_->board().boardName = "Halcyon";
    // The key written is the one ESC_GET_DRIVER_REGISTRY_KEY names before its comma, and its
    // InfSection is the board name followed by P.
    ASSERT_TRUE(escapes_->WriteDriverKey());
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\vx4\\Device0", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    char value[32] = "";
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(k, "InfSection", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_STREQ(value, "HalcyonP");
}

} // namespace
