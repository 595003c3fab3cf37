// Whole runs of SETUP.EXE and appslauncher.EXE as processes of their own on the simulated
// machine: what they copy, write, start and show.
#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>

#include "plat/machine.h"
#include "plat/process.h"
#include "lnk_reader.h"
#include "setup_disk.h"
#include "setup_fixture.h"
#include "szdd.h"

namespace fs = std::filesystem;

namespace {

// The product folder as a path relative to the simulated drive roots that RootFiles::C and
// RootFiles::D map; being a plain char pointer, it is wrapped in std::string before anything is
// joined to it.
constexpr const char* kProduct = "WINDOWS/CORVANE/";
// The Startup folder of the profile named Cascade, where the test looks for the shortcut that
// starts the resident program.
const std::string kStartup = "WINDOWS/Profiles/Cascade/Start Menu/Programs/Startup/";
// The all-users program group where the Read Me and Lumetra shortcuts are looked for.
const std::string kGroup = "WINDOWS/Profiles/All Users/Start Menu/Programs/Lumetra/";
// The trailing space belongs to the expected box text, and BoxTexts comparisons are exact, so it
// must stay.
constexpr const char* kInstalled = "Cascade Setup has successfully installed the Cascade software. ";
// The box expected when setup ends without installing, after a cancel is confirmed or a damaged
// file is given up on.
constexpr const char* kNotInstalled =
    "The software has not been successfully installed.\nYou must run Cascade Setup again before using the software.";

// Copies the platform's record of started programs into a vector in index order, skipping any
// index PlatGetStartedProgram fails to fill; the tests read back() as the latest start.
std::vector<PlatStartedProgram> Started() {
    std::vector<PlatStartedProgram> all;
    for (DWORD i = 0; i < PlatStartedProgramCount(); ++i) {
        PlatStartedProgram p;
        if (PlatGetStartedProgram(i, &p)) all.push_back(p);
    }
    return all;
}

// True when any recorded start names exactly this path; the match is a case-sensitive string
// comparison against the stored C string.
bool WasStarted(const std::string& program) {
    for (const auto& p : Started())
        if (program == p.program) return true;
    return false;
}

// A failed parse is recorded as a non-fatal expectation carrying the path and the reader's error,
// so the test goes on with whatever the reader left and its later field checks fail as well.
tools::LinkFileContents ReadLink(const std::string& linuxPath) {
    std::string bytes = RootFiles::Read(linuxPath);
    tools::LinkFileContents link;
    std::string error;
    EXPECT_TRUE(tools::ReadLinkFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), link, error))
        << linuxPath << ": " << error;
    return link;
}

// A distinct fixture name over ProgramRun, which supplies files(), RunSetup, BoxTexts, Dialogs and
// the registry helpers used below.
class SetupRun : public ProgramRun {};

