// The installer's pieces in this process: the block copy, the free-space check, the
// registration steps, the background and the dialogs.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "lnk_reader.h"
#include "open_descriptors.h"
#include "picture_checks.h"
#include "plat/gdi.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "setup_fixture.h"
#include "szdd.h"
#include "win32/gdi.h"

namespace fs = std::filesystem;
using namespace setup;

namespace {

// Pieces adds nothing to SetupPieces, so each test uses that fixture's files, settings and
// machine.
class Pieces : public SetupPieces {};

// Four cases: a good copy, a missing source, a missing destination folder, and a destination on
// which every write fails. Each must return its own code.
TEST_F(Pieces, TheBlockCopyReportsEachFailureAndClosesEverything) {
    RootFiles f = files();
    std::string big(200000, 'b'); // more than three blocks
    f.Write(f.C("SRC.BIN"), big);
    fs::create_symlink("/dev/full", f.C("FULL.BIN")); // every write fails, as on a full disk
    const struct {
        const char* source;
        const char* destination;
        int result;
    } cases[] = {
        {"C:\\SRC.BIN", "C:\\DST.BIN", kCopied},
        {"C:\\NONE.BIN", "C:\\DST2.BIN", kCopyNoSource},
        {"C:\\SRC.BIN", "C:\\NOFOLDER\\DST.BIN", kCopyNoDestination},
        {"C:\\SRC.BIN", "C:\\FULL.BIN", kCopyNoDestination},
    };
    for (const auto& c : cases) {
        // Open descriptors are counted before and after each copy, so a handle left open on any
        // path, failing or not, shows up as a difference.
        int before = OpenDescriptors();
        EXPECT_EQ(BlockCopy(c.source, c.destination), c.result) << c.destination;
        EXPECT_EQ(OpenDescriptors(), before) << c.destination;
    }
    // Only the first case writes DST.BIN; its contents and time must match the source.
    EXPECT_EQ(RootFiles::Read(f.C("DST.BIN")), big);
    // File times keep 100 nanoseconds.
    auto difference = fs::last_write_time(f.C("DST.BIN")) - fs::last_write_time(f.C("SRC.BIN"));
    EXPECT_LT(std::chrono::abs(difference), std::chrono::nanoseconds(100));
    // A copy made between these two PlatFailAllocations calls must report kCopyNoMemory and must
    // leave no destination file behind.
    PlatFailAllocations(0, 1);
    EXPECT_EQ(BlockCopy("C:\\SRC.BIN", "C:\\DST3.BIN"), kCopyNoMemory);
    PlatFailAllocations(-1, 0);
    EXPECT_FALSE(RootFiles::Exists(f.C("DST3.BIN")));
}

// Compresses contents with szdd::Compress, passing `lost` through, and returns the bytes as a
// string so single bytes can be edited.
std::string Packed(const std::string& contents, char lost) {
    std::vector<uint8_t> bytes = szdd::Compress(reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), lost);
    return std::string(bytes.begin(), bytes.end());
}

