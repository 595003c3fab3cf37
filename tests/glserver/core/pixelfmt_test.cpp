// Pixel formats as the client asks for them with command 15, and the refusals of
// commands 3 and 16 for formats that do not exist.

#include <gtest/gtest.h>

#include <cstring>

#include "pixelfmt.h"
#include "server_fixture.h"

namespace {

using servertest::Config;
using servertest::ServerFixture;

// The machine and the attached server for one screen depth.
struct Attached {
    // Both members are built before the body runs, so the attach sees the machine for the
    // requested depth; EXPECT rather than ASSERT lets a failed attach still give the test its
    // object.
    explicit Attached(uint32_t bytesPerPixel) : machine(Config(bytesPerPixel)) {
        EXPECT_TRUE(DllInitialize(0, DLL_PROCESS_ATTACH, nullptr));
    }
    // The destructor body runs before the members are destroyed, so the server detaches while the
    // machine still exists.
    ~Attached() { DllInitialize(0, DLL_PROCESS_DETACH, nullptr); }
    sim::Machine machine;
    sim::IcdClient client{ClientGLDrvEscape};
};

// Fields follow the order of each row in the case tables below; type is the descriptor's
// iPixelType, 0 for RGBA and 1 for color index.
struct Format {
    DWORD flags;
    BYTE type, colorBits, red, redShift, green, greenShift, blue, blueShift, alpha, alphaShift, accum, depth, stencil;
};

void ExpectFormat(const PIXELFORMATDESCRIPTOR& p, const Format& f, const std::string& what) {
    EXPECT_EQ(p.nSize, 40) << what;
    EXPECT_EQ(p.nVersion, 1) << what;
    EXPECT_EQ(p.dwFlags, f.flags) << what;
    EXPECT_EQ(p.iPixelType, f.type) << what;
    EXPECT_EQ(p.cColorBits, f.colorBits) << what;
    EXPECT_EQ(std::vector<int>({p.cRedBits, p.cRedShift, p.cGreenBits, p.cGreenShift, p.cBlueBits, p.cBlueShift,
                                p.cAlphaBits, p.cAlphaShift}),
              std::vector<int>({f.red, f.redShift, f.green, f.greenShift, f.blue, f.blueShift, f.alpha, f.alphaShift}))
        << what;
    // The table gives only the total accumulation bits, so any nonzero total is expected to split
    // as 16 per channel: 64 gives 16, 16, 16, 16.
    const int channel = f.accum ? 16 : 0;
    EXPECT_EQ(std::vector<int>({p.cAccumBits, p.cAccumRedBits, p.cAccumGreenBits, p.cAccumBlueBits, p.cAccumAlphaBits}),
              std::vector<int>({f.accum, channel, channel, channel, channel}))
        << what;
    EXPECT_EQ(p.cDepthBits, f.depth) << what;
    EXPECT_EQ(p.cStencilBits, f.stencil) << what;
    EXPECT_EQ(p.cAuxBuffers, 0) << what;
    EXPECT_EQ(p.iLayerType, 0) << what;
    // The OR is zero only when all three masks are zero.
    EXPECT_EQ(p.dwLayerMask | p.dwVisibleMask | p.dwDamageMask, 0u) << what;
}

// One byte per pixel offers four formats, two RGBA with 3-3-2 bits at shifts 5, 2 and 0 and two
// color-index ones; two and four bytes offer two each. In every pair the flags differ only in bit
// 0x01.
TEST(PixelFormats, TheTablesOfEachScreenDepth) {
    struct Case {
        uint32_t bytesPerPixel;
        std::vector<Format> formats;
    } cases[] = {
        {1,
         {{0xB4, 0, 8, 3, 5, 3, 2, 2, 0, 0, 0, 64, 16, 8},
          {0xB5, 0, 8, 3, 5, 3, 2, 2, 0, 0, 0, 64, 16, 8},
          {0x34, 1, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 16, 8},
          {0x35, 1, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 16, 8}}},
        {2, {{0x34, 0, 16, 5, 11, 6, 5, 5, 0, 0, 0, 64, 16, 8}, {0x35, 0, 16, 5, 11, 6, 5, 5, 0, 0, 0, 64, 16, 8}}},
        {4, {{0x34, 0, 32, 8, 16, 8, 8, 8, 0, 8, 24, 64, 24, 8}, {0x35, 0, 32, 8, 16, 8, 8, 8, 0, 8, 24, 64, 24, 8}}},
    };
    for (const Case& c : cases) {
        Attached server(c.bytesPerPixel);
        const int32_t count = (int32_t)c.formats.size();
        for (int32_t i = 1; i <= count; ++i) {
            PIXELFORMATDESCRIPTOR pfd{};
            // Each valid index returns the table's length, not the index, so the count for 2 bytes
            // is 2 at both indices.
            EXPECT_EQ(server.client.describePixelFormat(i, sizeof pfd, &pfd), count);
            ExpectFormat(pfd, c.formats[i - 1], std::to_string(c.bytesPerPixel) + " bytes, format " + std::to_string(i));
        }
        // An index past the table gives the count and copies nothing.
        PIXELFORMATDESCRIPTOR untouched;
        // Filling with 0xCD makes any byte the server writes show up in the loop below.
        memset(&untouched, 0xCD, sizeof untouched);
        EXPECT_EQ(server.client.describePixelFormat(count + 1, sizeof untouched, &untouched), count);
        // Indices are 1-based, so 0 is outside the table just as count + 1 is.
        EXPECT_EQ(server.client.describePixelFormat(0, sizeof untouched, &untouched), count);
        for (size_t b = 0; b < sizeof untouched; ++b) ASSERT_EQ(reinterpret_cast<uint8_t*>(&untouched)[b], 0xCD);
    }
}

TEST(PixelFormats, ThreeBytesPerPixelOffersNone) {
    Attached server(2);
    // The reply of the board-information escape, not the machine's configured depth, decides the
    // table: 3 bytes has none.
    server.machine.display().SetEscapeHandler(ESC_ICD_GET_BOARD_INFO, [](const sim::EscapeCall& c) {
        IcdBoardInfo info{};
        info.bytesPerPixel = 3;
        memcpy(c.out, &info, sizeof info);
        return 1;
    });
    PIXELFORMATDESCRIPTOR pfd{};
    EXPECT_EQ(server.client.describePixelFormat(1, sizeof pfd, &pfd), 0);
    // nSize stays 0 from the zero fill, so nothing was copied.
    EXPECT_EQ(pfd.nSize, 0);
}

TEST(PixelFormats, AShortDescriptorBufferGetsOnlyItsSize) {
    Attached server(2);
    uint8_t buffer[40];
    memset(buffer, 0xCD, sizeof buffer);
    // A 20-byte size copies only the first 20 bytes of format 2, which is __glPFD16[1] because
    // indices start at 1; bytes 20 to 39 keep their fill.
    EXPECT_EQ(server.client.describePixelFormat(2, 20, buffer), 2);
    EXPECT_EQ(memcmp(buffer, &__glPFD16[1], 20), 0);
    for (size_t b = 20; b < sizeof buffer; ++b) ASSERT_EQ(buffer[b], 0xCD) << "byte " << b;
}

// The reply of a failed board-information escape is not read: no formats, and neither a
// window format nor a context can be set up.
TEST(PixelFormats, AFailedBoardInformationEscapeOffersNone) {
    Attached server(2);
    server.machine.display().FailBoardInfo(true);
    PIXELFORMATDESCRIPTOR pfd;
    memset(&pfd, 0xCD, sizeof pfd);
    EXPECT_EQ(server.client.describePixelFormat(1, sizeof pfd, &pfd), 0);
    // The first byte keeps its 0xCD fill, so no descriptor was written.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&pfd)[0], 0xCD);
    EXPECT_EQ(server.client.createContext(1), nullptr);
}

class FormatIndexTest : public ServerFixture {};

TEST_F(FormatIndexTest, CreateAndSetFormatRefuseIndicesOutsideTheTable) {
    HWND hwnd = NewWindow(0, 0, 64, 64);
    for (int32_t index : {0, -1, 3, 100}) {
        // The preset 0x1234 shows that a refusal writes 0 to the output rather than leaving it
        // alone.
        uintptr_t out = 0x1234;
        std::vector<uint8_t> record(sizeof(IcdContext), 0);
        EXPECT_EQ(client_.command(ICDCMD_CREATECONTEXT, 0, reinterpret_cast<uintptr_t>(record.data()), (uintptr_t)index,
                                  0, &out),
                  0)
            << index;
        EXPECT_EQ(out, 0u) << index;
        EXPECT_EQ(SetFormat(hwnd, index), 0) << index;
        // A refused format attaches no record and leaves the application's window procedure in
        // place.
        EXPECT_EQ(Record(hwnd), nullptr) << index;
        EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&servertest::AppWndProc)) << index;
    }
    // After every refusal the same window still accepts format 2, so the refusals left it usable.
    EXPECT_EQ(SetFormat(hwnd, 2), 1);
}

} // namespace
