// The mode-list libraries through their exports, bound by name: modes95 over the Windows 95
// driver's registry tree, modesnt over the NT driver's mode list and view escape.
#include <string>
#include <vector>

#include "drv/suite_escapes.h"
#include "modelist.h"
#include "suite_fixture.h"
#include "win32/registry.h"

namespace {

// A comparable copy of ResolutionEntry's fields, so lists compare with == and failures print
// through operator<<.
struct Entry {
    int identifier, width, height, depth, flags;
    bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.identifier << ", " << e.width << "x" << e.height << "x" << e.depth << ", " << e.flags << "}";
}

class ModeList : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        // The registry is installed before a library is loaded, and each test loads its own
        // library with Load.
        InstallSuiteRegistry();
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
        SuiteMachine::TearDown();
    }
    void Load(const char* file) {
        lib_ = LoadProduct(file);
        ASSERT_NE(lib_, 0u);
        getResolutions_ = Proc<GETRESOLUTIONSPROC>(lib_, "GetResolutions");
        monitor_ = Proc<GETCURRENTMONITORRESOLUTIONPROC>(lib_, "GetCurrentMonitorResolution");
        virtual_ = Proc<GETCURRENTVIRTUALRESOLUTIONPROC>(lib_, "GetCurrentVirtualResolution");
        ASSERT_TRUE(getResolutions_ && monitor_ && virtual_);
        // GetResErrorMessage is only checked to exist.
        ASSERT_NE(Proc<GETRESERRORMESSAGEPROC>(lib_, "GetResErrorMessage"), nullptr);
    }
    void Modes(std::vector<PlatDisplayMode> modes) { display().SetModes(std::move(modes)); }
    // The entries GetResolutions lists with room for `capacity`, and the count it reports.
    std::vector<Entry> List(int capacity, DWORD* reported = nullptr) {
        // One entry beyond the capacity, all marked 0xEEEE, so the last one guards against writes
        // past the capacity.
        std::vector<ResolutionEntry> raw(capacity + 1, ResolutionEntry{0xEEEE, 0, 0, 0, 0});
        DWORD result = getResolutions_(raw.data(), capacity, nullptr, 0);
        if (reported) *reported = result;
        std::vector<Entry> out;
        // The count is the high word of the result, e.g. 3 << 16 gives three entries; raw.size()
        // also bounds the loop, so an oversized count cannot read past the vector.
        for (DWORD i = 0; i < (result >> 16) && i < raw.size(); ++i)
            out.push_back({raw[i].identifier, raw[i].width, raw[i].height, raw[i].depth, raw[i].flags});
        EXPECT_EQ(raw[capacity].identifier, 0xEEEE) << "written past the capacity";
        return out;
    }
    std::string DriverKey(const std::string& sub) { return board().driverRegistryKey + "\\" + sub; }
    std::vector<int> EscapeInputs(int code) {
        std::vector<int> v;
        for (const auto& e : display().EscapeLog())
            if (e.code == code && e.input.size() == 2) v.push_back(e.input[0] | e.input[1] << 8);
        return v;
    }

    HMODULE lib_ = 0;
    GETRESOLUTIONSPROC getResolutions_ = nullptr;
    GETCURRENTMONITORRESOLUTIONPROC monitor_ = nullptr;
    GETCURRENTVIRTUALRESOLUTIONPROC virtual_ = nullptr;
};

// ---- modes95 ------------------------------------------------------------------------------------

TEST_F(ModeList, Modes95ListsEachModeOnceAndSixteenBitModesInBothLayouts) {
    Load("modes95.DLL");
    Modes({{640, 480, 8, 60, 0}, {640, 480, 8, 75, 0}, {640, 400, 8, 60, 0}, {800, 600, 16, 60, 0}});
    DWORD reported = 0;
    // 640 x 480 x 8 appears once for two refresh rates, 640 x 400 is left out, and 800 x 600 x 16
    // is listed again as depth 15 with the same identifier 260.
    EXPECT_EQ(List(10, &reported),
              (std::vector<Entry>{{257, 640, 480, 8, 0}, {260, 800, 600, 16, 0}, {260, 800, 600, 15, 0}}));
    EXPECT_EQ(reported, 3u << 16);
    // Capacity 2 cuts the list; capacity 0 lists nothing and reports 0.
    EXPECT_EQ(List(2), (std::vector<Entry>{{257, 640, 480, 8, 0}, {260, 800, 600, 16, 0}}));
    EXPECT_EQ(List(0, &reported), std::vector<Entry>{});
    EXPECT_EQ(reported, 0u);
}

