// The machine's settings as programs see them: version, locale, environment, drives, time;
// and global memory, MulDiv and system message texts.
#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "machine_test.h"
#include "win32/kernel.h"
#include "plat/process.h"
#include "plat/thunk.h"

namespace {

using System = MachineTest;

// Each case pairs a set version with the values GetVersion and GetVersionExA must give. On NT the
// high word of GetVersion is the build (0x0565 = 1381); on the 9x platform dwBuildNumber packs
// major and minor into its high word and the build into its low word (0x03B6 = 950, 0x07CE =
// 1998).
TEST_F(System, VersionFollowsTheMachine) {
    struct Case {
        DWORD platform, major, minor, build;
        const char* csd;
        DWORD version, buildNumber;
    } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, "", 0xC0000004, 0x040003B6},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, " A", 0xC0000A04, 0x040A07CE},
        {VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 3", 0x05650004, 1381},
    };
    for (const Case& c : cases) {
        PlatSetWindowsVersion(c.platform, c.major, c.minor, c.build, c.csd);
        EXPECT_EQ(GetVersion(), c.version);
        OSVERSIONINFOA v;
        // Fills the struct with 0xAB so that a field GetVersionExA leaves unwritten shows up as a
        // mismatch, not as a lucky zero.
        memset(&v, 0xAB, sizeof v);
        v.dwOSVersionInfoSize = sizeof v;
        ASSERT_TRUE(GetVersionExA(&v));
        EXPECT_EQ(v.dwMajorVersion, c.major);
        EXPECT_EQ(v.dwMinorVersion, c.minor);
        EXPECT_EQ(v.dwBuildNumber, c.buildNumber);
        EXPECT_EQ(v.dwPlatformId, c.platform);
        EXPECT_STREQ(v.szCSDVersion, c.csd);
        EXPECT_EQ(PlatIsWindowsNT(), c.platform == VER_PLATFORM_WIN32_NT);
    }
    OSVERSIONINFOA v;
    // A size that is not sizeof(OSVERSIONINFOA) must be refused.
    v.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&v));
}

// Setting a machine root replaces the NT4 version and German locale set just before it with the
// defaults of a new machine.
TEST_F(System, ANewMachineIsWindows95InEnglish) {
    PlatSetWindowsNT4();
    PlatSetLocale(0x407);
    PlatSetMachineRoot(root_.path().c_str());
    EXPECT_EQ(GetVersion(), 0xC0000004u);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x409u);
}