// What the disk holds under a compressed name ends either installed byte for byte or with
// a box naming the damaged disk file, and nothing of it in the product folder: never a file
// expanded onto itself, never a copy left behind.
TEST_F(Pieces, CompressedFilesAreInstalledWholeOrNamedAsDamaged) {
    // The contents run past 300 bytes, so "cut short" and "the header only" remove real data.
    // lost(c) replaces byte 9, the header character the cases name, while edited(at, c) replaces
    // any byte.
    const std::string contents = "Cascade notes\r\n" + std::string(300, 'n') + "\r\nend\r\n";
    const std::string packed = Packed(contents, 'T');
    auto lost = [&](char c) { std::string p = packed; p[9] = c; return p; };
    auto edited = [&](size_t at, char c) { std::string p = packed; p[at] = c; return p; };
    const struct {
        const char* what;
        const char* file;      // in the script
        const char* diskName;  // on the disk
        std::string disk;
        const char* box;       // nullptr: installed
    } cases[] = {
        {"compressed", "NOTES.TXT", "NOTES.TX_", packed, nullptr},
        {"a header that keeps \"_\"", "NOTES.TXT", "NOTES.TX_", lost('_'), nullptr},
        {"a header that keeps another character", "NOTES.TXT", "NOTES.TX_", lost('Z'), nullptr},
        {"a four-character extension", "INDEX.HTML", "INDEX.HT_L", lost('M'), nullptr},
        {"a name that is its own compressed name", "DATA.BI_", "DATA.BI_", contents, nullptr},
        {"a damaged first byte", "NOTES.TXT", "NOTES.TX_", edited(0, 's'), "D:\\NOTES.TX_"},
        {"cut short", "NOTES.TXT", "NOTES.TX_", packed.substr(0, packed.size() - 3), "D:\\NOTES.TX_"},
        {"the header only", "NOTES.TXT", "NOTES.TX_", packed.substr(0, 14), "D:\\NOTES.TX_"},
        {"a wrong size", "NOTES.TXT", "NOTES.TX_", edited(10, (char)(packed[10] + 1)), "D:\\NOTES.TX_"},
        {"an unknown mode", "NOTES.TXT", "NOTES.TX_", edited(8, 'B'), "D:\\NOTES.TX_"},
        {"a four-character extension, damaged", "INDEX.HTML", "INDEX.HT_L", edited(0, 's'), "D:\\INDEX.HT_L"},
    };
    RootFiles f = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty product folder and an empty disk folder, so a file left
        // over from one case cannot pass the next.
        fs::remove_all(f.C("WINDOWS/CORVANE"));
        fs::remove_all(f.D(""));
        f.Write(f.D(c.diskName), c.disk);
        // The disk copy's time is moved 400 days back, so a copy stamped with the current time
        // fails the time check below.
        const auto diskTime = fs::last_write_time(f.D(c.diskName)) - std::chrono::hours(24 * 400);
        fs::last_write_time(f.D(c.diskName), diskTime);
        // The script names one file for folder 1; the file's name on the disk comes from the case.
        ParseScript(S().script, ("[Dirs]\r\n1=LUMETRA\r\n[Files]\r\nNotes," + std::string(c.file) + ",1,1,N\r\n").c_str());
        const UINT boxes = PlatUserMessageBoxCount();
        // For a damaged file the box is answered with Cancel and the confirmation with Yes, so the
        // copy loop ends unfinished.
        if (c.box) {
            PlatUserPushMessageBoxAnswer(IDCANCEL); // at the damaged file's box
            PlatUserPushMessageBoxAnswer(IDYES);    // cancelling, confirmed
        }
        const bool completed = RunCopyLoop();
        std::vector<std::string> left;
        // Everything left in the product folder: exactly the script's name when the file is
        // installed, and nothing when it is damaged.
        for (const auto& e : fs::directory_iterator(f.C("WINDOWS/CORVANE"))) left.push_back(e.path().filename().string());
        PlatMessageBoxRecord box{};
        if (!c.box) {
            EXPECT_TRUE(completed);
            EXPECT_EQ(left, std::vector<std::string>{c.file});
            EXPECT_EQ(RootFiles::Read(f.C(std::string("WINDOWS/CORVANE/") + c.file)), contents);
            // The installed file carries the disk copy's time (to 100 nanoseconds).
            auto difference = fs::last_write_time(f.C(std::string("WINDOWS/CORVANE/") + c.file)) - diskTime;
            EXPECT_LT(std::chrono::abs(difference), std::chrono::nanoseconds(100));
            // No box may appear after the count taken before the loop.
            EXPECT_FALSE(PlatUserGetMessageBox(boxes, &box)) << box.text;
        } else {
            EXPECT_FALSE(completed);
            EXPECT_EQ(left, std::vector<std::string>{}) << "nothing of the damaged file";
            ASSERT_TRUE(PlatUserGetMessageBox(boxes, &box));
            EXPECT_EQ(box.text, std::string("Unable to load corrupted file: ") + c.box);
            EXPECT_EQ(box.type & MB_TYPEMASK, (UINT)MB_RETRYCANCEL);
        }
    }
}

