// LZ32 over SZDD files: what our compressor writes, what other compressors write, and the
// damaged files it must refuse before anything is written from them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "machine_root.h"
#include "plat/handles.h"
#include "plat/machine.h"
#include "szdd.h"
#include "win32/lz32.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets a fresh TempMachineRoot and points the platform at it for the length of the test.
// Files the tests prepare and check are reached through root_.c.
class Lz32 : public ::testing::Test {
protected:
    void SetUp() override { PlatSetMachineRoot(root_.path().c_str()); }
    void TearDown() override { PlatSetMachineRoot(nullptr); }

    void Write(const std::string& name, const Bytes& bytes) {
        // The ofstream is a temporary, so the file is closed and complete when the statement ends.
        std::ofstream(root_.c(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               (std::streamsize)bytes.size());
    }
    Bytes Read(const std::string& name) {
        std::ifstream in(root_.c(name), std::ios::binary);
        // The extra parentheses keep this line from being read as a function declaration.
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // True when the file can be opened for reading.
    bool Exists(const std::string& name) { return std::ifstream(root_.c(name)).good(); }

    // Expands C:\<source> into C:\<destination> as an installer does: the source is opened
    // (and refused) before the destination is created. The result of LZOpenFileA when it
    // refuses, else LZCopy's.
    LONG Expand(const std::string& source, const std::string& destination) {
        OFSTRUCT of;
        std::string s = "C:\\" + source, d = "C:\\" + destination;
        INT in = LZOpenFileA(s.data(), &of, OF_READ);
        // A negative handle is an LZERROR_ code. Returning here leaves the destination uncreated,
        // which the damaged-file test relies on.
        if (in < 0) return in;
        INT out = LZOpenFileA(d.data(), &of, OF_CREATE);
        // A failed create is recorded, but the copy is still attempted.
        EXPECT_GE(out, 0);
        // On success, LZCopy returns the number of bytes written, which is the expanded size.
        LONG n = LZCopy(in, out);
        LZClose(out);
        LZClose(in);
        return n;
    }

    TempMachineRoot root_;
};

// No terminator is added.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The header of the usual signature: mode 'A', the lost character, the size.
Bytes Header(uint32_t size, char lost = 'T') {
    // Fourteen bytes: the SZDD signature, the mode, the lost character and the size, low byte
    // first, so that 70000 becomes 0x70, 0x11, 0x01, 0x00.
    return {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', (uint8_t)lost,
            (uint8_t)size, (uint8_t)(size >> 8), (uint8_t)(size >> 16), (uint8_t)(size >> 24)};
}
Bytes operator+(Bytes a, const Bytes& b) {
    // a is taken by value, so the caller's vector is left as it was.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Random(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    // The output is fixed for a given seed. About one byte in seven is a blank, and the rest are
    // the low byte of the next draw.
    for (auto& c : b) c = (uint8_t)(gen() % 7 == 0 ? ' ' : gen()); // some blanks among noise
    return b;
}

TEST_F(Lz32, WhatOurCompressorWritesExpandsToTheOriginal) {
    std::string prose;
    // 37 distinct lines repeat over 400 lines, which gives the compressor long matches.
    for (int i = 0; i < 400; ++i) prose += "Cascade VX4 line " + std::to_string(i % 37) + " of the read-me.\r\n";
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", Text("x")},
        {"blanks only (matches into the initial window)", Bytes(5000, ' ')},
        {"one long run", Bytes(70000, 0xAB)},
        {"prose with repeats", Text(prose)},
        {"noise", Random(100000, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes packed = szdd::Compress(c.data, 'T');
        // The header must equal Header for the data's size, with the lost character 'T' that was
        // passed in.
        ASSERT_EQ(Bytes(packed.begin(), packed.begin() + 14), Header((uint32_t)c.data.size()));
        Write("IN.TX_", packed);
        // LZCopy's result is the expanded size, and the output must match the input byte for byte.
        EXPECT_EQ(Expand("IN.TX_", "OUT.TXT"), (LONG)c.data.size());
        EXPECT_EQ(Read("OUT.TXT"), c.data);
    }
    Bytes prosePacked = szdd::Compress(Text(prose), 'T');
    // Compressed prose must be under a quarter of its raw size.
    EXPECT_LT(prosePacked.size(), prose.size() / 4) << "repeats become matches";
}

TEST_F(Lz32, FilesOfOtherCompressorsExpand) {
    const struct {
        const char* what;
        Bytes file;
        std::string expanded;
    } cases[] = {
        {"header only: an empty file", Header(0), ""},
        {"a short last block of three literals", Header(3) + Bytes{0x07, 'A', 'B', 'C'}, "ABC"},
        {"a match into the initial blanks, then a literal", Header(6) + Bytes{0x02, 0x00, 0x02, 'X'}, "     X"},
        {"a match that overlaps what it writes", Header(8) + Bytes{0x03, 'a', 'b', 0xF0, 0xF3}, "abababab"},
        {"a last control byte with nothing after it",
         Header(8) + Bytes{0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xFF}, "abcdefgh"},
        {"the older eight-byte signature, its window starting 18 bytes before the end",
         Bytes{'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1, 6, 0, 0, 0} + Bytes{0x03, 'a', 'b', 0xEE, 0xF1},
         "ababab"},
    };
    // Each hand-built file must expand to the given text, with LZCopy returning the text's length.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("IN.TX_", c.file);
        EXPECT_EQ(Expand("IN.TX_", "OUT.TXT"), (LONG)c.expanded.size());
        EXPECT_EQ(Read("OUT.TXT"), Text(c.expanded));
    }
}

TEST_F(Lz32, DamagedFilesAreRefusedBeforeAnythingIsWritten) {
    // The eight-byte overlapping-match file from the test above serves as a known good base.
    const Bytes good = Header(8) + Bytes{0x03, 'a', 'b', 0xF0, 0xF3};
    Bytes badMagic = good;
    // Index 7 is the last signature byte; index 8 is the mode.
    badMagic[7] = 0x34;
    Bytes badMode = good;
    badMode[8] = 'B';
    const struct {
        const char* what;
        Bytes file;
        LONG error;
    } cases[] = {
        {"a broken signature", badMagic, LZERROR_READ},
        {"an unknown mode", badMode, LZERROR_UNKNOWNALG},
        {"a header cut short", Bytes(good.begin(), good.begin() + 10), LZERROR_READ},
        {"data ending inside a match", Bytes(good.begin(), good.end() - 1), LZERROR_READ},
        {"a size the data does not reach", Header(9) + Bytes{0x03, 'a', 'b', 0xF0, 0xF3}, LZERROR_READ},
        {"data beyond the size", Header(7) + Bytes{0x03, 'a', 'b', 0xF0, 0xF3}, LZERROR_READ},
        {"the older signature broken", Bytes{'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD2, 1, 0, 0, 0, 1, 'x'},
         LZERROR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("BAD.TX_", c.file);
        // Expand creates the destination only when LZOpenFileA accepts the source. So the missing
        // BAD.TXT shows that every fault, even one near the end of the data, was found when the
        // source was opened.
        EXPECT_EQ(Expand("BAD.TX_", "BAD.TXT"), c.error);
        EXPECT_FALSE(Exists("BAD.TXT"));
    }
}

TEST_F(Lz32, PlainFilesAreCopiedAsTheyStand) {
    Write("PLAIN.TX_", Text("not compressed at all"));
    // A file without the signature is copied byte for byte, and 21 is its length.
    EXPECT_EQ(Expand("PLAIN.TX_", "PLAIN.TXT"), 21);
    EXPECT_EQ(Read("PLAIN.TXT"), Text("not compressed at all"));
}

TEST_F(Lz32, AShortWriteIsAWriteError) {
    Write("IN.TX_", szdd::Compress(Bytes(1000, 'z'), 'T'));
    OFSTRUCT of;
    char in[] = "C:\\IN.TX_";
    INT source = LZOpenFileA(in, &of, OF_READ);
    // The source is compressed, so its handle must be at least 0x400.
    ASSERT_GE(source, 0x400);
    // A destination on which every write fails, as on a full disk.
    std::filesystem::create_symlink("/dev/full", root_.c("FULL.TXT"));
    char full[] = "C:\\FULL.TXT";
    INT destination = LZOpenFileA(full, &of, OF_WRITE);
    ASSERT_GE(destination, 0);
    // The compressed source reads without trouble; only the failing writes turn the result into
    // LZERROR_WRITE.
    EXPECT_EQ(LZCopy(source, destination), LZERROR_WRITE);
    LZClose(destination);
    LZClose(source);
}

TEST_F(Lz32, SixteenCompressedFilesAreOpenAtOnce) {
    Write("IN.TX_", szdd::Compress(Text("sixteen"), 'T'));
    OFSTRUCT of;
    char name[] = "C:\\IN.TX_";
    std::vector<INT> open;
    // Sixteen opens of the same compressed file each get their own LZ file handle.
    for (int i = 0; i < 16; ++i) {
        open.push_back(LZOpenFileA(name, &of, OF_READ));
        EXPECT_TRUE(plat::IsHandleOf((HANDLE)open.back(), plat::HandleKind::LzFile)) << std::hex << open.back();
    }
    // A seventeenth open is refused with LZERROR_GLOBALLOC while all sixteen are open.
    EXPECT_EQ(LZOpenFileA(name, &of, OF_READ), LZERROR_GLOBALLOC);
    LZClose(open[3]);
    // Destination 1 is arbitrary; the error names the closed input handle.
    EXPECT_EQ(LZCopy(open[3], 1), LZERROR_BADINHANDLE) << "a closed handle names nothing";
    // Closing one handle frees a place, so opening again succeeds.
    open[3] = LZOpenFileA(name, &of, OF_READ);
    EXPECT_TRUE(plat::IsHandleOf((HANDLE)open[3], plat::HandleKind::LzFile));
    for (INT h : open) LZClose(h);
}

TEST_F(Lz32, ExpandedNamesRestoreWhatTheCompressedNameLost) {
    const struct {
        const char* file;
        Bytes contents;
        const char* expanded;
    } cases[] = {
        {"FILE.TX_", Header(0, 'T'), "C:\\FILE.TXT"},
        {"file.tx_", Header(0, 'T'), "C:\\file.txt"},
        {"FILE.EX_", Header(0, 0), "C:\\FILE.EX"},
        {"FILE.E__", Header(0, 0), "C:\\FILE.E"},
        {"FILE.___", Header(0, 0), "C:\\FILE"},
        {"PLAIN.TX_", Text("plain"), "C:\\PLAIN.TX_"},
    };
    // The lost character from the header replaces a trailing underscore, in the name's case, so
    // file.tx_ with 'T' gives file.txt. A lost character of 0 drops the underscore instead, along
    // with a dot left bare, so FILE.___ gives FILE. A plain file keeps its name, and the call
    // returns 1 in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.contents);
        std::string source = std::string("C:\\") + c.file;
        char buffer[MAX_PATH];
        EXPECT_EQ(GetExpandedNameA(source.data(), buffer), 1);
        EXPECT_STREQ(buffer, c.expanded);
    }
    // Our compressor's names come back whole.
    for (const char* name : {"boardinfont.DLL", "NOTES.E", "README"}) {
        char lost;
        // CompressedName gives the name to store under and sets lost to the character it took out,
        // which Compress then writes into the header.
        std::string packed = szdd::CompressedName(name, lost);
        Write(packed, szdd::Compress(Bytes(), lost));
        std::string source = "C:\\" + packed;
        char buffer[MAX_PATH];
        ASSERT_EQ(GetExpandedNameA(source.data(), buffer), 1);
        // Long, short and extensionless names all expand back to the name given.
        EXPECT_EQ(std::string(buffer), std::string("C:\\") + name);
    }
}

} // namespace
