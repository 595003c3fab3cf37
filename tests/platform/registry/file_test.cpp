// The registry file: its text, hand edits, atomic replacement, the machine root, and two
// processes sharing it.
#include "registry_fixture.h"
#include "plat/process.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using FileTest = RegistryTest;

// Sets one value of each stored type under three hives and compares the whole file text. Each
// parent key gets its own empty section, such as [HKEY_CURRENT_USER\Software]. Sections follow the
// hive order shown, values keep the order they were set in, and each section ends with a blank
// line.
TEST_F(FileTest, WritesReadableRegedit4Text) {
    HKEY t = Create(HKEY_CURRENT_USER, "Software\\Test");
    ASSERT_EQ(ERROR_SUCCESS, SetString(t, "", "default"));
    // The C++ literal is C:\WINDOWS\"x"; in the file each backslash is doubled and each quote is
    // escaped with a backslash.
    ASSERT_EQ(ERROR_SUCCESS, SetString(t, "Path", "C:\\WINDOWS\\\"x\""));
    // 10 is written as eight lower-case hex digits: dword:0000000a.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(t, "Count", 10));
    const BYTE bin[] = {0x01, 0xAB, 0xFF};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(t, "Bin", 0, REG_BINARY, bin, sizeof bin));
    // Five bytes: a, NUL, b, NUL and the literal's own terminator. They are written as a hex(7)
    // list, 61,00,62,00,00, not as text.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(t, "List", 0, REG_MULTI_SZ, (const BYTE*)"a\0b\0", 5));
    // Four bytes, the terminator included. An expand string is kept as hex(2) bytes rather than a
    // quoted string.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(t, "Exp", 0, REG_EXPAND_SZ, (const BYTE*)"%a%", 4));
    // With no data the hex(0) line ends right after the colon.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(t, "None", 0, REG_NONE, nullptr, 0));
    // A REG_SZ of two bytes has no terminator, so it cannot round-trip as a quoted string. It is
    // written as hex(1):61,62 instead.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(t, "Short", 0, REG_SZ, (const BYTE*)"ab", 2));
    HKEY c = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
    // Quotes inside a value name are escaped the same way as quotes in the data.
    ASSERT_EQ(ERROR_SUCCESS, SetString(c, "Board \"Name\"", "Cascade"));
    // A key with no values still gets a section of its own.
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty");
    // A value set on the root handle itself goes under a section named only by the hive.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(HKEY_CURRENT_CONFIG, "Root", 1));

    EXPECT_EQ(R"reg(REGEDIT4

[HKEY_CURRENT_USER\Software]

[HKEY_CURRENT_USER\Software\Test]
@="default"
"Path"="C:\\WINDOWS\\\"x\""
"Count"=dword:0000000a
"Bin"=hex:01,ab,ff
"List"=hex(7):61,00,62,00,00
"Exp"=hex(2):25,61,25,00
"None"=hex(0):
"Short"=hex(1):61,62

[HKEY_LOCAL_MACHINE\SOFTWARE]

[HKEY_LOCAL_MACHINE\SOFTWARE\Corvane]
"Board \"Name\""="Cascade"

[HKEY_LOCAL_MACHINE\SOFTWARE\Empty]

[HKEY_CURRENT_CONFIG]
"Root"=dword:00000001

)reg",
              FileText());
}