// A compressed copy that cannot be made in the product folder is an error: put in place at
// the next start it would never be expanded.
TEST_F(Pieces, ACompressedCopyThatCannotBeMadeIsAnError) {
    // A folder already holding the compressed name in the product folder blocks that copy, so the
    // install must stop with an error box rather than leave a rename for the next start.
    RootFiles f = files();
    f.Write(f.D("NOTES.TX_"), Packed("notes", 'T'));
    fs::create_directories(f.C("WINDOWS/CORVANE/NOTES.TX_"));
    ParseScript(S().script, "[Dirs]\r\n1=LUMETRA\r\n[Files]\r\nNotes,NOTES.TXT,1,1,N\r\n");
    const UINT boxes = PlatUserMessageBoxCount();
    PlatUserPushMessageBoxAnswer(IDCANCEL);
    PlatUserPushMessageBoxAnswer(IDYES);
    EXPECT_FALSE(RunCopyLoop());
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserGetMessageBox(boxes, &box));
    EXPECT_STREQ(box.text, "Unable to create destination file.\nTry again or cancel Cascade Setup.");
    char line[MAX_PATH];
    GetPrivateProfileStringA("rename", "C:\\WINDOWS\\CORVANE\\NOTES.TX_", "<none>", line, sizeof line, "wininit.ini");
    EXPECT_STREQ(line, "<none>");
}

// Trace: 1999 KB free is less than the 2000 KB needed; exactly 2000 KB is enough. 4 GB plus 1000
// KB is also enough, which only holds if the free space is not cut to 32 bits. The needed size is
// always reported in bytes, neededKb * 1024.
TEST_F(Pieces, FreeSpaceIsComputedIn64Bits) {
    const struct {
        ULONGLONG free;
        UINT neededKb;
        bool enough;
    } cases[] = {
        {1999ull * 1024, 2000, false},
        {2000ull * 1024, 2000, true},
        // 4 GB and 1000 KB: cut to 32 bits the product is 1000 KB.
        {(4ull << 30) + 1000 * 1024, 2000, true},
    };
    for (const auto& c : cases) {
        PlatSetDiskSpace('C', c.free, 8ull << 30);
        ULONGLONG needed = 0;
        EXPECT_EQ(EnoughFreeSpace(c.neededKb, &needed), c.enough) << c.free;
        EXPECT_EQ(needed, c.neededKb * 1024ull);
    }
}

// The resident program's entry leaves the load line whatever its folder or letter case, and the
// other entries stay in their order. A line too long for the buffer stays as it was.
TEST_F(Pieces, TheResidentProgramLeavesTheLoadLine) {
    const struct {
        std::string before, after;
    } cases[] = {
        {"a.exe C:\\WINDOWS\\CORVANE\\residentnt.EXE b.exe", "a.exe b.exe"},
        {"C:\\WINDOWS\\CORVANE\\RESIDENTNT.exe a.exe", "a.exe"},
        {"a.exe residentnt.exe", "a.exe"},
        {"a.exe b.exe", "a.exe b.exe"},
        // 300 bytes do not fit the 256-byte buffer: the value is not written back cut.
        {std::string(280, 'x') + " residentnt.EXE", std::string(280, 'x') + " residentnt.EXE"},
    };
    for (const auto& c : cases) {
        WriteProfileStringA("windows", "load", c.before.c_str());
        CleanWinIniLoad();
        char now[512];
        GetProfileStringA("windows", "load", "", now, sizeof now);
        EXPECT_EQ(now, c.after);
    }
}

// Handler keys named by a feature are removed. Zoom's class ID is a whole, well-formed one, so its
// CLSID key goes too, with its subkey. The empty and malformed values remove only their handler
// keys. Other shares Zoom's class but no feature names it, so it stays, and an unrelated CLSID key
// stays.
TEST_F(Pieces, EarlierHandlersGoWithTheirClassRegistrationOnly) {
    const std::string handlers = "Software\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\";
    const std::string zoomClass = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
    SetRegString(HKEY_LOCAL_MACHINE, handlers + "Mouse\\Shellex\\PropertySheetHandlers\\Zoom", nullptr, zoomClass);
    SetRegString(HKEY_CLASSES_ROOT, "CLSID\\" + zoomClass + "\\InprocServer32", nullptr, "pagezoom.DLL");
    SetRegString(HKEY_LOCAL_MACHINE, handlers + "Display\\Shellex\\PropertySheetHandlers\\Other", nullptr, zoomClass);
    // An empty value would name CLSID itself, a malformed one some other key.
    SetRegString(HKEY_LOCAL_MACHINE, handlers + "KeyBoard\\Shellex\\PropertySheetHandlers\\Stop Box", nullptr, "");
    SetRegString(HKEY_LOCAL_MACHINE, handlers + "Display\\Shellex\\PropertySheetHandlers\\Status", nullptr, "{abc}");
    SetRegString(HKEY_CLASSES_ROOT, "CLSID\\{abc}", nullptr, "kept");
    SetRegString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}", nullptr, "another class");

    Configuration& c = S().config;
    // The arrays are static, so the pointers stored in c.features stay valid for as long as the
    // configuration holds them.
    static char zoom[] = "Zoom,pagezoom.DLL", stop[] = "Stop Box,pagestop.DLL", status[] = "Status,pagestatus.DLL",
                nameless[] = ",nameless.DLL";
    c.features[0] = zoom;
    c.features[1] = stop;
    c.features[2] = status;
    c.features[3] = nameless; // names no handler key: the removal passes it over and ends
    c.featureCount = 4;
    RemoveOldHandlers();

    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, handlers + "Mouse\\Shellex\\PropertySheetHandlers\\Zoom"));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + zoomClass)) << "with its InprocServer32 subkey";
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, handlers + "Display\\Shellex\\PropertySheetHandlers\\Other"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, handlers + "KeyBoard\\Shellex\\PropertySheetHandlers\\Stop Box"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, handlers + "Display\\Shellex\\PropertySheetHandlers\\Status"));
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "CLSID\\{abc}", nullptr), "kept");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}", nullptr), "another class");
}

