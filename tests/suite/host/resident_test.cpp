// The resident program as a process of its own on the simulated machine, with the user
// scripted in its prelude and this process playing the user's keyboard, the tray and the
// Control Panel; and the whole suite run as a user would.
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "cplhost.h"
#include "hookfilter.h"
#include "plat/comctl.h"
#include "machine_root.h"
#include "machine_wait.h"
#include "plat/program.h"
#include "plat/shared.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "prelude.h"
#include "resident_window.h"
#include "setup_disk.h"
#include "stub_feature.h"
#include "suite_fixture.h"
#include "win32/gdi.h"
#include "win32/shell.h"

namespace {

constexpr const char* kResident = "C:\\WINDOWS\\CORVANE\\residentnt.EXE";
constexpr const char* kAlphaKey = "SOFTWARE\\Corvane\\Lumetra\\Stub Alpha";

// The settings block as every process sees it (the system's layout).
struct RawBlock {
    static constexpr size_t kSize = 1666;
    const uint8_t* bytes =
        static_cast<const uint8_t*>(PlatMapSharedSection("hookfilter.shared", kSize, nullptr, nullptr));
    template <class T>
    T At(size_t offset) const {
        T v;
        memcpy(&v, bytes + offset, sizeof v);
        return v;
    }
    int32_t AttachCount() const { return At<int32_t>(1336); }
    uint32_t Long(int slot) const { return At<uint32_t>(1284 + 4 * slot); }
    uint32_t HookHandle(int record) const { return At<uint32_t>(56 + 16 * record + 8); }
    int32_t FeatureCount() const { return At<int32_t>(56 + 6 * 16 + 32 * 4); }
};

class ResidentRun : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        setenv(PLAT_ENV_PRELUDE, SUITE_PRELUDE_FILE, 1);
        ASSERT_TRUE(machine_->SaveDescription());
        InstallSuiteRegistry();
        SetString("SOFTWARE\\Corvane\\Cascade", "Resolution Data File", std::string(kProductDir) + "\\modesnt.DLL");
        for (const char* stub : {"STUBALPHA.DLL", "STUBBETA.DLL"}) InstallTestModule(stub);
        SetString(kFeatures, "Alpha", std::string(kProductDir) + "\\STUBALPHA.DLL");
        SetString(kFeatures, "Beta", std::string(kProductDir) + "\\STUBBETA.DLL");
        SetDword(kAlphaKey, "Key Function", 0x5A); // Ctrl+Alt+Z
        SetDword(kAlphaKey, "Key Context", 6);
        SetDword(kAlphaKey, "Assigned to KeyBoard", 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ResidentTestWindow";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        for (HANDLE p : started_) {
            DWORD code = 0;
            if (GetExitCodeProcess(p, &code) && code == STILL_ACTIVE) TerminateProcess(p, 1);
            CloseHandle(p);
        }
        unsetenv(PLAT_ENV_PRELUDE);
        SuiteMachine::TearDown();
    }

    // Starts a program of the machine with the user's script and a fresh record; its process.
    HANDLE Start(const std::string& commandLine, int show, const std::string& script = "") {
        std::filesystem::create_directories(machine_->root() + "/sim");
        WriteFileText(machine_->root() + "/" SIM_USER_SCRIPT, script);
        std::filesystem::remove(machine_->root() + "/" SIM_USER_LOG);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = (WORD)show;
        PROCESS_INFORMATION process{};
        std::string line = commandLine;
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start " << commandLine;
            return 0;
        }
        CloseHandle(process.hThread);
        started_.push_back(process.hProcess);
        pids_.push_back(process.dwProcessId);
        return process.hProcess;
    }
    bool WaitFor(const std::function<bool()>& done) { return WaitForMachine(machine_->root(), done); }
    DWORD ExitCode(HANDLE process) {
        EXPECT_TRUE(WaitForExit(process)) << "the program did not end; the user saw:\n" << UserLog();
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process, &code);
        return code;
    }
    HWND WaitForResident() {
        HWND window = 0;
        EXPECT_TRUE(WaitFor([&] { return (window = FindWindowA(RESIDENT_CLASS, nullptr)) != 0; }));
        return window;
    }
    // The resident program's features are in: its hot key is registered.
    void WaitForFeatures() {
        EXPECT_TRUE(WaitFor([&] { return PlatUserHotKeyRegistered(MOD_CONTROL | MOD_ALT, 'Z') != 0; }));
    }
    void ShutDown(HWND window) { PostMessageA(window, WM_COMMAND, ID_SHUT_DOWN, 0); }

    // A field of the record as it was shown ("\\", "\t", "\n" written escaped).
    static std::string Unescaped(const std::string& f) {
        std::string text;
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] != '\\' || i + 1 == f.size()) {
                text += f[i];
                continue;
            }
            const char c = f[++i];
            text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        return text;
    }
    std::string UserLog() { return ReadFileText(machine_->root() + "/" SIM_USER_LOG); }
    // The record's lines of one kind, their fields after the kind.
    std::vector<std::vector<std::string>> Seen(const std::string& kind) {
        std::vector<std::vector<std::string>> found;
        std::istringstream log(UserLog());
        for (std::string line; std::getline(log, line);) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            for (std::string f; std::getline(in, f, '\t');) fields.push_back(Unescaped(f));
            if (!fields.empty() && fields[0] == kind) found.emplace_back(fields.begin() + 1, fields.end());
        }
        return found;
    }
    // The stubs' calls made by process `pid`, loads left out.
    std::vector<std::string> CallsOf(DWORD pid) {
        std::vector<std::string> out;
        for (const StubCall& c : ReadStubCalls(C("STUBCALLS.LOG")))
            if (c.process == pid && c.event.compare(0, 7, "Attach ") != 0) out.push_back(c.title + " " + c.event);
        return out;
    }
    int CountOf(DWORD pid, const std::string& call) {
        int n = 0;
        for (const std::string& c : CallsOf(pid)) n += c == call;
        return n;
    }

    std::vector<HANDLE> started_;
    std::vector<DWORD> pids_;
};