// 300 bytes of i*7 (wrapping at 256) need about 900 characters as a hex list. The writer has to
// split that list over many lines.
TEST_F(FileTest, LongHexDataContinuesOverLines) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Long");
    std::vector<uint8_t> big(300);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, "Gamma Ramp", 0, REG_BINARY, big.data(), DWORD(big.size())));
    std::string text = FileText();
    // A split line ends in a comma and a backslash, and the next line starts with two spaces.
    EXPECT_NE(std::string::npos, text.find(",\\\n  "));
    std::istringstream lines(text);
    std::string line;
    int continued = 0;
    while (std::getline(lines, line)) {
        // No line may be longer than 80 characters. The failing line is printed with the error.
        EXPECT_LE(line.size(), 80u) << line;
        continued += !line.empty() && line.back() == '\\';
    }
    // Three is only a lower bound on the continued lines. Any sensible split of 900 characters
    // gives more.
    EXPECT_GE(continued, 3);
    // Read back from the file alone.
    TempMachineRoot other;
    // Pointing the machine root elsewhere and back again makes the next call load the data from
    // disk, not from what this process still holds.
    PlatSetMachineRoot(other.path().c_str());
    PlatSetMachineRoot(root_.path().c_str());
    std::vector<uint8_t> d;
    // The lower-case name finds "Gamma Ramp", because value names match regardless of case. The
    // handle k is still usable after the root switch.
    ASSERT_EQ(ERROR_SUCCESS, Query(k, "gamma ramp", d));
    EXPECT_EQ(big, d);
}

// The hand-made file has CRLF endings, comments before the header and between values, and spaces
// around '='. It also has an upper-case DWORD prefix, continuations with and without CR, junk
// lines, an unknown hive, the same section again in lower case, and a last line with no newline.
TEST_F(FileTest, ReadsAHandEditedFile) {
    ReplaceFile("; settings written by hand\r\n"
                "REGEDIT4\r\n"
                "\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Current Settings]\r\n"
                "\"Board Name\" = \"Cascade 3D\"\r\n"
                "  \"Language\"=\"English\"   \r\n"
                "@=\"Settings\"\r\n"
                "; a comment between values\r\n"
                "\"Capping\"=DWORD:0000000A\r\n"
                "\"Table\"=hex:01,02,\\\r\n"
                "  03, 04,\\\r\n"
                "  05\r\n"
                "\"Multi\"=hex(7):41,00,\\\n"
                "    42,00,00\n"
                "\"Path\"=\"C:\\WINDOWS\\SYSTEM\\\\\"\n"
                "this line is junk\n"
                "\"Bad dword\"=dword:xyz\n"
                "\n"
                "[HKEY_NOWHERE\\Foo]\n"
                "\"Lost\"=\"x\"\n"
                "[hkey_local_machine\\software\\corvane\\current settings]\n"
                "\"board name\"=\"Cascade 4D\"\n"
                "[HKEY_CURRENT_USER\\Display\\Settings]\n"
                "\"Resolution\"=\"640,480\"");
    // The same checks run twice: once on the hand-made text, and once on the text the registry
    // writes back.
    auto check = [&] {
        HKEY k = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Current Settings", KEY_READ);
        // The names appear in order of first appearance, with "" for the @ line. The junk line and
        // the bad dword add nothing. "board name" in the lower-case section matched the existing
        // "Board Name" rather than adding a name.
        EXPECT_EQ((std::vector<std::string>{"Board Name", "Language", "", "Capping", "Table", "Multi", "Path"}),
                  ValueNames(k));
        // The later lower-case section replaced the data but kept the first spelling and position
        // of the name.
        EXPECT_EQ("Cascade 4D", QueryString(k, "Board Name"));
        EXPECT_EQ("English", QueryString(k, "Language"));
        // A null name reads the @ (default) value.
        EXPECT_EQ("Settings", QueryString(k, nullptr));
        // In the file the value is C:\WINDOWS\SYSTEM\\. A backslash before a letter stays as it
        // is, and the doubled one at the end becomes one. That gives C:\WINDOWS\SYSTEM\.
        EXPECT_EQ("C:\\WINDOWS\\SYSTEM\\", QueryString(k, "Path"));
        std::vector<uint8_t> d;
        DWORD type;
        ASSERT_EQ(ERROR_SUCCESS, Query(k, "Capping", d, &type));
        EXPECT_EQ(DWORD(REG_DWORD), type);
        // DWORD:0000000A is read with the prefix in any case and stored little-endian: 10,0,0,0.
        EXPECT_EQ((std::vector<uint8_t>{10, 0, 0, 0}), d);
        ASSERT_EQ(ERROR_SUCCESS, Query(k, "Table", d, &type));
        EXPECT_EQ(DWORD(REG_BINARY), type);
        // Spaces after commas and indented continuation lines are allowed inside a hex list.
        EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5}), d);
        ASSERT_EQ(ERROR_SUCCESS, Query(k, "Multi", d, &type));
        EXPECT_EQ(DWORD(REG_MULTI_SZ), type);
        // A continuation ending in a bare LF works as well as one ending in CRLF.
        EXPECT_EQ((std::vector<uint8_t>{'A', 0, 'B', 0, 0}), d);
        HKEY s = Open(HKEY_CURRENT_USER, "Display\\Settings", KEY_READ);
        EXPECT_EQ("640,480", QueryString(s, "Resolution"));
        // The HKEY_NOWHERE section adds no key anywhere, and the lower-case section merged into
        // the existing key.
        EXPECT_EQ((std::vector<std::string>{"SOFTWARE"}), SubkeyNames(HKEY_LOCAL_MACHINE));
        EXPECT_EQ((std::vector<std::string>{"Display"}), SubkeyNames(HKEY_CURRENT_USER));
    };
    check();
    // A change writes everything back in the registry's own form, which reads back the same.
    HKEY w = Create(HKEY_CURRENT_USER, "Display\\Settings");
    ASSERT_EQ(ERROR_SUCCESS, SetString(w, "RefreshRate", "60"));
    // The rewritten file uses LF endings only.
    EXPECT_EQ(std::string::npos, FileText().find("\r"));
    // The value under the unknown hive was never loaded, so it is not written back.
    EXPECT_EQ(std::string::npos, FileText().find("Lost"));
    TempMachineRoot other;
    PlatSetMachineRoot(other.path().c_str());
    PlatSetMachineRoot(root_.path().c_str());
    check();
    // A handle opened before the reload still reaches the reloaded key.
    EXPECT_EQ("60", QueryString(w, "RefreshRate"));
}

