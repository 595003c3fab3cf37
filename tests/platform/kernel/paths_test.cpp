// The machine root, Windows path mapping and the Windows directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine_root.h"
#include "plat/machine.h"
#include "win32/kernel.h"

namespace {

namespace fs = std::filesystem;

// Each test sets the machine root to a fresh temporary folder and clears it again in TearDown, so
// mapped paths begin with that folder's path.
class PathMapping : public ::testing::Test {
protected:
    void SetUp() override {
        PlatSetMachineRoot(root_.path().c_str());
        fs::create_directories(root_.c("Program Files/Cascade"));
        std::ofstream(root_.c("Program Files/Cascade/Data.TXT")) << "x";
        std::ofstream(root_.c("WINDOWS/SYSTEM/Vx4.Drv")) << "x";
    }
    void TearDown() override { PlatSetMachineRoot(nullptr); }

    // The mapped path relative to the root, or "FAIL".
    std::string Map(const char* win, size_t size = 4096) {
        std::string out(size, '\0');
        if (!PlatMapPath(win, out.data(), size)) return "FAIL";
        // The buffer starts as all NULs, so strlen finds the end of what PlatMapPath wrote and the
        // resize drops the unused tail.
        out.resize(strlen(out.c_str()));
        // Only a result that starts with the root loses that prefix; the Linux path case comes
        // back whole.
        if (out.compare(0, root_.path().size(), root_.path()) == 0) return out.substr(root_.path().size());
        return out;
    }

