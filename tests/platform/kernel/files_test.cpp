// Files, directories, searches and the current directory, through Windows paths.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "child_process.h"
#include "machine_test.h"
#include "win32/kernel.h"

namespace {

// Fixture for the file tests. Before each test it leaves C:\WINDOWS\Board.Txt holding the ten
// digits 0 to 9. The name on disk is in mixed case, so tests that open it as BOARD.TXT or
// board.txt show that Windows paths match names whatever their case.
class Files : public MachineTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the fixture's own setup is in place before the board file
        // is written through C().
        MachineTest::SetUp();
        Write(C("WINDOWS/Board.Txt"), "0123456789");
    }
    // Checks the host side by its Linux path. Any stat failure counts as missing, so a missing
    // file and a file stat cannot reach look the same here.
    static bool Exists(const std::string& linuxPath) {
        struct stat st;
        return stat(linuxPath.c_str(), &st) == 0;
    }
    // Turns the whole open, write and close into one string a test can compare: "ok", "short", or
    // "error N" with the last error from the open. For example, a read-only target gives "error 5"
    // (ERROR_ACCESS_DENIED), and a file in use gives "error 32" (ERROR_SHARING_VIOLATION). The
    // share mode is 0. The default CREATE_ALWAYS creates or truncates; callers pass OPEN_EXISTING
    // where the file must not be created.
    std::string WriteText(const char* winPath, const std::string& text, DWORD disposition = CREATE_ALWAYS) {
        HANDLE h = CreateFileA(winPath, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, 0);
        if (h == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
        DWORD n = 0;
        BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &n, nullptr);
        // The handle is closed before the result is judged, so neither a failed nor a short write
        // keeps it open.
        CloseHandle(h);
        // "short" covers both a failing WriteFile and fewer bytes written than asked.
        return ok && n == text.size() ? "ok" : "short";
    }
};