// UTF-16LE text with its byte-order mark.
std::string Utf16(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

// Damaged files: each is read as far as it can be (its well-formed keys and values), a
// change then replaces it with a clean file and keeps the original beside it, and what was
// left out goes to the debug output.
TEST_F(FileTest, ADamagedFileKeepsItsGoodKeysAndIsKeptBesideTheNewOne) {
    // The version-5 header with CRLF endings, shared by the "version-5" and "UTF-16" cases.
    const std::string v5 = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
                           "\"Kept\"=\"a\"\r\n";
    struct Value {
        const char* key; // under HKEY_LOCAL_MACHINE
        const char* name;
        const char* data; // nullptr: the value must be missing
    };
    // When damaged is true, the parse must log something and the change must leave the original as
    // .bad. The comment after a section header is the only case where the file reads fully and
    // clean. The first case shows that a section header ends an open hex list: Table is dropped,
    // and "After" goes to SOFTWARE\B, not to A.
    struct Case {
        const char* what;
        std::string text;
        std::vector<Value> values;
        bool damaged;
    } cases[] = {
        {"a hex list cut by a section header",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Before\"=\"a\"\n\"Table\"=hex:01,02,\\\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n\"After\"=\"b\"\n",
         {{"SOFTWARE\\A", "Before", "a"}, {"SOFTWARE\\A", "Table", nullptr}, {"SOFTWARE\\A", "After", nullptr},
          {"SOFTWARE\\B", "After", "b"}},
         true},
        {"a comment after a section header",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A] ; the board's key\n\"Kept\"=\"a\"\n",
         {{"SOFTWARE\\A", "Kept", "a"}},
         false},
        {"a junk line starting with a bracket",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"One\"=\"1\"\n[ not a section\n\"Two\"=\"2\"\n",
         {{"SOFTWARE\\A", "One", "1"}, {"SOFTWARE\\A", "Two", "2"}},
         true},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBFREGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Kept\"=\"a\"\n",
         {{"SOFTWARE\\A", "Kept", "a"}}, true},
        {"a lower-case header", "regedit4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Kept\"=\"a\"\n",
         {{"SOFTWARE\\A", "Kept", "a"}}, true},
        {"a version-5 header", v5, {{"SOFTWARE\\A", "Kept", "a"}}, true},
        {"UTF-16 text", Utf16(v5), {{"SOFTWARE\\A", "Kept", "a"}}, true},
        {"no header", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Kept\"=\"a\"\n", {{"SOFTWARE\\A", "Kept", "a"}}, true},
        {"an empty file", "", {}, true},
    };
    // The backup name is the registry file path with ".bad" added.
    const std::string bad = FilePath() + ".bad";
    auto check = [&](const Case& c, const char* when) {
        // Any registry call loads the file. Loading here, before the value checks, makes the debug
        // output hold exactly this parse.
        SubkeyNames(HKEY_LOCAL_MACHINE); // reads the file
        for (const Value& v : c.values) {
            HKEY k = 0;
            // The key of every listed value must exist, even where the value itself must be
            // missing.
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, v.key, 0, KEY_READ, &k)) << c.what << when;
            // QueryString gives "<missing>" for an absent value, so a null data pointer checks for
            // absence.
            EXPECT_EQ(v.data ? v.data : "<missing>", QueryString(k, v.name)) << c.what << when << ": " << v.name;
            RegCloseKey(k);
        }
    };
    for (const Case& c : cases) {
        fs::remove(bad);
        ReplaceFile(c.text);
        // The log is cleared after the file is replaced and before it is read, so only this case's
        // skipped lines count.
        PlatClearDebugOutput();
        check(c, " (read)");
        // Any logged text counts as a report. A clean file must log nothing at all.
        EXPECT_EQ(PlatGetDebugOutput(nullptr, 0) > 0, c.damaged) << c.what << ": what was skipped is logged";
        // This first change rewrites the file and, for a damaged original, keeps the backup.
        ASSERT_EQ(ERROR_SUCCESS, SetDword(HKEY_LOCAL_MACHINE, "Written", 7)) << c.what;
        // Read again from the file alone.
        TempMachineRoot other;
        PlatSetMachineRoot(other.path().c_str());
        PlatSetMachineRoot(root_.path().c_str());
        check(c, " (after the change)");
        std::vector<uint8_t> d;
        EXPECT_EQ(ERROR_SUCCESS, Query(HKEY_LOCAL_MACHINE, "Written", d)) << c.what;
        // Whatever form the input had (BOM, UTF-16, version 5, lower case or no header), the
        // rewritten file starts with the REGEDIT4 header.
        EXPECT_EQ(0u, FileText().find("REGEDIT4\n")) << c.what;
        EXPECT_EQ(fs::exists(bad), c.damaged) << c.what;
        if (c.damaged) {
            // The backup matches byte for byte, BOM and UTF-16 bytes included.
            EXPECT_EQ(c.text, Read(bad)) << c.what << ": the original is kept as it was";
        }
    }
}

