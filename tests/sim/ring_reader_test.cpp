// The display driver's reading of its ring: literal packets in a small ring of four
// buffers behind a 64 x 48 screen of 4 bytes a pixel, and whether what they draw may meet
// an area of the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/ring_reader.h"
#include "drv/vx4_regs.h"
#include "drv/vx4_ring.h"

namespace {
namespace ringreader_test {

constexpr uint32_t kScreen = 0x100;           // board offset of the screen's first pixel
constexpr uint32_t kPitch = 256;              // 64 pixels
constexpr uint32_t kRing = kPitch * 48;       // ring offset of buffer 0, past the screen
constexpr uint32_t kSize = 0x100;             // 16 packets a buffer
constexpr uint32_t kStride = kSize + kDlpTailBytes;
constexpr uint32_t kWindow = kScreen + 8 * kPitch + 8 * 4; // a window's corner at (8, 8)
constexpr uint32_t kBack = 0x10000;                        // a back buffer, off the screen

// The destination (offset, pitch); the vertex groups at (2, 2), (10, 2), (2, 10); the draw.
DlpPacket Dest(uint32_t offset, uint32_t pitch) { return {0x000C442C, {offset, pitch, 0}}; }
const DlpPacket kV0XYV1X{0x709C807C, {FloatWord(2), FloatWord(2), FloatWord(10)}};
const DlpPacket kV1YV2XY{0x70C0BCA0, {FloatWord(2), FloatWord(2), FloatWord(10)}};
const DlpPacket kDraw{0x100C0CDC, {0, 0, 0}};
// The words a writer leaves past the last list it hands over in a buffer.
const DlpPacket kEnd0{0, {0, 1, 5}}, kEnd1{0, {0, 7, 4}};
// 2D operations run rightward and down; a 4 x 4 solid fill at (40, 30) of the destination.
const DlpPacket kForward{0x000C0C94, {0, 0, 0}};
const DlpPacket kFill{0x008C9048, {CMD_2D_FILL, Pack2D(4, 4), Pack2D(40, 30)}};
// A 4 x 4 copy from (0, 0) of the screen to the back buffer.
const DlpPacket kFromScreen{0x000C4028, {kScreen, kPitch, 0}};
const DlpPacket kCopy{0x00889048, {CMD_2D_COPY, Pack2D(4, 4), 0}};
const DlpPacket kCopyAt{0x000C0C8C, {0, 0, 0}};
// The DirectDraw driver's flip: a packet of its header form.
const DlpPacket kFlip{0x04000098, {0x3100, 0, 0}};

struct RingCase {
    const char* what;
    std::vector<DlpPacket> buffers[4]; // from each buffer's start
    uint32_t current;                  // its packets end at the write offset
    uint32_t started;                  // the buffer whose start REG_DLP_START reads back
    bool taken;                        // ... and whether the chip has taken it
    RECT area;
    bool meets;
};

const std::vector<DlpPacket> kTriangle{Dest(kWindow, kPitch), kV0XYV1X, kV1YV2XY, kDraw};
const std::vector<DlpPacket> kTriangleEnded{Dest(kWindow, kPitch), kV0XYV1X, kV1YV2XY, kDraw, kEnd0, kEnd1};
const RECT kUnder{12, 12, 14, 14}, kBeside{30, 8, 40, 20}, kAll{0, 0, 64, 48};

const RingCase kCases[] = {
    {"a triangle meets the pixels under it", {kTriangle}, 0, 0, true, kUnder, true},
    {"... and misses the pixels beside it", {kTriangle}, 0, 0, true, kBeside, false},
    {"a triangle on the back buffer meets nothing", {{Dest(kBack, 128), kV0XYV1X, kV1YV2XY, kDraw}}, 0, 0, true,
     kAll, false},
    {"an unknown destination is the whole screen", {{kV0XYV1X, kV1YV2XY, kDraw}}, 0, 0, true, kBeside, true},
    {"a DirectDraw-form packet is the whole screen", {{kFlip}}, 0, 0, true, kBeside, true},
    {"a fill meets its rectangle", {{Dest(kScreen, kPitch), kForward, kFill}}, 0, 0, true, RECT{43, 33, 50, 40}, true},
    {"... and nothing else", {{Dest(kScreen, kPitch), kForward, kFill}}, 0, 0, true, RECT{0, 0, 40, 48}, false},
    {"a copy from the screen meets its source", {{Dest(kBack, kPitch), kFromScreen, kCopy, kCopyAt}}, 0, 0, true,
     RECT{0, 0, 2, 2}, true},
    {"a batch across a buffer switch keeps its destination",
     {kTriangleEnded, {kV0XYV1X, kV1YV2XY, kDraw}}, 1, 1, true, kBeside, false},
    {"... and draws where it did", {kTriangleEnded, {kV0XYV1X, kV1YV2XY, kDraw}}, 1, 1, true, kUnder, true},
    {"packets of an earlier turn past the last list leave its destination possible",
     {{Dest(kWindow, kPitch), kEnd0, kEnd1, Dest(kBack, 128)}, {kV0XYV1X, kV1YV2XY, kDraw}}, 1, 1, true, kUnder, true},
    {"lists before the start the chip has taken are past", {{}, {}, {}, kTriangle}, 0, 0, true, kUnder, false},
    {"... and count while it has not taken it", {{}, {}, {}, kTriangle}, 0, 0, false, kUnder, true},
};

bool ReadRing(const RingCase& c) {
    std::vector<uint8_t> memory(kScreen + kRing + 4 * kStride);
    DlpControl ring{};
    ring.bufferSize = kSize;
    ring.currentBuffer = c.current;
    for (uint32_t k = 0; k < 4; ++k) {
        ring.bufferStart[k] = kRing + k * kStride;
        uint32_t at = ring.bufferStart[k];
        for (const DlpPacket& p : c.buffers[k]) {
            std::memcpy(memory.data() + kScreen + at, &p, sizeof p);
            at += sizeof p;
        }
        if (k == c.current) ring.writeOffset = at;
    }
    const sim::RingScreen screen{memory.data() + kScreen, kRing + 4 * kStride, kScreen, kPitch, 4, 64, 48};
    const uint32_t start = ring.bufferStart[c.started] | (c.taken ? 0 : DLP_START_BUSY);
    return sim::RingMayDrawOn(ring, start, screen, c.area);
}

TEST(RingReader, TellsWhetherTheListsMayDrawOnAnArea) {
    for (const RingCase& c : kCases) EXPECT_EQ(ReadRing(c), c.meets) << c.what;
}

} // namespace ringreader_test
} // namespace