TEST_F(SetupRun, AWholeInstallation) {
    RootFiles f = files();
    // A program the disk holds only as .EXX is copied under its own name, as it is.
    fs::remove(f.D("appslauncher.EX_"));
    // The text is not SZDD data, so reading it back unchanged shows the file was copied byte for
    // byte and not expanded.
    f.Write(f.D("appslauncher.EXX"), "SZDD? no: a program taken as it stands");
    // With no user script, setup returns 0 and shows the success box as its only box.
    EXPECT_EQ(RunSetup(), 0u);
    EXPECT_EQ(RootFiles::Read(f.C(std::string(kProduct) + "appslauncher.EXE")), "SZDD? no: a program taken as it stands");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInstalled});

    // Every listed file, expanded, with its disk file's time; no compressed copy is left.
    for (const char* name : {"hookfilter.DLL", "pagezoom.DLL", "residentnt.EXE", "READ_ME.TXT"}) {
        SCOPED_TRACE(name);
        // Each installed file must equal the expanded text szdd::StandInText gives for its name.
        EXPECT_EQ(RootFiles::Read(f.C(std::string(kProduct) + name)), szdd::StandInText(name));
        // CompressedName also fills this character through its second argument; only the returned
        // packed name is used here.
        char lost;
        fs::path packed = f.D(szdd::CompressedName(name, lost));
        // The installed file must carry its packed disk file's modification time to within a
        // microsecond, so a copy stamped with the time of copying fails here.
        auto difference = fs::last_write_time(f.C(std::string(kProduct) + name)) - fs::last_write_time(packed);
        EXPECT_LT(std::chrono::abs(difference), std::chrono::microseconds(1));
    }
    // GLSERVER.DLL goes to the system folder, not the product folder.
    EXPECT_EQ(RootFiles::Read(f.C("WINDOWS/SYSTEM/GLSERVER.DLL")), szdd::StandInText("GLSERVER.DLL"));
    // No name in the product folder may end in '_', the SZDD packed-name mark, so no compressed
    // file was copied as it stood.
    for (const auto& entry : fs::directory_iterator(f.C(kProduct)))
        EXPECT_NE(entry.path().filename().string().back(), '_') << entry.path();

    const std::string board = "SOFTWARE\\Corvane\\Cascade";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Current Settings", "Board Name"), "Cascade");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Current Settings", "Resolution Capping"), "ON");
    // Each board library value must hold the full C: path of its DLL in the product folder.
    const struct {
        const char* name;
        const char* file;
    } libraries[] = {{"Hardware Information", "boardinfont.DLL"},
                     {"Resolution Data File", "modesnt.DLL"},
                     {"Sync Library", "refreshnt.DLL"},
                     {"Zoom Library", "zoomlibnt.DLL"}};
    for (const auto& l : libraries)
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, board, l.name), std::string("C:\\WINDOWS\\CORVANE\\") + l.file);
    // The features in the order of the configuration file: the order of the pages.
    HKEY features;
    // ASSERT, because enumerating values of a key that did not open would check nothing.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (board + "\\Features").c_str(), 0, KEY_READ, &features), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[64];
    // RegEnumValueA takes the buffer size in and writes the name length out, so size is reset to
    // the full buffer before each call; the loop ends at the first non-success result.
    for (DWORD i = 0, size = sizeof name; RegEnumValueA(features, i, name, &size, nullptr, nullptr, nullptr, nullptr) ==
                                          ERROR_SUCCESS;
         ++i, size = sizeof name)
        names.push_back(name);
    RegCloseKey(features);
    // Exactly these twelve names in this order, so a missing, extra or reordered feature fails.
    EXPECT_EQ(names, (std::vector<std::string>{"Chromafit", "Monitor Adjustment", "Modeshift", "Options", "Status",
                                               "Tintel Cursor", "Stop Box", "Lumetra Keys", "Zoom", "Driver Option",
                                               "Linguashift", "Place Windows"}));
    // The Zoom feature points at pagezoom.DLL, one of the expanded files checked above.
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, board + "\\Features", "Zoom"), "C:\\WINDOWS\\CORVANE\\pagezoom.DLL");
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra IV"))
        << "the disk has no REMOVENT.EXE";

    tools::LinkFileContents startup = ReadLink(f.C(kStartup + "Lumetra.lnk"));
    // 7 is SW_SHOWMINNOACTIVE among the Win32 show commands: the resident program starts minimized
    // without taking focus.
    EXPECT_EQ(startup.showCommand, 7u);
    EXPECT_EQ(startup.localBasePath, "C:\\WINDOWS\\CORVANE\\residentnt.EXE");
    EXPECT_EQ(startup.workingDirectory, "C:\\WINDOWS\\CORVANE");
    EXPECT_EQ(startup.description, "residentnt");
    tools::LinkFileContents readMe = ReadLink(f.C(kGroup + "Read Me.lnk"));
    // The Read Me shortcut names NOTEPAD.EXE only by relative path and passes the quoted text file
    // path as its argument.
    EXPECT_EQ(readMe.relativePath, "NOTEPAD.EXE");
    EXPECT_EQ(readMe.arguments, "\"C:\\WINDOWS\\CORVANE\\READ_ME.TXT\"");
    EXPECT_EQ(ReadLink(f.C(kGroup + "Lumetra.lnk")).localBasePath, "C:\\WINDOWS\\CORVANE\\residentnt.EXE");

    std::vector<PlatStartedProgram> started = Started();
    ASSERT_FALSE(started.empty());
    // The latest start is residentnt.EXE through CreateProcess, with its quoted path as the whole
    // command line.
    EXPECT_STREQ(started.back().program, "C:\\WINDOWS\\CORVANE\\residentnt.EXE");
    EXPECT_STREQ(started.back().commandLine, "\"C:\\WINDOWS\\CORVANE\\residentnt.EXE\"");
    EXPECT_EQ(started.back().startedBy, (DWORD)PLAT_STARTED_BY_CREATEPROCESS);
}