// What a damaged file loses is reported line by line, by the number of the line that made
// it so: a hex list cut short is reported at the line that cut it, which is then read as itself.
TEST_F(FileTest, EachSkippedLineIsReportedByItsNumber) {
    ReplaceFile("REGEDIT4\n"
                "\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\n"
                "\"Table\"=hex:01,\\\n"
                "  02,\\\n"
                "\"Next\"=\"n\"\n"
                "junk\n"
                "[HKEY_NOWHERE]\n"
                "\"Lost\"=\"x\"\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n"
                "\"Bad\"=dword:xyz\n"
                "\"Kept\"=\"k\"\n");
    PlatClearDebugOutput();
    HKEY k = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", KEY_READ);
    // Only Next and Kept survive, in file order. Next lands in SOFTWARE\A even though it follows
    // the header that lacks its bracket. The cut-off Table and the bad dword are gone.
    EXPECT_EQ((std::vector<std::string>{"Next", "Kept"}), ValueNames(k));
    // The first call with no buffer returns the length of the log. The second call gets one more
    // byte, for the terminator.
    std::string log(PlatGetDebugOutput(nullptr, 0), '\0');
    PlatGetDebugOutput(log.data(), log.size() + 1);
    // The list of skipped lines sits between these two phrases of the log.
    const std::string from = "what was not read:\n", to = "The next change";
    const size_t begin = log.find(from), end = log.find(to);
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << log;
    EXPECT_EQ("  line 3: a section without its closing bracket: [HKEY_LOCAL_MACHINE\\SOFTWARE\\A\n"
              "  line 6: a hex list that does not go on: \"Table\"=hex:01,\\\n"
              "  line 7: no value: junk\n"
              "  line 8: a section of no known key; its values are skipped: [HKEY_NOWHERE]\n"
              "  line 9: a value outside a readable section: \"Lost\"=\"x\"\n"
              "  line 11: a value that cannot be read: \"Bad\"=dword:xyz\n",
              log.substr(begin + from.size(), end - begin - from.size()));
}

