// The gamma record and gamma files, and the colour page as the sheet and a user drive it.
#include <sys/resource.h>

#include <csignal>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_answers.h"
#include "drv/tuning_escapes.h"
#include "gamma.h"
#include "hookfilter.h"
#include "plat/user.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace {

// ---- the record ---------------------------------------------------------------------------

GammaTable DefaultRecord() {
    GammaTable t{};
    SetDefaultGamma(&t);
    return t;
}

TEST(GammaRecord, CurveValuesFollowThePowerOfThePercent) {
    struct Case {
        int level, percent, value;
    } cases[] = {{128, 100, 128}, {128, 200, 64}, {128, 50, 180}, {0, 30, 0},    {255, 30, 255},
                 {255, 300, 255}, {0, 300, 0},    {1, 300, 0},    {254, 100, 254}};
    for (const Case& c : cases) EXPECT_EQ(GammaCurveValue(c.level, c.percent), c.value) << c.level << " " << c.percent;
    // The top of the ramp is 255 at every percent a slider can set (39, 43, 44 ... once gave 254).
    for (int p = GAMMA_PERCENT_MIN; p <= GAMMA_PERCENT_MAX; ++p) EXPECT_EQ(GammaCurveValue(255, p), 255) << p;
}

TEST(GammaRecord, TheDefaultRecordIsTheFileLayout) {
    GammaTable t = DefaultRecord();
    const auto* b = reinterpret_cast<const uint8_t*>(&t);
    const uint8_t head[26] = {0xAA, 0x99, 0, 1, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0,
                              100,  0,    100, 0, 100, 0, 100, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<uint8_t>(b, b + 26), std::vector<uint8_t>(head, head + 26));
    for (int k : {0, 1, 200, 255}) {
        const uint8_t entry[4] = {0, (uint8_t)k, (uint8_t)k, (uint8_t)k};
        EXPECT_EQ(memcmp(b + 26 + 4 * k, entry, 4), 0) << k;
    }
}

TEST(GammaRecord, LinearRampsRunFromTheFirstToTheLastValue) {
    GammaTable t = DefaultRecord();
    MakeLinearRamp(&t, GAMMA_RED, 100, 0);
    EXPECT_EQ(t.ramp[1].red, 0);
    EXPECT_EQ(t.ramp[3].red, 1);
    EXPECT_EQ(t.ramp[255].red, 100);
    EXPECT_EQ(t.ramp[3].green, 3); // the other channels stay
    t.invert = 1;
    MakeLinearRamp(&t, GAMMA_YELLOW, 0, 100);
    for (auto [entry, value] : {std::pair{0, 0}, {1, 1}, {255, 100}}) {
        EXPECT_EQ(t.ramp[entry].red, value);
        EXPECT_EQ(t.ramp[entry].green, value);
    }
    EXPECT_EQ(t.ramp[1].blue, 1);
}

TEST(GammaRecord, InversionMirrorsTheRampAndTwiceRestoresIt) {
    GammaTable t = DefaultRecord();
    t.invert = 1;
    ApplyGammaCurve(&t, GAMMA_RED);
    for (int k : {0, 10, 255}) EXPECT_EQ(t.ramp[k].red, 255 - k);
    t = DefaultRecord();
    GammaPercent(t, GAMMA_GREEN) = 170;
    ApplyGammaCurve(&t, GAMMA_GREEN);
    t.ramp[7].pad = 9;
    const GammaTable before = t;
    InvertGammaTable(&t);
    EXPECT_EQ(t.invert, 1);
    EXPECT_EQ(t.ramp[0].green, before.ramp[255].green);
    EXPECT_EQ(t.ramp[7].pad, 9);
    InvertGammaTable(&t);
    EXPECT_EQ(memcmp(&t, &before, sizeof t), 0);
}

