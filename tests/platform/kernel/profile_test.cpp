// Private profiles and WIN.INI with Windows' semantics.
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "child_process.h"
#include "machine_test.h"
#include "win32/kernel.h"

namespace {

// Test input that mixes a comment line, padded and quoted values, an empty value, a number with
// trailing letters, a line ending in LF alone, a blank line and a second section. Its exact bytes
// are compared against the file after a failed write.
const char kBoardIni[] =
    "; written by hand\r\n"
    "[Settings]\r\n"
    "  Name = Corvane Board  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Empty=\r\n"
    "Number=  42abc\r\n"
    "Negative=-5\n" // a line with LF only
    "\r\n"
    "[Other]\r\n"
    "Key=Value\r\n";

class Profile : public MachineTest {
protected:
    // Each test starts from a fresh BOARD.INI in the Windows directory. This is where the bare
    // name "board.ini" used by the tests is found.
    void SetUp() override {
        MachineTest::SetUp();
        Write(C("WINDOWS/BOARD.INI"), kBoardIni);
    }

    std::string Get(const char* section, const char* key, const char* def, DWORD size = 256, DWORD* count = nullptr,
                    const char* file = "board.ini") {
        // Four spare bytes and '#' filler make any byte the call leaves untouched show up. The
        // tests can then prove that terminators were really written.
        std::string buf(size + 4, '#');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file);
        if (count) *count = n;
        // Keeps all size bytes, including those past the first NUL, so list tests can inspect both
        // terminators.
        return buf.substr(0, size);
    }
    // A double-terminated list as its items.
    static std::vector<std::string> Items(const std::string& buf) {
        std::vector<std::string> items;
        // Stops at the first empty string, so an empty list yields no items.
        for (const char* p = buf.c_str(); *p; p += strlen(p) + 1) items.push_back(p);
        return items;
    }
    // Reads the raw bytes back, so writes can be checked for exact line endings and order.
    std::string Board() { return Read(C("WINDOWS/BOARD.INI")); }
};

TEST_F(Profile, ReadsValuesWithWindowsRules) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        DWORD size;
        const char* text;
        DWORD count;
    } cases[] = {
        {"settings", "NAME", "x", 64, "Corvane Board", 13},     // names ignore case, blanks trimmed
        {"Settings", "Quoted", "x", 64, "  spaced  ", 10},      // quotes go, what they hold stays
        {"Settings", "Empty", "dflt", 64, "", 0},               // present but empty: no default
        {"Settings", "Missing", "dflt  ", 64, "dflt", 4},       // the default loses trailing blanks
        {"Nowhere", "Name", nullptr, 64, "", 0},                // no default: empty
        {"Settings", "Name", "x", 5, "Corv", 4},                // cut to size - 1
        {"Other", "Key", "x", 2, "V", 1},
    };
    for (const Case& c : cases) {
        DWORD n = 0;
        // For example, "Name" with size 5 leaves room for "Corv" plus a NUL, and the count
        // excludes the NUL.
        std::string got = Get(c.section, c.key, c.def, c.size, &n);
        EXPECT_STREQ(got.c_str(), c.text) << c.section << "/" << c.key;
        EXPECT_EQ(n, c.count) << c.section << "/" << c.key;
    }
    // With no buffer nothing can be copied, so the count is 0.
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Name", "x", nullptr, 10, "board.ini"), 0u);
}

TEST_F(Profile, ListsSectionsAndKeysAsDoubleTerminatedLists) {
    DWORD n = 0;
    // A null section asks for the section names, and the default is then not used.
    std::string sections = Get(nullptr, nullptr, "ignored", 64, &n);
    EXPECT_EQ(Items(sections), (std::vector<std::string>{"Settings", "Other"}));
    // "Settings" is 8 characters plus a NUL, and "Other" is 5 plus a NUL, which gives 15. The byte
    // at index 15 is the closing terminator.
    EXPECT_EQ(n, 15u); // "Settings\0Other\0", the last terminator not counted
    EXPECT_EQ(sections[15], '\0');

    std::string keys = Get("SETTINGS", nullptr, nullptr, 64, &n);
    EXPECT_EQ(Items(keys), (std::vector<std::string>{"Name", "Quoted", "Empty", "Number", "Negative"}));
    // Cut: size - 2 characters and two terminators.
    std::string cut = Get("Settings", nullptr, nullptr, 8, &n);
    // Size 8 leaves 6 characters, "Name\0Q", then two NULs. The count is 6.
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(cut, std::string("Name\0Q\0\0", 8));
    // A missing section is an empty list.
    std::string none = Get("Nowhere", nullptr, nullptr, 8, &n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(none.substr(0, 2), std::string("\0\0", 2));
}

TEST_F(Profile, ReadsNumbers) {
    // Leading blanks are dropped and digits are read up to the first non-digit, so "  42abc" gives
    // 42.
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "Number", 7, "board.ini"), 42u);
    // A minus sign reads as no number (0), not as the default. A present but empty value also
    // gives 0; only a missing key or file falls back to 7.
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "Negative", 7, "board.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "Empty", 7, "board.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "Missing", 7, "board.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "Missing", 7, "nofile.ini"), 7u);
}