// ---- the whole suite -----------------------------------------------------------------------------

// Start the resident program, press its hot key, open the Control Panel's applet, switch
// pages, apply, shut down from the tray: and nothing stays registered, hooked or loaded.
TEST_F(ResidentRun, TheSuiteRunsAsAUserUsesIt) {
    RawBlock block; // this process keeps the settings block mapped to read it afterwards
    ASSERT_NE(block.bytes, nullptr);
    auto openApplet = [] {
        sim::ControlPanel panel;
        if (!panel.Open(kPanel)) return 1;
        if (panel.Applets().size() != 1 || panel.Applets()[0].name != "Lumetra IV") return 2;
        panel.DoubleClick(0);
        panel.Close();
        return 0;
    };
    EXPECT_EQ(InChild(openApplet), 1) << "the applet loaded without the resident program";

    HANDLE resident = Start(kResident, SW_SHOWMINNOACTIVE,
                            "sheet\nsheet page 1\nsheet click 1001\nsheet apply\nsheet page 2\nsheet ok\nmenu 40025\n");
    const DWORD pid = pids_.back();
    HWND window = WaitForResident();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFor([&] { return PlatTrayIconCount() == 1; }));
    PlatTrayIcon icon;
    ASSERT_TRUE(PlatGetTrayIcon(0, &icon));
    EXPECT_STREQ(icon.tip, "Lumetra NT");
    // The program records its window only after creating it: the window is found first.
    EXPECT_TRUE(WaitFor([&] { return block.Long(LONG_RESIDENT_WINDOW) == window; }))
        << "the block names " << block.Long(LONG_RESIDENT_WINDOW) << ", the window is " << window;
    WaitForFeatures();

    // The hot key reaches the stub's ordinal 20 in the resident program, once.
    PlatUserPressKey('Z', MOD_CONTROL | MOD_ALT);
    EXPECT_TRUE(WaitFor([&] { return CountOf(pid, "Stub Alpha Activate") == 1; }))
        << ReadFileText(C("STUBCALLS.LOG")) << UserLog();

    // The Control Panel's double click: the sheet opens in the resident program.
    EXPECT_EQ(InChild(openApplet), 0);
    EXPECT_TRUE(WaitFor([&] { return !Seen("sheet").empty() && !FindWindowA(nullptr, "Lumetra IV"); }))
        << UserLog();
    ASSERT_EQ(Seen("sheet").size(), 1u);
    EXPECT_EQ(Seen("sheet")[0], (std::vector<std::string>{"Lumetra IV", "Information", "Stub Alpha", "Stub Beta"}));
    EXPECT_EQ(CountOf(pid, "Stub Alpha Apply"), 2); // Apply, then OK
    EXPECT_EQ(CountOf(pid, "Stub Beta Apply"), 1);  // shown only before OK
    EXPECT_EQ(CountOf(pid, "Stub Alpha Activate"), 1);

    // Shut down from the tray icon's menu.
    ASSERT_TRUE(PlatClickTrayIcon(0, PLAT_MOUSE_RIGHT, FALSE));
    EXPECT_EQ(ExitCode(resident), 0u);
    ASSERT_EQ(Seen("menu").size(), 1u);
    EXPECT_EQ(Seen("menu")[0], (std::vector<std::string>{"40025", "Properties for Lumetra NT", "Shut Down Lumetra NT",
                                                        "About Lumetra NT"}));
    const auto escapes = Seen("escapes");
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(std::count(escapes[0].begin(), escapes[0].end(), "214"), 1);

    // Nothing is left: no window, icon, hot key, hook, resident window or library.
    EXPECT_EQ(FindWindowA(RESIDENT_CLASS, nullptr), 0u);
    EXPECT_EQ(PlatTrayIconCount(), 0u);
    EXPECT_FALSE(PlatUserHotKeyRegistered(MOD_CONTROL | MOD_ALT, 'Z'));
    EXPECT_EQ(block.AttachCount(), 0);
    EXPECT_EQ(block.Long(LONG_RESIDENT_WINDOW), 0u);
    EXPECT_EQ(block.FeatureCount(), 0);
    for (int record = 0; record < 6; ++record) EXPECT_EQ(block.HookHandle(record), 0u) << record;
}