TEST(GammaRecord, ChangingOneSettingCouplesTheOthers) {
    struct Case {
        int setting, value;
        uint16_t expected[7]; // red, green, blue, cyan, magenta, yellow, contrast
    } cases[] = {
        {GAMMA_RED, 200, {200, 100, 100, 100, 150, 150, 133}},
        {GAMMA_CONTRAST, 150, {150, 150, 150, 150, 150, 150, 150}},
        {GAMMA_CYAN, 200, {100, 150, 150, 200, 100, 100, 133}},
        {GAMMA_RED, 29, {100, 100, 100, 100, 100, 100, 100}}, // refused
    };
    for (const Case& c : cases) {
        GammaTable t = DefaultRecord();
        EXPECT_EQ(SetGammaPercent(&t, c.setting, c.value), c.value >= 30);
        EXPECT_EQ(std::vector<uint16_t>(t.percent, t.percent + 7), std::vector<uint16_t>(c.expected, c.expected + 7))
            << c.setting << " " << c.value;
    }
}

TEST(GammaRecord, TheExtensionIsAddedOnlyWhereTheNameHasNone) {
    struct Case {
        std::string path, expected;
        BOOL result;
    } cases[] = {
        {"C:\\GAMMA\\MINE", "C:\\GAMMA\\MINE.GMA", TRUE},
        {"MINE.TXT", "MINE.TXT", TRUE},
        {"C:\\A.B\\MINE", "C:\\A.B\\MINE.GMA", TRUE},
        {"C:MINE", "C:MINE.GMA", TRUE},
        {std::string(154, 'x'), std::string(154, 'x') + ".GMA", TRUE},
        // No room for the extension: refused whole rather than cut to another file's name.
        {std::string(156, 'x'), std::string(156, 'x'), FALSE},
    };
    for (const Case& c : cases) {
        char path[GAMMA_PATH_BUFFER] = {};
        strcpy(path, c.path.c_str());
        EXPECT_EQ(AddGammaExtension(path, "GMA", sizeof path), c.result) << c.path;
        EXPECT_EQ(std::string(path), c.expected);
    }
}

// ---- files --------------------------------------------------------------------------------

// The bytes of a file under the machine's C:\ (given with '/'), and new ones for it.
template <class Machine>
class WithFiles : public Machine {
protected:
    std::vector<uint8_t> FileBytes(const std::string& rel) {
        std::ifstream f(this->C(rel), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    void PutBytes(const std::string& rel, const std::vector<uint8_t>& bytes) {
        this->WriteFile(rel, std::string(bytes.begin(), bytes.end()));
    }
    // The names in a folder, sorted.
    std::vector<std::string> FolderNames(const std::string& rel) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(this->C(rel))) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};
using GammaFiles = WithFiles<SuiteMachine>;

std::vector<uint8_t> RecordBytes(const GammaTable& t) {
    const auto* b = reinterpret_cast<const uint8_t*>(&t);
    return std::vector<uint8_t>(b, b + sizeof t);
}

TEST_F(GammaFiles, AWrittenFileReadsBackAsTheSameRecord) {
    GammaTable t = DefaultRecord();
    SetGammaPercent(&t, GAMMA_BLUE, 250);
    ApplyGammaCurve(&t, GAMMA_BLUE);
    t.rampStyle = GAMMA_STYLE_LINEAR;
    WriteFile("GAMMA/keep.txt", "");
    ASSERT_EQ(WriteGammaFile("C:\\GAMMA\\MINE.GMA", &t), 1);
    EXPECT_EQ(FileBytes("GAMMA/MINE.GMA"), RecordBytes(t));
    GammaTable back{};
    ASSERT_EQ(ReadGammaFile(&back, "C:\\GAMMA\\MINE.GMA"), 1);
    EXPECT_EQ(RecordBytes(back), RecordBytes(t));
}

TEST_F(GammaFiles, OnlyWholeFilesWithTheMarkAreTaken) {
    std::vector<uint8_t> good = RecordBytes(DefaultRecord());
    std::vector<uint8_t> shortFile(good.begin(), good.end() - 1), badMark = good, longer = good;
    badMark[0] = 0xAB;
    longer.insert(longer.end(), {1, 2, 3});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        BOOL valid;
    } cases[] = {{"SHORT.GMA", shortFile, 0}, {"MARK.GMA", badMark, 0}, {"LONG.GMA", longer, 1}};
    for (const Case& c : cases) {
        PutBytes(std::string("GAMMA/") + c.name, c.bytes);
        GammaTable t{};
        EXPECT_EQ(ReadGammaFile(&t, (std::string("C:\\GAMMA\\") + c.name).c_str()), c.valid) << c.name;
    }
    GammaTable t{};
    EXPECT_EQ(ReadGammaFile(&t, "C:\\GAMMA\\NONE.GMA"), 0);
}

