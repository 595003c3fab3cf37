// The timing libraries through their exports, bound by name as the monitor page binds them:
// refreshnt over the NT driver's escapes, refresh95 over the Windows 95 driver's registry tree.
#include <cstring>
#include <string>
#include <vector>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "suite_fixture.h"
#include "timinglib.h"
#include "win32/registry.h"

namespace {

// Fixture whose Load puts the library in lib_, which Get binds from, so Load must come first in
// each test; the other helpers read the display's escape log and write the Windows 95 display
// settings.
class TimingLibrary : public FilterMachine {
protected:
    void Load(const char* file) { LoadLibrary(file); }
    template <class F>
    F Get(const char* name) {
        // A missing export fails the test non-fatally, naming it, and the null pointer is still
        // returned to the caller.
        F f = Proc<F>(lib_, name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // Gathers the input bytes of every logged escape with this code, in log order, so a test
    // checks both what was sent and how often.
    std::vector<std::vector<uint8_t>> Inputs(int code) {
        std::vector<std::vector<uint8_t>> v;
        for (const auto& e : display().EscapeLog())
            if (e.code == code) v.push_back(e.input);
        return v;
    }
    // HKEY_CURRENT_USER\Display\Settings, stored with its terminator or without.
    void DisplaySetting(const char* name, const std::string& value, bool terminated = true) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Display\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                  nullptr),
                  ERROR_SUCCESS);
        // Stores size + 1 bytes when terminated, else only the characters: "80" is 3 bytes or 2.
        // The result of the write is not checked.
        RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + (terminated ? 1 : 0)));
        RegCloseKey(k);
    }
};

// Packs each 32-bit word as its 4 bytes in memory order, so {75, 1} gives 8 bytes laid out as the
// escape input holds them.
std::vector<uint8_t> Bytes(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> v(words.size() * 4);
    size_t i = 0;
    for (int32_t w : words) std::memcpy(&v[4 * i++], &w, 4);
    return v;
}

TEST_F(TimingLibrary, NtRatesFromTheDriversTimings) {
    Load("refreshnt.DLL");
    // Each pair gives a refresh rate and the vertical total the driver reports for it.
    tuning().verticalTotals = {{75, 806}, {77, 628}};
    EXPECT_DOUBLE_EQ(Get<CALCHORZREFRESHRATEPROC>("CalcHorzRefreshRate")(75.0), 60.5);
    // The trailing 1 marks a probe; an applied rate is sent with 0, as {85, 0} below shows.
    EXPECT_EQ(Inputs(ESC_SELECT_REFRESH), (std::vector<std::vector<uint8_t>>{Bytes({75, 1})})); // a probe only
    tuning().selectedRefresh = 77;
    auto derive = Get<DERIVEVERTREFRESHRATEPROC>("DeriveVertRefreshRate");
    EXPECT_NEAR(derive(48.4), 77.1, 1e-9);
    // 99 has no entry in verticalTotals, so the derivation answers 0.
    tuning().selectedRefresh = 99; // a timing the driver cannot measure
    EXPECT_EQ(derive(48.4), 0.0);
    EXPECT_EQ(Get<DWORD(WINAPI*)(void)>("GetMaxBoardRes")(), 0x01E00280u);
    EXPECT_EQ(Get<double(WINAPI*)(void)>("GetDefaultRefresh")(), 60.0);
    EXPECT_EQ(Get<SAVEMODIFIEDVALUESPROC>("SaveModifiedValues")(0), -1);
    tuning().currentRefresh = 72;
    EXPECT_EQ(Get<double(WINAPI*)(void)>("CalcVertRefreshRate")(), 72.0);
}

TEST_F(TimingLibrary, NtAppliesRatesAndStoresTheTimingTheDriverHandsBack) {
    Load("refreshnt.DLL");
    auto set = Get<SETREFRESHRATEPROC>("SetRefreshRate");
    // The bytes the driver hands back, which must reach the registry unchanged as the REG_BINARY
    // value RefreshTiming.
    tuning().saveData = {1, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    // 85.4 goes out as the whole rate 85, both in the escape input and in currentRefresh.
    EXPECT_EQ(set(85.4), 0);
    EXPECT_EQ(Inputs(ESC_SELECT_REFRESH).back(), Bytes({85, 0}));
    EXPECT_EQ(tuning().currentRefresh, 85);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, board().driverRegistryKey.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    // The 16-byte buffer is larger than the 12 stored bytes, so size comes back as the stored
    // length and the compare is exact.
    BYTE data[16] = {};
    DWORD size = sizeof data, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "RefreshTiming", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), tuning().saveData);

    auto increase = Get<double(WINAPI*)(double, double)>("IncreaseRefreshRateBy");
    auto reapply = Get<UPDATECURRENTMODEPROC>("UpdateCurrentMode");
    tuning().maxRefresh = 80;
    // 72 + 5.9 = 77.9 comes back as 77, under the cap of 80.
    EXPECT_EQ(increase(72.0, 5.9), 77.0);
    // 78 + 5 = 83 is over maxRefresh 80, and the driver's 80 is returned.
    EXPECT_EQ(increase(78.0, 5.0), 80.0); // the driver's answer
    EXPECT_EQ(reapply(60.0), 0);
    // Without the driver's escapes: "not supported" results and the asked rate unchanged.
    for (int code : {ESC_SELECT_REFRESH, ESC_SET_REFRESH, ESC_REAPPLY_MODE}) escapes().SetSupported(code, false);
    EXPECT_EQ(set(70.0), 1);
    EXPECT_EQ(Get<CONFIGURENEWREFRESHPROC>("ConfigureNewRefresh")(70.0), 1);
    EXPECT_EQ(reapply(60.0), 1);
    EXPECT_EQ(increase(72.0, 5.0), 77.0);
}