// ---- starting -------------------------------------------------------------------------------------

// Whether the program stays, by the driver check, the option "Safe Mode Support" and the way
// it was started (minimised starts default the option to 0).
TEST_F(ResidentRun, TheDriverCheckAndTheOptionDecideWhetherItStays) {
    InstallTestModule("FAKEBRD.DLL");
    SetString("SOFTWARE\\Corvane\\Cascade", "Hardware Information", std::string(kProductDir) + "\\FAKEBRD.DLL");
    SetDword("SOFTWARE\\FakeBoard", "Driver", 0);
    const std::string option = "SOFTWARE\\Corvane\\Lumetra\\Options\\Safe Mode Support";
    struct Case {
        const char* name;
        const char* value; // "Current Setting", nullptr: none
        int show;
        bool stays;
    } cases[] = {
        {"minimised, no option", nullptr, SW_SHOWMINNOACTIVE, false},
        {"normal, no option", nullptr, SW_SHOWNORMAL, true},
        {"minimised, \"yes\"", "yes", SW_SHOWMINNOACTIVE, true},
        {"minimised, \"0\"", "0", SW_SHOWMINNOACTIVE, false},
        {"minimised, a text too long", "true", SW_SHOWMINNOACTIVE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteValue(option, "Current Setting");
        if (c.value) SetString(option, "Current Setting", c.value);
        HANDLE p = Start(kResident, c.show, "sheet\nsheet cancel\n");
        if (c.stays) {
            HWND window = WaitForResident();
            if (c.show == SW_SHOWNORMAL) { // the sheet opens at once
                EXPECT_TRUE(WaitFor([&] { return !Seen("sheet").empty(); }));
            }
            ShutDown(window);
        }
        EXPECT_EQ(ExitCode(p), 0u);
        EXPECT_EQ(FindWindowA(RESIDENT_CLASS, nullptr), 0u);
    }
}

TEST_F(ResidentRun, ASecondStartAsksTheRunningProgramForItsSheet) {
    HANDLE first = Start(kResident, SW_SHOWMINNOACTIVE, "sheet\nsheet cancel\n");
    HWND window = WaitForResident();
    WaitForFeatures();
    HANDLE second = Start(kResident, SW_SHOWMINNOACTIVE, "sheet\nsheet cancel\n");
    EXPECT_EQ(ExitCode(second), 0u);
    EXPECT_TRUE(WaitFor([&] { return Seen("sheet").size() == 1; })) << UserLog();
    EXPECT_EQ(FindWindowA(RESIDENT_CLASS, nullptr), window);
    ShutDown(window);
    EXPECT_EQ(ExitCode(first), 0u);
}

// The user's script writes the screen down at every page of the sheet, in turn, and once
// more as it is after them, with its size and depth.
TEST_F(ResidentRun, TheUserWritesDownEveryPageOfTheSheet) {
    const std::string pages = machine_->root() + "/sim/page", now = machine_->root() + "/sim/now.ppm";
    HANDLE p = Start(kResident, SW_SHOWMINNOACTIVE,
                     "sheet\nsheet screens " + pages + "\nsheet screen " + now + "\nsheet cancel\n");
    HWND window = WaitForResident();
    WaitForFeatures();
    PostMessageA(window, WM_COMMAND, ID_OPEN_SHEET, 0);
    EXPECT_TRUE(WaitFor([&] { return Seen("sheet").size() == 1 && !FindWindowA(nullptr, "Lumetra IV"); })) << UserLog();
    std::vector<std::string> screens;
    for (int n = 1; n <= 4; ++n) screens.push_back(ReadFileText(pages + "-" + std::to_string(n) + ".ppm"));
    const std::string header = "P6\n1024 768\n255\n";
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(screens[n].size(), header.size() + 1024 * 768 * 3) << "page " << n + 1;
        EXPECT_EQ(screens[n].substr(0, header.size()), header) << "page " << n + 1;
    }
    EXPECT_NE(screens[0], screens[1]) << "each page shown in its turn";
    EXPECT_EQ(screens[3], "") << "three pages, three screens";
    EXPECT_EQ(ReadFileText(now), screens[2]) << "the last page is still shown";
    HDC dc = GetDC(0);
    const std::string bits = std::to_string(GetDeviceCaps(dc, BITSPIXEL));
    ReleaseDC(0, dc);
    EXPECT_EQ(Seen("screen"),
              (std::vector<std::vector<std::string>>{{now, "1024", "768", bits, "0", "0", "1024", "768", "1"}}));
    ShutDown(window);
    EXPECT_EQ(ExitCode(p), 0u);
}