TEST_F(GammaFiles, SavingOverALongerFileKeepsItsTail) {
    std::vector<uint8_t> old(1100, 0x5A);
    PutBytes("GAMMA/OLD.GMA", old);
    GammaTable t = DefaultRecord();
    ASSERT_EQ(WriteGammaFile("C:\\GAMMA\\OLD.GMA", &t), 1);
    std::vector<uint8_t> now = FileBytes("GAMMA/OLD.GMA");
    ASSERT_EQ(now.size(), 1100u);
    EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.begin() + 1050), RecordBytes(t));
    EXPECT_EQ(now[1050], 0x5A);
    GammaTable back{};
    EXPECT_EQ(ReadGammaFile(&back, "C:\\GAMMA\\OLD.GMA"), 1);
}

// A write the disk cuts short is a failure, and the file that was there stays whole.
TEST_F(GammaFiles, AShortWriteFailsAndLeavesTheOldFile) {
    std::vector<uint8_t> old = RecordBytes(DefaultRecord());
    PutBytes("GAMMA/OLD.GMA", old);
    GammaTable t = DefaultRecord();
    SetGammaPercent(&t, GAMMA_CONTRAST, 200);
    ApplyGammaCurve(&t, GAMMA_CONTRAST);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const BOOL result = WriteGammaFile("C:\\GAMMA\\OLD.GMA", &t);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FileBytes("GAMMA/OLD.GMA"), old);
    EXPECT_EQ(FolderNames("GAMMA"), (std::vector<std::string>{"OLD.GMA"})); // no temporary file left
    EXPECT_EQ(WriteGammaFile("C:\\NOWHERE\\NEW.GMA", &t), 0); // no folder
}