// Covers each of the five dispositions against a missing file and an existing one, which makes ten
// cases. Each case is checked four ways: last error, whether a handle came back, whether the file
// exists afterwards, and what it holds.
TEST_F(Files, CreateDispositionsOnExistingAndMissingFiles) {
    struct Case {
        DWORD disposition;
        bool exists;
        DWORD error;         // GetLastError after the call (ERROR_ALREADY_EXISTS on success means "was there")
        const char* content; // afterwards; nullptr: no file
    } cases[] = {
        {CREATE_NEW, false, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
    };
    // Every case starts from a known state. The leftover file from the previous case is removed;
    // unlink failing because nothing is there does not matter. Then the file is recreated with
    // "old" only when the case wants it to exist.
    for (const Case& c : cases) {
        std::string path = C("WINDOWS/case.dat");
        unlink(path.c_str());
        if (c.exists) Write(path, "old");
        // A sentinel value. Success cases expect ERROR_SUCCESS, so CreateFileA must set the last
        // error even when it succeeds, not leave the old value in place.
        SetLastError(12345);
        // The path is all lower case while the folder on disk is WINDOWS, so each case also checks
        // case-insensitive lookup.
        HANDLE h = CreateFileA("c:\\windows\\case.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, 0);
        bool opened = h != INVALID_HANDLE_VALUE;
        EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
        // A handle comes back exactly when the error is ERROR_SUCCESS or ERROR_ALREADY_EXISTS. For
        // example, CREATE_ALWAYS on an existing file opens it, reports ERROR_ALREADY_EXISTS and
        // leaves it empty.
        EXPECT_EQ(opened, c.error == ERROR_SUCCESS || c.error == ERROR_ALREADY_EXISTS) << c.disposition;
        if (opened) CloseHandle(h);
        // Only the two cases with nullptr content (OPEN_EXISTING and TRUNCATE_EXISTING on a
        // missing file) must leave no file behind.
        EXPECT_EQ(Exists(path), c.content != nullptr) << c.disposition << " " << c.exists;
        if (c.content) {
            EXPECT_EQ(Read(path), c.content) << c.disposition << " " << c.exists;
        }
    }
    SetLastError(0);
    // When the folder itself is missing, the error is ERROR_PATH_NOT_FOUND, not
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(CreateFileA("C:\\NOFOLDER\\x.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // A directory cannot be opened as a file here; the attempt reports ERROR_ACCESS_DENIED.
    EXPECT_EQ(CreateFileA("C:\\WINDOWS", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

// Walks one handle through reads, seeks from all three origins, a write and a truncation on the
// ten-byte board file, then checks what reached the disk.
TEST_F(Files, ReadWriteSeekAndSize) {
    HANDLE h = CreateFileA("C:\\WINDOWS\\BOARD.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Preset to a nonzero value so the test sees GetFileSize write 0 into the high part.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    char buf[16] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "0123");
    // Seeking -2 from the end of a 10-byte file gives position 8.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // runs into the end: what is there
    EXPECT_EQ(std::string(buf, n), "89");
    // A read at the end still succeeds; the end shows only as n == 0.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // Trace: the pointer moves to 2, writing "ab" leaves it at 4, and FILE_CURRENT +1 gives 5.
    // SetEndOfFile then cuts the file to 5 bytes: "01ab4".
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    ASSERT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), 5u);
    EXPECT_TRUE(SetEndOfFile(h));
    // From 5, a move of -6 would land at -1, so the seek fails with ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    // Used as the high 32 bits of the move: low 0 with high 1 is 1 << 32. The high part that comes
    // back stays 1.
    LONG far = 1;
    EXPECT_EQ(SetFilePointer(h, 0, &far, FILE_BEGIN), 0u); // 4 GB: beyond the end is allowed
    EXPECT_EQ(far, 1);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Read(C("WINDOWS/Board.Txt")), "01ab4");
    // A second close of the same handle fails, and the last error is ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

    // A handle opened with GENERIC_READ only refuses WriteFile with ERROR_ACCESS_DENIED.
    h = CreateFileA("C:\\WINDOWS\\BOARD.TXT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

// Sets the read-only attribute, then checks that writing, deleting and copying over the file are
// refused, that the attribute travels with a copy, and that clearing it lets the delete through.
TEST_F(Files, ReadOnlyFilesRefuseChanges) {
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\BOARD.TXT", FILE_ATTRIBUTE_READONLY));
    // The archive bit shows up next to read-only for this file, although it was only ever written
    // from the host side.
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\BOARD.TXT"), (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // Read-only refuses the open for writing with error 5, which is ERROR_ACCESS_DENIED.
    EXPECT_EQ(WriteText("C:\\WINDOWS\\BOARD.TXT", "x"), "error 5");
    EXPECT_FALSE(DeleteFileA("C:\\WINDOWS\\BOARD.TXT"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    Write(C("new.txt"), "new");
    // FALSE allows overwriting an existing target, yet a read-only target is still refused.
    EXPECT_FALSE(CopyFileA("C:\\new.txt", "C:\\WINDOWS\\BOARD.TXT", FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // A copy of a read-only file is read-only too.
    ASSERT_TRUE(CopyFileA("C:\\WINDOWS\\BOARD.TXT", "C:\\copy.txt", TRUE));
    EXPECT_TRUE(GetFileAttributesA("C:\\copy.txt") & FILE_ATTRIBUTE_READONLY);
    // Setting FILE_ATTRIBUTE_NORMAL clears read-only but leaves the archive bit.
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\BOARD.TXT", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\BOARD.TXT"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFileA("C:\\WINDOWS\\BOARD.TXT"));
    // A directory reports only FILE_ATTRIBUTE_DIRECTORY.
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\BOARD.TXT"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, FilesInUseCanBeReadButNotChangedByAnyProcess) {
    Write(C("new.txt"), "new");
    // The mark is set through a lower-case spelling, and the upper-case spellings below hit it all
    // the same.
    ASSERT_TRUE(PlatSetFileInUse("C:\\WINDOWS\\board.txt", TRUE));
    // Returns -1 if even a read-only open fails, so that case cannot be mistaken for a count.
    // Otherwise it counts which of five changes are refused with a sharing violation: write,
    // delete, copy over, replacing move onto, and move away.
    auto refusals = [&] {
        int refused = 0;
        HANDLE h = CreateFileA("C:\\WINDOWS\\BOARD.TXT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
        if (h == INVALID_HANDLE_VALUE) return -1;
        CloseHandle(h);
        refused += WriteText("C:\\WINDOWS\\BOARD.TXT", "x", OPEN_EXISTING) == "error 32";
        refused += !DeleteFileA("C:\\WINDOWS\\BOARD.TXT") && GetLastError() == ERROR_SHARING_VIOLATION;
        refused += !CopyFileA("C:\\new.txt", "C:\\WINDOWS\\BOARD.TXT", FALSE) && GetLastError() == ERROR_SHARING_VIOLATION;
        refused += !MoveFileExA("C:\\new.txt", "C:\\WINDOWS\\BOARD.TXT", MOVEFILE_REPLACE_EXISTING) &&
                   GetLastError() == ERROR_SHARING_VIOLATION;
        refused += !MoveFileA("C:\\WINDOWS\\BOARD.TXT", "C:\\moved.txt") && GetLastError() == ERROR_SHARING_VIOLATION;
        return refused;
    };
    EXPECT_EQ(refusals(), 5);
    // The same five refusals in a forked process show that the in-use mark is seen by a second
    // process too.
    EXPECT_EQ(InChild(refusals), 5);
    // None of the refused attempts, in either process, changed the contents.
    EXPECT_EQ(Read(C("WINDOWS/Board.Txt")), "0123456789");
    ASSERT_TRUE(PlatSetFileInUse("C:\\WINDOWS\\BOARD.TXT", FALSE));
    // Once the mark is cleared, an OPEN_EXISTING write goes through.
    EXPECT_EQ(WriteText("C:\\WINDOWS\\BOARD.TXT", "x", OPEN_EXISTING), "ok");
}

// Checks that a copy keeps the bytes and the last-write time, that a time set on a file reads
// back, and how copying fails onto an existing name, onto itself and from a missing file.
TEST_F(Files, CopyKeepsContentsAndTime) {
    ASSERT_TRUE(CopyFileA("C:\\WINDOWS\\BOARD.TXT", "C:\\Copy.Txt", FALSE));
    EXPECT_EQ(Read(C("Copy.Txt")), "0123456789");
    FILETIME a, b;
    HANDLE src = CreateFileA("C:\\WINDOWS\\BOARD.TXT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
    HANDLE dst = CreateFileA("C:\\COPY.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
    // Only the last-write time, the third out-parameter, is compared between source and copy.
    ASSERT_TRUE(GetFileTime(src, nullptr, nullptr, &a));
    ASSERT_TRUE(GetFileTime(dst, nullptr, nullptr, &b));
    // FILETIME is compared byte for byte, so the copy must carry the time exactly.
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
    // Setting a time reads back.
    SYSTEMTIME st = {1996, 8, 0, 24, 12, 0, 0, 0};
    FILETIME set, got;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &set));
    // All three times are set, but only the last-write time is read back.
    ASSERT_TRUE(SetFileTime(dst, &set, &set, &set));
    ASSERT_TRUE(GetFileTime(dst, nullptr, nullptr, &got));
    EXPECT_EQ(memcmp(&set, &got, sizeof set), 0);
    CloseHandle(src);
    CloseHandle(dst);

    // With TRUE, an existing target makes the copy fail with ERROR_FILE_EXISTS.
    EXPECT_FALSE(CopyFileA("C:\\WINDOWS\\BOARD.TXT", "C:\\COPY.TXT", TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    // Copying a file onto itself must not empty it.
    EXPECT_FALSE(CopyFileA("C:\\WINDOWS\\BOARD.TXT", "c:\\windows\\board.txt", FALSE));
    EXPECT_EQ(Read(C("WINDOWS/Board.Txt")), "0123456789");
    // A missing source reports ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(CopyFileA("C:\\WINDOWS\\MISSING.TXT", "C:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// Checks when a move may replace a target, renames that change only the case, moving a folder, and
// the errors for a missing source and a missing target folder.
TEST_F(Files, Moves) {
    Write(C("other.txt"), "other");
    // Without a flag, a move never replaces; an existing target gives ERROR_ALREADY_EXISTS, which
    // differs from the ERROR_FILE_EXISTS that CopyFileA reports.
    EXPECT_FALSE(MoveFileA("C:\\WINDOWS\\BOARD.TXT", "C:\\OTHER.TXT"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    // With MOVEFILE_REPLACE_EXISTING, the old target's contents are replaced by the moved file.
    ASSERT_TRUE(MoveFileExA("C:\\WINDOWS\\BOARD.TXT", "C:\\OTHER.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(C("other.txt")), "0123456789");
    EXPECT_FALSE(Exists(C("WINDOWS/Board.Txt")));
    // Only the spelling changes.
    ASSERT_TRUE(MoveFileA("C:\\OTHER.TXT", "C:\\Other.Txt"));
    // The host file takes the new spelling. No copy under the old name is left behind.
    EXPECT_TRUE(Exists(C("Other.Txt")));
    EXPECT_FALSE(Exists(C("other.txt")));
    // Folders move too.
    ASSERT_TRUE(CreateDirectoryA("C:\\Old", nullptr));
    // One call moves the folder into C:\WINDOWS and renames it.
    ASSERT_TRUE(MoveFileA("C:\\OLD", "C:\\WINDOWS\\New"));
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\NEW"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(MoveFileA("C:\\missing.txt", "C:\\x.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A target folder that does not exist gives ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(MoveFileA("C:\\Other.Txt", "C:\\NOFOLDER\\x.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

// On the default system, delayed moves are written to WININIT.INI under a [rename] section as
// target=source lines, with NUL as the target of a delete. The section is added after a blank
// line, and the file's existing section stays as it was.
TEST_F(Files, DelayedMovesOnWindows95GoToWininitIni) {
    Write(C("WINDOWS/WININIT.INI"), "[Other]\r\nx=1\r\n");
    Write(C("WINDOWS/SYSTEM/VX4.DL#"), "new");
    ASSERT_TRUE(MoveFileExA("C:\\WINDOWS\\SYSTEM\\VX4.DL#", "C:\\WINDOWS\\SYSTEM\\VX4.DLL",
                            MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    // The next two names are relative. They show up in the INI file as full paths under the
    // current directory.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    // OLD1.TMP was never created, yet the call succeeds: a delayed delete is recorded without the
    // file being checked.
    ASSERT_TRUE(MoveFileExA("OLD1.TMP", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA("OLD2.TMP", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(Read(C("WINDOWS/WININIT.INI")),
              "[Other]\r\n"
              "x=1\r\n"
              "\r\n"
              "[rename]\r\n"
              "C:\\WINDOWS\\SYSTEM\\VX4.DLL=C:\\WINDOWS\\SYSTEM\\VX4.DL#\r\n"
              "NUL=C:\\WINDOWS\\OLD1.TMP\r\n"
              "NUL=C:\\WINDOWS\\OLD2.TMP\r\n");
    // Nothing moves before the next start.
    EXPECT_EQ(Read(C("WINDOWS/SYSTEM/VX4.DL#")), "new");
    EXPECT_FALSE(Exists(C("WINDOWS/SYSTEM/VX4.DLL")));
}

// Once switched to NT 4 behaviour, delayed moves go to a file under the machine root instead of
// WININIT.INI. It holds one line per move, with source, a tab, then target, and an empty target
// for a delete.
TEST_F(Files, DelayedMovesOnNtAreKeptForTheNextStart) {
    PlatSetWindowsNT4();
    ASSERT_TRUE(MoveFileExA("C:\\A.DL#", "C:\\A.DLL", MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA("C:\\B.TMP", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(Read(root_.path() + "/kernel32/PendingFileRenameOperations"), "C:\\A.DL#\tC:\\A.DLL\nC:\\B.TMP\t\n");
    EXPECT_FALSE(Exists(C("WINDOWS/WININIT.INI")));
    // Without MOVEFILE_DELAY_UNTIL_REBOOT, the same null-target call is not accepted; C:\A.DL# was
    // never created on disk.
    EXPECT_FALSE(MoveFileExA("C:\\A.DL#", nullptr, 0));
}

// Covers creating and removing folders and the error for each refusal.
TEST_F(Files, Directories) {
    ASSERT_TRUE(CreateDirectoryA("C:\\Corvane", nullptr));
    // A name that differs only in case counts as the existing folder.
    EXPECT_FALSE(CreateDirectoryA("C:\\CORVANE", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    // Only one level is created; with the parent missing the call reports ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryA("C:\\NO\\DEEPER", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    Write(C("Corvane/file.txt"), "x");
    // A folder that still holds a file is refused with ERROR_DIR_NOT_EMPTY.
    EXPECT_FALSE(RemoveDirectoryA("C:\\corvane"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
    // RemoveDirectoryA on a file reports ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectoryA("C:\\corvane\\file.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
    ASSERT_TRUE(DeleteFileA("C:\\CORVANE\\FILE.TXT"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\corvane"));
    EXPECT_FALSE(Exists(C("Corvane")));
    // A second removal of the same folder reports ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(RemoveDirectoryA("C:\\corvane"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// Adds C:\disk, holding a DATA folder and seven files of 7 bytes each. Their names mix case,
// several dots and no extension, to exercise pattern matching.
class Find : public Files {
protected:
    void SetUp() override {
        Files::SetUp();
        // mkdir results are not checked.
        mkdir(C("disk").c_str(), 0755);
        mkdir(C("disk/DATA").c_str(), 0755);
        for (const char* f : {"README.TXT", "setup.exe", "Setup.Ini", "a.b.c", "noext", "x1.dll", "x22.dll"})
            Write(C("disk/") + f, "1234567");
    }
    // The names a search finds, in order, or "error N".
    std::vector<std::string> Names(const char* pattern) {
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(pattern, &d);
        if (h == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
        std::vector<std::string> names;
        do {
            // For every record these searches return, no short 8.3 name is filled in.
            EXPECT_STREQ(d.cAlternateFileName, "");
            names.push_back(d.cFileName);
        } while (FindNextFileA(h, &d));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    }
};

// Expected lists are sorted alphabetically regardless of case, with "." and ".." first. "*.*" also
// matches names without a dot. "*." matches only names without an extension, plus "." and "..".
// "?" stands for exactly one character, so x?.dll misses x22.dll. Error 2 is ERROR_FILE_NOT_FOUND,
// for no match in an existing folder; error 3 is ERROR_PATH_NOT_FOUND, for a missing folder.
TEST_F(Find, WildcardsIgnoringCase) {
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"C:\\DISK\\*", {".", "..", "a.b.c", "DATA", "noext", "README.TXT", "setup.exe", "Setup.Ini", "x1.dll", "x22.dll"}},
        {"c:\\disk\\*.*", {".", "..", "a.b.c", "DATA", "noext", "README.TXT", "setup.exe", "Setup.Ini", "x1.dll", "x22.dll"}},
        {"C:\\DISK\\*.txt", {"README.TXT"}},
        {"C:\\DISK\\SETUP.*", {"setup.exe", "Setup.Ini"}},
        {"C:\\DISK\\x?.dll", {"x1.dll"}},
        {"C:\\DISK\\X??.DLL", {"x22.dll"}},
        {"C:\\DISK\\*.c", {"a.b.c"}},
        {"C:\\DISK\\*.", {".", "..", "DATA", "noext"}},
        {"C:\\DISK\\NOEXT.*", {"noext"}},
        {"C:\\DISK\\readme.txt", {"README.TXT"}},
        {"C:\\DISK\\nothing*", {"error 2"}},
        {"C:\\NODISK\\*", {"error 3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(c.pattern), c.names) << c.pattern;
}

TEST_F(Find, RecordsAndTheRoot) {
    WIN32_FIND_DATAA d;
    // A pattern without wildcards that names a folder finds the folder itself, flagged as a
    // directory.
    HANDLE h = FindFirstFileA("C:\\DISK\\DATA", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    h = FindFirstFileA("C:\\DISK\\x1.DLL", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The size comes from the seven-byte "1234567" written in SetUp.
    EXPECT_EQ(d.nFileSizeLow, 7u);
    EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(FindClose(h));
    // A search handle can be closed only once.
    EXPECT_FALSE(FindClose(h));
    EXPECT_FALSE(CloseHandle(FindFirstFileA("C:\\DISK\\*", &d))); // searches end with FindClose
    // A drive's root has no "." or "..".
    std::vector<std::string> root = Names("C:\\*");
    // Counts rather than compares the whole list, since the root's contents depend on the machine
    // setup.
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
    EXPECT_EQ(std::count(root.begin(), root.end(), "WINDOWS"), 1);
}

// Checks the current directory kept for each drive, relative path resolution through
// GetFullPathNameA, buffer-size returns, and which drive changes are refused.
TEST_F(Files, CurrentDirectoryPerDrive) {
    char buf[MAX_PATH];
    // The return is the length without the NUL: "C:\" gives 3.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 3u);
    EXPECT_STREQ(buf, "C:\\");
    // The relative path keeps the spelling it was given, lower case included. "C:\windows\system"
    // is 17 characters.
    ASSERT_TRUE(SetCurrentDirectoryA("windows\\system"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 17u);
    EXPECT_STREQ(buf, "C:\\windows\\system");
    // With too small a buffer, the return is the size needed including the NUL: 17 + 1 = 18.
    EXPECT_EQ(GetCurrentDirectoryA(5, buf), 18u); // too small: the size needed
    // A relative file name is created in the current directory.
    EXPECT_EQ(WriteText("here.txt", "x"), "ok");
    EXPECT_TRUE(Exists(C("WINDOWS/SYSTEM/here.txt")));

    // The folder d under the machine root is what D: resolves to, as the next call shows.
    mkdir((root_.path() + "/d").c_str(), 0755);
    mkdir((root_.path() + "/d/SUB").c_str(), 0755);
    // The trailing backslash is dropped from the stored directory.
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\SUB\\"));
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "D:\\SUB");
    ASSERT_TRUE(SetCurrentDirectoryA("C:")); // back to drive C, in the folder it had
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "C:\\windows\\system");
    // Each path resolves against its own drive's current directory, so "D:file" uses D:\SUB while
    // C paths use C:\windows\system. "d:\q\" comes back unchanged, lower-case drive and trailing
    // backslash included, without needing to exist. Forward slashes count as separators. ".." at
    // the root stays at the root.
    struct Case {
        const char* path;
        const char* full;
    } cases[] = {
        {"a.txt", "C:\\windows\\system\\a.txt"},
        {"..\\x", "C:\\windows\\x"},
        {"\\x\\y\\..\\z", "C:\\x\\z"},
        {"D:file", "D:\\SUB\\file"},
        {"d:\\q\\", "d:\\q\\"},
        {"C:", "C:\\windows\\system"},
        {"/a/./b", "C:\\a\\b"},
        {"C:\\..\\..", "C:\\"},
    };
    for (const Case& c : cases) {
        LPSTR part = nullptr;
        DWORD n = GetFullPathNameA(c.path, sizeof buf, buf, &part);
        EXPECT_STREQ(buf, c.full) << c.path;
        // On success, the count is the string length without the NUL.
        EXPECT_EQ(n, strlen(c.full)) << c.path;
    }
    LPSTR part = nullptr;
    // part points at the last component inside buf.
    GetFullPathNameA("file.ext", sizeof buf, buf, &part);
    EXPECT_STREQ(part, "file.ext");
    // With a 4-byte buffer, the return is the size needed: "C:\windows\system\file.ext" is 26
    // characters plus the NUL, which makes 27.
    EXPECT_EQ(GetFullPathNameA("file.ext", 4, buf, &part), 27u);

    // A missing target folder reports ERROR_FILE_NOT_FOUND, not ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\NOWHERE"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // Naming a file as the directory reports ERROR_DIRECTORY.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\WINDOWS\\SYSTEM\\here.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
    // A CD-ROM drive with nothing behind it is refused with ERROR_NOT_READY.
    PlatSetDriveType('E', DRIVE_CDROM);
    EXPECT_FALSE(SetCurrentDirectoryA("E:"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_READY);
    // A drive letter with nothing mapped is refused too.
    EXPECT_FALSE(SetCurrentDirectoryA("F:"));

    // A new machine starts at C:\ again.
    PlatSetMachineRoot(root_.path().c_str());
    // Setting the root again reset the per-drive directories changed above.
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "C:\\");
}

TEST_F(Files, TemporaryFiles) {
    char buf[MAX_PATH];
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), 16u);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\TEMP\\");
    // TMP takes over, and a backslash is appended to it.
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", "C:\\Tmp"));
    GetTempPathA(sizeof buf, buf);
    EXPECT_STREQ(buf, "C:\\Tmp\\");
    // Removing TMP restores the default for whatever runs later in this process.
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", nullptr));

    // A nonzero unique number is used as given, with no file created. The name is the first three
    // characters of the prefix plus four hex digits: 0x1A gives LUM001A.TMP.
    EXPECT_EQ(GetTempFileNameA("C:\\WINDOWS", "LUMETRA", 0x1A, buf), 0x1Au);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\LUM001A.TMP");
    EXPECT_FALSE(Exists(C("WINDOWS/LUM001A.TMP")));
    char second[MAX_PATH];
    // With 0, a number is chosen and the file is created, which is why the attribute checks below
    // find both files. The second call picks another name because the first one exists now. A
    // trailing backslash on the folder is accepted.
    UINT a = GetTempFileNameA("C:\\WINDOWS\\", "~", 0, buf);
    UINT b = GetTempFileNameA("C:\\WINDOWS\\", "~", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_STRNE(buf, second);
    EXPECT_EQ(GetFileAttributesA(buf), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesA(second), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    // A missing folder makes the call return 0, with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetTempFileNameA("C:\\NOFOLDER", "~", 0, buf), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, SixteenBitCallsAndOpenFile) {
    // Creates the file in mixed case; it is reopened later in lower case.
    HFILE f = _lcreat("C:\\WINDOWS\\SYSTEM\\Lz.Dat", 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "compressed", 10), 10u);
    // The return is the new position.
    EXPECT_EQ(_llseek(f, 3, FILE_BEGIN), 3);
    char buf[16] = {};
    // The read starts at 3, so only 10 - 3 = 7 bytes come back although the buffer holds 16.
    EXPECT_EQ(_lread(f, buf, sizeof buf), 7u);
    // buf was zeroed, so the bytes read form a terminated string.
    EXPECT_STREQ(buf, "pressed");
    EXPECT_EQ(_llseek(f, 0, FILE_END), 10);
    // 0 means a successful close; a second close of the same handle gives HFILE_ERROR.
    EXPECT_EQ(_lclose(f), 0u);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    f = _lopen("c:\\windows\\system\\lz.dat", OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    // A handle opened with OF_READ refuses writes.
    EXPECT_EQ(_lwrite(f, "x", 1), (UINT)HFILE_ERROR);
    _lclose(f);
    EXPECT_EQ(_lopen("C:\\missing.dat", OF_READ), HFILE_ERROR);

    // A name without a folder is looked for in the current, Windows and system directories.
    OFSTRUCT of;
    // OF_EXIST returns 1, not a handle. szPathName holds the full path where the file was found,
    // with the name as it was asked for, not as it is spelled on disk.
    EXPECT_EQ(OpenFile("LZ.DAT", &of, OF_EXIST), 1u);
    EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\SYSTEM\\LZ.DAT");
    EXPECT_EQ(OpenFile("C:\\WINDOWS\\LM95DEU.DLL", &of, OF_EXIST), HFILE_ERROR);
    // On failure, the reason is in nErrCode.
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    // OF_CREATE | OF_WRITE gives a real handle, which must be closed with _lclose.
    f = OpenFile("C:\\made.dat", &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    _lclose(f);
    EXPECT_TRUE(Exists(C("made.dat")));
    // OF_DELETE also returns 1 and removes the file.
    EXPECT_EQ(OpenFile("C:\\made.dat", &of, OF_DELETE), 1u);
    EXPECT_FALSE(Exists(C("made.dat")));

    char shortName[MAX_PATH];
    // Every part of this path already fits 8.3, so the short form equals it: 24 characters.
    EXPECT_EQ(GetShortPathNameA("C:\\WINDOWS\\SYSTEM\\LZ.DAT", shortName, sizeof shortName), 24u);
    EXPECT_STREQ(shortName, "C:\\WINDOWS\\SYSTEM\\LZ.DAT");
    // A missing file gives 0.
    EXPECT_EQ(GetShortPathNameA("C:\\WINDOWS\\NONE.DAT", shortName, sizeof shortName), 0u);
}

} // namespace