// The hot-key road as the user walks it: a key given to Zoom on the hot-keys page and
// applied, pressed on the zoom page, zooms the display around the cursor, and the screen the
// user writes down is what the monitor shows then: the view, magnified. Pressed on through
// the driver's four levels, the display is back as it was.
TEST_F(ResidentRun, AHotKeyTheUserAssignsZoomsWhatTheMonitorShows) {
    for (const char* stub : {"Alpha", "Beta"}) DeleteValue(kFeatures, stub);
    SetString(kFeatures, "Lumetra Keys", std::string(kProductDir) + "\\pagehotkeys.DLL");
    SetString(kFeatures, "Zoom", std::string(kProductDir) + "\\pagezoom.DLL");
    SetString("SOFTWARE\\Corvane\\Cascade", "Zoom Library", std::string(kProductDir) + "\\zoomlibnt.DLL");
    const std::string sim = machine_->root() + "/sim/", before = sim + "before.ppm", zoomed = sim + "zoomed.ppm",
                      back = sim + "back.ppm";
    const std::string ctrlZ = std::to_string('Z') + " " + std::to_string(MOD_CONTROL) + "\n";
    const std::string press = "sheet press 0 " + ctrlZ;
    HANDLE p = Start(kResident, SW_SHOWMINNOACTIVE,
                     "sheet\nsheet tab 1\nsheet press 500 " + ctrlZ + "sheet apply\nsheet tab 2\nsheet screen " +
                         before + "\n" + press + "sheet screen " + zoomed + "\n" + press + press + press +
                         "sheet screen " + back + "\nsheet cancel\n");
    HWND window = WaitForResident();
    PostMessageA(window, WM_COMMAND, ID_OPEN_SHEET, 0);
    EXPECT_TRUE(WaitFor([&] { return Seen("sheet").size() == 1 && !FindWindowA(nullptr, "Lumetra IV"); })) << UserLog();
    ShutDown(window);
    EXPECT_EQ(ExitCode(p), 0u);
    ASSERT_EQ(Seen("sheet"),
              (std::vector<std::vector<std::string>>{{"Lumetra IV", "Information", "Lumetra Keys", "Zoom"}}));
    // Each screen line: the file, the screen's size and depth, the view and its magnification.
    const auto screens = Seen("screen");
    ASSERT_EQ(screens.size(), 3u) << UserLog();
    EXPECT_EQ(std::vector<std::string>(screens[0].begin() + 4, screens[0].end()),
              (std::vector<std::string>{"0", "0", "1024", "768", "1"}));
    ASSERT_EQ(screens[1].size(), 9u);
    EXPECT_EQ(std::vector<std::string>(screens[1].begin() + 6, screens[1].end()),
              (std::vector<std::string>{"512", "384", "2"}));
    EXPECT_EQ(screens[2], (std::vector<std::string>{back, "1024", "768", screens[0][3], "0", "0", "1024", "768", "1"}));

    const std::string header = "P6\n1024 768\n255\n", shown = ReadFileText(before), seen = ReadFileText(zoomed);
    ASSERT_EQ(shown.size(), header.size() + 1024 * 768 * 3);
    ASSERT_EQ(seen.size(), shown.size()) << "the monitor shows the view at the screen's size";
    const int viewX = std::stoi(screens[1][4]), viewY = std::stoi(screens[1][5]);
    int differing = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            differing += seen.compare(header.size() + (size_t(y) * 1024 + x) * 3, 3, shown,
                                      header.size() + (size_t(viewY + y / 2) * 1024 + viewX + x / 2) * 3, 3) != 0;
    EXPECT_EQ(differing, 0) << "pixels of the zoomed screen that are not the view's, magnified";
    EXPECT_NE(seen, shown);
    EXPECT_EQ(ReadFileText(back), shown) << "back at 1X, the monitor shows the screen as before";
}