TEST_F(ModeList, Modes95KeepsTheVirtualShapesTheBoardMemoryHolds) {
    Load("modes95.DLL");
    // A shape needs width x (2 x height + 50) x bytes per pixel + 64 KB of whole megabytes: 1600 x
    // 2450 + 65536 = 3985536 fits in 4194304 bytes but not in 3 MB; display_flags bits 12-14
    // become flags bits 0-2.
    struct Case {
        int width, height, depth;
        DWORD displayFlags; // bits 12-14: the shapes the driver allows
        DWORD memory;       // bytes, 0: no value
        int flags;
    } cases[] = {
        {1024, 768, 8, 0x1000, 4u << 20, 1},   // 1024 x 1586 + 64 KB fits in 4 MB
        {1280, 1024, 16, 0x1000, 4u << 20, 0}, // 2 x 1280 x 2098 + 64 KB does not
        {800, 600, 8, 0x7000, 4u << 20, 3},    // no 2048 x 2048 in 4 MB
        {800, 600, 8, 0x7000, 8u << 20, 7},
        {1600, 1200, 8, 0x1000, 4u << 20, 1},      // 1600 x 2450 + 64 KB: 3985536 bytes
        {1600, 1200, 8, 0x1000, (4u << 20) - 1, 0}, // counted in whole megabytes: 3 MB
        {800, 600, 8, 0x7000, 0, 0},
        {800, 600, 8, 0x0800, 8u << 20, 0},   // bit 11 is no shape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " memory " + std::to_string(c.memory));
        // Each case replaces the list with a single 60 Hz mode, whose Syncs\60 key holds
        // display_flags.
        Modes({{(DWORD)c.width, (DWORD)c.height, (DWORD)c.depth, 60, 0}});
        std::string syncs = DriverKey("MODES\\" + std::to_string(c.depth) + "\\" + std::to_string(c.width) + "," +
                                      std::to_string(c.height) + "\\Syncs\\60");
        SetDword(syncs, "display_flags", c.displayFlags);
        if (c.memory) SetDword(DriverKey("INFO"), "VideoMemory", c.memory);
        else DeleteValue(DriverKey("INFO"), "VideoMemory");
        std::vector<Entry> listed = List(4);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed[0].flags, c.flags);
    }
}

TEST_F(ModeList, Modes95ReadsTheCurrentModeFromTheDriversTree) {
    Load("modes95.DLL");
    ResolutionEntry e{};
    VirtualSize v{};
    EXPECT_EQ(monitor_(&e), MODELIST_FAILED);
    EXPECT_EQ(virtual_(&v), MODELIST_FAILED);
    SetDword(DriverKey("MODES"), "MonitorX", 800);
    SetDword(DriverKey("MODES"), "MonitorY", 600);
    // MonitorX and MonitorY alone are not enough; BPP must also exist.
    EXPECT_EQ(monitor_(&e), MODELIST_FAILED); // BPP missing
    SetDword(DriverKey("MODES"), "BPP", 16);
    struct Case {
        const char* rgb16; // nullptr: no value
        int depth;
    } cases[] = {{nullptr, 15}, {"555", 15}, {"565", 16}};
    for (const Case& c : cases) {
        if (c.rgb16) SetString(DriverKey("DEFAULT"), "RGB16", c.rgb16);
        ASSERT_EQ(monitor_(&e), 1);
        EXPECT_EQ((Entry{0, e.width, e.height, e.depth, 0}), (Entry{0, 800, 600, c.depth, 0}));
    }
    SetDword(DriverKey("MODES"), "VirtualX", 1600);
    SetDword(DriverKey("MODES"), "VirtualY", 600);
    ASSERT_EQ(virtual_(&v), 1);
    EXPECT_EQ(v.width, 1600);
    EXPECT_EQ(v.height, 600);
}