TEST_F(TimingLibrary, TheDesktopSizeFollowsTheZoomLevel) {
    Load("refreshnt.DLL");
    auto zoom = Get<GETLUMETRAZOOMPROC>("GetLumetraZoom");
    struct Case {
        int level, viewWidth, viewHeight, kind;
        WORD expected;
    } cases[] = {
        {1, 640, 480, 2, 1280}, {1, 640, 480, 3, 960}, {0, 0, 0, 2, 1024}, {0, 0, 0, 3, 768},
        {33, 640, 480, 2, 1280}, // the level counts modulo 32
        {1, 640, 480, 7, 0},
    };
    // Level 1 with a 640 x 480 view gives 1280 and 960, twice the view, while level 0 with the
    // view words at 0 gives 1024 and 768, and kind 7 answers 0.
    for (const Case& c : cases) {
        setWord_(WORD_ZOOM_LEVEL, c.level);
        setWord_(WORD_VIEW_WIDTH, c.viewWidth);
        setWord_(WORD_VIEW_HEIGHT, c.viewHeight);
        EXPECT_EQ(zoom(c.kind), c.expected) << c.level << " " << c.kind;
    }
    // Kind 0 answers the board's horizontal pan.
    board().panX = 33; // the origin is the driver's panning
    EXPECT_EQ(zoom(0), 33);
}

// The Windows 95 library takes the timing of the listed rate nearest to the current one.
TEST_F(TimingLibrary, Win95PicksTheNearestListedTiming) {
    Load("refresh95.DLL");
    // Each listed rate gets a key under Syncs whose vertical total is v_active + v_blank: 60 Hz
    // has 600 + 20 = 620 lines.
    const std::string syncs = board().driverRegistryKey + "\\MODES\\8\\800,600\\Syncs\\";
    for (auto [rate, lines] : {std::pair{60, 620}, {70, 630}, {75, 640}}) {
        SetDword(syncs + std::to_string(rate), "v_active", 600);
        SetDword(syncs + std::to_string(rate), "v_blank", lines - 600);
    }
    auto calc = Get<CALCHORZREFRESHRATEPROC>("CalcHorzRefreshRate");
    // Without a Resolution value no mode key can be found, so the answer is 0.
    EXPECT_EQ(calc(100.0), 0.0); // no display settings yet
    DisplaySetting("Resolution", "800,600");
    struct Case {
        const char* current;
        double expected; // the picked timing's lines x 100 Hz, in kHz
    } cases[] = {{"72", 63.0}, {"80", 64.0}, {"65", 63.0}, {"60", 62.0}, {"50", 64.0}};
    for (const Case& c : cases) {
        DisplaySetting("RefreshRate", c.current);
        EXPECT_NEAR(calc(100.0), c.expected, 1e-9) << c.current;
    }
    EXPECT_EQ(Get<SETREFRESHRATEPROC>("SetRefreshRate")(70.0), 0);
    EXPECT_EQ(Get<DWORD(WINAPI*)(void)>("GetMaxBoardRes")(), 0u);
    EXPECT_EQ(Get<PREFERREENABLEPROC>("PreferReEnable")(0), 1u);
    // The Windows 95 library does not export this name.
    EXPECT_EQ(GetProcAddress(lib_, "GetOemRefreshState"), nullptr);
}

// Text stored without its terminator is read whole; text that fills the reader's 256 bytes
// without one was cut and names no timing.
TEST_F(TimingLibrary, Win95ReadsTheDisplaySettingsByTheirStoredLength) {
    Load("refresh95.DLL");
    // The only timing is 80 Hz with 768 + 40 = 808 lines, so 100 Hz gives 80.8 kHz.
    const std::string syncs = board().driverRegistryKey + "\\MODES\\8\\1024,768\\Syncs\\80";
    SetDword(syncs, "v_active", 768);
    SetDword(syncs, "v_blank", 40);
    auto calc = Get<CALCHORZREFRESHRATEPROC>("CalcHorzRefreshRate");
    struct Case {
        std::string resolution, rate;
        bool terminated;
        double expected;
    } cases[] = {
        {"1024,768", "80", true, 80.8},
        {"1024,768", "80", false, 80.8},
        {"1024,768" + std::string(248, ' '), "80", false, 0.0},
    };
    for (const Case& c : cases) {
        DisplaySetting("Resolution", c.resolution, c.terminated);
        DisplaySetting("RefreshRate", c.rate, c.terminated);
        // The length and the terminator flag tell the failing case apart.
        EXPECT_NEAR(calc(100.0), c.expected, 1e-9) << c.resolution.size() << (c.terminated ? " terminated" : "");
    }
}

} // namespace