// With a Korean locale the Status feature is not written under its own name, but a "Bios Status"
// value names pagebiosstatus.DLL. The nameless feature writes no default value. Each file value is
// prefixed with the product folder.
TEST_F(Pieces, FarEastSystemsGetTheStatusPageThreeTimes) {
    PlatSetLocale(0x412); // Korean
    Configuration& c = S().config;
    CopyCut(c.hardwareInformation, sizeof c.hardwareInformation, "boardinfont.DLL");
    CopyCut(c.resolutionInformation, sizeof c.resolutionInformation, "NONE");
    static char status[] = "Status,pagestatus.DLL", zoom[] = "Zoom,pagezoom.DLL", nameless[] = ",nameless.DLL";
    c.features[0] = status;
    c.features[1] = zoom;
    c.features[2] = nameless;
    c.featureCount = 3;
    WriteRegistry();
    const std::string features = "SOFTWARE\\Corvane\\Cascade\\Features";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, features, nullptr), "<missing>") << "a nameless feature is no value";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, features, "Status"), "<missing>");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, features, "Zoom"), "C:\\WINDOWS\\CORVANE\\pagezoom.DLL");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, features, "Bios Status"), "C:\\WINDOWS\\CORVANE\\pagebiosstatus.DLL");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Cascade", "Resolution Data File"),
              "C:\\WINDOWS\\CORVANE\\NONE");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Cascade", "Hardware Information"),
              "C:\\WINDOWS\\CORVANE\\boardinfont.DLL");
}

TEST_F(Pieces, TheProgramGroupAndTheStartupShortcut) {
    SetupScript& script = S().script;
    const char* text = "[Files]\r\nResident,residentnt.EXE,1,1,N\r\n[Dirs]\r\n1=LUMETRA\r\n"
                       "[Application]\r\nDefPMGroup=LUMETRA.GRP,Lumetra\r\n[PM Info]\r\nresidentnt.EXE,Lumetra\r\n"
                       "other.exe /x,Other Program\r\nresidentnt.EXE,..\\..\\Outside\r\n";
    // The script lists one listed program, one unlisted program with arguments, and a second entry
    // whose name leads out of the group folder.
    ParseScript(script, text);
    // Without the shell folders there is no common programs folder, so no group is made;
    // installing them lets the same call succeed.
    EXPECT_FALSE(CreateProgramGroup()) << "no common programs folder";
    ASSERT_TRUE(machine_->InstallShellFolders());
    EXPECT_TRUE(CreateProgramGroup());
    RootFiles f = files();
    const std::string group = "WINDOWS/Profiles/All Users/Start Menu/Programs/Lumetra/";
    std::vector<std::string> links;
    for (const auto& e : fs::directory_iterator(f.C(group))) links.push_back(e.path().filename().string());
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"Lumetra.lnk", "Other Program.lnk"})) << "a name leading outside is refused";

    std::string bytes = RootFiles::Read(f.C(group + "Other Program.lnk"));
    tools::LinkFileContents other;
    std::string error;
    ASSERT_TRUE(tools::ReadLinkFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), other, error)) << error;
    // other.exe is not a script file, so it resolves under C:\WINDOWS. Its arguments are split
    // off, and it starts in the product folder.
    EXPECT_EQ(other.localBasePath, "C:\\WINDOWS\\other.exe") << "a program the script does not list";
    EXPECT_EQ(other.arguments, "/x");
    EXPECT_EQ(other.workingDirectory, "C:\\WINDOWS\\CORVANE\\");

    // Without a Startup folder the shortcut goes to the root of the current drive.
    CreateStartupShortcut();
    bytes = RootFiles::Read(f.C("WINDOWS/Profiles/Cascade/Start Menu/Programs/Startup/Lumetra.lnk"));
    tools::LinkFileContents startup;
    ASSERT_TRUE(tools::ReadLinkFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), startup, error)) << error;
    // The startup shortcut starts the program minimized without taking activation.
    EXPECT_EQ(startup.showCommand, (uint32_t)SW_SHOWMINNOACTIVE);
    HKEY key;
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                  KEY_ALL_ACCESS, &key);
    // Deleting the Startup value from Shell Folders leaves CreateStartupShortcut with no folder to
    // use.
    RegDeleteValueA(key, "Startup");
    RegCloseKey(key);
    CreateStartupShortcut();
    EXPECT_FALSE(RootFiles::Exists(f.C("Lumetra.lnk"))) << "without a Startup folder, no shortcut at the drive's root";
}