    TempMachineRoot root_;
};

TEST_F(PathMapping, ResolvesExistingComponentsIgnoringCase) {
    struct Case {
        const char* win;
        const char* linux;
    } cases[] = {
        {"C:\\WINDOWS\\SYSTEM", "/c/WINDOWS/SYSTEM"},
        {"c:\\windows\\system\\", "/c/WINDOWS/SYSTEM"},
        {"C:\\windows\\system\\VX4.DRV", "/c/WINDOWS/SYSTEM/Vx4.Drv"},
        {"C:/program files/CASCADE/data.txt", "/c/Program Files/Cascade/Data.TXT"},
        {"C:\\PROGRAM FILES\\cascade/DATA.txt", "/c/Program Files/Cascade/Data.TXT"},
        // Missing parts keep their spelling, past the last one that exists.
        {"C:\\Windows\\NewDir\\File.Ini", "/c/WINDOWS/NewDir/File.Ini"},
        {"C:\\windows\\system\\New.Cfg", "/c/WINDOWS/SYSTEM/New.Cfg"},
        // Relative paths start at C:\.
        {"windows\\system", "/c/WINDOWS/SYSTEM"},
        {"\\Program Files", "/c/Program Files"},
        {"C:\\", "/c"},
        {"C:\\WINDOWS\\..\\program files\\.\\cascade", "/c/Program Files/Cascade"},
        // A Linux path stands as it is.
        {"/usr/lib/x.so", "/usr/lib/x.so"},
    };
    // Streaming c.win names the failing input in the message.
    for (const Case& c : cases) EXPECT_EQ(Map(c.win), c.linux) << c.win;
}

// D: maps only once the root holds a "d" folder; after that its names are matched without regard
// to case, as on C:.
TEST_F(PathMapping, OtherDrivesExistOnlyWhenTheirFolderDoes) {
    EXPECT_EQ(Map("D:\\SETUP.EXE"), "FAIL");
    fs::create_directories(root_.path() + "/d/Lumetra");
    std::ofstream(root_.path() + "/d/SETUP.EXE") << "x";
    EXPECT_EQ(Map("d:\\setup.exe"), "/d/SETUP.EXE");
    EXPECT_EQ(Map("D:\\LUMETRA\\Readme.txt"), "/d/Lumetra/Readme.txt");
}

// With two files differing only in case, each exact spelling finds its own file; a mixed spelling
// may take either, but must take the same one on every call.
TEST_F(PathMapping, TheExactSpellingWinsOverOtherCases) {
    std::ofstream(root_.c("readme.txt")) << "lower";
    std::ofstream(root_.c("README.TXT")) << "upper";
    EXPECT_EQ(Map("C:\\readme.txt"), "/c/readme.txt");
    EXPECT_EQ(Map("C:\\README.TXT"), "/c/README.TXT");
    std::string mixed = Map("C:\\ReadMe.Txt");
    EXPECT_TRUE(mixed == "/c/readme.txt" || mixed == "/c/README.TXT") << mixed;
    EXPECT_EQ(Map("C:\\ReadMe.Txt"), mixed) << "the same name must map the same way every time";
}

// The size counts the final NUL: "/usr/lib" is 8 characters, so 8 bytes fail and 9 fit, and the
// mapped system folder needs its length plus one.
TEST_F(PathMapping, FailsWhenTheResultDoesNotFit) {
    std::string full = root_.path() + "/c/WINDOWS/SYSTEM";
    EXPECT_EQ(Map("C:\\WINDOWS\\SYSTEM", full.size() + 1), "/c/WINDOWS/SYSTEM");
    EXPECT_EQ(Map("C:\\WINDOWS\\SYSTEM", full.size()), "FAIL");
    EXPECT_EQ(Map("/usr/lib", 8), "FAIL");
    EXPECT_EQ(Map("/usr/lib", 9), "/usr/lib");
}

TEST_F(PathMapping, RootComesFromTheEnvironmentWhenNotSet) {
    const char* old = getenv("CASCADE_ROOT");
    std::string saved = old ? old : "";
    // The value ends in '/', yet the root read back has no trailing slash, so one slash is
    // dropped.
    setenv("CASCADE_ROOT", (root_.path() + "/").c_str(), 1);
    // Clearing the root set in code makes the next lookup read CASCADE_ROOT.
    PlatSetMachineRoot(nullptr);
    ASSERT_NE(PlatGetMachineRoot(), nullptr);
    EXPECT_EQ(std::string(PlatGetMachineRoot()), root_.path());
    EXPECT_EQ(Map("c:\\windows"), "/c/WINDOWS");

    unsetenv("CASCADE_ROOT");
    PlatSetMachineRoot(nullptr);
    EXPECT_EQ(PlatGetMachineRoot(), nullptr);
    EXPECT_EQ(Map("C:\\WINDOWS"), "FAIL");
    // The caller's value comes back; a variable that was unset stays unset.
    if (old) setenv("CASCADE_ROOT", saved.c_str(), 1);
}

TEST(Directories, WindowsTruncationRules) {
    struct Case {
        UINT(WINAPI* get)(LPSTR, UINT);
        const char* text;
    } dirs[] = {{GetWindowsDirectoryA, "C:\\WINDOWS"}, {GetSystemDirectoryA, "C:\\WINDOWS\\SYSTEM"}};
    for (const Case& d : dirs) {
        const UINT len = (UINT)strlen(d.text);
        // For "C:\WINDOWS" (length 10) the sizes are 0, 1, 9, 10, 11 and 100; only 11 and 100
        // leave room for the NUL.
        for (UINT size : {0u, 1u, len - 1, len, len + 1, 100u}) {
            SCOPED_TRACE(testing::Message() << d.text << " size " << size);
            char buf[128];
            // The '#' fill shows whether the call wrote anything into a buffer that was too small.
            memset(buf, '#', sizeof(buf));
            UINT n = d.get(buf, size);
            if (size > len) {
                EXPECT_EQ(n, len);
                EXPECT_STREQ(buf, d.text);
            } else {
                EXPECT_EQ(n, len + 1) << "too small: the size needed, NUL included";
                EXPECT_EQ(buf[0], '#') << "too small: the buffer stays untouched";
            }
        }
    }
}

} // namespace
