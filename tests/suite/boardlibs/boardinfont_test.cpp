// boardinfont through its exports, bound by ordinal as the suite binds them, on the
// simulated machine whose display driver answers the suite's escapes.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "boardinfont.h"
#include "drv/suite_escapes.h"
#include "picture_checks.h"
#include "plat/bitmap.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "suite_fixture.h"
#include "win32/user.h"

namespace {

// The caller's words (the status page's table).
const ResString kStrings[] = {
    {291, "Not Available"}, {292, "Not Found"}, {304, "Colors"},
    {341, "Non Virtual"},   {811, "#P1 Bits"},  {2819, "#P1 Megabytes #P2"},
};
// The test executable carries only a string table; the library is handed caller_ and builds its
// texts from these entries, e.g. 811 "#P1 Bits" becomes "128 Bits" and 2819 becomes "8 Megabytes
// SGRAM".
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};
// A trivial export, so the module declared below has an entry at ordinal 1.
int WINAPI BoardTestEntry() { return 1; }

} // namespace

// Registers the test executable as BOARDTEST.EXE with kResources, so GetModuleHandleA(nullptr) in
// the fixture yields a module whose string table holds kStrings.
DECLARE_MODULE_WITH_RESOURCES("BOARDTEST.EXE", nullptr, &kResources, MODULE_EXPORT_FN(1, BoardTestEntry))

namespace {

// Each test starts on a fresh simulated machine with boardinfont.DLL loaded, and TearDown undoes
// SetUp in reverse order, freeing the library before the machine goes.
class BoardInfo : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        Load();
    }
    void TearDown() override {
        Unload();
        SuiteMachine::TearDown();
    }
    void Load() {
        bi_ = LoadProduct("boardinfont.DLL");
        // A failed ASSERT here only returns from Load, but the fatal failure still keeps gtest
        // from running the test body after SetUp.
        ASSERT_NE(bi_, 0u);
    }
    void Unload() {
        if (bi_) FreeLibrary(bi_);
        // Clearing bi_ lets Reboot and a later TearDown both call Unload without freeing the same
        // handle twice.
        bi_ = 0;
    }
    // A fresh machine with another board, and the library loaded again.
    void Reboot(const sim::BoardConfig& config) {
        Unload();
        SuiteMachine::TearDown();
        // The new board is stored between TearDown and SetUp so that the next machine starts from
        // it; board settings fixed at start-up, such as bytes per pixel, can only change this way.
        boardConfig_ = config;
        SuiteMachine::SetUp();
        Load();
    }
    template <class F>
    F Ord(WORD ordinal) {
        auto p = reinterpret_cast<F>(GetProcAddress(bi_, MAKEINTRESOURCEA(ordinal)));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(p, nullptr) << "ordinal " << ordinal;
        return p;
    }
    // Ordinals 6, 10, 40 and 41 are CheckDriver, GetViewDimensions, GetDriverStringTotal and
    // GetDriverLabel, as the export table below pairs them.
    DWORD CheckDriver() { return Ord<DWORD(WINAPI*)()>(6)(); }
    DWORD ViewDimensions() { return Ord<DWORD(WINAPI*)()>(10)(); }
    WORD DriverTotal() { return Ord<InfoTotalProc>(40)(); }
    UINT DriverLabel(int item) { return Ord<InfoLabelProc>(41)(item); }
    std::string Hardware(int item, int size = 128) { return Item(22, item, size); }
    std::string Driver(int item, int size = 128) { return Item(42, item, size); }
    std::string Item(WORD ordinal, int item, int size) {
        // The library is told only `size`, so the 16 extra '#' bytes are a guard that must come
        // back untouched.
        std::string buffer(size + 16, '#');
        Ord<InfoStringProc>(ordinal)(item, caller_, buffer.data(), size);
        // Nothing is written past the buffer.
        for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i;
        // Reads up to the first NUL; if the library writes nothing, the whole size + 16 '#' come
        // back, which the BIOS family check relies on.
        return std::string(buffer.c_str());
    }

    HMODULE bi_ = 0;
    // caller_ is passed to each string export as the module whose string table supplies the words.
    const HMODULE caller_ = GetModuleHandleA(nullptr);
};

