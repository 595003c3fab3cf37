// The zoom libraries through their exports, bound by name as the zoom page binds them:
// zoomlibnt over the NT driver's escapes, zoomlib95 over the Windows 95 driver's registry
// tree and the board's register window.
#include <cstring>
#include <string>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "suite_fixture.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "zoomlib.h"

namespace {

class ZoomLibrary : public FilterMachine {
protected:
    void Load(const char* file) {
        LoadLibrary(file);
        calc_ = Proc<CALCZOOMPOSSIBILITIESPROC>(lib_, "CalcZoomPossibilities");
        query_ = Proc<QUERYZOOMINFOPROC>(lib_, "QueryZoomInfo");
        zoom_ = Proc<ZOOMFACTORANDPOSITIONPROC>(lib_, "ZoomFactorAndPosition");
        options_ = Proc<RETURNZOOMOPTIONSPROC>(lib_, "ReturnZoomOptions");
        ASSERT_TRUE(calc_ && query_ && zoom_ && options_);
        ASSERT_NE(Proc<REFRESHRATECHANGEPROC>(lib_, "RefreshRateChange"), nullptr);
        ASSERT_NE(Proc<ZOOMCLEANUPPROC>(lib_, "CleanUp"), nullptr);
    }
    ZoomLevelInfo Info(int level) {
        ZoomLevelInfo info{};
        EXPECT_EQ(query_(level, sizeof info, &info), 32);
        return info;
    }
    // The Windows 95 driver's mode: 1024 x 768 at 8 bits, 75 Hz, with the timing given.
    void Win95Mode(DWORD hActive, DWORD hBlank, DWORD capabilityBits) {
        const std::string modes = board().driverRegistryKey + "\\MODES";
        SetDword(modes, "BPP", 8);
        SetDword(modes, "MonitorX", 1024);
        SetDword(modes, "MonitorY", 768);
        SetDword(modes, "Current Refresh Rate", 75);
        const std::string sync = modes + "\\8\\1024,768\\Syncs\\75";
        SetDword(sync, "h_active", hActive);
        SetDword(sync, "h_blank", hBlank);
        SetDword(sync, "display_flags", 0x40);
        escapes().tuning().SetRegisterWord(0x18, capabilityBits << 6 | 0x05);
        for (size_t r : {0x30, 0x34, 0x38, 0x3C}) escapes().tuning().SetRegisterWord(r, 0x1000 + r);
    }

    CALCZOOMPOSSIBILITIESPROC calc_ = nullptr;
    QUERYZOOMINFOPROC query_ = nullptr;
    ZOOMFACTORANDPOSITIONPROC zoom_ = nullptr;
    RETURNZOOMOPTIONSPROC options_ = nullptr;
};

constexpr const char* kNtKey = "SOFTWARE\\Corvane\\Lumetra\\Zoom";

TEST_F(ZoomLibrary, NtLevelsAndTheirSavedFlags) {
    Load("zoomlibnt.DLL");
    EXPECT_EQ(calc_(), 4);
    EXPECT_EQ(getWord_(WORD_ZOOM_COUNT), 4);
    ZoomLevelInfo info = Info(2);
    EXPECT_STREQ(info.text, "4X");
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.height, 192);
    EXPECT_EQ(info.enabled, 1);
    ZoomLevelInfo untouched{};
    EXPECT_EQ(query_(2, 24, &untouched), 0);
    EXPECT_EQ(untouched.text[0], 0);

    SetDword(kNtKey, "Zoom Level 512", 0);
    calc_();
    EXPECT_EQ(Info(1).enabled, 0);
    EXPECT_EQ(Info(0).enabled, 1);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Lumetra", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    RegDeleteKeyA(k, "Zoom");
    RegCloseKey(k);
    calc_();
    EXPECT_EQ(Info(1).enabled, 1);