// A damaged original already kept is not replaced: the next one gets a name of its own.
TEST_F(FileTest, EveryDamagedOriginalIsKept) {
    // The first text is damaged only by its lower-case header. The second has a junk line. Each
    // change after a replace keeps a copy of that original.
    for (const char* text : {"regedit4\n", "REGEDIT4\n[ junk\n"}) {
        ReplaceFile(text);
        ASSERT_EQ(ERROR_SUCCESS, SetDword(HKEY_LOCAL_MACHINE, "x", 1));
    }
    EXPECT_TRUE(fs::exists(FilePath() + ".bad"));
    // The second copy gets .bad1 because .bad is already taken.
    EXPECT_TRUE(fs::exists(FilePath() + ".bad1"));
    // .bad1 holds the second original, which starts with the upper-case header.
    EXPECT_EQ(0u, Read(FilePath() + ".bad1").find("REGEDIT4\n"));
}

// However many damaged files were kept before, the registry is written: the newest few
// copies stay and the oldest go.
TEST_F(FileTest, OnlyTheNewestDamagedOriginalsAreKept) {
    // Creates .bad, then .bad1 through .bad99: 100 old copies, each holding its own number.
    for (int n = 0; n < 100; ++n) {
        std::ofstream(FilePath() + ".bad" + (n ? std::to_string(n) : "")) << "damaged " << n << "\n";
    }
    // These two damaged originals take the next free numbers, .bad100 and .bad101.
    for (const char* text : {"regedit4\n", "REGEDIT4\n[ junk\n"}) {
        ReplaceFile(text);
        ASSERT_EQ(ERROR_SUCCESS, SetDword(HKEY_LOCAL_MACHINE, "x", 1)) << text;
    }
    std::set<std::string> kept;
    for (const auto& e : fs::directory_iterator(fs::path(FilePath()).parent_path())) {
        const std::string name = e.path().filename().string();
        // Collects every name that starts with the backup prefix. This test expects the registry
        // file itself to be named registry.reg.
        if (name.rfind("registry.reg.bad", 0) == 0) kept.insert(name);
    }
    // Only the five highest numbers remain. Plain .bad and .bad1 through .bad96 were removed.
    EXPECT_EQ(kept, (std::set<std::string>{"registry.reg.bad97", "registry.reg.bad98", "registry.reg.bad99",
                                           "registry.reg.bad100", "registry.reg.bad101"}));
    EXPECT_EQ("REGEDIT4\n[ junk\n", Read(FilePath() + ".bad101"));
    // A copy that survives is not rewritten: .bad97 still holds its old text.
    EXPECT_EQ("damaged 97\n", Read(FilePath() + ".bad97"));
}