// ---- the driver check ---------------------------------------------------------------------------------

TEST_F(BoardInfo, CheckDriverRecognisesTheFamilyUnderItsMask) {
    EXPECT_EQ(DriverTotal(), 3); // before any check
    // Only the second and fourth bytes take part in the match: every 0x02xx02xx identity is
    // recognised, 0x03000200 and 0x02000300 are not, and an unsupported identity escape fails even
    // with a matching value.
    struct Case {
        DWORD identity;
        bool supported;
        DWORD expected;
    } cases[] = {
        {0x02000200, true, 1}, {0x02FF02FF, true, 1}, {0x02150233, true, 1}, {0x03000200, true, 0},
        {0x02000300, true, 0}, {0x00000000, true, 0}, {0x02000200, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.identity << (c.supported ? "" : " unsupported"));
        board().driverIdentity = c.identity;
        escapes().SetSupported(ESC_GET_DRIVER_IDENTITY, c.supported);
        EXPECT_EQ(CheckDriver(), c.expected);
        // The total follows the latest check, so a failing case after a passing one drops back to
        // 3 items.
        EXPECT_EQ(DriverTotal(), c.expected ? 4 : 3); // kept until the next check
    }
}

TEST_F(BoardInfo, GetViewDimensionsPutsTheWidthHigh) {
    board().viewWidth = 800;
    board().viewHeight = 600;
    // 800 << 16 | 600 is 0x03200258: width in the high word, height in the low.
    EXPECT_EQ(ViewDimensions(), 800u << 16 | 600u);
    escapes().SetSupported(ESC_GET_VIEW_SIZE, false);
    // Without the view escape, the answer is 1024 x 768, the same size the unrecognised case below
    // reports as the screen.
    EXPECT_EQ(ViewDimensions(), 1024u << 16 | 768u);
}

// ---- hardware texts -----------------------------------------------------------------------------------

TEST_F(BoardInfo, HardwareItemsComeFromTheDriverWithTheCallersWords) {
    EXPECT_EQ(Ord<InfoTotalProc>(20)(), 5);
    const UINT labels[] = {2818, 785, 784, 810, 787, 0};
    // Five items, and label 0 at index 5, one past the last.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Ord<InfoLabelProc>(21)(i), labels[i]) << "item " << i;
    EXPECT_EQ(Hardware(0), "Cascade 3D");
    EXPECT_EQ(Hardware(1), "VX4 rev B");
    EXPECT_EQ(Hardware(2), "8 Megabytes SGRAM");
    EXPECT_EQ(Hardware(3), "128 Bits");
    EXPECT_EQ(Hardware(4), "Internal 220 MHz");
    // With every suite escape off, texts fall back to "UNKNOWN" and numbers to 0, while the
    // caller's words still fill the templates.
    for (int code : sim::SuiteEscapes::Codes()) escapes().SetSupported(code, false);
    EXPECT_EQ(Hardware(0), "UNKNOWN");
    EXPECT_EQ(Hardware(1), "UNKNOWN");
    EXPECT_EQ(Hardware(2), "0 Megabytes UNKNOWN");
    EXPECT_EQ(Hardware(3), "0 Bits");
    EXPECT_EQ(Hardware(4), "UNKNOWN");
}

TEST_F(BoardInfo, AMemoryTextThatDoesNotFitIsARowOfX) {
    // A memory text that does not fit becomes size - 1 'X' plus a terminator: 8 bytes give 7 X,
    // and 17 bytes give 16 X, because "8 Megabytes SGRAM" is 17 characters and needs 18 bytes.
    EXPECT_EQ(Hardware(2, 8), "XXXXXXX");
    EXPECT_EQ(Hardware(2, 18), "8 Megabytes SGRAM"); // just fits
    EXPECT_EQ(Hardware(2, 17), std::string(16, 'X'));
    // The memory type is taken up to 10 bytes with its terminator.
    board().memoryMegabytes = 64;
    board().memoryTypeText = "SDRAM-PC100";
    // "SDRAM-PC100" is cut to the 9 characters "SDRAM-PC1".
    EXPECT_EQ(Hardware(2), "64 Megabytes SDRAM-PC1");
}