TEST_F(Profile, FirstOfTwoEqualSectionsAndKeysCounts) {
    Write(C("WINDOWS/TWICE.INI"), "[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\n");
    // "[A]" and "[a]" are one section, and "k" and "K" are one key. The first occurrence answers,
    // so the value is "1".
    EXPECT_EQ(Get("a", "k", "", 64, nullptr, "twice.ini").substr(0, 2), std::string("1\0", 2));
}

TEST_F(Profile, WritesChangeOnlyTheirLines) {
    ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "NAME", "New Board", "board.ini"));      // replace
    ASSERT_TRUE(WritePrivateProfileStringA("settings", "Added", "1", "board.ini"));             // new key
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Empty", nullptr, "board.ini"));         // remove key
    ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, "board.ini"));            // remove section
    ASSERT_TRUE(WritePrivateProfileStringA("Fresh", "k", "v", "board.ini"));                    // new section
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Missing", nullptr, "board.ini"));       // nothing to do
    // The replaced line keeps the file's own key spelling "Name", not the caller's "NAME". The
    // LF-only line comes back with CRLF. A new key goes after the section's last key, before its
    // blank line.
    EXPECT_EQ(Board(),
              "; written by hand\r\n"
              "[Settings]\r\n"
              "Name=New Board\r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Number=  42abc\r\n"
              "Negative=-5\r\n"
              "Added=1\r\n"
              "\r\n"
              "[Fresh]\r\n"
              "k=v\r\n");
}

TEST_F(Profile, CreatesTheFileInTheWindowsDirectory) {
    // A name with no folder is created in the Windows directory.
    ASSERT_TRUE(WritePrivateProfileStringA("Sec", "Key", "Value", "NEW.INI"));
    EXPECT_EQ(Read(C("WINDOWS/NEW.INI")), "[Sec]\r\nKey=Value\r\n");
    // Removing from a file that does not exist creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Sec", "Key", nullptr, "GONE.INI"));
    // Deleting a key or a section from a missing file still reports success.
    EXPECT_TRUE(WritePrivateProfileStringA("Sec", nullptr, nullptr, "GONE.INI"));
    struct stat st;
    EXPECT_NE(stat(C("WINDOWS/GONE.INI").c_str(), &st), 0);
}

TEST_F(Profile, PathsWithAFolderAreTakenAsTheyStand) {
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "C:\\setup.ini"));
    EXPECT_EQ(Read(C("setup.ini")), "[S]\r\nk=v\r\n");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS\\SYSTEM"));
    // A relative path with a folder resolves against the current directory set just above, not the
    // Windows directory.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "w", ".\\local.ini"));
    EXPECT_EQ(Read(C("WINDOWS/SYSTEM/local.ini")), "[S]\r\nk=w\r\n");
}