// The inode changes after each change, so every write puts a new file in place of the old one
// rather than writing into it.
TEST_F(FileTest, EveryChangeReplacesTheFileWhole) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
    struct stat before, after;
    ASSERT_EQ(0, stat(FilePath().c_str(), &before));
    std::string previous = FileText();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(ERROR_SUCCESS, SetDword(k, ("v" + std::to_string(i)).c_str(), i));
        ASSERT_EQ(0, stat(FilePath().c_str(), &after));
        // A new file took the old one's place: a reader never sees a half-written registry.
        EXPECT_NE(before.st_ino, after.st_ino);
        // Each value added changes the text, so every change is written at once.
        EXPECT_NE(previous, FileText());
        before = after;
        previous = FileText();
    }
    // Deleting the last key of a branch also removes its section from the file.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(k, "v0"));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
    EXPECT_EQ(std::string::npos, FileText().find("Corvane"));
    std::set<std::string> entries;
    for (const auto& e : fs::directory_iterator(root_.path())) entries.insert(e.path().filename().string());
    // Besides the registry file and its lock, only "c" is left. No temporary file or backup stays
    // behind after normal writes.
    EXPECT_EQ((std::set<std::string>{"c", "registry.reg", "registry.reg.lock"}), entries);
}

// A change that fails to reach the disk is undone in memory as well: the key, the values and the
// file all stay as they were.
TEST_F(FileTest, AChangeThatCannotBeWrittenIsNotKept) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(k, "Kept", 1));
    const std::string before = FileText();
    // The temporary file's place is taken: the file cannot be replaced.
    const std::string blocker = root_.path() + "/registry.reg.tmp";
    // With a directory at the temporary file's path, the new file cannot be written beside the old
    // one.
    ASSERT_TRUE(fs::create_directory(blocker));
    EXPECT_EQ(ERROR_CANTWRITE, SetDword(k, "Lost", 2));
    // The failed set left no value behind in memory.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k, "Lost", nullptr, nullptr, nullptr, nullptr));
    HKEY sub = 0;
    DWORD disp;
    EXPECT_EQ(ERROR_CANTWRITE, RegCreateKeyExA(k, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disp));
    // A failed create clears the handle it returns, and the key does not exist afterwards.
    EXPECT_EQ(0u, sub);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(k, "New", 0, KEY_READ, &sub));
    EXPECT_EQ(ERROR_CANTWRITE, RegDeleteValueA(k, "Kept"));
    // The failed delete left the value in place.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "Kept", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(before, FileText());
    fs::remove(blocker);
    // Once the blocker is gone, the same change succeeds, so the failure left no lasting state.
    EXPECT_EQ(ERROR_SUCCESS, SetDword(k, "Lost", 2));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "Lost", nullptr, nullptr, nullptr, nullptr));
}

// ReplaceFile stands in for another process. The next read picks up its text without any root
// switch.
TEST_F(FileTest, SeesChangesOfAnotherWriter) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Board");
    ASSERT_EQ(ERROR_SUCCESS, SetString(k, "Name", "old"));
    ASSERT_EQ("old", QueryString(k, "Name"));
    ReplaceFile("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Board]\n\"Name\"=\"new\"\n");
    EXPECT_EQ("new", QueryString(k, "Name"));
    ReplaceFile("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane]\n");
    // Once the file no longer has the key, the old handle reports ERROR_KEY_DELETED, not a
    // recreated key.
    EXPECT_EQ(ERROR_KEY_DELETED, SetString(k, "Name", "again"));
    // Gone altogether: an empty registry.
    ASSERT_EQ(0, std::remove(FilePath().c_str()));
    // A missing file reads as an empty registry rather than as an error.
    EXPECT_TRUE(SubkeyNames(HKEY_LOCAL_MACHINE).empty());
}

