// The display driver's answers to the suite's escapes, through ExtEscape on the screen DC.
#include <cstring>
#include <string>

#include "display/suite_escapes.h"
#include "drv/suite_escapes.h"
#include "sim_fixture.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace {

class SuiteEscapesTest : public MachineTest {
protected:
    void SetUp() override {
        sim::BoardConfig c;
        c.width = 1024;
        c.height = 768;
        c.memorySize = 16u << 20;
        Boot(c);
        escapes_ = std::make_unique<sim::SuiteEscapes>(display());
    }
    void TearDown() override {
        escapes_.reset();
        machine_.reset();
    }
    int Esc(int code, int outSize, void* out) {
        HDC dc = GetDC(0);
        int r = ExtEscape(dc, code, 0, nullptr, outSize, static_cast<LPSTR>(out));
        ReleaseDC(0, dc);
        return r;
    }
    int Supported(int code) {
        HDC dc = GetDC(0);
        int r = ExtEscape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), 0, nullptr);
        ReleaseDC(0, dc);
        return r;
    }
    uint32_t Number(int code) {
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(Esc(code, sizeof v, &v), 1);
        return v;
    }
    std::string Text(int code, int size = 64) {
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
    EXPECT_STREQ(Text(ESC_GET_PRODUCT_NAME, 8).c_str(), "Cascade");
    escapes_->board().terminateTexts = false;
    EXPECT_EQ(Text(ESC_GET_PRODUCT_NAME, 8), "Cascade "); // all eight bytes, no terminator
}

TEST_F(SuiteEscapesTest, AnEscapeSwitchedOffIsNeitherReportedNorAnswered) {
    escapes_->SetSupported(ESC_GET_BUS_WIDTH, false);
    EXPECT_EQ(Supported(ESC_GET_BUS_WIDTH), 0);
    uint32_t v = 5;
    EXPECT_EQ(Esc(ESC_GET_BUS_WIDTH, sizeof v, &v), 0);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(Supported(ESC_GET_MEMORY_SIZE), 1);
    // A number does not go into a buffer too small for it.
    uint16_t small = 9;
    EXPECT_EQ(Esc(ESC_GET_MEMORY_SIZE, sizeof small, &small), 0);
    EXPECT_EQ(small, 9);
}

TEST_F(SuiteEscapesTest, TheDriverKeyNamesTheBoardInItsInfSection) {
    escapes_->board().boardName = "Halcyon";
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