TEST_F(ModeList, Modes95ChangeDriverRecordsTheLayoutAndTheVisibleSizeOfAVirtualDesktop) {
    Load("modes95.DLL");
    auto change = Proc<CHANGEDRIVER95PROC>(lib_, "ChangeDriver");
    ASSERT_NE(change, nullptr);
    HKEY k;
    // The settings key is created first so that MonitorRes can be queried after each change.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Display\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    const ResolutionEntry mode{260, 800, 600, 16, 0};
    VirtualSize none{0, 0}, wide{1600, 600};
    SetString(DriverKey("DEFAULT"), "RGB16", "555");
    EXPECT_EQ(change(&mode, &none, 0), 1);
    // A depth-16 mode writes RGB16 "565", and depth 15 writes "555".
    EXPECT_EQ(GetString(DriverKey("DEFAULT"), "RGB16"), "565");
    char text[32] = "";
    DWORD size = sizeof text;
    // A zero virtual size writes no MonitorRes.
    EXPECT_NE(RegQueryValueExA(k, "MonitorRes", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    const ResolutionEntry mode15{260, 800, 600, 15, 0};
    EXPECT_EQ(change(&mode15, &wide, 0), 1);
    EXPECT_EQ(GetString(DriverKey("DEFAULT"), "RGB16"), "555");
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(k, "MonitorRes", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    // A virtual desktop records the visible mode size, 800,600, not the virtual 1600 x 600.
    EXPECT_STREQ(text, "800,600");
    RegCloseKey(k);
}

// ---- modesnt --------------------------------------------------------------------------------------

TEST_F(ModeList, ModesntListsTheOfferedModesWithTheirShapesAndTheCurrentView) {
    Load("modesnt.DLL");
    board().viewWidth = 800;
    board().viewHeight = 600;
    // Identifiers are positions in this list: the 75 Hz duplicate (2), the hidden modes (3, 4) and
    // 512 x 384 (5) are dropped, while 2048 x 768 stays as a mode of its own.
    Modes({
        {640, 480, 8, 60, 0},
        {800, 600, 16, 60, 0},
        {800, 600, 16, 75, 0},          // the same size and depth again
        {1568, 600, 16, 60, 0x800000},  // hidden: not listed, yet double width for 800 x 600
        {800, 1200, 16, 60, 0x1000000}, // hidden: double height for 800 x 600
        {512, 384, 16, 60, 0},          // too small
        {1024, 768, 16, 60, 0},
        {2048, 768, 16, 60, 0},         // double width for 1024 x 768
        {1024, 768, 8, 60, 0},
    });
    EXPECT_EQ(List(10), (std::vector<Entry>{{0, 640, 480, 8, 0},
                                           {1, 800, 600, 16, RESOLUTION_CURRENT_NT | RESOLUTION_DOUBLE_WIDTH |
                                                                 RESOLUTION_DOUBLE_HEIGHT},
                                           {6, 1024, 768, 16, RESOLUTION_DOUBLE_WIDTH},
                                           {7, 2048, 768, 16, 0},
                                           {8, 1024, 768, 8, 0}}));
    // The list is taken with the switch on.
    EXPECT_EQ(EscapeInputs(ESC_SET_MODE_LIST_SWITCH), (std::vector<int>{1, 0}));
    // Capacity 2 cuts the list.
    EXPECT_EQ(List(2).size(), 2u);
    EXPECT_EQ(List(0), std::vector<Entry>{});
}

TEST_F(ModeList, ModesntTakesTheViewFromTheDriverAndTheRestFromTheScreen) {
    Load("modesnt.DLL");
    struct Case {
        const char* name;
        bool viewEscape;
        uint16_t viewWidth, viewHeight; // 0: the screen's
        Entry monitor;
        int virtualWidth, virtualHeight;
    } cases[] = {
        {"panned view", true, 800, 600, {0, 800, 600, 16, 0}, 1024, 768},
        {"lower view", true, 1024, 700, {0, 1024, 700, 16, 0}, 1024, 768},
        {"view is the screen", true, 0, 0, {0, 1024, 768, 16, 0}, 0, 0},
        {"no view escape", false, 800, 600, {0, 1024, 768, 16, 0}, 0, 0},
    };
    // The monitor size is the view from the escape; the virtual size is the screen when the view
    // differs, and 0 x 0 when the view is the screen or the escape is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        escapes().SetSupported(ESC_GET_VIEW_SIZE, c.viewEscape);
        board().viewWidth = c.viewWidth;
        board().viewHeight = c.viewHeight;
        ResolutionEntry e{};
        // Prefilled with -1, so the zero answers are shown to be written.
        VirtualSize v{-1, -1};
        EXPECT_EQ(monitor_(&e), 1);
        EXPECT_EQ((Entry{0, e.width, e.height, e.depth, 0}), c.monitor);
        EXPECT_EQ(virtual_(&v), 1);
        EXPECT_EQ(v.width, c.virtualWidth);
        EXPECT_EQ(v.height, c.virtualHeight);
    }
    auto change = Proc<CHANGEDRIVERNTPROC>(lib_, "ChangeDriver");
    ASSERT_NE(change, nullptr);
    // The log is cleared so that only the two ChangeDriver calls count; between them they switch
    // the list on once and off once.
    display().ClearEscapeLog();
    EXPECT_EQ(change(7, 0, 0), 1);
    EXPECT_EQ(change(0, 0, 0), 1);
    EXPECT_EQ(EscapeInputs(ESC_SET_MODE_LIST_SWITCH), (std::vector<int>{1, 0}));
}

} // namespace