TEST_F(BoardInfo, DriverTextsWithoutTerminatorAreCutInsideTheBuffer) {
    board().terminateTexts = false;
    board().productName = "Cascade 3D Professional Edition";
    // The name comes back without a NUL, yet a 12-byte buffer holds 11 characters and a
    // terminator.
    EXPECT_EQ(Hardware(0, 12), "Cascade 3D ");
    board().driverDescription = std::string(200, 'D');
    CheckDriver();
    // The description is read at CheckDriver, so it is set first; 200 characters in a 40-byte
    // buffer give 39.
    EXPECT_EQ(Driver(2, 40), std::string(39, 'D'));
    board().memoryTypeText = "SGRAMSGRAMSGRAM";
    // Without a terminator, the memory type still stops at the same 9 characters.
    EXPECT_EQ(Hardware(2), "8 Megabytes SGRAMSGRA");
}

// ---- driver texts -------------------------------------------------------------------------------------

TEST_F(BoardInfo, TheCurrentModeTextFollowsTheDepthAndTheLayout) {
    // A recognised driver takes the size from the view escape and the colours from the layout
    // escape; an unrecognised one reports the screen, 1024 x 768, and 65,536 colours even in
    // 5-5-5; each escape switched off falls back on its own part only.
    struct Case {
        const char* name;
        DWORD identity;
        uint16_t viewWidth;
        bool mode555;
        std::vector<int> off; // escapes switched off
        const char* expected;
    } cases[] = {
        {"recognised, 5-5-5", 0x02000200, 800, true, {}, "800 x 600  -  32,768 Colors."},
        {"recognised, 5-6-5", 0x02000200, 800, false, {}, "800 x 600  -  65,536 Colors."},
        {"not recognised: the screen", 0, 800, true, {}, "1024 x 768  -  65,536 Colors."},
        {"no layout escape", 0x02000200, 800, true, {ESC_IS_555_MODE}, "800 x 600  -  65,536 Colors."},
        {"no view escape", 0x02000200, 800, true, {ESC_GET_VIEW_SIZE}, "1024 x 768  -  32,768 Colors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board().driverIdentity = c.identity;
        board().viewWidth = c.viewWidth;
        board().viewHeight = 600;
        board().mode555 = c.mode555;
        // Every escape is switched back on first, since switch-offs from the previous case would
        // otherwise persist.
        for (int code : sim::SuiteEscapes::Codes()) escapes().SetSupported(code, true);
        for (int code : c.off) escapes().SetSupported(code, false);
        CheckDriver();
        EXPECT_EQ(DriverLabel(0), 345u);
        EXPECT_EQ(Driver(0), c.expected);
    }
}

TEST_F(BoardInfo, TheColoursFollowBitsPerPixel) {
    struct Case {
        uint32_t bytesPerPixel;
        const char* expected;
    } cases[] = {{1, "1024 x 768  -  256 Colors."}, {4, "1024 x 768  -  16,777,216 Colors."}};
    for (const Case& c : cases) {
        sim::BoardConfig config = DefaultBoard();
        config.bytesPerPixel = c.bytesPerPixel;
        Reboot(config);
        CheckDriver();
        EXPECT_EQ(Driver(0), c.expected);
    }
}

TEST_F(BoardInfo, TheCallersColorsAndTheFullStopComeOnlyWhileThereIsRoom) {
    board().viewWidth = 800;
    board().viewHeight = 600;
    board().mode555 = true;
    CheckDriver();
    // The full text is 28 characters and needs 29 bytes; with 28 the full stop goes, with 24 the
    // caller's word is cut to "Co", with 21 it goes with its space, and with 10 even the numbers
    // are cut.
    EXPECT_EQ(Driver(0, 29), "800 x 600  -  32,768 Colors.");
    EXPECT_EQ(Driver(0, 28), "800 x 600  -  32,768 Colors");
    EXPECT_EQ(Driver(0, 24), "800 x 600  -  32,768 Co");
    EXPECT_EQ(Driver(0, 21), "800 x 600  -  32,768");
    EXPECT_EQ(Driver(0, 10), "800 x 600");
}

TEST_F(BoardInfo, TheDriverFamilyHasAVirtualItemOnlyForTheKnownDriver) {
    board().viewWidth = 800;
    board().viewHeight = 600;
    WriteFile("WINDOWS/CORVANE/DISKLABEL.TXT", "Lumetra 2.50 Disk 1\r\n");
    CheckDriver();
    // Only the recognised driver has item 1, label 346, the virtual size; later items move up one
    // for the other driver.
    const UINT recognised[] = {345, 346, 807, 852, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(DriverLabel(i), recognised[i]) << "item " << i;
    // The view is 800 x 600, so the virtual item reports the larger 1024 x 768.
    EXPECT_EQ(Driver(1), "1024 x 768");
    EXPECT_EQ(Driver(2), "Cascade VX4 Display Driver 4.00.1381");
    // Item 3 is the first line of the disk label written above, without its CR LF.
    EXPECT_EQ(Driver(3), "Lumetra 2.50 Disk 1");
    board().viewWidth = 0; // the view is the screen
    board().viewHeight = 0;
    // A zero view gives the caller's word 341 instead of a size.
    EXPECT_EQ(Driver(1), "Non Virtual");

    board().driverIdentity = 0;
    CheckDriver();
    const UINT other[] = {345, 807, 852, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DriverLabel(i), other[i]) << "item " << i;
    EXPECT_EQ(Driver(1), "Cascade VX4 Display Driver 4.00.1381");
    EXPECT_EQ(Driver(2), "Lumetra 2.50 Disk 1");
    // Past the last item the text is empty.
    EXPECT_EQ(Driver(3), "");
}

TEST_F(BoardInfo, WithoutTheDriversTextTheVersionComesFromSystemIni) {
    escapes().SetSupported(GETTECHNOLOGY, false);
    CheckDriver();
    // Without GETTECHNOLOGY, items 2 and 3 fall back to the caller's words 291 and 292; no disk
    // label is written in this test.
    EXPECT_EQ(Driver(2), "Not Available");
    EXPECT_EQ(Driver(3), "Not Found");
    WriteFile("WINDOWS/SYSTEM.INI",
              "[boot]\r\nshell=Explorer.exe\r\n[boot.description]\r\ndisplay.drv=Cascade VX4\r\n");
    // The version then comes from display.drv under [boot.description].
    EXPECT_EQ(Driver(2), "Cascade VX4");
}

TEST_F(BoardInfo, GetDiskVersionReadsTheFirstLineOfTheDiskLabel) {
    auto diskVersion = Ord<BOOL(WINAPI*)(LPCSTR, LPSTR, int)>(47);
    // Ordinal 47 must be the same entry point as the export named GetDiskVersion.
    EXPECT_EQ(reinterpret_cast<FARPROC>(diskVersion), GetProcAddress(bi_, "GetDiskVersion"));
    struct Case {
        const char* content; // nullptr: no file
        const char* folder;
        int size;
        BOOL result;
        const char* text;
    } cases[] = {
        {"Lumetra 2.50\r\n", "C:\\DISK1", 64, 1, "Lumetra 2.50"},
        {"Lumetra 2.50\r\n", "C:\\DISK1\\", 64, 1, "Lumetra 2.50"},
        {"Lumetra 2.50\r\n", "C:\\DISK1", 8, 1, "Lumetr"}, // the last two bytes read go
        {"X", "C:\\DISK1", 64, 1, ""},
        {"", "C:\\DISK1", 64, 0, ""},
        {nullptr, "C:\\DISK1", 64, 0, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        // The label is removed before each case, so the no-file case does not see the previous
        // content.
        std::remove(C("DISK1/DISKLABEL.TXT").c_str());
        if (c.content) WriteFile("DISK1/DISKLABEL.TXT", c.content);
        char buffer[80];
        // Prefilling with '#' makes EXPECT_STREQ prove that a terminator was written.
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(diskVersion(c.folder, buffer, c.size), c.result);
        // With or without a trailing backslash the folder finds the label; a one-character line
        // gives an empty text yet succeeds, while an empty file fails.
        EXPECT_STREQ(buffer, c.text);
    }
}

// ---- the rest of the table ----------------------------------------------------------------------------

TEST_F(BoardInfo, FixedAnswersAndTheEmptyBiosFamily) {
    // Ordinal 1 (WEP), 7 and 8 answer 1, and 12 and 35 answer 0, whatever the board.
    EXPECT_EQ(Ord<BOOL(WINAPI*)(int)>(1)(0), 1);
    EXPECT_EQ(Ord<DWORD(WINAPI*)()>(7)(), 1u);
    EXPECT_EQ(Ord<DWORD(WINAPI*)()>(8)(), 1u);
    EXPECT_EQ(Ord<DWORD(WINAPI*)()>(12)(), 0u);
    EXPECT_EQ(Ord<DWORD(WINAPI*)()>(35)(), 0u);
    EXPECT_EQ(GetProcAddress(bi_, MAKEINTRESOURCEA(11)), nullptr); // no panning alignment
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    // Ordinal 16 writes an empty string into an 8-byte buffer.
    Ord<int(WINAPI*)(LPSTR, int)>(16)(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    // The BIOS family is empty: no items, label 0, and the string export leaves the buffer
    // untouched.
    EXPECT_EQ(Ord<InfoTotalProc>(30)(), 0);
    EXPECT_EQ(Ord<InfoLabelProc>(31)(0), 0u);
    EXPECT_EQ(Item(32, 0, 8), std::string(8 + 16, '#')); // writes nothing at all
}

// The welcome picture is meant to be combined with setup's dialog by SRCAND: a drawing dark on
// a white ground, which leaves the dialog's face where nothing is drawn.
TEST_F(BoardInfo, ResourcesHoldTheProductNameAndTheWelcomePicture) {
    char text[64];
    EXPECT_GT(LoadStringA(bi_, 480, text, sizeof text), 0);
    EXPECT_STREQ(text, "WinNT Halcyon Display Driver");
    HBITMAP picture = LoadBitmapA(bi_, MAKEINTRESOURCEA(501));
    ASSERT_NE(picture, 0u);
    PlatBitmapInfo info{};
    ASSERT_TRUE(PlatGetBitmap(picture, &info));
    ASSERT_EQ(info.bitsPerPixel, 24);
    const Pixels pixels = Pixels::Read(info.width, info.height, [&](int x, int y) {
        // Pixels are stored in B, G, R order, so they are repacked as 0xRRGGBB for the white and
        // luminance checks.
        const BYTE* p = info.bits + (size_t)y * info.stride + (size_t)x * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    });
    PlatDeleteBitmap(picture);
    // More than half the pixels are pure white.
    EXPECT_GT(std::count(pixels.px.begin(), pixels.px.end(), 0xFFFFFFu), (long)pixels.px.size() / 2) << "a white ground";
    for (int x : {0, info.width - 1})
        for (int y : {0, info.height - 1}) EXPECT_EQ(pixels.At(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_GE(Marks(pixels, [](uint32_t c) { return Luminance(c) < 90; }, 4), 8) << "dark lines and letters";
}

TEST_F(BoardInfo, ExportsAreFoundByOrdinalAndName) {
    const std::pair<WORD, const char*> exports[] = {
        {1, "WEP"},
        {2, "LibMain"},
        {6, "CheckDriver"},
        {7, "CheckEnvironment"},
        {8, "CheckHardware"},
        {10, "GetViewDimensions"},
        {12, "GetModuleNumber"},
        {16, "GetEnvironmentError"},
        {20, "GetHardwareStringTotal"},
        {21, "GetHardwareLabel"},
        {22, "GetHardwareString"},
        {30, "GetBiosStringTotal"},
        {31, "GetBiosLabel"},
        {32, "GetBiosString"},
        {35, "DACSpeedFromBIOS"},
        {40, "GetDriverStringTotal"},
        {41, "GetDriverLabel"},
        {42, "GetDriverString"},
        {47, "GetDiskVersion"},
    };
    for (const auto& [ordinal, name] : exports) {
        FARPROC byOrdinal = GetProcAddress(bi_, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(byOrdinal, nullptr) << name;
        EXPECT_EQ(GetProcAddress(bi_, name), byOrdinal) << name;
    }
    // 19 entries, so the library exports nothing beyond this table.
    EXPECT_EQ(PlatGetModuleDescriptor(bi_)->exportCount, sizeof exports / sizeof exports[0]);
}

} // namespace