TEST_F(SetupRun, FilesInUseAreReplacedAtTheNextStart) {
    ASSERT_EQ(RunSetup(), 0u);
    RootFiles f = files();
    const std::string resident = f.C(std::string(kProduct) + "residentnt.EXE");
    const std::string panel = f.C("WINDOWS/SYSTEM/panel.CPL");
    // Marking both installed files as in use means the second run cannot overwrite them in place.
    ASSERT_TRUE(PlatSetFileInUse("C:\\WINDOWS\\CORVANE\\residentnt.EXE", TRUE));
    ASSERT_TRUE(PlatSetFileInUse("C:\\WINDOWS\\SYSTEM\\panel.CPL", TRUE));
    // Changes the disk's residentnt.EXE, so the second run brings a file that differs from the
    // installed one.
    PutOnDisk("residentnt.EXE", "a newer resident program");
    // panel.CPL comes uncompressed and unchanged this time.
    fs::remove(f.D("panel.CP_"));
    f.Write(f.D("panel.CPL"), szdd::StandInText("panel.CPL"));

    ASSERT_EQ(RunSetup(), 0u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInstalled}) << "files in use are not reported";
    EXPECT_EQ(RootFiles::Read(resident), szdd::StandInText("residentnt.EXE")) << "the file in use stays";
    // The new version waits beside the old one under the same name with its last character turned
    // into '#': residentnt.EXE becomes residentnt.EX#.
    EXPECT_EQ(RootFiles::Read(resident.substr(0, resident.size() - 1) + "#"), "a newer resident program");
    char line[MAX_PATH];
    // wininit.ini [rename] maps the file to be replaced to its waiting copy; the empty default
    // makes an absent entry fail the comparison.
    GetPrivateProfileStringA("rename", "C:\\WINDOWS\\CORVANE\\residentnt.EXE", "", line, sizeof line, "wininit.ini");
    EXPECT_STREQ(line, "C:\\WINDOWS\\CORVANE\\residentnt.EX#");
    GetPrivateProfileStringA("rename", "C:\\WINDOWS\\SYSTEM\\panel.CPL", "<none>", line, sizeof line, "wininit.ini");
    EXPECT_STREQ(line, "<none>") << "the same file needs no replacing";
    // The disk's panel.CPL equals the installed one, so even though it is in use no '#' copy is
    // made.
    EXPECT_FALSE(RootFiles::Exists(f.C("WINDOWS/SYSTEM/panel.CP#")));
}

TEST_F(SetupRun, AMissingDiskIsAskedForUntilTheUserGivesUp) {
    RootFiles f = files();
    // Removing the packed pagezoom file makes setup ask for the disk that should hold it.
    fs::remove(f.D("pagezoom.DL_"));
    // Cancel, No (ask again), Cancel, Yes.
    RunSetup("dialog 502 1\ndialog 111 1\ndialog 105 2\nbox 7\ndialog 105 2\nbox 6\n");
    // Each showing of dialog 105 comes back as its list of "id=text" strings; there are two
    // because the first No led setup to ask again.
    auto asks = Dialogs(105);
    ASSERT_EQ(asks.size(), 2u);
    for (const auto& ask : asks) {
        EXPECT_NE(std::find(ask.begin(), ask.end(), "102=Cascade Setup Disk (pagezoom.DLL)"), ask.end());
        EXPECT_NE(std::find(ask.begin(), ask.end(), "105=D:\\"), ask.end());
    }
    std::vector<std::string> boxes = BoxTexts();
    // Two cancel confirmations, answered No and then Yes, and the final not-installed box; only
    // the first confirmation's text is checked.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "Cascade Setup has not completed installing the software.\nAre you sure you want to cancel?");
    EXPECT_EQ(boxes[2], kNotInstalled);
    EXPECT_FALSE(RootFiles::Exists(f.C(kStartup + "Lumetra.lnk"))) << "nothing is registered";
    // Giving up before registering leaves no Board Name value, which RegString reports as
    // "<missing>".
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Current Settings", "Board Name"), "<missing>");
}