// The group is a folder of the common programs folder, refused as shortcut names are when it
// leads elsewhere: no group, and message 2 says so.
TEST_F(Pieces, AProgramGroupThatLeadsElsewhereIsRefused) {
    // Four groups are tried: an escape by "..", an absolute path, a name with a slash, and an
    // empty name. Each must make no group, nothing outside, and no shortcut straight in Programs.
    ASSERT_TRUE(machine_->InstallShellFolders());
    for (const char* group : {"..\\..\\..\\..\\..\\OUTSIDE", "C:\\OUTSIDE", "Sub/GRP", ""}) {
        SCOPED_TRACE(group);
        ParseScript(S().script, (std::string("[Application]\r\nDefPMGroup=LUMETRA.GRP,") + group +
                                 "\r\n[PM Info]\r\nresidentnt.EXE,Lumetra\r\n").c_str());
        EXPECT_FALSE(CreateProgramGroup());
        EXPECT_FALSE(RootFiles::Exists(files().C("OUTSIDE")));
        EXPECT_FALSE(RootFiles::Exists(files().C("WINDOWS/Profiles/All Users/Start Menu/Programs/Lumetra.lnk")));
    }
}

// The uninstall key is written only once REMOVENT.EXE exists, and its command is the program's
// full path in quotes.
TEST_F(Pieces, TheUninstallEntryNeedsItsProgram) {
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra IV";
    WriteUninstallEntry();
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, key));
    files().Write(files().C("WINDOWS/CORVANE/REMOVENT.EXE"), "remover");
    WriteUninstallEntry();
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "DisplayName"), "Lumetra IV");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "UninstallString"), "\"C:\\WINDOWS\\CORVANE\\REMOVENT.EXE\"");
}