// The save's temporary file takes no name of the user's: files beside the gamma file, under
// the names a save could pick, stay as they were.
TEST_F(GammaFiles, ASaveLeavesTheOtherFilesOfTheFolder) {
    const std::vector<std::string> others = {"MINE.GMA.$$$", "MINE.$$$", "GMA0001.TMP", "MINE.TMP"};
    for (const std::string& name : others) WriteFile("GAMMA/" + name, "the user's own " + name);
    GammaTable t = DefaultRecord();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(WriteGammaFile("C:\\GAMMA\\MINE.GMA", &t), 1);
    EXPECT_EQ(FileBytes("GAMMA/MINE.GMA"), RecordBytes(t));
    for (const std::string& name : others) {
        const std::vector<uint8_t> bytes = FileBytes("GAMMA/" + name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the user's own " + name);
    }
    EXPECT_EQ(FolderNames("GAMMA").size(), others.size() + 1);
}

// A damaged file's percents come in within what the sliders can set.
TEST_F(GammaFiles, PercentsOutsideTheSlidersAreBroughtWithinThem) {
    GammaTable damaged = DefaultRecord();
    const uint16_t stored[7] = {0, 29, 301, 12800, 65535, 30, 300};
    memcpy(damaged.percent, stored, sizeof stored);
    PutBytes("GAMMA/DAMAGED.GMA", RecordBytes(damaged));
    GammaTable t{};
    ASSERT_EQ(ReadGammaFile(&t, "C:\\GAMMA\\DAMAGED.GMA"), 1);
    EXPECT_EQ(std::vector<uint16_t>(t.percent, t.percent + 7),
              (std::vector<uint16_t>{30, 30, 300, 300, 300, 30, 300}));
}

// ---- the page ------------------------------------------------------------------------------

constexpr const char* kColorKey = "SOFTWARE\\Corvane\\Lumetra\\Chromafit";

class ColorPage : public WithFiles<FilterMachine> {
protected:
    void TearDown() override {
        page_.Free();
        WithFiles<FilterMachine>::TearDown();
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagecolor.DLL")); }
    // A startup file whose red runs at `redPercent`.
    GammaTable StartupFile(int redPercent) {
        GammaTable t = DefaultRecord();
        SetGammaPercent(&t, GAMMA_RED, redPercent);
        ApplyGammaCurve(&t, GAMMA_RED);
        PutBytes("GAMMA/START.GMA", RecordBytes(t));
        SetString(kColorKey, "Startup File", "C:\\GAMMA\\START.GMA");
        return t;
    }
    static std::vector<uint8_t> Payload(const GammaTable& t) {
        std::vector<uint8_t> b = RecordBytes(t);
        return std::vector<uint8_t>(b.begin() + GAMMA_PAYLOAD_OFFSET, b.end());
    }
    std::vector<int> GammaEscapes() {
        std::vector<int> v;
        for (const auto& e : display().EscapeLog())
            if (e.code == ESC_PREPARE_GAMMA || e.code == ESC_SET_GAMMA_RAMP) v.push_back(e.code);
        return v;
    }
    // Pixels of the screen of one 5-6-5 value inside the window's rectangle.
    int PixelsOf(HWND window, uint16_t value) {
        RECT r;
        GetWindowRect(window, &r);
        sim::DisplayDriver& d = display();
        DisplaySurface s = d.Screen();
        int n = 0;
        for (int y = std::max<int>(0, r.top); y < std::min<int>(s.height, r.bottom); ++y)
            for (int x = std::max<int>(0, r.left); x < std::min<int>(s.width, r.right); ++x) {
                uint16_t p;
                memcpy(&p, s.bits + y * s.pitch + 2 * x, 2);
                n += p == value;
            }
        return n;
    }

    FeatureLibrary page_;
};

TEST_F(ColorPage, InitializeAppliesTheStartupFile) {
    GammaTable start = StartupFile(180);
    Load();
    ASSERT_NE(page_.Initialize(0), 0u);
    EXPECT_EQ(tuning().gammaRamp, Payload(start));
    EXPECT_EQ(GammaEscapes(), (std::vector<int>{ESC_PREPARE_GAMMA, ESC_SET_GAMMA_RAMP}));
}

// A short startup file is refused whole: the identity ramp, not a half-read one.
TEST_F(ColorPage, ARejectedStartupFileGivesTheIdentityRamp) {
    std::vector<uint8_t> bytes = RecordBytes(StartupFile(250));
    bytes.pop_back();
    PutBytes("GAMMA/START.GMA", bytes);
    Load();
    ASSERT_NE(page_.Initialize(0), 0u);
    EXPECT_EQ(tuning().gammaRamp, Payload(DefaultRecord()));
}

TEST_F(ColorPage, AStartupPathLongerThanTheFileBufferIsHeldSafely) {
    SetString(kColorKey, "Startup File", "C:\\" + std::string(240, 'g') + ".GMA");
    Load();
    ASSERT_NE(page_.Initialize(0), 0u);
    EXPECT_EQ(tuning().gammaRamp, Payload(DefaultRecord()));
}

// The Startup File as it may be stored: read by its length, terminator or none; a text that
// fills all 256 bytes without one, or a value of another type, is not taken, and the page
// leaves it stored as it was.
TEST_F(ColorPage, TheStartupFileIsTakenOnlyWhole) {
    const std::string start = "C:\\GAMMA\\START.GMA";
    const std::string full = "C:\\GAMMA\\" + std::string(120, 'd') + "\\" + std::string(122, 'e') + ".GMA";
    ASSERT_EQ(full.size(), 256u);
    struct Case {
        StoredValue stored;
        bool taken;
    } cases[] = {
        {{REG_SZ, start + '\0'}, true},
        {{REG_SZ, start}, true},
        {{REG_SZ, full}, false},
        {{REG_BINARY, start + '\0'}, false},
    };
    const GammaTable ramp = StartupFile(180);
    PutBytes("GAMMA/" + std::string(120, 'd') + "/" + std::string(122, 'e') + ".GMA", RecordBytes(ramp));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.bytes.size());
        SetValue(kColorKey, "Startup File", c.stored);
        Load();
        ASSERT_NE(page_.Initialize(0), 0u);
        EXPECT_EQ(tuning().gammaRamp, Payload(c.taken ? ramp : DefaultRecord()));
        page_.Free();
        if (!c.taken) {
            EXPECT_EQ(GetValue(kColorKey, "Startup File"), c.stored);
        }
    }
}