TEST_F(SetupRun, TheUserCanNameAnotherSourceFolder) {
    // The script's last file waits in another folder, as on a second disk.
    RootFiles f = files();
    fs::create_directories(f.C("DISK2"));
    // READ_ME.TX_ leaves the D: source for C:\DISK2, so setup cannot find it where it looks first.
    fs::rename(f.D("READ_ME.TX_"), f.C("DISK2/READ_ME.TX_"));
    // The disk dialog is answered once, with button 1 and its field 105 set to C:\DISK2, and setup
    // finishes from there.
    RunSetup("dialog 502 1\ndialog 111 1\ndialog 105 1 105=C:\\DISK2\n");
    EXPECT_EQ(Dialogs(105).size(), 1u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInstalled});
    EXPECT_EQ(RootFiles::Read(f.C(std::string(kProduct) + "READ_ME.TXT")), szdd::StandInText("READ_ME.TXT"));
}

TEST_F(SetupRun, ADamagedDiskFileIsNamedAndNothingOfItStays) {
    RootFiles f = files();
    std::string damaged = RootFiles::Read(f.D("pagestop.DL_"));
    // Cutting the last three bytes of the packed file makes its expansion fail.
    damaged.resize(damaged.size() - 3);
    f.Write(f.D("pagestop.DL_"), damaged);
    // Retry once, then cancel and confirm.
    RunSetup("dialog 502 1\ndialog 111 1\nbox 4\nbox 2\nbox 6\n");
    const std::string retry = "Unable to load corrupted file: D:\\pagestop.DL_";
    std::vector<std::string> boxes = BoxTexts();
    // The error box before and after the retry, the cancel confirmation, then the not-installed
    // box.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], retry);
    EXPECT_EQ(boxes[1], retry);
    EXPECT_EQ(boxes[3], kNotInstalled);
    // Neither a partly expanded file nor the packed source may remain in the product folder.
    EXPECT_FALSE(RootFiles::Exists(f.C(std::string(kProduct) + "pagestop.DLL"))) << "nothing partial";
    EXPECT_FALSE(RootFiles::Exists(f.C(std::string(kProduct) + "pagestop.DL_"))) << "no copy left behind";
}

// A [Files] record the script reader cannot take names a file that would not be installed:
// setup names its script as damaged and copies nothing, rather than report success. Text
// it does not need (a long comment, what follows [End]) changes nothing.
TEST_F(SetupRun, AScriptWhoseFileRecordsCannotAllBeReadIsNamedAsDamaged) {
    // The script's [Files] record for the Stop Box page: five comma-separated fields, the last
    // being N.
    const std::string stop = "Stop Box page,pagestop.DLL,1,1,N";
    // Builds a change that swaps the first occurrence of the record for `with`; if the script
    // lacks the record, the empty result stops the case at the ASSERT instead of testing an
    // unchanged script.
    auto replaced = [stop](const std::string& with) {
        return [stop, with](std::string text) {
            size_t at = text.find(stop);
            return at == std::string::npos ? std::string() : text.replace(at, stop.size(), with);
        };
    };
    // Lines put right after the [Files] line.
    auto filesStartWith = [](const std::string& line, int times) {
        return [line, times](std::string text) {
            size_t at = text.find("[Files]");
            at = at == std::string::npos ? at : text.find('\n', at);
            if (at == std::string::npos) return std::string();
            std::string lines;
            for (int i = 0; i < times; ++i) lines += line + "\r\n";
            return text.insert(at + 1, lines);
        };
    };
    // 122 characters plus CRLF is 124 bytes, so the 80 copies in one case add 9920 bytes of
    // comments ahead of the records.
    const std::string comment = "; " + std::string(120, 'c');
    const struct {
        const char* what;
        std::function<std::string(std::string)> change; // the disk's script, changed ("" if it cannot be)
        bool installed;
    } cases[] = {
        {"a name that leads elsewhere", replaced("Stop Box page,..\\pagestop.DLL,1,1,N"), false},
        {"a name longer than its field", replaced("Stop Box page," + std::string(60, 'p') + "pagestop.DLL,1,1,N"), false},
        {"a line over 143 characters", replaced("Stop Box page" + std::string(130, 'x') + ",pagestop.DLL,1,1,N"), false},
        {"a record without its last field", replaced("Stop Box page,pagestop.DLL,1,1"), false},
        {"records past the 200th", filesStartWith("Read me again,READ_ME.TXT,1,1,N", 200), false},
        {"records past byte 10240", filesStartWith(comment, 80), false},
        {"a comment line over 143 characters", filesStartWith("; " + std::string(150, 'c'), 1), true},
        {"text past byte 10240 after [End]",
         [comment](std::string text) {
             // 90 lines of 124 bytes append 11160 bytes at the script's end, more than 10240 on
             // their own, and setup must still install.
             for (int i = 0; i < 90; ++i) text += comment + "\r\n";
             return text;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh NT machine for each case, so the previous case's installation and changed script
        // do not carry over.
        NewMachine(NtMachine());
        std::string script = c.change(RootFiles::Read(files().D("LUMETRA.INF")));
        ASSERT_FALSE(script.empty());
        files().Write(files().D("LUMETRA.INF"), script);
        RunSetup();
        if (c.installed) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInstalled});
            continue;
        }
        // A failing case shows only the damaged-script box and stops before copying the first file
        // or writing the board name.
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to load corrupted file: D:\\LUMETRA.INF"});
        EXPECT_FALSE(RootFiles::Exists(files().C(std::string(kProduct) + "hookfilter.DLL"))) << "nothing copied";
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Current Settings", "Board Name"), "<missing>");
    }
}