// Trace of the bands: rows 0 to 4 are blue 255 and row 5 is 254, so each band of 5 rows is one
// step darker. Row 999 is in band 199, so its blue is 255 - 199 = 56.
TEST_F(Pieces, TheBackgroundFadesInBandsFromBlueToBlack) {
    PlatUserSetScreenSize(1024, 1000);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(8, 1000, 1, 32, nullptr); // true colour: the blues stay exact
    SelectObject(dc, bitmap);
    // Through the window procedure, as WM_ERASEBKGND reaches it.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 8, 1000, 0, 0, 0, nullptr);
    // WndProc answers 1 for WM_ERASEBKGND, meaning it erased the background itself.
    EXPECT_EQ(WndProc(window, WM_ERASEBKGND, (WPARAM)dc, 0), 1);
    const struct {
        int row;
        COLORREF colour;
    } rows[] = {{0, RGB(0, 0, 255)}, {4, RGB(0, 0, 255)}, {5, RGB(0, 0, 254)}, {999, RGB(0, 0, 56)}};
    for (const auto& r : rows) EXPECT_EQ(GetPixel(dc, 3, r.row), r.colour) << "row " << r.row;
    DestroyWindow(window);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// The background window as WinMain makes it, without the installation its WM_CREATE starts.
LRESULT CALLBACK BackgroundOnly(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE is answered here with 0, so WndProc never sees it and no installation starts;
    // every other message goes to WndProc.
    return message == WM_CREATE ? 0 : WndProc(window, message, wParam, lParam);
}

// Dispatches every queued message, paints included, until the queue is empty, so the screen holds
// what the windows drew.
void PaintPending() {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The main window and the welcome dialog drawn through GDI into the screen of a 1024 x 1000
// true-colour board: the gradient, the dialog's caption text and a button's frame are where
// the windows are.
TEST_F(Pieces, TheMainWindowAndTheWelcomeDialogLandOnTheScreen) {
    // A new machine whose board has 1000 rows and 4 bytes per pixel, to match the 1024 x 1000
    // screen set next.
    PlatUserReset();
    machine_.reset();
    sim::MachineConfig config = NtMachine();
    config.board.height = 1000;
    config.board.bytesPerPixel = 4;
    machine_ = std::make_unique<sim::Machine>(config);
    PlatUserSetScreenSize(1024, 1000);
    sim::Board& board = machine_->board();

    WNDCLASSA wc{};
    wc.lpfnWndProc = BackgroundOnly;
    wc.lpszClassName = "SetupBackgroundOnly";
    ASSERT_TRUE(RegisterClassA(&wc));
    // The background is made disabled and maximized with the setup title, as WinMain makes it.
    S().background = CreateWindowExA(0, wc.lpszClassName, S().title, WS_POPUP | WS_DISABLED | WS_MAXIMIZE, 0, 0,
                                     1024, 1000, 0, 0, 0, nullptr);
    ShowWindow(S().background, SW_SHOW);
    HWND dialog = CreateDialogParamA(S().instance, MAKEINTRESOURCEA(kDlgWelcome), S().background, WelcomeProc, 0);
    ASSERT_TRUE(dialog);
    ShowWindow(dialog, SW_SHOW);
    PaintPending();

    // The gradient, down to its last row, beside the dialog.
    EXPECT_EQ(board.ScreenPixel(5, 0), 0x0000FFu);
    // The last row has the band value worked out in the test above.
    EXPECT_EQ(board.ScreenPixel(5, 999), 0x000038u); // RGB(0, 0, 56)
    RECT d;
    GetWindowRect(dialog, &d);
    // The bands are horizontal, so the pixel just left of the dialog matches x = 5 on the same
    // row.
    EXPECT_EQ(board.ScreenPixel(d.left - 1, d.top + 40), board.ScreenPixel(5, d.top + 40)) << "the gradient up to the dialog";
    // The caption: its band begins inside the dialog's frame, and the row through the text
    // holds caption-text pixels among caption-coloured ones from the caption's left end on.
    auto rgb = [](COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); };
    const uint32_t text = rgb(GetSysColor(COLOR_CAPTIONTEXT)), caption = rgb(GetSysColor(COLOR_ACTIVECAPTION)),
                   face = rgb(GetSysColor(COLOR_3DFACE));
    // captionRow runs through the middle of the caption band, below the dialog frame.
    const int frame = GetSystemMetrics(SM_CXDLGFRAME), captionRow = d.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2;
    // The caption's first pixel sits just inside the frame, and the pixel above it is still
    // face-coloured frame.
    EXPECT_EQ(board.ScreenPixel(d.left + frame, d.top + frame), caption);
    EXPECT_EQ(board.ScreenPixel(d.left + frame, d.top + frame - 1), face);
    int textPixels = 0, captionPixels = 0;
    // Across the caption's first 80 pixels, every pixel must be text-coloured or caption-coloured,
    // with more than 4 of each.
    for (int x = d.left + frame; x < d.left + frame + 80; ++x) {
        textPixels += board.ScreenPixel(x, captionRow) == text;
        captionPixels += board.ScreenPixel(x, captionRow) == caption;
    }
    EXPECT_GT(textPixels, 4);
    EXPECT_GT(captionPixels, 4);
    EXPECT_EQ(textPixels + captionPixels, 80) << "nothing but the caption on its row";
    // The default button's frame: black all along its top and left edges, its highlight
    // inside, the dialog's face outside.
    RECT b;
    // The default button's window rectangle, whose edges are read from the board below.
    GetWindowRect(GetDlgItem(dialog, IDOK), &b);
    for (int x = b.left; x < b.right; ++x) EXPECT_EQ(board.ScreenPixel(x, b.top), 0x000000u) << "top edge at " << x;
    for (int y = b.top; y < b.bottom; ++y) EXPECT_EQ(board.ScreenPixel(b.left, y), 0x000000u) << "left edge at " << y;
    EXPECT_EQ(board.ScreenPixel(b.left + 1, b.top + 1), 0xFFFFFFu);
    EXPECT_EQ(board.ScreenPixel(b.left - 1, b.top), face);
    DestroyWindow(dialog);
    DestroyWindow(S().background);
    S().background = 0;
}

// Holds the action that LaterProc runs once the posted WM_APP arrives.
std::function<void()> g_later;

// Destroys its own window before running g_later, so the helper window is gone before the action
// looks for the active window; other messages go to DefWindowProcA.
LRESULT CALLBACK LaterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
    DestroyWindow(window);
    g_later();
    return 0;
}