TEST_F(ResidentRun, WithoutFeaturesItReportsHookfiltersErrorAndEnds) {
    DeleteValue(kFeatures, "Alpha");
    DeleteValue(kFeatures, "Beta");
    HANDLE p = Start(kResident, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(ExitCode(p), 0u);
    ASSERT_EQ(Seen("box").size(), 1u);
    EXPECT_EQ(Seen("box")[0], (std::vector<std::string>{"1", "Lumetra NT",
                                                       "Unable to find Lumetra features.\nPlease check to see if "
                                                       "Lumetra has been installed for this board."}));
    EXPECT_EQ(PlatTrayIconCount(), 0u);
    RawBlock block;
    EXPECT_EQ(block.Long(LONG_RESIDENT_WINDOW), 0u);
}

TEST_F(ResidentRun, AViewItCannotReadIsReportedAndTheProgramGoesOn) {
    struct Case {
        const char* library; // "Resolution Data File", nullptr: none
        const char* text;
    } cases[] = {
        {nullptr, "Unable to Locate Registry Setting for Resolution Data File"},
        {"C:\\NOMODES.DLL", "Unable to load library C:\\NOMODES.DLL - Error Number : 126"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DeleteValue("SOFTWARE\\Corvane\\Cascade", "Resolution Data File");
        if (c.library) SetString("SOFTWARE\\Corvane\\Cascade", "Resolution Data File", c.library);
        HANDLE p = Start(kResident, SW_SHOWMINNOACTIVE);
        ShutDown(WaitForResident());
        EXPECT_EQ(ExitCode(p), 0u);
        ASSERT_EQ(Seen("box").size(), 1u);
        EXPECT_EQ(Seen("box")[0][2], c.text);
    }
}

// Installed into a product folder of any length, the program runs from there: it finds the
// mode-list library by the full path setup wrote, and says nothing.
TEST_F(ResidentRun, ItRunsFromAProductFolderOfAnyLength) {
    for (size_t length : {22u, 49u, 143u}) {
        const std::string folder = ProductFolder(length);
        SCOPED_TRACE(folder);
        InstallInto(folder);
        HANDLE p = Start(folder + "residentnt.EXE", SW_SHOWMINNOACTIVE);
        ShutDown(WaitForResident());
        EXPECT_EQ(ExitCode(p), 0u);
        EXPECT_EQ(Seen("box"), std::vector<std::vector<std::string>>{});
    }
}

// ---- on the screen -------------------------------------------------------------------------------

// The programs draw to this process's screen: 1024 x 768 at 16 bits per pixel.
class ResidentScreen : public ResidentRun {
protected:
    void SetUp() override {
        sharedScreen_ = true;
        ResidentRun::SetUp();
    }
};

// The resident program's icons, as its module holds them.
#include "residentnt_art.inc"

// The icon in the taskbar's notification area at the screen's bottom right, left of the clock
// ("8:00 AM", 54 pixels wide), as 5-6-5 pixels: the small picture of the program's icon, the
// taskbar's face where its mask lets it show.
TEST_F(ResidentScreen, ItsIconShowsInTheNotificationAreaUntilItEnds) {
    const char* const* shown = kArtworkIconResidentSmall;
    // The icon colours (0-9, A-F) in 5-6-5, and the taskbar's face.
    static const uint32_t kColours[16] = {0x0000, 0x8000, 0x0400, 0x8400, 0x0010, 0x8010, 0x0410, 0xC618,
                                          0x8410, 0xF800, 0x07E0, 0xFFE0, 0x001F, 0xF81F, 0x07FF, 0xFFFF};
    auto pixel = [](char c) -> uint32_t {
        if (c == '.') return 0xC618;
        return kColours[c <= '9' ? c - '0' : c - 'A' + 10];
    };
    constexpr int kLeft = 948, kTop = 747;
    // The first pixel that is not what the screen should show, or "".
    auto mismatch = [&](bool iconShown) -> std::string {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t want = pixel(iconShown ? shown[y][x] : '.');
                const uint32_t seen = machine().board().ScreenPixel(kLeft + x, kTop + y);
                if (seen != want)
                    return "(" + std::to_string(kLeft + x) + ", " + std::to_string(kTop + y) + ") shows " +
                           std::to_string(seen) + ", not " + std::to_string(want);
            }
        return "";
    };
    HANDLE p = Start(kResident, SW_SHOWMINNOACTIVE);
    HWND window = WaitForResident();
    EXPECT_TRUE(WaitFor([&] { return mismatch(true).empty(); })) << mismatch(true);
    ShutDown(window);
    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_EQ(mismatch(false), "") << "the icon went with the program";
}

// ---- installed by setup -------------------------------------------------------------------------

// A machine as before its first installation (no product or system files of the suite, no
// features), with the real setup program on a disk made of the build's files.
class SetupRun : public ResidentRun {
protected:
    // Runs setup into `folder`, the folder of a previous installation ("Lumetra Directory");
    // the message boxes it showed.
    std::vector<std::vector<std::string>> InstallWithSetup(const std::string& folder) {
        // The install image is linked in: setup must not write through the links into the build.
        for (const char* laid : {"WINDOWS/CORVANE", "WINDOWS/SYSTEM"}) {
            std::filesystem::remove_all(C(laid));
            std::filesystem::create_directories(C(laid));
        }
        for (const char* stub : {"Alpha", "Beta"}) DeleteValue(kFeatures, stub);
        EXPECT_TRUE(machine_->InstallShellFolders());
        std::filesystem::create_directories(C("Program Files")); // as every NT machine has it
        disk_ = szdd::MakeSetupDisk(SUITE_HOST_DIST_DIR, C("SETUPDISK"));
        EXPECT_EQ(disk_.error, "");
        SetString(kBoard, "Lumetra Directory", folder);
        EXPECT_EQ(ExitCode(Start("C:\\SETUPDISK\\SETUP.EXE", SW_SHOWNORMAL, "dialog 502 1\ndialog 111 1\n")), 0u);
        return Seen("box");
    }
    static constexpr const char* kBoard = "SOFTWARE\\Corvane\\Cascade";
    szdd::SetupDiskReport disk_;
};

// Setup installs into "C:\Program Files\Corvane Display Utilities\" and writes the full paths
// into it; the resident program runs from there and the applet's sheet, opened from the Control
// Panel, holds every page that passes its probe, with no message box from either.
TEST_F(SetupRun, IntoTheLongFolderAndTheSuiteRunsFromThere) {
    const std::string folder = "C:\\Program Files\\Corvane Display Utilities\\";
    const auto boxes = InstallWithSetup(folder);
    ASSERT_EQ(boxes.size(), 1u) << UserLog();
    EXPECT_EQ(boxes[0][2], "Cascade Setup has successfully installed the Cascade software. ");
    for (const std::string& file : disk_.files) {
        if (file.find("page") != 0 && file != "residentnt.EXE" && file != "hookfilter.DLL") continue;
        EXPECT_TRUE(std::filesystem::exists(C("Program Files/Corvane Display Utilities/" + file))) << file;
    }
    const std::pair<const char*, const char*> libraries[] = {{"Hardware Information", "boardinfont.DLL"},
                                                              {"Resolution Data File", "modesnt.DLL"},
                                                              {"Sync Library", "refreshnt.DLL"},
                                                              {"Zoom Library", "zoomlibnt.DLL"}};
    for (const auto& [name, file] : libraries) EXPECT_EQ(GetString(kBoard, name), folder + file);
    EXPECT_EQ(GetString(kFeatures, "Zoom"), folder + "pagezoom.DLL");

    SetDword("SOFTWARE\\Corvane\\Lumetra\\Options\\Sync", "Current Setting", 1);
    HANDLE p = Start(folder + "residentnt.EXE", SW_SHOWMINNOACTIVE, "sheet\nsheet cancel\n");
    HWND window = WaitForResident();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(InChild([] {
                  sim::ControlPanel panel;
                  if (!panel.Open(kPanel) || panel.Applets().size() != 1) return 1;
                  panel.DoubleClick(0);
                  panel.Close();
                  return 0;
              }),
              0);
    EXPECT_TRUE(WaitFor([&] { return !Seen("sheet").empty() && !FindWindowA(nullptr, "Lumetra IV"); })) << UserLog();
    ShutDown(window);
    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_EQ(Seen("box"), std::vector<std::vector<std::string>>{});
    ASSERT_EQ(Seen("sheet").size(), 1u) << UserLog();
    // Every page but the language page, whose Initialize answers 0.
    EXPECT_EQ(Seen("sheet")[0], (std::vector<std::string>{"Lumetra IV", "Information", "Chromafit", "Monitor Adjustment",
                                                         "Modeshift", "Options", "Status", "Tintel Cursor", "Stop Box",
                                                         "Lumetra Keys", "Zoom", "Driver Option", "Place Windows"}));
}

// ---- messages ----------------------------------------------------------------------------------------

// The end of a session that goes on keeps the features; only a real end lets them go.
TEST_F(ResidentRun, OnlyTheRealEndOfTheSessionLetsTheFeaturesGo) {
    HANDLE p = Start(kResident, SW_SHOWMINNOACTIVE);
    const DWORD pid = pids_.back();
    HWND window = WaitForResident();
    WaitForFeatures();
    PostMessageA(window, WM_ENDSESSION, FALSE, 0);
    PlatUserPressKey('Z', MOD_CONTROL | MOD_ALT);
    EXPECT_TRUE(WaitFor([&] { return CountOf(pid, "Stub Alpha Activate") == 1; }));
    PostMessageA(window, WM_ENDSESSION, TRUE, 0);
    PlatUserPressKey('Z', MOD_CONTROL | MOD_ALT);
    ShutDown(window);
    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_EQ(CountOf(pid, "Stub Alpha Activate"), 1);
    const auto escapes = Seen("escapes");
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(std::count(escapes[0].begin(), escapes[0].end(), "214"), 2);
}

// The activation message calls only exports of the program's own feature libraries that the
// contract lets a request without arguments call.
TEST_F(ResidentRun, TheActivationMessageCallsOnlyFeatureExportsWithoutArguments) {
    HANDLE p = Start(kResident, SW_SHOWMINNOACTIVE);
    const DWORD pid = pids_.back();
    HWND window = WaitForResident();
    WaitForFeatures();
    const HMODULE alpha = StubModule(C("STUBCALLS.LOG"), "Stub Alpha", pid);
    const UINT activate = RegisterWindowMessageA("Corvane Activate Message");
    const int initialized = CountOf(pid, "Stub Alpha Initialize");
    PostMessageA(window, activate, 11, (LPARAM)alpha);        // Initialize takes an argument
    PostMessageA(window, activate, 12, (LPARAM)alpha);        // ChangeSettings takes one
    PostMessageA(window, activate, 20, (LPARAM)(alpha + 1));  // no module of its features
    PostMessageA(window, activate, 0x10014, (LPARAM)alpha);   // the low word counts: 20
    PostMessageA(window, activate, 15, (LPARAM)alpha);        // ViewReset
    EXPECT_TRUE(WaitFor([&] { return CountOf(pid, "Stub Alpha ViewReset") == 1; }));
    ShutDown(window);
    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_EQ(CountOf(pid, "Stub Alpha Initialize"), initialized);
    EXPECT_EQ(CountOf(pid, "Stub Alpha ChangeSettings"), 0);
    EXPECT_EQ(CountOf(pid, "Stub Alpha Activate"), 1);
}

} // namespace