TEST_F(SetupRun, ProgramsToRunAfterCopying) {
    // ExecApp 0 names a program that is not on the disk; ExecApp 1 names appslauncher.EXE, which
    // is.
    SetConfig("Cascade", "ExecApp 0", "NOSUCH.EXE /x");
    SetConfig("Cascade", "ExecApp 1", "appslauncher.EXE");
    EXPECT_EQ(RunSetup(), 0u);
    std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    // Error 2 is the Win32 ERROR_FILE_NOT_FOUND; the program is placed in the product folder and
    // quoted, with its argument left outside the quotes.
    EXPECT_EQ(boxes[0], "Unable to run executable \"C:\\WINDOWS\\CORVANE\\NOSUCH.EXE\" /x.  Error Number : 2.");
    EXPECT_EQ(boxes[1], kInstalled) << "the installation goes on";
    EXPECT_TRUE(WasStarted("C:\\WINDOWS\\CORVANE\\appslauncher.EXE"));
}

TEST_F(SetupRun, ChecksBeforeCopying) {
    const struct {
        const char* what;
        std::function<void(ProgramRun&)> prepare;
        const char* box;      // the message shown, or nullptr
        int versionDialogs;
    } cases[] = {
        {"not enough space",
         [](ProgramRun& r) {
             sim::MachineConfig config = NtMachine();
             // C: gets 1999 × 1024 = 2046976 bytes, 1024 short of the 2048000 the message asks
             // for, which is the Space Needed value of 2000 times 1024.
             config.drives['C'] = sim::DriveConfig{DRIVE_FIXED, true, "", 1999 * 1024, 1ull << 30};
             r.NewMachine(config);
             r.SetConfig("QX Setup Disk", "Space Needed", "2000");
         },
         "Sorry, there is not enough disk space.  You need 2048000 bytes free for Lumetra.", 0},
        {"a newer Windows",
         [](ProgramRun& r) {
             sim::MachineConfig config = NtMachine();
             // Windows 4.10 on the 9x platform: setup shows version dialog 129 once and no box.
             config.windows = sim::WindowsVersion{VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, ""};
             r.NewMachine(config);
         },
         nullptr, 1},
        {"no board library",
         [](ProgramRun& r) { fs::remove(r.files().D("boardinfont.DLL")); },
         "Cascade Setup cannot find the boardinfont.DLL file.", 0},
        {"no script",
         [](ProgramRun& r) { r.SetConfig("QX Setup Disk", "Setup File", "MISSING.INF"); },
         "Cascade cannot find the D:\\MISSING.INF file.", 0},
        {"the retired board",
         [](ProgramRun& r) { r.SetConfig("QX Feature Set", "Board Name", "Orrery-Gen1"); },
         "Setup is operational only\nwhen a Orrery-Gen2 board is in use.  Please be sure\nthat the Orrery-Gen2 is "
         "properly installed before\nusing Setup.",
         0},
        {"no configuration file",
         [](ProgramRun& r) { fs::remove(r.files().D("LUMETRA.CFG")); },
         " Setup cannot find the LUMETRA.CFG file.\n\nThe Corvane graphics adapter can not be identified until "
         "this file is found.",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewMachine(NtMachine());
        c.prepare(*this);
        // One script serves every case; the case that never shows dialog 129 leaves that entry
        // unused.
        RunSetup("dialog 502 1\ndialog 111 1\ndialog 129 1\n");
        std::vector<std::string> boxes = BoxTexts();
        // A null box means no box may appear at all.
        EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(Dialogs(129).size(), (size_t)c.versionDialogs);
        EXPECT_FALSE(RootFiles::Exists(files().C(std::string(kProduct) + "hookfilter.DLL"))) << "nothing copied";
    }
}

TEST_F(SetupRun, AKoreanSystemGetsTheStatusPageFourTimes) {
    sim::MachineConfig config = NtMachine();
    // 0x412 is the Windows locale identifier for Korean.
    config.locale = 0x412;
    NewMachine(config);
    EXPECT_EQ(RunSetup(), 0u);
    // All four status pages are copies of the disk's pagestatus.DLL, and Hardware Status points at
    // the board one.
    for (const char* name : {"pagestatus.DLL", "pagedriverstatus.DLL", "pagebiosstatus.DLL", "pageboardstatus.DLL"})
        EXPECT_EQ(RootFiles::Read(files().C(std::string(kProduct) + name)), szdd::StandInText("pagestatus.DLL")) << name;
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Cascade\\Features", "Hardware Status"),
              "C:\\WINDOWS\\CORVANE\\pageboardstatus.DLL");
}