TEST_F(ColorPage, WithoutGammaAtThisDepthThePageIsNotOffered) {
    tuning().gammaQueryAnswer = 1;
    Load();
    EXPECT_EQ(page_.Initialize(0), 0u);
    EXPECT_EQ(page_.CreatePage(0), 0u);
}

// The user moves the red slider to 200 and applies: the coupled percents and the red curve
// go to the driver and into the current file; Cancel later brings back the Startup File.
TEST_F(ColorPage, TheSliderCouplesAppliesAndSaves) {
    StartupFile(100);
    Load();
    HPROPSHEETPAGE p = page_.CreatePage(0);
    ASSERT_NE(p, 0u);
    bool changed = false;
    SheetDriver driver;
    driver.Run({p}, {
        [&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            SendMessageA(GetDlgItem(page, GAMMA_RED), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 200), 0);
            changed = SheetDriver::ApplyEnabled(sheet);
            SheetDriver::Press(sheet, PSBTN_APPLYNOW);
        },
        [&](HWND sheet) { SheetDriver::Press(sheet, PSBTN_CANCEL); },
    });
    EXPECT_TRUE(changed);
    GammaTable saved{};
    ASSERT_EQ(ReadGammaFile(&saved, "C:\\GAMMA\\START.GMA"), 1);
    EXPECT_EQ(std::vector<uint16_t>(saved.percent, saved.percent + 7),
              (std::vector<uint16_t>{200, 100, 100, 100, 150, 150, 133}));
    for (int i : {1, 128, 254}) {
        EXPECT_EQ(saved.ramp[i].red, GammaCurveValue(i, 200)) << i;
        EXPECT_EQ(saved.ramp[i].green, i);
    }
    EXPECT_EQ(tuning().gammaRamp, Payload(saved)); // Cancel: the Startup File, now the saved one
}

TEST_F(ColorPage, ContrastDrivesAllSevenAndCancelRestoresTheStartupRamp) {
    GammaTable start = StartupFile(120);
    Load();
    std::vector<uint8_t> afterContrast;
    std::vector<int> escapes;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {
        [&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            // A click on the grey row of the colour test pattern: contrast mode.
            HWND pattern = GetDlgItem(page, 100);
            RECT rc;
            GetClientRect(pattern, &rc);
            const int row = std::max(1, (int)(rc.bottom - 6) / 7);
            SendMessageA(pattern, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 0));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, GAMMA_CONTRAST)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, GAMMA_RED)));
            display().ClearEscapeLog();
            SendMessageA(GetDlgItem(page, GAMMA_CONTRAST), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 150), 0);
            escapes = GammaEscapes();
            afterContrast = tuning().gammaRamp;
            // Back to the red row (RGB), whose curves reproduce the startup file; then Cancel.
            SendMessageA(pattern, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4 * row));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, GAMMA_RED)));
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        },
    });
    GammaTable expected = DefaultRecord();
    SetGammaPercent(&expected, GAMMA_CONTRAST, 150);
    ApplyGammaCurve(&expected, GAMMA_CONTRAST);
    EXPECT_EQ(escapes, (std::vector<int>{ESC_PREPARE_GAMMA, ESC_SET_GAMMA_RAMP}));
    EXPECT_EQ(afterContrast, Payload(expected));
    EXPECT_EQ(tuning().gammaRamp, Payload(start));
}