TEST_F(Profile, WritesThatCannotHappenFail) {
    // Cleared first, so the error code read next can only come from this call.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\NOFOLDER\\x.ini"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // Making the file read-only must make the write fail and leave the file byte-for-byte
    // unchanged.
    ASSERT_EQ(chmod(C("WINDOWS/BOARD.INI").c_str(), 0444), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Name", "v", "board.ini"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(Board(), kBoardIni);
    // A key without a section has nowhere to go, so the call fails.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "board.ini"));
}

TEST_F(Profile, SectionsAsWholes) {
    DWORD n = 0;
    std::string buf(128, '#');
    // Each entry is rebuilt as key=value with the outer blanks trimmed, but quotes are kept.
    n = GetPrivateProfileSectionA("settings", buf.data(), 128, "board.ini");
    EXPECT_EQ(Items(buf), (std::vector<std::string>{"Name=Corvane Board", "Quoted=\"  spaced  \"", "Empty=",
                                                    "Number=42abc", "Negative=-5"}));
    // The entries plus their NULs are 19+20+7+13+12 = 71. The final list terminator is not
    // counted.
    EXPECT_EQ(n, 71u);
    n = GetPrivateProfileSectionA("settings", buf.data(), 10, "board.ini");
    // With size 10, the list is cut to size - 2 = 8 characters, "Name=Cor", followed by two NULs.
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(buf.substr(0, 10), std::string("Name=Cor\0\0", 10));

    // The section's old lines are replaced in place, so the blank line and [Other] that follow it
    // stay. The text "B = 2" is stored exactly as given.
    ASSERT_TRUE(WritePrivateProfileSectionA("Settings", "A=1\0B = 2\0", "board.ini"));
    // A new section is appended after a blank line.
    ASSERT_TRUE(WritePrivateProfileSectionA("Added", "C=3\0", "board.ini"));
    EXPECT_EQ(Board(),
              "; written by hand\r\n"
              "[Settings]\r\n"
              "A=1\r\n"
              "B = 2\r\n"
              "\r\n"
              "[Other]\r\n"
              "Key=Value\r\n"
              "\r\n"
              "[Added]\r\n"
              "C=3\r\n");
    // Reading trims the blanks that were kept in the file, so the key "b" finds the value 2.
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "b", 0, "board.ini"), 2u);
    ASSERT_TRUE(WritePrivateProfileSectionA("Settings", nullptr, "board.ini"));
    // Null contents leave the section with nothing to read.
    EXPECT_EQ(GetPrivateProfileSectionA("Settings", buf.data(), 128, "board.ini"), 0u);
}

TEST_F(Profile, WinIniForms) {
    // The WIN.INI forms take no file name. This one creates WIN.INI in the Windows directory.
    ASSERT_TRUE(WriteProfileStringA("intl", "sLanguage", "deu"));
    EXPECT_EQ(Read(C("WINDOWS/WIN.INI")), "[intl]\r\nsLanguage=deu\r\n");
    char buf[16];
    EXPECT_EQ(GetProfileStringA("INTL", "slanguage", "ENU", buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "deu");
    EXPECT_EQ(GetProfileStringA("intl", "sCountry", "ENU", buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "ENU");
    ASSERT_TRUE(WriteProfileStringA("windows", "Beep", "12"));
    EXPECT_EQ(GetProfileIntA("Windows", "beep", 0), 12u);
    // An existing WIN.INI of another spelling is the same file.
    EXPECT_EQ(GetPrivateProfileIntA("windows", "Beep", 0, "win.ini"), 12u);
}

TEST_F(Profile, ChangesFromTwoProcessesAreAllKept) {
    constexpr int kEach = 40;
    Pipe go;
    // Each child waits for the parent's signal, then adds 40 keys of its own. Exit code 1 means
    // the signal never came, and 2 means a write failed.
    auto writeKeys = [&](const char* prefix) {
        if (!go.Receive()) return 1;
        for (int i = 0; i < kEach; ++i) {
            std::string key = prefix + std::to_string(i);
            if (!WritePrivateProfileStringA("Shared", key.c_str(), "1", "shared.ini")) return 2;
        }
        return 0;
    };
    pid_t a = ForkProcess();
    // `_exit` skips the exit handlers and stream flushes the child inherited from the parent.
    if (a == 0) _exit(writeKeys("a"));
    pid_t b = ForkProcess();
    if (b == 0) _exit(writeKeys("b"));
    ASSERT_TRUE(go.Send());
    // One Send for each child, so both start writing together.
    ASSERT_TRUE(go.Send());
    for (pid_t pid : {a, b}) {
        const int status = AwaitChild(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string buf(4096, '\0');
    GetPrivateProfileStringA("Shared", nullptr, "", buf.data(), (DWORD)buf.size(), "shared.ini");
    // 80 distinct keys are expected, so no write from either process was lost. At most 4 bytes per
    // name fits easily in 4096.
    EXPECT_EQ(Items(buf).size(), (size_t)(2 * kEach));
}

} // namespace