TEST_F(SetupRun, TheSummaryCanCancel) {
    // Button 2 on the summary dialog 111 ends setup with no box and nothing copied.
    RunSetup("dialog 502 1\ndialog 111 2\n");
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(Dialogs(111).size(), 1u);
    EXPECT_FALSE(RootFiles::Exists(files().C(std::string(kProduct) + "hookfilter.DLL")));
}

// The user writes the screen down as each dialog and box is shown, and the machine's
// processes draw to its one screen: the test's own machine sees what setup left on it.
TEST_F(SetupRun, TheUserWritesDownTheScreenOfEachDialogOnTheSharedScreen) {
    sim::MachineConfig config = NtMachine();
    // With a shared screen, setup's drawing lands on the board the test's own machine reads.
    config.sharedScreen = true;
    NewMachine(config);
    // Both targets sit under the machine root, so the test can read them back through RootFiles;
    // the other targets in the script are not checked.
    const std::string welcome = machine_->root() + "/sim/welcome.ppm", finish = machine_->root() + "/sim/finish.ppm";
    // Lines for another program are not this one's.
    ASSERT_EQ(RunSetup("screen appslauncher.EXE " + welcome + ".other\nscreen SETUP.EXE " + welcome +
                       "\nscreen setup.exe /nowhere/summary.ppm\nscreen SETUP.EXE " + welcome +
                       ".2\nscreen SETUP.EXE " + finish + "\ndialog 502 1\ndialog 111 1\n"),
              0u);
    for (const std::string& file : {welcome, finish}) {
        SCOPED_TRACE(file);
        const std::string ppm = RootFiles::Read(file);
        const std::string header = "P6\n1024 768\n255\n";
        // 1024 × 768 pixels of three bytes each, 2359296 bytes after the 16-byte header.
        ASSERT_EQ(ppm.size(), header.size() + 1024 * 768 * 3);
        EXPECT_EQ(ppm.substr(0, header.size()), header);
        // The background's first row is pure blue.
        EXPECT_EQ(ppm.substr(header.size() + 5 * 3, 3), std::string("\0\0\xFF", 3));
    }
    // Setup's background, as it left it, on this process's board (5-6-5 pure blue).
    EXPECT_EQ(machine_->board().ScreenPixel(5, 0), 0x001Fu);
}