    // A flag is kept in memory until level 0 saves them all.
    EXPECT_EQ(options_(3, 0), 3);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kNtKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(options_(0, 1), 0);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kNtKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD v = 7, size = sizeof v;
    EXPECT_EQ(RegQueryValueExA(k, "Zoom Level 128", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(v, 0u);
}

TEST_F(ZoomLibrary, NtTableHoldsTenLevelsAndTheDriverZoomsAroundTheCursor) {
    Load("zoomlibnt.DLL");
    tuning().zoomLevelCount = 12;
    EXPECT_EQ(calc_(), 10);
    escapes().SetSupported(ESC_GET_ZOOM_LEVEL_COUNT, false);
    EXPECT_EQ(calc_(), 1);
    escapes().SetSupported(ESC_GET_ZOOM_LEVEL_COUNT, true);
    calc_();
    SetCursorPos(300, 200);
    board().panX = 4;
    board().panY = 22;
    zoom_(1);
    EXPECT_EQ(tuning().zoomLevel, 1);
    EXPECT_EQ(tuning().zoomCursorX, 300);
    EXPECT_EQ(tuning().zoomCursorY, 200);
    // The view's corner as the driver reports it: the half-size view around the cursor.
    EXPECT_EQ(getWord_(WORD_VIEW_X), 300 - 256);
    EXPECT_EQ(getWord_(WORD_VIEW_Y), 200 - 192);
    EXPECT_EQ(getWord_(WORD_ZOOM_LEVEL), 1);
    EXPECT_EQ(getWord_(WORD_VIEW_WIDTH), 512);
    EXPECT_EQ(getWord_(WORD_VIEW_HEIGHT), 384);
    tuning().zoomLevel = 99;
    zoom_(10); // beyond the table: ignored
    EXPECT_EQ(tuning().zoomLevel, 99);
}

// Which levels the Windows 95 board offers: its capability bits, then the timing's fit.
TEST_F(ZoomLibrary, Win95LevelsFollowTheBoardAndTheTiming) {
    Load("zoomlib95.DLL");
    struct Case {
        DWORD hActive, hBlank, capabilities;
        int count;
    } cases[] = {
        {1024, 320, 1, 2}, // level 1: mask 15 fits
        {1024, 324, 1, 1}, // 324 & 15: level 1 disabled
        {1024, 320, 3, 3}, // three levels at most
        {1024, 320, 0, 1},
    };
    for (const Case& c : cases) {
        Win95Mode(c.hActive, c.hBlank, c.capabilities);
        EXPECT_EQ(calc_(), c.count) << c.hBlank << " " << c.capabilities;
        EXPECT_EQ(getWord_(WORD_ZOOM_COUNT), c.count);
    }
    SetDword(board().driverRegistryKey + "\\MODES", "BPP", 0); // the mode information is incomplete
    EXPECT_EQ(calc_(), 1);
}

TEST_F(ZoomLibrary, Win95ProgramsTheBoardAndKeepsTheViewOnThePanStep) {
    Load("zoomlib95.DLL");
    Win95Mode(1024, 320, 1);
    ASSERT_EQ(calc_(), 2);
    sim::TuningEscapes& t = escapes().tuning();
    const BYTE zoomByte = t.RegisterByte(0x18);
    setWord_(WORD_PAN_ESCAPES, PAN_ESCAPES_UNSUPPORTED); // the view words alone hold the origin
    setWord_(WORD_PAN_ALIGN, 8);
    setWord_(WORD_VIEW_X, 203);
    setWord_(WORD_VIEW_Y, 101);
    zoom_(1);
    EXPECT_EQ(getWord_(WORD_VIEW_X), 200);
    EXPECT_EQ(getWord_(WORD_VIEW_Y), 101);
    EXPECT_EQ(getWord_(WORD_VIEW_WIDTH), 512);
    EXPECT_EQ(getWord_(WORD_VIEW_HEIGHT), 384);
    EXPECT_EQ(getWord_(WORD_ZOOM_LEVEL), 1);
    EXPECT_EQ(t.RegisterWord(0x54), 1u);
    EXPECT_EQ(t.RegisterWord(0x30), (0x1000u + 0x30) >> 1);
    EXPECT_EQ(t.RegisterWord(0x3C), (0x1000u + 0x3C) >> 1);
    EXPECT_EQ(t.RegisterByte(0x18), (BYTE)(zoomByte - 64));
    EXPECT_EQ(tuning().zoomLevel, 1);
    EXPECT_EQ(tuning().zoomDisplayFlag, 1);
    // Back to level 0 restores the board's values.
    zoom_(0);
    EXPECT_EQ(t.RegisterWord(0x30), 0x1030u);
    EXPECT_EQ(t.RegisterWord(0x54), 0u);
    EXPECT_EQ(t.RegisterByte(0x18), zoomByte);
    // A view that would leave the screen is pulled back.
    setWord_(WORD_VIEW_X, 900);
    zoom_(1);
    EXPECT_EQ(getWord_(WORD_VIEW_X), 512);
    EXPECT_EQ(options_(0, 1), 2); // level 0 saves and returns the count
}

} // namespace