TEST_F(FileTest, ANewMachineRootHasItsOwnRegistry) {
    ASSERT_EQ(ERROR_SUCCESS, SetString(HKEY_LOCAL_MACHINE, "Machine", "first"));
    TempMachineRoot second;
    // A new root starts with no registry file, so the value written under the first root is not
    // there.
    PlatSetMachineRoot(second.path().c_str());
    EXPECT_EQ("<missing>", QueryString(HKEY_LOCAL_MACHINE, "Machine"));
    ASSERT_EQ(ERROR_SUCCESS, SetString(HKEY_LOCAL_MACHINE, "Machine", "second"));
    PlatSetMachineRoot(root_.path().c_str());
    // Going back to the first root reloads its own file, with its own value.
    EXPECT_EQ("first", QueryString(HKEY_LOCAL_MACHINE, "Machine"));
    PlatSetMachineRoot(second.path().c_str());
    EXPECT_EQ("second", QueryString(HKEY_LOCAL_MACHINE, "Machine"));
    // Leaves the fixture's own root selected at the end.
    PlatSetMachineRoot(root_.path().c_str());
}

// ---- two processes -----------------------------------------------------------------------

TEST_F(FileTest, AnotherProcessSeesWhatOneWrote) {
    HKEY parentKey = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
    ASSERT_EQ(ERROR_SUCCESS, SetString(parentKey, "Owner", "parent"));
    HKEY doomed = Create(parentKey, "Doomed");
    // The lambda runs in a separate process, and its return value becomes the exit status. Each
    // failing step returns its own code from 1 to 5, so a nonzero status names the step.
    int status = InChild([] {
        HKEY k = 0;
        DWORD disp;
        char buf[16];
        DWORD size = sizeof buf;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane", 0, KEY_ALL_ACCESS, &k)) return 1;
        if (RegQueryValueExA(k, "Owner", nullptr, nullptr, (BYTE*)buf, &size) || std::strcmp(buf, "parent")) return 2;
        HKEY sub = 0;
        if (RegCreateKeyExA(k, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disp)) return 3;
        // Nine bytes: "by child" plus its terminator.
        if (RegSetValueExA(sub, "Written", 0, REG_SZ, (const BYTE*)"by child", 9)) return 4;
        if (RegDeleteKeyA(k, "Doomed")) return 5;
        return 0;
    });
    ASSERT_EQ(0, status);
    HKEY child = Open(parentKey, "Child", KEY_READ);
    EXPECT_EQ("by child", QueryString(child, "Written"));
    // The parent opened this handle before the child deleted the key. It now reports the deletion
    // instead of stale data.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(doomed, "", nullptr, nullptr, nullptr, nullptr));
    // The only subkey left is the one the child made.
    EXPECT_EQ((std::vector<std::string>{"Child"}), SubkeyNames(parentKey));
}

TEST_F(FileTest, TwoProcessesWritingAtOnceLoseNothing) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Shared");
    constexpr int kEach = 25;
    int go[2];
    // The pipe is a start signal. The child blocks on it until the parent is about to write, so
    // both loops of writes run at the same time.
    ASSERT_EQ(0, pipe(go));
    auto writeValues = [&](const char* prefix) {
        for (int i = 0; i < kEach; ++i)
            if (SetDword(k, (prefix + std::to_string(i)).c_str(), i) != ERROR_SUCCESS) return 1;
        return 0;
    };
    pid_t pid = ForkProcess();
    if (pid == 0) {
        char c;
        // _exit ends the child without running the test framework's exit code. A failed read of
        // the signal gives status 2.
        _exit(read(go[0], &c, 1) == 1 ? writeValues("child") : 2);
    }
    ASSERT_EQ(1, write(go[1], "g", 1));
    int parentResult = writeValues("parent");
    // The child is waited for before the pipe ends are closed and before any assertion can return
    // early.
    const int status = AwaitChild(pid);
    close(go[0]);
    close(go[1]);
    ASSERT_EQ(0, parentResult);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    std::set<std::string> names;
    for (const auto& n : ValueNames(k)) names.insert(n);
    // 50 names: 25 from each process. If one write had replaced the file without the other's
    // values, a name would be missing here.
    EXPECT_EQ(size_t(2 * kEach), names.size());
    for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(names.count("parent" + std::to_string(i))) << i;
        EXPECT_TRUE(names.count("child" + std::to_string(i))) << i;
    }
}

} // namespace