// A progress line takes the copying dialog's turn among the screen lines, and the screen is
// written once the dialog's bar has come to its mark, when some files are copied: the record
// tells where the bar stood and what the dialog said. The finish takes the next line.
TEST_F(SetupRun, TheCopyingScreenWaitsUntilTheBarHasComeToItsMark) {
    const std::string copying = machine_->root() + "/sim/copying.ppm", finish = machine_->root() + "/sim/finish.ppm";
    // The welcome and summary screens go to /nowhere; the progress line with mark 50 takes the
    // copying dialog's turn.
    ASSERT_EQ(RunSetup("screen SETUP.EXE /nowhere/welcome.ppm\nscreen SETUP.EXE /nowhere/summary.ppm\n"
                       "progress SETUP.EXE 50 " + copying + "\nscreen SETUP.EXE " + finish +
                       "\ndialog 502 1\ndialog 111 1\n"),
              0u);
    std::vector<std::vector<std::string>> seen;
    // A progress record holds the file, the bar position, its low end, the number of files, then
    // the dialog's "id=text" strings.
    for (const auto& event : UserLog())
        if (event[0] == "progress") seen.push_back(event);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_GE(seen[0].size(), 5u);
    EXPECT_EQ(seen[0][1], copying);
    const int position = std::stoi(seen[0][2]), low = std::stoi(seen[0][3]), files = std::stoi(seen[0][4]);
    EXPECT_EQ(low, 0);
    // More than two files, so that half the run falls strictly inside it.
    EXPECT_GT(files, 2);
    // The position must be half the file count rounded up: with 7 files 4, with 8 also 4.
    EXPECT_TRUE(2 * position >= files && 2 * (position - 1) < files) << position << " of " << files << " files";
    const std::vector<std::string> texts(seen[0].begin() + 5, seen[0].end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "103=Copying Files..."), texts.end());
    // rfind with start 0 tests whether the text begins with "104=".
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("104=", 0) == 0; }))
        << "the file line names the file just copied";
    const std::string header = "P6\n1024 768\n255\n";
    for (const std::string& file : {copying, finish})
        EXPECT_EQ(RootFiles::Read(file).substr(0, header.size()), header) << file;
}

class LauncherRun : public ProgramRun {};

TEST_F(LauncherRun, TheFirstCdRomDriveRunsItsAutoplay) {
    // The spaces around the line breaks belong to the expected text and are compared exactly.
    const char* insert = "Please insert the Corvane CD \n to continue with Corvane \n Application Installation.";
    const struct {
        const char* what;
        int bitsPerPixel;
        bool autoplay;
        bool marker;
        bool cdInDrive;
        bool started;
        const char* box;
    } cases[] = {
        {"8 bits per pixel", 8, true, false, true, true, nullptr},
        {"4 bits per pixel", 4, true, false, true, false, nullptr},
        {"a marker of an earlier installation", 8, true, true, true, false, nullptr},
        {"a CD without autoplay.exe", 8, false, false, true, false, insert},
        {"no CD in the drive", 8, true, false, false, false, insert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::MachineConfig config = NtMachine();
        // One byte per pixel on the board; the display depth varies: at 8 bits autoplay starts, at
        // 4 it does not and no box appears.
        config.board.bytesPerPixel = 1;
        config.display.bitsPerPixel = c.bitsPerPixel;
        // D: is the CD-ROM drive, E: a fixed drive after it; whether a disc is in D: follows the
        // case.
        config.drives['D'] = sim::DriveConfig{DRIVE_CDROM, c.cdInDrive, "APPS", 0, 0};
        config.drives['E'] = sim::DriveConfig{DRIVE_FIXED, true, "DATA", 0, 0};
        NewMachine(config);
        // Without a disc, the whole D: folder is removed.
        if (!c.cdInDrive) fs::remove_all(files().D(""));
        if (c.autoplay && c.cdInDrive) files().Write(files().D("autoplay.exe"), "the application CD's program");
        // The built appslauncher.EXE is copied into C:\WINDOWS, replacing any copy from an earlier
        // case.
        fs::copy_file(std::string(SETUP_DIST_DIR) + "/WINDOWS/CORVANE/appslauncher.EXE",
                      files().C("WINDOWS/appslauncher.EXE"), fs::copy_options::overwrite_existing);
        // An empty cdmarker.cfg is enough: its presence alone stops autoplay from starting.
        if (c.marker) files().Write(files().C("Program Files/Corvane/cdmarker.cfg"), "");
        // Clears the record, so WasStarted sees only the starts of this case.
        PlatClearStartedPrograms();
        // The launcher exits with 1 in every case.
        EXPECT_EQ(Run("C:\\WINDOWS\\appslauncher.EXE"), 1u);
        EXPECT_EQ(WasStarted("D:\\autoplay.exe"), c.started);
        if (c.started) {
            EXPECT_STREQ(Started().back().commandLine, "\"D:\\autoplay.exe\"");
        }
        EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
}

} // namespace
