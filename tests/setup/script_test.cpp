// The configuration file, the setup script and the names the copy loop looks for.
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "plat/machine.h"
#include "setup_fixture.h"
#include "szdd.h"

namespace fs = std::filesystem;
using namespace setup;

namespace {

// Copies `in` into a MAX_PATH buffer that QueryScript both reads and overwrites, and returns
// whatever the buffer holds afterwards, so a query that writes nothing hands back the input
// unchanged; the LONG answer goes to `result` only when asked for.
std::string Query(SetupScript& s, int selector, int argument, const std::string& in = "", LONG* result = nullptr) {
    char buffer[MAX_PATH];
    // strncpy leaves no terminator when `in` fills the buffer, so the last byte is set to zero by
    // hand; longer inputs are cut to MAX_PATH - 1 characters.
    strncpy(buffer, in.c_str(), sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    LONG r = QueryScript(s, selector, argument, buffer, sizeof buffer);
    if (result) *result = r;
    return buffer;
}

// A script from lines joined with CR LF.
std::string Crlf(std::initializer_list<const char*> lines) {
    std::string text;
    // Every line, the last included, gets its CR LF, so the parser never sees a line cut short by
    // the end of the text.
    for (const char* l : lines) text += std::string(l) + "\r\n";
    return text;
}

// The last extension character is replaced by `c`, and a short or missing extension is padded to
// three with it: "FILE.E" with '#' gives "FILE.E##", "FILE" gives "FILE.###". Dots in a folder
// part such as "C:\A.B\" do not count as the extension.
TEST(Names, CompressedAndTemporaryNames) {
    const struct {
        const char* name;
        char c;
        const char* expected;
    } cases[] = {
        {"FILE.EXT", '_', "FILE.EX_"},  {"FILE.EX", '_', "FILE.EX_"},   {"FILE.E", '_', "FILE.E__"},
        {"FILE.", '_', "FILE.___"},     {"FILE", '_', "FILE.___"},      {"FILE.EXT", '#', "FILE.EX#"},
        {"FILE.E", '#', "FILE.E##"},    {"FILE", '#', "FILE.###"},      {"TOOL.EXE", 'X', "TOOL.EXX"},
        {"C:\\A.B\\FILE", '#', "C:\\A.B\\FILE.###"}, {"D:FILE.TXT", '_', "D:FILE.TX_"},
    };
    for (const auto& c : cases) {
        char out[MAX_PATH];
        SubstitutedName(c.name, c.c, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.name;
    }
}

// Every file the compressor makes is one the copy loop looks for: both take the extension
// from the last ".".
TEST(Names, TheCompressorNamesFilesAsSetupLooksForThem) {
    const struct {
        const char* name;
        const char* compressed;
        char lost;
    } cases[] = {
        {"page.v2.DLL", "page.v2.DL_", 'L'}, {"INDEX.HTML", "INDEX.HT_L", 'M'}, {"NOTES.TXT", "NOTES.TX_", 'T'},
        {"a.b.c", "a.b.c__", 0},             {"FILE", "FILE.___", 0},           {"v1.0.E", "v1.0.E__", 0},
    };
    for (const auto& c : cases) {
        // `lost` starts at 1 so that each expected 0 proves CompressedName wrote it rather than
        // leaving it.
        char lost = 1, setupName[MAX_PATH];
        // `lost` is the extension character the '_' replaced ('L' of "DLL"), or 0 when the '_'
        // only padded, as in "a.b.c" giving "a.b.c__".
        EXPECT_EQ(szdd::CompressedName(c.name, lost), c.compressed) << c.name;
        EXPECT_EQ(lost, c.lost) << c.name;
        // The same name run through SubstitutedName with '_' must give the compressor's name.
        SubstitutedName(c.name, '_', setupName, sizeof setupName);
        EXPECT_STREQ(setupName, c.compressed) << c.name;
    }
}

// Each Parse builds a fresh SetupScript, so a test may parse several texts without tables carrying
// over. Going by the destinations test below, the three folders set before parsing are where
// SYSTEM, WINDOWS and folder-1 files go.
class Script : public ::testing::Test {
protected:
    void Parse(const std::string& text) {
        script_ = std::make_unique<SetupScript>();
        script_->destinations = ScriptFolders{"C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS", "C:\\WINDOWS\\CORVANE\\"};
        ParseScript(*script_, text.c_str());
    }
    SetupScript& s() { return *script_; }
    std::unique_ptr<SetupScript> script_;
};

TEST_F(Script, SectionsRecordsAndQueries) {
    // Values are trimmed of surrounding blanks, and section names match in any case ("[files]").
    // "[Unknown]" lines are ignored, as are a Files line of four fields, a PM Info line with no
    // comma and everything after "[End]".
    Parse(Crlf({"; a comment", "[application]", "  AppName = Lumetra  ", "DefPMGroup=LUMETRA.GRP, Lumetra",
                "OldDefPMGroup=no comma", "SpaceNeeded=8000kb", "[Disks]", "1=Cascade Disk (D:)", "[Dirs]",
                "1=LUMETRA", "2=SYSTEM", "3=ROOT", "3=WINDOWS", "4=ELSEWHERE", "[Unknown]", "x,a.dll,1,1,Y", "[files]",
                "\tLumetra hooks , hookfilter.DLL , 1 , 1 , y", "Status,pagestatus.DLL,2,1,N",
                "Tool,tool.exe,3,1,yes, with a comma", "Root,root.ini,9,1,Y", "short,line,1,1",
                "[PM Info]", "residentnt.EXE,Lumetra", "NOTEPAD.EXE CORVANE\\READ_ME.TXT,Read Me,notepad.exe,2",
                "tool.exe,Tool,,7", "nocomma", "[End]", "[Files]", "after,end.DLL,1,1,N"}));
    EXPECT_EQ(Query(s(), kAppName, 0), "Lumetra");
    EXPECT_EQ(Query(s(), kGroupName, 0), "Lumetra");
    EXPECT_EQ(Query(s(), kGroupFile, 0), "LUMETRA.GRP");
    EXPECT_EQ(Query(s(), kOldGroupName, 0), "") << "a group value without a comma is skipped";
    // "8000kb" reads as its leading number.
    EXPECT_EQ(QueryScript(s(), kSpaceNeeded, 0, nullptr, 0), 8000);

    // Of the Files lines only hookfilter, pagestatus, tool and root have five fields before
    // "[End]".
    ASSERT_EQ(QueryScript(s(), kFileCount, 0, nullptr, 0), 4) << "five fields; nothing after [End]";
    EXPECT_EQ(Query(s(), kFileName, 0), "hookfilter.DLL");
    EXPECT_EQ(Query(s(), kFileDescription, 0), "Lumetra hooks");
    // "y", "yes" and "Y" all give 1; "N" gives 0.
    const int flags[] = {1, 0, 1, 1}; // y, N, yes, Y
    for (int i = 0; i < 4; ++i) EXPECT_EQ(QueryScript(s(), kFileFlag, i, nullptr, 0), flags[i]) << i;
    LONG r;
    // File 2 (tool.exe) sits in folder 3, which [Dirs] names twice; the later name wins, and the
    // LONG answer is the folder number.
    EXPECT_EQ(Query(s(), kFileFolder, 2, "", &r), "WINDOWS") << "the later of two folders numbered 3";
    EXPECT_EQ(r, 3);
    EXPECT_EQ(QueryScript(s(), kFolderIndexOf, 3, nullptr, 0), 3);
    // No folder 7 in [Dirs] gives -1.
    EXPECT_EQ(QueryScript(s(), kFolderIndexOf, 7, nullptr, 0), -1);
    EXPECT_EQ(Query(s(), kFileDisk, 0, "", &r), "Cascade Disk (D:)");
    EXPECT_EQ(r, 1);
    // File names are matched in any case.
    EXPECT_EQ(QueryScript(s(), kFileIndexOf, 0, const_cast<char*>("PAGESTATUS.dll"), 16), 1);
    EXPECT_EQ(QueryScript(s(), kFolderIndexOfFile, 0, const_cast<char*>("pagestatus.dll"), 16), 1);

    // Destinations: symbolic folders, unknown numbers and names go to the Windows folder.
    const struct {
        const char* file;
        const char* folder;
        LONG index;
    } destinations[] = {
        {"hookfilter.DLL", "C:\\WINDOWS\\CORVANE\\", 0}, {"pagestatus.DLL", "C:\\WINDOWS\\SYSTEM", 1},
        {"tool.exe", "C:\\WINDOWS", 2},                  {"root.ini", "C:\\WINDOWS", 3},
        {"missing.dll", "", -1},
    };
    for (const auto& d : destinations) {
        EXPECT_EQ(Query(s(), kDestinationOf, 0, d.file, &r), d.folder) << d.file;
        EXPECT_EQ(r, d.index) << d.file;
    }

    ASSERT_EQ(QueryScript(s(), kProgramCount, 0, nullptr, 0), 3) << "a line without a comma is skipped";
    EXPECT_EQ(Query(s(), kProgram, 1, "", &r), "NOTEPAD.EXE CORVANE\\READ_ME.TXT");
    EXPECT_EQ(r, -1) << "NOTEPAD.EXE is no file of the script";
    EXPECT_EQ(Query(s(), kProgram, 2, "", &r), "tool.exe");
    EXPECT_EQ(r, 3) << "the folder index of tool.exe";
    EXPECT_EQ(Query(s(), kProgramIcon, 1, "", &r), "notepad.exe");
    // The low word is the folder number of the icon file, -1 when it is not in the script; the
    // high word is the icon index. An absent or empty icon field takes the program itself:
    // tool.exe gives MAKELONG(3, 7).
    EXPECT_EQ(r, MAKELONG(-1, 2));
    EXPECT_EQ(Query(s(), kProgramIcon, 0, "", &r), "residentnt.EXE") << "no icon file: the program";
    EXPECT_EQ(r, MAKELONG(-1, 0));
    EXPECT_EQ(Query(s(), kProgramIcon, 2, "", &r), "tool.exe");
    EXPECT_EQ(r, MAKELONG(3, 7));
}

// Scripts are saved with CR LF, LF or CR line ends, or a mixture: each ends one line, and a
// CR LF pair ends one line, not two.
TEST_F(Script, EveryLineEndEndsALine) {
    // The blank line must be skipped and the line after "[End]" ignored.
    const char* const lines[] = {"[Dirs]", "1=LUMETRA", "[Files]", "Hooks,hookfilter.DLL,1,1,N", "",
                                 "Zoom,pagezoom.DLL,1,1,Y", "[End]", "Late,late.DLL,1,1,N"};
    const struct {
        const char* what;
        const char* ends[2]; // taken in turn after each line
    } cases[] = {
        {"CR LF", {"\r\n", "\r\n"}}, {"LF", {"\n", "\n"}},          {"CR", {"\r", "\r"}},
        {"LF and CR", {"\n", "\r"}},  {"CR LF and LF", {"\r\n", "\n"}}, {"CR and CR LF", {"\r", "\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        // Line i takes ends[i % 2]; "CR and CR LF" thus puts a lone CR right before a CR LF, the
        // case where a CR LF could be misread as two ends.
        for (size_t i = 0; i < std::size(lines); ++i) text += std::string(lines[i]) + c.ends[i % 2];
        Parse(text);
        EXPECT_EQ(Query(s(), kFolderName, 0), "LUMETRA") << "the line after a line end starts at its first character";
        ASSERT_EQ(QueryScript(s(), kFileCount, 0, nullptr, 0), 2);
        EXPECT_EQ(Query(s(), kFileName, 0), "hookfilter.DLL");
        EXPECT_EQ(Query(s(), kFileName, 1), "pagezoom.DLL");
        EXPECT_EQ(QueryScript(s(), kFileFlag, 1, nullptr, 0), 1);
        EXPECT_EQ(Query(s(), kDestinationOf, 0, "pagezoom.DLL"), "C:\\WINDOWS\\CORVANE\\");
    }
}

TEST_F(Script, FileNamesThatLeadElsewhereAreRefused) {
    // Refused are names with a backslash, a drive colon, a '/', a "..", no characters at all, or
    // more characters than the field holds; only g survives.
    Parse(Crlf({"[Files]", "a,..\\evil.dll,1,1,N", "b,sub\\x.dll,1,1,N", "c,C:x.dll,1,1,N", "d,a/b.dll,1,1,N",
                "e,..dll,1,1,N", "f,,1,1,N", "g,pageresolution.DLL,1,1,N",
                "h,a-name-longer-than-the-file-name-field-of-sixty-three-characters.DLL,1,1,N"}));
    ASSERT_EQ(QueryScript(s(), kFileCount, 0, nullptr, 0), 1);
    EXPECT_EQ(Query(s(), kFileName, 0), "pageresolution.DLL") << "our long names fit whole";
}

class ScriptFile : public SetupPieces {};

TEST_F(ScriptFile, OnlyTheFirst10240BytesAreRead) {
    const std::string header = "[Files]\r\n";
    auto line = [](int k) {
        char text[80];
        snprintf(text, sizeof text, "F%03d,f%03d.dll,1,1,Y%s\r\n", k, k, std::string(40, 'x').c_str());
        return std::string(text);
    };
    std::string text = header;
    for (int k = 0; text.size() < 12000; ++k) text += line(k);
    const size_t length = line(0).size();
    // Each line is 61 bytes ("F000,f000.dll,1,1,Y", 40 'x', CR LF). With the 10240 bytes of the
    // test's name, (10240 - 9) / 61 gives 167 whole lines and 44 bytes of a 168th line.
    const size_t whole = (kScriptBytes - header.size()) / length, rest = (kScriptBytes - header.size()) % length;
    // 'Y' is at offset 18, so 44 bytes of the cut line keep its flag and all five fields.
    ASSERT_GT(rest, line(0).find('Y')) << "the cut falls inside the fifth field";
    files().Write(files().C("SCRIPT.INF"), text);
    auto script = std::make_unique<SetupScript>();
    char name[MAX_PATH] = "C:\\SCRIPT.INF";
    ASSERT_EQ(QueryScript(*script, kLoadScript, 0, name, sizeof name), kScriptLoaded);
    // 167 whole lines plus the cut one give 168 files, the last named "f167.dll".
    EXPECT_EQ(QueryScript(*script, kFileCount, 0, nullptr, 0), (LONG)whole + 1) << "the cut line still counts";
    char last[16];
    snprintf(last, sizeof last, "f%03zu.dll", whole);
    EXPECT_EQ(Query(*script, kFileName, (int)whole), last);
    char missing[MAX_PATH] = "C:\\NONE.INF";
    EXPECT_EQ(QueryScript(*script, kLoadScript, 0, missing, sizeof missing), kScriptCannotOpen);
}

TEST_F(Script, TablesStopWhenFullAndLongLinesAreSkipped) {
    std::string text = "[Disks]\r\n";
    // Twelve disks are offered; the table keeps the first ten, so index 9 is "disk 9".
    for (int i = 0; i < 12; ++i) text += std::to_string(i) + "=disk " + std::to_string(i) + "\r\n";
    // The file line runs past 140 characters and is skipped whole, not cut.
    text += "[Files]\r\n" + std::string("long,") + std::string(140, 'x') + ".dll,1,1,N\r\n";
    Parse(text);
    EXPECT_EQ(QueryScript(s(), kDiskCount, 0, nullptr, 0), 10);
    EXPECT_EQ(Query(s(), kDiskLabel, 9), "disk 9");
    EXPECT_EQ(QueryScript(s(), kFileCount, 0, nullptr, 0), 0);
}

TEST(WindowsVersion, TheConfiguredVersionIsTheNewestAccepted) {
    const struct {
        const char* configured;
        BYTE major, minor;
        bool accepted;
    } cases[] = {
        {"4.0", 4, 0, true},  {"4.0", 4, 10, false}, {"4.0", 3, 95, true},
        {"3.10", 4, 0, false}, {"3.10", 3, 10, true}, {"4.10", 4, 10, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsVersionAccepted(MAKEWORD(c.major, c.minor), c.configured), c.accepted)
            << c.configured << " running " << (int)c.major << "." << (int)c.minor;
}

class Config : public SetupPieces {
protected:
    void WriteConfig(const std::string& text) {
        // SetupPieces points configPath at D:\LUMETRA.CFG, so this file is the one
        // ReadConfiguration reads.
        files().Write(files().D("LUMETRA.CFG"), text);
        ReadConfiguration();
    }
};

TEST_F(Config, ValuesListsAndDefaults) {
    WriteConfig("[QX Feature Set]\r\nBoard Name=Cascade\r\n[Cascade]\r\nHardware Information=boardinfont.DLL\r\n"
                "Feature 0=Zoom,pagezoom.DLL\r\nFeature 1=Stop Box,pagestop.DLL\r\nFeature 3=Late,late.DLL\r\n"
                "ExecApp 1=not.exe\r\n");
    const setup::Configuration& c = S().config;
    EXPECT_STREQ(c.windowsVersion, "3.10");
    EXPECT_EQ(c.spaceNeededKb, 2000u);
    EXPECT_STREQ(c.scriptName, "NONE");
    EXPECT_STREQ(c.setupName, "Cascade") << "the board name";
    EXPECT_STREQ(c.hardwareInformation, "boardinfont.DLL");
    EXPECT_STREQ(c.syncLibrary, "NONE");
    ASSERT_EQ(c.featureCount, 2u) << "up to the first missing key";
    EXPECT_STREQ(c.features[1], "Stop Box,pagestop.DLL");
    EXPECT_EQ(c.execAppCount, 0u) << "no ExecApp 0, no programs";
}

TEST_F(Config, FeaturesStopAtFifteenAndAtTheFullBuffer) {
    std::string text = "[QX Feature Set]\r\nBoard Name=B\r\n[B]\r\n";
    // Twenty features are offered and the count stops at fifteen.
    for (int i = 0; i < 20; ++i) text += "Feature " + std::to_string(i) + "=F" + std::to_string(i) + ",f.DLL\r\n";
    WriteConfig(text);
    EXPECT_EQ(S().config.featureCount, 15u);
    text = "[QX Feature Set]\r\nBoard Name=B\r\n[B]\r\n";
    for (int i = 0; i < 10; ++i)
        text += "Feature " + std::to_string(i) + "=Feature" + std::to_string(i) + "," + std::string(90, 'x') + ".DLL\r\n";
    WriteConfig(text);
    EXPECT_EQ(S().config.featureCount, 5u) << "six values of 104 bytes do not fit 600: the cut one is not kept";
}

TEST_F(Config, TheBoardNameFromTheOutsideLibraryWhenTheFileHasNone) {
    // The file names no board here, so without the library the board name stays "NONE".
    WriteConfig("[QX Feature Set]\r\nSetup Name=Installer\r\n");
    EXPECT_STREQ(S().config.boardName, "NONE") << "without lumetraini.dll";
    // Once the library is in the system folder, the Derived Board value becomes both the board and
    // the setup name.
    fs::copy_file(SETUP_LUMETRAINI_FILE, files().C("WINDOWS/SYSTEM/lumetraini.dll"));
    WriteConfig("[QX Feature Set]\r\nDerived Board=Halcyon\r\n");
    EXPECT_STREQ(S().config.boardName, "Halcyon");
    EXPECT_STREQ(S().config.setupName, "Halcyon");
}

TEST_F(Config, TheScriptNameFollowsTheLanguage) {
    WriteConfig("[QX Setup Disk]\r\nSetup File=LUMETRA.INF\r\nJPN/M Setup File=JPNM.INF\r\n");
    const struct {
        const char* language;
        const char* font; // nullptr: no WIFEMAN.INI
        bool landeploy;
        const char* expected;
    } cases[] = {
        {"ENU", nullptr, false, "LUMETRA.INF"}, {"jpn", "OTHER.FON", false, "JPNM.INF"},
        {"JPN", nullptr, false, "LUMETRA.INF"}, // PS55DEF.FON: the I key, which is absent
        {"JPN", "OTHER.FON", true, "LANDEPLOY.INF"},
    };
    for (const auto& c : cases) {
        WriteProfileStringA("intl", "sLanguage", c.language);
        // WIFEMAN.INI is removed each round, so a font package from an earlier case cannot reach a
        // case that expects none.
        fs::remove(files().C("WINDOWS/WIFEMAN.INI"));
        if (c.font) WritePrivateProfileStringA("DefaultFont", "FontPackage", c.font, "WIFEMAN.INI");
        // With landeploy set, the name is "LANDEPLOY.INF" whatever the language and font.
        S().landeploy = c.landeploy;
        char name[120];
        ScriptName(name, sizeof name);
        EXPECT_STREQ(name, c.expected) << c.language << " " << (c.font ? c.font : "-");
    }
}

TEST_F(Config, TheProductFolderFromTheBoardKey) {
    const std::string key = "SOFTWARE\\Corvane\\Cascade";
    const struct {
        std::string value; // "" : no value
        const char* product;
    } cases[] = {
        {"", "C:\\WINDOWS\\CORVANE\\"},
        {"D:\\Lumetra", "D:\\Lumetra\\"},
        {"D:\\Lumetra\\", "D:\\Lumetra\\"},
        {std::string(143, 'p'), nullptr}, // the longest value that fits: 144 characters with "\"
        {std::string(144, 'p'), "C:\\WINDOWS\\CORVANE\\"},
    };
    for (const auto& c : cases) {
        if (!c.value.empty()) SetRegString(HKEY_LOCAL_MACHINE, key, "Lumetra Directory", c.value);
        ChooseFolders();
        // A null `product` means the value itself plus a closing backslash: 143 characters become
        // 144, which fit; 144 would need 145 and fall back.
        std::string expected = c.product ? c.product : c.value + "\\";
        EXPECT_EQ(S().productFolder, expected) << c.value.size();
        EXPECT_STREQ(S().fixedProductFolder, "C:\\WINDOWS\\CORVANE\\");
    }
}

} // namespace