// Runs `action` from the next message loop of this thread, such as the loop of a modal
// dialog about to open.
void Later(std::function<void()> action) {
    g_later = std::move(action);
    WNDCLASSA wc{};
    wc.lpfnWndProc = LaterProc;
    wc.lpszClassName = "SetupTestLater";
    // The result is ignored: a second Later call finds the class already registered and keeps
    // using it.
    RegisterClassA(&wc);
    // The helper window has no style, so it is never shown; its WM_APP waits in the queue until a
    // message loop dispatches it.
    PostMessageA(CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), WM_APP, 0, 0);
}

// The welcome dialog shows the board library's picture as a picture: where the dialog's text
// metrics put it, its white leaving the dialog's face and its drawing dark on that face, and
// all of it above the dialog's buttons and right of setup's own pictures.
TEST_F(Pieces, TheWelcomeDialogShowsTheBoardPictureAboveItsButtons) {
    PlatUserReset();
    machine_.reset();
    sim::MachineConfig config = NtMachine();
    config.board.bytesPerPixel = 4;
    machine_ = std::make_unique<sim::Machine>(config);
    PlatUserSetScreenSize(1024, 768);
    fs::create_directories(files().C("WINDOWS/CORVANE"));
    fs::copy_file(std::string(SETUP_DIST_DIR) + "/WINDOWS/CORVANE/boardinfont.DLL",
                  files().C("WINDOWS/CORVANE/boardinfont.DLL"));
    CopyCut(S().config.hardwareInformation, sizeof S().config.hardwareInformation,
            "C:\\WINDOWS\\CORVANE\\boardinfont.DLL");
    // The board library is loaded to read bitmap 501's size, which sets the expected height of the
    // picture.
    HMODULE library = LoadLibraryA(S().config.hardwareInformation);
    ASSERT_NE(library, 0u);
    HBITMAP bitmap = LoadBitmapA(library, MAKEINTRESOURCEA(501));
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
    DeleteObject(bitmap);

    Pixels shown;
    std::vector<std::string> problems;
    Later([&] {
        HWND dialog = GetActiveWindow();
        InvalidateRect(dialog, nullptr, TRUE);
        UpdateWindow(dialog);
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
        HDC dc = GetDC(dialog);
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        ReleaseDC(dialog, dc);
        // Worked example: 156 / 4 is 39 in integer division. With an average character width of 8,
        // the width is 312 - 16 - 64 = 232, and the corner is at x = 2 * 8 + 64 = 80, y = 3 text
        // heights.
        const int width = 156 / 4 * tm.tmAveCharWidth - 2 * tm.tmAveCharWidth - 64;
        POINT corner{2 * tm.tmAveCharWidth + 64, 3 * tm.tmHeight};
        ClientToScreen(dialog, &corner);
        // The height keeps the bitmap's aspect: the width times bmHeight over bmWidth, by MulDiv.
        const RECT picture{corner.x, corner.y, corner.x + width, corner.y + MulDiv(width, bm.bmHeight, bm.bmWidth)};
        const sim::Board& b = machine_->board();
        shown = Pixels::Read(picture.right - picture.left, picture.bottom - picture.top,
                             [&](int x, int y) { return b.ScreenPixel(picture.left + x, picture.top + y); });
        // Any child window whose rectangle meets the picture, and any of the three buttons whose
        // top is above the picture's bottom, is recorded as a problem.
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r, overlap;
            GetWindowRect(c, &r);
            if (IntersectRect(&overlap, &r, &picture)) problems.push_back("control " + std::to_string(GetDlgCtrlID(c)));
        }
        for (int button : {IDOK, (int)kCtlAboutButton, IDCANCEL}) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, button), &r);
            if (r.top < picture.bottom) problems.push_back("button " + std::to_string(button) + " above the picture's end");
        }
        // Clicking Cancel ends the dialog, so RunWelcomeDialog returns 0 and the checks run after
        // it.
        SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(RunWelcomeDialog(), 0);
    FreeLibrary(library);
    EXPECT_EQ(problems, std::vector<std::string>{}) << "under or beside the picture";
    ASSERT_GT(shown.w, 100);
    const COLORREF faceColour = GetSysColor(COLOR_3DFACE);
    const uint32_t face = uint32_t(GetRValue(faceColour)) << 16 | uint32_t(GetGValue(faceColour)) << 8 | GetBValue(faceColour);
    // More than a third of the picture's pixels must be the face colour, and the dark-pixel marks
    // must reach at least 8.
    EXPECT_GT(std::count(shown.px.begin(), shown.px.end(), face), (long)shown.px.size() / 3) << "the face shows through";
    EXPECT_GE(Marks(shown, [](uint32_t c) { return Luminance(c) < 90; }, 4), 8) << "a drawing dark on the face";
}