// Opening and laying out the page leaves the ramp in use: the green slider's step sends the
// startup file's red curve with the new green one, not the hidden contrast curve on all three.
TEST_F(ColorPage, LayingOutThePageKeepsTheRampInUse) {
    GammaTable start = StartupFile(80);
    Load();
    std::vector<uint8_t> sent;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {
        [&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            RECT rc;
            GetClientRect(page, &rc);
            SendMessageA(page, WM_SIZE, 0, MAKELPARAM(rc.right - 10, rc.bottom - 10));
            SendMessageA(GetDlgItem(page, GAMMA_GREEN), WM_VSCROLL, SB_LINEDOWN, 0);
            sent = tuning().gammaRamp;
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        },
    });
    GammaTable expected = start;
    SetGammaPercent(&expected, GAMMA_GREEN, 101);
    ApplyGammaCurve(&expected, GAMMA_GREEN);
    EXPECT_EQ(sent, Payload(expected));
}

// The page's own texts, its description and the settings' captions, are in the page font
// (8 high, "MS Sans Serif"), the hidden settings' too.
TEST_F(ColorPage, TheDescriptionAndTheCaptionsAreInThePageFont) {
    Load();
    std::vector<std::string> fonts;
    auto fontOf = [](HWND text) {
        LOGFONTA f{};
        HFONT font = (HFONT)SendMessageA(text, WM_GETFONT, 0, 0);
        if (!font || GetObjectA(font, sizeof f, &f) != (int)sizeof f) return std::string("system font");
        return std::string(f.lfFaceName) + " " + std::to_string(f.lfHeight);
    };
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {
        [&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            fonts.push_back(fontOf(GetDlgItem(page, 515)));
            for (int setting = GAMMA_RED; setting <= GAMMA_RED + 6; ++setting)
                fonts.push_back(fontOf(GetDlgItem(GetDlgItem(page, setting), 999)));
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        },
    });
    EXPECT_EQ(fonts, std::vector<std::string>(8, "MS Sans Serif 8"));
}

TEST_F(ColorPage, ASliderBelowItsFloorChangesNothing) {
    StartupFile(80);
    Load();
    SheetDriver driver;
    std::vector<uint8_t> before, after;
    driver.Run({page_.CreatePage(0)}, {
        [&](HWND sheet) {
            HWND red = GetDlgItem(SheetDriver::CurrentPage(sheet), GAMMA_RED);
            before = tuning().gammaRamp;
            SendMessageA(red, WM_VSCROLL, SB_PAGEUP, 0); // 80 - 100: clamped to 0, below 30
            SendMessageA(red, WM_VSCROLL, SB_TOP, 0);
            after = tuning().gammaRamp;
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        },
    });
    EXPECT_EQ(after, before);
}

// Save As and Open through the file dialogs: the saved file opens again as the same ramp,
// and a file that is not a gamma file is refused with the ramp kept.
TEST_F(ColorPage, FilesSavedAndOpenedThroughTheOptions) {
    StartupFile(100);
    PutBytes("GAMMA/BAD.GMA", std::vector<uint8_t>(1050, 1));
    Load();
    std::vector<uint8_t> beforeBad, afterBad;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {
        [&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            SendMessageA(GetDlgItem(page, GAMMA_GREEN), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60), 0);
            {
                DialogAnswers user({DialogAnswers::FileName("C:\\GAMMA\\MINE")});
                SendMessageA(page, WM_COMMAND, 72, 0);
            }
            SendMessageA(GetDlgItem(page, GAMMA_GREEN), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 250), 0);
            {
                DialogAnswers user({DialogAnswers::FileName("C:\\GAMMA\\MINE.GMA")});
                PlatUserPushMessageBoxAnswer(IDNO); // no saving before loading
                SendMessageA(page, WM_COMMAND, 73, 0);
            }
            beforeBad = tuning().gammaRamp;
            {
                DialogAnswers user({DialogAnswers::FileName("C:\\GAMMA\\BAD.GMA")});
                PlatUserPushMessageBoxAnswer(IDOK); // "Sorry, this is not a gamma data file."
                SendMessageA(page, WM_COMMAND, 73, 0);
            }
            afterBad = tuning().gammaRamp;
            SheetDriver::Press(sheet, PSBTN_OK);
        },
    });
    GammaTable mine{};
    ASSERT_EQ(ReadGammaFile(&mine, "C:\\GAMMA\\MINE.GMA"), 1);
    EXPECT_EQ(GammaPercent(mine, GAMMA_GREEN), 60);
    EXPECT_EQ(beforeBad, Payload(mine)); // opened back
    EXPECT_EQ(afterBad, beforeBad);
}