TEST_F(System, LocaleInfoFromTheMachinesLocale) {
    struct Case {
        LCID lcid;
        const char* abbrev;
        const char* ilanguage;
        const char* english;
        const char* thousand;
        const char* decimal;
    } cases[] = {
        {0x0409, "ENU", "0409", "English", ",", "."}, {0x0407, "DEU", "0407", "German", ".", ","},
        {0x040C, "FRA", "040c", "French", " ", ","},  {0x0410, "ITA", "0410", "Italian", ".", ","},
        {0x040A, "ESP", "040a", "Spanish", ".", ","}, {0x0C0A, "ESN", "0c0a", "Spanish", ".", ","},
        {0x0411, "JPN", "0411", "Japanese", ",", "."}, {0x041D, "SVE", "041d", "Swedish", " ", ","},
        {0x0804, "CHS", "0804", "Chinese", ",", "."},
    };
    char buf[64];
    for (const Case& c : cases) {
        PlatSetLocale(c.lcid);
        EXPECT_EQ(GetSystemDefaultLCID(), c.lcid);
        EXPECT_EQ(GetUserDefaultLCID(), c.lcid);
        // A LANGID is the low 16 bits of the LCID, which is why the cast gives the expected value.
        EXPECT_EQ(GetSystemDefaultLangID(), (LANGID)c.lcid);
        ASSERT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVLANGNAME, buf, sizeof buf), 4) << c.lcid;
        EXPECT_STREQ(buf, c.abbrev);
        // LOCALE_ILANGUAGE is the identifier in four lower-case hex digits, as in "040c" for
        // 0x040C.
        ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.ilanguage);
        ASSERT_GT(GetLocaleInfoA(c.lcid, LOCALE_SENGLANGUAGE, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.english);
        ASSERT_GT(GetLocaleInfoA(c.lcid, LOCALE_STHOUSAND | LOCALE_NOUSEROVERRIDE, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.thousand);
        ASSERT_GT(GetLocaleInfoA(c.lcid, LOCALE_SDECIMAL, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.decimal);
    }
    // Another locale than the machine's is answered too.
    ASSERT_EQ(GetLocaleInfoA(0x0407, LOCALE_SLANGUAGE, buf, sizeof buf), 18);
    // The 18 checked above is the 17 characters of the name plus the terminator.
    EXPECT_STREQ(buf, "German (Standard)");
}

TEST_F(System, LocaleInfoSizes) {
    char buf[4] = "xyz";
    // With no buffer, the call returns the length it would need, terminator included.
    EXPECT_EQ(GetLocaleInfoA(0x409, LOCALE_SLANGUAGE, nullptr, 0), 24); // the size it needs
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0x409, LOCALE_SLANGUAGE, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // "ENU" needs exactly 4 bytes with its terminator, so a 4-byte buffer is enough.
    EXPECT_EQ(GetLocaleInfoA(0x409, LOCALE_SABBREVLANGNAME, buf, 4), 4);
    EXPECT_STREQ(buf, "ENU");
    // A locale the machine does not know: the identifier stands, its information fails.
    PlatSetLocale(0x0419);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0419u);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVLANGNAME, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(System, EnvironmentOverTheMachines) {
    char buf[128];
    ASSERT_GT(GetEnvironmentVariableA("WINDIR", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
    ASSERT_GT(GetEnvironmentVariableA("comspec", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\COMMAND.COM");
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("OS", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
    PlatSetWindowsNT4();
    ASSERT_GT(GetEnvironmentVariableA("OS", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "Windows_NT");

    ASSERT_TRUE(SetEnvironmentVariableA("Lumetra", "C:\\WINDOWS\\CORVANE"));
    // The value is 18 characters, so 19 bytes are needed. A buffer of 5 or 18 gets the needed size
    // back, and only 19 gets the copy and a count of 18 that leaves out the terminator. Names
    // match without regard to case.
    EXPECT_EQ(GetEnvironmentVariableA("LUMETRA", buf, 5), 19u); // too small: the size needed
    EXPECT_EQ(GetEnvironmentVariableA("LUMETRA", buf, 18), 19u);
    EXPECT_EQ(GetEnvironmentVariableA("LUMETRA", buf, 19), 18u);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\CORVANE");
    ASSERT_TRUE(SetEnvironmentVariableA("windir", "D:\\W"));
    ASSERT_GT(GetEnvironmentVariableA("WINDIR", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "D:\\W");
    // A null value deletes the variable, and the next line shows that the machine's default does
    // not take its place.
    ASSERT_TRUE(SetEnvironmentVariableA("WINDIR", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("windir", buf, sizeof buf), 0u);
    ASSERT_TRUE(SetEnvironmentVariableA("LUMETRA", nullptr));
    // The machine's own variable comes back only when the process sets it again.
    ASSERT_TRUE(SetEnvironmentVariableA("windir", "C:\\WINDOWS"));
}

// A name that is not set stays as written, and so does a lone or doubled percent sign. In the last
// case the unknown "%nothing%" keeps its opening percent, and its closing one starts "%windir%".
TEST_F(System, ExpandsEnvironmentStrings) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%windir%\\SYSTEM", "C:\\WINDOWS\\SYSTEM"},
        {"%WINDIR%%TEMP%", "C:\\WINDOWSC:\\WINDOWS\\TEMP"},
        {"%nothing%\\x", "%nothing%\\x"},
        {"100%% of %windir", "100%% of %windir"},
        {"a%nothing%windir%b", "a%nothingC:\\WINDOWSb"},
    };
    for (const Case& c : cases) {
        char buf[128];
        DWORD n = ExpandEnvironmentStringsA(c.in, buf, sizeof buf);
        EXPECT_STREQ(buf, c.out) << c.in;
        // The count includes the terminator.
        EXPECT_EQ(n, strlen(c.out) + 1) << c.in;
    }
    char small[4] = "abc";
    // 11 is the 10 characters of "C:\WINDOWS" plus the terminator. A buffer that is too small is
    // left untouched.
    EXPECT_EQ(ExpandEnvironmentStringsA("%windir%", small, sizeof small), 11u);
    EXPECT_STREQ(small, "abc");
}

TEST_F(System, Drives) {
    // Drive E exists only because this folder is made under the root. F has no folder, so it
    // reports no root directory.
    mkdir((root_.path() + "/e").c_str(), 0755);
    PlatSetDriveType('d', DRIVE_CDROM);
    PlatSetVolumeLabel('C', "SYSTEM");
    struct Case {
        const char* root;
        UINT type;
    } cases[] = {{"C:\\", DRIVE_FIXED}, {"c:", DRIVE_FIXED}, {"D:\\", DRIVE_CDROM},
                 {"E:\\", DRIVE_FIXED}, {"F:\\", DRIVE_NO_ROOT_DIR}, {nullptr, DRIVE_FIXED}};
    // A root without the backslash, or in lower case, is accepted. A null root means the current
    // drive, which is C here.
    for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "current");

    char label[32], fs[16];
    DWORD serial = 0, maxLen = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, &serial, &maxLen, &flags, fs, sizeof fs));
    EXPECT_STREQ(label, "SYSTEM");
    EXPECT_STREQ(fs, "FAT");
    EXPECT_EQ(maxLen, 255u);
    // The CD drive has no disc until its folder exists.
    SetLastError(0);
    // D is a CD drive by type, but with no "d" folder under the root it reports ERROR_NOT_READY.
    EXPECT_FALSE(GetVolumeInformationA("D:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_READY);
    mkdir((root_.path() + "/d").c_str(), 0755);
    PlatSetVolumeLabel('D', "CORVANE_CD");
    ASSERT_TRUE(GetVolumeInformationA("D:\\", label, sizeof label, nullptr, nullptr, nullptr, fs, sizeof fs));
    EXPECT_STREQ(label, "CORVANE_CD");
    EXPECT_STREQ(fs, "CDFS");
    // F has no folder at all, so the error is ERROR_PATH_NOT_FOUND rather than not ready. The last
    // error is not cleared first, so this also shows D's success replaced it.
    EXPECT_FALSE(GetVolumeInformationA("F:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(System, FreeDiskSpace) {
    // Multiplies clusters by sectors per cluster and bytes per sector in 64 bits, and returns ~0
    // as a marker for a failed call.
    auto freeBytes = [](const char* root) -> ULONGLONG {
        DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
        if (!GetDiskFreeSpaceA(root, &spc, &bps, &freeClusters, &total)) return ~0ull;
        return (ULONGLONG)freeClusters * spc * bps;
    };
    PlatSetDiskSpace('C', 1999 * 1024, 100 << 20);
    EXPECT_EQ(freeBytes("C:\\"), 1999u * 1024);
    PlatSetDiskSpace('C', 10ull << 30, 20ull << 30);
    // 0x7FFFFE00 is 2 GB less 512 bytes, the cap on 10 GB free when the version is Windows 95.
    EXPECT_EQ(freeBytes("C:\\"), 0x7FFFFE00u); // Windows 95 tells no more than 2 GB
    PlatSetWindowsNT4();
    // Under NT4 the same disk reports its full free space, with no cap.
    EXPECT_EQ(freeBytes("C:\\"), 10ull << 30);
    EXPECT_EQ(freeBytes("Q:\\"), ~0ull);
}

TEST_F(System, ComputerName) {
    char buf[16];
    DWORD size = 4;
    // A size of 4 is too small. The call fails and writes back 8, which is the 7 characters of
    // "CASCADE" plus the terminator. On success the size excludes the terminator.
    EXPECT_FALSE(GetComputerNameA(buf, &size));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, 8u);
    size = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_STREQ(buf, "CASCADE");
    EXPECT_EQ(size, 7u);
}

TEST(Time, ClockRunsFromTheMachinesFixedMoment) {
    // SYSTEMTIME order is year, month, day of week, day, hour and so on, so this is 2 June 1997,
    // 08:00. The day-of-week field of 0 is ignored on input.
    SYSTEMTIME start = {1997, 6, 0, 2, 8, 0, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&start, &ft));
    uint64_t epoch = (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
    DWORD clock = PlatGetClock();
    GetSystemTimeAsFileTime(&ft);
    // FILETIME counts 100 ns ticks and the clock counts milliseconds, so each clock unit is 10000
    // ticks.
    EXPECT_EQ((uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime, epoch + clock * 10000ull);

    // One day, one hour, one minute, one second and one millisecond later.
    uint64_t later = epoch + 90061001ull * 10000;
    FILETIME lf = {(DWORD)later, (DWORD)(later >> 32)};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&lf, &st));
    EXPECT_EQ(st.wYear, 1997);
    EXPECT_EQ(st.wMonth, 6);
    EXPECT_EQ(st.wDay, 3);
    EXPECT_EQ(st.wDayOfWeek, 2); // a Tuesday
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 1);
    EXPECT_EQ(st.wSecond, 1);
    EXPECT_EQ(st.wMilliseconds, 1);

    PlatAdvanceClock(1000);
    SYSTEMTIME now, local;
    GetSystemTime(&now);
    GetLocalTime(&local);
    // Local time equals UTC on this machine.
    EXPECT_EQ(memcmp(&now, &local, sizeof now), 0);
    FILETIME nowFt;
    ASSERT_TRUE(SystemTimeToFileTime(&now, &nowFt));
    EXPECT_EQ((uint64_t)nowFt.dwHighDateTime << 32 | nowFt.dwLowDateTime, epoch + PlatGetClock() * 10000ull);
}

TEST(Time, CalendarConversions) {
    struct Case {
        SYSTEMTIME st;
        uint64_t ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},                         // a Monday
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},     // a Thursday
        {{2000, 2, 2, 29, 12, 30, 15, 500}, 125963010155000000ull}, // leap day
        {{2100, 3, 1, 1, 0, 0, 0, 0}, 157520160000000000ull},     // 2100 is no leap year
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime, c.ticks) << c.st.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // The whole struct must match on the way back, so the day of week that
        // FileTimeToSystemTime computes must agree with the one given.
        EXPECT_EQ(memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear;
    }
    // 2001 is not a leap year, so 29 February is rejected.
    SYSTEMTIME bad = {2001, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
}

// Each case traces the rounding. 10*3/4 = 7.5 gives 8, 3/2 = 1.5 gives 2, 25/-2 = -12.5 gives -13,
// and 7/3 gives 2. A zero divisor or a quotient past INT_MAX gives -1. INT_MAX*2/2 gives INT_MAX
// because the product is kept wider than 32 bits, and 2^40/2^12 gives 2^28.
TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsOnOverflow) {
    struct Case {
        INT a, b, c, result;
    } cases[] = {
        {10, 3, 4, 8},   {-10, 3, 4, -8},   {10, 3, -4, -8},         {3, 1, 2, 2},         {5, 5, -2, -13},
        {7, 1, 3, 2},    {1, 1, 0, -1},     {INT_MAX, 2, 1, -1},     {INT_MAX, 2, 2, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},           {1 << 20, 1 << 20, 1 << 12, 1 << 28},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(GlobalMemory, FixedBlocksOverTheLocalHeap) {
    size_t before = PlatLocalBlockCount();
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PlatLocalBlockCount(), before + 1);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    // A fixed block's handle is its own address, so the lock returns the handle itself.
    EXPECT_EQ(p, h);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(GlobalSize(h), 100u);
    // FALSE together with NO_ERROR means the block is now unlocked, as opposed to the call having
    // failed.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
    // GlobalFree returns null on success, and the block count shows it went back to the local
    // heap.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(PlatLocalBlockCount(), before);

    PlatFailAllocations(0, 1);
    // The call just before makes this allocation fail.
    EXPECT_EQ(GlobalAlloc(GPTR, 512), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    PlatFailAllocations(-1, 0);
}

TEST(FormatMessage, SystemTextsOfErrorCodes) {
    char buf[128];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                             0, buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "The system cannot find the file specified.\r\n");
    // The returned count excludes the terminator.
    EXPECT_EQ(n, strlen(buf));
    LPSTR block = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the buffer argument receives a pointer to a block that
    // must be released with LocalFree. Its 19 is the 17 characters of "Access is denied." plus CR
    // and LF.
    n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_ACCESS_DENIED, 0,
                       reinterpret_cast<LPSTR>(&block), 0, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "Access is denied.\r\n");
    EXPECT_EQ(n, 19u);
    LocalFree(block);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);
    // 10 bytes cannot hold the 44-character text, so the call fails with
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buf, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST(DebugOutput, IsRecordedInOrder) {
    PlatClearDebugOutput();
    OutputDebugStringA("first ");
    // Output from another thread is appended to the same record, and join fixes the order.
    std::thread([] { OutputDebugStringA("second"); }).join();
    char buf[32];
    EXPECT_EQ(PlatGetDebugOutput(buf, sizeof buf), 12u);
    EXPECT_STREQ(buf, "first second");
    // The return is always the full length of 12. A 6-byte buffer gets 5 characters and a
    // terminator.
    EXPECT_EQ(PlatGetDebugOutput(buf, 6), 12u);
    EXPECT_STREQ(buf, "first");
    PlatClearDebugOutput();
    EXPECT_EQ(PlatGetDebugOutput(nullptr, 0), 0u);
}

// A segment the 16-bit side registered maps its 16:16 addresses to flat ones, within its size.
TEST(Segments, MapSLFixResolvesRegisteredSelectorsOnly) {
    static char block[300];
    // A registered segment starts at offset 0 of its own selector, in the high word.
    const DWORD address = PlatRegisterSegment(block, sizeof block);
    ASSERT_NE(address, 0u);
    EXPECT_EQ(address & 0xFFFF, 0u);
    EXPECT_EQ(MapSLFix(address), block);
    EXPECT_EQ(MapSLFix(address + 299), block + 299);
    // Offset 300 is one past the 300-byte block, so it does not resolve.
    EXPECT_EQ(MapSLFix(address + 300), nullptr);
    const DWORD second = PlatRegisterSegment(block + 100, 16);
    // A second segment, even one overlapping the first block, gets its own selector.
    EXPECT_NE(second >> 16, address >> 16);
    PlatUnregisterSegment(address);
    // Unregistering one selector leaves the other resolving.
    EXPECT_EQ(MapSLFix(address), nullptr);
    EXPECT_EQ(MapSLFix(second + 4), block + 104);
    PlatUnregisterSegment(second);
    EXPECT_EQ(PlatRegisterSegment(block, 0x10001), 0u) << "a segment holds at most 64 KB";
}

} // namespace