// Codes 2 and 126 give the same missing-file text. Code 5 has no text of its own, so it gets the
// general message with its number. Every box has the same caption and the exclamation icon.
TEST_F(Pieces, LibraryLoadErrorsByCode) {
    const struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {2, "Cascade Setup cannot find the boardinfont.DLL file."},
        {126, "Cascade Setup cannot find the boardinfont.DLL file."},
        {11, "Unable to load corrupted file: boardinfont.DLL"},
        {31, "Unable to load 16 bit library: boardinfont.DLL"},
        {1157, "Cascade Setup is operational only\nwhen a Cascade board is in use.  Please be sure\nthat the Cascade "
               "is properly installed before\nusing Cascade Setup."},
        {5, "Unable to load library boardinfont.DLL.  Error Number : 5."},
    };
    for (const auto& c : cases) {
        UINT before = PlatUserMessageBoxCount();
        ShowLibraryLoadError("boardinfont.DLL", c.code);
        PlatMessageBoxRecord box;
        ASSERT_TRUE(PlatUserGetMessageBox(before, &box));
        EXPECT_STREQ(box.text, c.text) << c.code;
        EXPECT_STREQ(box.caption, "Cascade Setup");
        EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
    }
}

TEST_F(Pieces, TheInsertDiskDialogWantsAFolder) {
    CopyCut(S().sourceFolder, sizeof S().sourceFolder, "D:\\");
    // The lParam text is the disk's description, which the dialog shows in its disk text control.
    HWND dialog = CreateDialogParamA(S().instance, MAKEINTRESOURCEA(kDlgInsertDisk), 0, InsertDiskDlgProc,
                                     (LPARAM) "Cascade Setup Disk (pagezoom.DLL)");
    ASSERT_NE(dialog, 0u);
    char text[256];
    GetDlgItemTextA(dialog, kCtlDiskText, text, sizeof text);
    EXPECT_STREQ(text, "Cascade Setup Disk (pagezoom.DLL)");
    GetDlgItemTextA(dialog, kCtlDiskHeading, text, sizeof text);
    EXPECT_STREQ(text, "SETUP needs the following disk:");
    HWND ok = GetDlgItem(dialog, IDOK);
    EXPECT_TRUE(IsWindowEnabled(ok));
    // Emptying the folder field disables OK, and typing into it enables OK again.
    SetDlgItemTextA(dialog, kCtlSourceFolder, "");
    EXPECT_FALSE(IsWindowEnabled(ok));
    SetFocus(GetDlgItem(dialog, kCtlSourceFolder));
    PlatUserTypeText("E:");
    // Typed keys are translated, so the edit control receives WM_CHAR and its change notifications
    // run before OK is checked.
    for (MSG msg; PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_TRUE(IsWindowEnabled(ok));
    EXPECT_GE(PlatUserBeepCount(), 1u);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    // "E:" is stored with a backslash added.
    EXPECT_STREQ(S().sourceFolder, "E:\\") << "the folder takes a trailing backslash";
    DestroyWindow(dialog);
}

} // namespace