// The options dialog acts at once; its Cancel takes back what its buttons did.
TEST_F(ColorPage, TheOptionsDialogInvertsAndCancelTakesItBack) {
    GammaTable start = StartupFile(100);
    Load();
    struct Case {
        int button;
        bool inverted;
    } cases[] = {{IDCANCEL, false}, {IDOK, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> during, after;
        SheetDriver driver;
        driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            DialogAnswers user({[&](HWND options) {
                SendMessageA(options, WM_COMMAND, 84, 0); // Invert Colors
                during = tuning().gammaRamp;
                PostMessageA(options, WM_COMMAND, c.button, 0);
            }});
            SendMessageA(page, WM_COMMAND, 115, 0);
            after = tuning().gammaRamp;
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        }});
        GammaTable inverted = start;
        InvertGammaTable(&inverted);
        EXPECT_EQ(during, Payload(inverted));
        EXPECT_EQ(after, c.inverted ? Payload(inverted) : Payload(start)) << c.button;
    }
}

// In the linear style the user drags the red line's end marker down to half: red becomes a
// straight line from 0 to about 128, the other channels stay.
TEST_F(ColorPage, DraggingALineEndReshapesTheRamp) {
    StartupFile(100);
    Load();
    ASSERT_EQ(page_.ChangeSettings(0), 1u);
    HWND own = FindWindowA("QX Chromafit Class", nullptr);
    ASSERT_NE(own, 0u);
    SendMessageA(own, WM_COMMAND, 81, 0); // Linear
    HWND area = GetDlgItem(GetDlgItem(own, GAMMA_RED), GAMMA_RED);
    RECT rc;
    GetClientRect(area, &rc);
    const int c = rc.right - 4; // the graph size
    ASSERT_GT(c, 16);
    SendMessageA(area, WM_MOUSEACTIVATE, 0, 0);
    SendMessageA(area, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c, 2)); // on the end marker
    const int y = c - 2 - c / 2;
    SendMessageA(area, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c, y));
    SendMessageA(area, WM_LBUTTONUP, 0, MAKELPARAM(c, y));
    const std::vector<uint8_t>& ramp = tuning().gammaRamp;
    ASSERT_EQ(ramp.size(), 1028u);
    const int end = (c - y - 2) * 256 / c;
    auto red = [&](int k) { return (int)ramp[4 + 4 * k + 1]; };
    auto green = [&](int k) { return (int)ramp[4 + 4 * k + 2]; };
    EXPECT_EQ(red(0), 0);
    EXPECT_EQ(red(255), end);
    EXPECT_EQ(red(128), 128 * end / 255);
    EXPECT_NEAR(end, 128, 4);
    EXPECT_EQ(green(255), 255);
    DestroyWindow(own);
}

// The own window at its place, drawing the red, green and blue curves on the screen.
TEST_F(ColorPage, TheOwnWindowSitsInTheViewAndDrawsTheCurves) {
    StartupFile(100);
    Load();
    setWord_(WORD_VIEW_WIDTH, 640);
    setWord_(WORD_VIEW_HEIGHT, 480);
    ASSERT_EQ(page_.ChangeSettings(0), 1u);
    HWND own = FindWindowA("QX Chromafit Class", nullptr);
    ASSERT_NE(own, 0u);
    RECT r;
    GetWindowRect(own, &r);
    EXPECT_EQ(r.left, 134);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 372);
    EXPECT_EQ(r.bottom - r.top, 440);
    UpdateWindow(own);
    struct Curve {
        int setting;
        uint16_t pixel;
    } curves[] = {{GAMMA_RED, 0xF800}, {GAMMA_GREEN, 0x07E0}, {GAMMA_BLUE, 0x001F}};
    for (const Curve& c : curves) {
        HWND area = GetDlgItem(GetDlgItem(own, c.setting), c.setting);
        ASSERT_NE(area, 0u);
        EXPECT_GT(PixelsOf(area, c.pixel), 40) << c.setting;
    }
    DestroyWindow(own);
}

} // namespace
